// The state of the running import (one program-wide record): what the
// filter hands back to every callback, the per-file options and the
// coordinate system of the file. Shared by the parts of the import road.
#pragma once

#include <cfloat>
#include <memory>
#include <string>
#include <vector>

#include "geom/Rect.h"
#include "data/ImportCoordinates.h"
#include "projection/DatumConverter.h"
#include "projection/GeoRef.h"
#include "filters/vki.h"
#include "VoDivUze3/Attrib.h"
#include "win/types.h"

class CDisplayList;
class DisplayObject;
class DL_Point;
class CPlotDoc;
class CStatusGauge;
class PlotLayer;
class LXWksDoc;
class WksRedrawSuspendScope;

constexpr GRECT kEmptyImportExtent{DBL_MAX, -DBL_MAX, -DBL_MAX, DBL_MAX};

// The object of one import call: the gauge of the running pass, the
// progress callback the filter had installed, and whether a map document
// was merged.
class CPerimeterWork;

struct ImportResult {
  virtual ~ImportResult();
  CStatusGauge* gauge = nullptr;
  int (*filterProgress)(int, void*, void*, VKI_PROGRESS_RECORD*) = nullptr;
  bool merged = false;
};

// The worksheet rows of one run: one cursor per worksheet, sorted by the
// worksheet pointer.
struct ImportWorksheetCursor {
  LXWksDoc* worksheet = nullptr;
  int startRow = -1;
  int lastRow = -1;
  std::shared_ptr<WksRedrawSuspendScope> suspend;  // the windows' repaint held for the run
};
class ImportWorksheetCursors {
 public:
  // Index of the worksheet's entry, or of its insertion place.
  int Find(const LXWksDoc* worksheet) const;
  // Holds the repaint of the worksheet's windows and starts its cursor at
  // the last used row (-1 for an empty sheet); false when the engine gives
  // no range.
  bool Add(LXWksDoc* worksheet);
  // The run's end: each worksheet that took rows loses its empty columns and
  // is repainted.
  void Close();
  bool Empty() const { return m_cursors.empty(); }
  std::vector<ImportWorksheetCursor>& Entries() { return m_cursors; }

 private:
  std::vector<ImportWorksheetCursor> m_cursors;
};

enum ImportStatus : int32_t {
  IMPORT_RUNNING = -1,
  IMPORT_EXTENT_KNOWN = -2,
  IMPORT_STORE_FAILED = -3,
  IMPORT_OPTIONS_CANCELLED = -4,
};

struct ImportState {
  int32_t status = IMPORT_RUNNING;
  const char* headerText = nullptr;
  GRECT extent = kEmptyImportExtent;
  bool badAreaWarningOff = false;
  char fileName[256] = {};
  CDisplayList* targetList = nullptr;
  VKI_ENTRIES entries{};
  CPlotDoc* document = nullptr;
  ImportProjection projection;
  bool convertCoordinates = false;
  // The shift from the file's datum onto the document's, when the file is
  // appended across datums (a handle only then).
  std::unique_ptr<CDatumConverter> datumShift;
  bool lineWidthsAreMapLengths = false;
  bool georeferencePrepared = false;
  bool georeferenceFromFrame = false;
  ImportGeoReference georef;  // how an image's source space lies on the map
  bool georeferenceDiscarded = false;  // the file's placement was refused: its extent is measured
  bool layerNamed = false;
  PlotLayer* currentLayer = nullptr;
  std::string fieldNames[5];
  std::string options;
  bool limitToExistingMap = false;
  double zLevel = 0;
  bool zLevelSet = false;
  bool fileHasZLevels = false;
  bool generatePID = false;
  int32_t pidCounter = 1;
  bool importAttrToWks = false;
  bool importObjToItsOwnLayer = true;
  ImportWorksheetCursors cursors;

