/*
 * Runs the dialogs and commands that change which objects of the active layer are selected, copy
 * or move the selection to another layer, or rotate it. The selecting dialogs do the work
 * themselves, in OnOK or Apply, while the layer and rotate dialogs only record a choice that the
 * command function reads after DoModal. The list dialog has to be filled before DoModal, because
 * OnInitDialog builds its rows from the entries. Entries and rows hold plain object pointers that
 * are not owned here, so the objects must outlive the dialog.
 */
#include "tools/SelectionDialogs.h"

#include <cmath>
#include <cstring>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "analysis/DistanceByListDlg.h"
#include "base/Undo.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "tools/RotateTool.h"
#include "tools/ToolEdit.h"

IMPLEMENT_DYNAMIC(CSelectByKindDlg, CLXDialog)
IMPLEMENT_DYNAMIC(CSelectFromListDlg, CLXDialog)
IMPLEMENT_DYNAMIC(CMoveToLayerDlg, CLXDialog)
IMPLEMENT_DYNAMIC(CRotateDlg, CLXDialog)

namespace {
// Several constants share a value, such as 100 for the first kind box, the layer combo and the
// angle field. That works because each is looked up only in its own dialog; a new ID must be
// unique within its dialog.
enum : int {
  IDD_MOVE_TO_LAYER = 529,
  IDD_ROTATE = 558,
  IDD_SELECT_FROM_LIST = 562,
  IDD_SELECT_BY_KIND = 563,
  // Select by kind
  IDC_KIND_FIRST = 100,
  // The kind boxes take 100 to 114 (kKinds is 15), so the two buttons must stay outside that
  // range.
  IDC_KIND_CLEAR_ALL = 120,
  IDC_KIND_CHECK_ALL = 121,
  // Select/Deselect from List
  IDC_ACTION_SELECT = 101,
  IDC_ACTION_DESELECT = 102,
  IDC_ACCUMULATIVE = 103,
  IDC_OBJECT_LIST = 104,
  IDC_HIGHLIGHT_ALL = 105,
  IDC_HIGHLIGHT_NONE = 108,
  IDC_APPLY = 12321,
  // Move to layer
  IDC_LAYER_COMBO = 100,
  IDC_MOVE_TEXT = 3761,
  // Rotate
  IDC_ANGLE = 100,
  IDC_ANGLE_SPIN = 101,
  IDC_GROUP_PIVOT = 102,
};
// Bounds the check boxes, the settings counted from DS_selArea and the mask bits alike, so a new
// kind needs its place in each of them.
constexpr int kKinds = 15;

// Null without a document or an active layer, so callers need to test only the list.
CDisplayList* ActiveList(CPlotDoc* doc)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer ? layer->GetDisplayList() : nullptr;
}

void RefreshSelectionCount()
{
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->ShowSelectionCount();
}

std::string SubText(const DL_Text* label) { return label ? label->m_text.c_str() : ""; }
}  // namespace

// ---- the objects' list view ----------------------------------------------------

void SetupObjectListColumns(CWnd* dialog, CListCtrl* list, int pidWidth, int sidWidth, int attrib1Width,
                            int attrib2Width)
{
  if (!list) return;
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // At least 1, so that an average width of 0 cannot collapse the columns. At 7 pixels a width of
  // 25 becomes 175 pixels.
  const int unit = std::max(1, list->GetAverageCharWidth());
  const char* const names[] = {"PID", "SID", "Attrib 1", "Attrib 2"};
  const int widths[] = {pidWidth, sidWidth, attrib1Width, attrib2Width};
  for (int i = 0; i < 4; ++i) list->InsertColumn(i, names[i], LVCFMT_LEFT, widths[i] * unit);
  (void)dialog;
}

bool InsertObjectEntrySorted(std::vector<ObjectListEntry>& entries, DisplayObject* object)
{
  std::string name;
  if (!object || !GetLocationName(object, name)) return false;
  // ascending byte order; an equal text goes before the first equal one
  auto at = std::lower_bound(entries.begin(), entries.end(), name,
                             [](const ObjectListEntry& e, const std::string& n) { return e.second < n; });
  // With entries "A", "B", "B" a new "B" goes in at index 1. Text is compared, not numbers, so
  // "10" comes before "9". The name is moved only here because the search above still reads it.
  entries.insert(at, ObjectListEntry{object, std::move(name)});
  return true;
}

