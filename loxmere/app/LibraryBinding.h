// Loading of the shared libraries that the program binds at run time (the
// worksheet engine, import filters, the data-access library): the search
// order of the loader, its failure message, and the data-access library's
// loader with its error reports.
//
// Search order for a library's file name: the program folder, then the
// folder above it, then the system's search path. A library in the folder
// above is taken only when that folder and the file are trusted as the
// program's own: owned by the user running the program or by root, and not
// writable by anybody else (a file planted in a shared parent folder is not
// loaded from there).
#pragma once

#include <string>

#include "core/Messages.h"
#include "dataaccess/VkdInterface.h"
#include "win/types.h"

// Hooks of the loader: the pre-load hook finds the module for a file name
// (null: not found); the failure hook is called when a library cannot be
// loaded. The defaults are LoadLibrarySearched and ReportLibraryLoadFailure.
using PreLoadHook = HMODULE (*)(const char* fileName);
using FailureHook = void (*)(const char* fileName);
void InitDelayLoadHooks(HINSTANCE instance, PreLoadHook preLoad, FailureHook failure);
HINSTANCE GetDelayLoadInstance();

// The search above; null when the library is found nowhere or cannot be
// loaded. The folder the program runs from can be replaced for tests.
HMODULE LoadLibrarySearched(const char* fileName);
void SetProgramFolderForLoader(const char* folder);  // null: the program's own
std::string GetProgramFolderForLoader();
// The folder above the program folder passes the trust test (above).
bool IsTrustedLibraryLocation(const char* path);
// A message box without owner, caption "Error", "Can't locate/load " and the name.
void ReportLibraryLoadFailure(const char* fileName);
// Loads through the hooks: the pre-load hook, else the failure hook and null.
HMODULE LoadBoundLibrary(const char* fileName);
void* GetBoundProcAddress(HMODULE module, const char* name);
void FreeBoundLibrary(HMODULE module);

// ---------------------------------------------------------------------------
// The data-access library
struct DataAccessSession {
  void* handle = nullptr;
  DataAccessFns* fns = nullptr;
};
extern DataAccessSession* g_dataAccess;
extern DataAccessFns g_dataAccessFns;

// Locates a shared file of the maker (the general library's search); the
// default looks in the program folder and then the data-file search.
using SharedFileLocator = bool (*)(const char* name, char* buffer, int size);
void SetSharedFileLocator(SharedFileLocator locator);
// The session, or null with the reason reported (file vkdload).
DataAccessSession* LoadDatabaseImportDll(HINSTANCE instance, const DataAccessStart& start, DataAccessFns* table);
void UnloadDatabaseImportDll(DataAccessSession* session, DataAccessFns* table);

// The caller instance through which the loader reports (the general
// library's): without one, or without a callback, nothing is reported.
struct LoaderCallerInstance {
  HINSTANCE instance;
  const char* module;
  int (*callback)(const ErrorRecord*);
  const char* helpFile;
};
// Null gives none; the program's own (DispatchErrorRecord) is the default.
void SetLoaderCallerInstance(const LoaderCallerInstance* caller);
