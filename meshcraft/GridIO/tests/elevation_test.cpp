// The read-only elevation formats against hand-made fixtures, windows for
// every reader, and bad input.
#include <cstring>

#include "meshcraft/GrdFile.h"
#include "meshcraft/GridIO/ElevationModels.h"
#include "meshcraft/GridIO/GridIOUtil.h"
#include "meshcraft/GridIO/Iso8211.h"
#include "meshcraft/GridIO/tests/gridio_support.h"

using namespace gridio_test;
using grd::CGrid;

namespace {

// Runs the readers of the elevation formats and of three grid formats over small fixtures and
// checks nodes, limits, info text and message ids. Whole files go in through ImportGrid, which
// finds the reader itself, while some tests call the number, field and record decoders directly.
// Where a test declares a ScopedRecorder, messages pile up in it, so tests that expect errors look
// at the last one or clear the events between cases. Faulty files are made by editing fixture
// bytes at fixed offsets and writing them into a TempDir. Grid row 0 is the southern edge,
// whatever order a file keeps.
constexpr double B = kBlank;

// Row 0 of the list is the row at yMin, so a list reads from south to north. A failed size check
// leaves only this helper; the calling test goes on.
void ExpectRows(const CGrid& g, const std::vector<std::vector<double>>& rows) {
  ASSERT_EQ(g.GetNRow(), static_cast<int>(rows.size()));
  for (int r = 0; r < g.GetNRow(); ++r) {
    ASSERT_EQ(g.GetNCol(), static_cast<int>(rows[r].size()));
    for (int c = 0; c < g.GetNCol(); ++c) {
      if (rows[r][c] == B)
        EXPECT_TRUE(g.IsBlanked(r, c)) << r << "," << c;
      else
        EXPECT_EQ(g.GetNode(r, c), rows[r][c]) << r << "," << c;
    }
  }
}

TEST(UsgsDem, LatticeVoidsAndProfilesFromSouth) {
  grdtest::ScopedRecorder rec;
  std::string path = Fixture("quad.dem");
  ASSERT_EQ(grd::GetGridFileType(path.c_str()), 4);
  CGrid g;
  ASSERT_TRUE(grd::ImportGrid(g, path.c_str(), nullptr));
  // The file gives arc-seconds and the grid holds degrees: -360000 / 3600 = -100 and 144000 / 3600
  // = 40. Two column steps of 1800 and three row steps of 1200 both make 3600 arc-seconds, one
  // degree, which leads to -99 and 41.
  EXPECT_EQ(g.GetXMin(), -100);
  EXPECT_EQ(g.GetXMax(), -99);
  EXPECT_EQ(g.GetYMin(), 40);
  EXPECT_EQ(g.GetYMax(), 41);
  EXPECT_EQ(g.GetZMin(), 100);  // the A record's, written with a small d
  EXPECT_EQ(g.GetZMax(), 340);
  // Column 1 starts one row up; column 2 starts below yMin (its first value
  // is dropped) and adds its datum of 10.
  ExpectRows(g, {{100, B, 310}, {110, 200, 320}, {B, B, 330}, {130, 220, 340}});
  std::string text;
  ASSERT_TRUE(grd::GetGridInfo(path.c_str(), text));
  EXPECT_NE(text.find("Name:\tHANDMADE TEST QUADRANGLE\r\n\r\nSize:\t4 rows x 3 columns\r\n"
                      "Spacing:\tX=1800 arc-seconds,   Y=1200 arc-seconds,   Z=1 meters\r\n"
                      "Projection:\tLatitude/Longitude\r\nZone:\t0\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Level\tDEM-1\r\nPattern:\tRegular\r\n"), std::string::npos);
  EXPECT_NE(text.find("SW Corner:\t-360000, 144000\r\n"), std::string::npos);
  EXPECT_TRUE(rec->Errors().empty());
}

TEST(UsgsDem, RecognitionAndFixedFields) {
  grdtest::TempDir dir;
  std::string dem = ReadAll(Fixture("quad.dem"));
  struct Case {
    int offset;
    const char* field;
    bool recognised;
  } cases[] = {{144, "     1", true}, {144, "     0", false}, {144, "     4", false}, {150, "     3", false},
               {528, "     4", false}, {528, "    -1", false}, {540, "     5", false}, {528, "     2", true}};
  // Each case overwrites one six-character field in a fresh copy of the good file. The values are
  // padded to six characters, so the other fields keep their places.
  for (const Case& c : cases) {
    std::string b = dem;
    b.replace(c.offset, 6, c.field);
    std::string path = dir.File("d.dem");
    grdtest::WriteBytes(path, b);
    EXPECT_EQ(grd::IsUsgsDemFile(path.c_str()), c.recognised) << c.offset << c.field;
  }
  // The column count fills bytes 858 to 863, counted from 0, so a file of 863 bytes lacks its last
  // character.
  std::string path = dir.File("short.dem");
  grdtest::WriteBytes(path, dem.substr(0, 863));
  EXPECT_FALSE(grd::IsUsgsDemFile(path.c_str()));

  // Two numbers of 24 characters, then 24 blanks and two letters. The reads below take their
  // widths from one stream in turn, so their order decides which field each one sees.
  grdtest::WriteBytes(path, "   1.234567890123456D+03   1.234567890123456d+03                        ab");
  grd::CGrdStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), grd::GRD_FILE_READ | grd::GRD_FILE_BINARY));
  grd::CharStream in(f.GetStream(), path.c_str(), 0);
  double v = 0;
  int i = 0;
  EXPECT_TRUE(grd::ReadFixedDouble(in, 24, v));
  EXPECT_EQ(v, 1234.567890123456);
  EXPECT_TRUE(grd::ReadFixedDouble(in, 24, v));
  EXPECT_EQ(v, 1234.567890123456);
  EXPECT_FALSE(grd::ReadFixedInt(in, 24, i));  // blanks only
  char buffer[16];
  EXPECT_FALSE(grd::ReadFixedField(in, buffer, 6));  // past the end: the part read, trimmed
  EXPECT_STREQ(buffer, "ab");
}

