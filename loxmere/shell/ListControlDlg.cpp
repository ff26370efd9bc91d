/*
 * Fills a list box with the distinct values of a worksheet column or of the layer's objects and
 * turns the chosen one into query text. DoDataExchange drives both directions: when loading it
 * collects the entries and adds them as rows, when saving it reads the selected row. Each row
 * carries its entry's index as item data, which leads back to the entry's kind.
 */
#include "shell/ListControlDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <strings.h>

#include "VoDivUze3/LabelFormat.h"
#include "afx/Controls.h"
#include "shell/DialogHelpers.h"

IMPLEMENT_DYNAMIC(CListControlDlg, CDialog)

BEGIN_MESSAGE_MAP(CListControlDlg, CDialog)
  ON_LBN_DBLCLK(CListControlDlg::IDC_VALUES, OnDblClkValues)
END_MESSAGE_MAP()

namespace {
constexpr int kCellText = 256;

// Compares without regard to case, so "North" and "NORTH" are one key in the set of worksheet
// texts.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
  }
};

CString FormatWith(const vkc::LABELFORMAT& format, double value) {
  char buf[kCellText];
  vkc::FormatNumber(&format, value, buf, static_cast<int>(sizeof buf));
  return CString(buf);
}
}  // namespace

CListControlDlg::CListControlDlg(CWnd* pParent, IPickListSource* source)
    : CDialog(IDD, pParent), m_pSource(source) {
  EnsureProgramDialogs();
}

// A null text is treated as empty and gives just the two enclosing quotes.
CString CListControlDlg::QuoteText(const char* text) {
  std::string out = "\"";
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == '"') out += '"';
    out += *p;
  }
  out += '"';
  return CString(out.c_str());
}

void CListControlDlg::CollectEntries() {
  m_entries.clear();
  if (!m_pSource) return;
  if (m_fromWorksheet)
    CollectFromWorksheet();
  else
    CollectFromObjects();
}

void CListControlDlg::CollectFromWorksheet() {
  long firstRow = 0, lastRow = 0;
  int firstCol = 0, lastCol = 0;
  if (!m_pSource->GetUsedRange(firstRow, lastRow, firstCol, lastCol)) return;
  // A used range of a single row gives no entries, whatever that row holds.
  if (firstRow >= lastRow) return;
  double number = 0;
  char text[kCellText];
  // A first row without any number in the used columns is a header row.
  bool headerRow = true;
  // All used columns are tested, not just the chosen one: with "north" in the chosen column and 5
  // in another, the first row is data and "north" is listed.
  for (int c = firstCol; c <= lastCol && headerRow; ++c) {
    text[0] = 0;
    if (m_pSource->GetCell(firstRow, c, &number, text, kCellText) == PICK_CELL_NUMBER) headerRow = false;
  }
  std::set<double> numbers;
  std::set<std::string, NoCaseLess> texts;
  for (long r = headerRow ? firstRow + 1 : firstRow; r <= lastRow; ++r) {
    text[0] = 0;
    int kind = m_pSource->GetCell(r, m_source, &number, text, kCellText);
    // The last byte is forced to zero before the buffer is used as a string, so a source that
    // filled it completely cannot make the read run on.
    text[kCellText - 1] = 0;
    if (kind == PICK_CELL_NUMBER)
      numbers.insert(number);
    else if (kind == PICK_CELL_TEXT)
      texts.insert(text);  // the first way of writing a text is kept
  }
  vkc::LABELFORMAT format;
  vkc::InitFixedLabelFormat(&format);
  format.kind = vkc::LF_GENERAL;
  // Numbers come first in rising order, then the texts in theirs, because each set is already
  // sorted.
  for (double v : numbers) m_entries.push_back({FormatWith(format, v), false});
  for (const std::string& t : texts) m_entries.push_back({CString(t.c_str()), true});
}

void CListControlDlg::CollectFromObjects() {
  if (!m_pSource->HasLayer()) return;
  switch (m_source) {
    case PICK_PID:
    case PICK_SID:
    case PICK_ATTRIB1:
    case PICK_ATTRIB2:
    case PICK_HYPERLINK: {
      std::vector<CString> values;
      m_pSource->GetObjectTexts(m_source, values);
      std::set<std::string> distinct;
      // Here case matters, unlike for worksheet texts: "North" and "north" become two entries.
      for (const CString& v : values) distinct.insert(v.str());
      for (const std::string& t : distinct) m_entries.push_back({CString(t.c_str()), true});
      break;
    }
    case PICK_VERTEX_COUNT:
    case PICK_SUBPOLYGON_COUNT: {
      std::vector<double> values;
      m_pSource->GetObjectNumbers(m_source, values);
      std::set<int> distinct;
      for (double v : values) {
        // truncated as the count is stored; out-of-range values are clamped
        if (!(v == v)) continue;
        // Converting a double outside the int range is undefined, so infinities and huge values
        // end at the nearest limit. NaN was skipped above because clamping would not remove it.
        v = std::clamp(v, -2147483648.0, 2147483647.0);
        distinct.insert(static_cast<int>(v));
      }
      char buf[32];
      for (int v : distinct) {
        std::snprintf(buf, sizeof buf, "%d", v);
        m_entries.push_back({CString(buf), false});
      }
      break;
    }
    case PICK_LENGTH:
    case PICK_AREA: {
      std::vector<double> values;
      m_pSource->GetObjectNumbers(m_source, values);
      // Duplicates are removed on the stored metric values, before conversion and formatting, so
      // two close values can still show the same text.
      std::set<double> distinct(values.begin(), values.end());
      vkc::LABELFORMAT format;
      if (const vkc::LABELFORMAT* f = m_pSource->GetNumberFormat())
        format = *f;
      else
        vkc::InitFixedLabelFormat(&format);
      const bool convert = m_pSource->HasCoordinateSystem();
      for (double v : distinct) {
        if (convert)
          v = m_source == PICK_LENGTH ? m_pSource->MetresToDistanceUnit(v) : m_pSource->SquareMetresToAreaUnit(v);
        m_entries.push_back({FormatWith(format, v), false});
      }
      break;
    }
    default:
      break;
  }
}

void CListControlDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  pDX->PrepareCtrl(IDC_VALUES);
  auto* list = static_cast<CListBox*>(GetDlgItem(IDC_VALUES));
  if (!list) return;
  if (!pDX->m_bSaveAndValidate) {
    CollectEntries();
    list->ResetContent();
    int longest = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      int at = list->AddString(m_entries[i].text);
      // AddString returns the row's actual position, which in a sorted list box differs from i;
      // the index is therefore stored with the row.
      if (at >= 0) list->SetItemData(at, static_cast<DWORD_PTR>(i));
      longest = std::max(longest, m_entries[i].text.GetLength());
    }
    // Allows ten pixels for each character of the longest text, an estimate instead of a
    // measurement.
    list->SetHorizontalExtent(10 * longest);
    if (list->GetCount() > 0) list->SetCurSel(0);
    return;
  }
  int sel = list->GetCurSel();
  if (sel < 0) return;  // nothing chosen: the result stays as it is
  CString text;
  list->GetText(sel, text);
  if (text.IsEmpty()) return;
  DWORD_PTR index = list->GetItemData(sel);
  // A row whose item data is no valid index counts as a number and is handed back without quotes.
  const bool isText = index < m_entries.size() && m_entries[index].isText;
  if (isText && m_quote)
    m_result = QuoteText(text);
  else
    m_result += text;
}

// Acts as the OK button, so the normal data exchange reads the row that the double click selected.
void CListControlDlg::OnDblClkValues() { OnOK(); }
