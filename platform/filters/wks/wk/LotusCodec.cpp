/*
 * Turns Lotus record files into wkstable workbooks and back, in two layouts: the older one with a
 * single sheet and the release 3 one with several. Reading checks the first record with
 * LooksLikeLotus, picks the layout by its version word, and lets WalkRecords hand each record to a
 * lambda that turns cell records into cells and passes over the rest. The caller's workbook is
 * replaced only after the end record has been met. Writing checks the limits, encodes everything
 * into a byte vector, and goes to disk only once that is complete. Both layouts share DecodeText
 * and EncodeText for labels.
 */
#include "wk/LotusCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace wkcodec {
namespace {

using wkstable::Cell;
using wkstable::CellKind;

// Record types of the older layout; kBof and kEof frame the release 3 layout as well. The fixed
// 16-bit base type matches the type word that U16 reads.
enum : uint16_t {
  kBof = 0x0000,
  kEof = 0x0001,
  kRange = 0x0006,
  kBlank = 0x000C,
  kInteger = 0x000D,
  kNumber = 0x000E,
  kLabel = 0x000F,
  kFormula = 0x0010,
  kString = 0x0033,
};

// Format bytes: bits 4-6 the type (7 special), bits 0-3 the special code.
constexpr uint8_t kFormatGeneral = 0x71;   // special 1: general
constexpr uint8_t kFormatDate = 0x79;      // special 9: date MM/DD/YY
constexpr uint8_t kFormatDateTime = 0x77;  // special 7: time HH:MM:SS AM/PM (the date part is kept in the number)

// Counts encoded bytes, without the alignment prefix and the closing zero. A character written as
// a Unicode group takes three bytes, so 80 of them already fill a label.
constexpr size_t kMaxLabel = 240;

// Decides whether a number is read as a date. Bit 7 is masked off, so 0x79 and 0xF9 give the same
// answer. 0x72 has type 7 and code 2 and is a date; 0x71 is type 7 but general, and 0x02 is type
// 0, so both stay plain numbers.
bool IsDateFormat(uint8_t format)
{
  if (((format >> 4) & 7) != 7)
    return false;
  switch (format & 0x0F) {
    case 2: case 3: case 4: case 7: case 8: case 9: case 10: case 11: case 12:
      return true;
    default:
      return false;
  }
}

// Code page 850's upper half in Unicode.
const char16_t kCp850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

// Picks the sequence length by the size of cp. U+00FC, for example, takes the two-byte branch:
// 0xC0 | 3 gives C3 and 0x80 | 0x3C gives BC.
void AppendUtf8(std::string& out, uint32_t cp)
{
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A label's bytes (after its alignment prefix) as UTF-8.
std::string DecodeText(const uint8_t* p, size_t n)
{
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    uint8_t b = p[i];
    // A group is 0x14 followed by the high and the low byte of a UTF-16 unit. When fewer than two
    // bytes follow, the test fails and the 0x14 is copied as a plain byte, so p is never read past
    // n.
    if (b == 0x14 && i + 2 < n) {
      uint32_t cp = (static_cast<uint32_t>(p[i + 1]) << 8) | p[i + 2];
      i += 2;
      // Characters above U+FFFF come as two groups, one per surrogate, and are joined here. With i
      // already on the first group's last byte, 14 D8 3D 14 DE 01 gives 0x10000 + (0x3D << 10) +
      // 0x201 = U+1F601.
      if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < n && p[i + 1] == 0x14) {
        uint32_t lo = (static_cast<uint32_t>(p[i + 2]) << 8) | p[i + 3];
        if (lo >= 0xDC00 && lo < 0xE000) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          i += 3;
        }
      }
      AppendUtf8(out, cp);
    } else if (b == 0x01 && i + 1 < n) {
      AppendUtf8(out, p[i + 1] >= 0x80 ? kCp850[p[i + 1] - 0x80] : p[i + 1]);  // group 1 named outright
      ++i;
    } else if (b >= 0x80) {
      AppendUtf8(out, kCp850[b - 0x80]);
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

// UTF-8 as label bytes: ASCII as it is, characters of code page 850 as
// their byte, the rest as Unicode groups (a character whose code holds a
// zero byte, which would end the label, becomes "?").
std::string EncodeText(const std::string& s, bool namedGroup = false)
{
  std::string out;
  // Writes one UTF-16 unit as a group, so U+6771 becomes 14 67 71. Readers stop a label at its
  // first zero byte, which is why U+0100, with a low byte of zero, cannot be written this way.
  auto unit = [&](uint32_t u) {
    if ((u >> 8) == 0 || (u & 0xFF) == 0) {
      out.push_back('?');
      return;
    }
    out.push_back('\x14');
    out.push_back(static_cast<char>(u >> 8));
    out.push_back(static_cast<char>(u & 0xFF));
  };
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // The lead byte gives the sequence length. A byte that cannot lead, or a sequence running past
    // the end of s, leaves n unused, keeps cp at U+FFFD and advances one byte, so the loop always
    // moves on.
    int n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = 0xFFFD;
    if (n && i + n <= s.size()) {
      cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
      for (int k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      i += n;
    } else {
      ++i;
    }
    int byte = -1;
    // Inverse of the table lookup in DecodeText: U+00FC stands at index 1 and becomes byte 0x81. A
    // result of -1 means the code page lacks the character.
    for (int k = 0; k < 128 && byte < 0; ++k)
      if (kCp850[k] == cp)
        byte = 0x80 + k;
    if (byte >= 0) {
      // The extra byte counts toward kMaxLabel, because the callers measure the encoded text.
      if (namedGroup)
        out.push_back('\x01');  // the release 3 form names the code page 850 group
      out.push_back(static_cast<char>(byte));
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 + (cp >> 10));
      unit(0xDC00 + (cp & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

// Files are little-endian; building the value from single bytes works on any host and for
// unaligned addresses.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
double F64(const uint8_t* p)
{
  // The bytes are gathered from the highest down into an integer, then its bits are copied into
  // the double, so the file's byte order is handled before the value is reinterpreted.
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i)
    u = (u << 8) | p[i];
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

// Serves the older layout alone: BuildLotus sends Wk3 and Wk4 to BuildRelease3 before asking for
// this limit.
int MaxRows(LotusKind kind) { return kind == LotusKind::Wks ? 2048 : 8192; }

}  // namespace

LotusKind KindOfExtension(const std::string& extension)
{
  std::string e;
  // The cast to unsigned char matters because tolower is undefined for negative values, which a
  // plain char above 127 can have.
  for (char c : extension)
    e += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (e == "wks")
    return LotusKind::Wks;
  if (e == "wrk")
    return LotusKind::Wrk;
  if (e == "wr1")
    return LotusKind::Wr1;
  if (e == "wk3")
    return LotusKind::Wk3;
  if (e == "wk4")
    return LotusKind::Wk4;
  return LotusKind::Wk1;
}

// Wk1 and Wr1 share 0x0406, so the version word cannot tell them apart and a .wr1 file is reported
// as Wk1 when read.
uint16_t VersionOf(LotusKind kind)
{
  switch (kind) {
    case LotusKind::Wks:
      return 0x0404;
    case LotusKind::Wrk:
      return 0x0405;
    case LotusKind::Wk3:
      return 0x1000;
    case LotusKind::Wk4:
      return 0x1002;
    default:
      return 0x0406;
  }
}

bool LooksLikeLotus(const uint8_t* data, size_t size)
{
  // Six bytes are the record's type and length plus the version word, the least that can be
  // judged. Both readers rely on this check when they take the version from offset 4.
  if (size < 6 || U16(data) != kBof)
    return false;
  uint16_t len = U16(data + 2), v = U16(data + 4);
  // The length of the first record has to agree with the version: exactly 2 for the older layout,
  // at least 6 for release 3. Version 0x1000 in a 2-byte record is therefore refused.
  if (len == 2)
    return v >= 0x0404 && v <= 0x0406;
  return len >= 6 && (v == 0x1000 || v == 0x1002 || v == 0x1003 || v == 0x1005);
}

namespace {

// 80-bit extended reals of the release 3 form.
double Extended(const uint8_t* p)
{
  uint64_t mant = 0;
  for (int i = 7; i >= 0; --i)
    mant = (mant << 8) | p[i];
  uint16_t se = U16(p + 8);
  int exponent = se & 0x7FFF;
  // The highest exponent marks infinities and NaNs; both come back as NAN, which the reader leaves
  // out of the sheet.
  if (exponent == 0x7FFF)
    return NAN;
  if (exponent == 0 && mant == 0)
    return (se & 0x8000) ? -0.0 : 0.0;
  // The mantissa is an integer whose top bit is the units digit, hence the further 63 beside the
  // bias of 16383. For 1.0 the mantissa is 2^63 and the exponent 16383, giving 2^63 * 2^-63. A
  // value beyond the range of double becomes infinite here.
  double v = std::ldexp(static_cast<double>(mant), exponent - 16383 - 63);
  return (se & 0x8000) ? -v : v;
}

void PutExtended(std::vector<uint8_t>& out, double d)
{
  uint64_t mant = 0;
  uint16_t se = std::signbit(d) ? 0x8000 : 0;
  if (d != 0) {
    int e = 0;
    double m = std::frexp(std::fabs(d), &e);  // 0.5 <= m < 1
    // Exact, since the 53 significant bits of a double fit into 64. For 2.5, frexp gives 0.625 and
    // e = 2, so the mantissa is 0xA000000000000000 and the stored exponent 16384, the inverse of
    // Extended.
    mant = static_cast<uint64_t>(std::ldexp(m, 64));
    se |= static_cast<uint16_t>(e - 1 + 16383);
  }
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<uint8_t>(mant >> (8 * i)));
  out.push_back(static_cast<uint8_t>(se & 0xFF));
  out.push_back(static_cast<uint8_t>(se >> 8));
}

// A small number: a 15-bit integer, or an 11-bit one with a factor.
double SmallNumber(int16_t v)
{
  static const double factors[16] = {5000,        500,          0.05,          0.005,         0.0005,
                                     0.00005,     0.0625,       0.015625,      0.0078125,     0.00390625,
                                     0.001953125, 0.0009765625, 0.00048828125, 0.000244140625, 0.0001220703125,
                                     0.00006103515625};
  // A clear low bit means the upper 15 bits are the integer itself, sign included: 0x0054 is 42
  // and 0xFFF8 is -4.
  if ((v & 1) == 0)
    return v >> 1;
  // With the low bit set, bits 1-4 choose the factor and the upper 11 bits are the signed
  // multiplier. 0x0065 has index 2 and multiplier 3, giving 0.05 * 3 = 0.15.
  return factors[(v >> 1) & 0x0F] * (v >> 5);
}

// Hands each record before the end record to fn(type, data, length), which
// answers false (with error set) to give up; false with a message for a
// file cut short.
template <class Fn>
bool WalkRecords(const uint8_t* data, size_t size, size_t pos, std::string& error, Fn fn)
{
  // Leaving this loop other than through a return means no end record was reached, which counts as
  // a cut file even if every record so far was whole.
  while (pos + 4 <= size) {
    uint16_t type = U16(data + pos), len = U16(data + pos + 2);
    pos += 4;
    // Checked before fn sees the record, so a callback may read len bytes from d without looking
    // at the file size.
    if (pos + len > size)
      break;
    const uint8_t* d = data + pos;
    pos += len;
    // Bytes after the end record are ignored.
    if (type == kEof)
      return true;
    if (!fn(type, d, len))
      return false;
  }
  error = "The Lotus worksheet is cut short.";
  return false;
}

// Cell records of the release 3 layout. Each begins with a 16-bit row, a sheet byte and a column
// byte, and carries no format byte.
constexpr uint16_t kLabel3 = 0x0016, kNumber3 = 0x0017, kSmall3 = 0x0018, kFormula3 = 0x0019;

// Collects the sheets locally and moves them into book at the very end, so a failure halfway
// leaves the caller's workbook as it was.
bool ReadRelease3(const uint8_t* data, size_t size, uint16_t version, wkstable::Workbook& book, std::string& error,
                  LotusKind* kind)
{
  std::vector<wkstable::Sheet> sheets;
  size_t pos = 0;
  bool read = WalkRecords(data, size, pos, error, [&](uint16_t type, const uint8_t* d, uint16_t len) {
    if (type != kLabel3 && type != kNumber3 && type != kSmall3 && type != kFormula3)
      return true;
    // Four address bytes plus the least content: one byte for a label, two for a small number, ten
    // for an extended real. A formula may be longer; what follows its result is not read.
    size_t need = type == kLabel3 ? 5 : type == kSmall3 ? 6 : 14;
    if (len < need) {
      error = "A cell of the Lotus worksheet is damaged.";
      return false;
    }
    int row = U16(d), sheet = d[2], col = d[3];
    Cell cell;
    if (type == kLabel3) {
      size_t n = len - 4, end = 0;
      const uint8_t* t = d + 4;
      while (end < n && t[end])
        ++end;
      // strchr also finds the terminating zero of its list, so an empty label must be ruled out by
      // end > 0 first. A label without one of these prefixes keeps its first character.
      size_t start = end > 0 && std::strchr("'\"^\\|", t[0]) ? 1 : 0;
      std::string text = DecodeText(t + start, end - start);
      if (text.empty())
        return true;
      cell = Cell::Txt(std::move(text));
    } else {
      double v = type == kSmall3 ? SmallNumber(static_cast<int16_t>(U16(d + 4))) : Extended(d + 4);
      if (!std::isfinite(v))
        return true;
      cell = Cell::Num(v);
    }
    // A sheet exists as soon as a cell names it, and lower ones not seen yet are added empty so
    // that the index stays the sheet number. Names run like column letters: 0 is A, 25 is Z, 26 is
    // AA and 255 is IV.
    if (static_cast<size_t>(sheet) >= sheets.size()) {
      while (sheets.size() <= static_cast<size_t>(sheet)) {
        sheets.emplace_back();
        size_t i = sheets.size() - 1;
        sheets.back().name = i < 26 ? std::string(1, static_cast<char>('A' + i))
                                    : std::string(1, static_cast<char>('A' + i / 26 - 1)) +
                                          static_cast<char>('A' + i % 26);
      }
    }
    if (!sheets[sheet].Set(row, col, std::move(cell))) {
      error = "A cell of the Lotus worksheet lies outside the sheet.";
      return false;
    }
    return true;
  });
  if (!read)
    return false;
  // A file without cells still yields one sheet, so a caller may use sheets[0] after success.
  if (sheets.empty()) {
    sheets.emplace_back();
    sheets.back().name = "A";
  }
  // The versions 0x1002, 0x1003 and 0x1005 are all reported as Wk4.
  if (kind)
    *kind = version == 0x1000 ? LotusKind::Wk3 : LotusKind::Wk4;
  book.sheets = std::move(sheets);
  return true;
}

bool BuildRelease3(const wkstable::Workbook& book, LotusKind kind, std::vector<uint8_t>& out, std::string& error)
{
  // The sheet number is stored in one byte, 0 to 255.
  if (book.sheets.size() > 256) {
    error = "A Lotus worksheet holds at most 256 sheets.";
    return false;
  }
  // The first record holds one last cell for the whole file, so the largest extent over all sheets
  // is needed before anything is written.
  int rows = 0, cols = 0;
  for (const auto& s : book.sheets) {
    if (s.RowCount() > 8192 || s.ColumnCount() > 256) {
      error = "The sheet has more rows or columns than a Lotus worksheet holds (8192 by 256).";
      return false;
    }
    rows = std::max(rows, s.RowCount());
    cols = std::max(cols, s.ColumnCount());
  }
  out.clear();
  auto u16 = [&](unsigned v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto head = [&](unsigned type, size_t len) {
    u16(type);
    u16(static_cast<unsigned>(len));
  };
  // A workbook without sheets is written like one empty sheet; nSheets - 1 would wrap around
  // otherwise.
  size_t nSheets = book.sheets.empty() ? 1 : book.sheets.size();
  head(kBof, 26);
  u16(VersionOf(kind));
  u16(0);
  u16(0);  // first cell: row, sheet, column
  out.push_back(0);
  out.push_back(0);
  u16(rows ? rows - 1 : 0);  // last cell
  out.push_back(static_cast<uint8_t>(nSheets - 1));
  out.push_back(static_cast<uint8_t>(cols ? cols - 1 : 0));
  // Fills the first record with zeros up to the 26 bytes its head announced; the 4 are the head
  // itself. WalkRecords would lose its place if the two disagreed.
  while (out.size() < 4 + 26)
    out.push_back(0);
  for (size_t si = 0; si < book.sheets.size(); ++si) {
    const auto& s = book.sheets[si];
    for (int r = 0; r < s.RowCount(); ++r) {
      const auto& row = s.Row(r);
      for (size_t c = 0; c < row.size(); ++c) {
        const Cell& cell = row[c];
        // Empty cells and empty texts get no record and read back as empty cells.
        if (cell.kind == CellKind::Empty || (cell.kind == CellKind::Text && cell.text.empty()))
          continue;
        if (cell.kind == CellKind::Text) {
          std::string t = EncodeText(cell.text, true);
          if (t.size() > kMaxLabel) {
            error = "A text of more than 240 bytes does not fit a Lotus worksheet cell.";
            return false;
          }
          // Address, prefix, text and closing zero. The text is encoded beforehand because the
          // length comes first in the file.
          head(kLabel3, 4 + 1 + t.size() + 1);
          u16(static_cast<unsigned>(r));
          out.push_back(static_cast<uint8_t>(si));
          out.push_back(static_cast<uint8_t>(c));
          out.push_back('\'');
          out.insert(out.end(), t.begin(), t.end());
          out.push_back(0);
        } else {
          // Dates take this branch too and, with no format byte in the record, read back as plain
          // numbers.
          head(kNumber3, 14);
          u16(static_cast<unsigned>(r));
          out.push_back(static_cast<uint8_t>(si));
          out.push_back(static_cast<uint8_t>(c));
          PutExtended(out, cell.number);
        }
      }
    }
  }
  head(kEof, 0);
  return true;
}

}  // namespace

bool ReadLotusBytes(const uint8_t* data, size_t size, wkstable::Workbook& book, std::string& error, LotusKind* kind)
{
  error.clear();
  if (!LooksLikeLotus(data, size)) {
    error = "The file is not a Lotus worksheet.";
    return false;
  }
  const uint16_t version = U16(data + 4);
  if (version >= 0x1000)
    return ReadRelease3(data, size, version, book, error, kind);
  wkstable::Sheet sheet;
  sheet.name = "Sheet1";
  // Skips the first record, 4 bytes of head and 2 of version, whose length LooksLikeLotus has
  // already checked.
  size_t pos = 6;
  int lastRow = -1, lastCol = -1;  // of the last formula, for its text result
  bool read = WalkRecords(data, size, pos, error, [&](uint16_t type, const uint8_t* d, uint16_t len) {
    bool cellRecord = type == kBlank || type == kInteger || type == kNumber || type == kLabel ||
                      type == kFormula || type == kString;
    if (!cellRecord)
      return true;
    if (len < 5) {
      error = "A cell of the Lotus worksheet is damaged.";
      return false;
    }
    uint8_t format = d[0];
    // Column before row here, the reverse of the release 3 layout. The column is a full 16-bit
    // word, so it needs the range check below.
    int col = U16(d + 1), row = U16(d + 3);
    if (col >= 256) {
      error = "A cell of the Lotus worksheet lies outside the sheet.";
      return false;
    }
    Cell cell;
    switch (type) {
      case kBlank:
        return true;
      case kInteger:
        if (len < 7) {
          error = "A cell of the Lotus worksheet is damaged.";
          return false;
        }
        cell = Cell::Num(static_cast<int16_t>(U16(d + 5)));
        break;
      case kNumber:
      case kFormula:
        if (len < 13) {
          error = "A cell of the Lotus worksheet is damaged.";
          return false;
        }
        // The same eight bytes become a date or a number by the format byte alone. For a formula,
        // the bytes after its result are ignored.
        cell = IsDateFormat(format) ? Cell::Dat(F64(d + 5)) : Cell::Num(F64(d + 5));
        if (!std::isfinite(cell.number))
          return true;  // error and not-available results
        lastRow = row;
        lastCol = col;
        break;
      case kLabel:
      case kString: {
        size_t n = len - 5;
        const uint8_t* t = d + 5;
        size_t end = 0;
        while (end < n && t[end])
          ++end;
        size_t start = 0;
        if (type == kLabel && end > 0 && std::strchr("'\"^\\|", t[0]))
          start = 1;  // the alignment prefix
        std::string text = DecodeText(t + start, end - start);
        // A formula with a text result comes as two records: its number first, then the string for
        // the same cell. The text replaces the number only if the address matches the one
        // remembered.
        if (type == kString && (row != lastRow || col != lastCol))
          return true;  // a text result without its formula
        if (text.empty()) {
          // An empty text result must still clear the number that the formula record has just
          // stored.
          if (type == kString)
            sheet.Set(row, col, Cell());
          return true;
        }
        cell = Cell::Txt(std::move(text));
        break;
      }
    }
    if (!sheet.Set(row, col, std::move(cell))) {
      error = "A cell of the Lotus worksheet lies outside the sheet.";
      return false;
    }
    return true;
  });
  if (!read)
    return false;
  if (kind)
    *kind = version == 0x0404 ? LotusKind::Wks : version == 0x0405 ? LotusKind::Wrk : LotusKind::Wk1;
  book.sheets.clear();
  book.sheets.push_back(std::move(sheet));
  return true;
}

bool ReadLotus(const std::string& path, wkstable::Workbook& book, std::string& error, LotusKind* kind)
{
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "The file cannot be opened.";
    return false;
  }
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0);
  // a file of 8 192 rows by 256 columns of labels is well below this
  if (size < 0 || size > (std::streamoff(1) << 31)) {
    error = "The file is too large for a Lotus worksheet.";
    return false;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  // An empty file skips the read and is then refused by LooksLikeLotus with its own message.
  if (size && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    error = "The file cannot be read.";
    return false;
  }
  try {
    return ReadLotusBytes(bytes.data(), bytes.size(), book, error, kind);
  } catch (const std::bad_alloc&) {
    error = "Out of memory.";
    return false;
  }
}

// Builds the single-sheet layout; for Wk3 and Wk4 the sheet is copied into a workbook of one and
// passed on. On failure out may hold a partial file, so its content counts only when true is
// returned.
bool BuildLotus(const wkstable::Sheet& sheet, LotusKind kind, std::vector<uint8_t>& out, std::string& error)
{
  if (kind == LotusKind::Wk3 || kind == LotusKind::Wk4) {
    wkstable::Workbook one;
    one.sheets.push_back(sheet);
    return BuildRelease3(one, kind, out, error);
  }
  if (sheet.RowCount() > MaxRows(kind) || sheet.ColumnCount() > 256) {
    error = "The sheet has more rows or columns than a Lotus worksheet of this kind holds (" +
            std::to_string(MaxRows(kind)) + " by 256).";
    return false;
  }
  out.clear();
  auto u16 = [&](unsigned v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto head = [&](unsigned type, unsigned len) {
    u16(type);
    u16(len);
  };
  head(kBof, 2);
  u16(VersionOf(kind));
  // The used range: first column and row, then last column and row. An empty sheet gives zeros
  // throughout.
  head(kRange, 8);
  u16(0);
  u16(0);
  u16(sheet.ColumnCount() ? sheet.ColumnCount() - 1 : 0);
  u16(sheet.RowCount() ? sheet.RowCount() - 1 : 0);
  for (int r = 0; r < sheet.RowCount(); ++r) {
    const auto& row = sheet.Row(r);
    for (size_t c = 0; c < row.size(); ++c) {
      const Cell& cell = row[c];
      if (cell.kind == CellKind::Empty || (cell.kind == CellKind::Text && cell.text.empty()))
        continue;
      if (cell.kind == CellKind::Text) {
        std::string t = EncodeText(cell.text);
        if (t.size() > kMaxLabel) {
          error = "A text of more than 240 bytes does not fit a Lotus worksheet cell.";
          return false;
        }
        head(kLabel, static_cast<unsigned>(5 + 1 + t.size() + 1));
        out.push_back(kFormatGeneral);
        u16(static_cast<unsigned>(c));
        u16(static_cast<unsigned>(r));
        out.push_back('\'');
        out.insert(out.end(), t.begin(), t.end());
        out.push_back(0);
        continue;
      }
      head(kNumber, 13);
      // The format byte is what makes a date survive the round trip, as IsDateFormat accepts both
      // date codes. 36526 is whole and gets 0x79; 36526.5 has a time of day and gets 0x77.
      out.push_back(cell.kind == CellKind::Number            ? kFormatGeneral
                    : cell.number == std::floor(cell.number) ? kFormatDate
                                                             : kFormatDateTime);
      u16(static_cast<unsigned>(c));
      u16(static_cast<unsigned>(r));
      uint64_t u;
      std::memcpy(&u, &cell.number, 8);
      for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(u >> (8 * i)));
    }
  }
  head(kEof, 0);
  return true;
}

bool WriteLotus(const std::string& path, const wkstable::Workbook& book, LotusKind kind, std::string& error)
{
  error.clear();
  std::vector<uint8_t> bytes;
  wkstable::Sheet empty;
  // The || binds tighter than the ?:, so the kind selects the builder. The older kinds write
  // sheets[0] and drop further sheets. A failed build returns before path is touched, which keeps
  // an existing file.
  if (kind == LotusKind::Wk3 || kind == LotusKind::Wk4 ? !BuildRelease3(book, kind, bytes, error)
                                                        : !BuildLotus(book.sheets.empty() ? empty : book.sheets[0], kind, bytes, error))
    return false;
  return wkstable::WriteFileBytes(path, bytes, error);
}

}  // namespace wkcodec
