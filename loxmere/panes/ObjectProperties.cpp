/*
 * Edits the descriptive attributes of map objects, in bulk through two dialogs and for one object
 * through a property sheet that also covers its line, fill or marker. GetObjectAttribute and
 * RedefineAttribute read and write a single text, and both dialogs and the sheet use this pair, so
 * a change is detected the same way everywhere. Input is gathered first, then written inside a
 * CModelWriteScope within one undo step. After that the views are redrawn, a derived layer is
 * rebuilt where needed and the panes are refreshed. Tables indexed by AttributeKind tie controls
 * to attributes, so their rows must follow that enum.
 */
#include "panes/ObjectProperties.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "afx/Controls.h"
#include "afx/Input.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "base/Utilities.h"
#include "core/ProgramContext.h"
#include "geom/Rect.h"
#include "document/DocumentUi.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "link/MapVariables.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "panes/DataManagers.h"
#include "shell/FileDialogs.h"
#include "shell/FileNameEdit.h"
#include "panes/ObjectManagerBar.h"
#include "panes/ObjectSheets.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// Multi-assign, redefine and the properties sheet all open their undo step with this ID.
constexpr int kEditPropertiesUndo = 7326;

// A range test, so it depends on the order of the DOK_ values: a kind inserted between DOK_RECT
// and DOK_CIRCLE would count as a solid shape too.
bool IsSolidShape(const DisplayObject* o) { return o->m_kind >= DOK_RECT && o->m_kind <= DOK_CIRCLE; }

// Returns a pointer into the object itself, so writing through it changes the object, and it must
// not outlive the object. PID and SID give null because their texts live in labels, not in members
// of the object.
CString* AttributeString(DisplayObject* object, int kind)
{
  switch (kind) {
    case AttrAttrib1:
      return &object->Attrib1;
    case AttrAttrib2:
      return &object->Attrib2;
    case AttrHyperlink:
      return &object->HyperlinkStr;
    default:
      return nullptr;
  }
}

// Per kind: the check box, the prefix, start index and suffix fields and
// the status text of dialog 627.
struct AssignControls {
  UINT check, prefix, start, suffix, status;
  const char* assignedText;
};
// Row k belongs to kind k. The IDs follow no single formula (the last row has start 124 and suffix
// 123, while the others have the suffix below the start), so look them up here instead of
// computing them.
const AssignControls kAssign[AttrKindCount] = {
    {105, 125, 119, 115, 110, "Some selected objects have been assigned PID already."},
    {106, 126, 120, 116, 111, "Some selected objects have been assigned SID already."},
    {107, 127, 121, 117, 112, "Some selected objects have been assigned attribute 1 already."},
    {108, 128, 122, 118, 113, "Some selected objects have been assigned attribute 2 already."},
    {109, 129, 124, 123, 114, "Some selected objects have been assigned hyperlink already."},
};
const char* const kNotAssignedText[AttrKindCount] = {
    "No selected objects have been assigned PID yet.", "No selected objects have been assigned SID yet.",
    "No selected objects have been assigned attribute 1 yet.", "No selected objects have been assigned attribute 2 yet.",
    "No selected objects have been assigned hyperlink yet."};

// Per target of dialog 581: the redefine button, the source list, clear.
struct RedefineControls {
  UINT redefine, source, clear;
};
// Row k is target k; OnCommand uses the loop index of the matching row directly as the target.
const RedefineControls kRedefine[AttrKindCount] = {
    {101, 102, 103}, {104, 105, 106}, {107, 108, 109}, {110, 111, 112}, {113, 114, 115}};

}  // namespace

// A kind outside 0 to 4 gives an empty string, not null, so the result can be passed straight to
// AddString.
const char* AttributeKindName(int kind)
{
  static const char* const kNames[] = {"PID", "SID", "Attribute 1", "Attribute 2", "Hyperlink"};
  return kind >= 0 && kind < AttrKindCount ? kNames[kind] : "";
}

// A null object, a missing label and an unknown kind all read as empty text, so callers can't tell
// "no label" from "label without text".
CString GetObjectAttribute(DisplayObject* object, int kind)
{
  if (!object)
    return CString();
  if (kind == AttrPID || kind == AttrSID) {
    DL_Text* label = kind == AttrPID ? object->GetPIDLabel() : object->GetSIDLabel();
    return label ? label->m_text : CString();
  }
  CString* s = AttributeString(object, kind);
  return s ? *s : CString();
}

