/*
 * Runs the Page Setup dialog and paints its page preview. ShowWksPageSetup copies the caller's
 * print settings into one PageSetupData, which the property sheet and its three pages share by
 * pointer. A page fills its controls from that data when it becomes active and reads them back
 * when it is left, so changes pass from page to page through the data. On OK the copy replaces the
 * caller's settings, otherwise it is freed. Lengths are kept in tenths of a millimetre and turned
 * into inches or millimetres for the edits.
 */
#include "worksheet/WksPageSetup.h"

#include <langinfo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Frame.h"
#include "afx/Printing.h"
#include "VoDivUze3/OwnerDraw.h"
#include "VoDivUze3/SpectrumCtrl.h"
#include "VoDivUze3/SpinCtrls.h"
#include "vazudur2/WindowDC.h"
#include "shell/DialogHelpers.h"
#include "vazudur2/Gdc.h"
#include "win/memory.h"
#include "worksheet/WksDialogs.h"
#include "worksheet/WksErrors.h"
#include "worksheet/WksLibrary.h"
#include "worksheet/WksServices.h"

namespace {

int g_lastPage = 0;  // the page active when the dialog last closed with OK
struct PageSetupData;
PageSetupData* g_open = nullptr;  // the data of the dialog that is up

// The names of the common paper codes; others show their size.
std::string PaperName(const AfxPaperSize& p)
{
  struct Name {
    short id;
    const char* text;
  } static const names[] = {
      {1, "Letter"}, {3, "Tabloid"}, {5, "Legal"}, {7, "Executive"}, {8, "A3"}, {9, "A4"}, {11, "A5"}, {13, "B5 (JIS)"},
  };
  for (const Name& n : names)
    if (n.id == p.id)
      return n.text;
  char text[64];
  // Sizes come in tenths of a millimetre: 1050 by 1480 shows as "105 x 148 mm".
  std::snprintf(text, sizeof text, "%.f x %.f mm", p.width / 10.0, p.length / 10.0);
  return text;
}

// The record holds its own copies of the printer blocks, so nothing done in the dialog reaches the
// caller's settings before OK.
struct PageSetupData {
  WksPrintSettings record;
  bool inches = true;
  // Requests to the paper page's Fill: the first to rebuild the printer's lists, the second to
  // read the paper size again. Both start true so that the first Fill does the whole work.
  bool printerChanged = true, paperChanged = true;
  // Letter paper, 8.5 by 11 inches, in tenths of a millimetre.
  int paperWidth = 2159, paperHeight = 2794;
  bool landscape = false;
  int previewWidth = 0, previewHeight = 0;  // dialog units

  // Locks the block; a result other than null needs one Unlock, and Unlock must not be called
  // without it.
  DEVMODEA* Mode() { return record.hDevMode ? static_cast<DEVMODEA*>(GlobalLock(record.hDevMode)) : nullptr; }
  void Unlock() { GlobalUnlock(record.hDevMode); }
  std::string Device()
  {
    if (!record.hDevNames)
      return "";
    auto* dn = static_cast<const DEVNAMES*>(GlobalLock(record.hDevNames));
    std::string d = reinterpret_cast<const char*>(dn) + dn->wDeviceOffset;
    GlobalUnlock(record.hDevNames);
    return d;
  }
  // The size is that of the upright sheet; landscape is kept beside it, and the drawing code swaps
  // the sides. Without a printer block the page counts as portrait.
  void ReadPaper()
  {
    DEVMODEA* m = Mode();
    GetWksPaperSize(m, &paperWidth, &paperHeight);
    landscape = m && m->dmOrientation == DMORIENT_LANDSCAPE;
    if (m)
      Unlock();
  }
};

// The preview's colours: the button shadow (margins and cells) and the grey
// text (header and footer bands).
constexpr COLORREF kPreviewShadow = RGB(160, 160, 160);
constexpr COLORREF kPreviewGrey = RGB(109, 109, 109);
constexpr COLORREF kPreviewFace = RGB(240, 240, 240);  // the dialog around the page
constexpr COLORREF kPreviewDark = RGB(64, 64, 64);     // the page's shadow
// This makes 123 + 12 = 135 pixels. The shadow takes 6 of the 12, and the rest is left as a border
// around the page.
constexpr int kPreviewRoom = 82 * 3 / 2 + 12;         // pixels: the longer side and a shadow

// An up-down control that moves its edit's number to the next multiple of
// its step up or down (an exact multiple moves a whole step; an unreadable
// number counts as 0), kept in its range and written back by write.
class CWksStepSpin : public vkc::CSpinDoubleCtrl {
 public:
  // When set, it writes the number in place of the plain whole-number text below; the margins page
  // needs it for its units.
  std::function<void(CWnd* edit, double value)> write;
  void Step(int delta) override
  {
    double v = 0;
    if (!GetValue(v))
      v = 0;
    // With step 5, a value of 7 goes up to 10 and down to 5, while 10 goes up to 15. The 1e-9
    // catches rounding: a quotient of 2.9999999999 counts as 3 and moves up to 4; without it the
    // step would end at 3 and seem to do nothing.
    const double q = v / m_step;
    const double k = delta > 0 ? std::floor(q + 1e-9) + delta : std::ceil(q - 1e-9) + delta;
    // The limits win over the multiples: from 400 percent a step up gives 405, which is put back
    // to 400.
    WriteValue(std::clamp(k * m_step, m_min, m_max));
  }
  // Takes over the template's control id beside the edit.
  void Setup(CWnd* page, int id, int edit, double minimum, double maximum, double step)
  {
    // Setup runs at each activation of the page. The control is subclassed the first time; later
    // calls just set the buddy and range again.
    if (!GetSafeHwnd() && !SubclassDlgItem(static_cast<UINT>(id), page))
      return;
    SetBuddyEdit(page->GetDlgItem(edit));
    SetRange(minimum, maximum, step, vkc::SPIN_CLAMP);
    Attach();
  }

