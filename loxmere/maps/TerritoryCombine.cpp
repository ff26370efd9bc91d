// Combining the areas of each territory into one area.
#include "maps/TerritoryCombine.h"

#include <vector>

#include "analysis/SetOpIdOptions.h"
#include "base/Undo.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "maps/TerritoryMap.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "objects/GeometryBuffers.h"
#include "objects/ObjectUndo.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "vazudur2/ImaPolygon.h"

namespace {
// Unites the areas of each territory into one new area per territory, in two passes. The first
// pass walks the source layer's display list and gathers one polygon per territory in memory. The
// second turns each union that has contours into an area object on the target layer, inside a
// single undo step. That step opens only after the first pass has succeeded and found something,
// so a failed union returns before the document changes.
constexpr int kCreationUndoName = 7312;
}  // namespace

int CombineTerritoryAreas(PlotLayer* layer, const TerritoryMapData& data, const CombineTerritoryOptions& options)
{
  CPlotDoc* doc = layer ? layer->GetDocument() : nullptr;
  CDisplayList* source = layer ? layer->GetDisplayList() : nullptr;
  if (!doc || !source || data.numTerritories <= 0 || !data.territories) return 0;
  if (options.target && options.target->WarnIfLocked()) return 0;
  // Every union first: a failing polygon operation changes nothing.
  std::vector<CImaPolygon> unions(static_cast<size_t>(data.numTerritories));
  // Tells a territory's first area, which is copied in, from later ones, which go through Union.
  // It also keeps territories without areas out of the second pass.
  std::vector<bool> any(static_cast<size_t>(data.numTerritories), false);
  for (POSITION pos = source->GetHeadPosition(); pos;) {
    DisplayObject* o = source->GetNextObject(pos);
    if (!o || o->m_kind != DOK_AREA) continue;
    const int t = GetObjectTerritory(o, data.numTerritories);
    if (t < 0) continue;
    CAutoBuffer pb, cb;
    GPOINT* pts = nullptr;
    int rings = 0;
    const int n = o->GetDrawVertices(&pts, &rings, &pb, &cb, true);
    if (n < 4 || !pts) continue;
    std::vector<int> counts;
    // cb holds one int per ring, the point count of that ring. Without rings the n points count as
    // a single ring.
    if (rings > 0 && cb.Get())
      counts.assign(static_cast<const int*>(cb.Get()), static_cast<const int*>(cb.Get()) + rings);
    else
      counts.push_back(n);
    const CImaPolygon area(pts, counts.data(), static_cast<int>(counts.size()));
    if (!any[static_cast<size_t>(t)]) {
      unions[static_cast<size_t>(t)] = area;
      any[static_cast<size_t>(t)] = true;
    } else if (!unions[static_cast<size_t>(t)].Union(area)) {
      return -1;
    }
  }
  bool anything = false;
  for (bool b : any) anything = anything || b;
  if (!anything) return 0;

  CUndoScope undo(kCreationUndoName);
  DocumentUi().ShowSelectionHandles(doc, false);
  PlotLayer* target = options.target;
  if (!target) {
    PlotLayer* active = doc->GetActiveLayer();
    target = doc->m_layers.AddLayer(nullptr, false);
    // Puts the earlier active layer back, so that adding a layer does not move the user away from
    // the one in use.
    if (active) doc->m_layers.SetActiveLayer(active);
  }
  CDisplayList* list = target ? target->GetDisplayList() : nullptr;
  if (!list) {
    undo.End(false);
    DocumentUi().ShowSelectionHandles(doc, true);
    return 0;
  }
  LINEBUNDLE line;
  if (options.hasLine)
    line = options.line;
  else
    doc->GetDefaultLine(&line);
  RECT dirty;
  RectSetEmpty(&dirty);
  int made = 0;
  CIdAssigner assigner(options.ids ? *options.ids : SetOpIdOptions{});
  // The walk over the source list is finished by now, so new areas placed on the source layer
  // itself are not combined again.
  for (int t = 0; t < data.numTerritories; ++t) {
    const CImaPolygon& u = unions[static_cast<size_t>(t)];
    if (!any[static_cast<size_t>(t)] || u.GetNumContours() == 0) continue;
    // The first call passes no arrays and only yields the point total that sizes the buffers; the
    // second call fills them.
    const unsigned total = u.GetPolyPolygon(nullptr, static_cast<int*>(nullptr), true);
    std::vector<GPOINT> points(total);
    std::vector<int> counts(u.GetNumContours());
    u.GetPolyPolygon(points.data(), counts.data(), true);
    DL_Area* area = CreateAreaFromArrays(list, points, counts, &line, &data.territories[t].fill, 1);
    if (!area) continue;
    RecordUndoObjectInsertion(area);
    // Identifiers take precedence over the name. A territory with an empty name gets no label at
    // all.
    if (options.ids != nullptr)
      assigner.Assign(area, {}, nullptr);
    else if (options.nameAsPid && data.territories[t].name[0])
      SetIDLabel(target, area, data.territories[t].name, true, false, &dirty);
    RectUnion(&dirty, &area->m_bounds);
    ++made;
  }
  // When no area could be created the step is not kept, and the modified flag stays as it was.
  undo.End(made > 0);
  if (made > 0) {
    doc->SetModifiedFlag(true);
    doc->InvalidateViews(IsRectEmpty(&dirty) ? nullptr : &dirty);
    DocumentUi().LayerTreeChanged(doc);
  }
  DocumentUi().ShowSelectionHandles(doc, true);
  return made;
}
