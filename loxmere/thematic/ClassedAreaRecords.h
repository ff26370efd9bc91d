// Parameter records of the classed-area maps: hatch (classed fills and
// proportional circles or squares), dot density, flow lines and circle
// cartograms. Page lengths are thousandths of an inch.
#pragma once

#include <memory>

#include "VoDivUze3/Attrib.h"
#include "thematic/ColorMap.h"
#include "thematic/MapTypeData.h"

class DisplayObject;

// ---- Hatch (100) -----------------------------------------------------------

enum : BYTE { HATCH_CLASS_VALUE = 0, HATCH_CLASS_NO_DATA = 1, HATCH_CLASS_ALL_OTHERS = 2 };
constexpr int kMaxHatchRanges = 100;
constexpr int kMaxHatchExtraClasses = 2;

struct HatchClass {
  BYTE classFlags = HATCH_CLASS_VALUE;
  double min = 0.0;  // inclusive
  double max = 0.0;  // exclusive
  float percentage = 0.0f;
  WORD count = 0;
  FILLBUNDLE fill;
  char name[32] = {};

  HatchClass();  // an empty name and the default fill without wrapper
  // Copies every field; the fill keeps its own wrapper.
  void CopyFrom(const HatchClass& source);
};

class HatchMapData : public MapTypeData {
 public:
  explicit HatchMapData(int numClasses);
  ~HatchMapData() override;

  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  void CopyFromRecord(const MapTypeData& source) override;
  bool ReleaseBlocksForUndo() override;
  // Every setting but the classes.
  void CopyFrom(const HatchMapData& source);
  // CopyFrom and every class of the source; the source must not have more
  // classes than this record (an internal error otherwise).
  void CopyWithClasses(const HatchMapData& source);
  // Sets numRanges and numExtraClasses (their sum must be the class count)
  // and marks the special classes after the value classes: the first extra
  // class "No Data", the second "All Others".
  void SetClassCounts(int ranges, int extraClasses);

  int GetClassCount() const { return m_numClasses; }
  HatchClass* Classes() { return m_classes.get(); }
  const HatchClass* Classes() const { return m_classes.get(); }

  BYTE flags = 0;
  int varColumn = 0;
  WORD rangeType = 0;  // classification method 0-4 (2 user defined)
  WORD drawType = 0;   // 0 fill the areas, 1 circles, 2 squares
  int symbolWidth = 0;
  int numRanges = 0;
  int numExtraClasses = 0;
  double sdIncrement = 1.0;
  FILLBUNDLE patternFill;
  ColorMap fgSpectrum;
  ColorMap bgSpectrum;

 private:
  int m_numClasses;
  std::unique_ptr<HatchClass[]> m_classes;
};

// A free-standing array of n hatch classes (empty fills and names) for the
// class-file reader, and its release.
HatchClass* AllocFillClassArray(int n);
void FreeFillClassArray(int n, HatchClass* classes);

// ---- Dot density (101) -------------------------------------------------------

class DensityMapData : public MapTypeData {
 public:
  DensityMapData();
  ~DensityMapData() override;

  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  void CopyFromRecord(const MapTypeData& source) override;
  void CopyFrom(const DensityMapData& source);

  BYTE flags = 0;
  int varColumn = 0;
  MARKERBUNDLE dotSymbol;  // size 0
  int dotSum = 1000;
  int maxDots = 0;
  double dotValue = 0.0;
  COLORREF negativeFillColor = 0;
  COLORREF negativeEdgeColor = 0;
};

// ---- Flow (108) ------------------------------------------------------------

constexpr int kMaxFlowClasses = 100;

struct FlowClass {
  double min = 0.0;
  double max = 0.0;
  double percentage = 0.0;
  WORD count = 0;
  LINEBUNDLE line;
  LINEENDSTYLE lineEnds;
  int endOffset = 0;
  int shape = 0;  // flow shape type
  double bulge = 0.0;
  FONTBUNDLE font;
  int textOffset = 0;
  LINEBUNDLE leadLine;
  LINEENDSTYLE leadEnds;
  char name[38] = {};

  FlowClass();
  void CopyFrom(const FlowClass& source);
  void ReleaseWrappers();
};

class FlowMapData : public MapTypeData {
 public:
  FlowMapData();
  ~FlowMapData() override;

  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  void CopyFromRecord(const MapTypeData& source) override;
  // Hands the class array to the undo journal.
  bool ReleaseBlocksForUndo() override;
  // Every setting; the class array is duplicated (wrappers cleared).
  void CopyFrom(const FlowMapData& source);
  // A new class array of n default classes in place of the current one
  // (freed); n = 0 leaves none.
  void AllocClasses(int n);

  BYTE flags = 0;
  int varColumn = 0;
  int minWidth = 0;
  int maxWidth = 0;
  int flowMethod = 0;    // 0 overlay a curve, 1 connect the ends
  int endColumnPID = 0;
  int dataMethod = 0;    // 0 proportional widths, 1 widths by classes
  int labelType = 2;     // 0 ID, 1 value, 2 both
  double sdIncrement = 1.0;
  int classMethod = 0;
  WORD numClasses = 0;
  FlowClass* classes = nullptr;  // malloc block of numClasses entries
};

// ---- Cartogram (111) -------------------------------------------------------

// One computed circle (48 bytes). The area link is rebuilt by the cartogram
// before it first draws; it is never taken from a file.
struct CartogramCircle {
  double originX = 0.0;  // centre of the area's bounding rectangle
  double originY = 0.0;
  double centreX = 0.0;  // current centre of the circle
  double centreY = 0.0;
  double scale = 0.0;
  DisplayObject* area = nullptr;
};
static_assert(sizeof(CartogramCircle) == 48, "cartogram circles are 48-byte entries");

class CartogramMapData : public MapTypeData {
 public:
  CartogramMapData();
  ~CartogramMapData() override;

  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  void CopyFromRecord(const MapTypeData& source) override;
  bool ReleaseBlocksForUndo() override;
  void CopyFrom(const CartogramMapData& source);

  WORD flags = 0;
  int varColumn = 0;
  double rangeMin = 0.0;
  double rangeMax = 0.0;
  BYTE absoluteValues = 1;
  LINEBUNDLE line;
  FILLBUNDLE fill;
  double leapForce = 0.25;
  double arRatio = 0.4;
  int passes = 500;
  CartogramCircle* circles = nullptr;  // malloc block of numCircles entries
  int numCircles = 0;
  int needsRelink = 1;
};
