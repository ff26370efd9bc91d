// A script run by "macrobench script.bas /x" against Loxmere started off
// screen posts three columns of the states' table and drives the posted
// data's object: each member's bounds, what its commit reads back (the
// offsets in the document's page units), the fonts and number formats of
// the variables, the same object through every commit, and the object cut
// off with its layer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

// Rejected assignments are followed by a read of the same member, so one line shows both the error
// and the value that survived: VarCol(2) = 7 fails and still reads 5. On Error Resume Next carries
// the run past these errors, and the expected text holds only if E() also clears what it reports,
// since "vc 0 5" comes straight after two failures. The cut-off checks print Hex(Err.Number)
// instead, because as a Long that number is negative.
const char kPostedScript[] = R"BAS(
Sub Main
  Dim d As Object, p As Object, again As Object, f As Object, lf As Object, l As Object, n As Variant
  Dim v(2) As Long
  Set app = GetObject(, "Loxmere.Application")
  v(0) = 2: v(1) = 3: v(2) = 6
  Set d = NewStates()
  On Error Resume Next
  Set p = d.CreatePostMap(v, PIDCol:=1)
  Debug.Print "got " & E() & " " & p.VarCol(1) & " " & p.VarCol(2) & " " & p.VarCol(3)
  Debug.Print "parent " & p.Parent.Name & " " & E() & " " & p.Application.Name
  n = p.VarCol(4): Debug.Print "vc4 " & E()
  n = p.VarCol(0): Debug.Print "vc0 " & E()
  p.VarCol(2) = 5: Debug.Print "vc " & E() & " " & p.VarCol(2)
  p.VarCol(2) = 7: Debug.Print "vc7 " & E() & " " & p.VarCol(2)
  p.PostType(1) = 3: Debug.Print "pt3 " & E() & " " & p.PostType(1)
  p.PostType(1) = 2: Debug.Print "pt " & E() & " " & p.PostType(1)
  p.XCol(1) = 4: p.YCol(1) = 5: Debug.Print "xy " & E() & " " & p.XCol(1) & " " & p.YCol(1)
  p.YCol(1) = -1: Debug.Print "y-1 " & E() & " " & p.YCol(1)
  p.XCol(1) = 0: Debug.Print "x0 " & E() & " " & p.XCol(1)
  p.PostPosOffsetType(2) = 7: Debug.Print "ot7 " & E() & " " & p.PostPosOffsetType(2)
  p.PostPosOffsetType(2) = 0: Debug.Print "ot0 " & E() & " " & p.PostPosOffsetType(2)
  p.PostPosOffsetType(2) = 6: Debug.Print "ot " & E() & " " & p.PostPosOffsetType(2)
  p.PostPosXOffset(2) = 10.5: Debug.Print "off in " & E() & " " & p.PostPosXOffset(2)
  p.PostPosXOffset(2) = -2.5: p.PostPosYOffset(2) = 1.25
  Debug.Print "off " & E() & " " & p.PostPosXOffset(2) & " " & p.PostPosYOffset(2)
  d.PageUnits = 2
  Debug.Print "cm " & E() & " " & p.PostPosXOffset(2) & " " & p.PostPosYOffset(2)
  p.PostPosXOffset(2) = 10.5: Debug.Print "off cm " & E() & " " & p.PostPosXOffset(2)
  p.PostPosYOffset(2) = -25.5: Debug.Print "off cm2 " & E() & " " & p.PostPosYOffset(2)
  d.PageUnits = 1
  Set f = p.Font(3)
  f.Size = 14: Debug.Print "font " & E() & " " & p.Font(3).Size & " " & CStr(p.Font(1).Size <> 14)
  Set lf = p.Font(4): Debug.Print "font4 " & E()
  Set lf = p.LabelFormat(2)
  lf.Prefix = "$": Debug.Print "label " & E() & " [" & p.LabelFormat(2).Prefix & "] [" & p.LabelFormat(1).Prefix & "]"
  Set again = d.CreatePostMap(v, PIDCol:=1)
  Debug.Print "again " & E() & " " & CStr(again Is Nothing)
  Debug.Print "kept " & p.VarCol(2) & " " & p.PostType(1) & " " & p.PostPosOffsetType(2) & " " & E()
  ' the posting layer deleted under another one: the object and its
  ' variables' fonts are cut off
  Set l = d.ActiveLayer
  d.Layers.AddLayer "Other"
  l.Delete
  Debug.Print "deleted " & E() & " " & d.Layers.Count
  n = p.VarCol(1): Debug.Print "cut " & Hex(Err.Number)
  Err.Clear
  f.Size = 10: Debug.Print "font cut " & Hex(Err.Number)
  Err.Clear
  ' and with the document closed
  Set d = NewStates()
  Set p = d.CreatePostMap(v)
  Debug.Print "second " & E() & " " & p.VarCol(3)
  ' a worksheet of one column gives the columns nothing to choose from
  d.ActiveLayer.LoadDataFile "@D@/one.csv"
  Err.Clear
  p.XCol(1) = 1: Debug.Print "one x " & E() & " " & p.XCol(1)
  p.PostType(1) = 2: Debug.Print "one pt " & E() & " " & p.PostType(1)
  d.Close 2
  n = p.VarCol(1): Debug.Print "closed " & Hex(Err.Number)
  Err.Clear
  app.Documents.CloseAll 2
