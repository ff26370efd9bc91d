/*
 * Runs the page setup dialog and applies its result to the document. Lengths are held in
 * thousandths of an inch as shown, so width and height trade places when the orientation changes,
 * while the paper table stays unrotated. The edit fields, the paper list and the orientation
 * buttons drive one another through OnCommand; m_updating marks the dialog's own writes so they
 * are not taken for typing. The command copies the page in and writes it back only after OK.
 */
#include "linkcommands/PageSetup.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "afx/Dialog.h"
#include "base/Rounding.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "shell/DialogHelpers.h"

// The index is also the row in the paper list, so a new entry shifts the rows after it. Tabloid
// and Ledger are one sheet turned: 11000 x 17000 in landscape is swapped to 17000 x 11000 and
// found as Ledger.
const PaperSize kPapers[kPaperCount] = {
    {"Letter", 8500, 11000}, {"Tabloid", 11000, 17000}, {"Ledger", 17000, 11000}, {"Legal", 8500, 14000},
    {"Executive", 7250, 10500}, {"C", 17000, 22000},    {"D", 22000, 34000},      {"E", 34000, 44000},
    {"F", 28000, 40000},      {"A0", 33110, 46811},     {"A1", 23386, 33110},     {"A2", 16535, 23386},
    {"A3", 11693, 16535},     {"A4", 8268, 11693},      {"A5", 5827, 8268},       {"A6", 4134, 5827},
    {"A7", 2913, 4134},       {"A8", 2087, 2913},       {"B1", 27835, 39370},     {"B2", 19685, 27835},
    {"B3", 13898, 19685},     {"B4", 9843, 13937},      {"B5", 7165, 10118},
};

int FindPaperIndex(int width, int height, int orientation)
{
  if (orientation == 1)
    std::swap(width, height);
  // The tolerance absorbs two-decimal rounding: 8.27 in by 11.69 in is 2 and 3 off A4's 8268 x
  // 11693 and still matches.
  for (int i = 0; i < kPaperCount; ++i)
    if (std::abs(kPapers[i].width - width) < 10 && std::abs(kPapers[i].height - height) < 10)
      return i;
  return kPaperCount;
}

namespace {
const char kPageSetupDialog[] = R"(
DIALOG 503 "Page Setup"
  LTEXT -1 "Paper &Size"
  DROPDOWNLIST 2244 "" ROW
  LTEXT -1 "&Width:"
  EDIT 100 "" ROW
  SPIN 101 "" ROW
  LTEXT -1 "&Height:"
  EDIT 102 "" ROW
  SPIN 103 "" ROW
  RADIOBUTTON 105 "&Portrait" GROUP
  RADIOBUTTON 106 "&Landscape" ROW
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel" ROW
END
)";
}  // namespace

CPageSetupDlg::CPageSetupDlg(CWnd* parent) : CLXDialog(503, parent)
{
  static const bool registered = AfxRegisterDialogTemplates(kPageSetupDialog);
  (void)registered;
  m_minLength = RoundToMultiple(2.0, 0.01);
  // The logical span is converted to thousandths of an inch first, then to inches rounded to 0.01.
  const double thousandths =
      static_cast<double>(MulDiv(g_logSpaceMax - g_logSpaceMin, 1000, g_logPerInch));
  m_maxLength = RoundToMultiple(thousandths / 1000.0, 0.01);
}

BOOL CPageSetupDlg::OnInitDialog()
{
  // The spin controls must be attached before the base call, whose data exchange already uses
  // them.
  m_widthSpin.SubclassDlgItem(101, this);
  m_heightSpin.SubclassDlgItem(103, this);
  m_updating = true;
  CLXDialog::OnInitDialog();  // the data exchange fills the fields
  if (auto* papers = static_cast<CComboBox*>(GetDlgItem(2244))) {
    for (const PaperSize& p : kPapers)
      papers->AddString(p.name);
    papers->AddString("Custom");
    papers->SetCurSel(FindPaperIndex());
  }
  m_updating = false;
  return TRUE;
}

