// The record walk of the stored metafile form: pictures laid out byte by
// byte from the record layout (MetafileRecords.h), pictures made by the
// recorder and walked against the recorder's own mapping, and damaged
// bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vazudur2/Gdc.h"
#include "vazudur2/MetafileRecords.h"

namespace {

// Little-endian bytes of a stored metafile, written field by field.
class Bytes {
 public:
  // The shifts fix the byte order whatever the host's own order is: U32(0x0000FF) gives FF 00 00
  // 00. Each writer returns the object, so a record's fields can be chained in stored order.
  Bytes& U32(uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return *this;
  }
  // The conversion to unsigned keeps the bit pattern modulo 2^32, so I32(-5) is stored as FB FF FF
  // FF.
  Bytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  Bytes& D(double v)
  {
    uint64_t u;
    // The bits are taken by memcpy because reading a double through an integer pointer is
    // undefined; shifting the integer then puts the low byte first.
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i)
      b.push_back(static_cast<unsigned char>(u >> (8 * i)));
    return *this;
  }
  // The length goes first and no terminator follows, so "Serif" takes 4 + 5 = 9 bytes.
  Bytes& Str(const std::string& s)
  {
    U32(static_cast<uint32_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  Bytes& Raw(const std::vector<unsigned char>& r)
  {
    b.insert(b.end(), r.begin(), r.end());
    return *this;
  }
  std::vector<unsigned char> b;
};

// A record: the operation code and 16 bits of 0, its data's length, the data.
struct Picture {
  std::vector<unsigned char> records;
  uint32_t count = 0;
  // The length is taken from the data itself, so a record made here is framed correctly however
  // senseless its contents are. The test of skipped records relies on that to damage data without
  // breaking the chain of records.
  void Add(uint32_t op, const Bytes& data)
  {
    Bytes r;
    r.U32(op).U32(static_cast<uint32_t>(data.b.size())).Raw(data.b);
    records.insert(records.end(), r.b.begin(), r.b.end());
    // Stored writes this count into the header, so it has to stay in step with the records
    // appended above.
    ++count;
  }
  // The header: signature, version 1, header bytes, total bytes, count,
  // frame, resolution, description; then the records.
  std::vector<unsigned char> Stored(double l, double t, double r, double bottom, int dpi = 96,
                                    const std::string& description = "hand") const
  {
    // The fixed part is five 4-byte fields (20), four doubles (32), two resolutions (8) and the
    // description's length (4), 64 in all. With "hand" the header is 68 bytes and the first record
    // starts at offset 68.
    const uint32_t headerBytes = 64 + static_cast<uint32_t>(description.size());
    Bytes h;
    // This replaces the whole buffer, so it has to come before the appending calls.
    h.b = {'L', 'X', 'M', 'F'};
    h.U32(1).U32(headerBytes).U32(headerBytes + static_cast<uint32_t>(records.size())).U32(count);
    h.D(l).D(t).D(r).D(bottom).I32(dpi).I32(dpi).Str(description);
    h.Raw(records);
    return h.b;
  }
};

// Lays out a count and then 16 bytes a point. Whatever an operation wants after its points, such
// as ring sizes, can be chained onto the result.
Bytes Points(std::initializer_list<std::pair<double, double>> pts)
{
  Bytes b;
  b.U32(static_cast<uint32_t>(pts.size()));
  for (auto [x, y] : pts)
    b.D(x).D(y);
  return b;
}

// Everything the walk hands over, in device units of the outermost picture.
struct Seen : imamf::MetafileVisitor {
  struct Shape {
    std::string kind;
    std::vector<imamf::Point> device;
    std::vector<int> rings;
    // A copy taken at the time of the call, so records walked later do not change what an earlier
    // shape shows.
    imamf::WalkState state;
    std::string text;
    double a0 = 0, a1 = 0;
  };
  std::vector<Shape> shapes;
  // Negative means no limit; otherwise the number of shapes after which Keep ends the walk.
  int stopAfter = -1;

  // Maps the points through the state's toDevice and stores the shape before deciding whether to
  // go on. The shape that reaches the limit is thus kept: with stopAfter 2 the second call returns
  // false and two shapes remain.
  bool Keep(const char* kind, const imamf::WalkState& s, std::vector<imamf::Point> logical)
  {
    Shape sh;
    sh.kind = kind;
    for (auto& p : logical)
      sh.device.push_back(s.toDevice.Map(p));
    sh.state = s;
    shapes.push_back(sh);
    return stopAfter < 0 || static_cast<int>(shapes.size()) < stopAfter;
  }
  bool Polyline(const imamf::WalkState& s, const std::vector<imamf::Point>& p) override
  {
    return Keep("polyline", s, p);
  }
  bool Polygon(const imamf::WalkState& s, const std::vector<imamf::Point>& p, const std::vector<int>& rings) override
  {
    // Keep has just appended the shape, so back() is this one. Its answer is held until the rings
    // are added, since they belong to the shape even when the walk stops here.
    const bool go = Keep("polygon", s, p);
    shapes.back().rings = rings;
    return go;
  }
  bool Ellipse(const imamf::WalkState& s, const double box[4]) override
  {
    // Two opposite corners are mapped and not sorted. Under a mirrored y the first corner gets the
    // larger device y, and under a rotation the two no longer bound the ellipse.
    return Keep("ellipse", s, {{box[0], box[1]}, {box[2], box[3]}});
  }
  bool Pie(const imamf::WalkState& s, const double box[4], double a0, double a1) override
  {
    const bool go = Keep("pie", s, {{box[0], box[1]}, {box[2], box[3]}});
    shapes.back().a0 = a0;
    shapes.back().a1 = a1;
    return go;
  }
  bool Markers(const imamf::WalkState& s, const std::vector<imamf::Point>& p) override
  {
    return Keep("markers", s, p);
  }
  bool Text(const imamf::WalkState& s, imamf::Point at, const std::string& t, bool multi) override
  {
    const bool go = Keep(multi ? "block" : "text", s, {at});
    shapes.back().text = t;
    return go;
  }
  bool Image(const imamf::WalkState& s, const double d[4], const imamf::StoredDib& image,
             const imamf::StoredDib& mask) override
  {
    const bool go = Keep("image", s, {{d[0], d[1]}, {d[2], d[3]}});
    // Joining the sizes as info/bits/mask info lets one comparison check all three; a last part of
    // 0 means no mask came along.
    shapes.back().text = std::to_string(image.infoSize) + "/" + std::to_string(image.bitsSize) + "/" +
                         std::to_string(mask.infoSize);
    return go;
  }
};

void ExpectPoint(imamf::Point p, double x, double y)
{
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

}  // namespace

TEST(MetafileRecords, AHandMadePictureIsWalkedWithItsMappingAndAttributes)
{
  Picture p;
  p.Add(imamf::kMapMode, Bytes().I32(8));                 // anisotropic
  p.Add(imamf::kWindowOrg, Bytes().D(0).D(100));         // logical y runs up from 100
  p.Add(imamf::kWindowExt, Bytes().D(100).D(-100));
  // With the origin and both extents set, x' = 2x and y' = (y - 100) * 200 / -100 = 200 - 2y. The
  // logical point (10, 20) therefore lands on (20, 160); the expected points further down follow
  // from the same sums.
  p.Add(imamf::kViewportExt, Bytes().D(200).D(200));     // two device units a logical one
  p.Add(imamf::kLineColor, Bytes().U32(0x0000FF));       // red
  p.Add(imamf::kLineWidth, Bytes().D(500));              // half an inch
  p.Add(imamf::kPolyline, Points({{0, 100}, {100, 0}}));
  p.Add(imamf::kFillColor, Bytes().U32(0xFF0000));       // blue
  p.Add(imamf::kFillStyle, Bytes().I32(-5));
  {
    Bytes pp = Points({{0, 0}, {10, 0}, {0, 10}, {50, 50}, {60, 50}, {50, 60}});
    // The ring sizes follow the points and have to add up to their number: 3 + 3 = 6.
    pp.U32(2).I32(3).I32(3);
    p.Add(imamf::kPolyPolygon, pp);
  }
  p.Add(imamf::kEllipse, Bytes().D(10).D(20).D(30).D(40));
  p.Add(imamf::kTextHeight, Bytes().D(5));
  p.Add(imamf::kTextFace, Bytes().Str("Serif"));
  p.Add(imamf::kTextAlign, Bytes().I32(1 + 4));           // centre, base line
  p.Add(imamf::kTextOut, Bytes().D(50).D(50).Str("Label"));
  p.Add(999, Bytes().U32(7));                              // an operation of a later version
  p.Add(imamf::kClipPolygon, Points({{0, 0}}).U32(1).I32(1));
  // The polygon inside the path counts as skipped, but the two path records themselves do not, and
  // neither do records that only set attributes.
  p.Add(imamf::kBeginPath, Bytes());
  p.Add(imamf::kPolygon, Points({{0, 0}, {1, 0}, {0, 1}}));  // into the path: not drawn
  p.Add(imamf::kEndPath, Bytes());
  p.Add(imamf::kPie, Bytes().D(0).D(0).D(20).D(20).D(0).D(90));
  const std::vector<unsigned char> bytes = p.Stored(0, 0, 200, 200);

  imamf::StoredHeader h;
  ASSERT_TRUE(imamf::ReadStoredHeader(bytes.data(), bytes.size(), &h));
  EXPECT_EQ(h.recordCount, p.count);
  EXPECT_EQ(h.description, "hand");
  EXPECT_EQ(h.frame[2], 200);

  Seen seen;
  imamf::WalkCounts counts;
  ASSERT_EQ(imamf::WalkMetafile(bytes.data(), bytes.size(), seen, &counts), imamf::kWalkDone);
  // Skipped records are counted here too: 21 in all, of which 5 draw, 3 are skipped and 13 only
  // change the state.
  EXPECT_EQ(counts.records, p.count);
  EXPECT_EQ(counts.drawn, 5u);
  EXPECT_EQ(counts.skipped, 3u);  // the later operation, the clip, the polygon in the path
  ASSERT_EQ(seen.shapes.size(), 5u);

  const auto& line = seen.shapes[0];
  EXPECT_EQ(line.kind, "polyline");
  ExpectPoint(line.device[0], 0, 0);      // the top left corner of the device
  ExpectPoint(line.device[1], 200, 200);
  EXPECT_EQ(line.state.lineColor, 0x0000FFu);
  // The pen is measured in thousandths of an inch, so the mapping's factor of 2 does not widen it:
  // the result is 48 and not 96.
  EXPECT_NEAR(line.state.DeviceLineWidth(), 48, 1e-9);  // 500 thousandths at 96 per inch

  const auto& area = seen.shapes[1];
  EXPECT_EQ(area.kind, "polygon");
  EXPECT_EQ(area.rings, (std::vector<int>{3, 3}));
  ExpectPoint(area.device[1], 20, 200);
  ExpectPoint(area.device[5], 100, 80);
  EXPECT_EQ(area.state.fillColor, 0xFF0000u);
  EXPECT_EQ(area.state.fillStyle, -5);

  ExpectPoint(seen.shapes[2].device[0], 20, 160);
  ExpectPoint(seen.shapes[2].device[1], 60, 120);

  const auto& text = seen.shapes[3];
  EXPECT_EQ(text.text, "Label");
  ExpectPoint(text.device[0], 100, 100);
  EXPECT_EQ(text.state.face, "Serif");
  EXPECT_EQ(text.state.textAlign, 5);
  // Text height is in logical units, unlike the pen, so it does scale: 5 * 2 = 10. UnitY has to be
  // a length without sign, since y is mirrored here.
  EXPECT_NEAR(text.state.textHeight * text.state.toDevice.UnitY(), 10, 1e-9);

  EXPECT_EQ(seen.shapes[4].kind, "pie");
  EXPECT_EQ(seen.shapes[4].a1, 90);
  EXPECT_LT(seen.shapes[4].state.toDevice.m22, 0);  // the mapping mirrors y
}

TEST(MetafileRecords, TransformationsStackAndNestedPicturesLandInTheirFrames)
{
  Picture inner;
  inner.Add(imamf::kLineColor, Bytes().U32(0x00FF00));
  inner.Add(imamf::kPolyline, Points({{0, 0}, {10, 10}}));
  const std::vector<unsigned char> innerBytes = inner.Stored(0, 0, 10, 10);

  Picture p;
  p.Add(imamf::kLineColor, Bytes().U32(0x123456));
  p.Add(imamf::kPushCTM, Bytes());
  // row vectors: x' = x + 5, y' = y + 7, applied before the current one
  p.Add(imamf::kSetCTM, Bytes().D(1).D(0).D(0).D(1).D(5).D(7).I32(1));
  // Drawn under the translation, (1, 1) lands on (6, 8). The same line after the pops has to land
  // on (1, 1) again.
  p.Add(imamf::kPolyline, Points({{0, 0}, {1, 1}}));
  p.Add(imamf::kPopCTM, Bytes());
  p.Add(imamf::kPopCTM, Bytes());  // an empty stack: nothing happens
  p.Add(imamf::kPolyline, Points({{0, 0}, {1, 1}}));
  {
    Bytes m;
    // The data are the target rectangle, a byte count and a complete stored picture with its own
    // header. The inner 10 x 10 frame becomes 20 x 40, a factor of 2 across and 4 down, so a
    // mix-up of the axes would show.
    m.D(100).D(100).D(120).D(140).U32(static_cast<uint32_t>(innerBytes.size())).Raw(innerBytes);
    p.Add(imamf::kMetafile, m);
  }
  p.Add(imamf::kPolyline, Points({{2, 2}, {3, 3}}));
  const std::vector<unsigned char> bytes = p.Stored(0, 0, 200, 200);

  Seen seen;
  ASSERT_EQ(imamf::WalkMetafile(bytes.data(), bytes.size(), seen), imamf::kWalkDone);
  ASSERT_EQ(seen.shapes.size(), 4u);
  ExpectPoint(seen.shapes[0].device[1], 6, 8);
  ExpectPoint(seen.shapes[1].device[1], 1, 1);
  // the inner picture's 10 x 10 frame stretched onto (100, 100)-(120, 140)
  const auto& nested = seen.shapes[2];
  ExpectPoint(nested.device[0], 100, 100);
  ExpectPoint(nested.device[1], 120, 140);
  EXPECT_EQ(nested.state.lineColor, 0x00FF00u);
  EXPECT_EQ(nested.state.depth, 1);
  EXPECT_NEAR(nested.state.deviceToOuter.UnitX(), 2, 1e-12);
  // the picture around it keeps its own pen
  EXPECT_EQ(seen.shapes[3].state.lineColor, 0x123456u);
  EXPECT_EQ(seen.shapes[3].state.depth, 0);
}

TEST(MetafileRecords, TheWalkMapsAsTheRecorderDid)
{
  IMARECT frame{0, 0, 300, 200};
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "mapped");
  ASSERT_NE(rec, nullptr);
  CGDC g;
  g.SetHGDC(rec);
  g.SetMapMode(IMA_MM_ISOTROPIC);
  g.SetWindowOrg(-10, 50);
  // The extents give 300 / 40 = 7.5 device units a logical one across but 200 / 25 = 8 down. The
  // isotropic mode has to settle on one scale, and the walk must settle on the same one as the
  // recorder.
  g.SetWindowExt(40, -25);
  g.SetViewportOrg(150, 100);
  g.SetViewportExt(300, 200);
  g.RotateCTM(30, 5, 5);
  IMAPOINT pts[3] = {{0, 0}, {12.5, -3}, {-7, 21}};
  g.SetFillColor(RGB(1, 2, 3));
  g.Polygon(pts, 3);
  // LPtoDP overwrites its points, so it works on a copy. It has to run before the recorder is
  // closed and deleted, while the mapping is still there to ask.
  IMAPOINT expected[3] = {pts[0], pts[1], pts[2]};
  g.LPtoDP(expected, 3);
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  ASSERT_NE(mf, nullptr);
  // A call with size 0 and no buffer returns the bytes needed; the parentheses make that the
  // vector's size, not its single element.
  std::vector<BYTE> bytes(GetEnhMetaFileBits(mf, 0, nullptr));
  ASSERT_EQ(GetEnhMetaFileBits(mf, static_cast<UINT>(bytes.size()), bytes.data()), bytes.size());
  DeleteEnhMetaFile(mf);

  Seen seen;
  ASSERT_EQ(imamf::WalkMetafile(bytes.data(), bytes.size(), seen), imamf::kWalkDone);
  ASSERT_EQ(seen.shapes.size(), 1u);
  for (int i = 0; i < 3; ++i)
    ExpectPoint(seen.shapes[0].device[i], expected[i].x, expected[i].y);
  EXPECT_EQ(seen.shapes[0].state.fillColor, RGB(1, 2, 3));
  EXPECT_FALSE(seen.shapes[0].state.toDevice.AxisAligned());
}

TEST(MetafileRecords, TheVisitorStopsTheWalk)
{
  Picture p;
  for (int i = 0; i < 5; ++i)
    p.Add(imamf::kPolyline, Points({{0, 0}, {1, double(i)}}));
  const std::vector<unsigned char> bytes = p.Stored(0, 0, 10, 10);
  Seen seen;
  seen.stopAfter = 2;
  // A stop by the visitor has its own result, distinct from kWalkDone, and the three polylines
  // left are not handed over.
  EXPECT_EQ(imamf::WalkMetafile(bytes.data(), bytes.size(), seen), imamf::kWalkStopped);
  EXPECT_EQ(seen.shapes.size(), 2u);
}

TEST(MetafileRecords, DamagedBytesAreRefusedAndDamagedRecordsSkipped)
{
  Picture p;
  // One record of 8 + 4 + 32 = 44 bytes after a 68-byte header makes 112 bytes. The offsets edited
  // below are counted in this layout.
  p.Add(imamf::kPolyline, Points({{0, 0}, {1, 1}}));
  const std::vector<unsigned char> good = p.Stored(0, 0, 10, 10);

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"cut in the header", std::vector<unsigned char>(good.begin(), good.begin() + 30)});
  cases.push_back({"cut in the record", std::vector<unsigned char>(good.begin(), good.end() - 3)});
  {
    auto b = good;
    b[0] = 'X';
    cases.push_back({"signature", b});
  }
  {
    auto b = good;
    b[4] = 2;
    cases.push_back({"version", b});
  }
  {
    auto b = good;
    b[16] = 2;  // two records said, one there
    cases.push_back({"count", b});
  }
  {
    auto b = good;
    b[12] += 1;  // total bytes
    cases.push_back({"total", b});
  }
  {
    auto b = good;
    // The header ends at 68 and the operation code takes 4 bytes more. The length of 36 becomes
    // 65535, far past the end.
    const size_t at = 68 + 4;  // the record's length
    b[at] = 0xFF;
    b[at + 1] = 0xFF;
    cases.push_back({"record length", b});
  }
  {
    auto b = good;
    const double nan = std::nan("");
    std::memcpy(b.data() + 20, &nan, 8);  // the frame's left
    cases.push_back({"frame not a number", b});
  }
  {
    auto b = good;
    // 96 fits in the lowest byte, so clearing that one byte makes the whole field 0.
    b[52] = 0;  // dpiX 0
    cases.push_back({"resolution", b});
  }
  for (const Case& c : cases) {
    imamf::StoredHeader h;
    // Faults in the records have to be found here too: in the record length case each header field
    // is intact. Reading the header therefore includes checking the chain of records.
    EXPECT_FALSE(imamf::ReadStoredHeader(c.bytes.data(), c.bytes.size(), &h)) << c.name;
    Seen seen;
    EXPECT_EQ(imamf::WalkMetafile(c.bytes.data(), c.bytes.size(), seen), imamf::kWalkDamaged) << c.name;
    // The refusal has to come before anything is handed over, so a visitor does not draw half a
    // picture.
    EXPECT_TRUE(seen.shapes.empty()) << c.name;
    // the library's own reader refuses the same bytes
    EXPECT_EQ(SetEnhMetaFileBits(static_cast<UINT>(c.bytes.size()), c.bytes.data()), nullptr) << c.name;
  }

  // records whose data do not hold what the operation needs are skipped
  Picture q;
  q.Add(imamf::kPolyline, Bytes().U32(1000000).D(1));           // a count past the data
  // Three points but one ring that claims four: following the ring would read a point that is not
  // there.
  q.Add(imamf::kPolyPolygon, Points({{0, 0}, {1, 0}, {0, 1}}).U32(1).I32(4));  // rings past the points
  q.Add(imamf::kEllipse, Bytes().D(1).D(2).D(std::nan("")).D(4));
  q.Add(imamf::kTextOut, Bytes().D(0).D(0).U32(50));             // text past the record
  q.Add(imamf::kDrawDIB, Bytes().D(0).D(0).D(1).D(1).U32(12).U32(0));  // a header too short
  q.Add(imamf::kPolyline, Points({{5, 5}, {6, 6}}));
  const std::vector<unsigned char> mixed = q.Stored(0, 0, 10, 10);
  Seen seen;
  imamf::WalkCounts counts;
  EXPECT_EQ(imamf::WalkMetafile(mixed.data(), mixed.size(), seen, &counts), imamf::kWalkDone);
  ASSERT_EQ(seen.shapes.size(), 1u);
  ExpectPoint(seen.shapes[0].device[0], 5, 5);
  // One for each bad record. The good polyline behind them is still reached, because the walk
  // steps on by the record's length and not by what it managed to read.
  EXPECT_EQ(counts.skipped, 5u);
}

