// The base behaviour of the interactive tools.
#include "document/Tool.h"

#include <cmath>

#include "base/ToolKeys.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "view/DrawingContexts.h"

namespace {
// Starts with null entries and is replaced whole by SetToolViewServices, so code here tests an
// entry before calling it.
ToolViewServices g_viewServices;

bool IsToolKey(UINT key)
{
  return key == VK_SPACE || key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
}

void PassToolKey(CPlotView* view, UINT msg, UINT key, UINT repeat, UINT flags)
{
  HWND hwnd = g_viewServices.window ? g_viewServices.window(view) : nullptr;
  // Rebuilds the lParam of a key message: repeat count in the low 16 bits, flags above them.
  // Repeat 1 with flags 0x14D gives 0x014D0001.
  HandleToolKey(hwnd, msg, key, (repeat & 0xFFFF) | (flags << 16));
}
}  // namespace

void SetToolViewServices(const ToolViewServices& services) { g_viewServices = services; }
const ToolViewServices& GetToolViewServices() { return g_viewServices; }

int ToolPickAperturePixels()
{
  // Zero or negative settings fall back to 50 and 96, which give 50 * 96 / 1000 = 4.8, rounded to
  // 5 pixels.
  const int aperture = g_aperture > 0 ? g_aperture : 50;
  const int dpi = g_screenDpiX > 0 ? g_screenDpiX : 96;
  return static_cast<int>(std::lround(aperture * static_cast<double>(dpi) / 1000.0));
}

CTool::~CTool() = default;

bool CTool::CanEnd() { return true; }
void CTool::OnWindowMessage(CPlotView*, UINT, WPARAM, LPARAM) {}

void CTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (key == VK_ESCAPE) {
    // This deletes the tool, so the return must follow without touching a member.
    EndSelf(39);
    return;
  }
  if (IsToolKey(key))
    PassToolKey(view, WM_KEYDOWN, key, repeat, flags);
}

void CTool::OnKeyUp(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (IsToolKey(key))
    PassToolKey(view, WM_KEYUP, key, repeat, flags);
}

void CTool::OnMouseMove(CPlotView*, UINT, POINT) {}
void CTool::OnLButtonDown(CPlotView*, UINT, POINT) {}
void CTool::OnLButtonDblClk(CPlotView*, UINT, POINT) {}
void CTool::OnLButtonUp(CPlotView*, UINT, POINT) {}
bool CTool::OnRButtonDown(CPlotView*, UINT, POINT) { return true; }
bool CTool::OnRButtonDblClk(CPlotView*, UINT, POINT) { return true; }
bool CTool::OnRButtonUp(CPlotView*, UINT, POINT) { return true; }
bool CTool::OnCommand(CPlotView*, UINT) { return true; }
void CTool::DrawFeedback(CPlotView*, HDC) {}

DisplayObject* CTool::PickObject(CPlotView* view, POINT point, bool withLabels)
{
  // The point is a by-value copy, so converting it in place leaves the caller's point alone. With
  // no converter installed, device coordinates are used as page coordinates.
  if (g_viewServices.deviceToLogical)
    g_viewServices.deviceToLogical(view, &point, 1);
  return PickObjectAtPage(view, point, withLabels);
}

// The layer searched comes from the current document; the view only supplies the scale for the
// aperture.
DisplayObject* CTool::PickObjectAtPage(CPlotView* view, POINT page, bool withLabels)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return nullptr;
  int half = ToolPickAperturePixels();
  // Converting pixels to page units keeps the aperture the same size on screen whatever the view's
  // scale.
  if (g_viewServices.deviceToLogicalLength)
    half = g_viewServices.deviceToLogicalLength(view, half);
  SetPickTolerance(half, half);
  DisplayObject* hit = nullptr;
  list->HitTestPoint(nullptr, page.x, page.y, withLabels, &hit);
  return hit;
}

void CTool::EndSelf(int line)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  // Checked before popping, because PopTool takes no argument and would otherwise remove some
  // other tool.
  if (!doc || doc->GetCurrentTool() != this)
    ThrowInternalErrorAt("Tool", line);
  delete doc->PopTool();
}
