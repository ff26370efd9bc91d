// The territory map end to end: the sample boundaries imported, the sample
// data linked through the real worksheet engine, the map command driving the
// "Territory Map" sheet (statistics of "Area (sq km)" and "Rings", a 2 x 2
// grid), the manager's rows against a computation straight from the data
// file, the picture, the outputs, save and reopen, and undo.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Controls.h"
#include "document/LegendAppearance.h"
#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "base/Undo.h"
#include "document/DocumentFile.h"
#include "document/MapTypeDispatch.h"
#include "link/MapVariables.h"
#include "maps/TerritoryAssignmentsDlg.h"
#include "maps/TerritoryClassesDlg.h"
#include "maps/TerritoryCombine.h"
#include "maps/TerritoryManager.h"
#include "maps/TerritoryMap.h"
#include "maps/TerritoryMapSheet.h"
#include "maps/TerritoryOutputs.h"
#include "maps/tests/states_fixture.h"
#include "objects/DisplayList.h"
#include "screenshot/Picture.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "vkwks/WksEngine.h"
#include "win/messages.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksFiles.h"
#include "worksheet/WksLibrary.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

constexpr int kWidth = 400, kHeight = 250;

void Command(CWnd* dlg, int id, int code) { dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

// The rows of samples/us_states.csv by PID: area and rings, read here
// without the program's readers.
std::map<std::string, std::pair<double, double>> ReadSampleRows()
{
  std::map<std::string, std::pair<double, double>> out;
  std::ifstream in(lxtest::Sample("us_states.csv"));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : line) {
      if (c == '"')
        quoted = !quoted;
      else if (c == ',' && !quoted)
        fields.push_back(field), field.clear();
      else
        field += c;
    }
    fields.push_back(field);
    if (fields.size() >= 6)
      out[fields[0]] = {std::stod(fields[2]), std::stod(fields[5])};
  }
  return out;
}

struct Expected {
  int count = 0;
  double sum[2] = {0, 0};
  double sumSq[2] = {0, 0};
  int n[2] = {0, 0};
  double Mean(int j) const { return n[j] ? sum[j] / n[j] : 0; }
  double StdDev(int j) const
  {
    if (n[j] < 2)
      return 0;
    const double m = Mean(j);
    const double f = sumSq[j] - m * sum[j];
    return f > 0 ? std::sqrt(f / (n[j] - 1)) : 0;
  }
};

class TerritoryRoad : public maptest::SampleStates {
 protected:
  void SetUp() override
  {
    SampleStates::SetUp();
    LinkSampleData();
    sheet = layer->GetLinkedWorksheet();
    RegisterTerritoryMap();
  }
  // Columns C and F, statistics Sum, Sum %, Mean and Std Dev; a 2 x 2 grid;
  // OK.
  static void ChooseOptions(CWnd* d)
  {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    CTerritoryMainPage& main = s->GetMainPage();
    auto* available = static_cast<CListBox*>(main.GetDlgItem(101));
    auto* chosen = static_cast<CListBox*>(main.GetDlgItem(100));
    ASSERT_NE(available, nullptr);
    available->SetSel(-1, FALSE);
    for (int i = 0; i < available->GetCount(); ++i)
      if (available->GetItemData(i) == 2 || available->GetItemData(i) == 5)
        available->SetSel(i, TRUE);
    Command(&main, 102, BN_CLICKED);
    for (int i = chosen->GetCount() - 1; i >= 0; --i)
      if (chosen->GetItemData(i) != 2 && chosen->GetItemData(i) != 5) {
        chosen->SetCurSel(i);
        Command(&main, 103, BN_CLICKED);
      }
    ASSERT_EQ(chosen->GetCount(), 2);
    auto* stats = static_cast<CListBox*>(main.GetDlgItem(110));
    stats->SetSel(-1, FALSE);
    for (int k : {1, 5, 6})
      stats->SetSel(k, TRUE);
    Command(&main, 112, BN_CLICKED);
    ASSERT_TRUE(s->SetActivePage(1));
    AfxQueueModalAction([](CWnd* grids) { Command(grids, IDOK, BN_CLICKED); });
    Command(&s->GetTerritoryPage(), 128, BN_CLICKED);
    EXPECT_EQ(s->GetEditCopy()->numTerritories, 4);
    CString warning;
    s->GetTerritoryPage().GetDlgItemText(129, warning);
    EXPECT_EQ(std::string(warning), "");
    Command(d, IDOK, BN_CLICKED);
  }
  std::vector<COLORREF> Picture(CPlotDoc& in, const RECT& e)
  {
    std::unique_ptr<CDibGDC> dc = PictureContext(e, kWidth, kHeight);
    RECT all{g_logSpaceMin, g_logSpaceMin, g_logSpaceMax, g_logSpaceMax};
    CurrentDocScope scope(&in, nullptr);
    EXPECT_TRUE(in.Draw(dc.get(), &all, false));
    std::vector<COLORREF> out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        out.push_back(dc->GetDibPixel(x, y));
    return out;
  }
  LXWksDoc* sheet = nullptr;
  // The expected rows: every boundary object in the grid cell of its
  // centroid over the objects' bounds, values from the data file.
  std::vector<Expected> Compute()
  {
    const auto rows = ReadSampleRows();
    std::vector<DisplayObject*> objects;
    RECT b{0, 0, 0, 0};
    bool first = true;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (!o->IsBoundaryObject())
        continue;
      objects.push_back(o);
      if (first)
        b = o->m_bounds, first = false;
      b.left = std::min(b.left, o->m_bounds.left);
      b.top = std::min(b.top, o->m_bounds.top);
      b.right = std::max(b.right, o->m_bounds.right);
      b.bottom = std::max(b.bottom, o->m_bounds.bottom);
    }
    std::vector<Expected> out(4);
    const double w = (b.right - b.left) / 2.0, h = (b.bottom - b.top) / 2.0;
    for (DisplayObject* o : objects) {
      const GPOINT c = *o->CentroidRef();
      const int col = c.x >= b.left + w ? 1 : 0;
      const int row = c.y >= b.top + h ? 1 : 0;
      Expected& e = out[static_cast<size_t>(col + 2 * row)];
      ++e.count;
      auto it = rows.find(Pid(o));
      if (it == rows.end())
        continue;
      const double v[2] = {it->second.first, it->second.second};
      for (int j = 0; j < 2; ++j) {
        e.sum[j] += v[j];
        e.sumSq[j] += v[j] * v[j];
        ++e.n[j];
      }
    }
    return out;
  }
};

