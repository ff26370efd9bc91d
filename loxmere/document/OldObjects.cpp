// Map objects of older map documents: the typed records of the stream
// family and the segment records of the directory family, each made into
// the current display object through its kind's creation routine.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "base/Rounding.h"
#include "base/Transform.h"
#include "document/LoadContext.h"
#include "document/OldDocInternal.h"
#include "document/OldDocReader.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Legend.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Point.h"
#include "objects/DL_ScaleBar.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "vazudur2/VKBitmap.h"
#include "vazudur2/WinMetafile.h"

namespace olddoc {

namespace {

// Builds a layer's display objects for both older families. The stream side reads a type byte and
// then that type's record until type 255; each reader must take exactly its record's bytes, or the
// next type byte would be read from the wrong place. The directory side follows a chain of
// segment:offset references and converts the records where they lie. Points are scaled and
// range-checked on the way. Labels start as plain texts and change kind when an owner claims them,
// at once or, in a linked stream, in ResolveLabels after the last object.
constexpr double kTenthDegreeToRad = 0.017453292519943334 / 10.0;

// Allocated with malloc because the block is handed over to the area or curve made from it. It has
// room for at least four points, which ReadAreaB relies on when it fills up a shorter ring.
GPOINT* AllocPoints(size_t n)
{
  auto* p = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * (n < 4 ? 4 : n)));
  if (!p)
    OLD_FAIL(5001);
  return p;
}

// Page coordinates of the stored floats: a value that is no number, or lies
// beyond any page, is the corrupted file.
double PageCoord(double v)
{
  // The finite test is needed beside the range test: a NaN compares false with everything and
  // would pass the second test alone.
  if (!std::isfinite(v) || std::fabs(v) > 1e15)
    OLD_FAIL(5017);
  return v;
}

void ScaleGRect(LoadState& st, GRECT* r)
{
  // Scaled first and checked afterwards, so that a value pushed out of range by the scaling is
  // caught as well.
  st.reader->ScaleDoubleRect(r);
  PageCoord(r->left), PageCoord(r->top), PageCoord(r->right), PageCoord(r->bottom);
}

GPOINT ScaledPoint(LoadState& st, double x, double y)
{
  GPOINT p{x, y};
  st.reader->ScalePoint(&p);
  PageCoord(p.x), PageCoord(p.y);
  return p;
}

// The transform of six floats after a record (identity when a or d is 0).
void ReadTransformB(LoadState& st, DisplayObject* obj)
{
  // Read before the null test so that the stream moves past the 24 bytes in either case.
  Bytes t = ReadStream(st, 24);
  if (!obj)
    return;
  CAffine2D m;
  m.SetIdentity();
  // A linear part without inverse (all zeros in files that stored no
  // transform) is the identity; rotations keep their zero diagonal.
  double a = t.F32(0), b = t.F32(4), c = t.F32(8), d = t.F32(12);
  // The determinant decides, not the diagonal. A quarter turn with a = 0, b = 1, c = -1, d = 0
  // gives 1 and is kept; six stored zeros give 0 and leave the identity.
  if (a * d - b * c != 0) {
    m.m11 = a;
    m.m12 = b;
    m.m21 = c;
    m.m22 = d;
    // The offsets are page distances and follow the document's scale factor; the four linear terms
    // are ratios and do not.
    m.dx = t.F32(16) * st.factor;
    m.dy = t.F32(20) * st.factor;
  }
  *obj->EnsureTransform() = m;
}

// A text record: the 87-byte header, the text and its transform.
DL_Text* ReadTextRecordB(LoadState& st, CDisplayList* list)
{
  Bytes h = ReadStream(st, 87);
  WORD length = ReadStreamWord(st);
  Bytes text = ReadStream(st, length);
  std::string s(reinterpret_cast<const char*>(text.data()), length);
  s = s.c_str();  // up to a terminator
  FONTBUNDLE font;
  ReadFontB(st, h, 47, &font);
  GPOINT at = ScaledPoint(st, h.F32(35), h.F32(39));
  // Every text starts as a plain text (a label kind in the record names a
  // label its owner claims, ClaimLabel).
  DL_Text* t = CreateTextObject(list, DOK_TEXT, at, 0.0, &font, s.c_str(),
                                static_cast<WORD>(h.U16(33) & 0x8000), 1, 1.0);
  if (!t)
    OLD_FAIL(5017);
  // A nonzero value at offset 29 announces a stored transform behind the record. The other stream
  // readers test the same offset, and skipping the test would leave 24 bytes to be taken for the
  // next object.
  if (h.U32(29))
    ReadTransformB(st, t);
  return t;
}

// Makes a text the owner's PID or SID label. Labels are made as plain texts
// and claimed only here, so that a load that fails between the two never
// leaves a label without its owner.
void ClaimLabel(DisplayObject* owner, DL_Text* t, BYTE kind)
{
  t->m_kind = kind;
  t->m_labelFlags |= TLF_LINKED;
  LinkLabelToOwner(owner, t);
}

// The links pointer selects the label scheme. When it is set, owners and labels are collected by
// id and joined later by ResolveLabels; when it is null, an owner's label texts directly follow it
// in the stream.
struct ObjectsB {
  LoadState& st;
  PlotLayer* layer;
  LabelLinks* links;  // version 10641
};

void ReadLabelsB(ObjectsB& c, CDisplayList* list, DisplayObject* owner, DWORD pid, DWORD sid);

