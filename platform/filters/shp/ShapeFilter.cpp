// Import filter for shapefiles (.shp with its .shx index and .dbf table):
// every shape type, parts and holes, typed attributes and the coordinate
// system of the .prj. Shapes and table rows are read through shapelib; the
// .prj is read through PROJ. Files are read through a window (ShapeFileHooks.h).
//
// The header record carries the file's extent, so the program reads the
// file once. Polygons become one polygon record with all their rings; a
// polyline of several parts becomes one polyline record per part; points
// and each vertex of a multipoint become point records; null shapes are
// left out. A shape that cannot be read (a cut .shp or .shx) or a table
// with fewer rows than the file has shapes makes the run answer "wrong
// format"; a damaged record is first named in a fault record.
#include <proj.h>
#include <shapefil.h>

#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "../FilterKit.h"
#include "ShapeFileHooks.h"

namespace {

using namespace vkifilter;

std::string WithoutExtension(const char* path)
{
  std::string p = path;
  size_t slash = p.find_last_of('/');
  size_t dot = p.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    p.erase(dot);
  return p;
}

// The .prj's system: 0 geographic, 1 projected (its PROJ form in text),
// -1 none or not understood.
int ReadProjection(const std::string& base, std::string& text)
{
  std::string wkt;
  if (!ReadWholeFile(base + ".prj", wkt) && !ReadWholeFile(base + ".PRJ", wkt))
    return -1;
  PJ_CONTEXT* ctx = proj_context_create();
  proj_log_level(ctx, PJ_LOG_NONE);
  int type = -1;
  if (PJ* crs = proj_create(ctx, wkt.c_str())) {
    PJ_TYPE t = proj_get_type(crs);
    if (t == PJ_TYPE_GEOGRAPHIC_2D_CRS || t == PJ_TYPE_GEOGRAPHIC_3D_CRS) {
      type = 0;
    } else if (t == PJ_TYPE_PROJECTED_CRS || t == PJ_TYPE_BOUND_CRS) {
      // the program reads the system from the file's own text
      type = 1;
      text = wkt;
    }
    proj_destroy(crs);
  }
  proj_context_destroy(ctx);
  return type;
}

// Empty when every vertex can be a coordinate of the file's system:
// finite, and within the globe for a geographic one (longitudes of a map
// that wraps round it may run past 180) or within a bound no projected
// system reaches. A vertex outside the header's bounds is still the
// file's own. Otherwise what is wrong with the first vertex that cannot be.
std::string VertexFault(const SHPObject* s, int projectionType)
{
  const double xLimit = projectionType == 0 ? 720.0 : 1e12;
  const double yLimit = projectionType == 0 ? 90.0001 : 1e12;
  for (int v = 0; v < s->nVertices; ++v) {
    const double x = s->padfX[v], y = s->padfY[v];
    if (std::isfinite(x) && std::isfinite(y) && std::fabs(x) <= xLimit && std::fabs(y) <= yLimit)
      continue;
    char text[160];
    const bool finite = std::isfinite(x) && std::isfinite(y);
    std::snprintf(text, sizeof text, "vertex %d (%.15g, %.15g) %s", v + 1, x, y,
                  !finite                ? "is not a finite number"
                  : projectionType == 0 ? "is no longitude and latitude"
                                        : "lies beyond the coordinates of any system");
    return text;
  }
  return {};
}

// True when the record's own header states the length the index gives it:
// a record whose stated length runs elsewhere is a damaged file.
bool RecordLengthAgrees(SHPHandle shp, int i)
{
  if (!shp->panRecOffset || !shp->panRecSize)
    return true;
  unsigned char head[8];
  if (shp->sHooks.FSeek(shp->fpSHP, shp->panRecOffset[i], SEEK_SET) != 0 ||
      shp->sHooks.FRead(head, 8, 1, shp->fpSHP) != 1)
    return false;
  const unsigned long words = (unsigned long)head[4] << 24 | (unsigned long)head[5] << 16 |
                              (unsigned long)head[6] << 8 | head[7];
  return words * 2 == shp->panRecSize[i];
}

bool IsPolygonType(int t) { return t == SHPT_POLYGON || t == SHPT_POLYGONZ || t == SHPT_POLYGONM; }
bool IsArcType(int t) { return t == SHPT_ARC || t == SHPT_ARCZ || t == SHPT_ARCM; }
bool IsPointType(int t) { return t == SHPT_POINT || t == SHPT_POINTZ || t == SHPT_POINTM; }
bool IsMultiPointType(int t) { return t == SHPT_MULTIPOINT || t == SHPT_MULTIPOINTZ || t == SHPT_MULTIPOINTM; }

struct Table {
  DBFHandle dbf = nullptr;
  bool damaged = false;
  int fields = 0;
  std::vector<std::string> names;
  std::vector<int> types;  // VKI_ATTR_*
  std::vector<VKI_ATTRIBUTE> nameItems;
  std::vector<std::string> values;
  std::vector<VKI_ATTRIBUTE> items;
  VKI_ATTRIBUTE_LIST list{0, nullptr};

