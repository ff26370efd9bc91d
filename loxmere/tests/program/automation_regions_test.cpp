// The program as it starts, driven through its own Application object: a
// layer's RecordsInRegions writes the statistics of a linked column over the
// records inside a region ("Zone Statistics"), BorderingNeighbors over an
// area and the areas touching it ("Neighborhood Statistics").
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analysis/DataReport.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "automation_fixture.h"
#include "program_fixture.h"
#include "zadeva/General.h"
#include "VoDivUze3/Report.h"

namespace {

class RegionStatisticsInTheProgram : public lxtest::AutomationFixture {
 protected:
  // The worksheet engine and its file readers from the program's own
  // folder, as the program finds them there.
  void BeforeStart() override { VKSetProgramFolder(LX_PROGRAM_DIR); }
  static VARIANT Doubles(std::vector<double> v)
  {
    VARIANT a;
    a.vt = VT_ARRAY | VT_R8;
    a.parray = ArrayToSafeArray(VT_R8, int(v.size()), v.data());
    return a;
  }
  void Name(IDispatch* shape, const char* pid) { ASSERT_EQ(DispatchPut(shape, "PIDName", VariantBstr(pid)), S_OK); }
  // Links a table of PID and value to the layer.
  void LinkValues(const std::string& rows, const char* file = "values.csv")
  {
    const std::string csv = (programDir / file).string();
    std::ofstream(csv) << "PID,Value\n" << rows;
    VARIANT r;
    EXCEPINFO ei;
    ASSERT_EQ(DispatchCall(layer.get(), "LoadDataFile", DISPATCH_METHOD, {VariantBstr(csv)}, &r, &ei), S_OK)
        << ei.bstrDescription;
  }
  static std::string LastReport()
  {
    const vkc::CReport* report = CDataReport::LastWindow();
    return report ? report->GetPlainText() : std::string();
  }
  static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

};

TEST_F(RegionStatisticsInTheProgram, ZoneStatisticsCountTheRecordsInsideTheRegion)
{
  const struct {
    const char* pid;
    double x, y;
  } points[] = {{"P1", 1.5, 1.5}, {"P2", 2, 2}, {"P3", 2.5, 1.2}, {"Q1", 4, 4}};
  for (const auto& p : points)
    Name(Object(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(p.x), VariantR8(p.y)}).get(), p.pid);
  ASSERT_TRUE(Object(shapes.get(), "DefineRegionArea", DISPATCH_METHOD, {Doubles({1, 1, 3, 1, 3, 3, 1, 3})}));
  LinkValues("P1,10\nP2,20\nP3,30\nQ1,400\n");
  const VARIANT no = VariantBool(false), yes = VariantBool(true);
  VARIANT r;
  ASSERT_EQ(DispatchCall(layer.get(), "RecordsInRegions", DISPATCH_METHOD, {no, yes, VariantI4(2)}, &r), S_OK);
  const std::string text = LastReport();
  EXPECT_TRUE(Has(text, "Column\tValue")) << text;
  EXPECT_TRUE(Has(text, "Number of records\t3")) << text;
  EXPECT_TRUE(Has(text, "Sum\t60.00")) << text;
  EXPECT_TRUE(Has(text, "Max\t30.00")) << text;
  EXPECT_TRUE(Has(text, "Record List:")) << text;
  EXPECT_FALSE(Has(text, "Q1")) << text;
  // a column of no numbers: nothing to compute, named by its title
  LinkValues("P1,a\nP2,b\nP3,c\nQ1,d\n", "texts.csv");
  ASSERT_EQ(DispatchCall(layer.get(), "RecordsInRegions", DISPATCH_METHOD, {no, yes, VariantI4(2)}, &r), S_OK);
  EXPECT_TRUE(Has(LastReport(), "Unable to compute (Value)")) << LastReport();
  EXPECT_FALSE(Has(LastReport(), "Number of records")) << LastReport();
}

TEST_F(RegionStatisticsInTheProgram, NeighborhoodStatisticsTakeTheAreaAndItsNeighbours)
{
  const struct {
    const char* pid;
    double x;
  } squares[] = {{"A", 1}, {"B", 2}, {"C", 3}, {"D", 5}};
  for (const auto& s : squares)
    Name(Object(shapes.get(), "AddPolygon", DISPATCH_METHOD,
                {VariantBool(false), Doubles({s.x, 1, s.x + 1, 1, s.x + 1, 2, s.x, 2})})
             .get(),
         s.pid);
  LinkValues("A,1\nB,2\nC,4\nD,8\n");
  VARIANT r;
  ASSERT_EQ(DispatchCall(layer.get(), "BorderingNeighbors", DISPATCH_METHOD,
                         {VariantBstr("B"), VariantBool(true), VariantI4(2)}, &r),
            S_OK);
  const std::string text = LastReport();
  EXPECT_TRUE(Has(text, "Number of records\t3")) << text;
  EXPECT_TRUE(Has(text, "Sum\t7.00")) << text;
  // the area first, then its neighbours
  EXPECT_TRUE(Has(text, "Record List:\n\nB\nA\nC")) << text;
  // the selection follows: the area and its two neighbours
  EXPECT_EQ(doc->GetActiveLayer()->GetDisplayList()->GetSelectedCount(), 3);
}

}  // namespace
