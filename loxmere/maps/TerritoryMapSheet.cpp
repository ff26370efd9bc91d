// The "Territory Map" sheet, its two pages and the "Territory Grids" dialog.
#include "maps/TerritoryMapSheet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "attributes/AttributeEdits.h"
#include "base/Undo.h"
#include "base/Utilities.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/ChartMapSupport.h"
#include "maps/MapTypeProtocol.h"
#include "maps/MoveButtonImages.h"
#include "maps/TerritoryClassesDlg.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/ObjectKindIcons.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "shell/FileNameEdit.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "worksheet/LXWorksheet.h"
#include "win/messages.h"

namespace {

// Ids are unique only within one page: 115 is the chosen statistics list here and the draw type
// box on the other page. Each lookup goes through the page's own GetDlgItem, so they don't
// collide. IDC_TOP to IDC_BOTTOM must stay consecutive, because OnCommand turns them into a move
// by subtracting IDC_TOP.
enum : int {
  IDC_SOURCE = 400, IDC_PID = 302, IDC_AVAILABLE = 101, IDC_CHOSEN = 100, IDC_ADD = 102, IDC_REMOVE = 103,
  IDC_TOP = 104, IDC_UP = 105, IDC_DOWN = 106, IDC_BOTTOM = 107, IDC_STATS = 110, IDC_CHOSEN_STATS = 115,
  IDC_ADD_STAT = 112, IDC_ADD_ALL = 125, IDC_REMOVE_STAT = 113,
};
enum : int {
  IDC_GRIDS = 128, IDC_CLASSES = 131, IDC_COUNT = 114, IDC_COUNT_SPIN = 116, IDC_GEO = 2244, IDC_GEO_WHERE = 2245,
  IDC_LIST = 120, IDC_MARK = 2246, IDC_OTHERS = 2247, IDC_DRAW_TYPE = 115, IDC_WIDTH = 2248, IDC_WIDTH_SPIN = 2250,
  IDC_OBJECTS = 118, IDC_ASSIGN = 130, IDC_WARNING = 129,
};
constexpr int kApplyButton = 12321;
constexpr const char* kWarning = "Warning: Some objects are not in any territory!";

CListBox* ListBox(CWnd* page, int id) { return static_cast<CListBox*>(page->GetDlgItem(id)); }
CComboBox* Combo(CWnd* page, int id) { return static_cast<CComboBox*>(page->GetDlgItem(id)); }
CButton* Button(CWnd* page, int id) { return static_cast<CButton*>(page->GetDlgItem(id)); }
// A page without the control is left as it is, so callers need not check for it.
void Enable(CWnd* page, int id, bool on)
{
  if (CWnd* w = page->GetDlgItem(id))
    w->EnableWindow(on);
}

// Moves the selected item of a list to the top (-2), one up (-1), one down
// (1) or to the bottom (2), keeping its data and the selection on it.
void MoveSelection(CListBox* list, int how)
{
  // A null list counts as having no selection, so it ends at the test below.
  const int sel = list ? list->GetCurSel() : -1;
  const int n = list ? list->GetCount() : 0;
  if (sel < 0)
    return;
  // With 5 items and item 3 selected, -2 gives 0, -1 gives 2, and both 1 and 2 give 4. The clamp
  // makes a move past either end a move to the same place, which the next test drops.
  const int to = how == -2 ? 0 : how == 2 ? n - 1 : std::clamp(sel + how, 0, n - 1);
  if (to == sel)
    return;
  CString text;
  list->GetText(sel, text);
  const DWORD_PTR data = list->GetItemData(sel);
  // Text and data are read first because deletion loses them. The target index is meant for the
  // list without the item: moving B down in A B C D deletes it, leaving A C D, and inserting at 2
  // gives A C B D.
  list->DeleteString(static_cast<UINT>(sel));
  // InsertString honours the index even in a list with the sort style, where AddString would
  // choose the place itself.
  const int at = list->InsertString(to, text);
  list->SetItemData(at, data);
  list->SetCurSel(at);
}

std::string LabelText(DL_Text* label) { return label ? std::string(static_cast<const char*>(label->m_text)) : ""; }

}  // namespace

// ---- Territory Grids -------------------------------------------------------------

int CTerritoryGridsDlg::s_lastHorizontal = 2;
int CTerritoryGridsDlg::s_lastVertical = 2;

// The fields start from the numbers last accepted with OK, which the two statics keep while the
// program runs. The first time both are 2.
CTerritoryGridsDlg::CTerritoryGridsDlg(CWnd* parent)
    : CLXDialog(644, parent), m_horizontal(s_lastHorizontal), m_vertical(s_lastVertical)
{
}

BOOL CTerritoryGridsDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  SetDlgItemInt(122, static_cast<UINT>(m_horizontal));
  SetDlgItemInt(126, static_cast<UINT>(m_vertical));
  for (int spin : {124, 127})
    if (auto* s = static_cast<CSpinButtonCtrl*>(GetDlgItem(spin)))
      s->SetRange32(1, 20);
  return TRUE;
}

void CTerritoryGridsDlg::OnOK()
{
  unsigned h = 0, v = 0;
  // Both numbers must lie in 1..20, the range of the spin buttons. The second field is not checked
  // when the first fails, and a failure leaves the dialog open with the remembered numbers
  // untouched.
  if (!GetDlgItemRounded(this, 122, h, DSCHECK_GE_LE, 1, 20) || !GetDlgItemRounded(this, 126, v, DSCHECK_GE_LE, 1, 20))
    return;
  m_horizontal = s_lastHorizontal = static_cast<int>(h);
  m_vertical = s_lastVertical = static_cast<int>(v);
  CLXDialog::OnOK();
}

// ---- Territory Data ----------------------------------------------------------------

CTerritoryMainPage::CTerritoryMainPage(CTerritoryMapSheet* sheet) : CPropertyPage(642), m_sheet(sheet) {}

