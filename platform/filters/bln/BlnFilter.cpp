// Import filter for blanking files (.bln): runs of vertices, each after a
// header line of its vertex count and its blanking flag ("%d 1"; blanks or
// a comma between the fields), optionally followed by a quoted name. The
// vertices are "x, y" lines. A run of at least four vertices that returns
// to its first vertex is an area, a run of one vertex a point, every other
// run a line. The name (when any run has one) is the attribute "Name 1"
// and the primary identifier. The extent is known only at the end: the
// program reads the file twice. A header that is not a count, a count below
// 1 or a file that ends inside a run makes the run answer "wrong format".
#include <cerrno>
#include <string>
#include <vector>

#include "../FilterKit.h"

namespace {

using namespace vkifilter;

// count, flag and the name of a header line. False when it is none.
bool ParseHeader(const std::string& line, long& count, std::string& name)
{
  const char* s = line.c_str();
  char* end = nullptr;
  errno = 0;
  count = std::strtol(s, &end, 10);
  if (end == s || errno != 0)
    return false;
  s = end;
  while (*s == ' ' || *s == '\t' || *s == ',')
    ++s;
  if (*s) {
    std::strtol(s, &end, 10);  // the blanking flag
    if (end == s)
      return false;
    s = end;
  }
  while (*s == ' ' || *s == '\t' || *s == ',')
    ++s;
  name.clear();
  if (*s == '"') {
    ++s;
    while (*s && *s != '"')
      name.push_back(*s++);
    if (*s != '"')
      return false;
    ++s;
  }
  while (*s == ' ' || *s == '\t')
    ++s;
  return *s == 0;
}

int Run(void* handle, const VKI_RUN_RECORD* run)
{
  if (!handle || !run || !run->path || !run->entries)
    return 0;
  LineReader in(run->path);
  if (!in.IsOpen())
    return VKI_RESULT_WRONG_FORMAT;
  const double size = static_cast<double>(in.Size());
  RunContext ctx(run);

  static const VKI_ATTRIBUTE kNameItem{"Name 1", "", VKI_ATTR_TEXT};
  VKI_ATTRIBUTE_LIST names{1, &kNameItem};
  VKI_HEADER h{};
  InitHead(&h.head, VKI_REC_HEADER, 0);
  h.description = "Blanking file";
  h.projectionType = -1;
  h.attributes = &names;
  if (!ctx.Send(&h.head))
    return VKI_RESULT_OK;

  std::string line;
  std::string name;
  std::vector<double> xy;
  long objects = 0;
  for (;;) {
    const long position = in.Position();
    if (!in.Next(line))
      break;
    if (line.find_first_not_of(" \t") == std::string::npos)
      continue;
    long count = 0;
    if (!ParseHeader(line, count, name) || count < 1 || static_cast<double>(count) > size)
      return VKI_RESULT_WRONG_FORMAT;
    xy.clear();
    for (long v = 0; v < count; ++v) {
      double x = 0;
      double y = 0;
      if (!in.Next(line) || !ParseVertex(line, x, y))
        return VKI_RESULT_WRONG_FORMAT;
      xy.push_back(x);
      xy.push_back(y);
    }
    VKI_ATTRIBUTE item{"Name 1", name.c_str(), VKI_ATTR_TEXT};
    VKI_ATTRIBUTE_LIST list{1, &item};
    VKI_IDS ids{};
    CopyText(ids.primary, sizeof ids.primary, name);
    const int32_t flags = name.empty() ? 0 : VKI_HAS_IDS;
    bool ok = true;
    const bool closed = count >= 4 && xy[0] == xy[2 * count - 2] && xy[1] == xy[2 * count - 1];
    if (closed) {
      const int32_t ring = static_cast<int32_t>(count);
      ok = SendPolygon(ctx, position, flags, &ids, &list, 1, &ring, xy.data());
    } else if (count == 1) {
      ok = SendPoint(ctx, position, flags, &ids, &list, xy[0], xy[1]);
    } else {
      ok = SendPolyline(ctx, position, flags, &ids, &list, static_cast<int32_t>(count), xy.data());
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