int AddObjectListItem(CListCtrl* list, const ObjectListEntry& entry, int index)
{
  if (!list) return -1;
  // The control reports the row it really used, so the calls below go by row and not by index. A
  // negative row means the insert failed.
  const int row = list->InsertItem(index, entry.second.c_str());
  if (row < 0) return row;
  DisplayObject* o = entry.first;
  list->SetItemText(row, 1, SubText(o->GetSIDLabel()).c_str());
  list->SetItemText(row, 2, o->GetAttrib1());
  list->SetItemText(row, 3, o->GetAttrib2());
  // Apply gets its object back from this item data, so a row does not depend on its position in
  // m_entries.
  list->SetItemData(row, reinterpret_cast<DWORD_PTR>(o));
  return row;
}

// ---- Select by kind ------------------------------------------------------------

DWORD ReadSelectKindMask()
{
  DWORD mask = 0;
  for (int k = 0; k < kKinds; ++k) {
    // Holds the default of kind k until the setting replaces it. With only kinds 0 and 2 on, the
    // mask becomes 1 | 4 = 5.
    int32_t on = (k == DOK_PID || k == DOK_SID) ? 0 : 1;
    GetDefSetInt(DS_selArea + k, on, on, DSCHECK_ANY, 0, 0);
    if (on) mask |= 1u << k;
  }
  return mask;
}

CSelectByKindDlg::CSelectByKindDlg(CPlotDoc* doc, CWnd* parent) : CLXDialog(IDD_SELECT_BY_KIND, parent), m_doc(doc) {}

BOOL CSelectByKindDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  m_kindMask = ReadSelectKindMask();
  SetWindowText("Select");
  for (int k = 0; k < kKinds; ++k) CheckDlgButton(IDC_KIND_FIRST + k, (m_kindMask >> k) & 1 ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

BOOL CSelectByKindDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  // Only the boxes change here. The mask and the settings wait for OnOK, so Cancel drops the
  // change.
  if (id == IDC_KIND_CLEAR_ALL || id == IDC_KIND_CHECK_ALL) {
    for (int k = 0; k < kKinds; ++k)
      CheckDlgButton(IDC_KIND_FIRST + k, id == IDC_KIND_CHECK_ALL ? BST_CHECKED : BST_UNCHECKED);
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CSelectByKindDlg::OnOK()
{
  {
    // The inner block ends this object's life before InvalidateSelection runs below; keep that
    // order when adding steps.
    CHideHandles hide;
    // Rebuilt from zero, or the bits loaded in OnInitDialog would survive for boxes the user has
    // cleared.
    m_kindMask = 0;
    for (int k = 0; k < kKinds; ++k) {
      const bool on = IsDlgButtonChecked(IDC_KIND_FIRST + k) == BST_CHECKED;
      if (on) m_kindMask |= 1u << k;
      SetDefSetInt(DS_selArea + k, on ? 1 : 0);
    }
    if (CDisplayList* list = ActiveList(m_doc)) list->SelectByKind(m_kindMask);
    RefreshSelectionCount();
    CLXDialog::OnOK();
  }
  InvalidateSelection(nullptr);
}

// ---- Select/Deselect from List ---------------------------------------------------

CSelectFromListDlg::CSelectFromListDlg(CPlotDoc* doc, CWnd* parent)
    : CLXDialog(IDD_SELECT_FROM_LIST, parent), m_doc(doc)
{
  // Read through a 16-bit local because the setting is a USHORT while m_flags is a wider unsigned.
  // The default 2 is SBI_ACCUMULATIVE alone: select, and keep what is already selected.
  uint16_t flags = 2;
  GetDefSetUShort(DS_sbiFlags, 2, flags, DSCHECK_GE_LE, 0, 65535);
  m_flags = flags;
}

void CSelectFromListDlg::ListAllObjects()
{
  m_entries.clear();
  if (CDisplayList* list = ActiveList(m_doc))
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      // GetNextObject has already advanced pos, so skipping an object cannot stall the loop.
      // Objects without an ID text stay out too, since the insert refuses them.
      if (!o->IsHidden()) InsertObjectEntrySorted(m_entries, o);
    }
}

void CSelectFromListDlg::ListObjectsInRect(const RECT& r, bool overlap)
{
  m_entries.clear();
  if (CDisplayList* list = ActiveList(m_doc))
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (!o->IsHidden() && o->HitTestRect(&r, overlap, true)) InsertObjectEntrySorted(m_entries, o);
    }
}

CListCtrl* CSelectFromListDlg::List() { return static_cast<CListCtrl*>(GetDlgItem(IDC_OBJECT_LIST)); }

