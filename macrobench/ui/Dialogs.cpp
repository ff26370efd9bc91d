/*
 * Builds the macro editor's modal dialogs from text templates and moves data between their
 * controls and plain member fields. A caller registers the templates, fills the members, calls
 * DoModal and reads the members back when the result calls for it. Initialisation copies members
 * into controls. The OK handlers of Colors, References and the input box copy them back, so a
 * cancel leaves the caller's values as they were. Find and Replace differ: they write into a
 * search record the caller owns and drive the editor while they stay open.
 */
#include "macrobenchui/Dialogs.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/DialogPlacement.h"
#include "afx/HelpCalls.h"
#include "win/files.h"
#include "zadeva/ModuleInfo.h"

namespace macrobench {

namespace {
// The control numbers must match those used by GetDlgItem and the message maps below. Find and
// Replace share 1152, 1040 and 1041, which lets CFindTextDlg serve both templates.
const char kDialogs[] = R"(DIALOG 131 "Colors" 224 87
  LISTBOX 1000 "" NOTIFY OWNERDRAWFIXED
  PUSHBUTTON 1003 "Change..."
  PUSHBUTTON 1004 "Reset" ROW
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel"
END

DIALOG 132 "Macrobench" 186 53
  ICON 1010 ""
  LTEXT 1006 "" ROW
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 1005 "Help" ROW
END

DIALOG 100 "About Macrobench" 253 55
  ICON -1 ""
  LTEXT 1008 "" ROW
  LTEXT 1009 ""
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 1011 "System Info..." ROW
END

DIALOG 1540 "Find" 236 62
  LTEXT -1 "Fi&nd what:"
  EDIT 1152 "" ROW
  CHECKBOX 1040 "Match &whole word only"
  CHECKBOX 1041 "Match &case"
  DEFPUSHBUTTON 1 "&Find Next"
  PUSHBUTTON 2 "Cancel" ROW
END

DIALOG 1541 "Replace" 236 94
  LTEXT -1 "Fi&nd what:"
  EDIT 1152 "" ROW
  LTEXT -1 "Re&place with:"
  EDIT 1153 "" ROW
  CHECKBOX 1040 "Match &whole word only"
  CHECKBOX 1041 "Match &case"
  DEFPUSHBUTTON 1 "&Find Next"
  PUSHBUTTON 1024 "&Replace" ROW
  PUSHBUTTON 1025 "Replace &All" ROW
  PUSHBUTTON 2 "Cancel" ROW
END

DIALOG 1550 "References" 236 140
  LTEXT -1 "&Available references:"
  TREE 1300 "" CHECKBOXES
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel" ROW
END

DIALOG 1545 "Quick Watch" 236 62
  LTEXT -1 "Expression:"
  LTEXT 1201 "" ROW
  LTEXT -1 "Value:"
  LTEXT 1203 "" ROW
  PUSHBUTTON 1204 "&Add Watch"
  DEFPUSHBUTTON 2 "Close" ROW
END

DIALOG 1546 "Browse" 236 140
  LTEXT 1201 ""
  LISTBOX 1202 ""
  DEFPUSHBUTTON 2 "Close"
END

DIALOG 1560 "Macrobench" 236 62
  LTEXT 1561 ""
  EDIT 1562 ""
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel" ROW
END

DIALOG 278 "System File Information" 355 202
  LISTCTRL 1405 "" REPORT SINGLESEL
  RADIOBUTTON 1409 "All" GROUP
  RADIOBUTTON 1410 "In Directory" ROW
  RADIOBUTTON 1407 "In Memory" ROW
  DEFPUSHBUTTON 1 "Close" ROW
END
)";

// The value def is a COLORREF with red in the lowest byte: 255 is pure red and 0x800000 a dark
// blue.
struct ColorEntry {
  const char* name;
  uint32_t def;
};
// The order is the dialog position. CMacrobenchView pairs its setting names and editor colours
// with the same positions, so a reordering here must be made there too.
const ColorEntry kColors[5] = {{"Built-in Keywords", 0x808000}, {"Comments", 0x8000}, {"Error Line", 255},
                               {"Extension Keywords", 0x800000}, {"Reserved Keywords", 0xC00000}};

const char kVersion[] = "1.0.0.0";
const char kNotices[] =
    "Copyright Veltmark.  All rights reserved.\n"
    "Script engine copyright Veltmark.";

std::string Lower(std::string s)
{
  // The cast matters: std::tolower is undefined for a negative value, which a plain char above 127
  // can be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

void RegisterMacrobenchDialogs() { AfxRegisterDialogTemplates(kDialogs); }

// A position outside 0 to 4 gives colour 0 here and an empty name in ColorsName, so neither reads
// past the table.
uint32_t ColorsDefault(int position) { return position >= 0 && position < 5 ? kColors[position].def : 0; }
const char* ColorsName(int position) { return position >= 0 && position < 5 ? kColors[position].name : ""; }

// --- Find and Replace ---------------------------------------------------------

BEGIN_MESSAGE_MAP(CFindTextDlg, CDialog)
ON_BN_CLICKED(1024, OnReplace)
ON_BN_CLICKED(1025, OnReplaceAll)
END_MESSAGE_MAP()

BOOL CFindTextDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetDlgItemText(1152, m_search->what.c_str());
  // Control 1153 exists in the Replace template alone, hence the test here and in Take.
  if (m_replace) SetDlgItemText(1153, m_search->with.c_str());
  CheckDlgButton(1040, m_search->wholeWord ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(1041, m_search->matchCase ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

// Copies the controls into the caller's TextSearch. The handlers call it before they search, so
// the editor gets what is typed now, and the view can repeat the search after the dialog has
// closed.
void CFindTextDlg::Take()
{
  CString t;
  GetDlgItemText(1152, t);
  m_search->what = static_cast<const char*>(t);
  if (m_replace) {
    GetDlgItemText(1153, t);
    m_search->with = static_cast<const char*>(t);
  }
  m_search->wholeWord = IsDlgButtonChecked(1040) == BST_CHECKED;
  m_search->matchCase = IsDlgButtonChecked(1041) == BST_CHECKED;
}

// Find Next: the dialog stays up for the next one.
void CFindTextDlg::OnOK()
{
  Take();
  // CDialog::OnOK is left out on purpose of the flow, because it would end the dialog.
  if (!m_editor->Find(m_search->what, m_search->matchCase, m_search->wholeWord)) NotFound();
}

void CFindTextDlg::OnReplace()
{
  Take();
  if (!m_editor->ReplaceNext(m_search->what, m_search->with, m_search->matchCase, m_search->wholeWord)) NotFound();
}

void CFindTextDlg::OnReplaceAll()
{
  Take();
  // ReplaceAll returns a count here, so zero replacements is the "not found" case.
  if (m_editor->ReplaceAll(m_search->what, m_search->with, m_search->matchCase, m_search->wholeWord) == 0) NotFound();
}

void CFindTextDlg::NotFound()
{
  ++m_notFound;
  MessageBeep(MB_ICONHAND);
}

// --- References ---------------------------------------------------------------

BOOL CReferencesDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(1300));
  if (!tree) return TRUE;
  for (size_t i = 0; i < m_names.size(); ++i) {
    HTREEITEM item = tree->InsertItem(m_names[i].c_str());
    // The item carries its index into m_names, so OnOK can match checks to names without relying
    // on the order of the tree.
    tree->SetItemData(item, DWORD_PTR(i));
    tree->SetCheck(item, i < m_checked.size() && m_checked[i]);
  }
  return TRUE;
}

void CReferencesDlg::OnOK()
{
  if (auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(1300))) {
    // The result is rebuilt from all false and sized like m_names, so the caller can index both
    // vectors alike. Walking the root's siblings is enough because the items were inserted without
    // a parent.
    m_checked.assign(m_names.size(), false);
    for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item)) {
      const size_t i = size_t(tree->GetItemData(item));
      if (i < m_checked.size()) m_checked[i] = tree->GetCheck(item) != FALSE;
    }
  }
  CDialog::OnOK();
}

