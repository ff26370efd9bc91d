// The reader of older map documents: the header, the two containers (the
// directory of blocks, the sequential stream), the style tables, the
// document settings and the map frame; the layers follow in OldLayers.cpp
// and their objects in OldObjects.cpp.
#include "document/OldDocReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <set>

#include "afx/Exceptions.h"
#include "afx/File.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgramContext.h"
#include "document/DocumentFile.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/LoadContext.h"
#include "document/OldDocInternal.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "base/Undo.h"

namespace olddoc {

// The throw unwinds to the catch in ReadOldMapDocument, which keeps id 0 silent and passes a
// positive id to ReportError, with the line in g_errLine.
void Fail(int id, int line) { throw LoadFailure{id, line}; }

namespace {

// Seeking 0 bytes from the current position moves nothing and returns where the stream stands.
long long StreamPosition(LoadState& st) { return st.reader->Seek(0, 1); }

// Room for n bytes of the file, n read from the file itself: more than the
// memory left is std::bad_alloc (message 5001). Large rooms are asked of
// malloc first, whose failure every allocator reports by a null: the
// allocators of the sanitizer builds end the process on a failed new
// instead of throwing.
std::vector<BYTE> FileBytes(size_t n)
{
  // The room is only a probe: it is freed before the vector asks for its own, so the two are not
  // held together. Requests under 1 MiB (1 << 20) go straight to the vector.
  if (n >= (1u << 20)) {
    void* room = std::malloc(n);
    if (!room)
      throw std::bad_alloc();
    std::free(room);
  }
  return std::vector<BYTE>(n);
}

}  // namespace

Bytes ReadStream(LoadState& st, size_t n)
{
  // The size is compared with what is left of the file before any memory is asked for, so a
  // damaged count ends in 5017 and not in a huge allocation. With 100 bytes in the file and the
  // position at 96, n = 4 passes and n = 5 fails. st.fileSize must be set before the first call.
  long long pos = StreamPosition(st);
  if (pos < 0 || static_cast<unsigned long long>(n) > static_cast<unsigned long long>(st.fileSize - pos))
    OLD_FAIL(5017);
  std::vector<BYTE> data = FileBytes(n);
  if (n)
    st.reader->Read(data.data(), static_cast<int>(n));
  st.position = pos + static_cast<long long>(n);
  return Bytes(std::move(data));
}

LayerGauge::LayerGauge(const std::string& layerName)
{
  std::string message = "Loading layer";
  if (!layerName.empty())
    message += ": " + layerName;
  m_gauge = std::make_unique<CProgressGauge>(message, 0);
  // This first Step can already throw when the user has cancelled. The gauge is then still freed,
  // because m_gauge is a complete member by this point even though the destructor will not run.
  Step(0.0);
}

LayerGauge::~LayerGauge() = default;

void LayerGauge::Step(double fraction)
{
  if (!m_gauge->Fraction(fraction))
    OLD_FAIL(0);  // cancelled: the user has answered already
}

WORD ReadStreamWord(LoadState& st) { return ReadStream(st, 2).U16(0); }

DWORD ReadStreamDword(LoadState& st) { return ReadStream(st, 4).U32(0); }

Bytes ReadBlock(LoadState& st, WORD type, WORD id)
{
  // The first entry with this type and identifier wins; a later duplicate is not looked at.
  for (const DirEntry& e : st.directory) {
    if (e.type != type || e.id != id)
      continue;
    // The sum is made in 64 bits: in 32 bits an offset of 0xFFFFFFF0 and a size of 0x20 would wrap
    // to 0x10 and pass the check.
    if (e.size > kMaxBlockBytes || static_cast<long long>(e.offset) + e.size > st.fileSize)
      OLD_FAIL(5017);
    // The offset is absolute, so blocks can be read in any order. st.position is left alone here;
    // only ReadStream keeps it.
    st.reader->Seek(e.offset, 0);
    std::vector<BYTE> data = FileBytes(e.size);
    if (e.size)
      st.reader->Read(data.data(), static_cast<int>(e.size));
    return Bytes(std::move(data));
  }
  OLD_FAIL(5000);
}

namespace {

// 180 / pi: the old projection records hold their angles in radians, while ProjectionParams is
// filled in degrees.
constexpr double kRadToDeg = 57.295779513082195;

// --- Style tables of the stream ---------------------------------------------------

void ReadLineStyleTable(LoadState& st)
{
  vkc::CLineStyleTable& table = st.doc->GetLineStyleTable();
  table.RemoveAll();
  Bytes head = ReadStream(st, 4);
  // The leading word marks the start of the table. Another value means the stream is not where
  // this table begins, and nothing after it could be read correctly.
  if (head.U16(0) != 29773)
    OLD_FAIL(5017);
  // The count is read as signed, so a word of 0x8000 or more is negative and refused. A count of
  // zero is valid and leaves the table empty.
  int count = head.S16(2);
  if (count < 0)
    OLD_FAIL(5017);
  Bytes entries = ReadStream(st, static_cast<size_t>(count) * 48);
  for (int i = 0; i < count; ++i) {
    // An entry takes 48 bytes: the name in 0 to 23, the type at 24, the count at 26 and five
    // 32-bit values from 28 to 47.
    size_t o = static_cast<size_t>(i) * 48;
    vkc::LINEITEM item;
    std::string name = entries.Str(o, 24);
    std::strncpy(item.name, name.c_str(), vkc::STYLE_NAME_MAX);
    SHORT type = entries.S16(o + 24);
    // The cast to WORD makes one comparison catch both ends: -5 becomes 65531 and so ends as -1,
    // as does 1000, while 0 to 999 are kept.
    item.type = static_cast<WORD>(type) >= 1000 ? static_cast<SHORT>(-1) : type;
    item.count = entries.S16(o + 26);
    for (int v = 0; v < 5; ++v)
      item.values[v] = entries.I32(o + 28 + 4 * static_cast<size_t>(v));
    table.Add(item, 0, 11, 0);
  }
}

void ReadFillPatternTable(LoadState& st)
{
  vkc::CFillPatternTable& table = st.doc->GetFillPatternTable();
  table.RemoveAll();
  // Only the first four bytes of this head are used, but all ten must be consumed so that the next
  // read starts at the first entry.
  Bytes head = ReadStream(st, 10);
  if (head.U16(0) != 29776)
    OLD_FAIL(5017);
  int count = head.S16(2);
  if (count < 0)
    OLD_FAIL(5017);
  Bytes entries = ReadStream(st, static_cast<size_t>(count) * 16);
  for (int i = 0; i < count; ++i) {
    vkc::PATITEM item;
    for (int r = 0; r < 8; ++r)
      item.rows[r] = entries.U16(static_cast<size_t>(i) * 16 + 2 * static_cast<size_t>(r));
    // Kept at their positions: the old fills name patterns by index.
    if (table.Add(item, true) != i)
      OLD_FAIL(5000);
  }
}

void ReadFontTable(LoadState& st)
{
  vkc::CFontTable& table = st.doc->GetFontTable();
  Bytes head = ReadStream(st, 10);
  if (head.U16(0) != 29766)
    OLD_FAIL(5017);
  int count = head.S16(2);
  if (count < 0)
    OLD_FAIL(5017);
  Bytes entries = ReadStream(st, static_cast<size_t>(count) * 36);
  // With no entries the fonts already in the document stay, unlike the line styles and fill
  // patterns, which are cleared in any case. With entries the table has to be emptied first, or
  // Add could not return the positions 0, 1, 2 that the loop insists on.
  if (count != 0)
    table.RemoveAll();
  for (int i = 0; i < count; ++i) {
    size_t o = static_cast<size_t>(i) * 36;
    vkc::FONTITEM item;
    std::string face = entries.Str(o, 32);
    std::strncpy(item.face, face.c_str(), vkc::STYLE_NAME_MAX);
    item.attrib = entries.U16(o + 32);
    item.pitchFamily = entries.U16(o + 34);
    // The old objects name their faces by position.
    if (table.Add(item, true) != i)
      OLD_FAIL(5000);
  }
}

// --- Settings ---------------------------------------------------------------------

WORD CoordDisplayUnits(WORD v) { return v == 0 ? 1 : v == 1 ? 2 : 3; }

// The record is 50 bytes: a kind word and six doubles. All six are read whatever the kind, and
// their meaning depends on it: d[0] is the first standard parallel for kind 2 but the central
// longitude for kind 3.
void ReadOldCoordSystem(const Bytes& b, size_t off, CProjection* cs)
{
  int kind = b.S16(off);
  double d[6];
  for (int i = 0; i < 6; ++i)
    d[i] = b.F64(off + 2 + 8 * static_cast<size_t>(i));
  ProjectionParams& p = cs->params;
  // Starting from defaults keeps values of the document's former projection out of the fields that
  // a kind does not set.
  p = ProjectionParams();
  if (kind == 1) {
    p.type = kProjLatLon;
  } else if (kind == 2) {
    p.type = kProjAlbers;
    p.scale = 1.0;
    p.falseEasting = d[4];
    p.falseNorthing = d[5];
    p.centralLat = d[2] * kRadToDeg;
    p.centralLon = d[3] * kRadToDeg;
    p.latOf1stPt = d[0] * kRadToDeg;
    // For example 45 and 45 become 45 and 45.002. Above 89.998 the step goes down, so 89.999 twice
    // becomes 89.999 and 89.997 and the second parallel does not pass the pole.
    p.latOf2ndPt = d[1] * kRadToDeg;
    // Two equal standard parallels are moved apart.
    if (std::fabs(p.latOf1stPt - p.latOf2ndPt) < 0.001)
      p.latOf2ndPt = p.latOf2ndPt > 89.998 ? p.latOf2ndPt - 0.002 : p.latOf2ndPt + 0.002;
    p.ellipsoid = kEllipsoidUnitSphere;
    p.majorRadius = 1.0;
    p.flattening = 0.0;
  } else if (kind == 3) {
    p.type = 3;
    p.scale = 1.0;
    p.falseEasting = d[1];
    p.falseNorthing = d[2];
    p.centralLon = d[0] * kRadToDeg;
    p.ellipsoid = kEllipsoidUnitSphere;
    p.majorRadius = 1.0;
    p.flattening = 0.0;
  } else {
    // Kind 0 lands here too, which is what a record made only of padding zeros gives.
    p.type = kProjUnknown;
  }
}

void SetOldGraticuleFill(GraticuleRecord* g)
{
  vkc::InitFillBundle(&g->BkFill, 0xff0000, 0xFFFFFF, 2, -2, 1.0, 2);
}

void ApplyViews(LoadState& st, const DocViewState& view)
{
  // The hook is optional; without one the view state read from the file is dropped and the load
  // goes on.
  DocumentFileHooks& hooks = GetDocumentFileHooks();
  if (hooks.applyViewState)
    hooks.applyViewState(st.doc, view);
}

DocViewState ViewStateFrom(CPlotDoc* doc, WORD showFlags, int xDiv, int yDiv, BYTE xSnap, BYTE ySnap,
                           int ruler1, BYTE switch1, int ruler2, BYTE switch2)
{
  DocViewState v;
  // The defaults depend on the document's page units, so the callers run SetPageUnits before they
  // come here.
  InitDocViewState(&v, doc->m_pageUnits);
  v.showFlags = showFlags;
  v.xGridDivisions = xDiv;
  v.yGridDivisions = yDiv;
  v.xSnap = xSnap;
  v.ySnap = ySnap;
  v.rulers[0].origin = ruler1;
  v.rulers[0].showPosition = switch1;
  v.rulers[0].horizontal = 1;
  v.rulers[1].origin = ruler2;
  v.rulers[1].showPosition = switch2;
  v.rulers[1].horizontal = 0;
  return v;
}

void RescaleFrame(LoadState& st)
{
  CPlotDoc& doc = *st.doc;
  if (st.factor == 1.0)
    return;
  // Runs once the rectangles are in place, since it scales them where they stand. Map coordinates
  // (mapRect) are not page lengths and stay unscaled, and st.origin stays in the units of the
  // file.
  st.reader->ScaleIntRect(&doc.m_pageRect);
  MapFrameRecord& f = doc.m_mapFrame;
  if (f.bounds.right > f.bounds.left && f.bounds.bottom > f.bounds.top)
    st.reader->ScaleIntRect(&f.bounds);
  st.reader->ScaleDoubleRect(&f.pageMapRect);
  // Family A settings do not fill DrawnExtent, so only family B has a value to scale here.
  RECT& g = f.graticule.DrawnExtent;
  if (!st.familyA && g.right > g.left && g.bottom > g.top)
    st.reader->ScaleIntRect(&g);
}

// Family A settings (type-0 block, 516 bytes used).
DocViewState ApplySettingsA(LoadState& st, Bytes b)
{
  b.Pad(516);
  CPlotDoc& doc = *st.doc;
  MapFrameRecord& f = doc.m_mapFrame;
  WORD flags = b.U16(2);
  // Only the MFF_PLACED bit is replaced; the other frame flags keep their values.
  f.flags = static_cast<WORD>((f.flags & ~MFF_PLACED) | ((flags & 0x100) ? MFF_PLACED : 0));
  // Bit 16 is always set for this family. Flags of 0x0A, for example, give 16 | 1 | 2 = 19.
  WORD show = static_cast<WORD>(16 | ((flags & 0x02) ? 1 : 0) | ((flags & 0x08) ? 2 : 0));
  doc.m_landscape = (b.U8(4) & 0x20) != 0;
  BYTE h = b.U8(14), v = b.U8(26);
  doc.SetPageUnits(b.U16(18) == 1 ? PU_CENTIMETRES : PU_INCHES);
  int w = b.S16(62), hgt = b.S16(64);
  // Puts the page's centre at 0,0. A page of 8500 by 11000 runs from -4250,-5500 to 4250,5500. For
  // an odd width of 8501 left is -4250 and right 4251, so the full width is kept.
  int left = -(w / 2), top = -(hgt / 2);
  doc.m_pageRect = RECT{left, top, w + left, hgt + top};
  st.origin = POINT{left, top};
  // The file counts page positions from the page's top left corner, so each is shifted by left and
  // top: with left at -4250, an x of 1000 becomes -3250. pageMapRect gets the same shift, mapRect
  // none.
  f.bounds = RECT{b.S16(54) + left, b.S16(56) + top, b.S16(58) + left, b.S16(60) + top};
  f.pageMapRect = GRECT{static_cast<double>(b.S16(66) + left), static_cast<double>(b.S16(68) + top),
                        static_cast<double>(b.S16(70) + left), static_cast<double>(b.S16(72) + top)};
  f.mapRect = GRECT{b.F32(74), b.F32(78), b.F32(82), b.F32(86)};
  ReadOldCoordSystem(b, 90, &f.coordSystem);
  doc.m_coordDisplayUnits = CoordDisplayUnits(b.U16(264));
  st.firstLayerId = b.U16(355);
  st.activeLayerId = b.U16(357);
  st.graticuleLayerId = 0;
  GraticuleRecord& g = f.graticule;
  g.Flags = b.U16(363);
  GraticuleAxis* axes[2] = {&g.Lon, &g.Lat};
  for (int i = 0; i < 2; ++i) {
    // An axis takes 26 bytes, three floats and a 14-byte attribute record, which puts the second
    // at 365 + 26 = 391. The label fields are not in the record and get fixed defaults.
    size_t o = i == 0 ? 365 : 391;
    GraticuleAxis& a = *axes[i];
    a.Flags = 0;
    a.Start = b.F32(o);
    a.End = b.F32(o + 4);
    a.Increment = b.F32(o + 8);
    a.LabelFrequency = 1;
    a.LabelOffset = 0;
    ReadLineA(b, o + 12, &a.Line);
    InitOldDefaultFont(&a.LabelFont);
  }
  SetOldGraticuleFill(&g);
  g.GratLabUnitType = 3;
  RescaleFrame(st);
  return ViewStateFrom(&doc, show, b.I32(24), b.I32(36), h & 1, v & 1, b.I32(22), (h >> 1) & 1, b.I32(34),
                       (v >> 1) & 1);
}

// Family B settings and map-frame block.
DocViewState ApplySettingsB(LoadState& st, Bytes b, Bytes frame)
{
  b.Pad(1822);
  // A file without a frame block arrives here with an empty frame, which becomes all zeros: not
  // placed, empty rectangles and an unknown projection.
  frame.Pad(420);
  CPlotDoc& doc = *st.doc;
  MapFrameRecord& f = doc.m_mapFrame;
  st.firstLayerId = b.U32(4);
  st.activeLayerId = b.U32(8);
  BYTE s = b.U8(14);
  WORD show = static_cast<WORD>(((s & 0x10) ? 16 : 0) | ((s & 0x02) ? 1 : 0) | ((s & 0x08) ? 2 : 0));
  doc.m_landscape = (b.U8(16) & 0x20) != 0;
  // In each of these bytes bit 0 is the snap switch and bit 1 the ruler's position switch, so a
  // value of 3 turns both on.
  BYTE h = b.U8(34), v = b.U8(48);
  doc.SetPageUnits(b.U16(58) == 1 ? PU_CENTIMETRES : PU_INCHES);
  doc.m_pageRect = RECT{b.I32(92), b.I32(96), b.I32(100), b.I32(104)};
  doc.m_coordDisplayUnits = CoordDisplayUnits(b.U16(196));
  ReadLineB(b, 964, &doc.m_defLine);
  ReadFillB(b, 976, &doc.m_defFill);
  ReadFontB(st, b, 992, &doc.m_defFont);
  // ReadFontB applies the text metrics step to the height; the default font takes the height as
  // the file has it, from byte 4 of the record.
  doc.m_defFont.height = b.F32(992 + 4);
  ReadMarkerB(b, 1008, &doc.m_defMarker);
  st.graticuleLayerId = b.U32(1296);

  f.flags = static_cast<WORD>((f.flags & ~MFF_PLACED) | ((frame.U16(0) & 1) ? MFF_PLACED : 0));
  f.bounds = RECT{frame.I32(2), frame.I32(6), frame.I32(10), frame.I32(14)};
  // These four are read as floats for every stream version; ReadDocumentBody has already rewritten
  // the integers of version 16697.
  f.pageMapRect = GRECT{frame.F32(18), frame.F32(22), frame.F32(26), frame.F32(30)};
  f.mapRect = GRECT{frame.F32(34), frame.F32(38), frame.F32(42), frame.F32(46)};
  ReadOldCoordSystem(frame, 50, &f.coordSystem);
  GraticuleRecord& g = f.graticule;
  g.Flags = frame.U16(164);
  g.DrawnExtent = RECT{frame.I32(166), frame.I32(170), frame.I32(174), frame.I32(178)};
  GraticuleAxis* axes[2] = {&g.Lon, &g.Lat};
  for (int i = 0; i < 2; ++i) {
    // An axis takes 118 bytes here, so the second starts at 182 + 118 = 300 and ends at 418, where
    // the distance unit byte stands.
    size_t o = i == 0 ? 182 : 300;
    GraticuleAxis& a = *axes[i];
    a.Flags = frame.U16(o);
    a.Start = frame.F32(o + 2);
    a.End = frame.F32(o + 6);
    a.Increment = frame.F32(o + 10);
    a.LabelFrequency = frame.I32(o + 14);
    a.LabelOffset = frame.I32(o + 18);
    ReadLineB(frame, o + 22, &a.Line);
    ReadFontB(st, frame, o + 34, &a.LabelFont);
    ReadLabelFormatB(frame, o + 50, &a.LabelFormat);
  }
  BYTE dist = frame.U8(418);
  // Only 1 and 2 are kept; any other value, including the 0 of a padded frame, becomes 14.
  doc.m_distUnits = dist == 1 || dist == 2 ? dist : 14;
  doc.m_addRegions = frame.U8(419) != 0;
  SetOldGraticuleFill(&g);
  g.GratLabUnitType = doc.m_coordDisplayUnits;
  RescaleFrame(st);
  return ViewStateFrom(&doc, show, b.S16(38), b.S16(52), h & 1, v & 1, b.S16(36), (h >> 1) & 1, b.S16(50),
                       (v >> 1) & 1);
}

void PlaceMapOnPage(LoadState& st)
{
  ComputeMapToPageFromFrame(*st.doc, st.familyA ? 1000.0 : 1000.0 * st.factor);
  st.doc->m_mapToPageScale.x *= 1.1;
}

void ReadDirectory(LoadState& st, const Bytes& header)
{
  int count = header.U16(86);
  DWORD offset = header.U32(88);
  // The whole table must lie inside the file: 10 entries at offset 1000 need a file of at least
  // 1120 bytes. The 64-bit sum cannot wrap.
  if (static_cast<long long>(offset) + 12LL * count > st.fileSize)
    OLD_FAIL(5017);
  st.reader->Seek(offset, 0);
  Bytes dir = ReadStream(st, 12u * static_cast<size_t>(count));
  st.directory.clear();
  st.directory.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    size_t o = 12u * static_cast<size_t>(i);
    st.directory.push_back(DirEntry{dir.U16(o), dir.U16(o + 2), dir.U32(o + 4), dir.U32(o + 8)});
  }
  // ReadDocumentBody takes the front entry to find the settings block, so an empty directory must
  // not get past this point.
  if (st.directory.empty())
    OLD_FAIL(5000);
}

void ReadLayerChain(LoadState& st)
{
  // The layers form a ring: ReadOldLayer replaces id by the next identifier, and coming back to
  // the first ends the loop. The test stands at the end because id equals the first identifier at
  // the start. 5, 8, 9, 5 reads three layers; 5, 8, 9, 8 fails with 5017.
  DWORD id = st.firstLayerId;
  std::set<DWORD> seen;
  do {
    // A chain that comes back to any record but the first would never end.
    if (!seen.insert(id).second || static_cast<int>(seen.size()) > kMaxLayers)
      OLD_FAIL(5017);
    ReadOldLayer(st, &id);
  } while (id != st.firstLayerId);
}

void FinishGraticule(LoadState& st)
{
  CPlotDoc& doc = *st.doc;
  CLayerList& layers = doc.GetLayerList();
  // Runs after the layer chain and fills only what that left unset. A shown graticule without a
  // layer goes to the last layer when flag 0x08 is set, otherwise to the first; a missing active
  // layer becomes the first.
  GraticuleRecord& g = doc.m_mapFrame.graticule;
  g.GratUnitType = 3;
  if (g.Shown() && !layers.GetGraticuleLayer())
    layers.SetGraticuleLayerRef((g.Flags & 0x08) ? layers.GetLastLayer() : layers.GetFirstLayer());
  if (!layers.GetActiveLayer())
    layers.SetActiveLayer(layers.GetFirstLayer());
}

void ReadDocumentBody(LoadState& st)
{
  CPlotDoc& doc = *st.doc;
  // The size comes first because ReadStream checks every read against it.
  st.fileSize = st.reader->Seek(0, 2);
  st.reader->Seek(0, 0);
  Bytes header = ReadStream(st, kOldDocHeaderSize);
  st.version = header.U16(80);
  st.familyA = IsOldDirectoryFamily(st.version);
  st.factor = st.reader->m_factor;
  doc.m_path = st.reader->m_name;
  // The former layers go before anything is read, and the active and graticule references are
  // cleared so that neither points to a deleted layer.
  doc.GetLayerList().DeleteAllLayers();
  doc.GetLayerList().SetActiveLayer(nullptr);
  doc.GetLayerList().SetGraticuleLayerRef(nullptr);
  doc.GetLayerList().SetDocument(&doc);
  DocViewState view;
  if (st.familyA) {
    ReadDirectory(st, header);
    // The settings are the type 0 block that bears the identifier of the first directory entry.
    view = ApplySettingsA(st, ReadBlock(st, 0, st.directory.front().id));
  } else {
    WORD n = ReadStreamWord(st);
    if (n == 0)
      OLD_FAIL(5017);
    if (n > 1822)
      OLD_FAIL(5000);
    Bytes settings = ReadStream(st, n);
    // The flag at 948 may lie beyond a short settings block; padded, it reads as 0, meaning that
    // no frame block follows, instead of failing with 5017.
    settings.Pad(1822);
    Bytes frame;
    if (settings.U32(948) != 0) {
      DWORD size = ReadStreamDword(st);
      if (size > kMaxBlockBytes)
        OLD_FAIL(5017);
      frame = ReadStream(st, size);
    }
    // The three tables follow in this order in the stream, each read starting where the last
    // ended, so they cannot be swapped or skipped even though the settings bytes are interpreted
    // later.
    ReadLineStyleTable(st);
    ReadFillPatternTable(st);
    ReadFontTable(st);
    // This version stores the four edges of pageMapRect, at 18, 22, 26 and 30, as integers. Each
    // is replaced in place by the float of the same value, so 1500 becomes 1500.0. The frame is
    // padded first because it may be short or absent.
    if (st.version == kOldDocVersion16697) {
      frame.Pad(420);
      for (size_t o = 18; o <= 30; o += 4) {
        float v = static_cast<float>(frame.I32(o));
        std::memcpy(frame.data() + o, &v, 4);
      }
    }
    view = ApplySettingsB(st, std::move(settings), std::move(frame));
  }
  PlaceMapOnPage(st);
  ApplyViews(st, view);
  ReadLayerChain(st);
  FinishGraticule(st);
  // As for the current files: the texts follow the map's rescaling, and the
  // map scale is measured again.
  DocumentFileHooks& hooks = GetDocumentFileHooks();
  if (hooks.scaleTextSizes && doc.m_pendingRescale.y != 1.0)
    hooks.scaleTextSizes(&doc, doc.m_pendingRescale.y);
  // Back to 1,1 once the texts have followed, so the same rescaling is not applied a second time.
  doc.m_pendingRescale = GPOINT{1, 1};
  if (hooks.computeMapScale)
    doc.m_mapScaleDenominator = hooks.computeMapScale(&doc);
  // A map converted from an older family carries the version below every
  // version of the current family.
  doc.m_fileVersion = kConvertedFileVersion;
}

}  // namespace
}  // namespace olddoc

