// Files of the import list that no filter reads: a map document is merged
// into the document, a street file goes to the street map.
#include "base/Undo.h"
#include "data/tests/import_test_support.h"
#include "afx/CommonDialogs.h"
#include "document/DocumentFile.h"

using lxtest::FileList;
using lxtest::ImportFixture;
using lxtest::OneFile;

namespace {

struct StreetCall {
  std::string path;
  bool append = false;
  bool specifyOptions = false;
  int calls = 0;
  bool answer = true;
};
StreetCall g_street;

bool RecordStreetFile(const char* path, bool append, bool specifyOptions)
{
  g_street.path = path;
  g_street.append = append;
  g_street.specifyOptions = specifyOptions;
  ++g_street.calls;
  return g_street.answer;
}

class ImportKinds : public ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    g_street = StreetCall{};
    saved = GetImportFileKindHooks();
    GetImportFileKindHooks().importStreetFile = &RecordStreetFile;
  }
  void TearDown() override
  {
    GetImportFileKindHooks() = saved;
    ImportFixture::TearDown();
  }
  // A map document of two layers of squares, saved under the name.
  std::string SaveSource(const char* name)
  {
    CPlotDoc source;
    CurrentDocScope current(&source, nullptr);
    source.m_layers.DeleteAllLayers();
    PlotLayer* a = source.m_layers.AddLayer("Parcels", true);
    AddSquare(a->GetDisplayList(), 0, 0, 500);
    AddSquare(a->GetDisplayList(), 1000, 0, 500);
    PlotLayer* b = source.m_layers.AddLayer("Wells", false);
    AddSquare(b->GetDisplayList(), 0, 1000, 200);
    source.m_mapFrame.flags = MFF_PLACED;
    source.m_mapFrame.pageMapRect = GRECT{-4000, -3000, 4000, 3000};
    source.m_mapFrame.mapRect = GRECT{0, 10, 10, 0};
    const std::string path = (dir / name).string();
    EXPECT_TRUE(SaveDocumentFile(source, path.c_str()));
    return path;
  }
  ImportFileKindHooks saved;
};

}  // namespace

TEST_F(ImportKinds, AMapDocumentIsMergedWithItsLayersUnderOneUndoStep)
{
  const std::string path = SaveSource("parcels.VKM");
  const int layers = doc->m_layers.GetCount();
  ASSERT_TRUE(BeginUndo(7319));
  ASSERT_EQ(Import(OneFile(path)), 1) << ::testing::PrintToString(MessageIds());
  EndUndo(true);
  EXPECT_EQ(doc->m_layers.GetCount(), layers + 2);
  ASSERT_NE(doc->m_layers.FindByName("Parcels"), nullptr);
  ASSERT_NE(doc->m_layers.FindByName("Wells"), nullptr);
  EXPECT_EQ(Areas().size(), 3u);
  EXPECT_EQ(g_street.calls, 0);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(doc->m_layers.GetCount(), layers);
  EXPECT_TRUE(Areas().empty());
}

TEST_F(ImportKinds, AMapDocumentThatCannotBeReadIsReportedAndSkipped)
{
  WriteText("broken.vkm", "not a map document");
  WriteText("a.vki", "VKI 1\nDATA\nPOINT 1 1\nEND\n");
  // alone it fails the import
  EXPECT_EQ(Import(OneFile((dir / "broken.vkm").string())), 0);
  EXPECT_EQ(ui.dialogs.size(), 1u);
  // in a list the next files still come in
  ui.dialogs.clear();
  EXPECT_EQ(Import(FileList(dir.string(), {"broken.vkm", "a.vki"})), 1);
  EXPECT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(Objects<DisplayObject>(DOK_POINT).size(), 1u);
}

TEST_F(ImportKinds, AStreetFileGoesToTheStreetMapWithTheDialogFlags)
{
  const std::string path = WriteText("county.STR", "");
  GetImportFlags().specifyOptions = true;
  ASSERT_EQ(Import(OneFile(path)), 1);
  EXPECT_EQ(g_street.calls, 1);
  EXPECT_EQ(g_street.path, path);
  EXPECT_TRUE(g_street.specifyOptions);
  EXPECT_FALSE(g_street.append);  // a new map: nothing to append to
  g_street.answer = false;
  EXPECT_EQ(Import(OneFile(path)), 0);
  EXPECT_EQ(g_street.calls, 2);
}

// The open dialog of the import, answered as a user does: the three flag
// boxes start from the settings, a click changes a flag, OK stores them; a
// map document's name unchecks and disables "Append image".
TEST_F(ImportKinds, TheOpenDialogsBoxesCarryTheImportFlags)
{
  SetImportFileDialog(nullptr);
  GetImportFlags() = ImportFlags{true, false, true};
  StoreImportFlags();
  const std::string file = WriteText("a.vki", "VKI 1\nDATA\nPOINT 1 1\nEND\n");
  bool appendAtStart = false, scaleAtStart = false;
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    appendAtStart = d->GetCheckBox(102);
    scaleAtStart = d->GetCheckBox(104);
    d->SetCheckBox(103, true);  // "Specify import options"
    d->SetCheckBox(104, false);
    d->SetFileNameText(file.c_str());
    d->Accept();
  });
  std::vector<char> names(4096, 0);
  ASSERT_EQ(ChooseImportFiles(GetImportFilterHost(), kImportFilterSection, "Import Boundary File", 525, names.data(),
                              static_cast<int>(names.size()), true),
            1);
  EXPECT_TRUE(appendAtStart);
  EXPECT_TRUE(scaleAtStart);
  EXPECT_EQ(std::string(names.data()), file);
  // the settings now hold the choice
  GetImportFlags() = ImportFlags{};
  LoadImportFlags();
  EXPECT_TRUE(GetImportFlags().append);
  EXPECT_TRUE(GetImportFlags().specifyOptions);
  EXPECT_FALSE(GetImportFlags().scaleMap);

  bool enabledForMap = true, checkedForMap = true;
  AfxQueueModalAction([&](CWnd* w) {
    auto* d = dynamic_cast<CFileDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->SetFileNameText((dir / "parcels.VKM").c_str());
    enabledForMap = d->IsCheckBoxEnabled(102);
    checkedForMap = d->GetCheckBox(102);
    d->EndDialog(IDCANCEL);
  });
  EXPECT_EQ(ChooseImportFiles(GetImportFilterHost(), kImportFilterSection, "Import Boundary File", 525, names.data(),
                              static_cast<int>(names.size()), true),
            2);
  EXPECT_FALSE(enabledForMap);
  EXPECT_FALSE(checkedForMap);
  // cancelled: the settings stay
  LoadImportFlags();
  EXPECT_TRUE(GetImportFlags().append);
}
