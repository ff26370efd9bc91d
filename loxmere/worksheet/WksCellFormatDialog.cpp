/*
 * Shows a property sheet whose three pages edit one shared format record and its mask, then
 * applies the result to the selected region. Each page fills its controls from the record when it
 * becomes active and writes them back when it is left. A set mask bit marks a field whose values
 * differ; touching its control clears the bit, and the bits left after OK tell the apply step
 * which fields to keep per cell. The command wraps this in one engine action and lends the dialog
 * a small scratch worksheet for previews.
 */
#include "worksheet/WksCellFormatDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "afx/Wnd.h"
#include "shell/DialogHelpers.h"
#include "worksheet/WksCellFormats.h"
#include "worksheet/WksDateTime.h"
#include "worksheet/WksDialogs.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksRegions.h"
#include "zadeva/Palette.h"

namespace {

const WksEngineTable& E() { return g_wks.engine; }

int g_lastPage = 0;  // the page active when the dialog last closed with OK

// The working copy that the pages share by pointer, so it has to outlive the sheet. Where a mask
// bit is set, the matching field of format is just the reference value and does not speak for the
// whole selection.
struct CellFormatData {
  WksFormat format{};
  uint32_t mask = 0;
  HWND sample = nullptr;
  // Set while OnSetActive fills the digits box, because setting an edit's text raises EN_CHANGE
  // just as typing does.
  bool initialising = false;
  // A background colour that the palette lacks. It is kept here so that it stays on offer after
  // another colour is picked and the page is opened again.
  COLORREF custom = 0;
  bool hasCustom = false;
};

// The text of the sample sheet's value in a format (empty without a sample).
std::string SampleText(HWND sample, const WksFormat& f)
{
  // Room for 100 characters and the terminator. Cell (0,0) holds the sample value, so setting its
  // format and reading its text back leaves the formatting to the engine; if the format is
  // refused, the text stays empty.
  char text[101] = "";
  if (sample && E().wksSetCellFormat(sample, 0, 0, &f))
    E().wksGetCellText(sample, 0, 0, text, sizeof text);
  return text;
}

class CWksNumberPage : public CPropertyPage {
 public:
  CWksNumberPage(CellFormatData* d, bool dateTime) : CPropertyPage(dateTime ? 19176 : 19157), m_d(d), m_dateTime(dateTime) {}
  BOOL OnSetActive() override
  {
    CPropertyPage::OnSetActive();
    const WksFormat& f = m_d->format;
    const bool typeMixed = (m_d->mask & WKS_FMT_NUMERIC_TYPE) != 0;
    if (!typeMixed) {
      int type = f.numericType;
      if (type < 0 || type > (m_dateTime ? 4 : 3)) {
        // Without date-time support the page has no button for type 4, so that type just leaves
        // the buttons alone. Other values out of range are reported.
        if (type != 4) {
          WKS_PLACE("CellFormat");
          ReportWksError(WKS_REPORT_ERROR, 19000);
        }
        type = -1;
      }
      // Type n belongs to button 101 + n, so type 2 checks 103.
      if (type >= 0)
        CheckRadioButton(101, m_dateTime ? 105 : 104, 101 + type);
      Enable(type);
    }
    // Without this flag the EN_CHANGE raised by filling the box would clear the digits bit and
    // turn a mixed field into a decided one.
    m_d->initialising = true;
    if (m_d->mask & WKS_FMT_DIGITS)
      SetDlgItemText(111, "");
    else
      SetDlgItemInt(111, f.digits);
    m_d->initialising = false;
    if (m_dateTime) {
      auto* dates = static_cast<CComboBox*>(GetDlgItem(114));
      auto* times = static_cast<CComboBox*>(GetDlgItem(115));
      dates->ResetContent();
      times->ResetContent();
      dates->AddString("(None)");
      times->AddString("(None)");
      // the sample date-time in each format type
      const double when = WksSampleDateTime().m_date;
      // "(None)" has taken index 0, so list index i equals format number i and Read can store the
      // index as it is.
      for (int i = 1; i <= 13; ++i)
        dates->AddString(FormatSample(when, i, 0).c_str());
      for (int i = 1; i <= 7; ++i)
        times->AddString(FormatSample(when, 0, i).c_str());
      const bool dateType = !typeMixed && f.numericType == 4;
      // A mixed or other type selects "(None)" in both lists, and so does a number past the end of
      // a list, such as 14 for dates.
      dates->SetCurSel(dateType && f.dateFormat <= 13 ? f.dateFormat : 0);
      times->SetCurSel(dateType && f.timeFormat <= 7 ? f.timeFormat : 0);
    }
    // flags & 1 gives 0 or 1, which are the values of BST_UNCHECKED and BST_CHECKED; the third
    // state shows a mixed selection.
    CheckDlgButton(113, (m_d->mask & WKS_FMT_THOUSANDS) ? BST_INDETERMINATE : (f.flags & 1));
    Preview();
    return TRUE;
  }
  // A false result keeps the user on this page until the digits are in range.
  BOOL OnKillActive() override { return Read(); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (code == BN_CLICKED && id >= 101 && id <= 105) {
      Enable(id - 101);
      // The bit must be cleared before Preview runs below, since Read skips a field whose bit is
      // still set.
      m_d->mask &= ~WKS_FMT_NUMERIC_TYPE;
    } else if (code == BN_CLICKED && id == 113) {
      // A click decides the field, so an indeterminate box becomes plainly unchecked and cannot
      // return to the mixed state.
      CheckDlgButton(113, IsDlgButtonChecked(113) == BST_CHECKED ? BST_CHECKED : BST_UNCHECKED);
      m_d->mask &= ~WKS_FMT_THOUSANDS;
    } else if (code == EN_CHANGE && id == 111) {
      if (!m_d->initialising)
        m_d->mask &= ~WKS_FMT_DIGITS;
    } else if (code != CBN_SELCHANGE) {
      return CPropertyPage::OnCommand(wParam, lParam);
    }
    // Preview calls Read, which would store values from controls that are still being filled.
    if (!m_d->initialising)
      Preview();
    return TRUE;
  }
  // The page's controls into the dialog's record; false after 19024.
  bool Read()
  {
    WksFormat& f = m_d->format;
    if (!(m_d->mask & WKS_FMT_DIGITS)) {
      BOOL ok = FALSE;
      // An empty or unreadable number fails the conversion and counts as 0. A 19 converts but is
      // refused below, and the record keeps its old digits.
      UINT digits = GetDlgItemInt(111, &ok, FALSE);
      if (!ok)
        digits = 0;
      if (digits > 18) {
        WKS_PLACE("CellFormat");
        ReportWksDialogError(this, 111, 19024, 0.0, 18.0);
        return false;
      }
      f.digits = static_cast<uint8_t>(digits);
    }
    if (!(m_d->mask & WKS_FMT_NUMERIC_TYPE)) {
      // Both start again from 0 so that a type other than date-time carries no stale date or time
      // format; an enabled list sets its number again below.
      f.dateFormat = f.timeFormat = 0;
      int type = -1;
      for (int i = 0; i <= (m_dateTime ? 4 : 3); ++i)
        if (IsDlgButtonChecked(101 + i))
          type = i;
      if (type < 0) {
        WKS_PLACE("CellFormat");
        ReportWksError(WKS_REPORT_ERROR, 19000);
        type = 0;
      }
      f.numericType = static_cast<uint8_t>(type);
    }
    if (!(m_d->mask & WKS_FMT_THOUSANDS)) {
      const UINT box = IsDlgButtonChecked(113);
      if (box == BST_CHECKED)
        f.flags |= 1;
      else if (box == BST_UNCHECKED)
        f.flags &= ~1;
    }
    if (m_dateTime) {
      auto* dates = static_cast<CComboBox*>(GetDlgItem(114));
      auto* times = static_cast<CComboBox*>(GetDlgItem(115));
      // Enable turns the lists on for type 4 alone, so being enabled serves as the test for a
      // date-time format. The max turns the -1 of a list without a selection into 0, "(None)".
      if (dates->IsWindowEnabled())
        f.dateFormat = static_cast<uint8_t>(std::max(0, dates->GetCurSel()));
      if (times->IsWindowEnabled())
        f.timeFormat = static_cast<uint8_t>(std::max(0, times->GetCurSel()));
    }
    return true;
  }