 protected:
  void WriteValue(double value) override
  {
    CWnd* edit = GetBuddyEdit();
    if (!edit)
      return;
    if (write) {
      write(edit, value);
      return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%ld", std::lround(value));
    edit->SetWindowText(text);
  }
};

// The common course of the three pages: activation attaches the preview and spin controls, calls
// Fill and shows the preview; leaving calls Read. A derived page supplies Fill and Read, and
// AttachSpins if it has spin controls.
class CWksSetupPage : public CPropertyPage {
 public:
  CWksSetupPage(UINT id, PageSetupData* data) : CPropertyPage(id), m_data(data) {}
  // Takes over the preview control (once): it paints the page from the
  // dialog's data.
  // The preview window takes the template control's place, with room for
  // the page in either orientation and its shadows.
  void AttachPreview()
  {
    if (m_preview.GetSafeHwnd() || !GetDlgItem(1000))
      return;
    // The draw function is set before the window exists, so that the first paint already finds it.
    m_preview.draw = [this](HDC hdc, const RECT& r) { PaintPreview(hdc, r); };
    vkc::ReplaceDlgItemWith(this, 1000, kPreviewRoom, kPreviewRoom, [this](const RECT& r) -> CWnd* {
      if (!m_preview.Create("Static", "", WS_CHILD | WS_VISIBLE, r, this, 1000))
        return nullptr;
      EnableWindowPainting(m_preview.m_hWnd);
      return &m_preview;
    });
  }
  // The page at the preview's size, centred in the window, with a shadow
  // strip 4 units thick at its right and below it.
  void PaintPreview(HDC hdc, const RECT& client)
  {
    vkc::FillRectColor(hdc, client, kPreviewFace);
    // Dialog units become pixels by 3/2. Upright Letter paper of 63 by 82 units is 94 by 123
    // pixels; in a window of 135 by 135 it starts at 17, 3.
    const int w = m_data->previewWidth * 3 / 2, h = m_data->previewHeight * 3 / 2, shadow = 4 * 3 / 2;
    const int left = (client.left + client.right - w - shadow) / 2, top = (client.top + client.bottom - h - shadow) / 2;
    // Until ShowPreview has run, the size is 0 and just the background is painted.
    if (w <= 0 || h <= 0)
      return;
    vkc::FillRectColor(hdc, RECT{left + w, top + shadow, left + w + shadow, top + h + shadow}, kPreviewDark);
    vkc::FillRectColor(hdc, RECT{left + shadow, top + h, left + w + shadow, top + h + shadow}, kPreviewDark);
    PaintWksPagePreview(hdc, RECT{left, top, left + w, top + h}, m_data->record, m_data->paperWidth,
                        m_data->paperHeight, m_data->landscape);
  }
  void RepaintPreview()
  {
    if (m_preview.GetSafeHwnd())
      m_preview.Invalidate();
  }
  // Places the preview in the shape of the page.
  // The preview's size in dialog units (four to a character's width, eight
  // to its height: about 1.5 pixels each) in the shape of the page; the
  // window keeps its place in the page's layout and paints the page so.
  void ShowPreview()
  {
    if (!GetDlgItem(1000))
      return;
    WksPreviewSize(m_data->paperWidth, m_data->paperHeight, m_data->landscape, &m_data->previewWidth,
                   &m_data->previewHeight);
    RepaintPreview();
  }
  // Fill has to come before ShowPreview, because the paper page may read a new paper size there
  // and the preview takes its shape from it.
  BOOL OnSetActive() override
  {
    CPropertyPage::OnSetActive();
    AttachPreview();
    AttachSpins();
    Fill();
    ShowPreview();
    return TRUE;
  }
  // A false from Read keeps the user on the page, so a page with refused values cannot be left.
  BOOL OnKillActive() override { return Read(); }
  virtual void Fill() = 0;
  virtual bool Read() = 0;
  virtual void AttachSpins() {}

