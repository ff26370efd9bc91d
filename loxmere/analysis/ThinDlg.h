// Thinning of boundaries: the vertex reduction of polylines (deviation
// distance, keep every nth vertex, vertex averaging) and the thinning of the
// selected areas and curves of a layer in which every border that adjacent
// objects share is thinned once and written back identically into each of
// them, unselected neighbours included, so neighbouring areas stay gap-free.
//
// CThinSession is the state of the "Thin Boundary" dialog without its
// window: the open "Thin" transaction, previews that undo one another
// without touching the user's redo list, OK and Cancel. The automation path
// uses ThinSelectedBoundaries.
#pragma once

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geom/Rect.h"

class CDisplayList;
class CUndoDocument;
class DisplayObject;

enum : int { THIN_DEVIATION = 0, THIN_REMOVAL_RATE = 1, THIN_AVERAGE_RATE = 2 };

// --- plain vertex arrays ---------------------------------------------------
// Appends the vertices kept between start (exclusive) and end (inclusive) by
// the recursive deviation rule: the vertex farthest from the chord line when
// its distance exceeds d (the vertex farthest from the start by more than d
// when the chord is not longer than d), splitting there; ties keep the
// earlier vertex. Iterative, so long arcs cannot exhaust the stack.
void ThinByDeviation(int start, int end, const GPOINT* in, std::vector<GPOINT>& out, double d);

// One arc thinned by a method: parameter is d in the vertices' units for the
// deviation method, n for the two rates (must be at least 1). An arc of 2 or
// fewer vertices comes out unchanged; a closed arc (last vertex equal to the
// first) of 4 or more vertices keeps at least 4 (first, second,
// second-to-last and last).
void ThinArc(const GPOINT* in, int n, int method, double parameter, std::vector<GPOINT>& out);

// --- on map objects --------------------------------------------------------
struct ThinParameters {
  int method = THIN_DEVIATION;
  int deviation = 10;  // thousandths of a page inch
  int removalRate = 3;
  int averageRate = 3;
  bool operator==(const ThinParameters&) const = default;
};

// The tables of one thinning run over the selected areas and curves of a
// list (the active layer's): objects, their arcs and the arcs' occurrences.
class CBoundaryThinner {
 public:
  explicit CBoundaryThinner(CDisplayList* list) : m_list(list) {}
  ThinParameters params;

  // Builds the tables when they are empty (undo records of every object that
  // changes go into the open transaction), thins the arcs, rebuilds the
  // objects and invalidates the views. false when the tables could not be
  // built (nothing changed) or the parameter is not usable.
  bool ThinSelection();
  void FreeTables();
  // The total vertex count of the selected areas and curves.
  int PointsInSelection() const;
  int ArcCount() const { return static_cast<int>(m_arcs.size()); }

 private:
  struct Piece {
    DisplayObject* object;
    std::vector<GPOINT> vertices;
    GRECT bounds;
  };
  struct Arc {
    std::vector<GPOINT> vertices;
    std::vector<GPOINT> thinned;
    bool thin = false;
  };
  struct Part {
    int arc;
    bool reversed;
    int ring;  // -1: the object whole
  };
  struct Entry {
    DisplayObject* object;
    int firstPart, partCount;
  };

  bool BuildTopology();
  bool FindNeighbours(DisplayObject* object, std::vector<Piece>& pieces);
  bool AddArcs(std::vector<Piece>& pieces, bool thin);
  void SplitRing(const std::vector<Piece>& pieces, int first, int count, int ring, bool thin);
  void AddArc(const GPOINT* v, int n, int ring, bool thin);
  void ThinArcs();
  void Rebuild();

  CDisplayList* m_list;
  std::vector<Arc> m_arcs;
  std::vector<Part> m_parts;
  std::vector<Entry> m_objects;
  std::unordered_set<DisplayObject*> m_inTable;
  struct ArcKeyHash {
    std::size_t operator()(const std::pair<std::size_t, int>& k) const
    {
      return k.first ^ (static_cast<std::size_t>(k.second) * 0x9E3779B97F4A7C15ull);
    }
  };
  // Arcs by their unordered end vertices and count.
  std::unordered_map<std::pair<std::size_t, int>, std::vector<int>, ArcKeyHash> m_arcIndex;
};

// The dialog's state: Start checks the selection (message 5000 "Internal
// Error" when the active layer has no selected area or curve), reads the
// settings, counts the points and opens the transaction "Thin"; the
// destructor lowers the undo levels raised by the constructor and clears
// the marks of the layer.
class CThinSession {
 public:
  explicit CThinSession(CDisplayList* list);
  ~CThinSession();
  CThinSession(const CThinSession&) = delete;
  CThinSession& operator=(const CThinSession&) = delete;

  bool Start();
  ThinParameters params;
  // Thins with the parameters (undoing an earlier preview first, without
  // touching the redo history); unchanged parameters after a preview do
  // nothing. false: "Cannot thin these boundaries" was reported, the
  // transaction dropped, and the dialog must close.
  bool Preview();
  // Preview unless already applied with these parameters, then the settings
  // written, the document marked modified and the transaction kept.
  bool Ok(bool writeSettings = true);
  void Cancel();
  int PointsInSelection() const { return m_points; }
  bool PreviewApplied() const { return m_previewApplied; }

 private:
  bool Apply();
  void RevertPreview();

  CDisplayList* m_list;
  CBoundaryThinner m_thinner;
  ThinParameters m_lastApplied;
  bool m_previewApplied = false;
  bool m_open = false;
  int m_points = 0;
};

// The automation road: method and parameter (the deviation distance in page
// units) without the dialog, on the active layer. A rate below 1 or a
// distance not above 0 is refused with a message. Reports "Cannot thin
// these boundaries" when thinning fails; marks the document modified on
// success.
bool ThinSelectedBoundaries(int method, double parameter);

// Revert of the newest transaction of a document's journal that leaves its
// redo list as it was: the open transaction is closed and kept, undone, and
// the redo step that produced is freed.
void UndoKeepingRedoList(CUndoDocument* doc);
