/*
 * Searches worksheet cells for a text, replaces it when asked, and runs the two-page dialog for
 * both. A request is turned into one or more tokens; a scan then walks a column, a row or an area
 * and hands each cell to a test that reads it, compares it and selects or rewrites it. A run that
 * wants a single hit starts at the active cell and wraps round once, while a run for all hits
 * starts at the beginning. The dialog pages copy their controls into shared fields of the sheet
 * object, and its buttons build requests from those fields. The last choices stay in one static
 * record for the next search, and typed texts are kept in registry lists.
 */
#include "worksheet/WksFindReplace.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "shell/DialogHelpers.h"
#include "worksheet/WksDialogs.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksServices.h"
#include "worksheet/WksTransform.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

// Works byte by byte, so the result has the length of the input; WksReplacedText relies on this
// when it uses a position found in the lowered copy on the original.
std::string Lower(std::string s)
{
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 127 can be.
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reduces the flags to one method. With several method bits set the earliest test wins, so exact
// together with phrase gives exact; with none set the result is exact too.
uint16_t Method(uint16_t flags)
{
  uint16_t m = flags & WKS_FIND_METHODS;
  if (m & WKS_FIND_EXACT)
    return WKS_FIND_EXACT;
  if (m & WKS_FIND_PHRASE)
    return WKS_FIND_PHRASE;
  if (m & WKS_FIND_ALL_WORDS)
    return WKS_FIND_ALL_WORDS;
  if (m & WKS_FIND_ANY_WORD)
    return WKS_FIND_ANY_WORD;
  return WKS_FIND_EXACT;
}

// Whether needle occurs in hay, letters folded when asked.
bool Contains(const std::string& hay, const std::string& needle, bool matchCase)
{
  if (matchCase)
    return hay.find(needle) != std::string::npos;
  // An empty needle is contained in every text, and it has to leave here because the code below
  // reads needle[0].
  if (needle.empty())
    return true;
  if (needle.size() > hay.size())
    return false;
  // Letters are folded one at a time, so no lowered copy of either string is made for each cell
  // tested.
  auto fold = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  const char first = fold(needle[0]);
  // The bound keeps hay[i + k] inside the text: for a needle of 3 in a text of 5 the last start
  // tried is 2.
  for (size_t i = 0; i + needle.size() <= hay.size(); ++i) {
    if (fold(hay[i]) != first)
      continue;
    size_t k = 1;
    while (k < needle.size() && fold(hay[i + k]) == fold(needle[k]))
      ++k;
    if (k == needle.size())
      return true;
  }
  return false;
}

bool EqualFolded(const std::string& a, const std::string& b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Removes the pattern's leading "?" (each moving p one on, when asked) and
// then its leading "*"; true when there were stars.
bool TakeLeading(std::string& pattern, size_t& p, bool questions)
{
  if (questions)
    while (!pattern.empty() && pattern[0] == '?') {
      pattern.erase(0, 1);
      ++p;
    }
  bool star = false;
  while (!pattern.empty() && pattern[0] == '*') {
    pattern.erase(0, 1);
    star = true;
  }
  return star;
}

// The length of the literal part before the next wildcard: 2 for "ab*c". Without a wildcard
// find_first_of gives npos, the largest size_t, and min turns that into the whole length.
size_t PieceEnd(const std::string& pattern) { return std::min(pattern.find_first_of("?*"), pattern.size()); }

}  // namespace

// Eats the pattern from the left, one literal piece at a time, while p marks how much of the text
// is used up. The exact method needs the text used to its end; the other methods accept the
// pattern anywhere in it.
bool WksWildcardMatch(const char* patternText, const char* textIn, uint16_t flags)
{
  bool matchCase = flags & WKS_FIND_MATCH_CASE;
  std::string pattern = matchCase ? std::string(patternText) : Lower(patternText);
  std::string text = matchCase ? std::string(textIn) : Lower(textIn);
  size_t p = 0, n = text.size();
  if (Method(flags) == WKS_FIND_EXACT) {
    if (pattern.empty())
      return text.empty();
    for (;;) {
      bool star = TakeLeading(pattern, p, true);
      // The "?" characters may have moved p beyond the text. This must be tested before find and
      // compare, since compare throws when its position is greater than the length.
      if (p > n)
        return false;
      if (pattern.empty() && p == n)
        return true;
      std::string piece = pattern.substr(0, PieceEnd(pattern));
      if (star) {
        // A star at the end of the pattern takes whatever text is left. For "a?c*" on "abcde" the
        // piece "a" gives p 1, "?" gives 2, "c" gives 3, and the star ends the match.
        if (pattern.empty())
          return true;
        size_t at = text.find(piece, p);
        if (at == std::string::npos)
          return false;
        p = at + piece.size();
      } else {
        // With no star before it the piece must stand exactly at p.
        if (text.compare(p, piece.size(), piece) != 0)
          return false;
        p += piece.size();
      }
      pattern.erase(0, piece.size());
      if (pattern.empty())
        return p == n;
    }
  }
  if (pattern.empty())
    return true;
  bool first = true;
  for (;;) {
    // On the first round leading "?" are left in place: the piece is then empty, is found at 0,
    // and the next round counts the "?" from there. "?" alone therefore needs a text of at least
    // one character.
    bool star = TakeLeading(pattern, p, !first);
    if (p > n)
      return false;
    if (pattern.empty())
      return true;
    std::string piece = pattern.substr(0, PieceEnd(pattern));
    size_t q;
    // The first piece may begin anywhere, as if a star stood before it; later pieces must follow
    // directly unless a star does. For "b?d" in "abcd", "b" is found at 1, "?" skips "c", and "d"
    // is compared at 3.
    if (first || star) {
      size_t at = text.find(piece, p);
      if (at == std::string::npos)
        return false;
      q = at + piece.size();
    } else {
      if (text.compare(p, piece.size(), piece) != 0)
        return false;
      q = p + piece.size();
    }
    pattern.erase(0, piece.size());
    first = false;
    if (pattern.empty())
      return true;
    p = q;
  }
}

// Combines the tokens by method. Exact is decided by the first token alone, any-word stops at the
// first token found, and phrase and all-words stop at the first one missing.
bool WksCellTextMatches(const std::vector<std::string>& tokens, const std::string& text, uint16_t flags)
{
  // A target of blanks alone splits into no words; without this test the all-words method would
  // accept every cell.
  if (tokens.empty())
    return false;
  uint16_t method = Method(flags);
  bool matchCase = flags & WKS_FIND_MATCH_CASE;
  for (const std::string& token : tokens) {
    bool found;
    if (token.find_first_of("?*") == std::string::npos) {
      if (method == WKS_FIND_EXACT)
        return matchCase ? token == text : EqualFolded(token, text);
      found = Contains(text, token, matchCase);
    } else {
      bool r = WksWildcardMatch(token.c_str(), text.c_str(), flags);
      if (method == WKS_FIND_EXACT)
        return r;
      found = r;
    }
    if (method == WKS_FIND_ANY_WORD && found)
      return true;
    if (method != WKS_FIND_ANY_WORD && !found)
      return false;
  }
  // Reached when no token settled the answer: any-word then found none, while the other methods
  // missed none.
  return method != WKS_FIND_ANY_WORD;
}

// Only the phrase method keeps the text around the target and swaps each occurrence; with other
// methods the replacement becomes the whole new text.
std::string WksReplacedText(const std::string& text, const std::string& target, const std::string& replacement,
                            uint16_t flags)
{
  if (Method(flags) != WKS_FIND_PHRASE)
    return replacement;
  if (target.empty())
    return text;
  bool matchCase = flags & WKS_FIND_MATCH_CASE;
  std::string out = text;
  std::string find = matchCase ? target : Lower(target);
  size_t from = 0;
  for (;;) {
    // Lowered again on each round because out has changed; equal lengths let the position found
    // here be used in out.
    std::string in = matchCase ? out : Lower(out);
    size_t at = in.find(find, from);
    if (at == std::string::npos)
      break;
    out.replace(at, target.size(), replacement);
    // Continues behind the inserted text. Replacing "a" by "aa" in "ba" gives "baa" and goes on at
    // 3; starting again at the insertion would never end.
    from = at + replacement.size();
  }
  return out;
}

// One record for the whole program run, handed out by reference: ShowFindReplace writes it, and
// the dialog sheet and WksFindNextCommand read it.
WksFindMemory& RememberedFind()
{
  static WksFindMemory memory;
  return memory;
}

// Returns at most 15 texts, each cut to 255 bytes. Missing or empty values are skipped, so the
// result has no gaps even when the stored numbers do.
std::vector<std::string> ReadWksFindHistory(const char* subkey)
{
  std::vector<std::string> out;
  for (int i = 0; i < 15; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Val%d", i);
    std::string v = ReadWksRegistryString(subkey, name, "");
    if (v.size() > 255)
      v.resize(255);
    if (!v.empty())
      out.push_back(v);
  }
  return out;
}

// Values numbered beyond the end of the list are left as they are. PromoteWksFindHistory never
// makes a list shorter, so a list that was read and promoted covers what it held before.
void WriteWksFindHistory(const char* subkey, const std::vector<std::string>& entries)
{
  for (size_t i = 0; i < entries.size() && i < 15; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Val%d", static_cast<int>(i));
    std::string v = entries[i].substr(0, 255);
    WriteWksRegistryString(subkey, name, v.c_str());
  }
}

// Moves the text to the front, comparing without regard to case. Promoting "Total" over a second
// entry "total" removes the old spelling and inserts the new one; if "total" is already first, the
// list and its spelling stay unchanged.
void PromoteWksFindHistory(std::vector<std::string>& entries, const std::string& text)
{
  if (text.empty())
    return;
  auto same = [&](const std::string& e) { return Lower(e) == Lower(text); };
  auto it = std::find_if(entries.begin(), entries.end(), same);
  // The second test is for an empty list, where begin and end are equal and nothing was found.
  if (it == entries.begin() && it != entries.end())
    return;
  if (it != entries.end())
    entries.erase(it);
  entries.insert(entries.begin(), text);
}

namespace {

// The state of one FindReplaceInSheet call, passed through both scan passes: the windows to
// update, the tokens to match and the flags as adjusted for this run.
struct Search {
  HWND sheet;
  std::vector<HWND> windows;
  std::vector<std::string> tokens;
  std::string replacement;
  uint16_t flags;
  // Set when the only token is the empty string, which is a search for empty cells under the exact
  // method.
  bool emptyTarget = false;
  // Once a write has failed, Scan stops after the cell it is on, so an error is not reported again
  // for every later match.
  bool failedWrite = false;
};

// The cell's text: a text cell's whole value, a number as shown; false when
// it cannot be read.
bool CellText(HWND sheet, int row, int column, int* type, std::string* text)
{
  *type = E().wksGetCellType(sheet, row, column);
  text->clear();
  if (*type == WKS_EMPTY)
    return true;
  if (*type < 0)
    return false;
  if (*type == WKS_TEXT) {
    // Short texts are read with one engine call; anything this buffer does not deliver goes on to
    // the measured read below.
    char buffer[256];
    if (E().wksGetCell(sheet, row, column, buffer, sizeof buffer) == WKS_TEXT) {
      text->assign(buffer);
      return true;
    }
  }
  if (*type == WKS_NUMBER) {
    // a number's text is short: one formatting unless it fills the buffer
    char shown[512];
    // A result that fills the buffer to its last byte may have been cut, so it is not accepted
    // here.
    if (E().wksGetCellText(sheet, row, column, shown, sizeof shown) && std::strlen(shown) < sizeof shown - 1) {
      text->assign(shown);
      return true;
    }
  }
  int length = E().wksGetCellTextLength(sheet, row, column);
  if (length < 0)
    return false;
  // One more byte for the terminating null that the engine writes; the last resize drops it, and
  // any unused tail, again.
  text->resize(static_cast<size_t>(length) + 1);
  if (*type == WKS_TEXT) {
    if (E().wksGetCell(sheet, row, column, text->data(), length + 1) != WKS_TEXT)
      return false;
  } else if (!E().wksGetCellText(sheet, row, column, text->data(), length + 1)) {
    return false;
  }
  text->resize(std::strlen(text->c_str()));
  return true;
}

// Writes the replacement: a number cell whose new text reads as a number
// stays a number, a text cell stays text, an unchanged cell is left alone.
bool ReplaceInCell(Search& s, int row, int column, int type, const std::string& shown)
{
  std::string now = WksReplacedText(shown, s.tokens.front(), s.replacement, s.flags);
  if (type != WKS_EMPTY && now == shown)
    return true;
  BOOL ok;
  // Empty cells take this path as well, so replacing an empty cell with "12" stores a number,
  // while a text cell given "12" keeps it as text.
  if (type != WKS_TEXT && IsNumberText(now.c_str())) {
    double v = std::strtod(now.c_str(), nullptr);
    ok = E().wksSetCell(s.sheet, row, column, &v, WKS_NUMBER);
  } else {
    ok = E().wksSetCell(s.sheet, row, column, now.c_str(), WKS_TEXT);
  }
  if (!ok) {
    ReportWksEngineError(s.sheet);
    s.failedWrite = true;
  }
  return ok != 0;
}

// Returns whether the cell matched, not whether a write succeeded; a failed write shows in
// failedWrite. *found is shared by the calls of one scan and tells the first hit from later ones.
bool TestAndApplyCell(Search& s, int row, int column, bool replace, bool* found)
{
  int type = 0;
  std::string text;
  bool read = CellText(s.sheet, row, column, &type, &text);
  // A cell that cannot be read is tested as empty text, except with an empty target, where it
  // counts as a hit without a test.
  if ((!s.emptyTarget || read) && !WksCellTextMatches(s.tokens, read ? text : std::string(), s.flags))
    return false;
  if (replace)
    ReplaceInCell(s, row, column, type, text);
  WksRange cell{row, column, row, column};
  for (HWND w : s.windows) {
    // Only a plain search adds hits to the selection. The active cell moves to every hit, but the
    // window scrolls just for the first, so Find All shows the first hit and leaves the active
    // cell on the last.
    if (!replace)
      E().wksAddSelection(w, &cell);
    E().wksSetActiveCell(w, row, column);
    if (!*found)
      E().wksScrollToActiveCell(w);
  }
  *found = true;
  return true;
}

// stopRow/stopColumn (when not -1): the cell where an earlier pass began;
// the wrap-around pass ends there, the cells after it were looked at.
bool Scan(Search& s, int scope, bool replace, const RECT& area, int startRow, int startColumn, int order,
          int stopRow = -1, int stopColumn = -1)
{
  s.emptyTarget = s.tokens.size() == 1 && s.tokens[0].empty();
  bool all = s.flags & WKS_FIND_ALL;
  bool found = false, any = false;
  // Returns true to end the scan: at the stop cell, at the first hit unless all are wanted, or
  // after a failed write. The stop cell itself is not tested again.
  auto visit = [&](int r, int c) {
    if (r == stopRow && c == stopColumn)
      return true;
    if (TestAndApplyCell(s, r, c, replace, &found)) {
      any = true;
      if (!all)
        return true;
    }
    return s.failedWrite;
  };
  int top = area.top, bottom = area.bottom, left = area.left, right = area.right;
  switch (scope) {
    case WKS_FIND_COLUMN:
      // The column comes from the start cell and is not limited to the area; only the rows are.
      for (int r = std::max(startRow, top); r <= bottom; ++r)
        if (visit(r, startColumn))
          return any;
      return any;
    case WKS_FIND_ROW:
      for (int c = std::max(startColumn, left); c <= right; ++c)
        if (visit(startRow, c))
          return any;
      return any;
    case WKS_FIND_AREA: {
      int firstRow = startRow >= top && startRow <= bottom ? startRow : top;
      int firstColumn = startColumn >= left && startColumn <= right ? startColumn : left;
      if (order == WKS_FIND_BY_ROWS) {
        // MoveOn may have stepped beyond the right edge, which means the next row. In columns 0 to
        // 2 a hit at (1,2) becomes (1,3), so the scan goes on at row 2, column 0.
        int r = startColumn > right ? firstRow + 1 : firstRow;
        for (bool firstLine = true; r <= bottom; ++r, firstLine = false)
          for (int c = firstLine && startColumn <= right ? firstColumn : left; c <= right; ++c)
            if (visit(r, c))
              return any;
      } else {
        // The same with rows and columns exchanged: a start row below the area goes on at the top
        // of the next column.
        int c = startRow > bottom ? firstColumn + 1 : firstColumn;
        for (bool firstLine = true; c <= right; ++c, firstLine = false)
          for (int r = firstLine && startRow <= bottom ? firstRow : top; r <= bottom; ++r)
            if (visit(r, c))
              return any;
      }
      return any;
    }
    default:
      WKS_PLACE("Find");
      ReportWksError(WKS_REPORT_ERROR, 19000);
      return false;
  }
}

// The first cell a scan from (row, column) visits; -1, -1 when none.
void FirstVisited(int scope, const RECT& a, int row, int column, int order, int* outRow, int* outColumn)
{
  *outRow = *outColumn = -1;
  if (scope == WKS_FIND_COLUMN) {
    int r = std::max<int>(row, a.top);
    if (r <= a.bottom) {
      *outRow = r;
      *outColumn = column;
    }
  } else if (scope == WKS_FIND_ROW) {
    int c = std::max<int>(column, a.left);
    if (c <= a.right) {
      *outRow = row;
      *outColumn = c;
    }
  } else if (scope == WKS_FIND_AREA) {
    // Repeats the start arithmetic of Scan, and the two must change together; otherwise the
    // wrap-around would stop at a wrong cell and miss cells or visit some twice.
    int firstRow = row >= a.top && row <= a.bottom ? row : a.top;
    int firstColumn = column >= a.left && column <= a.right ? column : a.left;
    if (order == WKS_FIND_BY_ROWS) {
      int r = column > a.right ? firstRow + 1 : firstRow;
      int c = column > a.right ? a.left : firstColumn;
      if (r <= a.bottom && c <= a.right) {
        *outRow = r;
        *outColumn = c;
      }
    } else {
      int c = row > a.bottom ? firstColumn + 1 : firstColumn;
      int r = row > a.bottom ? a.top : firstRow;
      if (c <= a.right && r <= a.bottom) {
        *outRow = r;
        *outColumn = c;
      }
    }
  }
}

// Steps one cell without a limit, even out of the area. Scan reads such a position as the start of
// the next line, or as the end of a single row or column.
void MoveOn(int scope, int order, int* row, int* column)
{
  if (scope == WKS_FIND_COLUMN)
    ++*row;
  else if (scope == WKS_FIND_ROW)
    ++*column;
  else if (order == WKS_FIND_BY_ROWS)
    ++*column;
  else
    ++*row;
}

// The coordinate that names the searched column or row is kept. The zeros may lie before the area,
// and Scan then begins at its first row or column.
void ToStart(int scope, int* row, int* column)
{
  if (scope == WKS_FIND_COLUMN || scope == WKS_FIND_AREA)
    *row = 0;
  if (scope == WKS_FIND_ROW || scope == WKS_FIND_AREA)
    *column = 0;
}

}  // namespace

// Runs one request. The result tells whether the scan found a cell; a single replacement at the
// start cell with no further match gives false, though the cell was changed.
bool FindReplaceInSheet(HWND sheet, const WksFindRequest& q)
{
  Search s;
  s.sheet = sheet;
  s.flags = q.flags ? q.flags : WKS_FIND_EXACT;
  s.replacement = q.replacement;
  uint16_t method = Method(s.flags);
  // Only searches split the target into words; a replacement keeps it as one token because
  // ReplaceInCell uses the first token as the text to replace.
  if (!q.replace && (method == WKS_FIND_ALL_WORDS || method == WKS_FIND_ANY_WORD)) {
    std::string word;
    // The added blank closes the last word, so "red  car" gives "red" and "car" without extra code
    // after the loop.
    for (char c : q.target + " ") {
      if (c == ' ' || c == '\t') {
        if (!word.empty())
          s.tokens.push_back(word);
        word.clear();
      } else {
        word += c;
      }
    }
  } else {
    s.tokens.push_back(q.target);
  }
  bool replace = q.replace;
  // Opens the undoable action that wksEndAction closes below. No return lies between the two, and
  // an early exit added there would have to close it as well.
  if (replace)
    BeginWksAction(sheet, 19226);
  HWND windows[64];
  int count = E().wksEnumSheetWindows(sheet, windows, 64);
  s.windows.assign(windows, windows + std::min(count, 64));
  HWND view = q.view ? q.view : (s.windows.empty() ? nullptr : s.windows.front());
  int row = q.startRow, column = q.startColumn;
  bool started = q.givenStart;
  if (!q.givenStart && view && E().wksGetActiveCell(view, &row, &column))
    started = true;
  // The position before any step, which the notification reports as the place where the search
  // began.
  const int keptRow = row, keptColumn = column;
  bool all = s.flags & WKS_FIND_ALL;
  if (started) {
    // A single search steps off the start cell first, or it would find the current hit again and
    // again. A single replacement stays on it, as that is the cell to replace.
    if (all)
      ToStart(q.scope, &row, &column);
    else if (!replace)
      MoveOn(q.scope, q.order, &row, &column);
  }
  if (s.flags & WKS_FIND_DESELECT)
    for (HWND w : s.windows)
      E().wksClearSelection(w);
  bool startReplaced = false;
  // Replaces the start cell if it matches, then turns replacing off, so the scan below only goes
  // to the next match and leaves it for the following press.
  if (replace && !all) {
    // Scan sets this field too, but the start cell is tested before Scan runs.
    s.emptyTarget = s.tokens.size() == 1 && s.tokens[0].empty();
    bool found = false;
    startReplaced = TestAndApplyCell(s, row, column, true, &found);
    replace = false;
    MoveOn(q.scope, q.order, &row, &column);
  }
  bool found = Scan(s, q.scope, replace, q.area, row, column, q.order);
  if (!found && !all) {
    // the wrap-around: from the area's beginning up to where the first pass
    // began (its first visited cell, when that lies inside the area)
    int stopRow = -1, stopColumn = -1;
    // If the step left the area, as from its last cell, the result is -1, -1 and the second pass
    // covers the whole area. Otherwise it ends before the first cell already seen and can reach
    // the original cell again.
    FirstVisited(q.scope, q.area, row, column, q.order, &stopRow, &stopColumn);
    ToStart(q.scope, &row, &column);
    found = Scan(s, q.scope, replace, q.area, row, column, q.order, stopRow, stopColumn);
  }
  // A caller that gave its own start position gets no message box and learns the outcome from the
  // result.
  if (!found && !startReplaced && !q.givenStart)
    AfxMessageBox("No match is found", MB_OK);
  if (q.replace)
    E().wksEndAction(sheet, found || startReplaced);
  if (!found)
    return false;
  // Holds pointers to the strings and the area of the request, so a receiver must copy what it
  // wants to keep beyond the call.
  WksFoundNote note{s.flags, q.scope, q.target.c_str(), q.replacement.c_str(), keptRow, keptColumn, &q.area,
                    q.order, static_cast<uint8_t>(replace)};
  SendWksNotification(sheet, WKSN_FOUND, &note);
  return true;
}

bool WksFindNextCommand(HWND view)
{
  const WksFindMemory& m = RememberedFind();
  if (m.text.empty())
    return false;
  int r0, c0, r1, c1;
  if (!E().wksGetUsedRange(view, &r0, &c0, &r1, &c1))
    return false;
  WksFindRequest q;
  q.view = view;
  q.target = m.text;
  q.flags = m.flags;
  q.scope = m.scope;
  q.order = m.order;
  // Built as left, top, right, bottom. Scan includes the right and bottom cells, unlike the usual
  // reading of a RECT.
  q.area = RECT{c0, r0, c1, r1};
  return FindReplaceInSheet(view, q);
}

namespace {

class CFindReplaceSheet;

// A page of the sheet on dialog 19180: Find (index 0) or Replace (1).
class CFindReplacePage : public CPropertyPage {
 public:
  CFindReplacePage(CFindReplaceSheet* sheet, bool replace)
      : CPropertyPage(19180), m_owner(sheet), m_replace(replace)
  {
    m_strCaption = replace ? "Replace" : "Find";
  }
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void ShowOrder();

  CFindReplaceSheet* m_owner;
  bool m_replace;
};

class CFindReplaceSheet : public CWLPropertySheet {
 public:
  CFindReplaceSheet(HWND view, bool replacePage, CWnd* parent)
      : CWLPropertySheet("Find and Replace", parent, replacePage ? 1 : 0),
        m_view(view),
        m_find(this, false),
        m_replacePage(this, true)
  {
    m_psh.dwFlags &= ~PSH_HASHELP;
    AddPage(&m_find);
    AddPage(&m_replacePage);
    const WksFindMemory& m = RememberedFind();
    m_text = m.text;
    m_flags = m.flags;
    m_scope = m.scope;
    m_order = m.order;
  }
  BOOL OnInitDialog() override
  {
    CWLPropertySheet::OnInitDialog();
    // Marks the page as changed so that the Apply button, relabelled as the closing button below,
    // is enabled.
    if (CPropertyPage* page = GetActivePage())
      page->SetModified(TRUE);
    CWnd* ok = GetDlgItem(IDOK);
    CWnd* cancel = GetDlgItem(IDCANCEL);
    CRect okRect(0, 0, 80, 24), cancelRect(90, 0, 170, 24);
    if (ok && cancel) {
      ok->GetWindowRect(&okRect);
      ScreenToClient(&okRect);
      cancel->GetWindowRect(&cancelRect);
      ScreenToClient(&cancelRect);
      // Both rectangles are measured before this move: the OK button takes the place of Cancel,
      // and its old place goes to the new "all" button.
      ok->MoveWindow(&cancelRect);
      ok->SetWindowText("Find Ne&xt");
      cancel->EnableWindow(FALSE);
      cancel->ShowWindow(SW_HIDE);
    }
    if (CWnd* apply = GetDlgItem(ID_APPLY_NOW)) {
      apply->SetWindowText("Clos&e");
      apply->EnableWindow(TRUE);
    }
    // The distance from one button to the next, used to place the "Replace" button one step
    // further left; with the fallback rectangles it is 90 - 0 = 90.
    int shift = cancelRect.left - okRect.left;
    m_all.Create(m_onReplace ? "Replace A&ll" : "Fi&nd All", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, okRect, this, 110);
    CRect left = okRect;
    left.left -= shift;
    left.right -= shift;
    m_one.Create("Re&place", WS_CHILD | BS_PUSHBUTTON, left, this, 115);
    ShowReplaceButtons();
    m_extra = true;
    return TRUE;
  }
  void ShowReplaceButtons()
  {
    // A page can become active before OnInitDialog has created these buttons.
    if (!m_all.GetSafeHwnd())
      return;
    m_all.SetWindowText(m_onReplace ? "Replace A&ll" : "Fi&nd All");
    m_one.ShowWindow(m_onReplace ? SW_SHOW : SW_HIDE);
    m_one.EnableWindow(m_onReplace);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
      // Handled here and not passed on, because the base class would close the dialog; it stays
      // open for further searches.
      if (id == IDOK) {
        ReadActivePage();
        Run(false, false);
        return TRUE;
      }
      if (id == 110) {
        ReadActivePage();
        Run(true, m_onReplace);
        return TRUE;
      }
      if (id == 115) {
        ReadActivePage();
        Run(false, true);
        return TRUE;
      }
      if (id == ID_APPLY_NOW) {
        m_closed = true;
        ReadActivePage();
        // Ending with IDOK makes ShowFindReplace keep the choices for the next search.
        EndDialog(IDOK);
        return TRUE;
      }
    }
    return CWLPropertySheet::OnCommand(wParam, lParam);
  }
  // Calls the page's OnKillActive directly to fetch the values and save the history, while the
  // page stays open. Each button does this before Run, which uses only the sheet's fields.
  void ReadActivePage()
  {
    if (auto* page = static_cast<CFindReplacePage*>(GetActivePage()))
      if (page->GetSafeHwnd())
        page->OnKillActive();
  }
  bool Run(bool all, bool replace)
  {
    int r0, c0, r1, c1;
    if (!E().wksGetUsedRange(m_view, &r0, &c0, &r1, &c1))
      return false;
    WksFindRequest q;
    q.view = m_view;
    q.target = m_text;
    q.replacement = replace ? m_replacement : std::string();
    // The button pressed decides between one and all; a bit left over in the remembered flags is
    // removed first.
    q.flags = static_cast<uint16_t>((m_flags & ~WKS_FIND_ALL) | (all ? WKS_FIND_ALL : 0));
    q.scope = m_scope;
    q.replace = replace;
    q.order = m_order;
    q.area = RECT{c0, r0, c1, r1};
    return FindReplaceInSheet(m_view, q);
  }

  HWND m_view;
  // Shared by both pages, so a target typed on one is known to the sheet when the other is shown.
  std::string m_text, m_replacement;
  uint16_t m_flags;
  int32_t m_scope;
  uint8_t m_order;
  bool m_onReplace = false, m_closed = false, m_extra = false;
  CFindReplacePage m_find, m_replacePage;
  CButton m_all, m_one;
};

// Null when the dialog has no such control, so callers test the result before using it.
CComboBox* Combo(CWnd* w, int id) { return static_cast<CComboBox*>(w->GetDlgItem(id)); }

void LoadHistory(CComboBox* box, const char* subkey)
{
  if (!box)
    return;
  box->ResetContent();
  for (const std::string& e : ReadWksFindHistory(subkey))
    box->AddString(e.c_str());
  box->SetCurSel(0);
}

// Takes the list from the box, not from the registry, puts the text first, then refills the box
// and stores the list.
void SaveHistory(CComboBox* box, const char* subkey, const std::string& text)
{
  std::vector<std::string> entries;
  if (box)
    for (int i = 0; i < box->GetCount(); ++i) {
      CString e;
      box->GetLBText(i, e);
      entries.push_back(std::string(static_cast<const char*>(e)).substr(0, 255));
    }
  PromoteWksFindHistory(entries, text);
  if (box) {
    box->ResetContent();
    for (const std::string& e : entries)
      box->AddString(e.c_str());
  }
  WriteWksFindHistory(subkey, entries);
}

BOOL CFindReplacePage::OnSetActive()
{
  CFindReplaceSheet& s = *m_owner;
  s.m_onReplace = m_replace;
  uint16_t method = s.m_flags & WKS_FIND_METHODS;
  // The Replace page offers only the exact and phrase methods, so a word method falls back to
  // exact. The shared flags change, and the Find page shows exact afterwards too.
  if (m_replace && method != WKS_FIND_EXACT && method != WKS_FIND_PHRASE)
    s.m_flags = static_cast<uint16_t>((s.m_flags & ~WKS_FIND_METHODS) | WKS_FIND_EXACT);
  for (int id : {113, 114})
    if (CWnd* c = GetDlgItem(id)) {
      c->ShowWindow(m_replace ? SW_SHOW : SW_HIDE);
      c->EnableWindow(m_replace);
    }
  s.ShowReplaceButtons();
  CheckDlgButton(102, (s.m_flags & WKS_FIND_MATCH_CASE) != 0);
  CheckDlgButton(112, (s.m_flags & WKS_FIND_DESELECT) != 0);
  if (CComboBox* order = Combo(this, 106)) {
    order->ResetContent();
    order->AddString("By column");
    order->AddString("By row");
    order->SetCurSel(s.m_order ? 1 : 0);
  }
  if (CComboBox* methods = Combo(this, 109)) {
    methods->ResetContent();
    const char* texts[] = {"Cell matches target exactly", "Cell contains target phrase",
                           "Cell contains all of the target words", "Cell contains any of the target words"};
    for (int i = 0; i < (m_replace ? 2 : 4); ++i)
      methods->AddString(texts[i]);
    uint16_t m = s.m_flags & WKS_FIND_METHODS;
    // The index follows the order of the texts above, and OnKillActive turns it back into a flag;
    // a new method must be added in all three places.
    methods->SetCurSel(m == WKS_FIND_EXACT || m == 0 ? 0 : m == WKS_FIND_PHRASE ? 1 : m == WKS_FIND_ALL_WORDS ? 2 : 3);
  }
  // The edit field gets the first history entry, not m_text; OnKillActive has put the last target
  // there.
  LoadHistory(Combo(this, 101), "Find");
  LoadHistory(Combo(this, 114), "Replace");
  if (CComboBox* scope = Combo(this, 104)) {
    scope->ResetContent();
    scope->AddString("The column where active cell is");
    scope->AddString("The row where active cell is");
    scope->AddString("The entire limits");
    // The scope value itself serves as the list index, here and in OnCommand, so the constants
    // must keep the order column, row, area.
    scope->SetCurSel(s.m_scope);
  }
  ShowOrder();
  return CPropertyPage::OnSetActive();
}

// The order matters only to an area scan; a single row or column has just one way through.
void CFindReplacePage::ShowOrder()
{
  bool area = m_owner->m_scope == WKS_FIND_AREA;
  for (int id : {105, 106})
    if (CWnd* c = GetDlgItem(id)) {
      c->ShowWindow(area ? SW_SHOW : SW_HIDE);
      c->EnableWindow(area);
    }
}

BOOL CFindReplacePage::OnKillActive()
{
  CFindReplaceSheet& s = *m_owner;
  int method = Combo(this, 109) ? Combo(this, 109)->GetCurSel() : 0;
  uint16_t bits = method == 0 ? WKS_FIND_EXACT : method == 1 ? WKS_FIND_PHRASE : method == 2 ? WKS_FIND_ALL_WORDS
                                                                                             : WKS_FIND_ANY_WORD;
  // Only the bits that the page shows are cleared and set again; other flags pass through
  // unchanged.
  s.m_flags = static_cast<uint16_t>((s.m_flags & ~(WKS_FIND_METHODS | WKS_FIND_MATCH_CASE | WKS_FIND_DESELECT)) | bits |
                                    (IsDlgButtonChecked(102) ? WKS_FIND_MATCH_CASE : 0) |
                                    (IsDlgButtonChecked(112) ? WKS_FIND_DESELECT : 0));
  s.m_order = Combo(this, 106) && Combo(this, 106)->GetCurSel() > 0 ? WKS_FIND_BY_ROWS : WKS_FIND_BY_COLUMNS;
  CString find, with;
  GetDlgItemText(101, find);
  GetDlgItemText(114, with);
  s.m_text = static_cast<const char*>(find);
  s.m_replacement = static_cast<const char*>(with);
  SaveHistory(Combo(this, 101), "Find", s.m_text);
  if (m_replace)
    SaveHistory(Combo(this, 114), "Replace", s.m_replacement);
  // Refilling a combo box with ResetContent also clears its edit field, so the typed text is put
  // back; without this the next press of a button would read an empty target.
  SetDlgItemText(101, find);
  SetDlgItemText(114, with);
  return CPropertyPage::OnKillActive();
}

BOOL CFindReplacePage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == 104 && HIWORD(wParam) == CBN_SELCHANGE) {
    // The scope is stored at once, unlike the other controls, because ShowOrder depends on it. No
    // selection gives -1, which becomes 0.
    m_owner->m_scope = std::max(0, Combo(this, 104)->GetCurSel());
    ShowOrder();
    return TRUE;
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

}  // namespace

bool ShowFindReplace(HWND view, CWnd* parent, bool findNext, bool startOnReplace)
{
  // With a remembered target the search repeats without the dialog; without one the dialog opens
  // even for "find next".
  if (findNext && !RememberedFind().text.empty())
    return WksFindNextCommand(view);
  EnsureProgramDialogs();
  CFindReplaceSheet sheet(view, startOnReplace, parent);
  // Any other way out leaves the remembered choices as they were, though texts already used are in
  // the history.
  if (sheet.DoModal() != IDOK)
    return false;
  WksFindMemory& m = RememberedFind();
  // The replacement text is not remembered here; the next dialog takes it from its history list.
  m.text = sheet.m_text;
  m.flags = sheet.m_flags;
  m.scope = sheet.m_scope;
  m.order = sheet.m_order;
  return true;
}
