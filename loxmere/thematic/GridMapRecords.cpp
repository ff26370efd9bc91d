/*
 * Creates, copies, saves and loads the records of the gradient, contour and vector map types.
 * RegisterGridMapFormats ties each type number to a creator and a serializer; the serializer
 * writes the record in the slot, or creates one there and fills it from the archive. Both
 * directions must keep the same field order, and ThematicFileVersion decides which fields an older
 * file has and which get substitutes. The records own heap blocks, which CopyFrom duplicates or
 * drops, ReleaseBlocksForUndo hands over to undo and the destructors free. Clone builds on
 * CopyFrom and then merges line, fill and font styles into the target document.
 */
#include "thematic/GridMapRecords.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "afx/Archive.h"
#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "base/MemoryBlocks.h"
#include "base/UndoEntries.h"
#include "meshcraft/Data.h"
#include "objects/DisplayObject.h"
#include "core/Messages.h"
#include "thematic/RecordBlocks.h"
#include "thematic/RecordBytes.h"

namespace {

// The colour of a spectrum at a position: first and last node outside 0..1,
// else linear between the neighbouring nodes, each channel truncated.
COLORREF SpectrumColor(const ColorMap& map, double t) {
  int n = map.GetCount();
  const ColorNode* nodes = map.GetNodes();
  if (n <= 0 || !nodes) return 0;
  if (t <= 0.0) return nodes[0].color;
  if (t >= 1.0) return nodes[n - 1].color;
  // Finds the first node at or beyond t. The nodes must be in ascending order of position.
  int i = 0;
  while (i < n && nodes[i].position < t) ++i;
  if (i >= n) return nodes[n - 1].color;
  // An exact hit needs no mixing. i is 0 when t lies before the first node, which then has no left
  // neighbour.
  if (nodes[i].position == t || i == 0) return nodes[i].color;
  const ColorNode& a = nodes[i - 1];
  const ColorNode& b = nodes[i];
  // The loop stopped with a.position < t < b.position, so the divisor is positive even when other
  // nodes share a position.
  double f = (t - a.position) / (b.position - a.position);
  COLORREF result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int ca = static_cast<int>((a.color >> shift) & 0xFF);
    int cb = static_cast<int>((b.color >> shift) & 0xFF);
    // The cast truncates the change, not the sum: halfway from 0 to 255 gives 0 + 127 = 127, and
    // halfway from 255 to 0 gives 255 - 127 = 128.
    int c = ca == cb ? ca : ca + static_cast<int>(f * (cb - ca));
    result |= static_cast<COLORREF>(c & 0xFF) << shift;
  }
  return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared sub-records

int CopyUnivariateStats(GridSource* source, const grd::CData& data) {
  // The limits are stored as minimum and maximum pairs in the order X, Y, Z. The count, also the
  // return value, covers the active data points only.
  source->dataLimits[0] = data.XMinimum();
  source->dataLimits[1] = data.XMaximum();
  source->dataLimits[2] = data.YMinimum();
  source->dataLimits[3] = data.YMaximum();
  source->dataLimits[4] = data.ZMinimum();
  source->dataLimits[5] = data.ZMaximum();
  source->dataCount = data.nActive();
  return source->dataCount;
}

// The fields have no version test, so both lists must name them in the same order. Gradient
// records before version 700 use this block directly, without the grid source around it.
void SerializeGriddingOptions(GriddingOptions* o, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << o->searchRadius1 << o->searchRadius2 << o->searchAngle << o->noSearch << o->numSectors
       << o->dataPerSector << o->maxEmptySectors << o->minData << o->maxData << o->power
       << o->smoothing << o->anisotropyAngle << o->anisotropyRatio << o->drift << o->krigingType
       << o->maxResidual << o->maxIterations << o->internalTension << o->boundaryTension
       << o->relaxation << o->radius1 << o->radius2 << o->basisFunction << o->rSquared
       << o->quadraticNeighbours << o->weightNeighbours << o->dataMetric
       << o->localPolynomialOrder << o->xOrder << o->yOrder << o->totalOrder;
  } else {
    ar >> o->searchRadius1 >> o->searchRadius2 >> o->searchAngle >> o->noSearch >> o->numSectors >>
        o->dataPerSector >> o->maxEmptySectors >> o->minData >> o->maxData >> o->power >>
        o->smoothing >> o->anisotropyAngle >> o->anisotropyRatio >> o->drift >> o->krigingType >>
        o->maxResidual >> o->maxIterations >> o->internalTension >> o->boundaryTension >>
        o->relaxation >> o->radius1 >> o->radius2 >> o->basisFunction >> o->rSquared >>
        o->quadraticNeighbours >> o->weightNeighbours >> o->dataMetric >>
        o->localPolynomialOrder >> o->xOrder >> o->yOrder >> o->totalOrder;
  }
}