CTerritoryMainPage::~CTerritoryMainPage() = default;

// Releasing Delete in the chosen variables list acts as a click on Remove. Going through the
// page's command handler keeps the rule that the last variable can't be removed, and also brings
// the copy to the sheet and the new statistics.
LRESULT CTerritoryMainPage::VariableList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_KEYUP && wParam == VK_DELETE) {
    m_page->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_REMOVE, BN_CLICKED), 0);
    return 0;
  }
  return CListBox::WindowProc(message, wParam, lParam);
}

// Swaps the worksheet while keeping as much of the choice as still fits. When no file is opened it
// returns before anything on the page or sheet has changed.
void CTerritoryMainPage::OnNewDataFile()
{
  PlotLayer* layer = m_sheet->GetLayer();
  if (!OpenChartDataFile(layer, this))
    return;
  // The chosen variables the new worksheet holds stay, else its first
  // numeric column; the PID column stays when the sheet has it.
  const std::vector<LayerColumn> columns = GetLayerColumns(layer);
  auto has = [&](int column) {
    for (const LayerColumn& c : columns)
      if (c.column == column)
        return true;
    return false;
  };
  // The order of the chosen columns is preserved: with 3, 5, 7 chosen and a new sheet holding only
  // 3 and 7, the result is 3, 7.
  std::vector<int> kept;
  for (int column : m_sheet->m_columns)
    if (has(column))
      kept.push_back(column);
  if (kept.empty())
    for (const LayerColumn& c : columns)
      if (c.numeric) {
        kept.push_back(c.column);
        break;
      }
  // Without a numeric column the first column of any type is taken, so the choice is empty only
  // when the worksheet has no columns at all.
  if (kept.empty() && !columns.empty())
    kept.push_back(columns.front().column);
  m_sheet->m_columns = kept;
  if (!has(m_sheet->m_pidColumn) && !columns.empty())
    m_sheet->m_pidColumn = columns.front().column;
  // The list boxes must be refilled from m_columns before CopyVariablesToSheet, which reads the
  // chosen list back. In the other order the old list would overwrite the columns just selected.
  FillVariables();
  SetDlgItemText(IDC_SOURCE, MakeSheetPath(layer->m_dataPath, layer->m_sheetName));
  CopyVariablesToSheet();
  Recompute();
  EnableButtons();
}

// Rebuilds both variable lists and the PID box from the layer's columns and the sheet's choice.
// Each item carries its worksheet column number as item data, and the rest of the page works with
// that number rather than with the label or position.
void CTerritoryMainPage::FillVariables()
{
  CListBox* available = ListBox(this, IDC_AVAILABLE);
  CListBox* chosen = ListBox(this, IDC_CHOSEN);
  CComboBox* pid = Combo(this, IDC_PID);
  if (!available || !chosen || !pid)
    return;
  available->ResetContent();
  chosen->ResetContent();
  pid->ResetContent();
  m_pidColumns.clear();
  const std::vector<LayerColumn> columns = GetLayerColumns(m_sheet->GetLayer());
  for (const LayerColumn& c : columns) {
    const int at = available->AddString(c.label.c_str());
    available->SetItemData(at, static_cast<DWORD_PTR>(c.column));
    const int p = pid->AddString(c.label.c_str());
    pid->SetItemData(p, static_cast<DWORD_PTR>(c.column));
    if (c.column == m_sheet->m_pidColumn)
      pid->SetCurSel(p);
    m_pidColumns.push_back(c.column);
  }
  for (int column : m_sheet->m_columns) {
    // This label remains when the worksheet no longer has the column, so a chosen variable is
    // still listed and can be removed.
    std::string label = "Column ";
    for (const LayerColumn& c : columns)
      if (c.column == column)
        label = c.label;
    const int at = chosen->AddString(label.c_str());
    chosen->SetItemData(at, static_cast<DWORD_PTR>(column));
  }
  if (chosen->GetCount() > 0)
    chosen->SetCurSel(0);
}

BOOL CTerritoryMainPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  // A CWnd object can be attached to one window only, hence the test before subclassing.
  if (!m_chosen.GetSafeHwnd())
    m_chosen.SubclassDlgItem(IDC_CHOSEN, this);
  SetMoveButtonImages(this, {IDC_TOP, IDC_UP, IDC_DOWN, IDC_BOTTOM});
  SetMoveButtonImages(this, {117, 119, 121, 123});
  // Captions go in by kind, 0 to 6, because IDC_ADD_STAT takes the index of a selected item as the
  // statistic kind itself. These items carry no data, unlike those of the chosen list.
  if (CListBox* stats = ListBox(this, IDC_STATS))
    for (int k = 0; k < kTerritoryStatKinds; ++k)
      stats->AddString(TerritoryStatCaption(k));
  if (CListBox* chosen = ListBox(this, IDC_CHOSEN_STATS)) {
    const TerritoryMapData& d = *m_sheet->GetEditCopy();
    // The stored count is limited by the array size as well, so a larger value in the record can't
    // read past statsShown.
    for (int k = 0; k < d.statsOption && k < kTerritoryStats; ++k) {
      const int at = chosen->AddString(TerritoryStatCaption(d.statsShown[k]));
      chosen->SetItemData(at, d.statsShown[k]);
    }
    chosen->SetCurSel(0);
  }
  FillVariables();
  PlotLayer* layer = m_sheet->GetLayer();
  // The data source with its Open File button.
  m_file = std::make_unique<CFileNameEdit>();
  CString name = MakeSheetPath(layer->m_dataPath, layer->m_sheetName);
  // FALSE makes the exchange go from the variable to the control, so the path is shown rather than
  // read.
  CDataExchange dx(this, FALSE);
  DDX_FileNameEdit(&dx, IDC_SOURCE, *m_file, name, FNE_OPENFILE);
  SetDlgItemText(IDC_SOURCE, name);
  EnableButtons();
  return TRUE;
}

