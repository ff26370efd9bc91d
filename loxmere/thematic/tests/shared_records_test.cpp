// Archive records of the shared sub-records and the archive conventions of
// the thematic layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "thematic/SharedRecords.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// Pins the stored byte layout of small records and of the read and write helpers. A test builds
// the expected bytes by hand with the Put helpers, runs the code under test on an archive through
// StoreBytes or LoadBytes, and compares bytes or fields, so a changed width, order or padding
// shows as a difference. Damaged input goes through ThrowsArchive with the cause that must come
// back: badIndex for a length or count out of range, endOfFile for data that stops early.
class SharedRecords : public ThematicFixture {};

// A 16-bit value, a 32-bit value and two doubles follow each other without padding: 2 + 4 + 8 + 8
// = 22.
TEST_F(SharedRecords, VariableSpecIsTwentyTwoBytes)
{
  Bytes b;
  Put16(b, 6);
  Put32(b, 12);
  PutDouble(b, -1.5);
  PutDouble(b, 99.25);
  VariableSpec v;
  EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) { v.Serialize(ar); }));
  EXPECT_TRUE(VariableIs(v, 6, 12, -1.5, 99.25));
  EXPECT_EQ(b, StoreBytes([&](CArchive& ar) { v.Serialize(ar); }));
  EXPECT_EQ(22u, b.size());
}

// Bytes of one class inside a table, in stored order. The name comes last and brings its own
// length, so a reader reaches the second class only by reading through the first.
Bytes ClassBytes(double min, double max, double pct, int count, int reserved,
                 const std::string& name)
{
  Bytes b;
  PutDouble(b, min);
  PutDouble(b, max);
  PutDouble(b, pct);
  Put32(b, count);
  Put32(b, reserved);
  PutShort(b, name);
  return b;
}

TEST_F(SharedRecords, VectorClassTableWithoutClassesStoresItsHeaderCountAndSpectrum)
{
  VectorClassTable t;
  t.classMethod = 3;
  t.sdIncrement = 0.5;
  t.option = 7;  // written as 1
  // COLORREF keeps red in the low byte, so this is red at 0 and blue at 1.
  t.classColors.SetTwoColors(0x0000FF, 0xFF0000);
  Bytes expected;
  Put32(expected, 3);
  PutDouble(expected, 0.5);
  Put8(expected, 1);
  Put16(expected, 0);
  PutSpectrum(expected, 0, 1, 0, 1, {{0.0, 0x0000FF}, {1.0, 0xFF0000}});
  EXPECT_EQ(expected, StoreBytes([&](CArchive& ar) { t.Serialize(ar); }));

  VectorClassTable back;
  EXPECT_EQ(0u, LoadBytes(expected, [&](CArchive& ar) { back.Serialize(ar); }));
  EXPECT_EQ(nullptr, back.classes);
  EXPECT_EQ(0, back.numClasses);
  EXPECT_EQ(3, back.classMethod);
  EXPECT_EQ(1, back.option);
  EXPECT_EQ(2, back.classColors.GetCount());
}

TEST_F(SharedRecords, VectorClassTableReadsItsClasses)
{
  Bytes b;
  Put32(b, 1);
  PutDouble(b, 2.0);
  Put8(b, 5);  // any nonzero byte is true
  Put16(b, 2);
  Append(b, ClassBytes(0, 10, 40, 4, 77, "Slow"));
  Append(b, ClassBytes(10, 20, 60, 6, 0, "Fast"));
  PutSpectrum(b, 0, 1, 0, 1, {{0.0, 1}, {1.0, 2}});
  VectorClassTable t;
  EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) { t.Serialize(ar); }));
  ASSERT_EQ(2, t.numClasses);
  ASSERT_NE(nullptr, t.classes);
  EXPECT_EQ(1, t.option);
  EXPECT_EQ(10.0, t.classes[1].min);
  EXPECT_EQ(20.0, t.classes[1].max);
  EXPECT_EQ(60.0, t.classes[1].percentage);
  EXPECT_EQ(6, t.classes[1].count);
  EXPECT_EQ(77, t.classes[0].reserved);
  EXPECT_STREQ("Fast", t.classes[1].name);

  // stored again: the option byte is now 1
  Bytes again = StoreBytes([&](CArchive& ar) { t.Serialize(ar); });
  // The option byte lies at 12, behind the 32-bit method (4) and the double increment (8). It
  // alone changes, from 5 to 1; the rest, the reserved 77 included, must be stored as it was read.
  b[12] = 1;
  EXPECT_EQ(b, again);
}

