/*
 * Edits work on m_rows, a copy of the layer list that the constructor's document is read into, and
 * the row index ties the list control, the marked row and m_active together. Moves, renames and
 * cell toggles change only these rows and repaint the list; Apply then carries flags, names, order
 * and the active layer over in one go. Deleting an existing layer is the exception, since it
 * reaches the document at once. EditAllLayers opens the undo transaction before the dialog is
 * built, because the constructor already records into it, and m_applied decides at the end whether
 * the transaction is kept.
 */
#include "mapview/LayersDlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "afx/CmdTarget.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "shell/DialogHelpers.h"
#include "win/messages.h"

namespace {

enum : int {
  IDC_LIST = 100,
  IDC_FRONT = 103,
  IDC_BACK = 104,
  IDC_DELETE = 105,
  IDC_NEW = 106,
  IDC_FORWARD = 107,
  IDC_BACKWARD = 108,
  IDC_LOCK_ALL = 109,
  IDC_UNLOCK_ALL = 110,
  IDC_ALL_VISIBLE = 111,
  IDC_ALL_INVISIBLE = 112,
  IDC_APPLY = 12321,
};

const char* YesNo(bool on) { return on ? "Yes" : "No"; }

// A null layer, or one without a display list, is passed over.
void Deselect(PlotLayer* layer)
{
  if (CDisplayList* list = layer ? layer->GetDisplayList() : nullptr)
    list->DeselectAll(false, false);
}

// Non-interactive runs skip only the message; callers still refuse the edit.
void StopMessage(const char* text)
{
  if (!g_nonInteractive)
    DocumentUi().StopMessage(text);
}

}  // namespace

// ---------------------------------------------------------------------------
// The list

BEGIN_MESSAGE_MAP(CLayersListCtrl, CEditListCtrl)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
END_MESSAGE_MAP()

void CLayersListCtrl::OnLButtonDown(UINT, POINT point)
{
  SetFocus();
  int column = 0;
  const int row = HitTestCell(point, column);
  if (row >= 0)
    SetMarkedRow(row);
  Default();
}

void CLayersListCtrl::OnLButtonDblClk(UINT, POINT point)
{
  SetFocus();
  int column = 0;
  const int row = HitTestCell(point, column);
  if (row < 0 || !m_dialog)
    return;
  SetMarkedRow(row);
  // A name goes through the label editor and comes back by OnEndLabelEdit and RenameRow; the other
  // columns change at once in EditRowCell.
  if (column == CLayersDlg::COL_NAME) {
    if (GetStyle() & LVS_EDITLABELS)
      EditCell(row, column);
    return;
  }
  m_dialog->EditRowCell(row, column);
}

void CLayersListCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
  auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
  CEditListCtrl::OnEndLabelEdit(pNMHDR, pResult);
  // The text pointer is null when label editing was cancelled, and the row then keeps its name.
  if (info->item.pszText && m_dialog && info->item.iSubItem == CLayersDlg::COL_NAME)
    m_dialog->RenameRow(info->item.iItem, info->item.pszText);
}

// ---------------------------------------------------------------------------
// The dialog

CLayersDlg::CLayersDlg(CPlotDoc* doc, CWnd* parent) : CLXDialog(534, parent), m_doc(doc)
{
  EnsureProgramDialogs();
  m_list.m_dialog = this;
  if (m_doc) {
    // The graticule and active-layer slots are recorded while they still hold the old values, so
    // this must come before any Apply or deletion.
    CLayerList& layers = m_doc->m_layers;
    RecordUndoValue(layers.GraticuleLayerSlot());
    RecordUndoValue(layers.ActiveLayerSlot());
    RecordUndoTerritoryPaneMarker();
    RecordUndoPointerAndRedraw(layers.ActiveLayerSlot());
  }
  m_applied = false;
}

void CLayersDlg::DoDataExchange(CDataExchange* pDX)
{
  // UpdateData runs this again on Apply and OK, when the control is already attached.
  if (!m_list.GetSafeHwnd())
    DDX_Control(pDX, IDC_LIST, m_list);
}

