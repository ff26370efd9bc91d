#include "document/LayerRecords.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>

#include "afx/Archive.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "base/MD5.h"
#include "base/Undo.h"
#include "geom/Rect.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/LegendAppearance.h"
#include "document/LegendFromObject.h"
#include "document/LoadContext.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Legend.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "thematic/MapTypeData.h"
#include "thematic/PostSettings.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "thematic/ThematicFile.h"

namespace {

constexpr WORD kLayerListOpen = 0xABCD;
constexpr WORD kLayerListClose = 0xABCE;
// The pin record's locating method that finds the pins through a location
// file (the layer's auxiliary worksheet).
constexpr int kPinsFromLocationFile = 3;

// State of one layer list read: the legend layer identifiers of each layer
// read, kept raw until the list can resolve them.
struct LayerListReadState {
  std::unordered_map<PlotLayer*, std::vector<DWORD>> legendIds;
};
LayerListReadState* g_pListRead = nullptr;
PendingInsetRefs* g_pInsetRefs = nullptr;

// The stream of the record being read or written (a record used on its own
// is its own stream).
struct StreamContext {
  CObjectStreamContext local;
  CObjectStreamContext* ctx;
  CObjectStreamScope scope;
  StreamContext() : ctx(GetObjectStreamContext() ? GetObjectStreamContext() : &local), scope(ctx) {}
};

[[noreturn]] void ThrowBadIndex(CArchive& ar)
{
  CString name = ar.GetFile() ? ar.GetFile()->GetFilePath() : CString();
  AfxThrowArchiveException(CArchiveException::badIndex, name.IsEmpty() ? nullptr : name.c_str());
}

bool FileExists(const char* path)
{
  struct stat st;
  return path && path[0] && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// The folder part of a path (with its separator), empty when there is none.
std::string FolderOf(const char* path)
{
  std::string p = path ? path : "";
  size_t slash = p.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// The digest written for a layer: the data file's when the layer has a data
// path, is a thematic map and the file is there; otherwise empty.
CString DigestForSave(const PlotLayer& layer)
{
  if (!layer.m_dataPath[0] || layer.m_mapType == MAP_BASE || !FileExists(layer.m_dataPath))
    return CString();
  try {
    return CString(GetFileMD5(layer.m_dataPath).c_str());
  } catch (CException* e) {
    e->Delete();
    return CString();
  }
}

void WriteLayer(CArchive& ar, PlotLayer& layer, CObjectStreamContext& ctx)
{
  if (!layer.m_pDisplayList)
    ThrowInternalErrorAt("PlotLayer", __LINE__);
  LayerRecordHooks& hooks = GetLayerRecordHooks();
  if (hooks.prepareForSave)
    hooks.prepareForSave(&layer);
  // The auxiliary data file is kept only by a pin map whose pins are located
  // through it.
  const auto* pins =
      layer.m_mapType == MAP_PIN ? dynamic_cast<const PinMapData*>(layer.m_pMapTypeData) : nullptr;
  if (!layer.m_pAuxWorksheet || !pins || pins->locMethod != kPinsFromLocationFile) {
    layer.m_auxDataPath = "";
    layer.m_auxSheetName = "";
  }
  // The digest is that of the data file as it is now; the layer keeps it.
  layer.m_dataFileDigest = DigestForSave(layer);

  ar << ctx.Id(layer.m_pOwner) << layer.m_mapType;
  WriteArchiveString(ar, layer.m_name);
  ar << layer.m_flags << static_cast<int>(layer.m_extent.left) << static_cast<int>(layer.m_extent.top)
     << static_cast<int>(layer.m_extent.right) << static_cast<int>(layer.m_extent.bottom);
  ar << layer.m_valueMin << layer.m_valueMax;
  SerializeMapTypeData(ar, layer.m_pMapTypeData, layer.m_mapType);
  SerializePostSettings(ar, layer.PostSettingsSlot());
  WORD n = layer.m_nDataColumns > kMaxDataColumns ? static_cast<WORD>(kMaxDataColumns)
                                                  : layer.m_nDataColumns;
  ar << n;
  for (int i = 0; i < n; ++i)
    ar << layer.m_dataColumns[i];
  ar << static_cast<int>(layer.m_idColumn);
  for (int32_t w : layer.m_linkWords)
    ar << static_cast<int>(w);
  WriteArchiveString(ar, layer.m_auxDataPath);
  WriteArchiveString(ar, layer.m_auxSheetName);
  ArchiveWriteShortString(ar, layer.m_dataPath);
  ArchiveWriteShortString(ar, layer.m_sheetName);
  ctx.layerName = layer.GetName().str();
  layer.m_pDisplayList->SerializeObjects(ar, false);
  ctx.layerName.clear();
  layer.m_legendProps.Write(ar);
  ar << static_cast<int>(layer.m_legendLayers.size());
  for (PlotLayer* legendLayer : layer.m_legendLayers)
    ar << ctx.Id(legendLayer);
  layer.m_boundaryFiles.Serialize(ar);
  WriteArchiveString(ar, layer.m_dataFileDigest);
}

// The legend objects read with the display list: the first becomes the
// layer's legend; a second one, or any in a base map, is dropped.
void AdoptLegendObject(PlotLayer& layer)
{
  CDisplayList* list = layer.m_pDisplayList;
  std::vector<DisplayObject*> extra;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* obj = list->GetNextObject(pos);
    if (obj->m_kind != DOK_LEGEND)
      continue;
    if (layer.m_pLegend || layer.m_mapType == MAP_BASE)
      extra.push_back(obj);
    else
      layer.m_pLegend = obj;
  }
  if (extra.empty())
    return;
  CUndoSuspendScope suspend;
  for (DisplayObject* obj : extra)
    DeleteDisplayObject(obj);
  if (!g_nonInteractive) {
    SET_ERRLOC();
    ReportError(5281);
  }
}

void ReadLayer(CArchive& ar, PlotLayer& layer, CObjectStreamContext& ctx)
{
  if (!layer.m_pDisplayList)
    ThrowInternalErrorAt("PlotLayer", __LINE__);
  const int version = ctx.fileVersion;

  DWORD owner = 0;
  WORD mapType = 0;
  WORD flags = 0;
  ar >> owner >> mapType;
  ReadArchiveString(ar, layer.m_name);
  ar >> flags;
  layer.m_mapType = mapType;
  layer.m_flags = static_cast<WORD>((flags & ~PLF_THEME_OF_HIDDEN) |
                                    (g_showThemeOfHiddenObj ? PLF_THEME_OF_HIDDEN : 0));

  int l = 0, t = 0, r = 0, b = 0;
  ar >> l >> t >> r >> b;
  layer.m_extent = RECT{l, t, r, b};
  if (r > l && b > t)
    ctx.ScaleIntRect(&layer.m_extent);

  if (version >= 257) {
    ar >> layer.m_valueMin >> layer.m_valueMax;
  } else {
    layer.m_valueMin = 0.0;
    layer.m_valueMax = 0.0;
  }

  DestroyMapTypeData(layer.m_pMapTypeData);
  layer.m_pMapTypeData = nullptr;
  layer.m_pMapTypeData = SerializeMapTypeData(ar, nullptr, mapType);
  SerializePostSettings(ar, layer.PostSettingsSlot());

  WORD n = 0;
  ar >> n;
  // A layer holds at most 20 data columns: more is a damaged record.
  if (n > kMaxDataColumns)
    ThrowBadIndex(ar);
  layer.m_nDataColumns = n;
  std::memset(layer.m_dataColumns, 0, sizeof layer.m_dataColumns);
  for (int i = 0; i < n; ++i)
    ar >> layer.m_dataColumns[i];
  int idColumn = 0;
  ar >> idColumn;
  layer.m_idColumn = idColumn;
  for (int32_t& w : layer.m_linkWords) {
    int v = 0;
    ar >> v;
    w = v;
  }
  if (version >= 603) {
    ReadArchiveString(ar, layer.m_auxDataPath);
    ReadArchiveString(ar, layer.m_auxSheetName);
  } else {
    layer.m_auxDataPath.Empty();
    layer.m_auxSheetName.Empty();
  }
  ArchiveReadShortString(ar, layer.m_dataPath, kDataPathSize);
  ArchiveReadShortString(ar, layer.m_sheetName, kSheetNameSize);

  layer.m_pLegend = nullptr;
  ctx.layerName = layer.GetName().str();
  layer.m_pDisplayList->SerializeObjects(ar, false);
  ctx.layerName.clear();
  layer.m_pDisplayList->SetOwner(DLO_LAYER, &layer);
  AdoptLegendObject(layer);

  layer.m_legendLayers.clear();
  if (version >= 500) {
    layer.m_legendProps.Read(ar, version);
    std::vector<DWORD> ids = ReadLayerIdList(ar);
    if (g_pListRead)
      g_pListRead->legendIds[&layer] = std::move(ids);
    layer.m_boundaryFiles.Serialize(ar);
  } else if (layer.m_pLegend) {
    // Before 500 a legend showed its own layer only, and the layer kept no
    // settings of its own: they come from the legend, whose flags take the
    // meaning they have since.
    if (auto* legend = dynamic_cast<DL_Legend*>(layer.m_pLegend)) {
      legend->m_legendFlags |= LEG_VERT_VARS;
      if (layer.m_mapType == MAP_PIE || layer.m_mapType == MAP_BAR || layer.m_mapType == MAP_SYMBOL)
        legend->m_legendFlags &= static_cast<WORD>(~LEG_VERT_SAMPLES);
      else
        legend->m_legendFlags |= LEG_VERT_SAMPLES;
      GetLegendPropsFromLegend(&layer, legend, layer.m_legendProps);
    }
    layer.m_legendLayers.push_back(&layer);
  }
  if (version >= 703)
    ReadArchiveString(ar, layer.m_dataFileDigest);
  else
    layer.m_dataFileDigest.Empty();

  std::free(layer.m_hLookupTable);
  layer.m_hLookupTable = nullptr;
  layer.m_pWorksheet = nullptr;
  layer.m_pAuxWorksheet = nullptr;
  layer.m_dbConnection[0] = layer.m_dbConnection[1] = 0;
}

// Turns a thematic layer whose map could not be rebuilt into a base map
// that keeps its objects.
void DropThematicMap(PlotLayer& layer)
{
  CUndoSuspendScope suspend;
  DestroyMapTypeData(layer.m_pMapTypeData);
  layer.m_pMapTypeData = nullptr;
  if (layer.m_pLegend) {
    DisplayObject* legend = layer.m_pLegend;
    layer.m_pLegend = nullptr;
    DeleteDisplayObject(legend);
  }
  layer.m_mapType = MAP_BASE;
}

void DropPostSettings(PlotLayer& layer)
{
  DestroyPostSettings(*layer.PostSettingsSlot());
  *layer.PostSettingsSlot() = nullptr;
}

// A layer as an archive object: the class tag ("PlotLayer", schema 1, or a
// reference to the class written before), the layer entered in the
// archive's object table, then its record, as the archive writes objects.
void WriteLayerObject(CArchive& ar, PlotLayer& layer, CObjectStreamContext& ctx)
{
  ar.WriteClass(RUNTIME_CLASS(PlotLayer));
  ar.MapObject(&layer);
  WriteLayer(ar, layer, ctx);
}

// Every layer of a list is a new object of class PlotLayer: a null object
// or a reference to an object read before is a damaged file.
PlotLayer* ReadLayerObject(CArchive& ar, CObjectStreamContext& ctx)
{
  UINT schema = 0;
  DWORD objectTag = 0;
  CRuntimeClass* cls = ar.ReadClass(RUNTIME_CLASS(PlotLayer), &schema, &objectTag);
  if (!cls)
    ThrowBadIndex(ar);
  if (cls != RUNTIME_CLASS(PlotLayer))
    AfxThrowArchiveException(CArchiveException::badClass);
  auto* layer = new PlotLayer;
  try {
    ar.MapObject(layer);
    ReadLayer(ar, *layer, ctx);
  } catch (...) {
    delete layer;
    throw;
  }
  return layer;
}

void WriteList(CArchive& ar, CLayerList& list, CObjectStreamContext& ctx)
{
  ArchiveGuardWord(ar, kLayerListOpen);
  ar.MapObject(&list);
  ar << ctx.Id(list.GetDocument()) << ctx.Id(list.GetActiveLayer())
     << ctx.Id(list.GetGraticuleLayer());
  ar.WriteCount(static_cast<std::uint64_t>(list.GetCount()));
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    PlotLayer* layer = list.GetNextLayer(pos);
    WriteLayerObject(ar, *layer, ctx);
    ar << ctx.Id(layer);
  }
  ArchiveGuardWord(ar, kLayerListClose);
}

void ReadList(CArchive& ar, CLayerList& list, CObjectStreamContext& ctx)
{
  ArchiveGuardWord(ar, kLayerListOpen);
  ar.MapObject(&list);
  DWORD docId = 0, activeId = 0, graticuleId = 0;
  ar >> docId >> activeId >> graticuleId;

  // One mark per inset reference, so that a reference changes at most once.
  std::vector<std::vector<bool>> marked;
  CPlotDoc* doc = list.GetDocument();
  if (g_pInsetRefs && doc) {
    for (size_t i = 0; i < g_pInsetRefs->ids.size() && i < doc->m_insets.insets.size(); ++i)
      marked.emplace_back(g_pInsetRefs->ids[i].size(), false);
  }

  LayerListReadState state;
  LayerListReadState* previous = g_pListRead;
  g_pListRead = &state;
  std::vector<std::pair<DWORD, PlotLayer*>> table;
  PlotLayer* active = nullptr;
  PlotLayer* graticule = nullptr;
  const int freedBefore = ctx.freedLabels;
  try {
    DWORD count = ar.ReadCount();
    for (DWORD i = 0; i < count; ++i) {
      PlotLayer* layer = ReadLayerObject(ar, ctx);
      list.InsertLayer(nullptr, layer);
      DWORD id = 0;
      ar >> id;
      table.emplace_back(id, layer);
      if (!active && id == activeId)
        active = layer;
      if (!graticule && id == graticuleId)
        graticule = layer;
      for (size_t k = 0; k < marked.size(); ++k) {
        const std::vector<DWORD>& ids = g_pInsetRefs->ids[k];
        std::vector<PlotLayer*>& refs = doc->m_insets.insets[k].layers;
        for (size_t j = 0; j < ids.size() && j < refs.size(); ++j)
          if (!marked[k][j] && ids[j] == id) {
            refs[j] = layer;
            marked[k][j] = true;
          }
      }
    }
  } catch (...) {
    g_pListRead = previous;
    throw;
  }
  g_pListRead = previous;
  // labels no object claimed are texts now: the Object Manager lists them
  if (ctx.freedLabels > freedBefore && doc)
    DocumentUi().ObjectManagerRefresh(doc);

  // A document always has a layer and an active layer: a file without
  // layers gets a new empty one, and an active layer that matched nothing
  // (0 included) becomes the last layer read.
  if (list.IsEmpty()) {
    auto* layer = new PlotLayer;
    list.InsertLayer(nullptr, layer);
  }
  if (!active)
    active = list.GetLastLayer();
  list.SetActiveLayer(active);
  list.SetGraticuleLayerRef(graticule);

  // Legend layers: the first layer stored under each identifier; entries
  // that match no layer of the file are dropped.
  for (auto& [layer, ids] : state.legendIds) {
    layer->m_legendLayers.clear();
    for (DWORD id : ids)
      for (auto& [storedId, candidate] : table)
        if (storedId == id && id != 0) {
          layer->m_legendLayers.push_back(candidate);
          break;
        }
  }

  std::string folder = FolderOf(doc ? doc->m_path.c_str() : nullptr);
  LayerRecordHooks& hooks = GetLayerRecordHooks();
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    PlotLayer* layer = list.GetNextLayer(pos);
    ActiveLayerScope scope(&list, layer);
    if (layer->m_mapType != MAP_BASE && hooks.rebuildMap &&
        !hooks.rebuildMap(layer, folder.c_str()))
      DropThematicMap(*layer);
    if (*layer->PostSettingsSlot() && hooks.relinkPostedData &&
        !hooks.relinkPostedData(layer, folder.c_str()))
      DropPostSettings(*layer);
  }

  ArchiveGuardWord(ar, kLayerListClose);
}

}  // namespace

LayerRecordHooks& GetLayerRecordHooks()
{
  static LayerRecordHooks hooks;
  return hooks;
}

void SetPendingInsetRefs(PendingInsetRefs* refs) { g_pInsetRefs = refs; }

std::vector<DWORD> ReadLayerIdList(CArchive& ar)
{
  int m = 0;
  ar >> m;
  if (m < 0)
    ThrowBadIndex(ar);
  std::vector<DWORD> ids;
  for (int i = 0; i < m; ++i) {
    DWORD id = 0;
    ar >> id;
    ids.push_back(id);
  }
  return ids;
}

void SerializeLayerRecord(CArchive& ar, PlotLayer& layer)
{
  StreamContext stream;
  if (ar.IsStoring())
    WriteLayer(ar, layer, *stream.ctx);
  else
    ReadLayer(ar, layer, *stream.ctx);
}

void SerializeLayerList(CArchive& ar, CLayerList& list)
{
  StreamContext stream;
  if (ar.IsStoring())
    WriteList(ar, list, *stream.ctx);
  else
    ReadList(ar, list, *stream.ctx);
}
