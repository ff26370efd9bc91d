// The default attributes of new documents kept in the profile ("Settings":
// "DefLine", "DefFill", "DefFont", "DefMarker", "DefNumericFormat", each the
// record's text form; empty means the built-in default). A text that does
// not parse gives warning 5070 "Bad format in default setting %s" with the
// key's name and the built-in default; the stored text is left as it is.
#pragma once

#include "VoDivUze3/vkc.h"

void LoadDefaultLine(LINEBUNDLE* rec, vkc::CLineStyleTable* table, COLORREF color, int style,
                     int width);
bool SaveDefaultLine(const LINEBUNDLE* rec, const vkc::CLineStyleTable* table);

void LoadDefaultFill(FILLBUNDLE* rec, vkc::CFillPatternTable* table, COLORREF fg, COLORREF bg,
                     int bkMode, int pattern);
bool SaveDefaultFill(const FILLBUNDLE* rec, const vkc::CFillPatternTable* table);

void LoadDefaultFont(FONTBUNDLE* rec, vkc::CFontTable* table, int font, WORD flags,
                     double height, COLORREF color, COLORREF bkColor);
bool SaveDefaultFont(const FONTBUNDLE* rec, const vkc::CFontTable* table);

void LoadDefaultMarker(MARKERBUNDLE* rec, vkc::CFontTable* table, int font, int symbol,
                       double size, COLORREF fill, COLORREF line);
bool SaveDefaultMarker(const MARKERBUNDLE* rec, const vkc::CFontTable* table);

// Empty or bad: fixed with 2 decimals.
void LoadDefaultLabelFormat(LABELFORMAT* rec);
bool SaveDefaultLabelFormat(const LABELFORMAT* rec);

// The defaults a new map document starts with, as its constructor builds
// them: black solid hairline; black on white without fill; entry 0 of the
// font table at 12 points, black on white; built-in symbol 0 of 200
// thousandths, black; fixed with 2 decimals.
struct DocumentDefaultAttributes {
  LINEBUNDLE line;
  FILLBUNDLE fill;
  FONTBUNDLE font;
  MARKERBUNDLE marker;
  LABELFORMAT numberFormat;
};
void LoadDocumentDefaultAttributes(DocumentDefaultAttributes* out,
                                   vkc::CLineStyleTable* lineStyles,
                                   vkc::CFillPatternTable* fillPatterns, vkc::CFontTable* fonts);
