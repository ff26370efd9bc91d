/*
 * Lets the user set how a text file is split into cells, with a live preview, and keeps the
 * settings for each format as an option string. The entry function checks the file, loads the kept
 * string and runs the dialog, which parses the string into its controls. On a change the controls
 * are written back to a string, and that string is parsed again to fill the preview, so the
 * preview goes through the same text that OK stores. The sample is read once, when the dialog is
 * constructed.
 */
#include "worksheet/WksTextImport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shell/DialogHelpers.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksFiles.h"
#include "wsi/dat/DatCore.h"
#include "wsi/dat/DatOptions.h"

namespace {
constexpr UINT kDialogId = 19179;
constexpr size_t kSampleBytes = 1 << 20;  // the preview reads from the file's first megabyte
constexpr int kPlacePreview = 122;        // posted: the preview takes its place
}  // namespace

// If the file cannot be opened the sample stays empty and the preview has no cells. The second
// resize cuts the buffer to the bytes really read.
CTextImportOptionsDlg::CTextImportOptionsDlg(const char* path, const char* options, CWnd* parent)
    : CWLDialog(kDialogId, parent), m_path(path ? path : ""), m_options(options ? options : "")
{
  if (FILE* f = std::fopen(m_path.c_str(), "rb")) {
    m_sample.resize(kSampleBytes);
    m_sample.resize(std::fread(m_sample.data(), 1, kSampleBytes, f));
    std::fclose(f);
  }
}

BOOL CTextImportOptionsDlg::OnInitDialog()
{
  CWLDialog::OnInitDialog();
  // Filling the controls can send change notifications. While this is set OnCommand ignores them,
  // so no preview is built from half-filled controls; ApplyMode builds the first one afterwards.
  m_loading = true;
  datcore::Settings s = datcore::ImportSettings(m_options.c_str(), "");
  // Delimiters without a check box of their own are collected for the free text field.
  std::string other;
  for (char c : s.delimiters) {
    if (c == '\t')
      CheckDlgButton(108, 1);
    else if (c == ',')
      CheckDlgButton(109, 1);
    else if (c == ';')
      CheckDlgButton(110, 1);
    else if (c == ' ')
      CheckDlgButton(111, 1);
    else
      other += c;
  }
  SetDlgItemText(113, other.c_str());
  CheckDlgButton(115, s.qualifiers.find('"') != std::string::npos);
  CheckDlgButton(116, s.qualifiers.find('\'') != std::string::npos);
  CheckDlgButton(117, s.eatWhitespace);
  CheckDlgButton(118, s.skipExtraDelimiters);
  CheckRadioButton(100, 101, s.delimited ? 100 : 101);
  SetDlgItemText(103, std::to_string(s.startRow + 1).c_str());
  SetDlgItemText(106, datcore::ColumnBreaksText(s.breaks).c_str());
  if (!m_path.empty())
    SetDlgItemText(119, ("Preview of " + m_path + ":").c_str());
  // the preview is placed once the dialog has its layout (shown)
  m_preview.Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 10, 10), this, 121);
  PostMessage(WM_COMMAND, kPlacePreview, 0);
  m_loading = false;
  ApplyMode();
  return TRUE;
}

// Controls 107 to 118 belong to delimited files, 105 and 106 to fixed width. Ids without a control
// are skipped.
void CTextImportOptionsDlg::ApplyMode()
{
  bool delimited = IsDlgButtonChecked(100) != 0;
  for (int id = 107; id <= 118; ++id)
    if (CWnd* c = GetDlgItem(id))
      c->ShowWindow(delimited ? SW_SHOW : SW_HIDE);
  for (int id = 105; id <= 106; ++id)
    if (CWnd* c = GetDlgItem(id))
      c->ShowWindow(delimited ? SW_HIDE : SW_SHOW);
  RebuildPreview();
}

