/*
 * Runs a worksheet transform from end to end, either asked for through a dialog or called directly
 * with an equation and a span. The dialog reads the span and equation and parses them itself, so
 * on OK it hands back a transform that is ready to run; the command then stores the choices, runs
 * the span and shows the log of failures. Both entry points share the same parse loop and the same
 * run loop. Spans are zero-based and inclusive throughout and become 1-based numbers or column
 * letters only in the dialog's fields.
 */
#include "worksheet/WksTransformCommand.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "afx/Wnd.h"
#include "shell/DialogHelpers.h"
#include "win/files.h"
#include "win/memory.h"
#include "worksheet/WksDialogs.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksServices.h"
#include "worksheet/WksTransform.h"
#include "zadeva/General.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

// Bounds the whole history block, terminators included: entries are NUL-terminated, newest first,
// and an empty entry ends the block.
constexpr size_t kHistorySize = 500;
// Characters without the terminator, so buffers and size arguments use this plus one.
constexpr int kEquationSize = 256;

// The order must match the WKS_TRANSFORM_ values, because the combo box position is used directly
// as the mode.
const char* const kModeTexts[] = {"Column variables (e.g., C = A + B)", "Row variables (e.g., _3 = _1 + _2)",
                                  "Cell variables (e.g., C3 = A1 + B2)"};

}  // namespace

// One memory shared by all sheets for the life of the process. Callers get a reference and write
// through it.
WksTransformMemory& RememberedTransform()
{
  static WksTransformMemory memory;
  return memory;
}

// Puts the equation at the front and rebuilds the block behind it, dropping an older copy of the
// same text and whatever no longer fits. A null or empty equation leaves the history unchanged.
void AddTransformHistory(std::string& history, const char* equation)
{
  std::vector<std::string> old = TransformHistoryEntries(history);
  std::string out;
  std::string first = equation ? equation : "";
  if (first.empty())
    return;
  // Leaves room for the entry's own NUL and the closing one: 497 characters plus 2 make 499.
  // Cutting before the loop means the duplicate test compares the text as it will be stored.
  if (first.size() + 2 > kHistorySize - 1)
    first.resize(kHistorySize - 3);
  out += first;
  out += '\0';
  for (const std::string& e : old) {
    if (e == first)
      continue;
    if (out.size() + e.size() + 1 + 1 > kHistorySize - 1)
      break;  // the total stays below 499 bytes
    out += e;
    out += '\0';
  }
  // The empty entry that ends the list; the size checks above already counted this byte.
  out += '\0';
  history = out;
}

// Splits the block at its NULs, so "A\0B\0\0" gives "A" and "B". Reading stops at the first empty
// entry or at the end of the string, and a last entry without a terminator is still taken.
std::vector<std::string> TransformHistoryEntries(const std::string& history)
{
  std::vector<std::string> out;
  size_t p = 0;
  while (p < history.size() && history[p]) {
    size_t end = history.find('\0', p);
    if (end == std::string::npos)
      end = history.size();
    out.push_back(history.substr(p, end - p));
    p = end + 1;
  }
  return out;
}

// Starts from the remembered span and replaces it with the rows of the first selection block, if
// there is one.
void InitialTransformSpan(HWND sheet, int* first, int* last)
{
  const WksTransformMemory& m = RememberedTransform();
  *first = m.first;
  *last = m.last;
  int r0, c0, r1, c1;
  if (E().wksGetSelectionCount(sheet) > 0 && E().wksGetSelection(sheet, 0, &r0, &c0, &r1, &c1)) {
    int u0 = 0, v0 = 0, u1 = -1, v1 = -1;
    // A negative first row stands for a selection without row limits, so it becomes every row of
    // the sheet before it is clipped below.
    if (r0 < 0) {
      r0 = 0;
      r1 = g_wks.maxRow;
    }
    // Clips the end to the used rows: rows 5 to 20 with data down to 9 give 5 to 9. A selection
    // that starts below the data, say 12 to 20, is clipped to 9 and then raised to 12 by the max,
    // leaving one row rather than a reversed span.
    if (E().wksGetUsedRange(sheet, &u0, &v0, &u1, &v1) && u1 >= 0)
      r1 = std::min(r1, u1);
    *first = r0;
    *last = std::max(r1, r0);
  }
}

