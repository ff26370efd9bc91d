// The record protocol with a scripted filter, the loader's failures, the
// options of a file and the fit of the map to the page.
#include <sys/stat.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "app/AppCommands.h"
#include "base/Undo.h"
#include "document/DocumentFile.h"
#include "data/ImportState.h"
#include "data/tests/import_test_support.h"

using lxtest::FileList;
using lxtest::ImportFixture;
using lxtest::OneFile;
using lxtest::ReadFile;
using lxtest::Sample;

namespace {

// Registers four filters of which one works: .lxs files go to the scripted filter, while the
// libraries for .lxn, .lxv and .lxi each fail to load in their own way. A test picks its filter by
// the extension it gives to the file it writes.
class ProtocolTest : public ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    // Each entry reads label, library, extension and description. The extension decides which
    // library is loaded for a file.
    list = WriteText("filters.ini",
                     "[VK Import Filters]\n"
                     "Script=lxf_tscript.so;lxs;scripted records\n"
                     "No entry=lxf_tnoinfo.so;lxn;\n"
                     "Old version=lxf_tbadver.so;lxv;\n"
                     "No start=lxf_tnoinit.so;lxi;\n");
    SetImportFilterListFile(list.c_str());
    SetProgramFolderForLoader(LX_TEST_FILTER_DIR);
  }
  // The runs the filter logged for a script.
  std::string Runs(const std::string& script) { return ReadFile(script + ".log"); }

  std::string list;
};

// The parts between semicolons are the attribute values (none here), the number of points in each
// ring, and the coordinates as x y pairs. The square is closed: its fifth point repeats the first.
const char kSquare[] = "polygon ; 5 ; 0 0 10 0 10 10 0 10 0 0\n";

}  // namespace

TEST_F(ProtocolTest, HeaderWithExtentGivesOneRunWithoutItTwo)
{
  std::string once = WriteText("once.lxs", std::string("header extent 0 10 10 0\n") + kSquare + "end\n");
  ASSERT_EQ(Import(OneFile(once)), 1);
  // With the extent known from the header, a single run delivers the objects.
  EXPECT_EQ(Runs(once), "run 0x0707\n");
  std::string twice = WriteText("twice.lxs", std::string("header\n") + kSquare + "end\n");
  ASSERT_EQ(Import(OneFile(twice), nullptr, true), 1);
  // Without an extent the file is read twice, first to find the extent and then, with 0x0302, for
  // the objects. The true passed to Import adds to the map, so the square of the first file is
  // still there to be counted.
  EXPECT_EQ(Runs(twice), "run 0x0707\nrun 0x0302\n");
  EXPECT_EQ(Areas().size(), 2u);
}

TEST_F(ProtocolTest, CancelledOptionsSkipTheFileAndAFailureStopsTheList)
{
  const std::string body = std::string("header names A\n") + kSquare + "end\n";
  WriteText("one.lxs", body);
  WriteText("two.lxs", body);
  WriteText("three.lxs", body);
  GetImportFlags().specifyOptions = true;
  std::vector<std::string> asked;
  // Stands in for the options sheet: it notes each file it is asked about and returns false, which
  // is a cancel, for two.lxs.
  SetImportOptionsSheet([&](ImportOptionsRequest& r) {
    asked.push_back(ImportFileNamePart(r.fileName));
    return asked.back() != "two.lxs";
  });
  const std::string folder = dir.string();
  // Still 1, although one file was skipped: a cancelled sheet is no failure, and three.lxs is
  // imported after it.
  ASSERT_EQ(Import(FileList(folder, {"one.lxs", "two.lxs", "three.lxs"})), 1);
  EXPECT_EQ(asked, (std::vector<std::string>{"one.lxs", "two.lxs", "three.lxs"}));
  EXPECT_EQ(Areas().size(), 2u);
  // asked for its own options: the extent pass carries 0x0040
  EXPECT_EQ(Runs(folder + "/one.lxs"), "run 0x0743\nrun 0x0302\n");
  // The header has no extent, so the sheet comes up after the extent run. The cancel shows as
  // "stopped" in place of the 0x0302 run, which means that no object was read.
  EXPECT_EQ(Runs(folder + "/two.lxs"), "run 0x0743\nstopped\n");

  // a file that is not of its format ends the list
  GetImportFlags().specifyOptions = false;
  WriteText("bad.lxs", "wrongformat\n");
  WriteText("four.lxs", body);
  ui.dialogs.clear();
  EXPECT_EQ(Import(FileList(folder, {"bad.lxs", "four.lxs"}), nullptr, true), 0);
  EXPECT_EQ(MessageIds(), std::vector<int>{5101});
  EXPECT_NE(ui.dialogs[0].text.find(folder + "/bad.lxs"), std::string::npos);
  // The scripted filter logs its runs beside the script, so a missing log shows that four.lxs was
  // never started.
  EXPECT_FALSE(std::filesystem::exists(folder + "/four.lxs.log"));
  EXPECT_EQ(Areas().size(), 2u);
}

