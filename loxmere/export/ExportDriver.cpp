/*
 * Turns a map document, or a bare triangle mesh, into an export file by replaying its drawing into
 * an export device. ExportMapToFile picks the format from the path, has PrepareMapExport fill the
 * data record and open the device, declares the attribute fields, draws the visible layers in list
 * order and closes the device to write the file. The ExportJob travels in the record as pJob, so
 * ExportProgressCallback can show progress and note a cancel there and in the document. The g_exp
 * settings outlive an export and become the next one's starting values.
 */
#include "export/ExportDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "app/AppPalette.h"
#include "app/AppCommands.h"
#include "base/Units.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "data/Import.h"
#include "document/LayerDraw.h"
#include "document/PageCoordinates.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "export/ExportOptionsDlg.h"
#include "link/MapVariables.h"
#include "link/QueryDialog.h"
#include "link/WorksheetCells.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/ExportAttributes.h"
#include "vkwks/WksEngine.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"
#include "mapview/StatusBar.h"
#include "shell/MapApp.h"
#include "vazudur2/Gdi.h"
#include "view/DrawingContexts.h"
#include "win/files.h"
#include "zoride/zoride.h"

// With conversion on, 3 sends the corners out as longitude and latitude; another value is handed
// to MetresToCoordUnit as the unit. ApplyOutputUnitRule adjusts it for the map at hand before each
// export.
int g_expOutputCoordUnits = 3;
bool g_expBasicAttr = false;
bool g_expExtendedAttr = false;
bool g_expWksData = false;

namespace {
bool HasProjection(const CPlotDoc* doc) { return doc && !doc->m_mapFrame.coordSystem.IsNone(); }

// Cuts after the last slash of either kind, so "maps/a\out.dxf" gives "out.dxf"; a path without
// one is returned whole and null gives an empty name.
std::string FileNamePart(const char* path)
{
  std::string p = path ? path : "";
  const size_t s = p.find_last_of("/\\");
  return s == std::string::npos ? p : p.substr(s + 1);
}

// Type 2 marks a numeric field and 0 a text one. The name is cut to what szName holds, and later
// lookups compare against that stored form.
IMAATTRIBFIELD Field(const char* name, int type)
{
  IMAATTRIBFIELD f{};
  std::snprintf(f.szName, sizeof f.szName, "%s", name);
  f.nType = type;
  f.nWidth = 256;
  return f;
}

// Given to the device at Open with the document as its argument, so a cancel recorded by
// ExportProgressCallback is seen from inside the device as well.
bool ProgressProc(CProgressGDC*, void* argument) { return ExportCancelCallback(argument); }
}  // namespace

// The result becomes the m_mode of the options dialog; -1 means the format shows no dialog. Codes
// 117 and 140 have something to ask only when the map has a projection.
int ExportOptionsMode(int code, bool hasProjection)
{
  switch (code) {
    case 137: case 142: case 143: case 145: return 2;
    case 139: case 141: return 1;
    case 117: case 140: return hasProjection ? 0 : -1;
    default: return -1;
  }
}

// Keeps 3 for maps without a projection and moves projected ones off it. The change is made to the
// stored setting: a chosen 5 becomes 3 on an unprojected map and then 4, not 5, on the next
// projected one.
void ApplyOutputUnitRule(bool hasProjection)
{
  if (!hasProjection)
    g_expOutputCoordUnits = 3;
  else if (g_expOutputCoordUnits == 3)
    g_expOutputCoordUnits = 4;
}

// Converts page units to pixels by way of inches: 8000 by 4000 units at 1000 per inch and 100 dpi
// give 800 by 400. Neither side may exceed 32767, and the other side shrinks by the same ratio to
// keep the shape, so 65534 by 1000 becomes 32767 by 500. A side is at least 1 pixel, even for a
// flat extent.
void GeoBitmapSize(const RECT& e, int dpiX, int dpiY, int* width, int* height)
{
  const double L = g_logPerInch > 0 ? g_logPerInch : 1000;
  double w = std::round(std::fabs(double(e.right) - e.left) / L * dpiX);
  double h = std::round(std::fabs(double(e.bottom) - e.top) / L * dpiY);
  if (w > 32767 || h > 32767) {
    const double ratio = 32767.0 / std::max(w, h);
    if (w >= h) {
      h = std::round(h * ratio);
      w = 32767;
    } else {
      w = std::round(w * ratio);
      h = 32767;
    }
  }
  *width = static_cast<int>(std::max(1.0, w));
  *height = static_cast<int>(std::max(1.0, h));
}

