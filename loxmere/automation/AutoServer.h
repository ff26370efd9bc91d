// The automation server of the program: its registration (the two
// registration scripts and the type library, at every start), the class
// object of the Application coclass, and the start-up steps and window
// services the program installs.
#pragma once

#include <string>

class CMapApp;
struct ProgramWindows;

// Registers the server as the command line asks; false when the class
// object could not be registered (after message 5171). With the
// unregistration switch the registry entries are removed instead.
bool RegisterAutomationServer(CMapApp& app);
void ShutdownAutomationServer();

// Registry side alone (the /RegServer and /UnregServer switches and tests):
// the scripts and the type library for the program at modulePath.
bool RegisterServerEntries(const std::string& modulePath, std::string* error);
bool UnregisterServerEntries(const std::string& modulePath, std::string* error);

// The worksheet library's host answers with the automation objects, and its
// own calls run in the program's non-interactive mode.
void InstallWorksheetAutomationHost();

// Installs the automation start-up steps into the application and the
// window services of the objects over the program's windows.
void InstallAutomation(CMapApp& app, ProgramWindows& windows);
