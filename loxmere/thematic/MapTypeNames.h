// The display names of the map types the map wizard makes, by the map
// type's position (ids 1080-1092); contour (1093) and vector (1094) maps
// have none.
#pragma once

#include <string>

inline constexpr const char* g_mapTypeNames[13] = {
    "Base Map",    "Hatch Map",      "Density Map", "Pie Map",      "Bar Map",
    "Symbol Map",  "Prism Map",      "Pin Map",     "Line Graph Map", "Flow Map",
    "Gradient Map", "Territory Map", "Cartogram Map",
};

// The name of a map type id; null outside 1080-1092.
const char* MapTypeWizardName(int mapTypeId);
// The wizard's last page line " Map Type - <name>\r\n\r\n" ("" without a name).
std::string MapWizardTypeLine(int mapTypeId);
