/*
 * Builds, copies, clones and releases the settings records of four map types. CopyFrom moves the
 * settings from record to record, and Clone makes a fresh record, fills it through that copy and
 * then maps its style bundles into the target document's tables. Bundles can hold wrapper objects,
 * which no destructor of the class entries lets go, so they are released by hand before the memory
 * around them is. Hatch classes live in a new[] array fixed at construction, while flow classes
 * and cartogram circles are malloc blocks that a copy replaces and that ReleaseBlocksForUndo
 * passes to the journal.
 */
#include "thematic/ClassedAreaRecords.h"

#include <cstring>
#include <new>

#include "afx/afx.h"
#include "attributes/Attributes.h"
#include "base/MemoryBlocks.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "thematic/RecordBlocks.h"

// ---------------------------------------------------------------------------
// Hatch

HatchClass::HatchClass() { InitDefaultFillBundle(&fill); }

void HatchClass::CopyFrom(const HatchClass& source)
{
  classFlags = source.classFlags;
  min = source.min;
  max = source.max;
  percentage = source.percentage;
  count = source.count;
  CopyFillBundle(&fill, &source.fill);
  std::memcpy(name, source.name, sizeof name);
}

// A negative count becomes 0, yet one entry is still allocated, so Classes() is not null even for
// a record without classes. The array size is read from m_numClasses, which therefore has to stay
// declared before m_classes.
HatchMapData::HatchMapData(int numClasses)
    : MapTypeData(MAPTYPE_HATCH),
      m_numClasses(numClasses > 0 ? numClasses : 0),
      m_classes(new HatchClass[m_numClasses > 0 ? m_numClasses : 1])
{
  InitDefaultFillBundle(&patternFill);
}

HatchMapData::~HatchMapData()
{
  // HatchClass has no destructor of its own, so the wrappers must be released here, before the
  // member array is deleted. The two spectra free their nodes themselves.
  ReleaseFillBundle(&patternFill);
  for (int i = 0; i < m_numClasses; ++i)
    ReleaseFillBundle(&m_classes[i].fill);
}

void HatchMapData::CopyFromRecord(const MapTypeData& source)
{
  CopyFrom(RecordOfType<HatchMapData>(source, MAPTYPE_HATCH));
}

// Only the spectrum nodes are separate malloc blocks. The class array belongs to the unique_ptr
// and stays with the record.
bool HatchMapData::ReleaseBlocksForUndo()
{
  fgSpectrum.ReleaseNodesForUndo();
  bgSpectrum.ReleaseNodesForUndo();
  return true;
}

void HatchMapData::CopyFrom(const HatchMapData& source)
{
  // Copying a record onto itself would put the bundle copies to work with the same source and
  // target, so it ends here.
  if (this == &source)
    return;
  CopyBase(source);
  flags = source.flags;
  varColumn = source.varColumn;
  rangeType = source.rangeType;
  drawType = source.drawType;
  symbolWidth = source.symbolWidth;
  // These counts arrive without the classes they describe. Unless the class array already matches,
  // use CopyWithClasses or follow with SetClassCounts.
  numRanges = source.numRanges;
  numExtraClasses = source.numExtraClasses;
  sdIncrement = source.sdIncrement;
  CopyFillBundle(&patternFill, &source.patternFill);
  fgSpectrum.Copy(source.fgSpectrum);
  bgSpectrum.Copy(source.bgSpectrum);
}

void HatchMapData::CopyWithClasses(const HatchMapData& source)
{
  CopyWithEntries(*this, source, m_classes.get(), m_numClasses, source.m_classes.get(), source.m_numClasses);
}

void HatchMapData::SetClassCounts(int ranges, int extraClasses)
{
  // The counts are checked before anything is set. With at most two extra classes, the flags
  // computed below cannot go past HATCH_CLASS_ALL_OTHERS.
  if (ranges < 0 || extraClasses < 0 || extraClasses > kMaxHatchExtraClasses ||
      ranges + extraClasses != m_numClasses) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  numRanges = ranges;
  numExtraClasses = extraClasses;
  // With 5 ranges and 2 extra classes, entries 0 to 4 get flag 0, entry 5 gets 1 + (5 - 5) = 1 and
  // entry 6 gets 1 + (6 - 5) = 2. The limits, fills and names of the classes are left alone.
  for (int i = 0; i < m_numClasses; ++i)
    m_classes[i].classFlags = i < ranges ? static_cast<BYTE>(HATCH_CLASS_VALUE)
                                         : static_cast<BYTE>(HATCH_CLASS_NO_DATA + (i - ranges));
}

HatchMapData* CreateHatchMapData(int numClasses)
{
  return NewRecord<HatchMapData>(numClasses);
}