// Starts from the screen's resolution and lets the map's ini file replace each axis on its own. A
// missing, zero or negative entry leaves that axis alone; fractions are rounded, so "299.6" gives
// 300.
void GeoBitmapResolution(const char* mapIni, int* dpiX, int* dpiY)
{
  *dpiX = g_screenDpiX;
  *dpiY = g_screenDpiY;
  if (!mapIni || !*mapIni)
    return;
  char text[64];
  GetPrivateProfileStringA("Options,VKOBIT", "HDPI", "0", text, sizeof text, mapIni);
  const long h = std::lround(std::atof(text));
  GetPrivateProfileStringA("Options,VKOBIT", "VDPI", "0", text, sizeof text, mapIni);
  const long v = std::lround(std::atof(text));
  if (h > 0)
    *dpiX = static_cast<int>(h);
  if (v > 0)
    *dpiY = static_cast<int>(v);
}

namespace {

// One of a layer's data fields: a column of its linked worksheet, named by
// its heading (the text of the first used row when that row holds no
// number) or else "Data n: " with its place among the fields, numeric unless
// the column holds text.
struct LayerDataColumn {
  int column = 0;
  std::string name;
  bool numeric = false;
};

// True only when the cell holds a number; a missing sheet or an engine without wksGetCell counts
// as no number. Use *out only after a true result.
bool CellNumber(HWND sheet, int row, int column, double* out)
{
  return sheet && g_wks.engine.wksGetCell && g_wks.engine.wksGetCell(sheet, row, column, out, sizeof *out) == WKS_NUMBER;
}

// With worksheet data every column but the ID column, else the columns the
// layer's map type uses.
std::vector<LayerDataColumn> LayerDataColumns(PlotLayer* layer, bool worksheet)
{
  // BuildExportAttributeFields and CollectLayerDataValues both come through here and match columns
  // by name, so they must pass the same worksheet flag for one export.
  std::vector<LayerDataColumn> out;
  LXWksDoc* ws = layer ? layer->GetLinkedWorksheet() : nullptr;
  int fr, fc, lr, lc;
  if (!ws || !GetUsedExtent(ws, &fr, &fc, &lr, &lc))
    return out;
  std::vector<int> columns;
  if (worksheet) {
    for (int c = fc; c <= lc; ++c)
      if (c != layer->m_idColumn)
        columns.push_back(c);
  } else {
    // The count is capped at the size of the column array, and a column that serves the map type
    // twice is listed once.
    for (int i = 0; i < std::min<int>(layer->m_nDataColumns, kMaxDataColumns); ++i) {
      const int c = layer->m_dataColumns[i];
      if (c != layer->m_idColumn && std::find(columns.begin(), columns.end(), c) == columns.end())
        columns.push_back(c);
    }
  }
  // The first used row is a heading only if none of its cells holds a number; otherwise it is
  // already data and the scan below includes it.
  const bool header = RowHasNoNumbers(ws, fr, fc, lc);
  const int firstData = header ? fr + 1 : fr;
  for (int c : columns) {
    LayerDataColumn column;
    column.column = c;
    char cell[256] = "";
    if (header && g_wks.engine.wksGetCell(SheetOf(ws), fr, c, cell, sizeof cell) == WKS_TEXT) {
      cell[sizeof cell - 1] = 0;
      column.name = cell;
    }
    // The number is the place in the result, not the worksheet column: when the first column is
    // headed "Name" and the second heading is blank, the second is called "Data 2: ".
    if (column.name.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "Data %d: ", static_cast<int>(out.size()) + 1);
      column.name = name;
    }
    // numeric unless the column holds text in any of its rows
    column.numeric = true;
    // Stops at the first text cell. Blank cells do not count against the column, and one with no
    // data rows stays numeric.
    for (int r = firstData; r <= lr && column.numeric; ++r)
      column.numeric = g_wks.engine.wksGetCellType(SheetOf(ws), r, c) != WKS_TEXT;
    out.push_back(column);
  }
  return out;
}

