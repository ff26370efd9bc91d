/*
 * Holds the bar map sheet's variables as parallel sequences, columns, bars and statistics, in
 * which one index means one variable. Rebuild replaces the edit copy whenever the column list
 * changes, and Remove shifts the bars and then goes through it. Move permutes all three sequences
 * in place, since the set of columns stays the same. StoreDefaults writes the bars' values to the
 * profile.
 */
#include "maps/BarSheetVariables.h"

#include <algorithm>

#include "core/Messages.h"
#include "document/MapTypeDefaults.h"
#include "maps/BarLayout.h"
#include "shell/AttribSettings.h"
#include "shell/MapApp.h"
#include "thematic/ChartRecords.h"

namespace {

constexpr const char* kSection = "Bar Vars";

// Windows colour values 0x00BBGGRR of the 20 positions.
constexpr COLORREF kDefaultColours[20] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0xCC99FF,
                                          0xCC0099, 0x336699, 0x0066FF, 0x000000, 0x4D4D4D, 0x808080, 0xB3B3B3,
                                          0xE6E6E6, 0x660000, 0x993300, 0xFF6666, 0xFF9966, 0xFF9999};

}  // namespace

BarSheetVariables::BarSheetVariables()
{
  for (int i = 0; i < 20; ++i)
    InitFillBundle(&m_defaultFills[i], kDefaultColours[i], RGB(255, 255, 255), 2, -2, 1.0, 2);
}

BarSheetVariables::~BarSheetVariables() = default;

const FILLBUNDLE& BarSheetVariables::DefaultFill(int position) const
{
  // Positions out of range give the nearest end: -1 reads entry 0 and 25 reads entry 19.
  return m_defaultFills[std::clamp(position, 0, 19)];
}

void BarSheetVariables::Rebuild(const std::vector<int>& columns)
{
  std::vector<int> chosen(columns.begin(), columns.begin() + std::min<size_t>(columns.size(), 20));
  auto fresh = std::make_unique<BarMapData>(static_cast<int>(chosen.size()));
  if (m_edit)
    fresh->CopyFrom(*m_edit);
  // The positions kept stay as they were; new ones take the values
  // remembered for their position (the position's colour by default).
  LoadBarMapDefaults(fresh.get(), m_edit.get(), fresh->numBars, chosen.data(), m_defaultFills);
  m_columns = chosen;
  // The old copy is replaced only here, because the calls above still read it.
  m_edit = std::move(fresh);
  m_stats.resize(m_columns.size());
}

bool BarSheetVariables::Remove(int index)
{
  if (!CanRemove() || index < 0 || index >= Count())
    return false;
  BarClass* bars = m_edit->Bars();
  // With A B C D and index 1 the bars become A C D D, while positions 1 and 2 keep their fills.
  // Rebuild then drops the surplus last bar.
  for (int i = index; i + 1 < Count(); ++i) {
    FILLBUNDLE positionFill = bars[i].fill;
    bars[i].CopyFrom(bars[i + 1]);
    bars[i].fill = positionFill;
  }
  std::vector<int> columns = m_columns;
  columns.erase(columns.begin() + index);
  m_stats.erase(m_stats.begin() + index);
  std::vector<DataStatistics> stats = m_stats;
  Rebuild(columns);
  m_stats = stats;
  return true;
}

bool BarSheetVariables::Move(int from, int to)
{
  if (from < 0 || from >= Count() || to < 0 || to >= Count())
    return false;
  if (from == to)
    return true;
  // The bars are copied first, because writing them back in a new order would overwrite sources
  // still needed.
  std::vector<BarClass> bars(Count());
  for (int i = 0; i < Count(); ++i)
    bars[i].CopyFrom(m_edit->Bars()[i]);
  // Moving 0 to 2 turns A B C into B C A; moving 2 to 0 turns it into C A B.
  auto rotate = [&](auto& v) {
    if (from < to)
      std::rotate(v.begin() + from, v.begin() + from + 1, v.begin() + to + 1);
    else
      std::rotate(v.begin() + to, v.begin() + from, v.begin() + from + 1);
  };
  std::vector<int> order(Count());
  for (int i = 0; i < Count(); ++i)
    order[i] = i;
  rotate(order);
  rotate(m_columns);
  rotate(m_stats);
  // After the rotation order[i] is the old index of the variable now at i.
  for (int i = 0; i < Count(); ++i)
    m_edit->Bars()[i].CopyFrom(bars[order[i]]);
  return true;
}

void BarSheetVariables::StoreDefaults() const
{
  if (!m_edit)
    return;
  for (int i = 0; i < m_edit->numBars; ++i) {
    const BarClass& b = m_edit->Bars()[i];
    WriteProfileNumberedLong(kSection, "MinHeight", i, b.minHeight);
    WriteProfileNumberedLong(kSection, "MaxHeight", i, b.maxHeight);
    WriteProfileNumberedLong(kSection, "Width", i, b.width);
    WriteProfileNumberedLong(kSection, "Thickness", i, b.thickness);
    WriteProfileNumberedDouble(kSection, "BaseValue", i, b.baseValue);
    WriteProfileNumberedDouble(kSection, "MarkIncVal", i, b.markIncrement);
    WriteProfileFill(kSection, i, &b.fill);
  }
}

void BarSheetVariables::SetIncrementsFromStatistics()
{
  // A variable without counted values keeps its increment.
  for (int i = 0; i < Count() && i < static_cast<int>(m_stats.size()); ++i)
    if (m_stats[i].count > 0)
      m_edit->Bars()[i].markIncrement = BarIncrementFromStatistics(m_stats[i].mean, m_stats[i].min);
}
