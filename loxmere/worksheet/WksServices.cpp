/*
 * Shared helpers of the worksheet code: bounded string edits, numbers in dialog controls, settings
 * under one registry root of the current user, sheet lists and paint suspension, width conversion
 * and progress reports. Registry, sheet, width and scrolling code works from g_wks, so its root,
 * engine table and screen resolution must be filled in before they are called. Refused arguments
 * and failed registry writes are reported here, and the caller then gets a failure value or its
 * default. A progress record goes through InitWksProgress, StartWksProgress, repeated
 * StepWksProgress calls and EndWksProgress, in that order.
 */
#include "worksheet/WksServices.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "afx/Wnd.h"
#include "core/StringTable.h"
#include "vkwks/WksColumns.h"
#include "win/files.h"
#include "win/registry.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"

// --- strings --------------------------------------------------------------

bool LoadWksString(int id, char* buffer, int size)
{
  if (!buffer || size < 1)
    return false;
  if (const char* entry = LoadStringText(id)) {
    CopyWksString(buffer, entry, size);
    return true;
  }
  // A missing string still leaves readable text with its number in the buffer, so a caller that
  // ignores the false result shows something traceable.
  std::snprintf(buffer, static_cast<size_t>(size), "Loadstring Failed! ID = %u ", static_cast<unsigned>(id));
  return false;
}

void CopyWksString(char* buffer, const char* text, int size)
{
  if (!buffer || size < 1)
    return;
  // At most size - 1 bytes are taken so that the terminator fits: size 4 turns "Sheet" into "She".
  // A null text counts as empty.
  size_t n = text ? std::min(std::strlen(text), static_cast<size_t>(size - 1)) : 0;
  if (n)
    std::memmove(buffer, text, n);
  buffer[n] = '\0';
}

void AppendWksString(char* buffer, const char* text, int size)
{
  if (!buffer || size < 1)
    return;
  // The search ends at size - 1, so a full buffer leaves a room of one byte, which CopyWksString
  // fills with the terminator alone.
  size_t used = strnlen(buffer, static_cast<size_t>(size - 1));
  CopyWksString(buffer + used, text, size - static_cast<int>(used));
}

int InsertWksString(char* text, const char* insertion, int position, int size)
{
  size_t length = std::strlen(text), add = insertion ? std::strlen(insertion) : 0;
  if (position < 0 || static_cast<size_t>(position) > length) {
    WKS_PLACE("_Misc");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return 0;
  }
  // The 1 is the terminator: 5 characters plus 3 need a size of 9.
  if (length + add + 1 > static_cast<size_t>(size))
    return 0;
  // The tail moves first, terminator included, or the insertion would overwrite it. Inserting "xy"
  // at 1 in "abc" moves "bc" to 3, gives "axybc" and returns 3.
  std::memmove(text + position + add, text + position, length - position + 1);
  std::memcpy(text + position, insertion, add);
  return position + static_cast<int>(add);
}

int InsertIntoEditText(CWnd* edit, const char* insertion, int position, int size)
{
  if (!edit || size < 1)
    return position;
  std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
  edit->GetWindowText(text.data(), size);
  // A position past the end is cut to the text's length and so appends; a negative one goes
  // through and is refused by InsertWksString.
  const int at = InsertWksString(text.data(), insertion, std::min<int>(position, static_cast<int>(std::strlen(text.data()))), size);
  // InsertWksString gives 0 for a refusal and also for an empty insertion at the start; the test
  // of the insertion tells the two apart.
  if (at == 0 && insertion && *insertion) {
    MessageBeep(0xFFFFFFFF);
    return position;
  }
  edit->SetWindowText(text.data());
  return at;
}

// --- numbers in dialogs ---------------------------------------------------

void SetWksDlgItemDouble(CWnd* dialog, int id, const char* format, double value)
{
  char text[80];
  std::snprintf(text, sizeof text, format ? format : "%G", value);
  dialog->SetDlgItemText(id, text);
}

bool GetWksDlgItemDouble(CWnd* dialog, int id, double* value)
{
  char text[80];
  int n = dialog->GetDlgItemText(id, text, sizeof text);
  // The buffer holds 79 characters and a terminator. A text that fills it may have been cut off,
  // so 78 is the longest accepted.
  if (n < 1 || n > 78)
    return false;
  double v;
  char rest;
  // The %c takes the first non-blank after the number: "12 " gives 1 and passes, "12x" gives 2 and
  // is refused. isfinite drops "inf" and "nan", which %lf accepts.
  if (std::sscanf(text, "%lf %c", &v, &rest) != 1 || !std::isfinite(v))
    return false;  // one finite number, nothing after it
  *value = v;
  return true;
}

