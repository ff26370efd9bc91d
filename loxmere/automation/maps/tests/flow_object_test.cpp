// The flow map's object: widths that cross, the first class's members, class
// attributes and their ranges, the data method, the class table and its
// files, and a put against the same change in the dialog on a twin document.
#include "automation/maps/tests/map_object_support.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "maps/Classification.h"
#include "maps/FlowMap.h"
#include "maps/FlowMapDlg.h"
#include "objects/DL_Text.h"

namespace {

using namespace maptest;

// The flows table: start PID, end PID and value of each row.
struct FlowRow {
  std::string a, b;
  double v;
};
// Both fakes below read this table, so row and value counts agree. The end labels are the ones
// LabelSquares puts on the squares, and the tests expect the smallest and largest values, 10 and
// 40, so a change here changes their numbers.
std::vector<FlowRow> g_flows = {{"A", "B", 10}, {"B", "C", 20}, {"C", "D", 30}, {"A", "C", 40}};
class FlowRows : public FlowRowSource {
public:
  int GetRowCount() override { return static_cast<int>(g_flows.size()); }
  bool GetRow(int row, std::string* a, std::string* b, double* v) override
  {
    // No bounds check: row must lie in 0 to GetRowCount() - 1.
    const FlowRow& r = g_flows[static_cast<size_t>(row)];
    *a = r.a;
    *b = r.b;
    *v = r.v;
    return true;
  }
};
// The layer and the three integers are ignored, so the rows stay the same whichever columns a test
// sets on the map.
std::unique_ptr<FlowRowSource> MakeFlowRows(PlotLayer*, int, int, int) { return std::make_unique<FlowRows>(); }

// The value column of the flows table, row by row (the flow statistics take
// the whole column).
class FlowValues : public ObjectValues {
public:
  using ObjectValues::ObjectValues;
  int GetRowCount() override { return static_cast<int>(g_flows.size()); }
  bool GetRowValue(int row, double* value) override
  {
    *value = g_flows[static_cast<size_t>(row)].v;
    return true;
  }
};
std::unique_ptr<MapValueSource> MakeFlowValues(PlotLayer* layer, int, int column)
{
  // Layer and column go to the base through the inherited constructor. The overrides above don't
  // look at the column, so each column yields the flow values.
  return std::make_unique<FlowValues>(layer, column);
}

// Gives the squares the PIDs A to D, which the rows of g_flows refer to. The name table has four
// entries, so the document may hold at most four squares.
void LabelSquares(SquaresDoc& d)
{
  const char* names[] = {"A", "B", "C", "D"};
  for (size_t i = 0; i < d.squares.size(); ++i)
    lxtest::AddLabel(*d.layer->GetDisplayList(), d.squares[i], DOK_PID, names[i], RECT{0, 0, 10, 10});
}

// Builds the flow map by running the dialog's own code without showing it: InitFromLayer loads the
// choices and Apply commits them. The result is false when either step fails. The PID labels must
// already be on the squares.
bool MakeFlow(SquaresDoc& d)
{
  // Declared before the dialog so that it is destroyed after it, and the document stays current
  // for the dialog's whole life.
  CurrentDocScope scope(d.doc, nullptr);
  CFlowMapDlg dlg(d.layer, nullptr);
  if (dlg.InitFromLayer(false, FLOW_CONNECT_CENTROIDS, 0, 1, 2) != 1)
    return false;
  return dlg.Apply();
}

// Each test starts with a flow map on the first document, built from g_flows, and with its
// automation object in map. The tests change the map through that object and then check the record
// the layer holds.
class FlowObjectTest : public MapObjectFixture {
protected:
  void SetUp() override
  {
    MapObjectFixture::SetUp();
    // The setters return the factory that was in place, which TearDown puts back. Both fakes go in
    // before MakeFlow, so the map is built from the test rows.
    oldRows = SetFlowRowSourceFactory(MakeFlowRows);
    oldValues = SetLayerValueSourceFactory(MakeFlowValues);
    RegisterFlowMap();
    LabelSquares(*one);
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can use map
    // without checking it. TearDown still runs.
    ASSERT_TRUE(MakeFlow(*one));
    map = MapOf(one->layer);
    ASSERT_TRUE(map);
  }
  void TearDown() override
  {
    // Let go of the automation object first, while the factories and the fixture's documents are
    // still there.
    map = ComPtr<IDispatch>();
    SetFlowRowSourceFactory(oldRows);
    SetLayerValueSourceFactory(oldValues);
    MapObjectFixture::TearDown();
  }
  // Ask again after each put instead of keeping the pointer, since a commit may replace the
  // layer's record. The result is null when the layer holds another kind of map.
  FlowMapData* Record(PlotLayer* layer) { return dynamic_cast<FlowMapData*>(layer->GetMapTypeData()); }
  // Reads dblVal without looking at the result code or the variant type, so it suits only members
  // that answer with a double.
  double Number(const char* member, const std::vector<VARIANT>& args = {})
  {
    return Get(map.get(), member, args).value.dblVal;
  }
  // Bin classes by equal intervals, n of them.
  void BinClasses(int n)
  {
    // The data method must come first, because a put of NumClasses has no effect while widths are
    // proportional. A failed ASSERT leaves this helper only, and the calling test goes on.
    ASSERT_EQ(Put(map.get(), "DataMethod", {VariantI4(2)}).hr, S_OK);
    ASSERT_EQ(Put(map.get(), "ClassMethod", {VariantI4(2)}).hr, S_OK);
    ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(n)}).hr, S_OK);
  }
  FlowRowSourceFactory oldRows = nullptr;
  LayerValueSourceFactory oldValues = nullptr;
  ComPtr<IDispatch> map;
};