// Evaluates index by index until the span is done, an engine error was reported or the progress
// step asks to stop; the last two return false. Cells already written stay written. In cell mode
// first and last are ignored.
bool RunTransform(WksTransformRun& run, HWND sheet, int first, int last)
{
  WksProgress progress;
  if (!InitWksProgress(progress, sheet, 19240, true))
    return false;
  StartWksProgress(progress, last - first + 1, 200);
  E().wksGetLastError(sheet);
  bool ok = true;
  const WksTransform& t = run.transform;
  {
    // The scope ends after the change notification and before the progress is closed, so the
    // notification goes out while redrawing is still suspended.
    WksRedrawSuspendScope suspend(sheet);
    if (t.mode == WKS_TRANSFORM_CELLS) {
      ok = EvaluateTransformAt(run, t.variables[0].row);
    } else {
      for (int i = first; i <= last && ok; ++i) {
        ok = EvaluateTransformAt(run, i);
        if (ok && !StepWksProgress(progress, i - first + 1))
          ok = false;
      }
    }
    // First row, first column, last row, last column of the destination. It is sent even after an
    // early stop, because part of the span may have been written, and it then still names the
    // whole span.
    int32_t range[4];
    if (t.mode == WKS_TRANSFORM_COLUMNS) {
      int32_t r[4] = {first, run.destination, last, run.destination};
      std::memcpy(range, r, sizeof r);
    } else if (t.mode == WKS_TRANSFORM_ROWS) {
      int32_t r[4] = {run.destination, first, run.destination, last};
      std::memcpy(range, r, sizeof r);
    } else {
      int32_t r[4] = {t.variables[0].row, t.variables[0].column, t.variables[0].row, t.variables[0].column};
      std::memcpy(range, r, sizeof r);
    }
    SendWksNotification(sheet, WKSN_CELLS_CHANGED, range);
  }
  EndWksProgress(progress);
  return ok;
}

namespace {

// Parses for the indices of the span until one parse succeeds.
bool ParseForSpan(WksTransform& t, HWND sheet, const char* equation, int first, int last)
{
  if (t.mode == WKS_TRANSFORM_CELLS)
    return ParseTransform(t, sheet, 0, equation);
  for (int i = first; i <= last; ++i) {
    t.DestroyExpression();
    if (ParseTransform(t, sheet, i, equation))
      return true;
    if (t.message.empty() || !g_wks.davere2)
      return false;  // the cell types cannot change the outcome
  }
  return false;
}

}  // namespace

// Runs a transform without the dialog. Parse failures are reported only if they left a message,
// and the run's log is dropped with the run. The transform is declared before the run because the
// run holds a reference to it.
bool TransformWksRange(HWND sheet, const char* equation, int mode, int first, int last, bool treatEmptyAsZero)
{
  WksTransform t(mode);
  if (!ParseForSpan(t, sheet, equation, first, last)) {
    if (!t.message.empty()) {
      WKS_PLACE("Transform");
      ReportWksError(WKS_REPORT_WARNING, 19050, t.message.c_str());
    }
    return false;
  }
  WksTransformRun run(sheet, t, treatEmptyAsZero);
  if (!run.Ready())
    return false;
  return RunTransform(run, sheet, first, last);
}

