// CPlotDoc: the map document. It owns the ordered layer list, its own style
// tables (fonts, line styles, fill patterns), the default attributes of new
// objects, the page (paper, orientation, units), the placement of the map on
// the page, the insets, the stack of interactive tools, a small save stack
// for the current drawing matrix, and (through CUndoDocument) the undo lists.
//
// Code reaches "the" document through CMapApp::GetCurrentDocument (see
// GetCurrentPlotDoc below); a layer reaches its own through
// PlotLayer::GetDocument.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "VoDivUze3/vkc.h"
#include "afx/CString.h"
#include "afx/DocView.h"
#include "attributes/GraticuleStyle.h"
#include "document/DocViewState.h"
#include "document/MapCollarRecord.h"
#include "geom/Rect.h"
#include "base/Transform.h"
#include "base/Undo.h"
#include "document/InsetList.h"
#include "document/LayerList.h"
#include "document/Tool.h"
#include "objects/ObjectDocument.h"
#include "projection/Projection.h"
#include "win/types.h"

class CArchive;
class CDocArchiveContext;
class CException;
class CProgressGDC;
class PlotLayer;

constexpr DWORD kDocFileVersion = 704;
constexpr int kSaveStackSize = 1280;

// Page units
enum : WORD { PU_INCHES = 1, PU_CENTIMETRES = 2 };

// A closed outline on the page: bounding rectangle and vertices (owned).
struct PolygonRecord {
  GRECT bounds{0, 0, 0, 0};
  int32_t count = 0;
  GPOINT* points = nullptr;

  PolygonRecord() = default;
  PolygonRecord(const PolygonRecord& other);
  PolygonRecord& operator=(const PolygonRecord& other);
  ~PolygonRecord();
  // Five vertices (left, top), (right, top), (right, bottom), (left, bottom),
  // (left, top); the bounds become the rectangle.
  void PolygonFromRect(const GRECT& r);
  void Free();
};

// Placement of the map on the page.
enum : WORD {
  MFF_PLACED = 0x1,        // the map-to-page transform has been fitted
  MFF_CLIP_OUTLINE = 0x2,  // clip map, collar and graticule to the outline
};

struct MapFrameRecord {
  WORD flags = 0;
  RECT bounds;        // union of everything drawn (logical units)
  GRECT pageMapRect;  // where the map rectangle lies on the page (y down)
  GRECT mapRect;      // the map's extent in map coordinates (y up)
  PolygonRecord outline;
  // The coordinate system of the map coordinates (type -1: none, 0:
  // longitude/latitude, above 0 projected; see projection/Projection.h).
  CProjection coordSystem;
  GraticuleRecord graticule;
  MapCollarRecord collar;

  MapFrameRecord();
  // The graticule is shown (either of its two lowest state bits).
  bool GraticuleShown() const { return (graticule.Flags & 3) != 0; }
};

// Page setup as the page-setup dialog and automation exchange it
// (thousandths of an inch).
struct PageSetupInfo {
  int width = 8500;
  int height = 11000;
  int landscape = 0;
};

class CModelWriteScope;

class CPlotDoc : public CDocument, public CUndoDocument, public CObjectDocument {
  DECLARE_SERIAL(CPlotDoc)
 public:
  CPlotDoc();
  ~CPlotDoc() override;

  // --- Files ------------------------------------------------------------------
  virtual bool OnNewDocument() { return true; }
  void Serialize(CArchive& ar) override;  // the document file (its own issue)
  // The load context bound for a file or clipboard transfer (null outside).
  CDocArchiveContext* GetLoadContext() const { return m_pLoadContext; }
  void SetLoadContext(CDocArchiveContext* context) { m_pLoadContext = context; }
  DWORD GetFileVersion() const { return m_fileVersion; }
  void SetFileVersion(DWORD version) { m_fileVersion = version; }
  // Reports a load or save failure: archive and file exceptions without a
  // file name get the path first.
  void ReportSaveLoadException(const char* path, CException* e, bool saving, int defaultId);

  // --- Layers ----------------------------------------------------------------
  // Copies every layer of source into this document (document/MergeDocument.cpp):
  // 1 done or nothing to do, 0 failed (this document is left as it was), -1
  // the user declined.
  int MergeDocument(CPlotDoc* source, bool append);
  CLayerList& GetLayerList() { return m_layers; }
  const CLayerList& GetLayerList() const { return m_layers; }
  PlotLayer* GetActiveLayer() const { return m_layers.GetActiveLayer(); }
  bool AnyLayerHasObjects(bool visibleOnly) const;
  bool HasNoObjects() const;