TEST_F(FlowObjectTest, TypeAndOneObject)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 10);
  EXPECT_EQ(Get(map.get(), "FlowMethod").value.lVal, 2);
  ASSERT_EQ(Put(map.get(), "DisplayLabel", {VariantBool(true)}).hr, S_OK);
  // The put alone has changed the layer's record; no separate apply call is needed.
  EXPECT_TRUE(Record(one->layer)->flags & FLOW_LABEL);
  // Asking the layer again after a commit gives the same object, not a second one.
  EXPECT_EQ(MapOf(one->layer).get(), map.get());
}

// A minimum above the maximum is accepted and the pair is put in order: with the maximum at 0.1, a
// minimum of 0.4 leaves 0.1 and 0.4. The record keeps widths as whole thousandths, hence 100 and
// 400.
TEST_F(FlowObjectTest, WidthsThatCrossAreSwappedByTheCommit)
{
  ASSERT_DOUBLE_EQ(Number("MaxWidth"), 0.1);
  ASSERT_EQ(Put(map.get(), "MinWidth", {VariantR8(0.4)}).hr, S_OK);
  EXPECT_DOUBLE_EQ(Number("MinWidth"), 0.1);
  EXPECT_DOUBLE_EQ(Number("MaxWidth"), 0.4);
  EXPECT_EQ(Record(one->layer)->minWidth, 100);
  EXPECT_EQ(Record(one->layer)->maxWidth, 400);
  // The range check is separate from the swap: 0.6 is over the fixed top of 0.5 and is refused.
  EXPECT_EQ(Put(map.get(), "MaxWidth", {VariantR8(0.6)}).description, "Parameter 1 must be >= 0 and <= 0.5");
}

