// The shell folders of the desktop that SHGetFolderPathA (win/files.h) gives
// besides the data folders:
//
//   CSIDL_DESKTOP, CSIDL_PERSONAL: XDG_DESKTOP_DIR and XDG_DOCUMENTS_DIR of
//     $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when unset), else ~/Desktop
//     and ~/Documents;
//   CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS: the user's (the
//     desktop has no folders of all users for them);
//   CSIDL_PROGRAMS: the launchers' folder applications/ under the user's data
//     folder (as CSIDL_APPDATA);
//   CSIDL_COMMON_PROGRAMS: applications/ under the all-users data folder (as
//     CSIDL_COMMON_APPDATA).
//
// The flags CSIDL_FLAG_CREATE and CSIDL_FLAG_DONT_VERIFY work as for the
// data folders.
#pragma once

#include "win/files.h"

#define CSIDL_DESKTOP 0x0000
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_PERSONAL 0x0005
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_COMMON_DOCUMENTS 0x002E