BOOL CSelectFromListDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  CListCtrl* list = List();
  SetupObjectListColumns(this, list, 25, 15, 15, 15);
  for (size_t i = 0; i < m_entries.size(); ++i) AddObjectListItem(list, m_entries[i], static_cast<int>(i));
  // Index -1 addresses every row, so this has to follow the inserts.
  if (list && m_selectAllAtStart) list->SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
  // Both radio buttons are set explicitly from the one flag, so exactly one starts checked.
  CheckDlgButton(IDC_ACTION_SELECT, (m_flags & SBI_DESELECT) ? BST_UNCHECKED : BST_CHECKED);
  CheckDlgButton(IDC_ACTION_DESELECT, (m_flags & SBI_DESELECT) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_ACCUMULATIVE, (m_flags & SBI_ACCUMULATIVE) ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

BOOL CSelectFromListDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (id == IDC_HIGHLIGHT_ALL || id == IDC_HIGHLIGHT_NONE) {
    // The mask limits the change to the highlight: a state of 0 clears it and leaves the focus
    // alone.
    if (CListCtrl* list = List()) list->SetItemState(-1, id == IDC_HIGHLIGHT_ALL ? LVIS_SELECTED : 0, LVIS_SELECTED);
    return TRUE;
  }
  if (id == IDC_APPLY) {
    Apply();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

BOOL CSelectFromListDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
  // A double click applies to the highlighted rows and leaves the dialog open; the row named in
  // the notification is not read.
  if (hdr && hdr->idFrom == IDC_OBJECT_LIST && hdr->code == NM_DBLCLK) {
    Apply();
    if (pResult) *pResult = 0;
    return TRUE;
  }
  return CLXDialog::OnNotify(wParam, lParam, pResult);
}

void CSelectFromListDlg::Apply()
{
  // m_flags follows the controls even when the method returns early below; DS_sbiFlags is written
  // only after a selection pass has run.
  m_flags = (IsDlgButtonChecked(IDC_ACTION_DESELECT) == BST_CHECKED ? SBI_DESELECT : 0u) |
            (IsDlgButtonChecked(IDC_ACCUMULATIVE) == BST_CHECKED ? SBI_ACCUMULATIVE : 0u);
  CListCtrl* ctrl = List();
  CDisplayList* list = ActiveList(m_doc);
  if (!ctrl || !list || ctrl->GetSelectedCount() == 0) return;
  const bool deselect = (m_flags & SBI_DESELECT) != 0;
  {
    CHideHandles hide;
    // Without the accumulative flag the pass starts from a known state. With A, B and C selectable
    // and B highlighted, Select leaves only B selected, while Deselect first selects everything
    // and so leaves A and C.
    if (!(m_flags & SBI_ACCUMULATIVE)) {
      if (deselect)
        list->SelectAll();
      else
        list->DeselectAll(false, false);
    }
    for (int i = ctrl->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = ctrl->GetNextItem(i, LVNI_SELECTED)) {
      auto* o = reinterpret_cast<DisplayObject*>(ctrl->GetItemData(i));
      if (!o) continue;
      // Objects already in the wanted state are left alone, and NotifySelectionChanged is called
      // once after the loop instead of per object.
      if (deselect && o->IsSelected())
        o->Deselect(false, false);
      else if (!deselect && !o->IsSelected())
        o->Select(0, false, false);
    }
    list->NotifySelectionChanged();
    SetDefSetInt(DS_sbiFlags, static_cast<int>(m_flags));
    RefreshSelectionCount();
  }
  InvalidateSelection(nullptr);
}

void CSelectFromListDlg::OnOK()
{
  Apply();
  CLXDialog::OnOK();
}

bool SelectFromListCommand(CPlotDoc* doc)
{
  CDisplayList* list = ActiveList(doc);
  if (!list || list->GetCount() == 0) return false;
  CSelectFromListDlg dlg(doc);
  dlg.ListAllObjects();
  dlg.DoModal();
  // True says that the dialog ran, not that the selection changed. The result of DoModal is
  // ignored because Apply may already have worked before a Cancel.
  return true;
}

void RefineBlockSelection(CDisplayList* list, const RECT* r, bool touch)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  // The dialog finds its list again through the document's active layer. Any other list is refused
  // here, or Apply would act on a different layer than the one the caller passed.
  if (!doc || !r || ActiveList(doc) != list) return;
  CSelectFromListDlg dlg(doc);
  dlg.ListObjectsInRect(*r, touch);
  dlg.m_selectAllAtStart = true;
  dlg.DoModal();
}

// ---- Move or copy to another layer ---------------------------------------------

CMoveToLayerDlg::CMoveToLayerDlg(CPlotDoc* doc, CWnd* parent) : CLXDialog(IDD_MOVE_TO_LAYER, parent), m_doc(doc) {}

