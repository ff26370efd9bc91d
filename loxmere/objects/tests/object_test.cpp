// The display object base and the undoable object changes.
#include <gtest/gtest.h>

#include "base/tests/undo_test_support.h"
#include "objects/ObjectUndo.h"
#include "objects/tests/objects_test_support.h"

namespace {

using lxtest::AddLabel;
using lxtest::AddSquare;

// Checks the display object base on its own, then its changes through the undo journal. The early
// tests build objects without a list and read defaults, hit tests and copied fields. The later
// ones put squares and labels in a list, change them between BeginUndo and EndUndo, and compare
// order, links and bounds after undo and redo. Comparisons use object pointers, so an undo has to
// bring back the same objects, not equal copies.
class ObjectTest : public lxtest::UndoFixture {
 protected:
  std::vector<DisplayObject*> Order(CDisplayList& list)
  {
    std::vector<DisplayObject*> v;
    for (POSITION pos = list.GetHeadPosition(); pos;)
      v.push_back(list.GetNextObject(pos));
    return v;
  }
};

TEST_F(ObjectTest, KindsFlagsAndNames)
{
  DL_Area area;
  EXPECT_EQ(area.m_kind, DOK_AREA);
  EXPECT_EQ(area.m_flags, 0);
  // An unset box is inverted, left at the largest int and bottom at the smallest, so it cannot be
  // mistaken for a real rectangle at the origin.
  EXPECT_EQ(area.m_bounds.left, INT_MAX);
  EXPECT_EQ(area.m_bounds.bottom, INT_MIN);
  EXPECT_STREQ(area.GetRuntimeClass()->m_lpszClassName, "DL_Area");
  EXPECT_EQ(area.GetTypeName(), "Area");
  EXPECT_TRUE(area.IsBoundaryObject());
  EXPECT_TRUE(area.SupportsIDs());
  EXPECT_EQ(area.GetValue(), DBL_MAX);
  EXPECT_EQ(area.GetIDNumber(), -1);
  EXPECT_EQ(area.GetEditCapabilities(), 5u);
  DL_Text label(DOK_PID);
  EXPECT_FALSE(label.IsBoundaryObject());
  EXPECT_EQ(label.GetValue(), DBL_MAX);
  EXPECT_EQ(label.GetPIDLabel(), nullptr);
  EXPECT_EQ(label.GetTypeName(), "PID");
  EXPECT_STREQ(GetKindDisplayName(DOK_ROUNDRECT), "Rounded Rectangle");
  EXPECT_EQ(GetKindSortRank(DOK_BITMAP), 1);
  EXPECT_EQ(GetKindSortRank(DOK_TEXT), 14);
  // The five flags together fill bits 2 to 6 (4 + 8 + 16 + 32 + 64 = 0x7C). Two flags that trade
  // bits would still pass.
  EXPECT_EQ(DOF_SELECTED | DOF_HIDDEN | DOF_REGION | DOF_BUFFER | DOF_INSET_FRAME, 0x7C);
}

TEST_F(ObjectTest, RectangleHitTests)
{
  DL_Text t(DOK_TEXT);
  t.m_bounds = RECT{10, 10, 20, 20};
  // With touch set, sharing an edge is enough: a left side of 20 meets the bounds' right side of
  // 20, while 21 misses. Without it the rectangle must enclose the bounds. A miss gives 0, a hit
  // on an unselected object 2.
  struct Case {
    RECT r;
    bool touch;
    int result;
  } cases[] = {
      {{20, 0, 30, 30}, true, 2},   // touches the right edge
      {{20, 0, 30, 30}, false, 0},  // does not enclose
      {{10, 10, 20, 20}, false, 2}, // edges count as inside
      {{21, 0, 30, 30}, true, 0},
      {{0, 0, 100, 100}, false, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.HitTestRect(&c.r, c.touch), c.result) << c.r.left << "," << c.r.right << " " << c.touch;
  // The same rectangle that gave 2 gives 1 once the object is selected.
  t.Select(0, false, false);
  EXPECT_EQ(t.HitTestRect(&cases[0].r, true), 1);
  // Bounds that were never set are not hit even by a rectangle covering the whole page.
  DL_Text empty(DOK_TEXT);
  RECT all{-120000000, -120000000, 120000000, 120000000};  // the whole page range
  EXPECT_EQ(empty.HitTestRect(&all, true), 0);
}

TEST_F(ObjectTest, CopyBaseDropsSelectionAndCopiesTheTransform)
{
  DL_Text a(DOK_TEXT), b(DOK_TEXT);
  a.m_flags = DOF_SELECTED | DOF_REGION;
  a.Attrib1 = "one";
  a.HyperlinkStr = "|only description";
  *b.EnsureTransform() = CAffine2D{2, 0, 0, 2, 1, 1};
  a.CopyBaseTo(&b);
  EXPECT_EQ(b.m_flags, DOF_REGION);
  EXPECT_EQ(b.Attrib1, "one");
  // The target keeps a transform object, but its scale of 2 and shift of 1 are reset to identity,
  // because the source was given no transform.
  ASSERT_NE(b.m_pTransform, nullptr);
  EXPECT_TRUE(b.m_pTransform->IsIdentity());
  CString target, desc;
  // The bar splits target from description, so a leading bar means an empty target.
  b.SplitHyperlink(target, desc);
  EXPECT_TRUE(target.IsEmpty());
  EXPECT_EQ(desc, "only description");
}

TEST_F(ObjectTest, SetAttribIsOneUndoStepOnlyWhenItChanges)
{
  DL_Text t(DOK_TEXT);
  t.AssignAttrib1("same");
  // Setting an equal text returns false and leaves the document without an undo list;
  // AssignAttrib1 above did not journal either.
  EXPECT_FALSE(t.SetAttrib1("same"));
  EXPECT_EQ(doc->m_pUndoList, nullptr);
  // No BeginUndo is needed here: the setter makes its own complete step.
  EXPECT_TRUE(t.SetAttrib1("other"));
  EXPECT_EQ(doc->m_nUndoCount, 1);
  char text[256];
  GetUndoMenuText(text, false);
  EXPECT_STREQ(text, "&Undo Edit Properties\tCtrl+Z");
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(t.Attrib1, "same");
}

TEST_F(ObjectTest, VisibilityIsUndoableAndSidFollowsOnlyWithItsFlag)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Area* a = AddSquare(list, 0, 0, 10);
  DL_Text* p = AddLabel(list, a, DOK_PID, "p", RECT{0, 0, 1, 1});
  DL_Text* s = AddLabel(list, a, DOK_SID, "s", RECT{0, 0, 1, 1});
  ASSERT_TRUE(BeginUndo(7353));
  a->SetVisible(false, false);
  EndUndo(true);
  EXPECT_TRUE(a->IsHidden());
  EXPECT_FALSE(p->IsHidden());
  EXPECT_FALSE(s->IsHidden());
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_FALSE(a->IsHidden());
  // Bit 0x02 on the SID label ties its visibility to its owner's. The PID label has no such bit
  // set and stays visible.
  s->m_labelFlags |= 0x02;
  a->SetVisible(false, false);
  EXPECT_TRUE(s->IsHidden());
  EXPECT_FALSE(p->IsHidden());
}

TEST_F(ObjectTest, UndoOfRemovalRestoresObjectAndLabelsWithLinks)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Area* first = AddSquare(list, 0, 0, 10);
  DL_Area* a = AddSquare(list, 20, 0, 10);
  DL_Text* p = AddLabel(list, a, DOK_PID, "p", RECT{20, 0, 25, 5});
  DL_Text* s = AddLabel(list, a, DOK_SID, "s", RECT{20, 6, 25, 9});
  DL_Area* last = AddSquare(list, 40, 0, 10);
  std::vector<DisplayObject*> before = Order(list);

