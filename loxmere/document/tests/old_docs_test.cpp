// Map documents of the older file families: files written byte by byte by
// tests/data/make_old_docs.py from the layouts' description, opened as
// current documents, checked against values computed by hand, saved and
// reopened; and damaged files, each refused with one message and without a
// half document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "document/DocumentFile.h"
#include "document/OldDocInternal.h"
#include "document/OldDocReader.h"
#include "document/tests/doc_test_support.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Point.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotLayer.h"
#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/PostSettings.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/SymbolRecords.h"
#include "vazudur2/Gdc.h"
#include "testsupport/HeapLimit.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;

// Builds the fixture files once per process: the first call runs the Python generator into a
// folder named after the process id, so test processes running side by side don't share files.
// Later calls return the remembered path.
const fs::path& FixtureDir()
{
  // An empty path means "not generated yet". A failed run stores a path that does not exist rather
  // than an empty one, so the generator is not started again for each test and SetUp can tell from
  // the missing folder that it must skip.
  static fs::path dir;
  if (dir.empty()) {
    dir = fs::temp_directory_path() / ("old_docs_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::string cmd = "/usr/bin/python3 " + std::string(LX_TEST_DIR) + "/data/make_old_docs.py " + dir.string();
    if (std::system(cmd.c_str()) != 0)
      dir = fs::path("/nonexistent");
  }
  return dir;
}

// Reads a whole file as raw bytes. A file that can't be opened gives an empty vector rather than
// an error, so a missing fixture shows up later as a failed open.
Bytes ReadAll(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the record boundaries the generator wrote beside a fixture: decimal file offsets separated
// by white space, in file order. Reading stops at the first thing that is not a number. The damage
// tests pick offsets by index, so the order of the entries in the .bounds file matters to them.
std::vector<size_t> Bounds(const char* name, int version)
{
  std::ifstream in(FixtureDir() / (name + std::to_string(version) + ".bounds"));
  std::vector<size_t> out;
  for (size_t v; in >> v;)
    out.push_back(v);
  return out;
}

Bytes Fixture(int version) { return ReadAll(FixtureDir() / ("old" + std::to_string(version) + ".vkm")); }

// Overwrites two bytes in place, low byte first, and drops the bits above the sixteenth. Putting
// 10640 (0x2990) at 80 stores 0x90 at 80 and 0x29 at 81. There is no range check: the caller must
// keep at + 1 inside the vector.
void Put16(Bytes& b, size_t at, unsigned v)
{
  b[at] = static_cast<BYTE>(v);
  b[at + 1] = static_cast<BYTE>(v >> 8);
}
// The same for four bytes, low byte first: 0x003C000A is stored as 0A 00 3C 00. A 32-bit value can
// therefore fill two neighbouring 16-bit fields at once, the low word landing in the first.
void Put32(Bytes& b, size_t at, unsigned v)
{
  for (int i = 0; i < 4; ++i)
    b[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}
// Reads back what Put16 writes. Get32 joins two such words with the low one first, so both pairs
// of helpers agree on the byte order whatever machine runs the tests.
unsigned Get16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
unsigned Get32(const Bytes& b, size_t at) { return Get16(b, at) | (Get16(b, at + 2) << 16); }

// The file offset of a directory block (family A).
size_t BlockOffset(const Bytes& b, unsigned type, unsigned id, size_t* entryAt = nullptr)
{
  // The header holds the number of directory entries at 86 and the directory's file offset at 88.
  // Each entry takes 12 bytes: type at 0, identifier at 2, the block's file offset at 4 and its
  // size at 8.
  unsigned n = Get16(b, 86), dir = Get32(b, 88);
  for (unsigned i = 0; i < n; ++i) {
    size_t e = dir + 12 * i;
    if (Get16(b, e) == type && Get16(b, e + 2) == id) {
      // Tests that damage the directory itself need the place of the entry, not of the block it
      // points to.
      if (entryAt)
        *entryAt = e;
      return Get32(b, e + 4);
    }
  }
  // ADD_FAILURE marks the test as failed but lets it run on, so the caller goes on with offset 0
  // and entryAt is left unset.
  ADD_FAILURE() << "no block " << type << "/" << id;
  return 0;
}

// Common ground for the tests of both file families: it opens bytes into the fixture's document
// and offers lookups by layer, object kind and text. Versions below 10000 find their blocks
// through a directory at the file's head, the later ones are read as a stream of records.
class OldDocTest : public lxtest::DocFixture {
 protected:
  // GTEST_SKIP leaves SetUp at once and the test body is not run. The interpreter is tested first,
  // so FixtureDir does not start the generator on a machine without it; the second condition
  // catches a generator that failed.
  void SetUp() override
  {
    DocFixture::SetUp();
    if (access("/usr/bin/python3", X_OK) != 0 || !fs::exists(FixtureDir()))
      GTEST_SKIP() << "no /usr/bin/python3";
    // Tests replace single hooks for their own ends; this copy is what TearDown puts back, so a
    // replaced hook does not reach the next test.
    hooks = GetDocumentFileHooks();
  }
  void TearDown() override
  {
    GetDocumentFileHooks() = hooks;
    DocFixture::TearDown();
  }
  // Opens from memory, so a test can alter the bytes first without writing a file. The name is
  // what the document takes as its path, as the check of m_path in the first test shows.
  bool Open(const Bytes& b, const char* name = "old.vkm")
  {
    return OpenOldMapDocumentFromBytes(doc.get(), b.data(), b.size(), name);
  }
  bool OpenVersion(int version) { return Open(Fixture(version)); }
  // Walks from the head of the list, counting from 0. An index past the end yields the last layer,
  // and null comes back only for an empty list, so check the number of layers first where it
  // matters.
  PlotLayer* Layer(int i)
  {
    POSITION pos = Layers().GetHeadPosition();
    PlotLayer* l = nullptr;
    for (int k = 0; k <= i && pos; ++k)
      l = Layers().GetNextLayer(pos);
    return l;
  }
  // Copies the list's pointers into a vector so tests can index and count them. The objects still
  // belong to the display list and go away with the document.
  static std::vector<DisplayObject*> Objects(CDisplayList* list)
  {
    std::vector<DisplayObject*> out;
    for (POSITION pos = list->GetHeadPosition(); pos;)
      out.push_back(list->GetNextObject(pos));
    return out;
  }
  // Keeps the order of the display list, so index 0 is the first object of that kind as loaded.
  // Tests rely on this to tell two areas of one layer apart.
  static std::vector<DisplayObject*> OfKind(CDisplayList* list, int kind)
  {
    std::vector<DisplayObject*> out;
    for (DisplayObject* o : Objects(list))
      if (o->m_kind == kind)
        out.push_back(o);
    return out;
  }
  // Finds the first object with exactly this text among plain texts and ID labels alike. Because
  // both kinds match, tests for labels turned into texts check m_kind on the result as well. The
  // kind is tested before the cast, since only these objects are DL_Text.
  static DL_Text* TextNamed(CDisplayList* list, const char* text)
  {
    for (DisplayObject* o : Objects(list))
      if ((o->m_kind == DOK_TEXT || o->IsIDLabel()) && static_cast<DL_Text*>(o)->m_text == text)
        return static_cast<DL_Text*>(o);
    return nullptr;
  }
  // Counts the dialogs raised since the list was last emptied. Tests that open several damaged
  // files in one body clear ui.dialogs before each, otherwise the count would add up.
  int Messages() const { return static_cast<int>(ui.dialogs.size()); }
  // Gives an empty string when there was no dialog, so it can be streamed into any assertion
  // without a check.
  std::string LastMessage() const { return ui.dialogs.empty() ? "" : ui.dialogs.back().text; }

  // The document file hooks as they were when the test began.
  DocumentFileHooks hooks;
};

// --- Every version opens --------------------------------------------------------

class EveryVersion : public OldDocTest, public ::testing::WithParamInterface<int> {};

// Runs once per version number. The fixtures hold the same kinds of map in both families, so one
// list of expectations serves all, with the differences chosen by family.
TEST_P(EveryVersion, OpensWithBothLayersUnmodified)
{
  ASSERT_TRUE(OpenVersion(GetParam())) << LastMessage();
  EXPECT_EQ(Messages(), 0);
  EXPECT_FALSE(doc->IsModified());
  // The three directory versions are 791, 2352 and 4135, the three stream versions 10640, 10641
  // and 16697; any number between the groups would do as the limit.
  bool familyA = GetParam() < 10000;
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], familyA ? "Old areas" : "Counties");
  EXPECT_EQ(names[1], familyA ? "Old pies" : "Pies");
  // The active layer is the second record in both families.
  EXPECT_EQ(Layers().GetActiveLayer(), Layer(1));
  EXPECT_EQ(Layer(0)->GetMapType(), MAP_HATCH);
  EXPECT_EQ(Layer(1)->GetMapType(), MAP_PIE);
  EXPECT_TRUE(Layer(0)->IsVisible());
  CDisplayList* list = Layer(0)->GetDisplayList();
  // The stream fixtures carry a second area, one of two rings, that the directory fixtures lack.
  EXPECT_EQ(OfKind(list, DOK_AREA).size(), familyA ? 1u : 2u);
  EXPECT_EQ(OfKind(list, DOK_CURVE).size(), 1u);
  EXPECT_EQ(OfKind(list, DOK_POINT).size(), 1u);
  // Counts on the kinds from DOK_RECT to DOK_CIRCLE being consecutive numbers; a kind inserted
  // between them would have to be in the fixtures too.
  for (int kind = DOK_RECT; kind <= DOK_CIRCLE; ++kind)
    EXPECT_EQ(OfKind(list, kind).size(), 1u) << kind;
  EXPECT_EQ(OfKind(list, DOK_BITMAP).size(), 1u);
  EXPECT_EQ(OfKind(list, DOK_METAFILE).size(), 1u);
  EXPECT_EQ(OfKind(list, DOK_PID).size(), 1u);
  if (!familyA) {
    EXPECT_EQ(OfKind(list, DOK_LEGEND).size(), 1u);
    EXPECT_EQ(OfKind(list, DOK_SCALE).size(), 1u);
  }
  EXPECT_EQ(doc->m_path, "old.vkm");
}

// Round trip through the current format: what was converted from an old file must survive a save
// and a second open without loss. It compares names, map types, object kinds and vertices, not
// every property of an object.
TEST_P(EveryVersion, SavesAndReopensEqual)
{
  ASSERT_TRUE(OpenVersion(GetParam())) << LastMessage();
  Bytes saved;
  ASSERT_TRUE(SaveDocumentToBytes(*doc, saved, "again.vkm")) << LastMessage();
  CPlotDoc again;
  {
    // The scope covers just the opening of the second document and ends before the comparisons
    // begin.
    CurrentDocScope s(&again, nullptr);
    ASSERT_TRUE(OpenDocumentFromBytes(again, saved.data(), saved.size(), "again.vkm")) << LastMessage();
  }
  // Compared first because the loop below stops at the shorter list and would pass over missing
  // layers in silence.
  ASSERT_EQ(again.m_layers.GetCount(), doc->m_layers.GetCount());
  POSITION a = doc->m_layers.GetHeadPosition(), b = again.m_layers.GetHeadPosition();
  while (a && b) {
    PlotLayer* la = doc->m_layers.GetNextLayer(a);
    PlotLayer* lb = again.m_layers.GetNextLayer(b);
    EXPECT_EQ(la->GetName(), lb->GetName());
    EXPECT_EQ(la->GetMapType(), lb->GetMapType());
    std::vector<DisplayObject*> oa = Objects(la->GetDisplayList()), ob = Objects(lb->GetDisplayList());
    // Stops the test on a difference, since the loop indexes both vectors with the same i. The
    // check of na against nb guards the vertex loop in the same way.
    ASSERT_EQ(oa.size(), ob.size());
    for (size_t i = 0; i < oa.size(); ++i) {
      EXPECT_EQ(oa[i]->m_kind, ob[i]->m_kind);
      GPOINT *va, *vb;
      int na = oa[i]->GetVertices(&va), nb = ob[i]->GetVertices(&vb);
      ASSERT_EQ(na, nb);
      for (int k = 0; k < na; ++k) {
        EXPECT_DOUBLE_EQ(va[k].x, vb[k].x);
        EXPECT_DOUBLE_EQ(va[k].y, vb[k].y);
      }
    }
  }
  EXPECT_EQ(again.m_pageRect.left, doc->m_pageRect.left);
  EXPECT_EQ(again.m_mapFrame.coordSystem.params.type, doc->m_mapFrame.coordSystem.params.type);
}

INSTANTIATE_TEST_SUITE_P(OldDocs, EveryVersion, ::testing::Values(791, 2352, 4135, 10640, 10641, 16697));

// --- Values computed by hand --------------------------------------------------------

TEST_F(OldDocTest, DirectoryFamilyPageIsCentredAndRescaled)
{
  double factor = -1;
  // Static so that the lambda can write to it without a capture.
  static double seen;
  // Both start at -1, which no scale factor can be, so a hook that is not called shows as a
  // failure. The assignment is needed because a static keeps its value when the test is repeated
  // in one process.
  seen = -1;
  GetDocumentFileHooks().scaleTextSizes = [](CPlotDoc*, double f) { seen = f; };
  ASSERT_TRUE(OpenVersion(791)) << LastMessage();
  factor = seen;
  // Turns a length in thousandths of an inch, the unit of these files, into the program's logical
  // units. The other tests use the same factor.
  const double s = g_logPerInch / 1000.0;
  // The page is 8500 by 11000, so centring puts its corner at -4250, -5500. The cast drops the
  // fraction towards zero and must be applied to the product, not to its factors, to agree when
  // the product is not whole.
  EXPECT_EQ(doc->m_pageRect.left, static_cast<LONG>(-4250 * s));
  EXPECT_EQ(doc->m_pageRect.top, static_cast<LONG>(-5500 * s));
  // The right and bottom edges lie one unit further out than the mirror of the left and top: -4250
  // + 8501 = 4251 and -5500 + 11001 = 5501.
  EXPECT_EQ(doc->m_pageRect.right, static_cast<LONG>(4251 * s));
  EXPECT_EQ(doc->m_pageRect.bottom, static_cast<LONG>(5501 * s));
  // The page-space map rectangle (1250, 1500, 7250, 9500) plus the origin.
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.pageMapRect.left, -3000 * s);
  // Top and bottom move by the vertical origin: 9500 - 5500 = 4000, as 1250 - 4250 = -3000 does
  // for the left edge.
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.pageMapRect.bottom, 4000 * s);
  EXPECT_EQ(doc->m_mapFrame.bounds.left, static_cast<LONG>(-4000 * s));
  // The map rectangle (0, 1000)-(2000, 0) fitted at 3000 page units per map
  // unit (the width decides), the horizontal scale then times 1.1.
  EXPECT_NEAR(doc->m_mapToPageScale.x, 3 * s * 1.1, 1e-9 * s);
  // The width allows 6000 / 2000 = 3 and the height 8000 / 1000 = 8; the smaller one is taken so
  // that the whole map fits. The sign is negative because map y grows upwards while page y grows
  // downwards. The factor 1.1 touches x alone.
  EXPECT_NEAR(doc->m_mapToPageScale.y, -3 * s, 1e-9 * s);
  // The pending rescale: the larger of 6000/8500 and 8000/11000.
  EXPECT_NEAR(factor, 8000.0 / 11000.0, 1e-12);
  EXPECT_TRUE(doc->m_landscape);
  EXPECT_TRUE(doc->m_mapFrame.flags & MFF_PLACED);
  EXPECT_EQ(doc->m_coordDisplayUnits, 1);
  // Shown with flags bit 3: the graticule layer is the last one.
  EXPECT_EQ(Layers().GetGraticuleLayer(), Layer(1));
  EXPECT_EQ(doc->m_mapFrame.graticule.GratUnitType, 3);
  EXPECT_EQ(doc->m_mapFrame.graticule.GratLabUnitType, 3);
  EXPECT_EQ(doc->m_mapFrame.graticule.BkFill.fgColor, 0xff0000u);
}

