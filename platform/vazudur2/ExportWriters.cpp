/*
 * Writes a recorded drawing as vector files, pictures or pages. RegisterStandardExportFormats puts
 * the table kFormats into the library's list, where each entry has a maker for its writer. A
 * writer first receives escapes with fields, attributes, layers or the coordinate system, and
 * Finish then plays the recording. Vector writers play it through Capture into Feature objects and
 * format those in Write; raster writers play it into a bitmap, page writers into a PDF or SVG
 * context. State lives in the writer, apart from the memory files that ShapeWriter shares with
 * shapelib.
 */
#include "vazudur2/ExportWriters.h"

#include <shapefil.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "vazudur2/GeoTiffWriter.h"
#include "vazudur2/PngEncoder.h"
#include "win/crtformat.h"
#include "win/files.h"
#include "win/memory.h"

namespace {

// Up to ten significant digits without trailing zeros: 2.50 becomes 2.5 and 1234567.891234 becomes
// 1234567.891. NaN and infinity become 0, so that the text files hold plain numbers only. The
// decimal point follows LC_NUMERIC.
std::string Num(double v)
{
  if (!std::isfinite(v))
    v = 0;
  char b[40];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

// Used for geographic output when no datum was sent or the datum has no text of its own.
const char* const kWgs84Wkt =
    "GEOGCS[\"GCS_WGS_1984\",DATUM[\"D_WGS_1984\",SPHEROID[\"WGS_1984\",6378137.0,298.257223563]],"
    "PRIMEM[\"Greenwich\",0.0],UNIT[\"Degree\",0.0174532925199433]]";

}  // namespace

// Keeps what describes the coordinate system; a later record of a kind replaces the earlier one.
// False means a null record or a code that is not kept here.
bool ExportGeodesy::Escape(int code, const void* record)
{
  if (!record)
    return false;
  switch (code) {
    case IMA_ESC_PROJECTION:
      projection = *static_cast<const ZORide::PROJDATA*>(record);
      hasProjection = true;
      return true;
    case IMA_ESC_DATUM: {
      const auto* d = static_cast<const IMAEXPDATUM*>(record);
      datum = d->nDatum;
      datumParams = d->params;
      hasDatum = true;
      return true;
    }
    case IMA_ESC_GEOREFERENCE: {
      const auto* g = static_cast<const IMAEXPGEOREF*>(record);
      georefKind = g->nKind;
      // The points are copied. A null list or a negative count gives an empty range, which clears
      // the earlier controls.
      controls.assign(g->ref.points, g->ref.points + std::max(0, g->ref.points ? g->ref.count : 0));
      return true;
    }
    default:
      return false;
  }
}

// The text for a shapefile's .prj. Geographic output always gets one. Projected output gets an
// empty text without a projection or with a scale that is not above zero, and ShapeWriter then
// writes no .prj.
std::string ExportGeodesy::WellKnownText(bool geographic) const
{
  if (geographic) {
    std::string wkt = hasDatum ? ZORide::DatGeographicWellKnownText(datum) : std::string();
    return wkt.empty() ? kWgs84Wkt : wkt;
  }
  // Written as a negation so that a NaN scale is refused too.
  if (!hasProjection || !(projection.scale > 0))
    return "";
  // The reciprocal is handed over: a scale of 0.001 gives 1000.
  return ZORide::ProjWellKnownText(projection, 1.0 / projection.scale);
}

namespace {

// Cuts the extension, but only in the last part of the path: /a.b/c.shp gives /a.b/c, while /a.b/c
// stays whole because its dot belongs to a directory.
std::string Base(const std::string& path)
{
  const size_t dot = path.find_last_of('.'), slash = path.find_last_of('/');
  return dot == std::string::npos || (slash != std::string::npos && slash > dot) ? path : path.substr(0, dot);
}

// --- What the drawing holds, in output coordinates ------------------------------

struct Feature {
  enum Kind { kPolygon, kPolyline, kPoint, kText } kind = kPolygon;
  // The points of all rings, one ring after another.
  std::vector<IMAPOINT> pts;
  // The number of points in each ring, for polygons only: {5, 4} splits nine points into a ring of
  // five and one of four.
  std::vector<int> rings;
  std::string text;
  // In output units, set for texts only.
  double textHeight = 0;
  // Values by attribute name; empty for the later primitives of an object.
  std::map<std::string, std::string> attrs;
  std::string layer;
  COLORREF line = 0, fill = 0xFFFFFF;
};

// An attribute or layer start held back until the drawing is played. `before` places it among the
// drawing records, so that Capture can give it to the primitive that follows it.
struct PendingEscape {
  UINT before;  // drawing records before it
  int code;
  std::string name, value;
};

// Plays the recording and keeps each primitive as a feature, its points
// taken through the recorded mapping to device units and from there to the
// output coordinates of the extent's corners.
class Capture : public CGDC {
 public:
  // Keeps references only, so the data, escapes and output list must outlive this object.
  Capture(const IMAEXPORTDATA& data, std::vector<PendingEscape>& escapes, std::vector<Feature>& out)
      : m_data(data), m_escapes(escapes), m_out(out)
  {
    // Playing needs a device; Finish checks GetHGDC to see whether there is one.
    SetHGDC(g_imaFnTab.CreateHdcDevice(nullptr));
  }
  bool Polyline(const IMAPOINT* p, int n) override { return Add(Feature::kPolyline, p, n, nullptr, 0); }
  bool Polygon(const IMAPOINT* p, int n) override { return Add(Feature::kPolygon, p, n, &n, 1); }
  bool PolyPolygon(const IMAPOINT* p, const int* rings, int k) override
  {
    // The points of all rings lie in one array, so its length is the sum of the ring sizes.
    int n = 0;
    for (int i = 0; i < k; ++i)
      n += rings[i];
    return Add(Feature::kPolygon, p, n, rings, k);
  }
  bool Rectangle(double l, double t, double r, double b) override
  {
    IMAPOINT p[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    int n = 4;
    return Add(Feature::kPolygon, p, 4, &n, 1);
  }
  // The corner radii are dropped; the outline kept is the full rectangle.
  bool RoundRect(double l, double t, double r, double b, double, double) override { return Rectangle(l, t, r, b); }
  bool Ellipse(double l, double t, double r, double b) override
  {
    // One point every 5 degrees, starting at the right edge: the box from (0, 0) to (10, 4) has
    // p[0] = (10, 2) and p[18] = (5, 4). The points are made before the mapping, so a rotation
    // turns the ellipse as well.
    std::vector<IMAPOINT> p(72);
    for (int i = 0; i < 72; ++i) {
      const double a = i * 2 * M_PI / 72;
      p[static_cast<size_t>(i)] = {(l + r) / 2 + (r - l) / 2 * std::cos(a), (t + b) / 2 + (b - t) / 2 * std::sin(a)};
    }
    int n = 72;
    return Add(Feature::kPolygon, p.data(), 72, &n, 1);
  }
  bool DrawMarker(const IMAPOINT* p, int n) override
  {
    // Each marker becomes a feature of its own; the first takes the waiting attributes.
    for (int i = 0; i < n; ++i)
      Add(Feature::kPoint, p + i, 1, nullptr, 0);
    return true;
  }
  bool TextOut(double x, double y, const char* text) override
  {
    IMAPOINT p{x, y};
    if (!Add(Feature::kText, &p, 1, nullptr, 0))
      return false;
    // Add has just appended this text's feature, so it is the last one.
    m_out.back().text = text ? text : "";
    // The height is mapped as two points and their distance taken: the mapping's offset drops out,
    // and a rotated text keeps its length.
    IMAPOINT h[2] = {{0, 0}, {0, GetTextHeight()}};
    Map(h, 2);
    m_out.back().textHeight = std::hypot(h[1].x - h[0].x, h[1].y - h[0].y);
    return true;
  }
  bool MTXTextOut(double x, double y, const char* text, IMARECT*) override { return TextOut(x, y, text); }
  void SetLineColor(COLORREF c) override { m_line = c; }
  void SetFillColor(COLORREF c) override { m_fill = c; }

 private:
  // Goes in two steps: the recorded transform to device units, then linearly between the two
  // corners. With a width of 200 and corner x values 1000 and 1400, dx = 50 gives 1000 + 50 / 200
  // * 400 = 1100. A second corner below the first turns the y axis over.
  void Map(IMAPOINT* p, int n) const
  {
    IMAXFORM xf;
    GetCTM(&xf);
    // A size of zero or less counts as 1, so the divisions below are defined.
    const double w = m_data.nDeviceWidth > 0 ? m_data.nDeviceWidth : 1;
    const double h = m_data.nDeviceHeight > 0 ? m_data.nDeviceHeight : 1;
    const IMAPOINT a = m_data.mapCorners[0], b = m_data.mapCorners[1];
    for (int i = 0; i < n; ++i) {
      const double dx = xf.m11 * p[i].x + xf.m21 * p[i].y + xf.dx;
      const double dy = xf.m12 * p[i].x + xf.m22 * p[i].y + xf.dy;
      p[i] = {a.x + dx / w * (b.x - a.x), a.y + dy / h * (b.y - a.y)};
    }
  }
  // Makes one feature from one primitive. An empty primitive succeeds without a feature and leaves
  // the waiting escapes to the next one.
  bool Add(Feature::Kind kind, const IMAPOINT* p, int n, const int* rings, int k)
  {
    if (n <= 0)
      return true;
    const UINT index = GetPlayingRecordIndex();
    Feature f;
    f.kind = kind;
    f.pts.assign(p, p + n);
    Map(f.pts.data(), n);
    if (rings)
      f.rings.assign(rings, rings + k);
    // the attributes sent since the previous object belong to this one
    while (m_next < m_escapes.size() && m_escapes[m_next].before <= index) {
      // Escapes are stored in order of arrival, so m_next only moves forward. An attribute sent
      // after three drawing records has before = 3 and goes to the first primitive whose record
      // index is 3 or more.
      const PendingEscape& e = m_escapes[m_next++];
      if (e.code == IMA_ESC_LAYER_START) {
        m_layer = e.name;
        // Attributes that were waiting when a layer starts do not pass into it.
        m_attrs.clear();
      } else {
        // A name sent twice for one object keeps the later value.
        m_attrs[e.name] = e.value;
        m_fresh = true;
      }
    }
    // Unlike the attributes, the layer stays in force for the features that follow.
    f.layer = m_layer;
    // an object's attributes go with its first primitive only
    if (m_fresh)
      f.attrs = m_attrs;
    m_fresh = false;
    m_attrs.clear();
    f.line = m_line;
    f.fill = m_fill;
    m_out.push_back(std::move(f));
    return true;
  }
  const IMAEXPORTDATA& m_data;
  std::vector<PendingEscape>& m_escapes;
  std::vector<Feature>& m_out;
  // The first escape not yet applied.
  size_t m_next = 0;
  std::map<std::string, std::string> m_attrs;
  // True while attributes wait for a feature to take them.
  bool m_fresh = false;
  std::string m_layer;
  COLORREF m_line = 0, m_fill = 0xFFFFFF;
};

struct Field {
  std::string name;
  // Type 2 is a number column in the MIF and shapefile writers; other types are written as text.
  int type;
};

// The base of the vector writers: keeps the escapes and the fields, plays
// the drawing into features at the end.
class VectorWriter : public ImaExportWriter {
 public:
  VectorWriter(const IMAEXPORTDATA* data, bool keepsLayers) : m_keepsLayers(keepsLayers)
  {
    // The record is copied; a null pointer leaves the defaults.
    if (data)
      m_data = *data;
  }
  // Collects while the drawing is being recorded; nothing is written yet. `before` is the number
  // of drawing records so far. The result is 0 for a null record only, even where the code is one
  // that m_geodesy does not keep.
  int Escape(int code, const void* record, UINT before) override
  {
    if (!record)
      return 0;
    switch (code) {
      case IMA_ESC_ATTRIBUTE_FIELDS: {
        const auto* list = static_cast<const IMAATTRIBFIELDS*>(record);
        // A new field list replaces the earlier one.
        m_fields.clear();
        for (int i = 0; i < list->nCount; ++i) {
          IMAATTRIBFIELD f = list->pFields[i];
          // Works on a copy, so that a name filling its array can be ended without changing the
          // caller's record.
          f.szName[255] = 0;
          m_fields.push_back({f.szName, f.nType});
        }
        return 1;
      }
      case IMA_ESC_ATTRIBUTE: {
        const auto* a = static_cast<const IMAATTRIBUTE*>(record);
        // Name and value are copied because playback comes later: ImaExportTriangles, for one,
        // reuses a single name buffer for its triangles.
        m_escapes.push_back({before, code, a->pszName ? a->pszName : "", a->pszValue ? a->pszValue : ""});
        return 1;
      }
      case IMA_ESC_LAYER_START: {
        const auto* l = static_cast<const IMALAYERSTART*>(record);
        m_escapes.push_back({before, code, l->pszName ? l->pszName : "", ""});
        return 1;
      }
      default:
        m_geodesy.Escape(code, record);
        return 1;
    }
  }
  // 0x100 answers the export flags query of a writer that keeps layers; other queries get 0.
  int GetOutputCaps(int code) const override { return code == IMA_CAP_EXPORT_FLAGS && m_keepsLayers ? 0x100 : 0; }
  // Plays first and writes afterwards, so a drawing that cannot be played leaves the target file
  // untouched. The inner block ends Capture, which refers to `features`, before Write gets the
  // list.
  bool Finish(HENHMETAFILE drawing, const IMAEXPFILE& file) override
  {
    std::vector<Feature> features;
    {
      Capture capture(m_data, m_escapes, features);
      if (!capture.GetHGDC() || !capture.PlayRecording(drawing))
        return false;
    }
    // Gives the table formats at least one column when no fields were sent.
    if (m_fields.empty())
      m_fields.push_back({"Primary", 0});
    return Write(file.szFileName, features);
  }

