// Owner-draw swatches for list and combo items: a framed cell that shows a
// line, a symbol, or a line with a fill, through the attribute library's
// drawing context on the item's device context.
#pragma once

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"
#include "afx/WinDefs.h"

// The frame: a raised edge around the item, or (selected) a bump edge one
// pixel lower right; the rectangle is shrunk by 1 on the top left and 2 on
// the bottom right, where the focus rectangle goes when the item has the
// focus, then by 2 more. The item's rectangle becomes that inner one; the
// swatches draw clipped to it.
void DrawSwatchFrame(DRAWITEMSTRUCT* item);
// One horizontal line through the middle with the bundle's colour, style
// and width (and the line ends when given).
void DrawLineSwatch(DRAWITEMSTRUCT* item, const LINEBUNDLE* line, const vkc::CLineStyleTable* lineTable,
                    const LINEENDSTYLE* ends = nullptr);
// The marker at the centre, min(width, height) - 3 pixels big.
void DrawSymbolSwatch(DRAWITEMSTRUCT* item, const MARKERBUNDLE* marker, const vkc::CFontTable* fontTable);
// A dashed black cross-hair, one pixel wide, over a sample: its vertical
// line fx and its horizontal line fy of the way across the rectangle
// (rounded), on a transparent background.
void DrawSampleCrossHair(HDC hdc, const RECT& r, double fx, double fy);
// A rectangle drawn with the line and the fill; "NONE" for a fill without
// pattern (-1).
void DrawLineFillSwatch(DRAWITEMSTRUCT* item, const LINEBUNDLE* line, const vkc::CLineStyleTable* lineTable,
                        const FILLBUNDLE* fill, const vkc::CFillPatternTable* fillTable);
