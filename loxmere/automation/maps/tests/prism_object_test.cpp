// The prism map's object: the colour and texture methods, a texture from a
// PNG made here, a damaged one, the view's and the light's ranges, heights
// that cross, and a put against the same change in the sheet on a twin
// document.
#include "automation/maps/tests/map_object_support.h"
#include "automation/maps/tests/twin_dialog_support.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/LibraryBinding.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "maps/OffscreenGL.h"
#include "maps/PrismClassesDlg.h"
#include "maps/PrismMap.h"
#include "maps/PrismMapSheet.h"
#include "mapsheets/MapSheets.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

using namespace maptest;

// ---- a PNG written from its description: stored deflate blocks, CRC-32 and Adler-32 ----
uint32_t Crc32(const std::string& bytes)
{
  // Starts with all bits set and is inverted at the end, as PNG's checksum requires. Empty input
  // skips the loop and gives 0. The bytes are read as unsigned, because a negative char would
  // spread its sign over the upper bits.
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    // Eight shifts consume one byte from its lowest bit up, and the polynomial is applied whenever
    // a 1 falls out.
    for (int k = 0; k < 8; ++k)
      c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
  }
  return c ^ 0xFFFFFFFFu;
}
std::string Be32(uint32_t v)
{
  // PNG stores its numbers with the highest byte first, so a width of 2 becomes 00 00 00 02. The
  // list of four characters keeps the zero bytes, which a C string would stop at.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Chunk(const char* type, const std::string& data)
{
  // The type is always four characters. The checksum covers type and data, while the length counts
  // the data alone, so an empty IEND chunk has length 0 and takes 12 bytes in all.
  const std::string body = std::string(type, 4) + data;
  return Be32(static_cast<uint32_t>(data.size())) + body + Be32(Crc32(body));
}
// An RGB image of w x h pixels given row by row from the top.
std::string Png(int w, int h, const std::vector<COLORREF>& pixels)
{
  // The uncompressed rows: a filter byte and three bytes per pixel. A 2 x 2 image takes 2 * (1 +
  // 6) = 14 bytes.
  std::string raw;
  for (int y = 0; y < h; ++y) {
    raw += '\0'; // no filter
    for (int x = 0; x < w; ++x) {
      // The vector must hold w * h colours. The index grows along the row first and then
      // downwards.
      const COLORREF c = pixels[static_cast<size_t>(y * w + x)];
      raw += static_cast<char>(GetRValue(c));
      raw += static_cast<char>(GetGValue(c));
      raw += static_cast<char>(GetBValue(c));
    }
  }
  // Adler-32 over the uncompressed rows: one sum starts at 1, the other adds up its running
  // values, both modulo 65521. The zlib stream ends with it.
  uint32_t a = 1, b = 0;
  for (unsigned char ch : raw) {
    a = (a + ch) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block has a 16-bit length, so one block holds at most 65535 bytes of rows. A larger
  // image would need several blocks.
  const uint16_t n = static_cast<uint16_t>(raw.size());
  // The two header bytes of a zlib stream. Read as one number they must divide by 31, and 0x7801 =
  // 30721 = 31 * 991.
  std::string z = "\x78\x01";
  z += '\x01'; // the last block, stored
  // The length goes low byte first and is followed by its complement, which a reader checks. For
  // 14 bytes that is 0E 00 F1 FF.
  z += static_cast<char>(n & 0xFF);
  z += static_cast<char>(n >> 8);
  z += static_cast<char>(~n & 0xFF);
  z += static_cast<char>((~n >> 8) & 0xFF);
  // Unlike the block's length, the checksum is written high byte first, with the second sum in the
  // upper half.
  z += raw + Be32((b << 16) | a);
  std::string ihdr = Be32(static_cast<uint32_t>(w)) + Be32(static_cast<uint32_t>(h));
  // The explicit length is needed because the text contains zero bytes, at the first of which a
  // plain C string would end.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) + Chunk("IDAT", z) + Chunk("IEND", "");
}

// A pixel of a packed bitmap of 24 or 32 bits (rows from the bottom when
// the height is positive).
COLORREF DibPixel(const CTextureImage& image, int x, int y)
{
  // Here y counts from the top of the picture. The size of the header is its first field and the
  // signed height sits at byte 8.
  const BYTE* dib = image.GetPackedDib();
  DWORD headerSize;
  LONG height;
  std::memcpy(&headerSize, dib, 4);
  std::memcpy(&height, dib + 8, 4);
  const int bits = image.GetBitCount();
  // Rows are padded to whole groups of four bytes. Two pixels of 24 bits are 48 bits, rounded up
  // to 64, so a row takes 8 bytes of which 6 are used.
  const int stride = ((image.GetWidth() * bits + 31) / 32) * 4;
  // With a positive height of 2 the top line, y = 0, is the second stored row.
  const int row = height > 0 ? image.GetHeight() - 1 - y : y;
  // The pixels are taken to follow the header directly, which holds only while there is no colour
  // table between them.
  const BYTE* p = dib + headerSize + row * stride + x * (bits / 8);
  // A bitmap stores blue first, the reverse of the order written into the PNG.
  return RGB(p[2], p[1], p[0]);
}

bool MakePrism(SquaresDoc& d)
{
  // The sheet object is used without being shown. False comes back when it cannot be set up from
  // the layer or when applying it fails.
  CurrentDocScope scope(d.doc, nullptr);
  CPrismMapSheet sheet(d.layer, nullptr);
  if (!sheet.InitFromLayer(1, 0, 2, 2))
    return false;
  return sheet.Apply();
}

class PrismObjectTest : public MapObjectFixture {
protected:
  void SetUp() override
  {
    // The base fixture comes first because it supplies the document behind one, and the map type
    // is registered before a prism map is made from it.
    MapObjectFixture::SetUp();
    RegisterPrismMap();
    // the sheet with its Data page, as the program starts it
    InstallMapSheets();
    ASSERT_TRUE(MakePrism(*one));
    map = MapOf(one->layer);
    ASSERT_TRUE(map);
    // The process id keeps test runs at the same time out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("lx_prism_object_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override
  {
    // The object is let go before the base fixture takes down the document it belongs to.
    map = ComPtr<IDispatch>();
    std::filesystem::remove_all(dir);
    MapObjectFixture::TearDown();
  }
  // Null when the layer holds another kind of map. The tests ask again after a put, so that they
  // look at the committed record.
  PrismMapData* Record(PlotLayer* layer) { return dynamic_cast<PrismMapData*>(layer->GetMapTypeData()); }
  std::string Write(const char* name, const std::string& bytes)
  {
    const std::string path = (dir / name).string();
    // Binary mode keeps the PNG's bytes unchanged. The stream is a temporary, so the file is
    // closed and complete before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  ComPtr<IDispatch> map;
  std::filesystem::path dir;
};

TEST_F(PrismObjectTest, ColourMethodsAndTexturesUnderThem)
{
  EXPECT_EQ(Get(map.get(), "Type").value.lVal, 7);
  // lxPrismColorObject is lxPrismColorArea
  ASSERT_EQ(Put(map.get(), "ColorMethod", {VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ColorMethod").value.lVal, 2);
  ASSERT_EQ(Put(map.get(), "ApplyTexture", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ApplyTexture").value.boolVal, VARIANT_TRUE);
  ASSERT_EQ(Put(map.get(), "ColorMethod", {VariantI4(1)}).hr, S_OK);
  // Under colour method 1 the put succeeds but the texture stays off, both in the object and in
  // the record's flag. Under method 2 the same put took effect.
  ASSERT_EQ(Put(map.get(), "ApplyTexture", {VariantBool(true)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ApplyTexture").value.boolVal, VARIANT_FALSE);
  EXPECT_FALSE(Record(one->layer)->texture.flags & PRISM_TEXTURE_APPLY);
  EXPECT_EQ(Put(map.get(), "ColorMethod", {VariantI4(4)}).description, "Parameter 1 must be >= 1 and <= 3");
  // 2 is the bitmap, any other value the pattern
  ASSERT_EQ(Put(map.get(), "TextureMethod", {VariantI4(7)}).hr, S_OK);
  // A value outside the two methods is not refused here, unlike ColorMethod above: 7 is taken as
  // the pattern and read back as 1.
  EXPECT_EQ(Get(map.get(), "TextureMethod").value.lVal, 1);
}

TEST_F(PrismObjectTest, TheHeightSpectrumCommitsIntoTheLayer)
{
  Answer got = Get(map.get(), "HeightColorSpectrum");
  ASSERT_EQ(got.hr, S_OK) << got.description;
  ComPtr<IDispatch> spectrum(got.value.pdispVal);
  // Asking again returns the same spectrum object.
  EXPECT_EQ(Get(map.get(), "HeightColorSpectrum").value.pdispVal, spectrum.get());
  // Positions and colours are two arrays matched by index, and the positions run from 0 to 1.
  Answer set = Method(spectrum.get(), "SetNodes",
                      {DoubleArray({0, 0.5, 1}),
                       LongArray({int32_t(RGB(10, 20, 30)), int32_t(RGB(200, 0, 0)), int32_t(RGB(0, 200, 0))})});
  ASSERT_EQ(set.hr, S_OK) << set.description;
  // No further put on the map is needed: SetNodes itself reaches the layer's record. Both
  // positions read below are nodes, so their colours come back exact, without interpolation.
  const ColorMap& committed = Record(one->layer)->heightColors;
  ASSERT_EQ(committed.GetCount(), 3);
  EXPECT_EQ(committed.GetColor(0.5), RGB(200, 0, 0));
  EXPECT_EQ(committed.GetColor(1.0), RGB(0, 200, 0));
}

TEST_F(PrismObjectTest, ATextureFromAPngAndADamagedOneKeepsIt)
{
  // the program's image files come through its import filters
  SetProgramFolderForLoader(LX_PROGRAM_DIR);
  SetImportFilterListFile(nullptr);
  ASSERT_TRUE(InitImportLibrary(false));
  // The loader is shared by the whole process, so the former one is kept for putting back.
  const BitmapFileLoader old = SetBitmapFileLoader(LoadImageFileThroughFilter);
  // Restores the loader and releases the filter in a destructor, because a failed assertion leaves
  // the test at once and would skip plain statements at its end.
  struct Back {
    BitmapFileLoader old;
    ~Back()
    {
      SetBitmapFileLoader(old);
      ReleaseImportFilterInstance();
    }
  } back{old};
  ASSERT_EQ(Put(map.get(), "ColorMethod", {VariantI4(2)}).hr, S_OK);
  // Set to the pattern first, so that reading 2 further down shows that loading the file itself
  // switched to the bitmap.
  ASSERT_EQ(Put(map.get(), "TextureMethod", {VariantI4(1)}).hr, S_OK);
  const std::string good =
      Write("texture.png", Png(2, 2, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)}));
  Answer a = Method(map.get(), "LoadTextureBitmapFile", {VariantBstr(good)});
  ASSERT_EQ(a.hr, S_OK) << a.description;
  EXPECT_EQ(Get(map.get(), "TextureMethod").value.lVal, 2);
  const PrismMapData* r = Record(one->layer);
  ASSERT_NE(r->texture.bitmap, nullptr);
  ASSERT_EQ(r->texture.bitmap->GetWidth(), 2);
  ASSERT_EQ(r->texture.bitmap->GetHeight(), 2);
  // Four different corners show a swapped channel or a flipped image: upside down, this pixel
  // would be blue, and mirrored, it would be green.
  EXPECT_EQ(DibPixel(*r->texture.bitmap, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(DibPixel(*r->texture.bitmap, 1, 0), RGB(0, 255, 0));
  EXPECT_EQ(DibPixel(*r->texture.bitmap, 0, 1), RGB(0, 0, 255));
  // a PNG cut short: the message, and the texture that was there
  std::string cut = Png(2, 2, {RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9), RGB(9, 9, 9)});
  // The signature and the IHDR chunk take 8 + 25 = 33 bytes, so 40 bytes end inside the head of
  // the IDAT chunk, before any pixel data.
  cut.resize(40);
  const std::string damaged = Write("damaged.png", cut);
  a = Method(map.get(), "LoadTextureBitmapFile", {VariantBstr(damaged)});
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  // the import filter's own message comes first, naming the file
  EXPECT_EQ(a.description, "Import Error: File not in correct format.\n" + damaged);
  // One more put that succeeds, after which the record is read afresh. The red corner shows that
  // neither the failed load nor this later put lost the old texture.
  ASSERT_EQ(Put(map.get(), "BlendTexture", {VariantBool(true)}).hr, S_OK);
  r = Record(one->layer);
  ASSERT_NE(r->texture.bitmap, nullptr);
  EXPECT_EQ(DibPixel(*r->texture.bitmap, 0, 0), RGB(255, 0, 0));
}

TEST_F(PrismObjectTest, TheViewsAndTheLightsRanges)
{
  // Most of these values lie one step outside their range. A full turn of 360 is refused and not
  // taken as 0, while the horizontal light angle may go from -360 to 360.
  struct Case {
    const char* member;
    VARIANT value;
    const char* message;
  } refused[] = {
      {"Rotation", VariantI4(360), "Parameter 1 must be >= 0 and <= 359"},
      {"Tilt", VariantI4(91), "Parameter 1 must be >= 0 and <= 90"},
      {"EyeDistance", VariantI4(4), "Parameter 1 must be >= 5 and <= 100"},
      {"ScalePercent", VariantI4(49), "Parameter 1 must be >= 50 and <= 100"},
      {"VerticalLightAngle", VariantR8(91), "Parameter 1 must be >= 0 and <= 90"},
      {"HorizontalLightAngle", VariantR8(-361), "Parameter 1 must be >= -360 and <= 360"},
      {"MinHeight", VariantR8(20), "Parameter 1 must be >= 0 and <= 10"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.member);
    Answer a = Put(map.get(), c.member, {c.value});
    EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(a.description, c.message);
  }
  ASSERT_EQ(Put(map.get(), "Rotation", {VariantI4(359)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->rotation, 359);
  // The fraction is cut off towards zero: -45.9 becomes -45, where rounding down would give -46.
  // Likewise 30.7 below becomes 30 and not 31.
  ASSERT_EQ(Put(map.get(), "HorizontalLightAngle", {VariantR8(-45.9)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "HorizontalLightAngle").value.dblVal, -45);
  ASSERT_EQ(Put(map.get(), "VerticalLightAngle", {VariantR8(30.7)}).hr, S_OK);
  EXPECT_EQ(Record(one->layer)->vertLight, 30);
}

TEST_F(PrismObjectTest, HeightsThatCrossAreSwapped)
{
  ASSERT_EQ(Put(map.get(), "MaxHeight", {VariantR8(0.5)}).hr, S_OK);
  // This minimum is above the maximum of 0.5 set before it. The put is accepted and the two change
  // places, so the value just put is then read as MaxHeight.
  ASSERT_EQ(Put(map.get(), "MinHeight", {VariantR8(0.8)}).hr, S_OK);
  EXPECT_DOUBLE_EQ(Get(map.get(), "MinHeight").value.dblVal, 0.5);
  EXPECT_DOUBLE_EQ(Get(map.get(), "MaxHeight").value.dblVal, 0.8);
  // The record keeps heights in thousandths, so 0.5 is 500 and 0.8 is 800.
  EXPECT_EQ(Record(one->layer)->zMin, 500);
  EXPECT_EQ(Record(one->layer)->zMax, 800);
}

TEST_F(PrismObjectTest, RotationEqualsTheSameChangeInTheSheet)
{
  SquaresDoc& t = Twin();
  ASSERT_TRUE(MakePrism(t));
  // Queued before the sheet opens, since opening it does not return until it is closed. The action
  // runs inside the sheet and must end with OK.
  AfxQueueModalAction([](CWnd* d) {
    auto* s = static_cast<CPrismMapSheet*>(d);
    CPrismOptionsPage& page = s->GetOptionsPage();
    s->SetActivePage(&page);
    page.Scroll(109, 5, 120); // the rotation bar's thumb
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  {
    // The twin has to be the current document while its sheet is open and applied.
    CurrentDocScope scope(twinDoc.get(), nullptr);
    ASSERT_TRUE(CreateOrEditMapLayer(t.layer, MAP_PRISM, false, ""));
  }
  // Makes sure that the scroll and the OK took effect. Otherwise the comparison below would test
  // nothing.
  ASSERT_EQ(Record(t.layer)->rotation, 120);
  // A put through the object must leave the number of undo steps as it was.
  const int undo = doc->m_nUndoCount;
  ASSERT_EQ(Put(map.get(), "Rotation", {VariantI4(120)}).hr, S_OK);
  EXPECT_EQ(doc->m_nUndoCount, undo);
  const PrismMapData* a = Record(one->layer);
  const PrismMapData* b = Record(t.layer);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->rotation, b->rotation);
  EXPECT_EQ(a->tilt, b->tilt);
  EXPECT_EQ(a->zMin, b->zMin);
  EXPECT_EQ(a->zMax, b->zMax);
  EXPECT_EQ(a->flags, b->flags);
  EXPECT_EQ(a->colorMethod, b->colorMethod);
  EXPECT_EQ(a->variable.userMin, b->variable.userMin);
  EXPECT_EQ(a->variable.userMax, b->variable.userMax);
  // The drawn pictures are compared too, which catches a difference in fields not listed above.
  auto pa = one->Draw();
  auto pb = t.Draw();
  EXPECT_TRUE(SamePictures(*pa, *pb));
}

// ---- the colour classes ----

using Bounds = std::vector<std::pair<double, double>>;

class PrismClassesTest : public PrismObjectTest {
protected:
  const ClassTable& Classes() { return Record(one->layer)->colorClasses; }
  // the classes' limits as the object reads them
  Bounds Limits()
  {
    // Goes through the object and not the record, with class numbers from 1 to the count.
    Bounds out;
    const LONG n = Get(map.get(), "NumClasses").value.lVal;
    for (LONG i = 1; i <= n; ++i)
      out.emplace_back(Call(map.get(), "ClassMinVal", DISPATCH_PROPERTYGET, {VariantI4(i)}).value.dblVal,
                       Call(map.get(), "ClassMaxVal", DISPATCH_PROPERTYGET, {VariantI4(i)}).value.dblVal);
    return out;
  }
  // The classes set one by one from the top, each a valid user-defined step.
  void SetLimits(const Bounds& limits)
  {
    ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(static_cast<int>(limits.size()))}).hr, S_OK);
    // The unsigned counter is tested before it is lowered, so the loop ends after class 1 without
    // wrapping round. Setting a class moves its neighbours, which is why the complete list is
    // checked afterwards.
    for (size_t k = limits.size(); k-- > 0;) {
      Answer a = Method(map.get(), "SetClassMinMaxVals",
                        {VariantI4(static_cast<int>(k + 1)), VariantR8(limits[k].first), VariantR8(limits[k].second)});
      ASSERT_EQ(a.hr, S_OK) << a.description;
    }
    ASSERT_EQ(Limits(), limits);
  }
  std::string ClassName(int i)
  {
    return std::string(Call(map.get(), "ClassName", DISPATCH_PROPERTYGET, {VariantI4(i)}).value.bstrVal);
  }
  std::string Run(const std::string& command)
  {
    // Only the standard output is collected, and lines longer than the buffer arrive in pieces
    // that are joined again. A failing command gets a prefix, so a comparison with the expected
    // text cannot pass by chance.
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p)
      return "no process";
    char line[256];
    while (std::fgets(line, sizeof line, p))
      out += line;
    const int rc = ::pclose(p);
    return rc == 0 ? out : "failed: " + out;
  }
};

TEST_F(PrismClassesTest, SettingOneClassMovesItsNeighbours)
{
  // First case: class 2 becomes 10 to 20, so class 1 now ends at 10 and class 3 starts at 20,
  // while class 4 is not touched. Second case: class 1 becomes 50 to 60, class 2 must start at 60,
  // and as its old end of 8 lies below that, it shrinks to 60 to 60.
  struct Case {
    Bounds before;
    int index;
    double lo, hi;
    Bounds after;
  } cases[] = {
      {{{0, 5}, {5, 8}, {8, 30}, {30, 40}}, 2, 10, 20, {{0, 10}, {10, 20}, {20, 30}, {30, 40}}},
      {{{0, 5}, {5, 8}}, 1, 50, 60, {{50, 60}, {60, 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    SetLimits(c.before);
    Answer a = Method(map.get(), "SetClassMinMaxVals", {VariantI4(c.index), VariantR8(c.lo), VariantR8(c.hi)});
    ASSERT_EQ(a.hr, S_OK) << a.description;
    EXPECT_EQ(Limits(), c.after);
    EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3); // user defined
    // committed into the layer
    const ClassTable& t = Classes();
    ASSERT_EQ(t.numClasses, c.after.size());
    // The object's class numbers start at 1 and the table's at 0.
    EXPECT_EQ(t.classes[c.index - 1].min, c.lo);
  }
  // classes out of order are refused with their number and nothing is committed
  SetLimits({{0, 5}, {5, 8}, {8, 30}});
  // The lower limit 9 is above the upper limit 7. The check after the call finds the old minimum
  // of 5 in the layer.
  Answer bad = Method(map.get(), "SetClassMinMaxVals", {VariantI4(2), VariantR8(9), VariantR8(7)});
  EXPECT_EQ(bad.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(bad.description, "Class 2 limits are out of order or not conformal to overall limits");
  EXPECT_EQ(Classes().classes[1].min, 5);
  Answer index = Call(map.get(), "ClassMinVal", DISPATCH_PROPERTYGET, {VariantI4(4)});
  EXPECT_EQ(index.description, "Parameter 1 must be >= 1 and <= 3");
}

TEST_F(PrismClassesTest, ANewClassCountKeepsTheFirstClassesAndColoursAllFromTheSpectrum)
{
  SetLimits({{0, 5}, {5, 8}, {8, 30}});
  ASSERT_EQ(Put(map.get(), "ClassName", {VariantI4(2), VariantBstr("Middle")}).hr, S_OK);
  Answer spectrum = Get(map.get(), "ClassColorSpectrum");
  ASSERT_EQ(spectrum.hr, S_OK) << spectrum.description;
  ComPtr<IDispatch> colours(spectrum.value.pdispVal);
  // With n classes, class i takes the spectrum at (i - 1) / (n - 1), so the three classes here lie
  // at 0, 0.5 and 1. Their colours are kept in the table's field named reserved.
  ASSERT_EQ(Method(colours.get(), "SetNodes",
                   {DoubleArray({0, 1}), LongArray({int32_t(RGB(0, 0, 0)), int32_t(RGB(0, 0, 200))})})
                .hr,
            S_OK);
  // the spectrum's change coloured every class anew
  EXPECT_EQ(Classes().classes[0].reserved, int(RGB(0, 0, 0)));
  EXPECT_EQ(Classes().classes[2].reserved, int(RGB(0, 0, 200)));
  // one class's own colour stays until the spectrum is used again
  ASSERT_EQ(Put(map.get(), "ClassColor", {VariantI4(2), VariantI4(int32_t(RGB(1, 2, 3)))}).hr, S_OK);
  EXPECT_EQ(Classes().classes[1].reserved, int(RGB(1, 2, 3)));
  EXPECT_EQ(Classes().classes[0].reserved, int(RGB(0, 0, 0)));

  // A real change of the count colours all classes again: class 2 lies at 1/4, which gives 200 / 4
  // = 50 for blue, and the colour of its own put above is lost. The limits and names of the first
  // three stay.
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(5)}).hr, S_OK);
  ASSERT_EQ(Get(map.get(), "NumClasses").value.lVal, 5);
  const Bounds limits = Limits();
  EXPECT_EQ(Bounds(limits.begin(), limits.begin() + 3), (Bounds{{0, 5}, {5, 8}, {8, 30}}));
  EXPECT_EQ(ClassName(2), "Middle");
  EXPECT_EQ(ClassName(4), "Class 4");
  EXPECT_EQ(ClassName(5), "Class 5");
  const ClassTable& t = Classes();
  ASSERT_EQ(t.numClasses, 5);
  EXPECT_EQ(t.classes[1].reserved, int(RGB(0, 0, 50))); // a quarter of the way
  EXPECT_EQ(t.classes[4].reserved, int(RGB(0, 0, 200)));
  // the same count changes nothing
  ASSERT_EQ(Put(map.get(), "ClassColor", {VariantI4(1), VariantI4(int32_t(RGB(9, 9, 9)))}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(5)}).hr, S_OK);
  EXPECT_EQ(Classes().classes[0].reserved, int(RGB(9, 9, 9)));
  // the colour of one class put into the spectrum colours the others around it
  ASSERT_EQ(Method(map.get(), "InterpolateWithClassColor", {VariantI4(1)}).hr, S_OK);
  // Class 1 lies at position 0, so its colour becomes the spectrum's colour there, and colouring
  // from the spectrum gives it back unchanged.
  EXPECT_EQ(Classes().classColors.GetColor(0.0), RGB(9, 9, 9));
  EXPECT_EQ(Classes().classes[0].reserved, int(RGB(9, 9, 9)));
  EXPECT_EQ(Put(map.get(), "NumClasses", {VariantI4(101)}).description, "Parameter 1 must be >= 1 and <= 100");
}

TEST_F(PrismClassesTest, NamesIncrementsAndMethods)
{
  SetLimits({{0, 5}, {5, 8}});
  // A longer name is cut to its first 31 characters, in the object and in the layer, without an
  // error.
  ASSERT_EQ(Put(map.get(), "ClassName", {VariantI4(1), VariantBstr(std::string(40, 'n'))}).hr, S_OK);
  EXPECT_EQ(ClassName(1), std::string(31, 'n'));
  EXPECT_STREQ(Classes().classes[0].name, std::string(31, 'n').c_str());
  // an increment of 0 waits without a message and changes nothing
  const double increment = Get(map.get(), "StdDevIncrementValue").value.dblVal;
  Answer zero = Put(map.get(), "StdDevIncrementValue", {VariantR8(0)});
  // S_FALSE is a success code, so a caller who only tests for failure sees none. The method stays
  // at 3 as well, whereas the valid increment below switches it to 4.
  EXPECT_EQ(zero.hr, S_FALSE);
  EXPECT_EQ(Get(map.get(), "StdDevIncrementValue").value.dblVal, increment);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 3);
  ASSERT_EQ(Put(map.get(), "StdDevIncrementValue", {VariantR8(0.5)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ClassMethod").value.lVal, 4); // standard deviation
  // The record counts the methods from 0, one less than the object.
  EXPECT_EQ(Classes().classMethod, 3);
  EXPECT_EQ(Put(map.get(), "ClassMethod", {VariantI4(6)}).description, "Parameter 1 must be >= 1 and <= 5");
  // equal intervals over the values 5, 10 and 15, counted into the layer's record
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(2)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "ClassMethod", {VariantI4(2)}).hr, S_OK);
  EXPECT_EQ(Limits(), (Bounds{{5, 10}, {10, 15}}));
  EXPECT_EQ(Classes().classes[0].count + Classes().classes[1].count, 3);
  // class user limits: the first and last limits become them
  ASSERT_EQ(Method(map.get(), "SetClassUserLimits", {VariantBool(true), VariantR8(0), VariantR8(20)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ClassUserLimits").value.boolVal, VARIANT_TRUE);
  EXPECT_EQ(Get(map.get(), "ClassUserLimitMaxVal").value.dblVal, 20);
  EXPECT_EQ(Limits().front().first, 0);
  EXPECT_EQ(Limits().back().second, 20);
  // Switching the limits off needs no values, and the former maximum of 20 is still remembered.
  ASSERT_EQ(Method(map.get(), "SetClassUserLimits", {VariantBool(false)}).hr, S_OK);
  EXPECT_EQ(Get(map.get(), "ClassUserLimits").value.boolVal, VARIANT_FALSE);
  EXPECT_EQ(Get(map.get(), "ClassUserLimitMaxVal").value.dblVal, 20);
  ASSERT_EQ(Put(map.get(), "ClassUndefColor", {VariantI4(int32_t(RGB(7, 7, 7)))}).hr, S_OK);
  // This colour is kept in the map's record and not in the class table.
  EXPECT_EQ(Record(one->layer)->undefinedColor, RGB(7, 7, 7));
}

TEST_F(PrismClassesTest, AClassFileAndTheTableAreReadByOtherReaders)
{
  SetLimits({{0, 5}, {5, 8}, {8, 30}});
  ASSERT_EQ(Put(map.get(), "ClassName", {VariantI4(2), VariantBstr("Middle")}).hr, S_OK);
  // a name without an extension is written and read with ".cls"
  const std::string base = (dir / "prism").string();
  Answer saved = Method(map.get(), "SaveClassFile", {VariantBstr(base)});
  ASSERT_EQ(saved.hr, S_OK) << saved.description;
  ASSERT_TRUE(std::filesystem::exists(base + ".cls"));
  // Keys keep their letter case and a percent sign is plain text, so the script sees the file as
  // it was written. It needs python3 on the search path.
  const std::string script = Write("read.py", "import configparser, sys\n"
                                              "c = configparser.ConfigParser(interpolation=None)\n"
                                              "c.optionxform = str\n"
                                              "c.read(sys.argv[1])\n"
                                              "v = c['Class Version']\n"
                                              "print(v['Ver'], v['Type'], v['Classes'], c['Class 1']['MinMax'], "
                                              "c['Class 1']['Name'])\n");
  // The file numbers its sections from 0, so "Class 1" is the second class, with the limits 5 and
  // 8 and the name put above.
  EXPECT_EQ(Run("python3 " + script + " " + base + ".cls"), "1 2 3 5 8 Middle\n");
  // Changes the count first, so that finding three classes again can only come from loading the
  // file.
  ASSERT_EQ(Put(map.get(), "NumClasses", {VariantI4(5)}).hr, S_OK);
  Answer loaded = Method(map.get(), "LoadClassFile", {VariantBstr(base)});
  ASSERT_EQ(loaded.hr, S_OK) << loaded.description;
  EXPECT_EQ(Limits(), (Bounds{{0, 5}, {5, 8}, {8, 30}}));
  EXPECT_EQ(ClassName(2), "Middle");
  EXPECT_EQ(Classes().numClasses, 3);
  // a file without classes leaves them
  const std::string empty = Write("empty.cls", "[Class Version]\nVer=1\nType=2\nClasses=0\n");
  EXPECT_NE(Method(map.get(), "LoadClassFile", {VariantBstr(empty)}).hr, S_OK);
  EXPECT_EQ(Classes().numClasses, 3);
  // the class table as a worksheet file, with an empty path under its own name
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  Answer table = Method(map.get(), "SaveClassInfoToDataFile", {VariantBstr("")});
  std::filesystem::current_path(here);
  ASSERT_EQ(table.hr, S_OK) << table.description;
  const std::filesystem::path written = dir / "PrismMapClasses.dat";
  ASSERT_TRUE(std::filesystem::exists(written));
  // read back through the worksheet reader
  LXWksDoc* back = CreateWorksheetDocument();
  ASSERT_NE(back, nullptr);
  // The reference taken here is given back by ReleaseWorksheet at the end.
  AddWorksheetRef(back);
  ASSERT_TRUE(ReadDataFileWithOptions(back, written.c_str(), ""));
  char text[256] = {};
  // Row 0 holds the headings: the lower limit is in column 0, the upper in column 1 and the name
  // in column 4. Class i of the table is therefore in row i + 1.
  g_wks.engine.wksGetCell(SheetOf(back), 0, 0, text, sizeof text);
  EXPECT_STREQ(text, ">=Minimum");
  g_wks.engine.wksGetCell(SheetOf(back), 0, 4, text, sizeof text);
  EXPECT_STREQ(text, "Name");
  for (int i = 0; i < 3; ++i) {
    double low = -1, high = -1;
    // The cell's type is checked as well, so a limit written as text would fail. The limits are
    // whole numbers, so they can be compared exactly after the trip through the file.
    ASSERT_EQ(g_wks.engine.wksGetCell(SheetOf(back), i + 1, 0, &low, sizeof low), WKS_NUMBER) << i;
    ASSERT_EQ(g_wks.engine.wksGetCell(SheetOf(back), i + 1, 1, &high, sizeof high), WKS_NUMBER) << i;
    EXPECT_EQ(low, Classes().classes[i].min) << i;
    EXPECT_EQ(high, Classes().classes[i].max) << i;
  }
  g_wks.engine.wksGetCell(SheetOf(back), 2, 4, text, sizeof text);
  EXPECT_STREQ(text, "Middle");
  ReleaseWorksheet(back);
}

// Prisms of one height under the height spectrum take its first colour:
// the span of heights is no divisor.
TEST_F(PrismObjectTest, EqualHeightsDrawInTheFirstColour)
{
  ASSERT_EQ(Put(map.get(), "ColorMethod", {VariantI4(3)}).hr, S_OK);
  // Without light the faces keep the spectrum's plain colours, which the pixel counts below rely
  // on.
  ASSERT_EQ(Put(map.get(), "EnableLight", {VariantBool(false)}).hr, S_OK);
  ComPtr<IDispatch> spectrum(Get(map.get(), "HeightColorSpectrum").value.pdispVal);
  ASSERT_EQ(Method(spectrum.get(), "SetNodes",
                   {DoubleArray({0, 1}), LongArray({int32_t(RGB(200, 0, 0)), int32_t(RGB(0, 0, 200))})})
                .hr,
            S_OK);
  // Both heights become 0.5, so the span between them is 0. The assertion below confirms this
  // before anything is drawn.
  ASSERT_EQ(Put(map.get(), "MaxHeight", {VariantR8(0.5)}).hr, S_OK);
  ASSERT_EQ(Put(map.get(), "MinHeight", {VariantR8(0.5)}).hr, S_OK);
  ASSERT_EQ(Record(one->layer)->zMin, Record(one->layer)->zMax);
  auto picture = one->Draw();
  int first = 0, last = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) {
      const COLORREF c = picture->At(x, y);
      // A pixel counts as red or blue only if the other channel is low, so white counts as
      // neither. The comparison adds 0 or 1.
      first += GetRValue(c) > 120 && GetBValue(c) < 60;
      last += GetBValue(c) > 120 && GetRValue(c) < 60;
    }
  // The lower bound shows that prisms were drawn at all. Without it an empty picture would pass
  // the check for blue.
  EXPECT_GT(first, 50);
  EXPECT_EQ(last, 0);
}

// ---- the class members against the "Color Classes" dialog ----

std::string PrismClassesOf(const MapTypeData* m)
{
  // Another map type, or none, gives a fixed text, so a lost prism map shows up as a difference
  // and not as a crash.
  const auto* r = dynamic_cast<const PrismMapData*>(m);
  if (!r)
    return "no prism map";
  const ClassTable& c = r->colorClasses;
  std::ostringstream s;
  s << "colour " << r->colorMethod << " column " << c.colorColumn << " flags " << c.colorColumnFlags << " method "
    << c.classMethod << " increment " << c.sdIncrement << " classes " << c.numClasses << " undefined "
    << r->undefinedColor << "\n";
  // Counts, percentages and colours are included, so two tables with equal limits still differ if
  // their values were classified or coloured differently. The pointer is tested because a table
  // may have no classes allocated.
  for (int i = 0; i < c.numClasses && c.classes; ++i)
    s << c.classes[i].min << " " << c.classes[i].max << " " << c.classes[i].count << " " << c.classes[i].percentage
      << " " << c.classes[i].reserved << " " << c.classes[i].name << "\n";
  return s.str();
}

// The "Color Classes" dialog opened from the "Light and Material" page;
// change is made in it, then OK there and in the sheet.
void InClassesDialog(CWnd* d, const std::function<void(CWnd*)>& change)
{
  auto* sheet = static_cast<CPrismMapSheet*>(d);
  CPrismLightPage& page = sheet->GetLightPage();
  sheet->SetActivePage(&page);
  // Queued before the button is pressed, because the press does not return until the classes
  // dialog has closed. The change is captured by copy, and the OK sent here goes to the classes
  // dialog.
  AfxQueueModalAction([change](CWnd* classes) {
    change(classes);
    classes->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  page.SendMessage(WM_COMMAND, MAKEWPARAM(114, BN_CLICKED), 0);
}

TEST_F(PrismClassesTest, EachClassPutEqualsTheSameChangeInTheClassesDialogOnATwinDocument)
{
  ASSERT_TRUE(MakePrism(Twin()));
  // Equal class tables at the start are the basis for blaming later differences on a put.
  ASSERT_EQ(PrismClassesOf(Record(one->layer)), PrismClassesOf(Record(twin->layer)));
  // The list in the dialog counts from 0 and the object from 1, so method 2 is entry 1 and method
  // 5 is entry 4.
  const DialogCase cases[] = {
      {"ClassMethod 2: equal intervals", [](IDispatch* m) { return Put(m, "ClassMethod", {VariantI4(2)}).hr; },
       [](CWnd* d) { InClassesDialog(d, [](CWnd* c) { Choose(c, 106, 1); }); }},
      {"ClassMethod 5: natural breaks", [](IDispatch* m) { return Put(m, "ClassMethod", {VariantI4(5)}).hr; },
       [](CWnd* d) { InClassesDialog(d, [](CWnd* c) { Choose(c, 106, 4); }); }},
      {"ClassMethod 1: equal numbers", [](IDispatch* m) { return Put(m, "ClassMethod", {VariantI4(1)}).hr; },
       [](CWnd* d) { InClassesDialog(d, [](CWnd* c) { Choose(c, 106, 0); }); }},
  };
  // The cases run one after another on the same two maps, so each starts from the result of the
  // one before. The last one, method 1, leaves 0 in the record.
  for (const DialogCase& c : cases)
    ExpectPutEqualsDialog(dir, MAP_PRISM, c, {doc.get(), one->layer}, {twinDoc.get(), twin->layer}, PrismClassesOf,
                          SquaresPicture);
  EXPECT_EQ(Classes().classMethod, 0);
  // (not compared: a NumClasses put keeps the first classes' limits and
  // classifies nothing, where the dialog's count classifies again)
}

// The standard deviation method: the count follows from the increment on
// both roads.
TEST_F(PrismClassesTest, TheStandardDeviationMethodPutEqualsTheClassesDialog)
{
  ASSERT_TRUE(MakePrism(Twin()));
  const DialogCase c{"ClassMethod 4: standard deviation",
                     [](IDispatch* m) { return Put(m, "ClassMethod", {VariantI4(4)}).hr; },
                     [](CWnd* d) { InClassesDialog(d, [](CWnd* classes) { Choose(classes, 106, 3); }); }};
  // Both the class texts and the pictures must agree, so a count derived differently from the
  // increment would show here.
  ExpectPutEqualsDialog(dir, MAP_PRISM, c, {doc.get(), one->layer}, {twinDoc.get(), twin->layer}, PrismClassesOf,
                        SquaresPicture);
  EXPECT_EQ(Classes().classMethod, 3);
}

} // namespace
