// Macrobench's settings file "macrobench.ini" (never written by the program):
// section "Application" with "App" and "Time Out", section "Type Library"
// with "Type Library ID". It is looked for beside the program, then in the
// program folder's parent.
#pragma once

#include <string>

namespace macrobench {

// The full path of the settings file, or "" when there is none.
std::string FindSettingsFile(const std::string& programFolder, const std::string& fileName = "macrobench.ini");

struct Settings {
  std::string path;            // "" when no settings file was found
  std::string app;             // "App": the sub-key under the maker's registry key
  int timeOutMs = 5000;        // "Time Out"; -1 turns the busy dialogs off
  std::string typeLibraryId;   // "Type Library ID", handed to the engine as a reference
};

// Reads the settings; without a file the defaults, and `warning` gets the
// text the program shows once.
Settings LoadSettings(const std::string& programFolder, std::string* warning);

}  // namespace macrobench
