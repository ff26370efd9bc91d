/*
 * Runs the distance, boundary and report commands of the analysis menu on the active layer of a
 * plot document. A message map entry leads to a Run function or straight to a modal dialog; the
 * dialog turns control ids into edits of its rows or calls on a session, and passes the result to
 * calculation or report functions. In the list dialogs the row vectors are the master copy: the
 * selection is read from the controls before an edit and the controls are rebuilt after it.
 * Options at namespace scope carry choices from one opening to the next.
 */
#include "linked/AnalysisCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "afx/CmdTarget.h"
#include "afx/Controls.h"
#include "analysis/DataReport.h"
#include "analysis/DistanceByListDlg.h"
#include "analysis/SmoothDlg.h"
#include "analysis/ThinDlg.h"
#include "attributes/DialogBases.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "linked/AnalysisDialogs.h"
#include "linked/LinkedData.h"
#include "objects/ObjectKindIcons.h"
#include "linked/SoftEdge.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"
#include "VoDivUze3/SpinCtrls.h"

// A list view's notice of Enter on it.
#ifndef NM_RETURN
#define NM_RETURN (0U - 4U)
#endif

namespace {

// The process-wide options of the distance dialogs.
struct DistanceOptions {
  // The three travel flags are written as soon as their boxes are clicked, so they survive a
  // cancelled dialog. The tabulated flag is written only after OK.
  bool travelAllLayers = false;
  bool travelAppend = false;
  bool travelTrace = true;
  // Both route dialogs turn -1 into 2 when they open and then share this value, so a digit count
  // used in one appears in the other.
  int digits = -1;  // unset until a dialog first opens
  bool tabulatedAllLayers = false;
} g_options;

// Gives null for a null or an empty list; the dialogs keep that null as their mark for a layer
// that had no objects.
DisplayObject* LastObject(CDisplayList* list)
{
  POSITION tail = list ? list->GetTailPosition() : nullptr;
  return tail ? list->GetObjectAt(tail) : nullptr;
}

// A null object, or one without a SID label, gives an empty string, so such a row shows a blank
// SID cell.
std::string SidText(DisplayObject* o)
{
  DL_Text* sid = o ? o->GetSIDLabel() : nullptr;
  return sid ? std::string(sid->m_text.c_str()) : std::string();
}

// A report list that shows location rows (PID and SID columns), each with
// the icon of its object's kind.
void SetLocationColumns(CListCtrl* list, int pidWidth, int sidWidth)
{
  // The new style bits are joined to those already set, so none of the list's other extended
  // styles is lost.
  list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // ShowRows uses an object's kind as its image index, so the images must stand in the order of
  // the kinds.
  list->SetImageList(&ObjectKindIcons(), LVSIL_SMALL);
  while (list->GetColumnCount() > 0) list->DeleteColumn(0);
  // Widths come in units of 8 pixels: 16 makes a column of 128 pixels, 17 one of 136.
  list->InsertColumn(0, "PID", LVCFMT_LEFT, pidWidth * 8);
  list->InsertColumn(1, "SID", LVCFMT_LEFT, sidWidth * 8);
}

// True while ShowRows fills a list: the selection it sets is the rows'
// own, not the user's.
bool g_showingRows = false;

// Rebuilds the control so that item i stands for rows[i], the match TakeSelection relies on. A
// selection held only by the control is lost here, so callers that want it kept run TakeSelection
// first.
void ShowRows(CListCtrl* list, const std::vector<LocationRow>& rows, bool revealSelected = false)
{
  // Sets the flag for the length of this function and puts the earlier value back on every way
  // out, including the early return below. Without it, the change notices sent while the list is
  // half built would make OnNotify read the selection back into the very rows being shown.
  struct Showing {
    bool was = g_showingRows;
    Showing() { g_showingRows = true; }
    ~Showing() { g_showingRows = was; }
  } showing;
  list->DeleteAllItems();
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const LocationRow& r = rows[static_cast<size_t>(i)];
    // The fields are mask, item, subitem, state, state mask, text, text length, image and
    // parameter. The cast only satisfies the non-const field: on insertion the list view copies
    // the text. A row without an object gets image 0.
    LVITEM item{LVIF_TEXT | LVIF_IMAGE, i, 0, 0, 0, const_cast<char*>(r.name.c_str()), 0,
                r.object ? static_cast<int>(r.object->m_kind) : 0, 0};
    list->InsertItem(&item);
    list->SetItemText(i, 1, SidText(r.object).c_str());
    list->SetItemData(i, reinterpret_cast<DWORD_PTR>(r.object));
    if (r.selected) list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
  }
  // rows just moved: scrolled into view, the first of them last
  if (!revealSelected) return;
  // Both stay -1 when no row is selected, and then nothing is scrolled.
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    if (rows[static_cast<size_t>(i)].selected) {
      if (first < 0) first = i;
      last = i;
    }
  // The last call wins when the moved rows do not all fit: with rows 2 to 40 selected, the list
  // ends up showing row 2 rather than row 40.
  if (last >= 0) list->EnsureVisible(last, FALSE);
  if (first >= 0) list->EnsureVisible(first, FALSE);
}

