// The filters against independent readers: the shapefile filter against
// what shapelib's own shpdump and dbfdump print, over the sample and over
// files made with shapelib's shpcreate, shpadd, dbfcreate and dbfadd; the
// boundary text filter over hand-made files. Bad files give one clear
// message and change nothing.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "data/ImportFilterLoader.h"
#include "data/tests/import_test_support.h"

using lxtest::ImportFixture;
using lxtest::OneFile;
using lxtest::Sample;

namespace {

// Checks the import filters at two levels. The FilterRun tests load one filter library, run it
// over a file and compare what its callback received with the output of shapelib's tools or with
// values written out by hand. The ImportFixture tests send a file through the whole import and
// look at the map's objects or at the messages shown. On the first path RunFilter installs Collect
// as the record callback, Collect copies the records into a Collector, and the assertions read
// that Collector once the library is unloaded. The shapelib comparisons need its command line
// tools on the shell's path.
std::string RunCommand(const std::string& command)
{
  std::string out;
  // The text goes through the shell, so quotes and pipes in it work, and only standard output is
  // captured. A tool that cannot be found shows up as empty output, not as an error here.
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return out;
  char buf[4096];
  size_t n;
  // fread may fill only part of the buffer and adds no terminator, hence the explicit length in
  // the append. A count of zero ends the loop at the end of the output or on a read error.
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

// What a filter hands over, copied out of its records.
struct Collected {
  int type = 0;
  // Vertices per ring, in file order. A polyline has one entry here; points, ellipses and the
  // other kinds have none.
  std::vector<int> rings;
  // Coordinates as x, y pairs, so vertex k is at 2k and 2k + 1. For an ellipse these are the four
  // sides of its box instead: left, top, right, bottom.
  std::vector<double> xy;
  std::vector<std::pair<std::string, std::string>> attributes;
  // Runs parallel to attributes: entry i is the type of attribute i.
  std::vector<int> attributeTypes;
  // The two ids are filled only for polygons whose record carries them. The tests of other kinds
  // read the attributes.
  std::string primary;
  std::string secondary;
};
struct Collector {
  // Everything but the header and the end record, in the order of arrival, so layer names and z
  // levels count as records too.
  std::vector<Collected> records;
  std::vector<std::string> names;
  int headerFlags = 0;
  // Starts at a value other than the 0 the tests expect for longitude and latitude, so a run that
  // sends no header cannot pass for one that reported that system.
  int projectionType = -2;
  VKI_RECT extent{};
  bool sawEnd = false;
};

// Appends a record's attributes as owned strings, so they outlive the record they came from. A
// null list means the record has none and leaves both vectors empty.
void TakeAttributes(Collected& c, const VKI_ATTRIBUTE_LIST* list)
{
  if (!list)
    return;
  for (int i = 0; i < list->count; ++i) {
    c.attributes.emplace_back(list->items[i].name, list->items[i].value);
    c.attributeTypes.push_back(list->items[i].type);
  }
}

// The callback a filter calls for each record; state is the Collector that RunFilter put in the
// run record. It returns 1 on every path, also for kinds it does not take apart.
int Collect(const VKI_HEAD* record, void* state)
{
  auto& out = *static_cast<Collector*>(state);
  Collected c;
  c.type = record->type;
  switch (record->type) {
    case VKI_REC_HEADER: {
      // Each record struct begins with the common head, and its type says which struct the pointer
      // really addresses. A cast is therefore valid only inside the case for that type.
      const auto* h = reinterpret_cast<const VKI_HEADER*>(record);
      out.headerFlags = h->head.typeFlags;
      out.projectionType = h->projectionType;
      out.extent = h->extent;
      // The header's attribute list serves for the field names alone. Without a list the names
      // stay empty.
      if (h->attributes)
        for (int i = 0; i < h->attributes->count; ++i)
          out.names.emplace_back(h->attributes->items[i].name);
      return 1;
    }
    case VKI_REC_POLYGON: {
      const auto* p = reinterpret_cast<const VKI_POLYGON*>(record);
      // All rings share one vertex array, one ring after the other, so the number of coordinates
      // is known only once the ring counts are added up. Rings of 5 and 4 vertices give n = 9 and
      // 18 doubles to copy.
      int n = 0;
      for (int r = 0; r < p->ringCount; ++r) {
        c.rings.push_back(p->ringCounts[r]);
        n += p->ringCounts[r];
      }
      c.xy.assign(p->vertices, p->vertices + 2 * n);
      TakeAttributes(c, p->attributes);
      // The flag and the pointer are both tested before the ids are read; otherwise primary and
      // secondary stay empty.
      if ((p->head.flags & VKI_HAS_IDS) && p->ids) {
        c.primary = p->ids->primary;
        c.secondary = p->ids->secondary;
      }
      break;
    }
    case VKI_REC_POLYLINE: {
      const auto* p = reinterpret_cast<const VKI_POLYLINE*>(record);
      // A polyline record holds a single run of vertices. Storing its count as one ring keeps the
      // sum of rings equal to the number of pairs in xy.
      c.rings.push_back(p->count);
      c.xy.assign(p->vertices, p->vertices + 2 * p->count);
      TakeAttributes(c, p->attributes);
      break;
    }
    case VKI_REC_POINT: {
      const auto* p = reinterpret_cast<const VKI_POINT*>(record);
      c.xy = {p->x, p->y};
      TakeAttributes(c, p->attributes);
      break;
    }
    case VKI_REC_ELLIPSE: {
      const auto* p = reinterpret_cast<const VKI_SHAPE*>(record);
      c.xy = {p->box.left, p->box.top, p->box.right, p->box.bottom};
      break;
    }
    // The end record leaves only a mark, so the tests can tell a complete run from one that
    // stopped early while records still counts just the content.
    case VKI_REC_END:
      out.sawEnd = true;
      return 1;
    // Layer names, z levels, texts, arcs and the remaining shapes are kept with their type alone,
    // which is enough for the tests that compare the sequence of types.
    default:
      break;
  }
  out.records.push_back(std::move(c));
  return 1;
}

class FilterRun : public ImportFixture {
 protected:
  // Runs the filter library once over the file (the extent pass flags);
  // the run's result.
  int RunFilter(const char* library, const std::string& path, Collector& out)
  {
    // The context has to exist before the library is loaded and is freed last, after the unload.
    // The failure path below frees it as well.
    ImportFilterContext* context = CreateImportFilterContext(nullptr, VKI_VERSION);
    VKI_ENTRIES entries{};
    void* handle = LoadImportFilterDll(context, library, &entries);
    // EXPECT is used because the ASSERT macros return without a value and do not compile in a
    // function that returns int. The failure is recorded here and the caller gets -1.
    EXPECT_NE(handle, nullptr) << library;
    if (!handle) {
      FreeImportFilterContext(context);
      return -1;
    }
    // The entries start out empty and loading fills in the library's side, such as run. The
    // program's side, the record callback, is put in afterwards and before the run.
    entries.record = Collect;
    VKI_RUN_RECORD run{};
    run.flags = VKI_RUN_EXTENT_PASS | VKI_RUN_IMAGE_OPTIONS;
    // The run record holds plain pointers to the path, the entries and the Collector, so all three
    // must stay alive until run returns.
    run.path = path.c_str();
    run.entries = &entries;
    run.state = &out;
    run.options = "";
    // run points into the library's code and cannot be called after the unload. The result is kept
    // in a local, and the Collector already owns copies of what it was given.
    int result = entries.run(handle, &run);
    UnloadImportFilter(context, &entries);
    FreeImportFilterContext(context);
    return result;
  }
};

// shpdump's shapes: vertex count, part count, bounds and the vertices.
struct DumpedShape {
  int vertices = 0;
  int parts = 0;
  std::vector<double> xy;
  // Index of each part's first vertex, counted over the whole shape. It is compared with running
  // sums of the filter's ring counts.
  std::vector<int> partStarts;
};
std::vector<DumpedShape> ShpDump(const std::string& path)
{
  std::vector<DumpedShape> shapes;
  // The 15 digits keep the printed coordinates close enough to the stored doubles for the
  // comparison in ExpectSameAsShapelib. The single quotes keep a path with spaces in one piece.
  std::istringstream in(RunCommand("shpdump -precision 15 '" + path + "'"));
  std::string line;
  // Takes a line such as "Shape:0 (Polygon)   nVertices=10, nParts=2" and captures 10 and 2.
  const std::regex head(R"(^Shape:\d+ \(\w+\)\s+nVertices=(\d+), nParts=(\d+))");
  // Takes a vertex line such as "+ (2,2,": an optional plus, then x and y. The pattern stops after
  // the second comma, so whatever follows in the parentheses is ignored.
  const std::regex vertex(R"(^\s*(\+)?\s*\(([-0-9.e+]+),([-0-9.e+]+),)");
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, head)) {
      // A new shape starts with part start 0 already entered, because the plus marks only the
      // parts after the first. The vertex lines that follow are added to the last shape in the
      // list.
      shapes.push_back({std::stoi(m[1]), std::stoi(m[2]), {}, {0}});
    } else if (!shapes.empty() && line.find("Bounds") == std::string::npos &&
               line.find(" to ") == std::string::npos && std::regex_search(line, m, vertex)) {
      // The size is taken before the vertex is added, so it is the index of the vertex on this
      // line. After a first ring of 5 vertices xy holds 10 numbers and the part starts at 5.
      if (m[1].matched)
        shapes.back().partStarts.push_back(static_cast<int>(shapes.back().xy.size() / 2));
      shapes.back().xy.push_back(std::stod(m[2]));
      shapes.back().xy.push_back(std::stod(m[3]));
    }
  }
  return shapes;
}

