// Keeping the thematic layers that depend on other data up to date after a
// change: one layer by its map type, the derived layers, the layers a change
// of one layer affects, every layer after a projection change, and the refit
// after content was added. The map types' own update entries are installed
// through SetMapTypeRefreshEntries (LayerDraw.h); without them an update
// reports no change.
//
// Threads: these run on the user-interface thread. The update entries change
// display lists, so each runs inside the model write scope; the views are
// invalidated after the scope is left (an invalidation waits for a running
// drawing, which may be waiting for the scope).
#include <algorithm>

#include "afx/Input.h"
#include "geom/Rect.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "document/LayerDraw.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "shell/FrameServices.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "thematic/MapTypeData.h"

namespace {

bool HasExtent(const RECT& r) { return r.left <= r.right && r.top <= r.bottom; }

// What the layer covers now: its extent and what its map type draws.
RECT LayerArea(const PlotLayer* layer)
{
  RECT area;
  RectSetEmpty(&area);
  if (HasExtent(layer->GetExtent()))
    area = layer->GetExtent();
  RECT thematic;
  layer->GetThematicExtent(&thematic);
  if (!IsRectEmpty(&thematic))
    RectUnion(&area, &thematic);
  return area;
}

bool IsDerivedType(WORD type)
{
  return type == MAP_PRISM || type == MAP_GRADIENT || type == MAP_CARTOGRAM || type == MAP_CONTOUR ||
         type == MAP_VECTOR;
}

}  // namespace

bool CPlotDoc::RefreshMapTypeLayer(PlotLayer* layer, bool rebuild, bool a, bool b, bool invalidate, RECT* rect,
                                   bool full)
{
  if (!layer)
    return false;
  const MapTypeRefreshEntries& e = GetMapTypeRefreshEntries();
  const RECT noted = rect ? LayerArea(layer) : RECT{};
  const WORD type = layer->GetMapType();
  switch (type) {
    case MAP_PRISM:
    case MAP_GRADIENT:
    case MAP_CONTOUR:
    case MAP_VECTOR: {
      bool ok = false;
      {
        CModelWriteScope write;
        if (type == MAP_PRISM)
          ok = e.updatePrism && e.updatePrism(layer, a, b);
        else if (type == MAP_GRADIENT)
          ok = e.updateGradient && e.updateGradient(layer, rebuild, a, b, full);
        else if (type == MAP_CONTOUR)
          ok = e.updateContour && e.updateContour(layer, rebuild, a, full);
        else
          ok = e.updateVector && e.updateVector(layer, rebuild, a, full);
        if (ok && rect && HasExtent(noted))
          RectUnion(rect, &noted);
        if (e.refreshLayerLegend)
          e.refreshLayerLegend(layer);
      }
      if (invalidate)
        InvalidateViews(rect && HasExtent(*rect) ? rect : nullptr);
      return ok;
    }
    case MAP_TERRITORY: {
      // Only the active layer of the current document has the territory
      // manager's attention, and only while the main frame is there.
      if (layer != GetCurrentActiveLayer() || !GetFrameServices())
        return false;
      RecordUndoTerritoryMarker();
      if (e.flagTerritoryRecompute)
        e.flagTerritoryRecompute(layer);
      if (e.refreshTerritoryManager)
        e.refreshTerritoryManager(this);
      if (invalidate)
        InvalidateViews(rect && HasExtent(*rect) ? rect : nullptr);
      return true;
    }
    case MAP_CARTOGRAM: {
      bool ok = false;
      if (full) {
        CModelWriteScope write;
        ok = e.updateCartogram && e.updateCartogram(layer, a);
        if (e.refreshLayerLegend)
          e.refreshLayerLegend(layer);
      }
      if (invalidate)
        InvalidateViews(nullptr);
      return ok;
    }
    default:
      return false;
  }
}

void CPlotDoc::ShownKindsChanged(bool boundaryKindsChanged)
{
  ComputeBounds(false, false, false, true, true, true, false, true);
  PlotLayer* layer = GetActiveLayer();
  if (!boundaryKindsChanged || !layer)
    return;
  const WORD type = layer->GetMapType();
  if (type != MAP_GRADIENT && type != MAP_CONTOUR && type != MAP_VECTOR)
    RefreshMapTypeLayer(layer, true, false, false, false, nullptr, true);
}

void CPlotDoc::RefreshDependentLayers(bool allLayers, RECT* rect, bool full)
{
  auto refresh = [&](PlotLayer* layer) {
    if (layer && IsDerivedType(layer->GetMapType()))
      RefreshMapTypeLayer(layer, true, false, false, false, rect, full);
  };
  if (!allLayers) {
    refresh(GetCurrentActiveLayer());
    return;
  }
  for (POSITION pos = m_layers.GetHeadPosition(); pos;)
    refresh(m_layers.GetNextLayer(pos));
}