// --- Quick Watch --------------------------------------------------------------

BEGIN_MESSAGE_MAP(CQuickWatchDlg, CDialog)
ON_BN_CLICKED(1204, OnAddWatch)
END_MESSAGE_MAP()

BOOL CQuickWatchDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetDlgItemText(1201, m_expression.c_str());
  SetDlgItemText(1203, m_value.c_str());
  return TRUE;
}

// DoModal then returns 1204, which the handler set in CMainFrame::CreateMain compares with to tell
// "Add Watch" from a plain close.
void CQuickWatchDlg::OnAddWatch() { EndDialog(1204); }

// --- Browse -------------------------------------------------------------------

BOOL CBrowseDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetDlgItemText(1201, (m_expression + " (" + m_type + ")").c_str());
  if (auto* list = static_cast<CListBox*>(GetDlgItem(1202)))
    for (const std::string& m : m_members) list->AddString(m.c_str());
  return TRUE;
}

// --- Input box ----------------------------------------------------------------

BOOL CInputBoxDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (!m_title.empty()) SetWindowText(m_title.c_str());
  SetDlgItemText(1561, m_prompt.c_str());
  SetDlgItemText(1562, m_text.c_str());
  return TRUE;
}

// The answer reaches m_text before the base class ends the dialog, while the edit control still
// exists. After a cancel m_text still holds the initial text.
void CInputBoxDlg::OnOK()
{
  CString text;
  GetDlgItemText(1562, text);
  m_text = static_cast<const char*>(text);
  CDialog::OnOK();
}

