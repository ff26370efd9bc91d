/*
 * Keeps display objects in an ordered list and provides its locking, selection and extent caches,
 * hit testing and stream record. Changes to the order run inside a write scope on one lock shared
 * by the lists, and each scope entry advances a counter that tells the pick index to rebuild.
 * Selection figures and extent are recomputed on request after being marked stale. Deleting an
 * object can also remove its labels elsewhere in the list, so walks that delete register their
 * position and removals move it on first. Reading creates the entries first and links labels to
 * owners afterwards.
 */
#include "objects/DisplayList.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <climits>
#include <memory>
#include <cstring>

#include "afx/Exceptions.h"
#include "core/ProgressGauge.h"
#include "objects/DL_Area.h"
#include "objects/DL_Metafile.h"
#include "core/AutomationOwner.h"
#include "base/Undo.h"
#include "base/UndoRestoreLock.h"
#include "objects/DL_Text.h"
#include "objects/PickIndex.h"
#include "objects/RingRepair.h"
#include "shell/DefaultSettings.h"
#include "core/Messages.h"

IMPLEMENT_SERIAL(CDisplayList, CObList, VERSIONABLE_SCHEMA | 1)

SIZE g_pickTolerance = {50, 50};

// These are half sizes: HitTestPoint extends the point by them on both sides, so 50 gives a square
// 100 wide.
void SetPickTolerance(int width, int height) { g_pickTolerance = SIZE{width, height}; }

namespace {

// One lock serves the lists together. As a function-local static it is built on first use, so code
// running during static initialisation can take it too.
std::shared_mutex& ModelMutex()
{
  static std::shared_mutex m;
  return m;
}
// Counts this thread's nested write scopes. A std::shared_mutex must not be locked again by the
// thread that holds it, so only the step from 0 to 1 locks and only the step back to 0 unlocks.
thread_local int t_writeDepth = 0;

// Being noreturn, it lets GetObjectAt(int) end without a return value after its last call.
[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt("DisplayList", line); }

}  // namespace

namespace {
std::atomic<unsigned long> g_modelWrites{0};
}

unsigned long ModelWriteGeneration() { return g_modelWrites.load(std::memory_order_relaxed); }

CModelWriteScope::CModelWriteScope()
{
  // Nested entries count as well, and so do scopes that change nothing. A new value therefore
  // means that the model may have changed; only a difference between two readings matters, not the
  // number itself.
  g_modelWrites.fetch_add(1, std::memory_order_relaxed);
  if (t_writeDepth++ == 0)
    ModelMutex().lock();
}

CModelWriteScope::~CModelWriteScope()
{
  if (--t_writeDepth == 0)
    ModelMutex().unlock();
}

namespace {
// The undo journal writes recorded states back under the write lock.
void LockForUndoRestore()
{
  // Does the work of CModelWriteScope as a plain function, since the journal takes a pair of
  // callbacks. The shared depth counter lets write scopes opened during a restore nest inside it.
  g_modelWrites.fetch_add(1, std::memory_order_relaxed);
  if (t_writeDepth++ == 0)
    ModelMutex().lock();
}
void UnlockAfterUndoRestore()
{
  if (--t_writeDepth == 0)
    ModelMutex().unlock();
}
// Registers the pair while this unit's globals are initialised; the comma expression only supplies
// a value for the constant.
[[maybe_unused]] const bool g_undoRestoreLocked = (SetUndoRestoreLock(LockForUndoRestore, UnlockAfterUndoRestore), true);
}  // namespace

// A thread that is already writing takes no shared lock, since it would wait for itself. m_locked
// records the decision, so the destructor releases only what was taken here.
CModelReadScope::CModelReadScope() : m_locked(t_writeDepth == 0)
{
  if (m_locked)
    ModelMutex().lock_shared();
}

