// What the map document file needs of the map windows: the view state of
// the document's first map view and its frame's rulers to write, and the
// state read given back to the document's map views.
#pragma once

class CPlotDoc;
class CPlotView;
struct DocViewState;

// Installs the view-state entries of the document file's hooks (at start-up).
void InstallMapViewDocumentHooks();

// The view state of a map view and its frame's rulers; false when the view
// has no map frame (the rulers then keep their defaults).
bool GetMapViewState(CPlotView* view, DocViewState* out);
// Gives a view state to a map view and its frame's rulers.
void ApplyMapViewState(CPlotView* view, const DocViewState& state);
// A view made for a document read before it had a window takes the state
// that was read (called as the view is first updated).
void TakeStoredViewState(CPlotView* view);
