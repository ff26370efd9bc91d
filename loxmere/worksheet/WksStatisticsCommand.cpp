/*
 * Computes statistics for each column of a selected block and delivers them as a table, either in
 * a results window or copied into the worksheet. The command takes the selection, lets a dialog
 * edit a choice record, turns that record into a request and has the column routine fill a
 * separate sheet, which is created for the run and destroyed at its end. Bit positions tie the
 * parts together: a list entry, a calculator item and a flag bit share one index, and table rows
 * follow ascending bit order. The engine action that the command begins must be ended on each way
 * out.
 */
#include "worksheet/WksStatisticsCommand.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/HelpHitTest.h"
#include "afx/Input.h"
#include "afx/ListBoxDraw.h"
#include "afx/Wnd.h"
#include "shell/DialogHelpers.h"
#include "worksheet/WksClipboard.h"
#include "worksheet/WksDialogs.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"
#include "worksheet/WksServices.h"
#include "worksheet/WksSort.h"
#include "worksheet/WksStatistics.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

constexpr DWORD kSheetStyle = 0x30003F;
// Items rounded to the inputs' significant digits
constexpr uint32_t kRoundedBits = WKS_STAT_MEAN | WKS_STAT_MEDIAN | WKS_STAT_FIRST_QUARTILE |
                                  WKS_STAT_THIRD_QUARTILE | WKS_STAT_STANDARD_ERROR | WKS_STAT_CONFIDENCE_95 |
                                  WKS_STAT_CONFIDENCE_99 | WKS_STAT_VARIANCE | WKS_STAT_AVERAGE_DEVIATION |
                                  WKS_STAT_STANDARD_DEVIATION;
// Results left out under population formulas. The dialog greys them, the request drops them and
// the output area does not count them, so all three have to use this one mask.
constexpr uint32_t kNotForPopulation =
    WKS_STAT_STANDARD_ERROR | WKS_STAT_CONFIDENCE_95 | WKS_STAT_CONFIDENCE_99 | WKS_STAT_KS_STATISTIC;

// Goes through scientific notation, where the precision counts the digits after the first one,
// hence digits - 1. With x = 12.3456 and digits = 4 the text is 1.235E+01, which reads back as
// 12.35. A digits value below 1 acts as 1.
double RoundSignificant(double x, int digits)
{
  char text[64];
  std::snprintf(text, sizeof text, "%.*E", std::max(digits - 1, 0), x);
  return std::strtod(text, nullptr);
}

// Looks at the result bits 0..26 only, so the population bit never adds to the count.
int CountBits(uint32_t flags)
{
  int n = 0;
  for (int i = 0; i < kWksStatisticCount; ++i)
    n += (flags >> i) & 1u;
  return n;
}

// An empty or unreadable label cell falls back to a title made from the column letters. A negative
// labelRow means that there is no label row.
std::string ColumnTitle(HWND sheet, int labelRow, int column)
{
  if (labelRow >= 0) {
    int length = E().wksGetCellTextLength(sheet, labelRow, column);
    if (length > 0) {
      // One char more than the length leaves room for the terminator. The string is then cut at
      // its first null, so that the terminator does not become part of the title.
      std::string text(static_cast<size_t>(length) + 1, '\0');
      if (E().wksGetCellText(sheet, labelRow, column, text.data(), length + 1)) {
        text.resize(std::strlen(text.c_str()));
        if (!text.empty())
          return text;
      }
    }
  }
  char letters[16];
  ColumnLetters(column, letters);
  return std::string("Column ") + letters;
}

// The calculator reports units within one column while the display covers the whole block, so the
// units of finished columns are added. After a column of 300 units, unit 50 of the next one is
// reported as 350.
struct ColumnSink : WksSortProgress {
  WksProgress* progress;
  int done = 0;  // units of the columns already done
  bool Step(int counter) override { return StepWksProgress(*progress, done + counter); }
};

}  // namespace

