/*
 * Fills, copies and merges attribute records field by field, leaving each record's wrapper pointer
 * alone. The masked copies move just the fields whose bits are set, and CopyField cuts text that
 * is too long for its field.
 */
#include "VoDivUze3/Attrib.h"

#include <cstring>

namespace vkc {

bool CopyField(char* field, size_t size, const char* text) {
  if (!field || size == 0) return false;
  if (!text) text = "";
  size_t n = std::strlen(text);
  bool fits = n < size;
  // One byte stays free for the terminator: with size 4 and "abcdef", n drops from 6 to 3 and the
  // field holds "abc".
  if (!fits) n = size - 1;
  std::memcpy(field, text, n);
  field[n] = 0;
  return fits;
}

void LABELFORMAT::CopyFields(const LABELFORMAT& o) {
  kind = o.kind;
  digits = o.digits;
  flags = o.flags;
  std::memcpy(prefix, o.prefix, sizeof prefix);
  std::memcpy(suffix, o.suffix, sizeof suffix);
  // Both arrays are copied whole, so the last byte is set in case the source text had no
  // terminator.
  prefix[LF_TEXT_MAX] = 0;
  suffix[LF_TEXT_MAX] = 0;
}

void InitLineBundle(LINEBUNDLE* rec, COLORREF color, int style, int width) {
  rec->color = color;
  rec->style = static_cast<SHORT>(style);
  rec->width = static_cast<SHORT>(width);
  rec->realWidth = 0.0f;
}

void InitFillBundle(FILLBUNDLE* rec, COLORREF fg, COLORREF bg, int bkMode, int pattern,
                    double scale, int cover) {
  rec->fgColor = fg;
  rec->bgColor = bg;
  rec->bkMode = static_cast<SHORT>(bkMode);
  rec->pattern = static_cast<SHORT>(pattern);
  rec->scale = static_cast<float>(scale);
  rec->cover = static_cast<SHORT>(cover);
}

void ModifyLineBundle(LINEBUNDLE* target, WORD mask, const LINEBUNDLE* source) {
  if (mask & LB_COLOR) target->color = source->color;
  if (mask & LB_STYLE) target->style = source->style;
  if (mask & LB_WIDTH) {
    // The real width counts only while width is -1, so the two travel together.
    target->width = source->width;
    target->realWidth = source->realWidth;
  }
}

void ModifyFillBundle(FILLBUNDLE* target, WORD mask, const FILLBUNDLE* source) {
  if (mask & FB_FGCOLOR) target->fgColor = source->fgColor;
  if (mask & FB_BGCOLOR) target->bgColor = source->bgColor;
  if (mask & FB_BKMODE) target->bkMode = source->bkMode;
  if (mask & FB_PATTERN) target->pattern = source->pattern;
  if (mask & FB_SCALE) target->scale = source->scale;
  if (mask & FB_COVER) target->cover = source->cover;
}

}  // namespace vkc