 private:
  // Fits the controls to the type: digits for types 1 to 3, the thousands box for all but 4, the
  // lists for 4. With -1 just the thousands box stays enabled. Controls that do not exist are
  // skipped, so one routine serves both templates.
  void Enable(int type)
  {
    const bool digits = type >= 1 && type <= 3, lists = type == 4;
    for (int id : {110, 111})
      if (CWnd* c = GetDlgItem(id))
        c->EnableWindow(digits);
    if (CWnd* c = GetDlgItem(113))
      c->EnableWindow(type != 4);
    for (int id : {114, 115})
      if (CWnd* c = GetDlgItem(id))
        c->EnableWindow(lists);
  }
  // Works in cell (1,0), away from the preview value in (0,0) and the base format in (0,1).
  // Starting from the sheet's default format, it varies just the type and the two format numbers.
  std::string FormatSample(double when, int dateFormat, int timeFormat)
  {
    if (!m_d->sample)
      return "";
    WksFormat f{};
    E().wksGetDefaultFormat(m_d->sample, &f);
    f.numericType = 4;
    f.dateFormat = static_cast<uint8_t>(dateFormat);
    f.timeFormat = static_cast<uint8_t>(timeFormat);
    E().wksSetCell(m_d->sample, 1, 0, &when, WKS_NUMBER);
    E().wksSetCellFormat(m_d->sample, 1, 0, &f);
    char text[101] = "";
    E().wksGetCellText(m_d->sample, 1, 0, text, sizeof text);
    return text;
  }
  // Stores the page through Read first, so the record follows the edits while the page is still
  // open. If Read refuses the digits, the old sample text stays.
  void Preview()
  {
    if (!m_d->sample || !Read())
      return;
    // Cell (0,1) keeps the active cell's own format, which fills in for fields that are still
    // mixed. If digits are mixed and the active cell has 3, the sample uses 3 until the box is
    // edited.
    WksFormat f{};
    if (!E().wksGetCellFormat(m_d->sample, 0, 1, &f))
      return;
    const WksFormat& e = m_d->format;
    if (!(m_d->mask & WKS_FMT_DIGITS))
      f.digits = e.digits;
    if (!(m_d->mask & WKS_FMT_NUMERIC_TYPE)) {
      f.numericType = e.numericType;
      f.dateFormat = e.dateFormat;
      f.timeFormat = e.timeFormat;
    }
    if (!(m_d->mask & WKS_FMT_THOUSANDS))
      f.flags = static_cast<uint8_t>((f.flags & ~1) | (e.flags & 1));
    if (!(m_d->mask & WKS_FMT_FLAG1))
      f.flags = static_cast<uint8_t>((f.flags & ~2) | (e.flags & 2));
    SetDlgItemText(116, SampleText(m_d->sample, f).c_str());
  }
  CellFormatData* m_d;
  bool m_dateTime;
};

class CWksAlignmentPage : public CPropertyPage {
 public:
  explicit CWksAlignmentPage(CellFormatData* d) : CPropertyPage(19158), m_d(d) {}
  BOOL OnSetActive() override
  {
    CPropertyPage::OnSetActive();
    if (!(m_d->mask & WKS_FMT_ALIGNMENT)) {
      int a = m_d->format.alignment;
      // An alignment outside 0 to 3 checks the first button, and so becomes 0 when the page is
      // left.
      CheckRadioButton(101, 104, 101 + (a >= 0 && a <= 3 ? a : 0));
    }
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (HIWORD(wParam) == BN_CLICKED && LOWORD(wParam) >= 101 && LOWORD(wParam) <= 104)
      m_d->mask &= ~WKS_FMT_ALIGNMENT;
    return CPropertyPage::OnCommand(wParam, lParam);
  }
  BOOL OnKillActive() override
  {
    if (!(m_d->mask & WKS_FMT_ALIGNMENT))
      for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(101 + i))
          m_d->format.alignment = static_cast<int16_t>(i);
    return TRUE;
  }

