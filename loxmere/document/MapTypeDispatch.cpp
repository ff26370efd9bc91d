// The map-type dispatch of the map document.
#include "document/MapTypeDispatch.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <strings.h>
#include <system_error>

#include "afx/Input.h"
#include "base/Undo.h"
#include "base/UndoEntries.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/DocumentUi.h"
#include "document/LayerDraw.h"
#include "document/LayerList.h"
#include "document/LayerRecords.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "objects/DisplayList.h"
#include "shell/FrameServices.h"

namespace {

constexpr int kMapUndoName = 7328;  // "Map"

BaseMapImportHook g_baseMapImport = nullptr;

std::map<int, MapTypeEntries>& Entries()
{
  static std::map<int, MapTypeEntries> entries;
  return entries;
}

std::set<const PlotLayer*>& EditingLayers()
{
  static std::set<const PlotLayer*> layers;
  return layers;
}

std::set<const PlotLayer*>& LoadingLayers()
{
  static std::set<const PlotLayer*> layers;
  return layers;
}

class EditingScope {
 public:
  EditingScope(const PlotLayer* layer, std::set<const PlotLayer*>& set)
      : m_layer(layer), m_set(set), m_added(set.insert(layer).second)
  {
  }
  ~EditingScope()
  {
    if (m_added)
      m_set.erase(m_layer);
  }
  EditingScope(const EditingScope&) = delete;
  EditingScope& operator=(const EditingScope&) = delete;

 private:
  const PlotLayer* m_layer;
  std::set<const PlotLayer*>& m_set;
  bool m_added;
};

// Until the legend object's own building is installed, a layer's legend is
// only redrawn.
void RedrawLegendHook(PlotLayer* layer)
{
  if (layer && layer->m_pLegend)
    if (CPlotDoc* doc = layer->GetDocument())
      doc->InvalidateViews(nullptr);
}

// The hooks the document's other parts call, installed with the first entry.
void InstallHooks()
{
  static bool done = false;
  if (done)
    return;
  done = true;
  GetLayerRecordHooks().rebuildMap = RebuildMapAfterLoad;
  MapTypeRefreshEntries refresh = GetMapTypeRefreshEntries();
  if (!refresh.refreshLayerLegend) {
    refresh.refreshLayerLegend = RedrawLegendHook;
    SetMapTypeRefreshEntries(refresh);
  }
}

}  // namespace

MapTypeEntries SetMapTypeEntries(int mapType, const MapTypeEntries& entries)
{
  InstallHooks();
  MapTypeEntries& slot = Entries()[mapType];
  const MapTypeEntries old = slot;
  slot = entries;
  return old;
}

const MapTypeEntries* FindMapTypeEntries(int mapType)
{
  auto it = Entries().find(mapType);
  return it == Entries().end() ? nullptr : &it->second;
}

void SetBaseMapImportHook(BaseMapImportHook hook) { g_baseMapImport = hook; }

bool IsEditingMapLayer(const PlotLayer* layer) { return EditingLayers().count(layer) != 0; }

bool IsLoadingMapLayer(const PlotLayer* layer) { return LoadingLayers().count(layer) != 0; }

bool CreateOrEditBaseMap(bool noDialog, PlotLayer* layer)
{
  if (noDialog)
    return true;
  CPlotDoc* doc = layer->GetDocument();
  CUndoScope undo(kMapUndoName);
  const WORD was = layer->GetMapType();
  bool result = false;
  if (was == MAP_BASE) {
    // a base map already: its boundaries come from the import
    result = g_baseMapImport && g_baseMapImport(layer);
  } else {
    CWaitCursor wait;
    if (doc)
      RecordUndoValue(&doc->m_mapFrame.bounds);
    RecordUndoValue(&layer->m_extent);
    RecordUndoValue(&layer->m_idColumn);
    RecordUndoValue(&layer->m_nDataColumns);
    RecordUndoBytes(layer->m_dataColumns, static_cast<int>(sizeof layer->m_dataColumns));
    if (const MapTypeEntries* entries = FindMapTypeEntries(was); entries && entries->toBaseMap)
      entries->toBaseMap(layer);
    layer->ReleaseMapType();
    // extruded prisms and a cartogram's shapes go back to the objects' own
    layer->UpdateMapObjects(was == MAP_PRISM || was == MAP_CARTOGRAM, was == MAP_CARTOGRAM ? 1 : 0);
    if (doc)
      doc->SetModifiedFlag(true);
    result = true;
  }
  undo.End(result);
  if (doc)
    doc->InvalidateViews(nullptr);
  return result;
}

bool CreateOrEditMapLayer(PlotLayer* layer, int mapType, bool load, const char* dataPath)
{
  if (!layer)
    return false;
  CPlotDoc* doc = layer->GetDocument();
  CurrentDocScope scope(doc, nullptr);
  bool result = false;
  if (mapType == MAP_BASE) {
    result = CreateOrEditBaseMap(load, layer);
  } else {
    const MapTypeEntries* entries = FindMapTypeEntries(mapType);
    if (!entries || !entries->edit)
      return false;
    EditingScope editing(layer, load ? LoadingLayers() : EditingLayers());
    result = entries->edit(load, layer, dataPath);
  }
  if (doc)
    DocumentUi().LayerTreeChanged(doc);
  // The panes follow the map made: the Data and Coordinates Managers show
  // the layer's one selected object again (its map's statistics change with
  // the map), and the Object Manager repaints its rows. A document being
  // read is shown by no pane yet.
  if (!load)
    if (CFrameServices* frame = GetFrameServices()) {
      CDisplayList* list = layer->GetDisplayList();
      if (list && list->GetSelectedCount() == 1)
        frame->UpdatePanesForSelection();
      frame->RepaintObjectList(list);
    }
  return result;
}

