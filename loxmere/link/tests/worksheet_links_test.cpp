// Links of layers to worksheets: shared worksheets and their counts, data
// files relinked from a search folder, reloads, unlink and undo, failed
// reads, and the updates of linked layers in two documents.
#include <filesystem>
#include <fstream>
#include <memory>

#include "base/UndoEntries.h"
#include "document/LayerRecords.h"
#include "link/DataAccessBranches.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/WorksheetWindows.h"
#include "link/tests/link_support.h"

namespace fs = std::filesystem;

namespace {

// Links layers to small CSV files and checks the worksheet, its reference count, the stored paths
// and the dialogs that result. Most tests go through Link(), which passes a writable path buffer
// and keeps in lastPath what the call left there. Cells are then read back to tell which file was
// loaded. Layers share worksheets, and the undo journal can refer to them as well, so TearDown
// clears the journal and lets go of the worksheets before the base fixture is taken down. The
// data-access test uses no fixture and puts back the global state it changes itself.
const std::string kStates = std::string(LX_SOURCE_DIR) + "/samples/us_states.csv";

class WorksheetLinksTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    // The copy has to be taken before InstallLinkServices runs, since TearDown writes it back as
    // the earlier state.
    saved = GetPlotLayerServices();
    InstallLinkServices();
  }
  void TearDown() override
  {
    // A failed ASSERT leaves a test at once, perhaps between BeginUndo and EndUndo, so open
    // transactions are closed before the journal is cleared.
    while (!IsUndoTransactionClosed())
      EndUndo(false);
    ClearDocumentUndo(doc.get());
    // second is null in tests that add no other layer, and also while the journal holds the
    // removed one.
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
    // The call may rewrite the path: a file found in the search folder puts its new path here, and
    // one found nowhere leaves it empty. A buffer of the full field size leaves room for either.
    char buf[kDataPathSize];
    std::snprintf(buf, sizeof buf, "%s", path.c_str());
    bool ok = LinkDataFileToLayer(l, nullptr, buf, "", folder, false);
    lastPath = buf;
    return ok;
  }
  std::string WriteFile(const std::string& name, const std::string& text)
  {
    std::string p = (fs::path(dir) / name).string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // path is returned.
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
  // Asked with the second layer's pointer, the search still gives the first layer, because both
  // hold the same worksheet.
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
  // Only the file name of the lost path is used: us_states.csv is looked for in dir, where the
  // copy lies.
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
  // The file does exist, so only the length can keep it from being linked: 200 for the folder, 1
  // for the separator and 64 for the name make 265 characters, before the length of dir is added.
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
  // The layer now names b.csv while the worksheet still stores a.csv, so the value in the cell
  // tells which path the reload followed.
  std::snprintf(layer->m_dataPath, kDataPathSize, "%s", b.c_str());
  // The value changes from 1 to 3, so a reload that kept the old cells would be noticed.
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
  // No worksheet is open at this point, so undo has to bring back one with its cells as well as
  // the layer's pointer, path and map type.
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
  // The file is really there, so the failure comes from the reader set below and not from the
  // search for the path.
  std::string bad = WriteFile("bad.csv", "x");
  // This reader fails for every file from here on, so the link to the second layer fails too.
  // TearDown takes it out again.
  SetDataFileReader([](LXWksDoc*, const char*, const char*, int) { return false; });
  EXPECT_FALSE(Link(layer, bad));
  EXPECT_EQ(layer->m_pWorksheet, old);
  EXPECT_EQ(GetWorksheetRefCount(old), 1);
  EXPECT_STREQ(layer->m_dataPath, kStates.c_str());
  EXPECT_EQ(OpenWorksheets().size(), 1u) << "the new worksheet is gone";
  // without an old link the layer is left without one
  second = Layers().AddLayer("Second", false);
  EXPECT_FALSE(Link(second, bad));
  EXPECT_EQ(second->m_pWorksheet, nullptr);
  // The one still open is the first layer's. The second failed link has left none behind.
  EXPECT_EQ(OpenWorksheets().size(), 1u);
}

TEST_F(WorksheetLinksTest, ACellEditRebuildsTheLinkedLayersOfTwoDocumentsInTwoMapSteps)
{
  ASSERT_TRUE(Link(layer, kStates));
  auto other = std::make_unique<CPlotDoc>();
  PlotLayer* otherLayer = other->m_layers.GetFirstLayer();
  {
    // Makes the other document the current one while its layer is linked. The scope ends with the
    // block, before the edit below.
    CurrentDocScope scope(other.get(), nullptr);
    ASSERT_TRUE(Link(otherLayer, kStates));
  }
  ASSERT_EQ(otherLayer->m_pWorksheet, layer->m_pWorksheet);
  // Static so that the handler can count without capturing anything. It keeps its value between
  // runs, hence the reset by hand.
  static int rebuilt;
  rebuilt = 0;
  SetWorksheetChangeHandler([](PlotLayer* l, const WksRange*) {
    ++rebuilt;
    // The old value is recorded before it changes, which gives each document something to undo.
    RecordUndoValue(&l->m_valueMax);
    l->m_valueMax += 1;
    return true;
  });
  // Linking may have left steps of its own. With both journals empty, a count of 1 can only come
  // from the update.
  ClearDocumentUndo(doc.get());
  ClearDocumentUndo(other.get());
  linktest::SetNumber(layer->m_pWorksheet, 4, 2, 1);
  // First and last cell are the same, so the range covers just the edited cell at row 4, column 2.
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
  // TearDown knows only doc. The other document is destroyed when this test returns, so its
  // journal and its hold on the shared worksheet have to go first, in the same order as in
  // TearDown.
  ClearDocumentUndo(other.get());
  otherLayer->ReleaseWorksheets(false);
}