// The object must not be null, since the string kinds take the address of its members. A null
// value counts as empty text. The return value drives the callers' undo, redraw and modified flag,
// so it must stay false when the text is already the same.
bool RedefineAttribute(PlotLayer* layer, DisplayObject* object, const char* value, int kind, RECT* dirty)
{
  const char* text = value ? value : "";
  if (kind == AttrPID || kind == AttrSID) {
    // Comparing first keeps SetIDLabel from being called for a label that already shows this text.
    if (GetObjectAttribute(object, kind) == text)
      return false;
    RECT touched{0, 0, 0, 0};
    const bool changed = SetIDLabel(layer, object, text, kind == AttrPID, false, &touched);
    if (changed && dirty)
      UnionRect(dirty, dirty, &touched);
    return changed;
  }
  CString* s = AttributeString(object, kind);
  if (!s || *s == text)
    return false;
  // Has to come before the assignment, while the string still holds the old text that undo must
  // bring back.
  RecordUndoString(s);
  *s = text;
  if (dirty)
    UnionRect(dirty, dirty, &object->m_bounds);
  return true;
}

// ---------------------------------------------------------------------------
// Multi-assign

int ApplyMultiAssign(CPlotDoc* doc, const AttributeAssignSpecs& specs)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  bool any = false;
  // With no kind checked there is nothing to write, and the function leaves before an undo step is
  // opened.
  for (const AttributeAssignSpec& s : specs)
    any = any || s.assign;
  if (!list || !any || list->GetSelectedCount() == 0)
    return 0;
  CurrentDocScope scope(doc, nullptr);
  CWaitCursor wait;
  CHideHandles hide;
  CUndoScope undo(kEditPropertiesUndo);
  int index[AttrKindCount];
  for (int k = 0; k < AttrKindCount; ++k)
    index[k] = specs[k].startIndex;
  RECT dirty{0, 0, 0, 0};
  int changedObjects = 0;
  bool rebuild = false;
  {
    CModelWriteScope write;
    // The targets are collected before the first write, so nothing the label edits do to the
    // display list can disturb the walk through it.
    std::vector<DisplayObject*> targets;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsSelected() && o->SupportsIDs())
        targets.push_back(o);
    }
    for (DisplayObject* o : targets) {
      bool changed = false;
      for (int k = 0; k < AttrKindCount; ++k) {
        if (!specs[k].assign)
          continue;
        std::string value = specs[k].prefix.GetString();
        // Tests the start index of the spec, not the running counter, so a count that begins at -2
        // still passes through -1 and 0. Prefix "A", start 5 and suffix "x" give "A5x", "A6x",
        // "A7x" in list order. The counter also advances for an object that already has its value,
        // so the numbering has no shifts.
        if (specs[k].startIndex != -1)
          value += std::to_string(index[k]++);
        value += specs[k].suffix.GetString();
        if (RedefineAttribute(layer, o, value.c_str(), k, &dirty)) {
          changed = true;
          // Of the five kinds only a changed PID asks for a rebuild here, and only on a boundary
          // object in a derived layer.
          if (k == AttrPID && o->IsBoundaryObject() && IsDerivedMapType(layer->GetMapType()))
            rebuild = true;
        }
      }
      changedObjects += changed ? 1 : 0;
    }
  }
  // Runs after the write scope has closed but before undo.End, so the rebuild still falls within
  // the same undo step.
  if (rebuild)
    doc->RefreshMapTypeLayer(layer, true, false, false, true, nullptr, false);
  undo.End(changedObjects > 0);
  if (changedObjects > 0) {
    doc->InvalidateViews(&dirty);
    doc->SetModifiedFlag(TRUE);
  }
  list->MarkStale();
  RefreshPanesAfterAttributes(doc);
  return changedObjects;
}

// ---------------------------------------------------------------------------
// Redefine

std::array<bool, AttrKindCount> GetUsedAttributes(CPlotDoc* doc)
{
  std::array<bool, AttrKindCount> used{};
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return used;
  // One selected object with a non-empty text is enough to mark a kind as used. Without a
  // document, layer or list every kind stays unused.
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!o->IsSelected())
      continue;
    for (int k = 0; k < AttrKindCount; ++k)
      used[k] = used[k] || !GetObjectAttribute(o, k).IsEmpty();
  }
  return used;
}

// With PID used and the rest unused, the sources Fill sets are {0, 5, 5, 5, 5}, which need no
// work. Clearing PID makes the first entry 5 and choosing PID as the source of SID makes the
// second 0; either one returns true.
bool RedefineNeedsWork(const AttributeSources& sources, const std::array<bool, AttrKindCount>& used)
{
  for (int k = 0; k < AttrKindCount; ++k)
    if ((used[k] && sources[k] != k) || (!used[k] && sources[k] != kSourceEmpty && sources[k] != k))
      return true;
  return false;
}

