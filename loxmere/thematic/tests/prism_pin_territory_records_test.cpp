// Prism, pin and territory records: defaults, copies, the stored bodies of
// every version they branch on (hand-made fixtures), the conversions of
// older files, damaged counts, round trips and the rescaling of page
// rectangles.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>

#include "base/UndoEntries.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SymbolRecords.h"
#include "thematic/GridMapRecords.h"
#include "record_test_support.h"

using namespace lxtest;

namespace {

// Builds stored bodies of prism, pin and territory records field by field, loads them through the
// serializers and compares the results with the values written. The body builders take a file
// version and write the fields which that version holds; a test of an older version must give
// SetVersion the same number, because the bodies do not carry it. Round trips store a record, load
// it and store it again to compare the bytes. The later tests clone records between two documents
// with their own style tables, read records behind their frame, and release blocks for undo.
class PrismPinTerritory : public ThematicFixture {
 protected:
  template <class T>
  std::unique_ptr<T> Load(BodyFn fn, const Bytes& bytes, size_t* left = nullptr) {
    return LoadBody<T>(fn, bytes, left);
  }
  template <class T>
  Bytes Store(BodyFn fn, T* r) {
    return StoreBody(fn, r);
  }
};

// Kind and digits take one byte each and the flags two, followed by the prefix and the suffix. The
// order is part of the format: a swapped pair would shift what the loader reads after it.
void PutLabelFormat(Bytes& b, int kind, int digits, unsigned flags, const std::string& prefix,
                    const std::string& suffix) {
  Put8(b, kind);
  Put8(b, digits);
  Put16(b, flags);
  PutShort(b, prefix);
  PutShort(b, suffix);
}

// The casts let a negative coordinate go out as its 32-bit two's complement pattern, which a
// signed read turns back into the same number.
void PutRect(Bytes& b, int l, int t, int r, int bo) {
  Put32(b, static_cast<unsigned long>(l));
  Put32(b, static_cast<unsigned long>(t));
  Put32(b, static_cast<unsigned long>(r));
  Put32(b, static_cast<unsigned long>(bo));
}

// A 2 x 2 bitmap of 24 bits: the header and two rows of 8 bytes.
Bytes SmallDib() {
  // A row is 2 pixels of 3 bytes, 6 bytes, padded to a multiple of 4, which gives 8. With the
  // 40-byte header the bitmap is 40 + 16 = 56 bytes long, and the size checks of the texture tests
  // build on that.
  Bytes b;
  Put32(b, 40);
  Put32(b, 2);
  Put32(b, 2);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, 0);  // biSizeImage 0: computed from the rows
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);  // biClrUsed
  Put32(b, 0);
  // The values run from 0 to 15 * 13 = 195, so they fit a byte and all differ; a byte that moved
  // would show up in a comparison.
  for (int i = 0; i < 16; ++i) Put8(b, static_cast<unsigned>(i * 13));
  return b;
}

// ---- Prism ------------------------------------------------------------------

struct PrismClassIn {
  double min, max, pct;
  int count;
  // Goes into the body from version 600 on. For older bodies the tests expect an empty name after
  // loading.
  const char* name;
};

// Writes a prism body in the order of the stored format, with the fields that the given version
// has. A storedCount of -1 writes the true number of classes; any value from 0 up replaces it, so
// that a test can make the count disagree with the entries.
Bytes PrismBody(int version, unsigned flags, const std::vector<PrismClassIn>& classes,
                int storedCount = -1) {
  Bytes b;
  Put16(b, flags);
  // From 700 the options and both limits stand next to the column. Older bodies have the column
  // alone here and the limits after the distance, and they hold no options: the loader derives
  // those from the record flags.
  if (version >= 700) {
    Put16(b, 2);
    Put32(b, 6);
    PutDouble(b, 1.0);
    PutDouble(b, 9.0);
  } else {
    Put32(b, 6);
  }
  Put16(b, 500);
  Put16(b, 2000);
  Put16(b, 45);
  Put16(b, 30);
  Put16(b, 25);
  if (version < 700) {
    PutDouble(b, 1.0);
    PutDouble(b, 9.0);
  }
  // The percentage starts with 500 and the vector offset with 602. Loading an older body gives 75
  // and 0 in their place.
  if (version >= 500) Put32(b, 80);
  if (version >= 602) Put16(b, 1500);
  PutDouble(b, -45.0);
  PutDouble(b, 65.0);
  Put32(b, 0xFFFFFF);  // material colour 1
  Put32(b, 0xFFFFFE);  // material colour 2
  Put32(b, 0x000001);  // undefined colour
  Put16(b, 5);         // material flags
  Put32(b, 0xFF0000);  // material value 1
  // The second height colour is stored ahead of the first one, which follows after the edge
  // colour. The loader has to put them back in order when it builds the spectrum.
  if (version < 500) Put32(b, 0x0000FF);  // old height colour 2
  Put32(b, 0xFFFFFF);
  Put32(b, 7);
  PutDouble(b, 80.0);
  Put32(b, 0x000002);  // edge colour
  if (version < 500) {
    Put32(b, 0x00FF00);  // old height colour 1
    Put32(b, 0x111111);  // old class colour 1
    Put32(b, 0x222222);  // old class colour 2
  }
  PutDouble(b, 81.0);
  if (version >= 258) Put32(b, 1);  // colour method
  if (version >= 500) {
    PutSpectrum(b, 0, 1, 0, 1, {{0.0, 0xFF0000}, {1.0, 0x0000FF}});
    Put16(b, 7);
    PutFill(b, version, 0x0000FF, 0xFFFFFF, 2, -4, 1.0f, 2);
    Put32(b, 11);
    Put32(b, 12);
    PutShort(b, "tex.bmp");
    Put32(b, 0);  // no bitmap
    // The size comes first and then that many bytes, 0xA0 to 0xA3. The bitmap before it is a bare
    // 0 with nothing behind it, which is how an absent bitmap is stored.
    Put32(b, 4);  // texture block
    for (int i = 0; i < 4; ++i) Put8(b, 0xA0 + i);
  }
  if (version >= 258) {
    Put16(b, 1);
    Put32(b, 5);
    Put32(b, 4);
    // The count has 16 bits and is separate from the class entries, so it can be wrong on its own.
    Put16(b, storedCount >= 0 ? static_cast<unsigned>(storedCount)
                              : static_cast<unsigned>(classes.size()));
  }
  if (version >= 258) {
    // Before 600 the classes are a sized block of 32-byte entries without names.
    if (version < 600) Put32(b, static_cast<unsigned long>(32 * classes.size()));
    for (const PrismClassIn& c : classes) {
      // An entry is three doubles and two 32-bit values, 24 + 8 = 32 bytes, so four classes before
      // 600 make a block of 128 bytes. From 600 the name makes the length vary and no block size
      // is written.
      PutDouble(b, c.min);
      PutDouble(b, c.max);
      PutDouble(b, c.pct);
      Put32(b, static_cast<unsigned long>(c.count));
      Put32(b, 77);
      if (version >= 600) PutShort(b, c.name);
    }
  }
  if (version >= 500) {
    PutDouble(b, 0.5);
    PutSpectrum(b, 0, 1, 2, 3, {{0.0, 0x00FF00}, {0.5, 0x00FFFF}, {1.0, 0xFFFF00}});
  }
  PutRect(b, 10, 20, 110, 220);
  Put32(b, 3);
  Put8(b, 1);
  // Two values that exist just before 500. No loaded field is compared with them, but they must be
  // consumed or the view extent behind them would be read from the wrong place.
  if (version < 500) {
    Put32(b, 0xDEAD);
    Put32(b, 0xBEEF);
  }
  PutDouble(b, 1.0);
  PutDouble(b, 2.0);
  PutDouble(b, 3.0);
  PutDouble(b, 4.0);
  Put32(b, 3);  // a stored view block, read and dropped
  Put8(b, 1);
  Put8(b, 2);
  Put8(b, 3);
  // The second view block is empty: a size of 0 and no bytes.
  Put32(b, 0);
  return b;
}

// Neighbouring classes share a limit and the percentages add up to 100. The third class has a
// percentage and a count that no other class has, which is why the field checks look at index 2.
const std::vector<PrismClassIn> kFourClasses = {
    {0, 10, 25, 4, "low"}, {10, 20, 25, 4, "mid"}, {20, 30, 30, 5, "high"}, {30, 40, 20, 3, "top"}};

// The 75 percent and the increment of 1.0 are also what a prism body older than 500 ends up with,
// since such a body holds neither value.
TEST_F(PrismPinTerritory, NewPrismRecordDefaults) {
  std::unique_ptr<PrismMapData> r(CreatePrismMapData());
  EXPECT_EQ(MAPTYPE_PRISM, r->typeId);
  EXPECT_EQ(75, r->percent);
  EXPECT_EQ(0, r->zMin);
  EXPECT_EQ(1.0, r->colorClasses.sdIncrement);
  EXPECT_EQ(0, r->colorClasses.numClasses);
  EXPECT_EQ(nullptr, r->colorClasses.classes);
  EXPECT_EQ(nullptr, r->texture.bitmap);
  EXPECT_EQ(nullptr, r->texture.block);
  EXPECT_EQ(nullptr, r->viewBlock1);
}

