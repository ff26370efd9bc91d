// The properties sheets over the selection: the shape sheet of a
// rectangle, rounded rectangle, square, ellipse or circle, the sheet of
// several selected objects, and "Predefine Properties" for the attributes
// new objects take when nothing is selected; command 1062.
#pragma once

#include "VoDivUze3/Attrib.h"

class CDisplayList;
class DisplayObject;
class DL_Text;
class PlotLayer;

// The attributes the selected objects of a list carry: for each kind the
// record of the last selected object that has it (else of the first such
// object in the list), the ID labels of the selection and how many
// selected objects take labels.
struct SelectionAttributeKinds {
  bool hasLine = false, hasEnds = false, hasFill = false, hasMarker = false, hasFont = false;
  LINEBUNDLE line;
  LINEENDSTYLE ends;
  FILLBUNDLE fill;
  MARKERBUNDLE marker;
  FONTBUNDLE font;
  DL_Text* pid = nullptr;
  DL_Text* sid = nullptr;
  int labelled = 0;
  bool allLabelledCurves = true;  // every selected object that takes labels is a curve
  int lastKind = -1;  // kind of the last selected object (-1: none)
};
SelectionAttributeKinds GetSelectionAttributeKinds(CDisplayList* list);

// The pages of a selection sheet in their order.
enum SelectionPage { kLinePage = 1, kFillPage = 2, kMarkerPage = 4, kFontPage = 8 };
// Which pages the sheet shows and which one it opens on (its index).
int SelectionSheetPages(const SelectionAttributeKinds& kinds, int selectedCount, int* startPage);

// The shape sheet (line and fill, and the shape choice of "Change Solid
// Shape"), titled caption ("Properties" when null); one undo step "Edit
// Properties" when something changed, or a part of the step the caller has
// open. True when it changed.
bool EditShapeProperties(DisplayObject* shape, const char* caption = nullptr);
// The sheet of the layer's selection, or "Predefine Properties" with none
// selected; true when something changed.
bool EditSelectionProperties(PlotLayer* layer);
// What the layer's command 1062 opens: the one selected object's own sheet
// or the selection sheet.
bool EditLayerSelectionProperties(PlotLayer* layer);
// Installs the layer's hook and command 1062 of the map views.
void InstallSelectionSheets();