TEST(Dted, SignMagnitudeElevationsAndColumnsFromWest) {
  grdtest::ScopedRecorder rec;
  std::string path = Fixture("cell.dt1");
  ASSERT_EQ(grd::GetGridFileType(path.c_str()), 8);
  // The high byte comes first; its top bit is the sign and the other 15 bits are the magnitude.
  // 0x80 0x64 is therefore -100, where two's complement would give -32668, and 0x01 0xF4 is 256 +
  // 244 = 500.
  EXPECT_EQ(grd::DecodeDtedElevation(0xFF, 0xFF), -32767);  // the void
  EXPECT_EQ(grd::DecodeDtedElevation(0x80, 0x01), -1);
  EXPECT_EQ(grd::DecodeDtedElevation(0x80, 0x64), -100);
  EXPECT_EQ(grd::DecodeDtedElevation(0x01, 0xF4), 500);
  CGrid g;
  ASSERT_TRUE(grd::ImportGrid(g, path.c_str(), nullptr));
  EXPECT_EQ(g.GetXMin(), -5);
  EXPECT_EQ(g.GetXMax(), -4.5);
  EXPECT_EQ(g.GetYMin(), 40);
  EXPECT_EQ(g.GetYMax(), 41);
  // 32767 in the last row is a real height, the largest magnitude 15 bits can hold. Only its
  // negative is the void, so a test on the magnitude alone would blank this node.
  ExpectRows(g, {{500, -1, 1000}, {510, -100, 1001}, {B, 0, 1002}, {530, 1, 1003}, {540, 2, 32767}});
  // Had the void counted as a height, the minimum would be -32767.
  EXPECT_EQ(g.GetZMin(), -100);
  CGrid h;
  ASSERT_TRUE(grd::ImportGridHeader(h, path.c_str()));
  EXPECT_EQ(h.GetZMin(), -100);
  EXPECT_EQ(h.GetZMax(), 32767);
  std::string text;
  ASSERT_TRUE(grd::GetGridInfo(path.c_str(), text));
  EXPECT_NE(text.find("Spacing:\tX=900 seconds\tY=900 seconds\r\nxMin:\t-5 deg\txMax:\t-4.5 deg\r\n"), std::string::npos);
  EXPECT_NE(text.find("Security Class: \tUnclassified\r\nProduct Level: \tDTED1\r\nVertical datum: \tMSL\r\n"),
            std::string::npos);
  EXPECT_TRUE(rec->Errors().empty());
}