// The available lists allow several selected items, so they are asked for a count, while the
// chosen lists have one current item. This has to run after each change of a list's content or
// selection.
void CTerritoryMainPage::EnableButtons()
{
  CListBox* available = ListBox(this, IDC_AVAILABLE);
  CListBox* chosen = ListBox(this, IDC_CHOSEN);
  CListBox* stats = ListBox(this, IDC_STATS);
  CListBox* chosenStats = ListBox(this, IDC_CHOSEN_STATS);
  if (!available || !chosen || !stats || !chosenStats)
    return;
  Enable(this, IDC_ADD, available->GetSelCount() > 0);
  // The last variable must stay, as must the last statistic below; removeSelected in OnCommand
  // enforces the same limit.
  Enable(this, IDC_REMOVE, chosen->GetCount() > 1);
  Enable(this, IDC_ADD_STAT, stats->GetSelCount() > 0);
  Enable(this, IDC_REMOVE_STAT, chosenStats->GetCount() > 1);
  const int sel = chosen->GetCurSel(), n = chosen->GetCount();
  Enable(this, IDC_TOP, sel > 0);
  Enable(this, IDC_UP, sel > 0);
  Enable(this, IDC_DOWN, sel >= 0 && sel < n - 1);
  Enable(this, IDC_BOTTOM, sel >= 0 && sel < n - 1);
}

// The chosen list box is the master while the page is edited. Its order is copied to the sheet's
// m_columns and to the edit copy, which the statistics are computed from, so this must run before
// Recompute. The count stays within kTerritoryVariables because IDC_ADD refuses more.
void CTerritoryMainPage::CopyVariablesToSheet()
{
  CListBox* chosen = ListBox(this, IDC_CHOSEN);
  m_sheet->m_columns.clear();
  for (int i = 0; chosen && i < chosen->GetCount(); ++i)
    m_sheet->m_columns.push_back(static_cast<int>(chosen->GetItemData(i)));
  TerritoryMapData& d = *m_sheet->GetEditCopy();
  d.numVariables = static_cast<int>(m_sheet->m_columns.size());
  for (int i = 0; i < d.numVariables; ++i)
    d.columns[i] = m_sheet->m_columns[static_cast<size_t>(i)];
}

void CTerritoryMainPage::Recompute() { m_sheet->Recompute(false); }

BOOL CTerritoryMainPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_SOURCE && code == FNEN_OPENFILE) {
    OnNewDataFile();
    return TRUE;
  }
  CListBox* available = ListBox(this, IDC_AVAILABLE);
  CListBox* chosen = ListBox(this, IDC_CHOSEN);
  CListBox* stats = ListBox(this, IDC_STATS);
  CListBox* chosenStats = ListBox(this, IDC_CHOSEN_STATS);
  auto removeSelected = [&](CListBox* list) {
    const int sel = list->GetCurSel();
    // Refusing at one item also covers the Delete key, which can arrive while the Remove button is
    // disabled.
    if (sel < 0 || list->GetCount() <= 1)
      return;
    list->DeleteString(static_cast<UINT>(sel));
    // The selection stays at the same position, or on the new last item: removing item 2 of 3
    // leaves two items and selects min(2, 1) = 1.
    list->SetCurSel(std::min(sel, list->GetCount() - 1));
  };
  if (code == BN_CLICKED) {
    switch (id) {
      case IDC_ADD: {
        // GetSelCount returns LB_ERR, which is -1, on failure; without the lower limit it would
        // become a huge vector size.
        std::vector<int> items(static_cast<size_t>(std::max(0, available->GetSelCount())));
        available->GetSelItems(static_cast<int>(items.size()), items.data());
        for (int i : items) {
          const auto column = available->GetItemData(i);
          // A variable is identified by its column number, not its label, so two columns with the
          // same caption can both be chosen.
          bool present = false;
          for (int j = 0; j < chosen->GetCount(); ++j)
            present = present || chosen->GetItemData(j) == column;
          if (present)
            continue;
          // At the limit the loop stops with a message. Variables added before that stay in the
          // list and are still copied and computed below.
          if (chosen->GetCount() >= kTerritoryVariables) {
            SET_ERRLOC();
            ReportError(5142, kTerritoryVariables);
            break;
          }
          CString label;
          available->GetText(i, label);
          const int at = chosen->AddString(label);
          chosen->SetItemData(at, column);
        }
        CopyVariablesToSheet();
        Recompute();
        break;
      }
      case IDC_REMOVE:
        removeSelected(chosen);
        CopyVariablesToSheet();
        Recompute();
        break;
      // The chosen statistics live only in the list box until OnKillActive writes them to the edit
      // copy, so nothing is recomputed here.
      case IDC_ADD_STAT: {
        std::vector<int> items(static_cast<size_t>(std::max(0, stats->GetSelCount())));
        stats->GetSelItems(static_cast<int>(items.size()), items.data());
        for (int k : items) {
          bool present = false;
          for (int j = 0; j < chosenStats->GetCount(); ++j)
            present = present || static_cast<int>(chosenStats->GetItemData(j)) == k;
          if (!present) {
            const int at = chosenStats->AddString(TerritoryStatCaption(k));
            chosenStats->SetItemData(at, static_cast<DWORD_PTR>(k));
          }
        }
        break;
      }
      case IDC_ADD_ALL:
        chosenStats->ResetContent();
        for (int k = 0; k < kTerritoryStatKinds; ++k) {
          const int at = chosenStats->AddString(TerritoryStatCaption(k));
          chosenStats->SetItemData(at, static_cast<DWORD_PTR>(k));
        }
        chosenStats->SetCurSel(0);
        break;
      case IDC_REMOVE_STAT:
        removeSelected(chosenStats);
        break;
      case IDC_TOP:
      case IDC_UP:
      case IDC_DOWN:
      case IDC_BOTTOM: {
        // The index is the button's offset from IDC_TOP: IDC_DOWN is 106 - 104 = 2, which gives 1,
        // one place down.
        const int how[] = {-2, -1, 1, 2};
        MoveSelection(chosen, how[id - IDC_TOP]);
        CopyVariablesToSheet();
        break;
      }
      case 117:
      case 119:
      case 121:
      case 123: {
        // These buttons have ids two apart, so the offset is halved: 121 gives (121 - 117) / 2 =
        // 2, again one place down.
        const int how[] = {-2, -1, 1, 2};
        MoveSelection(chosenStats, how[(id - 117) / 2]);
        break;
      }
      default:
        return CPropertyPage::OnCommand(wParam, lParam);
    }
    EnableButtons();
    return TRUE;
  }
  // This test must precede the list box test below, because CBN_SELCHANGE and LBN_SELCHANGE have
  // the same value and a new PID column would otherwise only refresh the buttons.
  if (id == IDC_PID && code == CBN_SELCHANGE) {
    const int sel = Combo(this, IDC_PID)->GetCurSel();
    if (sel >= 0)
      m_sheet->m_pidColumn = static_cast<int>(Combo(this, IDC_PID)->GetItemData(sel));
    Recompute();
    return TRUE;
  }
  if (code == LBN_SELCHANGE) {
    EnableButtons();
    return TRUE;
  }
  // A double click in an available list adds that item alone.
  if (code == LBN_DBLCLK && (id == IDC_AVAILABLE || id == IDC_STATS)) {
    CListBox* list = id == IDC_AVAILABLE ? available : stats;
    const int item = list ? list->GetCurSel() : -1;
    if (item < 0)
      return TRUE;
    // The list may have several items selected. Clearing them all and selecting just the clicked
    // one lets the ordinary Add branch do the work, with its duplicate and limit checks.
    list->SetSel(-1, FALSE);
    list->SetSel(item, TRUE);
    return OnCommand(MAKEWPARAM(id == IDC_AVAILABLE ? IDC_ADD : IDC_ADD_STAT, BN_CLICKED), 0);
  }
  return CPropertyPage::OnCommand(wParam, lParam);
}

