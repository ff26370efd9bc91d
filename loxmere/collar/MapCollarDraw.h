// Drawing of the document's map collar into a drawing context: the fill,
// the ticks inside and outside the collar limits with their labels, the
// neatline and the unit captions, all in page units. Tick positions are
// placed linearly between the page positions of two consecutive values, so
// a frame costs two conversions per direction whatever its number of ticks.
#pragma once

#include <string>
#include <vector>

#include "document/MapCollarRecord.h"
#include "geom/Rect.h"

class CPlotDoc;
class CProgressGDC;

// What one drawing produced, in order (for callers that check it).
struct CollarPiece {
  enum Kind { Fill, Neatline, Tick, Label, Caption } kind = Tick;
  bool inner = false;
  bool horizontal = false;  // on the top and bottom edges
  int side = 0;             // 0 top or right, 1 bottom or left
  bool major = false;
  double value = 0;
  std::vector<GPOINT> points;  // the tick, or the rectangle
  std::string text;
  GPOINT anchor{0, 0};  // the text's centre
  double angle = 0;     // degrees, counter-clockwise
  RECT bounds{0, 0, 0, 0};
  bool sent = false;  // sent to the device
};

// Draws (with extentOnly only measures) the document's collar; the record's
// DrawnExtent is replaced at the end by everything the drawing covered.
// Pieces, when given, receive what was placed. True.
bool DrawMapCollar(CPlotDoc* doc, CProgressGDC* dc, const RECT* clip, bool extentOnly,
                   std::vector<CollarPiece>* pieces = nullptr);

// The DrawnExtent of the document's collar, read under the drawing's lock.
RECT GetCollarDrawnExtent(const CPlotDoc& doc);

// Installs DrawMapCollar as the document's collar drawing.
void InstallMapCollarDrawing();
