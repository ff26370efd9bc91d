/*
 * Reads and writes a map document as one sequential archive record, in which the order of the
 * fields is the format and the version number decides which fields exist. Saving and opening both
 * pass through RunArchive, which binds a load/save context, makes the document current and turns
 * exceptions into a reported false. SerializeDocumentFile then branches to the writer or the
 * reader. Opening first looks at the leading bytes to choose between a plain file, a compound file
 * and an older family. The reader converts page coordinates from the file's units per inch to the
 * program's through the context's factor, so a new page-space field needs scaling there, and every
 * new field needs a version test.
 */
#include "document/DocumentFile.h"

#include <cstring>
#include <memory>
#include <vector>

#include "afx/Archive.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "afx/FileReplace.h"
#include "attributes/AttribArchive.h"
#include "attributes/Attributes.h"
#include "document/CompoundFile.h"
#include "document/DocumentUi.h"
#include "document/InsetList.h"
#include "document/LayerRecords.h"
#include "document/LoadContext.h"
#include "document/OldDocReader.h"
#include "document/PlotDoc.h"
#include "objects/DisplayObject.h"
#include "core/Globals.h"
#include "shell/MapApp.h"
#include "core/Messages.h"
#include "thematic/SharedRecords.h"

namespace {

// Written straight after the version number. The reader consumes the same four bytes to stay in
// step with the stream, so the length cannot change without a new version branch.
constexpr BYTE kSignature[4] = {7, 4, 170, 0};

[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt("PlotDoc", line); }

CString ArchivePath(CArchive& ar) { return ar.GetFile() ? ar.GetFile()->GetFilePath() : CString(); }

// Used where stored data cannot be right, such as a negative count. It does not return, so callers
// go on as if the value were valid. The exception carries the path when the archive's file has
// one, and RunArchive reports it.
[[noreturn]] void ThrowDamaged(CArchive& ar)
{
  CString name = ArchivePath(ar);
  AfxThrowArchiveException(CArchiveException::badIndex, name.IsEmpty() ? nullptr : name.c_str());
}

// Both sides must be strictly positive. The reader uses this to leave an empty or reversed
// rectangle exactly as stored instead of scaling it.
bool RectNotEmpty(const RECT& r) { return r.right > r.left && r.bottom > r.top; }

void WriteRect(CArchive& ar, const RECT& r)
{
  ar << static_cast<int>(r.left) << static_cast<int>(r.top) << static_cast<int>(r.right)
     << static_cast<int>(r.bottom);
}

void ReadRect(CArchive& ar, RECT* r)
{
  int l = 0, t = 0, rt = 0, b = 0;
  ar >> l >> t >> rt >> b;
  *r = RECT{l, t, rt, b};
}

void WriteGRect(CArchive& ar, const GRECT& r) { ar << r.left << r.top << r.right << r.bottom; }
void ReadGRect(CArchive& ar, GRECT* r) { ar >> r->left >> r->top >> r->right >> r->bottom; }
void WritePoint(CArchive& ar, const GPOINT& p) { ar << p.x << p.y; }
void ReadPoint(CArchive& ar, GPOINT* p) { ar >> p->x >> p->y; }

// ---------------------------------------------------------------------------
// Polygon, coordinate system, graticule

void WritePolygonRecord(CArchive& ar, const PolygonRecord& p)
{
  WriteGRect(ar, p.bounds);
  // A record without a point array is written with count 0 whatever its count field says, so the
  // reader gets bounds and no points.
  int n = p.points ? p.count : 0;
  ar << n;
  for (int i = 0; i < n; ++i)
    WritePoint(ar, p.points[i]);
}

void ReadPolygonRecord(CArchive& ar, PolygonRecord* p)
{
  // Runs before anything is read because the return for a count of zero sets neither points nor
  // count.
  p->Free();
  ReadGRect(ar, &p->bounds);
  int n = ReadInt(ar);
  if (n < 0)
    ThrowDamaged(ar);
  if (n == 0)
    return;
  // Gathered as read: a count beyond the data fails before a large block.
  std::vector<GPOINT> points;
  for (int i = 0; i < n; ++i) {
    GPOINT pt;
    ReadPoint(ar, &pt);
    points.push_back(pt);
  }
  // The array is made and the count set only after every point has arrived. A read that throws
  // part way therefore leaves no half-filled array in the record.
  p->points = new GPOINT[static_cast<size_t>(n)];
  std::memcpy(p->points, points.data(), sizeof(GPOINT) * static_cast<size_t>(n));
  p->count = n;
}

// The document's projection: its whole stored record.
void WriteCoordSystem(CArchive& ar, const CProjection& cs) { ar << cs; }

void ReadCoordSystem(CArchive& ar, CProjection* cs) { ar >> *cs; }

// Axis: WORD flags, start, end and increment (doubles), label frequency
// and offset (INT), line, font, label format.
void WriteGraticuleAxis(CArchive& ar, const GraticuleAxis& a)
{
  ar << a.Flags << a.Start << a.End << a.Increment;
  ar << static_cast<int>(a.LabelFrequency) << static_cast<int>(a.LabelOffset);
  WriteLineBundle(ar, &a.Line);
  WriteFontBundle(ar, &a.LabelFont);
  WriteLabelFormat(ar, &a.LabelFormat);
}

void ReadGraticuleAxis(CArchive& ar, GraticuleAxis* a)
{
  ar >> a->Flags >> a->Start >> a->End >> a->Increment;
  a->LabelFrequency = ReadInt(ar);
  a->LabelOffset = ReadInt(ar);
  ReadLineBundle(ar, &a->Line);
  ReadFontBundle(ar, &a->LabelFont);
  ReadLabelFormat(ar, &a->LabelFormat);
  // The bundle values are new, so the wrapper pointers are cleared; otherwise one from before the
  // read could stay attached to a different line or font.
  a->Line.wrapper = nullptr;
  a->LabelFont.wrapper = nullptr;
}

void WriteGraticuleRecord(CArchive& ar, const GraticuleRecord& g)
{
  ar << g.Flags;
  WriteRect(ar, g.DrawnExtent);
  ar << static_cast<int>(g.GratUnitType) << static_cast<int>(g.GratLabUnitType);
  WriteFillBundle(ar, &g.BkFill);
  WriteGraticuleAxis(ar, g.Lon);
  WriteGraticuleAxis(ar, g.Lat);
}

void ReadGraticuleRecord(CArchive& ar, GraticuleRecord* g, int version, WORD coordDisplayUnits)
{
  ar >> g->Flags;
  ReadRect(ar, &g->DrawnExtent);
  // Files before 500 hold neither the two unit types nor the background fill. Nothing may be read
  // for them here, or the axes that follow would be taken from the wrong position.
  if (version >= 500) {
    g->GratUnitType = ReadInt(ar);
    g->GratLabUnitType = ReadInt(ar);
    ReadFillBundle(ar, &g->BkFill);
  } else {
    // older files: both units latitude/longitude, then the labels in the
    // document's coordinate display unit; a blue background
    g->GratUnitType = 3;
    g->GratLabUnitType = coordDisplayUnits;
    vkc::InitFillBundle(&g->BkFill, 0xFF0000, 0xFFFFFF, 2, -2, 1.0, 2);
  }
  g->BkFill.wrapper = nullptr;
  ReadGraticuleAxis(ar, &g->Lon);
  ReadGraticuleAxis(ar, &g->Lat);
}

// ---------------------------------------------------------------------------
// Collar

void WriteTickStyle(CArchive& ar, const CollarTickStyle& t)
{
  ar << t.TickLength;
  WriteLineBundle(ar, &t.TickLine);
  ar << t.TickShowLab << t.LabOffset << t.LabFreq << t.LabAngle << t.SameLabOrient;
  WriteFontBundle(ar, &t.TickLabFont);
  WriteLabelFormat(ar, &t.TickLabFormat);
}

void ReadTickStyle(CArchive& ar, CollarTickStyle* t)
{
  ar >> t->TickLength;
  ReadLineBundle(ar, &t->TickLine);
  // Flag bytes are folded to 0 or 1, so a stored 255 also becomes 1 and later code can compare
  // with 1.
  t->TickShowLab = ReadByte(ar) ? 1 : 0;
  ar >> t->LabOffset >> t->LabFreq >> t->LabAngle;
  t->SameLabOrient = ReadByte(ar) ? 1 : 0;
  ReadFontBundle(ar, &t->TickLabFont);
  ReadLabelFormat(ar, &t->TickLabFormat);
}

void WriteCollarTicks(CArchive& ar, const CollarTicks& a)
{
  ar << a.ShowTick << a.TickSpacing << a.ShowMinorTick << a.NumSubDivisions << a.UnitType;
  WriteTickStyle(ar, a.Major);
  WriteTickStyle(ar, a.Minor);
}

// Mirrors WriteCollarTicks field by field. The major style must be read before the minor one,
// since nothing in the stream tells them apart.
void ReadCollarTicks(CArchive& ar, CollarTicks* a)
{
  a->ShowTick = ReadByte(ar) ? 1 : 0;
  ar >> a->TickSpacing;
  a->ShowMinorTick = ReadByte(ar) ? 1 : 0;
  ar >> a->NumSubDivisions >> a->UnitType;
  ReadTickStyle(ar, &a->Major);
  ReadTickStyle(ar, &a->Minor);
}

// ---------------------------------------------------------------------------
// View state

void WriteRuler(CArchive& ar, const DocRulerRecord& r)
{
  ar << r.origin << r.unitsPerRulerUnit << r.divisions << r.markPosition << r.horizontal
     << r.showPosition;
}

void ReadRuler(CArchive& ar, DocRulerRecord* r)
{
  ar >> r->origin >> r->unitsPerRulerUnit >> r->divisions >> r->markPosition;
  r->horizontal = ReadByte(ar) ? 1 : 0;
  r->showPosition = ReadByte(ar) ? 1 : 0;
}

void WriteViewState(CArchive& ar, const DocViewState& v)
{
  ar << v.showFlags << v.xGridDivisions << v.yGridDivisions << v.xSnap << v.ySnap;
  WriteRuler(ar, v.rulers[0]);
  WriteRuler(ar, v.rulers[1]);
}

// Fills a state the caller has already set to defaults. The older layout has no ruler origin,
// units per ruler unit or mark position, so those keep their defaults.
void ReadViewState(CArchive& ar, DocViewState* v, int version)
{
  if (version >= 500) {
    ar >> v->showFlags >> v->xGridDivisions >> v->yGridDivisions;
    v->xSnap = ReadByte(ar) ? 1 : 0;
    v->ySnap = ReadByte(ar) ? 1 : 0;
    ReadRuler(ar, &v->rulers[0]);
    ReadRuler(ar, &v->rulers[1]);
    return;
  }
  // Older: show flags, then (bits, ruler divisions, grid divisions) for x and y.
  ar >> v->showFlags;
  // One group of three words per axis, x first. Bit 0 is snapping and bit 1 the ruler's position
  // display: bits of 3 turn both on, bits of 2 give snap 0 and showPosition 1. The grid divisions
  // are taken as signed 16-bit, so a stored 65535 becomes -1.
  for (int axis = 0; axis < 2; ++axis) {
    WORD bits = 0, rulerDivs = 0, gridDivs = 0;
    ar >> bits >> rulerDivs >> gridDivs;
    BYTE snap = (bits & 1) ? 1 : 0;
    (axis == 0 ? v->xSnap : v->ySnap) = snap;
    v->rulers[axis].showPosition = (bits & 2) ? 1 : 0;
    v->rulers[axis].divisions = rulerDivs;
    (axis == 0 ? v->xGridDivisions : v->yGridDivisions) = static_cast<int16_t>(gridDivs);
  }
}

// ---------------------------------------------------------------------------
// Insets

void WriteInsets(CArchive& ar, CPlotDoc& doc, CObjectStreamContext& ctx)
{
  InsetList& list = doc.m_insets;
  ar << static_cast<DWORD>(list.insets.size());
  if (list.insets.empty())
    return;
  // The frame of an inset is written by an installed hook. A document without insets has already
  // returned and needs none; with insets, a missing hook stops the save, because the record could
  // not be read back.
  DocumentFileHooks& hooks = GetDocumentFileHooks();
  if (!hooks.serializeInsetFrame)
    InternalError(__LINE__);
  for (InsetRecord& inset : list.insets) {
    hooks.serializeInsetFrame(ar, inset);
    ar << static_cast<WORD>(inset.flags);
    WriteArchiveString(ar, inset.name);
    const CAffine2D& t = inset.contentTransform;
    ar << t.m11 << t.m12 << t.m21 << t.m22 << t.dx << t.dy;
    ar << inset.zoom << static_cast<int>(inset.origin.x) << static_cast<int>(inset.origin.y);
    // Layers are stored as the context's object ids, not as data. The layer records themselves
    // follow later in the layer list, so the reader has to resolve the ids afterwards.
    ar << static_cast<int>(inset.layers.size());
    for (PlotLayer* layer : inset.layers)
      ar << ctx.Id(layer);
  }
}

// Insets come before the layers they name, so only layer ids can be gathered here. One id list is
// pushed to refs for each inset added to the document, which keeps refs->ids[i] matched with
// insets[i].
void ReadInsets(CArchive& ar, CPlotDoc& doc, int version, PendingInsetRefs* refs)
{
  InsetList& list = doc.m_insets;
  list.Clear();
  DWORD n = 0;
  ar >> n;
  if (n == 0)
    return;
  DocumentFileHooks& hooks = GetDocumentFileHooks();
  // Without the shape records the frames cannot be stepped over.
  if (!hooks.serializeInsetFrame || n > 0x7FFFFF)
    ThrowDamaged(ar);
  for (DWORD i = 0; i < n; ++i) {
    InsetRecord inset;
    // Version 700 stores no flag word, and insets from such files keep this value. From 701 on it
    // is overwritten with the stored flags.
    inset.flags = 1;
    hooks.serializeInsetFrame(ar, inset);
    if (version >= 701) {
      WORD flags = 0;
      ar >> flags;
      inset.flags = flags;
    }
    ReadArchiveString(ar, inset.name);
    CAffine2D& t = inset.contentTransform;
    ar >> t.m11 >> t.m12 >> t.m21 >> t.m22 >> t.dx >> t.dy;
    ar >> inset.zoom;
    inset.origin.x = ReadInt(ar);
    inset.origin.y = ReadInt(ar);
    std::vector<DWORD> ids = ReadLayerIdList(ar);
    // Null placeholders, one for each stored id, so that the slots and the id list have the same
    // length and order.
    inset.layers.assign(ids.size(), nullptr);
    refs->ids.push_back(std::move(ids));
    list.insets.push_back(std::move(inset));
  }
}

// ---------------------------------------------------------------------------
// Writing and reading

void WriteDocument(CArchive& ar, CPlotDoc& doc, CDocArchiveContext& ctx)
{
  ar << kDocFileMagic << kDocFileNewestVersion;
  for (BYTE b : kSignature)
    ar << b;
  // The scale of all page coordinates below. The reader divides its own units per inch by this
  // number to get the conversion factor, so coordinates are written without conversion.
  ar << static_cast<DWORD>(g_logPerInch);
  doc.m_fontTable.Serialize(ar);
  doc.m_lineStyleTable.Serialize(ar);
  doc.m_fillPatternTable.Serialize(ar);
  WriteLineBundle(ar, &doc.m_defLine);
  WriteFillBundle(ar, &doc.m_defFill);
  WriteFontBundle(ar, &doc.m_defFont);
  WriteMarkerBundle(ar, &doc.m_defMarker);
  WriteLabelFormat(ar, &doc.m_defNumberFormat);
  ar << static_cast<WORD>(doc.m_reserved);
  WriteRect(ar, doc.m_pageRect);
  ar << doc.m_pageUnits << doc.m_coordDisplayUnits << doc.m_distUnits << doc.m_areaUnits;
  ar << static_cast<BYTE>(doc.m_landscape ? 1 : 0) << static_cast<BYTE>(doc.m_addRegions ? 1 : 0);

  MapFrameRecord& f = doc.m_mapFrame;
  ar << f.flags;
  WriteRect(ar, f.bounds);
  WriteGRect(ar, f.pageMapRect);
  WriteGRect(ar, f.mapRect);
  WritePolygonRecord(ar, f.outline);
  WriteCoordSystem(ar, f.coordSystem);
  WriteGraticuleRecord(ar, f.graticule);
  WriteMapCollarData(ar, f.collar);

  WritePoint(ar, doc.m_pageOrigin);
  WritePoint(ar, doc.m_mapOrigin);
  WritePoint(ar, doc.m_mapToPageScale);
  WritePoint(ar, doc.m_pendingRescale);
  ar << doc.m_mapScaleDenominator;

  DocViewState view;
  InitDocViewState(&view, doc.m_pageUnits);
  DocumentFileHooks& hooks = GetDocumentFileHooks();
  // When the hook returns false it may already have changed part of the state, so the defaults are
  // set again and a consistent record is written.
  if (hooks.getViewState && !hooks.getViewState(&doc, &view))
    InitDocViewState(&view, doc.m_pageUnits);
  WriteViewState(ar, view);

  WriteInsets(ar, doc, ctx);
  SerializeLayerList(ar, doc.m_layers);
  // Embedded items: none are kept.
  ar << static_cast<DWORD>(0);
}

// The transform of files before 260, computed from the map frame.
void ComputeOldTransform(CPlotDoc& doc) { ComputeMapToPageFromFrame(doc, g_logPerInch); }

}  // namespace

