// Scripts run by "macrobench script.bas /x" against Loxmere started off
// screen drive the map objects of every thematic kind and the posted data:
// the members' checks and limits, what a put reads back after its commit,
// and the map objects' hold on the layer's data when it is loaded anew or
// closed; Loxmere ends cleanly afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

using mbtest::Replaced;

// Runs three scripts against a started Loxmere and compares what they print with fixed lines. The
// first takes the map kinds in turn, the second loads and closes the data under a map, and the
// third edits a contour map's levels. The tests follow one path: make a temporary folder, start
// Loxmere, put the shared helpers before the script, fill in the folder placeholders, run it, end
// Loxmere, then check the result. Loxmere is ended before the script's result is asserted, because
// a failed ASSERT leaves the test at once. Samples gives the folder that replaces @S@.
std::string Samples() { return LX_SOURCE_DIR "/samples"; }

// What both scripts begin with.
const char* const kScriptHelpers = mbtest::kStatesScriptHelpers;

// Each kind in a document of its own over the states and their table.
const char kKindsScript[] = R"BAS(
Sub Hatch()
  Dim d As Object, m As Object, m2 As Object
  Set d = NewStates()
  Set m = d.CreateHatchMap(PIDCol:=1, VarCol:=3, NumClasses:=5)
  On Error Resume Next
  Debug.Print "hatch type " & m.Type & " " & E()
  Set m2 = d.ActiveLayer.GetMap
  Debug.Print "hatch same " & CStr(m2 Is m) & " " & E()
  m.NumClasses = 0: Debug.Print "hatch nc0 " & E()
  m.NumClasses = 101: Debug.Print "hatch nc101 " & E()
  m.PIDCol = 7: Debug.Print "hatch pid7 " & E() & " " & m.PIDCol
  m.PIDCol = 0: Debug.Print "hatch pid0 " & E() & " " & m.PIDCol
  m.PIDCol = 1
  m.SetUserLimits True, 5, 1: Debug.Print "hatch ul " & E() & " " & m.UserLimits & " " & m.UserLimitMinVal & " " & m.UserLimitMaxVal
  m.SetUserLimits False, 7, 8: Debug.Print "hatch ul2 " & E() & " " & m.UserLimits & " " & m.UserLimitMinVal & " " & m.UserLimitMaxVal
  m.StdDevIncrementValue = 0.5: Debug.Print "hatch sd " & E() & " " & m.ClassificationMethod & " " & m.NumClasses & " " & m.StdDevIncrementValue
  m.ClassificationMethod = 2: m.NumClasses = 4
  m.SetClassMinMaxVals 2, 200000, 300000: Debug.Print "hatch mm " & E() & " " & m.ClassMaxVal(1) & " " & m.ClassMinVal(3) & " " & m.ClassificationMethod
  m.ClassName(1) = String(40, "a"): Debug.Print "hatch name " & E() & " " & Len(m.ClassName(1))
  m.CircleOrSquareWidth = 0.005: Debug.Print "hatch cw " & E()
  m.DrawType = 2: Debug.Print "hatch dt " & E() & " " & m.DrawType
  Debug.Print "hatch nodata " & m.ClassIndexOfNoData & " " & E()
  m.SaveClassFile "@D@/h.cls": Debug.Print "hatch save " & E()
  m.SaveClassInfoToDataFile "@D@/h.dat": Debug.Print "hatch info " & E()
  m.CreateLegend 1, 2: Debug.Print "hatch legend " & E()
  m.AddLayerToLegend "nosuch": Debug.Print "hatch addleg " & E()
  m.ClassFill(1).ForeColor = RGB(255, 0, 0): Debug.Print "hatch fill " & E() & " " & m.ClassFill(1).ForeColor & " " & m.ClassFill(2).ForeColor
End Sub

Sub Density()
  Dim d As Object, m As Object
  Set d = NewStates()
  Set m = d.CreateDensityMap(PIDCol:=1, VarCol:=3)
  On Error Resume Next
  Debug.Print "dens type " & m.Type & " " & E()
  m.Method = 7: Debug.Print "dens m7 " & E() & " " & m.Method
  m.MaxDot = 0: Debug.Print "dens md0 " & E() & " " & m.MaxDot
  m.MaxDot = 6000: Debug.Print "dens md6000 " & E() & " " & m.MaxDot
  m.MaxDot = 250: Debug.Print "dens md250 " & E() & " " & m.MaxDot & " " & m.DotValue
  m.DotValue = 0: Debug.Print "dens dv0 " & E() & " " & m.MaxDot
  m.DotSum = 9: Debug.Print "dens ds " & E() & " " & m.DotSum
  m.VarCol = 4: Debug.Print "dens neg " & E() & " " & m.VarCol
  m.UseAbsoluteValue = True: Debug.Print "dens abs " & E() & " " & m.UseAbsoluteValue
End Sub

