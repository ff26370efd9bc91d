// Owner-draw painters that show what a line, fill, marker or font record
// looks like inside a cell or button rectangle of a window. The tables are
// the current document's (null: the library's global tables).
#pragma once

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"
#include "win/win.h"

// Invisible lines show the word "Invisible"; others a horizontal line of
// a fortieth of the record's width, kept inside the cell with its ends.
void DrawLineBundleSample(HDC hdc, const RECT& rect, const LINEBUNDLE* line,
                          const LINEENDSTYLE* ends, bool enabled,
                          const vkc::CLineStyleTable* table = nullptr);
// A line of a twentieth of the record's width; nothing in a cell narrower
// than 4 pixels.
void DrawLineSample(HDC hdc, const RECT& rect, const LINEBUNDLE* line, const LINEENDSTYLE* ends,
                    const vkc::CLineStyleTable* table = nullptr);
void DrawFillSample(HDC hdc, const RECT& rect, const FILLBUNDLE* fill, const LINEBUNDLE* line,
                    const vkc::CLineStyleTable* lineTable = nullptr,
                    const vkc::CFillPatternTable* fillTable = nullptr);
void DrawMarkerSample(HDC hdc, const RECT& rect, const MARKERBUNDLE* marker,
                      const vkc::CFontTable* table = nullptr);
void DrawFontSample(HDC hdc, const RECT& rect, const FONTBUNDLE* font, const char* text,
                    const vkc::CFontTable* table = nullptr);