void CTextImportOptionsDlg::PlacePreview()
{
  // Runs once only, because a second pass could enlarge the dialog again.
  if (m_placed)
    return;
  m_placed = true;
  if (CWnd* place = GetDlgItem(120)) {
    RECT r;
    place->GetWindowRect(&r);
    ScreenToClient(&r);
    r.bottom = r.top + 170;
    RECT client;
    GetClientRect(&client);
    // The right margin is made equal to the left one: with a left edge of 10 and a client width of
    // 400, the preview reaches 390.
    r.right = std::max<LONG>(r.right, client.right - r.left);  // as wide as the dialog
    // the dialog grows until the buttons (kept under the controls by the
    // dialog's layout) clear the preview
    if (CWnd* ok = GetDlgItem(1)) {
      RECT o;
      ok->GetWindowRect(&o);
      ScreenToClient(&o);
      if (o.top < r.bottom + 8) {
        RECT wr;
        GetWindowRect(&wr);
        // Grows by the overlap plus a gap of 8. If the preview ends at 300 and the OK button
        // starts at 290, the dialog becomes 18 taller.
        MoveWindow(wr.left, wr.top, wr.right - wr.left, wr.bottom - wr.top + (r.bottom + 8 - o.top));
      }
    }
    place->ShowWindow(SW_HIDE);
    m_preview.MoveWindow(&r);
  }
}

BOOL CTextImportOptionsDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  // The posted message is handled before the base class and the loading test, as it is no
  // control's notification.
  if (LOWORD(wParam) == kPlacePreview) {
    PlacePreview();
    RebuildPreview();
    return TRUE;
  }
  BOOL done = CWLDialog::OnCommand(wParam, lParam);
  int id = LOWORD(wParam);
  // The base class has handled the command by now and may have closed the window, so the handle is
  // tested before controls are touched.
  if (m_loading || !GetSafeHwnd())
    return done;
  if (id == 100 || id == 101)
    ApplyMode();
  else if (id >= 103 && id <= 118)
    RebuildPreview();
  return done;
}

// Writes the controls in the form that ImportSettings reads. With the comma box ticked and a bar
// in the free field, the delimiter list becomes comma,| and a list that ends in a comma loses it.
std::string CTextImportOptionsDlg::OptionsOfControls() const
{
  CString other, breaks, start;
  GetDlgItemText(113, other);
  GetDlgItemText(106, breaks);
  GetDlgItemText(103, start);
  std::string d;
  if (IsDlgButtonChecked(111))
    d += "space,";
  if (IsDlgButtonChecked(109))
    d += "comma,";
  if (IsDlgButtonChecked(108))
    d += "tab,";
  if (IsDlgButtonChecked(110))
    d += "semicolon,";
  std::string o = static_cast<const char*>(other);
  if (!o.empty()) {
    // The equals sign also joins names to values in this string, so it is written as a word. Free
    // text starting with a delimiter that has its own box is ignored.
    if (o[0] == '=')
      d += "equals";
    else if (!std::strchr(" ,\t;", o[0]))
      d += o;
  }
  if (!d.empty() && d.back() == ',')
    d.pop_back();
  std::string q;
  if (IsDlgButtonChecked(115))
    q += "doublequote,";
  if (IsDlgButtonChecked(116))
    q += "singlequote,";
  if (q.empty())
    q = "none";
  else
    q.pop_back();
  // Empty, zero or negative input ends up as row 1; an entry of 5 becomes 4 here and is written as
  // 5 again.
  int startRow = std::atoi(start);
  startRow = startRow > 0 ? startRow - 1 : 0;
  char tail[160];
  std::snprintf(tail, sizeof tail, ";SkipExtraDelimiters=%s;EatWhitespace=%s;UseFixedWidth=%s;StartRow=%d",
                IsDlgButtonChecked(118) ? "1" : "0", IsDlgButtonChecked(117) ? "1" : "0",
                IsDlgButtonChecked(100) ? "0" : "1", startRow + 1);
  return "Delimiter=" + d + ";TextQualifier=" + q + tail + ";ColumnBreaks=" +
         datcore::ColumnBreaksText(datcore::ColumnBreaks(static_cast<const char*>(breaks)));
}

