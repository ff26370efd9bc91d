/*
 * Initialises, copies, releases, merges, blends and remaps the attribute records. Table references
 * are plain indices, so a record means something only together with its table; the Remap functions
 * move one from a source table to a target table and fall back to a built-in value or -1 when that
 * fails. Each record may also have a wrapper object tied to it, which the copy-construct functions
 * drop and the release functions detach and let go. Calls that need a missing table end in an
 * exception through ReportInternalError.
 */
#include "attributes/Attributes.h"

#include <cmath>
#include <cstring>

#include "base/Rounding.h"
#include "core/Globals.h"
#include "core/Messages.h"

namespace {

void ReleaseWrapper(vkc::IFormatWrapper*& wrapper) {
  if (!wrapper) return;
  vkc::IFormatWrapper* w = wrapper;
  // Cleared first, so that the record never points at a released object.
  wrapper = nullptr;
  // The wrapper is detached before the release because others may still hold a reference to it,
  // and it must not go on using a record that is about to vanish.
  w->DetachRecord();
  w->Release();
}

// Per channel a + trunc(t * (b - a)); the first colour when equal or t <= 0,
// the second when t >= 1.
COLORREF BlendColor(COLORREF a, COLORREF b, double t) {
  // The top byte is dropped, so colours that differ only there count as equal and the result has
  // it clear.
  a &= 0xFFFFFF;
  b &= 0xFFFFFF;
  if (a == b || t <= 0) return a;
  if (t >= 1) return b;
  COLORREF out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int ca = static_cast<int>((a >> shift) & 0xFF);
    int cb = static_cast<int>((b >> shift) & 0xFF);
    // Truncation towards zero keeps the result between both channels. From 200 to 101 at t = 0.5
    // the step is -49.5, cut to -49, which gives 151.
    int c = ca == cb ? ca : ca + static_cast<int>(std::trunc(t * (cb - ca)));
    out |= static_cast<COLORREF>(c & 0xFF) << shift;
  }
  return out;
}

// Must not return: the Remap functions use their table pointers right after the check that calls
// it. The place is stored in the globals before the throw.
[[noreturn]] void ReportInternalError(const char* file, int line) {
  g_errFile = file;
  g_errLine = line;
  ThrowError(-1);
}

}  // namespace

// Makes the library's internal errors end in the same exception as those raised in this code.
void InstallAttribErrorHandler() { vkc::SetInternalErrorHandler(ReportInternalError); }

// --- Line ---------------------------------------------------------------------

void InitDefaultLineBundle(LINEBUNDLE* rec) {
  *rec = LINEBUNDLE();
  // The pointer is overwritten, not released, so a record that still has a wrapper must go through
  // ReleaseLineBundle first.
  rec->wrapper = nullptr;
}

LINEBUNDLE* CopyLineBundle(LINEBUNDLE* target, const LINEBUNDLE* source) {
  target->CopyFields(*source);
  return target;
}

// For a record that holds nothing yet. A wrapper belongs to one record, and sharing the pointer
// would release it twice, so the new record starts without one.
void CopyConstructLineBundle(LINEBUNDLE* rec, const LINEBUNDLE* source) {
  rec->CopyFields(*source);
  rec->wrapper = nullptr;
}

void ReleaseLineBundle(LINEBUNDLE* rec) { ReleaseWrapper(rec->wrapper); }

// Run this once per record read: a second call would take the document's index for one of the
// stream's table.
void RemapLineStyle(LINEBUNDLE* rec, const vkc::CLineStyleTable* source,
                    vkc::CLineStyleTable* target) {
  // Styles below the base are built in and mean the same in every document, so they need no
  // tables.
  if (rec->style < vkc::LS_TABLE_BASE) return;
  if (!source || !target) ReportInternalError(__FILE__, __LINE__);
  vkc::LINEITEM item;
  // An entry the stream's table does not have cannot be carried over.
  int index = source->Get(rec->style - vkc::LS_TABLE_BASE, &item) ? target->Add(item) : -1;
  // The style is a SHORT that holds base plus index. An index above 32767 minus the base would
  // wrap in the cast, so it becomes a solid line like a missing entry.
  if (index < 0 || index > 32767 - vkc::LS_TABLE_BASE)
    rec->style = vkc::LS_SOLID;
  else
    rec->style = static_cast<SHORT>(vkc::LS_TABLE_BASE + index);
}

