// The vector map's object on the sample states and their linked data
// through the real worksheet engine: the class count and limits, class
// files (read back by an independent reader), the colour methods and the
// spectrum.
#include "automation/maps/tests/map_object_support.h"
#include "automation/maps/tests/twin_dialog_support.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <fstream>
#include <string>
#include <unistd.h>

#include "linkcommands/DataPage.h"
#include "link/tests/link_support.h"
#include "mapsheets/VectorMapSheet.h"
#include "maps/GridDriver.h"
#include "maps/VectorMap.h"
#include "maps/tests/symbol_road_support.h"
#include "thematic/GridMapRecords.h"

namespace {

using namespace maptest;

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// the sample's columns: A PID, B Name, C Area, D longitude, E latitude, F Rings
constexpr int kArea = 2;

// A vector map of the area column, inverse distance on 20 x 20 nodes, its
// lines coloured by 3 classes, through the sheet without a window.
bool MakeVectors(CPlotDoc* in, PlotLayer* on)
{
  // The sheet is built and applied with the given document current, because the same function also
  // fills a twin document that is not the fixture's.
  CurrentDocScope scope(in, nullptr);
  CVectorMapSheet sheet(on, nullptr);
  // The sheet takes its starting record from the layer. When that fails, nothing has been changed
  // yet and the caller's ASSERT_TRUE stops the test.
  if (!sheet.InitFromLayer(true))
    return false;
  // The column belongs to the sheet's data page, while the gridding, colour and class settings
  // below go straight into the record the sheet is editing.
  sheet.DataPage().m_valueColumn = kArea;
  VectorMapData* r = sheet.Edit();
  r->source.method = GRID_METHOD_INVERSE_DISTANCE;
  r->source.rows = r->source.columns = 20;
  r->colorMethod = 0; // line colour by class
  // three user-defined classes (a new map starts from the remembered
  // method and count)
  r->classes.classMethod = 2;
  // The classes are built after the method is set, so that the table starts with three
  // user-defined classes whatever was remembered from an earlier map.
  InitVectorClasses(&r->classes, 3, true);
  // Until Apply runs, the settings exist only in the sheet; its result tells whether the layer
  // became a vector map.
  return sheet.Apply();
}

// Works on the states document with a finished vector map on its layer. Tests change the map
// through its automation object and check the result in the record behind it, so a put that only
// answers correctly but stores the wrong value still fails.
class VectorObjectTest : public StatesRoad {
protected:
  // The order matters: the base fixture makes the document and layer, the error hook and
  // automation classes are installed, and the vector kind is registered before a map of that kind
  // is made. Only then can the layer be asked for its map object.
  void SetUp() override
  {
    StatesRoad::SetUp();
    InstallAutomationErrorHook();
    mapautomation::InstallMapAutomation();
    RegisterVectorMap();
    ASSERT_TRUE(MakeVectors(doc.get(), layer));
    ASSERT_EQ(layer->GetMapType(), MAP_VECTOR);
    map = MapOf(layer);
    ASSERT_TRUE(map);
    // The process id in the name keeps test processes running at the same time out of each other's
    // class and settings files.
    dir = std::filesystem::temp_directory_path() / ("lx_vector_object_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override
  {
    // The map object is let go before the base fixture takes down the document and layer it
    // belongs to.
    map = ComPtr<IDispatch>();
    std::filesystem::remove_all(dir);
    StatesRoad::TearDown();
  }
  // Looked up afresh on each call, so that no test holds a record pointer across a put that may
  // exchange the record. The result is null when the layer's map is of another kind.
  VectorMapData* Record() { return dynamic_cast<VectorMapData*>(layer->GetMapTypeData()); }
  // Counts from 0, while the automation members count classes from 1: the object's class 2 is
  // ClassOf(1).
  const ValueClass& ClassOf(int i) { return Record()->classes.classes[i]; }
  ComPtr<IDispatch> map;
  std::filesystem::path dir;
};

// A put of the present class count must leave a colour set by hand alone; a put of a different
// count spreads the spectrum over the classes again.
TEST_F(VectorObjectTest, TheSameClassCountKeepsTheColoursAndAnotherRecolours)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 15);
  ASSERT_EQ(Record()->classes.numClasses, 3);
  // The line colour of a class is kept in its reserved field, so the colour put on class 2 is
  // looked for in ClassOf(1).reserved.
  ASSERT_EQ(Put(map.get(), "ClassColor", {VariantI4(2), VariantI4(RGB(1, 2, 3))}).hr, S_OK);
  EXPECT_EQ(ClassOf(1).reserved, static_cast<int>(RGB(1, 2, 3)));
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(3)}).hr, S_OK);
  EXPECT_EQ(ClassOf(1).reserved, static_cast<int>(RGB(1, 2, 3)));
  // Going from 3 to 4 classes recolours them: the first class takes the spectrum's colour at 0.0
  // and the last its colour at 1.0, and the hand-made colour is no longer protected.
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(4)}).hr, S_OK);
  ASSERT_EQ(Record()->classes.numClasses, 4);
  const ColorMap& spectrum = Record()->classes.classColors;
  EXPECT_EQ(static_cast<COLORREF>(ClassOf(0).reserved), spectrum.GetColor(0.0));
  EXPECT_EQ(static_cast<COLORREF>(ClassOf(3).reserved), spectrum.GetColor(1.0));
  EXPECT_STREQ(ClassOf(3).name, "Class 4");
  EXPECT_EQ(Put(map.get(), "NumClasses", {VariantI4(101)}).description, "Parameter 1 must be >= 1 and <= 100");
  // The upper bound in this message is the current class count, 4 after the put above, unlike the
  // fixed bound of 100 for the count itself.
  EXPECT_EQ(Get(map.get(), "ClassColor", {VariantI4(5)}).description, "Parameter 1 must be >= 1 and <= 4");
}

