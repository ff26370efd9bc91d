// Runs of display objects journaled as one entry, and the pool the objects
// come from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <tuple>
#include <vector>

#include "base/Undo.h"
#include "base/tests/undo_test_support.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectPool.h"
#include "objects/ObjectUndo.h"

namespace {

// What the journal must give back: each object in list order with its kind
// and label links.
using Shape = std::vector<std::tuple<DisplayObject*, int, DisplayObject*, DisplayObject*, DisplayObject*>>;

Shape ShapeOf(const CDisplayList& list)
{
  Shape s;
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    DisplayObject* o = list.GetNextObject(pos);
    DisplayObject* owner = o->IsIDLabel() ? static_cast<DL_Text*>(o)->m_pOwner : nullptr;
    s.emplace_back(o, o->m_kind, owner, o->GetPIDLabel(), o->GetSIDLabel());
    EXPECT_EQ(o->m_pList, &list);
  }
  return s;
}

class ObjectRunTest : public lxtest::UndoFixture {
 protected:
  CDisplayList list{DLO_NONE, nullptr};
  MARKERBUNDLE marker;
  void SetUp() override
  {
    UndoFixture::SetUp();
    list.m_showKinds = 0xFFFFFFFF;
    marker.font = -1;
    marker.symbol = 0;
    marker.size = 100;
  }
  // Points with PID labels (the second also a SID label), each label right
  // after its point, made without journal into a list of their own.
  void MakePins(CDisplayList* into, int n)
  {
    CUndoSuspendScope suspend;
    for (int i = 0; i < n; ++i) {
      DL_Point* p = CreatePointObject(into, {100000.0 * i, 50000}, &marker, 0, 1, 0, i);
      ASSERT_NE(CreateLabelForObject(into, p, ("P" + std::to_string(i)).c_str(), DOK_PID, 0, 0, nullptr, nullptr),
                nullptr);
      if (i == 1) {
        ASSERT_NE(CreateLabelForObject(into, p, "second", DOK_SID, 0, 0, nullptr, nullptr), nullptr);
      }
    }
  }
  int NewestEntryCount() const { return doc->m_pUndoList ? doc->m_pUndoList->GetEntryCount() : -1; }
};

TEST_F(ObjectRunTest, AnInsertedRunIsOneEntryAndUndoesAndRedoesExactly)
{
  {
    CUndoSuspendScope suspend;
    CreatePointObject(&list, {0, 0}, &marker, 0, 1, 0, 99);  // the object after the run
  }
  const Shape base = ShapeOf(list);
  CDisplayList fresh;
  MakePins(&fresh, 3);
  ASSERT_TRUE(BeginUndo(7328));
  const int taken = list.TakeObjectsFrom(fresh, nullptr, nullptr, false);
  ASSERT_EQ(taken, 7);
  ASSERT_TRUE(RecordUndoRunInsertion(&list, list.GetHeadPosition(), taken));
  EndUndo(true);
  EXPECT_EQ(NewestEntryCount(), 1);
  const Shape made = ShapeOf(list);
  ASSERT_EQ(made.size(), 8u);

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(UndoLastTransaction());
    EXPECT_EQ(ShapeOf(list), base) << round;
    ASSERT_TRUE(RedoLastTransaction());
    EXPECT_EQ(ShapeOf(list), made) << round;
  }
  EXPECT_EQ(NewestEntryCount(), 1);
}

TEST_F(ObjectRunTest, ARemovedRunComesBackBeforeItsFollower)
{
  MakePins(&list, 2);
  {
    CUndoSuspendScope suspend;
    CreatePointObject(&list, {0, 0}, &marker, 0, 1, 0, 99);
  }
  const Shape before = ShapeOf(list);
  ASSERT_TRUE(BeginUndo(7306));
  ASSERT_TRUE(UndoableRemoveRun(&list, list.GetHeadPosition(), 5));
  EndUndo(true);
  EXPECT_EQ(NewestEntryCount(), 1);
  ASSERT_EQ(list.GetCount(), 1);
  const Shape after = ShapeOf(list);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(ShapeOf(list), before);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(ShapeOf(list), after);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(ShapeOf(list), before);
}

TEST_F(ObjectRunTest, ARunWhoseLabelLiesOutsideIsJournaledObjectByObject)
{
  MakePins(&list, 2);
  // The first point's label moves to the end: the run of the first three
  // objects no longer holds it.
  DisplayObject* label = ShapeOf(list).size() > 1 ? std::get<0>(ShapeOf(list)[1]) : nullptr;
  ASSERT_NE(label, nullptr);
  {
    CUndoSuspendScope suspend;
    list.MoveObjectTo(label, nullptr, nullptr, 1);
  }
  const Shape before = ShapeOf(list);
  ASSERT_TRUE(BeginUndo(7306));
  EXPECT_FALSE(UndoableRemoveRun(&list, list.GetHeadPosition(), 3));
  EXPECT_EQ(ShapeOf(list), before);  // nothing changed
  ASSERT_TRUE(RecordUndoRunInsertion(&list, list.GetHeadPosition(), 3));
  EndUndo(true);
  EXPECT_EQ(NewestEntryCount(), 3);
  // The three taken out one by one, each point with its labels.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(list.GetCount(), 0);
  ASSERT_TRUE(RedoLastTransaction());
  EXPECT_EQ(ShapeOf(list), before);
}

