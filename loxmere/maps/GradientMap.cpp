#include "maps/GradientMap.h"
#include "maps/GradientMapSheet.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <cmath>
#include <cstring>

#include "core/Messages.h"
#include "document/LayerDraw.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotLayer.h"
#include "maps/Classification.h"
#include "maps/ContourMap.h"
#include "maps/GridDriver.h"
#include "maps/GridLegends.h"
#include "maps/MapTypeProtocol.h"
#include "maps/OffscreenGL.h"
#include "meshcraft/Data.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "thematic/GridMapRecords.h"
#include "view/DrawingContexts.h"
#include "meshcraft/Grid.h"
#include "thematic/ColorMap.h"
#include "view/GLDib.h"

COLORREF GradientNodeColor(const ColorMap& colors, double z, double blankValue, COLORREF border)
{
  const double cMin = colors.dataMin, cMax = colors.dataMax;
  if (z >= blankValue || z < cMin - 1e-6 || z > cMax + 1e-6)
    return border;
  return colors.GetColor(cMax == cMin ? 0.0 : (z - cMin) / (cMax - cMin));
}

std::shared_ptr<const GradientImage> RenderGradientGridImage(const grd::CGrid& grid, const ColorMap& colors,
                                                             COLORREF border, int width, int height)
{
  const int rows = grid.GetNRow(), cols = grid.GetNCol();
  const double* nodes = grid.GetData();
  if (rows < 2 || cols < 2 || !nodes || width < 2 || height < 2)
    return nullptr;
  constexpr int kMaxSide = 4096;
  if (width > kMaxSide || height > kMaxSide) {
    const double f = std::min(static_cast<double>(kMaxSide) / width, static_cast<double>(kMaxSide) / height);
    width = std::max(2, static_cast<int>(width * f));
    height = std::max(2, static_cast<int>(height * f));
  }
  const double x0 = grid.GetXMin(), x1 = grid.GetXMax(), y0 = grid.GetYMin(), y1 = grid.GetYMax();
  // Pixel centres of the first and last columns and rows a hair inside the
  // corner nodes, so that the cells cover them.
  auto window = [](double a, double b, int n, double* lo, double* hi) {
    const double eps = 0.01 * (b - a) / (n - 1);
    const double step = (b - a - 2 * eps) / (n - 1);
    *lo = a + eps - 0.5 * step;
    *hi = *lo + n * step;
  };
  double left, right, bottom, top;
  window(x0, x1, width, &left, &right);
  window(y0, y1, height, &bottom, &top);
  CGLDib dib;
  dib.Create(width, height, 24, 0);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(left, right, bottom, top, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glShadeModel(GL_SMOOTH);
  float clear[4];
  ColorToGLFloats(border, clear);
  glClearColor(clear[0], clear[1], clear[2], 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const double blank = grid.GetBlankVal();
  const double dx = (x1 - x0) / (cols - 1), dy = (y1 - y0) / (rows - 1);
  std::vector<float> rowColors(static_cast<size_t>(cols) * 2 * 4);
  auto colorsOf = [&](int r, float* out) {
    for (int c = 0; c < cols; ++c)
      ColorToGLFloats(GradientNodeColor(colors, nodes[static_cast<size_t>(r) * cols + c], blank, border), out + 4 * c);
  };
  float* below = rowColors.data();
  float* above = rowColors.data() + 4 * cols;
  colorsOf(0, below);
  glBegin(GL_QUADS);
  for (int r = 0; r + 1 < rows; ++r) {
    colorsOf(r + 1, above);
    const double ya = y0 + r * dy, yb = y0 + (r + 1) * dy;
    for (int c = 0; c + 1 < cols; ++c) {
      const double xa = x0 + c * dx, xb = x0 + (c + 1) * dx;
      glColor4fv(below + 4 * c);
      glVertex2d(xa, ya);
      glColor4fv(below + 4 * (c + 1));
      glVertex2d(xb, ya);
      glColor4fv(above + 4 * (c + 1));
      glVertex2d(xb, yb);
      glColor4fv(above + 4 * c);
      glVertex2d(xa, yb);
    }
    std::swap(below, above);
  }
  glEnd();
  glFinish();
  auto image = std::make_shared<GradientImage>();
  image->width = width;
  image->height = height;
  image->extent = {x0, y1, x1, y0};
  image->rgb.resize(static_cast<size_t>(width) * height * 3);
  const auto* bits = static_cast<const unsigned char*>(dib.GetBits());
  const int stride = DibRowBytes(width, 24);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 24;
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(stride) * height;
  image->dib.resize(sizeof header + header.biSizeImage);
  std::memcpy(image->dib.data(), &header, sizeof header);
  std::memcpy(image->dib.data() + sizeof header, bits, header.biSizeImage);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = bits + static_cast<size_t>(y) * stride + 3 * x;  // B, G, R
      unsigned char* q = image->rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  return image;
}

std::vector<double> GradientLegendValues(double cMin, double cMax, int n, bool ascending)
{
  std::vector<double> values;
  if (n <= 0)
    return values;
  if (n == 1) {
    values.push_back(cMin);
    return values;
  }
  double step = (cMax - cMin) / (n - 1);
  double first = cMin, last = cMax;
  if (step > 10 && step != std::floor(step)) {
    step = std::floor(step);
    first = std::ceil(cMin);
    last = std::floor(cMax);
  }
  for (int k = 0; k < n; ++k) {
    const int w = ascending ? k : n - k - 1;
    values.push_back(w == n - 1 ? last : w * step + first);
  }
  return values;
}

bool BuildGradientMap(GradientMapData* record, PlotLayer* layer, bool gridAnew, int longSide)
{
  if (record->source.method == GRID_METHOD_BORDER_COLOR) {
    SET_ERRLOC();
    return ReportError(0, "Triangulation with Border Color Interpolation is not available: the triangulation "
                          "engine it needs is not part of this program yet.");
  }
  GridSource source;
  if (!GridLayerValues(&record->source, record->variable, layer, gridAnew, &source))
    return false;
  ColorMap colors = record->colors;
  if (record->colorMethod == 1) {
    colors.dataMin = source.grid.GetZMin();
    colors.dataMax = source.grid.GetZMax();
  }
  const double w = source.grid.GetXMax() - source.grid.GetXMin(), h = source.grid.GetYMax() - source.grid.GetYMin();
  const int side = std::clamp(longSide, 2, 4096);
  int width = side, height = side;
  if (w > h && w > 0)
    height = std::max(2, static_cast<int>(std::lround(side * h / w)));
  else if (h > 0)
    width = std::max(2, static_cast<int>(std::lround(side * w / h)));
  std::shared_ptr<const GradientImage> picture =
      RenderGradientGridImage(source.grid, colors, record->cornerColor, width, height);
  if (!picture)
    return false;
  MapRecordWriteScope lock;
  record->source = source;
  record->colors.dataMin = colors.dataMin;
  record->colors.dataMax = colors.dataMax;
  record->picture = picture;
  record->needsUpdate = 0;
  return true;
}

namespace {

bool IsTextKind(const DisplayObject* o) { return o->m_kind == DOK_TEXT || o->m_kind == DOK_PID || o->m_kind == DOK_SID; }

bool Meets(const DisplayObject* o, const RECT* rect)
{
  if (!rect)
    return true;
  const RECT& b = o->m_bounds;
  return !(std::max(b.left, b.right) < rect->left || std::min(b.left, b.right) > rect->right ||
           std::max(b.top, b.bottom) < rect->top || std::min(b.top, b.bottom) > rect->bottom);
}

}  // namespace

bool DrawGradientMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  std::shared_ptr<const GradientImage> picture;
  WORD flags = 0;
  {
    std::shared_lock<std::shared_mutex> lock(MapRecordMutex());
    const auto* rec = static_cast<const GradientMapData*>(GetLayerRecordOfType(layer, MAPTYPE_GRADIENT));
    if (!rec)
      return list ? DrawDisplayList(list, dc, rect, selectedOnly) : true;
    picture = rec->picture;
    flags = rec->flags;
  }
  if (!list)
    return true;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->IsBoundaryObject() || IsTextKind(o) || !Meets(o, rect) || (selectedOnly && !o->IsSelected()))
      continue;
    o->Draw(dc);
    if (dc->CallProgress())
      return false;
  }
  if (picture && !selectedOnly && !picture->dib.empty()) {
    const auto* info = reinterpret_cast<const BITMAPINFO*>(picture->dib.data());
    const unsigned char* bits = picture->dib.data() + sizeof(BITMAPINFOHEADER);
    // Pixel centres of the picture's corners lie on the grid's corners.
    const GRECT& e = picture->extent;
    const double hx = (e.right - e.left) / (picture->width - 1) / 2;
    const double hy = (e.top - e.bottom) / (picture->height - 1) / 2;
    // The bitmap's top row is the picture's northern edge (the larger y).
    const IMARECT dest = {e.left - hx, e.top + hy, e.right + hx, e.bottom - hy};
    dc->DrawDIB(info, bits, &dest);
  }
  const FILLBUNDLE hollow = HollowFill();
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (!(o->IsBoundaryObject() || IsTextKind(o)) || !Meets(o, rect) || (selectedOnly && !o->IsSelected()))
      continue;
    if ((flags & 0x10) && o->m_kind == DOK_AREA)
      o->DrawWithStyle(dc, &hollow);
    else
      o->Draw(dc);
    if (dc->CallProgress())
      return false;
  }
  return true;
}