bool RedefineAttributesApply(CPlotDoc* doc, const AttributeSources& sources)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return false;
  LXWksDoc* ws = layer->GetLinkedWorksheet();
  int firstRow = 0, firstCol = 0, lastRow = -1, lastCol = -1;
  // The extent supplies the row range for the ID search below. Without a linked sheet or a used
  // extent, column sources are skipped and the attributes they target stay as they are.
  const bool hasSheet = ws && GetUsedExtent(ws, &firstRow, &firstCol, &lastRow, &lastCol);
  CurrentDocScope scope(doc, nullptr);
  CWaitCursor wait;
  CHideHandles hide;
  RECT dirty{0, 0, 0, 0};
  bool changed = false, boundary = false;
  {
    CModelWriteScope write;
    std::vector<DisplayObject*> targets;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsSelected() && (o->IsBoundaryObject() || IsSolidShape(o)))
        targets.push_back(o);
    }
    for (DisplayObject* o : targets) {
      boundary = boundary || o->IsBoundaryObject();
      // every value first, so that PID and SID swap
      CString values[AttrKindCount + 1];
      // The array has one slot more than there are kinds. Slot 5 is never filled, so kSourceEmpty
      // can be used as an index like any other source and yields empty text.
      for (int k = 0; k < AttrKindCount; ++k)
        values[k] = GetObjectAttribute(o, k);
      for (int k = 0; k < AttrKindCount; ++k) {
        const int source = sources[k];
        if (source == k)
          continue;
        CString value;
        if (source >= kSourceFirstColumn) {
          // Worksheet rows are matched by PID, so an object without one keeps its attribute
          // instead of having it cleared.
          if (!hasSheet || values[AttrPID].IsEmpty())
            continue;
          char id[256];
          // Uses the PID read before any write. PID is written first (k is 0), so reading it from
          // the object again would look up SID and the others under the new ID.
          std::snprintf(id, sizeof id, "%s", values[AttrPID].GetString());
          const int row = FindWorksheetRowByID(id, -1, layer->m_idColumn, ws, firstRow, lastRow);
          // No row with this PID: the attribute is left alone.
          if (row < 0)
            continue;
          char text[257] = "";
          // Takes the offset off the source code again: source 7 reads column 1.
          g_wks.engine.wksGetCellText(ws->GetSheetWindow(), row, source - kSourceFirstColumn, text, 256);
          value = text;
        } else if (source >= 0 && source <= kSourceEmpty) {
          value = values[source];
        }
        // The call stands left of || so that it still runs once changed is true; the other way
        // round, writing would stop after the first change.
        changed = RedefineAttribute(layer, o, value, k, &dirty) || changed;
      }
    }
  }
  const int type = layer->GetMapType();
  // The boundary flag only says that a boundary object was among the targets. Combined with
  // changed, it rebuilds the layer whichever kind was altered.
  if (changed && boundary && (type == MAP_PRISM || (type >= 1090 && type <= 1094)))
    doc->RefreshMapTypeLayer(layer, true, false, false, true, nullptr, false);
  if (changed) {
    doc->InvalidateViews(&dirty);
    doc->SetModifiedFlag(TRUE);
  }
  list->MarkStale();
  RefreshPanesAfterAttributes(doc);
  return changed;
}

// ---------------------------------------------------------------------------
// Dialog 627

CMultiAssignIDDlg::CMultiAssignIDDlg(CPlotDoc* doc, CWnd* parent) : CLXDialog(627, parent), m_doc(doc)
{
  EnsureProgramDialogs();
}

BOOL CMultiAssignIDDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  for (const AssignControls& c : kAssign)
    SetDlgItemText(c.start, "0");
  UpdateStates();
  return TRUE;
}

// Kinds already in use start unchecked with their fields disabled, so existing values are
// overwritten only when the user checks the box. Running again after Apply, this also unchecks a
// kind that has just received values, so a following OK does not number it a second time.
void CMultiAssignIDDlg::UpdateStates()
{
  const std::array<bool, AttrKindCount> used = GetUsedAttributes(m_doc);
  for (int k = 0; k < AttrKindCount; ++k) {
    const AssignControls& c = kAssign[k];
    SetDlgItemText(c.status, used[k] ? c.assignedText : kNotAssignedText[k]);
    CheckDlgButton(c.check, used[k] ? 0 : 1);
    // Setting a check box from code sends no click, so OnCommand won't adjust the fields and it
    // has to be done here.
    for (UINT id : {c.prefix, c.start, c.suffix})
      if (CWnd* w = GetDlgItem(id))
        w->EnableWindow(used[k] ? FALSE : TRUE);
  }
}

