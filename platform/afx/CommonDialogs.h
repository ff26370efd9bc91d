// Common dialogs: file open and save, colour. The dialog's state (file-name
// box, selected type) is kept here; the window system's dialog shows it.
// A queued modal action (afx/Dialog.h) answers the dialog instead: it sets
// the name and type through SetFileNameText / SelectFilter and ends with
// Accept() or EndDialog(IDCANCEL).
#pragma once

#include <vector>

#include "afx/Dialog.h"

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000

struct OPENFILENAME_LX {
  DWORD Flags = 0;
  DWORD nFilterIndex = 1;  // 1-based
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
  const char* lpstrDefExt = nullptr;
};

class CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  // lpszFilter: "description|pattern|...||"
  explicit CFileDialog(BOOL bOpenFileDialog, const char* lpszDefExt = nullptr, const char* lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);

  INT_PTR DoModal() override;
  CString GetPathName() const;  // folder and name
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFolderPath() const;

  // The dialog's state while it is up
  CString GetFileNameText() const { return m_strFileBox; }
  void SetFileNameText(const char* text) {
    m_strFileBox = text ? text : "";
    OnFileNameChange();
  }
  // Selects a file type (1-based) as the user does: OnTypeChange follows.
  void SelectFilter(int nIndex1);
  // The file-name box's current default extension (SetDefExt changes it)
  void SetDefExt(const char* ext) { m_strDefExt = ext ? ext : ""; }
  const CString& GetDefExt() const { return m_strDefExt; }
  // The filter's texts: descriptions and patterns alternating
  const std::vector<CString>& GetFilterTexts() const { return m_filters; }
  // The file types as the dialog lists them: each description with its
  // patterns in parentheses once (a description that ends in them already
  // is shown as it is).
  std::vector<CString> GetNameFilters() const;
  // The OK button: OnFileNameOK (nonzero refuses), then IDOK.
  void Accept();
  // The folder the dialog shows first: that of the file named in the
  // file-name box, else the caller's initial folder, else the folder of the
  // file last chosen in a file dialog, else the current folder; never the
  // program's own folder (the last folder chosen, else the user's home, in
  // its place).
  CString GetInitialFolder() const;

  virtual BOOL OnFileNameOK() { return FALSE; }
 private:
  void NoteChosenFolder() const;

 public:
  virtual void OnTypeChange() {}
  // The file-name box changed (the user picked or typed a name): the box's
  // text is GetFileNameText.
  virtual void OnFileNameChange() {}

  // Check boxes of the caller's own, shown below the file list in the order
  // added. Their states stay readable after the dialog closed.
  void AddCheckBox(int id, const char* text, bool checked);
  bool GetCheckBox(int id) const;
  // Sets the state as a click does (the dialog's box follows).
  void SetCheckBox(int id, bool checked);
  void EnableCheckBox(int id, bool enabled);
  bool IsCheckBoxEnabled(int id) const;
  // Notice of a click on a box (after its state changed).
  virtual void OnCheckBoxClicked(int) {}

  OPENFILENAME_LX m_ofn;
  BOOL m_bOpenFileDialog;

 protected:
  CString m_strFileBox;   // what the file-name box holds
  CString m_strDefExt;
  CString m_strResult;    // the chosen path after OK
  std::vector<CString> m_filters;
  struct CheckBox {
    int id;
    CString text;
    bool checked;
    bool enabled;
    void* widget;  // while the dialog is up
  };
  std::vector<CheckBox> m_checkBoxes;
  CheckBox* FindCheckBox(int id);
  const CheckBox* FindCheckBox(int id) const;
};

