/*
 * Searches the active layer's objects for a wildcard text and selects what matches.
 * FindObjectCommand loads the stored choices, shows the dialog when it must, stores the choices
 * again and calls FindObjects, which tests each candidate with MatchObjectText. Two things outlive
 * a search: the text held by FindSearchText, and the last object found in each display list, from
 * which the next search goes on.
 */
#include "export/FindObject.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "afx/Controls.h"
#include "afx/WinApp.h"
#include "app/MainFrame.h"
#include "base/Utilities.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/DefaultSettings.h"

IMPLEMENT_DYNAMIC(CFindObjectDlg, CLXDialog)

namespace {
enum : int {
  IDD_FIND_OBJECT = 583,
  IDC_SELECT_ALL_OBJECTS = 100,
  IDC_FIND_TEXT = 101,
  IDC_WHOLE = 102,
  IDC_CASE = 103,
  IDC_FIND_ALL = 104,
  IDC_SELECT_ALL_STRINGS = 105,
  IDC_OBJECTS = 106,
  IDC_STRINGS = 107,
};

// In kKinds, bit is a shift count equal to the object's m_kind (Text 3 gives mask 8); in kFields
// it is the mask value itself (Hyperlink 16).
struct Item {
  const char* name;
  int bit;
};
const Item kKinds[] = {{"Area", 0}, {"Curve", 1}, {"Point", 2}, {"Rectangle", 4}, {"Rounded Rectangle", 5},
                       {"Square", 6}, {"Ellipse", 7}, {"Circle", 8}, {"Text", 3}};
const Item kFields[] = {{"PID", 1}, {"SID", 2}, {"Attribute 1", 4}, {"Attribute 2", 8}, {"Hyperlink", 16}};
// Indexed by the kind number, not by the row in kKinds: Text is the last row there but has index 3
// here.
const int kKindKeys[] = {DS_fobObjArea, DS_fobObjCurve, DS_fobObjPoint, DS_fobObjText, DS_fobObjRect,
                         DS_fobObjRndRect, DS_fobObjSquare, DS_fobObjEllipse, DS_fobObjCircle};
// Runs parallel to the rows of kFields; the loops over five fields use one index for both.
const int kFieldKeys[] = {DS_fobStrPID, DS_fobStrSID, DS_fobStrAttrib1, DS_fobStrAttrib2, DS_fobStrHyperlink};

// The stored object is only compared with the members of the list, not dereferenced. If it is no
// longer in the list, the search starts at the front.
std::map<const CDisplayList*, const DisplayObject*> g_lastFound;

// An empty or null text fails before the pattern is looked at, so even a pattern of "*" does not
// find objects whose field is blank.
bool Matches(const char* pattern, const char* text, int flags)
{
  if (!text || !*text)
    return false;
  return WildcardMatch(pattern, text, (flags & FIND_WHOLE ? WILDCARD_WHOLE : 0) | (flags & FIND_CASE ? WILDCARD_CASE : 0));
}

void ShowSelection(CPlotDoc* doc)
{
  if (CMapStatusBar* bar = GetMapStatusBar())
    bar->ShowSelectionCount();
  doc->InvalidateViews(nullptr);
}
}  // namespace

// Returned by reference because FindObjectCommand assigns through it; the text lasts until the
// program ends.
std::string& FindSearchText()
{
  static std::string text;
  return text;
}

// A text object is matched on its own string whatever fieldMask says, so kindMask 8 with fieldMask
// 0 can still find one. Other kinds match when at least one of the chosen fields does.
bool MatchObjectText(const DisplayObject* o, const char* pattern, int flags, int fieldMask, int kindMask)
{
  if (!o || o->m_kind > 8 || (kindMask & (1 << o->m_kind)) == 0)
    return false;
  if (o->m_kind == DOK_TEXT)
    return Matches(pattern, static_cast<const DL_Text*>(o)->m_text.c_str(), flags);
  const DL_Text* pid = o->GetPIDLabel();
  const DL_Text* sid = o->GetSIDLabel();
  return ((fieldMask & FIND_PID) && pid && Matches(pattern, pid->m_text.c_str(), flags)) ||
         ((fieldMask & FIND_SID) && sid && Matches(pattern, sid->m_text.c_str(), flags)) ||
         ((fieldMask & FIND_ATTRIB1) && Matches(pattern, o->Attrib1.c_str(), flags)) ||
         ((fieldMask & FIND_ATTRIB2) && Matches(pattern, o->Attrib2.c_str(), flags)) ||
         ((fieldMask & FIND_HYPERLINK) && Matches(pattern, o->HyperlinkStr.c_str(), flags));
}

