#include "maps/GradientMap.h"
#include "maps/GradientMapSheet.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <cmath>
#include <cstring>

#include "analysis/ResultLayer.h"
#include "analysis/TriangulationVoronoi.h"
#include "core/ProgressGauge.h"
#include "core/Messages.h"
#include "document/ClipPolygon.h"
#include "document/LayerDraw.h"
#include "document/MapTypeDispatch.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "afx/Input.h"
#include "maps/ChartMapSupport.h"
#include "maps/Classification.h"
#include "maps/ContourMap.h"
#include "maps/GridDriver.h"
#include "maps/GridLegends.h"
#include "maps/MapTypeProtocol.h"
#include "maps/OffscreenGL.h"
#include "maps/VectorMap.h"
#include "mapview/ZoomView.h"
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

namespace {

// The header of a packed DIB of width x height pixels, rows of stride
// bytes, the bottom row first.
BITMAPINFOHEADER DibHeader(int width, int height, int bitCount, size_t stride)
{
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bitCount);
  header.biCompression = BI_RGB;
  header.biSizeImage = static_cast<DWORD>(stride * height);
  return header;
}

BITMAPINFOHEADER DibHeader24(int width, int height, size_t stride) { return DibHeader(width, height, 24, stride); }

// A mask of width x height pixels with every bit clear (nothing drawn): a
// 1-bit DIB whose colours are black (0, left untouched) and white (1).
constexpr size_t kMaskBitsAt = sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD);
std::vector<unsigned char> ClearMask(int width, int height)
{
  const size_t stride = static_cast<size_t>(DibRowBytes(width, 1));
  std::vector<unsigned char> mask(kMaskBitsAt + stride * height, 0);
  BITMAPINFOHEADER header = DibHeader(width, height, 1, stride);
  header.biClrUsed = 2;
  std::memcpy(mask.data(), &header, sizeof header);
  const RGBQUAD colours[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  std::memcpy(mask.data() + sizeof header, colours, sizeof colours);
  return mask;
}

// Sides above 4096 pixels shrink in proportion.
void CapPictureSize(int* width, int* height)
{
  constexpr int kMaxSide = 4096;
  if (*width > kMaxSide || *height > kMaxSide) {
    const double f = std::min(static_cast<double>(kMaxSide) / *width, static_cast<double>(kMaxSide) / *height);
    *width = std::max(2, static_cast<int>(*width * f));
    *height = std::max(2, static_cast<int>(*height * f));
  }
}

// A picture rendered a tile at a time into one small off-screen target, so
// that it costs one buffer of its own size, not several. Its pixel centres
// of the first and last columns and rows lie a hair inside the corners of
// the extent [x0, x1] x [y0, y1]; each tile is drawn with the tile's pixels
// as coordinates (px, py below).
class PictureTiles {
 public:
  PictureTiles(int width, int height, double x0, double x1, double y0, double y1, COLORREF border)
  {
    auto window = [](double a, double b, int n, double* lo, double* step) {
      const double eps = 0.01 * (b - a) / (n - 1);
      *step = (b - a - 2 * eps) / (n - 1);
      *lo = a + eps - 0.5 * *step;
    };
    window(x0, x1, width, &m_left, &m_pixelX);
    window(y0, y1, height, &m_bottom, &m_pixelY);
    // The picture's DIB; every byte of it is written by Render.
    image = std::make_shared<GradientImage>();
    image->width = width;
    image->height = height;
    image->extent = {x0, y1, x1, y0};
    const BITMAPINFOHEADER header = DibHeader24(width, height, image->RowBytes());
    image->dibSize = sizeof header + header.biSizeImage;
    image->dib.reset(new unsigned char[image->dibSize]);
    std::memcpy(image->dib.get(), &header, sizeof header);
    constexpr int kTile = 512;
    m_tileW = std::min(width, kTile);
    m_tileH = std::min(height, kTile);
    m_target.Create(m_tileW, m_tileH, 24, 0);
    glViewport(0, 0, m_tileW, m_tileH);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, m_tileW, 0, m_tileH, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    float clear[4];
    ColorToGLFloats(border, clear);
    glClearColor(clear[0], clear[1], clear[2], 1);
  }
  // drawTile(wl, wb, wr, wt) draws the map area [wl, wr] x [wb, wt] of one
  // tile (cleared to the border colour) through px and py.
  template <class DrawTile>
  void Render(const DrawTile& drawTile)
  {
    const int width = image->width, height = image->height;
    const size_t stride = image->RowBytes(), tileStride = static_cast<size_t>(DibRowBytes(m_tileW, 24));
    const auto* bits = static_cast<const unsigned char*>(m_target.GetBits());
    unsigned char* out = image->dib.get() + sizeof(BITMAPINFOHEADER);
    for (int ty = 0; ty < height; ty += m_tileH)
      for (int tx = 0; tx < width; tx += m_tileW) {
        const int w = std::min(m_tileW, width - tx), h = std::min(m_tileH, height - ty);
        m_wl = m_left + tx * m_pixelX;
        m_wb = m_bottom + ty * m_pixelY;
        glClear(GL_COLOR_BUFFER_BIT);
        drawTile(m_wl, m_wb, m_wl + m_tileW * m_pixelX, m_wb + m_tileH * m_pixelY);
        glFinish();
        for (int y = 0; y < h; ++y)
          std::memcpy(out + static_cast<size_t>(ty + y) * stride + 3 * static_cast<size_t>(tx),
                      bits + static_cast<size_t>(y) * tileStride, 3 * static_cast<size_t>(w));
      }
    for (int y = 0; y < height; ++y)
      std::memset(out + static_cast<size_t>(y) * stride + 3 * static_cast<size_t>(width), 0,
                  stride - 3 * static_cast<size_t>(width));
  }
  float px(double x) const { return static_cast<float>((x - m_wl) / m_pixelX); }
  float py(double y) const { return static_cast<float>((y - m_wb) / m_pixelY); }

  std::shared_ptr<GradientImage> image;

 private:
  CGLDib m_target;
  int m_tileW = 0, m_tileH = 0;
  double m_left = 0, m_pixelX = 1, m_bottom = 0, m_pixelY = 1, m_wl = 0, m_wb = 0;
};

}  // namespace

