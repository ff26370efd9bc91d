/*
 * Runs three modal dialogs over the objects of a plot document: nearest point search, the records
 * inside a defined zone, and an area with its neighbours. Each pairs a picker, a combo box or an
 * object list, with a data grid that is refilled from the worksheet row of the chosen object. The
 * list dialogs share a base class that turns list notifications into grid fills and the selected
 * grid row into a worksheet column for statistics. Objects travel as raw pointers in item data, so
 * they must outlive the dialog. The install function at the end hooks the commands and the
 * neighbours dialog into the program.
 */
#include "analysisgrids/AnalysisGridDialogs.h"

#include <cstdio>
#include <string>
#include <vector>

#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "afx/Input.h"
#include "analysis/DataReport.h"
#include "analysis/DistanceByListDlg.h"
#include "analysis/Neighbors.h"
#include "attributes/DialogBases.h"
#include "base/Units.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "linkcommands/ObjectReports.h"
#include "objects/ObjectKindIcons.h"
#include "linked/ZoneRecords.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "panes/DataManagers.h"
#include "projection/Projection.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

std::string LabelText(DL_Text* label) { return label ? std::string(label->m_text.c_str()) : std::string(); }

// Puts the data grid where the template holds its place.
bool CreateGridAt(CWnd* dialog, CLXSuperGridCtrl& grid, int id)
{
  // Used only when the template has no control with this id; otherwise the placeholder's rectangle
  // replaces it.
  CRect rect(0, 0, 320, 160);
  if (CWnd* place = dialog->GetDlgItem(id)) {
    // The rectangle has to be read before the placeholder is destroyed, and converted because
    // GetWindowRect gives screen coordinates while a child is created in the parent's client
    // coordinates. Destroying the placeholder frees its id for the grid.
    place->GetWindowRect(&rect);
    dialog->ScreenToClient(&rect);
    place->DestroyWindow();
  }
  if (!grid.CreateGrid(dialog, static_cast<UINT>(id), rect, CLXSuperGridCtrl::ModeData)) return false;
  grid.InitDataColumns();
  return true;
}

// The object lists of the zone and neighbours dialogs.
void InitObjectListColumns(CListCtrl* list, int pid, int sid, int a1, int a2)
{
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // The object kind serves directly as the image index in AddObjectItem, so the order of this
  // image list must match the kind values.
  list->SetImageList(&ObjectKindIcons(), LVSIL_SMALL);
  while (list->GetColumnCount() > 0) list->DeleteColumn(0);
  // Widths come in as character counts and become pixels at 8 per character, so 15 gives 120
  // pixels.
  list->InsertColumn(0, "PID", LVCFMT_LEFT, pid * 8);
  list->InsertColumn(1, "SID", LVCFMT_LEFT, sid * 8);
  list->InsertColumn(2, "Attrib 1", LVCFMT_LEFT, a1 * 8);
  list->InsertColumn(3, "Attrib 2", LVCFMT_LEFT, a2 * 8);
}

// Appends one row and keeps the object's pointer as item data, which ShowRecord casts back. The
// list does not own the object.
void AddObjectItem(CListCtrl* list, DisplayObject* o)
{
  std::string name;
  GetLocationName(o, name);
  LVITEM item{LVIF_TEXT | LVIF_IMAGE, list->GetItemCount(), 0, 0, 0, const_cast<char*>(name.c_str()), 0, o->m_kind, 0};
  // The index InsertItem returns is used from here on, because a sorting list may place the row
  // elsewhere than at the requested end.
  const int i = list->InsertItem(&item);
  list->SetItemText(i, 1, LabelText(o->GetSIDLabel()).c_str());
  list->SetItemText(i, 2, o->GetAttrib1().c_str());
  list->SetItemText(i, 3, o->GetAttrib2().c_str());
  list->SetItemData(i, reinterpret_cast<DWORD_PTR>(o));
}

// Yields -1 when nothing is selected, which ShowRecord and SelectOne both test for.
int FirstSelectedItem(CListCtrl* list) { return list->GetNextItem(-1, LVNI_SELECTED); }

