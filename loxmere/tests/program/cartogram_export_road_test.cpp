// File > Export of a cartogram of the states' farms, in the started
// program: each state drawn as its circle or as its scaled outline keeps
// its descriptive attributes in the written records, as it does on a base
// map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "document/PlotLayer.h"
#include "export/ExportOptionsDlg.h"
#include "maps/CartogramMap.h"
#include "thematic/ClassedAreaRecords.h"
#include "states_fixture.h"

namespace fs = std::filesystem;

namespace {

using lxtest::Command;

class CartogramExport : public lxtest::StatesFixture {
 protected:
  void TearDown() override
  {
    if (doc)
      doc->SetModifiedFlag(false);
    lxtest::StatesFixture::TearDown();
  }
  // Map > Cartogram of "Farms", of the type at `type` in its list.
  void Cartogram(int type)
  {
    MapCommand(MAP_CARTOGRAM, [type](CWnd* d) {
      lxtest::ChooseNamed(d, 100, "Farms");
      static_cast<CComboBox*>(d->GetDlgItem(115))->SetCurSel(type);
      Command(d, 115, CBN_SELCHANGE);
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_EQ(layer->GetMapType(), MAP_CARTOGRAM);
  }
  // File > Export to a MapInfo interchange file with the basic attributes;
  // the .mid text after a line break, so that a record's start is found
  // as "\n" + its first fields.
  std::string ExportRecords(const char* name)
  {
    const fs::path out = root / name;
    ChooseFromMenu("File", 1001, {lxtest::ChooseFile(out.string()), [&](CWnd* w) {
                                    auto* d = dynamic_cast<CExportOptionsDlg*>(w);
                                    ASSERT_NE(d, nullptr);
                                    d->CheckDlgButton(2225, 1);
                                    d->CheckDlgButton(2224, 0);
                                    d->CheckDlgButton(2223, 0);
                                    d->OnOK();
                                  }});
    std::ifstream in(fs::path(out).replace_extension(".mid"), std::ios::binary);
    return "\n" + std::string(std::istreambuf_iterator<char>(in), {});
  }
};

struct CartogramCase {
  const char* name;
  int type;  // 0 Dorling circles, 1 non-contiguous outlines
};

class CartogramExportTypes : public CartogramExport, public ::testing::WithParamInterface<CartogramCase> {};

TEST_P(CartogramExportTypes, EachStatesRecordCarriesItsAttributes)
{
  DL_Area* arizona = lxtest::StateByPid(layer, "AZ");
  ASSERT_NE(arizona, nullptr);
  arizona->Attrib1 = "Desert";
  arizona->Attrib2 = "Copper";
  ASSERT_NO_FATAL_FAILURE(Cartogram(GetParam().type));
  const auto* rec = static_cast<const CartogramMapData*>(layer->GetMapTypeData());
  ASSERT_NE(rec, nullptr);
  ASSERT_GE(FindCartogramElement(*rec, arizona), 0);

  const std::string mid = ExportRecords((std::string(GetParam().name) + ".mif").c_str());
  // Primary, Secondary, ID3, ID4, Hyperlink, LinkDesc first
  for (const char* pid : {"AZ", "AL", "AR", "CA"}) {
    const DL_Area* state = lxtest::StateByPid(layer, pid);
    ASSERT_NE(state, nullptr) << pid;
    const DL_Text* sid = state->GetSIDLabel();
    const std::string record = "\n\"" + std::string(pid) + "\",\"" + std::string(sid ? sid->m_text.c_str() : "") +
                               "\",\"" + state->Attrib1.c_str() + "\",\"" + state->Attrib2.c_str() + "\",\"\",\"\",";
    EXPECT_NE(mid.find(record), std::string::npos) << record << "\n" << mid;
  }
}

INSTANTIATE_TEST_SUITE_P(Types, CartogramExportTypes,
                         ::testing::Values(CartogramCase{"dorling", 0}, CartogramCase{"noncontiguous", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