// Validates and stores the page when it is left or when the sheet's Apply runs. Returning FALSE
// keeps the page active, which happens when no statistic is chosen.
BOOL CTerritoryMainPage::OnKillActive()
{
  CListBox* chosenStats = ListBox(this, IDC_CHOSEN_STATS);
  if (!chosenStats || chosenStats->GetCount() < 1)
    return FALSE;
  TerritoryMapData& d = *m_sheet->GetEditCopy();
  d.statsOption = static_cast<WORD>(std::min(chosenStats->GetCount(), kTerritoryStats));
  for (int k = 0; k < d.statsOption; ++k)
    d.statsShown[k] = static_cast<WORD>(chosenStats->GetItemData(k));
  CopyVariablesToSheet();
  return CPropertyPage::OnKillActive();
}

// ---- Territories --------------------------------------------------------------------

CTerritoryPage::CTerritoryPage(CTerritoryMapSheet* sheet) : CPropertyPage(643), m_sheet(sheet) {}

BOOL CTerritoryPage::OnInitDialog()
{
  // Filling the controls sends notifications. While this is set, OnCommand hands them to the base
  // class, so half-filled controls can't change the edit copy.
  m_initialising = true;
  CPropertyPage::OnInitDialog();
  TerritoryMapData& d = *m_sheet->GetEditCopy();
  if (CComboBox* where = Combo(this, IDC_GEO_WHERE)) {
    where->AddString("before statistics");
    where->AddString("after statistics");
    where->SetCurSel((d.flags & TF_GEO_AFTER_STATS) ? 1 : 0);
  }
  if (CComboBox* type = Combo(this, IDC_DRAW_TYPE)) {
    // The strings stand in the order of the TER_DRAW values, so the selected index is the draw
    // type in both directions.
    for (const char* t : {"Hatched Area", "Hatched Circle", "Hatched Square"})
      type->AddString(t);
    type->SetCurSel(d.drawType);
  }
  Button(this, IDC_GEO)->SetCheck((d.flags & TF_GEO_SUMMARY) ? 1 : 0);
  Button(this, IDC_MARK)->SetCheck((d.flags & TF_MARK_OUTSIDE) ? 1 : 0);
  char width[32];
  // The width is held in thousandths and shown in whole units: 250 appears as 0.25. OnKillActive
  // converts it back.
  std::snprintf(width, sizeof width, "%.2f", d.symbolWidth / 1000.0);
  SetDlgItemText(IDC_WIDTH, width);
  if (!m_widthSpin.GetSafeHwnd() && m_widthSpin.SubclassDlgItem(IDC_WIDTH_SPIN, this)) {
    m_widthSpin.SetRange(0.01, 4, 0.01, vkc::SPIN_CLAMP);
    m_widthSpin.Attach();
  }
  if (auto* spin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_COUNT_SPIN)))
    spin->SetRange32(1, kMaxTerritories);
  SetDlgItemInt(IDC_COUNT, static_cast<UINT>(d.numTerritories));
  if (m_territories.SubclassDlgItem(IDC_LIST, this)) {
    // The list works directly on the sheet's edit copy and not on a copy of its own. It reports
    // changes through the callback below, which only needs to enable or disable the page's
    // controls.
    m_territories.AttachEditCopy(m_sheet->GetEditCopy(), m_sheet->GetLayer());
    m_territories.onChanged = [](void* page) { static_cast<CTerritoryPage*>(page)->EnableControls(); };
    m_territories.changedContext = this;
    m_territories.FillList(m_sheet->GetLayer()->GetLinkedWorksheet(), &d);
  }
  if (auto* objects = static_cast<CListCtrl*>(GetDlgItem(IDC_OBJECTS))) {
    objects->SetExtendedStyle(objects->GetExtendedStyle() | LVS_EX_GRIDLINES);
    objects->SetImageList(&ObjectKindIcons(), LVSIL_SMALL);
    // Column widths are given in average characters plus two for padding, so the PID column is 27
    // characters wide.
    const int cw = objects->GetAverageCharWidth();
    const char* headers[] = {"PID", "SID", "Attrib 1", "Attrib 2", "In Territory"};
    const int widths[] = {25, 15, 15, 15, 15};
    for (int i = 0; i < 5; ++i)
      objects->InsertColumn(i, headers[i], LVCFMT_LEFT, (widths[i] + 2) * cw, i);
  }
  FillSourceObjects();
  UpdateWarning();
  EnableControls();
  m_initialising = false;
  return TRUE;
}