 private:
  CellFormatData* m_d;
};

class CWksBackgroundPage : public CPropertyPage {
 public:
  explicit CWksBackgroundPage(CellFormatData* d) : CPropertyPage(19159), m_d(d) {}
  BOOL OnInitDialog() override
  {
    CPropertyPage::OnInitDialog();
    CWnd* place = GetDlgItem(100);
    if (place) {
      CRect r(0, 0, 10 * 24, 5 * 24);
      m_palette.Create(place, r, 101);
      // Directs the palette's notifications to the page, where OnCommand expects them under id
      // 101.
      m_palette.SetNotifyWindow(this);
      m_palette.SendMessage(VKPM_SETSPACING, 0, 0x00040005);
    }
    return TRUE;
  }
  BOOL OnSetActive() override
  {
    CPropertyPage::OnSetActive();
    // A copy, since a custom colour may be appended and the shared palette must keep its 46
    // entries.
    std::vector<COLORREF> colours = WksBackgroundPalette();
    const int32_t c = m_d->format.backColor;
    int index = -1;
    if (!(m_d->mask & WKS_FMT_BACK_COLOR) && c != -1) {
      // The first match wins: 0x000080 stands at index 8 and again at 16, and selects 8.
      for (size_t i = 0; i < colours.size() && index < 0; ++i)
        if (colours[i] == static_cast<COLORREF>(c))
          index = static_cast<int>(i);
      if (index < 0) {
        m_d->custom = static_cast<COLORREF>(c);
        m_d->hasCustom = true;
      }
    }
    if (m_d->hasCustom)
      colours.push_back(m_d->custom);
    m_palette.SetColors(colours);
    m_palette.SendMessage(VKPM_SETCOUNT, colours.size(), 0);
    // A colour missing from the palette was appended as the custom one, so it sits last, at index
    // 46 after entries 0 to 45.
    if (index < 0 && m_d->hasCustom && !(m_d->mask & WKS_FMT_BACK_COLOR) && c != -1)
      index = static_cast<int>(colours.size()) - 1;
    m_palette.SetSelection(index);
    SetNone(!(m_d->mask & WKS_FMT_BACK_COLOR) && c == -1);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == 101 && code == VKPN_SELCHANGE) {
      SetNone(false);
      m_d->mask &= ~WKS_FMT_BACK_COLOR;
      return TRUE;
    }
    if (id == 102 && code == BN_CLICKED) {
      SetNone(true);
      m_palette.SetSelection(-1);
      m_d->mask &= ~WKS_FMT_BACK_COLOR;
      return TRUE;
    }
    return CPropertyPage::OnCommand(wParam, lParam);
  }
  BOOL OnKillActive() override
  {
    if (m_d->mask & WKS_FMT_BACK_COLOR)
      return TRUE;
    const int i = m_palette.GetSelection();
    // -1 stands for no background. It is stored when None is pressed and also when no colour is
    // selected.
    m_d->format.backColor = m_none || i < 0 ? -1 : static_cast<int32_t>(m_palette.GetColor(i));
    return TRUE;
  }
  CVKPalette& Palette() { return m_palette; }

 private:
  // The None button's state, held in its text ("!" pressed, "_" up) beside
  // the caption it shows.
  void SetNone(bool pressed)
  {
    // OnKillActive goes by m_none; the caption merely mirrors it.
    m_none = pressed;
    if (CWnd* b = GetDlgItem(102))
      b->SetWindowText(pressed ? "[None]" : "None");
  }
  CellFormatData* m_d;
  CVKPalette m_palette;
  bool m_none = false;
};

