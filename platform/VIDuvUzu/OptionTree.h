// The property-tree control (window class "VKPI_OptionTree"): titled
// sections of label/value rows, drawn by the control, with an optional
// information area under the rows that shows the focused row's label and
// help text. A row makes its editor when it is activated (a click on its
// value, Enter or F2) and commits it on Enter, Tab or a focus change; Esc
// puts the old value back. A committed row whose value changed is announced
// to the owner as WM_NOTIFY with code OT_NOTIFY_ITEMCHANGED (the item after
// the header, NMOPTIONTREE).
//
// Keys of the tree: Up and Down move the focus over the shown rows, Right
// and Left open and close a section (Left on a row goes to its section),
// Enter, Space and F2 activate the focused row.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/Wnd.h"
#include "afx/WinDefs.h"
#include "win/win.h"

namespace vkpi {

constexpr char kOptionTreeClass[] = "VKPI_OptionTree";

// Item changed: a committed row's value differs from its old one. Its
// 16-bit form is 64431.
constexpr UINT OT_NOTIFY_ITEMCHANGED = 0U - 1105U;

// Options of COptionTree::Create.
enum : DWORD {
  OT_OPTIONS_SHOWINFOWINDOW = 0x1,  // the information area under the rows
};

// Options of an edit row.
enum : DWORD { OT_EDIT_MULTILINE = 0x40000 };

// Kinds of CPISection::AddItem.
enum : int {
  OT_KIND_STATIC = 1,
  OT_KIND_CHECK = 2,
  OT_KIND_COLOR = 3,
  OT_KIND_COMBO = 4,
  OT_KIND_EDIT = 6,
  OT_KIND_FILL = 21,
  OT_KIND_LINE = 25,
};

class COptionTree;
class COptionTreeItem;

struct NMOPTIONTREE {
  NMHDR hdr;
  COptionTreeItem* item;
};

// --- Library start-up ---------------------------------------------------------
// imageFunctions: the image library's function table (kept, not used by the
// control itself); subkey: the registry subkey of the library's settings;
// logPerInch: logical units per inch of page lengths. False when the units
// are not above 0.
bool InitVKPILib(const void* imageFunctions, const char* subkey, int logPerInch);
bool IsVKPILibInitialized();
void SetLogPerInch(int logPerInch);
int GetLogPerInch();
// 1 inches, 2 centimetres; other values are ignored.
void SetPageUnits(int units);
int GetPageUnits();
// The colours the colour rows offer (count entries; null or 0: the 16
// standard colours).
void SetPalette(const COLORREF* colors, int count);
std::vector<COLORREF> GetPalette();

// --- Rows ----------------------------------------------------------------------
class COptionTreeItem {
 public:
  COptionTreeItem();

  // Draws the value into rect (device context of the value area; the
  // control fills the background and writes GetValueText over it).
  virtual void DrawAttribute(HDC dc, const RECT& rect);
  virtual void OnActivate();
  virtual void OnMove() {}
  virtual void OnRefresh() {}
  virtual void OnCommit() {}
  virtual void CleanDestroyWindow();
  virtual void OnDeSelect();
  virtual void OnSelect() {}
  virtual void OnExpand(bool expand) {}
  virtual ~COptionTreeItem();
  virtual void StoreOldValue() {}
  virtual void RestoreOldValue() {}
  virtual void SetSeparator(bool separator) { m_separator = separator; }
  // Whether the value differs from the old one (the value before the edit).
  // After the item-changed notice the row keeps its value as the old one.
  virtual bool ValueChanged() { return false; }
  virtual CString GetTooltipText() const { return m_info; }
  // The text the control writes in the value area (empty: none).
  virtual CString GetValueText() const { return CString(); }

