// The writable formats: byte-exact files, reading back, line ends, large
// grids against independent encoders, and the dispatch rules.
#include <cmath>
#include <cstring>
#include <random>

#include "meshcraft/GrdFormat.h"
#include "meshcraft/GridIO/DSGrid.h"
#include "meshcraft/GridIO/GridIOUtil.h"
#include "meshcraft/GridIO/TaggedGrid.h"
#include "meshcraft/GridIO/tests/gridio_support.h"

using namespace gridio_test;
using grd::CGrid;

namespace {

// Checks the four writers and three readers of the writable formats, and the rules by which the
// common import and export calls choose or refuse them. The format table pairs each writer with
// its reader, so one loop can write a grid, compare its bytes with a fixture or with an encoder
// kept here, and read it back; a null reader skips the last part. Bad files make the calls return
// false with a message, while ExportGrid on an unsuitable grid or format and ImportGrid with a bad
// window throw an int. Several tests edit the 3x4 tagged fixture at byte offsets that the fault
// section test spells out.
struct FormatCase {
  const char* ext;
  bool (*write)(CGrid&, const char*);
  bool (*read)(const char*, CGrid&, grd::SubGrid*);  // null: written only
};

const FormatCase kFormats[] = {
    {"dsrb", grd::WriteTaggedGrid, grd::ReadTaggedGrid},
    {"dsbb", grd::WriteBinaryGrid, grd::ReadBinaryGrid},
    {"dsaa", grd::WriteTextGrid, grd::ReadTextGrid},
    {"xyz", grd::WriteXYZGrid, nullptr},
};

TEST(GridFormats, WrittenByteExactAndReadBackAtEverySize) {
  grdtest::ScopedRecorder rec;
  grdtest::TempDir dir;
  for (const char* size : {"1x2", "2x1", "3x4"}) {
    for (const FormatCase& f : kFormats) {
      SCOPED_TRACE(std::string(size) + "." + f.ext);
      CGrid g = SmallGrid(size);
      std::string path = dir.File(std::string("out.") + f.ext);
      // The writers themselves accept a single row or column; ExportGrid would throw for the 1x2
      // grid.
      ASSERT_TRUE(f.write(g, path.c_str()));
      std::string fixture = Fixture(std::string("grid_") + size + "." + f.ext);
      EXPECT_EQ(ReadAll(path), ReadAll(fixture));
      if (!f.read) continue;
      CGrid back;
      // The reader gets the fixture and not the file just written, so a mistake shared by writer
      // and reader cannot cancel out.
      ASSERT_TRUE(f.read(fixture.c_str(), back, nullptr));
      ExpectSameNodes(back, g);  // DSBB values are exact in single precision
      EXPECT_EQ(back.GetXMin(), g.GetXMin());
      EXPECT_EQ(back.GetXMax(), g.GetXMax());
      EXPECT_EQ(back.GetYMin(), g.GetYMin());
      EXPECT_EQ(back.GetYMax(), g.GetYMax());
      EXPECT_EQ(back.GetZMin(), g.GetZMin());
      EXPECT_EQ(back.GetZMax(), g.GetZMax());
      if (std::string(size) == "1x2") { EXPECT_TRUE(back.IsBlanked(0, 1)); }
      if (std::string(size) == "3x4") {
        EXPECT_TRUE(back.IsBlanked(1, 2));
        // Of the formats read back, only the tagged one is expected to return the fault traces.
        if (std::string(f.ext) == "dsrb") { EXPECT_TRUE(back.GetFaults() == g.GetFaults()); }
      }
    }
  }
  EXPECT_TRUE(rec->Errors().empty());
}

TEST(GridFormats, TaggedFaultSectionsHoldCountsAndTraceRecords) {
  std::string b = ReadAll(Fixture("grid_3x4.dsrb"));
  // Header 12, grid 80, data 8 + 96: the fault sections start at 196.
  ASSERT_EQ(b.substr(196, 4), "FLTI");
  // Integers from byte 200 on: the length 8 of the FLTI section, 2 traces, 7 vertices, the DATA
  // tag in v[3], then the length of that section. Two trace records of 8 bytes and seven vertices
  // of 16 make 128. The first trace starts at vertex 0 and has 3, so the second starts at vertex
  // 3.
  std::int32_t v[8];
  std::memcpy(v, b.data() + 200, 32);
  EXPECT_EQ(v[0], 8);
  EXPECT_EQ(v[1], 2);
  EXPECT_EQ(v[2], 7);
  EXPECT_EQ(b.substr(212, 4), "DATA");
  EXPECT_EQ(v[4], 128);
  EXPECT_EQ(v[5], 0);
  EXPECT_EQ(v[6], 3);
  EXPECT_EQ(v[7], 3);
}

TEST(GridFormats, TextGridLinesEndInCrLfAndTenValuesALine) {
  grdtest::TempDir dir;
  CGrid g(1, 12);
  for (int c = 0; c < 12; ++c) g.SetNode(0, c, c);
  g.SetXMin(0);
  g.SetXMax(11);
  g.SetYMin(0);
  g.SetYMax(1);
  // The writer's z line shows the stored limits, so they have to be brought up to date after the
  // nodes are set.
  g.UpdateZLimits();
  std::string path = dir.File("row.grd");
  ASSERT_TRUE(grd::WriteTextGrid(g, path.c_str()));
  // A line breaks after ten values and again at the end of the row, and an empty line closes the
  // row. Each value keeps its space, even before a break.
  EXPECT_EQ(ReadAll(path),
            "DSAA\r\n12 1\r\n0 11\r\n0 1\r\n0 11\r\n0 1 2 3 4 5 6 7 8 9 \r\n10 11 \r\n\r\n");
}

TEST(GridFormats, TextReaderAcceptsEveryLineEndAndAnyLayout) {
  grdtest::TempDir dir;
  std::string crlf = ReadAll(Fixture("grid_3x4.dsaa"));
  // Carriage returns are dropped and each line feed is replaced, so a CR LF pair becomes one
  // separator and not two.
  auto replaced = [&](const char* with) {
    std::string s;
    for (size_t i = 0; i < crlf.size(); ++i) {
      if (crlf[i] == '\r') continue;
      if (crlf[i] == '\n') s += with;
      else s += crlf[i];
    }
    return s;
  };
  // The last variant rearranges the header with its own breaks and a tab, then takes the node
  // values from the first 0.5 1.5 on. The reader has to go by tokens and not by lines.
  const std::string variants[] = {crlf, replaced("\n"), replaced("\r"), replaced(" "),
                                  "DSAA 4\n3\n10\n13 20 24\t0.5 22.5\n" + replaced("\n").substr(replaced("\n").find("0.5 1.5"))};
  for (const std::string& text : variants) {
    std::string path = dir.File("v.grd");
    grdtest::WriteBytes(path, text);
    CGrid g;
    ASSERT_TRUE(grd::ReadTextGrid(path.c_str(), g, nullptr));
    ExpectSameNodes(g, SmallGrid("3x4"));
    EXPECT_EQ(grd::GetGridFileType(path.c_str()), 2);
  }
}

TEST(GridFormats, BinaryBlankValueSurvivesSinglePrecision) {
  grdtest::TempDir dir;
  CGrid g = SmallGrid("3x4");
  std::string path = dir.File("b.grd");
  ASSERT_TRUE(grd::WriteBinaryGrid(g, path.c_str()));
  CGrid back;
  ASSERT_TRUE(grd::ReadBinaryGrid(path.c_str(), back, nullptr));
  // Single precision rounds the blank value 1.70141e38 up to about 1.7014100092e38. An exact
  // comparison with the double would miss it, so the node has to count as blank although its value
  // has changed.
  EXPECT_TRUE(back.IsBlanked(1, 2));
  EXPECT_NEAR(back.GetNode(1, 2), 1.7014100092e38, 1e29);
}

// Independent encoders of the large grid, written from the format tables.
std::string Le(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

// The values are quarters no larger than 125000 in magnitude, at most 500000 quarters. That is
// below 2^24, so they survive single precision and the DSBB file can be compared exactly too. Node
// (0, 0) is blank, since 0 % 97 is 0.
double LargeValue(int r, int c) {
  if ((r * 7 + c) % 97 == 0) return kBlank;
  return (r * 1000 + c) * 0.25 - 125000;  // short exact decimals
}

std::string PlainNumber(double v) {
  // The blank is written with a three-digit exponent, which the format below would not give on its
  // own.
  if (v == kBlank) return "1.70141E+038";
  char b[64];
  std::snprintf(b, sizeof b, "%.14G", v);  // no exponent for these values
  return b;
}

TEST(GridFormats, LargeGridMatchesIndependentEncoders) {
  grdtest::ScopedRecorder rec;
  grdtest::TempDir dir;
  const int n = 1000;
  CGrid g(n, n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) g.SetNode(r, c, LargeValue(r, c));
  g.SetXMin(0);
  g.SetXMax(999);
  g.SetYMin(-500);
  g.SetYMax(499);
  g.UpdateZLimits();

  std::string dsrb = "DSRB";
  std::int32_t i32[2] = {4, 1};
  dsrb += Le(i32, 8) + "GRID";
  // The section length counts what follows it: two counts of 4 bytes and eight doubles of 8 make
  // 72.
  std::int32_t gi[3] = {72, n, n};
  dsrb += Le(gi, 12);
  // The tagged format stores origin and spacing instead of upper limits. Both spacings are 999 /
  // 999 = 1 here.
  double gd[8] = {0, -500, 1, 1, g.GetZMin(), g.GetZMax(), 0, kBlank};
  dsrb += Le(gd, 64) + "DATA";
  std::int32_t len = n * n * 8;
  dsrb += Le(&len, 4);
  std::string dsbb = "DSBB";
  std::int16_t counts[2] = {n, n};
  double lim[6] = {0, 999, -500, 499, g.GetZMin(), g.GetZMax()};
  dsbb += Le(counts, 4) + Le(lim, 48);
  std::string dsaa = "DSAA\r\n1000 1000\r\n0 999\r\n-500 499\r\n" + PlainNumber(g.GetZMin()) + " " +
                     PlainNumber(g.GetZMax()) + "\r\n";
  std::string xyz;
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      double v = LargeValue(r, c);
      float f = static_cast<float>(v);
      dsrb += Le(&v, 8);
      dsbb += Le(&f, 4);
      dsaa += PlainNumber(v) + " ";
      // A row of 1000 values ends on a full line of ten, so the break added after the row leaves
      // an empty line.
      if ((c + 1) % 10 == 0) dsaa += "\r\n";
      // Keeps 20 of the 1000 rows. With a spacing of 1, x is the column itself and y is the row
      // less 500.
      if (r % 50 == 0) xyz += std::to_string(c) + " " + std::to_string(r - 500) + " " + PlainNumber(v) + "\r\n";
    }
    dsaa += "\r\n";
  }
  const std::pair<const char*, const std::string*> expected[] = {{"dsrb", &dsrb}, {"dsbb", &dsbb}, {"dsaa", &dsaa}};
  for (const FormatCase& f : kFormats) {
    std::string path = dir.File(std::string("big.") + f.ext);
    ASSERT_TRUE(f.write(g, path.c_str()));
    std::string written = ReadAll(path);
    if (!f.read) {
      // Every 50th row of the XYZ file.
      std::string rows;
      size_t pos = 0;
      // Walks the file line by line in node order, rows from the south and columns from the west.
      // Ending exactly at the file's size shows that it holds a million lines and nothing after
      // them.
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
          size_t e = written.find("\r\n", pos) + 2;
          if (r % 50 == 0) rows += written.substr(pos, e - pos);
          pos = e;
        }
      EXPECT_EQ(pos, written.size());
      // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of text.
      EXPECT_TRUE(rows == xyz);
      continue;
    }
    for (const auto& e : expected)
      if (std::strcmp(e.first, f.ext) == 0) { EXPECT_TRUE(written == *e.second) << f.ext; }
    CGrid back;
    ASSERT_TRUE(f.read(path.c_str(), back, nullptr));
    ExpectSameNodes(back, g);
  }
  EXPECT_TRUE(rec->Errors().empty());
}

