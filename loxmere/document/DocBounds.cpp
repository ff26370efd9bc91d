// The bounds of the map document: the document bounds that zooming and
// printing use, the content bounds confined to the map outline, the frame
// elements' extents, the recomputation of every layer after a change of
// coordinates and the scaling of text sizes. All of it runs on the
// user-interface thread.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/Geometry.h"
#include "geom/Rect.h"
#include "document/LayerDraw.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "view/DrawingContexts.h"

namespace {

// Equal edges count as an extent, so a purely horizontal or vertical line still contributes; only
// inverted rectangles are refused.
bool HasExtent(const RECT& r) { return r.left <= r.right && r.top <= r.bottom; }

void AddRect(RECT* to, const RECT& r)
{
  if (HasExtent(r))
    RectUnion(to, &r);
}

// The layer's extent from its display list (with the filters given) and,
// when asked, its thematic extent; false when the list is empty.
bool ComputeLayerExtent(PlotLayer* layer, bool skipHidden, bool legends, bool scales, bool thematic)
{
  RECT listBounds;
  RectSetEmpty(&listBounds);
  CDisplayList* list = layer->GetDisplayList();
  const bool found = list && list->GetBounds(&listBounds, false, skipHidden, legends, scales);
  RECT extent;
  RectSetEmpty(&extent);
  AddRect(&extent, listBounds);
  if (thematic) {
    RECT t;
    layer->GetThematicExtent(&t);
    if (!IsRectEmpty(&t))
      RectUnion(&extent, &t);
  }
  // Stored even when the list gave nothing, which replaces the earlier extent. A thematic extent
  // alone is therefore kept in the layer while the result is still false.
  layer->m_extent = extent;
  return found;
}

// The map outline as the content passes test against it.
struct Outline {
  RECT rect;              // the bounding rectangle rounded outward
  bool isRect = true;     // no vertex test needed
  // Borrowed from the polygon record, so an Outline must not outlive that record or a change to
  // its vertices.
  const GPOINT* points = nullptr;
  int count = 0;
};

Outline MakeOutline(const PolygonRecord& polygon)
{
  Outline o;
  const GRECT& b = polygon.bounds;
  o.rect = RECT{static_cast<LONG>(b.left), static_cast<LONG>(b.top), static_cast<LONG>(std::ceil(b.right)),
                static_cast<LONG>(std::ceil(b.bottom))};
  RectNormalize(&o.rect);
  o.points = polygon.points;
  o.count = polygon.count;
  // An outline without vertices is its rectangle; so is a closed ring of
  // four horizontal and vertical sides.
  if (o.count > 0 && o.points) {
    // A closed rectangle has five points because the first is repeated. For (0,0), (10,0), (10,5),
    // (0,5), (0,0) each of the four steps keeps x or y, so the vertex test can be skipped; a
    // single slanted side brings it back.
    bool axisAligned = o.count == 5;
    for (int i = 0; axisAligned && i + 1 < o.count; ++i) {
      const GPOINT& p = o.points[i];
      const GPOINT& q = o.points[i + 1];
      axisAligned = p.x == q.x || p.y == q.y;
    }
    o.isRect = axisAligned;
  }
  return o;
}

// One layer's part of the content pass: legends and scales into the first
// rectangle, the objects that meet the outline into the second.
void AddLayerContent(PlotLayer* layer, const Outline& outline, RECT* legendsAndScales, RECT* content,
                     bool skipHidden, bool includeLegends, bool includeScales)
{
  // The legend is taken from the layer itself, and the loop below passes over legend objects, so a
  // legend never counts as content even when legends are not wanted.
  DisplayObject* legend = layer->m_pLegend;
  if (includeLegends && legend && (!skipHidden || !legend->IsHidden()))
    AddRect(legendsAndScales, legend->m_bounds);
  CDisplayList* list = layer->GetDisplayList();
  if (!list)
    return;
  // One vertex buffer serves all objects in the list and is freed after the loop, so the loop must
  // not return early.
  GPOINT* buffer = nullptr;
  int capacity = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj || obj->m_kind == DOK_LEGEND)
      continue;
    const bool hidden = skipHidden && obj->IsHidden();
    if (obj->m_kind == DOK_SCALE) {
      if (includeScales && !hidden)
        AddRect(legendsAndScales, obj->m_bounds);
      // Reached for unwanted and hidden scales too, which keeps them from being measured as
      // ordinary content.
      continue;
    }
    // The cheap rectangle test comes first, so vertices are fetched only for objects whose bounds
    // meet those of the outline.
    if (hidden || !RectsIntersect(&obj->m_bounds, &outline.rect))
      continue;
    if (!outline.isRect) {
      GPOINT* vertices = nullptr;
      const int n = GetObjectVertices(obj, &buffer, &capacity, &vertices);
      if (n <= 0 || !PointsInPolygon(vertices, n, outline.points, outline.count, true, true))
        continue;
    }
    // The object's whole bounds go in, even the part beyond the outline; AddClippedContent cuts
    // the total afterwards.
    AddRect(content, obj->m_bounds);
  }
  std::free(buffer);
}