// Derives the map-to-page transform from the frame's two rectangles. The margin is taken off the
// page's width and height and must be in the same units as m_pageRect, so the page and pageMapRect
// have to be scaled before this is called.
void ComputeMapToPageFromFrame(CPlotDoc& doc, double margin)
{
  MapFrameRecord& f = doc.m_mapFrame;
  if (f.flags & MFF_PLACED) {
    double pw = doc.m_pageRect.right - doc.m_pageRect.left - margin;
    double ph = doc.m_pageRect.bottom - doc.m_pageRect.top - margin;
    double x = pw != 0 ? (f.pageMapRect.right - f.pageMapRect.left) / pw : 1.0;
    double y = ph != 0 ? (f.pageMapRect.bottom - f.pageMapRect.top) / ph : 1.0;
    // The larger share of the usable page counts. With a usable page of 7500 by 10000 and a placed
    // rectangle of 3750 by 4000, the shares are 0.5 and 0.4, and the pending rescale becomes 0.5
    // for both axes. A usable side of zero counts as 1.
    double m = x > y ? x : y;
    doc.m_pendingRescale = GPOINT{m, m};
  } else {
    doc.m_pendingRescale = GPOINT{1, 1};
  }
  doc.m_pageOrigin = GPOINT{f.pageMapRect.left, f.pageMapRect.top};
  doc.m_mapOrigin = GPOINT{f.mapRect.left, f.mapRect.top};
  // The y factor is negative because map y grows upwards and page y downwards. This value also
  // remains when the fit below finds a rectangle without positive width or height.
  doc.m_mapToPageScale = GPOINT{1, -1};
  DocumentFileHooks& hooks = GetDocumentFileHooks();
  // An installed hook replaces the fit below. It is called after the origins, the pending rescale
  // and the starting scale are set, so it can build on them.
  if (hooks.computeMapToPage) {
    hooks.computeMapToPage(&doc);
    return;
  }
  // Fit the map rectangle into the page-space rectangle at one scale.
  double mw = f.mapRect.right - f.mapRect.left;
  double mh = f.mapRect.top - f.mapRect.bottom;
  double pw = f.pageMapRect.right - f.pageMapRect.left;
  double ph = f.pageMapRect.bottom - f.pageMapRect.top;
  if (mw > 0 && mh > 0 && pw > 0 && ph > 0) {
    // The smaller ratio keeps the whole map inside the rectangle. A map of 10 by 5 in a page
    // rectangle of 1000 by 1000 gives ratios 100 and 200, so the scale becomes 100 and -100.
    double s = pw / mw < ph / mh ? pw / mw : ph / mh;
    doc.m_mapToPageScale = GPOINT{s, -s};
  }
}