std::shared_ptr<GradientImage> RenderGradientGridImage(const grd::CGrid& grid, const ColorMap& colors,
                                                       COLORREF border, int width, int height)
{
  const int rows = grid.GetNRow(), cols = grid.GetNCol();
  const double* nodes = grid.GetData();
  if (rows < 2 || cols < 2 || !nodes || width < 2 || height < 2)
    return nullptr;
  CapPictureSize(&width, &height);
  const double x0 = grid.GetXMin(), x1 = grid.GetXMax(), y0 = grid.GetYMin(), y1 = grid.GetYMax();

  // The node colours once, as OpenGL takes them (R, G, B, A bytes).
  const double blank = grid.GetBlankVal();
  std::vector<unsigned char> nodeColors(static_cast<size_t>(rows) * cols * 4);
  for (size_t i = 0, n = static_cast<size_t>(rows) * cols; i < n; ++i) {
    const COLORREF c = GradientNodeColor(colors, nodes[i], blank, border);
    nodeColors[4 * i] = GetRValue(c);
    nodeColors[4 * i + 1] = GetGValue(c);
    nodeColors[4 * i + 2] = GetBValue(c);
    nodeColors[4 * i + 3] = 255;
  }
  const double dx = (x1 - x0) / (cols - 1), dy = (y1 - y0) / (rows - 1);
  PictureTiles tiles(width, height, x0, x1, y0, y1, border);

  // The cells' colours between their nodes are interpolated by OpenGL: as
  // the linear filter of a texture of the node colours (one texel per node,
  // texel centres on the nodes) on one quadrilateral over the grid, or, for
  // a grid larger than the renderer's textures, as smoothly shaded cells,
  // each tile drawing only the cells that reach into it.
  GLint maxTexture = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  const bool textured = cols <= maxTexture && rows <= maxTexture;
  GLuint texture = 0;
  if (textured) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, cols, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE, nodeColors.data());
    glEnable(GL_TEXTURE_2D);
  } else {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
  }
  std::vector<float> vertices;
  std::vector<unsigned char> vertexColors;
  std::vector<GLuint> quads;
  tiles.Render([&](double wl, double wb, double wr, double wt) {
    if (textured) {
      const float s0 = 0.5f / cols, s1 = (cols - 0.5f) / cols, t0 = 0.5f / rows, t1 = (rows - 0.5f) / rows;
      glBegin(GL_QUADS);
      glTexCoord2f(s0, t0);
      glVertex2f(tiles.px(x0), tiles.py(y0));
      glTexCoord2f(s1, t0);
      glVertex2f(tiles.px(x1), tiles.py(y0));
      glTexCoord2f(s1, t1);
      glVertex2f(tiles.px(x1), tiles.py(y1));
      glTexCoord2f(s0, t1);
      glVertex2f(tiles.px(x0), tiles.py(y1));
      glEnd();
      return;
    }
    // The nodes of the cells that meet the tile.
    const int c0 = std::clamp(static_cast<int>(std::floor((wl - x0) / dx)) - 1, 0, cols - 2);
    const int c1 = std::clamp(static_cast<int>(std::ceil((wr - x0) / dx)) + 1, 0, cols - 2);
    const int r0 = std::clamp(static_cast<int>(std::floor((wb - y0) / dy)) - 1, 0, rows - 2);
    const int r1 = std::clamp(static_cast<int>(std::ceil((wt - y0) / dy)) + 1, 0, rows - 2);
    const int nc = c1 - c0 + 2, nr = r1 - r0 + 2;
    vertices.resize(static_cast<size_t>(nc) * nr * 2);
    vertexColors.resize(static_cast<size_t>(nc) * nr * 4);
    for (int i = 0; i < nr; ++i) {
      const float vy = tiles.py(y0 + (r0 + i) * dy);
      float* v = vertices.data() + static_cast<size_t>(i) * nc * 2;
      for (int k = 0; k < nc; ++k) {
        v[2 * k] = tiles.px(x0 + (c0 + k) * dx);
        v[2 * k + 1] = vy;
      }
      std::memcpy(vertexColors.data() + static_cast<size_t>(i) * nc * 4,
                  nodeColors.data() + (static_cast<size_t>(r0 + i) * cols + c0) * 4, static_cast<size_t>(nc) * 4);
    }
    quads.clear();
    for (int i = 0; i + 1 < nr; ++i)
      for (int k = 0; k + 1 < nc; ++k) {
        const GLuint a = static_cast<GLuint>(i * nc + k), up = static_cast<GLuint>(nc);
        quads.insert(quads.end(), {a, a + 1, a + 1 + up, a + up});
      }
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, vertexColors.data());
    glDrawElements(GL_QUADS, static_cast<GLsizei>(quads.size()), GL_UNSIGNED_INT, quads.data());
  });
  if (textured) {
    glDisable(GL_TEXTURE_2D);
    glDeleteTextures(1, &texture);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  return tiles.image;
}

