// PlotLayer: one layer of a map document. A named, ordered container of map
// objects (its display list) that may carry a thematic map type with its
// parameter record, a link to a data worksheet, a legend appearance and the
// names of the boundary files imported into it. Layers live in the
// document's CLayerList, whose order is the drawing order.
#pragma once

#include <vector>

#include "afx/CString.h"
#include "afx/Collections.h"
#include "afx/Object.h"
#include "document/LegendAppearance.h"
#include "win/types.h"

class CArchive;
class CDisplayList;
class CLayerList;
class CPlotDoc;
class DisplayObject;
class LXWksDoc;
class MapTypeData;
struct PostSettings;

// Map types (the ids of their map commands).
enum : WORD {
  MAP_BASE = 1080,
  MAP_HATCH = 1081,
  MAP_DENSITY = 1082,
  MAP_PIE = 1083,
  MAP_BAR = 1084,
  MAP_SYMBOL = 1085,
  MAP_PRISM = 1086,
  MAP_PIN = 1087,
  MAP_LINEGRAPH = 1088,
  MAP_FLOW = 1089,
  MAP_GRADIENT = 1090,
  MAP_TERRITORY = 1091,
  MAP_CARTOGRAM = 1092,
  MAP_CONTOUR = 1093,
  MAP_VECTOR = 1094,
};

// Layer flags
enum : WORD {
  PLF_VISIBLE = 0x01,
  PLF_OBJECT_VALUES = 0x02,  // map values are the objects' own values
  PLF_LOOKUP_VALUES = 0x04,  // map values come from the lookup table
  PLF_LOCKED = 0x08,
  PLF_THEME_OF_HIDDEN = 0x10,  // copy of the setting ShowThemeOfHiddenObj
  PLF_MANAGER_SELECTED = 0x20,
  PLF_MANAGER_EXPANDED = 0x40,
};

constexpr int kMaxDataColumns = 20;
constexpr int kDataPathSize = 256;
constexpr int kSheetNameSize = 128;

// What the layer needs of its posted-data settings and its worksheets:
// functions installed by the data-linking side (null: the pointer is only
// forgotten). Posted-data settings are the thematic library's records: they
// are deleted unless another release is installed.
void DeletePostSettings(PostSettings* settings);
struct PlotLayerServices {
  void (*destroyPostSettings)(PostSettings* settings) = &DeletePostSettings;
  void (*releaseWorksheet)(LXWksDoc* worksheet) = nullptr;
  void (*addWorksheetRef)(LXWksDoc* worksheet) = nullptr;
  // Links a data file (and sheet) to the layer as its main or auxiliary
  // worksheet; false when it cannot be opened.
  bool (*linkDataFile)(PlotLayer* layer, const char* path, const char* sheet,
                       bool auxiliary) = nullptr;
  // A new empty worksheet document, shown in a window on request (null when
  // none can be made).
  LXWksDoc* (*createWorksheet)(bool show) = nullptr;
  // Closes the layer's database connection (its pair cleared).
  void (*closeDataSource)(PlotLayer* layer) = nullptr;
  // Where the layer's data worksheet came from: the path of its database
  // source when it has one, else the worksheet's stored path ("" none),
  // into out (size characters).
  void (*linkedDataPath)(const PlotLayer* layer, char* out, int size) = nullptr;
  // The page rectangle a thematic record draws in (prism, gradient, contour,
  // vector); false when it has none.
  bool (*thematicExtent)(const PlotLayer* layer, RECT* out) = nullptr;
};
PlotLayerServices& GetPlotLayerServices();

class PlotLayer : public CObject {
  DECLARE_SERIAL(PlotLayer)
 public:
  PlotLayer();
  // Merging another document: the settings are copied, the thematic record
  // is cloned by the merging code, the worksheet shared, the
  // display list new and empty with the source's display settings.
  PlotLayer(const PlotLayer& source, CLayerList* target);
  ~PlotLayer() override;
  PlotLayer& operator=(const PlotLayer&) = delete;