// Copies the selection from the control into the rows by position. The loop stops at the shorter
// of the two, so a list that is still empty leaves the rows as they are.
void TakeSelection(CListCtrl* list, std::vector<LocationRow>& rows)
{
  for (int i = 0; i < static_cast<int>(rows.size()) && i < list->GetItemCount(); ++i)
    rows[static_cast<size_t>(i)].selected = (list->GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

// The result list of a route: the six columns, and one row per leg with the
// total and the unit on row 0 (the total text returned).
void SetTripResultColumns(CListCtrl* result)
{
  // Expects a list without columns: unlike SetLocationColumns it removes none, so a second call
  // would add six more. Both dialogs call it once, while they open.
  result->SetExtendedStyle(result->GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  const char* titles[6] = {"From", "To", "Trip Distance", "Running Total", "Entire Trip", "Distance Units"};
  // The first five columns are 15 * 8 = 120 pixels wide, the units column 11 * 8 = 88.
  for (int c = 0; c < 6; ++c) result->InsertColumn(c, titles[c], LVCFMT_LEFT, (c == 5 ? 11 : 15) * 8);
}

std::string FormatTripNumber(const std::string& format, double v)
{
  // Large enough for the longest double in plain notation: a sign, 309 digits, the point and 9
  // decimals make 320 characters. snprintf would cut anything longer instead of writing past the
  // end.
  char text[400];
  std::snprintf(text, sizeof text, format.c_str(), v);
  return text;
}

// Expects an empty result list, since rows are inserted from index 0. With the format "%.2f", legs
// of 3 and 4.5 give running totals "3.00" and "7.50", and "7.50" is also put in row 0 as the
// entire trip and returned.
std::string ShowTripRows(CListCtrl* result, const std::vector<TripLeg>& legs, const std::string& format,
                         bool complete, const std::string& units)
{
  for (int k = 0; k < static_cast<int>(legs.size()); ++k) {
    const TripLeg& leg = legs[static_cast<size_t>(k)];
    result->InsertItem(k, leg.from.c_str());
    result->SetItemText(k, 1, leg.to.c_str());
    result->SetItemText(k, 2, FormatTripNumber(format, leg.distance).c_str());
    result->SetItemText(k, 3, FormatTripNumber(format, leg.total).c_str());
  }
  // An incomplete route keeps the rows of the legs it has, but gets no entire trip and no unit,
  // and the returned text is empty.
  if (!complete || legs.empty()) return std::string();
  const std::string total = FormatTripNumber(format, legs.back().total);
  result->SetItemText(0, 4, total.c_str());
  result->SetItemText(0, 5, units.c_str());
  return total;
}

// ---------------------------------------------------------------------------
// Distance of Travel (dialog 514)

class CTravelDistanceDlg : public CLXDialog {
 public:
  explicit CTravelDistanceDlg(CPlotDoc* doc) : CLXDialog(514, nullptr), m_doc(doc)
  {
    EnsureProgramDialogs();
    m_list = doc->GetActiveLayer()->GetDisplayList();
    // Taken before the dialog adds anything, so it marks where the layer ended at opening. The
    // same mark goes to the calls that list locations, remove a trace and, after the dialog,
    // commit the trace.
    m_mark = LastObject(m_list);
  }
  DisplayObject* Mark() const { return m_mark; }

  void DoDataExchange(CDataExchange* pDX) override
  {
    CLXDialog::DoDataExchange(pDX);
    // This range governs the spin control. A calculation reads the text of the box itself, so
    // ReadDigits checks 0 to 9 again.
    vkc::DDX_Spin(pDX, 110, m_digitsSpin, 0, 9, 1, vkc::SPIN_CLAMP);
  }
  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    if (g_options.digits < 0) g_options.digits = 2;
    SetLocationColumns(List(104), 16, 16);
    SetLocationColumns(List(100), 16, 16);
    SetTripResultColumns(List(116));
    CheckDlgButton(115, g_options.travelAllLayers);
    CheckDlgButton(114, g_options.travelAppend);
    CheckDlgButton(113, g_options.travelTrace);
    SetDlgItemText(109, std::to_string(g_options.digits).c_str());
    // Comes after the columns and the kept options are set: ShowRows writes into the SID column,
    // and the list depends on the all-layers flag.
    FillLocations();
    UpdateButtons();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam);
    // Other notices, such as a text change in the digits box, must not reach the switch, which
    // looks at the control id alone.
    if (HIWORD(wParam) != BN_CLICKED) return CLXDialog::OnCommand(wParam, lParam);
    // The append, remove and move calls work from the selected flags of the rows, so the flags
    // must match the screen before the switch. The list is then rebuilt from those same flags.
    TakeSelection(List(104), m_locations);
    TakeSelection(List(100), m_stops.rows);
    switch (id) {
      case 115:
        // Compared with the kept flag first, so the location list is refilled only when the choice
        // really changed.
        if ((IsDlgButtonChecked(115) != 0) != g_options.travelAllLayers) {
          g_options.travelAllLayers = IsDlgButtonChecked(115) != 0;
          FillLocations();
        }
        break;
      case 114: g_options.travelAppend = IsDlgButtonChecked(114) != 0; break;
      case 113: g_options.travelTrace = IsDlgButtonChecked(113) != 0; break;
      case 101: m_stops.AppendSelected(m_locations); break;
      case 107: m_stops.AppendAll(m_locations); break;
      case 102: m_stops.RemoveSelected(); break;
      case 118: m_stops.MoveSelectedToTop(); break;
      case 111: m_stops.MoveSelectedUp(); break;
      case 112: m_stops.MoveSelectedDown(); break;
      case 119: m_stops.MoveSelectedToBottom(); break;
      // Calculating and reporting leave the stops as they are, so these two return before the list
      // is rebuilt.
      case 103: Calculate(); return TRUE;
      case 117: Report(); return TRUE;
      default: return CLXDialog::OnCommand(wParam, lParam);
    }
    // Only the four move buttons ask for the moved rows to be scrolled into view; adding or
    // removing stops does not.
    ShowRows(List(100), m_stops.rows, id == 118 || id == 111 || id == 112 || id == 119);
    UpdateButtons();
    return TRUE;
  }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
  {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (hdr && !g_showingRows) {
      // A click in the stops list, or its selection changed: the move
      // buttons follow.
      if (hdr->idFrom == 100 && (hdr->code == NM_CLICK || hdr->code == LVN_ITEMCHANGED)) {
        TakeSelection(List(100), m_stops.rows);
        UpdateButtons();
      }
      // A location activated: added as "&Add >>" does.
      if (hdr->idFrom == 104 && (hdr->code == NM_DBLCLK || hdr->code == NM_RETURN)) {
        AddSelectedLocations();
        if (result) *result = 1;  // Enter stays with the list
        return TRUE;
      }
    }
    return CLXDialog::OnNotify(wParam, lParam, result);
  }
  void OnOK() override { EndDialog(IDOK); }
  void OnCancel() override { EndDialog(IDCANCEL); }

  // Replaces the shown route with one through the stops in their list order. The shown result and
  // the trace are cleared first, then the legs are worked out and listed, and a trace is drawn
  // only for a complete route.
  void Calculate()
  {
    int digits = 0;
    // Tested before anything is cleared, so a bad digit count or fewer than two stops leaves the
    // earlier result on screen.
    if (!ReadDigits(&digits) || m_stops.rows.size() < 2) return;
    List(116)->DeleteAllItems();
    // The old trace has to go before a new one is added, or repeated calculations would pile up
    // traces in the layer.
    RemoveTravelTrace(m_doc, m_list, m_mark);
    const std::string format = DistanceNumberFormat(digits);
    std::vector<DisplayObject*> objects;
    std::vector<std::string> names;
    for (const LocationRow& r : m_stops.rows) {
      // The two vectors run in step: names[i] belongs to objects[i].
      objects.push_back(r.object);
      names.push_back(r.name);
    }
    std::vector<GPOINT> trace;
    const bool ok = CalculateTravelDistance(*m_doc, objects, names, g_options.travelAppend, format, m_legs, trace);
    // A negative kind means there is no coordinate system to name a unit from, so the list says
    // "Unknown" and the trace "unknown units".
    const bool referenced = m_doc->GetCoordSystemKind() >= 0;
    m_units = referenced ? GetLinearUnitName(true, m_doc->GetDistanceUnit()) : "Unknown";
    const std::string total = ShowTripRows(List(116), m_legs, format, ok, m_units);
    // Legs of an incomplete route stay listed, but no trace is drawn for them.
    if (!ok || m_legs.empty()) return;
    m_format = format;
    if (g_options.travelTrace)
      FormatTravelTrace(m_list, trace, m_stops.rows.front().name, m_stops.rows.back().name, total,
                        referenced ? GetLinearUnitName(true, m_doc->GetDistanceUnit()) : "unknown units");
    m_doc->InvalidateViews(nullptr);
  }

 private:
  CListCtrl* List(int id) { return static_cast<CListCtrl*>(GetDlgItem(id)); }
  bool ReadDigits(int* digits)
  {
    CString text;
    GetDlgItemText(109, text);
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The whole text must be one number from 0 to 9. An empty box leaves end at the start, "3x"
    // leaves it on the x, and "12" is out of range; each is reported at the box and the kept digit
    // count stays unchanged.
    if (end == text.c_str() || *end != 0 || v < 0 || v > 9) {
      ReportControlError(GetSafeHwnd(), 109, 5051, 0.0, 9.0);
      return false;
    }
    *digits = g_options.digits = static_cast<int>(v);
    return true;
  }
  void AddSelectedLocations()
  {
    TakeSelection(List(104), m_locations);
    TakeSelection(List(100), m_stops.rows);
    m_stops.AppendSelected(m_locations);
    ShowRows(List(100), m_stops.rows);
    UpdateButtons();
  }
  void FillLocations()
  {
    // Replaces only the locations. The stops are rows of their own, so stops already chosen stay
    // when the layer choice changes.
    m_locations = FillLocationList(m_doc, g_options.travelAllLayers, m_mark);
    ShowRows(List(104), m_locations);
  }
  void UpdateButtons()
  {
    // A route needs two stops. Remove depends only on there being stops, while the move buttons
    // also follow the selection, which is why OnNotify calls this after a selection change.
    if (CWnd* w = GetDlgItem(103)) w->EnableWindow(m_stops.rows.size() >= 2);
    if (CWnd* w = GetDlgItem(102)) w->EnableWindow(!m_stops.rows.empty());
    for (int id : {118, 111})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_stops.CanMoveUp());
    for (int id : {112, 119})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_stops.CanMoveDown());
  }
  void Report()
  {
    // Reports the legs of the last calculation, not the present stops; before a route has been
    // calculated the button does nothing.
    if (m_legs.empty()) return;
    std::vector<int> widths;
    const std::string text = TripReportText(m_legs, m_format, m_units, widths);
    CDataReport().Show("Distance of Travel", text, widths);
  }

  CPlotDoc* m_doc;
  CDisplayList* m_list;
  DisplayObject* m_mark;
  // m_locations matches list 104 item by item, and m_stops.rows matches list 100. Change either
  // vector only together with a ShowRows call.
  std::vector<LocationRow> m_locations;
  CLocationList m_stops;
  std::vector<TripLeg> m_legs;
  std::string m_format = "%.2f", m_units;
  vkc::CSpinIntCtrl m_digitsSpin;
};