TEST(GridFormats, NumberFormMatchesTheLibraryFormatter) {
  std::mt19937_64 rng(7);
  // Edge cases of 14 significant digits: signed zero, the smallest subnormal, the switch to
  // exponent form, and 99999999999999.5, where rounding carries through all the nines to 1E+14.
  std::vector<double> values = {0.0, -0.0, 1.0, 0.1, 1e-5, 1e15, 123456789012345.0, 1e100, -2.5e-300,
                                1.70141e38, 99999999999999.5, 5e-324, 1.0 / 3.0};
  for (int i = 0; i < 2000; ++i) {
    // Random bits reach the whole range of exponents, and the infinities and NaNs among them are
    // dropped. The fixed seed makes a failure repeatable.
    std::uint64_t bits = rng();
    double v;
    std::memcpy(&v, &bits, 8);
    if (std::isfinite(v)) values.push_back(v);
    // Adds ordinary values as well: multiples of 1/64 between -15625 and 15625, which need at most
    // 11 digits and so print without rounding.
    values.push_back(static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 64.0);
  }
  for (double v : values) {
    char mine[40], lib[64];
    grd::FormatG14(v, mine);
    grd::detail::GrdSnprintf(lib, sizeof lib, "%.14G", v);
    ASSERT_STREQ(mine, lib) << v;
  }
}

