// The display list: live iterators, caches, hit testing, moves, deletion
// with labels, and the model lock the drawing threads read under.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/tests/undo_test_support.h"
#include "objects/ObjectUndo.h"
#include "objects/tests/objects_test_support.h"
#include "win/crt.h"

LX_DEFINE_TEST_PLOTDOC()

namespace {

using lxtest::AddLabel;
using lxtest::AddSquare;

class DisplayListTest : public lxtest::UndoFixture {};

// A position registered with the list by address is moved on when its node is deleted: a forward
// walk to the next node, a backward walk to the one before, and to null when there is none. It
// must be unregistered before the variable goes out of scope, since the list holds its address.
TEST_F(DisplayListTest, DeletingTheIteratorsNodeMovesTheWalkOn)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Area* a = AddSquare(list, 0, 0, 10);
  DL_Area* b = AddSquare(list, 20, 0, 10);
  DL_Area* c = AddSquare(list, 40, 0, 10);
  POSITION walk = list.GetHeadPosition();
  list.AddIterator(&walk, true);
  // GetNextObject returns the object at the position and then advances, so the position already
  // stands on the node that is deleted next.
  EXPECT_EQ(list.GetNextObject(walk), a);  // walk now stands on b
  DeleteDisplayObject(b);
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(list.GetObjectAt(walk), c);
  DeleteDisplayObject(c);  // the last one: the walk ends
  EXPECT_EQ(walk, nullptr);
  list.RemoveIterator(&walk);

  // A backward walk moves to the node before.
  DL_Area* d = AddSquare(list, 60, 0, 10);
  POSITION back = list.GetTailPosition();
  list.AddIterator(&back, false);
  // A plain delete must keep registered positions right just as DeleteDisplayObject does. The list
  // holds a and d here, so the walk steps back from d to a.
  delete d;  // the destructor takes it out of its list
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(list.GetObjectAt(back), a);
  list.RemoveIterator(&back);
}

TEST_F(DisplayListTest, WalkThatDeletesOwnersAndTheirLabels)
{
  CDisplayList list(DLO_NONE, nullptr);
  for (int i = 0; i < 4; ++i) {
    DL_Area* a = AddSquare(list, i * 20, 0, 10);
    AddLabel(list, a, DOK_PID, "p", RECT{i * 20, 0, i * 20 + 5, 5});
  }
  DL_Area* keep = AddSquare(list, 200, 0, 10);
  // The walk has to be registered: once an owner has been fetched, the position stands on its
  // label, and deleting the owner takes that label away too. An ordinary position would be left on
  // a freed node.
  POSITION walk = list.GetHeadPosition();
  list.AddIterator(&walk, true);
  int deleted = 0;
  while (walk) {
    DisplayObject* obj = list.GetNextObject(walk);
    if (obj->m_kind == DOK_AREA && obj != keep) {
      DeleteDisplayObject(obj);  // also deletes its label, which may be where walk stands
      ++deleted;
    }
  }
  list.RemoveIterator(&walk);
  EXPECT_EQ(deleted, 4);
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetObjectAt(list.GetHeadPosition()), keep);
}

TEST_F(DisplayListTest, DeletingALabelClearsTheOwnersSlot)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Area* a = AddSquare(list, 0, 0, 10);
  DL_Text* p = AddLabel(list, a, DOK_PID, "p", RECT{0, 0, 5, 5});
  AddLabel(list, a, DOK_SID, "s", RECT{0, 6, 5, 9});
  // Deleting one label empties just its own slot; the other label stays attached. Deleting the
  // owner then takes the remaining label along, so the list ends empty.
  DeleteDisplayObject(p);
  EXPECT_EQ(a->GetPIDLabel(), nullptr);
  ASSERT_NE(a->GetSIDLabel(), nullptr);
  DeleteDisplayObject(a);
  EXPECT_EQ(list.GetCount(), 0);
}

