// The Page Setup dialog over a worksheet's print settings: a property sheet
// with the Page (paper, orientation, scaling), Margins and Options pages,
// whose Help button becomes "Printer..." (the print-setup dialog on the
// dialog's own copy of the printer blocks).
#pragma once

#include "worksheet/WksPrintSettings.h"

class CWnd;

// Runs the dialog on the record (null: the library's own); true on OK, when
// the record takes the edited copy. Without a printer: 19048 and false.
bool ShowWksPageSetup(CWnd* parent, WksPrintSettings* record);

// Lengths as the Margins page shows them: inches as "%0.2f\"", millimetres
// as "%.f mm"; and back to tenths of a millimetre (an unreadable text is
// -0.125 inch or -2.5 mm).
void FormatWksLength(int tenths, bool inches, char* buffer, int size);
int ParseWksLength(const char* text, bool inches);
// Whether lengths are in inches: bit 0x002, else millimetres with 0x001,
// else the locale's measurement system.
bool WksLengthsInInches(uint32_t options);
// The preview's size in dialog units for a paper of W × H tenths of a
// millimetre: 82 high in portrait, 82 wide in landscape.
void WksPreviewSize(int paperWidth, int paperHeight, bool landscape, int* width, int* height);
// While the dialog is up: the size its preview has now (dialog units).
bool GetWksPagePreview(int* width, int* height);
// Paints the preview of a page (W × H tenths of a millimetre, exchanged in
// landscape) onto the rectangle: white, the margins dashed in the button
// shadow colour, the header and footer bands in grey, and a grid of whole
// cells (250 × 85, at most 6 × 18) inside the margins, centred as the
// record says.
void PaintWksPagePreview(HDC hdc, const RECT& rect, const WksPrintSettings& settings, int paperWidth,
                         int paperHeight, bool landscape);