namespace {

// Dialog 19165: the error log.
class CTransformErrorsDlg : public CWLDialog {
 public:
  CTransformErrorsDlg(const std::string& log, CWnd* parent) : CWLDialog(19165, parent), m_log(log) {}
  BOOL OnInitDialog() override
  {
    CWLDialog::OnInitDialog();
    SetDlgItemText(101, m_log.c_str());
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (LOWORD(wParam) == 100 && HIWORD(wParam) == BN_CLICKED) {
      CopyLog();
      return TRUE;
    }
    return CWLDialog::OnCommand(wParam, lParam);
  }
  // Puts the log on the clipboard as text, including the NUL that CF_TEXT requires.
  void CopyLog()
  {
    if (OpenClipboard(GetSafeHwnd())) {
      EmptyClipboard();
      HANDLE block = GlobalAlloc(GMEM_MOVEABLE, m_log.size() + 1);
      if (block) {
        std::memcpy(GlobalLock(block), m_log.c_str(), m_log.size() + 1);
        GlobalUnlock(block);
        // After a successful call the system owns the block, so it must not be freed here.
        SetClipboardData(CF_TEXT, block);
      }
      CloseClipboard();
    }
    // Focus moves away first, since disabling the focused button would leave the dialog without
    // keyboard input.
    if (CWnd* close = GetDlgItem(IDOK))
      close->SetFocus();
    if (CWnd* copy = GetDlgItem(100))
      copy->EnableWindow(FALSE);
  }

 private:
  std::string m_log;
};

// List 200 of a dialog: the functions by their text (the name in capitals
// and the argument pattern, cut to 20 characters), sorted, each with its
// place in the list for the description; the first one shown.
void ShowFunctionEntry(CWnd* dlg, const WksFunctionList& functions)
{
  auto* list = static_cast<CListBox*>(dlg->GetDlgItem(200));
  int sel = list ? list->GetCurSel() : -1;
  if (sel < 0)
    return;
  CString text;
  list->GetText(sel, text);
  dlg->SetDlgItemText(201, text);
  // The item data holds the index into functions; the list position differs from it because the
  // list is sorted.
  dlg->SetDlgItemText(202, functions.Description(static_cast<int>(list->GetItemData(sel))));
}

void FillFunctionList(CWnd* dlg, const WksFunctionList& functions)
{
  auto* list = static_cast<CListBox*>(dlg->GetDlgItem(200));
  if (!list)
    return;
  std::vector<std::pair<std::string, int>> entries;
  for (int i = 0; i < functions.Count(); ++i) {
    std::string text = std::string(functions.Name(i));
    for (char& c : text)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Only the name is capitalised; the pattern keeps its case.
    text += functions.ArgumentPattern(i);
    if (text.size() > 20)
      text.resize(20);
    entries.emplace_back(text, i);
  }
  std::sort(entries.begin(), entries.end());
  list->ResetContent();
  for (const auto& [text, index] : entries) {
    // Uses the position AddString returns, so the data lands on the right item even if the list
    // box does its own sorting.
    int at = list->AddString(text.c_str());
    list->SetItemData(at, static_cast<DWORD_PTR>(index));
  }
  list->SetCurSel(0);
  // SetCurSel sends no LBN_SELCHANGE, so the description has to be filled explicitly.
  ShowFunctionEntry(dlg, functions);
}

// The Functions dialog (19164): the chosen entry's text, cut to the size.
class CFunctionsDlg : public CWLDialog {
 public:
  CFunctionsDlg(size_t size, CWnd* parent) : CWLDialog(19164, parent), m_size(size), m_functions(true) {}
  BOOL OnInitDialog() override
  {
    CWLDialog::OnInitDialog();
    FillFunctionList(this, m_functions);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == 200 && code == LBN_SELCHANGE) {
      ShowFunctionEntry(this, m_functions);
      return TRUE;
    }
    if (id == 200 && code == LBN_DBLCLK) {
      OnOK();
      return TRUE;
    }
    return CWLDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override
  {
    auto* list = static_cast<CListBox*>(GetDlgItem(200));
    const int sel = list ? list->GetCurSel() : -1;
    if (sel < 0)
      return;
    CString text;
    list->GetText(sel, text);
    m_text = std::string(text.c_str()).substr(0, m_size);
    CWLDialog::OnOK();
  }
  std::string m_text;

 private:
  size_t m_size;
  WksFunctionList m_functions;
};

// Dialog 19173 with the function list inside (shown by "Functions >>").
class CTransformDlg : public CWLDialog {
  HWND m_sheet;

