// Small services of the worksheet library: strings of its resources, numbers
// in dialogs, its registry settings, sheets and their painting, column
// letters, twips and characters, progress through the host.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

class CWnd;

// Strings
bool LoadWksString(int id, char* buffer, int size);
void CopyWksString(char* buffer, const char* text, int size);
void AppendWksString(char* buffer, const char* text, int size);
// The position after the insertion, or 0 when the result would not fit in
// size (the text is then unchanged).
int InsertWksString(char* text, const char* insertion, int position, int size);
// Inserts into an edit window's text (read up to size characters) at the
// position and writes it back: the position after the insertion; when it
// does not fit, a beep and the old position.
int InsertIntoEditText(CWnd* edit, const char* insertion, int position, int size);

// Numbers in dialogs
void SetWksDlgItemDouble(CWnd* dialog, int id, const char* format, double value);
bool GetWksDlgItemDouble(CWnd* dialog, int id, double* value);
// Rules: 0 any number, 1 ≥ low, 2 > low, 3 [low, high], 4 [low, high),
// 5 (low, high], 6 (low, high), 7 ≤ high, 8 < high. A refused value is
// reported on the control (19021..19029) and gives false.
bool GetValidatedDouble(CWnd* dialog, int id, double* value, int rule, double low, double high);
bool GetValidatedInteger(CWnd* dialog, int id, int* value, int rule, double low, double high);
int GetCheckedRadio(CWnd* dialog, int firstId, int lastId);

// Registry settings under the library's root
std::string GetWksRegistryPath(const char* subkey);
std::string ReadWksRegistryString(const char* subkey, const char* name, const char* def);
int ReadWksRegistryInt(const char* subkey, const char* name, int def);
bool WriteWksRegistryString(const char* subkey, const char* name, const char* text);
bool WriteWksRegistryInt(const char* subkey, const char* name, int value);

// Sheets
std::vector<HWND> EnumWksSheets();
// Suspends the painting of every window of the sheet while it lives.
class WksRedrawSuspendScope {
 public:
  explicit WksRedrawSuspendScope(HWND sheet);
  ~WksRedrawSuspendScope();
  WksRedrawSuspendScope(const WksRedrawSuspendScope&) = delete;
  WksRedrawSuspendScope& operator=(const WksRedrawSuspendScope&) = delete;

 private:
  std::vector<std::pair<HWND, BOOL>> m_windows;
};

// Makes (row, column) the top left visible cell of the window: the active
// cell goes there and is scrolled into view, comes back, and the window is
// scrolled down and right one line at a time until it is on top.
bool ScrollCellIntoView(HWND window, int row, int column);

// Column letters: 0 A, 25 Z, 26 AA, 701 ZZ, 702 AAA (buffer of 8 at least).
void ColumnLetters(int column, char* buffer);
bool ParseColumnLetters(const char* text, int* column);

// Widths: one character is the dialog base unit's width in twips at the
// screen's pixels per inch.
double TwipsToCharacters(int twips);
int CharactersToTwips(double characters);

// Progress of a long operation, reported to the host as notification 10000.
struct WksProgress {
  HWND sheet = nullptr;
  std::string title, description;
  int titleId = 0;
  bool shown = false;
  int counter = 0, step = 1, total = 1;
};
bool InitWksProgress(WksProgress& progress, HWND sheet, int titleId, bool shown);
void StartWksProgress(WksProgress& progress, int total, int step);
// Counts one step; every step-size steps the host hears of it: false when
// the user cancelled.
bool StepWksProgress(WksProgress& progress, int done);
// The work is done: a last report with the total.
void EndWksProgress(WksProgress& progress);