// ---------------------------------------------------------------------------
// Shortest Path (dialog 614)

struct ShortestPathOptions {
  bool append = false;
  bool trace = true;
} g_pathOptions;

// Works on the points that were selected when the dialog opened. OnInitDialog fills m_stops once,
// and from then on a start is known by its index in that vector, so the vector must not be
// reordered or shortened while the dialog is open.
class CShortestPathDlg : public CLXDialog {
 public:
  explicit CShortestPathDlg(CPlotDoc* doc) : CLXDialog(614, nullptr), m_doc(doc)
  {
    EnsureProgramDialogs();
    m_list = doc->GetActiveLayer()->GetDisplayList();
    m_mark = LastObject(m_list);
  }
  DisplayObject* Mark() const { return m_mark; }
  void DoDataExchange(CDataExchange* pDX) override
  {
    CLXDialog::DoDataExchange(pDX);
    vkc::DDX_Spin(pDX, 104, m_digitsSpin, 0, 9, 1, vkc::SPIN_CLAMP);
  }
  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    if (g_options.digits < 0) g_options.digits = 2;
    CheckDlgButton(101, g_pathOptions.append);
    CheckDlgButton(102, g_pathOptions.trace);
    SetDlgItemText(103, std::to_string(g_options.digits).c_str());
    // The selected points of the active layer in list order.
    auto* start = static_cast<CComboBox*>(GetDlgItem(100));
    for (POSITION pos = m_list->GetHeadPosition(); pos;) {
      DisplayObject* o = m_list->GetNextObject(pos);
      if (o->m_kind != DOK_POINT || !o->IsSelected()) continue;
      TravelStop stop;
      // The first point that cannot be made into a stop ends the gathering; the stops found before
      // it remain.
      if (!MakeTravelStop(*m_doc, o, stop)) break;
      m_stops.push_back(stop);
    }
    // The start list in the order of the names.
    std::vector<int> order(m_stops.size());
    // Sorts indexes instead of the stops, which keeps m_stops in layer order. For stops named C,
    // A, B the order becomes 1, 2, 0, and equal names keep their layer order.
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return m_stops[static_cast<size_t>(a)].name < m_stops[static_cast<size_t>(b)].name;
    });
    // The item data holds the stop's index, because its place in the combo box differs: in the
    // example above, A is added first but carries 1.
    for (int i : order) start->SetItemData(start->AddString(m_stops[static_cast<size_t>(i)].name.c_str()), i);
    if (start->GetCount() > 0) start->SetCurSel(0);
    SetTripResultColumns(static_cast<CListCtrl*>(GetDlgItem(107)));
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam);
    if (id == 100 && HIWORD(wParam) == CBN_SELCHANGE) {
      // another start: the route shown was another's
      static_cast<CListCtrl*>(GetDlgItem(107))->DeleteAllItems();
      // The report button shows the legs, so they are dropped along with the rows on screen.
      m_legs.clear();
      return TRUE;
    }
    if (HIWORD(wParam) != BN_CLICKED) return CLXDialog::OnCommand(wParam, lParam);
    switch (id) {
      case 101: g_pathOptions.append = IsDlgButtonChecked(101) != 0; return TRUE;
      case 102: g_pathOptions.trace = IsDlgButtonChecked(102) != 0; return TRUE;
      case 105: {
        auto* start = static_cast<CComboBox*>(GetDlgItem(100));
        // With no selected points the combo box is empty and its selection is -1, so nothing is
        // calculated.
        if (start->GetCurSel() >= 0) Calculate(static_cast<int>(start->GetItemData(start->GetCurSel())));
        return TRUE;
      }
      case 106: {
        const int best = OptimalStartingStop(*m_doc, m_stops);
        // A negative index means that no best start was found; the route on screen then stays.
        if (best < 0) return TRUE;
        auto* start = static_cast<CComboBox*>(GetDlgItem(100));
        // Finds the combo entry by its item data. Setting the selection from code sends no
        // CBN_SELCHANGE, so the clearing branch above does not run; Calculate clears the old rows
        // itself.
        for (int i = 0; i < start->GetCount(); ++i)
          if (static_cast<int>(start->GetItemData(i)) == best) start->SetCurSel(i);
        Calculate(best);
        return TRUE;
      }
      case 108:
        if (!m_legs.empty()) {
          std::vector<int> widths;
          CDataReport().Show("Shortest Path", TripReportText(m_legs, m_format, m_units, widths), widths);
        }
        return TRUE;
      default:
        return CLXDialog::OnCommand(wParam, lParam);
    }
  }
  void OnOK() override { EndDialog(IDOK); }
  void OnCancel() override { EndDialog(IDCANCEL); }

 private:
  // Takes an index into m_stops, not a position in the combo box. The digits are checked first, so
  // a refused entry leaves the earlier route and trace in place.
  void Calculate(int start)
  {
    CString text;
    GetDlgItemText(103, text);
    char* end = nullptr;
    const long digits = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != 0 || digits < 0 || digits > 9) {
      ReportControlError(GetSafeHwnd(), 103, 5051, 0.0, 9.0);
      return;
    }
    g_options.digits = static_cast<int>(digits);
    m_format = DistanceNumberFormat(g_options.digits);
    CListCtrl* result = static_cast<CListCtrl*>(GetDlgItem(107));
    result->DeleteAllItems();
    // As in the travel dialog, the earlier trace is taken out before another route is worked out.
    RemoveTravelTrace(m_doc, m_list, m_mark);
    std::vector<GPOINT> trace;
    // Box 109 is read afresh for each calculation; unlike append and trace, its state is not kept
    // for the next opening.
    const bool ok = CalculateShortestPath(*m_doc, m_stops, start, IsDlgButtonChecked(109) != 0,
                                          g_pathOptions.append, m_format, m_legs, trace);
    const bool referenced = m_doc->GetCoordSystemKind() >= 0;
    m_units = referenced ? GetLinearUnitName(true, m_doc->GetDistanceUnit()) : "Unknown";
    const std::string totalText = ShowTripRows(result, m_legs, m_format, ok, m_units);
    // An incomplete route has an empty total text and gets no trace.
    if (!ok || m_legs.empty()) return;
    const char* total = totalText.c_str();
    if (g_pathOptions.trace)
      FormatShortestPathTrace(m_list, trace, m_stops[static_cast<size_t>(start)].name, total,
                              referenced ? GetLinearUnitName(true, m_doc->GetDistanceUnit()) : "unknown units");
    m_doc->InvalidateViews(nullptr);
  }

  CPlotDoc* m_doc;
  CDisplayList* m_list;
  DisplayObject* m_mark;
  std::vector<TravelStop> m_stops;
  std::vector<TripLeg> m_legs;
  std::string m_format = "%.2f", m_units;
  vkc::CSpinIntCtrl m_digitsSpin;
};