TEST_F(ProtocolTest, LibrariesThatCannotServeAreReportedAndNothingChanges)
{
  struct Case {
    // A message of -1 marks the case that must stay silent.
    const char* file;
    int message;
  } cases[] = {
      {"a.lxn", 14305},  // no VKI_INFO
      {"a.lxv", 14306},  // refuses the version
      {"a.lxi", 14307},  // its start fails
      {"a.xyz", -1},     // no filter claims it: the choice is cancelled
  };
  for (const Case& c : cases) {
    ui.dialogs.clear();
    std::string path = WriteText(c.file, std::string("header\n") + kSquare + "end\n");
    EXPECT_EQ(Import(OneFile(path)), 0) << c.file;
    if (c.message > 0)
      EXPECT_EQ(MessageIds(), std::vector<int>{c.message}) << c.file;
    else
      EXPECT_TRUE(ui.dialogs.empty()) << c.file;
    EXPECT_TRUE(Areas().empty()) << c.file;
    // A map marked as placed keeps its rectangle at the next fit, as
    // SecondFitOfAFixedMapChangesOnlyTheTransform shows, so a failed load must not set the flag.
    EXPECT_EQ(doc->m_mapFrame.flags & MFF_PLACED, 0) << c.file;
  }
}

TEST_F(ImportFixture, WithoutTheBoundaryTextFilterShapefilesStillImport)
{
  // a program folder that holds the shapefile filter only
  const std::filesystem::path folder = dir / "program";
  std::filesystem::create_directory(folder);
  std::filesystem::copy_file(std::string(LX_PROGRAM_DIR) + "/lxf_shp.so", folder / "lxf_shp.so");
  // The list is copied whole, so it still names the boundary text filter whose library was left
  // out. That is why the import reports a library it cannot load instead of finding no filter for
  // the file.
  std::filesystem::copy_file(std::string(LX_PROGRAM_DIR) + "/vkimport.ini", folder / "vkimport.ini");
  SetProgramFolderForLoader(folder.c_str());
  EXPECT_EQ(Import(OneFile(Sample("us_states.bna"))), 0);
  ASSERT_EQ(MessageIds(), std::vector<int>{14304});
  EXPECT_NE(ui.dialogs[0].text.find("lxf_bna.so"), std::string::npos) << ui.dialogs[0].text;
  // The failure before must not keep the next import from loading its own filter.
  EXPECT_EQ(Import(OneFile(Sample("us_states.shp"))), 1);
  EXPECT_EQ(Areas().size(), 49u);
}