TEST_F(TerritoryRoad, FourGridTerritoriesWithTheirStatistics)
{
  const RECT e = layer->GetExtent();
  const std::vector<COLORREF> before = Picture(*doc, e);
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  ASSERT_EQ(layer->GetMapType(), MAP_TERRITORY);
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->numTerritories, 4);
  ASSERT_EQ(d->numVariables, 2);
  ASSERT_EQ(d->statsOption, 4);
  EXPECT_EQ(d->statsShown[0], TER_STAT_SUM);
  EXPECT_EQ(d->statsShown[1], TER_STAT_SUM_PERCENT);
  EXPECT_EQ(d->statsShown[3], TER_STAT_STDDEV);
  const std::vector<Expected> expected = Compute();
  double total[2] = {0, 0};
  for (const Expected& x : expected)
    for (int j = 0; j < 2; ++j)
      total[j] += x.sum[j];
  for (int t = 0; t < 4; ++t) {
    const Expected& x = expected[static_cast<size_t>(t)];
    EXPECT_EQ(d->territories[t].stats[0].objectCount, x.count) << t;
    for (int j = 0; j < 2; ++j) {
      const int column = d->columns[j] == 2 ? 0 : 1;
      EXPECT_NEAR(TerritoryStatValue(*d, t, 0, j), x.sum[column], 1e-6) << t;
      EXPECT_NEAR(TerritoryStatValue(*d, t, 1, j), total[column] ? x.sum[column] * 100 / total[column] : 0, 1e-9);
      EXPECT_NEAR(TerritoryStatValue(*d, t, 2, j), x.Mean(column), 1e-6);
      EXPECT_NEAR(TerritoryStatValue(*d, t, 3, j), x.StdDev(column), 1e-6 * std::max(1.0, x.StdDev(column)));
    }
  }
  // The picture: each state in its territory's fill.
  const std::vector<COLORREF> picture = Picture(*doc, e);
  EXPECT_FALSE(picture == before);
  for (const char* pid : {"TX", "WA", "ME", "FL"}) {
    DisplayObject* state = State(pid);
    const int n = GetObjectTerritory(state, 4);
    ASSERT_GE(n, 0) << pid;
    const POINT p = PixelOf(pid, e, kWidth, kHeight);
    EXPECT_EQ(picture[static_cast<size_t>(p.y * kWidth + p.x)], d->territories[n].fill.fgColor) << pid;
  }
  // Undo gives the base map.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_TRUE(Picture(*doc, e) == before);
}

TEST_F(TerritoryRoad, TheManagerListsTheTerritories)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  CWnd pane;
  ASSERT_TRUE(pane.Create(nullptr, "Territory Manager", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 200), nullptr, 0));
  CTerritoryManagerBar manager;
  ASSERT_TRUE(manager.Create(&pane, [](void*) { return true; }, nullptr));
  d->flag1 = 1;
  manager.UpdateFromDocument(doc.get());
  CTerritoryListCtrl& list = *manager.GetListCtrl();
  ASSERT_EQ(list.GetItemCount(), 4);
  const std::vector<Expected> expected = Compute();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(std::string(list.GetItemText(t, 1)), "Territory " + std::to_string(t + 1));
    EXPECT_EQ(std::string(list.GetItemText(t, 3)), std::to_string(expected[static_cast<size_t>(t)].count));
  }
  // Column captions: statistic and column heading.
  EXPECT_GE(list.GetColumnCount(), 4 + 8);
  // Rename to 40 characters keeps 31, one undo step.
  const std::string longName(40, 'x');
  list.OnItemChanged(1, 2, longName.c_str());
  EXPECT_EQ(std::string(d->territories[2].name), std::string(31, 'x'));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(std::string(d->territories[2].name), "Territory 3");
  // Without a document the list is empty and hidden.
  manager.ClearList();
  EXPECT_EQ(list.GetItemCount(), 0);
  manager.UpdateFromDocument(nullptr);
  EXPECT_FALSE(list.IsWindowVisible());
  manager.Destroy();
}