TEST_F(PrismPinTerritory, PrismOfTheCurrentVersionReadsEveryField) {
  // Starts at 1 so that the 0 expected below has to come from the load. A remainder of 0 means
  // that the loader consumed the whole body, neither stopping early nor leaving a field unread.
  size_t left = 1;
  auto r = Load<PrismMapData>(SerializePrismMapData, PrismBody(704, 0x14, kFourClasses), &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(0x14, r->flags);
  EXPECT_EQ(2, r->variable.options);
  EXPECT_EQ(6, r->variable.column);
  EXPECT_EQ(9.0, r->variable.userMax);
  EXPECT_EQ(500, r->zMin);
  EXPECT_EQ(2000, r->zMax);
  EXPECT_EQ(45, r->rotation);
  EXPECT_EQ(30, r->tilt);
  EXPECT_EQ(25, r->distance);
  EXPECT_EQ(80, r->percent);
  EXPECT_EQ(1500, r->vectorOffset);
  EXPECT_EQ(-45.0, r->horzLight);
  EXPECT_EQ(65.0, r->vertLight);
  EXPECT_EQ(0xFFFFFFu, r->materialColor1);
  EXPECT_EQ(0xFFFFFEu, r->materialColor2);
  EXPECT_EQ(0x000001u, r->undefinedColor);
  EXPECT_EQ(5, r->materialFlags);
  EXPECT_EQ(0xFF0000, r->materialValue1);
  EXPECT_EQ(0xFFFFFF, r->materialValue2);
  EXPECT_EQ(7, r->materialValue3);
  EXPECT_EQ(80.0, r->materialValue4);
  EXPECT_EQ(0x000002u, r->edgeColor);
  EXPECT_EQ(81.0, r->materialValue5);
  EXPECT_EQ(1, r->colorMethod);
  ASSERT_EQ(2, r->heightColors.GetCount());
  EXPECT_EQ(0x0000FFu, r->heightColors.GetNodes()[1].color);
  EXPECT_EQ(7, r->texture.flags);
  EXPECT_EQ(-4, r->texture.pattern.pattern);
  EXPECT_EQ(0x0000FFu, r->texture.pattern.fgColor);
  EXPECT_EQ(11, r->texture.value1);
  EXPECT_EQ(12, r->texture.value2);
  EXPECT_STREQ("tex.bmp", r->texture.bitmapFile);
  EXPECT_EQ(nullptr, r->texture.bitmap);
  ASSERT_EQ(4, r->texture.blockSize);
  // The last of the four block bytes, 0xA0 + 3, so the block has arrived in full length and not
  // just with its size.
  EXPECT_EQ(0xA3, static_cast<BYTE*>(r->texture.block)[3]);
  EXPECT_EQ(1, r->colorClasses.colorColumnFlags);
  EXPECT_EQ(5, r->colorClasses.colorColumn);
  EXPECT_EQ(4, r->colorClasses.classMethod);
  ASSERT_EQ(4, r->colorClasses.numClasses);
  EXPECT_EQ(20.0, r->colorClasses.classes[2].min);
  EXPECT_EQ(30.0, r->colorClasses.classes[2].percentage);
  EXPECT_EQ(5, r->colorClasses.classes[2].count);
  EXPECT_EQ(77, r->colorClasses.classes[2].reserved);
  EXPECT_STREQ("high", r->colorClasses.classes[2].name);
  EXPECT_EQ(0.5, r->colorClasses.sdIncrement);
  EXPECT_EQ(3, r->colorClasses.classColors.GetCount());
  EXPECT_EQ(10, r->viewRect.left);
  EXPECT_EQ(220, r->viewRect.bottom);
  EXPECT_EQ(3, r->viewValue1);
  EXPECT_EQ(1, r->viewValue2);
  EXPECT_EQ(4.0, r->viewExtent.bottom);
  // Stored view blocks are run-time state and are dropped.
  EXPECT_EQ(nullptr, r->viewBlock1);
  EXPECT_EQ(nullptr, r->viewBlock2);
}

// The version and the stored flags are the input for the body; the other members are what the
// record must hold after loading. The expected flags can differ from the stored ones because
// conversion moves some bits into the variable options.
struct OldPrismCase {
  int version;
  unsigned storedFlags;
  unsigned flags;
  unsigned options;
  int percent;
  int vectorOffset;
  int colorMethod;
  int colorColumn;
  int classMethod;
  int numClasses;
  bool names;
};
// GoogleTest finds this function by argument lookup and uses it to show the parameter when a case
// fails. Without it the failure would show the raw bytes of the struct.
void PrintTo(const OldPrismCase& c, std::ostream* os) { *os << "version " << c.version; }

class OldPrismFiles : public PrismPinTerritory, public ::testing::WithParamInterface<OldPrismCase> {};

TEST_P(OldPrismFiles, ConvertAsTheirVersionSays) {
  const OldPrismCase& c = GetParam();
  // The loader branches on this version while the body is laid out by the one passed to PrismBody.
  // The two must be equal, or the fields are read at the wrong offsets.
  SetVersion(c.version);
  size_t left = 1;
  auto r = Load<PrismMapData>(SerializePrismMapData, PrismBody(c.version, c.storedFlags, kFourClasses),
                              &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(c.flags, r->flags);
  // Column 6 and the limits 1.0 and 9.0 are the same for all cases, because both layouts hold
  // them, just in different places. Only the options depend on the converted flags.
  EXPECT_TRUE(VariableIs(r->variable, c.options, 6, 1.0, 9.0));
  EXPECT_EQ(c.percent, r->percent);
  EXPECT_EQ(c.vectorOffset, r->vectorOffset);
  EXPECT_EQ(c.colorMethod, r->colorMethod);
  EXPECT_EQ(c.colorColumn, r->colorClasses.colorColumn);
  EXPECT_EQ(c.classMethod, r->colorClasses.classMethod);
  ASSERT_EQ(c.numClasses, r->colorClasses.numClasses);
  // A version without stored classes must leave a null pointer and not an empty allocation.
  if (c.numClasses == 0) {
    EXPECT_EQ(nullptr, r->colorClasses.classes);
  }
  for (int i = 0; i < c.numClasses; ++i) {
    EXPECT_EQ(kFourClasses[static_cast<size_t>(i)].min, r->colorClasses.classes[i].min);
    EXPECT_EQ(kFourClasses[static_cast<size_t>(i)].max, r->colorClasses.classes[i].max);
    EXPECT_EQ(kFourClasses[static_cast<size_t>(i)].pct, r->colorClasses.classes[i].percentage);
    EXPECT_EQ(kFourClasses[static_cast<size_t>(i)].count, r->colorClasses.classes[i].count);
    EXPECT_STREQ(c.names ? kFourClasses[static_cast<size_t>(i)].name : "",
                 r->colorClasses.classes[i].name);
  }
  // These two fields lie behind the branches on the version, near the end of the body. Right
  // values here show that the earlier branches consumed the right number of bytes.
  EXPECT_EQ(3, r->viewValue1);
  EXPECT_EQ(4.0, r->viewExtent.bottom);
}

// The versions stand on both sides of the steps at 258, 600, 602 and 700. In the first case 0x0219
// is 0x200 + 0x10 + 8 + 1: three bits become the options 4 + 2 + 1 = 7, and 0x10 remains in the
// flags. At 257 the body has no colour method, colour column or classes, so the expected 2, 3, 2
// and 0 come from the loader.
INSTANTIATE_TEST_SUITE_P(
    Versions, OldPrismFiles,
    ::testing::Values(
        // flag 1 -> global, 8 -> user limits, 0x200 -> absolute, each cleared before 700
        OldPrismCase{699, 0x0219, 0x0010, 7, 80, 1500, 1, 5, 4, 4, true},
        OldPrismCase{699, 0x0004, 0x0004, 0, 80, 1500, 1, 5, 4, 4, true},
        OldPrismCase{602, 0x0008, 0x0000, 2, 80, 1500, 1, 5, 4, 4, true},
        OldPrismCase{601, 0x0001, 0x0000, 1, 80, 0, 1, 5, 4, 4, true},
        OldPrismCase{599, 0x0200, 0x0000, 4, 80, 0, 1, 5, 4, 4, false},
        OldPrismCase{258, 0x0000, 0x0000, 0, 75, 0, 1, 5, 4, 4, false},
        OldPrismCase{257, 0x0000, 0x0000, 0, 75, 0, 2, 3, 2, 0, false}));

// A body of 499 has single colours instead of spectra and no texture. The loader builds two-node
// spectra from the colours and fills in the texture values by itself.
TEST_F(PrismPinTerritory, PrismBefore500TakesItsSpectraFromTheOldColours) {
  SetVersion(499);
  size_t left = 1;
  auto r = Load<PrismMapData>(SerializePrismMapData, PrismBody(499, 0, kFourClasses), &left);
  EXPECT_EQ(0u, left);
  // The body stores 0x0000FF first and 0x00FF00 later, but the later one is the low end: it
  // belongs at position 0.0 and the earlier one at 1.0.
  ASSERT_EQ(2, r->heightColors.GetCount());
  EXPECT_EQ(0.0, r->heightColors.GetNodes()[0].position);
  EXPECT_EQ(0x00FF00u, r->heightColors.GetNodes()[0].color);
  EXPECT_EQ(1.0, r->heightColors.GetNodes()[1].position);
  EXPECT_EQ(0x0000FFu, r->heightColors.GetNodes()[1].color);
  ASSERT_EQ(2, r->colorClasses.classColors.GetCount());
  EXPECT_EQ(0x111111u, r->colorClasses.classColors.GetNodes()[0].color);
  EXPECT_EQ(0x222222u, r->colorClasses.classColors.GetNodes()[1].color);
  EXPECT_EQ(1.0, r->colorClasses.sdIncrement);
  // From here to the cover value the checks concern a texture that the file did not hold: flags 4
  // and a black on white fill with pattern -2.
  EXPECT_EQ(4, r->texture.flags);
  EXPECT_EQ(0u, r->texture.pattern.fgColor);
  EXPECT_EQ(0xFFFFFFu, r->texture.pattern.bgColor);
  EXPECT_EQ(2, r->texture.pattern.bkMode);
  EXPECT_EQ(-2, r->texture.pattern.pattern);
  EXPECT_EQ(1.0f, r->texture.pattern.scale);
  EXPECT_EQ(2, r->texture.pattern.cover);
  EXPECT_STREQ("", r->texture.bitmapFile);
  EXPECT_EQ(nullptr, r->texture.bitmap);
  // Classes are stored from 258 on, so the four entries survive although their spectrum had to be
  // made from old colours.
  EXPECT_EQ(4, r->colorClasses.numClasses);
}

TEST_F(PrismPinTerritory, OldPrismClassBlockShorterThanItsCountIsRefused) {
  SetVersion(599);
  // Four old classes of 32 bytes in the block, but a count of 5.
  Bytes b = PrismBody(599, 0, kFourClasses, 5);
  // Five entries would need 5 * 32 = 160 bytes and the block has 128. The load must fail with
  // badIndex instead of taking the fifth class from the bytes behind the block.
  EXPECT_TRUE(ThrowsArchive([&] { Load<PrismMapData>(SerializePrismMapData, b); },
                            CArchiveException::badIndex));
  // A count of 0 drops whatever block there is.
  auto r = Load<PrismMapData>(SerializePrismMapData, PrismBody(599, 0, kFourClasses, 0));
  EXPECT_EQ(0, r->colorClasses.numClasses);
  EXPECT_EQ(nullptr, r->colorClasses.classes);
}

TEST_F(PrismPinTerritory, PrismClassCountBeyondItsLimitIsRefused) {
  // All 101 entries are really written, so the refusal is caused by the count itself and not by a
  // body that ends too soon.
  std::vector<PrismClassIn> many(101, PrismClassIn{0, 1, 1, 1, "x"});
  EXPECT_TRUE(ThrowsArchive([&] { Load<PrismMapData>(SerializePrismMapData, PrismBody(704, 0, many)); },
                            CArchiveException::badIndex));
}

TEST_F(PrismPinTerritory, PrismPageRectanglesAreRescaledWhenNotEmpty) {
  // The factor belongs to the fixture and is applied while loading. Both the whole-number
  // rectangle and the extent in doubles follow it: 220 becomes 440 and 4.0 becomes 8.0.
  objects.factor = 2.0;
  auto r = Load<PrismMapData>(SerializePrismMapData, PrismBody(704, 0, {}));
  EXPECT_EQ(20, r->viewRect.left);
  EXPECT_EQ(40, r->viewRect.top);
  EXPECT_EQ(220, r->viewRect.right);
  EXPECT_EQ(440, r->viewRect.bottom);
  EXPECT_EQ(2.0, r->viewExtent.left);
  EXPECT_EQ(8.0, r->viewExtent.bottom);
}

TEST_F(PrismPinTerritory, PrismWithoutTextureWritesACountOfZero) {
  std::unique_ptr<PrismMapData> r(CreatePrismMapData());
  Bytes b = Store<PrismMapData>(SerializePrismMapData, r.get());
  // The texture bitmap count follows the bitmap file name, which is empty.
  auto back = Load<PrismMapData>(SerializePrismMapData, b);
  EXPECT_EQ(nullptr, back->texture.bitmap);
  // Storing the loaded record must give the same bytes again, so an absent bitmap comes back as
  // absent and is not turned into an empty image on the way.
  EXPECT_EQ(b, Store<PrismMapData>(SerializePrismMapData, back.get()));
}

TEST_F(PrismPinTerritory, PrismRoundTripKeepsEveryFieldTheTextureAndTheBytes) {
  // The fields get values that differ from one another as far as possible, so that two fields
  // swapped by the serializer do not go unnoticed. Several, such as 359 and 10000, need more than
  // one byte.
  std::unique_ptr<PrismMapData> r(CreatePrismMapData());
  r->flags = 0x0504;
  r->variable = {4, 3, -1.0, 2.0};
  r->zMin = 1;
  r->zMax = 10000;
  r->vectorOffset = 99;
  r->rotation = 359;
  r->tilt = 90;
  r->distance = 100;
  r->percent = 50;
  r->horzLight = 360.0;
  r->vertLight = 0.5;
  r->materialColor1 = 1;
  r->materialColor2 = 2;
  r->undefinedColor = 3;
  r->materialFlags = 0x3F;
  r->materialValue1 = 4;
  r->materialValue2 = 5;
  r->materialValue3 = 6;
  r->materialValue4 = 7.5;
  r->edgeColor = 8;
  r->materialValue5 = 9.5;
  r->colorMethod = 2;
  r->heightColors.SetTwoColors(0x010101, 0x020202);
  r->texture.flags = 7;
  std::strcpy(r->texture.bitmapFile, "C:/maps/brick.bmp");
  // The image comes from new and the raw blocks from malloc or calloc. The test frees none of them
  // and leaves them to the record.
  r->texture.bitmap = new CTextureImage;
  Bytes dib = SmallDib();
  ASSERT_TRUE(r->texture.bitmap->SetPackedDib(dib.data(), dib.size()));
  r->texture.block = std::malloc(5);
  std::memcpy(r->texture.block, "abcde", 5);
  r->texture.blockSize = 5;
  r->colorClasses.numClasses = 2;
  // calloc leaves the first class all zero with an empty name, so only the second one needs
  // values. The count is set by hand because this array is not made by a record method.
  r->colorClasses.classes = static_cast<ValueClass*>(std::calloc(2, sizeof(ValueClass)));
  r->colorClasses.classes[1].max = 42.0;
  std::strcpy(r->colorClasses.classes[1].name, "forty-two");
  r->colorClasses.classColors.SetTwoColors(5, 6);
  r->viewRect = {1, 2, 3, 4};
  r->viewExtent = {0.5, 0.25, 8.0, 9.0};
  // The 8 bytes are left unset. That cannot change the stored result, because the view block is
  // written as empty.
  r->viewBlock1 = std::malloc(8);
  r->viewBlock1Size = 8;

  Bytes first = Store<PrismMapData>(SerializePrismMapData, r.get());
  auto back = Load<PrismMapData>(SerializePrismMapData, first);
  EXPECT_EQ(0x0504, back->flags);
  EXPECT_EQ(4, back->variable.options);
  EXPECT_EQ(10000, back->zMax);
  EXPECT_EQ(99, back->vectorOffset);
  EXPECT_EQ(359, back->rotation);
  EXPECT_EQ(50, back->percent);
  EXPECT_EQ(360.0, back->horzLight);
  EXPECT_EQ(0x3F, back->materialFlags);
  EXPECT_EQ(6, back->materialValue3);
  EXPECT_EQ(9.5, back->materialValue5);
  EXPECT_EQ(8u, back->edgeColor);
  EXPECT_EQ(2, back->colorMethod);
  EXPECT_FALSE(back->heightColors.Differs(r->heightColors));
  EXPECT_STREQ("C:/maps/brick.bmp", back->texture.bitmapFile);
  ASSERT_NE(nullptr, back->texture.bitmap);
  ASSERT_EQ(dib.size(), back->texture.bitmap->GetPackedDibSize());
  EXPECT_EQ(0, std::memcmp(dib.data(), back->texture.bitmap->GetPackedDib(), dib.size()));
  EXPECT_EQ(2, back->texture.bitmap->GetWidth());
  ASSERT_EQ(5, back->texture.blockSize);
  EXPECT_EQ(0, std::memcmp("abcde", back->texture.block, 5));
  ASSERT_EQ(2, back->colorClasses.numClasses);
  EXPECT_EQ(42.0, back->colorClasses.classes[1].max);
  EXPECT_STREQ("forty-two", back->colorClasses.classes[1].name);
  EXPECT_FALSE(back->colorClasses.classColors.Differs(r->colorClasses.classColors));
  EXPECT_EQ(3, back->viewRect.right);
  EXPECT_EQ(9.0, back->viewExtent.bottom);
  EXPECT_EQ(nullptr, back->viewBlock1);  // written empty
  // Equal bytes also show that the view block left no trace: the first record had one of 8 bytes
  // and the loaded record has none.
  EXPECT_EQ(first, Store<PrismMapData>(SerializePrismMapData, back.get()));
}

TEST_F(PrismPinTerritory, PrismCopyHasItsOwnTextureImageAndBlocks) {
  std::unique_ptr<PrismMapData> a(CreatePrismMapData());
  a->texture.bitmap = new CTextureImage;
  Bytes dib = SmallDib();
  ASSERT_TRUE(a->texture.bitmap->SetPackedDib(dib.data(), dib.size()));
  a->viewBlock1 = std::malloc(4);
  a->viewBlock1Size = 4;
  std::unique_ptr<PrismMapData> b(CreatePrismMapData());
  b->CopyFromRecord(*a);
  ASSERT_NE(nullptr, b->texture.bitmap);
  EXPECT_NE(a->texture.bitmap, b->texture.bitmap);
  EXPECT_NE(a->viewBlock1, b->viewBlock1);
  EXPECT_EQ(4, b->viewBlock1Size);
  // Destroys the source before the copy is used again. A copy that shared the image would now
  // point at a deleted object.
  a.reset();
  EXPECT_EQ(dib.size(), b->texture.bitmap->GetPackedDibSize());

  // The other half of the rule: a source without a bitmap gives a copy without one.
  std::unique_ptr<PrismMapData> plain(CreatePrismMapData());
  std::unique_ptr<PrismMapData> c(CreatePrismMapData());
  c->CopyFromRecord(*plain);
  EXPECT_EQ(nullptr, c->texture.bitmap);
}

TEST_F(PrismPinTerritory, TextureImageRefusesHeadersThatDoNotFitTheirData) {
  Bytes dib = SmallDib();
  CTextureImage image;
  struct Case {
    // Byte position within the 40-byte bitmap header, followed by the value to be written there.
    // Each case starts from a fresh copy of the good bitmap, so just one header field is wrong at
    // a time.
    int offset;
    unsigned long value;
  } cases[] = {
      {4, 1000},         // width beyond the bits
      {8, 0},            // no rows
      {14, 0x0003},      // bit count 3
      {32, 0x7FFFFFFF},  // colour table count
      {20, 1000},        // biSizeImage beyond the data
      {0, 12},           // header too small
  };
  for (const Case& c : cases) {
    Bytes bad = dib;
    // The header is little-endian, so the low byte goes first. A width of 1000, for instance, is
    // 0x03E8 and is written as E8 03 00 00.
    bad[static_cast<size_t>(c.offset)] = static_cast<unsigned char>(c.value & 0xFF);
    bad[static_cast<size_t>(c.offset) + 1] = static_cast<unsigned char>((c.value >> 8) & 0xFF);
    // The bit count at 14 has two bytes only. Writing four would also overwrite the start of the
    // compression field at 16, and the case would no longer test the bit count alone.
    if (c.offset != 14) {
      bad[static_cast<size_t>(c.offset) + 2] = static_cast<unsigned char>((c.value >> 16) & 0xFF);
      bad[static_cast<size_t>(c.offset) + 3] = static_cast<unsigned char>((c.value >> 24) & 0xFF);
    }
    EXPECT_FALSE(image.SetPackedDib(bad.data(), bad.size())) << "offset " << c.offset;
  }
  // The same object takes a good bitmap after six refusals, so a refusal leaves it usable. One
  // byte less, 55 instead of 56, is refused again.
  EXPECT_TRUE(image.SetPackedDib(dib.data(), dib.size()));
  EXPECT_FALSE(image.SetPackedDib(dib.data(), dib.size() - 1));
}

TEST_F(PrismPinTerritory, DamagedTextureStreamsAreRefused) {
  // A stream made by zlib itself, whose stored size does not match, and
  // one whose packed bitmap header lies about its rows.
  Bytes dib = SmallDib();
  // compressBound gives the largest size the packed data can have. compress then sets len to the
  // size it really used, and the resize cuts off the unused rest.
  uLongf len = compressBound(static_cast<uLong>(dib.size()));
  Bytes z(len);
  ASSERT_EQ(Z_OK, compress(z.data(), &len, dib.data(), static_cast<uLong>(dib.size())));
  z.resize(len);
  auto texture = [&](unsigned long size, const Bytes& stream) {
    Bytes b;
    // The first number counts what follows it, the 4 bytes of the unpacked size and the zlib
    // stream. The second is the size that the data should have after unpacking.
    Put32(b, static_cast<unsigned long>(stream.size() + 4));
    Put32(b, size);
    Append(b, stream);
    return b;
  };
  CTextureImage* image = nullptr;
  LoadBytes(texture(static_cast<unsigned long>(dib.size()), z),
            [&](CArchive& ar) { SerializePrismTexture(ar, &image); });
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(2, image->GetHeight());
  // A successful load hands the image to the caller, who has to delete it.
  delete image;

  // The stream unpacks to 56 bytes. The sizes tried are 0, one that is too small, one that is a
  // single byte too large (57), and the largest 32-bit number; each one must be refused.
  for (unsigned long size : {0ul, 10ul, static_cast<unsigned long>(dib.size() + 1), 0xFFFFFFFFul}) {
    CTextureImage* none = nullptr;
    EXPECT_TRUE(ThrowsArchive(
        [&] { LoadBytes(texture(size, z), [&](CArchive& ar) { SerializePrismTexture(ar, &none); }); },
        CArchiveException::badIndex))
        << size;
    // After a failed load the pointer is still null, so the caller has nothing to delete.
    EXPECT_EQ(nullptr, none);
  }
  // Seven bytes that do not begin with a valid zlib header. The size of 40 given with them is no
  // help, since unpacking itself fails.
  Bytes garbage = {1, 2, 3, 4, 5, 6, 7};
  CTextureImage* none = nullptr;
  EXPECT_TRUE(ThrowsArchive(
      [&] { LoadBytes(texture(40, garbage), [&](CArchive& ar) { SerializePrismTexture(ar, &none); }); },
      CArchiveException::badIndex));
}

// ---- Pin --------------------------------------------------------------------

struct PinClassIn {
  // A 16-bit value at the head of each entry. The loader keeps it as it is, and the round trip
  // checks that with 0xBEEF.
  unsigned lead;
  double min, max, pct;
  int count;
  int symbol;
  const char* name;
};

// The two classes differ in all their fields, and the checks on a loaded body look at the second
// one. It is right only if the first entry was consumed in its exact length.
const std::vector<PinClassIn> kPinClasses = {{1, 0, 5, 40, 2, 3, "small"}, {2, 5, 9, 60, 3, 4, "large"}};

// Writes a pin body for the given version. With writeBlockSize false the class count is still
// written, but with a block size of 0 and no entries, which is a form the loader has to accept.
Bytes PinBody(int version, unsigned flags, const std::vector<PinClassIn>& classes,
              bool writeBlockSize = true) {
  Bytes b;
  Put16(b, flags);
  Put32(b, 1);   // var column
  Put32(b, 2);   // label column
  Put32(b, 3);   // x
  Put32(b, 4);   // y
  Put32(b, 5);   // frequency
  Put32(b, 10);  // symbol angle
  Put32(b, 20);  // label angle
  Put16(b, 2);
  Put32(b, 30);
  Put32(b, static_cast<unsigned long>(-40));
  PutFont(b, 0x11, 0, 12.0, 0x0000FF, 0xFFFFFF);
  PutLabelFormat(b, 0, 2, 1, "$", " km");
  Put8(b, 7);  // append, any nonzero is true
  // Four fields that older bodies do not have. The loader then uses -1 for the symbol column,
  // takes the pin method from a flag, and sets the units to 14 and the increment to 0.
  if (version >= 500) {
    Put32(b, 6);
    Put32(b, 3);
    Put32(b, 9);
    PutDouble(b, 2.5);
  }
  // The two attribute columns, the hyperlink column and the symbol angle column start with 600.
  if (version >= 600) {
    Put32(b, 11);
    Put32(b, 12);
    Put32(b, 13);
    Put32(b, 14);
  }
  Put32(b, 2);  // class method
  Put16(b, static_cast<unsigned>(classes.size()));
  // Names make the entries vary in length from 600 on, so 96 per class is not the number of bytes
  // that follow. What counts for the loader is whether the size is 0, in which case there are no
  // entries to read.
  Put32(b, writeBlockSize ? static_cast<unsigned long>(96 * classes.size()) : 0);
  if (writeBlockSize) {
    for (const PinClassIn& c : classes) {
      Put16(b, c.lead);
      PutDouble(b, c.min);
      PutDouble(b, c.max);
      PutDouble(b, c.pct);
      Put32(b, static_cast<unsigned long>(c.count));
      PutMarker(b, -1, c.symbol, 80.0, 0x00FF00, 0);
      if (version >= 600) PutShort(b, c.name);
    }
  }
  // Location method, three flag bytes, projection and condition exist from 700. Loading an older
  // body takes the location method from the record flags and the projection from the document.
  if (version >= 700) {
    Put32(b, 1);  // loc method
    Put8(b, 1);
    Put8(b, 2);
    Put8(b, 3);
    // projection
    Put32(b, 5);
    // Twelve values in steps of 0.5, from 0 to 5.5. The central scale factor is the last of them
    // and has to load as 5.5; one value too many or too few before it would give another number.
    for (int i = 0; i < 12; ++i) PutDouble(b, i * 0.5);
    Put8(b, 1);
    Put32(b, 33);
    Put8(b, 2);
    PutDouble(b, 4.5);
    Put8(b, 3);
    Put8(b, 4);
    Put32(b, 47);
    PutDouble(b, 6378137.0);
    PutDouble(b, 1 / 298.257223563);
    Put32(b, 9);
    Put32(b, 2);
    Put8(b, 1);
    Put32(b, 8);
    // Ten datum values from 0 down to -9. The scale factor is the last one and must come back as
    // -9.0.
    for (int i = 0; i < 10; ++i) PutDouble(b, -i * 1.0);
    Put32(b, 99);
    Put32(b, 17);  // condition column
    Put32(b, 3);   // op
    // A short archive string is one length byte and then the characters, without a closing zero.
    Put8(b, 5);    // archive string of 5 characters
    for (char ch : std::string("Paris")) Put8(b, static_cast<unsigned char>(ch));
  }
  // The last byte of the body, present from 702. As nothing follows it, a right value in the
  // loaded record shows that all fields before it were lined up.
  if (version >= 702) Put8(b, 1);
  return b;
}

// A new record starts with an increment of 1.0, while a body older than 500 loads with 0.0. The
// loader therefore sets the old value itself and does not just leave the default in place.
TEST_F(PrismPinTerritory, NewPinRecordDefaults) {
  std::unique_ptr<PinMapData> r(CreatePinMapData());
  EXPECT_EQ(MAPTYPE_PIN, r->typeId);
  EXPECT_EQ(-1, r->symbolColumn);
  EXPECT_EQ(14, r->coordUnits);
  EXPECT_EQ(1.0, r->sdIncrement);
  EXPECT_EQ(0, r->numClasses);
  EXPECT_EQ(nullptr, r->classes);
}

TEST_F(PrismPinTerritory, PinOfTheCurrentVersionReadsEveryField) {
  size_t left = 1;
  auto r = Load<PinMapData>(SerializePinMapData, PinBody(704, 0x21, kPinClasses), &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(0x21, r->flags);
  EXPECT_EQ(1, r->varColumn);
  EXPECT_EQ(2, r->labelColumn);
  EXPECT_EQ(3, r->xColumn);
  EXPECT_EQ(4, r->yColumn);
  EXPECT_EQ(5, r->frequency);
  EXPECT_EQ(10, r->symbolAngle);
  EXPECT_EQ(20, r->labelAngle);
  EXPECT_EQ(2, r->offsetType);
  EXPECT_EQ(30, r->offsetX);
  EXPECT_EQ(-40, r->offsetY);
  EXPECT_EQ(0x11, r->font.flags);
  EXPECT_EQ(12.0, r->font.height);
  EXPECT_EQ(2, r->labelFormat.digits);
  EXPECT_STREQ("$", r->labelFormat.prefix);
  EXPECT_STREQ(" km", r->labelFormat.suffix);
  // The body holds 7 here; loading reduces any nonzero byte to 1.
  EXPECT_EQ(1, r->append);
  EXPECT_EQ(6, r->symbolColumn);
  EXPECT_EQ(3, r->pinMethod);
  EXPECT_EQ(9, r->coordUnits);
  EXPECT_EQ(2.5, r->sdIncrement);
  EXPECT_EQ(11, r->attrib1Column);
  EXPECT_EQ(12, r->attrib2Column);
  EXPECT_EQ(13, r->hyperlinkColumn);
  EXPECT_EQ(14, r->symbolAngleColumn);
  EXPECT_EQ(2, r->classMethod);
  ASSERT_EQ(2, r->numClasses);
  EXPECT_EQ(2, r->classes[1].lead);
  EXPECT_EQ(5.0, r->classes[1].min);
  EXPECT_EQ(9.0, r->classes[1].max);
  EXPECT_EQ(60.0, r->classes[1].percentage);
  EXPECT_EQ(3, r->classes[1].count);
  EXPECT_EQ(4, r->classes[1].marker.symbol);
  // The wrapper is a run-time pointer that has no place in the body, so a loaded marker must start
  // with null.
  EXPECT_EQ(nullptr, r->classes[1].marker.wrapper);
  EXPECT_STREQ("large", r->classes[1].name);
  EXPECT_EQ(1, r->locMethod);
  EXPECT_EQ(1, r->flag1);
  EXPECT_EQ(2, r->flag2);
  EXPECT_EQ(3, r->flag3);
  EXPECT_EQ(5, r->projection.params.type);
  EXPECT_EQ(5.5, r->projection.params.centralScaleFactor);
  EXPECT_EQ(33, r->projection.params.stateZone);
  EXPECT_EQ(9, r->projection.datumType);
  EXPECT_EQ(-9.0, r->projection.datum.scaleFactor);
  // The body value 99 is kept in the record, although it is named reserved, so that a later save
  // can write it back.
  EXPECT_EQ(99, r->projection.storedReserved);
  EXPECT_EQ(17, r->conditionColumn);
  EXPECT_EQ(3, r->conditionOp);
  EXPECT_STREQ("Paris", r->conditionText);
  EXPECT_EQ(1, r->scaleMap);
}

// As with the prism cases, the version and stored flags make the body and the remaining members
// are the expected result.
struct OldPinCase {
  int version;
  unsigned storedFlags;
  unsigned flags;
  int locMethod;
  int symbolColumn;
  int pinMethod;
  int coordUnits;
  double sdIncrement;
  int attrib1Column;
  bool names;
};
void PrintTo(const OldPinCase& c, std::ostream* os) { *os << "version " << c.version; }

class OldPinFiles : public PrismPinTerritory, public ::testing::WithParamInterface<OldPinCase> {};

TEST_P(OldPinFiles, ConvertAsTheirVersionSays) {
  const OldPinCase& c = GetParam();
  SetVersion(c.version);
  size_t left = 1;
  auto r = Load<PinMapData>(SerializePinMapData, PinBody(c.version, c.storedFlags, kPinClasses), &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(c.flags, r->flags);
  EXPECT_EQ(c.locMethod, r->locMethod);
  EXPECT_EQ(c.symbolColumn, r->symbolColumn);
  EXPECT_EQ(c.pinMethod, r->pinMethod);
  EXPECT_EQ(c.coordUnits, r->coordUnits);
  EXPECT_EQ(c.sdIncrement, r->sdIncrement);
  EXPECT_EQ(c.attrib1Column, r->attrib1Column);
  ASSERT_EQ(2, r->numClasses);
  EXPECT_STREQ(c.names ? "small" : "", r->classes[0].name);
  // The marker is stored in both entry layouts, so its symbol must be right even where the name is
  // missing.
  EXPECT_EQ(3, r->classes[0].marker.symbol);
  // The scale flag is in the body from 702 on. For 701 it has to be 0 and may not be taken from
  // the bytes before it.
  if (c.version < 702) {
    EXPECT_EQ(0, r->scaleMap);
  }
  if (c.version < 700) {
    EXPECT_EQ(0, r->flag1);
    EXPECT_EQ(0, r->conditionColumn);
    EXPECT_STREQ("", r->conditionText);
  }
}

// At 699, 0x06 is 2 + 4: bit 2 decides for location method 2 and is cleared, and 4 remains. 0x0C
// is 4 + 8: without bit 2, bit 4 gives method 3 and is cleared, and 8 remains. At 701 the same
// 0x06 stays untouched, because the body holds the method itself. Flag 8 before 500 gives pin
// method 1 but is not cleared.
INSTANTIATE_TEST_SUITE_P(
    Versions, OldPinFiles,
    ::testing::Values(
        OldPinCase{701, 0x06, 0x06, 1, 6, 3, 9, 2.5, 11, true},
        // flag 2 -> location method 2 (flag 4 stays), else flag 4 -> 3
        OldPinCase{699, 0x06, 0x04, 2, 6, 3, 9, 2.5, 11, true},
        OldPinCase{699, 0x0C, 0x08, 3, 6, 3, 9, 2.5, 11, true},
        OldPinCase{699, 0x01, 0x01, 0, 6, 3, 9, 2.5, 11, true},
        OldPinCase{599, 0x00, 0x00, 0, 6, 3, 9, 2.5, 0, false},
        // before 500: symbol column -1, pin method from flag 8, units 14, increment 0
        OldPinCase{499, 0x08, 0x08, 0, -1, 1, 14, 0.0, 0, false},
        OldPinCase{499, 0x00, 0x00, 0, -1, 0, 14, 0.0, 0, false}));

TEST_F(PrismPinTerritory, OldPinTakesTheDocumentProjection) {
  SetVersion(699);
  // Stands for the projection of the document being loaded. Pin bodies before 700 have none of
  // their own, so the loader takes this one while a scope is open.
  CProjection doc;
  doc.params.type = 7;
  doc.params.stateZone = 31;
  {
    PinLegacyProjectionScope scope(&doc);
    auto r = Load<PinMapData>(SerializePinMapData, PinBody(699, 0, kPinClasses));
    // coordUnits 9 is not 14: the type stays
    EXPECT_EQ(7, r->projection.params.type);
    EXPECT_EQ(31, r->projection.params.stateZone);
  }
  {
    PinLegacyProjectionScope scope(&doc);
    SetVersion(499);  // coordUnits 14: a projected document gives latitude/longitude
    auto r = Load<PinMapData>(SerializePinMapData, PinBody(499, 0, kPinClasses));
    // The body of 499 gets the units 14, and with them the type changes from 7 to 0. The state
    // zone of 31 is still copied, so the change touches the type and not the whole projection.
    EXPECT_EQ(0, r->projection.params.type);
    EXPECT_EQ(31, r->projection.params.stateZone);
  }
  // With type -1 the units of 14 change nothing: the record keeps -1 and does not become 0.
  doc.params.type = -1;
  {
    PinLegacyProjectionScope scope(&doc);
    auto r = Load<PinMapData>(SerializePinMapData, PinBody(499, 0, kPinClasses));
    EXPECT_EQ(-1, r->projection.params.type);
  }
  // The scopes above are closed by now, so this load must not see the document projection any
  // more. The version is still 499.
  auto r = Load<PinMapData>(SerializePinMapData, PinBody(499, 0, kPinClasses));
  EXPECT_EQ(-1, r->projection.params.type);  // no document projection given
}

TEST_F(PrismPinTerritory, PinRoundTripKeepsEveryFieldAndTheBytes) {
  std::unique_ptr<PinMapData> r(CreatePinMapData());
  r->flags = 0x3F1;
  r->varColumn = 3;
  r->symbolColumn = 8;
  r->offsetType = 5;
  r->font.height = 9.5;
  std::strcpy(r->labelFormat.suffix, "%");
  r->append = 1;
  r->sdIncrement = 0.75;
  // Sets the count as well as the array, which is why numClasses is not assigned here.
  r->AllocClasses(3);
  r->classes[2].marker.symbol = 22;
  std::strcpy(r->classes[2].name, "third");
  r->classes[2].lead = 0xBEEF;
  // The quotes need no escaping, as the text is stored with its length. Its 16 characters are 11
  // more than those of "Paris", and the label texts are 3 shorter than the fixture's, so the
  // stored body is 8 bytes longer.
  r->conditionText = "a \"quoted\" value";
  r->projection.params.type = 12;
  r->projection.datum.role = 1;
  r->locMethod = 3;
  r->scaleMap = 1;
  r->flag3 = 9;
  Bytes first = Store<PinMapData>(SerializePinMapData, r.get());
  auto back = Load<PinMapData>(SerializePinMapData, first);
  EXPECT_EQ(0x3F1, back->flags);
  EXPECT_EQ(8, back->symbolColumn);
  EXPECT_EQ(9.5, back->font.height);
  EXPECT_STREQ("%", back->labelFormat.suffix);
  EXPECT_EQ(0.75, back->sdIncrement);
  ASSERT_EQ(3, back->numClasses);
  EXPECT_EQ(22, back->classes[2].marker.symbol);
  EXPECT_EQ(0xBEEF, back->classes[2].lead);
  EXPECT_STREQ("third", back->classes[2].name);
  EXPECT_STREQ("a \"quoted\" value", back->conditionText);
  EXPECT_EQ(12, back->projection.params.type);
  EXPECT_EQ(1, back->projection.datum.role);
  EXPECT_EQ(3, back->locMethod);
  EXPECT_EQ(1, back->scaleMap);
  EXPECT_EQ(9, back->flag3);
  EXPECT_EQ(first, Store<PinMapData>(SerializePinMapData, back.get()));
  // The layout of the fixture, but with the label format "" / "%" instead
  // of "$" / " km" and the longer condition text.
  EXPECT_EQ(PinBody(704, 0, {{0, 0, 0, 0, 0, 0, ""}, {0, 0, 0, 0, 0, 0, ""}, {0, 0, 0, 0, 0, 0, "third"}})
                    .size() -
                3 - std::strlen("Paris") + std::strlen("a \"quoted\" value"),
            first.size());
}

TEST_F(PrismPinTerritory, PinWhoseClassesWentToTheUndoJournalSavesAReadableFile) {
  std::unique_ptr<PinMapData> r(CreatePinMapData());
  r->AllocClasses(3);
  // Gives up the class array but not the count, so the record now says 3 with no array behind it.
  // A save in this state must not follow the null pointer, nor promise entries that it does not
  // write.
  r->ReleaseBlocksForUndo();
  EXPECT_EQ(nullptr, r->classes);
  EXPECT_EQ(3, r->numClasses);  // the count stays with the record
  r->scaleMap = 1;
  Bytes b = Store<PinMapData>(SerializePinMapData, r.get());
  size_t left = 1;
  auto back = Load<PinMapData>(SerializePinMapData, b, &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(0, back->numClasses);
  // The scale flag is the last field of the body. It comes back as 1 only if the loader expected
  // exactly as many class bytes as the save wrote, here none.
  EXPECT_EQ(1, back->scaleMap);
}

TEST_F(PrismPinTerritory, PinCountWithoutABlockReadsNoEntries) {
  // A file whose writer stored a count but a block size of 0 and no entries.
  size_t left = 1;
  auto r = Load<PinMapData>(SerializePinMapData, PinBody(704, 0, kPinClasses, false), &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(0, r->numClasses);
  EXPECT_EQ(nullptr, r->classes);
  // The condition text lies behind the class block. Reading it correctly shows that the loader did
  // not try to read the two classes that the count announces.
  EXPECT_STREQ("Paris", r->conditionText);
}

TEST_F(PrismPinTerritory, PinCopyOwnsItsClassesWithoutWrappers) {
  std::unique_ptr<PinMapData> a(CreatePinMapData());
  a->AllocClasses(2);
  a->classes[0].marker.symbol = 5;
  std::unique_ptr<PinMapData> b(CreatePinMapData());
  b->CopyFromRecord(*a);
  ASSERT_EQ(2, b->numClasses);
  EXPECT_NE(a->classes, b->classes);
  // With the source gone, the symbol checked next can only come from the copy's own array.
  a.reset();
  EXPECT_EQ(5, b->classes[0].marker.symbol);
  EXPECT_EQ(nullptr, b->classes[0].marker.wrapper);
}

TEST_F(PrismPinTerritory, PinClassCountBeyondItsLimitIsRefused) {
  // 101 classes, all present in the body, so it is the count that is refused.
  std::vector<PinClassIn> many(101, PinClassIn{0, 0, 0, 0, 0, 0, ""});
  EXPECT_TRUE(ThrowsArchive([&] { Load<PinMapData>(SerializePinMapData, PinBody(704, 0, many)); },
                            CArchiveException::badIndex));
}

// ---- Territory --------------------------------------------------------------

struct TerritoryIn {
  // The name, one data count used for all 20 statistics of the territory, and a minimum that grows
  // by 1 from one variable to the next.
  const char* name;
  int dataCount;
  double minimum;
};

// Writes a territory body. statsOption is the number of shown statistics as well as a field, so it
// also decides how many entries follow. With writeBlockSize false the territories are counted but
// not written; the classes are not affected by it.
Bytes TerritoryBody(int version, int statsOption, int index, const std::vector<TerritoryIn>& territories,
                    int numClasses, bool writeBlockSize = true) {
  Bytes b;
  Put16(b, 0x12);
  Put32(b, 3);  // variables
  Put16(b, static_cast<unsigned>(statsOption));
  Put32(b, static_cast<unsigned long>(index));
  Put32(b, static_cast<unsigned long>(territories.size()));
  PutFill(b, version, 0xFF0000, 0xFFFFFF, 2, -3, 1.0f, 2);
  // The column values run from 100 to 119, so each one tells its own index: 119 has to be found at
  // 19.
  for (int i = 0; i < 20; ++i) Put32(b, static_cast<unsigned long>(i + 100));
  for (int i = 0; i < statsOption; ++i) Put16(b, static_cast<unsigned>(i + 1));
  PutSpectrum(b, 0, 1, 0, 1, {{0.0, 1}, {1.0, 2}});
  PutSpectrum(b, 0, 1, 0, 1, {{0.0, 3}, {1.0, 4}});
  // As in the pin body, the size is not the length of what follows, since the names vary. A size
  // of 0 tells the loader that no territories were written.
  Put32(b, writeBlockSize ? static_cast<unsigned long>(1368 * territories.size()) : 0);
  if (writeBlockSize) {
    for (const TerritoryIn& t : territories) {
      PutFill(b, version, 0x00FF00, 0, 1, -2, 1.0f, 2);
      // All 20 slots are written, whatever the number of variables in use. A slot is a 32-bit
      // count, the minimum and five more doubles, 4 + 8 + 40 = 52 bytes.
      for (int v = 0; v < 20; ++v) {
        Put32(b, static_cast<unsigned long>(t.dataCount));
        PutDouble(b, t.minimum + v);
        for (int k = 0; k < 5; ++k) PutDouble(b, k);
      }
      PutShort(b, t.name);
      // Extent and the two values end each entry from 700 on. In older bodies the next territory
      // follows the name directly, and the loaded fields are 0.
      if (version >= 700) {
        PutRect(b, 5, 6, 50, 60);
        PutDouble(b, 1.25);
        PutDouble(b, 2.5);
      }
    }
  }
  if (version >= 700) {
    Put32(b, 2);  // class variable column
    Put32(b, static_cast<unsigned long>(numClasses));
    Put32(b, 1);
    PutDouble(b, 0.5);
    Put16(b, 2);
    Put32(b, 250);
    PutFill(b, version, 0x123456, 0x654321, 1, -5, 2.0f, 1);
    for (int i = 0; i < numClasses; ++i) {
      PutDouble(b, i);
      PutDouble(b, i + 1);
      PutDouble(b, 10.0);
      // Class counts have 16 bits here, unlike the 32 bits of the prism classes.
      Put16(b, static_cast<unsigned>(i * 3));
      PutShort(b, "Territory class number " + std::to_string(i + 1));
    }
  }
  return b;
}

const std::vector<TerritoryIn> kTwoTerritories = {{"North", 4, 1.0}, {"South", 0, 0.0}};

TEST_F(PrismPinTerritory, NewTerritoryRecordDefaults) {
  std::unique_ptr<TerritoryMapData> r(CreateTerritoryMapData());
  EXPECT_EQ(MAPTYPE_TERRITORY, r->typeId);
  EXPECT_EQ(-1, r->index);
  EXPECT_EQ(1.0, r->sdIncrement);
  EXPECT_EQ(0, r->numTerritories);
  // The count follows numVariables directly, as the change to 4 below shows; there is no second
  // value to keep in step.
  EXPECT_EQ(0, r->GetVariableCount());
  r->numVariables = 4;
  EXPECT_EQ(4, r->GetVariableCount());
}

TEST_F(PrismPinTerritory, TerritoryOfTheCurrentVersionReadsEveryField) {
  size_t left = 1;
  auto r = Load<TerritoryMapData>(SerializeTerritoryMapData, TerritoryBody(704, 3, 5, kTwoTerritories, 2),
                                  &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(0x12, r->flags);
  EXPECT_EQ(3, r->numVariables);
  EXPECT_EQ(3, r->statsOption);
  EXPECT_EQ(3, r->statsShown[2]);
  // Three statistics were written, so the slots from index 3 on must be 0.
  EXPECT_EQ(0, r->statsShown[3]);
  EXPECT_EQ(-1, r->index);  // saved as 5, never taken from the file
  EXPECT_EQ(-3, r->patternFill.pattern);
  EXPECT_EQ(119, r->columns[19]);
  EXPECT_EQ(2u, r->fgSpectrum.GetNodes()[1].color);
  EXPECT_EQ(4u, r->bgSpectrum.GetNodes()[1].color);
  ASSERT_EQ(2, r->numTerritories);
  const TerritoryRecord& t = r->territories[0];
  EXPECT_STREQ("North", t.name);
  EXPECT_EQ(0x00FF00u, t.fill.fgColor);
  EXPECT_EQ(nullptr, t.fill.wrapper);
  EXPECT_EQ(4, t.stats[19].dataCount);
  // The minimum starts at 1.0 and grows by 1 per variable, which makes 1 + 19 = 20 for the last
  // one. The five doubles behind it are 0 to 4, so the maximum is 0 and the standard deviation 4.
  EXPECT_EQ(20.0, t.stats[19].minimum);
  EXPECT_EQ(0.0, t.stats[19].maximum);
  EXPECT_EQ(4.0, t.stats[19].stdDev);
  EXPECT_EQ(5, t.extent.left);
  EXPECT_EQ(60, t.extent.bottom);
  EXPECT_EQ(1.25, t.value1);
  EXPECT_EQ(2.5, t.value2);
  EXPECT_EQ(2, r->classVarColumn);
  EXPECT_EQ(1, r->classMethod);
  EXPECT_EQ(0.5, r->sdIncrement);
  EXPECT_EQ(2, r->drawType);
  EXPECT_EQ(250, r->symbolWidth);
  EXPECT_EQ(0x123456u, r->undefinedFill.fgColor);
  EXPECT_EQ(-5, r->undefinedFill.pattern);
  ASSERT_EQ(2, r->numClasses);
  EXPECT_EQ(1.0, r->classes[1].min);
  EXPECT_EQ(3, r->classes[1].count);
  EXPECT_STREQ("Territory class number 2", r->classes[1].name);
}

TEST_F(PrismPinTerritory, TerritoryBefore700HasWhiteUndefinedFillAndNoClasses) {
  SetVersion(699);
  size_t left = 1;
  auto r = Load<TerritoryMapData>(SerializeTerritoryMapData, TerritoryBody(699, 2, 5, kTwoTerritories, 0),
                                  &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(-1, r->index);
  EXPECT_EQ(2, r->statsOption);
  EXPECT_EQ(2, r->statsShown[1]);
  for (int i = 2; i < kTerritoryStats; ++i) EXPECT_EQ(0, r->statsShown[i]);
  // The body ends with the territories, so the loader makes up this fill: white on white with
  // pattern -2.
  EXPECT_EQ(0xFFFFFFu, r->undefinedFill.fgColor);
  EXPECT_EQ(0xFFFFFFu, r->undefinedFill.bgColor);
  EXPECT_EQ(2, r->undefinedFill.bkMode);
  EXPECT_EQ(-2, r->undefinedFill.pattern);
  EXPECT_EQ(1.0f, r->undefinedFill.scale);
  EXPECT_EQ(2, r->undefinedFill.cover);
  EXPECT_EQ(0, r->numClasses);
  EXPECT_EQ(nullptr, r->classes);
  ASSERT_EQ(2, r->numTerritories);
  EXPECT_EQ(0, r->territories[1].extent.right);
  EXPECT_EQ(0.0, r->territories[1].value1);
  EXPECT_STREQ("South", r->territories[1].name);
  EXPECT_EQ(1.0, r->sdIncrement);
}

TEST_F(PrismPinTerritory, TerritoryExtentIsNotRescaled) {
  // The same factor doubles the prism rectangle in the test above. Here 5 and 60 must stay as
  // stored, so the extent of a territory must not go through that rescaling.
  objects.factor = 2.0;
  auto r = Load<TerritoryMapData>(SerializeTerritoryMapData, TerritoryBody(704, 0, 0, kTwoTerritories, 0));
  EXPECT_EQ(5, r->territories[0].extent.left);
  EXPECT_EQ(60, r->territories[0].extent.bottom);
}

TEST_F(PrismPinTerritory, TerritoryCountsBeyondTheirLimitsAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  std::vector<TerritoryIn> tooMany(1001, TerritoryIn{"x", 0, 0});
  Bytes manyVariables = TerritoryBody(704, 0, 0, {}, 0);
  // The flags take bytes 0 and 1, so byte 2 is the low byte of the variable count. Changing it
  // from 3 to 21 exceeds the 20 column slots without moving any other field.
  manyVariables[2] = 21;  // numVariables
  // Each body is well formed apart from its one count: the entries for the 8 statistics, 1001
  // territories and 101 classes are all written. The name of the case goes into the failure
  // message.
  Case cases[] = {
      {"shown statistics", TerritoryBody(704, 8, 0, {}, 0)},
      {"territories", TerritoryBody(704, 0, 0, tooMany, 0)},
      {"classes", TerritoryBody(704, 0, 0, {}, 101)},
      {"variables", manyVariables},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(ThrowsArchive([&] { Load<TerritoryMapData>(SerializeTerritoryMapData, c.bytes); },
                              CArchiveException::badIndex))
        << c.what;
}

TEST_F(PrismPinTerritory, TerritoryRoundTripKeepsEveryFieldAndTheBytes) {
  std::unique_ptr<TerritoryMapData> r(CreateTerritoryMapData());
  r->flags = 7;
  r->numVariables = 2;
  r->columns[1] = 8;
  r->statsOption = 7;
  // Fills the seven slots in falling order, 6 to 0, so a reversed or shifted list cannot pass.
  for (int i = 0; i < 7; ++i) r->statsShown[i] = static_cast<WORD>(6 - i);
  r->patternFill.fgColor = 0xFF0000;
  r->fgSpectrum.SetTwoColors(1, 2);
  r->bgSpectrum.SetTwoColors(3, 4);
  r->index = 12;
  r->AllocTerritories(2);
  std::strcpy(r->territories[1].name, "East");
  r->territories[1].stats[3].dataCount = 9;
  // The two counts differ on purpose: after loading, the data count is 9 and the object count is
  // 0.
  r->territories[1].stats[3].objectCount = 10;  // not stored
  r->territories[1].stats[3].stdDev = 0.125;
  r->territories[1].extent = {1, 2, 3, 4};
  r->territories[1].value2 = 6.5;
  r->classVarColumn = 4;
  r->AllocClasses(1);
  std::strcpy(r->classes[0].name, "only");
  // The largest value that the 16-bit field can hold; it must not come back as -1.
  r->classes[0].count = 65535;
  r->classMethod = 3;
  r->sdIncrement = 0.25;
  r->drawType = 1;
  r->symbolWidth = 333;
  r->undefinedFill.pattern = -7;
  Bytes first = Store<TerritoryMapData>(SerializeTerritoryMapData, r.get());
  auto back = Load<TerritoryMapData>(SerializeTerritoryMapData, first);
  EXPECT_EQ(7, back->flags);
  EXPECT_EQ(2, back->numVariables);
  EXPECT_EQ(8, back->columns[1]);
  EXPECT_EQ(7, back->statsOption);
  EXPECT_EQ(0, back->statsShown[6]);
  EXPECT_EQ(6, back->statsShown[0]);
  EXPECT_FALSE(back->fgSpectrum.Differs(r->fgSpectrum));
  EXPECT_EQ(-1, back->index);
  ASSERT_EQ(2, back->numTerritories);
  EXPECT_STREQ("East", back->territories[1].name);
  EXPECT_EQ(9, back->territories[1].stats[3].dataCount);
  EXPECT_EQ(0, back->territories[1].stats[3].objectCount);
  EXPECT_EQ(0.125, back->territories[1].stats[3].stdDev);
  EXPECT_EQ(4, back->territories[1].extent.bottom);
  EXPECT_EQ(6.5, back->territories[1].value2);
  EXPECT_EQ(4, back->classVarColumn);
  ASSERT_EQ(1, back->numClasses);
  EXPECT_STREQ("only", back->classes[0].name);
  EXPECT_EQ(65535, back->classes[0].count);
  EXPECT_EQ(3, back->classMethod);
  EXPECT_EQ(0.25, back->sdIncrement);
  EXPECT_EQ(1, back->drawType);
  EXPECT_EQ(333, back->symbolWidth);
  EXPECT_EQ(-7, back->undefinedFill.pattern);
  // The index was stored as 12 the first time and as -1 now: that is the
  // one field that differs on a second save.
  Bytes second = Store<TerritoryMapData>(SerializeTerritoryMapData, back.get());
  back->index = 12;
  EXPECT_EQ(first, Store<TerritoryMapData>(SerializeTerritoryMapData, back.get()));
  EXPECT_EQ(first.size(), second.size());
  // From the second save on the index is -1 on both sides, so a further load and save changes
  // nothing more.
  EXPECT_EQ(second, Store<TerritoryMapData>(SerializeTerritoryMapData,
                                            Load<TerritoryMapData>(SerializeTerritoryMapData, second).get()));
}

TEST_F(PrismPinTerritory, TerritoryWithoutItsBlocksSavesAReadableFile) {
  std::unique_ptr<TerritoryMapData> r(CreateTerritoryMapData());
  r->AllocTerritories(3);
  r->AllocClasses(2);
  // Both arrays are given up while the counts 3 and 2 stay. The save has to go by the missing
  // arrays and not by the counts.
  r->ReleaseBlocksForUndo();
  EXPECT_EQ(3, r->numTerritories);
  EXPECT_EQ(2, r->numClasses);
  r->symbolWidth = 77;
  Bytes b = Store<TerritoryMapData>(SerializeTerritoryMapData, r.get());
  size_t left = 1;
  auto back = Load<TerritoryMapData>(SerializeTerritoryMapData, b, &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(0, back->numTerritories);
  EXPECT_EQ(0, back->numClasses);
  // The symbol width is stored behind the territories, so it would be wrong if the save had
  // announced entries it did not write.
  EXPECT_EQ(77, back->symbolWidth);

  // A file that holds the count without the block reads no entries either.
  auto old = Load<TerritoryMapData>(SerializeTerritoryMapData,
                                    TerritoryBody(704, 1, 0, kTwoTerritories, 1, false), &left);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(0, old->numTerritories);
  // The class has no block size of its own and is read by its count, so it loads although the
  // territories in front of it are absent.
  EXPECT_EQ(1, old->numClasses);
}

TEST_F(PrismPinTerritory, TerritoryCopyKeepsTheTerritoriesWithoutFillWrappers) {
  std::unique_ptr<TerritoryMapData> a(CreateTerritoryMapData());
  a->AllocTerritories(4);
  std::strcpy(a->territories[3].name, "West");
  std::unique_ptr<TerritoryMapData> b(CreateTerritoryMapData());
  b->CopyFromRecord(*a);
  ASSERT_EQ(4, b->numTerritories);
  EXPECT_NE(a->territories, b->territories);
  a.reset();
  EXPECT_STREQ("West", b->territories[3].name);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(nullptr, b->territories[i].fill.wrapper);
}

TEST_F(PrismPinTerritory, CopyOfAnotherRecordTypeIsAnInternalError) {
  std::unique_ptr<PinMapData> pin(CreatePinMapData());
  std::unique_ptr<TerritoryMapData> territory(CreateTerritoryMapData());
  bool refused = false;
  try {
    // Both are map type records, so the call compiles through the common base; the type has to be
    // checked at run time.
    pin->CopyFromRecord(*territory);
  } catch (CException* e) {
    // MFC exceptions are thrown as pointers and must be deleted by the catcher. The class is
    // tested first, because the object is gone after Delete.
    refused = e->IsKindOf(RUNTIME_CLASS(CUserException));
    e->Delete();
  }
  EXPECT_TRUE(refused);
}

TEST_F(PrismPinTerritory, FormatTableKnowsTheSymbolPrismPinTerritoryAndGridRecords) {
  for (int code : {MAPTYPE_SYMBOL, MAPTYPE_PRISM, MAPTYPE_PIN, MAPTYPE_TERRITORY, MAPTYPE_GRADIENT,
                   MAPTYPE_CONTOUR, MAPTYPE_VECTOR}) {
    const MapTypeFormat* f = FindMapTypeFormat(code);
    ASSERT_NE(nullptr, f) << code;
    // The record is made through the table entry found for the code. Comparing its typeId with the
    // code shows that lookup and creation belong together.
    RecordPtr r(f->create(0));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(code, r->typeId);
  }
}

}  // namespace

namespace {

// Adds a source and a target document with style tables of their own, so that a clone has to
// translate font and fill numbers from one to the other.
class PrismPinTerritoryClone : public PrismPinTerritory, public TwoDocumentStyles {};

TEST_F(PrismPinTerritoryClone, PinMergesTheFontAndEveryClassMarker) {
  std::unique_ptr<PinMapData> pin(CreatePinMapData());
  pin->font.font = 1;
  pin->AllocClasses(3);
  for (int i = 0; i < 3; ++i) pin->classes[i].marker.font = 1;
  pin->classes[1].marker.font = -1;  // built-in symbols stay
  RecordPtr copy(CloneMapTypeData(pin.get(), &src, &dst));
  ASSERT_NE(nullptr, copy);
  auto* c = static_cast<PinMapData*>(copy.get());
  EXPECT_EQ(1, c->font.font);
  ASSERT_EQ(3, c->numClasses);
  EXPECT_NE(pin->classes, c->classes);
  EXPECT_EQ(1, c->classes[0].marker.font);
  EXPECT_EQ(-1, c->classes[1].marker.font);
  EXPECT_EQ(1, c->classes[2].marker.font);
  // The record font and two markers all refer to the same source font. It must be added to the
  // target once and shared, which leaves 2 fonts and not 4.
  ASSERT_EQ(2, dstFonts.GetCount());
  vkc::FONTITEM f;
  dstFonts.Get(1, &f);
  EXPECT_STREQ("Courier", f.face);
}

TEST_F(PrismPinTerritoryClone, TerritoryMergesItsFillsAndPrismItsTexture) {
  std::unique_ptr<TerritoryMapData> t(CreateTerritoryMapData());
  t->patternFill.pattern = 1;
  t->undefinedFill.pattern = 0;
  t->AllocTerritories(2);
  t->territories[0].fill.pattern = 1;
  t->territories[1].fill.pattern = -2;
  RecordPtr copy(t->Clone(&src, &dst));
  ASSERT_NE(nullptr, copy);
  auto* c = static_cast<TerritoryMapData*>(copy.get());
  EXPECT_EQ(1, c->patternFill.pattern);
  // The pattern fill comes first and takes place 1 in the target, so source fill 0 gets place 2.
  // Keeping the 0 would show another fill of the target document.
  EXPECT_EQ(2, c->undefinedFill.pattern);  // source 0 (0x1111) is new to the target as well
  EXPECT_EQ(1, c->territories[0].fill.pattern);
  // Negative patterns are not entries of the style table and keep their number.
  EXPECT_EQ(-2, c->territories[1].fill.pattern);
  EXPECT_EQ(3, dstFills.GetCount());

  std::unique_ptr<PrismMapData> p(CreatePrismMapData());
  p->texture.pattern.pattern = 1;
  p->texture.bitmap = new CTextureImage;
  Bytes dib = SmallDib();
  ASSERT_TRUE(p->texture.bitmap->SetPackedDib(dib.data(), dib.size()));
  RecordPtr prism(p->Clone(&src, &dst));
  ASSERT_NE(nullptr, prism);
  auto* pc = static_cast<PrismMapData*>(prism.get());
  EXPECT_EQ(1, pc->texture.pattern.pattern);
  ASSERT_NE(nullptr, pc->texture.bitmap);
  EXPECT_NE(p->texture.bitmap, pc->texture.bitmap);

  std::unique_ptr<SymbolMapData> s(CreateSymbolMapData());
  s->symbol.font = 1;
  // An ordinary field that has nothing to do with styles; it shows that the clone copies the whole
  // record and not just the translated parts.
  s->minSize = 9;
  RecordPtr symbol(s->Clone(&src, &dst));
  ASSERT_NE(nullptr, symbol);
  EXPECT_EQ(1, static_cast<SymbolMapData*>(symbol.get())->symbol.font);
  EXPECT_EQ(9, static_cast<SymbolMapData*>(symbol.get())->minSize);
}

}  // namespace

namespace {

TEST_F(PrismPinTerritory, FramedRecordsOfOldAndCurrentFilesAreFoundByType) {
  // Before 500: DWORD present, the type from the layer's map type.
  SetVersion(499);
  Bytes old;
  Put32(old, 1);
  Append(old, PinBody(499, 0x08, kPinClasses));
  size_t left = 1;
  // This frame holds no type of its own, so the layer's map type 1087 has to lead to a pin record.
  RecordPtr pin = ReadFramed(old, 1087, &left);
  EXPECT_EQ(0u, left);
  ASSERT_NE(nullptr, pin);
  EXPECT_EQ(MAPTYPE_PIN, pin->typeId);
  // Flag 8 of the old body became pin method 1, so the conversion by version also works behind the
  // frame.
  EXPECT_EQ(1, static_cast<PinMapData*>(pin.get())->pinMethod);

  SetVersion(704);
  Bytes current;
  // The newer frame is one byte for present and a 16-bit record type. The type therefore comes
  // from the stream, and the layer type passed to ReadFramed can be 0.
  Put8(current, 1);
  Put16(current, MAPTYPE_TERRITORY);
  Append(current, TerritoryBody(704, 1, 0, kTwoTerritories, 1));
  RecordPtr territory = ReadFramed(current, 0, &left);
  EXPECT_EQ(0u, left);
  ASSERT_NE(nullptr, territory);
  EXPECT_EQ(2, static_cast<TerritoryMapData*>(territory.get())->numTerritories);
}

TEST_F(PrismPinTerritory, FramedRecordsOfEveryKindRoundTripByteForByte) {
  std::unique_ptr<PinMapData> pin(CreatePinMapData());
  // The records with arrays get a few entries, so that the round trip also covers the parts of
  // varying length.
  pin->AllocClasses(2);
  std::unique_ptr<TerritoryMapData> territory(CreateTerritoryMapData());
  territory->AllocTerritories(1);
  std::unique_ptr<ContourMapData> contour(CreateContourMapData());
  contour->levels.SetLevelCount(2);
  std::unique_ptr<VectorMapData> vector(CreateVectorMapData());
  FillGrid(vector->grid1, 2, 3);
  RecordPtr symbol(CreateSymbolMapData()), prism(CreatePrismMapData()),
      gradient(CreateGradientMapData());
  // The element type is spelled out because the list mixes pointers to different record classes,
  // from which no common type can be deduced.
  for (MapTypeData* r : std::initializer_list<MapTypeData*>{
           symbol.get(), prism.get(), pin.get(), territory.get(), gradient.get(), contour.get(),
           vector.get()})
    ExpectFramedRoundTrip(r);
}

}  // namespace

namespace {

TEST_F(PrismPinTerritory, PrismBlocksGoToTheUndoJournalAndTheCopyFillsTheRecord) {
  std::unique_ptr<PrismMapData> p(CreatePrismMapData());
  p->viewBlock1 = std::malloc(4);
  p->viewBlock1Size = 4;
  p->texture.block = std::malloc(4);
  p->texture.blockSize = 4;
  p->texture.bitmap = new CTextureImage;
  p->colorClasses.numClasses = 1;
  p->colorClasses.classes = static_cast<ValueClass*>(std::calloc(1, sizeof(ValueClass)));
  p->heightColors.SetTwoColors(1, 2);
  p->colorClasses.classColors.SetTwoColors(3, 4);
  // Takes away the view block, texture block, bitmap, class array and the nodes of both spectra in
  // one call. Each pointer must be null afterwards, or the record and the journal would both hold
  // the same memory.
  EXPECT_TRUE(p->ReleaseBlocksForUndo());
  EXPECT_EQ(nullptr, p->viewBlock1);
  EXPECT_EQ(nullptr, p->texture.block);
  EXPECT_EQ(nullptr, p->texture.bitmap);
  EXPECT_EQ(nullptr, p->colorClasses.classes);
  EXPECT_EQ(nullptr, p->heightColors.GetNodes());
  EXPECT_EQ(nullptr, p->colorClasses.classColors.GetNodes());

  std::unique_ptr<PrismMapData> edited(CreatePrismMapData());
  edited->colorClasses.numClasses = 2;
  edited->colorClasses.classes = static_cast<ValueClass*>(std::calloc(2, sizeof(ValueClass)));
  edited->heightColors.SetTwoColors(5, 6);
  // The target has no arrays left at this point, so the copy must allocate new ones and cannot
  // reuse the old. It also has to take over the count, which goes from 1 to 2.
  p->CopyFrom(*edited);
  ASSERT_NE(nullptr, p->colorClasses.classes);
  EXPECT_EQ(2, p->colorClasses.numClasses);
  EXPECT_EQ(2, p->heightColors.GetCount());
}

}  // namespace
