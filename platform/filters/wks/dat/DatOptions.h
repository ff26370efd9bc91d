// The option strings of the text filters: the import keys (Delimiter,
// TextQualifier, SkipExtraDelimiters, EatWhitespace, UseFixedWidth,
// StartRow, ColumnBreaks) into the reader's settings, and the export keys
// (Delimiter, TextQualifier) into the writer's characters.
#pragma once

#include <cctype>
#include <string>

#include "../WsiKit.h"
#include "DatCore.h"

namespace datcore {

// The items of a list value (separated by blanks, commas or tabs), lowercased.
inline std::vector<std::string> ListItems(const std::string& value)
{
  std::vector<std::string> out;
  std::string cur;
  for (char c : value + " ") {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!cur.empty())
        out.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return out;
}

// Delimiter characters of an import Delimiter value.
inline std::string DelimiterChars(const std::string& value)
{
  std::string out;
  for (const std::string& item : ListItems(value)) {
    if (item == "tab")
      out += '\t';
    else if (item == "space")
      out += ' ';
    else if (item == "comma")
      out += ',';
    else if (item == "semicolon")
      out += ';';
    else if (item == "equals")
      out += '=';
    else
      out += item;
  }
  return out;
}

inline std::string QualifierChars(const std::string& value)
{
  std::string out;
  for (const std::string& item : ListItems(value)) {
    if (item == "doublequote")
      out += '"';
    else if (item == "singlequote")
      out += '\'';
  }
  return out;
}

// The reader's settings of an import option string; defaultDelimiters
// when the string names none.
inline Settings ImportSettings(const char* options, const std::string& defaultDelimiters)
{
  Settings s;
  std::string v;
  s.delimiters = wsi::OptionValue(options, "Delimiter", &v) ? DelimiterChars(v) : defaultDelimiters;
  if (wsi::OptionValue(options, "TextQualifier", &v))
    s.qualifiers = QualifierChars(v);
  s.skipExtraDelimiters = wsi::OptionInt(options, "SkipExtraDelimiters", 0) != 0;
  s.eatWhitespace = wsi::OptionInt(options, "EatWhitespace", 0) != 0;
  s.delimited = wsi::OptionInt(options, "UseFixedWidth", 0) == 0;
  int start = wsi::OptionInt(options, "StartRow", 0);
  s.startRow = start > 0 ? start - 1 : 0;
  if (wsi::OptionValue(options, "ColumnBreaks", &v))
    s.breaks = ColumnBreaks(v);
  s.Rebuild();
  return s;
}

// The writer's delimiter and qualifier (0: none) of an export option string.
inline void ExportChars(const char* options, char defaultDelimiter, char* delimiter, char* qualifier)
{
  std::string v;
  *delimiter = defaultDelimiter;
  if (wsi::OptionValue(options, "Delimiter", &v)) {
    std::vector<std::string> items = ListItems(v);
    std::string w = items.empty() ? "" : items[0];
    *delimiter = w == "tab" ? '\t' : w == "semicolon" ? ';' : w == "space" ? ' ' : w == "comma" ? ',' : defaultDelimiter;
  }
  *qualifier = '"';
  if (wsi::OptionValue(options, "TextQualifier", &v)) {
    std::vector<std::string> items = ListItems(v);
    std::string w = items.empty() ? "" : items[0];
    *qualifier = w == "singlequote" ? '\'' : w == "none" ? 0 : '"';
  }
}

}  // namespace datcore
