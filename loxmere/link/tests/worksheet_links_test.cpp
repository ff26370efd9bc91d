// Links of layers to worksheets: shared worksheets and their counts, data
// files relinked from a search folder, reloads, unlink and undo, failed
// reads, and the updates of linked layers in two documents.
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/UndoEntries.h"
#include "document/LayerRecords.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"

namespace fs = std::filesystem;

namespace {

const std::string kStates = std::string(LX_SOURCE_DIR) + "/samples/us_states.csv";

class WorksheetLinksTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    saved = GetPlotLayerServices();
    InstallLinkServices();
  }
  void TearDown() override
  {
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    ClearDocumentUndo(doc.get());
    for (PlotLayer* l : {layer, second})
      if (l)
        l->ReleaseWorksheets(false);
    LinkFixture::TearDown();
    GetPlotLayerServices() = saved;
    GetLayerRecordHooks() = LayerRecordHooks();
    SetDataFileReader(nullptr);
    SetWorksheetChangeHandler(nullptr);
  }
  bool Link(PlotLayer* l, std::string path, const char* folder = nullptr)
  {
    char buf[kDataPathSize];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    bool ok = LinkDataFileToLayer(l, nullptr, buf, "", folder, false);
    lastPath = buf;
    return ok;
  }
  std::string WriteFile(const std::string& name, const std::string& text)
  {
    std::string p = (fs::path(dir) / name).string();
    std::ofstream(p) << text;
    return p;
  }
  PlotLayerServices saved;
  PlotLayer* second = nullptr;
  std::string lastPath;
};

TEST_F(WorksheetLinksTest, TwoLayersLoadingOneFileShareOneWorksheet)
{
  second = Layers().AddLayer("Second", false);
  ASSERT_TRUE(Link(layer, kStates));
  ASSERT_TRUE(Link(second, kStates));
  ASSERT_NE(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(layer->m_pWorksheet, second->m_pWorksheet);
  EXPECT_EQ(GetWorksheetRefCount(layer->m_pWorksheet), 2);
  EXPECT_EQ(CountWorksheetLinks(layer->m_pWorksheet), 2);
  EXPECT_EQ(OpenWorksheets().size(), 1u) << "the second layer reads nothing";
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 4, 0), "CA");
  EXPECT_STREQ(layer->m_dataPath, kStates.c_str());
  EXPECT_EQ(FindDataLayerOfWorksheet(nullptr, second->m_pWorksheet, nullptr), layer);
  EXPECT_EQ(FindWorksheetDocument(layer->m_pWorksheet), doc.get());
  // one layer lets go: the other keeps it
  LXWksDoc* ws = layer->m_pWorksheet;
  layer->ReleaseWorksheets(false);
  EXPECT_EQ(GetWorksheetRefCount(ws), 1);
  EXPECT_EQ(second->m_pWorksheet, ws);
}

TEST_F(WorksheetLinksTest, AFileMissingAtItsPathIsRelinkedFromTheSearchFolder)
{
  std::string copy = (fs::path(dir) / "us_states.csv").string();
  fs::copy_file(kStates, copy);
  ui.dialogs.clear();
  ASSERT_TRUE(Link(layer, "/no/such/folder/us_states.csv", dir.c_str()));
  EXPECT_TRUE(ui.dialogs.empty()) << "no question";
  EXPECT_EQ(lastPath, copy);
  char stored[256];
  GetWorksheetPath(layer->m_pWorksheet, stored, sizeof stored);
  EXPECT_EQ(std::string(stored), copy);
  // missing everywhere: question 5139, the path emptied, no link
  PlotLayer* other = second = Layers().AddLayer("Other", false);
  EXPECT_FALSE(Link(other, "/no/such/folder/gone.csv", dir.c_str()));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Unable to locate linked data file /no/such/folder/gone.csv"), std::string::npos);
  EXPECT_EQ(lastPath, "");
  EXPECT_EQ(other->m_pWorksheet, nullptr);
  // a joined path that would not fit the layer's field is not tried
  std::string deep = (fs::path(dir) / std::string(200, 'd')).string();
  fs::create_directories(deep);
  fs::copy_file(kStates, fs::path(deep) / (std::string(60, 'n') + ".csv"));
  ui.dialogs.clear();
  EXPECT_FALSE(Link(other, "/gone/" + std::string(60, 'n') + ".csv", deep.c_str()));
  EXPECT_EQ(ui.dialogs.size(), 1u);
}

TEST_F(WorksheetLinksTest, ReloadReadsTheWorksheetsStoredPath)
{
  std::string a = WriteFile("a.csv", "PID,V\nX,1\n");
  std::string b = WriteFile("b.csv", "PID,V\nX,2\n");
  ASSERT_TRUE(Link(layer, a));
  layer->m_mapType = MAP_HATCH;
  std::snprintf(layer->m_dataPath, kDataPathSize, "%s", b.c_str());
  WriteFile("a.csv", "PID,V\nX,3\n");
  EXPECT_TRUE(ReloadLayerData(layer));
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 1, 1), "3");
  // the stored file gone: the layer's data path
  fs::remove(a);
  EXPECT_TRUE(ReloadLayerData(layer));
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 1, 1), "2");
  // neither: 5015
  fs::remove(b);
  ui.dialogs.clear();
  EXPECT_FALSE(ReloadLayerData(layer));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Unable to find"), std::string::npos);
  layer->m_mapType = MAP_BASE;
}

