// The chart and cartogram map types: their entries and the map commands
// 1083 (pie), 1084 (bar), 1088 (line graph) and 1092 (cartogram).
#pragma once

// Installs the entries of the chart map types and their map commands; once.
void RegisterChartMaps();
