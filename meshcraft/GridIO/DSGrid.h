// The text grid ("DSAA"), the binary grid ("DSBB", single-precision nodes)
// and the XYZ text export (one line per node).
#pragma once

#include <string>

#include "meshcraft/GridIO/GridFiles.h"

namespace grd {

bool ReadGridHeaderDS(const char* path, CGrid& grid);
bool GetGridInfoDS(const char* path, std::string& text);
bool ReadBinaryGrid(const char* path, CGrid& grid, SubGrid* window);
bool ReadTextGrid(const char* path, CGrid& grid, SubGrid* window);
bool WriteBinaryGrid(CGrid& grid, const char* path);
bool WriteTextGrid(CGrid& grid, const char* path);
bool WriteXYZGrid(CGrid& grid, const char* path);

}  // namespace grd