Sub Pie()
  Dim d As Object, m As Object
  Dim v(1) As Long
  v(0) = 3: v(1) = 6
  Set d = NewStates()
  Set m = d.CreatePieMap(v, PIDCol:=1)
  On Error Resume Next
  Debug.Print "pie type " & m.Type & " " & E()
  m.MaxDiam = 2: m.MinDiam = 1#: Debug.Print "pie md " & E() & " " & m.MinDiam & " " & m.MinRad
  m.MinDiam = 4.01: Debug.Print "pie md4 " & E()
  m.VarMinRad(0) = 0.1: Debug.Print "pie vmr0 " & E()
  m.VarMinRad(3) = 0.1: Debug.Print "pie vmr3 " & E()
  m.Pie3DWallHeight = 0.2: Debug.Print "pie wall " & E() & " " & m.Pie3DMaxWallHeight
  m.PiePosOffsetType = 7: Debug.Print "pie off7 " & E()
  m.PiePosOffsetType = 6: Debug.Print "pie off6 " & E() & " " & m.PiePosOffsetType
  m.PieSizeMapMethod = 2: Debug.Print "pie vr " & E() & " " & m.DrawPercentage
  m.Pie3D = True: Debug.Print "pie 3d " & E() & " " & m.Pie3D
  m.VarCol(1) = 0: Debug.Print "pie vc0 " & E() & " " & m.VarCol(1)
End Sub

Sub Bar()
  Dim d As Object, m As Object
  Dim v(1) As Long
  v(0) = 3: v(1) = 6
  Set d = NewStates()
  Set m = d.CreateBarMap(v, PIDCol:=1)
  On Error Resume Next
  Debug.Print "bar type " & m.Type & " " & E()
  m.BarSideForDataText = 2: Debug.Print "bar side " & E() & " " & m.BarSideForDataText
  m.BarSideForDataText = 3: Debug.Print "bar side3 " & E() & " " & m.BarSideForDataText & " " & m.DataTextToLeft
  m.BarSideForDataText = 4: Debug.Print "bar side4 " & E() & " " & m.BarSideForDataText
  m.DataTextToLeft = True: Debug.Print "bar left " & E() & " " & m.BarSideForDataText
  m.Width(1) = 4#: Debug.Print "bar w4 " & E()
  m.Width(1) = 4.5: Debug.Print "bar w45 " & E()
  m.Width(0) = 1: Debug.Print "bar w0 " & E()
  m.BaseVal(1) = -1E+30: Debug.Print "bar base " & E() & " " & m.BaseVal(1)
  m.LeadSegToText = -0.1: Debug.Print "bar lead " & E()
  m.MaxHeight(2) = 0.5: m.MinHeight(2) = 0.2: m.MaxHeight(2) = 0.1: Debug.Print "bar swap " & E() & " " & m.MinHeight(2) & " " & m.MaxHeight(2)
End Sub

Sub LineGraph()
  Dim d As Object, m As Object
  Set d = NewStates()
  Set m = d.CreateLineGraphMap(PIDCol:=1, VarCol:=3)
  On Error Resume Next
  Debug.Print "line type " & m.Type & " " & E()
  m.Width = 0.005: Debug.Print "line w " & E()
  m.Width = 10: Debug.Print "line w10 " & E() & " " & m.Width
  m.SetUserLimits True: Debug.Print "line ul " & E() & " " & m.UserLimitMinVal & " " & m.UserLimitMaxVal
  m.BreakValue = -3.5: Debug.Print "line bv " & E() & " " & m.BreakValue
  m.GraphPosOffsetType = 7: Debug.Print "line off " & E()
End Sub

Sub Symbol()
  Dim d As Object, m As Object
  Set d = NewStates()
  Set m = d.CreateSymbolMap(PIDCol:=1, VarCol:=3)
  On Error Resume Next
  Debug.Print "sym type " & m.Type & " " & E()
  m.SetSymbolAngleRange -90, 45: Debug.Print "sym ar " & E() & " " & m.MinSymbolAngle & " " & m.MaxSymbolAngle
  m.SetSymbolAngleRange 350.7, 10.2: Debug.Print "sym ar2 " & E() & " " & m.MinSymbolAngle & " " & m.MaxSymbolAngle
  m.SetSymbolAngleRange: Debug.Print "sym ar3 " & E() & " " & m.MinSymbolAngle & " " & m.MaxSymbolAngle
  m.SetSymbolAngleRange 0, 400: Debug.Print "sym ar4 " & E()
  m.FixedSymbolAngle = -0.5: Debug.Print "sym fa " & E() & " " & m.FixedSymbolAngle
  m.FixedSymbolAngle = 361: Debug.Print "sym fa361 " & E()
  m.MinSymbolSize = 12: Debug.Print "sym min12 " & E()
  m.MaxSymbolSize = 0.1: Debug.Print "sym swap " & E() & " " & m.MinSymbolSize & " " & m.MaxSymbolSize
  m.SymbolPosOffsetType = 7: Debug.Print "sym off " & E()
End Sub

