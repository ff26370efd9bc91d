// Map export: the files of every writer for a small hand-made document,
// read back by independent tools where the machine has them (shpdump,
// dbfdump, listgeo, pdftoppm, rsvg-convert) and compared with files written
// here by hand; the pictures against the document drawn off screen; the
// option rules, the sizes of the georeferenced bitmap, the progress text and
// the dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Frame.h"
#include "app/AppCommands.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotLayer.h"
#include "document/tests/doc_draw_test_support.h"
#include "document/tests/doc_test_support.h"
#include "export/ExportDriver.h"
#include "export/ExportOptionsDlg.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "attributes/Attributes.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "screenshot/Picture.h"
#include "testmain/TestInput.h"
#include "vazudur2/ExportWriters.h"
#include "view/DrawingContexts.h"

namespace fs = std::filesystem;

namespace {

// Runs a command through the shell and returns what it printed. Standard error is merged in, so a
// tool's complaint shows up in the message of a failed check; the exit status is not looked at,
// and a command that cannot be started gives an empty string.
std::string Shell(const std::string& command)
{
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}
// command -v exits with 0 when the shell can find the tool. Tests ask this before reading a file
// with an outside program, and skip or leave out that part otherwise.
bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

std::string Read(const fs::path& p)
{
  // Binary mode keeps the carriage returns that the expected texts spell out. A file that cannot
  // be opened reads as an empty string.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A document one inch square with two labelled squares, a red one and a blue one, whose map
// coordinates are whole numbers. The tests export it into the folder out and compare the files. A
// page position (x, y) maps to (10 + x / u, 20 - y / u), so y falls as the page goes down.
class MapExport : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    // Keeps the options dialog from opening, so the option strings passed to the export decide;
    // the dialog's own test sets this back to 0.
    g_nonInteractive = 1;
    // page (0, 0)-(1 in, 1 in) is map (10, 20)-(20, 10)
    u = g_logPerInch / 10;
    extent = RECT{0, 0, 10 * u, 10 * u};
    doc->m_mapFrame.pageMapRect = GRECT{0, 0, 10.0 * u, 10.0 * u};
    doc->m_mapFrame.mapRect = GRECT{10, 20, 20, 10};
    list = doc->GetActiveLayer()->GetDisplayList();
    // Corner at page (u, u), side u: map x 11 to 12, y 19 down to 18.
    a = AddSquare(list, u, u, u);
    // Corner at page (5u, 3u), side 2u: map x 15 to 17, y 17 down to 15.
    b = AddSquare(list, 5 * u, 3 * u, 2 * u);
    AddLabel(list, a, DOK_PID, "A");
    AddLabel(list, b, DOK_PID, "B b");
    AddLabel(list, b, DOK_SID, "second");
    // Solid fills without an outline give flat colours that can be compared pixel by pixel.
    for (DL_Area* x : {a, b}) {
      x->m_fill.pattern = IMA_FS_SOLID;
      x->m_fill.bkMode = IMA_OPAQUE;
      x->m_line.style = IMA_LS_NULL;
    }
    a->m_fill.fgColor = RGB(200, 0, 0);
    b->m_fill.fgColor = RGB(0, 0, 200);
    out = fs::path(dir) / "out";
    fs::create_directories(out);
  }
  void TearDown() override
  {
    // The export switches are globals that an option string or the dialog changes, so they are put
    // back for the next test.
    g_expBasicAttr = g_expExtendedAttr = g_expWksData = false;
    g_expOutputCoordUnits = 3;
    DocFixture::TearDown();
  }
  std::string Path(const char* name) const { return (out / name).string(); }

  CDisplayList* list = nullptr;
  DL_Area* a = nullptr;
  DL_Area* b = nullptr;
  fs::path out;
  // Page units in a tenth of an inch, which is one map unit.
  int u = 0;
  RECT extent{};
};

// Each record starts with the primary ID, the secondary ID and the vertex count. The count is 5
// because the first corner is repeated to close the ring, and the first square has no secondary
// label, so its second field is empty.
TEST_F(MapExport, BnaIsTheHandWrittenFileWithBasicAttributes)
{
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("m.bna").c_str(), &extent, true, 0, "ExpBasicAttr=1"));
  const std::string expected =
      "\"A\",\"\",5\r\n11,19\r\n12,19\r\n12,18\r\n11,18\r\n11,19\r\n"
      "\"B b\",\"second\",5\r\n15,17\r\n17,17\r\n17,15\r\n15,15\r\n15,17\r\n";
  EXPECT_EQ(Read(out / "m.bna"), expected);
}

// The boundary file, built here byte by byte from its description: header
// with the objects' extent, the basic attributes' names, the layer record,
// one polygon record per area with its identifiers and values, the end.
TEST_F(MapExport, BoundaryFileIsTheHandBuiltOneWithBasicAttributes)
{
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("m.vkb").c_str(), &extent, true, 0, "ExpExtendedAttr=1"));
  std::string e = "VKB\x1A";
  auto u16 = [&e](unsigned v) { e += char(v & 0xFF), e += char(v >> 8); };
  auto u32 = [&e](uint32_t v) {
    for (int i = 0; i < 4; ++i) e += char((v >> (8 * i)) & 0xFF);
  };
  // Copying the bits into an integer and shifting them out writes the low byte first, whatever the
  // machine's own byte order is.
  auto f64 = [&e](double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    for (int i = 0; i < 8; ++i) e += char((bits >> (8 * i)) & 0xFF);
  };
  // A text is its length in two bytes, low byte first, then its characters without a terminator:
  // "A" is 01 00 41.
  auto text = [&](const std::string& t) { u16(unsigned(t.size())), e += t; };
  u16(1);
  u16(1);  // an extent, no coordinate system
  // The box around both squares as left, top, right, bottom: x from 11 to 17, y from 19 down to
  // 15.
  for (double v : {11, 19, 17, 15}) f64(v);
  text("");
  u16(4);
  for (const char* n : {"ID3", "ID4", "Hyperlink", "LinkDesc"}) text(n);
  e += char(13);
  text(doc->GetActiveLayer()->GetName().c_str());
  struct Object {
    std::vector<double> xy;
    const char *pid, *sid;
  } objects[] = {{{11, 19, 12, 19, 12, 18, 11, 18, 11, 19}, "A", ""},
                 {{15, 17, 17, 17, 17, 15, 15, 15, 15, 17}, "B b", "second"}};
  for (const Object& o : objects) {
    e += char(3);  // polygon
    e += char(3);  // identifiers and values
    u32(1);
    u32(5);
    for (double v : o.xy) f64(v);
    text(o.pid);
    text(o.sid);
    // One value per name in the header; the squares have none set, so each is an empty text of two
    // zero bytes.
    u16(4);
    for (int i = 0; i < 4; ++i) text("");
  }
  e += char(0);
  EXPECT_EQ(Read(out / "m.vkb"), e);  // extended attributes are not offered for this format
}

