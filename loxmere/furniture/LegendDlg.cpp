/*
 * Edits a layer's legend in a modal dialog whose rows are the legend's blocks, one per covered
 * layer, and then rebuilds the legend from them. EditLayerLegend gathers the rows and the index of
 * the primary row. The dialog then works on its own copy, showing the option boxes of one selected
 * row at a time. Those boxes must be stored in the old row before another row is shown, or their
 * edits are lost. Frame, arrangement and unlink choices belong to the primary row alone.
 * ExchangeFromControls moves the controls into the rows, and ApplyStep, which reads no controls,
 * writes defaults and builds.
 */
#include "furniture/LegendDlg.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "afx/Wnd.h"
#include "attributes/AttributeEdits.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "furniture/DialogNumbers.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Legend.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "win/messages.h"

namespace {

enum : int {
  IDD_LEGEND = 527,
  IDC_VERT_VARS = 103,
  IDC_UNLINK = 106,
  IDC_TEXT_LEFT = 107,
  IDC_FRAME = 108,
  IDC_FORMAT = 109,
  IDC_SAMPLES = 110,
  IDC_NO_SPACE = 113,
  IDC_NO_EDGE = 114,
  IDC_CLASS_NAME = 115,
  IDC_DEFAULT_SIZE = 116,
  IDC_VERT_SAMPLES = 117,
  IDC_ROWS = 119,
  IDC_ARRANGE_LEGENDS = 120,
  IDC_ASCEND = 122,
  IDC_FRAME_STYLE = 124,
  IDC_TOP = 125,
  IDC_BOTTOM = 126,
  IDC_UP = 127,
  IDC_DOWN = 128,
  IDC_REMOVE = 129,
  IDC_ADD = 130,
  IDC_COLUMNS = 131,
  IDC_CLASS_HITS = 134,
  IDC_VERT_LABEL = 135,
  IDC_BASIC_ONLY = 136,
  IDC_APPLY = 12321,
};

// Ties a check box of the dialog to the option bit it shows, so that ShowRow and StoreRowControls
// can treat the boxes in one loop.
struct RowBox {
  int id;
  WORD bit;
};
// The order matters: ShowRow pairs entry i here with entry i of its local array on[]. A box added
// or moved in one must be added or moved in the other, or the wrong boxes are enabled.
constexpr RowBox kRowBoxes[] = {
    {IDC_VERT_VARS, LEG_VERT_VARS},     {IDC_ASCEND, LEG_ASCEND},
    {IDC_VERT_SAMPLES, LEG_VERT_SAMPLES}, {IDC_VERT_LABEL, LEG_VERT_SAMPLE_LABEL},
    {IDC_BASIC_ONLY, LEG_COLOR_DESC_ONLY}, {IDC_NO_SPACE, LEG_NO_SPACE},
    {IDC_NO_EDGE, LEG_NO_EDGE},         {IDC_TEXT_LEFT, LEG_TEXT_LEFT_OF_SAMPLE},
    {IDC_CLASS_NAME, LEG_CLASS_NAME},   {IDC_CLASS_HITS, LEG_CLASS_HITS},
};

// Which of a map type's options the legend shows (the plain rows of the
// enabling table): samples, arrange samples, order, arrange variables,
// columns, no space, no edge, label left, class name, class hits, vertical
// label, basic only.
struct Enabling {
  // EnablingOf fills these by position, so a reordered member silently changes the meaning of its
  // rows.
  bool samples, vertSamples, ascend, vertVars, columns, noSpace, noEdge, textLeft, className, classHits,
      vertLabel, basicOnly;
};

// Values follow the member order of Enabling. The MAP_PIN row, for example, turns on ascend,
// columns, textLeft, className and classHits, and nothing else. A map type without a case gets
// every option.
Enabling EnablingOf(int mapType)
{
  switch (mapType) {
    case MAP_BASE: return {false, false, true, false, false, false, false, false, false, false, false, true};
    case MAP_HATCH: return {false, false, true, false, true, true, true, true, true, true, false, true};
    case MAP_DENSITY:
    case MAP_LINEGRAPH:
    case MAP_CARTOGRAM: return {false, false, false, false, false, false, false, false, false, false, false, true};
    case MAP_PIE: return {true, true, true, true, false, false, false, true, false, false, true, false};
    case MAP_BAR: return {true, true, true, true, false, false, false, true, false, false, true, false};
    case MAP_SYMBOL: return {true, true, true, false, false, false, false, true, false, false, true, true};
    case MAP_PRISM: return {false, false, true, false, true, true, true, true, true, true, false, true};
    case MAP_PIN: return {false, false, true, false, true, false, false, true, true, true, false, false};
    case MAP_FLOW: return {false, false, true, false, true, false, false, true, true, true, false, true};
    case MAP_GRADIENT: return {true, false, true, false, true, true, true, true, false, false, false, true};
    case MAP_TERRITORY: return {false, false, true, false, true, true, true, true, true, true, false, true};
    case MAP_CONTOUR: return {false, false, true, false, true, false, false, true, false, false, false, true};
    case MAP_VECTOR: return {true, false, true, false, true, true, false, true, false, false, false, true};
    default: return {true, true, true, true, true, true, true, true, true, true, true, true};
  }
}

// The layers the "Add Layers" dialog offers: visible thematic layers of the
// document that are not yet rows, in list order.
std::vector<PlotLayer*> LayersToOffer(PlotLayer* primary, const LegendSettingsArray& rows)
{
  std::vector<PlotLayer*> offer;
  // A layer without a document yields an empty offer, which also makes EnableButtons turn the Add
  // button off.
  CPlotDoc* doc = primary->GetDocument();
  for (POSITION pos = doc ? doc->m_layers.GetHeadPosition() : nullptr; pos;) {
    PlotLayer* l = doc->m_layers.GetNextLayer(pos);
    const bool listed = std::any_of(rows.begin(), rows.end(), [&](const LegendSettingsEntry& r) { return r.layer == l; });
    if (!listed && l->GetMapType() != MAP_BASE && l->IsVisible())
      offer.push_back(l);
  }
  return offer;
}

// A control that the dialog does not have is skipped without an error.
void Enable(CWnd* dlg, int id, bool on)
{
  if (CWnd* w = dlg->GetDlgItem(id))
    w->EnableWindow(on ? TRUE : FALSE);
}

// Hook for editing a legend object. The object passed in is not used: the dialog opens on the
// active layer of the current document, and as an existing legend, so Apply does not ask for
// placement at the origin.
void EditLegendObject(DL_Legend*)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr)
    EditLayerLegend(layer, false);
}