  ASSERT_TRUE(BeginUndo(7306));
  RECT dirty;
  RectSetEmpty(&dirty);
  // The labels leave with their object. The dirty rectangle starts empty and grows to x 20 to 30,
  // the square's width; both labels lie within it.
  a->RemoveUndoable(&dirty, nullptr);
  EndUndo(true);
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{first, last}));
  EXPECT_EQ(dirty.left, 20);
  EXPECT_EQ(dirty.right, 30);
  // The journal holds them, unlinked.
  EXPECT_EQ(a->GetPIDLabel(), nullptr);
  EXPECT_EQ(p->m_pOwner, nullptr);

  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Order(list), before);
  EXPECT_EQ(a->GetPIDLabel(), p);
  EXPECT_EQ(a->GetSIDLabel(), s);
  EXPECT_EQ(p->m_pOwner, a);
  EXPECT_EQ(s->m_pOwner, a);
  EXPECT_EQ(a->m_pList, &list);

  // A second round shows that the links are rebuilt on every undo, not just the first.
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{first, last}));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Order(list), before);
  EXPECT_EQ(a->GetSIDLabel(), s);
}

TEST_F(ObjectTest, RemovingFirstAndLastRestoresTheirPlaces)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Area* a = AddSquare(list, 0, 0, 1);
  DL_Area* b = AddSquare(list, 0, 0, 1);
  DL_Area* c = AddSquare(list, 0, 0, 1);
  ASSERT_TRUE(BeginUndo(7306));
  // The tail goes first and then the head, so one object has no follower and the other no
  // predecessor to mark its place.
  UndoableRemoveObject(c, nullptr);
  UndoableRemoveObject(a, nullptr);
  EndUndo(true);
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{b}));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{a, b, c}));
}