TEST(GridFormats, TaggedReaderSkipsUnknownSectionsAndChecksLengths) {
  grdtest::ScopedRecorder rec;
  grdtest::TempDir dir;
  std::string b = ReadAll(Fixture("grid_3x4.dsrb"));
  std::string path = dir.File("t.grd");
  // A section of another tag between the header and the grid section.
  std::string extra = "ABCD" + std::string("\x0c\0\0\0", 4) + std::string(12, 'x');
  // The tag is unknown but its length of 12 is true, so the reader can step over the body and find
  // the grid section behind it.
  grdtest::WriteBytes(path, b.substr(0, 12) + extra + b.substr(12));
  CGrid g;
  ASSERT_TRUE(grd::ReadTaggedGrid(path.c_str(), g, nullptr));
  ExpectSameNodes(g, SmallGrid("3x4"));
  // Grid section of 80 bytes; data length that is not nRow x nCol x 8.
  std::string longGrid = b.substr(0, 16) + std::string("\x50\0\0\0", 4) + b.substr(20, 72) + std::string(8, '\0') + b.substr(92);
  std::string badData = b;
  // 0x58 is 88, but twelve nodes of 8 bytes need 96.
  badData[96] = 0x58;
  // The lengthened grid section agrees with its own length, 72 + 8 = 80, and is still refused:
  // unlike an unknown section, it must have exactly its fixed size.
  for (const std::string& bad : {longGrid, badData}) {
    grdtest::WriteBytes(path, bad);
    rec->events.clear();
    EXPECT_FALSE(grd::ReadTaggedGrid(path.c_str(), g, nullptr));
    EXPECT_EQ(ErrorIds(rec.recorder), std::vector<int>{25016});
  }
  // Without fault sections the grid keeps its faults; any version reads.
  std::string noFaults = b.substr(0, 196);
  // Byte 8 is the low byte of the version, which the writer sets to 1.
  noFaults[8] = 9;
  grdtest::WriteBytes(path, noFaults);
  CGrid h = SmallGrid("3x4");
  h.DecRef();
  ASSERT_TRUE(grd::ReadTaggedGrid(path.c_str(), h, nullptr));
  EXPECT_EQ(h.GetFaults().GetPolylineCount(), 2);
}