// Sweeps over the columns twice: the first sweep only adds up progress units, the second computes
// and writes. A failure or a stop can leave the results sheet partly filled, so its content counts
// only after a return of true.
bool ComputeWksColumnStatistics(const WksStatisticsRequest& q)
{
  uint32_t flags = q.flags;
  // The digit count is needed for the rounding even when nobody asked for it. It goes into the
  // local flags only; the rows written follow q.flags, so the extra item gets no row.
  if (q.options & 1)
    flags |= WKS_STAT_MAX_SIGNIFICANT_DIGITS;
  WksColumnStatistics calc(q.source, q.firstColumn, q.firstRow, q.lastRow);
  int row = 1;
  // Rows are handed out in ascending bit order, one for each asked bit. With bits 2, 4 and 8 set,
  // their labels land in rows 1, 2 and 3. The value loop below walks the same bits, which is what
  // puts values beside their labels.
  for (int i = 0; i < kWksStatisticCount; ++i)
    if (q.flags & (1u << i)) {
      if (!E().wksSetCell(q.results, row++, 0, calc.Item(i).label, WKS_TEXT))
        return ReportWksEngineError(q.results);
    }
  // Summed in 64 bits because many long columns together can exceed an int; the total is capped
  // when the display is started.
  long long budget = 0;
  for (int c = q.firstColumn; c <= q.lastColumn; ++c) {
    calc.SetColumn(c, q.firstRow, q.lastRow);
    budget += calc.ProgressBudget(flags);
  }
  WksProgress progress;
  if (!InitWksProgress(progress, q.source, 19239, true))
    return false;
  StartWksProgress(progress, static_cast<int>(std::min<long long>(budget, 0x7fffffff)), 200);
  ColumnSink sink;
  sink.progress = &progress;
  calc.SetProgressSink(&sink);
  bool ok = true;
  {
    WksRedrawSuspendScope suspend(q.results);
    int k = 1;
    for (int c = q.firstColumn; c <= q.lastColumn && ok; ++c, ++k) {
      calc.SetColumn(c, q.firstRow, q.lastRow);
      // Taken with the same flags as in the first sweep, so that the units of the finished columns
      // add up to the announced total.
      int units = calc.ProgressBudget(flags);
      if (!calc.Compute(flags)) {
        ok = false;
        break;
      }
      sink.done += units;
      int digits = 0;
      const WksStatisticItem& sig = calc.ItemOfFlag(WKS_STAT_MAX_SIGNIFICANT_DIGITS);
      // One digit more than the inputs show: if the most precise cell shows 3 digits, results are
      // rounded to 4. When the item carries an error, digits stays 0 and the values are written
      // unrounded.
      if ((q.options & 1) && !sig.error)
        digits = static_cast<int>(sig.value) + 1;
      std::string title = ColumnTitle(q.source, q.labelRow, c);
      if (!E().wksSetCell(q.results, 0, k, title.c_str(), WKS_TEXT)) {
        ok = ReportWksEngineError(q.results);
        break;
      }
      int r = 1;
      for (int i = 0; i < kWksStatisticCount && ok; ++i) {
        uint32_t bit = 1u << i;
        if (!(q.flags & bit))
          continue;
        const WksStatisticItem& it = calc.Item(i);
        BOOL written;
        // An error is written as text in place of the number and still uses up its row, which
        // keeps the later values beside their labels.
        if (it.error) {
          written = E().wksSetCell(q.results, r, k, it.error, WKS_TEXT);
        } else {
          double v = it.value;
          // Items outside the mask, such as the sum, the extremes and the skewness, are written as
          // computed.
          if (digits > 0 && (bit & kRoundedBits))
            v = RoundSignificant(v, digits);
          written = E().wksSetCell(q.results, r, k, &v, WKS_NUMBER);
        }
        if (!written)
          ok = ReportWksEngineError(q.results);
        ++r;
      }
    }
  }
  EndWksProgress(progress);
  return ok;
}

// The width is the label column plus one column for each data column: with data in columns 2 to 4
// and destination column 6, the last column is 9. The final mask keeps the population bit out of
// the row count.
void StatisticsOutputArea(const WksStatisticsChoice& ch, int* lastRow, int* lastColumn)
{
  // the rows written: what Population keeps out is not counted
  uint32_t flags = ch.flags;
  if (flags & WKS_STAT_POPULATION)
    flags &= ~kNotForPopulation;
  *lastRow = ch.destRow + (ch.labels ? 1 : 0) + CountBits(flags & 0x07FFFFFFu);
  *lastColumn = ch.destColumn + (ch.lastColumn - ch.firstColumn + 1);
}

