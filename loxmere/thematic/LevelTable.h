// Contour levels: the ordered data values at which a contour map draws its
// lines and between which it fills its bands, each with its own line, fill
// and flags, and their archive records inside the contour record.
//
// Level record (little-endian): flags WORD, value double, LINEBUNDLE,
// FILLBUNDLE, band percentage double, band count DWORD (the last two are
// read only from files of version 702 on; older files give 0 and 0).
// Level table: DWORD count, then that many level records.
#pragma once

#include <vector>

#include "VoDivUze3/Attrib.h"
#include "win/win.h"

class CArchive;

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
  ~LevelRecord();
};

CArchive& WriteLevelRecord(CArchive& ar, const LevelRecord& level);
CArchive& ReadLevelRecord(CArchive& ar, LevelRecord& level);

class CLevelTable {
 public:
  static constexpr int kMaxLevels = 48806446;

  CLevelTable() = default;
  CLevelTable(const CLevelTable& source) = default;
  CLevelTable& operator=(const CLevelTable& source);
  virtual ~CLevelTable() = default;

  int GetCount() const { return static_cast<int>(m_levels.size()); }
  LevelRecord& operator[](int i) { return m_levels[static_cast<size_t>(i)]; }
  const LevelRecord& operator[](int i) const { return m_levels[static_cast<size_t>(i)]; }

  // Resizes the table: levels beyond count go, added ones are value 0 with a
  // solid black line of width 0 and a white solid fill. False (table
  // unchanged) for a count below 0 or above kMaxLevels.
  bool SetLevelCount(int count);
  // Replaces all levels by copies of the given ones.
  void SetLevels(const LevelRecord* levels, int count);

  // Storing writes the count and every level; loading replaces the levels
  // by those read. A count beyond kMaxLevels is refused as a damaged record,
  // and a count beyond the data ends in the archive exception with the
  // table unchanged.
  virtual void Serialize(CArchive& ar);

 private:
  std::vector<LevelRecord> m_levels;
};