Sub Prism()
  Dim d As Object, m As Object
  Set d = NewStates()
  Set m = d.CreatePrismMap(PIDCol:=1, VarCol:=3, ColorVarCol:=6)
  On Error Resume Next
  Debug.Print "prism type " & m.Type & " " & E()
  m.ColorMethod = 1: m.ApplyTexture = True: Debug.Print "prism class tex " & E() & " " & m.ApplyTexture
  m.ColorMethod = 2: m.ApplyTexture = True: Debug.Print "prism area tex " & E() & " " & m.ApplyTexture
  m.TextureMethod = 7: Debug.Print "prism tm " & E() & " " & m.TextureMethod
  m.HorizontalLightAngle = -45.9: Debug.Print "prism hl " & E() & " " & m.HorizontalLightAngle
  m.VerticalLightAngle = 91: Debug.Print "prism vl " & E()
  m.Rotation = 360: Debug.Print "prism r360 " & E()
  m.Rotation = 359: Debug.Print "prism r359 " & E() & " " & m.Rotation
  m.EyeDistance = 4: Debug.Print "prism eye " & E()
  m.MaxHeight = 1: m.MinHeight = 0.2: m.MaxHeight = 0.1: Debug.Print "prism h " & E() & " " & m.MinHeight & " " & m.MaxHeight
  m.NumClasses = 101: Debug.Print "prism nc " & E()
  m.StdDevIncrementValue = 0: Debug.Print "prism sd0 " & E() & " " & m.ClassMethod
  m.StdDevIncrementValue = 0.5: Debug.Print "prism sd " & E() & " " & m.ClassMethod & " " & m.NumClasses
  m.SaveClassInfoToDataFile "": Debug.Print "prism info " & E()
  m.SaveClassFile "@D@/p": Debug.Print "prism save " & E()
  m.LoadClassFile "@D@/p": Debug.Print "prism load " & E() & " " & m.NumClasses
End Sub

Sub Cartogram()
  Dim d As Object, m As Object
  Set d = NewStates()
  Set m = d.CreateCartogramMap(PIDCol:=1, VarCol:=3)
  On Error Resume Next
  Debug.Print "carto type " & m.Type & " " & E()
  m.CartogramType = 3: Debug.Print "carto ct " & E() & " " & m.CartogramType
  m.Passes = 3: Debug.Print "carto passes " & E() & " " & m.Passes
  m.UseAbsoluteValue = False: m.VarCol = 4: Debug.Print "carto neg " & E() & " " & m.VarCol
  m.UseAbsoluteValue = True: Debug.Print "carto abs " & E() & " " & m.UseAbsoluteValue
End Sub

Sub Territory()
  Dim d As Object, m As Object
  Dim v(0) As Long
  v(0) = 3
  Set d = NewStates()
  Set m = d.CreateTerritoryMap(v, PIDCol:=1)
  On Error Resume Next
  Debug.Print "ter type " & m.Type & " " & E()
  Debug.Print "ter num " & m.NumTerritories & " " & E()
  m.NumTerritories = 3: Debug.Print "ter nt " & E() & " " & m.NumTerritories & " " & m.TerritoryName(3)
  m.AssignShapeToTerritory 3, "TX": Debug.Print "ter assign " & E() & " " & m.GetTerritoryNumber("TX") & " " & m.GetTerritoryNumber("ZZ") & " " & m.GetTerritoryNumber("")
  m.AssignShapeToTerritory 2, "ZZ": Debug.Print "ter unk " & E()
  m.AddSelObjsToActiveTerritory 0: Debug.Print "ter addsel " & E()
  m.CreateTerritoriesFromGrids 2, 2: Debug.Print "ter grids " & E() & " " & m.NumTerritories
  m.DrawType = 4: Debug.Print "ter dt " & E() & " " & m.DrawType
  m.OutputTerritoryInfoToWorksheet: Debug.Print "ter out " & E()
  m.SaveTerritoryInfoToDataFile "@D@/t.dat": Debug.Print "ter save " & E()
End Sub

Sub TerritoryClasses()
  Dim d As Object, m As Object
  Dim v(0) As Long
  v(0) = 3
  Set d = NewStates()
  Set m = d.CreateTerritoryMap(v, PIDCol:=1)
  On Error Resume Next
  Debug.Print "tcl ul " & m.ClassUserLimitMinVal & " " & m.ClassUserLimitMaxVal & " " & E()
  m.ClassVarCol = 3: m.ClassMethod = 2: m.NumClasses = 3: Debug.Print "tcl nc " & E() & " " & m.NumClasses & " " & m.NumTerritories
  m.NumClasses = 1001: Debug.Print "tcl nc1001 " & E()
  m.SetClassMinMaxVals 2, 200000, 300000: Debug.Print "tcl mm " & E() & " " & m.ClassMaxVal(1) & " " & m.ClassMinVal(2) & " " & m.ClassMaxVal(2) & " " & m.ClassMinVal(3) & " " & m.ClassMethod
  m.SetClassMinMaxVals 1, 800000, 3: Debug.Print "tcl bad " & E()
  m.StdDevIncrementValue = 0.5: Debug.Print "tcl sd " & E() & " " & m.ClassMethod
  m.StdDevIncrementValue = 0: Debug.Print "tcl sd0 " & E() & " " & m.ClassMethod
End Sub

