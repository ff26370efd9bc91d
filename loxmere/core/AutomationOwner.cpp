/*
 * Forwards each dying owner to one global hook, loaded once so a concurrent swap cannot null it
 * mid-call.
 */
#include "core/AutomationOwner.h"

#include <atomic>

namespace {
std::atomic<AutomationOwnerGoneHook> g_ownerGone{nullptr};
}

AutomationOwnerGoneHook SetAutomationOwnerGoneHook(AutomationOwnerGoneHook hook) { return g_ownerGone.exchange(hook); }

void AutomationOwnerGone(const void* owner)
{
  if (AutomationOwnerGoneHook hook = g_ownerGone.load())
    hook(owner);
}
