// Model objects (documents, layer lists, layers, rulers) that own automation
// objects tell the automation layer when they go, so that it cuts those
// objects' clients off; without an automation layer nothing happens.
#pragma once

using AutomationOwnerGoneHook = void (*)(const void* owner);
// Installs the hook (null: none); returns the one it replaces.
AutomationOwnerGoneHook SetAutomationOwnerGoneHook(AutomationOwnerGoneHook hook);
// Called by an owner's destructor with itself.
void AutomationOwnerGone(const void* owner);
