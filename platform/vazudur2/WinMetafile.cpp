// The 16-bit metafile player: a header (optionally after the 22-byte
// placeable header), then records of a 32-bit size in 16-bit words, a
// 16-bit function and its 16-bit parameters, up to the end record.
#include "vazudur2/WinMetafile.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "vazudur2/Gdc.h"

namespace {

enum : WORD {
  kEof = 0x0000,
  kSetBkColor = 0x0201,
  kSetBkMode = 0x0102,
  kSetTextColor = 0x0209,
  kSetTextAlign = 0x012E,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kRoundRect = 0x061C,
  kTextOut = 0x0521,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kPolyPolygon = 0x0538,
  kExtTextOut = 0x0A32,
  kSelectObject = 0x012D,
  kDeleteObject = 0x01F0,
  kCreatePen = 0x02FA,
  kCreateFont = 0x02FB,
  kCreateBrush = 0x02FC,
  kCreatePalette = 0x00F7,
  kCreatePatternBrush = 0x01F9,
  kCreateDibPatternBrush = 0x0142,
  kCreateRegion = 0x06FF,
};

// Thrown by the bounds checks and by bad object indexes. FindWindow and PlayWindowsMetafile catch
// it and turn it into a failed result, so callers see null and not an exception.
struct Damaged {};

// The parameters of one record, read with bounds.
struct Params {
  // Points into the caller's bytes without copying them, so a Params is good only while they live.
  const BYTE* p;
  size_t n;  // bytes
  WORD W(size_t i) const
  {
    // i counts 16-bit words. With n = 4, word 1 needs bytes 2 and 3 and passes (4 > 4 is false);
    // word 2 would need 6 bytes and throws.
    if (2 * i + 2 > n)
      throw Damaged();
    return static_cast<WORD>(p[2 * i] | (p[2 * i + 1] << 8));
  }
  short S(size_t i) const { return static_cast<short>(W(i)); }
  DWORD D(size_t i) const { return W(i) | (static_cast<DWORD>(W(i + 1)) << 16); }
  BYTE B(size_t byteOffset) const
  {
    if (byteOffset >= n)
      throw Damaged();
    return p[byteOffset];
  }
  std::string Text(size_t byteOffset, size_t count) const
  {
    // The first test keeps n - byteOffset from wrapping below zero; comparing count with that
    // difference avoids a sum that could overflow.
    if (byteOffset > n || count > n - byteOffset)
      throw Damaged();
    return std::string(reinterpret_cast<const char*>(p + byteOffset), count);
  }
};

// One slot of the object table. Fields that a kind does not use keep their defaults, and kind 0
// lets AddObject reuse the slot.
struct GdiObject {
  int kind = 0;  // 0 free, 1 pen, 2 brush, 3 font, 4 another kind
  int style = 0;
  double width = 0;
  COLORREF color = 0;
  int hatch = 0;
  double height = 0;
  int weight = 400;
  bool italic = false, underline = false, strike = false;
  double angle = 0;
  std::string face;
};

COLORREF Rgb(DWORD v) { return v & 0xFFFFFF; }

class Player {
 public:
  Player(CGDC& g, double ox, double oy, double sx, double sy) : m_g(g), m_ox(ox), m_oy(oy), m_sx(sx), m_sy(sy) {}

  void SetWindow(double ox, double oy) { m_ox = ox, m_oy = oy; }
  // Maps a window extent onto the fixed frame: with a frame 1000 wide, an extent of 500 gives a
  // scale of 2, and -500 gives -2, which mirrors. A zero extent keeps the former scale instead of
  // dividing by zero.
  void SetExtent(double ex, double ey, double frameW, double frameH)
  {
    if (ex != 0)
      m_sx = frameW / ex;
    if (ey != 0)
      m_sy = frameH / ey;
  }
  bool Record(WORD fn, const Params& a);

  WinMetafileStats stats;

