// Contour levels, the projection object, the graticule and the map collar
// as scripts see them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

#include "analysis/DataReport.h"
#include "automation/AutoBase.h"
#include "automation/AutoFurniture.h"
#include "inspector/DescriptionSections.h"
#include "document/LayerList.h"
#include "document/PlotLayer.h"
#include "exchange/MapClipboard.h"
#include "in_process_objects.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DL_Text.h"
#include "panes/DataManagers.h"
#include "VoDivUze3/LabelFormat.h"
#include "objects/DisplayList.h"
#include "projection/Projection.h"
#include "thematic/LevelTable.h"
#include "VoDivUze3/Report.h"
#include "shell/FrameServices.h"

namespace {

// The raw 16-bit value goes in unchanged, so a test can send 1, which is neither VARIANT_TRUE (-1)
// nor VARIANT_FALSE (0). Several tests depend on this: the flags they put or pass must take 1 as
// false, and a helper that normalised its input would hide that.
VARIANT Bool(int16_t v)
{
  VARIANT b;
  b.vt = VT_BOOL;
  b.boolVal = v;
  return b;
}

// A failed get is recorded with EXPECT and the variant is still returned, because gtest's ASSERT
// macros cannot be used in a function that returns a value. The calling test therefore runs on
// with whatever the variant holds, and the streamed name tells which property failed.
VARIANT Read(IDispatch* d, const char* name)
{
  VARIANT r;
  EXPECT_EQ(DispatchGet(d, name, &r), S_OK) << name;
  return r;
}

// The variant type is checked as well as the value: a property that answers with a long or a
// boolean gives NaN. NaN equals nothing, itself included, so the floating-point comparison in the
// calling test fails instead of matching by chance.
double ReadDouble(IDispatch* d, const char* name)
{
  VARIANT r = Read(d, name);
  return r.vt == VT_R8 ? r.dblVal : std::nan("");
}

// Accepts VT_I4 and nothing else; another type gives -99999, a number that none of the tests
// expects. Used as a loop bound, as in AreasBut, the negative value makes the loop run zero times.
LONG ReadLong(IDispatch* d, const char* name)
{
  VARIANT r = Read(d, name);
  return r.vt == VT_I4 ? r.lVal : -99999;
}

// The message of a failing call.
std::string Failure(IDispatch* d, const char* name, WORD flags, std::vector<VARIANT> args)
{
  // The call has to end in DISP_E_EXCEPTION; another result, success included, is recorded as a
  // test failure. Arguments are listed in the order the member declares them, which is why a zero
  // in third place is reported as "Parameter 3". Since the flags come from the caller, the same
  // helper serves methods and property puts.
  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(d, name, flags, args, nullptr, &ei), DISP_E_EXCEPTION) << name;
  return ei.bstrDescription;
}

// Calls a method or reads an object property and returns the object it answers with. A result that
// is not VT_DISPATCH gives an empty pointer, which a caller can test before going on. Pointers
// from two calls may be compared with get() to see whether the automation layer handed out the
// same object twice.
ComPtr<IDispatch> Object(IDispatch* d, const char* name, WORD flags, std::vector<VARIANT> args)
{
  VARIANT r;
  EXPECT_EQ(DispatchCall(d, name, flags, args, &r), S_OK) << name;
  return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
}

// ---- levels ------------------------------------------------------------------------

// The map object a Levels collection reports to.
class CountingOwner final : public automation::IAutomationOwner {
public:
  // The two counters differ in kind: changes goes up by one per notification, while rebuilds adds
  // up the rebuild argument. A notification that passes 0 for rebuild therefore shows in the first
  // counter and leaves the second alone.
  void OnChildChanged(const void*, DWORD, int rebuild, BYTE) override
  {
    ++changes;
    rebuilds += rebuild;
  }
  IDispatch* GetDispatch() override { return nullptr; }
  int changes = 0;
  int rebuilds = 0;
};

// Fixture for tests that drive a level table through its collection object and then look into the
// table itself. The table is a plain pointer owned by the fixture, so a test may delete it early
// as long as it sets the pointer to null, which makes the delete in TearDown do nothing.
class LevelObjects : public InProcessObjects {
protected:
  void SetUp() override
  {
    // The base fixture has to run first because the collection is made for its doc.
    InProcessObjects::SetUp();
    table = new CLevelTable;
    // Attach takes over the reference that LevelsObject returns without adding another one. The
    // object works on this very table and reports to owner, so each write through the dispatch
    // interface can be checked at once in (*table)[i] and in the counters.
    levels = ComPtr<IDispatch>::Attach(automation::LevelsObject(table, &owner, doc, nullptr));
    ASSERT_TRUE(levels);
  }
  void TearDown() override
  {
    // The collection is let go before the table it works on, and the table before the document of
    // the base fixture, in the reverse order of SetUp.
    levels.Reset();
    delete table;
    InProcessObjects::TearDown();
  }
  // Fills the table from minimum a to maximum b in steps of d. As this is a void helper, a failing
  // ASSERT leaves the helper but not the test that called it, so the checks after the call still
  // run.
  void Generate(double a, double b, double d)
  {
    ASSERT_EQ(DispatchCall(levels.get(), "AutoGenerate", DISPATCH_METHOD, {VariantR8(a), VariantR8(b), VariantR8(d)},
                           nullptr),
              S_OK);
  }
  // Items are numbered from 1 while the table is indexed from 0: Level(2) is (*table)[1]. The
  // tests mix both numberings, so keep this shift in mind when changing an index.
  ComPtr<IDispatch> Level(int i) { return Object(levels.get(), "Item", DISPATCH_METHOD, {VariantI4(i)}); }
  // Reads the values straight from the table and not through the collection, so a mistake in the
  // collection's own reading members could not hide a wrong table.
  std::vector<double> Values() const
  {
    std::vector<double> v;
    for (int i = 0; i < table->GetCount(); ++i)
      v.push_back((*table)[i].value);
    return v;
  }
  CLevelTable* table = nullptr;
  CountingOwner owner;
  ComPtr<IDispatch> levels;
};

TEST_F(LevelObjects, AutoGenerateCountsTheLevelsOnTheGrid)
{
  struct Case {
    double a, b, d;
    int count;
  } cases[] = {{0, 100, 10, 11}, {0, 99.99999999, 10, 11}, {5, 5, 1, 1}, {0, 95, 10, 10}};
  for (const Case& c : cases) {
    Generate(c.a, c.b, c.d);
    EXPECT_EQ(ReadLong(levels.get(), "Count"), c.count) << c.b;
    // The last level lies on the grid counted from the minimum and need not equal the maximum
    // given. In the second case it is 0 + 10 * 10 = 100, a trace above 99.99999999, so the levels
    // are not clipped to the upper limit.
    EXPECT_DOUBLE_EQ((*table)[table->GetCount() - 1].value, c.a + (c.count - 1) * c.d);
  }
  // The loop generates four times and each run must report exactly one rebuild to the owner in
  // total. The table is reused between the cases, so the later runs also cover shrinking and
  // growing a filled one.
  EXPECT_EQ(owner.rebuilds, 4);
}

// Three refusals run against a table already filled with 0, 10 and 20, and the last check shows
// that none of them touched it. The arguments must be judged before the first level is changed.
// The third range alone would need 1,000,000,001 levels.
TEST_F(LevelObjects, AutoGenerateRefusesBadRangesAndLeavesTheTable)
{
  Generate(0, 20, 10);
  EXPECT_NE(Failure(levels.get(), "AutoGenerate", DISPATCH_METHOD, {VariantR8(0), VariantR8(10), VariantR8(0)})
                .find("Parameter 3 must be > 0"),
            std::string::npos);
  EXPECT_EQ(Failure(levels.get(), "AutoGenerate", DISPATCH_METHOD, {VariantR8(10), VariantR8(0), VariantR8(1)}),
            "Minimum contour > maximum contour");
  EXPECT_NE(Failure(levels.get(), "AutoGenerate", DISPATCH_METHOD, {VariantR8(0), VariantR8(1e9), VariantR8(1)})
                .find("Too many levels"),
            std::string::npos);
  EXPECT_EQ(Values(), (std::vector<double>{0, 10, 20}));
}

// Generating again over a filled table reuses the levels already there by position: the first
// three keep line colour and flags, and the two added at the end start with colour 0 and no flags.
TEST_F(LevelObjects, GrowingKeepsTheAttributesOfTheLevelsThatWereThere)
{
  Generate(0, 20, 10);
  // Red values of 10, 20 and 30 make the three levels distinguishable, so the later check would
  // also notice attributes that were kept but moved to another level.
  for (int i = 0; i < 3; ++i)
    (*table)[i].line.color = RGB(10 * (i + 1), 0, 0);
  ASSERT_EQ(DispatchPut(Level(2).get(), "ShowLabel", Bool(VARIANT_TRUE)), S_OK);
  Generate(0, 40, 10);
  ASSERT_EQ(table->GetCount(), 5);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ((*table)[i].line.color, RGB(10 * (i + 1), 0, 0));
  EXPECT_EQ((*table)[1].flags, LEVEL_LABEL);
  EXPECT_EQ((*table)[3].line.color, 0u);
  EXPECT_EQ((*table)[4].flags, 0);
}

// With the arguments 2, 1, 1 the labelled levels are the second, fourth and sixth, which are the
// odd indexes 1, 3 and 5. Levels outside the pattern lose a label they had: the first one is given
// LEVEL_LABEL beforehand and must come out without it.
TEST_F(LevelObjects, LabelFrequencyLabelsEveryOtherLevelFromTheSecond)
{
  Generate(1, 6, 1);
  (*table)[0].flags = LEVEL_LABEL | LEVEL_HACHURE;
  ASSERT_EQ(DispatchCall(levels.get(), "SetLabelFrequency", DISPATCH_METHOD, {VariantI4(2), VariantI4(1), VariantI4(1)},
                         nullptr),
            S_OK);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(((*table)[i].flags & LEVEL_LABEL) != 0, i % 2 == 1) << i;
  EXPECT_EQ((*table)[0].flags, LEVEL_HACHURE); // the other flag stays
  EXPECT_NE(Failure(levels.get(), "SetLabelFrequency", DISPATCH_METHOD, {VariantI4(0), VariantI4(1), VariantI4(1)})
                .find("Parameter 1 must be >= 1"),
            std::string::npos);
  // With 1, 0, 0 no level is chosen for hachures, yet the call still clears the bit the first
  // level carried. The label bit went in the step before, so its flags end at 0.
  ASSERT_EQ(DispatchCall(levels.get(), "SetHachFrequency", DISPATCH_METHOD, {VariantI4(1), VariantI4(0), VariantI4(0)},
                         nullptr),
            S_OK);
  EXPECT_EQ((*table)[0].flags, 0);
}

TEST_F(LevelObjects, LoadFileSortsAndDropsRepeatsAndSaveFileReadsBack)
{
  // mkdtemp overwrites the six X characters with the name it chose, so this must be a writable
  // array and not a pointer to a literal.
  char dir[] = "/tmp/lxlevelsXXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  const std::string base = std::string(dir) + "/levels";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadFile opens it. The file is written as levels.lvl but loaded as plain "levels",
  // so the member has to add the extension itself.
  std::ofstream(base + ".lvl") << "30\n10\n20\n20\n";
  ASSERT_EQ(DispatchCall(levels.get(), "LoadFile", DISPATCH_METHOD, {VariantBstr(base)}, nullptr), S_OK);
  EXPECT_EQ(Values(), (std::vector<double>{10, 20, 30}));
  // AddLevel between 10 and 20 makes their mean, with no flags
  (*table)[0].flags = LEVEL_LABEL;
  // AddLevel(2) puts the new level in second place, before the old 20: (10 + 20) / 2 = 15. The
  // level below was given a label just before, which shows that a level made between two others
  // does not take over flags, unlike the copies made at the ends.
  ASSERT_EQ(DispatchCall(levels.get(), "AddLevel", DISPATCH_METHOD, {VariantI4(2)}, nullptr), S_OK);
  EXPECT_EQ(Values(), (std::vector<double>{10, 15, 20, 30}));
  EXPECT_EQ((*table)[1].flags, 0);
  // a name with an extension is kept as it is
  ASSERT_EQ(DispatchCall(levels.get(), "SaveFile", DISPATCH_METHOD, {VariantBstr(base + ".txt")}, nullptr), S_OK);
  std::ifstream saved(base + ".txt");
  std::string first;
  std::getline(saved, first);
  EXPECT_EQ(first.substr(0, 4), "LVL2");
  // The missing file is named in the message and the table keeps its four levels, so a failed load
  // does not empty the table first.
  EXPECT_NE(Failure(levels.get(), "LoadFile", DISPATCH_METHOD, {VariantBstr(base + "-missing")}).find("Unable to find"),
            std::string::npos);
  EXPECT_EQ(table->GetCount(), 4);
  // Both files have to go before the directory, since rmdir removes only an empty one.
  std::remove((base + ".lvl").c_str());
  std::remove((base + ".txt").c_str());
  rmdir(dir);
}

// Set stores the values as they come, 30, 10, 20, without the sorting and dropping of repeats that
// LoadFile does. Code that reads the table can therefore not assume ascending values.
TEST_F(LevelObjects, SetKeepsTheOrderGivenAndChecksTheArray)
{
  const double given[] = {30, 10, 20};
  VARIANT a;
  a.vt = VT_ARRAY | VT_R8;
  a.parray = ArrayToSafeArray(VT_R8, 3, given);
  ASSERT_EQ(DispatchCall(levels.get(), "Set", DISPATCH_METHOD, {a}, nullptr), S_OK);
  EXPECT_EQ(Values(), (std::vector<double>{30, 10, 20}));
  // two dimensions, and no element at all
  const double square[] = {1, 2, 3, 4};
  VARIANT m;
  m.vt = VT_ARRAY | VT_R8;
  m.parray = ArrayToSafeArray(VT_R8, 4, square);
  // The one-dimensional array of four doubles is relabelled as 2 by 2. The data still fits the
  // bounds, 2 * 2 = 4, so the number of dimensions is the one thing left for the member to object
  // to.
  m.parray->cDims = 2;
  m.parray->rgsabound = {SAFEARRAYBOUND{2, 0}, SAFEARRAYBOUND{2, 0}};
  EXPECT_EQ(Failure(levels.get(), "Set", DISPATCH_METHOD, {m}),
            "Levels must be a singly dimensioned array of type double");
  VARIANT none;
  none.vt = VT_ARRAY | VT_R8;
  // An array of the right type and dimension but with zero elements gets a message of its own. The
  // check that follows shows that both refusals left the earlier 30, 10, 20 in place.
  none.parray = ArrayToSafeArray(VT_R8, 0, nullptr);
  EXPECT_EQ(Failure(levels.get(), "Set", DISPATCH_METHOD, {none}), "Number of levels must be >= 1");
  EXPECT_EQ(Values(), (std::vector<double>{30, 10, 20}));
}

// At the ends there is no pair to take a mean of, so the outer level is copied. AddLevel(1) on 10,
// 20 gives 10, 10, 20; AddLevel(4), one past the three there are now, gives 10, 10, 20, 20. The
// copy takes the flags along, as the label on the new first level shows.
TEST_F(LevelObjects, AddLevelAtTheEndsCopiesTheOuterLevels)
{
  Generate(10, 20, 10);
  (*table)[0].flags = LEVEL_LABEL;
  ASSERT_EQ(DispatchCall(levels.get(), "AddLevel", DISPATCH_METHOD, {VariantI4(1)}, nullptr), S_OK);
  ASSERT_EQ(DispatchCall(levels.get(), "AddLevel", DISPATCH_METHOD, {VariantI4(4)}, nullptr), S_OK);
  EXPECT_EQ(Values(), (std::vector<double>{10, 10, 20, 20}));
  EXPECT_EQ((*table)[0].flags, LEVEL_LABEL);
  // below 1: nothing, and success
  ASSERT_EQ(DispatchCall(levels.get(), "AddLevel", DISPATCH_METHOD, {VariantI4(0)}, nullptr), S_OK);
  EXPECT_EQ(table->GetCount(), 4);
}

