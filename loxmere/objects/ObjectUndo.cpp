#include "objects/ObjectUndo.h"

#include <cstring>

#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "core/Messages.h"

namespace {

[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt(__FILE__, line); }

struct RectData {
  DisplayObject* obj;
  RECT rect;
};
struct FlagsData {
  DisplayObject* obj;
  BYTE flags;
};
struct PlaceData {
  CDisplayList* list;
  DisplayObject* follower;
};

// Puts an object before the follower in the list, or at the end.
void PlaceBefore(CDisplayList* list, DisplayObject* obj, DisplayObject* follower)
{
  if (follower && follower->m_pList == list)
    list->MoveObjectTo(obj, nullptr, follower, -1);
  else
    list->MoveObjectTo(obj, nullptr, nullptr, 1);
}

// An object stands once in its list: the walk goes from both ends at once,
// so an object near either end (the newest, which undo takes out first) is
// found in a few steps however long the list.
POSITION FindFromBothEnds(const CDisplayList* list, const DisplayObject* obj)
{
  POSITION front = list->GetHeadPosition(), back = list->GetTailPosition();
  while (front && back) {
    if (list->GetObjectAt(front) == obj) return front;
    if (list->GetObjectAt(back) == obj) return back;
    if (front == back) break;
    list->GetNext(front);
    if (front == back) break;  // the two met: every node was looked at
    list->GetPrev(back);
  }
  return nullptr;
}

// The object's position in its list (looked up when null); an object in no
// list, or not found, is the internal error.
POSITION PositionOf(DisplayObject* obj, POSITION position)
{
  if (!obj->m_pList)
    InternalError(__LINE__);
  if (!position)
    position = FindFromBothEnds(obj->m_pList, obj);
  if (!position)
    InternalError(__LINE__);
  return position;
}

DisplayObject* FollowerOf(CDisplayList* list, POSITION pos)
{
  list->GetNext(pos);
  return pos ? list->GetObjectAt(pos) : nullptr;
}

bool ReplayRect(const UndoEntry&, BYTE* data, UndoRefreshFlags&)
{
  auto d = LoadUndoData<RectData>(data);
  if (!RecordUndoObjectRect(d.obj))
    return false;
  d.obj->m_bounds = d.rect;
  d.obj->MarkExtentStale();
  if (d.obj->IsSelected())
    d.obj->MarkSelectionStale();
  return true;
}

bool ReplayFlags(const UndoEntry&, BYTE* data, UndoRefreshFlags&)
{
  auto d = LoadUndoData<FlagsData>(data);
  if (!RecordUndoObjectFlags(d.obj))
    return false;
  d.obj->m_flags = d.flags;
  d.obj->MarkSelectionStale();
  d.obj->MarkExtentStale();
  return true;
}

bool ReplayRemoval(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  auto* obj = static_cast<DisplayObject*>(e.target);
  auto d = LoadUndoData<PlaceData>(data);
  if (!RecordUndoObjectInsertion(obj))
    return false;
  obj->Notify(8, 0, nullptr);
  PlaceBefore(d.list, obj, d.follower);
  return true;
}

bool ReplayInsertion(const UndoEntry& e, BYTE*, UndoRefreshFlags&)
{
  // Re-records the removal itself; a removal that could not be journaled
  // has deleted the object, which cannot happen here (recording is on).
  if (!CanRecordUndo())
    return false;
  return UndoableRemoveObject(static_cast<DisplayObject*>(e.target), nullptr);
}

bool ReplayOrder(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  auto* obj = static_cast<DisplayObject*>(e.target);
  auto d = LoadUndoData<PlaceData>(data);
  if (!RecordUndoObjectOrder(obj, nullptr))
    return false;
  PlaceBefore(d.list, obj, d.follower);
  return true;
}


struct RunInsertData {
  CDisplayList* list;
  int count;
};
struct RunRemoveData {
  CDisplayList* list;
  DisplayObject* follower;
  int count;
};

// Whether the count objects from first on keep their ID labels to
// themselves: every label of a member is one of the two members after it,
// and every linked label's owner one of the two before it. Such a run can
// leave its list and come back whole with its links as they are, and its
// holding list frees each label before its owner. The list ending before
// count objects is the internal error.
bool KeepsItsLabels(const CDisplayList* list, POSITION first, int count)
{
  DisplayObject* before[2] = {nullptr, nullptr};  // the member before, and the one before that
  struct Due {
    const DL_Text* label;
    int by;
  };
  Due due[6];  // the labels of the last three members at most
  int dues = 0;
  POSITION pos = first;
  for (int i = 0; i < count; ++i) {
    if (!pos)
      InternalError(__LINE__);
    DisplayObject* obj = list->GetNextObject(pos);
    for (int k = 0; k < dues;)
      if (due[k].label == obj)
        due[k] = due[--dues];
      else if (due[k].by <= i)
        return false;
      else
        ++k;
    if (obj->IsIDLabel())
      if (DisplayObject* owner = static_cast<DL_Text*>(obj)->m_pOwner)
        if (owner != before[0] && owner != before[1])
          return false;
    for (const DL_Text* label : {obj->GetPIDLabel(), obj->GetSIDLabel()})
      if (label)
        due[dues++] = {label, i + 3};
    before[1] = before[0];
    before[0] = obj;
  }
  return dues == 0;
}

// Moves the count objects from first on out of their list to the end of
// the holding list, recorded as one entry.
bool RemoveRunMembers(CDisplayList* list, POSITION first, int count)
{
  UndoTransaction* t = GetOpenUndoTransaction();
  if (!t->holdingObjects)
    t->holdingObjects = new CDisplayList(DLO_NONE, nullptr);
  auto* holding = static_cast<CDisplayList*>(t->holdingObjects);
  DisplayObject* head = list->GetObjectAt(first);
  POSITION pos = first;
  {
    CModelWriteScope write;
    for (int i = 0; i < count; ++i) {
      POSITION at = pos;
      DisplayObject* obj = list->GetNextObject(pos);
      obj->Notify(7, 0, nullptr);
      list->OnRemovePosition(at);
      list->RemoveAt(at, obj);
      holding->InsertAfter(nullptr, obj);
    }
    list->MarkStale();
    holding->MarkStale();
  }
  RunRemoveData d{list, pos ? list->GetObjectAt(pos) : nullptr, count};
  // A few bytes: there is room when the journal can record at all (checked
  // by the caller).
  return AddUndoEntry(UNDO_REMOVE_RUN, head, &d, sizeof d);
}

bool ReplayRunInsertion(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  if (!CanRecordUndo())
    return false;
  auto d = LoadUndoData<RunInsertData>(data);
  auto* first = static_cast<DisplayObject*>(e.target);
  if (first->m_pList != d.list)
    InternalError(__LINE__);
  POSITION at = PositionOf(first, nullptr);
  if (!KeepsItsLabels(d.list, at, d.count))
    InternalError(__LINE__);
  return RemoveRunMembers(d.list, at, d.count);
}

bool ReplayRunRemoval(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  auto d = LoadUndoData<RunRemoveData>(data);
  auto* first = static_cast<DisplayObject*>(e.target);
  CDisplayList* holding = first->m_pList;
  if (!holding)
    InternalError(__LINE__);
  POSITION pos = PositionOf(first, nullptr);
  if (!KeepsItsLabels(holding, pos, d.count))
    InternalError(__LINE__);
  RunInsertData back{d.list, d.count};
  if (!AddUndoEntry(UNDO_INSERT_RUN, first, &back, sizeof back))
    return false;
  CModelWriteScope write;
  POSITION before = d.follower && d.follower->m_pList == d.list ? d.list->FindObject(d.follower) : nullptr;
  for (int i = 0; i < d.count; ++i) {
    POSITION at = pos;
    DisplayObject* obj = holding->GetNextObject(pos);
    holding->OnRemovePosition(at);
    holding->RemoveAt(at, obj);
    if (before)
      d.list->InsertBefore(before, obj);
    else
      d.list->InsertAfter(nullptr, obj);
    obj->Notify(8, 0, nullptr);
  }
  d.list->MarkStale();
  holding->MarkStale();
  return true;
}

struct Registration {
  Registration()
  {
    RegisterUndoEntryKind(UNDO_OBJECT_RECT, ReplayRect, nullptr);
    RegisterUndoEntryKind(UNDO_OBJECT_FLAGS, ReplayFlags, nullptr);
    RegisterUndoEntryKind(UNDO_REMOVE_OBJECT, ReplayRemoval, nullptr);
    RegisterUndoEntryKind(UNDO_REMOVE_BOUNDARY, ReplayRemoval, nullptr);
    RegisterUndoEntryKind(UNDO_INSERT_OBJECT, ReplayInsertion, nullptr);
    RegisterUndoEntryKind(UNDO_INSERT_BOUNDARY, ReplayInsertion, nullptr);
    RegisterUndoEntryKind(UNDO_OBJECT_ORDER, ReplayOrder, nullptr);
    RegisterUndoEntryKind(UNDO_INSERT_RUN, ReplayRunInsertion, nullptr);
    RegisterUndoEntryKind(UNDO_REMOVE_RUN, ReplayRunRemoval, nullptr);
  }
} g_registration;

}  // namespace