bool RebuildMapAfterLoad(PlotLayer* layer, const char* folder)
{
  const MapTypeEntries* entries = FindMapTypeEntries(layer->GetMapType());
  if (!entries || !entries->edit)
    return true;  // kept as read
  return CreateOrEditMapLayer(layer, layer->GetMapType(), true, folder);
}

bool UpdateMapForWorksheetChange(PlotLayer* layer, const void* changedRange)
{
  // The load branch keeps the record as stored; a dialog's own changes are
  // not refreshed behind it.
  if (!layer || IsLoadingMapLayer(layer) || (IsEditingMapLayer(layer) && !g_nonInteractive))
    return false;
  // The data manager lists the row as the worksheet now holds it, whatever
  // the layer's map (a base map's rows too).
  if (CPlotDoc* doc = layer->GetDocument())
    DocumentUi().DataManagerRefreshForLayer(doc, layer->m_pWorksheet, false);
  if (layer->GetMapType() == MAP_BASE)
    return false;
  const MapTypeEntries* entries = FindMapTypeEntries(layer->GetMapType());
  if (!entries || !entries->update)
    return false;
  const bool result = entries->update(layer, changedRange);
  RefreshLayerLegendEntries(layer);
  if (CPlotDoc* doc = layer->GetDocument())
    doc->SetModifiedFlag(true);
  return result;
}

bool EnsureLayerDataLinked(PlotLayer* layer, const char* folder)
{
  if (!layer->m_dataPath[0])
    return true;
  PlotLayerServices& services = GetPlotLayerServices();
  if (!services.linkDataFile)
    return true;
  CUndoSuspendScope suspend;
  // A worksheet read from the file the layer names (the letter case aside,
  // as every data path is compared) is the layer's data already.
  if (layer->GetLinkedWorksheet()) {
    if (!services.linkedDataPath)
      return true;
    char linked[sizeof layer->m_dataPath] = "";
    services.linkedDataPath(layer, linked, static_cast<int>(sizeof linked));
    if (strcasecmp(linked, layer->m_dataPath) == 0)
      return true;
  }
  return services.linkDataFile(layer, DataFileInFolder(layer->m_dataPath, folder).c_str(), layer->m_sheetName,
                               false);
}

std::string DataFileInFolder(const char* stored, const char* folder)
{
  namespace fs = std::filesystem;
  std::string path = stored ? stored : "";
  std::error_code error;
  if (path.empty() || !folder || !*folder || fs::exists(path, error))
    return path;
  // The name after the last separator of either kind: the paths of older
  // documents were written with backslashes.
  const size_t cut = path.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  if (name.empty())
    return path;
  const fs::path candidate = fs::path(folder) / name;
  if (candidate.string().size() < sizeof(PlotLayer::m_dataPath) && fs::is_regular_file(candidate, error))
    return candidate.string();
  return path;
}

void RefreshLayerLegendEntries(PlotLayer* layer)
{
  // The legends are rebuilt from the map types' legend entries by the
  // legend object's own building (the layer's legend and those of other
  // layers that cover it). A layer being read keeps its legend as stored.
  if (!layer || IsLoadingMapLayer(layer))
    return;
  if (const auto rebuild = GetMapTypeRefreshEntries().refreshLayerLegend)
    rebuild(layer);
  else
    RedrawLegendHook(layer);
}

void RefreshDocumentLegendEntries(CPlotDoc* doc)
{
  if (!doc)
    return;
  if (const auto rebuild = GetMapTypeRefreshEntries().refreshDocumentLegends) {
    rebuild(doc);
    return;
  }
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;)
    if (doc->m_layers.GetNextLayer(pos)->m_pLegend) {
      doc->InvalidateViews(nullptr);
      return;
    }
}

void UpdateLayerMapObjects(PlotLayer* layer, bool wasPrism, bool wasCartogram)
{
  if (layer)
    layer->UpdateMapObjects(wasPrism || wasCartogram, wasCartogram ? 1 : 0);
}

bool GetMapTypeObjectExtent(DisplayObject* object, PlotLayer* layer, RECT* out)
{
  RectSetEmpty(out);
  if (!object || !layer)
    return false;
  RECT r;
  if (const MapTypeEntries* entries = FindMapTypeEntries(layer->GetMapType()); entries && entries->symbolRect) {
    RectSetEmpty(&r);
    if (entries->symbolRect(layer, object, &r) && r.left < r.right)
      RectUnion(out, &r);
  }
  if (const auto posted = GetDocDrawHooks().postedObjectExtent) {
    RectSetEmpty(&r);
    if (posted(layer, object, &r) && r.left < r.right)
      RectUnion(out, &r);
  }
  return out->left < out->right;
}