  // --- Page and units ------------------------------------------------------
  void SetPageUnits(WORD units);
  WORD GetPageUnits() const { return m_pageUnits; }
  // Width and height in thousandths of an inch; the page is centred on the
  // logical origin, the odd unit on the right and bottom.
  void SetPageSize(int width, int height);
  const RECT& GetPageRect() const { return m_pageRect; }
  void GetPageSetup(PageSetupInfo* out) const;
  void ApplyPageSetup(const PageSetupInfo& setup, bool remember);
  double PageToLogical(double x) const;
  double LogicalToPage(double x) const;
  // Page coordinates (origin at the page's lower left corner, y up, in page
  // units) to logical units and back.
  void PageToLogicalPoints(const GPOINT* src, GPOINT* dst, int n) const;
  void LogicalToPagePoints(const GPOINT* src, GPOINT* dst, int n) const;
  // Page units to thousandths of an inch (saturated, rounded half away from
  // zero) and back; other page units are the internal error.
  int32_t PageToInternal(double x) const;
  double InternalToPage(int32_t x) const;

  // --- Tools -----------------------------------------------------------------
  // Makes the tool current. When a tool with the same id is on the stack,
  // the new one is deleted and the tools above the match are ended from the
  // top; false when one refuses (it and those below it stay).
  bool PushTool(CTool* tool);
  CTool* PopTool();  // the caller deletes the tool
  bool CancelTool();
  CTool* GetCurrentTool() const { return m_tools.empty() ? nullptr : m_tools.back(); }
  int GetToolCount() const { return static_cast<int>(m_tools.size()); }
  CTool* GetToolAt(int fromTop) const;
  HCURSOR SetToolCursor(HCURSOR cursor);
  HCURSOR GetToolCursor() const { return m_hToolCursor; }

  // --- Save stack of the current document's drawing matrix --------------------
  // Both work on the current document, whatever object they are called on.
  void PushSaveStack(const void* source, int length);
  void PopSaveStack(void* target, int length);
  int GetSaveStackTop() const { return m_saveTop; }
  CMatrix4x4& DrawingMatrix() { return m_drawMatrix; }

  // --- Styles ----------------------------------------------------------------
  vkc::CFontTable& GetFontTable() { return m_fontTable; }
  vkc::CLineStyleTable& GetLineStyleTable() { return m_lineStyleTable; }
  vkc::CFillPatternTable& GetFillPatternTable() { return m_fillPatternTable; }
  void MergeLineStyle(const vkc::CLineStyleTable* source, LINEBUNDLE* rec);
  void MergeFillPattern(const vkc::CFillPatternTable* source, FILLBUNDLE* rec);
  int MergeFont(const vkc::CFontTable* source, FONTBUNDLE* rec);
  void MergeMarker(const vkc::CFontTable* source, MARKERBUNDLE* rec);

  // --- What display objects ask of their document ----------------------------
  CMatrix4x4 GetObjectMatrix() const override { return m_drawMatrix; }
  const vkc::CLineStyleTable* GetLineStyleTable() const override { return &m_lineStyleTable; }
  const vkc::CFillPatternTable* GetFillPatternTable() const override { return &m_fillPatternTable; }
  vkc::CLineStyleTable* GetLineStyleTableForMerge() override { return &m_lineStyleTable; }
  vkc::CFillPatternTable* GetFillPatternTableForMerge() override { return &m_fillPatternTable; }
  int GetCoordSystemKind() const override;
  void GetEllipsoid(double* radius, double* flattening) const override;
  bool PageToMap(const GPOINT* src, GPOINT* dst, int n) const override;
  bool MapToLonLat(GPOINT* points, int n) const override;
  void MapToMetres(GPOINT* points, int n) const override;
  std::unique_ptr<const CObjectDocument> CopyForMeasures() const override;
  void AppendMeasuresKey(std::vector<double>* key) const override;
  double GroundDistanceToPage(const GPOINT& pagePoint, double distance) const override;
  int GetDistanceUnit() const override { return m_distUnits; }
  int GetAreaUnit() const override { return m_areaUnits; }
  const LABELFORMAT* GetNumberFormat() const override { return &m_defNumberFormat; }
  void MarkModified() override { const_cast<CPlotDoc*>(this)->SetModifiedFlag(true); }
  int GetLayerMapType(const CDisplayList* list) const override;
  bool GetMapTypeObjectExtent(DisplayObject* object, RECT* out) const override;
  CDisplayList* GetActiveList() const override;
  void ShownKindsChanged(bool boundaryKindsChanged) override;
  void GetDefaultLine(LINEBUNDLE* out) const override { *out = m_defLine; }
  void GetDefaultFill(FILLBUNDLE* out) const override { *out = m_defFill; }
  void GetDefaultFont(FONTBUNDLE* out) const override { out->CopyFields(m_defFont); }
  const vkc::CFontTable* GetFontTable() const override { return &m_fontTable; }
  bool AddsRegions() const override { return m_addRegions; }
  // The active layer's region objects removed with undo, the last first,
  // the views invalidated over them; true when any was removed. New regions
  // replace the old ones this way while "Add Regions" is off.
  bool RemoveActiveRegions();
  void RemoveRegionOutlines() override { RemoveActiveRegions(); }
  bool RecordImageForUndo(void* image) override;  // LayerUndo.cpp