TEST(Dted, SpacingAndHemispheres) {
  grdtest::ScopedRecorder rec;
  grdtest::TempDir dir;
  std::string b = ReadAll(Fixture("cell.dt1"));
  std::string path = dir.File("c.dt1");
  std::string off = b;
  // The field holds tenths of an arc-second, so 9001 means 900.1 seconds. The one-degree side of
  // 3600 seconds is then no whole number of steps.
  off.replace(353, 4, "9001");
  grdtest::WriteBytes(path, off);
  CGrid g;
  EXPECT_FALSE(grd::ImportGrid(g, path.c_str(), nullptr));
  ASSERT_FALSE(rec->Errors().empty());
  EXPECT_EQ(rec->Errors().back().id, 25070);
  EXPECT_NE(rec->Errors().back().text.find("'nodal spacing'"), std::string::npos);
  std::string lower = b;
  for (int o : {290, 305, 320, 335}) lower[o] = 'n';  // latitude letters stay north
  for (int o : {298, 313, 328, 343}) lower[o] = 'w';
  grdtest::WriteBytes(path, lower);
  ASSERT_TRUE(grd::ImportGrid(g, path.c_str(), nullptr));
  EXPECT_EQ(g.GetXMin(), -5);
  std::string south = b;
  for (int o : {290, 305, 320, 335}) south[o] = 's';
  // South of the equator the larger latitude number lies lower, so the two southern corners take
  // 41 and the two northern ones 40. With the sign applied, yMin is still the smaller limit.
  south.replace(284, 2, "41"), south.replace(329, 2, "41"), south.replace(299, 2, "40"), south.replace(314, 2, "40");
  grdtest::WriteBytes(path, south);
  // The grid already holds nodes read from this path, so the new limits can only come from reading
  // the rewritten file again.
  ASSERT_TRUE(grd::ImportGrid(g, path.c_str(), nullptr));
  EXPECT_EQ(g.GetYMin(), -41);
  EXPECT_EQ(g.GetYMax(), -40);
}

TEST(Gtopo30, TileOfThreeFilesNorthRowFirst) {
  grdtest::ScopedRecorder rec;
  std::string path = Fixture("gtopo30/W020N40.DEM");
  ASSERT_EQ(grd::GetGridFileType(path.c_str()), 5);
  CGrid h;
  // A tile need not be named by its .DEM file; the header is reached here through the .STX name.
  ASSERT_TRUE(grd::ImportGridHeader(h, Fixture("gtopo30/W020N40.STX").c_str()));
  EXPECT_EQ(h.GetZMin(), -103);  // the tile table, not the statistics
  EXPECT_EQ(h.GetZMax(), 300);
  CGrid g;
  ASSERT_TRUE(grd::ImportGrid(g, path.c_str(), nullptr));
  ExpectRows(g, {{-50, 90, 80, 70}, {200, 190, 180, 170}, {300, 290, B, 270}});
  // The limits are centres of cells, half a cell inside the tile's corner at -20 and 40: -20 +
  // 0.00833333333333 / 2 = -19.9958333. Three rows put the southern limit two cells below the
  // northern one.
  EXPECT_DOUBLE_EQ(g.GetXMin(), -19.99583333333333);
  EXPECT_DOUBLE_EQ(g.GetYMax(), 39.99583333333333);
  EXPECT_DOUBLE_EQ(g.GetYMin(), 39.99583333333333 - 2 * 0.00833333333333);
  // For a name that is no tile, the second argument comes back as the minimum, as -5 does. When it
  // equals the third, the no-data value, the result is 0.
  EXPECT_EQ(grd::Gtopo30MinimumZ("W999N99", -9999, -9999), 0);
  EXPECT_EQ(grd::Gtopo30MinimumZ("W999N99", -5, -9999), -5);
  EXPECT_TRUE(rec->Errors().empty());
}