TEST_F(OldDocTest, EqualStandardParallelsAreMovedApart)
{
  ASSERT_TRUE(OpenVersion(2352)) << LastMessage();
  const ProjectionParams& p = doc->m_mapFrame.coordSystem.params;
  EXPECT_EQ(p.type, 2);
  EXPECT_DOUBLE_EQ(p.scale, 1.0);
  EXPECT_NEAR(p.latOf1stPt, 90.0, 1e-9);
  EXPECT_NEAR(p.latOf2ndPt, 89.998, 1e-9);
  // The file holds angles in radians and the document holds degrees: 0.5 radian becomes about
  // 28.648 degrees, and -1 radian about -57.296.
  EXPECT_NEAR(p.centralLat, 0.5 * 57.295779513082195, 1e-12);
  EXPECT_NEAR(p.centralLon, -57.295779513082195, 1e-12);
  EXPECT_DOUBLE_EQ(p.falseEasting, 100.0);
  EXPECT_DOUBLE_EQ(p.falseNorthing, 200.0);
  EXPECT_EQ(p.ellipsoid, 49);
  // Radius 1 with no flattening is a unit sphere.
  EXPECT_DOUBLE_EQ(p.majorRadius, 1.0);
  EXPECT_DOUBLE_EQ(p.flattening, 0.0);
}

// Version 16697 stores the map rectangle as integers, the other stream versions as floats. The
// reader has nothing but the version word to tell them apart, which the second half of the test
// shows by changing that word alone.
TEST_F(OldDocTest, MapRectangleAsIntegersOnlyIn16697)
{
  const double s = g_logPerInch / 1000.0;
  ASSERT_TRUE(OpenVersion(16697)) << LastMessage();
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.pageMapRect.left, -3000 * s);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.pageMapRect.right, 3000 * s);
  // The same bytes under the word 10640 are four tiny floats.
  Bytes b = Fixture(16697);
  // The version word stands at offset 80 in both families; the test leaves every other byte as it
  // was.
  Put16(b, 80, 10640);
  CPlotDoc other;
  ASSERT_TRUE(OpenOldMapDocumentFromBytes(&other, b.data(), b.size(), "x.vkm")) << LastMessage();
  // A small integer read as an IEEE single is a denormal, the integer times 2 to the power -149:
  // 3000 becomes about 4.2e-42. So the result is far below 1e-30 and yet not zero, which tells it
  // from a rectangle that was not read at all.
  EXPECT_LT(std::fabs(other.m_mapFrame.pageMapRect.right), 1e-30);
  EXPECT_NE(other.m_mapFrame.pageMapRect.right, 0.0);
}

// Follows the settings block and the style tables of the stream family into the document's
// defaults.
TEST_F(OldDocTest, StreamSettingsAndDefaults)
{
  ASSERT_TRUE(OpenVersion(10640)) << LastMessage();
  // Colours are COLORREF values with red in the lowest byte, so 0x0000FF is red and 0x00FF00
  // green.
  EXPECT_EQ(doc->m_defLine.color, 0x0000FFu);
  EXPECT_EQ(doc->m_defLine.width, 20);
  EXPECT_EQ(doc->m_defFill.fgColor, 0x00FF00u);
  EXPECT_EQ(doc->m_defFont.height, 14.0);
  EXPECT_EQ(doc->m_defFont.color, 0x112233u);
  EXPECT_EQ(doc->m_defMarker.symbol, 7);
  EXPECT_EQ(doc->m_defMarker.size, 120.0);
  EXPECT_EQ(doc->m_coordDisplayUnits, 2);
  EXPECT_EQ(doc->m_distUnits, 14);
  EXPECT_TRUE(doc->m_addRegions);
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);
  // The graticule of the stream family: shown, no graticule layer given, so
  // the first layer; the label units are the coordinate display units.
  EXPECT_EQ(Layers().GetGraticuleLayer(), Layer(0));
  EXPECT_EQ(doc->m_mapFrame.graticule.GratLabUnitType, 2);
  EXPECT_EQ(doc->m_mapFrame.graticule.Lon.LabelOffset, 60);
  // The style tables: one line style (its type 1000 becomes -1), one
  // pattern, two fonts in their positions.
  vkc::LINEITEM line;
  // Get reports whether the index exists; without the ASSERT the lines below would compare an
  // unfilled item.
  ASSERT_TRUE(doc->GetLineStyleTable().Get(0, &line));
  EXPECT_STREQ(line.name, "Old Dash");
  EXPECT_EQ(line.type, -1);
  EXPECT_EQ(line.values[1], 50);
  EXPECT_EQ(doc->GetFillPatternTable().GetCount(), 1);
  ASSERT_EQ(doc->GetFontTable().GetCount(), 2);
  vkc::FONTITEM font;
  ASSERT_TRUE(doc->GetFontTable().Get(1, &font));
  EXPECT_STREQ(font.face, "Times New Roman");
}