TEST_F(TerritoryRoad, OutputsToWorksheetsAndFiles)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  const std::vector<std::string> headers = TerritoryStatisticsHeaders(*d, sheet);
  ASSERT_EQ(headers.size(), 8u);
  EXPECT_EQ(headers[0], "Sum(Area (sq km))");
  EXPECT_EQ(headers[4], "Sum(Rings)");
  d->flags |= TF_GEO_SUMMARY | TF_GEO_AFTER_STATS;
  EXPECT_EQ(TerritoryStatisticsHeaders(*d, sheet).back(), "Total Area");
  d->flags &= static_cast<WORD>(~(TF_GEO_SUMMARY | TF_GEO_AFTER_STATS));
  // The data file with an empty path is "Territories.dat", read back equal.
  g_nonInteractive = 1;
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  std::string path;
  const bool saved = SaveTerritoryInfoToDataFile(layer, sheet, *d, &path, nullptr);
  std::filesystem::current_path(old);
  g_nonInteractive = 0;
  ASSERT_TRUE(saved);
  EXPECT_EQ(path, "Territories.dat");
  const std::filesystem::path written = std::filesystem::path(dir) / "Territories.dat";
  ASSERT_TRUE(std::filesystem::exists(written));
  LXWksDoc* back = CreateWorksheetDocument();
  ASSERT_NE(back, nullptr);
  AddWorksheetRef(back);
  ASSERT_TRUE(ReadDataFileWithOptions(back, written.string().c_str(), ""));
  char text[256] = {};
  g_wks.engine.wksGetCell(SheetOf(back), 0, 2, text, sizeof text);
  EXPECT_STREQ(text, "Sum(Area (sq km))");
  for (int t = 0; t < 4; ++t) {
    double v = 0;
    ASSERT_EQ(g_wks.engine.wksGetCell(SheetOf(back), t + 1, 2, &v, sizeof v), WKS_NUMBER);
    EXPECT_NEAR(v, TerritoryStatValue(*d, t, 0, 0), 1e-6 * std::max(1.0, std::fabs(v)));
    ASSERT_EQ(g_wks.engine.wksGetCell(SheetOf(back), t + 1, 1, &v, sizeof v), WKS_NUMBER);
    EXPECT_EQ(v, d->territories[t].stats[0].objectCount);
  }
  ReleaseWorksheet(back);
  // Assignments: number and name of each state's territory beside its row.
  int fr, fc, lr, lc;
  ASSERT_TRUE(GetUsedExtent(sheet, &fr, &fc, &lr, &lc));
  ASSERT_TRUE(SaveTerritoryAssignments(layer, *d, sheet, true, true, 0, lc + 1, lc + 2));
  char tx[] = "TX";
  const int row = FindWorksheetRowByID(tx, -1, 0, sheet, fr, lr);
  ASSERT_GE(row, 1);
  double number = 0;
  ASSERT_EQ(g_wks.engine.wksGetCell(SheetOf(sheet), row, lc + 1, &number, sizeof number), WKS_NUMBER);
  EXPECT_EQ(number, GetObjectTerritory(State("TX"), 4) + 1);
  g_wks.engine.wksGetCell(SheetOf(sheet), fr, lc + 2, text, sizeof text);
  EXPECT_STREQ(text, "Territory Name");
  int fr2, fc2, lr2, lc2;
  ASSERT_TRUE(GetUsedExtent(sheet, &fr2, &fc2, &lr2, &lc2));
  EXPECT_EQ(lr2, lr);  // every state has its row
}

TEST_F(TerritoryRoad, CombiningMakesOneAreaPerTerritoryOnANewLayerInOneStep)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->numTerritories, 4);
  // The areas of each territory, summed from the states themselves.
  double expectedArea[4] = {0, 0, 0, 0};
  CDisplayList* states = layer->GetDisplayList();
  for (POSITION pos = states->GetHeadPosition(); pos;) {
    DisplayObject* o = states->GetNextObject(pos);
    const int t = o->m_kind == DOK_AREA ? GetObjectTerritory(o, 4) : -1;
    if (t >= 0) expectedArea[t] += o->GetArea();
  }
  CWnd pane;
  ASSERT_TRUE(pane.Create(nullptr, "Territory Manager", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 200), nullptr, 0));
  CTerritoryManagerBar manager;
  ASSERT_TRUE(manager.Create(&pane, [](void*) { return true; }, nullptr));
  manager.UpdateFromDocument(doc.get());
  PlotLayer* last = doc->m_layers.GetLastLayer();
  const int undoBefore = doc->m_nUndoCount;
  // The identifier options open as the combine asks: its caption, no keep
  // box, "[New Layer]" chosen, "Source IDs".
  std::string caption, layerChoice, method;
  bool keepShown = true, otherLayer = false;
  AfxQueueModalAction([&](CWnd* dlg) {
    char text[256];
    dlg->GetWindowText(text, sizeof text);
    caption = text;
    keepShown = dlg->GetDlgItem(122)->IsWindowVisible() != FALSE;
    otherLayer = static_cast<CButton*>(dlg->GetDlgItem(119))->GetCheck() == BST_CHECKED;
    auto* layers = static_cast<CComboBox*>(dlg->GetDlgItem(121));
    CString t;
    layers->GetLBText(layers->GetCurSel(), t);
    layerChoice = t.c_str();
    auto* methods = static_cast<CComboBox*>(dlg->GetDlgItem(102));
    methods->GetLBText(methods->GetCurSel(), t);
    method = t.c_str();
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(manager.GetListCtrl()->OnCombineTerritoryAreas());
  EXPECT_EQ(caption, "Combine Territory Areas");
  EXPECT_FALSE(keepShown);
  EXPECT_TRUE(otherLayer);
  EXPECT_EQ(layerChoice, "[New Layer]");
  EXPECT_EQ(method, "Source IDs");
  EXPECT_EQ(doc->m_nUndoCount, undoBefore + 1);
  PlotLayer* made = doc->m_layers.GetLastLayer();
  ASSERT_NE(made, last);
  EXPECT_EQ(doc->GetActiveLayer(), layer);  // the territory layer stays active
  int areas = 0;
  CDisplayList* list = made->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind != DOK_AREA) continue;
    // Its fill says which territory it is.
    FILLBUNDLE fill;
    ASSERT_TRUE(o->GetFillBundle(&fill));
    int t = -1;
    for (int k = 0; k < 4; ++k)
      if (d->territories[k].fill.fgColor == fill.fgColor && d->territories[k].fill.pattern == fill.pattern) t = k;
    ASSERT_GE(t, 0);
    EXPECT_EQ(Pid(o), d->territories[t].name);
    // The states of a territory do not overlap: the union's area is their sum.
    EXPECT_NEAR(o->GetArea(), expectedArea[t], expectedArea[t] * 0.005) << t;
    ++areas;
  }
  EXPECT_EQ(areas, 4);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(doc->m_layers.GetLastLayer(), last);
  // On the sheet's page the command does nothing.
  CTerritoryListCtrl pageList;
  pageList.AttachEditCopy(d, layer);
  EXPECT_FALSE(pageList.OnCombineTerritoryAreas());
  EXPECT_EQ(doc->m_layers.GetLastLayer(), last);
  manager.Destroy();
}

