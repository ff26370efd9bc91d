// The parameter records of the grid-based maps: gradient (type code 109),
// contour (112) and vector (113), the gridding options and the grid source
// they share, and their stored forms.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/CString.h"
#include "geom/Rect.h"
#include "thematic/ColorMap.h"
#include "thematic/LevelTable.h"
#include "thematic/MapGrid.h"
#include "thematic/MapTypeData.h"
#include "thematic/SharedRecords.h"
#include "win/win.h"

class CArchive;
namespace grd {
class CData;
}

// The options handed to the gridding library.
struct GriddingOptions {
  int noSearch = 0;  // the search flag: 0 every datum, 1 search the ellipse's sectors
  double searchAngle = 0.0;
  double searchRadius1 = 1.0;
  double searchRadius2 = 1.0;
  int numSectors = 1;
  int dataPerSector = 1;
  int maxEmptySectors = 1;
  int minData = 1;
  int maxData = 1;
  double power = 2.0;
  double smoothing = 0.0;
  double anisotropyAngle = 0.0;
  double anisotropyRatio = 1.0;
  int drift = 0;
  int krigingType = 0;
  double maxResidual = 1.0;
  int maxIterations = 10000;
  double internalTension = 0.0;
  double boundaryTension = 0.0;
  double relaxation = 1.0;
  double radius1 = 1.0;
  double radius2 = 1.0;
  int basisFunction = 2;
  double rSquared = 1.0;
  int quadraticNeighbours = 13;
  int weightNeighbours = 19;
  int dataMetric = 15;
  int localPolynomialOrder = 1;
  int xOrder = 1;
  int yOrder = 1;
  int totalOrder = 1;
};

// The gridding method, the grid size and options, the grid computed and
// the statistics of the data gridded.
struct GridSource {
  int method = 0;
  int rows = 0;
  int columns = 0;
  GriddingOptions options;
  RECT limits = {0, 0, 0, 0};
  CMapGrid grid;
  BYTE allLayers = 0;
  BYTE flag2 = 0;  // write the grid file after the next successful gridding
  CString name1;   // the grid file
  int fileFormat = 2;
  BYTE flag3 = 0;  // write the triangles after the next successful gridding
  CString name2;   // the triangles file
  BYTE flag4 = 0;  // keep the options when the data change
  BYTE flag5 = 1;  // the options changed since the last successful gridding
  double dataLimits[6] = {};  // X min, X max, Y min, Y max, Z min, Z max
  int dataCount = 0;
  // Checksum of the data last read (run time only, never stored): a value
  // changed inside the old range regrids too.
  std::uint64_t dataChecksum = 0;
};

// Fills dataLimits and dataCount from the univariate statistics of the data
// set (computed first when the set has not done so); returns the count.
int CopyUnivariateStats(GridSource* source, const grd::CData& data);

// Stored forms of the two shared sub-records (the archive's mode decides).
// Reading a grid source leaves flag2 and flag3 at 0 and flag5 at 1.
void SerializeGriddingOptions(GriddingOptions* options, CArchive& ar);
void SerializeGridSource(GridSource* source, CArchive& ar);

// ---- Gradient ---------------------------------------------------------------

// The finished picture of a gradient map (made on the user-interface
// thread, shared by drawing passes, never stored).
struct GradientImage;

struct GradientImageItem {
  BYTE bytes[64] = {};
};

class GradientMapData : public MapTypeData {
 public:
  GradientMapData();
  ~GradientMapData() override;

  void CopyFrom(const GradientMapData& source);
  void CopyFromRecord(const MapTypeData& source) override;
  // A copy for another document: its new blocks announced to the undo
  // journal and its bundles re-indexed into the target document's tables.
  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  bool ReleaseBlocksForUndo() override;
  bool UsesAllLayers() const override { return source.allLayers != 0; }
  // True when the image block holds imageWidth x imageHeight pixels.
  bool HasImage() const;

  GridSource source;
  WORD flags = 0;
  VariableSpec variable;
  ColorMap colors;
  COLORREF cornerColor = 0;
  // The image: imageWidth x imageHeight pixels of 3 bytes (red, green,
  // blue) row after row in imagePixels.
  int imageWidth = 0;
  int imageHeight = 0;
  int imageValue1 = 0;
  int imageValue2 = 0;
  BYTE imageByte = 0;
  void* imagePixels = nullptr;  // owned malloc blocks
  int imagePixelsSize = 0;
  void* imageBlock1 = nullptr;  // run-time blocks, never stored
  int imageBlock1Size = 0;
  void* imageBlock2 = nullptr;
  int imageBlock2Size = 0;
  GRECT imageRect = {0, 0, 0, 0};
  std::vector<GradientImageItem> imageItems;
  int imageValue = 0;
  int colorMethod = 0;
  GRECT imageRect2 = {0, 0, 0, 0};
  int needsUpdate = 1;
  std::shared_ptr<const GradientImage> picture;
  // the spectrum's data range follows the colour mapping method when the
  // map is built outside a script (run time only, never stored)
  BYTE autoColorRange = 1;
};

// ---- Contour ----------------------------------------------------------------

