#include "mapsheets/MapSheets.h"

#include "maps/LineGraphMap.h"
#include "mapsheets/LineGraphMapSheet.h"

void InstallMapSheets() { SetLineGraphMapSheet(RunLineGraphMapSheet); }