// Adds the content clipped to the outline's rectangle, or the whole outline
// rectangle when nothing of the content lies inside it.
void AddClippedContent(RECT* r, const RECT& content, const RECT& outline)
{
  // Content spanning 0 to 50 against an outline from 20 to 100 adds 20 to 50. Inverted content
  // skips the intersection and falls through to the outline.
  RECT clipped = content;
  if (HasExtent(clipped))
    RectIntersect(&clipped, &outline);
  RectUnion(r, HasExtent(clipped) ? &clipped : &outline);
}

}  // namespace

bool CPlotDoc::ComputeBounds(bool visibleOnly, bool includeInsets, bool skipHidden, bool forceRecompute,
                             bool includeLegends, bool includeScales, bool includeFrame, bool includeThematic)
{
  RECT bounds;
  RectSetEmpty(&bounds);
  bool found = false;
  if (includeFrame) {
    GetFrameElementsBounds(&bounds);
    // Asking for the frame counts as a find even if no graticule or collar was measured.
    found = true;
  }
  for (POSITION pos = m_layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = m_layers.GetNextLayer(pos);
    if (!layer || (visibleOnly && !layer->IsVisible()))
      continue;
    // The active-layer scope is program-wide and lasts for one pass of the loop, so layers cannot
    // be measured side by side.
    ActiveLayerScope active(&m_layers, layer);
    // Has to precede ComputeLayerExtent, which asks this same list for its bounds.
    if (forceRecompute && layer->GetDisplayList())
      layer->GetDisplayList()->MarkExtentStale();
    if (ComputeLayerExtent(layer, skipHidden, includeLegends, includeScales, includeThematic)) {
      AddRect(&bounds, layer->GetExtent());
      found = true;
    }
  }
  if (includeInsets && !m_insets.insets.empty()) {
    const RECT frames = m_insets.GetFramesBounds();
    if (frames.left <= frames.right) {
      AddRect(&bounds, frames);
      found = true;
    }
  }
  // The stored bounds are replaced even when nothing was found, so a false result still changes
  // the document.
  m_mapFrame.bounds = bounds;
  return found;
}