TEST(MetafileRecords, ImagesComeWithTheirPixelsAndNestingIsLimited)
{
  // a 2 x 1 picture of 24 bits: a 40-byte header, one row of 8 bytes
  Bytes dib;
  // Two pixels of 3 bytes make 6, and rows are padded to a multiple of 4, hence 8 bytes of pixels.
  dib.U32(40).I32(2).I32(1);
  dib.b.push_back(1);
  dib.b.push_back(0);  // planes
  dib.b.push_back(24);
  dib.b.push_back(0);  // bits a pixel
  dib.U32(0).U32(8).I32(0).I32(0).U32(0).U32(0);
  Bytes image;
  // The order is the target rectangle, the header's size and bytes, the pixels' size and bytes,
  // then the mask's header size, where 0 ends the record.
  image.D(0).D(0).D(4).D(2).U32(40).Raw(std::vector<unsigned char>(dib.b.begin(), dib.b.end()));
  image.U32(8).Raw(std::vector<unsigned char>{0, 0, 255, 255, 0, 0, 0, 0}).U32(0);
  Picture p;
  p.Add(imamf::kDrawDIB, image);
  std::vector<unsigned char> bytes = p.Stored(0, 0, 4, 2);
  Seen seen;
  ASSERT_EQ(imamf::WalkMetafile(bytes.data(), bytes.size(), seen), imamf::kWalkDone);
  ASSERT_EQ(seen.shapes.size(), 1u);
  EXPECT_EQ(seen.shapes[0].text, "40/8/0");
  ExpectPoint(seen.shapes[0].device[1], 4, 2);

  // pictures in pictures deeper than the limit are left out
  Picture leaf;
  leaf.Add(imamf::kPolyline, Points({{0, 0}, {1, 1}}));
  std::vector<unsigned char> nested = leaf.Stored(0, 0, 1, 1);
  // The leaf ends up kMaxNesting + 2 levels down. The frames and targets are all unit squares, so
  // the depth is what keeps it from being drawn.
  for (int depth = 0; depth < imamf::kMaxNesting + 2; ++depth) {
    Picture outer;
    Bytes m;
    m.D(0).D(0).D(1).D(1).U32(static_cast<uint32_t>(nested.size())).Raw(nested);
    outer.Add(imamf::kMetafile, m);
    nested = outer.Stored(0, 0, 1, 1);
  }
  Seen deep;
  // Too deep a nesting is no damage: the walk still finishes normally and just hands over nothing.
  EXPECT_EQ(imamf::WalkMetafile(nested.data(), nested.size(), deep), imamf::kWalkDone);
  EXPECT_TRUE(deep.shapes.empty());
}