TEST_F(ObjectTest, RemovalWithoutTransactionDeletes)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Area* a = AddSquare(list, 0, 0, 1);
  AddLabel(list, a, DOK_PID, "p", RECT{0, 0, 1, 1});
  // False means not journaled, not refused: the object and its label are gone, and the pointer
  // must not be used again. UndoableRemoveRun differs, as its false leaves the list unchanged.
  EXPECT_FALSE(UndoableRemoveObject(a, nullptr));
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(ObjectTest, DroppedTransactionDeletesHeldObjects)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Area* a = AddSquare(list, 0, 0, 1);
  AddLabel(list, a, DOK_PID, "p", RECT{0, 0, 1, 1});
  for (int i = 0; i < 12; ++i) {  // the oldest steps fall off the journal
    ASSERT_TRUE(BeginUndo(7312));
    DL_Area* n = AddSquare(list, i, i, 1);
    RecordUndoObjectInsertion(n);
    // The removal belongs to the first of 12 steps. The journal keeps 10, so the step holding the
    // square and its label is among the two dropped.
    if (i == 0)
      UndoableRemoveObject(a, nullptr);
    EndUndo(true);
  }
  EXPECT_EQ(doc->m_nUndoCount, 10);
  EXPECT_EQ(list.GetCount(), 12);
  ClearDocumentUndo(doc.get());
  // Clearing the journal must not touch the 12 inserted squares, which the list still holds.
  EXPECT_EQ(list.GetCount(), 12);
}

TEST_F(ObjectTest, OrderAndBoundsAreUndoable)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Area* a = AddSquare(list, 0, 0, 1);
  DL_Area* b = AddSquare(list, 0, 0, 1);
  DL_Area* c = AddSquare(list, 0, 0, 1);
  ASSERT_TRUE(BeginUndo(7308));
  // Order and rectangle are recorded before the changes, since undo needs the old state: a, b, c
  // and a right side of 1. Redo brings back b, c, a and 99.
  ASSERT_TRUE(RecordUndoListOrder(&list, false));
  RecordUndoObjectRect(b);
  list.MoveObjectTo(a, nullptr, nullptr, 1);
  b->m_bounds.right = 99;
  EndUndo(true);
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{b, c, a}));
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{a, b, c}));
  EXPECT_EQ(b->m_bounds.right, 1);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(Order(list), (std::vector<DisplayObject*>{b, c, a}));
  EXPECT_EQ(b->m_bounds.right, 99);
}

TEST_F(ObjectTest, CloneBringsItsLabels)
{
  CDisplayList list(DLO_NONE, nullptr), target(DLO_NONE, nullptr);
  DL_Area* a = AddSquare(list, 0, 0, 10);
  AddLabel(list, a, DOK_PID, "p", RECT{0, 0, 1, 1});
  a->Select(0, false, false);
  target.CopyFrom(list);
  ASSERT_EQ(target.GetCount(), 2);
  auto* copy = dynamic_cast<DL_Area*>(target.GetObjectAt(target.GetHeadPosition()));
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->IsSelected());
  ASSERT_NE(copy->GetPIDLabel(), nullptr);
  EXPECT_EQ(copy->GetPIDLabel()->m_pOwner, copy);
  EXPECT_EQ(copy->GetPIDLabel()->m_pList, &target);
  // The copy has its own vertex array, so editing or deleting one object cannot disturb the other.
  EXPECT_NE(copy->m_pVertices, a->m_pVertices);
}

}  // namespace
