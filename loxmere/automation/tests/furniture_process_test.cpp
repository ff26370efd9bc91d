// A second process puts a graticule, a map collar, a legend and a scale bar
// on a hatch map of the U.S. states and exports the picture; the picture is
// checked against the page positions the script reads back. The program's
// environment (its socket folder and registry) is the one the other
// second-process tests of this program set up.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "automation/AutoObjects.h"
#include "com/LocalServer.h"
#include "server_process_support.h"
#include "win/registry.h"

// Drives the program from outside through late-bound IDispatch calls, with the member names passed
// as text, and compares what comes back with what was put. The tests share a fixture that
// registers the server once and gives every test its own temporary folder. A test starts a
// program, notes its process id at once, builds a document, and works on it through the helpers
// for objects, numbers and puts. At the end the order matters: child objects are let go first,
// then the document is closed and released, then the application, and after that the test waits
// for the process to end.
extern char** environ;

namespace {

class FurnitureProcess : public ::testing::Test {
protected:
  // gtest runs this once, before the first test of the suite, so the class is registered by the
  // time StartProgram asks for it.
  static void SetUpTestSuite()
  {
    lxtest::RegisterTheProgramsServer();
  }
  void SetUp() override
  {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal. The result points into the array, and folder keeps a copy that
    // outlives it.
    char tmpl[] = "/tmp/lx_furniture_test_XXXXXX";
    folder = mkdtemp(tmpl);
  }
  void TearDown() override
  {
    // The error_code overload keeps a failed removal from throwing out of the teardown. The
    // variable's presence alone keeps the folder, even if its value is empty.
    std::error_code ec;
    if (!getenv("LX_KEEP_TEST_OUTPUT")) std::filesystem::remove_all(folder, ec);
  }
  // flags decides whether name is read as a property or called as a method. Calls can be nested,
  // because the temporary ComPtr of the inner call lives until the end of the full expression and
  // its raw pointer stays valid for the outer one.
  static ComPtr<IDispatch> Object(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args = {},
                                  const std::vector<std::string>& names = {})
  {
    return lxtest::CallForObject(d, name, flags, args, names);
  }
  // A result that is neither VT_R8 nor VT_I4 becomes NaN. NaN equals nothing and is near nothing,
  // so a wrong type fails the caller's comparison instead of passing as zero.
  static double Number(IDispatch* d, const char* name, const std::vector<VARIANT>& args = {})
  {
    VARIANT r;
    EXPECT_EQ(DispatchCall(d, name, DISPATCH_PROPERTYGET, args, &r), S_OK) << name;
    return r.vt == VT_R8 ? r.dblVal : r.vt == VT_I4 ? r.lVal : std::nan("");
  }
  // The new value goes last in args, after any index arguments: {VariantI4(1), VariantR8(x)} puts
  // x for index 1. Anything but S_OK fails here, S_FALSE included, so puts that are expected to be
  // declined call DispatchCall directly.
  static void Put(IDispatch* d, const char* name, const std::vector<VARIANT>& args)
  {
    EXCEPINFO ei;
    EXPECT_EQ(DispatchCall(d, name, DISPATCH_PROPERTYPUT, args, nullptr, &ei), S_OK) << name << " " << ei.bstrDescription;
  }
  static VARIANT Flag(bool on) { return VariantBool(on); }
  // A new hidden program of its own, and the wait for its end once let go.
  static ComPtr<IDispatch> StartProgram()
  {
    IDispatch* created = nullptr;
    // EXPECT is used because gtest's ASSERT cannot stand in a function that returns a value. After
    // a failure the returned pointer is null, and the caller's ASSERT_TRUE(app) ends the test.
    EXPECT_EQ(CoCreateInstance(CLSID_LoxmereApplication, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&created)),
              S_OK);
    return ComPtr<IDispatch>::Attach(created);
  }
  static void WaitForExit(int pid)
  {
    // The wait is bounded at 3000 rounds. If the process is still there after them, the function
    // returns without failing the test.
    for (int i = 0; i < 3000; ++i) {
      int status = 0;
      // With WNOHANG, waitpid gives 0 while the child runs and -1 if it is no child or was already
      // reaped. Neither equals pid, so the second call then gets its turn.
      if (waitpid(pid, &status, WNOHANG) == pid || com::WaitServerProcess(pid, 10, &status))
        break;
    }
  }
  std::string folder;
};

