// The library records and the stored form against hand-made bytes.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/VoDivUze3/tests/ArchiveBytes.h"
#include "projection/DatumConverter.h"
#include "projection/Projection.h"

using namespace lxtest;

namespace {

// Pins the exact byte layout of the library records and of the stored archive form. Each test
// builds the expected bytes by hand at fixed offsets and compares them with what the conversions
// produce from Sample and SampleDatum. Both samples use mostly distinct values, so that exchanged
// fields show up as a difference. The writers copy with memcpy because many offsets are not
// aligned for their type, and the buffer must already be large enough.
void At32(Bytes& b, size_t at, int v) { std::memcpy(&b[at], &v, 4); }
void AtDouble(Bytes& b, size_t at, double v) { std::memcpy(&b[at], &v, 8); }

ProjectionParams Sample()
{
  ProjectionParams p;
  p.type = 12;
  p.scale = 2;
  p.falseEasting = 3;
  p.falseNorthing = 4;
  p.centralLat = 5;
  p.centralLon = 6;
  p.latOf1stPt = 7;
  p.latOf2ndPt = 8;
  p.lonOf1stPt = 10;
  p.lonOf2ndPt = 11;
  p.centralScaleFactor = 13;
  p.south = 1;
  // Four different bytes make a wrong byte order or a shifted offset visible.
  p.stateZone = 0x01020304;
  p.useAzimuthalForm = 1;
  p.azimuthDegrees = -25;
  p.cartesianCoord = 1;
  p.applyOffset = 1;
  // Ellipsoid 0 goes with the explicit radius and flattening set below.
  p.ellipsoid = 0;
  p.majorRadius = 6378000;
  p.flattening = 0.003;
  return p;
}

DatumParams SampleDatum()
{
  DatumParams d;
  d.method = 2;
  d.role = 1;
  d.ellipsoid = 15;
  d.majorRadius = 6378206.4;
  d.flattening = 0.0034;
  d.pmShift = 2.5;
  d.deltaX = -8;
  d.deltaY = 160;
  d.deltaZ = 176;
  d.xRotation = 0.1;
  d.yRotation = 0.2;
  d.zRotation = 0.3;
  d.scaleFactor = 1.5;
  return d;
}

}  // namespace

TEST(ProjectionRecords, ProjectionRecordIs396BytesAtItsOffsets)
{
  // The named fields end at 128 + 8 = 136; the remaining 260 bytes of the record must be zero.
  Bytes expected(396, 0);
  At32(expected, 0, 12);
  // The zeros at indexes 7 and 10 are slots that no parameter fills, at offsets 4 + 56 = 60 and 4
  // + 80 = 84.
  double doubles[12] = {2, 3, 4, 5, 6, 7, 8, 0, 10, 11, 0, 13};
  for (int i = 0; i < 12; ++i)
    AtDouble(expected, 4 + 8 * static_cast<size_t>(i), doubles[i]);
  expected[100] = 1;
  At32(expected, 101, 0x01020304);
  expected[105] = 1;
  AtDouble(expected, 106, -25);
  expected[114] = 1;
  expected[115] = 1;
  At32(expected, 116, 0);
  AtDouble(expected, 120, 6378000);
  AtDouble(expected, 128, 0.003);
  ZORide::PROJDATA d;
  std::memset(&d, 0xCC, sizeof d);  // every byte is written
  Sample().ToLibraryRecord(&d);
  Bytes got(reinterpret_cast<unsigned char*>(&d), reinterpret_cast<unsigned char*>(&d) + sizeof d);
  EXPECT_EQ(got, expected);
  // Going through the parameters and back must reproduce the record byte for byte, so a field
  // dropped on the way in is noticed.
  ProjectionParams back;
  back.FromLibraryRecord(d);
  ZORide::PROJDATA again;
  back.ToLibraryRecord(&again);
  EXPECT_EQ(std::memcmp(&again, &d, sizeof d), 0);
}

TEST(ProjectionRecords, DatumRecordIs153BytesAndCarriesTheRole)
{
  Bytes expected(153, 0);
  At32(expected, 0, 2);
  expected[4] = 1;
  At32(expected, 5, 15);
  // In this record the radius and flattening follow the eight doubles, at 73 and 81. The stored
  // form puts them before the doubles, so the two layouts cannot share one field order.
  double doubles[8] = {2.5, -8, 160, 176, 0.1, 0.2, 0.3, 1.5};
  for (int i = 0; i < 8; ++i)
    AtDouble(expected, 9 + 8 * static_cast<size_t>(i), doubles[i]);
  AtDouble(expected, 73, 6378206.4);
  AtDouble(expected, 81, 0.0034);
  ZORide::DATUM2WGS84 r;
  std::memset(&r, 0xCC, sizeof r);
  DatumParamsToLibrary(SampleDatum(), &r);
  Bytes got(reinterpret_cast<unsigned char*>(&r), reinterpret_cast<unsigned char*>(&r) + sizeof r);
  EXPECT_EQ(got, expected);
  DatumParams back;
  DatumParamsFromLibrary(r, &back);
  EXPECT_EQ(back.role, 1);
  EXPECT_EQ(back.scaleFactor, 1.5);
  EXPECT_EQ(back.majorRadius, 6378206.4);
}

