// Services, selections and regions of the worksheet library over the real
// engine, and the default notification handling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "afx/Archive.h"
#include "afx/Dialog.h"
#include "afx/File.h"
#include "afx/Wnd.h"
#include "shell/DialogHelpers.h"
#include "worksheet/WksDateTime.h"
#include "worksheet/WksDialogs.h"
#include "core/Messages.h"
#include "win/registry.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksHost.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"
#include "worksheet/WksServices.h"
#include "zadeva/General.h"

namespace {

std::vector<std::pair<int, std::string>> g_reports;
// Unlike the shared recorder of ids, this one keeps the message text too. Records without the
// tested flag get another answer and stay off the list, so the counts in the tests cover flagged
// reports.
int Recorder(const ErrorRecord* r)
{
  if (!(r->flags & 0x4000))
    return 1;
  g_reports.emplace_back(r->id, r->text ? r->text : "");
  return 2;
}
VKCallerInstance g_caller{nullptr, "Loxmere", &Recorder, nullptr};

int g_boxes = 0;
int g_boxAnswer = IDNO;
// Answers for the message box without opening one, so a question cannot hold up the run. The
// counter shows whether the user would have been asked.
int BoxHook(const char*, const char*, UINT)
{
  ++g_boxes;
  return g_boxAnswer;
}

// Invented handles, 16 apart, that belong to no real window. The engine lives for the whole suite,
// so each test uses its own numbers and does not meet cells left by another.
HWND Sheet(uintptr_t n) { return reinterpret_cast<HWND>(0x5000 + n * 16); }

class WksServicesTest : public ::testing::Test {
 protected:
  // Order matters. The registry file is named before the registry is reset, so the test works on
  // its own file; the caller and the program folder are set before WksStartup.
  static void SetUpTestSuite()
  {
    std::string reg = (std::filesystem::temp_directory_path() / "lx_wks_services_registry").string();
    std::filesystem::remove(reg);
    ::setenv("LX_REGISTRY_FILE", reg.c_str(), 1);
    lxwin::RegistryReset();
    AfxEnsureWindowSystem();
    VKRegisterCallerInstance(&g_caller);
    VKSetProgramFolder(LX_ENGINE_FOLDER);
    WksStartupParams p;
    p.engineFileName = LX_ENGINE_FILE;
    p.applicationName = "Loxmere";
    ASSERT_NE(WksStartup(p), nullptr);
  }
  static void TearDownTestSuite()
  {
    // The caller is still registered while the library shuts down, so reports made on the way out
    // have somewhere to go.
    WksShutdown(g_wks.instance);
    VKRegisterCallerInstance(nullptr);
  }
  void SetUp() override
  {
    g_reports.clear();
    g_boxes = 0;
  }
  const WksEngineTable& e = g_wks.engine;
};

// Turns half-open rectangles into a set of column and row pairs, so two regions can be compared
// however they are cut up or ordered. A -1, the mark for an entire line, counts as a coordinate
// like the others.
std::set<std::pair<int, int>> Cells(const std::vector<RECT>& rects)
{
  std::set<std::pair<int, int>> s;
  for (const RECT& r : rects)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        s.insert({x, y});
  return s;
}

}  // namespace

TEST_F(WksServicesTest, ColumnLetters)
{
  // The letters count in base 26 without a zero: after Z (25) comes AA (26), after ZZ (701) comes
  // AAA (702).
  struct Case {
    int column;
    const char* letters;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const Case& c : cases) {
    char buf[8];
    ColumnLetters(c.column, buf);
    EXPECT_STREQ(buf, c.letters);
    int back = -1;
    EXPECT_TRUE(ParseColumnLetters(c.letters, &back));
    EXPECT_EQ(back, c.column);
  }
  // Reading takes either case, skips dollar signs and stops at a digit, so "b7" is column 1. XFE
  // would be 16384, one past the last column, and is refused.
  struct Parse {
    const char* text;
    bool ok;
    int column;
  } parses[] = {{"ab", true, 27}, {"b7", true, 1}, {"$C$", true, 2}, {"abcdefg", false, 0},
                {"", false, 0},   {"12", false, 0}, {"XFE", false, 0}, {"aaaaaa", false, 0}};
  for (const Parse& p : parses) {
    int col = -1;
    EXPECT_EQ(ParseColumnLetters(p.text, &col), p.ok) << p.text;
    if (p.ok) {
      EXPECT_EQ(col, p.column) << p.text;
    }
  }
}

