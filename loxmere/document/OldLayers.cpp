// Layers of older map documents: the layer records of both families brought
// into the stream family's form, the layer made from it, its thematic
// parameters converted into the current record of its map type, its objects
// read, and its map rebuilt as after an ordinary load.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/LayerRecords.h"
#include "document/LegendFromObject.h"
#include "document/LoadContext.h"
#include "document/MapTypeDispatch.h"
#include "document/OldDocInternal.h"
#include "document/OldDocReader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "geom/Rect.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "thematic/MapTypeData.h"
#include "thematic/PostSettings.h"

namespace olddoc {

namespace {

// Turns one layer of an older map document into a current layer in the document's list. Layer
// records of the directory family are first recast into the stream family's layout, a short record
// by way of the long one, so that one routine can make the layer from either. ReadOldLayer then
// takes the thematic and posting blocks, reads the objects, converts the two blocks, and settles
// bounds, labels, map and legend. The shared LoadState carries the file, the scale factor and the
// wanted active and graticule layer ids from one layer to the next.
constexpr size_t kLayerRecordB = 939;
constexpr size_t kLayerLong = 1185;
constexpr size_t kLayerShort = 577;

void Copy(Bytes& to, size_t toOff, const Bytes& from, size_t fromOff, size_t n)
{
  from.Need(fromOff, n);
  to.Need(toOff, n);
  std::memcpy(to.data() + toOff, from.data() + fromOff, n);
}
void Put16(Bytes& to, size_t off, WORD v)
{
  to.Need(off, 2);
  to.data()[off] = static_cast<BYTE>(v);
  to.data()[off + 1] = static_cast<BYTE>(v >> 8);
}
void Put32(Bytes& to, size_t off, DWORD v)
{
  to.Need(off, 4);
  for (int i = 0; i < 4; ++i)
    to.data()[off + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

WORD MapTypeFromOldCode(WORD code)
{
  // The codes are those of the stream family's record. LongLayerRecordToB adds 10 to a directory
  // record's code to reach them, so a stored 2083 arrives here as 2093 and makes a pie map. A code
  // not listed becomes a base map and is not refused.
  switch (code) {
    case 2091: return MAP_HATCH;
    case 2092: return MAP_DENSITY;
    case 2093: return MAP_PIE;
    case 2094: return MAP_SYMBOL;
    case 2095: return MAP_BAR;
    case 2096: return MAP_PRISM;
    case 2097: return MAP_PIN;
    default: return MAP_BASE;
  }
}

// Target offsets are those of the long record that LongLayerRecordToB reads; bytes no copy touches
// stay zero. The two bytes at 525 move forward to 25, which shifts the fields behind them: the
// four 16-bit extent values go from 27 to 33.
Bytes WidenShortLayerRecord(const Bytes& shortIn)
{
  Bytes s = shortIn;
  s.Pad(kLayerShort);
  Bytes l(std::vector<BYTE>(kLayerLong, 0));
  Copy(l, 0, s, 0, 2);
  Copy(l, 2, s, 2, 2);
  Copy(l, 4, s, 4, 20);
  Copy(l, 24, s, 24, 1);
  Copy(l, 25, s, 525, 2);
  Copy(l, 27, s, 25, 2);
  Copy(l, 33, s, 27, 4);
  Copy(l, 37, s, 31, 4);
  Copy(l, 41, s, 35, 2);
  Copy(l, 43, s, 37, 128);
  Copy(l, 171, s, 165, 2);
  Copy(l, 173, s, 167, 4);
  Copy(l, 177, s, 171, 2);
  Copy(l, 179, s, 173, 4);
  Copy(l, 183, s, 177, 4);
  Copy(l, 187, s, 181, 4);
  Copy(l, 191, s, 185, 2);
  Copy(l, 243, s, 235, 4);
  Copy(l, 247, s, 239, 4);
  Copy(l, 251, s, 243, 2);
  // The segment table, 20 entries of 10 bytes. LoadObjectsA reads the same table from the stored
  // record and takes the same 20 as its limit.
  Copy(l, 253, s, 245, 200);
  Copy(l, 1053, s, 445, 2);
  Copy(l, 1057, s, 449, 2);
  for (size_t i = 0; i < 5; ++i)
    Copy(l, 1059 + 4 * i, s, 451 + 4 * i, 4);
  Copy(l, 1079, s, 471, 2);
  Copy(l, 1081, s, 473, 2);
  Copy(l, 1083, s, 475, 2);
  return l;
}

Bytes LongLayerRecordToB(const Bytes& longIn)
{
  Bytes l = longIn;
  l.Pad(kLayerLong);
  Bytes b(std::vector<BYTE>(kLayerRecordB, 0));
  // The next layer's id has 16 bits in a directory record; it is widened into the place from which
  // ReadOldLayer hands it back to its caller.
  Put32(b, 0, l.U16(1079));
  Put16(b, 4, l.U16(0));
  Put16(b, 6, static_cast<WORD>(l.U16(2) + 10));
  Copy(b, 8, l, 4, 20);
  // A name that fills its 20 bytes is cut to 19 characters, so that it ends inside its own field.
  b.data()[27] = 0;
  Copy(b, 28, l, 24, 1);
  Put16(b, 29, static_cast<WORD>(l.U16(27) | 0x4000));
  Put32(b, 31, 1);
  // The extent values are signed, so they are widened with their sign: a stored 0xFFFB becomes
  // 0xFFFFFFFB and is read back as -5, not as 65531.
  for (size_t i = 0; i < 4; ++i)
    Put32(b, 35 + 4 * i, static_cast<DWORD>(static_cast<int32_t>(l.S16(33 + 2 * i))));
  Put32(b, 51, l.U16(41));
  Put16(b, 55, l.U16(171));
  Put32(b, 57, l.U32(173));
  Put16(b, 165, l.U16(1057));
  Copy(b, 167, l, 1059, 20);
  Put32(b, 187, l.U16(1081));
  Copy(b, 327, l, 43, 128);
  b.data()[327 + 127] = 0;
  return b;
}

namespace {

struct LayerBlocks {
  Bytes thematic;
  Bytes posting;
  bool hasThematic = false;
  bool hasPosting = false;
};

PlotLayer* CreateLayerFromOldRecord(LoadState& st, const Bytes& rec)
{
  CPlotDoc& doc = *st.doc;
  auto* layer = new PlotLayer();
  CLayerList& list = doc.GetLayerList();
  list.InsertLayer(nullptr, layer);
  // A layer the list did not accept has no owner and is deleted here. Once it is in the list, a
  // failing load leaves it to the document.
  if (!list.Contains(layer)) {
    delete layer;
    OLD_FAIL(5000);
  }
  layer->SetMapType(MapTypeFromOldCode(rec.U16(6)));
  std::string name = rec.Str(8, 20);
  layer->m_name = name.c_str();
  layer->m_flags = static_cast<WORD>(((rec.U8(28) & 1) ? PLF_VISIBLE : 0) |
                                     (g_showThemeOfHiddenObj ? PLF_THEME_OF_HIDDEN : 0));
  RECT extent{rec.I32(35), rec.I32(39), rec.I32(43), rec.I32(47)};
  // An empty or inverted extent keeps its stored numbers; scaling is for a rectangle with positive
  // width and height.
  if (st.factor != 1.0 && extent.right > extent.left && extent.bottom > extent.top)
    st.reader->ScaleIntRect(&extent);
  layer->m_extent = extent;
  int columns = rec.U16(165);
  // A layer keeps at most twenty columns; the old records hold ten.
  layer->m_nDataColumns = static_cast<WORD>(std::min(columns, 10));
  for (int i = 0; i < 10; ++i)
    layer->m_dataColumns[i] = rec.U16(167 + 2 * static_cast<size_t>(i));
  layer->m_idColumn = rec.I32(199);
  for (int i = 0; i < 3; ++i)
    layer->m_linkWords[i] = rec.I32(267 + 4 * static_cast<size_t>(i));
  std::snprintf(layer->m_dataPath, sizeof layer->m_dataPath, "%s", rec.Str(327, 256).c_str());
  std::snprintf(layer->m_sheetName, sizeof layer->m_sheetName, "%s", rec.Str(583, 128).c_str());
  layer->GetDisplayList()->m_showKinds = rec.U16(29);
  layer->m_valueMin = 0;
  layer->m_valueMax = 1000000;
  return layer;
}

// --- Thematic parameters ----------------------------------------------------------

// The old block becomes the current record of the layer's map type (the
// stream family's pin maps take theirs from the layer record); a thematic
// layer left without a record is a base map.
void ApplyThematic(LoadState& st, PlotLayer* layer, LayerBlocks& blocks, const Bytes& rec)
{
  const WORD type = layer->GetMapType();
  if (type == MAP_BASE)
    return;
  MapTypeData* record = nullptr;
  if (blocks.hasThematic || (!st.familyA && type == MAP_PIN))
    record = ConvertOldThematic(st, type, blocks.thematic, rec);
  blocks.thematic = Bytes();
  // Conversion has already succeeded at this point. Had it failed, the layer would still hold its
  // earlier record, which the cleanup in ReadOldLayer frees.
  layer->FreeMapTypeData();
  layer->SetMapTypeData(record);
  if (!record)
    layer->SetMapType(MAP_BASE);
}

// --- The layer's objects ----------------------------------------------------------

void LoadObjectsA(LoadState& st, PlotLayer* layer, const Bytes& stored, std::vector<std::string>* faceNames)
{
  const bool longForm = st.version == kOldDocVersion791;
  // Works on the stored record because the stream form made from it drops the segment table, the
  // face names and the first object reference. Both directory forms hold these fields, at offsets
  // chosen by the version.
  Bytes rec = stored;
  rec.Pad(longForm ? kLayerLong : kLayerShort);
  const size_t segCount = longForm ? 251 : 243, segEntries = longForm ? 253 : 245;
  const size_t faceBlock = longForm ? 179 : 173, faceCount = longForm ? 177 : 171;
  const size_t firstObject = longForm ? 243 : 235;
  SegmentTable segs;
  int n = rec.U16(segCount);
  if (n > 20)
    OLD_FAIL(5017);
  for (int i = 0; i < n; ++i)
    segs.segments.push_back(ReadBlock(st, 1, rec.U16(segEntries + 10 * static_cast<size_t>(i))));
  int faces = rec.U16(faceCount);
  if (faces > 0) {
    Bytes names = ReadBlock(st, 1, rec.U16(faceBlock));
    // An entry takes 33 bytes and its name starts at the second one, so face 2 is read from byte
    // 67. A block with fewer entries than the count says ends the list early without failing the
    // load.
    for (int i = 0; i < faces && names.Has(33 * static_cast<size_t>(i), 33); ++i)
      segs.faces.push_back(names.Str(33 * static_cast<size_t>(i) + 1, 32));
  }
  ConvertObjectChainA(st, layer, layer->GetDisplayList(), segs, rec.U32(firstObject));
  *faceNames = segs.faces;
}

// The old posted-data block becomes the layer's posted-data settings.
void ApplyPosting(LoadState& st, PlotLayer* layer, LayerBlocks& blocks, const std::vector<std::string>& faces)
{
  if (!blocks.hasPosting)
    return;
  // Converted before the earlier settings are destroyed: if this fails, the slot still holds
  // something DropPosting can release.
  PostSettings* settings = ConvertOldPosting(st, blocks.posting, faces);
  blocks.posting = Bytes();
  DestroyPostSettings(*layer->PostSettingsSlot());
  *layer->PostSettingsSlot() = settings;
}

void DropPosting(PlotLayer* layer)
{
  // Clearing the slot after the release keeps the layer from holding a pointer to destroyed
  // settings.
  DestroyPostSettings(*layer->PostSettingsSlot());
  *layer->PostSettingsSlot() = nullptr;
}

void FinishLayer(LoadState& st, PlotLayer* layer)
{
  CDisplayList* list = layer->GetDisplayList();
  layer->ComputeBounds(false, false, true, false);
  PlaceListIDLabels(list);
  if (layer->m_pLegend)
    if (CDisplayList* items = layer->m_pLegend->GetChildList())
      PlaceListIDLabels(items);
  std::string folder = std::filesystem::path(st.reader->m_name.c_str()).parent_path().string();
  LayerRecordHooks& hooks = GetLayerRecordHooks();
  // The outcome decides the map type that the steps below see, so this comes before the posting
  // and legend work. Pins are labelled from their data just when the rebuild succeeded and the
  // hook is installed.
  if (layer->GetMapType() != MAP_BASE && !RebuildMapAfterLoad(layer, folder.c_str())) {
    // A base map keeps no legend: the legend object goes with the record.
    layer->FreeMapTypeData();
    if (DisplayObject* legend = layer->m_pLegend) {
      // Cleared before the object is deleted, so that the legend step at the end finds none and is
      // skipped.
      layer->m_pLegend = nullptr;
      DeleteDisplayObject(legend);
    }
    layer->SetMapType(MAP_BASE);
  } else if (layer->GetMapType() == MAP_PIN && hooks.labelPinsFromData) {
    hooks.labelPinsFromData(layer);
  }
  // The posted data is linked to its data file again, or dropped.
  if (*layer->PostSettingsSlot() && hooks.relinkPostedData && !hooks.relinkPostedData(layer, folder.c_str()))
    DropPosting(layer);
  if (layer->m_pLegend) {
    auto* legend = static_cast<DL_Legend*>(layer->m_pLegend);
    legend->m_legendFlags |= 0x100;
    WORD t = layer->GetMapType();
    // SettleLegendFlags has already used up the old meaning of 0x20 while the legend was read, so
    // the bit can be set anew here from the final map type.
    if (t == MAP_PIE || t == MAP_BAR || t == MAP_SYMBOL)
      legend->m_legendFlags &= static_cast<WORD>(~0x20);
    else
      legend->m_legendFlags |= 0x20;
    // The layer's legend settings are those its legend shows.
    GetLegendPropsFromLegend(layer, legend, layer->m_legendProps);
    // The search keeps a layer that is already among its legend layers from being listed twice.
    if (std::find(layer->m_legendLayers.begin(), layer->m_legendLayers.end(), layer) ==
        layer->m_legendLayers.end())
      layer->m_legendLayers.push_back(layer);
  }
}

}  // namespace

// On entry id names the layer to read; after the record is read it holds the id that record gives
// as the next one.
void ReadOldLayer(LoadState& st, DWORD* id)
{
  Bytes stored;  // the record as the file holds it (family A)
  Bytes rec;     // the stream family's form
  if (st.familyA) {
    // Tested before the cast to 16 bits, which would turn 0x10005 into block 5.
    if (*id > 0xFFFF)
      OLD_FAIL(5017);
    stored = ReadBlock(st, 0, static_cast<WORD>(*id));
    rec = st.version == kOldDocVersion791 ? LongLayerRecordToB(stored)
                                          : LongLayerRecordToB(WidenShortLayerRecord(stored));
  } else {
    WORD n = ReadStreamWord(st);
    if (n == 0)
      OLD_FAIL(5017);
    if (n > kLayerRecordB)
      OLD_FAIL(5000);
    rec = ReadStream(st, n);
    rec.Pad(kLayerRecordB);
  }
  PlotLayer* layer = CreateLayerFromOldRecord(st, rec);
  // Kept because id is overwritten with the next layer's id, while the active and graticule ids
  // must be compared with this layer's own.
  DWORD recordId = *id;
  *id = rec.U32(0);
  CLayerList& list = st.doc->GetLayerList();
  if (!st.activeResolved && st.activeLayerId == recordId) {
    list.SetActiveLayer(layer);
    st.activeResolved = true;
  }
  if (!st.graticuleResolved && st.graticuleLayerId != 0 && st.graticuleLayerId == recordId) {
    list.SetGraticuleLayerRef(layer);
    st.graticuleResolved = true;
  }
  ActiveLayerScope active(&list, layer);

  LayerBlocks blocks;
  // In the directory family these are block numbers. In the stream family a nonzero value just
  // says that a sized block follows, and both blocks must be taken in this order before the
  // objects, even for a base map that ignores its thematic block.
  DWORD thematicRef = rec.U32(51), postingRef = rec.U32(187);
  if (st.familyA) {
    if (thematicRef) {
      blocks.thematic = ReadBlock(st, 1, static_cast<WORD>(thematicRef));
      blocks.hasThematic = true;
    }
    if (postingRef) {
      blocks.posting = ReadBlock(st, 1, static_cast<WORD>(postingRef));
      blocks.hasPosting = true;
    }
  } else {
    if (thematicRef) {
      DWORD size = ReadStreamDword(st);
      if (size > kMaxBlockBytes)
        OLD_FAIL(5017);
      blocks.thematic = ReadStream(st, size);
      blocks.hasThematic = true;
    }
    if (postingRef) {
      DWORD size = ReadStreamDword(st);
      if (size > kMaxBlockBytes)
        OLD_FAIL(5017);
      blocks.posting = ReadStream(st, size);
      blocks.hasPosting = true;
    }
  }

  std::vector<std::string> faces;
  try {
    LayerGauge gauge(layer->GetName().c_str());
    struct GaugeScope {
      LoadState& st;
      ~GaugeScope() { st.gauge = nullptr; }
    } scope{st};
    // The gauge is a local object reached through shared state. The scope object is declared after
    // it and so destroyed first, clearing the pointer on return and on failure alike.
    st.gauge = &gauge;
    if (st.familyA) {
      LoadObjectsA(st, layer, stored, &faces);
    } else if (st.version == kOldDocVersion10641) {
      LabelLinks links;
      ReadObjectsB(st, layer, layer->GetDisplayList(), &links);
      // Labels no object claimed are texts: the Object Manager lists them
      // again.
      if (ResolveLabels(links) > 0)
        DocumentUi().ObjectManagerRefresh(st.doc);
    } else {
      ReadObjectsB(st, layer, layer->GetDisplayList(), nullptr);
    }
    ApplyThematic(st, layer, blocks, rec);
    // Comes after the objects because the face names it needs are gathered by LoadObjectsA; for
    // the stream family the list stays empty.
    ApplyPosting(st, layer, blocks, faces);
  } catch (...) {
    // The layer is already in the document's list, so it is reduced to a base map without thematic
    // or posting data before the failure travels on.
    layer->FreeMapTypeData();
    DropPosting(layer);
    layer->SetMapType(MAP_BASE);
    throw;
  }
  FinishLayer(st, layer);
}

const Bytes& SegmentTable::Segment(DWORD ref, size_t* offset) const
{
  // The upper 16 bits choose the segment and the lower 16 the offset: 0x0002001B is byte 27 of
  // segment 2. Just the segment number is checked here; callers must check the offset with Need
  // for the bytes they read.
  size_t seg = ref >> 16;
  if (seg >= segments.size())
    OLD_FAIL(5017);
  *offset = ref & 0xFFFF;
  return segments[seg];
}

}  // namespace olddoc
