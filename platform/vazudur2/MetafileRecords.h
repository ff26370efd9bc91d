// The stored form of this library's metafiles, record by record, for
// readers outside the drawing contexts (import filters, tests): the
// header, the records as they are stored, and a walk that keeps the
// recorder's mapping, transformations and attributes and hands every
// drawing record to a visitor with the state it is drawn with.
//
// The stored form: "LXMF", version 1, header bytes, total bytes, record
// count (32 bits each), the frame (4 doubles: left, top, right, bottom in
// the recorder's device units), the resolution (2 x 32 bits), the
// description (32-bit length and bytes), then the records. A record is a
// 16-bit operation code, 16 bits of 0, the 32-bit length of its data and
// the data: little-endian 32-bit integers, IEEE doubles, texts as a
// 32-bit length and their bytes, point lists as a 32-bit count and pairs
// of doubles, integer lists as a 32-bit count and the integers.
//
// Nothing here trusts the bytes: every read is checked against the end of
// its record, sizes and counts against the data, non-finite doubles are
// refused and nesting is limited. Plain C++: no toolkit types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace imamf {

// Operation codes of the records.
enum Op : uint16_t {
  kMapMode = 1, kWindowOrg, kWindowExt, kViewportOrg, kViewportExt,
  kPushCTM, kSetCTM, kPopCTM,
  kClipPolygon, kIntersectClip, kClearClip,
  kLineColor, kLineBk, kLineStyle, kLineDashes, kLineWidth, kLineWidthLogical, kLineStyleScale,
  kLineEnds, kLineEndScale,
  kFillColor, kFillBk, kFillBkMode, kFillStyle, kFillPattern, kFillPicture, kFillPatternScale,
  kFillPatternOrigin,
  kTextFace, kTextPitchFamily, kTextHeight, kTextAttrib, kTextColor, kTextBk, kTextBkMode,
  kTextAlign, kTextAngle,
  kMarker, kMarkerFace, kMarkerSize, kMarkerColors,
  kPolyline, kPolygon, kPolyPolygon, kRoundRect, kEllipse, kPie, kDrawMarker, kTextOut,
  kMTXTextOut, kDrawDIB, kMetafile, kSetPixel, kDrawMode,
  kBeginPath, kEndPath, kAbortPath,
  kLastOp = kAbortPath,
};

constexpr char kSignature[4] = {'L', 'X', 'M', 'F'};
constexpr uint32_t kVersion = 1;
// signature, version, header bytes, total bytes, count, frame, resolution,
// description length
constexpr size_t kFixedHeader = 4 + 4 + 4 + 4 + 4 + 32 + 8 + 4;
// Nested pictures deeper than this are not walked.
constexpr int kMaxNesting = 8;

struct Point {
  double x, y;
};

// Reads a record's data; every read is checked against its end, and a
// failed read leaves the reader failed.
class DataReader {
 public:
  DataReader(const unsigned char* p, size_t n) : p_(p), end_(p + n) {}
  bool ok() const { return ok_; }
  bool Raw(void* out, size_t n)
  {
    if (!ok_ || static_cast<size_t>(end_ - p_) < n)
      return ok_ = false;
    std::memcpy(out, p_, n);
    p_ += n;
    return true;
  }
  uint32_t U32()
  {
    uint32_t v = 0;
    Raw(&v, 4);
    return v;
  }
  int32_t I32()
  {
    int32_t v = 0;
    Raw(&v, 4);
    return v;
  }
  // A finite double; a NaN or infinity fails the reader.
  double D();
  std::string Str();
  std::vector<Point> Pts();
  std::vector<int> Ints();
  // The next n bytes (null, and failed, when fewer are left).
  const unsigned char* Here(size_t n)
  {
    if (!ok_ || static_cast<size_t>(end_ - p_) < n) {
      ok_ = false;
      return nullptr;
    }
    const unsigned char* h = p_;
    p_ += n;
    return h;
  }
  size_t Left() const { return static_cast<size_t>(end_ - p_); }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
  bool ok_ = true;
};

// The header of a stored metafile.
struct StoredHeader {
  double frame[4] = {};  // left, top, right, bottom in the recorder's device units
  int32_t dpiX = 96, dpiY = 96;
  std::string description;
  uint32_t recordCount = 0;
  size_t recordsAt = 0;  // where the records start
};

// One record as it is stored.
struct StoredRecord {
  uint32_t op = 0;
  const unsigned char* data = nullptr;
  uint32_t size = 0;
};

// The header, when the bytes are a stored metafile whose header agrees
// with their size, whose records each fit and whose count matches; false
// otherwise.
bool ReadStoredHeader(const unsigned char* data, size_t size, StoredHeader* header);

// The records of a stored form (after ReadStoredHeader accepted it), one
// at a time.
class RecordCursor {
 public:
  RecordCursor(const unsigned char* data, size_t size, const StoredHeader& header)
      : data_(data), size_(size), at_(header.recordsAt)
  {
  }
  // False at the end, or when a record leaves the data (Damaged()).
  bool Next(StoredRecord* record);
  bool Damaged() const { return damaged_; }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t at_;
  bool damaged_ = false;
};