TEST(Gtopo30, LengthQuestionAndHeaderFaults) {
  grdtest::ScopedRecorder rec;
  grdtest::TempDir dir;
  std::string hdr = ReadAll(Fixture("gtopo30/W020N40.HDR"));
  std::string stx = ReadAll(Fixture("gtopo30/W020N40.STX"));
  std::string dem = ReadAll(Fixture("gtopo30/W020N40.DEM"));
  // Writes the three files of the tile together, so a case differs from a whole set only in the
  // header or node bytes it passes.
  auto write = [&](const std::string& h, const std::string& d) {
    grdtest::WriteBytes(dir.File("t.hdr"), h);
    grdtest::WriteBytes(dir.File("t.stx"), stx);
    grdtest::WriteBytes(dir.File("t.dem"), d);
  };
  std::string path = dir.File("t.dem");
  CGrid g;
  // Three rows of four 16-bit nodes take 24 bytes, and the added byte makes 25. The reader asks
  // whether to go on: answer 0 ends in an error, answer 1 imports the grid.
  write(hdr, dem + "\r");
  rec->questionAnswer = 0;
  EXPECT_FALSE(grd::ImportGrid(g, path.c_str(), nullptr));
  EXPECT_EQ(rec->Errors().back().id, 25042);
  rec->questionAnswer = 1;
  EXPECT_TRUE(grd::ImportGrid(g, path.c_str(), nullptr));
  // One byte too few is an error of its own. The import goes into a new grid, as the other one
  // holds nodes from this path by now.
  write(hdr, dem.substr(0, 23));
  CGrid fresh;
  EXPECT_FALSE(grd::ImportGrid(fresh, path.c_str(), nullptr));
  EXPECT_EQ(rec->Errors().back().id, 25050);
  write("LAYOUT BIL\r\n" + hdr, dem);
  EXPECT_FALSE(grd::ImportGrid(g, dir.File("t.hdr").c_str(), nullptr));  // not recognised at all
  EXPECT_FALSE(grd::ImportGridHeader(g, dir.File("t.hdr").c_str()));
  std::string bits = hdr;
  // Old and new text are both 16 characters long, so the rest of the header stays in place. If the
  // fixture spelled the line differently, find would return npos and replace would throw.
  bits.replace(bits.find("NBITS         16"), 16, "NBITS          8");
  write(bits, dem);
  EXPECT_FALSE(grd::ImportGrid(g, path.c_str(), nullptr));
  EXPECT_EQ(rec->Errors().back().id, 25038);
  EXPECT_NE(rec->Errors().back().text.find("'nBits'"), std::string::npos);
}

TEST(Sdts, UtmTransferWithSharedLeader) {
  grdtest::ScopedRecorder rec;
  std::string path = Fixture("sdts_utm/TR01CEL0.DDF");
  ASSERT_EQ(grd::GetGridFileType(path.c_str()), 7);
  EXPECT_EQ(grd::GetGridFileType(Fixture("sdts_utm/TR01IDEN.DDF").c_str()), 7);
  CGrid g;
  ASSERT_TRUE(grd::ImportGrid(g, path.c_str(), nullptr));
  // The lattice fitted inside the quadrangle of corners off the lattice.
  EXPECT_EQ(g.GetXMin(), 500010);
  // Four columns from 500010 to 500100 and three rows from 4000020 to 4000080 both give steps of
  // 30, and each limit is itself a multiple of 30.
  EXPECT_EQ(g.GetXMax(), 500100);
  EXPECT_EQ(g.GetYMin(), 4000020);
  EXPECT_EQ(g.GetYMax(), 4000080);
  ExpectRows(g, {{B, 1, 2, 3}, {100, 101, B, 103}, {200, 201, 202, 203}});
  CGrid h;
  ASSERT_TRUE(grd::ImportGridHeader(h, path.c_str()));
  // The nodes above span only 1 to 203, so this range is the one the transfer supplies and not the
  // result of scanning cells.
  EXPECT_EQ(h.GetZMin(), 0);
  EXPECT_EQ(h.GetZMax(), 300);
  std::string text;
  ASSERT_TRUE(grd::GetGridInfo(path.c_str(), text));
  EXPECT_NE(text.find("Title:\tHANDMADE\r\nID:\tID-7\r\nProfile ID:\tSDTS RASTER PROFILE\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Ref System:\tUTM, Zone 13\r\n"), std::string::npos);
  EXPECT_NE(text.find("Vert Datum:\tNGVD, NGVD 29\r\n"), std::string::npos);
  EXPECT_NE(text.find("Cell Type:\tBI16"), std::string::npos);
  EXPECT_TRUE(rec->Errors().empty());
}

