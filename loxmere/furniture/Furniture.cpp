#include "furniture/Furniture.h"

#include "furniture/LegendBuild.h"

void InstallFurniture()
{
  InstallLegendBuilding();
}
