/*
 * Holds what the panes share for drawing grids and text, showing tips and menus, and placing
 * windows. Text is measured and painted with the same font setup, so that measured widths match
 * what is drawn. For a grid, the background and header are painted first and the rows after them,
 * and both shorten cell text in the same way. Tips live in a pointer kept by the caller: it is
 * filled on first use and must be released through DestroyRowTextTip.
 */
#include "panes/PaneSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "afx/Frame.h"
#include "afx/Input.h"
#include "app/MainFrame.h"
#include "app/ProgramStartup.h"
#include "core/ProgramContext.h"
#include "docking/Docking.h"
#include "linkcommands/InplaceToolTip.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "maps/TerritoryManager.h"
#include "mapview/SelectionHandles.h"
#include "VIDuvUzu/OptionTree.h"
#include "VoDivUze3/OwnerDraw.h"
#include "vazudur2/Gdc.h"
#include "vazudur2/WindowDC.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

// The mapping mode is set first so that the text height counts in pixels.
void SetupTreeFont(CGDC& dc, bool bold)
{
  dc.SetMapMode(IMA_MM_TEXT);
  dc.SetTextFace("Sans Serif");
  dc.SetTextHeight(12);
  dc.SetTextAttrib(bold ? 7 : 4);
  dc.SetTextAngle(0);
}

