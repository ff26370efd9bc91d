// Thematic parameters and posted-data settings of older map documents: the
// raw blocks of both families turned into the current record of the
// layer's map type and into posted-data settings.
#include <algorithm>
#include <cstring>
#include <memory>

#include "document/OldDocInternal.h"
#include "document/OldDocReader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/ColorMap.h"
#include "thematic/PostSettings.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SymbolRecords.h"

namespace olddoc {

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;

// A count of classes, slices, bars or entries: beyond limit, or more than
// the block holds from `first` in entries of `size` bytes, is the corrupted
// file.
int CheckedCount(const Bytes& b, long long n, int limit, size_t first, size_t size)
{
  // The range is tested before the product is formed: a negative count cast to size_t would turn
  // into a huge number, and the limit keeps count times size small. For a pie of the later files
  // with 3 slices, the call asks for 3 x 20 = 60 bytes from offset 71.
  if (n < 0 || n > limit)
    OLD_FAIL(5017);
  b.Need(first, static_cast<size_t>(n) * size);
  return static_cast<int>(n);
}

// --- Hatch -------------------------------------------------------------------------

MapTypeData* ConvertHatchB(const Bytes& b)
{
  int ranges = b.I32(7), extra = b.I32(11);
  // Both counts are tested on their own before they are added, so the sum cannot overflow an int
  // and is at most 100000 + 2, the limit handed to CheckedCount.
  if (ranges < 0 || extra < 0 || ranges > 100000 || extra > 2)
    OLD_FAIL(5017);
  int n = CheckedCount(b, ranges + extra, 100002, 47, 39);
  // The record stays in the unique_ptr until it is filled, so an exception thrown by a read in
  // between frees it. release() then passes ownership to the caller. The other map type converters
  // follow the same pattern.
  auto owned = std::make_unique<HatchMapData>(n);
  auto* r = owned.get();
  r->flags = b.U8(0);
  r->varColumn = b.I32(1);
  r->rangeType = b.U16(5);
  r->drawType = 0;
  r->symbolWidth = 250;
  r->numRanges = ranges;
  r->numExtraClasses = extra;
  // The layer's fill has to be read first, because its two colours are the near ends of the
  // spectra below. Only the far ends have places of their own, at 31 and 35.
  ReadFillB(b, 15, &r->patternFill);
  r->fgSpectrum.SetTwoColors(r->patternFill.fgColor, b.U32(31));
  r->bgSpectrum.SetTwoColors(r->patternFill.bgColor, b.U32(35));
  for (int i = 0; i < n; ++i) {
    // A class takes 39 bytes: 1 of flags, two limits of 8, a percentage of 4, a count of 2 and 16
    // for the fill. Class 2 therefore starts at 47 + 78 = 125.
    size_t o = 47 + 39 * static_cast<size_t>(i);
    HatchClass& c = r->Classes()[i];
    c.classFlags = b.U8(o);
    c.min = b.F64(o + 1);
    c.max = b.F64(o + 9);
    c.percentage = b.F32(o + 17);
    c.count = b.U16(o + 21);
    ReadFillB(b, o + 23, &c.fill);
  }
  return owned.release();
}

MapTypeData* ConvertHatchA(LoadState& st, const Bytes& b)
{
  // The counts are 16 bits wide in this family and cannot be negative. With up to 2 extra classes
  // the sum is at most 65535 + 2 = 65537, the limit used below.
  int ranges = b.U16(5), extra = b.U16(7);
  if (extra > 2)
    OLD_FAIL(5017);
  int n = CheckedCount(b, ranges + extra, 65537, 9, 27);
  auto owned = std::make_unique<HatchMapData>(n);
  auto* r = owned.get();
  r->flags = b.U8(0);
  r->varColumn = b.U16(1);
  // This family stores the range type as a code from 104 to 106, which becomes 0 to 2. For another
  // code the field keeps the value it had when the record was constructed.
  switch (b.U16(3)) {
    case 104: r->rangeType = 0; break;
    case 105: r->rangeType = 1; break;
    case 106: r->rangeType = 2; break;
    default: break;
  }
  r->numRanges = ranges;
  r->numExtraClasses = extra;
  r->drawType = 0;
  r->symbolWidth = 250;
  for (int i = 0; i < n; ++i) {
    size_t o = 9 + 27 * static_cast<size_t>(i);
    HatchClass& c = r->Classes()[i];
    c.classFlags = b.U8(o);
    // The limits are 32-bit floats here, against 64-bit ones in ConvertHatchB, which with a
    // 12-byte fill brings the entry down to 27 bytes.
    c.min = b.F32(o + 1);
    c.max = b.F32(o + 5);
    c.percentage = b.F32(o + 9);
    c.count = b.U16(o + 13);
    ConvertOldFill(st.doc, &c.fill, b, o + 15);
  }
  // No layer-wide fill or spectrum is read from this block, so both are derived from the classes:
  // the fill from the first, the spectra from the first to the last. With one class both ends are
  // the same colour; with none there is no entry to take them from and the record keeps its
  // initial values.
  if (n > 0) {
    r->patternFill.CopyFields(r->Classes()[0].fill);
    r->fgSpectrum.SetTwoColors(r->Classes()[0].fill.fgColor, r->Classes()[n - 1].fill.fgColor);
    r->bgSpectrum.SetTwoColors(r->Classes()[0].fill.bgColor, r->Classes()[n - 1].fill.bgColor);
  }
  return owned.release();
}

// --- Dot density ---------------------------------------------------------------------

MapTypeData* ConvertDensityB(const Bytes& b)
{
  auto owned = std::make_unique<DensityMapData>();
  auto* r = owned.get();
  r->flags = b.U8(0);
  r->varColumn = b.I32(29);
  r->maxDots = b.I32(37);
  r->dotValue = b.F64(41);
  MARKERBUNDLE& m = r->dotSymbol;
  m.font = -1;
  // The stored size is half the marker size: 3 becomes 6.0.
  m.size = 2.0 * b.I32(33);
  m.fillColor = b.U32(1);
  // The value 5 at offset 21 means that the outline takes the dot's own fill colour instead of the
  // separate line colour at 17.
  m.lineColor = b.S16(21) == 5 ? b.U32(1) : b.U32(17);
  m.symbol = b.S16(11) == -1 ? 11 : 12;
  return owned.release();
}

MapTypeData* ConvertDensityA(const Bytes& b)
{
  auto owned = std::make_unique<DensityMapData>();
  auto* r = owned.get();
  // Flags and the dot limit are not read from the block in this family; they get fixed values.
  r->flags = 1;
  r->varColumn = b.U16(26);
  r->maxDots = 200;
  r->dotValue = b.F64(30);
  MARKERBUNDLE& m = r->dotSymbol;
  m.font = -1;
  m.size = 2.0 * b.S16(28);
  m.fillColor = b.U32(4);
  m.lineColor = b.S16(22) == 5 ? b.U32(4) : b.U32(12);
  // The test runs the other way round from ConvertDensityB: here 0 gives symbol 11 and anything
  // else 12, while there -1 gives 11.
  m.symbol = b.S16(10) != 0 ? 12 : 11;
  return owned.release();
}

// --- Pie -------------------------------------------------------------------------------

// What the pie and bar records of the later files share: the flags, then
// from the offset given the range of the values, the offset of the charts
// and their outline.
template <class Chart>
void ReadChartHeadB(const Bytes& b, size_t at, Chart* r)
{
  r->flags = b.U8(0);
  r->rangeMin = b.F64(at);
  r->rangeMax = b.F64(at + 8);
  r->offsetType = b.U16(at + 16);
  r->offsetX = b.I32(at + 18);
  // The vertical offset changes sign between the old files and the current records, so a stored 40
  // becomes -40. The other converters that read an offset turn it the same way.
  r->offsetY = -b.I32(at + 22);
  ReadLineB(b, at + 26, &r->outline);
}

void InitPieCommon(PieMapData* r)
{
  InitOldDefaultFont(&r->font);
  // The height must be set after the default font has been filled in, which would otherwise
  // overwrite it.
  r->font.height = 3;
  vkc::InitLineBundle(&r->leadLine, 0, 0, 0);
}

MapTypeData* ConvertPieB(const Bytes& b)
{
  int n = CheckedCount(b, b.I32(1), kMaxChartVariables, 71, 20);
  auto owned = std::make_unique<PieMapData>(n);
  auto* r = owned.get();
  // The head starts at 13 for pies but at 5 for bars, because a pie block keeps its two radius
  // values at 5 and 9 first. The head and outline span 58 bytes, which puts the slices at 13 + 58
  // = 71 and the bars at 5 + 58 = 63.
  ReadChartHeadB(b, 13, r);
  InitPieCommon(r);
  for (int i = 0; i < n; ++i) {
    size_t o = 71 + 20 * static_cast<size_t>(i);
    PieSlice& s = r->Slices()[i];
    s.column = b.I32(o);
    ReadFillB(b, o + 4, &s.fill);
    // The radii are stored once in the head of the block, not per slice, so the offsets do not
    // depend on i and each slice gets the same pair. The stored numbers are halved as integers:
    // 301 gives 150.
    s.minRadius = b.I32(5) / 2;
    s.maxRadius = b.I32(9) / 2;
    s.dataMin = 0;
    s.dataMax = 1000000;
  }
  return owned.release();
}

MapTypeData* ConvertPieA(LoadState& st, const Bytes& b)
{
  int n = CheckedCount(b, b.U16(0), kMaxChartVariables, 62, 14);
  auto owned = std::make_unique<PieMapData>(n);
  auto* r = owned.get();
  // Flags are fixed here, and the slice entries shrink to 14 bytes: a 2-byte column and a 12-byte
  // fill.
  r->flags = 1;
  r->rangeMin = b.F64(6);
  r->rangeMax = b.F64(14);
  r->offsetX = b.S16(24);
  r->offsetY = -b.S16(26);
  ReadLineA(b, 28, &r->outline);
  InitPieCommon(r);
  for (int i = 0; i < n; ++i) {
    size_t o = 62 + 14 * static_cast<size_t>(i);
    PieSlice& s = r->Slices()[i];
    s.column = b.U16(o);
    ConvertOldFill(st.doc, &s.fill, b, o + 2);
    s.minRadius = b.S16(2) / 2;
    s.maxRadius = b.S16(4) / 2;
    s.dataMin = 0;
    s.dataMax = 1000000;
  }
  return owned.release();
}

// --- Bar -------------------------------------------------------------------------------

// The baseline and the faces of the old bars: black lines, grey faces.
void InitBarCommon(BarMapData* r)
{
  vkc::InitLineBundle(&r->baseline, 0, 0, 0);
  // 11776947 is 0xB3B3B3, a grey with 179 in each channel, so the byte order of the colour does
  // not matter.
  vkc::InitFillBundle(&r->baselineFill, 11776947, kWhite, 2, -2, 1.0, 2);
  vkc::InitFillBundle(&r->sideFill3D, 11776947, kWhite, 2, -2, 1.0, 2);
}

// Gives a value to the bar fields that the old entries do not supply. Both bar converters call it
// for each bar after reading the entry, and it touches none of the fields they read.
void InitBarClass(BarClass& c)
{
  c.dataExtra = 0;
  c.baseValue = 0;
  c.markIncrement = 0;
  c.thickness = 50;
}

MapTypeData* ConvertBarB(const Bytes& b)
{
  int n = CheckedCount(b, b.I32(1), kMaxChartVariables, 63, 48);
  auto owned = std::make_unique<BarMapData>(n);
  auto* r = owned.get();
  ReadChartHeadB(b, 5, r);
  InitBarCommon(r);
  for (int i = 0; i < n; ++i) {
    size_t o = 63 + 48 * static_cast<size_t>(i);
    BarClass& c = r->Bars()[i];
    c.column = b.I32(o);
    c.width = b.I32(o + 4);
    c.minHeight = b.I32(o + 8);
    c.maxHeight = b.I32(o + 12);
    c.dataMin = b.F64(o + 16);
    c.dataMax = b.F64(o + 24);
    ReadFillB(b, o + 32, &c.fill);
    InitBarClass(c);
  }
  return owned.release();
}

MapTypeData* ConvertBarA(LoadState& st, const Bytes& b)
{
  int n = CheckedCount(b, b.U16(0), kMaxChartVariables, 42, 36);
  auto owned = std::make_unique<BarMapData>(n);
  auto* r = owned.get();
  // Flags and the range of values are fixed in this family. The head therefore begins with the
  // offset right after the count, and the bars start at 42.
  r->flags = 2;
  r->rangeMin = 0;
  r->rangeMax = 0;
  r->offsetType = b.U16(2);
  r->offsetX = b.S16(4);
  r->offsetY = -b.S16(6);
  ReadLineA(b, 8, &r->outline);
  InitBarCommon(r);
  for (int i = 0; i < n; ++i) {
    size_t o = 42 + 36 * static_cast<size_t>(i);
    BarClass& c = r->Bars()[i];
    c.column = b.U16(o);
    c.width = b.U16(o + 2);
    c.minHeight = b.U16(o + 4);
    c.maxHeight = b.U16(o + 6);
    c.dataMin = b.F64(o + 8);
    c.dataMax = b.F64(o + 16);
    ConvertOldFill(st.doc, &c.fill, b, o + 24);
    InitBarClass(c);
  }
  return owned.release();
}

// --- Proportional symbol ------------------------------------------------------------------

SHORT SymbolOfOldSet(int set)
{
  switch (set) {
    case 1: return 28;
    case 2: return 12;
    case 3: return 10;
    case 4: return 15;
    case 5: return 6;
    default: return 0;
  }
}

MapTypeData* ConvertSymbolB(const Bytes& b)
{
  auto owned = std::make_unique<SymbolMapData>();
  auto* r = owned.get();
  BYTE flags = b.U8(4);
  // Bit 0x02 of the old flags moves to the variable's options and is removed from the record's own
  // flags. Old flags of 0x07 give options 1 and flags 0x05.
  r->variable.options = (flags & 0x02) ? 1 : 0;
  r->flags = static_cast<BYTE>(flags & ~0x02);
  r->variable.column = b.I32(0);
  r->minSize = b.I32(5);
  r->maxSize = b.I32(9);
  r->variable.userMin = b.F64(45);
  r->variable.userMax = b.F64(53);
  r->originX = b.I32(13);
  r->originY = b.I32(17);
  r->offsetType = 5;
  r->offsetX = b.I32(21);
  r->offsetY = -b.I32(25);
  ReadMarkerB(b, 29, &r->symbol);
  return owned.release();
}

MapTypeData* ConvertSymbolA(const Bytes& b)
{
  auto owned = std::make_unique<SymbolMapData>();
  auto* r = owned.get();
  r->variable.column = b.U16(0);
  // The flags byte at 2 is taken over whole here, and the option that ConvertSymbolB derives from
  // a bit is always on.
  r->variable.options = 1;
  r->flags = b.U8(2);
  r->minSize = b.S16(4);
  r->maxSize = b.S16(6);
  r->originX = b.S16(12);
  r->originY = b.S16(14);
  r->offsetType = 5;
  r->offsetX = b.S16(16);
  r->offsetY = -b.S16(18);
  r->variable.userMin = b.F64(46);
  r->variable.userMax = b.F64(54);
  MARKERBUNDLE& m = r->symbol;
  m.font = -1;
  // This family stores a set number instead of a full marker, so the symbol comes from the table
  // above, with 0 for a set outside 1 to 5. Size and font are fixed, and only the two colours are
  // read.
  m.symbol = SymbolOfOldSet(b.U8(3));
  m.size = 10;
  m.fillColor = b.U32(38);
  m.lineColor = b.U32(20);
  return owned.release();
}

// --- Prism -------------------------------------------------------------------------------

// The material, texture and colour classes of an old prism map (the old
// records hold only the heights and the view).
void InitOldPrism(PrismMapData* r)
{
  // Sets only fields that neither prism converter reads from its block. Of the variable it writes
  // the user range but leaves column and options alone, so it can run after they are set.
  r->variable.userMin = 0;
  r->variable.userMax = 0;
  r->horzLight = -45.0;
  r->vertLight = 65.0;
  r->materialColor1 = kWhite;
  r->materialColor2 = kWhite;
  r->undefinedColor = 0;
  r->materialFlags = 12;
  r->materialValue1 = 0xff0000;
  r->materialValue2 = 0xff0000;
  r->materialValue3 = 0xff0000;
  r->materialValue4 = 80.0;
  r->edgeColor = 0;
  r->materialValue5 = 80.0;
  r->colorMethod = 2;
  r->heightColors.SetTwoColors(kWhite, kWhite);
  r->texture.flags = 4;
  vkc::InitFillBundle(&r->texture.pattern, 0, kWhite, 2, -2, 1.0, 2);
  r->texture.value1 = 0;
  r->texture.value2 = 0;
  ClassTable& t = r->colorClasses;
  t.sdIncrement = 1.0;
  t.colorColumnFlags = 0;
  t.colorColumn = 3;
  t.classMethod = 2;
  t.numClasses = 0;
  t.classColors.SetTwoColors(0xff0000, 255);
}

WORD AtLeast5(WORD distance) { return distance < 5 ? 5 : distance; }

MapTypeData* ConvertPrismB(const Bytes& b)
{
  auto owned = std::make_unique<PrismMapData>();
  auto* r = owned.get();
  // The view is packed as 16-bit halves of three 32-bit words: the height range straddles the
  // first two, then come rotation, tilt and distance. A second word of 0x005A0064 gives zMax 100
  // from its low half and rotation 90 from its high half.
  DWORD a = b.U32(0), c = b.U32(4), e = b.U32(8);
  BYTE d = b.U8(12);
  r->variable.options = (d & 1) ? 1 : 0;
  r->variable.column = b.I32(13);
  r->zMin = static_cast<WORD>(a >> 16);
  r->zMax = static_cast<WORD>(c & 0xFFFF);
  r->rotation = static_cast<WORD>(c >> 16);
  r->tilt = static_cast<WORD>(e & 0xFFFF);
  r->distance = AtLeast5(static_cast<WORD>(e >> 16));
  InitOldPrism(r);
  return owned.release();
}

MapTypeData* ConvertPrismA(const Bytes& b)
{
  auto owned = std::make_unique<PrismMapData>();
  auto* r = owned.get();
  r->variable.column = b.U16(12);
  r->variable.options = 1;
  r->zMin = b.U16(2);
  r->zMax = b.U16(4);
  r->rotation = b.U16(6);
  r->tilt = b.U16(8);
  r->distance = AtLeast5(b.U16(10));
  InitOldPrism(r);
  return owned.release();
}

// --- Pin -------------------------------------------------------------------------------

// The pin record of the 76 bytes of pin settings in the layer record.
MapTypeData* ConvertPinB(LoadState& st, const Bytes& settings)
{
  auto owned = std::make_unique<PinMapData>();
  auto* r = owned.get();
  WORD flags = settings.U16(0);
  r->flags = (flags & 1) ? 1 : 0;
  r->varColumn = 0;
  r->labelColumn = settings.I32(6);
  r->xColumn = settings.I32(10);
  r->yColumn = settings.I32(14);
  r->symbolColumn = -1;
  r->frequency = 1;
  r->symbolAngle = 0;
  r->labelAngle = 0;
  r->offsetType = settings.U16(18);
  r->offsetX = settings.I32(20);
  r->offsetY = -settings.I32(24);
  ReadFontB(st, settings, 28, &r->font);
  r->append = 1;
  r->pinMethod = 0;
  r->sdIncrement = 1.0;
  r->classMethod = 2;
  // The old settings hold a single marker, so the record gets one class. The allocation is checked
  // before that class is written.
  r->AllocClasses(1);
  if (!r->classes)
    OLD_FAIL(5001);
  ReadMarkerB(settings, 44, &r->classes[0].marker);
  // The projection is copied from the document's map frame, so the frame's coordinate system must
  // be in place before a pin layer is converted.
  r->projection = st.doc->m_mapFrame.coordSystem;
  if (!r->projection.IsNone() && r->coordUnits == 14)
    r->projection.params.type = kProjLatLon;
  // Bit 0x04 takes precedence when both bits are set; with neither, locMethod keeps its initial
  // value.
  if (flags & 0x04)
    r->locMethod = 2;
  else if (flags & 0x08)
    r->locMethod = 3;
  return owned.release();
}

// --- Posted data ---------------------------------------------------------------------------

// The settings' own copy: freed unless handed over.
struct PostOwner {
  PostSettings* settings;
  ~PostOwner() { DestroyPostSettings(settings); }
  PostSettings* Release()
  {
    // The member is cleared before the pointer is returned, so the destructor cannot free settings
    // that now belong to the caller.
    PostSettings* s = settings;
    settings = nullptr;
    return s;
  }
};

PostSettings* ConvertPostingB(LoadState& st, const Bytes& b)
{
  // The cast to a signed type makes a stored count of 0xFFFFFFFF arrive as -1, which CheckedCount
  // rejects.
  int n = CheckedCount(b, static_cast<int32_t>(b.U32(0)), kMaxPostVariables, 4, 177);
  PostOwner owner{CreatePostSettings(n)};
  for (int i = 0; i < n; ++i) {
    size_t o = 4 + 177 * static_cast<size_t>(i);
    PostVariable& v = owner.settings->Variables()[i];
    v.flags = b.U16(o);
    v.column = b.I32(o + 2);
    v.postType = b.U16(o + 6);
    v.xColumn = b.U16(o + 8);
    v.yColumn = b.U16(o + 10);
    v.offsetType = b.U16(o + 12);
    v.offsetX = b.I32(o + 14);
    v.offsetY = -b.I32(o + 18);
    ReadFontB(st, b, o + 69, &v.font);
    ReadLabelFormatB(b, o + 109, &v.labelFormat);
  }
  return owner.Release();
}

PostSettings* ConvertPostingA(LoadState& st, const Bytes& b, const std::vector<std::string>& faces)
{
  int n = CheckedCount(b, b.U16(0), kMaxPostVariables, 2, 66);
  PostOwner owner{CreatePostSettings(n)};
  for (int i = 0; i < n; ++i) {
    size_t o = 2 + 66 * static_cast<size_t>(i);
    PostVariable& v = owner.settings->Variables()[i];
    v.flags = b.U16(o);
    v.column = b.S16(o + 2);
    // Code 103 becomes type 1 and any other code type 0, whereas ConvertPostingB takes the stored
    // type as it is.
    v.postType = b.U16(o + 4) == 103 ? 1 : 0;
    v.xColumn = b.U16(o + 6);
    v.yColumn = b.U16(o + 8);
    v.offsetType = b.U16(o + 10);
    v.offsetX = b.S16(o + 12);
    v.offsetY = -b.S16(o + 14);
    FONTBUNDLE& f = v.font;
    InitOldDefaultFont(&f);
    // The height is stored in twentieths: 240 gives 12.0.
    f.height = b.S16(o + 40) / 20.0;
    f.color = b.U32(o + 52);
    f.bkColor = b.U32(o + 56);
    f.font = static_cast<SHORT>(FaceOfOldName(st, faces, b.U8(o + 39)));
    if (b.S16(o + 60) == 2)
      f.flags |= vkc::FONT_BACKGROUND;
    WORD flags = b.U16(o + 37);
    // The low two bits carry the alignment. Values 1 and 2 pass into the font flags, 0 and 3 add
    // nothing, and bits 4 to 7 are then taken over unchanged.
    WORD align = flags & 3;
    if (align == 1 || align == 2)
      f.flags |= align;
    f.flags |= flags & 0xF0;
    // Comes last, so that it works on a font whose face and height are already set.
    CorrectFontHeight(st.doc, &f);
  }
  return owner.Release();
}

}  // namespace

