// The "Page Setup" dialog (503) of a map document: the paper size and
// orientation in thousandths of an inch, a table of 23 named papers and
// "Custom", and command 1004, which applies the page in one undo step
// "Page Setup".
#pragma once

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/DialogBases.h"

class CPlotDoc;

struct PaperSize {
  const char* name;
  int width, height;  // portrait, thousandths of an inch
};
constexpr int kPaperCount = 23;  // "Custom" is index 23
extern const PaperSize kPapers[kPaperCount];

// The first paper whose width and height each differ by less than 10 from
// (width, height), swapped when landscape; 23 ("Custom") when none.
int FindPaperIndex(int width, int height, int orientation);

class CPageSetupDlg : public CLXDialog {
 public:
  explicit CPageSetupDlg(CWnd* parent = nullptr);
  int FindPaperIndex() const { return ::FindPaperIndex(m_width, m_height, m_orientation); }
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  int m_width = 8500;   // as shown: already swapped for landscape
  int m_height = 11000;
  int m_orientation = 0;  // 0 portrait, 1 landscape
  double m_minLength = 2.0;   // inches
  double m_maxLength = 0.0;   // inches, what the logical space holds
  bool m_updating = false;

 private:
  void OnPaperChange();
  void OnOrientation(int orientation);
  // A paper's exact length stays when its field still shows the text the
  // dialog wrote (two decimals would round 11.693 in to 11.69 in).
  void WriteLength(int id, int internal);
  struct Written {
    CString text;
    int value = 0;
  } m_written[2];
  vkc::CSpinDoubleCtrl m_widthSpin, m_heightSpin;
};

// Command 1004: the dialog from the document; OK records the page and the
// orientation in the undo step 7357 "Page Setup", applies the size and
// redraws the views. False when cancelled.
bool PageSetupCmd(CPlotDoc* doc, CWnd* parent = nullptr);