// Row numbers are one-based in the text and zero-based in the result, so B12 gives row 11, and the
// number maxRow + 1 is still accepted. Spaces may stand before and among the letters and after the
// number; other text after the number makes the parse fail. The row is stored only on success.
bool ParseWksCellReference(const char* text, int maxRow, int* row, int* column)
{
  std::string t(text ? text : "");
  if (t.size() > 39)
    return false;
  size_t i = 0;
  while (i < t.size() && std::isspace(static_cast<unsigned char>(t[i])))
    ++i;
  std::string letters;
  // Stops after nine letters. A tenth letter is left at the start of the rest, where no number can
  // be read, so the reference is refused.
  while (i < t.size() && letters.size() < 9 && (std::isalpha(static_cast<unsigned char>(t[i])) || t[i] == ' ')) {
    if (t[i] != ' ')
      letters += t[i];
    ++i;
  }
  if (letters.empty() || !ParseColumnLetters(letters.c_str(), column))
    return false;
  std::string rest = t.substr(i);
  char* end = nullptr;
  long number = std::strtol(rest.c_str(), &end, 10);
  if (end == rest.c_str())
    return false;
  while (*end && std::isspace(static_cast<unsigned char>(*end)))
    ++end;
  if (*end || number < 1 || number - 1 > maxRow)
    return false;
  *row = static_cast<int>(number - 1);
  return true;
}

// The choice must already hold its final flags, labels and destination, since the area is worked
// out from them. The limits are the highest valid indexes: an area that ends exactly on maxRow or
// maxColumn passes.
int CheckStatisticsDestination(HWND window, const WksStatisticsChoice& ch)
{
  int lastRow, lastColumn;
  StatisticsOutputArea(ch, &lastRow, &lastColumn);
  if (lastRow > ch.maxRow || lastColumn > ch.maxColumn)
    return 19037;
  bool blank = true;
  int u0, v0, u1, v1;
  if (E().wksGetUsedRange(window, &u0, &v0, &u1, &v1) && u1 >= u0) {
    // Only the overlap of the output area with the used range is searched, and the search ends at
    // the first cell that is not empty. A large area over a small sheet therefore costs little.
    for (int c = std::max(ch.destColumn, v0); c <= std::min(lastColumn, v1) && blank; ++c)
      for (int r = std::max(ch.destRow, u0); r <= std::min(lastRow, u1) && blank; ++r)
        if (E().wksGetCellType(window, r, c) != WKS_EMPTY)
          blank = false;
  }
  if (blank)
    return 0;
  // show the area while the question is asked; the selection comes back
  int count = E().wksGetSelectionCount(window);
  int activeRow = 0, activeCol = 0;
  int s0 = 0, s1 = 0, s2 = 0, s3 = 0;
  // The area is shown only when there is exactly one selection and it could be read, because only
  // then can it be put back. Otherwise the question is asked with the selection left as it is.
  bool restore = count == 1 && E().wksGetActiveCell(window, &activeRow, &activeCol) &&
                 E().wksGetSelection(window, 0, &s0, &s1, &s2, &s3);
  if (restore) {
    WksRange area{ch.destRow, ch.destColumn, lastRow, lastColumn};
    if (!E().wksClearSelection(window) || !E().wksAddSelection(window, &area) ||
        !E().wksSetActiveCell(window, ch.destRow, ch.destColumn) || !E().wksScrollToActiveCell(window)) {
      ReportWksEngineError(window);
      return -1;
    }
  }
  int answer = AfxMessageBox("Destination area is not blank.  Overwrite existing data?", MB_OKCANCEL | MB_ICONEXCLAMATION,
                             19261);
  if (restore) {
    WksRange old{s0, s1, s2, s3};
    E().wksClearSelection(window);
    E().wksAddSelection(window, &old);
    E().wksSetActiveCell(window, activeRow, activeCol);
  }
  return answer == IDOK ? 0 : -1;
}

// Source cell (0, 0) lands on the given corner: with a corner of (4, 6), source cell (2, 1) goes
// to (6, 7). A source without used cells counts as success and changes nothing. After a failure
// the cells already written stay written.
bool CopyWksSheetCells(HWND from, HWND to, int row, int column)
{
  int u0, v0, u1, v1;
  if (!E().wksGetUsedRange(from, &u0, &v0, &u1, &v1) || u1 < u0)
    return true;
  // from the sheet's corner: the results' empty corner cell clears its target
  u0 = std::min(u0, 0);
  v0 = std::min(v0, 0);
  char buffer[128];
  for (int r = u0; r <= u1; ++r)
    for (int c = v0; c <= v1; ++c) {
      int type = 0;
      // The value comes back either in the local buffer or in a block of its own. Such a block is
      // freed once the cell has been set, before the result is tested, so a failed write does not
      // leak it.
      void* value = ReadCellIntoBuffer(from, r, c, buffer, sizeof buffer, &type);
      if (!value)
        return false;
      BOOL ok = E().wksSetCell(to, row + r - u0, column + c - v0, type == WKS_EMPTY ? nullptr : value, type);
      if (value != buffer)
        WksFree(value);
      if (!ok)
        return ReportWksEngineError(to);
    }
  return true;
}

