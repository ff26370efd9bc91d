// Reports of map objects and the report window's text styles: the object
// property report of the Object Manager's rows (dialog 577), titles,
// headings, rules and error lines in report windows, a report window that
// shows itself only while the program's main window is visible, and the
// bordering neighbours of the one selected area (command 1240).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "VoDivUze3/Report.h"
#include "attributes/DialogBases.h"

class CDisplayList;
class CWnd;
class DisplayObject;

// ---- Report text styles ---------------------------------------------------------
// count - 1 rule characters (the dash 0x97, or "_"), then a line feed when
// newline is set; a count of 1 appends no character.
void ReportAppendRule(vkc::CReport& report, int count, bool underscore, bool newline);
// Kind 1 title (400 bold between dash rules), 2 heading (300 bold, underscored),
// 3 (250 bold), 4 (200 bold, no line feed), any other 200 italic; the body
// height 200 afterwards.
void ReportAppendStyled(vkc::CReport& report, int kind, const char* text);
// "\nERROR: " and the text in red at the kind's height and weight; the text
// state is restored after it.
void ReportAppendError(vkc::CReport& report, int kind, const char* text);
// Shows the window only while the application's main window is visible.
void ReportShowIfVisible(vkc::CReport& report);

// The program's report window: its show operation is ReportShowIfVisible.
class CStreamReport : public vkc::CReport {
 public:
  CStreamReport(const RECT& rect, bool hidden) : vkc::CReport(rect, hidden) {}
  void ShowWindow() { ReportShowIfVisible(*this); }
};

// Tab stops from the widest texts of the columns: running sums, one per
// column but the last.
std::vector<int> RunningTabStops(const std::vector<int>& widths);

// ---- Object property report -----------------------------------------------------
enum : unsigned {
  OPR_SELECTED_ONLY = 0x1,
  OPR_VISIBLE_ONLY = 0x2,
  OPR_QUOTE_IDS = 0x4,
};
// The header lines, then one line per object (in order) that passes the
// options; tab stops as running sums.
void BuildObjectPropertiesText(const std::vector<DisplayObject*>& objects, bool selectedOnly, bool visibleOnly,
                               bool quoteIds, std::string* text, std::vector<int>* tabStops);
// The report window "Object Properties" with that text.
void ObjectPropertiesReport(const std::vector<DisplayObject*>& objects, unsigned options);
// Dialog 577 "Object Property Report" with the options kept for the run;
// on OK the report. False when cancelled.
bool ObjectPropertiesReportCmd(const std::vector<DisplayObject*>& objects, CWnd* parent = nullptr);
// The options of the last report (all clear at start).
unsigned& ObjectReportOptions();
// The Object Manager's rows of a display list: its objects from the last
// to the first, without the ID labels.
std::vector<DisplayObject*> ListObjects(CDisplayList* list);

class CObjectReportDlg : public CLXDialog {
 public:
  explicit CObjectReportDlg(unsigned options, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  unsigned m_options;
};

// ---- Bordering neighbours (command 1240) ----------------------------------------
// The "Area And Neighbors" dialog with the area first, then its neighbours
// (installed by the analysis side; none: nothing is shown).
using AreaNeighborsDialog = std::function<void(const std::vector<DisplayObject*>& areaAndNeighbors)>;
void SetAreaNeighborsDialog(AreaNeighborsDialog dialog);
// The text of the box when the area has no neighbours: its PID, or "The
// area", then " doesn't have any neighbors".
std::string NoNeighborsText(DisplayObject* area);
// Exactly one selected object on the active layer, an area: its neighbours
// selected and shown; false (not handled) otherwise.
bool FindNeighborsCmd();
