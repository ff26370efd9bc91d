// The Territory Manager pane: its list, refreshes and stale statistics.
#include "maps/TerritoryManager.h"

#include "afx/WinDefs.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "document/DocumentFile.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/TerritoryMap.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "worksheet/LXWorksheet.h"

namespace {

constexpr UINT kListId = 186;
CTerritoryManagerBar* g_manager = nullptr;

// A null result means there is nothing to list: no document, no active layer, or a layer of
// another map type. Once it is non-null, callers may use the document and its active layer without
// testing them again.
TerritoryMapData* ShownRecord(CPlotDoc* doc)
{
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  return layer && layer->GetMapType() == MAP_TERRITORY ? GetTerritoryData(layer) : nullptr;
}

}  // namespace

CTerritoryManagerBar* GetTerritoryManager() { return g_manager; }

void RefreshTerritoryManagerAfterUndo(CPlotDoc* doc, const UndoRefreshFlags& flags)
{
  if (!g_manager || !doc) return;
  TerritoryMapData* d = ShownRecord(doc);
  if (!d) {
    g_manager->Refresh(true);
  } else if (flags.territory) {
    // Marked before the refresh, because UpdateFromDocument recomputes only when it finds flag1
    // set. With a hidden pane the mark simply waits for a later update.
    d->flag1 = 1;
    g_manager->Refresh(true);
  } else if (flags.territoryPane) {
    g_manager->AttachLayer(doc);
  }
}

namespace {
// Documents being read: the manager marks nothing stale meanwhile (the
// map's create-or-edit entry marks a loaded territory map itself).
int g_loading = 0;
TerritoryManagerUpdateGuard g_loadGuard;
void (*g_previousLoadStarting)(CPlotDoc*) = nullptr;
void (*g_previousLoadFinished)(CPlotDoc*) = nullptr;
void OnLoadStarting(CPlotDoc* doc)
{
  // Loads may nest. The count goes 0, 1, 2 and back, and the guard acts only at the outer ends, so
  // an inner load that finishes first does not switch marking on again while the outer one still
  // runs.
  if (g_loading++ == 0) g_loadGuard.Suspend();
  if (g_previousLoadStarting) g_previousLoadStarting(doc);
}
void OnLoadFinished(CPlotDoc* doc)
{
  if (g_loading > 0 && --g_loading == 0) g_loadGuard.Resume();
  if (g_previousLoadFinished) g_previousLoadFinished(doc);
}
}  // namespace

bool CTerritoryManagerBar::Create(CWnd* pane, bool (*isShown)(void*), void* context)
{
  m_pane = pane;
  m_isShown = isShown;
  m_context = context;
  if (!m_list.Create(WS_CHILD | LVS_REPORT | LVS_EDITLABELS | LVS_SHOWSELALWAYS, RECT{6, 2, 200, 100}, pane, kListId))
    return false;
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES);
  m_list.AttachDocument(nullptr);
  m_list.SetupBaseColumns();
  CTerritoryListCtrl::RegisterContextMenu();
  g_manager = this;
  TerritoryManagerHooks hooks;
  hooks.refresh = [](bool update) {
    if (g_manager)
      g_manager->Refresh(update);
  };
  hooks.markStale = [] {
    if (g_manager)
      g_manager->MarkStatisticsStale(GetCurrentPlotDoc());
  };
  SetTerritoryManagerHooks(hooks);
  DocumentFileHooks& file = GetDocumentFileHooks();
  // Installing twice would save OnLoadStarting as its own predecessor, and the handler would then
  // call itself without end. The earlier handlers are kept so that both events still reach them.
  if (file.loadStarting != OnLoadStarting) {
    g_previousLoadStarting = file.loadStarting;
    g_previousLoadFinished = file.loadFinished;
    file.loadStarting = OnLoadStarting;
    file.loadFinished = OnLoadFinished;
  }
  return true;
}

