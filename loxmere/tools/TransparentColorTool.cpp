/*
 * Edits the list of colours a bitmap treats as transparent, through a modeless dialog paired with
 * a map tool. StartTransparentColorTool pushes the tool, whose constructor opens the dialog; mouse
 * clicks in the map are passed on to the dialog, which changes its own copy of the list until
 * Store writes it to the bitmap. The two objects end each other: OK or Cancel closes the dialog
 * and calls back to pop and delete the tool, while deleting the tool first dismisses the dialog
 * without that call.
 */
#include "tools/TransparentColorTool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/TableCtl.h"
#include "afx/Input.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/ZoomCommands.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "tools/ToolFeedback.h"
#include "tools/ToolEdit.h"
#include "view/DrawingContexts.h"
#include "vazudur2/Gdi.h"
#include "vazudur2/WindowDC.h"

namespace {
enum : int {
  IDD_TRANSPARENT_COLOR = 612,
  IDC_ADD = 100,
  IDC_DELETE_ALL = 101,
  IDC_DELETE = 102,
  IDC_TABLE = 103,
  IDC_APPLY = 12321,
};

std::string RgbText(COLORREF c)
{
  char buf[48];
  std::snprintf(buf, sizeof buf, "RGB(%i,%i,%i)", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}
}  // namespace

// A table of cells, two to a row: cell row * 2 the colour as text, cell
// row * 2 + 1 a swatch of it; one cell is selected.
class CTransparentColorDlg::ColorTable : public vkc::CTableCtl {
 public:
  explicit ColorTable(CTransparentColorDlg* owner) : m_owner(owner) {}
  void DrawItem(HDC hdc, int item, const RECT& cell, UINT state) override
  {
    const int row = item / 2;
    // The colours live in the owner's list, not in the table, so the row is checked against that
    // list before it is used as an index.
    if (row < 0 || row >= static_cast<int>(m_owner->m_colors.size())) return;
    const COLORREF color = m_owner->m_colors[static_cast<size_t>(row)];
    const bool selected = (state & vkc::TBLIS_SELECTED) != 0;
    vkc::FrameRectColor(hdc, cell, selected ? RGB(0, 0, 0) : RGB(255, 255, 255));
    const RECT r{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
    vkc::FrameRectColor(hdc, r, RGB(255, 255, 255));
    const RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    if (item % 2 == 0) {
      CHdcGDC dc(hdc);
      if (dc.GetHGDC()) {
        dc.SetTextFace("");
        dc.SetTextHeight(12);
        dc.SetTextAttrib(4);
        const int mode = dc.GetTextBkMode();
        dc.SetTextBkMode(IMA_TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetTextAlign(int(IMA_TA_CENTER) | int(IMA_TA_VCENTER));
        dc.CGDC::TextOut((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0, RgbText(color).c_str());
        dc.SetTextBkMode(mode);
      }
    } else {
      vkc::FillRectColor(hdc, inside, color);
    }
    if (selected && (state & vkc::TBLIS_FOCUS)) DrawFocusRect(hdc, &cell);
  }
  // A cell chosen with the mouse or the keys: its row is the selected one.
  void OnSelChange(int item) override
  {
    vkc::CTableCtl::OnSelChange(item);
    m_owner->m_cell = GetCurSel();
    // The sign is tested before dividing because -1 / 2 is 0 in C++, which would select the first
    // row when no cell is chosen.
    m_owner->m_row = m_owner->m_cell < 0 ? -1 : m_owner->m_cell / 2;
  }

 private:
  CTransparentColorDlg* m_owner;
};

CTransparentColorDlg::CTransparentColorDlg(CPlotDoc* doc, DL_Bitmap* bitmap)
    : CLXDialog(IDD_TRANSPARENT_COLOR, nullptr), m_doc(doc), m_bitmap(bitmap)
{
}

CTransparentColorDlg::~CTransparentColorDlg() = default;

BOOL CTransparentColorDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  m_colors.clear();
  // The count is clamped to 0 to 256 so that the copy below fits into m_entries.
  if (m_bitmap && m_bitmap->m_pTransparentColors)
    m_colors.assign(m_bitmap->m_pTransparentColors,
                    m_bitmap->m_pTransparentColors +
                        std::clamp(m_bitmap->m_nTransparentColors, 0, kMaxTransparentColors));
  m_entries.fill(0);
  std::copy(m_colors.begin(), m_colors.end(), m_entries.begin());
  RECT r{0, 0, 200, 120};
  // The template's control only marks the place. Its rectangle is taken over and it is destroyed,
  // so the table can use the same id.
  if (CWnd* placeholder = GetDlgItem(IDC_TABLE)) {
    placeholder->GetWindowRect(&r);
    ScreenToClient(&r);
    placeholder->DestroyWindow();
  }
  m_table = std::make_unique<ColorTable>(this);
  m_table->Create(WS_CHILD | WS_VISIBLE, r, this, IDC_TABLE);
  m_table->Initialize(-m_table->DialogUnitsToPixelsY(8) - 1, 2, 0, nullptr, nullptr, vkc::TBLS_SCROLL);
  // The dialog opens with the last colour selected, or with -1 for an empty list.
  m_row = m_colors.empty() ? -1 : static_cast<int>(m_colors.size()) - 1;
  m_cell = m_row < 0 ? -1 : m_row * 2;
  Refresh();
  return TRUE;
}

// Brings m_cell into line with m_row, then updates the table from both. A cell already in the
// selected row keeps its column: with m_row 2, cell 5 stays, but cell 3 becomes 4.
void CTransparentColorDlg::Refresh()
{
  if (m_row < 0)
    m_cell = -1;
  else if (m_cell < 0 || m_cell / 2 != m_row)
    m_cell = m_row * 2;
  // The table exists only from OnInitDialog on; before that only the members change.
  if (!m_table) return;
  m_table->SetItemCount(static_cast<int>(m_colors.size()) * 2);
  m_table->SetCurSel(m_cell);
  m_table->RedrawRows();
}

void CTransparentColorDlg::SelectRow(int row)
{
  m_row = m_colors.empty() ? -1 : std::clamp(row, 0, static_cast<int>(m_colors.size()) - 1);
  // For an empty list this gives -2, which Refresh turns into -1.
  m_cell = m_row * 2;
  Refresh();
}

void CTransparentColorDlg::AddRow()
{
  if (m_colors.size() >= static_cast<size_t>(kMaxTransparentColors)) {
    ShowWarning(5221);
    return;
  }
  // The size before the push is the index of the new row, so the row takes the colour its entry
  // still holds.
  m_colors.push_back(m_entries[m_colors.size()]);
  m_row = static_cast<int>(m_colors.size()) - 1;
  m_cell = m_row * 2;
  Refresh();
}

void CTransparentColorDlg::DeleteRow()
{
  if (m_row < 0 || m_row >= static_cast<int>(m_colors.size())) return;
  // later rows move up; the entry after the new last row keeps its colour
  m_colors.erase(m_colors.begin() + m_row);
  // Only the rows in use are copied. Deleting row 1 of A, B, C leaves A, C in the list and A, C, C
  // in the entries, so the next AddRow brings a second C.
  std::copy(m_colors.begin(), m_colors.end(), m_entries.begin());
  if (m_row >= static_cast<int>(m_colors.size())) {
    m_row = static_cast<int>(m_colors.size()) - 1;
    // The last row was deleted, so the selection moves up one row and keeps its column: cell 5 of
    // row 2 becomes cell 3 of row 1.
    m_cell = m_row < 0 ? -1 : m_cell - 2;
  } else if (m_row == 0) {
    m_cell = 0;
  }
  Refresh();
}

void CTransparentColorDlg::DeleteAll()
{
  m_colors.clear();
  // Clearing the entries too makes rows added later start black instead of with old colours.
  m_entries.fill(0);
  m_row = -1;
  Refresh();
}

void CTransparentColorDlg::SelectNextRow()
{
  if (m_colors.empty()) return;
  // After the last row the selection wraps to the first, so repeated right clicks go round the
  // list.
  m_row = m_row + 1 >= static_cast<int>(m_colors.size()) ? 0 : m_row + 1;
  m_cell = m_row * 2;
  Refresh();
}

void CTransparentColorDlg::SetPickedColor(COLORREF color)
{
  if (m_colors.empty()) {
    m_colors.push_back(color);
    m_row = 0;
  }
  // Without a valid selected row the colour goes to row 0, which exists because an empty list has
  // just been given one.
  const int row = m_row >= 0 && m_row < static_cast<int>(m_colors.size()) ? m_row : 0;
  m_colors[static_cast<size_t>(row)] = color;
  // The entry is kept equal to the row, so a last row that is deleted and added again comes back
  // with this colour.
  m_entries[static_cast<size_t>(row)] = color;
  m_row = row;
  Refresh();
}

void CTransparentColorDlg::Store()
{
  if (!m_bitmap || !m_doc) return;
  CurrentDocScope scope(m_doc, nullptr);
  // The edit scope comes before the undo step: running drawings are stopped and the write scope is
  // held before the bitmap's fields change.
  CToolEditScope edit(m_doc);
  CUndoScope undo(7326);
  // The count must be recorded and the old array handed over before the assignments below
  // overwrite them.
  RecordUndoBytes(&m_bitmap->m_nTransparentColors, sizeof m_bitmap->m_nTransparentColors);
  UndoableFree(&m_bitmap->m_pTransparentColors);
  m_bitmap->m_pTransparentColors = nullptr;
  m_bitmap->m_nTransparentColors = static_cast<int>(m_colors.size());
  // An empty list leaves a null pointer and a count of 0, which OnInitDialog reads back as no
  // colours.
  if (!m_colors.empty()) {
    auto* block = static_cast<COLORREF*>(std::malloc(sizeof(COLORREF) * m_colors.size()));
    if (!block) AfxThrowMemoryException();
    std::copy(m_colors.begin(), m_colors.end(), block);
    m_bitmap->m_pTransparentColors = block;
  }
  undo.End(true);
  m_doc->SetModifiedFlag(true);
  m_doc->InvalidateViews(nullptr);
}

BOOL CTransparentColorDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  switch (LOWORD(wParam)) {
    case IDC_ADD:
      AddRow();
      return TRUE;
    case IDC_DELETE:
      DeleteRow();
      return TRUE;
    case IDC_DELETE_ALL:
      DeleteAll();
      return TRUE;
    case IDC_APPLY:
      Store();
      return TRUE;
    default:
      return CLXDialog::OnCommand(wParam, lParam);
  }
}

void CTransparentColorDlg::OnOK()
{
  Store();
  // CDialog's own OnOK ends a modal dialog and would only hide a modeless one, so End destroys the
  // window instead.
  End();
}

void CTransparentColorDlg::OnCancel() { End(); }

void CTransparentColorDlg::End()
{
  m_done = true;
  // The callback is moved to a local because Dismiss clears m_onEnd and deletes this object. After
  // that call only locals may be used.
  std::function<void()> ended = std::move(m_onEnd);
  Dismiss();  // this object is gone now
  if (ended) ended();
}

void CTransparentColorDlg::Dismiss()
{
  m_selfDelete = true;
  // The tool's destructor also comes through here, and a tool being destroyed must not be called
  // back.
  m_onEnd = nullptr;
  // With a window, DestroyWindow leads to PostNcDestroy, which deletes the object. Without one
  // that message never comes, so it is deleted directly.
  if (GetSafeHwnd())
    DestroyWindow();
  else
    delete this;
}

void CTransparentColorDlg::PostNcDestroy()
{
  if (m_selfDelete) delete this;
}

// ---------------------------------------------------------------------------

CTransparentColorTool::CTransparentColorTool(CPlotDoc* doc, DL_Bitmap* bitmap)
    : CTool(TOOL_TRANSPARENT_COLOR), m_dlg(new CTransparentColorDlg(doc, bitmap))
{
  m_hCursor = LoadToolCursor(IDC_TOOL_CROSSHAIR);
  m_dlg->m_onEnd = [this, doc] {
    // Cleared before the tool is deleted, or its destructor would dismiss a dialog that no longer
    // exists.
    m_dlg = nullptr;  // gone with its window
    if (doc && doc->GetCurrentTool() == this) delete doc->PopTool();
  };
  m_dlg->Create(IDD_TRANSPARENT_COLOR, nullptr);
  m_dlg->ShowWindow(SW_SHOW);
}

CTransparentColorTool::~CTransparentColorTool()
{
  if (m_dlg) m_dlg->Dismiss();
}

void CTransparentColorTool::OnLButtonDown(CPlotView* view, UINT flags, POINT point)
{
  // With Shift or Ctrl held the click zooms and picks nothing; Shift wins when both are down.
  if (flags & (MK_SHIFT | MK_CONTROL)) {
    GPOINT p{double(point.x), double(point.y)};
    view->DeviceToLogicalD(&p, 1);
    ZoomViewBy(static_cast<int>(p.x), static_cast<int>(p.y), (flags & MK_SHIFT) ? 2.0 : 0.5);
    return;
  }
  HDC dc = GetDC(view->GetSafeHwnd());
  // The colour is read from the window itself, so it is the one shown on screen. GetPixel gives
  // CLR_INVALID for a point outside the clipping region, and the selected row then keeps its
  // colour.
  const COLORREF c = dc ? GetPixel(dc, point.x, point.y) : CLR_INVALID;
  if (dc) ReleaseDC(view->GetSafeHwnd(), dc);
  if (c != CLR_INVALID && m_dlg) m_dlg->SetPickedColor(c);
}

bool CTransparentColorTool::OnRButtonDown(CPlotView*, UINT flags, POINT)
{
  if (!m_dlg) return true;
  if (flags & MK_SHIFT)
    m_dlg->AddRow();
  else
    m_dlg->SelectNextRow();
  return true;
}

void CTransparentColorTool::OnKeyDown(CPlotView* view, UINT key, UINT, UINT)
{
  // Esc and the other keys do nothing: the dialog ends the tool
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  if (!doc) return;
  // The magnifier shows that a click will now zoom; OnKeyUp puts the tool's own cursor back.
  if (key == VK_SHIFT) doc->SetToolCursor(LoadToolCursor(250));
  if (key == VK_CONTROL) doc->SetToolCursor(LoadToolCursor(251));
}

void CTransparentColorTool::OnKeyUp(CPlotView* view, UINT key, UINT, UINT)
{
  CPlotDoc* doc = view ? view->GetPlotDoc() : nullptr;
  if (doc && (key == VK_SHIFT || key == VK_CONTROL)) doc->SetToolCursor(m_hCursor);
}

bool StartTransparentColorTool()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  // The selected object is asked for only when the count is exactly 1; otherwise o is null and the
  // message below appears.
  DisplayObject* o = list && list->GetSelectedCount() == 1 ? list->GetSelectedObject() : nullptr;
  if (!o || o->m_kind != DOK_BITMAP) {
    ReportError(5249, "Select a bitmap object first.");
    return false;
  }
  doc->PushTool(new CTransparentColorTool(doc, static_cast<DL_Bitmap*>(o)));
  return true;
}