// Row-vector affine transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.
struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  Point Map(Point p) const { return {m11 * p.x + m21 * p.y + dx, m12 * p.x + m22 * p.y + dy}; }
  // This one first, then `then`.
  Affine Then(const Affine& then) const;
  // Lengths along the logical x and y axes of one unit.
  double UnitX() const;
  double UnitY() const;
  // No rotation or shear: axes stay parallel.
  bool AxisAligned() const { return m12 == 0 && m21 == 0; }
};

// What the recorder had set when a drawing record was made. Colours are
// 0x00BBGGRR; line widths and dashes are thousandths of an inch of the
// recorder (a logical width, when >= 0, replaces the width); heights and
// marker sizes are logical units; angles degrees counter-clockwise on the
// page.
struct WalkState {
  uint32_t lineColor = 0, lineBk = 0xFFFFFF;
  int32_t lineStyle = 0;  // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 custom
  std::vector<double> dashes;
  double lineWidth = 0, lineWidthLogical = -1;
  uint32_t fillColor = 0, fillBk = 0xFFFFFF;
  int32_t fillBkMode = 2;
  int32_t fillStyle = -2;  // -1 none, -2 solid, -3 to -8 hatches, -100 pattern, -101 picture
  std::string face;
  int32_t pitchFamily = 0;
  double textHeight = 0;
  int32_t textAttrib = 4;
  uint32_t textColor = 0, textBk = 0xFFFFFF;
  int32_t textBkMode = 1;
  int32_t textAlign = 0;  // horizontal 0 left, 1 centre, 2 right; + 4 x vertical (0 top, 1 base line, 2 bottom, 3 centre)
  double textAngle = 0;
  int32_t marker = -1;
  std::string markerFace;
  double markerSize = 0;
  uint32_t markerFill = 0, markerLine = 0;

  // Logical units to the device units of the outermost picture (the
  // recorder's mapping and transformations, and the frames of nested
  // pictures).
  Affine toDevice;
  // The device units of the picture being walked to those of the outermost
  // one (identity outside nested pictures).
  Affine deviceToOuter;
  int32_t dpiX = 96, dpiY = 96;  // of the picture being walked
  int depth = 0;                 // 0 the outermost picture

  // The line width in the outermost picture's device units.
  double DeviceLineWidth() const;
  // A length in thousandths of an inch of the recorder in the outermost
  // picture's device units.
  double DeviceThousandths(double thousandths) const;
};

// A device-independent bitmap stored in a record: header with colour
// table, and pixels (both null when the record has none).
struct StoredDib {
  const unsigned char* info = nullptr;
  size_t infoSize = 0;
  const unsigned char* bits = nullptr;
  size_t bitsSize = 0;
};

// The drawing records of a walk; coordinates are the record's logical
// units (state.toDevice takes them to device units). Each answers false to
// stop the walk.
class MetafileVisitor {
 public:
  virtual ~MetafileVisitor() = default;
  virtual bool Polyline(const WalkState&, const std::vector<Point>&) { return true; }
  // A polygon: one ring. A poly-polygon: rings of the given counts.
  virtual bool Polygon(const WalkState&, const std::vector<Point>&, const std::vector<int>&) { return true; }
  virtual bool Ellipse(const WalkState&, const double[4]) { return true; }
  virtual bool RoundRect(const WalkState&, const double[4], double, double) { return true; }
  // The pie from the start to the end angle (degrees).
  virtual bool Pie(const WalkState&, const double[4], double, double) { return true; }
  virtual bool Markers(const WalkState&, const std::vector<Point>&) { return true; }
  // multiLine: lines split at LF or CR LF, aligned as a block.
  virtual bool Text(const WalkState&, Point, const std::string&, bool) { return true; }
  virtual bool Image(const WalkState&, const double[4], const StoredDib&, const StoredDib&) { return true; }
  virtual bool Pixel(const WalkState&, Point, uint32_t) { return true; }
};

enum WalkResult {
  kWalkDone = 0,     // every record walked
  kWalkStopped = 1,  // the visitor stopped it
  kWalkDamaged = 2,  // the bytes are no stored metafile, or a record is damaged
};

// What a walk met: records in all (those of nested pictures too), drawing
// records handed to the visitor, and records skipped (clips, line ends,
// pattern scales and origins, mix modes, unknown operations, primitives
// inside a path and damaged drawing records).
struct WalkCounts {
  unsigned records = 0;
  unsigned drawn = 0;
  unsigned skipped = 0;
};

// Walks the stored form. Nested pictures are walked in their frames, with
// the attributes of the picture around them, which they leave unchanged.
// Primitives between a path's begin and its end go into the path and are
// not drawn: they are skipped.
WalkResult WalkMetafile(const unsigned char* data, size_t size, MetafileVisitor& visitor,
                        WalkCounts* counts = nullptr);

}  // namespace imamf
