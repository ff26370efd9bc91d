// Enclosed areas: the outlines of areas and curves cut at every crossing
// between different outlines into a planar arrangement, dangling and
// isolated pieces pruned, and one area for every bounded region.
#pragma once

#include <functional>
#include <vector>

#include "VoDivUze3/Attrib.h"
#include "analysis/SetOpIdOptions.h"
#include "geom/Rect.h"

class PlotLayer;

// One outline: a curve (open) or a ring of an area (closed, last point
// repeating the first), with the caller's index of its object.
struct EncloseOutline {
  std::vector<GPOINT> points;
  int source = -1;
};

// One bounded region: its ring (counter-clockwise, closed) and the sources
// of the outlines that bound it, each once, in the order met.
struct EnclosedFace {
  std::vector<GPOINT> ring;
  std::vector<int> sources;
};

// The bounded regions of the arrangement. Points within 1e-6 are one;
// outlines that cross no other outline take no part, and pieces that do
// not close a region are pruned. progress(done, total) over the crossings,
// then faceProgress(done, total) over the regions' edges; either returning
// false cancels: the answer is then false.
bool FindEnclosedFaces(const std::vector<EncloseOutline>& outlines, std::vector<EnclosedFace>& faces,
                       const std::function<bool(int, int)>& progress = {},
                       const std::function<bool(int, int)>& faceProgress = {});

// Command 1194's worker on the selected areas and curves of the active
// layer, in one undo transaction "Creation"; identifier method 2 names an
// area "Enclosure of A and B". A locked target gives 5207, fewer than two
// objects 5251. true when an area was made.
bool CreateEnclosedAreas(PlotLayer* target, const LINEBUNDLE* line, const FILLBUNDLE* fill, const SetOpIdOptions& ids,
                         bool keepOriginals);