BOOL CLayersDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  static const char* const headers[] = {"Layer Name", "Visible", "Locked", "Active", "Graticule"};
  static const int widths[] = {21, 7, 8, 7, 10};
  m_list.InsertColumns(headers, widths, 5);
  LoadRows();
  FillList();
  MarkRow(m_rows.empty() ? -1 : 0);
  m_changed = false;
  return TRUE;
}

// The tail of the layer list is the top of the drawing order, so walking backwards gives row 0 to
// the top layer. Apply rebuilds the list with the same convention.
void CLayersDlg::LoadRows()
{
  m_rows.clear();
  m_active = -1;
  if (!m_doc)
    return;
  CLayerList& layers = m_doc->m_layers;
  for (POSITION pos = layers.GetTailPosition(); pos;) {
    PlotLayer* layer = layers.GetPrevLayer(pos);
    Row row;
    row.layer = layer;
    row.name = layer->GetName().c_str();
    if (layer->IsVisible())
      row.flags |= ROW_VISIBLE;
    if (layer->IsLocked())
      row.flags |= ROW_LOCKED;
    if (layer->IsGraticuleLayer())
      row.flags |= ROW_GRATICULE;
    // Taken before the push, the size is the index this row is about to get.
    if (layer == layers.GetActiveLayer())
      m_active = static_cast<int>(m_rows.size());
    m_rows.push_back(row);
  }
}

void CLayersDlg::ShowRow(int i)
{
  const Row& row = m_rows[static_cast<size_t>(i)];
  m_list.SetItemText(i, COL_NAME, row.name.c_str());
  m_list.SetItemText(i, COL_VISIBLE, YesNo(row.flags & ROW_VISIBLE));
  m_list.SetItemText(i, COL_LOCKED, YesNo(row.flags & ROW_LOCKED));
  // Active is no row flag: it is the one index m_active, so two rows can't both show Yes.
  m_list.SetItemText(i, COL_ACTIVE, YesNo(i == m_active));
  m_list.SetItemText(i, COL_GRATICULE, YesNo(row.flags & ROW_GRATICULE));
}

void CLayersDlg::FillList()
{
  if (!m_list.GetSafeHwnd())
    return;
  m_list.DeleteAllItems();
  for (int i = 0; i < static_cast<int>(m_rows.size()); ++i) {
    LVITEM item{};
    item.mask = LVIF_PARAM | LVIF_IMAGE;
    // The cells are added empty and ShowRow fills them, which keeps the wording of a row in one
    // place.
    m_list.AddRow4(item, m_rows[static_cast<size_t>(i)].name.c_str(), "", "", "", i);
    ShowRow(i);
  }
}

// With a window the control's own mark counts, because a click sets it there without going through
// MarkRow. m_marked serves the dialog without a window, and gives -1 once it lies past the last
// row.
int CLayersDlg::MarkedRow() const
{
  if (m_list.GetSafeHwnd())
    return m_list.GetMarkedRow();
  return m_marked < static_cast<int>(m_rows.size()) ? m_marked : -1;
}

void CLayersDlg::MarkRow(int row)
{
  m_marked = row;
  if (m_list.GetSafeHwnd())
    m_list.SetMarkedRow(row);
  EnableButtons();
}

void CLayersDlg::EnableButtons()
{
  if (!GetSafeHwnd())
    return;
  // With three rows and row 0 marked, only the two downward moves are on; with nothing marked (-1)
  // all four moves are off. Delete depends on the row count alone.
  const int marked = MarkedRow();
  const int last = static_cast<int>(m_rows.size()) - 1;
  auto enable = [this](int id, bool on) {
    if (CWnd* w = GetDlgItem(id))
      w->EnableWindow(on);
  };
  enable(IDC_FRONT, marked > 0);
  enable(IDC_FORWARD, marked > 0);
  enable(IDC_BACK, marked >= 0 && marked < last);
  enable(IDC_BACKWARD, marked >= 0 && marked < last);
  enable(IDC_DELETE, m_rows.size() > 1);
}

