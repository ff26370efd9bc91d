/*
 * Shows the properties of the selected objects as sections in a tree and brings the user's edits
 * back to the map. Refresh empties the tree and lets AddSectionsForSelection build sections from
 * the active layer's selection. An edit comes back through OnNotify to the section, which applies
 * it at once or keeps it as pending bits for the Apply button, depending on g_piAutoUpdate. m_doc
 * and m_shownObjects record what the sections were built from, so pending edits can still reach
 * those objects after the selection has changed. Rebuilding deletes the sections, so a refresh
 * requested while a section handles a change is put off until it returns.
 */
#include "inspector/PropertyInspectorPane.h"

#include "inspector/EditCommands.h"

#include <algorithm>
#include <functional>

#include "afx/Input.h"
#include "afx/WinApp.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"
#include "inspector/FurnitureSections.h"
#include "inspector/HyperlinkTool.h"
#include "inspector/ImageSections.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DL_Text.h"
#include "objects/DisplayObject.h"
#include "shell/MapApp.h"
#include "app/ProgramStartup.h"
#include "win/messages.h"

namespace {
// The first pane constructed, null before that and after its destruction; the pane is not owned
// through this pointer.
CPropertyInspectorPane* g_pane = nullptr;
constexpr char kSettings[] = "Settings";
constexpr char kAutoUpdateKey[] = "PI Auto Update";
constexpr char kInfoAreaKey[] = "Display PI Info Area";
}  // namespace

CPropertyInspectorPane* CPropertyInspectorPane::GetInstance() { return g_pane; }

namespace {
// Whether the document is still open (a closed one takes no edits).
bool IsOpenDocument(CPlotDoc* doc)
{
  // The search compares addresses and does not use the document itself, so it can be asked about a
  // document that has already been closed.
  const std::vector<CUndoDocument*>& open = CUndoDocument::OpenDocuments();
  return std::find(open.begin(), open.end(), static_cast<CUndoDocument*>(doc)) != open.end();
}
}  // namespace

// A second pane does not replace the registered one, and the destructor clears the pointer only
// for the pane that set it.
CPropertyInspectorPane::CPropertyInspectorPane()
{
  if (!g_pane)
    g_pane = this;
}

CPropertyInspectorPane::~CPropertyInspectorPane()
{
  m_tree.DeleteAllItems();
  if (g_pane == this)
    g_pane = nullptr;
}

// Creates the window first, then the tree and the buttons as its children. A false return can
// leave some of them created, as nothing is undone here.
bool CPropertyInspectorPane::CreateIn(CWnd* bar)
{
  m_bar = bar;
  CRect rect(0, 0, 250, 300);
  if (bar && bar->GetSafeHwnd())
    bar->GetClientRect(&rect);
  // Without a pane bar (tests) the pane is a window of its own.
  if (!Create(nullptr, "", bar ? DWORD(WS_CHILD | WS_VISIBLE) : DWORD(WS_OVERLAPPEDWINDOW), rect, bar, kPaneId))
    return false;
  if (bar)
    vkpi::PlaceInPaneBar(bar, this);
  // The info area is a creation option of the tree, so the setting has to be read before Create;
  // SetInfoArea makes the tree anew to change it.
  const int info = static_cast<int>(ProgramContext().GetVersionedProfileInt(kSettings, kInfoAreaKey, 0));
  if (!m_tree.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(2, 2, 248, 272), this,
                     info ? DWORD(vkpi::OT_OPTIONS_SHOWINFOWINDOW) : DWORD(0), kTreeId))
    return false;
  const CRect small(0, 0, 25, 10);
  if (!m_autoUpdate.Create("Auto Update", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, small, this, kAutoUpdateId) ||
      !m_apply.Create("Apply", WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, small, this, kApplyId) ||
      !m_cancel.Create("Cancel", WS_CHILD | WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON, small, this, kCancelId) ||
      !m_help.Create("?", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, small, this, kHelpId))
    return false;
  m_apply.EnableWindow(FALSE);
  m_cancel.EnableWindow(FALSE);
  m_tree.SetNotify(true, this);
  // Auto Update is on when no setting is stored.
  const int autoUpdate = static_cast<int>(ProgramContext().GetVersionedProfileInt(kSettings, kAutoUpdateKey, 1));
  m_autoUpdate.SetCheck(autoUpdate ? 1 : 0);
  // The shared flag follows the check box from here on, so the sections and the display start out
  // in agreement.
  g_piAutoUpdate = m_autoUpdate.GetCheck() != 0;
  CRect client;
  GetClientRect(&client);
  // Size messages that arrived before the tree existed were ignored by Layout, so the first
  // arrangement is made explicitly.
  Layout(client.Width(), client.Height());
  SetTitle("Property Inspector - Nothing selected");
  return true;
}

