// The format objects that the map objects hand out over their edit copies:
// which classes a fill change reaches, their end with their layer, their
// map object or a replaced record (run under the address sanitizer too), the
// kinds' other format members, the hatch class files and class tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "automation/maps/tests/map_object_support.h"
#include "base/DataFiles.h"
#include "base/Undo.h"
#include "thematic/ChartRecords.h"

namespace {

using namespace maptest;

// Each test starts with a hatch map of three classes on the first document and its automation
// object in map. Tests take format objects from map, write through them, and read the result from
// the layer's record.
class FormatObjectsTest : public MapObjectFixture {
protected:
  void SetUp() override
  {
    MapObjectFixture::SetUp();
    ASSERT_TRUE(one->MakeHatch(3));
    map = MapOf(one->layer);
    ASSERT_TRUE(map);
  }
  // Call it again after each put: a commit may put a new record on the layer, and an older pointer
  // would then be out of date.
  HatchMapData* Record() { return dynamic_cast<HatchMapData*>(one->layer->GetMapTypeData()); }
  // A failed get is reported here and gives an empty pointer, so a caller that goes on to use the
  // object should assert on it first.
  ComPtr<IDispatch> Object(IDispatch* from, const char* name, const std::vector<VARIANT>& args = {})
  {
    Answer a = Get(from, name, args);
    EXPECT_EQ(a.hr, S_OK) << name << " " << a.description;
    return a.hr == S_OK ? ComPtr<IDispatch>(a.value.pdispVal) : ComPtr<IDispatch>();
  }
  ComPtr<IDispatch> map;
};

TEST_F(FormatObjectsTest, AClassFillChangesOnlyItsClass)
{
  // Copied as values, not as a pointer to the classes, because the put below may replace the
  // record.
  const COLORREF first = Record()->Classes()[0].fill.fgColor, third = Record()->Classes()[2].fill.fgColor;
  ComPtr<IDispatch> fill = Object(map.get(), "ClassFill", {VariantI4(2)});
  ASSERT_TRUE(fill);
  ASSERT_EQ(Put(fill.get(), "ForeColor", {VariantI4(RGB(1, 2, 3))}).hr, S_OK);
  // Class numbers count from 1 in automation and from 0 in the record, so class 2 is entry 1.
  EXPECT_EQ(Record()->Classes()[1].fill.fgColor, RGB(1, 2, 3));
  EXPECT_EQ(Record()->Classes()[0].fill.fgColor, first);
  EXPECT_EQ(Record()->Classes()[2].fill.fgColor, third);
  // the same object again, and it reads the class
  ComPtr<IDispatch> again = Object(map.get(), "ClassFill", {VariantI4(2)});
  EXPECT_EQ(again.get(), fill.get());
  EXPECT_EQ(Get(fill.get(), "ForeColor").value.lVal, static_cast<LONG>(RGB(1, 2, 3)));
  // The top is 4 with three classes because the no-data class comes after them and has a fill too.
  EXPECT_EQ(Get(map.get(), "ClassFill", {VariantI4(9)}).description, "Parameter 1 must be >= 1 and <= 4");
}

TEST_F(FormatObjectsTest, ThePatternFillInterpolatesEveryClass)
{
  // a class colour of the user's, then a change of the pattern-and-mode fill
  ComPtr<IDispatch> fill = Object(map.get(), "ClassFill", {VariantI4(2)});
  ASSERT_EQ(Put(fill.get(), "ForeColor", {VariantI4(RGB(1, 2, 3))}).hr, S_OK);
  ComPtr<IDispatch> pattern = Object(map.get(), "FillPatAndMode");
  ASSERT_TRUE(pattern);
  // Only the background colour is changed, yet the foreground colours are worked out anew as well,
  // and the user's colour in class 2 is lost.
  ASSERT_EQ(Put(pattern.get(), "BackColor", {VariantI4(RGB(9, 9, 9))}).hr, S_OK);
  const HatchMapData* r = Record();
  // The three classes are spread evenly over the spectrum, at 0, 0.5 and 1, so class 2 takes the
  // colour in the middle.
  EXPECT_EQ(r->Classes()[1].fill.fgColor, r->fgSpectrum.GetColor(0.5));
  EXPECT_EQ(r->Classes()[0].fill.fgColor, r->fgSpectrum.GetColor(0.0));
  EXPECT_EQ(r->Classes()[2].fill.fgColor, r->fgSpectrum.GetColor(1.0));
  // a class fill's colour becomes a node of the spectrum
  ASSERT_EQ(Put(fill.get(), "ForeColor", {VariantI4(RGB(200, 0, 0))}).hr, S_OK);
  // The class colour must be set before this call, which puts it into the spectrum at the class's
  // own position, 0.5 for the second of three.
  ASSERT_EQ(Method(map.get(), "InterpolateWithClassFill", {VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(Record()->fgSpectrum.GetColor(0.5), RGB(200, 0, 0));
  EXPECT_EQ(Record()->Classes()[1].fill.fgColor, RGB(200, 0, 0));
}

TEST_F(FormatObjectsTest, ASpectrumChangeInterpolatesEveryClassAndRedraws)
{
  ComPtr<IDispatch> fg = Object(map.get(), "FgColorSpectrum");
  ComPtr<IDispatch> bg = Object(map.get(), "BgColorSpectrum");
  ASSERT_TRUE(fg && bg);
  // Foreground and background have separate objects, and asking twice for one of them gives the
  // same object.
  EXPECT_NE(fg.get(), bg.get());
  EXPECT_EQ(Object(map.get(), "FgColorSpectrum").get(), fg.get());
  // a class colour of the user's first: the spectrum change overrides it
  ComPtr<IDispatch> fill = Object(map.get(), "ClassFill", {VariantI4(2)});
  ASSERT_EQ(Put(fill.get(), "ForeColor", {VariantI4(RGB(1, 2, 3))}).hr, S_OK);
  auto before = one->Draw();
  // Kept to show later that a change of the foreground spectrum leaves the background colours
  // alone.
  const COLORREF bgFirst = Record()->Classes()[0].fill.bgColor;
  // Two nodes, red at 0 and blue at 1, replace the whole spectrum. The first and last class get
  // exactly these colours and the middle one the colour at 0.5.
  Answer set = Method(fg.get(), "SetNodes",
                      {DoubleArray({0, 1}), LongArray({int32_t(RGB(255, 0, 0)), int32_t(RGB(0, 0, 255))})});
  ASSERT_EQ(set.hr, S_OK) << set.description;
  const HatchMapData* r = Record();
  ASSERT_EQ(r->numRanges, 3);
  EXPECT_EQ(r->fgSpectrum.GetCount(), 2);
  EXPECT_EQ(r->Classes()[0].fill.fgColor, RGB(255, 0, 0));
  EXPECT_EQ(r->Classes()[2].fill.fgColor, RGB(0, 0, 255));
  EXPECT_EQ(r->Classes()[1].fill.fgColor, r->fgSpectrum.GetColor(0.5));
  EXPECT_NE(r->Classes()[1].fill.fgColor, RGB(1, 2, 3));
  // the background spectrum was not touched
  EXPECT_EQ(r->Classes()[0].fill.bgColor, bgFirst);
  auto after = one->Draw();
  // The put alone must change what the layer draws.
  EXPECT_FALSE(SamePictures(*before, *after));
  // the object reads what the committed record holds
  Answer colors = Get(fg.get(), "NodeColors");
  ASSERT_EQ(colors.hr, S_OK);
  // Fatal, because parray may be read only when the variant holds an array.
  ASSERT_TRUE(colors.value.vt & VT_ARRAY);
  EXPECT_EQ(SafeArrayTotalCount(colors.value.parray), 2u);
}

TEST_F(FormatObjectsTest, AFillUsedAfterItsLayerWent)
{
  ComPtr<IDispatch> fill = Object(map.get(), "ClassFill", {VariantI4(1)});
  ASSERT_TRUE(fill);
  {
    CurrentDocScope scope(doc.get(), nullptr);
    // While undo is suspended the removal isn't journaled, so the layer is really deleted and not
    // kept for an undo.
    CUndoSuspendScope suspend;
    doc->GetLayerList().AddLayer("Other", true); // the list keeps one layer at least
    doc->GetLayerList().RemoveLayer(one->layer);  // not journaled: the layer is deleted
  }
  // The layer has been deleted, so the document helper must not keep the old pointer.
  one->layer = nullptr;
  // Writing and reading both have to notice that the layer is gone before they touch its record.
  EXPECT_EQ(Put(fill.get(), "ForeColor", {VariantI4(0)}).hr, RPC_E_DISCONNECTED);
  EXPECT_EQ(Get(fill.get(), "ForeColor").hr, RPC_E_DISCONNECTED);
  // the map object goes first, the fill after it
  map.Reset();
  // The fill must not need its map object to give this answer, as a script may release the two in
  // either order.
  EXPECT_EQ(Get(fill.get(), "BackColor").hr, RPC_E_DISCONNECTED);
}

TEST_F(FormatObjectsTest, AFillOutlivesItsMapObject)
{
  ComPtr<IDispatch> fill = Object(map.get(), "ClassFill", {VariantI4(3)});
  ASSERT_TRUE(fill);
  // the record goes another way and the script lets go of the map object:
  // its edit copy (the fill's record) goes with it
  {
    CUndoSuspendScope suspend;
    // Takes the hatch record off the layer while the layer itself lives on, unlike the test
    // before.
    one->layer->ResetToBaseMap();
  }
  map.Reset();
  // Holding a fill doesn't keep the edit copy alive, so the fill has to know that its record is
  // gone.
  EXPECT_EQ(Put(fill.get(), "ForeColor", {VariantI4(0)}).hr, RPC_E_DISCONNECTED);
}

TEST_F(FormatObjectsTest, AReplacedClassTableCutsItsFillsOff)
{
  ComPtr<IDispatch> fill = Object(map.get(), "ClassFill", {VariantI4(1)});
  ASSERT_TRUE(fill);
  // a new class count builds a new record in the edit copy
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(5)}).hr, S_OK);
  // The old fill is cut off even though class 1 still exists in the new table.
  EXPECT_EQ(Put(fill.get(), "ForeColor", {VariantI4(0)}).hr, RPC_E_DISCONNECTED);
  ComPtr<IDispatch> fresh = Object(map.get(), "ClassFill", {VariantI4(1)});
  ASSERT_TRUE(fresh);
  // The old object is still held here, so its address can't have been used again and the
  // comparison means something.
  EXPECT_NE(fresh.get(), fill.get());
  ASSERT_EQ(Put(fresh.get(), "ForeColor", {VariantI4(RGB(4, 5, 6))}).hr, S_OK);
  EXPECT_EQ(Record()->Classes()[0].fill.fgColor, RGB(4, 5, 6));
}

TEST_F(FormatObjectsTest, TheOtherKindsFormatMembers)
{
  ASSERT_TRUE(Twin().MakeBar());
  ComPtr<IDispatch> bar = MapOf(twin->layer);
  ASSERT_TRUE(bar);
  // Fetches the record at each use, since the puts below may replace it.
  auto record = [&] { return dynamic_cast<BarMapData*>(twin->layer->GetMapTypeData()); };
  for (const char* name : {"Line", "BaselineColor", "TextLeadLine", "SideFill", "BaselineFill", "Font"})
    EXPECT_TRUE(Object(bar.get(), name)) << name;
  ComPtr<IDispatch> barFill = Object(bar.get(), "Fill", {VariantI4(1)});
  ASSERT_EQ(Put(barFill.get(), "ForeColor", {VariantI4(RGB(7, 8, 9))}).hr, S_OK);
  // Fill 1 is the first bar, entry 0 in the record.
  EXPECT_EQ(record()->Bars()[0].fill.fgColor, RGB(7, 8, 9));
  ComPtr<IDispatch> line = Object(bar.get(), "Line");
  ASSERT_EQ(Put(line.get(), "Color", {VariantI4(RGB(0, 0, 200))}).hr, S_OK);
  EXPECT_EQ(record()->outline.color, RGB(0, 0, 200));
  // the leads: 0 to 10 page units
  twinDoc->SetPageUnits(1);
  // Just below the range, to show that 0 is the lower end.
  EXPECT_EQ(Put(bar.get(), "LeadSegToText", {VariantR8(-0.1)}).description, "Parameter 1 must be >= 0 and <= 10");
  ASSERT_EQ(Put(bar.get(), "LeadSegToText", {VariantR8(0.5)}).hr, S_OK);
  ASSERT_EQ(Put(bar.get(), "LeadSegToBars", {VariantR8(0.25)}).hr, S_OK);
  // Leads are stored in thousandths: 0.5 becomes 500 and 0.25 becomes 250. The two different
  // values also show that each member reaches its own field.
  EXPECT_EQ(record()->horzLead, 500);
  EXPECT_EQ(record()->vertLead, 250);
  EXPECT_DOUBLE_EQ(Get(bar.get(), "LeadSegToBars").value.dblVal, 0.25);
}

TEST_F(FormatObjectsTest, ADotSymbolCommitsTheDensityMap)
{
  ASSERT_TRUE(Twin().MakeDensity());
  ComPtr<IDispatch> density = MapOf(twin->layer);
  ComPtr<IDispatch> symbol = Object(density.get(), "Symbol");
  ASSERT_TRUE(symbol);
  // Kept only to compare addresses; it must not be read after the put.
  const MapTypeData* before = twin->layer->GetMapTypeData();
  ASSERT_EQ(Put(symbol.get(), "LineColor", {VariantI4(RGB(0, 90, 0))}).hr, S_OK);
  // A new record on the layer shows that the change went through a commit and wasn't written into
  // the old record in place.
  EXPECT_NE(twin->layer->GetMapTypeData(), before);
  EXPECT_EQ(dynamic_cast<DensityMapData*>(twin->layer->GetMapTypeData())->dotSymbol.lineColor, RGB(0, 90, 0));
}

// ---- class files and class tables ----------------------------------------------------------

class ClassFilesTest : public FormatObjectsTest {
protected:
  // Points the user's data folder at a temporary one, so that the tests never write class files
  // into the real one.
  void SetUp() override
  {
    FormatObjectsTest::SetUp();
    folder = std::filesystem::temp_directory_path() / ("lx_classes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "data");
    const char* old = std::getenv("LX_APPDATA_DIR");
    // An unset variable and an empty one are different states, and TearDown has to restore the
    // right one. The old value is copied because setenv may invalidate the pointer from getenv.
    hadData = old != nullptr;
    if (old)
      oldData = old;
    ::setenv("LX_APPDATA_DIR", (folder / "data").c_str(), 1);
    // The folder may already have been looked up and cached, so the new setting counts only after
    // this reset.
    ResetDataFolderCache();
  }
  void TearDown() override
  {
    if (hadData)
      ::setenv("LX_APPDATA_DIR", oldData.c_str(), 1);
    else
      ::unsetenv("LX_APPDATA_DIR");
    // Reset once more after the variable is restored, or later tests would go on using the folder
    // deleted below.
    ResetDataFolderCache();
    std::error_code ignored;
    // This form reports errors through its argument instead of throwing, so the base TearDown
    // still runs.
    std::filesystem::remove_all(folder, ignored);
    FormatObjectsTest::TearDown();
  }
  std::filesystem::path folder;
  bool hadData = false;
  std::string oldData;
};

TEST_F(ClassFilesTest, AThreeClassFileOntoFiveClassesAndNoData)
{
  // a class file of three classes as the format describes it
  const std::filesystem::path file = folder / "three.cls";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before it is loaded. Sections count from 0, so Class 1 is the second class.
  std::ofstream(file) << "[Class Version]\nVer=1\nType=1\nClasses=3\n"
                         "[Class 0]\nMinMax=0 10\nFill=\"Blue\" \"White\" \"Solid\" 2 1 2\nName=Low\n"
                         "[Class 1]\nMinMax=10 20\nFill=\"Red\" \"White\" \"Solid\" 2 1 2\nName=Middle\n"
                         "[Class 2]\nMinMax=20 30\nFill=\"Black\" \"White\" \"Solid\" 2 1 2\nName=High\n";
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(5)}).hr, S_OK);
  // The no-data class follows the others: 6 with five classes, and 4 after the load brings three.
  ASSERT_EQ(Get(map.get(), "ClassIndexOfNoData").value.lVal, 6);
  ASSERT_EQ(Method(map.get(), "LoadClassFile", {VariantBstr(file.string())}).hr, S_OK);
  const HatchMapData* r = Record();
  EXPECT_EQ(r->numRanges, 3);
  EXPECT_EQ(Get(map.get(), "ClassIndexOfNoData").value.lVal, 4);
  // Limits that come from a file make the classification method read 3.
  EXPECT_EQ(Get(map.get(), "ClassificationMethod").value.lVal, 3);
  EXPECT_EQ(r->Classes()[1].min, 10.0);
  EXPECT_EQ(r->Classes()[2].max, 30.0);
  EXPECT_STREQ(r->Classes()[2].name, "High");
  EXPECT_EQ(r->Classes()[1].fill.fgColor, RGB(255, 0, 0));
  Answer missing = Method(map.get(), "LoadClassFile", {VariantBstr((folder / "none.cls").string())});
  EXPECT_EQ(missing.hr, DISP_E_EXCEPTION);
  // The failed load left the three classes from the first file in place.
  EXPECT_EQ(Record()->numRanges, 3);
}

