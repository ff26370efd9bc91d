/*
 * Makes region copies of enclosed objects in a document's active layer and can remove the sources
 * afterwards. The selection command, the PID lookup and the picking dialog choose objects
 * differently but share CreateRegionCopy, which dispatches on the object's kind. The selection
 * command and the dialog open an undo scope first and then call PrepareRegions, so that the
 * removal of old regions, the copies and the removed sources fall in one step. Bounds of removed
 * sources are gathered into one dirty rectangle, which the views receive at the end.
 */
#include "export/Regions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "afx/WinApp.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/PinRegions.h"
#include "objects/DL_Area.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/GeometryBuffers.h"
#include "afx/Controls.h"
#include "mapview/ZoomView.h"
#include "core/ProgramContext.h"
#include "mapview/SelectionHandles.h"
#include "tools/SelectionDialogs.h"

IMPLEMENT_DYNAMIC(CRegionsBySelectionDlg, CLXDialog)
IMPLEMENT_DYNAMIC(CRegionsByPIDDlg, CLXDialog)

namespace {
// Accepts null and answers false for it, so callers can pass a list entry or a source without
// testing it first.
bool IsEnclosed(const DisplayObject* o)
{
  return o && (o->m_kind == DOK_AREA || o->m_kind == DOK_RECT || o->m_kind == DOK_SQUARE || o->m_kind == DOK_CIRCLE);
}

// An empty target is replaced rather than merged; otherwise the initial 0,0,0,0 would stretch
// every result to the origin. Example: from empty, adding 50,60,80,90 gives just that, and adding
// 10,70,60,100 then gives 10,60,80,100.
void UnionRect(RECT* into, const RECT& r)
{
  if (into->right <= into->left || into->bottom <= into->top) {
    *into = r;
    return;
  }
  into->left = std::min(into->left, r.left);
  into->top = std::min(into->top, r.top);
  into->right = std::max(into->right, r.right);
  into->bottom = std::max(into->bottom, r.bottom);
}

// Old regions go unless regions are added; from now on they are added.
void PrepareRegions(CPlotDoc* doc)
{
  if (!doc->m_addRegions)
    RemoveRegionObjects();
  // The flag is recorded before it changes, so the undo entry holds the old value. Callers must
  // already have their undo scope open.
  RecordUndoValue(&doc->m_addRegions);
  doc->m_addRegions = true;
}

void RemoveSource(DisplayObject* o, RECT* dirty)
{
  RECT r = o->m_bounds;
  o->RemoveUndoable(&r, nullptr);
  UnionRect(dirty, r);
}
}  // namespace

// Works in two ways. An area is rebuilt from its draw vertices and ring counts, with line and fill
// bundles set up here, and takes over the source's options, tension and value. The other kinds are
// rebuilt from their frame rectangle with the document's default line and fill.
DisplayObject* CreateRegionCopy(CPlotDoc* doc, DisplayObject* source)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list || !IsEnclosed(source))
    return nullptr;
  if (source->m_kind == DOK_AREA) {
    GPOINT* pts = nullptr;
    int rings = 0;
    CAutoBuffer pointBuffer, countBuffer;
    const int n = source->GetDrawVertices(&pts, &rings, &pointBuffer, &countBuffer, true);
    auto* area = static_cast<DL_Area*>(source);
    const std::vector<int> counts = area->RingCountVector();
    if (n <= 0 || !pts)
      return nullptr;
    auto* v = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * static_cast<size_t>(n)));
    // Room for at least one count is allocated, because an area without ring counts still gets one
    // entry below.
    auto* c = static_cast<int*>(std::malloc(sizeof(int) * std::max<size_t>(counts.size(), 1)));
    if (!v || !c) {
      std::free(v);
      std::free(c);
      return nullptr;
    }
    std::memcpy(v, pts, sizeof(GPOINT) * static_cast<size_t>(n));
    int ringCount = static_cast<int>(counts.size());
    // Without ring counts all vertices form a single ring: 5 vertices and no counts give c[0] = 5
    // and ringCount = 1.
    if (ringCount == 0) {
      c[0] = n;
      ringCount = 1;
    } else {
      std::memcpy(c, counts.data(), sizeof(int) * counts.size());
    }
    LINEBUNDLE line;
    vkc::InitLineBundle(&line, 255, 2, 0);
    FILLBUNDLE fill;
    vkc::InitFillBundle(&fill, 0, 0, 2, -1, 1, 2);
    DL_Area* copy = CreateAreaObject(list, 1127, area->m_options, area->GetTension(), v, n, c, ringCount, &line,
                                     &fill, 3);
    if (copy)
      *copy->ValueRef() = area->GetValue();
    return copy;
  }
  GRECT frame;
  if (!source->GetFrameRect(&frame))
    return nullptr;
  // IsEnclosed has already refused other kinds and areas have returned above, so the last case,
  // 1124, is the circle.
  const int command = source->m_kind == DOK_RECT ? 1126 : source->m_kind == DOK_SQUARE ? 1125 : 1124;
  return CreateSolidObject(list, source->m_kind, command, 0, frame, &doc->m_defLine, &doc->m_defFill, 0, 0, 3);
}