// The fixture's three labels are display objects too. These formats must use them only as
// attribute values, so the expected files hold two areas and no text or point records.
TEST_F(MapExport, InterchangeAndMifKeepTheAreasAndLeaveTheLabelsOut)
{
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("m.vki").c_str(), &extent, true, 0, "ExpBasicAttr=0"));
  // Four vertices go on a line, so the closing fifth wraps onto one of its own.
  const std::string vki =
      "VKI 1\r\nNAMES \"Primary\"\r\nDATA\r\n"
      "POLYGON 1 5\r\n 11 19 12 19 12 18 11 18\r\n 11 19\r\n  VALUES \"A\"\r\n"
      "POLYGON 1 5\r\n 15 17 17 17 17 15 15 15\r\n 15 17\r\n  VALUES \"B b\"\r\nEND\r\n";
  EXPECT_EQ(Read(out / "m.vki"), vki);
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("m.mif").c_str(), &extent, true));
  // The map has no coordinate system, hence NonEarth. The geometry file names the column, and the
  // .mid file holds one row per region in the same order.
  const std::string mif =
      "Version 300\r\nCharset \"Neutral\"\r\nDelimiter \",\"\r\nCoordSys NonEarth Units \"m\"\r\n"
      "Columns 1\r\n  Primary Char(254)\r\nData\r\n"
      "Region 1\r\n  5\r\n11 19\r\n12 19\r\n12 18\r\n11 18\r\n11 19\r\n"
      "Region 1\r\n  5\r\n15 17\r\n17 17\r\n17 15\r\n15 15\r\n15 17\r\n";
  EXPECT_EQ(Read(out / "m.mif"), mif);
  EXPECT_EQ(Read(out / "m.mid"), "\"A\"\r\n\"B b\"\r\n");
}

TEST_F(MapExport, DxfKeepsLayersWithoutALayerField)
{
  // A blank in the name shows that the DXF layer record takes it unchanged; the Layer field of the
  // interchange file gets an underscore instead.
  doc->GetActiveLayer()->m_name = "Two words";
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("m.dxf").c_str(), &extent, true));
  const std::string dxf = Read(out / "m.dxf");
  // rfind with position 0 can only match at the start, so this is a begins-with test. Group code 8
  // is the layer, 66 announces vertices and 70 with 1 marks a closed polyline.
  EXPECT_EQ(dxf.rfind("0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOLYLINE\r\n8\r\nTwo words\r\n66\r\n1\r\n70\r\n1\r\n", 0), 0u)
      << dxf.substr(0, 200);
  EXPECT_NE(dxf.find("0\r\nVERTEX\r\n8\r\nTwo words\r\n10\r\n15\r\n20\r\n17\r\n"), std::string::npos);
  EXPECT_EQ(dxf.substr(dxf.size() - 19), "0\r\nENDSEC\r\n0\r\nEOF\r\n");
}

// The files' existence is checked first, since that needs no outside tool; the contents are then
// read through shapelib's dump programs.
TEST_F(MapExport, ShapefileHoldsTheVerticesAndTheFieldsWithNumbersAsN)
{
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("m.shp").c_str(), &extent, true, 0,
                              "ExpBasicAttr=1 ExpExtendedAttr=1"));
  for (const char* e : {"m.shp", "m.shx", "m.dbf"})
    EXPECT_TRUE(fs::exists(out / e)) << e;
  EXPECT_FALSE(fs::exists(out / "m.prj"));  // no coordinate system
  if (!Have("shpdump") || !Have("dbfdump"))
    GTEST_SKIP() << "shapelib's tools are not installed";
  const std::string shp = Shell("shpdump " + Path("m.shp"));
  EXPECT_NE(shp.find("Shapefile Type: Polygon"), std::string::npos) << shp;
  EXPECT_NE(shp.find("# of Shapes: 2"), std::string::npos) << shp;
  for (const char* v : {"(11,19, 0) Ring", "(12,18, 0)", "(17,15, 0)"})
    EXPECT_NE(shp.find(v), std::string::npos) << v << "\n" << shp;
  const std::string dbf = Shell("dbfdump -h " + Path("m.dbf"));
  for (const char* f : {"Primary", "Secondary", "ID3", "Hyperlink", "LinkDesc", "Object", "Vertices", "Subpolygon"})
    EXPECT_NE(dbf.find(f), std::string::npos) << f << "\n" << dbf;
  EXPECT_NE(dbf.find("Type=N/Double, Title=`Vertices'"), std::string::npos) << dbf;
  // A dBASE field name holds at most ten characters, so Subpolygons loses its last letter.
  EXPECT_NE(dbf.find("Type=N/Double, Title=`Subpolygon'"), std::string::npos) << dbf;
  EXPECT_NE(dbf.find("Type=C/String, Title=`Primary'"), std::string::npos) << dbf;
  EXPECT_NE(dbf.find("B b"), std::string::npos) << dbf;
  EXPECT_NE(dbf.find("second"), std::string::npos) << dbf;
}