TEST(ObjectPool, RoomsAreDistinctAndEmptySlabsGoBack)
{
  const ObjectPoolCounts start = GetObjectPoolCounts();
  struct Room {
    char* p;
    std::size_t size;
  };
  std::vector<Room> rooms;
  const std::size_t sizes[] = {1, 16, 17, 280, 304, kObjectPoolLargest, kObjectPoolLargest + 1, 5000};
  // Enough of each size for several slabs.
  for (int i = 0; i < 20000; ++i)
    for (std::size_t size : sizes) {
      auto* p = static_cast<char*>(AllocateObjectRoom(size));
      std::fill(p, p + size, static_cast<char>(i));
      rooms.push_back({p, size});
    }
  std::vector<Room> sorted = rooms;
  std::sort(sorted.begin(), sorted.end(), [](const Room& a, const Room& b) { return a.p < b.p; });
  for (size_t i = 1; i < sorted.size(); ++i)
    ASSERT_LE(sorted[i - 1].p + sorted[i - 1].size, sorted[i].p);
  const ObjectPoolCounts full = GetObjectPoolCounts();
  // Under the memory checkers the heap serves the rooms.
  void* probe = AllocateObjectRoom(16);
  const bool pooling = GetObjectPoolCounts().liveObjects > start.liveObjects;
  FreeObjectRoom(probe, 16);
  if (pooling) {
    // The rooms up to the largest pooled size come from the pool.
    EXPECT_EQ(full.liveObjects - start.liveObjects, 20000u * 6);
    EXPECT_GT(full.slabs, start.slabs + 6);
  }
  // Every room still holds what was written into it.
  for (size_t i = 0; i < rooms.size(); ++i)
    ASSERT_EQ(rooms[i].p[rooms[i].size - 1], static_cast<char>(i / std::size(sizes)));
  for (const Room& r : rooms)
    FreeObjectRoom(r.p, r.size);
  const ObjectPoolCounts end = GetObjectPoolCounts();
  EXPECT_EQ(end.liveObjects, start.liveObjects);
  // At most one kept slab per size class used.
  EXPECT_LE(end.slabs, start.slabs + 6);
}

// Objects made again after as many were freed (a file imported again after
// its document was closed) take the emptied slabs kept, not new ones.
TEST(ObjectPool, EmptiedSlabsAreKeptForTheNextObjects)
{
  void* probe = AllocateObjectRoom(16);
  const bool pooling = GetObjectPoolCounts().liveObjects > 0;
  FreeObjectRoom(probe, 16);
  if (!pooling)
    GTEST_SKIP() << "the heap serves every object under the memory checkers";
  const std::size_t size = 304;
  const std::size_t perSlab = kObjectSlabBytes / size;
  auto make = [&] {
    std::vector<void*> rooms;
    for (std::size_t i = 0; i < 5 * perSlab; ++i) {
      auto* p = static_cast<char*>(AllocateObjectRoom(size));
      std::fill(p, p + size, static_cast<char>(i));
      rooms.push_back(p);
    }
    return rooms;
  };
  std::vector<void*> first = make();
  const ObjectPoolCounts full = GetObjectPoolCounts();
  for (void* p : first)
    FreeObjectRoom(p, size);
  const ObjectPoolCounts emptied = GetObjectPoolCounts();
  // the class's slabs beyond its last are kept aside, not in the class
  EXPECT_GE(full.slabs - emptied.slabs, 4u);
  EXPECT_EQ(emptied.spareSlabs - full.spareSlabs, full.slabs - emptied.slabs);
  // rooms of another size take them again (three slabs' worth of rooms,
  // which a slab's own bookkeeping may spread over four: all of them kept
  // ones, as at least four were kept)
  std::vector<void*> again;
  for (std::size_t i = 0; i < 3 * (kObjectSlabBytes / 512); ++i)
    again.push_back(AllocateObjectRoom(512));
  const ObjectPoolCounts refilled = GetObjectPoolCounts();
  EXPECT_EQ(refilled.slabs - emptied.slabs, emptied.spareSlabs - refilled.spareSlabs);
  EXPECT_GE(refilled.slabs - emptied.slabs, 3u);
  for (std::size_t i = 0; i < again.size(); ++i) {
    auto* p = static_cast<char*>(again[i]);
    std::fill(p, p + 512, static_cast<char>(i));
  }
  for (std::size_t i = 0; i < again.size(); ++i)
    ASSERT_EQ(static_cast<char*>(again[i])[511], static_cast<char>(i));
  for (void* p : again)
    FreeObjectRoom(p, 512);
  EXPECT_EQ(GetObjectPoolCounts().liveObjects, emptied.liveObjects);
}

TEST(ObjectPool, ThreadsMakeAndFreeObjectsAtOnce)
{
  const ObjectPoolCounts start = GetObjectPoolCounts();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      std::vector<DisplayObject*> made;
      for (int i = 0; i < 5000; ++i) {
        auto* p = new DL_Point;
        p->m_idNumber = t * 100000 + i;
        made.push_back(p);
        if (i % 3 == 0) {
          delete made.front();
          made.erase(made.begin());
        }
      }
      for (DisplayObject* o : made)
        delete o;
    });
  for (std::thread& th : threads)
    th.join();
  EXPECT_EQ(GetObjectPoolCounts().liveObjects, start.liveObjects);
}

}  // namespace