TEST_F(FlowObjectTest, ClassAttributesAndTheirRanges)
{
  // The cases run in order on one map, so an accepted value stays for the cases after it. Members
  // named Class... take the class number first, which makes the value parameter 2; the others take
  // the value as parameter 1.
  struct Case {
    const char* member;
    std::vector<VARIANT> args;
    const char* message; // null: accepted
  } cases[] = {
      {"ClassBulge", {VariantI4(1), VariantR8(1.5)}, "Parameter 2 must be >= -1 and <= 1"},
      {"ClassBulge", {VariantI4(1), VariantR8(-0.5)}, nullptr},
      {"Bulge", {VariantR8(1.5)}, "Parameter 1 must be >= -1 and <= 1"},
      {"ClassArrowScale", {VariantI4(1), VariantR8(-7.5)}, nullptr},
      {"ClassStartArrow", {VariantI4(1), VariantI4(6)}, "Parameter 2 must be >= 1 and <= 5"},
      {"EndArrow", {VariantI4(0)}, "Parameter 1 must be >= 1 and <= 5"},
      {"EndArrow", {VariantI4(3)}, nullptr},
      {"ClassFlowShape", {VariantI4(1), VariantI4(4)}, "Parameter 2 must be >= 1 and <= 3"},
      {"FlowShape", {VariantI4(3)}, nullptr},
      {"ClassEndOffset", {VariantI4(1), VariantR8(11)}, "Parameter 2 must be >= 0 and <= 10"},
      {"ClassTextOffset", {VariantI4(1), VariantR8(-2)}, nullptr},
      {"ClassBulge", {VariantI4(2), VariantR8(0)}, "Parameter 1 must be >= 1 and <= 1"},
      {"DataMethod", {VariantI4(3)}, "Parameter 1 must be >= 1 and <= 2"},
      {"FlowMethod", {VariantI4(0)}, "Parameter 1 must be >= 1 and <= 2"},
      {"LabelType", {VariantI4(4)}, "Parameter 1 must be >= 1 and <= 3"},
      {"ClassMethod", {VariantI4(6)}, "Parameter 1 must be >= 1 and <= 5"},
  };
  for (const Case& c : cases) {
    // Names the member in a failure message, as all cases share the same checks.
    SCOPED_TRACE(c.member);
    Answer a = Put(map.get(), c.member, c.args);
    if (c.message) {
      EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
      EXPECT_EQ(a.description, c.message);
    } else {
      EXPECT_EQ(a.hr, S_OK) << a.description;
    }
  }
  // The last accepted values must have survived the refused ones. The bulge is still -0.5 although
  // 1.5 was tried before and after it. Members without a class number, such as EndArrow and
  // FlowShape, have landed in the first class too.
  const FlowClass& first = Record(one->layer)->classes[0];
  EXPECT_EQ(first.bulge, -0.5);
  EXPECT_EQ(first.lineEnds.scale, -7.5);
  // Arrow numbers count from 1 in automation and from 0 in the record, so 3 is stored as 2.
  EXPECT_EQ(first.lineEnds.end, 2);
  EXPECT_EQ(first.shape, FLOW_S_CURVE);
  // Offsets are stored in thousandths: -2 becomes -2000.
  EXPECT_EQ(first.textOffset, -2000);
  EXPECT_EQ(Get(map.get(), "FlowShape").value.lVal, 3);
  EXPECT_EQ(Number("Bulge"), -0.5);
  EXPECT_EQ(Number("ClassTextOffset", {VariantI4(1)}), -2);
}

TEST_F(FlowObjectTest, ProportionalWidthsKeepOneClassOverTheValues)
{
  ASSERT_EQ(Put(map.get(), "DataMethod", {VariantI4(1)}).hr, S_OK);
  // Proportional widths use a single class, and the class method reads 3.
  EXPECT_EQ(Get(map.get(), "NumClasses").value.lVal, 1);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3);
  // the count follows bin classes only
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(4)}).hr, S_OK);
  // The put of 4 was answered with S_OK, yet the count is still 1.
  EXPECT_EQ(Get(map.get(), "NumClasses").value.lVal, 1);
  ASSERT_EQ(Put(map.get(), "GlobalData", {VariantBool(false)}).hr, S_OK);
  // With GlobalData off, the one class runs from the smallest to the largest value in g_flows.
  EXPECT_EQ(Number("ClassMinVal", {VariantI4(1)}), 10);
  EXPECT_EQ(Number("ClassMaxVal", {VariantI4(1)}), 40);
}

