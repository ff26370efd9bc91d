/*
 * Supplies the basic kinds of journal entry: raw bytes, heap blocks, strings, callbacks, owned
 * object pointers and markers without data. The recorders append an entry to the open transaction,
 * and RegisterBaseUndoKinds ties each kind to the function that replays it and, where an entry
 * owns something outside the pool, to one that releases it. Replay generally records the present
 * state first and overwrites it only when that succeeded, which is how an undo builds its own
 * redo. Pointers in the pool are copied out with memcpy because pool data need not be aligned.
 */
#include "base/UndoEntries.h"
#include "base/UndoRestoreLock.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "afx/CString.h"
#include "afx/Exceptions.h"
#include "core/Messages.h"

namespace {

[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt(__FILE__, line); }

struct BlockData {
  void* block;
};

struct DeleteData {
  void* object;
  void (*deleter)(void*);
};

bool AddMarker(int kind) { return AddUndoEntry(kind, nullptr, nullptr, 0); }

// Both stay null until SetUndoRestoreLock is called; until then a restore scope does nothing.
void (*g_restoreLock)() = nullptr;
void (*g_restoreUnlock)() = nullptr;

// Held while a recorded state is written back.
using RestoreScope = CUndoRestoreScope;

bool ReplayBytes(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  // the state now is read for the inverse under the same lock
  RestoreScope restore;
  if (!RecordUndoBytes(e.target, e.length))
    return false;
  std::memcpy(e.target, data, static_cast<size_t>(e.length));
  return true;
}

// Re-recording a block entry takes over the block the slot holds now: the
// slot is given the recorded block right after.
bool ReplayBlock(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  void** slot = static_cast<void**>(e.target);
  BlockData now{*slot};
  BlockData was;
  std::memcpy(&was, data, sizeof was);
  if (!AddUndoEntry(UNDO_BLOCK, slot, &now, sizeof now))
    return false;
  RestoreScope restore;
  *slot = was.block;
  return true;
}

// After a replay the entry's data still hold the pointer that now sits in the slot, so releasing a
// replayed entry would free the live block. A null block is harmless to free.
void ReleaseBlock(const UndoEntry&, BYTE* data)
{
  BlockData was;
  std::memcpy(&was, data, sizeof was);
  std::free(was.block);
}

bool ReplayString(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  CString* s = static_cast<CString*>(e.target);
  std::string text;
  // The recorded length counts the terminator: "abc" was stored as 4 bytes and gives 3 characters
  // here, while length 1 is the empty string.
  if (e.length > 1)
    text.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(e.length - 1));
  if (!RecordUndoString(s))
    return false;
  *s = text.c_str();
  return true;
}

// The callback gets code 1 to replay and code 2 to release. Nothing is re-recorded here, so the
// callback has to record the inverse itself and return false if it could not.
bool ReplayCallback(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  UndoCallback cb;
  std::memcpy(&cb, data, sizeof cb);
  return cb(1, e.target, data + sizeof cb);
}

void ReleaseCallback(const UndoEntry& e, BYTE* data)
{
  UndoCallback cb;
  std::memcpy(&cb, data, sizeof cb);
  cb(2, e.target, data + sizeof cb);
}

CUndoDocument* CurrentDoc() { return GetCurrentUndoDocument(); }

bool ReplayWord(const UndoEntry& e, BYTE* data, UndoRefreshFlags& flags)
{
  if (!RecordUndoWordAndRedraw(e.target, e.length))
    return false;
  std::memcpy(e.target, data, static_cast<size_t>(e.length));
  // The hook runs after the value is written back, so that the panes are refreshed from the
  // restored state.
  if (CUndoDocument* doc = CurrentDoc())
    doc->OnUndoPaneMarker();
  flags.redraw = true;
  return true;
}

bool ReplayPaneMarker(const UndoEntry&, BYTE*, UndoRefreshFlags&)
{
  if (!RecordUndoPaneMarker())
    return false;
  if (CUndoDocument* doc = CurrentDoc())
    doc->OnUndoPaneMarker();
  return true;
}

// The redraw marker is recorded again once, at the end of the refresh pass.
bool ReplayRedrawMarker(const UndoEntry&, BYTE*, UndoRefreshFlags& flags)
{
  if (CUndoDocument* doc = CurrentDoc())
    doc->OnUndoRedrawMarker();
  flags.redraw = true;
  return true;
}

bool ReplayInsetMarker(const UndoEntry&, BYTE*, UndoRefreshFlags&)
{
  if (!RecordUndoInsetMarker())
    return false;
  if (CUndoDocument* doc = CurrentDoc())
    doc->OnUndoInsetMarker();
  return true;
}

