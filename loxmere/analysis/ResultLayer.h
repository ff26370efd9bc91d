// Small pieces the creating analysis commands share: the vertices of a
// source object, the layer the results go to (a new one made on demand and
// taken away again when nothing was made) and the retiring of sources.
#pragma once

#include <vector>

#include "geom/Rect.h"

class CDisplayList;
class CPlotDoc;
class DisplayObject;
class PlotLayer;

// The drawn vertices of an object through its transform, with one ring
// count per ring (one for curves and one-ring areas). false without vertices.
bool GetObjectOutline(DisplayObject* object, std::vector<GPOINT>& points, std::vector<int>& ringCounts);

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

// A source taken out of the map with undo, or only deselected.
void RetireSource(DisplayObject* object, bool keep, RECT* dirty);

// Reports message 5207 with the layer's name and answers true when it is locked.
bool RefuseLockedLayer(PlotLayer* layer);