  // --- Undo refresh (the journal's hooks) -------------------------------------
  void OnUndoReplayBegin() override;
  void OnUndoRefresh(const UndoRefreshFlags& flags) override;
  void OnUndoReplayEnd() override;
  void OnUndoPaneMarker() override;
  void ReleaseReplayLocks();
  // An entry of the replay loop whose work takes the records' lock itself
  // (a data file linked again refreshes its layer's map) lets go of it
  // meanwhile; the model's write scope keeps the drawing threads out.
  bool PauseReplayRecordLock();
  void ResumeReplayRecordLock();
  // Held by the undo replay loop (OnUndoReplayBegin until OnUndoRefresh):
  // the model's write scope, then the records' lock inside it.
  std::unique_ptr<CModelWriteScope> m_replayWrite;
  std::unique_lock<std::shared_mutex> m_recordReplayLock;

  // --- Drawing, bounds and refresh ---
  // (members of the drawing side, defined in DocDraw.cpp)
  // Draws the document: collar, layers in order, print tiles on a view's
  // picture, insets. False when the drawing was stopped.
  bool Draw(CProgressGDC* dc, RECT* update, bool layersOnly);
  // Recomputes the map frame's bounds; false when nothing counted.
  bool ComputeBounds(bool visibleOnly, bool includeInsets, bool skipHidden, bool forceRecompute,
                     bool includeLegends, bool includeScales, bool includeFrame, bool includeThematic);
  // Redraws the rectangle (logical units; null: everything) in every view.
  void InvalidateViews(const RECT* rect);
  // How a view of the document is invalidated (the map view installs it).
  using ViewInvalidateHook = void (*)(CView* view, const RECT* rect);
  static ViewInvalidateHook SetViewInvalidateHook(ViewInvalidateHook hook);
  // Adds the extents of the graticule and the collar (measured in a screen
  // context) to the rectangle; true.
  bool GetFrameElementsBounds(RECT* r);
  // The legends and scales (first) and the content objects that meet the
  // outline (second); true.
  bool ComputeContentBounds(RECT* legendsAndScales, RECT* content, bool visibleOnly, bool includeInsets,
                            bool skipHidden, bool includeLegends, bool includeScales, bool includeFrame);
  // Adds the legends and scales and the content clipped to the outline's
  // rectangle (the whole outline rectangle when there is no content); true.
  bool ComputeClippedContentBounds(RECT* r, bool visibleOnly, bool includeInsets, bool skipHidden,
                                   bool includeLegends, bool includeScales, bool includeFrame);
  // With the map limits on: the visible drawing's bounds clipped to the
  // limits (as ComputeClippedContentBounds over the visible layers, insets,
  // legends, scales and frame elements); false, and r empty, when they are off.
  bool GetBoundsWithinLimits(RECT* r);
  // The same over the layers of the active inset (nothing without one).
  bool ComputeInsetContentBounds(RECT* r, bool visibleOnly, bool skipHidden, bool includeLegends,
                                 bool includeScales, bool forceRecompute);
  // Every object's bounds and every layer's extent again after a change of
  // coordinates; the document bounds become their union (with the frame
  // elements measured again when asked).
  void TransformLayers(bool a, bool b, bool c, bool regenerateFrame);
  // Multiplies the font size of every text and ID label (1: nothing).
  void ScaleTextSizes(double factor);
  // Every prism layer with a record is rendered anew at its next drawing.
  void InvalidatePrismLayers();
  // Refreshes one thematic layer by its map type; rect (when given) gets the
  // layer's area added on success. True when the map type reported a change.
  bool RefreshMapTypeLayer(PlotLayer* layer, bool rebuild, bool a, bool b, bool invalidate, RECT* rect,
                           bool full);
  // The prism, gradient, cartogram, contour and vector layers (all of them,
  // or the current document's active layer) refreshed without invalidation.
  void RefreshDependentLayers(bool allLayers, RECT* rect, bool full);
  // After a change to one layer: every thematic layer that depends on it;
  // the union of what was refreshed comes back through rect.
  bool RefreshAffectedLayers(PlotLayer* changed, bool a, bool b, bool invalidate, RECT* rect, bool full,
                             bool t1, bool t2, bool t3);
  // Every layer's thematic map after a projection change.
  void RefreshAllMapTypeLayers(bool rebuild, bool b, bool invalidate, RECT* rect);
  // After objects were added: refits the map when the new bounds leave the
  // old bounds and the page, refreshes derived layers, redraws.
  void FitAddedContent(const RECT& oldBounds);
  // Scales the map by one factor so that the bounds fit the page less one
  // inch each way, centred on the page; true.
  bool FitMapToPage();
  // --- end: drawing, bounds and refresh ---