namespace {

// List 102 of the Statistics dialog: each entry has its check box; the
// Space key toggles the selected entry, a click inside an entry's box
// toggles that entry (the dialog decides, through `toggle`), and context
// help names the topic of the entry under the mouse.
class CStatisticsItemList : public CListBox {
 public:
  // Set by the dialog. Without it the list still selects entries but toggles nothing.
  std::function<void(int)> toggle;

  // The check box of an entry: a square as wide as the entry is tall, at
  // its left end.
  static RECT CheckBoxOf(const RECT& entry)
  {
    const int side = entry.bottom - entry.top;
    return RECT{entry.left, entry.top, entry.left + side, entry.bottom};
  }

 protected:
  // Space is used up here when an entry is selected, so the list's default handling does not see
  // it. With no selection it is passed on like other keys.
  void OnKeyDown(UINT key, UINT, UINT)
  {
    if (key == VK_SPACE && GetCurSel() >= 0) {
      if (toggle)
        toggle(GetCurSel());
      return;
    }
    Default();
  }
  // The right and bottom edges of the box are exclusive, as usual for a RECT. Clicks elsewhere on
  // the entry only select it.
  void OnLButtonDown(UINT, POINT point)
  {
    Default();  // the entry is selected as on any list
    BOOL outside = FALSE;
    const int index = static_cast<int>(ItemFromPoint(point, outside));
    RECT entry{};
    if (outside || GetItemRect(index, &entry) == LB_ERR)
      return;
    const RECT box = CheckBoxOf(entry);
    if (point.x >= box.left && point.x < box.right && point.y >= box.top && point.y < box.bottom && toggle)
      toggle(index);
  }
  // Topics follow the entry order: the entry with index 3 gives 19363. A point outside the entries
  // gives 19350.
  LRESULT OnHelpHitTest(WPARAM, LPARAM lParam)
  {
    BOOL outside = FALSE;
    const UINT index = ItemFromPoint(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, outside);
    return outside ? 19350 : 19360 + index;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CStatisticsItemList, CListBox)
ON_WM_KEYDOWN()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_HELPHITTEST, OnHelpHitTest)
END_MESSAGE_MAP()

// Dialog 19161. The list shows one entry per offered statistic, drawn with
// its check box; a double-click anywhere on an entry toggles it too.
class CWksStatisticsDlg : public CWLDialog {
  HWND m_window;

 public:
  // The dialog edits its own copy of the choice. The caller reads m_choice back after OK and drops
  // it after a cancel.
  CWksStatisticsDlg(HWND window, const WksStatisticsChoice& choice, CWnd* parent)
      : CWLDialog(19161, parent), m_window(window), m_choice(choice)
  {
  }
  WksStatisticsChoice m_choice;

  // Bits 0 to 24 are offered; the two significant-digit items, bits 25 and 26, stay out of the
  // list.
  static constexpr int kOffered = 25;

