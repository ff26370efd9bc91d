// The pin map's drawing and entries.
#include "maps/PinMap.h"

#include <cstdio>

#include "base/Undo.h"
#include "document/LayerDraw.h"
#include "document/LayerRecords.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotLayer.h"
#include "maps/MapTypeProtocol.h"
#include "maps/PinCreation.h"
#include "link/WorksheetLinks.h"
#include "maps/PinLegend.h"
#include "maps/PinLocations.h"
#include "maps/PinMapSheet.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "view/DrawingContexts.h"

namespace {

// Replaces the built-in dialog when set; null means that EditPinMap runs RunPinMapSheet.
bool (*g_pinDialog)(PlotLayer*, const char*) = nullptr;

bool Skip(DisplayObject* o, bool selectedOnly)
{
  return !o || o->m_kind == DOK_LEGEND || o->m_kind == DOK_SCALE || (selectedOnly && !o->IsSelected());
}

}  // namespace

// Draws in two passes, everything but the labels first and then the ID labels, so that no pin
// covers a label. A layer without a pin record is drawn as a plain display list.
bool DrawPinMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  if (!GetLayerRecordOfType(layer, MAPTYPE_PIN))
    return DrawDisplayList(list, dc, rect, selectedOnly);
  if (!list)
    return true;
  // False from the first pass leaves out the labels, yet the layer still counts as drawn.
  if (!DrawObjectsWithoutLabels(list, dc, rect, selectedOnly))
    return true;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    // A null rectangle means no clipping, so every label that is not skipped is drawn.
    if (Skip(o, selectedOnly) || !o->IsIDLabel() || (rect && !RectsIntersect(&o->m_bounds, rect)))
      continue;
    o->Draw(dc);
    if (dc->CallProgress())
      break;
  }
  return true;
}

bool EditPinMap(bool load, PlotLayer* layer, const char* dataPath)
{
  // Without load this is the interactive edit; the rest of the function only restores the links of
  // an existing pin layer.
  if (!load)
    return g_pinDialog ? g_pinDialog(layer, dataPath) : RunPinMapSheet(layer, dataPath);
  auto* rec = dynamic_cast<PinMapData*>(layer->GetMapTypeData());
  if (!rec)
    return false;
  rec->typeId = MAPTYPE_PIN;
  // Pins located through a location file link that file again (the
  // worksheet sorted by its key for the lookups of later recreations).
  if (rec->locMethod == PINLOC_FILE && !layer->m_auxDataPath.IsEmpty()) {
    CUndoSuspendScope suspend;
    // The link call gets a writable copy of the path, which is stored back only once linking has
    // succeeded.
    char path[kDataPathSize];
    std::snprintf(path, sizeof path, "%s", layer->m_auxDataPath.c_str());
    if (!LinkDataFileToLayer(layer, nullptr, path, layer->m_auxSheetName.c_str(), dataPath, true))
      return false;
    layer->m_auxDataPath = path;
    if (LXWksDoc* location = layer->GetAuxWorksheet())
      SortLocationWorksheet(location, LayerLocationColumn(layer, LOCATION_ID));
  }
  // The layer's own data are linked last, so a location file that cannot be linked ends the load
  // before this step.
  return EnsureLayerDataLinked(layer, dataPath);
}

void SetPinMapDialogRunner(bool (*run)(PlotLayer* layer, const char* dataPath)) { g_pinDialog = run; }

// Must run before pin layers are drawn or edited through the map type tables, since it hooks the
// functions of this module into them.
void RegisterPinMap()
{
  SetMapTypeDrawProc(MAP_PIN, DrawPinMap);
  MapTypeEntries entries;
  entries.edit = EditPinMap;
  entries.legend = BuildPinMapLegend;
  entries.update = UpdatePinMap;
  entries.toBaseMap = [](PlotLayer* layer) { ReleasePinObjects(layer); };
  entries.reset = [](PlotLayer* layer) { RemovePinObjects(layer->GetDisplayList()); };
  SetMapTypeEntries(MAP_PIN, entries);
  GetLayerRecordHooks().labelPinsFromData = [](PlotLayer* layer) { LabelPinsFromData(layer); };
}