// ---------------------------------------------------------------------------
// Tabulated Distance (dialog 646)

class CTabulatedDistanceDlg : public CLXDialog {
 public:
  explicit CTabulatedDistanceDlg(CPlotDoc* doc) : CLXDialog(646, nullptr), m_doc(doc)
  {
    EnsureProgramDialogs();
    m_mark = LastObject(doc->GetActiveLayer()->GetDisplayList());
  }
  // Filled in OnOK just before the dialog ends. After a cancel both are still empty, so the caller
  // reads them only on IDOK.
  std::vector<LocationEntry> headerRow, headerColumn;
  bool allLayers = false;  // the command's kept flag, given back after OK

  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    for (int id : {103, 104, 105}) SetLocationColumns(List(id), 17, 16);
    CheckDlgButton(102, allLayers);
    Fill();
    UpdateButtons();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) != BN_CLICKED) return CLXDialog::OnCommand(wParam, lParam);
    // All three selections are saved first, because both header lists are rebuilt below whichever
    // button was pressed.
    TakeSelection(List(103), m_locations);
    TakeSelection(List(104), m_row.rows);
    TakeSelection(List(105), m_column.rows);
    switch (id) {
      case 102:
        if ((IsDlgButtonChecked(102) != 0) != allLayers) {
          // Changes this dialog's copy only, so a cancel leaves the command's kept flag as it was.
          allLayers = IsDlgButtonChecked(102) != 0;
          Fill();
        }
        break;
      case 107: m_row.AppendSelected(m_locations); break;
      case 108: m_row.AppendAll(m_locations); break;
      case 113: m_column.AppendSelected(m_locations); break;
      case 114: m_column.AppendAll(m_locations); break;
      case 106: m_row.RemoveSelected(); break;
      case 115: m_column.RemoveSelected(); break;
      case 109: m_row.MoveSelectedToTop(); break;
      case 110: m_row.MoveSelectedUp(); break;
      case 111: m_row.MoveSelectedDown(); break;
      case 112: m_row.MoveSelectedToBottom(); break;
      case 116: m_column.MoveSelectedToTop(); break;
      case 117: m_column.MoveSelectedUp(); break;
      case 118: m_column.MoveSelectedDown(); break;
      case 119: m_column.MoveSelectedToBottom(); break;
      default: return CLXDialog::OnCommand(wParam, lParam);
    }
    // The range tests rely on the ids of the move buttons being consecutive: 109 to 112 for the
    // row, 116 to 119 for the column. A new button with an id inside a range would scroll its list
    // too.
    ShowRows(List(104), m_row.rows, id >= 109 && id <= 112);
    ShowRows(List(105), m_column.rows, id >= 116 && id <= 119);
    UpdateButtons();
    return TRUE;
  }
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override
  {
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // A click in the header row or column list, or its selection changed:
    // that list's move buttons follow.
    if (hdr && !g_showingRows && (hdr->code == NM_CLICK || hdr->code == LVN_ITEMCHANGED) &&
        (hdr->idFrom == 104 || hdr->idFrom == 105)) {
      TakeSelection(List(104), m_row.rows);
      TakeSelection(List(105), m_column.rows);
      UpdateButtons();
    }
    return CLXDialog::OnNotify(wParam, lParam, result);
  }
  void OnOK() override
  {
    // A table needs at least one location each way. The test repeats the one that enables the OK
    // button, so the dialog stays open if OnOK is reached by another way.
    if (m_row.rows.empty() || m_column.rows.empty()) return;
    headerRow.clear();
    headerColumn.clear();
    for (const LocationRow& r : m_row.rows) headerRow.push_back({r.object, r.name});
    for (const LocationRow& r : m_column.rows) headerColumn.push_back({r.object, r.name});
    EndDialog(IDOK);
  }

 private:
  CListCtrl* List(int id) { return static_cast<CListCtrl*>(GetDlgItem(id)); }
  void Fill()
  {
    // The header lists hold their own rows, so entries already chosen stay after a refill.
    m_locations = FillLocationList(m_doc, allLayers, m_mark);
    ShowRows(List(103), m_locations);
  }
  void UpdateButtons()
  {
    // Id 1 is IDOK, so OK opens up once both headers have an entry.
    if (CWnd* w = GetDlgItem(1)) w->EnableWindow(!m_row.rows.empty() && !m_column.rows.empty());
    if (CWnd* w = GetDlgItem(106)) w->EnableWindow(!m_row.rows.empty());
    if (CWnd* w = GetDlgItem(115)) w->EnableWindow(!m_column.rows.empty());
    for (int id : {109, 110})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_row.CanMoveUp());
    for (int id : {111, 112})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_row.CanMoveDown());
    for (int id : {116, 117})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_column.CanMoveUp());
    for (int id : {118, 119})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(m_column.CanMoveDown());
  }

  CPlotDoc* m_doc;
  DisplayObject* m_mark;
  std::vector<LocationRow> m_locations;
  CLocationList m_row, m_column;
};

