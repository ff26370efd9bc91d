// Objects from imported records: the record callback of the object pass
// turns areas and curves into display objects of the target layer, with
// their line and fill attributes, identifiers, ID labels and attribute
// strings, and picks the layers that the file names.
#include <strings.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "data/Import.h"
#include "data/ImportState.h"
#include "document/LayerUndo.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/ObjectUndo.h"
#include "core/Globals.h"
#include "core/Messages.h"

namespace {

COLORREF ColourOf(uint8_t blue, uint8_t green, uint8_t red)
{
  return static_cast<COLORREF>(blue) << 16 | static_cast<COLORREF>(green) << 8 | red;
}

const char* PrimaryIdOf(const VKI_HEAD* record, const VKI_IDS* ids)
{
  return (record->flags & VKI_HAS_IDS) && ids && ids->primary[0] ? ids->primary : nullptr;
}

// The item of the list named name (without case); null for an empty name.
const VKI_ATTRIBUTE* FindItem(const VKI_ATTRIBUTE_LIST* list, const std::string& name)
{
  if (!list || name.empty())
    return nullptr;
  for (int i = 0; i < list->count; ++i)
    if (list->items[i].name && strcasecmp(list->items[i].name, name.c_str()) == 0)
      return &list->items[i];
  return nullptr;
}

std::string ValueOf(const VKI_ATTRIBUTE* item) { return item && item->value ? item->value : ""; }

void* CopyPoints(const std::vector<GPOINT>& points)
{
  void* block = std::malloc(points.size() * sizeof(GPOINT));
  if (block)
    std::memcpy(block, points.data(), points.size() * sizeof(GPOINT));
  return block;
}

}  // namespace

// --- Attributes -------------------------------------------------------------------

double MapWidthToPage(double length)
{
  const CPlotDoc& doc = RequireCurrentPlotDoc();
  double w = std::fabs(doc.m_mapToPageScale.x) * length * 1000.0 / g_logPerInch;
  if (w < g_logSpaceMin)
    w = g_logSpaceMin;
  if (w > g_logSpaceMax)
    w = g_logSpaceMax;
  return w;
}

int ImportLineStyle(const VKI_LINE* line, CPlotDoc* doc)
{
  if (line->dashCount == 0) {
    if (line->style >= -1 && line->style <= 5)
      return line->style;
    SET_ERRLOC();
    ThrowError(-1);
  }
  if (line->dashCount < 0 || line->dashCount > 10) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // Dashed lines of the file keep the stock style of their kind until the
  // document's line-style table takes imported dash patterns.
  return line->style >= 0 && line->style <= 5 ? line->style : 1;
}

int ImportLineBundle(CPlotDoc* doc, const VKI_HEAD* record, const VKI_LINE* line, LINEBUNDLE* bundle,
                     const ImportState& state)
{
  if (!(record->flags & VKI_HAS_LINE) || !line) {
    doc->GetDefaultLine(bundle);
    return 2;
  }
  int style = ImportLineStyle(line, doc);
  vkc::InitLineBundle(bundle, ColourOf(line->blue, line->green, line->red), style < 0 ? 0 : style, 0);
  if (state.lineWidthsAreMapLengths) {
    double w = MapWidthToPage(line->width);
    bundle->width = static_cast<SHORT>(w < 0 ? 0 : w > 500 ? 500 : std::lround(w));
  } else {
    bundle->realWidth = static_cast<float>(line->width);
    bundle->width = -1;
  }
  return 1;
}

int ImportFillBundle(FILLBUNDLE* bundle, const VKI_FILL* fill, const VKI_HEAD* record, CPlotDoc* doc)
{
  if (!(record->flags & VKI_HAS_FILL) || !fill) {
    doc->GetDefaultFill(bundle);
    return 2;
  }
  int pattern = vkc::FP_SOLID;
  switch (fill->kind) {
    case 0: pattern = vkc::FP_NONE; break;
    case 2: pattern = -8; break;
    case 3: pattern = -7; break;
    case 4: pattern = -6; break;
    case 5: pattern = -5; break;
    case 6: pattern = -4; break;
    case 7: pattern = -3; break;
    default: pattern = vkc::FP_SOLID; break;
  }
  vkc::InitFillBundle(bundle, ColourOf(fill->foreground[0], fill->foreground[1], fill->foreground[2]),
                      ColourOf(fill->background[0], fill->background[1], fill->background[2]), fill->mode, pattern,
                      1, 2);
  return 1;
}

// --- Vertex limits and bad areas ----------------------------------------------------