// A count of 0 or less still yields an array of one entry, so the result is not null. Running out
// of memory surfaces as the MFC memory exception instead of std::bad_alloc. The caller owns the
// array and returns it through FreeFillClassArray.
HatchClass* AllocFillClassArray(int n)
{
  try {
    return new HatchClass[n > 0 ? n : 1];
  } catch (const std::bad_alloc&) {
    AfxThrowMemoryException();
  }
}

// Pass the same n as at allocation: the wrappers of just the first n entries are released before
// the whole array goes. A null array is accepted and ignored.
void FreeFillClassArray(int n, HatchClass* classes)
{
  if (!classes)
    return;
  for (int i = 0; i < n; ++i)
    ReleaseFillBundle(&classes[i].fill);
  delete[] classes;
}

// ---------------------------------------------------------------------------
// Dot density

DensityMapData::DensityMapData() : MapTypeData(MAPTYPE_DENSITY) {}

DensityMapData::~DensityMapData() { ReleaseMarkerBundle(&dotSymbol); }

void DensityMapData::CopyFromRecord(const MapTypeData& source)
{
  CopyFrom(RecordOfType<DensityMapData>(source, MAPTYPE_DENSITY));
}

void DensityMapData::CopyFrom(const DensityMapData& source)
{
  if (this == &source)
    return;
  CopyBase(source);
  flags = source.flags;
  varColumn = source.varColumn;
  CopyMarkerBundle(&dotSymbol, &source.dotSymbol);
  dotSum = source.dotSum;
  maxDots = source.maxDots;
  dotValue = source.dotValue;
  negativeFillColor = source.negativeFillColor;
  negativeEdgeColor = source.negativeEdgeColor;
}

DensityMapData* CreateDensityMapData() { return NewRecord<DensityMapData>(); }

// ---------------------------------------------------------------------------
// Flow

FlowClass::FlowClass()
{
  InitDefaultLineBundle(&line);
  InitLineEndStyle(&lineEnds);
  InitDefaultFontBundle(&font);
  InitDefaultLineBundle(&leadLine);
  InitLineEndStyle(&leadEnds);
}

// The line, font and lead line go through the bundle copy functions because they carry wrappers;
// the line ends are plain values and are assigned.
void FlowClass::CopyFrom(const FlowClass& source)
{
  min = source.min;
  max = source.max;
  percentage = source.percentage;
  count = source.count;
  CopyLineBundle(&line, &source.line);
  lineEnds = source.lineEnds;
  endOffset = source.endOffset;
  shape = source.shape;
  bulge = source.bulge;
  CopyFontBundle(&font, &source.font);
  textOffset = source.textOffset;
  CopyLineBundle(&leadLine, &source.leadLine);
  leadEnds = source.leadEnds;
  std::memcpy(name, source.name, sizeof name);
}

// Flow classes lie in malloc memory, which is freed without running destructors. Whoever frees
// such a block has to call this for each entry first.
void FlowClass::ReleaseWrappers()
{
  ReleaseLineBundle(&line);
  ReleaseFontBundle(&font);
  ReleaseLineBundle(&leadLine);
}

FlowMapData::FlowMapData() : MapTypeData(MAPTYPE_FLOW) {}

FlowMapData::~FlowMapData()
{
  // The pointer is tested before the count because ReleaseBlocksForUndo clears the pointer but
  // leaves numClasses as it was.
  if (classes)
    for (int i = 0; i < numClasses; ++i)
      classes[i].ReleaseWrappers();
  FreeIfSet(classes);
}

void FlowMapData::CopyFromRecord(const MapTypeData& source)
{
  CopyFrom(RecordOfType<FlowMapData>(source, MAPTYPE_FLOW));
}

// After this the journal holds the block. With the pointer null, the destructor neither walks the
// entries nor frees them a second time.
bool FlowMapData::ReleaseBlocksForUndo()
{
  UndoableFree(&classes);
  classes = nullptr;
  return true;
}

void FlowMapData::CopyFrom(const FlowMapData& source)
{
  if (this == &source)
    return;
  CopyBase(source);
  flags = source.flags;
  varColumn = source.varColumn;
  minWidth = source.minWidth;
  maxWidth = source.maxWidth;
  flowMethod = source.flowMethod;
  endColumnPID = source.endColumnPID;
  dataMethod = source.dataMethod;
  labelType = source.labelType;
  sdIncrement = source.sdIncrement;
  classMethod = source.classMethod;
  // The duplicate is made while the old array is still in place, so the old one is given up once
  // its replacement exists.
  FlowClass* copy = DuplicateEntries(source.classes, source.numClasses);
  // The duplicated entries still carry the source's wrapper pointers. Left in place, both records
  // would release the same wrappers.
  for (int i = 0; copy && i < source.numClasses; ++i) {
    copy[i].line.wrapper = nullptr;
    copy[i].font.wrapper = nullptr;
    copy[i].leadLine.wrapper = nullptr;
  }
  // The old wrappers are released by the old numClasses, so this has to come before the count is
  // overwritten below.
  if (classes)
    for (int i = 0; i < numClasses; ++i)
      classes[i].ReleaseWrappers();
  FreeIfSet(classes);
  classes = copy;
  // Pointer and count change together: a source without classes leaves null and 0.
  numClasses = copy ? source.numClasses : 0;
}