// The rule picks both the test and the message for a refusal, and text that is no number gets that
// same message. With rule 4, low 0 and high 10, 0 passes and 10 is refused with 19025. *value is
// written on success alone.
bool GetValidatedDouble(CWnd* dialog, int id, double* value, int rule, double low, double high)
{
  double v = 0;
  bool number = GetWksDlgItemDouble(dialog, id, &v);
  bool ok = number;
  int message = 19021;
  switch (rule) {
    case 0: break;
    case 1: ok = number && v >= low; message = 19022; break;
    case 2: ok = number && v > low; message = 19023; break;
    case 3: ok = number && v >= low && v <= high; message = 19024; break;
    case 4: ok = number && v >= low && v < high; message = 19025; break;
    case 5: ok = number && v > low && v <= high; message = 19026; break;
    case 6: ok = number && v > low && v < high; message = 19027; break;
    case 7: ok = number && v <= high; message = 19028; break;
    case 8: ok = number && v < high; message = 19029; break;
    default:
      WKS_PLACE("_Misc");
      ReportWksError(WKS_REPORT_ERROR, 19000);
      return false;
  }
  if (ok) {
    *value = v;
    return true;
  }
  WKS_PLACE("_Misc");
  // These two rules have no lower bound, so their messages are given high as the first value.
  if (rule == 7 || rule == 8)
    ReportWksDialogError(dialog, id, message, high);
  else
    ReportWksDialogError(dialog, id, message, low, high);
  return false;
}

bool GetValidatedInteger(CWnd* dialog, int id, int* value, int rule, double low, double high)
{
  double v;
  if (!GetValidatedDouble(dialog, id, &v, rule, low, high))
    return false;
  *value = static_cast<int>(std::lround(v));
  return true;
}

int GetCheckedRadio(CWnd* dialog, int firstId, int lastId)
{
  if (firstId > lastId) {
    WKS_PLACE("_Misc");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return -1;
  }
  for (int id = firstId; id <= lastId; ++id)
    if (dialog->IsDlgButtonChecked(id))
      return id;
  return -1;
}

// --- registry -------------------------------------------------------------

std::string GetWksRegistryPath(const char* subkey)
{
  std::string path = g_wks.registryRoot;
  if (!path.empty() && path.back() != '\\')
    path += '\\';
  return path + (subkey ? subkey : "");
}

namespace {
// With an empty root the paths would start at the top of the user's hive, so the readers and the
// writer stop here first.
bool RootKnown()
{
  if (!g_wks.registryRoot.empty())
    return true;
  WKS_PLACE("_Misc");
  ReportWksError(WKS_REPORT_ERROR, 19000);
  return false;
}
}  // namespace

std::string ReadWksRegistryString(const char* subkey, const char* name, const char* def)
{
  std::string fallback = def ? def : "";
  if (!RootKnown())
    return fallback;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, GetWksRegistryPath(subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return fallback;
  char data[2048];
  DWORD type = 0, size = sizeof data;
  // A value longer than the buffer makes the query fail, and the caller gets the default instead
  // of a cut text.
  LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != 2u /* REG_EXPAND_SZ */))
    return fallback;
  // Registry text need not end in a terminator, so its end is searched within the size returned.
  // An expandable string comes back with its variables unexpanded.
  return std::string(data, strnlen(data, size));
}

int ReadWksRegistryInt(const char* subkey, const char* name, int def)
{
  if (!RootKnown())
    return def;
  HKEY key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, GetWksRegistryPath(subkey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return def;
  DWORD type = 0, value = 0, size = sizeof value;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD && size == 4 ? static_cast<int>(value) : def;
}

namespace {
bool WriteValue(const char* subkey, const char* name, DWORD type, const BYTE* data, DWORD size)
{
  if (!RootKnown())
    return false;
  std::string path = GetWksRegistryPath(subkey);
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS) {
    WKS_PLACE("_Misc");
    ReportWksError(WKS_REPORT_ERROR, 19095, path.c_str());
    return false;
  }
  // Null data, as from a null string, skips the call and takes the same reported failure path.
  LONG r = data ? RegSetValueExA(key, name, 0, type, data, size) : -1;
  RegCloseKey(key);
  if (r != ERROR_SUCCESS) {
    WKS_PLACE("_Misc");
    ReportWksError(WKS_REPORT_ERROR, 19096, name ? name : "");
    return false;
  }
  return true;
}
}  // namespace

bool WriteWksRegistryString(const char* subkey, const char* name, const char* text)
{
  return WriteValue(subkey, name, REG_SZ, reinterpret_cast<const BYTE*>(text),
                    text ? static_cast<DWORD>(std::strlen(text) + 1) : 0);
}