// Saves or loads the gridding settings shared by the three map types. dataLimits and dataCount are
// not stored, so a loaded source has none from the file.
void SerializeGridSource(GridSource* s, CArchive& ar) {
  if (ar.IsStoring()) {
    ar << s->method << s->rows << s->columns;
    WriteIntRect(ar, s->limits);
    ar << s->flag2 << s->flag3 << s->fileFormat;
    WriteArchiveString(ar, s->name1);
    WriteArchiveString(ar, s->name2);
    ar << s->allLayers;
    WriteBool(ar, s->flag4 != 0);
    s->grid.Serialize(ar);
    SerializeGriddingOptions(&s->options, ar);
    return;
  }
  const int version = ThematicFileVersion();
  ar >> s->method >> s->rows >> s->columns;
  ReadIntRect(ar, s->limits);
  ar >> s->flag2 >> s->flag3 >> s->fileFormat;
  ReadArchiveString(ar, s->name1);
  ReadArchiveString(ar, s->name2);
  ar >> s->allLayers;
  // flag4 came with version 704 and the grid with 703: a 703 file goes from allLayers straight to
  // the grid. A field the file lacks keeps the value it had in the new record.
  if (version >= 704) s->flag4 = ReadBool(ar) ? 1 : 0;
  if (version >= 703) s->grid.Serialize(ar);
  SerializeGriddingOptions(&s->options, ar);
  // flag2 and flag3 are read to keep the archive in step, but their stored values are dropped.
  // flag5 is not in the file and is set after each load.
  s->flag2 = 0;
  s->flag3 = 0;
  s->flag5 = 1;
}

// ---------------------------------------------------------------------------
// Gradient

GradientMapData::GradientMapData() : MapTypeData(MAPTYPE_GRADIENT) {}

// The blocks must belong to this record alone, which is why CopyFrom duplicates them instead of
// sharing pointers.
GradientMapData::~GradientMapData() {
  FreeIfSet(imagePixels);
  FreeIfSet(imageBlock1);
  FreeIfSet(imageBlock2);
}

GradientMapData* CreateGradientMapData() { return NewRecord<GradientMapData>(); }

// True only when the pixel block can hold width * height * 3 bytes, with no padding between rows.
// The product is computed in 64 bits: 30000 by 30000 needs 2,700,000,000 bytes, more than an int
// can hold.
bool GradientMapData::HasImage() const {
  return imagePixels && imageWidth > 0 && imageHeight > 0 &&
         static_cast<long long>(imageWidth) * imageHeight * 3 <= imagePixelsSize;
}

void GradientMapData::CopyFrom(const GradientMapData& s) {
  // Copying a record onto itself would free the pixels before they are duplicated.
  if (this == &s) return;
  CopyBase(s);
  source = s.source;
  flags = s.flags;
  variable = s.variable;
  colors.Copy(s.colors);
  cornerColor = s.cornerColor;
  imageWidth = s.imageWidth;
  imageHeight = s.imageHeight;
  imageValue1 = s.imageValue1;
  imageValue2 = s.imageValue2;
  imageByte = s.imageByte;
  FreeIfSet(imagePixels);
  imagePixels = CopyHeapBytes(s.imagePixels, s.imagePixelsSize);
  // The size follows the block: when no copy results, it becomes 0, so HasImage and the serializer
  // never see a size without pixels.
  imagePixelsSize = imagePixels ? s.imagePixelsSize : 0;
  FreeIfSet(imageBlock1);
  imageBlock1 = CopyHeapBytes(s.imageBlock1, s.imageBlock1Size);
  imageBlock1Size = imageBlock1 ? s.imageBlock1Size : 0;
  FreeIfSet(imageBlock2);
  imageBlock2 = CopyHeapBytes(s.imageBlock2, s.imageBlock2Size);
  imageBlock2Size = imageBlock2 ? s.imageBlock2Size : 0;
  imageRect = s.imageRect;
  imageItems = s.imageItems;
  imageValue = s.imageValue;
  colorMethod = s.colorMethod;
  imageRect2 = s.imageRect2;
  needsUpdate = s.needsUpdate;
  autoColorRange = s.autoColorRange;
}

