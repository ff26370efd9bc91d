/*
 * Keeps the layers of a document in one ordered list, whose head is the bottom layer and whose
 * tail is the top one. Insertions and removals pass through InsertLayer, InsertLayerBefore and
 * RemoveAt, which change the list inside a write scope and keep the layer pane informed; the
 * moving and deleting operations are built on them. The operations on several layers work on the
 * manager's selection mark of each layer and mostly collect the marked ones before changing the
 * list. Undo records of a move are made before the layer leaves its place. The active and the
 * graticule layer are plain pointers into the list, so they must not outlive their layer.
 */
#include "document/LayerList.h"
#include "core/AutomationOwner.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "afx/Archive.h"
#include "afx/Exceptions.h"
#include "geom/Rect.h"
#include "document/DocumentUi.h"
#include "document/LayerRecords.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "shell/DialogHelpers.h"
#include "shell/MapApp.h"
#include "core/Messages.h"

IMPLEMENT_SERIAL(CLayerList, CObList, VERSIONABLE_SCHEMA | 1)

namespace {

[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt("LayerList", line); }

// Deselects every selected object of the list.
void DeselectObjects(CDisplayList* list)
{
  if (!list)
    return;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (obj->IsSelected())
      obj->Deselect(false, false);
  }
  list->MarkSelectionStale();
}

