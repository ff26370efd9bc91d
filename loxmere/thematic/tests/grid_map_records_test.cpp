// Gradient, contour and vector records with their grid source and gridding
// options: defaults, copies, the stored bodies of every version they branch
// on (hand-made fixtures), the conversions of older files and round trips.
#include <gtest/gtest.h>

#include <cstring>

#include "meshcraft/Data.h"
#include "thematic/GridMapRecords.h"
#include "record_test_support.h"

using namespace lxtest;

namespace {

// Bodies are built byte by byte with the Put functions, in the order in which the serializers read
// them, or written by Store; Load reads them into a new record. The count returned through left
// has to be 0: a field read at the wrong width or under the wrong version would leave bytes over.
// The tests start it at 1 so that an unset count fails as well.
class GridMapRecords : public ThematicFixture {
 protected:
  template <class T>
  std::unique_ptr<T> Load(BodyFn fn, const Bytes& bytes, size_t* left = nullptr) {
    return LoadBody<T>(fn, bytes, left);
  }
  Bytes Store(BodyFn fn, MapTypeData* r) { return StoreBody(fn, r); }
};

// Four 32-bit values in the order left, top, right, bottom. The casts keep the bits of negative
// coordinates.
void PutRect(Bytes& b, int l, int t, int r, int bo) {
  Put32(b, static_cast<unsigned long>(l));
  Put32(b, static_cast<unsigned long>(t));
  Put32(b, static_cast<unsigned long>(r));
  Put32(b, static_cast<unsigned long>(bo));
}

// The class library's archive string of fewer than 255 characters.
void PutString(Bytes& b, const std::string& s) {
  Put8(b, static_cast<unsigned>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// Of these fields the contour test reads back the 3 as the number of digits and " m" as the
// suffix.
void PutLabelFormat(Bytes& b) {
  Put8(b, 0);
  Put8(b, 3);
  Put16(b, 0);
  PutShort(b, "");
  PutShort(b, " m");
}

// Gridding options in their stored order, each a distinct value from seed.
void PutOptions(Bytes& b, int seed) {
  // The offsets reach 66 and the tests use the seeds 0, 100 and 200, so the values of one record
  // type do not occur in another. The fractions are exact in binary, which lets ExpectOptions
  // compare with EXPECT_EQ; for seed 100 the power is 120.25.
  PutDouble(b, seed + 0.5);  // searchRadius1
  PutDouble(b, seed + 1.5);  // searchRadius2
  PutDouble(b, seed + 2.5);  // searchAngle
  for (int i = 0; i < 6; ++i) Put32(b, static_cast<unsigned long>(seed + 10 + i));  // noSearch..maxData
  for (int i = 0; i < 4; ++i) PutDouble(b, seed + 20.25 + i);  // power..anisotropyRatio
  Put32(b, static_cast<unsigned long>(seed + 30));  // drift
  Put32(b, static_cast<unsigned long>(seed + 31));  // krigingType
  PutDouble(b, seed + 32.5);                         // maxResidual
  Put32(b, static_cast<unsigned long>(seed + 33));  // maxIterations
  for (int i = 0; i < 5; ++i) PutDouble(b, seed + 40.75 + i);  // internalTension..radius2
  Put32(b, static_cast<unsigned long>(seed + 50));  // basisFunction
  PutDouble(b, seed + 51.5);                         // rSquared
  for (int i = 0; i < 7; ++i) Put32(b, static_cast<unsigned long>(seed + 60 + i));  // quadratic..totalOrder
}

// The counterpart of PutOptions: change both together and pass the same seed. No two fields share
// a value, so two fields read in the wrong order show up as mismatches.
void ExpectOptions(const GriddingOptions& o, int seed) {
  EXPECT_EQ(seed + 0.5, o.searchRadius1);
  EXPECT_EQ(seed + 1.5, o.searchRadius2);
  EXPECT_EQ(seed + 2.5, o.searchAngle);
  EXPECT_EQ(seed + 10, o.noSearch);
  EXPECT_EQ(seed + 11, o.numSectors);
  EXPECT_EQ(seed + 12, o.dataPerSector);
  EXPECT_EQ(seed + 13, o.maxEmptySectors);
  EXPECT_EQ(seed + 14, o.minData);
  EXPECT_EQ(seed + 15, o.maxData);
  EXPECT_EQ(seed + 20.25, o.power);
  EXPECT_EQ(seed + 21.25, o.smoothing);
  EXPECT_EQ(seed + 22.25, o.anisotropyAngle);
  EXPECT_EQ(seed + 23.25, o.anisotropyRatio);
  EXPECT_EQ(seed + 30, o.drift);
  EXPECT_EQ(seed + 31, o.krigingType);
  EXPECT_EQ(seed + 32.5, o.maxResidual);
  EXPECT_EQ(seed + 33, o.maxIterations);
  EXPECT_EQ(seed + 40.75, o.internalTension);
  EXPECT_EQ(seed + 41.75, o.boundaryTension);
  EXPECT_EQ(seed + 42.75, o.relaxation);
  EXPECT_EQ(seed + 43.75, o.radius1);
  EXPECT_EQ(seed + 44.75, o.radius2);
  EXPECT_EQ(seed + 50, o.basisFunction);
  EXPECT_EQ(seed + 51.5, o.rSquared);
  EXPECT_EQ(seed + 60, o.quadraticNeighbours);
  EXPECT_EQ(seed + 61, o.weightNeighbours);
  EXPECT_EQ(seed + 62, o.dataMetric);
  EXPECT_EQ(seed + 63, o.localPolynomialOrder);
  EXPECT_EQ(seed + 64, o.xOrder);
  EXPECT_EQ(seed + 65, o.yOrder);
  EXPECT_EQ(seed + 66, o.totalOrder);
}

// A 2 x 3 grid (rows x columns) with one fault of two vertices.
void PutGrid(Bytes& b) {
  // Columns come before rows here, while the grid's own calls such as GetNode take the row first.
  Put32(b, 3);  // columns
  Put32(b, 2);  // rows
  // Limits in pairs of minimum and maximum for x, y and z. They fit the spacing of 10: three
  // columns span 0 to 20 and two rows 0 to 10.
  for (double v : {0.0, 20.0, 0.0, 10.0, -1.0, 5.0}) PutDouble(b, v);
  PutDouble(b, 10.0);  // x spacing
  PutDouble(b, 10.0);  // y spacing
  Put32(b, 6);
  PutString(b, "out.grd");
  Put8(b, 1);
  // Nodes are stored row by row as -1, 0, 1, 2, 3, 4. Node (1, 2) is therefore number 1 * 3 + 2 =
  // 5, with the value 4, and node (0, 0) holds -1.
  for (int i = 0; i < 6; ++i) PutDouble(b, i - 1.0);
  Put32(b, 1);
  Put32(b, 2);
  PutDouble(b, 1.0);
  PutDouble(b, 2.0);
  PutDouble(b, 3.0);
  PutDouble(b, 4.0);
}

// The layout has two version steps: the grid is stored from 703 on and flag4 from 704 on, both
// ahead of the options. A field written for the wrong version would shift all the options behind
// it, which ExpectOptions would notice.
void PutGridSource(Bytes& b, int version, int seed, unsigned flag2) {
  Put32(b, 4);    // method
  Put32(b, 50);   // rows
  Put32(b, 60);   // columns
  PutRect(b, 100, 200, 300, 400);
  Put8(b, flag2);
  Put8(b, 1);     // flag3
  Put32(b, 3);    // file format
  PutString(b, "first");
  PutString(b, "second");
  Put8(b, 1);     // all layers
  if (version >= 704) Put8(b, 1);  // flag4
  if (version >= 703) PutGrid(b);
  PutOptions(b, seed);
}

// Checks the values PutGrid writes. The assertion on HasNodes comes first because the node calls
// below need nodes; when it fails it leaves this helper and not the calling test.
void ExpectGrid(const CMapGrid& g) {
  ASSERT_TRUE(g.HasNodes());
  EXPECT_EQ(2, g.GetNRow());
  EXPECT_EQ(3, g.GetNCol());
  EXPECT_EQ(20.0, g.GetXMax());
  EXPECT_EQ(10.0, g.GetYMax());
  EXPECT_EQ(-1.0, g.GetZMin());
  EXPECT_EQ(6, g.GetFileFormat());
  EXPECT_STREQ("out.grd", g.GetFileName());
  EXPECT_EQ(4.0, g.GetNode(1, 2));
  EXPECT_EQ(-1.0, g.GetNode(0, 0));
  ASSERT_EQ(1, g.GetFaults().GetPolylineCount());
  EXPECT_EQ(4.0, g.GetFaults().GetPolyline(0)[1].y);
}

// ---- Grid source and options --------------------------------------------------

TEST_F(GridMapRecords, NewGridSourceAndOptionsDefaults) {
  GridSource s;
  EXPECT_EQ(2, s.fileFormat);
  // flag5 and dataCount have no place in the file, so these defaults are also what a record holds
  // after it has been read.
  EXPECT_EQ(1, s.flag5);
  EXPECT_EQ(0, s.flag4);
  EXPECT_FALSE(s.grid.HasNodes());
  EXPECT_EQ(0, s.dataCount);
  GriddingOptions o;
  EXPECT_EQ(10000, o.maxIterations);
  EXPECT_EQ(2.0, o.power);
  EXPECT_EQ(2, o.basisFunction);
  EXPECT_EQ(13, o.quadraticNeighbours);
  EXPECT_EQ(19, o.weightNeighbours);
  EXPECT_EQ(15, o.dataMetric);
  EXPECT_EQ(1.0, o.searchRadius1);
}

// A version and what reading it has to give. The body holds flag4 as 1 from 704 on; older versions
// do not store it and keep the default 0.
struct SourceCase {
  int version;
  int grid;  // 1 when the version stores the grid
  int flag4;
};
// Found by the test framework through the argument's type, so that a failure names the version
// instead of dumping the bytes of the struct.
void PrintTo(const SourceCase& c, std::ostream* os) { *os << "version " << c.version; }

// The fixture is already a test class, so the parameter comes in through WithParamInterface and
// not through TestWithParam, which would bring in a second test base.
class GridSourceVersions : public GridMapRecords, public ::testing::WithParamInterface<SourceCase> {};

TEST_P(GridSourceVersions, ReadTheFieldsOfTheirVersion) {
  const SourceCase& c = GetParam();
  // Has to come before the load, since the serializer branches on the current version. The body is
  // built for the same number.
  SetVersion(c.version);
  Bytes b;
  PutGridSource(b, c.version, 0, 1);
  GridSource s;
  size_t left = LoadBytes(b, [&](CArchive& ar) { SerializeGridSource(&s, ar); });
  EXPECT_EQ(0u, left);
  EXPECT_EQ(4, s.method);
  EXPECT_EQ(50, s.rows);
  EXPECT_EQ(60, s.columns);
  EXPECT_EQ(100, s.limits.left);
  EXPECT_EQ(400, s.limits.bottom);
  EXPECT_EQ(0, s.flag2);  // set to 0 whatever the file held
  EXPECT_EQ(0, s.flag3);
  EXPECT_EQ(1, s.flag5);
  EXPECT_EQ(3, s.fileFormat);
  EXPECT_STREQ("first", s.name1);
  EXPECT_STREQ("second", s.name2);
  EXPECT_EQ(1, s.allLayers);
  EXPECT_EQ(c.flag4, s.flag4);
  EXPECT_EQ(c.grid != 0, s.grid.HasNodes());
  if (c.grid) ExpectGrid(s.grid);
  ExpectOptions(s.options, 0);
}

// 704 has the grid and flag4 and 703 the grid alone; 702 and 700 lie below both steps.
INSTANTIATE_TEST_SUITE_P(Versions, GridSourceVersions,
                         ::testing::Values(SourceCase{704, 1, 1}, SourceCase{703, 1, 0},
                                           SourceCase{702, 0, 0}, SourceCase{700, 0, 0}));

TEST_F(GridMapRecords, GridSourceLimitsAreRescaledAndShortLimitsRefused) {
  // The page limits are multiplied by the factor on reading: left 100 becomes 200 and bottom 400
  // becomes 800.
  objects.factor = 2.0;
  Bytes b;
  PutGridSource(b, 704, 0, 0);
  GridSource s;
  LoadBytes(b, [&](CArchive& ar) { SerializeGridSource(&s, ar); });
  EXPECT_EQ(200, s.limits.left);
  EXPECT_EQ(800, s.limits.bottom);
  // The method, rows and columns take 12 bytes and the limits 16, so the data ends after 10 bytes
  // of the rectangle. The reader has to throw the archive's end-of-file exception and not go on
  // with a partly filled rectangle.
  Bytes cut(b.begin(), b.begin() + 12 + 10);
  GridSource t;
  EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(cut, [&](CArchive& ar) { SerializeGridSource(&t, ar); }); },
                            CArchiveException::endOfFile));
}

