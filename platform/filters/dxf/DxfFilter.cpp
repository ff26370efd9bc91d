// Import filter for drawing exchange files (.dxf), read through dxflib.
// Each entity's layer becomes a layer-name record when it changes; LINE is
// a polyline of two vertices; POLYLINE and LWPOLYLINE are polylines, or
// areas when closed; POINT is a point; CIRCLE an ellipse record of its
// square; ARC an arc record (angles counter-clockwise in degrees); TEXT a
// text record. Other entities are left out. The file has no extent the
// program can trust, so it is read twice. A file that does not end with
// its EOF group (cut inside an entity) or that dxflib cannot read makes the
// run answer "wrong format".
//
// dxflib trusts what it reads: a line longer than its buffer stops its
// reader for good, a count group sizes an array unchecked and a number it
// cannot read becomes 0. So every group is checked here before dxflib sees
// the file: line lengths, group codes, every number (finite, wholly read)
// and every count (not negative, no more than the groups that follow; the
// vertex count of a lightweight polyline equal to its vertices). A file
// that fails is "wrong format", with nothing of it imported; the program
// is told the line at fault and why.
#include <dxflib/dl_codes.h>
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../FilterKit.h"

namespace {

using namespace vkifilter;

constexpr double kRadiansPerDegree = 0.017453292519943295;

class Reader : public DL_CreationAdapter {
 public:
  explicit Reader(RunContext& ctx) : m_ctx(ctx) {}

  void addPoint(const DL_PointData& d) override
  {
    Begin();
    SendPoint(m_ctx, 0, 0, nullptr, nullptr, d.x, d.y);
  }
  void addLine(const DL_LineData& d) override
  {
    Begin();
    const double xy[4] = {d.x1, d.y1, d.x2, d.y2};
    SendPolyline(m_ctx, 0, 0, nullptr, nullptr, 2, xy);
  }
  void addPolyline(const DL_PolylineData& d) override
  {
    Begin();
    m_inPolyline = true;
    m_closed = (d.flags & 1) != 0;
    m_xy.clear();
  }
  void addVertex(const DL_VertexData& d) override
  {
    if (!m_inPolyline)
      return;
    m_xy.push_back(d.x);
    m_xy.push_back(d.y);
  }
  void addCircle(const DL_CircleData& d) override
  {
    Begin();
    VKI_SHAPE r{};
    InitHead(&r.head, VKI_REC_ELLIPSE, 0);
    r.line.style = -1;
    r.box = {d.cx - d.radius, d.cy + d.radius, d.cx + d.radius, d.cy - d.radius};
    m_ctx.Send(&r.head);
  }
  void addArc(const DL_ArcData& d) override
  {
    Begin();
    VKI_ARC r{};
    InitHead(&r.head, VKI_REC_ARC, 0);
    r.line.style = -1;
    r.box = {d.cx - d.radius, d.cy + d.radius, d.cx + d.radius, d.cy - d.radius};
    r.startX = d.cx + d.radius * std::cos(d.angle1 * kRadiansPerDegree);
    r.startY = d.cy + d.radius * std::sin(d.angle1 * kRadiansPerDegree);
    r.endX = d.cx + d.radius * std::cos(d.angle2 * kRadiansPerDegree);
    r.endY = d.cy + d.radius * std::sin(d.angle2 * kRadiansPerDegree);
    m_ctx.Send(&r.head);
  }
  void addText(const DL_TextData& d) override
  {
    Begin();
    VKI_TEXT r{};
    InitHead(&r.head, VKI_REC_TEXT, 0);
    r.x = d.ipx;
    r.y = d.ipy;
    r.height = d.height;
    r.widthDivisor = 1;
    r.angle = d.angle * kRadiansPerDegree;
    r.alignment = 0x0102;
    m_text = d.text;
    r.text = m_text.c_str();
    m_ctx.Send(&r.head);
  }
  void endSequence() override { Flush(); }
  // The polyline still open at the end.
  void Finish() { Flush(); }

 private:
  // A new entity: the open polyline is done; the layer named when it changed.
  void Begin()
  {
    Flush();
    const std::string layer = getAttributes().getLayer();
    if (layer != m_layer) {
      m_layer = layer;
      VKI_LAYER_NAME r{};
      InitHead(&r.head, VKI_REC_LAYER_NAME, 0);
      r.name = m_layer.c_str();
      m_ctx.Send(&r.head);
    }
  }
  void Flush()
  {
    if (!m_inPolyline)
      return;
    m_inPolyline = false;
    const int32_t n = static_cast<int32_t>(m_xy.size() / 2);
    if (n == 0)
      return;
    if (m_closed && n >= 3)
      SendPolygon(m_ctx, 0, 0, nullptr, nullptr, 1, &n, m_xy.data());
    else
      SendPolyline(m_ctx, 0, 0, nullptr, nullptr, n, m_xy.data());
  }

  RunContext& m_ctx;
  std::string m_layer;
  std::string m_text;
  bool m_inPolyline = false;
  bool m_closed = false;
  std::vector<double> m_xy;
};

// The longest line dxflib's reader takes whole, its line end included.
constexpr size_t kLongestLine = DL_DXF_MAXLINE - 1;

std::string_view Stripped(std::string_view s)
{
  const size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos)
    return {};
  const size_t last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

bool ReadInteger(std::string_view s, long long& value)
{
  s = Stripped(s);
  if (!s.empty() && s.front() == '+')
    s.remove_prefix(1);
  if (s.empty())
    return false;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && end == s.data() + s.size();
}

bool ReadReal(std::string_view s)
{
  std::string t(Stripped(s));
  // dxflib takes a comma for the decimal point
  for (char& c : t)
    if (c == ',')
      c = '.';
  size_t from = !t.empty() && t.front() == '+' ? 1 : 0;
  if (from == t.size())
    return false;
  double value = 0;
  const auto [end, error] = std::from_chars(t.data() + from, t.data() + t.size(), value);
  return error == std::errc() && end == t.data() + t.size() && std::isfinite(value);
}

bool IsRealCode(long long c)
{
  return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) || (c >= 460 && c <= 469) ||
         (c >= 1010 && c <= 1059);
}