 protected:
  PageSetupData* m_data;
  vkc::CDrawnWnd m_preview;
};

class CWksPaperPage : public CWksSetupPage {
 public:
  explicit CWksPaperPage(PageSetupData* d) : CWksSetupPage(19167, d) {}
  void AttachSpins() override
  {
    // The percentage has the same limits, 10 to 400, that Read checks for typed numbers.
    m_spins[0].Setup(this, 112, 111, 10, 400, 5);
    m_spins[1].Setup(this, 114, 113, 1, 32767, 1);
    m_spins[2].Setup(this, 116, 115, 1, 32767, 1);
  }
  void Fill() override
  {
    auto* sizes = static_cast<CComboBox*>(GetDlgItem(103));
    auto* sources = static_cast<CComboBox*>(GetDlgItem(105));
    DEVMODEA* m = m_data->Mode();
    // The lists are rebuilt after a change of printer and otherwise left alone, which keeps the
    // user's selection when the page is shown again.
    if (m_data->printerChanged && sizes && sources) {
      m_data->printerChanged = false;
      sizes->ResetContent();
      sources->ResetContent();
      if (m) {
        for (const AfxPaperSize& p : AfxGetPrinterPaperSizes(m->dmDeviceName)) {
          const int i = sizes->AddString(PaperName(p).c_str());
          sizes->SetItemData(i, static_cast<DWORD_PTR>(p.id));
          // A paper is preselected when the printer block marks its paper size as valid; otherwise
          // the list stays without a selection.
          if ((m->dmFields & DM_PAPERSIZE) && p.id == m->dmPaperSize)
            sizes->SetCurSel(i);
        }
        const int i = sources->AddString("Automatically Select");
        sources->SetItemData(i, 15);
        sources->SetCurSel(i);
        CheckRadioButton(107, 108, m->dmOrientation == DMORIENT_LANDSCAPE ? 108 : 107);
      }
      // Without a printer block the paper, source and orientation controls are disabled; the
      // scaling controls below stay usable.
      for (int id = 101; id <= 108; ++id)
        if (CWnd* c = GetDlgItem(id))
          c->EnableWindow(m != nullptr);
    }
    if (m_data->paperChanged) {
      m_data->paperChanged = false;
      // ReadPaper locks the block for itself, so this lock is given back first and taken again
      // afterwards, which keeps locks and unlocks paired.
      if (m)
        m_data->Unlock();
      m_data->ReadPaper();
      m = m_data->Mode();
    }
    const WksPrintSettings& s = m_data->record;
    // The printer's own scale is shown when its block has one, else the percentage kept in the
    // record.
    SetDlgItemInt(111, static_cast<UINT>(m && (m->dmFields & WKS_DM_SCALE) ? m->dmScale : s.scalePercent));
    SetDlgItemInt(113, static_cast<UINT>(s.pagesAcross));
    SetDlgItemInt(115, static_cast<UINT>(s.pagesDown));
    // This must follow the three edits: setting their text sends EN_CHANGE, and OnCommand then
    // switches these buttons, ending on 110 after the page counts.
    CheckRadioButton(109, 110, (s.options & WKS_PRINT_FIT) ? 110 : 109);
    if (m)
      m_data->Unlock();
  }
  // Checks the numbers of the chosen scaling mode before anything is stored, so a refused page
  // leaves the data unchanged. The numbers of the other mode may be unreadable.
  bool Read() override
  {
    const bool fit = IsDlgButtonChecked(110) != 0;
    BOOL ok1 = FALSE, ok2 = FALSE, ok3 = FALSE;
    const int percent = static_cast<int>(GetDlgItemInt(111, &ok1, TRUE));
    const int across = static_cast<int>(GetDlgItemInt(113, &ok2, TRUE));
    const int down = static_cast<int>(GetDlgItemInt(115, &ok3, TRUE));
    WKS_PLACE("PageSetup");
    if (fit) {
      if (!ok2 || across < 1)
        return !ReportWksDialogError(this, 113, 19022, 1.0) && false;
      if (!ok3 || down < 1)
        return !ReportWksDialogError(this, 115, 19022, 1.0) && false;
    } else if (!ok1 || percent < 10 || percent > 400) {
      return !ReportWksDialogError(this, 111, 19024, 10.0, 400.0) && false;
    }
    DEVMODEA* m = m_data->Mode();
    if (m) {
      auto* sizes = static_cast<CComboBox*>(GetDlgItem(103));
      // With no selection in the list the block keeps its paper.
      if (sizes && sizes->GetCurSel() >= 0 && (m->dmFields & DM_PAPERSIZE)) {
        const short paper = static_cast<short>(sizes->GetItemData(sizes->GetCurSel()));
        if (paper != m->dmPaperSize)
          m_data->paperChanged = true;
        m->dmPaperSize = paper;
      }
      if (m->dmFields & DM_ORIENTATION)
        m->dmOrientation = IsDlgButtonChecked(108) ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    }
    // An unreadable number, possible here for the mode not chosen, leaves the record's former
    // value in place.
    SetWksPrintScaling(&m_data->record, m, fit, ok1 ? percent : m_data->record.scalePercent,
                       ok2 ? across : m_data->record.pagesAcross, ok3 ? down : m_data->record.pagesDown);
    if (m)
      m_data->Unlock();
    // The block is unlocked by now; the new size and orientation have to be in the data before
    // ShowPreview uses them.
    m_data->ReadPaper();
    return true;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // Typing a percentage chooses scaling by percentage, and typing a page count chooses fitting
    // to pages.
    if (code == EN_CHANGE && id == 111)
      CheckRadioButton(109, 110, 109);
    else if (code == EN_CHANGE && (id == 113 || id == 115))
      CheckRadioButton(109, 110, 110);
    else if ((code == BN_CLICKED && (id == 107 || id == 108)) || (code == CBN_SELCHANGE && id == 103)) {
      // a new paper or orientation: the page is read at once
      if (Read())
        ShowPreview();
      return TRUE;
    }
    return CWksSetupPage::OnCommand(wParam, lParam);
  }