// The buttons stand in a row 22 high at the bottom and the tree takes the rest. With a height of
// 300 the row starts at 278 and the tree reaches from 2 to 272. The help button follows the right
// edge but stays at 250 or beyond, clear of Cancel, which ends at 245. In a very small pane the
// tree's size stops at 0 instead of going negative.
void CPropertyInspectorPane::Layout(int cx, int cy)
{
  if (!m_tree.GetSafeHwnd())
    return;
  m_autoUpdate.MoveWindow(2, cy - 22, 115, 22);
  m_apply.MoveWindow(120, cy - 22, 60, 22);
  m_cancel.MoveWindow(185, cy - 22, 60, 22);
  m_help.MoveWindow(std::max(cx - 23, 250), cy - 22, 22, 22);
  m_tree.MoveWindow(2, 2, std::max(0, cx - 4), std::max(0, cy - 26 - 4));
}

LRESULT CPropertyInspectorPane::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == WM_SIZE)
    Layout(LOWORD(lParam), HIWORD(lParam));
  return CWnd::WindowProc(message, wParam, lParam);
}

// Looks at messages before they are dispatched. Apart from the Tab case, which is used up here,
// they are passed on, so the tree still gets its own mouse messages.
BOOL CPropertyInspectorPane::PreTranslateMessage(MSG* pMsg)
{
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB) {
    // Tab on a button with no enabled button after it goes to the tree
    CButton* buttons[] = {&m_autoUpdate, &m_apply, &m_cancel, &m_help};
    const int count = static_cast<int>(sizeof(buttons) / sizeof(buttons[0]));
    for (int i = 0; i < count; ++i) {
      if (buttons[i]->GetSafeHwnd() != pMsg->hwnd)
        continue;
      bool buttonFollows = false;
      // Disabled buttons are skipped. With Apply and Cancel disabled, Tab on Auto Update still
      // finds the help button after it and is left to the normal handling; Tab on the help button
      // has nothing after it and moves to the tree.
      for (int k = i + 1; k < count && !buttonFollows; ++k)
        buttonFollows = buttons[k]->IsWindowEnabled() != FALSE;
      if (buttonFollows)
        break;
      m_tree.SetFocus();
      return TRUE;
    }
  }
  if (m_tree.GetSafeHwnd() && pMsg->hwnd == m_tree.GetSafeHwnd()) {
    const POINT at{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
    if (pMsg->message == WM_MOUSEMOVE) {
      // the row under the mouse explains itself in the status bar
      if (CMapStatusBar* bar = GetMapStatusBar()) {
        const vkpi::COptionTreeItem* item = m_tree.FindItem(at);
        // Away from the rows an empty text is set, so the explanation of the last row does not
        // stay in the status bar.
        bar->SetPaneTextNow(1, item ? item->GetTooltipText().GetString() : "");
      }
    } else if (pMsg->message == WM_LBUTTONDOWN) {
      // a press in the tree ends the tool of the document shown
      if (m_doc && IsOpenDocument(m_doc))
        m_doc->CancelTool();
      // Remembered for the help button, which opens the topic of the section this row belongs to.
      // Null when the press hit no row.
      m_clicked = m_tree.FindItem(at);
    }
  }
  return CWnd::PreTranslateMessage(pMsg);
}