#define CC_RGBINIT 0x1
#define CC_FULLOPEN 0x2
class CColorDialog : public CDialog {
  DECLARE_DYNAMIC(CColorDialog)
 public:
  explicit CColorDialog(COLORREF clrInit = 0, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  COLORREF GetColor() const { return m_color; }
  void SetCurrentColor(COLORREF c) { m_color = c; }

 private:
  COLORREF m_color;
};

// ---------------------------------------------------------------------------
// Font dialog
#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
struct LOGFONTA {
  LONG lfHeight = 0;  // negative: the character height in pixels
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[LF_FACESIZE] = {};
};
using LOGFONT = LOGFONTA;
#define CF_SCREENFONTS 0x1
#define CF_PRINTERFONTS 0x2
#define CF_INITTOLOGFONTSTRUCT 0x40
#define CF_EFFECTS 0x100
#define CF_TTONLY 0x40000
struct CHOOSEFONT_LX {
  DWORD Flags = 0;
  LOGFONTA* lpLogFont = nullptr;
  int iPointSize = 0;  // tenths of a point
  COLORREF rgbColors = 0;
};

class CFontDialog : public CDialog {
  DECLARE_DYNAMIC(CFontDialog)
 public:
  explicit CFontDialog(const LOGFONTA* lplfInitial = nullptr, DWORD dwFlags = CF_EFFECTS | CF_SCREENFONTS,
                       void* pdcPrinter = nullptr, CWnd* pParentWnd = nullptr);
  INT_PTR DoModal() override;
  // The chosen font (after OK; while the dialog is up, what it shows)
  void GetCurrentFont(LOGFONTA* lplf) const { *lplf = m_lf; }
  // Sets what the dialog shows, as the user does (tests' modal actions).
  void SetCurrentFont(const LOGFONTA& lf);
  void SetPointSize(int tenths);
  CString GetFaceName() const { return CString(m_lf.lfFaceName); }
  int GetSize() const { return m_cf.iPointSize; }  // tenths of a point
  COLORREF GetColor() const { return m_cf.rgbColors; }
  int GetWeight() const { return static_cast<int>(m_lf.lfWeight); }
  BOOL IsStrikeOut() const { return m_lf.lfStrikeOut != 0; }
  BOOL IsUnderline() const { return m_lf.lfUnderline != 0; }
  BOOL IsBold() const { return m_lf.lfWeight >= FW_BOLD; }
  BOOL IsItalic() const { return m_lf.lfItalic != 0; }

  CHOOSEFONT_LX m_cf;
  LOGFONTA m_lf;
};
// Screen pixels per inch vertically (the font height conversions use it).
int AfxGetScreenLogPixelsY();

// ---------------------------------------------------------------------------
// Folder chooser (the shell's folder dialog): a title, an initial folder,
// a status line the owner fills, and the chosen folder. OnSelChanged runs
// for every change of selection; SetSelection / SetStatusText act on the
// dialog while it is up.
#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_STATUSTEXT 0x0004
#define BIF_NEWDIALOGSTYLE 0x0040
class CFolderDialog : public CDialog {
  DECLARE_DYNAMIC(CFolderDialog)
 public:
  explicit CFolderDialog(const char* lpszTitle = nullptr, const char* lpszInitialFolder = nullptr,
                         CWnd* pParentWnd = nullptr, UINT nFlags = BIF_RETURNONLYFSDIRS);
  INT_PTR DoModal() override;
  // After OK: the chosen folder; empty when the choice has no path in the
  // file system.
  CString GetFolderPath() const { return m_strFolder; }

  virtual void OnInitialized() {}
  virtual void OnSelChanged(const char* lpszPath) {}
  void SetSelection(const char* lpszPath);  // OnSelChanged follows
  void SetStatusText(const char* lpszText);
  const CString& GetStatusText() const { return m_strStatus; }
  const CString& GetSelection() const { return m_strSelection; }
  // The OK button: the selection becomes the chosen folder.
  void Accept();

  CString m_strTitle;
  CString m_strInitial;
  UINT m_nFlags;