PostSettings* ConvertOldPosting(LoadState& st, const Bytes& block, const std::vector<std::string>& faces)
{
  // The padding needs a local copy, since the block passed in is const.
  Bytes b = block;
  b.Pad(4);
  return st.familyA ? ConvertPostingA(st, b, faces) : ConvertPostingB(st, b);
}

// The caller owns the record returned. A null pointer means that the map type has no converter in
// the file's family, which includes pin maps of family A.
MapTypeData* ConvertOldThematic(LoadState& st, WORD mapType, const Bytes& block, const Bytes& layerRecord)
{
  Bytes b = block;
  if (st.familyA) {
    switch (mapType) {
      case MAP_HATCH: return ConvertHatchA(st, b);
      // The size given to Pad is where the last fixed field ends, here the 8-byte dot value at 30,
      // so 38. For maps with entries it is also where the first entry starts. A converter that
      // reads a further fixed field needs its number raised to match.
      case MAP_DENSITY: b.Pad(38); return ConvertDensityA(b);
      case MAP_PIE: b.Pad(62); return ConvertPieA(st, b);
      case MAP_BAR: b.Pad(42); return ConvertBarA(st, b);
      case MAP_SYMBOL: b.Pad(62); return ConvertSymbolA(b);
      case MAP_PRISM: b.Pad(14); return ConvertPrismA(b);
      default: return nullptr;
    }
  }
  switch (mapType) {
    case MAP_HATCH: b.Pad(47); return ConvertHatchB(b);
    case MAP_DENSITY: b.Pad(49); return ConvertDensityB(b);
    case MAP_PIE: b.Pad(71); return ConvertPieB(b);
    case MAP_BAR: b.Pad(63); return ConvertBarB(b);
    case MAP_SYMBOL: b.Pad(61); return ConvertSymbolB(b);
    case MAP_PRISM: b.Pad(17); return ConvertPrismB(b);
    case MAP_PIN: {
      // Pin maps take their settings from bytes 203 to 278 of the layer record and ignore the
      // thematic block.
      Bytes settings = layerRecord.Slice(203, 76);
      return ConvertPinB(st, settings);
    }
    default: return nullptr;
  }
}

}  // namespace olddoc