// The layer's data values of its objects for the fields declared: the cell
// of the object's row (found by its primary ID) in each column; numbers of
// numeric fields written in full.
void CollectLayerDataValues(PlotLayer* layer, bool worksheet, bool numeric,
                            const std::vector<IMAATTRIBFIELD>& declared, ExportDataValues* values)
{
  *values = ExportDataValues{};
  LXWksDoc* ws = layer ? layer->GetLinkedWorksheet() : nullptr;
  CDisplayList* list = layer ? layer->GetDisplayList() : nullptr;
  int fr, fc, lr, lc;
  if (!ws || !list || !GetUsedExtent(ws, &fr, &fc, &lr, &lc))
    return;
  std::vector<LayerDataColumn> columns = LayerDataColumns(layer, worksheet);
  // the names the field list holds (a name two layers share is declared once)
  std::erase_if(columns, [&](const LayerDataColumn& c) {
    return std::none_of(declared.begin(), declared.end(),
                        [&](const IMAATTRIBFIELD& f) { return c.name == f.szName; });
  });
  if (columns.empty())
    return;
  // Names and types are filled in the same column order as the texts of each object below, so the
  // three lists are matched by position.
  for (const LayerDataColumn& c : columns) {
    values->names.push_back(c.name);
    values->types.push_back(numeric && c.numeric ? 2 : 0);
  }
  HWND sheet = SheetOf(ws);
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // An object whose ID is not found in the worksheet gets no entry at all, rather than a row of
    // empty texts.
    const int row = o ? FindWorksheetRowOfObject(o, ws, layer->m_idColumn, fr, lr) : -1;
    if (row < 0)
      continue;
    std::vector<std::string>& texts = values->rows[o];
    for (const LayerDataColumn& c : columns) {
      char text[300] = "";
      double v;
      // Fifteen significant digits keep the value from being rounded to the way the cell displays
      // it. A cell without a number, such as a blank one in a numeric column, falls back to its
      // displayed text.
      if (c.numeric && CellNumber(sheet, row, c.column, &v))
        std::snprintf(text, sizeof text, "%.15g", v);
      else
        g_wks.engine.wksGetCellText(sheet, row, c.column, text, 256);
      texts.push_back(text);
    }
  }
}

}  // namespace

// Declares the fields in a fixed order: the ID fields, the measures, the data columns of the
// visible layers, then the layer name. Only "Primary" is unconditional. The caller passes the
// result both to the device and to CollectLayerDataValues, which drops columns not declared here.
std::vector<IMAATTRIBFIELD> BuildExportAttributeFields(CPlotDoc* doc, bool activeOnly, bool numeric, int caps,
                                                       bool basic, bool extended, bool worksheet)
{
  std::vector<IMAATTRIBFIELD> out;
  out.push_back(Field("Primary", 0));
  if (basic)
    for (const char* n : {"Secondary", "ID3", "ID4", "Hyperlink", "LinkDesc"})
      out.push_back(Field(n, 0));
  if (extended) {
    out.push_back(Field("Object", 0));
    out.push_back(Field("Vertices", 2));
    // The unit is part of the field name, and ExportMapToFile later finds these two fields by the
    // prefixes "Length(" and "Area(". Changing the wording here means changing it there.
    const bool referenced = HasProjection(doc);
    char name[200];
    std::snprintf(name, sizeof name, "Length(%s)", GetLinearUnitName(referenced, doc ? doc->m_distUnits : 1));
    out.push_back(Field(name, 2));
    std::snprintf(name, sizeof name, "Area(%s)", GetAreaUnitName(referenced, doc ? doc->m_areaUnits : 1));
    out.push_back(Field(name, 2));
    out.push_back(Field("Subpolygons", 2));
  }
  int layers = 0;
  if (doc)
    for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
      PlotLayer* layer = doc->m_layers.GetNextLayer(pos);
      // Counted before the visibility test, so hidden layers also help decide whether the "Layer"
      // field is needed.
      ++layers;
      if (!layer || !layer->IsVisible() || (activeOnly && layer != doc->GetActiveLayer()))
        continue;
      if (layer->GetMapType() == 1093 && (caps & 0x20) == 0)
        out.push_back(Field("ZLevel", 0));
      for (const LayerDataColumn& c : LayerDataColumns(layer, worksheet)) {
        // Layers with equally named columns share one field, and its type is that of the first
        // layer declaring it.
        const bool declared = std::any_of(out.begin(), out.end(),
                                          [&](const IMAATTRIBFIELD& f) { return c.name == f.szName; });
        if (!declared)
          out.push_back(Field(c.name.c_str(), numeric && c.numeric ? 2 : 0));
      }
    }
  // Bit 0x100 says the device keeps layers itself; the name is then passed by ExportLayerStart and
  // needs no field.
  if (layers > 1 && (caps & 0x100) == 0)
    out.push_back(Field("Layer", 0));
  return out;
}

