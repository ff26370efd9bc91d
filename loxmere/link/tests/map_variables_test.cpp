// Map variables: rows found by primary ID through the real worksheet
// engine, values from the worksheet, the objects and the lookup block, and
// the column helpers.
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include "link/MapVariables.h"
#include "link/tests/link_support.h"

namespace {

using linktest::Fill;
using linktest::SetNumber;
using linktest::SetText;

class MapVariablesTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    SetNextRowHint(-1);
    wks = std::make_unique<LXWksDoc>();
  }
  void TearDown() override
  {
    wks.reset();
    LinkFixture::TearDown();
  }
  int Find(const char* id, int cached = -1, int first = 0, int last = -1)
  {
    char buf[256];
    std::strcpy(buf, id);
    int row = FindWorksheetRowByID(buf, cached, 0, wks.get(), first, last);
    EXPECT_STREQ(buf, id) << "the caller's text is restored";
    return row;
  }
  std::unique_ptr<LXWksDoc> wks;
};

TEST_F(MapVariablesTest, IdsAreTrimmedAndComparedWithoutCase)
{
  Fill(wks.get(), {{"PID", "Value"}, {"xyz", "1"}, {"ABC ", "2"}, {"\tdef", "3"}});
  EXPECT_EQ(Find("  abc\t"), 2);
  EXPECT_EQ(Find("DEF"), 3);
  EXPECT_EQ(Find("ab"), -1);
  EXPECT_EQ(Find(" \t "), -1) << "an ID blank after trimming finds nothing";
  EXPECT_EQ(Find(""), -1);
  char id[] = "abc";
  EXPECT_EQ(FindWorksheetRowByID(id, -1, -1, wks.get(), 0, -1), -1);
  EXPECT_EQ(FindWorksheetRowByID(id, -1, 0, nullptr, 0, -1), -1);
}

TEST_F(MapVariablesTest, NumericIdsCompareByTheirDisplayedText)
{
  SetText(wks.get(), 0, 0, "PID");
  SetNumber(wks.get(), 1, 0, 1001);
  WksFormat f;
  ASSERT_TRUE(g_wks.engine.wksGetCellFormat(wks->GetSheetWindow(), 1, 0, &f));
  f.numericType = 1;  // fixed
  f.digits = 0;
  f.flags |= 1;  // thousands separator
  ASSERT_TRUE(g_wks.engine.wksSetCellFormat(wks->GetSheetWindow(), 1, 0, &f));
  ASSERT_EQ(linktest::CellText(wks.get(), 1, 0), "1,001");
  EXPECT_EQ(Find("1001"), -1);
  EXPECT_EQ(Find("1,001"), 1);
}

TEST_F(MapVariablesTest, DuplicatesResolveByCacheHintBinarySearchThenTopmost)
{
  // sorted: a a b c c c d  (rows 0..6)
  Fill(wks.get(), {{"a"}, {"a"}, {"b"}, {"c"}, {"c"}, {"c"}, {"d"}});
  struct Case {
    const char* what;
    int cached, hint;
    int expected, hintAfter;
  } cases[] = {
      {"cache wins", 5, 3, 5, 6},
      {"a cache that does not match is passed over for the hint", 2, 4, 4, 5},
      {"the hint wins", -1, 4, 4, 5},
      {"the hint is not checked against the first row", -1, 3, 3, 4},
      {"the binary search meets the middle row first", -1, -1, 3, 4},
  };
  for (const Case& c : cases) {
    SetNextRowHint(c.hint);
    EXPECT_EQ(Find("c", c.cached), c.expected) << c.what;
    EXPECT_EQ(GetNextRowHint(), c.hintAfter) << c.what;
  }
  // unsorted: the binary search misses, the linear scan takes the topmost
  std::unique_ptr<LXWksDoc> unsorted = std::make_unique<LXWksDoc>();
  std::swap(wks, unsorted);
  // q m a z q: the binary search meets a, then z, and misses
  Fill(wks.get(), {{"q"}, {"m"}, {"a"}, {"z"}, {"q"}});
  SetNextRowHint(-1);
  EXPECT_EQ(Find("q"), 0);
  EXPECT_EQ(GetNextRowHint(), 1);
  // a range keeps the search inside, but the hint may still answer above it
  SetNextRowHint(-1);
  EXPECT_EQ(Find("q", -1, 2, 4), 4);
  SetNextRowHint(0);
  EXPECT_EQ(Find("q", -1, 2, 4), 0);
  SetNextRowHint(-1);
  EXPECT_EQ(Find("m", -1, 2, 4), -1);
  EXPECT_EQ(GetNextRowHint(), -1) << "a miss keeps the hint";
}

