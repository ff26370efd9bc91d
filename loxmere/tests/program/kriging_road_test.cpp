// Kriging, the gridding method the shipped settings remember, in the
// program's real windows off screen: the sample states imported and their
// table linked, then the vector and gradient maps made from their sheets
// with the method they open with. The states' centroids are gridded, or the
// program says why it cannot grid them; nothing escapes the command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "linkcommands/LinkCommands.h"
#include "maps/GradientMap.h"
#include "maps/GradientMapSheet.h"
#include "maps/GridDriver.h"
#include "maps/VectorMap.h"
#include "mapsheets/VectorMapSheet.h"
#include "mapview/DrawThread.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "program_fixture.h"
#include "thematic/GridMapRecords.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

std::string SamplePath(const char* name) { return std::string(LX_SOURCE_DIR) + "/samples/" + name; }

std::string Caption(CWnd* w)
{
  CString text;
  w->GetWindowText(text);
  return static_cast<const char*>(text);
}

void Command(CWnd* w, int id, int code = BN_CLICKED) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

CComboBox* Combo(CWnd* page, int id) { return static_cast<CComboBox*>(page->GetDlgItem(id)); }

// The entry of a column list whose text ends with the heading given.
void ChooseColumn(CWnd* page, int id, const char* heading)
{
  CComboBox* combo = Combo(page, id);
  ASSERT_NE(combo, nullptr);
  for (int i = 0; i < combo->GetCount(); ++i) {
    CString text;
    combo->GetLBText(i, text);
    const std::string item = static_cast<const char*>(text);
    if (item.size() >= std::strlen(heading) &&
        item.compare(item.size() - std::strlen(heading), std::string::npos, heading) == 0) {
      combo->SetCurSel(i);
      Command(page, id, CBN_SELCHANGE);
      return;
    }
  }
  ADD_FAILURE() << "no column " << heading;
}

std::vector<std::string> g_boxes;
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text ? text : "");
  return IDOK;
}

constexpr int kMethodList = 2147;  // the gridding page's method list
constexpr int kGridPage = 1;       // "Gridding", after "Data"

