// The georeferenced bitmap of the map export: a TIFF with GeoTIFF tags
// (libgeotiff) and a world file (.tfw) beside it.
#pragma once

#include <string>

struct IMAEXPORTDATA;
struct ExportGeodesy;

// Writes the 32-bit pixels (0x00RRGGBB rows, top row first) with the tie
// points of the georeference the export sent (its control points: pixel to
// output coordinates); without one, each corner pixel of the picture at the
// map coordinates of the matching corner of the extent
// (IMAEXPORTDATA::mapCorners). Geographic output names the datum's system.
// Both files are written under temporary names and renamed when complete;
// false when anything failed (earlier files stay).
bool WriteGeoTiff(const std::string& path, int width, int height, const unsigned char* pixels, int rowBytes,
                  const IMAEXPORTDATA& data, const ExportGeodesy& geodesy);