Sub Grids()
  Dim d As Object, m As Object
  Set d = NewStates()
  Set m = d.CreateContourMap(PIDCol:=1, VarCol:=3)
  On Error Resume Next
  Debug.Print "con type " & m.Type & " " & E()
  Debug.Print "con gm " & m.GridMethod
  m.GridMethod = 13: Debug.Print "con gm13 " & E() & " " & m.GridMethod
  m.NumLevels = 0: Debug.Print "con nl0 " & E()
  m.NumLevels = 10: Debug.Print "con nl10 " & E() & " " & m.NumLevels & " " & m.AutoDetermineLevels
  m.AutoDetermineLevels = True: Debug.Print "con auto " & E() & " " & m.AutoDetermineLevels & " " & m.ClassMethod
  m.StdDevIncrementValue = 0.5: Debug.Print "con sd " & E() & " " & m.ClassMethod & " " & m.NumLevels
  m.LabelTolerance = 1: Debug.Print "con lt " & E()
  m.LabelLabelDist = 5: Debug.Print "con lld " & E()
  m.SmoothContours = 2: m.SmoothContours = 1: Debug.Print "con sm " & E() & " " & m.SmoothContours
  m.VarCol = 2: Debug.Print "con vc2 " & E()
  Dim d2 As Object, g As Object
  Set d2 = NewStates()
  Set g = d2.CreateGradientMap(PIDCol:=1, VarCol:=3)
  Debug.Print "grad type " & g.Type & " " & E()
  g.GridMethod = 13: Debug.Print "grad gm13 " & E() & " " & g.GridMethod
  g.ColorMethod = 5: Debug.Print "grad cm " & E() & " " & g.ColorMethod
  g.CornerColor = RGB(1, 2, 3): Debug.Print "grad cc " & E() & " " & g.CornerColor
  Dim d3 As Object, v As Object
  Set d3 = NewStates()
  Set v = d3.CreateVectorMap(PIDCol:=1, VarCol:=3)
  Debug.Print "vec type " & v.Type & " " & E()
  v.StdDevIncrementValue = 0: Debug.Print "vec sd0 " & E() & " " & v.ClassMethod
  v.StdDevIncrementValue = 0.5: Debug.Print "vec sd " & E() & " " & v.ClassMethod & " " & v.NumClasses
End Sub

Sub Pins()
  Dim d As Object, m As Object
  Set d = app.Documents.Add
  Set m = d.CreatePinMap("@S@/us_states.csv", LocatingMethod:=1, PIDCol:=1, XCol:=4, YCol:=5, LabCol:=2, VarCol:=3)
  On Error Resume Next
  Debug.Print "pin type " & m.Type & " " & E()
  m.SymbolAngle = 360: Debug.Print "pin a360 " & E() & " " & m.SymbolAngle
  m.SymbolAngle = -360: Debug.Print "pin a-360 " & E() & " " & m.SymbolAngle
  m.SymbolAngle = 360.5: Debug.Print "pin a3605 " & E()
  m.PinMethod = 1: m.NumClasses = 5: Debug.Print "pin nc uni " & E() & " " & m.NumClasses & " " & m.PinMethod
  m.PinMethod = 2: Debug.Print "pin pm " & E() & " " & m.PinMethod
  m.NumClasses = 3: Debug.Print "pin nc3 " & E() & " " & m.NumClasses
  m.NumClasses = 101: Debug.Print "pin nc101 " & E()
  m.StdDevIncrementValue = 0: Debug.Print "pin sd0 " & E() & " " & m.ClassMethod
  m.StdDevIncrementValue = 0.5: Debug.Print "pin sd " & E() & " " & m.ClassMethod & " " & m.NumClasses
End Sub

Sub Flow()
  Dim d As Object, m As Object
  Set d = app.Documents.Add
  d.Import "@S@/us_states.shp"
  Set m = d.CreateFlowMap(DataFileName:="@D@/flows.csv", FlowMethod:=2, PIDCol:=1, EPIDCol:=2, VarCol:=3)
  On Error Resume Next
  Debug.Print "flow type " & m.Type & " " & E()
  m.MaxWidth = 0.1: m.MinWidth = 0.4: Debug.Print "flow w " & E() & " " & m.MinWidth & " " & m.MaxWidth
  m.ClassBulge(1) = 1.5: Debug.Print "flow bulge " & E() & " " & m.ClassBulge(1)
  m.ClassArrowScale(1) = -7: Debug.Print "flow arrow " & E() & " " & m.ClassArrowScale(1)
  m.DataMethod = 1: Debug.Print "flow prop " & E() & " " & m.NumClasses & " " & m.ClassMethod
  m.NumClasses = 4: Debug.Print "flow prop nc " & E() & " " & m.NumClasses
  m.DataMethod = 2: m.NumClasses = 3: Debug.Print "flow bin nc " & E() & " " & m.NumClasses & " " & m.ClassName(3)
  m.NumClasses = 101: Debug.Print "flow nc101 " & E()
  m.StdDevIncrementValue = 0: Debug.Print "flow sd0 " & E() & " " & m.ClassMethod
End Sub

Sub Posted()
  Dim d As Object, p As Object
  Dim v(2) As Long
  v(0) = 2: v(1) = 3: v(2) = 6
  Set d = NewStates()
  On Error Resume Next
  Set p = d.CreatePostMap(v, PIDCol:=1)
  Debug.Print "post got " & E()
  p.VarCol(4) = 1: Debug.Print "post vc4 " & E()
  p.XCol(1) = 0: Debug.Print "post x0 " & E() & " " & p.XCol(1)
  p.PostPosXOffset(1) = 10.5: Debug.Print "post off " & E()
End Sub

Sub Main
  Set app = GetObject(, "Loxmere.Application")
  Hatch
  Density
  Pie
  Bar
  LineGraph
  Symbol
  Prism
  Cartogram
  Territory
  TerritoryClasses
  Grids
  Pins
  Flow
  Posted
  app.Documents.CloseAll 2
End Sub
)BAS";