// With FIND_ALL every match is selected and the last in list order returned; otherwise the next
// single match is selected and returned. Null means no match, no text or no active layer.
DisplayObject* FindObjects(CPlotDoc* doc, const char* text, int flags, int fieldMask, int kindMask)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list || !text)
    return nullptr;
  DisplayObject* last = nullptr;
  if (flags & FIND_ALL) {
    CHideHandles hide;  // laid around the new selection when it ends
    // The old selection goes before the tests, so a fruitless search for all leaves nothing
    // selected.
    list->DeselectAll(false, false);
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (MatchObjectText(o, text, flags, fieldMask, kindMask)) {
        // The flag is set directly, so listeners learn of the change from the one notification
        // after the loop.
        o->m_flags |= DOF_SELECTED;
        last = o;
      }
    }
    // the managers and the inspector show the one found, or no single one
    list->NotifySelectionChanged();
    ShowSelection(doc);
    return last;
  }
  // the next match after the previous find, wrapping to the beginning
  std::vector<DisplayObject*> order;
  for (POSITION pos = list->GetHeadPosition(); pos;)
    order.push_back(list->GetNextObject(pos));
  size_t start = 0;
  auto it = g_lastFound.find(list);
  if (it != g_lastFound.end()) {
    auto at = std::find(order.begin(), order.end(), it->second);
    if (at != order.end())
      start = static_cast<size_t>(at - order.begin()) + 1;
  }
  // With five objects and the previous find at index 3, start is 4 and the order is 4, 0, 1, 2, 3.
  // The previous find comes last, so it is found again when it is the only match. A start equal to
  // the size wraps to 0, and an empty list never reaches the modulo.
  for (size_t k = 0; k < order.size(); ++k) {
    DisplayObject* o = order[(start + k) % order.size()];
    if (MatchObjectText(o, text, flags, fieldMask, kindMask)) {
      last = o;
      break;
    }
  }
  // Returning here, before DeselectAll, keeps the current selection and the remembered position
  // when nothing matches.
  if (!last) {
    if (CMapStatusBar* bar = GetMapStatusBar())
      bar->ShowSelectionCount();
    return nullptr;
  }
  g_lastFound[list] = last;
  CHideHandles hide;
  list->DeselectAll(false, false);
  last->m_flags |= DOF_SELECTED;
  list->NotifySelectionChanged();
  ShowSelection(doc);
  return last;
}

// Returns true only when something was found; a cancelled dialog and a fruitless search both give
// false. A null or empty text keeps the previous search text, while a given one replaces it even
// if the dialog is then cancelled.
bool FindObjectCommand(CPlotDoc* doc, const char* text, bool askOnlyWhenIncomplete)
{
  if (text && *text)
    FindSearchText() = text;
  int16_t stored = 0;
  GetDefSetShort(DS_fobFindFlags, 0, stored, DSCHECK_ANY, 0, 0);
  // FIND_ALL is masked out on loading and on storing, so it can come only from the dialog, and a
  // search that skips the dialog finds one object at a time.
  int flags = stored & (FIND_WHOLE | FIND_CASE);
  int kinds = 0, fields = 0;
  for (const Item& k : kKinds) {
    // Both the preset and the default passed are 1, so a kind takes part unless its setting says
    // otherwise.
    int32_t on = 1;
    GetDefSetInt(kKindKeys[k.bit], 1, on, DSCHECK_ANY, 0, 0);
    if (on)
      kinds |= 1 << k.bit;
  }
  for (size_t i = 0; i < 5; ++i) {
    int32_t on = 1;
    GetDefSetInt(kFieldKeys[i], 1, on, DSCHECK_ANY, 0, 0);
    if (on)
      fields |= kFields[i].bit;
  }
  // The dialog can be skipped only when there is a text, a field and a kind to search with.
  if (!askOnlyWhenIncomplete || FindSearchText().empty() || fields == 0 || kinds == 0) {
    CFindObjectDlg dlg(AfxGetMainWnd());
    dlg.m_flags = flags;
    dlg.m_kindMask = kinds;
    dlg.m_fieldMask = fields;
    dlg.m_text = FindSearchText();
    if (dlg.DoModal() != IDOK)
      return false;
    flags = dlg.m_flags;
    kinds = dlg.m_kindMask;
    fields = dlg.m_fieldMask;
    FindSearchText() = dlg.m_text;
  }
  // Stored before the search, so the choices are kept even when nothing is found.
  SetDefSetInt(DS_fobFindFlags, flags & (FIND_WHOLE | FIND_CASE));
  for (const Item& k : kKinds)
    SetDefSetInt(kKindKeys[k.bit], (kinds >> k.bit) & 1);
  for (size_t i = 0; i < 5; ++i)
    SetDefSetInt(kFieldKeys[i], (fields & kFields[i].bit) ? 1 : 0);
  AddToSearchList(FindSearchText().c_str());
  if (!FindObjects(doc, FindSearchText().c_str(), flags, fields, kinds)) {
    const char* none = "No matching object found on this layer";
    if (CMapStatusBar* bar = GetMapStatusBar())
      bar->SetPaneTextNow(0, none);
    ReportError(5249, none);
    return false;
  }
  return true;
}

