// Import filter for the program's own interchange text (.vki), as
// platform/filters/FORMATS.md describes it: a header, then one record per
// object of every kind the import road knows, with identifiers, values,
// pens and brushes. A file with an EXTENT line is read once, one without
// twice. Anything that does not follow the description makes the run
// answer "wrong format".
#include <cmath>
#include <string>
#include <vector>

#include "../FilterKit.h"

namespace {

using namespace vkifilter;

// Angles in the text are degrees while the records want radians, so Send multiplies by this: 90
// becomes about 1.5708.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Strips comment lines ("#" as the first non-blank character).
std::string WithoutComments(const std::string& text)
{
  // Each line keeps a line break even when its content is dropped, so words on neighbouring lines
  // never run together: "#a", "b" becomes an empty line and "b". A "#" that follows other
  // characters on its line is left in place.
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = text.find_first_of("\r\n", i);
    if (end == std::string::npos)
      end = text.size();
    // The search can run past a blank line into the next one, hence the comparison with end before
    // the character is tested.
    size_t first = text.find_first_not_of(" \t", i);
    if (first == std::string::npos || first >= end || text[first] != '#')
      out.append(text, i, end - i);
    out.push_back('\n');
    i = end + 1;
  }
  return out;
}

// One object while it is being collected. Its opening line sets type and numbers, later lines such
// as id, values, pen, brush or mask add to it, and it goes out only when the next opening word
// shows that it is complete.
struct Object {
  // -1 means that no object is open; Run then has nothing to send and refuses lines that would add
  // to an object.
  int type = -1;
  long position = 0;
  // The meaning depends on type: x, y pairs for points, polylines and polygons; x, y, height,
  // angle for text; four box values first for shapes, arcs, images and metafiles, then rotation
  // and corner radius, or the start and end points.
  std::vector<double> numbers;  // coordinates and sizes as read
  // Vertex count of each polygon ring; the rings' coordinates follow one another in numbers.
  std::vector<int32_t> rings;
  std::string text;
  std::string face;
  VKI_IDS ids{};
  bool hasIds = false;
  // Matched by position with the header's names, the first value going with the first name.
  std::vector<std::string> values;
  bool hasLine = false;
  bool hasFill = false;
  VKI_LINE line{};
  VKI_FILL fill{};
  std::string bytes;   // images and metafiles: the file's contents
  std::string second;  // images: the mask's packed bitmap
};