TEST(Sdts, GeographicFloatCellsScanTheirRange) {
  grdtest::ScopedRecorder rec;
  std::string path = Fixture("sdts_geo/TR02CEL0.DDF");
  CGrid h;
  ASSERT_TRUE(grd::ImportGridHeader(h, path.c_str()));
  // These limits equal the smallest and largest nodes read below, so the header import has to go
  // through the cells of this transfer.
  EXPECT_EQ(h.GetZMin(), 1.5);  // void and fill cells skipped
  EXPECT_EQ(h.GetZMax(), 203.5);
  EXPECT_EQ(h.GetXMin(), -105);
  EXPECT_EQ(h.GetXMax(), -104.25);
  CGrid g;
  ASSERT_TRUE(grd::ImportGrid(g, path.c_str(), nullptr));
  ExpectRows(g, {{B, 1.5, 2.5, 3.5}, {100.5, 101.5, B, 103.5}, {200.5, 201.5, 202.5, 203.5}});
  EXPECT_FALSE(grd::IsSdtsFile(Fixture("sdts_geo/TR02CEL0").c_str()));
  EXPECT_TRUE(rec->Errors().empty());
}

TEST(Iso8211, FormatsWidthsAndUnknownTags) {
  grd::Iso8211Module m;
  // The open works from fileName, so it has to be set first. The module then yields three data
  // records, as many as the grid has rows, and the lookups below see the third.
  m.fileName = Fixture("sdts_utm/TR01CEL0.DDF");
  ASSERT_EQ(grd::Iso8211Open(m), 1);
  for (int k = 0; k < 3; ++k) ASSERT_EQ(grd::Iso8211ReadRecord(m), 1) << k;
  int f, s, avail;
  ASSERT_EQ(grd::Iso8211FindSubfield(m, "cvls", "*elevation", f, s), 1);
  EXPECT_STREQ(grd::Iso8211SubfieldFormat(m, f, s), "B(16)");
  // 16 bits are two bytes, so the four cells of a row take 8 bytes and the terminator brings the
  // available length to 9.
  EXPECT_EQ(m.drFields[f].subfields[s].width, 2);
  ASSERT_NE(grd::Iso8211SubfieldData(m, f, s, &avail), nullptr);
  EXPECT_EQ(avail, 9);  // four cells and the field terminator
  EXPECT_EQ(grd::Iso8211ReadRecord(m), -2);  // no fourth record
  // The buffer has room for three letters and the null. The returned pointer still passes the
  // whole subfield, seven letters and the 0x1f that ends them, so the next subfield is found at X
  // even after a cut.
  char small[4];
  const char text[] = "ABCDEFG\x1fXY";
  const char* after = grd::Iso8211CopyText(text, text + sizeof text - 1, small, sizeof small);
  EXPECT_STREQ(small, "ABC");
  EXPECT_EQ(after, text + 8);

  grdtest::TempDir dir;
  std::string bytes = ReadAll(Fixture("sdts_utm/TR01DDSH.DDF"));
  // The data record's field tag "DDSH" renamed to one the DDR lacks.
  size_t dr = std::stoul(bytes.substr(0, 5));
  // The first five digits of the file are the length of its first record, so dr is where the data
  // record starts. Skipping the 24-byte leader begins the search in the directory; a search from
  // the front would change the first record, which has to keep the tag.
  size_t tag = bytes.find("DDSH", dr + 24);
  ASSERT_NE(tag, std::string::npos);
  bytes.replace(tag, 4, "XXXX");
  std::string path = dir.File("TR01DDSH.DDF");
  grdtest::WriteBytes(path, bytes);
  grd::Iso8211Module u;
  u.fileName = path;
  ASSERT_EQ(grd::Iso8211Open(u), 1);
  // The first record is intact, so the open succeeds and the fault shows only here. The failed
  // read also gives up the stream, which is why the next one returns -5.
  EXPECT_EQ(grd::Iso8211ReadRecord(u), -6);
  EXPECT_EQ(u.stream, nullptr);
  EXPECT_EQ(grd::Iso8211ReadRecord(u), -5);
}

// Windows of every reader against sub-sampling its full read.
struct WindowCase {
  const char* fixture;
  // Six numbers in the order first row, last row, row step, first column, last column, column
  // step. Both ends are inclusive and counted from 0.
  grd::SubGrid window;
};