// After an area, curve or point: a refused object fails the layer; then its
// transform and its ID labels (header offsets of the two label fields).
DisplayObject* FinishObjectB(ObjectsB& c, CDisplayList* list, DisplayObject* obj, const Bytes& h, size_t pidAt)
{
  if (!obj)
    OLD_FAIL(5017);
  // The transform precedes the label texts in the stream, so the two reads cannot change places.
  if (h.U32(29))
    ReadTransformB(c.st, obj);
  ReadLabelsB(c, list, obj, h.U32(pidAt), h.U32(pidAt + 4));
  return obj;
}

void ReadLabelsB(ObjectsB& c, CDisplayList* list, DisplayObject* owner, DWORD pid, DWORD sid)
{
  // With links the two fields are ids of label records that may stand anywhere in the layer, so
  // they are merely noted. Without links a nonzero field means that a text record comes next, PID
  // before SID.
  if (c.links) {
    if (pid || sid)
      c.links->owners.push_back({owner, pid, sid});
    return;
  }
  if (pid)
    ClaimLabel(owner, ReadTextRecordB(c.st, list), DOK_PID);
  if (sid)
    ClaimLabel(owner, ReadTextRecordB(c.st, list), DOK_SID);
}

DisplayObject* ReadAreaB(ObjectsB& c, CDisplayList* list)
{
  LoadState& st = c.st;
  Bytes h = ReadStream(st, 103);
  int32_t n = h.I32(89);
  int rings = h.U16(97);
  bool ringsFlag = h.U32(99) != 0;
  // A point takes two 4-byte floats. Comparing with the file size before reading keeps a damaged
  // count from asking for a huge block, and the 64-bit product cannot overflow: 500,000,000 points
  // would need 4,000,000,000 bytes.
  if (n < 0 || static_cast<long long>(n) * 8 > st.fileSize)
    OLD_FAIL(5017);
  Bytes pts = ReadStream(st, static_cast<size_t>(n) * 8);
  std::vector<int> counts;
  if (ringsFlag) {
    Bytes rc = ReadStream(st, static_cast<size_t>(rings) * 4);
    long long sum = 0;
    for (int i = 0; i < rings; ++i) {
      int v = rc.I32(4 * static_cast<size_t>(i));
      if (v < 0)
        OLD_FAIL(5017);
      sum += v;
      counts.push_back(v);
    }
    // The rings must share out the points exactly, for example 5 + 4 for 9 points. The area walks
    // its points by these counts, so a larger sum would lead past the array.
    if (sum != n)
      OLD_FAIL(5017);
  }
  LINEBUNDLE line;
  FILLBUNDLE fill;
  ReadLineB(h, 61, &line);
  ReadFillB(h, 73, &fill);
  // Every point is checked before the block the area takes over is made.
  std::vector<GPOINT> read(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    read[static_cast<size_t>(i)] =
        ScaledPoint(st, pts.F32(8 * static_cast<size_t>(i)), pts.F32(8 * static_cast<size_t>(i) + 4));
  GPOINT* v = AllocPoints(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    v[i] = read[static_cast<size_t>(i)];
  // Fills the four-point minimum of AllocPoints, so that no slot is left uninitialised: two points
  // P and Q become P, Q, P, P. The count given to the area stays n.
  for (int i = n; i < 4; ++i)
    v[i] = n > 0 ? v[0] : GPOINT{0, 0};
  int* rc = nullptr;
  if (!counts.empty()) {
    rc = static_cast<int*>(std::malloc(sizeof(int) * counts.size()));
    if (!rc) {
      // The area does not exist yet, so the point block has no other owner and must be released
      // before failing.
      std::free(v);
      OLD_FAIL(5001);
    }
    std::memcpy(rc, counts.data(), sizeof(int) * counts.size());
  }
  DL_Area* a = CreateAreaObject(list, 0, 0, 1.0, v, n, rc, rc ? static_cast<int>(counts.size()) : 1, &line,
                                &fill, 1);
  return FinishObjectB(c, list, a, h, 45);
}

DisplayObject* ReadCurveB(ObjectsB& c, CDisplayList* list)
{
  LoadState& st = c.st;
  Bytes h = ReadStream(st, 83);
  int32_t n = h.I32(75);
  if (n < 0 || static_cast<long long>(n) * 8 > st.fileSize)
    OLD_FAIL(5017);
  Bytes pts = ReadStream(st, static_cast<size_t>(n) * 8);
  // A curve stored with one point becomes a two-point curve with both ends in the same place.
  int count = n == 1 ? 2 : n;
  std::vector<GPOINT> read(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    read[static_cast<size_t>(i)] =
        ScaledPoint(st, pts.F32(8 * static_cast<size_t>(i)), pts.F32(8 * static_cast<size_t>(i) + 4));
  LINEBUNDLE line;
  ReadLineB(h, 57, &line);
  LINEENDSTYLE ends;
  ends.start = h.U8(69);
  ends.end = h.U8(70);
  // Checked before the point block is allocated, so that a refusal here has nothing to release.
  ends.scale = PageCoord(h.F32(71));
  GPOINT* v = AllocPoints(static_cast<size_t>(count));
  for (int i = 0; i < n; ++i)
    v[i] = read[static_cast<size_t>(i)];
  if (n == 1)
    v[1] = v[0];
  DL_Curve* k = n > 0 ? CreateCurveObject(list, 0, 1.0, v, count, &line, &ends, 1) : nullptr;
  // Without points no curve is created to take the block over, so it is freed here. The null
  // object then makes FinishObjectB refuse the file.
  if (n == 0)
    std::free(v);
  return FinishObjectB(c, list, k, h, 33);
}

DisplayObject* ReadPointB(ObjectsB& c, CDisplayList* list)
{
  LoadState& st = c.st;
  Bytes h = ReadStream(st, 78);
  MARKERBUNDLE marker;
  ReadMarkerB(h, 33, &marker);
  PageCoord(marker.size);
  GPOINT at = ScaledPoint(st, h.F32(49), h.F32(53));
  // The size is a page length and is scaled like one. The product is checked, so an overflow
  // through the factor is refused too.
  const double size = PageCoord(h.F32(73) * st.factor);
  DL_Point* p = CreatePointObject(list, at, &marker, 0.0, 1, static_cast<WORD>(h.U8(77) & 1), -1);
  if (p)
    p->m_sizeScale = size;
  return FinishObjectB(c, list, p, h, 57);
}

DisplayObject* ReadSolidB(ObjectsB& c, CDisplayList* list, BYTE type)
{
  LoadState& st = c.st;
  Bytes h = ReadStream(st, 85);
  LINEBUNDLE line;
  FILLBUNDLE fill;
  ReadLineB(h, 33, &line);
  ReadFillB(h, 45, &fill);
  GRECT r{h.F32(61), h.F32(65), h.F32(69), h.F32(73)};
  ScaleGRect(st, &r);
  // File types 5 to 9 map to solid kinds 4 to 8.
  DL_Solid* s = CreateSolidObject(list, static_cast<BYTE>(type - 1), 0, 0.0, r, &line, &fill, 0.0, 0, 1);
  if (!s)
    OLD_FAIL(5017);
  if (h.U32(29))
    ReadTransformB(st, s);
  return s;
}

void ReadObjectListB(ObjectsB& c, CDisplayList* list, bool legendItems);

// The legend's flags of an old file: 0x01 cleared; 0x20 joins the second and
// third item (0x10 set) or sets 0x10.
void SettleLegendFlags(DL_Legend* legend)
{
  // Traced with 0x31: clearing 0x01 gives 0x30, both 0x20 and 0x10 are set, so the second and
  // third items are joined and 0x10 remains. A stored 0x20 joins nothing and also ends as 0x10.
  // The items must be loaded before this runs.
  legend->m_legendFlags &= static_cast<WORD>(~0x01);
  if (legend->m_legendFlags & 0x20) {
    if (legend->m_legendFlags & 0x10) {
      CDisplayList* items = legend->m_pItems;
      POSITION pos = items->GetHeadPosition();
      DisplayObject* second = nullptr;
      POSITION thirdPos = nullptr;
      for (int i = 0; pos; ++i) {
        // GetNextObject moves pos on, so the position of the current item is kept for RemoveAt.
        POSITION here = pos;
        DisplayObject* o = items->GetNextObject(pos);
        if (i == 1)
          second = o;
        if (i == 2) {
          thirdPos = here;
          break;
        }
      }
      // Both items must be texts. With fewer than three items, or another kind among the two, the
      // list is left as it is while 0x20 is still cleared below.
      if (second && thirdPos && second->m_kind == DOK_TEXT) {
        DisplayObject* third = items->GetObjectAt(thirdPos);
        if (third->m_kind == DOK_TEXT) {
          auto* t2 = static_cast<DL_Text*>(second);
          t2->m_text += "\r\n";
          t2->m_text += static_cast<DL_Text*>(third)->m_text;
          items->RemoveAt(thirdPos, third);
          // The item has left the list, so its link back is cleared before it is deleted.
          third->m_pList = nullptr;
          delete third;
          items->MarkStale();
        }
      }
    } else {
      legend->m_legendFlags |= 0x10;
    }
    legend->m_legendFlags &= static_cast<WORD>(~0x20);
  }
}

DisplayObject* ReadLegendB(ObjectsB& c, CDisplayList* list)
{
  LoadState& st = c.st;
  Bytes h = ReadStream(st, 108);
  // Held by the unique pointer until AddObject takes it over. From then on the list owns the
  // legend, and an item that fails to load leaves nothing to release here.
  auto owned = std::make_unique<DL_Legend>();
  DL_Legend* legend = owned.get();
  RECT b{h.I32(9), h.I32(13), h.I32(17), h.I32(21)};
  st.reader->ScaleIntRect(&b);
  legend->m_bounds = b;
  legend->m_legendFlags = h.U8(33);
  ReadLabelFormatB(h, 34, &legend->m_format);
  // The type comes from the layer record, since the thematic block is converted after the objects
  // have been read.
  legend->m_mapType = c.layer->GetMapType();
  legend->m_nSamples = 3;
  {
    CModelWriteScope write;
    list->AddObject(owned.release());
  }
  // The items follow the legend header as a list of their own with its own end mark, and the
  // transform stands behind that list. The flags are settled after the items because settling may
  // join two of them.
  ReadObjectListB(c, legend->m_pItems, true);
  c.layer->m_pLegend = legend;
  SettleLegendFlags(legend);
  if (h.U32(29))
    ReadTransformB(st, legend);
  return legend;
}

DisplayObject* ReadBitmapB(ObjectsB& c, CDisplayList* list)
{
  LoadState& st = c.st;
  Bytes h = ReadStream(st, 55);
  DWORD size = ReadStreamDword(st);
  // A bitmap without bytes cannot be converted and is refused with the image message. The length
  // is tested before the bytes are read.
  if (size == 0 || size > kMaxBlockBytes)
    OLD_FAIL(5127);
  Bytes dib = ReadStream(st, size);
  CBitmapImage image;
  // The header's sizes are checked against the bytes that are there.
  if (!image.ChangeFromDIB(dib.data(), dib.size()))
    OLD_FAIL(5127);
  GRECT frame{h.F32(39), h.F32(43), h.F32(47), h.F32(51)};
  ScaleGRect(st, &frame);
  DL_Bitmap* bm = CreateBitmapObject(list, image, nullptr, frame, 1);
  if (!bm)
    OLD_FAIL(5127);
  bm->m_options = h.U16(33);
  if (h.U32(29))
    ReadTransformB(st, bm);
  return bm;
}

DisplayObject* MakeMetafile(CDisplayList* list, const BYTE* bits, size_t size, const GRECT& frame)
{
  // kept in its own format: the document saves the picture as it was
  DL_Metafile* m = CreateMetafileObject(list, bits, size, frame, 1);
  if (!m)
    OLD_FAIL(5017);
  return m;
}

DisplayObject* ReadMetafileB(ObjectsB& c, CDisplayList* list)
{
  LoadState& st = c.st;
  Bytes h = ReadStream(st, 53);
  DWORD size = ReadStreamDword(st);
  if (size > kMaxBlockBytes)
    OLD_FAIL(5017);
  Bytes bits = ReadStream(st, size);
  GRECT frame{h.F32(37), h.F32(41), h.F32(45), h.F32(49)};
  ScaleGRect(st, &frame);
  DisplayObject* m = MakeMetafile(list, bits.data(), bits.size(), frame);
  if (h.U32(29))
    ReadTransformB(st, m);
  return m;
}

DisplayObject* ReadScaleB(ObjectsB& c, CDisplayList* list)
{
  LoadState& st = c.st;
  Bytes h = ReadStream(st, 225);
  // Owned here until the list holds it.
  auto owned = std::make_unique<DL_Scale>();
  // The plain pointer stays usable after ownership passes to the list, which the transform step
  // below needs.
  DL_Scale* s = owned.get();
  RECT b{h.I32(9), h.I32(13), h.I32(17), h.I32(21)};
  st.reader->ScaleIntRect(&b);
  s->m_bounds = b;
  s->m_scaleFlags = h.U16(33);
  s->m_numCycles = h.S16(35);
  s->m_subDivision = 1;
  s->m_anchor = ScaledPoint(st, h.F32(37), h.F32(41));
  ReadLineB(h, 45, &s->m_line);
  ReadFontB(st, h, 57, &s->m_labelFont);
  ReadLabelFormatB(h, 73, &s->m_labelFormat);
  s->m_labelRotation = h.I32(141);
  s->m_frame = GRECT{h.F32(143), h.F32(147), h.F32(151), h.F32(155)};
  ScaleGRect(st, &s->m_frame);
  s->m_cycleSpacing = h.I32(159);
  int unit = h.S16(167);
  // Codes 1 and 2 carry over, 3 becomes 14, and other codes leave the unit the new object started
  // with.
  if (unit == 1 || unit == 2)
    s->m_unitType = unit;
  else if (unit == 3)
    s->m_unitType = 14;
  // Page lengths are multiplied by the factor, so a value per page unit is divided by it: with
  // factor 2, 100 units per page unit become 50 and the bar still measures the same.
  s->m_unitsPerPageUnit = PageCoord(h.F32(169) / st.factor);
  s->m_trueScaleLatitude = h.I32(217);
  s->m_description = h.Str(177, 40).c_str();
  s->m_unitName = "";
  s->m_style = 0;
  {
    CModelWriteScope write;
    list->AddObject(owned.release());
  }
  if (h.U32(29))
    ReadTransformB(st, s);
  return s;
}

// One object of type `type`; false at the end of the list (type 255).
bool ReadOneB(ObjectsB& c, CDisplayList* list, BYTE type)
{
  // Decides how types 11 and 12 and unknown types are treated: a linked stream stores label
  // records under these two and refuses unknown types, while in an unlinked one all of these are a
  // type byte with nothing behind it.
  const bool linked = c.links != nullptr;
  switch (type) {
    case 255: return false;
    case 0: OLD_FAIL(5017);
    case 1: ReadAreaB(c, list); break;
    case 2: ReadCurveB(c, list); break;
    case 3: ReadPointB(c, list); break;
    case 4: ReadTextRecordB(c.st, list); break;
    case 5: case 6: case 7: case 8: case 9: ReadSolidB(c, list, type); break;
    case 10: ReadLegendB(c, list); break;
    case 11:
    case 12:
      if (linked) {
        // A plain text until an object claims it: a label without its
        // owner would outlive the list when the load fails.
        DWORD id = ReadStreamDword(c.st);
        DL_Text* t = ReadTextRecordB(c.st, list);
        // Id 0 cannot be asked for by an owner, so such a text is not registered. If an id occurs
        // twice, the later text takes the entry and the earlier one stays a plain text.
        if (id)
          c.links->labels[id] = t;
      }
      break;
    case 13: ReadBitmapB(c, list); break;
    case 14: ReadMetafileB(c, list); break;
    case 15: ReadScaleB(c, list); break;
    default:
      if (linked)
        OLD_FAIL(5017);
      break;  // unknown kinds of the older stream carry no data
  }
  return true;
}

void ReadObjectListB(ObjectsB& c, CDisplayList* list, bool legendItems)
{
  // Legend items follow the rules of the unlinked stream.
  ObjectsB itemCtx{c.st, c.layer, nullptr};
  ObjectsB& ctx = legendItems ? itemCtx : c;
  for (;;) {
    BYTE type = ReadStream(c.st, 1).U8(0);
    if (!ReadOneB(ctx, list, type))
      break;
    // Progress is the share of the file consumed so far. Legend items do not report, since their
    // legend reports once it is complete.
    if (c.st.gauge && !legendItems && c.st.fileSize > 0)
      c.st.gauge->Step(static_cast<double>(c.st.position) / static_cast<double>(c.st.fileSize));
  }
}

// --- Directory family ------------------------------------------------------------

struct ObjectsA {
  // One of these serves a whole layer chain, including the item chains of its legends, so the
  // references in seen are shared among them.
  LoadState& st;
  PlotLayer* layer;
  const SegmentTable& segs;
  std::set<DWORD> seen;
  size_t converted = 0;
};

// Stored coordinates are 16-bit offsets from the document origin, so the origin is added before
// scaling: origin 100 and x 50 scale as 150.
GPOINT PointA(LoadState& st, int x, int y)
{
  return ScaledPoint(st, static_cast<double>(st.origin.x + x), static_cast<double>(st.origin.y + y));
}

int FaceIndexA(ObjectsA& c, int face) { return FaceOfOldName(c.st, c.segs.faces, face); }

DL_Text* ConvertTextA(ObjectsA& c, CDisplayList* list, const Bytes& seg, size_t o, int kind)
{
  LoadState& st = c.st;
  // 48 fixed bytes and at least one byte of text. The text length is not stored, so the text is
  // bounded by the end of the segment and by 255 characters.
  seg.Need(o, 49);
  size_t room = seg.size() - (o + 48);
  std::string text = seg.Str(o + 48, room < 256 ? room : 256);
  if (text.size() > 255)
    text.resize(255);
  if (text.empty())
    OLD_FAIL(5017);
  WORD flags = seg.U16(o + 21);
  FONTBUNDLE font;
  InitOldDefaultFont(&font);
  font.color = seg.U32(o + 36);
  font.bkColor = seg.U32(o + 40);
  if (seg.S16(o + 44) == 2)
    font.flags |= vkc::FONT_BACKGROUND;
  // The height is stored in twentieths: 240 becomes 12.0.
  font.height = seg.S16(o + 24) / 20.0;
  font.font = static_cast<SHORT>(FaceIndexA(c, seg.U8(o + 23)));
  WORD align = flags & 3;
  if (align == 1 || align == 2)
    font.flags |= align;
  font.flags |= flags & 0xF0;
  CorrectFontHeight(st.doc, &font);
  int x1 = seg.S16(o + 9), x2 = seg.S16(o + 13);
  // The anchor follows the alignment: for a box from 100 to 200 it is 150 with alignment 1, 200
  // with alignment 2, and otherwise 100.
  int x = align == 1 ? MidpointInt(x1, x2) : align == 2 ? x2 : x1;
  int y = seg.S16(o + 11);
  int angle = seg.S16(o + 17);
  // A rotated text has its own anchor point at 28 and 30, which replaces the one derived from the
  // box. Bit 2 is taken out of the alignment and 0x0d put in, so flags of 0x02 end as 0x0d.
  if (angle != 0) {
    font.flags = static_cast<WORD>((font.flags & ~2) | 0x0d);
    x = seg.S16(o + 28);
    y = seg.S16(o + 30);
  }
  GPOINT at = PointA(st, x, y);
  DL_Text* t = CreateTextObject(list, static_cast<BYTE>(kind), at, angle * kTenthDegreeToRad, &font, text.c_str(),
                                static_cast<WORD>(flags & 0x8000), 1, 1.0);
  if (!t)
    OLD_FAIL(5017);
  return t;
}

void ConvertLabelsA(ObjectsA& c, CDisplayList* list, DisplayObject* owner, DWORD pid, DWORD sid)
{
  const DWORD refs[2] = {pid, sid};
  for (int i = 0; i < 2; ++i) {
    // A reference of 0 means the owner has no such label. Others lead straight to the label's
    // record; they are not entered in the chain's seen set.
    if (!refs[i])
      continue;
    size_t o;
    const Bytes& seg = c.segs.Segment(refs[i], &o);
    DL_Text* t = ConvertTextA(c, list, seg, o, DOK_TEXT);
    ClaimLabel(owner, t, i == 0 ? DOK_PID : DOK_SID);
    t->ApplyKindShown();
  }
}

// The rings of an old area: each from its first vertex to the next vertex
// equal to it; the vertex after a later ring's closing vertex is passed over.
std::vector<int> SplitRingsA(const std::vector<GPOINT>& in, int maxRings, std::vector<GPOINT>* out)
{
  // For A B C A D E F D X with two rings allowed, the first ring is points 0 to 3 and the second 4
  // to 7; X is passed over. The counts are 4 and 4, and out receives eight points, so the counts
  // add up to what was copied.
  std::vector<int> counts;
  const size_t n = in.size();
  size_t start = 0;
  while (start < n && static_cast<int>(counts.size()) < maxRings) {
    size_t close = start + 1;
    // Exact comparison works because equal stored coordinates go through the same origin and
    // scaling and give equal doubles.
    while (close < n && !(in[close].x == in[start].x && in[close].y == in[start].y))
      ++close;
    // A ring without a closing vertex takes all the remaining points and ends the search.
    if (close >= n)
      close = n - 1;
    counts.push_back(static_cast<int>(close - start + 1));
    out->insert(out->end(), in.begin() + static_cast<long>(start), in.begin() + static_cast<long>(close + 1));
    start = close + (counts.size() == 1 ? 1 : 2);
  }
  return counts;
}

void ConvertChainA(ObjectsA& c, CDisplayList* list, DWORD first, bool layerChain = false);

void ConvertAreaA(ObjectsA& c, CDisplayList* list, const Bytes& seg, size_t o)
{
  LoadState& st = c.st;
  seg.Need(o, 69);
  int v = seg.U16(o + 27);
  // The record stores the number of rings beyond the first, so 0 means a single ring.
  int rings = seg.U16(o + 29) + 1;
  seg.Need(o + 69, 4 * static_cast<size_t>(v));
  std::vector<GPOINT> pts(static_cast<size_t>(v));
  for (int i = 0; i < v; ++i)
    pts[static_cast<size_t>(i)] = PointA(st, seg.S16(o + 69 + 4 * static_cast<size_t>(i)),
                                         seg.S16(o + 71 + 4 * static_cast<size_t>(i)));
  // Too few distinct vertices to enclose anything: two points with a return to the first are no
  // area. The record is skipped with its labels, and the chain goes on.
  if (v < 3 || (v == 3 && pts[2].x == pts[0].x && pts[2].y == pts[0].y))
    return;
  std::vector<GPOINT> used;
  std::vector<int> counts;
  if (rings == 1) {
    used = pts;
  } else {
    counts = SplitRingsA(pts, rings, &used);
  }
  LINEBUNDLE line;
  FILLBUNDLE fill;
  ReadLineA(seg, o + 43, &line);
  ConvertOldFill(st.doc, &fill, seg, o + 57);
  GPOINT* vb = AllocPoints(used.size());
  std::memcpy(vb, used.data(), sizeof(GPOINT) * used.size());
  int* rc = nullptr;
  // Ring counts are passed on just when more than one ring was really found; a record that
  // announces more but yields one becomes a simple area.
  if (counts.size() > 1) {
    rc = static_cast<int*>(std::malloc(sizeof(int) * counts.size()));
    if (!rc) {
      std::free(vb);
      OLD_FAIL(5001);
    }
    std::memcpy(rc, counts.data(), sizeof(int) * counts.size());
  }
  DL_Area* a = CreateAreaObject(list, 0, 0, 1.0, vb, static_cast<int>(used.size()), rc,
                                rc ? static_cast<int>(counts.size()) : 1, &line, &fill, 1);
  if (!a)
    OLD_FAIL(5017);
  ConvertLabelsA(c, list, a, seg.U32(o + 31), seg.U32(o + 35));
}

void ConvertCurveA(ObjectsA& c, CDisplayList* list, const Bytes& seg, size_t o)
{
  LoadState& st = c.st;
  const bool v791 = st.version == kOldDocVersion791;
  // Version 791 keeps its two label references at 21 and 25, which moves the count, line style and
  // vertices 12 bytes further back than in the other two versions.
  const size_t countAt = v791 ? 33 : 21, lineAt = v791 ? 35 : 23, vertsAt = v791 ? 49 : 37;
  seg.Need(o, vertsAt);
  int v = seg.U16(o + countAt);
  // A curve with fewer than two vertices is passed over without refusing the file.
  if (v < 2)
    return;
  seg.Need(o + vertsAt, 4 * static_cast<size_t>(v));
  GPOINT* vb = AllocPoints(static_cast<size_t>(v));
  for (int i = 0; i < v; ++i)
    vb[i] = PointA(st, seg.S16(o + vertsAt + 4 * static_cast<size_t>(i)),
                   seg.S16(o + vertsAt + 2 + 4 * static_cast<size_t>(i)));
  LINEBUNDLE line;
  ReadLineA(seg, o + lineAt, &line);
  DL_Curve* k = CreateCurveObject(list, 0, 1.0, vb, v, &line, nullptr, 1);
  if (!k)
    OLD_FAIL(5017);
  if (v791)
    ConvertLabelsA(c, list, k, seg.U32(o + 21), seg.U32(o + 25));
}

SHORT SymbolFromSet(int set)
{
  switch (set) {
    case 1: return 28;
    case 2: return 12;
    case 3: return 10;
    case 4: return 15;
    case 5: return 6;
    default: return 0;
  }
}

void ConvertPointA(ObjectsA& c, CDisplayList* list, const Bytes& seg, size_t o)
{
  seg.Need(o, 64);
  MARKERBUNDLE m;
  m.font = -1;
  m.symbol = SymbolFromSet(seg.U8(o + 21));
  m.size = seg.S16(o + 48);
  m.fillColor = seg.U32(o + 40);
  m.lineColor = seg.U32(o + 22);
  GPOINT at = PointA(c.st, seg.S16(o + 52), seg.S16(o + 54));
  DL_Point* p = CreatePointObject(list, at, &m, 0.0, 1, 0, -1);
  if (!p)
    OLD_FAIL(5017);
  ConvertLabelsA(c, list, p, seg.U32(o + 56), seg.U32(o + 60));
}

GRECT BoxA(ObjectsA& c, const Bytes& seg, size_t o)
{
  // The box lies at the same place, offsets 9 to 15, in solid, bitmap and metafile records. Like
  // points, it is relative to the origin, which is added before scaling.
  const POINT& org = c.st.origin;
  GRECT r{static_cast<double>(org.x + seg.S16(o + 9)), static_cast<double>(org.y + seg.S16(o + 11)),
          static_cast<double>(org.x + seg.S16(o + 13)), static_cast<double>(org.y + seg.S16(o + 15))};
  ScaleGRect(c.st, &r);
  return r;
}

void ConvertSolidA(ObjectsA& c, CDisplayList* list, const Bytes& seg, size_t o, BYTE type)
{
  seg.Need(o, 49);
  LINEBUNDLE line;
  FILLBUNDLE fill;
  ReadLineA(seg, o + 21, &line);
  ConvertOldFill(c.st.doc, &fill, seg, o + 35);
  // Angles are stored in tenths of a degree: 450 is 45 degrees, about 0.785 radians.
  DL_Solid* s = CreateSolidObject(list, static_cast<BYTE>(type - 1), 0, 0.0, BoxA(c, seg, o), &line, &fill,
                                  seg.S16(o + 17) * kTenthDegreeToRad, 0, 1);
  if (!s)
    OLD_FAIL(5017);
}

void ConvertLegendA(ObjectsA& c, CDisplayList* list, const Bytes& seg, size_t o)
{
  seg.Need(o, 30);
  auto owned = std::make_unique<DL_Legend>();
  DL_Legend* legend = owned.get();
  const POINT& org = c.st.origin;
  RECT b{org.x + seg.S16(o + 9), org.y + seg.S16(o + 11), org.x + seg.S16(o + 13), org.y + seg.S16(o + 15)};
  c.st.reader->ScaleIntRect(&b);
  legend->m_bounds = b;
  legend->m_legendFlags = seg.U8(o + 21);
  legend->m_mapType = c.layer->GetMapType();
  legend->m_nSamples = 3;
  BYTE digits = seg.U8(o + 22);
  // One byte holds two values: 0x82 means two digits with the flag set.
  legend->m_format.digits = digits & 0x7F;
  legend->m_format.flags = (digits & 0x80) ? 1 : 0;
  legend->m_format.prefix[0] = 0;
  legend->m_format.suffix[0] = 0;
  switch (seg.U8(o + 23) & 0x0F) {
    case 1: legend->m_format.kind = 1; break;
    case 2: legend->m_format.kind = 2; break;
    // Percent and currency are not kinds of their own in the current format; they become kind 0
    // with a suffix or a prefix.
    case 3: legend->m_format.kind = 0; std::strcpy(legend->m_format.suffix, "%"); break;
    case 4: legend->m_format.kind = 0; std::strcpy(legend->m_format.prefix, "$"); break;
    default: legend->m_format.kind = 0; break;
  }
  {
    CModelWriteScope write;
    list->AddObject(owned.release());
  }
  // Uses the same context as the layer's chain, so an item reference already met there is refused.
  // The default argument keeps these items from moving the gauge.
  ConvertChainA(c, legend->m_pItems, seg.U32(o + 26));
  c.layer->m_pLegend = legend;
  SettleLegendFlags(legend);
}

// An old device bitmap (14-byte header and rows of bytesPerRow bytes, top
// row first) as a packed bottom-up bitmap; empty when the header does not
// describe the bytes there.
std::vector<BYTE> OldBitmapToDIB(const Bytes& block)
{
  std::vector<BYTE> out;
  if (!block.Has(0, 14))
    return out;
  int width = block.S16(2), height = block.S16(4), stride = block.U16(6);
  int planes = block.U8(8), bits = block.U8(9);
  if (width <= 0 || height <= 0 || planes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 24))
    return out;
  // Example for 10 pixels at 1 bit: a row needs 2 bytes, while the packed form pads rows to 4-byte
  // steps and takes 4. The stored stride may be larger than needed but not smaller.
  long long rowBytes = (static_cast<long long>(width) * bits + 7) / 8;
  if (stride < rowBytes || static_cast<long long>(stride) * height > static_cast<long long>(block.size()) - 14)
    return out;
  int colors = bits <= 8 ? 1 << bits : 0;
  long long dibStride = (static_cast<long long>(width) * bits + 31) / 32 * 4;
  size_t headerBytes = 40 + 4 * static_cast<size_t>(colors);
  out.assign(headerBytes + static_cast<size_t>(dibStride * height), 0);
  auto put32 = [&](size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i)
      out[at + static_cast<size_t>(i)] = static_cast<BYTE>(v >> (8 * i));
  };
  // The 40-byte bitmap info header, written field by field in little-endian order. The positive
  // height marks the rows as bottom-up; fields not written stay zero from the assign.
  put32(0, 40);
  put32(4, static_cast<DWORD>(width));
  put32(8, static_cast<DWORD>(height));
  out[12] = 1;
  out[14] = static_cast<BYTE>(bits);
  put32(20, static_cast<DWORD>(dibStride * height));
  put32(32, static_cast<DWORD>(colors));
  // Monochrome: 0 black, 1 white; 16 colours: the standard device colours;
  // 256: a grey ramp.
  static const DWORD kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  for (int i = 0; i < colors; ++i) {
    DWORD rgb = bits == 1 ? (i ? 0xFFFFFF : 0) : bits == 4 ? kVga[i] : static_cast<DWORD>(i * 0x010101);
    put32(40 + 4 * static_cast<size_t>(i), rgb);  // blue, green, red, 0 as bytes of 0x00RRGGBB
  }
  for (int y = 0; y < height; ++y) {
    const BYTE* src = block.data() + 14 + static_cast<size_t>(stride) * static_cast<size_t>(y);
    // The first stored row goes to the last place, as the order of rows is reversed.
    BYTE* dst = out.data() + headerBytes + static_cast<size_t>(dibStride) * static_cast<size_t>(height - 1 - y);
    if (bits == 24) {
      // Device rows hold red, green, blue; packed bitmaps blue, green, red.
      for (int x = 0; x < width; ++x) {
        dst[3 * x] = src[3 * x + 2];
        dst[3 * x + 1] = src[3 * x + 1];
        dst[3 * x + 2] = src[3 * x];
      }
    } else {
      // Copies the bytes that hold pixels, not the whole stored stride, which may be longer than a
      // row of the target.
      std::memcpy(dst, src, static_cast<size_t>(rowBytes));
    }
  }
  return out;
}

void ConvertBitmapA(ObjectsA& c, CDisplayList* list, const Bytes& seg, size_t o)
{
  seg.Need(o, 31);
  Bytes block = ReadBlock(c.st, 1, seg.U16(o + 29));
  std::vector<BYTE> dib = OldBitmapToDIB(block);
  CBitmapImage image;
  if (dib.empty() || !image.TakeDIB(std::move(dib)))
    OLD_FAIL(5127);
  DL_Bitmap* bm = CreateBitmapObject(list, image, nullptr, BoxA(c, seg, o), 1);
  if (!bm)
    OLD_FAIL(5127);
  bm->m_options = 1;
}

void ConvertMetafileA(ObjectsA& c, CDisplayList* list, const Bytes& seg, size_t o)
{
  seg.Need(o, 31);
  Bytes block = ReadBlock(c.st, 1, seg.U16(o + 29));
  MakeMetafile(list, block.data(), block.size(), BoxA(c, seg, o));
}

void ConvertObjectA(ObjectsA& c, CDisplayList* list, const Bytes& seg, size_t o, BYTE type)
{
  switch (type) {
    case 1: ConvertAreaA(c, list, seg, o); break;
    case 2: ConvertCurveA(c, list, seg, o); break;
    case 3: ConvertPointA(c, list, seg, o); break;
    case 4: ConvertTextA(c, list, seg, o, DOK_TEXT); break;
    case 5: case 6: case 7: case 8: case 9: ConvertSolidA(c, list, seg, o, type); break;
    case 10: ConvertLegendA(c, list, seg, o); break;
    case 11:
    case 12:
      // Labels are read through their owners; one without an owner is a text.
      if (seg.U32(o + 32) == 0)
        ConvertTextA(c, list, seg, o, DOK_TEXT);
      break;
    case 13: ConvertBitmapA(c, list, seg, o); break;
    case 14: ConvertMetafileA(c, list, seg, o); break;
    default: break;
  }
}

void ConvertChainA(ObjectsA& c, CDisplayList* list, DWORD first, bool layerChain)
{
  for (DWORD ref = first; ref != 0;) {
    // A reference met twice would make the chain run in a circle.
    if (!c.seen.insert(ref).second || c.seen.size() > static_cast<size_t>(kMaxObjectsPerChain))
      OLD_FAIL(5017);
    size_t o;
    const Bytes& seg = c.segs.Segment(ref, &o);
    // The common head of a record: the next reference at 0 and the type at 8. The converters check
    // the rest of their own records.
    seg.Need(o, 19);
    DWORD next = seg.U32(o);
    // The low five bits are the type: 0x2A gives 10, a legend. Types without a converter are
    // skipped and the chain continues.
    ConvertObjectA(c, list, seg, o, static_cast<BYTE>(seg.U8(o + 8) & 31));
    ++c.converted;
    // The part of the layer's segments read so far.
    if (layerChain && c.st.gauge && seg.size() > 0)
      c.st.gauge->Step((static_cast<double>(ref >> 16) + static_cast<double>(o) / static_cast<double>(seg.size())) /
                       static_cast<double>(c.segs.segments.size()));
    ref = next;
  }
}

}  // namespace

