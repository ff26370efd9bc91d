// The parameter records of the prism (type code 105), pin (106) and
// territory (110) maps, their sub-records and their stored forms.
#pragma once

#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/CString.h"
#include "geom/Rect.h"
#include "thematic/ColorMap.h"
#include "thematic/MapTypeData.h"
#include "thematic/SharedRecords.h"
#include "win/win.h"

// ---- Prism ------------------------------------------------------------------

// The texture bitmap of a prism map in its packed device-independent form:
// the 40-byte BITMAPINFOHEADER, the colour table and the pixel bits.
class CTextureImage {
 public:
  // Takes a copy of a packed bitmap; false (image unchanged) when the
  // header does not describe a bitmap that fits into `bytes`.
  bool SetPackedDib(const void* data, size_t bytes);
  const BYTE* GetPackedDib() const { return m_dib.data(); }
  size_t GetPackedDibSize() const { return m_dib.size(); }
  int GetWidth() const;
  int GetHeight() const;
  int GetBitCount() const;

  // The byte size of the packed bitmap that a header describes: header,
  // colour table (biClrUsed entries, or 2^biBitCount up to 8 bits when
  // biClrUsed is 0) and bits (biSizeImage, or the rows of the width rounded
  // to 32 bits times the height). 0 when the header is not that of a
  // bitmap (sizes out of range, unknown bit count).
  static size_t PackedDibSize(const void* header, size_t available);

 private:
  std::vector<BYTE> m_dib;
};

enum : int { PRISM_TEXTURE_DEFAULT_FLAGS = 7 };

struct PrismTexture {
  int flags = 0;
  FILLBUNDLE pattern;
  char bitmapFile[256] = {};
  CTextureImage* bitmap = nullptr;  // owned; null when none
  int value1 = 0;
  int value2 = 0;
  void* block = nullptr;  // owned malloc block of blockSize bytes
  int blockSize = 0;

  PrismTexture();
  PrismTexture(const PrismTexture&) = delete;
  PrismTexture& operator=(const PrismTexture&) = delete;
  ~PrismTexture() { Release(); }

  // No bitmap, no block, empty file name (what they held is not freed).
  void Clear();
  // Destroys the bitmap and frees the block, then clears.
  void Release();
  // Every field; the copy gets its own image and block.
  void CopyFrom(const PrismTexture& source);
};

// Prism flags
enum : WORD {
  PRISM_PERSPECTIVE = 0x0004,
  PRISM_KEEP = 0x0010,
  PRISM_BEHIND_BASEMAP = 0x0020,
  PRISM_PYRAMIDS = 0x0040,
  PRISM_STACK_VECTOR = 0x0080,
  PRISM_BOUNDING_BOX = 0x0100,
  PRISM_MIN_HEIGHT_IS_ZERO = 0x0400,
};

class PrismMapData : public MapTypeData {
 public:
  PrismMapData();
  ~PrismMapData() override;

  void CopyFrom(const PrismMapData& source);
  void CopyFromRecord(const MapTypeData& source) override;
  // A copy for another document: its new blocks announced to the undo
  // journal and its bundles re-indexed into the target document's tables.
  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  bool ReleaseBlocksForUndo() override;
  // Clears the material values to zeros.
  void ClearMaterial();

  VariableSpec variable;
  WORD flags = 0;
  WORD zMin = 0;
  WORD zMax = 0;
  WORD vectorOffset = 0;
  WORD rotation = 0;
  WORD tilt = 0;
  WORD distance = 0;
  int percent = 75;
  double horzLight = 0.0;
  double vertLight = 0.0;
  // Material
  COLORREF materialColor1 = 0;
  COLORREF materialColor2 = 0;
  COLORREF undefinedColor = 0;
  WORD materialFlags = 0;
  int materialValue1 = 0;
  int materialValue2 = 0;
  int materialValue3 = 0;
  double materialValue4 = 0.0;
  COLORREF edgeColor = 0;
  double materialValue5 = 0.0;
  int colorMethod = 0;
  ColorMap heightColors;
  PrismTexture texture;
  ClassTable colorClasses;
  // View state of the three-dimensional drawing
  RECT viewRect = {0, 0, 0, 0};
  int viewValue1 = 0;
  BYTE viewValue2 = 0;
  void* viewBlock1 = nullptr;  // owned malloc blocks (never stored)
  int viewBlock1Size = 0;
  void* viewBlock2 = nullptr;
  int viewBlock2Size = 0;
  GRECT viewExtent = {0, 0, 0, 0};
  int viewValue3 = 0;
  int viewValue4 = 0;
  RECT viewRect2 = {0, 0, 0, 0};
};

// ---- Pin --------------------------------------------------------------------

struct MarkerClass {
  WORD lead = 0;
  double min = 0.0;
  double max = 0.0;
  double percentage = 0.0;
  int count = 0;
  MARKERBUNDLE marker;
  char name[32] = {};
};

constexpr int kStoredPinClassBytes = 96;  // the stored size of one class in the block size field

class PinMapData : public MapTypeData {
 public:
  PinMapData();
  ~PinMapData() override;

