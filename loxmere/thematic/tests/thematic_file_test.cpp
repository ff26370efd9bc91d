// Stored form of the classed-area and chart records and of the posted-data
// settings: hand-made fixtures of the current layout and of the older
// versions the readers branch on, the conversions of older files, and
// round trips.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "attributes/Attributes.h"

#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/PostSettings.h"
#include "thematic/ThematicFile.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// The frame of a record as a file of `version` has it: from 5.00 a present
// byte and the type code, before that a 32-bit present mark alone.
Bytes FrameOf(int version, int typeCode)
{
  // FrameOf(704, 102) gives three bytes, FrameOf(499, 102) four. The older frame drops typeCode,
  // so a test that loads it must pass the layer's map type to Load or the reader cannot know which
  // record follows.
  Bytes b;
  if (version >= 500) {
    Put8(b, 1);
    Put16(b, static_cast<unsigned>(typeCode));
  } else {
    Put32(b, 1);
  }
  return b;
}

// The frame and the flags that follow it: 16 bits from 5.00, 8 before.
Bytes FlagsFrameOf(int version, int typeCode, unsigned flags)
{
  // Pie, bar and line graph files start with this. Hatch, density and flow put their 8-bit flags
  // themselves, as these have the same width in the older layouts tested here.
  Bytes b = FrameOf(version, typeCode);
  if (version >= 500)
    Put16(b, flags);
  else
    Put8(b, flags);
  return b;
}

// Runs whole framed records through SerializeMapTypeData, the one entry for both directions. The
// reader goes by the version last given to SetVersion, so bytes built for an older version need
// that call first. Tests that skip it work with the 704 layout.
class ThematicFile : public ThematicFixture {
 protected:
  // Reads one framed record; `left` gets the bytes not read.
  RecordPtr Load(const Bytes& bytes, int layerMapType = 0, size_t* left = nullptr)
  {
    // Stays null when there is no record. The pointer from the serializer goes straight into a
    // RecordPtr, so the caller owns the record and a test may stop at a failed ASSERT without
    // freeing it.
    MapTypeData* r = nullptr;
    size_t rest = LoadBytes(bytes, [&](CArchive& ar) { r = SerializeMapTypeData(ar, nullptr, layerMapType); });
    if (left)
      *left = rest;
    return RecordPtr(r);
  }
  Bytes Store(MapTypeData* r)
  {
    // The record is only lent to the serializer; the caller still owns it afterwards. Passing null
    // stores the mark for "no record".
    return StoreBytes([&](CArchive& ar) { SerializeMapTypeData(ar, r, 0); });
  }
  // Gives null both when nothing was loaded and when the record has another type, so one ASSERT_NE
  // on the result covers both before the fields are touched.
  template <class T>
  T* As(const RecordPtr& r)
  {
    return dynamic_cast<T*>(r.get());
  }
  // The frame of the current layout.
  static Bytes Frame(int typeCode)
  {
    // Same bytes as FrameOf gives from 500 on, for tests that do not vary the version.
    Bytes b;
    Put8(b, 1);
    Put16(b, static_cast<unsigned>(typeCode));
    return b;
  }
};

// ---------------------------------------------------------------------------
// Frame

TEST_F(ThematicFile, NoRecordIsOneZeroByteAndReadsBackAsNone)
{
  Bytes bytes = Store(nullptr);
  EXPECT_EQ(Bytes{0}, bytes);
  size_t left = 99;
  // The layer type 1081 is passed on purpose: it must not bring a hatch record into being when the
  // present byte says there is none.
  EXPECT_EQ(nullptr, Load(bytes, 1081, &left));
  EXPECT_EQ(0u, left);
}

TEST_F(ThematicFile, OldFilesHaveADwordPresenceAndNoTypeCode)
{
  SetVersion(499);
  Bytes none;
  Put32(none, 0);
  Put8(none, 0x77);  // what follows is not read
  size_t left = 0;
  EXPECT_EQ(nullptr, Load(none, 1081, &left));
  // Five bytes go in and one is left, so the mark took four. A reader that took a one-byte mark
  // would leave four.
  EXPECT_EQ(1u, left);
}

TEST_F(ThematicFile, TypeCodeOutsideTheFamilyReadsNothingFurther)
{
  // 99 lies just below 100, the lowest code loaded in these tests. An unknown code gives no record
  // and no exception, and the four bytes after the frame must still be there for whoever reads
  // next.
  for (unsigned code : {0u, 99u, 114u, 0xFFFFu}) {
    Bytes b = Frame(static_cast<int>(code));
    Put32(b, 0xDEADBEEF);
    size_t left = 0;
    EXPECT_EQ(nullptr, Load(b, 0, &left)) << code;
    EXPECT_EQ(4u, left) << code;
  }
}

// ---------------------------------------------------------------------------
// Hatch

Bytes HatchClassBytes(int version, int flags, double min, double max, float pct, int count,
                      DWORD fg, const std::string& name)
{
  // One class entry. Only the name depends on the version here, apart from what PutFill does with
  // it; before 600 the name argument is ignored, so a caller can pass the same text for each
  // version.
  Bytes b;
  Put8(b, flags);
  PutDouble(b, min);
  PutDouble(b, max);
  PutFloat(b, pct);
  Put16(b, count);
  PutFill(b, version, fg, 0xFFFFFF, 2, -2, 1.0f, 2);
  if (version >= 600)
    PutShort(b, name);
  return b;
}

Bytes HatchHead(unsigned flags, int col, int rangeType, int drawType, int width, int ranges,
                int extra)
{
  // The fixed start of a hatch record, with the same layout for 499 and 704. The two counts are
  // written unchecked, which lets the limit test put impossible values here.
  Bytes b;
  Put8(b, flags);
  Put32(b, col);
  Put16(b, rangeType);
  Put16(b, drawType);
  Put32(b, width);
  Put32(b, ranges);
  Put32(b, extra);
  return b;
}

TEST_F(ThematicFile, HatchCurrentLayoutReadsEveryFieldAndIsWrittenTheSame)
{
  Bytes b = Frame(100);
  // Two ranges and one extra class make three class entries at the end of the record. The ranges
  // come first, so the extra class is entry 2.
  Append(b, HatchHead(3, 7, 2, 1, 250, 2, 1));
  PutDouble(b, 0.5);
  PutFill(b, 704, 0xFF0000, 0xFFFFFF, 2, -5, 1.5f, 2);
  // The numbers before the nodes are the reference range 0 to 10 and the data range 1 to 9, as the
  // checks of refMax and dataMax below show. The two ranges differ so that mixing them up is
  // noticed.
  PutSpectrum(b, 0, 10, 1, 9, {{0.0, 0x0000FF}, {0.25, 0x00FF00}, {1.0, 0xFF0000}});
  PutSpectrum(b, 0, 1, 0, 1, {{0.0, 0x111111}, {1.0, 0x222222}});
  Append(b, HatchClassBytes(704, 0, 0.0, 10.0, 40.0f, 4, 0x0000AA, "Low"));
  Append(b, HatchClassBytes(704, 0, 10.0, 20.0, 50.0f, 5, 0x0000BB, "High"));
  Append(b, HatchClassBytes(704, 1, 0.0, 0.0, 10.0f, 1, 0x0000CC, "No Data"));

  size_t left = 1;
  RecordPtr r = Load(b, 0, &left);
  auto* h = As<HatchMapData>(r);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(MAPTYPE_HATCH, h->typeId);
  EXPECT_EQ(3, h->flags);
  EXPECT_EQ(7, h->varColumn);
  EXPECT_EQ(2, h->rangeType);
  EXPECT_EQ(1, h->drawType);
  EXPECT_EQ(250, h->symbolWidth);
  EXPECT_EQ(2, h->numRanges);
  EXPECT_EQ(1, h->numExtraClasses);
  EXPECT_EQ(3, h->GetClassCount());
  EXPECT_EQ(0.5, h->sdIncrement);
  EXPECT_EQ(0xFF0000u, h->patternFill.fgColor);
  EXPECT_EQ(-5, h->patternFill.pattern);
  EXPECT_EQ(1.5f, h->patternFill.scale);
  ASSERT_EQ(3, h->fgSpectrum.GetCount());
  EXPECT_EQ(0.25, h->fgSpectrum.GetNodes()[1].position);
  EXPECT_EQ(0x00FF00u, h->fgSpectrum.GetNodes()[1].color);
  EXPECT_EQ(10.0, h->fgSpectrum.refMax);
  EXPECT_EQ(9.0, h->fgSpectrum.dataMax);
  EXPECT_EQ(2, h->bgSpectrum.GetCount());
  EXPECT_STREQ("High", h->Classes()[1].name);
  EXPECT_EQ(20.0, h->Classes()[1].max);
  EXPECT_EQ(50.0f, h->Classes()[1].percentage);
  EXPECT_EQ(5, h->Classes()[1].count);
  EXPECT_EQ(0x0000BBu, h->Classes()[1].fill.fgColor);
  EXPECT_EQ(1, h->Classes()[2].classFlags);

  // Writing the record back must give the input bytes. This also covers stored values without a
  // check of their own, such as the background colours and the extra class's name.
  EXPECT_EQ(b, Store(r.get()));
}

TEST_F(ThematicFile, HatchBefore500MakesTwoNodeSpectraFromTheTwoFills)
{
  // The 499 layout has neither a deviation step nor spectra. Two fills follow the head instead:
  // their foreground colours become the nodes at 0 and 1 of one spectrum, their background colours
  // those of the other, and the first fill is also kept as the pattern fill. The step is expected
  // to be 1.0.
  SetVersion(499);
  Bytes b;
  Put32(b, 1);  // present, no type code: the layer's map type tells it
  Append(b, HatchHead(0, 2, 1, 0, 0, 1, 0));
  PutFill(b, 499, 0x0000FF, 0x00FFFF, 1, -3, 2.0f, 0);
  PutFill(b, 499, 0xFF0000, 0xFFFF00, 2, -2, 1.0f, 0);
  Append(b, HatchClassBytes(499, 0, 1.0, 2.0, 100.0f, 9, 0x123456, ""));
  size_t left = 1;
  // 1081 is needed here, as the frame of a 499 file has no type code to choose the hatch reader
  // by.
  RecordPtr r = Load(b, 1081, &left);
  auto* h = As<HatchMapData>(r);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(100, h->typeId);
  EXPECT_EQ(1.0, h->sdIncrement);
  EXPECT_EQ(0x0000FFu, h->patternFill.fgColor);
  EXPECT_EQ(0x00FFFFu, h->patternFill.bgColor);
  EXPECT_EQ(-3, h->patternFill.pattern);
  ASSERT_EQ(2, h->fgSpectrum.GetCount());
  EXPECT_EQ(0.0, h->fgSpectrum.GetNodes()[0].position);
  EXPECT_EQ(0x0000FFu, h->fgSpectrum.GetNodes()[0].color);
  EXPECT_EQ(1.0, h->fgSpectrum.GetNodes()[1].position);
  EXPECT_EQ(0xFF0000u, h->fgSpectrum.GetNodes()[1].color);
  ASSERT_EQ(2, h->bgSpectrum.GetCount());
  EXPECT_EQ(0x00FFFFu, h->bgSpectrum.GetNodes()[0].color);
  EXPECT_EQ(0xFFFF00u, h->bgSpectrum.GetNodes()[1].color);
  EXPECT_EQ(0x123456u, h->Classes()[0].fill.fgColor);
}

