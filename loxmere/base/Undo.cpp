#include "base/Undo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "afx/DocView.h"
#include "afx/Exceptions.h"
#include "core/ProgramContext.h"
#include "core/Messages.h"
#include "core/StringTable.h"
#include "win/memory.h"

// Defined with the plain recorders (UndoEntries.cpp).
void RegisterBaseUndoKinds();

namespace {

constexpr int kInitialEntries = 500;
constexpr int kEntryGrowth = 1000;
constexpr int kInitialPool = 10000;
constexpr int kPoolGrowth = 1000000;
constexpr int kPoolSlack = 100000;

UndoTransaction* g_openUndoTransaction = nullptr;
int g_undoRecordingCount = 1;
int g_maxUndoCache = -1;
bool g_undoDiscardRequested = false;

struct KindHandler {
  UndoReplayFn replay = nullptr;
  UndoReleaseFn release = nullptr;
};

KindHandler* Handlers()
{
  static KindHandler table[UNDO_KIND_COUNT];
  static bool registered = false;
  if (!registered) {
    registered = true;
    RegisterBaseUndoKinds();
  }
  return table;
}

std::vector<CUndoDocument*>& DocumentList()
{
  static std::vector<CUndoDocument*> docs;
  return docs;
}

[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt(__FILE__, line); }

// The room of the largest transaction freed so far (up to a limit): the
// next transaction starts with it, so a run of large steps (a change to
// every object of a big selection, one after the other) records without
// growing its room entry by entry again.
constexpr size_t kMaxSpareEntries = size_t(4) << 20;
constexpr int kMaxSparePool = 64 << 20;
std::vector<UndoEntry> g_spareEntries;
BYTE* g_sparePool = nullptr;
int g_sparePoolCapacity = 0;

void KeepSpareRoom(UndoTransaction* t)
{
  if (t->entries.capacity() > g_spareEntries.capacity() && t->entries.capacity() <= kMaxSpareEntries) {
    t->entries.clear();
    g_spareEntries.swap(t->entries);
  }
  if (t->pool && t->poolCapacity > g_sparePoolCapacity && t->poolCapacity <= kMaxSparePool) {
    std::free(g_sparePool);
    g_sparePool = t->pool;
    g_sparePoolCapacity = t->poolCapacity;
    t->pool = nullptr;
  }
}

UndoTransaction* NewTransaction(int nameId)
{
  auto* t = new UndoTransaction;
  t->nameId = nameId;
  if (g_sparePool) {
    t->pool = g_sparePool;
    t->poolCapacity = g_sparePoolCapacity;
    g_sparePool = nullptr;
    g_sparePoolCapacity = 0;
  } else {
    t->pool = static_cast<BYTE*>(std::malloc(kInitialPool));
    if (!t->pool) {
      delete t;
      return nullptr;
    }
    t->poolCapacity = kInitialPool;
  }
  if (g_spareEntries.capacity() > size_t(kInitialEntries))
    t->entries.swap(g_spareEntries);
  else
    t->entries.reserve(kInitialEntries);
  return t;
}

void FreeList(UndoTransaction*& head)
{
  while (head) {
    UndoTransaction* next = head->next;
    FreeUndoTransaction(head, true);
    head = next;
  }
}

// Drops the oldest transaction of a list; false when the list is empty.
bool DropOldest(UndoTransaction*& head)
{
  if (!head)
    return false;
  UndoTransaction** link = &head;
  while ((*link)->next)
    link = &(*link)->next;
  FreeUndoTransaction(*link, true);
  *link = nullptr;
  return true;
}

int ListLength(const UndoTransaction* t)
{
  int n = 0;
  for (; t; t = t->next)
    ++n;
  return n;
}

bool CanRecord()
{
  return g_openUndoTransaction && g_undoRecordingCount >= 1 &&
         !(g_openUndoTransaction->flags & UNDOT_FAILED);
}

// The document a replay forces current: the current one, with the forced
// view kept when it shows that document.
class ReplayDocScope {
 public:
  explicit ReplayDocScope(CUndoDocument* udoc)
  {
    CDocument* doc = dynamic_cast<CDocument*>(udoc);
    CView* view = ProgramContext().GetForcedView();
    if (view && view->GetDocument() != doc)
      view = nullptr;
    if (doc)
      m_scope.emplace(doc, view);
  }