// The count is a signed 16-bit value: 0xFFFF is -1 and 0x8000 is -32768, while 101 is positive and
// goes over the upper limit.
TEST_F(SharedRecords, VectorClassCountsOutsideTheirLimitsAreRefused)
{
  for (unsigned stored : {0xFFFFu, 0x8000u, 101u}) {
    Bytes b;
    Put32(b, 0);
    PutDouble(b, 1.0);
    Put8(b, 0);
    // The data ends right behind the count. A reader that accepted the count and went on would run
    // into endOfFile, so badIndex shows that the count is checked first.
    Put16(b, stored);
    VectorClassTable t;
    EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(b, [&](CArchive& ar) { t.Serialize(ar); }); },
                              CArchiveException::badIndex))
        << stored;
    EXPECT_EQ(nullptr, t.classes);
  }
}

// Fills a table without an archive. The pointer is overwritten without freeing an earlier array,
// so the table must not have classes yet, and each name must fit the name field with its zero.
template <class Table>
void GiveClasses(Table& t, std::initializer_list<const char*> names)
{
  t.numClasses = static_cast<int>(names.size());
  t.classes = static_cast<ValueClass*>(std::malloc(sizeof(ValueClass) * names.size()));
  int i = 0;
  for (const char* name : names) {
    // malloc leaves the memory undefined; assigning a fresh ValueClass sets the other fields
    // before the name is copied in.
    t.classes[i] = ValueClass();
    std::strcpy(t.classes[i++].name, name);
  }
}

// A copy owns its classes; copied over a table that has classes, it gives
// those back (the leak check of the sanitizer build sees them otherwise).
template <class Table>
void ExpectCopyOwnsItsClasses()
{
  Table a;
  GiveClasses(a, {"One"});
  Table b;
  b.CopyFrom(a);
  ASSERT_NE(nullptr, b.classes);
  EXPECT_NE(a.classes, b.classes);
  std::strcpy(a.classes[0].name, "Changed");
  EXPECT_STREQ("One", b.classes[0].name);
  Table c;
  // Two old classes against one new: the copy must bring the count down from 2 to 1 as well as
  // replace the array.
  GiveClasses(c, {"Old", "Older"});
  c.CopyFrom(b);
  ASSERT_EQ(1, c.numClasses);
  EXPECT_STREQ("One", c.classes[0].name);
}

TEST_F(SharedRecords, ClassTableCopiesOwnTheirClasses)
{
  ExpectCopyOwnsItsClasses<VectorClassTable>();
  ExpectCopyOwnsItsClasses<ClassTable>();
}

