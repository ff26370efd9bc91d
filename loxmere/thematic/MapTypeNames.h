// The display names of the map types the map wizard makes, by the map
// type's position (ids 1080-1092); contour (1093) and vector (1094) maps
// have none.
#pragma once

inline constexpr const char* g_mapTypeNames[13] = {
    "Base Map",    "Hatch Map",      "Density Map", "Pie Map",      "Bar Map",
    "Symbol Map",  "Prism Map",      "Pin Map",     "Line Graph Map", "Flow Map",
    "Gradient Map", "Territory Map", "Cartogram Map",
};