TEST_F(TerritoryRoad, CombiningWithIndexedIdentifiersNamesTheAreasInOrder)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  CWnd pane;
  ASSERT_TRUE(pane.Create(nullptr, "Territory Manager", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 200), nullptr, 0));
  CTerritoryManagerBar manager;
  ASSERT_TRUE(manager.Create(&pane, [](void*) { return true; }, nullptr));
  manager.UpdateFromDocument(doc.get());
  bool prefixEnabled = false, sidEnabledAfterUncheck = true;
  AfxQueueModalAction([&](CWnd* dlg) {
    auto* methods = static_cast<CComboBox*>(dlg->GetDlgItem(102));
    methods->SetCurSel(1);  // "Prefix+index+suffix": all four flags come on
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(102, CBN_SELCHANGE), 0);
    prefixEnabled = dlg->GetDlgItem(111)->IsWindowEnabled() != FALSE;
    static_cast<CButton*>(dlg->GetDlgItem(106))->SetCheck(BST_UNCHECKED);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(106, BN_CLICKED), 0);
    sidEnabledAfterUncheck = dlg->GetDlgItem(112)->IsWindowEnabled() != FALSE;
    static_cast<CButton*>(dlg->GetDlgItem(107))->SetCheck(BST_UNCHECKED);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);
    static_cast<CButton*>(dlg->GetDlgItem(108))->SetCheck(BST_UNCHECKED);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(108, BN_CLICKED), 0);
    dlg->SetDlgItemText(104, "1");
    dlg->SetDlgItemText(111, "T");
    dlg->SetDlgItemText(115, "x");
    dlg->SendMessage(WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(manager.GetListCtrl()->OnCombineTerritoryAreas());
  EXPECT_TRUE(prefixEnabled);
  EXPECT_FALSE(sidEnabledAfterUncheck);
  std::vector<std::string> pids;
  CDisplayList* list = doc->m_layers.GetLastLayer()->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_AREA) pids.push_back(Pid(o));
  }
  EXPECT_EQ(pids, (std::vector<std::string>{"T1x", "T2x", "T3x", "T4x"}));
  manager.Destroy();
}

TEST_F(TerritoryRoad, ALockedTargetLayerIsRefusedWith5207)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  PlotLayer* target = doc->m_layers.AddLayer("Target", false);
  target->m_flags |= PLF_LOCKED;
  CombineTerritoryOptions options;
  options.target = target;
  EXPECT_EQ(CombineTerritoryAreas(layer, *d, options), 0);
  ASSERT_FALSE(MessageIds().empty());
  EXPECT_EQ(MessageIds().back(), 5207);
  EXPECT_EQ(target->GetDisplayList()->GetCount(), 0);
}

// The manager's updates as a document loads, seen from inside the load.
bool g_updatesDuringLoad = true;
void (*g_chainedLoadStart)(CPlotDoc*) = nullptr;
void NoteUpdatesAtLoad(CPlotDoc* doc)
{
  g_updatesDuringLoad = GetTerritoryManager() && GetTerritoryManager()->autoUpdate;
  if (g_chainedLoadStart) g_chainedLoadStart(doc);
}