 private:
  struct Holder {
    void emplace(CDocument* d, CView* v) { p = new CurrentDocScope(d, v); }
    ~Holder() { delete p; }
    CurrentDocScope* p = nullptr;
  } m_scope;
};

}  // namespace

void ThrowInternalErrorAt(const char* source, int line)
{
  g_errFile = source;
  g_errLine = line;
  ThrowError(-1);
}

// ---------------------------------------------------------------------------
// Documents

CUndoDocument::CUndoDocument() { DocumentList().push_back(this); }

namespace {

bool Touches(const UndoTransaction* t, const CUndoDocument* doc)
{
  return std::find(t->documents.begin(), t->documents.end(), doc) != t->documents.end();
}

// Frees the first transaction of the list that reaches into doc and every
// one after it; the number freed.
int CutListAt(UndoTransaction*& head, const CUndoDocument* doc)
{
  UndoTransaction** link = &head;
  while (*link && !Touches(*link, doc))
    link = &(*link)->next;
  int n = 0;
  UndoTransaction* t = *link;
  *link = nullptr;
  while (t) {
    UndoTransaction* next = t->next;
    FreeUndoTransaction(t, true);
    t = next;
    ++n;
  }
  return n;
}

}  // namespace

void ForgetUndoDocument(CUndoDocument* doc)
{
  ClearDocumentUndo(doc);
  for (CUndoDocument* other : DocumentList()) {
    if (other == doc)
      continue;
    other->m_nUndoCount -= CutListAt(other->m_pUndoList, doc);
    CutListAt(other->m_pRedoList, doc);
  }
  if (g_openUndoTransaction && Touches(g_openUndoTransaction, doc))
    g_openUndoTransaction->flags |= UNDOT_FAILED;
}

CUndoDocument::~CUndoDocument()
{
  ForgetUndoDocument(this);
  auto& docs = DocumentList();
  docs.erase(std::remove(docs.begin(), docs.end(), this), docs.end());
}

const std::vector<CUndoDocument*>& CUndoDocument::OpenDocuments() { return DocumentList(); }

CUndoDocument* GetCurrentUndoDocument()
{
  return dynamic_cast<CUndoDocument*>(ProgramContext().GetCurrentDocument());
}

void ClearDocumentUndo(CUndoDocument* doc)
{
  if (!doc)
    return;
  FreeList(doc->m_pUndoList);
  FreeList(doc->m_pRedoList);
  doc->m_nUndoCount = 0;
}

void RequestUndoHistoryDiscard() { g_undoDiscardRequested = true; }

void DiscardUndoHistoryIfRequested()
{
  if (!g_undoDiscardRequested)
    return;
  g_undoDiscardRequested = false;
  for (CUndoDocument* doc : DocumentList())
    ClearDocumentUndo(doc);
}

// ---------------------------------------------------------------------------
// Recording state

void SuspendUndoRecording() { --g_undoRecordingCount; }
void ResumeUndoRecording() { ++g_undoRecordingCount; }
bool IsUndoRecordingSuspended() { return g_undoRecordingCount < 1; }
bool IsUndoTransactionClosed() { return g_openUndoTransaction == nullptr; }
UndoTransaction* GetOpenUndoTransaction() { return g_openUndoTransaction; }

int GetMaxUndo()
{
  if (g_maxUndoCache < 0) {
    int v = static_cast<int>(ProgramContext().GetVersionedProfileInt("Settings", "MaxUndo", 10));
    g_maxUndoCache = v < 0 ? 10 : v;
  }
  return g_maxUndoCache;
}

void ResetMaxUndoCache() { g_maxUndoCache = -1; }

void SetMaxUndo(int levels)
{
  if (levels < 0)
    InternalError(__LINE__);
  int present = GetMaxUndo();
  if (levels < present) {
    for (CUndoDocument* udoc : DocumentList()) {
      ReplayDocScope scope(udoc);
      while (udoc->m_nUndoCount > levels) {
        if (!DropOldest(udoc->m_pUndoList))
          InternalError(__LINE__);
        --udoc->m_nUndoCount;
      }
      if (ListLength(udoc->m_pUndoList) != udoc->m_nUndoCount)
        InternalError(__LINE__);
      while (ListLength(udoc->m_pRedoList) > levels)
        DropOldest(udoc->m_pRedoList);
    }
  }
  if (levels != present) {
    g_maxUndoCache = levels;
    ProgramContext().WriteVersionedProfileInt("Settings", "MaxUndo", levels);
  }
}

