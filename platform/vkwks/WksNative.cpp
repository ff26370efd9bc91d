// The engine's own file (format 16, ".lxw"): a lossless image of a sheet
// with its name, default sizes and format, column and row sizes and
// formats, and every cell with its own format. Little-endian binary:
//   "LXWKS" 0x1A 1 0            magic and version
//   u32 default width, u32 default height, 24-byte default format
//   u32 n, name bytes
//   u32 n, n × (i32 column, i32 twips)      column widths
//   u32 n, n × (i32 row, i32 twips)         row heights
//   u32 n, n × (i32 column, format)         column formats
//   u32 n, n × (i32 row, format)            row formats
//   u64 n, n × cell: i32 row, i32 column, u8 type (1 number, 2 text, 0 format
//          only), u8 has own format, then a double or u32 n and the text's
//          bytes, then the format when it has one
// The module also answers the worksheet filter test for the format.
#include <cstring>
#include <string>

#include "vkwks/WksFilters.h"
#include "vkwks/WksSheet.h"
#include "wsi/FileBytes.h"
#include "wsi/WsiKit.h"

namespace vkwks {

namespace {

constexpr char kMagic[8] = {'L', 'X', 'W', 'K', 'S', 0x1a, 1, 0};

template <class T>
void Put(std::string& out, const T& v)
{
  out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

class Reader {
 public:
  Reader(const char* data, size_t size) : m_p(data), m_end(data + size) {}
  template <class T>
  bool Get(T* v)
  {
    if (static_cast<size_t>(m_end - m_p) < sizeof(T))
      return false;
    std::memcpy(v, m_p, sizeof(T));
    m_p += sizeof(T);
    return true;
  }
  bool Bytes(size_t n, std::string* out)
  {
    if (static_cast<size_t>(m_end - m_p) < n)
      return false;
    out->assign(m_p, n);
    m_p += n;
    return true;
  }
  size_t Left() const { return static_cast<size_t>(m_end - m_p); }

 private:
  const char* m_p;
  const char* m_end;
};

bool ValidFormat(const WksFormat& f)
{
  return f.numericType <= 4 && f.digits <= 18 && f.alignment >= 0 && f.alignment <= 3 && f.dateFormat <= 13 &&
         f.timeFormat <= 7;
}

}  // namespace

bool IsNativeFile(const char* data, size_t size) { return size >= 8 && std::memcmp(data, kMagic, 6) == 0; }

std::string WriteNative(const Sheet& s)
{
  std::string out(kMagic, sizeof kMagic);
  Put(out, static_cast<uint32_t>(s.DefaultColumnWidth()));
  Put(out, static_cast<uint32_t>(s.DefaultRowHeight()));
  Put(out, s.DefaultFormat());
  Put(out, static_cast<uint32_t>(s.name.size()));
  out += s.name;
  std::string widths, heights, colFormats, rowFormats;
  uint32_t nw = 0, nh = 0, ncf = 0, nrf = 0;
  for (int c = 0; c <= kMaxCol; ++c) {
    if (s.ColumnHasWidth(c)) {
      Put(widths, c);
      Put(widths, s.ColumnWidth(c));
      ++nw;
    }
    if (s.ColumnHasFormat(c)) {
      Put(colFormats, c);
      Put(colFormats, s.ColumnFormat(c));
      ++ncf;
    }
  }
  for (int r = 0; r <= kMaxRow; ++r) {
    if (s.RowHasHeight(r)) {
      Put(heights, r);
      Put(heights, s.RowHeight(r));
      ++nh;
    }
    if (s.RowHasFormat(r)) {
      Put(rowFormats, r);
      Put(rowFormats, s.RowFormat(r));
      ++nrf;
    }
  }
  Put(out, nw);
  out += widths;
  Put(out, nh);
  out += heights;
  Put(out, ncf);
  out += colFormats;
  Put(out, nrf);
  out += rowFormats;
  std::string cells;
  uint64_t n = 0;
  int r0, c0, r1, c1;
  if (s.UsedRange(&r0, &c0, &r1, &c1)) {
    for (int c = c0; c <= c1; ++c) {
      int fr, lr;
      if (!s.ColumnExtent(c, &fr, &lr))
        continue;
      for (int r = fr; r <= lr; ++r) {
        int type = s.GetType(r, c);
        bool own = s.HasOwnFormat(r, c);
        if (type == WKS_EMPTY && !own)
          continue;
        Put(cells, r);
        Put(cells, c);
        Put(cells, static_cast<uint8_t>(type));
        Put(cells, static_cast<uint8_t>(own));
        if (type == WKS_NUMBER) {
          Put(cells, s.GetNumber(r, c));
        } else if (type == WKS_TEXT) {
          const std::string& t = s.GetText(r, c);
          Put(cells, static_cast<uint32_t>(t.size()));
          cells += t;
        }
        if (own)
          Put(cells, s.CellFormat(r, c));
        ++n;
      }
    }
  }
  Put(out, n);
  out += cells;
  return out;
}

bool ReadNative(Sheet& s, const char* data, size_t size, std::string* why)
{
  auto bad = [&](const char* what) {
    *why = std::string("damaged worksheet file: ") + what;
    return false;
  };
  if (!IsNativeFile(data, size))
    return bad("no worksheet file header");
  Reader in(data + sizeof kMagic, size - sizeof kMagic);
  uint32_t dw, dh, n;
  WksFormat f;
  if (!in.Get(&dw) || !in.Get(&dh) || !in.Get(&f) || !ValidFormat(f))
    return bad("defaults");
  s.SetDefaultColumnWidth(static_cast<int>(std::min<uint32_t>(dw, 32767)));
  s.SetDefaultRowHeight(static_cast<int>(std::min<uint32_t>(dh, 32767)));
  s.SetDefaultFormat(f);
  std::string name;
  if (!in.Get(&n) || n > 255 || !in.Bytes(n, &name))
    return bad("sheet name");
  s.name = name;
  for (int part = 0; part < 2; ++part) {  // widths, heights
    if (!in.Get(&n) || n > in.Left() / 8)
      return bad("sizes");
    for (uint32_t i = 0; i < n; ++i) {
      int32_t at = 0, twips = 0;
      in.Get(&at);
      in.Get(&twips);
      if (at < 0 || at > (part ? kMaxRow : kMaxCol) || twips < 0 || twips > 32767)
        return bad("sizes");
      if (part ? !s.SetRowHeight(at, twips) : !s.SetColumnWidth(at, twips))
        return bad("sizes");
    }
  }
  for (int part = 0; part < 2; ++part) {  // column and row formats
    if (!in.Get(&n) || n > in.Left() / (4 + sizeof(WksFormat)))
      return bad("line formats");
    for (uint32_t i = 0; i < n; ++i) {
      int32_t at = 0;
      in.Get(&at);
      in.Get(&f);
      if (at < 0 || at > (part ? kMaxRow : kMaxCol) || !ValidFormat(f))
        return bad("line formats");
      if (part ? !s.SetRowFormat(at, &f) : !s.SetColumnFormat(at, &f))
        return bad("line formats");
    }
  }
  uint64_t cells;
  if (!in.Get(&cells) || cells > in.Left() / 10)
    return bad("cell count");
  std::string text;
  for (uint64_t i = 0; i < cells; ++i) {
    int32_t r, c;
    uint8_t type, own;
    if (!in.Get(&r) || !in.Get(&c) || !in.Get(&type) || !in.Get(&own) || r < 0 || r > kMaxRow || c < 0 ||
        c > kMaxCol || type > WKS_TEXT || own > 1)
      return bad("cell");
    if (type == WKS_NUMBER) {
      double v;
      if (!in.Get(&v) || !s.SetNumber(r, c, v))
        return bad("number cell");
    } else if (type == WKS_TEXT) {
      uint32_t len;
      if (!in.Get(&len) || !in.Bytes(len, &text) || !s.SetText(r, c, text))
        return bad("text cell");
    }
    if (own && (!in.Get(&f) || !ValidFormat(f) || !s.SetCellFormat(r, c, &f)))
      return bad("cell format");
  }
  return true;
}

}  // namespace vkwks

namespace {
// The filter side of the engine's own file: the test of detection.
int NativeRequest(void* handle, WSI_REQUEST* rq)
{
  if (!handle || !rq || rq->kind != WSI_REQ_TEST || !rq->path)
    return WSI_UNSUPPORTED;
  FILE* f = std::fopen(rq->path, "rb");
  if (!f)
    return wsi::Fail(rq, WSI_FAILED, std::string(rq->path) + ": cannot be opened");
  char head[8] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return vkwks::IsNativeFile(head, n) ? WSI_OK : WSI_WRONG_FORMAT;
}
}  // namespace

LX_WSI_FILTER(NativeRequest)