void GradientMapData::CopyFromRecord(const MapTypeData& source) {
  CopyFrom(RecordOfType<GradientMapData>(source, MAPTYPE_GRADIENT));
}

// Gives the image blocks and colour nodes to the undo system instead of freeing them. The pointers
// end up null and the sizes 0, so the destructor does not free a block that undo now holds.
bool GradientMapData::ReleaseBlocksForUndo() {
  UndoableFree(&imagePixels);
  imagePixels = nullptr;
  imagePixelsSize = 0;
  UndoableFree(&imageBlock1);
  imageBlock1 = nullptr;
  imageBlock1Size = 0;
  UndoableFree(&imageBlock2);
  imageBlock2 = nullptr;
  imageBlock2Size = 0;
  colors.ReleaseNodesForUndo();
  return true;
}

// When storing, the slot must hold a gradient record, since the cast is not checked. When loading,
// the slot's old pointer is overwritten, not freed.
void SerializeGradientMapData(CArchive& ar, MapTypeData** slot) {
  if (ar.IsStoring()) {
    GradientMapData& r = *static_cast<GradientMapData*>(*slot);
    ar << r.flags;
    r.variable.Serialize(ar);
    SerializeGridSource(&r.source, ar);
    ar << static_cast<DWORD>(r.cornerColor);
    r.colors.Serialize(ar);
    ar << r.colorMethod << r.imageWidth << r.imageHeight;
    WriteStoredBlock(ar, r.imagePixels, r.imagePixelsSize);
    ar << r.imageValue1 << r.imageByte;
    WriteDoubleRect(ar, r.imageRect);
    // Run-time blocks: always written empty.
    WriteStoredBlock(ar, nullptr, 0);
    WriteStoredBlock(ar, nullptr, 0);
    return;
  }

  // The record is in the slot before the first read, so it stays reachable there if reading
  // throws.
  GradientMapData* r = CreateGradientMapData();
  *slot = r;
  const int version = ThematicFileVersion();
  ar >> r->flags;
  if (version >= 700) {
    r->variable.Serialize(ar);
    SerializeGridSource(&r->source, ar);
    r->cornerColor = ReadColor(ar);
  } else {
    // Before version 700 the variable and the grid source were not records of their own; the few
    // fields that existed are read singly.
    ar >> r->variable.column >> r->variable.userMin >> r->variable.userMax;
    r->cornerColor = ReadColor(ar);
    ar >> r->source.method >> r->source.rows >> r->source.columns;
    SerializeGriddingOptions(&r->source.options, ar);
    r->variable.options = 0;
    // Old files keep three settings as bits in flags. They move to the variable and the source and
    // are then cleared: flags 0x000B sets VAR_GLOBAL, VAR_USER_LIMITS and allLayers, and leaves
    // flags 0.
    if (r->flags & 0x0001) r->variable.options |= VAR_GLOBAL;
    if (r->flags & 0x0002) r->variable.options |= VAR_USER_LIMITS;
    r->source.allLayers = (r->flags & 0x0008) ? 1 : 0;
    r->flags &= static_cast<WORD>(~(0x0001 | 0x0002 | 0x0008));
    r->source.flag4 = 0;
  }
  r->colors.Serialize(ar);
  // colorMethod is stored from version 702 on; older records get method 1.
  if (version >= 702)
    ar >> r->colorMethod;
  else
    r->colorMethod = 1;
  ar >> r->imageWidth >> r->imageHeight;
  r->imagePixels = ReadStoredBlock(ar, INT_MAX, &r->imagePixelsSize);
  if (!r->imagePixels) r->imagePixelsSize = 0;
  // In these old files the source limits come after the pixel block, not within the grid source.
  if (version < 700) ReadIntRect(ar, r->source.limits);
  ar >> r->imageValue1 >> r->imageByte;
  ReadDoubleRect(ar, r->imageRect);
  // The two run-time blocks are read only to move the archive past them. The record's own pointers
  // stay null.
  FreeIfSet(ReadStoredBlock(ar, INT_MAX));
  FreeIfSet(ReadStoredBlock(ar, INT_MAX));
}

// ---------------------------------------------------------------------------
// Contour