// The layer's linked worksheet: with worksheet data every column but the ID
// column becomes a field, without it the columns the map type uses; the
// shapefile's table holds each object's row, numbers as N fields.
TEST_F(MapExport, TheLayersLinkedColumnsAreFieldsWithEachObjectsRow)
{
  LXWksDoc* ws = CreateWorksheetDocument();  // the program's engine (the sample print's environment)
  ASSERT_NE(ws, nullptr);
  // The rows stand in the opposite order to the squares, so only a lookup by ID gives each object
  // its own row.
  linktest::Fill(ws, {{"ID", "Name", "Pop"}, {"B b", "South", "8.5"}, {"A", "North", "7"}});
  PlotLayer* layer = doc->GetActiveLayer();
  layer->SetLinkedWorksheet(ws, 0, 0, "", "/data/s.csv", true);
  layer->m_idColumn = 0;
  layer->m_nDataColumns = 1;  // the map type uses the population
  // Columns count from 0: this is Pop, while column 0 holds the IDs.
  layer->m_dataColumns[0] = 2;
  // Lists the field names, with # after each one typed as a number (nType 2).
  auto names = [](const std::vector<IMAATTRIBFIELD>& fields) {
    std::vector<std::string> out;
    for (const IMAATTRIBFIELD& f : fields)
      out.push_back(std::string(f.szName) + (f.nType == 2 ? "#" : ""));
    return out;
  };
  // With the last argument on, Name is sent as well as the used column Pop; the third argument
  // lets number columns be typed as numbers.
  EXPECT_EQ(names(BuildExportAttributeFields(doc.get(), false, true, 0, false, false, true)),
            (std::vector<std::string>{"Primary", "Name", "Pop#"}));
  EXPECT_EQ(names(BuildExportAttributeFields(doc.get(), false, false, 0, false, false, true)),
            (std::vector<std::string>{"Primary", "Name", "Pop"}));
  // Last argument off: only the column the map type uses remains.
  EXPECT_EQ(names(BuildExportAttributeFields(doc.get(), false, true, 0, false, false, false)),
            (std::vector<std::string>{"Primary", "Pop#"}));

  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("d.shp").c_str(), &extent, true, 0, "ExpWksData=1"));
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("d.mif").c_str(), &extent, true, 0, "ExpWksData=0"));
  layer->ReleaseWorksheets(false);
  // the interchange table: one line per object, the map type's column only
  const std::string mid = Read(out / "d.mid");
  EXPECT_NE(mid.find("\"A\",\"7\""), std::string::npos) << mid;
  EXPECT_NE(mid.find("\"B b\",\"8.5\""), std::string::npos) << mid;
  EXPECT_EQ(mid.find("North"), std::string::npos) << mid;
  if (!Have("dbfdump"))
    GTEST_SKIP() << "shapelib's tools are not installed";
  const std::string head = Shell("dbfdump -h " + Path("d.dbf"));
  EXPECT_NE(head.find("Type=C/String, Title=`Name'"), std::string::npos) << head;
  EXPECT_NE(head.find("Type=N/Double, Title=`Pop'"), std::string::npos) << head;
  // The ID column's values are already the Primary field.
  EXPECT_EQ(head.find("Title=`ID'"), std::string::npos) << head;
  const std::string rows = Shell("dbfdump " + Path("d.dbf"));
  std::istringstream lines(rows);
  std::string line, a, b;
  // The dump has one line per record, beginning with the primary ID; the blank after the ID makes
  // the whole value match.
  while (std::getline(lines, line)) {
    if (line.rfind("A ", 0) == 0) a = line;
    if (line.rfind("B b ", 0) == 0) b = line;
  }
  EXPECT_NE(a.find("North"), std::string::npos) << rows;
  EXPECT_NE(a.find(" 7"), std::string::npos) << rows;
  EXPECT_NE(b.find("South"), std::string::npos) << rows;
  EXPECT_NE(b.find("8.5"), std::string::npos) << rows;
}

// A worksheet whose first row holds numbers has no header row: its fields
// are named by their places, "Data 1: " on, and its first row is data.
TEST_F(MapExport, AWorksheetWithoutAHeaderNamesItsFieldsByTheirPlaces)
{
  LXWksDoc* ws = CreateWorksheetDocument();
  ASSERT_NE(ws, nullptr);
  linktest::Fill(ws, {{"A", "North", "7"}, {"B b", "South", "8.5"}});
  PlotLayer* layer = doc->GetActiveLayer();
  layer->SetLinkedWorksheet(ws, 0, 0, "", "/data/s.csv", true);
  layer->m_idColumn = 0;
  layer->m_nDataColumns = 1;
  layer->m_dataColumns[0] = 2;
  auto names = [](const std::vector<IMAATTRIBFIELD>& fields) {
    std::vector<std::string> out;
    for (const IMAATTRIBFIELD& f : fields)
      out.push_back(std::string(f.szName) + (f.nType == 2 ? "#" : ""));
    return out;
  };
  // The ID column is not counted, so the names start with the second column.
  EXPECT_EQ(names(BuildExportAttributeFields(doc.get(), false, true, 0, false, false, true)),
            (std::vector<std::string>{"Primary", "Data 1: ", "Data 2: #"}));
  // Places are counted among the fields sent, so the same number column is now Data 1, not Data 2.
  EXPECT_EQ(names(BuildExportAttributeFields(doc.get(), false, true, 0, false, false, false)),
            (std::vector<std::string>{"Primary", "Data 1: #"}));
  layer->ReleaseWorksheets(false);
}

