// The view state a map document file holds: how its first map window showed
// the page (show flags, drawing grid, snapping) and its frame's two rulers.
#pragma once

#include "win/types.h"

// Ruler record of the view state.
struct DocRulerRecord {
  int origin = 0;                  // logical units
  int unitsPerRulerUnit = 1000;    // logical units per ruler unit
  int divisions = 16;              // 16 for inches, else 10
  int markPosition = static_cast<int>(0x8FFFFFFF);  // no mark
  BYTE horizontal = 1;
  BYTE showPosition = 1;
};

// The view state written from the document's first map view and its frame.
struct DocViewState {
  WORD showFlags = 0;  // 0 when the document has no map view
  int xGridDivisions = 1;
  int yGridDivisions = 1;
  BYTE xSnap = 0;
  BYTE ySnap = 0;
  DocRulerRecord rulers[2];  // horizontal, vertical
};