 private:
  CWksStepSpin m_spins[3];
};

// Unlike the other pages, this one stores its values at each change so that the preview follows
// the typing. The record can therefore hold unchecked margins for a while; Read checks them before
// the page is left.
class CWksMarginsPage : public CWksSetupPage {
 public:
  explicit CWksMarginsPage(PageSetupData* d) : CWksSetupPage(19168, d) {}
  // The order is that of Field: left, top, right, bottom, header, footer. Each spin control has
  // the id of its edit plus 1.
  static constexpr int kEdits[6] = {103, 105, 107, 109, 111, 113};
  void AttachSpins() override
  {
    const bool inches = m_data->inches;
    for (int i = 0; i < 6; ++i) {
      m_spins[i].write = [inches](CWnd* edit, double value) {
        char text[40];
        // In inches, 0.75 becomes 190.5 and is rounded to 191, which shows as 0.75" again. Setting
        // the text sends EN_CHANGE, so a spin step reaches the record and the preview like typed
        // text.
        FormatWksLength(static_cast<int>(std::lround(value * (inches ? 254 : 10))), inches, text, sizeof text);
        edit->SetWindowText(text);
      };
      // the range 0 to 32767 in the shown unit, steps of a quarter inch or 5 mm
      m_spins[i].Setup(this, kEdits[i] + 1, kEdits[i], 0, 32767, inches ? 0.25 : 5);
    }
  }
  // Any edit change or check-box click: the page's values into the data
  // (unchecked: the check runs on leaving) and the preview again.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    // The edits have the odd ids and the spin controls the even ones between them. While Fill is
    // running, edits not yet set would be read as unreadable numbers and stored, so m_filling
    // holds this back.
    if (!m_filling && ((code == EN_CHANGE && id >= 103 && id <= 113 && (id & 1)) ||
                       (code == BN_CLICKED && (id == 115 || id == 116)))) {
      m_data->record = Values();
      RepaintPreview();
    }
    return CWksSetupPage::OnCommand(wParam, lParam);
  }
  // The pointer leads into the record passed in and is valid as long as that is; i runs from 0 to
  // 5.
  int* Field(WksPrintSettings& s, int i)
  {
    int* fields[6] = {&s.leftMargin, &s.topMargin, &s.rightMargin, &s.bottomMargin, &s.headerMargin, &s.footerMargin};
    return fields[i];
  }
  void Fill() override
  {
    // The unit is appended to the captions already there, so a second pass would add it twice.
    if (!m_captioned) {
      m_captioned = true;
      const char* unit = m_data->inches ? " (inches)" : " (millimeters)";
      for (int id : {101, 102}) {
        CString text;
        GetDlgItemText(id, text);
        SetDlgItemText(id, (std::string(text.c_str()) + unit).c_str());
      }
    }
    // A copy, so the edits are filled from one consistent set of values.
    WksPrintSettings s = m_data->record;
    m_filling = true;  // the edits' changes below are not the user's
    CheckDlgButton(115, (s.options & WKS_PRINT_CENTRE_H) ? 1 : 0);
    CheckDlgButton(116, (s.options & WKS_PRINT_CENTRE_V) ? 1 : 0);
    for (int i = 0; i < 6; ++i) {
      char text[40];
      FormatWksLength(*Field(s, i), m_data->inches, text, sizeof text);
      SetDlgItemText(kEdits[i], text);
    }
    m_filling = false;
  }
  bool Read() override
  {
    WksPrintSettings s = Values();
    // The check answers 0 for good margins, else the id of the control that gets the focus.
    if (int failing = CheckWksMargins(s, m_data->paperWidth, m_data->paperHeight, m_data->landscape)) {
      if (CWnd* c = GetDlgItem(failing))
        c->SetFocus();
      return false;
    }
    m_data->record = s;  // the blocks are the same handles
    return true;
  }

