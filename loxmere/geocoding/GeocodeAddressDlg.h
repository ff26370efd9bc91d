// "Assign Latitude/Longitude Coordinates to U.S. Address Or Street
// Intersection" (dialog 603): the street data source and its folder, the
// address columns of the linked worksheet, the output columns and the
// options of a geocoding run. The caller fills the members and reads them
// after OK; the dialog stores no setting.
#pragma once

#include <string>
#include <vector>

#include "attributes/DialogBases.h"
#include "shell/FileNameEdit.h"

class CGeocodeAddressDlg : public CLXDialog {
public:
  explicit CGeocodeAddressDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;

  int m_sourceType = 0;
  std::string m_rootFolder;
  // The folder stored for each source (empty: none stored).
  std::string m_storedFolders[3];
  // The worksheet's used columns from m_firstColumn, as the column lists
  // show them ("Column " + letters + ": " + header text).
  int m_firstColumn = 0;
  std::vector<std::string> m_columnLabels;
  int m_addressColumn = 0, m_address2Column = 0;
  int m_cityColumn = 1, m_stateColumn = 2, m_zipColumn = 3;
  int m_longitudeColumn = 0, m_latitudeColumn = 0, m_resultColumn = 0;
  bool m_separateColumns = false, m_address2 = false, m_labelFirstRow = true, m_zipCentroid = true;
  bool m_interactive = true, m_closestMatch = true, m_resultString = false;
  // The three proposed output columns ("Column F: Currently No Data" ...).
  std::string m_newColumnLabels[3];

  // Proposes the three columns after the last used column as outputs.
  void ProposeOutputColumns(int lastColumn);

private:
  void EnableControls();
  void ShowSource();
  int m_shownSource = 0;
  CFileNameEdit m_folderEdit;
};

// The prompt of control 114 for a source.
const char* GeocodeFolderPrompt(int sourceType);