bool ExportCancelCallback(void* document)
{
  auto* doc = static_cast<CPlotDoc*>(document);
  return doc && doc->m_exportCancelled;
}

// Settles the options, fills the data record and opens the device with its mapping, projection and
// datum. On false the device may or may not be open, so the caller has to check GetHGDC and
// discard it. The record keeps pointers to the job and, for code 125, to the job's bitmap, so the
// job must outlive the use of both data and dc.
bool PrepareMapExport(IMAEXPFILE* file, IMAEXPORTDATA* data, const RECT& extent, bool interactive, CExportGDC* dc,
                      CPlotDoc* doc, ExportJob* job)
{
  const ImaExportFormat* format = g_imaFnTab.GetExportFormat(file->nFormat);
  if (!format || !doc)
    return false;
  const int code = format->code;
  const bool hasProjection = HasProjection(doc);
  PlotLayer* active = doc->GetActiveLayer();
  // This clears the stored setting too, so worksheet data stays off for later exports until it is
  // chosen again.
  if (!active || !active->GetLinkedWorksheet())
    g_expWksData = false;
  ApplyOutputUnitRule(hasProjection);

  bool conversion = false;
  bool basic = false, extended = false, worksheet = false;
  if (interactive) {
    // Without a user the options string takes the dialog's place. Keys it lacks keep the stored
    // settings, and a unit it names goes through the unit rule again.
    if (g_nonInteractive) {
      int v = 0;
      if (FindImportOption(file->szOptions, "OutputCoordUnits", &v)) {
        g_expOutputCoordUnits = v;
        ApplyOutputUnitRule(hasProjection);
      }
      if (FindImportOption(file->szOptions, "ExpBasicAttr", &v))
        g_expBasicAttr = v != 0;
      if (FindImportOption(file->szOptions, "ExpExtendedAttr", &v))
        g_expExtendedAttr = v != 0;
      if (FindImportOption(file->szOptions, "ExpWksData", &v))
        g_expWksData = v != 0;
    } else {
      const int mode = ExportOptionsMode(code, hasProjection);
      if (mode >= 0) {
        CExportOptionsDlg dlg(AfxGetMainWnd());
        dlg.m_outputUnits = g_expOutputCoordUnits;
        dlg.m_basicAttributes = g_expBasicAttr;
        dlg.m_extendedAttributes = g_expExtendedAttr;
        dlg.m_worksheetData = g_expWksData;
        dlg.m_mode = mode;
        dlg.m_pDoc = doc;
        // Cancelling ends the export before a device exists and leaves the stored settings as they
        // were.
        if (dlg.DoModal() != IDOK)
          return false;
        g_expOutputCoordUnits = dlg.m_outputUnits;
        g_expBasicAttr = dlg.m_basicAttributes;
        g_expExtendedAttr = dlg.m_extendedAttributes;
        g_expWksData = dlg.m_worksheetData;
      }
    }
    basic = g_expBasicAttr;
    extended = g_expExtendedAttr;
    worksheet = g_expWksData;
    conversion = true;
    // These formats get neither extended attributes nor worksheet data nor converted coordinates,
    // whatever the stored settings say; only 156 carries the basic attributes. The settings
    // themselves are not changed, so other formats still find them.
    if (code == 105 || code == 124 || code == 125 || code == 156 || code >= 160) {
      basic = code == 156;
      extended = worksheet = false;
      conversion = false;
    }
  }
  // a map in plain units (the sphere of radius 1) has no metres to convert to
  const ProjectionParams& params = doc->m_mapFrame.coordSystem.params;
  conversion = conversion && hasProjection && !lxapp::ProjectionUsesSphere(params.type, params.ellipsoid);

  // The export-data record
  *data = IMAEXPORTDATA{};
  CWnd* main = AfxGetMainWnd();
  data->hwndOwner = main ? main->GetSafeHwnd() : nullptr;
  data->dwFlags = 0x10C;
  // ExportProgressCallback does nothing without bit 0x02, so an export with a hidden main window
  // shows no progress and takes no cancel through it.
  if (main && main->IsWindowVisible())
    data->dwFlags |= 0x02;
  if (interactive && !g_nonInteractive)
    data->dwFlags |= 0x10;
  if (code == 125)
    data->dwFlags |= 0x20;
  std::memcpy(data->szOptions, file->szOptions, sizeof data->szOptions);
  data->nLogPerInch = g_logPerInch;
  // Inches per page unit: a page 10 cm wide counts as 3.937 inches.
  data->dPageFactor = doc->GetPageUnits() == PU_CENTIMETRES ? 0.3937 : 1.0;
  data->dPageLeft = doc->GetPageRect().left;
  data->dPageBottom = doc->GetPageRect().bottom;
  data->rcExtent = data->rcExtent2 = extent;
  data->extent = {double(extent.left), double(extent.top), double(extent.right), double(extent.bottom)};
  GPOINT corners[2] = {{double(extent.left), double(extent.top)}, {double(extent.right), double(extent.bottom)}};
  GPOINT map[2];
  // If the page cannot be mapped, the corners go out in page coordinates instead.
  if (!PageToMap(*doc, corners, map, 2)) {
    map[0] = corners[0];
    map[1] = corners[1];
  }
  bool geographic = doc->m_mapFrame.coordSystem.IsGeographic();
  if (conversion) {
    if (g_expOutputCoordUnits == 3) {
      doc->MapToLonLat(map, 2);
      geographic = true;
    } else {
      doc->MapToMetres(map, 2);
      for (GPOINT& p : map) {
        p.x = MetresToCoordUnit(g_expOutputCoordUnits, p.x, false, nullptr);
        p.y = MetresToCoordUnit(g_expOutputCoordUnits, p.y, false, nullptr);
      }
      geographic = false;
    }
  }
  data->mapCorners[0] = {map[0].x, map[0].y};
  data->mapCorners[1] = {map[1].x, map[1].y};
  data->geographic = geographic;
  data->format = *format;
  // This callback never stops the export; a cancel travels through ExportProgressCallback and
  // ProgressProc.
  data->continueCallback = [](void*) -> BOOL { return TRUE; };
  data->progressCallback = ExportProgressCallback;
  data->pJob = job;

  int dpiX = g_screenDpiX, dpiY = g_screenDpiY;
  if (code == 125) {
    CMapApp* app = dynamic_cast<CMapApp*>(AfxGetApp());
    GeoBitmapResolution(app ? app->m_mapIniPath.c_str() : nullptr, &dpiX, &dpiY);
    job->bitmap = VKOBITEXPDATA{3, 0, 0, 0};
    GeoBitmapSize(extent, dpiX, dpiY, &job->bitmap.nWidth, &job->bitmap.nHeight);
    data->pBitmap = &job->bitmap;
    data->dwFlags |= 0x40;
    data->nDeviceWidth = job->bitmap.nWidth;
    data->nDeviceHeight = job->bitmap.nHeight;
  } else {
    const double w = std::fabs(double(extent.right) - extent.left), h = std::fabs(double(extent.bottom) - extent.top);
    // A requested width sets the height from the extent's shape: 8000 by 4000 units at 800 pixels
    // give 800 by 400. An extent of no width would divide by zero, so it takes the
    // resolution-based size.
    if (job->pixelWidth > 0 && w > 0) {
      data->nDeviceWidth = job->pixelWidth;
      data->nDeviceHeight = std::max(1, static_cast<int>(std::lround(h / w * job->pixelWidth)));
    } else {
      GeoBitmapSize(extent, dpiX, dpiY, &data->nDeviceWidth, &data->nDeviceHeight);
    }
  }
  data->nDpi = dpiX;

  job->doc = doc;
  job->fileName = FileNamePart(file->szFileName);
  dc->Open(data, file, file->nFormat, ProgressProc, doc);
  if (!dc->GetHGDC())
    return false;
  dc->m_exportBasicAttributes = basic;
  dc->m_exportExtendedAttributes = extended;
  dc->m_exportWorksheetData = worksheet;
  // Maps the extent in page units onto the device's pixels. The anisotropic mode lets each axis
  // have its own scale, which rounded pixel sizes and unequal resolutions need.
  dc->SetMapMode(IMA_MM_ANISOTROPIC);
  dc->SetWindowOrg(extent.left, extent.top);
  dc->SetWindowExt(double(extent.right) - extent.left, double(extent.bottom) - extent.top);
  dc->SetViewportOrg(0, 0);
  dc->SetViewportExt(data->nDeviceWidth, data->nDeviceHeight);
  // A cancel left over from an earlier export would otherwise end the layer loop of
  // ExportMapToFile after its first layer.
  doc->m_exportCancelled = false;
  dc->ClearClip();
  if (hasProjection) {
    // the system of the coordinates as they leave: with conversion its unit
    // factor is the output units per metre
    const CProjection& system = doc->m_mapFrame.coordSystem;
    ZORide::PROJDATA projection;
    system.params.ToLibraryRecord(&projection);
    if (conversion && !geographic)
      projection.scale = MetresToCoordUnit(g_expOutputCoordUnits, 1.0, false, nullptr);
    dc->ExportProjection(projection);
    IMAEXPDATUM datum{};
    datum.nDatum = system.datumType;
    system.GetLibraryDatum(&datum.params);
    dc->ExportDatum(datum);
  }
  if (code == 125) {
    // each corner pixel of the bitmap at the map coordinates of the
    // extent's matching corner; pixel (0, 0) is its left-top one
    const double w = job->bitmap.nWidth, h = job->bitmap.nHeight;
    const IMAPOINT lt = data->mapCorners[0], rb = data->mapCorners[1];
    const ZORide::GEOREFCONTROLPOINT controls[4] = {
        {{0, h}, {lt.x, rb.y}}, {{w, h}, {rb.x, rb.y}}, {{w, 0}, {rb.x, lt.y}}, {{0, 0}, {lt.x, lt.y}}};
    IMAEXPGEOREF georef{};
    georef.nKind = 2;
    georef.ref.method = ZORide::GEOREF_AFFINE;
    georef.ref.count = 4;
    georef.ref.points = controls;
    dc->ExportGeoreference(georef);
  }
  return true;
}

