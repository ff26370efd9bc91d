/*
 * Moves colours and attribute records between memory and their text forms, for the
 * default-settings table and for the versioned profile. The settings getters parse the stored text
 * and fall back to the caller's default, while the setters format into a local buffer and hand it
 * to SetDefSetText. The profile pairs do the same through GetProfileText and WriteProfileText,
 * under names made of a base and a number. Forms that name styles, patterns or fonts depend on the
 * tables the hook returns at the moment of the call, so the same text can give another result when
 * other tables are current.
 */
#include "shell/AttribSettings.h"

#include <string>

#include "shell/DefaultSettings.h"
#include "shell/MapApp.h"

namespace {

// One hook serves the whole program. While it is null, GetCurrentStyleTables returns three null
// table pointers.
CurrentStyleTablesHook g_tablesHook = nullptr;

constexpr size_t kSettingText = 201;  // text forms in the table: at most 200 characters

// Parses the setting's value with `parse`; a value that is set but does not
// parse is reported. False when the default is to be used.
template <class Parse>
bool ParseSetting(int index, Parse parse) {
  const char* value = GetDefSetValue(index);
  // An unset or empty value selects the default silently; only text that is there and fails to
  // parse is worth a message.
  if (!value || !*value) return false;
  if (parse(value)) return true;
  ReportBadDefSet(index);
  return false;
}

// The number is appended without padding: "Fill" and 3 give "Fill3".
std::string ValueName(const char* base, int number) { return base + std::to_string(number); }

CString ReadProfile(const char* section, const std::string& name) {
  // The empty default makes a missing value look like an empty one, and GetProfileText treats both
  // as not there.
  return g_app.GetVersionedProfileString(section, name.c_str(), "");
}

bool WriteProfile(const char* section, const std::string& name, const char* text) {
  return g_app.WriteVersionedProfileString(section, name.c_str(), text);
}

}  // namespace

CurrentStyleTablesHook SetCurrentStyleTablesHook(CurrentStyleTablesHook hook) {
  // The former hook is returned so that a caller can put it back later.
  CurrentStyleTablesHook old = g_tablesHook;
  g_tablesHook = hook;
  return old;
}

CurrentStyleTables GetCurrentStyleTables() {
  // The hook is asked anew on each call and nothing is kept here, so the tables follow whatever
  // the hook currently regards as current.
  return g_tablesHook ? g_tablesHook() : CurrentStyleTables();
}

// --- Default-settings table -------------------------------------------------

void GetDefSetColor(int index, const char* defName, COLORREF& out) {
  const vkc::CColorTable& colors = vkc::GetGlobalColorTable();
  const char* value = GetDefSetValue(index);
  // The set value is tried first, then the default name, then 0, which is black. A set value that
  // is no colour name passes to the next step without a report, unlike the record getters, which
  // go through ParseSetting.
  COLORREF c = value ? colors.LookupName(value) : vkc::BAD_COLOR;
  if (c == vkc::BAD_COLOR && defName) c = colors.LookupName(defName);
  out = c == vkc::BAD_COLOR ? 0 : c;
}

void GetDefSetLine(int index, const LINEBUNDLE* def, LINEBUNDLE* out) {
  CurrentStyleTables t = GetCurrentStyleTables();
  // The default is copied only after the parser has failed or was not called, so anything a failed
  // parse may have left in out is overwritten.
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
  // The font table is passed because the text form names a font; it is the current one at the time
  // of reading.
  if (!ParseSetting(index, [&](const char* v) { return vkc::TextToFontBundle(t.fonts, v, out); }))
    out->CopyFields(*def);
}

void GetDefSetMarker(int index, const MARKERBUNDLE* def, MARKERBUNDLE* out) {
  CurrentStyleTables t = GetCurrentStyleTables();
  // Markers are parsed with the font table too, so a marker setting depends on the same table as a
  // font setting.
  if (!ParseSetting(index,
                    [&](const char* v) { return vkc::TextToMarkerBundle(t.fonts, v, out); }))
    out->CopyFields(*def);
}

void GetDefSetLabelFormat(int index, const LABELFORMAT* def, LABELFORMAT* out) {
  // Label formats and line ends need no style table, so these getters do not ask the hook.
  if (!ParseSetting(index, [&](const char* v) { return vkc::TextToLabelFormat(v, out); }))
    out->CopyFields(*def);
}

void GetDefSetLineEnds(int index, const LINEENDSTYLE* def, LINEENDSTYLE* out) {
  if (!ParseSetting(index, [&](const char* v) { return vkc::TextToLineEnds(v, out); })) *out = *def;
}

bool SetDefSetColor(int index, COLORREF color) {
  // The extra character holds the terminating NUL after a name of the greatest length.
  char name[vkc::COLOR_NAME_MAX + 1];
  vkc::GetGlobalColorTable().LookupRGB(color, name, sizeof name);
  return SetDefSetText(index, name);
}