class CWksCellFormatSheet : public CWLPropertySheet {
 public:
  CWksCellFormatSheet(CWnd* parent, CellFormatData* d)
      : CWLPropertySheet("Cell Format", parent, static_cast<UINT>(g_lastPage)),
        m_number(d, g_wks.dateTimeSupport),
        m_alignment(d),
        m_background(d)
  {
    // With no Apply button, edits reach the caller through OK alone.
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
    m_psh.dwFlags &= ~PSH_HASHELP;
    // The order of these calls fixes the page indices that g_lastPage remembers: 0 Number, 1
    // Alignment, 2 Background.
    AddPage(&m_number);
    AddPage(&m_alignment);
    AddPage(&m_background);
  }
  BOOL OnInitDialog() override
  {
    CWLPropertySheet::OnInitDialog();
    PlaceWindow();
    return TRUE;
  }
  void OnOK() override
  {
    // Taken before the base class closes the sheet, while there is still an active page to ask
    // for.
    m_last = GetActiveIndex();
    CWLPropertySheet::OnOK();
  }
  int m_last = 0;

 private:
  CWksNumberPage m_number;
  CWksAlignmentPage m_alignment;
  CWksBackgroundPage m_background;
};

}  // namespace

const std::vector<COLORREF>& WksBackgroundPalette()
{
  static const std::vector<COLORREF> colours = {
      0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000080, 0x008000,
      0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080, 0x000080, 0xFF9999, 0x663399, 0xCCFFFF,
      0xFFFFCC, 0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC, 0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99,
      0xCC99FF, 0xFF99CC, 0xE3E3E3, 0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666,
      0x969696, 0x663300, 0x669933, 0x003300, 0x003333, 0x003399,
  };
  return colours;
}

