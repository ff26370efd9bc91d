// The sample states in a started program: their boundaries imported into
// the first map's active layer (their postal codes as IDs) and a data file
// of the states linked to it, through the import filters and the worksheet
// engine of the program's own folder (also as a fixture); with the steps
// the map tests on them share: a row of a list by its text, chart columns
// chosen in a chart sheet, the hatch and dot density dialogs answered, a
// file picked through a file box's Open File button.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "core/Globals.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/PostData.h"
#include "link/WorksheetLinks.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "panes/ObjectManagerBar.h"
#include "program_fixture.h"
#include "shell/FileNameEdit.h"
#include "worksheet/LXWorksheet.h"
#include "zadeva/General.h"

namespace lxtest {

// The state of the layer whose ID label reads pid, or null.
inline DL_Area* StateByPid(PlotLayer* layer, const char* pid)
{
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION p = list->GetHeadPosition(); p;)
    if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(p)))
      if (DL_Text* label = a->GetPIDLabel(); label && label->m_text == pid)
        return a;
  return nullptr;
}

// A click of the select tool on the state's label point in the map view.
inline void ClickOnState(CPlotView* view, DL_Area* state)
{
  POINT at{static_cast<LONG>(state->CentroidRef()->x), static_cast<LONG>(state->CentroidRef()->y)};
  view->LogicalToDevice(&at, 1);
  Click(view, at);
  AfxPumpMessages();
}

// The Multi-Assign Attributes dialog answered: the one field whose box is
// checked (its four neighbours unchecked) given a prefix, a start number and
// a suffix, then OK.
inline void AnswerMultiAssign(CWnd* d, UINT field, const char* prefix, const char* start,
                              const char* suffix)
{
  for (UINT box = 105; box <= 109; ++box)
    d->CheckDlgButton(box, box == field ? 1 : 0);
  d->SendMessage(WM_COMMAND, MAKEWPARAM(field, BN_CLICKED), 0);
  d->SetDlgItemText(field + 20, prefix);
  d->SetDlgItemText(field + 14, start);
  d->SetDlgItemText(field + 10, suffix);
  d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

inline const char* const kStatesChartData = LX_SOURCE_DIR "/loxmere/maps/tests/chart_states.csv";

// The states' boundaries (their second field the primary ID) into the
// document's active layer, and the data file linked to them when one is
// given.
inline void ImportSampleStates(CPlotDoc* doc, CPlotView* view, PlotLayer** layer,
                               const std::string& dataFile = kStatesChartData)
{
  CurrentDocScope scope(doc, view);
  *layer = doc->GetActiveLayer();
  ASSERT_NE(*layer, nullptr);
  const int wasNonInteractive = g_nonInteractive;
  g_nonInteractive = 1;  // the import takes the option string as it is
  const std::string list = std::string(LX_SOURCE_DIR "/samples/us_states.bna") + std::string(1, '\0');
  ASSERT_EQ(ImportFilesIntoLayer(*layer, list.c_str(), "PrimaryIDField=2", false), 1);
  g_nonInteractive = wasNonInteractive;
  if (dataFile.empty())
    return;
  char path[512];
  std::snprintf(path, sizeof path, "%s", dataFile.c_str());
  ASSERT_TRUE(LinkDataFileToLayer(*layer, nullptr, path, "", nullptr, false));
  ASSERT_NE((*layer)->GetLinkedWorksheet(), nullptr);
}

// The row of a list or combo whose text holds `name`; -1 if none does.
inline int RowNamed(CWnd* control, const char* name, bool combo)
{
  const int n = combo ? static_cast<CComboBox*>(control)->GetCount() : static_cast<CListBox*>(control)->GetCount();
  for (int i = 0; i < n; ++i) {
    CString text;
    if (combo)
      static_cast<CComboBox*>(control)->GetLBText(i, text);
    else
      static_cast<CListBox*>(control)->GetText(i, text);
    if (std::string(text).find(name) != std::string::npos)
      return i;
  }
  return -1;
}

// Farms, Forest and Water moved from "A&vailable columns:" (101) to the
// variables (100) of a chart map sheet's first page with its add button,
// unless the variables hold them already.
inline void ChooseChartColumns(CWnd* sheet, int addButton)
{
  CWnd* page = static_cast<CPropertySheet*>(sheet)->GetPage(0);
  for (const char* name : {"Farms", "Forest", "Water"}) {
    if (RowNamed(page->GetDlgItem(100), name, false) >= 0)
      continue;
    auto* available = static_cast<CListBox*>(page->GetDlgItem(101));
    const int row = RowNamed(available, name, false);
    ASSERT_GE(row, 0) << name;
    available->SetCurSel(row);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(addButton, BN_CLICKED), 0);
  }
}