class CLegendCommands : public CCmdTarget {
 public:
  // A layer without a legend opens the dialog as new, which lets the first Apply place the legend
  // at the origin.
  void OnLegend()
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    if (layer)
      EditLayerLegend(layer, layer->m_pLegend == nullptr);
  }
  // The command is off without an active layer and for MAP_BASE, the type that EditLayerLegend
  // refuses as well.
  void OnUpdateLegend(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    ui->Enable(layer && layer->GetMapType() != MAP_BASE);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CLegendCommands, CCmdTarget)
ON_COMMAND(1197, OnLegend)
ON_UPDATE_COMMAND_UI(1197, OnUpdateLegend)
END_MESSAGE_MAP()

CLegendCommands g_legendCommands;

}  // namespace

CAddLayersDlg::CAddLayersDlg(std::vector<PlotLayer*> offered, CWnd* parent)
    : CLXDialog(IDD_ADD_LAYERS, parent), m_offered(std::move(offered))
{
  EnsureProgramDialogs();
}

BOOL CAddLayersDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LAYERS));
  if (!list)
    return TRUE;
  list->InsertColumn(0, "Layer", LVCFMT_LEFT, 17 * 7);
  list->InsertColumn(1, "Map Type", LVCFMT_LEFT, 22 * 7);
  // Items go in by index in the order of m_offered, because OnOK uses a list index directly as an
  // index into that vector.
  for (size_t i = 0; i < m_offered.size(); ++i) {
    const int at = list->InsertItem(static_cast<int>(i), m_offered[i]->GetName().c_str());
    list->SetItemText(at, 1, m_offered[i]->GetMapTypeName());
  }
  return TRUE;
}

void CAddLayersDlg::OnOK()
{
  // Cleared first, so the result holds just the present selection. With nothing selected it stays
  // empty, and AddRows then treats OK like a cancel.
  m_chosen.clear();
  if (auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_LAYERS)))
    for (int i = list->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = list->GetNextItem(i, LVNI_SELECTED))
      if (i < static_cast<int>(m_offered.size()))
        m_chosen.push_back(m_offered[static_cast<size_t>(i)]);
  EndDialog(IDOK);
}

