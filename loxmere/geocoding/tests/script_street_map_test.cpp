// What scripts reach of geocoding through the map document object: street
// maps from a county street file (identifier fields, subsets of ZIP codes or
// towns, a failed build) and the address abbreviation lists written back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GeoTestSupport.h"
#include "automation/AutoGuard.h"
#include "automation/AutoObjects.h"
#include "com/com.h"
#include "data/tests/import_test_support.h"
#include "geocoding/GeoCoding.h"
#include "geocoding/GeocodeCommands.h"
#include "geocoding/GeocodeUi.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"

namespace {

// Calls the street map and abbreviation methods of the map document object by name through
// IDispatch, as a script does. SetUp installs the geocoding commands, the automation error hook
// and the ZIP tables before it wraps the fixture's document. StreetMap packs the arguments and
// hands back the result code with the error description, while Curves reads the document directly,
// so a test compares what the script was told with what was built. The abbreviation test makes its
// own calls and reads the stored lists back through new geocoders.
class ScriptStreetMaps : public lxtest::ImportFixture {
protected:
  void SetUp() override {
    ImportFixture::SetUp();
    InstallGeocodeCommands();
    InstallAutomationErrorHook();
    SetZipLookupTables(lxtest::GeoCsv("ExtendedZIP5.CSV"), lxtest::GeoCsv("AlternateFIPS4ZIP.CSV"));
    document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc.get()));
    ASSERT_TRUE(document);
  }
  void TearDown() override {
    // The wrapper was made from a plain pointer to the fixture's document, so it is let go before
    // the base class tears down.
    document.Reset();
    ImportFixture::TearDown();
  }
  struct Answer {
    HRESULT hr;
    std::string description;
  };
  Answer StreetMap(const std::string& file, std::vector<LONG> fields, bool subset, std::vector<std::string> names,
                   bool byTown = false) {
    // With no names this is still an array, of zero elements, so a subset of nothing reaches the
    // command as a real argument.
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<uint32_t>(names.size()));
    for (int32_t i = 0; i < static_cast<int32_t>(names.size()); ++i) {
      VARIANT v = VariantBstr(names[static_cast<size_t>(i)]);
      SafeArrayPutElement(array, &i, &v);
    }
    // The order is that of the method's parameters: file, a flag kept false here, the identifier
    // fields, the subset flag, the names, and whether these are towns.
    std::vector<VARIANT> args{VariantBstr(file), VariantBool(false)};
    for (LONG f : fields) args.push_back(VariantI4(f));
    args.push_back(VariantBool(subset));
    args.push_back(VariantArray(array));
    args.push_back(VariantBool(byTown));
    EXCEPINFO ei;
    VARIANT r;
    const HRESULT hr = DispatchCall(document.get(), "CreateStreetMap", DISPATCH_METHOD, args, &r, &ei);
    return {hr, ei.bstrDescription};
  }
  std::vector<DL_Curve*> Curves() const { return Objects<DL_Curve>(DOK_CURVE); }
  ComPtr<IDispatch> document;
};

const std::vector<LONG> kFields{1, 2, 3, 4, 5};

TEST_F(ScriptStreetMaps, TheCountyBecomesCurvesWithTheIdentifiersChosen) {
  const std::string county = lxtest::GeoData("expected/17031.STR");
  Answer a = StreetMap(county, kFields, false, {});
  ASSERT_EQ(a.hr, S_OK) << a.description;
  // The file holds seven names but eight polylines, since MAIN ST has two.
  ASSERT_EQ(Curves().size(), 8u);
  EXPECT_TRUE(doc->IsModified());
  int named = 0;
  // A blank tells a name such as "MAIN ST" from a type such as "ST" or a ZIP code.
  for (DL_Curve* c : Curves())
    if (const DL_Text* pid = c->GetPIDLabel(); pid && std::string(pid->m_text.c_str()).find(' ') != std::string::npos)
      ++named; // the street names
  EXPECT_EQ(named, 8);
  // a primary identifier of 0 or 8 leaves it empty
  for (LONG none : {0, 8}) {
    // The builds add up in one document, 8 to 16 and then 16 to 24 curves, so only those from this
    // position on belong to the current pass.
    const size_t before = Curves().size();
    a = StreetMap(county, {none, 2, 3, 4, 5}, false, {});
    ASSERT_EQ(a.hr, S_OK) << a.description;
    const std::vector<DL_Curve*> all = Curves();
    ASSERT_EQ(all.size(), before + 8);
    for (size_t i = before; i < all.size(); ++i) {
      const DL_Text* pid = all[i]->GetPIDLabel();
      EXPECT_TRUE(!pid || pid->m_text.IsEmpty()) << none;
    }
  }
}

