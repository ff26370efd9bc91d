// The program's binary boundary files (.vkb), laid out byte by byte from
// platform/filters/FORMATS.md: areas with holes, curves and points with
// their identifiers, values, pens and brushes, layers and Z levels; files
// cut or bent out of the format give one message and leave nothing.
#include <cmath>
#include <cstring>

#include "data/tests/import_test_support.h"
#include "objects/DL_Point.h"

using lxtest::ImportFixture;
using lxtest::OneFile;

namespace {

// Little-endian values of the format.
class Writer {
 public:
  Writer& U8(uint8_t v)
  {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  Writer& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  Writer& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Writer& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Writer& F64(double v)
  {
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i)
      U8(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
  }
  Writer& Text(const std::string& t)
  {
    U16(static_cast<uint16_t>(t.size()));
    s += t;
    return *this;
  }
  Writer& Raw(const char* bytes, size_t n)
  {
    s.append(bytes, n);
    return *this;
  }
  std::string s;
};

// A latitude/longitude file of two names: a county with a hole, a road on
// the layer "Roads" and a well at Z level 12.5.
std::string Counties()
{
  Writer w;
  w.Raw("VKB\x1a", 4).U16(1).U16(3).F64(-100).F64(41).F64(-99).F64(40);
  w.Text("Two counties").U16(2).Text("FIPS").Text("Name");
  // polygon: ids, values, pen, brush
  w.U8(3).U8(0x0F).U32(2).U32(5).U32(4);
  for (double v : {-100.0, 40.0, -99.0, 40.0, -99.0, 41.0, -100.0, 41.0, -100.0, 40.0})
    w.F64(v);
  for (double v : {-99.8, 40.2, -99.6, 40.2, -99.6, 40.4, -99.8, 40.4})
    w.F64(v);
  w.Text("20001").Text("Allen");
  w.U16(2).Text("20001").Text("Allen");
  w.U8(0).U8(0).U8(255).I32(0).F64(0);
  w.U8(1).U8(255).U8(240).U8(200).U8(255).U8(255).U8(255);
  // layer, polyline with a pen
  w.U8(13).Text("Roads");
  w.U8(2).U8(0x04).U32(3).F64(-100).F64(40.5).F64(-99.5).F64(40.6).F64(-99).F64(40.4);
  w.U8(255).U8(0).U8(0).I32(1).F64(0);
  // Z level, point with values only
  w.U8(14).F64(12.5);
  w.U8(1).U8(0x02).F64(-99.5).F64(40.5).U16(1).Text("W1");
  w.U8(0);
  return w.s;
}

}  // namespace

TEST_F(ImportFixture, BoundaryFilesGiveTheirObjectsWithIdsStylesAndLayers)
{
  ASSERT_EQ(Import(OneFile(WriteText("counties.vkb", Counties()))), 1) << ::testing::PrintToString(MessageIds());
  EXPECT_EQ(doc->m_mapFrame.coordSystem.params.type, 0);
  ASSERT_EQ(Areas().size(), 1u);
  DL_Area* county = Areas()[0];
  EXPECT_EQ(county->m_nRings, 2);
  EXPECT_EQ(county->m_nVertices, 5 + 5);  // the hole was closed
  EXPECT_EQ(Pid(county), "20001");
  EXPECT_EQ(Sid(county), "Allen");
  EXPECT_EQ(county->m_line.color, RGB(0, 0, 255));
  EXPECT_EQ(county->m_fill.fgColor, RGB(255, 240, 200));
  ASSERT_EQ(Curves().size(), 1u);
  PlotLayer* roads = doc->m_layers.FindByName("Roads");
  ASSERT_NE(roads, nullptr);
  EXPECT_EQ(Curves()[0]->m_pList, roads->GetDisplayList());
  EXPECT_EQ(Curves()[0]->m_line.color, RGB(255, 0, 0));
  EXPECT_EQ(Curves()[0]->m_line.style, 1);
  std::vector<DL_Point*> points = Objects<DL_Point>(DOK_POINT);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(Pid(points[0]), "W1");
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(ImportFixture, BoundaryFilesOutOfTheFormatGiveOneMessageAndNoObjects)
{
  const std::string good = Counties();
  std::string longText = good;
  // the description's length made longer than the file
  longText[4 + 2 + 2 + 32] = '\xff';
  longText[4 + 2 + 2 + 32 + 1] = '\xff';
  std::string badKind = good;
  badKind[badKind.size() - 1] = 7;  // an unknown kind where the end record is
  std::string nan = good;
  const double n = std::nan("");
  std::memcpy(&nan[8], &n, 8);  // the extent's left
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut", good.substr(0, good.size() - 1)},
      {"half", good.substr(0, good.size() / 2)},
      {"magic", "VKC\x1a" + good.substr(4)},
      {"version", good.substr(0, 4) + std::string("\x02\x00", 2) + good.substr(6)},
      {"text", longText},
      {"kind", badKind},
      {"nan", nan},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.dialogs.clear();
    EXPECT_NE(Import(OneFile(WriteText(std::string(c.name) + ".vkb", c.bytes))), 1);
    EXPECT_EQ(ui.dialogs.size(), 1u);
    EXPECT_TRUE(Areas().empty());
    EXPECT_TRUE(Curves().empty());
  }
}