std::shared_ptr<GradientImage> RenderGradientTriangleImage(const std::vector<GradientTriangle>& triangles,
                                                           COLORREF border, const GRECT& extent, int width, int height)
{
  const double x0 = std::min(extent.left, extent.right), x1 = std::max(extent.left, extent.right);
  const double y0 = std::min(extent.top, extent.bottom), y1 = std::max(extent.top, extent.bottom);
  if (width < 2 || height < 2 || !(x1 > x0) || !(y1 > y0))
    return nullptr;
  CapPictureSize(&width, &height);
  PictureTiles tiles(width, height, x0, x1, y0, y1, border);
  tiles.Render([&](double wl, double wb, double wr, double wt) {
    glBegin(GL_TRIANGLES);
    for (const GradientTriangle& t : triangles) {
      const double l = std::min({t.corners[0].x, t.corners[1].x, t.corners[2].x});
      const double r = std::max({t.corners[0].x, t.corners[1].x, t.corners[2].x});
      const double b = std::min({t.corners[0].y, t.corners[1].y, t.corners[2].y});
      const double u = std::max({t.corners[0].y, t.corners[1].y, t.corners[2].y});
      if (r < wl || l > wr || u < wb || b > wt)
        continue;
      for (int k = 0; k < 3; ++k) {
        glColor4ub(GetRValue(t.colors[k]), GetGValue(t.colors[k]), GetBValue(t.colors[k]), 255);
        glVertex2f(tiles.px(t.corners[k].x), tiles.py(t.corners[k].y));
      }
    }
    glEnd();
  });
  return tiles.image;
}