ContourMapData::ContourMapData() : MapTypeData(MAPTYPE_CONTOUR) {
  // The bundles must be initialised before anything is copied or read into them, and the
  // destructor releases them again.
  InitDefaultLineBundle(&minLine);
  InitDefaultFillBundle(&minFill);
  InitDefaultFontBundle(&font);
  InitLineEndStyle(&hachureEnds);
}

ContourMapData::~ContourMapData() {
  // The curves go first through FreeCurves, because each has its own point block. labelData is an
  // object and needs delete, unlike the plain blocks.
  FreeCurves();
  FreeIfSet(labelPoints);
  delete labelData;
  ReleaseLineBundle(&minLine);
  ReleaseFillBundle(&minFill);
  ReleaseFontBundle(&font);
  ReleaseLabelFormat(&labelFormat);
}

ContourMapData* CreateContourMapData() { return NewRecord<ContourMapData>(); }

// Frees the point blocks before the array that holds their pointers. Calling it again is harmless,
// since curves is null and numCurves 0 afterwards.
void ContourMapData::FreeCurves() {
  if (curves) {
    for (int i = 0; i < numCurves; ++i) FreeIfSet(curves[i].points);
    FreeIfSet(curves);
  }
  curves = nullptr;
  numCurves = 0;
}

void ContourMapData::CopyFrom(const ContourMapData& s) {
  // Without this test a record copied onto itself would lose its curves and labels below.
  if (this == &s) return;
  CopyBase(s);
  source = s.source;
  variable = s.variable;
  value = s.value;
  flags = s.flags;
  smoothAmount = s.smoothAmount;
  blankStyle = s.blankStyle;
  levels = s.levels;
  minLevel = s.minLevel;
  maxLevel = s.maxLevel;
  interval = s.interval;
  // Bundles, label format and spectra go through their own copy functions; plain members are
  // assigned.
  CopyLineBundle(&minLine, &s.minLine);
  lineColors.Copy(s.lineColors);
  maxLineWidth = s.maxLineWidth;
  lineFirst = s.lineFirst;
  lineSet = s.lineSet;
  lineSkip = s.lineSkip;
  CopyFillBundle(&minFill, &s.minFill);
  fillFgColors.Copy(s.fillFgColors);
  fillBgColors.Copy(s.fillBgColors);
  fillFirst = s.fillFirst;
  fillSet = s.fillSet;
  fillSkip = s.fillSkip;
  CopyLabelFormat(&labelFormat, &s.labelFormat);
  curveTolerance = s.curveTolerance;
  labelLineDist = s.labelLineDist;
  labelEdgeDist = s.labelEdgeDist;
  CopyFontBundle(&font, &s.font);
  labelFirst = s.labelFirst;
  labelSet = s.labelSet;
  labelSkip = s.labelSkip;
  hachureLength = s.hachureLength;
  hachureEnds = s.hachureEnds;
  hachFirst = s.hachFirst;
  hachSet = s.hachSet;
  hachSkip = s.hachSkip;
  // The computed curves and labels are not copied: the map recomputes them.
  FreeCurves();
  FreeIfSet(labelPoints);
  labelPoints = nullptr;
  numLabelPoints = 0;
  delete labelData;
  labelData = nullptr;
  levelSourceType = s.levelSourceType;
  classMethod = s.classMethod;
  sdIncrement = s.sdIncrement;
  value2 = s.value2;
}

void ContourMapData::CopyFromRecord(const MapTypeData& source) {
  CopyFrom(RecordOfType<ContourMapData>(source, MAPTYPE_CONTOUR));
}

bool ContourMapData::ReleaseBlocksForUndo() {
  // The point blocks are handed over while the curve array can still be reached, then the array
  // itself. With curves null, FreeCurves does not look at numCurves, so the count may stay.
  if (curves) {
    for (int i = 0; i < numCurves; ++i) {
      UndoableFree(&curves[i].points);
      curves[i].points = nullptr;
    }
  }
  UndoableFree(&curves);
  curves = nullptr;
  UndoableFree(&labelPoints);
  labelPoints = nullptr;
  lineColors.ReleaseNodesForUndo();
  fillFgColors.ReleaseNodesForUndo();
  fillBgColors.ReleaseNodesForUndo();
  return true;
}

