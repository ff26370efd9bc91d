// The metafile import filter: a picture in the stored form of the image
// library's metafiles (a file, or bytes handed to the memory run) broken
// apart into records. Lines become polylines, polygons and poly-polygons
// areas, ellipses, rounded rectangles and pies shapes (outlines of as many
// points as an arc has when the picture turns or shears them), markers
// points, texts texts and bitmaps images, each with the pen, brush or font
// it was drawn with. Coordinates are the picture's device units with y up
// (x, -y), so that a page transform that reverses y gives the picture as it
// was drawn; line widths, dashes and text heights are in the same units.
// Nested pictures are broken apart in their frames. Clips and paths are
// not objects: they are left out.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../FilterKit.h"
#include "vazudur2/MetafileRecords.h"

namespace {

using namespace vkifilter;
using imamf::Point;
using imamf::WalkState;

constexpr int kOutlinePoints = 300;  // as many as an imported arc

void Bgr(uint32_t colour, uint8_t* blueGreenRed)
{
  blueGreenRed[0] = static_cast<uint8_t>((colour >> 16) & 0xFF);
  blueGreenRed[1] = static_cast<uint8_t>((colour >> 8) & 0xFF);
  blueGreenRed[2] = static_cast<uint8_t>(colour & 0xFF);
}

// The recorder's fill style as the fill record's pattern kind.
int32_t FillKind(int32_t style)
{
  switch (style) {
    case -1: return 0;   // none
    case -3: return 7;   // horizontal
    case -4: return 6;   // vertical
    case -5: return 5;   // forward diagonal
    case -6: return 4;   // backward diagonal
    case -7: return 3;   // cross
    case -8: return 2;   // diagonal cross
    default: return 1;   // solid, patterns and pictures: the plain fill
  }
}

// The centre and half axes of an ellipse's box (logical units).
struct Oval {
  explicit Oval(const double box[4])
      : cx((box[0] + box[2]) / 2), cy((box[1] + box[3]) / 2), rx(std::fabs(box[2] - box[0]) / 2),
        ry(std::fabs(box[3] - box[1]) / 2)
  {
  }
  // The point at the angle (degrees, counter-clockwise on the page).
  Point At(double degrees) const
  {
    const double a = degrees * M_PI / 180;
    return Point{cx + rx * std::cos(a), cy - ry * std::sin(a)};
  }
  double cx, cy, rx, ry;
};

class Breaker : public imamf::MetafileVisitor {
 public:
  Breaker(RunContext& ctx, const imamf::WalkCounts& counts, uint32_t total)
      : ctx_(ctx), counts_(counts), total_(total)
  {
  }

  bool Polyline(const WalkState& s, const std::vector<Point>& pts) override
  {
    Device(s, pts);
    VKI_POLYLINE rec{};
    InitHead(&rec.head, VKI_REC_POLYLINE, Position());
    rec.head.flags = VKI_HAS_LINE;
    Line(s, &rec.line);
    rec.count = static_cast<int32_t>(xy_.size() / 2);
    rec.vertices = xy_.data();
    return Send(&rec.head);
  }

  bool Polygon(const WalkState& s, const std::vector<Point>& pts, const std::vector<int>& rings) override
  {
    Device(s, pts);
    return SendArea(s, rings);
  }

  bool Ellipse(const WalkState& s, const double box[4]) override
  {
    if (!s.toDevice.AxisAligned())
      return Outline(s, box, 0, 360, false);
    return SendShape(s, VKI_REC_ELLIPSE, box, 0);
  }

  bool RoundRect(const WalkState& s, const double box[4], double rx, double) override
  {
    if (!s.toDevice.AxisAligned()) {
      const std::vector<Point> corners = {{box[0], box[1]}, {box[2], box[1]}, {box[2], box[3]}, {box[0], box[3]}};
      Device(s, corners);
      return SendArea(s, {4});
    }
    return SendShape(s, VKI_REC_ROUNDRECT, box, std::fabs(rx) * s.toDevice.UnitX());
  }

  bool Pie(const WalkState& s, const double box[4], double a0, double a1) override
  {
    if (!std::isfinite(a0) || !std::isfinite(a1))
      return true;
    if (!s.toDevice.AxisAligned())
      return Outline(s, box, a0, a1, true);
    // the start and end points on the ellipse, counter-clockwise on the page
    // from a0 to a1 as the picture draws them
    const Oval oval(box);
    Point start = Map(s, oval.At(a0));
    Point end = Map(s, oval.At(a1));
    // a picture whose mapping mirrors the page draws the same pie the other
    // way round
    if (s.toDevice.m11 * s.toDevice.m22 < 0)
      std::swap(start, end);
    VKI_ARC rec{};
    InitHead(&rec.head, VKI_REC_PIE, Position());
    rec.head.flags = VKI_HAS_LINE | VKI_HAS_FILL;
    Line(s, &rec.line);
    Fill(s, &rec.fill);
    rec.box = Box(s, box);
    rec.startX = start.x;
    rec.startY = start.y;
    rec.endX = end.x;
    rec.endY = end.y;
    return Send(&rec.head);
  }

