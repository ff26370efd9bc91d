// Deletion and drawing order of the active layer's selection. The drawing
// order of a layer is the order of its display list: the head is drawn
// first (back), the tail last (front). The map view's commands, the object
// manager and the automation methods all come through these functions.
#pragma once

class CDisplayList;
class CPlotDoc;
class DisplayObject;
class PlotLayer;

// Above this many selected objects a move records one redraw marker, so
// undo redraws whole views instead of every object.
constexpr int kOrderRedrawThreshold = 500;

// Moves every selected object, in their relative order, to just after the
// target (the tail object: to front), or to the head when there is none (to
// back). A selected target moves with them, after the nearest unselected
// object before it. Returns the number of objects moved (0 when the order stays as it
// was). The caller owns the undo transaction.
int MoveSelectionInDrawOrder(CDisplayList* list, DisplayObject* target);

// Moves each selected object one place (direction 1 forward, -1 backward)
// past the next object that is neither selected nor hidden, the one nearest
// the destination first. False, with the order as it was, when one of them
// cannot move.
bool MoveSelectionOneStep(CDisplayList* list, int direction);

// One object one place: past the next visible unselected object in the
// direction. False when there is none.
bool StepZOrder(CDisplayList* list, DisplayObject* object, int direction);

// The commands 1070 "Move to Front", 1071 "Move to Back", 1072 "Move
// Forward" and 1073 "Move Backward" on the document's active layer, each in
// an undo step kept only when something moved. True when it did.
bool OnMoveToFront(CPlotDoc* doc);
bool OnMoveToBack(CPlotDoc* doc);
bool OnMoveForward(CPlotDoc* doc);
bool OnMoveBackward(CPlotDoc* doc);

// Deletes the selected objects of the layer through the undo journal (the
// caller owns the transaction); an emptied layer also loses its list of
// boundary-file names (recorded for undo). Returns the number of objects
// that were selected.
int DeleteSelectedObjects(PlotLayer* layer);
