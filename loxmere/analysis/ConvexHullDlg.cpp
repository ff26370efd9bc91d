/*
 * Runs the dialogs for convex hulls and for intersection points and passes their answers to the
 * workers. Each command loads the remembered values into its dialog, lets AskSetOpOptions show it
 * and find the target layer, and stores its own extra choice only when that succeeds. In the hull
 * dialog the chosen method decides whether a third ID method is offered.
 */
#include "analysis/ConvexHullDlg.h"

#include "afx/Controls.h"
#include "analysis/ConvexHull.h"
#include "analysis/IntersectionPoints.h"
#include "document/PlotDoc.h"
#include "shell/AttribSettings.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"

IMPLEMENT_DYNAMIC(CConvexHullDlg, CSetOpOfAreaDlg)

namespace {
enum : int { IDD_CONVEX_HULL = 621, IDD_INTERSECTION_POINTS = 620, IDC_CONVEX_METHOD = 122 };

const char* const kConvexMethods[2] = {"Convex hull per group", "Convex hull per object"};

// Lives as long as the program, so the next call of the command starts with the last accepted
// choices.
struct HullValues {
  int convexMethod = 0;
  SetOpCommandValues ids;
} g_hullValues;

SetOpCommandValues g_intersectionValues;
}  // namespace

CConvexHullDlg::CConvexHullDlg(CWnd* parent) : CSetOpOfAreaDlg(IDD_CONVEX_HULL, 119, 121, 123, parent) {}

BOOL CConvexHullDlg::OnInitDialog()
{
  // Set before the base initialises, so the right third method is already in place while the
  // base's code runs.
  m_thirdMethod = m_convexMethod == 1 ? "Source ID" : nullptr;
  CSetOpOfAreaDlg::OnInitDialog();
  FillComboBox(static_cast<CComboBox*>(GetDlgItem(IDC_CONVEX_METHOD)), kConvexMethods, 2, m_convexMethod);
  AdjustMethods();
  return TRUE;
}

void CConvexHullDlg::AdjustMethods()
{
  m_thirdMethod = m_convexMethod == 1 ? "Source ID" : nullptr;
  // The list of methods depends on m_thirdMethod, so it is refilled after the change and before
  // the controls are updated.
  FillMethods();
  UpdateControls();
}

BOOL CConvexHullDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_CONVEX_METHOD && HIWORD(wParam) == CBN_SELCHANGE) {
    // No selection (-1) counts as method 0.
    m_convexMethod = static_cast<CComboBox*>(GetDlgItem(IDC_CONVEX_METHOD))->GetCurSel() == 1 ? 1 : 0;
    AdjustMethods();
    return TRUE;
  }
  return CSetOpOfAreaDlg::OnCommand(wParam, lParam);
}

bool RunConvexHullCommand()
{
  if (GetCurrentPlotDoc() == nullptr) return false;
  CConvexHullDlg dlg;
  dlg.m_convexMethod = g_hullValues.convexMethod;
  PlotLayer* target = nullptr;
  if (!AskSetOpOptions(nullptr, g_hullValues.ids, dlg, &target)) return false;
  g_hullValues.convexMethod = dlg.m_convexMethod;
  return CreateConvexHulls(target, dlg.m_convexMethod == 0, &dlg.m_line, &dlg.m_fill, dlg.Options(),
                           dlg.m_keepSourceObjects);
}

bool RunIntersectionPointsCommand()
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (doc == nullptr) return false;
  CSetOpOfAreaDlg dlg(IDD_INTERSECTION_POINTS, 119, 121, 122);
  dlg.m_markerSample = true;
  dlg.m_thirdMethod = "Combine source IDs";
  GetDefSetMarker(DS_ipSymbol, &doc->m_defMarker, &dlg.m_marker);
  PlotLayer* target = nullptr;
  if (!AskSetOpOptions(nullptr, g_intersectionValues, dlg, &target)) return false;
  // Reached only after OK, so Cancel leaves the default marker as it was.
  SetDefSetMarker(DS_ipSymbol, &dlg.m_marker);
  return CreateIntersectionPoints(target, &dlg.m_marker, dlg.Options(), dlg.m_keepSourceObjects);
}