// Can end without access to the model: the caller may read only if m_locked or m_nested is true.
// Nested inside this thread's own write scope, no lock is needed and m_locked stays false.
CModelReadScope::CModelReadScope(const std::atomic<bool>& giveUp) : m_locked(false), m_nested(t_writeDepth > 0)
{
  if (m_nested)
    return;
  // giveUp is looked at only after a failed attempt, so a free lock is taken even when the flag is
  // already set.
  while (!(m_locked = ModelMutex().try_lock_shared())) {
    if (giveUp.load())
      return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

CModelReadScope::~CModelReadScope()
{
  if (m_locked)
    ModelMutex().unlock_shared();
}

// ---------------------------------------------------------------------------
// Construction

CDisplayList::CDisplayList(WORD ownerKind, void* owner)
    : CObList(10), m_state(owner ? 0u : static_cast<DWORD>(DLS_NO_OWNER)), m_showKinds(0), m_ownerKind(ownerKind), m_pOwner(owner)
{
  SetPickTolerance(50, 50);
  RectSetEmpty(&m_extent);
  RectSetEmpty(&m_selBounds);
  std::memset(m_selCount, 0, sizeof m_selCount);
  for (int k = 0; k < DOK_COUNT; ++k) {
    int32_t shown;
    // ID labels start hidden and the other kinds shown, unless the settings say otherwise. The
    // setting codes from DS_swArea on must run in the order of the kinds, because k is added to
    // the first one.
    int32_t def = (k == DOK_PID || k == DOK_SID) ? 0 : 1;
    shown = def;
    GetDefSetInt(DS_swArea + k, def, shown, DSCHECK_ANY, 0, 0);
    if (shown)
      m_showKinds |= 1u << k;
  }
  m_showKinds |= 1u << 15;
}

CDisplayList::~CDisplayList()
{
  AutomationOwnerGone(this);
  POSITION pos = GetTailPosition();
  // Deleting an object deletes its labels too, and the next node of this walk may be one of them.
  // As a live iterator, pos is moved past such a node before it goes.
  AddIterator(&pos, false);
  try {
    while (pos) {
      POSITION at = pos;
      auto* obj = static_cast<DisplayObject*>(GetPrev(pos));
      {
        CModelWriteScope write;
        OnRemovePosition(at);
        RemoveAt(at, obj);
        // The object is already out of the list; with a null m_pList, DeleteDisplayObject does not
        // search for it again.
        obj->m_pList = nullptr;
      }
      DeleteDisplayObject(obj);
    }
  } catch (CException* e) {
    // An exception leaving a destructor would terminate the program, so it ends here, and with it
    // the deletion loop.
    e->Delete();
  }
  RemoveIterator(&pos);
}

void CDisplayList::SetOwner(WORD kind, void* owner)
{
  m_ownerKind = kind;
  m_pOwner = owner;
}

void CDisplayList::CopyFrom(const CDisplayList& other)
{
  // Adds to what the list already holds; nothing is removed first.
  m_showKinds = other.m_showKinds;
  m_state = other.m_state & ~DLS_SELECTION_STALE;
  for (POSITION pos = other.GetHeadPosition(); pos;) {
    DisplayObject* obj = other.GetNextObject(pos);
    // Labels are passed over, so a label reaches the copy only through its owner's Clone.
    if (!obj->IsIDLabel())
      obj->Clone(this);
  }
}

// ---------------------------------------------------------------------------
// Insertion and removal

POSITION CDisplayList::InsertBefore(POSITION pos, DisplayObject* obj)
{
  CModelWriteScope write;
  // As in CObList, a null position means the head here and the tail in InsertAfter. Neither method
  // marks the caches stale; callers do that once after their last insertion.
  POSITION p = CObList::InsertBefore(pos, obj);
  obj->m_pList = this;
  return p;
}

POSITION CDisplayList::InsertAfter(POSITION pos, DisplayObject* obj)
{
  CModelWriteScope write;
  POSITION p = CObList::InsertAfter(pos, obj);
  obj->m_pList = this;
  return p;
}

// The new object goes to the tail, where picking starts, so it is hit before the objects it
// covers.
void CDisplayList::AddObject(DisplayObject* obj)
{
  InsertAfter(nullptr, obj);
  obj->ApplyKindShown();
  MarkStale();
}

// Unlinks the node and nothing more: m_pList, the live iterators and the caches are left to the
// caller. OnRemovePosition has to come first, while the node still knows its neighbours.
void CDisplayList::RemoveAt(POSITION pos, DisplayObject*)
{
  CModelWriteScope write;
  CObList::RemoveAt(pos);
}

void CDisplayList::MoveObjectTo(DisplayObject* obj, POSITION hint, DisplayObject* next, int where)
{
  CModelWriteScope write;
  POSITION nextPos = nullptr;
  if (next) {
    // Looked up before anything is removed, so an unknown next leaves both lists as they were.
    // next has to be a different object from obj, whose own position is gone by the time of the
    // insertion.
    nextPos = FindObject(next);
    if (!nextPos)
      InternalError(387);
  }
  if (CDisplayList* from = obj->m_pList) {
    // The hint saves a search when it still holds obj; otherwise the object is looked up.
    POSITION p = (hint && from->GetAt(hint) == obj) ? hint : from->FindObject(obj);
    if (p) {
      from->OnRemovePosition(p);
      from->RemoveAt(p, obj);
      from->MarkStale();
    }
  }
  // With no next object, -1 puts obj at the head and other values put it at the tail.
  if (where == -1)
    InsertBefore(nextPos, obj);
  else
    InsertAfter(nextPos, obj);
  MarkStale();
}

int CDisplayList::TakeObjectsFrom(CDisplayList& src, DisplayObject* anchor, POSITION at, bool selectedOnly)
{
  CModelWriteScope write;
  if (anchor && !FindObject(anchor))
    InternalError(420);
  int taken = 0;
  POSITION pos = src.GetHeadPosition();
  POSITION runStart = nullptr;  // first node inserted, when src is this list
  while (pos) {
    // Within one list the walk can run into the objects it has just moved and would move them
    // again. Example: in A B C D with A and B selected and at on C, the list becomes C A B D; on
    // reaching A the walk jumps past B and goes on with D.
    if (&src == this && pos == runStart) {
      // Skip the run inserted so far.
      while (pos && pos != at)
        src.GetNext(pos);
      if (pos)
        src.GetNext(pos);
      continue;
    }
    POSITION here = pos;
    DisplayObject* obj = src.GetNextObject(pos);
    if (here == at || (selectedOnly && !obj->IsSelected()))
      continue;
    src.OnRemovePosition(here);
    src.RemoveAt(here, obj);
    // at follows the last object inserted, so the objects taken keep their order. A null at starts
    // the run at the head.
    at = at ? InsertAfter(at, obj) : InsertBefore(nullptr, obj);
    if (!runStart)
      runStart = at;
    ++taken;
  }
  if (taken) {
    MarkStale();
    src.MarkStale();
  }
  return taken;
}

bool CDisplayList::DeleteObjectsAfter(POSITION pos)
{
  // A null pos empties the whole list. Labels of a deleted object go with it, even those standing
  // at or before pos.
  CUndoSuspendScope suspend;
  POSITION walk = pos;
  if (walk)
    GetNext(walk);
  else
    walk = GetHeadPosition();
  // Registered because deleting an object may also remove the label that walk has moved on to.
  AddIterator(&walk, true);
  while (walk) {
    POSITION at = walk;
    DisplayObject* obj = GetNextObject(walk);
    DeleteDisplayObject(obj);
    (void)at;
  }
  RemoveIterator(&walk);
  MarkStale();
  return true;
}

// ---------------------------------------------------------------------------
// Live iterators

void CDisplayList::AddIterator(POSITION* variable, bool forward) { m_iterators.push_back({variable, forward}); }

void CDisplayList::RemoveIterator(POSITION* variable)
{
  // Entries are matched by the variable's address. One left registered after its variable is gone
  // would make OnRemovePosition write through a dangling pointer.
  m_iterators.erase(std::remove_if(m_iterators.begin(), m_iterators.end(),
                                   [variable](const LiveIterator& it) { return it.variable == variable; }),
                    m_iterators.end());
}

// Must run while the node is still linked, because the neighbour is read from it. An iterator at
// the end of its direction becomes null, which ends its loop.
void CDisplayList::OnRemovePosition(POSITION pos)
{
  for (LiveIterator& it : m_iterators) {
    if (*it.variable != pos)
      continue;
    POSITION p = pos;
    if (it.forward)
      GetNext(p);
    else
      GetPrev(p);
    *it.variable = p;
  }
}

// ---------------------------------------------------------------------------
// Caches

void CDisplayList::RefreshSelection()
{
  if (!(m_state & DLS_SELECTION_STALE))
    return;
  m_pLastSelected = nullptr;
  RectSetEmpty(&m_selBounds);
  std::memset(m_selCount, 0, sizeof m_selCount);
  m_selTotal = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* obj = GetNextObject(pos);
    if (!obj->IsSelected())
      continue;
    ++m_selTotal;
    // The total includes kinds outside the table, so it can exceed the sum of the counts per kind.
    if (obj->m_kind < DOK_COUNT)
      ++m_selCount[obj->m_kind];
    m_pLastSelected = obj;
    RectUnion(&m_selBounds, &obj->m_bounds);
  }
  m_state &= ~DLS_SELECTION_STALE;
}

// Saves a full walk for the commonest change, from nothing selected to one object; other cases
// mark the cache stale and leave the work to RefreshSelection.
void CDisplayList::NoteSelected(DisplayObject* obj)
{
  // The last selected object is the last one in list order, so only a first
  // selection names it without a walk.
  if ((m_state & DLS_SELECTION_STALE) || m_selTotal != 0 || !obj || obj->m_pList != this) {
    MarkSelectionStale();
    return;
  }
  m_selTotal = 1;
  // The other counts are already 0, because the total was 0 and the cache current.
  if (obj->m_kind < DOK_COUNT)
    m_selCount[obj->m_kind] = 1;
  m_pLastSelected = obj;
  m_selBounds = obj->m_bounds;
}

void CDisplayList::NoteDeselected(DisplayObject* obj)
{
  // Only removing the sole selected object has a known result. With two selected, the union
  // rectangle cannot be reduced without looking at the remaining object again.
  if ((m_state & DLS_SELECTION_STALE) || m_selTotal != 1 || m_pLastSelected != obj) {
    MarkSelectionStale();
    return;
  }
  m_pLastSelected = nullptr;
  RectSetEmpty(&m_selBounds);
  std::memset(m_selCount, 0, sizeof m_selCount);
  m_selTotal = 0;
}

int CDisplayList::GetSelectedCount()
{
  RefreshSelection();
  return m_selTotal;
}

DisplayObject* CDisplayList::GetSelectedObject()
{
  RefreshSelection();
  return m_pLastSelected;
}

int CDisplayList::GetSelectedCountOfKind(int kind)
{
  RefreshSelection();
  return kind >= 0 && kind < DOK_COUNT ? m_selCount[kind] : 0;
}

bool CDisplayList::GetBounds(RECT* out, bool selectedOnly, bool skipHidden, bool withLegends,
                             bool withScales)
{
  if (IsEmpty()) {
    RectSetEmpty(out);
    return false;
  }
  if (selectedOnly) {
    // The three filters do not apply to the selection, and the result is true even when nothing is
    // selected.
    RefreshSelection();
    *out = m_selBounds;
    return true;
  }
  // The cached extent answers only the filters it was computed with.
  int filters = (skipHidden ? 1 : 0) | (withLegends ? 2 : 0) | (withScales ? 4 : 0);
  // One extent is kept, for one set of filters: skipHidden with withScales is 1 + 4 = 5, and a
  // later call with 7 walks the list again.
  if ((m_state & DLS_EXTENT_STALE) || filters != m_extentFilters) {
    RectSetEmpty(&m_extent);
    for (POSITION pos = GetHeadPosition(); pos;) {
      DisplayObject* obj = GetNextObject(pos);
      if ((obj->m_kind == DOK_LEGEND && !withLegends) || (obj->m_kind == DOK_SCALE && !withScales) ||
          (skipHidden && obj->IsHidden()))
        continue;
      RectUnion(&m_extent, &obj->m_bounds);
    }
    m_extentFilters = filters;
    m_state &= ~DLS_EXTENT_STALE;
  }
  *out = m_extent;
  return true;
}

bool CDisplayList::CheckBoundaries(bool skipHidden, bool repairAreas, RECT* extent)
{
  RectSetEmpty(extent);
  long long total = 0;
  for (POSITION pos = GetHeadPosition(); pos;)
    total += GetNextObject(pos)->IsBoundaryObject() ? 1 : 0;
  // The gauge gets a length of at least 1, even without boundary objects.
  CProgressGauge gauge("Checking boundaries...", std::max<long long>(total, 1));
  long long done = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* obj = GetNextObject(pos);
    if (!obj->IsBoundaryObject())
      continue;
    // Stepped before hidden objects are skipped, since the total counts them as well. A cancelled
    // check returns false with a partial extent, and objects already handled keep their repairs
    // and new bounds.
    if (!gauge.Step(++done))
      return false;
    if (skipHidden && obj->IsHidden())
      continue;
    if (repairAreas && obj->m_kind == DOK_AREA)
      RepairAreaRings(static_cast<DL_Area*>(obj));
    obj->UpdateBounds(false, true, false, false, false, false);
    RectUnion(extent, &obj->m_bounds);
  }
  if (extent->left > extent->right || extent->top > extent->bottom)
    return false;
  // An extent without width or height is widened by one unit on both sides: a vertical line at x =
  // 500 gives 499 to 501.
  if (extent->left == extent->right) {
    --extent->left;
    ++extent->right;
  }
  if (extent->top == extent->bottom) {
    --extent->top;
    ++extent->bottom;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Hit testing and queries

namespace {
int g_pickIndexMinimum = 1024;

// One object of a pick: hidden objects and (unless asked) labels are not
// hit; no object hits outside its bounds, so most are passed over without
// the call.
int HitTestOne(DisplayObject* obj, const RECT* r, bool touch, bool withLabels)
{
  if (obj->IsHidden() || (!withLabels && obj->IsIDLabel()))
    return 0;
  const RECT& b = obj->m_bounds;
  // The comparisons are strict, so rectangles that share only an edge still reach the exact test:
  // a right side of 100 against a left side of 100 passes.
  if (r->right < b.left || b.right < r->left || r->bottom < b.top || b.bottom < r->top)
    return 0;
  return obj->HitTestRect(r, touch);
}
}  // namespace

int CDisplayList::SetPickIndexMinimum(int count)
{
  // The former value is returned so that a caller can put it back.
  const int previous = g_pickIndexMinimum;
  g_pickIndexMinimum = count;
  return previous;
}

// The index is good while no write scope was entered (every change of the
// list's order and the undo's restores take one), no object of the list
// marked its bounds changed, and the list has the same ends and length.
// Inside a write scope of this thread the objects may be changing: the list
// is walked.
bool CDisplayList::HitTestByIndex(const RECT* r, bool touch, bool withLabels, DisplayObject** hit, int* result)
{
  // False means that the index gives no answer and the caller must walk the list; a miss is true
  // with a result of 0.
  if (GetCount() < g_pickIndexMinimum || t_writeDepth > 0)
    return false;
  // Each thread has its own buffer, so the candidates can be tested after the mutex is released,
  // and its memory is reused by later picks.
  thread_local std::vector<DisplayObject*> candidates;
  {
    std::lock_guard<std::mutex> lock(m_pickIndexMutex);
    // Read before the build, so a write scope entered meanwhile leaves the index with an old
    // generation and the next pick rebuilds it.
    const unsigned long generation = ModelWriteGeneration();
    if (!m_pickIndex || m_pickIndexStale || m_pickIndex->generation != generation ||
        m_pickIndex->count != GetCount() || m_pickIndex->head != GetHeadPosition() ||
        m_pickIndex->tail != GetTailPosition()) {
      if (!m_pickIndex)
        m_pickIndex = std::make_unique<CPickIndex>();
      m_pickIndex->Build(*this);
      m_pickIndex->generation = generation;
      m_pickIndex->count = GetCount();
      m_pickIndex->head = GetHeadPosition();
      m_pickIndex->tail = GetTailPosition();
      m_pickIndexStale = false;
    }
    if (!m_pickIndex->Candidates(*r, &candidates))
      return false;
  }
  *result = 0;
  // The first hit wins, so the candidates have to come in the order of the walk, tail to head, for
  // both ways to agree.
  for (DisplayObject* obj : candidates)
    if ((*result = HitTestOne(obj, r, touch, withLabels))) {
      if (hit)
        *hit = obj;
      break;
    }
  return true;
}

int CDisplayList::HitTestRect(DisplayObject* start, const RECT* r, bool touch, bool withLabels,
                              DisplayObject** hit)
{
  if (hit)
    *hit = nullptr;
  if (IsEmpty())
    return 0;
  int result = 0;
  // The index can stand in only for a search that begins at the tail; other starting objects need
  // the walk, which wraps round.
  if ((!start || start == GetObjectAt(GetTailPosition())) && HitTestByIndex(r, touch, withLabels, hit, &result))
    return result;
  return HitTestRectByWalk(start, r, touch, withLabels, hit);
}

int CDisplayList::HitTestRectByWalk(DisplayObject* start, const RECT* r, bool touch, bool withLabels,
                                    DisplayObject** hit)
{
  if (hit)
    *hit = nullptr;
  if (IsEmpty())
    return 0;
  POSITION first;
  if (start) {
    first = FindObject(start);
    if (!first)
      InternalError(977);
  } else {
    first = GetTailPosition();
  }
  // Goes from the starting object towards the head, wraps to the tail and stops on returning to
  // the start. In A B C with start B the order is B, A, C.
  POSITION pos = first;
  do {
    DisplayObject* obj = GetObjectAt(pos);
    GetPrev(pos);
    if (!pos)
      pos = GetTailPosition();
    if (int result = HitTestOne(obj, r, touch, withLabels)) {
      if (hit)
        *hit = obj;
      return result;
    }
  } while (pos != first);
  return 0;
}

int CDisplayList::HitTestPoint(DisplayObject* start, int x, int y, bool withLabels, DisplayObject** hit)
{
  RECT r{x - g_pickTolerance.cx, y - g_pickTolerance.cy, x + g_pickTolerance.cx, y + g_pickTolerance.cy};
  return HitTestRect(start, &r, true, withLabels, hit);
}

int CDisplayList::IndexOf(const DisplayObject* obj, bool skipLabels) const
{
  int i = 0;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    // Compared before the label filter, so a label gets an answer too: in A, label, B with
    // skipLabels, both the label and B give 1.
    if (o == obj)
      return i;
    if (!skipLabels || !o->IsIDLabel())
      ++i;
  }
  return -1;
}

DisplayObject* CDisplayList::GetObjectAt(int index, bool skipLabels) const
{
  // An index below 0 or past the last counted object is an internal error, not a null result, so
  // callers must check the range against CountObjects with the same skipLabels.
  if (index < 0)
    InternalError(3107);
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if (skipLabels && o->IsIDLabel())
      continue;
    if (index-- == 0)
      return o;
  }
  InternalError(3113);
}