 private:
  // Logical to frame units: with an origin of 100 and a scale of 2, x = 150 lands at 100.
  IMAPOINT Pt(double x, double y) const { return {(x - m_ox) * m_sx, (y - m_oy) * m_sy}; }
  // Create records carry no index: the object takes the lowest free slot, and later select and
  // delete records rely on that numbering. After creating 0, 1 and 2 and deleting 1, the next
  // object must become 1 again.
  int AddObject(const GdiObject& o)
  {
    for (size_t i = 0; i < m_objects.size(); ++i)
      if (m_objects[i].kind == 0) {
        m_objects[i] = o;
        return static_cast<int>(i);
      }
    // Records name an object by one 16-bit word, so the table stops at indexes a word can hold
    // (65534 at most).
    if (m_objects.size() >= 65535)
      throw Damaged();
    m_objects.push_back(o);
    return static_cast<int>(m_objects.size() - 1);
  }
  void Select(const GdiObject& o);
  // Point arrays hold x before y, unlike the single parameters of a record. With first = 1, the
  // second point is read from words 3 and 4; S throws when the count runs past the record.
  std::vector<IMAPOINT> Points(const Params& a, size_t first, size_t count) const
  {
    std::vector<IMAPOINT> pts;
    pts.reserve(count);
    for (size_t i = 0; i < count; ++i)
      pts.push_back(Pt(a.S(first + 2 * i), a.S(first + 2 * i + 1)));
    return pts;
  }
  void Text(double x, double y, const std::string& s)
  {
    IMAPOINT at = Pt(x, y);
    m_g.TextOut(at.x, at.y, s.c_str());
  }

