// Import filter for the program's binary boundary files (.vkb), as
// platform/filters/FORMATS.md describes them: a header with the extent and
// the attribute names, then point, polyline, polygon, layer and Z-level
// records with identifiers, values, pens and brushes. Every count and
// length is checked against the bytes that are there; anything that does
// not follow the description makes the run answer "wrong format".
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../FilterKit.h"

namespace {

using namespace vkifilter;

// Longest text accepted where the caller gives no limit of its own. The identifiers pass a smaller
// one.
constexpr size_t kMaxText = 4000;
// An exclusive bound: counts are refused with >=, so at most 99999999 vertices pass. That number,
// and twice it, still fit an int32_t.
constexpr uint32_t kMaxVertices = 100000000;

// A cursor that moves forward over a string it holds by reference, so the string must outlive it.
// Each read first checks what is left, which keeps m_at from passing the end and Left() from
// wrapping. After a false the cursor may already stand past part of the item, so the caller gives
// up instead of trying again.
class Bytes {
 public:
  explicit Bytes(const std::string& data) : m_data(data) {}
  bool U8(uint8_t& v) { return Take(&v, 1); }
  bool U16(uint16_t& v)
  {
    uint8_t b[2];
    if (!Take(b, 2))
      return false;
    // Low byte first, whatever the machine's own order: 0x34 0x12 gives 0x1234.
    v = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
  }
  bool U32(uint32_t& v)
  {
    uint8_t b[4];
    if (!Take(b, 4))
      return false;
    // The casts come before the shifts because a byte promotes to a signed int, which a top byte
    // of 0x80 or more shifted by 24 would overflow.
    v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
        static_cast<uint32_t>(b[3]) << 24;
    return true;
  }
  bool I32(int32_t& v)
  {
    uint32_t u = 0;
    if (!U32(u))
      return false;
    // Copying the bits keeps the sign: four bytes of 0xFF become -1.
    std::memcpy(&v, &u, 4);
    return true;
  }
  // Infinities and NaN count as a failed read, so extents, coordinates, pen widths and Z levels
  // that pass are finite.
  bool F64(double& v)
  {
    uint8_t b[8];
    if (!Take(b, 8))
      return false;
    uint64_t u = 0;
    for (int i = 7; i >= 0; --i)
      u = u << 8 | b[i];
    std::memcpy(&v, &u, 8);
    return std::isfinite(v);
  }
  bool Text(std::string& out, size_t most = kMaxText)
  {
    uint16_t n = 0;
    // Left() is asked after the two length bytes are taken, so it counts only what can belong to
    // the text. A length of 0 is accepted and gives an empty string.
    if (!U16(n) || n > most || Left() < n)
      return false;
    out.assign(m_data, m_at, n);
    m_at += n;
    return true;
  }
  // n pairs of doubles, when the file holds that many bytes.
  bool Pairs(std::vector<double>& out, uint64_t n)
  {
    // Checked before the resize, so a false count cannot ask for more memory than the file's own
    // size justifies. With 40 bytes left, 40 / 16 is 2 and n = 3 is refused; dividing also avoids
    // an overflow of n * 16.
    if (n > Left() / 16)
      return false;
    out.resize(2 * n);
    for (double& v : out)
      if (!F64(v))
        return false;
    return true;
  }
  size_t Left() const { return m_data.size() - m_at; }
  size_t Position() const { return m_at; }
  double Fraction() const { return m_data.empty() ? 1 : static_cast<double>(m_at) / m_data.size(); }

