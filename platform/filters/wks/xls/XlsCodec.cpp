/*
 * Reads .xls workbooks through FreeXL and writes them directly as BIFF5 or BIFF8 records inside a
 * compound file. A read loads the file into memory, walks the container and then the records of
 * its workbook stream, and hands the path to FreeXL only when both walks succeed, since FreeXL
 * relies on the lengths it finds. A write goes the other way: the book becomes one stream of
 * records, the stream is wrapped in sectors, and the finished bytes go to disk. Text is UTF-8 in
 * the worksheet table and UTF-16 or code page 1252 in the records. Failures answer false with a
 * message in error.
 */
#include "xls/XlsCodec.h"

#include <freexl.h>

#include "vkwks/WksDates.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unordered_map>

namespace xlscodec {
namespace {

using wkstable::Cell;
using wkstable::CellKind;

// ---- reading ------------------------------------------------------------

double DateNumber(int y, int m, int d) { return vkwks::DateToNumber(y, m, d); }

// FreeXL's texts of dates ("YYYY-MM-DD"), date-times ("YYYY-MM-DD HH:MM:SS")
// and times ("HH:MM:SS") as date numbers.
bool ParseFreexlDate(int type, const char* text, double* value)
{
  // The time parts stay 0 when the text holds only a date, so the sum below then adds no fraction.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (type == FREEXL_CELL_TIME) {
    // A time alone becomes the bare fraction of a day: "12:00:00" gives 43200 / 86400 = 0.5.
    if (std::sscanf(text, "%d:%d:%d", &h, &mi, &s) != 3)
      return false;
    *value = (h * 3600.0 + mi * 60 + s) / 86400.0;
    return true;
  }
  int n = std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  // sscanf answers how many numbers it matched: 3 for a plain date, 6 with a time. "2024-05-01
  // 18:00:00" gives the number of the day plus 0.75.
  if (n < 3 || mo < 1 || mo > 12 || d < 1 || d > 31)
    return false;
  *value = DateNumber(y, mo, d) + (h * 3600.0 + mi * 60 + s) / 86400.0;
  return true;
}

// Passed to FreexlMessage beside FreeXL's own codes. Those are 0 or negative, so 1 cannot meet one
// of them.
constexpr int kProtected = 1;

// A code without a case of its own ends in the damaged-file text. ReadXls relies on that when it
// passes FREEXL_ILLEGAL_CELL_ROW_COL for a sheet or cell that FreeXL refuses.
const char* FreexlMessage(int rc)
{
  switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
      return "The file cannot be opened.";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "Out of memory.";
    case kProtected:
      return "The workbook is protected by a password.";
    default:
      return "The file is not a readable workbook (.xls), or it is damaged.";
  }
}

// ---- writing ------------------------------------------------------------

