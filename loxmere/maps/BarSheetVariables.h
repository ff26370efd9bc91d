// The variables of the bar map sheet's edit copy: the chosen columns, the
// default fill of each of the 20 positions, the remembered per-position
// values ("Bar Vars"; the built-in ones while an automation call runs), and
// the list operations of the sheet: add, remove (fills stay with their
// positions) and move (a variable keeps its own fill).
#pragma once

#include <memory>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "maps/Classification.h"

class BarMapData;

class BarSheetVariables {
 public:
  BarSheetVariables();
  ~BarSheetVariables();

  // The solid default fill of a position (0..19).
  const FILLBUNDLE& DefaultFill(int position) const;
  // A new edit copy for the columns (at most 20): positions the old copy had
  // keep their values, new ones take the remembered values and the default
  // fill of their position; every position takes its column.
  void Rebuild(const std::vector<int>& columns);
  int Count() const { return static_cast<int>(m_columns.size()); }
  const std::vector<int>& Columns() const { return m_columns; }
  BarMapData* Edit() { return m_edit.get(); }
  const BarMapData* Edit() const { return m_edit.get(); }
  std::vector<DataStatistics>& Statistics() { return m_stats; }

  bool CanRemove() const { return Count() >= 2; }
  // The variable leaves; the following ones move up one position each,
  // taking the fill of the position they move into.
  bool Remove(int index);
  // The variable moves to another position with its values, its fill and
  // its statistics; those in between shift by one.
  bool Move(int from, int to);

  // A new bar map's increments: each variable's (mean - min) of its
  // statistics, its integer part when that is at least 1.
  void SetIncrementsFromStatistics();

  // The per-position values as the next bar map's defaults.
  void StoreDefaults() const;

 private:
  std::vector<int> m_columns;
  std::unique_ptr<BarMapData> m_edit;
  std::vector<DataStatistics> m_stats;
  FILLBUNDLE m_defaultFills[20];
};
