/*
 * Converts line, fill, font, marker, number label and line end records to one line of text and
 * back. The writers turn style indexes and colours into names, format all fields at once and pass
 * the result to Output, which checks the size. The readers run a Scanner from left to right into
 * local variables and write the caller's record only at the end. Names of styles, patterns and
 * fonts are resolved after the last field is read, because that step can append to the table and a
 * malformed text must not change it.
 */
#include "VoDivUze3/TextForms.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "VoDivUze3/CrtFormat.h"

namespace vkc {

namespace {

// Reads the fields of a text form one by one, as the C library's scanf
// would with " \"%[^\"]\"", "%d" and "%lf", but bounded by the field sizes.
class Scanner {
 public:
  // A null text becomes an empty one, so the first read fails instead of following a null pointer.
  explicit Scanner(const char* text) : m_p(text ? text : "") {}

  void SkipSpace() {
    while (std::isspace(static_cast<unsigned char>(*m_p))) ++m_p;
  }
  bool AtEnd() {
    SkipSpace();
    return *m_p == 0;
  }
  // A text in double quotes of at most size - 1 characters: 1 read, 0 not
  // there (or empty when that is not allowed), -1 too long for the field.
  int QuotedEx(char* out, size_t size, bool allowEmpty = false) {
    SkipSpace();
    if (*m_p != '"') return 0;
    const char* start = m_p + 1;
    const char* end = std::strchr(start, '"');
    // Without a closing quote the length runs to the end of the text, so an unterminated field
    // gives -1 when too long and 0 when it would fit.
    if (!end) end = start + std::strlen(start);
    size_t n = static_cast<size_t>(end - start);
    // The terminator needs room: a 32-byte field takes 31 characters, and 32 give -1.
    if (n >= size) return -1;
    if (!*end) return 0;
    if (n == 0 && !allowEmpty) return 0;
    std::memcpy(out, start, n);
    out[n] = 0;
    m_p = end + 1;
    return 1;
  }
  bool Quoted(char* out, size_t size, bool allowEmpty = false) {
    return QuotedEx(out, size, allowEmpty) > 0;
  }
  bool Integer(long* v) {
    SkipSpace();
    char* end = nullptr;
    // strtol stops at the first character that is no digit, so "12.5" gives 12 and leaves ".5" for
    // the next read. An unmoved end means that no number was there.
    long r = std::strtol(m_p, &end, 10);
    if (end == m_p) return false;
    m_p = end;
    *v = r;
    return true;
  }
  bool Number(double* v) {
    SkipSpace();
    char* end = nullptr;
    double r = CrtStrtod(m_p, &end);
    // Infinity and NaN are refused like a missing number, and the position stays before them.
    if (end == m_p || !std::isfinite(r)) return false;
    m_p = end;
    *v = r;
    return true;
  }

