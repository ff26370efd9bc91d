// The map-window commands of printing, export, find, regions and the
// debug menu, routed through the map views' command targets.
#include "export/ExportCommands.h"

#include <string>

#include "afx/CmdTarget.h"
#include "afx/CommonDialogs.h"
#include "afx/WinApp.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "export/ExportDriver.h"
#include "export/FindObject.h"
#include "export/PrintDialog.h"
#include "export/Regions.h"
#include "export/SpecialCommands.h"
#include "mapview/PlotView.h"
#include "objects/DisplayList.h"
#include "vazudur2/ExportWriters.h"

std::string ExportFileFilter()
{
  RegisterStandardExportFormats();
  std::string filter;
  for (int i = 0;; ++i) {
    const ImaExportFormat* f = g_imaFnTab.GetExportFormat(i);
    if (!f)
      break;
    if (!f->extension || !f->description)
      continue;
    filter += std::string(f->description) + "|*." + f->extension + "|";
  }
  return filter + "|";
}

bool ExportMapCommand(CPlotDoc* doc)
{
  if (!doc)
    return false;
  const std::string filter = ExportFileFilter();
  CFileDialog file(FALSE, "png", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter.c_str(), AfxGetMainWnd());
  if (file.DoModal() != IDOK)
    return false;
  return ExportMapToFile(doc, file.GetPathName().c_str(), nullptr, true);
}

namespace {
bool HasSelection(CPlotDoc* doc)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer && layer->GetDisplayList() && layer->GetDisplayList()->GetSelectedCount() > 0;
}

// The main frame's "Search by ID" box, null when no tool bar holds one.
CFindComboButton* SearchBox()
{
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  return frame ? frame->FindSearchByIdCombo() : nullptr;
}

// Find and Find Next search for the box's text, remembered at the head of
// its list.
void FindWithSearchBoxText(bool askOnlyWhenIncomplete)
{
  CString text;
  if (CFindComboButton* box = SearchBox()) {
    text = box->TakeEditText();
    box->AddRecentText(text.c_str());
  }
  FindObjectCommand(GetCurrentPlotDoc(), text.c_str(), askOnlyWhenIncomplete);
}

class CExportCommands : public CCmdTarget {
 public:
  void OnExport() { ExportMapCommand(GetCurrentPlotDoc()); }
  void OnFind() { FindWithSearchBoxText(false); }
  void OnFindNext() { FindWithSearchBoxText(true); }
  // Enter in the "Search by ID" box: the current tool ends unless it is the
  // select tool (the digitizer cannot end: then nothing happens), and the
  // box's text is searched for, asking only when the search is incomplete.
  void OnSearchById()
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    CFindComboButton* box = SearchBox();
    if (!doc || !box)
      return;
    if (doc->CancelTool())
      return;  // the digitizer tool stays
    const CString text = box->TakeEditText();
    FindObjectCommand(doc, text.c_str(), true);
  }
  // Regions are never defined on a prism layer, even by a command sent
  // past its disabled menu item.
  static bool OnPrismLayer(CPlotDoc* doc)
  {
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    return layer && layer->GetMapType() == MAP_PRISM;
  }
  void OnRegionsBySelection()
  {
    if (!OnPrismLayer(GetCurrentPlotDoc()))
      RegionsBySelectionCommand(GetCurrentPlotDoc());
  }
  void OnRegionsByPID()
  {
    if (OnPrismLayer(GetCurrentPlotDoc()))
      return;
    CRegionsByPIDDlg dlg(GetCurrentPlotDoc(), AfxGetMainWnd());
    dlg.DoModal();
  }
  void OnUpdateRegionsByPID(CCmdUI* ui) { ui->Enable(CanDefineRegionsByPID(GetCurrentPlotDoc())); }
  void OnPerformTest() { PerformTestCommand(); }
  void OnUpdateDocument(CCmdUI* ui) { ui->Enable(GetCurrentPlotDoc() != nullptr); }
  void OnUpdateActiveLayer(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    ui->Enable(doc && doc->GetActiveLayer() != nullptr);
  }
  void OnUpdateRegionsBySelection(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    ui->Enable(HasSelection(doc) && !doc->GetActiveLayer()->IsLocked());
  }
#ifndef NDEBUG
  // A deliberate crash for the crash reporter, in debug builds only.
  void OnForceCrash() { __builtin_trap(); }
#endif
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CExportCommands, CCmdTarget)
ON_COMMAND(1001, OnExport)
ON_UPDATE_COMMAND_UI(1001, OnUpdateDocument)
ON_COMMAND(1019, OnFind)
ON_UPDATE_COMMAND_UI(1019, OnUpdateActiveLayer)
ON_COMMAND(1020, OnFindNext)
ON_UPDATE_COMMAND_UI(1020, OnUpdateActiveLayer)
ON_COMMAND(1161, OnSearchById)
ON_COMMAND(1280, OnRegionsBySelection)
ON_UPDATE_COMMAND_UI(1280, OnUpdateRegionsBySelection)
ON_COMMAND(1128, OnRegionsByPID)
ON_UPDATE_COMMAND_UI(1128, OnUpdateRegionsByPID)
ON_COMMAND(1329, OnPerformTest)
#ifndef NDEBUG
ON_COMMAND(1330, OnForceCrash)
#endif
END_MESSAGE_MAP()

CExportCommands g_exportCommands;
}  // namespace

void InstallExportCommands()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  RegisterStandardExportFormats();
  InstallPrintCommands();
  AddMapCommandTarget(&g_exportCommands);
}
