// The standard controls. A control object only adds operations to CWnd (no
// data of its own), so a control of a dialog may be reached by id and cast,
// or taken over by a member through DDX_Control / SubclassDlgItem.
#pragma once

#include <cstdint>
#include <vector>

#include "afx/Wnd.h"

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  BOOL Create(const char* lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xffff);
};

class CImageList;

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(const char* lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCheck() const;
  void SetCheck(int nCheck);
  UINT GetButtonStyle() const;
  // Presses the button as a click does (sends BN_CLICKED to the parent).
  void Click();
  // Shows image `index` of `images` on the button in place of its caption
  // (the caption stays as the button's tip); FALSE when there is no such image.
  BOOL SetImage(const CImageList& images, int index);
  // True while the button shows an image.
  bool HasImage() const;
};

#ifndef EM_CANUNDO
#define EM_CANUNDO 0x00C6
#endif
class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
  void GetSel(int& nStartChar, int& nEndChar) const;
  void ReplaceSel(const char* lpszNewText, BOOL bCanUndo = FALSE);
  void SetLimitText(UINT nMax);
  void LimitText(int nChars = 0) { SetLimitText(static_cast<UINT>(nChars)); }
  UINT GetLimitText() const;
  void SetReadOnly(BOOL bReadOnly = TRUE);
  // The edit messages (EM_CANUNDO, WM_UNDO, WM_CUT, WM_COPY, WM_PASTE,
  // WM_CLEAR), which any edit window answers, also one the program did not
  // make (the window with the focus).
  BOOL CanUndo() const;
  BOOL Undo();
  void Cut();
  void Copy();
  void Paste();
  void Clear();
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int AddString(const char* lpszString);
  int InsertString(int nIndex, const char* lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int FindStringExact(int nIndexStart, const char* lpszFind) const;
  int SelectString(int nStartAfter, const char* lpszString);
  int GetLBText(int nIndex, char* lpszText) const;
  void GetLBText(int nIndex, CString& rString) const;
  int GetLBTextLen(int nIndex) const;
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  int SetItemDataPtr(int nIndex, void* p) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(p)); }
  void LimitText(int nMaxChars);
  // The selection of the edit field (start in the low word, end in the
  // high word; both the caret when nothing is selected), and setting it.
  DWORD GetEditSel() const;
  BOOL SetEditSel(int nStartChar, int nEndChar);
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int AddString(const char* lpszItem);
  int InsertString(int nIndex, const char* lpszItem);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetText(int nIndex, char* lpszBuffer) const;
  void GetText(int nIndex, CString& rString) const;
  int GetTextLen(int nIndex) const;
  int FindStringExact(int nIndexStart, const char* lpszFind) const;
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
  // Multiple selection (LBS_MULTIPLESEL / LBS_EXTENDEDSEL)
  int GetSel(int nIndex) const;
  int SetSel(int nIndex, BOOL bSelect = TRUE);  // -1: all items
  int GetSelCount() const;
  int GetSelItems(int nMaxItems, LPINT rgIndex) const;
  int GetTopIndex() const;
  // The item's rectangle in the list's client coordinates (LB_ERR for no
  // such item), and the item nearest a client point (bOutside: the point
  // is on no item).
  int GetItemRect(int nIndex, LPRECT lpRect) const;
  UINT ItemFromPoint(POINT pt, BOOL& bOutside) const;
  void SetHorizontalExtent(int cxExtent);
  int GetHorizontalExtent() const;
};