TEST(GridWindows, EveryReaderEqualsSubsamplingTheFullRead) {
  grdtest::ScopedRecorder rec;
  const WindowCase cases[] = {
      {"grid_3x4.dsrb", {0, 2, 2, 0, 3, 2}}, {"grid_3x4.dsrb", {1, 2, 1, 1, 3, 1}},
      {"grid_3x4.dsbb", {0, 2, 2, 1, 3, 2}}, {"grid_3x4.dsbb", {1, 2, 1, 0, 2, 1}},
      {"grid_3x4.dsaa", {0, 2, 2, 0, 3, 3}}, {"grid_3x4.dsaa", {1, 2, 1, 1, 2, 1}},
      {"quad.dem", {0, 3, 2, 0, 2, 2}},      {"quad.dem", {1, 3, 1, 1, 2, 1}},
      {"cell.dt1", {0, 4, 3, 0, 2, 2}},      {"cell.dt1", {2, 4, 1, 1, 2, 1}},
      {"gtopo30/W020N40.DEM", {0, 2, 2, 0, 3, 3}}, {"gtopo30/W020N40.DEM", {1, 2, 1, 1, 3, 1}},
      {"sdts_utm/TR01CEL0.DDF", {0, 2, 2, 0, 3, 2}}, {"sdts_utm/TR01CEL0.DDF", {1, 2, 1, 1, 3, 2}},
      {"sdts_geo/TR02CEL0.DDF", {1, 2, 1, 0, 3, 3}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::string path = Fixture(c.fixture);
    CGrid full;
    ASSERT_TRUE(grd::ImportGrid(full, path.c_str(), nullptr));
    // ImportGrid takes a pointer to a window it may change, so it gets a copy of the constant
    // case.
    grd::SubGrid w = c.window;
    CGrid part = full;  // the same file in a grid holding nodes: still read
    ASSERT_TRUE(grd::ImportGrid(part, path.c_str(), &w));
    // The step need not hit the last row: rows 0 to 4 with step 3 give (4 - 0) / 3 + 1 = 2 rows,
    // namely 0 and 3.
    const int rows = (w.lastRow - w.firstRow) / w.rowStep + 1, cols = (w.lastCol - w.firstCol) / w.colStep + 1;
    ASSERT_EQ(part.GetNRow(), rows);
    ASSERT_EQ(part.GetNCol(), cols);
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        double z = full.GetNode(w.firstRow + i * w.rowStep, w.firstCol + j * w.colStep);
        EXPECT_EQ(part.GetNode(i, j), z) << i << "," << j;
        // Blanks are stored as a very large value, so this comparison keeps them out of the
        // expected range.
        if (z < full.GetBlankVal()) lo = std::min(lo, z), hi = std::max(hi, z);
      }
    EXPECT_EQ(part.GetZMin(), lo);
    EXPECT_EQ(part.GetZMax(), hi);
    const double xs = (full.GetXMax() - full.GetXMin()) / (full.GetNCol() - 1);
    const double ys = (full.GetYMax() - full.GetYMin()) / (full.GetNRow() - 1);
    // The tolerance grows with the coordinate: about 1e-7 for a longitude of -100 and 5e-4 for an
    // easting of 500010.
    EXPECT_NEAR(part.GetXMin(), full.GetXMin() + w.firstCol * xs, 1e-9 * (1 + std::abs(full.GetXMin())));
    EXPECT_NEAR(part.GetYMin(), full.GetYMin() + w.firstRow * ys, 1e-9 * (1 + std::abs(full.GetYMin())));
    // The upper limits belong to the last node picked, not the last one asked for. In cell.dt1,
    // rows 0 and 3 at 0.25 degrees end at 40 + 3 * 0.25 = 40.75, not at 41.
    EXPECT_NEAR(part.GetXMax(), part.GetXMin() + (cols - 1) * w.colStep * xs, 1e-9 * (1 + std::abs(full.GetXMax())));
    EXPECT_NEAR(part.GetYMax(), part.GetYMin() + (rows - 1) * w.rowStep * ys, 1e-9 * (1 + std::abs(full.GetYMax())));
  }
  EXPECT_TRUE(rec->Errors().empty());
}

