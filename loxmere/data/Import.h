// The import road: files enter a layer of a map document through the
// import filters. ImportBoundaryFile (with the file dialog) and
// ImportFilesIntoLayer (with a file list) run each file through its filter:
// the header step (options, coordinate system), the extent pass, the fit of
// the map to the page and the object pass that turns every record into a
// display object of the layer.
//
// The fit of a map rectangle onto the page (ComputeMapToPageTransform) and
// the map-to-page conversion of points work on the current document.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geom/Rect.h"
#include "projection/Projection.h"
#include "win/types.h"

class CPlotDoc;
class PlotLayer;
class CMapApp;
struct ImportFilterContext;

// --- Filter host ---------------------------------------------------------------
// Start-up: creates the filter host; message 5052 when it cannot be made
// (unless the caller reports it).
bool InitImportLibrary(bool report = true);
// Shutdown: frees the filter host; true.
bool ReleaseImportFilterInstance();
ImportFilterContext* GetImportFilterHost();

// --- The import road -------------------------------------------------------------
// haveList: fileList is the list (one path, or a folder, NUL, names each
// followed by NUL, a second NUL); else the file dialog asks. 1 imported,
// 0 failed, -1 cancelled (or too many files chosen), 4 out of memory.
int ImportBoundaryFile(PlotLayer* layer, const char* fileList, const char* options, bool haveList);
int ImportFilesIntoLayer(PlotLayer* layer, const char* fileList, const char* options, bool append);
// Files of the list that no filter reads: a street file (".str") goes to
// the street map of the active layer (true when it was built). Without the
// hook street files fail.
struct ImportFileKindHooks {
  bool (*importStreetFile)(const char* path, bool append, bool specifyOptions) = nullptr;
};
ImportFileKindHooks& GetImportFileKindHooks();
// For the map wizard: the import, then the document's views are redrawn.
bool ImportAndZoom(PlotLayer* layer, const char* fileName);

// The map wizard's choice of a boundary file without importing it: the
// import dialog titled "Select Boundary File"; the chosen path into buffer
// (256 characters). True when one was chosen.
bool SelectBoundaryFile(char* buffer);

// Before a thematic map is made on a layer: boundaries must be there (else
// they are imported through the dialog) and data linked (else a data file
// is asked for). 1 ready; 0 the import failed or no data was linked; -1 the
// dialog was cancelled or no suitable boundaries are there (message 5097).
// The siblings require areas or curves.
int PrepareLayerForThematicMap(PlotLayer* layer);
// Whether the layer holds what a map needs: need 0 areas, curves or points,
// 1 areas, 2 curves.
bool LayerHasSuitableObjects(PlotLayer* layer, int need);
int PrepareLayerForAreaMap(PlotLayer* layer);
int PrepareLayerForCurveMap(PlotLayer* layer);
// What the worksheet side answers for a layer: whether it has linked data,
// and the data-file question (true when a file was linked). Without hooks a
// layer has data when a worksheet is linked, and no file can be asked for.
struct ThematicDataHooks {
  bool (*hasLinkedData)(PlotLayer* layer) = nullptr;
  bool (*openLayerDataFile)(PlotLayer* layer) = nullptr;
};
ThematicDataHooks& GetThematicDataHooks();

// The command "&Import..." (1000) on the current document: one undo step
// "Import", kept only when the import gave 1.
int RunImportCommand();

// The program-wide flags of the import dialog, loaded from the settings
// "fiAppend", "fiOptions", "fiScaleMap".
struct ImportFlags {
  bool append = false;
  bool specifyOptions = false;
  bool scaleMap = false;
};
ImportFlags& GetImportFlags();
void LoadImportFlags();
void StoreImportFlags();

// One image file read through its import filter into the bitmap (the
// image run of the filter; the first image record is taken). False, with
// the bitmap unchanged, when no filter gives an image (a damaged file is
// reported).
class VKBitmap;
bool LoadImageFileThroughFilter(const char* path, VKBitmap* out);

