// "Em&phasize..." (1106) and "Emphasize &Group..." (1107): the "Emphasize"
// dialog (561) asks for a percentage by which the selected objects of the
// active layer are scaled, each about its own centre or all about the
// centre of the selection (one undo step "Emphasize").
#pragma once

class CPlotDoc;

// Scales the selected objects of the document's active layer; 100 changes
// nothing. The count of objects scaled.
int EmphasizeSelectedObjects(CPlotDoc* doc, int percent, bool group);
// The command: the dialog, then the scaling; true when objects changed.
bool RunEmphasizeCommand(CPlotDoc* doc, bool group);
void InstallEmphasizeCommands();