AttributeAssignSpecs CMultiAssignIDDlg::ReadSpecs()
{
  AttributeAssignSpecs specs;
  for (int k = 0; k < AttrKindCount; ++k) {
    const AssignControls& c = kAssign[k];
    AttributeAssignSpec& s = specs[k];
    s.assign = IsDlgButtonChecked(c.check) != 0;
    GetDlgItemText(c.prefix, s.prefix);
    GetDlgItemText(c.suffix, s.suffix);
    CString start;
    GetDlgItemText(c.start, start);
    double value = 0;
    // An empty or unreadable start becomes -1, which leaves the number out, and so does a typed
    // -1. Other input is rounded to the nearest whole number: "2.6" starts at 3.
    s.startIndex = start.IsEmpty() || !dlghelp::ScanNumber(start, value) ? -1 : static_cast<int>(std::lround(value));
  }
  return specs;
}

BOOL CMultiAssignIDDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const UINT id = LOWORD(wParam);
  for (const AssignControls& c : kAssign)
    if (id == c.check) {
      const BOOL on = IsDlgButtonChecked(c.check) != 0;
      for (UINT field : {c.prefix, c.start, c.suffix})
        if (CWnd* w = GetDlgItem(field))
          w->EnableWindow(on);
      return TRUE;
    }
  if (id == kApplyId) {
    ApplyMultiAssign(m_doc, ReadSpecs());
    // The values just written change which kinds are in use, so the boxes and status texts are
    // worked out again.
    UpdateStates();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CMultiAssignIDDlg::OnOK()
{
  ApplyMultiAssign(m_doc, ReadSpecs());
  CLXDialog::OnOK();
}

// ---------------------------------------------------------------------------
// Dialog 581

CRedefineAttributesDlg::CRedefineAttributesDlg(CPlotDoc* doc, CWnd* parent) : CLXDialog(581, parent), m_doc(doc)
{
  EnsureProgramDialogs();
}

BOOL CRedefineAttributesDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  Fill();
  return TRUE;
}

// Resets the dialog to "nothing to do": a used kind is its own source and an unused kind has the
// empty source. It runs at the start and after Apply, so choices already applied are not applied
// twice.
void CRedefineAttributesDlg::Fill()
{
  m_used = GetUsedAttributes(m_doc);
  PlotLayer* layer = m_doc ? m_doc->GetActiveLayer() : nullptr;
  LXWksDoc* ws = layer ? layer->GetLinkedWorksheet() : nullptr;
  int firstRow = 0, firstCol = 0, lastRow = -1, lastCol = -1;
  // Worksheet columns are offered only when the used extent spans at least two rows.
  const bool sheet = ws && GetUsedExtent(ws, &firstRow, &firstCol, &lastRow, &lastCol) && lastRow > firstRow;
  if (sheet) {
    SetDlgItemText(118, "A&vailable object and worksheet attributes");
    SetDlgItemText(117, "To assign from worksheet the PIDs in the object and worksheet must match.");
    m_firstColumn = firstCol;
  }
  auto* available = static_cast<CListBox*>(GetDlgItem(kAvailableId));
  if (available)
    available->ResetContent();
  m_ownEntries = 0;
  for (int k = 0; k < AttrKindCount; ++k) {
    m_sources[k] = m_used[k] ? k : kSourceEmpty;
    if (auto* target = static_cast<CListBox*>(GetDlgItem(kRedefine[k].source))) {
      target->ResetContent();
      if (m_used[k])
        target->AddString(AttributeKindName(k));
    }
    if (m_used[k] && available) {
      available->AddString(AttributeKindName(k));
      // Unused kinds are not listed, so list positions differ from kinds. With PID and Attribute 1
      // in use, entries 0 and 1 map to kinds 0 and 2. This holds only while the list box keeps
      // insertion order, so it must not sort.
      m_ownKinds[m_ownEntries++] = k;
    }
  }
  if (sheet && available)
    for (int col = firstCol; col <= lastCol; ++col) {
      char label[256];
      ColumnLabel(ws, col, label);
      available->AddString(label);
    }
}

void CRedefineAttributesDlg::Redefine(int target)
{
  auto* available = static_cast<CListBox*>(GetDlgItem(kAvailableId));
  const int entry = available ? available->GetCurSel() : -1;
  // GetCurSel gives a negative value when no entry is selected; the target then keeps its source.
  if (entry < 0 || target < 0 || target >= AttrKindCount)
    return;
  CString text;
  available->GetText(entry, text);
  if (auto* list = static_cast<CListBox*>(GetDlgItem(kRedefine[target].source))) {
    list->ResetContent();
    list->AddString(text);
  }
  // The own kinds come first in the list and the columns follow. With two own kinds and first
  // column 0, entry 3 becomes 0 + (3 - 2) + 6 = 7, which RedefineAttributesApply turns back into
  // column 1.
  m_sources[target] =
      entry < m_ownEntries ? m_ownKinds[entry] : m_firstColumn + (entry - m_ownEntries) + kSourceFirstColumn;
}