bool CheckImportVertexCount(const VKI_HEAD* record, const VKI_IDS* ids, int count, const char* file)
{
  const int least = record->type == VKI_REC_POLYLINE ? 2 : 3;
  if (count < least)
    return false;
  if (count >= g_maxPoints) {
    SET_ERRLOC();
    if (const char* pid = PrimaryIdOf(record, ids))
      ShowWarning(5099, pid, static_cast<long>(count), static_cast<long>(g_maxPoints), file);
    else
      ShowWarning(5100, static_cast<long>(count), static_cast<long>(g_maxPoints), file,
                  static_cast<long>(record->position));
    return false;
  }
  return true;
}

void WarnBadImportArea(ImportState& state, const VKI_HEAD* record)
{
  if (state.badAreaWarningOff)
    return;
  std::string ids;
  if (record->type == VKI_REC_POLYGON && (record->flags & VKI_HAS_IDS)) {
    const VKI_IDS* block = reinterpret_cast<const VKI_POLYGON*>(record)->ids;
    if (block && block->primary[0])
      ids += std::string("\nPID: ") + block->primary;
    if (block && block->secondary[0])
      ids += std::string("\nSID: ") + block->secondary;
  }
  SET_ERRLOC();
  if (AskOkCancel(5118, ids.c_str()) == 1)
    state.badAreaWarningOff = true;
}

// --- Layers named by the file ---------------------------------------------------------

void SelectImportLayerByName(ImportState& state, const char* name)
{
  if (!state.importObjToItsOwnLayer || !name || !*name || !state.document)
    return;
  CLayerList& layers = state.document->GetLayerList();
  auto* position = static_cast<POSITION>(state.layerSearch);
  POSITION before = position;
  PlotLayer* layer = layers.FindUnlockedByName(name, &position);
  if (!layer) {
    layer = layers.AddLayer(name, false);
    position = layers.FindLayer(layer);
  }
  if (position != before && layer) {
    RecordUndoStringArray(&layer->m_boundaryFiles, layer);
    layer->AddBoundaryFile(state.fileName);
  }
  state.layerSearch = position;
  state.currentLayer = layer;
  state.layerNamed = true;
  state.targetList = layer->GetDisplayList();
}

void SelectImportLayerFromAttributes(const VKI_ATTRIBUTE_LIST* list, ImportState& state)
{
  if (!state.importObjToItsOwnLayer || !list || list->count < 1)
    return;
  const VKI_ATTRIBUTE& last = list->items[list->count - 1];
  if (last.name && strcasecmp(last.name, "Layer") == 0)
    SelectImportLayerByName(state, last.value);
}

// --- Labels and identifiers -----------------------------------------------------------

namespace {

DL_Text* MakeLabel(CDisplayList* list, DisplayObject* object, const char* text, bool primary, WORD alignment,
                   const FONTBUNDLE& font)
{
  const bool ids = object->SupportsIDs();
  auto* label = new DL_Text(static_cast<BYTE>(ids ? (primary ? DOK_PID : DOK_SID) : DOK_TEXT));
  label->m_text = text;
  label->m_font = font;
  label->m_font.flags = static_cast<WORD>((label->m_font.flags & ~0xF) | (alignment & 0xF));
  const GPOINT& at = *object->CentroidRef();
  label->m_anchor = at;
  const LONG x = static_cast<LONG>(std::lround(at.x));
  const LONG y = static_cast<LONG>(std::lround(at.y));
  label->m_bounds = RECT{x, y, x, y};
  if (ids) {
    label->m_pOwner = object;
    DL_Text** slot = primary ? object->PIDLabelRef() : object->SIDLabelRef();
    if (slot)
      *slot = label;
  }
  list->AddObject(label);
  RecordUndoObjectInsertion(label);
  return label;
}

}  // namespace

void CreateObjectLabels(CDisplayList* list, DisplayObject* object, const char* primary, const char* secondary,
                        const FONTBUNDLE* font)
{
  if (!object->CentroidRef())
    return;
  FONTBUNDLE f;
  if (font)
    f = *font;
  else
    f = RequireCurrentPlotDoc().m_defFont;
  const bool havePrimary = primary && *primary;
  const bool haveSecondary = secondary && *secondary;
  // horizontal 0 left, 1 centre, 2 right; vertical 0 top, 4 base line, 8 bottom, 12 centre
  if (havePrimary)
    MakeLabel(list, object, primary, true, haveSecondary ? (1 | 8) : (1 | 12), f);
  if (haveSecondary)
    MakeLabel(list, object, secondary, false, havePrimary ? (1 | 0) : (1 | 12), f);
}

void AttachImportedLabels(CDisplayList* list, DisplayObject* object, const char* primary, const char* secondary,
                          const char* attribute1, const char* attribute2, const char* hyperlink,
                          const FONTBUNDLE* font)
{
  CreateObjectLabels(list, object, primary, secondary, font);
  if (attribute1 && *attribute1)
    object->SetAttributeText(3, attribute1);
  if (attribute2 && *attribute2)
    object->SetAttributeText(4, attribute2);
  if (hyperlink && *hyperlink)
    object->SetAttributeText(13, hyperlink);
}

