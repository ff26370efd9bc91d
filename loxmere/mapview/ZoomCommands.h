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

// Full screen (command 1024): the current document drawn in a pop-up window
// the size of the screen, scaled from the current view to fill it; the
// main frame takes no input meanwhile. A mouse press or Esc closes it.
// False when the window cannot be made.
bool ShowFullScreen();
// The full-screen window shown now, or null.
class CWnd;
CWnd* GetFullScreenWindow();

// The zoom state a view keeps for the undo journal (view zoom entries); the
// map view installs it when it is first made.
void InstallViewZoomUndo();
