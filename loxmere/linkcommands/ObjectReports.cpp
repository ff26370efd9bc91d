/*
 * Writes styled text and error lines into report windows, builds the object property report, and
 * runs the neighbour search for one selected area. The property command passes through the option
 * dialog, stores the accepted options, then has text and tab stops built from the object list and
 * hands both to a data report window. The options sit in a function-level static and the
 * neighbours dialog in a file-level callback, so both last while the program runs. The neighbour
 * command works on the current active layer and refreshes the dependent panes before it hands the
 * areas on.
 */
#include "linkcommands/ObjectReports.h"

#include <algorithm>
#include <cstring>

#include "afx/Dialog.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "analysis/DataReport.h"
#include "analysis/Neighbors.h"
#include "core/ProgramContext.h"
#include "document/DocumentUi.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/ObjectInfo.h"
#include "mapview/SelectionHandles.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/FrameServices.h"

// ---- Report text styles -------------------------------------------------------------

void ReportAppendRule(vkc::CReport& report, int count, bool underscore, bool newline)
{
  // The guard also covers zero and negative counts, which would otherwise turn into a huge size_t
  // length. ReportAppendStyled passes -1 here for an empty title.
  if (count > 1)
    report.AppendText(std::string(static_cast<size_t>(count - 1), underscore ? '_' : '\x97').c_str());
  if (newline)
    report.AppendText("\n");
}

void ReportAppendStyled(vkc::CReport& report, int kind, const char* text)
{
  const int length = static_cast<int>(std::strlen(text ? text : ""));
  switch (kind) {
    case 1: {
      // Two dashes for every three characters, rounded up, less one; ReportAppendRule then drops
      // one more. A title of 17 characters gives 2 * 6 - 1 = 11, so 10 dashes are written.
      const int rule = 2 * ((length + 2) / 3) - 1;
      report.SetTextHeight(400);
      report.Bold(true);
      ReportAppendRule(report, rule, false, true);
      report.AppendText(text);
      report.AppendText("\n");
      ReportAppendRule(report, rule, false, true);
      report.Bold(false);
      report.SetTextHeight(200);
      report.AppendText("\n");
      break;
    }
    case 2:
      report.SetTextHeight(300);
      report.Bold(true);
      report.AppendText(text);
      report.AppendText("\n");
      // The rule is one character shorter than the heading: 5 letters get 4 underscores. It is
      // written before bold and height are reset, so it matches the heading.
      ReportAppendRule(report, length, true, true);
      report.Bold(false);
      report.SetTextHeight(200);
      break;
    case 3:
      report.SetTextHeight(250);
      report.Bold(true);
      report.AppendText(text);
      report.AppendText("\n");
      report.Bold(false);
      report.SetTextHeight(200);
      break;
    case 4:
      report.SetTextHeight(200);
      report.Bold(true);
      report.AppendText(text);
      report.Bold(false);
      report.SetTextHeight(200);
      break;
    default:
      report.SetTextHeight(200);
      report.Italicize(true);
      report.AppendText(text);
      report.AppendText("\n");
      report.Italicize(false);
      report.SetTextHeight(200);
      break;
  }
}

void ReportAppendError(vkc::CReport& report, int kind, const char* text)
{
  // The saved state brings back whatever style the caller was in, where ReportAppendStyled ends at
  // height 200 instead.
  report.SaveState();
  switch (kind) {
    case 1: report.SetTextHeight(400); report.Bold(true); break;
    case 2: report.SetTextHeight(300); report.Bold(true); break;
    case 3: report.SetTextHeight(250); report.Bold(true); break;
    default: report.SetTextHeight(200); report.Italicize(true); break;
  }
  report.SetTextColor(255);
  report.AppendText("\nERROR: ");
  report.AppendText(text);
  report.AppendText("\n");
  report.RestoreState();
}

void ReportShowIfVisible(vkc::CReport& report)
{
  CWnd* main = AfxGetMainWnd();
  if (main && main->IsWindowVisible())
    report.ShowWindow();
}

std::vector<int> RunningTabStops(const std::vector<int>& widths)
{
  std::vector<int> stops;
  int sum = 0;
  // Comparing i + 1 keeps an empty vector from wrapping around, as size() - 1 would. Widths of 5,
  // 3 and 4 give stops at 5 and 8.
  for (size_t i = 0; i + 1 < widths.size(); ++i)
    stops.push_back(sum += widths[i]);
  return stops;
}

// ---- Object property report ---------------------------------------------------------

unsigned& ObjectReportOptions()
{
  static unsigned options = 0;
  return options;
}

std::vector<DisplayObject*> ListObjects(CDisplayList* list)
{
  // the Object Manager's rows: last object first, the ID labels left out
  std::vector<DisplayObject*> out;
  // GetPrev moves pos on before the object is tested, so skipping a label cannot stall the loop. A
  // null list gives an empty result.
  for (POSITION pos = list ? list->GetTailPosition() : nullptr; pos;) {
    auto* o = static_cast<DisplayObject*>(list->GetPrev(pos));
    if (!o->IsIDLabel())
      out.push_back(o);
  }
  return out;
}