 private:
  // The record with the page's margins and centring.
  WksPrintSettings Values()
  {
    // Starting from the whole record carries along what this page does not show. The copy shares
    // the printer blocks with the record and must not be freed by itself.
    WksPrintSettings s = m_data->record;
    s.options &= ~(WKS_PRINT_CENTRE_H | WKS_PRINT_CENTRE_V);
    if (IsDlgButtonChecked(115))
      s.options |= WKS_PRINT_CENTRE_H;
    if (IsDlgButtonChecked(116))
      s.options |= WKS_PRINT_CENTRE_V;
    for (int i = 0; i < 6; ++i) {
      CString text;
      GetDlgItemText(kEdits[i], text);
      *Field(s, i) = ParseWksLength(text.c_str(), m_data->inches);
    }
    return s;
  }
  bool m_captioned = false;
  bool m_filling = false;
  CWksStepSpin m_spins[6];
};

class CWksOptionsPage : public CWksSetupPage {
 public:
  explicit CWksOptionsPage(PageSetupData* d) : CWksSetupPage(19169, d) {}
  void Fill() override
  {
    const WksPrintSettings& s = m_data->record;
    for (int id : {108, 109})
      if (auto* e = static_cast<CEdit*>(GetDlgItem(id)))
        e->SetLimitText(200);
    CheckDlgButton(103, (s.options & WKS_PRINT_GRIDLINES) ? 1 : 0);
    CheckDlgButton(104, (s.options & WKS_PRINT_HEADINGS) ? 1 : 0);
    // The box means the opposite of the option: it is checked when colour is off. Read turns it
    // round again.
    CheckDlgButton(105, (s.options & WKS_PRINT_COLOUR) ? 0 : 1);
    CheckRadioButton(106, 107, (s.options & WKS_PRINT_DOWN_THEN_ACROSS) ? 107 : 106);
    SetDlgItemText(108, s.header);
    SetDlgItemText(109, s.footer);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam);
    if ((id == 110 || id == 111) && HIWORD(wParam) == BN_CLICKED) {
      InsertCode(id == 110 ? 108 : 109);
      return TRUE;
    }
    return CWksSetupPage::OnCommand(wParam, lParam);
  }
  // The codes' menu at the button; the chosen code goes in at the edit's caret.
  void InsertCode(int editId)
  {
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 100, "&File Name");
    menu.AppendMenu(MF_STRING, 101, "&Page Number");
    menu.AppendMenu(MF_STRING, 102, "Total Page &Count");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 103, "Current &Date");
    menu.AppendMenu(MF_STRING, 104, "Current &Time");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 105, "Left/Center/Right &Separator");
    CRect r;
    if (CWnd* button = GetDlgItem(editId == 108 ? 110 : 111))
      button->GetWindowRect(&r);
    // The menu returns the chosen id, and 0 when it is dismissed, which the range test below turns
    // away.
    const UINT choice = static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, r.right, r.top, this));
    static const char* const codes[] = {"<F>", "<P>", "<C>", "<D>", "<T>", "<&>"};
    auto* edit = static_cast<CEdit*>(GetDlgItem(editId));
    if (choice < 100 || choice > 105 || !edit)
      return;
    int start = 0, end = 0;
    edit->GetSel(start, end);
    // The menu ids run in the order of the codes: 102, the total page count, takes entry 2, "<C>".
    // A new menu entry needs its code at the same position.
    const int at = InsertIntoEditText(edit, codes[choice - 100], start, 200);
    edit->SetFocus();
    edit->SetSel(at, at);
  }
  bool Read() override
  {
    WksPrintSettings& s = m_data->record;
    // The page's four options are cleared first, so that a box no longer checked really removes
    // its option; the other bits stay.
    s.options &= ~(WKS_PRINT_GRIDLINES | WKS_PRINT_HEADINGS | WKS_PRINT_COLOUR | WKS_PRINT_DOWN_THEN_ACROSS);
    if (IsDlgButtonChecked(103))
      s.options |= WKS_PRINT_GRIDLINES;
    if (IsDlgButtonChecked(104))
      s.options |= WKS_PRINT_HEADINGS;
    if (!IsDlgButtonChecked(105))
      s.options |= WKS_PRINT_COLOUR;
    if (IsDlgButtonChecked(107))
      s.options |= WKS_PRINT_DOWN_THEN_ACROSS;
    CString header, footer;
    GetDlgItemText(108, header);
    GetDlgItemText(109, footer);
    // At most 199 characters of each text go into the record.
    std::snprintf(s.header, sizeof s.header, "%.199s", header.c_str());
    std::snprintf(s.footer, sizeof s.footer, "%.199s", footer.c_str());
    return true;
  }
};