 protected:
  CString m_strSelection;
  CString m_strStatus;
  CString m_strFolder;
  void* m_pQtDialog = nullptr;
};

// ---------------------------------------------------------------------------
// Print dialog and printer settings. The device mode and device names are
// global memory blocks (win/memory.h) as the system keeps them.
#define CCHDEVICENAME 32
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_COPIES 0x00000100
#define DMORIENT_PORTRAIT 1
#define DMORIENT_LANDSCAPE 2
#define DMPAPER_LETTER 1
#define DMPAPER_LEGAL 5
#define DMPAPER_A4 9
#define DMPAPER_A3 8
#define DMPAPER_USER 256
struct DEVMODEA {
  char dmDeviceName[CCHDEVICENAME] = {};
  WORD dmSpecVersion = 0x0401;
  WORD dmDriverVersion = 0;
  WORD dmSize = 0;
  WORD dmDriverExtra = 0;
  DWORD dmFields = 0;
  short dmOrientation = DMORIENT_PORTRAIT;
  short dmPaperSize = DMPAPER_LETTER;
  short dmPaperLength = 0;  // tenths of a millimetre
  short dmPaperWidth = 0;
  short dmScale = 100;
  short dmCopies = 1;
};
using DEVMODE = DEVMODEA;
struct DEVNAMES {
  WORD wDriverOffset;  // character offsets from the start of the record
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
#define DN_DEFAULTPRN 0x0001
#define PD_ALLPAGES 0x00000000
#define PD_SELECTION 0x00000001
#define PD_PAGENUMS 0x00000002
#define PD_NOSELECTION 0x00000004
#define PD_NOPAGENUMS 0x00000008
#define PD_COLLATE 0x00000010
#define PD_PRINTTOFILE 0x00000020
#define PD_PRINTSETUP 0x00000040
#define PD_RETURNDC 0x00000100
#define PD_RETURNDEFAULT 0x00000400
#define PD_USEDEVMODECOPIES 0x00040000
struct PRINTDLG_LX {
  DWORD Flags = PD_ALLPAGES;
  HGLOBAL hDevMode = nullptr;
  HGLOBAL hDevNames = nullptr;
  WORD nFromPage = 1, nToPage = 1, nMinPage = 1, nMaxPage = 0xFFFF;
  WORD nCopies = 1;
};

// The printers the window system knows, the default one first; the program
// can always print to a PDF file ("Print to PDF" is the last entry).
std::vector<CString> AfxGetPrinterNames();
// A device-names block for a printer (driver "", output "", "FILE:" for the
// PDF printer).
HGLOBAL AfxMakeDevNames(const char* lpszDevice, bool bDefault);
// A device-mode block for a printer with the given paper and orientation.
HGLOBAL AfxMakeDevMode(const char* lpszDevice, short paperSize, short orientation);

class CPrintDialog : public CDialog {
  DECLARE_DYNAMIC(CPrintDialog)
 public:
  explicit CPrintDialog(BOOL bPrintSetupOnly, DWORD dwFlags = PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS |
                                                               PD_NOSELECTION,
                        CWnd* pParentWnd = nullptr);
  ~CPrintDialog() override;
  INT_PTR DoModal() override;
  // The default printer's settings without a dialog (PD_RETURNDEFAULT).
  BOOL GetDefaults();
  CString GetDeviceName() const;
  CString GetDriverName() const;
  CString GetPortName() const;
  DEVMODEA* GetDevMode() const;  // locked block; null without one
  int GetCopies() const;
  BOOL PrintAll() const { return (m_pd.Flags & (PD_SELECTION | PD_PAGENUMS)) == 0; }
  BOOL PrintRange() const { return (m_pd.Flags & PD_PAGENUMS) != 0; }
  BOOL PrintSelection() const { return (m_pd.Flags & PD_SELECTION) != 0; }
  int GetFromPage() const { return m_pd.nFromPage; }
  int GetToPage() const { return m_pd.nToPage; }
  // While the dialog is up (tests' modal actions): choose a printer by name
  // (false when there is none of that name), then Accept().
  BOOL SelectPrinter(const char* lpszName);
  // With a dialog template (m_nIDTemplate set by a derived dialog) the
  // program's own template is shown: the printer list 1139, copies 1154,
  // collate 1041 and the print range radios All 1056 / Selection 1057
  // (disabled with PD_NOSELECTION) are filled and read here.
  BOOL OnInitDialog() override;
  void OnOK() override;
  void Accept() { EndDialog(IDOK); }
  // Frees the dialog's blocks unless the caller took them (m_pd members
  // set to null); true in the constructor's case.
  BOOL m_bOwnsBlocks = TRUE;

  PRINTDLG_LX m_pd;
  BOOL m_bPrintSetupOnly;
};

// ---------------------------------------------------------------------------
// The application's printer selection: the device-mode and device-names
// blocks the program prints with (the default printer until Print Setup
// chooses another). The blocks belong to the selection.
struct AfxPrinterSelection {
  HGLOBAL hDevMode = nullptr;
  HGLOBAL hDevNames = nullptr;
};
AfxPrinterSelection& AfxGetPrinterSelection();
// Makes sure the selection holds a printer (the default one when it is
// empty); false when there is none.
BOOL AfxUpdatePrinterSelection();
// Print Setup: the print dialog in its setup form over the selection. OK
// keeps what was chosen; Cancel leaves the selection as it was.
INT_PTR AfxDoPrintSetup(CWnd* pParentWnd = nullptr);
// Frees the selection's blocks (the program's end).
void AfxFreePrinterSelection();

// The papers the printers offer: the system's paper code and its size in
// tenths of a millimetre.
struct AfxPaperSize {
  short id;
  short width;
  short length;
};
const std::vector<AfxPaperSize>& AfxGetPaperSizes();