// Selection cache and extent against a brute-force recomputation.
TEST_F(DisplayListTest, UndoTakesOutNewObjectsWhereverTheyStandAndRedoPutsThemBack)
{
  CDisplayList list(DLO_NONE, nullptr);
  for (int i = 0; i < 6; ++i) AddSquare(list, 20 * i, 0, 10);
  // The order is kept as pointers, so the comparisons check that the very same objects return and
  // not copies of them.
  std::vector<DisplayObject*> before;
  for (POSITION p = list.GetHeadPosition(); p;) before.push_back(list.GetNextObject(p));
  ASSERT_TRUE(BeginUndo(7312));
  // new objects at the head, in the middle and at the tail
  for (int k = 0; k < 7; ++k) {
    DL_Area* o = AddSquare(list, 500 + k, 0, 1);
    // AddSquare appends to the list. Taking the node out again leaves the object alive, so it can
    // be put where the case needs it.
    list.RemoveAt(list.GetTailPosition(), o);
    // For k = 0, 3 and 6 the object goes to the head, for 1 and 4 to the middle, and for 2 and 5
    // to the tail. Later insertions shift earlier ones, which makes the positions hard to restore
    // in the wrong order.
    const int at = k % 3 == 0 ? 0 : k % 3 == 1 ? static_cast<int>(list.GetCount()) / 2 : -1;
    if (at < 0)
      list.AddObject(o);
    else
      list.InsertBefore(list.FindIndex(at), o);
    // The insertion is recorded once the object stands in its final place, which is the place redo
    // has to bring back.
    ASSERT_TRUE(RecordUndoObjectInsertion(o));
  }
  EndUndo(true);
  std::vector<DisplayObject*> after;
  for (POSITION p = list.GetHeadPosition(); p;) after.push_back(list.GetNextObject(p));
  ASSERT_EQ(after.size(), 13u);
  auto now = [&] {
    std::vector<DisplayObject*> v;
    for (POSITION p = list.GetHeadPosition(); p;) v.push_back(list.GetNextObject(p));
    return v;
  };
  // Undo, redo and undo again: the second undo shows that redo left the transaction ready to be
  // taken back once more.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(now(), before);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(now(), after);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(now(), before);
}

TEST_F(DisplayListTest, CachesStayRightUnderRandomChanges)
{
  CrtRandom rnd;
  // A fixed seed makes the sequence the same on every run, so the step number in a failure message
  // is enough to find it again.
  rnd.Seed(7);
  CDisplayList list(DLO_NONE, nullptr);
  std::vector<DisplayObject*> objects;
  for (int step = 0; step < 3000; ++step) {
    int op = rnd.Next() % 7;
    if (op == 6) {
      list.DeselectAll(false, false);  // often back to none, then one
    } else if (op <= 1 || objects.empty()) {
      int x = rnd.Next() % 1000, y = rnd.Next() % 1000;
      // AddSquare puts the square into the list itself, but MakeTextObject does not, so just the
      // texts are inserted below.
      DisplayObject* o = rnd.Next() % 3 ? static_cast<DisplayObject*>(AddSquare(list, x, y, 1 + rnd.Next() % 50))
                                        : MakeTextObject(DOK_TEXT, "t", RECT{x, y, x + 5, y + 5});
      if (o->m_kind == DOK_TEXT) {
        // The direct InsertBefore is followed by MarkStale, so that the cached answers are worked
        // out again; AddObject is used without it.
        if (rnd.Next() % 2)
          list.AddObject(o);
        else
          list.InsertBefore(list.GetHeadPosition(), o), list.MarkStale();
      }
      objects.push_back(o);
    } else {
      size_t i = static_cast<size_t>(rnd.Next()) % objects.size();
      DisplayObject* o = objects[i];
      if (op == 2) {
        DeleteDisplayObject(o);
        // The pointer is dropped together with the object, or a later step could pick a deleted
        // one.
        objects.erase(objects.begin() + static_cast<long>(i));
      } else if (op == 3) {
        o->Select(0, false, false);
      } else if (op == 4) {
        o->Deselect(false, false);
      } else {
        // The bounds are changed directly, and the UpdateBounds call that follows lets the list
        // notice the change.
        o->m_bounds.right += 3;
        o->UpdateBounds(false, false, false, false, false, false);
      }
    }
    // Checks run on every fifth step, so several changes pile up between two questions and the
    // caches must cope with them together.
    if (step % 5)
      continue;
    // The expected answers are counted afresh from the list. The selected object is the last
    // selected one in list order, or null when there is none.
    int selected = 0;
    int perKind[DOK_COUNT] = {};
    RECT selBounds, extent;
    RectSetEmpty(&selBounds);
    RectSetEmpty(&extent);
    DisplayObject* last = nullptr;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
      DisplayObject* o = list.GetNextObject(pos);
      RectUnion(&extent, &o->m_bounds);
      if (o->IsSelected()) {
        ++selected;
        ++perKind[o->m_kind];
        RectUnion(&selBounds, &o->m_bounds);
        last = o;
      }
    }
    ASSERT_EQ(list.GetSelectedCount(), selected) << "step " << step;
    ASSERT_EQ(list.GetSelectedObject(), last);
    ASSERT_EQ(list.GetSelectedCountOfKind(DOK_AREA), perKind[DOK_AREA]);
    ASSERT_EQ(list.GetSelectedCountOfKind(DOK_TEXT), perKind[DOK_TEXT]);
    RECT r;
    if (list.IsEmpty())
      continue;
    // With nothing selected the call still succeeds and must give the same empty rectangle that
    // the count started from.
    ASSERT_TRUE(list.GetBounds(&r, true, false, false, false));
    ASSERT_EQ(std::memcmp(&r, &selBounds, sizeof r), 0) << "step " << step;
    ASSERT_TRUE(list.GetBounds(&r, false, false, false, false));
    ASSERT_EQ(std::memcmp(&r, &extent, sizeof r), 0) << "step " << step;
  }
}

