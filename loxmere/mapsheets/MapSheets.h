// Puts the property sheets of this library in place of the map types' own
// roads (the line graph map's sheet for command 1088, the vector map's for
// 1094, the symbol map's Data page) and the fit of a
// document without a placed map to the pins of a new pin map.
#pragma once

void InstallMapSheets();