// Shared by the markers that only request a refresh. Replaying several markers of one kind sets
// the same flag again, so the refresh pass still sees a single request.
template <int Kind, bool UndoRefreshFlags::*Flag>
bool ReplayFlagMarker(const UndoEntry&, BYTE*, UndoRefreshFlags& flags)
{
  if (!AddMarker(Kind))
    return false;
  flags.*Flag = true;
  return true;
}

bool ReplayDeleteObject(const UndoEntry& e, BYTE* data, UndoRefreshFlags&)
{
  void** slot = static_cast<void**>(e.target);
  DeleteData was;
  std::memcpy(&was, data, sizeof was);
  // The deleter is carried over to the inverse entry, so it must suit whichever object the slot
  // holds at replay, not just the one first recorded.
  DeleteData now{*slot, was.deleter};
  if (!AddUndoEntry(UNDO_DELETE_OBJECT, slot, &now, sizeof now))
    return false;
  *slot = was.object;
  return true;
}

void ReleaseDeleteObject(const UndoEntry&, BYTE* data)
{
  DeleteData was;
  std::memcpy(&was, data, sizeof was);
  if (was.object)
    was.deleter(was.object);
}

}  // namespace

void RegisterBaseUndoKinds()
{
  RegisterUndoEntryKind(UNDO_BYTES, ReplayBytes, nullptr);
  RegisterUndoEntryKind(UNDO_BLOCK, ReplayBlock, ReleaseBlock);
  RegisterUndoEntryKind(UNDO_STRING, ReplayString, nullptr);
  RegisterUndoEntryKind(UNDO_CALLBACK, ReplayCallback, ReleaseCallback);
  RegisterUndoEntryKind(UNDO_WORD_REDRAW, ReplayWord, nullptr);
  RegisterUndoEntryKind(UNDO_PANE_MARKER, ReplayPaneMarker, nullptr);
  RegisterUndoEntryKind(UNDO_REDRAW_MARKER, ReplayRedrawMarker, nullptr);
  RegisterUndoEntryKind(UNDO_GRATICULE_MARKER,
                        ReplayFlagMarker<UNDO_GRATICULE_MARKER, &UndoRefreshFlags::graticule>, nullptr);
  RegisterUndoEntryKind(UNDO_DELETE_OBJECT, ReplayDeleteObject, ReleaseDeleteObject);
  RegisterUndoEntryKind(UNDO_TERRITORY_PANE_MARKER,
                        ReplayFlagMarker<UNDO_TERRITORY_PANE_MARKER, &UndoRefreshFlags::territoryPane>,
                        nullptr);
  RegisterUndoEntryKind(UNDO_TERRITORY_MARKER,
                        ReplayFlagMarker<UNDO_TERRITORY_MARKER, &UndoRefreshFlags::territory>, nullptr);
  RegisterUndoEntryKind(UNDO_GRADIENT_MARKER,
                        ReplayFlagMarker<UNDO_GRADIENT_MARKER, &UndoRefreshFlags::gradient>, nullptr);
  RegisterUndoEntryKind(UNDO_CARTOGRAM_MARKER,
                        ReplayFlagMarker<UNDO_CARTOGRAM_MARKER, &UndoRefreshFlags::cartogram>, nullptr);
  RegisterUndoEntryKind(UNDO_VECTOR_MARKER,
                        ReplayFlagMarker<UNDO_VECTOR_MARKER, &UndoRefreshFlags::vector>, nullptr);
  RegisterUndoEntryKind(UNDO_INSET_MARKER, ReplayInsetMarker, nullptr);
  RegisterUndoEntryKind(UNDO_REBUILD_MARKER,
                        ReplayFlagMarker<UNDO_REBUILD_MARKER, &UndoRefreshFlags::rebuild>, nullptr);
}

// The unlock function is captured here, so the destructor calls the partner of the lock taken even
// if the pair is replaced meanwhile. If either function is null, neither is called.
CUndoRestoreScope::CUndoRestoreScope() : m_unlock(g_restoreLock ? g_restoreUnlock : nullptr)
{
  if (m_unlock)
    g_restoreLock();
}

CUndoRestoreScope::~CUndoRestoreScope()
{
  if (m_unlock)
    m_unlock();
}

void SetUndoRestoreLock(void (*lock)(), void (*unlock)())
{
  g_restoreLock = lock;
  g_restoreUnlock = unlock;
}

bool RecordUndoBytes(void* address, int length)
{
  return AddUndoEntry(UNDO_BYTES, address, address, length);
}

