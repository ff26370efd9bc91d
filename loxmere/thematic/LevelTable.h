// Contour levels: the ordered data values at which a contour map draws its
// lines and between which it fills its bands, each with its own line, fill
// and flags, and their archive records inside the contour record.
//
// Level record (little-endian): flags WORD, value double, LINEBUNDLE,
// FILLBUNDLE, band percentage double, band count DWORD (the last two are
// read only from files of version 702 on; older files give 0 and 0).
// Level table: DWORD count, then that many level records.
//
// The ".lvl" text file: "LVL2", the comment line "'Level Flags LColor ...",
// then per level "%.12lG %d " with value and flags, the line's text form, a
// blank and the fill's text form. The older "LVL1" form (nine numbers a
// line) is read only.
#pragma once

#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"
#include "win/win.h"

class CArchive;
class CWnd;
class ColorMap;

// The automation objects' change callback (flag as the owner defines it).
using LevelChangeCallback = void (*)(void* context, int flag);

enum : WORD {
  LEVEL_LABEL = 0x0001,    // label this level
  LEVEL_HACHURE = 0x0002,  // hachures on this level
};

struct LevelRecord {
  WORD flags = 0;
  double value = 0.0;
  LINEBUNDLE line;
  FILLBUNDLE fill;
  double percentage = 0.0;  // share of the data in the band, percent
  int count = 0;            // data values in the band

  // Value 0, flags 0, the program's default line and fill.
  LevelRecord();
  // Copies carry the attributes, never the wrappers.
  LevelRecord(const LevelRecord& source);
  LevelRecord& operator=(const LevelRecord& source);
  // A level that moves in memory (the table grows, levels are inserted or
  // removed) takes its automation object and the format objects of its
  // line and fill along, and tells them its new address.
  LevelRecord(LevelRecord&& source) noexcept;
  LevelRecord& operator=(LevelRecord&& source) noexcept;
  ~LevelRecord();

  // The automation object's slot (made by the automation layer on the first
  // request); the level holds one reference, released with the level.
  // Copies never take it.
  void SetAutomationObject(vkc::IFormatWrapper* object);
  vkc::IFormatWrapper* GetAutomationObject() const { return automation; }

 private:
  void TakeWrappers(LevelRecord& source);
  vkc::IFormatWrapper* automation = nullptr;
};

// Tells the object behind a wrapper of a level (the level's own or its
// line's or fill's) the new address of its record after the level moved;
// the automation layer installs it.
using LevelRecordMovedHook = void (*)(vkc::IFormatWrapper* wrapper, void* record);
void SetLevelRecordMovedHook(LevelRecordMovedHook hook);

// Whether the frequency pattern (first counted from 1, on, off) selects
// level i: on + off above 0, k = i + 1 - first at least 0 and k modulo
// (on + off) below on.
bool IsLevelInPattern(int i, int first, int on, int off);

CArchive& WriteLevelRecord(CArchive& ar, const LevelRecord& level);
CArchive& ReadLevelRecord(CArchive& ar, LevelRecord& level);

class CLevelTable {
 public:
  static constexpr int kMaxLevels = 48806446;

  CLevelTable() = default;
  CLevelTable(const CLevelTable& source) : m_levels(source.m_levels) {}
  CLevelTable& operator=(const CLevelTable& source);
  virtual ~CLevelTable();

  int GetCount() const { return static_cast<int>(m_levels.size()); }
  LevelRecord& operator[](int i) { return m_levels[static_cast<size_t>(i)]; }
  const LevelRecord& operator[](int i) const { return m_levels[static_cast<size_t>(i)]; }

  // Resizes the table: levels beyond count go, added ones are value 0 with a
  // solid black line of width 0 and a white solid fill. False (table
  // unchanged) for a count below 0 or above kMaxLevels.
  bool SetLevelCount(int count);
  // Replaces all levels by copies of the given ones; a negative count is
  // the internal error.
  void SetLevels(const LevelRecord* levels, int count);
  // Levels minimum, minimum + interval ... up to the maximum (a millionth of
  // an interval short still counts); attributes of existing levels stay. A
  // maximum below the minimum or an interval not above 0 is the internal
  // error.
  void SetUniformLevels(double minimum, double maximum, double interval);
  // The level that belongs at index (between its neighbours: the mean
  // value, line and fill halfway, no flags); a copy of the first or last
  // level outside; a black line and no fill in an empty table.
  void MakeInsertedLevel(LevelRecord& level, int index) const;
  void InsertLevel(int index);
  void RemoveLevel(int index);
  // Sets lines (mask 4), fills (2), label flags (8) and hachure flags (16)
  // of the levels their patterns select; the level count.
  int SetAttributesByPattern(int mask, bool fixedLine, int lineStyle, COLORREF lineColor, int minWidth,
                             int maxWidth, const ColorMap* lineSpectrum, int lineFirst, int lineOn,
                             int lineOff, int fillPattern, int fillBkMode, const ColorMap* fillFgSpectrum,
                             const ColorMap* fillBgSpectrum, int fillFirst, int fillOn, int fillOff,
                             int labelFirst, int labelOn, int labelOff, int hachFirst, int hachOn,
                             int hachOff);
  // The largest line width over all levels (thousandths of an inch, at
  // least 0). The levels' flags stay as they are.
  int GetMaxLineWidth() const;
  // Sorted by value, repeated values removed.
  void SortAndRemoveDuplicates();

  // Writes a ".lvl" file (null or "": the save-file dialog on "out.lvl").
  // A write failure reports 5014 and leaves no partial file.
  bool SaveLvl(CWnd* parent, const char* name, const vkc::CLineStyleTable* lines,
               const vkc::CFillPatternTable* fills) const;
  // Reads a ".lvl" file (null or "": the open-file dialog); the levels read
  // replace the table's, sorted and without repeated values. Every failure
  // is reported and leaves the table unchanged.
  bool LoadLvl(CWnd* parent, const char* name, const LINEBUNDLE* defLine, const FILLBUNDLE* defFill,
               vkc::CLineStyleTable* lines, vkc::CFillPatternTable* fills);
  // The text of a ".lvl" file and its reader (no files, no dialogs).
  std::string FormatLvl(const vkc::CLineStyleTable* lines, const vkc::CFillPatternTable* fills) const;
  bool ParseLvlLines(const std::vector<std::string>& text, const char* path, const LINEBUNDLE* defLine,
                     const FILLBUNDLE* defFill, vkc::CLineStyleTable* lines, vkc::CFillPatternTable* fills);

  // The automation object's slot with the owner's change callback.
  void SetAutomationObject(vkc::IFormatWrapper* object, LevelChangeCallback callback, void* context);
  vkc::IFormatWrapper* GetAutomationObject() const { return m_automation; }

  // Storing writes the count and every level; loading replaces the levels
  // by those read. A count beyond kMaxLevels is refused as a damaged record,
  // and a count beyond the data ends in the archive exception with the
  // table unchanged.
  virtual void Serialize(CArchive& ar);

 private:
  std::vector<LevelRecord> m_levels;
  vkc::IFormatWrapper* m_automation = nullptr;
  LevelChangeCallback m_callback = nullptr;
  void* m_callbackContext = nullptr;
};