// Row i always stands for object i of the snapshot, and OnAssignHighlighted relies on that. The
// rows are rebuilt only when the number of objects differs; otherwise just the territory column is
// refreshed, which also keeps the user's selection.
void CTerritoryPage::FillSourceObjects()
{
  auto* objects = static_cast<CListCtrl*>(GetDlgItem(IDC_OBJECTS));
  if (!objects)
    return;
  const TerritoryMapData& d = *m_sheet->GetEditCopy();
  const TerritorySnapshot& s = m_sheet->GetSnapshot();
  if (objects->GetItemCount() != static_cast<int>(s.objects.size())) {
    objects->DeleteAllItems();
    for (size_t i = 0; i < s.objects.size(); ++i) {
      DisplayObject* o = s.objects[i];
      const std::string pid = LabelText(o->GetPIDLabel());
      LVITEM item{LVIF_TEXT | LVIF_IMAGE, static_cast<int>(i), 0, 0, 0, const_cast<char*>(pid.c_str()), 0,
                  static_cast<int>(o->m_kind), 0};
      const int at = objects->InsertItem(&item);
      objects->SetItemText(at, 1, LabelText(o->GetSIDLabel()).c_str());
      objects->SetItemText(at, 2, o->GetAttrib1());
      objects->SetItemText(at, 3, o->GetAttrib2());
    }
  }
  for (size_t i = 0; i < s.objects.size(); ++i) {
    const int n = GetObjectTerritory(s.objects[i], d.numTerritories);
    objects->SetItemText(static_cast<int>(i), 4, n >= 0 ? std::to_string(n + 1).c_str() : "None");
  }
}

// An object counts as outside when its slot names no territory of the present count. After a
// reduction from 5 territories to 3, an object with index 4 is therefore outside without its slot
// having changed.
void CTerritoryPage::UpdateWarning()
{
  const TerritoryMapData& d = *m_sheet->GetEditCopy();
  bool outside = false;
  for (DisplayObject* o : m_sheet->GetSnapshot().objects)
    outside = outside || GetObjectTerritory(o, d.numTerritories) < 0;
  SetDlgItemText(IDC_WARNING, outside ? kWarning : "");
}

void CTerritoryPage::EnableControls()
{
  const TerritoryMapData& d = *m_sheet->GetEditCopy();
  Enable(this, IDC_GEO_WHERE, (d.flags & TF_GEO_SUMMARY) != 0);
  Enable(this, IDC_OTHERS, (d.flags & TF_MARK_OUTSIDE) != 0);
  const bool symbols = d.drawType != TER_DRAW_AREA;
  Enable(this, IDC_WIDTH, symbols);
  Enable(this, IDC_WIDTH_SPIN, symbols);
  // Grid cells divide the bounds of the snapshot, so they need bounds to exist.
  Enable(this, IDC_GRIDS, !m_sheet->GetSnapshot().empty);
  Enable(this, IDC_ASSIGN, d.index >= 0 && d.index < d.numTerritories);
}

// Call this after any change of the territories or of the objects' numbers. The statistics come
// first because the territory list shows them. The count field is written last from the edit copy,
// since grids and classes change the number too.
void CTerritoryPage::AfterTerritoriesChanged()
{
  TerritoryMapData& d = *m_sheet->GetEditCopy();
  m_sheet->Recompute(false);
  if (m_territories.GetSafeHwnd())
    m_territories.FillList(m_sheet->GetLayer()->GetLinkedWorksheet(), &d);
  FillSourceObjects();
  SetDlgItemInt(IDC_COUNT, static_cast<UINT>(d.numTerritories));
  EnableControls();
}

void CTerritoryPage::OnCountChanged()
{
  unsigned count = 0;
  TerritoryMapData& d = *m_sheet->GetEditCopy();
  // An unusable entry is replaced by 1 and the function goes on, so the territories really are
  // reduced to one and not just the text in the field.
  if (!GetDlgItemRounded(this, IDC_COUNT, count, DSCHECK_GE_LE, 1, kMaxTerritories)) {
    SetDlgItemText(IDC_COUNT, "1");
    count = 1;
  }
  // Leaving the field without a change must not rebuild the records or clear the class flag.
  if (static_cast<int>(count) == d.numTerritories)
    return;
  // A count typed by hand breaks the rule of one territory per class, so the flag goes.
  d.flags &= static_cast<WORD>(~TF_BY_CLASSES);
  InitTerritoryRecords(&d, static_cast<int>(count), -1);
  UpdateWarning();
  AfterTerritoriesChanged();
}

void CTerritoryPage::OnGrids()
{
  CTerritoryGridsDlg dialog(this);
  if (dialog.DoModal() != IDOK)
    return;
  // The horizontal number is the columns. With 3 across and 2 down there are 6 territories, and
  // the cell in column 2, row 1, both counted from 0, has index 2 + 3 * 1 = 5, shown to the user
  // as 6.
  m_sheet->AssignTerritoriesByGrid(dialog.m_horizontal, dialog.m_vertical);
  SetDlgItemText(IDC_WARNING, "");
  AfterTerritoriesChanged();
}

void CTerritoryPage::OnClasses()
{
  CTerritoryClassesDlg dialog(m_sheet, this);
  if (dialog.DoModal() != IDOK)
    return;
  // The classes dialog edits the sheet's data; the objects are moved only here, after OK.
  AssignTerritoriesByClasses(m_sheet->GetLayer(), m_sheet->m_pidColumn, m_sheet->GetEditCopy(), m_sheet->GetSnapshot());
  SetDlgItemText(IDC_WARNING, "");
  AfterTerritoriesChanged();
}

