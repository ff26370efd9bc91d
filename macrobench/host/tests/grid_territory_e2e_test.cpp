// Scripts run by "macrobench script.bas /x" against Loxmere started off
// screen: the gradient map's spectrum limits a script sets, the gridding
// members of the grid-based maps with the checks and adjustments of their
// puts, and the territory map's statistics options and tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

using mbtest::Replaced;


// The lines of a file, without their CR.
std::vector<std::string> FileLines(const std::string& path)
{
  std::vector<std::string> lines = mbtest::Lines(mbtest::ReadAll(path));
  for (std::string& l : lines)
    if (!l.empty() && l.back() == '\r') l.pop_back();
  return lines;
}

// Runs the script in a started Loxmere: its output (the program ends cleanly).
std::string RunInLoxmere(const lxtest::TempDir& dir, const char* name, const std::string& script)
{
  mbtest::StartedLoxmere loxmere(dir.str());
  EXPECT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  if (!loxmere.Running()) return {};
  std::string printed;
  const std::string text =
      Replaced(Replaced(std::string(mbtest::kStatesScriptHelpers) + script, "@S@", LX_SOURCE_DIR "/samples"), "@D@", dir.str());
  const int rc = loxmere.RunScript(name, text, &printed);
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  EXPECT_EQ(rc, 0) << printed;
  return printed;
}

const char kSpectrumScript[] = R"BAS(
Sub Main
  Dim d As Object, g As Object, again As Object
  Set app = GetObject(, "Loxmere.Application")
  app.Documents.CloseAll 2
  On Error Resume Next
  Set d = NewStates()
  Set g = d.CreateGradientMap(PIDCol:=1, VarCol:=3)
  Debug.Print "made " & E() & " " & g.ColorSpectrum.MinDatVal & " " & g.ColorSpectrum.MaxDatVal
  g.ColorSpectrum.SetDataLimits 10, 20
  Debug.Print "set " & E() & " " & g.ColorSpectrum.MinDatVal & " " & g.ColorSpectrum.MaxDatVal
  g.CornerColor = RGB(1, 2, 3)
  Set again = d.ActiveLayer.GetMap
  Debug.Print "layer " & E() & " " & again.ColorSpectrum.MinDatVal & " " & again.ColorSpectrum.MaxDatVal
  ' within the script's calls the limits stay, automatic or not
  g.VarCol = 4
  Debug.Print "var " & E() & " " & g.ColorSpectrum.MinDatVal & " " & g.ColorSpectrum.MaxDatVal
  g.AutoColorSpectrumDataLimits
  g.VarCol = 3
  Debug.Print "auto " & E() & " " & g.ColorSpectrum.MinDatVal & " " & g.ColorSpectrum.MaxDatVal
  app.Documents.CloseAll 2
End Sub
)BAS";

// The data limits a script gives the gradient map's spectrum are the map's:
// they reach the layer and stay through later puts.
TEST(GridMapsScript, TheSpectrumLimitsAScriptSetsReachTheLayerAndStay)
{
  lxtest::TempDir dir;
  EXPECT_EQ(RunInLoxmere(dir, "spectrum.bas", kSpectrumScript),
            // the data range of the states' areas (sq km)
            "made 0 157 702595\n"
            "set 0 10 20\n"
            "layer 0 10 20\n"
            "var 0 10 20\n"
            "auto 0 10 20\n");
}