bool CPlotDoc::GetFrameElementsBounds(RECT* r)
{
  const bool graticule = m_mapFrame.GraticuleShown();
  const bool collar = m_mapFrame.collar.ShowCollar != 0;
  const DocDrawHooks& hooks = GetDocDrawHooks();
  const bool measureGraticule = graticule && hooks.drawGraticule;
  const bool measureCollar = collar && hooks.drawMapCollar;
  // Leaves before a screen context is created; the caller's rectangle stays as it was and the
  // result is still true.
  if (!measureGraticule && !measureCollar)
    return true;
  // The passes measure by drawing into a screen context with the view's
  // mapping (a document without view keeps the context's own).
  CHdcGDC dc(nullptr);
  if (hooks.prepareMeasuringContext)
    hooks.prepareMeasuringContext(this, &dc);
  CurrentDocScope current(this, nullptr);
  // The whole logical space serves as the update rectangle, so the measurement is not limited to
  // what a view happens to show.
  RECT whole{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  if (measureGraticule) {
    hooks.drawGraticule(this, &dc, &whole, 1, 3);
    // Read only after the drawing pass above, since the measurement comes from that pass.
    AddRect(r, m_mapFrame.graticule.DrawnExtent);
  }
  if (measureCollar) {
    hooks.drawMapCollar(this, &dc, &whole, 1);
    RECT extent;
    // The collar's extent comes from a hook of its own; without that hook the collar is drawn but
    // adds nothing.
    if (hooks.getCollarExtent && hooks.getCollarExtent(this, &extent) && !IsRectEmpty(&extent))
      RectUnion(r, &extent);
  }
  return true;
}

bool CPlotDoc::ComputeContentBounds(RECT* legendsAndScales, RECT* content, bool visibleOnly, bool includeInsets,
                                    bool skipHidden, bool includeLegends, bool includeScales, bool includeFrame)
{
  const Outline outline = MakeOutline(m_mapFrame.outline);
  RectSetEmpty(legendsAndScales);
  RectSetEmpty(content);
  // Frame elements go into the content rectangle, so ComputeClippedContentBounds later confines
  // them to the outline as well.
  if (includeFrame)
    GetFrameElementsBounds(content);
  for (POSITION pos = m_layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = m_layers.GetNextLayer(pos);
    if (!layer || (visibleOnly && !layer->IsVisible()))
      continue;
    AddLayerContent(layer, outline, legendsAndScales, content, skipHidden, includeLegends, includeScales);
  }
  if (includeInsets) {
    const RECT frames = m_insets.GetFramesBounds();
    // Inset frames join the legends and scales, the rectangle that is not cut to the outline.
    if (frames.left < frames.right)
      AddRect(legendsAndScales, frames);
  }
  return true;
}

bool CPlotDoc::ComputeClippedContentBounds(RECT* r, bool visibleOnly, bool includeInsets, bool skipHidden,
                                           bool includeLegends, bool includeScales, bool includeFrame)
{
  RECT first, content;
  ComputeContentBounds(&first, &content, visibleOnly, includeInsets, skipHidden, includeLegends, includeScales,
                       includeFrame);
  // The result is added to what r already holds, so the caller has to initialise r, as
  // GetBoundsWithinLimits does. Legends and scales go in unclipped because they may lie outside
  // the outline.
  AddRect(r, first);
  AddClippedContent(r, content, MakeOutline(m_mapFrame.outline).rect);
  return true;
}

bool CPlotDoc::GetBoundsWithinLimits(RECT* r)
{
  RectSetEmpty(r);
  const PolygonRecord& outline = m_mapFrame.outline;
  // Limits exist only with the clip flag set and an outline of at least three vertices. In the
  // other cases r has been emptied and the result is false.
  if ((m_mapFrame.flags & MFF_CLIP_OUTLINE) == 0 || !outline.points || outline.count < 3)
    return false;
  return ComputeClippedContentBounds(r, true, true, true, true, true, true);
}

bool CPlotDoc::ComputeInsetContentBounds(RECT* r, bool visibleOnly, bool skipHidden, bool includeLegends,
                                         bool includeScales, bool forceRecompute)
{
  const int active = m_insets.activeIndex;
  // Without a valid active inset there is nothing to add: r is left alone and the result is true.
  if (active < 0 || active >= m_insets.GetCount())
    return true;
  const InsetRecord& inset = m_insets.insets[static_cast<size_t>(active)];
  const bool clip = (m_mapFrame.flags & MFF_CLIP_OUTLINE) != 0;
  const Outline outline = MakeOutline(m_mapFrame.outline);
  RECT content;
  RectSetEmpty(&content);
  for (PlotLayer* layer : inset.layers) {
    // The inset keeps its own layer pointers, so membership in the document is tested before the
    // pointer is used for IsVisible.
    if (!layer || !m_layers.Contains(layer) || (visibleOnly && !layer->IsVisible()))
      continue;
    // With clipping on, object bounds are gathered directly; the layer's stored extent is neither
    // used nor updated, and forceRecompute has no effect.
    if (clip) {
      AddLayerContent(layer, outline, r, &content, skipHidden, includeLegends, includeScales);
      continue;
    }
    ActiveLayerScope scope(&m_layers, layer);
    if (forceRecompute && layer->GetDisplayList())
      layer->GetDisplayList()->MarkExtentStale();
    if (ComputeLayerExtent(layer, skipHidden, includeLegends, includeScales, false))
      AddRect(r, layer->GetExtent());
  }
  // Done once for all layers. Inside the loop, a single layer without content in the outline would
  // add the whole outline and hide the tighter bounds of the others.
  if (clip)
    AddClippedContent(r, content, outline.rect);
  return true;
}

void CPlotDoc::TransformLayers(bool a, bool b, bool c, bool regenerateFrame)
{
  // Drawing threads read the model under the read scope, so the write scope is held while object
  // bounds and extents change.
  CModelWriteScope write;
  RectSetEmpty(&m_mapFrame.bounds);
  for (POSITION pos = m_layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = m_layers.GetNextLayer(pos);
    if (!layer)
      continue;
    ActiveLayerScope active(&m_layers, layer);
    if (CDisplayList* list = layer->GetDisplayList()) {
      // Every object is updated before the list is marked stale and measured, so the layer extent
      // is built from the new bounds.
      for (POSITION p = list->GetHeadPosition(); p;) {
        DisplayObject* obj = list->GetNextObject(p);
        if (obj)
          obj->UpdateBounds(false, a, b, c, false, false);
      }
      list->MarkExtentStale();
    }
    // Hidden objects, legends and scales all count here, and c also decides whether the thematic
    // extent is included.
    ComputeLayerExtent(layer, false, true, true, c);
    AddRect(&m_mapFrame.bounds, layer->GetExtent());
  }
  // Comes after the layers and extends their union, so the frame is measured once their new
  // extents are in place.
  if (regenerateFrame && (m_mapFrame.GraticuleShown() || m_mapFrame.collar.ShowCollar))
    GetFrameElementsBounds(&m_mapFrame.bounds);
}

void CPlotDoc::ScaleTextSizes(double factor)
{
  // An exact factor of 1 changes nothing, so the write scope is not taken.
  if (factor == 1)
    return;
  CModelWriteScope write;
  for (POSITION pos = m_layers.GetHeadPosition(); pos;) {
    PlotLayer* layer = m_layers.GetNextLayer(pos);
    CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
    if (!list)
      continue;
    for (POSITION p = list->GetHeadPosition(); p;) {
      DisplayObject* obj = list->GetNextObject(p);
      // The kind is checked first and the cast then confirms the type; an object of these kinds
      // that is no DL_Text is passed over.
      if (obj && (obj->m_kind == DOK_TEXT || obj->m_kind == DOK_PID || obj->m_kind == DOK_SID))
        if (auto* text = dynamic_cast<DL_Text*>(obj))
          text->ScaleFontSize(factor);
    }
  }
}