void BuildObjectPropertiesText(const std::vector<DisplayObject*>& objects, bool selectedOnly, bool visibleOnly,
                               bool quoteIds, std::string* text, std::vector<int>* tabStops)
{
  CString out;
  std::vector<int> widths;
  int column = 0;
  AppendObjectInfoText(out, widths, column);
  for (DisplayObject* o : objects) {
    if ((selectedOnly && !o->IsSelected()) || (visibleOnly && o->IsHidden()))
      continue;
    // The header and the rows share widths, so the tab stops can only be computed after the last
    // row.
    AppendObjectAttributeInfo(o, quoteIds, out, widths, 0);
  }
  *text = static_cast<const char*>(out);
  *tabStops = RunningTabStops(widths);
}

void ObjectPropertiesReport(const std::vector<DisplayObject*>& objects, unsigned options)
{
  CWaitCursor wait;
  std::string text;
  std::vector<int> stops;
  BuildObjectPropertiesText(objects, (options & OPR_SELECTED_ONLY) != 0, (options & OPR_VISIBLE_ONLY) != 0,
                            (options & OPR_QUOTE_IDS) != 0, &text, &stops);
  CDataReport report;
  report.Show("Object Properties", text, stops);
}

namespace {
const char kReportDialogs[] = R"(
DIALOG 577 "Object Property Report"
  CHECKBOX 100 "&Selected objects only"
  CHECKBOX 101 "&Visible objects only"
  CHECKBOX 102 "&Quote IDs"
  DEFPUSHBUTTON 1 "OK"
  PUSHBUTTON 2 "Cancel" ROW
END
)";
}  // namespace

CObjectReportDlg::CObjectReportDlg(unsigned options, CWnd* parent) : CLXDialog(577, parent), m_options(options)
{
  // The static initializer registers the template once, on the first construction, which comes
  // before a DoModal can need 577.
  static const bool registered = AfxRegisterDialogTemplates(kReportDialogs);
  (void)registered;
}

BOOL CObjectReportDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  CheckDlgButton(100, (m_options & OPR_SELECTED_ONLY) ? 1 : 0);
  CheckDlgButton(101, (m_options & OPR_VISIBLE_ONLY) ? 1 : 0);
  CheckDlgButton(102, (m_options & OPR_QUOTE_IDS) ? 1 : 0);
  return TRUE;
}

void CObjectReportDlg::OnOK()
{
  // The boxes are read before the base OnOK closes the dialog; the caller reads m_options once the
  // window is gone.
  m_options = (IsDlgButtonChecked(100) ? OPR_SELECTED_ONLY : 0u) | (IsDlgButtonChecked(101) ? OPR_VISIBLE_ONLY : 0u) |
              (IsDlgButtonChecked(102) ? OPR_QUOTE_IDS : 0u);
  CLXDialog::OnOK();
}

bool ObjectPropertiesReportCmd(const std::vector<DisplayObject*>& objects, CWnd* parent)
{
  CObjectReportDlg dialog(ObjectReportOptions(), parent);
  if (dialog.DoModal() != IDOK)
    return false;
  ObjectReportOptions() = dialog.m_options;
  CDocument* doc = objects.empty() ? nullptr : objects.front()->GetDocument();
  // The objects' own document is made current while the report is built; an empty list falls back
  // to the current plot document.
  CurrentDocScope scope(doc ? doc : GetCurrentPlotDoc(), nullptr);
  ObjectPropertiesReport(objects, dialog.m_options);
  return true;
}

// ---- Bordering neighbours ---------------------------------------------------------------

namespace {
AreaNeighborsDialog g_neighborsDialog;
}

void SetAreaNeighborsDialog(AreaNeighborsDialog dialog)
{
  g_neighborsDialog = std::move(dialog);
}

std::string NoNeighborsText(DisplayObject* area)
{
  DL_Text* pid = area ? area->GetPIDLabel() : nullptr;
  std::string name = pid ? static_cast<const char*>(pid->m_text) : "";
  // A null area, a missing label and an empty label text end up with the same fallback name.
  if (name.empty())
    name = "The area";
  return name + " doesn't have any neighbors";
}

bool FindNeighborsCmd()
{
  PlotLayer* layer = GetCurrentActiveLayer();
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  if (!list)
    return false;
  DisplayObject* area = nullptr;
  int selected = 0;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsSelected()) {
      ++selected;
      area = o;
    }
  }
  // area holds the last selected object found and is null when nothing is selected; testing the
  // count first keeps that null from being dereferenced.
  if (selected != 1 || area->m_kind != DOK_AREA)
    return false;
  std::vector<DisplayObject*> neighbors;
  {
    // The inner block ends the wait cursor before a message box or dialog opens.
    CWaitCursor wait;
    // The handles are taken off before the selection changes and shown again for the new selection
    // afterwards.
    ShowHandles(false);
    neighbors = FindNeighbors(list, area, true);
    if (!neighbors.empty())
      list->MarkSelectionStale();
    InvalidateSelection(nullptr);
    ShowHandles(true);
  }
  // Finding nothing still counts as handled, so the result is true.
  if (neighbors.empty()) {
    AfxMessageBox(NoNeighborsText(area).c_str(), MB_OK | MB_ICONINFORMATION);
    return true;
  }
  CPlotDoc* doc = layer->GetDocument();
  RefreshObjectManagerIfShowing(doc, list);
  // the area and its neighbours are selected: the Data and Coordinates
  // Managers list no single object now
  if (CFrameServices* frame = GetFrameServices())
    frame->UpdatePanesForSelection();
  if (doc)
    DocumentUi().PropertyInspectorRefresh(doc);
  // Inserted only now, so that the emptiness tests above see neighbours alone.
  neighbors.insert(neighbors.begin(), area);
  if (g_neighborsDialog)
    g_neighborsDialog(neighbors);
  return true;
}