namespace {

bool EditGradientMap(bool load, PlotLayer* layer, const char* dataPath)
{
  if (!load)
    return RunGradientMapSheet(layer, dataPath);
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  if (!rec || !RebuildLoadedMapRecord(layer, rec, MAPTYPE_GRADIENT, rec->variable.column, dataPath))
    return false;
  const bool anew = LoadedGridIsStale(layer, rec->source);
  if (!anew)
    rec->source.flag5 = 0;  // the stored grid stands for the data as they are
  return BuildGradientMap(rec, layer, anew);
}

bool UpdateGradientMap(PlotLayer* layer, const void*)
{
  auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
  return rec && BuildGradientMap(rec, layer, true);
}

}  // namespace

void RegisterGradientMap()
{
  SetMapTypeDrawProc(MAP_GRADIENT, DrawGradientMap);
  MapTypeEntries entries;
  entries.edit = EditGradientMap;
  entries.update = UpdateGradientMap;
  entries.legend = BuildGradientMapLegend;
  SetMapTypeEntries(MAP_GRADIENT, entries);
  MapTypeRefreshEntries refresh = GetMapTypeRefreshEntries();
  refresh.updateGradient = [](PlotLayer* layer, bool rebuild, bool, bool, bool) {
    auto* rec = dynamic_cast<GradientMapData*>(layer->GetMapTypeData());
    return rec && BuildGradientMap(rec, layer, rebuild);
  };
  SetMapTypeRefreshEntries(refresh);
}
