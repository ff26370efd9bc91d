// The twelve sort keys of a display list and the scaling of the selection
// by a percentage.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/Rounding.h"
#include "objects/tests/objects_test_support.h"

using namespace lxtest;

namespace {
// Four squares with sides 100, 300, 200 and 50 and one free text, each known by a letter so that
// an order can be compared as a string. Some objects lack an attribute or a hyperlink on purpose,
// to show where objects without a key end up.
class ListSort : public ::testing::Test {
 protected:
  void SetUp() override
  {
    a = AddSquare(list, 0, 0, 100);
    b = AddSquare(list, 1000, 0, 300);
    c = AddSquare(list, 2000, 0, 200);
    d = AddSquare(list, 3000, 0, 50);
    t = MakeTextObject(DOK_TEXT, "zz", RECT{0, 5000, 100, 5100});
    // A null anchor puts the text at the end of the list, which gives the starting order ABCDT.
    list.InsertAfter(nullptr, t);
    a->AssignAttrib1("pear");
    b->AssignAttrib1("Zebra");
    d->AssignAttrib1("banana");
    a->AssignHyperlink("b");
    c->AssignHyperlink("a");
    for (DL_Area* o : {a, b, c, d}) {
      // The area and length keys sort by stored measures, so these must be computed before any
      // sort.
      o->UpdateBounds(false, true, true, true, true, true);  // the measures
      o->m_clockwise = o == d ? 1 : 0;
    }
    // Assigning the whole map also drops the pointers of objects that Clear has deleted.
    names = {{a, "A"}, {b, "B"}, {c, "C"}, {d, "D"}, {t, "T"}};
  }
  void Clear()
  {
    while (!list.IsEmpty()) DeleteDisplayObject(list.GetObjectAt(list.GetHeadPosition()));
  }
  std::string Order()
  {
    std::string out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
      DisplayObject* o = list.GetNextObject(pos);
      out += names.count(o) ? names[o] : "?";
    }
    return out;
  }
  CDisplayList list;
  DL_Area *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  DL_Text* t = nullptr;
  std::map<DisplayObject*, std::string> names;
};

TEST_F(ListSort, EveryKeyInBothDirections)
{
  struct Case {
    int key;
    bool descending;
    bool ignoreCase;
    const char* order;
  };
  // Objects without a key come first in both directions: C and T lead for the attribute whether it
  // runs up or down. Equal keys do not always keep their order. Ascending orientation gives C, B,
  // A for the three clear flags, while descending keeps A, B, C, so the strings fix the exact
  // result.
  const Case cases[] = {
      {SORT_KIND, false, false, "ABCDT"},         // areas before texts
      {SORT_ATTRIB1, false, false, "CTBDA"},      // "Zebra" < "banana" < "pear"; the others first
      {SORT_ATTRIB1, false, true, "CTDAB"},       // banana < pear < zebra
      {SORT_ATTRIB1, true, false, "CTADB"},
      {SORT_VERTICES, false, false, "TABCD"},     // the text has none
      {SORT_VERTICES, true, false, "ABCDT"},
      {SORT_AREA, false, false, "TDACB"},
      {SORT_AREA, true, false, "TBCAD"},
      {SORT_LENGTH, false, false, "TDACB"},
      {SORT_ORIENTATION, false, false, "TCBAD"},  // clear flags first
      {SORT_ORIENTATION, true, false, "TDABC"},
      {SORT_RINGS, false, false, "TDCBA"},
      {SORT_HYPERLINK, false, false, "BDTCA"},
      {SORT_SID, false, false, "ABCDT"},          // a free text's own text
  };
  for (const Case& k : cases) {
    // A sort rearranges the list, and the order of equal keys depends on where they stood, so each
    // case starts from a new list.
    Clear();
    SetUp();
    EXPECT_TRUE(list.SortObjects(k.key, k.descending, k.ignoreCase)) << k.key;
    EXPECT_EQ(Order(), k.order) << "key " << k.key << (k.descending ? " descending" : "")
                                << (k.ignoreCase ? " ignoring case" : "");
  }
}