// The graticule's page rectangle, when the document shows one.
void AddGraticuleExtent(CPlotDoc* doc, RECT* area)
{
  if (doc && doc->m_mapFrame.GraticuleShown() && !IsRectEmpty(&doc->m_mapFrame.graticule.DrawnExtent))
    RectUnion(area, &doc->m_mapFrame.graticule.DrawnExtent);
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CLayerList::CLayerList() : CObList(10)
{
  auto* layer = new PlotLayer;
  InsertLayer(nullptr, layer);
  SetActiveLayer(layer);
}

// Leaves the list without a layer, unlike the default constructor, which starts with one active
// layer.
CLayerList::CLayerList(EmptyTag) : CObList(10) {}

CLayerList::~CLayerList()
{
  // An exception that left the destructor would end the program, so a CException is reported here.
  try {
    AutomationOwnerGone(this);
    DeleteAllLayers();
  } catch (CException* e) {
    ReportException(e, true);
  }
}

void CLayerList::Serialize(CArchive& ar)
{
  SerializeLayerList(ar, *this);
}

void CLayerList::DeleteAllLayers()
{
  OptionalDocScope docScope(m_pDocument);
  while (!IsEmpty()) {
    PlotLayer* layer = GetLayerAt(GetHeadPosition());
    RemoveAt(GetHeadPosition());
    // Both pointers into the list are cleared before the layer is freed, so that neither is left
    // dangling while the remaining layers are deleted.
    if (m_pActiveLayer == layer)
      m_pActiveLayer = nullptr;
    if (m_pGraticuleLayer == layer)
      m_pGraticuleLayer = nullptr;
    layer->m_pOwner = nullptr;
    delete layer;
  }
}

// The cast is unchecked: whatever is put into this list must be a PlotLayer.
PlotLayer* CLayerList::GetLayerAt(POSITION pos) const { return static_cast<PlotLayer*>(GetAt(pos)); }

PlotLayer* CLayerList::GetNextLayer(POSITION& pos) const
{
  return static_cast<PlotLayer*>(GetNext(pos));
}

PlotLayer* CLayerList::GetPrevLayer(POSITION& pos) const
{
  return static_cast<PlotLayer*>(GetPrev(pos));
}

PlotLayer* CLayerList::GetFirstLayer() const
{
  return IsEmpty() ? nullptr : static_cast<PlotLayer*>(GetHead());
}

PlotLayer* CLayerList::GetLastLayer() const
{
  return IsEmpty() ? nullptr : static_cast<PlotLayer*>(GetTail());
}

POSITION CLayerList::FindLayer(const PlotLayer* layer) const
{
  return layer ? Find(const_cast<PlotLayer*>(layer)) : nullptr;
}

bool CLayerList::PaneShowsThisDocument() const
{
  return m_pDocument && DocumentUi().LayerPaneShows(m_pDocument);
}

// ---------------------------------------------------------------------------
// Active layer

void CLayerList::SetActiveLayer(PlotLayer* layer)
{
  // Changes the active layer and tells the user interface. ActiveLayerScope below writes the same
  // pointer without telling it.
  m_pActiveLayer = layer;
  if (m_pDocument)
    DocumentUi().ActiveLayerChanged(m_pDocument);
}

// Makes another layer active for the life of the scope, silently, by writing to the list's slot.
// The previous layer is put back as a bare pointer, so it must not be deleted in the meantime. A
// null list makes the scope do nothing.
ActiveLayerScope::ActiveLayerScope(CLayerList* list, PlotLayer* layer)
    : m_pList(list), m_pPrevious(list ? list->GetActiveLayer() : nullptr)
{
  if (list)
    *list->ActiveLayerSlot() = layer;
}

ActiveLayerScope::~ActiveLayerScope()
{
  if (m_pList)
    *m_pList->ActiveLayerSlot() = m_pPrevious;
}

// ---------------------------------------------------------------------------
// Order and search

PlotLayer* CLayerList::NextLayer(const PlotLayer* layer) const
{
  // A layer that is not in the list is an internal error; null is the answer only for the last
  // layer.
  POSITION pos = FindLayer(layer);
  if (!pos)
    InternalError(__LINE__);
  GetNext(pos);
  return pos ? GetLayerAt(pos) : nullptr;
}

PlotLayer* CLayerList::PreviousLayer(const PlotLayer* layer) const
{
  POSITION pos = FindLayer(layer);
  if (!pos)
    InternalError(__LINE__);
  GetPrev(pos);
  return pos ? GetLayerAt(pos) : nullptr;
}

// With duplicate names the layer nearest the head wins.
PlotLayer* CLayerList::FindByName(const char* name) const
{
  for (POSITION pos = GetHeadPosition(); pos;) {
    PlotLayer* layer = GetNextLayer(pos);
    if (layer->GetName() == name)
      return layer;
  }
  return nullptr;
}

// Searches from *position to the tail and then from the head up to the starting place. With layers
// A, B, C and a start at C the order is C, A, B. The starting layer itself is tested first, so a
// caller that wants the next match has to move the position on before calling again.
PlotLayer* CLayerList::FindUnlockedByName(const char* name, POSITION* position) const
{
  POSITION start = position ? *position : nullptr;
  auto matches = [&](PlotLayer* layer) { return !layer->IsLocked() && layer->GetName() == name; };
  for (POSITION pos = start ? start : GetHeadPosition(); pos;) {
    POSITION at = pos;
    PlotLayer* layer = GetNextLayer(pos);
    if (matches(layer)) {
      if (position)
        *position = at;
      return layer;
    }
  }
  // A start that is not null can only have come from position, so position can be written below
  // without a test.
  if (start) {
    for (POSITION pos = GetHeadPosition(); pos && pos != start;) {
      POSITION at = pos;
      PlotLayer* layer = GetNextLayer(pos);
      if (matches(layer)) {
        *position = at;
        return layer;
      }
    }
  }
  return nullptr;
}

// True when the walk meets b before a. With a below b, the walk from the top answers true and the
// one from the bottom false. The same layer for both gives true, and false is the answer when
// neither is in the list.
bool CLayerList::IsBefore(const PlotLayer* a, const PlotLayer* b, bool fromTop) const
{
  for (POSITION pos = fromTop ? GetTailPosition() : GetHeadPosition(); pos;) {
    PlotLayer* layer = fromTop ? GetPrevLayer(pos) : GetNextLayer(pos);
    if (layer == b)
      return true;
    if (layer == a)
      return false;
  }
  return false;
}

// Takes the given layer itself when it is no prism layer, otherwise the next one towards the tail,
// going round to the head. A layer that is not in the list starts the search at the head. Null
// means that there are only prism layers.
PlotLayer* CLayerList::FindNonPrismLayerFrom(PlotLayer* layer) const
{
  POSITION start = FindLayer(layer);
  if (!start)
    start = GetHeadPosition();
  for (POSITION pos = start; pos;) {
    PlotLayer* l = GetNextLayer(pos);
    if (l->GetMapType() != MAP_PRISM)
      return l;
  }
  for (POSITION pos = GetHeadPosition(); pos && pos != start;) {
    PlotLayer* l = GetNextLayer(pos);
    if (l->GetMapType() != MAP_PRISM)
      return l;
  }
  return nullptr;
}

bool CLayerList::AnyLayerHasKindZero() const
{
  for (POSITION pos = GetHeadPosition(); pos;)
    if (GetNextLayer(pos)->GetDisplayList()->FindArea(false))
      return true;
  return false;
}

bool CLayerList::OtherLayerHasMapObjects(const PlotLayer* layer) const
{
  for (POSITION pos = GetHeadPosition(); pos;) {
    PlotLayer* l = GetNextLayer(pos);
    if (l == layer)
      continue;
    CDisplayList* list = l->GetDisplayList();
    for (POSITION p = list->GetHeadPosition(); p;)
      if (list->GetNextObject(p)->IsBoundaryObject())
        return true;
  }
  return false;
}

int CLayerList::CountVisibleLayers() const
{
  int n = 0;
  for (POSITION pos = GetHeadPosition(); pos;)
    if (GetNextLayer(pos)->IsVisible())
      ++n;
  return n;
}

// The tail has index 0, so in a list of three the head has index 2; -1 when the item is not there.
int ListIndexFromTail(const CObList* list, const CObject* item)
{
  int index = 0;
  for (POSITION pos = list->GetTailPosition(); pos; ++index)
    if (list->GetPrev(pos) == item)
      return index;
  return -1;
}

// ---------------------------------------------------------------------------
// Insertion and removal

POSITION CLayerList::InsertLayer(POSITION position, PlotLayer* layer)
{
  // A null position appends at the tail, on top of the other layers. The block ends the write
  // scope before the pane is told, so the pane's work does not run inside it.
  POSITION at;
  {
    CModelWriteScope write;
    at = InsertAfter(position, layer);
    layer->m_pOwner = this;
  }
  if (PaneShowsThisDocument() && GetCurrentPlotDoc() == m_pDocument)
    DocumentUi().LayerInserted(layer);
  return at;
}

// The counterpart of InsertLayer: a null position puts the layer at the head, below all others.
POSITION CLayerList::InsertLayerBefore(POSITION position, PlotLayer* layer)
{
  POSITION at;
  {
    CModelWriteScope write;
    at = InsertBefore(position, layer);
    layer->m_pOwner = this;
  }
  if (PaneShowsThisDocument())
    DocumentUi().LayerInserted(layer);
  return at;
}

// Takes the layer out without deleting it, and leaves its owner pointer and the list's active and
// graticule pointers as they are; these are the caller's concern. The pane is told first, while
// the layer still has its place in the list.
void CLayerList::RemoveAt(POSITION position)
{
  PlotLayer* layer = GetLayerAt(position);
  if (PaneShowsThisDocument() && GetCurrentPlotDoc() == m_pDocument)
    DocumentUi().LayerRemoved(layer);
  CModelWriteScope write;
  CObList::RemoveAt(position);
}

void CLayerList::MoveLayer(PlotLayer* layer, PlotLayer* other, int mode)
{
  POSITION otherPos = nullptr;
  // Checked before anything is removed, so an error leaves the lists unchanged. As other must
  // differ from layer, its position stays valid when layer is taken out below.
  if (other) {
    otherPos = FindLayer(other);
    if (!otherPos || other == layer)
      InternalError(__LINE__);
  }
  // The layer may come from another list; it is taken out of the one that owns it now.
  if (CLayerList* holder = layer->m_pOwner) {
    if (POSITION pos = holder->FindLayer(layer))
      holder->RemoveAt(pos);
  }
  // Mode -1 places the layer below other, any other mode above it. Without other these become the
  // bottom and the top of the list.
  if (mode == -1)
    InsertLayerBefore(otherPos, layer);
  else
    InsertLayer(otherPos, layer);
}

bool CLayerList::MoveLayerBeforeAuto(PlotLayer* layer, PlotLayer* other)
{
  if (!layer)
    return false;
  POSITION pos = FindLayer(layer);
  if (!pos)
    InternalError(__LINE__);
  RecordUndoListPosition(layer, pos);
  RemoveAt(pos);
  // The layer lands directly after other in the list, that is above it. When other is null, the
  // layer itself or not in this list, the layer goes to the bottom.
  POSITION otherPos = other && other != layer ? FindLayer(other) : nullptr;
  if (otherPos)
    InsertLayer(otherPos, layer);
  else
    InsertLayerBefore(nullptr, layer);
  if (CPlotDoc* doc = GetCurrentPlotDoc())
    doc->SetModifiedFlag(true);
  return true;
}

int CLayerList::MoveLayersAfter(CLayerList* source, PlotLayer* anchor, bool markedOnly)
{
  POSITION anchorPos = nullptr;
  if (anchor) {
    anchorPos = FindLayer(anchor);
    if (!anchorPos)
      InternalError(__LINE__);
  }
  // The layers are collected first, because taking them out during the walk would invalidate its
  // position.
  std::vector<PlotLayer*> moving;
  for (POSITION pos = source->GetHeadPosition(); pos;) {
    PlotLayer* layer = source->GetNextLayer(pos);
    if (layer != anchor && (!markedOnly || layer->IsManagerSelected()))
      moving.push_back(layer);
  }
  // Moves on with each insertion, so the layers keep their order: a, b, c after anchor x give x,
  // a, b, c. Without an anchor the first goes to the head and the others follow it.
  POSITION after = anchorPos;
  for (PlotLayer* layer : moving) {
    POSITION pos = source->FindLayer(layer);
    RecordUndoListPosition(layer, pos);
    source->RemoveAt(pos);
    after = after ? InsertLayer(after, layer) : InsertLayerBefore(nullptr, layer);
  }
  return static_cast<int>(moving.size());
}

bool CLayerList::MoveMarkedLayers(int direction)
{
  if (CountMarkedLayers() == 0)
    return false;
  // The layer nearest the target end must move first. With B and C marked in A, B, C, D and
  // direction 1, C passes D and then B does, which gives A, D, B, C. Starting with B would give A,
  // D, C, B and reverse the pair.
  std::vector<PlotLayer*> marked;
  for (POSITION pos = direction == 1 ? GetTailPosition() : GetHeadPosition(); pos;) {
    PlotLayer* layer = direction == 1 ? GetPrevLayer(pos) : GetNextLayer(pos);
    if (layer->IsManagerSelected())
      marked.push_back(layer);
  }
  bool moved = false;
  for (PlotLayer* layer : marked) {
    POSITION pos = FindLayer(layer);
    RecordUndoListPosition(layer, pos);
    if (MoveLayerStep(layer, pos, direction))
      moved = true;
  }
  return moved;
}

bool CLayerList::MoveLayerStep(PlotLayer* layer, POSITION position, int direction)
{
  if (!position)
    InternalError(__LINE__);
  // Looks for the nearest unmarked layer in the direction of the move, passing over marked ones so
  // that a marked block stays together. Without one the block already lies at the end, and false
  // is returned with nothing changed.
  POSITION pos = position;
  PlotLayer* neighbour = nullptr;
  if (direction == 1)
    GetNext(pos);
  else
    GetPrev(pos);
  while (pos) {
    PlotLayer* l = direction == 1 ? GetNextLayer(pos) : GetPrevLayer(pos);
    if (!l->IsManagerSelected()) {
      neighbour = l;
      break;
    }
  }
  if (!neighbour)
    return false;
  // The position is void after this call, so the new place is looked up from the neighbour.
  RemoveAt(position);
  POSITION at = FindLayer(neighbour);
  if (direction == 1)
    InsertLayer(at, layer);
  else
    InsertLayerBefore(at, layer);
  return true;
}

// ---------------------------------------------------------------------------
// Creating and deleting layers

CString CLayerList::MakeNewLayerName() const
{
  // Finds the largest number after "Layer #" and adds one: "Layer #3" and "Layer #12b" give "Layer
  // #13". A name with no digits there counts as 0, and the bare prefix is ignored. Numbers are
  // limited to the int range but kept as long long, so adding one cannot overflow.
  long long largest = 0;
  bool any = false;
  for (POSITION pos = GetHeadPosition(); pos;) {
    const CString& name = GetNextLayer(pos)->GetName();
    if (name.GetLength() <= 7 || std::strncmp(name.c_str(), "Layer #", 7) != 0)
      continue;
    long long n = std::strtoll(name.c_str() + 7, nullptr, 10);
    if (n > INT_MAX)
      n = INT_MAX;
    if (n < INT_MIN)
      n = INT_MIN;
    // The flag lets the first number count even when it is negative, which a comparison with the
    // initial 0 would lose.
    if (!any || n > largest)
      largest = n;
    any = true;
  }
  if (!any)
    return CString("Layer #1");
  CString text;
  text.Format("Layer #%lld", largest + 1);
  return text;
}

PlotLayer* CLayerList::AddLayer(const char* name, bool activate)
{
  // The activation below passes the document to the user interface, so a list without one is
  // refused here.
  if (!m_pDocument)
    InternalError(__LINE__);
  if (activate && g_zoneRecordsDlg)
    DestroyModelessDialog(g_zoneRecordsDlg);
  auto* layer = new PlotLayer;
  layer->m_flags |= PLF_VISIBLE;
  layer->m_name = name && *name ? CString(name) : MakeNewLayerName();
  InsertLayer(nullptr, layer);
  if (activate) {
    CDocumentUi& ui = DocumentUi();
    // The order matters: the handles are hidden and the old layer's objects deselected while that
    // layer is still active, and the object manager is detached before the change and attached
    // again after it.
    ui.ShowSelectionHandles(m_pDocument, false);
    if (m_pActiveLayer)
      DeselectObjects(m_pActiveLayer->GetDisplayList());
    ui.ObjectManagerDetach(m_pDocument);
    SetActiveLayer(layer);
    ui.ObjectManagerAttach(m_pDocument);
    ui.PanesFollowNewActiveLayer(m_pDocument);
    ui.PropertyInspectorRefresh(m_pDocument);
    ui.StatusSelectionCount(m_pDocument);
    ui.ShowSelectionHandles(m_pDocument, true);
  }
  RecordUndoLayerInsertion(layer);
  return layer;
}

// Returns the layer above the removed one, or the one below when it was on top; null means that
// nothing was removed.
PlotLayer* CLayerList::RemoveLayer(PlotLayer* layer)
{
  POSITION pos = FindLayer(layer);
  if (!pos)
    return nullptr;
  // The list keeps at least one layer: removing the only one is refused
  // before anything changes.
  if (GetCount() < 2)
    return nullptr;
  RECT area;
  // The area to redraw is worked out now, while the layer is still in the list. For prism and
  // cartogram layers the extent is not relied on, and the whole view is redrawn.
  bool whole = layer->GetMapType() == MAP_PRISM || layer->GetMapType() == MAP_CARTOGRAM;
  layer->ComputeBounds(true, true, true, true);
  area = layer->GetExtent();
  if (layer == m_pGraticuleLayer)
    AddGraticuleExtent(m_pDocument, &area);

  // The neighbour has to be found before the removal, which makes pos invalid.
  POSITION next = pos;
  GetNext(next);
  PlotLayer* neighbour = next ? GetLayerAt(next) : nullptr;
  if (!neighbour) {
    POSITION prev = pos;
    GetPrev(prev);
    neighbour = prev ? GetLayerAt(prev) : nullptr;
  }
  CPlotDoc* doc = m_pDocument;
  DocumentUi().ShowSelectionHandles(doc, false);
  DeselectObjects(layer->GetDisplayList());
  UndoableRemoveLayer(layer, pos);
  DocumentUi().ShowSelectionHandles(doc, true);

  if (doc) {
    DocumentUi().RefreshLegends(doc);
    // A null rectangle invalidates everything, so an empty extent also leads to a full redraw.
    doc->InvalidateViews(whole || IsRectEmpty(&area) ? nullptr : &area);
    DocumentUi().StatusSelectionCount(doc);
    doc->SetModifiedFlag(true);
  }
  return neighbour;
}

PlotLayer* CLayerList::DeleteMarkedLayers()
{
  std::vector<PlotLayer*> marked;
  for (POSITION pos = GetHeadPosition(); pos;) {
    PlotLayer* layer = GetNextLayer(pos);
    if (layer->IsManagerSelected())
      marked.push_back(layer);
  }
  if (marked.empty())
    return nullptr;
  // Refused as a whole instead of sparing one layer. Without a user present no message is shown,
  // but the answer is still null.
  if (static_cast<intptr_t>(marked.size()) >= GetCount()) {
    if (!g_nonInteractive)
      DocumentUi().StopMessage("The document must contain at least one layer.");
    return nullptr;
  }
  // All questions are asked before the first removal, so cancelling any of them leaves every layer
  // in place. Layers without objects are not asked about.
  for (PlotLayer* layer : marked)
    if (layer->GetDisplayList()->GetCount() > 0 && AskOkCancel(5129) != 1)
      return nullptr;
  PlotLayer* neighbour = nullptr;
  {
    CurrentDocScope scope(m_pDocument, nullptr);
    // A neighbour may itself be marked and go next, so the last one counts. With A and B marked in
    // A, B, C it is first B and then C, which stays.
    for (PlotLayer* layer : marked)
      if (PlotLayer* n = RemoveLayer(layer))
        neighbour = n;
  }
  if (neighbour)
    DocumentUi().LayerUpdatedAfterDelete(neighbour);
  if (m_pDocument) {
    // The insets hold plain pointers to layers. They are recorded for undo before SyncLayers drops
    // the references to the removed ones.
    RecordUndoInsets(&m_pDocument->m_insets);
    m_pDocument->m_insets.SyncLayers(this);
  }
  return neighbour;
}

// ---------------------------------------------------------------------------
// Layer manager support

int CLayerList::CountManagerRows() const
{
  // A layer takes one row, and an expanded one adds its boundary files plus three, with at least
  // one file row: two files give 1 + 5 = 6 rows, none gives 1 + 4 = 5. GetManagerRowItems must
  // count the same way.
  int rows = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    PlotLayer* layer = GetNextLayer(pos);
    ++rows;
    if (layer->IsManagerExpanded()) {
      int files = static_cast<int>(layer->m_boundaryFiles.GetSize());
      rows += files > 0 ? files + 3 : 4;
    }
  }
  return rows;
}