// The title is kept in m_title as well, since a pane without a bar has nowhere to show it.
void CPropertyInspectorPane::SetTitle(const char* title)
{
  m_title = title;
  if (m_bar && m_bar->GetSafeHwnd())
    m_bar->SetWindowText(title);
}

// Drops the sections together with the pointers that depend on them: the clicked row, the shown
// objects and the document. Pending edits are not written here, so a caller that wants them kept
// must apply them first, as Refresh does.
void CPropertyInspectorPane::Clear()
{
  if (m_tree.GetSectionCount() > 0) {
    m_tree.DeleteAllSections();
    SetTitle("Property Inspector - Nothing selected");
  }
  m_shownObjects.clear();
  m_clicked = nullptr;
  // The document may be going away: nothing is applied to it later.
  m_doc = nullptr;
}

// Collects the sections that have bits set, with a copy of their masks. The entries point at
// sections of the tree and are valid only until the sections are deleted.
std::vector<PISectionChange> CPropertyInspectorPane::PendingChanges() const
{
  std::vector<PISectionChange> changes;
  for (int i = 0; i < m_tree.GetSectionCount(); ++i)
    if (auto* section = dynamic_cast<CLXPISection*>(m_tree.GetSection(i)))
      if (section->GetChangeMask())
        changes.push_back({section, section->GetChangeMask()});
  return changes;
}

bool CPropertyInspectorPane::HasPendingEdits() const { return !PendingChanges().empty(); }

// Writes what is pending for the old objects, empties the tree, and then builds sections for doc.
// A null document, one without an active layer, and an empty selection all end with an empty tree
// and the title "Nothing selected".
void CPropertyInspectorPane::Refresh(CPlotDoc* doc)
{
  if (m_inNotify) {
    // A section is still working on the tree: rebuild once it is done.
    m_refreshPending = true;
    // OnNotify takes the document from here once the section's handler has returned. Several
    // requests in between lead to one rebuild, for the last document given.
    m_attached = doc;
    return;
  }
  // The edit in progress ends first; its value joins the pending edits.
  m_inNotify = true;
  m_tree.CommitActiveItem();
  m_inNotify = false;
  if (m_doc && HasPendingEdits() && IsOpenDocument(m_doc)) {
    // Pending edits belong to the objects they were made for, which may no
    // longer be the selected ones: they are written there before the
    // sections go.
    ApplySectionChanges(m_doc, PendingChanges(), &m_shownObjects);
  }
  // Drawing is off until the sections are complete; the matching call below must be reached, or
  // the tree would stay undrawn.
  m_tree.SetRedraw(false);
  Clear();
  m_doc = nullptr;
  EnableApplyCancel(false);
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  const int selected = list ? list->GetSelectedCount() : 0;
  if (selected > 0) {
    m_doc = doc;
    CString title;
    if (selected == 1)
      title.Format("Property Inspector - %s", list->GetSelectedObject()->GetTypeName().GetString());
    else
      title = "Property Inspector - Multiple objects selected";
    SetTitle(title);
    CurrentDocScope scope(doc, nullptr);
    AddSectionsForSelection(doc);
    // The first section counts as clicked, so the help button has a topic before the user has
    // pressed a row.
    if (m_tree.GetSectionCount() > 0)
      m_clicked = m_tree.GetSection(0);
  } else {
    SetTitle("Property Inspector - Nothing selected");
  }
  m_tree.SetRedraw(true);
  UpdateAllSections();
}