TEST(ImportProgram, TheProgramLinksNoFilter)
{
  const std::string program = std::string(LX_PROGRAM_DIR) + "/loxmere";
  ASSERT_TRUE(std::filesystem::exists(program));
  std::string out;
  // readelf -d prints the dynamic section of the program, where each library it is linked to has a
  // NEEDED entry.
  FILE* p = popen(("readelf -d " + program).c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buf[512];
  while (std::fgets(buf, sizeof buf, p))
    out += buf;
  ASSERT_EQ(pclose(p), 0);
  // Guards the next check, which would also pass on output that lists no libraries at all.
  EXPECT_NE(out.find("NEEDED"), std::string::npos);
  EXPECT_EQ(out.find("lxf_"), std::string::npos) << out;
}

// --- Options -----------------------------------------------------------------------

TEST(ImportOptions, ValueRule)
{
  // Names match without regard to case, and blanks or tabs may stand around the equals sign. The
  // value is a run of digits that ends at the first other character, so "17;x=2" gives 17, while
  // "-1" and "yes" count as not found.
  struct Case {
    const char* text;
    const char* name;
    bool found;
    int value;
  } cases[] = {
      {"GeneratePID=1", "GeneratePID", true, 1},
      {"generatepid \t=  \t1", "GeneratePID", true, 1},
      {"GENERATEPID=17;x=2", "GeneratePID", true, 17},
      {"GeneratePID=-1", "GeneratePID", false, 0},
      {"GeneratePID=yes", "GeneratePID", false, 0},
      {"GeneratePID 1", "GeneratePID", false, 0},
      {"", "GeneratePID", false, 0},
      // whole keywords: "Datum" is not read out of its longer neighbours
      {"ApplyDatum=1 DatumMethod=3 Datum=5", "Datum", true, 5},
      {"Datum=5 ApplyDatum=1 DatumMethod=3", "Datum", true, 5},
      {"ApplyDatum=1", "Datum", false, 0},
      {"DatumMethod=3", "DatumMethod", true, 3},
      {"ScaleMap=0", "ScaleMap", true, 0},
  };
  for (const Case& c : cases) {
    int v = 0;
    EXPECT_EQ(FindImportOption(c.text, c.name, &v), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  int v = 0;
  // The commas and blanks between options do not matter, and the wrapper follows the same rule
  // about case.
  EXPECT_TRUE(GetImportScaleMapOption("x=1, scalemap = 2", &v));
  EXPECT_EQ(v, 2);
}

// The ID and attribute fields named by their place among the file's
// attributes (from 1); 0 or a place past the last keeps the default.
TEST(ImportOptions, FieldPlacesOutsideTheAttributesKeepTheDefault)
{
  const std::vector<std::string> names = {"FIPS", "Name", "Code"};
  struct Case {
    const char* options;
    const char* primary;
  } cases[] = {{"PrimaryIDField=2", "Name"}, {"PrimaryIDField=0", ""}, {"PrimaryIDField=4", ""},
               {"PrimaryIDField=3", "Code"}, {"", ""}};
  for (const Case& c : cases) {
    // A new state for each case, so that a name set by one case cannot pass for the default in the
    // next.
    ImportState state;
    state.options = c.options;
    ReadImportFieldOptions(state, names);
    EXPECT_EQ(state.fieldNames[0], c.primary) << c.options;
  }
  ImportState both;
  both.options = "SecondaryIDField=1 HyperlinkField=3";
  ReadImportFieldOptions(both, names);
  EXPECT_EQ(both.fieldNames[0], "");
  // Places count from 1 while the vector counts from 0, so SecondaryIDField=1 gives names[0]. The
  // slots are 0 for the primary, 1 for the secondary and 4 for the hyperlink field.
  EXPECT_EQ(both.fieldNames[1], "FIPS");
  EXPECT_EQ(both.fieldNames[4], "Code");
}

TEST_F(ProtocolTest, GeneratedPidsRestartInEachFile)
{
  g_nonInteractive = 1;
  // Values are separated by a bar, so "|a" has an empty Name and "x|b" has both. The first and
  // third polygons therefore need a generated identifier.
  const std::string body = std::string("header names Name,Code\n") + "polygon |a ; 5 ; 0 0 1 0 1 1 0 1 0 0\n" +
                           "polygon x|b ; 5 ; 2 0 3 0 3 1 2 1 2 0\n" + "polygon |c ; 5 ; 4 0 5 0 5 1 4 1 4 0\n" +
                           "end\n";
  WriteText("p1.lxs", body);
  WriteText("p2.lxs", body);
  ASSERT_EQ(Import(FileList(dir.string(), {"p1.lxs", "p2.lxs"}), "GeneratePID=1"), 1);
  std::vector<std::string> pids;
  for (DL_Area* a : Areas())
    pids.push_back(Pid(a));
  // The counter moves just for objects that need a number: x uses none, so the third polygon gets
  // PID_2 and not PID_3. The second file starts at PID_1 again.
  EXPECT_EQ(pids, (std::vector<std::string>{"PID_1", "x", "PID_2", "PID_1", "x", "PID_2"}));
  // without the option the objects without a value get no identifier
  ui.dialogs.clear();
  std::string p3 = WriteText("p3.lxs", body);
  ASSERT_EQ(Import(OneFile(p3), nullptr, true), 1);
  EXPECT_EQ(Pid(Areas().back()), "");
}

TEST_F(ProtocolTest, LayerAttributeMakesTheLayersOnDemand)
{
  // Roads comes up twice with Lakes in between, so the third polygon has to find the layer made
  // for the first one instead of making another.
  const std::string body = std::string("header names Name,Layer\n") + "polygon a|Roads ; 5 ; 0 0 1 0 1 1 0 1 0 0\n" +
                           "polygon b|Lakes ; 5 ; 2 0 3 0 3 1 2 1 2 0\n" +
                           "polygon c|Roads ; 5 ; 4 0 5 0 5 1 4 1 4 0\n" + "end\n";
  std::string path = WriteText("layers.lxs", body);
  const std::vector<std::string> before = Names();
  ASSERT_EQ(Import(OneFile(path)), 1);
  std::vector<std::string> expected = before;
  expected.push_back("Roads");
  expected.push_back("Lakes");
  EXPECT_EQ(Names(), expected);
  PlotLayer* roads = doc->m_layers.FindByName("Roads");
  PlotLayer* lakes = doc->m_layers.FindByName("Lakes");
  ASSERT_TRUE(roads && lakes);
  // the areas with their PID and SID labels (the layer name is the second attribute)
  EXPECT_EQ(roads->GetDisplayList()->GetCount(), 2 * 3);
  // One area with its two labels makes three objects; Roads holds two such sets.
  EXPECT_EQ(lakes->GetDisplayList()->GetCount(), 1 * 3);
  EXPECT_EQ(Sid(lakes->GetDisplayList()->GetObjectAt(lakes->GetDisplayList()->GetHeadPosition())), "Lakes");
  // the last layer is active; the file belongs to the layers it named
  EXPECT_EQ(doc->GetActiveLayer(), lakes);
  // Two polygons of the file went to this layer, yet the file is entered once.
  EXPECT_EQ(roads->m_boundaryFiles.GetSize(), 1);
}

TEST_F(ProtocolTest, DegenerateRingsAreReportedOncePerFile)
{
  // The ring counts 2,5 split the seven points into a ring of two equal points and a good square.
  // The second polygon starts with a ring of a single point.
  const std::string body = std::string("header\n") + "polygon ; 2,5 ; 5 5 5 5 0 0 1 0 1 1 0 1 0 0\n" +
                           "polygon ; 1,5 ; 7 7 2 0 3 0 3 1 2 1 2 0\n" + "end\n";
  std::string first = WriteText("bad1.lxs", body);
  std::string second = WriteText("bad2.lxs", body);
  ui.answer = 1;  // OK: no further warnings in this file
  ASSERT_EQ(Import(OneFile(first)), 1);
  // Each file has two bad rings, but the OK given at the first one silences the second. The
  // dialogs are not cleared in between, so the second file brings the total to two.
  EXPECT_EQ(MessageIds(), std::vector<int>{5118});
  ASSERT_EQ(Import(OneFile(second), nullptr, true), 1);
  EXPECT_EQ(MessageIds(), (std::vector<int>{5118, 5118}));
  // the good rings stay: single-ring areas of 5 vertices
  std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), 4u);
  for (DL_Area* a : areas) {
    EXPECT_EQ(a->m_nRings, 1);
    EXPECT_EQ(a->m_nVertices, 5);
  }
}

TEST_F(ProtocolTest, UnclosedRingsAreClosedAndShortCurvesSkipped)
{
  // The square has four points and lacks the closing one, which the import adds to make five
  // vertices. The first polyline has a single point and is dropped without a message.
  const std::string body = std::string("header\n") + "polygon ; 4 ; 0 0 4 0 4 4 0 4\n" +
                           "polyline ; 0 0\n" + "polyline ; 0 0 1 1 2 0\n" + "end\n";
  std::string path = WriteText("open.lxs", body);
  ASSERT_EQ(Import(OneFile(path)), 1);
  ASSERT_EQ(Areas().size(), 1u);
  EXPECT_EQ(Areas()[0]->m_nVertices, 5);
  ASSERT_EQ(Curves().size(), 1u);
  EXPECT_EQ(Curves()[0]->GetVertexCount(), 3);
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ProtocolTest, LatitudeBeyondThePoleAsks)
{
  // The polygon itself stops at 80 degrees. It is the 95 in the header extent that raises the
  // question.
  std::string path = WriteText("pole.lxs", std::string("header extent -10 95 10 0 geographic\n") +
                                               "polygon ; 4 ; -10 0 10 0 0 80 -10 0\nend\n");
  ui.answer = 2;  // Cancel
  EXPECT_EQ(Import(OneFile(path)), 0);
  EXPECT_EQ(MessageIds(), std::vector<int>{5126});
  EXPECT_TRUE(Areas().empty());
  ui.answer = 1;  // OK goes on
  // The same file goes in now, so the cancelled attempt left nothing behind that stands in its
  // way.
  EXPECT_EQ(Import(OneFile(path)), 1);
  EXPECT_EQ(Areas().size(), 1u);
}

TEST_F(ProtocolTest, LimitToExistingMapKeepsOverlappingObjectsWhole)
{
  std::string base = WriteText("base.lxs", std::string("header\n") + "polygon ; 5 ; 0 0 10 0 10 10 0 10 0 0\nend\n");
  ASSERT_EQ(Import(OneFile(base)), 1);
  // The base map covers 0 to 10. The first square, from 5 to 20, overlaps it and stays; the
  // second, from 30 to 40, lies outside and is dropped, which makes two areas with the base.
  std::string more =
      WriteText("more.lxs", std::string("header\n") + "polygon ; 5 ; 5 5 20 5 20 20 5 20 5 5\n" +
                                "polygon ; 5 ; 30 30 40 30 40 40 30 40 30 30\n" + "end\n");
  g_nonInteractive = 1;
  ASSERT_EQ(Import(OneFile(more), "LimitToExistingMap=1", true), 1);
  std::vector<DL_Area*> areas = Areas();
  ASSERT_EQ(areas.size(), 2u);
  // Five vertices alone do not prove that it was kept whole, because the square cut down to 5 to
  // 10 would have five too. The comparison of the bounds below settles it.
  EXPECT_EQ(areas[1]->m_nVertices, 5);
  // kept whole: it reaches beyond the first square on the page
  EXPECT_GT(areas[1]->m_bounds.right, areas[0]->m_bounds.right);
}

// --- The fit ------------------------------------------------------------------------

TEST_F(ImportFixture, ZeroWidthMapsAreWidenedByTenUnits)
{
  // A positive x is widened to the left and a zero or negative one to the right, by 10 units each
  // time: 5 becomes -5 to 5, and 0 becomes 0 to 10.
  struct Case {
    double x;
    double left;
    double right;
  } cases[] = {{5, -5, 5}, {-5, -5, 5}, {0, 0, 10}};
  for (const Case& c : cases) {
    // Cleared so that each case is fitted as a new map; once placed, the map would keep the
    // rectangle of the case before.
    doc->m_mapFrame.flags = 0;
    GRECT map{c.x, 10, c.x, 0};
    ASSERT_TRUE(ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, false, true));
    EXPECT_EQ(doc->m_mapFrame.mapRect.left, c.left) << c.x;
    EXPECT_EQ(doc->m_mapFrame.mapRect.right, c.right) << c.x;
    EXPECT_TRUE(doc->m_mapFrame.flags & MFF_PLACED);
  }
}

