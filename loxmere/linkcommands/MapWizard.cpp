/*
 * Walks the user through three modal pages that choose a map type, a layer and files, and then
 * applies the choice to a map document. CMapWizard holds the choices. The pages are short-lived
 * dialogs that read and write them through m_wizard, so going back loses nothing. A page closes
 * with the id of the button pressed, and DoModal turns that id into the next page or into the call
 * of Finish, the only step that changes the document. The map type has to be chosen first, because
 * the file page's controls, FilesChosen, the summary and the picture all depend on it.
 */
#include "linkcommands/MapWizard.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/DialogPlacement.h"
#include "afx/WinDefs.h"
#include "base/Undo.h"
#include "data/Import.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "thematic/MapTypeNames.h"
#include "linkcommands/LinkCommands.h"

#ifndef TVE_EXPAND
#define TVE_EXPAND 0x0002
#endif

namespace {

// The ids tie the templates to the code: 12323 to 12325 are the ID_WIZ values and 2 is IDCANCEL.
// No page has all three wizard buttons, so code that handles them must allow for a missing one.
const char kWizardPages[] = R"(
DIALOG 709 "Select Map Type"
  LTEXT -1 "&Select the type of map to create."
  TREE 1564 ""
  LTEXT -1 "You can create a map either on the current layer or on a brand new layer."
  RADIOBUTTON 1383 "&Create map on a new layer" GROUP
  RADIOBUTTON 1384 "C&reate a map on the current layer"
  PUSHBUTTON 12323 "< &Back"
  PUSHBUTTON 12324 "&Next >" ROW
  PUSHBUTTON 2 "Cancel" ROW
END
DIALOG 710 "Select Files"
  LTEXT 2179 "Click the File Open button below to display a boundary file selection dialog.  From this dialog select the boundary files you wish to use."
  EDIT 2177 ""
  PUSHBUTTON 2181 "..." ROW
  LTEXT 2178 "Click the File Open button below to display a data file selection dialog.  From this dialog select the data files you wish to use for the boundaries."
  EDIT 2176 ""
  PUSHBUTTON 2182 "..." ROW
  PUSHBUTTON 12323 "< &Back"
  PUSHBUTTON 12324 "&Next >" ROW
  PUSHBUTTON 2 "Cancel" ROW
END
DIALOG 711 "Finish"
  LTEXT -1 "Map Summary:"
  EDIT 2180 "" MULTILINE READONLY
  PUSHBUTTON 12323 "< &Back"
  PUSHBUTTON 12325 "Finish" ROW
  PUSHBUTTON 2 "Cancel" ROW
END
)";

WizardBoundaryDialog g_boundaryDialog;

std::vector<std::string> AskBoundaryFiles()
{
  if (g_boundaryDialog)
    return g_boundaryDialog();
  // Holds either one path, or the folder and the names, each ended by a NUL. The zero fill makes
  // the bytes after a single path read as an empty name.
  char buffer[256] = "";
  if (!SelectBoundaryFile(buffer))
    return {};
  // one path, or the folder followed by the names chosen in it
  const std::string first = buffer;
  // Steps over the first string and its NUL. The bounds test comes before the read, because a 255
  // character path would put next just past the buffer.
  const char* next = buffer + first.size() + 1;
  if (next >= buffer + sizeof buffer || !*next)
    return {first};
  std::vector<std::string> paths;
  // An empty name or the end of the buffer ends the list. "C:\maps", "a.bna", "b.bna" gives
  // C:\maps\a.bna and C:\maps\b.bna.
  for (; next < buffer + sizeof buffer && *next; next += std::strlen(next) + 1)
    paths.push_back((std::filesystem::path(first) / next).string());
  return paths;
}

// One path as it is; several as their names in double quotes, each with a
// blank after it (the boundary box) or between them (the data box).
std::string FilesText(const std::vector<std::string>& paths, bool trailingBlank)
{
  if (paths.size() == 1)
    return paths[0];
  std::string text;
  for (size_t i = 0; i < paths.size(); ++i) {
    // For a.bna and b.bna the boundary box gets "a.bna" "b.bna" with a blank at the end, the data
    // box the same without it. No paths give an empty text.
    if (i && !trailingBlank)
      text += ' ';
    text += '"' + std::filesystem::path(paths[i]).filename().string() + '"';
    if (trailingBlank)
      text += ' ';
  }
  return text;
}

}  // namespace

const char* MapWizardTypeName(int index)
{
  // The range test keeps -1, the state before a type is chosen, from indexing the table.
  return index >= 0 && index < 13 ? g_mapTypeNames[index] : "Unknown";
}

