// File helpers of the geocoder: list-file lines, whole-file reads, files
// replaced only when written whole, and the paths of street data folders
// ("\" becomes "/", an exact-case name first, then a case-blind match).
#pragma once

#include <string>
#include <vector>

// The lines of a list file as a 256-byte line buffer reads them: CR LF, LF
// and CR end a line, a line of more than 255 characters goes on as the next
// line, the line breaks are removed.
std::vector<std::string> SplitListLines(const std::string& text);

// The lines of a text file of any length; CR LF, LF and CR end a line.
std::vector<std::string> SplitTextLines(const std::string& text);

enum { kReadOk = 0, kReadMissing = 1, kReadCannotOpen = 2, kReadShort = 3 };
int ReadWholeTextFile(const std::string& path, std::string* text);

// Writes data to a temporary file beside path and renames it over path; on
// any failure the old file is left as it was and the temporary file removed.
bool ReplaceFileAtomically(const std::string& path, const std::string& data);

// "\" becomes "/".
std::string ToPlatformPath(std::string path);
// The existing file or folder for path: the path itself, else each component
// matched without regard to case. Empty when there is none.
std::string FindPathCaseBlind(const std::string& path);
bool PathExistsCaseBlind(const std::string& path, std::string* found);
// The folder with a trailing separator.
std::string WithTrailingSeparator(std::string folder);