// ---------------------------------------------------------------------------
// Transactions

void FreeUndoTransaction(UndoTransaction* t, bool release)
{
  if (!t)
    return;
  CUndoSuspendScope suspend;
  if (release) {
    KindHandler* h = Handlers();
    for (const UndoEntry& e : t->entries)
      if (e.kind > 0 && e.kind < UNDO_KIND_COUNT && h[e.kind].release)
        h[e.kind].release(e, t->Data(e));
  }
  delete t->holdingObjects;
  delete t->holdingLayers;
  KeepSpareRoom(t);
  std::free(t->pool);
  delete t;
}

void RegisterUndoEntryKind(int kind, UndoReplayFn replay, UndoReleaseFn release)
{
  if (kind <= 0 || kind >= UNDO_KIND_COUNT)
    InternalError(__LINE__);
  Handlers()[kind] = {replay, release};
}

bool BeginUndo(int nameId)
{
  if (IsUndoRecordingSuspended() || GetMaxUndo() == 0)
    return true;
  DiscardUndoHistoryIfRequested();
  if (g_openUndoTransaction)
    InternalError(__LINE__);
  UndoTransaction* t = NewTransaction(nameId);
  if (!t) {
    SET_ERRLOC();
    ReportError(5001);
    return false;
  }
  g_openUndoTransaction = t;
  return true;
}

bool EndUndo(bool keep)
{
  if (IsUndoRecordingSuspended() || GetMaxUndo() == 0)
    return true;
  UndoTransaction* t = g_openUndoTransaction;
  if (!t)
    InternalError(__LINE__);
  g_openUndoTransaction = nullptr;
  CUndoDocument* doc = GetCurrentUndoDocument();
  if (keep && doc && !t->entries.empty() && !(t->flags & UNDOT_FAILED)) {
    if (t->poolCapacity > kInitialPool && t->poolCapacity - t->poolUsed > kPoolSlack) {
      if (void* p = std::realloc(t->pool, static_cast<size_t>(std::max(t->poolUsed, 1)))) {
        t->pool = static_cast<BYTE*>(p);
        t->poolCapacity = t->poolUsed;
      }
    }
    if (t->flags & UNDOT_BY_UNDO) {
      t->next = doc->m_pRedoList;
      doc->m_pRedoList = t;
      return true;
    }
    if (!(t->flags & UNDOT_BY_REDO))
      FreeList(doc->m_pRedoList);
    t->next = doc->m_pUndoList;
    doc->m_pUndoList = t;
    if (++doc->m_nUndoCount > GetMaxUndo()) {
      DropOldest(doc->m_pUndoList);
      --doc->m_nUndoCount;
    }
    return true;
  }
  FreeUndoTransaction(t, true);
  return true;
}

CUndoScope::~CUndoScope()
{
  if (m_open) {
    m_open = false;
    try {
      EndUndo(false);
    } catch (CException* e) {
      e->Delete();
    }
  }
}

CUndoStepGuard::CUndoStepGuard() : m_openBefore(g_openUndoTransaction != nullptr) {}

CUndoStepGuard::~CUndoStepGuard()
{
  if (m_openBefore || !g_openUndoTransaction || IsUndoRecordingSuspended())
    return;
  try {
    EndUndo(false);
  } catch (CException* e) {
    e->Delete();
  }
}

