// The undo journal.
//
// Every modifying command is one transaction:
//
//     CUndoScope undo(7306);              // BeginUndo("Deletion")
//     ... recorders before each change ...
//     undo.End(true);                      // EndUndo(keep)
//
// Only one transaction is open in the whole program. Each map document keeps
// an undo list and a redo list (newest first); Undo replays the newest undo
// transaction (its entries newest first), re-recording every state it
// overwrites into a new transaction that goes onto the redo list, and Redo
// does the mirror image. The entry kinds and their recorders are in
// UndoEntries.h (plain data, blocks, strings, callbacks, markers, layers) and
// objects/ObjectUndo.h (display objects); each kind registers how it is
// replayed and released.
//
// User-interface thread only; nothing of the journal is stored with a
// document.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "win/types.h"

class CObject;
class CDocument;

// One recorded change: its kind (1..41), the changed thing (null for kinds
// that carry it in their data) and where its data lie in the pool. Data are
// addressed by offset because the pool moves when it grows.
struct UndoEntry {
  int kind;
  void* target;
  int offset;
  int length;
};

enum UndoEntryKind : int {
  UNDO_BYTES = 1,
  UNDO_BLOCK = 2,
  UNDO_OBJECT_RECT = 3,
  UNDO_VIEW_ZOOM = 4,
  UNDO_REMOVE_OBJECT = 5,
  UNDO_INSERT_OBJECT = 6,
  UNDO_OBJECT_ORDER = 7,
  UNDO_STRING = 9,
  UNDO_CALLBACK = 10,
  UNDO_OBJECT_FLAGS = 11,
  UNDO_LAYER_FLAGS = 12,
  UNDO_LAYER_POSITION = 13,
  UNDO_PROJECTION = 14,
  UNDO_LAYER_DATAFILE = 15,
  UNDO_REMOVE_LAYER = 16,
  UNDO_INSERT_LAYER = 17,
  UNDO_WORD_REDRAW = 18,
  UNDO_PANE_MARKER = 19,
  UNDO_REDRAW_MARKER = 20,
  UNDO_GRATICULE_MARKER = 21,
  UNDO_BITMAP = 22,
  UNDO_DELETE_OBJECT = 23,
  UNDO_DELETE_RECORD = 24,
  UNDO_DELETE_RECORD2 = 25,
  UNDO_TERRITORY_PANE_MARKER = 28,
  UNDO_TERRITORY_MARKER = 29,
  UNDO_GRADIENT_MARKER = 30,
  UNDO_CARTOGRAM_MARKER = 31,
  UNDO_CONTOUR_MARKER = 32,
  UNDO_VECTOR_MARKER = 33,
  UNDO_INSETS = 34,
  UNDO_STRING_ARRAY = 35,
  UNDO_INSET_MARKER = 36,
  UNDO_REMOVE_BOUNDARY = 37,
  UNDO_INSERT_BOUNDARY = 38,
  UNDO_REBUILD_MARKER = 39,
  // A run of display objects inserted or removed together (objects/ObjectUndo.h).
  UNDO_INSERT_RUN = 40,
  UNDO_REMOVE_RUN = 41,
  UNDO_KIND_COUNT = 42,
};

// Flags of a transaction
enum : int {
  UNDOT_BY_UNDO = 0x1,  // made while undoing: belongs on the redo list
  UNDOT_BY_REDO = 0x2,  // made while redoing
  UNDOT_FAILED = 0x8,   // no further entries; dropped when closed
};

class CUndoDocument;

struct UndoTransaction {
  int nameId = 0;
  int flags = 0;
  // Created on first use; removed layers / display objects stay alive here
  // until the transaction is freed (each is a list that owns its members).
  CObject* holdingLayers = nullptr;
  CObject* holdingObjects = nullptr;
  BYTE* pool = nullptr;
  int poolCapacity = 0;
  int poolUsed = 0;
  UndoTransaction* next = nullptr;
  std::vector<UndoEntry> entries;  // recording order; room grows by 1000
  // The documents that were current while entries were recorded. A command
  // may change a second document (forced current for the change) while the
  // transaction goes onto the journal of the one current at its end; when a
  // document closes, the transactions that reach into it leave every other
  // journal (with all older ones, which replay only after them).
  std::vector<CUndoDocument*> documents;