class KrigingRoad : public lxtest::ProgramFixture {
 protected:
  // The program's own default settings beside it, as it is installed.
  void BeforeStart() override
  {
    std::filesystem::copy_file(std::string(LX_SOURCE_DIR) + "/loxmere/resources/data/map.set", programDir / "map.set",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    g_boxes.clear();
    oldHook = AfxSetMessageBoxHook(&RecordBox);
    ImportStates();
  }
  void TearDown() override
  {
    AfxClearModalActions();
    ProgramFixture::TearDown();  // a changed table's question answered too
    AfxSetMessageBoxHook(oldHook);
    SetProgramFolderForLoader(nullptr);
  }
  // File > Import of the sample states, then File > Load Data with their
  // table, linked by its first column.
  void ImportStates()
  {
    AfxQueueModalAction([&](CWnd* d) {
      auto* files = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(files, nullptr) << Caption(d);
      files->SetFileNameText(SamplePath("us_states.shp").c_str());
      files->Accept();
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1000));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    AfxQueueModalAction([&](CWnd* d) {
      auto* files = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(files, nullptr) << Caption(d);
      files->SetFileNameText(SamplePath("us_states.csv").c_str());
      files->Accept();
    });
    AfxQueueModalAction([&](CWnd* d) { Command(d, IDOK); });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1002));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  }
  // Every message the program showed, in the dialogs and the message boxes.
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> all = g_boxes;
    for (const auto& m : ui.dialogs)
      all.push_back(m.text);
    return all;
  }
  // A Map menu command whose sheet the action answers; an exception out of
  // the command is a failure of its own.
  void MapCommand(UINT id, AfxModalAction sheet)
  {
    AfxQueueModalAction(std::move(sheet));
    try {
      EXPECT_TRUE(frame->MenuBar().ChooseMenuItem("Map", id));
      AfxPumpMessages();
      WaitForDrawThreads();
      AfxPumpMessages();
    } catch (...) {
      ADD_FAILURE() << "an exception escaped the Map command " << id;
      AfxClearModalActions();
    }
    EXPECT_EQ(AfxPendingModalActions(), 0u);
  }
  // The sheet's gridding page shows the remembered method, Kriging.
  static void ExpectKriging(CPropertySheet* sheet)
  {
    sheet->SetActivePage(kGridPage);
    CWnd* grid = sheet->GetPage(kGridPage);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->GetDlgItem(kMethodList), nullptr);
    EXPECT_EQ(Combo(grid, kMethodList)->GetCurSel(), GRID_METHOD_KRIGING);
  }
  // OK on the sheet; one that stays open is a failure and is cancelled.
  static void PressOK(CWnd* sheet)
  {
    Command(sheet, IDOK);
    if (sheet->GetSafeHwnd() && sheet->IsWindowVisible()) {
      ADD_FAILURE() << "the sheet stayed open after OK";
      Command(sheet, IDCANCEL);
    }
  }
  // Map > Vector Map on "Area (sq km)" with the method the sheet opens with.
  void VectorOnArea()
  {
    MapCommand(1094, [&](CWnd* d) {
      auto* sheet = dynamic_cast<CPropertySheet*>(d);
      ASSERT_NE(sheet, nullptr) << Caption(d);
      sheet->SetActivePage(0);
      ChooseColumn(sheet->GetPage(0), 100, "Area (sq km)");
      ExpectKriging(sheet);
      PressOK(d);
    });
  }
  // Map > Gradient Map on "Area (sq km)" with the method the sheet opens with.
  void GradientOnArea()
  {
    MapCommand(1090, [&](CWnd* d) {
      auto* sheet = dynamic_cast<CGradientMapSheet*>(d);
      ASSERT_NE(sheet, nullptr) << Caption(d);
      sheet->SetActivePage(0);
      ChooseColumn(sheet->GetPage(0), 100, "Area (sq km)");
      ExpectKriging(sheet);
      PressOK(d);
    });
  }

  // A number typed into a cell of the linked table's window (File >
  // WorkSheet), the entry ended.
  void EditCell(const char* id, int column, double value)
  {
    LXWksDoc* worksheet = layer->GetLinkedWorksheet();
    char text[16];
    std::snprintf(text, sizeof text, "%s", id);
    const int row = FindWorksheetRowByID(text, -1, 0, worksheet, 0, -1);
    ASSERT_GE(row, 0) << id;
    CMDIChildWnd* sheetFrame = windows.worksheets->GetDocumentFrame(worksheet);
    if (!sheetFrame) {
      ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1003));  // WorkSheet
      AfxPumpMessages();
      sheetFrame = windows.worksheets->GetDocumentFrame(worksheet);
    }
    ASSERT_NE(sheetFrame, nullptr);
    CView* sheetView = sheetFrame->GetActiveView();
    ASSERT_TRUE(sheetView && sheetView->IsKindOf(RUNTIME_CLASS(CLinkedWksView)));
    ASSERT_TRUE(g_wks.engine.wksSetActiveCell(sheetView->GetSafeHwnd(), row, column));
    ASSERT_TRUE(g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), row, column, &value, WKS_NUMBER));
    int32_t success = 1;
    try {
      static_cast<CLinkedWksView*>(sheetView)->OnEngineNotify(WKSN_END_ENTRY, &success);
      AfxPumpMessages();
      WaitForDrawThreads();
      AfxPumpMessages();
    } catch (...) {
      ADD_FAILURE() << "an exception escaped the edit of the table";
    }
  }

  PlotLayer* layer = nullptr;
  AfxMessageBoxHook oldHook = nullptr;
};

constexpr int kAreaColumn = 2;  // "Area (sq km)"

