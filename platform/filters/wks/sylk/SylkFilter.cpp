// The SYLK filter (libwsisylk.so reads, libwswsylk.so writes): the symbolic
// link text format. A file starts with an "ID" record; "C" records carry a
// cell's value (;K) at its column (;X) and row (;Y), which later records
// inherit; "F" records move the current cell too; "E" ends the file. In a
// field ";;" stands for a ';'. Texts are written in double quotes; numbers
// as the shortest text that reads back as the same double.
#include <charconv>
#include <string>
#include <vector>

#include "../FileBytes.h"
#include "../WsiKit.h"

namespace {

constexpr int kMaxIndex = 1 << 20;  // X and Y of a sheet (1-based)

// Splits at a single ';' and turns ';;' into one: C;X2;K"a;;b" gives C, X2 and K"a;b". Even an
// empty line gives one field, so Read can take fields[0] unchecked.
std::vector<std::string> Fields(std::string_view line)
{
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ';') {
      if (i + 1 < line.size() && line[i + 1] == ';') {
        fields.back() += ';';
        ++i;
      } else {
        fields.emplace_back();
      }
    } else {
      fields.back() += line[i];
    }
  }
  return fields;
}

bool ParseDouble(const std::string& t, double* v)
{
  const char* b = t.data();
  const char* e = b + t.size();
  // from_chars accepts no leading '+', so it is stepped over. The whole text must be used up:
  // 12abc is no number, and Read keeps it as text.
  if (b < e && *b == '+')
    ++b;
  auto r = std::from_chars(b, e, *v);
  return b < e && r.ec == std::errc() && r.ptr == e;
}

bool StartsLikeSylk(std::string_view data)
{
  return data.size() >= 3 && data.substr(0, 2) == "ID" && data[2] == ';';
}

int Test(WSI_REQUEST* rq)
{
  std::string bytes;
  if (!rq->path)
    return WSI_FAILED;
  FILE* f = std::fopen(rq->path, "rb");
  if (!f)
    return wsi::Fail(rq, WSI_FAILED, std::string(rq->path) + ": " + std::strerror(errno));
  char head[8] = {};
  size_t n = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  return StartsLikeSylk(std::string_view(head, n)) ? WSI_OK : WSI_WRONG_FORMAT;
}

