// The insets of a map document as the layer operations see them: each inset
// refers to layers of the document; the list keeps the insets in drawing
// order with the active index. Drawing, hit-testing and storing insets come
// with the inset operations themselves.
#pragma once

#include <vector>

#include "afx/CString.h"
#include "base/Transform.h"
#include "win/types.h"

class CLayerList;
class PlotLayer;

struct InsetRecord {
  DWORD flags = 0;
  CString name;
  CAffine2D contentTransform;
  double zoom = 1.0;
  POINT origin{0, 0};
  std::vector<PlotLayer*> layers;  // not owned
};

class InsetList {
 public:
  std::vector<InsetRecord> insets;
  int activeIndex = -1;

  int GetCount() const { return static_cast<int>(insets.size()); }
  void Clear();
  // Drops every layer reference that is not a layer of the list.
  void SyncLayers(const CLayerList* layers);
};