  void SetCtrlID(UINT id) { m_id = id; }
  UINT GetCtrlID() const { return m_id; }
  void SetItemType(int type) { m_type = type; }
  int GetItemType() const { return m_type; }
  void SetLabelText(const char* text) { m_label = text ? text : ""; }
  CString GetLabelText() const { return m_label; }
  void SetInfoText(const char* text) { m_info = text ? text : ""; }
  CString GetInfoText() const { return m_info; }
  void SetItemHeight(int height) { m_height = height; }
  int GetItemHeight() const;
  void ReadOnly(bool readOnly = true) { m_readOnly = readOnly; }
  bool IsReadOnly() const { return m_readOnly; }
  bool IsActivated() const { return m_activated; }
  void SetActivated(bool activated) { m_activated = activated; }
  bool IsSeparator() const { return m_separator; }
  COptionTreeItem* GetParent() const { return m_parent; }
  COptionTree* GetTree() const { return m_tree; }
  COLORREF GetTextColor() const;
  COLORREF GetBackgroundColor() const;
  bool IsExpanded() const { return m_expanded; }
  void Expand(bool expand);
  // The old value back, shown at once (a value refused by a check).
  void RevertValue();
  // Ends the edit: the editor's value is taken, the row is no longer
  // activated, OnCommit runs and a changed value raises the item-changed
  // notification.
  void CommitChanges();
  // Children in order (owned by the item).
  int GetChildCount() const { return static_cast<int>(m_children.size()); }
  COptionTreeItem* GetChild(int index) const;
  // The value rectangle in the tree's client pixels (empty when hidden).
  RECT GetValueRect() const;
  RECT GetItemRect() const;
  // Whether DrawAttribute paints something (the control then hands it a
  // device context of the value area on every paint).
  bool DrawsAttribute() const { return m_drawsAttribute; }
  void SetDrawsAttribute(bool draws) { m_drawsAttribute = draws; }

 protected:
  friend class COptionTree;
  friend struct TreeAccess;
  // Makes the control's own editor for the row (line edit, combo, spin,
  // check); the rows of the control call it from OnActivate.
  virtual void BeginEditor() {}
  // Takes the value from the editor (the control's rows).
  virtual void TakeEditorValue() {}

  COptionTree* m_tree = nullptr;
  COptionTreeItem* m_parent = nullptr;
  std::vector<COptionTreeItem*> m_children;
  CString m_label, m_info;
  UINT m_id = 0;
  int m_type = 0;
  int m_height = 0;  // 0: the tree's default
  bool m_readOnly = false;
  bool m_activated = false;
  bool m_separator = false;
  bool m_expanded = true;
  bool m_drawsAttribute = false;
};

class COptionTreeItemStatic : public COptionTreeItem {
 public:
  void SetStaticText(const char* text) { m_text = text ? text : ""; }
  CString GetStaticText() const { return m_text; }
  CString GetValueText() const override { return m_text; }

 private:
  CString m_text;
};

class COptionTreeCheckButton : public COptionTreeItem {
 public:
  void SetCheck(bool check) { m_check = check; }
  bool GetCheck() const { return m_check; }
  void SetCheckText(const char* checked, const char* unchecked);
  CString GetValueText() const override { return m_check ? m_checked : m_unchecked; }
  void OnActivate() override;
  void StoreOldValue() override { m_old = m_check; }
  void RestoreOldValue() override { m_check = m_old; }
  bool ValueChanged() override;

 private:
  bool m_check = false, m_old = false;
  CString m_checked = "Checked", m_unchecked = "Unchecked";
};

class COptionTreeItemVKColor : public COptionTreeItem {
 public:
  void SetColor(COLORREF color) { m_color = color; }
  COLORREF GetColor() const { return m_color; }
  void DrawAttribute(HDC dc, const RECT& rect) override;
  CString GetValueText() const override;
  void OnActivate() override;
  void StoreOldValue() override { m_old = m_color; }
  void RestoreOldValue() override { m_color = m_old; }
  bool ValueChanged() override;

 protected:
  void BeginEditor() override;
  void TakeEditorValue() override;

 private:
  COLORREF m_color = 0, m_old = 0;
};

class COptionTreeItemComboBox : public COptionTreeItem {
 public:
  int AddString(const char* text);
  void ResetContent();
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  CString GetLBText(int index) const;
  int FindStringExact(const char* text) const;
  void SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  int SetCurSel(int index);
  int GetCurSel() const { return m_sel; }
  void SetDropDownHeight(int height) { m_dropHeight = height; }
  int GetDropDownHeight() const { return m_dropHeight; }
  // Entries kept in alphabetical order as they are added.
  void SetSorted(bool sorted) { m_sorted = sorted; }
  CString GetValueText() const override { return GetLBText(m_sel); }
  void OnActivate() override;
  void StoreOldValue() override { m_old = m_sel; }
  void RestoreOldValue() override { m_sel = m_old; }
  bool ValueChanged() override;

