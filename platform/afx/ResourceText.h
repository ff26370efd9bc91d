// Internal to the class library's sources: reading the text forms of the
// program's resources (dialog templates, menus, accelerator tables).
#pragma once

#include <string>
#include <vector>

#include "afx/CString.h"

namespace lxafx {
// Splits a line into words at the separator characters; a word in double
// quotes keeps its separators, with the escapes \" \\ \t \n. False on an
// unclosed quote.
bool SplitResourceLine(const std::string& line, const char* separators, std::vector<std::string>& words,
                       std::vector<bool>& quoted);
// Puts "line <n>: <why>" into *pError (when given); false.
bool ResourceError(CString* pError, int lineNo, const char* why);
}  // namespace lxafx
