/*
 * Scales the selected objects of a document's active layer by a percentage asked for in a dialog.
 * The menu handlers pass the current document to RunEmphasizeCommand, which reads the last
 * percentage from the default settings, runs the dialog, stores the answer and calls
 * EmphasizeSelectedObjects inside one undo scope.
 */
#include "furniture/Emphasize.h"

#include <cstdlib>
#include <string>

#include "afx/CmdTarget.h"
#include "attributes/DialogBases.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/PlotDoc.h"
#include "furniture/DialogNumbers.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "shell/DefaultSettings.h"
#include "shell/DialogHelpers.h"
#include "VoDivUze3/SpinCtrls.h"

namespace {

class CEmphasizeDlg : public CLXDialog {
 public:
  explicit CEmphasizeDlg(int percent) : CLXDialog(561, nullptr), m_percent(percent) { EnsureProgramDialogs(); }
  BOOL OnInitDialog() override
  {
    CLXDialog::OnInitDialog();
    // the percentage's arrows: 10 to 200 in steps of 5
    CDataExchange dx(this, FALSE);
    vkc::DDX_Spin(&dx, 101, m_spin, 10, 200, 5, vkc::SPIN_CLAMP);
    SetDlgItemText(100, std::to_string(m_percent).c_str());
    return TRUE;
  }
  void OnOK() override
  {
    int v = 0;
    // Typed text bypasses the arrows' limits, so the range is checked again here; on an error the
    // dialog stays open and m_percent keeps its value.
    if (!ReadDialogInt(this, 100, &v) || v < 10 || v > 200) {
      ReportControlError(GetSafeHwnd(), 100, 5051, 10.0, 200.0);
      return;
    }
    m_percent = v;
    EndDialog(IDOK);
  }
  int m_percent;
  vkc::CSpinIntCtrl m_spin;
};

class CEmphasizeCommands : public CCmdTarget {
 public:
  void OnEmphasize()
  {
    if (CPlotDoc* doc = GetCurrentPlotDoc())
      RunEmphasizeCommand(doc, false);
  }
  void OnEmphasizeGroup()
  {
    if (CPlotDoc* doc = GetCurrentPlotDoc())
      RunEmphasizeCommand(doc, true);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEmphasizeCommands, CCmdTarget)
ON_COMMAND(1106, OnEmphasize)
ON_COMMAND(1107, OnEmphasizeGroup)
END_MESSAGE_MAP()

CEmphasizeCommands g_emphasizeCommands;

}  // namespace

// At 50 percent, objects spanning 0 to 100 and 200 to 300 become 25 to 75 and 225 to 275 about
// their own centres, but 75 to 125 and 175 to 225 about the group centre 150.
int EmphasizeSelectedObjects(CPlotDoc* doc, int percent, bool group)
{
  PlotLayer* layer = doc->GetActiveLayer();
  if (!layer || percent == 100)
    return 0;
  CDisplayList* list = layer->GetDisplayList();
  RECT selection;
  RectSetEmpty(&selection);
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (obj->IsSelected())
      RectUnion(&selection, &obj->m_bounds);
  }
  const POINT groupCentre{(selection.left + selection.right) / 2, (selection.top + selection.bottom) / 2};
  // Starts with the old bounds and grows by the new ones, so both the area left and the area newly
  // covered are redrawn.
  RECT dirty = selection;
  int count = 0;
  CModelWriteScope write;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    // Legends and scales keep their size, though their bounds did count towards the group centre.
    if (!obj->IsSelected() || obj->m_kind == DOK_LEGEND || obj->m_kind == DOK_SCALE)
      continue;
    const POINT own{(obj->m_bounds.left + obj->m_bounds.right) / 2, (obj->m_bounds.top + obj->m_bounds.bottom) / 2};
    obj->ScaleVerticesByPercent(group ? &groupCentre : &own, percent);
    RectUnion(&dirty, &obj->m_bounds);
    ++count;
  }
  list->MarkStale();
  if (count) {
    doc->InvalidateViews(&dirty);
    doc->SetModifiedFlag(true);
  }
  return count;
}

bool RunEmphasizeCommand(CPlotDoc* doc, bool group)
{
  int32_t percent = 75;
  GetDefSetInt(DS_bndEmphasize, 75, percent, DSCHECK_GE_LE, 10, 200);
  CEmphasizeDlg dialog(percent);
  if (dialog.DoModal() != IDOK)
    return false;
  // The choice is remembered even when it is 100, which then returns before an undo step is
  // opened.
  SetDefSetInt(DS_bndEmphasize, dialog.m_percent);
  if (dialog.m_percent == 100)
    return false;
  CurrentDocScope scope(doc, nullptr);
  CUndoScope undo(7321);  // "Emphasize"
  const int count = EmphasizeSelectedObjects(doc, dialog.m_percent, group);
  undo.End(count > 0);
  return count > 0;
}

void InstallEmphasizeCommands()
{
  // The target is added once, however often this is called.
  static bool done = false;
  if (!done) {
    done = true;
    AddMapCommandTarget(&g_emphasizeCommands);
  }
}
