// Import filter for interchange files: the .mif file (header and graphic
// objects) with its .mid table (one row per object). Our own reader of the
// format's text form:
//   header   Version, Charset, Delimiter "c" (default tab), CoordSys,
//            Index, Unique, Transform, Columns n and n "name type" lines,
//            then Data; "CoordSys Earth" with projection 1 is longitude and
//            latitude, every other system is passed on as none
//   objects  Point x y; Line x1 y1 x2 y2; Pline n (n vertices);
//            Pline Multiple k (k parts of n vertices); Region k (k rings of
//            n vertices); None; MultiPoint n; other kinds are skipped up to
//            the next object
//   styles   Pen (width, pattern, colour) and Brush (pattern, fore, back)
//            after an object give its line and fill; Symbol, Smooth,
//            Center and the like are skipped
// The data section is read as tokens, so that coordinates may be laid out
// over lines as the writer likes. Column types Char and Date are text,
// Integer and Smallint integers, Float and Decimal reals, Logical booleans.
// A file cut inside an object, a count that is not a number, a coordinate
// that is not a finite number or a table with fewer rows than objects makes
// the run answer "wrong format", the program told the object at fault (its
// number and byte position) and why.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../FilterKit.h"

namespace {

using namespace vkifilter;

bool IsObjectWord(const std::string& w)
{
  static const char* const kWords[] = {"point", "line",  "pline", "region", "none", "multipoint", "arc",
                                       "text",  "rect",  "roundrect", "ellipse", "collection"};
  for (const char* k : kWords)
    if (w == k)
      return true;
  return false;
}

// The rows of the .mid table.
std::vector<std::vector<std::string>> ReadTable(const std::string& text, char delimiter)
{
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false;
  bool any = false;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : '\n';
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell.push_back(c);
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == delimiter) {
      row.push_back(cell);
      cell.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
        ++i;
      if (any || !cell.empty()) {
        row.push_back(cell);
        rows.push_back(row);
      }
      row.clear();
      cell.clear();
      any = false;
    } else {
      cell.push_back(c);
      any = true;
    }
  }
  return rows;
}

// One object waiting for its style clauses.
struct Pending {
  int type = 0;  // 0 none
  long position = 0;
  std::vector<double> xy;
  std::vector<int32_t> rings;
  bool hasLine = false;
  bool hasFill = false;
  VKI_LINE line{};
  VKI_FILL fill{};
};

void SetColour(uint8_t* bgr, long rgb)
{
  bgr[0] = static_cast<uint8_t>(rgb & 0xFF);
  bgr[1] = static_cast<uint8_t>((rgb >> 8) & 0xFF);
  bgr[2] = static_cast<uint8_t>((rgb >> 16) & 0xFF);
}