bool ApplyImportIDs(const VKI_ATTRIBUTE_LIST* list, ImportState& state, DisplayObject* object)
{
  CPlotDoc* doc = state.document;
  if (!list) {
    if (!state.zLevelSet)
      return true;
    std::string pid;
    if (state.generatePID)
      pid = "PID_" + std::to_string(state.pidCounter++);
    AttachImportedLabels(state.targetList, object, pid.c_str(), nullptr, nullptr, nullptr, nullptr,
                         &doc->m_defFont);
    return true;
  }
  std::string values[5];
  for (int f = 0; f < 5; ++f)
    values[f] = ValueOf(FindItem(list, state.fieldNames[f]));
  if (values[0].empty() && state.generatePID)
    values[0] = "PID_" + std::to_string(state.pidCounter++);
  AttachImportedLabels(state.targetList, object, values[0].c_str(), values[1].c_str(), values[2].c_str(),
                       values[3].c_str(), values[4].c_str(), &doc->m_defFont);
  return true;
}

// --- The object pass ----------------------------------------------------------------------

namespace {

int StoreFailed(ImportState& state)
{
  state.status = IMPORT_STORE_FAILED;
  return 0;
}

int ImportPolylineRecord(const VKI_POLYLINE* rec, ImportState& state)
{
  SelectImportLayerFromAttributes(rec->attributes, state);
  if (!CheckImportVertexCount(&rec->head, rec->ids, rec->count, state.fileName))
    return 1;
  std::vector<GPOINT>& points = state.scratchPoints;
  points.resize(static_cast<size_t>(rec->count));
  std::memcpy(points.data(), rec->vertices, points.size() * sizeof(GPOINT));
  if (!ConvertImportedPoints(points.data(), rec->count) || points.size() < 2)
    return 1;
  LINEBUNDLE line;
  ImportLineBundle(state.document, &rec->head, &rec->line, &line, state);
  void* block = CopyPoints(points);
  if (!block) {
    SET_ERRLOC();
    ReportError(5001);
    return 1;
  }
  DL_Curve* curve = CreateCurveObject(state.targetList, 0, 1.0, static_cast<GPOINT*>(block),
                                      static_cast<int>(points.size()), &line, nullptr, 1);
  if (!curve)
    return StoreFailed(state);
  state.created.push_back(curve);
  if (!ApplyImportIDs(rec->attributes, state, curve))
    return StoreFailed(state);
  return 1;
}

int ImportPolygonRecord(const VKI_POLYGON* rec, ImportState& state)
{
  if (rec->ringCount < 1 || rec->ringCount > 65535) {
    SET_ERRLOC();
    ReportError(5058);
    return 1;
  }
  SelectImportLayerFromAttributes(rec->attributes, state);
  // the run's own buffers: no allocation per record
  std::vector<GPOINT>& points = state.scratchPoints;
  std::vector<int>& counts = state.scratchCounts;
  points.clear();
  counts.clear();
  const auto* v = reinterpret_cast<const GPOINT*>(rec->vertices);
  long long at = 0;
  for (int r = 0; r < rec->ringCount; ++r) {
    const int n = rec->ringCounts[r];
    if (n < 0)
      return 1;
    const GPOINT* ring = v + at;
    at += n;
    const bool closed = n > 0 && ring[0].x == ring[n - 1].x && ring[0].y == ring[n - 1].y;
    if (n <= 2 && closed) {
      WarnBadImportArea(state, &rec->head);
      continue;
    }
    if (n == 0)
      continue;
    points.insert(points.end(), ring, ring + n);
    int kept = n;
    if (!closed) {
      points.push_back(ring[0]);
      ++kept;
    }
    counts.push_back(kept);
  }
  if (counts.empty())
    return 1;
  if (!CheckImportVertexCount(&rec->head, rec->ids, static_cast<int>(points.size()), state.fileName))
    return 1;
  if (!ConvertImportedRings(points, counts) || points.size() < 3)
    return 1;
  LINEBUNDLE line;
  FILLBUNDLE fill;
  ImportLineBundle(state.document, &rec->head, &rec->line, &line, state);
  ImportFillBundle(&fill, &rec->fill, &rec->head, state.document);
  void* block = CopyPoints(points);
  int* ringBlock = nullptr;
  if (counts.size() > 1) {
    ringBlock = static_cast<int*>(std::malloc(counts.size() * sizeof(int)));
    if (ringBlock)
      std::memcpy(ringBlock, counts.data(), counts.size() * sizeof(int));
  }
  if (!block || (counts.size() > 1 && !ringBlock)) {
    std::free(block);
    std::free(ringBlock);
    SET_ERRLOC();
    ReportError(5001);
    return 1;
  }
  DL_Area* area = CreateAreaObject(state.targetList, 0, 0, 1.0, static_cast<GPOINT*>(block),
                                   static_cast<int>(points.size()), ringBlock, static_cast<int>(counts.size()), &line,
                                   &fill, 1);
  if (!area)
    return StoreFailed(state);
  state.created.push_back(area);
  if (!ApplyImportIDs(rec->attributes, state, area))
    return StoreFailed(state);
  return 1;
}

}  // namespace

