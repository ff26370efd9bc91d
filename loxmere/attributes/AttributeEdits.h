// The program's attribute edits: a record edited in place through a modal
// dialog with the current document's style tables, giving the change mask
// (0 when cancelled; the tables come from GetCurrentStyleTables). The
// "Label Format" dialog (580) edits number formats.
#pragma once

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/SpinCtrls.h"
#include "VoDivUze3/Tables.h"
#include "attributes/DialogBases.h"

class CWnd;


WORD EditLineAttributes(LINEBUNDLE* line, LINEENDSTYLE* ends = nullptr, CWnd* parent = nullptr);
WORD EditFillAttributes(FILLBUNDLE* fill, CWnd* parent = nullptr);
// A line and a fill that belong together, in the one "Line And Fill
// Properties" dialog (attributes/LineFillDlg.h): Cancel -> false and
// nothing changes; OK -> true with each record's changed fields taken and
// each mask (when given) that page's change mask.
bool EditLineAndFillAttributes(LINEBUNDLE* line, WORD* lineMask, FILLBUNDLE* fill, WORD* fillMask);
// Kind, digits, flags, prefix and suffix, on a copy that OK copies back;
// without allowCharacter the kind "&Character" is hidden.
WORD EditLabelFormat(LABELFORMAT* format, bool allowCharacter, CWnd* parent = nullptr);

// Change mask of the label format dialog.
enum : WORD {
  LFM_SAMPLE = 0x01,
  LFM_DIGITS = 0x02,
  LFM_THOUSANDS = 0x04,
  LFM_ABSOLUTE = 0x08,
  LFM_PREFIX = 0x10,
  LFM_SUFFIX = 0x20,
};

enum : int {
  IDD_LABEL_FORMAT = 580,
  IDC_LF_ABSOLUTE = 100,
  IDC_LF_FIXED = 102,
  IDC_LF_EXPONENTIAL = 103,
  IDC_LF_GENERAL = 104,
  IDC_LF_CHARACTER = 105,
  IDC_LF_DIGITS = 106,
  IDC_LF_DIGITS_SPIN = 107,
  IDC_LF_THOUSANDS = 108,
  IDC_LF_PREFIX = 109,
  IDC_LF_SUFFIX = 110,
  IDC_LF_SAMPLE = 111,
  IDC_LF_DIGITS_LABEL = 112,
};

class CLabelFormatDlg : public CLXDialog {
 public:
  explicit CLabelFormatDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  LABELFORMAT m_format;
  bool m_allowCharacter = true;
  WORD m_mask = 0;

 private:
  void ChooseKind(int kind);
  void ShowSample();
  vkc::CSpinIntCtrl m_digitsSpin;
  bool m_echo = true;
};