TEST_F(GridMapRecords, GridSourceRoundTripKeepsTheStoredFields) {
  GridSource s;
  s.method = 9;
  s.rows = 3;
  s.columns = 4;
  s.limits = {1, 2, 3, 4};
  s.flag2 = 1;
  s.flag3 = 1;
  s.name1 = "one";
  // 300 characters do not fit the single length byte that PutString writes, so this covers the
  // longer form of the string length in both directions.
  s.name2 = std::string(300, 'x').c_str();
  s.allLayers = 1;
  s.flag4 = 1;
  // Set to the opposite of its default, to show that it is not stored: the record read back has 1
  // again.
  s.flag5 = 0;
  s.dataCount = 55;  // not stored
  FillGrid(s.grid, 2, 2);
  s.grid.SetNode(1, 1, 7.5);
  s.options.maxIterations = 123;
  s.options.totalOrder = 3;
  Bytes first = StoreBytes([&](CArchive& ar) { SerializeGridSource(&s, ar); });
  GridSource back;
  LoadBytes(first, [&](CArchive& ar) { SerializeGridSource(&back, ar); });
  EXPECT_EQ(9, back.method);
  EXPECT_EQ(4, back.limits.bottom);
  EXPECT_EQ(0, back.flag2);
  EXPECT_EQ(0, back.flag3);
  EXPECT_EQ(1, back.flag5);
  EXPECT_STREQ("one", back.name1);
  EXPECT_EQ(300, back.name2.GetLength());
  EXPECT_EQ(1, back.flag4);
  EXPECT_EQ(0, back.dataCount);
  EXPECT_EQ(7.5, back.grid.GetNode(1, 1));
  EXPECT_EQ(123, back.options.maxIterations);
  EXPECT_EQ(3, back.options.totalOrder);
  Bytes second = StoreBytes([&](CArchive& ar) { SerializeGridSource(&back, ar); });
  // flag2 and flag3 were 1 the first time: the only bytes that differ.
  ASSERT_EQ(first.size(), second.size());
  // Method, rows and columns take 12 bytes and the limits 16, so flag2 is byte 28 and flag3 byte
  // 29. The writer stores them as they are and the reader sets them to 0, so they are cleared in
  // the first image before the two are compared.
  EXPECT_EQ(1, first[28]);
  EXPECT_EQ(0, second[28]);
  first[28] = first[29] = 0;
  EXPECT_EQ(first, second);
}

