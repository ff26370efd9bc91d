// Objects from imported records: the record callback of the object pass
// turns areas and curves into display objects of the target layer, with
// their line and fill attributes, identifiers, ID labels and attribute
// strings, and picks the layers that the file names.
#include <strings.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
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
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "attributes/Attributes.h"
#include "vazudur2/Gdc.h"
#include "objects/DisplayList.h"
#include "objects/PerimeterWork.h"
#include "objects/ObjectUndo.h"
#include "core/Globals.h"
#include "core/Messages.h"

namespace {

// Packs the channels in COLORREF order, red in the lowest byte: blue 255, green 128, red 0 gives
// 0xFF8000. The parameters run blue first, which is why callers pass the elements 0, 1, 2 of a
// record's colour arrays in that order.
COLORREF ColourOf(uint8_t blue, uint8_t green, uint8_t red)
{
  return static_cast<COLORREF>(blue) << 16 | static_cast<COLORREF>(green) << 8 | red;
}

// The flag, the pointer and the first character are all tested, so callers get either a text that
// is not empty or null, and null selects the message without an identifier.
const char* PrimaryIdOf(const VKI_HEAD* record, const VKI_IDS* ids)
{
  return (record->flags & VKI_HAS_IDS) && ids && ids->primary[0] ? ids->primary : nullptr;
}

// The item of the list named name (without case); null for an empty name.
const VKI_ATTRIBUTE* FindItem(const VKI_ATTRIBUTE_LIST* list, const std::string& name)
{
  if (!list || name.empty())
    return nullptr;
  // The first match wins when a name occurs twice. The answer points into the list itself, which
  // lets ApplyImportIDs compute the item's index by subtracting list->items.
  for (int i = 0; i < list->count; ++i)
    if (list->items[i].name && strcasecmp(list->items[i].name, name.c_str()) == 0)
      return &list->items[i];
  return nullptr;
}

std::string ValueOf(const VKI_ATTRIBUTE* item) { return item && item->value ? item->value : ""; }

// Gives the creation functions a malloc block of their own instead of the vector's memory, since
// the scratch vectors are refilled by later records. Null means that no memory was left; the
// callers report 5001 and drop the object.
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
  // The scale comes from the current document, so the map has to be fitted to the page before
  // widths are converted. The sign of the scale is dropped because a mirrored axis must not give a
  // negative width. Division by the page units per inch and the factor 1000 yield thousandths of
  // an inch, and the result is held between g_logSpaceMin and g_logSpaceMax, even for a length of
  // zero.
  const CPlotDoc& doc = RequireCurrentPlotDoc();
  double w = std::fabs(doc.m_mapToPageScale.x) * length * 1000.0 / g_logPerInch;
  if (w < g_logSpaceMin)
    w = g_logSpaceMin;
  if (w > g_logSpaceMax)
    w = g_logSpaceMax;
  return w;
}

// Answers a style number in one of two ranges: without dashes the record's own style, accepted
// from -1 to 5, and with dashes the position of a new table item plus LS_TABLE_BASE. Other styles,
// and dash counts below 0 or above 10, are treated as errors and not replaced by a default.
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
  // A dash pattern of the file becomes an item of the document's line-style
  // table; the table's items hold up to five lengths.
  vkc::LINEITEM item;
  std::snprintf(item.name, sizeof item.name, "%s", "Unknown Imported");
  item.type = 3;
  // A pattern of 7 dashes keeps its first 5 lengths; the rest are dropped.
  item.count = static_cast<SHORT>(std::min(line->dashCount, 5));
  for (int i = 0; i < item.count; ++i) {
    // Each length is rounded and then held between 1 and 32767, so a very short dash does not
    // vanish into a zero length.
    const double d = std::lround(MapWidthToPage(line->dashes[i]));
    item.values[i] = static_cast<LONG>(d < 1 ? 1 : d > 32767 ? 32767 : d);
  }
  const int index = doc->GetLineStyleTable().Add(item);
  if (index < 0) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  return index + vkc::LS_TABLE_BASE;
}