// The "Hatch Map" dialog: "Farms" in `classes` classes of equal number
// and a "No Data" class, then OK.
inline void ChooseHatchClasses(CWnd* d, int classes)
{
  auto command = [d](int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); };
  auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
  variable->SetCurSel(RowNamed(variable, "Farms", true));
  command(100, CBN_SELCHANGE);
  d->SetDlgItemText(103, std::to_string(classes).c_str());
  command(103, EN_KILLFOCUS);
  static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(0);
  command(115, CBN_SELCHANGE);
  d->CheckDlgButton(105, 1);
  command(105, BN_CLICKED);
  command(IDOK, BN_CLICKED);
}

// The dot density dialog: "Farms", then OK.
inline void ChooseDensityColumn(CWnd* d)
{
  auto* variable = static_cast<CComboBox*>(d->GetDlgItem(100));
  variable->SetCurSel(RowNamed(variable, "Farms", true));
  d->SendMessage(WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE), 0);
  d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// A control's command to its window, and a control's text.
inline void Command(CWnd* w, int id, int code) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }
inline std::string Text(CWnd* w, int id)
{
  CString t;
  w->GetDlgItemText(id, t);
  return static_cast<const char*>(t);
}

// The row of a combo box whose text holds `name` chosen, as the user's pick.
inline void ChooseNamed(CWnd* d, int id, const char* name)
{
  auto* combo = static_cast<CComboBox*>(d->GetDlgItem(id));
  ASSERT_NE(combo, nullptr) << id;
  const int row = RowNamed(combo, name, true);
  ASSERT_GE(row, 0) << name;
  combo->SetCurSel(row);
  Command(d, id, CBN_SELCHANGE);
}

// A data file of trips between states ("PID,To,Trips", eight pairs of 17 to
// 66 trips, each state's postal code first), then the extra rows.
inline void WriteStateTrips(const std::string& path, const char* extraRows = "")
{
  std::FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr) << path;
  std::fputs("PID,To,Trips\n", out);
  const char* const pairs[][2] = {{"ME", "CA"}, {"NY", "TX"}, {"WA", "FL"}, {"MN", "AZ"},
                                  {"OR", "GA"}, {"MT", "NC"}, {"ND", "LA"}, {"ID", "SC"}};
  int trips = 10;
  for (const auto& p : pairs)
    std::fprintf(out, "%s,%s,%d\n", p[0], p[1], trips += 7);
  std::fputs(extraRows, out);
  std::fclose(out);
}

// The item of a combo box whose data is `data` chosen, as the user's pick;
// false when no item has it.
inline bool ChooseByData(CWnd* dialog, int id, DWORD_PTR data)
{
  auto* combo = static_cast<CComboBox*>(dialog->GetDlgItem(id));
  if (!combo)
    return false;
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetItemData(i) == data) {
      combo->SetCurSel(i);
      Command(dialog, id, CBN_SELCHANGE);
      return true;
    }
  return false;
}

// The fields of a line of a data file, split at its commas.
inline std::vector<std::string> CsvCells(const std::string& line)
{
  std::vector<std::string> cells;
  size_t at = 0;
  for (size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1)
    cells.push_back(line.substr(at, comma - at));
  cells.push_back(line.substr(at));
  return cells;
}

// The file box's Open File button clicked, its file dialog given path.
inline void OpenThroughFileBox(CWnd* dialog, int boxId, const std::string& path)
{
  auto* box = dynamic_cast<CFileNameEdit*>(dialog->GetDlgItem(boxId));
  ASSERT_NE(box, nullptr);
  ASSERT_NE(box->GetToolBar(), nullptr);
  AfxQueueModalAction([path](CWnd* w) {
    auto* file = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(file, nullptr);
    file->SetFileNameText(path.c_str());
    file->Accept();
  });
  EXPECT_TRUE(box->GetToolBar()->ClickButton(ID_FNE_OPENFILE));
  AfxPumpMessages();
}