// Curves, label points and label data are not written, so a loaded record starts without them. The
// slot is used as in SerializeGradientMapData.
void SerializeContourMapData(CArchive& ar, MapTypeData** slot) {
  if (ar.IsStoring()) {
    ContourMapData& r = *static_cast<ContourMapData*>(*slot);
    ar << r.flags << r.smoothAmount << r.minLevel << r.maxLevel << r.interval;
    WriteLineBundle(ar, &r.minLine);
    ar << r.maxLineWidth << r.lineFirst << r.lineSet << r.lineSkip;
    WriteFillBundle(ar, &r.minFill);
    ar << r.fillFirst << r.fillSet << r.fillSkip;
    WriteLabelFormat(ar, &r.labelFormat);
    ar << r.curveTolerance << r.labelLineDist << r.labelEdgeDist;
    WriteFontBundle(ar, &r.font);
    ar << r.labelFirst << r.labelSet << r.labelSkip;
    WriteLineEnds(ar, r.hachureEnds);
    ar << r.hachureLength << r.hachFirst << r.hachSet << r.hachSkip;
    WriteLevelRecord(ar, r.blankStyle);
    ar << r.levelSourceType << r.classMethod << r.sdIncrement;
    WriteBool(ar, r.value2 != 0);
    r.variable.Serialize(ar);
    SerializeGridSource(&r.source, ar);
    r.lineColors.Serialize(ar);
    r.fillFgColors.Serialize(ar);
    r.fillBgColors.Serialize(ar);
    r.levels.Serialize(ar);
    return;
  }

  ContourMapData* r = CreateContourMapData();
  *slot = r;
  const int version = ThematicFileVersion();
  ar >> r->flags >> r->smoothAmount >> r->minLevel >> r->maxLevel >> r->interval;
  ReadLineBundle(ar, &r->minLine);
  ar >> r->maxLineWidth >> r->lineFirst >> r->lineSet >> r->lineSkip;
  ReadFillBundle(ar, &r->minFill);
  ar >> r->fillFirst >> r->fillSet >> r->fillSkip;
  ReadLabelFormat(ar, &r->labelFormat);
  ar >> r->curveTolerance >> r->labelLineDist >> r->labelEdgeDist;
  ReadFontBundle(ar, &r->font);
  ar >> r->labelFirst >> r->labelSet >> r->labelSkip;
  ReadLineEnds(ar, r->hachureEnds);
  ar >> r->hachureLength >> r->hachFirst >> r->hachSet >> r->hachSkip;
  ReadLevelRecord(ar, r->blankStyle);
  if (version >= 702) {
    ar >> r->levelSourceType >> r->classMethod >> r->sdIncrement;
    r->value2 = ReadBool(ar) ? 1 : 0;
  } else {
    // Files before version 702 have no level source or class method. They get class method 1 with
    // an increment of 1.0, and automatic levels are switched on in the flags just read.
    r->levelSourceType = 0;
    r->classMethod = 1;
    r->sdIncrement = 1.0;
    r->value2 = 0;
    r->flags |= CONTOUR_AUTO_LEVELS;
  }
  r->variable.Serialize(ar);
  SerializeGridSource(&r->source, ar);
  r->lineColors.Serialize(ar);
  r->fillFgColors.Serialize(ar);
  r->fillBgColors.Serialize(ar);
  // The spectra of these old files are set to the limits 0..1, whatever their own Serialize left
  // there. This has to follow the three reads.
  if (version < 702) {
    for (ColorMap* map : {&r->lineColors, &r->fillFgColors, &r->fillBgColors}) {
      map->dataMin = 0.0;
      map->dataMax = 1.0;
    }
  }
  r->levels.Serialize(ar);
}

// ---------------------------------------------------------------------------
// Vector

VectorMapData::VectorMapData() : MapTypeData(MAPTYPE_VECTOR) {
  InitDefaultLineBundle(&symbolLine);
  InitDefaultFillBundle(&symbolFill);
}

VectorMapData::~VectorMapData() {
  ReleaseLineBundle(&symbolLine);
  ReleaseFillBundle(&symbolFill);
}

VectorMapData* CreateVectorMapData() { return NewRecord<VectorMapData>(); }

