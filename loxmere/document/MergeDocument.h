// Merging map documents (CPlotDoc::MergeDocument): what a merge records for
// undo beyond the new layers, and the projection of the copied layers into
// the target's coordinate system, which the reprojection library supplies.
#pragma once

#include <vector>

class CPlotDoc;
class CDatumConverter;
class PlotLayer;
struct GRECT;

// The target's coordinate settings, coordinate system, graticule record and
// graticule-layer and active-layer references, recorded in the open undo
// transaction before the first merge into it.
bool RecordUndoMergeTarget(CPlotDoc* target);

struct MergeProjectionHooks {
  // Converts the copied layers (the layers of the target after its own
  // ones, in the source's page coordinates under the source's frame
  // rectangles) from the source's coordinate system into the target's,
  // placed by the target's map-to-page transform, through the datum shift
  // when one is given. With a refit extent the target's transform is first
  // fitted to that extent and the objects of its own layers follow it.
  // *removed is set when vertices outside the projection's limits were
  // dropped. False when the conversion failed: the target's frame and its
  // own layers are then as they were.
  bool (*projectCopies)(CPlotDoc* target, const std::vector<PlotLayer*>& copies, const CPlotDoc& source,
                        CDatumConverter* datum, const GRECT* refitExtent, bool* removed) = nullptr;
};
MergeProjectionHooks& GetMergeProjectionHooks();