TEST_F(ThematicFile, HatchClassNamesAreStoredFrom600)
{
  // 599 and 600 lie on either side of the change. At 599 the fixture holds no name, so an empty
  // one is expected, and zero bytes left shows that the reader did not look for it.
  struct Case {
    int version;
    const char* expected;
  } cases[] = {{599, ""}, {600, "Middle"}, {704, "Middle"}};
  for (const Case& c : cases) {
    SetVersion(c.version);
    Bytes b = Frame(100);
    Append(b, HatchHead(0, 0, 0, 0, 0, 1, 0));
    PutDouble(b, 1.0);
    PutFill(b, c.version, 0, 0xFFFFFF, 2, -1, 1.0f, 2);
    // Both spectra are stored without nodes. That is enough here, since the test is about the
    // class entry that follows them.
    PutSpectrum(b, 0, 1, 0, 1, {});
    PutSpectrum(b, 0, 1, 0, 1, {});
    Append(b, HatchClassBytes(c.version, 0, 0, 1, 1.0f, 1, 0, "Middle"));
    size_t left = 1;
    RecordPtr r = Load(b, 0, &left);
    ASSERT_NE(nullptr, As<HatchMapData>(r)) << c.version;
    EXPECT_EQ(0u, left) << c.version;
    EXPECT_STREQ(c.expected, As<HatchMapData>(r)->Classes()[0].name) << c.version;
  }
}

TEST_F(ThematicFile, HatchCountsBeyondTheirLimitsAreRefused)
{
  // 101 and -1 ranges are refused, and so are 3 and -1 extra classes beside a valid 5. The data
  // stops right after the counts, so badIndex instead of endOfFile shows that the counts are
  // checked before anything further is read.
  struct Case {
    int ranges, extra;
  } cases[] = {{101, 0}, {-1, 0}, {5, 3}, {5, -1}};
  for (const Case& c : cases) {
    Bytes b = Frame(100);
    Append(b, HatchHead(0, 0, 0, 0, 0, c.ranges, c.extra));
    EXPECT_TRUE(ThrowsArchive([&] { Load(b); }, CArchiveException::badIndex))
        << c.ranges << " " << c.extra;
  }
}

// ---------------------------------------------------------------------------
// Dot density

TEST_F(ThematicFile, DensityCurrentLayout)
{
  Bytes b = Frame(101);
  Put8(b, 5);
  Put32(b, 3);
  // The two colours for negative values stand between the column and the marker in the current
  // layout. The older one below has none.
  Put32(b, 0x0000FF);
  Put32(b, 0x00FF00);
  PutMarker(b, -1, 11, 50.0, 0x0000FF, 0x000000);
  Put32(b, 2500);
  Put32(b, 200);
  PutDouble(b, 12.5);
  size_t left = 1;
  RecordPtr r = Load(b, 0, &left);
  auto* d = As<DensityMapData>(r);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(5, d->flags);
  EXPECT_EQ(3, d->varColumn);
  EXPECT_EQ(0x0000FFu, d->negativeFillColor);
  EXPECT_EQ(0x00FF00u, d->negativeEdgeColor);
  EXPECT_EQ(-1, d->dotSymbol.font);
  EXPECT_EQ(11, d->dotSymbol.symbol);
  EXPECT_EQ(50.0, d->dotSymbol.size);
  EXPECT_EQ(2500, d->dotSum);
  EXPECT_EQ(200, d->maxDots);
  EXPECT_EQ(12.5, d->dotValue);
  // The byte comparison also covers the marker's colours, which have no check above.
  EXPECT_EQ(b, Store(r.get()));
}

TEST_F(ThematicFile, DensityBefore500TurnsTheOldDotIntoAMarker)
{
  // Before 500 a dot was stored as a fill and a line. The pattern decides the symbol, and the line
  // style decides whether the outline takes the line's colour 0x0000AA or the fill's 0x00CC00.
  struct Case {
    int pattern;
    int lineStyle;
    int symbol;
    DWORD outline;
  } cases[] = {
      {-1, 0, 11, 0x0000AA},  // no fill pattern: symbol 11, the line's colour
      {-2, 0, 12, 0x0000AA},  // a fill: symbol 12
      {-2, 5, 12, 0x00CC00},  // invisible line: the marker's own colour
  };
  for (const Case& c : cases) {
    SetVersion(499);
    Bytes b;
    Put32(b, 1);
    Put8(b, 1);
    Put32(b, 4);
    PutFill(b, 499, 0x00CC00, 0xFFFFFF, 2, c.pattern, 1.0f, 0);
    PutLine(b, 0x0000AA, c.lineStyle, 10);
    Put32(b, 30);  // old dot size
    Put32(b, 77);
    PutDouble(b, 2.0);
    size_t left = 1;
    // The frame has no type code at 499, so 1082 is what selects the density reader.
    RecordPtr r = Load(b, 1082, &left);
    auto* d = As<DensityMapData>(r);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(0u, left);
    EXPECT_EQ(-1, d->dotSymbol.font);
    EXPECT_EQ(c.symbol, d->dotSymbol.symbol) << c.pattern;
    // The stored dot size 30 comes back as a marker size of 60, twice the number in the file.
    EXPECT_EQ(60.0, d->dotSymbol.size);
    EXPECT_EQ(0x00CC00u, d->dotSymbol.fillColor);
    EXPECT_EQ(c.outline, d->dotSymbol.lineColor) << c.lineStyle;
    // The old layout has no dot sum, so 1000 must come from the reader. The 77 next to it is read
    // from the file.
    EXPECT_EQ(1000, d->dotSum);
    EXPECT_EQ(77, d->maxDots);
    EXPECT_EQ(0u, d->negativeFillColor);
  }
}

// ---------------------------------------------------------------------------
// Pie

struct PieFile {
  // PieFile f{704} sets the version and leaves the defaults for the rest. sizeMapping reaches the
  // file only from 703 and the old diameters only before 700; for other versions PieBytes ignores
  // them.
  int version;
  unsigned flags = 0;
  int slices = 2;
  int sizeMapping = 0;
  int oldMinDiameter = 0, oldMaxDiameter = 0;
};

Bytes PieBytes(const PieFile& f)
{
  // Walks through the layout in stored order, with each version check at the place where the field
  // was added or dropped. A new field needs its own check here and must not move those behind it.
  Bytes b = FlagsFrameOf(f.version, 102, f.flags);
  Put32(b, f.slices);
  if (f.version >= 703)
    Put32(b, f.sizeMapping);
  if (f.version < 700) {
    Put32(b, f.oldMinDiameter);
    Put32(b, f.oldMaxDiameter);
  }
  PutDouble(b, -1.0);    // rangeMin
  PutDouble(b, 99.0);    // rangeMax
  Put16(b, 5);           // offsetType
  Put32(b, 30);          // offsetX
  Put32(b, -40);         // offsetY
  PutLine(b, 0x010203, 0, 7);
  PutFont(b, 0x11, 0, 9.0, 0x0000FF, 0xFFFFFF);
  // These wall, text and lead line fields are absent before 500; PieBefore257HasNoSliceRanges
  // lists the values expected in their place.
  if (f.version >= 500) {
    PutFill(b, f.version, 0x808080, 0xFFFFFF, 2, -2, 1.0f, 2);
    Put32(b, 60);   // maxWallHeight
    Put32(b, 120);  // textOffset
    PutLine(b, 0x0A0B0C, 1, 3);
    PutEnds(b, 1, 2, 1.5);
  }
  if (f.version >= 700)
    Put32(b, 25);  // minWallHeight
  // Values grow with i so that slices cannot be confused: slice 1 has column 11, colour 0x200000,
  // range 2 to 101 and radii 21 and 81. The range is stored from 257, the radii from 700.
  for (int i = 0; i < f.slices; ++i) {
    Put32(b, 10 + i);
    PutFill(b, f.version, 0x100000u * (i + 1), 0xFFFFFF, 2, -2, 1.0f, 2);
    if (f.version >= 257) {
      PutDouble(b, 1.0 + i);
      PutDouble(b, 100.0 + i);
    }
    if (f.version >= 700) {
      Put32(b, 20 + i);
      Put32(b, 80 + i);
    }
  }
  return b;
}

TEST_F(ThematicFile, PieCurrentLayout)
{
  PieFile f{704};
  // 0x1000 goes with sizeMapping 1. If the two disagreed, loading would change the flag, as
  // PieSizeMappingAndItsFlag shows, and the byte comparison at the end would fail.
  f.flags = 0x1000 | 0x2;
  f.sizeMapping = 1;
  Bytes b = PieBytes(f);
  size_t left = 1;
  RecordPtr r = Load(b, 0, &left);
  auto* p = As<PieMapData>(r);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(2, p->numSlices);
  EXPECT_EQ(2, p->GetVariableCount());
  EXPECT_EQ(1, p->sizeMapping);
  EXPECT_EQ(0x1002, p->flags);
  EXPECT_EQ(-1.0, p->rangeMin);
  EXPECT_EQ(99.0, p->rangeMax);
  EXPECT_EQ(5, p->offsetType);
  EXPECT_EQ(-40, p->offsetY);
  EXPECT_EQ(7, p->outline.width);
  EXPECT_EQ(0x11, p->font.flags);
  EXPECT_EQ(0x808080u, p->wallFill.fgColor);
  EXPECT_EQ(60, p->maxWallHeight);
  EXPECT_EQ(120, p->textOffset);
  EXPECT_EQ(0x0A0B0Cu, p->leadLine.color);
  EXPECT_EQ(2, p->leadEnds.end);
  EXPECT_EQ(1.5, p->leadEnds.scale);
  EXPECT_EQ(25, p->minWallHeight);
  EXPECT_EQ(11, p->Slices()[1].column);
  EXPECT_EQ(0x200000u, p->Slices()[1].fill.fgColor);
  EXPECT_EQ(101.0, p->Slices()[1].dataMax);
  EXPECT_EQ(21, p->Slices()[1].minRadius);
  EXPECT_EQ(81, p->Slices()[1].maxRadius);
  EXPECT_EQ(b, Store(r.get()));
}