bool CLayerList::GetManagerRowItems(int first, int count, ManagerRow* out) const
{
  if (first < 0)
    InternalError(__LINE__);
  if (count == 0)
    return true;
  // Numbers the rows from the topmost layer down and copies those from first on; detail 0 is the
  // layer's own row. With an expanded top layer of two files (rows 0 to 5) above a collapsed one,
  // first 4 and count 3 give details 4 and 5 of the top layer and detail 0 of the next. The array
  // must hold count entries, and false means that the rows ran out.
  int row = 0;
  int filled = 0;
  for (POSITION pos = GetTailPosition(); pos && filled < count;) {
    PlotLayer* layer = GetPrevLayer(pos);
    int details = 0;
    if (layer->IsManagerExpanded()) {
      int files = static_cast<int>(layer->m_boundaryFiles.GetSize());
      details = files > 0 ? files + 3 : 4;
    }
    for (int d = 0; d <= details && filled < count; ++d, ++row)
      if (row >= first)
        out[filled++] = {layer, d};
  }
  return filled == count;
}

int CLayerList::CountMarkedLayers() const
{
  int n = 0;
  for (POSITION pos = GetHeadPosition(); pos;)
    if (GetNextLayer(pos)->IsManagerSelected())
      ++n;
  return n;
}