bool IsIntegerCode(long long c)
{
  return (c >= 60 && c <= 99) || (c >= 170 && c <= 179) || (c >= 270 && c <= 289) || (c >= 370 && c <= 389) ||
         (c >= 400 && c <= 409) || (c >= 420 && c <= 429) || (c >= 440 && c <= 459) || (c >= 1060 && c <= 1071);
}

// The count groups dxflib sizes its arrays by, per entity.
bool IsCountCode(std::string_view entity, long long c)
{
  if (entity == "LWPOLYLINE")
    return c == 90;
  if (entity == "SPLINE")
    return c == 72 || c == 73 || c == 74;
  if (entity == "LEADER")
    return c == 76;
  if (entity == "HATCH")
    return c == 91 || c == 93 || c == 95 || c == 96 || c == 97 || c == 98;
  return false;
}

// A value as the message shows it.
std::string Shown(std::string_view value) { return ShownText(Stripped(value)); }

// The first line dxflib would not read as it is meant.
struct Fault {
  long line = 0;  // 1 for the first
  long position = 0;
  std::string reason;
};

// True when every group of the file is one dxflib reads as it is meant and
// the last is 0 / EOF; otherwise the line at fault.
bool GroupsAreSound(const std::string& text, Fault& fault)
{
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
      end = text.size();
    if (end - at > kLongestLine) {
      fault = {static_cast<long>(lines.size() + 1), static_cast<long>(at),
               "the line is longer than the " + std::to_string(kLongestLine) + " characters a line may hold"};
      return false;
    }
    lines.emplace_back(text.data() + at, end - at);
    at = end + 1;
  }
  auto fail = [&](size_t i, std::string reason) {
    fault = {static_cast<long>(i + 1), static_cast<long>(lines[i].data() - text.data()), std::move(reason)};
    return false;
  };
  const long long groups = static_cast<long long>(lines.size() / 2);
  std::string_view entity;
  long long vertexCount = -1;  // of the open lightweight polyline
  long long vertices = 0;
  auto polylineIsWhole = [&] { return vertexCount < 0 || vertexCount == vertices; };
  auto polylineFault = [&] {
    return "the polyline states " + std::to_string(vertexCount) + " vertices and holds " + std::to_string(vertices);
  };
  bool ended = false;  // the last group read is 0 / EOF
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    long long code = 0;
    if (!ReadInteger(lines[i], code) || code < 0 || code > 1071)
      return fail(i, Shown(lines[i]) + " is not a group code");
    const std::string_view value = lines[i + 1];
    ended = false;
    if (code == 0) {
      if (!polylineIsWhole())
        return fail(i, polylineFault());
      entity = Stripped(value);
      ended = entity == "EOF";
      vertexCount = -1;
      vertices = 0;
    } else if (IsRealCode(code)) {
      if (!ReadReal(value))
        return fail(i + 1, "the value " + Shown(value) + " of group code " + std::to_string(code) +
                               " is not a finite number");
      if (entity == "LWPOLYLINE" && code == 10)
        ++vertices;
    } else if (IsIntegerCode(code)) {
      long long n = 0;
      if (!ReadInteger(value, n))
        return fail(i + 1, "the value " + Shown(value) + " of group code " + std::to_string(code) +
                               " is not a whole number");
      if (IsCountCode(entity, code)) {
        if (n < 0 || n > groups || n > INT_MAX / 4)
          return fail(i + 1, "the count " + Shown(value) + " of group code " + std::to_string(code) +
                                 " is more than the file holds");
        if (entity == "LWPOLYLINE")
          vertexCount = n;
      } else if (n < INT_MIN || n > INT_MAX) {
        return fail(i + 1, "the value " + Shown(value) + " of group code " + std::to_string(code) +
                               " is out of range");
      }
    }
  }
  if (!polylineIsWhole())
    return fail(lines.size() - 1, polylineFault());
  if (!ended) {
    fault = {static_cast<long>(lines.size()), static_cast<long>(text.size()),
             "the file ends before its EOF group"};
    return false;
  }
  return true;
}

int Run(void* handle, const VKI_RUN_RECORD* run)
{
  if (!handle || !run || !run->path || !run->entries)
    return 0;
  std::string text;
  if (!ReadWholeFile(run->path, text))
    return VKI_RESULT_WRONG_FORMAT;
  RunContext ctx(run);
  Fault fault;
  if (!GroupsAreSound(text, fault))
    return SendFault(ctx, fault.position, static_cast<int32_t>(std::min<long>(fault.line, INT32_MAX)),
                     fault.reason.c_str(), VKI_FAULT_LINE);
  VKI_HEADER h{};
  InitHead(&h.head, VKI_REC_HEADER, 0);
  h.description = "Drawing exchange file";
  h.projectionType = -1;
  if (!ctx.Send(&h.head))
    return VKI_RESULT_OK;
  Reader reader(ctx);
  auto dxf = std::make_unique<DL_Dxf>();
  std::istringstream in(text);
  if (!dxf->in(in, &reader))
    return VKI_RESULT_WRONG_FORMAT;
  reader.Finish();
  if (ctx.Stopped())
    return VKI_RESULT_OK;
  return SendEnd(ctx);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VKI_INFO(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries)
{
  return vkifilter::FillEntries(info, entries, Run);
}