TEST_F(ClassFilesTest, AClassFileWithoutAFolderGoesToTheUsersDataFolder)
{
  ASSERT_EQ(Method(map.get(), "SaveClassFile", {VariantBstr("saved.cls")}).hr, S_OK);
  const std::filesystem::path saved = std::string(GetUserDataFilePath("saved.cls"));
  // rfind with position 0 can match only at the start, so this checks that the path begins with
  // the temporary data folder.
  EXPECT_EQ(saved.string().rfind((folder / "data").string(), 0), 0u) << saved;
  EXPECT_TRUE(std::filesystem::exists(saved));
  // The folder "gone" doesn't exist. The save still succeeds and puts the file in the data folder
  // under its bare name.
  ASSERT_EQ(Method(map.get(), "SaveClassFile", {VariantBstr((folder / "gone" / "other.cls").string())}).hr, S_OK);
  EXPECT_TRUE(std::filesystem::exists(std::string(GetUserDataFilePath("other.cls"))));
  // and what was saved loads back
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(2)}).hr, S_OK);
  // The count was lowered to two just before, so finding three again shows that the saved file was
  // read.
  ASSERT_EQ(Method(map.get(), "LoadClassFile", {VariantBstr(saved.string())}).hr, S_OK);
  EXPECT_EQ(Record()->numRanges, 3);
}