// A new row has no layer yet and therefore counts as not prism, so it may take the graticule.
bool CLayersDlg::IsPrismRow(int row) const
{
  const PlotLayer* layer = m_rows[static_cast<size_t>(row)].layer;
  return layer && layer->GetMapType() == MAP_PRISM;
}

void CLayersDlg::RenameRow(int row, const char* name)
{
  if (row < 0 || row >= static_cast<int>(m_rows.size()))
    return;
  m_rows[static_cast<size_t>(row)].name = name ? name : "";
  m_changed = true;
}

void CLayersDlg::EditRowCell(int row, int column)
{
  if (row < 0 || row >= static_cast<int>(m_rows.size()))
    return;
  Row& r = m_rows[static_cast<size_t>(row)];
  switch (column) {
    case COL_VISIBLE:
      if (r.flags & ROW_VISIBLE) {
        const auto visible = std::count_if(m_rows.begin(), m_rows.end(),
                                           [](const Row& x) { return (x.flags & ROW_VISIBLE) != 0; });
        // The row itself is in the count, so 1 means it is the last visible one. Refused edits
        // return before m_changed is set.
        if (visible < 2) {
          StopMessage("At least one layer must be visible.");
          return;
        }
      }
      r.flags ^= ROW_VISIBLE;
      break;
    case COL_LOCKED:
      r.flags ^= ROW_LOCKED;
      break;
    case COL_ACTIVE: {
      const int old = m_active;
      m_active = row;
      // The row that was active still shows Yes until it is repainted; the new one is repainted
      // after the switch.
      if (old >= 0 && old != row && m_list.GetSafeHwnd())
        ShowRow(old);
      break;
    }
    case COL_GRATICULE:
      if (IsPrismRow(row) && !(r.flags & ROW_GRATICULE)) {
        ReportError(5218);
        return;
      }
      r.flags ^= ROW_GRATICULE;
      // At most one row carries the graticule, so the flag is taken from the others. Toggling it
      // off leaves no graticule row at all.
      for (int i = 0; i < static_cast<int>(m_rows.size()); ++i)
        if (i != row && (m_rows[static_cast<size_t>(i)].flags & ROW_GRATICULE)) {
          m_rows[static_cast<size_t>(i)].flags &= static_cast<WORD>(~ROW_GRATICULE);
          if (m_list.GetSafeHwnd())
            ShowRow(i);
        }
      break;
    default:
      return;
  }
  if (m_list.GetSafeHwnd())
    ShowRow(row);
  m_changed = true;
}

void CLayersDlg::MoveMarkedRow(int command)
{
  const int marked = MarkedRow();
  if (marked < 0)
    return;
  const int last = static_cast<int>(m_rows.size()) - 1;
  int to = marked;
  switch (command) {
    case IDC_FRONT: to = 0; break;
    case IDC_FORWARD: to = marked - 1; break;
    case IDC_BACKWARD: to = marked + 1; break;
    case IDC_BACK: to = last; break;
    default: return;
  }
  if (to < 0 || to > last || to == marked)
    return;
  // The active row follows its row through the move.
  const bool markedIsActive = marked == m_active;
  const Row moved = m_rows[static_cast<size_t>(marked)];
  // The index is adjusted once for the removal and once for the insertion. With rows A B C D, C
  // active (2) and A sent to the back, the removal makes it 1 and the insertion at 3 leaves it
  // there: B C D A. With B active (1) and D brought to the front, only the insertion counts and it
  // becomes 2: D A B C.
  int active = m_active;
  m_rows.erase(m_rows.begin() + marked);
  if (!markedIsActive && active > marked)
    --active;
  m_rows.insert(m_rows.begin() + to, moved);
  if (markedIsActive)
    active = to;
  else if (active >= to)
    ++active;
  m_active = active >= 0 ? active : 0;
  FillList();
  MarkRow(to);
  m_changed = true;
}