// Bad input: every truncation of every fixture fails with a message (or
// reads what it holds) and never crashes; claimed sizes beyond the file are
// refused before anything is allocated.
TEST(GridBadInput, TruncatedFilesReportAndNeverCrash) {
  grdtest::ScopedRecorder rec;
  grdtest::TempDir dir;
  const char* fixtures[] = {"grid_3x4.dsrb", "grid_3x4.dsbb", "grid_3x4.dsaa", "quad.dem", "cell.dt1",
                            "sdts_utm/TR01CEL0.DDF", "sdts_utm/TR01LDEF.DDF"};
  for (const char* name : fixtures) {
    std::string bytes = ReadAll(Fixture(name));
    std::string base = std::filesystem::path(name).filename().string();
    // SDTS transfers: the truncated module beside intact others.
    std::string folder = dir.File(std::string("t") + std::to_string(&name - fixtures));
    std::filesystem::create_directories(folder);
    if (std::string(name).rfind("sdts_utm/", 0) == 0)
      for (auto& e : std::filesystem::directory_iterator(Fixture("sdts_utm")))
        std::filesystem::copy_file(e.path(), folder + "/" + e.path().filename().string(),
                                   std::filesystem::copy_options::overwrite_existing);
    // The first 100 lengths are tried one by one, longer ones in steps of a sixtieth of the file.
    // For 1200 bytes the step is 20, which makes 100 + 55 = 155 lengths. The full length is left
    // out.
    const size_t step = bytes.size() > 120 ? bytes.size() / 60 : 1;
    for (size_t n = 0; n < bytes.size(); n += (n < 100 ? 1 : step)) {
      std::string path = folder + "/" + base;
      grdtest::WriteBytes(path, bytes.substr(0, n));
      // Messages from the previous length would hide a failure that reports nothing.
      rec->events.clear();
      CGrid g;
      bool ok = false;
      // A bad window makes the import throw an int, but a damaged file has to come back as false.
      try {
        // A cut LDEF module is reached through the transfer's cell module; the plain formats are
        // opened by their own name.
        ok = grd::ImportGrid(g, (folder + "/" + (std::string(name).rfind("sdts", 0) == 0 ? "TR01CEL0.DDF" : base)).c_str(), nullptr);
      } catch (int) {
        ADD_FAILURE() << name << " truncated to " << n << " threw";
      }
      if (!ok) { EXPECT_FALSE(rec->Errors().empty()) << name << " truncated to " << n; }
    }
  }
}

