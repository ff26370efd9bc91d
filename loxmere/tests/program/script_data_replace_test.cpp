// A script's Create...Map given a data file on a layer that already has
// data: the layer lets its old link go and becomes a base map first, so a
// file that cannot be linked leaves no thematic map without data behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

class ScriptDataReplace : public lxtest::StatesFixture {
 protected:
  // CreateDensityMap of the map's document object with no boundary file,
  // the data file given and the PID and Farms columns; its result and the
  // error's text.
  HRESULT CreateDensity(const std::string& dataFile, std::string* error)
  {
    ComPtr<IDispatch> document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
    const VARIANT none = VariantBstr("");
    const std::vector<VARIANT> args = {none, VariantBstr(dataFile), none, none, VariantI4(1), VariantI4(7)};
    VARIANT r;
    EXCEPINFO ei;
    const HRESULT hr = DispatchCall(document.get(), "CreateDensityMap", DISPATCH_METHOD, args, &r, &ei);
    VariantClear(&r);
    if (error)
      *error = ei.bstrDescription;
    return hr;
  }
  // A hatch map of Farms made from the Map menu, with its legend.
  void MakeHatchMap()
  {
    MapCommand(1081, [](CWnd* d) { lxtest::ChooseHatchClasses(d, 4); });
    ASSERT_EQ(layer->GetMapType(), MAP_HATCH);
    ASSERT_NE(layer->GetLinkedWorksheet(), nullptr);
  }
};

// The new data file is missing: the old link is gone and so is the hatch
// map with its legend; the layer is a plain base map.
TEST_F(ScriptDataReplace, AMissingFileLeavesABaseMapWithoutData)
{
  MakeHatchMap();
  if (HasFatalFailure())
    return;
  std::string error;
  EXPECT_EQ(CreateDensity((dir / "no such file.csv").string(), &error), DISP_E_EXCEPTION);
  EXPECT_NE(error.find("Unable to find"), std::string::npos) << error;
  EXPECT_EQ(layer->GetLinkedWorksheet(), nullptr);
  EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  EXPECT_EQ(layer->GetMapTypeData(), nullptr);
  EXPECT_EQ(layer->m_pLegend, nullptr);
  CDisplayList* list = layer->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos;)
    EXPECT_NE(list->GetNextObject(pos)->m_kind, DOK_LEGEND) << "the hatch map's legend stayed on the page";
}

}  // namespace
