// Settings-table getters and setters and profile helpers for colours and
// attribute records, in the attribute library's text forms.
//
// The text forms name styles, patterns and fonts through the current
// document's tables, reached through a hook the map document installs.
// Without it (or without a current document) the tables are null: only the
// built-in line styles and fill patterns can be named, and font faces are
// kept in the attribute library's global font table.
#pragma once

#include "VoDivUze3/vkc.h"
#include "afx/CString.h"
#include "win/win.h"

struct CurrentStyleTables {
  vkc::CLineStyleTable* lineStyles = nullptr;
  vkc::CFillPatternTable* fillPatterns = nullptr;
  vkc::CFontTable* fonts = nullptr;
};
using CurrentStyleTablesHook = CurrentStyleTables (*)();
// Installs the hook (null: none); returns the one it replaces.
CurrentStyleTablesHook SetCurrentStyleTablesHook(CurrentStyleTablesHook hook);
CurrentStyleTables GetCurrentStyleTables();

// --- Default-settings table -------------------------------------------------
// The value's colour, else (not set, or not a colour name) the default
// name's colour, else 0.
void GetDefSetColor(int index, const char* defName, COLORREF& out);
// The parsed value, else the default copied; a value that does not parse
// reports 5061 with the setting's name. out may be def.
void GetDefSetLine(int index, const LINEBUNDLE* def, LINEBUNDLE* out);
void GetDefSetFill(int index, const FILLBUNDLE* def, FILLBUNDLE* out);
void GetDefSetFont(int index, const FONTBUNDLE* def, FONTBUNDLE* out);
void GetDefSetMarker(int index, const MARKERBUNDLE* def, MARKERBUNDLE* out);
void GetDefSetLabelFormat(int index, const LABELFORMAT* def, LABELFORMAT* out);
void GetDefSetLineEnds(int index, const LINEENDSTYLE* def, LINEENDSTYLE* out);

// The text forms stored with SetDefSetText (at most 200 characters); false
// when the record cannot be named with the current tables.
bool SetDefSetColor(int index, COLORREF color);
bool SetDefSetLine(int index, const LINEBUNDLE* rec);
bool SetDefSetFill(int index, const FILLBUNDLE* rec);
bool SetDefSetFont(int index, const FONTBUNDLE* rec);
bool SetDefSetMarker(int index, const MARKERBUNDLE* rec);
bool SetDefSetLabelFormat(int index, const LABELFORMAT* rec);
bool SetDefSetLineEnds(int index, const LINEENDSTYLE* rec);

// --- Profile ----------------------------------------------------------------
// Values in a versioned section. A missing or unreadable value leaves the
// record as it is (the caller's default) and gives false.
bool GetProfileNumberedLine(const char* section, const char* base, int number, LINEBUNDLE* rec);
bool WriteProfileNumberedLine(const char* section, const char* base, int number,
                              const LINEBUNDLE* rec);
bool GetProfileNumberedLineEnds(const char* section, const char* base, int number,
                                LINEENDSTYLE* rec);
bool WriteProfileNumberedLineEnds(const char* section, const char* base, int number,
                                  const LINEENDSTYLE* rec);
bool GetProfileFill(const char* section, int number, FILLBUNDLE* rec);      // "Fill%d"
bool WriteProfileFill(const char* section, int number, const FILLBUNDLE* rec);
bool GetProfileMarker(const char* section, int number, MARKERBUNDLE* rec);  // "Marker%d"
bool WriteProfileMarker(const char* section, int number, const MARKERBUNDLE* rec);
bool GetProfileFont(const char* section, int number, FONTBUNDLE* rec);      // "Font%d"
bool WriteProfileFont(const char* section, int number, const FONTBUNDLE* rec);
bool GetProfileLabelFormat(const char* section, int number, LABELFORMAT* rec);  // "LabFmt%d"
bool WriteProfileLabelFormat(const char* section, int number, const LABELFORMAT* rec);
