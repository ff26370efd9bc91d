/*
 * Runs the dialogs of the area commands and hands the choices to the functions that do the
 * geometry. Union and intersection share a small dialog with two check boxes, while difference,
 * division and enclosing go through one common routine with a fuller options dialog. Snapping
 * checks the selection first and then asks for a tolerance. The last choices live in globals, so a
 * dialog opens with what was confirmed before.
 */
#include "analysis/areaDialogs.h"

#include "analysis/ResultLayer.h"
#include "analysis/SetOpIdOptionsDlg.h"
#include "analysis/areaDivide.h"
#include "analysis/areaEnclose.h"
#include "analysis/area.h"
#include "document/PlotDoc.h"
#include "core/Messages.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"

// Bit 1 is check box 100 and bit 2 is check box 101, so 3 means both. Union and intersection share
// this value.
std::uint16_t g_areaSetOpOptions = 0;

IMPLEMENT_DYNAMIC(CAreaSetOpDlg, CLXDialog)

CAreaSetOpDlg::CAreaSetOpDlg(const char* caption, CWnd* parent) : CLXDialog(502, parent), m_caption(caption)
{
  EnsureProgramDialogs();
  m_options = g_areaSetOpOptions;
}

BOOL CAreaSetOpDlg::OnInitDialog()
{
  // The base class comes first; the caption and check boxes are set on the finished window.
  CLXDialog::OnInitDialog();
  SetWindowText(m_caption.c_str());
  CheckDlgButton(100, (m_options & 1) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(101, (m_options & 2) ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CAreaSetOpDlg::OnOK()
{
  // Built anew from the boxes, so no other bit survives. The global changes only here, which means
  // Cancel keeps the earlier choice.
  m_options = static_cast<std::uint16_t>((IsDlgButtonChecked(100) == BST_CHECKED ? 1 : 0) |
                                         (IsDlgButtonChecked(101) == BST_CHECKED ? 2 : 0));
  g_areaSetOpOptions = m_options;
  CLXDialog::OnOK();
}

IMPLEMENT_DYNAMIC(CSnapBoundariesDlg, CLXDialog)

CSnapBoundariesDlg::CSnapBoundariesDlg(CWnd* parent) : CLXDialog(712, parent) { EnsureProgramDialogs(); }

void CSnapBoundariesDlg::DoDataExchange(CDataExchange* pDX)
{
  CLXDialog::DoDataExchange(pDX);
  vkc::DDX_SpinPageUnits(pDX, 101, m_spin, 0.001, 1, 0.001, vkc::SPIN_CLAMP);
  DDX_PageLength(pDX, 100, m_tolerance, 3);
  // The range check follows the exchange of its own field directly, as MFC expects, so that a
  // refused value puts the focus back on that field. It is needed only when reading from the
  // dialog.
  if (pDX->m_bSaveAndValidate) DDV_PageLengthRange(pDX, m_tolerance, 6, 0, 1000);
}

namespace {

int g_snapTolerance = 0;  // thousandths of an inch, while the program runs

// Null when there is no document, no active layer or the layer is locked; callers then stop before
// any dialog appears.
CDisplayList* ActiveList(CPlotDoc** doc)
{
  *doc = GetCurrentPlotDoc();
  PlotLayer* layer = *doc ? (*doc)->GetActiveLayer() : nullptr;
  if (layer == nullptr || RefuseLockedLayer(layer)) return nullptr;
  return layer->GetDisplayList();
}

// The panes are refreshed even when nothing was made; the views only when something was.
void AfterSetOp(CPlotDoc* doc, bool made)
{
  if (made) doc->InvalidateViews(nullptr);
  if (GetFrameServices() != nullptr) GetFrameServices()->RefreshPanes(false, 0);
}

// One set per command, so the choices made for one do not show up in another.
SetOpCommandValues g_differenceValues, g_divisionValues, g_encloseValues;

enum class IdCommand { difference, division, enclose };

// Asks for the options, then picks the worker. The target layer is filled in by AskSetOpOptions
// and is used only after that call succeeded.
bool RunIdCommand(const char* caption, SetOpCommandValues& values, IdCommand which)
{
  if (GetCurrentPlotDoc() == nullptr) return false;
  CSetOpOfAreaDlg dlg;
  PlotLayer* target = nullptr;
  if (!AskSetOpOptions(caption, values, dlg, &target)) return false;
  const SetOpIdOptions ids = dlg.Options();
  switch (which) {
    case IdCommand::division: return DivideAreas(target, &dlg.m_line, &dlg.m_fill, ids, dlg.m_keepSourceObjects);
    case IdCommand::enclose:
      return CreateEnclosedAreas(target, &dlg.m_line, &dlg.m_fill, ids, dlg.m_keepSourceObjects);
    // Difference is handled here, which also gives the function a return value on every path.
    default: return DifferenceOfAreas(target, &dlg.m_line, &dlg.m_fill, ids, dlg.m_keepSourceObjects);
  }
}

}  // namespace

namespace {

// The worker gets the list and the option bits; its result decides whether the views are redrawn.
bool RunSetOpCommand(const char* caption, bool (*worker)(CDisplayList*, int))
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = ActiveList(&doc);
  if (list == nullptr) return false;
  CAreaSetOpDlg dlg(caption);
  if (dlg.DoModal() != IDOK) return false;
  const bool made = worker(list, dlg.m_options);
  AfterSetOp(doc, made);
  return made;
}

}  // namespace

bool RunUnionOfAreasCommand() { return RunSetOpCommand("Union of Areas", RunUnionOfAreas); }

bool RunIntersectAreasCommand() { return RunSetOpCommand("Intersect Areas", RunIntersectAreas); }

bool RunDifferenceOfAreasCommand()
{
  return RunIdCommand("Difference of Areas", g_differenceValues, IdCommand::difference);
}

bool RunDivideAreasCommand() { return RunIdCommand("Divide Areas", g_divisionValues, IdCommand::division); }

bool RunEncloseCommand() { return RunIdCommand("Enclose", g_encloseValues, IdCommand::enclose); }

bool RunSnapBoundariesCommand()
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = ActiveList(&doc);
  if (list == nullptr) return false;
  // Areas and curves count together, so one of each is enough.
  if (list->GetSelectedCountOfKind(DOK_AREA) + list->GetSelectedCountOfKind(DOK_CURVE) < 2) {
    ReportError(5251);
    return false;
  }
  CSnapBoundariesDlg dlg;
  dlg.m_tolerance = g_snapTolerance;
  if (dlg.DoModal() != IDOK) return false;
  // Stored only after OK and before the snapping runs, so the tolerance is remembered even if
  // nothing gets snapped.
  g_snapTolerance = dlg.m_tolerance;
  return SnapBoundaries(dlg.m_tolerance);
}