namespace {

// Sets the mask bits of the pixels whose centres lie inside the rings
// (even-odd); false when nothing was set. The pixel centres of column i and
// row j (bottom first) are left + i * dx and bottom + j * dy.
bool MaskArea(const std::vector<GPOINT>& points, const std::vector<int>& counts, const GradientImage& picture,
              unsigned char* bits, size_t stride)
{
  const GRECT& e = picture.extent;
  const int W = picture.width, H = picture.height;
  const double dx = (e.right - e.left) / (W - 1), dy = (e.top - e.bottom) / (H - 1);
  if (!(dx > 0) || !(dy > 0) || points.empty())
    return false;
  double lo = points[0].y, hi = lo;
  for (const GPOINT& p : points) {
    lo = std::min(lo, p.y);
    hi = std::max(hi, p.y);
  }
  const int j0 = std::max(0, static_cast<int>(std::ceil((lo - e.bottom) / dy)));
  const int j1 = std::min(H - 1, static_cast<int>(std::floor((hi - e.bottom) / dy)));
  if (j1 < j0)
    return false;
  // the crossings of each row's centre line, edge by edge
  std::vector<std::vector<double>> rows(static_cast<size_t>(j1 - j0 + 1));
  size_t at = 0;
  for (int n : counts) {
    if (n < 2 || at + n > points.size())
      break;
    for (int k = 0; k < n; ++k) {
      const GPOINT& p = points[at + k];
      const GPOINT& q = points[at + (k + 1) % n];
      if (p.y == q.y)
        continue;
      const double ylo = std::min(p.y, q.y), yhi = std::max(p.y, q.y);
      // rows whose centre y satisfies ylo <= y < yhi
      const int a = std::max(j0, static_cast<int>(std::ceil((ylo - e.bottom) / dy)));
      int b = std::min(j1, static_cast<int>(std::ceil((yhi - e.bottom) / dy)) - 1);
      for (int j = a; j <= b; ++j) {
        const double y = e.bottom + j * dy;
        if (y < ylo || y >= yhi)
          continue;
        rows[static_cast<size_t>(j - j0)].push_back(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
      }
    }
    at += static_cast<size_t>(n);
  }
  bool any = false;
  for (int j = j0; j <= j1; ++j) {
    std::vector<double>& xs = rows[static_cast<size_t>(j - j0)];
    std::sort(xs.begin(), xs.end());
    unsigned char* row = bits + static_cast<size_t>(j) * stride;
    for (size_t k = 0; k + 1 < xs.size(); k += 2) {
      const int i0 = std::max(0, static_cast<int>(std::ceil((xs[k] - e.left) / dx)));
      const int i1 = std::min(W - 1, static_cast<int>(std::ceil((xs[k + 1] - e.left) / dx)) - 1);
      for (int i = i0; i <= i1; ++i) {
        row[i >> 3] |= static_cast<unsigned char>(0x80 >> (i & 7));
        any = true;
      }
    }
  }
  return any;
}

}  // namespace

bool LimitGradientPictureToAreas(PlotLayer* layer, bool allLayers, GradientImage* picture)
{
  picture->mask.clear();
  const int W = picture->width, H = picture->height;
  if (!layer || W < 2 || H < 2)
    return true;
  std::vector<PlotLayer*> layers;
  CPlotDoc* doc = layer->GetDocument();
  if (allLayers && doc)
    for (PlotLayer* l = doc->m_layers.GetFirstLayer(); l; l = doc->m_layers.NextLayer(l))
      layers.push_back(l);
  else
    layers.push_back(layer);
  std::vector<std::vector<DisplayObject*>> areas(layers.size());
  long long count = 0;
  for (size_t k = 0; k < layers.size(); ++k) {
    CDisplayList* list = layers[k]->GetDisplayList();
    for (POSITION pos = list ? list->GetHeadPosition() : nullptr; pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == DOK_AREA && !o->IsHidden())
        areas[k].push_back(o);
    }
    count += static_cast<long long>(areas[k].size());
  }
  if (count == 0)
    return true;
  const size_t stride = static_cast<size_t>(DibRowBytes(W, 1));
  std::vector<unsigned char> mask = ClearMask(W, H);
  unsigned char* bits = mask.data() + kMaskBitsAt;
  CProgressGauge gauge("Rendering interpolations...", allLayers ? static_cast<long long>(layers.size()) : count);
  bool drawn = false;
  long long done = 0;
  std::vector<GPOINT> points;
  std::vector<int> counts;
  for (size_t k = 0; k < layers.size(); ++k) {
    for (DisplayObject* o : areas[k]) {
      if (!allLayers && !gauge.Step(done++))
        return false;
      points.clear();
      counts.clear();
      if (GetObjectOutline(o, points, counts) && MaskArea(points, counts, *picture, bits, stride))
        drawn = true;
    }
    if (allLayers && !gauge.Step(done++))
      return false;
  }
  if (drawn)
    picture->mask = std::move(mask);
  return true;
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

int GradientPictureSide(PlotLayer* layer, double width, double height, int fallback)
{
  CPlotDoc* doc = layer ? layer->GetDocument() : nullptr;
  double side = 0;
  for (POSITION pos = doc ? doc->GetFirstViewPosition() : nullptr; pos;) {
    auto* view = dynamic_cast<CZoomView*>(doc->GetNextView(pos));
    if (!view)
      continue;
    GPOINT size{width, height};
    view->LogicalToDeviceSizeD(&size, 1);
    side = std::max({side, std::fabs(size.x), std::fabs(size.y)});
  }
  if (!(side >= 2))
    return std::clamp(fallback, 2, 4096);
  return static_cast<int>(std::min(std::ceil(side), 4096.0));
}

namespace {

enum : WORD { GRADIENT_LIMIT_TO_AREAS = 0x4 };

namespace {
// The spectrum's data range follows the data (or the grid) only while the
// record asks for it and no script's call runs: a script sets the limits.
bool SpectrumFollowsData(const GradientMapData& record) { return record.autoColorRange && !g_nonInteractive; }
}  // namespace

// A finished build into the record, under the lock the drawing threads
// read it with, the picture limited to the areas first when the map asks
// for it; false (the record as it was) without a picture or when Esc ended
// the limiting.
bool InstallGradientBuild(GradientMapData* record, PlotLayer* layer, const GridSource& source, const ColorMap& colors,
                          const std::shared_ptr<GradientImage>& picture)
{
  if (!picture)
    return false;
  if ((record->flags & GRADIENT_LIMIT_TO_AREAS) &&
      !LimitGradientPictureToAreas(layer, source.allLayers != 0, picture.get()))
    return false;
  MapRecordWriteScope lock;
  record->source = source;
  record->colors.dataMin = colors.dataMin;
  record->colors.dataMax = colors.dataMax;
  record->picture = picture;
  record->needsUpdate = 0;
  return true;
}

// Method 12: the layer's objects triangulated (with the four corners of
// their bounds, a pixel further out, in the border colour) and each
// triangle shaded between its corners' colours.
bool BuildBorderColorTriangles(GradientMapData* record, PlotLayer* layer, int longSide)
{
  std::unique_ptr<MapValueSource> values = MakeLayerValueSource(layer, layer->m_idColumn, record->variable.column);
  if (!values)
    return false;
  const bool limits = (record->variable.options & 0x2) != 0;
  const bool absolute = (record->variable.options & 0x4) != 0;
  GridSource source = record->source;
  grd::CData data;
  int objects = 0;
  if (!ReadGridDataFromSource(GRID_METHOD_BORDER_COLOR, layer, *values, source.allLayers != 0, absolute, limits,
                              record->variable.userMin, record->variable.userMax, &objects, &source.limits, &data,
                              "Checking boundaries..."))
    return false;
  // Any number of objects with values: the four corners in the border
  // colour are triangulated with them (none: the picture is the border
  // colour alone).
  const std::vector<grd::CDatum>& active = data.Active();
  ColorMap colors = record->colors;
  if (record->colorMethod != 2 && !active.empty() && SpectrumFollowsData(*record)) {
    double lo = active.front().Z(), hi = lo;
    for (const grd::CDatum& d : active) {
      lo = std::min(lo, d.Z());
      hi = std::max(hi, d.Z());
    }
    colors.dataMin = limits ? record->variable.userMin : lo;
    colors.dataMax = limits ? record->variable.userMax : hi;
  }
  const RECT& b = source.limits;
  const double w = std::abs(static_cast<double>(b.right) - b.left), h = std::abs(static_cast<double>(b.bottom) - b.top);
  const int side = longSide > 0 ? std::clamp(longSide, 2, 4096) : GradientPictureSide(layer, w, h, 1024);
  const double pixel = std::max(w, h) / side;
  const double x0 = std::min(b.left, b.right) - pixel, x1 = std::max(b.left, b.right) + pixel;
  const double y0 = std::min(b.top, b.bottom) - pixel, y1 = std::max(b.top, b.bottom) + pixel;
  CTriangulationVoronoi engine(false);
  engine.collectTriangles = true;
  for (const grd::CDatum& d : active)
    engine.AddSite(GPOINT{d.X(), d.Y()}, nullptr,
                   static_cast<int>(GradientNodeColor(colors, d.Z(), 1e300, record->cornerColor)));
  for (const GPOINT& corner : {GPOINT{x0, y1}, GPOINT{x1, y1}, GPOINT{x1, y0}, GPOINT{x0, y0}})
    engine.AddSite(corner, nullptr, static_cast<int>(record->cornerColor));
  if (!engine.Run())
    return false;
  std::vector<GradientTriangle> triangles;
  triangles.reserve(engine.Triangles().size());
  for (const TriangleRecord& t : engine.Triangles()) {
    GradientTriangle g;
    for (int k = 0; k < 3; ++k) {
      g.corners[k] = t.corners[k];
      g.colors[k] = static_cast<COLORREF>(t.values[k]);
    }
    triangles.push_back(g);
  }
  if (source.flag3 && !source.name2.IsEmpty()) {
    std::vector<IMAPOINT> corners;
    for (const GradientTriangle& t : triangles)
      for (const GPOINT& p : t.corners) corners.push_back({p.x, p.y});
    ExportTriangleCorners(corners, source.name2.GetString());
  }
  source.flag3 = 0;
  int width = side, height = side;
  if (x1 - x0 > y1 - y0)
    height = std::max(2, static_cast<int>(std::lround(side * (y1 - y0) / (x1 - x0))));
  else
    width = std::max(2, static_cast<int>(std::lround(side * (x1 - x0) / (y1 - y0))));
  std::shared_ptr<GradientImage> picture =
      RenderGradientTriangleImage(triangles, record->cornerColor, GRECT{x0, y1, x1, y0}, width, height);
  source.flag5 = 0;
  return InstallGradientBuild(record, layer, source, colors, picture);
}

}  // namespace

bool BuildGradientMap(GradientMapData* record, PlotLayer* layer, bool gridAnew, int longSide)
{
  if (record->source.method == GRID_METHOD_BORDER_COLOR)
    return BuildBorderColorTriangles(record, layer, longSide);
  GridSource source;
  if (!GridLayerValues(&record->source, record->variable, layer, gridAnew, &source))
    return false;
  ColorMap colors = record->colors;
  if (record->colorMethod == 1 && SpectrumFollowsData(*record)) {
    colors.dataMin = source.grid.GetZMin();
    colors.dataMax = source.grid.GetZMax();
  }
  const double w = source.grid.GetXMax() - source.grid.GetXMin(), h = source.grid.GetYMax() - source.grid.GetYMin();
  const int side = longSide > 0 ? std::clamp(longSide, 2, 4096) : GradientPictureSide(layer, w, h, 1024);
  int width = side, height = side;
  if (w > h && w > 0)
    height = std::max(2, static_cast<int>(std::lround(side * h / w)));
  else if (h > 0)
    width = std::max(2, static_cast<int>(std::lround(side * w / h)));
  std::shared_ptr<GradientImage> picture =
      RenderGradientGridImage(source.grid, colors, record->cornerColor, width, height);
  return InstallGradientBuild(record, layer, source, colors, picture);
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

bool GradientPictureMagnified(CProgressGDC* dc, const GradientImage& picture)
{
  const GRECT& e = picture.extent;
  IMAPOINT corners[3] = {{e.left, e.top}, {e.right, e.top}, {e.left, e.bottom}};
  dc->LPtoDP(corners, 3);
  const double devW = std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
  const double devH = std::hypot(corners[2].x - corners[0].x, corners[2].y - corners[0].y);
  return devW > picture.width + 1.0 || devH > picture.height + 1.0;
}

void DrawGradientPicture(CProgressGDC* dc, const GradientImage& picture, bool throughMask)
{
  const int W = picture.width, H = picture.height;
  if (!picture.dib || W < 2 || H < 2)
    return;
  // Pixel centres of the picture's corners lie on the grid's corners.
  const GRECT& e = picture.extent;
  const double hx = (e.right - e.left) / (W - 1) / 2;
  const double hy = (e.top - e.bottom) / (H - 1) / 2;
  const double left = e.left - hx, right = e.right + hx, bottom = e.bottom - hy, top = e.top + hy;
  const double pw = (right - left) / W, ph = (top - bottom) / H;
  // The part of the picture the device shows, at no more pixels than the
  // device gives it: a view of part of a large picture copies that part
  // only, at the view's resolution.
  int i0 = 0, i1 = W, j0 = 0, j1 = H;
  IMARECT clip{};
  if (dc->GetClipBox(&clip) && pw > 0 && ph > 0) {
    const double vl = std::min(clip.left, clip.right), vr = std::max(clip.left, clip.right);
    const double vb = std::min(clip.top, clip.bottom), vt = std::max(clip.top, clip.bottom);
    i0 = std::clamp(static_cast<int>(std::floor((vl - left) / pw)), 0, W);
    i1 = std::clamp(static_cast<int>(std::ceil((vr - left) / pw)), 0, W);
    j0 = std::clamp(static_cast<int>(std::floor((vb - bottom) / ph)), 0, H);
    j1 = std::clamp(static_cast<int>(std::ceil((vt - bottom) / ph)), 0, H);
    if (i1 <= i0 || j1 <= j0)
      return;
  }
  const IMARECT part = {left + i0 * pw, bottom + j1 * ph, left + i1 * pw, bottom + j0 * ph};
  IMAPOINT corners[3] = {{part.left, part.top}, {part.right, part.top}, {part.left, part.bottom}};
  dc->LPtoDP(corners, 3);
  const double devW = std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y);
  const double devH = std::hypot(corners[2].x - corners[0].x, corners[2].y - corners[0].y);
  const int outW = std::clamp(static_cast<int>(std::ceil(devW)), 1, i1 - i0);
  const int outH = std::clamp(static_cast<int>(std::ceil(devH)), 1, j1 - j0);
  const bool masked = throughMask && !picture.mask.empty();
  const auto* maskInfo = masked ? reinterpret_cast<const BITMAPINFO*>(picture.mask.data()) : nullptr;
  const size_t maskStride = static_cast<size_t>(DibRowBytes(W, 1));
  const unsigned char* maskBits = masked ? picture.mask.data() + kMaskBitsAt : nullptr;
  if (outW == W && outH == H) {
    dc->DrawDIB(reinterpret_cast<const BITMAPINFO*>(picture.dib.get()), picture.Bits(), &part, maskInfo, maskBits);
    return;
  }
  // The nearest picture pixel for each device pixel.
  const size_t stride = (static_cast<size_t>(outW) * 3 + 3) & ~static_cast<size_t>(3);
  std::vector<unsigned char> dib(sizeof(BITMAPINFOHEADER) + stride * outH);
  const BITMAPINFOHEADER header = DibHeader24(outW, outH, stride);
  std::memcpy(dib.data(), &header, sizeof header);
  std::vector<int> columns(outW);
  for (int u = 0; u < outW; ++u)
    columns[u] = 3 * (i0 + static_cast<int>((u + 0.5) * (i1 - i0) / outW));
  const size_t from = picture.RowBytes();
  unsigned char* out = dib.data() + sizeof header;
  // the mask taken at the same pixels
  const size_t outMaskStride = static_cast<size_t>(DibRowBytes(outW, 1));
  std::vector<unsigned char> mask;
  if (masked)
    mask = ClearMask(outW, outH);
  unsigned char* outMask = masked ? mask.data() + kMaskBitsAt : nullptr;
  for (int v = 0; v < outH; ++v) {
    const int j = j0 + static_cast<int>((v + 0.5) * (j1 - j0) / outH);
    const unsigned char* row = picture.Bits() + from * j;
    unsigned char* to = out + stride * v;
    for (int u = 0; u < outW; ++u, to += 3) {
      const unsigned char* p = row + columns[u];
      to[0] = p[0];
      to[1] = p[1];
      to[2] = p[2];
    }
    if (masked) {
      const unsigned char* in = maskBits + maskStride * j;
      unsigned char* m = outMask + outMaskStride * v;
      for (int u = 0; u < outW; ++u) {
        const int i = columns[u] / 3;
        if (in[i >> 3] & (0x80 >> (i & 7)))
          m[u >> 3] |= static_cast<unsigned char>(0x80 >> (u & 7));
      }
    }
  }
  dc->DrawDIB(reinterpret_cast<const BITMAPINFO*>(dib.data()), out, &part,
              masked ? reinterpret_cast<const BITMAPINFO*>(mask.data()) : nullptr, outMask);
}

bool DrawGradientMap(PlotLayer* layer, CProgressGDC* dc, const RECT* rect, bool selectedOnly, const InsetRecord*)
{
  CDisplayList* list = layer->GetDisplayList();
  std::shared_ptr<const GradientImage> picture;
  WORD flags = 0;
  bool allLayers = false;
  {
    std::shared_lock<std::shared_mutex> lock(MapRecordMutex());
    const auto* rec = static_cast<const GradientMapData*>(GetLayerRecordOfType(layer, MAPTYPE_GRADIENT));
    if (!rec)
      return list ? DrawDisplayList(list, dc, rect, selectedOnly) : true;
    picture = rec->picture;
    flags = rec->flags;
    allLayers = rec->source.allLayers != 0;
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
  if (picture && !selectedOnly) {
    // "Limit image to areas": through the mask the build made of the areas
    // (none when there was no area to limit it to: drawn whole). Shown at
    // more device pixels than the picture has, the mask's pixels would show
    // as steps along the borders: the areas' own outlines limit it then.
    const bool limit = (flags & GRADIENT_LIMIT_TO_AREAS) && !picture->mask.empty();
    ClipPolygon clip;
    if (!limit || !GradientPictureMagnified(dc, *picture))
      DrawGradientPicture(dc, *picture, limit);
    else if (ApplyGridMapClip(dc, layer, allLayers, true, RECT{}, &clip))
      DrawGradientPicture(dc, *picture, false);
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

bool UpdateGradientMap(PlotLayer* layer, const void* changedRange)
{
  const auto* current = static_cast<const GradientMapData*>(GetLayerRecordOfType(layer, MAPTYPE_GRADIENT));
  if (!current)
    return false;
  // A change of cells beside the layer's ID and variable columns leaves
  // the picture as it is.
  if (!ChangedRangeConcerns(layer, {current->variable.column}, changedRange))
    return false;
  CWaitCursor wait;
  // Built on a copy that takes the record's place (the old one going to the
  // undo journal); a failed build keeps the map as it was.
  auto rec = std::make_unique<GradientMapData>();
  rec->CopyFrom(*current);
  if (!RecomputeVariableRange(layer, &rec->variable))
    return false;
  // The spectrum follows the new range of the data ("Data limits"; the
  // border colours of the objects by every mapping but the spectrum's own).
  if (SpectrumFollowsData(*rec) && rec->colorMethod != 2 &&
      (rec->colorMethod == 0 || rec->source.method == GRID_METHOD_BORDER_COLOR)) {
    rec->colors.dataMin = rec->variable.userMin;
    rec->colors.dataMax = rec->variable.userMax;
  }
  if (!BuildGradientMap(rec.get(), layer, true))
    return false;
  InstallLayerRecord(layer, rec.release(), MAP_GRADIENT);
  return true;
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
