// The map objects over a layer linked to a real worksheet: the sample states
// imported and linked to the chart sample data through the worksheet
// engine. The line graph map's object: its sizes against the graph sheet
// (a put against the same change in the sheet's window on a twin document)
// and its data columns against the worksheet's used columns.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "afx/Dialog.h"
#include "automation/maps/tests/twin_dialog_support.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "automation/maps/MapObjects.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "data/tests/import_test_support.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/LineGraphMap.h"
#include "maps/MapTypeProtocol.h"
#include "mapsheets/LineGraphMapSheet.h"
#include "mapsheets/MapSheets.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "thematic/ChartRecords.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// A column index counted from 0. Scripts count from 1, so VarCol answers 8 for it.
constexpr int kForest = 7;

// Holds less than the answer in maptest, as the tests here look at no help context or error
// source.
struct Answer {
  HRESULT hr = S_OK;
  VARIANT value;
  std::string description;
};
// The flags choose between reading, putting and calling a method. A refused call comes back as a
// failing hr with its text in description, so tests can check both without handling exceptions.
Answer Call(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args = {})
{
  Answer a;
  EXCEPINFO info{};
  a.hr = DispatchCall(d, name, flags, args, &a.value, &info);
  a.description = info.bstrDescription;
  return a;
}

// The map is built on a real import and a real worksheet link, so column counts, text columns and
// recomputing after a new link behave as they do with a user's data.
class LinkedObjectTest : public lxtest::ImportFixture {
 protected:
  void SetUp() override
  {
    ImportFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallAutomationErrorHook();
    InstallLinkServices();
    InstallWorksheetValueSources();
    RegisterLineGraphMap();
    InstallMapSheets();
    mapautomation::InstallMapAutomation();
    layer = doc->GetActiveLayer();
    // Comes after the registrations above, because it imports, links and applies a sheet that
    // depend on them. The map object can only be fetched once the layer has its map.
    MakeLineGraph(layer);
    void* out = nullptr;
    ASSERT_EQ(mapautomation::GetLayerMapObject(layer, IID_IDispatch, &out), S_OK);
    // GetLayerMapObject hands over a counted reference. Attach takes it without adding another, so
    // the Reset in TearDown balances it.
    map = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
  }
  void TearDown() override
  {
    AfxClearModalActions();
    map.Reset();
    SetLayerValueSourceFactory(nullptr);
    // MakeLineGraph clears this itself, but a failing ASSERT there returns early and would leave
    // it at 1 for the following tests.
    g_nonInteractive = 0;
    ImportFixture::TearDown();
  }
  // The sample states linked to the chart data, a line graph map of the
  // forest column made through the sheet without a window.
  void MakeLineGraph(PlotLayer* l)
  {
    g_nonInteractive = 1;
    ASSERT_EQ(ImportFilesIntoLayer(l, lxtest::OneFile(lxtest::Sample("us_states.bna")).c_str(), "PrimaryIDField=2",
                                   false),
              1);
    char path[256];
    std::snprintf(path, sizeof path, "%s/loxmere/maps/tests/chart_states.csv", LX_SOURCE_DIR);
    ASSERT_TRUE(LinkDataFileToLayer(l, nullptr, path, "", nullptr, false));
    // The sheet is not told the column directly: it finds the layer's chosen data column when
    // InitFromLayer runs, so the choice has to be made first.
    l->m_nDataColumns = 1;
    l->m_dataColumns[0] = kForest;
    CLineGraphMapSheet sheet(l);
    ASSERT_TRUE(sheet.InitFromLayer(true));
    ASSERT_TRUE(sheet.Apply());
    g_nonInteractive = 0;
  }
  // Looks the record up at each call, since a commit may replace it. Tests that keep the pointer
  // do so to show that the record was not replaced. The answer is null when the layer's map is of
  // another type.
  LineGraphMapData* Record() { return dynamic_cast<LineGraphMapData*>(layer->GetMapTypeData()); }
  PlotLayer* layer = nullptr;
  ComPtr<IDispatch> map;
};