bool IsOldDirectoryFamily(WORD version)
{
  return version == kOldDocVersion791 || version == kOldDocVersion2352 || version == kOldDocVersion4135;
}

bool IsOldDocumentVersion(WORD version)
{
  return IsOldDirectoryFamily(version) || version == kOldDocVersion10640 || version == kOldDocVersion10641 ||
         version == kOldDocVersion16697;
}

bool ReadOldMapDocument(CPlotDoc* doc, CLegacyDocReader* reader)
{
  if (!doc || !reader)
    return false;
  using namespace olddoc;
  LoadState st;
  st.doc = doc;
  st.reader = reader;
  // 0 is success, a positive id is reported once at the end, and -1 is a failure about which
  // nothing more is to be said.
  int failure = 0;
  int line = 0;
  {
    // The inner block ends these three scopes before ObjectManagerRefresh and ReportError run, and
    // also on the early returns.
    CurrentDocScope current(doc, nullptr);
    CUndoSuspendScope noUndo;
    ObjectManagerHold hold;
    try {
      // The version word decides; any other is refused by the caller.
      BYTE head[kOldDocHeaderSize];
      reader->Seek(0, 0);
      // A file too short for the header, or of another version, returns false without a message
      // and before the document is changed.
      if (reader->Seek(0, 2) < kOldDocHeaderSize)
        return false;
      reader->Seek(0, 0);
      reader->Read(head, kOldDocHeaderSize);
      if (!IsOldDocumentVersion(static_cast<WORD>(head[80] | (head[81] << 8))))
        return false;
      ReadDocumentBody(st);
    } catch (LoadFailure& f) {
      failure = f.id;
      line = f.line;
      if (failure == 0)
        failure = -1;
    } catch (CFileException* e) {
      // These exceptions arrive as pointers and must be released with Delete. The derived types
      // have to be caught ahead of CException, which would otherwise take them all.
      e->Delete();
      failure = 5017;
    } catch (CMemoryException* e) {
      e->Delete();
      failure = 5001;
    } catch (CUserException* e) {
      e->Delete();  // reported already
      failure = -1;
    } catch (CException* e) {
      doc->ReportSaveLoadException(reader->m_name.c_str(), e, false, 0);
      e->Delete();
      failure = -1;
    } catch (std::bad_alloc&) {
      failure = 5001;
    }
    // Removes the layers read before the failure, so that no half-loaded map is left on show.
    if (failure != 0)
      doc->GetLayerList().DeleteAllLayers();
  }
  if (failure == 0)
    DocumentUi().ObjectManagerRefresh(doc);
  // Only a LoadFailure carries a line; for a file or memory exception g_errLine is 0.
  if (failure > 0) {
    g_errFile = "Convert";
    g_errLine = line;
    ReportError(failure);
  }
  return failure == 0;
}