TEST_F(GridMapRecords, CopyUnivariateStatsTakesTheDataLimitsAndCount) {
  grd::CData data;
  data.AddDatum(1.0, 5.0, -2.0, 1);
  data.AddDatum(3.0, 4.0, 8.0, 2);
  data.AddDatum(2.0, 9.0, 0.5, 3);
  GridSource s;
  EXPECT_EQ(3, CopyUnivariateStats(&s, data));
  // Pairs of minimum and maximum for x, y and z. No single datum holds all the minima or maxima,
  // so each limit has to be tracked on its own: the lowest y, 4, is in the second datum and the
  // lowest z, -2, in the first.
  const double expected[6] = {1.0, 3.0, 4.0, 9.0, -2.0, 8.0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(expected[i], s.dataLimits[i]) << i;
  EXPECT_EQ(3, s.dataCount);
}

// ---- Gradient ---------------------------------------------------------------

Bytes GradientBody(int version, unsigned flags, int width, int height) {
  Bytes b;
  Put16(b, flags);
  // From 700 on an options word comes before the column, and a whole grid source stands between
  // the limits and the corner colour. Before 700 the colour comes first, then the method, rows,
  // columns and gridding options alone; the page limits follow only after the image.
  if (version >= 700) {
    Put16(b, 1);
    Put32(b, 5);
    PutDouble(b, -1.0);
    PutDouble(b, 1.0);
    PutGridSource(b, version, 0, 1);
    Put32(b, 0x0000FF);
  } else {
    Put32(b, 5);
    PutDouble(b, -1.0);
    PutDouble(b, 1.0);
    Put32(b, 0x0000FF);
    Put32(b, 4);
    Put32(b, 50);
    Put32(b, 60);
    PutOptions(b, 0);
  }
  PutSpectrum(b, 0, 1, 2, 8, {{0.0, 0xFF0000}, {1.0, 0x0000FF}});
  // The colour method is stored from 702 on. Older bodies go straight on to the image, and the
  // record is expected to have method 1.
  if (version >= 702) Put32(b, 2);
  Put32(b, static_cast<unsigned long>(width));
  Put32(b, static_cast<unsigned long>(height));
  // Three bytes for each pixel with no padding at the row ends: a 2 x 3 image has 18 bytes,
  // numbered 0 to 17, so the last one shows whether the whole image was read.
  Put32(b, static_cast<unsigned long>(width * height * 3));
  for (int i = 0; i < width * height * 3; ++i) Put8(b, static_cast<unsigned>(i));
  if (version < 700) PutRect(b, 100, 200, 300, 400);
  Put32(b, 17);
  Put8(b, 9);
  PutDouble(b, 10.0);
  PutDouble(b, 20.0);
  PutDouble(b, 30.0);
  PutDouble(b, 40.0);
  Put32(b, 2);  // a stored image block, dropped
  Put8(b, 0xEE);
  Put8(b, 0xFF);
  Put32(b, 0);
  return b;
}

TEST_F(GridMapRecords, GradientOfTheCurrentVersionReadsEveryField) {
  size_t left = 1;
  auto r = Load<GradientMapData>(SerializeGradientMapData, GradientBody(704, 0x10, 2, 3), &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(MAPTYPE_GRADIENT, r->typeId);
  EXPECT_EQ(0x10, r->flags);
  EXPECT_EQ(1, r->variable.options);
  EXPECT_EQ(5, r->variable.column);
  EXPECT_EQ(4, r->source.method);
  EXPECT_EQ(1, r->source.flag4);
  ExpectGrid(r->source.grid);
  EXPECT_EQ(0x0000FFu, r->cornerColor);
  EXPECT_EQ(8.0, r->colors.dataMax);
  EXPECT_EQ(2, r->colorMethod);
  EXPECT_EQ(2, r->imageWidth);
  EXPECT_EQ(3, r->imageHeight);
  EXPECT_TRUE(r->HasImage());
  // The last of the 18 image bytes, which holds its own index.
  EXPECT_EQ(17, static_cast<BYTE*>(r->imagePixels)[17]);
  EXPECT_EQ(17, r->imageValue1);
  EXPECT_EQ(9, r->imageByte);
  EXPECT_EQ(40.0, r->imageRect.bottom);
  // The two bytes of the stored block were read, as nothing is left over, but neither block
  // pointer is set from them.
  EXPECT_EQ(nullptr, r->imageBlock1);
  EXPECT_EQ(nullptr, r->imageBlock2);
  EXPECT_TRUE(r->UsesAllLayers());
}

// storedFlags goes into the body and the fields after it are the expected results. For versions
// from 700 on, options and allLayers are the 1 that the body stores itself; before that they are
// worked out from the flags.
struct OldGradientCase {
  int version;
  unsigned storedFlags;
  unsigned flags;
  unsigned options;
  int allLayers;
  int colorMethod;
};
void PrintTo(const OldGradientCase& c, std::ostream* os) { *os << "version " << c.version; }

class OldGradientFiles : public GridMapRecords,
                         public ::testing::WithParamInterface<OldGradientCase> {};

TEST_P(OldGradientFiles, ConvertAsTheirVersionSays) {
  const OldGradientCase& c = GetParam();
  SetVersion(c.version);
  size_t left = 1;
  auto r = Load<GradientMapData>(SerializeGradientMapData, GradientBody(c.version, c.storedFlags, 1, 1),
                                 &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(c.flags, r->flags);
  EXPECT_EQ(c.options, r->variable.options);
  EXPECT_EQ(c.allLayers, r->source.allLayers);
  EXPECT_EQ(c.colorMethod, r->colorMethod);
  EXPECT_EQ(5, r->variable.column);
  EXPECT_EQ(-1.0, r->variable.userMin);
  EXPECT_EQ(4, r->source.method);
  EXPECT_EQ(50, r->source.rows);
  EXPECT_EQ(60, r->source.columns);
  // Before 700 the limits come from the rectangle behind the image, later from the grid source.
  // Both hold the same numbers, so one check serves every case.
  EXPECT_EQ(100, r->source.limits.left);
  EXPECT_EQ(400, r->source.limits.bottom);
  EXPECT_EQ(0, r->source.flag4);
  ExpectOptions(r->source.options, 0);
  EXPECT_EQ(0x0000FFu, r->cornerColor);
}

// In the first case 0x000B is 8 + 2 + 1: all three bits move out, leaving flags 0, options 1 + 2 =
// 3 and allLayers 1. 0x0014 has none of these bits and stays as it is. 701 keeps 0x000B because
// the conversion ends at 700, and 702 is the first to read the stored colour method 2.
INSTANTIATE_TEST_SUITE_P(
    Versions, OldGradientFiles,
    ::testing::Values(
        // flag 1 -> global, 2 -> user limits, 8 -> all layers, each cleared before 700
        OldGradientCase{699, 0x000B, 0x0000, 3, 1, 1}, OldGradientCase{699, 0x0014, 0x0014, 0, 0, 1},
        OldGradientCase{599, 0x0002, 0x0000, 2, 0, 1}, OldGradientCase{701, 0x000B, 0x000B, 1, 1, 1},
        OldGradientCase{702, 0x0000, 0x0000, 1, 1, 2}));

TEST_F(GridMapRecords, GradientWithoutImageWritesItsSizeAndNoPixels) {
  std::unique_ptr<GradientMapData> r(CreateGradientMapData());
  // A size without pixels is a valid state: it survives the round trip while HasImage stays false.
  // Code that needs the pixels has to ask HasImage and not look at the width and height.
  r->imageWidth = 4;
  r->imageHeight = 5;
  Bytes first = Store(SerializeGradientMapData, r.get());
  auto back = Load<GradientMapData>(SerializeGradientMapData, first);
  EXPECT_EQ(nullptr, back->imagePixels);
  EXPECT_EQ(4, back->imageWidth);
  EXPECT_EQ(5, back->imageHeight);
  EXPECT_FALSE(back->HasImage());
  EXPECT_EQ(first, Store(SerializeGradientMapData, back.get()));
}

TEST_F(GridMapRecords, GradientRoundTripKeepsEveryFieldAndTheBytes) {
  std::unique_ptr<GradientMapData> r(CreateGradientMapData());
  r->flags = 4;
  r->variable = {2, 3, 0.5, 1.5};
  r->source.method = 11;
  FillGrid(r->source.grid, 1, 2);
  r->source.grid.SetNode(0, 1, 3.25);
  r->colors.SetTwoColors(1, 2);
  r->cornerColor = 0x808080;
  r->colorMethod = 2;
  r->imageWidth = 1;
  r->imageHeight = 2;
  // The 6 bytes are 1 * 2 pixels of 3 bytes each. The blocks set here belong to the record from
  // now on, so the test does not free them.
  r->imagePixels = std::malloc(6);
  std::memcpy(r->imagePixels, "\x01\x02\x03\x04\x05\x06", 6);
  r->imagePixelsSize = 6;
  r->imageValue1 = 44;
  r->imageByte = 1;
  r->imageRect = {1.5, 2.5, 3.5, 4.5};
  // This block is not written. The record read back has none and yet stores the same bytes, which
  // would differ if a size of 9 had gone into the first image.
  r->imageBlock1 = std::malloc(9);
  r->imageBlock1Size = 9;
  Bytes first = Store(SerializeGradientMapData, r.get());
  auto back = Load<GradientMapData>(SerializeGradientMapData, first);
  EXPECT_EQ(4, back->flags);
  EXPECT_EQ(1.5, back->variable.userMax);
  EXPECT_EQ(11, back->source.method);
  EXPECT_EQ(3.25, back->source.grid.GetNode(0, 1));
  EXPECT_FALSE(back->colors.Differs(r->colors));
  EXPECT_EQ(0x808080u, back->cornerColor);
  EXPECT_EQ(2, back->colorMethod);
  ASSERT_TRUE(back->HasImage());
  EXPECT_EQ(0, std::memcmp(back->imagePixels, "\x01\x02\x03\x04\x05\x06", 6));
  EXPECT_EQ(44, back->imageValue1);
  EXPECT_EQ(1, back->imageByte);
  EXPECT_EQ(4.5, back->imageRect.bottom);
  EXPECT_EQ(nullptr, back->imageBlock1);
  EXPECT_EQ(first, Store(SerializeGradientMapData, back.get()));
}

TEST_F(GridMapRecords, GradientCopyOwnsItsImageAndSharesNoBlock) {
  std::unique_ptr<GradientMapData> a(CreateGradientMapData());
  a->imageWidth = a->imageHeight = 1;
  a->imagePixels = std::malloc(3);
  a->imagePixelsSize = 3;
  a->source.allLayers = 1;
  std::unique_ptr<GradientMapData> b(CreateGradientMapData());
  b->CopyFromRecord(*a);
  // Both records release their own image when they are destroyed, so a shared pointer would be
  // freed twice.
  EXPECT_NE(a->imagePixels, b->imagePixels);
  EXPECT_TRUE(b->HasImage());
  EXPECT_TRUE(b->UsesAllLayers());
}

// ---- Contour ----------------------------------------------------------------

Bytes ContourBody(int version, unsigned flags) {
  Bytes b;
  Put16(b, flags);
  Put32(b, 2);  // smoothing
  PutDouble(b, 0.0);
  PutDouble(b, 100.0);
  PutDouble(b, 10.0);
  PutLine(b, 0x0000FF, 0, 10);
  Put32(b, 40);
  Put32(b, 1);
  Put32(b, 2);
  Put32(b, 3);
  PutFill(b, version, 0xFFFFFF, 0, 2, -2, 1.0f, 2);
  Put32(b, 4);
  Put32(b, 5);
  Put32(b, 6);
  PutLabelFormat(b);
  PutDouble(b, 0.01);
  Put32(b, 2000);
  Put32(b, 500);
  PutFont(b, 0, 0, 8.0, 0, 0xFFFFFF);
  Put32(b, 7);
  Put32(b, 8);
  Put32(b, 9);
  PutEnds(b, 1, 2, 1.5);
  Put32(b, 50);
  Put32(b, 11);
  Put32(b, 12);
  Put32(b, 13);
  // blank style level record
  Put16(b, 3);
  PutDouble(b, -5.0);
  PutLine(b, 0x111111, 5, 0);
  PutFill(b, version, 0x222222, 0x333333, 1, -1, 1.0f, 2);
  // The percentage and count of a level exist from 702 on. The same step applies to the blank
  // level here and to each level in the list at the end, so the three version checks of this body
  // have to agree with the reader.
  if (version >= 702) {
    PutDouble(b, 12.5);
    Put32(b, 4);
  }
  if (version >= 702) {
    Put32(b, 1);
    Put32(b, 3);
    PutDouble(b, 0.5);
    Put8(b, 1);
  }
  Put16(b, 4);
  Put32(b, 7);
  PutDouble(b, 0.0);
  PutDouble(b, 0.0);
  PutGridSource(b, version, 100, 0);
  // The three spectrums are for the lines, the fill foreground and the fill background, in that
  // order. Their colours run from 1 to 6, so a swapped pair is noticed, and the limits 5 and 6
  // differ from the 0 and 1 that older files are given.
  PutSpectrum(b, 0, 1, 5, 6, {{0.0, 1}, {1.0, 2}});
  PutSpectrum(b, 0, 1, 5, 6, {{0.0, 3}, {1.0, 4}});
  PutSpectrum(b, 0, 1, 5, 6, {{0.0, 5}, {1.0, 6}});
  // two levels
  Put32(b, 2);
  // The levels differ in flags and value: the second has flags 2 and value 20, which shows that
  // the reader steps correctly from one level to the next.
  for (int i = 0; i < 2; ++i) {
    Put16(b, static_cast<unsigned>(i + 1));
    PutDouble(b, 10.0 * (i + 1));
    PutLine(b, 0, 0, 5);
    PutFill(b, version, 0xFF0000, 0xFFFFFF, 2, -2, 1.0f, 2);
    if (version >= 702) {
      PutDouble(b, 50.0);
      Put32(b, 20);
    }
  }
  return b;
}

TEST_F(GridMapRecords, ContourOfTheCurrentVersionReadsEveryField) {
  size_t left = 1;
  auto r = Load<ContourMapData>(SerializeContourMapData, ContourBody(704, 0x0003), &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(0x0003, r->flags);
  EXPECT_EQ(2, r->smoothAmount);
  EXPECT_EQ(100.0, r->maxLevel);
  EXPECT_EQ(10.0, r->interval);
  EXPECT_EQ(0x0000FFu, r->minLine.color);
  EXPECT_EQ(10, r->minLine.width);
  EXPECT_EQ(40, r->maxLineWidth);
  EXPECT_EQ(1, r->lineFirst);
  EXPECT_EQ(3, r->lineSkip);
  EXPECT_EQ(-2, r->minFill.pattern);
  EXPECT_EQ(4, r->fillFirst);
  EXPECT_EQ(6, r->fillSkip);
  EXPECT_EQ(3, r->labelFormat.digits);
  EXPECT_STREQ(" m", r->labelFormat.suffix);
  EXPECT_EQ(0.01, r->curveTolerance);
  EXPECT_EQ(2000, r->labelLineDist);
  EXPECT_EQ(500, r->labelEdgeDist);
  EXPECT_EQ(8.0, r->font.height);
  EXPECT_EQ(7, r->labelFirst);
  EXPECT_EQ(9, r->labelSkip);
  EXPECT_EQ(1, r->hachureEnds.start);
  EXPECT_EQ(2, r->hachureEnds.end);
  EXPECT_EQ(1.5, r->hachureEnds.scale);
  EXPECT_EQ(50, r->hachureLength);
  EXPECT_EQ(11, r->hachFirst);
  EXPECT_EQ(13, r->hachSkip);
  EXPECT_EQ(3, r->blankStyle.flags);
  EXPECT_EQ(-5.0, r->blankStyle.value);
  EXPECT_EQ(5, r->blankStyle.line.style);
  EXPECT_EQ(0x333333u, r->blankStyle.fill.bgColor);
  EXPECT_EQ(12.5, r->blankStyle.percentage);
  EXPECT_EQ(4, r->blankStyle.count);
  EXPECT_EQ(1, r->levelSourceType);
  EXPECT_EQ(3, r->classMethod);
  EXPECT_EQ(0.5, r->sdIncrement);
  EXPECT_EQ(1, r->value2);
  EXPECT_EQ(4, r->variable.options);
  EXPECT_EQ(7, r->variable.column);
  ExpectOptions(r->source.options, 100);
  ExpectGrid(r->source.grid);
  EXPECT_EQ(2u, r->lineColors.GetNodes()[1].color);
  EXPECT_EQ(4u, r->fillFgColors.GetNodes()[1].color);
  EXPECT_EQ(6u, r->fillBgColors.GetNodes()[1].color);
  EXPECT_EQ(5.0, r->lineColors.dataMin);
  ASSERT_EQ(2, r->levels.GetCount());
  EXPECT_EQ(20.0, r->levels[1].value);
  EXPECT_EQ(2, r->levels[1].flags);
  EXPECT_EQ(50.0, r->levels[1].percentage);
  EXPECT_EQ(20, r->levels[1].count);
  // Curves are computed from the grid and have no bytes in the body, so a record just read has
  // none.
  EXPECT_EQ(nullptr, r->curves);
  EXPECT_TRUE(r->UsesAllLayers());
}

TEST_F(GridMapRecords, ContourBefore702TakesItsDefaults) {
  SetVersion(701);
  size_t left = 1;
  auto r = Load<ContourMapData>(SerializeContourMapData, ContourBody(701, 0x0003), &left);
  EXPECT_EQ(0u, left);
  // The stored flags are 0x0003; reading a file from before 702 adds the bit 0x1000.
  EXPECT_EQ(0x1003, r->flags);
  EXPECT_EQ(0, r->levelSourceType);
  EXPECT_EQ(1, r->classMethod);
  EXPECT_EQ(1.0, r->sdIncrement);
  EXPECT_EQ(0, r->value2);
  // The body holds the limits 5 and 6 for each of the three spectrums. For files before 702 they
  // are replaced by 0 and 1.
  for (const ColorMap* m : {&r->lineColors, &r->fillFgColors, &r->fillBgColors}) {
    EXPECT_EQ(0.0, m->dataMin);
    EXPECT_EQ(1.0, m->dataMax);
  }
  // Level statistics are read from 702 on only.
  EXPECT_EQ(0.0, r->blankStyle.percentage);
  EXPECT_EQ(0, r->blankStyle.count);
  ASSERT_EQ(2, r->levels.GetCount());
  EXPECT_EQ(0.0, r->levels[0].percentage);
  EXPECT_FALSE(r->source.grid.HasNodes());
}

TEST_F(GridMapRecords, ContourRoundTripKeepsEveryFieldAndTheBytes) {
  std::unique_ptr<ContourMapData> r(CreateContourMapData());
  // Includes the bit 0x1000 that reading an older file would add, so the test also shows that the
  // current version returns the flags as they were stored.
  r->flags = 0x1FFF;
  r->smoothAmount = 1;
  r->minLevel = -10;
  r->maxLevel = 10;
  r->interval = 2.5;
  r->minLine.color = 5;
  r->maxLineWidth = 3;
  r->fillSet = 2;
  r->labelFormat.kind = 1;
  r->labelSet = 4;
  r->hachureEnds.end = 3;
  r->hachSkip = 6;
  r->blankStyle.value = 99;
  r->levelSourceType = 1;
  r->classMethod = 4;
  r->sdIncrement = 0.75;
  r->value2 = 1;
  r->variable.column = 12;
  r->source.rows = 77;
  r->lineColors.SetTwoColors(7, 8);
  // The levels have to exist before they are indexed. The last of the three is changed, so the
  // whole list has to be read for the checks to pass.
  r->levels.SetLevelCount(3);
  r->levels[2].value = 33.0;
  r->levels[2].flags = LEVEL_HACHURE;
  Bytes first = Store(SerializeContourMapData, r.get());
  auto back = Load<ContourMapData>(SerializeContourMapData, first);
  EXPECT_EQ(0x1FFF, back->flags);
  EXPECT_EQ(-10.0, back->minLevel);
  EXPECT_EQ(2.5, back->interval);
  EXPECT_EQ(5u, back->minLine.color);
  EXPECT_EQ(2, back->fillSet);
  EXPECT_EQ(1, back->labelFormat.kind);
  EXPECT_EQ(4, back->labelSet);
  EXPECT_EQ(3, back->hachureEnds.end);
  EXPECT_EQ(6, back->hachSkip);
  EXPECT_EQ(99.0, back->blankStyle.value);
  EXPECT_EQ(4, back->classMethod);
  EXPECT_EQ(0.75, back->sdIncrement);
  EXPECT_EQ(12, back->variable.column);
  EXPECT_EQ(77, back->source.rows);
  EXPECT_FALSE(back->lineColors.Differs(r->lineColors));
  ASSERT_EQ(3, back->levels.GetCount());
  EXPECT_EQ(33.0, back->levels[2].value);
  EXPECT_EQ(LEVEL_HACHURE, back->levels[2].flags);
  // Comparing the bytes also covers stored fields without a check of their own: one that came back
  // changed would alter the second image.
  EXPECT_EQ(first, Store(SerializeContourMapData, back.get()));
}

TEST_F(GridMapRecords, ContourCopyHasNoComputedCurvesOrLabels) {
  std::unique_ptr<ContourMapData> a(CreateContourMapData());
  a->numCurves = 2;
  // Zeroed memory leaves the second curve without points, so just the first one owns a block.
  a->curves = static_cast<ContourCurve*>(std::calloc(2, sizeof(ContourCurve)));
  a->curves[0].numPoints = 1;
  a->curves[0].points = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT)));
  a->numLabelPoints = 1;
  a->labelPoints = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT)));
  a->labelData = new ContourLabelData;
  a->levels.SetLevelCount(4);
  a->source.allLayers = 0;
  std::unique_ptr<ContourMapData> b(CreateContourMapData());
  // The levels are copied, but curves, label points and label data are results of a computation
  // and stay behind. Copying their pointers would leave two records owning the same blocks.
  b->CopyFromRecord(*a);
  EXPECT_EQ(0, b->numCurves);
  EXPECT_EQ(nullptr, b->curves);
  EXPECT_EQ(0, b->numLabelPoints);
  EXPECT_EQ(nullptr, b->labelPoints);
  EXPECT_EQ(nullptr, b->labelData);
  EXPECT_EQ(4, b->levels.GetCount());
  EXPECT_FALSE(b->UsesAllLayers());
  b->source.allLayers = 1;
  EXPECT_TRUE(b->UsesAllLayers());
  // Count and pointer are reset together, so a later loop over the curves, or the destructor,
  // finds none.
  a->FreeCurves();
  EXPECT_EQ(0, a->numCurves);
  EXPECT_EQ(nullptr, a->curves);
}