TEST(GridDispatch, DetectionExportAndImportRules) {
  grdtest::ScopedRecorder rec;
  grdtest::TempDir dir;
  // A file that does not exist gives -1, and contents of no known format give 0. The signature has
  // to be in capitals and start at the first byte, as the next cases show.
  EXPECT_EQ(grd::GetGridFileType(dir.File("none").c_str()), -1);
  std::string empty = dir.File("empty");
  grdtest::WriteBytes(empty, "");
  EXPECT_EQ(grd::GetGridFileType(empty.c_str()), 0);
  std::string lower = dir.File("lower");
  grdtest::WriteBytes(lower, "dsaa 2 2 0 1 0 1 0 1 1 2 3 4");
  EXPECT_EQ(grd::GetGridFileType(lower.c_str()), 0);
  std::string blankFirst = dir.File("blank");
  grdtest::WriteBytes(blankFirst, "\nDSAA 2 2 0 1 0 1 0 1 1 2 3 4");
  EXPECT_EQ(grd::GetGridFileType(blankFirst.c_str()), 0);
  std::string junk = dir.File("junk");
  grdtest::WriteBytes(junk, "DSAA but not a grid");
  // The signature alone decides the type, so this file counts as a text grid and only the import
  // finds that no numbers follow.
  EXPECT_EQ(grd::GetGridFileType(junk.c_str()), 2);
  CGrid g;
  EXPECT_FALSE(grd::ImportGrid(g, junk.c_str(), nullptr));
  EXPECT_EQ(ErrorIds(rec.recorder).back(), 25005);
  EXPECT_EQ(g.GetData(), nullptr);
  EXPECT_EQ(grd::GetGridFileType(Fixture("grid_3x4.dsrb").c_str()), 6);
  EXPECT_EQ(grd::GetGridFileType(Fixture("grid_3x4.dsbb").c_str()), 1);
  // Type 5 can only be read, so it maps to the tagged format 6; the writable types 1 and 3 stay as
  // they are.
  EXPECT_EQ(grd::ConvertToExportFormat(5), 6);
  EXPECT_EQ(grd::ConvertToExportFormat(3), 3);
  EXPECT_EQ(grd::ConvertToExportFormat(1), 1);

  std::string text;
  EXPECT_TRUE(grd::GetGridInfo(Fixture("grid_3x4.dsaa").c_str(), text));
  EXPECT_EQ(text, "Name:\t" + Fixture("grid_3x4.dsaa") +
                      "\r\n\r\nSize:\t3 rows x 4 columns\r\n\r\nxMin:\t10\txMax:\t13\r\nyMin:\t20\tyMax:\t24\r\n"
                      "zMin:\t0.5\tzMax:\t23.5\r\n");
  EXPECT_FALSE(grd::GetGridInfo(empty.c_str(), text));

  // Export: formats 1, 2, 3, 6; anything else and degenerate grids throw.
  CGrid s = SmallGrid("3x4");
  for (int format : {1, 2, 3, 6}) EXPECT_TRUE(grd::ExportGrid(s, dir.File("e" + std::to_string(format)).c_str(), format, true));
  // 4 is the type of a USGS DEM, which can be read but not exported.
  EXPECT_THROW(grd::ExportGrid(s, dir.File("e4").c_str(), 4, false), int);
  CGrid thin = SmallGrid("1x2");
  EXPECT_THROW(grd::ExportGrid(thin, dir.File("e5").c_str(), 6, false), int);
  CGrid allBlank(2, 2);
  for (int i = 0; i < 4; ++i) allBlank.SetNode(i / 2, i % 2, kBlank);
  allBlank.SetXMin(0), allBlank.SetXMax(1), allBlank.SetYMin(0), allBlank.SetYMax(1);
  EXPECT_THROW(grd::ExportGrid(allBlank, dir.File("e6").c_str(), 6, true), int);

  // ImportHeader leaves no nodes; Import of the same file does not read it
  // again (another letter case names another file here); a window always
  // reads.
  std::string upper = dir.File("G.GRD");
  ASSERT_TRUE(grd::ExportGrid(s, upper.c_str(), 6, false));
  CGrid h = SmallGrid("3x4");
  ASSERT_TRUE(grd::ImportGridHeader(h, upper.c_str()));
  EXPECT_EQ(h.GetData(), nullptr);
  EXPECT_EQ(h.GetNRow(), 3);
  ASSERT_TRUE(grd::ImportGrid(h, upper.c_str(), nullptr));
  h.SetNode(0, 0, -7);  // a change the next same-file import keeps
  std::string other = upper;
  other.replace(other.size() - 5, 5, "g.grd");
  EXPECT_TRUE(grd::ImportGrid(h, upper.c_str(), nullptr));
  EXPECT_EQ(h.GetNode(0, 0), -7);
  EXPECT_FALSE(grd::ImportGrid(h, other.c_str(), nullptr));
  EXPECT_EQ(ErrorIds(rec.recorder).back(), 25003);
  grd::SubGrid w{0, 2, 2, 0, 3, 3};
  ASSERT_TRUE(grd::ImportGrid(h, upper.c_str(), &w));
  EXPECT_EQ(h.GetNRow(), 2);
  // The file's own value is back in place of -7, so the window was read from disk.
  EXPECT_EQ(h.GetNode(0, 0), 0.5);
  ASSERT_TRUE(grd::ImportGrid(h, upper.c_str(), nullptr));  // the window is not the whole grid
  EXPECT_EQ(h.GetNRow(), 3);
  EXPECT_EQ(h.GetNCol(), 4);
  EXPECT_FALSE(grd::ImportGrid(h, empty.c_str(), nullptr));
  EXPECT_EQ(ErrorIds(rec.recorder).back(), 25007);
  EXPECT_FALSE(grd::ImportGridHeader(h, dir.File("none").c_str()));
  EXPECT_EQ(ErrorIds(rec.recorder).back(), 25003);
}

