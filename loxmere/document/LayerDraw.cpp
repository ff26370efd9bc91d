#include "document/LayerDraw.h"

#include <map>

#include "base/Rect.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "view/DrawingContexts.h"

namespace {
std::map<int, MapTypeDrawProc>& DrawProcs()
{
  static std::map<int, MapTypeDrawProc> procs;
  return procs;
}
}  // namespace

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
    if (dc->CallProgress()) return false;
  }
  return true;
}

bool DrawMapTypeContent(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                        const InsetRecord* inset)
{
  const int type = layer->GetMapType();
  if (type < MAP_BASE || type > MAP_VECTOR) return false;
  if (type != MAP_BASE) {
    auto it = DrawProcs().find(type);
    if (it != DrawProcs().end() && it->second) return it->second(layer, dc, rect, selectedOnly, inset);
  }
  return DrawDisplayList(layer->GetDisplayList(), dc, rect, selectedOnly);
}

bool DrawLayerScalesAndLegend(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly)
{
  CDisplayList* list = layer->GetDisplayList();
  if (!list) return true;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (!obj || obj->m_kind != DOK_SCALE) continue;
    if (selectedOnly && !obj->IsSelected()) continue;
    if (rect && !RectsIntersect(&obj->m_bounds, rect)) continue;
    obj->Draw(dc);
    if (dc->CallProgress()) return false;
  }
  DisplayObject* legend = layer->m_pLegend;
  if (legend && (!rect || RectsIntersect(&legend->m_bounds, rect)) && (!selectedOnly || legend->IsSelected())) {
    legend->Draw(dc);
    if (dc->CallProgress()) return false;
  }
  return true;
}

bool DrawLayer(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
               const InsetRecord* inset)
{
  // The graticule below and above the content is drawn by the graticule
  // layer once the map frame elements draw; the content in between by the
  // map type; posted data come with the data-linking side.
  if (!DrawMapTypeContent(layer, dc, rect, selectedOnly, inset)) return false;
  return DrawLayerScalesAndLegend(layer, dc, rect, selectedOnly);
}
