// A script run by "macrobench script.bas /x" against Loxmere started off
// screen asks the active layer's selection for Thiessen polygons and a
// triangulation with fewer than two different sites: one selected point
// without the limit to an area is refused as too few points; two points at
// one place, and one point inside the one selected area, make nothing
// without an error.
#include <gtest/gtest.h>

#include <string>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

const char kFewSitesScript[] = R"BAS(
Sub Main
  Dim app As Object, d As Object, lay As Object, shp As Object, p As Object, a As Object
  Set app = GetObject(, "Loxmere.Application")
  Set d = app.Documents.Add(1)
  Set lay = d.ActiveLayer
  Set shp = lay.Shapes
  Set p = shp.AddPoint(2, 2)
  p.Selected = True
  On Error Resume Next
  lay.Selection.ThiessenPolygons False, 1
  Debug.Print "one point|" & Err.Number & "|" & Err.Description & "|" & shp.Count
  Err.Clear
  Set p = shp.AddPoint(2, 2)
  p.Selected = True
  lay.Selection.Triangulate 1
  Debug.Print "one place|" & Err.Number & "|" & shp.Count
  Err.Clear
  lay.Selection.ThiessenPolygons False, 2
  Debug.Print "one place thiessen|" & Err.Number & "|" & shp.Count
  Err.Clear
  shp.SelectAll
  shp.InvertSelection
  Dim v(7) As Double
  v(0) = 1: v(1) = 1: v(2) = 4: v(3) = 1: v(4) = 4: v(5) = 4: v(6) = 1: v(7) = 4
  Set a = shp.AddPolygon(False, v)
  a.Selected = True
  lay.Selection.ThiessenPolygons True, 1
  Debug.Print "inside the area|" & Err.Number & "|" & shp.Count
  Err.Clear
  On Error GoTo 0
  app.Documents.CloseAll 2
End Sub
)BAS";

TEST(TriangulationScript, FewerThanTwoSitesAreRefusedOrMakeNothingAsTheSelectionSays)
{
  lxtest::TempDir dir;
  mbtest::StartedLoxmere loxmere(dir.str());
  ASSERT_TRUE(loxmere.Running()) << "Loxmere did not register its Application object";
  std::string printed;
  const int rc = loxmere.RunScript("fewsites.bas", kFewSitesScript, &printed);
  EXPECT_EQ(loxmere.End(), 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(rc, 0) << printed;
  const std::vector<std::string> lines = mbtest::Lines(printed);
  ASSERT_EQ(lines.size(), 4u) << printed;
  // one selected point, no limit to an area: too few points
  EXPECT_EQ(lines[0], "one point|5253|Must first select multiple points for this operation|1");
  // two points at one place are one site: nothing made, nothing said
  EXPECT_EQ(lines[1], "one place|0|2");
  EXPECT_EQ(lines[2], "one place thiessen|0|2");
  // the one point inside the one selected area: nothing made, nothing said
  EXPECT_EQ(lines[3], "inside the area|0|3");
}

}  // namespace