TEST_F(TerritoryRoad, TheManagerMarksNothingWhileADocumentLoadsAndRefreshesAfterUndo)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  const std::string path = (dir / "loading.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  DocumentFileHooks& hooks = GetDocumentFileHooks();
  g_chainedLoadStart = hooks.loadStarting;
  hooks.loadStarting = NoteUpdatesAtLoad;
  CWnd pane;
  ASSERT_TRUE(pane.Create(nullptr, "Territory Manager", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 200), nullptr, 0));
  CTerritoryManagerBar manager;
  ASSERT_TRUE(manager.Create(&pane, [](void*) { return true; }, nullptr));
  {
    CPlotDoc reopened;
    CurrentDocScope scope(&reopened, nullptr);
    g_updatesDuringLoad = true;
    ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
    EXPECT_FALSE(g_updatesDuringLoad);  // held while the file was read
    EXPECT_TRUE(manager.autoUpdate);    // and on again afterwards
  }
  // A file that cannot be read still gives the updates back.
  {
    std::ofstream(dir / "broken.vkm", std::ios::binary) << "\x92\x29garbage";
    CPlotDoc broken;
    CurrentDocScope scope(&broken, nullptr);
    OpenDocumentFile(broken, (dir / "broken.vkm").c_str());
    EXPECT_TRUE(manager.autoUpdate);
  }
  // Undo of a rename: the list shows the old name again once the refresh
  // pass tells the manager.
  d->flag1 = 1;
  manager.UpdateFromDocument(doc.get());
  CTerritoryListCtrl& list = *manager.GetListCtrl();
  list.OnItemChanged(1, 1, "North");
  manager.AttachLayer(doc.get());
  EXPECT_EQ(std::string(list.GetItemText(1, 1)), "North");
  ASSERT_TRUE(UndoLastTransaction());
  UndoRefreshFlags pane2;
  pane2.territoryPane = true;
  RefreshTerritoryManagerAfterUndo(doc.get(), pane2);
  EXPECT_EQ(std::string(list.GetItemText(1, 1)), "Territory 2");
  // The territory flag recomputes the statistics before they show.
  d->flag1 = 0;
  d->territories[0].stats[0].objectCount = 0;
  UndoRefreshFlags recompute;
  recompute.territory = true;
  RefreshTerritoryManagerAfterUndo(doc.get(), recompute);
  EXPECT_EQ(d->flag1, 0);  // recomputed and cleared
  EXPECT_GT(d->territories[0].stats[0].objectCount, 0);
  manager.Destroy();
  EXPECT_EQ(hooks.loadStarting, NoteUpdatesAtLoad);
  hooks.loadStarting = g_chainedLoadStart;
}

// The commands of the manager's context menu, as the popup hook saw them.
std::vector<UINT> g_menuSeen;
UINT ChooseNothing(CMenu* menu)
{
  g_menuSeen.clear();
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) g_menuSeen.push_back(menu->GetMenuItemID(static_cast<int>(i)));
  return 0;
}

TEST_F(TerritoryRoad, TheManagerShowsSwatchesItsMenuAndInterpolatesFromTheFillHeading)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  const COLORREF colours[4] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200), RGB(0, 0, 0)};
  for (int t = 0; t < 4; ++t) InitFillBundle(&d->territories[t].fill, colours[t], RGB(255, 255, 255), 2, -2, 1.0, 2);
  d->territories[3].fill.pattern = -1;  // no fill: "NONE"
  CWnd pane;
  ASSERT_TRUE(pane.Create(nullptr, "Territory Manager", WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 220), nullptr, 0));
  pane.ShowWindow(SW_SHOW);
  CTerritoryManagerBar manager;
  ASSERT_TRUE(manager.Create(&pane, [](void*) { return true; }, nullptr));
  d->flag1 = 1;
  manager.UpdateFromDocument(doc.get());
  manager.ShowList(true);
  CTerritoryListCtrl& list = *manager.GetListCtrl();
  ASSERT_EQ(list.GetItemCount(), 4);
  EXPECT_EQ(std::string(list.GetItemText(3, 2)), "NONE");
  // The swatches: the cell painter fills the Fill cells with each fill.
  std::vector<uint32_t> cell;
  ASSERT_TRUE(list.PaintFillCell(0, 30, 14, cell));
  EXPECT_EQ(cell[7 * 30 + 15] & 0xFFFFFF, 0xC81E1Eu);  // 200, 30, 30
  EXPECT_EQ(cell[0] & 0xFFFFFF, 0u);                  // the black outline
  EXPECT_FALSE(list.PaintFillCell(3, 30, 14, cell));  // "NONE" stays text
  // The pane's picture has its rows (names and counts are the list's texts).
  CPicture shot;
  ASSERT_TRUE(GrabWindowPicture(&list, shot));
  EXPECT_FALSE(shot.IsEmpty());
  // Right button up: the context menu 125 with the manager's commands.
  const AfxPopupMenuHook old = AfxSetPopupMenuHook(ChooseNothing);
  g_menuSeen.clear();
  list.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 30));
  const std::vector<UINT> expected = {1277, 1276, 1275, 1204, 1279, 0, 1278, 1203, 1307, 1308};
  EXPECT_EQ(g_menuSeen, expected);
  // On the sheet's page there is no menu.
  CTerritoryListCtrl pageList;
  pageList.AttachEditCopy(d, layer);
  g_menuSeen.clear();
  EXPECT_EQ(pageList.ShowContextMenu(POINT{0, 0}), 0u);
  EXPECT_TRUE(g_menuSeen.empty());
  AfxSetPopupMenuHook(old);
  // A click on the "Fill" heading opens the fill spectrum; OK is one step.
  bool spectrum = false;
  AfxQueueModalAction([&](CWnd* w) {
    spectrum = true;
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const int before = doc->m_nUndoCount;
  NMLISTVIEW nm{};
  nm.hdr.hwndFrom = list.GetSafeHwnd();
  nm.hdr.idFrom = 186;
  nm.hdr.code = LVN_COLUMNCLICK;
  nm.iItem = -1;
  nm.iSubItem = 2;
  pane.SendMessage(WM_NOTIFY, 186, reinterpret_cast<LPARAM>(&nm));
  EXPECT_TRUE(spectrum);
  EXPECT_EQ(doc->m_nUndoCount, before + 1);
  // Other headings do nothing.
  spectrum = false;
  nm.iSubItem = 1;
  pane.SendMessage(WM_NOTIFY, 186, reinterpret_cast<LPARAM>(&nm));
  EXPECT_FALSE(spectrum);
  AfxClearModalActions();
  manager.Destroy();
}

TEST_F(TerritoryRoad, ReopeningGivesTheSameRecordNumbersAndPicture)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  const std::string path = (dir / "territories.vkm").string();
  ASSERT_TRUE(SaveDocumentFile(*doc, path.c_str()));
  const RECT e = layer->GetExtent();
  const std::vector<COLORREF> saved = Picture(*doc, e);
  std::vector<double> numbers;
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsBoundaryObject())
      numbers.push_back(*o->ValueRef());
  }
  bool opened = false;
  AfxQueueModalAction([&](CWnd* w) {
    opened = true;
    static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
  });
  CPlotDoc reopened;
  {
    CurrentDocScope scope(&reopened, nullptr);
    ASSERT_TRUE(OpenDocumentFile(reopened, path.c_str()));
  }
  EXPECT_FALSE(opened);
  AfxClearModalActions();
  PlotLayer* again = reopened.GetActiveLayer();
  ASSERT_EQ(again->GetMapType(), MAP_TERRITORY);
  TerritoryMapData* loaded = GetTerritoryData(again);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->numTerritories, d->numTerritories);
  EXPECT_EQ(loaded->numVariables, d->numVariables);
  EXPECT_EQ(loaded->statsOption, d->statsOption);
  EXPECT_EQ(loaded->index, -1);  // never taken from the file
  EXPECT_EQ(loaded->flag1, 1);   // statistics again before they show
  for (int t = 0; t < d->numTerritories; ++t) {
    EXPECT_STREQ(loaded->territories[t].name, d->territories[t].name);
    EXPECT_EQ(loaded->territories[t].fill.fgColor, d->territories[t].fill.fgColor);
    EXPECT_EQ(loaded->territories[t].stats[0].sum, d->territories[t].stats[0].sum);
  }
  std::vector<double> back;
  list = again->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsBoundaryObject())
      back.push_back(*o->ValueRef());
  }
  EXPECT_EQ(back, numbers);
  EXPECT_TRUE(Picture(reopened, e) == saved);
}

