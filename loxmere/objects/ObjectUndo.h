// The undo recorders of display objects: bounds, flags, transforms, order,
// insertion and removal (kinds 3, 5, 6, 7, 11, 37, 38 of the journal). They
// live with the display objects because they move objects between lists;
// the journal core (base/Undo.h) knows objects only as the owned holding
// list of a transaction.
#pragma once

#include "afx/Collections.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"

class DisplayObject;
class CDisplayList;

bool RecordUndoObjectRect(DisplayObject* obj);
bool RecordUndoObjectFlags(DisplayObject* obj);
// The object's transform (kind 1 over its six values).
bool RecordUndoTransform(DisplayObject* obj);
// Kind 6 (38 for a boundary object): undone by removing the object again.
bool RecordUndoObjectInsertion(DisplayObject* obj);
// The count objects from first on in list, inserted by the caller, as one
// entry (kind 40): undone by taking the run out whole. A run is journaled
// whole only when it keeps its ID labels to itself (each label right after
// its owner, within the run); otherwise each object gets its own entry.
bool RecordUndoRunInsertion(CDisplayList* list, POSITION first, int count);
// Removes the count objects from first on in list into the open
// transaction's holding list as one entry (kind 41), on the same condition.
// False, with nothing changed, when the run does not keep its labels to
// itself or nothing can be recorded (the caller then removes its objects one
// by one).
bool UndoableRemoveRun(CDisplayList* list, POSITION first, int count);
// Appends a new object (a clone) to the list and records the insertion;
// nothing without a list.
void AppendRecorded(CDisplayList* target, DisplayObject* obj);
// Kind 7: the object's place in its list (position null: looked up).
bool RecordUndoObjectOrder(DisplayObject* obj, POSITION position);
bool RecordUndoListOrder(CDisplayList* list, bool selectedOnly);
// Removes an object with its ID labels into the open transaction's holding
// list (kind 5, 37 for a boundary object). Not recorded: the object is
// deleted and the result is false.
bool UndoableRemoveObject(DisplayObject* obj, POSITION position);