// Custom patterns of the directory family have no place in the current format, so opening adds
// them to the document's pattern table under a name and the fills refer to them by index.
TEST_F(OldDocTest, OldCustomPatternsAreAddedByName)
{
  ASSERT_TRUE(OpenVersion(791)) << LastMessage();
  // The fills of the hatch classes (1, 9, 18) and of the area (12).
  std::map<std::string, int> names;
  // Looked up by name, not by a fixed index, because the index depends on the order in which the
  // fills were met while loading.
  vkc::CFillPatternTable& t = doc->GetFillPatternTable();
  for (int i = 0; i < t.GetCount(); ++i) {
    vkc::PATITEM item;
    ASSERT_TRUE(t.Get(i, &item));
    names[item.name] = i;
  }
  // The number in the name is the fill code less 8: code 9 gives 1, 12 gives 4 and 18 gives 10.
  // These checks must come before names[...] is used, since operator[] would insert a missing name
  // with index 0 and hide the fault.
  ASSERT_TRUE(names.count("Old Custom 1"));
  ASSERT_TRUE(names.count("Old Custom 4"));
  ASSERT_TRUE(names.count("Old Custom 10"));
  vkc::PATITEM ten;
  t.Get(names["Old Custom 10"], &ten);
  const WORD expected[8] = {0xff, 0xef, 0xd7, 0xbb, 0xfd, 0xfe, 0xff, 0xff};
  for (int r = 0; r < 8; ++r)
    EXPECT_EQ(ten.rows[r], expected[r]);
  DL_Area* area = static_cast<DL_Area*>(OfKind(Layer(0)->GetDisplayList(), DOK_AREA)[0]);
  // The area's fill had code 12, so it must hold the table index of the pattern with number 4.
  EXPECT_EQ(area->m_fill.pattern, names["Old Custom 4"]);
}

// Calls the fill conversion directly with hand-made bytes, so codes the fixtures don't contain are
// covered too.
TEST_F(OldDocTest, FillCodesOfTheDirectoryFamily)
{
  // exchanged says that foreground and background change places, which happens for solid fills
  // (pattern -2).
  struct Case {
    int code;
    int pattern;
    bool exchanged;
  };
  // Codes 0 to 7 map to the built-in patterns, which have negative numbers. 19 and -3 stand for
  // codes outside the known range on either side; both end as a solid fill with the colours
  // exchanged, like code 1.
  const Case cases[] = {{0, -1, false}, {1, -2, true},  {2, -5, false}, {3, -4, false}, {4, -3, false},
                        {5, -6, false}, {6, -8, false}, {7, -7, false}, {19, -2, true}, {-3, -2, true}};
  for (const Case& c : cases) {
    // The old fill takes 14 bytes: first colour at 0, second at 4, background mode at 8 and
    // pattern code at 10. The two colours differ so that an exchange can be seen.
    Bytes raw(14, 0);
    Put32(raw, 0, 0x111111);
    Put32(raw, 4, 0x222222);
    Put16(raw, 8, 2);
    Put16(raw, 10, static_cast<unsigned>(c.code));
    FILLBUNDLE f;
    olddoc::ConvertOldFill(doc.get(), &f, olddoc::Bytes(raw), 0);
    EXPECT_EQ(f.pattern, c.pattern) << c.code;
    EXPECT_EQ(f.fgColor, c.exchanged ? 0x222222u : 0x111111u) << c.code;
    EXPECT_EQ(f.bkMode, 2);
    EXPECT_EQ(f.scale, 1.0f);
  }
  // Codes 8 to 18 are the eleven old custom patterns.
  for (int code = 8; code <= 18; ++code) {
    Bytes raw(14, 0);
    Put16(raw, 10, static_cast<unsigned>(code));
    FILLBUNDLE f;
    olddoc::ConvertOldFill(doc.get(), &f, olddoc::Bytes(raw), 0);
    vkc::PATITEM item;
    ASSERT_TRUE(doc->GetFillPatternTable().Get(f.pattern, &item));
    // Code 8 is the first custom pattern, number 0, and code 18 the last, number 10.
    EXPECT_EQ(std::string(item.name), "Old Custom " + std::to_string(code - 8));
    EXPECT_EQ(item.rows[0], olddoc::OldCustomPattern(code - 8)[0]);
  }
  // Eleven codes, eleven patterns: the built-in codes of the first loop added nothing to the
  // table, and each custom code added a single entry.
  EXPECT_EQ(doc->GetFillPatternTable().GetCount(), 11);
}

// The directory family stores an area as one run of vertices without ring counts. A ring ends
// where its first vertex comes again, and the next vertex begins another ring.
TEST_F(OldDocTest, RingsSplitAtTheirRepeatedFirstVertices)
{
  ASSERT_TRUE(OpenVersion(4135)) << LastMessage();
  DL_Area* a = static_cast<DL_Area*>(OfKind(Layer(0)->GetDisplayList(), DOK_AREA)[0]);
  // Five, four and four vertices; the vertex between rings two and three is
  // passed over.
  ASSERT_EQ(a->m_nRings, 3);
  EXPECT_EQ(a->m_pRingCounts[0], 5);
  EXPECT_EQ(a->m_pRingCounts[1], 4);
  EXPECT_EQ(a->m_pRingCounts[2], 4);
  // 5 + 4 + 4 = 13. The stored run is longer by the one vertex passed over between the second and
  // third rings.
  ASSERT_EQ(a->m_nVertices, 13);
  const double s = g_logPerInch / 1000.0;
  EXPECT_DOUBLE_EQ(a->m_pVertices[0].x, (-4250 + 1000) * s);
  EXPECT_DOUBLE_EQ(a->m_pVertices[0].y, (-5500 + 1000) * s);
  // Index 9 is the first vertex of the third ring (5 + 4), and index 12 its last, which closes it
  // by repeating the first.
  EXPECT_DOUBLE_EQ(a->m_pVertices[9].x, (-4250 + 7000) * s);
  EXPECT_DOUBLE_EQ(a->m_pVertices[12].y, (-5500 + 7000) * s);
}

// Text position, rotation, flags, size and face each come from a different part of the old record,
// so one text is followed through all of them.
TEST_F(OldDocTest, RotatedTextLiesOnItsAnchor)
{
  ASSERT_TRUE(OpenVersion(2352)) << LastMessage();
  DL_Text* t = TextNamed(Layer(1)->GetDisplayList(), "Rotated");
  ASSERT_NE(t, nullptr);
  const double s = g_logPerInch / 1000.0;
  EXPECT_DOUBLE_EQ(t->m_anchor.x, (-4250 + 3500) * s);
  EXPECT_DOUBLE_EQ(t->m_anchor.y, (-5500 + 3100) * s);
  ASSERT_NE(t->m_pTransform, nullptr);
  // A rotation by 45 degrees about the anchor.
  EXPECT_NEAR(std::fabs(t->m_pTransform->m11), std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(std::fabs(t->m_pTransform->m12), std::sqrt(0.5), 1e-12);
  // Centred, vertically centred (bit 1 cleared, 0x0d set), bold kept.
  EXPECT_EQ(t->m_font.flags & 0x0FFF, 0x1d);
  // 12 points, times the scale the page was placed at (the larger of
  // 6000/8500 and 8000/11000), as for every text of the document.
  EXPECT_NEAR(t->m_font.height, 12.0 * 8000.0 / 11000.0, 1e-12);
  // Face 1 of the layer's face names.
  vkc::FONTITEM face;
  ASSERT_TRUE(doc->GetFontTable().Get(t->m_font.font, &face));
  EXPECT_STREQ(face.face, "Courier New");
}

// A label in a directory file either belongs to an object or stands alone. The first kind must be
// joined to its object in both directions, the second must end as a plain text without an owner.
TEST_F(OldDocTest, DirectoryFamilyLabelsAndLooseLabels)
{
  ASSERT_TRUE(OpenVersion(791)) << LastMessage();
  CDisplayList* list = Layer(0)->GetDisplayList();
  DL_Point* p = static_cast<DL_Point*>(OfKind(list, DOK_POINT)[0]);
  ASSERT_NE(p->GetPIDLabel(), nullptr);
  EXPECT_EQ(p->GetPIDLabel()->m_text, "P-7");
  // The link back to the object must be set along with the object's link to the label; one without
  // the other would leave the pair half joined.
  EXPECT_EQ(p->GetPIDLabel()->m_pOwner, p);
  EXPECT_EQ(p->m_marker.symbol, 12);  // symbol set 2
  DL_Text* loose = TextNamed(list, "Loose");
  ASSERT_NE(loose, nullptr);
  EXPECT_EQ(loose->m_kind, DOK_TEXT);
  EXPECT_EQ(loose->m_pOwner, nullptr);
  // Hollow texts get the background box.
  EXPECT_EQ(loose->m_font.flags & 0xF000, 0xF000);
}

// In version 10641 labels are stored apart from their objects and joined once the layer is read. A
// label that no object claims is kept as a text instead of being dropped.
TEST_F(OldDocTest, LinkedLabelsAreResolvedAndOrphansBecomeTexts)
{
  ASSERT_TRUE(OpenVersion(10641)) << LastMessage();
  CDisplayList* list = Layer(0)->GetDisplayList();
  DL_Area* a = static_cast<DL_Area*>(OfKind(list, DOK_AREA)[0]);
  ASSERT_NE(a->GetPIDLabel(), nullptr);
  EXPECT_EQ(a->GetPIDLabel()->m_text, "PID-A");
  // A claimed label keeps its kind DOK_PID, whereas the orphan below changes to DOK_TEXT.
  EXPECT_EQ(a->GetPIDLabel()->m_kind, DOK_PID);
  EXPECT_EQ(a->GetPIDLabel()->m_pOwner, a);
  DL_Text* orphan = TextNamed(list, "Orphan");
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->m_kind, DOK_TEXT);
  EXPECT_EQ(orphan->m_pOwner, nullptr);
}

