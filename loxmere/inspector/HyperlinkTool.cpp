/*
 * Runs the map tool that shows a tip over objects with a hyperlink and opens the link on a click.
 * Each mouse move picks the object under the pointer and passes its link to ShowTip, which sets
 * the cursor, the mouse capture, the text and the box, then asks the view to repaint. DrawFeedback
 * does the painting from that stored state. The view keeps the mouse captured while a tip is up,
 * so every way out of the tool has to release it. Once EndSelf has been called, no member may be
 * touched.
 */
#include "inspector/HyperlinkTool.h"

#include <algorithm>

#include "VoDivUze3/VkcDC.h"
#include "afx/Wnd.h"
#include "document/PlotDoc.h"
#include "mapview/PlotView.h"
#include "objects/DisplayObject.h"
#include "tools/SelectTool.h"
#include "tools/ToolFeedback.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/WindowDC.h"
#include "win/messages.h"

namespace {

constexpr UINT kLinkCursor = 279, kNormalCursor = 280;
constexpr double kTipTextHeight = 12;
constexpr COLORREF kTipFill = RGB(255, 255, 225);

// The tip text's size in pixels on the view (an estimate without a device).
SIZE MeasureTip(CPlotView* view, const std::string& text, bool underlined)
{
  // The estimate is 7 pixels per character and 15 high, so a text of 10 characters gets 70 by 15.
  // It is also the result when the text extent cannot be read.
  SIZE size{static_cast<LONG>(7 * text.size()), 15};
  HWND hwnd = view ? view->GetSafeHwnd() : nullptr;
  HDC hdc = hwnd ? GetDC(hwnd) : nullptr;
  if (!hdc)
    return size;
  {
    // The inner block ends the life of this object before ReleaseDC gives back the device context
    // it was made from.
    vkc::VkcDC dc;
    dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hdc));
    if (dc.GetHGDC()) {
      dc.SetTextHeight(kTipTextHeight);
      dc.SetTextAttrib(underlined ? IMA_TA_UNDERLINE | 4 : 4);
      double cx = 0, cy = 0;
      if (dc.GetTextExtent(text.c_str(), &cx, &cy)) {
        size.cx = static_cast<LONG>(cx + 0.5);
        size.cy = static_cast<LONG>(cy + 0.5);
      }
    }
  }
  ReleaseDC(hwnd, hdc);
  return size;
}

// The box is widened by one pixel on each side, and UpdateWindow has the view paint at once and
// not when the message queue is next empty.
void Redraw(CPlotView* view, const RECT& box)
{
  HWND hwnd = view ? view->GetSafeHwnd() : nullptr;
  if (!hwnd)
    return;
  RECT grown{box.left - 1, box.top - 1, box.right + 1, box.bottom + 1};
  InvalidateRect(hwnd, &grown, FALSE);
  UpdateWindow(hwnd);
}

}  // namespace

CHyperlinkTool::CHyperlinkTool() : CTool(TOOL_HYPERLINK)
{
  RegisterToolCursors();
  m_normalCursor = LoadToolCursor(kNormalCursor);
  m_linkCursor = LoadToolCursor(kLinkCursor);
  m_hCursor = m_normalCursor;
}

CHyperlinkTool::~CHyperlinkTool() { LetMouseGo(); }

void CHyperlinkTool::LetMouseGo()
{
  // The mouse is released only if the tool's view still holds it, so a capture since taken by
  // another window is not broken.
  if (m_capturing && CWnd::GetCapture() == m_capturing)
    ReleaseCapture();
  m_capturing = nullptr;
}

// A null or empty text takes the tip away, restores the normal cursor and frees the mouse.
// EraseTip and moves over objects without a link both use this path.
void CHyperlinkTool::ShowTip(CPlotView* view, const char* text, POINT point)
{
  if (m_shown)
    Redraw(view, m_tipRect);  // the old tip goes
  if (!text || !*text) {
    m_shown = false;
    m_tip.clear();
    m_hCursor = m_normalCursor;
    LetMouseGo();
    return;
  }
  // while a tip is shown the view holds the mouse: the pointer leaving the
  // window still comes here and takes the tip away
  if (m_hCursor != m_linkCursor && view && view->GetSafeHwnd()) {
    // Reached only when the cursor is not yet the link cursor, so moving from one linked object to
    // the next does not capture again.
    view->SetCapture();
    m_capturing = view;
  }
  m_hCursor = m_linkCursor;
  // Sets m_web along with the text, so it must come before MeasureTip, which needs to know whether
  // the text is underlined.
  m_tip = HyperlinkTipText(text, &m_web);
  RECT client{0, 0, 0, 0};
  if (view)
    view->GetClientRect(&client);
  m_tipRect = m_layout.Place(client, point, MeasureTip(view, m_tip, m_web));
  m_shown = true;
  Redraw(view, m_tipRect);
}