  BOOL OnInitDialog() override
  {
    CWLDialog::OnInitDialog();
    m_list.SubclassDlgItem(102, this);
    m_list.toggle = [this](int index) { Toggle(index); };
    // Entries are added in bit order, and drawing and toggling turn an entry's index straight into
    // its bit, so the list must keep this order.
    for (int i = 0; i < kOffered; ++i)
      m_list.AddString(StatisticLongLabel(1u << i));
    SetListBoxItemDrawer(&m_list, [this](const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas) { DrawEntry(item, canvas); });
    CheckRadioButton(103, 104, (m_choice.flags & WKS_STAT_POPULATION) ? 104 : 103);
    CheckDlgButton(105, m_choice.labels != 0);
    // With two rows, a label row would leave a single row of data, so the box is cleared and
    // disabled.
    if (m_choice.lastRow - m_choice.firstRow + 1 <= 2) {
      CheckDlgButton(105, 0);
      if (CWnd* c = GetDlgItem(105))
        c->EnableWindow(FALSE);
    }
    CheckRadioButton(106, 107, m_choice.copy ? 107 : 106);
    char letters[16];
    ColumnLetters(m_choice.destColumn, letters);
    // Rows are zero-based inside and one-based on screen: destRow 4 is shown as 5.
    SetDlgItemText(109, (std::string(letters) + std::to_string(m_choice.destRow + 1)).c_str());
    EnableDestination();
    return TRUE;
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    int id = LOWORD(wParam), code = HIWORD(wParam);
    // Without a selection the index is -1, which Toggle ignores.
    if (id == 102 && code == LBN_DBLCLK) {
      Toggle(m_list.GetCurSel());
      return TRUE;
    }
    BOOL done = CWLDialog::OnCommand(wParam, lParam);
    // Only the population bit changes. The items it keeps out hold their own bits, so their
    // choices count again when the sample formulas are picked.
    if (id == 103 || id == 104) {
      if (IsDlgButtonChecked(104))
        m_choice.flags |= WKS_STAT_POPULATION;
      else
        m_choice.flags &= ~WKS_STAT_POPULATION;
      m_list.Invalidate();
    }
    if (id == 106 || id == 107)
      EnableDestination();
    return done;
  }

  // Toggles an entry unless Population keeps it out.
  void Toggle(int index)
  {
    // The range test has to come before the shift, which is undefined for a negative index.
    if (index < 0 || index >= kOffered || Disabled(1u << index))
      return;
    m_choice.flags ^= 1u << index;
    m_list.Invalidate();
  }
  bool Disabled(uint32_t bit) const { return (m_choice.flags & WKS_STAT_POPULATION) && (bit & kNotForPopulation); }