// dbfdump -m: one map of field to trimmed value per record.
std::vector<std::vector<std::pair<std::string, std::string>>> DbfDump(const std::string& path)
{
  std::vector<std::vector<std::pair<std::string, std::string>>> rows;
  std::istringstream in(RunCommand("dbfdump -m '" + path + "'"));
  std::string line;
  while (std::getline(in, line)) {
    // Opens a new row. Lines before the first record, such as the tool's own headings, are dropped
    // because there is no row to take them.
    if (line.rfind("Record:", 0) == 0) {
      rows.emplace_back();
    } else if (!rows.empty() && line.find(": ") != std::string::npos) {
      // Name and value are split at the first colon and blank, so a value that contains the same
      // pair of characters stays whole.
      std::string name = line.substr(0, line.find(": "));
      std::string value = line.substr(line.find(": ") + 2);
      // Table cells are padded to the field's width. Blanks are taken off both ends so that a
      // left-aligned text and a right-aligned number both compare as bare values; a cell of blanks
      // becomes empty.
      while (!value.empty() && value.back() == ' ')
        value.pop_back();
      while (!value.empty() && value.front() == ' ')
        value.erase(value.begin());
      rows.back().emplace_back(name, value);
    }
  }
  return rows;
}

// Compares records, shapes and table rows by position, so it fits kinds that give one record per
// shape. Lines of several parts give one record per part and are checked separately by their test.
void ExpectSameAsShapelib(const std::string& shp, const std::string& dbf, const Collector& got)
{
  std::vector<DumpedShape> shapes = ShpDump(shp);
  auto rows = DbfDump(dbf);
  // Catches a dump that came back empty, for instance because shpdump is not installed. The size
  // checks after it keep the indexing below within all three lists.
  ASSERT_FALSE(shapes.empty());
  ASSERT_EQ(got.records.size(), shapes.size());
  ASSERT_EQ(rows.size(), shapes.size());
  for (size_t i = 0; i < shapes.size(); ++i) {
    const Collected& c = got.records[i];
    EXPECT_EQ(static_cast<int>(c.rings.size()), shapes[i].parts) << i;
    EXPECT_EQ(static_cast<int>(c.xy.size() / 2), shapes[i].vertices) << i;
    ASSERT_EQ(c.xy.size(), shapes[i].xy.size()) << i;
    // The dump is decimal text, so equality is asked only within a tolerance that grows with the
    // value: about 1.26e-7 at -124.73415, and 1e-9 at zero.
    for (size_t k = 0; k < c.xy.size(); ++k)
      ASSERT_NEAR(c.xy[k], shapes[i].xy[k], 1e-9 * (1 + std::fabs(c.xy[k]))) << i << " " << k;
    // Turns ring counts into start positions: rings of 5 and 5 vertices give 0 and then 5, which
    // must be the part starts from the dump.
    int at = 0;
    for (size_t r = 0; r < c.rings.size(); ++r) {
      EXPECT_EQ(at, shapes[i].partStarts[r]) << i;
      at += c.rings[r];
    }
    ASSERT_EQ(c.attributes.size(), rows[i].size()) << i;
    for (size_t f = 0; f < rows[i].size(); ++f) {
      EXPECT_EQ(c.attributes[f].first, rows[i][f].first);
      // Text must match to the letter, while numbers are compared by value, so 7.5 and 7.500 count
      // as equal. Numeric cells have to be filled here, as std::stod throws on empty text.
      if (c.attributeTypes[f] == VKI_ATTR_TEXT)
        EXPECT_EQ(c.attributes[f].second, rows[i][f].second) << i;
      else
        EXPECT_DOUBLE_EQ(std::stod(c.attributes[f].second), std::stod(rows[i][f].second)) << i;
    }
  }
}

}  // namespace