// ---------------------------------------------------------------------------
// Thin Boundary (dialog 569)

class CThinDlg : public CLXDialog {
 public:
  explicit CThinDlg(CDisplayList* list) : CLXDialog(569, nullptr), m_session(list) { EnsureProgramDialogs(); }
  // Must succeed before DoModal; the command gives up when it returns false.
  bool Start() { return m_session.Start(); }
  void DoDataExchange(CDataExchange* pDX) override
  {
    CLXDialog::DoDataExchange(pDX);
    // the deviation distance is a page length in the document's page units
    vkc::DDX_Spin(pDX, 102, m_deviationSpin, 0.01, 10, 0.01, vkc::SPIN_CLAMP);
    vkc::DDX_Spin(pDX, 104, m_removalSpin, 1, 1000, 1, vkc::SPIN_CLAMP);
    vkc::DDX_Spin(pDX, 106, m_averageSpin, 1, 1000, 1, vkc::SPIN_CLAMP);
  }
  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    auto* combo = static_cast<CComboBox*>(GetDlgItem(108));
    // The position of an item is the method number: 0, 1 and 2 index the labels and the control
    // pairs in ShowMethod and choose the box in Read. All of these must keep the same order.
    for (const char* item : {"Deviation distance", "Keep every nth vertex", "Vertex Averaging"}) combo->AddString(item);
    combo->SetCurSel(m_session.params.method);
    // The deviation is held as a whole number of thousandths of an inch, so 250 is a quarter inch;
    // the box shows it in page units.
    SetDlgItemPageLengthInt(this, 101, m_session.params.deviation, 2);
    SetDlgItemText(103, std::to_string(m_session.params.removalRate).c_str());
    SetDlgItemText(105, std::to_string(m_session.params.averageRate).c_str());
    ShowPoints();
    ShowMethod();
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    const int id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == 108 && code == CBN_SELCHANGE) {
      m_session.params.method = static_cast<CComboBox*>(GetDlgItem(108))->GetCurSel();
      ShowMethod();
      return TRUE;
    }
    if (id == 107 && code == BN_CLICKED) {
      if (!Read()) return TRUE;
      // A preview that cannot be made ends the dialog as cancelled, and the command then returns
      // false.
      if (!m_session.Preview()) {
        EndDialog(IDCANCEL);
        return TRUE;
      }
      ShowPoints();
      return TRUE;
    }
    return CLXDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override
  {
    // A refused value keeps the dialog open. The values are read again here, so OK works without a
    // preview and picks up edits made since the last one.
    if (!Read()) return;
    m_session.Ok();
    EndDialog(IDOK);
  }
  void OnCancel() override
  {
    m_session.Cancel();
    EndDialog(IDCANCEL);
  }

 private:
  void ShowPoints() { SetDlgItemText(100, std::to_string(m_session.PointsInSelection()).c_str()); }
  void ShowMethod()
  {
    static const char* labels[3] = {"Deviation distance:", "Removal rate:", "Average rate:"};
    const int m = m_session.params.method;
    SetDlgItemText(109, labels[m]);
    // Each pair is an edit box and its spin button. The pair of the chosen method is shown and the
    // other two are hidden.
    const int pairs[3][2] = {{101, 102}, {103, 104}, {105, 106}};
    for (int k = 0; k < 3; ++k)
      for (int id : pairs[k])
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(k == m ? SW_SHOW : SW_HIDE);
  }
  // Reads and checks only the box of the chosen method. Entries in the hidden boxes are not looked
  // at, so they cannot hold up the command.
  bool Read()
  {
    CString text;
    const int m = m_session.params.method;
    GetDlgItemText(m == 0 ? 101 : m == 1 ? 103 : 105, text);
    const double v = std::atof(text.c_str());
    if (m == 0) {
      // more than 0 and at most 10 inches, said in the page units
      int thousandths = 0;
      // The bounds are in thousandths, so 10000 stands for 10 inches.
      if (!GetDlgItemPageLength(this, 101, thousandths, 6, 0, 10000)) return false;
      m_session.params.deviation = thousandths;
    } else {
      // atof gives 0 for text that is not a number, so this test refuses such text along with zero
      // and negative values. Written as a negation, it refuses NaN as well.
      if (!(v > 0)) {
        ReportControlError(GetSafeHwnd(), m == 1 ? 103 : 105, 0, "Value must be > %lG", 0.0);
        return false;
      }
      (m == 1 ? m_session.params.removalRate : m_session.params.averageRate) = static_cast<int>(v);
    }
    return true;
  }

  CThinSession m_session;
  vkc::CSpinDoubleCtrl m_deviationSpin;
  vkc::CSpinIntCtrl m_removalSpin, m_averageSpin;
};