// The new block is made first and the old classes are released by the old count, then both members
// change together. The count is stored in a WORD, so n has to fit one.
void FlowMapData::AllocClasses(int n)
{
  FlowClass* block = NewEntries<FlowClass>(n);
  if (classes)
    for (int i = 0; i < numClasses; ++i)
      classes[i].ReleaseWrappers();
  FreeIfSet(classes);
  classes = block;
  numClasses = static_cast<WORD>(block ? n : 0);
}

FlowMapData* CreateFlowMapData() { return NewRecord<FlowMapData>(); }

// ---------------------------------------------------------------------------
// Cartogram

CartogramMapData::CartogramMapData() : MapTypeData(MAPTYPE_CARTOGRAM)
{
  InitDefaultLineBundle(&line);
  InitDefaultFillBundle(&fill);
}

CartogramMapData::~CartogramMapData()
{
  ReleaseLineBundle(&line);
  ReleaseFillBundle(&fill);
  FreeIfSet(circles);
}

void CartogramMapData::CopyFromRecord(const MapTypeData& source)
{
  CopyFrom(RecordOfType<CartogramMapData>(source, MAPTYPE_CARTOGRAM));
}

// Clearing the pointer keeps the destructor from freeing circles that the journal now holds.
bool CartogramMapData::ReleaseBlocksForUndo()
{
  UndoableFree(&circles);
  circles = nullptr;
  return true;
}

void CartogramMapData::CopyFrom(const CartogramMapData& source)
{
  if (this == &source)
    return;
  CopyBase(source);
  flags = source.flags;
  varColumn = source.varColumn;
  rangeMin = source.rangeMin;
  rangeMax = source.rangeMax;
  absoluteValues = source.absoluteValues;
  CopyLineBundle(&line, &source.line);
  CopyFillBundle(&fill, &source.fill);
  leapForce = source.leapForce;
  arRatio = source.arRatio;
  passes = source.passes;
  // Duplicated before the old circles are freed, as with the flow classes. Circles hold no
  // wrappers, so the old block can go without a walk over its entries.
  CartogramCircle* copy = DuplicateEntries(source.circles, source.numCircles);
  FreeIfSet(circles);
  circles = copy;
  numCircles = copy ? source.numCircles : 0;
  needsRelink = source.needsRelink;
}

CartogramMapData* CreateCartogramMapData() { return NewRecord<CartogramMapData>(); }

// ---------------------------------------------------------------------------
// Copies for another document: the copy, its new blocks announced to the
// undo journal, and every bundle re-indexed into the target's tables.

MapTypeData* HatchMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const
{
  // The copy is created with this record's class count, which gives CopyWithClasses an array large
  // enough for every class.
  return CloneRecord<HatchMapData>(
      [&] { return CreateHatchMapData(m_numClasses); }, [&](HatchMapData* copy) {
    copy->CopyWithClasses(*this);
    // Copying the spectra gives them new node blocks, so these can be announced only after
    // CopyWithClasses. Spectrum nodes hold plain colours and need no merging into the target's
    // tables.
    copy->fgSpectrum.AnnounceNewNodes();
    copy->bgSpectrum.AnnounceNewNodes();
    MergeFillPattern(&copy->patternFill, source, target);
    for (int i = 0; i < copy->m_numClasses; ++i)
      MergeFillPattern(&copy->m_classes[i].fill, source, target);
  });
}

MapTypeData* DensityMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const
{
  return CloneRecord<DensityMapData>(
      [&] { return CreateDensityMapData(); }, [&](DensityMapData* copy) {
    copy->CopyFrom(*this);
    MergeMarker(&copy->dotSymbol, source, target);
  });
}

MapTypeData* FlowMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const
{
  return CloneRecord<FlowMapData>(
      [&] { return CreateFlowMapData(); }, [&](FlowMapData* copy) {
    copy->CopyFrom(*this);
    // CopyFrom installs the class block, so the announcement has to follow it. The merging below
    // then changes the entries in place, without moving the block.
    AnnounceNewBlock(&copy->classes);
    for (int i = 0; copy->classes && i < copy->numClasses; ++i) {
      MergeLineStyle(&copy->classes[i].line, source, target);
      MergeLineStyle(&copy->classes[i].leadLine, source, target);
      MergeFont(&copy->classes[i].font, source, target);
    }
  });
}

MapTypeData* CartogramMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const
{
  return CloneRecord<CartogramMapData>(
      [&] { return CreateCartogramMapData(); }, [&](CartogramMapData* copy) {
    copy->CopyFrom(*this);
    MergeLineStyle(&copy->line, source, target);
    MergeFillPattern(&copy->fill, source, target);
  });
}