// One row for each line the first script prints, in the script's order. The rows are matched by
// position and not by tag, so a Debug.Print added to or taken out of the script needs the same
// change at the same place in the table.
struct Expected {
  // The tag, then E(), which is 0 or the error's number and message, then the values read back. In
  // "hatch pid7 5164:Parameter 1 must be >= 1 and <= 6 1" the last 1 is the PIDCol that stayed
  // after 7 was refused, not part of the message.
  const char* line;
  // The trailing space in such a row matters: "hatch sd 0 4 " fixes the error state at 0 and the
  // method at 4, leaves the class count open, and does not accept a method such as 40.
  bool prefix;  // the line begins so (the rest follows from the sample data)
};

// Bad values meet three fates, and the table keeps them apart. Some are refused with 5164 and the
// old value stays, as NumClasses = 101. Some are silently brought into range: MaxDot = 0 reads
// back 1, MaxDot = 6000 reads back 5000, and BarSideForDataText = 4 reads back 1. Some are stored
// although an error is raised: VarCol = 4 on the cartogram gives 5098 for column D, yet reads back
// 4. A change that moves a member from one group to another shows up here.
TEST(MapKindsScript, EachKindsMembersCheckTheirValuesAndReadBackTheirCommit)
{
  // Declared before Loxmere, so it is destroyed after it: the folder holding the flow table and
  // the saved class files outlives the program that uses them.
  lxtest::TempDir dir;
  // flows between the states' areas, by their PIDs
  std::ofstream(dir.str() + "/flows.csv", std::ios::binary) << "From,To,Value\r\nTX,CA,10\r\nNY,FL,20\r\nWA,TX,5\r\nCO,IL,12\r\n";
  // The flow table is complete by now, since the temporary stream that wrote it was closed at the
  // end of its own statement. CreateFlowMap finds it under @D@ when the script reaches Flow.
  mbtest::StartedLoxmere loxmere(dir.str());
  // Without a registered Application object the script's GetObject has nothing to attach to, so
  // going on would only add errors that hide the cause.
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  std::string printed;
  // The scripts are raw strings, in which no macro is expanded, so the sample folder and the
  // temporary folder are filled in here. The helpers come first because the script calls
  // NewStates, E and app without defining them.
  const int rc = loxmere.RunScript("kinds.bas", Replaced(Replaced(std::string(kScriptHelpers) + kKindsScript, "@S@", Samples()), "@D@", dir.str()),
                                   &printed);
  // the program drew every map as its windows painted, and ends cleanly
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  // Placed after End, so that a script that fails does not skip the check of how Loxmere ended.
  // The output is shown because its last line tells how far the script got.
  ASSERT_EQ(rc, 0) << printed;
  // Some values need working out. Angles lose their fraction and negative ones gain 360, then the
  // pair is sorted: -90 and 45 read 45 and 270, and 350.7 and 10.2 read 10 and 350. A minimum put
  // above its maximum trades places with it: MaxWidth 0.1 and MinWidth 0.4 read 0.1 and 0.4.
  // Limits of 200000 to 300000 for class 2 also move the top of class 1 and the bottom of class 3,
  // and turn the method to 3. Colour 11141205 is 170 * 65536 + 85, or RGB(85, 0, 170): class 2
  // keeps its own fill when class 1 turns red.
  const std::vector<Expected> expected = {
      {"hatch type 2 0", false},
      {"hatch same True 0", false},
      {"hatch nc0 5164:Parameter 1 must be >= 1 and <= 100", false},
      {"hatch nc101 5164:Parameter 1 must be >= 1 and <= 100", false},
      {"hatch pid7 5164:Parameter 1 must be >= 1 and <= 6 1", false},
      {"hatch pid0 0 0", false},
      {"hatch ul 0 True 5 1", false},
      {"hatch ul2 0 False 5 1", false},
      {"hatch sd 0 4 ", true},
      {"hatch mm 0 200000 300000 3", false},
      {"hatch name 0 31", false},
      {"hatch cw 5164:Parameter 1 must be >= 0.01 and <= 4", false},
      {"hatch dt 0 2", false},
      {"hatch nodata 0 0", false},
      {"hatch save 0", false},
      {"hatch info 0", false},
      {"hatch legend 0", false},
      {"hatch addleg 5213:Invalid layer name", false},
      {"hatch fill 0 255 11141205", false},
      {"dens type 3 0", false},
      {"dens m7 0 1", false},
      {"dens md0 0 1", false},
      {"dens md6000 0 5000", false},
      {"dens md250 0 ", true},
      {"dens dv0 0 200", false},
      {"dens ds 0 1000", false},
      {"dens neg 0 4", false},
      {"dens abs 0 True", false},
      {"pie type 4 0", false},
      {"pie md 0 1 0.5", false},
      {"pie md4 5164:Parameter 1 must be >= 0 and <= 4", false},
      {"pie vmr0 5164:Parameter 1 must be >= 1 and <= 2", false},
      {"pie vmr3 5164:Parameter 1 must be >= 1 and <= 2", false},
      {"pie wall 0 0.2", false},
      {"pie off7 5164:Parameter 1 must be >= 1 and <= 6", false},
      {"pie off6 0 6", false},
      {"pie vr 0 False", false},
      {"pie 3d 0 False", false},
      {"pie vc0 5098:There is no valid numeric data (within limits) in column , or PID is invalid 0", false},
      {"bar type 5 0", false},
      {"bar side 0 2", false},
      {"bar side3 0 3 False", false},
      {"bar side4 0 1", false},
      {"bar left 0 2", false},
      {"bar w4 0", false},
      {"bar w45 5164:Parameter 2 must be >= 0 and <= 4", false},
      {"bar w0 5164:Parameter 1 must be >= 1 and <= 2", false},
      {"bar base 0 -1E+30", false},
      {"bar lead 5164:Parameter 1 must be >= 0 and <= 10", false},
      {"bar swap 0 0.1 0.2", false},
      {"line type 9 0", false},
      {"line w 5164:Parameter 1 must be >= 0.01 and <= 10", false},
      {"line w10 0 10", false},
      {"line ul 0 0 10000000", false},
      {"line bv 0 -3.5", false},
      {"line off 5164:Parameter 1 must be >= 1 and <= 6", false},
      {"sym type 6 0", false},
      {"sym ar 0 45 270", false},
      {"sym ar2 0 10 350", false},
      {"sym ar3 0 0 90", false},
      {"sym ar4 5164:Parameter 2 must be >= -360 and <= 360", false},
      {"sym fa 0 359", false},
      {"sym fa361 5164:Parameter 1 must be >= -360 and <= 360", false},
      {"sym min12 5164:Parameter 1 must be >= 0 and <= 10", false},
      {"sym swap 0 0.1 0.25", false},
      {"sym off 5164:Parameter 1 must be >= 1 and <= 6", false},
      {"prism type 7 0", false},
      {"prism class tex 0 False", false},
      {"prism area tex 0 True", false},
      {"prism tm 0 1", false},
      {"prism hl 0 -45", false},
      {"prism vl 5164:Parameter 1 must be >= 0 and <= 90", false},
      {"prism r360 5164:Parameter 1 must be >= 0 and <= 359", false},
      {"prism r359 0 359", false},
      {"prism eye 5164:Parameter 1 must be >= 5 and <= 100", false},
      {"prism h 0 0.1 0.2", false},
      {"prism nc 5164:Parameter 1 must be >= 1 and <= 100", false},
      {"prism sd0 0 1", false},
      {"prism sd 0 4 ", true},
      {"prism info 0", false},
      {"prism save 0", false},
      {"prism load 0 ", true},
      {"carto type 13 0", false},
      {"carto ct 0 1", false},
      {"carto passes 0 3", false},
      {"carto neg 5098:There is no valid numeric data (within limits) in column D, or PID is invalid 4", false},
      {"carto abs 0 True", false},
      {"ter type 12 0", false},
      {"ter num 1 0", false},
      {"ter nt 0 3 Territory 3", false},
      {"ter assign 0 3 0 0", false},
      {"ter unk 0", false},
      {"ter addsel 0", false},
      {"ter grids 0 ", true},
      {"ter dt 0 4", false},
      {"ter out 0", false},
      {"ter save 0", false},
      {"tcl ul 0 0 0", false},
      {"tcl nc 0 3 3", false},
      {"tcl nc1001 5164:Parameter 1 must be >= 1 and <= 1000", false},
      {"tcl mm 0 200000 200000 300000 300000 3", false},
      {"tcl bad 5071:Class 1 limits are out of order or not conformal to overall limits", false},
      {"tcl sd 0 4", false},
      {"tcl sd0 0 4", false},
      {"con type 14 0", false},
      {"con gm 12", false},
      {"con gm13 5164:Parameter 1 must be >= 1 and <= 12 12", false},
      {"con nl0 5164:Parameter 1 must be >= 1 and <= 100", false},
      {"con nl10 0 10 False", false},
      {"con auto 0 True 2", false},
      {"con sd 0 4 ", true},
      {"con lt 5163:Parameter 1 must be > 1", false},
      {"con lld 5164:Parameter 1 must be >= 0 and <= 4", false},
      {"con sm 0 1", false},
      {"con vc2 5098:There is no valid numeric data (within limits) in column B, or PID is invalid", false},
      {"grad type 11 0", false},
      {"grad gm13 0 13", false},
      {"grad cm 0 5", false},
      {"grad cc 0 197121", false},
      {"vec type 15 0", false},
      {"vec sd0 0 1", false},
      {"vec sd 0 4 ", true},
      {"pin type 8 0", false},
      {"pin a360 0 360", false},
      {"pin a-360 0 0", false},
      {"pin a3605 5164:Parameter 1 must be >= -360 and <= 360", false},
      {"pin nc uni 0 1 1", false},
      {"pin pm 0 2", false},
      {"pin nc3 0 3", false},
      {"pin nc101 5164:Parameter 1 must be >= 1 and <= 100", false},
      {"pin sd0 0 1", false},
      {"pin sd 0 4 ", true},
      {"flow type 10 0", false},
      {"flow w 0 0.1 0.4", false},
      {"flow bulge 5164:Parameter 2 must be >= -1 and <= 1 0.1", false},
      {"flow arrow 0 -7", false},
      {"flow prop 0 1 3", false},
      {"flow prop nc 0 1", false},
      {"flow bin nc 0 3 Class 3", false},
      {"flow nc101 5164:Parameter 1 must be >= 1 and <= 100", false},
      {"flow sd0 0 3", false},
      {"post got 0", false},
      {"post vc4 5164:Parameter 1 must be >= 1 and <= 3", false},
      {"post x0 0 0", false},
      {"post off 5164:Parameter 2 must be >= -10 and <= 10", false}
  };
  // Some rows depend on an earlier put in the same Sub. Uniform pins and proportional flows hold
  // the class count at 1 without an error, so NumClasses = 5 and NumClasses = 4 read back 1; once
  // the method is 2, a put of 3 is taken. In the same way ApplyTexture reads back False under
  // ColorMethod 1 and True under ColorMethod 2. Reordering the puts in a Sub therefore changes its
  // lines.
  const std::vector<std::string> lines = mbtest::Lines(printed);
  // Has to stop the test: the loop below indexes both lists with the same i and would read past
  // the end of the shorter one. A script that breaks off early is caught here, with its output
  // shown.
  ASSERT_EQ(lines.size(), expected.size()) << printed;
  // A mismatch does not end the loop, so one run reports all the rows that differ. If the script
  // gained one line and lost another, the counts agree and the rows between the two places fail
  // together; the first failure is then the one to look at.
  for (size_t i = 0; i < expected.size(); ++i) {
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // the line begins with the text, and the same text further along does not count.
    if (expected[i].prefix)
      EXPECT_EQ(lines[i].rfind(expected[i].line, 0), 0u) << lines[i];
    else
      EXPECT_EQ(lines[i], expected[i].line);
  }
}

