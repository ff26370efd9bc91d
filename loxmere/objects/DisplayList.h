// CDisplayList: the ordered list of display objects of a layer or of a
// composite object. List order is drawing order (head first, tail on top).
// The list owns its objects, caches the selection (per-kind counts, last
// selected object, selection bounds) and the extent, holds the show-by-kind
// bits, and lets a walk delete objects through registered live iterators.
//
// Record (SerializeObjects):
//   WORD 0xABCD, DWORD state, DWORD shown kinds, WORD owner kind,
//   DWORD owner identifier, count (WORD, or 0xFFFF + DWORD),
//   count x (DWORD object identifier, object record), WORD 0xABCE.
//
// Threads: the list is changed on the user-interface thread only. Drawing
// threads read lists and objects inside a CModelReadScope; every change of
// a list's structure (insertion, removal, deletion, moves) takes the
// program-wide model lock exclusively (CModelWriteScope), so an object is
// never unlinked or freed while a drawing thread walks over it. A command
// that also changes objects' fields in place holds a CModelWriteScope over
// the change. The write scope nests on its thread; a read scope on a thread
// that holds the write scope takes nothing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <shared_mutex>
#include <vector>

#include "afx/Collections.h"
#include "objects/DisplayObject.h"

class CModelWriteScope {
 public:
  CModelWriteScope();
  ~CModelWriteScope();
  CModelWriteScope(const CModelWriteScope&) = delete;
  CModelWriteScope& operator=(const CModelWriteScope&) = delete;
};

// Counts the write scopes entered so far: a reader that remembers a place in
// a list (a position, an index) knows it is still good while the count stays.
unsigned long ModelWriteGeneration();

class CModelReadScope {
 public:
  CModelReadScope();
  // Waits for the lock only while giveUp stays false: a drawing that was
  // cancelled while a writer held the model stops waiting (Entered false).
  explicit CModelReadScope(const std::atomic<bool>& giveUp);
  ~CModelReadScope();
  bool Entered() const { return m_locked || m_nested; }
  CModelReadScope(const CModelReadScope&) = delete;
  CModelReadScope& operator=(const CModelReadScope&) = delete;

 private:
  bool m_locked;
  bool m_nested = false;
};

// Pick tolerance (half-width, half-height in page units): 50 x 50 after
// every list construction; the tools set it from the pick size setting.
extern SIZE g_pickTolerance;
void SetPickTolerance(int width, int height);

enum : DWORD {
  DLS_SELECTION_STALE = 0x1,
  DLS_EXTENT_STALE = 0x2,
  DLS_NO_OWNER = 0x4,
};

enum : WORD { DLO_NONE = 0, DLO_LAYER = 1, DLO_COMPOSITE = 2 };

constexpr WORD kListOpenGuard = 0xABCD;
constexpr WORD kListCloseGuard = 0xABCE;

// Sort keys of the Sort Objects command.
enum : int {
  SORT_KIND = 0,
  SORT_PID = 1,
  SORT_SID = 2,
  SORT_ATTRIB1 = 3,
  SORT_ATTRIB2 = 4,
  SORT_VERTICES = 5,
  SORT_LENGTH = 6,
  SORT_AREA = 7,
  SORT_ORIENTATION = 8,
  SORT_RINGS = 9,
  SORT_HYPERLINK = 10,
  SORT_COLUMN = 11,
};
// Key 11: an object's value in a worksheet column of the layer's linked
// data (the link library answers it): false when it has none; otherwise a
// text (*isText) or a number.
using SortColumnGetter = std::function<bool(DisplayObject* object, bool* isText, std::string* text, double* value)>;

class CPickIndex;

class CDisplayList : public CObList {
  DECLARE_SERIAL(CDisplayList)
 public:
  CDisplayList() : CDisplayList(DLO_NONE, nullptr) {}
  CDisplayList(WORD ownerKind, void* owner);
  ~CDisplayList() override;

  void SetOwner(WORD kind, void* owner);
  WORD GetOwnerKind() const { return m_ownerKind; }
  void* GetOwner() const { return m_pOwner; }
  // The list's Shapes object of the automation layer (made on first request).
  void*& AutoShapesSlot() { return m_pAutoShapes; }

  DisplayObject* GetObjectAt(POSITION pos) const { return static_cast<DisplayObject*>(GetAt(pos)); }
  DisplayObject* GetNextObject(POSITION& pos) const
  {
    return static_cast<DisplayObject*>(GetNext(pos));
  }
  POSITION FindObject(const DisplayObject* obj) const
  {
    return Find(const_cast<DisplayObject*>(obj));
  }

