// Pin map legends: class rows dealt to columns, entry texts by pin method,
// the distinct symbols of the data with " (etc.)", and symbol texts.
#include <gtest/gtest.h>

#include <cctype>

#include <map>

#include "core/Globals.h"
#include "document/LegendAppearance.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PinLegend.h"
#include "vazudur2/Gdc.h"
#include "maps/PinLocations.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "worksheet/LXWorksheet.h"

namespace {

::testing::Environment* const g_engine = ::testing::AddGlobalTestEnvironment(new linktest::EngineEnvironment);

// Builds pin map legends from a record installed on the layer and checks the resulting layout
// items rather than drawn output. Install supplies a record with predictable classes, a test may
// adjust it through the returned pointer, and BuildPinMapLegend then turns record and sheet into
// text and symbol items. Texts picks out the text items for comparison. The last two tests leave
// the legend aside and check how symbol texts and font names are resolved.
class PinLegendTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    sheet = CreateWorksheetDocument();
    ASSERT_NE(sheet, nullptr);
    AttachWorksheetToLayer(sheet, layer, "", "");
    layer->m_idColumn = 0;
  }
  // Gives every class values that can be told apart: class i runs from 10i to 10(i+1), holds i+3
  // pins and uses symbol i, so the first is 0 to 10 with 3 pins. The record stays reachable
  // through the layer, so changes made through the returned pointer show in the next legend built.
  PinMapData* Install(int classes, int pinMethod)
  {
    auto* rec = new PinMapData;
    rec->AllocClasses(classes);
    for (int i = 0; i < classes; ++i) {
      rec->classes[i].min = 10 * i;
      rec->classes[i].max = 10 * (i + 1);
      rec->classes[i].count = i + 3;
      std::snprintf(rec->classes[i].name, sizeof rec->classes[i].name, "Class %d", i + 1);
      rec->classes[i].marker.symbol = static_cast<SHORT>(i);
    }
    rec->pinMethod = pinMethod;
    rec->classMethod = 0;
    rec->frequency = 1;
    // These fixed columns mean that a test's sheet must keep the order id, X, Y, symbol.
    rec->xColumn = 1;
    rec->yColumn = 2;
    rec->symbolColumn = 3;
    InstallLayerRecord(layer, rec, MAP_PIN);
    return rec;
  }
  // The pointers refer into layout.items, so they hold only until the layout is rebuilt or
  // reassigned; call this again after either.
  std::vector<const LegendItem*> Texts(const LegendLayout& layout)
  {
    std::vector<const LegendItem*> out;
    for (const LegendItem& item : layout.items)
      if (item.kind == LegendItem::TEXT)
        out.push_back(&item);
    return out;
  }
  LXWksDoc* sheet = nullptr;
};

TEST_F(PinLegendTest, EightClassesInThreeColumnsGiveThreeThreeAndTwoRows)
{
  // One data row is enough, since the class entries take their counts from the record: the "(3)"
  // expected below is the count Install gave the first class.
  linktest::Fill(sheet, {{"PID", "X", "Y"}, {"a", "1", "2"}});
  Install(8, PIN_NUMERIC_CLASSES);
  LegendLayout layout;
  layout.columns = 3;
  layout.options = LEG_ASCEND | LEG_CLASS_HITS;
  layout.gap = 1000;
  FONTBUNDLE font;
  ASSERT_TRUE(BuildPinMapLegend(layer, &layout, &font));
  const std::vector<const LegendItem*> texts = Texts(layout);
  ASSERT_EQ(texts.size(), 8u);
  // Entries in one legend column share a left edge, so grouping by it counts the rows; the map's
  // ordering then lists the columns from left to right.
  std::map<int, int> perColumn;
  for (const LegendItem* t : texts)
    ++perColumn[t->rect.left];
  std::vector<int> rows;
  for (const auto& [left, count] : perColumn)
    rows.push_back(count);
  EXPECT_EQ(rows, (std::vector<int>{3, 3, 2}));
  // Ascending: the first class on top, "min - max (count)".
  EXPECT_NE(texts[0]->text.find(" - "), std::string::npos);
  EXPECT_NE(texts[0]->text.find(" (3)"), std::string::npos) << texts[0]->text;
  EXPECT_LT(texts[0]->rect.top, texts[1]->rect.top);
  int symbols = 0;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::SYMBOL) {
      EXPECT_EQ(item.marker.size, 200);
      ++symbols;
    }
  EXPECT_EQ(symbols, 8);
  // Class names when asked, and always for text classes.
  layout = LegendLayout();
  layout.options = LEG_ASCEND | LEG_CLASS_NAME;
  ASSERT_TRUE(BuildPinMapLegend(layer, &layout, &font));
  EXPECT_EQ(Texts(layout)[0]->text, "Class 1");
}

