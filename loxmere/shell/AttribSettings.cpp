#include "shell/AttribSettings.h"

#include <string>

#include "shell/DefaultSettings.h"
#include "shell/MapApp.h"

namespace {

CurrentStyleTablesHook g_tablesHook = nullptr;

constexpr size_t kSettingText = 201;  // text forms in the table: at most 200 characters

// Parses the setting's value with `parse`; a value that is set but does not
// parse is reported. False when the default is to be used.
template <class Parse>
bool ParseSetting(int index, Parse parse) {
  const char* value = GetDefSetValue(index);
  if (!value || !*value) return false;
  if (parse(value)) return true;
  ReportBadDefSet(index);
  return false;
}

std::string ValueName(const char* base, int number) { return base + std::to_string(number); }

CString ReadProfile(const char* section, const std::string& name) {
  return g_app.GetVersionedProfileString(section, name.c_str(), "");
}

bool WriteProfile(const char* section, const std::string& name, const char* text) {
  return g_app.WriteVersionedProfileString(section, name.c_str(), text);
}

}  // namespace

CurrentStyleTablesHook SetCurrentStyleTablesHook(CurrentStyleTablesHook hook) {
  CurrentStyleTablesHook old = g_tablesHook;
  g_tablesHook = hook;
  return old;
}

CurrentStyleTables GetCurrentStyleTables() {
  return g_tablesHook ? g_tablesHook() : CurrentStyleTables();
}

// --- Default-settings table -------------------------------------------------

void GetDefSetColor(int index, const char* defName, COLORREF& out) {
  const vkc::CColorTable& colors = vkc::GetGlobalColorTable();
  const char* value = GetDefSetValue(index);
  COLORREF c = value ? colors.LookupName(value) : vkc::BAD_COLOR;
  if (c == vkc::BAD_COLOR && defName) c = colors.LookupName(defName);
  out = c == vkc::BAD_COLOR ? 0 : c;
}

void GetDefSetLine(int index, const LINEBUNDLE* def, LINEBUNDLE* out) {
  CurrentStyleTables t = GetCurrentStyleTables();
  if (!ParseSetting(index, [&](const char* v) {
        return vkc::AsciiToLineBundle(t.lineStyles, v, out) != 0;
      }))
    out->CopyFields(*def);
}

void GetDefSetFill(int index, const FILLBUNDLE* def, FILLBUNDLE* out) {
  CurrentStyleTables t = GetCurrentStyleTables();
  if (!ParseSetting(index, [&](const char* v) {
        return vkc::AsciiToFillBundle(t.fillPatterns, v, out) != 0;
      }))
    out->CopyFields(*def);
}

void GetDefSetFont(int index, const FONTBUNDLE* def, FONTBUNDLE* out) {
  CurrentStyleTables t = GetCurrentStyleTables();
  if (!ParseSetting(index, [&](const char* v) { return vkc::TextToFontBundle(t.fonts, v, out); }))
    out->CopyFields(*def);
}

void GetDefSetMarker(int index, const MARKERBUNDLE* def, MARKERBUNDLE* out) {
  CurrentStyleTables t = GetCurrentStyleTables();
  if (!ParseSetting(index,
                    [&](const char* v) { return vkc::TextToMarkerBundle(t.fonts, v, out); }))
    out->CopyFields(*def);
}

void GetDefSetLabelFormat(int index, const LABELFORMAT* def, LABELFORMAT* out) {
  if (!ParseSetting(index, [&](const char* v) { return vkc::TextToLabelFormat(v, out); }))
    out->CopyFields(*def);
}

void GetDefSetLineEnds(int index, const LINEENDSTYLE* def, LINEENDSTYLE* out) {
  if (!ParseSetting(index, [&](const char* v) { return vkc::TextToLineEnds(v, out); })) *out = *def;
}

bool SetDefSetColor(int index, COLORREF color) {
  char name[vkc::COLOR_NAME_MAX + 1];
  vkc::GetGlobalColorTable().LookupRGB(color, name, sizeof name);
  return SetDefSetText(index, name);
}

bool SetDefSetLine(int index, const LINEBUNDLE* rec) {
  char buf[kSettingText];
  return vkc::LineBundleToAscii(GetCurrentStyleTables().lineStyles, rec, buf, sizeof buf) &&
         SetDefSetText(index, buf);
}

bool SetDefSetFill(int index, const FILLBUNDLE* rec) {
  char buf[kSettingText];
  return vkc::FillBundleToAscii(GetCurrentStyleTables().fillPatterns, rec, buf, sizeof buf) &&
         SetDefSetText(index, buf);
}