// The stored form of a projection, built without the stream operators. Offsets follow from the
// widths: the type and twelve doubles end at 100, applyOffset at 116, the ellipsoid with its
// radius and flattening at 136, datumType at 140, and the datum with the closing 32-bit value at
// 233.
Bytes ProjectionBytes(const CProjection& p)
{
  const ProjectionParams& q = p.params;
  Bytes b;
  Put32(b, static_cast<unsigned>(q.type));
  for (double v : {q.scale, q.falseEasting, q.falseNorthing, q.centralLat, q.centralLon, q.latOf1stPt,
                   q.latOf2ndPt, q.reserved1, q.lonOf1stPt, q.lonOf2ndPt, q.reserved2, q.centralScaleFactor})
    PutDouble(b, v);
  Put8(b, q.south);
  Put32(b, static_cast<unsigned>(q.stateZone));
  Put8(b, q.useAzimuthalForm);
  PutDouble(b, q.azimuthDegrees);
  Put8(b, q.cartesianCoord);
  Put8(b, q.applyOffset);
  Put32(b, static_cast<unsigned>(q.ellipsoid));
  PutDouble(b, q.majorRadius);
  PutDouble(b, q.flattening);
  Put32(b, static_cast<unsigned>(p.datumType));
  const DatumParams& d = p.datum;
  Put32(b, static_cast<unsigned>(d.method));
  Put8(b, d.role ? 1 : 0);
  Put32(b, static_cast<unsigned>(d.ellipsoid));
  for (double v : {d.majorRadius, d.flattening, d.pmShift, d.deltaX, d.deltaY, d.deltaZ, d.xRotation, d.yRotation,
                   d.zRotation, d.scaleFactor})
    PutDouble(b, v);
  Put32(b, static_cast<unsigned>(p.storedReserved));
  return b;
}

TEST_F(SharedRecords, NewProjectionParametersAreStoredWithTheDefaultEllipsoid)
{
  CProjection p;
  Bytes b = StoreBytes([&](CArchive& ar) { ar << p; });
  ASSERT_EQ(233u, b.size());
  EXPECT_EQ(ProjectionBytes(p), b);
  // ellipsoid code at 116, radius at 120, flattening at 128
  EXPECT_EQ(47, b[116]);
  double radius, flattening, first, last;
  std::memcpy(&radius, &b[120], 8);
  std::memcpy(&flattening, &b[128], 8);
  std::memcpy(&first, &b[4], 8);
  std::memcpy(&last, &b[4 + 11 * 8], 8);
  EXPECT_EQ(6378137.0, radius);
  EXPECT_EQ(1.0 / 298.257223563, flattening);
  EXPECT_EQ(1.0, first);
  EXPECT_EQ(1.0, last);
}

TEST_F(SharedRecords, ProjectionParametersReadEveryStoredFieldAndKeepTheRest)
{
  CProjection src;
  src.params.type = 12;
  src.params.centralLat = 45.5;
  src.params.south = 1;
  src.params.stateZone = 33;
  src.params.useAzimuthalForm = 2;
  src.params.azimuthDegrees = 7.25;
  src.params.cartesianCoord = 3;
  src.params.applyOffset = 4;
  src.params.ellipsoid = 49;
  src.params.majorRadius = 6378388.0;
  src.params.flattening = 1.0 / 297.0;
  src.datumType = -5;
  src.datum.method = 3;
  src.datum.role = 1;
  src.datum.ellipsoid = 9;
  src.datum.scaleFactor = -87.0;
  src.storedReserved = 21;
  Bytes b = ProjectionBytes(src);
  b[140 + 4] = 9;  // the datum flag as a file may hold it: nonzero is true

  CProjection p;
  EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) { ar >> p; }));
  EXPECT_EQ(12, p.params.type);
  EXPECT_EQ(45.5, p.params.centralLat);
  EXPECT_EQ(33, p.params.stateZone);
  EXPECT_EQ(7.25, p.params.azimuthDegrees);
  EXPECT_EQ(4, p.params.applyOffset);
  EXPECT_EQ(49, p.params.ellipsoid);
  EXPECT_EQ(6378388.0, p.params.majorRadius);
  EXPECT_EQ(-5, p.datumType);
  EXPECT_EQ(3, p.datum.method);
  EXPECT_EQ(1, p.datum.role);
  EXPECT_EQ(9, p.datum.ellipsoid);
  EXPECT_EQ(-87.0, p.datum.scaleFactor);
  EXPECT_EQ(21, p.storedReserved);
  // A record cut short leaves the projection as it was.
  CProjection kept;
  kept.params.centralLon = 12.5;
  // 200 bytes hold all the projection parameters and stop inside the datum, whose seventh double
  // runs from 197 to 205. The record's centralLon has passed by then, so the old 12.5 survives
  // only if a failed read does not leave the target half assigned.
  b.resize(200);
  EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(b, [&](CArchive& ar) { ar >> kept; }); }, CArchiveException::endOfFile));
  EXPECT_EQ(12.5, kept.params.centralLon);
  EXPECT_EQ(-1, kept.params.type);
}