TEST_F(ThematicFile, PieOldDiametersBecomeRadiiOfEverySlice)
{
  // Halving drops the fraction: 101 gives 50, 7 gives 3, 9 gives 4 and 41 gives 20. In the 700
  // case the diameters are not written at all, so 20 and 80 are the radii PieBytes stored in slice
  // 0.
  struct Case {
    int version;
    int minDiameter, maxDiameter;
    int minRadius, maxRadius;
  } cases[] = {
      {699, 101, 300, 50, 150},
      {600, 7, 9, 3, 4},
      {499, 40, 41, 20, 20},
      {700, 101, 300, 20, 80},  // 700 stores the radii in the slices
  };
  for (const Case& c : cases) {
    SetVersion(c.version);
    PieFile f{c.version};
    f.oldMinDiameter = c.minDiameter;
    f.oldMaxDiameter = c.maxDiameter;
    size_t left = 1;
    RecordPtr r = Load(PieBytes(f), 1083, &left);
    auto* p = As<PieMapData>(r);
    ASSERT_NE(nullptr, p) << c.version;
    EXPECT_EQ(0u, left) << c.version;
    EXPECT_EQ(c.minRadius, p->Slices()[0].minRadius) << c.version;
    EXPECT_EQ(c.maxRadius, p->Slices()[0].maxRadius) << c.version;
    // The old file has one pair of diameters for the whole record, so slice 1 must get the same
    // radii as slice 0. At 700 slice 1 has its own 21 and 81 and is left out here.
    if (c.version < 700) {
      EXPECT_EQ(c.minRadius, p->Slices()[1].minRadius) << c.version;
      EXPECT_EQ(c.maxRadius, p->Slices()[1].maxRadius) << c.version;
      // There is no minimum wall height before 700, and 20 is expected for it. The fixture's 25 is
      // written only from 700.
      EXPECT_EQ(20, p->minWallHeight);
    }
  }
}

TEST_F(ThematicFile, PieBefore257HasNoSliceRanges)
{
  // At 256 a slice is only a column and a fill, so its range must come from the reader: 0 to
  // 1000000.
  SetVersion(256);
  PieFile f{256};
  RecordPtr r = Load(PieBytes(f), 1083);
  auto* p = As<PieMapData>(r);
  ASSERT_NE(nullptr, p);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(0.0, p->Slices()[i].dataMin);
    EXPECT_EQ(1000000.0, p->Slices()[i].dataMax);
  }
  // fields of 500 take their defaults
  EXPECT_EQ(0xB3B3B3u, p->wallFill.fgColor);
  EXPECT_EQ(0xFFFFFFu, p->wallFill.bgColor);
  EXPECT_EQ(2, p->wallFill.bkMode);
  EXPECT_EQ(-2, p->wallFill.pattern);
  EXPECT_EQ(1.0f, p->wallFill.scale);
  EXPECT_EQ(2, p->wallFill.cover);
  EXPECT_EQ(50, p->maxWallHeight);
  EXPECT_EQ(100, p->textOffset);
  EXPECT_EQ(0u, p->leadLine.color);
  EXPECT_EQ(0, p->leadLine.style);
  EXPECT_EQ(0, p->leadLine.width);
  EXPECT_EQ(1.0, p->leadEnds.scale);
}

TEST_F(ThematicFile, PieSizeMappingAndItsFlag)
{
  // From 703 the stored mapping decides, and 0x1000 is set or cleared to match it: it is set for
  // mapping 1 and cleared for 0 and 2. Before 703 flag 0x0800 means mapping 1, so 702 with 0x0800
  // gives mapping 1 and 0x1000 set, while 702 with 0x1000 gives mapping 0 and loses the flag.
  struct Case {
    int version;
    unsigned storedFlags;
    int storedMapping;
    int mapping;
    bool flag1000;
  } cases[] = {
      {704, 0x0000, 1, 1, true},   {704, 0x1000, 0, 0, false}, {704, 0x1000, 2, 2, false},
      {703, 0x0000, 2, 2, false},  {702, 0x0800, 0, 1, true},  {702, 0x1000, 0, 0, false},
      {699, 0x0800, 0, 1, true},   {499, 0x0000, 0, 0, false},
  };
  for (const Case& c : cases) {
    SetVersion(c.version);
    PieFile f{c.version};
    f.flags = c.storedFlags;
    // Has no effect on the cases before 703, where PieBytes writes no mapping.
    f.sizeMapping = c.storedMapping;
    RecordPtr r = Load(PieBytes(f), 1083);
    auto* p = As<PieMapData>(r);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(c.mapping, p->sizeMapping) << c.version << " " << c.storedFlags;
    EXPECT_EQ(c.flag1000, (p->flags & 0x1000) != 0) << c.version << " " << c.storedFlags;
  }
}

// ---------------------------------------------------------------------------
// Bar

struct BarFile {
  // One file with a single bar. The thickness and the font flags are written only from 500, so
  // changing them does nothing for a 499 file.
  int version;
  unsigned flags = 0;
  int thickness = 15;
  unsigned fontFlags = 0x0F;
};

Bytes BarBytes(const BarFile& f)
{
  Bytes b = FlagsFrameOf(f.version, 103, f.flags);
  Put32(b, 1);  // one bar
  PutDouble(b, 2.0);
  PutDouble(b, 50.0);
  Put16(b, 3);
  Put32(b, 11);
  Put32(b, 12);
  PutLine(b, 0x0000FF, 0, 5);
  // Before 500 the outline is directly followed by the bar. The baseline, 3D side fill, lead
  // distances, font and lead line were added here at 500, and the baseline fill after them at 600.
  if (f.version >= 500) {
    PutLine(b, 0x00FF00, 1, 6);
    PutFill(b, f.version, 0x444444, 0xEEEEEE, 1, -4, 2.0f, 1);
    Put32(b, 150);
    Put32(b, 160);
    PutFont(b, f.fontFlags, 0, 8.0, 0x0000AA, 0xFFFFFF);
    PutLine(b, 0xABCDEF, 2, 4);
    PutEnds(b, 3, 4, 2.0);
  }
  if (f.version >= 600)
    PutFill(b, f.version, 0x555555, 0xDDDDDD, 1, -6, 3.0f, 1);
  // Start of the only bar entry. Its four last values exist from 500 on, so a 499 bar ends with
  // its fill.
  Put32(b, 4);    // column
  Put32(b, 100);  // width
  Put32(b, 10);   // minHeight
  Put32(b, 900);  // maxHeight
  PutDouble(b, -5.0);
  PutDouble(b, 500.0);
  PutFill(b, f.version, 0x0000CC, 0xFFFFFF, 2, -2, 1.0f, 2);
  if (f.version >= 500) {
    PutDouble(b, 7.0);    // dataExtra
    PutDouble(b, 1.5);    // baseValue
    PutDouble(b, 25.0);   // markIncrement
    Put32(b, f.thickness);
  }
  return b;
}

TEST_F(ThematicFile, BarCurrentLayout)
{
  BarFile f{704};
  f.flags = 0x0800 | 0x0001;  // 0x800 is left alone in current files
  Bytes b = BarBytes(f);
  size_t left = 1;
  RecordPtr r = Load(b, 0, &left);
  auto* p = As<BarMapData>(r);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(0x0801, p->flags);
  EXPECT_EQ(1, p->numBars);
  EXPECT_EQ(2.0, p->rangeMin);
  EXPECT_EQ(50.0, p->rangeMax);
  EXPECT_EQ(3, p->offsetType);
  EXPECT_EQ(0x00FF00u, p->baseline.color);
  EXPECT_EQ(-4, p->sideFill3D.pattern);
  EXPECT_EQ(150, p->horzLead);
  EXPECT_EQ(160, p->vertLead);
  EXPECT_EQ(0x0F, p->font.flags);
  EXPECT_EQ(0xABCDEFu, p->leadLine.color);
  EXPECT_EQ(3, p->leadEnds.start);
  EXPECT_EQ(-6, p->baselineFill.pattern);
  const BarClass& bar = p->Bars()[0];
  EXPECT_EQ(4, bar.column);
  EXPECT_EQ(100, bar.width);
  EXPECT_EQ(900, bar.maxHeight);
  EXPECT_EQ(-5.0, bar.dataMin);
  EXPECT_EQ(7.0, bar.dataExtra);
  EXPECT_EQ(1.5, bar.baseValue);
  EXPECT_EQ(25.0, bar.markIncrement);
  EXPECT_EQ(15, bar.thickness);
  // Equal bytes also show that the thickness 15 is written as read. Files up to 600 have it
  // converted on loading.
  EXPECT_EQ(b, Store(r.get()));
}

TEST_F(ThematicFile, BarThicknessOfOlderFiles)
{
  // Up to 600 the expected values fit stored * 10 / 3 with the fraction dropped: 15 gives 50, 3
  // gives 10 and 1 gives 3. From 601 the number is taken as it stands. The 499 file stores no
  // thickness, so its 50 is a default.
  struct Case {
    int version;
    int stored;
    int thickness;
  } cases[] = {
      {704, 15, 15}, {601, 15, 15}, {600, 15, 50}, {550, 3, 10},
      {500, 15, 50}, {500, 1, 3},   {499, 15, 50},
  };
  for (const Case& c : cases) {
    SetVersion(c.version);
    BarFile f{c.version};
    f.thickness = c.stored;
    size_t left = 1;
    RecordPtr r = Load(BarBytes(f), 1084, &left);
    auto* p = As<BarMapData>(r);
    ASSERT_NE(nullptr, p) << c.version;
    EXPECT_EQ(0u, left) << c.version;
    EXPECT_EQ(c.thickness, p->Bars()[0].thickness) << c.version << " " << c.stored;
  }
}