 protected:
  virtual bool Write(const std::string& path, std::vector<Feature>& features) = 0;
  // Features that are objects of the map: those that came with attributes,
  // and all areas, lines and points (texts without attributes are labels).
  static bool IsObject(const Feature& f) { return f.kind != Feature::kText || !f.attrs.empty(); }
  std::string Value(const Feature& f, const std::string& name) const
  {
    auto it = f.attrs.find(name);
    // A missing attribute reads as an empty text, so columns stay in step.
    return it == f.attrs.end() ? std::string() : it->second;
  }
  IMAEXPORTDATA m_data;
  ExportGeodesy m_geodesy;
  std::vector<Field> m_fields;
  std::vector<PendingEscape> m_escapes;
  bool m_keepsLayers;
};

// Inner double quotes become single ones and line breaks become spaces, so a value cannot end its
// field or line early: a"b comes out as "a'b".
std::string Quote(const std::string& s)
{
  std::string out = "\"";
  for (char c : s)
    out += c == '"' ? '\'' : (c == '\r' || c == '\n') ? ' ' : c;
  return out + "\"";
}

// --- BNA ---------------------------------------------------------------------------

class BnaWriter : public VectorWriter {
 public:
  using VectorWriter::VectorWriter;
  bool Write(const std::string& path, std::vector<Feature>& features) override
  {
    std::string out;
    for (const Feature& f : features) {
      if (f.kind == Feature::kText)
        continue;
      // The count after the two names tells the kind: 1 is a point, a negative number a line, 3 or
      // more an area.
      const std::string head = Quote(Value(f, "Primary")) + "," + Quote(Value(f, "Secondary")) + ",";
      auto vertex = [&](const IMAPOINT& p) { out += Num(p.x) + "," + Num(p.y) + "\r\n"; };
      if (f.kind == Feature::kPoint) {
        out += head + "1\r\n";
        vertex(f.pts[0]);
      } else if (f.kind == Feature::kPolyline) {
        // Made signed before the minus, since an unsigned size would wrap; a line of five points
        // gets -5.
        out += head + std::to_string(-static_cast<long>(f.pts.size())) + "\r\n";
        for (const IMAPOINT& p : f.pts)
          vertex(p);
      } else {
        // each ring closed on its first vertex; several rings end on the
        // polygon's first vertex
        std::vector<IMAPOINT> v;
        // Where the current ring begins in f.pts.
        size_t at = 0;
        for (int n : f.rings) {
          if (n <= 0)
            continue;
          v.insert(v.end(), f.pts.begin() + static_cast<long>(at), f.pts.begin() + static_cast<long>(at + n));
          const IMAPOINT& first = f.pts[at];
          const IMAPOINT& last = f.pts[at + static_cast<size_t>(n) - 1];
          // A square given as four points becomes five; a ring that is already closed stays as it
          // is.
          if (first.x != last.x || first.y != last.y)
            v.push_back(first);
          at += static_cast<size_t>(n);
        }
        // Rings A B C and D E F come out as A B C A D E F D A, a count of 9.
        if (f.rings.size() > 1 && !v.empty())
          v.push_back(v.front());
        // A smaller count would not stand for an area, so such a polygon gets no record.
        if (v.size() < 3)
          continue;
        out += head + std::to_string(v.size()) + "\r\n";
        for (const IMAPOINT& p : v)
          vertex(p);
      }
    }
    return lxwin::WriteFileAtomic(path, out);
  }
};

// --- Interchange text (.vki) --------------------------------------------------------

class VkiWriter : public VectorWriter {
 public:
  using VectorWriter::VectorWriter;
  bool Write(const std::string& path, std::vector<Feature>& features) override
  {
    std::string out = "VKI 1\r\n";
    if (m_data.geographic)
      out += "PROJECTION LATLON\r\n";
    out += "NAMES";
    for (const Field& f : m_fields)
      out += " " + Quote(f.name);
    out += "\r\nDATA\r\n";
    std::string layer;
    for (const Feature& f : features) {
      if (!IsObject(f))
        continue;
      // A LAYER line holds for the objects after it, so it is written only where the name changes.
      if (f.layer != layer) {
        layer = f.layer;
        out += "LAYER " + Quote(layer) + "\r\n";
      }
      if (f.kind == Feature::kPoint) {
        out += "POINT " + Num(f.pts[0].x) + " " + Num(f.pts[0].y) + "\r\n";
      } else if (f.kind == Feature::kText) {
        out += "TEXT " + Num(f.pts[0].x) + " " + Num(f.pts[0].y) + " " + Num(f.textHeight) + " 0 \"\" " +
               Quote(f.text) + "\r\n";
      } else {
        if (f.kind == Feature::kPolyline) {
          out += "POLYLINE " + std::to_string(f.pts.size());
        } else {
          // The ring count and then each ring's size: an outline of four points with a hole of
          // three gives POLYGON 2 4 3.
          out += "POLYGON " + std::to_string(f.rings.size());
          for (int n : f.rings)
            out += " " + std::to_string(n);
        }
        // Four points to a line; a new line begins before points 0, 4, 8 and so on.
        for (size_t i = 0; i < f.pts.size(); ++i)
          out += std::string(i % 4 == 0 ? "\r\n " : " ") + Num(f.pts[i].x) + " " + Num(f.pts[i].y);
        out += "\r\n";
      }
      if (!f.attrs.empty()) {
        out += "  VALUES";
        // In the order of the NAMES line, with empty quotes for a missing value, so that values
        // match their names by position.
        for (const Field& fd : m_fields)
          out += " " + Quote(Value(f, fd.name));
        out += "\r\n";
      }
    }
    out += "END\r\n";
    return lxwin::WriteFileAtomic(path, out);
  }
};

// --- The program's boundary file (.vkb) ------------------------------------------------
// Little-endian numbers and counted texts (platform/filters/FORMATS.md): the
// header with the extent of the objects, the attribute names, then one
// record per object (its identifiers and values), layer and Z level records
// where they change, and the end record.

class VkbWriter : public VectorWriter {
 public:
  // Has its own constructor because it keeps layers, while MakeVector passes false.
  VkbWriter(const IMAEXPORTDATA* data) : VectorWriter(data, true) {}
  bool Write(const std::string& path, std::vector<Feature>& features) override
  {
    std::vector<std::string> names;
    // These three have places of their own in the file, so they stay out of the list of names,
    // which ends at 256.
    for (const Field& f : m_fields)
      if (f.name != "Primary" && f.name != "Secondary" && f.name != "ZLevel" && names.size() < 256)
        names.push_back(f.name);
    // The header with the extent comes before the objects, so they are gathered first. The
    // pointers hold because `features` is not changed here.
    std::vector<const Feature*> objects;
    double l = 0, t = 0, r = 0, b = 0;
    for (const Feature& f : features) {
      if (f.kind == Feature::kText || f.pts.empty() || (f.kind == Feature::kPolyline && f.pts.size() < 2))
        continue;
      if (objects.empty()) {
        // Starting from a real point, not from 0, keeps the origin out of the extent of a drawing
        // far from it. t is the largest y and b the smallest.
        l = r = f.pts[0].x;
        t = b = f.pts[0].y;
      }
      for (const IMAPOINT& p : f.pts) {
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        b = std::min(b, p.y);
        t = std::max(t, p.y);
      }
      objects.push_back(&f);
    }
    m_out = "VKB\x1A";
    U16(1);
    // Bit 0 says that an extent follows, bit 1 that coordinates are geographic; 3 means both.
    U16((objects.empty() ? 0 : 1) | (m_data.geographic ? 2 : 0));
    if (!objects.empty())
      for (double v : {l, t, r, b})
        F64(v);
    Text("", 4000);
    U16(static_cast<unsigned>(names.size()));
    for (const std::string& n : names)
      Text(n, 4000);
    std::string layer;
    bool haveZ = false;
    double z = 0;
    for (const Feature* f : objects) {
      // A layer record is written only when a name differs from the last one written.
      if (!f->layer.empty() && f->layer != layer) {
        layer = f->layer;
        m_out += char(13);
        Text(layer, 4000);
      }
      const std::string level = Value(*f, "ZLevel");
      char* end = nullptr;
      const double v = level.empty() ? 0 : std::strtod(level.c_str(), &end);
      // `end` stays null for an empty level, which writes no record. The whole text must be a
      // number: 12.5 passes, 12m does not. haveZ lets a first level of 0 be written too.
      if (end && *end == 0 && std::isfinite(v) && (!haveZ || v != z)) {
        haveZ = true;
        z = v;
        m_out += char(14);
        F64(z);
      }
      std::vector<int> rings = f->rings;
      // A polygon without a ring list counts as one ring.
      if (f->kind == Feature::kPolygon && rings.empty())
        rings.push_back(static_cast<int>(f->pts.size()));
      if (rings.size() > 65535)
        continue;
      // Types: 1 point, 2 line, 3 area.
      m_out += char(f->kind == Feature::kPoint ? 1 : f->kind == Feature::kPolyline ? 2 : 3);
      const bool values = !names.empty() && !f->attrs.empty();
      // Bit 0 announces the two identifiers, bit 1 the list of values. Both blocks are written
      // below only when their bit is set, so the conditions must stay the same in both places.
      m_out += char((f->attrs.empty() ? 0 : 1) | (values ? 2 : 0));
      if (f->kind == Feature::kPoint) {
        F64(f->pts[0].x);
        F64(f->pts[0].y);
      } else {
        if (f->kind == Feature::kPolyline) {
          U32(static_cast<uint32_t>(f->pts.size()));
        } else {
          U32(static_cast<uint32_t>(rings.size()));
          for (int n : rings)
            U32(static_cast<uint32_t>(n));
        }
        for (const IMAPOINT& p : f->pts) {
          F64(p.x);
          F64(p.y);
        }
      }
      if (!f->attrs.empty()) {
        Text(Value(*f, "Primary"), 79);
        Text(Value(*f, "Secondary"), 79);
      }
      if (values) {
        // Counted and ordered as the names in the header.
        U16(static_cast<unsigned>(names.size()));
        for (const std::string& n : names)
          Text(Value(*f, n), 4000);
      }
    }
    // Object, layer and level records begin with other bytes, so a zero here can only be the end.
    m_out += char(0);
    return lxwin::WriteFileAtomic(path, m_out);
  }

