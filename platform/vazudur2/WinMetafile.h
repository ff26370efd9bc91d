// A player of 16-bit Windows metafiles (the records of that format's public
// description): pens, brushes, fonts, polylines, polygons, rectangles,
// ellipses and text are drawn on a recorder of this library's own metafiles;
// every other record is skipped. Nothing of the bytes is trusted: a record
// size that leaves the data, a count past its record or an object index out
// of the table ends the picture as damaged.
#pragma once

#include <cstddef>

#include "win/types.h"

// The picture as a metafile of this library (an HENHMETAFILE whose frame is
// the picture's window, or the placeable header's box); null when the bytes
// are no metafile of that format or are damaged.
HENHMETAFILE PlayWindowsMetafile(const BYTE* bits, size_t size);

// What a player run met, for the tests: records drawn and skipped.
struct WinMetafileStats {
  int drawn = 0;
  int skipped = 0;
};
HENHMETAFILE PlayWindowsMetafile(const BYTE* bits, size_t size, WinMetafileStats* stats);