void CRedefineAttributesDlg::ClearSource(int target)
{
  if (target < 0 || target >= AttrKindCount)
    return;
  if (auto* list = static_cast<CListBox*>(GetDlgItem(kRedefine[target].source)))
    list->ResetContent();
  m_sources[target] = kSourceEmpty;
}

bool CRedefineAttributesDlg::Apply()
{
  // Leaves before the undo scope opens, so pressing OK without a choice creates no step.
  if (!RedefineNeedsWork(m_sources, m_used))
    return false;
  CurrentDocScope scope(m_doc, nullptr);
  CUndoScope undo(kEditPropertiesUndo);
  const bool changed = RedefineAttributesApply(m_doc, m_sources);
  undo.End(changed);
  return changed;
}

BOOL CRedefineAttributesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const UINT id = LOWORD(wParam);
  for (int k = 0; k < AttrKindCount; ++k) {
    if (id == kRedefine[k].redefine) {
      Redefine(k);
      return TRUE;
    }
    if (id == kRedefine[k].clear) {
      ClearSource(k);
      return TRUE;
    }
  }
  if (id == kApplyId) {
    Apply();
    Fill();
    return TRUE;
  }
  return CLXDialog::OnCommand(wParam, lParam);
}

void CRedefineAttributesDlg::OnOK()
{
  Apply();
  CLXDialog::OnOK();
}

// ---------------------------------------------------------------------------
// The sheet

CObjDescPage::CObjDescPage() : CPropertyPage(512)
{
  m_idEntries[0].name = "PID";
  m_idEntries[1].name = "SID";
}

CObjDescPage::~CObjDescPage() = default;

BOOL CObjDescPage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  SetDlgItemText(100, m_pid);
  SetDlgItemText(101, m_sid);
  SetDlgItemText(102, m_attrib1);
  SetDlgItemText(103, m_attrib2);
  SetDlgItemText(IDC_HYPERLINK, m_hyperlink);
  // Cleared whenever the page window is created, because a new window needs its browse button made
  // again.
  m_buttonsAsked = false;
  // Set before Init, so the position controls, which share these entries, start out in line with
  // the ID texts.
  m_idEntries[0].present = m_pid.IsEmpty() ? 0 : 1;
  m_idEntries[1].present = m_sid.IsEmpty() ? 0 : 1;
  m_idControls.Init(this);
  return TRUE;
}

namespace {
constexpr UINT kMakeHyperlinkButtonsMessage = 0x8000 + 0x149;  // in the application's range
}  // namespace

BOOL CObjDescPage::OnSetActive()
{
  const BOOL shown = CPropertyPage::OnSetActive();
  if (!m_buttonsAsked) {
    m_buttonsAsked = true;
    PostMessage(kMakeHyperlinkButtonsMessage);
  }
  return shown;
}

LRESULT CObjDescPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  if (message == kMakeHyperlinkButtonsMessage) {
    MakeHyperlinkButtons();
    return 0;
  }
  return CPropertyPage::WindowProc(message, wParam, lParam);
}

void CObjDescPage::MakeHyperlinkButtons()
{
  if (!m_hyperlinkEdit)
    m_hyperlinkEdit = std::make_unique<CFileNameEdit>();
  // The exchange below runs towards the control, so it has to be handed the box's current text.
  // Passing m_hyperlink instead would discard anything typed before the posted message arrived.
  CString text;  // what the box holds by now
  GetDlgItemText(IDC_HYPERLINK, text);
  CDataExchange dx(this, FALSE);
  DDX_FileNameEdit(&dx, IDC_HYPERLINK, *m_hyperlinkEdit, text, FNE_OPENFILE);
}

void CObjDescPage::IdTextsChanged()
{
  CString pid, sid;
  GetDlgItemText(100, pid);
  GetDlgItemText(101, sid);
  const BYTE pidPresent = pid.IsEmpty() ? 0 : 1, sidPresent = sid.IsEmpty() ? 0 : 1;
  // Only a switch between empty and non-empty matters: changing "A1" to "A2" returns here, while
  // clearing the box goes on to update the controls.
  if (pidPresent == m_idEntries[0].present && sidPresent == m_idEntries[1].present)
    return;
  m_idEntries[0].present = pidPresent;
  m_idEntries[1].present = sidPresent;
  if (pidPresent || sidPresent)
    m_idControls.FillIdList(this);
  m_idControls.EnableControls(this);
  m_idControls.RedrawPreview(this);
}