// Adjoining classes share a limit, so setting one class's range also moves the maximum of the
// class below and the minimum of the class above.
TEST_F(VectorObjectTest, OneClassesLimitsMoveItsNeighboursAndCrossingOnesShrink)
{
  // The outer classes get their limits before the middle one, so that the final 5..8 meets both
  // neighbours and moves neither of them.
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(3)}).hr, S_OK);
  // limits of the user's: 0..5, 5..8, 8..30
  for (auto [i, lo, hi] : {std::tuple{1, 0.0, 5.0}, std::tuple{3, 8.0, 30.0}, std::tuple{2, 5.0, 8.0}})
    ASSERT_EQ(Method(map.get(), "SetClassMinMaxVals", {VariantI4(i), VariantR8(lo), VariantR8(hi)}).hr, S_OK);
  // From 0..5, 5..8, 8..30, giving class 2 the range 10..20 must result in 0..10, 10..20, 20..30;
  // the outermost limits 0 and 30 stay.
  ASSERT_EQ(Method(map.get(), "SetClassMinMaxVals", {VariantI4(2), VariantR8(10), VariantR8(20)}).hr, S_OK);
  EXPECT_DOUBLE_EQ(ClassOf(0).max, 10);
  EXPECT_DOUBLE_EQ(ClassOf(1).min, 10);
  EXPECT_DOUBLE_EQ(ClassOf(1).max, 20);
  EXPECT_DOUBLE_EQ(ClassOf(2).min, 20);
  EXPECT_DOUBLE_EQ(ClassOf(2).max, 30);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3); // user defined
  // a class whose limits cross is narrowed to one value
  ASSERT_EQ(Method(map.get(), "SetClassMinMaxVals", {VariantI4(2), VariantR8(10), VariantR8(40)}).hr, S_OK);
  // Class 3 was 20..30. Its minimum follows class 2's new maximum to 40 and passes its own maximum
  // of 30, so the maximum is raised to 40 too.
  EXPECT_DOUBLE_EQ(ClassOf(2).min, 40);
  EXPECT_DOUBLE_EQ(ClassOf(2).max, 40);
  EXPECT_DOUBLE_EQ(Get(map.get(), "ClassMaxVal", {VariantI4(3)}).value.dblVal, 40);
}