// Handles the life of a stage: codes 1 and 2 begin it, 3 reports progress and 4 ends it. Other
// codes, and calls without flag 0x02 or without a job, are ignored.
void ExportProgressCallback(DWORD flags, IMAPROGRESS* p)
{
  if (!p || (flags & 0x02) == 0 || p->nCode < 1 || p->nCode > 4)
    return;
  auto* job = static_cast<ExportJob*>(p->pJob);
  if (!job)
    return;
  const char* stage = p->pszStage ? p->pszStage : "";
  CMapStatusBar* bar = GetMapStatusBar();
  // The cancel is noted in three places for three readers: the job for ExportMapToFile, the
  // document for ProgressProc and bCancel for whoever sent the progress record.
  auto cancel = [&] {
    job->cancelled = true;
    if (job->doc)
      job->doc->m_exportCancelled = true;
    p->bCancel = TRUE;
  };
  char text[600];
  switch (p->nCode) {
    case 1:
    case 2: {
      std::snprintf(text, sizeof text, "Exporting %s.  %s", job->fileName.c_str(), stage);
      CWnd* main = AfxGetMainWnd();
      const bool hidden = !main || !main->IsWindowVisible();
      if (hidden || (p->dwStageFlags & 0x02)) {
        if (bar)
          bar->ShowTimedMessage(0, "%s", text);
        job->lastStatus = text;
      } else if (!job->gauge) {
        // The job owns the gauge through an untyped pointer, and code 4 deletes it, so a begun
        // stage must be followed by an end. A second begin while the gauge is open keeps the first
        // one.
        job->gauge = new CStatusGauge(text, GAUGE_ESC_CANCELS, 100);
      }
      break;
    }
    case 3:
      if (job->gauge) {
        if (!static_cast<CStatusGauge*>(job->gauge)->SetFraction(p->dFraction))
          cancel();
      } else {
        const long now = GaugeNow();
        // Limits both the text and the interrupt poll: with the last text at 5000, a call at 5100
        // is skipped and one at 5101 goes through.
        if (now - job->lastText < 101)
          break;
        job->lastText = now;
        if (p->nBytes <= 0)
          std::snprintf(text, sizeof text, "Exporting %s.  %s, please wait...", job->fileName.c_str(), stage);
        else
          std::snprintf(text, sizeof text, "Exporting %s.  %s, bytes output = %d", job->fileName.c_str(), stage,
                        static_cast<int>(p->nBytes));
        job->lastStatus = text;
        if (bar)
          bar->SetPaneTextNow(0, text);
        if (PollOperationInterrupt(nullptr))
          cancel();
      }
      break;
    case 4:
      if (job->gauge) {
        delete static_cast<CStatusGauge*>(job->gauge);
        job->gauge = nullptr;
      } else if (bar) {
        bar->SetPaneTextNow(0, bar->GetDefaultText().c_str());
      }
      break;
  }
}

