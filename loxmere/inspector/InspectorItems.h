// The inspector's own rows: the hyperlink field with its browse button and
// edit menu, the symbol preview, the text drawn in the edited font, the
// scale bar preview and the button that opens the object's full property
// dialog. CLXPISection::AddItem makes them by kind.
#pragma once

#include "VIDuvUzu/OptionTree.h"
#include "VoDivUze3/Attrib.h"
#include "VoDivUze3/Tables.h"

class CMenu;
class CPlotDoc;
namespace vkc {
class VkcDC;
}

// Puts the library's drawing context on a row's device context, clipped to
// rect; false when the device context cannot take it.
bool AttachRowDrawingContext(vkc::VkcDC& dc, HDC hdc, const RECT& rect);

// Kinds of rows the program adds to the control's.
enum : int {
  PI_KIND_HYPERLINK = 11,
  PI_KIND_SYMBOL = 22,
  PI_KIND_FONTEDIT = 24,
  PI_KIND_SCALEBAR = 1000,
  PI_KIND_DLGBTN = 1001,
};

// The field window's private messages: commit the field, repaint it.
enum : UINT { WM_LX_PICOMMIT = vkpi::OT_FIELD_COMMIT, WM_LX_PIREPAINT = vkpi::OT_FIELD_REPAINT };

class CLXOptionTreeItemHyperlink;

// The hyperlink field's edit: its context menu and the menu's commands.
class CLXItemEditCtrl {
 public:
  enum : UINT { kSelectAll = 0x7400, kUndo = 0xE12B, kCut = 0xE123, kCopy = 0xE122, kPaste = 0xE125, kClear = 0xE120 };
  explicit CLXItemEditCtrl(CLXOptionTreeItemHyperlink* owner) : m_owner(owner) {}
  // "&Undo", separator, "Cu&t", "&Copy", "&Paste", "&Delete", separator,
  // "Select &All", each grey when it cannot be used now.
  void BuildContextMenu(CMenu& menu) const;
  // Shows the menu at the screen point and carries out the chosen entry.
  void TrackContextMenu(int x, int y);
  // The menu's commands, only while the owner is editable; false when the
  // command was not handled.
  bool OnCommand(UINT id);

 private:
  CLXOptionTreeItemHyperlink* m_owner;
};

// One line of text (a document path or a web address); while edited a
// push button at its right end browses for a document.
class CLXOptionTreeItemHyperlink : public vkpi::COptionTreeItemField {
 public:
  CLXOptionTreeItemHyperlink() : m_editCtrl(this) {}
  // The window made with text and the options (0x400 editable).
  bool CreateHyperlinkWindow(const char* text, DWORD options) { return CreateFieldWindow(text, options); }
  CLXItemEditCtrl& EditCtrl() { return m_editCtrl; }
  // The open-file dialog on the text (an empty name for a web address):
  // the chosen document becomes the text and the change is announced.
  void OnBrowse() override;
  void OnFieldContextMenu(int x, int y) override;

 private:
  CLXItemEditCtrl m_editCtrl;
};

// The object's text drawn in the section's font (multi-line, 78 high).
class CLXOptionTreeItemFontEdit : public vkpi::COptionTreeItemEdit {
 public:
  // Neither is owned; the bundle is the section's and follows its edits.
  void SetFont(const FONTBUNDLE* font, const vkc::CFontTable* fonts)
  {
    m_font = font;
    m_fonts = fonts;
    SetDrawsAttribute(true);
  }
  const FONTBUNDLE* GetFont() const { return m_font; }
  void DrawAttribute(HDC dc, const RECT& rect) override;
  // The row draws its text itself.
  CString GetValueText() const override { return CString(); }

 private:
  const FONTBUNDLE* m_font = nullptr;
  const vkc::CFontTable* m_fonts = nullptr;
};

// The symbol drawn in its colours, and its number.
class CLXOptionTreeItemSymbol : public vkpi::COptionTreeItemVKSymbol {
 public:
  // The marker and the face of its font (none for the built-in symbols).
  void SetSymbol(const MARKERBUNDLE& marker, const vkc::FONTITEM* face);
  // Written into the current and the previous line colour.
  void SetLineColor(COLORREF color) { m_lineColor = m_oldLineColor = color; }
  COLORREF GetLineColor() const { return m_lineColor; }
  void SetFace(const vkc::FONTITEM* face);
  void DrawAttribute(HDC dc, const RECT& rect) override;
  void StoreOldValue() override;
  void RestoreOldValue() override;
  // Any difference of the marker's values (the face case-insensitively);
  // the current values then become the previous ones.
  bool ValueChanged() override;

 private:
  vkc::FONTITEM m_face{}, m_oldFace{};
  COLORREF m_lineColor = 0, m_oldLineColor = 0;
};

// A sample of the scale bar: its style, flags, cycles and subdivisions.
class CLXOptionTreeItemScaleBar : public vkpi::COptionTreeItemPreview {
 public:
  void SetScaleBar(int style, WORD flags, int cycles, int subdivisions);
  int GetStyle() const { return m_style; }
  WORD GetFlags() const { return m_flags; }
  int GetCycles() const { return m_cycles; }
  int GetSubdivisions() const { return m_subdivisions; }
  void DrawAttribute(HDC dc, const RECT& rect) override;
  void StoreOldValue() override;
  void RestoreOldValue() override;
  bool ValueChanged() override;

 private:
  int m_style = 0, m_oldStyle = 0;
  WORD m_flags = 0, m_oldFlags = 0;
  int m_cycles = 1, m_oldCycles = 1;
  int m_subdivisions = 1, m_oldSubdivisions = 1;
};

// "Click Here to Open It": the pending edits land, then the current map
// view opens the single selected object's full property dialog (command
// 1062) with the row's document current.
class CLXOptionTreeItemDlgBtn : public vkpi::COptionTreeItemVKDlgBtn {
 public:
  CPlotDoc* GetDocument() const { return reinterpret_cast<CPlotDoc*>(GetData()); }
  void OnPress() override;
};
