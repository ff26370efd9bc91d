// The map collar of a map document: a rectangle around the map on the page
// (the collar limits) with its neatline and fill, and two sets of measured
// ticks, one inside the rectangle and one outside it. One record per
// document, stored in its file (DocumentFile.h) as it is laid out here.
#pragma once

#include "VoDivUze3/vkc.h"
#include "geom/Rect.h"
#include "win/types.h"

class CPlotDoc;

// One kind of tick (major or minor) of a tick set.
struct CollarTickStyle {
  int32_t TickLength = 200;  // thousandths of an inch
  LINEBUNDLE TickLine;
  BYTE TickShowLab = 0;
  int32_t LabOffset = 0;  // thousandths of an inch, between the tick end and the label
  int32_t LabFreq = 1;    // every n-th tick is labelled
  int32_t LabAngle = 0;   // degrees 0..359
  // Labels of the ticks on the horizontal edges keep LabAngle; when clear
  // they are turned by 90 degrees more.
  BYTE SameLabOrient = 0;
  FONTBUNDLE TickLabFont;
  LABELFORMAT TickLabFormat;
  CollarTickStyle();
  // Lets go of the automation objects of its bundles.
  ~CollarTickStyle();
  CollarTickStyle(const CollarTickStyle&) = default;
  CollarTickStyle& operator=(const CollarTickStyle&) = default;
};

// The ticks inside (or outside) the collar limits.
struct CollarTicks {
  BYTE ShowTick = 0;
  double TickSpacing = 1.0;  // between major ticks, in UnitType
  BYTE ShowMinorTick = 0;
  int32_t NumSubDivisions = 10;  // minor intervals per major one, 1..10
  int32_t UnitType = 14;         // distance unit; 14 map units
  CollarTickStyle Major;
  CollarTickStyle Minor;
};

struct MapCollarRecord {
  // Shown; also marks a record that has been set up (limits and spacings valid).
  BYTE ShowCollar = 0;
  BYTE ShowUnitName = 0;  // captions naming the tick units above the collar
  int32_t LimUnitType = 0;  // coordinate display unit the limits are shown in
  GRECT Limits{0, 0, 0, 0};  // page units, y down
  LINEBUNDLE CollarLine;     // style 5: no neatline
  FILLBUNDLE CollarFill;     // pattern -1: no fill
  CollarTicks Inner;
  CollarTicks Outer;
  // The page rectangle the collar covered at its last drawing (not copied).
  RECT DrawnExtent{0, 0, -1, -1};
  MapCollarRecord();
  // Lets go of the automation objects of its line and fill (the tick
  // styles let go of theirs).
  ~MapCollarRecord();
  MapCollarRecord(const MapCollarRecord&) = default;
  MapCollarRecord& operator=(const MapCollarRecord&) = default;

  // Everything but DrawnExtent.
  void CopyFrom(const MapCollarRecord& other);

  // The collar library (lx_collar) defines the following; they work on the
  // given document.
  //
  // Prepares the record for editing: the tick units follow the document's
  // coordinate system; a record set up gives its limits in LimUnitType as
  // (left, top) and (right, bottom); one not set up gets default spacings
  // and limits first and is set up.
  void UpdateUnits(CPlotDoc& doc, GPOINT out[2]);
  // Limits = the document's bounds (the map clip polygon's bounds when the
  // document clips to it), else the page; out as for UpdateUnits.
  void SetDefaultLimits(CPlotDoc& doc, GPOINT out[2]);
};
