// The attribute library's dialogs and the buttons that open them: the
// colour editor, the colour button with its drop-down of swatches, the line
// and fill buttons, and the line and fill dialogs behind GetLineAttributes
// and GetFillAttributes. Members of the dialogs are set before DoModal and
// read after it.
#pragma once

#include <vector>

#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/ColorTabCtl.h"
#include "VoDivUze3/DropButton.h"
#include "VoDivUze3/FillPatternButton.h"
#include "VoDivUze3/SpinCtrls.h"
#include "VoDivUze3/Tables.h"
#include "afx/Dialog.h"

namespace vkc {

// Templates of the library's dialogs (registered once, on first use).
enum : UINT {
  IDD_VKC_COLOR_POPUP = 30100,
  IDD_VKC_COLOR_EDIT = 30101,
  IDD_VKC_LINE = 30102,
  IDD_VKC_FILL = 30103,
  IDD_VKC_PATTERN_POPUP = 30104,
};
void EnsureLibraryDialogs();

// Change mask bit of the line dialog for the line ends (beside LB_*).
enum : WORD { LB_ENDS = 0x08 };

// The colour editor: red, green and blue 0..255 or a colour name.
class CColorEditDlg : public CDialog {
 public:
  explicit CColorEditDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnChannelChange();
  void OnNameChange();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  COLORREF m_color = 0;

 private:
  void ShowSample();
  bool m_echo = true;
  CSpinIntCtrl m_spins[3];
};
enum : int {
  IDC_CE_RED = 101,
  IDC_CE_RED_SPIN = 102,
  IDC_CE_GREEN = 103,
  IDC_CE_GREEN_SPIN = 104,
  IDC_CE_BLUE = 105,
  IDC_CE_BLUE_SPIN = 106,
  IDC_CE_NAME = 107,
  IDC_CE_SAMPLE = 108,
};

// The colour button: the face shows the colour; the drop-down lists the
// palette's swatches and "&Other..." opens the colour editor. The parent
// hears the drop button's notice 1 when the colour changed.
class CColorButton : public CDropButton {
 public:
  void Initialize(COLORREF color, UINT dialogId);
  COLORREF GetColor() const { return m_color; }
  void SetColor(COLORREF color);
  UINT GetDialogId() const { return m_dialogId; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  bool OnDropDown() override;

 private:
  COLORREF m_color = 0;
  UINT m_dialogId = 0;
};

// The drop-down of the colour button.
class CColorPopupDlg : public CDialog {
 public:
  CColorPopupDlg(CColorButton* owner, COLORREF color);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  CColorTabCtl* GetTableCtl() { return &m_table; }

  COLORREF m_color;
  bool m_otherRequested = false;

 private:
  CColorButton* m_owner;
  CColorTabCtl m_table;
};
enum : int { IDC_CP_TABLE = 101, IDC_CP_OTHER = 102 };

// The line button: the face shows a sample of the line; a press opens the
// line dialog on it.
class CLineButton : public CDropButton {
 public:
  void Initialize(const LINEBUNDLE& line, CLineStyleTable* table, LINEENDSTYLE* ends = nullptr);
  const LINEBUNDLE& GetLine() const { return m_line; }
  void SetLine(const LINEBUNDLE& line);
  WORD GetLastMask() const { return m_mask; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  bool OnDropDown() override;

 private:
  LINEBUNDLE m_line;
  CLineStyleTable* m_table = nullptr;
  LINEENDSTYLE* m_ends = nullptr;
  WORD m_mask = 0;
};

// The fill button: the face shows a sample of the fill; a press opens the
// fill dialog on it.
class CFillButton : public CDropButton {
 public:
  void Initialize(const FILLBUNDLE& fill, CFillPatternTable* table);
  const FILLBUNDLE& GetFill() const { return m_fill; }
  void SetFill(const FILLBUNDLE& fill);
  WORD GetLastMask() const { return m_mask; }
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  bool OnDropDown() override;

 private:
  FILLBUNDLE m_fill;
  CFillPatternTable* m_table = nullptr;
  WORD m_mask = 0;
};

// Samples through the library's drawing context: a horizontal line across
// the middle of the rectangle (with its ends), a box filled with the fill
// and outlined by the line (null: a thin black outline).
void DrawLineSwatch(HDC hdc, const RECT& rect, const LINEBUNDLE& line, const CLineStyleTable* table,
                    const LINEENDSTYLE* ends = nullptr);
void DrawFillSwatch(HDC hdc, const RECT& rect, const FILLBUNDLE& fill, const CFillPatternTable* table,
                    const LINEBUNDLE* outline = nullptr);

// What the line dialog and the line page of the object sheets share:
// colour, style (the built-in styles, then the table's), width in page
// units, and with a line-end record the start and end marks and their
// scale, on a copy of the record kept in step with the controls.
class CLineEditing {
 public:
  LINEBUNDLE m_line;
  CLineStyleTable* m_table = nullptr;
  LINEENDSTYLE* m_ends = nullptr;  // null: no line-end controls
  LINEENDSTYLE m_endsEdit;
  WORD m_mask = 0;