int Read(WSI_REQUEST* rq)
{
  WSI_CELLS* cells = wsi::Cells(rq);
  if (!cells || !cells->putNumber || !cells->putText)
    return wsi::Fail(rq, WSI_FAILED, "no cells to read into");
  std::string bytes;
  if (!wsi::RequestBytes(rq, &bytes))
    return WSI_FAILED;
  if (!StartsLikeSylk(bytes))
    return wsi::Fail(rq, WSI_WRONG_FORMAT, "not a SYLK file: it does not start with an ID record");
  // These live outside the line function because a record without ;X or ;Y keeps the last
  // position. After C;Y2;X3;K1 the record C;X4;K2 lands in row 2, column 4, which is put as (1,
  // 3).
  int x = 1, y = 1, lineNo = 0;
  int result = WSI_OK;
  bool ended = false;
  std::string why;
  wsi::ForEachLine(bytes, [&](std::string_view line) {
    ++lineNo;
    if (lineNo == 1 || line.empty())
      return true;
    std::vector<std::string> fields = Fields(line);
    const std::string& type = fields[0];
    if (type == "E") {
      ended = true;
      return false;
    }
    if (type != "C" && type != "F")
      return true;
    std::string value;
    bool hasValue = false;
    // The fields are all gone through before the value is put, so a ;X or ;Y that follows the ;K
    // still counts.
    for (size_t i = 1; i < fields.size(); ++i) {
      const std::string& fld = fields[i];
      if (fld.empty())
        continue;
      if (fld[0] == 'X' || fld[0] == 'Y') {
        int n = 0;
        auto r = std::from_chars(fld.data() + 1, fld.data() + fld.size(), n);
        // The number must fill the field and be at least 1, so that y - 1 and x - 1 below are
        // never negative.
        if (r.ec != std::errc() || r.ptr != fld.data() + fld.size() || n < 1 || n > kMaxIndex) {
          why = "line " + std::to_string(lineNo) + ": a bad cell position '" + fld + "'";
          result = WSI_FAILED;
          return false;
        }
        (fld[0] == 'X' ? x : y) = n;
      } else if (fld[0] == 'K' && type == "C") {
        value = fld.substr(1);
        hasValue = true;
      }
    }
    if (!hasValue)
      return true;
    int ok;
    double v;
    // Quotes are tested before numbers, so "12" stays a text. The size test keeps a lone quote
    // from counting as both ends. An empty text puts no cell.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      std::string t = value.substr(1, value.size() - 2);
      ok = t.empty() ? 1 : cells->putText(cells->sheet, y - 1, x - 1, t.data(), t.size());
    } else if (ParseDouble(value, &v)) {
      ok = cells->putNumber(cells->sheet, y - 1, x - 1, v);
    } else if (value == "TRUE" || value == "FALSE") {
      ok = cells->putNumber(cells->sheet, y - 1, x - 1, value == "TRUE" ? 1.0 : 0.0);
    } else {
      // What is neither a number nor a truth value, such as #N/A, is kept as text just as it
      // stands.
      ok = value.empty() ? 1 : cells->putText(cells->sheet, y - 1, x - 1, value.data(), value.size());
    }
    if (!ok) {
      result = WSI_CANCELLED;
      why = "the sheet refused a cell";
      return false;
    }
    return true;
  });
  (void)ended;
  // Only result decides, so a file that stops without an E record is accepted too.
  return result == WSI_OK ? WSI_OK : wsi::Fail(rq, result, why);
}

// Fields undoes the doubling on reading. Quotes pass unchanged, because Read takes off only the
// outer pair.
void AppendEscaped(std::string& out, std::string_view text)
{
  for (char ch : text) {
    if (ch == ';')
      out += ";;";
    else if (ch == '\r' || ch == '\n')
      out += ' ';  // a record holds no line end
    else
      out += ch;
  }
}

int Write(WSI_REQUEST* rq)
{
  WSI_CELLS* cells = wsi::Cells(rq);
  if (!cells || !cells->getCell)
    return wsi::Fail(rq, WSI_FAILED, "no cells to write");
  int rows = cells->rows, cols = cells->cols;
  std::string out = "ID;PVKWKS\r\n";
  // Y and X are counts, while D gives the first and last cell counted from 0: 3 rows of 2 columns
  // give B;Y3;X2;D0 0 2 1.
  out += "B;Y" + std::to_string(rows) + ";X" + std::to_string(cols) + ";D0 0 " + std::to_string(rows > 0 ? rows - 1 : 0) +
         " " + std::to_string(cols > 0 ? cols - 1 : 0) + "\r\n";
  char buf[64];
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      WSI_CELL cell{};
      if (!cells->getCell(cells->sheet, r, c, &cell) || cell.type == WSI_CELL_EMPTY)
        continue;
      out += "C;Y" + std::to_string(r + 1) + ";X" + std::to_string(c + 1) + ";K";
      if (cell.type == WSI_CELL_NUMBER) {
        // The shortest form of a double takes at most 24 characters, so buf always has room and
        // res needs no error check.
        auto res = std::to_chars(buf, buf + sizeof buf, cell.number);
        out.append(buf, res.ptr);
      } else {
        out += '"';
        AppendEscaped(out, std::string_view(cell.text, cell.length));
        out += '"';
      }
      out += "\r\n";
    }
  out += "E\r\n";
  return wsi::PutRequestBytes(rq, out);
}

int Request(void* handle, WSI_REQUEST* rq) { return wsi::Dispatch(handle, rq, Test, Read, Write); }

}  // namespace

LX_WSI_FILTER(Request)