// Holds the three pages as members, all on the same data, and opens at the page that was active at
// the last OK.
class CWksPageSetupSheet : public CWLPropertySheet {
 public:
  CWksPageSetupSheet(CWnd* parent, PageSetupData* data)
      : CWLPropertySheet("Page Setup", parent, static_cast<UINT>(g_lastPage)),
        m_data(data),
        m_paper(data),
        m_margins(data),
        m_options(data)
  {
    // The Help button is asked for because it serves as the "Printer..." button: OnInitDialog
    // gives it the new caption, and OnCommand takes its click before the base class sees it.
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    AddPage(&m_paper);
    AddPage(&m_margins);
    AddPage(&m_options);
  }
  BOOL OnInitDialog() override
  {
    CWLPropertySheet::OnInitDialog();
    if (CWnd* help = GetDlgItem(IDHELP))
      help->SetWindowText("Printer...");
    PlaceWindow();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (LOWORD(wParam) == IDHELP && HIWORD(wParam) == BN_CLICKED) {
      ChoosePrinter();
      return TRUE;
    }
    return CWLPropertySheet::OnCommand(wParam, lParam);
  }
  // The print-setup dialog on the dialog's own blocks.
  void ChoosePrinter()
  {
    CPrintDialog dlg(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_NOSELECTION, this);
    dlg.m_pd.hDevMode = m_data->record.hDevMode;
    dlg.m_pd.hDevNames = m_data->record.hDevNames;
    // The blocks belong to the dialog's data, so the print dialog must not free them.
    dlg.m_bOwnsBlocks = FALSE;
    const INT_PTR answer = dlg.DoModal();
    // The handles are taken back before the answer is looked at, since the print dialog may have
    // exchanged the blocks even when it is cancelled.
    m_data->record.hDevMode = dlg.m_pd.hDevMode;
    m_data->record.hDevNames = dlg.m_pd.hDevNames;
    if (answer != IDOK)
      return;
    m_data->printerChanged = m_data->paperChanged = true;
    if (auto* page = static_cast<CWksSetupPage*>(GetActivePage())) {
      // The paper page reads the new paper in its own Fill; for the other pages it is read here,
      // or the preview would keep the old shape. printerChanged stays set until the paper page
      // next rebuilds its lists.
      if (page != &m_paper) {
        m_data->ReadPaper();
        m_data->paperChanged = false;
      }
      page->Fill();
      page->ShowPreview();
    }
  }
  void OnOK() override
  {
    // The index is read before the base class closes the dialog.
    m_lastActive = GetActiveIndex();
    // The flag alone accepts nothing: ShowWksPageSetup also wants IDOK from DoModal.
    m_accepted = true;
    CWLPropertySheet::OnOK();
  }
  bool m_accepted = false;
  int m_lastActive = 0;

