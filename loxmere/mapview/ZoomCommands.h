// The zoom operations of the View menu on the current map view
// (CMapApp::GetCurrentView) and its document. Each does nothing when there
// is no current map view.
#pragma once

class CPlotView;

// Fits the drawing (the visible layers, legends, scales and frame elements)
// into the window less the zoom margin; nothing when the drawing is empty.
void FitToWindow();
// Fits the document's page into the window less the zoom margin.
void ZoomToPage();
// Fits the selection of the active layer into the window less the zoom
// margin; nothing without a selection.
void ZoomToSelection();
// Zoom 1 with the page's top-left corner at the window's top-left corner.
void ZoomToActualSize();
// Zooms by a factor about the page point (x, y) (logical units).
void ZoomViewBy(int x, int y, double factor);

// The zoom state a view keeps for the undo journal (view zoom entries); the
// map view installs it when it is first made.
void InstallViewZoomUndo();
