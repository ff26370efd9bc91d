// Symbol map record: defaults, the stored body of every version it branches
// on (hand-made fixtures), the conversions of older files, round trips and
// the format table entry.
#include <gtest/gtest.h>

#include "thematic/SymbolRecords.h"
#include "record_test_support.h"

using namespace lxtest;

namespace {

// Checks the stored body of the symbol map record by giving hand-made bytes to its serializer and
// comparing the fields that come out. SymbolBody writes the layout a version had, Load turns such
// bytes into a record, and Store writes a record back. The body holds no version number, so a test
// of an older layout must call SetVersion with the version it gave SymbolBody before it loads.
// Tests that leave the version alone use 704 bodies. The last test reaches the same serializer
// through the format table instead.
class SymbolRecords : public ThematicFixture {
 protected:
  // `left` gets the number of bytes the reader did not take. Zero there shows that the reader's
  // layout is exactly as long as the hand-made one, which the field checks alone could not show.
  std::unique_ptr<SymbolMapData> Load(const Bytes& bytes, size_t* left = nullptr) {
    return LoadBody<SymbolMapData>(SerializeSymbolMapData, bytes, left);
  }
  Bytes Store(SymbolMapData* r) { return StoreBody(SerializeSymbolMapData, r); }
};

// The body of a file of the given version, written from the stored layout.
Bytes SymbolBody(int version, unsigned flags) {
  Bytes b;
  // From 700 the options, column and range stand together ahead of the flags. Before that the
  // flags come first, the range comes last, and neither options nor negative colours are in the
  // file.
  if (version >= 700) {
    Put16(b, 3);  // options
    Put32(b, 7);  // column
    PutDouble(b, -1.5);
    PutDouble(b, 99.25);
    Put8(b, flags);
    Put32(b, 250);
    Put32(b, 1000);
    Put32(b, 0x0000FF);  // negative fill colour
    Put32(b, 0x00FF00);  // negative edge colour
  } else {
    Put8(b, flags);
    Put32(b, 7);  // column
    Put32(b, 250);
    Put32(b, 1000);
    PutDouble(b, -1.5);
    PutDouble(b, 99.25);
  }
  Put32(b, 50);  // originX
  Put32(b, 60);  // originY
  if (version >= 500) Put16(b, 3);
  // A negative offset shows whether the reader keeps the sign: the cast puts 0xFFFFFFEC into the
  // file, which must come back as -20.
  Put32(b, static_cast<unsigned long>(-20));
  Put32(b, 30);
  PutMarker(b, -1, 11, 125.0, 0x112233, 0x445566);
  // Bodies before 600 end after the marker. The old cases expect angle 0 for them and 45 from this
  // block.
  if (version >= 600) {
    Put32(b, 45);
    Put32(b, 4);
    Put32(b, 0);
    Put32(b, 90);
    PutDouble(b, 2.0);
    PutDouble(b, 8.0);
  }
  return b;
}

TEST_F(SymbolRecords, NewRecordDefaults) {
  std::unique_ptr<SymbolMapData> r(CreateSymbolMapData());
  EXPECT_EQ(MAPTYPE_SYMBOL, r->typeId);
  EXPECT_EQ(0, r->variable.options);
  EXPECT_EQ(0, r->flags);
  EXPECT_EQ(0, r->offsetType);
  EXPECT_EQ(-1, r->symbol.font);
  EXPECT_EQ(nullptr, r->symbol.wrapper);
  EXPECT_EQ(1, r->GetVariableCount());
  EXPECT_FALSE(r->UsesAllLayers());
}

TEST_F(SymbolRecords, CurrentVersionReadsEveryField) {
  // Starting at 1 makes the check for 0 fail if the load never sets it.
  size_t left = 1;
  auto r = Load(SymbolBody(704, 0x41), &left);
  EXPECT_EQ(0u, left);
  EXPECT_TRUE(VariableIs(r->variable, 3, 7, -1.5, 99.25));
  EXPECT_EQ(0x41, r->flags);
  EXPECT_EQ(250, r->minSize);
  EXPECT_EQ(1000, r->maxSize);
  EXPECT_EQ(0x0000FFu, r->negativeFillColor);
  EXPECT_EQ(0x00FF00u, r->negativeEdgeColor);
  EXPECT_EQ(50, r->originX);
  EXPECT_EQ(60, r->originY);
  EXPECT_EQ(3, r->offsetType);
  EXPECT_EQ(-20, r->offsetX);
  EXPECT_EQ(30, r->offsetY);
  EXPECT_EQ(-1, r->symbol.font);
  EXPECT_EQ(11, r->symbol.symbol);
  EXPECT_EQ(125.0, r->symbol.size);
  EXPECT_EQ(0x112233u, r->symbol.fillColor);
  EXPECT_EQ(0x445566u, r->symbol.lineColor);
  EXPECT_EQ(45, r->angle);
  EXPECT_EQ(4, r->angleColumn);
  EXPECT_EQ(0, r->minAngle);
  EXPECT_EQ(90, r->maxAngle);
  EXPECT_EQ(2.0, r->angleDataMin);
  EXPECT_EQ(8.0, r->angleDataMax);
}

// One old file and what it must become: the version and storedFlags go into the fixture, the
// remaining fields are the values expected after the conversion.
struct OldSymbolCase {
  int version;
  unsigned storedFlags;
  unsigned flags;    // after reading
  unsigned options;  // of the variable
  unsigned offsetType;
  int angle;
};
// GoogleTest finds this overload through the parameter's type and prints the version in a failure
// instead of the raw bytes of the struct.
void PrintTo(const OldSymbolCase& c, std::ostream* os) { *os << "version " << c.version; }

class OldSymbolFiles : public SymbolRecords, public ::testing::WithParamInterface<OldSymbolCase> {};

TEST_P(OldSymbolFiles, ConvertAsTheirVersionSays) {
  const OldSymbolCase& c = GetParam();
  // The version has to be set before the load, because the reader can learn it only from the
  // fixture.
  SetVersion(c.version);
  size_t left = 1;
  auto r = Load(SymbolBody(c.version, c.storedFlags), &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(c.flags, r->flags);
  EXPECT_TRUE(VariableIs(r->variable, c.options, 7, -1.5, 99.25));
  EXPECT_EQ(c.offsetType, r->offsetType);
  EXPECT_EQ(c.angle, r->angle);
  EXPECT_EQ(250, r->minSize);
  EXPECT_EQ(1000, r->maxSize);
  EXPECT_EQ(-20, r->offsetX);
  EXPECT_EQ(11, r->symbol.symbol);
  // Before 700 there are no colours for negative values: the defaults stay.
  if (c.version < 700) {
    EXPECT_EQ(0u, r->negativeFillColor);
    EXPECT_EQ(0u, r->negativeEdgeColor);
  }
}

// For example 0x2E is 0x20 + 0x08 + 0x04 + 0x02. Three of these bits become the options 7, so 699
// keeps 0x08 and 599 keeps nothing. Bits 0x41 pass unchanged. Offset type 5 is expected before
// 500, where the file stores none.
INSTANTIATE_TEST_SUITE_P(
    Versions, OldSymbolFiles,
    ::testing::Values(
        // flag 2 -> global, 4 -> user limits, 0x20 -> absolute; flag 8 goes before 600
        OldSymbolCase{699, 0x2E, 0x08, 7, 3, 45}, OldSymbolCase{699, 0x41, 0x41, 0, 3, 45},
        OldSymbolCase{699, 0x04, 0x00, 2, 3, 45}, OldSymbolCase{599, 0x2E, 0x00, 7, 3, 0},
        OldSymbolCase{599, 0x49, 0x41, 0, 3, 0}, OldSymbolCase{499, 0x22, 0x00, 5, 5, 0},
        OldSymbolCase{256, 0x01, 0x01, 0, 5, 0}));

TEST_F(SymbolRecords, RoundTripKeepsEveryFieldAndTheBytes) {
  std::unique_ptr<SymbolMapData> r(CreateSymbolMapData());
  r->variable = {5, 12, -3.0, 17.5};
  // 0x5B contains 0x02 and 0x08, bits that are converted or dropped in older files. In a current
  // file they must survive as they are.
  r->flags = 0x5B;
  r->minSize = 111;
  r->maxSize = 2222;
  r->originX = 10;
  r->originY = 90;
  r->offsetType = 4;
  r->offsetX = -10000;
  r->offsetY = 10000;
  r->symbol.symbol = 7;
  r->symbol.size = 333.5;
  r->symbol.fillColor = 0xABCDEF;
  r->angle = 359;
  r->angleColumn = 9;
  r->minAngle = 1;
  r->maxAngle = 358;
  r->angleDataMin = -0.125;
  r->angleDataMax = 1e10;
  r->negativeFillColor = 0x010203;
  r->negativeEdgeColor = 0x040506;
  Bytes first = Store(r.get());
  // The body has no text of varying length, so equal sizes mean that the writer neither leaves out
  // nor adds a field.
  EXPECT_EQ(SymbolBody(704, 0).size(), first.size());
  auto back = Load(first);
  EXPECT_TRUE(VariableIs(back->variable, 5, 12, -3.0, 17.5));
  EXPECT_EQ(0x5B, back->flags);
  EXPECT_EQ(111, back->minSize);
  EXPECT_EQ(2222, back->maxSize);
  EXPECT_EQ(10, back->originX);
  EXPECT_EQ(90, back->originY);
  EXPECT_EQ(4, back->offsetType);
  EXPECT_EQ(-10000, back->offsetX);
  EXPECT_EQ(10000, back->offsetY);
  EXPECT_EQ(7, back->symbol.symbol);
  EXPECT_EQ(333.5, back->symbol.size);
  EXPECT_EQ(0xABCDEFu, back->symbol.fillColor);
  EXPECT_EQ(359, back->angle);
  EXPECT_EQ(9, back->angleColumn);
  EXPECT_EQ(1, back->minAngle);
  EXPECT_EQ(358, back->maxAngle);
  EXPECT_EQ(-0.125, back->angleDataMin);
  EXPECT_EQ(1e10, back->angleDataMax);
  EXPECT_EQ(0x010203u, back->negativeFillColor);
  EXPECT_EQ(0x040506u, back->negativeEdgeColor);
  EXPECT_EQ(first, Store(back.get()));
}

TEST_F(SymbolRecords, TruncatedBodyEndsInTheArchiveException) {
  Bytes b = SymbolBody(704, 0);
  // The cut falls inside the last double, so everything before it can still be read and the
  // failure must come from the very end of the body.
  b.resize(b.size() - 3);
  EXPECT_TRUE(ThrowsArchive([&] { Load(b); }, CArchiveException::endOfFile));
}

TEST_F(SymbolRecords, CopyTakesEverySettingButNotTheWrapper) {
  std::unique_ptr<SymbolMapData> a(CreateSymbolMapData());
  a->minSize = 5;
  a->symbol.symbol = 3;
  a->variable.column = 4;
  a->angleDataMax = 6.5;
  std::unique_ptr<SymbolMapData> b(CreateSymbolMapData());
  b->CopyFromRecord(*a);
  EXPECT_EQ(5, b->minSize);
  EXPECT_EQ(3, b->symbol.symbol);
  EXPECT_EQ(4, b->variable.column);
  EXPECT_EQ(6.5, b->angleDataMax);
  EXPECT_EQ(nullptr, b->symbol.wrapper);
}

TEST_F(SymbolRecords, FormatTableKnowsTheSymbolRecord) {
  const MapTypeFormat* f = FindMapTypeFormat(MAPTYPE_SYMBOL);
  ASSERT_NE(nullptr, f);
  RecordPtr r(f->create(0));
  ASSERT_NE(nullptr, r);
  EXPECT_EQ(MAPTYPE_SYMBOL, r->typeId);
  // The table's serializer takes the address of a record pointer. With a null slot it is expected
  // to create the record, which RecordPtr then owns.
  MapTypeData* slot = nullptr;
  LoadBytes(SymbolBody(704, 1), [&](CArchive& ar) { f->serialize(ar, &slot); });
  RecordPtr loaded(slot);
  ASSERT_NE(nullptr, loaded);
  EXPECT_EQ(250, static_cast<SymbolMapData*>(loaded.get())->minSize);
}

}  // namespace