  CGDC& m_g;
  double m_ox, m_oy, m_sx, m_sy;
  IMAPOINT m_pos{0, 0};
  std::vector<GdiObject> m_objects;
};

// Copies the object's attributes into the drawing context, scaled with the mapping of this moment,
// so a later extent record does not rescale a pen or font already selected. Kind 4 matches no
// branch and changes nothing.
void Player::Select(const GdiObject& o)
{
  // The absolute value keeps a mirrored picture from producing a negative pen width.
  double scale = std::fabs(m_sx);
  if (o.kind == 1) {
    int style = o.style & 0x0F;
    m_g.SetLineStyle(style <= 4 ? style : IMA_LS_NULL);
    m_g.SetLineColor(o.color);
    m_g.SetLineWidthLogical(o.width * scale);
  } else if (o.kind == 2) {
    m_g.SetFillColor(o.color);
    if (o.style == 1)
      m_g.SetFillStyle(IMA_FS_NONE);
    else if (o.style == 2) {
      static const int hatches[6] = {IMA_FS_HORIZONTAL, IMA_FS_VERTICAL, IMA_FS_FDIAGONAL,
                                     IMA_FS_BDIAGONAL, IMA_FS_CROSS, IMA_FS_DIAGCROSS};
      // A hatch number outside the table falls back to solid instead of reading past it.
      m_g.SetFillStyle(o.hatch >= 0 && o.hatch < 6 ? hatches[o.hatch] : IMA_FS_SOLID);
    } else {
      m_g.SetFillStyle(IMA_FS_SOLID);
    }
  } else if (o.kind == 3) {
    m_g.SetTextFace(o.face.empty() ? "Arial" : o.face.c_str());
    m_g.SetTextHeight(std::fabs(o.height * m_sy));
    int attrib = o.weight >= 600 ? 7 : 4;
    if (o.italic)
      attrib |= IMA_TA_ITALIC;
    if (o.underline)
      attrib |= IMA_TA_UNDERLINE;
    if (o.strike)
      attrib |= IMA_TA_STRIKEOUT;
    m_g.SetTextAttrib(attrib);
    m_g.SetTextAngle(o.angle);
  }
}

// Plays one record. Parameters are stored last first, so a point comes as y (word 0), then x (word
// 1). Damage is reported by throwing; the return value is true on every path. Window extents are
// handled by the caller, which holds the frame size they need.
bool Player::Record(WORD fn, const Params& a)
{
  switch (fn) {
    case kSetWindowOrg: SetWindow(a.S(1), a.S(0)); return true;
    case kSetBkColor: m_g.SetTextBkColor(Rgb(a.D(0))); m_g.SetFillBkColor(Rgb(a.D(0))); return true;
    case kSetBkMode: {
      int mode = a.W(0) == 2 ? IMA_OPAQUE : IMA_TRANSPARENT;
      m_g.SetTextBkMode(mode);
      m_g.SetFillBkMode(mode);
      return true;
    }
    case kSetTextColor: m_g.SetTextColor(Rgb(a.D(0))); return true;
    case kSetTextAlign: {
      WORD t = a.W(0);
      // Centre sets both bits of the mask 6 and right sets only 2, so the full mask is tested
      // first; otherwise 6 would read as right. Baseline (24) and bottom (8) need the same order.
      int h = (t & 6) == 6 ? IMA_TA_CENTER : (t & 2) ? IMA_TA_RIGHT : IMA_TA_LEFT;
      int v = (t & 24) == 24 ? IMA_TA_BASELINE : (t & 8) ? IMA_TA_BOTTOM : IMA_TA_TOP;
      m_g.SetTextAlign(h | v);
      return true;
    }
    // Kept in logical units and mapped when a line is drawn, so an origin or extent change in
    // between applies to the start point too.
    case kMoveTo: m_pos = {static_cast<double>(a.S(1)), static_cast<double>(a.S(0))}; return true;
    case kLineTo: {
      IMAPOINT pts[2] = {Pt(m_pos.x, m_pos.y), Pt(a.S(1), a.S(0))};
      m_pos = {static_cast<double>(a.S(1)), static_cast<double>(a.S(0))};
      m_g.Polyline(pts, 2);
      ++stats.drawn;
      return true;
    }
    case kRectangle:
    case kEllipse:
    case kRoundRect: {
      // A rounded rectangle begins with its corner height and width, which shifts the box by two
      // words. The box itself is stored as bottom, right, top, left.
      size_t b = fn == kRoundRect ? 2 : 0;
      IMAPOINT p1 = Pt(a.S(b + 3), a.S(b + 2)), p2 = Pt(a.S(b + 1), a.S(b));
      // A negative scale or swapped corners would turn the box inside out, so the edges are sorted
      // after mapping.
      double l = std::fmin(p1.x, p2.x), r = std::fmax(p1.x, p2.x);
      double t = std::fmin(p1.y, p2.y), bt = std::fmax(p1.y, p2.y);
      if (fn == kEllipse)
        m_g.Ellipse(l, t, r, bt);
      else if (fn == kRoundRect)
        m_g.RoundRect(l, t, r, bt, std::fabs(a.S(1) * m_sx) / 2, std::fabs(a.S(0) * m_sy) / 2);
      else
        m_g.Rectangle(l, t, r, bt);
      ++stats.drawn;
      return true;
    }
    case kPolyline:
    case kPolygon: {
      size_t n = a.W(0);
      std::vector<IMAPOINT> pts = Points(a, 1, n);
      if (fn == kPolyline)
        m_g.Polyline(pts.data(), static_cast<int>(n));
      else
        m_g.Polygon(pts.data(), static_cast<int>(n));
      ++stats.drawn;
      return true;
    }
    case kPolyPolygon: {
      // Word 0 is the ring count, then one point count per ring, then the points of all rings in a
      // row. Two rings of 3 and 4 points put the first point at word 3 and read 7 in total.
      size_t rings = a.W(0);
      std::vector<int> counts;
      size_t total = 0;
      for (size_t i = 0; i < rings; ++i) {
        counts.push_back(a.W(1 + i));
        total += counts.back();
      }
      std::vector<IMAPOINT> pts = Points(a, 1 + rings, total);
      m_g.PolyPolygon(pts.data(), counts.data(), static_cast<int>(rings));
      ++stats.drawn;
      return true;
    }
    case kTextOut: {
      size_t len = a.W(0);
      // The string is padded to a whole word and y and x follow it: a length of 5 takes 3 words,
      // so y is word 4 and x is word 5.
      size_t words = (len + 1) / 2;
      std::string s = a.Text(2, len);
      Text(a.S(1 + words + 1), a.S(1 + words), s);
      ++stats.drawn;
      return true;
    }
    case kExtTextOut: {
      double y = a.S(0), x = a.S(1);
      size_t len = a.W(2);
      WORD options = a.W(3);
      // The text starts at byte 8, after four words. Either option bit of the mask 6 means that a
      // rectangle of four words comes first, which moves the text to byte 16; the rectangle is
      // stepped over.
      size_t at = 8 + ((options & 6) ? 8 : 0);
      Text(x, y, a.Text(at, len));
      ++stats.drawn;
      return true;
    }
    case kCreatePen: {
      GdiObject o;
      o.kind = 1;
      o.style = a.W(0);
      o.width = a.S(1);
      // The width is a point of two words of which only the first is used, so the colour starts at
      // word 3.
      o.color = Rgb(a.D(3));
      AddObject(o);
      return true;
    }
    case kCreateBrush: {
      GdiObject o;
      o.kind = 2;
      o.style = a.W(0);
      o.color = Rgb(a.D(1));
      o.hatch = a.W(3);
      AddObject(o);
      return true;
    }
    case kCreateFont: {
      GdiObject o;
      o.kind = 3;
      o.height = a.S(0);
      // The record gives the angle in tenths of a degree: 900 becomes 90.
      o.angle = a.S(2) / 10.0;
      o.weight = a.S(4);
      o.italic = a.B(10) != 0;
      o.underline = a.B(11) != 0;
      o.strike = a.B(12) != 0;
      // The face name starts at byte 18 and is cut at 32 bytes. A record of exactly 18 bytes gives
      // an empty name, which Select replaces with Arial; a shorter one throws in Text.
      size_t faceBytes = a.n > 18 ? a.n - 18 : 0;
      std::string face = a.Text(18, faceBytes < 32 ? faceBytes : 32);
      // Going through c_str drops the terminating zero and whatever follows it in the field.
      o.face = face.c_str();
      AddObject(o);
      return true;
    }
    case kCreatePalette:
    case kCreatePatternBrush:
    case kCreateDibPatternBrush:
    case kCreateRegion: {
      // Objects this player does not draw with still take their index.
      GdiObject o;
      o.kind = fn == kCreatePalette || fn == kCreateRegion ? 4 : 2;
      AddObject(o);
      ++stats.skipped;
      return true;
    }
    case kSelectObject: {
      size_t i = a.W(0);
      if (i >= m_objects.size() || m_objects[i].kind == 0)
        throw Damaged();
      Select(m_objects[i]);
      return true;
    }
    case kDeleteObject: {
      size_t i = a.W(0);
      if (i >= m_objects.size() || m_objects[i].kind == 0)
        throw Damaged();
      // Only the slot is freed. Select has already copied the attributes into the context, so a
      // deleted object that was selected stays in effect.
      m_objects[i] = GdiObject();
      return true;
    }
    default: ++stats.skipped; return true;
  }
}

// The window of the picture: the placeable box, else the first window
// origin and extent records; false when neither gives a size.
bool FindWindow(const BYTE* d, size_t size, size_t first, const short* box, double* ox, double* oy, double* ex,
                double* ey)
{
  // The box is left, top, right, bottom. A zero side is refused because the caller divides by both
  // extents.
  if (box) {
    *ox = box[0];
    *oy = box[1];
    *ex = box[2] - box[0];
    *ey = box[3] - box[1];
    return *ex != 0 && *ey != 0;
  }
  // The extent is fixed at the first pair with both sides non-zero, while each later origin record
  // still overwrites the origin.
  bool haveExt = false;
  *ox = *oy = 0;
  for (size_t at = first; at + 6 <= size;) {
    DWORD words = d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<DWORD>(d[at + 3]) << 24);
    WORD fn = static_cast<WORD>(d[at + 4] | (d[at + 5] << 8));
    // A record is at least its own 3-word head; a size of 0 would keep the loop on the same spot.
    // Dividing the remaining bytes, not doubling words, avoids overflow. A bad size just ends the
    // scan here, and playback then reports the damage.
    if (words < 3 || words > (size - at) / 2 || fn == kEof)
      break;
    Params p{d + at + 6, static_cast<size_t>(words) * 2 - 6};
    try {
      if (fn == kSetWindowOrg) {
        *oy = p.S(0);
        *ox = p.S(1);
      } else if (fn == kSetWindowExt && !haveExt) {
        *ey = p.S(0);
        *ex = p.S(1);
        haveExt = *ex != 0 && *ey != 0;
      }
    } catch (Damaged&) {
      return false;
    }
    at += static_cast<size_t>(words) * 2;
  }
  return haveExt;
}

}  // namespace