 private:
  const char* m_p;
};

// Puts the formatted text into buf when it fits, else an empty text.
bool Output(char* buf, size_t size, const std::string& text) {
  if (!buf || size == 0) return false;
  if (text.size() >= size) {
    buf[0] = 0;
    return false;
  }
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return true;
}

// Empties the buffer when a writer cannot name a style, so that the caller does not see old
// contents; a null or zero-sized buffer is left alone.
bool Fail(char* buf, size_t size) {
  if (buf && size) buf[0] = 0;
  return false;
}

bool ReadColor(Scanner& s, COLORREF* color) {
  char name[COLOR_NAME_MAX + 1];
  if (!s.Quoted(name, sizeof name)) return false;
  COLORREF c = GetGlobalColorTable().LookupName(name);
  if (c == BAD_COLOR) return false;
  *color = c;
  return true;
}

// The result is a temporary that lives until the end of the full expression, so its c_str() stays
// valid during the CrtFormat call.
std::string ColorName(COLORREF c) { return GetGlobalColorTable().LookupRGB(c); }

}  // namespace

// ---------------------------------------------------------------------------
// Line

bool LineBundleToAscii(const CLineStyleTable* table, const LINEBUNDLE* rec, char* buf,
                       size_t size) {
  char style[STYLE_NAME_MAX + 1];
  if (!LineStyleToAscii(rec->style, table, style, sizeof style)) return Fail(buf, size);
  std::string text =
      CrtFormat("\"%s\" \"%s\" %d", ColorName(rec->color).c_str(), style, rec->width);
  // The reader expects one more number exactly when the width is -1, so both sides must keep the
  // same test.
  if (rec->width == -1) text += CrtFormat(" %G", static_cast<double>(rec->realWidth));
  return Output(buf, size, text);
}

int AsciiToLineBundle(CLineStyleTable* table, const char* text, LINEBUNDLE* rec) {
  Scanner s(text);
  LINEBUNDLE tmp;
  char style[STYLE_NAME_MAX + 1];
  long width;
  if (!ReadColor(s, &tmp.color) || !s.Quoted(style, sizeof style) || !s.Integer(&width))
    return 0;
  // Checked before the cast to 16 bits, where 65535 would turn into -1 and wrongly call for a real
  // width.
  if (width < -32768 || width > 32767) return 0;
  tmp.width = static_cast<SHORT>(width);
  if (tmp.width == -1) {
    double real;
    if (!s.Number(&real)) return 0;
    tmp.realWidth = static_cast<float>(real);
  }
  int code = AsciiToLineStyle(style, table);
  if (code < 0) return 0;
  tmp.style = static_cast<SHORT>(code);
  rec->CopyFields(tmp);
  return 1;
}

// ---------------------------------------------------------------------------
// Fill

bool FillBundleToAscii(const CFillPatternTable* table, const FILLBUNDLE* rec, char* buf,
                       size_t size) {
  // Wider than an item name, since an unnamed pattern is spelled as "#" and its eight rows in hex:
  // 33 characters at four digits a row.
  char pattern[48];
  if (!FillPatternToAscii(rec->pattern, table, pattern, sizeof pattern)) return Fail(buf, size);
  return Output(buf, size,
                CrtFormat("\"%s\" \"%s\" \"%s\" %d %G %d", ColorName(rec->fgColor).c_str(),
                          ColorName(rec->bgColor).c_str(), pattern, rec->bkMode,
                          static_cast<double>(rec->scale), rec->cover));
}

int AsciiToFillBundle(CFillPatternTable* table, const char* text, FILLBUNDLE* rec) {
  Scanner s(text);
  FILLBUNDLE tmp;
  char pattern[48];
  long mode, cover;
  double scale;
  if (!ReadColor(s, &tmp.fgColor) || !ReadColor(s, &tmp.bgColor) ||
      !s.Quoted(pattern, sizeof pattern) || !s.Integer(&mode) || !s.Number(&scale) ||
      !s.Integer(&cover))
    return 0;
  int code = AsciiToFillPattern(pattern, table);
  // Compared with the one error value and not with 0, because the built-in patterns have negative
  // codes too; table patterns start at 0.
  if (code == BAD_PATTERN) return 0;
  tmp.pattern = static_cast<SHORT>(code);
  tmp.bkMode = static_cast<SHORT>(mode);
  tmp.scale = static_cast<float>(scale);
  tmp.cover = static_cast<SHORT>(cover);
  rec->CopyFields(tmp);
  return 1;
}

// ---------------------------------------------------------------------------
// Font

bool FontBundleToText(const CFontTable* table, const FONTBUNDLE* rec, char* buf, size_t size) {
  if (!table) table = &GetGlobalFontTable();
  FONTITEM item;
  if (!table->Get(rec->font, &item)) return Fail(buf, size);
  return Output(buf, size,
                CrtFormat("\"%s\" \"%s\" \"%s\" %u %G", item.face, ColorName(rec->color).c_str(),
                          ColorName(rec->bkColor).c_str(), static_cast<unsigned>(rec->flags),
                          rec->height));
}

bool TextToFontBundle(CFontTable* table, const char* text, FONTBUNDLE* rec) {
  if (!table) table = &GetGlobalFontTable();
  Scanner s(text);
  FONTBUNDLE tmp;
  tmp.height = 12.0;
  tmp.bkColor = RGB(255, 255, 255);
  FONTITEM item;
  long flags;
  double height;
  if (!s.Quoted(item.face, sizeof item.face) || !ReadColor(s, &tmp.color) ||
      !ReadColor(s, &tmp.bkColor) || !s.Integer(&flags) || !s.Number(&height))
    return false;
  // The text carries only the face, so the item is offered with attrib and pitchFamily 0. An equal
  // entry gives its existing index; the upper limit keeps the index from wrapping to a negative
  // number in the SHORT field.
  int index = table->Add(item);
  if (index < 0 || index > 32767) return false;
  tmp.font = static_cast<SHORT>(index);
  tmp.flags = static_cast<WORD>(flags);
  tmp.height = height;
  tmp.reserved = 0;
  rec->CopyFields(tmp);
  return true;
}

// ---------------------------------------------------------------------------
// Marker

bool MarkerBundleToText(const CFontTable* table, const MARKERBUNDLE* rec, char* buf,
                        size_t size) {
  if (!table) table = &GetGlobalFontTable();
  char face[STYLE_NAME_MAX + 1];
  if (!MarkerFontToAscii(rec->font, table, face, sizeof face)) return Fail(buf, size);
  return Output(buf, size,
                CrtFormat("\"%s\" \"%s\" \"%s\" %d %g", face, ColorName(rec->fillColor).c_str(),
                          ColorName(rec->lineColor).c_str(), rec->symbol, rec->size));
}

bool TextToMarkerBundle(CFontTable* table, const char* text, MARKERBUNDLE* rec) {
  if (!table) table = &GetGlobalFontTable();
  Scanner s(text);
  MARKERBUNDLE tmp;
  char face[STYLE_NAME_MAX + 1];
  long symbol;
  double size;
  if (!s.Quoted(face, sizeof face) || !ReadColor(s, &tmp.fillColor) ||
      !ReadColor(s, &tmp.lineColor) || !s.Integer(&symbol) || !s.Number(&size))
    return false;
  int font = AsciiToMarkerFont(face, table);
  // -1 is a good result here, the built-in symbols; only lower values mean that the face was
  // refused.
  if (font < -1) return false;
  tmp.font = static_cast<SHORT>(font);
  tmp.symbol = static_cast<SHORT>(symbol);
  tmp.size = size;
  tmp.reserved = 0;
  rec->CopyFields(tmp);
  return true;
}

// ---------------------------------------------------------------------------
// Label format

bool LabelFormatToText(const LABELFORMAT* rec, char* buf, size_t size) {
  // Both texts are written in quotes even when empty, because the reader drops a prefix that no
  // quoted suffix follows.
  return Output(buf, size,
                CrtFormat("%d %d %u \"%s\" \"%s\"", rec->kind, rec->digits,
                          static_cast<unsigned>(rec->flags), rec->prefix, rec->suffix));
}

bool TextToLabelFormat(const char* text, LABELFORMAT* rec) {
  Scanner s(text);
  long kind, digits, flags;
  if (!s.Integer(&kind) || !s.Integer(&digits) || !s.Integer(&flags)) return false;
  // An empty prefix is read as such, so that a suffix after it is kept. A
  // text too long for its field refuses the whole form; without both texts
  // the prefix and suffix are empty.
  char prefix[LF_TEXT_MAX + 1] = {};
  char suffix[LF_TEXT_MAX + 1] = {};
  int gotPrefix = s.QuotedEx(prefix, sizeof prefix, true);
  int gotSuffix = gotPrefix > 0 ? s.QuotedEx(suffix, sizeof suffix, true) : 0;
  if (gotPrefix < 0 || gotSuffix < 0) return false;
  // With 1 2 0 "" "mm" both reads give 1 and the suffix is kept. With 1 2 0 "$" the suffix read
  // gives 0, so the prefix is dropped as well, yet the three numbers are still taken.
  if (gotSuffix == 0) prefix[0] = suffix[0] = 0;
  rec->kind = static_cast<BYTE>(kind);
  rec->digits = static_cast<BYTE>(digits);
  rec->flags = static_cast<WORD>(flags);
  std::memcpy(rec->prefix, prefix, sizeof prefix);
  std::memcpy(rec->suffix, suffix, sizeof suffix);
  return true;
}

// ---------------------------------------------------------------------------
// Line ends

bool LineEndsToText(const LINEENDSTYLE* rec, char* buf, size_t size) {
  return Output(buf, size, CrtFormat("%d %d %lf", rec->start, rec->end, rec->scale));
}

bool TextToLineEnds(const char* text, LINEENDSTYLE* rec) {
  Scanner s(text);
  long start, end;
  double scale;
  // No table is involved; a text such as "1 2" fails at the scale and leaves the record as it was.
  if (!s.Integer(&start) || !s.Integer(&end) || !s.Number(&scale)) return false;
  rec->start = static_cast<BYTE>(start);
  rec->end = static_cast<BYTE>(end);
  rec->scale = scale;
  return true;
}

}  // namespace vkc
