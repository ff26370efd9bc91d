// The layer list and the layers in the map document file.
//
// Layer list record:
//   WORD 0xABCD, DWORD document identifier, DWORD active layer identifier,
//   DWORD graticule layer identifier (0 none), count (WORD, or 0xFFFF and a
//   DWORD), per layer the layer as an archive object (class "PlotLayer")
//   followed by its DWORD identifier, WORD 0xABCE. The list enters itself in
//   the archive's object table before the identifiers.
//
// Layer record (the object body):
//   DWORD owner identifier, WORD map type, name (archive string), WORD flags,
//   extent (4 int32, page units), value range (2 doubles, from 257), the
//   thematic record and the posted-data settings (thematic/ThematicFile.h),
//   WORD data column count (at most 20) and the columns (WORDs), int32 ID
//   column, 3 int32 data-link words, auxiliary data path and sheet (archive
//   strings, from 603), data path and sheet (short strings), the display
//   list, then from 500 the legend appearance, int32 legend layer count and
//   their DWORD identifiers, the boundary file names (string array), and
//   from 703 the data file digest (archive string).
//
// Identifiers are the stream's 32-bit numbers (the object stream context's
// table): they only match one another inside one file. The writer always
// writes the current layout; the version rules apply when reading.
#pragma once

#include <vector>

#include "win/types.h"

class CArchive;
class CLayerList;
class PlotLayer;

// The layer list record. Reading appends the layers to the list (which
// should be empty), resolves the active and graticule layers, the legend
// layers and the inset references of the list's document, and rebuilds
// every thematic layer through the hooks below.
void SerializeLayerList(CArchive& ar, CLayerList& list);

// One layer record (the body that follows the archive's object header).
void SerializeLayerRecord(CArchive& ar, PlotLayer& layer);

// What the layer records need of the data-linking and map sides of the
// program. Null entries are skipped: the record is then written as held and
// a loaded thematic layer keeps its record as read.
struct LayerRecordHooks {
  // Before each layer is written: offer to save its linked worksheet and
  // refresh the data path and sheet from it; the auxiliary ones come from
  // the auxiliary worksheet of a pin map located through another file and
  // are empty for every other layer.
  void (*prepareForSave)(PlotLayer* layer) = nullptr;
  // After loading: rebuild the layer's thematic map without a dialog, with
  // the document's folder; false when it cannot be rebuilt (the layer then
  // becomes a base map).
  bool (*rebuildMap)(PlotLayer* layer, const char* folder) = nullptr;
  // After loading: link the posted data again; false drops the settings.
  bool (*relinkPostedData)(PlotLayer* layer, const char* folder) = nullptr;
  // After an older document's pin map was rebuilt: its points that carry
  // the pin mark get SID labels made from their rows of the linked
  // worksheet, when the pin record shows labels.
  void (*labelPinsFromData)(PlotLayer* layer) = nullptr;
};
LayerRecordHooks& GetLayerRecordHooks();

// Layer identifiers that the insets of the document being read refer to,
// replaced by the layer list reader: each entry is the inset's list of
// stored identifiers; the reader fills `layers` of the matching inset (in
// the same order, null where nothing matched yet). Set by the document
// reader for the length of one layer list read.
struct PendingInsetRefs {
  std::vector<std::vector<DWORD>> ids;
};
void SetPendingInsetRefs(PendingInsetRefs* refs);

// A stored list of layer identifiers (an inset's layers, a legend's
// layers): int32 count, then the DWORD identifiers. A negative count
// throws the archive's badIndex exception with the file's path.
std::vector<DWORD> ReadLayerIdList(CArchive& ar);
