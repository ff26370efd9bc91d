/*
 * Draws and operates the program's own inspector rows. The text, symbol and scale bar rows each
 * put a drawing context on the row's rectangle through one shared helper and draw nothing when
 * that fails. Symbol and scale bar keep a current and an old set of values, from which an edit is
 * detected or taken back. The hyperlink row hands its context menu to a small edit object that
 * calls back into the row. The dialog button commits pending edits before it posts a command to
 * the map view.
 */
#include "inspector/InspectorItems.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "VoDivUze3/VkcDC.h"
#include "afx/DocView.h"
#include "afx/Frame.h"
#include "afx/WinDefs.h"
#include "base/Utilities.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "geom/Rect.h"
#include "inspector/PropertyInspectorPane.h"
#include "objects/DL_ScaleBar.h"
#include "shell/FileDialogs.h"
#include "vazudur2/Gdc.h"
#include "view/DrawingContexts.h"
#include "win/messages.h"

namespace {
constexpr int kDocumentFilter = 7080;  // "MS Document Files (*.doc)|*.doc|All Files (*.*)|*.*||"
constexpr UINT kPropertiesCommand = 1062;
constexpr COLORREF kGreyText = RGB(128, 128, 128);
}  // namespace

bool AttachRowDrawingContext(vkc::VkcDC& dc, HDC hdc, const RECT& rect)
{
  // An empty or inverted rectangle is refused before a device is created for it.
  if (!hdc || rect.right <= rect.left || rect.bottom <= rect.top)
    return false;
  dc.SetHGDC(g_imaFnTab.CreateHdcDevice(hdc));
  if (!dc.GetHGDC())
    return false;
  // The clip keeps long text or a large shape from painting over the neighbouring rows.
  IMARECT clip{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
  dc.SetClipRect(&clip);
  return true;
}

// --- The field's edit --------------------------------------------------------------

void CLXItemEditCtrl::BuildContextMenu(CMenu& menu) const
{
  // Undo, Cut, Paste and Delete need a field that is editable and not read-only, while Copy asks
  // only for a selection.
  const bool editable = m_owner->IsEditable();
  const bool readOnly = m_owner->EditIsReadOnly();
  const bool selection = m_owner->EditHasSelection();
  const bool paste = editable && vkpi::COptionTreeItemField::ClipboardHasText() && !readOnly;
  auto state = [](bool enabled) { return static_cast<UINT>(MF_STRING | (enabled ? 0 : MF_GRAYED)); };
  menu.CreatePopupMenu();
  menu.AppendMenu(state(editable && m_owner->EditCanUndo() && !readOnly), kUndo, "&Undo");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(state(editable && selection && !readOnly), kCut, "Cu&t");
  menu.AppendMenu(state(selection), kCopy, "&Copy");
  menu.AppendMenu(state(paste), kPaste, "&Paste");
  menu.AppendMenu(state(editable && selection && !readOnly), kClear, "&Delete");
  menu.AppendMenu(MF_SEPARATOR);
  menu.AppendMenu(state(paste), kSelectAll, "Select &All");
}

void CLXItemEditCtrl::TrackContextMenu(int x, int y)
{
  CMenu menu;
  BuildContextMenu(menu);
  // TPM_RETURNCMD makes the call return the chosen id instead of sending a message, so the command
  // has to be carried out here. A dismissed menu returns 0.
  const UINT id = static_cast<UINT>(menu.TrackPopupMenu(TPM_RIGHTBUTTON | TPM_RETURNCMD, x, y, nullptr));
  // A grey entry cannot be chosen.
  if (id && !(menu.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED))
    OnCommand(id);
}

bool CLXItemEditCtrl::OnCommand(UINT id)
{
  if (!m_owner->IsEditable())
    return false;
  using Operation = void (vkpi::COptionTreeItemField::*)();
  // Pairs each menu id with the field operation behind it. A new menu entry needs a row here too,
  // or the command falls through and is reported as not handled.
  static const struct {
    UINT id;
    Operation operation;
  } kCommands[] = {{kUndo, &vkpi::COptionTreeItemField::EditUndo},   {kCut, &vkpi::COptionTreeItemField::EditCut},
                   {kCopy, &vkpi::COptionTreeItemField::EditCopy},   {kPaste, &vkpi::COptionTreeItemField::EditPaste},
                   {kClear, &vkpi::COptionTreeItemField::EditClear}, {kSelectAll, &vkpi::COptionTreeItemField::EditSelectAll}};
  for (const auto& c : kCommands)
    if (c.id == id) {
      (m_owner->*c.operation)();
      return true;
    }
  return false;
}

// --- Hyperlink ---------------------------------------------------------------------

void CLXOptionTreeItemHyperlink::OnBrowse()
{
  // A web address is no file to start from.
  const CString current = GetFieldText();
  CString path = IsUrl(current.GetString()) ? CString() : current;
  // The browsing state spans just the modal dialog and is cleared before the result is tested, so
  // a cancelled dialog does not leave it set.
  SetBrowsing(true);
  const bool chosen = BrowseOpenFileString(nullptr, kDocumentFilter, "doc", path, nullptr);
  SetBrowsing(false);
  if (!chosen)
    return;
  vkpi::COptionTree* tree = GetTree();
  SetFieldText(path.GetString());
  if (IsActivated()) {
    // The edit ends with the chosen document; a change reaches the owner.
    CommitChanges();
    return;
  }
  // With no edit open, the steps are done by hand: commit, notify the tree if ValueChanged reports
  // a difference, then repaint the row. The tree may be null, hence the guards.
  OnCommit();
  if (tree && ValueChanged())
    tree->SendNotify(vkpi::OT_NOTIFY_ITEMCHANGED, this);
  if (tree)
    tree->RefreshItems(this);
}

void CLXOptionTreeItemHyperlink::OnFieldContextMenu(int x, int y) { m_editCtrl.TrackContextMenu(x, y); }

// --- Text in its font --------------------------------------------------------------

void CLXOptionTreeItemFontEdit::DrawAttribute(HDC hdc, const RECT& rect)
{
  if (IsActivated() || !GetTree() || !hdc)
    return;
  vkc::VkcDC dc;
  if (!AttachRowDrawingContext(dc, hdc, rect))
    return;
  // A missing font gives flags of 0. This also protects the background colour below, which is read
  // through the font pointer only when the flags reach 0x1000.
  const WORD flags = m_font ? m_font->flags : 0;
  vkc::FONTITEM face{};
  if (m_font && m_fonts)
    m_fonts->Get(m_font->font, &face);
  // A missing font, a missing table or an empty face name all end in the tree's normal font.
  dc.SetTextFace(face.face[0] ? face.face : vkpi::COptionTree::GetNormalFont());
  dc.SetTextHeight(20);
  // The bits are tested one by one, so styles combine: 0x90 gives 7 with underline, 0x20 gives 4
  // with italic.
  int attrib = (flags & 0x10) ? 7 : 4;
  if (flags & 0x20)
    attrib |= IMA_TA_ITALIC;
  if (flags & 0x40)
    attrib |= IMA_TA_STRIKEOUT;
  if (flags & 0x80)
    attrib |= IMA_TA_UNDERLINE;
  dc.SetTextAttrib(attrib);
  // A tree that has no window yet counts as enabled, so its text is not greyed for that reason.
  const bool enabled = !GetTree()->GetSafeHwnd() || GetTree()->IsWindowEnabled();
  dc.SetTextColor(enabled && m_font ? m_font->color : kGreyText);
  if (flags < 0x1000) {
    dc.SetTextBkMode(IMA_TRANSPARENT);
  } else {
    dc.SetTextBkMode(IMA_OPAQUE);
    dc.SetTextBkColor(m_font->bkColor);
  }
  dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_TOP);
  const CString text = GetWindowText();
  // Multi-line text hangs from the top of the row; a single line is centred on its middle, at 20
  // for a row from 10 to 30.
  if (GetEditOptions() & vkpi::OT_EDIT_MULTILINE) {
    dc.MTXTextOut(rect.left + 2, rect.top + 1, text.GetString(), nullptr);
  } else {
    dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_VCENTER);
    dc.TextOut(rect.left + 2, (rect.top + rect.bottom) / 2.0, text.GetString());
  }
}