TEST_F(ThematicFile, BarBefore600MovesTheCentredTextFlagIntoTheFont)
{
  // Before 600 the font loses bits 0x0C, and 0x0800 in the record's flags sets 0x02 in the font.
  // Thus 0x0F becomes 0x03. In the second case 0x0800 is absent and 0x0D becomes 0x01, with 0x02
  // left clear.
  struct Case {
    int version;
    unsigned flags;
    unsigned fontFlags;
    unsigned expectFlags;
    unsigned expectFont;
  } cases[] = {
      {599, 0x0801, 0x0F, 0x0001, 0x03},  // 0x4 and 0x8 cleared, 0x2 set, 0x800 cleared
      {599, 0x0001, 0x0D, 0x0001, 0x01},
      {600, 0x0801, 0x0F, 0x0801, 0x0F},  // from 600 the flags are as stored
  };
  for (const Case& c : cases) {
    SetVersion(c.version);
    BarFile f{c.version};
    f.flags = c.flags;
    f.fontFlags = c.fontFlags;
    RecordPtr r = Load(BarBytes(f), 1084);
    auto* p = As<BarMapData>(r);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(c.expectFlags, p->flags) << c.version;
    EXPECT_EQ(c.expectFont, p->font.flags) << c.version;
    // The baseline fill is stored from 600 only, so the older cases must show its default instead
    // of the fixture's colour 0x555555.
    if (c.version < 600) {
      EXPECT_EQ(0xB3B3B3u, p->baselineFill.fgColor);
      EXPECT_EQ(-2, p->baselineFill.pattern);
    }
  }
}

TEST_F(ThematicFile, BarBefore500TakesTheDefaultsOfTheMissingFields)
{
  SetVersion(499);
  BarFile f{499};
  // Flags of a 499 file take one byte, so the test value has to stay below 0x100.
  f.flags = 0x21;
  RecordPtr r = Load(BarBytes(f), 1084);
  auto* p = As<BarMapData>(r);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(0x21, p->flags);
  EXPECT_EQ(0u, p->baseline.color);
  EXPECT_EQ(0, p->baseline.width);
  EXPECT_EQ(0xB3B3B3u, p->sideFill3D.fgColor);
  EXPECT_EQ(200, p->horzLead);
  EXPECT_EQ(200, p->vertLead);
  EXPECT_EQ(0, p->font.font);
  EXPECT_EQ(0, p->font.flags);
  EXPECT_EQ(10.0, p->font.height);
  EXPECT_EQ(0xFFFFFFu, p->font.bkColor);
  const BarClass& bar = p->Bars()[0];
  EXPECT_EQ(0.0, bar.dataExtra);
  EXPECT_EQ(0.0, bar.baseValue);
  EXPECT_EQ(1000000.0, bar.markIncrement);
  EXPECT_EQ(50, bar.thickness);
}

TEST_F(ThematicFile, ChartCountsBeyondTheLimitAreRefused)
{
  // For both chart types the count follows the 16-bit flags, and nothing follows the count.
  // badIndex therefore shows that the huge count is refused before any entry is read.
  for (int type : {102, 103}) {
    Bytes b = Frame(type);
    Put16(b, 0);
    Put32(b, 0x7FFFFFFF);
    EXPECT_TRUE(ThrowsArchive([&] { Load(b); }, CArchiveException::badIndex)) << type;
  }
}

// ---------------------------------------------------------------------------
// Line graph

struct GraphFile {
  // blockSize belongs to columns: 2 points of 3 doubles take 2 * 3 * 8 = 48 bytes. A test that
  // changes the number of columns has to change it as well.
  int version;
  unsigned flags = 0x14;
  int columns = 2;
  bool block = true;
  unsigned blockSize = 48;
};

Bytes GraphBytes(const GraphFile& f)
{
  Bytes b = FlagsFrameOf(f.version, 107, f.flags);
  // From 700 the variable with its range opens the record, followed by the fill and line for
  // negative values. Before that only the column stands here and the range comes after the three
  // heights and widths.
  if (f.version >= 700) {
    Put16(b, 6);  // options
    Put32(b, 9);  // column
    PutDouble(b, -3.0);
    PutDouble(b, 33.0);
    PutFill(b, f.version, 0x000011, 0xFFFFFF, 2, -2, 1.0f, 2);
    PutLine(b, 0x000022, 0, 1);
  } else {
    Put32(b, 9);
  }
  PutFill(b, f.version, 0x000033, 0xFFFFFF, 2, -2, 1.0f, 2);
  PutLine(b, 0x000044, 0, 2);
  PutFill(b, f.version, 0x000055, 0xFFFFFF, 2, -2, 1.0f, 2);
  PutLine(b, 0x000066, 0, 3);
  Put32(b, 500);
  Put32(b, 600);
  Put32(b, 10);
  if (f.version < 700) {
    PutDouble(b, -3.0);
    PutDouble(b, 33.0);
  }
  Put32(b, f.columns);
  Put16(b, 2);
  Put32(b, 5);
  Put32(b, 6);
  if (f.version >= 500) {
    PutLine(b, 0x000077, 0, 4);
    PutLine(b, 0x000088, 0, 5);
    PutDouble(b, 12.0);
    Put32(b, 1);
  }
  // The size tells whether points follow. Without a block it is 0, while the column count before
  // it keeps its value.
  Put32(b, f.block ? f.blockSize : 0);
  if (f.block)
    for (int i = 0; i < f.columns; ++i) {
      PutDouble(b, 10.0 * i);
      PutDouble(b, 1.0 + i);
      PutDouble(b, 2.0 + i);
    }
  return b;
}

TEST_F(ThematicFile, LineGraphCurrentLayout)
{
  Bytes b = GraphBytes(GraphFile{704});
  size_t left = 1;
  RecordPtr r = Load(b, 0, &left);
  auto* g = As<LineGraphMapData>(r);
  ASSERT_NE(nullptr, g);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(0x14, g->flags);
  EXPECT_TRUE(VariableIs(g->variable, 6, 9, -3.0, 33.0));
  EXPECT_EQ(0x000011u, g->negativeFill.fgColor);
  EXPECT_EQ(0x000022u, g->negativeLine.color);
  EXPECT_EQ(0x000044u, g->line.color);
  EXPECT_EQ(0x000066u, g->profileLine.color);
  EXPECT_EQ(500, g->width);
  EXPECT_EQ(600, g->graphHeight);
  EXPECT_EQ(10, g->baseHeight);
  EXPECT_EQ(2, g->numColumns);
  EXPECT_EQ(6, g->offsetY);
  EXPECT_EQ(0x000088u, g->breakLine.color);
  EXPECT_EQ(12.0, g->breakValue);
  EXPECT_EQ(1, g->breakIndex);
  ASSERT_NE(nullptr, g->columns);
  EXPECT_EQ(10.0, g->columns[1].value);
  // For point 1 the fixture writes 10, 2 and 3, so the three doubles of a point are the value,
  // then x, then y.
  EXPECT_EQ(2.0, g->columns[1].x);
  EXPECT_EQ(3.0, g->columns[1].y);
  EXPECT_EQ(b, Store(r.get()));
}

TEST_F(ThematicFile, LineGraphBefore700TakesTheVariableOptionsFromTheFlags)
{
  // The two lowest flag bits move into the variable's options and the others stay. 0x13 splits
  // into flags 0x10 and options 3, 0x06 into flags 0x04 and options 2.
  struct Case {
    int version;
    unsigned flags;
    unsigned restFlags;
    unsigned options;
  } cases[] = {
      {699, 0x13, 0x10, 3}, {699, 0x01, 0x00, 1}, {699, 0x06, 0x04, 2}, {499, 0x02, 0x00, 2},
  };
  for (const Case& c : cases) {
    SetVersion(c.version);
    GraphFile f{c.version};
    f.flags = c.flags;
    size_t left = 1;
    RecordPtr r = Load(GraphBytes(f), 1088, &left);
    auto* g = As<LineGraphMapData>(r);
    ASSERT_NE(nullptr, g) << c.version;
    EXPECT_EQ(0u, left) << c.version;
    EXPECT_EQ(c.restFlags, g->flags) << c.version << " " << c.flags;
    EXPECT_TRUE(VariableIs(g->variable, c.options, 9, -3.0, 33.0)) << c.version << " " << c.flags;
    EXPECT_EQ(2, g->numColumns);
    ASSERT_NE(nullptr, g->columns);
    EXPECT_EQ(10.0, g->columns[1].value);
  }
}

TEST_F(ThematicFile, LineGraphWithoutBlockWritesSizeZeroAndNoPoints)
{
  GraphFile f{704};
  // The file still says two columns but has a block size of 0. The reader must leave columns null
  // and not look for points, and the writer must give the same bytes back.
  f.block = false;
  Bytes b = GraphBytes(f);
  size_t left = 1;
  RecordPtr r = Load(b, 0, &left);
  auto* g = As<LineGraphMapData>(r);
  ASSERT_NE(nullptr, g);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(nullptr, g->columns);
  EXPECT_EQ(b, Store(r.get()));
}

TEST_F(ThematicFile, LineGraphBlockSmallerThanItsPointsIsRefused)
{
  GraphFile f{704};
  // One byte less than the 48 that two points need. The points themselves are complete in the
  // data, so the refusal must come from comparing the size with the count.
  f.blockSize = 47;
  EXPECT_TRUE(ThrowsArchive([&] { Load(GraphBytes(f)); }, CArchiveException::badIndex));
}

// ---------------------------------------------------------------------------
// Flow

Bytes FlowClassBytes(double min, const std::string& name)
{
  // One class entry of the current layout. Its upper limit is min + 10, so the classes starting at
  // 0 and 10 join without a gap. The text comes last and is the only part of varying length.
  Bytes b;
  PutDouble(b, min);
  PutDouble(b, min + 10);
  PutDouble(b, 25.0);
  Put16(b, 3);
  PutLine(b, 0x0000FF, 0, 20);
  PutEnds(b, 0, 2, 1.0);
  Put32(b, 15);  // endOffset
  Put32(b, 2);   // shape
  PutDouble(b, 0.3);
  PutFont(b, 0x1, 0, 11.0, 0, 0xFFFFFF);
  Put32(b, 90);  // textOffset
  PutLine(b, 0x00FF00, 0, 1);
  PutEnds(b, 1, 0, 0.5);
  PutShort(b, name);
  return b;
}