  bool Markers(const WalkState& s, const std::vector<Point>& pts) override
  {
    for (const Point& p : pts) {
      const Point d = Map(s, p);
      VKI_POINT rec{};
      InitHead(&rec.head, VKI_REC_POINT, Position());
      rec.head.flags = VKI_HAS_LINE | VKI_HAS_FILL;
      rec.line.style = 0;
      rec.line.blue = static_cast<uint8_t>((s.markerLine >> 16) & 0xFF);
      rec.line.green = static_cast<uint8_t>((s.markerLine >> 8) & 0xFF);
      rec.line.red = static_cast<uint8_t>(s.markerLine & 0xFF);
      Bgr(s.markerFill, rec.fill.foreground);
      rec.fill.kind = 1;
      rec.x = d.x;
      rec.y = d.y;
      if (!Send(&rec.head))
        return false;
    }
    return true;
  }

  bool Text(const WalkState& s, Point at, const std::string& text, bool) override
  {
    if (text.empty())
      return true;
    const Point d = Map(s, at);
    VKI_TEXT rec{};
    InitHead(&rec.head, VKI_REC_TEXT, Position());
    rec.head.flags = VKI_HAS_FILL;
    rec.x = d.x;
    rec.y = d.y;
    rec.height = std::fabs(s.textHeight) * s.toDevice.UnitY();
    rec.widthDivisor = 1;
    // the text's angle on the page plus the turn of the picture's x axis
    // (y grows downward on the device)
    const double turn = std::atan2(-s.toDevice.m12, s.toDevice.m11);
    rec.angle = s.textAngle * M_PI / 180 + turn;
    CopyText(rec.faceName, sizeof rec.faceName, s.face);
    rec.fontFlags = static_cast<uint16_t>(s.textAttrib & 0x7F);
    rec.fontWord = static_cast<uint16_t>(s.pitchFamily & 0xFFFF);
    Bgr(s.textColor, rec.textColour);
    Bgr(s.textBk, rec.backColour);
    const int horizontal = (s.textAlign & 3) > 2 ? 1 : (s.textAlign & 3) + 1;
    const int vertical = ((s.textAlign >> 2) & 3) + 1;
    rec.alignment = static_cast<uint16_t>(horizontal << 8 | vertical);
    rec.text = text.c_str();
    return Send(&rec.head);
  }

  bool Image(const WalkState& s, const double dest[4], const imamf::StoredDib& image,
             const imamf::StoredDib& mask) override
  {
    packed_.assign(image.info, image.info + image.infoSize);
    packed_.insert(packed_.end(), image.bits, image.bits + image.bitsSize);
    VKI_IMAGE rec{};
    InitHead(&rec.head, VKI_REC_IMAGE, Position());
    rec.image = packed_.data();
    rec.imageSize = packed_.size();
    if (mask.info) {
      packedMask_.assign(mask.info, mask.info + mask.infoSize);
      packedMask_.insert(packedMask_.end(), mask.bits, mask.bits + mask.bitsSize);
      rec.second = packedMask_.data();
      rec.secondSize = packedMask_.size();
    }
    const Point a = Map(s, Point{dest[0], dest[1]});
    const Point b = Map(s, Point{dest[2], dest[3]});
    rec.frame = VKI_RECT{a.x, a.y, b.x, b.y};
    return Send(&rec.head);
  }

  // Records made (the header and the end not counted).
  long made = 0;