int Run(void* handle, const VKI_RUN_RECORD* run)
{
  if (!handle || !run || !run->path || !run->entries)
    return 0;
  std::string mif;
  if (!ReadWholeFile(run->path, mif))
    return VKI_RESULT_WRONG_FORMAT;
  std::string base = run->path;
  size_t dot = base.find_last_of('.');
  size_t slash = base.find_last_of('/');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    base.erase(dot);

  RunContext ctx(run);
  // --- header, line by line up to "Data"; a fault names its line
  auto headerFault = [&](size_t lineNumber, size_t at, const std::string& reason) {
    return SendFault(ctx, static_cast<long>(at), static_cast<int32_t>(lineNumber), reason.c_str(), VKI_FAULT_LINE);
  };
  char delimiter = '\t';
  int projection = -1;
  std::vector<std::string> columns;
  std::vector<int> columnTypes;
  std::istringstream lines(mif);
  std::string line;
  size_t offset = 0;
  size_t dataAt = std::string::npos;
  long expectColumns = -1;
  long columnsAnnounced = 0;
  size_t lineNumber = 0, lastLine = 0, lastLineStart = 0;
  size_t columnsLine = 0, columnsAt = 0;
  while (std::getline(lines, line)) {
    const size_t lineStart = offset;
    offset += line.size() + 1;
    ++lineNumber;
    lastLine = lineNumber;
    lastLineStart = lineStart;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    std::istringstream words(line);
    std::string key;
    words >> key;
    const std::string k = Lower(key);
    if (expectColumns > 0 && !k.empty()) {
      columns.push_back(key);
      std::string type;
      words >> type;
      type = Lower(type);
      if (type.rfind("integer", 0) == 0 || type.rfind("smallint", 0) == 0)
        columnTypes.push_back(VKI_ATTR_INTEGER);
      else if (type.rfind("float", 0) == 0 || type.rfind("decimal", 0) == 0)
        columnTypes.push_back(VKI_ATTR_REAL);
      else if (type.rfind("logical", 0) == 0)
        columnTypes.push_back(VKI_ATTR_BOOLEAN);
      else
        columnTypes.push_back(VKI_ATTR_TEXT);
      --expectColumns;
      continue;
    }
    if (k == "delimiter") {
      size_t q = line.find('"');
      if (q != std::string::npos && q + 1 < line.size())
        delimiter = line[q + 1];
    } else if (k == "coordsys") {
      std::string rest = Lower(line);
      if (rest.find("earth") != std::string::npos && rest.find("nonearth") == std::string::npos) {
        size_t p = rest.find("projection");
        if (p != std::string::npos && std::atoi(rest.c_str() + p + 10) == 1)
          projection = 0;
      }
    } else if (k == "columns") {
      std::string count;
      words >> count;
      char* end = nullptr;
      errno = 0;
      const long n = count.empty() ? -1 : std::strtol(count.c_str(), &end, 10);
      if (count.empty() || *end || errno || n < 0 || n > 10000)
        return headerFault(lineNumber, lineStart,
                           "\"" + count + "\" is not a count of columns (0 to 10000)");
      expectColumns = columnsAnnounced = n;
      columnsLine = lineNumber;
      columnsAt = lineStart;
    } else if (k == "data") {
      dataAt = lineStart + line.size();
      break;
    }
  }
  if (expectColumns > 0)
    return headerFault(columnsLine, columnsAt,
                       "the header ends after " + std::to_string(columnsAnnounced - expectColumns) + " of the " +
                           std::to_string(columnsAnnounced) + " columns this line announces");
  if (dataAt == std::string::npos)
    return headerFault(std::max<size_t>(lastLine, 1), lastLineStart, "the header ends without its Data line");

  std::string midText;
  std::vector<std::vector<std::string>> rows;
  const bool haveTable = ReadWholeFile(base + ".mid", midText) || ReadWholeFile(base + ".MID", midText);
  if (haveTable)
    rows = ReadTable(midText, delimiter);

  std::vector<VKI_ATTRIBUTE> nameItems;
  for (const std::string& c : columns)
    nameItems.push_back({c.c_str(), "", VKI_ATTR_TEXT});
  VKI_ATTRIBUTE_LIST nameList{static_cast<int32_t>(nameItems.size()), nameItems.data()};
  VKI_HEADER h{};
  InitHead(&h.head, VKI_REC_HEADER, 0);
  h.description = "Interchange file";
  h.projectionType = projection;
  if (projection >= 0)
    h.head.typeFlags |= VKI_HDR_PROJECTION;
  h.attributes = columns.empty() ? nullptr : &nameList;
  if (!ctx.Send(&h.head))
    return VKI_RESULT_OK;

  const std::vector<Token> tokens = Tokenize(mif, dataAt);
  size_t t = 0;
  long object = -1;
  Pending pending;
  std::vector<VKI_ATTRIBUTE> items;
  const double total = static_cast<double>(tokens.size());

  // Sends the pending object with its row.
  auto flush = [&]() -> int {
    if (object < 0)
      return 1;
    if (haveTable && object >= static_cast<long>(rows.size()))
      return -1;
    items.clear();
    if (haveTable) {
      const std::vector<std::string>& row = rows[object];
      for (size_t c = 0; c < columns.size(); ++c) {
        const char* v = c < row.size() ? row[c].c_str() : "";
        int type = *v ? columnTypes[c] : VKI_ATTR_TEXT;
        if (type == VKI_ATTR_BOOLEAN)
          v = (*v == 'T' || *v == 't' || *v == 'Y' || *v == 'y' || *v == '1') ? "1" : "0";
        items.push_back({columns[c].c_str(), v, type});
      }
    }
    VKI_ATTRIBUTE_LIST list{static_cast<int32_t>(items.size()), items.data()};
    const VKI_ATTRIBUTE_LIST* attrs = haveTable ? &list : nullptr;
    const int32_t flags = (pending.hasLine ? VKI_HAS_LINE : 0) | (pending.hasFill ? VKI_HAS_FILL : 0);
    bool ok = true;
    if (pending.type == VKI_REC_POLYGON) {
      VKI_POLYGON rec{};
      InitHead(&rec.head, VKI_REC_POLYGON, pending.position);
      rec.head.flags = flags;
      rec.attributes = attrs;
      rec.line = pending.line;
      rec.fill = pending.fill;
      rec.ringCount = static_cast<int32_t>(pending.rings.size());
      rec.ringCounts = pending.rings.data();
      rec.vertices = pending.xy.data();
      ok = ctx.Send(&rec.head);
    } else if (pending.type == VKI_REC_POLYLINE) {
      size_t at = 0;
      for (int32_t n : pending.rings) {
        VKI_POLYLINE rec{};
        InitHead(&rec.head, VKI_REC_POLYLINE, pending.position);
        rec.head.flags = flags & VKI_HAS_LINE;
        rec.attributes = attrs;
        rec.line = pending.line;
        rec.count = n;
        rec.vertices = pending.xy.data() + 2 * at;
        at += n;
        if (!(ok = ctx.Send(&rec.head)))
          break;
      }
    } else if (pending.type == VKI_REC_POINT) {
      for (size_t i = 0; ok && i + 1 < pending.xy.size(); i += 2) {
        VKI_POINT rec{};
        InitHead(&rec.head, VKI_REC_POINT, pending.position);
        rec.attributes = attrs;
        rec.line.style = -1;
        rec.x = pending.xy[i];
        rec.y = pending.xy[i + 1];
        ok = ctx.Send(&rec.head);
      }
    }
    pending = Pending{};
    return ok ? 1 : 0;
  };
  // What is wrong with the object being read, for the program's message.
  std::string why;
  // n vertices into the pending object; false when the file ends first or
  // a coordinate is not a finite number.
  auto vertices = [&](long n) {
    for (long i = 0; i < n; ++i) {
      double x = 0;
      double y = 0;
      if (t + 1 >= tokens.size()) {
        why = "the file ends after " + std::to_string(i) + " of the object's " + std::to_string(n) + " vertices";
        return false;
      }
      for (size_t k = t; k < t + 2; ++k)
        if (!Number(tokens[k], k == t ? x : y)) {
          why = "vertex " + std::to_string(i + 1) + ": " + ShownText(tokens[k].text) + " is not a finite number";
          return false;
        }
      t += 2;
      pending.xy.push_back(x);
      pending.xy.push_back(y);
    }
    return true;
  };
  // The numbers of a clause "( a , b , c )".
  auto clause = [&](std::vector<double>& out) {
    out.clear();
    if (t >= tokens.size() || tokens[t].text != "(")
      return false;
    ++t;
    while (t < tokens.size() && tokens[t].text != ")") {
      double v = 0;
      if (tokens[t].text != "," && Number(tokens[t], v))
        out.push_back(v);
      ++t;
    }
    if (t >= tokens.size())
      return false;
    ++t;
    return true;
  };

  std::vector<double> args;
  long count = 0;
  // The object at fault, named by its number and position, and why.
  auto refuse = [&]() {
    return SendFault(ctx, pending.position, static_cast<int32_t>(object + 1), why.c_str());
  };
  auto tableFault = [&]() {
    why = "the table (.mid) has no row for it: it holds " + std::to_string(rows.size()) +
          (rows.size() == 1 ? " row" : " rows");
    return SendFault(ctx, pending.position, static_cast<int32_t>(object + 1), why.c_str());
  };
  // A count of the object's vertices, parts or rings.
  auto countOf = [&](long& n, const char* what) {
    if (t >= tokens.size()) {
      why = std::string("the file ends before the object's count of ") + what;
      return false;
    }
    if (!Count(tokens[t++], n)) {
      why = ShownText(tokens[t - 1].text) + " is not a count of " + what;
      return false;
    }
    return true;
  };
  while (t < tokens.size()) {
    const std::string w = Lower(tokens[t].text);
    if (tokens[t].quoted) {
      ++t;
      continue;
    }
    if (IsObjectWord(w)) {
      int r = flush();
      if (r < 0)
        return tableFault();
      if (r == 0)
        return VKI_RESULT_OK;
      ++object;
      pending.position = tokens[t].position;
      ++t;
      if (w == "point") {
        pending.type = VKI_REC_POINT;
        if (!vertices(1))
          return refuse();
      } else if (w == "multipoint") {
        pending.type = VKI_REC_POINT;
        if (!countOf(count, "vertices") || !vertices(count))
          return refuse();
      } else if (w == "line") {
        pending.type = VKI_REC_POLYLINE;
        if (!vertices(2))
          return refuse();
        pending.rings = {2};
      } else if (w == "pline") {
        pending.type = VKI_REC_POLYLINE;
        long parts = 1;
        if (t < tokens.size() && Lower(tokens[t].text) == "multiple") {
          ++t;
          if (!countOf(parts, "parts"))
            return refuse();
        }
        for (long p = 0; p < parts; ++p) {
          if (!countOf(count, "vertices") || !vertices(count))
            return refuse();
          pending.rings.push_back(static_cast<int32_t>(count));
        }
      } else if (w == "region") {
        pending.type = VKI_REC_POLYGON;
        long rings = 0;
        if (!countOf(rings, "rings"))
          return refuse();
        for (long p = 0; p < rings; ++p) {
          if (!countOf(count, "vertices") || !vertices(count))
            return refuse();
          pending.rings.push_back(static_cast<int32_t>(count));
        }
        if (rings == 0)
          pending.type = 0;
      } else {
        pending.type = 0;  // none, or a kind that comes with a later issue
      }
      continue;
    }
    ++t;
    if (w == "pen") {
      if (!clause(args)) {
        why = "the Pen clause after it is not a whole list in parentheses";
        return refuse();
      }
      if (args.size() >= 3) {
        pending.hasLine = true;
        pending.line.style = args[1] == 1 ? 5 : args[1] == 2 ? 0 : 1;
        SetColour(&pending.line.blue, static_cast<long>(args[2]));
      }
    } else if (w == "brush") {
      if (!clause(args)) {
        why = "the Brush clause after it is not a whole list in parentheses";
        return refuse();
      }
      if (args.size() >= 2) {
        pending.hasFill = true;
        pending.fill.kind = args[0] == 1 ? 0 : 1;
        SetColour(pending.fill.foreground, static_cast<long>(args[1]));
        SetColour(pending.fill.background, args.size() >= 3 ? static_cast<long>(args[2]) : 0xFFFFFF);
      }
    }
    if (object >= 0 && (object & 255) == 255 && !ctx.Progress(t / total))
      return VKI_RESULT_OK;
  }
  int r = flush();
  if (r < 0)
    return tableFault();
  if (r == 0)
    return VKI_RESULT_OK;
  return SendEnd(ctx);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VKI_INFO(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries)
{
  return vkifilter::FillEntries(info, entries, Run);
}
