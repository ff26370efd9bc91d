/*
 * Shows records that could not be placed and geocodes them again under the user's control.
 * FillRecords turns m_records into rows, and SelectRow makes one current and has FillStreets list
 * the street names of its candidate counties. GeocodeSelected searches one county with the picked
 * street, while GeocodeAll reruns the listed records. Both take a record out of its old counter
 * before the search and count the new result after it, drop placed records, and end the dialog
 * when none are left. RunManualGeocodeDialog fills the public fields before DoModal and copies the
 * records and counters back afterwards.
 */
#include "geocoding/ManualGeocodeDlg.h"

#include <algorithm>
#include <cstring>

#include "afx/CmdTarget.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "core/Messages.h"
#include "geocoding/GeoFiles.h"
#include "geocoding/GeocodeUi.h"
#include "win/messages.h"

namespace {
enum : int {
  IDC_RECORDS = 100, IDC_STREETS = 101, IDC_GEOCODE_ONE = 102, IDC_VICINITY = 103, IDC_CLOSEST = 104,
  IDC_GEOCODE_ALL = 105, IDC_COUNT = 106, IDC_GEOCODE_CENTROID = 107,
};
constexpr UINT kRowChanged = 0x7001;  // notification of the records list: a new row was clicked

CButton* Button(CWnd* d, int id) { return static_cast<CButton*>(d->GetDlgItem(id)); }

// Takes a record out of the counter its result put it in.
void Uncount(GeocodeCounters& c, int code) {
  int* counter;
  switch (code) {
    case 1: counter = &c.exact; break;
    case 2: counter = &c.approximated; break;
    case 3: counter = &c.zipCentroid; break;
    case -1: counter = &c.noExactMatch; break;
    case -2: counter = &c.noStreet; break;
    case -3: counter = &c.notSupported; break;
    case -4: counter = &c.cantFindFile; break;
    default: counter = &c.noMatch; break;
  }
  // A counter already at zero stays there, so a record that was not counted before cannot make it
  // negative.
  if (*counter > 0) --*counter;
}

// Keeps the list sorted and free of duplicates without regard to case. A name already present
// leaves the list as it is, and FillStreets compares the sizes before and after to learn which
// happened.
void InsertSorted(std::vector<std::string>& list, const std::string& name) {
  auto it = std::lower_bound(list.begin(), list.end(), name,
                             [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
  if (it == list.end() || CompareNoCase(*it, name) != 0) list.insert(it, name);
}

}  // namespace

// ---------------------------------------------------------------------------
// The lists

BEGIN_MESSAGE_MAP(CManualListCtrl, CGeoReportList)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

void CManualListCtrl::OnLButtonDown(UINT nFlags, POINT point) {
  SetFocus();
  int column = 0;
  int row = HitTestCell(point, column);
  if (row < 0) return;
  // Read before SelectOnly changes the selection. A click on the row already selected sends
  // nothing, which spares the parent from listing the streets again.
  bool was = GetSelectedItem() == row;
  SelectOnly(row);
  if (!was && GetParent())
    GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), kRowChanged), 0);
}

void CManualListCtrl::OnLButtonDblClk(UINT nFlags, POINT point) {
  int column = 0;
  int row = HitTestCell(point, column);
  if (row < 0) return;
  // The row is selected first because the command sent below works on the current selection. A
  // command of 0 sends nothing.
  SelectOnly(row);
  if (m_doubleClickCommand && GetParent())
    GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(m_doubleClickCommand, BN_CLICKED), 0);
}

// ---------------------------------------------------------------------------
// The dialog

CManualGeocodeDlg::CManualGeocodeDlg(CWnd* parent) : CLXDialog(604, parent) {}

void CManualGeocodeDlg::DoDataExchange(CDataExchange* pDX) {
  // The controls are attached on the first exchange only; later exchanges find the window handle
  // set and skip this.
  if (!m_recordList.GetSafeHwnd()) {
    DDX_Control(pDX, IDC_RECORDS, m_recordList);
    DDX_Control(pDX, IDC_STREETS, m_streetList);
  }
}

BOOL CManualGeocodeDlg::OnInitDialog() {
  CLXDialog::OnInitDialog();
  m_streetList.m_doubleClickCommand = IDC_GEOCODE_ONE;
  Button(this, IDC_VICINITY)->SetCheck(m_vicinity);
  Button(this, IDC_CLOSEST)->SetCheck(m_useClosestMatch);
  // One intersection is enough for the three-column layout. FillRecords goes by the same flag when
  // it inserts rows, so the flag must not change after the columns are set up.
  m_intersections = std::any_of(m_records.begin(), m_records.end(), [](GeocodeRecord* r) { return r->intersection; });
  if (m_intersections) {
    m_recordList.SetupThreeColumns("Address", 35, "Error String", 18, "Crossroads", 22);
  } else {
    m_recordList.SetupTwoColumns("Address", 55, "Error String", 20);
  }
  m_streetList.SetupOneColumn("Further Info", 50);
  FillRecords();
  return TRUE;
}