// A list item as the list view's messages carry it
#define LVIF_TEXT 0x1
#define LVIF_IMAGE 0x2
#define LVIF_PARAM 0x4
#define LVIF_STATE 0x8
#define LVIS_FOCUSED 0x1
#define LVIS_SELECTED 0x2
#define LVCFMT_LEFT 0x0
#define LVCFMT_RIGHT 0x1
#define LVCFMT_CENTER 0x2
#define LVCFMT_JUSTIFYMASK 0x3
#define LVCF_FMT 0x1
#define LVCF_WIDTH 0x2
#define LVCF_TEXT 0x4
#define LVCF_SUBITEM 0x8
#define LVNI_ALL 0x0
#define LVNI_SELECTED 0x2
#define LVHT_ONITEM 0xE
#define LVIR_BOUNDS 0
struct LVITEM {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  char* pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
struct LVCOLUMN {
  UINT mask;
  int fmt;
  int cx;
  char* pszText;
  int cchTextMax;
  int iSubItem;
};
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};

// The list view control; the program's lists use its report view (columns).
// Small images of one size (pixels 0xAARRGGBB, rows from the top), the
// icons of list items by index.
class CImageList {
 public:
  BOOL Create(int cx, int cy);
  // Adds one image of the list's size; its index, or -1 before Create.
  int Add(const uint32_t* argb);
  int GetImageCount() const { return m_count; }
  int Width() const { return m_cx; }
  int Height() const { return m_cy; }
  const uint32_t* Pixels(int index) const;

 private:
  int m_cx = 0, m_cy = 0, m_count = 0;
  std::vector<uint32_t> m_pixels;
};
#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1

class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int InsertColumn(int nCol, const char* lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  int GetColumnCount() const;  // the header's item count
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
  // The columns' display order (the header can be reordered by dragging)
  BOOL GetColumnOrderArray(LPINT piArray, int iCount = -1) const;
  BOOL SetColumnOrderArray(int iCount, LPINT piArray);
  int InsertItem(int nItem, const char* lpszItem);
  int InsertItem(const LVITEM* pItem);
  BOOL SetItem(const LVITEM* pItem);
  BOOL GetItem(LVITEM* pItem) const;
  BOOL SetItemText(int nItem, int nSubItem, const char* lpszText);
  CString GetItemText(int nItem, int nSubItem) const;
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  UINT GetItemState(int nItem, UINT nMask) const;
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  int GetNextItem(int nItem, int nFlags) const;
  int GetSelectedCount() const;
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  BOOL GetItemRect(int nItem, RECT* lpRect, UINT nCode) const;
  int GetTopIndex() const;
  int GetCountPerPage() const;
  int HitTest(POINT pt, UINT* pFlags = nullptr) const;
  BOOL Scroll(SIZE size);
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  DWORD GetExtendedStyle() const;
  // The image of an item (0 or 1 in the program's lists)
  int GetItemImage(int nItem) const;
  // Items show the image of their image index from a copy of the images
  // (LVSIL_SMALL; null shows none). Answers whether the list took them.
  BOOL SetImageList(const CImageList* images, int type);
  // The list SetImageList gave for `type`, or null.
  const CImageList* GetImageList(int type) const;
  // The average character width of the control's font
  int GetAverageCharWidth() const;
  // The width of a text in the control's font, in pixels
  int GetStringWidth(const char* text) const;
};

// Tree control (items are opaque handles)
using HTREEITEM = struct TreeItem__*;
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<ULONG_PTR>(-0x0FFFE)))
class CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  HTREEITEM InsertItem(const char* lpszItem, HTREEITEM hParent = TVI_ROOT, HTREEITEM hInsertAfter = TVI_LAST);
  BOOL DeleteItem(HTREEITEM hItem);
  BOOL DeleteAllItems();
  CString GetItemText(HTREEITEM hItem) const;
  BOOL SetItemText(HTREEITEM hItem, const char* lpszItem);
  DWORD_PTR GetItemData(HTREEITEM hItem) const;
  BOOL SetItemData(HTREEITEM hItem, DWORD_PTR dwData);
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM hItem) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM hItem) const;
  HTREEITEM GetParentItem(HTREEITEM hItem) const;
  HTREEITEM GetSelectedItem() const;
  BOOL SelectItem(HTREEITEM hItem);
  BOOL GetCheck(HTREEITEM hItem) const;
  BOOL SetCheck(HTREEITEM hItem, BOOL fCheck = TRUE);
  BOOL Expand(HTREEITEM hItem, UINT nCode);
  UINT GetCount() const;
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange32(int nLower, int nUpper);
  void SetRange(short nLower, short nUpper) { SetRange32(nLower, nUpper); }
  void GetRange32(int& nLower, int& nUpper) const;
  int SetPos32(int nPos);
  int GetPos32(BOOL* lpbError = nullptr) const;
  int SetPos(int nPos) { return SetPos32(nPos); }
  int GetPos() const { return GetPos32(); }
  CWnd* SetBuddy(CWnd* pWndBuddy);
  CWnd* GetBuddy() const;
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  void GetRange(int& nMin, int& nMax) const;
  int GetPos() const;
  void SetPos(int nPos);
  void SetTicFreq(int nFreq);
};

