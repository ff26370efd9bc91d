// Reprojection of the X and Y columns of a data file: the data units of a
// projection, the conversion of a table of text cells, and the projection
// sidecar beside a data file (the file's full name with ".vkr" appended).
#pragma once

#include <string>
#include <vector>

#include "projection/Projection.h"

// Distance units (base/Units.h): 14 longitude/latitude (nothing changes),
// 15 unit of 1 (the unit sphere), others multiply the map scale by the
// units in a metre. Types -1 and 0 are left as they are.
void ApplyDataUnits(int units, CProjection* projection);

// A data file's rows, each a row of text cells.
using XYTable = std::vector<std::vector<std::string>>;

struct XYConversionCounts {
  int converted = 0;      // rows whose X and Y were converted
  int notNumeric = 0;     // rows copied as they were (headers, text)
  int unconvertible = 0;  // rows the projections cannot take: cells emptied
};

// Converts X and Y of every row holding numbers in both columns from the
// input to the output projection, with the datum shift between them when
// applyDatum is set (and the datums differ). A row whose cells are not both
// numbers is copied as it is; a row that cannot be converted gets empty X
// and Y cells, never a sentinel value. Numbers are written in their
// shortest exact form. False (the table unchanged) when a projection or the
// datum shift cannot be made.
bool ReprojectXYTable(XYTable* table, int xColumn, int yColumn, const CProjection& input,
                      const CProjection& output, bool applyDatum, XYConversionCounts* counts);

std::string ProjectionSidecarPath(const std::string& dataPath);
// Writes the projection (and its datum) beside a data file.
bool WriteProjectionSidecar(const std::string& dataPath, const CProjection& projection);
// Reads the sidecar beside a data file into the projection: its parameters
// when it holds a projection, its datum code and record when it holds a
// datum; false (the projection unchanged) without a sidecar.
bool ReadProjectionSidecar(const std::string& dataPath, CProjection* projection);