// ---------------------------------------------------------------------------
// Spline Smooth Boundary (dialog 518)

class CSmoothDlg : public CLXDialog {
 public:
  explicit CSmoothDlg(DisplayObject* object) : CLXDialog(518, nullptr), m_session(object) { EnsureProgramDialogs(); }
  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    SetDlgItemText(100, std::to_string(m_session.CurrentPoints()).c_str());
    SetDlgItemText(103, std::to_string(m_session.points).c_str());
    // The tension box starts at this text at each opening; Read passes it to the session with the
    // first preview or OK.
    SetDlgItemText(101, "0.01");
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override
  {
    CLXDialog::DoDataExchange(pDX);
    vkc::DDX_Spin(pDX, 102, m_spin, 0, 1, 0.01, vkc::SPIN_CLAMP);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
  {
    if (LOWORD(wParam) == 104 && HIWORD(wParam) == BN_CLICKED) {
      // The point count changes only after a successful preview; otherwise the earlier count
      // stays.
      if (Read() && m_session.Preview()) SetDlgItemText(100, std::to_string(m_session.CurrentPoints()).c_str());
      return TRUE;
    }
    return CLXDialog::OnCommand(wParam, lParam);
  }
  void OnOK() override
  {
    // The dialog closes only when the session accepts the values, so a refused entry can be
    // corrected.
    if (Read() && m_session.Ok()) {
      ObjectChanged();
      EndDialog(IDOK);
    }
  }
  void OnCancel() override
  {
    m_session.Cancel();
    // Previews may have changed the object while the dialog was open, so the panes are refreshed
    // after a cancel too.
    ObjectChanged();
    EndDialog(IDCANCEL);
  }

 private:
  // The object panes show the object as it now is.
  static void ObjectChanged()
  {
    if (GetFrameServices() != nullptr) GetFrameServices()->UpdatePanesForSelection();
  }
  bool Read()
  {
    CString points, tension;
    GetDlgItemText(103, points);
    GetDlgItemText(101, tension);
    // atoi and atof turn unreadable text into 0, which goes to the session like any other value.
    m_session.points = std::atoi(points.c_str());
    m_session.tension = std::atof(tension.c_str());
    return true;  // the session checks the ranges
  }
  CSmoothSession m_session;
  vkc::CSpinDoubleCtrl m_spin;
};

// ---------------------------------------------------------------------------
// Report Centroids (dialog 576) and Map Report Options (dialog 578)

struct ReportOptions {
  // The first two flags belong to the centroid dialog, the last to the map report dialog. Each is
  // stored on OK only, so a cancel keeps the earlier choice.
  bool bnaForm = false;
  bool quoteIds = false;
  bool ranking = false;
} g_reportOptions;

class CReportCentroidsDlg : public CLXDialog {
 public:
  explicit CReportCentroidsDlg(CPlotDoc* doc) : CLXDialog(576, nullptr), m_doc(doc) { EnsureProgramDialogs(); }
  // 3 stands for Lat/Lon and 4 for Meters, as in the item data of the combo box. It starts at 3
  // for each new dialog and is not kept between openings.
  int unit = 3;
  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    CheckDlgButton(102, g_reportOptions.bnaForm);
    CheckDlgButton(103, g_reportOptions.quoteIds);
    auto* combo = static_cast<CComboBox*>(GetDlgItem(100));
    // Without a coordinate system the combo box is left empty as well as hidden, and unit keeps
    // the value it had.
    if (m_doc->m_mapFrame.coordSystem.IsNone()) {
      // Map units only: no choice of unit.
      for (int id : {100, 101})
        if (CWnd* w = GetDlgItem(id)) {
          w->EnableWindow(FALSE);
          w->ShowWindow(SW_HIDE);
        }
    } else {
      combo->SetItemData(combo->AddString("Lat/Lon"), 3);
      combo->SetItemData(combo->AddString("Meters"), 4);
      combo->SetCurSel(unit == 4 ? 1 : 0);
    }
    return TRUE;
  }
  void OnOK() override
  {
    g_reportOptions.bnaForm = IsDlgButtonChecked(102) != 0;
    g_reportOptions.quoteIds = IsDlgButtonChecked(103) != 0;
    auto* combo = static_cast<CComboBox*>(GetDlgItem(100));
    // The same test as in OnInitDialog: an empty combo box has no item data to read. When there is
    // a choice, the unit comes from the item data, not from the position.
    if (!m_doc->m_mapFrame.coordSystem.IsNone() && combo->GetCurSel() >= 0)
      unit = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
    EndDialog(IDOK);
  }