  void Serialize(CArchive& ar) override;  // the layer record (document file)

  // --- Accessors --------------------------------------------------------------
  CPlotDoc* GetDocument() const;
  CLayerList* GetOwnerList() const { return m_pOwner; }
  void SetOwnerList(CLayerList* list) { m_pOwner = list; }
  const CString& GetName() const { return m_name; }
  void SetName(const char* name);
  WORD GetMapType() const { return m_mapType; }
  void SetMapType(WORD type) { m_mapType = type; }
  const char* GetMapTypeName() const;
  WORD GetFlags() const { return m_flags; }
  bool IsVisible() const { return (m_flags & PLF_VISIBLE) != 0; }
  bool IsLocked() const { return (m_flags & PLF_LOCKED) != 0; }
  bool IsManagerSelected() const { return (m_flags & PLF_MANAGER_SELECTED) != 0; }
  bool IsManagerExpanded() const { return (m_flags & PLF_MANAGER_EXPANDED) != 0; }
  CDisplayList* GetDisplayList() const { return m_pDisplayList; }
  const RECT& GetExtent() const { return m_extent; }

  // Undoable flag changes; false when the state does not change.
  bool SetVisible(bool visible, bool notify);
  bool SetLocked(bool locked, bool notify);
  // Reports 5207 with the layer name and answers true when locked.
  bool WarnIfLocked() const;
  void SetManagerSelected(bool on);
  void SetManagerExpanded(bool on);

  bool IsGraticuleLayer() const;
  // Turning on a layer when no graticule was shown applies the graticule
  // defaults (the hook below) before the layer becomes the graticule layer.
  void SetGraticuleLayer(bool on);
  // False only for the first layer of the list.
  bool IsNotBottomLayer() const;
  void AddBoundaryFile(const char* name);

  // --- Map type ---------------------------------------------------------------
  MapTypeData* GetMapTypeData() const { return m_pMapTypeData; }
  MapTypeData** MapTypeDataSlot() { return &m_pMapTypeData; }
  void SetMapTypeData(MapTypeData* record) { m_pMapTypeData = record; }
  PostSettings* GetPostSettings() const { return m_pPostSettings; }
  PostSettings** PostSettingsSlot() { return &m_pPostSettings; }
  // Releases the thematic record (undoable).
  void FreeMapTypeData();
  void FreePostSettings();
  // The map becomes a base map: record, legend and posted data go (undoable).
  void ResetToBaseMap();
  // The record and the legend go and the map type becomes the base map
  // (undoable); the posted data stays.
  void ReleaseMapType();

  // --- Data link ------------------------------------------------------------
  LXWksDoc* GetLinkedWorksheet() const { return m_pWorksheet; }
  LXWksDoc** LinkedWorksheetSlot() { return &m_pWorksheet; }
  LXWksDoc* GetAuxWorksheet() const { return m_pAuxWorksheet; }
  LXWksDoc** AuxWorksheetSlot() { return &m_pAuxWorksheet; }
  // The link (path 256, sheet 128) with the worksheet; the caller adds the
  // reference the layer keeps.
  void SetLinkedWorksheet(LXWksDoc* worksheet, DWORD connection, DWORD connectionRecord,
                          const char* sheetName, const char* dataPath, bool replace);
  bool ReleaseWorksheets(bool keepLinked);
  // The layer's location worksheet becomes this one (the layer takes a
  // reference; the previous one is released; recorded for undo).
  void SetAuxWorksheet(LXWksDoc* worksheet);
  // The layer gets a new empty data worksheet in place of its own (recorded
  // for undo; the old one released); null when none can be made.
  LXWksDoc* DetachWorksheet(bool show);
  bool UnlinkWorksheet();

 private:
  void ClearDataManagerOf(LXWksDoc* worksheet);
  bool ReleaseWorksheetRefs(bool keepLinked);

 public:

