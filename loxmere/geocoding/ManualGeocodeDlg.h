// "Interactive Geocoding" (dialog 604): the records a batch could not
// place, the street names of their candidate counties, and geocoding a
// record again with a street the user picks, or all listed records again.
// The batch's report counters follow every change.
#pragma once

#include <string>
#include <vector>

#include "geocoding/GeoReportList.h"
#include "geocoding/GeocodeMatch.h"
#include "geocoding/GeocodeSources.h"

// The lists of the dialog: report lists whose click selects the row under
// the pointer (the parent hears of a new row) and whose double click asks
// the parent to run its command.
class CManualListCtrl : public CGeoReportList {
public:
  int m_doubleClickCommand = 0;  // sent to the parent on a double click
  void OnLButtonDown(UINT nFlags, POINT point);
  void OnLButtonDblClk(UINT nFlags, POINT point);
  DECLARE_MESSAGE_MAP()
};

class CManualGeocodeDlg : public CLXDialog {
public:
  explicit CManualGeocodeDlg(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void DoDataExchange(CDataExchange* pDX) override;

  std::vector<GeocodeRecord*> m_records;
  int m_sourceType = 0;
  std::string m_rootFolder;
  CGeocoder* m_rules = nullptr;
  GeocodeOutput m_out;
  bool m_useClosestMatch = true;
  bool m_vicinity = false;
  GeocodeCounters m_counters;

  // The rows and the street items as they stand (tests read them).
  struct Row {
    GeocodeRecord* record;
    bool firstStreet;  // the row of an intersection's first street
  };
  const std::vector<Row>& Rows() const { return m_rows; }
  struct StreetItem {
    std::string text;
    int county;
  };
  const std::vector<StreetItem>& Streets() const { return m_streets; }
  // Selects a row (and lists its streets) as a click does.
  void SelectRow(int row);
  // Button 102 for the selected row and street; button 105 or 107.
  void GeocodeSelected();
  void GeocodeAll(bool centroidIfNoMatch);

private:
  void FillRecords();
  void FillStreets();
  void ShowCount();
  int SearchCounty(GeocodeRecord* record, int county, GeoPoint* position);
  void Finish(GeocodeRecord* record);
  std::string StreetOfRow(const Row& row) const;

  std::vector<Row> m_rows;
  std::vector<StreetItem> m_streets;
  int m_selectedRow = -1;
  bool m_intersections = false;
  CManualListCtrl m_recordList, m_streetList;
  StreetRunState m_own;
  GdtFileState m_gdt;
  ShpTableState m_shp;
};

// The runner that batch geocoding calls for the records left.
void RunManualGeocodeDialog(std::vector<GeocodeRecord*>& records, CGeocoder& rules, const GeocodeSettings& settings,
                            const GeocodeOutput& out, GeocodeCounters& counters);
