// The insets of a map document: framed sub-maps on the page, each drawing a
// chosen set of the document's layers again through a content transform of
// its own, so that a region of the map is shown a second time at the place
// and scale of its box. The list keeps the insets in drawing order (the last
// lies on top) with the index of the active inset (-1 none).
//
// The frame is a rectangle shape (kind 4, object flag 0x40) that belongs to
// no display list: its rectangle is the source region on the page, its own
// transform places the box, its line and fill are the box's look.
//
// Threads: insets are changed on the user-interface thread only; a drawing
// thread reads them while it draws the document. Drawing works on the
// drawing context's own transform stack and on values it computes itself,
// never on the program's current document, active layer or the document's
// save stack.
#pragma once

#include <vector>

#include "afx/Archive.h"
#include "afx/CString.h"
#include "base/Transform.h"
#include "objects/DL_Solid.h"
#include "win/types.h"

class CLayerList;
class CPlotDoc;
class CProgressGDC;
class CView;
class PlotLayer;

enum : DWORD {
  INSET_VISIBLE = 0x1,
  INSET_EXPANDED = 0x2,
  INSET_SELECTED = 0x4,
  INSET_ACTIVE_MARK = 0x8,
};

// The object flag of an inset frame.
constexpr BYTE kInsetFrameFlag = 0x40;

struct InsetRecord {
  DWORD flags = INSET_VISIBLE;
  CString name;
  DL_Solid frame;
  CAffine2D contentTransform = kIdentityAffine;
  double zoom = 1.0;
  POINT origin{0, 0};
  std::vector<PlotLayer*> layers;  // not owned, in layer-list order

  InsetRecord();
  InsetRecord(const InsetRecord& other);
  InsetRecord& operator=(const InsetRecord& other);
  // Copies every field, the frame with both of its bundles.
  void Assign(const InsetRecord& other);

  CString GetName() const { return name; }
  void SetName(const char* text);
  bool IsVisible() const { return (flags & INSET_VISIBLE) != 0; }
  bool IsSelected() const { return (flags & INSET_SELECTED) != 0; }
  bool IsExpanded() const { return (flags & INSET_EXPANDED) != 0; }
  // False when already so.
  bool SetVisible(bool visible, bool notify);
  void SetSelected(bool selected);
  void SetExpanded(bool expanded);
  bool ContainsLayer(const PlotLayer* layer) const;
  // The box on the page (the frame's bounds).
  const RECT& FrameBounds() const { return frame.m_bounds; }
  // Whether the page point lies inside the box.
  bool FrameContains(const GPOINT& page) const;
  // The box and the part of the main map the inset shows join acc.
  void AddAffectedArea(RECT* acc) const;
  // A page rectangle of the main map as the inset shows it (both corners
  // through the content transform, rounded).
  RECT ContentToPage(const RECT& r) const;
  // Draws frame and layers; false when the drawing was stopped.
  bool Draw(CPlotDoc* doc, CProgressGDC* dc, const RECT* clip, bool selectedOnly, bool isActive) const;
};

class InsetList {
 public:
  std::vector<InsetRecord> insets;
  int activeIndex = -1;

  int GetCount() const { return static_cast<int>(insets.size()); }
  void Clear();
  // The active record, or null.
  InsetRecord* GetActive();
  const InsetRecord* GetActive() const;
  void SetActive(int index);
  int CountSelected() const;
  int FirstSelected() const;
  int IndexOf(const InsetRecord* record) const;
  // One row per inset plus one per layer of each expanded inset.
  int CountTreeRows() const;
  void SetAllSelected(bool selected);
  // The union of every frame's bounds, visible or not (empty sentinel).
  RECT GetFramesBounds() const;
  // The last inset whose box holds the point, hidden ones too; -1 none.
  int HitTest(const GPOINT& page) const;
  bool DrawAll(CPlotDoc* doc, CProgressGDC* dc, const RECT* clip, bool selectedOnly) const;
  // The rectangle (null: everything) invalidated in the view again where
  // each inset shows it.
  void InvalidateInViews(CPlotDoc* doc, CView* view, const RECT* rect) const;
  bool SetVisibility(CPlotDoc* doc, bool visible, bool selectedOnly);
  bool ToggleVisibility(CPlotDoc* doc, bool selectedOnly);
  // Deletes the selected insets. The active inset stays the same inset when
  // it is kept and none is active when it went; *focus is the index to put
  // the focus on (-1 none). The number deleted.
  int DeleteSelected(CPlotDoc* doc, int* focus);
  int MoveSelectedForward();
  int MoveSelectedBackward();
  int MoveSelectedTo(int position);
  void ResolveActiveMarker();
  // Drops references to layers that are not in the list and puts the rest
  // in list order.
  void SyncLayers(const CLayerList* layers);
};

// Told when insets change in ways the Inset Manager shows (names, the
// active inset, visibility, creation and deletion); list may be null.
using InsetChangeHook = void (*)(const InsetList* list);
InsetChangeHook SetInsetChangeHook(InsetChangeHook hook);

// The first inset with exactly this name; -1 none.
int FindInsetByName(const InsetList& list, const char* name);
// The name of the next inset: "Inset %d", one more than the count and than
// every number after "Inset " in the names.
CString NextInsetName(const InsetList& list);
// Appends an inset of every layer over the document's bounds (the page less
// a tenth on each side when empty), its box the lower-left quarter with the
// smaller side at least two inches. The caller opened the undo transaction
// and recorded the list; it makes the inset active. The new index.
int CreateInset(CPlotDoc* doc, const char* name, double zoom, POINT origin, int zoomMarginLogical);

// The frame's record in the document file (the rectangle shape's record).
void SerializeInsetFrame(CArchive& ar, InsetRecord& inset);