TEST_F(PinLegendTest, AUniformSymbolShowsTheLabelColumnsTitleOrItsLetters)
{
  // The untitled fourth column fills the symbol column's place, which puts City at index 4.
  linktest::Fill(sheet, {{"PID", "X", "Y", "", "City"}, {"a", "1", "2", "", "Austin"}});
  PinMapData* rec = Install(1, PIN_UNIFORM);
  rec->flags = PIN_SHOW_LABELS;
  rec->labelColumn = 4;
  LegendLayout layout;
  FONTBUNDLE font;
  ASSERT_TRUE(BuildPinMapLegend(layer, &layout, &font));
  ASSERT_EQ(Texts(layout).size(), 1u);
  EXPECT_EQ(Texts(layout)[0]->text, "City");
  // Column C holds a number in its first row: no title to show.
  linktest::SetNumber(sheet, 0, 2, 5.0);
  // Index 2 is the third column, hence the letter C in the fallback text.
  rec->labelColumn = 2;
  layout = LegendLayout();
  ASSERT_TRUE(BuildPinMapLegend(layer, &layout, &font));
  EXPECT_EQ(Texts(layout)[0]->text, "Column C");
}

TEST_F(PinLegendTest, SymbolsFromTheDataGiveOneEntryEachAndEtcForShared)
{
  // Three symbols; symbol 5 is used by four rows.
  linktest::Fill(sheet, {{"PID", "X", "Y", "Symbol"},
                         {"d", "1", "1", "5"},
                         {"b", "2", "2", "7"},
                         {"c", "3", "3", "5"},
                         {"a", "4", "4", "Default Symbols:2"},
                         {"e", "5", "5", "5"},
                         {"f", "6", "6", "5"}});
  // Both spellings in the symbol column are understood: a bare "5" and the "Default Symbols:2"
  // form.
  Install(1, PIN_SYMBOL_COLUMN);
  LegendLayout layout;
  layout.options = LEG_ASCEND;
  FONTBUNDLE font;
  ASSERT_TRUE(BuildPinMapLegend(layer, &layout, &font));
  // Rows d, c, e and f share symbol 5. The entry is named by d, the first of them in sheet order,
  // though c sorts before it; the finished entries are then sorted, giving a, b, d.
  std::vector<std::string> texts;
  for (const LegendItem* t : Texts(layout))
    texts.push_back(t->text);
  // Sorted by text: the first row of each symbol names it.
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "d (etc.)"}));
  // The symbols must follow the sorted texts, so 2 belongs to a, 7 to b and 5 to d.
  std::vector<int> codes;
  for (const LegendItem& item : layout.items)
    if (item.kind == LegendItem::SYMBOL)
      codes.push_back(item.marker.symbol);
  EXPECT_EQ(codes, (std::vector<int>{2, 7, 5}));
}

TEST_F(PinLegendTest, SymbolFontsAreTheSystemsFonts)
{
  ASSERT_GT(g_imaFnTab.GetFontCount(), 0);
  // The item begins with the face name, which is read below as a zero-terminated string.
  unsigned char item[36] = {};
  ASSERT_TRUE(g_imaFnTab.GetFontItem(0, item));
  const std::string face(reinterpret_cast<const char*>(item));
  std::string upper = face;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // non-ASCII face name could give.
  for (char& ch : upper)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string spelled;
  // The search ignores case: the upper-case name finds entry 0 and hands back the list's own
  // spelling.
  EXPECT_EQ(FindSymbolFont(upper, &spelled), 0);
  EXPECT_EQ(spelled, face);
  EXPECT_EQ(FindSymbolFont("No Such Face Here"), -1);
  // A symbol of that font: its table entry keeps the list's spelling, the
  // code less 32.
  MARKERBUNDLE m;
  // Character code 65 is stored as 65 - 32 = 33.
  ASSERT_TRUE(ParseSymbolText(upper + ":65", &m));
  EXPECT_EQ(m.symbol, 33);
  ASSERT_GE(m.font, 0);
  // The marker's font number is looked up in the document's font table, not in the system list
  // searched above.
  vkc::FONTITEM entry;
  ASSERT_TRUE(doc->GetFontTable().Get(m.font, &entry));
  EXPECT_STREQ(entry.face, face.c_str());
}

TEST_F(PinLegendTest, SymbolTexts)
{
  struct Case {
    const char* text;
    bool ok;
    int font;  // -1 built in, 0 a table font
    int symbol;
  };
  // Leading blanks are allowed. Refused are an unknown face, a missing colon, a code that is not a
  // number, a code of 300 and an empty face name.
  const Case cases[] = {
      {"Default Symbols:3", true, -1, 3}, {"  Default Symbols:12", true, -1, 12}, {"No Such Face Here:65", false, 0, 0},
      {"Default Symbols", false, 0, 0},   {"Default Symbols:x", false, 0, 0},      {"Default Symbols:300", false, 0, 0},
      {":4", false, 0, 0},
  };
  for (const Case& c : cases) {
    MARKERBUNDLE m;
    // Start values that no case expects: a built-in symbol has to replace the 9 with -1, and a
    // refused text has to leave the 99 in place.
    m.font = 9;
    m.symbol = 99;
    EXPECT_EQ(ParseSymbolText(c.text, &m), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(m.symbol, 99) << c.text;  // untouched
      continue;
    }
    EXPECT_EQ(m.symbol, c.symbol) << c.text;
    if (c.font < 0)
      EXPECT_EQ(m.font, -1) << c.text;
    else
      EXPECT_GE(m.font, 0) << c.text;
  }
}

}  // namespace