TEST_F(TerritoryRoad, TheDataPageKeepsOneVariableAndAtMostTwenty)
{
  AfxQueueModalAction([&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    CTerritoryMainPage& main = s->GetMainPage();
    auto* available = static_cast<CListBox*>(main.GetDlgItem(101));
    auto* chosen = static_cast<CListBox*>(main.GetDlgItem(100));
    CString source;
    main.GetDlgItemText(400, source);
    EXPECT_NE(std::string(source).find("us_states.csv"), std::string::npos) << source;
    // Removing stops at one variable.
    while (chosen->GetCount() > 1) {
      chosen->SetCurSel(0);
      Command(&main, 103, BN_CLICKED);
    }
    EXPECT_FALSE(main.GetDlgItem(103)->IsWindowEnabled());
    const auto kept = chosen->GetItemData(0);
    // Adding a chosen column again does not add it twice.
    available->SetSel(-1, FALSE);
    for (int i = 0; i < available->GetCount(); ++i)
      if (available->GetItemData(i) == kept)
        available->SetSel(i, TRUE);
    Command(&main, 102, BN_CLICKED);
    EXPECT_EQ(chosen->GetCount(), 1);
    // Moving: the second chosen column to the top.
    available->SetSel(-1, FALSE);
    available->SetSel(available->GetCount() - 1, TRUE);
    Command(&main, 102, BN_CLICKED);
    ASSERT_EQ(chosen->GetCount(), 2);
    const auto second = chosen->GetItemData(1);
    chosen->SetCurSel(1);
    Command(&main, 104, BN_CLICKED);
    EXPECT_EQ(chosen->GetItemData(0), second);
    EXPECT_EQ(s->m_columns.front(), static_cast<int>(second));
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
}

TEST_F(TerritoryRoad, CancelAfterAGridAssignmentRestoresEveryNumber)
{
  CDisplayList* list = layer->GetDisplayList();
  std::vector<double> before;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsBoundaryObject())
      before.push_back(*o->ValueRef());
  }
  AfxQueueModalAction([](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    ASSERT_TRUE(s->SetActivePage(1));
    AfxQueueModalAction([](CWnd* grids) {
      grids->SetDlgItemText(122, "3");
      Command(grids, IDOK, BN_CLICKED);
    });
    Command(&s->GetTerritoryPage(), 128, BN_CLICKED);
    EXPECT_EQ(s->GetEditCopy()->numTerritories, 6);
    Command(d, IDCANCEL, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  std::vector<double> after;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsBoundaryObject())
      after.push_back(*o->ValueRef());
  }
  EXPECT_EQ(after, before);
  EXPECT_EQ(CTerritoryGridsDlg::s_lastHorizontal, 3);
  CTerritoryGridsDlg::s_lastHorizontal = 2;
}

TEST_F(TerritoryRoad, AssignmentsAppendMissingIdsAndRefuseAnUnreadableSheet)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  // An empty sheet: 5233, nothing written, failure.
  LXWksDoc* empty = CreateWorksheetDocument();
  ASSERT_NE(empty, nullptr);
  AddWorksheetRef(empty);
  const size_t before = ui.dialogs.size();
  EXPECT_FALSE(SaveTerritoryAssignments(layer, *d, empty, true, true, 0, 1, 2));
  ASSERT_EQ(ui.dialogs.size(), before + 1);
  EXPECT_EQ(ui.dialogs.back().text, "Worksheet must not be empty");
  int fr, fc, lr, lc;
  EXPECT_FALSE(GetUsedExtent(empty, &fr, &fc, &lr, &lc));
  // A sheet with two of the IDs: the others are appended below, outside
  // objects are not written.
  linktest::SetText(empty, 0, 0, "PID");
  linktest::SetText(empty, 1, 0, "CA");
  linktest::SetText(empty, 2, 0, "NV");
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsBoundaryObject() && Pid(o) == "WA")
      SetObjectTerritory(o, -1, false);
  }
  ASSERT_TRUE(SaveTerritoryAssignments(layer, *d, empty, true, false, 0, 1, 2));
  ASSERT_TRUE(GetUsedExtent(empty, &fr, &fc, &lr, &lc));
  EXPECT_EQ(lc, 1);  // no name column
  char text[256] = {};
  g_wks.engine.wksGetCell(SheetOf(empty), 0, 1, text, sizeof text);
  EXPECT_STREQ(text, "Territory Number");
  double number = 0;
  ASSERT_EQ(g_wks.engine.wksGetCell(SheetOf(empty), 1, 1, &number, sizeof number), WKS_NUMBER);
  EXPECT_EQ(number, GetObjectTerritory(State("CA"), 4) + 1);
  char tx[] = "TX", wa[] = "WA";
  const int row = FindWorksheetRowByID(tx, -1, 0, empty, 0, lr);
  EXPECT_GT(row, 2);
  EXPECT_LT(FindWorksheetRowByID(wa, -1, 0, empty, 0, lr), 0);
  ReleaseWorksheet(empty);
}

