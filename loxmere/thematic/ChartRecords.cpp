/*
 * Builds, copies and releases the pie, bar and line graph map records and clones them for another
 * document. Pies and bars carry an array sized at construction, while a line graph owns a raw
 * block of columns that copying replaces. CopyFrom therefore leaves slices and bars alone, and
 * CopyWithSlices or CopyWithClasses brings them along. Each Clone makes a new record, fills it
 * with the fullest copy its type has and then merges the copied styles between the two documents.
 */
#include "thematic/ChartRecords.h"

#include <cfloat>

#include "attributes/Attributes.h"
#include "base/UndoEntries.h"
#include "thematic/RecordBlocks.h"

namespace {

// The 3-D wall and side faces: grey on white, no pattern, scale 1, mode 2.
void InitFaceFill(FILLBUNDLE* fill)
{
  vkc::InitFillBundle(fill, 0xB3B3B3, 0xFFFFFF, vkc::FILL_OPAQUE, vkc::FP_NONE, 1.0, 2);
}

// What pies and bars share: the flags, the value range, the placement
// offset and the outline.
template <class Chart>
void CopyChartFrame(Chart& target, const Chart& source)
{
  // A template because both records have these members under the same names. A field added to both
  // charts belongs here; one that only pies or bars have goes into that record's own CopyFrom.
  target.flags = source.flags;
  target.rangeMin = source.rangeMin;
  target.rangeMax = source.rangeMax;
  target.offsetType = source.offsetType;
  target.offsetX = source.offsetX;
  target.offsetY = source.offsetY;
  CopyLineBundle(&target.outline, &source.outline);
}

}  // namespace

// ---------------------------------------------------------------------------
// Pie

PieSlice::PieSlice() { InitDefaultFillBundle(&fill); }

// Copies into a slice that is already constructed, so its fill is initialised before
// CopyFillBundle writes to it. The fill goes through the bundle function because the owning record
// later releases the fill of each slice separately.
void PieSlice::CopyFrom(const PieSlice& source)
{
  column = source.column;
  CopyFillBundle(&fill, &source.fill);
  dataMin = source.dataMin;
  dataMax = source.dataMax;
  minRadius = source.minRadius;
  maxRadius = source.maxRadius;
}

// A negative count becomes 0, and even then one slice is allocated, so m_slices is not null: a
// count of -3 gives numSlices 0 and an array of one. The array size reads numSlices, so that
// member has to be declared before m_slices.
PieMapData::PieMapData(int count)
    : MapTypeData(MAPTYPE_PIE),
      numSlices(count > 0 ? count : 0),
      m_slices(new PieSlice[numSlices > 0 ? numSlices : 1])
{
  InitDefaultLineBundle(&outline);
  InitDefaultFontBundle(&font);
  InitFaceFill(&wallFill);
  InitDefaultLineBundle(&leadLine);
  InitLineEndStyle(&leadEnds);
}

PieMapData::~PieMapData()
{
  ReleaseLineBundle(&outline);
  ReleaseFontBundle(&font);
  ReleaseFillBundle(&wallFill);
  ReleaseLineBundle(&leadLine);
  // numSlices bounds this loop as well as the allocation, so raising it after construction would
  // run past the array. The array itself goes only after this body, which keeps the fills
  // reachable here.
  for (int i = 0; i < numSlices; ++i)
    ReleaseFillBundle(&m_slices[i].fill);
}

void PieMapData::CopyFromRecord(const MapTypeData& source)
{
  // Copying through the base class stops at the chart's own settings; the slices of the target
  // stay as they were.
  CopyFrom(RecordOfType<PieMapData>(source, MAPTYPE_PIE));
}

void PieMapData::CopyFrom(const PieMapData& source)
{
  if (this == &source)
    return;
  CopyBase(source);
  CopyChartFrame(*this, source);
  sizeMapping = source.sizeMapping;
  CopyFontBundle(&font, &source.font);
  CopyFillBundle(&wallFill, &source.wallFill);
  minWallHeight = source.minWallHeight;
  maxWallHeight = source.maxWallHeight;
  textOffset = source.textOffset;
  CopyLineBundle(&leadLine, &source.leadLine);
  // Line ends have an initialiser but no release in the destructor, so plain assignment is enough,
  // unlike the bundles above.
  leadEnds = source.leadEnds;
}

void PieMapData::CopyWithSlices(const PieMapData& source)
{
  // Both arrays go in with their own counts, because the two records may have been created with
  // different numbers of slices.
  CopyWithEntries(*this, source, m_slices.get(), numSlices, source.m_slices.get(), source.numSlices);
}