  void CopyFrom(const CDisplayList& other);

  // --- Insertion and removal -------------------------------------------------
  POSITION InsertBefore(POSITION pos, DisplayObject* obj);
  POSITION InsertAfter(POSITION pos, DisplayObject* obj);
  void AddObject(DisplayObject* obj);
  // Takes the node out; neither clears the object's list pointer nor marks
  // the caches stale (callers do).
  void RemoveAt(POSITION pos, DisplayObject* obj = nullptr);
  void MoveObjectTo(DisplayObject* obj, POSITION hint, DisplayObject* next, int where);
  int TakeObjectsFrom(CDisplayList& src, DisplayObject* anchor, POSITION at, bool selectedOnly);
  bool DeleteObjectsAfter(POSITION pos);

  // --- Live iterators --------------------------------------------------------
  void AddIterator(POSITION* variable, bool forward);
  void RemoveIterator(POSITION* variable);
  void OnRemovePosition(POSITION pos);

  // --- Caches ----------------------------------------------------------------
  int GetSelectedCount();
  DisplayObject* GetSelectedObject();
  int GetSelectedCountOfKind(int kind);
  bool GetBounds(RECT* out, bool selectedOnly, bool skipHidden, bool withLegends, bool withScales);
  // Under the gauge "Checking boundaries..." every boundary object (hidden
  // ones left out when asked) recomputes its own bounds, areas with their
  // rings repaired first when asked, and joins the extent, which is widened
  // by 1 on a side where it has no width or height. False when it is empty
  // or the gauge was cancelled.
  bool CheckBoundaries(bool skipHidden, bool repairAreas, RECT* extent);
  void MarkSelectionStale() { m_state |= DLS_SELECTION_STALE; }
  // Tells the panes and the status bar that the selection changed, after
  // changes made through Select and Deselect alone (the cache follows them).
  void NotifySelectionFollowed();
  // An object of this list was selected or deselected: the selection cache
  // follows where that is exact without a walk, and goes stale otherwise.
  void NoteSelected(DisplayObject* obj);
  void NoteDeselected(DisplayObject* obj);
  // Bounds changed: the extent and the pick index are built again.
  void MarkExtentStale()
  {
    m_state |= DLS_EXTENT_STALE;
    m_pickIndexStale = true;
  }
  void MarkStale()
  {
    m_state |= DLS_SELECTION_STALE | DLS_EXTENT_STALE;
    m_pickIndexStale = true;
  }
  bool IsKindShown(int kind) const { return kind >= 0 && kind < 32 && (m_showKinds >> kind) & 1; }

  // --- Hit testing and queries -----------------------------------------------
  // From start (or the tail) towards the head, round to start: the first
  // shown object that r hits. A long list asks its pick index which objects'
  // bounds meet r; HitTestRectByWalk asks every object (the same answer).
  int HitTestRect(DisplayObject* start, const RECT* r, bool touch, bool withLabels, DisplayObject** hit);
  int HitTestRectByWalk(DisplayObject* start, const RECT* r, bool touch, bool withLabels, DisplayObject** hit);
  // Lists shorter than this are walked (the tests lower it).
  static int SetPickIndexMinimum(int count);
  int HitTestPoint(DisplayObject* start, int x, int y, bool withLabels, DisplayObject** hit);
  int IndexOf(const DisplayObject* obj, bool skipLabels) const;
  DisplayObject* GetObjectAt(int index, bool skipLabels) const;
  int CountObjects(bool skipLabels) const;
  DisplayObject* FindByPID(const char* text, int kind) const;
  DisplayObject* FindArea(bool selectedOnly) const { return FindKind(DOK_AREA, selectedOnly); }
  DisplayObject* FindCurve(bool selectedOnly) const { return FindKind(DOK_CURVE, selectedOnly); }
  DisplayObject* FindBitmap(bool selectedOnly) const { return FindKind(DOK_BITMAP, selectedOnly); }
  POSITION FindFirstMarked() const;
  POSITION FindLastMarked() const;
  bool HasPIDLabels(bool selectedOnly) const;
  bool HasSIDLabels(bool selectedOnly) const;

