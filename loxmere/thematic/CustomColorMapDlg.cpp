/*
 * Lets the user edit one colour spectrum and manage the named table beside it. m_spectrum must be
 * filled before DoModal; PutNodesIntoControl sends its nodes to the spectrum control, and
 * ReadEditorEntry brings them back and makes a table entry of them. The command handlers change
 * the table through that entry, set m_tableChanged, and rebuild the list with FillList. m_echo is
 * false while the dialog writes to its own controls, so that OnValueChange doesn't take such text
 * for typing. On OK, EditCustomColorMap copies the result to the caller's spectrum.
 */
#include "thematic/CustomColorMapDlg.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "VoDivUze3/AttribDialogs.h"
#include "VoDivUze3/SpectrumCtrl.h"
#include "attributes/EditPrompts.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "shell/DialogHelpers.h"
#include "shell/FileDialogs.h"

namespace {
constexpr int kMessageKeepTable = 5297;  // "Make color spectrum table changes permanent?"
constexpr int kMessageNameExists = 5298;  // "Name already exists."
}  // namespace

// The selection changes of the list and the colour table have no entry here; OnNotify picks them
// out before the map is searched.
BEGIN_MESSAGE_MAP(CCustomColorMapDlg, CLXDialog)
ON_BN_CLICKED(IDC_CS_ADD, OnAdd)
ON_COMMAND(IDC_CS_ADD_DEFAULT, OnAdd)
ON_BN_CLICKED(IDC_CS_REPLACE, OnReplace)
ON_BN_CLICKED(IDC_CS_REMOVE, OnRemove)
ON_BN_CLICKED(IDC_CS_TOP, OnTop)
ON_BN_CLICKED(IDC_CS_UP, OnUp)
ON_BN_CLICKED(IDC_CS_DOWN, OnDown)
ON_BN_CLICKED(IDC_CS_BOTTOM, OnBottom)
ON_BN_CLICKED(IDC_CS_LOAD, OnLoad)
ON_BN_CLICKED(IDC_CS_SAVE, OnSave)
ON_BN_CLICKED(IDC_CS_CUSTOM_COLOR, OnCustomColor)
ON_EN_CHANGE(IDC_CS_VALUE, OnValueChange)
ON_NOTIFY(vkc::SPN_SELECTED, IDC_CS_SPECTRUM, OnNodeSelected)
ON_NOTIFY(vkc::SPN_CHANGED, IDC_CS_SPECTRUM, OnNodeChanged)
END_MESSAGE_MAP()

CCustomColorMapDlg::CCustomColorMapDlg(CWnd* parent, CColorSpecTable* table)
    : CLXDialog(IDD_CUSTOM_SPECTRUM, parent), m_table(table ? table : &g_colorSpectra), m_list(m_table)
{
  EnsureProgramDialogs();
  // The window class has to exist before OnInitDialog creates the "VK_Spectrum" control.
  vkc::RegisterSpectrumCtrlClass(nullptr);
}

void CCustomColorMapDlg::FillList(int select)
{
  // An index outside the table, such as the -1 of a refused AddSpectrum, becomes -1.
  m_list.ShowEntries(select >= 0 && select < m_table->GetSize() ? select : -1);
}

void CCustomColorMapDlg::PutNodesIntoControl()
{
  if (!m_ctrl)
    return;
  std::vector<vkc::SPECTRUMNODE> nodes;
  for (int i = 0; i < m_spectrum.GetCount() && m_spectrum.GetNodes(); ++i)
    nodes.push_back({m_spectrum.GetNodes()[i].position, m_spectrum.GetNodes()[i].color});
  // A spectrum that is not valid shows as a black to white ramp. Only the control gets this ramp;
  // m_spectrum takes it at the next ReadEditorEntry.
  if (!IsValidSpectrum(m_spectrum.GetNodes(), m_spectrum.GetCount()))
    nodes = {{0.0, 0}, {1.0, RGB(255, 255, 255)}};
  m_ctrl->SendMessage(vkc::SPM_SETNODES, nodes.size(), reinterpret_cast<LPARAM>(nodes.data()));
}