bool CPlotDoc::RefreshAffectedLayers(PlotLayer* changed, bool a, bool b, bool invalidate, RECT* rect, bool full,
                                     bool t1, bool t2, bool t3)
{
  RECT united;
  if (rect)
    united = *rect;
  else
    RectSetEmpty(&united);
  bool refreshed = false;
  for (POSITION pos = m_layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = m_layers.GetNextLayer(pos);
    if (!layer)
      continue;
    const bool isChanged = layer == changed;
    switch (layer->GetMapType()) {
      case MAP_PRISM:
        if (isChanged && (t1 || t2 || t3))
          refreshed |= RefreshMapTypeLayer(layer, true, a, b, false, &united, full);
        break;
      case MAP_GRADIENT:
      case MAP_CONTOUR:
      case MAP_VECTOR:
        // These maps are computed from other layers' objects when their
        // record says so.
        if (isChanged)
          refreshed |= RefreshMapTypeLayer(layer, true, a, b, false, &united, full);
        else if (layer->GetMapTypeData() && layer->GetMapTypeData()->UsesAllLayers())
          refreshed |= RefreshMapTypeLayer(layer, true, a, b, false, &united, false);
        break;
      case MAP_CARTOGRAM:
        if (isChanged && t1)
          refreshed |= RefreshMapTypeLayer(layer, true, a, b, false, &united, full);
        break;
      default:
        break;
    }
  }
  if (refreshed && invalidate)
    InvalidateViews(HasExtent(united) ? &united : nullptr);
  if (rect)
    *rect = united;
  return refreshed;
}

void CPlotDoc::RefreshAllMapTypeLayers(bool rebuild, bool b, bool invalidate, RECT* rect)
{
  CurrentDocScope current(this, nullptr);
  for (POSITION pos = m_layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = m_layers.GetNextLayer(pos);
    if (!layer)
      continue;
    ActiveLayerScope active(&m_layers, layer);
    RefreshMapTypeLayer(layer, rebuild, false, b, invalidate, rect, true);
  }
}

void CPlotDoc::InvalidatePrismLayers()
{
  const MapTypeRefreshEntries& e = GetMapTypeRefreshEntries();
  if (!e.markPrismForRender)
    return;
  for (POSITION pos = m_layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = m_layers.GetNextLayer(pos);
    if (layer && layer->GetMapType() == MAP_PRISM && layer->GetMapTypeData())
      e.markPrismForRender(layer);
  }
}

bool CPlotDoc::FitMapToPage()
{
  const RECT bounds = m_mapFrame.bounds;
  const double width = static_cast<double>(bounds.right) - bounds.left;
  const double height = static_cast<double>(bounds.bottom) - bounds.top;
  const double usableWidth = static_cast<double>(m_pageRect.right) - m_pageRect.left - g_logPerInch;
  const double usableHeight = static_cast<double>(m_pageRect.bottom) - m_pageRect.top - g_logPerInch;
  // A bounds without width or height is fitted by its other side; without
  // either there is nothing to fit.
  double factor = 0;
  if (width > 0 && height > 0)
    factor = std::min(usableHeight / height, usableWidth / width);
  else if (width > 0)
    factor = usableWidth / width;
  else if (height > 0)
    factor = usableHeight / height;
  if (!(factor > 0))
    return true;
  const GPOINT topLeft{MidpointInt(m_pageRect.left, m_pageRect.right) - width * factor / 2,
                       MidpointInt(m_pageRect.top, m_pageRect.bottom) - height * factor / 2};
  if (const auto scale = GetMapTypeRefreshEntries().scaleMapCoordinates)
    scale(this, bounds, factor, topLeft);
  return true;
}

void CPlotDoc::FitAddedContent(const RECT& oldBounds)
{
  CWaitCursor wait;
  RECT region = m_pageRect;
  if (HasExtent(oldBounds))
    RectUnion(&region, &oldBounds);
  ComputeBounds(true, false, true, true, false, false, false, false);
  bool refitted = false;
  if (HasExtent(m_mapFrame.bounds) && !RectContainsRect(&region, &m_mapFrame.bounds)) {
    FitMapToPage();
    if (const auto update = GetMapTypeRefreshEntries().updateScaleObjects)
      update(this);
    refitted = true;
  }
  RefreshDependentLayers(true, nullptr, refitted);
  CUndoSuspendScope suspend;
  CPlotDoc* current = GetCurrentPlotDoc();
  (current ? current : this)->InvalidateViews(nullptr);
}