TEST_F(ThematicFile, FlowCurrentLayout)
{
  Bytes b = Frame(108);
  Put8(b, 9);
  Put32(b, 2);
  // The two numbers after the column are the narrowest and widest line, 5 and 80.
  Put32(b, 5);
  Put32(b, 80);
  Put32(b, 1);   // flowMethod
  Put32(b, 6);   // endColumnPID
  Put32(b, 1);   // dataMethod
  Put32(b, 0);   // labelType
  PutDouble(b, 0.5);
  Put32(b, 4);   // classMethod
  // The class count takes 16 bits, unlike the 32-bit counts of the hatch and chart records.
  Put16(b, 2);
  Append(b, FlowClassBytes(0, "Few"));
  Append(b, FlowClassBytes(10, "Many"));
  size_t left = 1;
  RecordPtr r = Load(b, 0, &left);
  auto* fl = As<FlowMapData>(r);
  ASSERT_NE(nullptr, fl);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(9, fl->flags);
  EXPECT_EQ(5, fl->minWidth);
  EXPECT_EQ(80, fl->maxWidth);
  EXPECT_EQ(1, fl->flowMethod);
  EXPECT_EQ(6, fl->endColumnPID);
  EXPECT_EQ(1, fl->dataMethod);
  EXPECT_EQ(0, fl->labelType);
  EXPECT_EQ(0.5, fl->sdIncrement);
  EXPECT_EQ(4, fl->classMethod);
  ASSERT_EQ(2, fl->numClasses);
  const FlowClass& c = fl->classes[1];
  EXPECT_EQ(10.0, c.min);
  EXPECT_EQ(20.0, c.max);
  EXPECT_EQ(3, c.count);
  EXPECT_EQ(20, c.line.width);
  EXPECT_EQ(2, c.lineEnds.end);
  EXPECT_EQ(15, c.endOffset);
  EXPECT_EQ(2, c.shape);
  EXPECT_EQ(0.3, c.bulge);
  EXPECT_EQ(11.0, c.font.height);
  EXPECT_EQ(90, c.textOffset);
  EXPECT_EQ(0x00FF00u, c.leadLine.color);
  EXPECT_EQ(0.5, c.leadEnds.scale);
  EXPECT_STREQ("Many", c.name);
  // Comparing the bytes covers class 0 too, whose fields are not checked one by one.
  EXPECT_EQ(b, Store(r.get()));
}

TEST_F(ThematicFile, FlowBefore600BecomesOneUserDefinedClass)
{
  // Neither version has classes, so the range, line and ends of the record must turn into a single
  // class. 499 and 599 differ in the five fields added at 500.
  for (int version : {499, 599}) {
    SetVersion(version);
    Bytes b = FrameOf(version, 108);
    Put8(b, 1);
    Put32(b, 3);
    Put32(b, 2);
    Put32(b, 60);
    // These two doubles become the limits of the one class, 5 to 50.
    PutDouble(b, 5.0);   // a
    PutDouble(b, 50.0);  // b
    PutLine(b, 0x00AA00, 1, 12);
    PutEnds(b, 2, 3, 1.25);
    if (version >= 500) {
      Put32(b, 1);  // flowMethod
      Put32(b, 7);  // endColumnPID
      Put32(b, 4);  // shape
      Put32(b, 8);  // endOffset
      PutDouble(b, 0.75);
    }
    size_t left = 1;
    RecordPtr r = Load(b, 1089, &left);
    auto* fl = As<FlowMapData>(r);
    ASSERT_NE(nullptr, fl) << version;
    EXPECT_EQ(0u, left) << version;
    EXPECT_EQ(0, fl->dataMethod);
    EXPECT_EQ(2, fl->labelType);
    EXPECT_EQ(1.0, fl->sdIncrement);
    EXPECT_EQ(2, fl->classMethod);
    ASSERT_EQ(1, fl->numClasses);
    const FlowClass& c = fl->classes[0];
    EXPECT_EQ(5.0, c.min);
    EXPECT_EQ(50.0, c.max);
    EXPECT_EQ(100.0, c.percentage);
    EXPECT_EQ(0, c.count);
    EXPECT_EQ(0x00AA00u, c.line.color);
    // The old file has one line and one pair of ends. Both the flow line and the lead line of the
    // class are expected to take them.
    EXPECT_EQ(0x00AA00u, c.leadLine.color);
    EXPECT_EQ(12, c.leadLine.width);
    EXPECT_EQ(3, c.lineEnds.end);
    EXPECT_EQ(1.25, c.leadEnds.scale);
    EXPECT_EQ(0, c.font.font);
    // The font, its flags 13 and the text offset 250 below are not in the old file and must come
    // from the conversion.
    EXPECT_EQ(13, c.font.flags);
    EXPECT_EQ(10.0, c.font.height);
    EXPECT_EQ(0xFFFFFFu, c.font.bkColor);
    EXPECT_EQ(250, c.textOffset);
    EXPECT_STREQ("", c.name);
    // For 499 the five later fields are missing and must read as zero instead of being left unset.
    EXPECT_EQ(version >= 500 ? 1 : 0, fl->flowMethod);
    EXPECT_EQ(version >= 500 ? 7 : 0, fl->endColumnPID);
    EXPECT_EQ(version >= 500 ? 4 : 0, c.shape);
    EXPECT_EQ(version >= 500 ? 8 : 0, c.endOffset);
    EXPECT_EQ(version >= 500 ? 0.75 : 0.0, c.bulge);
  }
}

// A flow record of the current layout up to its class count: zero flags and
// settings, a standard-deviation step of 1.
Bytes FlowHead(unsigned classCount)
{
  Bytes b = FrameOf(704, 108);
  Put8(b, 0);
  // These seven are the column, the two widths, the flow method, the end column, the data method
  // and the label type, the same order as in FlowCurrentLayout.
  for (int i = 0; i < 7; ++i)
    Put32(b, 0);
  PutDouble(b, 1.0);
  Put32(b, 0);
  Put16(b, classCount);
  return b;
}

TEST_F(ThematicFile, FlowClassCountBeyond100IsRefused)
{
  // No class follows the count, so badIndex shows that 101 is refused before the first class is
  // read.
  Bytes b = FlowHead(101);
  EXPECT_TRUE(ThrowsArchive([&] { Load(b); }, CArchiveException::badIndex));
}

TEST_F(ThematicFile, FlowClassNameLongerThanItsFieldIsRefused)
{
  Bytes b = FlowHead(1);
  // All 38 characters are in the data. The refusal is about the length of the name and not about a
  // file that ends too early.
  Append(b, FlowClassBytes(0, std::string(38, 'x')));
  EXPECT_TRUE(ThrowsArchive([&] { Load(b); }, CArchiveException::badIndex));
}

// ---------------------------------------------------------------------------
// Cartogram

Bytes CartogramBytes(int version, int circles, unsigned blockSize)
{
  // The count and the block size are separate arguments so that a test can let them disagree. The
  // flags take 16 bits in each version, so the plain frame is used.
  Bytes b = FrameOf(version, 111);
  Put16(b, 4);
  Put32(b, 8);
  Put8(b, 0);
  PutDouble(b, 1.0);
  PutDouble(b, 2.0);
  PutLine(b, 0x00000F, 0, 2);
  PutFill(b, version, 0x0000F0, 0xFFFFFF, 2, -2, 1.0f, 2);
  PutDouble(b, 0.3);
  PutDouble(b, 0.5);
  Put32(b, 250);
  Put32(b, circles);
  Put32(b, blockSize);
  for (int i = 0; i < circles; ++i) {
    // The origin of a circle is stored from 700 and a 32-bit link value from 703. An entry is thus
    // 24 bytes long before 700, 40 from 700 and 44 from 703.
    if (version >= 700) {
      PutDouble(b, 100.0 + i);
      PutDouble(b, 200.0 + i);
    }
    PutDouble(b, 300.0 + i);
    PutDouble(b, 400.0 + i);
    PutDouble(b, 1.5 + i);
    if (version >= 703)
      Put32(b, 0x12345678);
  }
  return b;
}

TEST_F(ThematicFile, CartogramCirclesOfEachVersion)
{
  // The versions lie on both sides of the changes at 700 and 703. The block size is 96 for each,
  // although two circles take 88 bytes at 704 and 48 at 699. Zero bytes left shows that the reader
  // goes by the count and the version instead.
  for (int version : {704, 703, 702, 700, 699, 499}) {
    SetVersion(version);
    size_t left = 1;
    RecordPtr r = Load(CartogramBytes(version, 2, 96), 1092, &left);
    auto* c = As<CartogramMapData>(r);
    ASSERT_NE(nullptr, c) << version;
    EXPECT_EQ(0u, left) << version;
    EXPECT_EQ(4, c->flags);
    EXPECT_EQ(0, c->absoluteValues);
    EXPECT_EQ(250, c->passes);
    EXPECT_EQ(0.3, c->leapForce);
    ASSERT_EQ(2, c->numCircles);
    ASSERT_NE(nullptr, c->circles);
    EXPECT_EQ(version >= 700 ? 101.0 : 0.0, c->circles[1].originX) << version;
    EXPECT_EQ(version >= 700 ? 201.0 : 0.0, c->circles[1].originY) << version;
    EXPECT_EQ(301.0, c->circles[1].centreX);
    EXPECT_EQ(401.0, c->circles[1].centreY);
    EXPECT_EQ(2.5, c->circles[1].scale);
    EXPECT_EQ(nullptr, c->circles[1].area);  // links are never taken from a file
    // The links to the map areas are null after loading, and this mark says that they still have
    // to be found again.
    EXPECT_EQ(1, c->needsRelink);
  }
}

TEST_F(ThematicFile, CartogramWithoutCirclesWritesCountAndSizeZero)
{
  Bytes b = CartogramBytes(704, 0, 0);
  size_t left = 1;
  RecordPtr r = Load(b, 0, &left);
  auto* c = As<CartogramMapData>(r);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(nullptr, c->circles);
  EXPECT_EQ(0, c->numCircles);
  EXPECT_EQ(b, Store(r.get()));
}

TEST_F(ThematicFile, CartogramCirclesAreReadWhenTheStoredSizeIsZero)
{
  // The size is read and not used: the count decides.
  size_t left = 1;
  RecordPtr r = Load(CartogramBytes(704, 1, 0), 0, &left);
  auto* c = As<CartogramMapData>(r);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(0u, left);
  EXPECT_EQ(1, c->numCircles);
}

