// Dialogs, their templates and dialog data exchange.
//
// Templates are data: each names the dialog's id and caption and lists its
// controls (kind, id, caption, styles) in tab order; the layout is made by
// the windowing layer. The program registers its templates as text (see
// AfxRegisterDialogTemplates for the format).
//
// Modal dialogs run a local event loop until EndDialog. Tests drive them
// with queued modal actions: each DoModal that starts takes the oldest
// queued action and runs it from the event loop once the dialog is up.
#pragma once

#include <functional>
#include <vector>

#include "afx/Controls.h"
#include "afx/Exceptions.h"
#include "afx/Wnd.h"

struct CDialogItemTemplate {
  CString className;  // "Static", "Edit", "Button", "ComboBox", ...
  int id = -1;        // -1: a static without id
  CString text;
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD exStyle = 0;
  bool sameRow = false;  // laid out beside the previous control
};

struct CDialogTemplate {
  UINT id = 0;
  CString caption;
  int cx = 0, cy = 0;  // dialog units (0: as the layout needs)
  std::vector<CDialogItemTemplate> items;
  const CDialogItemTemplate* FindItem(int nID) const;
};

// Registers the templates described by text:
//
//   DIALOG <id> "<caption>" [<width> <height>]
//     <kind> <id> "<text>" [flag ...]
//   END
//
// kinds: LTEXT CTEXT RTEXT ICON EDIT PUSHBUTTON DEFPUSHBUTTON CHECKBOX
// AUTO3STATE RADIOBUTTON GROUPBOX COMBOBOX DROPDOWNLIST LISTBOX LISTCTRL TREE
// SPIN SLIDER TAB OWNERDRAW; flags: GROUP (starts a radio group) ROW (beside
// the previous control) MULTILINE READONLY NUMBER PASSWORD RIGHT CENTER SORT
// NOTIFY MULTI EXTENDED REPORT EDITLABELS SINGLESEL CHECKBOXES WRAP VERT
// DISABLED HIDDEN OWNERDRAWFIXED style=<hex>. '#' begins a comment line. Text escapes: \" \\ \n \t.
// Returns false (with the line in *pError) on a malformed description;
// nothing is registered then.
bool AfxRegisterDialogTemplates(const char* text, CString* pError = nullptr);
void AfxRegisterDialogTemplate(const CDialogTemplate& t);
const CDialogTemplate* AfxFindDialogTemplate(UINT nID);
// The ids of every template registered so far, in ascending order.
std::vector<UINT> AfxGetDialogTemplateIds();

// Queued answers for modal dialogs (tests). The action gets the dialog.
using AfxModalAction = std::function<void(CWnd* pDialog)>;
void AfxQueueModalAction(AfxModalAction action);
size_t AfxPendingModalActions();
void AfxClearModalActions();
// Takes the oldest queued action (an empty one when none is queued); the
// common dialogs, which have no template, run it themselves.
AfxModalAction AfxTakeModalAction();

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
      : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Ends the exchange: while saving the last prepared control gets the
  // focus (an edit has its text selected); throws CUserException.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  int m_idLastControl = 0;
  BOOL m_bEditLastControl = FALSE;
};

class CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog() = default;
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  ~CDialog() override;

  // Modeless creation from the template.
  virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);
  BOOL IsModal() const { return m_bModal; }

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(CDataExchange* pDX) {}
  // Exchanges data in both directions; false when the exchange failed.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

  void GotoDlgCtrl(CWnd* pWndCtrl);
  void NextDlgCtrl();
  void SetDefID(UINT nID);
  DWORD GetDefID() const;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Makes the dialog's window and its controls from the template and runs
  // OnInitDialog; a property page is made as a child of pParent (bChild).
  BOOL CreateFromTemplate(UINT nIDTemplate, CWnd* pParent, bool bChild);

  UINT m_nIDHelp = 0;
  UINT m_nIDTemplate = 0;
  CWnd* m_pParentWnd = nullptr;
  int m_nModalResult = -1;

 protected:
  bool m_bModal = false;

 private:
  void* m_pLoop = nullptr;
};

// Data exchange with controls
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// The radio group that begins with nIDC: index of the checked button, -1 none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Slider(CDataExchange* pDX, int nIDC, int& value);

// Validation (only while saving, as the class library does)
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal);