 private:
  // Low byte first by shifting, whatever the machine's own order: 300 gives 2C 01. The counts
  // passed here fit 16 bits, with at most 256 names and 4000 bytes of text.
  void U16(unsigned v)
  {
    m_out += char(v & 0xFF);
    m_out += char((v >> 8) & 0xFF);
  }
  void U32(uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      m_out += char((v >> (8 * i)) & 0xFF);
  }
  void F64(double v)
  {
    uint64_t bits;
    // Copying the bits keeps the value exact and avoids reading a double through another type's
    // pointer.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
      m_out += char((bits >> (8 * i)) & 0xFF);
  }
  // At most `limit` bytes, cut before a character's continuation bytes.
  void Text(const std::string& text, size_t limit)
  {
    size_t n = std::min(text.size(), limit);
    // Steps back while the first byte left out is a UTF-8 continuation byte. With a limit of 79
    // and a two-byte character at bytes 78 and 79, n becomes 78 and the character is dropped
    // whole.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
      --n;
    U16(static_cast<unsigned>(n));
    m_out.append(text, 0, n);
  }
  std::string m_out;
};

// --- MIF/MID -------------------------------------------------------------------------

std::string ColumnName(const std::string& name)
{
  // Makes a legal column name of letters, digits and underscores: "Area (m2)" becomes Area__m2,
  // "2020" becomes F2020, and a name without letters or digits becomes F. The result has at most
  // 31 characters.
  std::string out;
  for (char c : name)
    out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  while (!out.empty() && out.back() == '_')
    out.pop_back();
  if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0])))
    out = "F" + out;
  return out.substr(0, 31);
}