 public:
  CTransformDlg(int variant, HWND sheet, int mode, int first, int last, bool treatEmpty, const std::string& equation,
                CWnd* parent)
      : CWLDialog(variant == 1 ? 19163 : 19173, parent),
        m_sheet(sheet),
        m_variant(variant),
        m_mode(mode),
        m_first(first),
        m_last(last),
        m_treatEmpty(treatEmpty),
        m_equation(equation),
        m_functions(true),
        m_transform(std::make_unique<WksTransform>(mode))
  {
  }
  int m_variant;
  int m_mode, m_first, m_last;
  bool m_treatEmpty;
  std::string m_equation;
  WksFunctionList m_functions;
  std::unique_ptr<WksTransform> m_transform;
  bool m_expanded = false;

  BOOL OnInitDialog() override
  {
    CWLDialog::OnInitDialog();
    if (CComboBox* modes = m_variant == 3 ? Combo(303) : nullptr) {
      for (const char* t : kModeTexts)
        modes->AddString(t);
      modes->SetCurSel(m_mode);
    }
    if (CComboBox* eq = Combo(100)) {
      for (const std::string& e : TransformHistoryEntries(g_wks.transformHistory))
        eq->AddString(e.c_str());
      // Matches the buffer in OnOK, so typed text is not cut when it is read back.
      eq->LimitText(kEquationSize);
    }
    SetDlgItemText(100, m_equation.c_str());
    CheckDlgButton(300, m_treatEmpty);
    ShowSpan();
    if (m_variant == 3)
      FillFunctions();
    else
      SetDlgItemText(103, "&Functions...");
    if (m_variant != 1)
      Expand(false);
    return TRUE;
  }

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == 103 && code == BN_CLICKED) {
      if (m_variant == 3) {
        Expand(!m_expanded);
      } else {
        // the separate Functions dialog
        CFunctionsDlg functions(m_variant == 1 ? 28 : 19, this);
        if (functions.DoModal() == IDOK)
          InsertText((m_variant == 1 ? " " : "") + functions.m_text);
      }
      return TRUE;
    }
    if ((id == 301 && code == BN_CLICKED) || (id == 200 && code == LBN_DBLCLK)) {
      InsertSelectedFunction();
      return TRUE;
    }
    if (id == 200 && code == LBN_SELCHANGE) {
      ShowFunction();
      return TRUE;
    }
    if (id == 303 && code == CBN_SELCHANGE) {
      ChangeMode(Combo(303)->GetCurSel());
      return TRUE;
    }
    return CWLDialog::OnCommand(wParam, lParam);
  }

  // Carries the span over to the new notation. A position of -1 (no selection) and an unchanged
  // mode are ignored.
  void ChangeMode(int mode)
  {
    if (mode < 0 || mode > 2 || mode == m_mode)
      return;
    int first = m_first, last = m_last;
    // Must run before m_mode changes, because the fields are still written in the old mode's
    // notation. Locals are used since a failed read may already have overwritten its output. In
    // cell mode the fields are disabled and the stored span is kept.
    if (m_mode != WKS_TRANSFORM_CELLS && ReadSpan(&first, &last, false)) {
      m_first = first;
      m_last = last;
    }
    m_mode = mode;
    ShowSpan();
  }

  // Closes the dialog only once the span is in order and the equation parses; otherwise the focus
  // or an error points to the field and the user can go on editing.
  void OnOK() override
  {
    int first, last;
    if (m_mode != WKS_TRANSFORM_CELLS) {
      if (!ReadSpan(&first, &last, true))
        return;
      if (last < first) {
        const char* what = m_mode == WKS_TRANSFORM_ROWS ? "column" : "row";
        ReportWksDialogError(this, 102, 19040, what, what);
        return;
      }
      m_first = first;
      m_last = last;
    }
    char text[kEquationSize + 1] = "";
    GetDlgItemText(100, text, sizeof text);
    m_equation = text;
    // A fresh transform for each attempt, so nothing of a failed parse or an earlier mode carries
    // over.
    m_transform = std::make_unique<WksTransform>(m_mode);
    if (!ParseForSpan(*m_transform, m_sheet, text, m_first, m_last)) {
      if (!m_transform->message.empty())
        ReportWksDialogError(this, 100, 19050, m_transform->message.c_str());
      else if (CWnd* c = GetDlgItem(100))
        c->SetFocus();
      return;
    }
    // Variant 1 does not read the check box and returns the value it was given.
    if (m_variant != 1)
      m_treatEmpty = IsDlgButtonChecked(300) != 0;
    CWLDialog::OnOK();
  }

  // The span fields in the mode's notation.
  void ShowSpan()
  {
    bool rows = m_mode == WKS_TRANSFORM_ROWS, cells = m_mode == WKS_TRANSFORM_CELLS;
    if (m_variant == 3) {
      SetDlgItemText(104, rows ? "Fi&rst col" : "Fi&rst row");
      SetDlgItemText(105, rows ? "&Last col" : "&Last row");
    }
    for (int id : {101, 102, 104, 105})
      if (CWnd* c = GetDlgItem(id))
        c->EnableWindow(!cells);
    auto show = [&](int id, int index) {
      if (rows) {
        char letters[16];
        ColumnLetters(index, letters);
        SetDlgItemText(id, letters);
      } else {
        SetDlgItemText(id, std::to_string(index + 1).c_str());
      }
    };
    show(101, m_first);
    show(102, m_last);
  }

 private:
  CComboBox* Combo(int id) { return static_cast<CComboBox*>(GetDlgItem(id)); }
  CListBox* List() { return static_cast<CListBox*>(GetDlgItem(200)); }

  // Turns a 1-based field into a zero-based index, "12" giving 11, and checks it against the
  // sheet's limit. *index may be written even when the result is false, so use it only on success.
  bool ReadField(int id, int* index, bool report)
  {
    char text[16] = "";
    GetDlgItemText(id, text, sizeof text);
    std::string t(text);
    if (t.size() > 10)
      t.resize(10);
    bool ok = false;
    // Columns may be given as a number or as letters; text that is not wholly a number goes to the
    // letter parser.
    if (m_mode == WKS_TRANSFORM_ROWS) {
      char* end = nullptr;
      long v = std::strtol(t.c_str(), &end, 10);
      if (end != t.c_str() && *end == '\0') {
        ok = v >= 1 && v - 1 <= g_wks.maxCol;
        *index = static_cast<int>(v - 1);
      } else {
        ok = ParseColumnLetters(t.c_str(), index);
      }
    } else {
      char* end = nullptr;
      long v = std::strtol(t.c_str(), &end, 10);
      // Blanks after a row number are accepted; anything else after it makes the field invalid.
      while (end && *end == ' ')
        ++end;
      ok = end != t.c_str() && end && *end == '\0' && v >= 1 && v - 1 <= g_wks.maxRow;
      *index = static_cast<int>(v - 1);
    }
    if (!ok && report)
      ReportWksDialogError(this, id, 19026, 0.0, static_cast<double>(g_wks.maxRow + 1));
    return ok;
  }
  bool ReadSpan(int* first, int* last, bool report)
  {
    return ReadField(101, first, report) && ReadField(102, last, report);
  }

  void FillFunctions() { FillFunctionList(this, m_functions); }
  void ShowFunction() { ShowFunctionEntry(this, m_functions); }
  void InsertSelectedFunction()
  {
    CListBox* list = List();
    int sel = list ? list->GetCurSel() : -1;
    if (sel < 0)
      return;
    CString entry;
    list->GetText(sel, entry);
    InsertText(" " + std::string(static_cast<const char*>(entry)));
  }
  // The function text goes in at the equation's caret (kept by its edit
  // field while the focus is elsewhere); then the box has the focus with
  // the inserted call's argument placeholder, between its last "(" and its
  // last ")", selected, so that typing replaces it.
  void InsertText(const std::string& inserted)
  {
    CComboBox* box = Combo(100);
    if (!box)
      return;
    const int caret = LOWORD(box->GetEditSel());
    const int at = InsertIntoEditText(box, inserted.c_str(), caret, kEquationSize + 1);
    // Focus comes before the selection is set, because a combo box may select all its text on
    // gaining focus and would undo it.
    box->SetFocus();
    if (at == caret && !inserted.empty())
      return;  // it did not fit: the text stays as it was
    // With the caret at 4 in "C = ", inserting the 9 characters " SUM(x,y)" ends at 13, so start
    // is 4. The brackets are at 4 and 8 of the insert, which selects 9 to 12, the "x,y". With
    // empty brackets the caret lands between them.
    const int start = at - static_cast<int>(inserted.size());
    const size_t open = inserted.rfind('('), close = inserted.rfind(')');
    if (open != std::string::npos && close != std::string::npos && open < close)
      box->SetEditSel(start + static_cast<int>(open) + 1, start + static_cast<int>(close));
    else
      box->SetEditSel(at, at);
  }
  void Expand(bool expand)
  {
    m_expanded = expand;
    ExpandDialog(this, 302, expand);
    if (m_variant == 3)
      SetDlgItemText(103, expand ? "&Functions <<" : "&Functions >>");
  }
};

}  // namespace

