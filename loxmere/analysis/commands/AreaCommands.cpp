/*
 * Connects the map views' area commands to the analysis code that carries them out. A menu id
 * arrives through the message map at a one-line handler, which calls the matching worker, while
 * update handlers look at the active layer's selection to decide whether an item is enabled. Two
 * hook tables run the other way: the analysis code calls them to show progress and to quiet the
 * windows during a run, so it needs no knowledge of status bar or view classes.
 * InstallAreaCommands must run once before any of this takes effect.
 */
#include "commands/AreaCommands.h"

#include <memory>

#include "afx/CmdTarget.h"
#include "analysis/AnalysisGauge.h"
#include "analysis/BufferZoneDlg.h"
#include "analysis/ConvexHullDlg.h"
#include "analysis/TriangulationVoronoiDlg.h"
#include "analysis/areaConversions.h"
#include "analysis/areaDialogs.h"
#include "commands/BreakMetafile.h"
#include "afx/WinApp.h"
#include "data/Import.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "mapview/SelectionHandles.h"
#include "mapview/StatusBar.h"
#include "objects/DisplayList.h"

namespace {

// The active layer of the current document when it is unlocked and of a
// kind the commands work on.
CDisplayList* EditableList()
{
  // Null stands for four cases alike: no document, no active layer, a locked layer, or a prism or
  // cartogram map. Callers test only the returned list.
  CPlotDoc* doc = GetCurrentPlotDoc();
  PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
  if (layer == nullptr || layer->IsLocked()) return nullptr;
  const WORD type = layer->GetMapType();
  if (type == MAP_PRISM || type == MAP_CARTOGRAM) return nullptr;
  return layer->GetDisplayList();
}

// Holds no data, so the single global instance serves every map view. Each handler reads the
// current document afresh, and refusals and messages are left to the called worker.
class CAreaCommands : public CCmdTarget {
 public:
  void OnBufferZone() { RunBufferZoneCommand(); }
  void OnUpdateBufferZone(CCmdUI* ui)
  {
    CDisplayList* list = EditableList();
    // One object of the three kinds is enough, since the counts are added: no areas, no curves and
    // one point give 1 > 0.
    ui->Enable(list != nullptr && list->GetSelectedCountOfKind(DOK_AREA) + list->GetSelectedCountOfKind(DOK_CURVE) +
                                          list->GetSelectedCountOfKind(DOK_POINT) >
                                      0);
  }
  void OnUnion() { RunUnionOfAreasCommand(); }
  void OnIntersect() { RunIntersectAreasCommand(); }
  void OnDifference() { RunDifferenceOfAreasCommand(); }
  void OnDivide() { RunDivideAreasCommand(); }
  void OnEnclose() { RunEncloseCommand(); }
  void OnConvexHull() { RunConvexHullCommand(); }
  void OnSnap() { RunSnapBoundariesCommand(); }
  // Triangulation and Thiessen share one worker; the flag is true for Thiessen.
  void OnTriangulation() { RunTriangulationCommand(false); }
  void OnThiessen() { RunTriangulationCommand(true); }
  void OnIntersectionPoints() { RunIntersectionPointsCommand(); }
  void OnAreaToCurve() { ConvertAreasToCurves(); }
  void OnCurveToArea() { ConvertCurvesToAreas(); }
  void OnSplineToRegular() { ConvertSplinesToRegular(); }
  void OnShapeToArea() { ConvertShapesToAreas(); }
  void OnPointsToCurve() { ConvertPointsToCurve(); }
  void OnCurveToPoints() { ConvertCurvesToPoints(); }
  void OnSharedBorder() { CurveToAreaWithSharedBorder(); }
  void OnUpdateSharedBorder(CCmdUI* ui)
  {
    CDisplayList* list = EditableList();
    // The total of 2 rules out a third object of another kind: an area, a curve and a text pass
    // both kind tests but count 3, so the item is disabled.
    ui->Enable(list != nullptr && list->GetSelectedCount() == 2 && list->GetSelectedCountOfKind(DOK_AREA) == 1 &&
               list->GetSelectedCountOfKind(DOK_CURVE) == 1);
  }
  void OnBreakMetafile() { BreakMetafiles(); }
  void OnUpdateBreakMetafile(CCmdUI* ui)
  {
    CPlotDoc* doc = GetCurrentPlotDoc();
    PlotLayer* layer = doc ? doc->GetActiveLayer() : nullptr;
    // Does not go through EditableList, because a cartogram layer is accepted here and only a
    // prism map is refused.
    ui->Enable(layer != nullptr && !layer->IsLocked() && layer->GetMapType() != MAP_PRISM &&
               layer->GetDisplayList()->GetSelectedCountOfKind(DOK_METAFILE) > 0);
  }
  void OnUpdateAreasOrCurves(CCmdUI* ui)
  {
    CDisplayList* list = EditableList();
    // The sum counts, so one area with one curve passes, as do two curves.
    ui->Enable(list != nullptr && list->GetSelectedCountOfKind(DOK_AREA) + list->GetSelectedCountOfKind(DOK_CURVE) >= 2);
  }
  void OnUpdateMultipleAreas(CCmdUI* ui)
  {
    CDisplayList* list = EditableList();
    ui->Enable(list != nullptr && list->GetSelectedCountOfKind(DOK_AREA) >= 2);
  }
  void OnUpdateDivide(CCmdUI* ui)
  {
    CDisplayList* list = EditableList();
    // Exactly one curve but any number of areas from one up. Selected objects of other kinds do
    // not matter, as the total is not tested.
    ui->Enable(list != nullptr && list->GetSelectedCountOfKind(DOK_CURVE) == 1 &&
               list->GetSelectedCountOfKind(DOK_AREA) >= 1);
  }
  DECLARE_MESSAGE_MAP()
};

// Several ids share an update handler, so changing OnUpdateMultipleAreas affects 1103, 1104 and
// 1167, and OnUpdateAreasOrCurves both 1194 and 1192.
BEGIN_MESSAGE_MAP(CAreaCommands, CCmdTarget)
ON_COMMAND(1123, OnBufferZone)
ON_UPDATE_COMMAND_UI(1123, OnUpdateBufferZone)
ON_COMMAND(1103, OnUnion)
ON_UPDATE_COMMAND_UI(1103, OnUpdateMultipleAreas)
ON_COMMAND(1104, OnIntersect)
ON_UPDATE_COMMAND_UI(1104, OnUpdateMultipleAreas)
ON_COMMAND(1167, OnDifference)
ON_UPDATE_COMMAND_UI(1167, OnUpdateMultipleAreas)
ON_COMMAND(1166, OnDivide)
ON_UPDATE_COMMAND_UI(1166, OnUpdateDivide)
ON_COMMAND(1194, OnEnclose)
ON_UPDATE_COMMAND_UI(1194, OnUpdateAreasOrCurves)
ON_COMMAND(1193, OnConvexHull)
ON_COMMAND(1326, OnSnap)
ON_COMMAND(1190, OnTriangulation)
ON_COMMAND(1191, OnThiessen)
ON_COMMAND(1192, OnIntersectionPoints)
ON_UPDATE_COMMAND_UI(1192, OnUpdateAreasOrCurves)
ON_COMMAND(1113, OnAreaToCurve)
ON_COMMAND(1112, OnCurveToArea)
ON_COMMAND(1264, OnSplineToRegular)
ON_COMMAND(1117, OnShapeToArea)
ON_COMMAND(1168, OnPointsToCurve)
ON_COMMAND(1169, OnCurveToPoints)
ON_COMMAND(1165, OnSharedBorder)
ON_UPDATE_COMMAND_UI(1165, OnUpdateSharedBorder)
ON_COMMAND(1189, OnBreakMetafile)
ON_UPDATE_COMMAND_UI(1189, OnUpdateBreakMetafile)
END_MESSAGE_MAP()

CAreaCommands g_areaCommands;

// The analysis runs show the status bar's gauge (updated at most every
// 100 ms); Esc stops those that let it.
const AnalysisGaugeHooks kStatusBarGauge{
    [](const char* message, bool escCancels) -> void* {
      // The caller holds the gauge as an opaque pointer and must hand it back to the last hook,
      // which casts it before deleting so that the destructor runs.
      return new CStatusGauge(message, escCancels ? GAUGE_ESC_CANCELS : 0, 100);
    },
    [](void* gauge, double done) { return static_cast<CStatusGauge*>(gauge)->SetFraction(done); },
    [](void* gauge, const char* message) { static_cast<CStatusGauge*>(gauge)->SetMessage(message); },
    [](void* gauge) { delete static_cast<CStatusGauge*>(gauge); },
};

// While a run changes the map, the map view hides the selection handles
// and, with many objects, the Object Manager pane waits for the end.
struct WindowRunState {
  std::unique_ptr<CHideHandles> handles;
  // Stays empty when no freeze was asked for or the program has no main window.
  std::unique_ptr<ObjectManagerUpdateLock> objectManager;
};
const AnalysisRunHooks kWindowRun{
    [](bool freezeObjectManager) -> void* {
      // Owned by the caller as an opaque pointer until the end hook below deletes it.
      auto* state = new WindowRunState;
      state->handles = std::make_unique<CHideHandles>();
      if (freezeObjectManager && AfxGetMainWnd() != nullptr)
        state->objectManager = std::make_unique<ObjectManagerUpdateLock>();
      return state;
    },
    [](void* state) {
      auto* s = static_cast<WindowRunState*>(state);
      if (s == nullptr) return;
      // Resetting an empty pointer does nothing, so runs without the freeze take the same path.
      s->objectManager.reset();  // the pane lists the objects once
      delete s;                  // then the handles come back
    },
};

}  // namespace

// Later calls do nothing, so the target is not added twice. The registered addresses are those of
// namespace-scope objects, which outlive every run.
void InstallAreaCommands()
{
  static bool done = false;
  if (!done) {
    done = true;
    AddMapCommandTarget(&g_areaCommands);
    SetAnalysisGaugeHooks(&kStatusBarGauge);
    SetAnalysisRunHooks(&kWindowRun);
  }
}
