// How a layer draws itself: the order of its parts and the dispatch of the
// drawing to its map type. Map types whose drawing is not there yet draw as
// a base map (their display list).
#pragma once

#include <shared_mutex>

#include "geom/Rect.h"
#include "win/types.h"

class CProgressGDC;
class CDisplayList;
class DisplayObject;
class CPlotDoc;
struct InsetRecord;
class PlotLayer;

// What the document and its layers draw through the map frame elements and
// the data-linking side. Each entry does nothing (and reports success) until
// its owner installs it.
struct DocDrawHooks {
  // The document's graticule inside the rectangle (logical units); in
  // measuring mode its extent goes into the graticule record's page
  // rectangle. False when the drawing was stopped.
  bool (*drawGraticule)(CPlotDoc* doc, CProgressGDC* dc, const RECT* rect, int mode, int mode2) = nullptr;
  // The collar (mode 0) or, with mode 1, its measuring pass; false when
  // stopped.
  bool (*drawMapCollar)(CPlotDoc* doc, CProgressGDC* dc, const RECT* rect, int mode) = nullptr;
  // The collar's extent as last measured; false (or empty) when none.
  bool (*getCollarExtent)(const CPlotDoc* doc, RECT* out) = nullptr;
  // Gives a measuring context the mapping of the document's current view;
  // without it the context keeps its own (one logical unit a pixel).
  void (*prepareMeasuringContext)(CPlotDoc* doc, CProgressGDC* dc) = nullptr;
  // The layer's posted data; false when stopped.
  bool (*drawPostedData)(PlotLayer* layer, CProgressGDC* dc, const RECT* rect) = nullptr;
  // The rectangle of the values the layer posts at the object's label
  // point; false when it posts none there.
  bool (*postedObjectExtent)(PlotLayer* layer, DisplayObject* object, RECT* out) = nullptr;
};
// Installs the hooks; the previous ones.
DocDrawHooks SetDocDrawHooks(const DocDrawHooks& hooks);
const DocDrawHooks& GetDocDrawHooks();

// The map types' refresh entries (their meaning belongs to the map types).
// A missing update entry reports no change; a missing notification does
// nothing.
struct MapTypeRefreshEntries {
  bool (*updatePrism)(PlotLayer* layer, bool a, bool b) = nullptr;
  bool (*updateGradient)(PlotLayer* layer, bool rebuild, bool a, bool b, bool full) = nullptr;
  bool (*updateContour)(PlotLayer* layer, bool rebuild, bool a, bool full) = nullptr;
  bool (*updateVector)(PlotLayer* layer, bool rebuild, bool a, bool full) = nullptr;
  bool (*updateCartogram)(PlotLayer* layer, bool a) = nullptr;
  // Rebuilds the legends that depend on the layer.
  void (*refreshLayerLegend)(PlotLayer* layer) = nullptr;
  // Flags the territory layer's record for recomputation.
  void (*flagTerritoryRecompute)(PlotLayer* layer) = nullptr;
  // Refills the territory manager pane.
  void (*refreshTerritoryManager)(CPlotDoc* doc) = nullptr;
  // Makes a prism layer's picture be rendered again.
  void (*markPrismForRender)(PlotLayer* layer) = nullptr;
  // Moves and scales every object so that the bounds' top-left corner goes
  // to the new one with the factor on both axes (the map scale side).
  void (*scaleMapCoordinates)(CPlotDoc* doc, const RECT& bounds, double factor, const GPOINT& topLeft) = nullptr;
  // Measures every scale bar of the document again.
  void (*updateScaleObjects)(CPlotDoc* doc) = nullptr;
  // Writes every scale bar's description anew for new page units, whatever
  // it held.
  void (*updateScaleDescriptions)(CPlotDoc* doc, int pageUnits) = nullptr;
  // Rebuilds the legend of every layer of the document that has one; false
  // when a build failed.
  bool (*refreshDocumentLegends)(CPlotDoc* doc) = nullptr;
};
MapTypeRefreshEntries SetMapTypeRefreshEntries(const MapTypeRefreshEntries& entries);
const MapTypeRefreshEntries& GetMapTypeRefreshEntries();

// The drawing entry of one thematic map type: false when the drawing was
// stopped. The map kinds install theirs; a type without one draws as a base
// map.
using MapTypeDrawProc = bool (*)(PlotLayer* layer, CProgressGDC* dc, const RECT* rect,
                                 bool selectedOnly, const InsetRecord* inset);
MapTypeDrawProc SetMapTypeDrawProc(int mapType, MapTypeDrawProc proc);

// Draws the display list's objects that meet rect (all of them when rect is
// null), legends and scales excepted, only the selected ones with
// selectedOnly; the progress callback is asked between objects and a stop
// answers false.
bool DrawDisplayList(CDisplayList* list, CProgressGDC* dc, const RECT* rect, bool selectedOnly);

// The lock of the layers' map-type records and map types against the
// drawing threads: a drawing thread holds it shared while it reads a layer's
// map type or copies its record; the user-interface thread holds it
// exclusively while it installs, releases or (undo) swaps them back.
std::shared_mutex& MapRecordMutex();
// True on a thread while it draws a layer's map type (DrawMapTypeContent):
// what is read then leaves the objects as they are.
bool IsDrawingMapType();

// The map type's drawing of the layer's content (the dispatch table's Draw
// column).
bool DrawMapTypeContent(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
                        const InsetRecord* inset);
// The scale objects (kind 14) that meet rect (only selected ones with
// selectedOnly); false when stopped.
bool DrawLayerScaleObjects(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly);
// Scale objects (kind 14) that meet rect, then the layer's legend.
bool DrawLayerScalesAndLegend(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly);
// The document's graticule when the layer is the graticule layer and the
// graticule is drawn on the side `which` (4 below the content, 8 above);
// false when stopped. Never with selectedOnly.
bool DrawLayerGraticule(PlotLayer* layer, CProgressGDC* dc, int which, const RECT* rect, bool selectedOnly);
// The whole layer in its order: graticule below, content, posted data,
// graticule above, scales and legend. With the map frame's outline clip the
// content is confined to the outline (nothing of it when the outline lies
// outside the context's clip); the scales and the legend are drawn after
// the clip is removed.
bool DrawLayer(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly,
               const InsetRecord* inset);