TEST_F(LinkedObjectTest, LineGraphWidthAndItsLimits)
{
  EXPECT_EQ(Call(map.get(), "Type", DISPATCH_PROPERTYGET).value.lVal, 9);
  ASSERT_EQ(Call(map.get(), "Width", DISPATCH_PROPERTYPUT, {VariantR8(0.01)}).hr, S_OK);
  // Widths are kept in thousandths of an inch: 0.01 * 1000 = 10. As 0.01 is also the lower limit
  // named in the error below, the limit itself is allowed.
  EXPECT_EQ(Record()->width, 10);
  EXPECT_DOUBLE_EQ(Call(map.get(), "Width", DISPATCH_PROPERTYGET).value.dblVal, 0.01);
  Answer small = Call(map.get(), "Width", DISPATCH_PROPERTYPUT, {VariantR8(0.005)});
  EXPECT_EQ(small.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(small.description, "Parameter 1 must be >= 0.01 and <= 10");
  // The refused 0.005 would have been 5; the record keeps the width of the last good put.
  EXPECT_EQ(Record()->width, 10);
  EXPECT_EQ(Call(map.get(), "GraphPosOffsetType", DISPATCH_PROPERTYPUT, {VariantI4(7)}).description,
            "Parameter 1 must be >= 1 and <= 6");
}

// Everything the line graph record keeps, as text.
std::string LineGraphOf(const MapTypeData* m)
{
  const auto* r = dynamic_cast<const LineGraphMapData*>(m);
  if (!r)
    return "no line graph map";
  // Doubles are written with the stream's default six significant digits, so two records count as
  // equal to that precision.
  std::ostringstream s;
  s << "flags " << r->flags << " width " << r->width << " height " << r->graphHeight << " base " << r->baseHeight
    << " offset " << r->offsetType << " " << r->offsetX << " " << r->offsetY << " break " << r->breakValue << " "
    << r->breakIndex << " variable " << r->variable.column << " " << r->variable.options << " "
    << r->variable.userMin << " " << r->variable.userMax << " fill " << r->fill.fgColor << " line "
    << r->line.color << "\n";
  for (int i = 0; i < r->numColumns; ++i)
    s << r->columns[i].value << " " << r->columns[i].x << " " << r->columns[i].y << "\n";
  return s.str();
}

TEST_F(LinkedObjectTest, LineGraphWidthEqualsTheSheetsWindowOnATwinDocument)
{
  // the twin: the same states, data and map, made the same way
  auto twin = std::make_unique<CPlotDoc>();
  twin->m_layers.AddLayer(nullptr, true);
  PlotLayer* other = twin->GetActiveLayer();
  {
    // Makes the twin the current document while its map is built. The block ends the scope, so the
    // first document is current again before the comparison.
    CurrentDocScope scope(twin.get(), nullptr);
    MakeLineGraph(other);
  }
  // The two maps must start out equal, or a difference after the put would say nothing about the
  // put.
  ASSERT_EQ(LineGraphOf(Record()), LineGraphOf(other->GetMapTypeData()));
  // the smallest width the sheet's width box takes (inches)
  const maptest::DialogCase c{
      "Width 0.01", [](IDispatch* m) { return maptest::Put(m, "Width", {VariantR8(0.01)}).hr; },
      [](CWnd* d) { maptest::SetText(maptest::ActivePage(d, 1), 111, "0.01"); }};
  // The extent is taken once and used for both documents, so that the two pictures show the same
  // area.
  const RECT e = layer->GetExtent();
  const auto picture = [e](CPlotDoc* d) { return maptest::ExtentPicture(d, e, 200, 120); };
  maptest::ExpectPutEqualsDialog(dir, MAP_LINEGRAPH, c, {doc.get(), layer}, {twin.get(), other}, LineGraphOf,
                                 picture);
  EXPECT_EQ(Record()->width, 10);
  // the sheet opened again shows it
  CLineGraphMapSheet sheet(layer);
  ASSERT_TRUE(sheet.InitFromLayer(true));
  // The edit copy is filled from the layer's record, so the script's width has to be what a user
  // would find in the sheet.
  EXPECT_EQ(sheet.Edit()->width, 10);
  EXPECT_EQ(sheet.Edit()->variable.column, kForest);
  // The twin is reset by hand while undo is suspended. Left to the end of the test it would
  // outlive this scope, since locals are destroyed in reverse order.
  CUndoSuspendScope suspend;
  twin.reset();
}

TEST_F(LinkedObjectTest, DataColumnsOfTheRealWorksheet)
{
  // nine used columns A..I
  Answer bad = Call(map.get(), "VarCol", DISPATCH_PROPERTYPUT, {VariantI4(10)});
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(bad.description, "Parameter 1 must be >= 1 and <= 9");
  // The refused put left the column alone: index 7 is answered as 8.
  EXPECT_EQ(Call(map.get(), "VarCol", DISPATCH_PROPERTYGET).value.lVal, kForest + 1);
  ASSERT_EQ(Call(map.get(), "VarCol", DISPATCH_PROPERTYPUT, {VariantI4(9)}).hr, S_OK);
  // 9 is the last column allowed, I, and is stored as index 8.
  EXPECT_EQ(Record()->variable.column, 8);
}

TEST_F(LinkedObjectTest, TheWorksheetLinkedAgainReachesTheObject)
{
  LXWksDoc* sheet = layer->GetLinkedWorksheet();
  ASSERT_NE(sheet, nullptr);
  // Gives the map a known width, 0.5 * 1000 = 500, which shows below whether the settings came
  // through the new link.
  ASSERT_EQ(Call(map.get(), "Width", DISPATCH_PROPERTYPUT, {VariantR8(0.5)}).hr, S_OK);
  layer->SetLinkedWorksheet(sheet, 0, 0, layer->m_sheetName, layer->m_dataPath, false);
  EXPECT_EQ(layer->GetMapType(), MAP_LINEGRAPH);
  EXPECT_EQ(Record()->width, 500);
  void* again = nullptr;
  ASSERT_EQ(mapautomation::GetLayerMapObject(layer, IID_IDispatch, &again), S_OK);
  EXPECT_EQ(again, map.get());
  // The second request added a reference that no ComPtr holds, so it is released by hand. The
  // fixture's own reference stays.
  static_cast<IDispatch*>(again)->Release();
}

TEST_F(LinkedObjectTest, AFailedRecomputeAfterTheWorksheetKeepsTheMapAndTheObject)
{
  // a text column waits in the edit copy: its data check failed
  Answer text = Call(map.get(), "VarCol", DISPATCH_PROPERTYPUT, {VariantI4(2)});
  EXPECT_EQ(text.hr, DISP_E_EXCEPTION);
  // Kept to compare addresses: an equal record built anew would not pass for the old one.
  const LineGraphMapData* before = Record();
  layer->SetLinkedWorksheet(layer->GetLinkedWorksheet(), 0, 0, layer->m_sheetName, layer->m_dataPath, false);
  EXPECT_EQ(layer->GetMapType(), MAP_LINEGRAPH);
  EXPECT_EQ(Record(), before);
  // The refused put asked for index 1. The recompute must not bring that waiting column into the
  // map.
  EXPECT_EQ(Record()->variable.column, kForest);
  // The object is still connected after the failed recompute and can go on answering the script.
  EXPECT_EQ(Call(map.get(), "Width", DISPATCH_PROPERTYGET).hr, S_OK);
}

TEST_F(LinkedObjectTest, AMapThatCannotBeBuiltLeavesTheLayersSettings)
{
  const LineGraphMapData* before = Record();
  // Copied before the call, because trying to build the map can touch these layer settings. After
  // the failure they must read as before, along with the record and the data column.
  const double valueMin = layer->m_valueMin, valueMax = layer->m_valueMax;
  const int idColumn = layer->m_idColumn;
  // limits that leave one value: the data check passes, the graph needs two
  Answer one = Call(map.get(), "SetUserLimits", DISPATCH_METHOD, {VariantBool(true), VariantR8(11), VariantR8(11)});
  EXPECT_EQ(one.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(layer->GetMapType(), MAP_LINEGRAPH);
  EXPECT_EQ(Record(), before);
  EXPECT_EQ(layer->m_valueMin, valueMin);
  EXPECT_EQ(layer->m_valueMax, valueMax);
  EXPECT_EQ(layer->m_idColumn, idColumn);
  EXPECT_EQ(layer->m_dataColumns[0], kForest);
}

} // namespace