const char kGriddingScript[] = R"BAS(
Sub Main
  Dim d As Object, c As Object, g As Object
  Set app = GetObject(, "Loxmere.Application")
  app.Documents.CloseAll 2
  On Error Resume Next
  Set d = NewStates()
  Set c = d.CreateContourMap(PIDCol:=1, VarCol:=3)
  Debug.Print "method " & E() & " " & c.GridMethod
  c.GridMethod = 13: Debug.Print "13 " & E() & " " & c.GridMethod
  c.GridMethod = 3: Debug.Print "kriging " & E() & " " & c.GridMethod
  c.KrigingDrift = 7: Debug.Print "drift7 " & Left(E(), 6) & " " & c.KrigingDrift
  c.KrigingDrift = 1
  c.GridMethod = 2: c.Smooth = 1E+300: Debug.Print "smooth " & E() & " " & CStr(c.Smooth < 1E+12)
  c.GridMethod = 4: Debug.Print "localpoly " & E() & " " & c.SectorSearch
  c.GridMethod = 2
  c.SetSearchValues
  Debug.Print "search " & E() & " " & c.SectorSearch & " " & c.NumSectorsInSearch & " " & c.MaxTotalDataInSearch & " " & c.MinTotalDataInSearch & " " & c.Radius1InSearch & " " & c.AngleDegreesInSearch
  c.SetSearchValues True, 20, 1, 4, 5, 3, 1E+9, 2E+9, 15
  Debug.Print "search2 " & E() & " " & c.SectorSearch & " " & c.NumSectorsInSearch & " " & c.MaxTotalDataInSearch & " " & c.MinTotalDataInSearch & " " & c.MaxPerSectorInSearch & " " & c.MaxEmptySectorsInSearch & " " & c.Radius1InSearch & " " & c.Radius2InSearch & " " & c.AngleDegreesInSearch
  c.Power = 3: Debug.Print "power " & E() & " " & c.Power
  c.SetGridSize 30, 40: Debug.Print "size " & E() & " " & c.GridRowSize & " " & c.GridColSize
  c.KeepGridOptions = True: Debug.Print "keep " & E() & " " & c.KeepGridOptions
  c.IncludeAllLayers = True: Debug.Print "layers " & E() & " " & c.IncludeAllLayers
  c.UseAbsoluteValue = True: Debug.Print "abs " & E() & " " & c.UseAbsoluteValue
  c.OutputFiles True, "@D@/out.grd", 2: Debug.Print "out " & E()
  c.GridMethod = 5: c.SetGridSize 3, 100: Debug.Print "mincurv " & E() & " " & c.GridRowSize
  Set g = d.CreateGradientMap(PIDCol:=1, VarCol:=3)
  g.GridMethod = 13: Debug.Print "gradient13 " & E() & " " & g.GridMethod
  g.GridMethod = 14: Debug.Print "gradient14 " & E() & " " & g.GridMethod
  app.Documents.CloseAll 2
End Sub
)BAS";

// The gridding members from a script: the method's range by map kind, the
// enumerations stored as given, what validation adjusts, the search reset
// by a call without arguments, and the checks the commit's gridding makes.
TEST(GridMapsScript, TheGriddingMembersStoreCheckAndAdjustTheirValues)
{
  lxtest::TempDir dir;
  EXPECT_EQ(RunInLoxmere(dir, "gridding.bas", kGriddingScript),
            // a new contour map triangulates with linear interpolation
            "method 0 12\n"
            "13 5164:Parameter 1 must be >= 1 and <= 12 12\n"
            "kriging 0 3\n"
            // stored unchecked; the gridding library refuses it as it grids
            "drift7 25001: 7\n"
            "smooth 0 True\n"
            "localpoly 0 True\n"
            "search 0 False 1 1 1 1 0\n"
            "search2 0 True 4 20 1 5 3 1000000000 2000000000 15\n"
            "power 0 3\n"
            "size 0 30 40\n"
            "keep 0 True\n"
            "layers 0 True\n"
            "abs 0 True\n"
            "out 0\n"
            "mincurv 5242:Grid size must be at least 4 for Minimum Curvature 3\n"
            "gradient13 0 13\n"
            "gradient14 5164:Parameter 1 must be >= 1 and <= 13 13\n");
}

const char kTerritoryScript[] = R"BAS(
Function Opts(t As Object) As String
  Dim o As Variant, i As Integer, s As String
  o = t.StatsOptions
  For i = LBound(o) To UBound(o): s = s & " " & o(i): Next i
  Opts = s
End Function