void CTerritoryPage::OnAssignHighlighted()
{
  auto* objects = static_cast<CListCtrl*>(GetDlgItem(IDC_OBJECTS));
  const TerritorySnapshot& s = m_sheet->GetSnapshot();
  if (!objects)
    return;
  // Rows are used as snapshot indices below. A mismatch would assign the wrong objects or read
  // past the end, so it is treated as an internal error.
  if (objects->GetItemCount() != static_cast<int>(s.objects.size())) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  TerritoryMapData& d = *m_sheet->GetEditCopy();
  // After a manual assignment the territories no longer follow the classes, and Apply then leaves
  // the class array out of the layer's record.
  d.flags &= static_cast<WORD>(~TF_BY_CLASSES);
  // Without an active territory the target is -1, which takes the highlighted objects out of their
  // territories.
  const int target = d.index >= 0 && d.index < d.numTerritories ? d.index : -1;
  for (int i = objects->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = objects->GetNextItem(i, LVNI_SELECTED))
    SetObjectTerritory(s.objects[static_cast<size_t>(i)], target, false);
  UpdateWarning();
  AfterTerritoriesChanged();
}

BOOL CTerritoryPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  TerritoryMapData& d = *m_sheet->GetEditCopy();
  if (m_initialising)
    return CPropertyPage::OnCommand(wParam, lParam);
  switch (id) {
    case IDC_COUNT:
      // The count is taken when the field loses the focus, not at each keystroke; otherwise typing
      // 12 would first reduce the map to one territory.
      if (code == EN_KILLFOCUS)
        OnCountChanged();
      return TRUE;
    case IDC_GRIDS:
      if (code == BN_CLICKED)
        OnGrids();
      return TRUE;
    case IDC_ASSIGN:
      if (code == BN_CLICKED)
        OnAssignHighlighted();
      return TRUE;
    case IDC_CLASSES:
      if (code == BN_CLICKED)
        OnClasses();
      return TRUE;
    case IDC_GEO:
    case IDC_MARK:
      if (code == BN_CLICKED) {
        const WORD flag = id == IDC_GEO ? TF_GEO_SUMMARY : TF_MARK_OUTSIDE;
        if (Button(this, id)->GetCheck())
          d.flags |= flag;
        else
          d.flags &= static_cast<WORD>(~flag);
        // The summary flag changes what the territory list shows, so the list is refilled; marking
        // outside objects only affects the button that edits their fill.
        if (id == IDC_GEO)
          AfterTerritoriesChanged();
        EnableControls();
      }
      return TRUE;
    case IDC_GEO_WHERE:
      if (code == CBN_SELCHANGE) {
        if (Combo(this, id)->GetCurSel() == 1)
          d.flags |= TF_GEO_AFTER_STATS;
        else
          d.flags &= static_cast<WORD>(~TF_GEO_AFTER_STATS);
        if (m_territories.GetSafeHwnd())
          m_territories.FillList(m_sheet->GetLayer()->GetLinkedWorksheet(), &d);
      }
      return TRUE;
    case IDC_DRAW_TYPE:
      if (code == CBN_SELCHANGE) {
        // CB_ERR is -1 and would turn into 65535 as a WORD, so no selection counts as the area
        // type.
        d.drawType = static_cast<WORD>(std::max(0, Combo(this, id)->GetCurSel()));
        EnableControls();
      }
      return TRUE;
    case IDC_OTHERS:
      if (code == BN_CLICKED)
        EditFillAttributes(&d.undefinedFill, this);
      return TRUE;
    default:
      return CPropertyPage::OnCommand(wParam, lParam);
  }
}

BOOL CTerritoryPage::OnKillActive()
{
  TerritoryMapData& d = *m_sheet->GetEditCopy();
  // The width is checked only for circles and squares; for areas its field is disabled, and a bad
  // text there must not hold the user on the page.
  if (d.drawType != TER_DRAW_AREA) {
    CString text;
    GetDlgItemText(IDC_WIDTH, text);
    double inches = 0;
    // The tolerance lets the end values 0.01 and 4 through, since their product with 1000 may come
    // out a trace beyond 10 or 4000.
    if (std::sscanf(text, "%lf", &inches) != 1 || inches * 1000 < 10 - 1e-9 || inches * 1000 > 4000 + 1e-9) {
      SET_ERRLOC();
      ReportError(5081, 0.01, 4.0);
      return FALSE;
    }
    // Adding 0.5 rounds to the nearest thousandth: 0.2506 becomes 251, where plain truncation
    // would give 250.
    d.symbolWidth = static_cast<int>(inches * 1000 + 0.5);
  }
  return CPropertyPage::OnKillActive();
}

// ---- The sheet ----------------------------------------------------------------------

CTerritoryMapSheet::CTerritoryMapSheet(PlotLayer* layer, CWnd* parent)
    : CLXPropertySheet("Territory Map", parent), m_layer(layer), m_edit(CreateTerritoryMapData()), m_main(this),
      m_territories(this)
{
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
  AddPage(&m_main);
  AddPage(&m_territories);
  // These are provisional: InitFromLayer replaces them with the columns it is given or with those
  // of an existing territory record.
  for (int i = 0; i < layer->m_nDataColumns && i < kTerritoryVariables; ++i)
    m_columns.push_back(layer->m_dataColumns[i]);
}

CTerritoryMapSheet::~CTerritoryMapSheet() = default;

// Run this before anything changes the objects. Each value slot is recorded for undo and also kept
// in m_saved, in snapshot order, so that Cancel can put the numbers back. InitFromLayer reuses the
// snapshot taken here unless it has no objects.
void CTerritoryMapSheet::BeginUndoStep()
{
  BeginMapUndoStep(m_layer);
  m_snapshot = TakeTerritorySnapshot(m_layer);
  m_saved.clear();
  for (DisplayObject* o : m_snapshot.objects) {
    RecordUndoValue(o->ValueRef());
    m_saved.push_back(*o->ValueRef());
  }
}

