// The layer of each object in the files File > Export writes: a map of one
// layer declares no "Layer" field; a map of several declares it after the
// others and writes each object's layer name with its blanks made
// underscores; with the extended attributes the object's kind and
// measures come before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/PlotLayer.h"
#include "export/ExportOptionsDlg.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

namespace fs = std::filesystem;

namespace {

class ExportLayerFieldRoad : public lxtest::ProgramFixture {
 protected:
  void Area(PlotLayer* layer, double left)
  {
    CurrentDocScope scope(doc, view);
    ASSERT_NE(CreateAreaObject(layer->GetDisplayList(), 0, 0, 0.0, lxtest::SquareBlock(left, 1000, 1000), 4,
                               nullptr, 1, nullptr, nullptr, 1),
              nullptr);
  }
  // Two layers, "Lower ground" and "Upper ground two", an area on each.
  void TwoLayers()
  {
    PlotLayer* first = doc->GetActiveLayer();
    first->SetName("Lower ground");
    Area(first, 1000);
    PlotLayer* second = doc->m_layers.AddLayer("Upper ground two", false);
    ASSERT_NE(second, nullptr);
    Area(second, 3000);
    doc->ComputeBounds(false, false, false, true, false, false, false, false);
  }
  static std::string Read(const fs::path& p)
  {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // File > Export to a MapInfo interchange file with the extended
  // attributes ticked or not; the .mif and .mid texts.
  void Export(const char* name, bool extended, std::string* mif, std::string* mid)
  {
    const fs::path out = root / name;
    ChooseFromMenu("File", 1001, {lxtest::ChooseFile(out.string()), [&](CWnd* w) {
                                    auto* d = dynamic_cast<CExportOptionsDlg*>(w);
                                    ASSERT_NE(d, nullptr);
                                    d->CheckDlgButton(2225, 0);
                                    d->CheckDlgButton(2224, extended ? 1 : 0);
                                    d->CheckDlgButton(2223, 0);
                                    d->OnOK();
                                  }});
    *mif = Read(out);
    *mid = Read(fs::path(out).replace_extension(".mid"));
  }
};

TEST_F(ExportLayerFieldRoad, OneLayerDeclaresNoLayerField)
{
  ASSERT_NE(doc, nullptr);
  Area(doc->GetActiveLayer(), 1000);
  std::string mif, mid;
  Export("one.mif", false, &mif, &mid);
  EXPECT_NE(mif.find("Columns 1\r\n  Primary Char(254)\r\n"), std::string::npos) << mif;
  EXPECT_EQ(mif.find("Layer Char"), std::string::npos) << mif;
  EXPECT_EQ(mid, "\"\"\r\n");
}

TEST_F(ExportLayerFieldRoad, SeveralLayersWriteEachObjectsLayerWithUnderscores)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_NO_FATAL_FAILURE(TwoLayers());
  std::string mif, mid;
  Export("two.mif", false, &mif, &mid);
  EXPECT_NE(mif.find("Columns 2\r\n  Primary Char(254)\r\n  Layer Char(254)\r\n"), std::string::npos) << mif;
  EXPECT_NE(mid.find("\"\",\"Lower_ground\"\r\n"), std::string::npos) << mid;
  EXPECT_NE(mid.find("\"\",\"Upper_ground_two\"\r\n"), std::string::npos) << mid;

  // the extended attributes: the kind and measures between them
  Export("two_extended.mif", true, &mif, &mid);
  const size_t object = mif.find("  Object Char(254)\r\n");
  const size_t vertices = mif.find("  Vertices ");
  const size_t layer = mif.find("  Layer Char(254)\r\n");
  ASSERT_NE(object, std::string::npos) << mif;
  ASSERT_NE(vertices, std::string::npos) << mif;
  ASSERT_NE(layer, std::string::npos) << mif;
  EXPECT_LT(object, vertices);
  EXPECT_LT(vertices, layer);
  EXPECT_NE(mif.find("  Length_"), std::string::npos) << mif;
  EXPECT_NE(mif.find("  Area_"), std::string::npos) << mif;
  EXPECT_NE(mif.find("Subpolygons"), std::string::npos) << mif;
  EXPECT_NE(mid.find("\"Upper_ground_two\"\r\n"), std::string::npos) << mid;
}

// A format that keeps layers itself is told each layer by its name as it
// stands, blanks and all, and gets no "Layer" field.
TEST_F(ExportLayerFieldRoad, AFormatThatKeepsLayersGetsTheNamesAsTheyStand)
{
  ASSERT_NE(doc, nullptr);
  ASSERT_NO_FATAL_FAILURE(TwoLayers());
  const fs::path out = root / "two.dxf";
  ChooseFromMenu("File", 1001, {lxtest::ChooseFile(out.string()), [&](CWnd* w) {
                                  auto* d = dynamic_cast<CExportOptionsDlg*>(w);
                                  ASSERT_NE(d, nullptr);
                                  d->OnOK();
                                }});
  const std::string dxf = Read(out);
  EXPECT_NE(dxf.find("\r\n8\r\nLower ground\r\n"), std::string::npos) << dxf;
  EXPECT_NE(dxf.find("\r\n8\r\nUpper ground two\r\n"), std::string::npos) << dxf;
  EXPECT_EQ(dxf.find("_ground"), std::string::npos) << dxf;
}

}  // namespace