TEST_F(WksServicesTest, ValidatedDoublesFollowTheirRules)
{
  CWnd dialog, edit;
  ASSERT_TRUE(dialog.Create(nullptr, "Test", WS_OVERLAPPED, CRect(0, 0, 200, 100), nullptr, 0));
  ASSERT_TRUE(edit.Create("Edit", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &dialog, 101));
  // The cases spell out the rules: 0 takes any number, 1 and 2 a lower limit with and without the
  // limit itself, 3 to 6 a range with both ends, the low one, the high one or neither, 7 and 8 an
  // upper limit with and without it. Text that is no number gets the message of its rule, as with
  // "x" under rule 6.
  struct Case {
    int rule;
    double low, high;
    const char* text;
    bool ok;
    const char* message;
  } cases[] = {
      {0, 0, 0, "2.5", true, ""},
      {0, 0, 0, "abc", false, "Invalid value"},
      {0, 0, 0, "nan", false, "Invalid value"},
      {0, 0, 0, "1 2", false, "Invalid value"},
      {1, 1, 0, "1", true, ""},
      {1, 1, 0, "0.5", false, "Value must be greater than or equal to 1"},
      {2, 1, 0, "1", false, "Value must be greater than 1"},
      {3, 0, 512, "512", true, ""},
      {3, 0, 512, "512.01", false, "Value must be greater than or equal to 0 and less than or equal to 512"},
      {4, 0, 1, "0", true, ""},
      {4, 0, 1, "1", false, "Value must be greater than or equal to 0 and less than 1"},
      {5, 0, 1, "0", false, "Value must be greater than 0 and less than or equal to 1"},
      {6, 0, 1, "0.5", true, ""},
      {6, 0, 1, "x", false, "Value must be greater than 0 and less than 1"},
      {7, 0, 3, "3", true, ""},
      {7, 0, 3, "4", false, "Value must be less than or equal to 3"},
      {8, 0, 3, "3", false, "Value must be less than 3"},
  };
  for (const Case& c : cases) {
    g_reports.clear();
    dialog.SetDlgItemText(101, c.text);
    // A value no case uses, so the check further down can tell that a refused entry leaves the
    // caller's variable alone.
    double v = -99;
    EXPECT_EQ(GetValidatedDouble(&dialog, 101, &v, c.rule, c.low, c.high), c.ok) << c.rule << " " << c.text;
    if (c.ok) {
      EXPECT_TRUE(g_reports.empty());
      EXPECT_EQ(v, std::strtod(c.text, nullptr));
    } else {
      ASSERT_EQ(g_reports.size(), 1u) << c.rule << " " << c.text;
      EXPECT_EQ(g_reports[0].second, c.message);
      EXPECT_EQ(v, -99);
    }
  }
}

TEST_F(WksServicesTest, Strings)
{
  char text[12] = "abcdef";
  // The result is the position after the inserted text, 2 + 2 = 4. When the text does not fit, as
  // below, it is 0 and the string stays as it was.
  EXPECT_EQ(InsertWksString(text, "XY", 2, sizeof text), 4);
  EXPECT_STREQ(text, "abXYcdef");
  EXPECT_EQ(InsertWksString(text, "0123", 0, sizeof text), 0);  // 12 characters and the zero do not fit
  EXPECT_STREQ(text, "abXYcdef");
  char buf[32];
  EXPECT_TRUE(LoadWksString(19217, buf, sizeof buf));
  EXPECT_STREQ(buf, "Paste");
  // A missing id still fills the buffer, with a text that names the id, so a caller that ignores
  // the result shows something readable.
  EXPECT_FALSE(LoadWksString(19299, buf, sizeof buf));
  EXPECT_STREQ(buf, "Loadstring Failed! ID = 19299 ");
  char small[4];
  // Four bytes hold three characters and the zero. The append then finds no room and changes
  // nothing.
  CopyWksString(small, "abcdef", sizeof small);
  EXPECT_STREQ(small, "abc");
  AppendWksString(small, "z", sizeof small);
  EXPECT_STREQ(small, "abc");
}