PlotLayer* CLayerList::FirstMarkedLayer() const
{
  // Walks from the tail, so the first marked layer is the topmost one, as in the manager's rows.
  for (POSITION pos = GetTailPosition(); pos;) {
    PlotLayer* layer = GetPrevLayer(pos);
    if (layer->IsManagerSelected())
      return layer;
  }
  return nullptr;
}

void CLayerList::MarkAllLayers(bool mark)
{
  for (POSITION pos = GetHeadPosition(); pos;)
    GetNextLayer(pos)->SetManagerSelected(mark);
}

void CLayerList::MarkLayerRange(PlotLayer* a, PlotLayer* b)
{
  if (!a || !b)
    InternalError(__LINE__);
  // The two ends may come in either order: the first one met opens the range and the second closes
  // it, both included. Layers outside keep the mark they had.
  bool inside = false;
  for (POSITION pos = GetHeadPosition(); pos;) {
    PlotLayer* layer = GetNextLayer(pos);
    bool edge = layer == a || layer == b;
    if (edge && !inside) {
      inside = true;
      layer->SetManagerSelected(true);
      if (a == b)
        return;
      continue;
    }
    if (inside) {
      layer->SetManagerSelected(true);
      if (edge)
        return;
    }
  }
}

bool CLayerList::LockLayers(bool lock, bool markedOnly)
{
  bool changed = false;
  for (POSITION pos = GetHeadPosition(); pos;) {
    PlotLayer* layer = GetNextLayer(pos);
    if (markedOnly && !layer->IsManagerSelected())
      continue;
    if (layer->SetLocked(lock, false))
      changed = true;
  }
  // The panes are refreshed and the document marked as modified once, after the loop, and only
  // when some layer really changed its state.
  if (changed && m_pDocument) {
    DocumentUi().LayerTreeChanged(m_pDocument);
    DocumentUi().PropertyInspectorRefresh(m_pDocument);
    m_pDocument->SetModifiedFlag(true);
  }
  return changed;
}

