// Searching a worksheet for text and replacing it: cells are matched by
// their text against a target with one of four methods, optional case and
// the wildcards "?" and "*"; matches are selected or replaced one at a time
// or all at once, down a column, along a row, or over an area by rows or by
// columns, with one wrap-around.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win/types.h"

class CWnd;

// Search flags
constexpr uint16_t WKS_FIND_MATCH_CASE = 0x01;
constexpr uint16_t WKS_FIND_EXACT = 0x02;
constexpr uint16_t WKS_FIND_PHRASE = 0x04;
constexpr uint16_t WKS_FIND_ALL_WORDS = 0x08;
constexpr uint16_t WKS_FIND_ANY_WORD = 0x10;
constexpr uint16_t WKS_FIND_DESELECT = 0x20;
constexpr uint16_t WKS_FIND_ALL = 0x40;
constexpr uint16_t WKS_FIND_METHODS = 0x1E;

// Scopes and orders
enum { WKS_FIND_COLUMN = 0, WKS_FIND_ROW = 1, WKS_FIND_AREA = 2 };
enum { WKS_FIND_BY_COLUMNS = 0, WKS_FIND_BY_ROWS = 1 };

struct WksFindRequest {
  HWND view = nullptr;  // null: the sheet's first window
  std::string target, replacement;
  uint16_t flags = WKS_FIND_EXACT;
  int32_t scope = WKS_FIND_AREA;
  bool replace = false;
  uint8_t order = WKS_FIND_BY_COLUMNS;
  RECT area{0, 0, 0, 0};  // left column, top row, right column, bottom row (inclusive)
  int startRow = 0, startColumn = 0;
  bool givenStart = false;  // automation: the start is taken as given, no message box
};

// Notification 10016 of a search that found something.
enum { WKSN_FOUND = 10016 };
struct WksFoundNote {
  uint16_t flags;
  int32_t scope;
  const char* target;
  const char* replacement;
  int32_t startRow, startColumn;
  const RECT* area;
  uint8_t order;
  uint8_t replace;
};

// Searches the sheet (all its windows take part in selections); true when
// a match was found.
bool FindReplaceInSheet(HWND sheet, const WksFindRequest& request);

bool WksWildcardMatch(const char* pattern, const char* text, uint16_t flags);
bool WksCellTextMatches(const std::vector<std::string>& tokens, const std::string& text, uint16_t flags);
// The text a replacement gives (phrase: every literal occurrence; other
// methods: the replacement alone).
std::string WksReplacedText(const std::string& text, const std::string& target, const std::string& replacement,
                            uint16_t flags);

// The remembered state of the commands.
struct WksFindMemory {
  std::string text;
  uint16_t flags = WKS_FIND_EXACT;
  int32_t scope = WKS_FIND_AREA;
  uint8_t order = WKS_FIND_BY_COLUMNS;
};
WksFindMemory& RememberedFind();

// The search histories in the library's settings: subkeys "Find" and
// "Replace", values "Val0".."Val14".
std::vector<std::string> ReadWksFindHistory(const char* subkey);
void WriteWksFindHistory(const char* subkey, const std::vector<std::string>& entries);
// Moves a text to the top of a history list (found without regard to case).
void PromoteWksFindHistory(std::vector<std::string>& entries, const std::string& text);

// Find Next: the remembered text, flags, scope and order from the window's
// active cell over the used range; false when nothing was found or nothing
// is remembered.
bool WksFindNextCommand(HWND view);
// The commands: Find (findNext false, startOnReplace false), Find Next
// (true, false) and Replace (false, true). The "Find and Replace" sheet;
// its Close remembers the text, flags, scope and order.
bool ShowFindReplace(HWND view, CWnd* parent, bool findNext, bool startOnReplace);