 protected:
  void BeginEditor() override;
  void TakeEditorValue() override;

 private:
  struct Entry {
    CString text;
    DWORD_PTR data = 0;
  };
  std::vector<Entry> m_entries;
  int m_sel = -1, m_old = -1;
  int m_dropHeight = 0;
  bool m_sorted = false;
};

class COptionTreeItemEdit : public COptionTreeItem {
 public:
  // options: OT_EDIT_MULTILINE for several lines (Enter without Ctrl still
  // commits; Ctrl+Enter starts a new line).
  bool CreateEditItem(DWORD options, DWORD style = 0);
  DWORD GetEditOptions() const { return m_options; }
  void SetWindowText(const char* text) { m_text = text ? text : ""; }
  CString GetWindowText() const { return m_text; }
  // The text read as a number (false when it is none).
  bool GetEditDouble(double& value) const;
  void SetEditDouble(double value);
  CString GetValueText() const override { return m_text; }
  void OnActivate() override;
  void StoreOldValue() override { m_old = m_text; }
  void RestoreOldValue() override { m_text = m_old; }
  bool ValueChanged() override;

 protected:
  void BeginEditor() override;
  void TakeEditorValue() override;
  CString m_text, m_old;
  DWORD m_options = 0;
};

// A number row with up and down steps. A page row keeps its value in the
// library's logical units and shows it in the page units (inches or
// centimetres); GetEditDouble and SetEditDouble then work in page units.
class COptionTreeItemSpinner : public COptionTreeItemEdit {
 public:
  void SetRange(double min, double max, double step);
  double GetMin() const { return m_min; }
  double GetMax() const { return m_max; }
  double GetStep() const { return m_step; }
  void SetEditPage(bool page, bool flag);
  bool IsEditPage() const { return m_page; }
  bool GetPageFlag() const { return m_pageFlag; }
  // Page units per logical unit.
  static double PagePerLogical();

 protected:
  void BeginEditor() override;
  void TakeEditorValue() override;

 private:
  double m_min = 0, m_max = 100, m_step = 1;
  bool m_page = false, m_pageFlag = false;
};

class COptionTreeItemVKFill : public COptionTreeItem {
 public:
  void SetFill(const FILLBUNDLE& fill) { m_fill = fill; }
  const FILLBUNDLE& GetFill() const { return m_fill; }
  FILLBUNDLE& Fill() { return m_fill; }
  void DrawAttribute(HDC dc, const RECT& rect) override;
  void OnActivate() override;
  void StoreOldValue() override { m_old = m_fill; }
  void RestoreOldValue() override { m_fill = m_old; }
  bool ValueChanged() override;
  CString GetValueText() const override;
  // The patterns the row offers: none (-1), solid (-2), the hatches -3 to
  // -8, then the entries of the pattern table.
  static CString PatternName(int pattern);

 protected:
  void BeginEditor() override;
  void TakeEditorValue() override;

 private:
  FILLBUNDLE m_fill, m_old;
};

class COptionTreeItemVKLine : public COptionTreeItem {
 public:
  void SetLine(const LINEBUNDLE& line, const LINEENDSTYLE* ends = nullptr);
  const LINEBUNDLE& GetLine() const { return m_line; }
  LINEBUNDLE& Line() { return m_line; }
  const LINEENDSTYLE& GetLineEnds() const { return m_ends; }
  void SetLineEnds(const LINEENDSTYLE& ends) { m_ends = ends; }
  void DrawAttribute(HDC dc, const RECT& rect) override;
  void OnActivate() override;
  void StoreOldValue() override { m_old = m_line; }
  void RestoreOldValue() override { m_line = m_old; }
  bool ValueChanged() override;
  CString GetValueText() const override;
  // Styles 0 (solid) to 5 of the built-in lines.
  static constexpr int kBuiltInStyles = 6;