// The worksheet column of the grid's selected row and its title; -1 without.
int SelectedGridColumn(CLXSuperGridCtrl& grid, PlotLayer* layer, std::string* title)
{
  // Grid row n stands for the nth column of the worksheet's used extent, so the column is the
  // first used column plus the row: with fc 2, row 3 is column 5. This holds only while the grid
  // has one row per used column, in order.
  int fr, fc, lr, lc;
  const int row = grid.GetSelectedRow();
  if (row < 0 || layer == nullptr || !GetUsedExtent(layer->GetLinkedWorksheet(), &fr, &fc, &lr, &lc)) return -1;
  *title = grid.GetCell(row, 0).c_str();
  // A column without a title is named by its letters; the buffer has room for three and the
  // terminator.
  if (title->empty()) {
    char letters[4] = "";
    *title = ColumnNumberToLetters(fc + row, letters);
  }
  return fc + row;
}

// The record of an object in the grid: its layer's linked row, the grid
// row that was selected selected again (row 0 when none).
void ShowObjectRecord(CLXSuperGridCtrl& grid, PlotLayer* layer, DisplayObject* o)
{
  // Taken before the rows are cleared, since clearing them loses the selection to be restored
  // below.
  const int selected = grid.GetSelectedRow();
  grid.ShowLayer(layer);
  grid.ClearRows();
  // An object without a PID is never looked up, and the grid then stays empty.
  if (o && !LabelText(o->GetPIDLabel()).empty() && grid.FillForObject(o)) {
    grid.UpdateTitle(o);
    // The old row is kept so that stepping through objects stays on the same column. If row 7 was
    // selected and the new record has 5 rows, row 0 is selected instead.
    grid.SelectOnlyRow(selected >= 0 && selected < grid.GetRowCount() ? selected : 0);
  }
}

void ShowGridReport(CLXSuperGridCtrl& grid, const char* title)
{
  // Column widths become running positions, and the last is dropped because no column starts after
  // it: 10, 12, 8 becomes 10, 22, 30 and is passed on as 10, 22. An empty list is left alone, as
  // pop_back on it would be undefined.
  std::vector<int> widths;
  const std::string text = grid.GetReportText(&widths);
  for (size_t i = 1; i < widths.size(); ++i) widths[i] += widths[i - 1];
  if (!widths.empty()) widths.pop_back();
  CDataReport().Show(title, text, widths);
}

// ---------------------------------------------------------------------------
// Find Closest Neighbor (dialog 585)

bool g_includeAllLayers = true;

