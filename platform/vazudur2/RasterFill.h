// Fills that set no pixel on the raster painter without antialiasing. That
// painter fills a pixel when the pixel's centre lies inside the shape, so a
// shape whose bounds hold no pixel centre along one axis sets no pixel at
// all: a map far zoomed out is mostly such shapes, and their fills (and the
// set-up of their brushes) can be left out without a change of the picture.
// A margin of a sixteenth of a pixel covers the rasteriser's fixed-point
// rounding.
#pragma once

#include <QPointF>

namespace ima {
// Whether a non-antialiased fill of the polygon (device pixels) sets no
// pixel: true only when no pixel centre lies within its bounds, widened by
// the margin, on the x or on the y axis. False for an empty or non-finite
// polygon.
bool FillSetsNoPixel(const QPointF* pts, int n);
}  // namespace ima