void SetWizardBoundaryDialog(WizardBoundaryDialog dialog)
{
  g_boundaryDialog = std::move(dialog);
}

CMapWizard::CMapWizard(CPlotDoc* doc) : m_doc(doc)
{
  // A local static, so the templates are registered once, by the first wizard made, and before any
  // page needs them.
  static const bool registered = AfxRegisterDialogTemplates(kWizardPages);
  (void)registered;
}

void CMapWizard::SetBoundaryFiles(const std::vector<std::string>& paths)
{
  m_boundaryFiles = paths;
  m_boundaryText = FilesText(paths, true);
}

void CMapWizard::SetDataFiles(const std::vector<std::string>& paths)
{
  m_dataFiles = paths;
  // With several files the box shows bare names, so their folder is kept apart, taken from the
  // first path. It is the folder the next data-file dialog starts in.
  m_dataFolder = paths.size() > 1 ? std::filesystem::path(paths[0]).parent_path().string() : std::string();
  m_dataText = FilesText(paths, false);
}

bool CMapWizard::FilesChosen() const
{
  // Must agree with the boxes CMapWizFile shows for the type: a list whose box is hidden may not
  // be required here, or Next could not be enabled.
  if (m_mapType == 0)
    return !m_boundaryFiles.empty();
  if (m_mapType == 7)
    return !m_dataFiles.empty();
  return !m_boundaryFiles.empty() && !m_dataFiles.empty();
}

std::string CMapWizard::Summary() const
{
  // Lines end in CR LF because the text goes into a multiline edit control.
  std::string text = std::string(" Map Type - ") + MapWizardTypeName(m_mapType) + "\r\n\r\n";
  if (m_mapType == 0) {
    text += " Boundary Files: ";
    // One file stays on the heading's line; several are put on indented lines of their own below
    // it.
    if (m_boundaryFiles.size() == 1)
      text += std::filesystem::path(m_boundaryFiles[0]).filename().string();
    else
      for (const std::string& f : m_boundaryFiles)
        text += "\r\n     " + std::filesystem::path(f).filename().string();
  }
  return text;
}

bool CMapWizard::Finish()
{
  if (!m_doc)
    return false;
  // Opened before the layer is added, so that the new layer and the import are undone together.
  CUndoScope undo(7328);
  if (m_newLayer)
    m_doc->m_layers.AddLayer(nullptr, true);
  // Stays true when there is nothing to import; only a failed import makes the result false.
  bool ok = true;
  if (m_mapType == 0 && !m_boundaryFiles.empty()) {
    // Asked for after AddLayer, so the import goes to the layer that is active once the new one
    // has been added.
    PlotLayer* layer = m_doc->GetActiveLayer();
    if (m_boundaryFiles.size() == 1) {
      ok = ImportAndZoom(layer, m_boundaryFiles[0].c_str());
    } else {
      // the open-file dialog's form: the folder, then each name, NUL after each
      std::string list = std::filesystem::path(m_boundaryFiles[0]).parent_path().string();
      // push_back, since appending "\0" as a C string would add nothing. Two files give folder NUL
      // a.bna NUL b.bna NUL NUL. The names are taken relative to the first file's folder, so all
      // files must lie in it.
      list.push_back('\0');
      for (const std::string& f : m_boundaryFiles) {
        list += std::filesystem::path(f).filename().string();
        list.push_back('\0');
      }
      // The empty name that marks the end of the list.
      list.push_back('\0');
      ok = ImportFilesIntoLayer(layer, list.c_str(), nullptr, true) == 1;
      m_doc->InvalidateViews(nullptr);
    }
  }
  undo.End(true);
  return ok;
}

int CMapWizard::DoModal()
{
  int page = 0;
  // Each turn makes a new page object, so whatever must survive a page change belongs in
  // CMapWizard. Page numbers are held within 0 to 2, and any result other than the three wizard
  // buttons cancels without touching the document.
  for (;;) {
    int result = IDCANCEL;
    if (page == 0) {
      CMapWizMapType p(this);
      result = p.DoModal();
    } else if (page == 1) {
      CMapWizFile p(this);
      result = p.DoModal();
    } else {
      CMapWizFinish p(this);
      result = p.DoModal();
    }
    if (result == ID_WIZ_BACK)
      page = std::max(page - 1, 0);
    else if (result == ID_WIZ_NEXT)
      page = std::min(page + 1, 2);
    else if (result == ID_WIZ_FINISH) {
      // The result is not passed on: IDOK says that Finish has run, not that the import succeeded.
      Finish();
      return IDOK;
    } else
      return IDCANCEL;
  }
}