// The combo box holds the candidate source points, and Find searches the neighbour index from the
// chosen one. The document must stay open while the dialog exists. The allLayers member is public
// so that the caller can read the final checkbox state after DoModal.
class CClosestNeighborDlg : public CLXDialog {
 public:
  CClosestNeighborDlg(CPlotDoc* doc, bool allLayers) : CLXDialog(585, nullptr), allLayers(allLayers), m_doc(doc)
  {
    EnsureProgramDialogs();
  }
  bool allLayers;
  CLXSuperGridCtrl& Grid() { return m_grid; }
  DisplayObject* Neighbor() const { return m_neighbor; }

  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    // The grid must exist before the column setup and before FillSources, which clears its rows.
    CreateGridAt(this, m_grid, 101);
    SetupColumns();
    m_grid.ShowLayer(m_doc->GetActiveLayer());
    m_grid.ClearRows();
    // The checkbox is set before FillSources, though the list is filled from the allLayers member
    // and not from the control.
    CheckDlgButton(104, allLayers);
    FillSources();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED) {
      switch (id) {
        case 104:
          // The list is refilled only when the state really changed, so the current choice is not
          // thrown away needlessly.
          if ((IsDlgButtonChecked(104) != 0) != allLayers) {
            allLayers = IsDlgButtonChecked(104) != 0;
            FillSources();
          }
          return TRUE;
        case 102: Find(); return TRUE;
        case 106: ShowGridReport(m_grid, "Object Data"); return TRUE;
        default: break;
      }
    }
    return CLXDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override { EndDialog(IDOK); }

  // Clears the old result, looks up the neighbour of the chosen point, writes distance and rows,
  // then makes the neighbour the selected object. With no choice in the combo box it stops after
  // clearing.
  void Find()
  {
    m_grid.ClearRows();
    SetDlgItemText(103, "");
    auto* combo = static_cast<CComboBox*>(GetDlgItem(100));
    const int sel = combo->GetCurSel();
    if (sel < 0) return;
    auto* source = reinterpret_cast<DisplayObject*>(combo->GetItemData(sel));
    // The index is built at the first search and reused while document and layer scope stay the
    // same; toggling the checkbox makes the next search rebuild it.
    if (!m_index.IsBuiltFor(m_doc, allLayers)) m_index.Build(m_doc, allLayers);
    double distance = 1e300;
    PlotLayer* layer = nullptr;
    DisplayObject* neighbor = m_index.Find(source, &distance, &layer);
    if (neighbor == nullptr) {
      SetDlgItemText(103, "No neighbor (point) with valid PID.");
      return;
    }
    m_neighbor = neighbor;
    // A negative kind means the document has no coordinate system, so the distance is shown
    // without a unit, both in the text and in the row title.
    const bool referenced = m_doc->GetCoordSystemKind() >= 0;
    const std::string unit = referenced ? GetLinearUnitName(true, m_doc->GetDistanceUnit()) : "";
    char text[400];
    std::snprintf(text, sizeof text, "Distance: %.2lf %s", distance, unit.c_str());
    SetDlgItemText(103, text);
    // The grid is switched to the neighbour's layer, which may differ from the source's, so that
    // FillForObject below reads the record from the right worksheet.
    m_grid.ShowLayer(layer);
    m_grid.ClearRows();
    m_grid.UpdateTitle(neighbor);
    AddPointRow("From", source, SourceLayer(source));
    AddPointRow("Closest Neighbor", neighbor, layer);
    std::snprintf(text, sizeof text, "%.2lf", distance);
    m_grid.AddRow({referenced ? CString(("Distance(" + unit + ")").c_str()) : CString("Distance"), CString(text)});
    // The neighbour's worksheet row, else its IDs and attributes.
    if (!m_grid.FillForObject(neighbor)) {
      m_grid.AddRow({"PID", LabelText(neighbor->GetPIDLabel()).c_str()});
      if (!LabelText(neighbor->GetSIDLabel()).empty())
        m_grid.AddRow({"SID", LabelText(neighbor->GetSIDLabel()).c_str()});
      if (neighbor->HasAttrib1()) m_grid.AddRow({"Attribute 1", neighbor->GetAttrib1()});
      if (neighbor->HasAttrib2()) m_grid.AddRow({"Attribute 2", neighbor->GetAttrib2()});
      if (neighbor->HasHyperlink()) m_grid.AddRow({"HyperLink", neighbor->GetHyperlink()});
    }
    // Handles are hidden before the selection changes and shown after it, so that those drawn for
    // the old selection do not remain on screen.
    ShowHandles(false);
    if (PlotLayer* active = m_doc->GetActiveLayer()) active->GetDisplayList()->DeselectAll(true, true);
    neighbor->Select(0, true, true);
    ShowHandles(true);
    InvalidateSelection(nullptr);
    m_doc->InvalidateViews(nullptr);
  }

 private:
  void SetupColumns()
  {
    // The unit name is read once while the dialog opens and goes into the two centroid headings.
    const char* unit = GetCoordUnitName(m_doc->GetCoordSystemKind() >= 0, m_doc->m_coordDisplayUnits);
    m_grid.SetColumn(2, "Layer", 14);
    m_grid.SetColumn(3, (std::string("Centroid(X) in ") + unit).c_str(), 18);
    m_grid.SetColumn(4, (std::string("Centroid(Y) in ") + unit).c_str(), 18);
  }
  // Finds the layer by comparing display list pointers. A null result leaves the layer cell blank
  // in AddPointRow.
  PlotLayer* SourceLayer(DisplayObject* o)
  {
    CLayerList& layers = m_doc->GetLayerList();
    for (POSITION p = layers.GetHeadPosition(); p;) {
      PlotLayer* layer = layers.GetNextLayer(p);
      if (layer->GetDisplayList() == o->m_pList) return layer;
    }
    return nullptr;
  }
  void AddPointRow(const char* title, DisplayObject* o, PlotLayer* layer)
  {
    // Map units without a coordinate system; with one, longitude and
    // latitude for that display unit, else metres.
    GPOINT page, map;
    // The centre is in page units; PageToMap gives the map position, which stays the result unless
    // one of the branches below replaces it.
    o->GetCenter(&page);
    m_doc->PageToMap(&page, &map, 1);
    const CProjection& cs = m_doc->m_mapFrame.coordSystem;
    if (m_doc->GetCoordSystemKind() >= 0 && m_doc->m_coordDisplayUnits == 3) {
      // Only a projected system needs the inverse. If the inverse converts nothing, the projected
      // values are kept.
      if (cs.IsProjected()) {
        PROJPOINT p{map.x, map.y};
        if (cs.Inverse(&p, 1) > 0) map = {p.x, p.y};
      }
    } else if (m_doc->GetCoordSystemKind() >= 0) {
      // PageToProjectedMetres is given no document, so this one is made current for the length of
      // the call.
      CurrentDocScope current(m_doc, nullptr);
      PageToProjectedMetres(&page, &map, 1, true);
    }
    char x[256], y[256];
    FormatNumber(m_doc->GetNumberFormat(), map.x, x, sizeof x);
    FormatNumber(m_doc->GetNumberFormat(), map.y, y, sizeof y);
    // The cells follow the grid's column order: row title, PID, layer, X, Y.
    m_grid.AddRow({CString(title), CString(LabelText(o->GetPIDLabel()).c_str()),
                   CString(layer ? layer->GetName() : CString()), CString(x), CString(y)});
  }
  // Lists the points that have a PID, from every visible layer or from the active one alone, and
  // preselects the point that is selected on the map.
  void FillSources()
  {
    m_grid.ClearRows();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(100));
    combo->ResetContent();
    PlotLayer* active = m_doc->GetActiveLayer();
    // A preselection makes sense only when exactly one object is selected in the active layer;
    // otherwise the first entry is chosen.
    const bool single = active && active->GetDisplayList()->GetSelectedCount() == 1;
    int chosen = -1;
    CLayerList& layers = m_doc->GetLayerList();
    for (POSITION lp = layers.GetHeadPosition(); lp;) {
      PlotLayer* layer = layers.GetNextLayer(lp);
      // With all layers on, hidden ones are skipped; with it off, the active layer is used even if
      // it is hidden.
      if (allLayers ? !layer->IsVisible() : layer != active) continue;
      CDisplayList* list = layer->GetDisplayList();
      for (POSITION pos = list->GetHeadPosition(); pos;) {
        DisplayObject* o = list->GetNextObject(pos);
        const std::string pid = LabelText(o->GetPIDLabel());
        if (o->m_kind != DOK_POINT || pid.empty()) continue;
        const int i = combo->AddString(pid.c_str());
        combo->SetItemData(i, reinterpret_cast<DWORD_PTR>(o));
        if (single && o->IsSelected()) chosen = i;
      }
    }
    combo->SetCurSel(chosen >= 0 ? chosen : 0);
    // A neighbour needs a second point, so one entry alone counts as none: the message appears and
    // the controls are disabled.
    const bool any = combo->GetCount() > 1;
    SetDlgItemText(103, any ? "" : "No neighbor (point) with valid PID.");
    for (int id : {105, 100, 102})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(any ? TRUE : FALSE);
  }

  CPlotDoc* m_doc;
  CLXSuperGridCtrl m_grid;
  CNeighborIndex m_index;
  DisplayObject* m_neighbor = nullptr;
};