// The rows are copied, so edits stay in the dialog until ApplyStep. The array must not be empty
// and primary must be a valid index in it, since the methods index m_rows with it unchecked;
// EditLayerLegend sees to both.
CLegendDlg::CLegendDlg(PlotLayer* layer, const LegendSettingsArray& rows, int primary, bool legendMissing,
                       CWnd* parent)
    : CLXDialog(IDD_LEGEND, parent), m_layer(layer), m_rows(rows), m_primary(primary), m_legendMissing(legendMissing)
{
  EnsureProgramDialogs();
}

BOOL CLegendDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  // While the guard is set, OnCommand passes commands straight to the base class. Without it,
  // messages sent by controls being filled could store half-set controls into a row.
  m_guard = true;
  if (auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_ROWS))) {
    list->InsertColumn(0, "Layer", LVCFMT_LEFT, 16 * 7);
    list->InsertColumn(1, "Map Type", LVCFMT_LEFT, 16 * 7);
    list->InsertColumn(2, "Label Font", LVCFMT_LEFT, 8 * 7);
    list->InsertColumn(3, "Title and Font", LVCFMT_LEFT, 32 * 7);
  }
  for (int id : {IDC_FRAME_STYLE, IDC_ARRANGE_LEGENDS}) {
    if (auto* combo = static_cast<CComboBox*>(GetDlgItem(id))) {
      combo->ResetContent();
      // The positions carry meaning: in the frame combo index 0 is LEG_RECT set, and in the
      // arrange combo index 1 is LEG_VERT_LEGENDS set. ExchangeFromControls reads them back by the
      // same indexes.
      combo->AddString(id == IDC_FRAME_STYLE ? "Rectangle" : "Horizontally");
      combo->AddString(id == IDC_FRAME_STYLE ? "Rounded rectangle" : "Vertically");
    }
  }
  // The frame shape, arrangement and unlink bits are taken from the primary row, whichever row is
  // selected.
  const WORD main = m_rows[static_cast<size_t>(m_primary)].settings.options;
  static_cast<CComboBox*>(GetDlgItem(IDC_FRAME_STYLE))->SetCurSel((main & LEG_RECT) ? 0 : 1);
  static_cast<CComboBox*>(GetDlgItem(IDC_ARRANGE_LEGENDS))->SetCurSel((main & LEG_VERT_LEGENDS) ? 1 : 0);
  CheckDlgButton(IDC_UNLINK, (main & LEG_UNLINK) ? 1 : 0);
  FillList();
  m_selected = 0;
  SelectRow(0);
  ShowRow();
  EnableButtons();
  m_guard = false;
  return TRUE;
}

// Emptying the list also drops its selection, so callers follow this with SelectRow. Column 3
// holds the title, which ExchangeFromControls later reads back from the list.
void CLegendDlg::FillList()
{
  auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_ROWS));
  if (!list)
    return;
  list->DeleteAllItems();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const LegendSettingsEntry& row = m_rows[i];
    const int at = list->InsertItem(static_cast<int>(i), row.layer->GetName().c_str());
    list->SetItemText(at, 1, row.layer->GetMapTypeName());
    list->SetItemText(at, 2, "Font");
    list->SetItemText(at, 3, row.settings.title.c_str());
  }
}

// Sets the state of each item, which leaves exactly one selected, and records the index. It
// neither stores nor shows the option boxes; callers do that around it.
void CLegendDlg::SelectRow(int row)
{
  auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_ROWS));
  if (!list)
    return;
  for (int i = 0; i < list->GetItemCount(); ++i)
    list->SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
  m_selected = row;
}

