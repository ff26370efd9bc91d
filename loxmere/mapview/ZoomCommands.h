// The zoom operations of the View menu on the current map view
// (CMapApp::GetCurrentView) and its document. Each does nothing when there
// is no current map view.
#pragma once

#include "win/types.h"

class CPlotView;
class CZoomView;
struct CAffine2D;
struct InsetRecord;

// Fits the drawing (the visible layers, legends, scales and frame elements)
// into the window less the zoom margin; nothing when the drawing is empty.
// With inset: the layers of the document's active inset, as the inset shows
// them, into the inset's frame less half the zoom margin: the map inside the
// inset changes (its content transform, zoom and origin), the view stays.
// Nothing when the inset lists no layers; without an active inset the
// internal error is reported (CUserException).
void FitToWindow(bool inset = false);
// Fits the document's page into the window less the zoom margin.
void ZoomToPage();
// Fits the selection of the active layer into the window less the zoom
// margin; nothing without a selection. With an active inset the selection,
// as the inset shows it, fills the inset's frame instead (as FitToWindow
// with inset).
void ZoomToSelection();
// For a zoom of the inset to a page rectangle (as the inset shows it, page
// units of its frame): records the inset's content transform for undo and
// hands out its address (*transform) and the scale at which the rectangle
// fills the inset's frame, shrunk first by half the view's zoom margin when
// margin is set (one scale for both axes, the smaller).
void GetInsetFitScale(InsetRecord* inset, const RECT& rect, const CZoomView* view, bool margin,
                      CAffine2D** transform, double* scale);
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

// The zoom state a view keeps for the undo journal (view zoom entries), and
// the current document's active inset for the zoom code's inset mode (unless
// another answer is installed); the map view installs both when it is made.
void InstallViewZoomUndo();