namespace {

// A rectangle in map coordinates to page coordinates through the frame.
GRECT MapRectToPage(const MapFrameRecord& f, const GRECT& r)
{
  double mw = f.mapRect.right - f.mapRect.left;
  // Taken as bottom minus top, which is negative for a map whose top is the larger value; that
  // sign turns the y axis over. With a map top of 50 and bottom of 0 on page rows 0 to 500, sy is
  // -10, and a map y of 40 lands on row 100. A zero side uses factor 1.
  double mh = f.mapRect.bottom - f.mapRect.top;
  double sx = mw != 0 ? (f.pageMapRect.right - f.pageMapRect.left) / mw : 1.0;
  double sy = mh != 0 ? (f.pageMapRect.bottom - f.pageMapRect.top) / mh : 1.0;
  GRECT out;
  out.left = f.pageMapRect.left + (r.left - f.mapRect.left) * sx;
  out.right = f.pageMapRect.left + (r.right - f.mapRect.left) * sx;
  out.top = f.pageMapRect.top + (r.top - f.mapRect.top) * sy;
  out.bottom = f.pageMapRect.top + (r.bottom - f.mapRect.top) * sy;
  return out;
}

// The insets and the layer list, read with the object manager's updates
// held (it would follow a layer list half read); the hold ends also when
// the reading fails.
void ReadInsetsAndLayers(CArchive& ar, CPlotDoc& doc, int version)
{
  ObjectManagerHold hold;
  PendingInsetRefs refs;
  if (version >= 700)
    ReadInsets(ar, doc, version, &refs);
  else
    doc.m_insets.Clear();
  // The old layers go only after the insets have been read, and the list must be empty before the
  // new records are added to it.
  doc.m_layers.DeleteAllLayers();
  if (!doc.m_layers.IsEmpty())
    InternalError(1535);
  doc.m_layers.SetActiveLayer(nullptr);
  doc.m_layers.SetGraticuleLayerRef(nullptr);
  doc.m_layers.SetDocument(&doc);
  // The id lists are a local variable, so the registered pointer has to be withdrawn on both the
  // normal and the failing path before this function ends.
  SetPendingInsetRefs(&refs);
  try {
    SerializeLayerList(ar, doc.m_layers);
  } catch (...) {
    SetPendingInsetRefs(nullptr);
    throw;
  }
  SetPendingInsetRefs(nullptr);
  doc.m_layers.SetDocument(&doc);
  doc.m_insets.SyncLayers(&doc.m_layers);
}

// Reads the fields in the order WriteDocument puts them out, filling in or computing what older
// versions lack. The document is changed as the reading proceeds, so an exception leaves it partly
// loaded.
void ReadDocument(CArchive& ar, CPlotDoc& doc, CDocArchiveContext& ctx)
{
  WORD magic = 0;
  ar >> magic;
  if (magic != kDocFileMagic) {
    SET_ERRLOC();
    ThrowError(5025, ctx.name.c_str(), g_productTitle);
  }
  DWORD versionWord = 0;
  ar >> versionWord;
  // A newer version may have a layout unknown here, so it is refused before any further field is
  // read.
  if (versionWord > kDocFileNewestVersion) {
    SET_ERRLOC();
    ThrowError(5073);
  }
  const int version = static_cast<int>(versionWord);
  // The version is handed to the document, the object context and any attribute context before the
  // first nested record, since readers that depend on it can only ask there.
  doc.m_fileVersion = versionWord;
  ctx.fileVersion = version;
  if (CAttribStreamContext* attrib = GetAttribStreamContext())
    attrib->fileVersion = version;
  BYTE signature[4];
  for (BYTE& b : signature)
    ar >> b;

  DWORD filePerInch = 0;
  if (version >= 500)
    ar >> filePerInch;
  else
    filePerInch = static_cast<DWORD>(GetLegacyLogPerInch(4));
  // Tested before the division below, which a stored zero would break.
  if (filePerInch == 0 || filePerInch > 0x7FFFFFFF)
    ThrowDamaged(ar);
  // Multiplies page coordinates from the file. If the program has 1000 units per inch and the file
  // 500, the factor is 2 and a stored 250 becomes 500.
  ctx.factor = static_cast<double>(g_logPerInch) / static_cast<double>(filePerInch);

  ctx.m_fonts.Serialize(ar);
  ctx.m_lineStyles.Serialize(ar);
  ctx.m_fillPatterns.Serialize(ar);
  // The document's fonts are dropped only when the file brings its own; the line style and fill
  // pattern tables are emptied in either case.
  if (ctx.m_fonts.GetCount() > 0)
    doc.m_fontTable.RemoveAll();
  doc.m_lineStyleTable.RemoveAll();
  doc.m_fillPatternTable.RemoveAll();

  // The readers re-index each style from the file's tables into the
  // document's as they meet it.
  ReadLineBundle(ar, &doc.m_defLine);
  ReadFillBundle(ar, &doc.m_defFill);
  ReadFontBundle(ar, &doc.m_defFont);
  ReadMarkerBundle(ar, &doc.m_defMarker);
  ReadLabelFormat(ar, &doc.m_defNumberFormat);
  // Must follow the reading of the default font, whose index by then refers to the document's
  // table and not to the file's.
  if (CAttribStreamContext* attrib = GetAttribStreamContext())
    attrib->defaultFontIndex = doc.m_defFont.font;

  WORD reserved = 0;
  ar >> reserved;
  doc.m_reserved = static_cast<int16_t>(reserved);
  RECT page;
  ReadRect(ar, &page);
  // Scaled before the test, because the limits of the logical space are in the program's units.
  // The document's page rectangle is replaced only once the test has passed.
  ctx.ScaleIntRect(&page);
  if (page.left < g_logSpaceMin || page.top < g_logSpaceMin || page.right > g_logSpaceMax ||
      page.bottom > g_logSpaceMax) {
    SET_ERRLOC();
    ThrowError(5078);
  }
  doc.m_pageRect = page;
  WORD units = 0;
  ar >> units;
  // The page conversions know inches and centimetres only.
  if (units != PU_INCHES && units != PU_CENTIMETRES)
    ThrowDamaged(ar);
  doc.m_pageUnits = units;
  ar >> doc.m_coordDisplayUnits >> doc.m_distUnits >> doc.m_areaUnits;
  doc.m_landscape = ReadByte(ar) != 0;
  doc.m_addRegions = ReadByte(ar) != 0;

  MapFrameRecord& f = doc.m_mapFrame;
  ar >> f.flags;
  ReadRect(ar, &f.bounds);
  ReadGRect(ar, &f.pageMapRect);
  ReadGRect(ar, &f.mapRect);
  if (version >= 500) {
    ReadPolygonRecord(ar, &f.outline);
    // The outline lies on the page: it is rescaled like the other page
    // coordinates.
    ctx.ScaleDoubleRect(&f.outline.bounds);
    if (f.outline.points)
      ctx.ScalePoints(f.outline.points, f.outline.count);
  } else {
    GRECT mapOutline;
    ReadGRect(ar, &mapOutline);
    // pageMapRect is still in file units here, so the result is too and is scaled just below.
    // Moving the scaling of pageMapRect above this point would scale the outline twice.
    GRECT onPage = MapRectToPage(f, mapOutline);
    if (onPage.right > onPage.left && onPage.bottom > onPage.top)
      ctx.ScaleDoubleRect(&onPage);
    f.outline.PolygonFromRect(onPage);
  }
  ReadCoordSystem(ar, &f.coordSystem);
  ReadGraticuleRecord(ar, &f.graticule, version, doc.m_coordDisplayUnits);
  if (version >= 600) {
    ReadMapCollarData(ar, &f.collar);
  } else {
    f.collar = MapCollarRecord();
  }
  if (RectNotEmpty(f.bounds))
    ctx.ScaleIntRect(&f.bounds);
  // Follows the outline, which needs the unscaled rectangle, and precedes the old transform, which
  // needs the scaled one.
  ctx.ScaleDoubleRect(&f.pageMapRect);
  if (RectNotEmpty(f.graticule.DrawnExtent))
    ctx.ScaleIntRect(&f.graticule.DrawnExtent);

  // Stored transforms are converted in part: the page origin and the map-to-page scale involve
  // page units, while the map origin is in map coordinates and the pending rescale is a plain
  // ratio. The computed transform already starts from scaled rectangles and needs no conversion.
  if (version >= 260) {
    ReadPoint(ar, &doc.m_pageOrigin);
    ReadPoint(ar, &doc.m_mapOrigin);
    ReadPoint(ar, &doc.m_mapToPageScale);
    ReadPoint(ar, &doc.m_pendingRescale);
    ctx.ScalePoint(&doc.m_pageOrigin);
    ctx.ScalePoint(&doc.m_mapToPageScale);
  } else {
    ComputeOldTransform(doc);
  }
  // Applies to stored and computed transforms alike and to x only: an x scale of 2.0 becomes 2.2.
  if (version < 262)
    doc.m_mapToPageScale.x *= 1.1;
  if (version >= 700)
    ar >> doc.m_mapScaleDenominator;
  else
    doc.m_mapScaleDenominator = 1.0;

  DocViewState view;
  // The defaults depend on the page units read above and fill whatever an older view record does
  // not contain.
  InitDocViewState(&view, doc.m_pageUnits);
  ReadViewState(ar, &view, version);
  DocumentFileHooks& hooks = GetDocumentFileHooks();
  if (hooks.applyViewState)
    hooks.applyViewState(&doc, view);

  ReadInsetsAndLayers(ar, doc, version);

  // Waits until the layers exist, so that their text is there to be rescaled. The pending value
  // then returns to 1, which keeps a later save from storing it and the next load from applying it
  // again.
  if (hooks.scaleTextSizes && doc.m_pendingRescale.y != 1.0)
    hooks.scaleTextSizes(&doc, doc.m_pendingRescale.y);
  doc.m_pendingRescale = GPOINT{1, 1};
  // Replaces the 1.0 set above for files before 600, once transform and layers are in place.
  // Versions 600 to 699 keep 1.0.
  if (version < 600 && hooks.computeMapScale)
    doc.m_mapScaleDenominator = hooks.computeMapScale(&doc);
  // The document is whole: a pane showing it lists it again.
  DocumentUi().ObjectManagerRefresh(&doc);

  // Embedded items: a count, then items this program does not keep.
  DWORD items = 0;
  // Read returns the number of bytes it got, so a file that ends before this count still loads;
  // extracting with >> would throw at the end of the file.
  if (ar.Read(&items, sizeof items) == sizeof items && items != 0) {
    // The items are the last part of the file: they are left unread.
  }
}

// Binds a context for the call when the document has none.
class ContextForCall {
 public:
  ContextForCall(CPlotDoc& doc, CArchive& ar)
  {
    // A context already bound to the document is used as it is, which lets RunArchive's context,
    // with its name and settings, reach the reader and writer.
    m_ctx = doc.GetLoadContext();
    if (!m_ctx) {
      m_own = std::make_unique<CDocArchiveContext>(ArchivePath(ar).c_str());
      m_binding = std::make_unique<CDocArchiveBinding>(&doc, m_own.get());
      m_ctx = m_own.get();
    }
  }
  CDocArchiveContext& Get() { return *m_ctx; }

