// The record base: type codes, creation by type, destruction, the
// automation object's life, and the format table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "thematic/ChartRecords.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic/MapTypeData.h"
#include "thematic/PostSettings.h"
#include "record_test_support.h"
#include "thematic_test_support.h"

using namespace lxtest;

namespace {

// An automation object that records what is done to it.
struct FakeAutomation : IMapAutomationObject {
  // Counters rather than flags, so that a second detach or release would show.
  int detached = 0;
  int released = 0;
  MapTypeData* record = nullptr;
  void* layer = nullptr;
  void DetachRecord() override
  {
    ++detached;
    record = nullptr;
  }
  void AttachRecord(MapTypeData* r, void* l) override
  {
    record = r;
    layer = l;
  }
  // Only counts. The tests keep these objects themselves, and they outlive the record, so they can
  // be examined after it is gone.
  void Release() override { ++released; }
};

class MapTypeDataTest : public ThematicFixture {};

// Layer types and map type codes run in parallel, 981 apart at both ends: 1081 - 981 = 100 and
// 1094 - 981 = 113. Codes outside 100 to 113 are not map types.
TEST_F(MapTypeDataTest, TypeCodesAndLayerMapTypes)
{
  EXPECT_EQ(100, MapTypeCodeOfLayerType(1081));
  EXPECT_EQ(113, MapTypeCodeOfLayerType(1094));
  EXPECT_EQ(1090, LayerTypeOfMapTypeCode(MAPTYPE_GRADIENT));
  EXPECT_FALSE(IsMapTypeCode(99));
  EXPECT_TRUE(IsMapTypeCode(100));
  EXPECT_TRUE(IsMapTypeCode(113));
  EXPECT_FALSE(IsMapTypeCode(114));
}

// The count means classes, slices or bars, depending on the type. A pie of 3 slices or 4 bars has
// as many variables, while a hatch map with 8 classes still has one.
TEST_F(MapTypeDataTest, CreationByTypeGivesTheTypeCodeAndCount)
{
  struct Case {
    int code;
    int count;
    int variables;
  } cases[] = {
      {MAPTYPE_HATCH, 8, 1},  {MAPTYPE_DENSITY, 0, 1},   {MAPTYPE_PIE, 3, 3},
      {MAPTYPE_BAR, 4, 4},    {MAPTYPE_LINEGRAPH, 0, 1}, {MAPTYPE_FLOW, 0, 1},
      {MAPTYPE_CARTOGRAM, 0, 1},
  };
  for (const Case& c : cases) {
    RecordPtr r(CreateMapTypeData(c.code, c.count));
    ASSERT_NE(nullptr, r) << c.code;
    EXPECT_EQ(c.code, r->typeId);
    EXPECT_EQ(c.variables, r->GetVariableCount()) << c.code;
    EXPECT_FALSE(r->UsesAllLayers());
    EXPECT_EQ(nullptr, r->automationObject);
    // Depends on no factory being set, which is why the factory test takes its own away again.
    EXPECT_EQ(nullptr, r->GetAutomationObject());  // no automation layer yet
  }
  // Unknown codes give null instead of an error, so the result of a creation by code has to be
  // checked.
  EXPECT_EQ(nullptr, CreateMapTypeData(99));
  EXPECT_EQ(nullptr, CreateMapTypeData(114));
  EXPECT_EQ(nullptr, FindMapTypeFormat(0));
}

// All three ways to destroy a record accept null, and each detaches and then lets go of the
// automation object exactly once.
TEST_F(MapTypeDataTest, DestroyToleratesNullAndReleasesTheAutomationObject)
{
  DestroyMapTypeData(nullptr);
  DestroyMapTypeDataWrap(nullptr);
  DestroyMapTypeDataAlt(nullptr);
  EXPECT_EQ(nullptr, CloneMapTypeData(nullptr, nullptr, nullptr));

  for (int way = 0; way < 3; ++way) {
    FakeAutomation automation;
    MapTypeData* r = CreateBarMapData(2);
    r->automationObject = &automation;
    // Set by hand, as the object was not attached through the record. Only DetachRecord resets it,
    // so null at the end proves the call.
    automation.record = r;
    if (way == 0)
      DestroyMapTypeData(r);
    else if (way == 1)
      DestroyMapTypeDataWrap(r);
    else
      DestroyMapTypeDataAlt(r);
    EXPECT_EQ(1, automation.detached) << way;
    EXPECT_EQ(1, automation.released) << way;
    EXPECT_EQ(nullptr, automation.record);
  }
}

// The scope takes the object out of the slot when it is built and hands it to whatever record the
// slot holds when it ends. It works on the address of the slot, so the pointer can be replaced in
// between. Here both records are pies, so the object moves on without being detached.
TEST_F(MapTypeDataTest, AutomationScopeKeepsTheObjectForTheReplacingRecord)
{
  FakeAutomation automation;
  int layer = 0;
  MapTypeData* slot = CreatePieMapData(2);
  slot->automationObject = &automation;
  MapTypeData* replacement = CreatePieMapData(5);
  {
    MapDataAutomationScope scope(&slot, &layer);
    EXPECT_EQ(nullptr, slot->automationObject);
    DestroyMapTypeData(slot);  // the old record no longer releases it
    EXPECT_EQ(0, automation.released);
    slot = replacement;
  }
  // Checked after the inner block, because the hand-over happens in the scope's destructor.
  EXPECT_EQ(&automation, slot->automationObject);
  EXPECT_EQ(slot, automation.record);
  EXPECT_EQ(&layer, automation.layer);
  EXPECT_EQ(0, automation.detached);
  // The new record now owns the object, and destroying it brings the one release.
  DestroyMapTypeData(slot);
  EXPECT_EQ(1, automation.released);
}

// An object made for a hatch map cannot serve a density map. The scope compares the kinds and,
// when they differ, detaches and releases the object instead of handing it over.
TEST_F(MapTypeDataTest, AutomationScopeLetsGoOfTheObjectWhenTheMapBecomesAnotherKind)
{
  FakeAutomation automation;
  int layer = 0;
  MapTypeData* slot = CreateHatchMapData(3);
  slot->automationObject = &automation;
  {
    MapDataAutomationScope scope(&slot, &layer);
    DestroyMapTypeData(slot);
    slot = CreateDensityMapData();  // a density map over the hatch layer
  }
  EXPECT_EQ(nullptr, slot->automationObject);
  EXPECT_EQ(1, automation.detached);
  EXPECT_EQ(1, automation.released);
  DestroyMapTypeData(slot);
  // The density record never received the object, so its destruction adds no second release.
  EXPECT_EQ(1, automation.released);
}

TEST_F(MapTypeDataTest, DroppingTheAutomationObjectDetachesAndReleasesItOnce)
{
  FakeAutomation automation;
  RecordPtr r(CreateHatchMapData(2));
  r->automationObject = &automation;
  DropAutomationObject(r.get());
  EXPECT_EQ(nullptr, r->automationObject);
  EXPECT_EQ(1, automation.detached);
  EXPECT_EQ(1, automation.released);
  // The first call cleared the record's pointer, so this one and the destruction below find
  // nothing. Without that the object would be released twice.
  DropAutomationObject(r.get());  // nothing left to drop
  DropAutomationObject(nullptr);
  r.reset();
  EXPECT_EQ(1, automation.released);
}

// With the slot null at the end there is no record to take the object, so the scope itself has to
// detach and release it.
TEST_F(MapTypeDataTest, AutomationScopeWithoutARecordAfterwardsReleasesTheObject)
{
  FakeAutomation automation;
  MapTypeData* slot = CreateFlowMapData();
  slot->automationObject = &automation;
  {
    MapDataAutomationScope scope(&slot, nullptr);
    DestroyMapTypeData(slot);
    slot = nullptr;  // the layer went back to a base map
  }
  EXPECT_EQ(1, automation.detached);
  EXPECT_EQ(1, automation.released);
}

TEST_F(MapTypeDataTest, AutomationFactoryMakesTheObjectOnFirstUse)
{
  // Static, because the factory is a lambda without captures and could not reach an ordinary
  // local.
  static FakeAutomation made;
  // A static outlives the test, so its counters are reset in case the test is run again in the
  // same process.
  made = FakeAutomation();
  SetMapAutomationFactory([](MapTypeData* r) -> IMapAutomationObject* {
    made.record = r;
    return &made;
  });
  RecordPtr r(CreateDensityMapData());
  EXPECT_EQ(&made, r->GetAutomationObject());
  EXPECT_EQ(&made, r->GetAutomationObject());
  EXPECT_EQ(r.get(), made.record);
  // The factory is global and would otherwise give objects to records in later tests. The record
  // already has its object and still releases it.
  SetMapAutomationFactory(nullptr);
  r.reset();
  EXPECT_EQ(1, made.released);
}

// Copying settings works only between records of the same type. The flags are taken over, but the
// number of bars is not: the target keeps its 1 although the source has 3.
TEST_F(MapTypeDataTest, CopyFromARecordOfAnotherTypeIsAnInternalError)
{
  RecordPtr pie(CreatePieMapData(1));
  RecordPtr bar(CreateBarMapData(1));
  EXPECT_TRUE(ThrowsInternalError([&] { bar->CopyFromRecord(*pie); }));
  RecordPtr other(CreateBarMapData(3));
  static_cast<BarMapData*>(other.get())->flags = 0x40;
  bar->CopyFromRecord(*other);
  EXPECT_EQ(0x40, static_cast<BarMapData*>(bar.get())->flags);
  EXPECT_EQ(1, static_cast<BarMapData*>(bar.get())->numBars);  // the classes stay
}

// Three sources in order: the version set for the object, then that of the attribute context, and
// 704 when neither is in force. The scopes are taken away one by one to uncover the next.
TEST_F(MapTypeDataTest, FileVersionComesFromTheStreamContext)
{
  SetVersion(612);
  EXPECT_EQ(612, ThematicFileVersion());
  objectScope.reset();
  attrib.fileVersion = 455;
  EXPECT_EQ(455, ThematicFileVersion());
  attribScope.reset();
  EXPECT_EQ(704, ThematicFileVersion());
}

// Two documents' tables: the source's entry 1 of each kind is missing from
// the target, whose own entries come first.
class CloneTest : public MapTypeDataTest, public TwoDocumentStyles {
 protected:
  // Source entry 1 of each kind lands as target entry 1 (added after "Own").
  static void Style(LINEBUNDLE& l) { l.style = 1001; }
  // Table patterns and fonts are plain indices, while line styles carry an offset of 1000, so
  // entry 1 is 1 here and 1001 for a line.
  static void Style(FILLBUNDLE& f) { f.pattern = 1; }
  static void Style(FONTBUNDLE& f) { f.font = 1; }
  void ExpectMerged(const LINEBUNDLE& l, const char* what)
  {
    EXPECT_EQ(1001, l.style) << what;
  }
  void ExpectMerged(const FILLBUNDLE& f, const char* what) { EXPECT_EQ(1, f.pattern) << what; }
  void ExpectMerged(const FONTBUNDLE& f, const char* what) { EXPECT_EQ(1, f.font) << what; }
  // The entry has the same number in both documents, so an unchanged number alone does not prove a
  // merge. The proof is here: each target table has grown to two entries, and entry 1 is the
  // source's. The assertions leave only this function when they fail, not the calling test.
  void ExpectTables()
  {
    ASSERT_EQ(2, dstLines.GetCount());
    vkc::LINEITEM l;
    dstLines.Get(1, &l);
    EXPECT_STREQ("Dots", l.name);
    ASSERT_EQ(2, dstFills.GetCount());
    vkc::PATITEM p;
    dstFills.Get(1, &p);
    EXPECT_EQ(0x2222, p.rows[0]);
    ASSERT_EQ(2, dstFonts.GetCount());
    vkc::FONTITEM f;
    dstFonts.Get(1, &f);
    EXPECT_STREQ("Courier", f.face);
  }
};

// Every line, fill and font of a record is set to a table entry before cloning, so a bundle that
// Clone leaves out of the merge would have to be added here as well to be noticed.
TEST_F(CloneTest, ChartRecordsMergeEveryBundle)
{
  std::unique_ptr<PieMapData> pie(CreatePieMapData(2));
  Style(pie->outline);
  Style(pie->font);
  Style(pie->wallFill);
  Style(pie->leadLine);
  Style(pie->Slices()[1].fill);
  pie->Slices()[1].column = 8;
  RecordPtr pc(CloneMapTypeData(pie.get(), &src, &dst));
  auto* p = dynamic_cast<PieMapData*>(pc.get());
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(2, p->numSlices);
  EXPECT_EQ(8, p->Slices()[1].column);
  ExpectMerged(p->outline, "outline");
  ExpectMerged(p->font, "font");
  ExpectMerged(p->wallFill, "wall");
  ExpectMerged(p->leadLine, "lead");
  ExpectMerged(p->Slices()[1].fill, "slice");
  // Merging renumbers the copy only.
  EXPECT_EQ(1001, pie->outline.style);  // the source is untouched
  ExpectTables();

  std::unique_ptr<BarMapData> bar(CreateBarMapData(1));
  Style(bar->outline);
  Style(bar->baseline);
  Style(bar->baselineFill);
  Style(bar->sideFill3D);
  Style(bar->leadLine);
  Style(bar->font);
  Style(bar->Bars()[0].fill);
  RecordPtr bc(bar->Clone(&src, &dst));
  auto* b = dynamic_cast<BarMapData*>(bc.get());
  ASSERT_NE(nullptr, b);
  for (const LINEBUNDLE* l : {&b->outline, &b->baseline, &b->leadLine})
    ExpectMerged(*l, "bar line");
  for (const FILLBUNDLE* f : {&b->baselineFill, &b->sideFill3D, &b->Bars()[0].fill})
    ExpectMerged(*f, "bar fill");
  ExpectMerged(b->font, "bar font");

  std::unique_ptr<LineGraphMapData> graph(CreateLineGraphMapData());
  for (FILLBUNDLE* f : {&graph->fill, &graph->negativeFill, &graph->profileFill})
    Style(*f);
  for (LINEBUNDLE* l : {&graph->line, &graph->negativeLine, &graph->profileLine,
                        &graph->baseLine, &graph->breakLine})
    Style(*l);
  // The columns are a separate array next to the record. It needs a real entry so that the clone
  // can be seen to have allocated its own.
  graph->numColumns = 1;
  graph->columns = static_cast<LineGraphColumn*>(std::malloc(sizeof(LineGraphColumn)));
  graph->columns[0] = LineGraphColumn{1, 2, 3};
  RecordPtr gc(graph->Clone(&src, &dst));
  auto* g = dynamic_cast<LineGraphMapData*>(gc.get());
  ASSERT_NE(nullptr, g);
  ASSERT_NE(nullptr, g->columns);
  EXPECT_NE(graph->columns, g->columns);
  for (const FILLBUNDLE* f : {&g->fill, &g->negativeFill, &g->profileFill})
    ExpectMerged(*f, "graph fill");
  for (const LINEBUNDLE* l :
       {&g->line, &g->negativeLine, &g->profileLine, &g->baseLine, &g->breakLine})
    ExpectMerged(*l, "graph line");
  // Three records with many bundles have been cloned into the same target by now. Later merges
  // must find the entry added by the first and not append it again.
  EXPECT_EQ(2, dstLines.GetCount());  // each entry added once
}

TEST_F(CloneTest, ClassedAreaRecordsMergeEveryBundle)
{
  std::unique_ptr<HatchMapData> hatch(CreateHatchMapData(2));
  Style(hatch->patternFill);
  Style(hatch->Classes()[1].fill);
  hatch->fgSpectrum.SetTwoColors(1, 2);
  RecordPtr hc(hatch->Clone(&src, &dst));
  auto* h = dynamic_cast<HatchMapData*>(hc.get());
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(2, h->GetClassCount());
  ExpectMerged(h->patternFill, "pattern fill");
  ExpectMerged(h->Classes()[1].fill, "class fill");
  // Negative patterns are not table entries and must pass through the merge without being
  // renumbered.
  EXPECT_EQ(-1, h->Classes()[0].fill.pattern);  // built-in patterns stay
  EXPECT_EQ(2, h->fgSpectrum.GetCount());

  std::unique_ptr<DensityMapData> density(CreateDensityMapData());
  // The dot symbol names a font as well, so its index belongs to the source's table until it is
  // merged.
  density->dotSymbol.font = 1;
  RecordPtr dc(density->Clone(&src, &dst));
  auto* d = dynamic_cast<DensityMapData*>(dc.get());
  ASSERT_NE(nullptr, d);
  EXPECT_EQ(1, d->dotSymbol.font);

  std::unique_ptr<FlowMapData> flow(CreateFlowMapData());
  // A new flow record has no classes, so they have to be allocated before their bundles can be
  // set. The loop marks all three, which shows that merging goes through the whole array.
  flow->AllocClasses(3);
  for (int i = 0; i < 3; ++i) {
    Style(flow->classes[i].line);
    Style(flow->classes[i].leadLine);
    Style(flow->classes[i].font);
  }
  RecordPtr fc(flow->Clone(&src, &dst));
  auto* f = dynamic_cast<FlowMapData*>(fc.get());
  ASSERT_NE(nullptr, f);
  ASSERT_EQ(3, f->numClasses);
  for (int i = 0; i < 3; ++i) {
    ExpectMerged(f->classes[i].line, "flow line");
    ExpectMerged(f->classes[i].leadLine, "flow lead");
    ExpectMerged(f->classes[i].font, "flow font");
  }

  std::unique_ptr<CartogramMapData> carto(CreateCartogramMapData());
  Style(carto->line);
  Style(carto->fill);
  RecordPtr cc(carto->Clone(&src, &dst));
  auto* c = dynamic_cast<CartogramMapData*>(cc.get());
  ASSERT_NE(nullptr, c);
  ExpectMerged(c->line, "carto line");
  ExpectMerged(c->fill, "carto fill");
  ExpectTables();
}

// Cloning null gives null. Otherwise the copy has the source's variables, with each font merged,
// and the shared font is added to the target once.
TEST_F(CloneTest, PostSettingsCopyTakesTheCountAndMergesTheFonts)
{
  EXPECT_EQ(nullptr, ClonePostSettings(nullptr, &src, &dst));
  std::unique_ptr<PostSettings> s(CreatePostSettings(2));
  s->Variables()[0].font.font = 1;
  s->Variables()[1].font.font = 1;
  s->Variables()[1].column = 4;
  std::unique_ptr<PostSettings> c(ClonePostSettings(s.get(), &src, &dst));
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(2, c->GetCount());
  EXPECT_EQ(4, c->Variables()[1].column);
  EXPECT_EQ(1, c->Variables()[0].font.font);
  EXPECT_EQ(1, c->Variables()[1].font.font);
  ASSERT_EQ(2, dstFonts.GetCount());

  std::unique_ptr<PostSettings> big(CreatePostSettings(5));
  // Unlike the bar record above, these settings take over the source's count: five variables
  // become two.
  big->CopyFrom(*s);
  EXPECT_EQ(2, big->GetCount());
}

}  // namespace
