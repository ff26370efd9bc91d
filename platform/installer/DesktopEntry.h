// Desktop entry files (the launchers of the applications menu and the
// desktop): the escapes of their string values and the quoting of the
// arguments of their Exec key, so that a program path holding blanks,
// quotes, '&' or ';' stays one argument and reaches the program as it is.
#pragma once

#include <string>
#include <vector>

namespace lxinst {

// The string escapes of a value: \\ for a backslash, \n, \t, \r; \s for a
// leading blank.
std::string EscapeDesktopValue(const std::string& text);
std::string UnescapeDesktopValue(const std::string& value);

// One argument of an Exec line: a percent sign doubled; in double quotes
// when it holds a reserved character, with ", `, $ and \ escaped by a
// backslash inside them.
std::string QuoteExecArgument(const std::string& argument);
// The Exec value (string escapes already removed) split into its
// arguments; field codes (%f, %F, %u, %U, %i, %c, %k ...) are dropped and
// %% is a percent sign. False for an unclosed quote or a stray escape.
bool SplitExec(const std::string& exec, std::vector<std::string>& arguments);

// The value of a key of the [Desktop Entry] group of a file's text ("" when
// none), its string escapes removed.
std::string DesktopEntryValue(const std::string& text, const std::string& key);

}  // namespace lxinst