void CTerritoryMapSheet::RecordClassesForUndo() { RecordMapClassesForUndo(m_layer); }

void CTerritoryMapSheet::RestoreNumbers() { RestoreTerritoryNumbers(m_snapshot, m_saved); }

// Fills the edit copy either from the layer's territory record or as a new map with defaults. The
// layer's own record is not touched until Apply. The result tells whether the statistics found any
// values.
bool CTerritoryMapSheet::InitFromLayer(int pidColumn, const int* columns, int count)
{
  if (columns && count > 0) {
    m_columns.assign(columns, columns + std::min(count, kTerritoryVariables));
  }
  const bool wasTerritory = m_layer->GetMapType() == MAP_TERRITORY && GetTerritoryData(m_layer);
  // An existing territory map wins over the arguments: its own columns and PID column replace
  // those passed in.
  if (wasTerritory) {
    m_edit->CopyFrom(*GetTerritoryData(m_layer));
    m_pidColumn = m_layer->m_idColumn;
    m_columns.assign(m_edit->columns, m_edit->columns + std::clamp(m_edit->numVariables, 0, kTerritoryVariables));
  } else {
    int pid = 0, variable = 0;
    ChooseNewMapColumns(m_layer, pidColumn, -1, &pid, &variable);
    m_pidColumn = pid;
    if (m_columns.empty())
      m_columns.push_back(std::max(0, variable));
    LoadTerritoryDefaults(m_edit.get());
    // An automation call keeps this single territory, while an interactive new map starts with the
    // number last applied.
    int32_t n = 1;
    if (!g_nonInteractive)
      GetDefSetInt(DS_terNumTerritories, 1, n, DSCHECK_GE_LE, 1, kMaxTerritories);
    m_edit->FreeClasses();
    InitTerritoryRecords(m_edit.get(), n, -1);
    m_edit->index = 0;
    InterpolateTerritoryFills(m_edit.get());
    m_userMin = m_layer->m_valueMin;
    m_userMax = m_layer->m_valueMax;
    // Stored fills and limits of earlier maps are left out of an automation call, so its result
    // doesn't depend on what the user did before.
    if (g_nonInteractive) {
      m_userMin = m_userMax = 0.0;
    } else {
      // the fills and class limits of the last territory map
      for (int t = 0; t < m_edit->numTerritories; ++t)
        ReadTerritoryFillSetting(m_layer->GetDocument(), t, &m_edit->territories[t].fill);
      GetDefSetDouble(DS_terClassUserMin, m_layer->m_valueMin, m_userMin, DSCHECK_ANY, 0, 0);
      GetDefSetDouble(DS_terClassUserMax, m_layer->m_valueMax, m_userMax, DSCHECK_ANY, 0, 0);
    }
  }
  m_edit->numVariables = static_cast<int>(m_columns.size());
  for (size_t i = 0; i < m_columns.size(); ++i)
    m_edit->columns[i] = m_columns[i];
  // A stale active index is dropped, as EnableControls and the assignment use it to pick a
  // territory.
  if (m_edit->index >= m_edit->numTerritories)
    m_edit->index = -1;
  if (m_snapshot.objects.empty())
    m_snapshot = TakeTerritorySnapshot(m_layer);
  if (!wasTerritory) {
    // Every boundary object starts in territory 1.
    CDisplayList* list = m_layer->GetDisplayList();
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o && o->IsBoundaryObject())
        SetObjectTerritory(o, 0, false);
    }
  }
  // Quiet, because a message would appear before the sheet is visible; OnInitDialog disables OK
  // and Apply instead when nothing was found.
  m_loaded = ComputeTerritoryStatistics(m_layer, m_pidColumn, m_edit.get(), true) > 0;
  return m_loaded;
}

// Each recalculation also decides whether the sheet can be accepted: without any value OK and
// Apply are disabled, and they return once a usable choice is made.
int CTerritoryMapSheet::Recompute(bool quiet)
{
  const int result = ComputeTerritoryStatistics(m_layer, m_pidColumn, m_edit.get(), quiet);
  EnableOkAndApply(result > 0);
  return result;
}

int CTerritoryMapSheet::AssignTerritoriesByGrid(int columns, int rows)
{
  AssignTerritoriesToGridCells(m_snapshot, columns, rows, m_edit.get());
  return ComputeTerritoryStatistics(m_layer, m_pidColumn, m_edit.get(), false);
}

