// An edit made with the mouse or the keys while the map's views may be
// drawing on their workers: the drawings stop first (a stopped drawing keeps
// what it had left to draw and draws it after the change), then the change
// holds the model's write scope, so no drawing reads objects half changed.
#pragma once

#include "objects/DisplayList.h"

class CPlotDoc;

class CToolEditScope {
 public:
  explicit CToolEditScope(CPlotDoc* doc);
  CToolEditScope(const CToolEditScope&) = delete;
  CToolEditScope& operator=(const CToolEditScope&) = delete;

 private:
  [[maybe_unused]] bool m_stopped;  // before the write scope: the drawings stop first
  CModelWriteScope m_write;
};

// Stops the drawings of the document's map views; true when one ran.
bool StopDrawingsOf(CPlotDoc* doc);
