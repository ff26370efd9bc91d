#include "furniture/Furniture.h"

#include "furniture/LegendBuild.h"
#include "furniture/MapScale.h"

void InstallFurniture()
{
  InstallLegendBuilding();
  InstallMapScale();
}