class MifWriter : public VectorWriter {
 public:
  using VectorWriter::VectorWriter;
  // Builds both files side by side. The n-th object of the .mif belongs to the n-th line of the
  // .mid, so whatever skips a feature must skip it in both.
  bool Write(const std::string& path, std::vector<Feature>& features) override
  {
    std::string mif = "Version 300\r\nCharset \"Neutral\"\r\nDelimiter \",\"\r\n";
    mif += m_data.geographic ? "CoordSys Earth Projection 1, 104\r\n" : "CoordSys NonEarth Units \"m\"\r\n";
    mif += "Columns " + std::to_string(m_fields.size()) + "\r\n";
    for (const Field& f : m_fields)
      mif += "  " + ColumnName(f.name) + (f.type == 2 ? " Float" : " Char(254)") + "\r\n";
    mif += "Data\r\n";
    std::string mid;
    for (const Feature& f : features) {
      if (f.kind == Feature::kText)
        continue;
      auto vertex = [&](const IMAPOINT& p) { mif += Num(p.x) + " " + Num(p.y) + "\r\n"; };
      if (f.kind == Feature::kPoint) {
        mif += "Point " + Num(f.pts[0].x) + " " + Num(f.pts[0].y) + "\r\n";
      } else if (f.kind == Feature::kPolyline) {
        mif += "Pline " + std::to_string(f.pts.size()) + "\r\n";
        for (const IMAPOINT& p : f.pts)
          vertex(p);
      } else {
        mif += "Region " + std::to_string(f.rings.size()) + "\r\n";
        // Start of the current ring in f.pts; each ring is written as its size followed by its
        // points.
        size_t at = 0;
        for (int n : f.rings) {
          mif += "  " + std::to_string(n) + "\r\n";
          for (int i = 0; i < n; ++i)
            vertex(f.pts[at + static_cast<size_t>(i)]);
          at += static_cast<size_t>(n);
        }
      }
      for (size_t i = 0; i < m_fields.size(); ++i) {
        const std::string v = Value(f, m_fields[i].name);
        if (i)
          mid += ",";
        // Numbers stand without quotes, an empty one as 0. Texts are quoted, so a comma inside
        // them is not taken for the delimiter.
        mid += m_fields[i].type == 2 ? (v.empty() ? "0" : v) : Quote(v);
      }
      mid += "\r\n";
    }
    // The .mif is written only once its table is in place.
    return lxwin::WriteFileAtomic(Base(path) + ".mid", mid) && lxwin::WriteFileAtomic(path, mif);
  }
};