TEST_F(ImportFixture, FixedScalesBeyondThePageLimitsLeaveTheTransform)
{
  GRECT map{0, 10, 10, 0};
  ASSERT_TRUE(ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, false, true));
  // Taken after a fit that worked, so the checks below can tell a kept transform from a reset one.
  const GPOINT scale = doc->m_mapToPageScale;
  const GPOINT origin = doc->m_pageOrigin;
  GPOINT tiny{1e-9, 1e-9};  // map units per inch: far beyond the page space
  EXPECT_FALSE(ComputeMapToPageTransform(&map, nullptr, &tiny, nullptr, false, true));
  EXPECT_EQ(MessageIds(), std::vector<int>{5030});
  EXPECT_EQ(doc->m_mapToPageScale.x, scale.x);
  EXPECT_EQ(doc->m_mapToPageScale.y, scale.y);
  EXPECT_EQ(doc->m_pageOrigin.x, origin.x);
  // scales that fit: one inch per map unit from the given origin
  GPOINT unit{1, 1};
  GPOINT at{0, 0};
  ASSERT_TRUE(ComputeMapToPageTransform(&map, nullptr, &unit, &at, false, true));
  EXPECT_EQ(doc->m_mapToPageScale.x, g_logPerInch);
  // Negative because page y runs downwards while map y runs upwards.
  EXPECT_EQ(doc->m_mapToPageScale.y, -g_logPerInch);
  GPOINT p{10, 0};
  MapToPagePoints(&p, &p, 1);
  // The given origin is where the map's upper left corner (0, 10) lands. The point (10, 0) is 10
  // units to the right of it and 10 below, so both page coordinates come out as plus 10 inches.
  EXPECT_EQ(p.x, 10.0 * g_logPerInch);
  EXPECT_EQ(p.y, 10.0 * g_logPerInch);
}