TEST_F(ScriptStreetMaps, ASubsetTakesTheStreetsOfTheCodesOrTownsNamed) {
  const std::string county = lxtest::GeoData("expected/17031.STR");
  // LAKE SHORE DR, the second line of MAIN ST and MAPLE AV carry 60602 ranges
  Answer a = StreetMap(county, kFields, true, {"60602"});
  ASSERT_EQ(a.hr, S_OK) << a.description;
  EXPECT_EQ(Curves().size(), 3u);
  // names that match nothing, and no names, build nothing
  for (const std::vector<std::string>& names : {std::vector<std::string>{"99999"}, std::vector<std::string>{}}) {
    a = StreetMap(county, kFields, true, names);
    // S_FALSE is a success code in COM: an empty result is told apart from a full one without
    // raising a script error.
    EXPECT_EQ(a.hr, S_FALSE) << names.size() << ": " << a.description;
    EXPECT_EQ(Curves().size(), 3u);
  }
  // a town is a name of the pairs' second half
  a = StreetMap(county, kFields, true, {"CHICAGO"}, true);
  ASSERT_EQ(a.hr, S_OK) << a.description;
  // The three curves of the ZIP code subset are still there, so a larger count means that the town
  // added streets.
  EXPECT_GT(Curves().size(), 3u);
}

namespace {
struct CancelHalfway : IGeocodeUi {
  // Steps below 3 pass and step 3 is refused, so the build is stopped after it has begun.
  bool StepGauge(long done) override { return done < 3; }
};
}  // namespace

TEST_F(ScriptStreetMaps, AFailedBuildIsNoSuccess) {
  Answer a = StreetMap(lxtest::GeoData("expected/nothing-here.STR"), kFields, false, {});
  // DISP_E_EXCEPTION says that the details are in EXCEPINFO, which is why the description must
  // name the file.
  EXPECT_EQ(a.hr, DISP_E_EXCEPTION);
  EXPECT_NE(a.description.find("nothing-here.STR"), std::string::npos) << a.description;
  CancelHalfway cancel;
  IGeocodeUi* old = SetGeocodeUi(&cancel);
  a = StreetMap(lxtest::GeoData("expected/17031.STR"), kFields, false, {});
  // The handler is a local object, so the previous one is put back before it goes out of scope.
  SetGeocodeUi(old);
  // A cancelled build is reported like an empty one, not as an exception, and keeps none of the
  // steps already done.
  EXPECT_EQ(a.hr, S_FALSE) << a.description;
  EXPECT_TRUE(Curves().empty());
}

TEST_F(ScriptStreetMaps, AbbreviationItemsAreStoredInUpperCaseOnceAndDeleted) {
  lxtest::UserDataFolder data(dir);
  // Loads the lists into a new geocoder each time, so the checks see what was stored and not what
  // an earlier object holds.
  auto lists = [] {
    CGeocoder g;
    EXPECT_TRUE(g.LoadStreetAbbreviations(true));
    return g;
  };
  auto substitutionOf = [](const CGeocoder& g, const std::string& original) {
    for (const StringPair& p : g.m_substitutions)
      if (p.first == original) return p.second;
    // The marker keeps a missing pair apart from a pair whose substitution is empty.
    return std::string("(none)");
  };
  auto has = [](const std::vector<std::string>& list, const std::string& text) {
    for (const std::string& s : list)
      if (s == text) return true;
    return false;
  };
  VARIANT r;
  EXCEPINFO ei;
  ASSERT_EQ(DispatchCall(document.get(), "AddToAddressAbbreviationList", DISPATCH_METHOD,
                         {VariantBool(true), VariantBstr("causeway"), VariantBstr("cswy"), VariantBool(true),
                          VariantBstr("annex")},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  CGeocoder added = lists();
  EXPECT_EQ(substitutionOf(added, "CAUSEWAY"), "CSWY");
  EXPECT_TRUE(has(added.m_removals, "ANNEX"));
  // the same original again keeps its pair
  ASSERT_EQ(DispatchCall(document.get(), "AddToAddressAbbreviationList", DISPATCH_METHOD,
                         {VariantBool(true), VariantBstr("Causeway"), VariantBstr("CWY")}, &r, &ei),
            S_OK);
  // The call with CWY returned S_OK although it changed nothing, so success does not mean that the
  // pair was stored.
  EXPECT_EQ(substitutionOf(lists(), "CAUSEWAY"), "CSWY");
  ASSERT_EQ(DispatchCall(document.get(), "DeleteFromAddressAbbreviationList", DISPATCH_METHOD,
                         {VariantBool(true), VariantBstr("causeway"), VariantBstr("CSWY"), VariantBool(true),
                          VariantBstr("annex")},
                         &r, &ei),
            S_OK)
      << ei.bstrDescription;
  CGeocoder deleted = lists();
  EXPECT_EQ(substitutionOf(deleted, "CAUSEWAY"), "(none)");
  EXPECT_FALSE(has(deleted.m_removals, "ANNEX"));
  // The first count was taken before the CWY call, so a difference of exactly one also shows that
  // this call left no second pair.
  EXPECT_EQ(deleted.m_substitutions.size() + 0, added.m_substitutions.size() - 1);
}

}  // namespace