bool RollBackOpenUndo(int mark)
{
  UndoTransaction* t = g_openUndoTransaction;
  if (!t || mark < 0 || mark > t->GetEntryCount() || (t->flags & UNDOT_FAILED))
    return false;
  if (mark == t->GetEntryCount())
    return true;
  // The entries since the mark, read from the open step's pool; their
  // inverses go into a step of their own, which is dropped afterwards.
  UndoTransaction since;
  since.nameId = t->nameId;
  since.pool = t->pool;
  since.poolCapacity = t->poolCapacity;
  since.poolUsed = t->poolUsed;
  since.documents = t->documents;
  since.entries.assign(t->entries.begin() + mark, t->entries.end());
  UndoTransaction* inverse = NewTransaction(t->nameId);
  if (!inverse)
    return false;
  inverse->documents = t->documents;
  g_openUndoTransaction = inverse;
  bool ok = false;
  try {
    ok = since.Apply();
  } catch (...) {
    g_openUndoTransaction = t;
    since.pool = nullptr;
    FreeUndoTransaction(inverse, true);
    throw;
  }
  g_openUndoTransaction = t;
  since.pool = nullptr;  // the open step's own
  FreeUndoTransaction(inverse, true);
  // The replayed entries leave the open step without release (what they
  // held is back in the document); after a failed replay the step keeps
  // those not replayed.
  t->entries.resize(static_cast<size_t>(mark) + (ok ? 0 : since.entries.size()));
  return ok;
}

void CUndoScope::End(bool keep)
{
  if (m_open) {
    m_open = false;
    EndUndo(keep);
  }
}

// ---------------------------------------------------------------------------
// Entries

BYTE* ReserveUndoEntry(int kind, void* target, int length)
{
  if (!CanRecord() || length < 0)
    return nullptr;
  UndoTransaction* t = g_openUndoTransaction;
  // At least kEntryGrowth more, and twice as many for large transactions, so
  // a step of a million entries is not copied a thousand times.
  if (t->entries.size() == t->entries.capacity()) {
    t->entries.reserve(std::max(t->entries.capacity() + kEntryGrowth, t->entries.capacity() * 2));
    lxwin::AdviseHugePages(t->entries.data(), t->entries.capacity() * sizeof(UndoEntry));
  }
  if (t->poolCapacity - t->poolUsed < length) {
    // at least kPoolGrowth more, and twice the pool for large transactions
    int64_t want = static_cast<int64_t>(t->poolUsed) + length + std::max<int64_t>(kPoolGrowth, t->poolCapacity);
    if (want > INT32_MAX)
      want = static_cast<int64_t>(t->poolUsed) + length + kPoolGrowth;
    if (want > INT32_MAX)
      AfxThrowMemoryException();
    void* p = std::realloc(t->pool, static_cast<size_t>(want));
    if (!p)
      AfxThrowMemoryException();
    t->pool = static_cast<BYTE*>(p);
    t->poolCapacity = static_cast<int>(want);
    lxwin::AdviseHugePages(t->pool, static_cast<size_t>(want));
  }
  if (CUndoDocument* doc = GetCurrentUndoDocument())
    if (std::find(t->documents.begin(), t->documents.end(), doc) == t->documents.end())
      t->documents.push_back(doc);
  t->entries.push_back({kind, target, t->poolUsed, length});
  BYTE* room = t->pool + t->poolUsed;
  t->poolUsed += length;
  return room;
}

bool AddUndoEntry(int kind, void* target, const void* source, int length)
{
  BYTE* room = ReserveUndoEntry(kind, target, length);
  if (!room)
    return false;
  if (source && length > 0)
    std::memcpy(room, source, static_cast<size_t>(length));
  return true;
}

bool CanRecordUndo() { return CanRecord(); }

void MarkUndoTransactionFailed()
{
  if (g_openUndoTransaction)
    g_openUndoTransaction->flags |= UNDOT_FAILED;
}

// ---------------------------------------------------------------------------
// Replay