void MeasureTreeFont(CGDC& dc, int* averageWidth, int* height)
{
  SetupTreeFont(dc, false);
  // The sample has 52 letters. Its width is divided by 26, raised by 1 and halved, which gives the
  // rounded average: 390 pixels give 15, then 16 / 2 = 8. If the text cannot be measured, 6 and 13
  // are used.
  static const char kSample[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  double cx = 0, cy = 0;
  dc.GetTextExtent(kSample, &cx, &cy);
  *averageWidth = cx > 0 ? static_cast<int>((cx / 26 + 1) / 2) : 6;
  *height = cy > 0 ? static_cast<int>(cy + 0.5) : 13;
}

COLORREF MapTypeIconColor(int mapType)
{
  static const COLORREF kColors[] = {RGB(0, 128, 0),   RGB(192, 64, 0),  RGB(0, 96, 192), RGB(160, 0, 160),
                                     RGB(192, 160, 0), RGB(0, 160, 160), RGB(128, 0, 0),  RGB(64, 64, 160)};
  // Takes both numbers from 1080 up and plain small ones: 1083 gives colour 3 and 1089 wraps round
  // to colour 1. Negative values use the first colour.
  const int index = mapType >= 1080 ? (mapType - 1080) : mapType;
  return kColors[(index < 0 ? 0 : index) % 8];
}

HCURSOR LoadDropCursor()
{
  CWinApp* app = AfxGetApp();
  HCURSOR cursor = app ? app->LoadCursor(268) : nullptr;
  return cursor ? cursor : LoadCursor(nullptr, IDC_ARROW);
}

HCURSOR LoadNoDropCursor() { return LoadCursor(nullptr, IDC_NO); }

bool IsMapViewActive()
{
  CView* view = ProgramContext().GetCurrentView(true);
  return view && CProgramContext::IsMapView(view);
}

namespace {
// The menu calls report submenus with the id -1, which are entered in turn, and separators with 0,
// which are left alone. A null menu ends the loop at once.
void EnableItems(CMenu* menu, const std::function<bool(unsigned)>& isEnabled)
{
  for (UINT i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
    const UINT id = menu->GetMenuItemID(static_cast<int>(i));
    if (id == UINT(-1))
      EnableItems(menu->GetSubMenu(static_cast<int>(i)), isEnabled);
    else if (id != 0)
      menu->EnableMenuItem(id, MF_BYCOMMAND | (isEnabled(id) ? MF_ENABLED : MF_GRAYED));
  }
}
}  // namespace

bool ShowPaneContextMenu(unsigned menuId, POINT screen, CWnd* owner, const std::function<bool(unsigned)>& isEnabled)
{
  CMenu menu;
  if (!owner || !AfxHasMenu(menuId) || !menu.LoadMenu(menuId))
    return false;
  CMenu* popup = menu.GetSubMenu(0);
  if (!popup)
    return false;
  if (isEnabled)
    EnableItems(popup, isEnabled);
  // With TPM_RETURNCMD the menu returns the chosen command instead of sending it, so it is sent to
  // the owner below. 0 means the menu was closed without a choice, which still answers true
  // because the menu was shown.
  const UINT command =
      static_cast<UINT>(popup->TrackPopupMenu(TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, owner));
  if (command)
    owner->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return true;
}

void UpdatePanesForLayer(CPlotDoc* doc)
{
  if (CMainFrame* frame = GetMainFrame()) {
    frame->RefreshObjectManager(true, 0);
    frame->UpdatePanesForSelection();
  }
  if (CTerritoryManagerBar* territories = GetTerritoryManager())
    territories->SetLayer(doc);
}

// Acts only when the given document is the current one. The answer to hiding is kept, and the
// destructor shows the handles again only if it was true.
SelectionHandlesHidden::SelectionHandlesHidden(CPlotDoc* doc)
{
  if (doc && GetCurrentPlotDoc() == doc)
    m_shown = ShowHandles(false);
}

SelectionHandlesHidden::~SelectionHandlesHidden()
{
  if (m_shown)
    ShowHandles(true);
}

void RefreshLayerLegend(PlotLayer* layer)
{
  if (layer)
    RefreshLayerLegendEntries(layer);
}

void FillPaintBackground(CGDC& dc, const RECT& rect, COLORREF color)
{
  dc.SetMapMode(IMA_MM_TEXT);
  dc.SetLineStyle(IMA_LS_NULL);
  dc.SetFillStyle(IMA_FS_SOLID);
  dc.SetFillColor(color);
  // The null line style draws no border, so the far edges are moved out by one to cover the last
  // column and row of pixels.
  dc.Rectangle(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
}

void PaintGridBackground(CGDC& dc, const RECT& client, const RECT& clip, const std::vector<GridColumnText>& columns,
                         int scrollX, int headerHeight)
{
  FillPaintBackground(dc, clip, kWindowColor);
  dc.SetFillColor(kButtonFaceColor);
  // Relies on the null line and solid fill that FillPaintBackground has just set; only the colour
  // differs.
  dc.Rectangle(client.left, 0, client.right + 1, headerHeight);
  SetupTreeFont(dc, false);
  dc.SetTextBkMode(IMA_TRANSPARENT);
  dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
  dc.SetTextColor(kWindowTextColor);
  int x = -scrollX;
  for (const GridColumnText& c : columns) {
    // Columns outside the clip are not drawn, but x still moves on by their width so that later
    // ones land in the right place.
    if (c.width > 0 && x + c.width > clip.left && x < clip.right) {
      dc.SetLineStyle(0);
      dc.SetLineWidthLogical(1);
      dc.SetLineColor(RGB(160, 160, 160));
      dc.MoveTo(x + c.width - 1, 0);
      dc.LineTo(x + c.width - 1, headerHeight);
      // The 6 pixels kept back are 4 before the text and 2 after it.
      const CString shown = FitCellText(dc, c.header, c.width - 6);
      double cx = 0, cy = 0;
      dc.GetTextExtent(shown, &cx, &cy);
      dc.TextOut(x + 4, (headerHeight - cy) / 2, shown);
    }
    x += c.width;
  }
}

// Returns the text unchanged when it fits, otherwise the longest beginning that fits with "..."
// behind it. If not even one character fits, the answer is "..." alone, which may be wider than
// the cell.
CString FitCellText(CGDC& dc, const CString& text, int width)
{
  const std::string s = text.GetString();
  auto widthOf = [&](const std::string& t) {
    double cx = 0, cy = 0;
    dc.GetTextExtent(t.c_str(), &cx, &cy);
    return cx;
  };
  // A cut never falls inside a character.
  auto characterStart = [&](size_t n) {
    // In UTF-8 the bytes after the first of a character have 10 as their top bits, so the cut
    // steps back until it stands on a first byte.
    while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
      --n;
    return n;
  };
  // A prefix twice as long each time until it is wider than the cell: what
  // is measured stays within a few times the part that is shown, however
  // long the text.
  size_t over = 0;
  for (size_t n = 16;; n *= 2) {
    if (n >= s.size()) {
      if (widthOf(s) <= width)
        return text;
      over = s.size();
      break;
    }
    const size_t cut = characterStart(n);
    if (widthOf(s.substr(0, cut)) > width) {
      over = cut;
      break;
    }
  }
  // The longest prefix with "..." after it that fits, found by halving:
  // starts[lo] fits (or is the empty prefix), starts[hi] does not.
  std::vector<size_t> starts;
  // Collects the places where a cut is allowed. The test for i == over comes first because that
  // index may lie just past the end of the string.
  for (size_t i = 0; i <= over; ++i)
    if (i == over || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
      starts.push_back(i);
  size_t lo = 0, hi = starts.size() - 1;
  // For 16 plain letters there are 17 places, and four measurements narrow them down to one.
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (widthOf(s.substr(0, starts[mid]) + "...") <= width)
      lo = mid;
    else
      hi = mid;
  }
  return CString((s.substr(0, starts[lo]) + "...").c_str());
}

void PaintGridRow(CGDC& dc, const RECT& rect, const std::vector<GridColumnText>& columns, int scrollX,
                  const std::vector<CString>& texts, bool selected)
{
  dc.SetLineStyle(IMA_LS_NULL);
  dc.SetFillStyle(IMA_FS_SOLID);
  dc.SetFillColor(selected ? kHighlightColor : kWindowColor);
  dc.Rectangle(rect.left, rect.top, rect.right + 1, rect.bottom + 1);
  SetupTreeFont(dc, false);
  dc.SetTextBkMode(IMA_TRANSPARENT);
  dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
  dc.SetTextColor(selected ? kHighlightTextColor : kWindowTextColor);
  int x = rect.left - scrollX;
  for (size_t i = 0; i < columns.size(); ++i) {
    const int w = columns[i].width;
    // A row may have fewer texts than there are columns; the remaining cells stay empty but still
    // get their dividing line.
    if (w > 0 && i < texts.size() && !texts[i].IsEmpty()) {
      const CString shown = FitCellText(dc, texts[i], w - 8);
      double cx = 0, cy = 0;
      dc.GetTextExtent(shown, &cx, &cy);
      // Format 1 is set right, 2 is centred and anything else is set left. In a column 100 wide
      // starting at 0, a text of 40 begins at 54, 30 or 6.
      const double tx = columns[i].format == 1 ? x + w - 6 - cx : columns[i].format == 2 ? x + (w - cx) / 2 : x + 6;
      dc.TextOut(tx, rect.top + (rect.bottom - rect.top - cy) / 2, shown);
    }
    dc.SetLineStyle(0);
    dc.SetLineWidthLogical(1);
    dc.SetLineColor(RGB(220, 220, 220));
    dc.MoveTo(x + w - 1, rect.top);
    dc.LineTo(x + w - 1, rect.bottom);
    x += w;
  }
  // Uses the line style and colour left over from the column loop.
  dc.MoveTo(rect.left, rect.bottom - 1);
  dc.LineTo(rect.right, rect.bottom - 1);
}

BEGIN_MESSAGE_MAP(CPaneWindow, CWnd)
ON_MESSAGE(WM_PAINT, OnTakenMessage)
ON_MESSAGE(WM_SIZE, OnTakenMessage)
END_MESSAGE_MAP()

bool CPaneWindow::CreatePane(CWnd* bar, UINT id, CRect* rect)
{
  m_bar = bar;
  // The rectangle is overwritten with the client area of the bar when there is one. Otherwise the
  // caller's own rectangle is used, and without a bar the pane becomes a window of its own.
  if (bar && bar->GetSafeHwnd())
    bar->GetClientRect(rect);
  if (!Create(nullptr, "", bar ? DWORD(WS_CHILD | WS_VISIBLE) : DWORD(WS_OVERLAPPEDWINDOW), *rect, bar, id))
    return false;
  if (bar)
    vkpi::PlaceInPaneBar(bar, this);
  return true;
}

void CPaneWindow::SetPaneTitle(const CString& title)
{
  if (m_bar && m_bar->GetSafeHwnd())
    m_bar->SetWindowText(title);
}

LRESULT CPaneWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  switch (message) {
    case WM_SIZE:
      // The children are laid out first, and the message then still goes on to CWnd; painting, in
      // contrast, ends here.
      Layout(LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_PAINT:
      vkc::PaintOwnerDrawnWindow(this, kButtonFaceColor, [](LPDRAWITEMSTRUCT) {});
      return 0;
    default:
      break;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

void LayoutBarAndTree(CWnd* bar, int barHeight, CWnd* tree, int cx, int cy)
{
  if (!bar || !tree || !bar->GetSafeHwnd() || !tree->GetSafeHwnd())
    return;
  bar->MoveWindow(0, 0, cx, barHeight);
  // Leaves one pixel free on each side of the tree. With cx 200, cy 300 and a bar height of 24, it
  // stands at (1, 25) and measures 198 x 274. Sizes stop at 0 when the pane is smaller than that.
  tree->MoveWindow(1, barHeight + 1, std::max(0, cx - 2), std::max(0, cy - barHeight - 2));
}

void PaintWindow(CWnd* wnd, const std::function<void(HDC, const RECT&)>& paint)
{
  PAINTSTRUCT ps{};
  HDC hdc = BeginPaint(wnd->GetSafeHwnd(), &ps);
  if (hdc)
    paint(hdc, ps.rcPaint);
  // Called even when no DC was obtained. The pair clears the update region; without it Windows
  // would go on sending WM_PAINT.
  EndPaint(wnd->GetSafeHwnd(), &ps);
}

void MeasureWindowFont(CWnd* wnd, int* averageWidth, int* height)
{
  *averageWidth = 6;
  *height = 13;
  if (HDC hdc = wnd && wnd->GetSafeHwnd() ? ::GetDC(wnd->GetSafeHwnd()) : nullptr) {
    {
      // The inner block makes sure that the wrapper is gone before the DC it uses is released.
      CHdcGDC dc(hdc);
      MeasureTreeFont(dc, averageWidth, height);
    }
    ::ReleaseDC(wnd->GetSafeHwnd(), hdc);
  }
}

// Returns -1, 0 or 1 for a timer tick while dragging, scrolling faster the further the pointer is
// outside. At y = -45 the distance of 45 gives q = 2, so every fourth tick scrolls up; from 100
// pixels on each tick does.
int DragScrollStep(int ticks, int y, int clientHeight)
{
  int d = 0, direction = 0;
  if (y < 0)
    d = -y, direction = -1;
  else if (y >= clientHeight)
    d = y - clientHeight + 1, direction = 1;
  else
    return 0;
  const int q = d / 20;
  const int every = q < 6 ? 6 - q : 1;
  return ticks % every == 0 ? direction : 0;
}

bool UpdateRowTextTip(CWnd* tree, CLXInplaceToolTipCtrl*& tip, POINT pointer, int left, int right, int top,
                      int bottom, const char* text)
{
  RECT client{};
  tree->GetClientRect(&client);
  // A tip is wanted only when the row text runs past the right edge of the window and the pointer
  // is over it; otherwise one still showing is hidden.
  if (right <= client.right || pointer.x < left || pointer.x >= right || pointer.y < top || pointer.y >= bottom) {
    HideRowTextTip(tip);
    return false;
  }
  if (!tip) {
    tip = new CLXInplaceToolTipCtrl;
    tip->Create(tree);
  }
  RECT cell{left, top, right, bottom};
  tree->ClientToScreen(&cell);
  tip->ShowTip(cell, text);
  return true;
}

void HideRowTextTip(CLXInplaceToolTipCtrl* tip)
{
  if (!tip)
    return;
  tip->Hide();
  tip->Reset();
}

// The window is destroyed before its object is deleted. Setting the caller's pointer to null makes
// a second call harmless and lets a new tip be made later.
void DestroyRowTextTip(CLXInplaceToolTipCtrl*& tip)
{
  if (tip && tip->GetSafeHwnd())
    tip->DestroyWindow();
  delete tip;
  tip = nullptr;
}

int MeasureTreeText(const CWnd* tree, const char* text, bool bold)
{
  HDC hdc = tree && tree->GetSafeHwnd() ? ::GetDC(tree->GetSafeHwnd()) : nullptr;
  // Without a window to measure in, 6 pixels are counted for each byte, so "abc" gives 18; a null
  // text gives 0.
  if (!hdc)
    return static_cast<int>(std::strlen(text ? text : "")) * 6;
  int width = 0;
  {
    CHdcGDC dc(hdc);
    SetupTreeFont(dc, bold);
    double cx = 0, cy = 0;
    dc.GetTextExtent(text ? text : "", &cx, &cy);
    // Rounded up so that a fraction of a pixel does not cut off the end of the text.
    width = static_cast<int>(std::ceil(cx));
  }
  ::ReleaseDC(tree->GetSafeHwnd(), hdc);
  return width;
}
