// The graticule record of a map document (its flags, range, units, fill and
// the two axes' styles) with its new-document values, the subdivided outline
// of a coordinate rectangle, and the setter of the logical units per inch.
#pragma once

#include <cstdint>

#include "VoDivUze3/vkc.h"
#include "geom/Rect.h"

// Bits of GraticuleRecord::Flags.
enum : WORD {
  GRAT_SHOW_LON = 0x0001,
  GRAT_SHOW_LAT = 0x0002,
  GRAT_UNDER_MAP = 0x0004,
  GRAT_OVER_MAP = 0x0008,
  GRAT_AUTO_RANGE = 0x0010,
  GRAT_LIMIT_LON = 0x0020,
  GRAT_LIMIT_LAT = 0x0040,
  GRAT_SHOW_BKFILL = 0x0080,
  GRAT_BKFILL_UNDER_ALL = 0x0100,
  GRAT_ON_ACTIVE_LAYER = 0x0200,
  GRAT_FLIP_TEXT = 0x0400,
};

// Bits of GraticuleAxis::Flags.
enum : WORD { GRAX_START_LABELS = 0x1, GRAX_END_LABELS = 0x2, GRAX_START_TICKS = 0x4, GRAX_END_TICKS = 0x8 };

// One direction of the graticule: the longitude (x) or latitude (y) lines.
struct GraticuleAxis {
  WORD Flags = 0;
  double Start = 0, End = 0, Increment = 0;  // in the record's GratUnitType
  int32_t LabelFrequency = 1;                // every n-th line is labelled, 1..20
  int32_t LabelOffset = 50;                  // thousandths of an inch, -10000..10000
  LINEBUNDLE Line;
  FONTBUNDLE LabelFont;
  LABELFORMAT LabelFormat;

  GraticuleAxis();
  ~GraticuleAxis();
  GraticuleAxis(const GraticuleAxis&) = delete;
  GraticuleAxis& operator=(const GraticuleAxis&) = delete;
  void CopyFrom(const GraticuleAxis& other);
};

// A document's graticule, stored inline in the document.
struct GraticuleRecord {
  // The automation object; stays null until the automation layer makes one.
  void* automation = nullptr;
  WORD Flags = 0;
  RECT DrawnExtent{};         // page rectangle covered at the last drawing
  int32_t GratUnitType = 3;   // unit of Start, End and Increment
  int32_t GratLabUnitType = 3;  // unit the labels show
  FILLBUNDLE BkFill;
  GraticuleAxis Lon;
  GraticuleAxis Lat;

  GraticuleRecord() = default;
  // Lets go of the background fill's automation object (the axes let go of
  // theirs).
  ~GraticuleRecord();
  GraticuleRecord(const GraticuleRecord&) = delete;
  GraticuleRecord& operator=(const GraticuleRecord&) = delete;
  // Everything but the automation object.
  void CopyFrom(const GraticuleRecord& other);
  // Null: the automation object is not made here.
  void* GetAutomationObject() const { return automation; }
  bool Shown() const { return (Flags & (GRAT_SHOW_LON | GRAT_SHOW_LAT)) != 0; }
};

// The values of a new document's record.
void InitGraticuleRecord(GraticuleRecord* record);

// The closed outline of the rectangle (x0, y0)-(x1, y1) with each side cut
// into four equal parts: 16 points from (x0, y0) round to the point before it.
void SubdividedRectOutline(GPOINT out[16], double x0, double y0, double x1, double y1);

// Stores the logical units per inch read from map.ini (start-up).
void SetLogPerInch(int value);