BOOL CMoveToLayerDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  SetWindowText(m_move ? "Move to Layer" : "Copy to Layer");
  PlotLayer* active = m_doc ? m_doc->GetActiveLayer() : nullptr;
  CString text;
  text.Format("%s selected objects from: ", m_move ? "Move" : "Copy");
  if (active) {
    text += "\"";
    text += active->GetName();
    text += "\"";
  }
  SetDlgItemText(IDC_MOVE_TEXT, text);
  m_offered.clear();
  if (m_doc)
    for (POSITION pos = m_doc->m_layers.GetTailPosition(); pos;) {
      PlotLayer* layer = m_doc->m_layers.GetPrevLayer(pos);
      // The active layer is the source, so it is no target; locked layers and prism maps are not
      // offered either.
      if (layer == active || layer->IsLocked() || layer->GetMapType() == MAP_PRISM) continue;
      m_offered.push_back(layer);
    }
  if (auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_LAYER_COMBO))) {
    combo->ResetContent();
    // Null item data marks the new layer. The data is attached at the index AddString returns, so
    // text and layer stay paired wherever the combo places the string.
    combo->SetItemDataPtr(combo->AddString("[New Layer]"), nullptr);
    for (PlotLayer* layer : m_offered) combo->SetItemDataPtr(combo->AddString(layer->GetName()), layer);
    combo->SetCurSel(0);
  }
  return TRUE;
}

void CMoveToLayerDlg::OnOK()
{
  auto* combo = static_cast<CComboBox*>(GetDlgItem(IDC_LAYER_COMBO));
  const int sel = combo ? combo->GetCurSel() : -1;
  // No choice keeps the dialog open. It must be told apart from a null m_layer, which is a valid
  // choice.
  if (sel < 0) return;
  m_layer = static_cast<PlotLayer*>(combo->GetItemDataPtr(sel));
  CLXDialog::OnOK();
}

bool CopyOrMoveObjectsToLayer(CPlotDoc* doc, bool move)
{
  if (!doc || !doc->GetActiveLayer()) return false;
  CMoveToLayerDlg dlg(doc);
  // Set before DoModal, since OnInitDialog words the caption and the text from it.
  dlg.m_move = move;
  if (dlg.DoModal() != IDOK) return false;
  CWaitCursor wait;
  return CopyOrMoveObjectsToLayerAuto(dlg.m_layer, move);
}

// ---- Rotate ------------------------------------------------------------------

bool& RotatePivotFlag()
{
  // Starts true and changes only when RotateCommand stores an accepted dialog's choice, so Cancel
  // leaves it as it was. The angle is kept in the default settings instead.
  static bool flag = true;
  return flag;
}

CRotateDlg::CRotateDlg(CWnd* parent) : CLXDialog(IDD_ROTATE, parent)
{
  GetDefSetDouble(DS_arRotation, 0.0, m_angle, DSCHECK_ANY, -1.7976931348623157e308, 1.7976931348623157e308);
  m_aboutGroupPivot = RotatePivotFlag();
}

BOOL CRotateDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // FALSE makes the exchange run from the members to the controls.
  CDataExchange dx(this, FALSE);
  vkc::DDX_Spin(&dx, IDC_ANGLE_SPIN, m_spin, -360, 360, 5, vkc::SPIN_WRAP);
  SetDlgItemDouble(this, IDC_ANGLE, "%.14lG", m_angle);
  CheckDlgButton(IDC_GROUP_PIVOT, m_aboutGroupPivot ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CRotateDlg::OnOK()
{
  double angle = 0;
  // Unusable input returns before anything is stored, and the dialog stays open. A valid angle is
  // normalized first, so -90 is kept as 270.
  if (!GetDlgItemDouble(this, IDC_ANGLE, angle, DSCHECK_ANY, 0, 0)) return;
  m_angle = NormalizeRotation(angle);
  SetDefSetDouble(DS_arRotation, m_angle);
  m_aboutGroupPivot = IsDlgButtonChecked(IDC_GROUP_PIVOT) == BST_CHECKED;
  CLXDialog::OnOK();
}

bool RotateCommand(CPlotDoc* doc, UINT commandId)
{
  CDisplayList* list = ActiveList(doc);
  if (!list || list->GetSelectedCount() == 0) return false;
  if (commandId == 1075) {
    StartRotateTool();
    return true;
  }
  CRotateDlg dlg;
  if (dlg.DoModal() != IDOK) return false;
  RotatePivotFlag() = dlg.m_aboutGroupPivot;
  // Locals are destroyed in reverse order: the undo scope goes first, then the edit scope, and
  // this one last. They are created only after OK, so a cancelled dialog opens no undo step.
  CHideHandles hide;
  CToolEditScope edit(GetCurrentPlotDoc());
  CUndoScope undo(7301);
  const int turned = list->RotateSelected(dlg.m_angle, dlg.m_aboutGroupPivot, true);
  // End is told whether any object turned, the same test that gives the command's result.
  undo.End(turned > 0);
  InvalidateSelection(nullptr);
  return turned > 0;
}
