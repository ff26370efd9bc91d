// Text forms of the attribute records, as kept in the settings, the
// profile, class and level files. Readers parse into a scratch record and
// change the caller's record only when the whole text was understood;
// keywords and names compare without case. Quoted fields longer than their
// record field (31 characters for faces and texts, 30 for colour names) are
// refused, never cut silently.
//
// Writers return false (and leave an empty text) when the record cannot be
// named with the given table or the text does not fit the buffer.
#pragma once

#include <cstddef>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"

namespace vkc {

constexpr int ASCII_BUNDLE_SIZE = 80;  // buffer size the program uses for these forms

// Line: "colour" "style" width [real width]: the real width follows only
// when the width is -1. A style name found only in the library's catalogue
// is added to the table. AsciiToLineBundle returns nonzero when parsed.
bool LineBundleToAscii(const CLineStyleTable* table, const LINEBUNDLE* rec, char* buf,
                       size_t size = ASCII_BUNDLE_SIZE);
int AsciiToLineBundle(CLineStyleTable* table, const char* text, LINEBUNDLE* rec);

// Fill: "foreground" "background" "pattern" mode scale cover.
bool FillBundleToAscii(const CFillPatternTable* table, const FILLBUNDLE* rec, char* buf,
                       size_t size = ASCII_BUNDLE_SIZE);
int AsciiToFillBundle(CFillPatternTable* table, const char* text, FILLBUNDLE* rec);

// Font: "face" "colour" "background" flags height, written with
// "\"%s\" \"%s\" \"%s\" %u %G". The face is added to the font table (to the
// library's global font table when table is null); the parsed record has
// reserved 0.
bool FontBundleToText(const CFontTable* table, const FONTBUNDLE* rec, char* buf,
                      size_t size = ASCII_BUNDLE_SIZE);
bool TextToFontBundle(CFontTable* table, const char* text, FONTBUNDLE* rec);

// Marker: "symbol font" "fill colour" "line colour" symbol size, written
// with "\"%s\" \"%s\" \"%s\" %d %g"; the font "Default Symbols" (any case)
// is the built-in set (-1).
bool MarkerBundleToText(const CFontTable* table, const MARKERBUNDLE* rec, char* buf,
                        size_t size = ASCII_BUNDLE_SIZE);
bool TextToMarkerBundle(CFontTable* table, const char* text, MARKERBUNDLE* rec);

// Number label format: kind digits flags "prefix" "suffix" ("%d %d %u
// \"%s\" \"%s\""). At least the three numbers must be read; without both
// quoted texts the prefix and suffix are empty. Kind and digits keep the low
// byte of the numbers read.
bool LabelFormatToText(const LABELFORMAT* rec, char* buf, size_t size);
bool TextToLabelFormat(const char* text, LABELFORMAT* rec);

// Line ends: "%d %d %lf" (start, end, scale); all three must be read.
bool LineEndsToText(const LINEENDSTYLE* rec, char* buf, size_t size);
bool TextToLineEnds(const char* text, LINEENDSTYLE* rec);

}  // namespace vkc