TEST_F(ImportFixture, SecondFitOfAFixedMapChangesOnlyTheTransform)
{
  // Latitudes 40 to 60 put the centre at 50 degrees. The true in the call below asks for the
  // geographic fit, which narrows x by the cosine of that latitude, about 0.643.
  GRECT map{0, 60, 10, 40};
  ASSERT_TRUE(ComputeMapToPageTransform(&map, nullptr, nullptr, nullptr, true, true));
  // centred at 50 degrees: x scale = cos(50) of the y scale
  EXPECT_NEAR(std::fabs(doc->m_mapToPageScale.x / doc->m_mapToPageScale.y), std::cos(50 * M_PI / 180), 1e-12);
  const GRECT page = doc->m_mapFrame.pageMapRect;
  GRECT other{100, 200, 300, 100};
  ASSERT_TRUE(ComputeMapToPageTransform(&other, nullptr, nullptr, nullptr, false, true));
  // The map was placed by the first fit and so keeps its left edge at 0, while the origin of the
  // transform moves to 100, the left edge of the second rectangle.
  EXPECT_EQ(doc->m_mapFrame.mapRect.left, 0);
  EXPECT_EQ(doc->m_mapFrame.pageMapRect.left, page.left);
  EXPECT_EQ(doc->m_mapOrigin.x, 100);
}