bool CLayerList::ChangeVisibility(int mode, bool markedOnly)
{
  bool changed = false;
  RECT area;
  RectSetEmpty(&area);
  for (POSITION pos = GetHeadPosition(); pos;) {
    PlotLayer* layer = GetNextLayer(pos);
    if (markedOnly && !layer->IsManagerSelected())
      continue;
    // Mode 2 turns each layer's own state round, 1 shows and any other value hides. Layers already
    // in the wanted state are skipped and add nothing to the area to redraw.
    bool show = mode == 2 ? !layer->IsVisible() : mode == 1;
    if (!layer->SetVisible(show, false))
      continue;
    changed = true;
    // The bounds are computed after the switch and from a fresh extent, so that the area does not
    // rest on a stored one.
    layer->GetDisplayList()->MarkExtentStale();
    layer->ComputeBounds(true, true, true, true);
    if (!IsRectEmpty(&layer->GetExtent()))
      RectUnion(&area, &layer->GetExtent());
    if (layer == m_pGraticuleLayer)
      AddGraticuleExtent(m_pDocument, &area);
  }
  if (changed && m_pDocument) {
    m_pDocument->InvalidateViews(IsRectEmpty(&area) ? nullptr : &area);
    DocumentUi().RefreshLegends(m_pDocument);
    m_pDocument->SetModifiedFlag(true);
  }
  return changed;
}