void CManualGeocodeDlg::ShowCount() {
  char text[256];
  std::snprintf(text, sizeof text,
                "&The following %d records cannot be geocoded automatically. Further condition or info is needed.",
                static_cast<int>(m_records.size()));
  SetDlgItemText(IDC_COUNT, text);
}

std::string CManualGeocodeDlg::StreetOfRow(const Row& row) const {
  return row.firstStreet ? row.record->firstStreetAsWritten : row.record->streetText;
}

void CManualGeocodeDlg::FillRecords() {
  ShowCount();
  m_rows.clear();
  for (GeocodeRecord* r : m_records) {
    if (!r->intersection) {
      m_rows.push_back({r, false});
      continue;
    }
    // An intersection gets a row for a street whose lookup gave -2. With -2 for both there are two
    // rows; with -2 for neither the second street still gets one, so no record drops out of the
    // list.
    if (r->firstStreetLookup == -2) m_rows.push_back({r, true});
    if (r->streetLookup == -2 || r->firstStreetLookup != -2) m_rows.push_back({r, false});
  }
  m_recordList.DeleteAllItems();
  for (size_t i = 0; i < m_rows.size(); ++i) {
    const Row& row = m_rows[i];
    GeocodeRecord* r = row.record;
    char address[600];
    std::snprintf(address, sizeof address, "%s, %s, %s %s", StreetOfRow(row).c_str(), r->city.c_str(),
                  r->state.c_str(), r->zip.c_str());
    // Rows of an intersection show the text of -2 whatever the record's own result code is.
    const char* error = r->intersection ? ResultCodeText(-2) : ResultCodeText(r->resultCode);
    if (m_intersections) {
      const std::string crossroads = r->intersection ? r->firstStreetAsWritten + "/" + r->streetText : std::string();
      m_recordList.InsertThreeTexts(address, error, crossroads.c_str(), static_cast<int>(i));
    } else {
      int item = m_recordList.InsertItemWithData(address, static_cast<DWORD_PTR>(i), static_cast<int>(i));
      m_recordList.SetSubItemText(error, item, 1);
    }
  }
  m_selectedRow = -1;
  // With no rows, -1 goes through SelectRow to FillStreets, which then just empties the street
  // list.
  SelectRow(m_rows.empty() ? -1 : 0);
}

void CManualGeocodeDlg::SelectRow(int row) {
  m_recordList.SelectOnly(row);
  // Must be set before FillStreets, which takes the record from m_selectedRow.
  m_selectedRow = row;
  FillStreets();
}