void ReadObjectsB(LoadState& st, PlotLayer* layer, CDisplayList* list, LabelLinks* links)
{
  ObjectsB c{st, layer, links};
  ReadObjectListB(c, list, false);
}

int ResolveLabels(LabelLinks& links)
{
  // Must run after the whole layer has been read, because a label may stand before or after its
  // owner. The first owner to name a label gets it; a later claim, or an id without a label
  // record, is passed over.
  std::set<DL_Text*> claimed;
  for (const LabelLinks::Owner& o : links.owners) {
    const DWORD ids[2] = {o.pid, o.sid};
    for (int i = 0; i < 2; ++i) {
      auto it = ids[i] ? links.labels.find(ids[i]) : links.labels.end();
      if (it == links.labels.end() || claimed.count(it->second))
        continue;
      DL_Text* t = it->second;
      ClaimLabel(o.object, t, i == 0 ? DOK_PID : DOK_SID);
      claimed.insert(t);
    }
  }
  // Labels no object claimed stay ordinary texts.
  int orphans = 0;
  for (const auto& [id, label] : links.labels)
    orphans += claimed.count(label) == 0;
  // Counts the registered labels left without an owner; the caller refreshes the Object Manager
  // when there are any.
  return orphans;
}

void ConvertObjectChainA(LoadState& st, PlotLayer* layer, CDisplayList* list, const SegmentTable& segs,
                         DWORD first)
{
  // Each call starts with an empty seen set, because references are relative to the segment table
  // passed in and the same number may occur in another layer.
  ObjectsA c{st, layer, segs, {}, 0};
  ConvertChainA(c, list, first, true);
}

}  // namespace olddoc