 private:
  PageSetupData* m_data;
  CWksPaperPage m_paper;
  CWksMarginsPage m_margins;
  CWksOptionsPage m_options;
};

}  // namespace

bool GetWksPagePreview(int* width, int* height)
{
  // While no dialog is up, the outputs are left untouched.
  if (!g_open)
    return false;
  *width = g_open->previewWidth;
  *height = g_open->previewHeight;
  return true;
}

bool WksLengthsInInches(uint32_t options)
{
  // An explicit unit in the options goes before the locale, and with both bits set inches win.
  if (options & WKS_PRINT_INCHES)
    return true;
  if (options & WKS_PRINT_MILLIMETRES)
    return false;
#ifdef _NL_MEASUREMENT_MEASUREMENT
  const char* m = nl_langinfo(_NL_MEASUREMENT_MEASUREMENT);
  return !m || m[0] == 2 ? false : true;
#else
  return true;
#endif
}

// A length of 254 gives 1.00" or 25 mm. Millimetres are shown without decimals, so 191 appears as
// 19 mm and is read back as 190.
void FormatWksLength(int tenths, bool inches, char* buffer, int size)
{
  if (inches)
    std::snprintf(buffer, static_cast<size_t>(size), "%0.2f\"", tenths / 254.0);
  else
    std::snprintf(buffer, static_cast<size_t>(size), "%.f mm", tenths / 10.0);
}

int ParseWksLength(const char* text, bool inches)
{
  char* end = nullptr;
  // strtod stops at the unit, so the texts of FormatWksLength can be read back.
  double v = text ? std::strtod(text, &end) : 0;
  // Missing, unreadable or infinite text becomes a small negative length, -31 in inches mode and
  // -24 in millimetres, which stays distinct from a typed 0.
  if (!text || end == text || !std::isfinite(v))
    v = inches ? -0.125 : -2.5;
  // Adding 0.5 before the cut rounds lengths from 0 up to the nearest tenth: 0.75 inches gives
  // 191.
  return static_cast<int>(v * (inches ? 254 : 10) + 0.5);
}

// The longer side of an ordinary sheet gets 82 units. Letter, 2159 by 2794, gives 63 by 82 upright
// and 82 by 63 in landscape; a height of 0 gives a square instead of a division by zero.
void WksPreviewSize(int w, int h, bool landscape, int* width, int* height)
{
  if (landscape) {
    *width = 82;
    *height = h > 0 ? 82 * w / h : 82;
  } else {
    *height = 82;
    *width = h > 0 ? 82 * w / h : 82;
  }
}