void CTextImportOptionsDlg::RebuildPreview()
{
  if (!m_preview.GetSafeHwnd())
    return;
  std::string options = OptionsOfControls();
  datcore::Settings s = datcore::ImportSettings(options.c_str(), "");
  struct Cell {
    long long row, col;
    std::string text;
  };
  std::vector<Cell> cells;
  long long rows = 0, cols = 0;
  datcore::ReadCells(s, m_sample.data(), m_sample.size(), 50, [&](long long r, long long c, std::string_view t, bool q) {
    std::string text(t);
    double v;
    // In delimited files a cell that the reader does not flag is shown as a number where it parses
    // as one, so 1.50 appears as 1.5. Flagged cells keep their text as it stands.
    if (s.delimited && !q && datcore::ParseNumberText(datcore::TrimRight(t), &v)) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.10g", v);
      text = buf;
    } else if (s.delimited && !q) {
      text = std::string(datcore::TrimRight(t));
    }
    rows = std::max(rows, r + 1);
    cols = std::max(cols, c + 1);
    cells.push_back({r, c, std::move(text)});
    // Asks for more only while fewer than 100000 cells are held, which bounds the memory the
    // preview takes.
    return cells.size() < 100000;
  });
  if (!s.delimited) {  // fixed width shows whole lines under the ruler
    cells.clear();
    datcore::Settings lines = s;
    // A single column from 0 to the largest int keeps each line whole. The user's breaks remain in
    // s and are drawn as marks further down.
    lines.breaks = {0, INT_MAX};
    rows = cols = 0;
    datcore::ReadCells(lines, m_sample.data(), m_sample.size(), 50, [&](long long r, long long, std::string_view t, bool) {
      rows = std::max(rows, r + 1);
      cols = 1;
      cells.push_back({r, 0, std::string(t)});
      return true;
    });
  }
  // The grid gets at least one row and one column, even for an empty sample.
  m_preview.SetSize(static_cast<int>(std::max(rows, 1LL)), static_cast<int>(std::max(cols, 1LL)));
  m_preview.SetShowRuler(!s.delimited);
  m_preview.SetFirstRowNumber(s.startRow + 1);
  for (const Cell& c : cells)
    m_preview.SetCell(static_cast<int>(c.row), static_cast<int>(c.col), c.text);
  m_preview.AutoSizeColumns(-1);
  if (s.delimited) {
    m_preview.SetBreaks(nullptr);
  } else {
    // The first and last breaks are the outer bounds and are not drawn: of 0, 8, 20 and INT_MAX
    // only 8 and 20 are shown. The vector must hold at least those two ends.
    std::vector<int> shown(s.breaks.begin() + 1, s.breaks.end() - 1);
    m_preview.SetBreaks(&shown);
  }
}

void CTextImportOptionsDlg::OnOK()
{
  // Taken while the controls still exist, before the base class closes the dialog.
  m_options = OptionsOfControls();
  CWLDialog::OnOK();
}

// On an error or a cancel the caller's buffer and the kept options stay unchanged.
bool ShowTextImportOptions(const char* path, int format, char* options, int size)
{
  struct stat st{};
  if (!path || stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
    WKS_PLACE("WksTextImport");
    ReportWksError(WKS_REPORT_ERROR, 19010, (std::string("data file ") + (path ? path : "")).c_str());
    return false;
  }
  char kept[512] = "";
  ReadImportOptions(format, kept, sizeof kept);
  FILE* f = std::fopen(path, "rb");
  if (!f) {
    WKS_PLACE("WksTextImport");
    ReportWksError(WKS_REPORT_ERROR, 19011, path);
    return false;
  }
  // Only the first 4000 bytes decide whether the file counts as text.
  unsigned char sample[4000];
  size_t n = std::fread(sample, 1, sizeof sample, f);
  std::fclose(f);
  if (!datcore::IsTextSample(sample, n)) {
    WKS_PLACE("WksTextImport");
    ReportWksError(WKS_REPORT_ERROR, 19018);
    return false;
  }
  EnsureProgramDialogs();
  // With nothing kept for this format, comma and tab separate the cells and double quotes enclose
  // text.
  CTextImportOptionsDlg dlg(path, kept[0] ? kept : "Delimiter=comma,tab;TextQualifier=doublequote");
  if (dlg.DoModal() != IDOK)
    return false;
  // A buffer that is too small gets a shortened, terminated string, while the full one is kept for
  // the next import.
  if (options && size > 0)
    std::snprintf(options, static_cast<size_t>(size), "%s", dlg.GetOptions().c_str());
  WriteImportOptions(format, dlg.GetOptions().c_str());
  return true;
}