  // An entry: the flat, one-colour check box (ticked when the item is
  // chosen), then the item's name; grey, the box inactive, when Population
  // keeps the item out.
  void DrawEntry(const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas) const
  {
    const int index = static_cast<int>(item.itemID);
    if (index < 0 || index >= kOffered)
      return;
    const uint32_t bit = 1u << index;
    const bool selected = (item.itemState & ODS_SELECTED) != 0, grey = Disabled(bit);
    const COLORREF grayText = RGB(128, 128, 128);
    const COLORREF ink = grey ? grayText : AfxGetSysColor(COLOR_WINDOWTEXT);
    canvas.FillSolidRect(item.rcItem, AfxGetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    const RECT square = CStatisticsItemList::CheckBoxOf(item.rcItem);
    const int side = square.right - square.left;
    const int inset = std::max(2, side / 6);
    RECT box{square.left + inset, square.top + inset, square.right - inset, square.bottom - inset};
    // The frame comes from two fills, a square in ink and then one that is a pixel smaller on each
    // side. For an entry 16 pixels tall the inset is 2, the outer box 12 wide and the inside 10.
    canvas.FillSolidRect(box, ink);
    RECT inside{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    canvas.FillSolidRect(inside, grey ? AfxGetSysColor(COLOR_BTNFACE) : AfxGetSysColor(COLOR_WINDOW));
    if (m_choice.flags & bit) {
      // the tick: down from the left to a third of the way, then up to the
      // top right, drawn in small squares
      const int w = inside.right - inside.left, h = inside.bottom - inside.top;
      const int dot = std::max(1, w / 6);
      for (int t = 0; t <= 20; ++t) {
        const double f = t / 20.0;
        double x, y;
        // Coordinates are fractions of the box's inside. The stroke starts at (0.15, 0.50), turns
        // at (0.40, 0.75) and ends at (0.85, 0.20). Both branches give the turning point at f =
        // 0.35, so the line has no gap.
        if (f < 0.35) {
          x = 0.15 + f / 0.35 * 0.25;
          y = 0.50 + f / 0.35 * 0.25;
        } else {
          x = 0.40 + (f - 0.35) / 0.65 * 0.45;
          y = 0.75 - (f - 0.35) / 0.65 * 0.55;
        }
        const int px = inside.left + static_cast<int>(x * w), py = inside.top + static_cast<int>(y * h);
        // Clipping keeps the squares off the right and bottom sides of the frame.
        canvas.FillSolidRect(RECT{px, py, std::min(px + dot, inside.right), std::min(py + dot, inside.bottom)}, ink);
      }
    }
    RECT text{square.right + 2, item.rcItem.top, item.rcItem.right, item.rcItem.bottom};
    canvas.DrawTextLine(StatisticLongLabel(bit), text,
                        grey ? grayText : AfxGetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  }

  // The labels setting and the parsed cell go into the choice before the destination check, which
  // works from them. The cell text is read only when copying is chosen, and a failed parse or
  // check leaves the dialog open.
  void OnOK() override
  {
    m_choice.copy = IsDlgButtonChecked(107) != 0;
    m_choice.labels = IsDlgButtonChecked(105) != 0;
    if (m_choice.copy) {
      char text[64] = "";
      GetDlgItemText(109, text, sizeof text);
      int row, column;
      if (std::strlen(text) > 39 || !ParseWksCellReference(text, m_choice.maxRow, &row, &column)) {
        ReportWksDialogError(this, 109, 19038);
        return;
      }
      m_choice.destRow = row;
      m_choice.destColumn = column;
      int check = CheckStatisticsDestination(m_window, m_choice);
      if (check) {
        // A positive result is a message to report at the field. With -1 the user has already
        // answered the question or been shown an error, so only the focus moves.
        if (check > 0)
          ReportWksDialogError(this, 109, check);
        else if (CWnd* c = GetDlgItem(109))
          c->SetFocus();
        return;
      }
    }
    CWLDialog::OnOK();
  }

 private:
  CStatisticsItemList m_list;
  void EnableDestination()
  {
    bool on = IsDlgButtonChecked(107) != 0;
    for (int id : {108, 109})
      if (CWnd* c = GetDlgItem(id))
        c->EnableWindow(on);
  }
};

// Dialog 19162: a grid with a copy of the results.
class CWksStatisticsResultsDlg : public CWLDialog {
 public:
  CWksStatisticsResultsDlg(HWND results, CWnd* parent) : CWLDialog(19162, parent), m_results(results) {}
  // The engine releases the window while its handle is still valid, hence before DestroyWindow.
  // The command keeps the same order for its results sheet.
  ~CWksStatisticsResultsDlg() override
  {
    if (m_grid.GetSafeHwnd()) {
      E().wksReleaseWindow(m_grid.GetSafeHwnd());
      m_grid.DestroyWindow();
    }
  }
  BOOL OnInitDialog() override
  {
    CWLDialog::OnInitDialog();
    CRect rect(0, 0, 480, 300);
    if (CWnd* place = GetDlgItem(100)) {
      place->GetWindowRect(&rect);
      ScreenToClient(&rect);
      place->DestroyWindow();  // the grid takes its place and id
    }
    if (m_grid.CreateEx(0, "VKWorksheet", "", kSheetStyle | WS_CHILD | WS_VISIBLE, rect, this, 100)) {
      HWND g = m_grid.GetSafeHwnd();
      CopyWksSheetCells(m_results, g, 0, 0);
      E().wksSetDefaultColumnWidth(g, 0);
      E().wksSetDefaultRowHeight(g, 0);
      int u0, v0, u1 = 0, v1 = 0;
      E().wksGetUsedRange(g, &u0, &v0, &u1, &v1);
      for (int r = 0; r <= u1 + 1; ++r)
        E().wksSetRowHeight(g, r, 240);
      // Widths are given in characters and converted: 20 for the label column, 8 for the others.
      int character = CharactersToTwips(1);
      for (int c = 0; c <= v1 + 1; ++c)
        E().wksSetColumnWidth(g, c, (c == 0 ? 20 : 8) * character);
    }
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (LOWORD(wParam) == 101 && HIWORD(wParam) == BN_CLICKED) {
      CopyResults();
      return TRUE;
    }
    return CWLDialog::OnCommand(wParam, lParam);
  }
  // With nothing selected, the whole used range is selected first, and it stays selected
  // afterwards. If no used range can be read, cell (0, 0) is taken.
  void CopyResults()
  {
    HWND g = m_grid.GetSafeHwnd();
    if (!g)
      return;
    if (E().wksGetSelectionCount(g) == 0) {
      int u0 = 0, v0 = 0, u1 = 0, v1 = 0;
      if (!E().wksGetUsedRange(g, &u0, &v0, &u1, &v1))
        u0 = v0 = u1 = v1 = 0;
      WksRange all{u0, v0, u1, v1};
      E().wksAddSelection(g, &all);
    }
    CopyWksSelection(g, GetSafeHwnd());
  }
  HWND Grid() const { return m_grid.GetSafeHwnd(); }

 private:
  HWND m_results;
  CWnd m_grid;
};

}  // namespace

// Returns true only after the table has been copied into the worksheet. Showing it in the results
// window returns false, since the worksheet's cells are then left as they were.
bool WksStatisticsCommand(HWND window, CWnd* parent)
{
  BeginWksAction(window, 19221);
  bool success = false;
  int r0, c0, r1, c1;
  if (!GetSelectionWithinUsed(window, &r0, &c0, &r1, &c1)) {
    E().wksEndAction(window, FALSE);
    return false;
  }
  if (r1 - r0 + 1 < 2 || c1 < c0) {
    WKS_PLACE("Statistics");
    ReportWksError(WKS_REPORT_WARNING, 19035);
    E().wksEndAction(window, FALSE);
    return false;
  }
  WksStatisticsChoice ch;
  ch.sheet = window;
  ch.flags = g_wks.statisticsChoices;
  // Labels are proposed when the first selected row is all text; the dialog can override this.
  ch.labels = RowIsAllText(window, r0, c0, c1);
  ch.copy = 0;
  ch.destRow = r0;
  // Leaves one column free between the block and the proposed table: data ending in column 3 gives
  // column 5.
  ch.destColumn = c1 + 2;
  ch.maxRow = g_wks.maxRow;
  ch.maxColumn = g_wks.maxCol;
  ch.firstRow = r0;
  ch.firstColumn = c0;
  ch.lastRow = r1;
  ch.lastColumn = c1;
  EnsureProgramDialogs();
  CWksStatisticsDlg dlg(window, ch, parent);
  if (dlg.DoModal() != IDOK) {
    E().wksEndAction(window, FALSE);
    return false;
  }
  ch = dlg.m_choice;
  // Remembered only after OK, and with the bits that Population keeps out still set. The request
  // gets the masked copy instead.
  g_wks.statisticsChoices = ch.flags;
  WksStatisticsRequest q;
  q.source = window;
  q.flags = ch.flags;
  if (q.flags & WKS_STAT_POPULATION)
    q.flags &= ~kNotForPopulation;
  q.firstRow = r0;
  q.firstColumn = c0;
  q.lastRow = r1;
  q.lastColumn = c1;
  // The label row is taken out of the data: a block starting at row 0 has its titles in row 0 and
  // its numbers from row 1. Otherwise labelRow keeps its default of -1.
  if (ch.labels) {
    q.labelRow = r0;
    q.firstRow = r0 + 1;
  }
  q.options = 1;
  CWnd results;
  // Created without a parent and without the visible style. It has to outlive both the
  // notification and the results dialog, which are given its handle.
  if (!results.CreateEx(0, "VKWorksheet", "", kSheetStyle, CRect(0, 0, 100, 100), nullptr, 0)) {
    WKS_PLACE("Statistics");
    ReportWksError(WKS_REPORT_ERROR, 19001);
    E().wksEndAction(window, FALSE);
    return false;
  }
  q.results = results.GetSafeHwnd();
  if (ComputeWksColumnStatistics(q)) {
    SendWksNotification(window, WKSN_STATISTICS, &q);
    if (ch.copy) {
      if (CopyWksSheetCells(q.results, window, ch.destRow, ch.destColumn)) {
        int lastRow, lastColumn;
        // This is the same area the dialog checked before overwriting; it is now selected and
        // reported as changed.
        StatisticsOutputArea(ch, &lastRow, &lastColumn);
        WksRange area{ch.destRow, ch.destColumn, lastRow, lastColumn};
        E().wksClearSelection(window);
        E().wksAddSelection(window, &area);
        E().wksSetActiveCell(window, ch.destRow, ch.destColumn);
        E().wksScrollToActiveCell(window);
        int32_t changed[4] = {ch.destRow, ch.destColumn, lastRow, lastColumn};
        SendWksNotification(window, WKSN_CELLS_CHANGED, changed);
        success = true;
      }
    } else {
      CWksStatisticsResultsDlg shown(q.results, parent);
      shown.DoModal();
    }
  }
  E().wksReleaseWindow(q.results);
  results.DestroyWindow();
  E().wksEndAction(window, success);
  return success;
}