namespace {

bool OpenOldFromFile(CPlotDoc* doc, CFile& file, const char* name)
{
  // Zeroed so that the version word is defined even when the file ends before byte 80; the short
  // count then leads to message 5025.
  BYTE head[kOldDocHeaderSize] = {};
  unsigned got = file.Read(head, kOldDocHeaderSize);
  WORD version = static_cast<WORD>(head[80] | (head[81] << 8));
  if (got < kOldDocHeaderSize || !IsOldDocumentVersion(version)) {
    SET_ERRLOC();
    ReportError(5025, name, g_productTitle);
    return false;
  }
  file.Seek(0, CFile::begin);
  CLegacyDocReader reader(&file, 0);
  reader.m_name = name;
  // Must be set before ReadOldMapDocument, which copies it into the load state. It turns lengths
  // of 1000 to the inch into g_logPerInch to the inch: at 1440, a length of 1000 becomes 1440.
  // Stream files keep the reader's own factor.
  if (IsOldDirectoryFamily(version))
    reader.m_factor = static_cast<double>(g_logPerInch) / 1000.0;
  bool ok = ReadOldMapDocument(doc, &reader);
  if (ok)
    doc->SetModifiedFlag(false);
  return ok;
}

}  // namespace

bool OpenOldMapDocument(CPlotDoc* doc, const char* path)
{
  CFile file;
  CFileException error;
  if (!file.Open(path, CFile::modeRead, &error)) {
    SET_ERRLOC();
    ReportError(5015, path);
    return false;
  }
  bool ok = OpenOldFromFile(doc, file, path);
  file.Close();
  return ok;
}

bool OpenOldMapDocumentFromBytes(CPlotDoc* doc, const BYTE* data, size_t size, const char* name)
{
  CMemFile file;
  file.SetFilePath(name);
  if (size)
    file.Write(data, static_cast<unsigned>(size));
  // Writing leaves the position at the end, so the file is rewound before the header is read. With
  // size 0 nothing was written, and the empty file is refused with message 5025.
  file.Seek(0, CFile::begin);
  return OpenOldFromFile(doc, file, name);
}