TEST_F(FurnitureProcess, AScriptPutsFurnitureOnAHatchMapAndTheExportShowsItInPlace)
{
  std::string samples;
  // The first folder that holds the shapefile wins, since later candidates are passed over once
  // samples is filled.
  for (const char* at : {LX_SOURCE_DIR "/../shared/samples", LX_SOURCE_DIR "/../../shared/samples", "/work/shared/samples"})
    if (samples.empty() && std::filesystem::exists(std::string(at) + "/us_states.shp"))
      samples = at;
  // The skip comes before StartProgram, so no process is left to wait for.
  if (samples.empty())
    GTEST_SKIP() << "no sample data";
  ComPtr<IDispatch> app = StartProgram();
  ASSERT_TRUE(app);
  // Taken right after the start, while the last server process is still the one belonging to app.
  const int pid = com::LastServerProcess();
  ComPtr<IDispatch> doc = Object(Object(app.get(), "Documents", DISPATCH_PROPERTYGET).get(), "Add", DISPATCH_METHOD);
  ASSERT_TRUE(doc);
  ComPtr<IDispatch> layer = Object(doc.get(), "Import", DISPATCH_METHOD, {VariantBstr(samples + "/us_states.shp")});
  ASSERT_TRUE(layer);
  Object(layer.get(), "LoadDataFile", DISPATCH_METHOD, {VariantBstr(samples + "/us_states.csv")});
  ComPtr<IDispatch> map = Object(doc.get(), "CreateHatchMap", DISPATCH_METHOD,
                                 {VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantBstr(""), VariantI4(1),
                                  VariantI4(3), VariantI4(5)});
  ASSERT_TRUE(map);

  // the graticule: meridians every 10 degrees in magenta
  ComPtr<IDispatch> graticule = Object(doc.get(), "CreateGraticule", DISPATCH_METHOD);
  ASSERT_TRUE(graticule);
  Put(graticule.get(), "LonIncrement", {VariantR8(10)});
  EXPECT_EQ(Number(graticule.get(), "LonIncrement"), 10);
  // From -130 to -60 in steps of 10 there are eight meridians. The loop further down measures the
  // six inner ones, -120 to -70, and leaves out the two at the ends of the range.
  Put(graticule.get(), "LonStart", {VariantR8(-130)});
  Put(graticule.get(), "LonEnd", {VariantR8(-60)});
  Put(graticule.get(), "AutoGraticuleRange", {Flag(false)});
  // Magenta here, green markers, a cyan legend frame and an orange bar: every item has its own
  // colour, so they can be told apart in one picture.
  Put(Object(graticule.get(), "LonLine", DISPATCH_PROPERTYGET).get(), "Color", {VariantI4(RGB(255, 0, 255))});

  // the collar, inner ticks by a named argument
  ComPtr<IDispatch> collar = Object(doc.get(), "CreateMapCollar", DISPATCH_METHOD, {Flag(false), Flag(false)});
  ASSERT_TRUE(collar);
  VARIANT r;
  // The names list pairs the single value with the parameter Inner, so no position has to be
  // counted and the other parameters are left out.
  ASSERT_EQ(DispatchCall(collar.get(), "SetTicks", DISPATCH_METHOD, {Flag(true)}, &r, nullptr, nullptr, {"Inner"}),
            S_OK);
  EXPECT_EQ(Number(collar.get(), "TickSpacing", {Flag(true)}), 100);
  EXPECT_EQ(Number(collar.get(), "TickLength", {Flag(true), Flag(false)}), 200);
  // Read without Number, which would turn a boolean result into NaN. VARIANT_TRUE is -1, so the
  // result is compared with that constant and not with 1.
  ASSERT_EQ(DispatchCall(collar.get(), "ShowTick", DISPATCH_PROPERTYGET, {Flag(true)}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_TRUE);
  ASSERT_EQ(DispatchCall(collar.get(), "ShowMinorTick", DISPATCH_PROPERTYGET, {Flag(true)}, &r), S_OK);
  EXPECT_EQ(r.boolVal, VARIANT_FALSE);
  // the map's rectangle on the page, inches with y up
  const double mapLeft = Number(collar.get(), "CollarLeft", {VariantI4(1)});
  const double mapTop = Number(collar.get(), "CollarTop", {VariantI4(1)});
  const double mapRight = mapLeft + Number(collar.get(), "CollarWidth", {VariantI4(1)});
  // With y up the height has to come back negative for the bottom to lie below the top: a top of 8
  // and a height of -5 give a bottom of 3. The two ASSERTs below hold this sign rule and also stop
  // the test on NaN.
  const double mapBottom = mapTop + Number(collar.get(), "CollarHeight", {VariantI4(1)});
  ASSERT_GT(mapRight, mapLeft);
  ASSERT_LT(mapBottom, mapTop);

  // where the meridians fall on the page: points at their longitudes
  ComPtr<IDispatch> shapes = Object(layer.get(), "Shapes", DISPATCH_PROPERTYGET);
  std::vector<double> meridians;
  // Steps of 10 are exact in a double, so -70 itself is reached and six positions are collected.
  for (double lon = -120; lon <= -70; lon += 10) {
    ComPtr<IDispatch> p = Object(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(lon), VariantR8(40), VariantI4(3)});
    ASSERT_TRUE(p);
    meridians.push_back(Number(p.get(), "CentroidX", {VariantI4(1)}));
    // The point is a probe. It is deleted once its x in inches is known, so that it does not show
    // up in the exported picture.
    ASSERT_EQ(DispatchCall(p.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
  }

  // two green markers outside the map give the page transform
  ComPtr<IDispatch> fill = Object(doc.get(), "DefaultFill", DISPATCH_PROPERTYGET);
  Put(fill.get(), "ForeColor", {VariantI4(RGB(0, 255, 0))});
  Put(Object(doc.get(), "DefaultLine", DISPATCH_PROPERTYGET).get(), "Color", {VariantI4(RGB(0, 255, 0))});
  // Corners run left, top, right, bottom. For a map corner at (1, 8) this is 0.4, 8.6, 0.6, 8.4: a
  // 0.2 inch square centred half an inch out from the corner. The second marker is centred 0.5
  // right of and 1.5 below the opposite corner. The two differ in both x and y, which is what
  // fixes scale and offset on both axes.
  const double m1[4] = {mapLeft - 0.6, mapTop + 0.6, mapLeft - 0.4, mapTop + 0.4};
  const double m2[4] = {mapRight + 0.4, mapBottom - 1.4, mapRight + 0.6, mapBottom - 1.6};
  for (const double* m : {m1, m2})
    ASSERT_TRUE(Object(shapes.get(), "AddRectangle", DISPATCH_METHOD,
                       {VariantR8(m[0]), VariantR8(m[1]), VariantR8(m[2]), VariantR8(m[3]), Flag(false), VariantI4(1)}));

  // a legend and a scale bar below the map
  ComPtr<IDispatch> legend = Object(map.get(), "CreateLegend", DISPATCH_METHOD, {VariantR8(mapLeft), VariantR8(mapBottom - 0.4)});
  ASSERT_TRUE(legend);
  Put(legend.get(), "FrameStyle", {VariantI4(1)});
  Put(Object(legend.get(), "FrameLine", DISPATCH_PROPERTYGET).get(), "Color", {VariantI4(RGB(0, 255, 255))});
  // The position read back, not the one asked for, is handed to the picture check. The tolerance
  // of 0.002 inch leaves room for rounding.
  const double legendLeft = Number(legend.get(), "Left", {VariantI4(1)});
  const double legendTop = Number(legend.get(), "Top", {VariantI4(1)});
  EXPECT_NEAR(legendLeft, mapLeft, 0.002);
  EXPECT_NEAR(legendTop, mapBottom - 0.4, 0.002);

  ComPtr<IDispatch> bar =
      Object(layer.get(), "AddScaleBar", DISPATCH_METHOD, {VariantR8(mapRight - 3.5), VariantR8(mapBottom - 0.4)});
  ASSERT_TRUE(bar);
  for (const char* off : {"LabelAboveBar", "ShowUnitName", "ShowRFScale", "ShowStdParallel", "DescriptionAboveBar"})
    Put(bar.get(), off, {Flag(false)});
  Put(bar.get(), "Description", {VariantBstr("")});
  Put(bar.get(), "Style", {VariantI4(2)});
  Put(Object(bar.get(), "Line", DISPATCH_PROPERTYGET).get(), "Color", {VariantI4(RGB(255, 160, 0))});
  ComPtr<IDispatch> barFont = Object(bar.get(), "LabelFont", DISPATCH_PROPERTYGET);
  // The text that may remain is made white and tiny, so that it hardly marks the picture beside
  // the orange bar.
  Put(barFont.get(), "ForeColor", {VariantI4(RGB(255, 255, 255))});
  Put(barFont.get(), "Size", {VariantR8(1)});
  // Put again after the labels and style have changed, so that the position read back below
  // belongs to the bar in its final form.
  Put(bar.get(), "Left", {VariantI4(1), VariantR8(mapRight - 3.5)});
  Put(bar.get(), "Top", {VariantI4(1), VariantR8(mapBottom - 0.4)});
  const double barLeft = Number(bar.get(), "Left", {VariantI4(1)});
  const double barTop = Number(bar.get(), "Top", {VariantI4(1)});
  EXPECT_NEAR(barLeft, mapRight - 3.5, 0.002);

  const std::string png = folder + "/furniture.png";
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(doc.get(), "Export", DISPATCH_METHOD, {VariantBstr(png)}, &r, &ei), S_OK) << ei.bstrDescription;
  ASSERT_TRUE(std::filesystem::exists(png));
  std::ostringstream command;
  // The default of six significant digits would write 1.23456789 as 1.23457; ten keep the page
  // positions fine enough.
  command.precision(10);
  command << "/usr/bin/python3 " LX_TEST_DIR "/data/furniture_png_check.py " << png;
  // The order of the arguments is a contract with the script: the picture's path, eight marker
  // corners, left and top of the legend, left and top of the bar, then the six meridians.
  for (const double* m : {m1, m2})
    for (int i = 0; i < 4; ++i)
      command << " " << m[i];
  command << " " << legendLeft << " " << legendTop << " " << barLeft << " " << barTop;
  for (double x : meridians)
    command << " " << x;
  // popen captures standard output alone, so standard error is joined to it and a Python traceback
  // ends up in the report too.
  FILE* out = popen((command.str() + " 2>&1").c_str(), "r");
  ASSERT_TRUE(out);
  std::string report;
  char line[512];
  // A line longer than 511 characters arrives in pieces, which simply join up again. Reading to
  // the end before pclose keeps the script from being cut off while it still writes.
  while (fgets(line, sizeof line, out))
    report += line;
  EXPECT_EQ(pclose(out), 0) << report;
  std::cout << report;

  // References held here can keep the program running, so they all go before the wait; otherwise
  // WaitForExit could use up its rounds.
  barFont.Reset();
  fill.Reset();
  bar.Reset();
  legend.Reset();
  shapes.Reset();
  collar.Reset();
  graticule.Reset();
  map.Reset();
  layer.Reset();
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  doc.Reset();
  app.Reset();
  WaitForExit(pid);
}

// A legend over two layers whose names differ only in case: each block is
// reached by its own layer's name, with case.
TEST_F(FurnitureProcess, LegendBlocksAreChosenByTheLayerNameWithCase)
{
  ComPtr<IDispatch> app = StartProgram();
  ASSERT_TRUE(app);
  const int pid = com::LastServerProcess();
  ComPtr<IDispatch> doc = Object(Object(app.get(), "Documents", DISPATCH_PROPERTYGET).get(), "Add", DISPATCH_METHOD);
  ASSERT_TRUE(doc);
  const std::string data = folder + "/values.csv";
  {
    // The file is closed before the program is asked to read it, because buffered text is not
    // visible to another process until it is flushed.
    std::FILE* f = std::fopen(data.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("PID,Value\nP1,10\nP2,20\nP3,30\n", f);
    std::fclose(f);
  }
  ComPtr<IDispatch> layers = Object(doc.get(), "Layers", DISPATCH_PROPERTYGET);
  // Works on whichever layer is active: names it, adds points at (1,1), (2,2) and (3,3) bearing
  // the ids of the data file's PID column, and makes the map. The second call therefore relies on
  // AddLayer having made the new layer the active one; without that it would rename the first.
  auto hatchLayer = [&](const char* name) {
    ComPtr<IDispatch> layer = Object(doc.get(), "ActiveLayer", DISPATCH_PROPERTYGET);
    Put(layer.get(), "Name", {VariantBstr(name)});
    ComPtr<IDispatch> shapes = Object(layer.get(), "Shapes", DISPATCH_PROPERTYGET);
    const char* ids[] = {"P1", "P2", "P3"};
    for (int i = 0; i < 3; ++i) {
      ComPtr<IDispatch> point = Object(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(1.0 + i), VariantR8(1.0 + i)});
      Put(point.get(), "PIDName", {VariantBstr(ids[i])});
    }
    return Object(doc.get(), "CreateHatchMap", DISPATCH_METHOD,
                  {VariantBstr(""), VariantBstr(data), VariantBstr(""), VariantBstr(""), VariantI4(1), VariantI4(2),
                   VariantI4(2)});
  };
  ComPtr<IDispatch> upper = hatchLayer("ROADS");
  ASSERT_TRUE(upper);
  Object(layers.get(), "AddLayer", DISPATCH_METHOD, {VariantBstr("")});
  ComPtr<IDispatch> lower = hatchLayer("roads");
  ASSERT_TRUE(lower);
  ComPtr<IDispatch> legend = Object(upper.get(), "CreateLegend", DISPATCH_METHOD, {VariantR8(0.5), VariantR8(0.5)});
  ASSERT_TRUE(legend);
  legend = Object(upper.get(), "AddLayerToLegend", DISPATCH_METHOD, {VariantBstr("roads")});
  ASSERT_TRUE(legend);
  // The order exposes a match that ignores case: both puts would then land in one block, and the
  // second title would replace the first.
  Put(legend.get(), "Title", {VariantBstr("roads"), VariantBstr("Lower case")});
  Put(legend.get(), "Title", {VariantBstr("ROADS"), VariantBstr("Upper case")});
  // A result that is no string comes back as empty text, which differs from every title expected
  // below.
  auto title = [&](const char* name) {
    VARIANT r;
    EXPECT_EQ(DispatchCall(legend.get(), "Title", DISPATCH_PROPERTYGET, {VariantBstr(name)}, &r), S_OK) << name;
    return std::string(r.vt == VT_BSTR ? r.bstrVal.c_str() : "");
  };
  EXPECT_EQ(title("ROADS"), "Upper case");
  EXPECT_EQ(title("roads"), "Lower case");
  // an empty name, and a name no layer bears, are the first block: the legend's own layer
  EXPECT_EQ(title(""), "Upper case");
  EXPECT_EQ(title("Roads"), "Upper case");
  // the puts without a layer's name, as "legend.Title = ..." sends them:
  // the first block
  Put(legend.get(), "Title", {VariantBstr("First")});
  // The named reads show that the unnamed put changed the first block and left the other one's
  // title alone.
  EXPECT_EQ(title("ROADS"), "First");
  EXPECT_EQ(title("roads"), "Lower case");
  Put(legend.get(), "NumColumns", {VariantI4(3)});
  VARIANT columns;
  ASSERT_EQ(DispatchCall(legend.get(), "NumColumns", DISPATCH_PROPERTYGET, {VariantBstr("ROADS")}, &columns), S_OK);
  EXPECT_EQ(columns.lVal, 3);

  legend.Reset();
  lower.Reset();
  upper.Reset();
  layers.Reset();
  VARIANT r;
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  doc.Reset();
  app.Reset();
  WaitForExit(pid);
}

// The active inset's box as a shape from a second process: a rectangle
// whose geometry is the box's, whose line and fill are the box's own, and
// which goes with its inset. Without an active inset there is none.
TEST_F(FurnitureProcess, TheInsetBoxIsARectangleShapeOverTheBox)
{
  ComPtr<IDispatch> app = StartProgram();
  ASSERT_TRUE(app);
  const int pid = com::LastServerProcess();
  ComPtr<IDispatch> doc = Object(Object(app.get(), "Documents", DISPATCH_PROPERTYGET).get(), "Add", DISPATCH_METHOD);
  ASSERT_TRUE(doc);
  ComPtr<IDispatch> shapes = Object(doc.get(), "ActiveShapes", DISPATCH_PROPERTYGET);
  // Left 1, top 5, right 5, bottom 1: a square of 4 by 4 with y up.
  ASSERT_TRUE(Object(shapes.get(), "AddRectangle", DISPATCH_METHOD,
                     {VariantR8(1), VariantR8(5), VariantR8(5), VariantR8(1)}));
  VARIANT r;
  EXCEPINFO ei;
  // DISP_E_EXCEPTION says that the method itself raised the error, with its text in the EXCEPINFO.
  // The document stays usable, as the next calls show.
  EXPECT_EQ(DispatchCall(doc.get(), "GetInsetBoxShape", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(ei.bstrDescription, "Must set active inset first");
  Object(doc.get(), "AddInset", DISPATCH_METHOD, {VariantBstr("West")});
  ComPtr<IDispatch> box = Object(doc.get(), "GetInsetBoxShape", DISPATCH_METHOD);
  ASSERT_TRUE(box);
  EXPECT_EQ(Number(box.get(), "Type"), 5);  // a rectangle (kind 4)
  const VARIANT inches = VariantI4(1);
  // The same side is read in two ways, for example Left on the shape and InsetBoxLeft on the
  // document. Both describe one box, so the tolerance covers no more than floating-point noise.
  for (const char* side : {"Left", "Top", "Width", "Height"})
    EXPECT_NEAR(Number(box.get(), side, {inches}), Number(doc.get(), (std::string("InsetBox") + side).c_str(), {inches}),
                1e-9)
        << side;
  // the box's own line and fill, the same records a second time
  Put(Object(box.get(), "Line", DISPATCH_PROPERTYGET).get(), "Color", {VariantI4(RGB(255, 0, 0))});
  Put(Object(box.get(), "Fill", DISPATCH_PROPERTYGET).get(), "ForeColor", {VariantI4(RGB(0, 0, 255))});
  ComPtr<IDispatch> again = Object(doc.get(), "GetInsetBoxShape", DISPATCH_METHOD);
  // box is still held, so equal pointers mean the same object and not an address used again.
  EXPECT_EQ(again.get(), box.get());
  EXPECT_EQ(Number(Object(again.get(), "Line", DISPATCH_PROPERTYGET).get(), "Color"), RGB(255, 0, 0));
  EXPECT_EQ(Number(Object(again.get(), "Fill", DISPATCH_PROPERTYGET).get(), "ForeColor"), RGB(0, 0, 255));
  // a wider box through the shape is what the inset measures
  Put(box.get(), "Width", {inches, VariantR8(1.5)});
  EXPECT_NEAR(Number(doc.get(), "InsetBoxWidth", {inches}), 1.5, 0.002);
  // the box goes only with its inset; it takes no selection and no labels
  ASSERT_EQ(DispatchCall(box.get(), "Delete", DISPATCH_METHOD, {}, &r), S_FALSE);
  ASSERT_EQ(DispatchCall(box.get(), "Selected", DISPATCH_PROPERTYPUT, {VariantBool(true)}, nullptr), S_FALSE);
  ASSERT_EQ(DispatchCall(box.get(), "PIDName", DISPATCH_PROPERTYPUT, {VariantBstr("X")}, nullptr), S_FALSE);
  EXPECT_NEAR(Number(doc.get(), "InsetBoxWidth", {inches}), 1.5, 0.002);
  Object(doc.get(), "RemoveInset", DISPATCH_METHOD, {VariantBstr("West")});
  // The pointer outlives the inset: a call through it reports the lost object, while the reference
  // held here still has to be released below.
  EXPECT_EQ(DispatchCall(box.get(), "Type", DISPATCH_PROPERTYGET, {}, &r), RPC_E_DISCONNECTED);

  again.Reset();
  box.Reset();
  shapes.Reset();
  ASSERT_EQ(DispatchCall(doc.get(), "Close", DISPATCH_METHOD, {VariantI4(2)}, &r), S_OK);
  doc.Reset();
  app.Reset();
  WaitForExit(pid);
}

} // namespace