TEST(ProjectionRecords, DatumTransformationIs379BytesWithOnlyUserSides)
{
  // A side carries its own datum record when its code is 0. For other codes the codes at offsets 0
  // and 4 are enough, and that side's 153 bytes stay zero.
  struct Case {
    int source, dest;
    bool sourceRecord, destRecord;
  } cases[] = {{0, 3, true, false}, {2, 0, false, true}, {0, 0, true, true}, {2, 1, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.source) + " to " + std::to_string(c.dest));
    CProjection a, b;
    a.datumType = c.source;
    a.datum = SampleDatum();
    // Both roles start out reversed, so the test fails if the shift merely copies them: the source
    // must end up as 0 and the destination as 1.
    a.datum.role = 1;  // the shift sets the roles itself
    b.datumType = c.dest;
    b.datum = SampleDatum();
    b.datum.role = 0;
    // A different method keeps the two sides apart, so swapped records are caught.
    b.datum.method = 3;
    CDatumConverter converter;
    PrepareDatumShift(&converter, a, b);
    const ZORide::DATUMXFORM& x = converter.Record();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&x);
    Bytes expected(379, 0);
    At32(expected, 0, c.source);
    At32(expected, 4, c.dest);
    if (c.sourceRecord) {
      ZORide::DATUM2WGS84 s;
      DatumParamsToLibrary(a.datum, &s);
      s.role = 0;
      // The source record starts at 9 and takes 153 bytes, which puts the destination record at
      // 162. The last 64 bytes, from 315 on, stay zero.
      std::memcpy(&expected[9], &s, 153);
    }
    if (c.destRecord) {
      ZORide::DATUM2WGS84 d;
      DatumParamsToLibrary(b.datum, &d);
      d.role = 1;
      std::memcpy(&expected[162], &d, 153);
    }
    EXPECT_EQ(Bytes(bytes, bytes + 379), expected);
  }
}

TEST(ProjectionRecords, StoredFormReadsAHandMadeRecord)
{
  // The stored projection part takes 136 bytes without the library record's zero tail. The datum
  // part and the final integer add 97, giving 233.
  Bytes b;
  Put32(b, 12);
  for (double v : {2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 0.0, 10.0, 11.0, 0.0, 13.0})
    PutDouble(b, v);
  b.push_back(1);
  Put32(b, 0x01020304);
  b.push_back(1);
  PutDouble(b, -25);
  b.push_back(1);
  b.push_back(1);
  Put32(b, 0);
  PutDouble(b, 6378000);
  PutDouble(b, 0.003);
  Put32(b, 2);  // datum code
  Put32(b, 2);  // method
  b.push_back(7);  // a role as a file may hold it: nonzero is 1
  Put32(b, 15);
  for (double v : {6378206.4, 0.0034, 2.5, -8.0, 160.0, 176.0, 0.1, 0.2, 0.3, 1.5})
    PutDouble(b, v);
  Put32(b, 21);
  ASSERT_EQ(b.size(), 233u);

  CProjection p;
  EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) { ar >> p; }));
  ZORide::PROJDATA got, want;
  p.params.ToLibraryRecord(&got);
  Sample().ToLibraryRecord(&want);
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
  EXPECT_EQ(p.datumType, 2);
  EXPECT_EQ(p.datum.role, 1);
  EXPECT_EQ(p.datum.pmShift, 2.5);
  EXPECT_EQ(p.datum.scaleFactor, 1.5);
  // This value has to survive loading so that saving can write the same bytes back.
  EXPECT_EQ(p.storedReserved, 21);
  // The role byte sits at 144: 136 bytes of projection, then the datum code and the method at four
  // bytes each.
  b[144] = 1;  // written back as 0 or 1
  EXPECT_EQ(b, StoreBytes([&](CArchive& ar) { ar << p; }));
}

TEST(ProjectionRecords, NewRecordAndDocumentDefault)
{
  // A bare parameter record and a new CProjection start differently: the record has type 0, while
  // the projection has type -1 and already holds centre and parallels ready for use.
  ProjectionParams p;
  EXPECT_EQ(p.type, 0);
  EXPECT_EQ(p.scale, 1.0);
  EXPECT_EQ(p.centralScaleFactor, 1.0);
  EXPECT_EQ(p.ellipsoid, 47);
  EXPECT_EQ(p.majorRadius, 6378137.0);
  EXPECT_EQ(p.flattening, 0.0033528106647474805);
  CProjection d;
  EXPECT_EQ(d.params.type, -1);
  EXPECT_EQ(d.params.centralLat, 21.8958);
  EXPECT_EQ(d.params.centralLon, -95.5);
  EXPECT_EQ(d.params.latOf1stPt, 29.5);
  EXPECT_EQ(d.params.latOf2ndPt, 45.5);
  EXPECT_EQ(d.params.azimuthDegrees, 1);
  EXPECT_EQ(d.datumType, 3);
  EXPECT_EQ(d.datum.method, 3);
  EXPECT_EQ(d.datum.scaleFactor, 1);
  EXPECT_EQ(d.datum.majorRadius, 6378137.0);
  // Type -1 gives the library nothing to build, so asking for a handle reports failure.
  EXPECT_FALSE(d.CreateHandle());
}