// The folder part of a path, with its closing "/"; empty for a bare name.
std::string FolderOf(const char* path)
{
  // "maps/a.vki" gives "maps/" and "a.vki" gives an empty string, so a file name can be appended
  // directly in both cases.
  const std::string p(path);
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

// A file beside the .vki: a plain name, no folders, so that a file cannot
// reach anything outside its own folder.
bool ReadBesideFile(const std::string& folder, const std::string& name, std::string& out)
{
  // "." and ".." hold no slash, so they need tests of their own.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    return false;
  return ReadWholeFile(folder + name, out);
}

// The packed bitmap of a BMP file: the file without its 14-byte file header.
bool PackedBitmapOf(std::string& file)
{
  // A file must be longer than 54 bytes: the 14-byte file header, a 40-byte info header and at
  // least something after them.
  if (file.size() <= 14 + 40 || file[0] != 'B' || file[1] != 'M')
    return false;
  // With the file header gone the data begins at the info header, which is the packed form the
  // image record carries.
  file.erase(0, 14);
  return true;
}

// A cursor over the tokens that moves forward only. Word, Text and Numbers leave a token that does
// not fit unread, whereas CountOf steps over it even on failure; Run gives up on the first
// failure, so it never has to back up.
class Reader {
 public:
  Reader(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}
  bool AtEnd() const { return m_at >= m_tokens.size(); }
  // Requires that AtEnd is false; the index is not checked here.
  const Token& Peek() const { return m_tokens[m_at]; }
  std::string Word()
  {
    // An empty result stands for both the end of the tokens and a quoted string. It matches no
    // keyword, so both callers' chains end in their refusing branch.
    if (AtEnd() || m_tokens[m_at].quoted)
      return std::string();
    // Lower-casing makes keywords match whatever their case in the file.
    return Lower(m_tokens[m_at++].text);
  }
  bool Text(std::string& out)
  {
    if (AtEnd() || !m_tokens[m_at].quoted)
      return false;
    out = m_tokens[m_at++].text;
    return true;
  }
  bool Numbers(std::vector<double>& out, size_t n)
  {
    // Appends to out as it goes, so a failed read leaves the numbers before the bad token in it.
    // Memory grows with the tokens present, not with the count the file claims.
    for (size_t i = 0; i < n; ++i) {
      double v = 0;
      if (AtEnd() || !Number(m_tokens[m_at], v))
        return false;
      ++m_at;
      out.push_back(v);
    }
    return true;
  }
  bool CountOf(long& n) { return !AtEnd() && Count(m_tokens[m_at++], n); }
  long Position() const { return AtEnd() ? 0 : m_tokens[m_at].position; }
  double Fraction() const { return m_tokens.empty() ? 1 : static_cast<double>(m_at) / m_tokens.size(); }

 private:
  std::vector<Token> m_tokens;
  size_t m_at = 0;
};

// Clamps to 0 to 255 and drops the fraction: 300 gives 255, -4 gives 0 and 12.9 gives 12.
uint8_t Byte(double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// Sends the object; 0 stopped.
int Send(RunContext& ctx, Object& o, const std::vector<std::string>& names)
{
  // The items point into names and o.values, and the list itself lives on this stack frame, so the
  // record's pointers hold only until this function resets the object.
  std::vector<VKI_ATTRIBUTE> items;
  // The shorter list decides: three values under two names send two attributes, and one value
  // under two names sends one.
  for (size_t i = 0; i < o.values.size() && i < names.size(); ++i)
    items.push_back({names[i].c_str(), o.values[i].c_str(), VKI_ATTR_UNSTATED});
  VKI_ATTRIBUTE_LIST list{static_cast<int32_t>(items.size()), items.data()};
  const VKI_ATTRIBUTE_LIST* attrs = items.empty() ? nullptr : &list;
  const int32_t flags = (o.hasIds ? VKI_HAS_IDS : 0) | (o.hasLine ? VKI_HAS_LINE : 0) | (o.hasFill ? VKI_HAS_FILL : 0);
  // The cases below index n without a size check. They rely on Run, which reads the full set of
  // numbers for a type and ends the run if any is missing.
  const std::vector<double>& n = o.numbers;
  bool ok = true;
  switch (o.type) {
    case VKI_REC_POINT: {
      VKI_POINT r{};
      InitHead(&r.head, o.type, o.position);
      r.head.flags = flags;
      // The pointer is set even when no id line was given; the VKI_HAS_IDS flag tells whether the
      // block was filled.
      r.ids = &o.ids;
      r.attributes = attrs;
      r.line = o.line;
      r.fill = o.fill;
      r.x = n[0];
      r.y = n[1];
      ok = ctx.Send(&r.head);
      break;
    }
    case VKI_REC_POLYLINE: {
      VKI_POLYLINE r{};
      InitHead(&r.head, o.type, o.position);
      // The polyline record has no fill member, so a brush given for it must not be announced.
      r.head.flags = flags & ~VKI_HAS_FILL;
      r.ids = &o.ids;
      r.attributes = attrs;
      r.line = o.line;
      // numbers holds x, y pairs, so six numbers make three vertices.
      r.count = static_cast<int32_t>(n.size() / 2);
      r.vertices = n.data();
      ok = ctx.Send(&r.head);
      break;
    }
    case VKI_REC_POLYGON: {
      VKI_POLYGON r{};
      InitHead(&r.head, o.type, o.position);
      r.head.flags = flags;
      r.ids = &o.ids;
      r.attributes = attrs;
      r.line = o.line;
      r.fill = o.fill;
      r.ringCount = static_cast<int32_t>(o.rings.size());
      r.ringCounts = o.rings.data();
      r.vertices = n.data();
      ok = ctx.Send(&r.head);
      break;
    }
    case VKI_REC_TEXT: {
      VKI_TEXT r{};
      InitHead(&r.head, o.type, o.position);
      r.head.flags = o.hasFill ? VKI_HAS_FILL : 0;
      r.x = n[0];
      r.y = n[1];
      r.height = n[2];
      r.widthDivisor = 1;
      r.angle = n[3] * kRadiansPerDegree;
      CopyText(r.faceName, sizeof r.faceName, o.face);
      r.alignment = 0x0102;  // left, base line
      // Text has no brush of its own: the brush line's foreground becomes the letter colour and
      // its background the colour behind.
      std::memcpy(r.textColour, o.fill.foreground, 3);
      std::memcpy(r.backColour, o.fill.background, 3);
      r.text = o.text.c_str();
      r.attributes = attrs;
      ok = ctx.Send(&r.head);
      break;
    }
    case VKI_REC_ELLIPSE:
    case VKI_REC_RECTANGLE:
    case VKI_REC_ROUNDRECT: {
      VKI_SHAPE r{};
      InitHead(&r.head, o.type, o.position);
      r.head.flags = flags;
      r.ids = &o.ids;
      r.attributes = attrs;
      r.line = o.line;
      r.fill = o.fill;
      r.box = {n[0], n[1], n[2], n[3]};
      r.rotation = n[4] * kRadiansPerDegree;
      r.cornerRadius = o.type == VKI_REC_ROUNDRECT ? n[5] : 0;
      ok = ctx.Send(&r.head);
      break;
    }
    case VKI_REC_ARC:
    case VKI_REC_PIE:
    case VKI_REC_CHORD: {
      VKI_ARC r{};
      InitHead(&r.head, o.type, o.position);
      // An arc is an open curve, so the fill flag is kept for pies and chords only.
      r.head.flags = o.type == VKI_REC_ARC ? (flags & ~VKI_HAS_FILL) : flags;
      r.ids = &o.ids;
      r.attributes = attrs;
      r.line = o.line;
      r.fill = o.fill;
      r.box = {n[0], n[1], n[2], n[3]};
      r.startX = n[4];
      r.startY = n[5];
      r.endX = n[6];
      r.endY = n[7];
      ok = ctx.Send(&r.head);
      break;
    }
    case VKI_REC_IMAGE: {
      VKI_IMAGE r{};
      InitHead(&r.head, o.type, o.position);
      r.image = o.bytes.data();
      r.imageSize = o.bytes.size();
      // Without a mask the second pointer stays null and its size 0.
      if (!o.second.empty()) {
        r.second = o.second.data();
        r.secondSize = o.second.size();
      }
      r.frame = {n[0], n[1], n[2], n[3]};
      r.attributes = attrs;
      ok = ctx.Send(&r.head);
      break;
    }
    case VKI_REC_METAFILE: {
      VKI_METAFILE r{};
      InitHead(&r.head, o.type, o.position);
      r.attributes = attrs;
      r.frame = {n[0], n[1], n[2], n[3]};
      r.bytes = o.bytes.data();
      r.size = o.bytes.size();
      r.kind = 2;
      ok = ctx.Send(&r.head);
      break;
    }
    default:
      break;
  }
  // Must follow the send, since the record points into o. It also puts type back to -1, so nothing
  // carries over to the next object.
  o = Object{};
  return ok ? 1 : 0;
}

int Run(void* handle, const VKI_RUN_RECORD* run)
{
  // Missing arguments answer 0, which is neither of the two named results.
  if (!handle || !run || !run->path || !run->entries)
    return 0;
  std::string text;
  if (!ReadWholeFile(run->path, text))
    return VKI_RESULT_WRONG_FORMAT;
  Reader in(Tokenize(WithoutComments(text), 0));
  if (in.Word() != "vki")
    return VKI_RESULT_WRONG_FORMAT;
  long version = 0;
  if (!in.CountOf(version) || version != 1)
    return VKI_RESULT_WRONG_FORMAT;

  // --- header
  VKI_HEADER h{};
  InitHead(&h.head, VKI_REC_HEADER, 0);
  h.projectionType = -1;
  std::string description = "Interchange text";
  std::vector<std::string> names;
  // Header lines may come in any order and end with "data". If the tokens run out first, Word
  // returns an empty string and the last branch ends the loop.
  for (;;) {
    const std::string w = in.Word();
    if (w == "data")
      break;
    std::vector<double> e;
    if (w == "description") {
      if (!in.Text(description))
        return VKI_RESULT_WRONG_FORMAT;
    } else if (w == "projection") {
      const std::string p = in.Word();
      if (p == "latlon") {
        h.projectionType = 0;
        h.head.typeFlags |= VKI_HDR_PROJECTION;
      } else if (p != "none") {
        return VKI_RESULT_WRONG_FORMAT;
      }
    } else if (w == "extent") {
      if (!in.Numbers(e, 4))
        return VKI_RESULT_WRONG_FORMAT;
      h.extent = {e[0], e[1], e[2], e[3]};
      h.head.typeFlags |= VKI_HDR_EXTENT;
    } else if (w == "names") {
      std::string n;
      // Takes quoted strings up to the first unquoted token; a further names line adds to the
      // list.
      while (!in.AtEnd() && in.Peek().quoted && in.Text(n))
        names.push_back(n);
    } else {
      return VKI_RESULT_WRONG_FORMAT;
    }
  }
  // Pointers into description and names are taken only now, after the loop, because reading more
  // header lines could move the strings.
  h.description = description.c_str();
  std::vector<VKI_ATTRIBUTE> nameItems;
  for (const std::string& n : names)
    nameItems.push_back({n.c_str(), "", VKI_ATTR_TEXT});
  VKI_ATTRIBUTE_LIST nameList{static_cast<int32_t>(nameItems.size()), nameItems.data()};
  h.attributes = names.empty() ? nullptr : &nameList;
  RunContext ctx(run);
  // A refusal from the program is a stop, not a fault in the file, so the run still answers OK.
  // The same holds for the sends and progress calls below.
  if (!ctx.Send(&h.head))
    return VKI_RESULT_OK;

  // --- records
  const std::string folder = FolderOf(run->path);
  Object o;
  long objects = 0;
  std::string layerName;
  for (;;) {
    if (in.AtEnd())
      return VKI_RESULT_WRONG_FORMAT;  // no END line: the file was cut
    // Taken before Word, which moves past the keyword.
    const long position = in.Position();
    const std::string w = in.Word();
    // Words that complete the object before them. Layer, zlevel and end are included so that a
    // pending object goes out first and the records keep the order of the file.
    const bool starts = w == "point" || w == "polyline" || w == "polygon" || w == "text" || w == "ellipse" ||
                        w == "rect" || w == "roundrect" || w == "arc" || w == "pie" || w == "chord" ||
                        w == "image" || w == "metafile" || w == "layer" || w == "zlevel" || w == "end";
    if (starts) {
      if (o.type >= 0 && !Send(ctx, o, names))
        return VKI_RESULT_OK;
      // Progress is reported at every 64th opening word, layer and zlevel lines included.
      if ((++objects & 63) == 0 && !ctx.Progress(in.Fraction()))
        return VKI_RESULT_OK;
    }
    o.position = position;
    bool ok = true;
    long count = 0;
    if (w == "end") {
      VKI_HEAD end{};
      InitHead(&end, VKI_REC_END, position);
      // The result does not matter here, as the run is over either way; text after "end" is not
      // read.
      ctx.Send(&end);
      return VKI_RESULT_OK;
    } else if (w == "layer") {
      // A layer line opens no object, so type stays -1 and an id or pen line directly after it
      // makes the file wrong.
      ok = in.Text(layerName);
      VKI_LAYER_NAME r{};
      InitHead(&r.head, VKI_REC_LAYER_NAME, position);
      r.name = layerName.c_str();
      if (ok && !ctx.Send(&r.head))
        return VKI_RESULT_OK;
    } else if (w == "zlevel") {
      std::vector<double> z;
      ok = in.Numbers(z, 1);
      VKI_ZLEVEL r{};
      InitHead(&r.head, VKI_REC_ZLEVEL, position);
      // z has an element only if the number was read.
      r.z = ok ? z[0] : 0;
      if (ok && !ctx.Send(&r.head))
        return VKI_RESULT_OK;
    } else if (w == "point") {
      o.type = VKI_REC_POINT;
      ok = in.Numbers(o.numbers, 2);
    } else if (w == "polyline") {
      o.type = VKI_REC_POLYLINE;
      // The limit is tested before doubling and keeps the count within the record's 32-bit field;
      // a single vertex is accepted.
      ok = in.CountOf(count) && count >= 1 && count < 100000000 && in.Numbers(o.numbers, 2 * count);
    } else if (w == "polygon") {
      o.type = VKI_REC_POLYGON;
      long rings = 0;
      long total = 0;
      ok = in.CountOf(rings) && rings >= 1 && rings <= 65535;
      // All ring counts come before the coordinates. For rings of 4 and 3 vertices total is 7, so
      // 14 numbers follow and the second ring starts at index 8.
      for (long r = 0; ok && r < rings; ++r) {
        ok = in.CountOf(count) && count < 100000000;
        o.rings.push_back(static_cast<int32_t>(count));
        total += count;
      }
      ok = ok && total < 100000000 && in.Numbers(o.numbers, 2 * total);
    } else if (w == "text") {
      o.type = VKI_REC_TEXT;
      ok = in.Numbers(o.numbers, 4) && in.Text(o.face) && in.Text(o.text);
    } else if (w == "ellipse" || w == "rect") {
      o.type = w == "ellipse" ? VKI_REC_ELLIPSE : VKI_REC_RECTANGLE;
      ok = in.Numbers(o.numbers, 5);
    } else if (w == "roundrect") {
      o.type = VKI_REC_ROUNDRECT;
      ok = in.Numbers(o.numbers, 6);
    } else if (w == "arc" || w == "pie" || w == "chord") {
      o.type = w == "arc" ? VKI_REC_ARC : w == "pie" ? VKI_REC_PIE : VKI_REC_CHORD;
      ok = in.Numbers(o.numbers, 8);
    } else if (w == "image" || w == "metafile") {
      o.type = w == "image" ? VKI_REC_IMAGE : VKI_REC_METAFILE;
      std::string name;
      // The steps stop at the first failure. A metafile's contents are passed on unchanged, while
      // an image must be a BMP file and loses its file header.
      ok = in.Numbers(o.numbers, 4) && in.Text(name) && ReadBesideFile(folder, name, o.bytes) &&
           (o.type == VKI_REC_METAFILE || PackedBitmapOf(o.bytes));
    } else if (w == "mask" && o.type == VKI_REC_IMAGE) {
      std::string name;
      // Accepted only while an image is the open object; after any other type the word falls
      // through to the refusal at the end.
      ok = in.Text(name) && ReadBesideFile(folder, name, o.second) && PackedBitmapOf(o.second);
    } else if (w == "id" && o.type >= 0) {
      std::string p;
      std::string s;
      // Both strings are required; an object without a secondary ID needs an empty quoted string.
      ok = in.Text(p) && in.Text(s);
      CopyText(o.ids.primary, sizeof o.ids.primary, p);
      CopyText(o.ids.secondary, sizeof o.ids.secondary, s);
      o.hasIds = true;
    } else if (w == "values" && o.type >= 0) {
      std::string v;
      while (!in.AtEnd() && in.Peek().quoted && in.Text(v))
        o.values.push_back(v);
    } else if (w == "pen" && o.type >= 0) {
      std::vector<double> p;
      // Red, green, blue, style, width; the file gives red first although the record stores blue
      // first.
      ok = in.Numbers(p, 5);
      if (ok) {
        o.hasLine = true;
        o.line.red = Byte(p[0]);
        o.line.green = Byte(p[1]);
        o.line.blue = Byte(p[2]);
        o.line.style = static_cast<int32_t>(p[3]);
        o.line.width = p[4];
        // Checked after the fraction is cut off, so 5.5 passes as style 5 and 6 is refused.
        ok = o.line.style >= -1 && o.line.style <= 5;
      }
    } else if (w == "brush" && o.type >= 0) {
      std::vector<double> b;
      // Kind, then foreground and background as red, green, blue. The record's arrays run blue,
      // green, red, which is why red goes to index 2.
      ok = in.Numbers(b, 7);
      if (ok) {
        o.hasFill = true;
        o.fill.kind = static_cast<int32_t>(b[0]);
        o.fill.foreground[2] = Byte(b[1]);
        o.fill.foreground[1] = Byte(b[2]);
        o.fill.foreground[0] = Byte(b[3]);
        o.fill.background[2] = Byte(b[4]);
        o.fill.background[1] = Byte(b[5]);
        o.fill.background[0] = Byte(b[6]);
      }
    } else {
      // Reached by unknown words, by a quoted string where a keyword belongs and by additions with
      // no open object. Word does not consume a quoted string, so going on would loop on it
      // forever.
      ok = false;
    }
    if (!ok)
      return VKI_RESULT_WRONG_FORMAT;
  }
}

}  // namespace

// C linkage and default visibility keep the plain name VKI_INFO in the library's symbol table,
// where the program looks it up after loading. Run is handed over as this filter's own part of the
// entry table.
extern "C" __attribute__((visibility("default"))) int VKI_INFO(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries)
{
  return vkifilter::FillEntries(info, entries, Run);
}
