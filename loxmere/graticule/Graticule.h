// The graticule's range and defaults: the rounding of a range to nice
// lines, the range of the current document's map in the graticule's unit,
// and the defaults a graticule takes from map.set when it is turned on.
#pragma once

#include "attributes/GraticuleStyle.h"
#include "geom/Rect.h"

class CPlotDoc;

// Start, end and interval of lines over a..b: the interval is the first of
// 0.05, 0.1, 0.2, 0.4, 0.5 and 1 times the power of ten below |b - a| that
// gives fewer than 22 steps; start at or below a, end one step past b's
// step; the interval never below 0.001. A span of about nothing gives a..b
// by 1.
void NiceRange(double a, double b, double* start, double* end, double* interval);

// The extent (y up) of the current document's drawn vertices (visible
// layers, objects not hidden, texts, legends, ID labels and scale bars left
// out) in a coordinate display unit, kept to clip when given. Without any
// contributing object the page rectangle (or clip) is converted. False when
// nothing could be had.
bool ComputeMapVertexExtent(CPlotDoc& doc, int unit, const RECT* clip, GRECT* out);

// Start, End and Increment of both axes from the current document's extent.
void ComputeGraticuleLimits(GraticuleRecord* record);
// The same over a given document, without the wait cursor (drawing threads
// compute into a copy of the record).
void ComputeGraticuleLimitsOf(CPlotDoc& doc, GraticuleRecord* record);

// The map.set values for the parts not shown and, for a graticule shown in
// neither direction, both directions turned on over computed limits with the
// flags of map.set.
void ApplyGraticuleDefaults(GraticuleRecord* record);

// Installs the graticule's entries of the document (turning a graticule
// layer on applies the defaults; the document and its graticule layer draw
// it).
void InstallGraticule();