TEST_F(ThematicFile, CartogramWithACountButNoBlockIsSavedReadable)
{
  CartogramMapData* c = CreateCartogramMapData();
  RecordPtr owner(c);
  c->numCircles = 3;  // as after the block went to the undo journal
  c->circles = nullptr;
  // The writer must put a count of 0 into the file here. A stored 3 would make the reader take the
  // bytes after the record for circles.
  Bytes bytes = Store(c);
  Append(bytes, Bytes{0xAB});
  size_t left = 0;
  RecordPtr back = Load(bytes, 0, &left);
  ASSERT_NE(nullptr, As<CartogramMapData>(back));
  EXPECT_EQ(1u, left);  // the stream stays aligned
  EXPECT_EQ(0, As<CartogramMapData>(back)->numCircles);
}

TEST_F(ThematicFile, CartogramCountBeyondTheDataEndsInTheArchiveException)
{
  Bytes b = CartogramBytes(704, 0, 0);
  // patch the count to a huge value: the reader must fail at the end of the
  // data, not allocate for the count
  size_t countAt = b.size() - 8;
  b[countAt + 0] = 0xFF;
  b[countAt + 1] = 0xFF;
  b[countAt + 2] = 0xFF;
  b[countAt + 3] = 0x00;
  EXPECT_TRUE(ThrowsArchive([&] { Load(b); }, CArchiveException::endOfFile));
}

// ---------------------------------------------------------------------------
// Posted data

Bytes PostVariableBytes(int version, int column)
{
  // The x and y columns grew from 16 to 32 bits at 500, so a 499 entry is four bytes shorter. The
  // other fields written here keep their order and width.
  Bytes b;
  Put16(b, 1);
  Put32(b, column);
  Put16(b, 1);
  if (version >= 500) {
    Put32(b, 2);
    Put32(b, 3);
  } else {
    Put16(b, 2);
    Put16(b, 3);
  }
  Put16(b, 5);
  Put32(b, 100);
  Put32(b, -200);
  PutFont(b, 0xF000, 0, 12.0, 0x0000FF, 0xFFFFFF);
  Put8(b, 0);  // fixed
  Put8(b, 2);  // digits
  Put16(b, 1);
  PutShort(b, "$");
  PutShort(b, "");
  return b;
}

TEST_F(ThematicFile, PostSettingsOfEachVersion)
{
  // 500 and 499 lie on either side of the change in the present mark and the column widths. The
  // mark is followed directly by the count, without the type code that map records have.
  for (int version : {704, 500, 499}) {
    SetVersion(version);
    Bytes b;
    if (version >= 500)
      Put8(b, 1);
    else
      Put32(b, 1);
    Put32(b, 2);
    Append(b, PostVariableBytes(version, 4));
    Append(b, PostVariableBytes(version, 6));
    PostSettings* s = nullptr;
    // The serializer fills the caller's pointer. After the null check the unique_ptr takes the
    // object over, so the later checks cannot leak it.
    size_t left = LoadBytes(b, [&](CArchive& ar) { SerializePostSettings(ar, &s); });
    ASSERT_NE(nullptr, s) << version;
    std::unique_ptr<PostSettings> owner(s);
    EXPECT_EQ(0u, left);
    ASSERT_EQ(2, s->GetCount());
    const PostVariable& v = s->Variables()[1];
    EXPECT_EQ(1, v.flags);
    EXPECT_EQ(6, v.column);
    EXPECT_EQ(1, v.postType);
    EXPECT_EQ(2, v.xColumn);
    EXPECT_EQ(3, v.yColumn);
    EXPECT_EQ(5, v.offsetType);
    EXPECT_EQ(100, v.offsetX);
    EXPECT_EQ(-200, v.offsetY);
    EXPECT_EQ(0xF000, v.font.flags);
    EXPECT_EQ(0x0000FFu, v.font.color);
    EXPECT_EQ(2, v.labelFormat.digits);
    EXPECT_STREQ("$", v.labelFormat.prefix);
    // The wrappers belong to the running program and not to the file, so a loaded variable must
    // have none.
    EXPECT_EQ(nullptr, v.font.wrapper);
    EXPECT_EQ(nullptr, v.labelFormat.wrapper);
    if (version == 704) {
      // For storing, the same call takes the loaded settings through &s. Only the 704 file is
      // written again and compared.
      Bytes again = StoreBytes([&](CArchive& ar) { SerializePostSettings(ar, &s); });
      EXPECT_EQ(b, again);
    }
  }
}

TEST_F(ThematicFile, NoPostSettingsIsOneZeroByte)
{
  PostSettings* none = nullptr;
  Bytes b = StoreBytes([&](CArchive& ar) { SerializePostSettings(ar, &none); });
  EXPECT_EQ(Bytes{0}, b);
  // Reading the single zero byte must use it up and leave the pointer null.
  PostSettings* back = nullptr;
  EXPECT_EQ(0u, LoadBytes(b, [&](CArchive& ar) { SerializePostSettings(ar, &back); }));
  EXPECT_EQ(nullptr, back);
}

TEST_F(ThematicFile, PostSettingsWithMoreThan20VariablesAreRefused)
{
  Bytes b;
  Put8(b, 1);
  Put32(b, 21);
  PostSettings* s = nullptr;
  EXPECT_TRUE(ThrowsArchive(
      [&] { LoadBytes(b, [&](CArchive& ar) { SerializePostSettings(ar, &s); }); },
      CArchiveException::badIndex));
  // After the refusal the caller's pointer is still null, so there is no half-read object to free.
  EXPECT_EQ(nullptr, s);
}

// ---------------------------------------------------------------------------
// Damaged and cut files

TEST_F(ThematicFile, EveryCutOfARecordEndsInTheArchiveException)
{
  PieFile f{704};
  Bytes whole = PieBytes(f);
  // Starts at one byte, since a cut needs at least the present mark, and stops before the full
  // length, which loads. The counts early in the record call for all of its bytes, so each shorter
  // piece must run out of data.
  for (size_t n = 1; n < whole.size(); ++n) {
    Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
    EXPECT_TRUE(ThrowsArchive([&] { Load(cut); }, CArchiveException::endOfFile)) << n;
  }
}

TEST_F(ThematicFile, StoringARecordOfATypeWithoutStoredFormIsAnInternalError)
{
  // Type 99 has no stored form. CopyFromRecord is overridden only because the base class requires
  // it before an object can be made.
  struct Unknown : MapTypeData {
    Unknown() : MapTypeData(99) {}
    void CopyFromRecord(const MapTypeData&) override {}
  } unknown;
  Bytes b;
  EXPECT_TRUE(ThrowsInternalError([&] { b = Store(&unknown); }));
  // Store throws before it returns, so b is never assigned and stays empty.
  EXPECT_TRUE(b.empty());
}

// ---------------------------------------------------------------------------
// Round trips: every field back as stored, and the same bytes on a second save

void ExpectSame(const LINEBUNDLE& a, const LINEBUNDLE& b, const char* what)
{
  // These helpers use EXPECT so that one run reports each differing field. `what` names the
  // bundle, as the reported line is the same for all callers.
  EXPECT_EQ(a.color, b.color) << what;
  EXPECT_EQ(a.style, b.style) << what;
  EXPECT_EQ(a.width, b.width) << what;
  EXPECT_EQ(a.realWidth, b.realWidth) << what;
}
void ExpectSame(const FILLBUNDLE& a, const FILLBUNDLE& b, const char* what)
{
  EXPECT_EQ(a.fgColor, b.fgColor) << what;
  EXPECT_EQ(a.bgColor, b.bgColor) << what;
  EXPECT_EQ(a.bkMode, b.bkMode) << what;
  EXPECT_EQ(a.pattern, b.pattern) << what;
  EXPECT_EQ(a.scale, b.scale) << what;
  EXPECT_EQ(a.cover, b.cover) << what;
}
void ExpectSame(const FONTBUNDLE& a, const FONTBUNDLE& b, const char* what)
{
  EXPECT_EQ(a.flags, b.flags) << what;
  EXPECT_EQ(a.font, b.font) << what;
  EXPECT_EQ(a.height, b.height) << what;
  EXPECT_EQ(a.color, b.color) << what;
  EXPECT_EQ(a.bkColor, b.bkColor) << what;
}
void ExpectSame(const LINEENDSTYLE& a, const LINEENDSTYLE& b, const char* what)
{
  EXPECT_EQ(a.start, b.start) << what;
  EXPECT_EQ(a.end, b.end) << what;
  EXPECT_EQ(a.scale, b.scale) << what;
}
// The data limits are compared on their own beside Differs, so a change in either of them is
// reported by value.
void ExpectSame(const ColorMap& a, const ColorMap& b, const char* what)
{
  EXPECT_FALSE(a.Differs(b)) << what;
  EXPECT_EQ(a.dataMin, b.dataMin) << what;
  EXPECT_EQ(a.dataMax, b.dataMax) << what;
}

// Gives fills that differ from seed to seed. Seed 4 makes foreground 0x040404, background
// 0xFFFFFB, mode 1, pattern -6, scale 4.5 and cover 1. The patterns stay between -2 and -7 and so
// never name an entry of the pattern table, as the last test does.
void Fill(FILLBUNDLE& f, int seed)
{
  vkc::InitFillBundle(&f, 0x010101u * seed, 0xFFFFFFu - seed, 1 + seed % 2, -2 - seed % 6,
                      0.5 + seed, seed % 3);
}
// Seed 2 makes colour 0x000200, style 2, width 6 and real width 0.5. Quarters are exact in a
// float, so the values can be compared with ==.
void Line(LINEBUNDLE& l, int seed)
{
  vkc::InitLineBundle(&l, 0x000100u * seed, seed % 5, seed * 3);
  l.realWidth = 0.25f * seed;
}

// Builds records in memory instead of bytes, sets their fields to telling values and sends them
// through Cycle. A field that is neither written nor read keeps its default in the copy and fails
// its comparison; the second save alone would not notice that.
class RoundTrip : public ThematicFile {
 protected:
  // Saves, reads back, saves again: the second save gives the same bytes.
  RecordPtr Cycle(MapTypeData* r)
  {
    Bytes first = Store(r);
    // Cycle passes no layer map type, so the version must be one whose frame has the type code.
    size_t left = 1;
    RecordPtr back = Load(first, 0, &left);
    EXPECT_EQ(0u, left);
    // EXPECT is used because ASSERT macros return without a value and do not compile in a function
    // that returns one. The if below therefore guards the second save.
    EXPECT_NE(nullptr, back);
    if (back) {
      EXPECT_EQ(first, Store(back.get()));
    }
    return back;
  }
};