bool ShowCellFormatDialog(CWnd* parent, WksFormat* format, uint32_t* mask, HWND sample)
{
  // The pages edit a copy, so a cancelled dialog leaves the caller's record and mask as they were.
  CellFormatData d;
  d.format = *format;
  d.mask = *mask;
  d.sample = sample;
  EnsureProgramDialogs();
  CWksCellFormatSheet sheet(parent, &d);
  if (sheet.DoModal() != IDOK)
    return false;
  g_lastPage = sheet.m_last;
  *format = d.format;
  *mask = d.mask;
  return true;
}

bool WksCellFormatCommand(HWND sheet, CWnd* parent)
{
  BeginWksAction(sheet, 19219);
  WksRegionScope region(SelectionOrActiveCellRegion(sheet, 1));
  bool ok = false;
  WksFormat format{};
  uint32_t mask = 0;
  if (region.Get() && GetWksRegionFormat(sheet, region.Get(), &format, &mask)) {
    // the sample: the active cell's value and format
    CWnd sample;
    HWND s = nullptr;
    int row = 0, col = 0;
    WksFormat own{};
    // If one of these steps fails, s stays null and the dialog runs without a preview. The format
    // goes into (0,0), where it will be overwritten, and into (0,1), where it lasts as the base
    // for mixed fields.
    if (sample.CreateEx(0, "VKWorksheet", "", 0x30003F, CRect(0, 0, 100, 100), nullptr, 0) &&
        E().wksGetActiveCell(sheet, &row, &col) && E().wksGetCellFormat(sheet, row, col, &own) &&
        E().wksSetCellFormat(sample.GetSafeHwnd(), 0, 0, &own) && E().wksSetCellFormat(sample.GetSafeHwnd(), 0, 1, &own)) {
      char value[100] = "";
      const int type = E().wksGetCell(sheet, row, col, value, sizeof value);
      // A cell that is neither number nor text leaves the sample without a value.
      if (type == WKS_NUMBER || type == WKS_TEXT)
        E().wksSetCell(sample.GetSafeHwnd(), 0, 0, value, type);
      s = sample.GetSafeHwnd();
    }
    if (ShowCellFormatDialog(parent, &format, &mask, s)) {
      ok = ApplyWksRegionFormat(sheet, region.Get(), format, mask) != FALSE;
      if (ok) {
        // The note is a local, so it and the region it points to are valid for a receiver only
        // during the call.
        struct {
          const WksRegion* region;
          WksFormat format;
          uint32_t keep;
        } note{region.Get(), format, mask};
        SendWksNotification(sheet, 10019, &note);
      }
    }
    if (s) {
      // The release takes the window handle, so it has to come before the window is destroyed.
      E().wksReleaseWindow(s);
      sample.DestroyWindow();
    }
  }
  // Closes the action opened at the top on every path; ok is false after a cancel or a failure.
  E().wksEndAction(sheet, ok);
  return ok;
}
