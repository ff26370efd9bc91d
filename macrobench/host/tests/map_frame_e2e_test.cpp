// A script run by "macrobench script.bas /x" against Loxmere started off
// screen holds a map object through puts, legends, a relinked table, the
// deletion of its layer and the replacement of its map; then a few members
// of the hatch, bar, flow and territory objects whose reading back follows
// from their earlier puts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

using mbtest::Replaced;

const char kFrameScript[] = R"BAS(
Function P(lg As Object) As String
  P = Format(lg.Left, "0.00") & " " & Format(lg.Top, "0.00")
End Function

Sub Frame()
  Dim d As Object, m As Object, m2 As Object, lg As Object
  Set d = NewStates()
  Set m = d.CreateHatchMap(PIDCol:=1, VarCol:=3, NumClasses:=5)
  On Error Resume Next
  m.NumClasses = 4
  Debug.Print "same after put " & CStr(d.ActiveLayer.GetMap Is m) & " " & E()
  m.GlobalData = True: Debug.Print "global true " & E() & " " & m.GlobalData
  m.GlobalData = False
  Set lg = m.CreateLegend(1, 2): Debug.Print "legend " & E() & " " & P(lg)
  Set lg = m.CreateLegend(3, 4): Debug.Print "legend again " & E() & " " & P(lg)
  Set lg = m.AddLayerToLegend(d.ActiveLayer.Name): Debug.Print "covered " & E() & " " & P(lg)
  lg.UnlinkLegend: Debug.Print "unlinked " & E()
  Set lg = Nothing
  Set lg = m.CreateLegend(1, 2): Debug.Print "legend after unlink " & E()
  Debug.Print "made again " & P(lg) & " " & E()
  ' the layer deleted under the map object
  d.Layers.AddLayer "second"
  d.Layers.Item(1).Delete: Debug.Print "deleted " & E() & " " & d.Layers.Count
  m.NumClasses = 3: Debug.Print "after delete " & Hex(Err.Number): Err.Clear
  ' the layer's map replaced by another kind
  Set d = NewStates()
  Set m = d.CreateHatchMap(PIDCol:=1, VarCol:=3)
  Set m2 = d.CreateDensityMap(PIDCol:=1, VarCol:=3)
  m.NumClasses = 3: Debug.Print "after replace " & Hex(Err.Number): Err.Clear
  Debug.Print "new kind " & m2.Type & " " & E()
End Sub

Sub Kinds()
  Dim d As Object, m As Object
  Dim v(1) As Long
  On Error Resume Next
  Set d = NewStates()
  Set m = d.CreateHatchMap(PIDCol:=1, VarCol:=3, NumClasses:=5)
  m.DrawType = 2: m.DrawType = 1: Debug.Print "hatch dt back " & E() & " " & m.DrawType
  m.StdDevIncrementValue = 0.5: m.ClassificationMethod = 2
  m.StdDevIncrementValue = m.StdDevIncrementValue: Debug.Print "hatch sd same " & E() & " " & m.ClassificationMethod
  m.NumClasses = 3: m.SaveClassFile "@D@/three.cls"
  m.NumClasses = 5: m.LoadClassFile "@D@/three.cls": Debug.Print "hatch load " & E() & " " & m.NumClasses & " " & m.ClassificationMethod
  m.LoadClassFile "@D@/none.cls": Debug.Print "hatch load none " & E() & " " & m.NumClasses
  v(0) = 3: v(1) = 6
  Set d = NewStates()
  Set m = d.CreateBarMap(v, PIDCol:=1)
  m.BarSideForDataText = 2: m.BarSideForDataText = 1: Debug.Print "bar side 1 " & E() & " " & m.BarSideForDataText
  m.DataTextToLeft = True: m.DataTextToLeft = False: Debug.Print "bar right " & E() & " " & m.BarSideForDataText
  m.MarkInc(1) = -1E+30: Debug.Print "bar mark " & E() & " " & m.MarkInc(1)
  Set d = app.Documents.Add
  d.Import "@S@/us_states.shp"
  Set m = d.CreateFlowMap(DataFileName:="@D@/flows.csv", FlowMethod:=2, PIDCol:=1, EPIDCol:=2, VarCol:=3)
  m.DataMethod = 1: m.NumClasses = 1
  Debug.Print "flow limits " & E() & " " & m.ClassMinVal(1) & " " & m.ClassMaxVal(1)
  Dim t(0) As Long
  t(0) = 3
  Set d = NewStates()
  Set m = d.CreateTerritoryMap(t, PIDCol:=1)
  m.ClassVarCol = 3: m.ClassMethod = 2: m.NumClasses = 3
  Dim top As Double
  top = m.ClassMaxVal(3)
  m.SetClassMinMaxVals 2, m.ClassMinVal(2), top + 1000
  Debug.Print "tcl empty last " & E() & " " & CStr(m.ClassMinVal(3) = top + 1000) & " " & CStr(m.ClassMaxVal(3) = top + 1000)
  m.NumClasses = 3: Debug.Print "tcl same " & E() & " " & m.NumClasses
End Sub

Sub Main
  Set app = GetObject(, "Loxmere.Application")
  Frame
  Kinds
  app.Documents.CloseAll 2
End Sub
)BAS";

TEST(MapFrameScript, TheMapObjectStaysThroughPutsAndLegendsAndIsCutOffWithItsLayerOrMap)
{
  lxtest::TempDir dir;
  std::ofstream(dir.str() + "/flows.csv", std::ios::binary) << "From,To,Value\r\nTX,CA,10\r\nNY,FL,20\r\nWA,TX,5\r\nCO,IL,12\r\n";
  mbtest::StartedLoxmere loxmere(dir.str());
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  std::string printed;
  const int rc = loxmere.RunScript(
      "frame.bas",
      Replaced(Replaced(std::string(mbtest::kStatesScriptHelpers) + kFrameScript, "@S@", LX_SOURCE_DIR "/samples"),
               "@D@", dir.str()),
      &printed);
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(rc, 0) << printed;
  EXPECT_EQ(Replaced(printed, dir.str(), "@D@"),
            // the one object of the layer's map, through its puts
            "same after put True 0\n"
            "global true 0 True\n"
            // the legend's top-left corner where asked, moved by the next
            // call, kept when a layer it covers is added again; a legend
            // unlinked into objects is made again as a legend
            "legend 0 1.00 2.00\n"
            "legend again 0 3.00 4.00\n"
            "covered 0 3.00 4.00\n"
            "unlinked 0\n"
            "legend after unlink 0\n"
            "made again 1.00 2.00 0\n"
            // the layer deleted, or its map replaced: the object is cut off
            "deleted 0 1\n"
            "after delete 80010108\n"
            "after replace 80010108\n"
            "new kind 3 0\n"
            // hatch: the drawing back to areas, the same increment keeping
            // the method, a class file of three classes loaded over five
            "hatch dt back 0 1\n"
            "hatch sd same 0 2\n"
            "hatch load 0 3 3\n"
            "hatch load none 5015:Unable to find @D@/none.cls 3\n"
            // bar: the data text's side as put, the mark step unchecked
            "bar side 1 0 1\n"
            "bar right 0 1\n"
            "bar mark 0 -1E+30\n"
            // flow: proportional widths span the flows' values
            "flow limits 0 5 20\n"
            // territory classes: the last class may close to no width; the
            // same count changes nothing
            "tcl empty last 0 True True\n"
            "tcl same 0 3\n");
}

}  // namespace