BOOL CCustomColorMapDlg::OnInitDialog()
{
  // the colour table first, with the colour name in 102
  vkc::ReplaceDlgItemWith(this, IDC_CS_COLORS, 11 * 14, 4 * 14, [this](const RECT& r) -> CWnd* {
    return m_colors.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, this, IDC_CS_COLORS) ? &m_colors : nullptr;
  });
  m_colors.Initialize(4, 11, IDC_CS_COLOR_NAME, 0, 0);
  CLXDialog::OnInitDialog();
  // the named spectra, one ramp 20 pixels high each
  vkc::ReplaceDlgItemWith(this, IDC_CS_LIST, 150, 100, [this](const RECT& r) -> CWnd* {
    return m_list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, r, this, IDC_CS_LIST) ? &m_list : nullptr;
  });
  m_list.AllowDrag(false);
  m_list.InitializeList(-21, 1, IDC_CS_ENTRY_NAME, vkc::TBLS_SCROLL);
  m_ctrl = static_cast<vkc::CSpectrumCtrl*>(vkc::ReplaceDlgItemByClass(this, IDC_CS_SPECTRUM, "VK_Spectrum", 300, 60));
  // Text set from here on is the dialog's own, so OnValueChange must ignore it until the end of
  // this method.
  m_echo = false;
  NamedColorMap entry("Unknown", m_spectrum);
  // The opened spectrum is looked up by content and, if the table lacks it, added as "Unknown".
  // When a different spectrum already has that name the index stays -1, and the list opens without
  // a selection and the names empty.
  int index = m_table->Find(entry, CColorSpecTable::FIND_SPECTRUM);
  if (index < 0)
    index = m_table->AddSpectrum(false, entry, false);
  m_openIndex = index;
  FillList(index);
  PutNodesIntoControl();
  const char* name = index >= 0 ? m_table->GetNamePtr(index) : "";
  SetDlgItemText(IDC_CS_NAME, name);
  SetDlgItemText(IDC_CS_ENTRY_NAME, name);
  // NamedColorMap::name holds 29 characters and the terminator.
  if (CWnd* e = GetDlgItem(IDC_CS_NAME))
    static_cast<CEdit*>(e)->SetLimitText(29);
  // Enter adds the edited spectrum instead of closing the dialog
  SetDefID(IDC_CS_ADD);
  m_echo = true;
  return TRUE;
}

void CCustomColorMapDlg::OnNodeSelected(NMHDR* nm, LRESULT* result)
{
  auto* sp = reinterpret_cast<vkc::NMSPECTRUM*>(nm);
  m_selectedNode = sp->node;
  const int count = m_ctrl ? int(m_ctrl->SendMessage(vkc::SPM_GETNODES, 0, 0)) : 0;
  // The first and last node have no editable value: with 4 nodes, only nodes 1 and 2 enable the
  // edit.
  const bool inner = sp->node > 0 && sp->node < count - 1;
  if (CWnd* w = GetDlgItem(IDC_CS_VALUE))
    w->EnableWindow(inner);
  if (CWnd* w = GetDlgItem(IDC_CS_VALUE_LABEL))
    w->EnableWindow(inner);
  COLORREF c = 0;
  if (m_ctrl)
    m_ctrl->SendMessage(vkc::SPM_GETCOLOR, 0, reinterpret_cast<LPARAM>(&c));
  m_colors.SetColor(c);
  if (result)
    *result = 0;
}

// Turns the node's relative position into a data value: with limits 10 and 30, position 0.25 shows
// 15.
void CCustomColorMapDlg::OnNodeChanged(NMHDR* nm, LRESULT* result)
{
  auto* sp = reinterpret_cast<vkc::NMSPECTRUM*>(nm);
  // The old state is put back instead of true, because the notification can arrive while another
  // method has m_echo cleared, for example during SPM_SETPOSITION in OnValueChange.
  const bool echo = m_echo;
  m_echo = false;
  SetDlgItemDouble(this, IDC_CS_VALUE, nullptr,
                   m_spectrum.dataMin + (m_spectrum.dataMax - m_spectrum.dataMin) * sp->position);
  m_echo = echo;
  if (result)
    *result = 0;
}

void CCustomColorMapDlg::OnValueChange()
{
  if (!m_echo || !m_ctrl)
    return;
  CString text;
  GetDlgItemText(IDC_CS_VALUE, text);
  double value = 0;
  // Equal data limits leave no range in which a relative position could be computed.
  if (!dlghelp::ScanNumber(text, value) || m_spectrum.dataMax == m_spectrum.dataMin)
    return;
  double position = m_spectrum.GetRelativePosition(value);
  m_echo = false;
  m_ctrl->SendMessage(vkc::SPM_SETPOSITION, 0, reinterpret_cast<LPARAM>(&position));
  m_echo = true;
}

// Only the control changes here; m_spectrum gets the colour when ReadEditorEntry next runs.
void CCustomColorMapDlg::OnColorChosen(COLORREF color)
{
  if (m_ctrl)
    m_ctrl->SendMessage(vkc::SPM_SETCOLOR, 0, LPARAM(color));
}