 private:
  CPlotDoc* m_doc;
};

class CMapReportDlg : public CLXDialog {
 public:
  CMapReportDlg() : CLXDialog(578, nullptr) { EnsureProgramDialogs(); }
  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    CheckDlgButton(100, g_reportOptions.ranking);
    return TRUE;
  }
  void OnOK() override
  {
    g_reportOptions.ranking = IsDlgButtonChecked(100) != 0;
    EndDialog(IDOK);
  }
};

// Takes the menu commands and passes them on with the current document. The Run functions accept a
// null document, while the two report handlers test for it themselves before opening a dialog.
class CAnalysisCommands : public CCmdTarget {
 public:
  void OnShortestPath() { RunShortestPathCommand(GetCurrentPlotDoc()); }
  void OnCentroids()
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    if (doc == nullptr) return;
    CReportCentroidsDlg dlg(doc);
    if (dlg.DoModal() == IDOK) CDataReport().ShowCentroidReport(dlg.unit, g_reportOptions.bnaForm, g_reportOptions.quoteIds);
  }
  void OnMapReport()
  {
    if (GetCurrentPlotDoc() == nullptr) return;
    CMapReportDlg dlg;
    if (dlg.DoModal() == IDOK) CDataReport().ShowMapReport(g_reportOptions.ranking);
  }
  void OnTravel() { RunTravelDistanceCommand(GetCurrentPlotDoc()); }
  void OnTabulated() { RunTabulatedDistanceCommand(GetCurrentPlotDoc()); }
  void OnThin() { RunThinBoundaryCommand(GetCurrentPlotDoc()); }
  void OnSmooth() { RunSmoothBoundaryCommand(GetCurrentPlotDoc()); }
  DECLARE_MESSAGE_MAP()
};