// Sheets lists the open documents of type 2, each name after a space, so "relinked 0 other.csv"
// also proves that the states' first table is no longer open. The opening CloseAll makes the later
// document count exact: once the worksheet is closed, 1 is left. The put after that must fail, and
// its number is printed in hex as 80010108, the standard COM code for an object that has
// disconnected from its clients. Err.Clear follows because that line does not go through E(), and
// the last line expects 0.
const char kRelinkScript[] = R"BAS(
Function Sheets() As String
  Dim i As Integer, t As String
  For i = 1 To app.Documents.Count
    If app.Documents.Item(i).Type = 2 Then t = t & " " & app.Documents.Item(i).Name
  Next i
  Sheets = t
End Function

Sub Main
  Dim d As Object, v As Object, w As Object, i As Integer
  Set app = GetObject(, "Loxmere.Application")
  app.Documents.CloseAll 2
  On Error Resume Next
  ' a new data file: the layer and its map keep it through the next put
  Set d = NewStates()
  Set v = d.CreateVectorMap(PIDCol:=1, VarCol:=3)
  d.ActiveLayer.LoadDataFile "@D@/other.csv"
  v.NumClasses = 3
  Debug.Print "relinked " & E() & Sheets()
  ' the data closed under a map held by the script
  For i = 1 To app.Documents.Count
    If app.Documents.Item(i).Type = 2 Then Set w = app.Documents.Item(i)
  Next i
  w.Close 2
  Debug.Print "closed " & E() & " " & app.Documents.Count
  v.ClassMethod = 2
  Debug.Print "after " & Hex(Err.Number)
  Err.Clear
  Set v = Nothing
  app.Documents.CloseAll 2
  Debug.Print "end " & E()