void GetLineStyleItem(const LINEBUNDLE* rec, const vkc::CLineStyleTable* table,
                      vkc::LINEITEM* item) {
  // Type 0 tells the caller that there is no entry. For a built-in style or without a table the
  // other fields of the item are not set.
  item->type = 0;
  if (rec->style >= vkc::LS_TABLE_BASE && table) table->Get(rec->style - vkc::LS_TABLE_BASE, item);
}

void InterpolateLineBundle(const LINEBUNDLE* a, const LINEBUNDLE* b, LINEBUNDLE* result,
                           double t) {
  if (t <= 0) {
    CopyLineBundle(result, a);
    return;
  }
  if (t >= 1) {
    CopyLineBundle(result, b);
    return;
  }
  // A style cannot be blended, so it switches halfway, with t = 0.5 already taking b.
  int style = t < 0.5 ? a->style : b->style;
  COLORREF color = BlendColor(a->color, b->color, t);
  // Truncated like the colours: from 2 to 7 at t = 0.5 the width is 2 + 2 = 4.
  int width = a->width + static_cast<int>(std::trunc((b->width - a->width) * t));
  vkc::InitLineBundle(result, color, style, width);
}

void InflateRectByLineWidth(const LINEBUNDLE* rec, RECT* rect) {
  // The margin is half the line width, as the line is centred on the edge. Width -1 means that
  // realWidth holds the width, already in the rectangle's units. From 1 up the width is in
  // thousandths of an inch, so 100 at 1440 units per inch gives 100 * 1440 / 2000 = 72. Width 0
  // adds nothing.
  if (rec->style == vkc::LS_INVISIBLE) return;
  int margin = 0;
  if (rec->width == -1)
    margin = RoundToInt(static_cast<double>(rec->realWidth) * 0.5);
  else if (rec->width >= 1)
    margin = MulDiv(rec->width, g_logPerInch, 2000);
  rect->left -= margin;
  rect->top -= margin;
  rect->right += margin;
  rect->bottom += margin;
}

void InitLineEndStyle(LINEENDSTYLE* rec) {
  rec->start = 0;
  rec->end = 0;
  rec->scale = 1.0;
}

// --- Fill ---------------------------------------------------------------------

void InitDefaultFillBundle(FILLBUNDLE* rec) {
  vkc::InitFillBundle(rec, RGB(0, 0, 0), RGB(255, 255, 255), vkc::FILL_OPAQUE, vkc::FP_NONE,
                      1.0, 2);
  rec->wrapper = nullptr;
}

FILLBUNDLE* CopyFillBundle(FILLBUNDLE* target, const FILLBUNDLE* source) {
  target->CopyFields(*source);
  return target;
}

void CopyConstructFillBundle(FILLBUNDLE* rec, const FILLBUNDLE* source) {
  rec->CopyFields(*source);
  rec->wrapper = nullptr;
}

void ReleaseFillBundle(FILLBUNDLE* rec) { ReleaseWrapper(rec->wrapper); }

void RemapFillPattern(FILLBUNDLE* rec, const vkc::CFillPatternTable* source,
                      vkc::CFillPatternTable* target) {
  // Negative patterns are built in and stay as they are. From 0 up the value is the table index
  // itself, with no base added as for line styles.
  if (rec->pattern < 0) return;
  if (!source || !target) ReportInternalError(__FILE__, __LINE__);
  vkc::PATITEM item;
  int index = source->Get(rec->pattern, &item) ? target->Add(item) : -1;
  rec->pattern = static_cast<SHORT>(index < 0 || index > 32767 ? vkc::FP_NONE : index);
}

