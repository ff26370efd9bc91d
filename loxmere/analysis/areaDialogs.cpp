#include "analysis/areaDialogs.h"

#include "analysis/ResultLayer.h"
#include "analysis/SetOpIdOptionsDlg.h"
#include "analysis/areaDivide.h"
#include "analysis/areaEnclose.h"
#include "analysis/area.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "shell/DialogHelpers.h"
#include "shell/FrameServices.h"

std::uint16_t g_areaSetOpOptions = 0;

IMPLEMENT_DYNAMIC(CAreaSetOpDlg, CLXDialog)

CAreaSetOpDlg::CAreaSetOpDlg(const char* caption, CWnd* parent) : CLXDialog(502, parent), m_caption(caption)
{
  EnsureProgramDialogs();
  m_options = g_areaSetOpOptions;
}

BOOL CAreaSetOpDlg::OnInitDialog()
{
  CLXDialog::OnInitDialog();
  SetWindowText(m_caption.c_str());
  CheckDlgButton(100, (m_options & 1) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(101, (m_options & 2) ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CAreaSetOpDlg::OnOK()
{
  m_options = static_cast<std::uint16_t>((IsDlgButtonChecked(100) == BST_CHECKED ? 1 : 0) |
                                         (IsDlgButtonChecked(101) == BST_CHECKED ? 2 : 0));
  g_areaSetOpOptions = m_options;
  CLXDialog::OnOK();
}

namespace {

CDisplayList* ActiveList(CPlotDoc** doc)
{
  *doc = GetCurrentPlotDoc();
  PlotLayer* layer = *doc ? (*doc)->GetActiveLayer() : nullptr;
  if (layer == nullptr || RefuseLockedLayer(layer)) return nullptr;
  return layer->GetDisplayList();
}

void AfterSetOp(CPlotDoc* doc, bool made)
{
  if (made) doc->InvalidateViews(nullptr);
  if (GetFrameServices() != nullptr) GetFrameServices()->RefreshPanes(false, 0);
}

SetOpCommandValues g_differenceValues, g_divisionValues, g_encloseValues;

enum class IdCommand { difference, division, enclose };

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
    default: return DifferenceOfAreas(target, &dlg.m_line, &dlg.m_fill, ids, dlg.m_keepSourceObjects);
  }
}

}  // namespace

bool RunUnionOfAreasCommand()
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = ActiveList(&doc);
  if (list == nullptr) return false;
  CAreaSetOpDlg dlg("Union of Areas");
  if (dlg.DoModal() != IDOK) return false;
  const bool made = RunUnionOfAreas(list, dlg.m_options);
  AfterSetOp(doc, made);
  return made;
}

bool RunIntersectAreasCommand()
{
  CPlotDoc* doc = nullptr;
  CDisplayList* list = ActiveList(&doc);
  if (list == nullptr) return false;
  CAreaSetOpDlg dlg("Intersect Areas");
  if (dlg.DoModal() != IDOK) return false;
  const bool made = RunIntersectAreas(list, dlg.m_options);
  AfterSetOp(doc, made);
  return made;
}

bool RunDifferenceOfAreasCommand()
{
  return RunIdCommand("Difference of Areas", g_differenceValues, IdCommand::difference);
}

bool RunDivideAreasCommand() { return RunIdCommand("Divide Areas", g_divisionValues, IdCommand::division); }

bool RunEncloseCommand() { return RunIdCommand("Enclose", g_encloseValues, IdCommand::enclose); }