TEST_F(ClassFilesTest, AClassTableInAFormatThatCannotBeWritten)
{
  // a window opened during the call (the "Save As" dialog) would take
  // this action
  bool opened = false;
  // The action cancels the window, so a dialog opened by mistake fails the test at the end instead
  // of blocking it.
  AfxQueueModalAction([&](CWnd* d) {
    opened = true;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  const std::string odd = (folder / "classes.unknownformat").string();
  Answer a = Method(map.get(), "SaveClassInfoToDataFile", {VariantBstr(odd)});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(a.description, "Unable to write " + odd);
  EXPECT_EQ(a.helpContext, 0x30000u + 5014);
  // A refused save must not leave an empty or partial file behind.
  EXPECT_FALSE(std::filesystem::exists(odd));
  // The extension is fine this time and the folder is missing. Unlike SaveClassFile, this method
  // doesn't turn to the data folder but reports the same error.
  const std::string unwritable = (folder / "gone" / "classes.dat").string();
  Answer b = Method(map.get(), "SaveClassInfoToDataFile", {VariantBstr(unwritable)});
  EXPECT_EQ(b.description, "Unable to write " + unwritable);
  EXPECT_EQ(b.helpContext, 0x30000u + 5014);
  EXPECT_FALSE(opened) << "a window opened during an automation call";
  // The action is still queued when no window opened. It refers to the local variable opened, so
  // it must go before this test returns, and the next test's dialog must not take it.
  AfxClearModalActions();
}

} // namespace