// Derives the PIE_RADII_VARY bit from sizeMapping: the value 1 sets it and any other value clears
// it, with the remaining flags untouched. Code that changes sizeMapping has to call this
// afterwards, or the two disagree; CopyFrom copies both and so carries over whatever state the
// source has.
void PieMapData::SyncSizeMappingFlag()
{
  if (sizeMapping == 1)
    flags |= PIE_RADII_VARY;
  else
    flags &= static_cast<WORD>(~PIE_RADII_VARY);
}

PieMapData* CreatePieMapData(int numSlices) { return NewRecord<PieMapData>(numSlices); }

// ---------------------------------------------------------------------------
// Bar

BarClass::BarClass() : dataMin(DBL_MAX), dataMax(-DBL_MAX), dataExtra(DBL_MAX)
{
  InitDefaultFillBundle(&fill);
}

void BarClass::CopyFrom(const BarClass& source)
{
  column = source.column;
  width = source.width;
  minHeight = source.minHeight;
  maxHeight = source.maxHeight;
  dataMin = source.dataMin;
  dataMax = source.dataMax;
  dataExtra = source.dataExtra;
  baseValue = source.baseValue;
  markIncrement = source.markIncrement;
  thickness = source.thickness;
  CopyFillBundle(&fill, &source.fill);
}

// Follows the same rule as the pie record: a count of 0 or less leaves numBars at 0 but still
// allocates one bar.
BarMapData::BarMapData(int count)
    : MapTypeData(MAPTYPE_BAR),
      numBars(count > 0 ? count : 0),
      m_bars(new BarClass[numBars > 0 ? numBars : 1])
{
  InitDefaultLineBundle(&outline);
  InitDefaultLineBundle(&baseline);
  InitDefaultFillBundle(&baselineFill);
  InitFaceFill(&sideFill3D);
  InitDefaultFontBundle(&font);
  InitDefaultLineBundle(&leadLine);
  InitLineEndStyle(&leadEnds);
}

BarMapData::~BarMapData()
{
  ReleaseLineBundle(&outline);
  ReleaseLineBundle(&baseline);
  ReleaseFillBundle(&baselineFill);
  ReleaseFillBundle(&sideFill3D);
  ReleaseFontBundle(&font);
  ReleaseLineBundle(&leadLine);
  for (int i = 0; i < numBars; ++i)
    ReleaseFillBundle(&m_bars[i].fill);
}

void BarMapData::CopyFromRecord(const MapTypeData& source)
{
  CopyFrom(RecordOfType<BarMapData>(source, MAPTYPE_BAR));
}

// Leaves numBars and the bars untouched, so a target with three bars still has its own three
// afterwards. CopyWithClasses is the call that includes them.
void BarMapData::CopyFrom(const BarMapData& source)
{
  if (this == &source)
    return;
  CopyBase(source);
  CopyChartFrame(*this, source);
  CopyLineBundle(&baseline, &source.baseline);
  CopyFillBundle(&baselineFill, &source.baselineFill);
  CopyFillBundle(&sideFill3D, &source.sideFill3D);
  horzLead = source.horzLead;
  vertLead = source.vertLead;
  CopyFontBundle(&font, &source.font);
  CopyLineBundle(&leadLine, &source.leadLine);
  leadEnds = source.leadEnds;
}

void BarMapData::CopyWithClasses(const BarMapData& source)
{
  CopyWithEntries(*this, source, m_bars.get(), numBars, source.m_bars.get(), source.numBars);
}

BarMapData* CreateBarMapData(int numBars) { return NewRecord<BarMapData>(numBars); }

// ---------------------------------------------------------------------------
// Line graph

LineGraphMapData::LineGraphMapData() : MapTypeData(MAPTYPE_LINEGRAPH)
{
  InitDefaultFillBundle(&fill);
  InitDefaultLineBundle(&line);
  InitDefaultFillBundle(&profileFill);
  InitDefaultLineBundle(&profileLine);
  InitDefaultLineBundle(&baseLine);
  InitDefaultLineBundle(&breakLine);
  InitDefaultFillBundle(&negativeFill);
  InitDefaultLineBundle(&negativeLine);
}

LineGraphMapData::~LineGraphMapData()
{
  ReleaseFillBundle(&fill);
  ReleaseLineBundle(&line);
  ReleaseFillBundle(&profileFill);
  ReleaseLineBundle(&profileLine);
  ReleaseLineBundle(&baseLine);
  ReleaseLineBundle(&breakLine);
  ReleaseFillBundle(&negativeFill);
  ReleaseLineBundle(&negativeLine);
  // The columns are a raw block owned by this record, so they need an explicit free; after
  // ReleaseBlocksForUndo the pointer is null and nothing is freed here.
  FreeIfSet(columns);
}