bool UndoTransaction::Apply()
{
  CUndoDocument* udoc = GetCurrentUndoDocument();
  ReplayDocScope scope(udoc);
  if (udoc)
    udoc->OnUndoReplayBegin();
  UndoRefreshFlags flags;
  KindHandler* h = Handlers();
  bool ok = true;
  int i = static_cast<int>(entries.size()) - 1;
  try {
    for (; i >= 0; --i) {
      const UndoEntry e = entries[static_cast<size_t>(i)];
      if (e.kind <= 0 || e.kind >= UNDO_KIND_COUNT || !h[e.kind].replay) {
        SET_ERRLOC();
        ReportError(-1);
        ok = false;
        break;
      }
      if (!h[e.kind].replay(e, Data(e), flags)) {
        ok = false;
        break;
      }
    }
  } catch (...) {
    // Abandoned at entry i: the entries after it are replayed and their
    // inverses are in the open transaction (kept for the opposite list), so
    // they leave this one as after a failed entry; otherwise both would own
    // what the entries took over.
    if (i >= 0)
      entries.resize(static_cast<size_t>(i + 1));
    // the document lets go of what it holds for the loop (its locks)
    if (udoc)
      udoc->OnUndoReplayEnd();
    throw;
  }
  if (!ok) {
    // The entries after i are replayed: their states went back into the
    // document and their inverses are in the open transaction. They leave
    // this transaction (without release), so that it holds only what is
    // still to be replayed and the partial inverse can be kept.
    entries.resize(static_cast<size_t>(i + 1));
    if (g_openUndoTransaction)
      g_openUndoTransaction->flags &= ~UNDOT_FAILED;
  }
  if (udoc) {
    udoc->OnUndoRefresh(flags);
    if (flags.redraw)
      AddUndoEntry(UNDO_REDRAW_MARKER, nullptr, nullptr, 0);
    if (CDocument* doc = dynamic_cast<CDocument*>(udoc))
      doc->SetModifiedFlag(true);
    udoc->OnUndoReplayEnd();
  }
  return ok;
}

namespace {

// Undo (redo = false) or Redo.
bool ReplayNewest(bool redo)
{
  DiscardUndoHistoryIfRequested();
  CUndoDocument* doc = GetCurrentUndoDocument();
  if (!doc)
    return false;
  UndoTransaction*& list = redo ? doc->m_pRedoList : doc->m_pUndoList;
  if (!list)
    return false;
  if (IsUndoRecordingSuspended())
    InternalError(__LINE__);
  if (g_openUndoTransaction) {
    if (!redo)
      InternalError(__LINE__);
    SET_ERRLOC();
    ReportError(-1);
    return false;
  }
  UndoTransaction* t = list;
  if (!BeginUndo(t->nameId))
    return false;
  if (g_openUndoTransaction) {
    g_openUndoTransaction->flags |= redo ? UNDOT_BY_REDO : UNDOT_BY_UNDO;
    // The inverse reaches into the same documents as the replayed one.
    g_openUndoTransaction->documents = t->documents;
  }
  bool ok;
  try {
    ok = t->Apply();
  } catch (...) {
    // The replay was abandoned part-way: what it replayed is in the open
    // inverse transaction, which is kept for the opposite list.
    if (g_openUndoTransaction && g_openUndoTransaction->entries.empty())
      EndUndo(false);
    else if (g_openUndoTransaction)
      EndUndo(true);
    throw;
  }
  if (!ok) {
    // A partial replay: keep its inverse (the part that was replayed) on the
    // opposite list; the replayed transaction keeps the rest.
    EndUndo(true);
    if (t->entries.empty()) {
      list = t->next;
      FreeUndoTransaction(t, false);
      if (!redo)
        --doc->m_nUndoCount;
    }
    return false;
  }
  EndUndo(true);
  // The new transaction may have trimmed the undo list (Redo): find t again.
  UndoTransaction** link = &list;
  while (*link && *link != t)
    link = &(*link)->next;
  if (*link) {
    *link = t->next;
    FreeUndoTransaction(t, false);
    if (!redo)
      --doc->m_nUndoCount;
  }
  return true;
}

}  // namespace

bool UndoLastTransaction() { return ReplayNewest(false); }
bool RedoLastTransaction() { return ReplayNewest(true); }

bool GetUndoMenuText(char* text, bool redo)
{
  DiscardUndoHistoryIfRequested();
  CUndoDocument* doc = GetCurrentUndoDocument();
  UndoTransaction* t = doc ? (redo ? doc->m_pRedoList : doc->m_pUndoList) : nullptr;
  if (!t) {
    std::strcpy(text, redo ? "Can't &Redo\tCtrl+Y" : "Can't &Undo\tCtrl+Z");
    return false;
  }
  const char* name = LoadStringText(t->nameId);
  std::snprintf(text, 256, redo ? "&Redo %s\tCtrl+Y" : "&Undo %s\tCtrl+Z", name ? name : "");
  return true;
}