TEST_F(RoundTrip, Hatch)
{
  std::unique_ptr<HatchMapData> r(CreateHatchMapData(4));
  // The counts must add up to the four classes the record was created with. The next test shows
  // what happens when they do not.
  r->SetClassCounts(3, 1);
  r->flags = 3;
  r->varColumn = 11;
  r->rangeType = 2;
  r->drawType = 2;
  r->symbolWidth = 333;
  r->sdIncrement = 0.75;
  Fill(r->patternFill, 4);
  r->fgSpectrum.SetTwoColors(0x0000FF, 0x00FFFF);
  r->fgSpectrum.dataMax = 77;
  r->bgSpectrum.SetTwoColors(0x123456, 0x654321);
  // Each class gets its own values. The percentages are multiples of 12.5, which a float holds
  // exactly.
  for (int i = 0; i < 4; ++i) {
    HatchClass& c = r->Classes()[i];
    c.min = i;
    c.max = i + 0.5;
    c.percentage = 12.5f * i;
    c.count = static_cast<WORD>(i * 7);
    Fill(c.fill, i + 1);
    std::snprintf(c.name, sizeof c.name, "Class %d", i);
  }
  RecordPtr back = Cycle(r.get());
  auto* h = As<HatchMapData>(back);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(r->flags, h->flags);
  EXPECT_EQ(r->varColumn, h->varColumn);
  EXPECT_EQ(r->rangeType, h->rangeType);
  EXPECT_EQ(r->drawType, h->drawType);
  EXPECT_EQ(r->symbolWidth, h->symbolWidth);
  EXPECT_EQ(r->numRanges, h->numRanges);
  EXPECT_EQ(r->numExtraClasses, h->numExtraClasses);
  EXPECT_EQ(r->sdIncrement, h->sdIncrement);
  ExpectSame(r->patternFill, h->patternFill, "patternFill");
  ExpectSame(r->fgSpectrum, h->fgSpectrum, "fg");
  ExpectSame(r->bgSpectrum, h->bgSpectrum, "bg");
  ASSERT_EQ(4, h->GetClassCount());
  for (int i = 0; i < 4; ++i) {
    const HatchClass &a = r->Classes()[i], &b = h->Classes()[i];
    EXPECT_EQ(a.classFlags, b.classFlags);
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    EXPECT_EQ(a.percentage, b.percentage);
    EXPECT_EQ(a.count, b.count);
    ExpectSame(a.fill, b.fill, "class fill");
    EXPECT_STREQ(a.name, b.name);
  }
}

TEST_F(RoundTrip, HatchWithInconsistentCountsIsStoredWithItsClasses)
{
  std::unique_ptr<HatchMapData> r(CreateHatchMapData(3));
  // The record holds 3 classes while the counts claim 7 + 1 = 8. The copy must have the 3 real
  // ones, with the extra class kept and the ranges cut to 3 - 1 = 2.
  r->numRanges = 7;  // the counts say more than the record holds
  r->numExtraClasses = 1;
  RecordPtr back = Cycle(r.get());
  auto* h = As<HatchMapData>(back);
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(3, h->GetClassCount());
  EXPECT_EQ(2, h->numRanges);
  EXPECT_EQ(1, h->numExtraClasses);
}

TEST_F(RoundTrip, Density)
{
  std::unique_ptr<DensityMapData> r(CreateDensityMapData());
  // The density flags take one byte in the file, so the value must fit into it.
  r->flags = 17;
  r->varColumn = 5;
  InitMarkerBundle(&r->dotSymbol, -1, 11, 50.0, 0x0000FF, 0x00FF00);
  r->dotSum = 4321;
  r->maxDots = 999;
  r->dotValue = 2.75;
  r->negativeFillColor = 0x111111;
  r->negativeEdgeColor = 0x222222;
  RecordPtr back = Cycle(r.get());
  auto* d = As<DensityMapData>(back);
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(17, d->flags);
  EXPECT_EQ(5, d->varColumn);
  EXPECT_EQ(11, d->dotSymbol.symbol);
  EXPECT_EQ(50.0, d->dotSymbol.size);
  EXPECT_EQ(0x00FF00u, d->dotSymbol.lineColor);
  EXPECT_EQ(4321, d->dotSum);
  EXPECT_EQ(999, d->maxDots);
  EXPECT_EQ(2.75, d->dotValue);
  EXPECT_EQ(0x111111u, d->negativeFillColor);
  EXPECT_EQ(0x222222u, d->negativeEdgeColor);
}

TEST_F(RoundTrip, Pie)
{
  std::unique_ptr<PieMapData> r(CreatePieMapData(3));
  r->sizeMapping = 2;
  // 0x1000 is left out because the mapping is 2: the reader clears that flag unless the mapping is
  // 1, and the flags would then differ from the original.
  r->flags = 0x2000 | 0x10;
  r->rangeMin = -4;
  r->rangeMax = 44;
  r->offsetType = 5;
  r->offsetX = -100;
  r->offsetY = 100;
  Line(r->outline, 2);
  InitFontBundle(&r->font, 0, 0x31, 14.0, 0x0000FF, 0xEEEEEE);
  Fill(r->wallFill, 3);
  r->minWallHeight = 11;
  r->maxWallHeight = 66;
  r->textOffset = 150;
  Line(r->leadLine, 4);
  r->leadEnds = LINEENDSTYLE{2, 3, 0.5};
  // Each slice has its own column, fill, range and radii, so entries that are swapped or written
  // twice show up in the loop at the end.
  for (int i = 0; i < 3; ++i) {
    PieSlice& s = r->Slices()[i];
    s.column = 20 + i;
    Fill(s.fill, 5 + i);
    s.dataMin = -i;
    s.dataMax = 10.0 * i;
    s.minRadius = 5 + i;
    s.maxRadius = 50 + i;
  }
  RecordPtr back = Cycle(r.get());
  auto* p = As<PieMapData>(back);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(r->flags, p->flags);
  EXPECT_EQ(3, p->numSlices);
  EXPECT_EQ(2, p->sizeMapping);
  EXPECT_EQ(-4.0, p->rangeMin);
  EXPECT_EQ(44.0, p->rangeMax);
  EXPECT_EQ(5, p->offsetType);
  EXPECT_EQ(-100, p->offsetX);
  EXPECT_EQ(100, p->offsetY);
  ExpectSame(r->outline, p->outline, "outline");
  ExpectSame(r->font, p->font, "font");
  ExpectSame(r->wallFill, p->wallFill, "wall");
  EXPECT_EQ(11, p->minWallHeight);
  EXPECT_EQ(66, p->maxWallHeight);
  EXPECT_EQ(150, p->textOffset);
  ExpectSame(r->leadLine, p->leadLine, "lead");
  ExpectSame(r->leadEnds, p->leadEnds, "lead ends");
  for (int i = 0; i < 3; ++i) {
    const PieSlice &a = r->Slices()[i], &b = p->Slices()[i];
    EXPECT_EQ(a.column, b.column);
    ExpectSame(a.fill, b.fill, "slice");
    EXPECT_EQ(a.dataMin, b.dataMin);
    EXPECT_EQ(a.dataMax, b.dataMax);
    EXPECT_EQ(a.minRadius, b.minRadius);
    EXPECT_EQ(a.maxRadius, b.maxRadius);
  }
}

TEST_F(RoundTrip, Bar)
{
  std::unique_ptr<BarMapData> r(CreateBarMapData(2));
  // This is 0x77FF, a wide set of bits that must all come back from the 16-bit field.
  // BarCurrentLayout checks 0x0800 separately.
  r->flags = 0x7FFF & ~0x0800;
  r->rangeMin = 1;
  r->rangeMax = 2;
  r->offsetType = 4;
  r->offsetX = 7;
  r->offsetY = 8;
  Line(r->outline, 1);
  Line(r->baseline, 2);
  Fill(r->baselineFill, 3);
  Fill(r->sideFill3D, 4);
  r->horzLead = 1;
  r->vertLead = 2;
  InitFontBundle(&r->font, 0, 0x12, 7.5, 0x00FF00, 0xFFFFFF);
  Line(r->leadLine, 5);
  r->leadEnds = LINEENDSTYLE{1, 4, 2.0};
  for (int i = 0; i < 2; ++i) {
    BarClass& b = r->Bars()[i];
    b.column = i + 1;
    b.width = 100 + i;
    b.minHeight = i;
    b.maxHeight = 500 + i;
    b.dataMin = -1.0 - i;
    b.dataMax = 100.0 + i;
    b.dataExtra = 0.5;
    b.baseValue = 0.25;
    b.markIncrement = 10;
    // 15 and 16 must come back unchanged, since a current file is not scaled as one up to 600 is.
    b.thickness = 15 + i;
    Fill(b.fill, 6 + i);
  }
  RecordPtr back = Cycle(r.get());
  auto* p = As<BarMapData>(back);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(r->flags, p->flags);
  EXPECT_EQ(2, p->numBars);
  EXPECT_EQ(1.0, p->rangeMin);
  EXPECT_EQ(2.0, p->rangeMax);
  EXPECT_EQ(4, p->offsetType);
  EXPECT_EQ(8, p->offsetY);
  ExpectSame(r->outline, p->outline, "outline");
  ExpectSame(r->baseline, p->baseline, "baseline");
  ExpectSame(r->baselineFill, p->baselineFill, "baseline fill");
  ExpectSame(r->sideFill3D, p->sideFill3D, "side fill");
  EXPECT_EQ(1, p->horzLead);
  EXPECT_EQ(2, p->vertLead);
  ExpectSame(r->font, p->font, "font");
  ExpectSame(r->leadLine, p->leadLine, "lead");
  ExpectSame(r->leadEnds, p->leadEnds, "lead ends");
  for (int i = 0; i < 2; ++i) {
    const BarClass &a = r->Bars()[i], &b = p->Bars()[i];
    EXPECT_EQ(a.column, b.column);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.minHeight, b.minHeight);
    EXPECT_EQ(a.maxHeight, b.maxHeight);
    EXPECT_EQ(a.dataMin, b.dataMin);
    EXPECT_EQ(a.dataMax, b.dataMax);
    EXPECT_EQ(a.dataExtra, b.dataExtra);
    EXPECT_EQ(a.baseValue, b.baseValue);
    EXPECT_EQ(a.markIncrement, b.markIncrement);
    EXPECT_EQ(a.thickness, b.thickness);
    ExpectSame(a.fill, b.fill, "bar fill");
  }
}