// The vector map of the states' areas with the remembered Kriging: the 49
// centroids are kriged into the surface whose slopes the arrows show, and
// nothing is said.
TEST_F(KrigingRoad, VectorMapOfTheStatesWithTheRememberedKrigingGridsTheirCentroids)
{
  VectorOnArea();
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* rec = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.method, GRID_METHOD_KRIGING);
  ASSERT_NE(rec->grid1.GetData(), nullptr);
  ASSERT_NE(rec->grid2.GetData(), nullptr);
  EXPECT_GT(rec->grid1.GetNRow(), 1);
  EXPECT_GT(rec->grid1.GetNCol(), 1);
  EXPECT_LT(rec->grid2.GetZMin(), rec->grid2.GetZMax()) << "the slopes vary over the states";
}

// The gradient map of the states' areas with the remembered Kriging grids
// them too.
TEST_F(KrigingRoad, GradientMapOfTheStatesWithTheRememberedKrigingGridsTheirCentroids)
{
  GradientOnArea();
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  ASSERT_EQ(layer->GetMapType(), MAP_GRADIENT);
  const auto* rec = dynamic_cast<const GradientMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->source.method, GRID_METHOD_KRIGING);
  ASSERT_NE(rec->source.grid.GetData(), nullptr);
  EXPECT_LT(rec->source.grid.GetZMin(), rec->source.grid.GetZMax());
}

// An edit of the map's column in the linked table krigs the states again:
// the vector map takes the new surface, and nothing is said.
TEST_F(KrigingRoad, AnEditOfTheKrigedColumnKrigsTheStatesAgain)
{
  VectorOnArea();
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* before = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(before->grid2.HasNodes());
  const double steepest = before->grid2.GetZMax();
  EditCell("TX", kAreaColumn, 20000000);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* after = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->source.method, GRID_METHOD_KRIGING);
  ASSERT_TRUE(after->grid2.HasNodes());
  EXPECT_GT(after->grid2.GetZMax(), steepest) << "a far larger Texas makes steeper slopes";
}

// A gridding that cannot be done: the same sheet again with the areas
// limited to the two smallest (the District and Rhode Island) says why and
// stays open; Cancel leaves the vector map made before as it was.
TEST_F(KrigingRoad, AVectorMapThatCannotBeKrigedSaysWhyAndLeavesTheMapAsItWas)
{
  VectorOnArea();
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* before = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(before, nullptr);
  ASSERT_TRUE(before->grid2.HasNodes());
  const int rows = before->grid2.GetNRow(), columns = before->grid2.GetNCol();
  const double low = before->grid2.GetZMin(), high = before->grid2.GetZMax();
  g_boxes.clear();
  ui.dialogs.clear();
  bool stayedOpen = false;
  MapCommand(1094, [&](CWnd* d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(d);
    ASSERT_NE(sheet, nullptr) << Caption(d);
    sheet->SetActivePage(0);
    CWnd* data = sheet->GetPage(0);
    ChooseColumn(data, 100, "Area (sq km)");
    data->CheckDlgButton(105, 1);  // "U&ser defined"
    Command(data, 105);
    data->SetDlgItemText(107, "0");
    Command(data, 107, EN_KILLFOCUS);
    data->SetDlgItemText(109, "5000");
    Command(data, 109, EN_KILLFOCUS);
    ExpectKriging(sheet);
    Command(d, IDOK);
    stayedOpen = d->GetSafeHwnd() && d->IsWindowVisible();
    if (stayedOpen)
      Command(d, IDCANCEL);
  });
  EXPECT_TRUE(stayedOpen) << "the sheet closed on data it could not grid";
  const std::vector<std::string> shown = Messages();
  ASSERT_FALSE(shown.empty()) << "nothing was said";
  EXPECT_EQ(shown.front(), "Insufficient data (3 or more boundary objects required)");
  ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
  const auto* after = dynamic_cast<const VectorMapData*>(layer->GetMapTypeData());
  ASSERT_NE(after, nullptr);
  ASSERT_TRUE(after->grid2.HasNodes());
  EXPECT_EQ(after->grid2.GetNRow(), rows);
  EXPECT_EQ(after->grid2.GetNCol(), columns);
  EXPECT_EQ(after->grid2.GetZMin(), low);
  EXPECT_EQ(after->grid2.GetZMax(), high);
}

}  // namespace