// On true the journal owns the block but the slot still points to it: the caller must store a new
// pointer or null there, since replay hands whatever the slot holds to the inverse entry. On false
// the block is already freed and the slot is null.
bool UndoableFree(void** slot)
{
  if (!slot)
    InternalError(__LINE__);
  BlockData d{*slot};
  if (AddUndoEntry(UNDO_BLOCK, slot, &d, sizeof d))
    return true;
  std::free(*slot);
  *slot = nullptr;
  return false;
}

// Copies the usable size, which may exceed the size requested, so callers need not know the
// length. The pointer must be the start of a block from the malloc family.
void* DuplicateBlock(const void* block)
{
  if (!block)
    return nullptr;
  size_t n = malloc_usable_size(const_cast<void*>(block));
  void* copy = std::malloc(n ? n : 1);
  if (!copy)
    AfxThrowMemoryException();
  std::memcpy(copy, block, n);
  return copy;
}

// Saves a copy and leaves the live block in its slot, ready to be changed in place. Replay puts
// the copy into the slot, so the block's address changes and pointers to it kept elsewhere go
// stale.
bool RecordUndoHeapBlock(void** slot)
{
  if (!slot)
    InternalError(__LINE__);
  // Checked before duplicating, so that no memory is spent on a copy that could not be recorded.
  if (!GetOpenUndoTransaction() || IsUndoRecordingSuspended() ||
      (GetOpenUndoTransaction()->flags & UNDOT_FAILED))
    return false;
  BlockData d{nullptr};
  try {
    d.block = DuplicateBlock(*slot);
  } catch (CMemoryException* e) {
    e->Delete();
    SET_ERRLOC();
    ReportError(5001);
    // The command itself carries on; only its undo step is lost.
    MarkUndoTransactionFailed();
    return false;
  }
  if (AddUndoEntry(UNDO_BLOCK, slot, &d, sizeof d))
    return true;
  // The entry was refused, so the copy still belongs to this function.
  std::free(d.block);
  return false;
}

bool RecordUndoString(CString* text)
{
  if (!text)
    InternalError(__LINE__);
  return AddUndoEntry(UNDO_STRING, text, text->c_str(), text->GetLength() + 1);
}

void* RecordUndoCallback(void* target, int length, UndoCallback callback)
{
  // With 8-byte pointers and length 12, 20 bytes are reserved and the caller gets the address of
  // byte 8. The caller must fill that room before recording anything else, as the pool may move.
  BYTE* room = ReserveUndoEntry(UNDO_CALLBACK, target, static_cast<int>(sizeof callback) + length);
  if (!room)
    return nullptr;
  std::memcpy(room, &callback, sizeof callback);
  return room + sizeof callback;
}

bool RecordUndoWordAndRedraw(void* address, int length)
{
  if (!address || (length != 4 && length != 8))
    InternalError(__LINE__);
  return AddUndoEntry(UNDO_WORD_REDRAW, address, address, length);
}

// Follows the same ownership rule as UndoableFree, with the given deleter in place of free.
bool UndoableDeleteObjectRaw(void** slot, void (*deleter)(void*))
{
  if (!slot)
    InternalError(__LINE__);
  DeleteData d{*slot, deleter};
  if (AddUndoEntry(UNDO_DELETE_OBJECT, slot, &d, sizeof d))
    return true;
  if (*slot)
    deleter(*slot);
  *slot = nullptr;
  return false;
}

bool RecordUndoPaneMarker() { return AddMarker(UNDO_PANE_MARKER); }
bool RecordUndoRedrawMarker() { return AddMarker(UNDO_REDRAW_MARKER); }
bool RecordUndoGraticuleMarker() { return AddMarker(UNDO_GRATICULE_MARKER); }
bool RecordUndoTerritoryPaneMarker() { return AddMarker(UNDO_TERRITORY_PANE_MARKER); }
bool RecordUndoTerritoryMarker() { return AddMarker(UNDO_TERRITORY_MARKER); }
bool RecordUndoGradientMarker() { return AddMarker(UNDO_GRADIENT_MARKER); }
bool RecordUndoCartogramMarker() { return AddMarker(UNDO_CARTOGRAM_MARKER); }
bool RecordUndoVectorMarker() { return AddMarker(UNDO_VECTOR_MARKER); }
bool RecordUndoInsetMarker() { return AddMarker(UNDO_INSET_MARKER); }
bool RecordUndoRebuildFlagMarker() { return AddMarker(UNDO_REBUILD_MARKER); }