 private:
  static Point Map(const WalkState& s, Point p)
  {
    const Point d = s.toDevice.Map(p);
    return Point{d.x, -d.y};
  }
  void Device(const WalkState& s, const std::vector<Point>& pts)
  {
    xy_.resize(pts.size() * 2);
    for (size_t i = 0; i < pts.size(); ++i) {
      const Point d = Map(s, pts[i]);
      xy_[2 * i] = d.x;
      xy_[2 * i + 1] = d.y;
    }
  }
  static VKI_RECT Box(const WalkState& s, const double box[4])
  {
    const Point a = Map(s, Point{box[0], box[1]});
    const Point b = Map(s, Point{box[2], box[3]});
    return VKI_RECT{std::fmin(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.x, b.x), std::fmin(a.y, b.y)};
  }
  static void Line(const WalkState& s, VKI_LINE* line)
  {
    line->red = static_cast<uint8_t>(s.lineColor & 0xFF);
    line->green = static_cast<uint8_t>((s.lineColor >> 8) & 0xFF);
    line->blue = static_cast<uint8_t>((s.lineColor >> 16) & 0xFF);
    line->width = s.DeviceLineWidth();
    if (s.lineStyle == 6 && !s.dashes.empty()) {
      line->style = 0;
      line->dashCount = static_cast<int32_t>(s.dashes.size() < 10 ? s.dashes.size() : 10);
      for (int i = 0; i < line->dashCount; ++i)
        line->dashes[i] = static_cast<float>(s.DeviceThousandths(s.dashes[i]));
    } else {
      line->style = s.lineStyle >= 0 && s.lineStyle <= 5 ? s.lineStyle : 0;
    }
  }
  static void Fill(const WalkState& s, VKI_FILL* fill)
  {
    Bgr(s.fillColor, fill->foreground);
    Bgr(s.fillBk, fill->background);
    fill->mode = s.fillBkMode;
    fill->kind = FillKind(s.fillStyle);
  }
  bool SendArea(const WalkState& s, const std::vector<int>& rings)
  {
    VKI_POLYGON rec{};
    InitHead(&rec.head, VKI_REC_POLYGON, Position());
    rec.head.flags = VKI_HAS_LINE | VKI_HAS_FILL;
    Line(s, &rec.line);
    Fill(s, &rec.fill);
    rings_.assign(rings.begin(), rings.end());
    rec.ringCount = static_cast<int32_t>(rings_.size());
    rec.ringCounts = rings_.data();
    rec.vertices = xy_.data();
    return Send(&rec.head);
  }
  bool SendShape(const WalkState& s, int type, const double box[4], double corner)
  {
    VKI_SHAPE rec{};
    InitHead(&rec.head, type, Position());
    rec.head.flags = VKI_HAS_LINE | VKI_HAS_FILL;
    Line(s, &rec.line);
    Fill(s, &rec.fill);
    rec.box = Box(s, box);
    rec.cornerRadius = corner;
    return Send(&rec.head);
  }
  // An ellipse (or pie) that the picture turns or shears: its outline.
  bool Outline(const WalkState& s, const double box[4], double a0, double a1, bool pie)
  {
    const Oval oval(box);
    double sweep = std::fmod(a1 - a0, 360.0);
    if (sweep <= 0)
      sweep += 360;
    std::vector<Point> pts;
    const int n = pie ? kOutlinePoints - 1 : kOutlinePoints;
    if (pie)
      pts.push_back(Point{oval.cx, oval.cy});
    for (int i = 0; i < n; ++i)
      pts.push_back(oval.At(a0 + sweep * i / (pie ? n - 1 : n)));
    Device(s, pts);
    return SendArea(s, {static_cast<int>(pts.size())});
  }
  long Position() const { return static_cast<long>(counts_.records); }
  bool Send(const VKI_HEAD* head)
  {
    if (!ctx_.Send(head))
      return false;
    ++made;
    if ((made & 255) == 0 && total_ > 0 && !ctx_.Progress(static_cast<double>(counts_.records) / total_))
      return false;
    return true;
  }

  RunContext& ctx_;
  const imamf::WalkCounts& counts_;
  uint32_t total_;
  std::vector<double> xy_;
  std::vector<int32_t> rings_;
  std::vector<unsigned char> packed_;
  std::vector<unsigned char> packedMask_;
};

// The header (the picture's frame as the extent), the records and the end.
int BreakApart(const VKI_RUN_RECORD* run, const unsigned char* bytes, size_t size)
{
  imamf::StoredHeader header;
  if (!imamf::ReadStoredHeader(bytes, size, &header))
    return VKI_RESULT_WRONG_FORMAT;
  RunContext ctx(run);
  VKI_HEADER h{};
  InitHead(&h.head, VKI_REC_HEADER, 0);
  h.description = "Metafile";
  h.projectionType = -1;
  const double l = std::fmin(header.frame[0], header.frame[2]);
  const double r = std::fmax(header.frame[0], header.frame[2]);
  const double t = std::fmin(header.frame[1], header.frame[3]);
  const double b = std::fmax(header.frame[1], header.frame[3]);
  if (r > l && b > t) {
    h.head.typeFlags = VKI_HDR_EXTENT;
    h.extent = VKI_RECT{l, -t, r, -b};
  }
  if (!ctx.Send(&h.head))
    return VKI_RESULT_OK;
  imamf::WalkCounts counts;
  Breaker breaker(ctx, counts, header.recordCount);
  const imamf::WalkResult walked = imamf::WalkMetafile(bytes, size, breaker, &counts);
  if (walked == imamf::kWalkDamaged)
    return VKI_RESULT_WRONG_FORMAT;
  if (walked == imamf::kWalkStopped)
    return VKI_RESULT_OK;
  return SendEnd(ctx);
}

int Run(void*, const VKI_RUN_RECORD* run)
{
  if (!run || !run->path || !run->entries)
    return 0;
  std::string bytes;
  if (!ReadWholeFile(run->path, bytes) || bytes.size() > (size_t(1) << 30))
    return VKI_RESULT_WRONG_FORMAT;
  return BreakApart(run, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

int RunMemory(void*, const VKI_RUN_RECORD* run, const void* bytes, size_t size)
{
  if (!run || !run->entries || !bytes)
    return 0;
  return BreakApart(run, static_cast<const unsigned char*>(bytes), size);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VKI_INFO(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries)
{
  if (!vkifilter::FillEntries(info, entries, Run))
    return 0;
  entries->runMemory = RunMemory;
  return 1;
}