void CManualGeocodeDlg::FillStreets() {
  m_streets.clear();
  m_streetList.DeleteAllItems();
  if (m_selectedRow < 0 || m_selectedRow >= static_cast<int>(m_rows.size())) return;
  GeocodeRecord* r = m_rows[m_selectedRow].record;
  // Narrowing the names by zip needs a zip in the record and source type 0. Otherwise the vicinity
  // option is forced on and its box disabled.
  if (r->zip.empty() || m_sourceType != 0) {
    m_vicinity = true;
    Button(this, IDC_VICINITY)->SetCheck(1);
    GetDlgItem(IDC_VICINITY)->EnableWindow(FALSE);
  } else {
    GetDlgItem(IDC_VICINITY)->EnableWindow(TRUE);
  }
  CWaitCursor wait;
  // Source types 1 and 2 collect here. The two vectors run in parallel: sortedCounty[i] is the
  // candidate index of the county that sorted[i] came from.
  std::vector<std::string> sorted;
  std::vector<int> sortedCounty;
  // The gauge advances every hundred names; cancelling it ends the listing
  // with the names listed so far.
  struct Gauge {
    long names = 0, total = -1;
    bool cancelled = false, begun = false;
    // The destructor ends the gauge on whichever way the function is left, but only if one was
    // begun.
    ~Gauge() {
      if (begun) GeocodeUi().EndGauge();
    }
    // One more name of a county's `count`.
    bool Count(long count) {
      // A different count is taken as the start of another county and begins a new gauge. The
      // initial -1 matches no real count, so the first name begins one.
      if (count != total) {
        GeocodeUi().BeginGauge("Preparing to display street names...", count);
        begun = true;
        total = count;
        names = 0;
      }
      // With 250 names the gauge is stepped at 100 and 200. Once set, cancelled stays set, which
      // also stops the loop over the counties.
      if (++names % 100 == 0 && !GeocodeUi().StepGauge(names)) cancelled = true;
      return !cancelled;
    }
  } gauge;
  for (size_t c = 0; c < r->candidates.size() && !gauge.cancelled; ++c) {
    const StringPair& county = r->candidates[c];
    std::string error;
    if (m_sourceType == 0) {
      if (!OpenCountyStreetFile(m_rootFolder, county.first, m_own.currentPath, m_own.handle, &m_own.header,
                                &m_own.zips, &m_own.index, &error) ||
          m_own.index.empty())
        continue;
      m_own.currentCounty.clear();
      std::vector<StringPair> towns;
      // The pairs hold a zip and its town. A county without them is left out, since no place could
      // be given for its names.
      if (!FindZipLookupRows(&towns, county.first, nullptr) || towns.empty()) continue;
      auto townOf = [&](const char* zip) -> const std::string* {
        for (const StringPair& t : towns)
          if (CompareNoCaseN(t.first.c_str(), zip, 5) == 0) return &t.second;
        return nullptr;
      };
      bool readError = false;
      for (int32_t offset : m_own.index) {
        if (std::fseek(m_own.handle.file, offset, SEEK_SET) != 0) {
          // A failed seek or read ends the whole listing, not just this county; the names gathered
          // so far are still shown.
          readError = true;
          break;
        }
        StreetNameRecord rec;
        if (!ReadStreetNameRecord(m_own.handle, &rec)) {
          readError = true;
          break;
        }
        if (rec.name.empty()) continue;
        if (!gauge.Count(static_cast<long>(m_own.index.size()))) break;
        const std::string* place = nullptr;
        // With a zip in the record, a street having that zip shows its town. Other streets are
        // left out, unless vicinity is on; then the first of their zips with a known town supplies
        // the place.
        if (!r->zip.empty()) {
          for (const StreetZipGroup& g : rec.groups)
            if (CompareNoCaseN(g.zip, r->zip.c_str(), 5) == 0) place = townOf(g.zip);
          if (!place && !m_vicinity) continue;
          if (!place)
            for (const StreetZipGroup& g : rec.groups)
              if ((place = townOf(g.zip))) break;
        }
        // The comma is added even when no place follows, because GeocodeSelected cuts the text at
        // its last comma to get the name back.
        std::string text = rec.name + ", " + (place && !r->zip.empty() ? *place : std::string());
        // The first county is appended in the order of its index, and later counties are merged in
        // by binary search. That search relies on the index being in case-blind name order. The
        // same name from two counties stays as two items, each with its own county.
        if (c == 0) {
          m_streets.push_back({text, static_cast<int>(c)});
        } else {
          auto it = std::lower_bound(m_streets.begin(), m_streets.end(), text,
                                     [](const StreetItem& a, const std::string& b) { return CompareNoCase(a.text, b) < 0; });
          m_streets.insert(it, {text, static_cast<int>(c)});
        }
      }
      if (readError) break;
    } else if (m_sourceType == 1) {
      if (!OpenGdtCountyFile(m_rootFolder, county.first, m_gdt, &error)) continue;
      // The first line is not read as a street segment.
      for (size_t i = 1; i < m_gdt.lines.size(); ++i) {
        const std::string& line = m_gdt.lines[i];
        // The length check also keeps the substr calls below within the line, the last of which
        // ends at column 55.
        if (line.size() < 228) continue;
        std::string name = line.substr(19, 30);
        if (CompareNoCaseN(name.c_str(), "UNNAMED ", 8) == 0) continue;
        if (!gauge.Count(static_cast<long>(m_gdt.lines.size()))) break;
        std::string composed = ComposeSegmentStreetName(line.substr(17, 2), name, line.substr(49, 4),
                                                        line.substr(53, 2), nullptr);
        if (composed.empty()) continue;
        size_t before = sorted.size();
        InsertSorted(sorted, composed);
        // The list grew, so the name is new. Searching again gives the place it was put, and the
        // county index goes to the same place. A name met again in a later county is dropped and
        // stays with the first one.
        if (sorted.size() != before) {
          auto pos = std::lower_bound(sorted.begin(), sorted.end(), composed, [](const std::string& a, const std::string& b) {
            return CompareNoCase(a, b) < 0;
          });
          sortedCounty.insert(sortedCounty.begin() + (pos - sorted.begin()), static_cast<int>(c));
        }
      }
    } else if (m_sourceType == 2) {
      std::vector<std::string> names;
      // Unlike the other two sources, a county that cannot be listed ends the loop here instead of
      // being skipped.
      if (!ListGdtShapeStreetNames(m_rootFolder, m_shp, county, *m_rules, &names)) break;
      for (const std::string& n : names) {
        if (!gauge.Count(static_cast<long>(names.size()))) break;
        size_t before = sorted.size();
        InsertSorted(sorted, n);
        if (sorted.size() != before) {
          auto pos = std::lower_bound(sorted.begin(), sorted.end(), n, [](const std::string& a, const std::string& b) {
            return CompareNoCase(a, b) < 0;
          });
          sortedCounty.insert(sortedCounty.begin() + (pos - sorted.begin()), static_cast<int>(c));
        }
      }
    } else {
      SET_ERRLOC();
      ReportError(5000);
      return;
    }
  }
  for (size_t i = 0; i < sorted.size(); ++i) m_streets.push_back({sorted[i], sortedCounty[i]});
  // List rows and m_streets must keep the same order: GeocodeSelected uses the selected row number
  // as an index into m_streets.
  for (size_t i = 0; i < m_streets.size(); ++i) m_streetList.AddItem(m_streets[i].text.c_str(), static_cast<int>(i));
}