void CPageSetupDlg::DoDataExchange(CDataExchange* pDX)
{
  CLXDialog::DoDataExchange(pDX);
  vkc::DDX_SpinPageUnits(pDX, 101, m_widthSpin, m_minLength, m_maxLength, 0.25, 0);
  vkc::DDX_SpinPageUnits(pDX, 103, m_heightSpin, m_minLength, m_maxLength, 0.25, 0);
  int* lengths[2] = {&m_width, &m_height};
  for (int i = 0; i < 2; ++i) {
    const int id = i == 0 ? 100 : 102;
    DDX_PageLength(pDX, id, *lengths[i], 2);
    CString shown;
    GetDlgItemText(id, shown);
    // Saving re-reads the rounded text, so 11693 shown as 11.69 would come back as 11690. If the
    // text is still the one written, the exact value is put back, and the range check below sees
    // that value.
    if (pDX->m_bSaveAndValidate) {
      if (!m_written[i].text.IsEmpty() && shown == m_written[i].text)
        *lengths[i] = m_written[i].value;
    } else {
      m_written[i].text = shown;
      m_written[i].value = *lengths[i];
    }
    DDV_PageLengthRange(pDX, *lengths[i], 4, m_minLength * 1000.0, m_maxLength * 1000.0);
  }
  DDX_Radio(pDX, 105, m_orientation);
}

void CPageSetupDlg::OnPaperChange()
{
  auto* papers = static_cast<CComboBox*>(GetDlgItem(2244));
  const int at = papers ? papers->GetCurSel() : -1;
  if (at < 0 || at >= kPaperCount)
    return;  // "Custom" changes nothing
  int w = kPapers[at].width, h = kPapers[at].height;
  if (m_orientation == 1)
    std::swap(w, h);
  m_updating = true;
  WriteLength(100, w);
  WriteLength(102, h);
  m_updating = false;
}

void CPageSetupDlg::WriteLength(int id, int internal)
{
  SetDlgItemPageLengthInt(this, id, internal, 2);
  Written& w = m_written[id == 100 ? 0 : 1];
  GetDlgItemText(id, w.text);
  w.value = internal;
}

void CPageSetupDlg::OnOrientation(int orientation)
{
  // A click on the button already chosen must not swap the lengths again.
  if (orientation == m_orientation)
    return;
  m_orientation = orientation;
  m_updating = true;
  CString w, h;
  GetDlgItemText(100, w);
  GetDlgItemText(102, h);
  SetDlgItemText(100, h);
  SetDlgItemText(102, w);
  // The remembered values move with their texts, so the exact lengths survive the turn.
  std::swap(m_written[0], m_written[1]);
  m_updating = false;
}

BOOL CPageSetupDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == 2244 && code == CBN_SELCHANGE) {
    OnPaperChange();
    return TRUE;
  }
  if ((id == 100 || id == 102) && code == EN_CHANGE) {
    // Typing makes the paper Custom; changes made by the dialog itself must leave the chosen paper
    // alone.
    if (!m_updating)
      if (auto* papers = static_cast<CComboBox*>(GetDlgItem(2244)))
        papers->SetCurSel(kPaperCount);
    return TRUE;
  }
  if ((id == 105 || id == 106) && code == BN_CLICKED) {
    OnOrientation(id == 106 ? 1 : 0);
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

bool PageSetupCmd(CPlotDoc* doc, CWnd* parent)
{
  if (!doc)
    return false;
  PageSetupInfo page;
  doc->GetPageSetup(&page);
  CPageSetupDlg dialog(parent);
  dialog.m_width = page.width;
  dialog.m_height = page.height;
  dialog.m_orientation = page.landscape;
  if (dialog.DoModal() != IDOK)
    return false;
  // The undo scope opens only after OK, and both old values are recorded before ApplyPageSetup
  // changes them.
  CUndoScope undo(7357);
  RecordUndoValue(&doc->m_pageRect);
  RecordUndoValue(&doc->m_landscape);
  page.width = dialog.m_width;
  page.height = dialog.m_height;
  page.landscape = dialog.m_orientation;
  doc->ApplyPageSetup(page, false);
  undo.End(true);
  return true;
}
