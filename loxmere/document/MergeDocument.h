// Merging map documents (CPlotDoc::MergeDocument): what a merge records for
// undo beyond the new layers, and the projection of the copied layers into
// the target's coordinate system, which the reprojection library supplies.
#pragma once

#include <vector>

class CPlotDoc;
class CProjection;
class PlotLayer;
struct MapFrameRecord;

// The target's coordinate settings, coordinate system, graticule record and
// graticule-layer and active-layer references, recorded in the open undo
// transaction before the first merge into it.
bool RecordUndoMergeTarget(CPlotDoc* target);

struct MergeProjectionHooks {
  // Projects the copied layers (in the source's page coordinates under the
  // source's frame) into the target's coordinate system and frame, with the
  // datum shift when asked; false when the projection failed (the caller
  // then puts the target back as it was).
  bool (*projectCopies)(CPlotDoc* target, const std::vector<PlotLayer*>& copies, const CProjection& source,
                        const MapFrameRecord& sourceFrame, bool datumShift) = nullptr;
};
MergeProjectionHooks& GetMergeProjectionHooks();
