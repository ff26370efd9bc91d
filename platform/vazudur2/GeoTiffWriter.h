// The georeferenced bitmap of the map export: a TIFF with GeoTIFF tags
// (libgeotiff) and a world file (.tfw) beside it.
#pragma once

#include <string>

struct IMAEXPORTDATA;

// Writes the 32-bit pixels (0x00RRGGBB rows, top row first) with four tie
// points: each corner pixel of the picture at the map coordinates of the
// matching corner of the extent (IMAEXPORTDATA::mapCorners, the left-top
// and right-bottom ones). Both files are written under temporary names and
// renamed when complete; false when anything failed (earlier files stay).
bool WriteGeoTiff(const std::string& path, int width, int height, const unsigned char* pixels, int rowBytes,
                  const IMAEXPORTDATA& data);