// One pass over the selection gathers the sections that several objects can share, such as line,
// fill, symbol and text; the sections for a single object follow, then the ID positions of a
// multiple selection. The caller must have checked that the document has an active layer with a
// display list, as neither is tested here.
void CPropertyInspectorPane::AddSectionsForSelection(CPlotDoc* doc)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  // Sections show the values of the last selected object (the one drawn on
  // top) that has them: the list is searched from its end.
  bool haveLine = false, haveFill = false, haveFont = false, haveMarker = false;
  // The first labels met from the end of the list supply the ID position values below. PID and SID
  // are looked for separately and may come from different objects.
  const int selected = list->GetSelectedCount();
  DL_Text* firstPid = nullptr;
  DL_Text* firstSid = nullptr;
  bool allCurves = true, anyIdCarrier = false;
  for (POSITION pos = list->GetTailPosition(); pos;) {
    auto* object = static_cast<DisplayObject*>(list->GetPrev(pos));
    if (!object->IsSelected())
      continue;
    // Every selected object is recorded, including those that add no section, because a late apply
    // in Refresh goes to exactly this set.
    m_shownObjects.insert(object);
    if (object->SupportsIDs()) {
      anyIdCarrier = true;
      allCurves = allCurves && object->m_kind == DOK_CURVE;
      if (!firstPid)
        firstPid = object->GetPIDLabel();
      if (!firstSid)
        firstSid = object->GetSIDLabel();
    }
    LINEBUNDLE line;
    // The flag is tested first, so once a section has its values the remaining objects are no
    // longer asked for theirs.
    if (!haveLine && object->GetLineBundle(&line)) {
      CPILineSection* section = AddLineSection(PI_SECTION_LINE, doc, line);
      if (section && object->LineEndStylePtr())
        section->AddLineEndItems(*object->LineEndStylePtr());
      haveLine = true;
    }
    FILLBUNDLE fill;
    if (!haveFill && object->GetFillBundle(&fill)) {
      AddFillSection(PI_SECTION_FILL, doc, fill);
      haveFill = true;
    }
    MARKERBUNDLE marker;
    if (!haveMarker && object->GetMarkerBundle(&marker)) {
      // The new section is not stored in the pane. It is given the tree, is found there again by
      // its id, and goes when the tree deletes its sections.
      if (!CLXPISection::FindSection(&m_tree, PI_SECTION_SYMBOL))
        new CPISymbolSection(&m_tree, PI_SECTION_SYMBOL, doc, marker);
      haveMarker = true;
    }
    FONTBUNDLE font;
    if (!haveFont && object->GetFontBundle(&font)) {
      // One text object or ID label shows its text and its alignment.
      const bool oneText = selected == 1 && (object->m_kind == DOK_TEXT || object->IsIDLabel());
      // Null instead of a text means that no single text can be shown, and the two alignment rows
      // are left out with it.
      AddTextSection(PI_SECTION_TEXT, doc, font, oneText ? static_cast<DL_Text*>(object)->m_text.GetString() : nullptr,
                     oneText, oneText);
      haveFont = true;
    }
  }
  DisplayObject* single = selected == 1 ? list->GetSelectedObject() : nullptr;
  if (single && single->m_kind == DOK_BITMAP && !CLXPISection::FindSection(&m_tree, PI_SECTION_BITMAP))
    new CPIBitmapSection(&m_tree, PI_SECTION_BITMAP, doc, static_cast<const DL_Bitmap*>(single));
  if (single && single->m_kind == DOK_METAFILE && !CLXPISection::FindSection(&m_tree, PI_SECTION_METAFILE))
    new CPIMetafileSection(&m_tree, PI_SECTION_METAFILE, doc, static_cast<const DL_Metafile*>(single));
  if (single && single->m_kind == DOK_SCALE && !CLXPISection::FindSection(&m_tree, PI_SECTION_SCALEBAR))
    if (auto* bar = dynamic_cast<const DL_Scale*>(single))
      new CPIScaleBarSection(&m_tree, PI_SECTION_SCALEBAR, doc, bar);
  if (single && single->m_kind == DOK_LEGEND && !CLXPISection::FindSection(&m_tree, PI_SECTION_LEGEND))
    new CPILegendSection(&m_tree, PI_SECTION_LEGEND, doc);
  LABELFORMAT format;
  // A legend is left out even if it supplies a label format; it has the legend section instead.
  if (single && single->m_kind != DOK_LEGEND && single->GetLabelFormat(&format) &&
      !CLXPISection::FindSection(&m_tree, PI_SECTION_NUMERIC))
    new CPINumericFormatSection(&m_tree, PI_SECTION_NUMERIC, doc, format, false);
  // The description section takes the ID records too, so a single object needs no separate ID
  // position section. An ID label selected by itself gets neither.
  if (single && !single->IsIDLabel()) {
    DisplayObject* object = single;
    IdLabelPositionEntry pid, sid;
    ReadIdLabelRecords(object, pid, sid);
    const CString pidText = object->GetPIDLabel() ? object->GetPIDLabel()->m_text : CString();
    const CString sidText = object->GetSIDLabel() ? object->GetSIDLabel()->m_text : CString();
    AddObjectDescriptionSection(object->SupportsIDs() ? PI_SECTION_DESCRIPTION : PI_SECTION_DESCRIPTION_NOIDS, doc,
                                pidText, sidText, object->GetAttrib1(), object->GetAttrib2(),
                                object->GetHyperlink(), pid, sid);
  }
  // With several objects only the ID positions are offered, and only if at least one label was
  // found. A record whose label is missing keeps its initial state.
  if (selected > 1 && (firstPid || firstSid)) {
    IdLabelPositionEntry pid, sid;
    if (firstPid) {
      pid.present = 1;
      pid.visible = firstPid->IsHidden() ? 0 : 1;
      // The label's flags hold more than the position, so the other bits are masked out.
      pid.position = static_cast<WORD>(firstPid->m_labelFlags & IDPOS_MASK);
    }
    if (firstSid) {
      sid.present = 1;
      sid.visible = firstSid->IsHidden() ? 0 : 1;
      sid.position = static_cast<WORD>(firstSid->m_labelFlags & IDPOS_MASK);
    }
    // allCurves starts as true and is tested on ID carriers alone, so anyIdCarrier is needed to
    // keep a selection without carriers from passing. Two curves give 1, a curve and another ID
    // carrier give 0, and objects that do not support IDs do not count.
    pid.curveCapable = sid.curveCapable = anyIdCarrier && allCurves ? 1 : 0;
    AddIdPositionSection(PI_SECTION_IDPOSITION, doc, pid, sid);
  }
  // This comes last because it marks the rows that exist at that moment; a section added
  // afterwards would stay editable.
  if (doc->GetActiveLayer()->IsLocked())
    MakeReadOnly();
}