// A pick through the list's index answers what the walk over every object
// answers, while objects move, come and go, are sorted, hidden, selected,
// and steps are undone and redone.
TEST_F(DisplayListTest, IndexedPicksMatchTheWalkUnderRandomChanges)
{
  // The minimum is lowered to 1 so that the index is used whatever the size of the list. The
  // setting is shared by all lists, so the old value is kept and put back at the end.
  const int oldMinimum = CDisplayList::SetPickIndexMinimum(1);
  CrtRandom rnd;
  rnd.Seed(11);
  CDisplayList list(DLO_NONE, nullptr);
  for (int i = 0; i < 300; ++i)
    AddSquare(list, rnd.Next() % 1000, rnd.Next() % 1000, 1 + rnd.Next() % 60);
  AddSquare(list, -200, -200, 1500);  // over every cell
  auto objects = [&] {
    std::vector<DisplayObject*> all;
    for (POSITION pos = list.GetHeadPosition(); pos;)
      all.push_back(list.GetNextObject(pos));
    return all;
  };
  int picks = 0, hits = 0;
  for (int step = 0; step < 400; ++step) {
    // The objects are gathered anew at each step, since undo, redo and removal change which ones
    // are in the list.
    std::vector<DisplayObject*> all = objects();
    DisplayObject* some = all.empty() ? nullptr : all[static_cast<size_t>(rnd.Next()) % all.size()];
    switch (rnd.Next() % 9) {
      case 0: {
        CUndoScope undo(7302);
        DL_Area* a = AddSquare(list, rnd.Next() % 1000, rnd.Next() % 1000, 1 + rnd.Next() % 60);
        RecordUndoObjectInsertion(a);
        undo.End(true);
        break;
      }
      case 1:
        if (some) {
          CUndoScope undo(7302);
          UndoableRemoveObject(some, nullptr);
          undo.End(true);
        }
        break;
      case 2: {
        // The same object may be drawn twice, so at most five become selected.
        for (int k = 0; k < 5 && some; ++k)
          all[static_cast<size_t>(rnd.Next()) % all.size()]->Select(0, false, false);
        RECT from;
        if (list.GetSelectedCount() > 0 && list.GetBounds(&from, true, false, true, true)) {
          const int dx = rnd.Next() % 301 - 150, dy = rnd.Next() % 301 - 150;
          // The target is shifted by -150 to 150 in each direction and is 40 wider half of the
          // time, which covers plain moves as well as resizing.
          const RECT to{from.left + dx, from.top + dy, from.right + dx + (rnd.Next() % 2) * 40, from.bottom + dy};
          CUndoScope undo(7302);
          list.MoveResizeSelection(&from, &to, true, true, true, true);
          undo.End(true);
        }
        list.DeselectAll(false, false);
        break;
      }
      case 3:
        UndoLastTransaction();
        break;
      case 4:
        RedoLastTransaction();
        break;
      case 5: {
        CUndoScope undo(7302);
        // The sort's own answer decides whether the transaction is kept, so a sort that did
        // nothing adds no step.
        undo.End(list.SortObjects(SORT_AREA, rnd.Next() % 2 != 0, false));
        break;
      }
      case 6:
        // The flag is flipped without telling the list. The index must therefore look at the flag
        // at the time of the pick and not remember it.
        if (some) some->m_flags ^= DOF_HIDDEN;
        break;
      case 7:
        if (some) some->IsSelected() ? some->Deselect(false, false) : some->Select(0, false, false);
        break;
      default:
        if (some) {
          some->m_bounds.right += 30;
          some->UpdateBounds(false, false, false, false, false, false);
        }
        break;
    }
    // The last of the twelve rectangles is 1200 wide and crosses much of the map, while the others
    // are under 40. Every third pick starts from the tail object and not from null, so that both
    // ways of starting are compared.
    for (int k = 0; k < 12; ++k) {
      const int x = rnd.Next() % 1400 - 200, y = rnd.Next() % 1400 - 200;
      const int w = k == 11 ? 1200 : rnd.Next() % 40, h = rnd.Next() % 40;
      const RECT r{x, y, x + w, y + h};
      const bool touch = rnd.Next() % 4 != 0, labels = rnd.Next() % 2 != 0;
      DisplayObject* start = k % 3 == 0 && !list.IsEmpty() ? list.GetObjectAt(list.GetTailPosition()) : nullptr;
      DisplayObject *indexed = nullptr, *walked = nullptr;
      const int a = list.HitTestRect(start, &r, touch, labels, &indexed);
      const int b = list.HitTestRectByWalk(start, &r, touch, labels, &walked);
      // The kind of hit and the object must both agree: with overlapping squares the index could
      // report the right kind for the wrong object.
      ASSERT_EQ(a, b) << "step " << step << " pick " << k;
      ASSERT_EQ(indexed, walked) << "step " << step << " pick " << k;
      ++picks;
      hits += a != 0;
    }
  }
  EXPECT_GT(hits, picks / 4);  // the picks found objects, not only empty map
  EXPECT_LT(hits, picks);
  CDisplayList::SetPickIndexMinimum(oldMinimum);
}

