// The base of the contour and gradient map sheets.
#include "maps/GridMapSheet.h"

#include "base/UndoEntries.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "shell/DefaultSettings.h"
#include "win/messages.h"

namespace {
// Runs the parts of a map sheet that do not depend on the map type: the optional data page, the
// Apply button, the undo records and the installing of a built map. The page is reached only
// through the function pointers in g_dataPage, which all sheets share. A derived sheet fills its
// edit copy in InitFromLayer and builds in Apply; InstallBuilt then writes columns and record to
// the layer.
constexpr int IDC_APPLY = 12321;
GridDataPageHooks g_dataPage;
}  // namespace

// Call this before a sheet adds its data page: the hooks are read at each use, so a later change
// also affects pages that already exist.
void SetGridDataPageHooks(const GridDataPageHooks& hooks) { g_dataPage = hooks; }

CGridMapSheet::CGridMapSheet(const char* caption, PlotLayer* layer, CWnd* parent)
    : CLXPropertySheet(caption, parent), m_layer(layer)
{
  m_psh.dwFlags &= ~static_cast<DWORD>(PSH_HASHELP);
}

CGridMapSheet::~CGridMapSheet()
{
  // The page leaves the sheet before it is destroyed, so the sheet never holds a dead page. The
  // destroy hook was checked before the page was made.
  if (m_dataPage) {
    RemovePage(m_dataPage);
    g_dataPage.destroy(m_dataPage);
  }
}

void CGridMapSheet::AddDataPage()
{
  // The page is made only when these four hooks are present, so later calls to them need no test
  // of their own; apply is optional and is tested where it is used.
  if (g_dataPage.make && g_dataPage.load && g_dataPage.take && g_dataPage.destroy) m_dataPage = g_dataPage.make(this);
  if (m_dataPage) AddPage(m_dataPage);
}

bool CGridMapSheet::TakeDataPage() { return !m_dataPage || g_dataPage.take(m_dataPage, this); }

void CGridMapSheet::ApplyDataPage()
{
  if (m_dataPage && g_dataPage.apply) g_dataPage.apply(m_dataPage, this);
}

void CGridMapSheet::BeginUndoStep() { BeginMapUndoStep(m_layer); }

void CGridMapSheet::RecordClassesForUndo()
{
  // Besides the classes, this covers the layer fields InstallBuilt overwrites, so it has to run
  // before the new map is installed.
  RecordMapClassesForUndo(m_layer);
  RecordUndoValue(&m_layer->m_idColumn);
  RecordUndoBytes(&m_layer->m_nDataColumns, static_cast<int>(sizeof m_layer->m_nDataColumns));
  RecordUndoBytes(m_layer->m_dataColumns, static_cast<int>(sizeof m_layer->m_dataColumns));
}

void CGridMapSheet::NoteAreas()
{
  m_layerHasAreas = false;
  if (CDisplayList* list = m_layer->GetDisplayList())
    for (POSITION pos = list->GetHeadPosition(); pos && !m_layerHasAreas;)
      m_layerHasAreas = list->GetNextObject(pos)->m_kind == DOK_AREA;
  // The wider flag starts from the layer's own result, so it is right even for a layer without a
  // document.
  m_anyLayerHasAreas = m_layerHasAreas;
  if (CPlotDoc* doc = m_layer->GetDocument())
    m_anyLayerHasAreas = m_anyLayerHasAreas || doc->GetLayerList().AnyLayerHasKindZero();
}

bool CGridMapSheet::WithSheetIdColumn(bool keep, const std::function<bool()>& work)
{
  const WORD old = m_layer->m_idColumn;
  m_layer->m_idColumn = static_cast<WORD>(m_idColumn);
  const bool ok = work();
  // With 3 on the layer and 5 on the sheet, work sees 5; afterwards 5 stays only if work succeeded
  // and keep is set, otherwise 3 returns.
  if (!ok || !keep) m_layer->m_idColumn = old;
  return ok;
}

void CGridMapSheet::InstallBuilt(MapTypeData* record, int mapType, int variableColumn)
{
  // The page writes to the layer first, so the sheet's ID column and the variable set below have
  // the last word. The columns are in place before the legends are refreshed.
  ApplyDataPage();
  m_layer->m_idColumn = static_cast<WORD>(m_idColumn);
  m_layer->m_nDataColumns = 1;
  m_layer->m_dataColumns[0] = static_cast<WORD>(variableColumn);
  InstallLayerRecord(m_layer, record, mapType);
  RefreshLayerLegends(m_layer);
  if (CPlotDoc* doc = m_layer->GetDocument()) doc->SetModifiedFlag(true);
}

int CGridMapSheet::StoredInt(int index, int def, int min, int max)
{
  int32_t v = def;
  // A non-interactive run does not read the settings at all. A refused value gives def, not
  // whatever v holds by then; def itself is not checked against the limits.
  if (g_nonInteractive || !GetDefSetInt(index, def, v, DSCHECK_GE_LE, min, max)) return def;
  return v;
}

double CGridMapSheet::StoredDouble(int index, double def, double min, double max)
{
  double v = def;
  if (g_nonInteractive || !GetDefSetDouble(index, def, v, DSCHECK_GE_LE, min, max)) return def;
  return v;
}

void CGridMapSheet::EnableOkAndApply(bool on)
{
  if (!GetSafeHwnd()) return;
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(on);
  if (CWnd* apply = GetDlgItem(IDC_APPLY)) apply->EnableWindow(on);
}

BOOL CGridMapSheet::OnInitDialog()
{
  // The edit copy must exist before the page's load hook reads it. If loading fails the sheet
  // still opens, but with OK and Apply disabled.
  const bool loaded = InitFromLayer();
  if (m_dataPage) g_dataPage.load(m_dataPage, this);
  const BOOL result = CLXPropertySheet::OnInitDialog();
  if (CPropertyPage* page = GetActivePage()) page->SetModified(TRUE);
  EnableOkAndApply(loaded);
  return result;
}

BOOL CGridMapSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
  if (LOWORD(wParam) == IDC_APPLY && HIWORD(wParam) == BN_CLICKED) {
    CPropertyPage* page = GetActivePage();
    // The active page's controls are read first, then the data page is taken. A refusal by either
    // ends the command before the layer is touched, and the undo step continues only after a
    // successful Apply.
    if (page && !page->UpdateData(TRUE)) return TRUE;
    if (!TakeDataPage()) return TRUE;
    if (Apply()) ContinueMapUndoStep(m_layer);
    // Marking the page as modified keeps the Apply button enabled, so the same settings can be
    // applied again.
    if (page) page->SetModified(TRUE);
    return TRUE;
  }
  return CLXPropertySheet::OnCommand(wParam, lParam);
}