TEST(GridDispatch, WindowRowCountsAndInvalidWindows) {
  grdtest::TempDir dir;
  CGrid g(11, 3);
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 3; ++c) g.SetNode(r, c, r * 3 + c);
  g.SetXMin(0), g.SetXMax(2), g.SetYMin(0), g.SetYMax(10);
  g.UpdateZLimits();
  std::string path = dir.File("w.grd");
  ASSERT_TRUE(grd::WriteTaggedGrid(g, path.c_str()));
  // With step 3 the rows are 0, 3, 6 and 9 whether the window ends at 9 or 10. The last row read
  // is row 9, so its first node is 9 * 3 = 27, yMax is 9 and zMax is 9 * 3 + 2 = 29.
  for (int last : {9, 10}) {
    grd::SubGrid w{0, last, 3, 0, 2, 1};
    CGrid r;
    ASSERT_TRUE(grd::ImportGrid(r, path.c_str(), &w));
    ASSERT_EQ(r.GetNRow(), 4);
    EXPECT_EQ(r.GetNode(3, 0), 27);
    EXPECT_EQ(r.GetYMax(), 9);
    EXPECT_EQ(r.GetZMin(), 0);
    EXPECT_EQ(r.GetZMax(), 29);
  }
  grdtest::ScopedRecorder rec;
  // In turn: a single row, a last row beyond 10, a step of 0, a negative first row and a single
  // column. These are errors of the caller, so they throw instead of returning false.
  const grd::SubGrid bad[] = {{2, 2, 1, 0, 2, 1}, {0, 11, 1, 0, 2, 1}, {0, 5, 0, 0, 2, 1}, {-1, 5, 1, 0, 2, 1}, {0, 5, 1, 1, 1, 1}};
  for (grd::SubGrid w : bad) {
    CGrid r;
    EXPECT_THROW(grd::ImportGrid(r, path.c_str(), &w), int);
    EXPECT_EQ(r.GetData(), nullptr);
  }
}