TEST_F(FilterRun, SampleShapefileEqualsShapelibsDump)
{
  Collector got;
  ASSERT_EQ(RunFilter("lxf_shp.so", Sample("us_states.shp"), got), VKI_RESULT_OK);
  EXPECT_TRUE(got.sawEnd);
  EXPECT_TRUE(got.headerFlags & VKI_HDR_EXTENT);
  EXPECT_EQ(got.projectionType, 0);  // the .prj: latitude/longitude
  EXPECT_EQ(got.names, (std::vector<std::string>{"PID", "NAME"}));
  // the file bounds as shpdump prints them
  const std::string dump = RunCommand("shpdump '" + Sample("us_states.shp") + "' | head -4");
  // Confirms that the numbers written out below are really those of the sample; if the sample is
  // replaced, this fails and prints the dump.
  EXPECT_NE(dump.find("(-124.73415,24.54514,"), std::string::npos) << dump;
  // The bounds are compared exactly, without a tolerance, so they have to come through unrounded.
  // Top is the larger y: 49.3832 against 24.54514 for the bottom.
  EXPECT_EQ(got.extent.left, -124.73415);
  EXPECT_EQ(got.extent.bottom, 24.54514);
  EXPECT_EQ(got.extent.right, -66.94896);
  EXPECT_EQ(got.extent.top, 49.3832);
  ExpectSameAsShapelib(Sample("us_states.shp"), Sample("us_states.dbf"), got);
}

TEST_F(FilterRun, ShapesMadeWithShapelibsToolsKeepTheirPartsHolesAndTypes)
{
  const std::string base = (dir / "made").string();
  const std::string q = "'" + base + "'";
  struct Case {
    const char* type;
    const char* shapes[2];
    int recordType;
  } cases[] = {
      // an area with a hole, and a plain one
      {"polygon", {"0 0 0 10 10 10 10 0 0 0 + 2 2 4 2 4 4 2 4 2 2", "20 0 20 5 25 5 20 0"}, VKI_REC_POLYGON},
      // a line of two parts gives two records
      {"arc", {"0 0 1 1 2 0 + 5 5 6 6", "10 10 11 11"}, VKI_REC_POLYLINE},
      {"point", {"3 4", "5 6"}, VKI_REC_POINT},
  };
  for (const Case& c : cases) {
    // All cases use the same base name, so the files of the one before are removed first. For a
    // file that does not exist, as in the first round, remove returns false and does not throw.
    std::filesystem::remove(base + ".shp");
    std::filesystem::remove(base + ".shx");
    std::filesystem::remove(base + ".dbf");
    ASSERT_EQ(std::system(("shpcreate " + q + " " + c.type).c_str()), 0);
    for (const char* s : c.shapes)
      ASSERT_EQ(std::system(("shpadd " + q + " " + s).c_str()), 0);
    // A text field of 12, a number of width 6 with no decimals and one of width 9 with three. The
    // decimals make the difference between the integer and the real type expected further down.
    ASSERT_EQ(std::system(("dbfcreate " + q + " -s Name 12 -n Count 6 0 -n Share 9 3").c_str()), 0);
    ASSERT_EQ(std::system(("dbfadd " + q + " first 007 0.125").c_str()), 0);
    ASSERT_EQ(std::system(("dbfadd " + q + " second -12 7.5").c_str()), 0);
    // Declared inside the loop, so each case starts with no records.
    Collector got;
    ASSERT_EQ(RunFilter("lxf_shp.so", base + ".shp", got), VKI_RESULT_OK) << c.type;
    for (const Collected& r : got.records)
      EXPECT_EQ(r.type, c.recordType) << c.type;
    if (c.recordType == VKI_REC_POLYGON) {
      ExpectSameAsShapelib(base + ".shp", base + ".dbf", got);
      // The outer ring and its hole arrive as two rings of one record, not as two areas.
      EXPECT_EQ(got.records[0].rings, (std::vector<int>{5, 5}));
      EXPECT_EQ(got.records[0].attributeTypes,
                (std::vector<int>{VKI_ATTR_TEXT, VKI_ATTR_INTEGER, VKI_ATTR_REAL}));
      EXPECT_EQ(got.records[1].attributes[1].second, "-12");
    } else if (c.recordType == VKI_REC_POLYLINE) {
      // Three records from two shapes: the first line has two parts and the second has one.
      ASSERT_EQ(got.records.size(), 3u);
      EXPECT_EQ(got.records[0].xy, (std::vector<double>{0, 0, 1, 1, 2, 0}));
      EXPECT_EQ(got.records[1].xy, (std::vector<double>{5, 5, 6, 6}));
      // both parts carry the first row
      EXPECT_EQ(got.records[1].attributes[0].second, "first");
    } else {
      ASSERT_EQ(got.records.size(), 2u);
      EXPECT_EQ(got.records[1].xy, (std::vector<double>{5, 6}));
      // The filter passes on the cell's text. The table stores 7.5 with the field's three
      // decimals, so it comes back as 7.500.
      EXPECT_EQ(got.records[1].attributes[2].second, "7.500");
    }
  }
}