// --- DXF -----------------------------------------------------------------------------

class DxfWriter : public VectorWriter {
 public:
  DxfWriter(const IMAEXPORTDATA* data) : VectorWriter(data, true) {}
  bool Write(const std::string& path, std::vector<Feature>& features) override
  {
    std::string out = "0\r\nSECTION\r\n2\r\nENTITIES\r\n";
    auto group = [&](int code, const std::string& v) { out += std::to_string(code) + "\r\n" + v + "\r\n"; };
    for (const Feature& f : features) {
      // Layer 0 exists in every DXF drawing.
      const std::string layer = f.layer.empty() ? "0" : f.layer;
      if (f.kind == Feature::kPoint) {
        group(0, "POINT");
        group(8, layer);
        group(10, Num(f.pts[0].x));
        group(20, Num(f.pts[0].y));
      } else if (f.kind == Feature::kText) {
        group(0, "TEXT");
        group(8, layer);
        group(10, Num(f.pts[0].x));
        group(20, Num(f.pts[0].y));
        group(40, Num(f.textHeight));
        group(1, f.text);
      } else {
        // Start and count of each outline in f.pts: rings of 5 and 4 give {0, 5} and {5, 4}. Each
        // becomes a POLYLINE of its own, so a hole is a separate closed line.
        std::vector<std::pair<size_t, int>> parts;
        if (f.kind == Feature::kPolyline) {
          parts.push_back({0, static_cast<int>(f.pts.size())});
        } else {
          size_t at = 0;
          for (int n : f.rings) {
            parts.push_back({at, n});
            at += static_cast<size_t>(n);
          }
        }
        for (auto [at, n] : parts) {
          group(0, "POLYLINE");
          group(8, layer);
          // Says that vertices follow, up to SEQEND.
          group(66, "1");
          // Flag 1 closes the line, so the first vertex need not be repeated.
          group(70, f.kind == Feature::kPolygon ? "1" : "0");
          for (int i = 0; i < n; ++i) {
            group(0, "VERTEX");
            group(8, layer);
            group(10, Num(f.pts[at + static_cast<size_t>(i)].x));
            group(20, Num(f.pts[at + static_cast<size_t>(i)].y));
          }
          group(0, "SEQEND");
          group(8, layer);
        }
      }
    }
    out += "0\r\nENDSEC\r\n0\r\nEOF\r\n";
    return lxwin::WriteFileAtomic(path, out);
  }
};

// --- Shapefile -----------------------------------------------------------------------

// Files in memory for shapelib, by name (one export at a time).
constexpr const char* kMemoryShape = "/memory/export";
// An open handle: the file's bytes and this handle's own position. A map does not move its values
// when others are added, so `data` holds until the entry is erased.
struct MemoryFile {
  std::string* data;
  size_t pos;
};
// Held while the map is searched or changed; reads and writes go straight to the handle's string.
std::mutex g_memoryLock;
std::map<std::string, std::string> g_memoryFiles;