 protected:
  void BeginEditor() override;
  void TakeEditorValue() override;

 private:
  LINEBUNDLE m_line, m_old;
  LINEENDSTYLE m_ends{};
};

// Bases of rows the program draws itself.
//
// A symbol row: the row paints the marker (DrawAttribute); activated, it
// offers the symbol's number in a spin editor (0 to 255).
class COptionTreeItemVKSymbol : public COptionTreeItem {
 public:
  bool CreateSymbolWindow();
  void SetMarker(const MARKERBUNDLE& marker) { m_marker = marker; }
  const MARKERBUNDLE& GetMarker() const { return m_marker; }
  MARKERBUNDLE& Marker() { return m_marker; }
  void StoreOldValue() override { m_oldMarker = m_marker; }
  void RestoreOldValue() override { m_marker = m_oldMarker; }
  bool ValueChanged() override;

 protected:
  void BeginEditor() override;
  void TakeEditorValue() override;
  MARKERBUNDLE m_marker, m_oldMarker;
};

// Messages a field row's window hands to its row (the row's
// OnFieldMessage): commit the field, repaint it. Both are posted: they
// arrive once the event that raised them is done.
enum : UINT { OT_FIELD_COMMIT = 1282, OT_FIELD_REPAINT = 1283 };

// Options of a field row.
enum : DWORD { OT_FIELD_EDITABLE = 0x400 };

// A one-line text row with a window of its own while it is edited: a line
// edit over the value area less a button strip of kStripWidth pixels at the
// right, in which a push button with a small picture sits. The current
// value is the edit's text while the window is up.
//
// The edit: Enter and Tab post OT_FIELD_COMMIT and are never inserted;
// without OT_FIELD_EDITABLE every character is swallowed; a focus change to
// a window other than the field posts OT_FIELD_COMMIT; every text change
// posts OT_FIELD_REPAINT; its context menu is the row's
// OnFieldContextMenu. A left press in the strip sets the pressed state and
// runs OnBrowse; the release clears it.
class COptionTreeItemField : public COptionTreeItem {
 public:
  static constexpr int kStripWidth = 22;

  // The field's window made (hidden until activation) with text as its
  // value; false without a tree.
  bool CreateFieldWindow(const char* text, DWORD options);
  DWORD GetFieldOptions() const { return m_options; }
  void SetFieldOptions(DWORD options) { m_options = options; }
  bool IsEditable() const { return (m_options & OT_FIELD_EDITABLE) != 0; }
  // The current value (the edit's text while the window is up).
  CString GetFieldText() const;
  void SetFieldText(const char* text);
  bool IsEditing() const { return m_editing; }
  bool IsPressed() const { return m_pressed; }
  // Whether the field's window is up (the row is being edited).
  bool HasFieldWindow() const;
  // The button strip in the field window's client pixels (empty without
  // the window).
  RECT GetButtonRect() const;

  CString GetValueText() const override { return m_text; }
  void OnActivate() override;
  void OnCommit() override;
  void CleanDestroyWindow() override;
  void StoreOldValue() override;
  void RestoreOldValue() override;
  // Compares the current text with the old one (case-sensitive); the
  // current text then becomes the old one.
  bool ValueChanged() override;
  ~COptionTreeItemField() override;

  // OT_FIELD_COMMIT: editing ends and the row commits; OT_FIELD_REPAINT:
  // the field is painted again.
  virtual void OnFieldMessage(UINT message);
  // The strip's button was pressed.
  virtual void OnBrowse() {}
  // The edit's context menu at the screen point.
  virtual void OnFieldContextMenu(int x, int y) {}