// A place more than one past the end first fills the gap with default levels. With 3 levels and
// place 6, levels 4 and 5 are made with value 0, and level 6 is then the usual copy of the last,
// now level 5. The hachure flag of the old last level must not spread to the new ones.
TEST_F(LevelObjects, AnAddLevelPastTheEndLengthensTheTableUpToItsPlace)
{
  Generate(0, 20, 10);
  (*table)[2].flags = LEVEL_HACHURE;
  // past the table's limit: refused, nothing grows
  EXPECT_EQ(Failure(levels.get(), "AddLevel", DISPATCH_METHOD, {VariantI4(2000000000)}),
            "Too many levels, maximum is 48806446");
  EXPECT_EQ(table->GetCount(), 3);
  // Counted after the refused call, so it measures just the next one. Adding three levels in one
  // AddLevel has to reach the owner as a single change and not as one per level.
  const int before = owner.changes;
  // place 6 of 3 levels: two default levels, then a copy of the last of them
  ASSERT_EQ(DispatchCall(levels.get(), "AddLevel", DISPATCH_METHOD, {VariantI4(6)}, nullptr), S_OK);
  ASSERT_EQ(table->GetCount(), 6);
  EXPECT_EQ(Values(), (std::vector<double>{0, 10, 20, 0, 0, 0}));
  EXPECT_EQ((*table)[2].flags, LEVEL_HACHURE);
  for (int i = 3; i < 6; ++i) {
    EXPECT_EQ((*table)[i].flags, 0) << i;
    EXPECT_EQ((*table)[i].line.color, RGB(0, 0, 0)) << i;
    EXPECT_EQ((*table)[i].fill.fgColor, (*table)[3].fill.fgColor) << i;
  }
  EXPECT_EQ(owner.changes, before + 1);
}

// A level object belongs to its level and not to a place in the table, and so do the Line and Fill
// objects obtained from it. Inserting in front moves the level from index 2 to index 3, and the
// three puts that follow must land there.
TEST_F(LevelObjects, AHeldLevelAndItsLineFollowTheirLevel)
{
  Generate(0, 40, 10);
  ComPtr<IDispatch> third = Level(3);
  ComPtr<IDispatch> line = Object(third.get(), "Line", DISPATCH_PROPERTYGET, {});
  ComPtr<IDispatch> fill = Object(third.get(), "Fill", DISPATCH_PROPERTYGET, {});
  ASSERT_TRUE(line && fill);
  ASSERT_EQ(DispatchCall(levels.get(), "AddLevel", DISPATCH_METHOD, {VariantI4(1)}, nullptr), S_OK);
  ASSERT_EQ(DispatchPut(third.get(), "Value", VariantR8(25)), S_OK);
  ASSERT_EQ(DispatchPut(line.get(), "Color", VariantI4(RGB(0, 0, 255))), S_OK);
  ASSERT_EQ(DispatchPut(fill.get(), "ForeColor", VariantI4(RGB(0, 255, 0))), S_OK);
  EXPECT_DOUBLE_EQ((*table)[3].value, 25); // now the fourth level
  EXPECT_EQ((*table)[3].line.color, RGB(0, 0, 255));
  EXPECT_EQ((*table)[3].fill.fgColor, RGB(0, 255, 0));
  // Index 2 now holds what used to be the second level. An object that remembered its index would
  // have coloured this one.
  EXPECT_EQ((*table)[2].line.color, 0u);
  // the same object for the same level
  EXPECT_EQ(Level(4).get(), third.get());
  // growing the table moves every level; the objects go along
  Generate(0, 1000, 1);
  // The table has just gone from 6 to 1001 levels. The line object obtained before the insertion
  // and the growth must still write to index 3, so it cannot keep a bare address into storage that
  // may have been moved.
  ASSERT_EQ(DispatchPut(line.get(), "Color", VariantI4(RGB(1, 2, 3))), S_OK);
  EXPECT_EQ((*table)[3].line.color, RGB(1, 2, 3));
}

