// Object tables of the reports and the search by ID on a real document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/tests/doc_test_support.h"
#include "inspector/ObjectInfo.h"
#include "attributes/Attributes.h"
#include "core/Globals.h"
#include "objects/DL_Area.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"

namespace {

// Keeps empty cells: the result has one more element than there are separators, so "a\t\tb" gives
// three cells, a trailing separator gives an empty last cell, and an empty string gives one empty
// cell.
std::vector<std::string> Split(const std::string& s, char sep)
{
  std::vector<std::string> out(1);
  for (char c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

class ObjectInfoTest : public lxtest::DocFixture {};

TEST_F(ObjectInfoTest, TheHeaderHasElevenColumnsOverTwoLines)
{
  CString text;
  std::vector<int> widths;
  int column = 0;
  // Column is read as the starting column and moved past the table, here from 0 to 11, so that a
  // following table can continue from it.
  AppendObjectInfoText(text, widths, column);
  EXPECT_EQ(column, 11);
  const std::string s = text.GetString();
  const size_t end = s.find("\r\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(Split(s.substr(0, end), '\t'),
            (std::vector<std::string>{"Object", "PID", "SID/Text", "Attribute 1", "Attribute 2", "Vertices", "Length",
                                      "Area", "Polygon", "Sub-", "Hyperlink"}));
  const std::string second = s.substr(end + 2);
  // Without this guard, size() - 2 would wrap around for a shorter string and substr would throw.
  ASSERT_GE(second.size(), 2u);
  EXPECT_EQ(second.substr(second.size() - 2), "\r\n");
  const std::vector<std::string> cells = Split(second.substr(0, second.size() - 2), '\t');
  // One cell fewer than the first line, because "Hyperlink", the last column, has no second
  // heading line and no tab is written for it.
  ASSERT_EQ(cells.size(), 10u);
  EXPECT_EQ(cells[6].front(), '(');
  EXPECT_EQ(cells[8], "Direction");
  EXPECT_EQ(cells[9], "polygons");
  ASSERT_EQ(widths.size(), 11u);
  // A column's width starts as the length of the longer of its two heading lines.
  EXPECT_EQ(widths[3], 11);  // "Attribute 1"
  EXPECT_EQ(widths[9], 8);   // "polygons" is longer than "Sub-"
}

TEST_F(ObjectInfoTest, ALaterTableStartsItsSecondLineAtItsColumn)
{
  CString text;
  // Stands for a table of two columns already written, each 5 wide; the new table adds its 11
  // widths behind them, giving 13.
  std::vector<int> widths(2, 5);
  int column = 2;
  AppendObjectInfoText(text, widths, column);
  EXPECT_EQ(column, 13);
  const std::string s = text.GetString();
  // One tab for each earlier column moves the second heading line under the first.
  EXPECT_EQ(s.substr(s.find("\r\n") + 2, 2), "\t\t");
  EXPECT_EQ(widths.size(), 13u);
}

TEST_F(ObjectInfoTest, RowsQuoteTextsButNeverMeasures)
{
  DL_Area* area = AddSquare(doc->GetActiveLayer()->GetDisplayList(), 0, 0, 100);
  AddLabel(doc->GetActiveLayer()->GetDisplayList(), area, DOK_PID, "KS");
  area->AssignAttrib1("Sunflower State");
  for (bool quote : {false, true}) {
    // Text and widths are fresh for each pass, so the widths of one quoting mode cannot carry over
    // into the other.
    CString text;
    std::vector<int> widths;
    AppendObjectAttributeInfo(area, quote, text, widths, 0);
    std::string s = text.GetString();
    ASSERT_EQ(s.substr(s.size() - 2), "\r\n");
    const std::vector<std::string> cells = Split(s.substr(0, s.size() - 2), '\t');
    ASSERT_EQ(cells.size(), 11u);
    EXPECT_EQ(cells[0], "Area");
    EXPECT_EQ(cells[1], quote ? "\"KS\"" : "KS");
    EXPECT_EQ(cells[3], quote ? "\"Sunflower State\"" : "Sunflower State");
    // A square has four corners; the count of 5 includes the closing point that repeats the first.
    EXPECT_EQ(cells[5], "5");
    EXPECT_NE(cells[6].front(), '"');
    EXPECT_NE(cells[7].front(), '"');
    // "Sunflower State" has 15 characters and the two quotes make it 17, so widths are measured on
    // the text as written. Both exceed the 11 of the heading.
    EXPECT_EQ(widths[3], quote ? 17 : 15);
  }
}

TEST_F(ObjectInfoTest, FindByIdSkipsHiddenLayers)
{
  PlotLayer* first = doc->GetActiveLayer();
  PlotLayer* second = doc->GetLayerList().AddLayer("Second", false);
  ASSERT_NE(second, nullptr);
  DL_Area* a = AddSquare(first->GetDisplayList(), 0, 0, 100);
  AddLabel(first->GetDisplayList(), a, DOK_PID, "KS");
  DL_Area* b = AddSquare(second->GetDisplayList(), 0, 0, 100);
  AddLabel(second->GetDisplayList(), b, DOK_PID, "MO");
  // The search without the other layers starts from the active layer, so first is made active
  // explicitly.
  Layers().SetActiveLayer(first);
  EXPECT_EQ(FindObjectById(doc.get(), "KS", false, 0), a);
  // "MO" exists only on the second layer, so it is found only when the third argument lets the
  // search go beyond the active layer.
  EXPECT_EQ(FindObjectById(doc.get(), "MO", false, 0), nullptr);
  EXPECT_EQ(FindObjectById(doc.get(), "MO", true, 0), b);
  EXPECT_EQ(doc->GetActiveLayer(), first);  // the search's layer is put back
  // Clears only the visible bit and keeps the layer's other flags; the cast is needed because the
  // operation yields an int.
  second->m_flags = static_cast<WORD>(second->m_flags & ~PLF_VISIBLE);
  EXPECT_EQ(FindObjectById(doc.get(), "MO", true, 0), nullptr);
  first->m_flags = static_cast<WORD>(first->m_flags & ~PLF_VISIBLE);
  // Being active does not exempt a layer: once hidden, it is skipped too.
  EXPECT_EQ(FindObjectById(doc.get(), "KS", false, 0), nullptr);
}

// An object with a primary ID gives its ID; one without gives its place
// in braces, in the document's coordinate units.
TEST_F(ObjectInfoTest, TheIdOrElseThePositionInBraces)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DL_Area* a = AddSquare(list, 0, 0, 100);
  AddLabel(list, a, DOK_PID, "KS");
  CString text;
  ASSERT_TRUE(GetObjectIdOrPositionText(a, text));
  EXPECT_STREQ(text.GetString(), "KS");
  doc->m_coordDisplayUnits = 1;  // inches from the page corner
  const RECT& page = doc->GetPageRect();
  MARKERBUNDLE marker;
  InitMarkerBundle(&marker, -1, 3, 100.0, 0, 0);
  // Placed two inches right of the page's left edge, which is where the "2.00 in" expected below
  // comes from.
  DL_Point* point = CreatePointObject(list, GPOINT{double(page.left + 2 * g_logPerInch), double(page.top)}, &marker,
                                      0, 0, 0, -1);
  ASSERT_NE(point, nullptr);
  ASSERT_TRUE(GetObjectIdOrPositionText(point, text));
  const std::string shown = text.GetString();
  EXPECT_EQ(shown.front(), '{');
  EXPECT_EQ(shown.back(), '}');
  // rfind with position 0 can match only at the start, so this is a prefix test. The second
  // coordinate is checked only for its unit, not its value.
  EXPECT_EQ(shown.rfind("{2.00 in, ", 0), 0u) << shown;
  EXPECT_NE(shown.find(" in}"), std::string::npos) << shown;
}

}  // namespace