  void CopyFrom(const PinMapData& source);
  void CopyFromRecord(const MapTypeData& source) override;
  // A copy for another document: its new blocks announced to the undo
  // journal and its bundles re-indexed into the target document's tables.
  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  bool ReleaseBlocksForUndo() override;
  // Replaces the class array by n new classes (n = 0: none).
  void AllocClasses(int n);
  void FreeClasses();

  WORD flags = 0;
  int varColumn = 0;
  int labelColumn = 0;
  int xColumn = 0;
  int yColumn = 0;
  int symbolColumn = -1;
  int frequency = 0;
  int symbolAngle = 0;
  int labelAngle = 0;
  WORD offsetType = 0;
  int offsetX = 0;
  int offsetY = 0;
  FONTBUNDLE font;
  LABELFORMAT labelFormat;
  BYTE append = 0;
  int pinMethod = 0;
  int coordUnits = 14;
  double sdIncrement = 1.0;
  int classMethod = 0;
  WORD numClasses = 0;
  MarkerClass* classes = nullptr;  // malloc block of numClasses entries
  int attrib1Column = 0;
  int attrib2Column = 0;
  int hyperlinkColumn = 0;
  int symbolAngleColumn = 0;
  int conditionColumn = 0;
  int conditionOp = 0;
  CString conditionText;
  CProjection projection;
  BYTE flag1 = 0;
  BYTE flag2 = 0;
  BYTE flag3 = 0;
  int locMethod = 0;
  BYTE scaleMap = 0;
};

// The document's own projection, which pin records of files before 700
// take for their data file's coordinate system. The document reader makes
// one current for the length of a load; without one such pins get no
// projection (type -1).
class PinLegacyProjectionScope {
 public:
  explicit PinLegacyProjectionScope(const CProjection* documentProjection);
  ~PinLegacyProjectionScope();
  PinLegacyProjectionScope(const PinLegacyProjectionScope&) = delete;
  PinLegacyProjectionScope& operator=(const PinLegacyProjectionScope&) = delete;

 private:
  const CProjection* m_previous;
};

// ---- Territory --------------------------------------------------------------

constexpr int kTerritoryVariables = 20;
constexpr int kTerritoryStats = 7;
constexpr int kMaxTerritories = 1000;
constexpr int kStoredTerritoryBytes = 1368;  // the stored size of one territory in the block size field

struct TerritoryRecord {
  FILLBUNDLE fill;
  TerritoryStatistics stats[kTerritoryVariables];
  char name[32] = {};
  RECT extent = {0, 0, 0, 0};  // union of its objects' bounds
  double value1 = 0.0;         // sums of the objects' information values 9 and 10
  double value2 = 0.0;
};

struct TerritoryClass {
  double min = 0.0;
  double max = 0.0;
  double percentage = 0.0;
  // Objects in the class: wide in memory; the document keeps a 16-bit word
  // (at most 65 535) and the counts are recomputed after loading.
  int count = 0;
  char name[38] = {};
};

class TerritoryMapData : public MapTypeData {
 public:
  TerritoryMapData();
  ~TerritoryMapData() override;

  void CopyFrom(const TerritoryMapData& source);
  void CopyFromRecord(const MapTypeData& source) override;
  // A copy for another document: its new blocks announced to the undo
  // journal and its bundles re-indexed into the target document's tables.
  MapTypeData* Clone(const MapDocStyles* source, MapDocStyles* target) const override;
  bool ReleaseBlocksForUndo() override;
  int GetVariableCount() const override { return numVariables; }
  // Replace the arrays by n new entries (n = 0: none).
  void AllocTerritories(int n);
  void FreeTerritories();
  void AllocClasses(int n);
  void FreeClasses();

  WORD flags = 0;
  int numVariables = 0;
  int columns[kTerritoryVariables] = {};
  WORD statsOption = 0;  // statsShown entries in use (and stored)
  WORD statsShown[kTerritoryStats] = {};
  FILLBUNDLE patternFill;
  ColorMap fgSpectrum;
  ColorMap bgSpectrum;
  int index = -1;
  int numTerritories = 0;
  TerritoryRecord* territories = nullptr;  // malloc block of numTerritories entries
  BYTE flag1 = 0;
  BYTE flag2 = 0;
  int classVarColumn = 0;
  int numClasses = 0;
  TerritoryClass* classes = nullptr;  // malloc block of numClasses entries
  int classMethod = 0;
  double sdIncrement = 1.0;
  WORD drawType = 0;
  int symbolWidth = 0;
  FILLBUNDLE undefinedFill;
};

// ---- Stored forms -----------------------------------------------------------
//
// Bodies as the document file holds them for each file version; storing
// writes the current layout (704). Counts beyond the limits of the records
// (classes 0..100, territories 0..1000, variables 0..20, shown statistics
// 0..7) mark a damaged file and are refused with the archive exception.
void SerializePrismMapData(CArchive& ar, MapTypeData** slot);
void SerializePinMapData(CArchive& ar, MapTypeData** slot);
void SerializeTerritoryMapData(CArchive& ar, MapTypeData** slot);
// The texture bitmap: DWORD byte count and the compressed packed bitmap, or
// 0 without a bitmap.
void SerializePrismTexture(CArchive& ar, CTextureImage** bitmap);