  bool Open(const std::string& base)
  {
    SAHooks hooks = shphooks::WindowHooks();
    dbf = DBFOpenLL((base + ".dbf").c_str(), "rb", &hooks);
    if (!dbf) {
      // a table that is there but cannot be opened is a damaged one, not none
      damaged = ::access((base + ".dbf").c_str(), F_OK) == 0 || ::access((base + ".DBF").c_str(), F_OK) == 0;
      return false;
    }
    // records that run past the table's end (a damaged count or record
    // length, or a cut file), or fields that run past their record, cannot
    // be read whole
    dbf->sHooks.FSeek(dbf->fp, 0, SEEK_END);
    const double size = static_cast<double>(dbf->sHooks.FTell(dbf->fp));
    bool fieldsFit = true;  // every field within the record
    for (int i = 0; i < dbf->nFields; ++i)
      fieldsFit = fieldsFit && dbf->panFieldOffset[i] >= 0 && dbf->panFieldSize[i] >= 0 &&
                  dbf->panFieldOffset[i] + dbf->panFieldSize[i] <= dbf->nRecordLength;
    if (!fieldsFit ||
        static_cast<double>(dbf->nHeaderLength) + static_cast<double>(dbf->nRecords) * dbf->nRecordLength > size) {
      DBFClose(dbf);
      dbf = nullptr;
      damaged = true;
      return false;
    }
    fields = DBFGetFieldCount(dbf);
    for (int i = 0; i < fields; ++i) {
      char name[XBASE_FLDNAME_LEN_READ + 1] = {};
      int width = 0;
      int decimals = 0;
      DBFFieldType t = DBFGetFieldInfo(dbf, i, name, &width, &decimals);
      names.emplace_back(name);
      switch (t) {
        case FTInteger: types.push_back(VKI_ATTR_INTEGER); break;
        case FTDouble: types.push_back(decimals > 0 ? VKI_ATTR_REAL : VKI_ATTR_INTEGER); break;
        case FTLogical: types.push_back(VKI_ATTR_BOOLEAN); break;
        default: types.push_back(VKI_ATTR_TEXT); break;
      }
    }
    for (int i = 0; i < fields; ++i)
      nameItems.push_back({names[i].c_str(), "", VKI_ATTR_TEXT});
    values.resize(fields);
    items.resize(fields);
    return true;
  }
  ~Table()
  {
    if (dbf)
      DBFClose(dbf);
  }
  const VKI_ATTRIBUTE_LIST* Row(int row)
  {
    if (!dbf)
      return nullptr;
    for (int i = 0; i < fields; ++i) {
      int type = types[i];
      if (DBFIsAttributeNULL(dbf, row, i)) {
        values[i].clear();
        type = VKI_ATTR_TEXT;
      } else if (types[i] == VKI_ATTR_BOOLEAN) {
        const char* v = DBFReadLogicalAttribute(dbf, row, i);
        values[i].assign(1, v && (*v == 'T' || *v == 't' || *v == 'Y' || *v == 'y') ? '1' : '0');
      } else {
        const char* v = DBFReadStringAttribute(dbf, row, i);
        values[i] = v ? v : "";
        // the table pads numbers with blanks
        size_t b = values[i].find_first_not_of(' ');
        size_t e = values[i].find_last_not_of(' ');
        values[i] = b == std::string::npos ? std::string() : values[i].substr(b, e - b + 1);
        if (values[i].empty())
          type = VKI_ATTR_TEXT;
      }
      items[i] = {names[i].c_str(), values[i].c_str(), type};
    }
    list = {fields, items.data()};
    return &list;
  }
};

int Run(void* handle, const VKI_RUN_RECORD* run)
{
  if (!handle || !run || !run->path || !run->entries)
    return 0;
  const std::string base = WithoutExtension(run->path);
  SAHooks hooks = shphooks::WindowHooks();
  SHPHandle shp = SHPOpenLL(run->path, "rb", &hooks);
  if (!shp)
    return VKI_RESULT_WRONG_FORMAT;
  // each shape is copied into the record before the next is read: shapelib
  // may keep one object and its arrays for all of them
  SHPSetFastModeReadObject(shp, 1);
  int count = 0;
  int shapeType = 0;
  double minB[4] = {0, 0, 0, 0};
  double maxB[4] = {0, 0, 0, 0};
  SHPGetInfo(shp, &count, &shapeType, minB, maxB);

  Table table;
  bool haveTable = table.Open(base);
  if (table.damaged || (haveTable && DBFGetRecordCount(table.dbf) < count)) {
    SHPClose(shp);
    return VKI_RESULT_WRONG_FORMAT;
  }

  RunContext ctx(run);
  VKI_HEADER header{};
  InitHead(&header.head, VKI_REC_HEADER, 0);
  header.description = "Shapefile";
  std::string projText;
  header.projectionType = ReadProjection(base, projText);
  header.projectionText = projText.empty() ? nullptr : projText.c_str();
  if (header.projectionType >= 0)
    header.head.typeFlags |= VKI_HDR_PROJECTION;
  if (count > 0) {
    header.head.typeFlags |= VKI_HDR_EXTENT;
    header.extent = {minB[0], maxB[1], maxB[0], minB[1]};
  }
  VKI_ATTRIBUTE_LIST names{static_cast<int32_t>(table.nameItems.size()), table.nameItems.data()};
  header.attributes = haveTable ? &names : nullptr;
  bool ok = ctx.Send(&header.head);

  int result = VKI_RESULT_OK;
  std::vector<double> xy;
  std::vector<int32_t> rings;
  for (int i = 0; ok && i < count; ++i) {
    // a damaged record is named to the user by its number in the file
    const long position = shp->panRecOffset ? static_cast<long>(shp->panRecOffset[i]) : 0;
    if (!RecordLengthAgrees(shp, i)) {
      result = SendFault(ctx, position, i + 1, "the length its header states is not the length the index gives it");
      break;
    }
    SHPObject* s = SHPReadObject(shp, i);
    if (!s) {
      result = SendFault(ctx, position, i + 1, "its shape cannot be read");
      break;
    }
    const std::string fault = VertexFault(s, header.projectionType);
    if (!fault.empty()) {
      SHPDestroyObject(s);
      result = SendFault(ctx, position, i + 1, fault.c_str());
      break;
    }
    const VKI_ATTRIBUTE_LIST* attrs = haveTable ? table.Row(i) : nullptr;
    if (IsPolygonType(s->nSHPType) && s->nVertices > 0) {
      xy.resize(2 * static_cast<size_t>(s->nVertices));
      for (int v = 0; v < s->nVertices; ++v) {
        xy[2 * v] = s->padfX[v];
        xy[2 * v + 1] = s->padfY[v];
      }
      rings.clear();
      int parts = s->nParts > 0 ? s->nParts : 1;
      for (int p = 0; p < parts; ++p) {
        int start = s->nParts > 0 ? s->panPartStart[p] : 0;
        int end = p + 1 < parts ? s->panPartStart[p + 1] : s->nVertices;
        rings.push_back(end - start);
      }
      ok = SendPolygon(ctx, position, 0, nullptr, attrs, static_cast<int32_t>(rings.size()), rings.data(), xy.data());
    } else if (IsArcType(s->nSHPType) && s->nVertices > 0) {
      int parts = s->nParts > 0 ? s->nParts : 1;
      for (int p = 0; ok && p < parts; ++p) {
        int start = s->nParts > 0 ? s->panPartStart[p] : 0;
        int end = p + 1 < parts ? s->panPartStart[p + 1] : s->nVertices;
        xy.clear();
        for (int v = start; v < end; ++v) {
          xy.push_back(s->padfX[v]);
          xy.push_back(s->padfY[v]);
        }
        ok = SendPolyline(ctx, position, 0, nullptr, attrs, end - start, xy.data());
      }
    } else if ((IsPointType(s->nSHPType) || IsMultiPointType(s->nSHPType)) && s->nVertices > 0) {
      for (int v = 0; ok && v < s->nVertices; ++v)
        ok = SendPoint(ctx, position, 0, nullptr, attrs, s->padfX[v], s->padfY[v]);
    }
    SHPDestroyObject(s);
    if (ok && (i & 255) == 255)
      ok = ctx.Progress(static_cast<double>(i + 1) / count);
  }
  if (ok && result == VKI_RESULT_OK)
    SendEnd(ctx);
  SHPClose(shp);
  return result;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VKI_INFO(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries)
{
  return vkifilter::FillEntries(info, entries, Run);
}