// ---- Vector -----------------------------------------------------------------

Bytes VectorBody(int version, int colorMethod) {
  Bytes b;
  Put16(b, 1);
  PutLine(b, 0x00FF00, 0, 20);
  PutFill(b, version, 0x00FF00, 0xFFFFFF, 2, -2, 1.0f, 2);
  Put32(b, 2);
  Put32(b, 5);
  Put32(b, 6);
  Put8(b, 3);  // reverse, any nonzero is true
  Put32(b, 1);
  Put32(b, 2);
  Put32(b, static_cast<unsigned long>(colorMethod));
  PutDouble(b, 0.25);
  PutDouble(b, 4.0);
  for (int v : {50, 60, 100, 500, 10, 100}) Put32(b, static_cast<unsigned long>(v));
  if (version >= 702) Put32(b, 0x0000FF);
  // Three version steps meet in this body: the undefined colour and the class table come in with
  // 702, the two component grids with 703. In a body before 702 the spectrum therefore follows
  // directly on the grid source.
  if (version >= 703) {
    PutGrid(b);
    PutGrid(b);
  }
  Put16(b, 1);
  Put32(b, 9);
  PutDouble(b, 0.0);
  PutDouble(b, 1.0);
  PutGridSource(b, version, 200, 1);
  if (version >= 702) {
    // class table: method, increment, option, count, classes, spectrum
    Put32(b, 1);
    PutDouble(b, 0.5);
    Put8(b, 1);
    Put16(b, 2);
    // Class i covers i to i + 1 with 50 percent and 10 members, so the second one is 1 to 2 and
    // named "Class 2". The count in front of the classes has 16 bits, unlike the 32-bit count
    // inside each class.
    for (int i = 0; i < 2; ++i) {
      PutDouble(b, i);
      PutDouble(b, i + 1);
      PutDouble(b, 50.0);
      Put32(b, 10);
      Put32(b, 0x00FF00);
      PutShort(b, "Class " + std::to_string(i + 1));
    }
  }
  PutSpectrum(b, 0, 1, 0, 1, {{0.0, 0xFF0000}, {1.0, 0x0000FF}});
  return b;
}