End Sub
)BAS";

// A data file loaded into a map's layer stays the layer's through the map
// object's next put (the object's copy no longer links the old one back);
// the data closed under a map the script holds leaves the object cut off,
// and neither the script's last reference nor the program's end touches the
// closed worksheet.
TEST(MapKindsScript, TheMapObjectFollowsTheLayersDataWhenItIsLoadedAnewOrClosed)
{
  // Holds other.csv and has to outlive the Loxmere that loads it, hence its place before the
  // started program.
  lxtest::TempDir dir;
  {
    // The inner block closes the stream at its end, which puts the whole table on disk before
    // Loxmere is started and the script loads it.
    std::ofstream other(dir.str() + "/other.csv", std::ios::binary);
    // The new table is made from the sample itself, so its PIDs still match the areas of the
    // states and the map can be drawn from it.
    const std::vector<std::string> states = mbtest::Lines(mbtest::ReadAll(Samples() + "/us_states.csv"));
    // The heading row is copied as it is; the loop starts at 1 to leave it alone.
    other << states[0] << "\n";
    for (size_t i = 1; i < states.size(); ++i) {
      const std::string& row = states[i];
      // Looks for a quote followed by a comma rather than for a plain comma, so a comma inside the
      // quoted name is not taken for the column's end. Adding 1 moves from the quote to the comma
      // itself.
      const size_t a = row.find("\",") + 1;  // the comma after the quoted name
      // The search starts one past the first comma, or it would find that same comma again. The
      // text between a and b is the third column, the one the script maps with VarCol:=3.
      const size_t b = row.find(',', a + 1);
      // Swaps the third column for i + 6 and keeps the rest. For a first row T1,"Name",55,9 the
      // comma after the name is at a = 9 and the next at b = 12, so the result is T1,"Name",7,9.
      // The values run 7, 8, 9 and so on, so the column stays numeric and the put after the load
      // has valid data.
      other << row.substr(0, a + 1) << (i + 6) << row.substr(b) << "\n";
    }
  }
  // Started after the block above, when the new table is already closed and complete.
  mbtest::StartedLoxmere loxmere(dir.str());
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  std::string printed;
  // Both placeholders matter here: @D@ leads to the table just written, and @S@ to the samples.
  const int rc = loxmere.RunScript("relink.bas", Replaced(Replaced(std::string(kScriptHelpers) + kRelinkScript, "@S@", Samples()), "@D@", dir.str()),
                                   &printed);
  // This is more than tidying up: the script has closed a worksheet under a live map and dropped
  // its last reference, so a leftover link to that worksheet would show when Loxmere ends.
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  // The script meets its one expected error under On Error Resume Next and clears it, so a status
  // other than 0 means that it did not run to its end.
  ASSERT_EQ(rc, 0) << printed;
  // the new table is the one open, the old one closed with its last link
  EXPECT_EQ(printed,
            "relinked 0 other.csv\n"
            "closed 0 1\n"
            // the layer went back to a base map: the object is cut off
            "after 80010108\n"
            "end 0\n");
}

