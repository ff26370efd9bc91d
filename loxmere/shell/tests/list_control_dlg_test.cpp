// The value pick list over a fake source: what it lists from a worksheet
// column and from object info values, and what it hands back after OK.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Controls.h"
#include "shell/DialogHelpers.h"
#include "shell/ListControlDlg.h"

namespace {

// A default cell is empty. Only the member that matches kind carries a value; N, T and E below
// build the three kinds.
struct Cell {
  int kind = PICK_CELL_EMPTY;
  double number = 0;
  std::string text;
};
Cell N(double v) { return Cell{PICK_CELL_NUMBER, v, ""}; }
Cell T(const char* t) { return Cell{PICK_CELL_TEXT, 0, t}; }
Cell E() { return Cell{}; }

// A worksheet of rows (first row 0, first column 0) and a layer of objects.
class FakeSource : public IPickListSource {
 public:
  // The last row and column are inclusive, so five rows give 0 to 4. The width is taken from the
  // first row; a shorter row further down would make at() throw in GetCell.
  bool GetUsedRange(long& fr, long& lr, int& fc, int& lc) override {
    if (!hasSheet || rows.empty()) return false;
    fr = 0;
    lr = static_cast<long>(rows.size()) - 1;
    fc = 0;
    lc = static_cast<int>(rows[0].size()) - 1;
    return true;
  }
  // Only the output that belongs to the cell's kind is written, and an empty cell leaves both
  // untouched. snprintf cuts a text to the caller's buffer and ends it with a null.
  int GetCell(long r, int c, double* number, char* text, int size) override {
    const Cell& cell = rows.at(static_cast<size_t>(r)).at(static_cast<size_t>(c));
    if (cell.kind == PICK_CELL_NUMBER) *number = cell.number;
    if (cell.kind == PICK_CELL_TEXT) std::snprintf(text, static_cast<size_t>(size), "%s", cell.text.c_str());
    return cell.kind;
  }
  bool HasLayer() override { return hasLayer; }
  void GetObjectTexts(int kind, std::vector<CString>& out) override {
    // Indexing the map with an unknown kind creates an empty list, so such a kind yields no texts
    // instead of an error.
    for (const std::string& t : texts[kind]) out.emplace_back(t.c_str());
  }
  void GetObjectNumbers(int kind, std::vector<double>& out) override { out = numbers[kind]; }
  bool HasCoordinateSystem() override { return coords; }
  double MetresToDistanceUnit(double m) override { return m / 1000; }      // kilometres
  double SquareMetresToAreaUnit(double m2) override { return m2 / 1e6; }  // square kilometres
  // Null means that the document has no number format of its own, and the dialog then falls back
  // to its default with two decimals.
  const vkc::LABELFORMAT* GetNumberFormat() override { return hasFormat ? &format : nullptr; }

  bool hasSheet = true;
  bool hasLayer = true;
  bool coords = false;
  bool hasFormat = false;
  vkc::LABELFORMAT format;
  std::vector<std::vector<Cell>> rows;
  std::map<int, std::vector<std::string>> texts;
  std::map<int, std::vector<double>> numbers;
};

std::vector<std::string> Shown(const CListControlDlg& d) {
  std::vector<std::string> s;
  for (const auto& e : d.GetEntries()) s.push_back(e.text.str());
  return s;
}

class ListControlDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxEnsureWindowSystem();
    EnsureProgramDialogs();
  }
  void TearDown() override { AfxClearModalActions(); }
  // The dialogs keep a pointer to the source. As a fixture member it outlives the dialogs that the
  // test bodies create.
  FakeSource src;
};

TEST_F(ListControlDlgTest, ATitledNumberColumnListsItsNumbersOnceAscendingWithoutQuotes) {
  // Column 1 holds a title, then 3, 1, 3 and 2.5. The title is left out because numbers follow it,
  // the second 3 is dropped and the rest is sorted by value: 1, 2.5, 3.
  src.rows = {{T("Name"), T("Count")}, {T("a"), N(3)}, {T("b"), N(1)}, {T("c"), N(3)}, {T("d"), N(2.5)}};
  CListControlDlg dlg(nullptr, &src);
  dlg.m_source = 1;
  AfxQueueModalAction([](CWnd* d) {
    auto* list = static_cast<CListBox*>(d->GetDlgItem(100));
    ASSERT_EQ(list->GetCount(), 3);
    CString s;
    list->GetText(0, s);
    EXPECT_EQ(s, "1");
    list->GetText(2, s);
    EXPECT_EQ(s, "3");
    EXPECT_EQ(list->GetCurSel(), 0);  // the first item is selected
    // The extent allows ten units for each character of the longest item, here the three
    // characters of 2.5.
    EXPECT_EQ(list->GetHorizontalExtent(), 10 * 3);  // "2.5"
    list->SetCurSel(1);
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"1", "2.5", "3"}));
  EXPECT_EQ(dlg.m_result, "2.5");
}