// Returns the section that already has the id, and in that case ignores the values passed in. The
// other Add functions below work the same way, so the first caller decides what is shown.
CPILineSection* CPropertyInspectorPane::AddLineSection(UINT id, CPlotDoc* doc, const LINEBUNDLE& line)
{
  if (auto* existing = dynamic_cast<CPILineSection*>(CLXPISection::FindSection(&m_tree, id)))
    return existing;
  return new CPILineSection(&m_tree, id, doc, line);
}

CPIFillSection* CPropertyInspectorPane::AddFillSection(UINT id, CPlotDoc* doc, const FILLBUNDLE& fill)
{
  if (auto* existing = dynamic_cast<CPIFillSection*>(CLXPISection::FindSection(&m_tree, id)))
    return existing;
  return new CPIFillSection(&m_tree, id, doc, fill);
}

CPIFontSection* CPropertyInspectorPane::AddTextSection(UINT id, CPlotDoc* doc, const FONTBUNDLE& font, const char* text,
                                                       bool horizontalRow, bool verticalRow)
{
  if (auto* existing = dynamic_cast<CPIFontSection*>(CLXPISection::FindSection(&m_tree, id)))
    return existing;
  return new CPIFontSection(&m_tree, id, doc, font, text, horizontalRow, verticalRow);
}

