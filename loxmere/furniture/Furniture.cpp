/*
 * Gathers the installers of the separate furniture parts into one call, so that a caller needs
 * only InstallFurniture to have all eight of them run.
 */
#include "furniture/Furniture.h"

#include "furniture/Emphasize.h"
#include "furniture/LegendBuild.h"
#include "furniture/LegendDlg.h"
#include "furniture/MapLimitsDlg.h"
#include "furniture/MapScale.h"
#include "furniture/PostData.h"
#include "furniture/ScaleBarDlg.h"
#include "furniture/ScaleDlg.h"

void InstallFurniture()
{
  InstallLegendBuilding();
  InstallLegendCommand();
  InstallMapScale();
  InstallScaleBarCommand();
  InstallScaleCommand();
  InstallMapLimitsCommand();
  InstallEmphasizeCommands();
  InstallPostedData();
}
