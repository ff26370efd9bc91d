// The program's life cycle of the attribute records: construction with the
// program's defaults, copies, release of the automation wrapper, re-indexing
// of table styles between documents, field-wise merging of edits,
// interpolation for graded classes and the drawn margin of a line.
#pragma once

#include "VoDivUze3/vkc.h"
#include "win/win.h"

// Routes the attribute library's internal errors to the program's reporter
// (message 5000 with the library's file and line, then the command is
// abandoned). Start-up calls it when it starts the attribute library.
void InstallAttribErrorHandler();

// --- Line ---------------------------------------------------------------------
void InitDefaultLineBundle(LINEBUNDLE* rec);  // colour 0, solid, width 0, no wrapper
LINEBUNDLE* CopyLineBundle(LINEBUNDLE* target, const LINEBUNDLE* source);
void CopyConstructLineBundle(LINEBUNDLE* rec, const LINEBUNDLE* source);
// Detaches and releases the wrapper, when there is one.
void ReleaseLineBundle(LINEBUNDLE* rec);
// A table style (1000 and up) is fetched from the source table and added
// to the target table: style = 1000 + its index there, 0 (solid) when the
// target refuses it. No source table is an internal error.
void RemapLineStyle(LINEBUNDLE* rec, const vkc::CLineStyleTable* source,
                    vkc::CLineStyleTable* target);
// Clears the item's kind; for a table style fetches the entry.
void GetLineStyleItem(const LINEBUNDLE* rec, const vkc::CLineStyleTable* table,
                      vkc::LINEITEM* item);
void InterpolateLineBundle(const LINEBUNDLE* a, const LINEBUNDLE* b, LINEBUNDLE* result,
                           double t);
// Grows the rectangle on all sides by half the drawn width of the line.
void InflateRectByLineWidth(const LINEBUNDLE* rec, RECT* rect);
void InitLineEndStyle(LINEENDSTYLE* rec);  // no marks, scale 1.0

// --- Fill ---------------------------------------------------------------------
// Black on white, opaque, no fill, scale 1.0, cover mode 2, no wrapper.
void InitDefaultFillBundle(FILLBUNDLE* rec);
FILLBUNDLE* CopyFillBundle(FILLBUNDLE* target, const FILLBUNDLE* source);
void CopyConstructFillBundle(FILLBUNDLE* rec, const FILLBUNDLE* source);
void ReleaseFillBundle(FILLBUNDLE* rec);
// A table pattern (0 and up) becomes its index in the target table, -1 (no
// fill) when the target refuses it. No source table is an internal error.
void RemapFillPattern(FILLBUNDLE* rec, const vkc::CFillPatternTable* source,
                      vkc::CFillPatternTable* target);
// -8..-3: 1; other negative patterns: 0; a table pattern: its category.
int GetFillPatternCategory(const FILLBUNDLE* rec, const vkc::CFillPatternTable* table,
                           vkc::PATITEM* item);
void InterpolateFillBundle(const FILLBUNDLE* a, const FILLBUNDLE* b, FILLBUNDLE* result,
                           double t);

// --- Font ---------------------------------------------------------------------
// Change mask bits of a font edit
enum : WORD {
  FM_HALIGN = 0x0001,
  FM_VALIGN = 0x0002,
  FM_BOLD = 0x0004,
  FM_ITALIC = 0x0008,
  FM_STRIKEOUT = 0x0010,
  FM_UNDERLINE = 0x0020,
  FM_FONT = 0x0040,
  FM_HEIGHT = 0x0080,
  FM_COLOR = 0x0100,
  FM_BKCOLOR = 0x4000,
  FM_BACKGROUND = 0x8000,
};
// Flags 0, entry 0, 12 points, black on white, no wrapper.
void InitDefaultFontBundle(FONTBUNDLE* rec);
void InitFontBundle(FONTBUNDLE* rec, int font, WORD flags, double height, COLORREF color,
                    COLORREF bkColor);
FONTBUNDLE* CopyFontBundle(FONTBUNDLE* target, const FONTBUNDLE* source);
void CopyConstructFontBundle(FONTBUNDLE* rec, const FONTBUNDLE* source);
void ReleaseFontBundle(FONTBUNDLE* rec);
// Returns the new font index (-1 when the target refuses the face).
int RemapFontIndex(FONTBUNDLE* rec, const vkc::CFontTable* source, vkc::CFontTable* target);
FONTBUNDLE* MergeTextAttributes(FONTBUNDLE* target, WORD mask, const FONTBUNDLE* source);
inline bool HasBackgroundBox(const FONTBUNDLE* rec) { return rec->flags > 4095; }

// --- Marker -------------------------------------------------------------------
enum : WORD {
  MM_FONT = 0x01,
  MM_SYMBOL = 0x02,
  MM_SIZE = 0x04,
  MM_FILLCOLOR = 0x08,
  MM_LINECOLOR = 0x10,
};
// Built-in symbols, symbol 0, 100 thousandths of an inch, black, no wrapper.
void InitDefaultMarkerBundle(MARKERBUNDLE* rec);
void InitMarkerBundle(MARKERBUNDLE* rec, int font, int symbol, double size, COLORREF fill,
                      COLORREF line);
MARKERBUNDLE* CopyMarkerBundle(MARKERBUNDLE* target, const MARKERBUNDLE* source);
void CopyConstructMarkerBundle(MARKERBUNDLE* rec, const MARKERBUNDLE* source);
void ReleaseMarkerBundle(MARKERBUNDLE* rec);
// Built-in symbols stay; a font becomes its index in the target, -1 (the
// built-in symbols) when refused. No source table is an internal error.
void RemapMarkerFont(MARKERBUNDLE* rec, const vkc::CFontTable* source, vkc::CFontTable* target);
MARKERBUNDLE* MergeMarkerAttributes(MARKERBUNDLE* target, WORD mask,
                                    const MARKERBUNDLE* source);
// Clears the item; for a symbol font fetches the entry.
void GetMarkerFontItem(const MARKERBUNDLE* rec, const vkc::CFontTable* table,
                       vkc::FONTITEM* item);
// The code handed to a drawing context: -1 - symbol, or symbol + 32.
inline int MarkerCode(const MARKERBUNDLE* rec) {
  return rec->font < 0 ? -1 - rec->symbol : rec->symbol + 32;
}

// --- Label format -----------------------------------------------------------
using vkc::InitDefaultLabelFormat;
using vkc::InitFixedLabelFormat;
using vkc::FormatNumber;
using vkc::FormatNumberString;
using vkc::DescribeLabelFormat;
LABELFORMAT* CopyLabelFormat(LABELFORMAT* target, const LABELFORMAT* source);
void CopyConstructLabelFormat(LABELFORMAT* rec, const LABELFORMAT* source);
void ReleaseLabelFormat(LABELFORMAT* rec);