// The id differs between objects with and without ID support, so the caller chooses it; the
// existing section is looked up under that same id.
CPIObjectDescriptionSection* CPropertyInspectorPane::AddObjectDescriptionSection(
    UINT id, CPlotDoc* doc, const char* pid, const char* sid, const char* attrib1, const char* attrib2,
    const char* hyperlink, const IdLabelPositionEntry& pidRecord, const IdLabelPositionEntry& sidRecord)
{
  if (auto* existing = dynamic_cast<CPIObjectDescriptionSection*>(CLXPISection::FindSection(&m_tree, id)))
    return existing;
  return new CPIObjectDescriptionSection(&m_tree, id, doc, pid, sid, attrib1, attrib2, hyperlink, pidRecord,
                                         sidRecord);
}

CPIIdPositionSection* CPropertyInspectorPane::AddIdPositionSection(UINT id, CPlotDoc* doc,
                                                                   const IdLabelPositionEntry& pid,
                                                                   const IdLabelPositionEntry& sid)
{
  if (auto* existing = dynamic_cast<CPIIdPositionSection*>(CLXPISection::FindSection(&m_tree, id)))
    return existing;
  return new CPIIdPositionSection(&m_tree, id, doc, pid, sid);
}

// Lets the sections bring their rows up to date before the tree refreshes its items.
void CPropertyInspectorPane::UpdateAllSections()
{
  for (int i = 0; i < m_tree.GetSectionCount(); ++i)
    if (auto* section = dynamic_cast<vkpi::CPISection*>(m_tree.GetSection(i)))
      section->Update();
  m_tree.RefreshItems();
}

void CPropertyInspectorPane::MakeReadOnly() { SetReadOnly(); }

void CPropertyInspectorPane::EnableApplyCancel(bool enable)
{
  if (m_apply.GetSafeHwnd())
    m_apply.EnableWindow(enable);
  if (m_cancel.GetSafeHwnd())
    m_cancel.EnableWindow(enable);
}

// Writes the pending changes into the objects selected now, unlike Refresh, which names the
// objects the sections were built for. The result is true even when there was nothing to apply.
bool CPropertyInspectorPane::ApplyToSelection()
{
  // The open edit has to be ended before the changes are collected, or its value would be missing
  // from them.
  m_tree.CommitActiveItem();
  if (!m_doc)
    return true;
  const std::vector<PISectionChange> changes = PendingChanges();
  if (!changes.empty())
    ApplySectionChanges(m_doc, changes);
  EnableApplyCancel(false);
  return true;
}

// Climbs from the changed row to its topmost parent, which is the section, and lets that store the
// value. Rows outside a CLXPISection are ignored.
void CPropertyInspectorPane::OnItemChanged(vkpi::COptionTreeItem* item)
{
  vkpi::COptionTreeItem* top = item;
  while (top && top->GetParent())
    top = top->GetParent();
  auto* section = dynamic_cast<CLXPISection*>(top);
  if (!section)
    return;
  // While this is set, a Refresh caused by the apply only marks itself as pending; rebuilding at
  // this point would delete the section whose handler is running.
  m_inNotify = true;
  section->OnItemChanged(item);
  m_inNotify = false;
  // With Auto Update on, NoteChange has already applied and cleared the bits, so the buttons are
  // enabled only for edits that wait.
  if (!g_piAutoUpdate && section->GetChangeMask())
    EnableApplyCancel(true);
}

BOOL CPropertyInspectorPane::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
  const auto* nm = reinterpret_cast<const vkpi::NMOPTIONTREE*>(lParam);
  // Only the low 16 bits of the code are compared, so a difference in the upper half does not
  // prevent a match.
  if (nm && nm->hdr.idFrom == kTreeId && (nm->hdr.code & 0xFFFF) == (vkpi::OT_NOTIFY_ITEMCHANGED & 0xFFFF)) {
    m_clicked = nm->item;
    OnItemChanged(nm->item);
    if (pResult)
      *pResult = 0;
    if (m_refreshPending) {
      // Cleared before the rebuild, so that a request made during it is not wiped out afterwards.
      // Past this point nm->item may be deleted and must not be used.
      m_refreshPending = false;
      Refresh(dynamic_cast<CPlotDoc*>(m_attached));
    }
    return TRUE;
  }
  return CWnd::OnNotify(wParam, lParam, pResult);
}