// Hiding all rows is allowed here, unlike in EditRowCell; Apply refuses the result with error 5113
// until one row is visible again.
void CLayersDlg::SetAllRows(WORD flag, bool on)
{
  for (Row& r : m_rows)
    r.flags = static_cast<WORD>(on ? r.flags | flag : r.flags & ~flag);
  for (int i = 0; m_list.GetSafeHwnd() && i < static_cast<int>(m_rows.size()); ++i)
    ShowRow(i);
  m_changed = true;
}

void CLayersDlg::NewRow()
{
  const int marked = MarkedRow();
  if (marked < 0)
    return;
  // "Layer #" and one more than the largest number after it among the rows.
  long largest = 0;
  // Rows named "Layer #2", "Layer #7b" and "Layer #" give 2, 7 and nothing, so the new row becomes
  // "Layer #8".
  for (const Row& r : m_rows)
    if (r.name.rfind("Layer #", 0) == 0) {
      const char* digits = r.name.c_str() + 7;
      char* end = nullptr;
      const long n = std::strtol(digits, &end, 10);
      if (end != digits && n > largest)
        largest = n;
    }
  Row row;
  row.flags = ROW_VISIBLE | ROW_NEW;
  row.name = "Layer #" + std::to_string(largest + 1);
  // The new row takes the marked place, pushing the marked row one down, and becomes the active
  // one. Its layer is made only in Apply.
  m_rows.insert(m_rows.begin() + marked, row);
  m_active = marked;
  FillList();
  MarkRow(marked);
  m_changed = true;
}

void CLayersDlg::DeleteMarkedRow()
{
  const int marked = MarkedRow();
  if (marked < 0)
    return;
  PlotLayer* layer = m_rows[static_cast<size_t>(marked)].layer;
  const bool hadGraticule = (m_rows[static_cast<size_t>(marked)].flags & ROW_GRATICULE) != 0;
  // A row without a layer exists only in the dialog, so dropping it needs no question and no undo
  // record.
  if (layer) {
    CLayerList& layers = m_doc->m_layers;
    // Layers of the document are counted, not rows: one existing layer beside two new rows still
    // can't be deleted.
    if (layers.GetCount() < 2) {
      StopMessage("The document must contain at least one layer.");
      return;
    }
    CDisplayList* objects = layer->GetDisplayList();
    if (objects && objects->GetCount() > 0 && AskOkCancel(5129) != 1)
      return;
    Deselect(layer);
    // Removed through the journal at once: the legends, the views and the
    // modified flag follow.
    if (!layers.RemoveLayer(layer))
      return;
    // Set at once so that the removal stays undoable even if the dialog is then cancelled.
    m_applied = true;
  }
  m_rows.erase(m_rows.begin() + marked);
  const int count = static_cast<int>(m_rows.size());
  // A deleted active row hands over to the row that moves into its place, or to the new last row:
  // of four rows with row 3 active and deleted, row 2 follows. A row deleted above the active one
  // shifts the index down by one.
  if (marked == m_active)
    m_active = std::min(marked, count - 1);
  else if (marked < m_active)
    --m_active;
  const int mark = std::min(marked, count - 1);
  // If the only visible row went, the newly marked one is made visible, since Apply demands one.
  if (std::none_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return (r.flags & ROW_VISIBLE) != 0; }))
    m_rows[static_cast<size_t>(mark)].flags |= ROW_VISIBLE;
  // The graticule passes to the active row or, if that is a prism map, to the lowest row that
  // isn't. When all are prism maps no row gets it.
  if (hadGraticule && m_active >= 0) {
    if (!IsPrismRow(m_active)) {
      m_rows[static_cast<size_t>(m_active)].flags |= ROW_GRATICULE;
    } else {
      for (int i = count - 1; i >= 0; --i)
        if (!IsPrismRow(i)) {
          m_rows[static_cast<size_t>(i)].flags |= ROW_GRATICULE;
          break;
        }
    }
  }
  FillList();
  MarkRow(mark);
  m_changed = true;
}