Sub Main
  Dim d As Object, t As Object, v(0) As Long
  Set app = GetObject(, "Loxmere.Application")
  app.Documents.CloseAll 2
  On Error Resume Next
  v(0) = 3
  Set d = NewStates()
  Set t = d.CreateTerritoryMap(v, PIDCol:=1)
  Debug.Print "first " & E() & Opts(t)
  t.AddAllStatsOptions: Debug.Print "all " & E() & Opts(t)
  Dim bad(1) As Long
  bad(0) = 2: bad(1) = 9
  t.StatsOptions = bad: Debug.Print "bad " & E() & Opts(t)
  Dim good(1) As Long
  good(0) = 1: good(1) = 2
  t.StatsOptions = good: Debug.Print "good " & E() & Opts(t)
  ' an array not dimensioned yet changes nothing
  Dim none() As Long
  t.StatsOptions = none: Debug.Print "none " & E() & Opts(t)
  t.NumTerritories = 2
  t.AssignShapeToTerritory 2, "TX"
  t.AssignShapeToTerritory 2, "CA"
  t.SaveTerritoryInfoToDataFile "@D@/plain.csv": Debug.Print "plain " & E()
  t.IncGeoSummary = True
  t.SaveTerritoryInfoToDataFile "@D@/before.csv": Debug.Print "before " & E()
  t.GeoSummaryAfterStats = True
  t.SaveTerritoryInfoToDataFile "@D@/after.csv": Debug.Print "after " & E()
  t.PIDCol = 2: Debug.Print "pid2 " & E()
  app.Documents.CloseAll 2
End Sub
)BAS";

// The territory statistics from a script: the options as the script gives
// them, refused codes (the options before the first of them replaced, the
// count kept), and the statistics table saved with the summary before or
// after the statistics.
TEST(TerritoryScript, TheStatisticsOptionsAndTablesFollowTheScript)
{
  lxtest::TempDir dir;
  EXPECT_EQ(RunInLoxmere(dir, "territory.bas", kTerritoryScript),
            "first 0 1\n"
            "all 0 1 2 3 4 5 6 7\n"
            "bad 5245:Unrecognized statistics options have been provided 2 2 3 4 5 6 7\n"
            "good 0 1 2\n"
            "none 0 1 2\n"
            "plain 0\n"
            "before 0\n"
            "after 0\n"
            "pid2 5098:There is no valid numeric data (within limits) in column C, or PID is invalid\n");
  const std::vector<std::string> plain = FileLines(dir.str() + "/plain.csv");
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_EQ(plain[0], "Name,Counts,Sum(Area (sq km)),Sum %(Area (sq km))");
  // Texas and California in the second territory, the other 47 in the first
  EXPECT_EQ(plain[1].substr(0, 15), "Territory 1,47,");
  EXPECT_EQ(plain[2], "Territory 2,2,1117023,13.993131605887367");
  const std::vector<std::string> before = FileLines(dir.str() + "/before.csv");
  ASSERT_EQ(before.size(), 3u);
  EXPECT_EQ(before[0], "Name,Counts,Left Limit,Right Limit,Top Limit,Bottom Limit,Center X,Center Y,Total Length,"
                       "Total Area,Sum(Area (sq km)),Sum %(Area (sq km))");
  const std::vector<std::string> after = FileLines(dir.str() + "/after.csv");
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], "Name,Counts,Sum(Area (sq km)),Sum %(Area (sq km)),Left Limit,Right Limit,Top Limit,"
                      "Bottom Limit,Center X,Center Y,Total Length,Total Area");
  EXPECT_EQ(after[2].substr(0, 40), "Territory 2,2,1117023,13.993131605887367");
}

}  // namespace