bool RecordUndoObjectRect(DisplayObject* obj)
{
  RectData d{obj, obj->m_bounds};
  return AddUndoEntry(UNDO_OBJECT_RECT, nullptr, &d, sizeof d);
}

bool RecordUndoObjectFlags(DisplayObject* obj)
{
  FlagsData d{obj, obj->m_flags};
  return AddUndoEntry(UNDO_OBJECT_FLAGS, nullptr, &d, sizeof d);
}

bool RecordUndoTransform(DisplayObject* obj)
{
  if (!obj->m_pTransform)
    return false;
  return RecordUndoBytes(obj->m_pTransform, static_cast<int>(sizeof(CAffine2D)));
}

void AppendRecorded(CDisplayList* target, DisplayObject* obj)
{
  if (!target)
    return;
  target->InsertAfter(nullptr, obj);
  RecordUndoObjectInsertion(obj);
}

bool RecordUndoObjectInsertion(DisplayObject* obj)
{
  return AddUndoEntry(obj->IsBoundaryObject() ? UNDO_INSERT_BOUNDARY : UNDO_INSERT_OBJECT, obj,
                      nullptr, 0);
}

bool RecordUndoObjectOrder(DisplayObject* obj, POSITION position)
{
  CDisplayList* list = obj->m_pList;
  position = PositionOf(obj, position);
  PlaceData d{list, FollowerOf(list, position)};
  return AddUndoEntry(UNDO_OBJECT_ORDER, obj, &d, sizeof d);
}

