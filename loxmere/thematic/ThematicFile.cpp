/*
 * Stores and loads thematic map records and posted-data settings, converting older layouts while
 * reading. SerializeMapTypeData handles the frame and finds the body function by type code in the
 * format table, which RegisterClassedAreaAndChartFormats fills for the types here. Each body
 * function stores from its slot or creates a record there and fills it. The stream carries no
 * field names, so the order of reads must match the order of writes for each version. Counts are
 * checked before they size a record.
 */
#include "thematic/ThematicFile.h"

#include <vector>

#include "afx/afx.h"
#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "base/MemoryBlocks.h"
#include "core/Messages.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/PostSettings.h"
#include "thematic/RecordBlocks.h"
#include "thematic/SharedRecords.h"

// Lets the SerializeAs template in the header ask for the direction while CArchive is only forward
// declared there.
bool ArchiveIsStoring(const CArchive& ar) { return ar.IsStoring(); }

// Reached from SerializeAs when storing a record whose class does not match the body function
// registered for its type code.
void ThrowWrongRecordType()
{
  SET_ERRLOC();
  ThrowError(-1);
}

namespace {

// Defaults of fields that files before 500 lack.
void InitOldFaceFill(FILLBUNDLE* fill)
{
  vkc::InitFillBundle(fill, 0xB3B3B3, 0xFFFFFF, 2, vkc::FP_SOLID, 1.0, 2);
}

void InitOldLine(LINEBUNDLE* line) { vkc::InitLineBundle(line, 0, 0, 0); }

WORD ReadFlagsWord(CArchive& ar, int version)
{
  if (version >= 500) {
    WORD w = 0;
    ar >> w;
    return w;
  }
  // Files before 500 hold the flags in one byte; widening it leaves the upper eight bits zero.
  BYTE b = 0;
  ar >> b;
  return b;
}

// Reads the flags and the variable count that open a pie or bar record and
// makes the record, put in `slot` at once so that a later failure frees it.
template <class Record>
Record* ReadChartHead(CArchive& ar, int version, Record** slot, Record* (*create)(int))
{
  WORD flags = ReadFlagsWord(ar, version);
  // The count is checked before create uses it to size the record, so a damaged count fails while
  // there is still nothing to free.
  int count = CheckCount(ReadInt(ar), 0, kMaxChartVariables);
  Record* r = create(count);
  *slot = r;
  // The flags have to wait in a local until now, because they precede the count that the record is
  // created from.
  r->flags = flags;
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Record frame

MapTypeData* SerializeMapTypeData(CArchive& ar, MapTypeData* record, int layerMapType)
{
  if (ar.IsStoring()) {
    if (!record) {
      ar << static_cast<BYTE>(0);
      return nullptr;
    }
    // The lookup comes before the first write, so a failure here does not leave half a frame in
    // the archive.
    const MapTypeFormat* format = FindMapTypeFormat(record->typeId);
    if (!format) {
      SET_ERRLOC();
      ThrowError(-1);
    }
    ar << static_cast<BYTE>(1) << static_cast<WORD>(record->typeId);
    // Body functions take the address of a pointer because loading fills it in; for storing, a
    // local copy serves.
    MapTypeData* slot = record;
    format->serialize(ar, &slot);
    return nullptr;
  }

  int version = ThematicFileVersion();
  int typeCode;
  if (version >= 500) {
    BYTE present = 0;
    ar >> present;
    if (!present)
      return nullptr;
    WORD code = 0;
    ar >> code;
    typeCode = code;
  } else {
    DWORD present = 0;
    ar >> present;
    if (!present)
      return nullptr;
    // Takes the type from the layer, so the caller must pass the layer's map type for these files:
    // 1085 - 981 gives 104, the symbol map. A difference below zero wraps to a large WORD and does
    // not pass as a valid code.
    typeCode = static_cast<WORD>(layerMapType - kLayerMapTypeOffset);
  }
  // Returns without reading a body. A valid code with no format has to throw instead, because the
  // frame holds no body length by which to skip it.
  if (!IsMapTypeCode(typeCode))
    return nullptr;
  const MapTypeFormat* format = FindMapTypeFormat(typeCode);
  if (!format)
    ThrowDamagedRecord();  // a body we cannot step over
  MapTypeData* loaded = nullptr;
  try {
    // SerializeAs hands back the partly filled record even when the body function throws, which is
    // what lets the handler below destroy it.
    format->serialize(ar, &loaded);
  } catch (...) {
    DestroyMapTypeData(loaded);
    throw;
  }
  return loaded;
}

// ---------------------------------------------------------------------------
// Posted-data settings

void SerializePostSettings(CArchive& ar, PostSettings** slot)
{
  if (ar.IsStoring()) {
    const PostSettings* settings = *slot;
    if (!settings) {
      ar << static_cast<BYTE>(0);
      return;
    }
    // The count goes out as a DWORD, and the loop writes exactly that many variables after it.
    ar << static_cast<BYTE>(1) << static_cast<DWORD>(settings->GetCount());
    for (int i = 0; i < settings->GetCount(); ++i) {
      const PostVariable& v = settings->Variables()[i];
      ar << static_cast<WORD>(v.flags) << v.column << static_cast<WORD>(v.postType) << v.xColumn
         << v.yColumn << static_cast<WORD>(v.offsetType) << v.offsetX << v.offsetY;
      WriteFontBundle(ar, &v.font);
      WriteLabelFormat(ar, &v.labelFormat);
    }
    return;
  }

  int version = ThematicFileVersion();
  bool present;
  if (version >= 500) {
    BYTE b = 0;
    ar >> b;
    present = b != 0;
  } else {
    DWORD d = 0;
    ar >> d;
    present = d != 0;
  }
  if (!present)
    return;
  DWORD count = 0;
  ar >> count;
  // Limits the count before it sizes the settings and drives the loop.
  int n = CheckCount(count, 0, kMaxPostVariables);
  // Kept in a local until every variable is read. On failure the handler destroys it and the
  // caller's slot is untouched, unlike the record bodies below, which fill their slot at once.
  PostSettings* settings = CreatePostSettings(n);
  try {
    for (int i = 0; i < n; ++i) {
      PostVariable& v = settings->Variables()[i];
      // One WORD serves in turn for the flags, post type and offset type, which are stored as 16
      // bits and then assigned to the fields.
      WORD w = 0;
      ar >> w;
      v.flags = w;
      ar >> v.column >> w;
      v.postType = w;
      if (version >= 500) {
        ar >> v.xColumn >> v.yColumn;
      } else {
        // Files before 500 hold these two columns as WORDs, so they are read at that width and
        // widened. Reading them straight into the fields would take too many bytes and shift
        // everything after them.
        WORD x = 0, y = 0;
        ar >> x >> y;
        v.xColumn = x;
        v.yColumn = y;
      }
      ar >> w;
      v.offsetType = w;
      ar >> v.offsetX >> v.offsetY;
      ReadFontBundle(ar, &v.font);
      ReadLabelFormat(ar, &v.labelFormat);
      // Loaded bundles start with no wrapper attached, whatever the readers left in these
      // pointers.
      v.font.wrapper = nullptr;
      v.labelFormat.wrapper = nullptr;
    }
  } catch (...) {
    DestroyPostSettings(settings);
    throw;
  }
  *slot = settings;
}

// ---------------------------------------------------------------------------
// Hatch

void SerializeHatchMapData(CArchive& ar, HatchMapData** slot)
{
  if (ar.IsStoring()) {
    const HatchMapData& r = **slot;
    int n = r.GetClassCount();
    // The counts stored always add up to the classes that follow.
    int extra = r.numExtraClasses < 0 ? 0 : (r.numExtraClasses > n ? n : r.numExtraClasses);
    // With 10 classes, 3 extra ones are stored as 7 and 3; an extra count of 12 is first cut to 10
    // and stored as 0 and 10.
    ar << r.flags << r.varColumn << r.rangeType << r.drawType << r.symbolWidth << (n - extra)
       << extra << r.sdIncrement;
    WriteFillBundle(ar, &r.patternFill);
    // The same Serialize call loads the spectrum further down, so it is not const and the const
    // record needs a cast.
    const_cast<ColorMap&>(r.fgSpectrum).Serialize(ar);
    const_cast<ColorMap&>(r.bgSpectrum).Serialize(ar);
    for (int i = 0; i < n; ++i) {
      const HatchClass& c = r.Classes()[i];
      ar << c.classFlags << c.min << c.max << c.percentage << c.count;
      WriteFillBundle(ar, &c.fill);
      WriteShortString(ar, c.name);
    }
    return;
  }

  int version = ThematicFileVersion();
  // These fields are read into locals because the record cannot be created until both class counts
  // are known, and the counts come last.
  BYTE flags = 0;
  int varColumn = 0, symbolWidth = 0, ranges = 0, extra = 0;
  WORD rangeType = 0, drawType = 0;
  ar >> flags >> varColumn >> rangeType >> drawType >> symbolWidth >> ranges >> extra;
  // Each count is checked on its own before they are added, which keeps a negative or huge value
  // out of the sum that sizes the record.
  CheckCount(ranges, 0, kMaxHatchRanges);
  CheckCount(extra, 0, kMaxHatchExtraClasses);
  HatchMapData* r = CreateHatchMapData(ranges + extra);
  *slot = r;
  r->flags = flags;
  r->varColumn = varColumn;
  r->rangeType = rangeType;
  r->drawType = drawType;
  r->symbolWidth = symbolWidth;
  r->numRanges = ranges;
  r->numExtraClasses = extra;
  if (version >= 500) {
    ar >> r->sdIncrement;
    ReadFillBundle(ar, &r->patternFill);
    r->fgSpectrum.Serialize(ar);
    r->bgSpectrum.Serialize(ar);
  } else {
    // Older files describe the shading by two fills. The first becomes the pattern fill, and the
    // two foreground and two background colours become the ends of the two spectra.
    FILLBUNDLE first, second;
    ReadFillBundle(ar, &first);
    ReadFillBundle(ar, &second);
    r->sdIncrement = 1.0;
    CopyFillBundle(&r->patternFill, &first);
    r->fgSpectrum.SetTwoColors(first.fgColor, second.fgColor);
    r->bgSpectrum.SetTwoColors(first.bgColor, second.bgColor);
  }
  // The loop covers ordinary and extra classes alike, as they are stored in one run.
  for (int i = 0; i < r->GetClassCount(); ++i) {
    HatchClass& c = r->Classes()[i];
    ar >> c.classFlags >> c.min >> c.max >> c.percentage >> c.count;
    ReadFillBundle(ar, &c.fill);
    c.fill.wrapper = nullptr;
    // Class names are stored from 600 on; for older files the name is made an empty string.
    if (version >= 600)
      ReadShortString(ar, c.name);
    else
      c.name[0] = '\0';
  }
}

// ---------------------------------------------------------------------------
// Dot density

void SerializeDensityMapData(CArchive& ar, DensityMapData** slot)
{
  if (ar.IsStoring()) {
    const DensityMapData& r = **slot;
    ar << r.flags << r.varColumn << static_cast<DWORD>(r.negativeFillColor)
       << static_cast<DWORD>(r.negativeEdgeColor);
    WriteMarkerBundle(ar, &r.dotSymbol);
    ar << r.dotSum << r.maxDots << r.dotValue;
    return;
  }

  int version = ThematicFileVersion();
  DensityMapData* r = CreateDensityMapData();
  *slot = r;
  ar >> r->flags >> r->varColumn;
  // Files before 700 have no colours for negative values, so those set when the record was created
  // stay.
  if (version >= 700) {
    DWORD fillColor = 0, edgeColor = 0;
    ar >> fillColor >> edgeColor;
    r->negativeFillColor = fillColor;
    r->negativeEdgeColor = edgeColor;
  }
  if (version >= 500) {
    ReadMarkerBundle(ar, &r->dotSymbol);
    ar >> r->dotSum;
  } else {
    // The old dot: a fill, a line and a size become a built-in marker.
    FILLBUNDLE fill;
    LINEBUNDLE line;
    int size = 0;
    ReadFillBundle(ar, &fill);
    ReadLineBundle(ar, &line);
    ar >> size;
    MARKERBUNDLE& m = r->dotSymbol;
    m.font = -1;
    // The marker symbol depends on whether the old fill had a pattern: 11 without one, 12 with
    // one.
    m.symbol = fill.pattern == vkc::FP_NONE ? 11 : 12;
    // The old size is doubled, so 3 becomes a marker size of 6.0.
    m.size = 2.0 * size;
    m.fillColor = fill.fgColor;
    // An invisible outline is replaced by the fill colour, so that the marker's line does not
    // stand out from its fill.
    m.lineColor = line.style == vkc::LS_INVISIBLE ? m.fillColor : line.color;
    r->dotSum = 1000;
  }
  r->dotSymbol.wrapper = nullptr;
  // These two fields close the body in every version, after either form of the dot.
  ar >> r->maxDots >> r->dotValue;
}

// ---------------------------------------------------------------------------
// Pie

void SerializePieMapData(CArchive& ar, PieMapData** slot)
{
  if (ar.IsStoring()) {
    const PieMapData& r = **slot;
    // Flags and slice count must stay first, because ReadChartHead reads them to create the record
    // before anything else.
    ar << r.flags << r.numSlices << r.sizeMapping << r.rangeMin << r.rangeMax << r.offsetType
       << r.offsetX << r.offsetY;
    WriteLineBundle(ar, &r.outline);
    WriteFontBundle(ar, &r.font);
    WriteFillBundle(ar, &r.wallFill);
    ar << r.maxWallHeight << r.textOffset;
    WriteLineBundle(ar, &r.leadLine);
    WriteLineEnds(ar, r.leadEnds);
    ar << r.minWallHeight;
    for (int i = 0; i < r.numSlices; ++i) {
      const PieSlice& s = r.Slices()[i];
      ar << s.column;
      WriteFillBundle(ar, &s.fill);
      ar << s.dataMin << s.dataMax << s.minRadius << s.maxRadius;
    }
    return;
  }

  int version = ThematicFileVersion();
  // From here the record is in the slot with its slices allocated; the rest only fills it in.
  PieMapData* r = ReadChartHead(ar, version, slot, CreatePieMapData);
  // Files before 703 have no size mapping of their own, so it is derived from an old flag as 1 or
  // 0.
  if (version >= 703)
    ar >> r->sizeMapping;
  else
    r->sizeMapping = (r->flags & PIE_OLD_RADII_VARY) ? 1 : 0;
  // Before 700 one pair of diameters served the whole pie. It is held here until the slices are
  // read, then given to each of them as radii.
  int oldMinDiameter = 0, oldMaxDiameter = 0;
  if (version < 700)
    ar >> oldMinDiameter >> oldMaxDiameter;
  ar >> r->rangeMin >> r->rangeMax >> r->offsetType >> r->offsetX >> r->offsetY;
  ReadLineBundle(ar, &r->outline);
  ReadFontBundle(ar, &r->font);
  if (version >= 500) {
    ReadFillBundle(ar, &r->wallFill);
    ar >> r->maxWallHeight >> r->textOffset;
    ReadLineBundle(ar, &r->leadLine);
    ReadLineEnds(ar, r->leadEnds);
  } else {
    InitOldFaceFill(&r->wallFill);
    r->maxWallHeight = 50;
    r->textOffset = 100;
    InitOldLine(&r->leadLine);
    InitLineEndStyle(&r->leadEnds);
  }
  // The minimum wall height follows the line ends from 700 on; older files get 20.
  if (version >= 700)
    ar >> r->minWallHeight;
  else
    r->minWallHeight = 20;
  for (int i = 0; i < r->numSlices; ++i) {
    PieSlice& s = r->Slices()[i];
    ar >> s.column;
    ReadFillBundle(ar, &s.fill);
    s.fill.wrapper = nullptr;
    // Slices in files before 257 carry no data range and get 0 to 1000000.
    if (version >= 257) {
      ar >> s.dataMin >> s.dataMax;
    } else {
      s.dataMin = 0.0;
      s.dataMax = 1000000.0;
    }
    if (version >= 700) {
      ar >> s.minRadius >> s.maxRadius;
    } else {
      // Halved in whole numbers, so an old diameter of 25 gives a radius of 12.
      s.minRadius = oldMinDiameter / 2;
      s.maxRadius = oldMaxDiameter / 2;
    }
  }
  r->SyncSizeMappingFlag();
}

// ---------------------------------------------------------------------------
// Bar

void SerializeBarMapData(CArchive& ar, BarMapData** slot)
{
  if (ar.IsStoring()) {
    const BarMapData& r = **slot;
    // As with the pie, the flags and the count lead the body for ReadChartHead.
    ar << r.flags << r.numBars << r.rangeMin << r.rangeMax << r.offsetType << r.offsetX
       << r.offsetY;
    WriteLineBundle(ar, &r.outline);
    WriteLineBundle(ar, &r.baseline);
    WriteFillBundle(ar, &r.sideFill3D);
    ar << r.horzLead << r.vertLead;
    WriteFontBundle(ar, &r.font);
    WriteLineBundle(ar, &r.leadLine);
    WriteLineEnds(ar, r.leadEnds);
    WriteFillBundle(ar, &r.baselineFill);
    for (int i = 0; i < r.numBars; ++i) {
      const BarClass& b = r.Bars()[i];
      ar << b.column << b.width << b.minHeight << b.maxHeight << b.dataMin << b.dataMax;
      WriteFillBundle(ar, &b.fill);
      ar << b.dataExtra << b.baseValue << b.markIncrement << b.thickness;
    }
    return;
  }

  int version = ThematicFileVersion();
  BarMapData* r = ReadChartHead(ar, version, slot, CreateBarMapData);
  ar >> r->rangeMin >> r->rangeMax >> r->offsetType >> r->offsetX >> r->offsetY;
  ReadLineBundle(ar, &r->outline);
  if (version >= 500) {
    ReadLineBundle(ar, &r->baseline);
    ReadFillBundle(ar, &r->sideFill3D);
    ar >> r->horzLead >> r->vertLead;
    ReadFontBundle(ar, &r->font);
    ReadLineBundle(ar, &r->leadLine);
    ReadLineEnds(ar, r->leadEnds);
  } else {
    // Files before 500 have none of the parts read in the branch above, so fixed defaults stand in
    // and no bytes are taken from the archive.
    InitOldLine(&r->baseline);
    InitOldFaceFill(&r->sideFill3D);
    r->horzLead = 200;
    r->vertLead = 200;
    InitFontBundle(&r->font, 0, 0, 10.0, 0, 0xFFFFFF);
    InitOldLine(&r->leadLine);
    InitLineEndStyle(&r->leadEnds);
  }
  if (version >= 600) {
    ReadFillBundle(ar, &r->baselineFill);
  } else {
    InitOldFaceFill(&r->baselineFill);
    // Text placement moved from the bar flags to the font's alignment.
    r->font.flags &= static_cast<WORD>(~0x000C);
    // Files before 500 come through here as well, so the font initialised above also gets its
    // alignment. The old bit is cleared once moved, so it does not stay behind in the bar flags.
    if (r->flags & BAR_OLD_TEXT_CENTRED) {
      r->font.flags |= 0x0002;
      r->flags &= static_cast<WORD>(~BAR_OLD_TEXT_CENTRED);
    }
  }
  for (int i = 0; i < r->numBars; ++i) {
    BarClass& b = r->Bars()[i];
    ar >> b.column >> b.width >> b.minHeight >> b.maxHeight >> b.dataMin >> b.dataMax;
    ReadFillBundle(ar, &b.fill);
    b.fill.wrapper = nullptr;
    if (version >= 500) {
      ar >> b.dataExtra >> b.baseValue >> b.markIncrement >> b.thickness;
      // Rescales the thickness of files from 500 to 600: a stored 30 becomes 100 and a stored 15
      // becomes 50. The result is cut to a whole number.
      if (version <= 600)
        b.thickness = static_cast<int>(b.thickness / 0.3);
    } else {
      b.dataExtra = 0.0;
      b.baseValue = 0.0;
      b.markIncrement = 1000000.0;
      b.thickness = 50;
    }
  }
}

// ---------------------------------------------------------------------------
// Line graph

void SerializeLineGraphMapData(CArchive& ar, LineGraphMapData** slot)
{
  // The stored block size is counted in units of the structure in memory, although the points are
  // written field by field. Changing LineGraphColumn therefore changes what the size check on
  // loading accepts.
  constexpr int kPointBytes = static_cast<int>(sizeof(LineGraphColumn));
  if (ar.IsStoring()) {
    LineGraphMapData& r = **slot;
    ar << r.flags;
    r.variable.Serialize(ar);
    WriteFillBundle(ar, &r.negativeFill);
    WriteLineBundle(ar, &r.negativeLine);
    WriteFillBundle(ar, &r.fill);
    WriteLineBundle(ar, &r.line);
    WriteFillBundle(ar, &r.profileFill);
    WriteLineBundle(ar, &r.profileLine);
    ar << r.width << r.graphHeight << r.baseHeight << r.numColumns << r.offsetType << r.offsetX
       << r.offsetY;
    WriteLineBundle(ar, &r.baseLine);
    WriteLineBundle(ar, &r.breakLine);
    ar << r.breakValue << r.breakIndex;
    // A record without its point block stores a block size of 0, while numColumns above is still
    // written as it stands. Loading relies on that zero to know that no points follow.
    int points = r.columns && r.numColumns > 0 ? r.numColumns : 0;
    ar << points * kPointBytes;
    for (int i = 0; i < points; ++i)
      ar << r.columns[i].value << r.columns[i].x << r.columns[i].y;
    return;
  }

  int version = ThematicFileVersion();
  LineGraphMapData* r = CreateLineGraphMapData();
  *slot = r;
  r->flags = ReadFlagsWord(ar, version);
  if (version >= 700) {
    r->variable.Serialize(ar);
    ReadFillBundle(ar, &r->negativeFill);
    ReadLineBundle(ar, &r->negativeLine);
  } else {
    // The variable's options were flags 1 and 2 of the record.
    ar >> r->variable.column;
    r->variable.options = 0;
    // A record with both old flags set gets both options, and the mask below removes the two bits
    // so that they are not read with another meaning later.
    if (r->flags & LG_OLD_GLOBAL)
      r->variable.options |= VAR_GLOBAL;
    if (r->flags & LG_OLD_USER_LIMITS)
      r->variable.options |= VAR_USER_LIMITS;
    r->flags &= static_cast<WORD>(~(LG_OLD_GLOBAL | LG_OLD_USER_LIMITS));
  }
  ReadFillBundle(ar, &r->fill);
  ReadLineBundle(ar, &r->line);
  ReadFillBundle(ar, &r->profileFill);
  ReadLineBundle(ar, &r->profileLine);
  ar >> r->width >> r->graphHeight >> r->baseHeight;
  // The user limits sit here in older files, after the sizes; newer files store them with the
  // variable.
  if (version < 700)
    ar >> r->variable.userMin >> r->variable.userMax;
  ar >> r->numColumns >> r->offsetType >> r->offsetX >> r->offsetY;
  // The upper bound keeps the column count times kPointBytes within a 32-bit int.
  CheckCount(r->numColumns, 0, 0x7FFFFFFF / kPointBytes);
  if (version >= 500) {
    ReadLineBundle(ar, &r->baseLine);
    ReadLineBundle(ar, &r->breakLine);
    ar >> r->breakValue >> r->breakIndex;
  } else {
    InitOldLine(&r->baseLine);
    InitOldLine(&r->breakLine);
    r->breakValue = 0.0;
    r->breakIndex = 0;
  }
  DWORD blockSize = 0;
  ar >> blockSize;
  if (blockSize != 0 && r->numColumns > 0) {
    // A block too small for the announced columns means damage, caught before any point is read.
    if (blockSize < static_cast<DWORD>(r->numColumns) * kPointBytes)
      ThrowDamagedRecord();
    // The points are gathered one at a time, so a count larger than the data fails at the end of
    // the file before the full block is allocated.
    std::vector<LineGraphColumn> points;
    for (int i = 0; i < r->numColumns; ++i) {
      LineGraphColumn c;
      ar >> c.value >> c.x >> c.y;
      points.push_back(c);
    }
    // The record gets its own copy, since the vector frees its storage at the end of this scope. A
    // failure while reading leaves the record without a partial block.
    r->columns = DuplicateEntries(points.data(), r->numColumns);
  }
}

// ---------------------------------------------------------------------------
// Flow

namespace {

// Must write the fields in the same order as ReadFlowClass reads them; a change to one needs the
// same change in the other.
void WriteFlowClass(CArchive& ar, const FlowClass& c)
{
  ar << c.min << c.max << c.percentage << c.count;
  WriteLineBundle(ar, &c.line);
  WriteLineEnds(ar, c.lineEnds);
  ar << c.endOffset << c.shape << c.bulge;
  WriteFontBundle(ar, &c.font);
  ar << c.textOffset;
  WriteLineBundle(ar, &c.leadLine);
  WriteLineEnds(ar, c.leadEnds);
  WriteShortString(ar, c.name);
}

void ReadFlowClass(CArchive& ar, FlowClass& c)
{
  ar >> c.min >> c.max >> c.percentage >> c.count;
  ReadLineBundle(ar, &c.line);
  ReadLineEnds(ar, c.lineEnds);
  ar >> c.endOffset >> c.shape >> c.bulge;
  ReadFontBundle(ar, &c.font);
  ar >> c.textOffset;
  ReadLineBundle(ar, &c.leadLine);
  ReadLineEnds(ar, c.leadEnds);
  ReadShortString(ar, c.name);
  c.line.wrapper = nullptr;
  c.font.wrapper = nullptr;
  c.leadLine.wrapper = nullptr;
}

}  // namespace

void SerializeFlowMapData(CArchive& ar, FlowMapData** slot)
{
  if (ar.IsStoring()) {
    const FlowMapData& r = **slot;
    // The count comes from the block, not from numClasses alone, so a record without classes
    // stores 0 and no class bodies follow.
    int n = r.classes ? r.numClasses : 0;
    ar << r.flags << r.varColumn << r.minWidth << r.maxWidth << r.flowMethod << r.endColumnPID
       << r.dataMethod << r.labelType << r.sdIncrement << r.classMethod << static_cast<WORD>(n);
    for (int i = 0; i < n; ++i)
      WriteFlowClass(ar, r.classes[i]);
    return;
  }

  int version = ThematicFileVersion();
  FlowMapData* r = CreateFlowMapData();
  *slot = r;
  ar >> r->flags >> r->varColumn >> r->minWidth >> r->maxWidth;
  if (version >= 600) {
    if (version >= 500)
      ar >> r->flowMethod >> r->endColumnPID;
    WORD count = 0;
    ar >> r->dataMethod >> r->labelType >> r->sdIncrement >> r->classMethod >> count;
    // The count is checked before AllocClasses makes the entries that the loop fills.
    int n = CheckCount(count, 0, kMaxFlowClasses);
    r->AllocClasses(n);
    for (int i = 0; i < n; ++i)
      ReadFlowClass(ar, r->classes[i]);
    return;
  }

  // Older files hold one user-defined class: its limits, line and line ends.
  double a = 0.0, b = 0.0;
  // The limits, line and ends are held in locals because the class that receives them is allocated
  // further down.
  LINEBUNDLE line;
  LINEENDSTYLE ends;
  ar >> a >> b;
  ReadLineBundle(ar, &line);
  ReadLineEnds(ar, ends);
  // In files from 500 to 599 the method and end column follow the line ends, not the widths as in
  // newer files.
  if (version >= 500)
    ar >> r->flowMethod >> r->endColumnPID;
  r->dataMethod = 0;
  r->labelType = 2;
  r->sdIncrement = 1.0;
  r->classMethod = 2;
  r->AllocClasses(1);
  FlowClass& c = r->classes[0];
  c.min = a;
  c.max = b;
  c.percentage = 100.0;
  c.count = 0;
  CopyLineBundle(&c.line, &line);
  // Older files have no separate leader style, so the leader takes the flow line's style here and
  // its line ends below.
  CopyLineBundle(&c.leadLine, &line);
  c.lineEnds = ends;
  c.leadEnds = ends;
  InitFontBundle(&c.font, 0, 13, 10.0, 0, 0xFFFFFF);
  c.textOffset = 250;
  c.name[0] = '\0';
  // Set first as defaults for files before 500; those from 500 to 599 replace them just below.
  c.endOffset = 0;
  c.shape = 0;
  c.bulge = 0.0;
  // Here the shape comes before the end offset, the reverse of the order in ReadFlowClass, so the
  // two reads cannot share code.
  if (version >= 500)
    ar >> c.shape >> c.endOffset >> c.bulge;
}

// ---------------------------------------------------------------------------
// Cartogram

void SerializeCartogramMapData(CArchive& ar, CartogramMapData** slot)
{
  constexpr int kCircleBytes = static_cast<int>(sizeof(CartogramCircle));
  if (ar.IsStoring()) {
    const CartogramMapData& r = **slot;
    // The count written is that of the circles that follow: a record whose
    // block went to the undo journal is stored without circles.
    int n = r.circles && r.numCircles > 0 ? r.numCircles : 0;
    ar << r.flags << r.varColumn;
    WriteBool(ar, r.absoluteValues != 0);
    ar << r.rangeMin << r.rangeMax;
    WriteLineBundle(ar, &r.line);
    WriteFillBundle(ar, &r.fill);
    ar << r.leapForce << r.arRatio << r.passes << n << n * kCircleBytes;
    for (int i = 0; i < n; ++i) {
      const CartogramCircle& c = r.circles[i];
      // The closing zero fills the place of the link that the loader reads and drops, because
      // links in memory have no meaning in a file.
      ar << c.originX << c.originY << c.centreX << c.centreY << c.scale << static_cast<DWORD>(0);
    }
    return;
  }

  int version = ThematicFileVersion();
  CartogramMapData* r = CreateCartogramMapData();
  *slot = r;
  ar >> r->flags >> r->varColumn;
  r->absoluteValues = ReadBool(ar) ? 1 : 0;
  ar >> r->rangeMin >> r->rangeMax;
  ReadLineBundle(ar, &r->line);
  ReadFillBundle(ar, &r->fill);
  int count = 0;
  DWORD blockSize = 0;
  ar >> r->leapForce >> r->arRatio >> r->passes >> count >> blockSize;
  // Bounds the count so that count times kCircleBytes fits a 32-bit int.
  int n = CheckCount(count, 0, 0x7FFFFFFF / kCircleBytes);
  // The count stays 0 until the circles are attached at the end, so a read that throws does not
  // leave a count without a block behind it.
  r->numCircles = 0;
  // Links are not taken from the file, so the record is marked for relinking even when it has no
  // circles.
  r->needsRelink = 1;
  if (n == 0)
    return;
  // Gathered as read: a count beyond the data fails before a large block.
  std::vector<CartogramCircle> circles;
  for (int i = 0; i < n; ++i) {
    CartogramCircle c;
    // Files before 700 store no origins; the circle then keeps the values it was constructed with.
    if (version >= 700)
      ar >> c.originX >> c.originY;
    ar >> c.centreX >> c.centreY >> c.scale;
    if (version >= 703) {
      DWORD link = 0;
      ar >> link;  // meaningless once read: the links are rebuilt
    }
    circles.push_back(c);
  }
  r->circles = DuplicateEntries(circles.data(), n);
  r->numCircles = n;
}

// ---------------------------------------------------------------------------
// Format table entries

namespace {

// These adapters give the creators one common signature for the format table. Hatch, pie and bar
// records are sized by the number passed in; the others ignore it.
MapTypeData* MakeHatch(int n) { return CreateHatchMapData(n); }
MapTypeData* MakeDensity(int) { return CreateDensityMapData(); }
MapTypeData* MakePie(int n) { return CreatePieMapData(n); }
MapTypeData* MakeBar(int n) { return CreateBarMapData(n); }
MapTypeData* MakeLineGraph(int) { return CreateLineGraphMapData(); }
MapTypeData* MakeFlow(int) { return CreateFlowMapData(); }
MapTypeData* MakeCartogram(int) { return CreateCartogramMapData(); }

}  // namespace

// Has to run before records of these types are stored or loaded, because SerializeMapTypeData
// throws for a valid type that has no entry in the table.
void RegisterClassedAreaAndChartFormats()
{
  RegisterMapTypeFormat(MAPTYPE_HATCH, MakeHatch, SerializeAs<HatchMapData, SerializeHatchMapData>);
  RegisterMapTypeFormat(MAPTYPE_DENSITY, MakeDensity,
                        SerializeAs<DensityMapData, SerializeDensityMapData>);
  RegisterMapTypeFormat(MAPTYPE_PIE, MakePie, SerializeAs<PieMapData, SerializePieMapData>);
  RegisterMapTypeFormat(MAPTYPE_BAR, MakeBar, SerializeAs<BarMapData, SerializeBarMapData>);
  RegisterMapTypeFormat(MAPTYPE_LINEGRAPH, MakeLineGraph,
                        SerializeAs<LineGraphMapData, SerializeLineGraphMapData>);
  RegisterMapTypeFormat(MAPTYPE_FLOW, MakeFlow, SerializeAs<FlowMapData, SerializeFlowMapData>);
  RegisterMapTypeFormat(MAPTYPE_CARTOGRAM, MakeCartogram,
                        SerializeAs<CartogramMapData, SerializeCartogramMapData>);
}