// --- Colors -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CColorsDlg, CDialog)
ON_BN_CLICKED(1003, OnChange)
ON_BN_CLICKED(1004, OnReset)
ON_LBN_DBLCLK(1000, OnChange)
END_MESSAGE_MAP()

void CColorsDlg::Refill()
{
  auto* list = static_cast<CListBox*>(GetDlgItem(1000));
  if (!list) return;
  // ResetContent drops the selection, so it is remembered here and put back after the refill.
  const int sel = list->GetCurSel();
  list->ResetContent();
  for (int i = 0; i < 5; ++i) {
    const int at = list->AddString(kColors[i].name);
    // The colour travels as item data: DrawItem paints the swatch from it and OnOK reads it back.
    list->SetItemData(at, m_shown[i]);
  }
  list->SetCurSel(sel);
}

// An item: its name on the highlight or the window colour, then a swatch of
// its colour from 110 pixels right of its left edge to 5 before its right
// edge, 3 inside its top and bottom.
void CColorsDlg::DrawItem(const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas)
{
  auto* list = static_cast<CListBox*>(GetDlgItem(1000));
  // An owner-drawn list can ask for item -1 when it is empty; such a request, or one past the end,
  // draws nothing.
  if (!list || int(item.itemID) < 0 || int(item.itemID) >= list->GetCount()) return;
  const bool selected = item.itemState & ODS_SELECTED;
  canvas.FillSolidRect(item.rcItem, AfxGetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  CString name;
  list->GetText(int(item.itemID), name);
  canvas.DrawTextLine(name, item.rcItem, AfxGetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // For an item rectangle of (0, 0, 200, 16) the swatch is (110, 3, 195, 13).
  const RECT swatch{item.rcItem.left + 110, item.rcItem.top + 3, item.rcItem.right - 5, item.rcItem.bottom - 3};
  canvas.FillSolidRect(swatch, COLORREF(item.itemData));
}

BOOL CColorsDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // Changes are made to the copy in m_shown; m_colors is written in OnOK alone, so Cancel discards
  // them.
  for (int i = 0; i < 5; ++i) m_shown[i] = m_colors[i];
  Refill();
  if (auto* list = static_cast<CListBox*>(GetDlgItem(1000))) {
    SetListBoxItemDrawer(list, [this](const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas) { DrawItem(item, canvas); });
    list->SetCurSel(0);
  }
  return TRUE;
}

void CColorsDlg::OnChange()
{
  auto* list = static_cast<CListBox*>(GetDlgItem(1000));
  const int sel = list ? list->GetCurSel() : -1;
  // With no list or no selection sel is -1, and the colour dialog is not opened.
  if (sel < 0 || sel >= 5) return;
  CColorDialog dialog(static_cast<COLORREF>(m_shown[sel]), 0, this);
  if (dialog.DoModal() != IDOK) return;
  m_shown[sel] = uint32_t(dialog.GetColor());
  Refill();
}

void CColorsDlg::OnReset()
{
  for (int i = 0; i < 5; ++i) m_shown[i] = kColors[i].def;
  Refill();
}

void CColorsDlg::OnOK()
{
  auto* list = static_cast<CListBox*>(GetDlgItem(1000));
  // Row i is taken as colour i, so the list has to keep the order in which Refill added the names;
  // a sorted list would mix the colours up.
  for (int i = 0; i < 5; ++i) m_colors[i] = list ? uint32_t(list->GetItemData(i)) : m_shown[i];
  CDialog::OnOK();
}

// --- the script error dialog --------------------------------------------------

BEGIN_MESSAGE_MAP(CScriptErrorDlg, CDialog)
ON_BN_CLICKED(1005, OnHelpButton)
END_MESSAGE_MAP()

// The layout: the text wrapped in the width of its control makes the dialog
// as much wider and taller as it needs, never narrower than the two buttons
// with the icon's margin on both sides; OK and Help centred on one row, one
// and a half button heights above the bottom.
BOOL CScriptErrorDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  CWnd* text = GetDlgItem(1006);
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* help = GetDlgItem(1005);
  CWnd* icon = GetDlgItem(1010);
  // Without one of the four controls the layout cannot be worked out, so the text is set and the
  // template's placing stays.
  if (!text || !ok || !help || !icon) {
    SetDlgItemText(1006, m_text.c_str());
    return TRUE;
  }
  // the controls at their places for the template, then the text in them
  AfxSetStaticWordWrap(text, true);
  AfxPlaceDialogControls(this);
  SetDlgItemText(1006, m_text.c_str());
  RECT client;
  text->GetClientRect(&client);
  RECT needed = AfxMeasureWrappedText(text, m_text.c_str(), int(client.right - client.left));
  RECT old;
  text->GetWindowRect(&old);
  ScreenToClient(&old);
  // The measured rectangle is moved to the control's place, so that its right and bottom edges can
  // be compared with the old ones. A control 30 high whose text needs 75 makes the dialog 45
  // higher.
  OffsetRect(&needed, int(old.left), int(old.top));
  RECT button;
  ok->GetWindowRect(&button);
  const int w = int(button.right - button.left), h = int(button.bottom - button.top);
  // Buttons 75 wide get a gap of 12 and a total of 162.
  const int gap = w / 6, total = 2 * w + gap;
  RECT iconRect;
  icon->GetWindowRect(&iconRect);
  ScreenToClient(&iconRect);
  RECT dialog;
  GetWindowRect(&dialog);
  int width = int(dialog.right - dialog.left) + int(needed.right - old.right);
  const int height = int(dialog.bottom - dialog.top) + int(needed.bottom - old.bottom);
  width = std::max(width, total + 2 * int(iconRect.right));
  // The dialog is resized before GetClientRect below, because the buttons are placed in the new
  // client area.
  SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  InflateRect(&needed, 1, 1);
  text->MoveWindow(&needed);
  RECT area;
  GetClientRect(&area);
  // With a client area 300 by 120 and buttons 75 by 23, top is 120 - 11 - 23 = 86, OK starts at 69
  // and Help at 156, which leaves 69 on the right as well.
  const int top = int(area.bottom) - h / 2 - h;
  const int left = (int(area.right) - total) / 2;
  ok->MoveWindow(left, top, w, h);
  help->MoveWindow(left + w + gap, top, w, h);
  return TRUE;
}

