// The map document file (".vkm"): the class library's archive, little
// endian, written in the current layout (version 704) and read from every
// version of the same family (first word 10642).
//
//   WORD 10642, DWORD version, 4 signature bytes (7, 4, 170, 0), DWORD
//   logical units per inch (from 500), the font, line-style and fill-pattern
//   tables, the default line, fill, font, marker and number format, WORD
//   reserved, page RECT, WORD page units, coordinate display, distance and
//   area units, BYTE landscape, BYTE add regions, the map frame (flags WORD,
//   bounds RECT, page-space map GRECT, map GRECT, outline polygon (from 500;
//   before: a GRECT in map units), coordinate system, graticule, collar
//   (from 600)), page origin, map origin, map-to-page scale and pending
//   rescale (2 doubles each, from 260), map-scale denominator (from 700),
//   the view state, the insets (from 700), the layer list
//   (document/LayerRecords.h), the embedded items (DWORD count).
//
// Page coordinates written at another logical resolution are rescaled while
// they are read; map coordinates never are. Style indexes are re-indexed
// from the file's tables into the document's, so a loaded document's tables
// hold the styles in use.
#pragma once

#include <cstddef>
#include <vector>

#include "VoDivUze3/vkc.h"
#include "document/DocViewState.h"
#include "document/MapCollarRecord.h"
#include "geom/Rect.h"
#include "win/types.h"

class CArchive;
class CPlotDoc;
struct InsetRecord;

constexpr WORD kDocFileMagic = 10642;
// Versions 705 and above are refused.
constexpr DWORD kDocFileNewestVersion = 704;

// Writes (storing archive) or reads (loading archive) the whole document.
// The document's load context is used when one is bound (the opener binds
// one on the path); otherwise one is bound for the call on the archive's
// file name. Loading expects the document to be forced current by the
// caller; a failure throws (user exception after a message, archive or
// file exception) and leaves a document that is to be discarded.
void SerializeDocumentFile(CArchive& ar, CPlotDoc& doc);

// Saves the document to the path with the context bound and the document
// forced current; the file is replaced in one step, keeping its mode. A
// failure is reported (saying why) and answers false; the old file is left
// as it was and no temporary file stays behind.
bool SaveDocumentFile(CPlotDoc& doc, const char* path);
// Opens a file of the current family into a new, empty document. A failure
// is reported (with the path) and answers false: the caller discards the
// document, nothing of it is shown. A file of another family goes to the
// older-format hook (the reader of older map documents unless replaced), or
// is refused with message 5025.
bool OpenDocumentFile(CPlotDoc& doc, const char* path);
// The same on bytes in memory (clipboard-like transfers, tests, benchmarks);
// name stands for the path in messages and the document's path.
bool SaveDocumentToBytes(CPlotDoc& doc, std::vector<BYTE>& out, const char* name);
bool OpenDocumentFromBytes(CPlotDoc& doc, const BYTE* data, size_t size, const char* name);

// The values written for a document without a map view.
void InitDocViewState(DocViewState* state, WORD pageUnits);

// The placement of files that store no transform: the pending rescale from
// the page-space map rectangle against the page less margin (logical
// units; both 1 when the frame is not placed), the origins from the frame's
// rectangles, and the map rectangle fitted into the page-space rectangle
// (through the computeMapToPage hook when installed).
void ComputeMapToPageFromFrame(CPlotDoc& doc, double margin);

// The map collar's stored form (the record is MapCollarRecord).
void WriteMapCollarData(CArchive& ar, const MapCollarRecord& collar);
// The limits are rescaled with the load context's factor.
void ReadMapCollarData(CArchive& ar, MapCollarRecord* collar);

// What the document file needs of the views, the map kinds and the other
// file families. The map views install the view-state entries; text sizes
// are rescaled by the document itself unless replaced. Null entries: the
// document without views is written (show flags 0, default rulers) and the
// stored view state is not applied; text sizes and the map scale stay as
// read; insets with frames cannot be read.
// The inset frame's record (document/InsetList.cpp).
void SerializeInsetFrame(CArchive& ar, InsetRecord& inset);

struct DocumentFileHooks {
  // The view state of the document's first map view; false when none.
  bool (*getViewState)(CPlotDoc* doc, DocViewState* out) = nullptr;
  // Gives the state read to every map view of the document and its frame
  // (a document read before its window is made keeps it for its first
  // map view, CPlotDoc::m_storedViewState).
  void (*applyViewState)(CPlotDoc* doc, const DocViewState& state) = nullptr;
  // Text sizes of the whole document times the factor (pending rescale).
  void (*scaleTextSizes)(CPlotDoc* doc, double factor) = nullptr;
  // The map-scale denominator recomputed from the transform (files < 600).
  double (*computeMapScale)(CPlotDoc* doc) = nullptr;
  // The frame of an inset: the rectangle shape's record.
  void (*serializeInsetFrame)(CArchive& ar, InsetRecord& inset) = &SerializeInsetFrame;
  // Reads a file of an older family (the first word is not 10642).
  bool (*readOlderFormat)(CPlotDoc* doc, const char* path) = nullptr;
  // Fits the map rectangle into the page-space map rectangle (files < 260).
  void (*computeMapToPage)(CPlotDoc* doc) = nullptr;
  // A document starts and ends being read (around the reader, also when it
  // fails); the panes hold their updates meanwhile.
  void (*loadStarting)(CPlotDoc* doc) = nullptr;
  void (*loadFinished)(CPlotDoc* doc) = nullptr;
};
DocumentFileHooks& GetDocumentFileHooks();
