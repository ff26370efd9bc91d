// The "Export Options" dialog (665): output file units and which object
// attributes and worksheet data go with the exported objects.
#pragma once

#include "attributes/DialogBases.h"

class CPlotDoc;

class CExportOptionsDlg : public CLXDialog {
  DECLARE_DYNAMIC(CExportOptionsDlg)
 public:
  explicit CExportOptionsDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  int m_outputUnits = 3;
  bool m_basicAttributes = false;
  bool m_extendedAttributes = false;
  bool m_worksheetData = false;
  int m_mode = 0;  // 0 units only, 1 basic attributes, 2 everything
  CPlotDoc* m_pDoc = nullptr;  // the coordinate system (null: none)

 private:
  // -1 none, 0 geographic, 1 projected in plain units (the sphere of radius 1,
  // ellipsoid code 49), 2 projected
  int CoordinateKind() const;
};