// The started program with the sample states in its map and their data
// file linked; the import filters loaded from the program's folder.
class StatesFixture : public ProgramFixture {
 protected:
  // The data file linked to the states (called in SetUp, after the start).
  virtual std::string StatesDataFile() { return kStatesChartData; }
  void BeforeStart() override { VKSetProgramFolder(LX_PROGRAM_DIR); }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    ASSERT_TRUE(InitImportLibrary());
    ImportSampleStates(doc, view, &layer, StatesDataFile());
    if (HasFatalFailure() && !ui.dialogs.empty())
      ADD_FAILURE() << "last message: " << ui.dialogs.back().text;
  }
  void TearDown() override
  {
    AfxClearModalActions();
    if (layer && layer->GetLinkedWorksheet())
      layer->GetLinkedWorksheet()->SetModifiedFlag(false);
    SetProgramFolderForLoader(nullptr);
    ProgramFixture::TearDown();
    VKSetProgramFolder(nullptr);
  }

  // The area objects of the states' layer, in the list's order.
  std::vector<DL_Area*> States() const
  {
    std::vector<DL_Area*> out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (auto* a = dynamic_cast<DL_Area*>(list->GetNextObject(pos)))
        out.push_back(a);
    return out;
  }
  // A command chosen from the Map menu, with the steps of the dialog it
  // opens when it opens one.
  void MapCommand(UINT id, AfxModalAction dialog = nullptr)
  {
    if (dialog)
      AfxQueueModalAction(std::move(dialog));
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", id));
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    AfxClearModalActions();
  }

  // The Object Manager shown (View menu) and listing the active layer; null
  // after a failure.
  CObjectManagerBar* ShowObjectManager()
  {
    if (!frame->Pane(PaneObject).IsVisible() && !frame->MenuBar().ChooseMenuItem("View", 1040)) {
      ADD_FAILURE() << "View > Object Manager";
      return nullptr;
    }
    AfxPumpMessages();
    CObjectManagerBar* pane = CObjectManagerBar::GetInstance();
    if (!pane) {
      ADD_FAILURE() << "no Object Manager";
      return nullptr;
    }
    pane->Refresh(true);
    AfxPumpMessages();
    return pane;
  }

  PlotLayer* layer = nullptr;
};

// The states linked to a copy of the chart data in a folder of the test's
// own ("data/states.csv"), which a test may move away.
class StatesOwnDataFixture : public StatesFixture {
 protected:
  std::string StatesDataFile() override
  {
    std::filesystem::create_directories(dir / "data");
    dataFile = dir / "data" / "states.csv";
    std::filesystem::copy_file(kStatesChartData, dataFile, std::filesystem::copy_options::overwrite_existing);
    return dataFile.string();
  }
  std::filesystem::path dataFile;
};

// The "Post Data" dialog: the PID column the states' names and "Farms" the
// one variable, shown.
inline void ChoosePostedFarms(CWnd* d)
{
  auto send = [d](int id, int code) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); };
  static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_PID))->SetCurSel(0);
  send(CPostDlg::IDC_PID, CBN_SELCHANGE);
  auto* available = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_AVAILABLE));
  available->SetSel(-1, FALSE);
  const int farms = RowNamed(available, "Farms", false);
  ASSERT_GE(farms, 0);
  available->SetSel(farms, TRUE);
  send(CPostDlg::IDC_AVAILABLE, LBN_SELCHANGE);
  send(CPostDlg::IDC_ADD, BN_CLICKED);
  auto* variables = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_VARIABLES));
  if (variables->GetCount() == 2) {  // the default first one goes
    variables->SetCurSel(0);
    send(CPostDlg::IDC_VARIABLES, LBN_SELCHANGE);
    send(CPostDlg::IDC_REMOVE, BN_CLICKED);
  }
  ASSERT_EQ(variables->GetCount(), 1);
  variables->SetCurSel(0);
  send(CPostDlg::IDC_VARIABLES, LBN_SELCHANGE);
}

}  // namespace lxtest