// --- Preparing a layer for a thematic map ------------------------------------------

TEST_F(ProtocolTest, PreparingALayerImportsBoundariesAndAsksForData)
{
  std::string curves = WriteText("curves.lxs", std::string("header extent 0 1 1 0\n") + "polyline ; 0 0 1 1\nend\n");
  std::string squares = WriteText("squares.lxs", std::string("header extent 0 10 10 0\n") + kSquare + "end\n");
  std::vector<std::string> answers;
  // Hands out the paths in answers one at a time. An empty list of files, returned once they are
  // used up, counts as a cancelled dialog.
  SetImportFileDialog([&](const char*, const std::string&, const char*) {
    std::vector<std::string> out;
    if (!answers.empty()) {
      out.push_back(answers.front());
      answers.erase(answers.begin());
    }
    return out;
  });
  // Static, so that the hook lambdas can use them without a capture. Their values outlive the
  // test, which is why they are set again below.
  static int dataAsked = 0;
  static bool linkData = false;
  dataAsked = 0;
  linkData = false;
  GetThematicDataHooks().hasLinkedData = [](PlotLayer*) { return false; };
  // The comma operator first counts the question and then returns the current value of linkData as
  // the answer.
  GetThematicDataHooks().openLayerDataFile = [](PlotLayer*) { return ++dataAsked, linkData; };
  PlotLayer* layer = doc->GetActiveLayer();

  // the dialog cancelled
  EXPECT_EQ(PrepareLayerForAreaMap(layer), -1);
  EXPECT_TRUE(ui.dialogs.empty());
  // curves are no boundaries for an area map
  answers = {curves};
  // The curve file is read, but it brings no areas, so the result is -1 as for a cancelled dialog,
  // this time with a message.
  EXPECT_EQ(PrepareLayerForAreaMap(layer), -1);
  EXPECT_EQ(MessageIds(), std::vector<int>{5097});
  // areas come in; the data-file question is declined, then answered
  answers = {squares};
  // 0 means that the areas are in but no data was linked; 1 means that the layer is ready.
  EXPECT_EQ(PrepareLayerForAreaMap(layer), 0);
  EXPECT_EQ(dataAsked, 1);
  linkData = true;
  EXPECT_EQ(PrepareLayerForThematicMap(layer), 1);  // no second import
  EXPECT_EQ(dataAsked, 2);
  EXPECT_EQ(Areas().size(), 1u);
  // a layer with areas and linked data is ready without any question
  GetThematicDataHooks().hasLinkedData = [](PlotLayer*) { return true; };
  ui.dialogs.clear();
  EXPECT_EQ(PrepareLayerForAreaMap(layer), 1);
  EXPECT_EQ(dataAsked, 2);
  EXPECT_TRUE(ui.dialogs.empty());
  GetThematicDataHooks() = ThematicDataHooks{};
  // The dialog lambda refers to the local answers, so it must be taken out before the test
  // returns.
  SetImportFileDialog(nullptr);
}

