#include "attributes/AttribDefaults.h"

#include "attributes/Attributes.h"
#include "shell/MapApp.h"
#include "shell/Messages.h"

namespace {

const char kSection[] = "Settings";

CString ReadDefault(const char* key) { return g_app.GetVersionedProfileString(kSection, key, ""); }

bool WriteDefault(const char* key, const char* text) {
  return g_app.WriteVersionedProfileString(kSection, key, text);
}

void BadDefault(const char* key) {
  SET_ERRLOC();
  ShowWarning(5070, key);
}

}  // namespace

void LoadDefaultLine(LINEBUNDLE* rec, vkc::CLineStyleTable* table, COLORREF color, int style,
                     int width) {
  CString text = ReadDefault("DefLine");
  if (!text.IsEmpty()) {
    if (vkc::AsciiToLineBundle(table, text, rec)) return;
    BadDefault("DefLine");
  }
  vkc::InitLineBundle(rec, color, style, width);
}

bool SaveDefaultLine(const LINEBUNDLE* rec, const vkc::CLineStyleTable* table) {
  char buf[vkc::ASCII_BUNDLE_SIZE];
  if (!vkc::LineBundleToAscii(table, rec, buf, sizeof buf)) return false;
  return WriteDefault("DefLine", buf);
}

void LoadDefaultFill(FILLBUNDLE* rec, vkc::CFillPatternTable* table, COLORREF fg, COLORREF bg,
                     int bkMode, int pattern) {
  CString text = ReadDefault("DefFill");
  if (!text.IsEmpty()) {
    if (vkc::AsciiToFillBundle(table, text, rec)) return;
    BadDefault("DefFill");
  }
  vkc::InitFillBundle(rec, fg, bg, bkMode, pattern, 1.0, 2);
}

bool SaveDefaultFill(const FILLBUNDLE* rec, const vkc::CFillPatternTable* table) {
  char buf[vkc::ASCII_BUNDLE_SIZE];
  if (!vkc::FillBundleToAscii(table, rec, buf, sizeof buf)) return false;
  return WriteDefault("DefFill", buf);
}

void LoadDefaultFont(FONTBUNDLE* rec, vkc::CFontTable* table, int font, WORD flags,
                     double height, COLORREF color, COLORREF bkColor) {
  CString text = ReadDefault("DefFont");
  if (!text.IsEmpty()) {
    if (vkc::TextToFontBundle(table, text, rec)) return;
    BadDefault("DefFont");
  }
  InitFontBundle(rec, font, flags, height, color, bkColor);
}

bool SaveDefaultFont(const FONTBUNDLE* rec, const vkc::CFontTable* table) {
  char buf[vkc::ASCII_BUNDLE_SIZE];
  if (!vkc::FontBundleToText(table, rec, buf, sizeof buf)) return false;
  return WriteDefault("DefFont", buf);
}

void LoadDefaultMarker(MARKERBUNDLE* rec, vkc::CFontTable* table, int font, int symbol,
                       double size, COLORREF fill, COLORREF line) {
  CString text = ReadDefault("DefMarker");
  if (!text.IsEmpty()) {
    if (vkc::TextToMarkerBundle(table, text, rec)) return;
    BadDefault("DefMarker");
  }
  InitMarkerBundle(rec, font, symbol, size, fill, line);
}

bool SaveDefaultMarker(const MARKERBUNDLE* rec, const vkc::CFontTable* table) {
  char buf[vkc::ASCII_BUNDLE_SIZE];
  if (!vkc::MarkerBundleToText(table, rec, buf, sizeof buf)) return false;
  return WriteDefault("DefMarker", buf);
}

void LoadDefaultLabelFormat(LABELFORMAT* rec) {
  CString text = ReadDefault("DefNumericFormat");
  if (!text.IsEmpty()) {
    if (vkc::TextToLabelFormat(text, rec)) return;
    BadDefault("DefNumericFormat");
  }
  InitFixedLabelFormat(rec);
}

bool SaveDefaultLabelFormat(const LABELFORMAT* rec) {
  char buf[256];
  if (!vkc::LabelFormatToText(rec, buf, sizeof buf)) return false;
  return WriteDefault("DefNumericFormat", buf);
}

void LoadDocumentDefaultAttributes(DocumentDefaultAttributes* out,
                                   vkc::CLineStyleTable* lineStyles,
                                   vkc::CFillPatternTable* fillPatterns, vkc::CFontTable* fonts) {
  InitDefaultLineBundle(&out->line);
  InitDefaultFillBundle(&out->fill);
  InitDefaultFontBundle(&out->font);
  InitDefaultMarkerBundle(&out->marker);
  InitDefaultLabelFormat(&out->numberFormat);
  LoadDefaultLine(&out->line, lineStyles, RGB(0, 0, 0), vkc::LS_SOLID, 0);
  LoadDefaultFill(&out->fill, fillPatterns, RGB(0, 0, 0), RGB(255, 255, 255), vkc::FILL_OPAQUE,
                  vkc::FP_NONE);
  LoadDefaultFont(&out->font, fonts, 0, 0, 12.0, RGB(0, 0, 0), RGB(255, 255, 255));
  LoadDefaultMarker(&out->marker, fonts, -1, 0, 200.0, RGB(0, 0, 0), RGB(0, 0, 0));
  LoadDefaultLabelFormat(&out->numberFormat);
}
