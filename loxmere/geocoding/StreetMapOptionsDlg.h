// "Street Map Options" (dialog 613): the county street file to load from a
// folder, the whole county or some of its towns or ZIP codes, the street
// attributes that become identifiers, attributes and hyperlink, and the road
// classes with their lines and fonts. The caller fills the members and reads
// them after OK.
#pragma once

#include <string>
#include <vector>

#include "attributes/DialogBases.h"
#include "geocoding/StreetMap.h"
#include "shell/EditListCtrl.h"

class StreetMapOptionsDlg : public CLXDialog {
public:
  explicit StreetMapOptionsDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  void DoDataExchange(CDataExchange* pDX) override;

  std::string m_streetFolder;
  std::string m_streetFile;  // result: the folder and the chosen county's file
  std::string m_countyCode;  // result
  int m_loadPart = 0;        // 0 the entire county, 1 a portion
  int m_byTowns = 1;         // 1 by towns, 0 by ZIP codes
  std::vector<StringPair> m_pairs;  // (ZIP, town) of the county; after OK the chosen ones
  int m_idFields[5] = {0, 6, 6, 6, 6};
  std::vector<RoadClassStyle>* m_styles = nullptr;

  // The county rows as listed: county, state, FIPS, file name.
  struct County {
    std::string county, state, fips, file;
  };
  const std::vector<County>& Counties() const { return m_counties; }
  void ChooseCounty(int row);

private:
  void FillPortion();
  void EnableControls();
  std::vector<County> m_counties;
  CEditListCtrl m_countyList;
};

// The attribute list of the identifier lists, index 0 to 6.
extern const char* const kStreetAttributeNames[7];