void CTerritoryManagerBar::Destroy()
{
  // Another manager may have registered itself since, and its hooks must survive the end of this
  // one. The file handlers are put back only while ours is still installed, as a handler chained
  // on top later would otherwise be dropped.
  if (g_manager == this) {
    g_manager = nullptr;
    SetTerritoryManagerHooks(TerritoryManagerHooks());
    DocumentFileHooks& file = GetDocumentFileHooks();
    if (file.loadStarting == OnLoadStarting) {
      file.loadStarting = g_previousLoadStarting;
      file.loadFinished = g_previousLoadFinished;
    }
  }
  if (m_list.GetSafeHwnd())
    m_list.DestroyWindow();
}

bool CTerritoryManagerBar::IsPaneShown() const { return m_isShown ? m_isShown(m_context) : false; }

void CTerritoryManagerBar::RefreshIfShown(CPlotDoc* doc)
{
  if (IsPaneShown())
    UpdateFromDocument(doc);
}

void CTerritoryManagerBar::ClearIfShown()
{
  if (IsPaneShown())
    ClearList();
}

void CTerritoryManagerBar::UpdateFromDocument(CPlotDoc* doc)
{
  m_doc = doc;
  m_list.AttachDocument(doc);
  ShowList(doc != nullptr);
  TerritoryMapData* d = ShownRecord(doc);
  if (!d) {
    m_list.DeleteAllItems();
    m_list.SetupColumns(nullptr, nullptr, false);
    return;
  }
  PlotLayer* layer = doc->GetActiveLayer();
  // flag1 marks the statistics stale and flag2 marks them valid. After a recomputation the next
  // update without a new mark goes straight to filling the list, and the document is not marked
  // modified again.
  if (d->flag1) {
    ComputeTerritoryStatistics(layer, -1, d, false);
    d->flag1 = 0;
    d->flag2 = 1;
    doc->SetModifiedFlag(true);
  }
  if (d->flag2)
    m_list.FillList(layer->GetLinkedWorksheet(), d);
}

void CTerritoryManagerBar::ClearList()
{
  m_doc = nullptr;
  m_list.AttachDocument(nullptr);
  if (m_list.GetSafeHwnd())
    m_list.ClearList();
}

void CTerritoryManagerBar::AttachLayer(CPlotDoc* doc)
{
  if (!doc)
    return;
  m_doc = doc;
  m_list.AttachDocument(doc);
  if (!IsPaneShown())
    return;
  ShowList(true);
  if (TerritoryMapData* d = ShownRecord(doc))
    m_list.FillList(doc->GetActiveLayer()->GetLinkedWorksheet(), d);
}

void CTerritoryManagerBar::SetLayer(CPlotDoc* doc)
{
  ClearIfShown();
  if (IsPaneShown() && doc)
    AttachLayer(doc);
}

void CTerritoryManagerBar::Refresh(bool update)
{
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (update && doc)
    RefreshIfShown(doc);
  else
    ClearIfShown();
}

void CTerritoryManagerBar::MarkStatisticsStale(CPlotDoc* doc)
{
  if (!autoUpdate)
    return;
  if (TerritoryMapData* d = ShownRecord(doc))
    d->flag1 = 1;
}

void CTerritoryManagerBar::Layout(int width, int height)
{
  // A pane smaller than 8 units gets a size of 0 instead of a negative one. A width of 200 gives a
  // list 192 wide that ends at 198.
  if (m_list.GetSafeHwnd())
    m_list.MoveWindow(6, 2, std::max(0, width - 8), std::max(0, height - 8));
}

void CTerritoryManagerBar::ShowList(bool hasDocument)
{
  if (!m_list.GetSafeHwnd())
    return;
  m_list.ShowWindow(hasDocument ? SW_SHOW : SW_HIDE);
  if (m_pane) {
    RECT r;
    m_pane->GetClientRect(&r);
    Layout(r.right - r.left, r.bottom - r.top);
  }
}

void TerritoryManagerUpdateGuard::Suspend()
{
  if (g_manager && g_manager->autoUpdate) {
    g_manager->autoUpdate = false;
    m_suspended = true;
  }
}

void TerritoryManagerUpdateGuard::Resume()
{
  if (m_suspended && g_manager)
    g_manager->autoUpdate = true;
  // Cleared even without a manager, so a second Resume cannot switch on an autoUpdate that was
  // turned off in the meantime by other means.
  m_suspended = false;
}