BOOL CObjDescPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_HYPERLINK && code == FNEN_OPENFILE) {
    BrowseHyperlink();
    return TRUE;
  }
  // Reacts when the box loses the focus, not on each keystroke, so the label controls don't
  // flicker on and off while an ID is being retyped.
  if ((id == 100 || id == 101) && code == EN_KILLFOCUS) {
    IdTextsChanged();
    return TRUE;
  }
  if (m_idControls.OnCommand(this, id, code))
    return TRUE;
  return CPropertyPage::OnCommand(wParam, lParam);
}

bool CObjDescPage::BrowseHyperlink()
{
  CString current;
  GetDlgItemText(IDC_HYPERLINK, current);
  // The path is both the dialog's starting point and its result, so a web address is replaced by
  // an empty path. On cancel the box is not touched.
  CString path = IsUrl(current.GetString()) ? CString() : current;
  if (!BrowseOpenFileString(this, 7080, "doc", path, nullptr))
    return false;  // "MS Document Files (*.doc)|*.doc|All Files (*.*)|*.*||"
  SetDlgItemText(IDC_HYPERLINK, path);
  return true;
}

void CObjDescPage::OnOK()
{
  // A page that was never shown has no window. Its members then still hold what LoadFrom put
  // there, and ApplyIDs finds nothing different to write.
  if (!GetSafeHwnd())
    return;
  GetDlgItemText(100, m_pid);
  GetDlgItemText(101, m_sid);
  GetDlgItemText(102, m_attrib1);
  GetDlgItemText(103, m_attrib2);
  GetDlgItemText(104, m_hyperlink);
}

CShapePage::CShapePage() : CPropertyPage(652) {}

BOOL CShapePage::OnInitDialog()
{
  CPropertyPage::OnInitDialog();
  if (auto* shapes = static_cast<CComboBox*>(GetDlgItem(IDC_SHAPE))) {
    shapes->ResetContent();
    // The position in the list is the shape's value, so the order here fixes what 0, 1 and 2 mean
    // and the combo box must not sort.
    for (const char* name : {"Rectangle", "Rounded Rectangle", "Ellipse"})
      shapes->AddString(name);
    shapes->SetCurSel(m_shape >= 0 && m_shape <= 2 ? m_shape : 0);
  }
  return TRUE;
}

void CShapePage::OnOK()
{
  if (!GetSafeHwnd())
    return;
  auto* shapes = static_cast<CComboBox*>(GetDlgItem(IDC_SHAPE));
  const int chosen = shapes ? shapes->GetCurSel() : -1;
  // Nothing selected (-1) leaves the shape as it was. A shape outside 0 to 2 was displayed as
  // entry 0, so OK then stores 0 and marks the page changed.
  if (chosen >= 0 && chosen != m_shape) {
    m_shape = chosen;
    m_changed = true;
  }
}

// Callers use this to choose between rebuilding the layer with RefreshMapTypeLayer and a plain
// redraw. Both ends of the range count: 1090 and 1094 are derived, 1095 is not.
bool IsDerivedMapType(int type) { return type == MAP_PRISM || (type >= 1090 && type <= 1094); }

// The Object Manager and the frame may each be absent, and one is refreshed without the other.
void RefreshPanesAfterAttributes(CPlotDoc* doc)
{
  if (auto* objects = CObjectManagerBar::GetInstance())
    objects->RepaintIfShowing(doc);
  if (CFrameServices* frame = GetFrameServices())
    frame->UpdatePanesForSelection();
}

CObjectPropSheet::CObjectPropSheet(CWnd* parent, UINT initialPage, const char* caption, bool withDescription)
    : CLXPropertySheet(caption, parent, initialPage)
{
  // The description page is added here, ahead of the pages EditObjectProperties adds later, so it
  // has index 0 whenever it is present.
  EnsureProgramDialogs();
  if (withDescription)
    AddPage(&m_desc);
}

bool CObjectPropSheet::SavePosition(UINT commandId)
{
  // Cancel leaves m_lastActivePage alone, and EditObjectProperties copies it only after OK.
  if (commandId == IDOK)
    m_lastActivePage = GetActiveIndex();
  return CLXPropertySheet::SavePosition(commandId);
}

// Call it before DoModal: the page copies these members into its controls when its window is
// created.
void CObjectPropSheet::LoadFrom(DisplayObject* object)
{
  m_desc.m_pid = GetObjectAttribute(object, AttrPID);
  m_desc.m_sid = GetObjectAttribute(object, AttrSID);
  m_desc.m_attrib1 = GetObjectAttribute(object, AttrAttrib1);
  m_desc.m_attrib2 = GetObjectAttribute(object, AttrAttrib2);
  m_desc.m_hyperlink = GetObjectAttribute(object, AttrHyperlink);
  ReadIdLabelRecords(object, m_desc.m_idEntries[0], m_desc.m_idEntries[1]);
}

