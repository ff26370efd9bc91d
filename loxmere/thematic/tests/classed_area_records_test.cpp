// Hatch, dot-density, flow and cartogram records: defaults, special
// classes, copies and the hand-over of their blocks to the undo journal.
#include <gtest/gtest.h>

#include <cstring>

#include "base/UndoEntries.h"
#include "base/tests/undo_test_support.h"
#include "thematic/ClassedAreaRecords.h"
#include "thematic_test_support.h"

using namespace lxtest;

// Tests how map records manage the data they hold beyond plain fields: class arrays, circles and
// colour nodes. Wrapper plays the formatting object attached to a fill, line or font and counts
// how often it is let go. The ClassedAreaRecords tests begin no transaction, while the RecordUndo
// tests make their change between BeginUndo and EndUndo and then step back and forward through it.
LX_DEFINE_TEST_PLOTDOC()

namespace {

// Lives on the stack of a test, so Release counts and deletes nothing. A wrapper released twice by
// mistake shows up as a count that is too high. It must be declared so that it outlives the record
// or array holding it.
struct Wrapper : vkc::IFormatWrapper {
  int released = 0;
  void DetachRecord() override {}
  void Release() override { ++released; }
};

class ClassedAreaRecords : public ThematicFixture {};

TEST_F(ClassedAreaRecords, Defaults)
{
  std::unique_ptr<HatchMapData> h(CreateHatchMapData(3));
  EXPECT_EQ(0, h->flags);
  EXPECT_EQ(1.0, h->sdIncrement);
  EXPECT_EQ(3, h->GetClassCount());
  EXPECT_STREQ("", h->Classes()[2].name);
  EXPECT_EQ(nullptr, h->Classes()[2].fill.wrapper);
  EXPECT_EQ(0, h->fgSpectrum.GetCount());

  std::unique_ptr<DensityMapData> d(CreateDensityMapData());
  EXPECT_EQ(1000, d->dotSum);
  EXPECT_EQ(0.0, d->dotSymbol.size);
  EXPECT_EQ(0, d->maxDots);

  std::unique_ptr<FlowMapData> f(CreateFlowMapData());
  EXPECT_EQ(2, f->labelType);
  EXPECT_EQ(1.0, f->sdIncrement);
  // A new flow record has no class block at all; AllocClasses adds one later. A hatch record
  // differs in that its class count is given on creation.
  EXPECT_EQ(0, f->numClasses);
  EXPECT_EQ(nullptr, f->classes);

  std::unique_ptr<CartogramMapData> c(CreateCartogramMapData());
  EXPECT_EQ(1, c->absoluteValues);
  EXPECT_EQ(0.25, c->leapForce);
  EXPECT_EQ(0.4, c->arRatio);
  EXPECT_EQ(500, c->passes);
  EXPECT_EQ(1, c->needsRelink);
  EXPECT_EQ(nullptr, c->circles);
}

TEST_F(ClassedAreaRecords, SixRangesWithBothSpecialClassesHaveEightClasses)
{
  std::unique_ptr<HatchMapData> h(CreateHatchMapData(8));
  // The first number counts the value ranges and the second the special classes behind them, so
  // classes 0 to 5 hold values and 6 and 7 are the special ones.
  h->SetClassCounts(6, 2);
  ASSERT_EQ(8, h->GetClassCount());
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(HATCH_CLASS_VALUE, h->Classes()[i].classFlags) << i;
  EXPECT_EQ(1, h->Classes()[6].classFlags);  // "No Data"
  EXPECT_EQ(2, h->Classes()[7].classFlags);  // "All Others"
  // 6 + 1 makes seven classes for a record created with eight, and this mismatch raises the
  // internal error.
  EXPECT_TRUE(ThrowsInternalError([&] { h->SetClassCounts(6, 1); }));
}

TEST_F(ClassedAreaRecords, HatchCopyWithClassesNeedsRoomForEveryClass)
{
  std::unique_ptr<HatchMapData> src(CreateHatchMapData(3));
  src->varColumn = 4;
  src->fgSpectrum.SetTwoColors(1, 2);
  std::strcpy(src->Classes()[2].name, "Top");
  src->Classes()[2].fill.fgColor = 0x00FF00;

  std::unique_ptr<HatchMapData> small(CreateHatchMapData(2));
  // The source has three classes and this target two, so the copy is refused.
  EXPECT_TRUE(ThrowsInternalError([&] { small->CopyWithClasses(*src); }));

  Wrapper w;
  std::unique_ptr<HatchMapData> dst(CreateHatchMapData(3));
  // Set before the copy. The source's fill has a null wrapper, so copying the whole fill over this
  // one would lose the pointer and the release at the end.
  dst->Classes()[2].fill.wrapper = &w;
  dst->CopyWithClasses(*src);
  EXPECT_EQ(4, dst->varColumn);
  EXPECT_STREQ("Top", dst->Classes()[2].name);
  EXPECT_EQ(0x00FF00u, dst->Classes()[2].fill.fgColor);
  EXPECT_EQ(&w, dst->Classes()[2].fill.wrapper);  // the target keeps its wrapper
  ASSERT_EQ(2, dst->fgSpectrum.GetCount());
  // Each spectrum needs its own node block; a shared one would belong to two records at once.
  EXPECT_NE(src->fgSpectrum.GetNodes(), dst->fgSpectrum.GetNodes());
  // Destroying the target must release the wrapper it kept, exactly once. The wrapper is declared
  // before the record and is still alive here.
  dst.reset();
  EXPECT_EQ(1, w.released);

  // CopyFrom leaves the classes alone
  std::unique_ptr<HatchMapData> other(CreateHatchMapData(3));
  other->CopyFrom(*src);
  EXPECT_STREQ("", other->Classes()[2].name);
}

TEST_F(ClassedAreaRecords, FlowCopyOwnsItsClassesWithoutWrappers)
{
  Wrapper w;
  FlowMapData* src = CreateFlowMapData();
  src->AllocClasses(2);
  std::strcpy(src->classes[1].name, "Heavy");
  // The same wrapper sits on both the line and the font of class 1, so destroying the source has
  // to release it twice.
  src->classes[1].line.wrapper = &w;
  src->classes[1].font.wrapper = &w;
  src->minWidth = 3;

  std::unique_ptr<FlowMapData> copy(CreateFlowMapData());
  copy->CopyFrom(*src);
  ASSERT_EQ(2, copy->numClasses);
  ASSERT_NE(nullptr, copy->classes);
  EXPECT_NE(src->classes, copy->classes);
  // The wrappers stay with the source. If the copy held them too, destroying both records would
  // release each one a second time.
  EXPECT_EQ(nullptr, copy->classes[1].line.wrapper);
  EXPECT_EQ(nullptr, copy->classes[1].font.wrapper);
  EXPECT_EQ(3, copy->minWidth);

  DestroyMapTypeData(src);
  EXPECT_EQ(2, w.released);
  EXPECT_STREQ("Heavy", copy->classes[1].name);
}

TEST_F(ClassedAreaRecords, CopiedFlowRecordLeavesTheSourceIntactWhenDestroyed)
{
  std::unique_ptr<FlowMapData> src(CreateFlowMapData());
  src->AllocClasses(1);
  std::strcpy(src->classes[0].name, "Keep");
  FlowMapData* copy = CreateFlowMapData();
  copy->CopyFrom(*src);
  // The reverse order of the test before: here the copy goes first, and the source's class block
  // must still be there to read.
  DestroyMapTypeData(copy);
  EXPECT_STREQ("Keep", src->classes[0].name);
}

TEST_F(ClassedAreaRecords, CartogramCopyDuplicatesTheCircles)
{
  std::unique_ptr<CartogramMapData> src(CreateCartogramMapData());
  src->circles = static_cast<CartogramCircle*>(std::malloc(2 * sizeof(CartogramCircle)));
  src->circles[0] = CartogramCircle{1, 2, 3, 4, 5, nullptr};
  src->circles[1] = CartogramCircle{6, 7, 8, 9, 10, nullptr};
  src->numCircles = 2;
  // A new record has 1 here, so the 0 found in the copy proves that the flag was copied and not
  // left at its default.
  src->needsRelink = 0;
  std::unique_ptr<CartogramMapData> copy(CreateCartogramMapData());
  copy->CopyFrom(*src);
  ASSERT_NE(nullptr, copy->circles);
  EXPECT_NE(src->circles, copy->circles);
  EXPECT_EQ(2, copy->numCircles);
  EXPECT_EQ(10.0, copy->circles[1].scale);
  EXPECT_EQ(0, copy->needsRelink);
}

TEST_F(ClassedAreaRecords, BlocksGoToTheUndoJournalAndTheCopyFillsTheRecord)
{
  std::unique_ptr<FlowMapData> flow(CreateFlowMapData());
  flow->AllocClasses(3);
  std::unique_ptr<HatchMapData> hatch(CreateHatchMapData(1));
  // Both spectra are filled because a hatch record has two node blocks to give up in one call.
  hatch->fgSpectrum.SetTwoColors(1, 2);
  hatch->bgSpectrum.SetTwoColors(3, 4);
  std::unique_ptr<CartogramMapData> carto(CreateCartogramMapData());
  carto->circles = static_cast<CartogramCircle*>(std::malloc(sizeof(CartogramCircle)));
  carto->numCircles = 1;

  // Without an open transaction the journal frees the blocks at once.
  EXPECT_TRUE(flow->ReleaseBlocksForUndo());
  EXPECT_TRUE(hatch->ReleaseBlocksForUndo());
  EXPECT_TRUE(carto->ReleaseBlocksForUndo());
  EXPECT_EQ(nullptr, flow->classes);
  EXPECT_EQ(nullptr, hatch->fgSpectrum.GetNodes());
  EXPECT_EQ(nullptr, hatch->bgSpectrum.GetNodes());
  EXPECT_EQ(nullptr, carto->circles);

  std::unique_ptr<FlowMapData> edited(CreateFlowMapData());
  edited->AllocClasses(2);
  // The record has no class block at this point, so the copy has to give it a new one for the two
  // classes of the edited record.
  flow->CopyFrom(*edited);
  EXPECT_EQ(2, flow->numClasses);
  ASSERT_NE(nullptr, flow->classes);
}

TEST_F(ClassedAreaRecords, FreeStandingFillClassArray)
{
  Wrapper w;
  // This array belongs to no record, so the caller must remember its length and pass it again when
  // freeing it.
  HatchClass* classes = AllocFillClassArray(4);
  ASSERT_NE(nullptr, classes);
  EXPECT_STREQ("", classes[3].name);
  EXPECT_EQ(nullptr, classes[3].fill.wrapper);
  classes[1].fill.wrapper = &w;
  // The count says how many fills to look through for wrappers. Only class 1 has one, hence a
  // single release.
  FreeFillClassArray(4, classes);
  EXPECT_EQ(1, w.released);
  // An empty array given as zero and null is accepted.
  FreeFillClassArray(0, nullptr);
}

// An edit applied inside a transaction: the record's blocks go to the
// journal, the edited copy fills the record, and undo brings the old blocks
// back (redo the new ones).
class RecordUndo : public UndoFixture {};

TEST_F(RecordUndo, UndoRestoresTheBlocksTheRecordHandedOver)
{
  std::unique_ptr<FlowMapData> flow(CreateFlowMapData());
  flow->AllocClasses(2);
  std::strcpy(flow->classes[0].name, "Before");
  // The address is kept to prove that undo brings back this very block and not a rebuilt one with
  // equal contents.
  FlowClass* before = flow->classes;
  std::unique_ptr<FlowMapData> edited(CreateFlowMapData());
  edited->AllocClasses(3);
  std::strcpy(edited->classes[0].name, "After");

  ASSERT_TRUE(BeginUndo(7302));
  // The count must travel with the block: after undo the old block needs 2 beside it, not 3. It is
  // recorded before the copy overwrites it, while it still holds the old value.
  ASSERT_TRUE(RecordUndoValue(&flow->numClasses));
  // Has to come before CopyFrom. The old block passes to the journal while the record still points
  // to it, and the copy then fills an empty slot.
  EXPECT_TRUE(flow->ReleaseBlocksForUndo());
  EXPECT_EQ(nullptr, flow->classes);
  flow->CopyFrom(*edited);
  ASSERT_TRUE(EndUndo(true));
  EXPECT_EQ(3, flow->numClasses);
  EXPECT_STREQ("After", flow->classes[0].name);
  // Taken after the transaction has ended, so that redo can be checked by address in the same way
  // as undo.
  FlowClass* after = flow->classes;

  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(before, flow->classes);
  EXPECT_EQ(2, flow->numClasses);
  EXPECT_STREQ("Before", flow->classes[0].name);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(after, flow->classes);
  EXPECT_EQ(3, flow->numClasses);
}

TEST_F(RecordUndo, CloneAnnouncesItsNewBlocksAsEmptySlots)
{
  std::unique_ptr<HatchMapData> hatch(CreateHatchMapData(1));
  hatch->fgSpectrum.SetTwoColors(1, 2);
  ASSERT_TRUE(BeginUndo(7302));
  // Cloning inside the transaction lets the journal record the copy's node slot as empty before
  // and filled after.
  std::unique_ptr<MapTypeData> copy(hatch->Clone(nullptr, nullptr));
  ASSERT_TRUE(EndUndo(true));
  // Clone returns the base type, so the cast both checks the kind of record and gives access to
  // its spectra.
  auto* h = dynamic_cast<HatchMapData*>(copy.get());
  ASSERT_NE(nullptr, h);
  EXPECT_EQ(2, h->fgSpectrum.GetCount());
  ASSERT_NE(nullptr, h->fgSpectrum.GetNodes());
  // undoing the copy empties the slot it announced (the journal keeps the
  // block for redo)
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(nullptr, h->fgSpectrum.GetNodes());
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_NE(nullptr, h->fgSpectrum.GetNodes());
}

}  // namespace
