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

class StreetMapOptionsDlg;

// The road list: a double click on a row's "Line" or "Font" cell edits that
// road type's line or font.
class CRoadStyleList : public CEditListCtrl {
public:
  StreetMapOptionsDlg* m_owner = nullptr;
  void OnLButtonDblClk(UINT nFlags, POINT point);
  DECLARE_MESSAGE_MAP()
};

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
  // The road list's edits: one road type's line or font (true when it
  // changed), or the first road type's given to every road type (the
  // column headers "Line" and "Font").
  bool EditRoadLine(int row);
  bool EditRoadFont(int row);
  bool EditAllRoadLines();
  bool EditAllRoadFonts();
  // The pixels (0x00RRGGBB, rows from the top) of a road list cell drawn as
  // the list shows it: the line sample, or "Font" in the road type's font;
  // false for the name column.
  bool PaintRoadCell(int row, int column, int width, int height, std::vector<uint32_t>& pixels) const;

private:
  void FillPortion();
  void EnableControls();
  std::vector<County> m_counties;
  CEditListCtrl m_countyList;
  CRoadStyleList m_roadList;
};

// The attribute list of the identifier lists, index 0 to 6.
extern const char* const kStreetAttributeNames[7];