// ---------------------------------------------------------------------------
// The object list with its record grid (dialogs 510 and 622)

class CRecordListDlg : public CLXDialog {
 protected:
  // Derived classes pass the control ids, so the notification and grid code here serves both
  // templates. The document is fixed at construction, while Layer() asks for the active layer at
  // each call.
  CRecordListDlg(UINT id, int listId, int gridId, int statisticsId)
      : CLXDialog(id, nullptr), m_listId(listId), m_gridId(gridId), m_statisticsId(statisticsId)
  {
    EnsureProgramDialogs();
    m_doc = GetCurrentPlotDoc();
  }
  CListCtrl* List() { return static_cast<CListCtrl*>(GetDlgItem(m_listId)); }
  PlotLayer* Layer() const { return m_doc ? m_doc->GetActiveLayer() : nullptr; }
  void InitGrid()
  {
    CreateGridAt(this, m_grid, m_gridId);
    m_grid.ShowLayer(Layer());
    m_grid.ClearRows();
  }
  // An index outside the list, such as -1 for no selection, empties the grid. The statistics
  // button follows the grid's selected row, because Statistics derives its column from that row.
  void ShowRecord(int item)
  {
    if (item < 0 || item >= List()->GetItemCount()) {
      m_grid.ClearRows();
    } else {
      ShowObjectRecord(m_grid, Layer(), reinterpret_cast<DisplayObject*>(List()->GetItemData(item)));
    }
    if (CWnd* w = GetDlgItem(m_statisticsId)) w->EnableWindow(m_grid.GetSelectedRow() >= 0 ? TRUE : FALSE);
  }
  void SelectItem(int item)
  {
    if (item < 0) return;
    // Focus is set along with selection so that the arrow keys start from this item. ShowRecord is
    // called directly as well, so the grid is filled even if the item already had this state and
    // no change notification comes.
    List()->SetItemState(item, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ShowRecord(item);
  }
  // Item changes also arrive when a row loses its selection, so the current selection is queried
  // each time instead of trusting the item in the notification.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
  {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header && static_cast<int>(header->idFrom) == m_listId &&
        (header->code == NM_CLICK || header->code == LVN_ITEMCHANGED)) {
      ShowRecord(FirstSelectedItem(List()));
      return TRUE;
    }
    if (header && static_cast<int>(header->idFrom) == m_listId && header->code == NM_DBLCLK) {
      OnDoubleClick();
      return TRUE;
    }
    return CLXDialog::OnNotify(wParam, lParam, pResult);
  }
  virtual void OnDoubleClick() {}
  // The statistics of the selected grid row's column.
  void Statistics(const char* title, bool zone)
  {
    std::string column;
    const int c = SelectedGridColumn(m_grid, Layer(), &column);
    if (c < 0) return;
    CWaitCursor wait;
    // The zone case passes the partial flag and works on the layer, while the neighbourhood case
    // is limited to the objects held in m_objects.
    const std::string text = zone ? ComputeZoneStatistics(Layer(), c, column.c_str(), m_partial)
                                  : ComputeNeighborhoodStatistics(Layer(), m_objects, c, column.c_str());
    CDataReport().Show(title, text, {15});
  }

