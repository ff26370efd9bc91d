// Pictures through the import filters, each in one pass straight into a
// display list: a metafile broken apart into map objects (the filter of
// "MF.EMF" or "MF.WMF", handed the picture's stored form), and an image
// file loaded as a bitmap object.
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "data/Import.h"
#include "data/ImportFilterLoader.h"
#include "data/ImportState.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/StatusBar.h"
#include "vazudur2/Gdc.h"
#include "core/Globals.h"
#include "core/Messages.h"

namespace {

// The import state of a one-pass run into the list: objects made by the
// object callback, no options, no worksheet rows, no coordinate systems,
// warnings off, line widths as the filter gives them.
void PrepareOnePass(ImportState& s, CPlotDoc* doc, CDisplayList* list, ImportResult& call)
{
  s.status = IMPORT_RUNNING;
  s.entries.record = CreateImportedObject;
  s.entries.lineStyle = ImportLineStyleCallback;
  s.entries.colour = ImportColorCallback;
  s.entries.linePreview = ImportLinePreviewCallback;
  s.document = doc;
  s.targetList = list;
  s.currentLayer = doc->GetActiveLayer();
  s.badAreaWarningOff = true;
  s.lineWidthsAreMapLengths = false;
  s.options.clear();
  s.fileHasZLevels = false;
  s.cursors = ImportWorksheetCursors();
  s.projection = ImportProjection();
  s.convertCoordinates = false;
  s.limitToExistingMap = false;
  s.georeferencePrepared = false;
  s.georeferenceDiscarded = false;
  s.generatePID = false;
  s.importAttrToWks = false;
  s.importObjToItsOwnLayer = false;
  for (std::string& f : s.fieldNames)
    f.clear();
  s.zLevelSet = false;
  s.layerNamed = false;
  s.layerSearch = nullptr;
  s.haveExistingBounds = false;
  s.created.clear();
  s.call = &call;
  call.filterProgress = s.entries.progress;
  s.entries.progress = ImportProgressCallback;
  s.entries.importCall = &call;
}

void EndOnePass(ImportState& s, ImportFilterContext* host, ImportResult& call)
{
  UnloadImportFilter(host, &s.entries);
  call.gauge = nullptr;
  s.call = nullptr;
  s.created.clear();
  s.targetList = nullptr;
}

// The filter registered for the name, loaded into the import state's
// entry table; false (reported by the loader) when there is none.
bool LoadFilterFor(ImportFilterContext* host, const char* name)
{
  char library[256] = {};
  return FindImportFilterForFile(host, kImportFilterSection, name, library) == 1 &&
         LoadImportFilterDll(host, library, &g_importState.entries);
}

}  // namespace

bool BreakApartMetafile(ImportResult* importCall, HENHMETAFILE handle, bool enhanced, CDisplayList* list,
                        GRECT* pictureFrame)
{
  ImportFilterContext* host = GetImportFilterHost();
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!host || !handle || !list || !doc)
    return false;
  if (!LoadFilterFor(host, enhanced ? "MF.EMF" : "MF.WMF"))
    return false;
  ImportState& s = g_importState;
  ImportResult own;
  ImportResult& call = importCall ? *importCall : own;
  PrepareOnePass(s, doc, list, call);
  std::snprintf(s.fileName, sizeof s.fileName, "%s", enhanced ? "MF.EMF" : "MF.WMF");

  // metafile units one to one onto page units, y reversed
  const GPOINT pageOrigin = doc->m_pageOrigin;
  const GPOINT mapOrigin = doc->m_mapOrigin;
  const GPOINT scale = doc->m_mapToPageScale;
  const WORD frameFlags = doc->m_mapFrame.flags;
  doc->m_mapFrame.flags |= MFF_PLACED;
  const GRECT unit{0, 0, 10, 10};
  const GPOINT scales{static_cast<double>(g_logPerInch), -static_cast<double>(g_logPerInch)};
  const GPOINT origin{0, 0};
  ComputeMapToPageTransform(&unit, nullptr, &scales, &origin, false, true);
  IMARECT recorded{};
  if (pictureFrame && GetEnhMetaFileFrame(handle, &recorded)) {
    // the filter hands the picture's units on as (x, -y)
    auto onPage = [doc](double x, double y) {
      return GPOINT{doc->m_pageOrigin.x + (x - doc->m_mapOrigin.x) * doc->m_mapToPageScale.x,
                    doc->m_pageOrigin.y + (-y - doc->m_mapOrigin.y) * doc->m_mapToPageScale.y};
    };
    const GPOINT a = onPage(recorded.left, recorded.top), b = onPage(recorded.right, recorded.bottom);
    *pictureFrame = GRECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  }

  int result = 0;
  std::vector<BYTE> bytes;
  const UINT size = GetEnhMetaFileBits(handle, 0, nullptr);
  bool haveBytes = false;
  try {
    bytes.resize(size);
    haveBytes = size > 0 && GetEnhMetaFileBits(handle, size, bytes.data()) == size;
  } catch (const std::bad_alloc&) {
    SET_ERRLOC();
    ReportError(5001);
  }
  if (haveBytes) {
    auto gauge = std::make_unique<CStatusGauge>("Breaking apart metafile...", GAUGE_ESC_CANCELS, 100);
    call.gauge = gauge.get();
    VKI_RUN_RECORD run{};
    run.flags = VKI_RUN_METAFILE_MEMORY;
    run.path = "";
    run.entries = &s.entries;
    run.state = &s;
    run.options = "";
    result = s.entries.runMemory ? s.entries.runMemory(host->handle, &run, bytes.data(), bytes.size()) : 0;
    call.gauge = nullptr;
  }
  const bool stored = s.status != IMPORT_STORE_FAILED;
  EndOnePass(s, host, call);
  doc->m_pageOrigin = pageOrigin;
  doc->m_mapOrigin = mapOrigin;
  doc->m_mapToPageScale = scale;
  // the map rectangle was fixed only for the picture's transform
  doc->m_mapFrame.flags = frameFlags;
  return result == VKI_RESULT_OK && stored;
}

bool LoadBitmapFileIntoList(ImportResult* importCall, const char* path, CDisplayList* list)
{
  ImportFilterContext* host = GetImportFilterHost();
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!host || !path || !*path || !list || !doc)
    return false;
  if (!LoadFilterFor(host, path))
    return false;
  ImportState& s = g_importState;
  ImportResult own;
  ImportResult& call = importCall ? *importCall : own;
  PrepareOnePass(s, doc, list, call);
  std::snprintf(s.fileName, sizeof s.fileName, "%s", path);
  auto gauge = std::make_unique<CStatusGauge>("Loading bitmap file...", GAUGE_ESC_CANCELS, 100);
  call.gauge = gauge.get();
  VKI_RUN_RECORD run{};
  run.flags = VKI_RUN_IMAGE_LOAD;
  run.path = s.fileName;
  run.entries = &s.entries;
  run.state = &s;
  run.options = "";
  const int result = s.entries.run ? s.entries.run(host->handle, &run) : 0;
  const bool stored = s.status != IMPORT_STORE_FAILED;
  EndOnePass(s, host, call);
  if (result == VKI_RESULT_WRONG_FORMAT) {
    SET_ERRLOC();
    ReportError(5101, path);
  }
  return result == VKI_RESULT_OK && stored;
}