int CDisplayList::CountObjects(bool skipLabels) const
{
  if (!skipLabels)
    return static_cast<int>(GetCount());
  int n = 0;
  for (POSITION pos = GetHeadPosition(); pos;)
    if (!GetNextObject(pos)->IsIDLabel())
      ++n;
  return n;
}

DisplayObject* CDisplayList::FindByPID(const char* text, int kind) const
{
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    DL_Text* pid = o->GetPIDLabel();
    // The text must match exactly, and the first match in list order wins; a kind of -1 accepts
    // any kind.
    if (pid && pid->m_text == text && (kind == -1 || o->m_kind == kind))
      return o;
  }
  return nullptr;
}

DisplayObject* CDisplayList::FindKind(int kind, bool selectedOnly) const
{
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if (o->m_kind == kind && (!selectedOnly || o->IsSelected()))
      return o;
  }
  return nullptr;
}

POSITION CDisplayList::FindFirstMarked() const
{
  for (POSITION pos = GetHeadPosition(); pos;) {
    // GetNextObject moves pos on, so the position to be returned is saved first.
    POSITION at = pos;
    if (GetNextObject(pos)->m_flags & DOF_REGION)
      return at;
  }
  return nullptr;
}

POSITION CDisplayList::FindLastMarked() const
{
  for (POSITION pos = GetTailPosition(); pos;) {
    POSITION at = pos;
    if (static_cast<DisplayObject*>(GetPrev(pos))->m_flags & DOF_REGION)
      return at;
  }
  return nullptr;
}