TEST_F(ListControlDlgTest, ATextColumnListsOneWayOfWritingEachTextAndQuotesTheChoice) {
  // The first row counts as a value here, since another text follows it. Texts that differ only in
  // case are listed once in the spelling met first, so north stays and North goes, and the empty
  // cell is skipped.
  src.rows = {{N(1), T("north")}, {N(2), T("North")}, {N(3), T("south")}, {N(4), E()}};
  CListControlDlg dlg(nullptr, &src);
  dlg.m_source = 1;
  AfxQueueModalAction([](CWnd* d) {
    auto* list = static_cast<CListBox*>(d->GetDlgItem(100));
    ASSERT_EQ(list->GetCount(), 2);
    list->SetCurSel(1);
    static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"north", "south"}));
  EXPECT_EQ(dlg.m_result, "\"south\"");
}

TEST_F(ListControlDlgTest, AMixedColumnQuotesItsTextsAndNotItsNumbers) {
  // numbers come first; a text after them is still a text value
  src.rows = {{T("Zone")}, {N(10)}, {T("A \"big\" one")}, {N(5)}};
  struct Case {
    int pick;
    const char* result;
  };
  // The numbers are sorted by value, 5 before 10, and the text follows them. Zone is dropped as
  // the title. A picked number comes back bare, a picked text in quotes with its inner quotes
  // doubled.
  const Case cases[] = {{0, "5"}, {1, "10"}, {2, "\"A \"\"big\"\" one\""}};
  for (const Case& c : cases) {
    CListControlDlg dlg(nullptr, &src);
    AfxQueueModalAction([&c](CWnd* d) {
      static_cast<CListBox*>(d->GetDlgItem(100))->SetCurSel(c.pick);
      static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_result, c.result) << c.pick;
  }
}

TEST_F(ListControlDlgTest, ADoubleClickActsAsOk) {
  src.rows = {{N(7)}, {N(8)}};
  CListControlDlg dlg(nullptr, &src);
  AfxQueueModalAction([](CWnd* d) {
    static_cast<CListBox*>(d->GetDlgItem(100))->SetCurSel(1);
    // The notification is packed as a list box sends it: control id in the low word, LBN_DBLCLK in
    // the high word and the window handle in lParam. Nothing clicks OK, so IDOK can only come from
    // this message.
    d->SendMessage(WM_COMMAND, MAKEWPARAM(100, LBN_DBLCLK), reinterpret_cast<LPARAM>(d->GetDlgItem(100)->GetSafeHwnd()));
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_result, "8");
}

TEST_F(ListControlDlgTest, NothingToListGivesAnEmptyListAndOkReturnsNothing) {
  struct Case {
    const char* what;
    bool hasSheet;
    std::vector<std::vector<Cell>> rows;
  };
  // In the first case the rows are filled but GetUsedRange returns false. In the second the range
  // runs from row 0 to row 0, and a single row lists nothing although it holds a number.
  const Case cases[] = {
      {"no linked worksheet", false, {{N(1)}, {N(2)}}},
      {"first row not before the last", true, {{N(1)}}},
  };
  for (const Case& c : cases) {
    src.hasSheet = c.hasSheet;
    src.rows = c.rows;
    CListControlDlg dlg(nullptr, &src);
    AfxQueueModalAction([](CWnd* d) {
      EXPECT_EQ(static_cast<CListBox*>(d->GetDlgItem(100))->GetCount(), 0);
      static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK) << c.what;
    EXPECT_TRUE(dlg.m_result.IsEmpty()) << c.what;
  }
  CListControlDlg none;  // without any source
  // CollectEntries can run without a window or a source and then leaves the list empty.
  none.CollectEntries();
  EXPECT_TRUE(none.GetEntries().empty());
}

TEST_F(ListControlDlgTest, CancelLeavesTheResultAlone) {
  src.rows = {{N(1)}, {N(2)}};
  CListControlDlg dlg(nullptr, &src);
  AfxQueueModalAction([](CWnd* d) { static_cast<CButton*>(d->GetDlgItem(IDCANCEL))->Click(); });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // The result is filled in by OK only, so callers can tell a cancelled dialog by the return value
  // and still find their m_result unchanged.
  EXPECT_TRUE(dlg.m_result.IsEmpty());
}

TEST_F(ListControlDlgTest, ObjectInfoValuesByKind) {
  src.texts[PICK_PID] = {"b", "a", "b", "C"};
  src.texts[PICK_HYPERLINK] = {"http://x"};
  // Counts are cut to whole numbers before duplicates go: 12, 5, 12 and 5.9 become 12, 5, 12 and
  // 5, which leaves 5 and 12.
  src.numbers[PICK_VERTEX_COUNT] = {12, 5, 12, 5.9};
  src.numbers[PICK_SUBPOLYGON_COUNT] = {2, 1};
  src.numbers[PICK_LENGTH] = {1500, 250, 1500};
  src.numbers[PICK_AREA] = {2e6};
  struct Case {
    int kind;
    bool coords;
    std::vector<std::string> shown;
    bool quoted;
  };
  // Object texts are sorted with case, so C comes before a. Lengths are converted only with a
  // coordinate system: 1500 metres show as 1500.00 without one and as 1.50 kilometres with one,
  // and the area of 2e6 becomes 2.00.
  const Case cases[] = {
      {PICK_PID, false, {"C", "a", "b"}, true},
      {PICK_HYPERLINK, false, {"http://x"}, true},
      {PICK_VERTEX_COUNT, false, {"5", "12"}, false},
      {PICK_SUBPOLYGON_COUNT, false, {"1", "2"}, false},
      {PICK_LENGTH, false, {"250.00", "1500.00"}, false},  // the documents' default format
      {PICK_LENGTH, true, {"0.25", "1.50"}, false},        // in the document's distance unit
      {PICK_AREA, true, {"2.00"}, false},
      {5, false, {}, false},  // a kind the list does not offer
  };
  for (const Case& c : cases) {
    src.coords = c.coords;
    CListControlDlg dlg(nullptr, &src);
    // With m_fromWorksheet at 0, m_source is read as one of the PICK_ kinds and no longer as a
    // column index.
    dlg.m_fromWorksheet = 0;
    dlg.m_source = c.kind;
    dlg.CollectEntries();
    EXPECT_EQ(Shown(dlg), c.shown) << c.kind;
    for (const auto& e : dlg.GetEntries()) EXPECT_EQ(e.isText, c.quoted) << c.kind;
  }
  // The texts for PICK_PID are still in the source, so the empty list can only come from the
  // missing layer.
  src.hasLayer = false;
  CListControlDlg dlg(nullptr, &src);
  dlg.m_fromWorksheet = 0;
  dlg.m_source = PICK_PID;
  dlg.CollectEntries();
  EXPECT_TRUE(dlg.GetEntries().empty());
}

TEST_F(ListControlDlgTest, LengthsUseTheDocumentsNumberFormat) {
  src.numbers[PICK_LENGTH] = {1234.5};
  src.hasFormat = true;
  // The format is initialised before digits and suffix are set, so that the two changes are kept.
  // One decimal turns 1234.5 into "1234.5 m"; without a coordinate system the value itself is not
  // converted.
  vkc::InitFixedLabelFormat(&src.format);
  src.format.digits = 1;
  std::snprintf(src.format.suffix, sizeof src.format.suffix, " m");
  CListControlDlg dlg(nullptr, &src);
  dlg.m_fromWorksheet = 0;
  dlg.m_source = PICK_LENGTH;
  dlg.CollectEntries();
  EXPECT_EQ(Shown(dlg), (std::vector<std::string>{"1234.5 m"}));
}

TEST_F(ListControlDlgTest, QuotingDoublesInnerQuotes) {
  // Each inner quote is doubled and one is added at either end. An empty text gives two quotes,
  // and a text of two quotes gives 2 * 2 + 2 = 6.
  const std::pair<const char*, const char*> cases[] = {
      {"north", "\"north\""}, {"", "\"\""}, {"a\"b", "\"a\"\"b\""}, {"\"\"", "\"\"\"\"\"\""}};
  for (const auto& c : cases) EXPECT_EQ(CListControlDlg::QuoteText(c.first), c.second) << c.first;
}

TEST_F(ListControlDlgTest, TheDialogIsADynamicClassWithItsTemplate) {
  CListControlDlg dlg;
  EXPECT_STREQ(dlg.GetRuntimeClass()->m_lpszClassName, "CListControlDlg");
  // The other tests reach the list box through id 100, so the template has to keep that id and its
  // class.
  const CDialogTemplate* t = AfxFindDialogTemplate(618);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->caption, "Add To Query String");
  ASSERT_NE(t->FindItem(100), nullptr);
  EXPECT_EQ(t->FindItem(100)->className, "ListBox");
}
}  // namespace