// Values prints the number of levels and then each value in stored order, so sorting or merging
// would show. The list is traced step by step: Set stores 30 10 20 as given; AddLevel 2 puts a 20,
// midway between 30 and 10, in second place; DeleteLevel 1 drops the 30; and Item(2) turns the 10
// into 12.5. The list is then 20 12.5 20, with a duplicate and out of order, and it must survive
// the put of SmoothContours unchanged.
const char kLevelsScript[] = R"BAS(
Function Values(m As Object) As String
  Dim i As Integer, t As String
  t = CStr(m.Levels.Count) & ":"
  For i = 1 To m.Levels.Count
    t = t & " " & CStr(m.Levels.Item(i).Value)
  Next i
  Values = t
End Function

Sub Main
  Dim d As Object, m As Object, lv As Object
  Dim given(1 To 3) As Double
  Set app = GetObject(, "Loxmere.Application")
  app.Documents.CloseAll 2
  On Error Resume Next
  Set d = NewStates()
  Set m = d.CreateContourMap(PIDCol:=1, VarCol:=3)
  m.AutoDetermineLevels = False
  Set lv = m.Levels
  lv.AutoGenerate 0, 100, 10
  Debug.Print "gen " & E() & " " & m.ClassMethod & " " & Values(m)
  given(1) = 30: given(2) = 10: given(3) = 20
  lv.Set given
  Debug.Print "set " & E() & " " & Values(m)
  lv.AddLevel 2
  Debug.Print "add " & E() & " " & Values(m)
  lv.DeleteLevel 1
  Debug.Print "del " & E() & " " & Values(m)
  lv.Item(2).Value = 12.5
  Debug.Print "val " & E() & " " & Values(m)
  ' a later put of the map keeps the script's levels
  m.SmoothContours = 2
  Debug.Print "kept " & E() & " " & m.ClassMethod & " " & Values(m)
  ' levels the class method makes again once the script asks for them
  m.AutoDetermineLevels = True
  Debug.Print "auto " & E() & " " & m.ClassMethod & " " & CStr(m.Levels.Item(1).Value <> 20)
  ' a map made with automatic levels takes the script's levels as they are
  Dim d2 As Object, m2 As Object
  Set d2 = NewStates()
  Set m2 = d2.CreateContourMap(PIDCol:=1, VarCol:=3)
  m2.Levels.AutoGenerate 5, 5, 1
  Debug.Print "one " & E() & " " & m2.ClassMethod & " " & Values(m2)
  app.Documents.CloseAll 2
  Debug.Print "end " & E()
End Sub
)BAS";

// The levels a script gives a contour map through its Levels object are the
// map's from then on: the class method becomes user defined, the values stay
// as given (in the script's order) through the commit and later puts, until
// the script asks for automatic levels again.
TEST(MapKindsScript, TheLevelsAScriptGivesAContourMapStay)
{
  // The script writes no files of its own, but RunScript and the started program still need a
  // folder to work in.
  lxtest::TempDir dir;
  mbtest::StartedLoxmere loxmere(dir.str());
  // Stops here when there is no Application object, since an empty output would otherwise be
  // compared with the whole expected text.
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  std::string printed;
  // The script's own text has no placeholder. @S@ is replaced for the sake of the helpers put
  // before it, and @D@ is left out because nothing here saves or loads a file in the temporary
  // folder.
  const int rc = loxmere.RunScript("levels.bas", Replaced(std::string(kScriptHelpers) + kLevelsScript, "@S@", Samples()), &printed);
  // The script closes its documents itself before its last line, so what is checked here is the
  // program's own end after the level edits.
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  // Comes before the text comparison, so a script that did not compile or broke off is reported as
  // such and not as a wrong list of levels.
  ASSERT_EQ(rc, 0) << printed;
  // The whole output is compared as one text, so a missing, extra or reordered line fails too.
  // AutoGenerate 0, 100, 10 includes both ends and gives 11 levels, not 10; 5, 5, 1 gives the
  // single level 5. The number after the error state is ClassMethod where the script prints it: 3
  // once the script has set levels, and 2 after AutoDetermineLevels = True. The automatic levels
  // depend on the data, so the test asks just that the first is no longer the script's 20.
  EXPECT_EQ(printed,
            "gen 0 3 11: 0 10 20 30 40 50 60 70 80 90 100\n"
            "set 0 3: 30 10 20\n"
            "add 0 4: 30 20 10 20\n"
            "del 0 3: 20 10 20\n"
            "val 0 3: 20 12.5 20\n"
            "kept 0 3 3: 20 12.5 20\n"
            "auto 0 2 True\n"
            "one 0 3 1: 5\n"
            "end 0\n");
}

}  // namespace