// Values outside an enumeration raise an exception with the permitted range and leave the old
// value in place. The test then covers the increment, the length of a name and how a boolean is
// read.
TEST_F(VectorObjectTest, EnumerationsAndTheIncrementAreCheckedBeforeTheyAreStored)
{
  // The values lie just outside their ranges: 0 below ColorMethod's lowest, the others one above
  // the highest.
  struct Case {
    const char* member;
    LONG value;
    const char* message;
  } cases[] = {{"ColorMethod", 8, "Parameter 1 must be >= 1 and <= 7"},
               {"ColorMethod", 0, "Parameter 1 must be >= 1 and <= 7"},
               {"ClassMethod", 6, "Parameter 1 must be >= 1 and <= 5"},
               {"GridMethod", 13, "Parameter 1 must be >= 1 and <= 12"}};
  for (const Case& c : cases) {
    // Read through the same member before the refused put, so that the comparison afterwards needs
    // no knowledge of the starting value.
    const LONG before = Get(map.get(), c.member).value.lVal;
    Answer a = Put(map.get(), c.member, {VariantI4(c.value)});
    EXPECT_EQ(a.hr, DISP_E_EXCEPTION) << c.member;
    EXPECT_EQ(a.description, c.message) << c.member;
    EXPECT_EQ(Get(map.get(), c.member).value.lVal, before) << c.member;
  }
  // The object numbers colour methods from 1 and the record from 0, so the highest permitted
  // value, 7, is stored as 6.
  ASSERT_EQ(Put(map.get(), "ColorMethod", {VariantI4(7)}).hr, S_OK);
  EXPECT_EQ(Record()->colorMethod, 6);
  const LONG method = Get(map.get(), "ClassMethod").value.lVal;
  // An increment of 0 is turned down with S_FALSE instead of an exception, and must not switch the
  // class method either.
  EXPECT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0)}).hr, S_FALSE);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, method);
  // An accepted increment also selects the method that uses it: ClassMethod becomes 4, standard
  // deviation.
  ASSERT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0.5)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 4);
  // a name of 40 characters keeps 31
  ASSERT_EQ(Put(map.get(), "ClassName", {VariantI4(1), VariantBstr(std::string(40, 'n').c_str())}).hr, S_OK);
  EXPECT_EQ(std::string(ClassOf(0).name), std::string(31, 'n'));
  // VARIANT_TRUE is -1, so a boolVal of 1 is neither of the two standard values. The put must
  // succeed and yet count as false.
  VARIANT one = VariantBool(true);
  one.boolVal = 1;
  // The flag is set with a proper true first; otherwise the put of 1 could not be seen to clear
  // it.
  ASSERT_EQ(Put(map.get(), "LimitVectorsToArea", {VariantBool(true)}).hr, S_OK);
  EXPECT_TRUE(Record()->flags & 1);
  ASSERT_EQ(Put(map.get(), "LimitVectorsToArea", {one}).hr, S_OK);
  EXPECT_FALSE(Record()->flags & 1);
}

// Saves a class file, checks it with Python's own INI parser so that the writer is not judged only
// by the matching loader, and then loads it again. A file with no classes must fail and leave the
// table as it was.
TEST_F(VectorObjectTest, AClassFileReadsBackAndOneWithoutClassesChangesNothing)
{
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(3)}).hr, S_OK);
  ASSERT_EQ(Method(map.get(), "SetClassMinMaxVals", {VariantI4(2), VariantR8(10), VariantR8(20)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ClassName", {VariantI4(2), VariantBstr("Middle")}).hr, S_OK);
  // The file goes into the test's own folder, which TearDown removes.
  const std::string path = (dir / "vector.cls").string();
  Answer saved = Method(map.get(), "SaveClassFile", {VariantBstr(path.c_str())});
  ASSERT_EQ(saved.hr, S_OK) << saved.description;
  // an independent reader of the file
  const std::string script = (dir / "read.py").string();
  std::ofstream(script) << "import configparser, sys\n"
                           "c = configparser.ConfigParser(interpolation=None)\n"
                           "c.optionxform = str\n"
                           "c.read(sys.argv[1])\n"
                           "v = c['Class Version']\n"
                           "print(v['Type'], v['Classes'], c['Class 1']['MinMax'].strip('\"'), c['Class 1']['Name'])\n";
  std::string out;
  {
    FILE* p = ::popen(("python3 " + script + " " + path).c_str(), "r");
    ASSERT_TRUE(p);
    char line[256];
    while (std::fgets(line, sizeof line, p))
      out += line;
    // A missing section or key ends the script with an error, so a non-zero exit status also
    // catches a file that lacks what is asked for.
    ASSERT_EQ(::pclose(p), 0) << out;
  }
  // Section "Class 1" is therefore the object's class 2, with the limits 10 and 20 and the name
  // given above.
  EXPECT_EQ(out, "6 3 10 20 Middle\n"); // sections count from 0
  // read back into a map of another class count
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(5)}).hr, S_OK);
  // The map has 5 classes at this point, so the 3 found afterwards can only have come from the
  // file.
  Answer loaded = Method(map.get(), "LoadClassFile", {VariantBstr(path.c_str())});
  ASSERT_EQ(loaded.hr, S_OK) << loaded.description;
  ASSERT_EQ(Record()->classes.numClasses, 3);
  EXPECT_DOUBLE_EQ(ClassOf(1).min, 10);
  EXPECT_STREQ(ClassOf(1).name, "Middle");
  // a file that holds no class
  const std::string empty = (dir / "empty.cls").string();
  // The header carries the same Type of 6 that was saved above, so the class count of 0 is what
  // sets this file apart.
  std::ofstream(empty) << "[Class Version]\nVer=1\nType=6\nClasses=0\n";
  Answer none = Method(map.get(), "LoadClassFile", {VariantBstr(empty.c_str())});
  EXPECT_NE(none.hr, S_OK);
  EXPECT_EQ(Record()->classes.numClasses, 3);
  EXPECT_STREQ(ClassOf(1).name, "Middle");
}