  // the program's own bookkeeping of the run
  ImportResult* call = nullptr;
  int fileTypeCode = 0;
  void* layerSearch = nullptr;  // POSITION of the named-layer search
  bool headerExtentPresent = false;
  GRECT existingBounds{0, 0, 0, 0};  // page bounds of the objects before the file
  bool haveExistingBounds = false;
  std::vector<DisplayObject*> created;  // the objects of this file, in order
  std::string fault;                    // the filter's words on the record that made the file wrong
  CPerimeterWork* perimeters = nullptr;  // where the new areas' geodesic perimeters are measured
  std::vector<GPOINT> scratchPoints;     // one record's vertices
  std::vector<int> scratchCounts;        // and its ring counts
};
extern ImportState g_importState;

// --- Parts of the road, shared between the files of this folder ---------------
// The header step of every file; false cancels it.
bool HandleImportHeader(ImportState& state, const VKI_HEADER* header);
void ReadImportFieldOptions(ImportState& state, const std::vector<std::string>& names);
// The georeference method a count of control points asks for: fewer than
// 2 none (-1); 3 -> 1, 4 -> 2, 6 -> 3, 10 and more -> 4, any other count 0.
int ImportGeoreferenceMethod(int count);
// Fits the state's georeference system to the control points by the
// method of their count (5150 when no system can be made) and checks that
// it keeps the source frame parallel to the axes. False: not properly
// georeferenced.
bool SetupImportGeoreference(ImportState& state, const VKI_CONTROL_POINT* points, int count);
// The record callback of the object pass.
int CreateImportedObject(const VKI_HEAD* record, void* state);
// Keeps what a fault record says of the record that made the file wrong,
// for the message that names the file; 1.
int NoteImportFault(ImportState& state, const VKI_FAULT* fault);
// The progress callback of every run: a nonzero chain goes on to the
// filter's own callback; otherwise the gauge shows the fraction and Esc
// sets the cancel word.
int ImportProgressCallback(int code, void* state, void* chain, VKI_PROGRESS_RECORD* progress);
// The services offered to the filters' own option dialogs.
int ImportLineStyleCallback(void* reserved, VKI_LINE* line);
int ImportColorCallback(void* reserved, uint8_t* blueGreenRed);
int ImportLinePreviewCallback(int code, void* dc, void* hdc, const VKI_RECT* rect, VKI_LINE* line);
// 5118 unless the warning is off for this file.
void WarnBadImportArea(ImportState& state, const VKI_HEAD* record);
// Arcs, pies and chords become exactly this many points.
constexpr int kImportArcPoints = 300;
// The points of an arc (counter-clockwise from the start to the end point;
// the same point twice: the whole ellipse), of a pie (the centre and the
// arc) or of a chord. False when the start or end is the centre.
bool ImportArcPoints(const VKI_ARC* rec, std::vector<GPOINT>& out);
// Writes the attribute list (or, without one, the Z level) as the next row
// of the layer's linked worksheet, linking a new one when the layer has
// none; an empty sheet first gets the header row. False when no worksheet
// can be had.
bool WriteImportAttributesToWorksheet(PlotLayer* layer, ImportState& state, const char* pidText,
                                      const VKI_ATTRIBUTE_LIST* list, int pidIndex);
// The style code of a record's line attributes: a stock style, or a dash
// pattern added to the document's line-style table (1000 + its index).
int ImportLineStyle(const VKI_LINE* line, CPlotDoc* doc);
// A text record's font into font: the alignment, the face (added to the
// document's font table), the height and the colours. False when the font
// table refuses the face; an unknown alignment is the internal error.
bool ImportFont(const VKI_TEXT* record, FONTBUNDLE* font, CPlotDoc* doc);
// A point object with the marker (the document's default marker when null)
// at size (thousandths of an inch; 0 keeps the marker's), flags as
// CreatePointObject's. Recorded for undo.
DL_Point* AddPointObject(CDisplayList* list, const GPOINT& point, const MARKERBUNDLE* marker, double size,
                         int flags, int id);
// The file-name part of a path.
std::string ImportFileNamePart(const char* path);
