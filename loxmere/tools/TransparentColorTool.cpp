#include "tools/TransparentColorTool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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

// Column 0 the colour as text, column 1 a swatch of it.
class CTransparentColorDlg::ColorTable : public vkc::CTableCtl {
 public:
  explicit ColorTable(CTransparentColorDlg* owner) : m_owner(owner) {}
  bool DrawCell(HDC hdc, const RECT& rect, int row, int column) override
  {
    if (column != 1 || row < 0 || row >= static_cast<int>(m_owner->m_colors.size())) return false;
    HBRUSH frame = CreateSolidBrush(row == m_owner->m_row ? RGB(0, 0, 0) : RGB(255, 255, 255));
    FillRect(hdc, &rect, frame);
    DeleteObject(frame);
    RECT inner{rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2};
    HBRUSH swatch = CreateSolidBrush(m_owner->m_colors[static_cast<size_t>(row)]);
    FillRect(hdc, &inner, swatch);
    DeleteObject(swatch);
    return true;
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
  if (m_bitmap && m_bitmap->m_pTransparentColors)
    m_colors.assign(m_bitmap->m_pTransparentColors,
                    m_bitmap->m_pTransparentColors +
                        std::clamp(m_bitmap->m_nTransparentColors, 0, kMaxTransparentColors));
  m_entries.fill(0);
  std::copy(m_colors.begin(), m_colors.end(), m_entries.begin());
  RECT r{0, 0, 200, 120};
  if (CWnd* placeholder = GetDlgItem(IDC_TABLE)) {
    placeholder->GetWindowRect(&r);
    ScreenToClient(&r);
    placeholder->DestroyWindow();
  }
  m_table = std::make_unique<ColorTable>(this);
  m_table->Create(WS_CHILD | WS_VISIBLE, r, this, IDC_TABLE);
  m_table->InsertColumn(0, "Color", 80);
  m_table->InsertColumn(1, "", 40);
  m_row = m_colors.empty() ? -1 : static_cast<int>(m_colors.size()) - 1;
  Refresh();
  return TRUE;
}

void CTransparentColorDlg::Refresh()
{
  if (!m_table) return;
  m_table->SetRowCount(static_cast<int>(m_colors.size()));
  for (size_t i = 0; i < m_colors.size(); ++i) m_table->SetCellText(static_cast<int>(i), 0, RgbText(m_colors[i]).c_str());
  m_table->RedrawRows();
}

void CTransparentColorDlg::SelectRow(int row)
{
  m_row = m_colors.empty() ? -1 : std::clamp(row, 0, static_cast<int>(m_colors.size()) - 1);
  Refresh();
}

void CTransparentColorDlg::AddRow()
{
  if (m_colors.size() >= static_cast<size_t>(kMaxTransparentColors)) {
    ShowWarning(5221);
    return;
  }
  m_colors.push_back(m_entries[m_colors.size()]);
  m_row = static_cast<int>(m_colors.size()) - 1;
  Refresh();
}

void CTransparentColorDlg::DeleteRow()
{
  if (m_row < 0 || m_row >= static_cast<int>(m_colors.size())) return;
  // later rows move up; the entry after the new last row keeps its colour
  m_colors.erase(m_colors.begin() + m_row);
  std::copy(m_colors.begin(), m_colors.end(), m_entries.begin());
  if (m_row >= static_cast<int>(m_colors.size())) m_row = static_cast<int>(m_colors.size()) - 1;
  Refresh();
}

void CTransparentColorDlg::DeleteAll()
{
  m_colors.clear();
  m_entries.fill(0);
  m_row = -1;
  Refresh();
}

void CTransparentColorDlg::SelectNextRow()
{
  if (m_colors.empty()) return;
  m_row = m_row + 1 >= static_cast<int>(m_colors.size()) ? 0 : m_row + 1;
  Refresh();
}

void CTransparentColorDlg::SetPickedColor(COLORREF color)
{
  if (m_colors.empty()) {
    m_colors.push_back(color);
    m_row = 0;
  }
  const int row = m_row >= 0 && m_row < static_cast<int>(m_colors.size()) ? m_row : 0;
  m_colors[static_cast<size_t>(row)] = color;
  m_entries[static_cast<size_t>(row)] = color;
  m_row = row;
  Refresh();
}

void CTransparentColorDlg::Store()
{
  if (!m_bitmap || !m_doc) return;
  CurrentDocScope scope(m_doc, nullptr);
  CToolEditScope edit(m_doc);
  CUndoScope undo(7326);
  RecordUndoBytes(&m_bitmap->m_nTransparentColors, sizeof m_bitmap->m_nTransparentColors);
  UndoableFree(&m_bitmap->m_pTransparentColors);
  m_bitmap->m_pTransparentColors = nullptr;
  m_bitmap->m_nTransparentColors = static_cast<int>(m_colors.size());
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

BOOL CTransparentColorDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && hdr->idFrom == IDC_TABLE && hdr->code == vkc::TCN_CELLCLICK) {
    SelectRow(reinterpret_cast<const vkc::NMTABLECELL*>(lParam)->row);
    return TRUE;
  }
  return CLXDialog::OnNotify(wParam, lParam, pResult);
}

void CTransparentColorDlg::OnOK()
{
  Store();
  End();
}

void CTransparentColorDlg::OnCancel() { End(); }

void CTransparentColorDlg::End()
{
  m_done = true;
  std::function<void()> ended = std::move(m_onEnd);
  Dismiss();  // this object is gone now
  if (ended) ended();
}

void CTransparentColorDlg::Dismiss()
{
  m_selfDelete = true;
  m_onEnd = nullptr;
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
  if (flags & (MK_SHIFT | MK_CONTROL)) {
    GPOINT p{double(point.x), double(point.y)};
    view->DeviceToLogicalD(&p, 1);
    ZoomViewBy(static_cast<int>(p.x), static_cast<int>(p.y), (flags & MK_SHIFT) ? 2.0 : 0.5);
    return;
  }
  HDC dc = GetDC(view->GetSafeHwnd());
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
  DisplayObject* o = list && list->GetSelectedCount() == 1 ? list->GetSelectedObject() : nullptr;
  if (!o || o->m_kind != DOK_BITMAP) {
    ReportError(5249, "Select a bitmap object first.");
    return false;
  }
  doc->PushTool(new CTransparentColorTool(doc, static_cast<DL_Bitmap*>(o)));
  return true;
}