  BYTE* Data(const UndoEntry& e) const { return pool + e.offset; }
  int GetEntryCount() const { return static_cast<int>(entries.size()); }

  // Replays the entries newest first into the open transaction, then the
  // refresh pass. False when an entry could not be re-recorded; the entries
  // already replayed are then taken back, so the document is as it was.
  bool Apply();
};

// The refresh flags that replayed entries set for the refresh pass.
struct UndoRefreshFlags {
  bool redraw = false;
  bool layerChange = false;
  bool territory = false;
  bool vector = false;
  bool graticule = false;
  bool contour = false;
  bool territoryPane = false;
  bool cartogram = false;
  bool gradient = false;
  bool rebuild = false;
};

// What the journal needs of a map document. The map document derives from
// it (beside CDocument): it holds the document's two lists and its undo
// count, and its hooks carry out the parts of the refresh pass that belong
// to the document, its layers, views and panes. Every instance is entered
// in the list of open map documents in construction order; the destructor
// frees both lists (ClearDocumentUndo) and leaves that list.
class CUndoDocument {
 public:
  CUndoDocument();
  virtual ~CUndoDocument();
  CUndoDocument(const CUndoDocument&) = delete;
  CUndoDocument& operator=(const CUndoDocument&) = delete;

  UndoTransaction* m_pUndoList = nullptr;  // newest first
  UndoTransaction* m_pRedoList = nullptr;  // newest first
  int m_nUndoCount = 0;                    // transactions on the undo list

  // Before the replay loop: redrawing of the Data and Coordinates Manager
  // panes off, selection handles hidden.
  virtual void OnUndoReplayBegin() {}
  // The refresh pass after the loop (views invalidated, active layer
  // deselected, status bar, legends, panes, graticule, gradient, cartogram,
  // contour, vector and territory layers, Coordinates Manager), in that order.
  // The journal itself then records the redraw marker (flags.redraw) and
  // marks the document modified.
  virtual void OnUndoRefresh(const UndoRefreshFlags& flags) {}
  // After the refresh pass: handles shown again. Also when an entry's
  // replay throws (no refresh pass then).
  virtual void OnUndoReplayEnd() {}
  // Replay of the pane markers (kinds 18, 19): status bar shows the active
  // layer, Layer Manager rebuilt, Data and Coordinates Manager told.
  virtual void OnUndoPaneMarker() {}
  // Replay of the redraw marker (kind 20): the Object Manager's updates off.
  virtual void OnUndoRedrawMarker() {}
  // Replay of the inset marker (kind 36): the Inset Manager rebuilt.
  virtual void OnUndoInsetMarker() {}

  // The open map documents in construction order.
  static const std::vector<CUndoDocument*>& OpenDocuments();
};

// The current map document's journal (the program context's GetCurrentDocument), null
// when there is none or it keeps no journal.
CUndoDocument* GetCurrentUndoDocument();

// The internal error (message 5000) of the journal and the object model,
// reported with the given source and line; abandons the command.
[[noreturn]] void ThrowInternalErrorAt(const char* source, int line);

// --- Transactions --------------------------------------------------------------
bool BeginUndo(int nameId);
bool EndUndo(bool keep);
// Takes back, newest first, what the open step recorded since it held
// `mark` entries (GetEntryCount then), and drops those entries: the step
// stays open as it was at the mark. False without an open step, or when a
// replay fails (the step then keeps the entries not yet replayed).
bool RollBackOpenUndo(int mark);