TEST_F(MapVariablesTest, ValuesFallThroughTheObjectAndLookupSources)
{
  Fill(wks.get(), {{"PID", "Pop"}, {"A", "10"}, {"B", "20"}, {"C", "x"}});
  DL_Area* a = AddArea("A");
  DL_Area* b = AddArea("B");
  DL_Area* c = AddArea("C");
  DL_Area* none = AddArea(nullptr);
  // lookup block: 1 column (id 1), values for rows 0..3
  struct Block {
    int32_t n = 1;
    int32_t column = 1;
    double values[4] = {0, 2147483647.0, 2147483648.0, 7};
  } block;
  void* saved = layer->m_hLookupTable;
  layer->m_hLookupTable = &block;
  struct Case {
    const char* what;
    WORD flags;
    DL_Area* object;
    double own;
    int cachedRow;
    bool ok;
    double value;
  } cases[] = {
      {"the worksheet", 0, a, 5, -1, true, 10},
      {"own value with flag 0x2", PLF_OBJECT_VALUES, a, 5, -1, true, 5},
      {"own DBL_MAX falls through to the sheet", PLF_OBJECT_VALUES, b, DBL_MAX, -1, true, 20},
      {"lookup value 2147483647 is a value", PLF_LOOKUP_VALUES, a, 5, 1, true, 2147483647.0},
      {"lookup value 2147483648 is none: the sheet", PLF_LOOKUP_VALUES, b, 5, 2, true, 20},
      {"a cached row of -1 falls through", PLF_LOOKUP_VALUES, a, 5, -1, true, 10},
      {"a text cell is no value", 0, c, 5, -1, false, 0},
      {"no PID label, no value", PLF_OBJECT_VALUES, none, 5, -1, false, 0},
  };
  for (const Case& k : cases) {
    layer->m_flags = static_cast<WORD>((layer->m_flags & ~(PLF_OBJECT_VALUES | PLF_LOOKUP_VALUES)) | k.flags);
    k.object->m_value = k.own;
    k.object->m_idNumber = k.cachedRow;
    double v = -1;
    EXPECT_EQ(VariableValue(k.object, wks.get(), 0, 1, &v, 0, -1), k.ok) << k.what;
    if (k.ok) {
      EXPECT_EQ(v, k.value) << k.what;
    }
  }
  // a lookup column missing from the block: 5000, then the sheet
  layer->m_flags = static_cast<WORD>((layer->m_flags & ~PLF_OBJECT_VALUES) | PLF_LOOKUP_VALUES);
  a->m_idNumber = 1;
  double v = 0;
  ui.dialogs.clear();
  EXPECT_FALSE(VariableValue(a, wks.get(), 0, 2, &v, 0, -1)) << "the sheet has no number in column C";
  EXPECT_FALSE(ui.dialogs.empty());
  layer->m_hLookupTable = saved;
  layer->m_flags = static_cast<WORD>(layer->m_flags & ~(PLF_OBJECT_VALUES | PLF_LOOKUP_VALUES));
  // no PID: FindWorksheetRowOfObject keeps the cache
  none->m_idNumber = 3;
  EXPECT_EQ(FindWorksheetRowOfObject(none, wks.get(), 0, 0, -1), -1);
  EXPECT_EQ(none->m_idNumber, 3);
  c->m_idNumber = -1;
  EXPECT_EQ(FindWorksheetRowOfObject(c, wks.get(), 0, 0, -1), 3);
  EXPECT_EQ(c->m_idNumber, 3);
  // several columns at once
  WORD cols[2] = {0, 1};
  double out[2];
  layer->m_pWorksheet = wks.get();
  EXPECT_TRUE(ObjectVariableValues(b, layer, 2, cols, out));
  layer->m_pWorksheet = nullptr;
  EXPECT_EQ(out[0], DBL_MAX);
  EXPECT_EQ(out[1], 20);
  char text[256];
  EXPECT_TRUE(ObjectVariableText(c, wks.get(), 0, 1, text, 0, -1));
  EXPECT_STREQ(text, "x");
}

