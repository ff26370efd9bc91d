// The general library's services for the maker's other libraries: the caller
// instance through which a library reports errors to its host (the two-call
// error protocol), and the search for the maker's shared files.
#pragma once

#include "win/types.h"

struct ErrorRecord;  // the host's error record (first call: a probe without text)

// The host's error callback: called once with the record's first words to
// ask whether the message will be shown (1) or not (2), and, after 1, again
// with the complete record; 3 means the user cancelled.
using VKErrorCallback = int (*)(const ErrorRecord* record);

struct VKCallerInstance {
  HINSTANCE instance = nullptr;
  const char* applicationName = nullptr;
  VKErrorCallback errorCallback = nullptr;
  const char* helpFile = nullptr;
};

// The host registers its caller instance at start-up (null forgets it); the
// libraries read it when they report.
void VKRegisterCallerInstance(const VKCallerInstance* caller);
const VKCallerInstance* VKGetCallerInstance();

// Finds a shared file of the maker by name: the program's folder first, then
// the folder above it when that folder and the file are trusted as the
// program's own (owned by the user or by root and writable by nobody else).
// The path goes into buffer (size bytes, zero-ended); FALSE when not found or
// when the path does not fit.
BOOL LocateSharedFile(HINSTANCE instance, const char* name, char* buffer, int size);
// The folder taken as the program's (null: the running program's own).
void VKSetProgramFolder(const char* folder);
// Owned by the user or root, not writable by group or others: the path and its folder.
bool VKIsTrustedLocation(const char* path);