class CUndoScope {
 public:
  explicit CUndoScope(int nameId) : m_open(BeginUndo(nameId)) {}
  ~CUndoScope();
  CUndoScope(const CUndoScope&) = delete;
  CUndoScope& operator=(const CUndoScope&) = delete;
  bool IsOpen() const { return m_open; }
  void End(bool keep);

 private:
  bool m_open;
};

// Held over a command road that opens its step with BeginUndo and closes
// it with EndUndo further on (in other functions, or after a dialog whose
// Apply closes the step and opens the next): when the road is left,
// however it is left, a step it opened and left open is dropped, so that an
// exception anywhere in the command leaves the journal closed and the next
// command can record. A step that was open before the guard is not its
// concern.
class CUndoStepGuard {
 public:
  CUndoStepGuard();
  ~CUndoStepGuard();
  CUndoStepGuard(const CUndoStepGuard&) = delete;
  CUndoStepGuard& operator=(const CUndoStepGuard&) = delete;

 private:
  bool m_openBefore;
};

void SuspendUndoRecording();
void ResumeUndoRecording();
bool IsUndoRecordingSuspended();
bool IsUndoTransactionClosed();
UndoTransaction* GetOpenUndoTransaction();

class CUndoSuspendScope {
 public:
  CUndoSuspendScope() { SuspendUndoRecording(); }
  ~CUndoSuspendScope() { ResumeUndoRecording(); }
  CUndoSuspendScope(const CUndoSuspendScope&) = delete;
  CUndoSuspendScope& operator=(const CUndoSuspendScope&) = delete;
};

// Levels: "Settings"/"MaxUndo" of the registry profile, default 10.
int GetMaxUndo();
void SetMaxUndo(int levels);
// Forgets the cached levels (the next GetMaxUndo reads the profile again).
void ResetMaxUndoCache();

bool UndoLastTransaction();
bool RedoLastTransaction();
bool GetUndoMenuText(char* text, bool redo);  // text: 256 characters

void ClearDocumentUndo(CUndoDocument* doc);
// A document goes away: its own lists are freed, the transactions of other
// documents that reach into it leave their lists (with every older one),
// and an open transaction that reaches into it fails. The destructor of
// CUndoDocument calls it; a document may call it earlier, while its
// contents still exist.
void ForgetUndoDocument(CUndoDocument* doc);
// The automation call guard: changes made through automation are not
// journaled, and every document's journal is discarded before its next use.
void RequestUndoHistoryDiscard();
// Frees every document's lists when a discard was requested.
void DiscardUndoHistoryIfRequested();

// --- Entries -----------------------------------------------------------------
// Appends an entry with length bytes copied from source (none when null).
// False when nothing can be recorded (no transaction, suspended, failed).
bool AddUndoEntry(int kind, void* target, const void* source, int length);
// Appends an entry with room for length bytes and returns that room (null
// when nothing can be recorded). The room is valid until the next entry.
BYTE* ReserveUndoEntry(int kind, void* target, int length);
// Marks the open transaction failed (a copy could not be made).
void MarkUndoTransactionFailed();
// Whether an entry would be recorded now: a transaction is open, recording
// is not suspended and the transaction has not failed.
bool CanRecordUndo();
// An entry's data as a value (pool data need not be aligned).
template <class T>
T LoadUndoData(const BYTE* data)
{
  T v;
  std::memcpy(&v, data, sizeof v);
  return v;
}

// How a kind is replayed and released. Replay re-records the target's
// present state into the open transaction and restores the recorded state;
// false when the re-recording failed (nothing was restored then).
using UndoReplayFn = bool (*)(const UndoEntry& entry, BYTE* data, UndoRefreshFlags& flags);
using UndoReleaseFn = void (*)(const UndoEntry& entry, BYTE* data);
void RegisterUndoEntryKind(int kind, UndoReplayFn replay, UndoReleaseFn release);

// Frees a transaction; with release the resources its entries took over are
// freed too (in recording order). Recording is suspended meanwhile.
void FreeUndoTransaction(UndoTransaction* t, bool release);