namespace {

const char kRequestsScript[] = R"BAS(
Sub Main
  Dim d As Object, c As Object, k As Object
  Set app = GetObject(, "Loxmere.Application")
  app.Documents.CloseAll 2
  On Error Resume Next
  Set d = NewStates()
  Set c = d.CreateContourMap(PIDCol:=1, VarCol:=3)
  c.GridMethod = 2
  ' kept options survive a change of method; no longer kept, they are made anew
  c.KeepGridOptions = True: c.SetSearchValues False, 3, 1, 1, 3, 1, 1E+9, 1E+9, 0
  c.GridMethod = 10: c.GridMethod = 2
  Debug.Print "kept " & E() & " " & c.MaxTotalDataInSearch & " " & c.MaxPerSectorInSearch
  c.KeepGridOptions = False
  Debug.Print "fresh " & E() & " " & CStr(c.MaxTotalDataInSearch > 3) & " " & CStr(c.MaxPerSectorInSearch > 3)
  ' asked for right after a gridding: the grid file waits for the next one
  c.OutputFiles True, "@D@/a.grd", 2: Debug.Print "asked " & E()
  ' kriging over five states: no quadratic drift, a linear one stays
  Set d = app.Documents.Add
  d.Import "@S@/us_states.shp"
  d.ActiveLayer.LoadDataFile "@D@/five.csv"
  Set k = d.CreateContourMap(PIDCol:=1, VarCol:=3)
  Debug.Print "five " & E()
  k.GridMethod = 3: k.KrigingDrift = 3: Debug.Print "quadratic " & E() & " " & k.KrigingDrift
  k.KrigingDrift = 2: Debug.Print "linear " & E() & " " & k.KrigingDrift
End Sub
)BAS";

const char kNextGriddingScript[] = R"BAS(
Sub Main
  Dim c As Object
  Set app = GetObject(, "Loxmere.Application")
  On Error Resume Next
  Set c = app.Documents.Item(1).ActiveLayer.GetMap
  c.Power = 3: Debug.Print "gridded " & E() & " " & c.Power
End Sub
)BAS";

const char kLaterGriddingScript[] = R"BAS(
Sub Main
  Dim c As Object
  Set app = GetObject(, "Loxmere.Application")
  On Error Resume Next
  Set c = app.Documents.Item(1).ActiveLayer.GetMap
  ' no grid asked for now: the next gridding writes neither file
  c.OutputFiles False, "@D@/b.grd", 1: Debug.Print "not asked " & E()
  c.Power = 4: Debug.Print "again " & E() & " " & c.Power
  app.Documents.CloseAll 2
End Sub
)BAS";

// A grid file asked for waits for the next gridding, which writes it once;
// kept options survive a method; kriging's drift fits the data's count.
TEST(GridMapsScript, AnOutputRequestWaitsForTheNextGriddingAndKeptOptionsStay)
{
  lxtest::TempDir dir;
  {
    std::ofstream five(dir.str() + "/five.csv", std::ios::binary);
    five << "PID,Name,Value\r\nTX,Texas,10\r\nCA,California,20\r\nNY,New York,5\r\nFL,Florida,12\r\nWA,Washington,7\r\n";
  }
  mbtest::StartedLoxmere loxmere(dir.str());
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  const auto run = [&](const char* name, const char* script) {
    std::string printed;
    const std::string text = Replaced(
        Replaced(std::string(mbtest::kStatesScriptHelpers) + script, "@S@", LX_SOURCE_DIR "/samples"), "@D@", dir.str());
    EXPECT_EQ(loxmere.RunScript(name, text, &printed), 0) << printed;
    return printed;
  };
  EXPECT_EQ(run("requests.bas", kRequestsScript),
            "kept 0 3 3\n"
            "fresh 0 True True\n"
            "asked 0\n"
            "five 0\n"
            "quadratic 0 1\n"
            "linear 0 2\n");
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/a.grd")) << "no gridding was pending";
  EXPECT_EQ(run("next.bas", kNextGriddingScript), "gridded 0 3\n");
  ASSERT_TRUE(std::filesystem::exists(dir.str() + "/a.grd"));
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/b.grd"));
  // the ASCII grid (format 2) of the first gridding after the request
  const std::string grid = mbtest::ReadAll(dir.str() + "/a.grd");
  EXPECT_EQ(grid.rfind("DSAA", 0), 0u) << grid.substr(0, 40);
  // served once: a later gridding writes nothing
  std::filesystem::remove(dir.str() + "/a.grd");
  EXPECT_EQ(run("later.bas", kLaterGriddingScript), "not asked 0\nagain 0 4\n");
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/a.grd"));
  EXPECT_FALSE(std::filesystem::exists(dir.str() + "/b.grd"));
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
}

} // namespace

