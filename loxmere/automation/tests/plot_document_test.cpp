// The map document's own members over a document of this process.
#include <gtest/gtest.h>

#include <string>

#include "in_process_objects.h"

namespace {

class PlotDocumentMembers : public InProcessObjects {
protected:
  void SetUp() override
  {
    InProcessObjects::SetUp();
    VARIANT r;
    ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    document = ComPtr<IDispatch>(r.pdispVal);
  }
  void TearDown() override
  {
    document.Reset();
    InProcessObjects::TearDown();
  }
  LONG Long(const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(document.get(), name, &r), S_OK) << name;
    return r.lVal;
  }
  std::string Failure(const char* member, WORD flags, std::vector<VARIANT> args)
  {
    EXCEPINFO ei;
    VARIANT r;
    EXPECT_EQ(DispatchCall(document.get(), member, flags, args, flags == DISPATCH_PROPERTYPUT ? nullptr : &r, &ei),
              DISP_E_EXCEPTION)
        << member;
    return ei.bstrDescription;
  }
  ComPtr<IDispatch> document;
};

TEST_F(PlotDocumentMembers, UnitsAreCheckedAndPageUnitsStoredAsTheUnitTheyAre)
{
  doc->SetPageUnits(2);
  ASSERT_EQ(DispatchPut(document.get(), "CoordDisplayUnits", VariantI4(0)), S_OK);
  EXPECT_EQ(Long("CoordDisplayUnits"), 2);
  EXPECT_EQ(Failure("DistanceUnits", DISPATCH_PROPERTYPUT, {VariantI4(16)}), "Parameter 1 must be >= 1 and <= 15");
  ASSERT_EQ(DispatchPut(document.get(), "AreaUnits", VariantI4(16)), S_OK);
  EXPECT_EQ(Long("AreaUnits"), 16);
  EXPECT_EQ(Failure("PageUnits", DISPATCH_PROPERTYPUT, {VariantI4(3)}), "Parameter 1 must be >= 1 and <= 2");
  EXPECT_EQ(Long("PageUnits"), 2);
}

TEST_F(PlotDocumentMembers, ImportOfAMissingFileNamesIt)
{
  EXPECT_EQ(Failure("Import", DISPATCH_METHOD, {VariantBstr("/nonexistent/states.shp")}),
            "Unable to find /nonexistent/states.shp");
}

TEST_F(PlotDocumentMembers, AHatchMapNeedsBoundaries)
{
  EXPECT_EQ(Failure("CreateHatchMap", DISPATCH_METHOD, {}),
            "No suitable boundaries on the current layer can be used to create the specified map");
}

TEST_F(PlotDocumentMembers, AMemberNotCarriedOutSaysSo)
{
  EXCEPINFO ei;
  VARIANT r;
  EXPECT_EQ(DispatchCall(document.get(), "CreateDensityMap", DISPATCH_METHOD, {}, &r, &ei), E_NOTIMPL);
  EXPECT_EQ(ei.bstrDescription, "The member CreateDensityMap is not available");
}

} // namespace