static int ImportArcRecord(const VKI_ARC* rec, ImportState& state)
{
  SelectImportLayerFromAttributes(rec->attributes, state);
  std::vector<GPOINT>& points = state.scratchPoints;
  if (!ImportArcPoints(rec, points))
    return 1;
  const bool area = rec->head.type != VKI_REC_ARC;
  if (!ConvertImportedPoints(points.data(), static_cast<int>(points.size())))
    return 1;
  LINEBUNDLE line;
  ImportLineBundle(state.document, &rec->head, &rec->line, &line, state);
  if (area)
    points.push_back(points.front());
  void* block = CopyPoints(points);
  if (!block) {
    SET_ERRLOC();
    ReportError(5001);
    return 1;
  }
  DisplayObject* made = nullptr;
  if (area) {
    FILLBUNDLE fill;
    ImportFillBundle(&fill, &rec->fill, &rec->head, state.document);
    made = CreateAreaObject(state.targetList, 0, 0, 1.0, static_cast<GPOINT*>(block), static_cast<int>(points.size()),
                            nullptr, 1, &line, &fill, 1);
  } else {
    made = CreateCurveObject(state.targetList, 0, 1.0, static_cast<GPOINT*>(block), static_cast<int>(points.size()),
                             &line, nullptr, 1);
  }
  if (!made)
    return StoreFailed(state);
  state.created.push_back(made);
  if (!ApplyImportIDs(rec->attributes, state, made))
    return StoreFailed(state);
  return 1;
}

bool ImportArcPoints(const VKI_ARC* rec, std::vector<GPOINT>& out)
{
  out.clear();
  const double cx = (rec->box.left + rec->box.right) / 2;
  const double cy = (rec->box.top + rec->box.bottom) / 2;
  const double rx = std::fabs(rec->box.right - rec->box.left) / 2;
  const double ry = std::fabs(rec->box.top - rec->box.bottom) / 2;
  if ((rec->startX == cx && rec->startY == cy) || (rec->endX == cx && rec->endY == cy) || rx == 0 || ry == 0)
    return false;
  const double a0 = std::atan2((rec->startY - cy) / ry, (rec->startX - cx) / rx);
  double sweep = std::atan2((rec->endY - cy) / ry, (rec->endX - cx) / rx) - a0;
  if (rec->startX == rec->endX && rec->startY == rec->endY)
    sweep = 2 * M_PI;  // the same point: the whole ellipse
  else if (sweep <= 0)
    sweep += 2 * M_PI;  // counter-clockwise from the start to the end
  const bool pie = rec->head.type == VKI_REC_PIE;
  const int arcPoints = pie ? kImportArcPoints - 1 : kImportArcPoints;
  if (pie)
    out.push_back(GPOINT{cx, cy});
  for (int i = 0; i < arcPoints; ++i) {
    const double a = a0 + sweep * i / (arcPoints - 1);
    out.push_back(GPOINT{cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return true;
}

int CreateImportedObject(const VKI_HEAD* record, void* statePointer)
{
  auto& state = *static_cast<ImportState*>(statePointer);
  if (!record || !state.targetList)
    return 0;
  switch (record->type) {
    case VKI_REC_HEADER:
      state.headerText = reinterpret_cast<const VKI_HEADER*>(record)->description;
      return 1;
    case VKI_REC_POLYLINE:
      return ImportPolylineRecord(reinterpret_cast<const VKI_POLYLINE*>(record), state);
    case VKI_REC_POLYGON:
      return ImportPolygonRecord(reinterpret_cast<const VKI_POLYGON*>(record), state);
    case VKI_REC_ARC:
    case VKI_REC_PIE:
    case VKI_REC_CHORD:
      return ImportArcRecord(reinterpret_cast<const VKI_ARC*>(record), state);
    case VKI_REC_LAYER_NAME:
      SelectImportLayerByName(state, reinterpret_cast<const VKI_LAYER_NAME*>(record)->name);
      return 1;
    case VKI_REC_ZLEVEL:
      state.zLevel = reinterpret_cast<const VKI_ZLEVEL*>(record)->z;
      state.zLevelSet = true;
      return 1;
    default:
      // points, texts, solids, images and metafiles come with their own
      // object kinds
      return 1;
  }
}