// ---- Pages -----------------------------------------------------------------------------------

void CMapWizPage::SetWizardButtons(bool back, bool next, bool finish)
{
  // Buttons the page's template lacks are skipped.
  if (CWnd* b = GetDlgItem(ID_WIZ_BACK))
    b->EnableWindow(back);
  if (CWnd* n = GetDlgItem(ID_WIZ_NEXT))
    n->EnableWindow(next);
  if (CWnd* f = GetDlgItem(ID_WIZ_FINISH))
    f->EnableWindow(finish);
}

void CMapWizPage::AddPicturePanel(bool toButtons)
{
  // the template's controls stay where they are: the page grows around them
  AfxPlaceDialogControls(this);
  RECT client;
  GetClientRect(&client);
  // The 15 above and 85 below are the margins CreateIn leaves, so the panel is at least as tall as
  // the picture. A client area 300 high needs 15 + 380 + 85 = 480 and grows by 180; a taller one
  // keeps its height.
  const int need = 15 + kMapWizardPictureHeight + 85;
  const int grow = std::max(0, need - static_cast<int>(client.bottom - client.top));
  RECT outer;
  GetWindowRect(&outer);
  // Done before the panel is made, because CreateIn measures from the page's new right and bottom
  // edges. The 200 added is the strip it uses.
  MoveWindow(outer.left, outer.top, outer.right - outer.left + 200, outer.bottom - outer.top + grow);
  // Starts at the new bottom edge and ends as the top of the highest button, the limit for the
  // panel below.
  int buttonsTop = static_cast<int>(client.bottom) + grow;
  for (int id : {int(ID_WIZ_BACK), int(ID_WIZ_NEXT), int(ID_WIZ_FINISH), int(IDCANCEL)})
    if (CWnd* button = GetDlgItem(id)) {
      RECT r;
      button->GetWindowRect(&r);
      // MoveWindow on a child takes client coordinates, while GetWindowRect gives screen ones.
      ScreenToClient(&r);
      OffsetRect(&r, 0, grow);
      button->MoveWindow(&r);
      buttonsTop = std::min(buttonsTop, static_cast<int>(r.top));
    }
  m_picture.CreateIn(this, m_wizard->m_mapType);
  if (toButtons) {
    // the page reaches down to the buttons
    RECT r;
    m_picture.GetWindowRect(&r);
    ScreenToClient(&r);
    // Leaves 8 pixels above the buttons; the max means the panel is only ever lengthened.
    m_picture.MoveWindow(r.left, r.top, r.right - r.left, std::max<LONG>(r.bottom - r.top, buttonsTop - 8 - r.top));
  }
}

BOOL CMapWizPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if ((id == ID_WIZ_BACK || id == ID_WIZ_NEXT || id == ID_WIZ_FINISH) && HIWORD(wParam) == BN_CLICKED) {
    // The button's state is checked again here, so a command for a disabled button does not close
    // the page. It still counts as handled and does not reach the base class.
    if (CWnd* b = GetDlgItem(id); b && b->IsWindowEnabled())
      EndDialog(id);
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

BOOL CMapWizMapType::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  CheckRadioButton(1383, 1384, m_wizard->m_newLayer ? 1383 : 1384);
  auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(1564));
  HTREEITEM root = tree->InsertItem("Available Maps");
  // -1 marks an item that is only a heading, as "Thematic Maps" below; choosing one leaves the
  // wizard without a type.
  tree->SetItemData(root, static_cast<DWORD_PTR>(-1));
  HTREEITEM chosen = nullptr;
  auto add = [&](const char* text, int index, HTREEITEM parent) {
    HTREEITEM item = tree->InsertItem(text, parent);
    tree->SetItemData(item, static_cast<DWORD_PTR>(index));
    // Finds the item of the type chosen earlier, so that coming back to the page selects it again.
    if (index >= 0 && index == m_wizard->m_mapType)
      chosen = item;
    return item;
  };
  add("Base Map", 0, root);
  add("Pin Map", 7, root);
  HTREEITEM thematic = add("Thematic Maps", -1, root);
  // The numbers are the map type indexes used by the names and the pictures. 7 is absent because
  // "Pin Map" stands outside this group.
  const struct {
    const char* text;
    int index;
  } kThematic[] = {{"Hatch Map", 1},      {"Density Map", 2},   {"Pie Map", 3},      {"Bar Map", 4},
                   {"Symbol Map", 5},     {"Prism Map", 6},     {"Line Graph Map", 8}, {"Flow Map", 9},
                   {"Gradient Map", 10},  {"Territory Map", 11}, {"Cartogram Map", 12}};
  for (const auto& t : kThematic)
    add(t.text, t.index, thematic);
  tree->Expand(root, TVE_EXPAND);
  if (chosen)
    tree->SelectItem(chosen);
  SetWizardButtons(false, m_wizard->m_mapType >= 0, false);
  AddPicturePanel(true);
  return TRUE;
}