TEST_F(RoundTrip, LineGraph)
{
  std::unique_ptr<LineGraphMapData> r(CreateLineGraphMapData());
  r->variable = VariableSpec{7, 4, -2.0, 2.0};
  r->flags = 0x3C;
  Fill(r->fill, 1);
  Line(r->line, 2);
  Fill(r->profileFill, 3);
  Line(r->profileLine, 4);
  r->width = 500;
  r->graphHeight = 400;
  r->baseHeight = 30;
  r->numColumns = 3;
  // The points are a plain malloc block that the test hands to the record and does not free. It
  // must hold numColumns entries, here 3, because the writer goes by that count.
  r->columns = static_cast<LineGraphColumn*>(std::malloc(3 * sizeof(LineGraphColumn)));
  for (int i = 0; i < 3; ++i)
    r->columns[i] = LineGraphColumn{1.0 * i, 2.0 * i, 3.0 * i};
  r->offsetType = 1;
  r->offsetX = 2;
  r->offsetY = 3;
  Line(r->baseLine, 5);
  Line(r->breakLine, 6);
  r->breakValue = 9.5;
  r->breakIndex = 2;
  Fill(r->negativeFill, 7);
  Line(r->negativeLine, 8);
  RecordPtr back = Cycle(r.get());
  auto* g = As<LineGraphMapData>(back);
  ASSERT_NE(nullptr, g);
  EXPECT_TRUE(VariableIs(g->variable, 7, 4, -2.0, 2.0));
  EXPECT_EQ(0x3C, g->flags);
  ExpectSame(r->fill, g->fill, "fill");
  ExpectSame(r->line, g->line, "line");
  ExpectSame(r->profileFill, g->profileFill, "profile fill");
  ExpectSame(r->profileLine, g->profileLine, "profile line");
  EXPECT_EQ(500, g->width);
  EXPECT_EQ(400, g->graphHeight);
  EXPECT_EQ(30, g->baseHeight);
  ASSERT_EQ(3, g->numColumns);
  ASSERT_NE(nullptr, g->columns);
  EXPECT_EQ(6.0, g->columns[2].y);
  EXPECT_EQ(1, g->offsetType);
  EXPECT_EQ(3, g->offsetY);
  ExpectSame(r->baseLine, g->baseLine, "base line");
  ExpectSame(r->breakLine, g->breakLine, "break line");
  EXPECT_EQ(9.5, g->breakValue);
  EXPECT_EQ(2, g->breakIndex);
  ExpectSame(r->negativeFill, g->negativeFill, "negative fill");
  ExpectSame(r->negativeLine, g->negativeLine, "negative line");
}

TEST_F(RoundTrip, Flow)
{
  std::unique_ptr<FlowMapData> r(CreateFlowMapData());
  r->flags = 21;
  r->varColumn = 3;
  r->minWidth = 4;
  r->maxWidth = 400;
  r->flowMethod = 1;
  r->endColumnPID = 6;
  r->dataMethod = 1;
  r->labelType = 1;
  r->sdIncrement = 0.5;
  r->classMethod = 3;
  // Must come before the loop, which writes into classes[0] and classes[1]. The count checked
  // after loading is the 2 given here.
  r->AllocClasses(2);
  for (int i = 0; i < 2; ++i) {
    // The class flags, line and lead line differ per class through the seeds i + 1 and i + 3, so a
    // lead line read in place of the flow line is noticed.
    FlowClass& c = r->classes[i];
    c.min = i;
    c.max = i + 1;
    c.percentage = 50;
    c.count = static_cast<WORD>(i + 3);
    Line(c.line, i + 1);
    c.lineEnds = LINEENDSTYLE{1, 2, 1.5};
    c.endOffset = 9;
    c.shape = 2;
    c.bulge = 0.2;
    InitFontBundle(&c.font, 0, 5, 9.0, 0x00FFFF, 0xFFFFFF);
    c.textOffset = 80;
    Line(c.leadLine, i + 3);
    c.leadEnds = LINEENDSTYLE{3, 0, 0.75};
    std::snprintf(c.name, sizeof c.name, "Flow %d", i);
  }
  RecordPtr back = Cycle(r.get());
  auto* f = As<FlowMapData>(back);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(21, f->flags);
  EXPECT_EQ(3, f->varColumn);
  EXPECT_EQ(4, f->minWidth);
  EXPECT_EQ(400, f->maxWidth);
  EXPECT_EQ(1, f->flowMethod);
  EXPECT_EQ(6, f->endColumnPID);
  EXPECT_EQ(1, f->dataMethod);
  EXPECT_EQ(1, f->labelType);
  EXPECT_EQ(0.5, f->sdIncrement);
  EXPECT_EQ(3, f->classMethod);
  ASSERT_EQ(2, f->numClasses);
  for (int i = 0; i < 2; ++i) {
    const FlowClass &a = r->classes[i], &b = f->classes[i];
    EXPECT_EQ(a.min, b.min);
    EXPECT_EQ(a.max, b.max);
    EXPECT_EQ(a.percentage, b.percentage);
    EXPECT_EQ(a.count, b.count);
    ExpectSame(a.line, b.line, "line");
    ExpectSame(a.lineEnds, b.lineEnds, "line ends");
    EXPECT_EQ(a.endOffset, b.endOffset);
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.bulge, b.bulge);
    ExpectSame(a.font, b.font, "font");
    EXPECT_EQ(a.textOffset, b.textOffset);
    ExpectSame(a.leadLine, b.leadLine, "lead");
    ExpectSame(a.leadEnds, b.leadEnds, "lead ends");
    EXPECT_STREQ(a.name, b.name);
  }
}

TEST_F(RoundTrip, Cartogram)
{
  std::unique_ptr<CartogramMapData> r(CreateCartogramMapData());
  r->flags = 15;
  r->varColumn = 2;
  r->rangeMin = -1;
  r->rangeMax = 1;
  r->absoluteValues = 0;
  Line(r->line, 3);
  Fill(r->fill, 4);
  r->leapForce = 0.125;
  r->arRatio = 0.875;
  r->passes = 42;
  r->numCircles = 2;
  r->circles = static_cast<CartogramCircle*>(std::malloc(2 * sizeof(CartogramCircle)));
  // Only lends its address as a link that is not null; nothing here looks behind it. The copy must
  // have a null link instead, and the equal bytes of both saves in Cycle show that the address
  // does not reach the file.
  int area = 0;
  r->circles[0] = CartogramCircle{1, 2, 3, 4, 5, reinterpret_cast<DisplayObject*>(&area)};
  r->circles[1] = CartogramCircle{6, 7, 8, 9, 10, nullptr};
  // Set to 0 so that the 1 found after loading can only come from the reader.
  r->needsRelink = 0;
  RecordPtr back = Cycle(r.get());
  auto* c = As<CartogramMapData>(back);
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(15, c->flags);
  EXPECT_EQ(2, c->varColumn);
  EXPECT_EQ(-1.0, c->rangeMin);
  EXPECT_EQ(1.0, c->rangeMax);
  EXPECT_EQ(0, c->absoluteValues);
  ExpectSame(r->line, c->line, "line");
  ExpectSame(r->fill, c->fill, "fill");
  EXPECT_EQ(0.125, c->leapForce);
  EXPECT_EQ(0.875, c->arRatio);
  EXPECT_EQ(42, c->passes);
  ASSERT_EQ(2, c->numCircles);
  EXPECT_EQ(1.0, c->circles[0].originX);
  EXPECT_EQ(4.0, c->circles[0].centreY);
  EXPECT_EQ(10.0, c->circles[1].scale);
  EXPECT_EQ(nullptr, c->circles[0].area);  // rebuilt before drawing
  EXPECT_EQ(1, c->needsRelink);
}

TEST_F(RoundTrip, OldFilesSavedAgainAreCurrentFilesOfTheSameRecord)
{
  // A converted 550 bar record, saved as 704 and read again, keeps what the
  // conversion gave.
  SetVersion(550);
  BarFile f{550};
  f.flags = 0x0801;
  // 0x0C is cleared by the conversion and 0x0800 in the record flags sets 0x02, which gives the
  // font flags 2 checked below.
  f.fontFlags = 0x0C;
  RecordPtr old = Load(BarBytes(f), 1084);
  ASSERT_NE(nullptr, As<BarMapData>(old));
  // Without this the saved record would be read as a 550 file and converted a second time.
  SetVersion(704);
  RecordPtr back = Cycle(old.get());
  auto* a = As<BarMapData>(old);
  auto* b = As<BarMapData>(back);
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(0x0001, b->flags);
  EXPECT_EQ(a->font.flags, b->font.flags);
  EXPECT_EQ(2, b->font.flags);
  // The stored 15 became 50 on the first load. A second conversion would give 166, so 50 shows
  // that it ran once.
  EXPECT_EQ(50, b->Bars()[0].thickness);
  EXPECT_EQ(0xB3B3B3u, b->baselineFill.fgColor);
}

TEST_F(RoundTrip, TableStylesAreReadIntoTheDocumentTables)
{
  // A fill of pattern entry 1 of the file's table lands in the document's
  // table, which had none: it becomes entry 0 there.
  vkc::PATITEM a, b;
  for (WORD& row : a.rows) row = 0x1111;
  for (WORD& row : b.rows) row = 0x2222;
  // The order of the two calls matters: a becomes entry 0 and b entry 1, and the fill below asks
  // for entry 1.
  streamFills.Add(a);
  streamFills.Add(b);
  Bytes bytes = Frame(111);
  Put16(bytes, 0);
  Put32(bytes, 0);
  Put8(bytes, 1);
  PutDouble(bytes, 0);
  PutDouble(bytes, 0);
  PutLine(bytes, 0, 0, 0);
  PutFill(bytes, 704, 0, 0, 2, 1, 1.0f, 2);
  PutDouble(bytes, 0.25);
  PutDouble(bytes, 0.4);
  Put32(bytes, 500);
  Put32(bytes, 0);
  Put32(bytes, 0);
  RecordPtr r = Load(bytes);
  ASSERT_NE(nullptr, As<CartogramMapData>(r));
  // The index has to change with the move. Left at 1 it would point past the single entry of the
  // document's table.
  EXPECT_EQ(0, As<CartogramMapData>(r)->fill.pattern);
  // Just one pattern arrives, since no fill in the record uses entry 0 of the file. The rows
  // 0x2222 show that it is b.
  ASSERT_EQ(1, docFills.GetCount());
  vkc::PATITEM got;
  docFills.Get(0, &got);
  EXPECT_EQ(0x2222, got.rows[0]);
}

}  // namespace