void CLegendDlg::ShowRow()
{
  // The old guard value is put back at the end, so a call from OnInitDialog, which already holds
  // the guard, does not lift it early.
  const bool wasGuarded = m_guard;
  m_guard = true;
  const LegendSettingsEntry& row = m_rows[static_cast<size_t>(m_selected)];
  const WORD o = row.settings.options;
  const Enabling e = EnablingOf(row.layer->GetMapType());
  const bool on[] = {e.vertVars, e.ascend, e.vertSamples, e.vertLabel, e.basicOnly, e.noSpace,
                     e.noEdge,   e.textLeft, e.className, e.classHits};
  for (size_t i = 0; i < std::size(kRowBoxes); ++i) {
    Enable(this, kRowBoxes[i].id, on[i]);
    // An option the map type does not offer shows as unchecked even when its bit is set. A MAP_PIE
    // row with LEG_NO_SPACE set shows that box off and disabled, while the bit itself stays in the
    // row.
    CheckDlgButton(kRowBoxes[i].id, on[i] && (o & kRowBoxes[i].bit) ? 1 : 0);
  }
  Enable(this, IDC_SAMPLES, e.samples);
  Enable(this, IDC_COLUMNS, e.columns);
  SetDlgItemText(IDC_SAMPLES, std::to_string(row.settings.sampleCount).c_str());
  SetDlgItemText(IDC_COLUMNS, std::to_string(row.settings.columnCount).c_str());
  m_guard = wasGuarded;
}

// Writes the check boxes into the selected row, so it must run before m_selected changes or
// ShowRow overwrites the boxes. Sample and column counts are not covered; they are stored on loss
// of focus and in ExchangeFromControls.
void CLegendDlg::StoreRowControls()
{
  LegendProps& p = m_rows[static_cast<size_t>(m_selected)].settings;
  for (const RowBox& b : kRowBoxes) {
    CWnd* w = GetDlgItem(b.id);
    // A disabled box shows unchecked whatever the row's bit is, so storing it would wipe a bit
    // that the user never touched.
    if (w && !w->IsWindowEnabled())
      continue;
    p.options = static_cast<WORD>(IsDlgButtonChecked(b.id) ? (p.options | b.bit) : (p.options & ~b.bit));
  }
}

// Depends on m_selected, the number of rows and the unlink box, so it is called after a change to
// any of them. With two rows and row 0 selected, Up and Top are off while Down, Bottom and Remove
// are on.
void CLegendDlg::EnableButtons()
{
  const int n = static_cast<int>(m_rows.size());
  Enable(this, IDC_REMOVE, n >= 2);
  Enable(this, IDC_ARRANGE_LEGENDS, n >= 2);
  Enable(this, IDC_TOP, m_selected > 0);
  Enable(this, IDC_UP, m_selected > 0);
  Enable(this, IDC_DOWN, m_selected < n - 1);
  Enable(this, IDC_BOTTOM, m_selected < n - 1);
  Enable(this, IDC_ADD, !LayersToOffer(m_layer, m_rows).empty());
  // Unlinking dissolves the legend into plain objects, so it can be carried out only through OK,
  // which also closes the dialog.
  Enable(this, IDC_APPLY, IsDlgButtonChecked(IDC_UNLINK) == 0);
}

// Moves the selected row to index to, counted in the finished order. Targets out of range or equal
// to the present row do nothing, so callers may pass m_selected - 1 or + 1 unchecked.
void CLegendDlg::MoveRow(int to)
{
  const int n = static_cast<int>(m_rows.size());
  if (to < 0 || to >= n || to == m_selected)
    return;
  StoreRowControls();
  // The primary row is remembered by its layer, because the move can shift its index even when
  // another row is the one moved.
  PlotLayer* primaryLayer = m_rows[static_cast<size_t>(m_primary)].layer;
  LegendSettingsEntry moved = m_rows[static_cast<size_t>(m_selected)];
  m_rows.erase(m_rows.begin() + m_selected);
  // Inserting after the erase makes to the final position. With A, B, C and A moved to 2, the
  // erase leaves B, C and the insert at the end gives B, C, A.
  m_rows.insert(m_rows.begin() + to, moved);
  m_primary = -1;
  for (int i = 0; i < n; ++i)
    if (m_rows[static_cast<size_t>(i)].layer == primaryLayer)
      m_primary = i;
  if (m_primary < 0) {
    SET_ERRLOC();
    ReportError(-1);
    m_primary = 0;
  }
  FillList();
  SelectRow(to);
  ShowRow();
  EnableButtons();
}

void CLegendDlg::AddRows()
{
  CAddLayersDlg dialog(LayersToOffer(m_layer, m_rows), this);
  if (dialog.DoModal() != IDOK || dialog.Chosen().empty())
    return;
  // The option boxes are saved first, because ShowRow below refills them from the selected row's
  // settings.
  StoreRowControls();
  for (PlotLayer* layer : dialog.Chosen()) {
    LegendSettingsEntry row;
    row.layer = layer;
    // Not forced to defaults, so an added layer brings the legend settings it already has, if they
    // were ever set.
    GetLayerLegendSettings(layer, row.settings, false);
    m_rows.push_back(row);
  }
  FillList();
  SelectRow(m_selected);
  ShowRow();
  EnableButtons();
}

