// The recorders of the undo journal that need nothing but memory: raw bytes,
// heap blocks, strings, callbacks, objects deleted through their virtual
// destructor, and the markers that steer the refresh pass. The recorders of
// display objects are in objects/ObjectUndo.h.
//
// Every recorder returns true when its entry was recorded, false when
// nothing was recorded (no transaction open, recording suspended, the
// transaction failed). For the plain recorders false only means the change
// is not journaled. The "Undoable" recorders then do the final action
// themselves (free, delete).
#pragma once

#include "base/Undo.h"

class CString;

// Kind 1: a copy of length bytes at address.
bool RecordUndoBytes(void* address, int length);
template <class T>
bool RecordUndoValue(T* address) { return RecordUndoBytes(address, static_cast<int>(sizeof(T))); }

// Kind 2. The journal takes the block of *slot (recorded: the slot keeps its
// value for the caller to overwrite; not recorded: the block is freed and
// the slot nulled). Blocks are malloc blocks.
bool UndoableFree(void** slot);
template <class T>
bool UndoableFree(T** slot) { return UndoableFree(reinterpret_cast<void**>(slot)); }
// Kind 2 with a duplicate of the block (its allocated size); a block that
// cannot be copied reports 5001 and marks the transaction failed.
bool RecordUndoHeapBlock(void** slot);
template <class T>
bool RecordUndoHeapBlock(T** slot) { return RecordUndoHeapBlock(reinterpret_cast<void**>(slot)); }

// A copy of a malloc block of the same allocated size (null for null); an
// exhausted heap throws the class library's memory exception, as the other
// block helpers do.
void* DuplicateBlock(const void* block);

// Kind 9: the text of a string.
bool RecordUndoString(CString* text);

// Kind 10: room for a callback and length data bytes that the caller fills.
// The callback gets code 1 to replay (it restores and records its own
// inverse; false when it could not re-record) and code 2 to release.
using UndoCallback = bool (*)(int code, void* target, void* data);
void* RecordUndoCallback(void* target, int length, UndoCallback callback);

// Kind 18: the word at address (4 bytes, or a pointer slot of 8), and on
// replay the panes are told about the active layer and the redraw flag set.
bool RecordUndoWordAndRedraw(void* address, int length = 4);
template <class T>
bool RecordUndoPointerAndRedraw(T** slot) { return RecordUndoWordAndRedraw(slot, static_cast<int>(sizeof(T*))); }

// Kind 23: the object of *slot is deleted through its virtual destructor
// when the entry is released (recorded) or at once (not recorded: slot
// nulled).
bool UndoableDeleteObjectRaw(void** slot, void (*deleter)(void*));
template <class T>
bool UndoableDeleteObject(T** slot)
{
  return UndoableDeleteObjectRaw(reinterpret_cast<void**>(slot),
                                 [](void* p) { delete static_cast<T*>(p); });
}

// Markers (no data): kinds 19, 20, 21, 28, 29, 30, 31, 33, 36, 39.
bool RecordUndoPaneMarker();
bool RecordUndoRedrawMarker();
bool RecordUndoGraticuleMarker();
bool RecordUndoTerritoryPaneMarker();
bool RecordUndoTerritoryMarker();
bool RecordUndoGradientMarker();
bool RecordUndoCartogramMarker();
bool RecordUndoVectorMarker();
bool RecordUndoInsetMarker();
bool RecordUndoRebuildFlagMarker();
