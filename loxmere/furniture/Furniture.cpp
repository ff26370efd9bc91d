#include "furniture/Furniture.h"

#include "furniture/LegendBuild.h"
#include "furniture/MapScale.h"
#include "furniture/ScaleBarDlg.h"

void InstallFurniture()
{
  InstallLegendBuilding();
  InstallMapScale();
  InstallScaleBarCommand();
}