TEST(GridBadInput, ClaimedSizesBeyondTheFileAreRefused) {
  grdtest::ScopedRecorder rec;
  grdtest::TempDir dir;
  struct Case {
    std::string name, bytes;
    int id;
  };
  std::string dsrb = ReadAll(Fixture("grid_3x4.dsrb"));
  // 16000 * 16000 * 8 = 2048000000 still fits 32 bits, so counts and data length agree with each
  // other. Only the file itself, with 64 bytes of data, contradicts them.
  std::int32_t big[2] = {16000, 16000}, len = 16000 * 16000 * 8;
  std::string hugeDsrb = dsrb.substr(0, 20) + std::string(reinterpret_cast<char*>(big), 8) + dsrb.substr(28, 64) + "DATA" +
                         std::string(reinterpret_cast<char*>(&len), 4) + std::string(64, '\0');
  // The product of the two counts is a positive 32, so each count needs its own check.
  std::int32_t neg[2] = {-4, -8};
  std::string negDsrb = dsrb.substr(0, 20) + std::string(reinterpret_cast<char*>(neg), 8) + dsrb.substr(28);
  // A lattice whose byte count overflows 64 bits cannot match any data section.
  std::int32_t over[2] = {0x40000000, 0x40000000};
  // 2^30 * 2^30 * 8 is 2^63, one more than a signed 64-bit integer can hold.
  std::string overDsrb = dsrb.substr(0, 20) + std::string(reinterpret_cast<char*>(over), 8) + dsrb.substr(28);
  std::string dsbb = ReadAll(Fixture("grid_3x4.dsbb"));
  std::string hugeDsbb = dsbb;
  // The counts are 16-bit with the low byte first, so FF 7F is 32767, the largest value, in both
  // directions.
  hugeDsbb[4] = '\xff', hugeDsbb[5] = '\x7f', hugeDsbb[6] = '\xff', hugeDsbb[7] = '\x7f';
  std::string zeroDsbb = dsbb;
  zeroDsbb[4] = 0, zeroDsbb[5] = 0;
  std::string faults = dsrb;
  // At 8 bytes a trace record, this count claims 2^31 bytes, which no longer fits a signed 32-bit
  // size.
  std::int32_t manyTraces = 0x10000000;
  faults.replace(204, 4, std::string(reinterpret_cast<char*>(&manyTraces), 4));
  std::string dem = ReadAll(Fixture("quad.dem"));
  std::string hugeDem = dem;
  // The quadrangle is 3600 arc-seconds wide and high, so a spacing of 0.5 gives 7201 nodes a side,
  // about 52 million in all.
  hugeDem.replace(816, 24, "         0.5         0.5");
  hugeDem.replace(852, 6, "     0");
  // For the grid formats 25005 means that the file ends before the claimed nodes do, and 25016
  // that a count or length is itself impossible. A text grid of 32767 columns therefore gives the
  // first, one of 40000 the second.
  const Case cases[] = {
      {"a.grd", hugeDsrb, 25005},
      {"b.grd", negDsrb, 25016},
      {"b2.grd", overDsrb, 25016},
      {"c.grd", hugeDsbb, 25005},
      {"d.grd", zeroDsbb, 25016},
      {"e.grd", "DSAA 32767 32767 0 1 0 1 0 1 1 2 3", 25005},
      {"f.grd", "DSAA 40000 2 0 1 0 1 0 1 1 2 3 4", 25016},
      {"g.grd", "DSAA 2 2 0 1 0 1 0 1 1 2 3", 25005},
      {"h.dem", hugeDem, 25050},
      {"i.grd", std::string("DSRB\x04\0\0\0\x01\0\0\0", 12) + "GRID" + std::string("\xff\xff\xff\xff", 4), 25016},
  };
  for (const Case& c : cases) {
    std::string path = dir.File(c.name);
    grdtest::WriteBytes(path, c.bytes);
    rec->events.clear();
    CGrid g;
    EXPECT_FALSE(grd::ImportGrid(g, path.c_str(), nullptr)) << c.name;
    ASSERT_FALSE(rec->Errors().empty()) << c.name;
    EXPECT_EQ(rec->Errors().back().id, c.id) << c.name;
    EXPECT_EQ(g.GetData(), nullptr);
  }
  // Fault counts the file cannot hold: reported, the nodes are kept.
  std::string path = dir.File("faults.grd");
  grdtest::WriteBytes(path, faults);
  rec->events.clear();
  CGrid g;
  EXPECT_TRUE(grd::ImportGrid(g, path.c_str(), nullptr));
  EXPECT_EQ(ErrorIds(rec.recorder), std::vector<int>{25016});
  EXPECT_TRUE(g.GetFaults().IsEmpty());
}

TEST(GridBadInput, Iso8211DirectoryOutsideTheRecordIsCorrupt) {
  grdtest::ScopedRecorder rec;
  grdtest::TempDir dir;
  for (const char* module : {"IDEN", "IREF", "LDEF", "XREF", "SPDM", "DDOM", "DDSH", "CEL0"})
    std::filesystem::copy_file(Fixture(std::string("sdts_utm/TR01") + module + ".DDF"),
                               dir.File(std::string("TR01") + module + ".DDF"));
  std::string path = dir.File("TR01LDEF.DDF");
  std::string bytes = ReadAll(path);
  size_t dr = std::stoul(bytes.substr(0, 5));
  // The second directory entry of the data record: its position far beyond
  // the record.
  size_t entry = dr + 24 + 11;
  // A directory entry is 11 characters: a tag of 4, a length of 3 and a position of 4. The check
  // makes sure the edit at entry + 7 hits the position of the right field.
  ASSERT_EQ(bytes.substr(entry, 4), "LDEF");
  bytes.replace(entry + 7, 4, "9000");
  grdtest::WriteBytes(path, bytes);
  CGrid g;
  // The cell module is intact; the import fails because it also needs LDEF.
  EXPECT_FALSE(grd::ImportGrid(g, dir.File("TR01CEL0.DDF").c_str(), nullptr));
  ASSERT_FALSE(rec->Errors().empty());
  EXPECT_EQ(rec->Errors().back().id, 25033);
  grd::Iso8211Module m;
  m.fileName = path;
  ASSERT_EQ(grd::Iso8211Open(m), 1);
  EXPECT_EQ(grd::Iso8211ReadRecord(m), -6);
}

}  // namespace