TEST_F(DisplayListTest, BoundsFollowTheFiltersAskedFor)
{
  CDisplayList list(DLO_NONE, nullptr);
  AddSquare(list, 0, 0, 10);
  DL_Area* hidden = AddSquare(list, 100, 100, 10);
  hidden->m_flags |= DOF_HIDDEN;
  RECT r;
  // The third argument leaves hidden objects out: the extent ends at 10 with it and at 110 without
  // it.
  ASSERT_TRUE(list.GetBounds(&r, false, true, false, false));
  EXPECT_EQ(r.right, 10);
  ASSERT_TRUE(list.GetBounds(&r, false, false, false, false));
  EXPECT_EQ(r.right, 110);
}

TEST_F(DisplayListTest, HitTestingTriesTheTopObjectFirst)
{
  CDisplayList list(DLO_NONE, nullptr);
  DL_Area* below = AddSquare(list, 0, 0, 100);
  DL_Area* above = AddSquare(list, 50, 50, 100);
  DisplayObject* hit = nullptr;
  // The point lies in both squares, and the one later in the list is tried first. The answer is 2
  // for an object that is not selected, 1 for a selected one and 0 for no hit.
  EXPECT_EQ(list.HitTestPoint(nullptr, 75, 75, false, &hit), 2);
  EXPECT_EQ(hit, above);
  EXPECT_EQ(list.HitTestPoint(above, 75, 75, false, &hit), 2);
  EXPECT_EQ(hit, above);
  // The search begins at the given object, so the square above it is passed over.
  EXPECT_EQ(list.HitTestPoint(below, 75, 75, false, &hit), 2);
  EXPECT_EQ(hit, below);
  above->Select(0, false, false);
  EXPECT_EQ(list.HitTestPoint(nullptr, 75, 75, false, &hit), 1);
  // Hidden objects and (unless asked) labels are not hit.
  above->m_flags |= DOF_HIDDEN;
  EXPECT_EQ(list.HitTestPoint(nullptr, 75, 75, false, &hit), 2);
  EXPECT_EQ(hit, below);
  EXPECT_EQ(list.HitTestPoint(nullptr, 5000, 5000, false, &hit), 0);
}