TEST_F(FilterRun, BoundaryTextRecordsOfEveryKind)
{
  // The number in a heading decides the kind: 1 is a point, 2 an ellipse by centre and radii, a
  // negative count a line, and larger counts an area whose count covers all its rings (7 = 4 + 3).
  // The text mixes CR LF, LF and lone CR line ends, so each has to end a line.
  const std::string path = WriteText("kinds.bna",
                                     "\"Lake, north\",\"L1\",7\r\n"       // outer ring, then an island
                                     "0,0\r\n10,0\r\n10,10\r\n0,0\r\n"    // ring 1 back at its start
                                     "2,2\r\n3,2\r\n2,2\r\n"              // ring 2
                                     "\"Road\",\"R1\",-3\n0,0\n5,5\n9,1\n"
                                     "\"Well\",\"W1\",1\r7,7\r"
                                     "\"Pond\",\"P1\",2\n4,4\n2,0\n"
                                     "\"Back\",\"B1\",8\n"                // islands with the return to
                                     "0,0\n4,0\n4,4\n0,0\n"               // the first vertex between them
                                     "1,1\n2,1\n1,1\n0,0\n"
                                     "\"Open\",\"O1\",3\n0,0\n1,0\n1,1\n");
  Collector got;
  ASSERT_EQ(RunFilter("lxf_bna.so", path, got), VKI_RESULT_OK);
  // The format has no field names, so the filter supplies these two for the heading's quoted
  // strings.
  EXPECT_EQ(got.names, (std::vector<std::string>{"Name 1", "Name 2"}));
  EXPECT_FALSE(got.headerFlags & VKI_HDR_EXTENT);  // known only at the end
  ASSERT_EQ(got.records.size(), 6u);
  EXPECT_EQ(got.records[0].type, VKI_REC_POLYGON);
  EXPECT_EQ(got.records[0].rings, (std::vector<int>{4, 3}));
  // The comma inside the quotes belongs to the name and does not separate fields.
  EXPECT_EQ(got.records[0].primary, "Lake, north");
  EXPECT_EQ(got.records[0].secondary, "L1");
  EXPECT_EQ(got.records[0].attributes[0], (std::pair<std::string, std::string>{"Name 1", "Lake, north"}));
  EXPECT_EQ(got.records[1].type, VKI_REC_POLYLINE);
  EXPECT_EQ(got.records[1].xy, (std::vector<double>{0, 0, 5, 5, 9, 1}));
  EXPECT_EQ(got.records[2].type, VKI_REC_POINT);
  EXPECT_EQ(got.records[2].xy, (std::vector<double>{7, 7}));
  EXPECT_EQ(got.records[3].type, VKI_REC_ELLIPSE);
  // Centre 4,4 and radius 2 give left 4 - 2, top 4 + 2, right 4 + 2 and bottom 4 - 2.
  EXPECT_EQ(got.records[3].xy, (std::vector<double>{2, 6, 6, 2}));  // y radius 0: a circle of radius 2
  EXPECT_EQ(got.records[4].rings, (std::vector<int>{4, 3}));  // the return to the first vertex is no ring
  EXPECT_EQ(got.records[5].rings, (std::vector<int>{3}));     // an open ring stays for the program to close
}

TEST_F(FilterRun, BlankingRunsOfEveryKind)
{
  // the digitized form ("%d 1" and "x, y" lines) and headers with names
  const std::string path = WriteText("runs.bln",
                                     "5 1\r\n0, 0\r\n4, 0\r\n4, 4\r\n0, 4\r\n0, 0\r\n"
                                     "3,1,\"Road 7\"\n1.5,2\n2.5,3\n4,-1e1\n"
                                     "1 1\n9 9\n"
                                     "4 0 \"Fence\"\n0 0\n1 0\n1 1\n0 1\n");
  Collector got;
  ASSERT_EQ(RunFilter("lxf_bln.so", path, got), VKI_RESULT_OK);
  EXPECT_TRUE(got.sawEnd);
  ASSERT_EQ(got.records.size(), 4u);
  // The vertices decide the kind: five with the last equal to the first make an area, three open
  // ones a line, a single one a point. The second number is 1 in all three of these headings, so
  // it does not choose the kind.
  EXPECT_EQ(got.records[0].type, VKI_REC_POLYGON);
  EXPECT_EQ(got.records[0].rings, std::vector<int>{5});
  EXPECT_EQ(got.records[1].type, VKI_REC_POLYLINE);
  EXPECT_EQ(got.records[1].xy, (std::vector<double>{1.5, 2, 2.5, 3, 4, -10}));
  EXPECT_EQ(got.records[1].attributes[0].second, "Road 7");
  EXPECT_EQ(got.records[2].type, VKI_REC_POINT);
  EXPECT_EQ(got.records[3].type, VKI_REC_POLYLINE);  // four vertices that do not close
}

TEST_F(ImportFixture, BlankingFileBecomesAreasAndCurvesOfTheLayer)
{
  // This goes through the whole import instead of the filter alone, so the closed run has to end
  // as an area and the open one as a curve, each with the name from its heading as its primary id.
  const std::string path =
      WriteText("two.bln", "5 1 \"A\"\n0,0\n4,0\n4,4\n0,4\n0,0\n2 1 \"B\"\n0,0\n4,4\n");
  ASSERT_EQ(Import(OneFile(path)), 1) << ::testing::PrintToString(MessageIds());
  ASSERT_EQ(Areas().size(), 1u);
  ASSERT_EQ(Curves().size(), 1u);
  EXPECT_EQ(Pid(Areas()[0]), "A");
  EXPECT_EQ(Pid(Curves()[0]), "B");
}