TEST_F(MapExport, LatLonDocumentsGetAPrjThatProjinfoReads)
{
  doc->m_mapFrame.coordSystem.params.type = 0;  // geographic
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("geo.shp").c_str(), &extent, false));
  ASSERT_TRUE(fs::exists(out / "geo.prj"));
  if (!Have("projinfo"))
    GTEST_SKIP() << "projinfo is not installed";
  const std::string info = Shell("projinfo --single-line \"$(cat " + Path("geo.prj") + ")\" -o PROJ");
  EXPECT_NE(info.find("+proj=longlat"), std::string::npos) << info;
  EXPECT_NE(info.find("+datum=WGS84"), std::string::npos) << info;
}

// A projected document's .prj is its own system, in the map's units: metres
// at a scale of 1, US survey feet at the scale of feet.
TEST_F(MapExport, ProjectedDocumentsGetTheirOwnSystemInTheirUnits)
{
  struct Case {
    const char* file;
    double unitsPerMetre;
    const char* unit;
  };
  // The scale is map units per metre. A US survey foot is 0.3048006096012192 m, so a metre is
  // about 3.28083 feet.
  const Case cases[] = {{"lcc_m.shp", 1.0, "+units=m"}, {"lcc_ft.shp", 1 / 0.3048006096012192, "+units=us-ft"}};
  for (const Case& c : cases) {
    ProjectionParams& p = doc->m_mapFrame.coordSystem.params;
    // Starts from defaults so that nothing set for the previous case is left over.
    p = ProjectionParams{};
    p.type = 5;  // Lambert conformal conic
    p.scale = c.unitsPerMetre;
    p.centralLat = 23;
    p.centralLon = -96;
    p.latOf1stPt = 29.5;
    p.latOf2ndPt = 45.5;
    p.ellipsoid = 0;
    p.majorRadius = 6378137;
    p.flattening = 1 / 298.257222101;
    ASSERT_TRUE(ExportMapToFile(doc.get(), Path(c.file).c_str(), &extent, false)) << c.file;
    const fs::path prj = (out / c.file).replace_extension(".prj");
    ASSERT_TRUE(fs::exists(prj)) << prj;
    // PROJCS opens a projected system; a geographic one would begin with GEOGCS.
    EXPECT_EQ(Read(prj).rfind("PROJCS[", 0), 0u) << Read(prj);
    if (!Have("projinfo"))
      GTEST_SKIP() << "projinfo is not installed";
    const std::string info = Shell("projinfo --single-line \"$(cat " + prj.string() + ")\" -o PROJ");
    for (const char* term : {"+proj=lcc", "+lat_0=23", "+lon_0=-96", "+lat_1=29.5", "+lat_2=45.5", c.unit})
      EXPECT_NE(info.find(term), std::string::npos) << term << "\n" << info;
  }
}

// A system the library cannot make gets no .prj rather than a wrong one.
TEST_F(MapExport, AnUnknownProjectionGetsNoPrj)
{
  doc->m_mapFrame.coordSystem.params.type = 5;
  doc->m_mapFrame.coordSystem.params.scale = 1;
  doc->m_mapFrame.coordSystem.params.ellipsoid = 0;
  doc->m_mapFrame.coordSystem.params.majorRadius = -1;  // not an ellipsoid
  // The export still succeeds; only the .prj is left out.
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("bad.shp").c_str(), &extent, false));
  EXPECT_TRUE(fs::exists(out / "bad.shp"));
  EXPECT_FALSE(fs::exists(out / "bad.prj"));
}

// Provokes a failure with a folder that bears the target's name, then exports over an ordinary
// existing file to show that a successful write does replace it.
TEST_F(MapExport, AFailedWriteKeepsTheOldFile)
{
  const fs::path target = out / "keep.bna";
  std::ofstream(target) << "old";
  // a folder where the temporary file would go makes the write fail
  fs::create_directories(out / "blocked.bna");
  EXPECT_FALSE(ExportMapToFile(doc.get(), Path("blocked.bna").c_str(), &extent, false));
  EXPECT_TRUE(fs::is_directory(out / "blocked.bna"));
  ASSERT_TRUE(ExportMapToFile(doc.get(), target.string().c_str(), &extent, false));
  EXPECT_NE(Read(target), "old");
}

TEST_F(MapExport, AnUnknownExtensionSays5190AndWritesNothing)
{
  ui.dialogs.clear();
  EXPECT_FALSE(ExportMapToFile(doc.get(), Path("m.xyz").c_str(), &extent, false));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unknown export file extension");
  // An empty folder also rules out a leftover temporary file.
  EXPECT_TRUE(fs::is_empty(out));
}

