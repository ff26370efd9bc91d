// Locating the program's data files and the folders involved.
//
// Folders (computed at first use and kept for the run; none ends with a
// separator):
//   program folder   the folder of the running program file;
//   per-user folder  <user application data>/Veltmark/Loxmere/7;
//   all-users folder <common application data>/Veltmark/Loxmere/7;
//   LocalDir         the registry value named by string 7000, read at each
//                    search.
//
// Development tree: the parent of the program folder holds the program's
// main source file (Loxmere.cpp), so the program runs inside its source
// tree. There the data files are taken from that parent folder before any
// other place, written there, and no per-user copies are made. A program run
// from a build folder (build/bin/loxmere, with the data files the build puts
// beside it) is not in the development tree: it makes and keeps the user's
// own copies, as an installed program does.
#pragma once

#include "afx/CString.h"

CString GetProgramFolder();
bool DevTreeProbe();
CString MakeDataFolderPath();        // per user
CString MakeCommonDataFolderPath();  // all users
CString GetShellFolderPath(int csidl);

// Creates a folder and every missing folder above it. False when a level
// exists as a file (last error ERROR_FILE_EXISTS, 80) or cannot be made.
bool CreateFolderTree(CString path);

// The one search order for data files: the development tree, LocalDir, the
// per-user then the all-users data folder (when searchDataFolders), then the
// default search (program folder, current folder, PATH). The full path goes
// into buffer; false when the file is nowhere.
bool FindDataFile(const char* name, char* buffer, int size, bool searchDataFolders);
bool FindDataFileString(const char* name, CString& path, bool searchDataFolders);

// Makes the per-user copy of one data file; an existing user copy is never
// replaced.
void SetupUserDataFolder(const char* name);
// The path under which the program writes a per-user data file (the folder
// is created).
CString GetUserDataFilePath(const char* name);

// The data files copied per user at start-up, in order (null-terminated).
extern const char* const g_userDataFiles[];

// Forgets the cached folders (for tests, after changing the program path or
// the data-folder environment).
void ResetDataFolderCache();