// The item is filled only when the pattern is found in the table; the results for built-in
// patterns leave it untouched.
int GetFillPatternCategory(const FILLBUNDLE* rec, const vkc::CFillPatternTable* table,
                           vkc::PATITEM* item) {
  // Has to come before the next test, which gives 0 for any other negative pattern.
  if (rec->pattern >= vkc::FP_DIAGCROSS && rec->pattern <= vkc::FP_HORIZONTAL) return 1;
  if (rec->pattern < 0) return 0;
  if (!table || !table->Get(rec->pattern, item)) return 0;
  return item->GetTypeCategory();
}

void InterpolateFillBundle(const FILLBUNDLE* a, const FILLBUNDLE* b, FILLBUNDLE* result,
                           double t) {
  if (t <= 0) {
    CopyFillBundle(result, a);
    return;
  }
  if (t >= 1) {
    CopyFillBundle(result, b);
    return;
  }
  // The background mode and the pattern switch together at the halfway point, so they always come
  // from the same record. Between the ends the scale is 1.0 and the cover mode 2, whatever a and b
  // have.
  const FILLBUNDLE* from = t < 0.5 ? a : b;
  vkc::InitFillBundle(result, BlendColor(a->fgColor, b->fgColor, t),
                      BlendColor(a->bgColor, b->bgColor, t), from->bkMode, from->pattern, 1.0, 2);
}

// --- Font ---------------------------------------------------------------------

void InitDefaultFontBundle(FONTBUNDLE* rec) {
  InitFontBundle(rec, 0, 0, 12.0, RGB(0, 0, 0), RGB(255, 255, 255));
  rec->wrapper = nullptr;
}

// Does not touch the wrapper, so it can reset the fields of a record in use. A new record needs
// InitDefaultFontBundle, which clears the pointer as well.
void InitFontBundle(FONTBUNDLE* rec, int font, WORD flags, double height, COLORREF color,
                    COLORREF bkColor) {
  rec->font = static_cast<SHORT>(font);
  rec->flags = flags;
  rec->height = height;
  rec->color = color;
  rec->bkColor = bkColor;
  rec->reserved = 0;
}

FONTBUNDLE* CopyFontBundle(FONTBUNDLE* target, const FONTBUNDLE* source) {
  target->CopyFields(*source);
  return target;
}

void CopyConstructFontBundle(FONTBUNDLE* rec, const FONTBUNDLE* source) {
  rec->CopyFields(*source);
  rec->wrapper = nullptr;
}

void ReleaseFontBundle(FONTBUNDLE* rec) { ReleaseWrapper(rec->wrapper); }

// Unlike the other remaps this needs both tables for every record, as there is no built-in font to
// skip. A failure is both stored and returned as -1, and the caller has to choose a substitute.
int RemapFontIndex(FONTBUNDLE* rec, const vkc::CFontTable* source, vkc::CFontTable* target) {
  if (!source || !target) ReportInternalError(__FILE__, __LINE__);
  vkc::FONTITEM item;
  int index = source->Get(rec->font, &item) ? target->Add(item) : -1;
  if (index > 32767) index = -1;
  rec->font = static_cast<SHORT>(index);
  return index;
}

FONTBUNDLE* MergeTextAttributes(FONTBUNDLE* target, WORD mask, const FONTBUNDLE* source) {
  // Clears the bits before copying them, which matters for fields of several bits such as the
  // alignments: with 2 in the target and 1 in the source the result is 1, where a plain OR would
  // give 3.
  auto take = [&](WORD bits) {
    target->flags = static_cast<WORD>((target->flags & ~bits) | (source->flags & bits));
  };
  if (mask & FM_HALIGN) take(vkc::FONT_HALIGN_MASK);
  if (mask & FM_VALIGN) take(vkc::FONT_VALIGN_MASK);
  if (mask & FM_BOLD) take(vkc::FONT_BOLD);
  if (mask & FM_ITALIC) take(vkc::FONT_ITALIC);
  if (mask & FM_STRIKEOUT) take(vkc::FONT_STRIKEOUT);
  if (mask & FM_UNDERLINE) take(vkc::FONT_UNDERLINE);
  if (mask & FM_BACKGROUND) take(vkc::FONT_BACKGROUND);
  if (mask & FM_FONT) target->font = source->font;
  if (mask & FM_HEIGHT) target->height = source->height;
  if (mask & FM_COLOR) target->color = source->color;
  if (mask & FM_BKCOLOR) target->bkColor = source->bkColor;
  return target;
}