End Sub
)BAS";

TEST(PostedDataScript, TheMembersCheckTheirValuesReadBackTheirCommitAndGoWithTheLayer)
{
  lxtest::TempDir dir;
  // The file has to exist before the run, as the script loads it as @D@/one.csv. The unnamed
  // stream closes at the end of this statement, so the data is on disk by then. Binary mode keeps
  // each line end as the two characters written; text mode on Windows would add a second carriage
  // return. One column under a heading is what makes XCol(1) = 1 fail while PostType(1) = 2 still
  // succeeds.
  std::ofstream(dir.str() + "/one.csv", std::ios::binary) << "PID\r\nAL\r\nAZ\r\nTX\r\n";
  const mbtest::StatesScriptRun run = mbtest::RunStatesScript(dir.str(), "posted.bas", kPostedScript);
  // Checked first and fatally, since without a running application the exit code and the printed
  // text say nothing about the members.
  ASSERT_TRUE(run.running) << "Loxmere did not register its Application object";
  // Not fatal, so a bad shutdown is reported together with whatever the script printed.
  EXPECT_EQ(run.ended, 0) << "Loxmere did not end cleanly";
  ASSERT_EQ(run.rc, 0) << run.printed;
  const std::string& printed = run.printed;
  // The whole output is compared, so an extra, missing or reordered print fails the test. The
  // offset bounds follow the page units: 10 inches are 25.4 cm, so 10.5 is refused in inches and
  // accepted in centimetres, while -25.5 is refused and leaves 1.25 inches, read as 3.175. XCol
  // takes 0 where YCol's lower bound is 1.
  EXPECT_EQ(printed,
            "got 0 2 3 6\n"
            "parent Layer #1 0 Loxmere\n"
            "vc4 5164:Parameter 1 must be >= 1 and <= 3\n"
            "vc0 5164:Parameter 1 must be >= 1 and <= 3\n"
            "vc 0 5\n"
            // the table's six used columns
            "vc7 5164:Parameter 2 must be >= 1 and <= 6 5\n"
            "pt3 5164:Parameter 2 must be >= 1 and <= 2 1\n"
            "pt 0 2\n"
            "xy 0 4 5\n"
            "y-1 5164:Parameter 2 must be >= 1 and <= 6 5\n"
            "x0 0 0\n"
            "ot7 5164:Parameter 2 must be >= 1 and <= 6 1\n"
            "ot0 5164:Parameter 2 must be >= 1 and <= 6 1\n"
            "ot 0 6\n"
            "off in 5164:Parameter 2 must be >= -10 and <= 10 0\n"
            "off 0 -2.5 1.25\n"
            // the same offsets in centimetres; 10.5 cm kept as 4134
            // thousandths of an inch
            "cm 0 -6.35 3.175\n"
            "off cm 0 10.50036\n"
            "off cm2 5164:Parameter 2 must be >= -25.4 and <= 25.4 3.175\n"
            "font 0 14 True\n"
            "font4 5164:Parameter 1 must be >= 1 and <= 3\n"
            "label 0 [$] []\n"
            "again 5205:Post Data already created True\n"
            "kept 5 2 6 0\n"
            "deleted 0 1\n"
            "cut 80010108\n"
            "font cut 80010108\n"
            "second 0 6\n"
            "one x 5057:Insufficient data in worksheet 3\n"
            "one pt 0 2\n"
            "closed 80010108\n");
}

} // namespace