// Without an extent the document's computed bounds are used; without a pixel width the size
// follows from the resolution. Returns true only when the device was closed successfully, and
// false also when the user cancels.
bool ExportMapToFile(CPlotDoc* doc, const char* path, const RECT* extent, bool interactive, int pixelWidth,
                     const char* options)
{
  RegisterStandardExportFormats();
  const int index = g_imaFnTab.FindExportFormat(path);
  if (!doc || index < 0) {
    ReportError(5190);
    return false;
  }
  IMAEXPFILE file{};
  std::strncpy(file.szFileName, path, 256);
  if (options)
    std::snprintf(file.szOptions, sizeof file.szOptions, "%s", options);
  file.nFormat = index;
  // Without an extent, everything the page shows: the visible layers with
  // their legends and scales, the insets and the frame's elements.
  if (!extent)
    doc->ComputeBounds(true, true, true, false, true, true, true, true);
  RECT area = extent ? *extent : doc->m_mapFrame.bounds;
  // An empty or reversed area ends the export without a message, so an explicit extent must have
  // left below right and top below bottom.
  if (area.right <= area.left || area.bottom <= area.top)
    return false;
  IMAEXPORTDATA data;
  ExportJob job;
  job.pixelWidth = pixelWidth;
  CExportGDC dc;
  // Gives up the device without Close, the step that writes the file. Detaching first takes the
  // handle out of dc before it is deleted.
  auto discard = [&] {
    if (dc.GetHGDC())
      g_imaFnTab.DeleteDevice(dc.DetachHGDC());
  };
  if (!PrepareMapExport(&file, &data, area, interactive, &dc, doc, &job)) {
    discard();
    return false;
  }
  const int caps = dc.GetOutputCaps(IMA_CAP_EXPORT_FLAGS);
  const bool keepsLayers = (caps & 0x100) != 0;
  // Fields of worksheet columns are typed as numbers for format 137 alone; other formats receive
  // them as text. CollectLayerDataValues is given the same test below.
  const std::vector<IMAATTRIBFIELD> fields =
      BuildExportAttributeFields(doc, false, data.format.code == 137, caps, dc.m_exportBasicAttributes,
                                 dc.m_exportExtendedAttributes, dc.m_exportWorksheetData);
  dc.ExportAttributeFields(fields.data(), static_cast<int>(fields.size()));
  bool writesMeasures = false;
  for (const IMAATTRIBFIELD& f : fields) {
    if (std::strncmp(f.szName, "Length(", 7) == 0) {
      dc.m_exportLengthField = f.szName;
      writesMeasures = true;
    }
    if (std::strncmp(f.szName, "Area(", 5) == 0) {
      dc.m_exportAreaField = f.szName;
      writesMeasures = true;
    }
  }
  // the measures the fields write are taken together where some still
  // wait (an import's areas)
  if (writesMeasures)
    for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;)
      if (PlotLayer* layer = doc->m_layers.GetNextLayer(pos); layer && layer->IsVisible())
        DL_Area::SettleListMeasures(layer->GetDisplayList());

  IMAPROGRESS progress{1, "Drawing", 0, 0, 0, &job, FALSE};
  ExportProgressCallback(data.dwFlags, &progress);
  // Both counters include hidden layers, so with the second of three hidden the reported progress
  // goes from 1/3 straight to 1.
  int count = 0, index2 = 0;
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;) {
    doc->m_layers.GetNextLayer(pos);
    ++count;
  }
  bool ok = true;
  for (POSITION pos = doc->m_layers.GetHeadPosition(); ok && pos;) {
    PlotLayer* layer = doc->m_layers.GetNextLayer(pos);
    ++index2;
    if (!layer || !layer->IsVisible())
      continue;
    std::string name = layer->GetName().c_str();
    dc.m_exportLayer.clear();
    // A device that keeps layers gets them numbered downwards, the first of three as 2 and the
    // last as 0. For other devices the name is left in dc with spaces replaced, "Soil types" as
    // "Soil_types", and only when there is more than one layer, as for the "Layer" field.
    if (keepsLayers) {
      dc.ExportLayerStart(count - index2, name.c_str());
    } else if (count > 1) {
      std::replace(name.begin(), name.end(), ' ', '_');
      dc.m_exportLayer = name;
    }
    ExportDataValues dataValues;
    CollectLayerDataValues(layer, dc.m_exportWorksheetData, data.format.code == 137, fields, &dataValues);
    SetExportDataValues(&dc, &dataValues);
    CurrentDocScope scope(doc, nullptr);
    DrawLayer(layer, &dc, &area, false, nullptr);
    // The values live only for this pass of the loop, so the device must let go of them before
    // they are destroyed.
    SetExportDataValues(&dc, nullptr);
    progress.nCode = 3;
    progress.dFraction = double(index2) / count;
    ExportProgressCallback(data.dwFlags, &progress);
    ok = !doc->m_exportCancelled && !job.cancelled;
  }
  progress.nCode = 4;
  // The end code comes first so that the gauge is removed; then the device is dropped without
  // being closed.
  if (!ok) {
    ExportProgressCallback(data.dwFlags, &progress);
    discard();
    return false;
  }
  // No end code is sent here between drawing and writing; the one after Close removes whatever
  // gauge is still open and restores the status text.
  progress = IMAPROGRESS{1, "Writing", 0x02, 0, 0, &job, FALSE};
  const bool written = dc.Close();
  progress.nCode = 4;
  ExportProgressCallback(data.dwFlags, &progress);
  if (!written) {
    std::string text = "Unable to save to ";
    text += path;
    ReportError(5249, text.c_str());
  }
  return written;
}