// A null record means the library's own print settings. False is returned both for a failure and
// for a cancelled dialog, and the settings are then unchanged.
bool ShowWksPageSetup(CWnd* parent, WksPrintSettings* record)
{
  WksPrintSettings& target = record ? *record : LibraryWksPrintSettings();
  if (!target.hDevMode || !target.hDevNames) {
    WKS_PLACE("PageSetup");
    ReportWksError(WKS_REPORT_WARNING, 19048);
    return false;
  }
  PageSetupData data;
  if (!CopyWksPrintSettings(&data.record, target))
    return false;
  data.inches = WksLengthsInInches(target.options);
  // The dialog may open at the margins page, whose Fill does not read the paper, so the size must
  // be known before.
  data.ReadPaper();
  EnsureProgramDialogs();
  CWksPageSetupSheet sheet(parent, &data);
  // g_open points to a local variable and is valid just while DoModal runs, hence the reset right
  // after it.
  g_open = &data;
  const INT_PTR answer = sheet.DoModal();
  g_open = nullptr;
  if (answer == IDOK && sheet.m_accepted) {
    g_lastPage = sheet.m_lastActive;
    // The old blocks are freed before their handles are overwritten. The copy is not freed on this
    // path, because its blocks now belong to the target.
    FreeWksPrintSettings(&target);
    target = data.record;  // the caller takes the dialog's blocks
    return true;
  }
  FreeWksPrintSettings(&data.record);
  return false;
}

void PaintWksPagePreview(HDC hdc, const RECT& r, const WksPrintSettings& s, int paperWidth, int paperHeight,
                         bool landscape)
{
  vkc::FillRectColor(hdc, r, RGB(255, 255, 255));
  // the page as printed, in tenths of a millimetre, onto the control
  const double W = landscape ? paperHeight : paperWidth;
  const double H = landscape ? paperWidth : paperHeight;
  const double cw = r.right - r.left, ch = r.bottom - r.top;
  // An empty page or control would mean dividing by zero in the scaling below.
  if (W <= 0 || H <= 0 || cw <= 0 || ch <= 0)
    return;
  // Maps page to control: on Letter paper 94 pixels wide, a left margin of 254 lies 254 * 94 /
  // 2159, about 11 pixels, from the edge.
  auto X = [&](double x) { return r.left + x * cw / W; };
  auto Y = [&](double y) { return r.top + y * ch / H; };
  const double left = s.leftMargin, top = s.topMargin, right = W - s.rightMargin - 1, bottom = H - s.bottomMargin - 1;
  const double header = s.headerMargin, footer = H - s.footerMargin - 1;
  // Margins that leave no room, which can happen while the user is typing, leave the page white.
  if (!(left < right && top < bottom && header < footer))
    return;
  CGDC dc;
  dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hdc));
  if (!dc.GetHGDC())
    return;
  // the header and footer bands across the margins
  dc.SetLineStyle(IMA_LS_NULL);
  dc.SetFillStyle(IMA_FS_SOLID);
  dc.SetFillBkMode(IMA_OPAQUE);
  dc.SetFillColor(kPreviewGrey);
  // The bands are 3.5 mm high: the header's runs down from its margin, the footer's up from its
  // own.
  dc.Rectangle(X(left), Y(header), X(right), Y(header + 35));
  dc.Rectangle(X(left), Y(footer - 35), X(right), Y(footer));
  // the margins, dashed
  dc.SetFillStyle(IMA_FS_NONE);
  dc.SetLineColor(kPreviewShadow);
  dc.SetLineWidthLogical(1);
  dc.SetLineStyle(IMA_LS_DASH);
  dc.Rectangle(X(left), Y(top), X(right), Y(bottom));
  // whole cells of 250 by 85, at most 6 across and 18 down
  const int cols = std::min(6, static_cast<int>((right - left) / 250));
  // Letter paper with margins of 254 leaves 1650 by 2285, room for 6.6 by 26.9 cells, of which 6
  // by 18 are drawn.
  const int rows = std::min(18, static_cast<int>((bottom - top) / 85));
  if (cols < 1 || rows < 1)
    return;
  // Centring shifts the grid by half of the room left over: in that example 75 to the right and
  // 377.5 down.
  double x0 = left, y0 = top;
  if (s.options & WKS_PRINT_CENTRE_H)
    x0 += (right - left - cols * 250.0) / 2;
  if (s.options & WKS_PRINT_CENTRE_V)
    y0 += (bottom - top - rows * 85.0) / 2;
  dc.SetLineStyle(IMA_LS_SOLID);
  // The loops include the end value, since 6 cells need 7 lines.
  for (int i = 0; i <= cols; ++i) {
    dc.MoveTo(X(x0 + i * 250.0), Y(y0));
    dc.LineTo(X(x0 + i * 250.0), Y(y0 + rows * 85.0));
  }
  for (int j = 0; j <= rows; ++j) {
    dc.MoveTo(X(x0), Y(y0 + j * 85.0));
    dc.LineTo(X(x0 + cols * 250.0), Y(y0 + j * 85.0));
  }
}