// Goes through one object of each kind that the stream family stores and compares it with values
// the generator wrote. Lengths are multiplied by s on the way in; ratios, counts and flags are
// not.
TEST_F(OldDocTest, StreamObjectsKeepTheirStoredValues)
{
  ASSERT_TRUE(OpenVersion(10640)) << LastMessage();
  const double s = g_logPerInch / 1000.0;
  CDisplayList* list = Layer(0)->GetDisplayList();
  // A curve of one point becomes two equal points, with its line ends.
  DL_Curve* c = static_cast<DL_Curve*>(OfKind(list, DOK_CURVE)[0]);
  ASSERT_EQ(c->m_nVertices, 2);
  EXPECT_EQ(c->m_pVertices[0].x, c->m_pVertices[1].x);
  EXPECT_DOUBLE_EQ(c->m_pVertices[0].x, 100 * s);
  EXPECT_EQ(c->m_lineEnds.end, 2);
  EXPECT_DOUBLE_EQ(c->m_lineEnds.scale, 1.5);
  // The point's size scale is the stored size times the factor.
  DL_Point* p = static_cast<DL_Point*>(OfKind(list, DOK_POINT)[0]);
  EXPECT_DOUBLE_EQ(p->m_sizeScale, 2.0 * s);
  EXPECT_DOUBLE_EQ(p->m_position.y, -1500 * s);
  // The PID label follows its area in the stream.
  DL_Area* a = static_cast<DL_Area*>(OfKind(list, DOK_AREA)[0]);
  ASSERT_NE(a->GetPIDLabel(), nullptr);
  EXPECT_EQ(a->GetPIDLabel()->m_text, "PID-A");
  // The area of two rings.
  DL_Area* two = static_cast<DL_Area*>(OfKind(list, DOK_AREA)[1]);
  EXPECT_EQ(two->m_nRings, 2);
  // Both rings together; m_nVertices counts the whole area, not one ring.
  EXPECT_EQ(two->m_nVertices, 10);
  // The legend: the third item joined to the second, flags settled.
  DL_Legend* legend = static_cast<DL_Legend*>(OfKind(list, DOK_LEGEND)[0]);
  // The layer points to the very legend object that stands in its display list, not to a copy.
  EXPECT_EQ(Layer(0)->m_pLegend, legend);
  std::vector<DisplayObject*> items = Objects(legend->m_pItems);
  // Three items are stored and two remain, because the third is appended to the second after a
  // line break.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(static_cast<DL_Text*>(items[1])->m_text, "Legend\r\nSecond");
  EXPECT_EQ(legend->m_legendFlags & 0x01, 0);
  EXPECT_TRUE(legend->m_legendFlags & 0x10);
  EXPECT_TRUE(legend->m_legendFlags & 0x100);
  EXPECT_EQ(legend->m_format.digits, 3);
  // The layer's legend settings come from the legend.
  EXPECT_EQ(Layer(0)->m_legendProps.options, legend->m_legendFlags);
  EXPECT_EQ(Layer(0)->m_legendProps.numberFormat.digits, 3);
  EXPECT_EQ(Layer(0)->m_legendProps.sampleCount, 3);
  // The scale bar.
  DL_Scale* bar = static_cast<DL_Scale*>(OfKind(list, DOK_SCALE)[0]);
  EXPECT_EQ(bar->m_unitType, 14);
  EXPECT_EQ(bar->m_description, "Old scale");
  // This value counts map units per page unit, so it is divided by s where lengths are multiplied:
  // when page units get smaller, each covers less ground.
  EXPECT_DOUBLE_EQ(bar->m_unitsPerPageUnit, 2000.0 / s);
  EXPECT_EQ(bar->m_numCycles, 4);
  // The bitmap of 2 x 2 pixels with its option word, the metafile played.
  DL_Bitmap* bm = static_cast<DL_Bitmap*>(OfKind(list, DOK_BITMAP)[0]);
  EXPECT_EQ(bm->m_options, 3);
  EXPECT_EQ(bm->m_image.Info()->bmiHeader.biWidth, 2);
  DL_Metafile* mf = static_cast<DL_Metafile*>(OfKind(list, DOK_METAFILE)[0]);
  // An enhanced metafile has at least a header and an end record, so a count above 5 shows that
  // the old drawing records were really played into it.
  EXPECT_GT(GetEnhMetaFileRecordCount(mf->m_hPicture), 5u);
  EXPECT_DOUBLE_EQ(mf->m_frame.left, 1000 * s);
  // The text with its label flag.
  DL_Text* title = TextNamed(list, "Title");
  ASSERT_NE(title, nullptr);
  // Only the top bit is tested; the other label flags are left open.
  EXPECT_EQ(title->m_labelFlags & 0x8000, 0x8000);
  EXPECT_EQ(title->m_font.font, 1);
}

// The four factors of a transform are ratios and come over unchanged, a quarter turn here. Its two
// offsets are lengths and must be scaled by s, or the object would land in the wrong place.
TEST_F(OldDocTest, TransformsOfTheStream)
{
  ASSERT_TRUE(OpenVersion(16697)) << LastMessage();
  const double s = g_logPerInch / 1000.0;
  std::vector<DisplayObject*> areas = OfKind(Layer(1)->GetDisplayList(), DOK_AREA);
  ASSERT_EQ(areas.size(), 2u);
  ASSERT_NE(areas[0]->m_pTransform, nullptr);
  const CAffine2D& m = *areas[0]->m_pTransform;
  EXPECT_EQ(m.m11, 0.0);
  EXPECT_EQ(m.m12, 1.0);
  EXPECT_EQ(m.m21, -1.0);
  EXPECT_EQ(m.m22, 0.0);
  EXPECT_DOUBLE_EQ(m.dx, 10 * s);
  EXPECT_DOUBLE_EQ(m.dy, 20 * s);
  ASSERT_NE(areas[1]->m_pTransform, nullptr);
  EXPECT_TRUE(areas[1]->m_pTransform->IsIdentity());
}

TEST_F(OldDocTest, ThematicRecordsOfBothFamilies)
{
  ASSERT_TRUE(OpenVersion(10640)) << LastMessage();
  // The cast gives null if the layer got the record of another map type, so the ASSERT below
  // checks the type as well as the presence.
  auto* hatch = dynamic_cast<HatchMapData*>(Layer(0)->GetMapTypeData());
  ASSERT_NE(hatch, nullptr);
  EXPECT_EQ(hatch->numRanges, 6);
  EXPECT_EQ(hatch->numExtraClasses, 1);
  EXPECT_EQ(hatch->varColumn, 5);
  EXPECT_EQ(hatch->symbolWidth, 250);
  EXPECT_DOUBLE_EQ(hatch->Classes()[2].min, 20.0);
  // Six ranges and one extra class make seven entries, so index 6 is the extra class.
  EXPECT_EQ(hatch->Classes()[6].count, 7);
  auto* pie = dynamic_cast<PieMapData*>(Layer(1)->GetMapTypeData());
  ASSERT_NE(pie, nullptr);
  ASSERT_EQ(pie->numSlices, 3);
  // The slice sizes are halved.
  EXPECT_EQ(pie->Slices()[0].minRadius, 50);
  EXPECT_EQ(pie->Slices()[2].maxRadius, 150);
  EXPECT_EQ(pie->Slices()[1].column, 7);
  EXPECT_EQ(pie->offsetY, -20);
  EXPECT_DOUBLE_EQ(pie->font.height, 3.0);
}

// Writes each range code into the hatch block of a fresh copy of the file. 104, 105 and 106 become
// methods 0, 1 and 2; any other code, such as 107, leaves the method a new record starts with.
TEST_F(OldDocTest, HatchRangeCodesOfTheDirectoryFamily)
{
  struct Case {
    unsigned code;
    int method;
  };
  // Supplies the expected value for the unknown code, so the test stays right if the default
  // changes.
  HatchMapData defaults(1);
  const Case cases[] = {{104, 0}, {105, 1}, {106, 2}, {107, defaults.rangeType}};
  for (const Case& c : cases) {
    Bytes b = Fixture(791);
    // The code is a 16-bit word 3 bytes into block 1/100, the thematic block of the first layer.
    Put16(b, BlockOffset(b, 1, 100) + 3, c.code);
    CPlotDoc other;
    ASSERT_TRUE(OpenOldMapDocumentFromBytes(&other, b.data(), b.size(), "x.vkm")) << LastMessage();
    auto* hatch = dynamic_cast<HatchMapData*>(other.m_layers.GetFirstLayer()->GetMapTypeData());
    ASSERT_NE(hatch, nullptr);
    EXPECT_EQ(hatch->rangeType, c.method) << c.code;
    EXPECT_EQ(hatch->numRanges, 2);
  }
  // Opened again without changes, for the pie record: the fixture's own document has not been
  // loaded by the loop above.
  ASSERT_TRUE(OpenVersion(791));
  auto* pie = dynamic_cast<PieMapData*>(Layer(1)->GetMapTypeData());
  ASSERT_NE(pie, nullptr);
  EXPECT_EQ(pie->Slices()[0].minRadius, 20);
  EXPECT_EQ(pie->Slices()[0].maxRadius, 40);
}

// --- The thematic layers of both families (themes<version>.vkm) -------------------------

class ThemedVersion : public OldDocTest, public ::testing::WithParamInterface<int> {
 protected:
  // Uses the second set of fixtures, in which five layers each carry a different thematic map.
  bool OpenThemes() { return Open(ReadAll(FixtureDir() / ("themes" + std::to_string(GetParam()) + ".vkm"))); }
  bool FamilyA() const { return GetParam() < 10000; }
  // Gives the layer's record as type T, or null if there is no record or it is of another type.
  // Callers must check with ASSERT_NE before they use it.
  template <class T>
  T* Record(int layer)
  {
    EXPECT_NE(Layer(layer), nullptr);
    return Layer(layer) ? dynamic_cast<T*>(Layer(layer)->GetMapTypeData()) : nullptr;
  }
};