// Turns a picture pixel into a COLORREF. The picture keeps red in bits 16 to 23 and blue in the
// low byte, a COLORREF the other way round: 0x00C80000 becomes RGB(200, 0, 0), which is
// 0x000000C8.
COLORREF Px(const CPicture& p, int x, int y)
{
  const uint32_t v = p.At(x, y);
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// The document drawn into a bitmap with the mapping the export gives its
// context: the reference picture of the picture formats.
std::vector<COLORREF> Reference(CPlotDoc* doc, const RECT& extent, int w, int h)
{
  CDibGDC dib(w, h, 32);
  lxtest::ShowExtent(dib, extent, w, h);
  RECT r = extent;
  doc->Draw(&dib, &r, false);
  std::vector<COLORREF> p;
  // Rows from the top, left to right: pixel (x, y) is at index y * w + x.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      p.push_back(dib.GetDibPixel(x, y));
  return p;
}

TEST_F(MapExport, PicturesMatchTheDocumentDrawnOffScreen)
{
  const std::vector<COLORREF> expected = Reference(doc.get(), extent, 200, 200);
  // Ten map units over 200 pixels is 20 pixels per unit, so the red square covers 20 to 40 both
  // ways. Checking its centre in the reference keeps two blank pictures from passing as equal.
  ASSERT_EQ(expected[30 * 200 + 30], RGB(200, 0, 0));
  struct Case {
    const char* name;
    int tolerance;
  };
  // The lossless formats must match exactly; JPEG may be off by 40 per channel.
  for (Case c : {Case{"m.png", 0}, Case{"m.bmp", 0}, Case{"m.tif", 0}, Case{"m.jpg", 40}}) {
    ASSERT_TRUE(ExportMapToFile(doc.get(), Path(c.name).c_str(), &extent, false, 200)) << c.name;
    CPicture got;
    ASSERT_TRUE(LoadPicture(Path(c.name).c_str(), got)) << c.name;
    ASSERT_EQ(got.width, 200);
    ASSERT_EQ(got.height, 200);
    int differing = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        const COLORREF p = Px(got, x, y), q = expected[static_cast<size_t>(y) * 200 + x];
        if (std::abs(GetRValue(p) - GetRValue(q)) > c.tolerance || std::abs(GetGValue(p) - GetGValue(q)) > c.tolerance ||
            std::abs(GetBValue(p) - GetBValue(q)) > c.tolerance)
          ++differing;
      }
    // the edges of the squares may round differently
    EXPECT_LE(differing, c.tolerance ? 400 : 0) << c.name;
    // JPEG may miss 400 pixels, and the red square is just 20 x 20 = 400, so its centre is checked
    // separately.
    const COLORREF inside = Px(got, 30, 30);
    EXPECT_NEAR(GetRValue(inside), 200, c.tolerance) << c.name;
    EXPECT_NEAR(GetBValue(inside), 0, c.tolerance) << c.name;
  }
}

TEST_F(MapExport, PdfAndSvgShowTheAreasWhereTheyAre)
{
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("m.pdf").c_str(), &extent, false, 200));
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("m.svg").c_str(), &extent, false, 200));
  struct Probe {
    int x, y;
  };
  // The centre of the red square, the centre of the blue one and bare paper. Each is far enough
  // from an edge that smoothing does not reach it, so the colours must match exactly.
  const Probe probes[] = {{30, 30}, {120, 80}, {100, 10}};
  const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 0, 200), RGB(255, 255, 255)};
  if (Have("pdftoppm")) {
    // -singlefile leaves out the page number, and the tool adds .png to the name itself.
    Shell("pdftoppm -r 96 -png -singlefile " + Path("m.pdf") + " " + Path("pdfpage"));
    CPicture page;
    ASSERT_TRUE(LoadPicture(Path("pdfpage.png").c_str(), page));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Px(page, probes[i].x, probes[i].y), colours[i]) << i;
  }
  if (Have("rsvg-convert")) {
    Shell("rsvg-convert -b white -o " + Path("svg.png") + " " + Path("m.svg"));
    CPicture svg;
    ASSERT_TRUE(LoadPicture(Path("svg.png").c_str(), svg));
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(Px(svg, probes[i].x, probes[i].y), colours[i]) << i;
  }
}

// A map of plain areas and lines written as SVG looks as the document
// drawn off screen, at the picture's own size in pixels: solid fills, an
// outline two pixels wide, a thin curve, plain and dashed.
TEST_F(MapExport, SvgOfPlainShapesMatchesTheDocumentDrawnOffScreen)
{
  if (!Have("rsvg-convert"))
    GTEST_SKIP() << "rsvg-convert is not installed";
  // GetNextObject moves pos on before it returns, so the object it returned can be deleted without
  // breaking the walk. The labels go so that no text is compared.
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_PID || o->m_kind == DOK_SID)
      DeleteDisplayObject(o);
  }
  b->m_line.style = IMA_LS_SOLID;
  b->m_line.color = RGB(0, 120, 0);
  b->m_line.width = 20;  // thousandths of an inch: two pixels at 100 per inch
  auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 3));
  v[0] = {0.5 * u, 8.5 * u};
  v[1] = {4.5 * u, 6.5 * u};
  v[2] = {9.5 * u, 8.5 * u};
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 0);
  DL_Curve* curve = CreateCurveObject(list, 0, 0.0, v, 3, &line, nullptr, 1);
  ASSERT_NE(curve, nullptr);
  for (const bool dashed : {false, true}) {
    SCOPED_TRACE(dashed ? "a dashed curve" : "plain");
    if (dashed)
      curve->m_line.style = IMA_LS_DASH;
    // Drawn again on each pass, since the curve's line style has changed.
    const std::vector<COLORREF> expected = Reference(doc.get(), extent, 200, 200);
    ASSERT_TRUE(ExportMapToFile(doc.get(), Path("plain.svg").c_str(), &extent, false, 200));
    Shell("rsvg-convert -b white -o " + Path("plain.png") + " " + Path("plain.svg"));
    CPicture got;
    ASSERT_TRUE(LoadPicture(Path("plain.png").c_str(), got));
    ASSERT_EQ(got.width, 200);
    ASSERT_EQ(got.height, 200);
    int differing = 0, inked = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 200; ++x) {
        const COLORREF p = Px(got, x, y), q = expected[static_cast<size_t>(y) * 200 + x];
        inked += q != RGB(255, 255, 255);
        if (std::abs(GetRValue(p) - GetRValue(q)) > 60 || std::abs(GetGValue(p) - GetGValue(q)) > 60 ||
            std::abs(GetBValue(p) - GetBValue(q)) > 60)
          ++differing;
      }
    // The squares alone are 400 + 1600 = 2000 pixels, so passing 2200 takes the outline and the
    // curve as well.
    EXPECT_GT(inked, 2200);  // the squares, the outline and the curve
    // only pixels along edges, which the renderer smooths, may differ
    EXPECT_LE(differing, 300) << differing;
    EXPECT_EQ(Px(got, 30, 30), RGB(200, 0, 0));
    EXPECT_EQ(Px(got, 120, 80), RGB(0, 0, 200));
  }
}

