/*
 * Connects menu commands 1097 and 1207 to their handlers through one global command target.
 * InstallCalibrationCommands adds that target to the map view's command routing, after which the
 * message map sends each command to its function. The update handlers decide whether the items are
 * enabled: 1097 asks CalibrationCommandEnabled about the current document, 1207 is on at all
 * times.
 */
#include "calibration/CalibrationCommands.h"

#include "afx/CmdTarget.h"
#include "calibration/Calibration.h"
#include "calibration/DigitizeLimits.h"
#include "calibration/TextLookupTable.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"

bool CalibrationCommandEnabled(const CPlotDoc* doc)
{
  if (!doc || doc->m_insets.activeIndex >= 0)
    return false;
  const PlotLayer* active = doc->GetActiveLayer();
  return !active || (!active->IsLocked() && active->GetMapType() != MAP_PRISM);
}

namespace {

class CCalibrationCommands : public CCmdTarget {
 public:
  void OnCalibration() { OnCalibrationCommand(); }
  void OnUpdateCalibration(CCmdUI* pCmdUI) { pCmdUI->Enable(CalibrationCommandEnabled(GetCurrentPlotDoc())); }
  void OnTextLookup() { OnTextLookupTableCommand(); }
  void OnUpdateTextLookup(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCalibrationCommands, CCmdTarget)
ON_COMMAND(1097, OnCalibration)
ON_UPDATE_COMMAND_UI(1097, OnUpdateCalibration)
ON_COMMAND(1207, OnTextLookup)
ON_UPDATE_COMMAND_UI(1207, OnUpdateTextLookup)
END_MESSAGE_MAP()

CCalibrationCommands g_calibrationCommands;

}  // namespace

void InstallCalibrationCommands()
{
  // The flag keeps the target from being added twice; InstallDigitizeLimits runs on every call.
  static bool installed = false;
  if (!installed)
    AddMapCommandTarget(&g_calibrationCommands);
  installed = true;
  InstallDigitizeLimits();
}
