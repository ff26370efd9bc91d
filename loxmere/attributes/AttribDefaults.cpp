/*
 * Loads and saves the default attribute records as text in the profile. Each typed pair hands a
 * parser or a formatter, wrapped in a lambda, to LoadDefault or SaveDefault, which do the profile
 * access and the error handling. A load always ends with either the parsed text or the built-in
 * default, so callers get no status, while a save reports failure by its result.
 * LoadDocumentDefaultAttributes runs the five loads for a new document.
 */
#include "attributes/AttribDefaults.h"

#include "attributes/Attributes.h"
#include "shell/MapApp.h"
#include "core/Messages.h"

namespace {

const char kSection[] = "Settings";

// The empty default makes a missing key look the same as an empty one, and LoadDefault takes both
// as "use the built-in default".
CString ReadDefault(const char* key) { return g_app.GetVersionedProfileString(kSection, key, ""); }

bool WriteDefault(const char* key, const char* text) {
  return g_app.WriteVersionedProfileString(kSection, key, text);
}

void BadDefault(const char* key) {
  SET_ERRLOC();
  ShowWarning(5070, key);
}

// Parses the stored text with `parse`; without a text, or after a warning
// for one that does not parse, `fallback` sets the built-in default.
template <class Parse, class Fallback>
void LoadDefault(const char* key, Parse parse, Fallback fallback) {
  CString text = ReadDefault(key);
  if (!text.IsEmpty()) {
    // The fallback is skipped only on success. After a failed parse it runs on the same record, so
    // it has to set the fields itself and not rely on what the parser left.
    if (parse(text.c_str())) return;
    BadDefault(key);
  }
  fallback();
}

// Stores the text that `write` makes (nothing when it cannot make one).
template <class Write>
bool SaveDefault(const char* key, Write write) {
  char buf[256];
  // The && keeps the stored value as it was when the record cannot be turned into text.
  return write(buf, sizeof buf) && WriteDefault(key, buf);
}

}  // namespace

void LoadDefaultLine(LINEBUNDLE* rec, vkc::CLineStyleTable* table, COLORREF color, int style,
                     int width) {
  LoadDefault(
      "DefLine", [&](const char* t) { return vkc::AsciiToLineBundle(table, t, rec) != 0; },
      [&] { vkc::InitLineBundle(rec, color, style, width); });
}

bool SaveDefaultLine(const LINEBUNDLE* rec, const vkc::CLineStyleTable* table) {
  // The formatter is told ASCII_BUNDLE_SIZE, not the size passed in, so that constant must not
  // exceed the 256 bytes of SaveDefault's buffer.
  return SaveDefault("DefLine", [&](char* buf, size_t) {
    return vkc::LineBundleToAscii(table, rec, buf, vkc::ASCII_BUNDLE_SIZE);
  });
}

void LoadDefaultFill(FILLBUNDLE* rec, vkc::CFillPatternTable* table, COLORREF fg, COLORREF bg,
                     int bkMode, int pattern) {
  LoadDefault(
      "DefFill", [&](const char* t) { return vkc::AsciiToFillBundle(table, t, rec) != 0; },
      [&] { vkc::InitFillBundle(rec, fg, bg, bkMode, pattern, 1.0, 2); });
}

bool SaveDefaultFill(const FILLBUNDLE* rec, const vkc::CFillPatternTable* table) {
  return SaveDefault("DefFill", [&](char* buf, size_t) {
    return vkc::FillBundleToAscii(table, rec, buf, vkc::ASCII_BUNDLE_SIZE);
  });
}

void LoadDefaultFont(FONTBUNDLE* rec, vkc::CFontTable* table, int font, WORD flags,
                     double height, COLORREF color, COLORREF bkColor) {
  LoadDefault(
      "DefFont", [&](const char* t) { return vkc::TextToFontBundle(table, t, rec); },
      [&] { InitFontBundle(rec, font, flags, height, color, bkColor); });
}

bool SaveDefaultFont(const FONTBUNDLE* rec, const vkc::CFontTable* table) {
  return SaveDefault("DefFont", [&](char* buf, size_t) {
    return vkc::FontBundleToText(table, rec, buf, vkc::ASCII_BUNDLE_SIZE);
  });
}

void LoadDefaultMarker(MARKERBUNDLE* rec, vkc::CFontTable* table, int font, int symbol,
                       double size, COLORREF fill, COLORREF line) {
  LoadDefault(
      "DefMarker", [&](const char* t) { return vkc::TextToMarkerBundle(table, t, rec); },
      [&] { InitMarkerBundle(rec, font, symbol, size, fill, line); });
}

bool SaveDefaultMarker(const MARKERBUNDLE* rec, const vkc::CFontTable* table) {
  return SaveDefault("DefMarker", [&](char* buf, size_t) {
    return vkc::MarkerBundleToText(table, rec, buf, vkc::ASCII_BUNDLE_SIZE);
  });
}

void LoadDefaultLabelFormat(LABELFORMAT* rec) {
  LoadDefault(
      "DefNumericFormat", [&](const char* t) { return vkc::TextToLabelFormat(t, rec); },
      [&] { InitFixedLabelFormat(rec); });
}

bool SaveDefaultLabelFormat(const LABELFORMAT* rec) {
  return SaveDefault("DefNumericFormat",
                     [&](char* buf, size_t size) { return vkc::LabelFormatToText(rec, buf, size); });
}

void LoadDocumentDefaultAttributes(DocumentDefaultAttributes* out,
                                   vkc::CLineStyleTable* lineStyles,
                                   vkc::CFillPatternTable* fillPatterns, vkc::CFontTable* fonts) {
  // Initialise all records before loading: the InitDefault functions also clear the wrapper
  // pointer, which the fallbacks for font and marker leave alone. A record in *out that still has
  // a wrapper must be released before this call.
  InitDefaultLineBundle(&out->line);
  InitDefaultFillBundle(&out->fill);
  InitDefaultFontBundle(&out->font);
  InitDefaultMarkerBundle(&out->marker);
  InitDefaultLabelFormat(&out->numberFormat);
  LoadDefaultLine(&out->line, lineStyles, RGB(0, 0, 0), vkc::LS_SOLID, 0);
  LoadDefaultFill(&out->fill, fillPatterns, RGB(0, 0, 0), RGB(255, 255, 255), vkc::FILL_OPAQUE,
                  vkc::FP_NONE);
  LoadDefaultFont(&out->font, fonts, 0, 0, 12.0, RGB(0, 0, 0), RGB(255, 255, 255));
  // Font -1 selects the built-in symbols. Without a usable stored text this size of 200 replaces
  // the 100 that InitDefaultMarkerBundle has just set.
  LoadDefaultMarker(&out->marker, fonts, -1, 0, 200.0, RGB(0, 0, 0), RGB(0, 0, 0));
  LoadDefaultLabelFormat(&out->numberFormat);
}