TEST(GridDispatch, AWriterThatCannotOpenItsFileSaysSoAndReturnsFalse) {
  grdtest::TempDir dir;
  CGrid g = SmallGrid("3x4");
  for (const FormatCase& f : kFormats) {
    SCOPED_TRACE(f.ext);
    // A new recorder for each format keeps the message count at one.
    grdtest::ScopedRecorder rec;
    // The folder in this path is never made, so the open fails for each format.
    const std::string path = dir.File(std::string("missing/out.") + f.ext);
    EXPECT_FALSE(f.write(g, path.c_str()));
    ASSERT_EQ(rec->Errors().size(), 1u);
    EXPECT_EQ(rec->Errors()[0].id, 25004);
    EXPECT_EQ(rec->Errors()[0].text, "Unable to open " + path);
    EXPECT_EQ(rec->Count(grd::GRD_CB_PROGRESS_START), 0);  // no gauge for a file never opened
    EXPECT_FALSE(grd::FileExists(path.c_str()));
  }
}

TEST(GridDispatch, WriteCancelLeavesNoFile) {
  grdtest::ScopedRecorder rec;
  grdtest::TempDir dir;
  CGrid g = SmallGrid("3x4");
  for (const FormatCase& f : kFormats) {
    // The recorder's count runs on over the whole loop, so the limit is set anew from the count so
    // far and each writer is cancelled in its own run.
    rec->cancelAfterFractions = rec->fractions + 1;
    std::string path = dir.File(std::string("c.") + f.ext);
    EXPECT_FALSE(f.write(g, path.c_str()));
    // A cancelled writer has to remove what it had already written.
    EXPECT_FALSE(grd::FileExists(path.c_str())) << f.ext;
  }
}

}  // namespace