// Searches a single candidate county, given by its index in the record's candidates. An index out
// of range or a file that cannot be opened gives 0, which the counters treat as no match.
int CManualGeocodeDlg::SearchCounty(GeocodeRecord* record, int county, GeoPoint* position) {
  if (county < 0 || county >= static_cast<int>(record->candidates.size())) return 0;
  const StringPair& c = record->candidates[county];
  std::string error;
  switch (m_sourceType) {
    case 0:
      m_own.currentCounty.clear();
      if (!OpenCountyStreetFile(m_rootFolder, c.first, m_own.currentPath, m_own.handle, &m_own.header, &m_own.zips,
                                &m_own.index, &error))
        return 0;
      // For this source vicinity also allows a closest match; the two others go by
      // m_useClosestMatch alone.
      return GeocodeStreetAddress(m_own, record, m_useClosestMatch || m_vicinity, position, record->intersection);
    case 1:
      if (!OpenGdtCountyFile(m_rootFolder, c.first, m_gdt, &error)) return 0;
      return SearchGdtStreetFile(m_gdt.currentPath, m_gdt, *m_rules, record, m_useClosestMatch, position,
                                 record->intersection);
    case 2:
      if (!OpenGdtShapeTable(m_rootFolder, c, m_shp, &error)) return 0;
      return SearchGdtShapeTable(m_shp.currentPath, m_shp, *m_rules, record, m_useClosestMatch, position,
                                 record->intersection);
    default:
      return 0;
  }
}

void CManualGeocodeDlg::Finish(GeocodeRecord* record) {
  if (m_out.cells) {
    // DBL_MAX stands for a coordinate not set. The cells are written only when both are present,
    // so a failed search does not overwrite them with it.
    if (record->longitude != DBL_MAX && record->latitude != DBL_MAX) {
      m_out.cells->SetNumber(record->row, m_out.longitudeColumn, record->longitude);
      m_out.cells->SetNumber(record->row, m_out.latitudeColumn, record->latitude);
    }
    if (m_out.writeResultText) m_out.cells->SetText(record->row, m_out.resultColumn, ResultCodeText(record->resultCode));
  }
  CountResultCode(m_counters, record->resultCode);
}