bool SetDefSetFont(int index, const FONTBUNDLE* rec) {
  char buf[kSettingText];
  return vkc::FontBundleToText(GetCurrentStyleTables().fonts, rec, buf, sizeof buf) &&
         SetDefSetText(index, buf);
}

bool SetDefSetMarker(int index, const MARKERBUNDLE* rec) {
  char buf[kSettingText];
  return vkc::MarkerBundleToText(GetCurrentStyleTables().fonts, rec, buf, sizeof buf) &&
         SetDefSetText(index, buf);
}

bool SetDefSetLabelFormat(int index, const LABELFORMAT* rec) {
  char buf[kSettingText];
  return vkc::LabelFormatToText(rec, buf, sizeof buf) && SetDefSetText(index, buf);
}

bool SetDefSetLineEnds(int index, const LINEENDSTYLE* rec) {
  char buf[kSettingText];
  return vkc::LineEndsToText(rec, buf, sizeof buf) && SetDefSetText(index, buf);
}

// --- Profile ----------------------------------------------------------------

bool GetProfileNumberedLine(const char* section, const char* base, int number, LINEBUNDLE* rec) {
  CString text = ReadProfile(section, ValueName(base, number));
  return !text.IsEmpty() &&
         vkc::AsciiToLineBundle(GetCurrentStyleTables().lineStyles, text, rec) != 0;
}

bool WriteProfileNumberedLine(const char* section, const char* base, int number,
                              const LINEBUNDLE* rec) {
  char buf[vkc::ASCII_BUNDLE_SIZE];
  return vkc::LineBundleToAscii(GetCurrentStyleTables().lineStyles, rec, buf, sizeof buf) &&
         WriteProfile(section, ValueName(base, number), buf);
}

bool GetProfileNumberedLineEnds(const char* section, const char* base, int number,
                                LINEENDSTYLE* rec) {
  CString text = ReadProfile(section, ValueName(base, number));
  return !text.IsEmpty() && vkc::TextToLineEnds(text, rec);
}

bool WriteProfileNumberedLineEnds(const char* section, const char* base, int number,
                                  const LINEENDSTYLE* rec) {
  char buf[vkc::ASCII_BUNDLE_SIZE];
  return vkc::LineEndsToText(rec, buf, sizeof buf) &&
         WriteProfile(section, ValueName(base, number), buf);
}

bool GetProfileFill(const char* section, int number, FILLBUNDLE* rec) {
  CString text = ReadProfile(section, ValueName("Fill", number));
  return !text.IsEmpty() &&
         vkc::AsciiToFillBundle(GetCurrentStyleTables().fillPatterns, text, rec) != 0;
}

bool WriteProfileFill(const char* section, int number, const FILLBUNDLE* rec) {
  char buf[vkc::ASCII_BUNDLE_SIZE];
  return vkc::FillBundleToAscii(GetCurrentStyleTables().fillPatterns, rec, buf, sizeof buf) &&
         WriteProfile(section, ValueName("Fill", number), buf);
}

bool GetProfileMarker(const char* section, int number, MARKERBUNDLE* rec) {
  CString text = ReadProfile(section, ValueName("Marker", number));
  return !text.IsEmpty() && vkc::TextToMarkerBundle(GetCurrentStyleTables().fonts, text, rec);
}

bool WriteProfileMarker(const char* section, int number, const MARKERBUNDLE* rec) {
  char buf[vkc::ASCII_BUNDLE_SIZE];
  return vkc::MarkerBundleToText(GetCurrentStyleTables().fonts, rec, buf, sizeof buf) &&
         WriteProfile(section, ValueName("Marker", number), buf);
}

bool GetProfileFont(const char* section, int number, FONTBUNDLE* rec) {
  CString text = ReadProfile(section, ValueName("Font", number));
  return !text.IsEmpty() && vkc::TextToFontBundle(GetCurrentStyleTables().fonts, text, rec);
}

bool WriteProfileFont(const char* section, int number, const FONTBUNDLE* rec) {
  char buf[vkc::ASCII_BUNDLE_SIZE];
  return vkc::FontBundleToText(GetCurrentStyleTables().fonts, rec, buf, sizeof buf) &&
         WriteProfile(section, ValueName("Font", number), buf);
}

bool GetProfileLabelFormat(const char* section, int number, LABELFORMAT* rec) {
  CString text = ReadProfile(section, ValueName("LabFmt", number));
  return !text.IsEmpty() && vkc::TextToLabelFormat(text, rec);
}

bool WriteProfileLabelFormat(const char* section, int number, const LABELFORMAT* rec) {
  char buf[256];
  return vkc::LabelFormatToText(rec, buf, sizeof buf) &&
         WriteProfile(section, ValueName("LabFmt", number), buf);
}