// Changing the spectrum only affects colours and must reuse the existing grid, while changing the
// grid size has to compute a new one. The gridding counter tells the two apart.
TEST_F(VectorObjectTest, ASpectrumChangeCommitsWithoutGriddingAgain)
{
  Answer got = Get(map.get(), "ColorSpectrum");
  ASSERT_EQ(got.hr, S_OK) << got.description;
  ComPtr<IDispatch> spectrum(got.value.pdispVal);
  // Taken just before the spectrum change, since making the map in SetUp may already have raised
  // the counter.
  const auto grids = GetGriddingCount();
  // The call goes to the spectrum object, yet the new limits must appear in the map's record
  // without a further call on the map.
  ASSERT_EQ(Method(spectrum.get(), "SetDataLimits", {VariantR8(1), VariantR8(2)}).hr, S_OK);
  EXPECT_DOUBLE_EQ(Record()->classes.classColors.dataMin, 1);
  EXPECT_DOUBLE_EQ(Record()->classes.classColors.dataMax, 2);
  EXPECT_EQ(GetGriddingCount(), grids);
  // a gridding put grids again
  ASSERT_EQ(Method(map.get(), "SetGridSize", {VariantI4(15), VariantI4(16)}).hr, S_OK);
  // Only an increase is required, because one put may grid more than once.
  EXPECT_GT(GetGriddingCount(), grids);
  EXPECT_EQ(Record()->source.rows, 15);
}

// ---- a put equals the sheet ----

std::string VectorsOf(const MapTypeData* m)
{
  // Describes the record as text for comparing both sides; a null pointer or a map of another kind
  // gives the fixed text below instead of a crash.
  const auto* r = dynamic_cast<const VectorMapData*>(m);
  if (!r)
    return "no vector map";
  std::ostringstream s;
  s << "colour " << r->colorMethod << " flags " << r->flags << " symbol " << r->symbol << " origin "
    << r->symbolOrigin << " scale " << r->scaleMethod << " reverse " << int(r->reverse) << " frequency "
    << r->xFrequency << " " << r->yFrequency << " grid " << r->source.method << " " << r->source.rows << " x "
    << r->source.columns << " undefined " << r->undefinedColor << "\n";
  const VectorClassTable& c = r->classes;
  s << c.numClasses << " classes, method " << c.classMethod << "\n";
  // The loop also checks the array pointer, so that a count without a class array prints no rows.
  for (int i = 0; i < c.numClasses && c.classes; ++i)
    s << c.classes[i].min << " " << c.classes[i].max << " " << c.classes[i].count << " " << c.classes[i].reserved
      << " " << c.classes[i].name << "\n";
  return s.str();
}