namespace {
int g_variant = 0;  // read the first time the command runs
}  // namespace

// Makes the next query read the setting again.
void ResetWksTransformDialogVariant() { g_variant = 0; }

// Reads the setting once and keeps it; 0 marks it as unread. Without an ini file, without the key
// or with a value outside 1 to 3 the result is 3.
int WksTransformDialogVariant()
{
  int& variant = g_variant;
  if (!variant) {
    variant = g_wks.iniFile.empty() ? 3
                                    : static_cast<int>(GetPrivateProfileIntA("Worksheet", "TransformDialog", 3,
                                                                               g_wks.iniFile.c_str()));
    if (variant < 1 || variant > 3)
      variant = 3;
  }
  return variant;
}

// Wraps dialog and run in one sheet action. Every path after BeginWksAction must reach
// wksEndAction, which is told whether the run succeeded.
bool WksTransformCommand(HWND sheet, CWnd* parent)
{
  BeginWksAction(sheet, 19222);
  WksTransformMemory& memory = RememberedTransform();
  int first, last;
  InitialTransformSpan(sheet, &first, &last);
  std::vector<std::string> history = TransformHistoryEntries(g_wks.transformHistory);
  std::string equation = history.empty() ? "C = A + B" : history.front();
  EnsureProgramDialogs();
  CTransformDlg dlg(WksTransformDialogVariant(), sheet, memory.mode, first, last, g_wks.transformFlag != 0, equation, parent);
  if (dlg.DoModal() != IDOK) {
    E().wksEndAction(sheet, FALSE);
    return false;
  }
  // Stored before the run, so the input is offered again even if the run fails or is stopped.
  memory.mode = dlg.m_mode;
  memory.first = dlg.m_first;
  memory.last = dlg.m_last;
  memory.treatEmpty = dlg.m_treatEmpty;
  g_wks.transformFlag = dlg.m_treatEmpty ? 1 : 0;
  AddTransformHistory(g_wks.transformHistory, dlg.m_equation.c_str());
  bool ok = false;
  {
    // The run borrows the dialog's transform, so dlg must outlive this block; the block also
    // destroys the run before the action ends.
    WksTransformRun run(sheet, *dlg.m_transform, dlg.m_treatEmpty);
    ok = run.Ready() && RunTransform(run, sheet, dlg.m_first, dlg.m_last);
    if (ok) {
      // A run can succeed and still have log entries: failures at single indices are logged
      // without stopping it.
      if (!run.log.empty()) {
        CTransformErrorsDlg errors(run.log, parent);
        errors.DoModal();
      }
      bool cells = dlg.m_mode == WKS_TRANSFORM_CELLS;
      int row = dlg.m_transform->variables[0].row;
      // Cell mode reports the destination's row as both ends. The equation pointer belongs to dlg
      // and is valid only while dlg exists.
      WksTransformNote note{dlg.m_mode, cells ? row : dlg.m_first, cells ? row : dlg.m_last, dlg.m_equation.c_str(),
                            dlg.m_treatEmpty ? 1 : 0};
      SendWksNotification(sheet, WKSN_TRANSFORMED, &note);
    }
  }
  E().wksEndAction(sheet, ok);
  return ok;
}