 public:
  CLXSuperGridCtrl& Grid() { return m_grid; }

 protected:
  int m_listId, m_gridId, m_statisticsId;
  CPlotDoc* m_doc;
  CLXSuperGridCtrl m_grid;
  // The listed objects, borrowed from the display lists and not freed here.
  std::vector<DisplayObject*> m_objects;
  bool m_partial = true;
};

// ---------------------------------------------------------------------------
// Data Records in Specified Zone (dialog 510)

bool g_zonePartial = true;
// Kept for the program's run and flipped at each click on the details button, whichever way the
// dialog is then closed.
bool g_zoneDetailsHidden = false;

// Lists the members of the defined zone and lets the user select or deselect them on the map, one
// at a time or together. The list is rebuilt whenever the partial checkbox changes.
class CZoneRecordsDlg : public CRecordListDlg {
 public:
  CZoneRecordsDlg() : CRecordListDlg(510, 108, 101, 120) { m_partial = g_zonePartial; }
  bool Partial() const { return m_partial; }

  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    CheckDlgButton(114, m_partial);
    // The full size is saved before anything resizes the window, since ApplyDetails needs it to
    // restore the width.
    GetWindowRect(&m_full);
    ApplyDetails();
    InitObjectListColumns(List(), 15, 15, 13, 13);
    InitGrid();
    // Runs after InitGrid because it selects the first item, which writes into the grid.
    FillZoneList();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (HIWORD(wParam) != BN_CLICKED) return CLXDialog::OnCommand(wParam, lParam);
    // Keeps the dialog's document current for all the button actions below.
    CurrentDocScope scope(m_doc, nullptr);
    switch (LOWORD(wParam)) {
      case 114:
        m_partial = IsDlgButtonChecked(114) != 0;
        FillZoneList();
        return TRUE;
      case 113:
        g_zoneDetailsHidden = !g_zoneDetailsHidden;
        ApplyDetails();
        return TRUE;
      case 119: ShowGridReport(m_grid, "Object Data"); return TRUE;
      case 120: Statistics("Statistics", true); return TRUE;
      case 121: SelectOne(true); return TRUE;
      case 123: SelectOne(false); return TRUE;
      case 122: SelectAll(true); return TRUE;
      case 124: SelectAll(false); return TRUE;
      default: return CLXDialog::OnCommand(wParam, lParam);
    }
  }
  void OnOK() override { EndDialog(IDOK); }
  void OnCancel() override { EndDialog(IDCANCEL); }

  // Replaces both the list and m_objects, so SelectAll works on the same members the user sees. An
  // empty result shows a hint and clears the grid, otherwise the first record is shown.
  bool FillZoneList()
  {
    CWaitCursor wait;
    List()->DeleteAllItems();
    m_objects = ZoneMembers(Layer(), m_partial);
    if (m_objects.empty()) {
      SetDlgItemText(107, "No region defined. Use 'Analysis/Define Region' to define one.");
      m_grid.ClearRows();
    } else {
      for (DisplayObject* o : m_objects) AddObjectItem(List(), o);
      char text[64];
      std::snprintf(text, sizeof text, "%ld records in specified zone.", static_cast<long>(List()->GetItemCount()));
      SetDlgItemText(107, text);
      SelectItem(0);
    }
    if (m_doc) m_doc->InvalidateViews(nullptr);
    return true;
  }

 private:
  void OnDoubleClick() override { SelectOne(true); }
  // Hidden details cut the window at the record grid's left edge; shown,
  // the window has its full width again.
  void ApplyDetails()
  {
    SetDlgItemText(113, g_zoneDetailsHidden ? "&Details >>" : "<< &Details");
    int width = m_full.right - m_full.left;
    if (g_zoneDetailsHidden && m_grid.GetSafeHwnd()) {
      RECT grid, window;
      m_grid.GetWindowRect(&grid);
      GetWindowRect(&window);
      // Both rectangles are in screen coordinates, so their difference is the width to keep: a
      // grid at 420 in a window starting at 100 leaves 320.
      width = grid.left - window.left;
    }
    SetWindowPos(nullptr, 0, 0, width, m_full.bottom - m_full.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_grid.ShowWindow(g_zoneDetailsHidden ? SW_HIDE : SW_SHOW);
  }
  void SelectOne(bool select)
  {
    const int item = FirstSelectedItem(List());
    PlotLayer* layer = Layer();
    if (item < 0 || layer == nullptr) return;
    // The object is looked up again by the text in the first column instead of the item data
    // pointer, and nothing happens when the active layer has no match.
    DisplayObject* o = layer->GetDisplayList()->FindByPID(List()->GetItemText(item, 0).c_str(), -1);
    if (o == nullptr) return;
    const bool shown = ShowHandles(false);
    if (select) o->Select(0, true, true);
    else {
      o->Deselect(false, false);
      // The single deselect sends the change notice itself, once the object's state is already
      // updated.
      layer->GetDisplayList()->NotifySelectionChanged();
    }
    ShowHandles(true);
    if (shown) InvalidateSelection(nullptr);
    // the inspector and the status bar's count follow
    if (CFrameServices* frame = GetFrameServices()) frame->UpdatePanesForSelection();
  }
  // Applies the change to every member with both flags off and does the refreshing once after the
  // loop, so a large zone does not cost one refresh per object.
  void SelectAll(bool select)
  {
    PlotLayer* layer = Layer();
    if (layer == nullptr || m_objects.empty()) return;
    CWaitCursor wait;
    const bool shown = ShowHandles(false);
    for (DisplayObject* o : m_objects) {
      if (select) o->Select(0, false, false);
      else o->Deselect(false, false);
    }
    CDisplayList* list = layer->GetDisplayList();
    // The selection is marked stale before the object manager and the listeners are told, so that
    // they do not read outdated selection data.
    list->MarkSelectionStale();
    RefreshObjectManagerIfShowing(m_doc, list);
    list->NotifySelectionChanged();
    ShowHandles(true);
    if (shown) InvalidateSelection(nullptr);
    if (m_doc) m_doc->InvalidateViews(nullptr);
  }
  RECT m_full{0, 0, 0, 0};
};