void CManualGeocodeDlg::GeocodeSelected() {
  int street = m_streetList.GetSelectedItem();
  if (m_selectedRow < 0 || m_selectedRow >= static_cast<int>(m_rows.size()) || street < 0 ||
      street >= static_cast<int>(m_streets.size()))
    return;
  CWaitCursor wait;
  Row row = m_rows[m_selectedRow];
  GeocodeRecord* r = row.record;
  std::string text = m_streets[street].text;
  if (m_sourceType == 0) {
    // Cuts off the place that FillStreets added: "MAIN ST, SALEM" and "MAIN ST, " both give "MAIN
    // ST".
    size_t comma = text.rfind(',');
    if (comma != std::string::npos) text.erase(comma);
  } else {
    m_rules->StandardizeStreet(text, false);
  }
  (row.firstStreet ? r->firstStreet : r->streetName) = text;
  // Must come before resultCode is replaced, because the old code tells which counter to lower.
  // Going from -2 to 1 lowers noStreet here, and Finish counts the 1.
  Uncount(m_counters, r->resultCode);
  GeoPoint p;
  int code = SearchCounty(r, m_streets[street].county, &p);
  r->resultCode = code;
  if (code == 1 || code == 2) {
    r->longitude = p.x;
    r->latitude = p.y;
  }
  Finish(r);
  if (code == 1 || code == 2) {
    m_records.erase(std::remove(m_records.begin(), m_records.end(), r), m_records.end());
    if (m_records.empty()) {
      EndDialog(IDOK);
      return;
    }
    // FillRecords goes back to the first row, so the old position is restored. If row 4 of 5 was
    // the one placed, four rows remain and min(4, 3) selects the new last row. An intersection can
    // take two rows away at once.
    int keep = m_selectedRow;
    FillRecords();
    SelectRow(std::min(keep, static_cast<int>(m_rows.size()) - 1));
  } else {
    // The record stays listed, so only its error text changes; the selection and the street list
    // are kept for another try.
    m_recordList.SetItemText(m_selectedRow, 1, ResultCodeText(code));
  }
}

void CManualGeocodeDlg::GeocodeAll(bool centroidIfNoMatch) {
  CWaitCursor wait;
  // Runs from the end because placed records are erased on the way. Erasing index 2 of 5 moves 3
  // and 4 down, and those are already done.
  for (size_t k = m_records.size(); k-- > 0;) {
    GeocodeRecord* r = m_records[k];
    Uncount(m_counters, r->resultCode);
    // The call gets a copy, so m_out keeps its settings for the next record.
    GeocodeOutput out = m_out;
    switch (m_sourceType) {
      case 0:
        GeocodeOneRecord(r, out, m_rootFolder, m_own, m_useClosestMatch, false, centroidIfNoMatch, r->intersection);
        break;
      case 1:
        GeocodeRecordGdt(*m_rules, r, out, m_rootFolder, m_gdt, m_useClosestMatch, false, centroidIfNoMatch,
                         r->intersection);
        break;
      default:
        GeocodeRecordGdtShp(*m_rules, r, out, m_rootFolder, m_shp, m_useClosestMatch, false, centroidIfNoMatch,
                            r->intersection);
        break;
    }
    CountResultCode(m_counters, r->resultCode);
    // Here a zip centroid (3) counts as placed too, and the record leaves the list.
    if (r->resultCode >= 1 && r->resultCode <= 3) m_records.erase(m_records.begin() + static_cast<long>(k));
  }
  if (m_records.empty()) {
    EndDialog(IDOK);
    return;
  }
  FillRecords();
}

BOOL CManualGeocodeDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  switch (id) {
    case IDC_RECORDS:
      // Other notifications of the list are swallowed without effect.
      if (code == kRowChanged) SelectRow(m_recordList.GetSelectedItem());
      return TRUE;
    case IDC_GEOCODE_ONE:
      GeocodeSelected();
      return TRUE;
    case IDC_GEOCODE_ALL:
      GeocodeAll(false);
      return TRUE;
    case IDC_GEOCODE_CENTROID:
      GeocodeAll(true);
      return TRUE;
    case IDC_CLOSEST:
      m_useClosestMatch = Button(this, IDC_CLOSEST)->GetCheck() != 0;
      return TRUE;
    case IDC_VICINITY:
      m_vicinity = Button(this, IDC_VICINITY)->GetCheck() != 0;
      // The option decides which names are listed, so they are gathered again; the closest match
      // option affects only the searches.
      FillStreets();
      return TRUE;
    default:
      return CLXDialog::OnCommand(wParam, lParam);
  }
}

void RunManualGeocodeDialog(std::vector<GeocodeRecord*>& records, CGeocoder& rules, const GeocodeSettings& settings,
                            const GeocodeOutput& out, GeocodeCounters& counters) {
  CManualGeocodeDlg dlg(AfxGetMainWnd());
  // The dialog works on its own list of the same records. It drops pointers but deletes no record,
  // so the caller's objects must outlive it.
  dlg.m_records = records;
  dlg.m_sourceType = settings.sourceType;
  dlg.m_rootFolder = WithTrailingSeparator(settings.dataFolder);
  dlg.m_rules = &rules;
  dlg.m_out = out;
  dlg.m_useClosestMatch = settings.closestMatch;
  dlg.m_counters = counters;
  dlg.DoModal();
  // Copied back however the dialog was closed, since results already written to the cells must
  // stay counted.
  counters = dlg.m_counters;
  records = dlg.m_records;
}