// Item accepts 1 to Count and answers DISP_E_BADINDEX for 0 and 4 on a table of three, which is a
// plain result code and not an exception with a message. DeleteLevel is lenient by contrast and
// returns S_OK for a place that does not exist.
TEST_F(LevelObjects, ItemOutsideTheTableIsABadIndexAndDeletedLevelsAreCutOff)
{
  Generate(0, 20, 10);
  VARIANT r;
  EXPECT_EQ(DispatchCall(levels.get(), "Item", DISPATCH_METHOD, {VariantI4(0)}, &r), DISP_E_BADINDEX);
  EXPECT_EQ(DispatchCall(levels.get(), "Item", DISPATCH_METHOD, {VariantI4(4)}, &r), DISP_E_BADINDEX);
  // The level object and its line are fetched before the deletion and held through it. They stay
  // valid COM objects that can be called and released, but their members answer RPC_E_DISCONNECTED
  // once the level is gone.
  ComPtr<IDispatch> second = Level(2);
  ComPtr<IDispatch> line = Object(second.get(), "Line", DISPATCH_PROPERTYGET, {});
  ASSERT_EQ(DispatchCall(levels.get(), "DeleteLevel", DISPATCH_METHOD, {VariantI4(2)}, nullptr), S_OK);
  EXPECT_EQ(Values(), (std::vector<double>{0, 20}));
  EXPECT_EQ(DispatchGet(second.get(), "Value", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(line.get(), "Color", &r), RPC_E_DISCONNECTED);
  // outside the table: nothing, and success
  EXPECT_EQ(DispatchCall(levels.get(), "DeleteLevel", DISPATCH_METHOD, {VariantI4(9)}, nullptr), S_OK);
}

TEST_F(LevelObjects, TheCollectionAndItsEnumeratorsGoWithTheTable)
{
  Generate(0, 20, 10);
  VARIANT e;
  ASSERT_EQ(DispatchGet(levels.get(), "_NewEnum", &e), S_OK);
  // Holding the enumerator keeps it alive while the table is deleted, so the test covers a table
  // that goes away before an enumeration over it has been released.
  ComPtr<IUnknown> enumerator(e.punkVal);
  delete table;
  // Without this the delete in TearDown would free the table a second time.
  table = nullptr;
  VARIANT r;
  EXPECT_EQ(DispatchGet(levels.get(), "Count", &r), RPC_E_DISCONNECTED);
}

// ---- projection ----------------------------------------------------------------------

class ProjectionObjects : public InProcessObjects {
protected:
  void SetUp() override
  {
    InProcessObjects::SetUp();
    // Null means there is no projection to copy from, so the new object starts from the defaults
    // that the first test spells out. The next test group passes an existing projection here
    // instead.
    projection = ComPtr<IDispatch>::Attach(automation::NewProjectionObject(nullptr));
    ASSERT_TRUE(projection);
    // The projection that the object reads and writes. The tests look into it to see the stored
    // code, which may differ from the one a script reads, and write to it to set up states
    // directly.
    bound = automation::ProjectionOfObject(projection.get());
    ASSERT_TRUE(bound);
  }
  void TearDown() override
  {
    // The list of projection objects outlives a single fixture, so it is emptied here. Otherwise
    // objects from one test would be counted in the next, and the test that expects exactly three
    // would fail depending on the order of running.
    automation::DeleteAllProjectionObjects();
    projection.Reset();
    InProcessObjects::TearDown();
  }
  ComPtr<IDispatch> projection;
  CProjection* bound = nullptr;
};

// The values are read through the interface, so the codes have already passed the mapping checked
// in the next test. ReadDouble and ReadLong also pin the variant types, because a default returned
// as another type comes back as NaN or -99999.
TEST_F(ProjectionObjects, ANewObjectHoldsTheDocumentDefaults)
{
  EXPECT_EQ(ReadLong(projection.get(), "ProjectionType"), -1);
  EXPECT_DOUBLE_EQ(ReadDouble(projection.get(), "CentralLat"), 21.8958);
  EXPECT_DOUBLE_EQ(ReadDouble(projection.get(), "CentralLon"), -95.5);
  EXPECT_DOUBLE_EQ(ReadDouble(projection.get(), "LatOf2ndPt"), 45.5);
  EXPECT_EQ(ReadLong(projection.get(), "ProjectionEllipsoid"), 47);
  EXPECT_EQ(ReadLong(projection.get(), "DatumType"), 3);
  EXPECT_EQ(ReadLong(projection.get(), "DatumMethod"), 3);
  EXPECT_DOUBLE_EQ(ReadDouble(projection.get(), "DatumMajorRadius"), 6378137.0);
}

// Each row follows one code on its way in and out. DatumType 224 is stored as 234 and read as 224
// again, and 242 likewise as 252, an offset of ten, while 0 stays 0. A DatumMethod of 7 falls back
// to a stored 0, which reads as 1. A ProjectionType of 29 or -5 becomes -1.
TEST_F(ProjectionObjects, CodesAreMappedBetweenTheInterfaceAndTheLibrary)
{
  struct Case {
    const char* member;
    LONG put;
    int stored;
    LONG read;
  } cases[] = {
      {"ProjectionType", 29, -1, -1}, {"ProjectionType", -5, -1, -1}, {"ProjectionType", 4, 4, 4},
      {"DatumType", 224, 234, 224},   {"DatumType", 0, 0, 0},         {"DatumType", 242, 252, 242},
      {"DatumMethod", 7, 0, 1},       {"DatumMethod", 1, 0, 1},       {"DatumMethod", 2, 2, 2},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(DispatchPut(projection.get(), c.member, VariantI4(c.put)), S_OK);
    // Picks the stored field that belongs to the member. The rows share one projection, so a put
    // in one row is the starting state of the next.
    const int stored = std::string(c.member) == "ProjectionType" ? bound->params.type
                       : std::string(c.member) == "DatumType"    ? bound->datumType
                                                                  : bound->datum.method;
    EXPECT_EQ(stored, c.stored) << c.member << " " << c.put;
    EXPECT_EQ(ReadLong(projection.get(), c.member), c.read) << c.member << " " << c.put;
  }
  // a library datum without a value of its own reads as user defined
  bound->datumType = 230;
  EXPECT_EQ(ReadLong(projection.get(), "DatumType"), 0);
}

// A flag is set by VARIANT_TRUE alone; 1 is stored and read back as false. The ellipsoid code is
// kept as given without deriving anything from it: after putting 60 the major radius is still the
// old one, so a script has to set the radii itself.
TEST_F(ProjectionObjects, FlagsTakeOnlyTrueAndCodesAreStoredUnchanged)
{
  ASSERT_EQ(DispatchPut(projection.get(), "UseAzimuthalForm", Bool(1)), S_OK);
  EXPECT_EQ(bound->params.useAzimuthalForm, 0);
  EXPECT_EQ(Read(projection.get(), "UseAzimuthalForm").boolVal, VARIANT_FALSE);
  ASSERT_EQ(DispatchPut(projection.get(), "CartesianCoord", Bool(VARIANT_TRUE)), S_OK);
  EXPECT_EQ(bound->params.cartesianCoord, 1);
  const double radius = bound->params.majorRadius;
  ASSERT_EQ(DispatchPut(projection.get(), "ProjectionEllipsoid", VariantI4(60)), S_OK);
  EXPECT_EQ(ReadLong(projection.get(), "ProjectionEllipsoid"), 60);
  EXPECT_DOUBLE_EQ(bound->params.majorRadius, radius);
  ASSERT_EQ(DispatchPut(projection.get(), "DeltaY", VariantR8(-12.5)), S_OK);
  EXPECT_DOUBLE_EQ(bound->datum.deltaY, -12.5);
}

TEST_F(ProjectionObjects, UTMZonesOutsideTheRangeAreZoneOneAndSouthernZonesSetTheFlag)
{
  // Type 17 is written here directly and must still be there at the end, which shows that setting
  // a zone changes the zone's parameters but leaves the projection type alone.
  bound->params.type = 17;
  // Zones run from 1 to 120, and the numbers just outside both ends fall back to zone 1. Its
  // central meridian is 6 * 1 - 183 = -177 degrees.
  for (LONG zone : {0L, 121L}) {
    ASSERT_EQ(DispatchPut(projection.get(), "UTMZone", VariantI4(zone)), S_OK);
    EXPECT_EQ(ReadLong(projection.get(), "UTMZone"), 1);
    EXPECT_EQ(bound->params.south, 0);
    EXPECT_DOUBLE_EQ(bound->params.centralLon, -177);
  }
  // Zones above 60 are the southern ones: 75 is zone 15 with the south flag set, and it reads back
  // as 75 because the flag adds the 60 again.
  ASSERT_EQ(DispatchPut(projection.get(), "UTMZone", VariantI4(75)), S_OK);
  EXPECT_EQ(bound->params.south, 1);
  EXPECT_EQ(ReadLong(projection.get(), "UTMZone"), 75);
  EXPECT_DOUBLE_EQ(bound->params.centralScaleFactor, 0.9996);
  EXPECT_EQ(ReadLong(projection.get(), "ProjectionType"), 17); // the type is the script's
  // The zone is worked out on reading from the central meridian and the south flag, not stored.
  // Longitude 3 belongs to zone (3 + 183) / 6 = 31, and the flag left from zone 75 makes it 31 +
  // 60 = 91.
  ASSERT_EQ(DispatchPut(projection.get(), "CentralLon", VariantR8(3)), S_OK);
  EXPECT_EQ(ReadLong(projection.get(), "UTMZone"), 91);
}

// The longitude of the central meridian of a zone as the independent
// cartographic tool computes it (the inverse of the zone's false easting).
double ToolCentralMeridian(int zone)
{
  // proj -I turns an easting and northing back into longitude and latitude. A point at easting
  // 500000 lies on the central meridian, so the first number printed is the one wanted. The -f
  // option gives decimal degrees with nine places, which suits the 1e-9 tolerance of the test, and
  // error output is thrown away.
  const std::string command =
      "echo 500000 0 | proj -I -f %.9f +proj=utm +zone=" + std::to_string(zone) + " +ellps=WGS84 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  if (!p)
    return std::nan("");
  double lon = std::nan(""), lat = 0;
  // popen succeeds as soon as the shell starts, even when proj is not installed; the output is
  // then empty and nothing is converted. Resetting the longitude also covers the case where only
  // the first of the two numbers was read.
  if (std::fscanf(p, "%lf %lf", &lon, &lat) != 2)
    lon = std::nan("");
  pclose(p);
  return lon;
}

TEST_F(ProjectionObjects, CentralMeridiansOfZonesEqualTheCartographicTool)
{
  // One trial call decides whether the tool works, so a machine without it skips the test instead
  // of failing it.
  if (std::isnan(ToolCentralMeridian(1)))
    GTEST_SKIP() << "the proj tool is not installed";
  // The two ends of the northern range and the two zones on either side of Greenwich: the central
  // meridians are -177, -3, 3 and 177.
  for (int zone : {1, 30, 31, 60}) {
    ASSERT_EQ(DispatchPut(projection.get(), "UTMZone", VariantI4(zone)), S_OK);
    EXPECT_NEAR(ReadDouble(projection.get(), "CentralLon"), ToolCentralMeridian(zone), 1e-9) << zone;
    EXPECT_EQ(ReadLong(projection.get(), "UTMZone"), zone);
  }
}

TEST_F(ProjectionObjects, DeleteUnlistsOnlyThatObjectAndCutsItOff)
{
  // Passing a projection makes the new object start from it, but with a projection of its own, so
  // later puts on one do not reach the other. The count of three below includes the object made by
  // SetUp.
  ComPtr<IDispatch> second = ComPtr<IDispatch>::Attach(automation::NewProjectionObject(bound));
  ComPtr<IDispatch> third = ComPtr<IDispatch>::Attach(automation::NewProjectionObject(nullptr));
  ASSERT_EQ(automation::ProjectionObjectCount(), 3);
  EXPECT_NE(automation::ProjectionOfObject(second.get()), bound); // a copy of its own
  // Delete acts on the list and on the object: the count drops, the object no longer leads to a
  // projection and its members answer RPC_E_DISCONNECTED. The third object is looked at as well,
  // to show that its entry was not the one taken out.
  ASSERT_EQ(DispatchCall(second.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(automation::ProjectionObjectCount(), 2);
  EXPECT_EQ(automation::ProjectionOfObject(second.get()), nullptr);
  EXPECT_EQ(automation::ProjectionOfObject(third.get()) != nullptr, true);
  VARIANT r;
  EXPECT_EQ(DispatchGet(second.get(), "ScaleFactor", &r), RPC_E_DISCONNECTED);
  automation::DeleteAllProjectionObjects();
  EXPECT_EQ(automation::ProjectionObjectCount(), 0);
  EXPECT_EQ(DispatchGet(projection.get(), "ScaleFactor", &r), RPC_E_DISCONNECTED);
}

// ---- graticule and collar ----------------------------------------------------------

class FurnitureObjects : public InProcessObjects {
protected:
  // Adds to the base fixture the script's view of the first document and a second, inactive layer
  // named "roads". Tests that place or copy things by layer depend on there being exactly one
  // layer of that name and on it not being the active one.
  void SetUp() override
  {
    InProcessObjects::SetUp();
    VARIANT r;
    ASSERT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    document = ComPtr<IDispatch>(r.pdispVal);
    CLayerList& list = doc->GetLayerList();
    PlotLayer* first = list.GetActiveLayer() ? list.GetActiveLayer() : list.AddLayer("Layer 1", true);
    other = list.AddLayer("roads", false);
    // Makes the first layer active again whatever adding "roads" did, because the tests compare
    // against GetActiveLayer and expect it not to be the new one.
    list.SetActiveLayer(first);
  }
  void TearDown() override
  {
    // The script object has to be released before the base fixture takes the application down. The
    // derived fixtures follow the same pattern and drop their own objects before calling this
    // TearDown.
    document.Reset();
    InProcessObjects::TearDown();
  }
  ComPtr<IDispatch> document;
  PlotLayer* other = nullptr;
};

// A document has one graticule, so the second call gives back the object of the first and not a
// new one. Both line sets are shown from the start, which the following test uses as its initial
// state.
TEST_F(FurnitureObjects, CreateGraticuleShowsBothLineSetsOnTheActiveLayerAndKeepsOneObject)
{
  ComPtr<IDispatch> g = Object(document.get(), "CreateGraticule", DISPATCH_METHOD, {});
  ASSERT_TRUE(g);
  EXPECT_EQ(doc->m_mapFrame.graticule.Flags & (GRAT_SHOW_LON | GRAT_SHOW_LAT), GRAT_SHOW_LON | GRAT_SHOW_LAT);
  EXPECT_EQ(doc->GetLayerList().GetGraticuleLayer(), doc->GetActiveLayer());
  ComPtr<IDispatch> again = Object(document.get(), "CreateGraticule", DISPATCH_METHOD, {});
  EXPECT_EQ(again.get(), g.get());
}

TEST_F(FurnitureObjects, GraticuleFlagsTakeOnlyTrueAndUnderMapIsOneOfTwo)
{
  ComPtr<IDispatch> g = Object(document.get(), "CreateGraticule", DISPATCH_METHOD, {});
  // CreateGraticule has switched the longitude lines on, so putting 1 here has a visible effect:
  // the bit is cleared, since anything but VARIANT_TRUE counts as false.
  ASSERT_EQ(DispatchPut(g.get(), "ShowLon", Bool(1)), S_OK);
  EXPECT_EQ(doc->m_mapFrame.graticule.Flags & GRAT_SHOW_LON, 0);
  ASSERT_EQ(DispatchPut(g.get(), "ShowLonEndTick", Bool(VARIANT_TRUE)), S_OK);
  EXPECT_EQ(doc->m_mapFrame.graticule.Lon.Flags & GRAX_END_TICKS, GRAX_END_TICKS);
  // The one property drives two flag bits, and exactly one of them may be set after either value.
  // Masking both bits and comparing the whole result catches the case where the old bit is left
  // beside the new one.
  for (int16_t v : {int16_t(VARIANT_FALSE), int16_t(VARIANT_TRUE)}) {
    ASSERT_EQ(DispatchPut(g.get(), "GraticuleUnderMap", Bool(v)), S_OK);
    const WORD f = doc->m_mapFrame.graticule.Flags & (GRAT_UNDER_MAP | GRAT_OVER_MAP);
    EXPECT_EQ(f, v == VARIANT_TRUE ? GRAT_UNDER_MAP : GRAT_OVER_MAP);
    EXPECT_EQ(Read(g.get(), "GraticuleUnderMap").boolVal, v);
  }
}

// The limits on latitude apply when two things hold together: the graticule unit is 3 and the map
// has a coordinate system. The test breaks one condition at a time, type -1 and then unit 1, and a
// latitude of 95 is accepted both times. For the increment the limits 0 and 180 themselves are
// allowed and 180.5 is refused.
TEST_F(FurnitureObjects, LatitudesAreCheckedOnlyInDegreesWithACoordinateSystem)
{
  ComPtr<IDispatch> g = Object(document.get(), "CreateGraticule", DISPATCH_METHOD, {});
  doc->m_mapFrame.graticule.GratUnitType = 3;
  doc->m_mapFrame.coordSystem.params.type = 4;
  EXPECT_EQ(Failure(g.get(), "LatStart", DISPATCH_PROPERTYPUT, {VariantR8(95)}),
            "Parameter 1 must be >= -90 and <= 90");
  ASSERT_EQ(DispatchPut(g.get(), "LatIncrement", VariantR8(180)), S_OK);
  ASSERT_EQ(DispatchPut(g.get(), "LatIncrement", VariantR8(0)), S_OK);
  EXPECT_EQ(Failure(g.get(), "LatIncrement", DISPATCH_PROPERTYPUT, {VariantR8(180.5)}),
            "Parameter 1 must be >= 0 and <= 180");
  doc->m_mapFrame.coordSystem.params.type = -1;
  EXPECT_EQ(DispatchPut(g.get(), "LatStart", VariantR8(95)), S_OK);
  doc->m_mapFrame.coordSystem.params.type = 4;
  doc->m_mapFrame.graticule.GratUnitType = 1;
  EXPECT_EQ(DispatchPut(g.get(), "LatStart", VariantR8(95)), S_OK);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.graticule.Lat.Start, 95);
  ASSERT_EQ(DispatchPut(g.get(), "LonIncrement", VariantR8(10)), S_OK);
  EXPECT_DOUBLE_EQ(ReadDouble(g.get(), "LonIncrement"), 10);
}

// The unit asked for is not always the unit stored. With type -1, 5 becomes 3, and 0 becomes 1
// because the document measures its page in inches; with type 0, a 2 becomes 3. Only numbers
// beyond the list, such as 17, are refused with an error.
TEST_F(FurnitureObjects, GraticuleUnitsFollowTheDocument)
{
  ComPtr<IDispatch> g = Object(document.get(), "CreateGraticule", DISPATCH_METHOD, {});
  doc->m_mapFrame.coordSystem.params.type = -1;
  doc->m_mapFrame.graticule.GratUnitType = 1;
  ASSERT_EQ(DispatchPut(g.get(), "GratUnitType", VariantI4(5)), S_OK);
  EXPECT_EQ(doc->m_mapFrame.graticule.GratUnitType, 3);
  ASSERT_EQ(DispatchPut(g.get(), "GratUnitType", VariantI4(0)), S_OK);
  EXPECT_EQ(doc->m_mapFrame.graticule.GratUnitType, 1); // inches on an inch document
  EXPECT_NE(Failure(g.get(), "GratUnitType", DISPATCH_PROPERTYPUT, {VariantI4(17)}).find("<= 16"),
            std::string::npos);
  // the stored value again: the ranges are not computed anew
  doc->m_mapFrame.graticule.Lon.Start = 1234;
  // The unit is already 1, so this put must not trigger the new computation of ranges that goes
  // with a real change. The odd start of 1234 written just before would be lost if it did.
  ASSERT_EQ(DispatchPut(g.get(), "GratUnitType", VariantI4(1)), S_OK);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.graticule.Lon.Start, 1234);
  doc->m_mapFrame.coordSystem.params.type = 0;
  ASSERT_EQ(DispatchPut(g.get(), "GratUnitType", VariantI4(2)), S_OK);
  EXPECT_EQ(doc->m_mapFrame.graticule.GratUnitType, 3);
  ASSERT_EQ(DispatchPut(g.get(), "GratLabUnitType", VariantI4(0)), S_OK);
  EXPECT_EQ(doc->m_mapFrame.graticule.GratLabUnitType, 1);
}

// Offsets cross the interface in page units and are stored in thousandths of an inch: 0.05 becomes
// 50 and reads back as 0.05. The assertion on inches comes first because both the stored number
// and the refusal of 12 depend on that unit.
TEST_F(FurnitureObjects, LabelOffsetsAreBoundedPageLengths)
{
  ComPtr<IDispatch> g = Object(document.get(), "CreateGraticule", DISPATCH_METHOD, {});
  ASSERT_EQ(doc->GetPageUnits(), PU_INCHES);
  EXPECT_NE(Failure(g.get(), "LonLabelOffset", DISPATCH_PROPERTYPUT, {VariantR8(12)}).find("Parameter 1"),
            std::string::npos);
  ASSERT_EQ(DispatchPut(g.get(), "LonLabelOffset", VariantR8(0.05)), S_OK);
  EXPECT_EQ(doc->m_mapFrame.graticule.Lon.LabelOffset, 50);
  EXPECT_DOUBLE_EQ(ReadDouble(g.get(), "LonLabelOffset"), 0.05);
}

// Layer names are compared exactly, so "ROADS" does not find "roads", and the failed call leaves
// the graticule where it was. Without arguments the method goes back to the active layer, which
// means its first parameter defaults to true.
TEST_F(FurnitureObjects, PlaceGraticuleOnLayerMatchesNamesWithCase)
{
  ComPtr<IDispatch> g = Object(document.get(), "CreateGraticule", DISPATCH_METHOD, {});
  EXPECT_EQ(Failure(g.get(), "PlaceGraticuleOnLayer", DISPATCH_METHOD, {Bool(VARIANT_FALSE), VariantBstr("ROADS")}),
            "Invalid layer name");
  EXPECT_EQ(doc->GetLayerList().GetGraticuleLayer(), doc->GetActiveLayer());
  ASSERT_EQ(
      DispatchCall(g.get(), "PlaceGraticuleOnLayer", DISPATCH_METHOD, {Bool(VARIANT_FALSE), VariantBstr("roads")}, nullptr),
      S_OK);
  EXPECT_EQ(doc->GetLayerList().GetGraticuleLayer(), other);
  EXPECT_EQ(Read(g.get(), "GraticuleOnActiveLayer").boolVal, VARIANT_FALSE);
  ASSERT_EQ(DispatchCall(g.get(), "PlaceGraticuleOnLayer", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(doc->GetLayerList().GetGraticuleLayer(), doc->GetActiveLayer());
  EXPECT_EQ(Read(g.get(), "GraticuleOnActiveLayer").boolVal, VARIANT_TRUE);
}

TEST_F(FurnitureObjects, GraticuleAndCollarChangesMarkTheDocumentModified)
{
  ComPtr<IDispatch> g = Object(document.get(), "CreateGraticule", DISPATCH_METHOD, {});
  ComPtr<IDispatch> c = Object(document.get(), "CreateMapCollar", DISPATCH_METHOD, {Bool(0), Bool(0)});
  ASSERT_TRUE(g && c);
  ComPtr<IDispatch> line = Object(g.get(), "LonLine", DISPATCH_PROPERTYGET, {});
  ComPtr<IDispatch> collarLine = Object(c.get(), "CollarLine", DISPATCH_PROPERTYGET, {});
  // The steps cover puts on the graticule and on the collar and puts on line objects obtained from
  // them, whose changes have to find their way up to the document. The pointers are borrowed; the
  // ComPtr variables above keep the objects alive.
  struct Step {
    IDispatch* object;
    const char* member;
    VARIANT value;
  } steps[] = {{g.get(), "LonEnd", VariantR8(3)},
               {line.get(), "Color", VariantI4(255)},
               {c.get(), "ShowUnitName", Bool(0)},
               {collarLine.get(), "Color", VariantI4(255)}};
  for (const Step& s : steps) {
    // Cleared before every step, so a mark left by the step before cannot make the next one pass.
    doc->SetModifiedFlag(false);
    ASSERT_EQ(DispatchPut(s.object, s.member, s.value), S_OK) << s.member;
    EXPECT_TRUE(doc->IsModified()) << s.member;
  }
}

TEST_F(FurnitureObjects, LabelFormatsOfTheGraticuleAndCollarChangeTheirOwnRecords)
{
  ComPtr<IDispatch> g = Object(document.get(), "CreateGraticule", DISPATCH_METHOD, {});
  ComPtr<IDispatch> c = Object(document.get(), "CreateMapCollar", DISPATCH_METHOD, {Bool(0), Bool(0)});
  ASSERT_TRUE(g && c);
  ComPtr<IDispatch> lon = Object(g.get(), "LonLabelFormat", DISPATCH_PROPERTYGET, {});
  ComPtr<IDispatch> lat = Object(g.get(), "LatLabelFormat", DISPATCH_PROPERTYGET, {});
  ASSERT_TRUE(lon && lat);
  // Longitude and latitude have a format object each, and asking twice for the same one gives the
  // same object. Puts can then be told apart by the record they reach.
  EXPECT_NE(lon.get(), lat.get());
  EXPECT_EQ(Object(g.get(), "LonLabelFormat", DISPATCH_PROPERTYGET, {}).get(), lon.get());
  const GraticuleRecord& gr = doc->m_mapFrame.graticule;
  const int latDigits = gr.Lat.LabelFormat.digits;
  doc->SetModifiedFlag(false);
  // The number is chosen to differ from the latitude's digits: 4 if those are 3, otherwise 3. If
  // both records held the same number, a put that reached the wrong one could go unnoticed.
  ASSERT_EQ(DispatchPut(lon.get(), "NumDigits", VariantI4(latDigits == 3 ? 4 : 3)), S_OK);
  EXPECT_EQ(gr.Lon.LabelFormat.digits, latDigits == 3 ? 4 : 3);
  EXPECT_EQ(gr.Lat.LabelFormat.digits, latDigits);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(ReadLong(lon.get(), "NumDigits"), gr.Lon.LabelFormat.digits);

  // the collar's four tick styles each have their own format
  ComPtr<IDispatch> innerMinor =
      Object(c.get(), "TickLabFormat", DISPATCH_PROPERTYGET, {Bool(VARIANT_TRUE), Bool(VARIANT_TRUE)});
  // Without arguments both choices default to false, which selects the major ticks of the outer
  // block. With two trues it is the minor ticks of the inner block, and the checks below make sure
  // the postfix reaches that one record and not its neighbours.
  ComPtr<IDispatch> outerMajor = Object(c.get(), "TickLabFormat", DISPATCH_PROPERTYGET, {});
  ASSERT_TRUE(innerMinor && outerMajor);
  EXPECT_NE(innerMinor.get(), outerMajor.get());
  doc->SetModifiedFlag(false);
  ASSERT_EQ(DispatchPut(innerMinor.get(), "Postfix", VariantBstr(" mi")), S_OK);
  const MapCollarRecord& cr = doc->m_mapFrame.collar;
  EXPECT_STREQ(cr.Inner.Minor.TickLabFormat.suffix, " mi");
  EXPECT_STREQ(cr.Inner.Major.TickLabFormat.suffix, "");
  EXPECT_STREQ(cr.Outer.Minor.TickLabFormat.suffix, "");
  EXPECT_TRUE(doc->IsModified());
  // a text longer than the record keeps is refused, the old one kept
  EXPECT_NE(Failure(innerMinor.get(), "Postfix", DISPATCH_PROPERTYPUT, {VariantBstr(std::string(40, 'x').c_str())})
                .size(),
            0u);
  EXPECT_STREQ(cr.Inner.Minor.TickLabFormat.suffix, " mi");
}

// Runs SetTicks with one named argument and the rest left to their defaults, then checks the inner
// block field by field and the outer block against a copy taken beforehand.
TEST_F(FurnitureObjects, SetTicksWithOnlyInnerShowsInnerTicksEveryHundredMiles)
{
  ComPtr<IDispatch> c = Object(document.get(), "CreateMapCollar", DISPATCH_METHOD, {Bool(0), Bool(VARIANT_TRUE)});
  ASSERT_TRUE(c);
  EXPECT_EQ(doc->m_mapFrame.collar.ShowCollar, 1);
  EXPECT_EQ(doc->m_mapFrame.collar.ShowUnitName, 1);
  const CollarTicks outer = doc->m_mapFrame.collar.Outer;
  // Switched on by hand so that the call has something to undo: leaving out the minor tick
  // argument must turn them off again.
  doc->m_mapFrame.collar.Inner.ShowMinorTick = 1;
  // The last argument names the parameter that the single value belongs to. The parameters not
  // named are missing from the call and not false, so their defaults apply: unit 1, spacing 100,
  // major length 200 and 5 subdivisions.
  ASSERT_EQ(DispatchCall(c.get(), "SetTicks", DISPATCH_METHOD, {Bool(VARIANT_TRUE)}, nullptr, nullptr, nullptr,
                         {"Inner"}),
            S_OK);
  const CollarTicks& in = doc->m_mapFrame.collar.Inner;
  EXPECT_EQ(in.ShowTick, 1);
  EXPECT_EQ(in.UnitType, 1);
  EXPECT_DOUBLE_EQ(in.TickSpacing, 100);
  EXPECT_EQ(in.Major.TickLength, 200);
  EXPECT_EQ(in.Major.TickShowLab, 1);
  EXPECT_EQ(in.ShowMinorTick, 0);
  EXPECT_EQ(in.NumSubDivisions, 5);
  EXPECT_EQ(doc->m_mapFrame.collar.Outer.ShowTick, outer.ShowTick);
  EXPECT_EQ(doc->m_mapFrame.collar.Outer.UnitType, outer.UnitType);
  EXPECT_DOUBLE_EQ(doc->m_mapFrame.collar.Outer.TickSpacing, outer.TickSpacing);
  EXPECT_EQ(doc->m_mapFrame.collar.Outer.Major.TickLength, outer.Major.TickLength);
  // reading back: True selects the inner block and the minor ticks, a boolean of 1 does not
  doc->m_mapFrame.collar.Outer.Major.TickLength = 321;
  VARIANT r;
  // The value 321 stands in the outer major record alone. Two booleans of 1 count as false and so
  // select that record, giving 321, while two real trues reach the inner minor ticks, whose length
  // is 100 and not the 200 of the major ones.
  ASSERT_EQ(DispatchCall(c.get(), "TickLength", DISPATCH_PROPERTYGET, {Bool(1), Bool(1)}, &r), S_OK);
  EXPECT_EQ(r.lVal, 321);
  ASSERT_EQ(DispatchCall(c.get(), "TickLength", DISPATCH_PROPERTYGET, {Bool(VARIANT_TRUE), Bool(VARIANT_TRUE)}, &r),
            S_OK);
  EXPECT_EQ(r.lVal, 100);
  ASSERT_EQ(DispatchCall(c.get(), "TickSpacing", DISPATCH_PROPERTYGET, {Bool(VARIANT_TRUE)}, &r), S_OK);
  EXPECT_DOUBLE_EQ(r.dblVal, 100);
}

// The four numbers are left, top, right and bottom, followed by the unit. The collar is asked for
// a width instead of a right edge, so 1 and 5 have to come back as 5 - 1 = 4.
TEST_F(FurnitureObjects, CollarLimitsReadBackInTheUnitGiven)
{
  ComPtr<IDispatch> c = Object(document.get(), "CreateMapCollar", DISPATCH_METHOD, {Bool(0), Bool(0)});
  ASSERT_EQ(DispatchCall(c.get(), "SetCollarLimits", DISPATCH_METHOD,
                         {Bool(0), VariantR8(1), VariantR8(2), VariantR8(5), VariantR8(7), VariantI4(1)}, nullptr),
            S_OK);
  VARIANT r;
  ASSERT_EQ(DispatchCall(c.get(), "CollarLeft", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  EXPECT_NEAR(r.dblVal, 1, 1e-6);
  ASSERT_EQ(DispatchCall(c.get(), "CollarTop", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  EXPECT_NEAR(r.dblVal, 2, 1e-6);
  ASSERT_EQ(DispatchCall(c.get(), "CollarWidth", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  EXPECT_NEAR(r.dblVal, 4, 1e-6);
  // the same object from the document each time
  ComPtr<IDispatch> again = Object(document.get(), "CreateMapCollar", DISPATCH_METHOD, {Bool(0), Bool(0)});
  EXPECT_EQ(again.get(), c.get());
}

} // namespace

// ---- scale bars ----------------------------------------------------------------------

namespace {

class ScaleBarObjects : public FurnitureObjects {
protected:
  void SetUp() override
  {
    FurnitureObjects::SetUp();
    // The bar is added to the active layer through the script interface, as a shape like any
    // other. The checks on layer and bar end SetUp at once if either is missing, since the tests
    // call through both without looking.
    ComPtr<IDispatch> layer = Get(document.get(), "ActiveLayer");
    ASSERT_TRUE(layer);
    bar = Object(layer.get(), "AddScaleBar", DISPATCH_METHOD, {VariantR8(1.5), VariantR8(2.25)});
    ASSERT_TRUE(bar);
  }
  void TearDown() override
  {
    bar.Reset();
    FurnitureObjects::TearDown();
  }
  ComPtr<IDispatch> bar;
};

// The type a script sees is the internal kind plus one. The last check fetches the shape again
// through the layer's collection and expects the very pointer that AddScaleBar returned, so one
// bar has one script object.
TEST_F(ScaleBarObjects, TheBarStandsAtTheCornerGivenAndIsItsLayersObject)
{
  EXPECT_NEAR(ReadDouble(bar.get(), "Left"), 1.5, 0.001);
  EXPECT_NEAR(ReadDouble(bar.get(), "Top"), 2.25, 0.001);
  EXPECT_EQ(ReadLong(bar.get(), "Type"), 15); // kind 14, the scale bar
  ComPtr<IDispatch> shapes = Get(Get(document.get(), "ActiveLayer").get(), "Shapes");
  EXPECT_EQ(Object(shapes.get(), "Item", DISPATCH_METHOD, {VariantI4(1)}).get(), bar.get());
}

TEST_F(ScaleBarObjects, NumbersAreCheckedBeforeAnythingChanges)
{
  struct Case {
    const char* member;
    VARIANT value;
    bool ok;
    LONG read;
  } cases[] = {
      {"NumCycles", VariantI4(0), false, 0},      {"NumCycles", VariantI4(11), false, 0},
      {"NumCycles", VariantI4(10), true, 10},     {"SubDivision", VariantI4(0), false, 0},
      {"LabelRotation", VariantI4(-90), true, 270}, {"LabelRotation", VariantI4(360), true, 360},
      {"LabelRotation", VariantI4(361), false, 0}, {"Style", VariantI4(8), true, 8},
      {"Style", VariantI4(9), false, 0},
  };
  // Accepted values are read back as the script will see them: a rotation of -90 is turned into
  // 270, while 360 stays 360 and 361 is refused. For a refused value the read column is not used;
  // what counts is that the property still has the value it had before.
  for (const Case& c : cases) {
    const LONG before = ReadLong(bar.get(), c.member);
    EXCEPINFO ei;
    // Called directly and not through Failure, because the rows mix values that are accepted with
    // values that are refused.
    const HRESULT hr = DispatchCall(bar.get(), c.member, DISPATCH_PROPERTYPUT, {c.value}, nullptr, &ei);
    if (c.ok) {
      EXPECT_EQ(hr, S_OK) << c.member;
      EXPECT_EQ(ReadLong(bar.get(), c.member), c.read) << c.member;
    } else {
      EXPECT_EQ(hr, DISP_E_EXCEPTION) << c.member;
      EXPECT_NE(std::string(ei.bstrDescription).find("Parameter 1"), std::string::npos) << c.member;
      EXPECT_EQ(ReadLong(bar.get(), c.member), before) << c.member;
    }
  }
  EXPECT_NE(Failure(bar.get(), "CycleSpacing", DISPATCH_PROPERTYPUT, {VariantR8(0)}).find("Parameter 1 must be > 0"),
            std::string::npos);
}

TEST_F(ScaleBarObjects, FlagsTakeOnlyTrueAndMarkTheDocumentModified)
{
  ASSERT_EQ(DispatchPut(bar.get(), "ShowRFScale", Bool(VARIANT_TRUE)), S_OK);
  EXPECT_EQ(Read(bar.get(), "ShowRFScale").boolVal, VARIANT_TRUE);
  doc->SetModifiedFlag(false);
  // The flag was set to true just before, so a 1 that counts as false is a real change here, and
  // it is this change that has to mark the document as modified.
  ASSERT_EQ(DispatchPut(bar.get(), "ShowRFScale", Bool(1)), S_OK);
  EXPECT_EQ(Read(bar.get(), "ShowRFScale").boolVal, VARIANT_FALSE);
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(ScaleBarObjects, AUnitChangeWritesTheDescriptionAndChoosesTheSpacing)
{
  doc->m_mapFrame.coordSystem.params.type = 0;
  ASSERT_EQ(doc->GetPageUnits(), PU_INCHES);
  // An unusual spacing that a rounded automatic choice would hardly hit. When it is gone after the
  // unit change, the bar has picked a new spacing for the new unit and not converted or kept the
  // old one.
  ASSERT_EQ(DispatchPut(bar.get(), "CycleSpacing", VariantR8(123.25)), S_OK);
  ASSERT_EQ(DispatchPut(bar.get(), "UnitType", VariantI4(2)), S_OK);
  VARIANT d = Read(bar.get(), "Description");
  const std::string text = d.bstrVal;
  // rfind with a start of 0 can match nowhere but at the beginning, so this asks whether the text
  // starts with the prefix.
  EXPECT_EQ(text.rfind("1 inch on map = ", 0), 0u) << text;
  for (char c : text)
    EXPECT_FALSE(c >= 'A' && c <= 'Z') << text;
  double value = 0;
  char unit[64] = "";
  // The description must parse as a number followed by a unit. The width of 63 leaves room for the
  // terminating zero in the buffer of 64, and reading two fields proves that a unit follows the
  // number.
  ASSERT_EQ(std::sscanf(text.c_str(), "1 inch on map = %lf %63s", &value, unit), 2) << text;
  EXPECT_GT(value, 0);
  EXPECT_NE(std::string(unit).find("kilomet"), std::string::npos) << text;
  EXPECT_EQ(ReadLong(bar.get(), "UnitType"), 2);
  EXPECT_NE(ReadDouble(bar.get(), "CycleSpacing"), 123.25);
  ASSERT_EQ(DispatchPut(bar.get(), "Description", VariantBstr("")), S_OK);
  EXPECT_EQ(std::string(Read(bar.get(), "Description").bstrVal), "");
}

TEST_F(ScaleBarObjects, ALabelFormatPutChangesTheBarsLabels)
{
  DL_Scale* scale = nullptr;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  // Walks the layer's display list until the first scale bar turns up. GetNextObject moves pos on
  // with every call, and the loop ends at the end of the list or as soon as the cast succeeds.
  for (POSITION pos = list->GetHeadPosition(); pos && !scale;)
    scale = dynamic_cast<DL_Scale*>(list->GetNextObject(pos));
  ASSERT_TRUE(scale);
  ComPtr<IDispatch> format = Object(bar.get(), "LabelFormat", DISPATCH_PROPERTYGET, {});
  ASSERT_TRUE(format);
  EXPECT_EQ(Object(bar.get(), "LabelFormat", DISPATCH_PROPERTYGET, {}).get(), format.get());
  doc->SetModifiedFlag(false);
  ASSERT_EQ(DispatchPut(format.get(), "Postfix", VariantBstr(" kilometres or so")), S_OK);
  EXPECT_STREQ(scale->m_labelFormat.suffix, " kilometres or so");
  EXPECT_TRUE(doc->IsModified());
  // the labels the bar draws are made with it
  char label[257];
  vkc::FormatNumber(&scale->m_labelFormat, 100, label, 256);
  // The postfix is 17 characters long, so it must begin 17 characters before the end of the label,
  // with nothing after it.
  EXPECT_EQ(std::string(label).find(" kilometres or so"), std::string(label).size() - 17) << label;
  ASSERT_EQ(DispatchPut(format.get(), "NumDigits", VariantI4(2)), S_OK);
  EXPECT_EQ(scale->m_labelFormat.digits, 2);
  // a kind outside the three is refused and the record kept
  EXCEPINFO ei;
  EXPECT_EQ(DispatchCall(format.get(), "Type", DISPATCH_PROPERTYPUT, {VariantI4(4)}, nullptr, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(scale->m_labelFormat.digits, 2);
  // the format object goes with the bar
  ASSERT_EQ(DispatchCall(bar.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
  VARIANT r;
  EXPECT_EQ(DispatchGet(format.get(), "NumDigits", &r), RPC_E_DISCONNECTED);
}

// Deleting through the script object removes the shape, while the test still holds the bar and its
// line. Both the bar's own properties and those common to shapes must then report the
// disconnection, and so must the line object handed out earlier.
TEST_F(ScaleBarObjects, DeletingTheBarCutsItsObjectOff)
{
  ComPtr<IDispatch> line = Object(bar.get(), "Line", DISPATCH_PROPERTYGET, {});
  ASSERT_TRUE(line);
  ASSERT_EQ(DispatchCall(bar.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
  VARIANT r;
  EXPECT_EQ(DispatchGet(bar.get(), "NumCycles", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(bar.get(), "Left", &r), RPC_E_DISCONNECTED);
  EXPECT_EQ(DispatchGet(line.get(), "Color", &r), RPC_E_DISCONNECTED);
}

} // namespace

// ---- the kinds of shapes ---------------------------------------------------------------

namespace {

// Packs the numbers into a one-dimensional array the way a script passes it. An empty list gives
// an array with zero elements, which differs from a missing argument and is used to provoke the
// messages about missing counts.
VARIANT Doubles(std::vector<double> v)
{
  VARIANT a;
  a.vt = VT_ARRAY | VT_R8;
  a.parray = ArrayToSafeArray(VT_R8, int(v.size()), v.data());
  return a;
}

VARIANT Longs(std::vector<int32_t> v)
{
  VARIANT a;
  a.vt = VT_ARRAY | VT_I4;
  a.parray = ArrayToSafeArray(VT_I4, int(v.size()), v.data());
  return a;
}

// Reads the first dimension and treats the data as doubles without looking at the element type, so
// it suits only members known to answer with doubles. A variant without an array gives an empty
// list, which a size check in the test then catches.
std::vector<double> DoublesOf(const VARIANT& v)
{
  std::vector<double> out;
  if ((v.vt & VT_ARRAY) && v.parray)
    for (uint32_t i = 0; i < v.parray->rgsabound[0].cElements; ++i)
      out.push_back(static_cast<const double*>(v.parray->pvData)[i]);
  return out;
}

std::vector<int32_t> LongsOf(const VARIANT& v)
{
  std::vector<int32_t> out;
  if ((v.vt & VT_ARRAY) && v.parray)
    for (uint32_t i = 0; i < v.parray->rgsabound[0].cElements; ++i)
      out.push_back(static_cast<const int32_t*>(v.parray->pvData)[i]);
  return out;
}

class ShapeKindObjects : public FurnitureObjects {
protected:
  void SetUp() override
  {
    FurnitureObjects::SetUp();
    // The layer object in the middle is a temporary and is released at the end of the statement;
    // the collection has to work on without it.
    shapes = Get(Get(document.get(), "ActiveLayer").get(), "Shapes");
    ASSERT_TRUE(shapes);
  }
  void TearDown() override
  {
    shapes.Reset();
    FurnitureObjects::TearDown();
  }
  ComPtr<IDispatch> shapes;
};

// The first radius turns the square into a rounded rectangle, and there is no way back through
// this property: a radius of 0 leaves the kind as it is. A negative radius is taken by its size,
// so -0.25 reads as 0.25.
TEST_F(ShapeKindObjects, ARadiusRoundsASquareForGood)
{
  ComPtr<IDispatch> square =
      Object(shapes.get(), "AddRectangle", DISPATCH_METHOD, {VariantR8(1), VariantR8(2), VariantR8(2), VariantR8(1)});
  ASSERT_TRUE(square);
  ASSERT_EQ(DispatchPut(square.get(), "Radius", VariantR8(0.5)), S_OK);
  EXPECT_EQ(ReadLong(square.get(), "Type"), DOK_ROUNDRECT + 1);
  EXPECT_NEAR(ReadDouble(square.get(), "Radius"), 0.5, 1e-9);
  ASSERT_EQ(DispatchPut(square.get(), "Radius", VariantR8(0)), S_OK);
  EXPECT_EQ(ReadLong(square.get(), "Type"), DOK_ROUNDRECT + 1);
  ASSERT_EQ(DispatchPut(square.get(), "Radius", VariantR8(-0.25)), S_OK);
  EXPECT_NEAR(ReadDouble(square.get(), "Radius"), 0.25, 1e-9);
  EXPECT_TRUE(Object(square.get(), "Fill", DISPATCH_PROPERTYGET, {}));
}

// The main frame's panes as a test sees them: how often they were told the
// selection's objects changed.
class CountingFrame final : public CFrameServices {
public:
  void ShowPaneContents(bool) override {}
  void UpdatePanesForDocument(CDocument*) override {}
  void ClearMapPanes() override {}
  void RefreshPanes(bool, int) override {}
  void UpdatePanesForSelection() override { ++selectionUpdates; }
  void ShowMapContextMenu(CWnd*, POINT) override {}
  int selectionUpdates = 0;
};

TEST_F(ShapeKindObjects, AScriptsChangeIsShownInTheManagerPanesAndTheInspector)
{
  CountingFrame frame;
  // The frame is a local object, so the previous one has to be put back before the test returns;
  // otherwise the program would be left with a pointer to a frame that no longer exists.
  CFrameServices* old = SetFrameServices(&frame);
  ComPtr<IDispatch> square =
      Object(shapes.get(), "AddRectangle", DISPATCH_METHOD, {VariantR8(1), VariantR8(2), VariantR8(2), VariantR8(1)});
  ASSERT_TRUE(square);
  // Taken after the square was added, since adding a shape may itself update the panes. Each put
  // from here on must account for exactly one update.
  const int before = frame.selectionUpdates;
  // a put of the kind, and one of a format object it handed out
  ASSERT_EQ(DispatchPut(square.get(), "Radius", VariantR8(0.25)), S_OK);
  EXPECT_EQ(frame.selectionUpdates, before + 1);
  ComPtr<IDispatch> line = Object(square.get(), "Line", DISPATCH_PROPERTYGET, {});
  ASSERT_TRUE(line);
  ASSERT_EQ(DispatchPut(line.get(), "Color", VariantI4(255)), S_OK);
  EXPECT_EQ(frame.selectionUpdates, before + 2);
  // reading changes nothing
  ReadDouble(square.get(), "Radius");
  EXPECT_EQ(frame.selectionUpdates, before + 2);
  line.Reset();
  SetFrameServices(old);
}

TEST_F(ShapeKindObjects, CurveVerticesNeedTwoPairsOfDoubles)
{
  ComPtr<IDispatch> curve =
      Object(shapes.get(), "AddLine", DISPATCH_METHOD, {VariantR8(0), VariantR8(0), VariantR8(1), VariantR8(1)});
  ASSERT_TRUE(curve);
  // Two numbers are one pair and therefore one vertex, too few for a curve. The next call has
  // enough numbers but of the wrong element type; the array must hold doubles and longs are not
  // converted.
  EXPECT_EQ(Failure(curve.get(), "Vertices", DISPATCH_PROPERTYPUT, {VariantI4(0), Doubles({1, 1})}),
            "2 or more vertices required");
  EXPECT_EQ(Failure(curve.get(), "Vertices", DISPATCH_PROPERTYPUT, {VariantI4(0), Longs({1, 1, 2, 2})}),
            "Expecting an array of type double");
  // The put replaces the two vertices of the line by three, so the count may change. The first
  // argument is the unit, and the values are read back in the same one to keep the comparison
  // direct.
  ASSERT_EQ(DispatchCall(curve.get(), "Vertices", DISPATCH_PROPERTYPUT, {VariantI4(1), Doubles({0.5, 0.5, 1.5, 2.5, 3, 1})},
                         nullptr),
            S_OK);
  VARIANT r;
  ASSERT_EQ(DispatchCall(curve.get(), "Vertices", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  const std::vector<double> got = DoublesOf(r);
  const std::vector<double> want{0.5, 0.5, 1.5, 2.5, 3, 1};
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i)
    EXPECT_NEAR(got[i], want[i], 0.001) << i;
}

TEST_F(ShapeKindObjects, ArrowStylesAreStoredFromZeroAndReadBackAsGiven)
{
  ComPtr<IDispatch> curve =
      Object(shapes.get(), "AddLine", DISPATCH_METHOD, {VariantR8(0), VariantR8(0), VariantR8(1), VariantR8(1)});
  ASSERT_EQ(DispatchPut(curve.get(), "StartArrow", VariantI4(9)), S_OK);
  EXPECT_EQ(ReadLong(curve.get(), "StartArrow"), 9);
  DL_Curve* model = nullptr;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  // The loop does not stop at the first hit and so keeps the last curve in the list, which here is
  // the one just added. The script's arrow styles count from 1 and the stored ones from 0, so 9 is
  // kept as 8.
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (auto* c = dynamic_cast<DL_Curve*>(list->GetNextObject(pos)))
      model = c;
  ASSERT_TRUE(model);
  EXPECT_EQ(model->m_lineEnds.start, 8);
}

TEST_F(ShapeKindObjects, SetVerticesMakesRingsFromTheirCounts)
{
  const double ring[] = {0, 0, 1, 0, 1, 1, 0, 0};
  VARIANT pts;
  pts.vt = VT_ARRAY | VT_R8;
  pts.parray = ArrayToSafeArray(VT_R8, 8, ring);
  ComPtr<IDispatch> polygon = Object(shapes.get(), "AddPolygon", DISPATCH_METHOD, {VariantBool(false), pts});
  ASSERT_TRUE(polygon);
  // Eight points for two triangles, each closed by repeating its first point, so each ring counts
  // 4 vertices. The counts 4 and 4 add up to the 8 points given.
  const std::vector<double> two{0, 0, 1, 0, 1, 1, 0, 0, 2, 2, 3, 2, 3, 3, 2, 2};
  ASSERT_EQ(DispatchCall(polygon.get(), "SetVertices", DISPATCH_METHOD, {Doubles(two), Longs({4, 4}), VariantI4(1)},
                         nullptr),
            S_OK);
  EXPECT_EQ(ReadLong(polygon.get(), "NumPolys"), 2);
  EXPECT_EQ(LongsOf(Read(polygon.get(), "PolyCounts")), (std::vector<int32_t>{4, 4}));
  ASSERT_EQ(DispatchCall(polygon.get(), "SetVertices", DISPATCH_METHOD,
                         {Doubles({0, 0, 1, 0, 1, 1, 0, 1, 0, 0}), Longs({5}), VariantI4(1)}, nullptr),
            S_OK);
  EXPECT_EQ(ReadLong(polygon.get(), "NumPolys"), 1);
  EXPECT_EQ(LongsOf(Read(polygon.get(), "PolyCounts")), (std::vector<int32_t>{5}));
  // a mismatch, a ring below one vertex, too few points: refused, nothing changes
  EXPECT_EQ(Failure(polygon.get(), "SetVertices", DISPATCH_METHOD, {Doubles(two), Longs({4, 6}), VariantI4(1)}),
            "Vertex counts and the array of vertices mismatch");
  EXPECT_EQ(Failure(polygon.get(), "SetVertices", DISPATCH_METHOD, {Doubles(two), Longs({12, -4}), VariantI4(1)}),
            "Vertex counts and the array of vertices mismatch");
  // Comparing the total with the number of points is not enough: 12 - 4 and 8 + 0 both make 8.
  // Every count has to be looked at by itself too, and these two calls together with the 4 + 6 =
  // 10 before them cover both rules.
  EXPECT_EQ(Failure(polygon.get(), "SetVertices", DISPATCH_METHOD, {Doubles(two), Longs({8, 0}), VariantI4(1)}),
            "Vertex counts and the array of vertices mismatch");
  EXPECT_EQ(Failure(polygon.get(), "SetVertices", DISPATCH_METHOD, {Doubles({0, 0, 1, 1, 2, 2}), Longs({3}), VariantI4(1)}),
            "4 or more vertices required");
  EXPECT_EQ(Failure(polygon.get(), "SetVertices", DISPATCH_METHOD, {Doubles(two), Longs({}), VariantI4(1)}),
            "Missing counts");
  // After all the refusals the polygon still has its ring of five, so the arrays are judged
  // completely before the old vertices are given up.
  EXPECT_EQ(LongsOf(Read(polygon.get(), "PolyCounts")), (std::vector<int32_t>{5}));
  // the by-reference form takes the caller's own arrays and leaves them as they were
  VARIANT vertices = Doubles(two), counts = Longs({4, 4});
  VARIANT vertexRef, countRef;
  vertexRef.vt = VT_BYREF | VT_ARRAY | VT_R8;
  // The by-reference variant points at the array pointer inside another variant, which has to stay
  // alive until the call is over. This is how a script passes its own array variable, and the
  // counts are checked afterwards to show that the callee did not alter them.
  vertexRef.pparray = &vertices.parray;
  countRef.vt = VT_BYREF | VT_ARRAY | VT_I4;
  countRef.pparray = &counts.parray;
  ASSERT_EQ(DispatchCall(polygon.get(), "SetVertices2", DISPATCH_METHOD, {vertexRef, countRef, VariantI4(1)}, nullptr),
            S_OK);
  EXPECT_EQ(ReadLong(polygon.get(), "NumPolys"), 2);
  EXPECT_EQ(LongsOf(Read(polygon.get(), "PolyCounts")), (std::vector<int32_t>{4, 4}));
  EXPECT_EQ(LongsOf(counts), (std::vector<int32_t>{4, 4}));
  VARIANT empty = Longs({});
  countRef.pparray = &empty.parray;
  EXPECT_EQ(Failure(polygon.get(), "SetVertices2", DISPATCH_METHOD, {vertexRef, countRef, VariantI4(1)}),
            "Missing counts");
  EXPECT_EQ(ReadLong(polygon.get(), "NumPolys"), 2);
}

// The refused put must leave the old text readable. The successful one also has to measure the
// text again, since a width computed once when the text was added would stay as it was.
TEST_F(ShapeKindObjects, AnEmptyTextIsRefusedAndTheOldTextKept)
{
  ComPtr<IDispatch> text =
      Object(shapes.get(), "AddText", DISPATCH_METHOD, {VariantR8(1), VariantR8(1), VariantBstr("Kansas")});
  ASSERT_TRUE(text);
  EXPECT_EQ(Failure(text.get(), "Text", DISPATCH_PROPERTYPUT, {VariantBstr("")}), "Empty strings not allowed");
  EXPECT_EQ(std::string(Read(text.get(), "Text").bstrVal), "Kansas");
  const double width = ReadDouble(text.get(), "Width");
  ASSERT_EQ(DispatchPut(text.get(), "Text", VariantBstr("Kansas City, Missouri")), S_OK);
  EXPECT_GT(ReadDouble(text.get(), "Width"), width); // the extent follows the text
}

} // namespace

// ---- the selection -------------------------------------------------------------------

namespace {

// Runs a Python program with shapely and gives its numbers (empty when it
// cannot run).
std::vector<double> ShapelyNumbers(const std::string& program)
{
  // The program is set between single quotes for the shell, so it must not contain one itself;
  // double quotes and line breaks are fine. Error output is discarded, and a missing Python or
  // shapely simply leaves nothing to read.
  const std::string command = "/usr/bin/python3 -c '" + program + "' 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  std::vector<double> out;
  if (!p)
    return out;
  double v;
  // Reads numbers until the end of the output or the first thing that is not a number. Callers
  // therefore check how many they got before using them and skip the test if there are too few.
  while (std::fscanf(p, "%lf", &v) == 1)
    out.push_back(v);
  pclose(p);
  return out;
}

// The area of a ring (x, y pairs) by the shoelace formula.
double RingArea(const std::vector<double>& xy, size_t begin, size_t count)
{
  // begin is an index into the flat list and count a number of vertices. The last vertex is joined
  // to the first by the modulo, so the ring need not repeat its start. For the unit square the
  // terms are 0, 1, 1 and 0, so twice is 2 and the area 1. fabs removes the sign that depends on
  // the direction.
  double twice = 0;
  for (size_t i = 0; i < count; ++i) {
    const size_t a = begin + 2 * i, b = begin + 2 * ((i + 1) % count);
    twice += xy[a] * xy[b + 1] - xy[b] * xy[a + 1];
  }
  return std::fabs(twice) / 2;
}

class SelectionObjects : public ShapeKindObjects {
protected:
  void SetUp() override
  {
    // Builds on the shapes fixture: the polygons are added through shapes, and selection is the
    // object under test for the same layer.
    ShapeKindObjects::SetUp();
    selection = Get(Get(document.get(), "ActiveLayer").get(), "Selection");
    ASSERT_TRUE(selection);
  }
  void TearDown() override
  {
    selection.Reset();
    ShapeKindObjects::TearDown();
  }
  // Adds a polygon with coordinates in unit 1 and, unless told otherwise, selects it, because the
  // members under test work on the selection. Polygons added one after another are all selected
  // together, which the tests with two areas rely on.
  ComPtr<IDispatch> Polygon(std::vector<double> xy, bool select = true)
  {
    ComPtr<IDispatch> p =
        Object(shapes.get(), "AddPolygon", DISPATCH_METHOD, {VariantBool(false), Doubles(std::move(xy)), VariantI4(1)});
    if (p && select) {
      EXPECT_EQ(DispatchPut(p.get(), "Selected", Bool(VARIANT_TRUE)), S_OK);
    }
    return p;
  }
  // The areas of the layer other than those given, newest last.
  std::vector<ComPtr<IDispatch>> AreasBut(const std::vector<IDispatch*>& known)
  {
    std::vector<ComPtr<IDispatch>> out;
    const LONG n = ReadLong(shapes.get(), "Count");
    for (LONG i = 1; i <= n; ++i) {
      ComPtr<IDispatch> s = Object(shapes.get(), "Item", DISPATCH_METHOD, {VariantI4(i)});
      // Shapes are recognised by their script pointer. This works because a shape keeps handing
      // out the same object for as long as the test holds it, so the pointers in known can be
      // compared directly.
      if (s && ReadLong(s.get(), "Type") == DOK_AREA + 1 &&
          std::find(known.begin(), known.end(), s.get()) == known.end())
        out.push_back(s);
    }
    return out;
  }
  ComPtr<IDispatch> selection;
};

// A string is looked up as a primary ID without regard to case, even if it consists of digits, and
// a number is a place counted from 1. The second polygon is called "1" on purpose: the string
// finds it while the number finds the first. The string "2" finds nothing, although there is a
// second place.
TEST_F(SelectionObjects, ItemFindsPrimaryIDsWithoutCaseAndDigitsAreNames)
{
  ComPtr<IDispatch> first = Polygon({0, 0, 1, 0, 1, 1, 0, 0});
  ComPtr<IDispatch> second = Polygon({2, 2, 3, 2, 3, 3, 2, 2});
  ASSERT_EQ(DispatchPut(first.get(), "PIDName", VariantBstr("ABC")), S_OK);
  ASSERT_EQ(DispatchPut(second.get(), "PIDName", VariantBstr("1")), S_OK);
  EXPECT_EQ(ReadLong(selection.get(), "Count"), 2);
  EXPECT_EQ(Object(selection.get(), "Item", DISPATCH_METHOD, {VariantBstr("abc")}).get(), first.get());
  // "1" is the name of the second, not the first place
  EXPECT_EQ(Object(selection.get(), "Item", DISPATCH_METHOD, {VariantBstr("1")}).get(), second.get());
  EXPECT_EQ(Object(selection.get(), "Item", DISPATCH_METHOD, {VariantI4(1)}).get(), first.get());
  VARIANT r;
  EXPECT_EQ(DispatchCall(selection.get(), "Item", DISPATCH_METHOD, {VariantI4(3)}, &r), DISP_E_BADINDEX);
  EXPECT_EQ(DispatchCall(selection.get(), "Item", DISPATCH_METHOD, {VariantBstr("2")}, &r), DISP_E_BADINDEX);
  ASSERT_EQ(DispatchCall(selection.get(), "DeselectAll", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(ReadLong(selection.get(), "Count"), 0);
  EXPECT_EQ(DispatchCall(selection.get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), DISP_E_BADINDEX);
}

TEST_F(SelectionObjects, RotatingByMoreThanATurnIsRotatingByTheRest)
{
  const std::vector<double> ring{1, 1, 3, 1, 3, 2, 1, 1};
  ComPtr<IDispatch> a = Polygon(ring);
  ASSERT_EQ(DispatchCall(selection.get(), "Rotate", DISPATCH_METHOD, {VariantR8(370)}, nullptr), S_OK);
  VARIANT r;
  ASSERT_EQ(DispatchCall(a.get(), "Vertices", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  const std::vector<double> by370 = DoublesOf(r);
  // The first polygon has to go before the second is added, so that the second rotation acts on
  // that one alone and about the same centre.
  ASSERT_EQ(DispatchCall(a.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
  ComPtr<IDispatch> b = Polygon(ring);
  ASSERT_EQ(DispatchCall(selection.get(), "Rotate", DISPATCH_METHOD, {VariantR8(10)}, nullptr), S_OK);
  ASSERT_EQ(DispatchCall(b.get(), "Vertices", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  const std::vector<double> by10 = DoublesOf(r);
  ASSERT_EQ(by370.size(), by10.size());
  for (size_t i = 0; i < by10.size(); ++i)
    EXPECT_NEAR(by370[i], by10[i], 1e-6) << i;
  // Two polygons that were not turned at all would also agree, so the first vertex must have left
  // its starting height of 1.
  EXPECT_GT(std::fabs(by10[1] - 1), 0.01); // it did turn
}

TEST_F(SelectionObjects, TheSelectionMovesAndSizesInTheUnitGiven)
{
  Polygon({1, 1, 3, 1, 3, 2, 1, 1});
  // The property takes the unit first and the new value last. Moving the left edge to 4 shifts the
  // selection without stretching it, which is why the width is still 3 - 1 = 2.
  ASSERT_EQ(DispatchCall(selection.get(), "Left", DISPATCH_PROPERTYPUT, {VariantI4(1), VariantR8(4)}, nullptr), S_OK);
  VARIANT r;
  ASSERT_EQ(DispatchCall(selection.get(), "Left", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  EXPECT_NEAR(r.dblVal, 4, 0.002);
  ASSERT_EQ(DispatchCall(selection.get(), "Width", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  EXPECT_NEAR(r.dblVal, 2, 0.002);
  // A width of 0 is accepted with success but has no effect, so the selection cannot be collapsed
  // to a line by a script.
  ASSERT_EQ(DispatchCall(selection.get(), "Width", DISPATCH_PROPERTYPUT, {VariantI4(1), VariantR8(0)}, nullptr), S_OK);
  ASSERT_EQ(DispatchCall(selection.get(), "Width", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  EXPECT_NEAR(r.dblVal, 2, 0.002);
  EXPECT_NE(Failure(selection.get(), "SetZOrder", DISPATCH_METHOD, {VariantI4(5)}).find("Parameter 1"),
            std::string::npos);
}

// The count and the actions of a selection object look at different layers: Count answers 0 for
// "roads", which has nothing selected, yet Delete called on the same object removes the polygon
// selected on the active layer.
TEST_F(SelectionObjects, ActiveLayerMembersActOnTheActiveLayerWhateverLayerIsNamed)
{
  Polygon({0, 0, 1, 0, 1, 1, 0, 0});
  // the other layer's selection object, while the first layer stays active
  ComPtr<IDispatch> layers = Get(document.get(), "Layers");
  ComPtr<IDispatch> roads = Object(layers.get(), "Item", DISPATCH_METHOD, {VariantBstr("roads")});
  ASSERT_TRUE(roads);
  ComPtr<IDispatch> otherSelection = Get(roads.get(), "Selection");
  ASSERT_TRUE(otherSelection);
  EXPECT_EQ(ReadLong(otherSelection.get(), "Count"), 0);
  ASSERT_EQ(DispatchCall(otherSelection.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
  EXPECT_EQ(ReadLong(selection.get(), "Count"), 0);
  EXPECT_EQ(ReadLong(shapes.get(), "Count"), 0);
}

TEST_F(SelectionObjects, ShapeKindsOfTheOperationsAreCheckedFirst)
{
  // Nothing is selected yet, and the message is still about the parameter, so the range of the
  // argument is checked before the selection is looked at. The last call has a valid argument and
  // then fails for want of points.
  EXPECT_NE(Failure(selection.get(), "Triangulate", DISPATCH_METHOD, {VariantI4(3)}).find("Parameter 1 must be >= 1"),
            std::string::npos);
  EXPECT_NE(Failure(selection.get(), "ThiessenPolygons", DISPATCH_METHOD, {Bool(0), VariantI4(4)})
                .find("Parameter 2 must be >= 1"),
            std::string::npos);
  // a triangulation needs points
  Polygon({0, 0, 1, 0, 1, 1, 0, 0});
  EXPECT_NE(Failure(selection.get(), "Triangulate", DISPATCH_METHOD, {VariantI4(1)}).find("select multiple points"),
            std::string::npos);
}

// With nothing to join the method returns S_FALSE, which is a success code, so a script sees no
// error. The single area must remain as it was.
TEST_F(SelectionObjects, TheUnionOfOneAreaMakesNothing)
{
  Polygon({0, 0, 1, 0, 1, 1, 0, 0});
  VARIANT r;
  EXPECT_EQ(DispatchCall(selection.get(), "UnionOfAreas", DISPATCH_METHOD, {}, &r), S_FALSE);
  EXPECT_EQ(ReadLong(shapes.get(), "Count"), 1);
}

TEST_F(SelectionObjects, TheUnionOfTwoSquaresHasTheAreaShapelyGives)
{
  const std::vector<double> a{0, 0, 2, 0, 2, 2, 0, 2, 0, 0}, b{1, 1, 3, 1, 3, 3, 1, 3, 1, 1};
  // The expected values come from an independent library. The squares overlap in one unit square,
  // so the area is 4 + 4 - 1 = 7, and the outline has 8 corners. The program subtracts one because
  // shapely repeats the first point at the end.
  const std::vector<double> want = ShapelyNumbers(
      "from shapely.geometry import Polygon\n"
      "u = Polygon([(0,0),(2,0),(2,2),(0,2)]).union(Polygon([(1,1),(3,1),(3,3),(1,3)]))\n"
      "print(u.area, len(u.exterior.coords) - 1)");
  if (want.size() != 2)
    GTEST_SKIP() << "shapely is not installed";
  ComPtr<IDispatch> first = Polygon(a), second = Polygon(b);
  ASSERT_EQ(DispatchCall(selection.get(), "UnionOfAreas", DISPATCH_METHOD, {}, nullptr), S_OK);
  const auto made = AreasBut({});
  ASSERT_EQ(made.size(), 1u); // the two squares gave way to their union
  VARIANT r;
  ASSERT_EQ(DispatchCall(made[0].get(), "Vertices", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  std::vector<double> xy = DoublesOf(r);
  // Two numbers make a vertex. The closing vertex is dropped if it is there, so that the number
  // left can be compared with shapely's, which also excludes it.
  size_t n = xy.size() / 2;
  if (n > 1 && xy[0] == xy[2 * n - 2] && xy[1] == xy[2 * n - 1])
    --n; // the closing vertex
  EXPECT_NEAR(RingArea(xy, 0, n), want[0], 1e-3);
  EXPECT_EQ(double(n), want[1]);
}

TEST_F(SelectionObjects, TheHullOfTheSelectionHasShapelysVertices)
{
  const std::vector<double> want = ShapelyNumbers(
      "from shapely.geometry import MultiPoint\n"
      "h = MultiPoint([(0,0),(4,0),(2,1),(1,3),(4,4),(0,4),(2,5)]).convex_hull\n"
      "print(h.area)\n"
      "for x, y in list(h.exterior.coords)[:-1]: print(x, y)");
  // An area and at least three corners of two numbers each make seven numbers; with fewer there is
  // no usable hull to compare with.
  if (want.size() < 7)
    GTEST_SKIP() << "shapely is not installed";
  // The two polygons together have exactly the seven points given to shapely as their corners.
  // Both are kept by the call and are then left out by AreasBut, so the one area remaining is the
  // hull.
  ComPtr<IDispatch> one = Polygon({0, 0, 4, 0, 2, 1, 0, 0});
  ComPtr<IDispatch> two = Polygon({1, 3, 4, 4, 2, 5, 0, 4, 1, 3});
  ASSERT_EQ(DispatchCall(selection.get(), "CreateConvexHull", DISPATCH_METHOD, {Bool(VARIANT_TRUE)}, nullptr), S_OK);
  const auto made = AreasBut({one.get(), two.get()});
  ASSERT_EQ(made.size(), 1u);
  VARIANT r;
  ASSERT_EQ(DispatchCall(made[0].get(), "Vertices", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  const std::vector<double> xy = DoublesOf(r);
  size_t n = xy.size() / 2;
  if (n > 1 && std::fabs(xy[0] - xy[2 * n - 2]) < 1e-9 && std::fabs(xy[1] - xy[2 * n - 1]) < 1e-9)
    --n;
  EXPECT_NEAR(RingArea(xy, 0, n), want[0], 1e-3);
  // The first number is the area and the rest are pairs, so five corners arrive as 11 numbers and
  // (11 - 1) / 2 gives 5.
  const size_t hull = (want.size() - 1) / 2;
  ASSERT_EQ(n, hull);
  // The two programs may start the ring at different corners or run round it in different
  // directions, so each expected corner is searched for among those made. Together with the equal
  // count this compares the outlines without regard to order.
  for (size_t k = 0; k < hull; ++k) {
    bool found = false;
    for (size_t i = 0; i < n && !found; ++i)
      found = std::fabs(xy[2 * i] - want[1 + 2 * k]) < 1e-3 && std::fabs(xy[2 * i + 1] - want[2 + 2 * k]) < 1e-3;
    EXPECT_TRUE(found) << want[1 + 2 * k] << ", " << want[2 + 2 * k];
  }
}

} // namespace

namespace {

TEST_F(SelectionObjects, ThinningByARateTakesItsWholePart)
{
  std::vector<double> wave;
  for (int i = 0; i < 40; ++i) {
    wave.push_back(0.1 * i);
    wave.push_back(1 + 0.3 * std::sin(i * 0.7));
  }
  // Each rate gets a fresh copy of the same 40-point wave, which is deleted at the end, so one
  // thinning never works on the result or beside the curve of another. The lambda returns a value,
  // so it records failures with EXPECT.
  const auto thinned = [&](double rate) {
    ComPtr<IDispatch> curve =
        Object(shapes.get(), "AddPolyLine", DISPATCH_METHOD, {VariantBool(false), Doubles(wave), VariantI4(1)});
    EXPECT_EQ(DispatchPut(curve.get(), "Selected", Bool(VARIANT_TRUE)), S_OK);
    EXPECT_EQ(DispatchCall(selection.get(), "ThinBoundary", DISPATCH_METHOD, {VariantI4(2), VariantR8(rate)}, nullptr),
              S_OK);
    VARIANT r;
    EXPECT_EQ(DispatchCall(curve.get(), "Vertices", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
    const size_t n = DoublesOf(r).size() / 2;
    EXPECT_EQ(DispatchCall(curve.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
    return n;
  };
  const size_t by39 = thinned(3.9), by3 = thinned(3), by4 = thinned(4);
  EXPECT_LT(by3, 40u);
  // A rate of 3.9 must leave as many vertices as 3, not as 4. The following comparison of 4 with 3
  // is needed to give this meaning: if the two rates gave equal counts, the test could not tell
  // truncation from rounding.
  EXPECT_EQ(by39, by3);
  EXPECT_NE(by4, by3);
  EXPECT_NE(Failure(selection.get(), "ThinBoundary", DISPATCH_METHOD, {VariantI4(4), VariantR8(1)}).find("Parameter 1"),
            std::string::npos);
}

} // namespace

namespace {

// The kinds of the active layer's objects, counted, and their area total.
struct LayerContents {
  int areas = 0, curves = 0, points = 0, others = 0;
  double areaTotal = 0;
};

LayerContents ContentsOf(CDisplayList* list)
{
  LayerContents c;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // ID labels stand in the display list as objects of their own. They are passed over so that
    // naming a polygon does not raise the number of objects counted.
    if (o->IsIDLabel())
      continue;
    if (o->m_kind == DOK_AREA) {
      ++c.areas;
      // The sign of the area may depend on the direction of the ring, so its size is added up. The
      // total is in the square of the internal units and gets a meaning only when compared with
      // UnitArea.
      c.areaTotal += std::fabs(o->GetArea());
    } else if (o->m_kind == DOK_CURVE) {
      ++c.curves;
    } else if (o->m_kind == DOK_POINT) {
      ++c.points;
    } else {
      ++c.others;
    }
  }
  return c;
}

class SelectionCommands : public SelectionObjects {
protected:
  ComPtr<IDispatch> Curve(std::vector<double> xy)
  {
    ComPtr<IDispatch> c =
        Object(shapes.get(), "AddPolyLine", DISPATCH_METHOD, {VariantBool(false), Doubles(std::move(xy)), VariantI4(1)});
    if (c) {
      EXPECT_EQ(DispatchPut(c.get(), "Selected", Bool(VARIANT_TRUE)), S_OK);
    }
    return c;
  }
  ComPtr<IDispatch> Point(double x, double y)
  {
    ComPtr<IDispatch> c = Object(shapes.get(), "AddPoint", DISPATCH_METHOD, {VariantR8(x), VariantR8(y), VariantI4(1)});
    if (c) {
      EXPECT_EQ(DispatchPut(c.get(), "Selected", Bool(VARIANT_TRUE)), S_OK);
    }
    return c;
  }
  LayerContents Contents() { return ContentsOf(doc->GetActiveLayer()->GetDisplayList()); }
  // The stored area of a square of side 1.
  double UnitArea()
  {
    // Measures one square unit in internal units by adding a square and reading the layer's total.
    // It therefore has to be called while the layer holds no other area, which is why the tests
    // call it first. The square is not selected and is deleted again, so it leaves no trace in the
    // selection.
    ComPtr<IDispatch> unit = Polygon({0, 0, 1, 0, 1, 1, 0, 1, 0, 0}, false);
    const double a = Contents().areaTotal;
    EXPECT_EQ(DispatchCall(unit.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
    return a;
  }
  HRESULT Call(const char* name, std::vector<VARIANT> args = {})
  {
    return DispatchCall(selection.get(), name, DISPATCH_METHOD, std::move(args), nullptr);
  }
};

// The conversions without arguments: what the layer holds afterwards.
TEST_F(SelectionCommands, ConversionsTurnTheSelectionIntoObjectsOfAnotherKind)
{
  struct Case {
    const char* member;
    // The shapes are made when the case is run and not when the table is built; otherwise the
    // objects of all the cases would lie on the layer together. The three numbers are what the
    // layer holds after the conversion, sources included.
    std::function<void()> make;
    int areas, curves, points;
  };
  const std::vector<double> square{0, 0, 2, 0, 2, 2, 0, 2, 0, 0}, other{3, 3, 4, 3, 4, 4, 3, 3};
  const std::vector<Case> cases{
      {"AreaToCurve", [&] { Polygon(square); }, 0, 1, 0},
      {"CurveToArea", [&] { Curve({0, 0, 2, 0, 2, 2, 0, 2}); }, 1, 0, 0},
      {"CurveToPoints", [&] { Curve({0, 0, 2, 0, 2, 2}); }, 0, 0, 3},
      {"PointsToCurve", [&] { Point(1, 1), Point(2, 2), Point(3, 1); }, 0, 1, 0},
      {"CombineAreas", [&] { Polygon(square), Polygon(other); }, 1, 0, 0},
      {"ConnectCurves", [&] { Curve({0, 0, 1, 0}), Curve({1, 0, 2, 1}); }, 0, 1, 0},
      {"ReverseIslandsLakes", [&] { Polygon(square); }, 1, 0, 0},
      // a curve out of the square's right side and back: a new area beside it
      {"CurveToAreaSharingBorder", [&] { Polygon(square), Curve({1.9, 0.5, 3, 1, 1.9, 1.5}); }, 2, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    c.make();
    EXPECT_EQ(Call(c.member), S_OK);
    const LayerContents after = Contents();
    EXPECT_EQ(after.areas, c.areas);
    EXPECT_EQ(after.curves, c.curves);
    EXPECT_EQ(after.points, c.points);
    ASSERT_EQ(Call("DeselectAll"), S_OK);
    // What a conversion leaves selected differs from case to case, so everything on the layer is
    // selected and deleted. The assertion after it makes sure the next case starts with an empty
    // layer, as its counts assume.
    doc->GetActiveLayer()->GetDisplayList()->SelectAll();
    ASSERT_EQ(Call("Delete"), S_OK);
    ASSERT_EQ(Contents().areas + Contents().curves + Contents().points, 0);
  }
}

// Break Metafile with no metafile selected says so and changes nothing.
TEST_F(SelectionCommands, BreakMetafileWithoutAMetafileSaysSo)
{
  // An area is selected, and the message still asks for a selection: objects of other kinds do not
  // count for this command.
  Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  EXCEPINFO ei{};
  EXPECT_EQ(DispatchCall(selection.get(), "BreakMetafile", DISPATCH_METHOD, {}, nullptr, &ei), DISP_E_EXCEPTION);
  EXPECT_EQ(std::string(ei.bstrDescription), "Please make a selection");
  EXPECT_EQ(Contents().areas, 1);
}

TEST_F(SelectionCommands, SplittingAnAreaOfTwoRingsGivesTwoAreas)
{
  ComPtr<IDispatch> p = Polygon({0, 0, 1, 0, 1, 1, 0, 0});
  // The second ring is put in through SetVertices, because the helper makes polygons of a single
  // ring. Splitting then has to give one area per ring.
  ASSERT_EQ(DispatchCall(p.get(), "SetVertices", DISPATCH_METHOD,
                         {Doubles({0, 0, 1, 0, 1, 1, 0, 0, 2, 2, 3, 2, 3, 3, 2, 2}), Longs({4, 4}), VariantI4(1)}, nullptr),
            S_OK);
  ASSERT_EQ(Call("SplitPolyAreas"), S_OK);
  EXPECT_EQ(Contents().areas, 2);
}

TEST_F(SelectionCommands, CopiedObjectsPasteIntoTheDocumentAndCutOnesLeaveIt)
{
  const double unit = UnitArea();
  Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  ASSERT_EQ(Call("Copy"), S_OK);
  EXPECT_EQ(Contents().areas, 1); // a copy leaves the map alone
  ASSERT_TRUE(PasteMapObjects(doc));
  LayerContents after = Contents();
  EXPECT_EQ(after.areas, 2);
  // The square of side 2 covers 4 units, so the original and its pasted copy make 8. The total
  // would also reveal a copy that was scaled on its way through the clipboard.
  EXPECT_NEAR(after.areaTotal, 8 * unit, 0.01 * unit);
  // Pasting leaves the new object selected in place of the old one, so Cut takes the pasted square
  // and the original stays. The clipboard is filled again by the cut, and the next paste brings
  // the number back to two.
  ASSERT_EQ(Call("Cut"), S_OK);
  EXPECT_EQ(Contents().areas, 1); // the pasted one, which was selected, went
  ASSERT_TRUE(PasteMapObjects(doc));
  EXPECT_EQ(Contents().areas, 2);
}

// The enclosed faces of two crossing outlines cover their union.
TEST_F(SelectionCommands, EncloseMakesTheFacesOfCrossingOutlines)
{
  const double unit = UnitArea();
  Curve({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  Curve({1, 1, 3, 1, 3, 3, 1, 3, 1, 1});
  ASSERT_EQ(Call("Enclose"), S_OK);
  const LayerContents after = Contents();
  EXPECT_EQ(after.curves, 0); // not kept
  // The overlap is a face of its own: the first square without it covers 3 units, the overlap 1
  // and the second square without it 3, which makes three areas and 7 units.
  EXPECT_EQ(after.areas, 3);
  EXPECT_NEAR(after.areaTotal, 7 * unit, 0.01 * unit);
}

TEST_F(SelectionCommands, DivideAreaCutsAnAreaAlongACurveIntoTwoHalves)
{
  const double unit = UnitArea();
  Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  // The curve reaches beyond the square on both sides, from -1 to 3, so it divides it completely.
  // The halves together must still cover 4 units, so nothing is lost or counted twice along the
  // cut.
  Curve({-1, 1, 3, 1});
  ASSERT_EQ(Call("DivideArea"), S_OK);
  const LayerContents after = Contents();
  EXPECT_EQ(after.areas, 2);
  EXPECT_NEAR(after.areaTotal, 4 * unit, 0.01 * unit);
}

TEST_F(SelectionCommands, DifferenceOfAreaKeepsWhatTheFirstHasOutsideTheSecond)
{
  const double unit = UnitArea();
  CLayerList& layers = doc->GetLayerList();
  // Remembers the layers that exist before the call. The new layer does not get the name asked
  // for, as the failing search by name shows, so the test finds it as the one layer not in this
  // list.
  std::vector<PlotLayer*> known;
  for (POSITION pos = layers.GetHeadPosition(); pos;)
    known.push_back(layers.GetNextLayer(pos));
  Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  Polygon({1, 1, 3, 1, 3, 3, 1, 3, 1, 1});
  // no layer has the name: the results go to a new layer
  ASSERT_EQ(Call("DifferenceOfArea", {Bool(VARIANT_TRUE), VariantBstr("Differences")}), S_OK);
  EXPECT_EQ(layers.FindByName("Differences"), nullptr);
  EXPECT_EQ(Contents().areas, 0); // the sources were not kept
  PlotLayer* made = nullptr;
  for (POSITION pos = layers.GetHeadPosition(); pos;) {
    PlotLayer* l = layers.GetNextLayer(pos);
    if (std::find(known.begin(), known.end(), l) == known.end())
      made = l;
  }
  ASSERT_TRUE(made);
  const LayerContents pieces = ContentsOf(made->GetDisplayList());
  EXPECT_EQ(pieces.areas, 2); // each square less the other
  // Each square of 4 units loses the shared unit, so the two pieces cover 3 + 3 = 6.
  EXPECT_NEAR(pieces.areaTotal, 6 * unit, 0.01 * unit);
}

TEST_F(SelectionCommands, SmoothingNeedsOneAreaOrCurveAndGivesItTheVerticesAskedFor)
{
  ComPtr<IDispatch> a = Curve({0, 0, 1, 1, 2, 0, 3, 1, 4, 0});
  ComPtr<IDispatch> b = Curve({0, 3, 1, 4});
  EXPECT_EQ(Failure(selection.get(), "SmoothBoundary", DISPATCH_METHOD, {VariantR8(0.5), VariantI4(20)}),
            "Select a single Area or Curve to reshape");
  // With the second curve taken out of the selection exactly one object is left, which is what the
  // command requires.
  ASSERT_EQ(DispatchPut(b.get(), "Selected", Bool(VARIANT_FALSE)), S_OK);
  ASSERT_EQ(Call("SmoothBoundary", {VariantR8(0.5), VariantI4(20)}), S_OK);
  VARIANT r;
  ASSERT_EQ(DispatchCall(a.get(), "Vertices", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
  // 20 vertices of two numbers each make 40. The second argument is thus the number of vertices in
  // the result and not a number added per segment; the curve had five before.
  EXPECT_EQ(DoublesOf(r).size(), 40u);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_NE(Failure(selection.get(), "SmoothBoundary", DISPATCH_METHOD, {VariantR8(0.5), VariantI4(1)})
                .find("2 or more vertices required"),
            std::string::npos);
}

// The percentage applies to the current size: 100 leaves the width at 2 and 150 makes it 2 * 1.5 =
// 3. The tolerances allow for the rounding of page coordinates.
TEST_F(SelectionCommands, EmphasizeScalesByThePercentAndAHundredChangesNothing)
{
  Polygon({1, 1, 3, 1, 3, 2, 1, 2, 1, 1});
  VARIANT r;
  const auto width = [&] {
    EXPECT_EQ(DispatchCall(selection.get(), "Width", DISPATCH_PROPERTYGET, {VariantI4(1)}, &r), S_OK);
    return r.dblVal;
  };
  ASSERT_EQ(Call("Emphasize", {VariantI4(100)}), S_OK);
  EXPECT_NEAR(width(), 2, 0.002);
  ASSERT_EQ(Call("Emphasize", {VariantI4(150)}), S_OK);
  EXPECT_NEAR(width(), 3, 0.005);
}

// The checks of the creating members, by parameter number.
TEST_F(SelectionCommands, CreatingMembersCheckTheirStyleArgumentsByPosition)
{
  struct Case {
    const char* member;
    // Arguments are filled in up to the one that is to be refused and the rest are left out. The
    // ones before it have to be valid, because an earlier parameter that failed would produce
    // another message.
    std::vector<VARIANT> args;
    const char* message;
  };
  const VARIANT no = Bool(0), empty = VariantBstr("");
  const std::vector<Case> cases{
      {"Enclose", {no, empty, VariantI4(0), VariantI4(0), no, VariantBstr("Solid"), VariantR8(1), VariantI4(1),
                   VariantI4(0), VariantBstr("Solid"), VariantR8(0.6)},
       "Parameter 11 must be >= 0"},
      {"DivideArea", {no, empty, VariantI4(0), VariantI4(0), no, VariantBstr("Solid"), VariantR8(0)},
       "Parameter 7 must not be 0"},
      {"DivideArea", {no, empty, VariantI4(0), VariantI4(0), no, VariantBstr("Solid"), VariantR8(1), VariantI4(3)},
       "Parameter 8 must be >= 1"},
      {"DifferenceOfArea", {no, empty, VariantI4(0), VariantI4(0), no, VariantBstr("No Such Pattern")},
       "Unknown fill pattern"},
      {"Enclose", {no, empty, VariantI4(0), VariantI4(0), no, VariantBstr("Solid"), VariantR8(1), VariantI4(1),
                   VariantI4(0), VariantBstr("No Such Line")},
       "Unknown line style"},
      {"CreateIntersectionPoints", {no, empty, VariantBstr("Default Symbols"), VariantI4(0), VariantR8(0.2),
                                    VariantI4(0), VariantI4(0), VariantI4(4)},
       "Parameter 8 must be >= 1"},
      {"CreateIntersectionPoints", {no, empty, VariantBstr("Default Symbols"), VariantI4(0), VariantR8(0)},
       "Parameter 5"},
      {"CreateIntersectionPoints", {no, empty, VariantBstr("Default Symbols"), VariantI4(-1)}, "Parameter 4"},
      {"CreateIntersectionPoints", {no, empty, VariantBstr(std::string(40, 'x'))}, "Unknown font face"},
      {"WeightedMeanCenter", {no, empty, VariantI4(0), VariantI4(0), no, VariantBstr("Default Symbols"),
                              VariantI4(0), VariantR8(0)},
       "Parameter 8"},
      {"WeightedMeanCenter", {}, "Worksheet must not be empty"},
  };
  // With an area selected, a refusal comes from the arguments and not from an empty selection. The
  // same area must still be the only one after all the calls.
  Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const std::string got = Failure(selection.get(), c.member, DISPATCH_METHOD, c.args);
    // The expected text is searched for within the message, so the row may give just its
    // beginning, as with "Parameter 5", and leave the limits out.
    EXPECT_NE(got.find(c.message), std::string::npos) << got;
  }
  EXPECT_EQ(Contents().areas, 1); // nothing was made or removed
  // Enclose does not check its identifier method
  const std::string enclose = Failure(selection.get(), "Enclose",
                                      DISPATCH_METHOD,
                                      {no, empty, VariantI4(0), VariantI4(0), no, VariantBstr("Solid"), VariantR8(1),
                                       VariantI4(1), VariantI4(0), VariantBstr("Solid"), VariantR8(0), VariantI4(7)});
  EXPECT_EQ(enclose.find("Parameter 12"), std::string::npos) << enclose;
}

TEST_F(SelectionCommands, IntersectionPointsStandWhereTheCurvesCross)
{
  // The two diagonals of the same square meet once, at (1, 1), so one point is expected. The
  // curves themselves remain or go without affecting this count.
  Curve({0, 0, 2, 2});
  Curve({0, 2, 2, 0});
  ASSERT_EQ(Call("CreateIntersectionPoints", {Bool(0)}), S_OK);
  EXPECT_EQ(Contents().points, 1);
}

TEST_F(SelectionCommands, MovingCentroidsOffsetsThemInTheUnitGiven)
{
  const double inch = std::sqrt(UnitArea()); // internal points per inch
  ComPtr<IDispatch> p = Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  POSITION head = list->GetHeadPosition();
  DisplayObject* area = list->GetNextObject(head);
  ASSERT_TRUE(area->CentroidRef());
  // Copied by value, because the reference leads into the object and would show the moved centroid
  // after the call.
  const GPOINT before = *area->CentroidRef();
  ASSERT_EQ(Call("MoveCentroids", {VariantR8(1), VariantR8(0.5), VariantI4(1)}), S_OK);
  const GPOINT after = *area->CentroidRef();
  // inches on the page: y grows upward for the script, downward inside
  EXPECT_NEAR(after.x - before.x, inch, inch * 0.002);
  EXPECT_NEAR(before.y - after.y, 0.5 * inch, inch * 0.002);
  EXPECT_TRUE(doc->IsModified());
  // nothing selected: nothing moves
  ASSERT_EQ(Call("DeselectAll"), S_OK);
  ASSERT_EQ(Call("MoveCentroids", {VariantR8(1), VariantR8(1), VariantI4(1)}), S_OK);
  // Both the success of the call and the unchanged centroid matter here: an empty selection is not
  // an error for this member.
  EXPECT_NEAR(area->CentroidRef()->x, after.x, 1e-9);
}

TEST_F(SelectionCommands, IdVisibilityAloneShowsAndHidesTheLabelsWhereTheyStand)
{
  ComPtr<IDispatch> p = Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  ASSERT_EQ(DispatchPut(p.get(), "PIDName", VariantBstr("Kansas")), S_OK);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DL_Text* label = nullptr;
  // The label is reached through the object that owns it. Objects without a primary ID label give
  // null and are passed over.
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (DisplayObject* o = list->GetNextObject(pos); o->GetPIDLabel())
      label = o->GetPIDLabel();
  ASSERT_TRUE(label);
  // A copy of the rectangle, taken while the label is visible, serves as the reference for both
  // halves of the test. Hiding and showing must not move the label, and the final placement must.
  const RECT at = label->m_bounds;
  const VARIANT no = Bool(0), yes = Bool(VARIANT_TRUE);
  // ApplyPIDVisibility with ShowPID false hides it
  ASSERT_EQ(Call("IDPositionAndVisibility", {no, VariantI4(1), VariantI4(2), VariantI4(2), no, VariantI4(1),
                                             VariantI4(2), VariantI4(2), yes, no}),
            S_OK);
  EXPECT_TRUE(label->IsHidden());
  ASSERT_EQ(Call("IDPositionAndVisibility", {no, VariantI4(1), VariantI4(2), VariantI4(2), no, VariantI4(1),
                                             VariantI4(2), VariantI4(2), yes, yes}),
            S_OK);
  EXPECT_FALSE(label->IsHidden());
  EXPECT_EQ(label->m_bounds.left, at.left);
  EXPECT_EQ(label->m_bounds.top, at.top);
  // a place above the object moves it up
  ASSERT_EQ(Call("IDPositionAndVisibility", {yes, VariantI4(1), VariantI4(2), VariantI4(1)}), S_OK);
  EXPECT_EQ(label->m_labelFlags & IDPOS_MASK, IDPOS_ABOVE);
  // Page coordinates grow downward inside the program, so a label that has moved up has a smaller
  // top.
  EXPECT_LT(label->m_bounds.top, at.top);
}

TEST_F(SelectionCommands, MultiAssignNumbersTheSelectionAndRedefineSwapsAttributes)
{
  ComPtr<IDispatch> a = Polygon({0, 0, 1, 0, 1, 1, 0, 0});
  ComPtr<IDispatch> b = Polygon({2, 2, 3, 2, 3, 3, 2, 2});
  const VARIANT no = Bool(0), yes = Bool(VARIANT_TRUE), none = VariantBstr("");
  // PID "Lot " + number from 7 + "-a"; Attribute 1 a plain text
  ASSERT_EQ(Call("MultiAssignAttributes", {yes, VariantBstr("Lot "), no, none, yes, VariantBstr("zone"), no, none, no,
                                           none, VariantI4(7), VariantBstr("-a")}),
            S_OK);
  EXPECT_EQ(std::string(Read(a.get(), "PIDName").bstrVal), "Lot 7-a");
  EXPECT_EQ(std::string(Read(b.get(), "PIDName").bstrVal), "Lot 8-a");
  EXPECT_EQ(std::string(Read(b.get(), "Attrib1").bstrVal), "zone");
  // SID from the PID, PID from Attribute 1, Attribute 1 emptied
  ASSERT_EQ(Call("RedefineAttributes", {VariantI4(3), VariantI4(1), VariantI4(6), VariantI4(4), VariantI4(5)}), S_OK);
  EXPECT_EQ(std::string(Read(a.get(), "PIDName").bstrVal), "zone");
  // The secondary ID holds the old primary ID although that field was itself given a new value in
  // the same call. The sources are therefore all read before anything is written; assigning field
  // by field would have given "zone" here.
  EXPECT_EQ(std::string(Read(a.get(), "SIDName").bstrVal), "Lot 7-a");
  EXPECT_EQ(std::string(Read(b.get(), "SIDName").bstrVal), "Lot 8-a");
  EXPECT_EQ(std::string(Read(b.get(), "Attrib1").bstrVal), "");
}

TEST_F(SelectionCommands, TheCentroidReportListsTheSelectionInTheDocumentsUnits)
{
  ComPtr<IDispatch> p = Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  ASSERT_EQ(DispatchPut(p.get(), "PIDName", VariantBstr("Kansas")), S_OK);
  ASSERT_EQ(Call("CentroidsReport", {Bool(0), Bool(0), Bool(VARIANT_TRUE)}), S_OK);
  const vkc::CReport* report = CDataReport::LastWindow();
  ASSERT_TRUE(report);
  const std::string text = report->GetPlainText();
  EXPECT_NE(text.find("\"Kansas\""), std::string::npos) << text; // quoted
  // The wording of the unit depends on whether the map has a coordinate system, which this fixture
  // does not set, so both outcomes are allowed for.
  if (doc->m_mapFrame.coordSystem.IsNone())
    EXPECT_NE(text.find("Map Units"), std::string::npos) << text;
  else
    EXPECT_NE(text.find("Meters"), std::string::npos) << text; // LatLon false with a coordinate system
}

TEST_F(SelectionCommands, ThePropertyReportTakesTheSelectedObjectsOnlyWhenAsked)
{
  ComPtr<IDispatch> a = Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  ComPtr<IDispatch> b = Polygon({3, 3, 4, 3, 4, 4, 3, 3}, false);
  ASSERT_EQ(DispatchPut(a.get(), "PIDName", VariantBstr("Kansas")), S_OK);
  ASSERT_EQ(DispatchPut(b.get(), "PIDName", VariantBstr("Nebraska")), S_OK);
  // Runs the report and takes the text of the newest report window. Without a window the text is
  // empty, which would satisfy the check that "Nebraska" is absent; the search for "Kansas" in the
  // same text rules that out.
  const auto report = [&](int16_t selectedOnly) {
    EXPECT_EQ(Call("ObjectPropertyReport", {Bool(selectedOnly)}), S_OK);
    const vkc::CReport* window = CDataReport::LastWindow();
    return window ? window->GetPlainText() : std::string();
  };
  const std::string all = report(0), selected = report(VARIANT_TRUE);
  EXPECT_NE(all.find("Kansas"), std::string::npos) << all;
  EXPECT_NE(all.find("Nebraska"), std::string::npos) << all;
  EXPECT_NE(selected.find("Kansas"), std::string::npos) << selected;
  EXPECT_EQ(selected.find("Nebraska"), std::string::npos) << selected;
}

TEST_F(SelectionCommands, GridReportsWriteTheManagerPanesRows)
{
  {
    // The pane lives in this inner block alone. The command finds it without being handed a
    // pointer, so the end of the block is what takes it away for the second half of the test.
    CCoordManagerBar pane;
    pane.Grid().SetColumn(0, "Vertex", 8);
    pane.Grid().SetColumn(1, "X", 10);
    pane.Grid().AddRow({CString("1"), CString("12.625")});
    ASSERT_EQ(Call("ObjectCoordReport"), S_OK);
    const vkc::CReport* window = CDataReport::LastWindow();
    ASSERT_TRUE(window);
    const std::string text = window->GetPlainText();
    EXPECT_NE(text.find("Object Coordinates"), std::string::npos) << text;
    EXPECT_NE(text.find("12.625"), std::string::npos) << text;
  }
  // without the pane nothing is written
  const vkc::CReport* before = CDataReport::LastWindow();
  // The text is copied because the window itself is compared only by address. A report appended to
  // the same window would leave the pointer equal and show up in the text.
  const std::string text = before ? before->GetPlainText() : std::string();
  ASSERT_EQ(Call("ObjectCoordReport"), S_OK);
  ASSERT_EQ(CDataReport::LastWindow(), before);
  EXPECT_EQ(before ? before->GetPlainText() : std::string(), text);
}

// As with Delete, the command works on the active layer even when it is called on the selection
// object of "roads". The pasted copy beside the original shows that the active layer's polygon
// reached the clipboard.
TEST_F(SelectionCommands, CopyThroughAnotherLayersSelectionCopiesTheActiveLayers)
{
  Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  ComPtr<IDispatch> roads =
      Object(Get(document.get(), "Layers").get(), "Item", DISPATCH_METHOD, {VariantBstr("roads")});
  ASSERT_TRUE(roads);
  ComPtr<IDispatch> other = Get(roads.get(), "Selection");
  ASSERT_TRUE(other);
  ASSERT_EQ(DispatchCall(other.get(), "Copy", DISPATCH_METHOD, {}, nullptr), S_OK);
  ASSERT_TRUE(PasteMapObjects(doc));
  EXPECT_EQ(Contents().areas, 2);
}

TEST_F(SelectionCommands, RegionsBySelectionCopyTheSelectedAreas)
{
  Polygon({0, 0, 2, 0, 2, 2, 0, 2, 0, 0});
  const auto count = [&] {
    int n = 0;
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    // The loop moves pos on in its header and counts in its body. Unlike ContentsOf, it counts
    // every object in the list, whatever its kind, so a stray extra object would show in the
    // comparison.
    for (POSITION pos = list->GetHeadPosition(); pos; list->GetNextObject(pos))
      ++n;
    return n;
  };
  const int before = count();
  ASSERT_EQ(Call("DefineRegionBySelection", {Bool(VARIANT_TRUE)}), S_OK);
  EXPECT_EQ(count(), before); // the source gave way to its region copy
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  POSITION head = list->GetHeadPosition();
  ASSERT_TRUE(head);
  EXPECT_NE(list->GetNextObject(head)->m_flags & DOF_REGION, 0);
}

} // namespace

// ---- bitmaps -------------------------------------------------------------------------

namespace {

// A 6 x 6 picture of 24 bits a pixel with a bright cross on a dark ground,
// packed as the image class keeps it.
CBitmapImage CrossPicture()
{
  // Rows of a device-independent bitmap are padded to a multiple of four bytes: 6 pixels of 3
  // bytes make 18, and 20 is the next multiple. Offsets into the bits must use this row length and
  // not the 18.
  const int w = 6, h = 6, row = 20; // 18 bytes padded to 20
  // Header and bits lie in one block, as a packed bitmap requires. Zeroing it first also settles
  // the padding bytes and the header fields that are not set below, among them the compression.
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + size_t(row) * h, 0);
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = w;
  header->biHeight = h;
  header->biPlanes = 1;
  header->biBitCount = 24;
  header->biSizeImage = DWORD(row * h);
  BYTE* bits = dib.data() + sizeof(BITMAPINFOHEADER);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The column x == 2 and the row y == 3 are bright at 230; the rest rises from 20 at the left
      // to 70 at the right. The sharp edges and the slope give the filters something to act on, so
      // that two of them produce different pictures.
      const BYTE v = (x == 2 || y == 3) ? 230 : BYTE(20 + 10 * x);
      for (int c = 0; c < 3; ++c)
        bits[y * row + 3 * x + c] = v;
    }
  CBitmapImage image;
  EXPECT_EQ(image.TakeDIB(std::move(dib)), 1);
  return image;
}

// Compares images by the colours of their pixels and not by their bytes, so neither row padding
// nor a palette can make equal pictures look different.
std::vector<COLORREF> PixelsOf(const VKBitmap& image)
{
  VKBITMAPINFO info{};
  image.GetBitmapInfo(&info);
  std::vector<COLORREF> out;
  for (int y = 0; y < info.height; ++y)
    for (int x = 0; x < info.width; ++x)
      out.push_back(image.GetPixelColor(x, y));
  return out;
}

TEST_F(ShapeKindObjects, SpatialFilterNumbersOutsideTheListAreTheFirstFilter)
{
  const CBitmapImage picture = CrossPicture();
  CBitmapImage first = picture, second = picture;
  ASSERT_EQ(first.SpatialFilter(1), 1);
  ASSERT_EQ(second.SpatialFilter(2), 1);
  ASSERT_NE(PixelsOf(first), PixelsOf(second)); // the fixture tells the filters apart
  // 0 and 18 lie outside the list and must act like filter 1. The 2 is there as a counter-check:
  // it must give the second result, so a member that used the first filter for everything would
  // fail.
  for (LONG type : {0L, 18L, 2L}) {
    // A new bitmap object is made for each number, because the filter changes the image in place
    // and a second run would start from a filtered picture.
    DL_Bitmap* bitmap = CreateBitmapObject(doc->GetActiveLayer()->GetDisplayList(), picture, nullptr,
                                           GRECT{1000, 1000, 1600, 1600}, 1);
    ASSERT_TRUE(bitmap);
    void* out = nullptr;
    ASSERT_GE(bitmap->QueryShapeInterface(&IID_IDispatch, &out), 0);
    // The query has already counted a reference for the pointer it returns, so Attach takes it
    // over; an ordinary ComPtr construction would add a second one.
    ComPtr<IDispatch> shape = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
    EXPECT_EQ(ReadLong(shape.get(), "WidthInPixel"), 6);
    EXPECT_EQ(ReadLong(shape.get(), "BitsPerPixel"), 24);
    ASSERT_EQ(DispatchCall(shape.get(), "ApplySpatialFilter", DISPATCH_METHOD, {VariantI4(type)}, nullptr), S_OK);
    EXPECT_EQ(PixelsOf(bitmap->m_image), PixelsOf(type == 2 ? second : first)) << type;
    ASSERT_EQ(DispatchCall(shape.get(), "Delete", DISPATCH_METHOD, {}, nullptr), S_OK);
  }
}

TEST_F(ShapeKindObjects, TransparentColoursAreReplacedAndAnEmptyListRefused)
{
  DL_Bitmap* bitmap = CreateBitmapObject(doc->GetActiveLayer()->GetDisplayList(), CrossPicture(), nullptr,
                                         GRECT{1000, 1000, 1600, 1600}, 1);
  ASSERT_TRUE(bitmap);
  void* out = nullptr;
  ASSERT_GE(bitmap->QueryShapeInterface(&IID_IDispatch, &out), 0);
  ComPtr<IDispatch> shape = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
  ASSERT_EQ(DispatchCall(shape.get(), "SelectTransparentColors", DISPATCH_METHOD, {Longs({0xFFFFFF, 0x000000})}, nullptr),
            S_OK);
  ASSERT_EQ(bitmap->m_nTransparentColors, 2);
  EXPECT_EQ(bitmap->m_pTransparentColors[0], 0xFFFFFFu);
  // The empty list is refused and does not mean "no transparent colours": the two set before are
  // still there.
  EXPECT_EQ(Failure(shape.get(), "SelectTransparentColors", DISPATCH_METHOD, {Longs({})}), "Missing counts");
  EXPECT_EQ(bitmap->m_nTransparentColors, 2);
  // the by-reference form
  VARIANT one = Longs({0x00FF00});
  VARIANT oneRef;
  oneRef.vt = VT_BYREF | VT_VARIANT;
  // The reference leads to a whole variant that in turn holds the array, one step more than the
  // by-reference arrays used with SetVertices2. The member has to follow it, and its single colour
  // replaces the two earlier ones instead of being added to them.
  oneRef.pvarVal = &one;
  ASSERT_EQ(DispatchCall(shape.get(), "SelectTransparentColors2", DISPATCH_METHOD, {oneRef}, nullptr), S_OK);
  ASSERT_EQ(bitmap->m_nTransparentColors, 1);
  EXPECT_EQ(bitmap->m_pTransparentColors[0], 0x00FF00u);
  // only the bitmap selected: nothing to crop with
  VARIANT r;
  EXPECT_EQ(DispatchCall(shape.get(), "CropImage", DISPATCH_METHOD, {Bool(0)}, &r), S_FALSE);
  // an 8-bit image is already what it should be
  ASSERT_EQ(DispatchCall(shape.get(), "ConvertImageTo8BitColorDepth", DISPATCH_METHOD, {Bool(VARIANT_TRUE)}, nullptr),
            S_OK);
  EXPECT_EQ(ReadLong(shape.get(), "BitsPerPixel"), 8);
  const std::vector<COLORREF> gray = PixelsOf(bitmap->m_image);
  // The argument differs from the one in the first conversion, yet no pixel may change, since the
  // image already has 8 bits a pixel and is left as it is.
  ASSERT_EQ(DispatchCall(shape.get(), "ConvertImageTo8BitColorDepth", DISPATCH_METHOD, {Bool(0)}, nullptr), S_OK);
  EXPECT_EQ(PixelsOf(bitmap->m_image), gray);
}

} // namespace
