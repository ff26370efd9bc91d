// The boundary backdrop: a bitmap under the map objects in which the
// objects and their outlines have the inner colour and a band of the soft
// edge width around them fades to the outer colour. The outlines of the
// objects and of their buffers become coloured sites of a Delaunay
// triangulation; the triangles inside the buffers are drawn off screen
// with their corner colours interpolated.
#pragma once

#include "geom/Rect.h"
#include "win/win.h"

class PlotLayer;

// The width raised to cover at least 1/200 of the extent (page units), and
// to a whole number of distance units.
double ReasonableSoftEdgeWidth(const RECT& extent, double width);

// The worker (command 1205 and automation): target null makes a new layer;
// depth 8 or 24. false when nothing was made (locked target: message 5207;
// an empty extent, a cancelled gauge or a failed picture).
bool CreateBoundaryBackdrop(bool allLayers, double softEdgeWidth, double tolerance, PlotLayer* target, int depth,
                            int widthPixels, int heightPixels, COLORREF inner, COLORREF outer);

// Command 1205 "Boundary Back&drop...": dialog 647, then the worker.
bool RunBoundaryBackdropCommand();
void InstallBackdropCommand();