// Writes the mesh's triangles as plain polygons, using the current document for the coordinate
// system and the path for the format. Both layouts of the source are first flattened into a list
// with three points per triangle.
bool ExportTriangleMesh(const TriangleSource& source, bool form, const char* fileName)
{
  RegisterStandardExportFormats();
  std::vector<IMAPOINT> tri;
  // In this form a triangle takes 8 values, the first six being its corners as x, y pairs, so
  // triangle 1 reads values 8 to 13. In the other form the triples index shared points: index 5
  // reads values 10 and 11 of the points.
  if (form) {
    for (int i = 0; i < source.triangleCount; ++i)
      for (int k = 0; k < 3; ++k)
        tri.push_back({source.triangles[i * 8 + k * 2], source.triangles[i * 8 + k * 2 + 1]});
  } else {
    for (int i = 0; i < source.tripleCount * 3; ++i)
      tri.push_back({source.points[source.triples[i] * 2], source.points[source.triples[i] * 2 + 1]});
  }
  if (tri.empty())
    return false;
  double l = tri[0].x, r = l, t = tri[0].y, b = t;
  for (const IMAPOINT& p : tri) {
    l = std::min(l, p.x);
    r = std::max(r, p.x);
    t = std::min(t, p.y);
    b = std::max(b, p.y);
  }
  // Rounding outwards and adding one keeps the extent from being empty: a mesh collapsed to the
  // point (2, 2) still gets 2 to 3 on both axes.
  const RECT extent{static_cast<LONG>(std::floor(l)), static_cast<LONG>(std::floor(t)),
                    static_cast<LONG>(std::ceil(r)) + 1, static_cast<LONG>(std::ceil(b)) + 1};
  IMAEXPFILE file{};
  std::strncpy(file.szFileName, fileName ? fileName : "", 256);
  file.nFormat = g_imaFnTab.FindExportFormat(file.szFileName);
  if (file.nFormat < 0) {
    ReportError(5190);
    return false;
  }
  CPlotDoc* doc = GetCurrentPlotDoc();
  if (!doc)
    return false;
  IMAEXPORTDATA data;
  ExportJob job;
  CExportGDC dc;
  // Passing false for interactive skips the options altogether, so a mesh goes out without
  // attributes and with unconverted coordinates.
  if (PrepareMapExport(&file, &data, extent, false, &dc, doc, &job)) {
    dc.SetFillStyle(0);
    dc.SetLineStyle(0);
    dc.SetLineColor(0);
    dc.SetLineWidth(0);
    // The qualified call runs CGDC's own Polygon directly, past any version CExportGDC may have.
    for (size_t i = 0; i + 2 < tri.size(); i += 3)
      dc.CGDC::Polygon(&tri[i], 3);
    dc.Close();
  } else if (dc.GetHGDC()) {
    g_imaFnTab.DeleteDevice(dc.DetachHGDC());
  }
  return true;
}