  // --- Selection and arrangement (objects/DisplayListSelection.cpp) --------------
  // Every shown object selected; the number selected.
  int SelectAll();
  // Selected objects deselected, the others selected; the number considered.
  int InvertSelection();
  // Every shown object whose kind bit is set in kindMask selected, every
  // other object deselected; the number selected.
  int SelectByKind(DWORD kindMask);
  // The kinds drawn (bit k for kind k), every object's hidden flag made to
  // follow; one undo step "Show Objects". Hidden objects are deselected.
  void SetShownKinds(DWORD kindMask);
  // mode: bit 0x1 touch (else inside), bit 0x10 tell the Object Manager,
  // mode & 0xE 2 select, 4 deselect, 8 toggle the hit objects. withDialog
  // hands the rectangle to the selection dialog instead (result 1). The
  // number of changes; 0 and message 5000 for another mode.
  int SelectInRect(const RECT* r, int mode, bool withDialog);
  // The number that were selected.
  int DeselectAll(bool notifyObjectManager, bool notifyPanes);
  // horizontal 0 left, 1 centre, 2 right, -1 keep; vertical 0 top, 1 middle,
  // 2 bottom, -1 keep. The number moved.
  int AlignSelected(int horizontal, int vertical);
  // Turns the selected objects by degrees (counter-clockwise on the page)
  // about the selection's centre or each about its own; the number turned.
  int RotateSelected(double degrees, bool aboutSelectionCentre, bool recordUndo);
  // Maps from onto to for the selected (or all) objects; legends and scale
  // bars only when asked. The number transformed.
  int MoveResizeSelection(const GRECT* from, const GRECT* to, bool recordUndo, bool selectedOnly,
                          bool withLegends, bool withScales);
  int MoveResizeSelection(const RECT* from, const RECT* to, bool recordUndo, bool selectedOnly,
                          bool withLegends, bool withScales);
  // Moves obj (at pos) past the next unselected shown object towards the
  // tail (direction 1) or the head; false when there is none.
  bool StepZOrder(DisplayObject* obj, POSITION pos, int direction);
  // Tells the panes and the status bar that the selection changed.
  void NotifySelectionChanged();

  // --- Sorting and scaling (objects/DisplayListSort.cpp) ---------------------------
  // Reorders the list by one of the keys of the Sort Objects command
  // (SORT_KIND ... SORT_COLUMN); objects without the key go before the
  // sorted run for the keys that not every object has, ID labels keep their
  // places after it. The order is recorded for undo (the caller's
  // transaction). False, nothing changed, when no object has the key.
  bool SortObjects(int key, bool descending, bool ignoreCase, const SortColumnGetter* column = nullptr);
  // Moves every vertex of the selected objects towards (or away from) the
  // selection's centre, or each object's own, to percent of its distance;
  // one undo step "Emphasize". Nothing at 100. The number scaled.
  int ScaleSelectedByPercent(bool aboutSelectionCentre, int percent);

  // --- Record ----------------------------------------------------------------
  void Serialize(CArchive& ar) override { SerializeObjects(ar, false); }
  void SerializeObjects(CArchive& ar, bool selectedOnly);

  DWORD m_state;
  DWORD m_showKinds;

 private:
  struct LiveIterator {
    POSITION* variable;
    bool forward;
  };
  DisplayObject* FindKind(int kind, bool selectedOnly) const;
  void RefreshSelection();
  void WriteObjects(CArchive& ar, bool selectedOnly, CObjectStreamContext& ctx);
  void ReadObjects(CArchive& ar, bool selectedOnly);
  bool HitTestByIndex(const RECT* r, bool touch, bool withLabels, DisplayObject** hit, int* result);

  std::vector<LiveIterator> m_iterators;
  std::unique_ptr<CPickIndex> m_pickIndex;
  std::mutex m_pickIndexMutex;
  bool m_pickIndexStale = true;
  void* m_pAutoShapes = nullptr;
  WORD m_ownerKind;
  void* m_pOwner;
  RECT m_extent;
  int m_extentFilters = -1;  // the filters m_extent was computed with
  RECT m_selBounds;
  DisplayObject* m_pLastSelected = nullptr;
  int m_selCount[DOK_COUNT];
  int m_selTotal = 0;
};

// Deletes an object with its ID labels (true, also for null): live iterators
// are moved off it, it leaves its list, a label clears its owner's slot, its
// own labels are deleted the same way, then the object.
bool DeleteDisplayObject(DisplayObject* obj);

// The selection dialog of a rectangle (the map view installs it): the list,
// the rectangle and whether touching counts. Without one SelectInRect with
// the dialog does nothing but answer 1.
using SelectInRectDialogHook = void (*)(CDisplayList* list, const RECT* r, bool touch);
SelectInRectDialogHook SetSelectInRectDialogHook(SelectInRectDialogHook hook);