TEST_F(FlowObjectTest, BinClassesAndTheirLimits)
{
  BinClasses(3);
  EXPECT_EQ(Record(one->layer)->numClasses, 3);
  // Both ends of the range are tried: 101 is one too many and 0 one too few.
  EXPECT_EQ(Put(map.get(), "NumClasses", {VariantI4(101)}).description, "Parameter 1 must be >= 1 and <= 100");
  EXPECT_EQ(Put(map.get(), "NumClasses", {VariantI4(0)}).hr, DISP_E_EXCEPTION);
  // Setting class 2 to 15 and 25 also moves its neighbours, so that no gap or overlap appears:
  // class 1 now ends at 15 and class 3 starts at 25.
  ASSERT_EQ(Method(map.get(), "SetClassMinMaxVals", {VariantI4(2), VariantR8(15), VariantR8(25)}).hr, S_OK);
  const FlowMapData* r = Record(one->layer);
  EXPECT_EQ(r->classes[0].max, 15);
  EXPECT_EQ(r->classes[1].min, 15);
  EXPECT_EQ(r->classes[1].max, 25);
  EXPECT_EQ(r->classes[2].min, 25);
  // BinClasses set method 2; limits given by hand turn it to 3.
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3);
  // a put of the same increment changes nothing; 0 waits with S_FALSE
  const double inc = Number("StdDevIncrementValue");
  EXPECT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(inc)}).hr, S_OK);
  EXPECT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0)}).hr, S_FALSE);
  // Neither increment put switched the method to standard deviation, so the limits set by hand
  // stay in force.
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3);
  ASSERT_EQ(Put(map.get(), "ClassName", {VariantI4(2), VariantBstr(std::string(40, 'n'))}).hr, S_OK);
  // A name that is too long is cut, not refused: 31 of the 40 characters are kept.
  EXPECT_EQ(std::string(Record(one->layer)->classes[1].name), std::string(31, 'n'));
}