TEST_F(GridMapRecords, VectorOfTheCurrentVersionReadsEveryField) {
  size_t left = 1;
  auto r = Load<VectorMapData>(SerializeVectorMapData, VectorBody(704, 5), &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(1, r->flags);
  EXPECT_EQ(0x00FF00u, r->symbolLine.color);
  EXPECT_EQ(20, r->symbolLine.width);
  EXPECT_EQ(-2, r->symbolFill.pattern);
  EXPECT_EQ(2, r->symbol);
  EXPECT_EQ(5, r->xFrequency);
  EXPECT_EQ(6, r->yFrequency);
  // The body holds 3; any nonzero byte is turned into 1.
  EXPECT_EQ(1, r->reverse);
  EXPECT_EQ(1, r->symbolOrigin);
  EXPECT_EQ(2, r->scaleMethod);
  EXPECT_EQ(5, r->colorMethod);
  EXPECT_EQ(0.25, r->scaleValue1);
  EXPECT_EQ(4.0, r->scaleValue2);
  EXPECT_EQ(50, r->minHead);
  EXPECT_EQ(60, r->maxHead);
  EXPECT_EQ(100, r->minShaft);
  EXPECT_EQ(500, r->maxShaft);
  EXPECT_EQ(10, r->minWidth);
  EXPECT_EQ(100, r->maxWidth);
  EXPECT_EQ(0x0000FFu, r->undefinedColor);
  ExpectGrid(r->grid1);
  ExpectGrid(r->grid2);
  EXPECT_EQ(9, r->variable.column);
  ExpectOptions(r->source.options, 200);
  EXPECT_EQ(1, r->classes.classMethod);
  EXPECT_EQ(0.5, r->classes.sdIncrement);
  EXPECT_EQ(1, r->classes.option);
  ASSERT_EQ(2, r->classes.numClasses);
  EXPECT_STREQ("Class 2", r->classes.classes[1].name);
  EXPECT_EQ(2, r->classes.classColors.GetCount());
  // Neither this field nor the next has bytes in the body, so their values do not come from the
  // file.
  EXPECT_EQ(0, r->value);
  EXPECT_EQ(1, r->spectrumFollowsMagnitudes);
}

// A stored colour method and what has to become of it. grids applies to both component grids, and
// undefinedColor is 0 where the version does not store one.
struct OldVectorCase {
  int version;
  int storedColorMethod;
  int colorMethod;
  bool grids;
  COLORREF undefinedColor;
};
void PrintTo(const OldVectorCase& c, std::ostream* os) { *os << "version " << c.version; }

class OldVectorFiles : public GridMapRecords, public ::testing::WithParamInterface<OldVectorCase> {};

TEST_P(OldVectorFiles, ConvertAsTheirVersionSays) {
  const OldVectorCase& c = GetParam();
  SetVersion(c.version);
  size_t left = 1;
  auto r = Load<VectorMapData>(SerializeVectorMapData, VectorBody(c.version, c.storedColorMethod), &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(c.colorMethod, r->colorMethod);
  EXPECT_EQ(c.grids, r->grid1.HasNodes());
  EXPECT_EQ(c.grids, r->grid2.HasNodes());
  EXPECT_EQ(c.undefinedColor, r->undefinedColor);
  ExpectOptions(r->source.options, 200);
  // The state expected here is the one InitVectorClasses makes when its last argument is false:
  // method 2 and a single class named "Class 1". Its range is 0 to 0 because the old file has no
  // class limits to take it from.
  if (c.version < 702) {
    // Only the spectrum is stored; the classes are made from it.
    EXPECT_EQ(2, r->classes.classMethod);
    ASSERT_EQ(1, r->classes.numClasses);
    EXPECT_STREQ("Class 1", r->classes.classes[0].name);
    EXPECT_EQ(0.0, r->classes.classes[0].min);
    EXPECT_EQ(0.0, r->classes.classes[0].max);
    EXPECT_EQ(0xFF0000, r->classes.classes[0].reserved);  // the spectrum's colour at 0
    ASSERT_EQ(2, r->classes.classColors.GetCount());
    EXPECT_EQ(0x0000FFu, r->classes.classColors.GetNodes()[1].color);
  } else {
    EXPECT_EQ(2, r->classes.numClasses);
  }
}

// At 701 the methods 5 and 1 both become 3 and 0 becomes 6. 702 keeps a stored 0, since the
// conversion applies to older files alone, and also reads the undefined colour; 703 adds the grids
// and keeps method 5.
INSTANTIATE_TEST_SUITE_P(
    Versions, OldVectorFiles,
    ::testing::Values(
        // before 702 a nonzero colour method becomes 3 and zero becomes 6
        OldVectorCase{701, 0, 6, false, 0}, OldVectorCase{701, 5, 3, false, 0},
        OldVectorCase{701, 1, 3, false, 0}, OldVectorCase{699, 0, 6, false, 0},
        OldVectorCase{702, 0, 0, false, 0x0000FF}, OldVectorCase{703, 5, 5, true, 0x0000FF}));

TEST_F(GridMapRecords, VectorRoundTripKeepsEveryFieldAndTheBytes) {
  std::unique_ptr<VectorMapData> r(CreateVectorMapData());
  // The grids have different shapes, 2 x 2 and 3 x 1, so exchanging them in the file would be
  // noticed.
  FillGrid(r->grid1, 2, 2);
  r->grid1.SetNode(1, 0, -4.0);
  FillGrid(r->grid2, 3, 1);
  r->flags = 1;
  r->symbolLine.width = 7;
  r->symbolFill.fgColor = 9;
  r->symbol = 4;
  r->xFrequency = 1;
  r->reverse = 1;
  r->colorMethod = 6;
  r->scaleValue2 = 8.0;
  r->maxWidth = 100;
  r->undefinedColor = 0x0A0B0C;
  r->variable.userMax = 4.0;
  // The spectrum is set before the classes are made, because InitVectorClasses takes the class
  // colours from it.
  r->classes.classColors.SetTwoColors(1, 2);
  InitVectorClasses(&r->classes, 3, true);
  r->classes.classes[2].max = 5.5;
  Bytes first = Store(SerializeVectorMapData, r.get());
  auto back = Load<VectorMapData>(SerializeVectorMapData, first);
  EXPECT_EQ(-4.0, back->grid1.GetNode(1, 0));
  EXPECT_EQ(3, back->grid2.GetNRow());
  EXPECT_EQ(7, back->symbolLine.width);
  EXPECT_EQ(9u, back->symbolFill.fgColor);
  EXPECT_EQ(4, back->symbol);
  EXPECT_EQ(1, back->xFrequency);
  EXPECT_EQ(1, back->reverse);
  EXPECT_EQ(6, back->colorMethod);
  EXPECT_EQ(8.0, back->scaleValue2);
  EXPECT_EQ(100, back->maxWidth);
  EXPECT_EQ(0x0A0B0Cu, back->undefinedColor);
  EXPECT_EQ(4.0, back->variable.userMax);
  ASSERT_EQ(3, back->classes.numClasses);
  EXPECT_EQ(5.5, back->classes.classes[2].max);
  EXPECT_STREQ("Class 3", back->classes.classes[2].name);
  EXPECT_EQ(first, Store(SerializeVectorMapData, back.get()));
}

TEST_F(GridMapRecords, VectorClassesAreMadeFromTheSpectrum) {
  VectorClassTable t;
  t.classColors.SetTwoColors(0x0000FF, 0xFF0000);  // red at 0, blue at 1
  t.classMethod = 1;
  // The colours are taken at even steps from the first to the last class, i / (count - 1): for
  // three classes at 0, 0.5 and 1. The results are kept in the field named reserved, with red in
  // the low byte, so red 128 and blue 127 give 0x7F0080.
  InitVectorClasses(&t, 3, true);
  ASSERT_EQ(3, t.numClasses);
  EXPECT_EQ(1, t.classMethod);
  EXPECT_STREQ("Class 1", t.classes[0].name);
  EXPECT_STREQ("Class 3", t.classes[2].name);
  EXPECT_EQ(0x0000FF, t.classes[0].reserved);
  // red 255 + trunc(0.5 * -255) = 128, blue 0 + trunc(0.5 * 255) = 127
  EXPECT_EQ(0x7F0080, t.classes[1].reserved);
  EXPECT_EQ(0xFF0000, t.classes[2].reserved);
  std::strcpy(t.classes[1].name, "kept");
  // Going from 3 to 4 classes keeps the names already there and names just the new one, so names
  // typed by a user survive a change of the count.
  InitVectorClasses(&t, 4, true);
  ASSERT_EQ(4, t.numClasses);
  EXPECT_STREQ("kept", t.classes[1].name);
  EXPECT_STREQ("Class 4", t.classes[3].name);
  // With false the requested count of 7 is ignored: the table falls back to one class and method
  // 2, and the changed names are lost.
  InitVectorClasses(&t, 7, false);
  EXPECT_EQ(2, t.classMethod);
  ASSERT_EQ(1, t.numClasses);
  EXPECT_STREQ("Class 1", t.classes[0].name);
}

TEST_F(GridMapRecords, VectorCopyDuplicatesTheClassesAndGrids) {
  std::unique_ptr<VectorMapData> a(CreateVectorMapData());
  InitVectorClasses(&a->classes, 2, true);
  FillGrid(a->grid1, 1, 1);
  a->grid1.SetNode(0, 0, 1.0);
  std::unique_ptr<VectorMapData> b(CreateVectorMapData());
  b->CopyFromRecord(*a);
  ASSERT_EQ(2, b->classes.numClasses);
  EXPECT_NE(a->classes.classes, b->classes.classes);
  a->grid1.SetNode(0, 0, 2.0);  // the copy's grid is not changed with it
  EXPECT_EQ(1.0, b->grid1.GetNode(0, 0));
}

}  // namespace

namespace {

// Adds a source and a destination document to the record fixture, each with its own line styles. A
// style from 1000 on is an index into the document's own table, so a clone has to carry the entry
// over and take the new index; smaller numbers mean the same in both documents.
class GridMapClone : public GridMapRecords, public TwoDocumentStyles {};

TEST_F(GridMapClone, ContourMergesTheLinesOfEveryLevel) {
  std::unique_ptr<ContourMapData> r(CreateContourMapData());
  r->minLine.style = 1001;
  r->blankStyle.line.style = 1000;
  // Source style 1001 is used by the minimum line and by levels 0 and 2. All three have to get the
  // same new index, so a repeated style is merged once and the destination ends with 3 entries.
  // Level 1 keeps style 0, which needs no translation.
  r->levels.SetLevelCount(3);
  r->levels[0].line.style = 1001;
  r->levels[2].line.style = 1001;
  r->numCurves = 1;
  r->curves = static_cast<ContourCurve*>(std::calloc(1, sizeof(ContourCurve)));
  RecordPtr copy(CloneMapTypeData(r.get(), &src, &dst));
  ASSERT_NE(nullptr, copy);
  auto* c = static_cast<ContourMapData*>(copy.get());
  EXPECT_EQ(1001, c->minLine.style);
  EXPECT_EQ(1002, c->blankStyle.line.style);  // source entry 0 lands after it
  EXPECT_EQ(1001, c->levels[0].line.style);
  EXPECT_EQ(0, c->levels[1].line.style);
  EXPECT_EQ(1001, c->levels[2].line.style);
  EXPECT_EQ(nullptr, c->curves);
  EXPECT_EQ(3, dstLines.GetCount());
  // The source keeps its own indexes.
  EXPECT_EQ(1000, r->blankStyle.line.style);
}

TEST_F(GridMapClone, VectorAndGradientCopiesOwnTheirBlocks) {
  std::unique_ptr<VectorMapData> v(CreateVectorMapData());
  v->symbolLine.style = 1001;
  InitVectorClasses(&v->classes, 2, true);
  RecordPtr vc(v->Clone(&src, &dst));
  ASSERT_NE(nullptr, vc);
  auto* vr = static_cast<VectorMapData*>(vc.get());
  EXPECT_EQ(1001, vr->symbolLine.style);
  // The clone has its own class array, so either record can be changed or destroyed without
  // touching the other.
  EXPECT_NE(v->classes.classes, vr->classes.classes);
  EXPECT_EQ(2, vr->classes.numClasses);

  std::unique_ptr<GradientMapData> g(CreateGradientMapData());
  g->imagePixels = std::malloc(3);
  g->imagePixelsSize = 3;
  RecordPtr gc(g->Clone(nullptr, nullptr));  // merges nothing, needs no documents
  ASSERT_NE(nullptr, gc);
  EXPECT_NE(g->imagePixels, static_cast<GradientMapData*>(gc.get())->imagePixels);
}

}  // namespace

namespace {

TEST_F(GridMapRecords, OldGradientIsFoundThroughItsLayerMapType) {
  // A version-499 gradient found through its layer's map type (1090).
  SetVersion(499);
  // The flags 0x0009 are 8 + 1. The bit 8 is the one that becomes allLayers for files before 700,
  // which the last check looks for.
  Bytes old = GradientBody(499, 0x0009, 1, 1);
  old.insert(old.begin(), {1, 0, 0, 0});  // DWORD present
  size_t left = 1;
  RecordPtr gradient = ReadFramed(old, 1090, &left);
  EXPECT_EQ(0u, left);
  ASSERT_NE(nullptr, gradient);
  EXPECT_EQ(1, static_cast<GradientMapData*>(gradient.get())->source.allLayers);
}

}  // namespace

namespace {

TEST_F(GridMapRecords, GradientPageRectanglesAreRescaledWhenNotEmpty) {
  // A file written at half the logical units per inch of the reader.
  objects.factor = 2.0;
  // One version on each side of 700, because the limits are read in different places: inside the
  // grid source for 704 and behind the image for 699. Both paths have to apply the factor, giving
  // 100 * 2 = 200, and the image rectangle goes from 10 and 40 to 20 and 80.
  for (int version : {704, 699}) {
    SetVersion(version);
    auto r = Load<GradientMapData>(SerializeGradientMapData, GradientBody(version, 0, 1, 1));
    EXPECT_EQ(200, r->source.limits.left) << version;
    EXPECT_EQ(800, r->source.limits.bottom) << version;
    EXPECT_EQ(20.0, r->imageRect.left) << version;
    EXPECT_EQ(80.0, r->imageRect.bottom) << version;
    // Map coordinates of the grid are not page coordinates: never rescaled.
    if (version >= 703) {
      EXPECT_EQ(20.0, r->source.grid.GetXMax());
    }
  }
  // An empty rectangle is kept as read.
  SetVersion(704);
  std::unique_ptr<GradientMapData> empty(CreateGradientMapData());
  // Left equals right and top equals bottom, so the rectangle is empty; with the factor 2 still
  // set, a rescaled value would come back as 10 and not as 5.
  empty->imageRect = {5.0, 5.0, 5.0, 5.0};
  auto back = Load<GradientMapData>(SerializeGradientMapData, Store(SerializeGradientMapData, empty.get()));
  EXPECT_EQ(5.0, back->imageRect.right);
}

}  // namespace

namespace {

TEST_F(GridMapRecords, BlocksGoToTheUndoJournalAndTheCopyFillsTheRecord) {
  // Each record is given blocks of the kinds it owns: pixels and an image block, curves with their
  // points, label points, classes, and the nodes of its colour maps. The check is that
  // ReleaseBlocksForUndo misses none of those tested below.
  std::unique_ptr<GradientMapData> g(CreateGradientMapData());
  g->imagePixels = std::malloc(3);
  g->imagePixelsSize = 3;
  g->imageBlock2 = std::malloc(2);
  g->imageBlock2Size = 2;
  g->colors.SetTwoColors(1, 2);
  std::unique_ptr<ContourMapData> c(CreateContourMapData());
  c->numCurves = 1;
  c->curves = static_cast<ContourCurve*>(std::calloc(1, sizeof(ContourCurve)));
  c->curves[0].points = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT)));
  c->labelPoints = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT)));
  c->lineColors.SetTwoColors(1, 2);
  c->fillBgColors.SetTwoColors(1, 2);
  std::unique_ptr<VectorMapData> v(CreateVectorMapData());
  v->classes.classColors.SetTwoColors(1, 2);
  InitVectorClasses(&v->classes, 2, true);

  // Without an open transaction the journal frees the blocks at once.
  EXPECT_TRUE(g->ReleaseBlocksForUndo());
  EXPECT_TRUE(c->ReleaseBlocksForUndo());
  EXPECT_TRUE(v->ReleaseBlocksForUndo());
  // Released blocks belong to the journal, so the record's pointers have to be null; otherwise its
  // destructor or the next copy would free them again.
  EXPECT_EQ(nullptr, g->imagePixels);
  EXPECT_EQ(nullptr, g->imageBlock2);
  EXPECT_EQ(nullptr, g->colors.GetNodes());
  EXPECT_EQ(nullptr, c->curves);
  EXPECT_EQ(nullptr, c->labelPoints);
  EXPECT_EQ(nullptr, c->lineColors.GetNodes());
  EXPECT_EQ(nullptr, c->fillBgColors.GetNodes());
  EXPECT_EQ(nullptr, v->classes.classes);
  EXPECT_EQ(nullptr, v->classes.classColors.GetNodes());

  std::unique_ptr<VectorMapData> edited(CreateVectorMapData());
  InitVectorClasses(&edited->classes, 3, true);
  // The second half of an edit: once its blocks are released, the emptied record is filled from
  // the edited one. CopyFrom has to cope with a target whose class array is null and allocate a
  // new one, here for 3 classes in place of the former 2.
  v->CopyFrom(*edited);
  ASSERT_NE(nullptr, v->classes.classes);
  EXPECT_EQ(3, v->classes.numClasses);
}

}  // namespace
