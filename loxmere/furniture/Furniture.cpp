#include "furniture/Furniture.h"

#include "furniture/Emphasize.h"
#include "furniture/LegendBuild.h"
#include "furniture/LegendDlg.h"
#include "furniture/MapScale.h"
#include "furniture/PostData.h"
#include "furniture/ScaleBarDlg.h"

void InstallFurniture()
{
  InstallLegendBuilding();
  InstallLegendCommand();
  InstallMapScale();
  InstallScaleBarCommand();
  InstallEmphasizeCommands();
  InstallPostedData();
}