bool WriteWksRegistryInt(const char* subkey, const char* name, int value)
{
  DWORD v = static_cast<DWORD>(value);
  return WriteValue(subkey, name, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
}

// --- sheets ---------------------------------------------------------------

std::vector<HWND> EnumWksSheets()
{
  const WksEngineTable& e = g_wks.engine;
  if (!e.wksEnumSheets)
    return {};
  int n = e.wksEnumSheets(g_wks.instance, nullptr, 0);
  std::vector<HWND> sheets(static_cast<size_t>(std::max(n, 0)));
  // The first call asked for the count alone. If fewer sheets are there at the second, the cut
  // drops the unfilled handles.
  if (n > 0)
    sheets.resize(static_cast<size_t>(std::min(n, e.wksEnumSheets(g_wks.instance, sheets.data(), n))));
  return sheets;
}

WksRedrawSuspendScope::WksRedrawSuspendScope(HWND sheet)
{
  const WksEngineTable& e = g_wks.engine;
  if (!e.wksEnumSheetWindows)
    return;
  int n = e.wksEnumSheetWindows(sheet, nullptr, 0);
  std::vector<HWND> windows(static_cast<size_t>(std::max(n, 0)));
  if (n > 0)
    e.wksEnumSheetWindows(sheet, windows.data(), n);
  for (HWND w : windows) {
    // The earlier state is kept, so a window whose painting was already off stays off after a
    // nested scope ends.
    m_windows.emplace_back(w, e.wksGetRedraw(w));
    e.wksSetRedraw(w, FALSE);
  }
}

WksRedrawSuspendScope::~WksRedrawSuspendScope()
{
  for (auto& [w, redraw] : m_windows)
    g_wks.engine.wksSetRedraw(w, redraw);
}

// --- column letters -------------------------------------------------------

void ColumnLetters(int column, char* buffer) { vkwks::ColumnName(column, buffer); }

bool ParseColumnLetters(const char* text, int* column) { return vkwks::ParseColumnName(text, g_wks.maxCol, column); }

// --- widths ---------------------------------------------------------------

namespace {
// The average character width of the dialog font in pixels.
constexpr int kDialogBaseUnitX = 7;
double TwipsPerCharacter()
{
  int ppi = g_wks.pixelsPerInchX > 0 ? g_wks.pixelsPerInchX : 1;
  // An inch has 1440 twips. At 96 pixels per inch (10080 + 48) / 96 gives 105 in integer division,
  // so ten characters are 1050 twips.
  return static_cast<double>((kDialogBaseUnitX * 1440 + ppi / 2) / ppi);  // MulDiv: rounded
}
}  // namespace

double TwipsToCharacters(int twips) { return twips / TwipsPerCharacter(); }
int CharactersToTwips(double characters) { return static_cast<int>(std::lround(characters * TwipsPerCharacter())); }

// --- progress -------------------------------------------------------------

bool InitWksProgress(WksProgress& p, HWND sheet, int titleId, bool shown)
{
  p = WksProgress{};
  // A shown report needs a sheet and a title; a hidden one may lack both.
  if (shown && (!sheet || !titleId)) {
    WKS_PLACE("_Misc");
    ReportWksError(WKS_REPORT_ERROR, 19000);
    return false;
  }
  const char* title = titleId ? LoadStringText(titleId) : nullptr;
  p.sheet = sheet;
  p.title = title ? title : "";
  p.titleId = titleId;
  p.shown = shown;
  return true;
}

void StartWksProgress(WksProgress& p, int total, int step)
{
  p.counter = 0;
  p.total = total > 0 ? total : 1;
  // StepWksProgress takes a remainder by step, so zero must not get through.
  p.step = step > 0 ? step : 1;
}

bool StepWksProgress(WksProgress& p, int done)
{
  // With a step of 200, 199 calls return at once and the 200th reports. Calls are counted here,
  // whatever done says.
  if (++p.counter % p.step != 0)
    return true;
  WksProgressRecord rec{done, p.total, 0, p.description.c_str(), p.title.c_str(), !p.shown};
  // The host can cancel in two ways: by returning 1 or by setting cancel in the record.
  return SendWksNotification(p.sheet, WKSN_LIB_PROGRESS, &rec) != 1 && !rec.cancel;
}

void EndWksProgress(WksProgress& p)
{
  WksProgressRecord rec{p.total, p.total, 0, p.description.c_str(), p.title.c_str(), !p.shown};
  SendWksNotification(p.sheet, WKSN_LIB_PROGRESS, &rec);
}

bool ScrollCellIntoView(HWND window, int row, int column)
{
  const WksEngineTable& e = g_wks.engine;
  int activeRow = 0, activeCol = 0, top = 0, left = 0;
  // The order matters: the active cell is saved, moved to the target, scrolled to and put back.
  // The scroll position is read last, so it shows where the engine left the window.
  if (!e.wksGetActiveCell(window, &activeRow, &activeCol) || !e.wksSetActiveCell(window, row, column) ||
      !e.wksScrollToActiveCell(window) || !e.wksSetActiveCell(window, activeRow, activeCol) ||
      !e.wksGetScrollPosition(window, &top, &left))
    return false;
  // one line at a time, down then right, at most the distance
  if (!g_wks.setScrollPosition)
    return top == row && left == column;
  // From top 3, left 2 to row 5, column 4 the budget is 4: two steps down, then two right. The
  // position is read again after each step, and the budget ends the loop if the window stops
  // moving.
  for (int step = std::abs(row - top) + std::abs(column - left); step > 0 && (top < row || left < column); --step) {
    if (!g_wks.setScrollPosition(window, top < row ? top + 1 : top, top < row ? left : left + 1) ||
        !e.wksGetScrollPosition(window, &top, &left))
      return false;
  }
  return true;
}