namespace {

const char kTerritoriesScript[] = R"BAS(
Function Nodes(s As Object) As String
  Dim p As Variant, c As Variant, i As Integer, t As String
  p = s.NodePositions: c = s.NodeColors
  For i = LBound(p) To UBound(p): t = t & " " & p(i) & ":" & c(i): Next i
  Nodes = t
End Function

Sub Main
  Dim d As Object, t As Object, v(0) As Long, w As Object, n As Variant, o As Variant
  Set app = GetObject(, "Loxmere.Application")
  app.Documents.CloseAll 2
  On Error Resume Next
  v(0) = 3
  Set d = NewStates()
  Set t = d.CreateTerritoryMap(v, PIDCol:=1)
  ' one territory: its colours become the spectra's nodes at 0
  t.NumTerritories = 1
  t.TerritoryFill(1).ForeColor = RGB(0, 128, 0)
  t.InterpolateWithTerritoryFill 1
  Debug.Print "one " & E() & Nodes(t.FgColorSpectrum)
  t.FgColorSpectrum.SetNodes2 Array(0#, 1#), Array(RGB(255, 0, 0), RGB(0, 0, 255))
  ' three to five: the first three kept, two new ones named and coloured
  t.NumTerritories = 3
  t.TerritoryName(1) = "North": t.TerritoryFill(2).ForeColor = RGB(1, 2, 3)
  t.AssignShapeToTerritory 3, "TX": t.AssignShapeToTerritory 2, "CA"
  t.NumTerritories = 5
  Debug.Print "five " & E() & " " & t.NumTerritories & " " & t.TerritoryName(1) & " " & t.TerritoryFill(2).ForeColor & " " & t.TerritoryName(4) & " " & t.TerritoryName(5)
  Debug.Print "new fills " & t.TerritoryFill(4).ForeColor & " " & t.TerritoryFill(5).ForeColor
  t.AssignShapeToTerritory 5, "NY"
  Debug.Print "numbers " & t.GetTerritoryNumber("TX") & " " & t.GetTerritoryNumber("NY") & " " & t.GetTerritoryNumber("ZZ") & " " & t.GetTerritoryNumber()
  ' five to three: New York's territory goes, Texas keeps its own
  t.NumTerritories = 3
  Debug.Print "three " & E() & " " & t.GetTerritoryNumber("TX") & " " & t.GetTerritoryNumber("NY")
  n = t.TerritoryName(4): Debug.Print "name4 " & E()
  ' the statistics options in the order given
  Dim so(1) As Long
  so(0) = 7: so(1) = 1
  t.StatsOptions = so
  o = t.StatsOptions: Debug.Print "stats " & E() & " " & o(0) & " " & o(1)
  ' the numbers and names after the table's six used columns
  t.SaveTerritoryAssignments True, 0, True, 0: Debug.Print "assign " & E()
  Set w = d.ActiveLayer.LinkedWorksheetDoc
  w.SaveAs "@D@/assigned.csv": Debug.Print "saved " & E()
  t.SetActiveTerritory 4: Debug.Print "active4 " & E()
  t.CircleOrSquareWidth = 0.005: Debug.Print "width " & E()
  t.CircleOrSquareWidth = 0.5: Debug.Print "width2 " & E() & " " & t.CircleOrSquareWidth
  t.MarkObjsOutsideTerritories = True: Debug.Print "outside " & E() & " " & t.MarkObjsOutsideTerritories
  app.Documents.CloseAll 2
End Sub
)BAS";

// The territories from a script: one territory's colours put into the
// spectra at 0, the list resized up (names and colours of the new ones)
// and down (objects of the dropped ones in none), the statistics options
// in the order given, and the numbers and names written after the used
// columns of the layer's worksheet.
TEST(TerritoryScript, TheTerritoriesResizeAndTheirAssignmentsReachTheWorksheet)
{
  lxtest::TempDir dir;
  const std::string printed = RunInLoxmere(dir, "territories.bas", kTerritoriesScript);
  EXPECT_EQ(printed,
            "one 0 0:32768 1:255\n"
            "five 0 5 North 197121 Territory 4 Territory 5\n"
            // red to blue at 3/5 and at 4/5
            "new fills 10027110 13369395\n"
            "numbers 3 5 0 0\n"
            "three 0 3 0\n"
            "name4 5164:Parameter 1 must be >= 1 and <= 3\n"
            "stats 0 7 1\n"
            "assign 0\n"
            "saved 0\n"
            "active4 5164:Parameter 1 must be >= 1 and <= 3\n"
            "width 5164:Parameter 1 must be >= 0.01 and <= 4\n"
            "width2 0 0.5\n"
            "outside 0 True\n");
  std::map<std::string, std::string> rows;
  const std::vector<std::string> lines = FileLines(dir.str() + "/assigned.csv");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "PID,Name,Area (sq km),Centroid longitude,Centroid latitude,Rings,Territory Number,Territory Name");
  for (const std::string& l : lines)
    rows[l.substr(0, 2)] = l;
  EXPECT_EQ(rows["TX"], "TX,Texas,702595,-99.3544,31.4901,11,3,Territory 3");
  EXPECT_EQ(rows["CA"], "CA,California,414428,-119.6152,37.2483,7,2,Territory 2");
  EXPECT_EQ(rows["AL"], "AL,Alabama,135998,-86.8271,32.7937,2,1,North");
  // in no territory once the fifth went
  EXPECT_EQ(rows["NY"], "NY,New York,135320,-75.6529,42.9983,7,,");
}

} // namespace