bool CCustomColorMapDlg::ReadEditorEntry(NamedColorMap& entry)
{
  if (!m_ctrl)
    return false;
  // The first call, without a buffer, returns the node count; the second fills the array sized by
  // it.
  const int n = int(m_ctrl->SendMessage(vkc::SPM_GETNODES, 0, 0));
  std::vector<vkc::SPECTRUMNODE> nodes(size_t(n > 0 ? n : 0));
  m_ctrl->SendMessage(vkc::SPM_GETNODES, 0, reinterpret_cast<LPARAM>(nodes.data()));
  std::vector<ColorNode> own(nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i)
    own[i] = {nodes[i].position, nodes[i].color};
  // m_spectrum is updated too, which is how OnOK gets the dialog's result. Its data limits are for
  // the value edit, while the entry gets 0..1.
  m_spectrum.CopyNodes(own.data(), int(own.size()));
  entry.spectrum.Copy(m_spectrum);
  entry.spectrum.dataMin = 0;
  entry.spectrum.dataMax = 1;
  CString name;
  GetDlgItemText(IDC_CS_NAME, name);
  entry.SetName(name);
  return true;
}

// An index outside the table leaves the editor as it is, so callers may pass -1 for no selection.
void CCustomColorMapDlg::LoadEntryIntoEditor(int index)
{
  if (index < 0 || index >= m_table->GetSize())
    return;
  const ColorMap& source = m_table->GetSpectrum(index);
  // Table entries carry the limits 0..1, so the limits of the edited spectrum are saved across the
  // copy; the value edit needs them.
  const double dataMin = m_spectrum.dataMin, dataMax = m_spectrum.dataMax;
  m_spectrum.Copy(source);
  m_spectrum.dataMin = dataMin;
  m_spectrum.dataMax = dataMax;
  m_echo = false;
  PutNodesIntoControl();
  SetDlgItemText(IDC_CS_NAME, m_table->GetNamePtr(index));
  SetDlgItemText(IDC_CS_ENTRY_NAME, m_table->GetNamePtr(index));
  m_echo = true;
}

void CCustomColorMapDlg::OnListSelChange() { LoadEntryIntoEditor(m_list.GetCurSel()); }

// Handles the selection changes of the two table controls and passes everything else to the base
// class.
BOOL CCustomColorMapDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
  const auto* nm = reinterpret_cast<const NMHDR*>(lParam);
  if (nm && nm->code == vkc::TBLN_SELCHANGE && (nm->idFrom == IDC_CS_LIST || nm->idFrom == IDC_CS_COLORS)) {
    if (nm->idFrom == IDC_CS_LIST)
      OnListSelChange();
    else
      OnColorChosen(m_colors.GetColor());
    *result = 0;
    return TRUE;
  }
  return CLXDialog::OnNotify(wParam, lParam, result);
}

void CCustomColorMapDlg::OnCustomColor()
{
  vkc::CColorEditDlg editor(this);
  editor.m_color = m_colors.GetColor();
  if (editor.DoModal() != IDOK)
    return;
  // the colour table starts again, as at opening, on the new colour
  m_colors.Initialize(4, 11, IDC_CS_COLOR_NAME, editor.m_color, 0);
  OnColorChosen(editor.m_color);
}

void CCustomColorMapDlg::OnAdd()
{
  NamedColorMap entry;
  if (!ReadEditorEntry(entry))
    return;
  const int before = m_table->GetSize();
  // Not quiet: a duplicate spectrum or name is reported and gives -1, and the focus goes to the
  // name for correction.
  const int index = m_table->AddSpectrum(false, entry, false);
  if (index < 0) {
    FocusDlgItem(this, IDC_CS_NAME);
    return;
  }
  if (m_table->GetSize() > before) {
    m_tableChanged = true;
    FillList(index);
  }
}

void CCustomColorMapDlg::OnReplace()
{
  const int sel = m_list.GetCurSel();
  if (sel < 0)
    return;
  NamedColorMap entry;
  if (!ReadEditorEntry(entry))
    return;
  // Only other entries count as duplicates, so an entry can be replaced under its own name.
  if (m_table->ReplaceAt(sel, entry) < 0) {
    FocusDlgItem(this, IDC_CS_NAME);
    return;
  }
  m_tableChanged = true;
  FillList(sel);
}

void CCustomColorMapDlg::OnRemove()
{
  const int sel = m_list.GetCurSel();
  // The last remaining entry cannot be removed.
  if (m_list.GetItemCount() < 2 || sel < 0)
    return;
  m_table->RemoveAt(sel);
  m_tableChanged = true;
  // The following entry moves up into the selection. After removing index 4 of 5 entries, the size
  // is 4 and index 3 is selected.
  const int next = sel < m_table->GetSize() ? sel : m_table->GetSize() - 1;
  FillList(next);
  LoadEntryIntoEditor(next);
}