TEST_F(WorksheetLinksTest, UnlinkThenUndoRestoresTheLink)
{
  ASSERT_TRUE(Link(layer, kStates));
  layer->m_mapType = MAP_HATCH;
  ASSERT_TRUE(DetachLayerDataFile(layer));
  EXPECT_EQ(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_TRUE(OpenWorksheets().empty()) << "nothing else held it: it closed";
  ASSERT_TRUE(UndoLastTransaction());
  ASSERT_NE(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(GetWorksheetRefCount(layer->m_pWorksheet), 1);
  EXPECT_STREQ(layer->m_dataPath, kStates.c_str());
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 4, 0), "CA");
  EXPECT_EQ(layer->GetMapType(), MAP_HATCH);
}

TEST_F(WorksheetLinksTest, AFailedReadReleasesTheNewWorksheetAndKeepsTheOldLink)
{
  ASSERT_TRUE(Link(layer, kStates));
  LXWksDoc* old = layer->m_pWorksheet;
  std::string bad = WriteFile("bad.csv", "x");
  SetDataFileReader([](LXWksDoc*, const char*, const char*) { return false; });
  EXPECT_FALSE(Link(layer, bad));
  EXPECT_EQ(layer->m_pWorksheet, old);
  EXPECT_EQ(GetWorksheetRefCount(old), 1);
  EXPECT_STREQ(layer->m_dataPath, kStates.c_str());
  EXPECT_EQ(OpenWorksheets().size(), 1u) << "the new worksheet is gone";
  // without an old link the layer is left without one
  second = Layers().AddLayer("Second", false);
  EXPECT_FALSE(Link(second, bad));
  EXPECT_EQ(second->m_pWorksheet, nullptr);
  EXPECT_EQ(OpenWorksheets().size(), 1u);
}

TEST_F(WorksheetLinksTest, ACellEditRebuildsTheLinkedLayersOfTwoDocumentsInTwoMapSteps)
{
  ASSERT_TRUE(Link(layer, kStates));
  auto other = std::make_unique<CPlotDoc>();
  PlotLayer* otherLayer = other->m_layers.GetFirstLayer();
  {
    CurrentDocScope scope(other.get(), nullptr);
    ASSERT_TRUE(Link(otherLayer, kStates));
  }
  ASSERT_EQ(otherLayer->m_pWorksheet, layer->m_pWorksheet);
  static int rebuilt;
  rebuilt = 0;
  SetWorksheetChangeHandler([](PlotLayer* l, const WksRange*) {
    ++rebuilt;
    RecordUndoValue(&l->m_valueMax);
    l->m_valueMax += 1;
    return true;
  });
  ClearDocumentUndo(doc.get());
  ClearDocumentUndo(other.get());
  linktest::SetNumber(layer->m_pWorksheet, 4, 2, 1);
  WksRange cell{4, 2, 4, 2};
  NotifyLinkedLayers(layer->m_pWorksheet, &cell);
  EXPECT_EQ(rebuilt, 2);
  EXPECT_EQ(doc->m_nUndoCount, 1);
  EXPECT_EQ(other->m_nUndoCount, 1);
  char text[256];
  {
    CurrentDocScope scope(other.get(), nullptr);
    ASSERT_TRUE(GetUndoMenuText(text, false));
    EXPECT_NE(std::string(text).find("Map"), std::string::npos) << text;
  }
  // a locked layer is left alone; while a document loads nothing updates
  otherLayer->m_flags |= PLF_LOCKED;
  rebuilt = 0;
  NotifyLinkedLayers(layer->m_pWorksheet, &cell);
  EXPECT_EQ(rebuilt, 1);
  {
    CUndoSuspendScope loading;
    rebuilt = 0;
    NotifyLinkedLayers(layer->m_pWorksheet, &cell);
    EXPECT_EQ(rebuilt, 0);
  }
  otherLayer->m_flags &= static_cast<WORD>(~PLF_LOCKED);
  ClearDocumentUndo(other.get());
  otherLayer->ReleaseWorksheets(false);
}

TEST_F(WorksheetLinksTest, TheWorksheetCommandFillsAnEmptySheetWithTheObjectsIds)
{
  AddArea("AL");
  DL_Area* b = AddArea("AK");
  b->AssignAttrib1("north");
  AddArea(nullptr);
  EXPECT_EQ(ShowLayerWorksheet(layer), 1);
  ASSERT_NE(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(GetWorksheetRefCount(layer->m_pWorksheet), 1);
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 0, 0), "PID");
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 1, 0), "AL");
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 2, 0), "AK");
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 0, 2), "Attrib1");
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 2, 2), "north");
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 0, 1), "") << "no SID: no header";
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 3, 0), "");
}

TEST_F(WorksheetLinksTest, SavingTakesTheWorksheetsStoredPathIntoTheLayer)
{
  std::string a = WriteFile("a.csv", "PID,V\nX,1\n");
  ASSERT_TRUE(Link(layer, a));
  std::string moved = (fs::path(dir) / "moved.csv").string();
  g_wks.engine.wksSetPath(layer->m_pWorksheet->GetSheetWindow(), moved.c_str());
  ASSERT_NE(GetLayerRecordHooks().prepareForSave, nullptr);
  GetLayerRecordHooks().prepareForSave(layer);
  EXPECT_EQ(std::string(layer->m_dataPath), moved);
}

}  // namespace