BOOL CPropertyInspectorPane::OnCommand(WPARAM wParam, LPARAM lParam)
{
  switch (LOWORD(wParam)) {
    case kAutoUpdateId: {
      const bool was = g_piAutoUpdate;
      const bool now = m_autoUpdate.GetCheck() != 0;
      // Waiting edits are applied while the flag is still off, before the new state takes effect.
      // NoteChange relies on this when it later clears a section's whole mask.
      if (!was && now && m_tree.GetSectionCount() > 0)
        ApplyToSelection();
      g_piAutoUpdate = now;
      ProgramContext().WriteVersionedProfileInt(kSettings, kAutoUpdateKey, now ? 1 : 0);
      return TRUE;
    }
    case kApplyId:
      ApplyToSelection();
      m_tree.SetFocus();
      return TRUE;
    case kCancelId:
      // The edits are dropped: the sections are made again from the objects.
      for (int i = 0; i < m_tree.GetSectionCount(); ++i)
        if (auto* section = dynamic_cast<CLXPISection*>(m_tree.GetSection(i)))
          section->ClearChangeMask();
      // The pointer is passed by value, so the document is still known after Clear has set m_doc
      // to null.
      Refresh(m_doc);
      m_tree.SetFocus();
      return TRUE;
    case kHelpId:  // the topic of the clicked item's section
      g_app.WinHelp(GetFocusedHelpContext());
      return TRUE;
    default:
      return CWnd::OnCommand(wParam, lParam);
  }
}

// Follows the focus up its parent windows to see whether it lies in the pane. Only a change
// between inside and outside repaints the frame, so frequent calls cost little.
void CPropertyInspectorPane::UpdateCommandStates()
{
  CWnd* pane = m_bar ? m_bar : this;
  bool inside = false;
  for (CWnd* w = CWnd::GetFocus(); w && !inside; w = w->GetParent())
    inside = w == pane;
  if (inside == m_focusInside)
    return;
  m_focusInside = inside;
  pane->SendMessage(WM_NCPAINT, 1, 0);
}

DWORD CPropertyInspectorPane::GetHelpContext() const { return GetFocusedHelpContext(); }

// Builds the help number from 0x50000 and the id of the clicked row's section. Without a clicked
// row it is the pane's own number; if the topmost row is not one of the tree's sections, the first
// section is used.
DWORD CPropertyInspectorPane::GetFocusedHelpContext() const
{
  vkpi::COptionTreeItem* item = m_clicked;
  while (item && item->GetParent())
    item = item->GetParent();
  if (!item)
    return 0x50000 + kPaneId;
  vkpi::COptionTreeItem* section = nullptr;
  for (int i = 0; i < m_tree.GetSectionCount() && !section; ++i)
    if (m_tree.GetSection(i) == item)
      section = item;
  if (!section)
    section = m_tree.GetSection(0);
  return 0x50000 + (section ? section->GetCtrlID() : kPaneId);
}

// Nothing happens when the tree does not exist or already has the wanted state. Otherwise the tree
// window is destroyed and created again with the other option.
void CPropertyInspectorPane::SetInfoArea(bool show)
{
  if (!m_tree.GetSafeHwnd() || ((m_tree.GetTreeOptions() & vkpi::OT_OPTIONS_SHOWINFOWINDOW) != 0) == show)
    return;
  // the same place, the sections shown again for the document
  CRect rect;
  // The place and the document are saved first, since the window is about to go and Clear sets
  // m_doc to null.
  m_tree.GetWindowRect(&rect);
  ScreenToClient(&rect);
  CPlotDoc* doc = m_doc;
  Clear();
  m_tree.DestroyWindow();
  // Created without WS_VISIBLE and shown below only if the pane itself is visible.
  if (!m_tree.Create(WS_CHILD | WS_TABSTOP, rect, this, show ? DWORD(vkpi::OT_OPTIONS_SHOWINFOWINDOW) : DWORD(0),
                     kTreeId))
    return;
  // The setting belongs to the new window and has to be made again, or changes of its rows would
  // not reach OnNotify.
  m_tree.SetNotify(true, this);
  if (IsWindowVisible())
    m_tree.ShowWindow(SW_SHOW);
  if (doc)
    Refresh(doc);
}

