// The drawing side of the map document: the document's draw routine used by
// every view, print tile and full-screen display, and the invalidation of
// its views.
//
// Threads: Draw forces this document current (and each layer active) only
// on the user-interface thread; the current-document and active-layer
// scopes are program-wide, so a drawing on a view's worker thread leaves
// them alone and draws with the document it was given (the worker reads the
// model under the model read scope, see mapview/DrawThread.h).
#include <climits>
#include <cstdio>
#include <memory>
#include <thread>

#include "geom/Rect.h"
#include "document/ClipPolygon.h"
#include "document/InsetList.h"
#include "document/LayerDraw.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "objects/ObjectDocument.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "view/DrawingContexts.h"

namespace {
const std::thread::id g_uiThread = std::this_thread::get_id();
CPlotDoc::ViewInvalidateHook g_viewInvalidate = nullptr;

void DrawPrintTiles(CProgressGDC* dc, const std::vector<RECT>& tiles)
{
  if (tiles.empty()) return;
  const RECT& first = tiles.front();
  double points = (first.bottom - first.top) / 2.0 / (g_logPerInch / 72.0);
  if (points < 1) points = 1;
  for (size_t i = 0; i < tiles.size(); ++i) {
    const RECT& r = tiles[i];
    dc->SetLineStyle(IMA_LS_SOLID);
    dc->SetLineColor(RGB(255, 0, 0));
    dc->SetLineWidth(0);
    dc->SetFillStyle(IMA_FS_NONE);
    dc->Rectangle(r.left, r.top, r.right, r.bottom);
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(i + 1));
    dc->SetTextColor(RGB(255, 0, 0));
    dc->SetTextBkMode(IMA_TRANSPARENT);
    dc->SetTextHeight(points * g_logPerInch / 72.0);
    dc->SetTextAlign(IMA_TA_CENTER | IMA_TA_VCENTER);
    dc->TextOut((r.left + static_cast<double>(r.right)) / 2, (r.top + static_cast<double>(r.bottom)) / 2, text);
  }
}
}  // namespace

CPlotDoc::ViewInvalidateHook CPlotDoc::SetViewInvalidateHook(ViewInvalidateHook hook)
{
  ViewInvalidateHook old = g_viewInvalidate;
  g_viewInvalidate = hook;
  return old;
}

namespace {
// Draws one frame element, confined to the outline when the map frame asks
// for it: with the clip's bounds instead of the update rectangle, and not
// at all when the outline lies outside the context's clip (true then).
template <typename DrawFn>
bool DrawInsideOutline(CPlotDoc* doc, CProgressGDC* dc, const RECT* rect, DrawFn draw)
{
  if ((doc->m_mapFrame.flags & MFF_CLIP_OUTLINE) == 0)
    return draw(rect);
  ClipPolygon clip;
  RECT bounds;
  if (!clip.ApplyPolygonRecord(dc, doc->m_mapFrame.outline) || !clip.GetBounds(&bounds))
    return true;
  return draw(&bounds);
}
}  // namespace

bool CPlotDoc::Draw(CProgressGDC* dc, RECT* update, bool layersOnly)
{
  RECT whole{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
  const int type = dc->GetGDCType();
  // Metafiles and the device kind 7 get the whole space, unclipped.
  if (type == GDC_METAFILE || type == 7) {
    if (update) *update = whole;
    dc->ClearClip();
  }
  const RECT* rect = update ? update : &whole;
  // Objects drawn from here read this document's style tables, whichever
  // document the user-interface thread has made current meanwhile.
  CObjectDrawScope drawScope(this);
  const DocDrawHooks& hooks = GetDocDrawHooks();
  const bool ui = std::this_thread::get_id() == g_uiThread;
  if (!layersOnly) {
    // The collar first, then the graticule that lies under the map.
    if (m_mapFrame.collar.ShowCollar && hooks.drawMapCollar)
      DrawInsideOutline(this, dc, rect, [&](const RECT* r) { return hooks.drawMapCollar(this, dc, r, 0); });
    const LONG g = m_mapFrame.graticule.Flags;
    if ((g & 0x100) && (g & 0x80) && (g & 3) && hooks.drawGraticule) {
      std::unique_ptr<CurrentDocScope> scope;
      if (ui) scope = std::make_unique<CurrentDocScope>(this, nullptr);
      if (!DrawInsideOutline(this, dc, rect,
                             [&](const RECT* r) { return hooks.drawGraticule(this, dc, r, 0, 1); }))
        return false;
    }
  }
  bool ok = true;
  {
    std::unique_ptr<CurrentDocScope> scope;
    if (ui) scope = std::make_unique<CurrentDocScope>(this, nullptr);
    for (POSITION pos = m_layers.GetHeadPosition(); pos;) {
      PlotLayer* layer = m_layers.GetNextLayer(pos);
      if (!layer || !layer->IsVisible()) continue;
      std::unique_ptr<ActiveLayerScope> active;
      if (ui) active = std::make_unique<ActiveLayerScope>(&m_layers, layer);
      if (!DrawLayer(layer, dc, rect, false, nullptr)) {
        ok = false;
        break;
      }
    }
  }
  // The insets last, on top of the map; a stopped inset does not keep the
  // others from drawing.
  if (ok && !m_insets.insets.empty() && !m_insets.DrawAll(this, dc, rect, false))
    ok = false;
  if (type == GDC_BITMAP && !m_printTiles.empty()) DrawPrintTiles(dc, m_printTiles);
  return ok;
}

void CPlotDoc::InvalidateViews(const RECT* rect)
{
  if (!g_viewInvalidate) return;
  for (POSITION pos = GetFirstViewPosition(); pos;) {
    CView* view = GetNextView(pos);
    if (!view) continue;
    g_viewInvalidate(view, rect);
    if (rect && !m_insets.insets.empty()) m_insets.InvalidateInViews(this, view, rect);
  }
}

void InsetList::InvalidateInViews(CPlotDoc* doc, CView* view, const RECT* rect) const
{
  // A change anywhere on the map is redrawn wherever an inset shows it,
  // visible inset or not. Without a rectangle the whole view is redrawn.
  if (!g_viewInvalidate || !rect || !view) return;
  for (const InsetRecord& inset : insets) {
    const RECT shown = inset.ContentToPage(*rect);
    g_viewInvalidate(view, &shown);
  }
}