TEST_F(WksServicesTest, RegistrySettingsUnderTheLibrarysRoot)
{
  EXPECT_EQ(GetWksRegistryPath("Settings"), "Software\\Veltmark\\wks\\Settings");
  EXPECT_EQ(ReadWksRegistryInt("Settings", "DlgPosLeft", -5), -5);
  ASSERT_TRUE(WriteWksRegistryInt("Settings", "DlgPosLeft", 140));
  ASSERT_TRUE(WriteWksRegistryString("Find", "Val0", "needle"));
  EXPECT_EQ(ReadWksRegistryInt("Settings", "DlgPosLeft", -5), 140);
  EXPECT_EQ(ReadWksRegistryString("Find", "Val0", "none"), "needle");
  // a number is not read as a string, nor a string as a number
  EXPECT_EQ(ReadWksRegistryString("Settings", "DlgPosLeft", "none"), "none");
  EXPECT_EQ(ReadWksRegistryInt("Find", "Val0", 7), 7);
  HKEY key;
  // Opening the key through the plain registry call proves where the values are stored; reading
  // them back with the same helpers would not.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\wks\\Settings", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(WksServicesTest, ColumnBWithB2C3SplitsIntoBAndC2C3)
{
  // Rectangles take columns as x and rows as y, with the far edges excluded. The part of B2:C3
  // inside column B is already covered by the entire column, so just C2:C3 remains beside it.
  WksRegionScope region(MakeRegion({RangeToRect(-1, 1, g_wks.maxRow, 1), RangeToRect(1, 1, 2, 2)}));
  WksRegionScope split(SplitWholeLines(region.Get()));
  ASSERT_NE(split.Get(), nullptr);
  std::vector<RECT> rects = RegionRects(split.Get());
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(std::vector<LONG>({rects[0].left, rects[0].top, rects[0].right, rects[0].bottom}),
            std::vector<LONG>({1, -1, 2, 0}));  // the entire column B
  EXPECT_EQ(std::vector<LONG>({rects[1].left, rects[1].top, rects[1].right, rects[1].bottom}),
            std::vector<LONG>({2, 1, 3, 3}));   // C2:C3
  // rows with a block inside and outside them; the whole sheet swallows every block
  WksRegionScope rows(MakeRegion({RangeToRect(4, -1, 5, g_wks.maxCol), RangeToRect(3, 0, 6, 1)}));
  WksRegionScope rowsSplit(SplitWholeLines(rows.Get()));
  EXPECT_EQ(Cells(RegionRects(rowsSplit.Get())),
            Cells({RECT{-1, 4, 0, 6}, RECT{0, 3, 2, 4}, RECT{0, 6, 2, 7}}));
  WksRegionScope all(MakeRegion({RECT{-1, -1, 0, 0}, RECT{3, 3, 9, 9}}));
  WksRegionScope allSplit(SplitWholeLines(all.Get()));
  EXPECT_EQ(RegionRects(allSplit.Get()).size(), 1u);
}

TEST_F(WksServicesTest, UnionAndDifferenceAgreeWithCellSets)
{
  // A fixed seed gives the same rectangles in each run, so a failing round number can be
  // reproduced. The coordinates stay below 15, which makes overlaps frequent.
  std::mt19937 rng(11);
  for (int round = 0; round < 200; ++round) {
    std::vector<RECT> a, b;
    for (auto* set : {&a, &b})
      for (int i = 0, n = 1 + static_cast<int>(rng() % 4); i < n; ++i) {
        LONG l = static_cast<LONG>(rng() % 10), t = static_cast<LONG>(rng() % 10);
        set->push_back(RECT{l, t, l + 1 + static_cast<LONG>(rng() % 5), t + 1 + static_cast<LONG>(rng() % 5)});
      }
    WksRegionScope ra(MakeRegion(a)), rb(MakeRegion(b));
    WksRegionScope u(CombineRegions(ra.Get(), rb.Get(), WKS_COMBINE_UNION));
    WksRegionScope d(CombineRegions(ra.Get(), rb.Get(), WKS_COMBINE_DIFFERENCE));
    auto ca = Cells(a), cb = Cells(b);
    std::set<std::pair<int, int>> cu = ca, cd;
    cu.insert(cb.begin(), cb.end());
    for (const auto& c : ca)
      if (!cb.count(c))
        cd.insert(c);
    std::vector<RECT> ur = RegionRects(u.Get()), dr = RegionRects(d.Get());
    EXPECT_EQ(Cells(ur), cu) << round;
    EXPECT_EQ(Cells(dr), cd) << round;
    // the pieces do not overlap, and the bound holds them all
    size_t area = 0;
    for (const RECT& r : ur)
      area += static_cast<size_t>((r.right - r.left) * (r.bottom - r.top));
    // The areas add up to the number of distinct cells just when no cell is covered twice.
    EXPECT_EQ(area, cu.size());
    for (const RECT& r : ur) {
      EXPECT_GE(r.left, u.Get()->header.bound.left);
      EXPECT_LE(r.bottom, u.Get()->header.bound.bottom);
    }
  }
  WksRegionScope none1(MakeRegion({})), none2(MakeRegion({}));
  // The mode 3 is refused with a null result and 19000. As this is the one report in the list, the
  // 200 rounds before it made none.
  EXPECT_EQ(CombineRegions(none1.Get(), none2.Get(), 3), nullptr);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, 19000);
  // Left and right are both 3, so there is no width. The region has no rectangles, its bound is
  // zero and its size is the 32 bytes of the header alone.
  WksRegionScope empty(MakeRectRegion(3, 1, 3, 9));
  EXPECT_EQ(empty.Get()->header.count, 0u);
  EXPECT_EQ(empty.Get()->header.bound.right, 0);
  EXPECT_EQ(empty.Get()->header.size, 32u);
}