  // The field edit's operations (nothing, or false, without the window).
  bool EditCanUndo() const;
  bool EditHasSelection() const;
  bool EditIsReadOnly() const;
  void EditSetReadOnly(bool readOnly);
  void EditSetSel(int start, int end);
  void EditUndo();
  void EditCut();
  void EditCopy();
  void EditPaste();
  void EditClear();
  void EditSelectAll();
  // Whether the clipboard holds text.
  static bool ClipboardHasText();
  // The field's window widget (for the windowing layers and tests).
  void* GetFieldWidget() const;
  void* GetFieldEditWidget() const;
  // Input as the user gives it, through the window's own event handling
  // (nothing without the window): a key (VK_RETURN, VK_TAB, VK_ESCAPE,
  // VK_BACK, or 0 with the typed text) in the edit, a left press and
  // release in the button strip, the edit's context menu at its middle.
  void KeyInEdit(UINT vk, const char* text = nullptr);
  void ClickButton();
  void ContextMenuInEdit();

  // The window's state changes (the field widget's events).
  void SetEditing(bool editing) { m_editing = editing; }
  void SetPressed(bool pressed) { m_pressed = pressed; }
  // While a browse dialog is up the field keeps its window when it loses
  // the focus.
  void SetBrowsing(bool browsing) { m_browsing = browsing; }
  bool IsBrowsing() const { return m_browsing; }
  // Expires with the row (the field's window outlives it a little).
  std::weak_ptr<int> LifeToken() const { return m_life; }

 protected:
  void BeginEditor() override;
  void TakeEditorValue() override;

 private:
  std::shared_ptr<int> m_life = std::make_shared<int>(0);
  CString m_text, m_old;
  DWORD m_options = 0;
  bool m_editing = false;
  bool m_pressed = false;
  bool m_browsing = false;
  bool m_created = false;
};

// A row with a window of its own that paints nothing (the row draws its
// value): created hidden, shown on the value area widened by 5 pixels to
// the left while activated.
class COptionTreeItemPreview : public COptionTreeItem {
 public:
  bool CreatePreviewWindow();
  bool IsWindowShown() const { return m_shown; }
  void OnActivate() override;
  void OnCommit() override { m_shown = false; }
  void OnDeSelect() override;
  void CleanDestroyWindow() override { m_created = m_shown = false; }

 private:
  bool m_created = false;
  bool m_shown = false;
};

// A button row: its caption on the value area; a click on the value (or
// Enter, Space, F2) presses it.
class COptionTreeItemVKDlgBtn : public COptionTreeItem {
 public:
  bool CreateDlgBtnWindow(const char* caption, DWORD_PTR data);
  CString GetCaption() const { return m_caption; }
  CString GetValueText() const override { return m_caption; }
  void OnActivate() override;
  // The press of the button.
  virtual void OnPress() {}
  void SetData(DWORD_PTR data) { m_data = data; }
  DWORD_PTR GetData() const { return m_data; }

 private:
  CString m_caption;
  DWORD_PTR m_data = 0;
};

// --- Sections ------------------------------------------------------------------
class CPISection : public COptionTreeItemStatic {
 public:
  CPISection(const char* title, void* document);
  ~CPISection() override;

  virtual void Update();
  virtual void UpdateSection() { Update(); }
  virtual bool Create(COptionTree* tree);
  virtual void Initialize() {}

  // Adds a row of that kind (OT_KIND_...) as the last child of parent (null:
  // this section), after it (mode 1) or before it (mode 2). data: the text
  // of static and edit rows, the check state, the colour, the combo's
  // selection, or a FILLBUNDLE* / LINEBUNDLE*. Null for an unknown kind.
  virtual COptionTreeItem* AddItem(int kind, UINT id, const char* label, const char* info, LPARAM data,
                                   COptionTreeItem* parent, int mode);
  COptionTreeItemSpinner* AddSpinItem(UINT id, const char* label, const char* info, double value, double min,
                                      double max, double step);
  // value, min and max in logical units.
  COptionTreeItemSpinner* AddPageSpinItem(UINT id, const char* label, const char* info, double value, double min,
                                          double max, double step, bool flag);
  CPISection* AddSubSection(CPISection* sub);
  COptionTreeItem* GetPropItem(UINT id) const;
  // Inserts item relative to anchor (null: this section) by mode.
  bool InsertRow(COptionTreeItem* item, COptionTreeItem* anchor, int mode);
  void* GetDocument() const { return m_document; }

