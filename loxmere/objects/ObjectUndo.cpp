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

// The object's position in its list (looked up when null); an object in no
// list, or not found, is the internal error.
POSITION PositionOf(DisplayObject* obj, POSITION position)
{
  if (!obj->m_pList)
    InternalError(__LINE__);
  if (!position)
    position = obj->m_pList->FindObject(obj);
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
