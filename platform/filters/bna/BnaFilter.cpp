// Import filter for boundary text files (.bna). Each object is a header
// line of quoted names followed by its vertex count, then the vertices, one
// "x,y" pair a line:
//   count > 2   a polygon; within it a ring ends where a vertex returns to
//               the ring's first vertex, and the vertices after it begin
//               the next ring (islands and lakes); a single vertex that
//               returns to the polygon's first vertex only closes the
//               object and is no ring of its own
//   count < -1  a polyline of -count vertices
//   count 1     a point
//   count 2     an ellipse: centre, then the x and y radii (y radius 0: a
//               circle)
// The names become the object's attributes "Name 1", "Name 2", ... and its
// primary and secondary identifiers. The extent is known only at the end,
// so the program reads the file twice. A count of 0 or -1, a count that is
// not a number, a vertex that is not two numbers or a file that ends inside
// an object makes the run answer "wrong format", the program told the line
// at fault and why.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "../FilterKit.h"

namespace {

using namespace vkifilter;

// Splits a header line into its quoted names and the count. False for a
// line that is not of that form.
bool ParseHeaderLine(const std::string& line, std::vector<std::string>& names, long& count)
{
  names.clear();
  size_t i = 0;
  const size_t n = line.size();
  auto skipBlanks = [&] {
    while (i < n && (line[i] == ' ' || line[i] == '\t'))
      ++i;
  };
  for (;;) {
    skipBlanks();
    if (i >= n)
      return false;
    if (line[i] == '"') {
      std::string name;
      ++i;
      while (i < n && line[i] != '"')
        name.push_back(line[i++]);
      if (i >= n)
        return false;  // no closing quote
      ++i;
      names.push_back(name);
      skipBlanks();
      if (i >= n || line[i] != ',')
        return false;
      ++i;
      continue;
    }
    // the count, the last field
    std::string rest = line.substr(i);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
      rest.pop_back();
    if (rest.empty() || names.empty())
      return false;
    char* end = nullptr;
    errno = 0;
    count = std::strtol(rest.c_str(), &end, 10);
    return errno == 0 && end && *end == 0;
  }
}

// The names of the object as attributes and identifiers.
struct ObjectNames {
  std::vector<std::string> names;
  std::vector<std::string> labels;
  std::vector<VKI_ATTRIBUTE> items;
  VKI_ATTRIBUTE_LIST list{0, nullptr};
  VKI_IDS ids{};