namespace {

// An interchange file and its table, laid out from the format's public
// description: a region with an island and styles, a polyline of two
// parts, a point, an object without graphic and a line.
const char kMif[] =
    "Version 300\r\n"
    "Charset \"WindowsLatin1\"\r\n"
    "Delimiter \",\"\r\n"
    "CoordSys Earth Projection 1, 104\r\n"
    "Columns 3\r\n"
    "  Name Char(20)\r\n"
    "  Pop Integer\r\n"
    "  Share Decimal(6,2)\r\n"
    "Data\r\n"
    "\r\n"
    "Region 2\r\n  5\r\n0 0\r\n10 0\r\n10 10\r\n0 10\r\n0 0\r\n  4\r\n2 2\r\n3 2\r\n2 3\r\n2 2\r\n"
    "    Pen (1,2,255)\r\n"
    "    Brush (2,16711680,16777215)\r\n"
    "    Center 5 5\r\n"
    "Pline Multiple 2\r\n  2\r\n0 0 1 1\r\n  3\r\n5 5\r\n6 6\r\n7 5\r\n"
    "    Pen (2,2,0)\r\n"
    "Point 3 4\r\n"
    "    Symbol (35,0,12)\r\n"
    "None\r\n"
    "Line 0 0 5 5\r\n";
// Rows belong to objects by position, so the object without graphic has a row too; dropping it
// would give the last line the wrong cells. A doubled quote inside a quoted cell stands for one
// quote.
const char kMid[] =
    "\"Lake, big\",120,0.5\r\n"
    "\"Road\",0,1.25\r\n"
    "\"Well\",7,\r\n"
    "\"Nothing\",,\r\n"
    "\"Path \"\"7\"\"\",3,2\r\n";

}  // namespace

TEST_F(FilterRun, InterchangeObjectsWithTheirRowsAndStyles)
{
  const std::string path = WriteText("map.mif", kMif);
  // The table is found by its name beside the .mif, so it has to share the base name and be
  // written before the filter runs.
  WriteText("map.mid", kMid);
  Collector got;
  ASSERT_EQ(RunFilter("lxf_mif.so", path, got), VKI_RESULT_OK);
  EXPECT_TRUE(got.sawEnd);
  EXPECT_EQ(got.projectionType, 0);
  EXPECT_EQ(got.names, (std::vector<std::string>{"Name", "Pop", "Share"}));
  // One region, two parts of the polyline, one point and one line; the object without graphic
  // gives no record but still uses up its row.
  ASSERT_EQ(got.records.size(), 5u);
  EXPECT_EQ(got.records[0].type, VKI_REC_POLYGON);
  EXPECT_EQ(got.records[0].rings, (std::vector<int>{5, 4}));
  EXPECT_EQ(got.records[0].attributes[0].second, "Lake, big");
  EXPECT_EQ(got.records[0].attributeTypes, (std::vector<int>{VKI_ATTR_TEXT, VKI_ATTR_INTEGER, VKI_ATTR_REAL}));
  EXPECT_EQ(got.records[1].type, VKI_REC_POLYLINE);
  EXPECT_EQ(got.records[1].xy, (std::vector<double>{0, 0, 1, 1}));
  EXPECT_EQ(got.records[2].xy, (std::vector<double>{5, 5, 6, 6, 7, 5}));
  // Both parts of the polyline carry the polyline's single row, and the following row goes to the
  // point.
  EXPECT_EQ(got.records[2].attributes[0].second, "Road");
  EXPECT_EQ(got.records[3].type, VKI_REC_POINT);
  EXPECT_EQ(got.records[3].attributes[0].second, "Well");
  EXPECT_EQ(got.records[3].attributes[2].second, "");  // an empty cell
  EXPECT_EQ(got.records[4].xy, (std::vector<double>{0, 0, 5, 5}));
  EXPECT_EQ(got.records[4].attributes[0].second, "Path \"7\"");
}

TEST_F(ImportFixture, InterchangeStylesReachTheArea)
{
  const std::string path = WriteText("styled.mif", kMif);
  WriteText("styled.mid", kMid);
  ASSERT_EQ(Import(OneFile(path)), 1) << ::testing::PrintToString(MessageIds());
  ASSERT_EQ(Areas().size(), 1u);
  // The two parts of the polyline and the single line; the point is not a curve.
  EXPECT_EQ(Curves().size(), 3u);
  DL_Area* lake = Areas()[0];
  EXPECT_EQ(lake->m_nRings, 2);
  // The file writes a colour as one number with red in the high byte, so 255 is pure blue and the
  // brush's 16711680, which is 255 * 65536, is pure red. RGB keeps red in the low byte, so the
  // order has to be turned round on the way.
  EXPECT_EQ(lake->m_line.color, RGB(0, 0, 255));
  EXPECT_EQ(lake->m_fill.fgColor, RGB(255, 0, 0));
  EXPECT_EQ(lake->m_fill.pattern, vkc::FP_SOLID);
  // The first column becomes the primary id and the second the secondary, so the number 120
  // arrives as text.
  EXPECT_EQ(Pid(lake), "Lake, big");
  EXPECT_EQ(Sid(lake), "120");
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);
}

namespace {

// A polygon line gives the number of rings, the vertices of each and then all pairs: 2, then 5 and
// 4, then nine pairs. VALUES, ID, PEN and BRUSH belong to the object above them, while LAYER
// applies to the objects after it.
const char kVki[] =
    "VKI 1\n"
    "# every record kind once\n"
    "DESCRIPTION \"All kinds\"\n"
    "PROJECTION LATLON\n"
    "NAMES \"FIPS\" \"Name\"\n"
    "DATA\n"
    "POLYGON 2 5 4  -100 40 -99 40 -99 41 -100 41 -100 40\n"
    "  -99.8 40.2 -99.6 40.2 -99.6 40.4 -99.8 40.2\n"
    "  VALUES \"20001\" \"Allen\"\n"
    "  PEN 0 0 255 0 0\n"
    "  BRUSH 1 255 240 200 255 255 255\n"
    "LAYER \"Roads\"\n"
    "POLYLINE 3 -100 40.5\n -99.5 40.6\n -99 40.4\n  ID \"US-50\" \"\"\n"
    "ZLEVEL 12.5\n"
    "POINT -99.5 40.5\n"
    "TEXT -99.5 40.7 0.1 30 \"Arial\" \"Allen County\"\n"
    "ELLIPSE -99.9 40.9 -99.7 40.8 0\n"
    "RECT -99.9 40.9 -99.7 40.8 15\n"
    "ROUNDRECT -99.9 40.9 -99.7 40.8 0 0.01\n"
    "ARC -100 41 -99 40 -99 40.5 -99.5 41\n"
    "PIE -100 41 -99 40 -99 40.5 -99.5 41\n"
    "CHORD -100 41 -99 40 -99 40.5 -99.5 41\n"
    "END\n";

}  // namespace