void LineGraphMapData::CopyFromRecord(const MapTypeData& source)
{
  CopyFrom(RecordOfType<LineGraphMapData>(source, MAPTYPE_LINEGRAPH));
}

// Gives up the column block through the undo system instead of freeing it directly. The pointer is
// cleared afterwards so that the destructor does not free the same block a second time.
bool LineGraphMapData::ReleaseBlocksForUndo()
{
  UndoableFree(&columns);
  columns = nullptr;
  return true;
}

void LineGraphMapData::CopyFrom(const LineGraphMapData& source)
{
  if (this == &source)
    return;
  CopyBase(source);
  variable = source.variable;
  flags = source.flags;
  CopyFillBundle(&fill, &source.fill);
  CopyLineBundle(&line, &source.line);
  CopyFillBundle(&profileFill, &source.profileFill);
  CopyLineBundle(&profileLine, &source.profileLine);
  width = source.width;
  graphHeight = source.graphHeight;
  baseHeight = source.baseHeight;
  // The duplicate is made before the old block is freed, and the count is set along with the
  // pointer. Each record thus ends up with its own block, and destroying one leaves the other's
  // columns intact.
  LineGraphColumn* copy = DuplicateEntries(source.columns, source.numColumns);
  FreeIfSet(columns);
  columns = copy;
  numColumns = source.numColumns;
  offsetType = source.offsetType;
  offsetX = source.offsetX;
  offsetY = source.offsetY;
  CopyLineBundle(&baseLine, &source.baseLine);
  CopyLineBundle(&breakLine, &source.breakLine);
  breakValue = source.breakValue;
  breakIndex = source.breakIndex;
  CopyFillBundle(&negativeFill, &source.negativeFill);
  CopyLineBundle(&negativeLine, &source.negativeLine);
}

LineGraphMapData* CreateLineGraphMapData() { return NewRecord<LineGraphMapData>(); }

// ---------------------------------------------------------------------------
// Copies for another document

MapTypeData* PieMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const
{
  // The first lambda creates a record with as many slices as this one, so each slice has a
  // counterpart; the second fills it.
  return CloneRecord<PieMapData>(
      [&] { return CreatePieMapData(numSlices); }, [&](PieMapData* copy) {
    copy->CopyWithSlices(*this);
    MergeLineStyle(&copy->outline, source, target);
    MergeFont(&copy->font, source, target);
    MergeFillPattern(&copy->wallFill, source, target);
    MergeLineStyle(&copy->leadLine, source, target);
    // Slices have fills of their own, so merging the record's bundles does not cover them. A
    // bundle added to the record or the slice needs a merge here too, after the copy, which would
    // otherwise overwrite the merged result.
    for (int i = 0; i < copy->numSlices; ++i)
      MergeFillPattern(&copy->m_slices[i].fill, source, target);
  });
}

MapTypeData* BarMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const
{
  return CloneRecord<BarMapData>(
      [&] { return CreateBarMapData(numBars); }, [&](BarMapData* copy) {
    // The full copy comes first because the merges below work on the bundles it has just written.
    copy->CopyWithClasses(*this);
    MergeLineStyle(&copy->outline, source, target);
    MergeLineStyle(&copy->baseline, source, target);
    MergeFillPattern(&copy->baselineFill, source, target);
    MergeFillPattern(&copy->sideFill3D, source, target);
    MergeLineStyle(&copy->leadLine, source, target);
    MergeFont(&copy->font, source, target);
    for (int i = 0; i < copy->numBars; ++i)
      MergeFillPattern(&copy->m_bars[i].fill, source, target);
  });
}

MapTypeData* LineGraphMapData::Clone(const MapDocStyles* source, MapDocStyles* target) const
{
  return CloneRecord<LineGraphMapData>(
      [&] { return CreateLineGraphMapData(); }, [&](LineGraphMapData* copy) {
    copy->CopyFrom(*this);
    // Has to follow CopyFrom, which replaces the pointer: announced earlier, it would not yet
    // refer to the duplicated columns. Pies and bars have no such step, as their arrays are
    // allocated by their constructors.
    AnnounceNewBlock(&copy->columns);
    MergeFillPattern(&copy->fill, source, target);
    MergeFillPattern(&copy->negativeFill, source, target);
    MergeFillPattern(&copy->profileFill, source, target);
    MergeLineStyle(&copy->line, source, target);
    MergeLineStyle(&copy->negativeLine, source, target);
    MergeLineStyle(&copy->profileLine, source, target);
    MergeLineStyle(&copy->baseLine, source, target);
    MergeLineStyle(&copy->breakLine, source, target);
  });
}