// Commits the edit copy to the layer: old columns recorded for undo, defaults stored for the next
// map, then a new record installed and the objects, manager and legends updated. The sheet can
// stay open and apply again. False means the record couldn't be created.
bool CTerritoryMapSheet::Apply()
{
  CWaitCursor wait;
  TerritoryMapData& e = *m_edit;
  e.numVariables = static_cast<int>(m_columns.size());
  for (size_t i = 0; i < m_columns.size(); ++i)
    e.columns[i] = m_columns[i];
  // The undo entries must be made before the count and the array are overwritten below, or undo
  // would restore the new values.
  RecordUndoValue(&m_layer->m_nDataColumns);
  RecordUndoBytes(m_layer->m_dataColumns, static_cast<int>(sizeof m_layer->m_dataColumns));
  m_layer->m_nDataColumns = static_cast<WORD>(m_columns.size());
  for (size_t i = 0; i < m_columns.size(); ++i)
    m_layer->m_dataColumns[i] = static_cast<WORD>(m_columns[i]);
  // Defaults for the next map (a script's commit stores them too).
  SetDefSetInt(DS_terFlags, e.flags);
  WriteTerritoryStatsSetting(e);
  SetDefSetFill(DS_terPatFill, &e.patternFill);
  SetDefSetFill(DS_terUndefFill, &e.undefinedFill);
  SetDefSetInt(DS_terDrawType, e.drawType);
  SetDefSetInt(DS_terWidth, e.symbolWidth);
  // Both spectra silently into their default files.
  if (e.fgSpectrum.GetNodes() && e.fgSpectrum.GetCount() >= 2)
    e.fgSpectrum.SaveClr(nullptr, "FgColor.clr", DS_terFgClrFile, true);
  if (e.bgSpectrum.GetNodes() && e.bgSpectrum.GetCount() >= 2)
    e.bgSpectrum.SaveClr(nullptr, "BgColor.clr", DS_terBgClrFile, true);
  SetDefSetInt(DS_datPID, m_pidColumn);
  SetDefSetInt(DS_terNumTerritories, e.numTerritories);
  // The fills are stored by 0-based index, and InitFromLayer reads them back over the interpolated
  // ones when a new map is made.
  for (int t = 0; e.territories && t < e.numTerritories; ++t)
    WriteTerritoryFillSetting(m_layer->GetDocument(), t, e.territories[t].fill);
  SetDefSetInt(DS_terClassMethod, e.classMethod);
  SetDefSetDouble(DS_terSDUnitsInc, e.sdIncrement);
  SetDefSetInt(DS_terClassVarCol, e.classVarColumn);
  SetDefSetDouble(DS_terClassUserMin, m_userMin);
  SetDefSetDouble(DS_terClassUserMax, m_userMax);
  // Class limits are stored only when the territories come from classes, so a grid or manual map
  // leaves the earlier ones alone.
  for (int i = 0; (e.flags & TF_BY_CLASSES) && e.classes && i < e.numClasses; ++i)
    WriteClassMinMaxSetting(i, e.classes[i].min, e.classes[i].max);
  // The layer gets a record of its own, copied from the edit copy, so further editing in the open
  // sheet doesn't reach the layer before the next Apply.
  TerritoryMapData* record = CreateTerritoryMapData();
  if (!record)
    return false;
  record->CopyFrom(e);
  if (!(e.flags & TF_BY_CLASSES))
    record->FreeClasses();
  record->flag1 = 0;
  record->flag2 = 1;
  // The PID column and the record are set before the objects are updated, as the update works from
  // the layer.
  m_layer->m_idColumn = m_pidColumn;
  InstallLayerRecord(m_layer, record, MAP_TERRITORY);
  UpdateLayerMapObjects(m_layer, false, false);
  RecordUndoTerritoryMarker();
  // The hooks are null until a territory manager installs them, hence the tests.
  const TerritoryManagerHooks& hooks = GetTerritoryManagerHooks();
  if (hooks.refresh)
    hooks.refresh(true);
  RefreshLayerLegends(m_layer);
  // The setting is written before the manager is shown, so the manager is brought up only while
  // the value is not yet 1 and not at every Apply.
  if (ProgramContext().GetVersionedProfileInt("Settings", "ShowTerManager", 0) != 1) {
    ProgramContext().WriteVersionedProfileInt("Settings", "ShowTerManager", 1);
    if (hooks.show)
      hooks.show();
  }
  if (CPlotDoc* doc = m_layer->GetDocument())
    doc->SetModifiedFlag(true);
  return true;
}

void CTerritoryMapSheet::EnableOkAndApply(bool on)
{
  // InitFromLayer and Recompute can run before the sheet has a window, and then there are no
  // buttons to set.
  if (!GetSafeHwnd())
    return;
  if (CWnd* ok = GetDlgItem(IDOK))
    ok->EnableWindow(on);
  if (CWnd* apply = GetDlgItem(kApplyButton))
    apply->EnableWindow(on);
}

BOOL CTerritoryMapSheet::OnInitDialog()
{
  // This must come before the base class call, which creates the first page; that page's
  // OnInitDialog already reads the edit copy and the chosen columns.
  const bool loaded = InitFromLayer(-1, nullptr, 0);
  const BOOL result = CLXPropertySheet::OnInitDialog();
  if (CPropertyPage* page = GetActivePage())
    page->SetModified(TRUE);
  // This follows SetModified, which enables Apply, so that a map without data still ends up with
  // both buttons disabled.
  EnableOkAndApply(loaded);
  return result;
}

BOOL CTerritoryMapSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // Apply is handled here in full and not passed to the base class. The active page is validated
  // and stored first, and a refusal ends the command with nothing applied.
  if (LOWORD(wParam) == kApplyButton && HIWORD(wParam) == BN_CLICKED) {
    CPropertyPage* page = GetActivePage();
    if (page && !page->OnKillActive())
      return TRUE;
    if (Apply()) {
      // A successful Apply closes one undo step and opens the next. The numbers saved now become
      // the state that Cancel returns to, so a later Cancel drops only the changes made since this
      // Apply, and the slots are recorded again for the new step.
      ContinueMapUndoStep(m_layer);
      m_saved = SaveTerritoryNumbers(m_snapshot);
      for (DisplayObject* o : m_snapshot.objects)
        RecordUndoValue(o->ValueRef());
    }
    if (page)
      page->SetModified(TRUE);
    return TRUE;
  }
  return CLXPropertySheet::OnCommand(wParam, lParam);
}

// This runs with the command that closes the sheet. Object numbers are changed directly while
// editing, so Cancel has to restore them, whereas the edit copy is simply discarded with the
// sheet.
bool CTerritoryMapSheet::SavePosition(UINT nCommandId)
{
  if (nCommandId == IDOK) {
    m_okPressed = true;
  } else if (nCommandId == IDCANCEL) {
    RestoreNumbers();
  }
  return CLXPropertySheet::SavePosition(nCommandId);
}

bool RunTerritoryMapSheet(PlotLayer* layer, const char*)
{
  CTerritoryMapSheet sheet(layer, nullptr);
  return RunMapDialogRoad(sheet, layer, PrepareLayerForMap);
}