// Contour flags
enum : WORD {
  CONTOUR_FILL = 0x0001,
  CONTOUR_SMOOTH = 0x0002,
  CONTOUR_HACHURE_DIR = 0x0004,
  CONTOUR_LINE_TYPE = 0x0008,
  CONTOUR_LABELS_UPRIGHT = 0x0010,
  CONTOUR_HACHURE_ALL = 0x0020,
  CONTOUR_SOLID_HACHURES = 0x0040,
  CONTOUR_MIN_HACHURE_WIDTH = 0x0080,
  CONTOUR_ON_TOP = 0x0100,
  CONTOUR_LIMIT_TO_AREA = 0x0200,
  CONTOUR_BOX = 0x0400,
  CONTOUR_KEEP = 0x0800,
  CONTOUR_AUTO_LEVELS = 0x1000,
};

// One computed contour curve with its own point block.
struct ContourCurve {
  int level = 0;
  int numPoints = 0;
  GPOINT* points = nullptr;  // malloc block of numPoints points
};

// The traced lines, filled bands and placed labels of a contour map, made
// by the contour map and never stored. Shared and never changed once made:
// a drawing copy of the record and an undo step keep theirs alive.
struct ContourContents;

// The computed label placement (made and read by the contour map).
class ContourLabelData {
 public:
  virtual ~ContourLabelData() = default;
};

class ContourMapData : public MapTypeData {
 public:
  ContourMapData();
  ~ContourMapData() override;

  // Every setting; the copy starts without computed curves and labels.
  void CopyFrom(const ContourMapData& source);
  void CopyFromRecord(const MapTypeData& source) override;
  // A copy for another document: its new blocks announced to the undo
  // journal and its bundles re-indexed into the target document's tables.
  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  bool ReleaseBlocksForUndo() override;
  bool UsesAllLayers() const override { return source.allLayers != 0; }
  // Frees every curve's points and the curve array; numCurves becomes 0.
  void FreeCurves();

  GridSource source;
  VariableSpec variable;
  WORD value = 0;
  WORD flags = 0;
  int smoothAmount = 0;
  LevelRecord blankStyle;
  CLevelTable levels;
  double minLevel = 0.0;
  double maxLevel = 0.0;
  double interval = 0.0;
  LINEBUNDLE minLine;
  ColorMap lineColors;
  int maxLineWidth = 0;
  int lineFirst = 0;
  int lineSet = 0;
  int lineSkip = 0;
  FILLBUNDLE minFill;
  ColorMap fillFgColors;
  ColorMap fillBgColors;
  int fillFirst = 1;
  int fillSet = 0;
  int fillSkip = 0;
  LABELFORMAT labelFormat;
  double curveTolerance = 0.0;
  int labelLineDist = 0;
  int labelEdgeDist = 0;
  FONTBUNDLE font;
  int labelFirst = 1;
  int labelSet = 0;
  int labelSkip = 0;
  int hachureLength = 0;
  LINEENDSTYLE hachureEnds;
  int hachFirst = 1;
  int hachSet = 0;
  int hachSkip = 0;
  int numCurves = 0;
  ContourCurve* curves = nullptr;  // malloc block of numCurves curves
  ContourLabelData* labelData = nullptr;
  int numLabelPoints = 0;
  GPOINT* labelPoints = nullptr;  // malloc block
  int levelSourceType = 0;
  int classMethod = 0;
  double sdIncrement = 1.0;
  int value2 = 0;
  std::shared_ptr<const ContourContents> contents;
};

// ---- Vector -----------------------------------------------------------------

class VectorMapData : public MapTypeData {
 public:
  VectorMapData();
  ~VectorMapData() override;

  void CopyFrom(const VectorMapData& source);
  void CopyFromRecord(const MapTypeData& source) override;
  // A copy for another document: its new blocks announced to the undo
  // journal and its bundles re-indexed into the target document's tables.
  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  bool ReleaseBlocksForUndo() override;
  bool UsesAllLayers() const override { return source.allLayers != 0; }

  CMapGrid grid1;
  CMapGrid grid2;
  GridSource source;
  WORD flags = 0;
  VariableSpec variable;
  int value = 0;
  LINEBUNDLE symbolLine;
  FILLBUNDLE symbolFill;
  int symbol = 0;
  int xFrequency = 10;
  int yFrequency = 10;
  BYTE reverse = 0;
  int colorMethod = 0;
  int symbolOrigin = 0;
  int scaleMethod = 0;
  double scaleValue1 = 0.0;
  double scaleValue2 = 1.0;
  int minHead = 0;
  int maxHead = 0;
  int minShaft = 0;
  int maxShaft = 0;
  int minWidth = 0;
  int maxWidth = 0;
  VectorClassTable classes;
  COLORREF undefinedColor = 0;
  // the spectrum's data range follows the magnitudes when the grids are
  // computed outside a script (run time only, never stored)
  BYTE spectrumFollowsMagnitudes = 1;
};

// Makes the colour classes of a vector class table anew for count classes:
// with keep the existing classes stay (count 0 is then an internal error);
// without it the method becomes 2 (user defined) and there is one class with
// limits 0 and 0. New classes are named "Class %d" (from 1), have limits 0
// and 0 and take the spectrum's colour at i / (count - 1) (in the class's
// reserved word).
void InitVectorClasses(VectorClassTable* table, int count, bool keep);

// ---- Stored forms -----------------------------------------------------------
void SerializeGradientMapData(CArchive& ar, MapTypeData** slot);
void SerializeContourMapData(CArchive& ar, MapTypeData** slot);
void SerializeVectorMapData(CArchive& ar, MapTypeData** slot);