TEST_F(MapExport, GeoTiffTiesTheCornersToTheExtentsMapCoordinates)
{
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("g.tiff").c_str(), &extent, false));
  ASSERT_TRUE(fs::exists(out / "g.tfw"));
  // The first line of the world file is the pixel width in map units.
  EXPECT_EQ(Read(out / "g.tfw").substr(0, 10), "0.10416666");  // 10 map units over 96 pixels
  if (!Have("listgeo"))
    GTEST_SKIP() << "listgeo is not installed";
  const std::string geo = Shell("listgeo " + Path("g.tiff"));
  const size_t at = geo.find("ModelTiepointTag (8,3):");
  ASSERT_NE(at, std::string::npos) << geo;
  // The label is 23 characters long. The tag lists 8 rows of 3 numbers: for each corner one row
  // with the pixel and one with the map position, 24 in all.
  std::istringstream in(geo.substr(at + 23));
  std::vector<double> ties(24);
  for (double& v : ties)
    in >> v;
  // pixel (i, j) -> map (x, y) for the four corners of the 96 x 96 picture
  const std::vector<double> expected{0, 96, 0, 10, 10, 0, 96, 96, 0, 20, 10, 0,
                                     96, 0, 0, 20, 20, 0, 0, 0, 0, 10, 20, 0};
  EXPECT_EQ(ties, expected) << geo;
}

TEST(ExportOptionRules, UnitsModesAndBitmapSizes)
{
  // With false, 8 is changed to 3. With true, 3 is changed to 4 but 8 stays.
  g_expOutputCoordUnits = 8;
  ApplyOutputUnitRule(false);
  EXPECT_EQ(g_expOutputCoordUnits, 3);
  ApplyOutputUnitRule(true);
  EXPECT_EQ(g_expOutputCoordUnits, 4);
  g_expOutputCoordUnits = 8;
  ApplyOutputUnitRule(true);
  EXPECT_EQ(g_expOutputCoordUnits, 8);
  g_expOutputCoordUnits = 3;

  // A format number, then the options mode expected with the second argument false and with it
  // true. The dialog test shows mode 1 offering just the basic attributes and mode 2 offering the
  // others too.
  const std::array<std::array<int, 3>, 9> modes{{
      {137, 2, 2}, {142, 2, 2}, {143, 2, 2}, {145, 2, 2}, {139, 1, 1}, {141, 1, 1}, {117, -1, 0}, {140, -1, 0}, {105, -1, -1}}};
  for (const auto& m : modes) {
    EXPECT_EQ(ExportOptionsMode(m[0], false), m[1]) << m[0];
    EXPECT_EQ(ExportOptionsMode(m[0], true), m[2]) << m[0];
  }

  const int L = g_logPerInch;
  int w, h;
  // 20 inches at 2000 per inch would be 40000 pixels. The longer side is held to 32767 and the
  // other shrinks by the same ratio: 20000 * 32767 / 40000 = 16383.5, rounded up to 16384.
  GeoBitmapSize(RECT{0, 0, 20 * L, 10 * L}, 2000, 2000, &w, &h);
  EXPECT_EQ(w, 32767);
  EXPECT_EQ(h, 16384);
  GeoBitmapSize(RECT{0, 0, 10 * L, 20 * L}, 2000, 2000, &w, &h);
  EXPECT_EQ(w, 16384);
  EXPECT_EQ(h, 32767);
  // Within the limit each side uses its own resolution: 2 * 96 and 1 * 72.
  GeoBitmapSize(RECT{0, 0, 2 * L, L}, 96, 72, &w, &h);
  EXPECT_EQ(w, 192);
  EXPECT_EQ(h, 72);
}

TEST(ExportOptionRules, TheResolutionComesFromMapIniWhenAboveZero)
{
  const fs::path ini = fs::temp_directory_path() / ("lx_export_map_" + std::to_string(::getpid()) + ".ini");
  // The unnamed stream closes at the end of the statement, so the text is in the file before it is
  // read.
  std::ofstream(ini) << "[Options,VKOBIT]\nHDPI=300.4\nVDPI=0\n";
  int x = 0, y = 0;
  GeoBitmapResolution(ini.string().c_str(), &x, &y);
  // 300.4 becomes the whole number 300, and the 0 for the vertical value gives way to the
  // screen's.
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, g_screenDpiY);
  fs::remove(ini);
}

TEST_F(MapExport, TheFieldListOfTheSwitches)
{
  auto names = [](const std::vector<IMAATTRIBFIELD>& fields) {
    std::string s;
    for (const IMAATTRIBFIELD& f : fields)
      s += std::string(f.szName) + (f.nType == 2 ? "#" : "") + " ";
    return s;
  };
  EXPECT_EQ(names(BuildExportAttributeFields(doc.get(), false, false, 0, false, false, false)), "Primary ");
  // With a second layer the Layer field appears, unless the flags contain 0x100.
  Layers().AddLayer("Second", false);
  EXPECT_EQ(names(BuildExportAttributeFields(doc.get(), false, false, 0, false, false, false)), "Primary Layer ");
  EXPECT_EQ(names(BuildExportAttributeFields(doc.get(), false, false, 0x100, false, false, false)), "Primary ");
  const std::string all = names(BuildExportAttributeFields(doc.get(), false, true, 0x100, true, true, false));
  // 61 is the length of the expected beginning. The later names are looked for singly, Length only
  // up to its bracket.
  EXPECT_EQ(all.substr(0, 61), "Primary Secondary ID3 ID4 Hyperlink LinkDesc Object Vertices#");
  EXPECT_NE(all.find("Length("), std::string::npos);
  EXPECT_NE(all.find("Subpolygons#"), std::string::npos);
  static_assert(sizeof(IMAATTRIBFIELD) == 264);
}