bool CLayersDlg::Apply()
{
  if (!m_doc || m_rows.empty())
    return false;
  // The zone records show the layers as they were: their dialog goes.
  if (g_zoneRecordsDlg)
    DestroyModelessDialog(g_zoneRecordsDlg);
  if (std::none_of(m_rows.begin(), m_rows.end(), [](const Row& r) { return (r.flags & ROW_VISIBLE) != 0; })) {
    ReportError(5113);
    return false;
  }
  CurrentDocScope current(m_doc, nullptr);
  CLayerList& layers = m_doc->m_layers;

  // New layers first: one that cannot be made leaves the list untouched.
  std::vector<PlotLayer*> created;
  try {
    for (Row& r : m_rows)
      if (r.flags & ROW_NEW) {
        auto* layer = new PlotLayer;
        created.push_back(layer);
        r.layer = layer;
      }
  } catch (...) {
    // The rows must not keep pointers to the layers deleted below. ROW_NEW stays set, so a later
    // Apply tries again.
    for (Row& r : m_rows)
      if (r.flags & ROW_NEW)
        r.layer = nullptr;
    for (PlotLayer* layer : created)
      delete layer;
    ReportError(5001);
    return false;
  }

  // What undo puts back: flags, names and the order of the existing layers.
  for (const Row& r : m_rows) {
    // New layers have no earlier state; their insertion is recorded after the list is rebuilt.
    if (r.flags & ROW_NEW)
      continue;
    PlotLayer* layer = r.layer;
    const bool visible = (r.flags & ROW_VISIBLE) != 0, locked = (r.flags & ROW_LOCKED) != 0;
    if (visible != layer->IsVisible() || locked != layer->IsLocked() ||
        ((r.flags & ROW_GRATICULE) != 0) != layer->IsGraticuleLayer())
      RecordUndoLayerFlags(layer);
    if (r.name != layer->GetName().c_str())
      RecordUndoString(&layer->m_name);
  }
  // Existing layers are compared with the rows from the top, skipping new rows. For layers A B C,
  // rows A New B C count as unchanged, while B A C differ at the first step. A position left over
  // after the last row also counts as a change.
  bool reordered = false;
  {
    POSITION pos = layers.GetTailPosition();
    for (const Row& r : m_rows) {
      if (r.flags & ROW_NEW)
        continue;
      if (!pos || layers.GetPrevLayer(pos) != r.layer) {
        reordered = true;
        break;
      }
    }
    reordered = reordered || pos;
  }
  if (reordered)
    for (POSITION pos = layers.GetHeadPosition(); pos;) {
      // GetNextLayer advances pos, so the layer's own position is copied first.
      POSITION at = pos;
      RecordUndoListPosition(layers.GetNextLayer(pos), at);
    }

  // Read only after the creation loop, because the active row may be a new one whose layer was
  // null until then.
  PlotLayer* active = m_rows[static_cast<size_t>(std::max(m_active, 0))].layer;
  if (active != layers.GetActiveLayer()) {
    // The old active layer loses its selection, with the handles hidden before and shown again
    // after, so that none stay drawn for deselected objects.
    DocumentUi().ShowSelectionHandles(m_doc, false);
    Deselect(layers.GetActiveLayer());
    DocumentUi().ShowSelectionHandles(m_doc, true);
  }

  // The list rebuilt from the rows, the top row last.
  PlotLayer* gains = nullptr;
  PlotLayer* loses = nullptr;
  {
    // The list is empty for a moment and a drawing on a worker thread may walk it, so the whole
    // rebuild sits in one write scope. Only pointers leave the list; the rows still hold the
    // layers.
    CModelWriteScope write;
    layers.CObList::RemoveAll();
    if (!layers.IsEmpty())
      ThrowInternalErrorAt("LayersDlg", __LINE__);
    for (Row& r : m_rows) {
      PlotLayer* layer = r.layer;
      // Only the visible and locked bits are replaced and the layer's other flags survive. The
      // graticule goes through SetGraticuleLayer further down.
      layer->m_flags = static_cast<WORD>((layer->m_flags & ~(PLF_VISIBLE | PLF_LOCKED)) |
                                         ((r.flags & ROW_VISIBLE) ? PLF_VISIBLE : 0) |
                                         ((r.flags & ROW_LOCKED) ? PLF_LOCKED : 0));
      layer->m_name = r.name.c_str();
      // Each row goes in at the head, so rows A B C end as C B A from head to tail, with the top
      // row at the tail where LoadRows starts.
      layers.CObList::AddHead(layer);
      layer->m_pOwner = &layers;
    }
    if (layers.IsEmpty())
      ThrowInternalErrorAt("LayersDlg", __LINE__);
  }
  for (Row& r : m_rows) {
    if (r.flags & ROW_NEW) {
      // Cleared so that a second Apply in the same session treats the row as an existing layer
      // instead of making another.
      r.flags &= static_cast<WORD>(~ROW_NEW);
      RecordUndoLayerInsertion(r.layer);
    }
    const bool graticule = (r.flags & ROW_GRATICULE) != 0;
    if (graticule != r.layer->IsGraticuleLayer())
      (graticule ? gains : loses) = r.layer;
  }
  // When the graticule moves from one layer to another, only the gaining layer is called; the
  // losing one is called only if no row gains it.
  if (gains)
    gains->SetGraticuleLayer(true);
  else if (loses)
    loses->SetGraticuleLayer(false);
  // Follows the rebuild, so the active layer, new or old, is already in the list.
  layers.SetActiveLayer(active);

  m_applied = true;
  m_doc->SetModifiedFlag(true);
  CDocumentUi& ui = DocumentUi();
  ui.RefreshLegends(m_doc);
  if (m_changed)
    m_doc->InvalidateViews(nullptr);
  ui.StatusSelectionCount(m_doc);
  ui.LayerTreeChanged(m_doc);
  ui.ActiveLayerChanged(m_doc);
  ui.PanesFollowNewActiveLayer(m_doc);
  ui.PropertyInspectorRefresh(m_doc);
  return true;
}