bool CLayerList::ShowLayers(bool show, bool markedOnly) { return ChangeVisibility(show ? 1 : 0, markedOnly); }

bool CLayerList::ToggleLayersVisible(bool markedOnly) { return ChangeVisibility(2, markedOnly); }

// ---------------------------------------------------------------------------
// Copying and moving objects between layers

bool CopyOrMoveObjectsToLayerAuto(PlotLayer* target, bool move)
{
  // Works on the selection of the current document's active layer; a null target asks for a new
  // layer. The refusals come before the undo scope is opened, so they leave no transaction behind.
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  PlotLayer* active = doc->GetActiveLayer();
  if (!active)
    return false;
  if (target && target->WarnIfLocked())
    return false;
  CUndoScope undo(move ? 7336 : 7337);
  PlotLayer* newLayer = nullptr;
  if (!target) {
    // Not activated, because the active layer has to remain the source of the selection.
    newLayer = doc->m_layers.AddLayer(nullptr, false);
    target = newLayer;
  }
  DisplayObject* legendBefore = target->m_pLegend;
  if (!active->CopySelectionTo(target)) {
    // The target is left as it was: a layer made for the copy goes again.
    if (newLayer)
      UndoableRemoveLayer(newLayer, nullptr);
    undo.End(false);
    return false;
  }
  // A move is a copy followed by deleting the originals, so a failed copy above has not cost the
  // source any object.
  if (move) {
    RECT dirty;
    RectSetEmpty(&dirty);
    bool boundary = false;
    bool value = false;
    DeleteSelectedInList(active->GetDisplayList(), active, &dirty, true, false, &boundary, &value);
  }
  if (target->m_pLegend != legendBefore)
    DocumentUi().RefreshLegends(doc);
  doc->InvalidateViews(nullptr);
  doc->SetModifiedFlag(true);
  undo.End(true);
  return true;
}
