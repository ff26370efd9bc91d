#include "thematic/LevelTable.h"

#include "afx/Archive.h"
#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "thematic/MapTypeData.h"
#include "thematic/SharedRecords.h"

namespace {

void InitAddedLevel(LevelRecord& level) {
  level.value = 0.0;
  level.flags = 0;
  level.percentage = 0.0;
  level.count = 0;
  vkc::InitLineBundle(&level.line, 0, 0, 0);
  vkc::InitFillBundle(&level.fill, 0xFFFFFF, 0xFFFFFF, 2, -2, 1.0, 2);
}

}  // namespace

LevelRecord::LevelRecord() {
  InitDefaultLineBundle(&line);
  InitDefaultFillBundle(&fill);
}

LevelRecord::LevelRecord(const LevelRecord& source)
    : flags(source.flags),
      value(source.value),
      line(source.line),
      fill(source.fill),
      percentage(source.percentage),
      count(source.count) {}

LevelRecord& LevelRecord::operator=(const LevelRecord& source) {
  if (this != &source) {
    flags = source.flags;
    value = source.value;
    line = source.line;
    fill = source.fill;
    percentage = source.percentage;
    count = source.count;
  }
  return *this;
}

LevelRecord::~LevelRecord() {
  ReleaseLineBundle(&line);
  ReleaseFillBundle(&fill);
}

CArchive& WriteLevelRecord(CArchive& ar, const LevelRecord& level) {
  ar << level.flags << level.value;
  WriteLineBundle(ar, &level.line);
  WriteFillBundle(ar, &level.fill);
  ar << level.percentage << level.count;
  return ar;
}

CArchive& ReadLevelRecord(CArchive& ar, LevelRecord& level) {
  ar >> level.flags >> level.value;
  ReadLineBundle(ar, &level.line);
  ReadFillBundle(ar, &level.fill);
  if (ThematicFileVersion() >= 702) {
    ar >> level.percentage >> level.count;
  } else {
    level.percentage = 0.0;
    level.count = 0;
  }
  return ar;
}

CLevelTable& CLevelTable::operator=(const CLevelTable& source) {
  if (this != &source) m_levels = source.m_levels;
  return *this;
}

bool CLevelTable::SetLevelCount(int count) {
  if (count < 0 || count > kMaxLevels) return false;
  size_t old = m_levels.size();
  m_levels.resize(static_cast<size_t>(count));
  for (size_t i = old; i < m_levels.size(); ++i) InitAddedLevel(m_levels[i]);
  return true;
}

void CLevelTable::SetLevels(const LevelRecord* levels, int count) {
  m_levels.assign(levels, levels + (count > 0 ? count : 0));
}

void CLevelTable::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<DWORD>(m_levels.size());
    for (const LevelRecord& level : m_levels) WriteLevelRecord(ar, level);
    return;
  }
  DWORD stored = 0;
  ar >> stored;
  int count = CheckCount(stored, 0, kMaxLevels);
  // Levels are read one by one, so a count beyond the data ends at the end
  // of the data instead of in one huge allocation.
  std::vector<LevelRecord> levels;
  levels.reserve(static_cast<size_t>(count < 4096 ? count : 4096));
  for (int i = 0; i < count; ++i) {
    levels.emplace_back();
    InitAddedLevel(levels.back());
    ReadLevelRecord(ar, levels.back());
  }
  m_levels.swap(levels);
}
