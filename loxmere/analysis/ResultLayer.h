// Small pieces the creating analysis commands share: the vertices of a
// source object, the layer the results go to (a new one made on demand and
// taken away again when nothing was made) and the retiring of sources.
#pragma once

#include <vector>

#include "afx/Collections.h"
#include "analysis/SetOpIdOptions.h"
#include "geom/Rect.h"

class CDisplayList;
class CPlotDoc;
class DisplayObject;
class PlotLayer;

// The drawn vertices of an object through its transform (without it when
// applyTransform is false), with one ring count per ring (one for curves
// and one-ring areas). false without vertices.
bool GetObjectOutline(DisplayObject* object, std::vector<GPOINT>& points, std::vector<int>& ringCounts,
                      bool applyTransform = true);

// The layer results go to inside an open transaction: the given one, or a
// new layer added to the document while the active layer stays active.
class CResultLayer {
 public:
  CResultLayer(CPlotDoc* doc, PlotLayer* target);
  ~CResultLayer();
  PlotLayer* Layer() const { return m_layer; }
  CDisplayList* List() const;
  bool IsActive() const;
  // Nothing was made: a layer made here is removed again.
  void Abandon();

 private:
  CPlotDoc* m_doc;
  PlotLayer* m_layer;
  bool m_created = false;
};

// Gives an area or curve new vertices (page coordinates, its transform
// reset to the identity) and, for an area, one count per ring; every
// change recorded for undo and the bounds recomputed.
void ReplaceOutlineUndoable(DisplayObject* object, const std::vector<GPOINT>& points, const std::vector<int>& ringCounts);

// A source taken out of the map with undo, or only deselected.
void RetireSource(DisplayObject* object, bool keep, RECT* dirty);

// Reports message 5207 with the layer's name and answers true when it is locked.
bool RefuseLockedLayer(PlotLayer* layer);

// The active layer's list of the current document for a creating command
// (the document into *doc); null when there is none or when the target layer
// is locked (message 5207 reported).
CDisplayList* CreationSourceList(PlotLayer* target, CPlotDoc** doc);

// One run of a creating command: the undo transaction "Creation", the layer
// the results go to and the identifiers they get.
class CCreationRun {
 public:
  CCreationRun(CPlotDoc* doc, PlotLayer* target, const SetOpIdOptions& ids);
  ~CCreationRun();
  CCreationRun(const CCreationRun&) = delete;
  CCreationRun& operator=(const CCreationRun&) = delete;
  CDisplayList* Target() const { return m_result.List(); }
  // A new object (null: nothing): counted, deselected when the results go
  // to another layer than the active one, given its identifiers.
  void Add(DisplayObject* object, const std::vector<DisplayObject*>& sources, const char* combineLead);
  int Made() const { return m_made; }
  // The layer the results go to (one made by the run while it lasts).
  PlotLayer* Layer() const { return m_result.Layer(); }
  // The index the next object would get.
  int NextIndex() const { return m_ids.NextIndex(); }
  RECT* Dirty() { return &m_dirty; }
  // Closes the run: without results the transaction is dropped and a new
  // layer goes again (unless keepNewLayer); the views repaint what changed.
  // true when something was made.
  bool End(CDisplayList* sourceList, bool keepNewLayer = false);
  // Closes the run as cancelled: the objects it made are deleted, a layer it
  // made goes again and the transaction is dropped.
  void Cancel(CDisplayList* sourceList);

 private:
  CPlotDoc* m_doc;
  bool m_open;
  CResultLayer m_result;
  CIdAssigner m_ids;
  RECT m_dirty{0, 0, 0, 0};
  int m_made = 0;
  POSITION m_tail = nullptr;  // the target's last object before the run
};
