// The map's furniture: legends, scale bars, posted data, the map scale and
// limits. InstallFurniture installs their hooks into the document and the
// map types, and their commands.
#pragma once

void InstallFurniture();