void CMapWizMapType::OnTypeChosen()
{
  auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(1564));
  HTREEITEM item = tree->GetSelectedItem();
  // Item data is unsigned and pointer-sized; going through intptr_t brings a heading's value back
  // as -1.
  m_wizard->m_mapType = item ? static_cast<int>(static_cast<intptr_t>(tree->GetItemData(item))) : -1;
  m_picture.SetType(m_wizard->m_mapType);
  if (m_wizard->m_mapType < 0) {
    SetWizardButtons(false, false, false);
    return;
  }
  SetWizardButtons(false, true, false);
  PlotLayer* active = m_wizard->m_doc ? m_wizard->m_doc->GetActiveLayer() : nullptr;
  // When the active layer already shows something other than a base map, choosing a type switches
  // to a new layer. The other radio button stays usable, so the user can still turn this back.
  if (active && active->GetMapType() != MAP_BASE) {
    m_wizard->m_newLayer = true;
    CheckRadioButton(1383, 1384, 1383);
  }
}

BOOL CMapWizMapType::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->idFrom == 1564 && header->code == TVN_SELCHANGED) {
    OnTypeChosen();
    return TRUE;
  }
  return CMapWizPage::OnNotify(wParam, lParam, pResult);
}

BOOL CMapWizMapType::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if ((id == 1383 || id == 1384) && HIWORD(wParam) == BN_CLICKED) {
    // Both buttons lead here and the state of 1383 alone decides, as the two exclude each other.
    m_wizard->m_newLayer = IsDlgButtonChecked(1383) != 0;
    return TRUE;
  }
  return CMapWizPage::OnCommand(wParam, lParam);
}

BOOL CMapWizFile::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  const int type = m_wizard->m_mapType;
  // A base map takes no data files and a pin map no boundary files, so the other kind's controls
  // are hidden. The remaining types show both.
  if (type == 0)
    for (int id : {2176, 2178, 2182}) {
      GetDlgItem(id)->EnableWindow(FALSE);
      GetDlgItem(id)->ShowWindow(SW_HIDE);
    }
  if (type == 7)
    for (int id : {2177, 2179, 2181})
      GetDlgItem(id)->ShowWindow(SW_HIDE);
  // Restores what was chosen on an earlier visit to this page.
  SetDlgItemText(2177, m_wizard->m_boundaryText.c_str());
  SetDlgItemText(2176, m_wizard->m_dataText.c_str());
  UpdateButtons();
  AddPicturePanel(false);
  return TRUE;
}

void CMapWizFile::UpdateButtons()
{
  SetWizardButtons(true, m_wizard->FilesChosen(), false);
}

BOOL CMapWizFile::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (id == 2181 && HIWORD(wParam) == BN_CLICKED) {
    std::vector<std::string> files = AskBoundaryFiles();
    // An empty list means the dialog was cancelled; the earlier choice then stays.
    if (!files.empty()) {
      m_wizard->SetBoundaryFiles(files);
      SetDlgItemText(2177, m_wizard->m_boundaryText.c_str());
    }
    UpdateButtons();
    return TRUE;
  }
  if (id == 2182 && HIWORD(wParam) == BN_CLICKED) {
    std::vector<std::string> files = AskDataFiles("Select Data File", m_wizard->m_dataFolder.c_str());
    if (!files.empty()) {
      m_wizard->SetDataFiles(files);
      SetDlgItemText(2176, m_wizard->m_dataText.c_str());
    }
    UpdateButtons();
    return TRUE;
  }
  return CMapWizPage::OnCommand(wParam, lParam);
}

BOOL CMapWizFinish::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  SetDlgItemText(2180, m_wizard->Summary().c_str());
  // The summary page is reached only through Next, so type and files are already settled and
  // Finish can be enabled at once.
  SetWizardButtons(true, false, true);
  AddPicturePanel(false);
  return TRUE;
}

bool MapWizardCmd()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  // The wizard lives only for this call, so each run starts with no type and no files.
  CMapWizard wizard(doc);
  return wizard.DoModal() == IDOK;
}