void CLegendDlg::RemoveRow()
{
  if (m_rows.size() < 2)
    return;
  // The primary row carries the frame and arrangement settings and must stay, so removal is
  // refused with a message. The box goes through the installed message interface, or through
  // AfxMessageBox when there is none.
  if (m_selected == m_primary) {
    const char* text = "The active layer's legend cannot be removed.";
    if (IMessageUi* ui = GetMessageUi()) {
      MessageDialogParams params;
      params.text = text;
      params.caption = "Loxmere";
      params.icon = 32513;  // the stop icon
      ui->ShowMessageDialog(params);
    } else {
      AfxMessageBox(text, MB_ICONSTOP);
    }
    return;
  }
  m_rows.erase(m_rows.begin() + m_selected);
  // Keeps the primary index on the same layer: with row 0 removed and the primary at 2, the
  // primary becomes 1.
  if (m_selected < m_primary)
    --m_primary;
  // After the last row goes, the selection falls back to the new last row. Otherwise it stays at
  // the index that the following row has moved into.
  if (m_selected >= static_cast<int>(m_rows.size()))
    m_selected = static_cast<int>(m_rows.size()) - 1;
  FillList();
  SelectRow(m_selected);
  ShowRow();
  EnableButtons();
}

BOOL CLegendDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  if (m_guard)
    return CLXDialog::OnCommand(wParam, lParam);
  // A row chosen in the list takes over the option boxes.
  if (auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_ROWS))) {
    // Checked on each unguarded command, before the switch, so that a button acts on the row just
    // chosen. If m_selected is 0 and row 2 is now chosen, Up first stores the boxes into row 0,
    // then moves row 2 to 1.
    const int chosen = list->GetNextItem(-1, LVNI_SELECTED);
    if (chosen >= 0 && chosen != m_selected && chosen < static_cast<int>(m_rows.size())) {
      StoreRowControls();
      m_selected = chosen;
      ShowRow();
      EnableButtons();
    }
  }
  switch (id) {
    case IDC_TOP:
      MoveRow(0);
      return TRUE;
    case IDC_UP:
      MoveRow(m_selected - 1);
      return TRUE;
    case IDC_DOWN:
      MoveRow(m_selected + 1);
      return TRUE;
    case IDC_BOTTOM:
      MoveRow(static_cast<int>(m_rows.size()) - 1);
      return TRUE;
    case IDC_ADD:
      if (code == BN_CLICKED)
        AddRows();
      return TRUE;
    case IDC_REMOVE:
      RemoveRow();
      return TRUE;
    case IDC_UNLINK:
      EnableButtons();
      return TRUE;
    case IDC_FORMAT:
      if (code == BN_CLICKED)
        EditLabelFormat(&m_rows[static_cast<size_t>(m_selected)].settings.numberFormat, false, this);
      return TRUE;
    case IDC_FRAME:
      if (code == BN_CLICKED) {
        // The frame belongs to the legend as a whole, so its line and background are kept in the
        // primary row, not in the selected one.
        LegendProps& frame = m_rows[static_cast<size_t>(m_primary)].settings;
        if (EditLineAndFillAttributes(&frame.frameLine, nullptr, &frame.background, nullptr))
          if (CWnd* button = GetDlgItem(IDC_FRAME))
            button->Invalidate();
      }
      return TRUE;
    case IDC_SAMPLES:
      if (code == EN_KILLFOCUS) {
        int v = 0;
        // Checked when the field loses focus. An entry of 150, for example, is reported, replaced
        // by 3 in the field and stored as 3, so the row keeps a count from 2 to 100.
        if (!ReadDialogInt(this, IDC_SAMPLES, &v) || v < 2 || v > 100) {
          ReportControlError(GetSafeHwnd(), IDC_SAMPLES, 5051, 2.0, 100.0);
          SetDlgItemText(IDC_SAMPLES, "3");
          v = 3;
        }
        m_rows[static_cast<size_t>(m_selected)].settings.sampleCount = v;
        return TRUE;
      }
      break;
    case IDC_COLUMNS:
      if (code == EN_KILLFOCUS) {
        int v = 0;
        if (!ReadDialogInt(this, IDC_COLUMNS, &v) || v < 1) {
          ReportControlError(GetSafeHwnd(), IDC_COLUMNS, 5045, 1.0);
          SetDlgItemText(IDC_COLUMNS, "1");
          v = 1;
        }
        m_rows[static_cast<size_t>(m_selected)].settings.columnCount = v;
        return TRUE;
      }
      break;
    case IDC_APPLY:
      // Nothing is built when a control holds a bad value; the dialog stays open either way.
      if (code == BN_CLICKED && ExchangeFromControls())
        ApplyStep(true);
      return TRUE;
    default:
      break;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

// Collects the controls into the rows and returns false, after reporting, when a number or the row
// count is wrong. Options stored before that point stay in the rows, which does no harm as the
// controls still show them.
bool CLegendDlg::ExchangeFromControls()
{
  StoreRowControls();
  LegendProps& main = m_rows[static_cast<size_t>(m_primary)].settings;
  main.options = static_cast<WORD>(IsDlgButtonChecked(IDC_UNLINK) ? (main.options | LEG_UNLINK) : (main.options & ~LEG_UNLINK));
  const int frame = static_cast<CComboBox*>(GetDlgItem(IDC_FRAME_STYLE))->GetCurSel();
  main.options = static_cast<WORD>(frame == 0 ? (main.options | LEG_RECT) : (main.options & ~LEG_RECT));
  // With one row the arrange combo is disabled, and the primary row keeps the arrangement bit it
  // had.
  if (m_rows.size() >= 2) {
    const int arrange = static_cast<CComboBox*>(GetDlgItem(IDC_ARRANGE_LEGENDS))->GetCurSel();
    main.options = static_cast<WORD>(arrange == 1 ? (main.options | LEG_VERT_LEGENDS) : (main.options & ~LEG_VERT_LEGENDS));
  }
  m_defaultSize = IsDlgButtonChecked(IDC_DEFAULT_SIZE) != 0;
  // Zero marks a field that was not read because it is disabled. Both valid ranges start above
  // zero, so the tests below leave the row's own count alone in that case.
  int samples = 0, columns = 0;
  if (GetDlgItem(IDC_SAMPLES)->IsWindowEnabled() && (!ReadDialogInt(this, IDC_SAMPLES, &samples) || samples < 2 || samples > 100)) {
    ReportControlError(GetSafeHwnd(), IDC_SAMPLES, 5051, 2.0, 100.0);
    return false;
  }
  if (GetDlgItem(IDC_COLUMNS)->IsWindowEnabled() && (!ReadDialogInt(this, IDC_COLUMNS, &columns) || columns < 1 || columns > 100)) {
    ReportControlError(GetSafeHwnd(), IDC_COLUMNS, 5051, 1.0, 100.0);
    return false;
  }
  if (samples)
    m_rows[static_cast<size_t>(m_selected)].settings.sampleCount = samples;
  if (columns)
    m_rows[static_cast<size_t>(m_selected)].settings.columnCount = columns;
  auto* list = static_cast<CListCtrl*>(GetDlgItem(IDC_ROWS));
  // Titles are matched to rows by index, so a list and array of different lengths would put titles
  // on the wrong layers.
  if (list && list->GetItemCount() != static_cast<int>(m_rows.size())) {
    SET_ERRLOC();
    ReportError(-1);
    return false;
  }
  for (size_t i = 0; list && i < m_rows.size(); ++i) {
    LegendProps& p = m_rows[i].settings;
    p.title = list->GetItemText(static_cast<int>(i), 3);
    // The title bit follows the text: clearing a title also turns it off.
    p.options = static_cast<WORD>(p.title.IsEmpty() ? (p.options & ~LEG_HAS_TITLE) : (p.options | LEG_HAS_TITLE));
  }
  return true;
}

// Works from m_rows and m_defaultSize alone, since on the OK path it runs after the dialog has
// closed. ExchangeFromControls must have succeeded before it.
bool CLegendDlg::ApplyStep(bool fromApplyButton)
{
  CPlotDoc* doc = m_layer->GetDocument();
  if (!doc)
    return false;
  CurrentDocScope scope(doc, nullptr);
  CUndoScope undo(7329);  // "Legend"
  const LegendProps& first = m_rows[0].settings;
  const struct {
    int index;
    WORD bit;
  } flags[] = {{DS_legUnlink, LEG_UNLINK},
               {DS_legAscend, LEG_ASCEND},
               {DS_legRect, LEG_RECT},
               {DS_legVertLegends, LEG_VERT_LEGENDS},
               {DS_legNoSpace, LEG_NO_SPACE},
               {DS_legNoEdge, LEG_NO_EDGE},
               {DS_legVertSamples, LEG_VERT_SAMPLES},
               {DS_legVertVars, LEG_VERT_VARS},
               {DS_legTextOnLeftOfSample, LEG_TEXT_LEFT_OF_SAMPLE},
               {DS_legClassName, LEG_CLASS_NAME},
               {DS_legColorDescOnly, LEG_COLOR_DESC_ONLY},
               {DS_legClassHits, LEG_CLASS_HITS},
               {DS_legVertSampleLabel, LEG_VERT_SAMPLE_LABEL}};
  for (const auto& f : flags)
    SetDefSetInt(f.index, (first.options & f.bit) ? 1 : 0);
  SetDefSetLabelFormat(DS_legFormat, &first.numberFormat);
  SetDefSetFill(DS_legFill, &first.background);
  SetDefSetLine(DS_legLine, &first.frameLine);
  SetDefSetFont(DS_legFont, &first.itemFont);
  SetDefSetFont(DS_legTitleFont, &first.titleFont);
  SetDefSetInt(DS_legNSamples, first.sampleCount);
  SetDefSetInt(DS_legNColumns, first.columnCount);
  // Only Apply on a still missing legend asks for the origin. Once a build succeeds
  // m_legendMissing is cleared, so a second Apply no longer asks for it.
  const bool atOrigin = m_legendMissing && fromApplyButton;
  const bool built = ApplyLayerLegendSettings(m_layer, m_rows, m_defaultSize, atOrigin || g_nonInteractive);
  if (built)
    m_legendMissing = false;
  // The document's other legends from their own settings.
  for (POSITION pos = doc->m_layers.GetHeadPosition(); built && pos;) {
    PlotLayer* other = doc->m_layers.GetNextLayer(pos);
    if (other == m_layer || !other->m_pLegend || other->GetMapType() == MAP_BASE)
      continue;
    if (!UpdateLayerLegend(other))
      break;
  }
  undo.End(built);
  doc->SetModifiedFlag(true);
  return built;
}

void CLegendDlg::OnOK()
{
  // A refused value keeps the dialog open. The build itself is left to EditLayerLegend, once
  // DoModal has returned.
  if (!ExchangeFromControls())
    return;
  EndDialog(IDOK);
}

// Drops the edits made since the last Apply; what Apply already built is not undone here.
void CLegendDlg::OnCancel() { EndDialog(IDCANCEL); }

bool EditLayerLegend(PlotLayer* layer, bool isNew)
{
  // Tested here too, because OnLegend and EditLegendObject call in without checking the map type.
  if (layer->GetMapType() == MAP_BASE)
    return false;
  CPlotDoc* doc = layer->GetDocument();
  LegendSettingsArray rows;
  int primary = layer->m_pLegend ? CollectLegendLayers(doc, layer, rows) : -1;
  // Reached with no legend, or when no covered layer was collected. The dialog then starts with
  // one row for the layer itself, using forced defaults only if it has no legend.
  if (primary < 0) {
    rows.clear();
    rows.resize(1);
    rows[0].layer = layer;
    GetLayerLegendSettings(layer, rows[0].settings, layer->m_pLegend == nullptr);
    primary = 0;
  }
  CLegendDlg dialog(layer, rows, primary, isNew);
  if (dialog.DoModal() != IDOK)
    return false;
  // Returns whether the build after OK succeeded. A cancelled dialog gives false even if Apply was
  // used before.
  return dialog.ApplyStep(false);
}

void InstallLegendCommand()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  // The hooks are fetched by swapping in empty ones, then put back with just editProperties
  // changed, so that entries set elsewhere survive. The done flag keeps the command target from
  // being added twice.
  LegendObjectHooks hooks = SetLegendObjectHooks(LegendObjectHooks());
  hooks.editProperties = EditLegendObject;
  SetLegendObjectHooks(hooks);
  AddMapCommandTarget(&g_legendCommands);
}