void VectorMapData::CopyFrom(const VectorMapData& s) {
  if (this == &s) return;
  CopyBase(s);
  grid1 = s.grid1;
  grid2 = s.grid2;
  source = s.source;
  flags = s.flags;
  variable = s.variable;
  value = s.value;
  CopyLineBundle(&symbolLine, &s.symbolLine);
  CopyFillBundle(&symbolFill, &s.symbolFill);
  symbol = s.symbol;
  xFrequency = s.xFrequency;
  yFrequency = s.yFrequency;
  reverse = s.reverse;
  colorMethod = s.colorMethod;
  symbolOrigin = s.symbolOrigin;
  scaleMethod = s.scaleMethod;
  scaleValue1 = s.scaleValue1;
  scaleValue2 = s.scaleValue2;
  minHead = s.minHead;
  maxHead = s.maxHead;
  minShaft = s.minShaft;
  maxShaft = s.maxShaft;
  minWidth = s.minWidth;
  maxWidth = s.maxWidth;
  // The old class array is freed and its pointer cleared first, so that the table's CopyFrom does
  // not start with a pointer to freed memory.
  FreeIfSet(classes.classes);
  classes.classes = nullptr;
  classes.CopyFrom(s.classes);
  undefinedColor = s.undefinedColor;
  spectrumFollowsMagnitudes = s.spectrumFollowsMagnitudes;
}

void VectorMapData::CopyFromRecord(const MapTypeData& source) {
  CopyFrom(RecordOfType<VectorMapData>(source, MAPTYPE_VECTOR));
}

// Only the class colours and the class array are handed over; the line and fill bundles stay with
// the record.
bool VectorMapData::ReleaseBlocksForUndo() {
  classes.classColors.ReleaseNodesForUndo();
  UndoableFree(&classes.classes);
  classes.classes = nullptr;
  return true;
}

// Rebuilds the class array. With keep, the existing classes stay and new ones fill up to count,
// while a smaller count drops the last ones. Without keep, count is ignored and one empty class
// with class method 2 results.
void InitVectorClasses(VectorClassTable* table, int count, bool keep) {
  if (!keep) {
    table->classMethod = 2;
    count = 1;
  } else if (count <= 0 || count > kMaxValueClasses) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // The new array is allocated before the old one is freed, because kept classes are copied
  // across.
  auto* fresh = static_cast<ValueClass*>(CheckedMalloc(count * static_cast<int>(sizeof(ValueClass))));
  int old = table->classes ? table->numClasses : 0;
  for (int i = 0; i < count; ++i) {
    ValueClass& c = fresh[i];
    if (keep && i < old) {
      c = table->classes[i];
      continue;
    }
    c = ValueClass();
    // New classes take their colours evenly along the spectrum: with 5 classes, the third (i = 2)
    // is at 2 / 4 = 0.5. A single class uses position 0, which also avoids dividing by zero.
    double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
    // The reserved member carries the class colour, so classColors must be filled before this
    // function is called.
    c.reserved = static_cast<int>(SpectrumColor(table->classColors, t));
    std::snprintf(c.name, sizeof c.name, "Class %d", i + 1);
  }
  FreeIfSet(table->classes);
  table->classes = fresh;
  table->numClasses = static_cast<WORD>(count);
  if (!keep) {
    fresh[0].min = fresh[0].max = 0.0;
    fresh[0].percentage = 0.0;
    fresh[0].count = 0;
  }
}

