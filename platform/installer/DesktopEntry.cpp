/*
 * Writes and reads the values of desktop entry files and the command lines inside them. Two layers
 * of escaping are stacked: an Exec line is built from quoted arguments and then escaped as a
 * string value. Reading must undo them in reverse, so DesktopEntryValue removes the string escapes
 * first and SplitExec then takes the quoting apart.
 */
#include "installer/DesktopEntry.h"

#include <cstring>
#include <sstream>

namespace lxinst {

// Only a blank at index 0 needs an escape, because DesktopEntryValue skips blanks after the equals
// sign and would lose it.
std::string EscapeDesktopValue(const std::string& text)
{
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\r')
      out += "\\r";
    else if (c == ' ' && i == 0)
      out += "\\s";
    else
      out += c;
  }
  return out;
}

std::string UnescapeDesktopValue(const std::string& value)
{
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the very end has nothing to escape and is copied as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    const char n = value[++i];
    switch (n) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      default:  // not a string escape: kept for the Exec quoting
        out += '\\';
        out += n;
        break;
    }
  }
  return out;
}

std::string QuoteExecArgument(const std::string& argument)
{
  static const char reserved[] = " \t\n\"'\\><~|&;$*?#()`";
  std::string text;  // a percent sign is no field code
  for (char c : argument)
    text += c == '%' ? std::string("%%") : std::string(1, c);
  // An empty argument goes on to the quoting and becomes a pair of quotes; returned bare, it would
  // vanish from the line.
  if (!text.empty() && text.find_first_of(reserved) == std::string::npos)
    return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

bool SplitExec(const std::string& exec, std::vector<std::string>& arguments)
{
  arguments.clear();
  std::string current;
  bool inArgument = false, quoted = false, fieldCodeOnly = true;
  const auto finish = [&]() {
    // An argument made of dropped field codes alone disappears, but a quoted empty one is kept,
    // since the opening quote clears fieldCodeOnly.
    if (inArgument && !(fieldCodeOnly && current.empty()))
      arguments.push_back(current);
    current.clear();
    inArgument = false;
    fieldCodeOnly = true;
  };
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '\\') {
        if (i + 1 == exec.size() || std::strchr("\"`$\\", exec[i + 1]) == nullptr)
          return false;
        current += exec[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
      continue;
    }
    if (c == ' ' || c == '\t') {
      finish();
      continue;
    }
    inArgument = true;
    if (c == '"') {
      quoted = true;
      fieldCodeOnly = false;
    } else if (c == '%' && i + 1 < exec.size()) {
      const char code = exec[++i];
      if (code == '%') {
        current += '%';
        fieldCodeOnly = false;
      }
      // other field codes stand for what the desktop passes: none here
    } else {
      current += c;
      fieldCodeOnly = false;
    }
  }
  if (quoted)
    return false;
  finish();
  return true;
}

std::string DesktopEntryValue(const std::string& text, const std::string& key)
{
  std::istringstream in(text);
  bool inGroup = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (!line.empty() && line[0] == '[') {
      // Any other group header ends the search area, so the same key in a later group is not
      // taken.
      inGroup = line == "[Desktop Entry]";
      continue;
    }
    if (!inGroup)
      continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    std::string name = line.substr(0, eq);
    while (!name.empty() && name.back() == ' ')
      name.pop_back();
    // The first matching key wins.
    if (name != key)
      continue;
    size_t v = eq + 1;
    while (v < line.size() && line[v] == ' ')
      ++v;
    return UnescapeDesktopValue(line.substr(v));
  }
  return std::string();
}

}  // namespace lxinst