TEST_F(FilterRun, InterchangeTextCarriesEveryRecordKind)
{
  const std::string path = WriteText("all.vki", kVki);
  Collector got;
  ASSERT_EQ(RunFilter("lxf_vki.so", path, got), VKI_RESULT_OK);
  EXPECT_TRUE(got.sawEnd);
  EXPECT_EQ(got.projectionType, 0);
  EXPECT_EQ(got.names, (std::vector<std::string>{"FIPS", "Name"}));
  std::vector<int> types;
  for (const Collected& c : got.records)
    types.push_back(c.type);
  // Twelve records: the ids, values and styles travel inside the object they follow, but a layer
  // name and a z level are records of their own.
  EXPECT_EQ(types, (std::vector<int>{VKI_REC_POLYGON, VKI_REC_LAYER_NAME, VKI_REC_POLYLINE, VKI_REC_ZLEVEL,
                                     VKI_REC_POINT, VKI_REC_TEXT, VKI_REC_ELLIPSE, VKI_REC_RECTANGLE,
                                     VKI_REC_ROUNDRECT, VKI_REC_ARC, VKI_REC_PIE, VKI_REC_CHORD}));
  EXPECT_EQ(got.records[0].rings, (std::vector<int>{5, 4}));
  EXPECT_EQ(got.records[0].attributes[1], (std::pair<std::string, std::string>{"Name", "Allen"}));
  // The polyline's vertices are spread over several lines in the file; line breaks do not end the
  // list before its stated count.
  EXPECT_EQ(got.records[2].xy, (std::vector<double>{-100, 40.5, -99.5, 40.6, -99, 40.4}));
}

TEST_F(ImportFixture, InterchangeTextGivesAreasAndCurvesInTheirLayers)
{
  const std::string path = WriteText("all.vki", kVki);
  ASSERT_EQ(Import(OneFile(path)), 1) << ::testing::PrintToString(MessageIds());
  // the county, the pie and the chord
  ASSERT_EQ(Areas().size(), 3u);
  DL_Area* county = Areas()[0];
  // VALUES gives the ids in the order of NAMES: the first value is the primary id and the second
  // the secondary.
  EXPECT_EQ(Pid(county), "20001");
  EXPECT_EQ(Sid(county), "Allen");
  EXPECT_EQ(county->m_nRings, 2);
  EXPECT_EQ(county->m_line.color, RGB(0, 0, 255));
  EXPECT_EQ(county->m_fill.fgColor, RGB(255, 240, 200));
  PlotLayer* roads = doc->m_layers.FindByName("Roads");
  ASSERT_NE(roads, nullptr);
  ASSERT_EQ(Curves().size(), 2u);  // the road and the arc
  // The road stands after the LAYER line, so it must lie in that layer's list.
  EXPECT_EQ(Curves()[0]->m_pList, roads->GetDisplayList());
  // The program turns the arc into a curve of a fixed number of points.
  EXPECT_EQ(Curves()[1]->GetVertexCount(), 300);
  EXPECT_EQ(Areas()[1]->m_nVertices, 300 + 1);  // the pie: centre, 299 arc points, closed
  EXPECT_EQ(Areas()[2]->m_nVertices, 300 + 1);  // the chord: 300 arc points, closed
  // The last layer the file named is left as the active one.
  EXPECT_EQ(doc->GetActiveLayer(), roads);
  // the file's extent was measured in an extent pass
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);
}

namespace {

// A drawing exchange file laid out from the format's public description:
// group code and value lines, an ENTITIES section of a line, a closed
// lightweight polyline, a point and an arc on two layers.
std::string Dxf(bool withEnd)
{
  // Code and value alternate, and each string becomes a line of its own, so the list must keep an
  // even length. The array form matters too, as the count below comes from sizeof.
  const char* groups[] = {
      "0", "SECTION", "2", "ENTITIES",
      "0", "LINE", "8", "Roads", "10", "0.0", "20", "0.0", "30", "0.0", "11", "10.0", "21", "5.0", "31", "0.0",
      "0", "LWPOLYLINE", "8", "Parcels", "90", "4", "70", "1",
      "10", "0", "20", "0", "10", "4", "20", "0", "10", "4", "20", "4", "10", "0", "20", "4",
      "0", "POINT", "8", "Parcels", "10", "2", "20", "2", "30", "0",
      "0", "ARC", "8", "Roads", "10", "0", "20", "0", "30", "0", "40", "1", "50", "0", "51", "90",
      "0", "ENDSEC", "0", "EOF"};
  std::string out;
  // Leaving off the last 12 strings removes six whole pairs: the two at the end of the file and
  // the arc's 51, 50, 40 and 30. The text then stops inside the arc, after its centre's y, with
  // neither radius nor end marks.
  const size_t n = sizeof groups / sizeof groups[0] - (withEnd ? 0 : 12);
  for (size_t i = 0; i < n; ++i)
    out += std::string(groups[i]) + "\r\n";
  return out;
}

// The drawing of Dxf(true) with one group's value put in place of another:
// the value that follows the first `code` line after the entity `entity`.
std::string DxfWith(const std::string& entity, const std::string& code, const std::string& value)
{
  std::string out = Dxf(true);
  // Finds the first line ending in the entity's name. LINE would also match the end of LWPOLYLINE,
  // but the plain line stands earlier in the drawing. The entity and the code have to occur in the
  // text.
  size_t at = out.find(entity + "\r\n");
  // Skips the code and the line breaks on both sides of it: for code 90 that is 2 + 4 characters,
  // which leads to the first character of the value.
  at = out.find("\r\n" + code + "\r\n", at) + code.size() + 4;
  const size_t end = out.find("\r\n", at);
  // Only the value's text is replaced, and the new one may hold line breaks itself. That is how a
  // test slips in an extra group whose code is a word.
  return out.replace(at, end - at, value);
}

}  // namespace