 private:
  // Declared before the binding on purpose: members are destroyed in reverse order, so the binding
  // ends while the context it refers to still exists.
  std::unique_ptr<CDocArchiveContext> m_own;
  std::unique_ptr<CDocArchiveBinding> m_binding;
  CDocArchiveContext* m_ctx;
};

// Runs the document record over an archive on the file, with a context on
// the name bound and the document forced current; exceptions are reported.
bool RunArchive(CPlotDoc& doc, CFile& file, unsigned mode, const char* name, bool saving)
{
  CurrentDocScope current(&doc, nullptr);
  CDocArchiveContext ctx(name);
  CDocArchiveBinding binding(&doc, &ctx);
  try {
    // Lives inside the try block, so the archive is gone before a handler reports the error.
    CArchive ar(&file, mode);
    ar.m_pDocument = &doc;
    SerializeDocumentFile(ar, doc);
    // Closing writes out what is still buffered and can fail, so it belongs inside the try block
    // and before the true result. After a load there is nothing to flush, and the unread rest of
    // the file is simply dropped.
    if (saving)
      ar.Close();
    else
      ar.Abort();
    return true;
  } catch (CUserException* e) {
    // This handler has to stand before the one for CException, its base class, which would
    // otherwise report the same error a second time.
    e->Delete();  // reported already
  } catch (CException* e) {
    doc.ReportSaveLoadException(name, e, saving, 0);
    e->Delete();
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------

CollarTickStyle::CollarTickStyle()
{
  // The bundles are set to defaults here and released in the destructor, so a reader can fill a
  // freshly made style at once.
  InitDefaultLineBundle(&TickLine);
  InitDefaultFontBundle(&TickLabFont);
  InitDefaultLabelFormat(&TickLabFormat);
}

CollarTickStyle::~CollarTickStyle()
{
  ReleaseLineBundle(&TickLine);
  ReleaseFontBundle(&TickLabFont);
  ReleaseLabelFormat(&TickLabFormat);
}

MapCollarRecord::MapCollarRecord()
{
  InitDefaultLineBundle(&CollarLine);
  InitDefaultFillBundle(&CollarFill);
}

MapCollarRecord::~MapCollarRecord()
{
  ReleaseLineBundle(&CollarLine);
  ReleaseFillBundle(&CollarFill);
}

void MapCollarRecord::CopyFrom(const MapCollarRecord& other)
{
  // field by field: DrawnExtent belongs to the drawing
  ShowCollar = other.ShowCollar;
  ShowUnitName = other.ShowUnitName;
  LimUnitType = other.LimUnitType;
  Limits = other.Limits;
  CollarLine = other.CollarLine;
  CollarFill = other.CollarFill;
  Inner = other.Inner;
  Outer = other.Outer;
}

void WriteMapCollarData(CArchive& ar, const MapCollarRecord& c)
{
  ar << c.ShowCollar << c.ShowUnitName << c.LimUnitType;
  WriteGRect(ar, c.Limits);
  WriteLineBundle(ar, &c.CollarLine);
  WriteFillBundle(ar, &c.CollarFill);
  WriteCollarTicks(ar, c.Inner);
  WriteCollarTicks(ar, c.Outer);
}

void ReadMapCollarData(CArchive& ar, MapCollarRecord* c)
{
  c->ShowCollar = ReadByte(ar) ? 1 : 0;
  c->ShowUnitName = ReadByte(ar) ? 1 : 0;
  ar >> c->LimUnitType;
  ReadGRect(ar, &c->Limits);
  // The limits are converted only when a stream context is bound; without one they stay as stored.
  // The writer puts them out unscaled.
  if (CObjectStreamContext* ctx = GetObjectStreamContext())
    ctx->ScaleDoubleRect(&c->Limits);
  ReadLineBundle(ar, &c->CollarLine);
  ReadFillBundle(ar, &c->CollarFill);
  ReadCollarTicks(ar, &c->Inner);
  ReadCollarTicks(ar, &c->Outer);
}

// Resets every field, then makes ruler 0 horizontal and ruler 1 vertical, with 16 divisions for
// inches and 10 for any other unit.
void InitDocViewState(DocViewState* state, WORD pageUnits)
{
  *state = DocViewState();
  for (int i = 0; i < 2; ++i) {
    state->rulers[i].divisions = pageUnits == PU_INCHES ? 16 : 10;
    state->rulers[i].horizontal = i == 0 ? 1 : 0;
  }
}

// One table shared by the whole program, built on first use and returned by reference so that
// other modules can install their entries. Hooks not set here may be missing, so each caller tests
// an entry before using it.
DocumentFileHooks& GetDocumentFileHooks()
{
  // Files of the older families are read by the document's own reader;
  // text sizes of files placed at another scale are rescaled by the document.
  static DocumentFileHooks hooks = [] {
    DocumentFileHooks h;
    h.readOlderFormat = OpenOldMapDocument;
    h.scaleTextSizes = [](CPlotDoc* doc, double factor) { doc->ScaleTextSizes(factor); };
    return h;
  }();
  return hooks;
}

void SerializeDocumentFile(CArchive& ar, CPlotDoc& doc)
{
  ContextForCall context(doc, ar);
  CDocArchiveContext& ctx = context.Get();
  // Gives an unnamed file the context's name, so that an error raised while reading can say which
  // document it concerns.
  if (ar.GetFile() && ar.GetFile()->GetFilePath().IsEmpty())
    ar.GetFile()->SetFilePath(ctx.name.c_str());
  // Both saving and loading make the context's name the document's path. A clipboard transfer must
  // not, or the document would lose its own path.
  if (!ctx.clipboard)
    doc.m_path = ctx.name;
  if (ar.IsStoring()) {
    WriteDocument(ar, doc, ctx);
    return;
  }
  // Tied to the scope so that loadFinished also runs when the reading throws. It is declared after
  // the context and destroyed before it, so both notices are sent with the context still bound.
  struct LoadNotice {
    CPlotDoc& doc;
    explicit LoadNotice(CPlotDoc& d) : doc(d)
    {
      if (GetDocumentFileHooks().loadStarting) GetDocumentFileHooks().loadStarting(&doc);
    }
    ~LoadNotice()
    {
      if (GetDocumentFileHooks().loadFinished) GetDocumentFileHooks().loadFinished(&doc);
    }
  } notice(doc);
  ReadDocument(ar, doc, ctx);
}

// Returns false after the failure has been reported. The modified flag is left alone, so clearing
// it is up to the caller.
bool SaveDocumentFile(CPlotDoc& doc, const char* path)
{
  // The whole file is made first and then replaces the old one in one step:
  // a save that fails anywhere leaves the old file as it was.
  CMemFile file;
  file.SetFilePath(path);
  if (!RunArchive(doc, file, CArchive::store, path, true))
    return false;
  CFileException error;
  if (!AfxReplaceFileContents(path, file, &error)) {
    doc.ReportSaveLoadException(path, &error, true, 0);
    return false;
  }
  return true;
}

bool OpenDocumentFile(CPlotDoc& doc, const char* path)
{
  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeRead, &error)) {
    SET_ERRLOC();
    ReportError(5015, path);
    return false;
  }
  // Zeroed, because a short file fills only part of it; the count in got is what decides whether
  // the magic number can be trusted to be there.
  BYTE first[8] = {};
  unsigned got = file.Read(first, sizeof first);
  // Put together low byte first, the order the archive writes a WORD in: bytes 34 12 (hex) give
  // 0x1234.
  WORD magic = static_cast<WORD>(first[0] | (first[1] << 8));
  file.Seek(0, CFile::begin);
  // A map saved as a compound document keeps the document in its stream
  // "Contents": that is read like a plain file, and the map counts as a
  // plain file from then on (the next save writes one).
  if (HasCompoundFileSignature(first, got)) {
    // The compound reader opens the file again by its path, so this handle is given up first.
    file.Close();
    std::vector<unsigned char> contents;
    // The size is tested before the two bytes are looked at. A compound file whose stream is
    // absent or does not start with the document's magic number is refused and not passed to the
    // older reader.
    if (!ReadCompoundFileStream(path, "Contents", &contents) || contents.size() < 2 ||
        WORD(contents[0] | contents[1] << 8) != kDocFileMagic) {
      SET_ERRLOC();
      ReportError(5025, path, g_productTitle);
      return false;
    }
    CMemFile stream;
    stream.SetFilePath(path);
    stream.Write(contents.data(), static_cast<unsigned>(contents.size()));
    stream.Seek(0, CFile::begin);
    const bool ok = RunArchive(doc, stream, CArchive::load, path, false);
    if (ok)
      doc.SetModifiedFlag(false);
    return ok;
  }
  if (got < 2 || magic != kDocFileMagic) {
    file.Close();
    // Anything without the magic number, including a file shorter than two bytes, goes to the
    // older reader when one is installed, and its result is returned unchanged.
    if (DocumentFileHooks& hooks = GetDocumentFileHooks(); hooks.readOlderFormat)
      return hooks.readOlderFormat(&doc, path);
    SET_ERRLOC();
    ReportError(5025, path, g_productTitle);
    return false;
  }
  bool ok = RunArchive(doc, file, CArchive::load, path, false);
  file.Close();
  if (ok)
    doc.SetModifiedFlag(false);
  return ok;
}

bool SaveDocumentToBytes(CPlotDoc& doc, std::vector<BYTE>& out, const char* name)
{
  CMemFile file;
  file.SetFilePath(name);
  bool ok = RunArchive(doc, file, CArchive::store, name, true);
  // The bytes are handed over even when the writing failed, so the result has to be checked before
  // out is used.
  out.resize(static_cast<size_t>(file.GetLength()));
  file.Seek(0, CFile::begin);
  if (!out.empty())
    file.Read(out.data(), static_cast<unsigned>(out.size()));
  return ok;
}

bool OpenDocumentFromBytes(CPlotDoc& doc, const BYTE* data, size_t size, const char* name)
{
  CMemFile file;
  file.SetFilePath(name);
  // Empty input writes nothing, so data may be null then. The load fails at the magic number, is
  // reported, and returns false.
  if (size)
    file.Write(data, static_cast<unsigned>(size));
  file.Seek(0, CFile::begin);
  bool ok = RunArchive(doc, file, CArchive::load, name, false);
  if (ok)
    doc.SetModifiedFlag(false);
  return ok;
}