bool CDisplayList::HasPIDLabels(bool selectedOnly) const
{
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if ((!selectedOnly || o->IsSelected()) && o->GetPIDLabel())
      return true;
  }
  return false;
}

bool CDisplayList::HasSIDLabels(bool selectedOnly) const
{
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* o = GetNextObject(pos);
    if ((!selectedOnly || o->IsSelected()) && o->GetSIDLabel())
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Record

void CDisplayList::SerializeObjects(CArchive& ar, bool selectedOnly)
{
  // Identifiers are numbered per stream: with no stream context current,
  // this record is its own stream.
  CObjectStreamContext local;
  CObjectStreamContext* ctx = GetObjectStreamContext();
  // Keeps the context current during the call, so objects serialized inside it share the same
  // numbering.
  CObjectStreamScope scope(ctx ? ctx : &local);
  if (ar.IsStoring())
    WriteObjects(ar, selectedOnly, ctx ? *ctx : local);
  else
    ReadObjects(ar, selectedOnly);
}

namespace {

// The gauge of a list's record: "Saving layer" or "Loading layer" with ": "
// and the layer's name when it has one, "Copying..." and "Pasting..." on the
// clipboard. A legend's items are read and written inside their layer's
// record and show none of their own.
std::unique_ptr<CProgressGauge> ListGauge(const CDisplayList& list, const CObjectStreamContext* ctx, bool storing,
                                          long long count)
{
  if (list.GetOwnerKind() == DLO_COMPOSITE)
    return nullptr;
  std::string message;
  if (ctx && ctx->clipboard) {
    message = storing ? "Copying..." : "Pasting...";
  } else {
    message = storing ? "Saving layer" : "Loading layer";
    if (ctx && !ctx->layerName.empty())
      message += ": " + ctx->layerName;
  }
  return std::make_unique<CProgressGauge>(message, count);
}

// Esc in the gauge ends the save or the load; the user knows why.
void StepListGauge(CProgressGauge* gauge, long long done)
{
  if (gauge && !gauge->Step(done))
    AfxThrowUserException();
}

}  // namespace

void CDisplayList::WriteObjects(CArchive& ar, bool selectedOnly, CObjectStreamContext& ctx)
{
  ar << kListOpenGuard;
  // Gives the list its own number in the archive's object map. ReadObjects does the same at the
  // same point; otherwise later references would be off by one.
  ar.MapObject(this);
  ar << m_state << m_showKinds << m_ownerKind << ctx.Id(m_pOwner);
  std::vector<DisplayObject*> entries;
  for (POSITION pos = GetHeadPosition(); pos;) {
    DisplayObject* obj = GetNextObject(pos);
    if (!selectedOnly) {
      entries.push_back(obj);
      continue;
    }
    if (!obj->IsSelected())
      continue;
    entries.push_back(obj);
    // Labels of a selected object are written even when not selected themselves, so the owner
    // keeps them. A selected label is left to its own turn in the loop and so is not written
    // twice.
    for (DL_Text* label : {obj->GetPIDLabel(), obj->GetSIDLabel()})
      if (label && !label->IsSelected())
        entries.push_back(label);
  }
  ar.WriteCount(entries.size());
  {
    // measures still waiting are taken together before the records
    std::vector<DL_Area*> areas;
    for (DisplayObject* obj : entries)
      if (obj->m_kind == DOK_AREA)
        areas.push_back(static_cast<DL_Area*>(obj));
    DL_Area::SettleMeasures(areas);
  }
  std::unique_ptr<CProgressGauge> gauge = ListGauge(*this, &ctx, true, static_cast<long long>(entries.size()));
  long long written = 0;
  for (DisplayObject* obj : entries) {
    // The identifier precedes the object; on reading it goes to PrepareLabelLinks.
    ar << ctx.Id(obj);
    ar.WriteObject(obj);
    StepListGauge(gauge.get(), ++written);
  }
  ar << kListCloseGuard;
}

namespace {

// An entry of the list is always an object of its own, new in the stream: a
// reference to an object read before (the layer being read, the document's
// layer list, an object already in a list) is a damaged file. Nothing is
// made for a class that is not a display object; an object whose record
// cannot be read is freed.
DisplayObject* ReadNewEntry(CArchive& ar)
{
  UINT schema = 0;
  DWORD objectTag = 0;
  CRuntimeClass* cls = ar.ReadClass(nullptr, &schema, &objectTag);
  if (!cls)
    AfxThrowArchiveException(CArchiveException::badIndex);
  CObject* made = cls->CreateObject();
  auto* obj = dynamic_cast<DisplayObject*>(made);
  // Covers both a class that could not create an object and one of the wrong type; deleting null
  // does nothing.
  if (!obj) {
    delete made;
    AfxThrowArchiveException(CArchiveException::badClass);
  }
  // Mapped before its record is read, so the numbering matches the writer's and references inside
  // the record can find the object.
  ar.MapObject(obj);
  // Objects have schemas of their own, so the enclosing one is put back on success and on failure.
  UINT previous = ar.GetObjectSchema();
  ar.SetObjectSchema(schema);
  try {
    obj->Serialize(ar);
  } catch (...) {
    ar.SetObjectSchema(previous);
    delete obj;
    throw;
  }
  ar.SetObjectSchema(previous);
  return obj;
}

}  // namespace

void CDisplayList::ReadObjects(CArchive& ar, bool selectedOnly)
{
  WORD guard;
  ar >> guard;
  if (guard != kListOpenGuard)
    AfxThrowArchiveException(CArchiveException::badSchema);
  ar.MapObject(this);
  std::vector<DisplayObject*> added;
  try {
    DWORD state, showKinds, ownerId;
    WORD ownerKind;
    ar >> state >> showKinds >> ownerKind >> ownerId;
    // The stored state and kinds replace the list's own. Owner kind and identifier are read only
    // to keep the stream in step; the list keeps the owner it has.
    m_state = state;
    m_showKinds = showKinds;
    DWORD count = ar.ReadCount();
    std::unique_ptr<CProgressGauge> gauge = ListGauge(*this, GetObjectStreamContext(), false, count);
    CIdPairArray table;
    for (DWORD i = 0; i < count; ++i) {
      StepListGauge(gauge.get(), i);
      DWORD id;
      ar >> id;
      DisplayObject* obj = ReadNewEntry(ar);
      // a metafile without picture data is deleted and skipped
      if (obj->m_kind == DOK_METAFILE && !static_cast<DL_Metafile*>(obj)->m_hPicture) {
        delete obj;
        continue;
      }
      // Until the object is in the list and in added, the outer handler does not know it, so it is
      // freed here.
      try {
        obj->PrepareLabelLinks(table, id);
      } catch (...) {
        delete obj;
        throw;
      }
      InsertAfter(nullptr, obj);
      added.push_back(obj);
      // On reading, selectedOnly means that the objects just added become selected.
      if (selectedOnly)
        obj->Select(0, false, false);
    }
    int hint = 0;
    // Links wait until the last entry is read, because a label and its owner may come in either
    // order.
    for (int i = 0; i < table.GetSize(); ++i)
      table[i].object->ResolveLabelLinks(table, &hint);
    for (int i = 0; i < table.GetSize(); ++i) {
      DisplayObject* obj = table[i].object;
      // A label whose owner was not in the record, such as one written without it, stays as a free
      // text and is counted in the context.
      if (table[i].id != 0 && obj->IsIDLabel() && !static_cast<DL_Text*>(obj)->m_pOwner) {
        static_cast<DL_Text*>(obj)->MakeFreeText();
        if (CObjectStreamContext* ctx = GetObjectStreamContext())
          ++ctx->freedLabels;
      }
    }
    MarkStale();
    ar >> guard;
    if (guard != kListCloseGuard)
      AfxThrowArchiveException(CArchiveException::badSchema);
  } catch (...) {
    // Nothing of a record that could not be read stays in the list.
    CUndoSuspendScope suspend;
    // Links are cut in both directions before anything is deleted. Otherwise deleting an owner
    // would also delete its label, and the loop below would meet that freed label again.
    for (DisplayObject* obj : added) {
      if (obj->IsIDLabel())
        static_cast<DL_Text*>(obj)->m_pOwner = nullptr;
      if (DL_Text** slot = obj->PIDLabelRef())
        *slot = nullptr;
      if (DL_Text** slot = obj->SIDLabelRef())
        *slot = nullptr;
    }
    for (auto it = added.rbegin(); it != added.rend(); ++it)
      DeleteDisplayObject(*it);
    MarkStale();
    throw;
  }
}

// ---------------------------------------------------------------------------

bool DeleteDisplayObject(DisplayObject* obj)
{
  if (!obj)
    return true;
  // Held through the recursive calls for the labels, which only raise the depth.
  CModelWriteScope write;
  if (CDisplayList* list = obj->m_pList) {
    if (POSITION pos = list->FindObject(obj)) {
      list->OnRemovePosition(pos);
      list->RemoveAt(pos, obj);
      list->MarkStale();
    }
    obj->m_pList = nullptr;
  }
  if (obj->IsIDLabel()) {
    auto* label = static_cast<DL_Text*>(obj);
    if (DisplayObject* owner = label->m_pOwner) {
      DL_Text** slot = obj->m_kind == DOK_PID ? owner->PIDLabelRef() : owner->SIDLabelRef();
      // The slot is cleared only if it names this label, so that the owner keeps no pointer to a
      // freed object and a different label in the slot is untouched.
      if (slot && *slot == label)
        *slot = nullptr;
      label->m_pOwner = nullptr;
    }
  }
  // Labels are list entries of their own, and the recursive calls take them out of their list as
  // well. Both ends of a link are cut first, so the call for the label does not go back to the
  // object being deleted.
  DL_Text* pid = obj->GetPIDLabel();
  DL_Text* sid = obj->GetSIDLabel();
  if (pid) {
    pid->m_pOwner = nullptr;
    *obj->PIDLabelRef() = nullptr;
    DeleteDisplayObject(pid);
  }
  if (sid) {
    sid->m_pOwner = nullptr;
    *obj->SIDLabelRef() = nullptr;
    DeleteDisplayObject(sid);
  }
  delete obj;
  return true;
}