int CreateRegionsFromSelection(CPlotDoc* doc, bool deleteUsed)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return 0;
  CHideHandles hide;
  CUndoScope undo(7312);
  PrepareRegions(doc);
  // The objects are collected before any copy is made, because copying and removing change the
  // same display list this loop walks. Objects flagged as regions are skipped, so a region is not
  // copied again.
  std::vector<DisplayObject*> selected;
  for (POSITION pos = list->GetTailPosition(); pos;) {
    auto* o = static_cast<DisplayObject*>(list->GetPrev(pos));
    if (o && o->IsSelected() && !o->IsIDLabel() && (o->m_flags & DOF_REGION) == 0)
      selected.push_back(o);
  }
  RECT dirty{0, 0, 0, 0};
  for (DisplayObject* o : selected) {
    DisplayObject* region = CreateRegionCopy(doc, o);
    // A source goes only once its copy exists, so an object that cannot be copied stays in the
    // layer.
    if (region && deleteUsed)
      RemoveSource(o, &dirty);
  }
  undo.End(!selected.empty());
  // The rectangle stays empty when no source was removed; null is passed then instead of an empty
  // rectangle.
  if (!selected.empty())
    doc->InvalidateViews(dirty.right > dirty.left ? &dirty : nullptr);
  // Counts the collected objects, not the copies: a selected object of another kind yields no
  // region but is included.
  return static_cast<int>(selected.size());
}

// Neither opens an undo scope nor calls PrepareRegions, so existing regions and the add flag stay
// as they are. The search ends at the first match even if its copy fails, and null is returned
// then.
DisplayObject* DefineRegionByPID(CPlotDoc* doc, const char* pid, bool deleteUsed)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list || !pid || !*pid)
    return nullptr;
  CHideHandles hide;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    const DL_Text* label = o ? o->GetPIDLabel() : nullptr;
    if (!IsEnclosed(o) || !label || label->m_text.IsEmpty() || std::strcmp(label->m_text.c_str(), pid) != 0)
      continue;
    DisplayObject* region = CreateRegionCopy(doc, o);
    if (region && deleteUsed) {
      RECT dirty{0, 0, 0, 0};
      RemoveSource(o, &dirty);
      doc->InvalidateViews(&dirty);
    }
    // Returning here also ends the walk, so removing the source cannot disturb a further step
    // through the list.
    return region;
  }
  return nullptr;
}

CRegionsBySelectionDlg::CRegionsBySelectionDlg(CWnd* parent) : CLXDialog(663, parent) {}

BOOL CRegionsBySelectionDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  CheckDlgButton(100, m_deleteUsed ? 1 : 0);
  return TRUE;
}

void CRegionsBySelectionDlg::OnOK()
{
  // Kept in a member because RegionsBySelectionCommand reads the choice after DoModal has
  // returned, when the check box can no longer be asked.
  m_deleteUsed = IsDlgButtonChecked(100) != 0;
  CLXDialog::OnOK();
}

bool RegionsBySelectionCommand(CPlotDoc* doc)
{
  CRegionsBySelectionDlg dlg(AfxGetMainWnd());
  if (dlg.DoModal() != IDOK)
    return false;
  return CreateRegionsFromSelection(doc, dlg.m_deleteUsed) > 0;
}

// ---------------------------------------------------------------------------
// Regions by picking enclosed objects

CRegionsByPIDDlg::CRegionsByPIDDlg(CPlotDoc* doc, CWnd* parent) : CLXDialog(564, parent), m_doc(doc)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // region outlines themselves are not offered (as with the selection)
    if (IsEnclosed(o) && !o->IsHidden() && (o->m_flags & DOF_REGION) == 0)
      InsertObjectEntrySorted(m_entries, o);
  }
}

BOOL CRegionsByPIDDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  CheckDlgButton(101, m_deleteUsed ? 1 : 0);
  auto* list = static_cast<CListCtrl*>(GetDlgItem(100));
  SetupObjectListColumns(this, list, 25, 15, 15, 15);
  for (size_t i = 0; i < m_entries.size(); ++i)
    AddObjectListItem(list, m_entries[i], static_cast<int>(i));
  return TRUE;
}

void CRegionsByPIDDlg::OnOK()
{
  m_deleteUsed = IsDlgButtonChecked(101) != 0;
  // The highlighted rows are turned into object pointers through their item data before the
  // document changes. The search starts at -1, before the first row, and ends when GetNextItem
  // returns -1.
  std::vector<DisplayObject*> picked;
  if (auto* ctrl = static_cast<CListCtrl*>(GetDlgItem(100)))
    for (int i = ctrl->GetNextItem(-1, LVNI_SELECTED); i >= 0; i = ctrl->GetNextItem(i, LVNI_SELECTED))
      if (auto* o = reinterpret_cast<DisplayObject*>(ctrl->GetItemData(i)))
        picked.push_back(o);
  if (m_doc) {
    CHideHandles hide;
    CUndoScope undo(7312);
    PrepareRegions(m_doc);
    RECT dirty{0, 0, 0, 0};
    for (DisplayObject* o : picked) {
      if (CreateRegionCopy(m_doc, o) && m_deleteUsed)
        RemoveSource(o, &dirty);
    }
    undo.End(true);
    m_doc->InvalidateViews(dirty.right > dirty.left ? &dirty : nullptr);
  }
  CLXDialog::OnOK();
}

bool CanDefineRegionsByPID(CPlotDoc* doc)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  // The list test must come first: a non-null list implies a non-null layer, which the following
  // tests dereference.
  if (!list || layer->IsLocked() || layer->GetMapType() == MAP_PRISM || layer->GetMapType() == MAP_CARTOGRAM)
    return false;
  // GetActiveZoomInset takes no document, so this one is made current before it is asked.
  CurrentDocScope scope(doc, nullptr);
  ZoomInsetState inset{};
  if (GetActiveZoomInset(&inset))
    return false;
  for (POSITION pos = list->GetHeadPosition(); pos;)
    if (IsEnclosed(list->GetNextObject(pos)))
      return true;
  return false;
}