#define TCIF_TEXT 0x1
#define TCIF_PARAM 0x8
class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  int InsertItem(int nItem, const char* lpszItem);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  int GetItemCount() const;
  int GetCurSel() const;
  int SetCurSel(int nItem);
  CString GetItemText(int nItem) const;
  // The tab's rectangle in the control's client pixels.
  BOOL GetItemRect(int nItem, RECT* lpRect) const;
};

// Tool bar control: a row of buttons with command ids. A pressed button
// sends WM_COMMAND (command id, BN_CLICKED, the bar's window) to the bar's
// owner (SetOwner), by default its parent.
#define CCS_TOP 0x1
#define CCS_NORESIZE 0x4
#define CCS_NOPARENTALIGN 0x8
#define CCS_NODIVIDER 0x40
#define TBSTYLE_BUTTON 0x00
#define TBSTYLE_SEP 0x01
#define TBSTYLE_CHECK 0x02
#define TBSTYLE_TOOLTIPS 0x0100
#define TBSTYLE_FLAT 0x0800
#define TBSTATE_CHECKED 0x01
#define TBSTATE_ENABLED 0x04
#define TBSTATE_HIDDEN 0x08
struct TBBUTTON {
  int iBitmap;    // image index
  int idCommand;
  BYTE fsState;
  BYTE fsStyle;
  DWORD_PTR dwData;
  INT_PTR iString;  // the button's tool tip text (a const char*), or 0
};
class CToolBarCtrl : public CWnd {
  DECLARE_DYNAMIC(CToolBarCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // Images of a bitmap resource; returns the index of the first one.
  int AddBitmap(int nNumButtons, UINT nBitmapID);
  BOOL AddButtons(int nNumButtons, const TBBUTTON* lpButtons);
  int GetButtonCount() const;
  BOOL GetButton(int nIndex, TBBUTTON* lpButton) const;
  int CommandToIndex(UINT nID) const;
  // LOWORD width, HIWORD height (23 x 22 until set)
  DWORD GetButtonSize() const;
  BOOL SetButtonSize(SIZE size);
  BOOL EnableButton(int nID, BOOL bEnable = TRUE);
  BOOL HideButton(int nID, BOOL bHide = TRUE);
  BOOL CheckButton(int nID, BOOL bCheck = TRUE);
  BOOL IsButtonEnabled(int nID) const;
  BOOL IsButtonHidden(int nID) const;
  BOOL IsButtonChecked(int nID) const;
  CString GetToolTipText(int nID) const;
  UINT GetBitmapID() const { return m_nBitmapID; }
  void SetOwner(CWnd* pOwner) { m_pOwner = pOwner; }
  CWnd* GetOwner() const;
  // Presses the button of a command as a click does; false when it is
  // missing, hidden or disabled.
  BOOL ClickButton(int nID);

 private:
  CWnd* m_pOwner = nullptr;
  UINT m_nBitmapID = 0;
  int m_nImages = 0;
};