TEST_F(MapExport, SeveralLayersSendTheLayerWithBlanksReplaced)
{
  doc->GetActiveLayer()->m_name = "First layer";
  Layers().AddLayer("Second", false);
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("m.vki").c_str(), &extent, false));
  const std::string vki = Read(out / "m.vki");
  EXPECT_NE(vki.find("NAMES \"Primary\" \"Layer\""), std::string::npos) << vki;
  // The square is in the first layer, whose blank becomes an underscore in the field value.
  EXPECT_NE(vki.find("VALUES \"A\" \"First_layer\""), std::string::npos) << vki;
}

TEST_F(MapExport, TheOptionsDialogByModeAndItsCancel)
{
  // Lets the dialog open. Each queued action is run by the next modal dialog and has to close it,
  // or the export would wait.
  g_nonInteractive = 0;
  // mode 1 (BNA): only the basic box; OK takes it
  AfxQueueModalAction([](CWnd* dlg) {
    auto* d = dynamic_cast<CExportOptionsDlg*>(dlg);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->GetDlgItem(2225)->IsWindowVisible());
    EXPECT_FALSE(d->GetDlgItem(2224)->IsWindowVisible());
    EXPECT_FALSE(d->GetDlgItem(2222)->IsWindowEnabled());  // no coordinate system
    d->CheckDlgButton(2225, 1);
    d->OnOK();
  });
  // Switched on beforehand to show that mode 1 turns it off.
  g_expExtendedAttr = true;
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("m.bna").c_str(), &extent, true));
  EXPECT_TRUE(g_expBasicAttr);
  EXPECT_FALSE(g_expExtendedAttr);  // cleared by mode 1
  EXPECT_NE(Read(out / "m.bna").find("\"second\""), std::string::npos);
  // Cancel writes nothing
  AfxQueueModalAction([](CWnd* dlg) { dynamic_cast<CExportOptionsDlg*>(dlg)->OnCancel(); });
  EXPECT_FALSE(ExportMapToFile(doc.get(), Path("c.shp").c_str(), &extent, true));
  EXPECT_FALSE(fs::exists(out / "c.shp"));
  // mode 2 offers all three; a picture format opens no dialog at all
  AfxQueueModalAction([](CWnd* dlg) {
    auto* d = dynamic_cast<CExportOptionsDlg*>(dlg);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->GetDlgItem(2224)->IsWindowVisible());
    EXPECT_TRUE(d->GetDlgItem(2223)->IsWindowVisible());
    d->OnOK();
  });
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("d.mif").c_str(), &extent, true));
  // No action left over means that the dialogs expected so far did open.
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  // Nothing is queued here, so a dialog would find no action to close it.
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("p.png").c_str(), &extent, true));
  g_nonInteractive = 1;
}

// The same two triangles go in twice: as flat coordinate records and as points with index triples.
TEST_F(MapExport, TriangleMeshesOfBothFormsAreWrittenAsPolygons)
{
  // Eight numbers per triangle: three x, y corners, then two that are 0 here.
  const double records[2 * 8] = {0, 0, 100, 0, 0, 100, 0, 0, 100, 0, 100, 100, 0, 100, 0, 0};
  TriangleSource slots;
  slots.triangles = records;
  slots.triangleCount = 2;
  ASSERT_TRUE(ExportTriangleMesh(slots, true, Path("t.vki").c_str()));
  const std::string vki = Read(out / "t.vki");
  int polygons = 0;
  for (size_t at = vki.find("POLYGON 1 3"); at != std::string::npos; at = vki.find("POLYGON 1 3", at + 1))
    ++polygons;
  EXPECT_EQ(polygons, 2) << vki;
  const double points[] = {0, 0, 100, 0, 0, 100, 100, 100};
  // Triples index the points from 0: 1, 3, 2 is (100, 0), (100, 100), (0, 100), the second record
  // above.
  const int triples[] = {0, 1, 2, 1, 3, 2};
  TriangleSource indexed;
  indexed.points = points;
  indexed.triples = triples;
  indexed.tripleCount = 2;
  ASSERT_TRUE(ExportTriangleMesh(indexed, false, Path("t.bna").c_str()));
  // page (0, 0) is map (10, 20): the first corner, then the ring closed
  EXPECT_EQ(Read(out / "t.bna").substr(0, 16), "\"\",\"\",4\r\n10,20\r\n");
  ui.dialogs.clear();
  EXPECT_FALSE(ExportTriangleMesh(indexed, false, Path("t.nope").c_str()));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "Unknown export file extension");
}

long g_now = 0;
long Now() { return g_now; }
// A clock that moves on 200 ms at every look, so each progress report polls.
long Advancing() { return g_now += 200; }