// The first letter of the mode decides: r needs an existing file, w empties it. The handle is
// freed by MemClose.
SAFile MemOpen(const char* name, const char* access)
{
  std::lock_guard<std::mutex> lock(g_memoryLock);
  auto it = g_memoryFiles.find(name);
  if (access[0] == 'r' && it == g_memoryFiles.end())
    return nullptr;
  std::string& data = g_memoryFiles[name];
  if (access[0] == 'w')
    data.clear();
  return reinterpret_cast<SAFile>(new MemoryFile{&data, 0});
}
// Counts whole items as fread does: with 10 bytes left, size 4 and n = 5 it reads 2 items and
// moves on by 8. A size of 0 returns early, before the division.
SAOffset MemRead(void* p, SAOffset size, SAOffset n, SAFile f)
{
  auto* m = reinterpret_cast<MemoryFile*>(f);
  if (size == 0 || m->pos >= m->data->size())
    return 0;
  const SAOffset items = std::min<SAOffset>(n, (m->data->size() - m->pos) / size);
  std::memcpy(p, m->data->data() + m->pos, items * size);
  m->pos += items * size;
  return items;
}
SAOffset MemWrite(void* p, SAOffset size, SAOffset n, SAFile f)
{
  auto* m = reinterpret_cast<MemoryFile*>(f);
  const size_t bytes = size * n;
  // Grows the file only as far as the write reaches; a gap left by a seek past the end is filled
  // with zeros.
  if (m->pos + bytes > m->data->size())
    m->data->resize(m->pos + bytes);
  std::memcpy(&(*m->data)[m->pos], p, bytes);
  m->pos += bytes;
  return n;
}
// A position past the end is allowed: MemRead then returns 0 and MemWrite extends the file.
SAOffset MemSeek(SAFile f, SAOffset offset, int whence)
{
  auto* m = reinterpret_cast<MemoryFile*>(f);
  const size_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? m->data->size() : 0;
  m->pos = base + offset;
  return 0;
}
SAOffset MemTell(SAFile f) { return reinterpret_cast<MemoryFile*>(f)->pos; }
int MemFlush(SAFile) { return 0; }
// Frees the handle only; the bytes stay in the map for TakeMemoryFile.
int MemClose(SAFile f)
{
  delete reinterpret_cast<MemoryFile*>(f);
  return 0;
}
int MemRemove(const char* name)
{
  std::lock_guard<std::mutex> lock(g_memoryLock);
  return g_memoryFiles.erase(name) ? 0 : -1;
}
// shapelib's messages are dropped; ShapeWriter goes by the return values.
void MemError(const char*) {}
double MemAtof(const char* s) { return std::atof(s); }

SAHooks MemoryHooks()
{
  SAHooks h;
  // The defaults come first, so that a hook not replaced below still has a value.
  SASetupDefaultHooks(&h);
  h.FOpen = MemOpen;
  h.FRead = MemRead;
  h.FWrite = MemWrite;
  h.FSeek = MemSeek;
  h.FTell = MemTell;
  h.FFlush = MemFlush;
  h.FClose = MemClose;
  h.Remove = MemRemove;
  h.Error = MemError;
  h.Atof = MemAtof;
  return h;
}
bool TakeMemoryFile(const std::string& name, std::string* out)
{
  std::lock_guard<std::mutex> lock(g_memoryLock);
  auto it = g_memoryFiles.find(name);
  if (it == g_memoryFiles.end())
    return false;
  // Swapping hands over the bytes without a copy; the emptied entry stays until DropMemoryFiles.
  out->swap(it->second);
  return true;
}
// Room for a memory file's whole size at once: one allocation, on huge
// pages when it is large, instead of copies into fresh pages each time the
// file outgrows its room.
void ReserveMemoryFile(const std::string& name, size_t bytes)
{
  std::lock_guard<std::mutex> lock(g_memoryLock);
  auto it = g_memoryFiles.find(name);
  // Nothing to do for a file not yet created or one that has the room already.
  if (it == g_memoryFiles.end() || bytes <= it->second.capacity())
    return;
  std::string& data = it->second;
  // The bytes may move here, but open handles point to the string and not to its bytes, so they
  // stay good.
  data.reserve(bytes);
  lxwin::AdviseHugePages(data.data(), data.capacity());
}
void DropMemoryFiles()
{
  std::lock_guard<std::mutex> lock(g_memoryLock);
  g_memoryFiles.clear();
}