// ---------------------------------------------------------------------------
// Area And Neighbors (dialog 622)

class CAreaNeighborsDlg : public CRecordListDlg {
 public:
  explicit CAreaNeighborsDlg(const std::vector<DisplayObject*>& objects) : CRecordListDlg(622, 2103, 2104, 2105)
  {
    // Copied, so the dialog does not depend on the caller's vector staying unchanged; the objects
    // themselves are still shared.
    m_objects = objects;
  }
  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    InitObjectListColumns(List(), 25, 15, 15, 15);
    for (DisplayObject* o : m_objects) AddObjectItem(List(), o);
    InitGrid();
    // Comes last because it needs both the filled list and the created grid. It does nothing
    // harmful on an empty list, where ShowRecord just clears the grid.
    SelectItem(0);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 2105) {
      Statistics("Neighborhood Statistics", false);
      return TRUE;
    }
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) == 2106) {
      CWaitCursor wait;
      ShowGridReport(m_grid, "Object Data");
      return TRUE;
    }
    return CLXDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override { EndDialog(IDOK); }
};

// Receives the two menu commands and drops the results of the run functions, since a command
// handler returns nothing.
class CAnalysisGridCommands : public CCmdTarget {
 public:
  void OnClosestNeighbor() { RunClosestNeighborCommand(); }
  void OnZoneRecords() { RunZoneRecordsCommand(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAnalysisGridCommands, CCmdTarget)
ON_COMMAND(1135, OnClosestNeighbor)
ON_COMMAND(1129, OnZoneRecords)
END_MESSAGE_MAP()

CAnalysisGridCommands g_gridCommands;

}  // namespace

// Needs a document with an active layer, else returns false without opening the dialog. The layer
// scope is remembered only after OK, so cancelling keeps the earlier setting.
bool RunClosestNeighborCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc == nullptr || doc->GetActiveLayer() == nullptr) return false;
  CClosestNeighborDlg dlg(doc, g_includeAllLayers);
  const bool ok = dlg.DoModal() == IDOK;
  if (ok) g_includeAllLayers = dlg.allLayers;
  return ok;
}

// Unlike the neighbour search, this keeps the partial setting however the dialog is closed, and
// returns true once it has been shown.
bool RunZoneRecordsCommand()
{
  if (GetCurrentPlotDoc() == nullptr || GetCurrentActiveLayer() == nullptr) return false;
  CZoneRecordsDlg dlg;
  dlg.DoModal();
  g_zonePartial = dlg.Partial();
  return true;
}

void InstallAnalysisGridCommands()
{
  static bool done = false;
  // Repeated calls do nothing, so the command target is registered only once.
  if (done) return;
  done = true;
  // The target is a namespace-level object, so the registered pointer stays valid until the
  // program shuts down.
  AddMapCommandTarget(&g_gridCommands);
  // The lambda captures nothing, and the dialog can live on the stack because DoModal returns only
  // after it has closed.
  SetAreaNeighborsDialog([](const std::vector<DisplayObject*>& objects) {
    CAreaNeighborsDlg dlg(objects);
    dlg.DoModal();
  });
}