TEST_F(WorksheetLinksTest, TheWorksheetCommandFillsAnEmptySheetWithTheObjectsIds)
{
  AddArea("AL");
  DL_Area* b = AddArea("AK");
  b->AssignAttrib1("north");
  // An area without an ID gets no row, which is why row 3 is empty at the end.
  AddArea(nullptr);
  EXPECT_EQ(ShowLayerWorksheet(layer), 1);
  ASSERT_NE(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(GetWorksheetRefCount(layer->m_pWorksheet), 1);
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 0, 0), "PID");
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 1, 0), "AL");
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 2, 0), "AK");
  // Attrib1 stays in column 2 although column 1, the place for the SID, is empty: columns do not
  // close up.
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
  // Only the worksheet's own path changes here. The layer still names a.csv until the save hook
  // copies the new one.
  g_wks.engine.wksSetPath(layer->m_pWorksheet->GetSheetWindow(), moved.c_str());
  ASSERT_NE(GetLayerRecordHooks().prepareForSave, nullptr);
  GetLayerRecordHooks().prepareForSave(layer);
  EXPECT_EQ(std::string(layer->m_dataPath), moved);
}

TEST_F(WorksheetLinksTest, MergedFilesStackOneBelowTheOther)
{
  std::string a = WriteFile("a.csv", "ID,V\nA1,1\nA2,2\n");
  std::string b = WriteFile("b.csv", "B1,3\n");
  std::string c = WriteFile("c.csv", "C1,4\nC2,5\n");
  LXWksDoc* ws = CreateLinkedWorksheet(false);
  ASSERT_TRUE(MergeDataFiles(ws, {a, b, c}, 0, 0, true));
  // a.csv fills rows 0 to 2, b.csv row 3 and c.csv rows 4 and 5. The empty seventh entry checks
  // that nothing follows.
  const char* expected[] = {"ID", "A1", "A2", "B1", "C1", "C2", ""};
  for (int r = 0; r < 7; ++r)
    EXPECT_EQ(linktest::CellText(ws, r, 0), expected[r]) << r;
  EXPECT_EQ(linktest::CellText(ws, 5, 1), "5");
  char stored[256];
  GetWorksheetPath(ws, stored, sizeof stored);
  // After a merge the worksheet stores the path of the last file in the list.
  EXPECT_EQ(std::string(stored), c);
  // No layer holds this worksheet, so the test gives up the reference itself.
  ReleaseWorksheet(ws);
}

TEST_F(WorksheetLinksTest, AMergeAtACellKeepsTheOtherCells)
{
  std::string a = WriteFile("a.csv", "x,y\n1,2\n");
  LXWksDoc* ws = CreateLinkedWorksheet(false);
  linktest::Fill(ws, {{"keep", "keep", "keep", "keep"}});
  linktest::SetText(ws, 9, 0, "left");
  linktest::SetText(ws, 9, 2, "covered");
  linktest::SetText(ws, 11, 2, "below");
  // The file has two rows and two columns, so from (9, 2) it covers rows 9 to 10 and columns 2 to
  // 3. The cells at (9, 0) and (11, 2) lie just outside.
  ASSERT_TRUE(MergeDataFiles(ws, {a}, 9, 2, false));
  EXPECT_EQ(linktest::CellText(ws, 0, 3), "keep");
  EXPECT_EQ(linktest::CellText(ws, 9, 0), "left");
  EXPECT_EQ(linktest::CellText(ws, 9, 2), "x");
  EXPECT_EQ(linktest::CellText(ws, 9, 3), "y");
  EXPECT_EQ(linktest::CellText(ws, 10, 2), "1");
  EXPECT_EQ(linktest::CellText(ws, 10, 3), "2");
  EXPECT_EQ(linktest::CellText(ws, 11, 2), "below");
  // a file that cannot be read leaves the worksheet as it was
  EXPECT_FALSE(MergeDataFiles(ws, {a, (fs::path(dir) / "missing.csv").string()}, 0, 0, false));
  EXPECT_EQ(linktest::CellText(ws, 0, 0), "keep");
  ReleaseWorksheet(ws);
}

}  // namespace