  void Set(const std::vector<std::string>& values, size_t columns)
  {
    names = values;
    names.resize(columns);
    while (labels.size() < columns)
      labels.push_back("Name " + std::to_string(labels.size() + 1));
    items.clear();
    for (size_t i = 0; i < columns; ++i)
      items.push_back({labels[i].c_str(), names[i].c_str(), VKI_ATTR_TEXT});
    list = {static_cast<int32_t>(items.size()), items.data()};
    CopyText(ids.primary, sizeof ids.primary, columns > 0 ? names[0] : std::string());
    CopyText(ids.secondary, sizeof ids.secondary, columns > 1 ? names[1] : std::string());
  }
};

int Run(void* handle, const VKI_RUN_RECORD* run)
{
  if (!handle || !run || !run->path || !run->entries)
    return 0;
  LineReader in(run->path);
  if (!in.IsOpen())
    return VKI_RESULT_WRONG_FORMAT;
  const double size = static_cast<double>(in.Size());
  RunContext ctx(run);

  std::string line;
  std::vector<std::string> fields;
  long count = 0;
  // the first object's names give the attribute names of the file
  long first = in.Position();
  while (in.Next(line) && line.find_first_not_of(" \t") == std::string::npos)
    first = in.Position();
  // The line at fault and why, named in the program's message.
  auto refuse = [&](long at, const std::string& reason) {
    return SendFault(ctx, at, static_cast<int32_t>(in.Line()), reason.c_str(), VKI_FAULT_LINE);
  };
  const char* kNotAHeader = " is not a line of quoted names and a vertex count";
  if (!ParseHeaderLine(line, fields, count))
    return line.empty() ? VKI_RESULT_WRONG_FORMAT : refuse(first, ShownText(line) + kNotAHeader);
  const size_t columns = fields.size();
  ObjectNames header;
  header.Set(fields, columns);
  std::vector<VKI_ATTRIBUTE> nameItems;
  for (const std::string& l : header.labels)
    nameItems.push_back({l.c_str(), "", VKI_ATTR_TEXT});
  VKI_ATTRIBUTE_LIST nameList{static_cast<int32_t>(nameItems.size()), nameItems.data()};
  VKI_HEADER h{};
  InitHead(&h.head, VKI_REC_HEADER, 0);
  h.description = "Boundary text file";
  h.projectionType = -1;
  h.attributes = &nameList;
  if (!ctx.Send(&h.head))
    return VKI_RESULT_OK;

  ObjectNames object;
  std::vector<double> xy;
  std::vector<int32_t> rings;
  long position = first;
  long objects = 0;
  bool haveHeader = true;
  for (;;) {
    if (!haveHeader) {
      position = in.Position();
      if (!in.Next(line))
        break;
      if (line.find_first_not_of(" \t") == std::string::npos)
        continue;
      if (!ParseHeaderLine(line, fields, count))
        return refuse(position, ShownText(line) + kNotAHeader);
    }
    haveHeader = false;
    if (count == 0 || count == -1)
      return refuse(position, "no object has a vertex count of " + std::to_string(count));
    const long vertices = count < 0 ? -count : count;
    if (static_cast<double>(vertices) > size)  // more vertices than bytes left
      return refuse(position, "the vertex count " + std::to_string(count) + " is more than the file holds");
    xy.clear();
    for (long v = 0; v < vertices; ++v) {
      double x = 0;
      double y = 0;
      const long at = in.Position();
      if (!in.Next(line))
        return refuse(at, "the file ends after " + std::to_string(v) + " of the object's " +
                              std::to_string(vertices) + " vertices");
      if (!ParseVertex(line, x, y))
        return refuse(at, ShownText(line) + " is not a vertex of two finite numbers");
      xy.push_back(x);
      xy.push_back(y);
    }
    object.Set(fields, columns);
    const int32_t idFlags = VKI_HAS_IDS;
    bool ok = true;
    if (count > 2) {
      rings.clear();
      const size_t total = xy.size() / 2;
      size_t ringStart = 0;
      std::vector<double> kept;
      kept.reserve(xy.size());
      for (size_t v = 0; v < total; ++v) {
        const double x = xy[2 * v];
        const double y = xy[2 * v + 1];
        const size_t inRing = kept.size() / 2 - ringStart;
        if (inRing == 0 && !rings.empty() && x == xy[0] && y == xy[1])
          continue;  // the return to the polygon's first vertex
        kept.push_back(x);
        kept.push_back(y);
        if (inRing > 0 && x == kept[2 * ringStart] && y == kept[2 * ringStart + 1]) {
          rings.push_back(static_cast<int32_t>(inRing + 1));
          ringStart = kept.size() / 2;
        }
      }
      if (kept.size() / 2 > ringStart)
        rings.push_back(static_cast<int32_t>(kept.size() / 2 - ringStart));
      xy.swap(kept);
      ok = SendPolygon(ctx, position, idFlags, &object.ids, &object.list, static_cast<int32_t>(rings.size()),
                       rings.data(), xy.data());
    } else if (count < -1) {
      ok = SendPolyline(ctx, position, idFlags, &object.ids, &object.list, static_cast<int32_t>(vertices), xy.data());
    } else if (count == 1) {
      ok = SendPoint(ctx, position, idFlags, &object.ids, &object.list, xy[0], xy[1]);
    } else {  // 2: an ellipse
      const double rx = std::fabs(xy[2]);
      const double ry = xy[3] == 0 ? rx : std::fabs(xy[3]);
      VKI_SHAPE rec{};
      InitHead(&rec.head, VKI_REC_ELLIPSE, position);
      rec.head.flags = idFlags;
      rec.ids = &object.ids;
      rec.attributes = &object.list;
      rec.line.style = -1;
      rec.box = {xy[0] - rx, xy[1] + ry, xy[0] + rx, xy[1] - ry};
      ok = ctx.Send(&rec.head);
    }
    if (!ok)
      return VKI_RESULT_OK;
    if ((++objects & 63) == 0 && size > 0 && !ctx.Progress(in.Position() / size))
      return VKI_RESULT_OK;
  }
  return SendEnd(ctx);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VKI_INFO(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries)
{
  return vkifilter::FillEntries(info, entries, Run);
}