  // --- Fields (declaration order) --------------------------------------------
  void* m_hGdiObject = nullptr;
  DWORD m_fileVersion = kDocFileVersion;
  CLayerList m_layers;
  vkc::CFontTable m_fontTable;
  vkc::CLineStyleTable m_lineStyleTable;
  vkc::CFillPatternTable m_fillPatternTable;
  LINEBUNDLE m_defLine;
  FILLBUNDLE m_defFill;
  FONTBUNDLE m_defFont;
  MARKERBUNDLE m_defMarker;
  LABELFORMAT m_defNumberFormat;
  int16_t m_reserved = 0;
  RECT m_pageRect{0, 0, 0, 0};
  WORD m_pageUnits = PU_INCHES;
  WORD m_coordDisplayUnits = 3;
  WORD m_distUnits = 1;
  WORD m_areaUnits = 1;
  bool m_landscape = false;
  bool m_addRegions = false;
  MapFrameRecord m_mapFrame;
  GPOINT m_pageOrigin{0, 0};
  GPOINT m_mapOrigin{0, 0};
  GPOINT m_mapToPageScale{1, -1};
  GPOINT m_pendingRescale{1, 1};
  double m_mapScaleDenominator = 1.0;
  std::vector<RECT> m_printTiles;
  CString m_path;
  CDocArchiveContext* m_pLoadContext = nullptr;
  CMatrix4x4 m_drawMatrix;
  HCURSOR m_hToolCursor = nullptr;
  int32_t m_handleCount = 0;
  int32_t m_saveTop = 0;
  BYTE m_saveStack[kSaveStackSize] = {};
  std::vector<CTool*> m_tools;  // the back is the current tool
  bool m_printingCancelled = false;
  bool m_exportCancelled = false;
  InsetList m_insets;
  void* m_pAutoPageSetup = nullptr;
  // The view state read from the file while the document had no map view:
  // the first map view made for it takes it (and clears it).
  std::optional<DocViewState> m_storedViewState;
};

// The current map document (CMapApp::GetCurrentDocument), null when there is
// none.
CPlotDoc* GetCurrentPlotDoc();
// The current document; none is the internal error.
CPlotDoc& RequireCurrentPlotDoc();
// The current document's active layer, null when none.
PlotLayer* GetCurrentActiveLayer();

// Forces the document current for its lifetime (no view); nothing for null.
class OptionalDocScope {
 public:
  explicit OptionalDocScope(CPlotDoc* doc);
  ~OptionalDocScope();
  OptionalDocScope(const OptionalDocScope&) = delete;
  OptionalDocScope& operator=(const OptionalDocScope&) = delete;

 private:
  CDocument* m_prevDoc;
  CView* m_prevView;
  bool m_active;
};
