// Reprojection of map documents. A document keeps its objects in page
// coordinates under one linear map/page mapping; a change of projection
// takes every vertex page -> map (old) -> longitude/latitude -> datum shift
// -> map (new) -> page, under a new mapping fitted to the new extent.
//
// Every function works on the current map document, making each layer the
// active one while its objects are processed. Legends (9) and scale bars
// (14) never take part; bitmaps (12) only with the ProjectBitmap setting;
// ID labels (10, 11) follow their owner (PID first), never on their own.
#pragma once

#include <vector>

#include "geom/Rect.h"
#include "projection/Projection.h"

class CDatumConverter;
class CPlotDoc;
class CStatusGauge;
class DisplayObject;
class PlotLayer;

// The document's extent in map coordinates (mapRect) and in longitude/
// latitude (geoRect), both y up. count: objects that contributed; maxPoints:
// the largest vertex count met (at least 3); removed: some points could not
// be converted. False when the library failed.
bool ComputeDocumentExtent(const CProjection& projection, GRECT* geoRect, GRECT* mapRect, int* count,
                           int* maxPoints, bool* removed);

// The extent after the source inverse and the datum shift (geoRect) and in
// the target projection (targetRect). With frameOnly, when nothing
// contributed or when a rectangle has no width or height, both come from the
// corners of the document's map rectangle.
bool ComputeReprojectedExtents(const CProjection& source, const CProjection& target, CDatumConverter* datum,
                               GRECT* geoRect, GRECT* targetRect, int* count, int* maxPoints, bool* removed,
                               bool frameOnly);

// Converts every object through one projection (its inverse when
// toGeographic, else its forward; with the datum shift when given) under a
// new mapping fitted to newMapRect, then installs newMapRect. On failure the
// mapping the document had is put back (the objects already converted stay
// so: the caller's undo step restores them). Lengths and areas are left to
// the caller, who measures once the document has its new system.
bool ReprojectObjects(const CProjection& projection, bool toGeographic, CDatumConverter* datum,
                      const GRECT& newMapRect, int count, int maxPoints, bool* removed, CStatusGauge* gauge,
                      bool frameOnly);

// Converts every object from source to target in one pass, the new mapping
// fitting newMapRect into pageRect (y down; null: onto the page as a new
// map is fitted); lengths and areas are measured in the target system.
bool ReprojectDocument(const CProjection& source, const CProjection& target, CDatumConverter* datum,
                       const GRECT& newMapRect, const GRECT* pageRect, bool* removed, CStatusGauge* gauge);

// A document's objects placed again through its own projection under a
// transform fitted to mapRect (y up) onto the page, as a new map is fitted:
// for additions (imported files, pins) the document's transform no longer
// serves. removed: vertices outside the projection's limits were dropped.
bool RefitDocumentToExtent(CPlotDoc* doc, const GRECT& mapRect, bool* removed, CStatusGauge* gauge);
// Makes it the import's way of placing a document's objects again.
void InstallImportReprojection();

// The projection of a merge (CPlotDoc::MergeDocument): the copied layers of
// the target, read under the source's frame rectangles, converted from the
// source's system into the target's and placed by the target's transform;
// with a refit extent the target's transform is first fitted to it and the
// target's own objects follow (recorded for undo). On failure the target's
// frame is put back. InstallMergeProjection makes it the merge's hook.
bool ProjectMergedLayers(CPlotDoc* target, const std::vector<PlotLayer*>& copies, const CPlotDoc& source,
                         CDatumConverter* datum, const GRECT* refitExtent, bool* removed);
void InstallMergeProjection();

// Gives the current document a new projection in one undo step "Projection".
// Nothing happens (true, no undo step) when the projections are equal.
// applyDatum: shift between the two datums; frameOnly: convert only the
// map frame, not the objects. A library failure part way reports 5286,
// puts the document's mapping, clip outline and projection back and keeps
// the undo step, which restores the objects.
bool ChangeMapProjection(const CProjection& newProjection, bool applyDatum, bool frameOnly);

// What other parts of the program supply: the graticule's range after a
// change (graticule code) and the new rendering of a bitmap through its
// converted sample grid (bitmap code). Without them the graticule keeps its
// range and bitmaps keep their place.
// An image object resampled through the point conversion (the conversion
// answers 1, 0 when some points are unset, -1 when the library failed): -1
// library failure, 0 nothing of the image can be shown (it is removed), 1
// done, or the image kept as it was when its new picture cannot be made.
int ProjectBitmapObject(DisplayObject* bitmap, int (*convert)(GPOINT* points, int n, void* context), void* context);

struct ReprojectionHooks {
  void (*computeGraticuleLimits)() = nullptr;
  // The bitmap converted through the point conversion given; -1 library
  // failure, 0 the bitmap could not be rendered (it is removed), 1 done.
  int (*reprojectBitmap)(DisplayObject* bitmap, int (*convert)(GPOINT* points, int n, void* context),
                         void* context) = ProjectBitmapObject;
};
ReprojectionHooks& GetReprojectionHooks();