bool CObjectPropSheet::ApplyLabelPositions(CObjDescPage& page, DisplayObject* object)
{
  // Returns early unless one of the two low bits is set in the change mask of either the PID or
  // the SID entry.
  if (!object || !object->SupportsIDs() || !((page.m_idEntries[0].changeMask | page.m_idEntries[1].changeMask) & 3))
    return false;
  RECT dirty;
  RectSetEmpty(&dirty);
  {
    CModelWriteScope write;
    ApplyIdLabelPosition(object, page.m_idEntries[0], page.m_idEntries[1], &dirty);
  }
  // The label change may touch no visible area. The redraw is then skipped, but the result is
  // still true so that the undo step is kept.
  if (dirty.left < dirty.right)
    if (CPlotDoc* doc = GetCurrentPlotDoc())
      doc->InvalidateViews(&dirty);
  return true;
}

bool CObjectPropSheet::ApplyIDs(CObjDescPage& page, DisplayObject* object)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (!object || !layer)
    return false;
  RECT dirty{0, 0, 0, 0};
  bool changed = false;
  {
    CModelWriteScope write;
    // Listed in AttributeKind order, because the index is passed on as the kind.
    const CString* texts[AttrKindCount] = {&page.m_pid, &page.m_sid, &page.m_attrib1, &page.m_attrib2,
                                           &page.m_hyperlink};
    // As in RedefineAttributesApply, the call comes before || so that all five texts are written.
    for (int k = 0; k < AttrKindCount; ++k)
      changed = RedefineAttribute(layer, object, *texts[k], k, &dirty) || changed;
  }
  if (changed && doc) {
    doc->InvalidateViews(&dirty);
    doc->SetModifiedFlag(TRUE);
  }
  return changed;
}

namespace {
int g_objectSheetPage = 0;  // the page last closed with OK (0-2)
int g_pointSheetPage = 0;   // the same for points (description, marker)

// A point's marker page after OK: the fields changed merged (recorded for
// undo), the bounds again when the size changed, and the old and new
// places redrawn (a thematic layer made from the points made again).
void ApplyPointMarker(CPlotDoc* doc, DisplayObject* point, const MARKERBUNDLE& marker, WORD mask)
{
  // Copied before the write, since the bounds may move with the new marker and the old place has
  // to be redrawn as well.
  const RECT old = point->m_bounds;
  {
    CModelWriteScope write;
    point->SetMarkerBundle(&marker, mask, true);
  }
  DocumentUi().ShowSelectionHandles(doc, false);
  RECT dirty = old;
  RectUnion(&dirty, &point->m_bounds);
  PlotLayer* layer = doc->GetActiveLayer();
  // Only a mask with bit 0x04 set calls for a rebuild; other marker changes are a plain redraw.
  if (layer && IsDerivedMapType(layer->GetMapType()) && (mask & 0x04))
    doc->RefreshMapTypeLayer(layer, false, false, false, true, &dirty, false);
  else
    doc->InvalidateViews(&dirty);
  DocumentUi().ShowSelectionHandles(doc, true);
}
}  // namespace