TEST_F(WksServicesTest, SelectionsAsRangesAndRegions)
{
  HWND s = Sheet(1);
  int r0, c0, r1, c1;
  e.wksSetActiveCell(s, 4, 2);
  ASSERT_TRUE(GetSelectionRange(s, &r0, &c0, &r1, &c1));
  EXPECT_EQ(std::vector<int>({r0, c0, r1, c1}), std::vector<int>({4, 2, 4, 2}));
  ASSERT_TRUE(GetSelectionWithinUsed(s, &r0, &c0, &r1, &c1));
  // On an empty sheet the end is clipped to 0, 0 while the start stays at 4, 2. An end before the
  // start is what a caller sees when nothing lies within the used area.
  EXPECT_EQ(std::vector<int>({r0, c0, r1, c1}), std::vector<int>({4, 2, 0, 0}));  // an empty sheet
  WksRange a{0, 0, 1, 1}, b{5, 5, 6, 6};
  e.wksAddSelection(s, &a);
  e.wksAddSelection(s, &b);
  // Two separate blocks cannot be given as one range, so the call fails and reports 19020.
  EXPECT_FALSE(GetSelectionRange(s, &r0, &c0, &r1, &c1));
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, 19020);
  WksRegionScope both(SelectionRegion(s, 0));
  EXPECT_EQ(Cells(RegionRects(both.Get())).size(), 8u);
  WksRegionScope withActive(SelectionOrActiveCellRegion(s, 1));
  // The two blocks have four cells each; the active cell at row 4, column 2 lies in neither and
  // makes nine.
  EXPECT_EQ(Cells(RegionRects(withActive.Get())).size(), 9u);
  WksRegionScope rows(SelectionOrActiveCellRegion(s, 1 | 2));  // widened to entire rows
  for (const RECT& r : RegionRects(rows.Get()))
    EXPECT_EQ(r.left, -1);
  // entire columns made concrete reach the used rows
  double v = 1;
  e.wksSetCell(s, 9, 3, &v, WKS_NUMBER);
  // The start of -1 becomes row 0 and the end comes down from the last possible row to 9, the last
  // used one. The columns stay as given although the value is in column 3.
  r0 = -1, c0 = 1, r1 = g_wks.maxRow, c1 = 2;
  ASSERT_TRUE(MakeRangeConcrete(s, &r0, &c0, &r1, &c1));
  EXPECT_EQ(std::vector<int>({r0, c0, r1, c1}), std::vector<int>({0, 1, 9, 2}));
  int fr, fc, rows9, cols9;
  GetUsedRangeSize(s, &fr, &fc, &rows9, &cols9);
  EXPECT_EQ(std::vector<int>({fr, fc, rows9, cols9}), std::vector<int>({9, 3, 1, 1}));
}

