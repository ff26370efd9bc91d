/*
 * Decodes the stored bytes with bounds-checked readers and replays their records to a visitor.
 * WalkMetafile creates one state and one Walker; Walk first has ReadStoredHeader validate the
 * header and the framing of the records, then takes records from a RecordCursor and gives each its
 * own DataReader. Attribute records change the shared WalkState, mapping records change a Mapping
 * local to the picture, and drawing records go to the visitor with the state as it stands then. A
 * nested picture runs through Walk again with a copy of that state. Readers report failure through
 * ok(), so values count only after that check.
 */
#include "vazudur2/MetafileRecords.h"

#include <algorithm>
#include <cmath>

namespace imamf {

// A short read yields 0, while a NaN or infinity is still returned as it is; in both cases the
// reader is left failed, so callers test ok() before using the value.
double DataReader::D()
{
  double v = 0;
  Raw(&v, 8);
  if (!std::isfinite(v))
    ok_ = false;
  return v;
}

// An empty result can mean a stored length of 0 or a failure; only ok() tells them apart. The
// length is compared with the bytes left before the string is built, so a damaged length cannot
// cause a huge allocation.
std::string DataReader::Str()
{
  uint32_t n = U32();
  if (!ok_ || n > Left()) {
    ok_ = false;
    return {};
  }
  std::string t(reinterpret_cast<const char*>(p_), n);
  p_ += n;
  return t;
}

std::vector<Point> DataReader::Pts()
{
  uint32_t n = U32();
  // A point takes 16 bytes, so 40 bytes left admit at most 2 points. Dividing what is left, rather
  // than multiplying the count, rules out overflow and bounds the allocation below.
  if (!ok_ || n > Left() / 16) {
    ok_ = false;
    return {};
  }
  std::vector<Point> v(n);
  for (auto& q : v) {
    q.x = D();
    q.y = D();
  }
  // A non-finite coordinate fails the reader but the list keeps its full length, so its size is no
  // sign of success.
  return v;
}

std::vector<int> DataReader::Ints()
{
  uint32_t n = U32();
  if (!ok_ || n > Left() / 4) {
    ok_ = false;
    return {};
  }
  std::vector<int> v(n);
  for (auto& q : v)
    q = I32();
  return v;
}

// Fills the caller's header only on success; on each failure it stays untouched. It also steps
// over all the records once, so that damaged framing is found before a walk hands anything to a
// visitor.
bool ReadStoredHeader(const unsigned char* data, size_t size, StoredHeader* header)
{
  if (!data || size < kFixedHeader || !header)
    return false;
  DataReader in(data, size);
  char sig[4];
  in.Raw(sig, 4);
  if (std::memcmp(sig, kSignature, 4) != 0 || in.U32() != kVersion)
    return false;
  const uint32_t headerBytes = in.U32();
  const uint32_t total = in.U32();
  const uint32_t count = in.U32();
  StoredHeader h;
  for (double& v : h.frame)
    v = in.D();
  h.dpiX = in.I32();
  h.dpiY = in.I32();
  const uint32_t descLen = in.U32();
  const unsigned char* desc = in.Here(descLen);
  // The fixed part is 64 bytes, so a description of 10 bytes requires header bytes of 74. The
  // total must equal the size given exactly: trailing bytes are refused too. Positive resolutions
  // are a precondition of the width conversions.
  if (!in.ok() || total != size || headerBytes != kFixedHeader + descLen || h.dpiX <= 0 || h.dpiY <= 0)
    return false;
  h.description.assign(reinterpret_cast<const char*>(desc), descLen);
  h.recordsAt = headerBytes;
  // every record must fit, and the count must match
  size_t at = headerBytes;
  uint32_t n = 0;
  while (at < size) {
    // Testing for the 8-byte record head first keeps the subtraction below from wrapping. With 10
    // bytes left, for example, a record may carry at most 2 bytes of data.
    if (size - at < 8)
      return false;
    uint32_t len;
    std::memcpy(&len, data + at + 4, 4);
    if (len > size - at - 8)
      return false;
    at += 8 + static_cast<size_t>(len);
    ++n;
  }
  if (n != count)
    return false;
  h.recordCount = count;
  *header = std::move(h);
  return true;
}

// Leaves the record untouched when it returns false. The data pointer it hands out points into the
// caller's bytes, which must outlive the record. Once damaged, the cursor stays at the bad record
// and keeps answering false.
bool RecordCursor::Next(StoredRecord* record)
{
  if (damaged_ || at_ >= size_)
    return false;
  if (size_ - at_ < 8) {
    damaged_ = true;
    return false;
  }
  // Reads the 16-bit code together with the 16 zero bits after it. If those bits are not zero, the
  // value matches no operation and the walk skips the record.
  uint32_t op;
  uint32_t len;
  std::memcpy(&op, data_ + at_, 4);
  std::memcpy(&len, data_ + at_ + 4, 4);
  if (len > size_ - at_ - 8) {
    damaged_ = true;
    return false;
  }
  record->op = op;
  record->data = data_ + at_ + 8;
  record->size = len;
  at_ += 8 + static_cast<size_t>(len);
  return true;
}

// The matrix product this x b for row vectors, so order matters: scaling by 2 and then shifting by
// 5 takes 3 to 11, while the reverse order gives 16.
Affine Affine::Then(const Affine& b) const
{
  Affine r;
  r.m11 = m11 * b.m11 + m12 * b.m21;
  r.m12 = m11 * b.m12 + m12 * b.m22;
  r.m21 = m21 * b.m11 + m22 * b.m21;
  r.m22 = m21 * b.m12 + m22 * b.m22;
  r.dx = dx * b.m11 + dy * b.m21 + b.dx;
  r.dy = dx * b.m12 + dy * b.m22 + b.dy;
  return r;
}

// The length of the transformed unit vector, so a rotation does not change it: m11 = 0 and m12 = 2
// give 2.
double Affine::UnitX() const { return std::hypot(m11, m12); }
double Affine::UnitY() const { return std::hypot(m21, m22); }

// Goes through the resolution of the picture being walked and then the mean scale to the outermost
// one: 500 thousandths at 96 dpi are 48 units, and 96 if the nested picture is drawn at twice its
// size. The horizontal resolution serves both directions.
double WalkState::DeviceThousandths(double thousandths) const
{
  const double outer = (deviceToOuter.UnitX() + deviceToOuter.UnitY()) / 2;
  return thousandths * dpiX / 1000.0 * outer;
}

double WalkState::DeviceLineWidth() const
{
  // A logical width of 0 counts as set; only a negative one falls back to the width in
  // thousandths. An uneven scale is averaged because a line has a single width.
  if (lineWidthLogical >= 0)
    return lineWidthLogical * (toDevice.UnitX() + toDevice.UnitY()) / 2;
  return DeviceThousandths(lineWidth);
}

namespace {

// The recorder's mapping of one picture: mode, window and viewport, and
// the transformation stack.
struct Mapping {
  int mode = 1;  // 1 text, 7 isotropic, 8 anisotropic
  double winOx = 0, winOy = 0, winEx = 1, winEy = 1;
  double vpOx = 0, vpOy = 0, vpEx = 1, vpEy = 1;
  Affine ctm;
  std::vector<Affine> stack;