void CHyperlinkTool::EraseTip(CPlotView* view) { ShowTip(view, nullptr, POINT{0, 0}); }

DisplayObject* CHyperlinkTool::LinkedObjectAt(CPlotView* view, POINT point)
{
  // A copy, because it is converted from device to page coordinates and may then be changed again
  // by IntoEditArea. The caller's point stays in pixels for placing the tip.
  POINT page = point;
  if (view)
    view->DeviceToLogical(&page, 1);
  // with an inset active only its box counts, read as the map it shows
  return IntoEditArea(GetCurrentPlotDoc(), &page) ? PickObjectAtPage(view, page, false) : nullptr;
}

void CHyperlinkTool::OnMouseMove(CPlotView* view, UINT, POINT point)
{
  // after the first move the view scrolls a line at its edge (the tip's
  // mouse hold brings moves from beyond it), drawn again at once
  if (!m_firstMove && view) {
    POINT at = point;
    if (view->TrackRulers(&at, false))
      view->RedrawNow();
  }
  m_firstMove = false;
  DisplayObject* object = LinkedObjectAt(view, point);
  // No object and an object without a link both end as an empty string, which ShowTip treats as a
  // request to remove the tip.
  const CString link = object ? object->GetHyperlink() : CString();
  ShowTip(view, link.GetString(), point);
}

void CHyperlinkTool::OnLButtonDown(CPlotView* view, UINT, POINT point)
{
  DisplayObject* object = LinkedObjectAt(view, point);
  // A local copy of the link, so it can still be opened after EndSelf has finished with the tool.
  const CString link = object ? object->GetHyperlink() : CString();
  if (link.IsEmpty())
    return;
  if (!m_sticky) {
    EraseTip(view);
    EndSelf(__LINE__);  // nothing of the tool is used after this
  }
  OpenHyperlink(link.GetString());
}

void CHyperlinkTool::OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags)
{
  if (key == VK_ESCAPE)
    EraseTip(view);
  CTool::OnKeyDown(view, key, repeat, flags);
}

bool CHyperlinkTool::OnCommand(CPlotView* view, UINT commandId)
{
  // Keeping the tool is the one command that does not end it; clicks then open links without
  // leaving the tool. Any other command takes the tip away and ends the tool.
  if (commandId == ID_KEEP_TOOL) {
    m_sticky = true;
    return true;
  }
  EraseTip(view);
  EndSelf(__LINE__);
  // Reads only the parameter, which remains valid after EndSelf. The result is false for the
  // tool's own command and true for the others.
  return commandId != TOOL_HYPERLINK;
}

void CHyperlinkTool::DrawFeedback(CPlotView*, HDC hdc)
{
  if (!m_shown || !hdc)
    return;
  vkc::VkcDC dc;
  dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hdc));
  if (!dc.GetHGDC())
    return;
  const RECT& r = m_tipRect;
  dc.SetLineColor(RGB(0, 0, 0));
  dc.SetLineStyle(0);
  dc.SetLineWidthLogical(1);
  dc.SetFillColor(kTipFill);
  dc.SetFillStyle(IMA_FS_SOLID);
  dc.Rectangle(r.left, r.top, r.right - 1, r.bottom - 1);
  // The text height and the attributes set next must match those in MeasureTip, or the text would
  // not fit the box measured for it.
  dc.SetTextHeight(kTipTextHeight);
  dc.SetTextAttrib(m_web ? IMA_TA_UNDERLINE | 4 : 4);
  dc.SetTextColor(m_web ? RGB(0, 0, 255) : RGB(0, 0, 0));
  dc.SetTextBkMode(IMA_TRANSPARENT);
  dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
  dc.TextOut(r.left + 1, r.top + 1, m_tip.c_str());
}

bool StartHyperlinkTool()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  return doc->PushTool(new CHyperlinkTool);
}

namespace {

class CHyperlinkCommands : public CCmdTarget {
 public:
  void OnHyperlink() { StartHyperlinkTool(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHyperlinkCommands, CCmdTarget)
ON_COMMAND(1046, OnHyperlink)
END_MESSAGE_MAP()

CHyperlinkCommands g_hyperlinkCommands;

}  // namespace

// The target is a static object, so the pointer handed over stays valid while the program runs.
void InstallHyperlinkTool() { AddMapCommandTarget(&g_hyperlinkCommands); }
