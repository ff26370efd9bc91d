// Map export: the export options kept for the run of the program, the
// preparation of an export context (records, mapping, georeference), the
// progress of an export in the status bar, and the export of a document or
// of a triangle mesh to a file whose extension names the format.
#pragma once

#include <string>
#include <vector>

#include "vazudur2/ExportWriters.h"
#include "win/win.h"

class CExportGDC;
class CPlotDoc;
struct IMAATTRIBFIELD;
struct IMAEXPFILE;
struct IMAEXPORTDATA;
struct IMAPROGRESS;

// The options (not saved).
extern int g_expOutputCoordUnits;  // coordinate-unit code, 3 Lat/Lon, 4 Meters ...
extern bool g_expBasicAttr;
extern bool g_expExtendedAttr;
extern bool g_expWksData;

// Which part of the Export Options dialog a format code offers: 2 all, 1
// basic attributes, 0 the output units only (and only with a projection);
// -1 no dialog.
int ExportOptionsMode(int formatCode, bool hasProjection);
// The output-unit rule: 3 without a projection; 3 becomes 4 with one.
void ApplyOutputUnitRule(bool hasProjection);
// The pixel size of the georeferenced bitmap of an extent (page units) at
// a resolution: the larger side at most 32767, the other scaled alike.
void GeoBitmapSize(const RECT& extent, int dpiX, int dpiY, int* width, int* height);
// The resolution of the georeferenced bitmap: the screen's, or HDPI / VDPI
// of map.ini's section "Options,VKOBIT" when above 0.
void GeoBitmapResolution(const char* mapIni, int* dpiX, int* dpiY);

// The attribute field list of an export (Primary, basic, extended, layer
// data, Layer); caps are the device's export capabilities (0x100 keeps
// layers, 0x20 writes contour levels).
std::vector<IMAATTRIBFIELD> BuildExportAttributeFields(CPlotDoc* doc, bool activeLayerOnly, bool numericTypes,
                                                       int caps, bool basic, bool extended, bool worksheet);

// One export: lives from the preparation to the end of the export.
struct ExportJob {
  CPlotDoc* doc = nullptr;
  std::string fileName;     // the file-name part shown in the status bar
  void* gauge = nullptr;    // the progress gauge (CStatusGauge) while one runs
  long lastText = -1000;    // when the gauge-less text was written last (ms)
  std::string lastStatus;   // what it said
  bool cancelled = false;
  VKOBITEXPDATA bitmap{};   // the georeferenced bitmap's sizes (format 125)
  int pixelWidth = 0;       // the device width wanted (0: the screen's resolution)
};

// Prepares the export context for the file and extent (page units): the
// options (the Export Options dialog when interactive and the format offers
// it), the export-data record, the device, its mapping, projection and
// georeference. False when the options were cancelled or there is no device.
bool PrepareMapExport(IMAEXPFILE* file, IMAEXPORTDATA* data, const RECT& extent, bool interactive,
                      CExportGDC* dc, CPlotDoc* doc, ExportJob* job);
// The progress callback of the export (flags of the export-data record).
void ExportProgressCallback(DWORD flags, IMAPROGRESS* progress);
// The drawing callback of the export context: the document's export-cancel flag.
bool ExportCancelCallback(void* document);

// Exports the document's extent to the file; without one, everything its
// page shows (the visible layers with their legends and scales, the insets
// and the frame's elements). Message 5190 for an extension no format has.
// False when nothing was written (cancelled, refused or failed: an earlier
// file stays as it was).
// With pixelWidth, pictures get that width (the height alike).
// The option text is the automation request's ("ExpBasicAttr=1" ...).
bool ExportMapToFile(CPlotDoc* doc, const char* path, const RECT* extent, bool interactive, int pixelWidth = 0,
                     const char* options = nullptr);

// Triangles to a file: either records of four double points (first three
// the corners; form true) or points with used indexes and index triples.
struct TriangleSource {
  const double* triangles = nullptr;  // form true: count x 8 doubles
  int triangleCount = 0;
  const double* points = nullptr;  // form false: x, y pairs
  const int* triples = nullptr;    // index triples
  int tripleCount = 0;
};
bool ExportTriangleMesh(const TriangleSource& source, bool form, const char* fileName);