TEST_F(ProtocolTest, AppendingAFileWithoutSystemToAGeographicMapAsks)
{
  std::string geo = WriteText("geo.lxs", std::string("header extent 0 10 10 0 geographic\n") + kSquare + "end\n");
  std::string plain = WriteText("plain.lxs", std::string("header extent 0 10 10 0\n") + kSquare + "end\n");
  ASSERT_EQ(Import(OneFile(geo)), 1);
  ASSERT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);
  ui.answer = 2;  // No
  EXPECT_EQ(Import(OneFile(plain), nullptr, true), 0);
  // Declining stops the import before anything is added: the result is 0 and the count of areas
  // stays at one.
  ASSERT_EQ(MessageIds(), std::vector<int>{5144});
  EXPECT_NE(ui.dialogs[0].text.find(" with plain.lxs"), std::string::npos) << ui.dialogs[0].text;
  EXPECT_EQ(Areas().size(), 1u);
  ui.answer = 1;  // Yes: the points are taken as they are
  EXPECT_EQ(Import(OneFile(plain), nullptr, true), 1);
  EXPECT_EQ(Areas().size(), 2u);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);
  // the same system: no question, both squares on the same place of the page
  ui.dialogs.clear();
  EXPECT_EQ(Import(OneFile(geo), nullptr, true), 1);
  EXPECT_TRUE(ui.dialogs.empty());
  // The system and coordinates are the same and the map is already placed, so the third area must
  // match the first exactly, with no tolerance.
  EXPECT_EQ(Areas()[2]->m_bounds.left, Areas()[0]->m_bounds.left);
  EXPECT_EQ(Areas()[2]->m_bounds.bottom, Areas()[0]->m_bounds.bottom);
}

TEST(ImportInstall, TheProgramGetsItsStepsEntryAndHook)
{
  CMapApp& app = g_app;
  // This test has no fixture to tidy up and changes the program's global object, so it keeps the
  // old steps and puts them back at the end, along with the entry and the hook.
  const CStartupSteps saved = app.m_startupSteps;
  InstallBoundaryImport(app);
  // Fatal checks, because both steps are called below and an empty one could not be.
  ASSERT_TRUE(app.m_startupSteps.startImportLibrary);
  ASSERT_TRUE(app.m_startupSteps.releaseImportLibrary);
  EXPECT_TRUE(app.m_startupSteps.startImportLibrary());
  // The filter host exists from the start step until the release step, which must leave a null
  // pointer behind.
  EXPECT_NE(GetImportFilterHost(), nullptr);
  app.m_startupSteps.releaseImportLibrary();
  EXPECT_EQ(GetImportFilterHost(), nullptr);
  EXPECT_TRUE(HasBoundaryImportEntry());
  EXPECT_EQ(GetDocumentFileHooks().computeMapToPage, &ComputeMapToPageForDocument);
  SetBoundaryImportEntry(nullptr);
  GetDocumentFileHooks().computeMapToPage = nullptr;
  app.m_startupSteps = saved;
}