class Bytes {
 public:
  // The bytes built so far. Numbers are appended low byte first by shifting, so the integer layout
  // does not depend on the byte order of the machine.
  std::vector<uint8_t> b;
  void U8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
  void U16(unsigned v)
  {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v)
  {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F64(double d)
  {
    // memcpy takes the bit pattern of the double without breaking the aliasing rules; the low half
    // goes out first, as the file wants it.
    uint64_t u;
    std::memcpy(&u, &d, 8);
    U32(static_cast<uint32_t>(u));
    U32(static_cast<uint32_t>(u >> 32));
  }
  void Raw(const void* p, size_t n) { b.insert(b.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
  // Overwrites four bytes that are already there and never grows the buffer: at + 4 must not pass
  // Size(). It fills in positions that were unknown when their record was written.
  void Put32(size_t at, uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  size_t Size() const { return b.size(); }
};

// Sst splits the shared texts at this length, and CheckRecords refuses a longer record on reading.
// The four bytes of type and length are not counted in it.
constexpr size_t kMaxRecordData = 8224;  // the most data bytes of a BIFF8 record

// The length goes out as 16 bits and is not tested here, so data must stay within kMaxRecordData.
// Empty data gives a bare four-byte record, as the end-of-part records need.
void Record(Bytes& out, unsigned type, const Bytes& data)
{
  out.U16(type);
  out.U16(static_cast<unsigned>(data.Size()));
  out.Raw(data.b.data(), data.Size());
}

// A BIFF8 string of UTF-16 units (flag 1), with a 16-bit or 8-bit count.
void Unicode(Bytes& d, const std::u16string& s, bool shortCount)
{
  // An 8-bit count wraps above 255. The callers that ask for it pass a font name or a sheet name
  // already held to 31 units.
  if (shortCount)
    d.U8(static_cast<unsigned>(s.size()));
  else
    d.U16(static_cast<unsigned>(s.size()));
  d.U8(1);
  for (char16_t ch : s)
    d.U16(ch);
}

// Holds nothing but the version; each method appends finished records to out. The order of the
// calls is therefore the order in the file, and it matters: XF and font numbers come from their
// position.
struct Writer {
  BiffVersion version;
  bool b8() const { return version == BiffVersion::Biff8; }
  // XF indexes of the cells
  static constexpr unsigned kGeneralXf = 15, kDateXf = 16, kDateTimeXf = 17;

  // Opens a part of the stream: kind 0x0005 for the workbook globals, 0x0010 for a worksheet.
  // BIFF8 carries eight more bytes than BIFF5.
  void Bof(Bytes& out, unsigned kind)
  {
    Bytes d;
    d.U16(b8() ? 0x0600 : 0x0500);
    d.U16(kind);
    d.U16(0x0DBB);
    d.U16(0x07CC);
    if (b8()) {
      d.U32(0);
      d.U32(6);
    }
    Record(out, 0x0809, d);
  }
  void Globals(Bytes& out)
  {
    Bof(out, 0x0005);
    Bytes cp;
    // 1200 is UTF-16 and 1252 the Windows Latin code page. It must agree with how texts are
    // written: Unicode for BIFF8, Cp1252 for BIFF5.
    cp.U16(b8() ? 1200 : 1252);
    Record(out, 0x0042, cp);
    Bytes w1;  // WINDOW1
    for (unsigned v : {0u, 0u, 0x4000u, 0x2000u, 0x0038u, 0u, 0u, 1u, 0x0258u})
      w1.U16(v);
    Record(out, 0x003D, w1);
    Bytes dm;
    dm.U16(0);
    Record(out, 0x0022, dm);  // DATEMODE: 1900
    for (int i = 0; i < 5; ++i) {  // FONT (index 4 is never used)
      Bytes f;
      // The height is in twentieths of a point, so 200 is 10 points; 400 further down is the
      // normal weight.
      f.U16(200);
      f.U16(0);
      f.U16(0x7FFF);
      f.U16(400);
      f.U16(0);
      f.U8(0);
      f.U8(0);
      f.U8(0);
      f.U8(0);
      if (b8())
        Unicode(f, u"Arial", true);
      else {
        f.U8(5);
        f.Raw("Arial", 5);
      }
      Record(out, 0x0031, f);
    }
    // Numbers from 164 up belong to formats defined in the file, the lower ones are built in. The
    // two date XFs below refer to these numbers.
    Format(out, 164, "yyyy\\-mm\\-dd");
    Format(out, 165, "yyyy\\-mm\\-dd\\ hh:mm:ss");
    for (unsigned i = 0; i < 15; ++i)
      Xf(out, i == 0 ? 0 : 1, 0, true);
    // XFs are numbered in the order written. The fifteen style XFs above take 0 to 14, so these
    // three become 15, 16 and 17, the values of kGeneralXf, kDateXf and kDateTimeXf. One more or
    // one less above would give the cells the wrong format.
    Xf(out, 0, 0, false);
    Xf(out, 0, 164, false);
    Xf(out, 0, 165, false);
    Bytes st;  // STYLE "Normal"
    // The top bit marks a built-in style and the low bits name its XF, here 0; the next byte 0 is
    // the built-in number of "Normal".
    st.U16(0x8000);
    st.U8(0);
    st.U8(0xFF);
    Record(out, 0x0293, st);
  }
  void Format(Bytes& out, unsigned index, const char* code)
  {
    Bytes f;
    f.U16(index);
    if (b8()) {
      // Each char is widened to one UTF-16 unit, which is right only for ASCII codes such as the
      // two used here.
      std::u16string s(code, code + std::strlen(code));
      Unicode(f, s, false);
    } else {
      f.U8(static_cast<unsigned>(std::strlen(code)));
      f.Raw(code, std::strlen(code));
    }
    Record(out, 0x041E, f);
  }
  void Xf(Bytes& out, unsigned font, unsigned format, bool style)
  {
    Bytes x;
    x.U16(font);
    x.U16(format);
    // The low bits hold locked (1) and style (4), the upper twelve the parent. A style has no
    // parent, hence 0xFFF; a cell XF names style XF 0 as its parent.
    x.U16(style ? 0xFFF5 : 0x0001);
    if (b8()) {
      x.U8(0x20);
      x.U8(0);
      x.U8(0);
      // The 0x04 bit says that the number format is the XF's own and not the parent's. A date XF
      // needs it, the general one does not.
      x.U8(style ? 0xF4 : (format ? 0x04 : 0));
      x.U32(0);
      x.U32(0);
      x.U16(0x20C0);
    } else {
      x.U8(0x20);
      x.U8(style ? 0xF4 : (format ? 0x04 : 0));
      x.U32(0x000020C0);
      x.U32(0);
      x.U16(0);
    }
    Record(out, 0x00E0, x);
  }
  // SST and its CONTINUE records; texts are never split in their heading.
  void Sst(Bytes& out, const std::vector<std::u16string>& strings, uint32_t total)
  {
    Bytes rec;
    // total counts the cells that show a text, strings.size() the different texts. Both stand only
    // in the first record, because flush empties the buffer.
    rec.U32(total);
    rec.U32(static_cast<uint32_t>(strings.size()));
    unsigned type = 0x00FC;
    // The first record written is the SST; each later one is a CONTINUE record, so the type
    // changes after the first flush.
    auto flush = [&] {
      Record(out, type, rec);
      rec.b.clear();
      type = 0x003C;
    };
    for (const auto& s : strings) {
      // Asks room for the three-byte heading and one unit. With 8219 bytes filled the sum is 8224
      // and both just fit; with 8220 the text starts in a new record.
      if (rec.Size() + 3 + 2 > kMaxRecordData)
        flush();
      rec.U16(static_cast<unsigned>(s.size()));
      rec.U8(1);
      size_t i = 0;
      while (i < s.size()) {
        // Texts break only between units, never inside one. A continued record starts with the
        // option byte and so holds at most 4111 units: 1 + 2 * 4111 = 8223 bytes.
        if (rec.Size() + 2 > kMaxRecordData) {
          flush();
          rec.U8(1);  // a text continued: its option byte again
        }
        rec.U16(s[i++]);
      }
    }
    // Runs even without texts, so a BIFF8 book of numbers still gets an SST record with both
    // counts 0.
    flush();
  }
  void Boundsheet(Bytes& out, const std::string& name, std::vector<size_t>& offsets)
  {
    Bytes d;
    // Placeholder for the stream position of the sheet's BOF record, which is not known until the
    // sheet is written.
    d.U32(0);
    d.U8(0);
    d.U8(0);
    if (b8()) {
      std::u16string n = Utf16(name);
      Unicode(d, n, true);
    } else {
      std::string n = Cp1252(name);
      d.U8(static_cast<unsigned>(n.size()));
      d.Raw(n.data(), n.size());
    }
    // The record is not appended yet: its four-byte header comes first, so the placeholder will
    // lie at the present size plus 4. BuildWorkbookStream patches it with Put32.
    offsets.push_back(out.Size() + 4);
    Record(out, 0x0085, d);
  }
};

// A valid sheet name: 1 to 31 characters, none of []:*?/\ , each once.
std::string SheetName(const std::string& wanted, int index, std::vector<std::string>& used)
{
  std::u16string u = Utf16(wanted);
  // The length counts UTF-16 units, so a character beyond U+FFFF takes two of the 31.
  bool ok = !u.empty() && u.size() <= 31 && wanted.find_first_of("[]:*?/\\") == std::string::npos;
  for (auto& n : used)
    if (n == wanted)
      ok = false;
  // An unusable name is replaced by one made from the position: the sheet with index 2 becomes
  // "Sheet3".
  std::string name = ok ? wanted : "Sheet" + std::to_string(index + 1);
  used.push_back(name);
  return name;
}

}  // namespace

// Never fails: a malformed sequence gives U+FFFD and the decoder moves on by one byte, so it finds
// the next good character again.
std::u16string Utf16(const std::string& s)
{
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    // The lead byte tells the length of the sequence. 0 means it cannot start one, as with a stray
    // continuation byte.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      ++i;
    } else {
      // The lead keeps its payload bits and each following byte adds six. E2 82 AC gives 2, then
      // 0x82, then 0x20AC.
      cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
      bool good = true;
      for (int k = 1; k < n; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
          good = false;
        cp = (cp << 6) | (cc & 0x3F);
      }
      // Surrogates encoded as UTF-8 are refused too; let through, they would leave unpaired halves
      // in the output.
      if (!good || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
        cp = 0xFFFD;
        ++i;
      } else {
        i += n;
      }
    }
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and
      // 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Cp1252(const std::string& utf8)
{
  // Entry i is the character of byte 0x80 + i; 0 marks a byte without a character and is skipped
  // in the search.
  static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  for (char16_t ch : Utf16(utf8)) {
    // These code points have the same value in the code page and need no table.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) {
      out.push_back(static_cast<char>(ch));
      continue;
    }
    char mapped = '?';
    for (int i = 0; i < 32; ++i)
      if (high[i] && high[i] == ch)
        mapped = static_cast<char>(0x80 + i);
    if (ch >= 0xDC00 && ch < 0xE000)
      continue;  // the second half of a pair already gave "?"
    out.push_back(mapped);
  }
  return out;
}

// Works in passes: the size limits, then the numbering of shared texts (BIFF8), then the globals,
// then each sheet. stream is assigned only at the end, so on failure the caller's vector stays as
// it was.
bool BuildWorkbookStream(const wkstable::Workbook& book, BiffVersion version, std::vector<uint8_t>& stream,
                         std::string& error)
{
  Writer w{version};
  const bool b8 = version == BiffVersion::Biff8;
  const int maxRows = b8 ? 65536 : 16384, maxCols = 256;
  // A book without sheets is written as one with a single empty sheet. The vector must live as
  // long as the reference below, which may be bound to it.
  const std::vector<wkstable::Sheet> one(1);
  const auto& sheets = book.sheets.empty() ? one : book.sheets;
  for (const auto& s : sheets) {
    if (s.RowCount() > maxRows || s.ColumnCount() > maxCols) {
      error = "The sheet \"" + s.name + "\" has more rows or columns than an .xls workbook holds.";
      return false;
    }
  }
  // the shared texts (BIFF8)
  std::vector<std::u16string> strings;
  // Number of the shared text by sheet, row and column. Cells without text keep 0, which is also a
  // real number, so the writing loop may look only at cells that passed the same test for
  // non-empty text.
  std::vector<std::vector<std::vector<uint32_t>>> index(sheets.size());
  uint32_t total = 0;
  if (b8) {
    std::unordered_map<std::string, uint32_t> seen;
    for (size_t si = 0; si < sheets.size(); ++si) {
      const auto& s = sheets[si];
      index[si].resize(s.RowCount());
      for (int r = 0; r < s.RowCount(); ++r) {
        const auto& row = s.Row(r);
        index[si][r].assign(row.size(), 0);
        for (size_t c = 0; c < row.size(); ++c) {
          if (row[c].kind != CellKind::Text || row[c].text.empty())
            continue;
          std::u16string u = Utf16(row[c].text);
          // Counts units, not UTF-8 bytes. The limit also keeps the 16-bit count in Sst from
          // wrapping.
          if (u.size() > 32767) {
            error = "A text of more than 32 767 characters does not fit an .xls cell.";
            return false;
          }
          // Equal texts share one entry, and a new one takes the next number. Cells "a", "b", "a"
          // get 0, 1, 0, with two strings and a total of 3.
          auto [it, added] = seen.emplace(row[c].text, static_cast<uint32_t>(strings.size()));
          if (added)
            strings.push_back(std::move(u));
          index[si][r][c] = it->second;
          ++total;
        }
      }
    }
  }
  Bytes out;
  w.Globals(out);
  std::vector<size_t> offsets;
  std::vector<std::string> used;
  // The sheet list stands in the globals, ahead of the sheets themselves; offsets remembers where
  // each position has to be filled in later.
  for (size_t si = 0; si < sheets.size(); ++si)
    w.Boundsheet(out, SheetName(sheets[si].name, static_cast<int>(si), used), offsets);
  if (b8)
    w.Sst(out, strings, total);
  Record(out, 0x000A, Bytes());
  for (size_t si = 0; si < sheets.size(); ++si) {
    const auto& s = sheets[si];
    // The stream now ends exactly where this sheet's BOF record will start, so its size is the
    // position the sheet list needs. This must come before Bof.
    out.Put32(offsets[si], static_cast<uint32_t>(out.Size()));
    w.Bof(out, 0x0010);
    Bytes dim;
    if (b8) {
      // First row, then last row plus one. BIFF8 takes 32 bits because a full sheet of 65536 rows
      // would wrap to 0 in 16; the 16384 rows of BIFF5 fit.
      dim.U32(0);
      dim.U32(static_cast<uint32_t>(s.RowCount()));
    } else {
      dim.U16(0);
      dim.U16(static_cast<unsigned>(s.RowCount()));
    }
    dim.U16(0);
    dim.U16(static_cast<unsigned>(s.ColumnCount()));
    dim.U16(0);
    Record(out, 0x0200, dim);
    Bytes w2;  // WINDOW2
    w2.U16(0x06B6);
    w2.U16(0);
    w2.U16(0);
    if (b8) {
      w2.U16(0x40);
      w2.U16(0);
      w2.U16(0);
      w2.U16(0);
      w2.U32(0);
    } else {
      w2.U32(0);
    }
    Record(out, 0x023E, w2);
    for (int r = 0; r < s.RowCount(); ++r) {
      const auto& row = s.Row(r);
      for (size_t c = 0; c < row.size(); ++c) {
        const Cell& cell = row[c];
        Bytes d;
        d.U16(static_cast<unsigned>(r));
        d.U16(static_cast<unsigned>(c));
        switch (cell.kind) {
          case CellKind::Empty:
            // Leaves the switch and goes on with the next column, so the position already put into
            // d is dropped and no record is written.
            continue;
          case CellKind::Number:
          case CellKind::Date:
            // The format is chosen by the fraction: 45000 shows as a plain date, 45000.5 with its
            // time. A time alone, such as 0.5, also gets the date-time format.
            d.U16(cell.kind == CellKind::Number              ? Writer::kGeneralXf
                  : cell.number == std::floor(cell.number) ? Writer::kDateXf
                                                             : Writer::kDateTimeXf);
            d.F64(cell.number);
            Record(out, 0x0203, d);
            break;
          case CellKind::Text:
            if (cell.text.empty())
              continue;
            d.U16(Writer::kGeneralXf);
            if (b8) {
              d.U32(index[si][r][c]);
              Record(out, 0x00FD, d);
            } else {
              std::string t = Cp1252(cell.text);
              // Tested after the conversion, because the limit counts bytes of the code page: an
              // accented letter takes two bytes in UTF-8 but one here.
              if (t.size() > 255) {
                error = "A text of more than 255 characters does not fit a BIFF5 workbook cell.";
                return false;
              }
              d.U16(static_cast<unsigned>(t.size()));
              d.Raw(t.data(), t.size());
              Record(out, 0x0204, d);
            }
            break;
        }
      }
    }
    Record(out, 0x000A, Bytes());
  }
  stream = std::move(out.b);
  return true;
}

// Lays the file out in 512-byte units: header, stream from sector 0, one directory sector, the
// allocation table (FAT), and the list of further table sectors (DIFAT) if one is needed.
std::vector<uint8_t> BuildCompoundFile(const std::string& streamName, std::vector<uint8_t> stream)
{
  constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFat = 0xFFFFFFFD, kDifat = 0xFFFFFFFC;
  // streams below 4 096 bytes would go to the mini stream: pad instead
  if (stream.size() < 4096)
    stream.resize(4096, 0);
  // Taken after the padding to 4096 but before the rounding to whole sectors. The zeros of the
  // first padding thus belong to the stream; CheckRecords passes over them as records of type 0
  // and length 0.
  const uint32_t size = static_cast<uint32_t>(stream.size());
  // 5000 bytes become 5120, ten sectors; the directory still gives 5000.
  stream.resize((stream.size() + 511) / 512 * 512, 0);
  const uint32_t n = static_cast<uint32_t>(stream.size() / 512);
  uint32_t fat = 1, difat = 0;
  for (;;) {
    // The table also has to list its own sectors and those of the DIFAT, so its size depends on
    // itself and is recomputed until it settles. With 127 stream sectors, one table sector gives a
    // total of 129, which needs two; two give 130, which still fits.
    uint32_t total = n + 1 + fat + difat;
    uint32_t f = (total + 127) / 128;
    // The header has room for 109 table sectors. Each DIFAT sector holds 127 more and a link, so
    // 110 table sectors need one.
    uint32_t d = f > 109 ? (f - 109 + 126) / 127 : 0;
    if (f == fat && d == difat)
      break;
    fat = f;
    difat = d;
  }
  const uint32_t dirSector = n, fatStart = n + 1, difatStart = n + 1 + fat;
  Bytes out;
  // header
  const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  out.Raw(sig, 8);
  for (int i = 0; i < 16; ++i)
    out.U8(0);
  // Minor and major version, the byte-order mark, then sector sizes as powers of two: 9 for 512
  // bytes, 6 for the 64-byte mini sectors.
  out.U16(0x003E);
  out.U16(3);
  out.U16(0xFFFE);
  out.U16(9);
  out.U16(6);
  for (int i = 0; i < 6; ++i)
    out.U8(0);
  out.U32(0);
  out.U32(fat);
  out.U32(dirSector);
  out.U32(0);
  // Smaller streams would be looked for in the mini stream, and the next field says there is none.
  // The padding to 4096 above keeps this true.
  out.U32(4096);
  out.U32(kEnd);
  out.U32(0);
  out.U32(difat ? difatStart : kEnd);
  out.U32(difat);
  for (uint32_t i = 0; i < 109; ++i)
    out.U32(i < fat ? fatStart + i : kFree);
  // the stream
  out.Raw(stream.data(), stream.size());
  // the directory: root, the stream, two empty entries
  auto entry = [&](const std::string& name, uint8_t type, uint32_t child, uint32_t start, uint32_t bytes) {
    size_t at = out.Size();
    std::u16string u(name.begin(), name.end());
    for (size_t i = 0; i < 32; ++i)
      out.U16(i < u.size() ? u[i] : 0);
    // Length in bytes with the ending zero: "Workbook" gives (8 + 1) * 2 = 18. An unused entry has
    // 0.
    out.U16(name.empty() ? 0 : static_cast<unsigned>((u.size() + 1) * 2));
    out.U8(type);
    out.U8(1);  // black
    out.U32(kFree);
    out.U32(kFree);
    out.U32(child);
    // Class id, state bits and the two times, left zero. With them an entry is 128 bytes, so the
    // four entries fill the directory sector exactly.
    for (int i = 0; i < 16 + 4 + 16; ++i)
      out.U8(0);
    out.U32(start);
    out.U32(bytes);
    out.U32(0);
    (void)at;
  };
  // The child is the directory index of the stream entry, so that entry must come right after this
  // one.
  entry("Root Entry", 5, 1, kEnd, 0);
  entry(streamName, 2, kFree, 0, size);
  entry("", 0, kFree, 0, 0);
  entry("", 0, kFree, 0, 0);
  // the allocation table
  std::vector<uint32_t> table(fat * 128, kFree);
  // The stream's sectors lie one after another, so each entry names the next sector and the last
  // one ends the chain.
  for (uint32_t i = 0; i < n; ++i)
    table[i] = i + 1 < n ? i + 1 : kEnd;
  table[dirSector] = kEnd;
  // These sectors are found through the header and the DIFAT, not through a chain, and are only
  // marked as taken.
  for (uint32_t i = 0; i < fat; ++i)
    table[fatStart + i] = kFat;
  for (uint32_t i = 0; i < difat; ++i)
    table[difatStart + i] = kDifat;
  for (uint32_t v : table)
    out.U32(v);
  // further locations of the table's sectors
  for (uint32_t d = 0; d < difat; ++d) {
    for (uint32_t k = 0; k < 127; ++k) {
      // The numbering goes on where the header stopped: the first slot of the first DIFAT sector
      // is table sector 109.
      uint32_t f = 109 + d * 127 + k;
      out.U32(f < fat ? fatStart + f : kFree);
    }
    out.U32(d + 1 < difat ? difatStart + d + 1 : kEnd);
  }
  // A member of a local is not moved by a plain return; without std::move the whole file would be
  // copied.
  return std::move(out.b);
}

// ---- checking before reading ----------------------------------------------

namespace {

// Neither reader tests the end of b: the caller must know that two bytes, or four for Get32, lie
// at the position.
uint16_t Get16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }
uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

constexpr uint32_t kEndOfChain = 0xFFFFFFFE, kFreeSector = 0xFFFFFFFF, kNoStream = 0xFFFFFFFF;

// Keeps references, so the bytes and the error text must outlive it. Run sets the sector size, the
// sector count and the table first, because Offset and Chain work from them.
class CompoundCheck {
 public:
  CompoundCheck(const std::vector<uint8_t>& b, std::string& error) : b_(b), error_(error) {}

  bool Fail(const char* what)
  {
    error_ = what;
    return false;
  }

  // The workbook stream's bytes.
  bool Run(std::vector<uint8_t>& out)
  {
    static const uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The size test comes first. The last header field read, location 108 of the table sectors,
    // ends exactly at byte 512.
    if (b_.size() < 512 || std::memcmp(b_.data(), sig, 8) != 0)
      return Fail("The file is not a workbook (.xls).");
    unsigned shift = Get16(b_, 30);
    if ((shift != 9 && shift != 12) || Get16(b_, 32) != 6)
      return Fail("The workbook's file structure is damaged.");
    ss_ = size_t(1) << shift;
    if (b_.size() < ss_)
      return Fail("The workbook is cut short.");
    // The header takes up the first unit of sector size. Rounding up counts a last sector that is
    // cut short: 5000 bytes with 512-byte sectors give 9, the last one partial.
    sectors_ = (b_.size() - ss_ + ss_ - 1) / ss_;
    uint32_t numFat = Get32(b_, 44), firstDir = Get32(b_, 48), cutoff = Get32(b_, 56);
    uint32_t firstMini = Get32(b_, 60), numMini = Get32(b_, 64), firstDifat = Get32(b_, 68), numDifat = Get32(b_, 72);
    // None of these can exceed the number of sectors in the file, which keeps the loops and
    // vectors below in proportion to its size.
    if (cutoff != 4096 || numFat == 0 || numFat > sectors_ || numDifat > sectors_ || numMini > sectors_)
      return Fail("The workbook's file structure is damaged.");
    // the sectors of the allocation table
    std::vector<uint32_t> fatSectors;
    for (uint32_t i = 0; i < 109 && fatSectors.size() < numFat; ++i)
      fatSectors.push_back(Get32(b_, 76 + 4 * i));
    uint32_t d = firstDifat;
    for (uint32_t k = 0; fatSectors.size() < numFat; ++k) {
      // k limits the walk to the stated number of DIFAT sectors, so links that form a ring come to
      // an end.
      if (k >= numDifat || d >= sectors_)
        return Fail("The workbook's file structure is damaged.");
      size_t at = Offset(d);
      for (size_t i = 0; i + 1 < ss_ / 4 && fatSectors.size() < numFat; ++i)
        fatSectors.push_back(Get32(b_, at + 4 * i));
      d = Get32(b_, at + ss_ - 4);
    }
    fat_.clear();
    for (uint32_t s : fatSectors) {
      // A table sector must be there in full, whereas Chain accepts a last data sector that is cut
      // short.
      if (s >= sectors_ || Offset(s) + ss_ > b_.size())
        return Fail("The workbook's file structure is damaged.");
      for (size_t i = 0; i < ss_ / 4; ++i)
        fat_.push_back(Get32(b_, Offset(s) + 4 * i));
    }
    // the directory
    std::vector<uint8_t> dir;
    if (!Chain(fat_, firstDir, ss_, &dir, size_t(-1), false))
      return false;
    size_t entries = dir.size() / 128;
    // Entry 0 must be the root, type 5, because its chain is used below as the mini stream.
    if (entries == 0 || dir[66] != 5)
      return Fail("The workbook's directory is damaged.");
    int stream = -1;
    for (size_t e = 0; e < entries; ++e) {
      size_t at = e * 128;
      uint16_t nameLen = Get16(dir, at + 64);
      uint8_t type = dir[at + 66];
      if (nameLen > 64 || nameLen % 2 || (type != 0 && type != 1 && type != 2 && type != 5))
        return Fail("The workbook's directory is damaged.");
      for (int link = 0; link < 3; ++link) {
        // The left, right and child links must name entries that exist. The tree itself is not
        // followed here: the loop looks at the entries one after another.
        uint32_t v = Get32(dir, at + 68 + 4 * link);
        if (v != kNoStream && v >= entries)
          return Fail("The workbook's directory is damaged.");
      }
      if (type == 2 && nameLen >= 2) {
        std::string name;
        // Stops before the ending zero and compares low bytes in lower case.
        for (size_t i = 0; i + 2 < nameLen; i += 2)
          name += static_cast<char>(std::tolower(Get16(dir, at + i) & 0xFF));
        // A "workbook" stream wins over "book" in whichever order they appear; "book" counts only
        // as long as nothing was found.
        if (name == "workbook" || (name == "book" && stream < 0))
          stream = static_cast<int>(e);
      }
    }
    if (stream < 0)
      return Fail("The file holds no workbook.");
    size_t at = static_cast<size_t>(stream) * 128;
    uint32_t start = Get32(dir, at + 116), size = Get32(dir, at + 120);
    if (size >= cutoff)
      return Chain(fat_, start, ss_, &out, size, true);
    // a small stream lives in the mini stream, the root entry's chain
    std::vector<uint8_t> container, miniFatBytes;
    // The root entry is at offset 0 of the directory, so 116 and 120 are its start sector and
    // size. The second chain is the table of the 64-byte mini sectors.
    if (!Chain(fat_, Get32(dir, 116), ss_, &container, Get32(dir, 120), true) ||
        !Chain(fat_, firstMini, ss_, &miniFatBytes, size_t(-1), false))
      return false;
    std::vector<uint32_t> miniFat(miniFatBytes.size() / 4);
    for (size_t i = 0; i < miniFat.size(); ++i)
      miniFat[i] = Get32(miniFatBytes, 4 * i);
    out.clear();
    uint32_t s = start;
    size_t count = 0;
    while (out.size() < size) {
      // A mini sector must lie wholly inside the container, and the count ends a ring of links.
      if (s >= miniFat.size() || size_t(s) * 64 + 64 > container.size() || ++count > miniFat.size())
        return Fail("The workbook's file structure is damaged.");
      out.insert(out.end(), container.begin() + s * 64, container.begin() + s * 64 + 64);
      s = miniFat[s];
    }
    // Whole units were copied: a stream of 100 bytes took two, 128 bytes, and is cut back here.
    out.resize(size);
    return true;
  }

 private:
  size_t Offset(uint32_t sector) const { return (size_t(sector) + 1) * ss_; }
  // The bytes of a chain; with exact, at least size bytes (then cut to size).
  bool Chain(const std::vector<uint32_t>& table, uint32_t start, size_t unit, std::vector<uint8_t>* out, size_t size,
             bool exact)
  {
    out->clear();
    uint32_t s = start;
    size_t count = 0;
    while (s != kEndOfChain) {
      // Running out of the table or the file ends the walk, and so does visiting more sectors than
      // there are, which can only be a ring.
      if (s >= table.size() || s >= sectors_ || ++count > sectors_ || Offset(s) + unit > b_.size() + unit)
        return Fail("The workbook's file structure is damaged.");
      size_t from = Offset(s), to = std::min(from + unit, b_.size());
      out->insert(out->end(), b_.begin() + from, b_.begin() + to);
      // With exact the walk stops once it has enough bytes, so the rest of the chain is not looked
      // at.
      if (exact && out->size() >= size)
        break;
      s = table[s];
    }
    if (exact) {
      if (out->size() < size)
        return Fail("The workbook is cut short.");
      out->resize(size);
    }
    return true;
  }

  const std::vector<uint8_t>& b_;
  std::string& error_;
  // Sector size in bytes, and the number of sectors after the header, a partial last one included.
  size_t ss_ = 512, sectors_ = 0;
  // The allocation table: entry i names the sector that follows sector i in its chain.
  std::vector<uint32_t> fat_;
};

// The records of a workbook stream, and the texts they hold.
bool CheckRecords(const std::vector<uint8_t>& s, std::string& error)
{
  auto fail = [&](const char* what) {
    error = what;
    return false;
  };
  if (s.size() < 8 || Get16(s, 0) != 0x0809)
    return fail("The workbook stream does not begin as a workbook.");
  uint16_t version = Get16(s, 4);
  if (version != 0x0500 && version != 0x0600)
    return fail("The workbook is of a version that cannot be read.");
  // The first BOF record decides which layout is expected of all records that follow.
  const bool b8 = version == 0x0600;
  size_t pos = 0;
  // Fewer than four bytes left at the end cannot hold a record header and are ignored.
  while (pos + 4 <= s.size()) {
    uint16_t type = Get16(s, pos), len = Get16(s, pos + 2);
    size_t d = pos + 4;
    if (d + len > s.size() || len > 8224)
      return fail("A record of the workbook is damaged.");
    // Bytes per character, from the low bit of the option byte. It reads that byte at once, so the
    // cases below call it only after len has proved that the byte is there.
    auto wide = [&](size_t flagAt) { return (s[flagAt] & 1) ? 2u : 1u; };
    bool ok = true;
    switch (type) {
      case 0x0809:  // BOF
        ok = len >= 8 && (Get16(s, d) == 0x0500 || Get16(s, d) == 0x0600);
        break;
      case 0x0085:  // BOUNDSHEET
        // Byte 6 counts the characters. A four-letter name in wide characters needs 8 + 4 * 2 = 16
        // bytes in BIFF8; BIFF5 has no option byte, and 7 + 4 = 11 are enough.
        ok = b8 ? len >= 8 && 8u + s[d + 6] * wide(d + 7) <= len : len >= 7 && 7u + s[d + 6] <= len;
        break;
      case 0x041E:  // FORMAT
        ok = b8 ? len >= 5 && 5u + Get16(s, d + 2) * wide(d + 4) <= len : len >= 3 && 3u + s[d + 2] <= len;
        break;
      case 0x0031:  // FONT
        ok = b8 ? len >= 16 && 16u + s[d + 14] * wide(d + 15) <= len : len >= 15 && 15u + s[d + 14] <= len;
        break;
      case 0x0204:  // LABEL
      case 0x00D6:  // RSTRING
        ok = b8 ? len >= 9 && 9u + Get16(s, d + 6) * wide(d + 8) <= len : len >= 8 && 8u + Get16(s, d + 6) <= len;
        break;
      case 0x0207:  // STRING
        ok = b8 ? len >= 3 && 3u + Get16(s, d) * wide(d + 2) <= len : len >= 2 && 2u + Get16(s, d) <= len;
        break;
      case 0x00FD:  // LABELSST
        ok = len >= 10;
        break;
      case 0x0203:  // NUMBER
        ok = len >= 14;
        break;
      case 0x027E:  // RK
        ok = len >= 10;
        break;
      case 0x00BD:  // MULRK
        // Six bytes for the row and the first and last column, then six for each cell: an XF
        // number and a packed value.
        ok = len >= 6 && (len - 6) % 6 == 0;
        break;
      case 0x0205:  // BOOLERR
        ok = len >= 8;
        break;
      case 0x0006:  // FORMULA
        ok = len >= 20;
        break;
      case 0x0200:  // DIMENSIONS
        ok = len >= (b8 ? 14 : 10);
        break;
      case 0x00E0:  // XF
        ok = len >= (b8 ? 20 : 16);
        break;
      case 0x00FC: {  // SST and its CONTINUE records: every text within them
        if (!b8 || len < 8)
          return fail("The workbook's texts are damaged.");
        // The stretches of text data, each a begin and an end in s without record headers. The
        // first starts after the two counts.
        std::vector<std::pair<size_t, size_t>> parts{{d + 8, d + len}};
        size_t next = d + len;
        while (next + 4 <= s.size() && Get16(s, next) == 0x003C) {
          size_t l = Get16(s, next + 2);
          if (next + 4 + l > s.size())
            return fail("The workbook's texts are damaged.");
          parts.emplace_back(next + 4, next + 4 + l);
          next += 4 + l;
        }
        size_t part = 0, at = parts[0].first;
        auto avail = [&] { return parts[part].second - at; };
        auto nextPart = [&] {
          if (++part >= parts.size())
            return false;
          at = parts[part].first;
          return true;
        };
        // The number of different texts, not of the cells using them. Each text takes at least
        // three bytes, so a count that is too high runs out of parts and fails.
        uint32_t count = Get32(s, d + 4);
        for (uint32_t i = 0; i < count; ++i) {
          if (avail() == 0 && !nextPart())
            return fail("The workbook's texts are damaged.");
          // A heading has to lie in one record; Sst writes it that way.
          if (avail() < 3)
            return fail("The workbook's texts are damaged.");
          size_t chars = Get16(s, at);
          uint8_t flags = s[at + 2];
          at += 3;
          size_t extra = 0;
          // Formatting runs (four bytes each) and the extra block (flag 4) announce their sizes
          // here, but their data come after the characters. The sizes are added up and skipped at
          // the end.
          if (flags & 8) {
            if (avail() < 2)
              return fail("The workbook's texts are damaged.");
            extra += size_t(Get16(s, at)) * 4;
            at += 2;
          }
          if (flags & 4) {
            if (avail() < 4)
              return fail("The workbook's texts are damaged.");
            extra += Get32(s, at);
            at += 4;
          }
          unsigned w = (flags & 1) ? 2 : 1;
          while (chars > 0) {
            if (avail() == 0) {
              if (!nextPart() || avail() < 1)
                return fail("The workbook's texts are damaged.");
              // The width may change from one record to the next, so it is taken anew and not from
              // the heading.
              w = (s[at] & 1) ? 2 : 1;  // a continued text's option byte
              ++at;
            }
            size_t take = std::min(chars, avail() / w);
            // Happens when a single byte is left for wide characters: a character may not be split
            // between records.
            if (take == 0)
              return fail("The workbook's texts are damaged.");
            at += take * w;
            chars -= take;
          }
          while (extra > 0) {
            // These data go on in the next record without an option byte, unlike the characters.
            if (avail() == 0 && !nextPart())
              return fail("The workbook's texts are damaged.");
            size_t take = std::min(extra, avail());
            at += take;
            extra -= take;
          }
        }
        break;
      }
      default:
        break;
    }
    if (!ok)
      return fail("A record of the workbook is damaged.");
    // Moves past the SST alone: its CONTINUE records are met again as ordinary records, where only
    // their length is tested.
    pos = d + len;
  }
  return true;
}

}  // namespace

// The records are looked at only when the container has yielded a stream; error then tells which
// of the two steps failed.
bool CheckWorkbookBytes(const std::vector<uint8_t>& bytes, std::string& error)
{
  std::vector<uint8_t> stream;
  CompoundCheck check(bytes, error);
  return check.Run(stream) && CheckRecords(stream, error);
}

bool ReadXls(const std::string& path, wkstable::Workbook& book, std::string& error)
{
  error.clear();
  {
    // FreeXL trusts the lengths of a file: they are checked first
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error = FreexlMessage(FREEXL_FILE_NOT_FOUND);
      return false;
    }
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0);
    // The limit is 2^30 bytes; a negative size means that the position could not be read.
    if (size < 0 || size > (std::streamoff(1) << 30)) {
      error = "The workbook is too large.";
      return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty file skips the read, as there is nothing to fetch, and is then refused for lacking
    // a header.
    if (size && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
      error = FreexlMessage(FREEXL_FILE_NOT_FOUND);
      return false;
    }
    if (!CheckWorkbookBytes(bytes, error))
      return false;
  }
  const void* h = nullptr;
  int rc = freexl_open(path.c_str(), &h);
  if (rc != FREEXL_OK) {
    // A failed open may still have left a handle, which has to be released here because the closer
    // below does not exist yet.
    if (h)
      freexl_close(h);
    error = FreexlMessage(rc);
    return false;
  }
  // Closes the handle on each of the returns below.
  struct Closer {
    const void* h;
    ~Closer() { freexl_close(h); }
  } closer{h};
  unsigned int info = 0;
  if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED) {
    error = FreexlMessage(kProtected);
    return false;
  }
  unsigned int count = 0;
  if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0 ||
      count > static_cast<unsigned>(wkstable::kMaxSheets)) {
    error = "The workbook holds no readable sheet.";
    return false;
  }
  // Built aside and moved into book at the very end, so a failed read leaves the caller's book
  // unchanged.
  wkstable::Workbook result;
  for (unsigned short i = 0; i < count; ++i) {
    const char* name = nullptr;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_get_worksheet_name(h, i, &name) != FREEXL_OK || freexl_select_active_worksheet(h, i) != FREEXL_OK ||
        freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK) {
      error = FreexlMessage(FREEXL_ILLEGAL_CELL_ROW_COL);
      return false;
    }
    if (rows > static_cast<unsigned>(wkstable::kMaxRows) || cols > wkstable::kMaxColumns) {
      error = "A sheet of the workbook is larger than a worksheet.";
      return false;
    }
    result.sheets.emplace_back();
    wkstable::Sheet& s = result.sheets.back();
    s.name = name ? name : "";
    for (unsigned r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
          error = FreexlMessage(FREEXL_ILLEGAL_CELL_ROW_COL);
          return false;
        }
        Cell cell;
        switch (v.type) {
          case FREEXL_CELL_INT:
            cell = Cell::Num(v.value.int_value);
            break;
          case FREEXL_CELL_DOUBLE:
            cell = Cell::Num(v.value.double_value);
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            // An empty text leaves the cell empty; BuildWorkbookStream skips empty texts in the
            // same way.
            if (v.value.text_value && *v.value.text_value)
              cell = Cell::Txt(v.value.text_value);
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME: {
            double d;
            // A date that cannot be turned into a number is kept as its text, so the content is
            // not lost.
            if (v.value.text_value && ParseFreexlDate(v.type, v.value.text_value, &d))
              cell = Cell::Dat(d);
            else if (v.value.text_value)
              cell = Cell::Txt(v.value.text_value);
            break;
          }
          default:
            break;
        }
        // Empty cells are not stored. A refusal by Set ends the whole read and does not drop the
        // one cell.
        if (cell.kind != CellKind::Empty && !s.Set(static_cast<int>(r), c, std::move(cell))) {
          error = "The workbook holds more cells than a worksheet can.";
          return false;
        }
      }
  }
  book = std::move(result);
  return true;
}

bool WriteXls(const std::string& path, const wkstable::Workbook& book, BiffVersion version, std::string& error)
{
  error.clear();
  std::vector<uint8_t> stream;
  if (!BuildWorkbookStream(book, version, stream, error))
    return false;
  // The stream's name goes with the version, and CompoundCheck looks for both names. Nothing has
  // touched the disk so far: a book that does not fit the format leaves an existing file at path
  // as it was.
  std::vector<uint8_t> file =
      BuildCompoundFile(version == BiffVersion::Biff8 ? "Workbook" : "Book", std::move(stream));
  return wkstable::WriteFileBytes(path, file, error);
}

}  // namespace xlscodec