namespace {

const char kCombineScript[] = R"BAS(
Sub Main
  Dim d As Object, t As Object, v(0) As Long, l As Object, i As Integer, s As String
  Set app = GetObject(, "Loxmere.Application")
  app.Documents.CloseAll 2
  On Error Resume Next
  v(0) = 3
  Set d = NewStates()
  Set t = d.CreateTerritoryMap(v, PIDCol:=1)
  t.NumTerritories = 2
  t.TerritoryName(1) = "Rest": t.TerritoryName(2) = "Big"
  t.AssignShapeToTerritory 2, "TX": t.AssignShapeToTerritory 2, "CA": t.AssignShapeToTerritory 2, "AK"
  t.CombineTerritoryAreas True, "Merged", RGB(1, 2, 3), "NoSuchStyle": Debug.Print "style " & E()
  t.CombineTerritoryAreas True, "Merged", RGB(1, 2, 3), "Solid", 0.6: Debug.Print "width " & E()
  ' no layer of that name: a new one takes the areas, named by their territories
  t.CombineTerritoryAreas True, "Merged", RGB(1, 2, 3), "Solid", 0.01, 3
  Debug.Print "merged " & E() & " " & d.Layers.Count & " " & d.ActiveLayer.Name
  Set l = d.Layers.Item(2)
  For i = 1 To l.Shapes.Count
    If l.Shapes.Item(i).PIDName <> "" Then s = s & " " & l.Shapes.Item(i).PIDName
  Next i
  Debug.Print "areas" & s
  ' prefix, running index and suffix on the map's own layer
  t.CombineTerritoryAreas False, "", 0, "Solid", 0, 2, 7, True, , , , "T", , , , "x"
  Set l = d.Layers.Item(1): s = ""
  For i = 1 To l.Shapes.Count
    If Left(l.Shapes.Item(i).PIDName, 1) = "T" Then s = s & " " & l.Shapes.Item(i).PIDName
  Next i
  Debug.Print "own " & E() & s
  app.Documents.CloseAll 2
End Sub
)BAS";

// Combining each territory's areas from a script: a line style or width
// refused, a layer of a name no layer has made for the areas (named by
// their territories), and identifiers from a prefix, a running index and a
// suffix on the map's own layer.
TEST(TerritoryScript, EachTerritorysAreasAreCombinedIntoOneArea)
{
  lxtest::TempDir dir;
  EXPECT_EQ(RunInLoxmere(dir, "combine.bas", kCombineScript),
            "style 5175:Unknown line style\n"
            "width 5164:Parameter 5 must be >= 0 and <= 0.5\n"
            // the active layer stays the map's
            "merged 0 2 Layer #1\n"
            "areas Rest Big\n"
            // Tennessee and Texas among the states, then the two new areas
            "own 0 TN TX T7x T8x\n");
}

} // namespace
