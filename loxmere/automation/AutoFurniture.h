// The objects scripts edit a map's furniture with: contour levels, the
// projection parameter object, the graticule and the map collar. Each
// function hands out a reference for the caller.
#pragma once

#include <array>
#include <string>

#include "com/com.h"
#include "geom/Rect.h"

class CLevelTable;
class CPlotDoc;
class CProjection;
class PlotLayer;

namespace automation {

class IAutomationOwner;

// The Levels object of a level table, made on the first request and kept
// by the table; owner hears every change (record null, mask 0, rebuild 1),
// doc gives the style tables of level files and format objects, model is
// the owner's model object (its end cuts the format objects of the levels
// off too).
IDispatch* LevelsObject(CLevelTable* table, IAutomationOwner* owner, CPlotDoc* doc, const void* model);

// A new projection object bound to a projection of its own: a copy of
// source, or the defaults of a new document when source is null. The
// object is listed until its Delete (or the end of the application).
IDispatch* NewProjectionObject(const CProjection* source);
// The projection of one of this program's projection objects; null for
// any other object and for one deleted.
CProjection* ProjectionOfObject(IDispatch* object);
// The projection objects still listed, and Delete of every one of them
// (first entry first), as the application does when it ends.
int ProjectionObjectCount();
void DeleteAllProjectionObjects();
// The map document's members that hand projection objects out: one with
// the defaults of a new document, one with a copy of the document's own.
HRESULT CreateProjectionObjectOf(CPlotDoc* doc, IDispatch** out);
HRESULT CopyDocProjectionOf(CPlotDoc* doc, IDispatch** out);
// The members that take one: the document converted to the object's
// projection (5094 for an unknown type; a state plane takes its zone's
// parameters and always the datum shift), and the calibration, with the
// object's projection unless defaultProjection, the page rectangle of the
// map from control (document page units) and the map rectangle from world,
// each only when not all 0. S_FALSE when the document was not changed.
HRESULT ConvertProjectionOf(CPlotDoc* doc, IDispatch* projection, VARIANT_BOOL applyDatum);
HRESULT CalibrateOf(CPlotDoc* doc, IDispatch* projection, VARIANT_BOOL defaultProjection, const GRECT& control,
                    const GRECT& world);
// A data file's X and Y columns (1-based) converted from one object's
// projection to the other's and written to outputPath, as the Reproject
// Data File command converts them: 5016 when the file is not read, 5094 for
// an unknown projection, 5057 for fewer than two used columns; equal
// projections write nothing.
HRESULT ProjectDataFileOf(CPlotDoc* doc, const std::string& inputPath, LONG xColumn, LONG yColumn,
                          const std::string& outputPath, IDispatch* input, IDispatch* output, VARIANT_BOOL applyDatum);

// The graticule and collar objects of a map document, made on the first
// request and kept until the document goes.
IDispatch* GraticuleObject(CPlotDoc* doc);
IDispatch* CollarObject(CPlotDoc* doc);
// The map document's members that set them up and hand them out: the
// graticule from the defaults with both line sets on, on the active layer
// (5218 on a prism layer); the collar with its ticks and limits reset, the
// two tick blocks shown as asked.
HRESULT CreateGraticuleOf(CPlotDoc* doc, IDispatch** out);
HRESULT CreateMapCollarOf(CPlotDoc* doc, VARIANT_BOOL showInner, VARIANT_BOOL showOuter, IDispatch** out);

// A new scale bar from the default settings on the layer, the left-top
// corner of its bounds at (left, top) in the document's page units; its
// scale bar object.
HRESULT AddScaleBarTo(PlotLayer* layer, double left, double top, IDispatch** out);

// The selection object of a layer, made on the first request and kept by it.
IDispatch* SelectionObject(PlotLayer* layer);

// The legend of the map's layer, made or rebuilt with the layer's own block,
// the left-top corner of its bounds at (left, top) in page units; and the
// block of another layer (named with case, 5213 when none) added to it.
// Their legend objects.
HRESULT CreateLegendOf(PlotLayer* layer, double left, double top, IDispatch** out);
HRESULT AddLayerToLegendOf(PlotLayer* layer, const std::string& name, IDispatch** out);

// The Application object (the internal error when there is none); the
// object of a map document that the Documents collection lists (the
// internal error for one it does not); the two corners of a page rectangle
// in a coordinate display unit (5220 when they do not convert).
HRESULT ApplicationOrError(IDispatch** out);
HRESULT DocumentParent(CPlotDoc* doc, IDispatch** out);
std::array<GPOINT, 2> PageCornersInUnit(CPlotDoc* doc, const GRECT& rect, int unit);

} // namespace automation