TEST_F(FilterRun, DrawingExchangeEntitiesOnTheirLayers)
{
  const std::string path = WriteText("plan.dxf", Dxf(true));
  Collector got;
  ASSERT_EQ(RunFilter("lxf_dxf.so", path, got), VKI_RESULT_OK);
  EXPECT_TRUE(got.sawEnd);
  std::vector<int> types;
  for (const Collected& c : got.records)
    types.push_back(c.type);
  // A layer name is sent whenever the layer changes: Roads, Parcels for two entities in a row,
  // then Roads again for the arc.
  EXPECT_EQ(types, (std::vector<int>{VKI_REC_LAYER_NAME, VKI_REC_POLYLINE, VKI_REC_LAYER_NAME, VKI_REC_POLYGON,
                                     VKI_REC_POINT, VKI_REC_LAYER_NAME, VKI_REC_ARC}));
  EXPECT_EQ(got.records[1].xy, (std::vector<double>{0, 0, 10, 5}));
  // The polyline's closed flag makes it a polygon, but the filter sends the four vertices as they
  // stand, without repeating the first.
  EXPECT_EQ(got.records[3].xy, (std::vector<double>{0, 0, 4, 0, 4, 4, 0, 4}));
}

TEST_F(ImportFixture, DrawingExchangeLayersBecomeLayers)
{
  const std::string path = WriteText("plan.dxf", Dxf(true));
  ASSERT_EQ(Import(OneFile(path)), 1) << ::testing::PrintToString(MessageIds());
  PlotLayer* roads = doc->m_layers.FindByName("Roads");
  PlotLayer* parcels = doc->m_layers.FindByName("Parcels");
  ASSERT_TRUE(roads && parcels);
  ASSERT_EQ(Areas().size(), 1u);
  EXPECT_EQ(Areas()[0]->m_pList, parcels->GetDisplayList());
  EXPECT_EQ(Areas()[0]->m_nVertices, 5);  // closed by the program
  ASSERT_EQ(Curves().size(), 2u);
  EXPECT_EQ(Curves()[1]->GetVertexCount(), 300);  // the arc
  // The file returns to Roads for the arc. Both curves must be in the same list, so the second
  // mention has to find the existing layer.
  for (DL_Curve* c : Curves())
    EXPECT_EQ(c->m_pList, roads->GetDisplayList());
}