// --- Symbol ------------------------------------------------------------------------

void CLXOptionTreeItemSymbol::SetSymbol(const MARKERBUNDLE& marker, const vkc::FONTITEM* face)
{
  // Current and old values end up equal, so loading a symbol does not count as an edit. The line
  // colour is not touched here; SetLineColor sets both of its copies.
  SetMarker(marker);
  SetFace(face);
  m_oldMarker = m_marker;
  m_oldFace = m_face;
}

void CLXOptionTreeItemSymbol::SetFace(const vkc::FONTITEM* face)
{
  // Null clears the whole face, so no name of an earlier font is left to draw with or compare.
  m_face = face ? *face : vkc::FONTITEM{};
}

void CLXOptionTreeItemSymbol::DrawAttribute(HDC hdc, const RECT& rect)
{
  if (IsActivated() || !GetTree() || !hdc)
    return;
  vkc::VkcDC dc;
  if (!AttachRowDrawingContext(dc, hdc, rect))
    return;
  dc.SetTextColor(m_marker.fillColor);
  dc.SetFillColor(m_marker.fillColor);
  dc.SetLineColor(m_lineColor);
  // A font index of 0 or more means the symbol is a character of that font, offset by 32: symbol 1
  // is character 33. Built-in symbols are passed as the complement, so 0 becomes -1 and 3 becomes
  // -4, which keeps them apart from character codes.
  const bool font = m_marker.font >= 0;
  if (font) {
    dc.SetMarkerFace(m_face.face);
    dc.SetTextPitchFamily(m_face.pitchFamily);
    dc.SetTextAttrib(m_face.attrib);
    dc.SetMarker(m_marker.symbol + 32);
  } else {
    dc.SetMarkerFace("");
    dc.SetMarker(~static_cast<int>(m_marker.symbol));
  }
  dc.SetMarkerColors(m_marker.fillColor, m_lineColor);
  // The preview size is fixed, so a change of the marker's own size does not show here, though
  // ValueChanged still reports it.
  dc.SetMarkerSize(16);
  const double middle = (rect.top + rect.bottom) / 2.0;
  const IMAPOINT at{rect.left + 9.0, middle};
  dc.DrawMarker(&at, 1);
  char number[16];
  std::snprintf(number, sizeof number, "%i", static_cast<int>(m_marker.symbol));
  dc.SetTextFace(vkpi::COptionTree::GetNormalFont());
  dc.SetTextAttrib(4);
  dc.SetTextHeight(13);
  // The number takes the row's text colour, independent of the symbol's fill.
  dc.SetTextColor(GetTextColor());
  dc.SetTextBkMode(IMA_TRANSPARENT);
  dc.SetTextAlign(IMA_TA_LEFT | IMA_TA_VCENTER);
  dc.TextOut(rect.left + 25, middle, number);
}