bool RecordUndoListOrder(CDisplayList* list, bool selectedOnly)
{
  if (!CanRecordUndo())
    return false;
  bool all = true;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    POSITION at = pos;
    DisplayObject* obj = list->GetNextObject(pos);
    if (!selectedOnly || obj->IsSelected())
      all = RecordUndoObjectOrder(obj, at) && all;
  }
  return all;
}

bool UndoableRemoveObject(DisplayObject* obj, POSITION position)
{
  CDisplayList* list = obj->m_pList;
  position = PositionOf(obj, position);
  list->OnRemovePosition(position);
  DL_Text* pid = obj->GetPIDLabel();
  DL_Text* sid = obj->GetSIDLabel();
  if (obj->IsIDLabel()) {
    auto* label = static_cast<DL_Text*>(obj);
    if (DisplayObject* owner = label->m_pOwner) {
      DL_Text** slot = obj->m_kind == DOK_PID ? owner->PIDLabelRef() : owner->SIDLabelRef();
      if (slot && *slot == label) {
        RecordUndoValue(slot);
        *slot = nullptr;
      }
      RecordUndoValue(&label->m_pOwner);
      label->m_pOwner = nullptr;
    }
  }
  for (DL_Text* label : {pid, sid}) {
    if (!label || !label->m_pList)
      continue;
    CDisplayList* labelList = label->m_pList;
    POSITION at = labelList == list ? labelList->Find(label, position) : nullptr;
    if (!at)
      at = labelList->Find(label);
    UndoableRemoveObject(label, at);
  }
  if (!CanRecordUndo()) {
    CModelWriteScope write;
    list->RemoveAt(position, obj);
    list->MarkStale();
    obj->m_pList = nullptr;
    DeleteDisplayObject(obj);
    return false;
  }
  UndoTransaction* t = GetOpenUndoTransaction();
  if (!t->holdingObjects)
    t->holdingObjects = new CDisplayList(DLO_NONE, nullptr);
  auto* holding = static_cast<CDisplayList*>(t->holdingObjects);
  obj->Notify(7, 0, nullptr);
  PlaceData d{list, FollowerOf(list, position)};
  holding->MoveObjectTo(obj, position, nullptr, 1);
  if (!AddUndoEntry(obj->IsBoundaryObject() ? UNDO_REMOVE_BOUNDARY : UNDO_REMOVE_OBJECT, obj, &d,
                    sizeof d)) {
    DeleteDisplayObject(obj);
    list->MarkSelectionStale();
    return false;
  }
  list->MarkSelectionStale();
  return true;
}

bool RecordUndoRunInsertion(CDisplayList* list, POSITION first, int count)
{
  if (!list || count <= 0 || !CanRecordUndo())
    return false;
  if (!KeepsItsLabels(list, first, count)) {
    bool all = true;
    POSITION pos = first;
    for (int i = 0; i < count && pos; ++i)
      all = RecordUndoObjectInsertion(list->GetNextObject(pos)) && all;
    return all;
  }
  RunInsertData d{list, count};
  return AddUndoEntry(UNDO_INSERT_RUN, list->GetObjectAt(first), &d, sizeof d);
}

bool UndoableRemoveRun(CDisplayList* list, POSITION first, int count)
{
  if (!list || count <= 0 || !CanRecordUndo() || !KeepsItsLabels(list, first, count))
    return false;
  const bool recorded = RemoveRunMembers(list, first, count);
  list->MarkSelectionStale();
  return recorded;
}