// This differs from the hatch map, where a new class count disconnects the class fills already
// handed out.
TEST_F(FlowObjectTest, ClassFormatObjectsMoveWithTheirClassesWhenTheTableIsRebuilt)
{
  BinClasses(3);
  // EXPECT and an empty pointer are used because a fatal ASSERT can't stand in a lambda that
  // returns a value. The caller asserts on the pointers.
  auto object = [&](const char* member, int i) {
    Answer a = Get(map.get(), member, {VariantI4(i)});
    EXPECT_EQ(a.hr, S_OK) << member << " " << a.description;
    return a.hr == S_OK ? ComPtr<IDispatch>(a.value.pdispVal) : ComPtr<IDispatch>();
  };
  ComPtr<IDispatch> second = object("ClassLine", 2), font = object("ClassFont", 2), third = object("ClassLeadLine", 3);
  ASSERT_TRUE(second && font && third);
  // more classes: the table is made anew, the objects stay with their classes
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(5)}).hr, S_OK);
  ASSERT_EQ(Record(one->layer)->numClasses, 5);
  // Same identity after the rebuild; the puts below show that the old object also writes into the
  // new table.
  EXPECT_EQ(object("ClassLine", 2).get(), second.get());
  ASSERT_EQ(Put(second.get(), "Color", {VariantI4(RGB(0, 0, 250))}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->classes[1].line.color, RGB(0, 0, 250));
  ASSERT_EQ(Put(font.get(), "ForeColor", {VariantI4(RGB(0, 250, 0))}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->classes[1].font.color, RGB(0, 250, 0));
  // fewer classes: the third class is gone and its object with it
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(2)}).hr, S_OK);
  // Class 3 no longer exists with two classes, so its object answers as disconnected, while the
  // one for class 2 still reads the colour set before.
  EXPECT_EQ(Get(third.get(), "Color").hr, RPC_E_DISCONNECTED);
  EXPECT_EQ(Get(second.get(), "Color").value.lVal, static_cast<LONG>(RGB(0, 0, 250)));
  ASSERT_EQ(Put(second.get(), "Width", {VariantR8(0.02)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->classes[1].line.width, 20);
}

TEST_F(FlowObjectTest, OutOfOrderLimitsAreRefusedWith5071)
{
  BinClasses(3);
  ASSERT_EQ(Method(map.get(), "SetUserLimits", {VariantBool(true), VariantR8(10), VariantR8(40)}).hr, S_OK);
  // The overall limits are 10 to 40, so an upper limit of 50 for the last class goes beyond them.
  Answer a = Method(map.get(), "SetClassMinMaxVals", {VariantI4(3), VariantR8(30), VariantR8(50)});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(a.description, "Class 3 limits are out of order or not conformal to overall limits");
  // The refused call left the record alone: the last class still ends at 40.
  EXPECT_EQ(Record(one->layer)->classes[2].max, 40);
}

TEST_F(FlowObjectTest, ClassFilesAndTheClassTableRoundTrip)
{
  BinClasses(2);
  // The process id keeps test programs that run at the same time out of each other's folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("lx_flow_object_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // No extension on purpose: the save has to add .cls, and the load below has to find the file by
  // the same bare name.
  const std::string cls = (dir / "flows").string();
  ASSERT_EQ(Put(map.get(), "ClassName", {VariantI4(1), VariantBstr("small")}).hr, S_OK);
  ASSERT_EQ(Method(map.get(), "SaveClassFile", {VariantBstr(cls)}).hr, S_OK);
  ASSERT_TRUE(std::filesystem::exists(cls + ".cls"));
  // Go to four classes first, so that the two found after the load must have come from the file.
  BinClasses(4);
  ASSERT_EQ(Method(map.get(), "LoadClassFile", {VariantBstr(cls)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->numClasses, 2);
  EXPECT_STREQ(Record(one->layer)->classes[0].name, "small");
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3);
  Answer missing = Method(map.get(), "LoadClassFile", {VariantBstr((dir / "none.cls").string())});
  EXPECT_EQ(missing.hr, DISP_E_EXCEPTION);
  // A load that fails keeps the classes that were there.
  EXPECT_EQ(Record(one->layer)->numClasses, 2);
  const std::string table = (dir / "flows.dat").string();
  ASSERT_EQ(Method(map.get(), "SaveClassInfoToDataFile", {VariantBstr(table)}).hr, S_OK);
  std::ifstream in(table);
  std::string header;
  std::getline(in, header);
  EXPECT_NE(header.find(">=Minimum"), std::string::npos) << header;
  std::filesystem::remove_all(dir);
}

TEST_F(FlowObjectTest, ColumnsNeedTwoUsedColumns)
{
  // Only one column is in use, and it is the very one the puts name: index 2 here, 3 in
  // automation. The refusal therefore comes from the number of used columns, not from the choice
  // of column.
  SetLayerColumnsHook([](PlotLayer*) { return std::vector<LayerColumn>{{2, "Column C: Values", true}}; });
  for (const char* member : {"PIDCol", "EndPIDCol", "VarCol"})
    EXPECT_EQ(Put(map.get(), member, {VariantI4(3)}).description, "Insufficient data in worksheet") << member;
  SetLayerColumnsHook(ThreeColumns);
  ASSERT_EQ(Put(map.get(), "EndPIDCol", {VariantI4(2)}).hr, S_OK);
  // Columns count from 1 in automation and from 0 in the record.
  EXPECT_EQ(Record(one->layer)->endColumnPID, 1);
}

TEST_F(FlowObjectTest, MinWidthEqualsTheSameChangeInTheDialog)
{
  SquaresDoc& t = Twin();
  LabelSquares(t);
  ASSERT_TRUE(MakeFlow(t));
  // Queue the action before the dialog opens: the call below is modal and returns only after the
  // action has pressed OK.
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(104, "0.05");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  {
    CurrentDocScope scope(twinDoc.get(), nullptr);
    ASSERT_TRUE(CreateOrEditMapLayer(t.layer, MAP_FLOW, false, ""));
  }
  // Taken just before the put, to show that a change made through automation adds no undo step.
  const int undo = doc->m_nUndoCount;
  ASSERT_EQ(Put(map.get(), "MinWidth", {VariantR8(0.05)}).hr, S_OK);
  EXPECT_EQ(doc->m_nUndoCount, undo);
  const FlowMapData* a = Record(one->layer);
  const FlowMapData* b = Record(t.layer);
  ASSERT_TRUE(a && b);
  // Check the number itself as well (0.05 is 50 thousandths), since two records could agree on a
  // wrong width.
  EXPECT_EQ(a->minWidth, 50);
  EXPECT_EQ(a->minWidth, b->minWidth);
  EXPECT_EQ(a->maxWidth, b->maxWidth);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->dataMethod, b->dataMethod);
  EXPECT_EQ(a->classMethod, b->classMethod);
  // Fatal, because the loop uses one count to index both class tables.
  ASSERT_EQ(a->numClasses, b->numClasses);
  for (int i = 0; i < a->numClasses; ++i) {
    EXPECT_EQ(a->classes[i].min, b->classes[i].min);
    EXPECT_EQ(a->classes[i].max, b->classes[i].max);
    EXPECT_EQ(a->classes[i].count, b->classes[i].count);
  }
  auto pa = one->Draw();
  auto pb = t.Draw();
  // Equal records could still draw differently, so the drawn output is compared too.
  EXPECT_TRUE(SamePictures(*pa, *pb));
}

// Standard deviation classes of 0.5: the puts (bin classes, the method,
// the increment) give the classes the dialog gives for the same choices.
TEST_F(FlowObjectTest, StdDevIncrementEqualsTheSameChangeInTheDialog)
{
  SquaresDoc& t = Twin();
  LabelSquares(t);
  ASSERT_TRUE(MakeFlow(t));
  AfxQueueModalAction([](CWnd* d) {
    // SetCurSel sends no notification of its own, so CBN_SELCHANGE is sent by hand for the dialog
    // to react. The list counts from 0: entry 1 here matches DataMethod 2 below, and entry 3
    // matches ClassMethod 4.
    static_cast<CComboBox*>(d->GetDlgItem(134))->SetCurSel(1);  // Bin classes
    d->SendMessage(WM_COMMAND, MAKEWPARAM(134, CBN_SELCHANGE), 0);
    static_cast<CComboBox*>(d->GetDlgItem(127))->SetCurSel(3);  // Standard deviation
    d->SendMessage(WM_COMMAND, MAKEWPARAM(127, CBN_SELCHANGE), 0);
    d->SetDlgItemText(129, "0.5");
    // Leaving the edit field is played by hand as well, before OK is pressed.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(129, EN_KILLFOCUS), 0);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  {
    CurrentDocScope scope(twinDoc.get(), nullptr);
    ASSERT_TRUE(CreateOrEditMapLayer(t.layer, MAP_FLOW, false, ""));
  }
  const int undo = doc->m_nUndoCount;
  // Same order as in the dialog: data method, class method, then increment.
  ASSERT_EQ(Put(map.get(), "DataMethod", {VariantI4(2)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ClassMethod", {VariantI4(4)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0.5)}).hr, S_OK);
  EXPECT_EQ(Number("StdDevIncrementValue"), 0.5);
  EXPECT_EQ(doc->m_nUndoCount, undo);
  const FlowMapData* a = Record(one->layer);
  const FlowMapData* b = Record(t.layer);
  ASSERT_TRUE(a && b);
  // Makes sure the dialog really took the typed 0.5, otherwise the comparison on the next line
  // would prove little.
  EXPECT_EQ(b->sdIncrement, 0.5);
  EXPECT_EQ(a->sdIncrement, b->sdIncrement);
  EXPECT_EQ(a->dataMethod, b->dataMethod);
  EXPECT_EQ(a->classMethod, b->classMethod);
  ASSERT_EQ(a->numClasses, b->numClasses);
  for (int i = 0; i < a->numClasses; ++i) {
    EXPECT_DOUBLE_EQ(a->classes[i].min, b->classes[i].min) << i;
    EXPECT_DOUBLE_EQ(a->classes[i].max, b->classes[i].max) << i;
    EXPECT_EQ(a->classes[i].count, b->classes[i].count) << i;
  }
  auto pa = one->Draw();
  auto pb = t.Draw();
  EXPECT_TRUE(SamePictures(*pa, *pb));
}

} // namespace
