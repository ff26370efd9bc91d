// Merging map documents: every layer of a source document copied into the
// target with its styles and graticule settings; an empty target takes the
// source's frame; with append, the copies are projected into the target's
// coordinate system. A merge that fails leaves the target exactly as it was.
#include "document/MergeDocument.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/Geometry.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgressGauge.h"
#include "core/ProgramContext.h"
#include "document/DocumentFile.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PageCoordinates.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "projection/DatumConverter.h"
#include "thematic/MapTypeData.h"
#include "thematic/PostSettings.h"
#include "zoride/zoride.h"

namespace {

// The target's frame as a merge may change it, to be put back on failure.
struct FrameSnapshot {
  GPOINT pageOrigin, mapOrigin, mapToPageScale, pendingRescale;
  double mapScaleDenominator;
  WORD flags;
  RECT bounds;
  GRECT pageMapRect, mapRect;
  PolygonRecord outline;
  CProjection coordSystem;
  GraticuleRecord graticule;
  PlotLayer* active;
  PlotLayer* graticuleLayer;

  explicit FrameSnapshot(CPlotDoc& d)
      : pageOrigin(d.m_pageOrigin),
        mapOrigin(d.m_mapOrigin),
        mapToPageScale(d.m_mapToPageScale),
        pendingRescale(d.m_pendingRescale),
        mapScaleDenominator(d.m_mapScaleDenominator),
        flags(d.m_mapFrame.flags),
        bounds(d.m_mapFrame.bounds),
        pageMapRect(d.m_mapFrame.pageMapRect),
        mapRect(d.m_mapFrame.mapRect),
        outline(d.m_mapFrame.outline),
        coordSystem(d.m_mapFrame.coordSystem),
        active(d.m_layers.GetActiveLayer()),
        graticuleLayer(d.m_layers.GetGraticuleLayer())
  {
    graticule.CopyFrom(d.m_mapFrame.graticule);
  }
  void Restore(CPlotDoc& d) const
  {
    d.m_pageOrigin = pageOrigin;
    d.m_mapOrigin = mapOrigin;
    d.m_mapToPageScale = mapToPageScale;
    d.m_pendingRescale = pendingRescale;
    d.m_mapScaleDenominator = mapScaleDenominator;
    d.m_mapFrame.flags = flags;
    d.m_mapFrame.bounds = bounds;
    d.m_mapFrame.pageMapRect = pageMapRect;
    d.m_mapFrame.mapRect = mapRect;
    d.m_mapFrame.outline = outline;
    d.m_mapFrame.coordSystem = coordSystem;
    d.m_mapFrame.graticule.CopyFrom(graticule);
    d.m_layers.SetActiveLayer(active);
    d.m_layers.SetGraticuleLayerRef(graticuleLayer);
  }
};

// The target takes the source's frame: origins, scales, rectangles, outline,
// coordinate system and graticule.
void TakeFrame(CPlotDoc& t, const CPlotDoc& s)
{
  t.m_pageOrigin = s.m_pageOrigin;
  t.m_mapOrigin = s.m_mapOrigin;
  t.m_mapToPageScale = s.m_mapToPageScale;
  t.m_pendingRescale = s.m_pendingRescale;
  t.m_mapScaleDenominator = s.m_mapScaleDenominator;
  t.m_mapFrame.flags = s.m_mapFrame.flags;
  t.m_mapFrame.bounds = s.m_mapFrame.bounds;
  t.m_mapFrame.pageMapRect = s.m_mapFrame.pageMapRect;
  t.m_mapFrame.mapRect = s.m_mapFrame.mapRect;
  t.m_mapFrame.outline = s.m_mapFrame.outline;
  t.m_mapFrame.coordSystem = s.m_mapFrame.coordSystem;
  t.m_mapFrame.graticule.CopyFrom(s.m_mapFrame.graticule);
}

// Both graticules: the target's flags take the source's (but bits 0x4 and
// 0x8), and each axis covers both value ranges.
void CombineGraticules(GraticuleRecord& t, const GraticuleRecord& s)
{
  t.Flags = static_cast<WORD>((t.Flags & 0x0C) | (s.Flags & ~0x0C));
  GraticuleAxis* ta[2] = {&t.Lon, &t.Lat};
  const GraticuleAxis* sa[2] = {&s.Lon, &s.Lat};
  for (int i = 0; i < 2; ++i) {
    GraticuleAxis& a = *ta[i];
    const GraticuleAxis& b = *sa[i];
    a.Flags |= b.Flags;
    a.Start = std::min(a.Start, b.Start);
    a.End = std::max(a.End, b.End);
    a.Increment = std::min(a.Increment, b.Increment);
    a.LabelFrequency = std::min(a.LabelFrequency, b.LabelFrequency);
    a.LabelOffset = std::max(a.LabelOffset, b.LabelOffset);
    if (!a.LabelFormat.prefix[0])
      std::memcpy(a.LabelFormat.prefix, b.LabelFormat.prefix, sizeof a.LabelFormat.prefix);
    if (!a.LabelFormat.suffix[0])
      std::memcpy(a.LabelFormat.suffix, b.LabelFormat.suffix, sizeof a.LabelFormat.suffix);
  }
}

// The copy's objects (ID labels come with their owners), its legend, its
// thematic record and its posted data, with the styles taken into the
// target's tables.
void CopyContent(CPlotDoc& t, CPlotDoc& s, const PlotLayer& from, PlotLayer* copy)
{
  CDisplayList* dest = copy->GetDisplayList();
  for (POSITION pos = from.GetDisplayList()->GetHeadPosition(); pos;) {
    DisplayObject* obj = from.GetDisplayList()->GetNextObject(pos);
    if (obj->IsIDLabel())
      continue;
    DisplayObject* clone = obj->Clone(dest);
    if (obj == from.m_pLegend)
      copy->m_pLegend = clone;
  }
  MapDocStyles sourceStyles{&s.GetLineStyleTable(), &s.GetFillPatternTable(), &s.GetFontTable()};
  MapDocStyles targetStyles{&t.GetLineStyleTable(), &t.GetFillPatternTable(), &t.GetFontTable()};
  copy->SetMapTypeData(CloneMapTypeData(from.GetMapTypeData(), &sourceStyles, &targetStyles));
  *copy->PostSettingsSlot() = ClonePostSettings(from.GetPostSettings(), &sourceStyles, &targetStyles);
}

// Takes the copies out of the target again and deletes them.
void RemoveCopies(CPlotDoc& t, const std::vector<PlotLayer*>& copies)
{
  for (PlotLayer* copy : copies) {
    if (POSITION pos = t.m_layers.FindLayer(copy))
      t.m_layers.RemoveAt(pos);
    copy->m_pOwner = nullptr;
    delete copy;
  }
}

// The document's extent in its map coordinates (y up): its bounds over all
// layers, hidden objects, legends, scales, frame elements and thematic
// extents, measured again. False when nothing counted.
bool MapExtentOf(CPlotDoc& d, GRECT* out)
{
  CurrentDocScope current(&d, nullptr);
  if (!d.ComputeBounds(false, false, false, true, true, true, true, true))
    return false;
  const RECT& b = d.m_mapFrame.bounds;
  if (b.right <= b.left || b.bottom <= b.top)
    return false;
  const POINT corners[4] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  GPOINT map[4];
  if (!PageToMapInt(corners, map, 4))
    return false;
  out->SetEmptyFlipped();
  for (const GPOINT& p : map)
    out->ExtendByPointFlipped(p);
  return true;
}

// A map rectangle of the source's system taken into the target's: its
// outline, a few points to a side, through the source's inverse, the datum
// shift and the target's forward projection. False when no point converts.
bool ConvertExtent(const CProjection& source, CDatumConverter* datum, const CProjection& target, GRECT* rect)
{
  constexpr int kPerSide = 16;
  std::vector<PROJPOINT> pts;
  const GRECT r = *rect;
  for (int i = 0; i < kPerSide; ++i) {
    const double t = static_cast<double>(i) / kPerSide;
    pts.push_back({r.left + (r.right - r.left) * t, r.top});
    pts.push_back({r.right, r.top + (r.bottom - r.top) * t});
    pts.push_back({r.right - (r.right - r.left) * t, r.bottom});
    pts.push_back({r.left, r.bottom - (r.bottom - r.top) * t});
  }
  int n = static_cast<int>(pts.size());
  if (source.IsProjected() && source.Inverse(pts.data(), n) < 0)
    return false;
  if (!RemoveUnsetPoints(pts.data(), &n))
    return false;
  if (datum && (datum->Convert(pts.data(), n) < 0 || !RemoveUnsetPoints(pts.data(), &n)))
    return false;
  if (target.IsProjected() && (target.Forward(pts.data(), n) < 0 || !RemoveUnsetPoints(pts.data(), &n)))
    return false;
  rect->SetEmptyFlipped();
  for (int i = 0; i < n; ++i)
    rect->ExtendByPointFlipped(GPOINT{pts[static_cast<size_t>(i)].x, pts[static_cast<size_t>(i)].y});
  return true;
}

}  // namespace