TEST_F(SharedRecords, TerritoryStatisticsAre52StoredBytes)
{
  TerritoryStatistics s;
  s.objectCount = 9;
  s.dataCount = 8;
  s.minimum = 1;
  s.maximum = 5;
  s.sum = 20;
  s.mean = 2.5;
  s.range = 4;
  s.stdDev = 1.25;
  s.sumOfSquares = 70;
  Bytes b = StoreBytes([&](CArchive& ar) { ar << s; });
  Bytes expected;
  Put32(expected, 8);
  for (double v : {1.0, 5.0, 20.0, 2.5, 4.0, 1.25})
    PutDouble(expected, v);
  EXPECT_EQ(expected, b);
  EXPECT_EQ(52u, b.size());

  TerritoryStatistics back;
  back.objectCount = 3;
  back.sumOfSquares = 11;
  EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) { ar >> back; }));
  EXPECT_EQ(8, back.dataCount);
  EXPECT_EQ(2.5, back.mean);
  EXPECT_EQ(1.25, back.stdDev);
  EXPECT_EQ(3, back.objectCount);  // not stored: kept
  EXPECT_EQ(11.0, back.sumOfSquares);
}

// A short string is a signed 16-bit length and the characters, without a closing zero. Null is
// written like the empty string, so the two cannot be told apart after reading.
TEST_F(SharedRecords, ShortStrings)
{
  EXPECT_EQ((Bytes{0, 0}), StoreBytes([](CArchive& ar) { WriteShortString(ar, ""); }));
  EXPECT_EQ((Bytes{0, 0}), StoreBytes([](CArchive& ar) { WriteShortString(ar, nullptr); }));
  EXPECT_EQ((Bytes{2, 0, 'a', 'b'}), StoreBytes([](CArchive& ar) { WriteShortString(ar, "ab"); }));

  struct Case {
    Bytes bytes;
    bool ok;
    const char* text;
  } cases[] = {
      {{0, 0}, true, ""},
      {{3, 0, 'a', 'b', 'c'}, true, "abc"},
      {{4, 0, 'a', 'b', 'c', 'd'}, false, ""},   // does not fit a 4-byte field with its zero
      {{0xFF, 0xFF}, false, ""},                  // negative as a signed 16-bit length
  };
  for (const Case& c : cases) {
    // The field starts as "xyz", so the empty string passes only when the reader writes the
    // closing zero itself.
    char field[4] = "xyz";
    if (c.ok) {
      EXPECT_EQ(0u, LoadBytes(c.bytes, [&](CArchive& ar) { ReadShortString(ar, field); }));
      EXPECT_STREQ(c.text, field);
    } else {
      EXPECT_TRUE(ThrowsArchive(
          [&] { LoadBytes(c.bytes, [&](CArchive& ar) { ReadShortString(ar, field); }); },
          CArchiveException::badIndex));
    }
  }
  // Length 5 fits the 8-byte field, so the length is accepted and the failure comes from the
  // characters that are not there.
  char field[8];
  EXPECT_TRUE(ThrowsArchive(
      [&] { LoadBytes(Bytes{5, 0, 'a'}, [&](CArchive& ar) { ReadShortString(ar, field); }); },
      CArchiveException::endOfFile));
}

