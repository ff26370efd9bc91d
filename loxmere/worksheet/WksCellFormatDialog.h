// The Cell Format dialog: a property sheet of the Number, Alignment and
// Background pages over one format record and its mixed mask. A field
// that differs within the selection stays undetermined (its mask bit set,
// kept per cell) until its control is touched.
#pragma once

#include <cstdint>
#include <vector>

#include "vkwks/WksEngine.h"
#include "win/types.h"

class CWnd;

// The 46 colours of the Background page's palette (0x00BBGGRR).
const std::vector<COLORREF>& WksBackgroundPalette();

// Runs the dialog; true on OK, when the record and the mask (now the keep
// mask) are the edited ones. The sample sheet (null: no preview) holds the
// active cell's value in (0,0) and its format in (0,1).
bool ShowCellFormatDialog(CWnd* parent, WksFormat* format, uint32_t* mask, HWND sample);
// The view's Cell Format command over the selection and the active cell,
// one undoable action "Cell Format".
bool WksCellFormatCommand(HWND sheet, CWnd* parent);