TEST_F(ListSort, ByPidTheObjectWithoutOneGoesBeforeTheRunAndLabelsAfterIt)
{
  DL_Text* lb = AddLabel(list, b, DOK_PID, "2", RECT{1000, 400, 1100, 500});
  DL_Text* lc = AddLabel(list, c, DOK_PID, "1", RECT{2000, 400, 2100, 500});
  names[lb] = "b";
  names[lc] = "c";
  ASSERT_EQ(Order(), "ABCDTbc");
  // Just B and C own a label with a text to sort by. A, D and T move ahead of them, C ("1") goes
  // before B ("2"), and the labels stay behind in their old order.
  EXPECT_TRUE(list.SortObjects(SORT_PID, false, false));
  EXPECT_EQ(Order(), "ADTCBbc");
  EXPECT_TRUE(list.SortObjects(SORT_PID, true, false));
  EXPECT_EQ(Order(), "ADTBCbc");
}

TEST_F(ListSort, AColumnOfLinkedDataSortsByTextOrValue)
{
  const std::map<DisplayObject*, double> values{{a, 3.0}, {c, -5.0}, {d, 1.0}};
  // Returning false means that the object has no key, which puts B and T first here. The flag
  // tells which of the two outputs to read. The lambda holds the map by reference, so the map must
  // live as long as the getter is used.
  const SortColumnGetter byValue = [&values](DisplayObject* o, bool* isText, std::string*, double* v) {
    auto it = values.find(o);
    if (it == values.end()) return false;
    *isText = false;
    *v = it->second;
    return true;
  };
  EXPECT_TRUE(list.SortObjects(SORT_COLUMN, false, false, &byValue));
  EXPECT_EQ(Order(), "BTCDA");
  const SortColumnGetter byText = [](DisplayObject* o, bool* isText, std::string* text, double*) {
    if (o->m_kind != DOK_AREA) return false;
    *isText = true;
    *text = o->Attrib1.IsEmpty() ? "m" : o->Attrib1.c_str();
    return true;
  };
  EXPECT_TRUE(list.SortObjects(SORT_COLUMN, false, true, &byText));
  EXPECT_EQ(Order(), "TDCAB");  // banana, m, pear, Zebra
}

TEST_F(ListSort, NoKeyedObjectChangesNothing)
{
  Clear();
  a = AddSquare(list, 0, 0, 100);
  b = AddSquare(list, 200, 0, 100);
  names = {{a, "A"}, {b, "B"}};
  // False tells the caller that nothing was sorted. A column sort without a getter counts as such
  // a case too.
  EXPECT_FALSE(list.SortObjects(SORT_PID, false, false));
  EXPECT_FALSE(list.SortObjects(SORT_HYPERLINK, false, false));
  EXPECT_FALSE(list.SortObjects(SORT_COLUMN, false, false, nullptr));
  EXPECT_EQ(Order(), "AB");
}

TEST(ListScale, TwoHundredPercentDoublesEveryVertexDistanceFromTheCentre)
{
  CDisplayList list;
  DL_Area* a = AddSquare(list, 0, 0, 100);
  DL_Area* b = AddSquare(list, 300, 0, 100);
  a->Select(0, false, false);
  b->Select(0, false, false);
  // One hundred percent changes nothing, and the count of scaled objects is 0 although two are
  // selected.
  EXPECT_EQ(list.ScaleSelectedByPercent(false, 100), 0);
  EXPECT_EQ(list.ScaleSelectedByPercent(false, 200), 2);  // each about its own centre
  GPOINT* v = nullptr;
  ASSERT_EQ(a->GetVertices(&v), 5);
  // The square from 0 to 100 has its centre at 50, so doubling the distances puts its corners at
  // -50 and 150.
  EXPECT_EQ(v[0].x, -50);
  EXPECT_EQ(v[0].y, -50);
  EXPECT_EQ(v[2].x, 150);
  EXPECT_EQ(v[2].y, 150);
  // about the selection's centre (250, 50 after the first scaling): b's far corner moves twice as far
  ASSERT_EQ(b->GetVertices(&v), 5);
  // A copy is needed, because v points at the object's own vertices, which the next scaling
  // changes.
  const GPOINT before = v[2];
  RECT sel;
  ASSERT_TRUE(list.GetBounds(&sel, true, false, false, false));
  // The centre has to be taken before scaling and with the same integer midpoint, or a rounded
  // half could make the distances differ.
  const double cx = MidpointInt(sel.left, sel.right), cy = MidpointInt(sel.top, sel.bottom);
  EXPECT_EQ(list.ScaleSelectedByPercent(true, 200), 2);
  b->GetVertices(&v);
  EXPECT_DOUBLE_EQ(v[2].x - cx, 2 * (before.x - cx));
  EXPECT_DOUBLE_EQ(v[2].y - cy, 2 * (before.y - cy));
}
}  // namespace