TEST_P(ThemedVersion, LayersGetTheRecordsOfTheirMapTypes)
{
  ASSERT_TRUE(OpenThemes()) << LastMessage();
  EXPECT_EQ(Messages(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Density", "Bars", "Symbols", "Prisms", "Pins"}));
  EXPECT_EQ(Layer(0)->GetMapType(), MAP_DENSITY);
  EXPECT_EQ(Layer(1)->GetMapType(), MAP_BAR);
  EXPECT_EQ(Layer(2)->GetMapType(), MAP_SYMBOL);
  EXPECT_EQ(Layer(3)->GetMapType(), MAP_PRISM);
  // The directory family carries no pin record: its pin layer is a base map.
  EXPECT_EQ(Layer(4)->GetMapType(), FamilyA() ? MAP_BASE : MAP_PIN);
  // Compares two truths at once: the record must be missing in the directory family and present in
  // the stream family.
  EXPECT_EQ(Layer(4)->GetMapTypeData() == nullptr, FamilyA());
  for (int i = 0; i < 4; ++i) {
    CDisplayList* list = Layer(i)->GetDisplayList();
    ASSERT_EQ(OfKind(list, DOK_AREA).size(), 4u) << i;
    // Labels are matched to their areas and not merely counted: the third area must carry the
    // third label.
    EXPECT_EQ(static_cast<DL_Area*>(OfKind(list, DOK_AREA)[2])->GetPIDLabel()->m_text, "A3") << i;
  }
  EXPECT_EQ(OfKind(Layer(4)->GetDisplayList(), DOK_POINT).size(), 3u);
  EXPECT_EQ(Layer(0)->m_idColumn, 0);
  // The path of the older machine is kept letter for letter. Where the file really lies is worked
  // out later, when the layer's data is linked.
  EXPECT_STREQ(Layer(0)->m_dataPath, "C:\\OLDMAPS\\themes.dat");
}

// The two families store different dot limits, 200 and 40, but the same sample otherwise, so a
// field read from a wrong offset shows up in one family or the other.
TEST_P(ThemedVersion, DotDensity)
{
  ASSERT_TRUE(OpenThemes()) << LastMessage();
  auto* r = Record<DensityMapData>(0);
  ASSERT_NE(r, nullptr);
  // Stream: flags byte 0 (1); directory: always 1.
  EXPECT_EQ(r->flags, 1);
  EXPECT_EQ(r->varColumn, 1);
  EXPECT_EQ(r->maxDots, FamilyA() ? 200 : 40);
  EXPECT_DOUBLE_EQ(r->dotValue, 2.5);
  EXPECT_EQ(r->dotSum, 1000);
  EXPECT_EQ(r->dotSymbol.font, -1);
  EXPECT_EQ(r->dotSymbol.symbol, 12);
  EXPECT_DOUBLE_EQ(r->dotSymbol.size, 60.0);
  EXPECT_EQ(r->dotSymbol.fillColor, 0x0000FFu);
  EXPECT_EQ(r->dotSymbol.lineColor, 0x000080u);
}

// Besides the stored fields this checks those an old bar record lacks, such as the base line and
// the side fill of the 3D bars, which must get fixed defaults.
TEST_P(ThemedVersion, Bars)
{
  ASSERT_TRUE(OpenThemes()) << LastMessage();
  auto* r = Record<BarMapData>(1);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(r->numBars, 2);
  EXPECT_EQ(r->flags, 2);
  EXPECT_DOUBLE_EQ(r->rangeMin, 0.0);
  EXPECT_DOUBLE_EQ(r->rangeMax, FamilyA() ? 0.0 : 50.0);
  EXPECT_EQ(r->offsetType, 0);
  EXPECT_EQ(r->offsetX, 15);
  EXPECT_EQ(r->offsetY, -25);
  EXPECT_EQ(r->outline.color, 0u);
  EXPECT_EQ(r->baseline.width, 0);
  // 11776947 is 0xB3B3B3, a light grey with all three parts at 179.
  EXPECT_EQ(r->baselineFill.fgColor, 11776947u);
  EXPECT_EQ(r->sideFill3D.fgColor, 11776947u);
  EXPECT_EQ(r->sideFill3D.bgColor, 0xFFFFFFu);
  EXPECT_EQ(r->sideFill3D.pattern, -2);
  const COLORREF colors[2] = {0xFF0000, 0x00C000};
  for (int i = 0; i < 2; ++i) {
    const BarClass& b = r->Bars()[i];
    EXPECT_EQ(b.column, 1 + i);
    EXPECT_EQ(b.width, 120);
    EXPECT_EQ(b.minHeight, 50);
    EXPECT_EQ(b.maxHeight, 500);
    EXPECT_DOUBLE_EQ(b.dataMin, 0.0);
    EXPECT_DOUBLE_EQ(b.dataMax, 50.0);
    EXPECT_DOUBLE_EQ(b.dataExtra, 0.0);
    EXPECT_DOUBLE_EQ(b.baseValue, 0.0);
    EXPECT_EQ(b.thickness, 50);
    // The directory family's pattern code 1 is solid with the colours
    // exchanged.
    EXPECT_EQ(b.fill.fgColor, colors[i]);
    EXPECT_EQ(b.fill.bgColor, 0xFFFFFFu);
    EXPECT_EQ(b.fill.pattern, -2);
  }
}

// Position, size and limits are shared by both families; only the size of the sample symbol
// differs between the fixtures.
TEST_P(ThemedVersion, ProportionalSymbols)
{
  ASSERT_TRUE(OpenThemes()) << LastMessage();
  auto* r = Record<SymbolMapData>(2);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->variable.column, 1);
  // Stream: bit 1 of the flags moves to the variable's options.
  EXPECT_EQ(r->variable.options, 1);
  EXPECT_EQ(r->flags, 1);
  EXPECT_EQ(r->minSize, 150);
  EXPECT_EQ(r->maxSize, 450);
  EXPECT_DOUBLE_EQ(r->variable.userMin, 0.0);
  EXPECT_DOUBLE_EQ(r->variable.userMax, 40.0);
  EXPECT_EQ(r->originX, 50);
  EXPECT_EQ(r->originY, 40);
  EXPECT_EQ(r->offsetType, 5);
  EXPECT_EQ(r->offsetX, -5);
  EXPECT_EQ(r->offsetY, -7);
  EXPECT_EQ(r->symbol.font, -1);
  EXPECT_EQ(r->symbol.symbol, 12);
  EXPECT_DOUBLE_EQ(r->symbol.size, FamilyA() ? 10.0 : 300.0);
  EXPECT_EQ(r->symbol.fillColor, 0x00A000u);
  EXPECT_EQ(r->symbol.lineColor, 0x004000u);
}

// Mixes stored values (heights, angles, column) with those fixed for every old prism map, such as
// the light, the material and the two-colour scale. Both families must end with the same record.
TEST_P(ThemedVersion, Prisms)
{
  ASSERT_TRUE(OpenThemes()) << LastMessage();
  auto* r = Record<PrismMapData>(3);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->variable.column, 1);
  EXPECT_EQ(r->variable.options, 1);
  EXPECT_EQ(r->zMin, 200);
  EXPECT_EQ(r->zMax, 1200);
  EXPECT_EQ(r->rotation, 30);
  EXPECT_EQ(r->tilt, 40);
  EXPECT_EQ(r->distance, 5);  // 3 raised to the least distance
  EXPECT_DOUBLE_EQ(r->horzLight, -45.0);
  EXPECT_DOUBLE_EQ(r->vertLight, 65.0);
  EXPECT_EQ(r->materialColor1, 0xFFFFFFu);
  EXPECT_EQ(r->materialColor2, 0xFFFFFFu);
  EXPECT_EQ(r->materialFlags, 12);
  EXPECT_EQ(r->materialValue1, 0xff0000);
  EXPECT_EQ(r->materialValue3, 0xff0000);
  EXPECT_DOUBLE_EQ(r->materialValue4, 80.0);
  EXPECT_DOUBLE_EQ(r->materialValue5, 80.0);
  EXPECT_EQ(r->colorMethod, 2);
  EXPECT_EQ(r->texture.flags, 4);
  EXPECT_EQ(r->texture.pattern.pattern, -2);
  EXPECT_EQ(r->colorClasses.colorColumn, 3);
  EXPECT_EQ(r->colorClasses.classMethod, 2);
  // No classes are set up, yet the colour scale has its two end nodes: blue (0xff0000) and red
  // (255).
  EXPECT_EQ(r->colorClasses.numClasses, 0);
  ASSERT_EQ(r->colorClasses.classColors.GetCount(), 2);
  EXPECT_EQ(r->colorClasses.classColors.GetNodes()[0].color, 0xff0000u);
  EXPECT_EQ(r->colorClasses.classColors.GetNodes()[1].color, 255u);
}

// The directory family keeps no pin record (its pin layer is a base map,
// LayersGetTheRecordsOfTheirMapTypes).
class ThemedStream : public ThemedVersion {};

// The pin map has no thematic block of its own; its fields are gathered from the stream's layer
// record, and those without a source there get defaults.
TEST_P(ThemedStream, PinsTakeTheirRecordFromTheLayerRecord)
{
  ASSERT_TRUE(OpenThemes()) << LastMessage();
  auto* r = Record<PinMapData>(4);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flags, 1);
  EXPECT_EQ(r->varColumn, 0);
  EXPECT_EQ(r->labelColumn, 3);
  EXPECT_EQ(r->xColumn, 4);
  EXPECT_EQ(r->yColumn, 5);
  EXPECT_EQ(r->symbolColumn, -1);
  EXPECT_EQ(r->frequency, 1);
  EXPECT_EQ(r->labelAngle, 0);
  EXPECT_EQ(r->offsetType, 2);
  EXPECT_EQ(r->offsetX, 30);
  EXPECT_EQ(r->offsetY, -40);
  EXPECT_DOUBLE_EQ(r->font.height, 9.0);
  EXPECT_EQ(r->font.color, 0x800000u);
  EXPECT_EQ(r->append, 1);
  EXPECT_EQ(r->pinMethod, 0);
  EXPECT_DOUBLE_EQ(r->sdIncrement, 1.0);
  EXPECT_EQ(r->classMethod, 2);
  // One class must exist before classes[0] is read below. It carries the marker of the whole
  // layer.
  ASSERT_EQ(r->numClasses, 1);
  EXPECT_EQ(r->classes[0].marker.symbol, 12);
  EXPECT_DOUBLE_EQ(r->classes[0].marker.size, 200.0);
  EXPECT_EQ(r->classes[0].marker.fillColor, 0xFF00FFu);
  EXPECT_EQ(r->classes[0].count, 0);
  // The document's latitude/longitude system.
  EXPECT_EQ(r->projection.params.type, 0);
  EXPECT_EQ(r->locMethod, 0);
}