  // The window origin must land on the viewport origin. With a window extent of 200, a viewport
  // extent of 100 and origins 20 and 10, the scale is 0.5 and dx is 10 - 20 * 0.5 = 0, so logical
  // 20 maps to 10. Text mode keeps a scale of 1 but still applies both origins.
  Affine WindowToViewport() const
  {
    double sx = 1;
    double sy = 1;
    if (mode != 1) {
      sx = winEx != 0 ? vpEx / winEx : 1;
      sy = winEy != 0 ? vpEy / winEy : 1;
      if (mode == 7) {
        // Isotropic mode takes the smaller magnitude for both axes and keeps each sign, so 0.5 and
        // -0.25 become 0.25 and -0.25 and a flipped axis stays flipped.
        const double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
    }
    Affine a;
    a.m11 = sx;
    a.m22 = sy;
    a.dx = vpOx - winOx * sx;
    a.dy = vpOy - winOy * sy;
    return a;
  }
  // The transformation acts on logical units first, and the window mapping follows; swapping them
  // would scale its shifts differently.
  Affine Full() const { return ctm.Then(WindowToViewport()); }
};

// Bounds the memory that a long run of push records can claim; a push beyond it ends the walk as
// damaged.
constexpr size_t kMaxCtmDepth = 4096;

// Copies the bytes because a field inside a record need not be aligned for a 32-bit read.
uint32_t Le32(const unsigned char* p)
{
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// A DIB of a record: a 32-bit header size (0: none), the header with its
// colour table, a 32-bit pixel size and the pixels. The sizes must be what
// the header says (uncompressed, 1 to 32 bits a pixel).
bool ReadDib(DataReader& in, StoredDib* out)
{
  *out = StoredDib{};
  // A size of 0 means no bitmap and succeeds with null pointers, which is how a picture without a
  // mask is stored. The minimum of 40 below keeps the fixed offsets read later inside the block.
  const uint32_t ib = in.U32();
  if (!in.ok() || ib == 0)
    return in.ok();
  if (ib < 40)
    return false;
  const unsigned char* h = in.Here(ib);
  const uint32_t bb = in.U32();
  const unsigned char* b = in.Here(bb);
  if (!in.ok())
    return false;
  const uint32_t headerSize = Le32(h);
  int32_t width;
  int32_t height;
  uint16_t bpp;
  std::memcpy(&width, h + 4, 4);
  std::memcpy(&height, h + 8, 4);
  std::memcpy(&bpp, h + 14, 2);
  const uint32_t compression = Le32(h + 16);
  const uint32_t used = Le32(h + 32);
  if (headerSize < 40 || headerSize > 4096 || width <= 0 || height == 0 || compression != 0 ||
      !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
    return false;
  // A colour count of 0 stands for the full table of the depth: at 4 bits, 16 entries of 4 bytes
  // after a 40-byte header make 104 bytes in all.
  const uint64_t colours = bpp <= 8 ? (used ? used : (1u << bpp)) : 0;
  if (colours > 256)
    return false;
  // A negative height marks rows stored top down. It is widened before negation, as the lowest
  // 32-bit value has no positive counterpart.
  const uint64_t rows = height < 0 ? -static_cast<int64_t>(height) : height;
  // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, stored in 16 bytes.
  const uint64_t rowBytes = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
  if (headerSize + colours * 4 != ib || rowBytes * rows != bb)
    return false;
  out->info = h;
  out->infoSize = ib;
  out->bits = b;
  out->bitsSize = bb;
  return true;
}

// Holds the visitor and the counts by reference, so nested walks feed the same visitor and add to
// the same totals.
class Walker {
 public:
  Walker(MetafileVisitor& visitor, WalkCounts& counts) : visitor_(visitor), counts_(counts) {}

  // kWalkDone, kWalkStopped or kWalkDamaged for this picture.
  WalkResult Walk(const unsigned char* data, size_t size, WalkState& state, const Affine& deviceToOuter)
  {
    StoredHeader header;
    if (!ReadStoredHeader(data, size, &header))
      return kWalkDamaged;
    // These three fields describe the picture being walked and are put back at the end of the
    // walk.
    const Affine savedOuter = state.deviceToOuter;
    const int32_t savedDpiX = state.dpiX;
    const int32_t savedDpiY = state.dpiY;
    state.deviceToOuter = deviceToOuter;
    state.dpiX = header.dpiX;
    state.dpiY = header.dpiY;
    Mapping map;
    // Must run after each change of the mapping or the transformation, since visitors read only
    // the composed result in state.toDevice.
    auto compose = [&] { state.toDevice = map.Full().Then(deviceToOuter); };
    compose();
    bool pathOpen = false;
    WalkResult result = kWalkDone;
    RecordCursor cursor(data, size, header);
    StoredRecord r;
    while (result == kWalkDone && cursor.Next(&r)) {
      ++counts_.records;
      // A fresh reader for each record confines a failed read to that record; the walk goes on
      // with the next one.
      DataReader in(r.data, r.size);
      bool drawn = false;
      bool go = true;
      // A nested picture's code lies inside this range but is left out: its own records are
      // counted by the nested walk.
      const bool primitive = r.op >= kPolyline && r.op <= kSetPixel && r.op != kMetafile;
      if (primitive && pathOpen) {
        ++counts_.skipped;
        continue;
      }
      switch (r.op) {
        case kMapMode: {
          const int32_t m = in.I32();
          if (in.ok() && (m == 1 || m == 7 || m == 8))
            map.mode = m;
          break;
        }
        case kWindowOrg:
        case kWindowExt:
        case kViewportOrg:
        case kViewportExt: {
          const double x = in.D();
          const double y = in.D();
          if (!in.ok())
            break;
          // Origins accept any finite pair. Extents are taken only if both are non-zero, so 0 by
          // 50 leaves the earlier pair in force and the scale never divides by a stored zero.
          if (r.op == kWindowOrg) {
            map.winOx = x;
            map.winOy = y;
          } else if (r.op == kViewportOrg) {
            map.vpOx = x;
            map.vpOy = y;
          } else if (x != 0 && y != 0) {
            (r.op == kWindowExt ? map.winEx : map.vpEx) = x;
            (r.op == kWindowExt ? map.winEy : map.vpEy) = y;
          }
          break;
        }
        case kPushCTM:
          if (map.stack.size() >= kMaxCtmDepth)
            result = kWalkDamaged;
          else
            map.stack.push_back(map.ctm);
          break;
        case kSetCTM: {
          Affine xf;
          xf.m11 = in.D();
          xf.m12 = in.D();
          xf.m21 = in.D();
          xf.m22 = in.D();
          xf.dx = in.D();
          xf.dy = in.D();
          const int32_t mode = in.I32();
          // Mode 1 puts the new transformation in front of the current one; other modes replace
          // it. The stack is left alone, so saving the old one takes a push record before this.
          if (in.ok())
            map.ctm = mode == 1 ? xf.Then(map.ctm) : xf;
          break;
        }
        case kPopCTM:
          // A pop without a matching push is ignored.
          if (!map.stack.empty()) {
            map.ctm = map.stack.back();
            map.stack.pop_back();
          }
          break;
        case kLineColor: SetIf(in, state.lineColor, in.U32()); break;
        case kLineBk: SetIf(in, state.lineBk, in.U32()); break;
        case kLineStyle: {
          const int32_t s = in.I32();
          if (in.ok() && s >= 0 && s <= 6)
            state.lineStyle = s;
          break;
        }
        case kLineDashes: {
          const uint32_t n = in.U32();
          if (!in.ok() || n > 16)
            break;
          std::vector<double> v(n);
          for (double& d : v)
            d = in.D();
          if (in.ok()) {
            // Dashes replace the old list only when each one was read, and they select the custom
            // line style with them.
            state.dashes = v;
            state.lineStyle = 6;
          }
          break;
        }
        case kLineWidth: {
          const double w = in.D();
          if (in.ok()) {
            state.lineWidth = std::max(0.0, w);
            // Clears the logical width, which would otherwise go on overriding the width just set.
            state.lineWidthLogical = -1;
          }
          break;
        }
        case kLineWidthLogical: SetIf(in, state.lineWidthLogical, in.D()); break;
        case kFillColor: SetIf(in, state.fillColor, in.U32()); break;
        case kFillBk: SetIf(in, state.fillBk, in.U32()); break;
        case kFillBkMode: SetIf(in, state.fillBkMode, in.I32()); break;
        case kFillStyle: SetIf(in, state.fillStyle, in.I32()); break;
        // Only the kind of fill is noted; the record's data is not read.
        case kFillPattern: state.fillStyle = -100; break;
        case kFillPicture: state.fillStyle = -101; break;
        case kTextFace: {
          std::string t = in.Str();
          if (in.ok())
            state.face = t;
          break;
        }
        case kTextPitchFamily: SetIf(in, state.pitchFamily, in.I32()); break;
        case kTextHeight: SetIf(in, state.textHeight, in.D()); break;
        case kTextAttrib: SetIf(in, state.textAttrib, in.I32()); break;
        case kTextColor: SetIf(in, state.textColor, in.U32()); break;
        case kTextBk: SetIf(in, state.textBk, in.U32()); break;
        case kTextBkMode: SetIf(in, state.textBkMode, in.I32()); break;
        case kTextAlign: SetIf(in, state.textAlign, in.I32()); break;
        case kTextAngle: SetIf(in, state.textAngle, in.D()); break;
        case kMarker: SetIf(in, state.marker, in.I32()); break;
        case kMarkerFace: {
          std::string t = in.Str();
          if (in.ok())
            state.markerFace = t;
          break;
        }
        case kMarkerSize: SetIf(in, state.markerSize, in.D()); break;
        case kMarkerColors: {
          const uint32_t f = in.U32();
          const uint32_t l = in.U32();
          if (in.ok()) {
            state.markerFill = f;
            state.markerLine = l;
          }
          break;
        }
        case kPolyline:
        case kPolygon:
        case kDrawMarker: {
          std::vector<Point> pts = in.Pts();
          // A marker needs one point, a line or polygon two; shorter lists count as skipped.
          if (!in.ok() || pts.empty() || (r.op != kDrawMarker && pts.size() < 2))
            break;
          drawn = true;
          if (r.op == kPolyline)
            go = visitor_.Polyline(state, pts);
          else if (r.op == kPolygon)
            go = visitor_.Polygon(state, pts, {static_cast<int>(pts.size())});
          else
            go = visitor_.Markers(state, pts);
          break;
        }
        case kPolyPolygon: {
          std::vector<Point> pts = in.Pts();
          std::vector<int> rings = in.Ints();
          if (!in.ok() || rings.empty())
            break;
          // The ring counts must add up to the number of points: rings of 3 and 4 need exactly 7.
          // The 64-bit sum cannot wrap into a false match, and a negative count rejects the
          // record.
          uint64_t total = 0;
          bool good = true;
          for (int c : rings) {
            good = good && c >= 0;
            total += c >= 0 ? static_cast<uint64_t>(c) : 0;
          }
          if (!good || total != pts.size())
            break;
          drawn = true;
          go = visitor_.Polygon(state, pts, rings);
          break;
        }
        case kRoundRect:
        case kEllipse:
        case kPie: {
          double v[6] = {};
          const int n = r.op == kEllipse ? 4 : 6;
          for (int i = 0; i < n; ++i)
            v[i] = in.D();
          if (!in.ok())
            break;
          drawn = true;
          if (r.op == kEllipse)
            go = visitor_.Ellipse(state, v);
          else if (r.op == kRoundRect)
            go = visitor_.RoundRect(state, v, v[4], v[5]);
          else
            go = visitor_.Pie(state, v, v[4], v[5]);
          break;
        }
        case kTextOut:
        case kMTXTextOut: {
          const double x = in.D();
          const double y = in.D();
          std::string t = in.Str();
          if (!in.ok())
            break;
          drawn = true;
          go = visitor_.Text(state, Point{x, y}, t, r.op == kMTXTextOut);
          break;
        }
        case kDrawDIB: {
          double dest[4];
          for (double& d : dest)
            d = in.D();
          StoredDib image;
          StoredDib mask;
          // The image must be present, while the mask may be empty. Both are read in stored order,
          // as the mask starts where the image ends.
          if (!in.ok() || !ReadDib(in, &image) || !ReadDib(in, &mask) || !image.info)
            break;
          drawn = true;
          go = visitor_.Image(state, dest, image, mask);
          break;
        }
        case kSetPixel: {
          const double x = in.D();
          const double y = in.D();
          const uint32_t c = in.U32();
          if (!in.ok())
            break;
          drawn = true;
          go = visitor_.Pixel(state, Point{x, y}, c);
          break;
        }
        case kMetafile: {
          double f[4];
          for (double& d : f)
            d = in.D();
          const uint32_t n = in.U32();
          const unsigned char* bytes = in.Here(n);
          if (!bytes || state.depth + 1 > kMaxNesting)
            break;
          StoredHeader inner;
          if (!ReadStoredHeader(bytes, n, &inner))
            break;
          // A stored frame may have its edges in either order, so the lesser edge is the origin
          // and the size is taken as positive. An empty frame would divide by zero below and is
          // passed over.
          const double sl = std::min(inner.frame[0], inner.frame[2]);
          const double st = std::min(inner.frame[1], inner.frame[3]);
          const double sw = std::fabs(inner.frame[2] - inner.frame[0]);
          const double sh = std::fabs(inner.frame[3] - inner.frame[1]);
          if (!(sw > 0) || !(sh > 0))
            break;
          // the inner device frame onto the frame, in this picture's logical units
          Affine frameMap;
          // For an inner frame from 0 to 200 placed at 10 to 110, the scale is 0.5 and the shift
          // 10, so inner 200 lands on 110. A destination with swapped edges gives a negative scale
          // and mirrors the picture.
          frameMap.m11 = (f[2] - f[0]) / sw;
          frameMap.m22 = (f[3] - f[1]) / sh;
          frameMap.dx = f[0] - sl * frameMap.m11;
          frameMap.dy = f[1] - st * frameMap.m22;
          // The nested walk changes this copy, so its attributes do not leak into the records that
          // follow.
          WalkState innerState = state;
          ++innerState.depth;
          const WalkResult nested = Walk(bytes, n, innerState, frameMap.Then(state.toDevice));
          // Only a stop by the visitor is passed outward; a damaged nested picture does not end
          // the one around it.
          if (nested == kWalkStopped)
            result = kWalkStopped;
          break;
        }
        case kBeginPath: pathOpen = true; break;
        case kEndPath:
        case kAbortPath: pathOpen = false; break;
        default:
          ++counts_.skipped;  // clips, scales, ends, mix modes and later operations
          break;
      }
      if (r.op >= kMapMode && r.op <= kViewportExt)
        compose();
      if (r.op == kSetCTM || r.op == kPopCTM)
        compose();
      // A drawing record that failed its checks reaches here undrawn and counts as skipped.
      if (drawn)
        ++counts_.drawn;
      else if (primitive)
        ++counts_.skipped;
      if (!go)
        result = kWalkStopped;
    }
    // A stop by the visitor keeps its own result; damage is reported only if the cursor itself
    // ended the loop.
    if (result == kWalkDone && cursor.Damaged())
      result = kWalkDamaged;
    state.deviceToOuter = savedOuter;
    state.dpiX = savedDpiX;
    state.dpiY = savedDpiY;
    return result;
  }

 private:
  template <typename T, typename V>
  static void SetIf(const DataReader& in, T& field, V value)
  {
    // The argument is read from the record before this body runs, so ok() already covers that read
    // and a short record leaves the field as it was.
    if (in.ok())
      field = static_cast<T>(value);
  }

  MetafileVisitor& visitor_;
  WalkCounts& counts_;
};

}  // namespace

// Counts are reset first and remain valid after a stop or damage, showing how far the walk came.
// The identity makes the outermost picture's device units the target of all coordinates.
WalkResult WalkMetafile(const unsigned char* data, size_t size, MetafileVisitor& visitor, WalkCounts* counts)
{
  WalkCounts local;
  WalkCounts& c = counts ? *counts : local;
  c = WalkCounts{};
  WalkState state;
  Walker walker(visitor, c);
  return walker.Walk(data, size, state, Affine{});
}

}  // namespace imamf