// The pages work on copies of the object's style, and each records the fields edited in a mask.
// Only after OK are the masked fields written back: texts first, then label places, marker, and
// finally line and fill. Cancel leaves the object and the remembered page untouched.
void EditObjectProperties(DisplayObject* object)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!object || !doc)
    return;
  CObjectPropSheet sheet(nullptr, 0, "Properties");
  sheet.LoadFrom(object);
  // an object without a fill (a curve) gets the pages it has
  const bool line = object->GetLineBundle(&sheet.m_linePage.m_line);
  const bool fill = object->GetFillBundle(&sheet.m_fillPage.m_fill);
  sheet.m_linePage.m_table = &doc->GetLineStyleTable();
  sheet.m_fillPage.m_table = &doc->GetFillPatternTable();
  // a curve's line ends are edited on its line page
  LINEENDSTYLE* ends = line ? object->LineEndStylePtr() : nullptr;
  sheet.m_linePage.m_ends = ends;
  if (line)
    sheet.AddPage(&sheet.m_linePage);
  if (fill)
    sheet.AddPage(&sheet.m_fillPage);
  // a point: its marker page, with the page remembered for points
  const bool marker = object->m_kind == DOK_POINT && object->GetMarkerBundle(&sheet.m_markerPage.m_marker);
  if (marker) {
    sheet.m_markerPage.m_fonts = &doc->GetFontTable();
    sheet.AddPage(&sheet.m_markerPage);
  }
  // A reference, so the assignment after OK updates the right one of the two remembered pages.
  int& lastPage = marker ? g_pointSheetPage : g_objectSheetPage;
  // The remembered page may not exist for this object: index 2 on a sheet with only description
  // and line pages falls back to 0.
  sheet.SetActivePage(lastPage < sheet.GetPageCount() ? lastPage : 0);
  if (sheet.DoModal() != IDOK)
    return;
  lastPage = sheet.m_lastActivePage;
  CurrentDocScope scope(doc, nullptr);
  // Opened only after the dialog has closed with OK, so cancelling creates no step.
  CUndoScope undo(kEditPropertiesUndo);
  bool changed = CObjectPropSheet::ApplyIDs(sheet.DescriptionPage(), object);
  // Must follow ApplyIDs, which creates the label for an ID that was just typed; before that there
  // would be nothing to place.
  if (CObjectPropSheet::ApplyLabelPositions(sheet.DescriptionPage(), object))
    changed = true;
  if (const WORD markerMask = marker ? sheet.m_markerPage.m_mask : 0) {
    ApplyPointMarker(doc, object, sheet.m_markerPage.m_marker, markerMask);
    doc->SetModifiedFlag(TRUE);
    changed = true;
  }
  // The mask of a page that was not added is ignored.
  const WORD lineMask = line ? sheet.m_linePage.m_mask : 0;
  const WORD fillMask = fill ? sheet.m_fillPage.m_mask : 0;
  if (lineMask || fillMask) {
    DocumentUi().ShowSelectionHandles(doc, false);
    // Holds the old bounds; the new ones are joined after the update, so both places are redrawn.
    RECT dirty = object->m_bounds;
    {
      CModelWriteScope write;
      if (fillMask)
        object->SetFillBundle(&sheet.m_fillPage.m_fill, fillMask);
      if (ends && (lineMask & vkc::LB_ENDS))
        object->SetLineEndStyle(&sheet.m_linePage.m_endsEdit);
      // The line ends were written separately above, so their bit is removed, and a mask with only
      // that bit skips this call.
      if (const WORD lineFields = lineMask & WORD(~vkc::LB_ENDS))
        object->SetLineBundle(&sheet.m_linePage.m_line, lineFields, !ends);
      // Comes after the style is written, because the bounds have to reflect the new width and
      // line ends.
      if (ends && (lineMask & (WORD(vkc::LB_WIDTH) | WORD(vkc::LB_ENDS))))
        object->UpdateBounds(false, true, false, true, true, false);  // room for the width and the marks
      else if (!ends && (lineMask & vkc::LB_WIDTH))
        object->UpdateBounds(false, false, true, false, false, false);
    }
    RectUnion(&dirty, &object->m_bounds);
    PlotLayer* layer = doc->GetActiveLayer();
    // Colour or fill edits redraw only. A new width or new line ends on a boundary object of a
    // derived layer make the layer be built again.
    if (layer && object->IsBoundaryObject() && IsDerivedMapType(layer->GetMapType()) &&
        (lineMask & (WORD(vkc::LB_WIDTH) | WORD(vkc::LB_ENDS))))
      doc->RefreshMapTypeLayer(layer, false, false, false, true, &dirty, false);
    else
      doc->InvalidateViews(&dirty);
    DocumentUi().ShowSelectionHandles(doc, true);
    doc->SetModifiedFlag(TRUE);
    changed = true;
  }
  // The marker and the line and fill blocks set changed whenever their mask is not empty, even if
  // the new value equals the old one.
  undo.End(changed);
  if (changed)
    RefreshPanesAfterAttributes(doc);
}

namespace {

// The map view's commands 1196 "M&ulti-Assign Attributes..." and 1119
// "Rede&fine Attributes...".
class CAttributeCommands : public CCmdTarget {
 public:
  void OnMultiAssign()
  {
    // The document is looked up when the command runs, so this one shared object serves whichever
    // document is current.
    if (CPlotDoc* doc = GetCurrentPlotDoc()) {
      CMultiAssignIDDlg dialog(doc);
      dialog.DoModal();
    }
  }
  void OnRedefine()
  {
    if (CPlotDoc* doc = GetCurrentPlotDoc()) {
      CRedefineAttributesDlg dialog(doc);
      dialog.DoModal();
    }
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAttributeCommands, CCmdTarget)
ON_COMMAND(1196, OnMultiAssign)
ON_COMMAND(1119, OnRedefine)
END_MESSAGE_MAP()

CAttributeCommands g_attributeCommands;

}  // namespace

void InstallObjectPropertiesSheet()
{
  SetObjectPropertiesHook(&EditObjectProperties);
  InstallSelectionSheets();
  static bool added = false;
  // Calling this more than once is harmless to the command routing: the target is added the first
  // time only. Its address is handed over, which is why g_attributeCommands is a global and not a
  // local.
  if (!added) {
    added = true;
    AddMapCommandTarget(&g_attributeCommands);
  }
}