// Posted data hangs on a layer beside its thematic record, so it is there in the directory family
// too, where the pin layer is a base map.
TEST_P(ThemedVersion, PostedDataOfThePins)
{
  ASSERT_TRUE(OpenThemes()) << LastMessage();
  // The slot is the address of the layer's pointer. The pointer itself is null for a layer without
  // posted data, which the loop at the end checks for the other four layers.
  const PostSettings* post = *Layer(4)->PostSettingsSlot();
  ASSERT_NE(post, nullptr);
  ASSERT_EQ(post->GetCount(), 1);
  const PostVariable& v = post->Variables()[0];
  EXPECT_EQ(v.flags, 0);
  EXPECT_EQ(v.column, 2);
  EXPECT_EQ(v.postType, 0);
  EXPECT_EQ(v.xColumn, 0);
  EXPECT_EQ(v.yColumn, 0);
  EXPECT_EQ(v.offsetType, 4);
  EXPECT_EQ(v.offsetX, 0);
  EXPECT_EQ(v.offsetY, -150);
  EXPECT_DOUBLE_EQ(v.font.height, 10.0);
  EXPECT_EQ(v.font.color, 0x0000C0u);
  EXPECT_EQ(v.font.bkColor, 0xFFFFFFu);
  EXPECT_EQ(v.font.flags, 1);  // centred
  vkc::FONTITEM face;
  ASSERT_TRUE(doc->GetFontTable().Get(v.font.font, &face));
  // The stream family names the first face of its table; the directory
  // family face 1 of the layer's names.
  EXPECT_STREQ(face.face, FamilyA() ? "Courier New" : "Arial");
  if (!FamilyA()) {
    EXPECT_EQ(v.labelFormat.digits, 1);
    EXPECT_STREQ(v.labelFormat.suffix, " t");
  }
  // No other layer has posted data.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(*Layer(i)->PostSettingsSlot(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(OldDocs, ThemedVersion, ::testing::Values(791, 2352, 4135, 10640, 10641, 16697));
// Stream versions only: the directory family has no pin record to test.
INSTANTIATE_TEST_SUITE_P(OldDocs, ThemedStream, ::testing::Values(10640, 10641, 16697));

// The branches of the old records that the fixtures do not take.
TEST_F(OldDocTest, ThematicBranchesAsATable)
{
  // Each row describes a thematic block of size bytes, all zero. fill writes the few fields that
  // steer the conversion down one branch, and check looks at the result.
  struct Case {
    const char* name;
    bool familyA;
    WORD mapType;
    size_t size;
    std::function<void(Bytes&)> fill;
    std::function<void(MapTypeData*)> check;
  };
  const Case cases[] = {
      {"stream dots without pattern: symbol 11; invisible outline: the dot colour", false, MAP_DENSITY, 49,
       [](Bytes& b) {
         // In this block the dot colour is at 1, the pattern at 11, the outline colour at 17 and
         // the outline style at 21. Style 5 is the invisible pen, so the outline colour 0x00FF00
         // must be ignored and the dot colour used in its place.
         Put32(b, 1, 0x0000FF);
         Put16(b, 11, 0xFFFF);
         Put32(b, 17, 0x00FF00);
         Put16(b, 21, 5);
       },
       [](MapTypeData* m) {
         auto* r = dynamic_cast<DensityMapData*>(m);
         // Inside a lambda ASSERT leaves the lambda alone; the loop goes on to the next row.
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->dotSymbol.symbol, 11);
         EXPECT_EQ(r->dotSymbol.lineColor, 0x0000FFu);
       }},
      {"directory dots without pattern: symbol 11; invisible outline", true, MAP_DENSITY, 38,
       [](Bytes& b) {
         // The directory block has the same fields at other places: dot colour at 4, outline
         // colour at 12 and outline style at 22.
         Put32(b, 4, 0x00FF00);
         Put32(b, 12, 0x123456);
         Put16(b, 22, 5);
       },
       [](MapTypeData* m) {
         auto* r = dynamic_cast<DensityMapData*>(m);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->dotSymbol.symbol, 11);
         EXPECT_EQ(r->dotSymbol.lineColor, 0x00FF00u);
       }},
      {"stream symbols without user limits", false, MAP_SYMBOL, 61, [](Bytes& b) { b[4] = 0x05; },
       [](MapTypeData* m) {
         auto* r = dynamic_cast<SymbolMapData*>(m);
         ASSERT_NE(r, nullptr);
         // 0x05 has bits 0 and 2 set and bit 1 clear. Bit 1 is the one that moves to the
         // variable's options, so these stay 0 and the flags keep their value.
         EXPECT_EQ(r->variable.options, 0);
         EXPECT_EQ(r->flags, 0x05);
       }},
      {"directory symbol sets", true, MAP_SYMBOL, 62, [](Bytes& b) { b[3] = 5; },
       [](MapTypeData* m) { EXPECT_EQ(dynamic_cast<SymbolMapData*>(m)->symbol.symbol, 6); }},
      {"stream prism without the global bit, far away", false, MAP_PRISM, 17,
       [](Bytes& b) {
         // Fills two words at once: 10 at offset 8 is the tilt and 60 at offset 10 the distance.
         // 60 is above the least distance of 5, so it is taken as stored.
         Put32(b, 8, (60u << 16) | 10u);
         b[12] = 0;
       },
       [](MapTypeData* m) {
         auto* r = dynamic_cast<PrismMapData*>(m);
         ASSERT_NE(r, nullptr);
         EXPECT_EQ(r->variable.options, 0);
         EXPECT_EQ(r->distance, 60);
         EXPECT_EQ(r->tilt, 10);
       }},
      {"short stream bar block: no bars", false, MAP_BAR, 20, [](Bytes&) {},
       [](MapTypeData* m) { EXPECT_EQ(dynamic_cast<BarMapData*>(m)->numBars, 0); }},
      {"directory flow records are not converted", true, MAP_FLOW, 40, [](Bytes&) {},
       [](MapTypeData* m) { EXPECT_EQ(m, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    olddoc::LoadState st;
    st.doc = doc.get();
    st.familyA = c.familyA;
    Bytes raw(c.size, 0);
    c.fill(raw);
    // The conversion also takes the layer record, which is 939 bytes long in these versions. Zeros
    // suffice, as no row here depends on it.
    Bytes layer(939, 0);
    // The conversion hands over ownership of a new record, or null when it has none for the map
    // type, as in the last row. The unique_ptr frees it either way.
    std::unique_ptr<MapTypeData> r(
        olddoc::ConvertOldThematic(st, c.mapType, olddoc::Bytes(raw), olddoc::Bytes(layer)));
    c.check(r.get());
  }
}

TEST_F(OldDocTest, PostedDataOfTheDirectoryFamilyAsATable)
{
  // Each row changes one field of an otherwise zero record and checks the one member that depends
  // on it.
  struct Case {
    const char* name;
    std::function<void(Bytes&)> fill;
    std::function<void(const PostVariable&)> check;
  };
  // Offsets are written as 2 plus the place in the record, since a 16-bit count stands before the
  // first record. In the alignment row 0x00F3 loses its low part 3 and keeps 0x00F0.
  const Case cases[] = {
      {"kind 103 posts at the data coordinates", [](Bytes& b) { Put16(b, 2 + 4, 103); },
       [](const PostVariable& v) { EXPECT_EQ(v.postType, 1); }},
      {"the column is signed", [](Bytes& b) { Put16(b, 2 + 2, 0xFFFF); },
       [](const PostVariable& v) { EXPECT_EQ(v.column, -1); }},
      {"hollow texts get the background box", [](Bytes& b) { Put16(b, 2 + 60, 2); },
       [](const PostVariable& v) { EXPECT_EQ(v.font.flags & 0xF000, 0xF000); }},
      {"alignment 3 is dropped, the styles kept", [](Bytes& b) { Put16(b, 2 + 37, 0x00F3); },
       [](const PostVariable& v) { EXPECT_EQ(v.font.flags, 0x00F0); }},
      {"a face past the names is the first face", [](Bytes& b) { b[2 + 39] = 9; },
       [](const PostVariable& v) { EXPECT_EQ(v.font.font, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    olddoc::LoadState st;
    st.doc = doc.get();
    st.familyA = true;
    // Room for the count and exactly one record of 66 bytes.
    Bytes raw(2 + 66, 0);
    Put16(raw, 0, 1);
    c.fill(raw);
    // Posted data has its own function for freeing it, so the pointer carries that one instead of
    // the default delete.
    std::unique_ptr<PostSettings, void (*)(PostSettings*)> post(
        olddoc::ConvertOldPosting(st, olddoc::Bytes(raw), {"Arial"}), DestroyPostSettings);
    ASSERT_NE(post, nullptr);
    ASSERT_EQ(post->GetCount(), 1);
    c.check(post->Variables()[0]);
  }
  // Twenty-one variables, or more than the block holds, are refused.
  for (unsigned n : {21u, 2u}) {
    olddoc::LoadState st;
    st.doc = doc.get();
    // Here the count takes 4 bytes and a record 177, with room for one. A count of 2 therefore
    // asks for more than is there, and 21 is above the limit on variables.
    Bytes raw(4 + 177, 0);
    Put32(raw, 0, n);
    EXPECT_THROW(olddoc::ConvertOldPosting(st, olddoc::Bytes(raw), {}), olddoc::LoadFailure) << n;
  }
}

TEST_F(OldDocTest, CountsBeyondTheThematicBlockAreRefused)
{
  // size is the fixed part plus the records really present, for example 63 + 48 for one stream
  // bar. In the row with 1001 slices the block holds them all, so it is the limit on slices and
  // not the block's length that must refuse it.
  struct Case {
    bool familyA;
    WORD mapType;
    size_t size;
    size_t countAt;
    unsigned count;
  };
  // Two bars named, one there; a thousand and one slices.
  const Case cases[] = {{false, MAP_BAR, 63 + 48, 1, 2}, {true, MAP_BAR, 42 + 36, 0, 2},
                        {false, MAP_PIE, 71 + 20 * 1001, 1, 1001}, {true, MAP_PIE, 62 + 14, 0, 3}};
  for (const Case& c : cases) {
    olddoc::LoadState st;
    st.doc = doc.get();
    st.familyA = c.familyA;
    Bytes raw(c.size, 0);
    // The directory family stores counts in 16 bits, the stream family in 32.
    if (c.familyA)
      Put16(raw, c.countAt, c.count);
    else
      Put32(raw, c.countAt, c.count);
    try {
      // Should the conversion wrongly succeed, its record is freed before the failure is noted.
      delete olddoc::ConvertOldThematic(st, c.mapType, olddoc::Bytes(raw), olddoc::Bytes(Bytes(939, 0)));
      ADD_FAILURE() << "accepted " << c.count;
    } catch (const olddoc::LoadFailure& f) {
      // The failure must carry this message number; an exception of another type would not be
      // caught here and would fail the test.
      EXPECT_EQ(f.id, 5017);
    }
  }
}

// A data path of the older machine is looked for beside the document.
TEST_F(OldDocTest, DataFilesAreFoundInTheDocumentsFolder)
{
  const std::string folder = dir;
  std::ofstream(fs::path(folder) / "themes.dat") << "ID\r\n";
  // Both separators must be understood: the stored path uses backslashes, which are ordinary
  // characters in a file name on this system, so the last part has to be split off by hand.
  EXPECT_EQ(DataFileInFolder("C:\\OLDMAPS\\themes.dat", folder.c_str()), (fs::path(folder) / "themes.dat").string());
  EXPECT_EQ(DataFileInFolder("/elsewhere/themes.dat", folder.c_str()), (fs::path(folder) / "themes.dat").string());
  EXPECT_EQ(DataFileInFolder("themes.dat", folder.c_str()), (fs::path(folder) / "themes.dat").string());
  // Not there either: the stored path stays.
  EXPECT_EQ(DataFileInFolder("C:\\OLDMAPS\\other.dat", folder.c_str()), "C:\\OLDMAPS\\other.dat");
  // A stored path that names a file is kept.
  const std::string here = (fs::path(folder) / "themes.dat").string();
  // A path that already names a file wins before the folder is looked at, which is why a folder
  // that does not exist does no harm here.
  EXPECT_EQ(DataFileInFolder(here.c_str(), "/nonexistent"), here);
  static std::string linked;
  // The services are shared by the whole process and TearDown above puts back only the document
  // file hooks, so the test saves and restores them itself.
  PlotLayerServices saved = GetPlotLayerServices();
  GetPlotLayerServices().linkDataFile = [](PlotLayer*, const char* path, const char*, bool) {
    linked = path;
    return true;
  };
  PlotLayer layer;
  std::snprintf(layer.m_dataPath, sizeof layer.m_dataPath, "%s", "C:\\OLDMAPS\\themes.dat");
  // EXPECT and not ASSERT, so that the services are put back even when the link fails.
  EXPECT_TRUE(EnsureLayerDataLinked(&layer, folder.c_str()));
  GetPlotLayerServices() = saved;
  EXPECT_EQ(linked, here);
}

// A layer that already holds a worksheet keeps it when the worksheet came
// from the file the layer names (the letter case aside); one read from
// another file is replaced by the layer's file. Nothing of it is journaled.
TEST_F(OldDocTest, ALayersWorksheetFromAnotherFileIsLinkedAgain)
{
  // worksheetPath is where the layer's present worksheet came from, empty if unknown; linksAgain
  // says whether the layer's own file must be linked in its place.
  struct Case {
    const char* worksheetPath;
    bool linksAgain;
  };
  const Case cases[] = {{"/maps/themes.dat", false}, {"/MAPS/Themes.DAT", false}, {"/maps/other.dat", true},
                        {"", true}};
  // Statics, because the service lambdas below capture nothing and still have to exchange values
  // with the loop.
  static std::string worksheetPath, linked;
  static bool suspended = false;
  PlotLayerServices saved = GetPlotLayerServices();
  // The worksheet in this test is not a real one, so nothing may try to release it.
  GetPlotLayerServices().releaseWorksheet = nullptr;
  GetPlotLayerServices().linkedDataPath = [](const PlotLayer*, char* out, int size) {
    std::snprintf(out, static_cast<size_t>(size), "%s", worksheetPath.c_str());
  };
  GetPlotLayerServices().linkDataFile = [](PlotLayer*, const char* path, const char*, bool) {
    linked = path;
    // Notes the state at the moment of linking. Recording of undo steps must be off then, or
    // opening a document would leave steps that the user did not make.
    suspended = IsUndoRecordingSuspended();
    return true;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.worksheetPath);
    worksheetPath = c.worksheetPath;
    linked.clear();
    suspended = false;
    PlotLayer layer;
    std::snprintf(layer.m_dataPath, sizeof layer.m_dataPath, "%s", "/maps/themes.dat");
    int stand = 0;  // stands for the layer's worksheet: only its presence counts here
    // The pointer is good for a test against null only; reading through it would read past a
    // single int.
    layer.m_pWorksheet = reinterpret_cast<LXWksDoc*>(&stand);
    EXPECT_TRUE(EnsureLayerDataLinked(&layer, nullptr));
    // Cleared before the layer is destroyed at the end of the loop body, so that its destructor
    // does not meet the address of a local variable.
    layer.m_pWorksheet = nullptr;
    EXPECT_EQ(linked, c.linksAgain ? "/maps/themes.dat" : "");
    // Stays false where nothing was linked, because the flag is set in the link service alone.
    EXPECT_EQ(suspended, c.linksAgain);
  }
  GetPlotLayerServices() = saved;
}

// A first layer that names itself as the next counts as the end of the chain and loads as a single
// layer. This differs from the damaged case below, where the second layer names itself and the
// file is refused.
TEST_F(OldDocTest, OneLayerWhoseNextIsItselfLoadsOnce)
{
  Bytes b = Fixture(2352);
  // The first layer's next identifier (short form, offset 471) is its own.
  Put16(b, BlockOffset(b, 0, 10) + 471, 10);
  ASSERT_TRUE(Open(b)) << LastMessage();
  EXPECT_EQ(Names().size(), 1u);
}

// A thematic layer whose map cannot be rebuilt (its data gone) is a base
// map with neither record nor legend.
TEST_F(OldDocTest, AFailedRebuildLeavesABaseMapWithoutLegend)
{
  // hadLegend tells whether the layer has a legend when its map can be rebuilt; the last check
  // needs it to work out how many objects must be left.
  struct Case {
    const char* file;
    int mapType;
    int layer;
    bool hadLegend;
  };
  const Case cases[] = {{"old10640", MAP_HATCH, 0, true}, {"old791", MAP_HATCH, 0, false},
                        {"themes10640", MAP_PIN, 4, false}, {"themes16697", MAP_PIN, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes b = ReadAll(FixtureDir() / (std::string(c.file) + ".vkm"));
    // Opens the same bytes into a given document and returns the layer of the row. It is called
    // twice, once with the normal map type entries for comparison and once with the failing ones.
    auto open = [&](CPlotDoc& into) {
      CurrentDocScope current(&into, nullptr);
      EXPECT_TRUE(OpenOldMapDocumentFromBytes(&into, b.data(), b.size(), "x.vkm")) << LastMessage();
      POSITION pos = into.m_layers.GetHeadPosition();
      PlotLayer* layer = nullptr;
      for (int k = 0; k <= c.layer && pos; ++k)
        layer = into.m_layers.GetNextLayer(pos);
      return layer;
    };
    CPlotDoc kept;
    PlotLayer* before = open(kept);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetMapType(), c.mapType);
    EXPECT_EQ(OfKind(before->GetDisplayList(), DOK_LEGEND).size(), c.hadLegend ? 1u : 0u);
    // An edit entry that reports failure stands for a map whose data is gone, so the test needs no
    // missing file.
    MapTypeEntries failing;
    failing.edit = [](bool, PlotLayer*, const char*) { return false; };
    const MapTypeEntries old = SetMapTypeEntries(c.mapType, failing);
    CPlotDoc other;
    PlotLayer* layer = open(other);
    // Put back before the first ASSERT, since a failed ASSERT would leave the test and the failing
    // entry would stay in force for later tests.
    SetMapTypeEntries(c.mapType, old);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetMapType(), MAP_BASE);
    EXPECT_EQ(layer->GetMapTypeData(), nullptr);
    EXPECT_EQ(layer->m_pLegend, nullptr);
    EXPECT_TRUE(OfKind(layer->GetDisplayList(), DOK_LEGEND).empty());
    // The layer's other objects stay.
    EXPECT_EQ(Objects(layer->GetDisplayList()).size() + (c.hadLegend ? 1 : 0),
              Objects(before->GetDisplayList()).size());
  }
}

// Labels of the linked stream that no object claims are texts, and the
// Object Manager lists the layer again; without them it is not asked to.
// Either way it is refreshed once more when the document is read whole.
TEST_F(OldDocTest, OrphanLabelsRefreshTheObjectManager)
{
  // refreshes is the total per open: one for the finished document, and one more only where orphan
  // labels were turned into texts.
  struct Case {
    const char* file;
    int refreshes;
  };
  for (const Case& c : {Case{"old10641", 2}, Case{"old10640", 1}, Case{"themes10641", 1}}) {
    SCOPED_TRACE(c.file);
    // The counter adds up over opens, so it starts afresh for each file.
    docUi.objectManagerRefreshes = 0;
    ASSERT_TRUE(Open(ReadAll(FixtureDir() / (std::string(c.file) + ".vkm")))) << LastMessage();
    EXPECT_EQ(docUi.objectManagerRefreshes, c.refreshes);
  }
}

// --- Damaged files --------------------------------------------------------------------

struct BadCase {
  // One way to spoil a good fixture: damage changes the bytes in place, and message is a part of
  // the text that must then be shown.
  const char* name;
  int version;
  std::function<void(Bytes&)> damage;
  const char* message;
};

// Adds nothing to its base; it groups the tests for refused files under a name of their own.
class DamagedFiles : public OldDocTest {};

// Each row spoils one field of a valid file, so the refusal can have no other cause. Whatever
// stage of loading finds the fault, the outcome must be the same: one dialog and a document
// without layers.
TEST_F(DamagedFiles, EachGivesOneMessageAndNoDocument)
{
  // Turns a record's index in the .bounds file into its file offset. As used here, 1 is the
  // settings, 3 to 5 are the line style, pattern and font tables, 6 the first layer record and 8
  // the first object. Adding a record to the generator shifts these numbers.
  auto streamBound = [](int version, size_t index) { return Bounds("old", version)[index]; };
  const BadCase cases[] = {
      {"line-style magic", 10640, [&](Bytes& b) { Put16(b, streamBound(10640, 3), 1); }, "File is corrupted"},
      {"fill-pattern magic", 10640, [&](Bytes& b) { Put16(b, streamBound(10640, 4), 1); }, "File is corrupted"},
      {"font magic", 10641, [&](Bytes& b) { Put16(b, streamBound(10641, 5), 1); }, "File is corrupted"},
      {"settings of 1823 bytes", 16697, [&](Bytes& b) { Put16(b, streamBound(16697, 1), 1823); },
       "Internal Error"},
      {"layer record of 940 bytes", 10640, [&](Bytes& b) { Put16(b, streamBound(10640, 6), 940); },
       "Internal Error"},
      {"settings of no bytes", 10640, [&](Bytes& b) { Put16(b, streamBound(10640, 1), 0); },
       "File is corrupted"},
      {"missing directory block", 791,
       [](Bytes& b) {
         size_t e;
         BlockOffset(b, 1, 200, &e);
         // Renames the object block in the directory, so the layer that refers to 1/200 no longer
         // finds it. The block itself stays intact.
         Put16(b, e + 2, 999);
       },
       "Internal Error"},
      {"block beyond the file", 4135,
       [](Bytes& b) {
         size_t e;
         BlockOffset(b, 1, 100, &e);
         // The entry's size field, at 8, now claims far more bytes than the file has.
         Put32(b, e + 8, 0x7FFFFFF);
       },
       "File is corrupted"},
      {"layer chain in a circle", 2352,
       [](Bytes& b) { Put16(b, BlockOffset(b, 0, 11) + 471, 11); }, "File is corrupted"},
      {"object chain in a circle", 791,
       [](Bytes& b) {
         // The curve (second record) points back to the first record.
         size_t seg = BlockOffset(b, 1, 200);
         // Object references are offsets from the start of the segment, not of the file, hence seg
         // + first. The layer record holds the first one, at 243 in version 791 and at 235 in 2352
         // and 4135, and every object record begins with the offset of the next.
         unsigned first = Get32(b, BlockOffset(b, 0, 10) + 243);
         unsigned second = Get32(b, seg + first);
         Put32(b, seg + second, first);
       },
       "File is corrupted"},
      {"object chain in a circle after the first", 4135,
       [](Bytes& b) {
         // The third record points back to the second.
         size_t seg = BlockOffset(b, 1, 200);
         // This circle does not pass through the first record, so a check that only compares with
         // the start of the chain would not find it and the load would not end.
         unsigned first = Get32(b, BlockOffset(b, 0, 10) + 235);
         unsigned second = Get32(b, seg + first);
         unsigned third = Get32(b, seg + second);
         Put32(b, seg + third, second);
       },
       "File is corrupted"},
      {"stream layer chain in a circle after the first", 10640,
       [](Bytes& b) {
         // The second layer record (named "Pies") names itself as the next.
         const std::string name = "Pies";
         // The record is found by its name because the layer's place in the stream depends on the
         // objects before it. The identifier of the next layer stands 8 bytes before the name.
         auto at = std::search(b.begin(), b.end(), name.begin(), name.end());
         ASSERT_NE(at, b.end());
         Put32(b, static_cast<size_t>(at - b.begin()) - 8, 2);
       },
       "File is corrupted"},
      {"object reference outside its segment", 4135,
       [](Bytes& b) { Put32(b, BlockOffset(b, 0, 10) + 235, 0x0000FFF0); }, "File is corrupted"},
      {"vertex count outside its segment", 2352,
       [](Bytes& b) {
         size_t seg = BlockOffset(b, 1, 200);
         unsigned first = Get32(b, BlockOffset(b, 0, 10) + 235);
         // The vertex count is a word 27 bytes into the object record; 30000 vertices reach far
         // past the end of the segment.
         Put16(b, seg + first + 27, 30000);
       },
       "File is corrupted"},
      {"bitmap header larger than its data", 10640,
       [&](Bytes& b) {
         // biHeight of the 2 x 2 bitmap (55-byte header and a size word first).
         size_t at = streamBound(10640, 19) + 1 + 55 + 4 + 8;
         // Bitmap rows are padded to 4 bytes, so 4000 rows need at least 16000 bytes, far more
         // than the 2 x 2 image holds. The 8 in the offset skips biSize and biWidth.
         Put32(b, at, 4000);
       },
       "Unable to convert old style bitmap"},
      {"old bitmap rows larger than its data", 791,
       [](Bytes& b) { Put16(b, BlockOffset(b, 1, 300) + 4, 900); }, "Unable to convert old style bitmap"},
      {"metafile records beyond their data", 10641,
       [&](Bytes& b) {
         // Skips the object's type byte, its 53-byte header, the size word and the 18-byte
         // metafile header, which leads to the size of the first record. That size counts 16-bit
         // words, so 0x10000 asks for 131072 bytes.
         size_t at = streamBound(10641, 22) + 1 + 53 + 4 + 18;
         Put32(b, at, 0x10000);
       },
       "File is corrupted"},
      {"object type 0", 10640, [&](Bytes& b) { b[streamBound(10640, 8)] = 0; }, "File is corrupted"},
      {"unknown object type in the linked stream", 10641, [&](Bytes& b) { b[streamBound(10641, 8)] = 40; },
       "File is corrupted"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = Fixture(c.version);
    c.damage(b);
    ui.dialogs.clear();
    // A new document for each row, so nothing left by one failed open can help or hinder the next.
    CPlotDoc other;
    EXPECT_FALSE(OpenOldMapDocumentFromBytes(&other, b.data(), b.size(), "bad.vkm"));
    ASSERT_EQ(Messages(), 1);
    EXPECT_NE(LastMessage().find(c.message), std::string::npos) << LastMessage();
    EXPECT_EQ(other.m_layers.GetCount(), 0);
  }
}

// Cuts both sets of fixtures at each record boundary and one byte after it: at the boundary a
// whole record is missing, one byte later a record has just begun.
TEST_F(DamagedFiles, TruncationAtEveryRecordBoundary)
{
  for (const char* name : {"old", "themes"}) {
    for (int version : {791, 2352, 4135, 10640, 10641, 16697}) {
      Bytes whole = ReadAll(FixtureDir() / (name + std::to_string(version) + ".vkm"));
      std::vector<size_t> cuts = Bounds(name, version);
      for (size_t cut : cuts) {
        for (size_t at : {cut, cut + 1}) {
          // An empty file is left out, and so is the whole one, which is valid and would open.
          if (at == 0 || at >= whole.size())
            continue;
          SCOPED_TRACE(name + std::to_string(version) + " at " + std::to_string(at));
          Bytes b(whole.begin(), whole.begin() + static_cast<long>(at));
          ui.dialogs.clear();
          CPlotDoc other;
          // A new document may already hold layers, and a file refused for its header must leave
          // them as they are.
          const int before = other.m_layers.GetCount();
          EXPECT_FALSE(OpenOldMapDocumentFromBytes(&other, b.data(), b.size(), "cut.vkm"));
          EXPECT_EQ(Messages(), 1);
          // Without its header a file is no old document and changes nothing.
          if (at < kOldDocHeaderSize) {
            EXPECT_NE(LastMessage().find("is not a valid"), std::string::npos);
            EXPECT_EQ(other.m_layers.GetCount(), before);
          } else {
            EXPECT_NE(LastMessage().find("File is corrupted"), std::string::npos) << LastMessage();
            // Once the header is accepted the document is emptied for loading, so a later failure
            // leaves no layers at all, not even those it had before.
            EXPECT_EQ(other.m_layers.GetCount(), 0);
          }
        }
      }
    }
  }
}

using lxtest::HeapLimit;

// A directory block larger than the memory left (a file of 60 MB, mostly a
// hole): message 5001 once, no document.
TEST_F(DamagedFiles, ABlockLargerThanTheMemoryLeftGivesOneMessage)
{
  // 60 MB against the 8 MB that the test allows the heap below.
  const size_t blockSize = 60u << 20;
  // A smallest directory file: the 92-byte header and a single 12-byte entry. The version goes to
  // 80, the number of entries to 86 and the directory's offset to 88.
  Bytes head(92 + 12, 0);
  Put16(head, 80, 791);
  Put16(head, 86, 1);
  Put32(head, 88, 92);
  Put16(head, 92, 0);           // type 0: the settings
  Put16(head, 94, 1);           // identifier 1
  Put32(head, 96, 92 + 12);     // right after the directory
  Put32(head, 100, static_cast<unsigned>(blockSize));
  const fs::path p = fs::path(dir) / "huge.vkm";
  {
    // The stream lives in its own block so that it is closed, and the header written out, before
    // the file is made longer.
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<long>(head.size()));
  }
  // Extends the file with zeros up to the size the entry names. The block must really be inside
  // the file, or it would be refused as corrupted before any memory is asked for.
  fs::resize_file(p, head.size() + blockSize);
  // In a process of its own: the heap of a long test run may hold free room
  // enough for the block.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process exits with 0 only if the open failed, exactly one message was shown and no
  // layer is left. The heap limit ends with its inner block, so building the report does not run
  // short of memory itself. The printed line must match the pattern given at the end.
  EXPECT_EXIT(
      {
        CPlotDoc other;
        bool ok = true;
        {
          HeapLimit limit(8u << 20);
          CurrentDocScope current(&other, nullptr);
          ok = OpenOldMapDocument(&other, p.c_str());
        }
        const bool one = Messages() == 1 && LastMessage().find("Insufficient memory") != std::string::npos;
        std::fprintf(stderr, "[%d messages: %s]\n", Messages(), LastMessage().c_str());
        std::exit(!ok && one && other.m_layers.GetCount() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "1 messages: Insufficient memory");
}

// 10642 comes right after a known version, so this shows that the numbers are matched one by one
// and not as a range. The document must keep the layers it had.
TEST_F(DamagedFiles, OtherVersionWordsAreNotOldDocuments)
{
  Bytes b = Fixture(10640);
  Put16(b, 80, 10642);
  const int before = Layers().GetCount();
  EXPECT_FALSE(Open(b));
  ASSERT_EQ(Messages(), 1);
  EXPECT_NE(LastMessage().find("is not a valid"), std::string::npos);
  EXPECT_EQ(Layers().GetCount(), before);
}

// The one test of the whole way from a file on disk: the general open function must recognise the
// old version and pass the file on to this reader.
TEST_F(DamagedFiles, TheDocumentFileHandsOldFilesToTheReader)
{
  fs::path p = fs::path(dir) / "from_disk.vkm";
  Bytes b = Fixture(4135);
  // The stream is a temporary and is closed at the end of this statement, so the file is complete
  // before it is opened.
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
  ASSERT_TRUE(OpenDocumentFile(*doc, p.c_str())) << LastMessage();
  EXPECT_EQ(Names().size(), 2u);
  EXPECT_EQ(doc->m_path, p.string());
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