bool SetDefSetLine(int index, const LINEBUNDLE* rec) {
  char buf[kSettingText];
  // Formatting comes first: a record that cannot be expressed leaves the setting as it was and
  // gives false. True does not prove that the value was stored, since SetDefSetText also returns
  // true when it ignores a setting without a mark.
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
  // The font is written by name through the current font table, so the stored text has to be read
  // back with a table that can resolve that name.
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

namespace {

// A profile value parsed with `parse`; false (record untouched) when it is
// missing or does not parse.
template <class Parse>
bool GetProfileText(const char* section, const std::string& name, Parse parse) {
  // The parser gets a pointer into this local string, so it may use the text only during the call.
  // A failure is not reported here, unlike in ParseSetting; the caller learns of it from the
  // result alone.
  CString text = ReadProfile(section, name);
  return !text.IsEmpty() && parse(text.c_str());
}

// Writes the text that `write` makes; false when it cannot make one.
template <class Write>
bool WriteProfileText(const char* section, const std::string& name, Write write) {
  // The writers receive only the pointer, not the size. WriteProfileNumberedLineEnds passes
  // vkc::ASCII_BUNDLE_SIZE and WriteProfileLabelFormat passes 256 on their own, so a change to
  // this size has to be carried over to them.
  char buf[256];
  // When the text cannot be made, nothing is written and the profile keeps its former value.
  return write(buf) && WriteProfile(section, name, buf);
}

}  // namespace

bool GetProfileNumberedLine(const char* section, const char* base, int number, LINEBUNDLE* rec) {
  return GetProfileText(section, ValueName(base, number), [&](const char* t) {
    return vkc::AsciiToLineBundle(GetCurrentStyleTables().lineStyles, t, rec) != 0;
  });
}

bool WriteProfileNumberedLine(const char* section, const char* base, int number,
                              const LINEBUNDLE* rec) {
  return WriteProfileText(section, ValueName(base, number), [&](char* buf) {
    return vkc::LineBundleToAscii(GetCurrentStyleTables().lineStyles, rec, buf);
  });
}

bool GetProfileNumberedLineEnds(const char* section, const char* base, int number,
                                LINEENDSTYLE* rec) {
  // The base and number have to be those used in WriteProfileNumberedLineEnds, or the stored value
  // is not found and the caller keeps its default.
  return GetProfileText(section, ValueName(base, number),
                        [&](const char* t) { return vkc::TextToLineEnds(t, rec); });
}

bool WriteProfileNumberedLineEnds(const char* section, const char* base, int number,
                                  const LINEENDSTYLE* rec) {
  return WriteProfileText(section, ValueName(base, number), [&](char* buf) {
    return vkc::LineEndsToText(rec, buf, vkc::ASCII_BUNDLE_SIZE);
  });
}

bool GetProfileFill(const char* section, int number, FILLBUNDLE* rec) {
  // The prefix is part of the stored profile's layout: changing it here or in WriteProfileFill
  // alone would cut the two off from each other, and changing it in both would orphan the values
  // already saved.
  return GetProfileText(section, ValueName("Fill", number), [&](const char* t) {
    return vkc::AsciiToFillBundle(GetCurrentStyleTables().fillPatterns, t, rec) != 0;
  });
}

bool WriteProfileFill(const char* section, int number, const FILLBUNDLE* rec) {
  return WriteProfileText(section, ValueName("Fill", number), [&](char* buf) {
    return vkc::FillBundleToAscii(GetCurrentStyleTables().fillPatterns, rec, buf);
  });
}

bool GetProfileMarker(const char* section, int number, MARKERBUNDLE* rec) {
  return GetProfileText(section, ValueName("Marker", number), [&](const char* t) {
    return vkc::TextToMarkerBundle(GetCurrentStyleTables().fonts, t, rec);
  });
}

bool WriteProfileMarker(const char* section, int number, const MARKERBUNDLE* rec) {
  return WriteProfileText(section, ValueName("Marker", number), [&](char* buf) {
    return vkc::MarkerBundleToText(GetCurrentStyleTables().fonts, rec, buf);
  });
}

bool GetProfileFont(const char* section, int number, FONTBUNDLE* rec) {
  return GetProfileText(section, ValueName("Font", number), [&](const char* t) {
    return vkc::TextToFontBundle(GetCurrentStyleTables().fonts, t, rec);
  });
}

bool WriteProfileFont(const char* section, int number, const FONTBUNDLE* rec) {
  return WriteProfileText(section, ValueName("Font", number), [&](char* buf) {
    return vkc::FontBundleToText(GetCurrentStyleTables().fonts, rec, buf);
  });
}

bool GetProfileLabelFormat(const char* section, int number, LABELFORMAT* rec) {
  return GetProfileText(section, ValueName("LabFmt", number),
                        [&](const char* t) { return vkc::TextToLabelFormat(t, rec); });
}

bool WriteProfileLabelFormat(const char* section, int number, const LABELFORMAT* rec) {
  return WriteProfileText(section, ValueName("LabFmt", number),
                          [&](char* buf) { return vkc::LabelFormatToText(rec, buf, 256); });
}
