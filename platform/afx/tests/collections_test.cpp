/*
 * Runs short sequences of edits on the list and array templates and compares the contents along
 * the way. List contents are read from both ends, so a link wrong in one direction shows up. The
 * edits build on each other: changing one shifts the values expected below it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/afx.h"

namespace {

std::vector<int> Values(const CList<int, int>& l) {
  std::vector<int> out;
  // GetNext returns the element at p and moves p on, so p is null once the tail has been read. An
  // empty list starts at null and gives an empty vector.
  for (POSITION p = l.GetHeadPosition(); p;) out.push_back(l.GetNext(p));
  return out;
}

std::vector<int> ValuesBackwards(const CList<int, int>& l) {
  std::vector<int> out;
  for (POSITION p = l.GetTailPosition(); p;) out.push_back(l.GetPrev(p));
  return out;
}

// The exception arrives as a pointer, so the handler releases it with Delete. Other exception
// types pass through and fail the test.
template <class F>
bool ThrowsInvalidArg(F&& f) {
  try {
    f();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

}  // namespace

TEST(List, InsertAndRemoveKeepBothDirectionsConsistent) {
  CList<int, int> l;
  POSITION p2 = l.AddTail(2);
  l.AddHead(1);
  POSITION p4 = l.AddTail(4);
  l.InsertBefore(p4, 3);
  l.InsertAfter(p4, 5);
  l.InsertBefore(nullptr, 0);  // null: at the head
  l.InsertAfter(nullptr, 6);   // null: at the tail
  EXPECT_EQ(Values(l), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(ValuesBackwards(l), (std::vector<int>{6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(l.GetCount(), 7);
  l.RemoveAt(p2);
  l.RemoveAt(l.GetHeadPosition());
  l.RemoveAt(l.GetTailPosition());
  EXPECT_EQ(Values(l), (std::vector<int>{1, 3, 4, 5}));
  EXPECT_EQ(ValuesBackwards(l), (std::vector<int>{5, 4, 3, 1}));
  EXPECT_EQ(l.RemoveHead(), 1);
  EXPECT_EQ(l.RemoveTail(), 5);
  EXPECT_EQ(l.GetHead(), 3);
  EXPECT_EQ(l.GetTail(), 4);
  l.SetAt(l.GetHeadPosition(), 30);
  EXPECT_EQ(l.GetAt(l.GetHeadPosition()), 30);
  l.RemoveAll();
  EXPECT_TRUE(l.IsEmpty());
  EXPECT_EQ(l.GetHeadPosition(), nullptr);
  EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetHead(); }));
  // Insert into an empty list at a null position
  l.InsertAfter(nullptr, 9);
  EXPECT_EQ(Values(l), (std::vector<int>{9}));
  EXPECT_EQ(ValuesBackwards(l), (std::vector<int>{9}));
}

TEST(List, FindAndFindIndex) {
  CObList l;
  CStringArray a, b;  // any objects will do (a list would be appended element by element)
  l.AddTail(&a);
  l.AddTail(&b);
  l.AddTail(&a);
  POSITION first = l.Find(&a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, l.GetHeadPosition());
  // The search begins behind the given position; beginning at it would find the first entry again.
  POSITION second = l.Find(&a, first);
  EXPECT_EQ(second, l.GetTailPosition());
  EXPECT_EQ(l.Find(&a, second), nullptr);
  EXPECT_EQ(l.Find(&l), nullptr);
  EXPECT_EQ(l.FindIndex(1), l.Find(&b));
  EXPECT_EQ(l.FindIndex(3), nullptr);
  EXPECT_EQ(l.FindIndex(-1), nullptr);

  CList<CString, const char*> sl;
  sl.AddTail("x");
  sl.AddTail(CString("y"));
  EXPECT_EQ(sl.Find("y"), sl.GetTailPosition());
}

TEST(Array, GrowInsertRemove) {
  CArray<int> a;
  a.SetSize(3);
  EXPECT_EQ(a[0], 0);  // new elements are zero
  a[1] = 5;
  a.Add(7);
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a.GetUpperBound(), 3);
  a.InsertAt(1, 9, 2);
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{0, 9, 9, 5, 0, 7}));
  a.RemoveAt(1, 2);
  EXPECT_EQ(std::vector<int>(a.begin(), a.end()), (std::vector<int>{0, 5, 0, 7}));
  // Writing index 6 of a four-element array makes the size 7 and fills indexes 4 and 5 with zeros.
  a.SetAtGrow(6, 1);
  EXPECT_EQ(a.GetSize(), 7);
  EXPECT_EQ(a[5], 0);
  a.InsertAt(9, 2);  // beyond the end: grows first
  EXPECT_EQ(a.GetSize(), 10);
  EXPECT_EQ(a[9], 2);
  CArray<int> b;
  b.Copy(a);
  // Append returns the index of the first added element, here the old size 10.
  EXPECT_EQ(b.Append(a), 10);
  EXPECT_EQ(b.GetSize(), 20);
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.GetAt(10); }));
  // Index 8 is valid, but 8 + 5 runs past the size of 10.
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(8, 5); }));
  EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetAt(-1, 0); }));
  a.RemoveAll();
  EXPECT_TRUE(a.IsEmpty());
}