// Esc pressed while a map is drawn for export: the program's held input
// reaches the gauge's poll, dialog 507 asks, Abort stops the export before
// anything is written and Continue lets it finish.
TEST_F(MapExport, EscWhileTheMapIsDrawnAsksAndAbortKeepsTheOldFile)
{
  CFrameWnd window;  // the main window, shown: the export's gauge polls
  ASSERT_TRUE(window.Create(nullptr, "Keys", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  window.ShowWindow(SW_SHOW);
  // The globals that the test replaces are remembered from here on and put back at the end; window
  // and held are locals and must not stay registered after it.
  CWnd* oldMain = g_app.m_pMainWnd;
  g_app.m_pMainWnd = &window;
  CHeldInputQueue held;
  COperationInputQueue* oldQueue = SetOperationInputQueue(&held);
  InterruptPoll oldPoll = SetInterruptPoll(PollActiveViewInterrupt);
  GaugeClock oldClock = SetGaugeClock(Advancing);
  const fs::path target = out / "esc.bna";
  for (const int answer : {IDCANCEL, IDOK}) {  // Abort, Continue
    std::ofstream(target) << "old";
    // The aborted pass sets this flag, so it is cleared for the next.
    doc->m_exportCancelled = false;
    UINT asked = 0;
    // asked is taken by reference: the action runs inside ExportMapToFile, while the variable is
    // still alive, and notes which dialog opened.
    AfxQueueModalAction([&asked, answer](CWnd* w) {
      auto* dlg = static_cast<CDialog*>(w);
      asked = dlg->m_nIDTemplate;
      dlg->EndDialog(answer);
    });
    // Posted before the export starts, so the key is already waiting when the gauge first polls.
    lxtest::PostKey(&window, VK_ESCAPE);
    const bool written = ExportMapToFile(doc.get(), target.string().c_str(), &extent, false);
    EXPECT_EQ(asked, 507u) << answer;
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    if (answer == IDCANCEL) {
      EXPECT_FALSE(written);
      EXPECT_TRUE(doc->m_exportCancelled);
      EXPECT_EQ(Read(target), "old");
      for (const auto& e : fs::directory_iterator(out))  // no temporary file left
        EXPECT_EQ(e.path().filename(), "esc.bna");
    } else {
      EXPECT_TRUE(written);
      EXPECT_FALSE(doc->m_exportCancelled);
      EXPECT_NE(Read(target).find("\"A\""), std::string::npos) << Read(target);
    }
  }
  // other keys waiting do not stop an export and are not handed on
  lxtest::PostKey(&window, 'A');
  EXPECT_TRUE(ExportMapToFile(doc.get(), target.string().c_str(), &extent, false));
  EXPECT_FALSE(held.HasInput());
  SetGaugeClock(oldClock);
  SetInterruptPoll(oldPoll);
  SetOperationInputQueue(oldQueue);
  g_app.m_pMainWnd = oldMain;
  window.DestroyWindow();
}

// The callback is called directly, with a clock set by hand, and finds its job through the pointer
// in the progress record.
TEST(ExportProgress, TextWithoutAGaugeChangesAtMostEvery101Milliseconds)
{
  GaugeClock old = SetGaugeClock(Now);
  ExportJob job;
  job.fileName = "m.shp";
  IMAPROGRESS p{1, "Writing", 0x02, 0, 0, &job, FALSE};
  ExportProgressCallback(0x02, &p);
  EXPECT_EQ(job.lastStatus, "Exporting m.shp.  Writing");
  // With no bytes counted yet the status asks to wait instead of giving a number.
  p.nCode = 3;
  g_now = 1000;
  ExportProgressCallback(0x02, &p);
  EXPECT_EQ(job.lastStatus, "Exporting m.shp.  Writing, please wait...");
  p.nBytes = 4096;
  g_now = 1100;
  ExportProgressCallback(0x02, &p);
  EXPECT_EQ(job.lastStatus, "Exporting m.shp.  Writing, please wait...");  // 100 ms: not yet
  g_now = 1101;
  ExportProgressCallback(0x02, &p);
  EXPECT_EQ(job.lastStatus, "Exporting m.shp.  Writing, bytes output = 4096");
  // without the progress bit nothing happens
  job.lastStatus.clear();
  // Far past the interval, so only the missing bit can hold the text back.
  g_now = 5000;
  ExportProgressCallback(0, &p);
  EXPECT_TRUE(job.lastStatus.empty());
  SetGaugeClock(old);
}

}  // namespace

// Points, rectangles and texts send their identifiers to the export as the
// areas do: each record carries its own primary ID.
TEST_F(MapExport, PointsRectanglesAndTextsCarryTheirIdentifiers)
{
  // the fixture's areas go with their labels
  ASSERT_TRUE(DeleteDisplayObject(a));
  ASSERT_TRUE(DeleteDisplayObject(b));
  // Zero also shows that the three labels went with their squares.
  ASSERT_EQ(list->GetCount(), 0);
  MARKERBUNDLE marker;
  InitDefaultMarkerBundle(&marker);
  // Page (2u, 2u) is map (12, 18), the position looked for below.
  DL_Point* p = CreatePointObject(list, GPOINT{2.0 * u, 2.0 * u}, &marker, 0, 1, 0, -1);
  LINEBUNDLE line;
  FILLBUNDLE fill;
  InitDefaultLineBundle(&line);
  InitDefaultFillBundle(&fill);
  DL_Solid* r = CreateSolidObject(list, DOK_RECT, 0, 0, GRECT{4.0 * u, 4.0 * u, 6.0 * u, 5.0 * u}, &line, &fill, 0, 0, 1);
  RECT touched;
  ASSERT_TRUE(SetIDLabel(doc->GetActiveLayer(), p, "P1", true, false, &touched));
  ASSERT_TRUE(SetIDLabel(doc->GetActiveLayer(), r, "R1", true, false, &touched));
  ASSERT_TRUE(ExportMapToFile(doc.get(), Path("s.vki").c_str(), &extent, true, 0, "ExpBasicAttr=0"));
  const std::string vki = Read(out / "s.vki");
  const size_t point = vki.find("POINT 12 18\r\n");
  ASSERT_NE(point, std::string::npos) << vki;
  // Both searches start at the point record. Equal positions mean that the first VALUES after it
  // is the one with P1, so the ID belongs to this record and not to a later one.
  EXPECT_EQ(vki.find("VALUES \"P1\"", point), vki.find("VALUES", point)) << vki;
  // The rectangle has no record type of its own here and is written as a polygon.
  const size_t rect = vki.find("POLYGON 1");
  ASSERT_NE(rect, std::string::npos) << vki;
  EXPECT_EQ(vki.find("VALUES \"R1\"", rect), vki.find("VALUES", rect)) << vki;
}