MergeProjectionHooks& GetMergeProjectionHooks()
{
  static MergeProjectionHooks hooks;
  return hooks;
}

bool RecordUndoMergeTarget(CPlotDoc* t)
{
  if (!t)
    return false;
  RecordUndoDocumentCoordinates(t);
  RecordUndoProjection(&t->m_mapFrame.coordSystem);
  RecordUndoBytes(&t->m_mapFrame.graticule, static_cast<int>(sizeof t->m_mapFrame.graticule));
  RecordUndoValue(t->m_layers.GraticuleLayerSlot());
  RecordUndoValue(t->m_layers.ActiveLayerSlot());
  return true;
}

int CPlotDoc::MergeDocument(CPlotDoc* source, bool append)
{
  if (!source || source == this)
    return 0;
  // 1. Nothing to copy.
  if (!source->AnyLayerHasObjects(false))
    return 1;
  CurrentDocScope current(this, nullptr);
  const FrameSnapshot before(*this);

  // 2. An empty target, or one without coordinate system and placement,
  // takes the source's frame: the coordinates then stay as they are.
  const bool takeFrame = HasNoObjects() || (m_mapFrame.coordSystem.IsNone() && !(m_mapFrame.flags & MFF_PLACED));
  if (takeFrame)
    append = false;

  // 3. The questions and the extents, all before the target changes. With
  // append the copies go where their map coordinates lie in the target's
  // frame; project: the two systems differ and the coordinates are
  // converted on the way (a document without a system takes its map
  // coordinates as they are, and has no datum to shift).
  bool project = false;
  CDatumConverter converter;
  bool datumShift = false;
  GRECT combined{};
  bool refit = false;
  if (append) {
    const bool targetNone = m_mapFrame.coordSystem.IsNone();
    const bool sourceNone = source->m_mapFrame.coordSystem.IsNone();
    if (targetNone != sourceNone && !g_nonInteractive) {
      std::string with = " with " + std::string(source->GetTitle().IsEmpty() ? "Untitled" : source->GetTitle().c_str());
      if (AskYesNo(5144, with.c_str()) != 1)
        return -1;
    }
    project = !(targetNone && sourceNone) &&
              !ProjectionParamsEqual(m_mapFrame.coordSystem, source->m_mapFrame.coordSystem);
    if (!GetMergeProjectionHooks().projectCopies) {
      // No projection service: nothing is copied in a wrong place.
      SET_ERRLOC();
      ReportError(-1);
      return 0;
    }
    CProjection targetCs(m_mapFrame.coordSystem);
    CProjection sourceCs(source->m_mapFrame.coordSystem);
    if (project) {
      targetCs.CreateHandle();
      sourceCs.CreateHandle();
    }
    if (project && !targetNone && !sourceNone && sourceCs.datumType != targetCs.datumType) {
      if (targetCs.datumType != 0 && !ZORide::DatReversible(targetCs.datumType)) {
        // Yes: on without the datum transformation.
        if (!g_nonInteractive && AskYesNo(5145) != 1)
          return -1;
      } else if (PrepareDatumShift(&converter, sourceCs, targetCs)) {
        datumShift = true;
      } else if (!g_nonInteractive && AskYesNo(5121) != 1) {
        return -1;
      }
    }
    // The two documents' extents in the target's map coordinates.
    GRECT targetRect, sourceRect;
    const bool targetAny = MapExtentOf(*this, &targetRect);
    bool sourceAny;
    {
      CUndoSuspendScope noUndo;
      CurrentDocScope sourceCurrent(source, nullptr);
      sourceAny = MapExtentOf(*source, &sourceRect);
    }
    if (project && sourceAny &&
        !ConvertExtent(sourceCs, datumShift ? &converter : nullptr, targetCs, &sourceRect)) {
      SET_ERRLOC();
      ReportError(5000);
      return 0;
    }
    if (!targetAny && !sourceAny)
      return 1;
    combined = targetAny ? targetRect : sourceRect;
    if (targetAny && sourceAny)
      combined.UnionFlipped(sourceRect);
    refit = MappingNeedsRefit(*this, combined);
  }

  std::vector<PlotLayer*> copies;
  std::map<PlotLayer*, PlotLayer*> pairs;
  CProgressGauge gauge("Copying document...", std::max<long long>(1, source->m_layers.GetCount()));
  try {
    RecordUndoMergeTarget(this);
    if (takeFrame)
      TakeFrame(*this, *source);
    // 4. The layers, at the end of the target's list; Esc in the gauge
    // takes back what was copied.
    for (POSITION pos = source->m_layers.GetHeadPosition(); pos;) {
      if (!gauge.Step(static_cast<long long>(copies.size()))) {
        RemoveCopies(*this, copies);
        before.Restore(*this);
        return -1;
      }
      PlotLayer* from = source->m_layers.GetNextLayer(pos);
      auto* copy = new PlotLayer(*from, &m_layers);
      m_layers.InsertLayer(nullptr, copy);
      copies.push_back(copy);
      {
        CUndoSuspendScope noUndo;
        CopyContent(*this, *source, *from, copy);
      }
      pairs[from] = copy;
      if (from == source->m_layers.GetActiveLayer())
        m_layers.SetActiveLayer(copy);
      if (from == source->m_layers.GetGraticuleLayer() && source->m_mapFrame.GraticuleShown()) {
        CUndoSuspendScope noUndo;
        GraticuleRecord& g = m_mapFrame.graticule;
        if (!m_layers.GetGraticuleLayer()) {
          m_layers.SetGraticuleLayerRef(copy);
          g.CopyFrom(source->m_mapFrame.graticule);
          if (!m_mapFrame.coordSystem.IsNone())
            g.GratUnitType = 3;
          GraticuleAxis* axes[2] = {&g.Lon, &g.Lat};
          for (GraticuleAxis* a : axes) {
            MergeLineStyle(&source->GetLineStyleTable(), &a->Line);
            MergeFont(&source->GetFontTable(), &a->LabelFont);
          }
        } else {
          CombineGraticules(g, source->m_mapFrame.graticule);
        }
      }
    }
    // 5. The copies keep their legend-layer references among the copies.
    for (POSITION pos = m_layers.GetHeadPosition(); pos;) {
      PlotLayer* layer = m_layers.GetNextLayer(pos);
      for (PlotLayer*& ref : layer->m_legendLayers) {
        auto it = pairs.find(ref);
        if (it != pairs.end())
          ref = it->second;
      }
    }
    // 6. The copies into the target's frame, converted into its coordinate
    // system when that differs (the target's own objects refitted first when
    // the combined extent asks for it).
    bool removed = false;
    if (append && !GetMergeProjectionHooks().projectCopies(this, copies, *source, datumShift ? &converter : nullptr,
                                                            refit ? &combined : nullptr, &removed)) {
      RemoveCopies(*this, copies);
      before.Restore(*this);
      return 0;
    }
    if (removed && !g_nonInteractive)
      ShowWarning(5143, "Some vertices are", "They have been removed.");
  } catch (...) {
    RemoveCopies(*this, copies);
    before.Restore(*this);
    throw;
  }
  // Only now, when the merge holds, are the new layers journaled: a failed
  // merge leaves no entry behind that names a layer it took back.
  for (PlotLayer* copy : copies)
    RecordUndoLayerInsertion(copy);

  // 7. The legends for the target, bounds, the scale bars measured again
  // and the placement.
  if (const auto refresh = GetMapTypeRefreshEntries().refreshLayerLegend)
    for (PlotLayer* copy : copies)
      refresh(copy);
  {
    CUndoSuspendScope noUndo;
    TransformLayers(true, true, true, false);
    if (const auto update = GetMapTypeRefreshEntries().updateScaleObjects)
      update(this);
  }
  m_mapFrame.flags |= MFF_PLACED;
  // 8. Without append the map rectangle is fitted into the page again.
  if (!append) {
    if (DocumentFileHooks& hooks = GetDocumentFileHooks(); hooks.computeMapToPage)
      hooks.computeMapToPage(this);
  }
  return 1;
}