  // The fields that differ between two records (LB_COLOR, LB_STYLE,
  // LB_WIDTH, and LB_ENDS when line ends are given).
  static WORD ChangeMask(const LINEBUNDLE& before, const LINEBUNDLE& after, const LINEENDSTYLE* endsBefore,
                         const LINEENDSTYLE* endsAfter);

 protected:
  void InitLineControls(CWnd* host);
  void ExchangeLineData(CDataExchange* pDX);
  // A control's command or notice; true when it changed the record.
  bool OnLineCommand(CWnd* host, int id, int code);
  bool OnLineNotify(CWnd* host, const NMHDR* nm);
  // Width and scale checked and read into the record; false (the field
  // refused) keeps the window open.
  bool CommitLine(CWnd* host);

 private:
  void ReadControls(CWnd* host, bool withWidth);
  CColorButton m_colorButton;
  CSpinDoubleCtrl m_widthSpin;
  bool m_echo = false;  // on once the controls are filled
};

class CLineAttribDlg : public CDialog, public CLineEditing {
 public:
  CLineAttribDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override { ExchangeLineData(pDX); }
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
enum : int {
  IDC_LA_COLOR = 100,
  IDC_LA_STYLE = 101,
  IDC_LA_WIDTH_LABEL = 102,
  IDC_LA_WIDTH = 103,
  IDC_LA_WIDTH_SPIN = 104,
  IDC_LA_START_LABEL = 105,
  IDC_LA_START = 106,
  IDC_LA_END_LABEL = 107,
  IDC_LA_END = 108,
  IDC_LA_SCALE_LABEL = 109,
  IDC_LA_SCALE = 110,
  IDC_LA_SAMPLE = 111,
};

// What the fill dialog and the fill page of the object sheets share:
// pattern, foreground and background colours, background mode, pattern
// scale and cover mode, on a copy of the record.
class CFillEditing {
 public:
  FILLBUNDLE m_fill;
  CFillPatternTable* m_table = nullptr;
  WORD m_mask = 0;

  // The fields that differ between two records (FB_*).
  static WORD ChangeMask(const FILLBUNDLE& before, const FILLBUNDLE& after);

 protected:
  void InitFillControls(CWnd* host);
  void ExchangeFillData(CDataExchange* pDX);
  bool OnFillCommand(CWnd* host, int id, int code);
  bool OnFillNotify(CWnd* host, const NMHDR* nm);
  // The scale checked; false keeps the window open.
  bool CommitFill(CWnd* host);

 private:
  void Enable(CWnd* host);
  CFillPatternButton m_patternButton;
  CColorButton m_fgButton, m_bgButton;
  CSpinDoubleCtrl m_scaleSpin;
};

class CFillAttribDlg : public CDialog, public CFillEditing {
 public:
  CFillAttribDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override { ExchangeFillData(pDX); }
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};
enum : int {
  IDC_FA_PATTERN = 100,
  IDC_FA_FOREGROUND = 101,
  IDC_FA_BACKGROUND_LABEL = 102,
  IDC_FA_BACKGROUND = 103,
  IDC_FA_MODE_LABEL = 104,
  IDC_FA_MODE = 105,
  IDC_FA_SCALE_LABEL = 106,
  IDC_FA_SCALE = 107,
  IDC_FA_SCALE_SPIN = 108,
  IDC_FA_COVER_GROUP = 109,
  IDC_FA_TILING = 110,
  IDC_FA_STRETCHING = 111,
  IDC_FA_SAMPLE = 112,
};

// Edit the record in place (table may be null; line ends may be null) and
// give the mask of changed fields, 0 when cancelled or nothing changed.
WORD GetLineAttributes(LINEBUNDLE* line, CLineStyleTable* table, LINEENDSTYLE* ends, CWnd* parent = nullptr);
WORD GetFillAttributes(FILLBUNDLE* fill, CFillPatternTable* table, CWnd* parent = nullptr);

// The patterns a fill pattern button offers for its kinds (bits: 1 none,
// 2 solid, 4 the built-in hatches, 8 the table's patterns), in that order.
std::vector<int> OfferedPatterns(int kinds, const CFillPatternTable* table);

// The pattern chooser dropping down from a fill pattern button: the
// offered patterns as swatches in the button's colour.
class CFillPatternTabCtl : public CTableCtl {
 public:
  void Setup(const std::vector<int>& patterns, const CFillPatternTable* table, COLORREF color, int current);
  int GetPattern() const;
  const std::vector<int>& GetPatterns() const { return m_patterns; }
  void DrawItem(HDC hdc, int item, const RECT& rect, UINT state) override;

 private:
  std::vector<int> m_patterns;
  const CFillPatternTable* m_table = nullptr;
  COLORREF m_color = 0;
};

class CFillPatternPopupDlg : public CDialog {
 public:
  explicit CFillPatternPopupDlg(CFillPatternButton* owner);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  CFillPatternTabCtl* GetTableCtl() { return &m_table; }
  int m_pattern;

 private:
  CFillPatternButton* m_owner;
  CFillPatternTabCtl m_table;
};
enum : int { IDC_PP_TABLE = 101 };

}  // namespace vkc