// Ties the menu command ids to their handlers. The entries work once InstallAnalysisCommands has
// added the single instance below to the map command targets.
BEGIN_MESSAGE_MAP(CAnalysisCommands, CCmdTarget)
ON_COMMAND(1134, OnTravel)
ON_COMMAND(1138, OnTabulated)
ON_COMMAND(1109, OnThin)
ON_COMMAND(1110, OnSmooth)
ON_COMMAND(1137, OnShortestPath)
ON_COMMAND(1044, OnCentroids)
ON_COMMAND(1045, OnMapReport)
END_MESSAGE_MAP()

CAnalysisCommands g_analysisCommands;

}  // namespace

// False means that there was no document or active layer. Once the dialog has been shown the
// result is true, even after a cancel.
bool RunTravelDistanceCommand(CPlotDoc* doc)
{
  if (doc == nullptr || doc->GetActiveLayer() == nullptr) return false;
  CTravelDistanceDlg dlg(doc);
  dlg.DoModal();
  // However the dialog closed, the last trace stays as one step.
  CommitTravelTrace(doc->GetActiveLayer()->GetDisplayList(), dlg.Mark());
  doc->InvalidateViews(nullptr);
  return true;
}

bool RunShortestPathCommand(CPlotDoc* doc)
{
  if (doc == nullptr || doc->GetActiveLayer() == nullptr) return false;
  CShortestPathDlg dlg(doc);
  dlg.DoModal();
  // Runs after a cancel as well, so a trace drawn by the last calculation stays in the layer.
  CommitTravelTrace(doc->GetActiveLayer()->GetDisplayList(), dlg.Mark());
  doc->InvalidateViews(nullptr);
  return true;
}

bool RunTabulatedDistanceCommand(CPlotDoc* doc)
{
  if (doc == nullptr || doc->GetActiveLayer() == nullptr) return false;
  CTabulatedDistanceDlg dlg(doc);
  dlg.allLayers = g_options.tabulatedAllLayers;
  // A cancel counts as handled, but builds no sheet and leaves the kept all-layers flag unchanged.
  if (dlg.DoModal() != IDOK) return true;
  g_options.tabulatedAllLayers = dlg.allLayers;
  BuildTabulatedDistanceSheet(dlg.headerRow, dlg.headerColumn, true);
  return true;
}

// Returns true only when the thinning was confirmed; a cancel gives false, unlike in the distance
// commands.
bool RunThinBoundaryCommand(CPlotDoc* doc)
{
  if (doc == nullptr || doc->GetActiveLayer() == nullptr) return false;
  CThinDlg dlg(doc->GetActiveLayer()->GetDisplayList());
  if (!dlg.Start()) return false;
  // no handles over the boundaries while they are thinned; laid again
  // around the thinned selection after
  CHideHandles hideHandles;
  const bool ok = dlg.DoModal() == IDOK;
  doc->InvalidateViews(nullptr);
  return ok;
}

// Needs exactly one selected object, and it must be an area or a curve; otherwise the function
// returns false without opening the dialog. A cancel gives false too.
bool RunSmoothBoundaryCommand(CPlotDoc* doc)
{
  if (doc == nullptr || doc->GetActiveLayer() == nullptr) return false;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  DisplayObject* o = list->GetSelectedCount() == 1 ? list->GetSelectedObject() : nullptr;
  if (o == nullptr || (o->m_kind != DOK_AREA && o->m_kind != DOK_CURVE)) return false;
  // the handles would cover the preview while the dialog is open
  CHideHandles hideHandles;
  CSmoothDlg dlg(o);
  const bool ok = dlg.DoModal() == IDOK;
  doc->InvalidateViews(nullptr);
  return ok;
}

void InstallAnalysisCommands()
{
  // Repeated calls must not add the same command target twice. The flag guards only that step; the
  // three installers below run on each call.
  static bool done = false;
  if (!done) {
    done = true;
    AddMapCommandTarget(&g_analysisCommands);
  }
  InstallAnalysisDialogCommands();
  InstallBackdropCommand();
  InstallMapReportRows();
}
