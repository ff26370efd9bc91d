// The map view's commands of calibration, digitizing and the text look-up
// table (1097, 1207).
#pragma once

class CPlotDoc;

// Command 1097 is offered unless the active layer is locked or a prism map,
// or an inset is active.
bool CalibrationCommandEnabled(const CPlotDoc* doc);
void InstallCalibrationCommands();
