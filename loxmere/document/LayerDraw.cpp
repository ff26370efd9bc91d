/*
 * Draws one layer in its fixed order and sends its content to the drawing entry installed for its
 * map type, or to the plain display list when there is none. DrawLayer leads: graticule below,
 * content, posted data and graticule above go inside the optional outline clip, then scales and
 * legend outside it. Every step answers false for a stop, and that ends the steps after it. The
 * entries and hooks are file-wide state, exchanged through setters that return the previous value
 * so that a caller can put it back.
 */
#include "document/LayerDraw.h"

#include <map>

#include "geom/Rect.h"
#include "document/ClipPolygon.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Legend.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DisplayList.h"
#include "view/DrawingContexts.h"

namespace {
// The table is built on the first call, so an entry can be installed even while other source files
// are still initialising their statics.
std::map<int, MapTypeDrawProc>& DrawProcs()
{
  static std::map<int, MapTypeDrawProc> procs;
  return procs;
}
DocDrawHooks g_drawHooks;
MapTypeRefreshEntries g_refreshEntries;
thread_local int t_drawingMapType = 0;

// Counts instead of setting a flag: when one map type's drawing starts another on the same thread,
// the inner scope's end leaves IsDrawingMapType true until the outer one ends.
class DrawingMapTypeScope {
 public:
  DrawingMapTypeScope() { ++t_drawingMapType; }
  ~DrawingMapTypeScope() { --t_drawingMapType; }
  DrawingMapTypeScope(const DrawingMapTypeScope&) = delete;
  DrawingMapTypeScope& operator=(const DrawingMapTypeScope&) = delete;
};
}  // namespace

std::shared_mutex& MapRecordMutex()
{
  static std::shared_mutex mutex;
  return mutex;
}

bool IsDrawingMapType() { return t_drawingMapType > 0; }

DocDrawHooks SetDocDrawHooks(const DocDrawHooks& hooks)
{
  DocDrawHooks old = g_drawHooks;
  g_drawHooks = hooks;
  return old;
}

const DocDrawHooks& GetDocDrawHooks() { return g_drawHooks; }

MapTypeRefreshEntries SetMapTypeRefreshEntries(const MapTypeRefreshEntries& entries)
{
  MapTypeRefreshEntries old = g_refreshEntries;
  g_refreshEntries = entries;
  return old;
}

const MapTypeRefreshEntries& GetMapTypeRefreshEntries() { return g_refreshEntries; }

// A type seen for the first time gets a null slot, so null comes back for it. Installing null
// returns the type to base map drawing.
MapTypeDrawProc SetMapTypeDrawProc(int mapType, MapTypeDrawProc proc)
{
  MapTypeDrawProc& slot = DrawProcs()[mapType];
  MapTypeDrawProc old = slot;
  slot = proc;
  return old;
}

bool DrawDisplayList(CDisplayList* list, CProgressGDC* dc, const RECT* rect, bool selectedOnly)
{
  if (!list) return true;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj || obj->m_kind == DOK_LEGEND || obj->m_kind == DOK_SCALE) continue;
    if (selectedOnly && !obj->IsSelected()) continue;
    if (rect && !RectsIntersect(&obj->m_bounds, rect)) continue;
    obj->Draw(dc);
    // Asked after the object is drawn, so a stop can still be reported after the last one.
    if (dc->CallProgress()) return false;
  }
  return true;
}

bool DrawMapTypeContent(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                        const InsetRecord* inset)
{
  int type = MAP_BASE;
  {
    // The lock covers only the reading of the type. It is released before the drawing, so an entry
    // can take it again to copy its record.
    std::shared_lock<std::shared_mutex> lock(MapRecordMutex());
    type = layer->GetMapType();
  }
  // A type out of range answers false, which DrawLayer handles like a stopped drawing.
  if (type < MAP_BASE || type > MAP_VECTOR) return false;
  if (type != MAP_BASE) {
    auto it = DrawProcs().find(type);
    if (it != DrawProcs().end() && it->second) {
      DrawingMapTypeScope drawing;
      return it->second(layer, dc, rect, selectedOnly, inset);
    }
  }
  return DrawDisplayList(layer->GetDisplayList(), dc, rect, selectedOnly);
}

bool DrawLayerScaleObjects(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly)
{
  CDisplayList* list = layer->GetDisplayList();
  if (!list) return true;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj || obj->m_kind != DOK_SCALE) continue;
    if (selectedOnly && !obj->IsSelected()) continue;
    if (rect && !RectsIntersect(&obj->m_bounds, rect)) continue;
    if (auto* bar = dynamic_cast<DL_Scale*>(obj)) {
      if (!bar->DrawScaleBar(dc)) return false;
    }
  }
  return true;
}

bool DrawLayerScalesAndLegend(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly)
{
  if (!DrawLayerScaleObjects(layer, dc, rect, selectedOnly)) return false;
  auto* legend = dynamic_cast<DL_Legend*>(layer->m_pLegend);
  if (legend && (!rect || RectsIntersect(&legend->m_bounds, rect)) && (!selectedOnly || legend->IsSelected()))
    return DrawLegend(legend, dc, rect);
  return true;
}

bool DrawLayerGraticule(PlotLayer* layer, CProgressGDC* dc, int which, const RECT* rect, bool selectedOnly)
{
  if (selectedOnly || !layer->IsGraticuleLayer() || !g_drawHooks.drawGraticule)
    return true;
  CPlotDoc* doc = layer->GetDocument();
  if (!doc)
    return true;
  const LONG flags = doc->m_mapFrame.graticule.Flags;
  // With flags 0x104 the call for side 4 draws and passes 2 as its last argument, while the call
  // for side 8 draws nothing and still reports success.
  if ((flags & which) == 0)
    return true;
  return g_drawHooks.drawGraticule(doc, dc, rect, 0, (flags & 0x100) ? 2 : 3);
}

bool DrawLayer(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
               const InsetRecord* inset)
{
  // Inside an inset the inset's own frame and transform decide (they come
  // with the insets); here the layer is confined to the document's outline
  // when the map frame asks for it.
  CPlotDoc* doc = layer->GetDocument();
  const bool clip = !inset && doc && (doc->m_mapFrame.flags & MFF_CLIP_OUTLINE) != 0;
  bool ok = true;
  {
    ClipPolygon region;
    // Kept apart from ok: an outline outside the context's clip skips the content but is no stop,
    // so the scales and the legend are still drawn.
    bool content = true;
    if (clip)
      content = region.ApplyPolygonRecord(dc, doc->m_mapFrame.outline);
    if (content) {
      ok = DrawLayerGraticule(layer, dc, 4, rect, selectedOnly) &&
           DrawMapTypeContent(layer, dc, rect, selectedOnly, inset);
      if (ok && !selectedOnly && g_drawHooks.drawPostedData)
        ok = g_drawHooks.drawPostedData(layer, dc, rect);
      if (ok)
        ok = DrawLayerGraticule(layer, dc, 8, rect, selectedOnly);
    }
  }
  if (!ok)
    return false;
  return DrawLayerScalesAndLegend(layer, dc, rect, selectedOnly);
}