BOOL CLayersDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (HIWORD(wParam) == BN_CLICKED) {
    switch (const int id = LOWORD(wParam)) {
      case IDC_FRONT:
      case IDC_FORWARD:
      case IDC_BACKWARD:
      case IDC_BACK:
        MoveMarkedRow(id);
        return TRUE;
      case IDC_LOCK_ALL:
      case IDC_UNLOCK_ALL:
        SetAllRows(ROW_LOCKED, id == IDC_LOCK_ALL);
        return TRUE;
      case IDC_ALL_VISIBLE:
      case IDC_ALL_INVISIBLE:
        SetAllRows(ROW_VISIBLE, id == IDC_ALL_VISIBLE);
        return TRUE;
      case IDC_NEW:
        NewRow();
        return TRUE;
      case IDC_DELETE:
        DeleteMarkedRow();
        return TRUE;
      case IDC_APPLY:
        UpdateData(TRUE);
        Apply();
        return TRUE;
      default:
        break;
    }
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// Goes through the same Apply as the button, then closes the dialog.
void CLayersDlg::OnOK()
{
  UpdateData(TRUE);
  Apply();
  CLXDialog::OnOK();
}

// ---------------------------------------------------------------------------
// Command 1099

bool EditAllLayers(CPlotDoc* doc)
{
  if (!doc)
    return false;
  CurrentDocScope current(doc, nullptr);
  // The scope must be open before the dialog is constructed, as the constructor records undo
  // values.
  CUndoScope undo(7364);
  CLayersDlg dlg(doc);
  dlg.DoModal();
  // Judged by what was applied, not by how the dialog was closed: Apply followed by Cancel still
  // keeps the transaction.
  undo.End(dlg.Applied());
  return dlg.Applied();
}
