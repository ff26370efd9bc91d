// The Transform command: an equation of the transform language typed in
// dialog 19173, run over a span of rows or columns, its failures listed in
// the "Transform Errors" window (19165); and the same run without dialog.
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

class CWnd;
class WksTransformRun;

enum { WKSN_TRANSFORMED = 10021 };

// Payload of notification 10021.
struct WksTransformNote {
  int mode;
  int first, last;
  const char* equation;
  int treatEmptyAsZero;
};

bool RunTransform(WksTransformRun& run, HWND sheet, int first, int last);
bool TransformWksRange(HWND sheet, const char* equation, int mode, int first, int last, bool treatEmptyAsZero);
bool WksTransformCommand(HWND sheet, CWnd* parent);

// The equation history: zero-ended equations newest first, ended by an empty
// one, in at most 500 bytes.
void AddTransformHistory(std::string& history, const char* equation);
std::vector<std::string> TransformHistoryEntries(const std::string& history);

// The remembered mode and span (reset with the library).
struct WksTransformMemory {
  int mode = 0;
  int first = 0, last = 29;
  bool treatEmpty = false;
};
WksTransformMemory& RememberedTransform();
// The span the command starts from: the first selected range's rows, the
// last limited to the sheet's last used row, or the remembered span.
void InitialTransformSpan(HWND sheet, int* first, int* last);

// The command's dialog layout: 1 the simple dialog, 2 the full one with a
// separate Functions dialog, 3 the full one with the functions inside; the
// key "TransformDialog" of section "Worksheet" of the program's ini file,
// read the first time (3 without it or outside 1..3). Reset reads it again.
int WksTransformDialogVariant();
void ResetWksTransformDialogVariant();
