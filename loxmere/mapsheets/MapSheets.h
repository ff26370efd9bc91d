// Puts the property sheets of this library in place of the map types' own
// roads (the line graph map's sheet for command 1088).
#pragma once

void InstallMapSheets();