void CLXOptionTreeItemSymbol::StoreOldValue()
{
  m_oldMarker = m_marker;
  m_oldFace = m_face;
  m_oldLineColor = m_lineColor;
}

void CLXOptionTreeItemSymbol::RestoreOldValue()
{
  m_marker = m_oldMarker;
  m_face = m_oldFace;
  m_lineColor = m_oldLineColor;
}

bool CLXOptionTreeItemSymbol::ValueChanged()
{
  const bool changed = m_marker.font != m_oldMarker.font || m_marker.symbol != m_oldMarker.symbol ||
                       m_marker.size != m_oldMarker.size || m_marker.fillColor != m_oldMarker.fillColor ||
                       strcasecmp(m_face.face, m_oldFace.face) != 0 || m_face.pitchFamily != m_oldFace.pitchFamily ||
                       m_face.attrib != m_oldFace.attrib || m_lineColor != m_oldLineColor;
  // Storing makes the answer valid once: a second call without a new edit returns false, and
  // RestoreOldValue can then no longer go back past this point.
  StoreOldValue();
  return changed;
}

// --- Scale bar ---------------------------------------------------------------------

void CLXOptionTreeItemScaleBar::SetScaleBar(int style, WORD flags, int cycles, int subdivisions)
{
  // Unlike SetSymbol, this leaves the old values alone, so ValueChanged reports a difference until
  // StoreOldValue has run.
  m_style = style;
  m_flags = flags;
  m_cycles = cycles;
  m_subdivisions = subdivisions;
}

void CLXOptionTreeItemScaleBar::DrawAttribute(HDC hdc, const RECT& rect)
{
  if (!GetTree() || !hdc)
    return;
  CProgressGDC dc(nullptr, nullptr);
  if (!AttachRowDrawingContext(dc, hdc, rect))
    return;
  LINEBUNDLE line;
  dc.SetLineBundle(&line, nullptr);
  dc.SetFillColor(line.color);
  dc.SetFillBkMode(IMA_OPAQUE);
  dc.SetFillStyle(IMA_FS_SOLID);
  // Both variants keep the same middle: 4 + 16/2 and 8 + 8/2 are each 12 below the top of the row.
  const bool tall = m_style >= 1 && m_style <= 6;
  GPOINT origin;
  origin.x = rect.left + 2;
  origin.y = rect.top + (tall ? 4 : 8);
  GRECT bar;
  // Counts below 1 are raised for the drawing only; the stored values stay as they were set.
  DrawScaleBarShape(&dc, m_style, origin, m_flags, std::max(1, m_cycles), std::max(1, m_subdivisions), 50,
                    tall ? 16 : 8, &bar);
}

void CLXOptionTreeItemScaleBar::StoreOldValue()
{
  m_oldStyle = m_style;
  m_oldFlags = m_flags;
  m_oldCycles = m_cycles;
  m_oldSubdivisions = m_subdivisions;
}

void CLXOptionTreeItemScaleBar::RestoreOldValue()
{
  m_style = m_oldStyle;
  m_flags = m_oldFlags;
  m_cycles = m_oldCycles;
  m_subdivisions = m_oldSubdivisions;
}

bool CLXOptionTreeItemScaleBar::ValueChanged()
{
  const bool changed = m_style != m_oldStyle || m_flags != m_oldFlags || m_cycles != m_oldCycles ||
                       m_subdivisions != m_oldSubdivisions;
  // As with the symbol, asking also accepts the current values as the new old ones.
  StoreOldValue();
  return changed;
}

// --- Dialog button -----------------------------------------------------------------

void CLXOptionTreeItemDlgBtn::OnPress()
{
  // Pending edits go in first, so that the dialog opens on the values just typed.
  CommitPropertyInspectorEdits();
  CPlotDoc* doc = GetDocument();
  if (!doc)
    return;
  // The scope makes the row's document current while its view is looked up. The command is posted,
  // not sent, so the dialog does not open inside the row's own press handler.
  CurrentDocScope current(doc, nullptr);
  if (CView* view = ProgramContext().GetCurrentView(true))
    view->PostMessage(WM_COMMAND, kPropertiesCommand, 0);
}