TEST_F(DisplayListTest, TakingSelectedObjectsIntoTheSameListKeepsTheirOrder)
{
  CDisplayList list(DLO_NONE, nullptr);
  std::vector<DL_Area*> a;
  for (int i = 0; i < 6; ++i)
    a.push_back(AddSquare(list, i * 10, 0, 5));
  a[1]->Select(0, false, false);
  a[4]->Select(0, false, false);
  a[5]->Select(0, false, false);
  // The anchor is the node of an object that is not selected, so it stays in place while the
  // selected ones are taken out around it.
  POSITION anchor = list.FindObject(a[2]);
  EXPECT_EQ(list.TakeObjectsFrom(list, a[2], anchor, true), 3);
  std::vector<DisplayObject*> order;
  for (POSITION pos = list.GetHeadPosition(); pos;)
    order.push_back(list.GetNextObject(pos));
  // The objects 1, 4 and 5 go in behind object 2 in their old order, and object 3 ends up last.
  std::vector<DisplayObject*> expected{a[0], a[2], a[1], a[4], a[5], a[3]};
  EXPECT_EQ(order, expected);
}

TEST_F(DisplayListTest, MovesBetweenLists)
{
  CDisplayList one(DLO_NONE, nullptr), two(DLO_NONE, nullptr);
  DL_Area* a = AddSquare(one, 0, 0, 5);
  DL_Area* b = AddSquare(two, 0, 0, 5);
  // The object leaves its old list and goes in before b, so b moves to index 1, counted from zero.
  // The object's list pointer must follow.
  two.MoveObjectTo(a, nullptr, b, -1);
  EXPECT_EQ(a->m_pList, &two);
  EXPECT_EQ(one.GetCount(), 0);
  EXPECT_EQ(two.GetObjectAt(two.GetHeadPosition()), a);
  EXPECT_EQ(two.IndexOf(b, true), 1);
  EXPECT_EQ(two.GetObjectAt(1, false), b);
  EXPECT_EQ(two.CountObjects(true), 2);
}

// Drawing threads walk lists under the read scope while the user-interface
// thread inserts and deletes (run under ThreadSanitizer to see the lock at work).
TEST_F(DisplayListTest, ReadersWalkWhileTheListChanges)
{
  CDisplayList list(DLO_NONE, nullptr);
  for (int i = 0; i < 50; ++i)
    AddSquare(list, i, i, 3);
  std::atomic<bool> stop{false};
  std::atomic<long> seen{0};
  std::thread reader([&] {
    while (!stop) {
      // The scope is opened anew for each walk, so the lock is free between walks and the writing
      // thread gets its turn.
      CModelReadScope read;
      long sum = 0;
      for (POSITION pos = list.GetHeadPosition(); pos;)
        sum += list.GetNextObject(pos)->m_bounds.right;
      seen += sum > 0;
    }
  });
  // The loop runs at least 2000 times and goes on until the reader has finished 20 walks, or a
  // slow start of the thread could leave nothing to overlap. Each turn adds one object and deletes
  // the head, so the count returns to 50.
  for (int i = 0; i < 2000 || seen.load() < 20; ++i) {
    AddSquare(list, i % 100, 0, 3);
    DeleteDisplayObject(list.GetObjectAt(list.GetHeadPosition()));
  }
  stop = true;
  // The reader must have ended before the list goes out of scope, and a thread that is still
  // joinable when destroyed would end the program.
  reader.join();
  EXPECT_EQ(list.GetCount(), 50);
  EXPECT_GT(seen.load(), 0);
}

}  // namespace