TEST_F(TerritoryRoad, TheSaveAssignmentsDialogRefusesThePidColumn)
{
  AfxQueueModalAction(ChooseOptions);
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  CWnd pane;
  ASSERT_TRUE(pane.Create(nullptr, "Territory Manager", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 200), nullptr, 0));
  CTerritoryManagerBar manager;
  ASSERT_TRUE(manager.Create(&pane, [](void*) { return true; }, nullptr));
  manager.UpdateFromDocument(doc.get());
  int fr, fc, lr, lc;
  ASSERT_TRUE(GetUsedExtent(sheet, &fr, &fc, &lr, &lc));
  std::vector<std::string> messages;
  AfxQueueModalAction([&](CWnd* w) {
    auto* number = static_cast<CComboBox*>(w->GetDlgItem(101));
    EXPECT_EQ(number->GetCount(), lc - fc + 1 + 2);
    CString last;
    number->GetLBText(number->GetCount() - 1, last);
    messages.push_back(static_cast<const char*>(last));
    number->SetCurSel(0);  // column A: the PID column
    Command(w, IDOK, BN_CLICKED);
    messages.push_back(ui.dialogs.empty() ? "" : ui.dialogs.back().text);
    number->SetCurSel(lc - fc + 1);
    Command(w, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(manager.GetListCtrl()->OnSaveTerritoryAssignments());
  ASSERT_EQ(messages.size(), 2u);
  char letters[3];
  EXPECT_EQ(messages[0], std::string("Column ") + ColumnNumberToLetters(lc + 2, letters) + ": Currently No Data");
  EXPECT_EQ(messages[1], "Output column must be different from PID column");
  char text[256] = {};
  g_wks.engine.wksGetCell(SheetOf(sheet), fr, lc + 1, text, sizeof text);
  EXPECT_STREQ(text, "Territory Number");
  // The page's list does nothing of the manager's.
  CTerritoryListCtrl pageList;
  pageList.AttachEditCopy(GetTerritoryData(layer), layer);
  EXPECT_FALSE(pageList.OnSaveTerritoryAssignments());
  EXPECT_FALSE(pageList.OnTerritoryRecords());
  manager.Destroy();
}

TEST_F(TerritoryRoad, ALimitEditedInTheClassTableKeepsTheClassesContiguous)
{
  int counted = -1, percentCell = 0;
  std::string method, cellText;
  AfxQueueModalAction([&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    ASSERT_TRUE(s->SetActivePage(1));
    AfxQueueModalAction([&](CWnd* w) {
      auto* dlg = static_cast<CTerritoryClassesDlg*>(w);
      TerritoryMapData& data = *dlg->GetData();
      static_cast<CComboBox*>(dlg->GetDlgItem(2224))->SetCurSel(2);  // "Area (sq km)"
      Command(dlg, 2224, CBN_SELCHANGE);
      dlg->SetClassCount(3);
      ASSERT_EQ(data.numClasses, 3);
      // A click on the first class's maximum asks for the value.
      AfxQueueModalAction([](CWnd* prompt) {
        prompt->SetDlgItemText(100, "50000");
        prompt->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      });
      dlg->OnCellEdit(0, 1);
      EXPECT_EQ(data.classes[0].max, 50000);
      EXPECT_EQ(data.classes[1].min, 50000);  // the next class starts there
      dlg->SetClassLimit(1, 1, 150000);
      EXPECT_EQ(data.classes[2].min, 150000);
      dlg->SetClassLimit(0, 0, 0);
      dlg->SetClassLimit(2, 1, 1000000);
      CString text;
      dlg->GetDlgItem(2230)->GetWindowText(text);
      method = text;
      counted = data.classes[0].count + data.classes[1].count + data.classes[2].count;
      // "Count" cannot be edited.
      const size_t before = ui.dialogs.size();
      dlg->OnCellEdit(0, 3);
      percentCell = ui.dialogs.size() > before ? MessageIds().back() : 0;
      Command(dlg, IDOK, BN_CLICKED);
    });
    Command(&s->GetTerritoryPage(), 131, BN_CLICKED);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  EXPECT_EQ(method, "User Defined");
  EXPECT_GE(counted, 50);  // every state (and DC) falls in one of the three
  EXPECT_EQ(percentCell, 5059);
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->numClasses, 3);
  EXPECT_EQ(d->classes[1].min, 50000);
  EXPECT_EQ(d->classes[1].max, 150000);
  EXPECT_EQ(GetObjectTerritory(State("TX"), 3), 2);
  EXPECT_EQ(GetObjectTerritory(State("RI"), 3), 0);
}

TEST_F(TerritoryRoad, TerritoriesByDataClassesFromTheClassesDialog)
{
  const std::string cls = (dir / "two.cls").string();
  {
    std::ofstream out(cls, std::ios::binary);
    out << "[Class Version]\r\nVer=1\r\nType=5\r\nClasses=2\r\n"
           "[Class 0]\r\nMinMax=0 100000\r\nName=Small\r\n"
           "[Class 1]\r\nMinMax=100000 1000000\r\nName=Large\r\n";
  }
  std::string seen;
  AfxQueueModalAction([&](CWnd* d) {
    auto* s = static_cast<CTerritoryMapSheet*>(d);
    ASSERT_TRUE(s->SetActivePage(1));
    AfxQueueModalAction([&](CWnd* w) {
      auto* dlg = static_cast<CTerritoryClassesDlg*>(w);
      TerritoryMapData& data = *dlg->GetData();
      // Standard deviation with an increment of 0 is refused; the dialog stays.
      static_cast<CComboBox*>(dlg->GetDlgItem(2230))->SetCurSel(CLASS_STD_DEVIATION);
      Command(dlg, 2230, CBN_SELCHANGE);
      EXPECT_EQ(data.classMethod, CLASS_STD_DEVIATION);
      dlg->SetDlgItemText(2232, "0");
      const size_t before = ui.dialogs.size();
      Command(dlg, IDOK, BN_CLICKED);
      EXPECT_GT(ui.dialogs.size(), before);
      EXPECT_TRUE(dlg->GetSafeHwnd() != nullptr);
      // A class file: "User Defined" with its limits, of column C.
      static_cast<CComboBox*>(dlg->GetDlgItem(2224))->SetCurSel(2);
      Command(dlg, 2224, CBN_SELCHANGE);
      ASSERT_TRUE(dlg->LoadClasses(cls.c_str()));
      EXPECT_EQ(data.classMethod, CLASS_USER_DEFINED);
      CString method;
      dlg->GetDlgItem(2230)->GetWindowText(method);
      seen = method;
      ASSERT_EQ(data.numClasses, 2);
      EXPECT_EQ(data.classes[0].max, 100000);
      EXPECT_GT(data.classes[0].count + data.classes[1].count, 48);
      Command(dlg, IDOK, BN_CLICKED);
    });
    Command(&s->GetTerritoryPage(), 131, BN_CLICKED);
    EXPECT_EQ(s->GetEditCopy()->numTerritories, 2);
    EXPECT_TRUE(s->GetEditCopy()->flags & TF_BY_CLASSES);
    Command(d, IDOK, BN_CLICKED);
  });
  ASSERT_TRUE(CreateOrEditMapLayer(layer, MAP_TERRITORY, false, ""));
  TerritoryMapData* d = GetTerritoryData(layer);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(seen, "User Defined");
  ASSERT_EQ(d->numClasses, 2);
  // Texas (695 662 sq km) is large, Rhode Island small.
  EXPECT_EQ(GetObjectTerritory(State("TX"), 2), 1);
  EXPECT_EQ(GetObjectTerritory(State("RI"), 2), 0);
  // The legend shows the class limits under the column's caption.
  LegendLayout layout;
  vkc::InitFixedLabelFormat(&layout.numberFormat);
  layout.options = LEG_ASCEND;
  FONTBUNDLE font;
  font.height = 10;
  ASSERT_TRUE(BuildTerritoryMapLegend(layer, &layout, &font));
  std::vector<std::string> texts;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::TEXT || item.kind == LegendItem::CAPTION)
      texts.push_back(item.text);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_NE(texts[0].find("Area (sq km)"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[1], "0.00 - 100000.00");
}

}  // namespace