// Pictures in one pass into a display list of the current document (the
// call's gauge and progress kept in importCall; null: a call of its own).
// A metafile broken apart into map objects by the filter of "MF.EMF"
// (enhanced) or "MF.WMF": the picture's units one to one onto page units,
// y reversed; the document's transform and map frame are left as they
// were. An image file as a bitmap object through the filter of its
// extension. True when the filter ran through and every object was made.
struct ImportResult;
class CDisplayList;
// The picture's own frame, in the page units its objects get, into
// *pictureFrame when asked (left below right, top below bottom).
struct GRECT;
bool BreakApartMetafile(ImportResult* importCall, HENHMETAFILE handle, bool enhanced, CDisplayList* list,
                        GRECT* pictureFrame = nullptr);
bool LoadBitmapFileIntoList(ImportResult* importCall, const char* path, CDisplayList* list);

// --- Options ---------------------------------------------------------------------
// The option value rule: the name as a keyword of the text (without case),
// then blanks, "=", blanks and a decimal integer. False: absent.
bool FindImportOption(const char* optionText, const char* name, int* value);
bool GetImportScaleMapOption(const char* optionText, int* value);

// What the "Import Options" sheet is asked for one file, and what it
// gives back. The sheet is shown only with the specify-options flag on and
// outside automation.
struct ImportOptionsRequest {
  const char* fileName = nullptr;
  bool idPage = false;
  bool projectionPage = false;
  bool limitAvailable = false;
  bool imageFile = false;
  bool zLevels = false;
  std::vector<std::string>* attributeNames = nullptr;
  // in and out
  std::string fields[5];  // primary, secondary, attribute 1, attribute 2, hyperlink
  bool generatePID = false;
  bool importAttrToWks = false;
  bool importObjToItsOwnLayer = true;
  bool limitToExistingMap = false;
  // the projection page: the file's projection (the last one chosen at
  // first), whether the datum is converted and the input units
  CProjection projection;
  bool applyDatum = false;
  int inputUnits = 14;
};
// Returns false for Cancel. Without a sheet installed the file goes on with
// the choices as they are.
using ImportOptionsSheet = std::function<bool(ImportOptionsRequest& request)>;
void SetImportOptionsSheet(ImportOptionsSheet sheet);

// --- Map to page ------------------------------------------------------------------
// mapRect: left, top, right, bottom (y up). pageRect, scales (map units per
// inch, x and y) and pageOrigin may be null. False only after message 5030.
bool ComputeMapToPageTransform(const GRECT* mapRect, const GRECT* pageRect, const GPOINT* scales,
                               const GPOINT* pageOrigin, bool latLon, bool keepAspect);
void MapToPagePoints(const GPOINT* source, GPOINT* destination, int count);
// The page rectangle (y down) a map rectangle covers under the transform, at
// least one unit wide and high.
GRECT MapRectPageImage(const GRECT& mapRect);
// Points whose x or y is DBL_MAX are copied unchanged.
void MapToPagePointsKeepBreaks(const GPOINT* source, GPOINT* destination, int count);
// The document-file hook: the transform of old files fitted from the map
// frame's rectangles.
void ComputeMapToPageForDocument(CPlotDoc* doc);

// --- Object Manager -----------------------------------------------------------------
// Holds the Object Manager pane's updates while many objects change; the
// last lock to go gives one refresh through the hook, unless every lock
// taken meanwhile was taken without one (a document being read: its reader
// updates the pane itself once the document is whole).
class ObjectManagerUpdateLock {
 public:
  explicit ObjectManagerUpdateLock(bool refreshAfter = true);
  ~ObjectManagerUpdateLock();
  ObjectManagerUpdateLock(const ObjectManagerUpdateLock&) = delete;
  ObjectManagerUpdateLock& operator=(const ObjectManagerUpdateLock&) = delete;
  static bool IsHeld();
  static void SetRefreshHook(void (*hook)());
};

// --- Wiring --------------------------------------------------------------------------
// Installs the import road into the program: the start-up and shutdown
// steps of the filter host, the application's boundary-import entry, the
// command 1000 and the document file's transform hook.
void InstallBoundaryImport(CMapApp& app);