// The engine's cell-text reads counted.
BOOL (*g_realText)(HWND, int, int, char*, int) = nullptr;
long g_reads = 0;
BOOL CountingText(HWND s, int r, int c, char* b, int n)
{
  ++g_reads;
  return g_realText(s, r, c, b, n);
}

TEST_F(MapVariablesTest, AWalkInSheetOrderCostsAboutOneReadPerObject)
{
  const int n = 10000;
  HWND sheet = wks->GetSheetWindow();
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "K%05d", i);
    ids.push_back(id);
    g_wks.engine.wksSetCell(sheet, i, 0, id, WKS_TEXT);
    double v = i * 2.0;
    g_wks.engine.wksSetCell(sheet, i, 1, &v, WKS_NUMBER);
  }
  std::vector<DL_Area*> objects;
  for (int i = 0; i < n; ++i)
    objects.push_back(AddArea(ids[static_cast<size_t>(i)].c_str(), i % 100, i / 100, 1));
  g_realText = g_wks.engine.wksGetCellText;
  g_wks.engine.wksGetCellText = &CountingText;
  g_reads = 0;
  for (int i = 0; i < n; ++i) {
    double v;
    ASSERT_TRUE(VariableValue(objects[static_cast<size_t>(i)], wks.get(), 0, 1, &v, 0, -1));
    ASSERT_EQ(v, i * 2.0);
  }
  const long firstWalk = g_reads;
  // the second walk finds each object's cached row
  g_reads = 0;
  for (int i = 0; i < n; ++i) {
    double v;
    VariableValue(objects[static_cast<size_t>(i)], wks.get(), 0, 1, &v, 0, -1);
  }
  const long secondWalk = g_reads;
  // shuffled over the sorted sheet without caches: the binary search
  for (DL_Area* o : objects)
    o->m_idNumber = -1;
  std::mt19937 rng(5);
  std::shuffle(objects.begin(), objects.end(), rng);
  g_reads = 0;
  for (DL_Area* o : objects) {
    double v;
    ASSERT_TRUE(VariableValue(o, wks.get(), 0, 1, &v, 0, -1));
  }
  const long shuffled = g_reads;
  g_wks.engine.wksGetCellText = g_realText;
  EXPECT_LE(firstWalk, n + 20) << "after the first search the hint finds each next row at once";
  EXPECT_EQ(secondWalk, n);
  EXPECT_LT(shuffled, n * 16) << "about log2(10000) reads each";
  EXPECT_GT(shuffled, n * 5);
}

TEST_F(MapVariablesTest, ColumnLettersAndLabels)
{
  struct Case {
    int column;
    const char* letters;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, ""}, {-1, ""}};
  for (const Case& c : cases) {
    char buf[3];
    EXPECT_STREQ(ColumnNumberToLetters(c.column, buf), c.letters) << c.column;
    if (*c.letters) {
      EXPECT_EQ(LettersToColumnNumber(c.letters), c.column);
    }
  }
  EXPECT_EQ(LettersToColumnNumber("az"), 51);
  EXPECT_EQ(LettersToColumnNumber("B1"), 1);
  EXPECT_EQ(LettersToColumnNumber("AAA"), -1);
  EXPECT_EQ(LettersToColumnNumber("1A"), -1);
  Fill(wks.get(), {{"PID", "", "12", "Population"}, {"a", "x", "3", "4"}});
  char label[256];
  ColumnLabel(wks.get(), 0, label);
  EXPECT_STREQ(label, "Column A: PID");
  ColumnLabel(wks.get(), 2, label);
  EXPECT_STREQ(label, "Column C");
  ColumnLabel(wks.get(), 3, label);
  EXPECT_STREQ(label, "Column D: Population");
  EXPECT_EQ(FirstNumericColumn(wks.get()), 2);
  WORD count = 3, cols[20] = {7, 3, 9};
  EXPECT_TRUE(ValidateColumnList(wks.get(), &count, cols));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(cols[0], 3);
  count = 1;
  cols[0] = 12;
  EXPECT_TRUE(ValidateColumnList(wks.get(), &count, cols));
  EXPECT_EQ(cols[0], 2) << "an emptied list takes the first numeric column";
  LXWksDoc empty;
  EXPECT_FALSE(ValidateColumnList(&empty, &count, cols));
  EXPECT_EQ(FirstNumericColumn(&empty), -1);
}

}  // namespace