// A stored block is a 32-bit length and its bytes. A null pointer writes length 0 whatever size is
// given, here 9, and length 0 reads back as null. The caller frees a block it gets.
TEST_F(SharedRecords, StoredBlocks)
{
  const char data[5] = {1, 2, 3, 4, 5};
  Bytes b = StoreBytes([&](CArchive& ar) {
    WriteStoredBlock(ar, data, 5);
    WriteStoredBlock(ar, nullptr, 9);
  });
  EXPECT_EQ((Bytes{5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 0}), b);

  void* first = nullptr;
  void* second = reinterpret_cast<void*>(1);
  int size = -1;
  EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) {
    first = ReadStoredBlock(ar, 100, &size);
    second = ReadStoredBlock(ar, 100);
  }));
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(5, size);
  EXPECT_EQ(0, std::memcmp(first, data, 5));
  EXPECT_EQ(nullptr, second);
  std::free(first);

  // beyond the limit, and beyond the data
  EXPECT_TRUE(ThrowsArchive([&] { LoadBytes(b, [&](CArchive& ar) { ReadStoredBlock(ar, 4); }); },
                            CArchiveException::badIndex));
  // The length is 0x7FFFFFFF, low byte first, and equals the limit passed in, so the limit lets it
  // through. Two bytes follow, and the answer has to be endOfFile.
  Bytes huge = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2};
  EXPECT_TRUE(ThrowsArchive(
      [&] { LoadBytes(huge, [&](CArchive& ar) { ReadStoredBlock(ar, 0x7FFFFFFF); }); },
      CArchiveException::endOfFile));
}

// A rectangle is empty unless left is below right and top is below bottom. {30, 20, 10, 40} has
// left above right and keeps its numbers; {10, 20, 30, 40} is doubled in all four coordinates, its
// origin included.
TEST_F(SharedRecords, RectanglesAreRescaledOnReadingWhenNotEmpty)
{
  objects.factor = 2.0;  // a file of 500000 units per inch read at 1000000
  struct Case {
    int l, t, r, b;
    int el, et, er, eb;
  } cases[] = {
      {10, 20, 30, 40, 20, 40, 60, 80},
      {-5, -7, 5, 7, -10, -14, 10, 14},
      {30, 20, 10, 40, 30, 20, 10, 40},  // empty: kept as read
      {0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Bytes b;
    for (int v : {c.l, c.t, c.r, c.b})
      Put32(b, static_cast<unsigned>(v));
    RECT r{};
    LoadBytes(b, [&](CArchive& ar) { ReadIntRect(ar, r); });
    EXPECT_EQ(c.el, r.left);
    EXPECT_EQ(c.et, r.top);
    EXPECT_EQ(c.er, r.right);
    EXPECT_EQ(c.eb, r.bottom);

    Bytes d;
    // The added half shows that fractions are kept, and it gives the all-zero case a meaning: 0.5
    // on all sides is still empty and must stay 0.5, where scaling would give 1.
    for (int v : {c.l, c.t, c.r, c.b})
      PutDouble(d, v + 0.5);
    GRECT g{};
    LoadBytes(d, [&](CArchive& ar) { ReadDoubleRect(ar, g); });
    bool scaled = c.l < c.r && c.t < c.b;
    EXPECT_EQ((c.l + 0.5) * (scaled ? 2 : 1), g.left);
    EXPECT_EQ((c.b + 0.5) * (scaled ? 2 : 1), g.bottom);
  }
  RECT r{1, 2, 3, 4};
  EXPECT_EQ(16u, StoreBytes([&](CArchive& ar) { WriteIntRect(ar, r); }).size());
}

TEST_F(SharedRecords, BooleansReadAnyNonzeroByteAsTrue)
{
  EXPECT_EQ((Bytes{1, 0}), StoreBytes([](CArchive& ar) {
              WriteBool(ar, true);
              WriteBool(ar, false);
            }));
  // Each variable starts as the opposite of what it should be read as, so a read that does nothing
  // fails.
  bool a = false, b = true, c = false;
  LoadBytes(Bytes{0x80, 0, 1}, [&](CArchive& ar) {
    a = ReadBool(ar);
    b = ReadBool(ar);
    c = ReadBool(ar);
  });
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  EXPECT_TRUE(c);
}

}  // namespace