TEST_F(ImportFixture, BadFilesGiveOneClearMessageAndNothingElse)
{
  // Puts a sample file into the test's directory under a new name and returns its full path; an
  // earlier copy of that name is overwritten.
  auto copy = [&](const char* from, const std::string& to) {
    std::filesystem::copy_file(Sample(from), dir / to, std::filesystem::copy_options::overwrite_existing);
    return (dir / to).string();
  };
  // a .shp cut in its middle
  std::string cut = copy("us_states.shp", "cut.shp");
  // The index and the table are copied whole, so the shortened .shp is the only thing wrong with
  // this set.
  copy("us_states.shx", "cut.shx");
  copy("us_states.dbf", "cut.dbf");
  std::filesystem::resize_file(cut, 40000);
  // an index cut short
  std::string shortIndex = copy("us_states.shp", "shortshx.shp");
  copy("us_states.shx", "shortshx.shx");
  copy("us_states.dbf", "shortshx.dbf");
  // A shapefile index has a header of 100 bytes, so at 50 not even the header is complete.
  std::filesystem::resize_file(dir / "shortshx.shx", 50);
  // a table with fewer rows than shapes
  std::string fewer = copy("us_states.shp", "fewer.shp");
  copy("us_states.shx", "fewer.shx");
  ASSERT_EQ(std::system(("dbfcreate '" + (dir / "fewer").string() + "' -s PID 4").c_str()), 0);
  ASSERT_EQ(std::system(("dbfadd '" + (dir / "fewer").string() + "' AL").c_str()), 0);
  // the sample's three files, one of them cut or with bytes written over
  auto damaged = [&](const std::string& name, const char* ext, long cutTo, long at, const std::string& bytes) {
    // Each damaged set starts from fresh copies of all three files, and only the one with the
    // given extension is changed afterwards.
    for (const char* e : {"shp", "shx", "dbf"})
      copy((std::string("us_states.") + e).c_str(), name + "." + e);
    const std::filesystem::path file = dir / (name + "." + ext);
    // A cutTo of 0 keeps the file's length, and empty bytes write nothing, so a case can use
    // either change alone.
    if (cutTo > 0)
      std::filesystem::resize_file(file, cutTo);
    if (!bytes.empty()) {
      // Opening for reading as well as writing keeps the contents; for writing alone the stream
      // would empty the file. Binary mode keeps the bytes as given.
      std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(at);
      f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return (dir / (name + ".shp")).string();
  };
  const long dbfSize = static_cast<long>(std::filesystem::file_size(Sample("us_states.dbf")));
  // vertices that cannot be coordinates: not a number, infinite, far past
  // any system (with no .prj), past the poles of a geographic one
  auto shape = [&](const std::string& name, const std::string& vertices, bool geographic) {
    // A sound triangle comes first and the bad shape second, so the import meets a usable area
    // before the fault and must still leave none behind. The commands are joined with &&, so a
    // tool that fails stops the chain and fails the expectation.
    const std::string base = (dir / name).string();
    EXPECT_EQ(std::system(("shpcreate '" + base + "' polygon && shpadd '" + base + "' 0 0 1 0 1 1 0 0 && shpadd '" +
                           base + "' " + vertices)
                              .c_str()),
              0);
    // The .prj makes the coordinates degrees; only then is a y of 95 out of range.
    if (geographic)
      WriteText(name + ".prj", "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]],"
                               "PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]");
    return base + ".shp";
  };
  struct Case {
    std::string path;
    // The message ids in the order they are shown. An entry that gives only a path expects the
    // single 5101.
    std::vector<int> messages = {5101};
  } cases[] = {
      {shape("nan", "0 0 1 0 1 nan 0 0", false)},
      {shape("inf", "0 0 inf 0 1 1 0 0", false)},
      {shape("far", "0 0 1 0 1 1e19 0 0", false)},
      // (its header's bounds are asked about first, as any such header's)
      {shape("pole", "0 0 1 0 1 95 0 0", true), {5126, 5101}},
      {cut},
      {shortIndex},
      {fewer},
      // a table cut inside a record, one whose record count or record length
      // says more than the file holds, a field wider than its record, a record whose header states a length
      // the index does not give it (once imported as far as they went, with
      // no message)
      {damaged("cutdbf", "dbf", dbfSize - 40, 0, "")},
      {damaged("dbfcount", "dbf", 0, 4, std::string("\x40\x42\x0f\x00", 4))},
      {damaged("dbfreclen", "dbf", 0, 10, std::string("\x00\x80", 2))},
      {damaged("fieldwidth", "dbf", 0, 32 + 16, std::string("\xfe", 1))},
      {damaged("reclen", "shp", 0, 104, std::string("\x7f\xff\xff\xff", 4))},
      {WriteText("count.bna", "\"A\",\"B\",abc\n0,0\n")},
      {WriteText("zero.bna", "\"A\",\"B\",0\n")},
      {WriteText("minusone.bna", "\"A\",\"B\",-1\n0,0\n")},
      {WriteText("huge.bna", "\"A\",\"B\",999999999\n0,0\n1,1\n")},
      {WriteText("cutbna.bna", "\"A\",\"B\",5\n0,0\n1,0\n1,1\n")},
      {WriteText("vertex.bna", "\"A\",\"B\",3\n0,0\n1,x\n1,1\n")},
      {WriteText("noquote.bna", "\"A,5\n0,0\n")},
      {WriteText("cutregion.mif", "Version 300\nColumns 0\nData\nRegion 1\n 5\n0 0\n1 0\n")},
      {WriteText("count.mif", "Version 300\nColumns 0\nData\nPline x\n0 0\n1 1\n")},
      {WriteText("nodata.mif", "Version 300\nColumns 1\n")},
      {WriteText("pen.mif", "Version 300\nColumns 0\nData\nLine 0 0 1 1\nPen (1,2\n")},
      {(WriteText("fewer.mid", "\"a\"\n"),
        WriteText("fewer.mif", "Version 300\nColumns 1\n N Char(5)\nData\nLine 0 0 1 1\nLine 2 2 3 3\n"))},
      {WriteText("noend.vki", "VKI 1\nDATA\nPOLYGON 1 4 0 0 1 0 0 1 0 0\n")},
      {WriteText("version.vki", "VKI 2\nDATA\nEND\n")},
      {WriteText("word.vki", "VKI 1\nDATA\nPOLYGON 1 4 0 0 1 0 0 1 0 0\nSQUARE 1\nEND\n")},
      {WriteText("pen.vki", "VKI 1\nDATA\nPOLYGON 1 4 0 0 1 0 0 1 0 0\nPEN 0 0 0 9 1\nEND\n")},
      {WriteText("rings.vki", "VKI 1\nDATA\nPOLYGON 0\nEND\n")},
      {WriteText("cut.dxf", Dxf(false))},
      // counts dxflib would size its arrays by, lines longer than its reader
      // takes, numbers that are not numbers
      {WriteText("hugecount.dxf", DxfWith("LWPOLYLINE", "90", "99999999999"))},
      {WriteText("maxcount.dxf", DxfWith("LWPOLYLINE", "90", "2147483647"))},
      {WriteText("negcount.dxf", DxfWith("LWPOLYLINE", "90", "-4"))},
      {WriteText("fewer.dxf", DxfWith("LWPOLYLINE", "90", "3"))},
      {WriteText("longline.dxf", DxfWith("POINT", "8", std::string(1024, 'P')))},
      {WriteText("crlines.dxf", [] {
         // Every LF becomes a CR and one LF is put at the very end, so a reader that splits at LF
         // gets the whole drawing as one line.
         std::string t = Dxf(true);
         for (char& c : t)
           if (c == '\n')
             c = '\r';
         return t + "\n";
       }())},
      {WriteText("nan.dxf", DxfWith("POINT", "10", "nan"))},
      {WriteText("inf.dxf", DxfWith("LINE", "21", "-inf"))},
      {WriteText("word.dxf", DxfWith("ARC", "40", "one"))},
      {WriteText("utf8.dxf", DxfWith("ARC", "50", "4\xff"))},
      {WriteText("flags.dxf", DxfWith("LWPOLYLINE", "70", "1.5"))},
      {WriteText("code.dxf", DxfWith("POINT", "8", "Parcels\r\nten\r\n1"))},
      {WriteText("count.bln", "x 1\n0,0\n")},
      {WriteText("zero.bln", "0 1\n")},
      {WriteText("cut.bln", "5 1\n0,0\n1,1\n")},
      {WriteText("vertex.bln", "2 1\n0,0\n1;1\n")},
  };
  // All files were already written while the table was being built, so their names must differ in
  // the base or the extension.
  for (const Case& c : cases) {
    // Messages of the case before are dropped, so the comparison below sees those of this import
    // alone and a second or repeated message fails it.
    ui.dialogs.clear();
    EXPECT_EQ(Import(OneFile(c.path)), 0) << c.path;
    EXPECT_EQ(MessageIds(), c.messages) << c.path;
    // Nothing may stay from the part read before the fault. The cases share one document, so an
    // area left behind would also fail those that follow.
    EXPECT_TRUE(Areas().empty()) << c.path;
  }
}