// how is 0 for top, 1 for up, 2 for down and 3 for bottom. A move past either end, or to the same
// place, does nothing.
void CCustomColorMapDlg::MoveEntry(int how)
{
  const int sel = m_list.GetCurSel();
  const int n = m_table->GetSize();
  if (n < 2 || sel < 0)
    return;
  int to = how == 0 ? 0 : how == 1 ? sel - 1 : how == 2 ? sel + 1 : n - 1;
  if (to < 0 || to >= n || to == sel)
    return;
  NamedColorMap entry;
  m_table->GetEntry(sel, entry);
  m_table->RemoveAt(sel);
  // The target counts in the table without the entry: moving B down in A B C D leaves A C D, and
  // inserting at 2 gives A C B D. Force is needed because an identical entry elsewhere would
  // otherwise stop the insertion and the moved one would be lost.
  m_table->InsertSpectrum(to, entry, true);
  m_tableChanged = true;
  FillList(to);
  LoadEntryIntoEditor(to);
}

void CCustomColorMapDlg::OnLoad()
{
  char path[MAX_PATH] = {};
  if (!BrowseOpenFile(this, 7078, "clr", path, int(sizeof path), nullptr))
    return;
  ColorMap loaded;
  if (!loaded.LoadClr(this, path, -1))
    return;
  // the entry's name: the file name without folder and extension
  CString fileName = GetFileNameString(path);
  std::string name(static_cast<const char*>(fileName));
  // Only the last extension goes: "ramp.v2.clr" gives "ramp.v2". A name whose only dot comes first
  // is kept whole.
  if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0)
    name.resize(dot);
  NamedColorMap entry(name.c_str(), loaded);
  // Content is checked before the name: a spectrum already in the table is reported and selected
  // instead of being added under a second name.
  int index = m_table->Find(entry, CColorSpecTable::FIND_SPECTRUM);
  if (index >= 0) {
    SET_ERRLOC();
    ReportError(5216, m_table->GetNamePtr(index));
  } else {
    if (m_table->Find(entry, CColorSpecTable::FIND_NAME) >= 0) {
      CEditStrDlg prompt(this);
      prompt.m_prompt = LoadResourceText(kMessageNameExists);
      prompt.m_name = entry.name;
      prompt.m_mustBeNew = true;
      prompt.m_maxLength = 29;
      if (prompt.DoModal() != IDOK)
        return;
      entry.SetName(prompt.m_name);
    }
    const int before = m_table->GetSize();
    index = m_table->InsertSpectrum(m_table->GetSize(), entry, false);
    if (m_table->GetSize() > before)
      m_tableChanged = true;
  }
  FillList(index);
  LoadEntryIntoEditor(index);
}

void CCustomColorMapDlg::OnSave()
{
  NamedColorMap entry;
  if (!ReadEditorEntry(entry))
    return;
  // Saves what the editor shows, not the selected list entry; an empty name is passed as null.
  entry.spectrum.SaveClr(this, entry.name[0] ? entry.name : nullptr, -1, false);
}

void CCustomColorMapDlg::AskToKeepTableChanges()
{
  if (m_tableChanged && AskYesNo(kMessageKeepTable) == 1)
    m_table->WriteIni(nullptr);
}

void CCustomColorMapDlg::OnOK()
{
  NamedColorMap entry;
  // This read also puts the edited nodes into m_spectrum. Adding is quiet, so a duplicate spectrum
  // or name doesn't disturb closing.
  if (ReadEditorEntry(entry)) {
    const int before = m_table->GetSize();
    m_table->AddSpectrum(true, entry, false);
    if (m_table->GetSize() > before)
      m_tableChanged = true;
  }
  AskToKeepTableChanges();
  CLXDialog::OnOK();
}

// m_spectrum may already be changed by earlier reads or loads; EditCustomColorMap ignores it after
// a cancel.
void CCustomColorMapDlg::OnCancel()
{
  AskToKeepTableChanges();
  CLXDialog::OnCancel();
}

bool EditCustomColorMap(ColorMap& spectrum, CWnd* parent)
{
  CCustomColorMapDlg dlg(parent);
  dlg.m_spectrum.Copy(spectrum);
  if (dlg.DoModal() != IDOK)
    return false;
  // The caller's limits are kept apart because Copy replaces the whole spectrum.
  const double dataMin = spectrum.dataMin, dataMax = spectrum.dataMax;
  spectrum.Copy(dlg.m_spectrum);
  spectrum.dataMin = dataMin;
  spectrum.dataMax = dataMax;
  return true;
}