HENHMETAFILE PlayWindowsMetafile(const BYTE* bits, size_t size) { return PlayWindowsMetafile(bits, size, nullptr); }

HENHMETAFILE PlayWindowsMetafile(const BYTE* d, size_t size, WinMetafileStats* stats)
{
  if (!d || size < 18)
    return nullptr;
  size_t at = 0;
  short box[4];
  bool placeable = false;
  // The box starts at byte 6, after the 4-byte key and one more word. The plain 18-byte header is
  // then expected at byte 22.
  if (size >= 22 && d[0] == 0xD7 && d[1] == 0xCD && d[2] == 0xC6 && d[3] == 0x9A) {
    for (int i = 0; i < 4; ++i)
      box[i] = static_cast<short>(d[6 + 2 * i] | (d[7 + 2 * i] << 8));
    placeable = true;
    at = 22;
  }
  if (size - at < 18)
    return nullptr;
  WORD type = static_cast<WORD>(d[at] | (d[at + 1] << 8));
  WORD headerWords = static_cast<WORD>(d[at + 2] | (d[at + 3] << 8));
  if ((type != 1 && type != 2) || headerWords != 9)
    return nullptr;
  at += 18;
  double ox = 0, oy = 0, ex = 0, ey = 0;
  if (!FindWindow(d, size, at, placeable ? box : nullptr, &ox, &oy, &ex, &ey))
    return nullptr;
  // The frame has positive sides while the extent keeps its sign, so the starting scale is 1 or
  // -1: an extent of -400 gives a width of 400 and a scale of -1.
  double w = std::fabs(ex), h = std::fabs(ey);
  IMARECT frame{0, 0, w, h};
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "Windows Metafile");
  if (!rec)
    return nullptr;
  CGDC g;
  g.SetHGDC(rec);
  Player player(g, ox, oy, w / ex, h / ey);
  bool ok = true;
  try {
    for (;;) {
      // The size check below keeps at from passing size, so this subtraction cannot wrap.
      if (size - at < 6) {
        ok = false;  // no end record
        break;
      }
      DWORD words = d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<DWORD>(d[at + 3]) << 24);
      WORD fn = static_cast<WORD>(d[at + 4] | (d[at + 5] << 8));
      if (words < 3 || words > (size - at) / 2) {
        ok = false;
        break;
      }
      if (fn == kEof)
        break;
      Params p{d + at + 6, static_cast<size_t>(words) * 2 - 6};
      // A placeable box has already fixed the scale, so extent records are ignored then. Otherwise
      // a new extent is stretched over the same frame.
      if (fn == kSetWindowExt) {
        if (!placeable)
          player.SetExtent(p.S(1), p.S(0), w, h);
      } else {
        player.Record(fn, p);
      }
      at += static_cast<size_t>(words) * 2;
    }
  } catch (Damaged&) {
    ok = false;
  }
  // Damage was caught above, so the recorder is closed and its device deleted for broken input
  // too.
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  // A damaged picture is dropped whole, not returned as far as it was drawn; stats is then left
  // untouched.
  if (!ok) {
    if (mf)
      DeleteEnhMetaFile(mf);
    return nullptr;
  }
  if (stats)
    *stats = player.stats;
  return mf;
}