TEST_F(WksServicesTest, ReadCellIntoBufferTakesLengthPlusOne)
{
  HWND s = Sheet(2);
  for (int length : {99, 100, 101, 300}) {
    std::string text(static_cast<size_t>(length), 'q');
    e.wksSetCell(s, 0, 0, text.c_str(), WKS_TEXT);
    char buffer[100];
    int type = -1;
    void* got = ReadCellIntoBuffer(s, 0, 0, buffer, sizeof buffer, &type);
    ASSERT_NE(got, nullptr) << length;
    EXPECT_EQ(type, WKS_TEXT);
    EXPECT_EQ(std::string(static_cast<char*>(got)), text);
    // The buffer of 100 takes 99 characters and the zero. From 100 characters on the text comes
    // back whole in a block of its own, which the caller must release with WksFree.
    EXPECT_EQ(got == buffer, length < 100) << length;
    if (got != buffer)
      WksFree(got);
  }
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(WksServicesTest, RedrawIsSuspendedForEveryWindowOfTheSheet)
{
  HWND doc = Sheet(3), view = Sheet(4);
  e.wksAttachWindow(doc, view);
  // The view is off before the scope begins. The scope has to bring back the state of each window,
  // since switching both on at its end would lose this one.
  e.wksSetRedraw(view, FALSE);
  {
    WksRedrawSuspendScope scope(doc);
    EXPECT_FALSE(e.wksGetRedraw(doc));
    EXPECT_FALSE(e.wksGetRedraw(view));
  }
  EXPECT_TRUE(e.wksGetRedraw(doc));
  EXPECT_FALSE(e.wksGetRedraw(view));  // what it had before
  std::vector<HWND> sheets = EnumWksSheets();
  EXPECT_NE(std::find(sheets.begin(), sheets.end(), doc), sheets.end());
  // A window attached to a sheet is not listed as a sheet of its own.
  EXPECT_EQ(std::find(sheets.begin(), sheets.end(), view), sheets.end());
}

TEST_F(WksServicesTest, ActionNames)
{
  HWND s = Sheet(5);
  char name[40];
  struct Case {
    int id;
    const char* name;
  } cases[] = {{19214, "Delete"}, {19217, "Paste"}, {19299, "Changes"}};
  // The id given at the start picks the undo name from the string table. 19299 has no string
  // there, so the name falls back to "Changes". The value differs in each round, so there is a
  // real change to undo.
  for (const Case& c : cases) {
    ASSERT_TRUE(BeginWksAction(s, c.id));
    double v = c.id;
    e.wksSetCell(s, 0, 0, &v, WKS_NUMBER);
    e.wksEndAction(s, TRUE);
    ASSERT_TRUE(e.wksGetUndoName(s, name, sizeof name));
    EXPECT_STREQ(name, c.name);
  }
}

namespace {
// A host that says it is not interactive, which makes the library decide about undo without
// putting up a question.
struct Busy : WksHost {
  bool IsInteractive() const override { return false; }
};
}  // namespace

TEST_F(WksServicesTest, UndoMemoryQuestion)
{
  AfxMessageBoxHook old = AfxSetMessageBoxHook(&BoxHook);
  Busy busy;
  struct Case {
    long long memory;
    WksHost* host;
    int answer;
    int result;
    int boxes;
  } cases[] = {
      {1LL << 40, nullptr, IDNO, 1, 0},  // plenty of memory: keep undo
      {4000, &busy, IDNO, 2, 0},         // short, host not interactive: no undo, no question
      {4000, nullptr, IDYES, 2, 1},      // short, asked: Yes goes on without undo
      {4000, nullptr, IDNO, 3, 1},       // No cancels
  };
  for (const Case& c : cases) {
    SetWksAvailableMemoryForTests(c.memory);
    g_wks.host = c.host;
    g_boxAnswer = c.answer;
    g_boxes = 0;
    // The record is built anew for each case, so an answer left by the case before cannot pass for
    // the current one. 2000 is the undo size asked for.
    WksUndoMemoryRecord rec{0, 0, 2000, 0, 0};
    WksNotifyCallback(Sheet(6), WKSN_UNDO_MEMORY, &rec);
    EXPECT_EQ(rec.result, c.result);
    EXPECT_EQ(g_boxes, c.boxes);
    if (c.result == 1) {
      EXPECT_EQ(rec.size, 2000);
    }
  }
  // through the engine: a large delete with short memory and a busy host goes on without undo
  HWND s = Sheet(7);
  // Enough rows that removing ten of them needs more undo memory than the small amount set below.
  for (int r = 0; r < 60000; ++r) {
    double v = r;
    e.wksSetCell(s, r, 0, &v, WKS_NUMBER);
  }
  SetWksAvailableMemoryForTests(4000);
  g_wks.host = &busy;
  g_boxes = 0;
  ASSERT_TRUE(BeginWksAction(s, 19214));
  // -1 as the first column marks entire rows, here rows 0 to 9.
  WksRange rows{0, -1, 9, 0};
  EXPECT_TRUE(e.wksDeleteCells(s, &rows, WKS_DELETE_UP));
  e.wksEndAction(s, TRUE);
  EXPECT_EQ(g_boxes, 0);
  char name[40];
  // The delete went through, but with no undo kept there is no name to return.
  EXPECT_FALSE(e.wksGetUndoName(s, name, sizeof name));
  // Host, memory figure and message box hook are global, so they are put back for the tests that
  // follow.
  g_wks.host = nullptr;
  SetWksAvailableMemoryForTests(0);
  AfxSetMessageBoxHook(old);
}

namespace {
// The Insert dialog of the library, on a base of its own kind.
struct PlacedDialog : CWLDialog {
  explicit PlacedDialog(CWnd* parent) : CWLDialog(19154, parent) {}
};
}  // namespace

TEST_F(WksServicesTest, DialogsAreCentredFirstThenKeepTheirPositionOnScreen)
{
  EnsureProgramDialogs();
  HKEY key;
  // The registry test stores a DlgPosLeft under the same key. Without removing it, the first case
  // would find a saved position and not be centred. The key may be absent when this test runs
  // alone, and then there is nothing to remove.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\wks\\Settings", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteValueA(key, "DlgPosLeft");
    RegDeleteValueA(key, "DlgPosTop");
    RegCloseKey(key);
  }
  CWnd parent;
  ASSERT_TRUE(parent.Create(nullptr, "parent", WS_OVERLAPPED | WS_VISIBLE, CRect(100, 80, 700, 500), nullptr, 0));
  AfxPumpMessages();
  RECT pc;
  parent.GetClientRect(&pc);
  parent.ClientToScreen(&pc);
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    int left, top;  // stored; INT32_MIN: none
    const char* what;
  } cases[] = {{INT32_MIN, INT32_MIN, "centred"}, {50000, 40000, "beyond the screen"}, {-300, -20, "negative"}, {30, 40, "kept"}};
  for (const Case& c : cases) {
    // The first case relies on nothing being stored, so it has to come first: closing the dialog
    // saves a position, which the later cases overwrite with their own.
    if (c.left != INT32_MIN) {
      WriteWksRegistryInt("Settings", "DlgPosLeft", c.left);
      WriteWksRegistryInt("Settings", "DlgPosTop", c.top);
    }
    RECT seen{};
    // The rectangle is taken while the dialog is still open. Without the cancel in the action,
    // DoModal would not return.
    AfxQueueModalAction([&seen](CWnd* dlg) {
      dlg->GetWindowRect(&seen);
      static_cast<CDialog*>(dlg)->OnCancel();  // Cancel stores the position too
    });
    PlacedDialog dialog(&parent);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    int w = seen.right - seen.left, h = seen.bottom - seen.top;
    ASSERT_GT(w, 0);
    if (c.left == INT32_MIN) {
      // Halving whole pixels can lose one, hence the tolerance of 1.
      EXPECT_NEAR(seen.left + w / 2, (pc.left + pc.right) / 2, 1) << c.what;
      EXPECT_NEAR(seen.top + h / 2, (pc.top + pc.bottom) / 2, 1) << c.what;
    } else if (c.left > screenW) {
      // A position beyond the screen is pulled back until the dialog just touches the right and
      // bottom edges.
      EXPECT_EQ(seen.left, screenW - w) << c.what;
      EXPECT_EQ(seen.top, screenH - h) << c.what;
    } else if (c.left < 0) {
      // at the screen's corner (the window system may keep its frame margin)
      EXPECT_GE(seen.left, 0) << c.what;
      EXPECT_GE(seen.top, 0) << c.what;
      EXPECT_LE(seen.left, 4) << c.what;
      EXPECT_LE(seen.top, 4) << c.what;
    } else {
      EXPECT_EQ(seen.left, 30) << c.what;
      EXPECT_EQ(seen.top, 40) << c.what;
    }
    // What gets saved is the position the dialog really had, so a stored 50000 is replaced by the
    // corrected value.
    EXPECT_EQ(ReadWksRegistryInt("Settings", "DlgPosLeft", -1), seen.left) << c.what;
    EXPECT_EQ(ReadWksRegistryInt("Settings", "DlgPosTop", -1), seen.top) << c.what;
  }
}