// --- The dialog ------------------------------------------------------------------

CFindObjectDlg::CFindObjectDlg(CWnd* parent) : CLXDialog(IDD_FIND_OBJECT, parent) {}

// Fills the controls from the members FindObjectCommand has set. AddString returns the row really
// used, which in a sorted list box differs from the table order, so each row carries its code as
// item data.
BOOL CFindObjectDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  if (auto* objects = static_cast<CListBox*>(GetDlgItem(IDC_OBJECTS)))
    for (const Item& k : kKinds) {
      const int i = objects->AddString(k.name);
      objects->SetItemData(i, static_cast<DWORD_PTR>(k.bit));
      objects->SetSel(i, (m_kindMask >> k.bit) & 1);
    }
  if (auto* strings = static_cast<CListBox*>(GetDlgItem(IDC_STRINGS)))
    for (const Item& f : kFields) {
      const int i = strings->AddString(f.name);
      strings->SetItemData(i, static_cast<DWORD_PTR>(f.bit));
      strings->SetSel(i, (m_fieldMask & f.bit) != 0);
    }
  CheckDlgButton(IDC_CASE, (m_flags & FIND_CASE) ? 1 : 0);
  CheckDlgButton(IDC_WHOLE, (m_flags & FIND_WHOLE) ? 1 : 0);
  // From here on only the Find All button sets this bit.
  m_flags &= ~FIND_ALL;
  FillComboFromSearchList(static_cast<CComboBox*>(GetDlgItem(IDC_FIND_TEXT)), m_text.c_str());
  UpdateFindNext();
  return TRUE;
}

// The OK button needs a selected row in both lists; Find All is not disabled here and relies on
// the checks in OnOK.
void CFindObjectDlg::UpdateFindNext()
{
  auto* objects = static_cast<CListBox*>(GetDlgItem(IDC_OBJECTS));
  auto* strings = static_cast<CListBox*>(GetDlgItem(IDC_STRINGS));
  const bool on = objects && strings && objects->GetSelCount() > 0 && strings->GetSelCount() > 0;
  if (CWnd* w = GetDlgItem(IDOK))
    w->EnableWindow(on ? TRUE : FALSE);
}

BOOL CFindObjectDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  const int id = LOWORD(wParam);
  if (id == IDC_SELECT_ALL_OBJECTS || id == IDC_SELECT_ALL_STRINGS) {
    if (auto* list = static_cast<CListBox*>(GetDlgItem(id == IDC_SELECT_ALL_OBJECTS ? IDC_OBJECTS : IDC_STRINGS)))
      for (int i = 0; i < list->GetCount(); ++i)
        list->SetSel(i, TRUE);
    // Selecting rows by code sends no selection-change notification, so the button is updated
    // explicitly.
    UpdateFindNext();
    return TRUE;
  }
  if (id == IDC_FIND_ALL) {
    // Set before OnOK, which carries this bit over while it rebuilds the other flags from the
    // check boxes.
    m_flags |= FIND_ALL;
    OnOK();
    return TRUE;
  }
  if (id == IDC_OBJECTS || id == IDC_STRINGS)
    UpdateFindNext();
  return CLXDialog::OnCommand(wParam, lParam);
}

// Closes the dialog only with a kind, a field and a text. Each refusal drops FIND_ALL again, or a
// later plain OK in the still open dialog would select all matches.
void CFindObjectDlg::OnOK()
{
  // Builds the mask from the selected rows: an object row with item data 3 adds 8, a string row
  // with 16 adds 16. Zero means nothing was selected, which is reported at the list.
  auto mask = [&](int id, int line) -> int {
    auto* list = static_cast<CListBox*>(GetDlgItem(id));
    int m = 0;
    for (int i = 0; list && i < list->GetCount(); ++i)
      if (list->GetSel(i) > 0)
        m |= id == IDC_OBJECTS ? 1 << list->GetItemData(i) : static_cast<int>(list->GetItemData(i));
    if (m == 0) {
      (void)line;
      ReportControlError(GetSafeHwnd(), id, 5124);
      m_flags &= ~FIND_ALL;
    }
    return m;
  };
  const int kinds = mask(IDC_OBJECTS, 917);
  if (!kinds)
    return;
  const int fields = mask(IDC_STRINGS, 936);
  if (!fields)
    return;
  m_kindMask = kinds;
  m_fieldMask = fields;
  m_flags = (m_flags & FIND_ALL) | (IsDlgButtonChecked(IDC_WHOLE) ? FIND_WHOLE : 0) |
            (IsDlgButtonChecked(IDC_CASE) ? FIND_CASE : 0);
  CString text;
  GetDlgItemText(IDC_FIND_TEXT, text);
  if (text.IsEmpty()) {
    m_flags &= ~FIND_ALL;
    return;
  }
  m_text = text.c_str();
  CLXDialog::OnOK();
}