void SerializeVectorMapData(CArchive& ar, MapTypeData** slot) {
  if (ar.IsStoring()) {
    VectorMapData& r = *static_cast<VectorMapData*>(*slot);
    ar << r.flags;
    WriteLineBundle(ar, &r.symbolLine);
    WriteFillBundle(ar, &r.symbolFill);
    ar << r.symbol << r.xFrequency << r.yFrequency;
    WriteBool(ar, r.reverse != 0);
    ar << r.symbolOrigin << r.scaleMethod << r.colorMethod << r.scaleValue1 << r.scaleValue2
       << r.minHead << r.maxHead << r.minShaft << r.maxShaft << r.minWidth << r.maxWidth
       << static_cast<DWORD>(r.undefinedColor);
    r.grid1.Serialize(ar);
    r.grid2.Serialize(ar);
    r.variable.Serialize(ar);
    SerializeGridSource(&r.source, ar);
    r.classes.Serialize(ar);
    return;
  }

  VectorMapData* r = CreateVectorMapData();
  *slot = r;
  const int version = ThematicFileVersion();
  ar >> r->flags;
  ReadLineBundle(ar, &r->symbolLine);
  ReadFillBundle(ar, &r->symbolFill);
  ar >> r->symbol >> r->xFrequency >> r->yFrequency;
  r->reverse = ReadBool(ar) ? 1 : 0;
  ar >> r->symbolOrigin >> r->scaleMethod >> r->colorMethod >> r->scaleValue1 >> r->scaleValue2 >>
      r->minHead >> r->maxHead >> r->minShaft >> r->maxShaft >> r->minWidth >> r->maxWidth;
  // Before version 702 this field was read as a yes or no value: anything but 0 becomes method 3,
  // and 0 becomes method 6. The test must come after the read above.
  if (version < 702) r->colorMethod = r->colorMethod != 0 ? 3 : 6;
  // undefinedColor directly follows maxWidth in the file, so it has to be read before the grids.
  if (version >= 702) r->undefinedColor = ReadColor(ar);
  if (version >= 703) {
    r->grid1.Serialize(ar);
    r->grid2.Serialize(ar);
  }
  r->variable.Serialize(ar);
  SerializeGridSource(&r->source, ar);
  if (version >= 702) {
    r->classes.Serialize(ar);
  } else {
    // Older files hold only the spectrum here, not the class table. It is read first, because the
    // single class made next takes its colour from the start of it.
    r->classes.classColors.Serialize(ar);
    InitVectorClasses(&r->classes, 1, false);
  }
}

// ---------------------------------------------------------------------------
// Copies for another document

MapTypeData* GradientMapData::Clone(const MapDocStyles*, MapDocStyles*) const {
  // A gradient record has no line, fill or font style to merge, so the two document arguments are
  // unused. The nodes and blocks are announced after CopyFrom, which is what allocates them.
  return CloneRecord<GradientMapData>([] { return CreateGradientMapData(); },
                                      [&](GradientMapData* copy) {
    copy->CopyFrom(*this);
    copy->colors.AnnounceNewNodes();
    AnnounceNewBlock(&copy->imagePixels);
    AnnounceNewBlock(&copy->imageBlock1);
    AnnounceNewBlock(&copy->imageBlock2);
  });
}

MapTypeData* ContourMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const {
  return CloneRecord<ContourMapData>([] { return CreateContourMapData(); },
                                     [&](ContourMapData* copy) {
    copy->CopyFrom(*this);
    copy->lineColors.AnnounceNewNodes();
    copy->fillFgColors.AnnounceNewNodes();
    copy->fillBgColors.AnnounceNewNodes();
    MergeFont(&copy->font, source, target);
    MergeFillPattern(&copy->minFill, source, target);
    MergeLineStyle(&copy->minLine, source, target);
    // Besides the minimum line and fill, the blank style and every level have a line and a fill of
    // their own. Each has to be merged, or it would still refer to the source document's styles.
    MergeLineStyle(&copy->blankStyle.line, source, target);
    MergeFillPattern(&copy->blankStyle.fill, source, target);
    for (int i = 0; i < copy->levels.GetCount(); ++i) {
      MergeLineStyle(&copy->levels[i].line, source, target);
      MergeFillPattern(&copy->levels[i].fill, source, target);
    }
  });
}

// Works like the contour copy, but the styles are just the symbol's fill and line. The class array
// is announced as a new block along with the class colours.
MapTypeData* VectorMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const {
  return CloneRecord<VectorMapData>([] { return CreateVectorMapData(); }, [&](VectorMapData* copy) {
    copy->CopyFrom(*this);
    copy->classes.classColors.AnnounceNewNodes();
    AnnounceNewBlock(&copy->classes.classes);
    MergeFillPattern(&copy->symbolFill, source, target);
    MergeLineStyle(&copy->symbolLine, source, target);
  });
}

// ---------------------------------------------------------------------------

void RegisterGridMapFormats() {
  // The creators ignore their int argument, as each type has one kind of record. A type's creator
  // and serializer must belong together, because the serializer casts the slot's record without a
  // check.
  RegisterMapTypeFormat(
      MAPTYPE_GRADIENT, [](int) -> MapTypeData* { return CreateGradientMapData(); },
      SerializeGradientMapData);
  RegisterMapTypeFormat(
      MAPTYPE_CONTOUR, [](int) -> MapTypeData* { return CreateContourMapData(); },
      SerializeContourMapData);
  RegisterMapTypeFormat(
      MAPTYPE_VECTOR, [](int) -> MapTypeData* { return CreateVectorMapData(); },
      SerializeVectorMapData);
}
