// The custom actions of the installation, exported by their C names from
// libvkinstallapi.so; the installer driver calls them with its session's
// handle. On this system the program's shortcut is its launcher (a desktop
// entry named after the program's base file name) in the launchers' folder
// of the user or of all users.
#pragma once

#include <string>

#include "installer/Msi.h"

class VKInstWI;

extern "C" {
// "AllUsers" (DWORD) under the package's LocalMachineBaseKey: 1 when
// ALLUSERS is set, else 0; written only when it differs.
UINT VKSetAllUsersRegistryKey(MSIHANDLE install);
// The folders as the properties of their names.
UINT VKSetVK_CSIDL_COMMON_DOCUMENTS(MSIHANDLE install);
UINT VKSetVK_CSIDL_APPDATA(MSIHANDLE install);
UINT VKSetVK_CSIDL_COMMON_APPDATA(MSIHANDLE install);
UINT VKSetVK_CSIDL_PERSONAL(MSIHANDLE install);
// Copies the launcher to the desktop; a failing copy is logged only.
UINT VKAddAppShortcutToDesktop(MSIHANDLE install);
// Removes the launcher from the desktop (all users' and the user's).
UINT VKRemoveAppShortcutFromDesktop(MSIHANDLE install);
// Starts the launcher's program without a shell in INSTALLDIR, not waiting.
UINT VKStartAppAsync(MSIHANDLE install);
// With ALLUSERS: the "users" group gets full rights (read, write, search)
// on the shared data folder APPDATA, merged into the folder's access list,
// and inherited by the folders in it: the folders already there get the
// entry too, and it is the folders' default list, so what is made in them
// later has it (files already there keep their rights). An unknown group,
// or a file system without access lists, fails the action with its box.
UINT VKSet_APPDATA_Permissions(MSIHANDLE install);
// Removes INSTALLDIR's "PSAPI.DLL"; a file that cannot be removed is
// reported ("It must be removed manually." and the reason).
UINT VKRemovePSAPI(MSIHANDLE install);
}

// The launcher's file name and its place (the Shortcut row keyed by the
// program's base file name).
std::string VKLauncherFileName(VKInstWI& session);
std::string VKLocateLauncher(VKInstWI& session);