TEST_F(WksServicesTest, DateTimesAreStoredAsValueAndStatus)
{
  CWksDateTime when(CWksDateTime::Record{35863.5, 7});
  EXPECT_EQ(when.m_status, 1);  // any other status is kept as 1
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    when.Serialize(ar);
    // Closing the archive flushes its buffer; the length of the file is complete only after that.
    ar.Close();
  }
  // Eight bytes of the double and four of the status. The status is stored low byte first, so the
  // 1 is in byte 8 and the next three are 0.
  ASSERT_EQ(file.GetLength(), 12u);
  // Detach hands the memory to the test, which therefore frees it at the end.
  unsigned char* bytes = file.Detach();
  double value;
  std::memcpy(&value, bytes, 8);
  EXPECT_EQ(value, 35863.5);
  EXPECT_EQ(bytes[8], 1);
  EXPECT_EQ(bytes[9] | bytes[10] | bytes[11], 0);
  // an impossible value read back is reported
  double bad = 1e12;
  std::memcpy(bytes, &bad, 8);
  // The stored status is set to 0, so the 1 found after reading must come from the check of the
  // value and not from the file.
  bytes[8] = 0;
  CMemFile in(bytes, 12);
  CArchive ar(&in, CArchive::load);
  CWksDateTime read;
  read.Serialize(ar);
  EXPECT_EQ(read.m_status, 1);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, 19000);
  std::free(bytes);
  // The fraction is the time of day, 13:30:55.7, as a share of 86400 seconds. The tolerance of
  // 1e-9 days is less than a tenth of a millisecond.
  EXPECT_NEAR(WksSampleDateTime().m_date, 35863 + (13 * 3600 + 30 * 60 + 55.7) / 86400.0, 1e-9);
}