// Answers 1 when the bundle was made from the record and 2 when the document's default line was
// used. The flag in the record's head decides, not the pointer alone: callers pass the address of
// a member, which is never null even if the file gave no line.
int ImportLineBundle(CPlotDoc* doc, const VKI_HEAD* record, const VKI_LINE* line, LINEBUNDLE* bundle,
                     const ImportState& state)
{
  if (!(record->flags & VKI_HAS_LINE) || !line) {
    doc->GetDefaultLine(bundle);
    return 2;
  }
  int style = ImportLineStyle(line, doc);
  // Style -1 is accepted by ImportLineStyle but becomes 0 here, so the bundle does not receive a
  // negative style.
  vkc::InitLineBundle(bundle, ColourOf(line->blue, line->green, line->red), style < 0 ? 0 : style, 0);
  if (state.lineWidthsAreMapLengths) {
    double w = MapWidthToPage(line->width);
    // A map length becomes a page width of at most 500. In the other branch the file's width is
    // kept unscaled in realWidth, and width is set to -1 instead of a size of its own.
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
  // Kinds 2 to 7 map to the pattern number kind - 10, so 2 gives -8 and 7 gives -3. Kind 0 leaves
  // the area unfilled, and kind 1 as well as any unknown kind falls back to solid.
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

bool ImportFont(const VKI_TEXT* record, FONTBUNDLE* font, CPlotDoc* doc)
{
  // alignment: high byte 1 left, 2 centre, 3 right; low byte 1 top, 2 base
  // line, 3 bottom, 4 centre
  const int horizontal = record->alignment >> 8;
  const int vertical = record->alignment & 0xFF;
  if (horizontal < 1 || horizontal > 3 || vertical < 1 || vertical > 4) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  static const WORD kVertical[] = {0, 4, 8, 12};
  // The record counts its alignments from 1, the bundle from 0 with the vertical part in steps of
  // 4. An alignment of 0x0203 is centre and bottom: (2 - 1) | 8 = 9, the same coding that the ID
  // labels use.
  WORD flags = static_cast<WORD>((horizontal - 1) | kVertical[vertical - 1]);
  const WORD descriptor = record->fontFlags;
  const int weight = descriptor & 0x0F;
  // The low four bits of the descriptor hold a weight, the bits above them the styles. 0x17 has
  // weight 7 and bit 0x10, so the text becomes bold and italic.
  if (weight >= 5 && weight <= 9)
    flags |= vkc::FONT_BOLD;
  if (descriptor & 0x10)
    flags |= vkc::FONT_ITALIC;
  if (descriptor & 0x20)
    flags |= vkc::FONT_UNDERLINE;
  if (descriptor & 0x40)
    flags |= vkc::FONT_STRIKEOUT;
  vkc::FONTITEM item;
  // The length is limited by both arrays: the record's face name need not end with a NUL inside
  // its field, and the copy must leave room for the terminator in item.face.
  const size_t faceLength = strnlen(record->faceName, std::min(sizeof item.face - 1, sizeof record->faceName));
  std::memcpy(item.face, record->faceName, faceLength);
  item.face[faceLength] = 0;
  item.attrib = record->fontFlags;
  item.pitchFamily = record->fontWord;
  int index = -1;
  if (item.face[0])
    index = doc->GetFontTable().Add(item);
  else
    index = doc->m_defFont.font;  // a text without a face keeps the document's font
  if (index < 0)
    return false;
  font->flags = flags;
  font->font = static_cast<SHORT>(index);
  font->height = record->height;
  // The fill flag also covers the colours of a text. Without it both colours come from the
  // document's default font, so a text never mixes a file colour with a default one.
  if (record->head.flags & VKI_HAS_FILL) {
    font->color = ColourOf(record->textColour[0], record->textColour[1], record->textColour[2]);
    font->bkColor = ColourOf(record->backColour[0], record->backColour[1], record->backColour[2]);
  } else {
    font->color = doc->m_defFont.color;
    font->bkColor = doc->m_defFont.bkColor;
  }
  return true;
}

// --- Vertex limits and bad areas ----------------------------------------------------

bool CheckImportVertexCount(const VKI_HEAD* record, const VKI_IDS* ids, int count, const char* file)
{
  // Counts below the minimum are refused silently, while a count that reaches g_maxPoints is
  // refused with a warning, so the largest accepted count is g_maxPoints - 1. The test sees the
  // points before conversion; since conversion can remove some, the polyline and polygon functions
  // test the size again afterwards.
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

// Tells the user about a ring that has shrunk to a point, adding the identifiers if the record has
// them. An answer of 1 sets badAreaWarningOff in the state, which silences the warning for later
// records as well.
void WarnBadImportArea(ImportState& state, const VKI_HEAD* record)
{
  if (state.badAreaWarningOff)
    return;
  std::string ids;
  if (record->type == VKI_REC_POLYGON && (record->flags & VKI_HAS_IDS)) {
    // The cast is valid only because the type was tested above; other record types have a
    // different layout behind the head.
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
  // The state keeps the position of the layer last selected, and the search both starts from it
  // and updates it. A name not found among the unlocked layers gets a new layer, whose position is
  // then looked up so that the next call can go on from there.
  auto* position = static_cast<POSITION>(state.layerSearch);
  POSITION before = position;
  PlotLayer* layer = layers.FindUnlockedByName(name, &position);
  if (!layer) {
    layer = layers.AddLayer(name, false);
    position = layers.FindLayer(layer);
  }
  // An unchanged position means that the file stays on the layer it was using, so its name is not
  // entered again. The array is recorded for undo before the name is added, since undo has to
  // bring back the earlier contents.
  if (position != before && layer) {
    RecordUndoStringArray(&layer->m_boundaryFiles, layer);
    layer->AddBoundaryFile(state.fileName);
  }
  state.layerSearch = position;
  state.currentLayer = layer;
  state.layerNamed = true;
  // From here on new objects go into this layer's list, until another name selects a different
  // one.
  state.targetList = layer->GetDisplayList();
}

// Looks at the last item of the list only. The items Name, Layer select the layer given by the
// second value, while Layer, Name select nothing and the object goes to the layer already in use.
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

// Makes one label at the object's centroid; the caller must have checked that CentroidRef is not
// null. An object that supports IDs gets a label of the PID or SID kind, tied to it in both
// directions through the owner and the object's label slot. For other objects the label is an
// independent plain text.
DL_Text* MakeLabel(CDisplayList* list, DisplayObject* object, const char* text, bool primary, WORD alignment,
                   const FONTBUNDLE& font)
{
  const bool ids = object->SupportsIDs();
  auto* label = new DL_Text(static_cast<BYTE>(ids ? (primary ? DOK_PID : DOK_SID) : DOK_TEXT));
  label->m_text = text;
  label->m_font = font;
  // The low four bits of the font flags hold the alignment. They are replaced while the style bits
  // above them stay, so flags 0x19 with alignment 13 become 0x1D.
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
  // The label enters the list first and its insertion is recorded for undo afterwards, so one undo
  // step can take it out along with the object.
  list->AddObject(label);
  RecordUndoObjectInsertion(label);
  return label;
}

}  // namespace

// Objects without a centroid get no labels. A single label is centred on the anchor, alignment 1 |
// 12 = 13. With two, the primary has its bottom edge at the anchor (1 | 8 = 9) and the secondary
// its top edge (1 | 0 = 1), so they do not cover each other. Without a font the current document's
// default is used.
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
  // The object is new in the open step (its insertion is recorded), so its
  // texts are plainly assigned: the undoable setters open an "Edit
  // Properties" step of their own.
  if (attribute1 && *attribute1)
    object->AssignAttrib1(attribute1);
  if (attribute2 && *attribute2)
    object->AssignAttrib2(attribute2);
  if (hyperlink && *hyperlink)
    object->AssignHyperlink(hyperlink);
}

// Gives a new object its identifiers and texts and, if asked for, its worksheet row. The five
// field names stand for primary ID, secondary ID, two attribute strings and hyperlink, in that
// order; an empty name or an item that is not found gives an empty text, for which no label or
// string is set. False means that the worksheet could not be written, and the callers then end
// with StoreFailed.
bool ApplyImportIDs(const VKI_ATTRIBUTE_LIST* list, ImportState& state, DisplayObject* object)
{
  CPlotDoc* doc = state.document;
  if (!list) {
    // Without attributes an object is left without an ID, even when IDs are to be generated,
    // unless the file has set a Z level. The Z level alone is reason enough for a worksheet row
    // and a generated ID.
    if (!state.zLevelSet)
      return true;
    std::string pid;
    if (state.generatePID)
      pid = "PID_" + std::to_string(state.pidCounter++);
    if (state.importAttrToWks &&
        !WriteImportAttributesToWorksheet(state.currentLayer, state, pid.c_str(), nullptr, -1))
      return false;
    AttachImportedLabels(state.targetList, object, pid.c_str(), nullptr, nullptr, nullptr, nullptr,
                         &doc->m_defFont);
    return true;
  }
  std::string values[5];
  const VKI_ATTRIBUTE* primary = FindItem(list, state.fieldNames[0]);
  values[0] = ValueOf(primary);
  for (int f = 1; f < 5; ++f)
    values[f] = ValueOf(FindItem(list, state.fieldNames[f]));
  // A generated ID also replaces a primary field that exists but is empty. With the counter at 7
  // the object becomes PID_7 and the next one PID_8; objects with a value of their own use up no
  // number.
  if (values[0].empty() && state.generatePID)
    values[0] = "PID_" + std::to_string(state.pidCounter++);
  // The row is written before the labels are made, so a failure here leaves the object without
  // labels. The last argument is the index of the primary item in the list, or -1 when there is
  // none.
  if (state.importAttrToWks && (list->count > 0 || state.zLevelSet) &&
      !WriteImportAttributesToWorksheet(state.currentLayer, state, values[0].c_str(), list,
                                        primary ? static_cast<int>(primary - list->items) : -1))
    return false;
  AttachImportedLabels(state.targetList, object, values[0].c_str(), values[1].c_str(), values[2].c_str(),
                       values[3].c_str(), values[4].c_str(), &doc->m_defFont);
  return true;
}

// --- The object pass ----------------------------------------------------------------------

namespace {

// Marks the run as failed and supplies the 0 that the record functions return. Records that are
// merely dropped, say for too few vertices or points that cannot be converted, answer 1 and leave
// the status alone.
int StoreFailed(ImportState& state)
{
  state.status = IMPORT_STORE_FAILED;
  return 0;
}

// Copies the vertices into the scratch buffer, converts them there and makes a curve from what is
// left. The layer is selected first, so a record that is dropped afterwards has still switched the
// layer for those that follow.
int ImportPolylineRecord(const VKI_POLYLINE* rec, ImportState& state)
{
  SelectImportLayerFromAttributes(rec->attributes, state);
  if (!CheckImportVertexCount(&rec->head, rec->ids, rec->count, state.fileName))
    return 1;
  std::vector<GPOINT>& points = state.scratchPoints;
  points.resize(static_cast<size_t>(rec->count));
  std::memcpy(points.data(), rec->vertices, points.size() * sizeof(GPOINT));
  // A line keeps the points the conversion can place (one ring of its own).
  std::vector<int> counts(1, rec->count);
  if (!ConvertImportedRings(points, counts) || points.size() < 2)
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
  // The object is entered in the list of created objects before its IDs are applied, so it is
  // listed there even when the worksheet then fails.
  state.created.push_back(curve);
  if (!ApplyImportIDs(rec->attributes, state, curve))
    return StoreFailed(state);
  return 1;
}

// Builds one area from all usable rings of the record. The rings lie one after another in the
// vertex array; each is closed if necessary and appended to the scratch points, with its final
// length in counts. An open ring of 4 points and a closed one of 5 thus give 10 points and the
// counts 5, 5.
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
    // The offset moves on before any ring is skipped, otherwise the following rings would be read
    // from the wrong place.
    at += n;
    // A single point counts as closed, being its own first and last point. Rings of one point, or
    // of the same point twice, are therefore reported and left out, while an empty ring is passed
    // over without a warning. Two different points are kept and closed to three.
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
  // The limit applies to the sum of all rings with their added closing points, not to each ring.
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
  // The ring lengths are handed over only for more than one ring; a single ring is described by
  // the point count, and null is passed.
  if (counts.size() > 1) {
    ringBlock = static_cast<int*>(std::malloc(counts.size() * sizeof(int)));
    if (ringBlock)
      std::memcpy(ringBlock, counts.data(), counts.size() * sizeof(int));
  }
  if (!block || (counts.size() > 1 && !ringBlock)) {
    // Either block may be the one that is missing, and free accepts null, so both are released
    // without a test.
    std::free(block);
    std::free(ringBlock);
    SET_ERRLOC();
    ReportError(5001);
    return 1;
  }
  DL_Area* area = nullptr;
  {
    // The braces end this scope right after the creation, before the IDs and labels are applied.
    CNewAreaPerimeterScope beside(state.perimeters);
    area = CreateAreaObject(state.targetList, 0, 0, 1.0, static_cast<GPOINT*>(block), static_cast<int>(points.size()),
                            ringBlock, static_cast<int>(counts.size()), &line, &fill, 1);
  }
  if (!area)
    return StoreFailed(state);
  state.created.push_back(area);
  if (!ApplyImportIDs(rec->attributes, state, area))
    return StoreFailed(state);
  return 1;
}

}  // namespace


// --- Points, texts, solids, images and metafiles ---------------------------------------

DL_Point* AddPointObject(CDisplayList* list, const GPOINT& point, const MARKERBUNDLE* marker, double size,
                         int flags, int id)
{
  MARKERBUNDLE m;
  if (marker)
    CopyMarkerBundle(&m, marker);
  else
    CopyMarkerBundle(&m, &RequireCurrentPlotDoc().m_defMarker);
  // The size replaces the marker's own only when it is above zero; imported points pass 0 and so
  // keep the size of the default marker.
  if (size > 0)
    m.size = size;
  return CreatePointObject(list, point, &m, 0.0, flags, 0, id);
}

namespace {

// Starts from a copy of the document's default marker and replaces the line and fill colours
// separately, each only when its flag is set. The default marker itself is not changed.
int ImportPointRecord(const VKI_POINT* rec, ImportState& state)
{
  SelectImportLayerFromAttributes(rec->attributes, state);
  CPlotDoc* doc = state.document;
  MARKERBUNDLE marker;
  CopyMarkerBundle(&marker, &doc->m_defMarker);
  if (rec->head.flags & VKI_HAS_LINE)
    marker.lineColor = ColourOf(rec->line.blue, rec->line.green, rec->line.red);
  if (rec->head.flags & VKI_HAS_FILL)
    marker.fillColor = ColourOf(rec->fill.foreground[0], rec->fill.foreground[1], rec->fill.foreground[2]);
  GPOINT p{rec->x, rec->y};
  if (!ConvertImportedPoints(&p, 1))
    return 1;
  DL_Point* point = AddPointObject(state.targetList, p, &marker, 0, 1, -1);
  if (!point)
    return StoreFailed(state);
  state.created.push_back(point);
  if (!ApplyImportIDs(rec->attributes, state, point))
    return StoreFailed(state);
  return 1;
}

double PageDistance(GPOINT a, GPOINT b) { return std::hypot(b.x - a.x, b.y - a.y); }

int ImportTextRecord(const VKI_TEXT* rec, ImportState& state)
{
  SelectImportLayerFromAttributes(rec->attributes, state);
  if (!rec->text || !*rec->text)
    return 1;
  GPOINT anchor{rec->x, rec->y};
  if (!ConvertImportedPoints(&anchor, 1))
    return 1;
  FONTBUNDLE font;
  if (!ImportFont(rec, &font, state.document))
    return 0;
  double angle = rec->angle;
  // The record gives the width as a divisor, so 2 makes the text half as wide. Zero or a negative
  // divisor is taken as no change, which also avoids a division by zero.
  double scale = rec->widthDivisor > 0 ? 1.0 / rec->widthDivisor : 1.0;
  if (rec->head.typeFlags & 1) {
    // the base line given by two points: its direction, on the page
    GPOINT second{rec->x2, rec->y2};
    // Page y grows downwards, hence the minus sign: from (0, 0) to (3, -4) the distance is 5 and
    // the angle asin(4 / 5), about 0.93 radians upwards. If the second point cannot be converted
    // or falls on the first, the record's own angle stays.
    if (ConvertImportedPoints(&second, 1) && PageDistance(anchor, second) > 0)
      angle = std::asin(-(second.y - anchor.y) / PageDistance(anchor, second));
    scale = 1.0;
  }
  // the height as measured on the page, in points
  GPOINT h[2] = {{0, 0}, {0, rec->height}};
  if (!ConvertImportedPoints(h, 2)) {
    // The height is first measured as a vertical line from the map origin. A projection may not be
    // able to place the origin, so the line is then measured at the text itself; both ends are set
    // anew because the conversion works in place.
    h[0] = GPOINT{rec->x, rec->y};
    h[1] = GPOINT{rec->x, rec->y + rec->height};
    if (!ConvertImportedPoints(h, 2))
      return 1;
  }
  // Replaces the height that ImportFont took over unconverted. Page distance divided by the units
  // per inch gives inches, and an inch has 72 points, so a quarter inch becomes 18.
  font.height = PageDistance(h[0], h[1]) * 72.0 / g_logPerInch;
  DL_Text* text = CreateTextObject(state.targetList, DOK_TEXT, anchor, angle, &font, rec->text, 0, 1, scale);
  if (!text)
    return StoreFailed(state);
  state.created.push_back(text);
  return 1;
}

// A page rectangle with left <= right and top <= bottom.
GRECT Normalised(GPOINT a, GPOINT b)
{
  return GRECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

int ImportShapeRecord(const VKI_SHAPE* rec, ImportState& state)
{
  SelectImportLayerFromAttributes(rec->attributes, state);
  BYTE kind = DOK_RECT;
  // Width and height are compared in the file's coordinates, before conversion, and must be
  // exactly equal for a circle: a box of 10 by 10 gives one, 10 by 10.5 an ellipse.
  if (rec->head.type == VKI_REC_ELLIPSE)
    kind = std::fabs(rec->box.right - rec->box.left) == std::fabs(rec->box.bottom - rec->box.top) ? DOK_CIRCLE
                                                                                                  : DOK_ELLIPSE;
  else if (rec->head.type == VKI_REC_ROUNDRECT)
    kind = DOK_ROUNDRECT;
  // Only two opposite corners are converted, so the shape stays upright on the page apart from its
  // rotation. Normalised then puts them in order, because the conversion can swap top and bottom.
  GPOINT corners[2] = {{rec->box.left, rec->box.top}, {rec->box.right, rec->box.bottom}};
  if (!ConvertImportedPoints(corners, 2))
    return 1;
  double corner = 0;
  if (kind == DOK_ROUNDRECT) {
    // The corner radius is a map length, so it is converted as a line of that length along the top
    // edge and measured on the page. If that fails the corner stays 0 and the object is still
    // made.
    GPOINT r[2] = {{rec->box.left, rec->box.top}, {rec->box.left + rec->cornerRadius, rec->box.top}};
    if (ConvertImportedPoints(r, 2))
      corner = PageDistance(r[0], r[1]);
  }
  LINEBUNDLE line;
  FILLBUNDLE fill;
  ImportLineBundle(state.document, &rec->head, &rec->line, &line, state);
  ImportFillBundle(&fill, &rec->fill, &rec->head, state.document);
  DL_Solid* solid = CreateSolidObject(state.targetList, kind, 0, 0, Normalised(corners[0], corners[1]), &line,
                                      &fill, rec->rotation, 0, kind == DOK_ROUNDRECT ? 0 : 1);
  if (!solid)
    return StoreFailed(state);
  if (kind == DOK_ROUNDRECT) {
    // The radius is no argument of the creation, so it is set afterwards and the bounds are
    // computed again with it.
    solid->m_corner = corner;
    solid->UpdateBounds(true, true, true, true, true, true);
  }
  state.created.push_back(solid);
  if (!ApplyImportIDs(rec->attributes, state, solid))
    return StoreFailed(state);
  return 1;
}

int ImportBitmapRecord(const VKI_IMAGE* rec, ImportState& state)
{
  SelectImportLayerFromAttributes(rec->attributes, state);
  if (!rec->image)
    return 1;
  GPOINT corners[2] = {{rec->frame.left, rec->frame.top}, {rec->frame.right, rec->frame.bottom}};
  // Two steps in fixed order: the georeference first moves the corners from the image's own frame
  // to map coordinates, and the conversion then takes map coordinates to the page. Without a
  // prepared georeference the frame is used as map coordinates already.
  if (state.georeferencePrepared && state.georef.georeferenced)
    ApplyImportTransform(&state.georef, corners, 2);
  if (!ConvertImportedPoints(corners, 2))
    return 1;
  CBitmapImage image;
  if (!image.ChangeFromDIB(rec->image, rec->imageSize)) {
    SET_ERRLOC();
    ReportError(5001);
    return 1;
  }
  CBitmapImage* mask = nullptr;
  if (rec->second) {
    mask = new CBitmapImage;
    if (!mask->ChangeFromDIB(rec->second, rec->secondSize)) {
      delete mask;  // a second image that cannot be copied is dropped
      mask = nullptr;
    }
  }
  DL_Bitmap* bitmap = CreateBitmapObject(state.targetList, image, mask, Normalised(corners[0], corners[1]), 1);
  if (!bitmap) {
    // The mask is deleted here only when no object was made; otherwise it belongs to the bitmap
    // object.
    delete mask;
    return StoreFailed(state);
  }
  state.created.push_back(bitmap);
  return 1;
}

int ImportMetafileRecord(const VKI_METAFILE* rec, ImportState& state)
{
  SelectImportLayerFromAttributes(rec->attributes, state);
  GPOINT corners[2] = {{rec->frame.left, rec->frame.top}, {rec->frame.right, rec->frame.bottom}};
  if (!ConvertImportedPoints(corners, 2))
    return 1;
  // Kinds other than 1 and 2 are reported and skipped with the answer 1, so the import goes on
  // with the next record.
  if (rec->kind != 1 && rec->kind != 2) {
    SET_ERRLOC();
    ReportError(-1);
    return 1;
  }
  // both kinds come in the stored form of the program's recorder
  HENHMETAFILE picture = rec->bytes && rec->size > 0 && rec->size <= 0xFFFFFFFFu
                             ? SetEnhMetaFileBits(static_cast<UINT>(rec->size), static_cast<const BYTE*>(rec->bytes))
                             : nullptr;
  if (!picture) {
    SET_ERRLOC();
    ReportError(5001);
    return 1;
  }
  DL_Metafile* made = CreateEnhancedMetafileObject(state.targetList, picture, Normalised(corners[0], corners[1]), 1);
  if (!made) {
    // A picture that found no object is still owned here and has to be released; after success the
    // object holds the handle.
    DeleteEnhMetaFile(picture);
    return StoreFailed(state);
  }
  made->m_enhanced = rec->kind == 2;
  state.created.push_back(made);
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
  // Unlike a polyline, an arc is converted as a whole: when the conversion answers false the
  // object is dropped and not shortened.
  if (!ConvertImportedPoints(points.data(), static_cast<int>(points.size())))
    return 1;
  LINEBUNDLE line;
  ImportLineBundle(state.document, &rec->head, &rec->line, &line, state);
  // Pies and chords become areas and are closed with a copy of the converted first point, so both
  // ends are identical. For a pie that point is the centre, for a chord the start of the arc,
  // which gives the straight edge.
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
  // A start or end in the centre has no direction, and a box without width or height would lead to
  // a division by zero below.
  if ((rec->startX == cx && rec->startY == cy) || (rec->endX == cx && rec->endY == cy) || rx == 0 || ry == 0)
    return false;
  // Dividing by the radii turns the ellipse into a unit circle, so the start and end points only
  // need to give a direction from the centre and may lie off the ellipse. In a box 4 wide and 2
  // high at the origin, start (4, 1) and end (2, 2) give the angles 0 and a quarter turn.
  const double a0 = std::atan2((rec->startY - cy) / ry, (rec->startX - cx) / rx);
  // The difference of the angles can be negative: with start and end of that example exchanged it
  // is minus a quarter turn and is raised to three quarters. The sweep thus ends up above 0 and at
  // most one full turn.
  double sweep = std::atan2((rec->endY - cy) / ry, (rec->endX - cx) / rx) - a0;
  if (rec->startX == rec->endX && rec->startY == rec->endY)
    sweep = 2 * M_PI;  // the same point: the whole ellipse
  else if (sweep <= 0)
    sweep += 2 * M_PI;  // counter-clockwise from the start to the end
  const bool pie = rec->head.type == VKI_REC_PIE;
  // The centre takes one place of a pie, so it gets one arc point fewer and every kind yields
  // kImportArcPoints points.
  const int arcPoints = pie ? kImportArcPoints - 1 : kImportArcPoints;
  if (pie)
    out.push_back(GPOINT{cx, cy});
  for (int i = 0; i < arcPoints; ++i) {
    // Dividing by arcPoints - 1 makes the first point fall on the start angle and the last on the
    // end angle.
    const double a = a0 + sweep * i / (arcPoints - 1);
    out.push_back(GPOINT{cx + rx * std::cos(a), cy + ry * std::sin(a)});
  }
  return true;
}

// The type in the head decides which structure the record is read as, so each case must name the
// structure that belongs to its type. Layer name and Z level records make no object but change the
// state under which later records are stored. Even these need a target list, which must be set
// before the pass starts.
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
    case VKI_REC_POINT:
      return ImportPointRecord(reinterpret_cast<const VKI_POINT*>(record), state);
    case VKI_REC_TEXT:
      return ImportTextRecord(reinterpret_cast<const VKI_TEXT*>(record), state);
    case VKI_REC_ELLIPSE:
    case VKI_REC_RECTANGLE:
    case VKI_REC_ROUNDRECT:
      return ImportShapeRecord(reinterpret_cast<const VKI_SHAPE*>(record), state);
    case VKI_REC_IMAGE:
      return ImportBitmapRecord(reinterpret_cast<const VKI_IMAGE*>(record), state);
    case VKI_REC_METAFILE:
      return ImportMetafileRecord(reinterpret_cast<const VKI_METAFILE*>(record), state);
    case VKI_REC_FAULT:
      return NoteImportFault(state, reinterpret_cast<const VKI_FAULT*>(record));
    // Record types not handled here answer 1 and are passed over, so they do not count as a
    // failure.
    default:
      return 1;
  }
}