  // Checks min <= value <= max. Outside, the message "Value must be >= %lG
  // and <= %lG" is shown, the row's old value comes back and the answer is
  // false; inside, store keeps the value as the old one.
  static bool DV_MinMaxDouble(COptionTreeItem* item, double value, double min, double max, bool store);

 protected:
  void* m_document;
};

// --- The control -----------------------------------------------------------------
struct OptionTreeImpl;

class COptionTree : public CWnd {
 public:
  COptionTree();
  ~COptionTree() override;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, DWORD options, UINT id = 100);
  DWORD GetTreeOptions() const { return m_options; }

  // WM_NOTIFY to owner (null: the parent).
  void SetNotify(bool notify, CWnd* owner);
  LRESULT SendNotify(UINT code, COptionTreeItem* item);

  int GetSectionCount() const { return static_cast<int>(m_roots.size()); }
  COptionTreeItem* GetSection(int index) const;
  void DeleteAllSections() { DeleteAllItems(); }
  void DeleteAllItems();
  // Appends item to parent's rows (null: a new section at the end); the
  // tree takes the item.
  COptionTreeItem* InsertItem(COptionTreeItem* item, COptionTreeItem* parent = nullptr);
  COptionTreeItem* InsertItemAfter(COptionTreeItem* item, COptionTreeItem* anchor);
  COptionTreeItem* InsertItemBefore(COptionTreeItem* item, COptionTreeItem* anchor);
  // Repaints (item null: every row) after values changed.
  void RefreshItems(COptionTreeItem* item = nullptr);
  COptionTreeItem* FindItem(POINT point) const;
  COptionTreeItem* GetFocusedItem() const { return m_focused; }
  void SetFocusedItem(COptionTreeItem* item);
  // Activates the row (as a click on its value does).
  void ActivateItem(COptionTreeItem* item);
  // The activated row, or null.
  COptionTreeItem* GetActivatedItem() const { return m_active; }
  // Commits the activated row, when there is one.
  void CommitActiveItem();
  // Ends the activated row's edit with its old value (Esc); false when no
  // row was activated.
  bool CancelActiveItem();
  CWnd* GetCtrlParent() { return this; }
  // Every row made read-only.
  void SetAllReadOnly();
  // Calls proc on from and every row under it, depth first in order (from
  // null: every section and its rows) until proc answers 0; the last answer.
  using EnumItemsProc = int (*)(COptionTree* tree, COptionTreeItem* item, LPARAM data);
  int EnumItems(COptionTreeItem* from, EnumItemsProc proc, LPARAM data);
  // Repaints every row after their values or states changed.
  void UpdatedItems() { RefreshItems(nullptr); }
  // Stops and starts repainting (rebuilding many rows).
  void SetRedraw(bool redraw);
  // The rows shown in order (sections, and the rows of open sections).
  std::vector<COptionTreeItem*> GetShownItems() const;
  static int GetDefaultItemHeight() { return 20; }
  // The face of the tree's normal font.
  static const char* GetNormalFont();
  // The editor widget of the activated row (for the windowing layers).
  void* GetEditorWidget() const;
  // The label column's width in pixels.
  int GetLabelWidth() const { return m_labelWidth; }
  void SetLabelWidth(int width) { m_labelWidth = width; }

 private:
  friend class COptionTreeItem;
  friend struct TreeAccess;
  void Adopt(COptionTreeItem* item, COptionTreeItem* parent);
  void Forget(COptionTreeItem* item);
  std::vector<COptionTreeItem*>& SiblingsOf(COptionTreeItem* item);
  std::vector<COptionTreeItem*> m_roots;
  COptionTreeItem* m_focused = nullptr;
  COptionTreeItem* m_active = nullptr;
  COptionTreeItem* m_notifying = nullptr;  // the row whose change is being announced
  CWnd* m_notifyOwner = nullptr;
  bool m_notify = false;
  DWORD m_options = 0;
  int m_labelWidth = 110;
  OptionTreeImpl* m_impl = nullptr;
};

}  // namespace vkpi

namespace vkpi {
// Puts child into the content area of a docking pane bar (it then fills
// the pane below the pane's caption); false when bar holds no content area.
bool PlaceInPaneBar(CWnd* bar, CWnd* child);
}  // namespace vkpi