// --- Marker -------------------------------------------------------------------

void InitDefaultMarkerBundle(MARKERBUNDLE* rec) {
  InitMarkerBundle(rec, -1, 0, 100.0, RGB(0, 0, 0), RGB(0, 0, 0));
  rec->wrapper = nullptr;
}

void InitMarkerBundle(MARKERBUNDLE* rec, int font, int symbol, double size, COLORREF fill,
                      COLORREF line) {
  rec->font = static_cast<SHORT>(font);
  rec->symbol = static_cast<SHORT>(symbol);
  rec->size = size;
  rec->fillColor = fill;
  rec->lineColor = line;
  rec->reserved = 0;
}

MARKERBUNDLE* CopyMarkerBundle(MARKERBUNDLE* target, const MARKERBUNDLE* source) {
  target->CopyFields(*source);
  return target;
}

void CopyConstructMarkerBundle(MARKERBUNDLE* rec, const MARKERBUNDLE* source) {
  rec->CopyFields(*source);
  rec->wrapper = nullptr;
}

void ReleaseMarkerBundle(MARKERBUNDLE* rec) { ReleaseWrapper(rec->wrapper); }

void RemapMarkerFont(MARKERBUNDLE* rec, const vkc::CFontTable* source, vkc::CFontTable* target) {
  // A negative font means the built-in symbols, which need no table.
  if (rec->font < 0) return;
  if (!source || !target) ReportInternalError(__FILE__, __LINE__);
  vkc::FONTITEM item;
  int index = source->Get(rec->font, &item) ? target->Add(item) : -1;
  // Falls back to the built-in symbols when the font cannot be carried over. The symbol number is
  // kept and then selects among those.
  rec->font = static_cast<SHORT>(index < 0 || index > 32767 ? -1 : index);
}

// Copies only the fields whose bit is set, so one edit can be applied to many markers without
// levelling their other attributes.
MARKERBUNDLE* MergeMarkerAttributes(MARKERBUNDLE* target, WORD mask,
                                    const MARKERBUNDLE* source) {
  if (mask & MM_FONT) target->font = source->font;
  if (mask & MM_SYMBOL) target->symbol = source->symbol;
  if (mask & MM_SIZE) target->size = source->size;
  if (mask & MM_FILLCOLOR) target->fillColor = source->fillColor;
  if (mask & MM_LINECOLOR) target->lineColor = source->lineColor;
  return target;
}

void GetMarkerFontItem(const MARKERBUNDLE* rec, const vkc::CFontTable* table,
                       vkc::FONTITEM* item) {
  *item = vkc::FONTITEM();
  // The item was reset above, so a built-in symbol or a missing table gives the caller an empty
  // item and no leftovers from an earlier call.
  if (rec->font >= 0 && table) table->Get(rec->font, item);
}

// --- Label format -----------------------------------------------------------

LABELFORMAT* CopyLabelFormat(LABELFORMAT* target, const LABELFORMAT* source) {
  target->CopyFields(*source);
  return target;
}

// As with the other records, the new one gets the fields but no wrapper.
void CopyConstructLabelFormat(LABELFORMAT* rec, const LABELFORMAT* source) {
  rec->CopyFields(*source);
  rec->wrapper = nullptr;
}

void ReleaseLabelFormat(LABELFORMAT* rec) { ReleaseWrapper(rec->wrapper); }
