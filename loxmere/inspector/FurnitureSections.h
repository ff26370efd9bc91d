// The Numeric Format section (the number format of an object's value
// labels) and the Scale Bar section of the property inspector.
#pragma once

#include <memory>

#include "afx/CString.h"
#include "inspector/PISection.h"

class DL_Scale;
struct LegendSettingsEntry;

// Change bits of the Numeric Format section (the set-label-format mask).
enum : DWORD {
  PI_FORMAT_KIND = 1,
  PI_FORMAT_DIGITS = 2,
  PI_FORMAT_THOUSANDS = 4,
  PI_FORMAT_ABSOLUTE = 8,
  PI_FORMAT_PREFIX = 16,
  PI_FORMAT_SUFFIX = 32,
};

// Rows: Numeric Format (104), Digits after Decimal Point (106), Thousands
// (108), Absolute Value (100), Prefix (109), Suffix (110), Sample (111).
class CPINumericFormatSection : public CLXPISection {
 public:
  CPINumericFormatSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const LABELFORMAT& format,
                          bool offerCharacter);
  void OnItemChanged(vkpi::COptionTreeItem* item) override;
  bool ApplyToObject(DisplayObject* object, DWORD mask) override;
  const LABELFORMAT& GetFormat() const { return m_format; }

 private:
  void UpdateStates();
  LABELFORMAT m_format;
  bool m_offerCharacter;
};

// Every change of the Scale Bar section sets this bit.
enum : DWORD { PI_SCALEBAR_CHANGED = 1 };

// Rows: Style (101), Description (102), Descriptions above Bar (103),
// Number of Cycles (104), Cycle Spacing (105), 1st Cycle with Subdivisions
// (106), Number of Subdivisions (107), Label Angle (109), Label above Bar
// (108), Unit Type (110), Show Unit Name (111), Unit Name above Bar (112),
// Show Standard Parallel (113), Standard Parallel above Bar (114), Show RF
// Scale (115), RF Scale above Bar (116), Default Scale Bar Size (117).
class CPIScaleBarSection : public CLXPISection {
 public:
  CPIScaleBarSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc, const DL_Scale* bar);
  ~CPIScaleBarSection() override;
  void OnItemChanged(vkpi::COptionTreeItem* item) override;
  bool ApplyToObject(DisplayObject* object, DWORD mask) override;
  // The values the section writes (a copy of the bar's settings).
  const DL_Scale& GetSettings() const { return *m_settings; }
  double GetLargestSpacing() const { return m_largestSpacing; }

 private:
  void UpdateStates();
  DL_Scale* m_settings;
  double m_largestSpacing = 0;
  bool m_defaultSize = false;
};

// Change bits of the Legend section.
enum : DWORD { PI_LEGEND_FRAME = 1, PI_LEGEND_ARRANGE = 2, PI_LEGEND_DEFAULT_SIZE = 4 };

// Rows: Frame Style (100), Arrange Legends Orientation (101, read-only for
// a legend of one layer), Default Legend Size (102), Full Legend Dialog
// (103, a button opening the legend's dialog). The settings are those of
// every layer the active layer's legend covers; changes go to the active
// layer's entry. An immediate apply is the undo step "Legend".
class CPILegendSection : public CLXPISection {
 public:
  CPILegendSection(vkpi::COptionTree* tree, UINT id, CPlotDoc* doc);
  ~CPILegendSection() override;
  void OnItemChanged(vkpi::COptionTreeItem* item) override;
  bool ApplyToObject(DisplayObject* object, DWORD mask) override;
  int GetUndoNameId() const override { return 7329; }
  int GetEntryCount() const;
  int GetActiveEntry() const { return m_active; }
  // The settings of one covered layer (entry index).
  const LegendSettingsEntry& GetEntry(int index) const;

 private:
  struct Entries;
  std::unique_ptr<Entries> m_entries;
  int m_active = 0;
  bool m_defaultSize = false;
};
