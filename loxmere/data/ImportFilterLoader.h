// The loader of the map import filters: the list of installed filters (the
// section "VK Import Filters" of the filter list file beside the program),
// the choice of the filter for a file by its extension, loading a filter
// library through the program's library search and binding its VKI_INFO
// entry, and the file dialog that offers the recognised file types.
//
// Failures are reported with the messages 14300 to 14309 and answered with
// null, 0 or 2; a library that was loaded is always unloaded again before a
// failure is answered.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "filters/vki.h"
#include "win/types.h"

// The loader's context: the resource instance, the interface version, the
// loaded module and the filter's handle.
struct ImportFilterContext {
  HINSTANCE instance = nullptr;
  WORD version = VKI_VERSION;
  HMODULE module = nullptr;
  void* handle = nullptr;
};

// One filter of the list: description (40), library file name (15),
// extension (5, lower case, "???" none), further text (80).
struct ImportFilterRecord {
  char description[40] = {};
  char library[15] = {};
  char extension[5] = {};
  char text[80] = {};
};
constexpr int kMaxImportFilters = 50;
constexpr int kImportFilterSection = 14202;  // "VK Import Filters"

ImportFilterContext* CreateImportFilterContext(HINSTANCE instance, WORD version);
void FreeImportFilterContext(ImportFilterContext* context);

// The file that holds the list: "vkimport.ini" in the program folder, or
// the file given here (empty: the default again).
void SetImportFilterListFile(const char* path);
std::string GetImportFilterListFile();

// The list of the section of the string id; false with 14302 when the
// string does not exist (the list is empty then).
bool ReadImportFilterList(ImportFilterContext* context, int sectionId, std::vector<ImportFilterRecord>& out);

// The type chooser for a file that no filter (or several) claims: the index
// into the list, or -1 when cancelled. Without one installed the choice is
// cancelled.
using ImportFilterChooser = std::function<int(const std::vector<ImportFilterRecord>& list, const char* fileName)>;
void SetImportFilterChooser(ImportFilterChooser chooser);

// 1 found (libraryPath, 256 bytes, holds the library's file name), 2 not
// found or cancelled.
int FindImportFilterForFile(ImportFilterContext* context, int sectionId, const char* fileName, char* libraryPath);
// The filter handle (kept in the context), 0 on failure.
void* LoadImportFilterDll(ImportFilterContext* context, const char* libraryPath, VKI_ENTRIES* table);
void UnloadImportFilter(ImportFilterContext* context, VKI_ENTRIES* table);

// The filter text of the open dialog for the list: "All Recognized Types",
// one entry per filter with an extension, "All Types (*.*)"; entries are
// separated by '|'.
std::string BuildImportFileFilter(const std::vector<ImportFilterRecord>& list);

// The open dialog with multiple selection. names: the initial name in, and
// on 1 the chosen list out: one full path, or a folder, NUL, each name
// followed by NUL, and a second NUL. 1 chosen, 2 cancelled or failed, 3 the
// choice did not fit the buffer, 4 no complete list.
int ChooseImportFiles(ImportFilterContext* context, int sectionId, const char* title, int templateId, char* names,
                      int size, bool resizable);

// What the open dialog asks; the program's file dialog by default. Tests
// install their own answer. Returns the chosen paths (empty: cancelled).
using ImportFileDialog = std::function<std::vector<std::string>(const char* title, const std::string& filter,
                                                                 const char* initialFolder)>;
void SetImportFileDialog(ImportFileDialog dialog);
