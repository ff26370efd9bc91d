// An object's hyperlink in the files the program exports: File > Export
// with the basic attributes ticked writes the link's target under
// "Hyperlink" and its description under "LinkDesc", split at the first
// '|'; a link without '|' is both, one that begins with '|' only a
// description.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export/ExportOptionsDlg.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

namespace fs = std::filesystem;

namespace {

class HyperlinkExportRoad : public lxtest::ProgramFixture {
 protected:
  void Area(double left, const char* link)
  {
    CurrentDocScope scope(doc, view);
    DL_Area* a = CreateAreaObject(doc->GetActiveLayer()->GetDisplayList(), 0, 0, 0.0,
                                  lxtest::SquareBlock(left, 1000, 1000), 4, nullptr, 1, nullptr, nullptr, 1);
    ASSERT_NE(a, nullptr);
    a->AssignHyperlink(link);
  }
  static std::string Read(const fs::path& p)
  {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(HyperlinkExportRoad, TheTargetAndTheDescriptionAreExportedApart)
{
  ASSERT_NE(doc, nullptr);
  Area(1000, "http://example.invalid/a|First place");
  Area(3000, "http://example.invalid/b");
  Area(5000, "|Only a description");
  const fs::path out = root / "links.mif";
  bool basicShown = false;
  ChooseFromMenu("File", 1001, {lxtest::ChooseFile(out.string()), [&](CWnd* w) {
                                  auto* d = dynamic_cast<CExportOptionsDlg*>(w);
                                  ASSERT_NE(d, nullptr);
                                  CWnd* basic = d->GetDlgItem(2225);
                                  ASSERT_NE(basic, nullptr);
                                  basicShown = basic->IsWindowEnabled() != 0;
                                  d->CheckDlgButton(2225, 1);
                                  d->CheckDlgButton(2224, 0);  // the extended attributes as an earlier export left them
                                  d->OnOK();
                                }});
  ASSERT_TRUE(basicShown);
  const std::string mif = Read(out);
  const std::string mid = Read(fs::path(out).replace_extension(".mid"));
  EXPECT_NE(mif.find("Columns 6\r\n  Primary Char(254)\r\n  Secondary Char(254)\r\n  ID3 Char(254)\r\n"
                     "  ID4 Char(254)\r\n  Hyperlink Char(254)\r\n  LinkDesc Char(254)\r\n"),
            std::string::npos)
      << mif;
  EXPECT_EQ(mid,
            "\"\",\"\",\"\",\"\",\"http://example.invalid/a\",\"First place\"\r\n"
            "\"\",\"\",\"\",\"\",\"http://example.invalid/b\",\"http://example.invalid/b\"\r\n"
            "\"\",\"\",\"\",\"\",\"\",\"Only a description\"\r\n");
}

}  // namespace