 private:
  bool Take(void* to, size_t n)
  {
    if (Left() < n)
      return false;
    std::memcpy(to, m_data.data() + m_at, n);
    m_at += n;
    return true;
  }
  const std::string& m_data;
  size_t m_at = 0;
};

// Bits of the byte that says which optional parts follow a record's coordinates: 0x05 means
// identifiers, then a pen.
enum : uint8_t { kIds = 0x01, kValues = 0x02, kPen = 0x04, kBrush = 0x08 };

// What ReadParts found for one record. Parts that are absent stay zero, and flags tells a zero
// that was read from one that was not; values have no flag and show by their number alone.
struct Parts {
  VKI_IDS ids{};
  std::vector<std::string> values;
  VKI_LINE line{};
  VKI_FILL fill{};
  int32_t flags = 0;
};

// The parts are read in a fixed order: identifiers, values, pen, brush. On false p may be half
// filled, and Run drops it with the record.
bool ReadParts(Bytes& in, uint8_t which, bool brushAllowed, size_t names, Parts& p)
{
  // An unknown bit would announce bytes of unknown length, after which the next record could not
  // be found.
  if (which & ~(kIds | kValues | kPen | kBrush))
    return false;
  if ((which & kBrush) && !brushAllowed)
    return false;
  if (which & kIds) {
    std::string primary, secondary;
    // One less than the field's size, so a longer identifier is refused here and not cut short by
    // the copy.
    if (!in.Text(primary, sizeof p.ids.primary - 1) || !in.Text(secondary, sizeof p.ids.secondary - 1))
      return false;
    CopyText(p.ids.primary, sizeof p.ids.primary, primary);
    CopyText(p.ids.secondary, sizeof p.ids.secondary, secondary);
    p.flags |= VKI_HAS_IDS;
  }
  if (which & kValues) {
    uint16_t n = 0;
    // Run pairs value i with name i, so more values than names would index past the names. Fewer
    // are allowed.
    if (!in.U16(n) || n > names)
      return false;
    p.values.resize(n);
    for (std::string& v : p.values)
      if (!in.Text(v))
        return false;
  }
  if (which & kPen) {
    uint8_t rgb[3];
    if (!in.U8(rgb[0]) || !in.U8(rgb[1]) || !in.U8(rgb[2]) || !in.I32(p.line.style) || !in.F64(p.line.width))
      return false;
    if (p.line.style < -1 || p.line.style > 5)
      return false;
    p.line.red = rgb[0];
    p.line.green = rgb[1];
    p.line.blue = rgb[2];
    p.flags |= VKI_HAS_LINE;
  }
  if (which & kBrush) {
    uint8_t b[7];
    for (uint8_t& v : b)
      if (!in.U8(v))
        return false;
    // The colour bytes go in from the last index to the first: 10, 20, 30 in the file become
    // foreground {30, 20, 10}. The pen's bytes are stored in file order.
    p.fill.kind = b[0];
    p.fill.foreground[2] = b[1];
    p.fill.foreground[1] = b[2];
    p.fill.foreground[0] = b[3];
    p.fill.background[2] = b[4];
    p.fill.background[1] = b[5];
    p.fill.background[0] = b[6];
    p.flags |= VKI_HAS_FILL;
  }
  return true;
}

// Reads the whole file into memory, then sends each record as soon as it is parsed, so records
// ahead of a damaged place have already gone out. A false from Send or Progress ends the run with
// OK, since it says nothing against the format.
int Run(void* handle, const VKI_RUN_RECORD* run)
{
  if (!handle || !run || !run->path || !run->entries)
    return 0;
  std::string data;
  if (!ReadWholeFile(run->path, data))
    return VKI_RESULT_WRONG_FORMAT;
  Bytes in(data);
  uint8_t magic[4];
  for (uint8_t& m : magic)
    if (!in.U8(m))
      return VKI_RESULT_WRONG_FORMAT;
  uint16_t version = 0;
  uint16_t headerFlags = 0;
  if (std::memcmp(magic, "VKB\x1a", 4) != 0 || !in.U16(version) || version != 1 || !in.U16(headerFlags) ||
      (headerFlags & ~3u))
    return VKI_RESULT_WRONG_FORMAT;

  VKI_HEADER h{};
  InitHead(&h.head, VKI_REC_HEADER, 0);
  h.projectionType = -1;
  if (headerFlags & 1) {
    double e[4];
    for (double& v : e)
      if (!in.F64(v))
        return VKI_RESULT_WRONG_FORMAT;
    h.extent = {e[0], e[1], e[2], e[3]};
    h.head.typeFlags |= VKI_HDR_EXTENT;
  }
  if (headerFlags & 2) {
    h.projectionType = 0;
    h.head.typeFlags |= VKI_HDR_PROJECTION;
  }
  std::string description;
  uint16_t nameCount = 0;
  if (!in.Text(description) || !in.U16(nameCount) || nameCount > 256)
    return VKI_RESULT_WRONG_FORMAT;
  std::vector<std::string> names(nameCount);
  for (std::string& n : names)
    if (!in.Text(n))
      return VKI_RESULT_WRONG_FORMAT;
  h.description = description.c_str();
  std::vector<VKI_ATTRIBUTE> nameItems;
  // The items point into the strings of names, which every later record uses again, so names must
  // not change from here on.
  for (const std::string& n : names)
    nameItems.push_back({n.c_str(), "", VKI_ATTR_TEXT});
  VKI_ATTRIBUTE_LIST nameList{static_cast<int32_t>(nameItems.size()), nameItems.data()};
  h.attributes = names.empty() ? nullptr : &nameList;
  RunContext ctx(run);
  if (!ctx.Send(&h.head))
    return VKI_RESULT_OK;

  std::vector<double> xy;
  std::vector<int32_t> rings;
  std::string layerName;
  long records = 0;
  for (;;) {
    const long position = static_cast<long>(in.Position());
    uint8_t kind = 0;
    if (!in.U8(kind))
      return VKI_RESULT_WRONG_FORMAT;  // no end record: the file was cut
    if (kind == 0)
      return SendEnd(ctx);
    // Asks at records 256, 512 and so on; the end record has returned before it is counted.
    if ((++records & 255) == 0 && !ctx.Progress(in.Fraction()))
      return VKI_RESULT_OK;
    if (kind == VKI_REC_LAYER_NAME) {
      if (!in.Text(layerName))
        return VKI_RESULT_WRONG_FORMAT;
      VKI_LAYER_NAME r{};
      InitHead(&r.head, VKI_REC_LAYER_NAME, position);
      r.name = layerName.c_str();
      if (!ctx.Send(&r.head))
        return VKI_RESULT_OK;
      continue;
    }
    if (kind == VKI_REC_ZLEVEL) {
      VKI_ZLEVEL r{};
      InitHead(&r.head, VKI_REC_ZLEVEL, position);
      if (!in.F64(r.z))
        return VKI_RESULT_WRONG_FORMAT;
      if (!ctx.Send(&r.head))
        return VKI_RESULT_OK;
      continue;
    }
    if (kind != VKI_REC_POINT && kind != VKI_REC_POLYLINE && kind != VKI_REC_POLYGON)
      return VKI_RESULT_WRONG_FORMAT;
    uint8_t which = 0;
    if (!in.U8(which))
      return VKI_RESULT_WRONG_FORMAT;
    // the coordinates, then the parts
    rings.clear();
    if (kind == VKI_REC_POINT) {
      if (!in.Pairs(xy, 1))
        return VKI_RESULT_WRONG_FORMAT;
    } else if (kind == VKI_REC_POLYLINE) {
      uint32_t n = 0;
      if (!in.U32(n) || n < 2 || n >= kMaxVertices || !in.Pairs(xy, n))
        return VKI_RESULT_WRONG_FORMAT;
    } else {
      uint32_t k = 0;
      // Each ring count takes 4 bytes, so k is held against the bytes left before any is read.
      if (!in.U32(k) || k < 1 || k > 65535 || k > in.Left() / 4)
        return VKI_RESULT_WRONG_FORMAT;
      uint64_t total = 0;
      for (uint32_t r = 0; r < k; ++r) {
        uint32_t n = 0;
        if (!in.U32(n) || n >= kMaxVertices)
          return VKI_RESULT_WRONG_FORMAT;
        rings.push_back(static_cast<int32_t>(n));
        // The sum needs 64 bits: 65535 rings just under the vertex limit come to about 6.5e12.
        total += n;
      }
      if (total >= kMaxVertices || !in.Pairs(xy, total))
        return VKI_RESULT_WRONG_FORMAT;
    }
    Parts parts;
    if (!ReadParts(in, which, kind != VKI_REC_POLYLINE, names.size(), parts))
      return VKI_RESULT_WRONG_FORMAT;
    std::vector<VKI_ATTRIBUTE> items;
    for (size_t i = 0; i < parts.values.size(); ++i)
      items.push_back({names[i].c_str(), parts.values[i].c_str(), VKI_ATTR_UNSTATED});
    VKI_ATTRIBUTE_LIST list{static_cast<int32_t>(items.size()), items.data()};
    const VKI_ATTRIBUTE_LIST* attrs = items.empty() ? nullptr : &list;
    bool ok = true;
    if (kind == VKI_REC_POINT) {
      VKI_POINT r{};
      InitHead(&r.head, VKI_REC_POINT, position);
      r.head.flags = parts.flags;
      r.ids = &parts.ids;
      r.attributes = attrs;
      r.line = parts.line;
      r.fill = parts.fill;
      r.x = xy[0];
      r.y = xy[1];
      ok = ctx.Send(&r.head);
    } else if (kind == VKI_REC_POLYLINE) {
      VKI_POLYLINE r{};
      InitHead(&r.head, VKI_REC_POLYLINE, position);
      r.head.flags = parts.flags;
      r.ids = &parts.ids;
      r.attributes = attrs;
      r.line = parts.line;
      // Two doubles a vertex: 6 doubles make a count of 3.
      r.count = static_cast<int32_t>(xy.size() / 2);
      r.vertices = xy.data();
      ok = ctx.Send(&r.head);
    } else {
      VKI_POLYGON r{};
      InitHead(&r.head, VKI_REC_POLYGON, position);
      r.head.flags = parts.flags;
      r.ids = &parts.ids;
      r.attributes = attrs;
      r.line = parts.line;
      r.fill = parts.fill;
      // The rings lie end to end in xy: counts {4, 3} mean 14 doubles, the first 8 of them the
      // first ring's.
      r.ringCount = static_cast<int32_t>(rings.size());
      r.ringCounts = rings.data();
      r.vertices = xy.data();
      ok = ctx.Send(&r.head);
    }
    if (!ok)
      return VKI_RESULT_OK;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VKI_INFO(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries)
{
  return vkifilter::FillEntries(info, entries, Run);
}