void CScriptErrorDlg::OnHelpButton()
{
  const std::string file = Lower(m_helpFile);
  if (file.find(".hlp") != std::string::npos) {
    AfxCallWinHelp(this, file.c_str(), kHelpCommandContext, DWORD_PTR(m_helpContext));
  } else if (file.find(".chm") != std::string::npos) {
    AfxCallHtmlHelp(nullptr, file.c_str(), kHtmlHelpContext, DWORD_PTR(m_helpContext));
  } else {
    char text[600];
    // The buffer bounds the message: a very long file name is cut at 599 characters instead of
    // overrunning it.
    std::snprintf(text, sizeof text, "Help file '%s' not found.", file.c_str());
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  }
}

// --- About and System File Information ----------------------------------------

std::string MacrobenchVersionLine() { return std::string("Macrobench for Windows ") + kVersion; }

BEGIN_MESSAGE_MAP(CMacrobenchAboutDlg, CDialog)
ON_BN_CLICKED(1011, OnSystemInfo)
END_MESSAGE_MAP()

BOOL CMacrobenchAboutDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetDlgItemText(1008, MacrobenchVersionLine().c_str());
  SetDlgItemText(1009, kNotices);
  return TRUE;
}

void CMacrobenchAboutDlg::OnSystemInfo()
{
  CSystemFileInfoDlg dialog(nullptr);
  dialog.DoModal();
}

BEGIN_MESSAGE_MAP(CSystemFileInfoDlg, CDialog)
ON_BN_CLICKED(1409, OnAll)
ON_BN_CLICKED(1410, OnInDirectory)
ON_BN_CLICKED(1407, OnInMemory)
END_MESSAGE_MAP()

CListCtrl* CSystemFileInfoDlg::List() { return static_cast<CListCtrl*>(GetDlgItem(1405)); }

BOOL CSystemFileInfoDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  MQInsertColumns(List(), LVCFMT_LEFT);
  // The checked button 1409 ("All") has to agree with the selection 3 passed to Fill. The columns
  // are inserted first, so the rows have somewhere to go.
  CheckRadioButton(1407, 1410, 1409);
  Fill(3);
  return TRUE;
}

void CSystemFileInfoDlg::Fill(int selection) { MQFillList(List(), selection, MQSizeText::kKilobytes, false); }

}  // namespace macrobench
