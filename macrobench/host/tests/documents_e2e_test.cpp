// A script run by "macrobench documents.bas /x" against a started Loxmere:
// the Documents collection lists map documents and worksheets in the order
// they were made, NewWindow opens a second window on a document, and a
// layer's RecordsInRegions selects the records inside a region (an area
// made from the script's own array of vertices), and the type library's
// enumerators reach the script by their names.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "started_loxmere.h"
#include "testsupport/TempDir.h"

namespace {

using mbtest::ProgramFolder;
using mbtest::ReadAll;
using mbtest::Spawn;
using mbtest::WaitFor;
using mbtest::WaitForPath;

TEST(DocumentsScript, DocumentsInCreationOrderASecondWindowAndTheRecordsInARegion)
{
  lxtest::TempDir dir;
  const std::string printed = dir.str() + "/printed.txt";
  std::ofstream(dir.str() + "/documents.bas", std::ios::binary)
      << "Sub Main\r\n"
         "  Dim app As Object, d1 As Object, sheet As Object, d3 As Object, w As Object\r\n"
         "  Dim lay As Object, shp As Object, p As Object\r\n"
         "  Dim t As String, i As Integer\r\n"
         "  Set app = GetObject(, \"Loxmere.Application\")\r\n"
         "  app.Documents.CloseAll 2\r\n"
         "  Set d1 = app.Documents.Add(1)\r\n"
         "  Set sheet = app.Documents.Add(2)\r\n"
         "  Set d3 = app.Documents.Add(1)\r\n"
         "  For i = 1 To app.Documents.Count\r\n"
         "    t = t & app.Documents.Item(i).Type\r\n"
         "  Next i\r\n"
         "  Debug.Print \"order \" & t & \" \" & sheet.Index\r\n"
         "  Set w = d1.NewWindow\r\n"
         "  Debug.Print \"windows \" & d1.Windows.Count & \" \" & app.Windows.Count & \" \" & w.Caption\r\n"
         "  Set lay = d1.ActiveLayer\r\n"
         "  Set shp = lay.Shapes\r\n"
         "  Set p = shp.AddPoint(1.5, 1.5)\r\n"
         "  p.PIDName = \"P1\"\r\n"
         "  Set p = shp.AddPoint(2, 2)\r\n"
         "  p.PIDName = \"P2\"\r\n"
         "  Set p = shp.AddPoint(5, 5)\r\n"
         "  p.PIDName = \"Q1\"\r\n"
         "  Dim v(7) As Double\r\n"
         "  v(0) = 1: v(1) = 1: v(2) = 3: v(3) = 1: v(4) = 3: v(5) = 3: v(6) = 1: v(7) = 3\r\n"
         "  shp.DefineRegionArea v\r\n"
         "  lay.RecordsInRegions False, False, 0, False, 2\r\n"
         "  Debug.Print \"inside \" & lay.Selection.Count\r\n"
         "  w.Close 2\r\n"
         "  Debug.Print \"after \" & d1.Windows.Count & \" \" & app.Documents.Count\r\n"
         "  Debug.Print \"sources \" & lxGeocodeFormatVKI & lxGeocodeFormatGDT & lxGeocodeFormatGDTSHP\r\n"
         "  app.Documents.CloseAll 2\r\n"
         "End Sub\r\n";
  ::setenv("LX_REGISTRY_FILE", (dir.str() + "/registry").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", dir.str().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.str() + "/config").c_str(), 1);
  ::setenv("LX_APPDATA_DIR", (dir.str() + "/config").c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const std::string rot = dir.str() + "/loxmere/rot/{1A03CE55-B581-4979-A342-DC0F7B8AFBFF}";
  const std::string loxmere = ProgramFolder() + "/loxmere";
  ASSERT_EQ(WaitFor(Spawn({loxmere, "/RegServer"}), 60), 0);
  const int server = Spawn({loxmere});
  ASSERT_TRUE(WaitForPath(rot, 60)) << "Loxmere did not register its Application object";
  const int run = WaitFor(Spawn({MACROBENCH_PROGRAM, dir.str() + "/documents.bas", "/x"}, printed), 120);
  ::kill(server, SIGTERM);
  EXPECT_EQ(WaitFor(server, 30), 0) << "Loxmere did not end cleanly on SIGTERM";
  const std::string out = ReadAll(printed);
  ASSERT_EQ(run, 0) << "the script failed: " << out;
  std::istringstream lines(out);
  std::string order, windows, inside, after, sources;
  std::getline(lines, order);
  std::getline(lines, windows);
  std::getline(lines, inside);
  std::getline(lines, after);
  std::getline(lines, sources);
  // map, worksheet, map: the worksheet second, its index 2
  EXPECT_EQ(order, "order 121 2");
  // the document's two windows of the program's four; the new one is the
  // document's second
  ASSERT_EQ(windows.rfind("windows 2 4 ", 0), 0u) << windows;
  EXPECT_EQ(windows.substr(windows.size() - 2), ":2") << windows;
  // the two points inside the region, neither the one outside nor the region
  EXPECT_EQ(inside, "inside 2");
  // closing the second window leaves the document with its first
  EXPECT_EQ(after, "after 1 3");
  // the type library's names of the three street sources reach the script
  EXPECT_EQ(sources, "sources 123");
}

}  // namespace