class ShapeWriter : public VectorWriter {
 public:
  using VectorWriter::VectorWriter;
  bool Write(const std::string& path, std::vector<Feature>& features) override
  {
    // A shapefile holds one type of shape, so one is chosen for the whole drawing: areas if there
    // are any, else lines, else points. With three points, two lines and one polygon, only the
    // polygon is written.
    int type = SHPT_POINT;
    for (const Feature& f : features) {
      if (f.kind == Feature::kPolygon)
        type = SHPT_POLYGON;
      else if (f.kind == Feature::kPolyline && type == SHPT_POINT)
        type = SHPT_ARC;
    }
    // The same choice as a Feature kind, by which both loops below pick their features; they must
    // agree for the sizes to fit.
    const int want = type == SHPT_POLYGON ? Feature::kPolygon : type == SHPT_ARC ? Feature::kPolyline : Feature::kPoint;
    // shapelib writes into memory files (MemoryHooks); each file is then
    // put in place in one step
    SAHooks hooks = MemoryHooks();
    SHPHandle shp = SHPCreateLL(kMemoryShape, type, &hooks);
    DBFHandle dbf = DBFCreateLL(kMemoryShape, "LDID/87", &hooks);
    bool ok = shp && dbf;
    for (size_t i = 0; ok && i < m_fields.size(); ++i) {
      // A DBF field name holds at most ten characters.
      const std::string name = m_fields[i].name.substr(0, 10);
      ok = m_fields[i].type == 2 ? DBFAddField(dbf, name.c_str(), FTDouble, 19, 6) >= 0
                                 : DBFAddField(dbf, name.c_str(), FTString, 254, 0) >= 0;
    }
    if (ok) {
      // the files' sizes are known before a record is written
      size_t shpBytes = 100, records = 0, recordBytes = 1;
      for (const Feature& f : features) {
        if (static_cast<int>(f.kind) != want)
          continue;
        ++records;
        const size_t parts = f.kind == Feature::kPolygon ? f.rings.size() : 1;
        // An 8-byte record header, then 20 bytes for a point, or 44 plus 4 for each part and 16
        // for each point. One ring of five points takes 8 + 44 + 4 + 80 = 136 bytes.
        shpBytes += type == SHPT_POINT ? 8 + 20 : 8 + 44 + 4 * parts + 16 * f.pts.size();
      }
      // recordBytes began at 1 for the deletion mark that leads each row; the widths are those
      // given to DBFAddField.
      for (const auto& field : m_fields)
        recordBytes += field.type == 2 ? 19 : 254;
      ReserveMemoryFile(std::string(kMemoryShape) + ".shp", shpBytes);
      ReserveMemoryFile(std::string(kMemoryShape) + ".shx", 100 + 8 * records);
      // A 32-byte header and its end byte, 32 bytes for each field, the rows and the file's end
      // mark.
      ReserveMemoryFile(std::string(kMemoryShape) + ".dbf", 33 + 32 * m_fields.size() + records * recordBytes + 1);
    }
    std::vector<double> xs, ys;
    for (const Feature& f : features) {
      if (!ok)
        break;
      if (static_cast<int>(f.kind) != want)
        continue;
      xs.resize(f.pts.size());
      ys.resize(f.pts.size());
      for (size_t i = 0; i < f.pts.size(); ++i) {
        xs[i] = f.pts[i].x;
        ys[i] = f.pts[i].y;
      }
      // shapelib wants where each part begins, not its length: rings of 5, 4 and 4 give 0, 5, 9.
      std::vector<int> starts;
      if (f.kind == Feature::kPolygon) {
        int at = 0;
        for (int n : f.rings) {
          starts.push_back(at);
          at += n;
        }
      } else {
        starts.push_back(0);
      }
      SHPObject* o = SHPCreateObject(type, -1, static_cast<int>(starts.size()), starts.data(), nullptr,
                                     static_cast<int>(f.pts.size()), xs.data(), ys.data(), nullptr, nullptr);
      // Shapefiles tell outlines from holes by direction, clockwise for outlines, while the
      // drawing's rings may run either way.
      if (type == SHPT_POLYGON)
        SHPRewindObject(shp, o);
      // -1 appends. The returned number is also the table row, which keeps each shape with its
      // values.
      const int row = SHPWriteObject(shp, -1, o);
      SHPDestroyObject(o);
      ok = row >= 0;
      for (size_t i = 0; ok && i < m_fields.size(); ++i) {
        const std::string v = Value(f, m_fields[i].name);
        ok = m_fields[i].type == 2 ? DBFWriteDoubleAttribute(dbf, row, static_cast<int>(i), std::atof(v.c_str()))
                                   : DBFWriteStringAttribute(dbf, row, static_cast<int>(i), v.c_str());
      }
    }
    // Closed before the bytes are taken, because shapelib completes the headers on closing; closed
    // after a failure too, to free the handles.
    if (shp)
      SHPClose(shp);
    if (dbf)
      DBFClose(dbf);
    const std::string base = Base(path);
    std::string shpData, shxData, dbfData;
    ok = ok && TakeMemoryFile(std::string(kMemoryShape) + ".shp", &shpData) &&
         TakeMemoryFile(std::string(kMemoryShape) + ".shx", &shxData) &&
         TakeMemoryFile(std::string(kMemoryShape) + ".dbf", &dbfData);
    // Runs after a failure as well, so the next export does not start with this one's bytes.
    DropMemoryFiles();
    // the projection and the table first, the shapes last
    const std::string wkt = m_geodesy.WellKnownText(m_data.geographic);
    if (ok && !wkt.empty())
      ok = lxwin::WriteFileAtomic(base + ".prj", wkt);
    // The && ends at the first failure, so the .shp is written only when the files it relies on
    // are in place.
    ok = ok && lxwin::WriteFileAtomic(base + ".dbf", dbfData) && lxwin::WriteFileAtomic(base + ".shx", shxData) &&
         lxwin::WriteFileAtomic(base + ".shp", shpData);
    return ok;
  }
};

// --- Pictures ------------------------------------------------------------------------

// Plays the drawing into a 32-bit bitmap of the export's device size on
// white; an empty image when it cannot.
// Plays the drawing into a white bitmap of the device's size and hands the
// picture to `use` while the bitmap lives (no copy of its pixels).
template <class Use>
bool Render(HENHMETAFILE drawing, const IMAEXPORTDATA& data, Use use)
{
  const int w = data.nDeviceWidth, h = data.nDeviceHeight;
  // Multiplied in 64 bits, since 50000 by 50000 would overflow an int. The limit still admits
  // 20000 by 20000.
  if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > 400000000LL)
    return false;
  HDC mem = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  // The negative height puts the top row first, the order QImage expects.
  HBITMAP dib = CreateSizedDIBSection(mem, w, -h, 32, nullptr, &bits);
  if (!dib) {
    DeleteDC(mem);
    return false;
  }
  HGDIOBJ old = SelectObject(mem, dib);
  // The drawing need not cover the whole area; what it leaves is white.
  PatBlt(mem, 0, 0, w, h, WHITENESS);
  bool ok;
  {
    // The block ends g's use of the bitmap's context before the pixels are read.
    CGDC g;
    g.SetHGDC(g_imaFnTab.CreateDCDevice(mem, GDC_BITMAP));
    ok = g.GetHGDC() && g.PlayRecording(drawing);
  }
  // The QImage only points at the bitmap's bits, so `use` must finish with them, or copy them,
  // before it returns.
  if (ok)
    ok = use(QImage(static_cast<const uchar*>(bits), w, h, w * 4, QImage::Format_RGB32));
  // GDI does not delete a bitmap that is still selected, so the old object goes back first.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  return ok;
}

class RasterWriter : public ImaExportWriter {
 public:
  RasterWriter(const IMAEXPORTDATA* data, const char* format, bool geo) : m_format(format), m_geo(geo)
  {
    if (data)
      m_data = *data;
  }
  int Escape(int code, const void* record, UINT) override
  {
    // Only the coordinate system is kept, for GeoTIFF; fields, attributes and layers are accepted
    // without effect.
    m_geodesy.Escape(code, record);
    return 1;
  }
  int GetOutputCaps(int) const override { return 0; }
  bool Finish(HENHMETAFILE drawing, const IMAEXPFILE& file) override
  {
    const std::string path = file.szFileName;
    return Render(drawing, m_data, [&](const QImage& image) { return Write(path, image); });
  }