// Each case makes one change by a put on this document and by the real sheet on the twin, then
// compares records, settings files and pictures. The cases run on the same two documents, so their
// changes add up and a difference left by one would show in the next.
TEST_F(VectorObjectTest, EachPutEqualsTheSameChangeInTheSheetOnATwinDocument)
{
  // the map command opens the vector sheet, as in the program
  SetVectorMapDialogRunner(&RunVectorMapSheet);
  // Takes the runner away again on leaving the test, also when a failed ASSERT returns early, so
  // that later tests do not open the sheet.
  struct Runner {
    ~Runner() { SetVectorMapDialogRunner(nullptr); }
  } runner;
  PlotLayer* other = nullptr;
  std::unique_ptr<CPlotDoc> twin = StatesTwin(&other);
  ASSERT_TRUE(MakeVectors(twin.get(), other));
  // Both sides must start out equal, or a difference found later would say nothing about the put.
  ASSERT_EQ(VectorsOf(Record()), VectorsOf(other->GetMapTypeData()));
  const DialogCase cases[] = {
      {"LimitVectorsToArea", [](IDispatch* m) { return Put(m, "LimitVectorsToArea", {VariantBool(true)}).hr; },
       [](CWnd* d) { Check(ActivePage(d, 2), 3646, true); }},
      {"ColorMethod 2: the fill by class", [](IDispatch* m) { return Put(m, "ColorMethod", {VariantI4(2)}).hr; },
       [](CWnd* d) { Choose(ActivePage(d, 2), 3637, 1); }},
      {"NumClasses 5", [](IDispatch* m) { return Put(m, "NumClasses", {VariantI4(5)}).hr; },
       [](CWnd* d) {
         // Making the page active creates its window, which must exist before its button can be
         // clicked.
         CWnd* page = ActivePage(d, 2);
         // the classes dialog the button opens
         AfxQueueModalAction([](CWnd* classes) {
           // SetText also sends the focus change, so the edit's handler sees the new count before
           // OK closes the dialog.
           SetText(classes, 2342, "5");
           classes->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
         });
         // The action for the classes dialog has to be queued before this click, because the
         // dialog opens and closes while the message is being handled.
         page->SendMessage(WM_COMMAND, MAKEWPARAM(2356, BN_CLICKED), 0);
       }},
  };
  // One extent, taken from this document's layer, serves both pictures, so they show the same area
  // at the same scale.
  const RECT e = layer->GetExtent();
  const auto picture = [e](CPlotDoc* d) { return ExtentPicture(d, e, 200, 120); };
  for (const DialogCase& c : cases)
    ExpectPutEqualsDialog(dir, MAP_VECTOR, c, {doc.get(), layer}, {twin.get(), other}, VectorsOf, picture);
  // The last case's count and the colour method of the case before it are both still there: the
  // put of 2 is stored as 1.
  EXPECT_EQ(Record()->classes.numClasses, 5);
  EXPECT_EQ(Record()->colorMethod, 1);
  // The twin is destroyed while undo is suspended. It needs the explicit reset: left to the end of
  // the test it would outlive this scope, since locals go in reverse order of declaration.
  CUndoSuspendScope suspend;
  twin.reset();
}

// The standard deviation method: the count follows from the increment on
// both roads.
TEST_F(VectorObjectTest, TheStandardDeviationMethodPutEqualsTheClassesDialog)
{
  // The map command opens the sheet through this runner, which the guard below removes again.
  SetVectorMapDialogRunner(&RunVectorMapSheet);
  struct Runner {
    ~Runner() { SetVectorMapDialogRunner(nullptr); }
  } runner;
  PlotLayer* other = nullptr;
  std::unique_ptr<CPlotDoc> twin = StatesTwin(&other);
  ASSERT_TRUE(MakeVectors(twin.get(), other));
  // The same choice has three numbers: 4 for the object, entry 3 in the dialog's list and 3 in the
  // record.
  const DialogCase c{"ClassMethod 4: standard deviation",
                     [](IDispatch* m) { return Put(m, "ClassMethod", {VariantI4(4)}).hr; },
                     [](CWnd* d) {
                       CWnd* page = ActivePage(d, 2);
                       // Queued ahead of the button click, so that it is ready when the classes
                       // dialog opens on top of the sheet.
                       AfxQueueModalAction([](CWnd* classes) {
                         Choose(classes, 2344, 3);
                         classes->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                       });
                       page->SendMessage(WM_COMMAND, MAKEWPARAM(2356, BN_CLICKED), 0);
                     }};
  const RECT e = layer->GetExtent();
  const auto picture = [e](CPlotDoc* d) { return ExtentPicture(d, e, 200, 120); };
  // The description includes the number of classes and their limits, so a count worked out
  // differently by the two roads fails here.
  ExpectPutEqualsDialog(dir, MAP_VECTOR, c, {doc.get(), layer}, {twin.get(), other}, VectorsOf, picture);
  EXPECT_EQ(Record()->classes.classMethod, 3);
  CUndoSuspendScope suspend;
  twin.reset();
}

} // namespace