  // --- Bounds ---------------------------------------------------------------
  bool ComputeBounds(bool selectedOnly, bool skipHidden, bool withLegends, bool withThematic);
  void UpdateBoundsAfterTransform(bool a, bool b, bool withThematic);
  // After the map type changed: every boundary object recomputes its bounds
  // with what the new map type draws for it; flags 1 gives the objects of a
  // former cartogram their own shape again. With recordLabels the ID labels
  // are recorded for undo first and placed at their owners again at the
  // end (a former prism or cartogram map moved them).
  bool UpdateMapObjects(bool recordLabels, int flags);
  // The extent of the boundary objects (areas, curves, points), their
  // bounds recomputed and the areas' rings repaired first when asked, under
  // the gauge "Checking boundaries..."; false when empty or cancelled.
  bool GetBoundaryExtent(bool skipHidden, bool repairAreas, RECT* out);
  // The page rectangle of the thematic elements (empty when none).
  void GetThematicExtent(RECT* out) const;

  // --- Objects --------------------------------------------------------------
  // Copies the selected objects into the target layer (ID labels with their
  // owners; a legend only into a thematic layer without one). A failed copy
  // deletes the copies made so far and answers false.
  bool CopySelectionTo(PlotLayer* target);
  // Deletes the objects after the position (from the last back).
  void DeleteObjectsAfter(POSITION position);
  // Command 1062: the properties of the one selected object, or the sheet
  // of several selected objects, or of the predefined attributes when none
  // is selected (LayerProperties.cpp); true when something changed.
  bool EditSelectionProperties();

  // --- Fields (declaration order) --------------------------------------------
  CLayerList* m_pOwner = nullptr;
  WORD m_mapType = MAP_BASE;
  CString m_name;
  WORD m_flags;
  RECT m_extent;
  MapTypeData* m_pMapTypeData = nullptr;
  PostSettings* m_pPostSettings = nullptr;
  DisplayObject* m_pLegend = nullptr;  // kind 9, lives in the display list
  LXWksDoc* m_pWorksheet = nullptr;
  WORD m_nDataColumns = 0;
  WORD m_dataColumns[kMaxDataColumns] = {1, 2, 3};
  DWORD m_dbConnection[2] = {0, 0};
  int32_t m_idColumn = 0;
  int32_t m_linkWords[3] = {0, 0, 0};
  LXWksDoc* m_pAuxWorksheet = nullptr;
  CString m_auxDataPath;
  CString m_auxSheetName;
  char m_dataPath[kDataPathSize] = {};
  char m_sheetName[kSheetNameSize] = {};
  CString m_dataFileDigest;
  CDisplayList* m_pDisplayList = nullptr;
  double m_valueMin = 0.0;
  double m_valueMax = 1e9;
  LegendProps m_legendProps;
  std::vector<PlotLayer*> m_legendLayers;
  CStringArray m_boundaryFiles;
  void* m_hLookupTable = nullptr;  // malloc block: count, columns, doubles per ID
  bool m_mapPrepared = false;      // the map dispatcher's prepared byte
  void* m_pAutoLayer = nullptr;
  void* m_pAutoSelection = nullptr;

 private:
  // Sets or clears a flag bit, recorded for undo; false when it is so already.
  bool ChangeFlag(WORD bit, bool on);
  // The extent: the display list's bounds (when not empty), with the
  // thematic extent added when asked.
  void SetExtent(const RECT& listBounds, bool withThematic);
};

// The graticule code's ApplyGraticuleDefaults for SetGraticuleLayer; without
// it a layer turned on shows the longitude lines of the record as it is.
struct GraticuleRecord;
void SetGraticuleDefaultsHook(void (*hook)(GraticuleRecord* record));

// The properties sheets live above the document: the program installs what
// EditSelectionProperties opens (without it the layer answers false).
using SelectionPropertiesHook = bool (*)(PlotLayer* layer);
SelectionPropertiesHook SetSelectionPropertiesHook(SelectionPropertiesHook hook);