// Shows or hides the tree and the four buttons together, not just the info area. The clicked row
// is forgotten, so help falls back to the pane's own topic.
void CPropertyInspectorPane::ShowInfoArea(bool show)
{
  for (CWnd* w : {static_cast<CWnd*>(&m_tree), static_cast<CWnd*>(&m_autoUpdate), static_cast<CWnd*>(&m_apply),
                  static_cast<CWnd*>(&m_cancel), static_cast<CWnd*>(&m_help)})
    if (w->GetSafeHwnd())
      w->ShowWindow(show ? SW_SHOW : SW_HIDE);
  m_clicked = nullptr;
}

// Ends the open edit first, so that no row is still being edited when it is locked, then marks the
// rows and disables Apply and Cancel. There is no way back except building the sections again.
void CPropertyInspectorPane::SetReadOnly()
{
  m_tree.CommitActiveItem();
  m_tree.EnumItems(nullptr, [](vkpi::COptionTree*, vkpi::COptionTreeItem* item, LPARAM) {
    if (item)
      item->ReadOnly(true);
    return 1;
  }, 0);
  m_tree.UpdatedItems();
  EnableApplyCancel(false);
}

vkpi::COptionTreeItem* CPropertyInspectorPane::FindSection(UINT controlId) const
{
  // The shared search takes a non-const tree but only reads it, so the cast changes nothing.
  return CLXPISection::FindSection(const_cast<vkpi::COptionTree*>(&m_tree), controlId);
}

void CPropertyInspectorPane::AttachDocument(CDocument* doc) { m_attached = doc; }

// An attached document comes before the program's current one. A document that is not a CPlotDoc
// becomes null in the cast and empties the pane. Passing a plain CDocument pointer to Refresh
// would convert it to bool and choose this overload, so callers cast to CPlotDoc first.
void CPropertyInspectorPane::Refresh(bool)
{
  CDocument* doc = m_attached ? m_attached : g_app.GetCurrentDocument();
  Refresh(dynamic_cast<CPlotDoc*>(doc));
}

bool CPropertyInspectorPane::CancelEditing()
{
  return m_tree.CancelActiveItem();
}

// With Auto Update off nothing is done: the edits then wait for the Apply button, and a press in
// the map must not apply them.
void CommitPropertyInspectorEdits()
{
  CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance();
  if (pane && g_piAutoUpdate)
    pane->ApplyToSelection();
}

// Must run before the startup steps are carried out, as it wraps the one that creates the main
// frame. The hook and the tools are installed at once, the pane only when the frame exists.
void InstallPropertyInspector(CMapApp& app, ProgramWindows& windows)
{
  // a press in a map view lands the inspector's pending edits first
  SetPendingEditsCommitHook(&CommitPropertyInspectorEdits);
  InstallHyperlinkTool();
  InstallEditCommands();
  // The earlier step is copied before it is replaced, so the new one can call it first; a failure
  // there is passed on and no pane is made. windows is captured by reference and must still exist
  // when the step runs.
  std::function<bool()> createFrame = app.m_startupSteps.createMainFrame;
  app.m_startupSteps.createMainFrame = [createFrame, &windows] {
    if (createFrame && !createFrame())
      return false;
    CMainFrame* frame = windows.mainFrame.get();
    // A missing main frame is not a failure: startup goes on without the inspector.
    if (!frame)
      return true;
    static CPropertyInspectorPane* pane = nullptr;
    if (!pane)
      pane = new CPropertyInspectorPane;  // lives as long as the program
    // If the step runs again, the existing pane and its window are used once more instead of being
    // created twice.
    if (!pane->GetSafeHwnd() && !pane->CreateIn(&frame->Pane(PanePI)))
      return false;
    frame->SetPaneContents(PanePI, pane);
    return true;
  };
}