namespace {

TEST(DataAccessBranches, WithoutTheLibraryEveryBranchSaysSo)
{
  lxtest::RecordingUi ui;
  IMessageUi* old = SetMessageUi(&ui);
  DataAccessBranches& b = GetDataAccessBranches();
  EXPECT_FALSE(b.IsPresent());
  EXPECT_FALSE(IsDatabaseFileName("/data/states.MDB")) << "without the library .mdb files go to the engine";
  EXPECT_FALSE(b.OpenDatabaseForLayer(nullptr, "x.mdb"));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  for (const auto& d : ui.dialogs)
    EXPECT_NE(d.text.find("no data-access library"), std::string::npos) << d.text;
  struct Present : DataAccessBranches {
    bool IsPresent() const override { return true; }
  } present;
  SetDataAccessBranches(&present);
  EXPECT_TRUE(IsDatabaseFileName("/data/states.MDB"));
  EXPECT_TRUE(IsDatabaseFileName("a.db"));
  // The whole extension has to match: .dbf begins like .db but is no database file here.
  EXPECT_FALSE(IsDatabaseFileName("a.dbf"));
  // present is a local object, so it has to be taken out before the function returns.
  SetDataAccessBranches(nullptr);
  SetMessageUi(old);
}

}  // namespace

TEST_F(WorksheetLinksTest, ALayerRemovedIntoTheJournalKeepsItsWorksheetReferenced)
{
  second = Layers().AddLayer("Second", false);
  ASSERT_TRUE(Link(second, kStates));
  LXWksDoc* ws = second->m_pWorksheet;
  EXPECT_FALSE(IsReferencedByUndo(ws));
  ASSERT_TRUE(BeginUndo(7306));
  Layers().RemoveLayer(second);
  ASSERT_TRUE(EndUndo(true));
  PlotLayer* removed = second;
  second = nullptr;  // the journal holds it now
  // Only layers still in a document count as links. A layer held by the journal is found by
  // IsReferencedByUndo instead, so a count of 0 does not mean that the worksheet is free.
  EXPECT_EQ(CountWorksheetLinks(ws), 0);
  EXPECT_TRUE(IsReferencedByUndo(ws));
  EXPECT_EQ(FindWorksheetDocument(ws), doc.get()) << "found through the journal";
  // Undo gives the layer back with its worksheet; the redo entry re-inserts
  // the layer, which holds nothing removed
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(removed->m_pWorksheet, ws);
  EXPECT_EQ(CountWorksheetLinks(ws), 1);
  EXPECT_FALSE(IsReferencedByUndo(ws));
  // The document has the layer again, so TearDown must release its worksheet.
  second = removed;
  // a worksheet nothing refers to
  LXWksDoc* lone = CreateWorksheetDocument();
  EXPECT_FALSE(IsReferencedByUndo(lone));
  EXPECT_EQ(FindWorksheetDocument(lone), nullptr);
  GetWorksheetWindows().Destroy(lone);
}

namespace {

// The handler's arguments have no place for the new path, so the test hands it over in this
// global.
std::string g_newPath;
bool LinkNewPath(PlotLayer* layer, CWnd* parent, char* path, bool location)
{
  EXPECT_STREQ(path, "") << "the old path is emptied first";
  // Written into the caller's own buffer, which is how the new path gets back to Link() and into
  // lastPath.
  std::snprintf(path, kDataPathSize, "%s", g_newPath.c_str());
  return LinkDataFileToLayer(layer, parent, path, "", nullptr, location);
}

}  // namespace

TEST_F(WorksheetLinksTest, AYesTo5139LetsTheUserNameTheFileAgain)
{
  g_newPath = WriteFile("moved.csv", "PID,V\nX,5\n");
  SetNewDataPathHandler(&LinkNewPath);
  ui.dialogs.clear();
  const bool ok = Link(layer, "/no/such/folder/gone.csv", dir.c_str());
  // Taken out before the ASSERT, which could end the test here. TearDown does not reset this
  // handler.
  SetNewDataPathHandler(nullptr);
  ASSERT_TRUE(ok);
  ASSERT_EQ(ui.dialogs.size(), 1u) << "the question";
  EXPECT_EQ(lastPath, g_newPath);
  ASSERT_NE(layer->m_pWorksheet, nullptr);
  EXPECT_EQ(linktest::CellText(layer->m_pWorksheet, 1, 1), "5");
  EXPECT_STREQ(layer->m_dataPath, g_newPath.c_str());
  // answered No: no new path is asked for
  ui.answer = 2;  // No
  // The handler is in place and its file exists, so the link would succeed if No still led to it.
  SetNewDataPathHandler(&LinkNewPath);
  second = Layers().AddLayer("Second", false);
  EXPECT_FALSE(Link(second, "/no/such/folder/gone.csv", dir.c_str()));
  SetNewDataPathHandler(nullptr);
  EXPECT_EQ(second->m_pWorksheet, nullptr);
}
