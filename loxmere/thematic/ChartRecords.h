// Parameter records of the chart maps: pies, bars and line graphs drawn at
// each object. Page lengths are thousandths of an inch.
#pragma once

#include <memory>

#include "VoDivUze3/Attrib.h"
#include "thematic/MapTypeData.h"
#include "thematic/SharedRecords.h"

// Offset types of charts and symbols: where they stand relative to their
// object (the two offsets are added).
enum : WORD {
  OFFSET_CENTER = 0,
  OFFSET_LEFT = 1,
  OFFSET_RIGHT = 2,
  OFFSET_ABOVE = 3,
  OFFSET_BELOW = 4,
  OFFSET_USER = 5,
};

// Counts of chart variables a file may give (one per worksheet column).
constexpr int kMaxChartVariables = 1000;

// ---- Pie (102) -------------------------------------------------------------

enum : WORD {
  PIE_GLOBAL = 0x0001,
  PIE_PERCENT = 0x0002,
  PIE_ABSOLUTE = 0x0004,
  PIE_SQRT_RADIUS = 0x0008,
  PIE_3D = 0x0010,
  PIE_ONE_WALL_FILL = 0x0020,
  PIE_TEXT_OUTSIDE = 0x0040,
  PIE_TEXT_SLICE_COLOR = 0x0080,
  PIE_LEAD_SLICE_COLOR = 0x0100,
  PIE_HORZ_TEXT = 0x0200,
  PIE_TEXT_LEADS = 0x0400,
  PIE_OLD_RADII_VARY = 0x0800,  // files before 703: the radii vary
  PIE_RADII_VARY = 0x1000,      // set exactly when sizeMapping is 1
  PIE_MIN_RADIUS_AT_ZERO = 0x2000,
};

struct PieSlice {
  int column = 0;
  FILLBUNDLE fill;
  double dataMin = 0.0;
  double dataMax = 0.0;
  int minRadius = 0;
  int maxRadius = 0;

  PieSlice();
  void CopyFrom(const PieSlice& source);  // the fill keeps its own wrapper
};

class PieMapData : public MapTypeData {
 public:
  explicit PieMapData(int numSlices);
  ~PieMapData() override;

  int GetVariableCount() const override { return numSlices; }
  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  void CopyFromRecord(const MapTypeData& source) override;
  // Every setting but the slices.
  void CopyFrom(const PieMapData& source);
  // CopyFrom and every slice; the source must not have more slices.
  void CopyWithSlices(const PieMapData& source);
  // Sets flag 0x1000 exactly when sizeMapping is 1.
  void SyncSizeMappingFlag();

  PieSlice* Slices() { return m_slices.get(); }
  const PieSlice* Slices() const { return m_slices.get(); }

  WORD flags = 0;
  int numSlices;
  int sizeMapping = 0;  // 0 the slices vary, 1 the radii vary, 2 both
  double rangeMin = 0.0;
  double rangeMax = 0.0;
  WORD offsetType = 0;
  int offsetX = 0;
  int offsetY = 0;
  LINEBUNDLE outline;
  FONTBUNDLE font;
  FILLBUNDLE wallFill;
  int minWallHeight = 20;
  int maxWallHeight = 50;
  int textOffset = 100;
  LINEBUNDLE leadLine;
  LINEENDSTYLE leadEnds;

 private:
  std::unique_ptr<PieSlice[]> m_slices;
};

// ---- Bar (103) -------------------------------------------------------------

enum : WORD {
  BAR_PROPORTIONAL = 0x0001,
  BAR_GLOBAL = 0x0002,
  BAR_SHADING = 0x0004,
  BAR_3D = 0x0008,
  BAR_ONE_SIDE_FILL = 0x0010,
  BAR_NEGATIVE = 0x0020,
  BAR_BASELINE = 0x0040,
  BAR_STACKED = 0x0080,
  BAR_HORIZONTAL = 0x0100,
  BAR_MARKS = 0x0200,
  BAR_DATA_TEXT = 0x0400,
  BAR_OLD_TEXT_CENTRED = 0x0800,  // files before 600: moved to the font
  BAR_TEXT_BAR_COLOR = 0x1000,
  BAR_ALIGN_HORZ_TEXT = 0x2000,
  BAR_LEAD_BAR_COLOR = 0x4000,
};

struct BarClass {
  int column = 0;
  int width = 0;
  int minHeight = 0;
  int maxHeight = 0;
  double dataMin;    // DBL_MAX until computed
  double dataMax;    // -DBL_MAX until computed
  double dataExtra;  // DBL_MAX until computed
  double baseValue = 0.0;
  double markIncrement = 0.0;
  int thickness = 0;
  FILLBUNDLE fill;

  BarClass();
  void CopyFrom(const BarClass& source);
};

class BarMapData : public MapTypeData {
 public:
  explicit BarMapData(int numBars);
  ~BarMapData() override;

  int GetVariableCount() const override { return numBars; }
  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  void CopyFromRecord(const MapTypeData& source) override;
  void CopyFrom(const BarMapData& source);
  void CopyWithClasses(const BarMapData& source);

  BarClass* Bars() { return m_bars.get(); }
  const BarClass* Bars() const { return m_bars.get(); }

  WORD flags = 0;
  int numBars;
  double rangeMin = 0.0;
  double rangeMax = 0.0;
  WORD offsetType = 0;
  int offsetX = 0;
  int offsetY = 0;
  LINEBUNDLE outline;
  LINEBUNDLE baseline;
  FILLBUNDLE baselineFill;
  FILLBUNDLE sideFill3D;
  int horzLead = 200;
  int vertLead = 200;
  FONTBUNDLE font;
  LINEBUNDLE leadLine;
  LINEENDSTYLE leadEnds;

 private:
  std::unique_ptr<BarClass[]> m_bars;
};

// ---- Line graph (107) ------------------------------------------------------

enum : WORD {
  LG_OLD_GLOBAL = 0x0001,       // files before 700: the variable's option 1
  LG_OLD_USER_LIMITS = 0x0002,  // files before 700: the variable's option 2
  LG_BASELINE = 0x0004,
  LG_BREAKLINE = 0x0008,
  LG_DESCENDING = 0x0010,
  LG_HORIZONTAL = 0x0020,
};

struct LineGraphColumn {
  double value = 0.0;
  double x = 0.0;
  double y = 0.0;
};
static_assert(sizeof(LineGraphColumn) == 24, "graph columns are 24-byte entries");

class LineGraphMapData : public MapTypeData {
 public:
  LineGraphMapData();
  ~LineGraphMapData() override;

  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  void CopyFromRecord(const MapTypeData& source) override;
  bool ReleaseBlocksForUndo() override;
  void CopyFrom(const LineGraphMapData& source);

  VariableSpec variable;
  WORD flags = 0;
  FILLBUNDLE fill;
  LINEBUNDLE line;
  FILLBUNDLE profileFill;
  LINEBUNDLE profileLine;
  int width = 0;
  int graphHeight = 0;
  int baseHeight = 0;
  LineGraphColumn* columns = nullptr;  // malloc block of numColumns entries
  int numColumns = 0;
  WORD offsetType = 0;
  int offsetX = 0;
  int offsetY = 0;
  LINEBUNDLE baseLine;
  LINEBUNDLE breakLine;
  double breakValue = 0.0;
  int breakIndex = 0;
  FILLBUNDLE negativeFill;
  LINEBUNDLE negativeLine;
};