 private:
  bool Write(const std::string& path, const QImage& image)
  {
    // Tested before the format name, because plain TIFF and GeoTIFF both carry "tiff".
    if (m_geo)
      return WriteGeoTiff(path, image.width(), image.height(), image.constBits(), image.bytesPerLine(), m_data,
                          m_geodesy);
    if (std::strcmp(m_format, "png") == 0) {
      // straight from the bitmap's rows: about a third of the time of the
      // window system's writer
      std::string png;
      // Dots per metre to dots per inch: 3780 * 0.0254 is 96.012, rounded to 96.
      return ima::EncodePng(reinterpret_cast<const uint32_t*>(image.constBits()), image.width(), image.height(),
                            size_t(image.bytesPerLine()), int(std::lround(image.dotsPerMeterX() * 0.0254)), &png) &&
             lxwin::WriteFileAtomic(path, png);
    }
    // Writes beside the target and replaces it only in commit(), so a failed write leaves an
    // existing file as it was.
    QSaveFile out(QString::fromUtf8(path.c_str()));
    if (!out.open(QIODevice::WriteOnly))
      return false;
    QImageWriter writer(&out, m_format);
    if (std::strcmp(m_format, "jpeg") == 0)
      writer.setQuality(95);
    // Told by the first letter, BMP and JPEG are written with 24 bits a pixel; TIFF takes the
    // image as it is.
    if (!writer.write(m_format[0] == 'b' || m_format[0] == 'j' ? image.convertToFormat(QImage::Format_RGB888) : image)) {
      out.cancelWriting();
      return false;
    }
    return out.commit();
  }

  IMAEXPORTDATA m_data;
  ExportGeodesy m_geodesy;
  const char* m_format;
  bool m_geo;
};

// PDF and SVG: the drawing played into a page context of the library.
class PageWriter : public ImaExportWriter {
 public:
  PageWriter(const IMAEXPORTDATA* data, bool svg) : m_svg(svg)
  {
    if (data)
      m_data = *data;
  }
  // Fields, attributes and layers are accepted but not kept.
  int Escape(int, const void*, UINT) override { return 1; }
  int GetOutputCaps(int) const override { return 0; }
  bool Finish(HENHMETAFILE drawing, const IMAEXPFILE& file) override
  {
    const int w = m_data.nDeviceWidth, h = m_data.nDeviceHeight, dpi = m_data.nDpi > 0 ? m_data.nDpi : 96;
    if (w <= 0 || h <= 0)
      return false;
    // The SVG size is given in device units, the PDF size in inches: 960 units at 96 dpi make 10
    // inches.
    HDC hdc = m_svg ? CreateSvgDC(file.szFileName, w, h, dpi)
                    : CreatePdfPrinterDC(file.szFileName, double(w) / dpi, double(h) / dpi, dpi);
    if (!hdc)
      return false;
    bool ok;
    {
      // g lives only in this block, so its device is done with hdc before the document is ended or
      // aborted.
      CGDC g;
      g.SetHGDC(g_imaFnTab.CreateDCDevice(hdc, GDC_PRINTER));
      ok = g.GetHGDC() && g.PlayRecording(drawing);
    }
    if (!ok) {
      // A drawing that failed halfway is aborted, not ended as a finished document.
      AbortDoc(hdc);
      DeleteDC(hdc);
      return false;
    }
    ok = EndDoc(hdc) > 0;
    DeleteDC(hdc);
    return ok;
  }

 private:
  IMAEXPORTDATA m_data;
  bool m_svg;
};

// The maker for writers whose constructor takes the layer flag. DXF and VKB set that flag
// themselves and have makers of their own.
template <class W>
ImaExportWriter* MakeVector(const IMAEXPORTDATA* d, const IMAEXPFILE*)
{
  return new W(d, false);
}
ImaExportWriter* MakeDxf(const IMAEXPORTDATA* d, const IMAEXPFILE*) { return new DxfWriter(d); }
ImaExportWriter* MakeVkb(const IMAEXPORTDATA* d, const IMAEXPFILE*) { return new VkbWriter(d); }
ImaExportWriter* MakeBmp(const IMAEXPORTDATA* d, const IMAEXPFILE*) { return new RasterWriter(d, "bmp", false); }
ImaExportWriter* MakeJpeg(const IMAEXPORTDATA* d, const IMAEXPFILE*) { return new RasterWriter(d, "jpeg", false); }
ImaExportWriter* MakePng(const IMAEXPORTDATA* d, const IMAEXPFILE*) { return new RasterWriter(d, "png", false); }
ImaExportWriter* MakeTiff(const IMAEXPORTDATA* d, const IMAEXPFILE*) { return new RasterWriter(d, "tiff", false); }
ImaExportWriter* MakeGeoTiff(const IMAEXPORTDATA* d, const IMAEXPFILE*) { return new RasterWriter(d, "tiff", true); }
ImaExportWriter* MakePdf(const IMAEXPORTDATA* d, const IMAEXPFILE*) { return new PageWriter(d, false); }
ImaExportWriter* MakeSvg(const IMAEXPORTDATA* d, const IMAEXPFILE*) { return new PageWriter(d, true); }

// Code, filter text, extension and maker of each format. The extension tif means a plain TIFF,
// while tiff means a GeoTIFF. Codes must differ, since a code already in the list is not
// registered again.
const ImaExportFormat kFormats[] = {
    {160, "PNG Image (*.png)", "png", MakePng},
    {124, "JPEG Image (*.jpg)", "jpg", MakeJpeg},
    {105, "Windows Bitmap (*.bmp)", "bmp", MakeBmp},
    {161, "TIFF Image (*.tif)", "tif", MakeTiff},
    {125, "GeoTIFF Image (*.tiff)", "tiff", MakeGeoTiff},
    {162, "PDF Document (*.pdf)", "pdf", MakePdf},
    {163, "SVG Drawing (*.svg)", "svg", MakeSvg},
    {137, "Shapefile (*.shp)", "shp", MakeVector<ShapeWriter>},
    {142, "MIF/MID Files (*.mif)", "mif", MakeVector<MifWriter>},
    {143, "Loxmere Interchange (*.vki)", "vki", MakeVector<VkiWriter>},
    {139, "Boundary Text (*.bna)", "bna", MakeVector<BnaWriter>},
    {156, "Loxmere Boundary (*.vkb)", "vkb", MakeVkb},
    {141, "Drawing Exchange (*.dxf)", "dxf", MakeDxf},
};

}  // namespace

void RegisterStandardExportFormats()
{
  // A local static is set up once, even with several threads, so later calls do nothing. A format
  // registered earlier under the same code is kept.
  static const bool done = [] {
    for (const ImaExportFormat& f : kFormats)
      if (FindExportFormatByCode(f.code) < 0)
        RegisterExportFormat(f);
    return true;
  }();
  (void)done;
}

// Gives the position in the library's list, or -1. The list has no count here; a null entry marks
// its end.
int FindExportFormatByCode(int code)
{
  for (int i = 0;; ++i) {
    const ImaExportFormat* f = g_imaFnTab.GetExportFormat(i);
    if (!f)
      return -1;
    if (f->code == code)
      return i;
  }
}
