/*
 * Converts pictures between metafile handles, global memory blocks and SVG text. Towards SVG, the
 * metafile is played onto a device that writes SVG. From SVG, Qt's renderer paints on
 * RecorderDevice, whose engine turns the painter's calls into drawing on a metafile recorder. The
 * clipboard converters at the end chain these steps and delete the intermediate picture. Functions
 * that return a block or picture hand it to the caller and leave their input alone; null or false
 * means failure.
 */
#include "vazudur2/MetafileExchange.h"

#include <QByteArray>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "afx/Input.h"
#include "vazudur2/WinMetafile.h"

// ---- Blocks ---------------------------------------------------------------------------------------

HGLOBAL MetafileToBlock(HENHMETAFILE picture)
{
  // The call without a buffer only asks for the size; a null picture counts as size 0 and ends
  // here.
  const UINT size = picture ? GetEnhMetaFileBits(picture, 0, nullptr) : 0;
  if (!size)
    return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!block)
    return nullptr;
  const UINT made = GetEnhMetaFileBits(picture, size, static_cast<BYTE*>(GlobalLock(block)));
  GlobalUnlock(block);
  // A block filled only in part is freed rather than handed out.
  if (made != size) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

HENHMETAFILE MetafileFromBlock(const void* bytes, size_t size)
{
  // The size is passed on as a UINT, so a larger one would be cut off by the cast.
  if (!bytes || size == 0 || size > 0xFFFFFFFFu)
    return nullptr;
  return SetEnhMetaFileBits(static_cast<UINT>(size), static_cast<const BYTE*>(bytes));
}

// Lays out one block: the header, then the picture's bits directly behind it.
// MetafileFromPictBlock reads the same layout back.
HGLOBAL MetafilePictToBlock(const METAFILEPICT& header, HENHMETAFILE picture)
{
  const UINT size = picture ? GetEnhMetaFileBits(picture, 0, nullptr) : 0;
  if (!size)
    return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof header + size);
  if (!block)
    return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  std::memcpy(p, &header, sizeof header);
  const UINT made = GetEnhMetaFileBits(picture, size, p + sizeof header);
  GlobalUnlock(block);
  if (made != size) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

HENHMETAFILE MetafileFromPictBlock(const void* bytes, size_t size, METAFILEPICT* header)
{
  if (!bytes || size < sizeof(METAFILEPICT))
    return nullptr;
  // The header is filled in before the picture is examined, so it can be set even when the result
  // is null.
  if (header)
    std::memcpy(header, bytes, sizeof *header);
  const auto* picture = static_cast<const BYTE*>(bytes) + sizeof(METAFILEPICT);
  const size_t n = size - sizeof(METAFILEPICT);
  // The first four bytes decide the reader: bits that begin with this mark are loaded as they are,
  // others are played as a Windows metafile.
  if (n >= 4 && std::memcmp(picture, "LXMF", 4) == 0)
    return MetafileFromBlock(picture, n);
  return n ? PlayWindowsMetafile(picture, n) : nullptr;
}

// ---- To SVG ------------------------------------------------------------------------------------------

bool MetafileToSvg(HENHMETAFILE picture, std::string* svg)
{
  IMARECT frame{};
  ENHMETAHEADER header{};
  if (!svg || !picture || !GetEnhMetaFileFrame(picture, &frame) ||
      !GetEnhMetaFileHeader(picture, sizeof header, &header))
    return false;
  // Absolute differences accept a frame whose sides are swapped. The comparisons are written so
  // that a NaN fails them too.
  const double fw = std::fabs(frame.right - frame.left), fh = std::fabs(frame.bottom - frame.top);
  if (!(fw > 0) || !(fh > 0) || fw > 1e6 || fh > 1e6)
    return false;
  // the frame's pixels at the recorder's resolution: the document's size
  const int w = std::max(1, static_cast<int>(std::ceil(fw))), h = std::max(1, static_cast<int>(std::ceil(fh)));
  // A picture that names no resolution is taken at 96 dots per inch.
  const int dpi = header.dpiX > 0 ? header.dpiX : 96;
  std::string out;
  HDC hdc = CreateSvgMemoryDC(&out, w, h, dpi);
  if (!hdc)
    return false;
  bool ok;
  {
    // The inner scope ends g before EndDoc and DeleteDC are called on the context its device draws
    // on.
    CGDC g;
    g.SetHGDC(g_imaFnTab.CreateDCDevice(hdc, GDC_PRINTER));
    // The target starts at the origin whatever the frame's own offset, and keeps the unrounded
    // size so that the picture is not stretched to whole pixels.
    const IMARECT into{0, 0, fw, fh};
    ok = g.GetHGDC() && g.WinEnhMetafile(picture, &into, nullptr);
  }
  // EndDoc stands first in the condition so that the document is ended even when the drawing
  // failed.
  ok = EndDoc(hdc) > 0 && ok;
  DeleteDC(hdc);
  // The text is looked at only after the document has ended and the context is gone; *svg is
  // untouched unless everything worked.
  if (!ok || out.empty())
    return false;
  *svg = std::move(out);
  return true;
}

// ---- From SVG -------------------------------------------------------------------------------------

namespace {

// The alpha is dropped, so a partly transparent colour is drawn at full strength; callers leave
// out only what is wholly transparent.
COLORREF ColorOf(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// The colour a brush paints with: its own, a gradient's first stop, a
// texture's middle pixel; invalid when it paints nothing.
QColor BrushColor(const QBrush& b)
{
  if (b.style() == Qt::NoBrush)
    return QColor();
  if (const QGradient* g = b.gradient())
    return g->stops().isEmpty() ? QColor() : g->stops().front().second;
  if (b.style() == Qt::TexturePattern) {
    const QImage t = b.textureImage();
    return t.isNull() ? QColor() : t.pixelColor(t.width() / 2, t.height() / 2);
  }
  return b.color();
}

// Gradients, textures and Qt's density patterns end in the default and are painted solid in the
// single colour BrushColor picks.
int FillStyleOf(Qt::BrushStyle s)
{
  switch (s) {
    case Qt::HorPattern: return IMA_FS_HORIZONTAL;
    case Qt::VerPattern: return IMA_FS_VERTICAL;
    case Qt::CrossPattern: return IMA_FS_CROSS;
    case Qt::BDiagPattern: return IMA_FS_BDIAGONAL;
    case Qt::FDiagPattern: return IMA_FS_FDIAGONAL;
    case Qt::DiagCrossPattern: return IMA_FS_DIAGCROSS;
    default: return IMA_FS_SOLID;
  }
}

// A custom dash pattern has no counterpart here and becomes a solid line.
int LineStyleOf(Qt::PenStyle s)
{
  switch (s) {
    case Qt::DashLine: return IMA_LS_DASH;
    case Qt::DotLine: return IMA_LS_DOT;
    case Qt::DashDotLine: return IMA_LS_DASHDOT;
    case Qt::DashDotDotLine: return IMA_LS_DASHDOTDOT;
    default: return IMA_LS_SOLID;
  }
}

// Records what a painter draws on the library's metafile recorder: the
// painter's transformation applied to the geometry here, so the recorder
// gets device units.
class RecorderEngine : public QPaintEngine {
 public:
  // Claiming all features makes QPainter pass transformations, gradients and opacity on as state
  // instead of emulating them.
  explicit RecorderEngine(CGDC* g) : QPaintEngine(QPaintEngine::AllFeatures), m_g(g) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override
  {
    // A fill still waiting for its stroke would be lost if painting ended without this.
    Flush();
    return true;
  }
  Type type() const override { return QPaintEngine::User; }
  // Counts the drawing calls sent to the recorder; MetafileFromSvg takes 0 to mean that the
  // picture is empty.
  int drawn = 0;

  void updateState(const QPaintEngineState& s) override
  {
    // Only the parts flagged as changed are copied; the others keep their earlier values. A
    // held-back fill is not affected, since it carries its own colour, style and device
    // coordinates.
    const DirtyFlags f = s.state();
    if (f & DirtyTransform)
      m_xf = s.transform();
    if (f & DirtyPen)
      m_pen = s.pen();
    if (f & DirtyBrush)
      m_brush = s.brush();
    if (f & DirtyOpacity)
      m_opacity = s.opacity();
  }

  void drawPath(const QPainterPath& path) override { Draw(path, true); }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
  {
    if (count < 2)
      return;
    QPainterPath path;
    path.moveTo(points[0]);
    for (int i = 1; i < count; ++i)
      path.lineTo(points[i]);
    // Closing the figure here is what later lets Draw send it as a polygon with an outline; a
    // polyline stays open and is never filled.
    if (mode != PolylineMode)
      path.closeSubpath();
    path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    Draw(path, mode != PolylineMode);
  }

  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
  {
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
  }

  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
  {
    // A fill held back from before must be drawn first, or it would land on top of the image.
    Flush();
    if (m_opacity <= 0 || image.isNull())
      return;
    QImage part = image.copy(sr.toAlignedRect()).convertToFormat(QImage::Format_ARGB32);
    const int w = part.width(), h = part.height();
    // The limit is 67108864 pixels. The product is taken in double because it could overflow an
    // int.
    if (w <= 0 || h <= 0 || static_cast<double>(w) * h > 1 << 26)
      return;
    // 24-bit pixels, and a mask of the opaque ones when some are clear
    const LONG row = DibRowBytes(w, 24), maskRow = DibRowBytes(w, 1);
    std::vector<unsigned char> info(sizeof(BITMAPINFOHEADER)), bits(static_cast<size_t>(row) * h);
    // The extra 8 bytes are the two palette entries of a 1-bit bitmap; the first stays zero, which
    // is black.
    std::vector<unsigned char> maskInfo(sizeof(BITMAPINFOHEADER) + 8), mask(static_cast<size_t>(maskRow) * h, 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    *header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    auto* maskHeader = reinterpret_cast<BITMAPINFOHEADER*>(maskInfo.data());
    *maskHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, h, 1, 1, BI_RGB, 0, 0, 0, 2, 2};
    std::memset(maskInfo.data() + sizeof(BITMAPINFOHEADER) + 4, 0xFF, 3);  // white
    bool clear = false;
    for (int y = 0; y < h; ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
      unsigned char* out = bits.data() + static_cast<size_t>(h - 1 - y) * row;
      unsigned char* m = mask.data() + static_cast<size_t>(h - 1 - y) * maskRow;
      for (int x = 0; x < w; ++x) {
        const QRgb c = line[x];
        // Pixels of a 24-bit bitmap are stored blue, green, red.
        out[3 * x] = static_cast<unsigned char>(qBlue(c));
        out[3 * x + 1] = static_cast<unsigned char>(qGreen(c));
        out[3 * x + 2] = static_cast<unsigned char>(qRed(c));
        // One bit per pixel cannot hold partial alpha, so half or more counts as opaque. The
        // leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
        if (qAlpha(c) >= 128)
          m[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        else
          clear = true;
      }
    }
    // An upright rectangle can be mapped to device units directly. A rotated or sheared one is no
    // longer a rectangle, so the recorder gets the transformation itself, for this one image only.
    const bool turned = m_xf.type() > QTransform::TxScale;
    IMARECT dest;
    if (turned) {
      const IMAXFORM xf{m_xf.m11(), m_xf.m12(), m_xf.m21(), m_xf.m22(), m_xf.dx(), m_xf.dy()};
      m_g->PushCTM();
      m_g->SetCTM(&xf, 0);
      dest = IMARECT{r.left(), r.top(), r.right(), r.bottom()};
    } else {
      const QRectF d = m_xf.mapRect(r);
      dest = IMARECT{d.left(), d.top(), d.right(), d.bottom()};
    }
    // The mask is passed only when some pixel is clear, so a fully opaque image is recorded as a
    // plain bitmap.
    m_g->DrawDIB(reinterpret_cast<const BITMAPINFO*>(info.data()), bits.data(), &dest,
                 clear ? reinterpret_cast<const BITMAPINFO*>(maskInfo.data()) : nullptr,
                 clear ? mask.data() : nullptr);
    if (turned)
      m_g->PopCTM();
    ++drawn;
  }

 private:
  // A path filled (when it may be) and stroked with the painter's brush
  // and pen: one poly-polygon with its outline when every figure is closed,
  // otherwise the fill and then each figure's line. A fill is held back
  // until the next drawing: when that strokes the same path (as pictures
  // that fill and stroke apart do), the two are one poly-polygon.
  void Draw(const QPainterPath& path, bool mayFill)
  {
    if (m_opacity <= 0 || path.isEmpty())
      return;
    const QColor fill = mayFill ? BrushColor(m_brush) : QColor();
    // The pen's colour comes from its brush, so a gradient stroke takes the gradient's first stop
    // like a fill does.
    const QColor line = m_pen.style() == Qt::NoPen ? QColor() : BrushColor(m_pen.brush());
    const bool filled = fill.isValid() && fill.alpha() > 0, lined = line.isValid() && line.alpha() > 0;
    if (!filled && !lined)
      return;
    // This both applies the transformation and flattens curves, so the recorder receives only
    // straight segments in device units.
    const QList<QPolygonF> figures = path.toSubpathPolygons(m_xf);
    bool allClosed = true;
    for (const QPolygonF& f : figures)
      allClosed = allClosed && f.size() > 2 && f.isClosed();
    // This has to come before Flush, which would send the waiting fill alone. A rectangle filled
    // in one call and stroked in the next thus counts as one drawing, not two.
    if (m_pending && !filled && allClosed && figures == m_pending->figures) {
      Fill(*m_pending, &line);
      m_pending.reset();
      return;
    }
    // Whatever is still held back was painted earlier and must lie beneath what follows.
    Flush();
    if (filled) {
      Pending p{figures, fill, m_brush.style()};
      // A fill without a line is not drawn yet: the next call may bring its outline. The next Draw
      // that paints something, an image or the end of painting releases it.
      if (!lined) {
        m_pending = p;
        return;
      }
      // With an open figure the outline is left out here, since a polygon's outline would also
      // draw the side that the path leaves open; the lines are drawn one by one below.
      Fill(p, allClosed ? &line : nullptr);
      if (allClosed)
        return;
    }
    SetLine(line);
    for (const QPolygonF& f : figures) {
      if (f.size() < 2)
        continue;
      std::vector<IMAPOINT> pts;
      for (const QPointF& q : f)
        pts.push_back(IMAPOINT{q.x(), q.y()});
      m_g->Polyline(pts.data(), static_cast<int>(pts.size()));
      ++drawn;
    }
  }

  // Holds all that a delayed fill needs by value, because the painter's brush and transformation
  // may have changed by the time it is drawn.
  struct Pending {
    QList<QPolygonF> figures;  // device units
    QColor fill;
    Qt::BrushStyle style;
  };
  // The figures filled, with the pen's outline when given.
  void Fill(const Pending& p, const QColor* outline)
  {
    std::vector<IMAPOINT> pts;
    std::vector<int> rings;
    for (const QPolygonF& f : p.figures) {
      // The repeated closing vertex is dropped: a rectangle of five points becomes a ring of four.
      // Rings of fewer than three vertices enclose nothing and are skipped.
      const int n = static_cast<int>(f.size()) - (f.isClosed() ? 1 : 0);
      if (n < 3)
        continue;
      for (int i = 0; i < n; ++i)
        pts.push_back(IMAPOINT{f[i].x(), f[i].y()});
      rings.push_back(n);
    }
    // Nothing is sent or counted when no ring is left.
    if (rings.empty())
      return;
    m_g->SetFillColor(ColorOf(p.fill));
    m_g->SetFillBkMode(IMA_TRANSPARENT);
    m_g->SetFillStyle(FillStyleOf(p.style));
    // The line style is set in either case, because the recorder would otherwise still have the
    // one from the previous figure.
    if (outline)
      SetLine(*outline);
    else
      m_g->SetLineStyle(IMA_LS_NULL);
    m_g->PolyPolygon(pts.data(), rings.data(), static_cast<int>(rings.size()));
    ++drawn;
  }
  void Flush()
  {
    if (m_pending)
      Fill(*m_pending, nullptr);
    // Clearing the held fill after drawing it makes a second Flush harmless.
    m_pending.reset();
  }

  // Takes the colour from the caller but the style and width from the current pen, so it must run
  // while the pen of the stroke is still set.
  void SetLine(const QColor& c)
  {
    m_g->SetLineColor(ColorOf(c));
    m_g->SetLineStyle(LineStyleOf(m_pen.style()));
    // The root of the determinant is the mean scale when the axes differ: factors 2 and 8 give 4,
    // so a pen of width 3 is drawn 12 wide.
    const double scale = std::sqrt(std::fabs(m_xf.determinant()));
    const double width = m_pen.widthF();
    // A cosmetic pen keeps its width whatever the transformation. It is converted from 96ths to
    // thousandths, so 2.4 becomes 25; a width of zero or less is passed as 0.
    if (m_pen.isCosmetic() || width <= 0)
      m_g->SetLineWidth(width <= 0 ? 0 : width * 1000.0 / 96.0);
    else
      m_g->SetLineWidthLogical(width * scale);
  }

  // Borrowed, not owned: the context must outlive the engine.
  CGDC* m_g;
  QTransform m_xf;
  QPen m_pen;
  QBrush m_brush;
  double m_opacity = 1;
  std::optional<Pending> m_pending;
};

// The paint device QPainter is opened on. It holds no pixels, only the engine that records and the
// size and resolution the painter asks for.
class RecorderDevice : public QPaintDevice {
 public:
  RecorderDevice(CGDC* g, int width, int height, int dpi) : m_engine(g), m_w(width), m_h(height), m_dpi(dpi) {}
  QPaintEngine* paintEngine() const override { return &m_engine; }
  int Drawn() const { return m_engine.drawn; }

 protected:
  int metric(PaintDeviceMetric m) const override
  {
    switch (m) {
      case PdmWidth: return m_w;
      case PdmHeight: return m_h;
      // 960 pixels at 96 dpi give 254 mm; the size in millimetres has to agree with the resolution
      // reported below.
      case PdmWidthMM: return static_cast<int>(m_w * 25.4 / m_dpi);
      case PdmHeightMM: return static_cast<int>(m_h * 25.4 / m_dpi);
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return m_dpi;
      case PdmDepth: return 32;
      case PdmNumColors: return INT_MAX;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  // Mutable because paintEngine() is const in Qt's interface yet must return an engine that can be
  // changed.
  mutable RecorderEngine m_engine;
  int m_w, m_h, m_dpi;
};

// A length of the root element in inches; false for relative units
// (percentages, em, ex) and for texts that are no length.
bool LengthInches(const QString& text, double* inches)
{
  const QString t = text.trimmed();
  int end = 0;
  // Collects the characters of the number; what remains is the unit. In "2em" the e is followed by
  // no digit, so the number ends at 2 and the unit "em" is refused below.
  while (end < t.size() && (t[end].isDigit() || t[end] == '.' || t[end] == '-' || t[end] == '+' || t[end] == 'e' ||
                            t[end] == 'E')) {
    // an exponent only when digits follow it
    if ((t[end] == 'e' || t[end] == 'E') && (end + 1 >= t.size() || !(t[end + 1].isDigit() || t[end + 1] == '-')))
      break;
    ++end;
  }
  bool ok = false;
  const double v = t.left(end).toDouble(&ok);
  // Zero and negative sizes count as no length, so the caller falls back to another source of the
  // size.
  if (!ok || !std::isfinite(v) || v <= 0)
    return false;
  const QString unit = t.mid(end).trimmed().toLower();
  // How many of the unit make an inch: 210mm is 210 / 25.4, about 8.27 inches. A bare number
  // counts as pixels at 96 to the inch.
  double perInch;
  if (unit.isEmpty() || unit == "px")
    perInch = 96;
  else if (unit == "in")
    perInch = 1;
  else if (unit == "mm")
    perInch = 25.4;
  else if (unit == "cm")
    perInch = 2.54;
  else if (unit == "pt")
    perInch = 72;
  else if (unit == "pc")
    perInch = 6;
  else
    return false;
  *inches = v / perInch;
  return true;
}

// The two lengths are meaningful only when sized is true: a good width beside a bad height is
// still stored.
struct SvgRoot {
  bool svg = false;
  bool sized = false;
  double widthInches = 0, heightInches = 0;
  double boxWidth = 0, boxHeight = 0;  // of the view box; 0 without one
};

// The root element's size and view box (nothing else of the document is
// read here).
SvgRoot ReadRoot(const QByteArray& bytes)
{
  SvgRoot root;
  QXmlStreamReader xml(bytes);
  // Skips the prolog and comments up to the first element, which decides the result; the loop
  // never goes past it.
  while (!xml.atEnd() && !xml.hasError()) {
    if (xml.readNext() != QXmlStreamReader::StartElement)
      continue;
    if (xml.name() != QLatin1String("svg"))
      return root;
    root.svg = true;
    const QXmlStreamAttributes a = xml.attributes();
    root.sized = a.hasAttribute("width") && a.hasAttribute("height") &&
                 LengthInches(a.value("width").toString(), &root.widthInches) &&
                 LengthInches(a.value("height").toString(), &root.heightInches);
    if (a.hasAttribute("viewBox")) {
      QString box = a.value("viewBox").toString();
      // The four numbers may be separated by commas, spaces or both: "0,0,200,100" gives 200 by
      // 100.
      box.replace(',', ' ');
      const QStringList parts = box.simplified().split(' ');
      if (parts.size() == 4) {
        const double w = parts[2].toDouble(), h = parts[3].toDouble();
        // Both sides are set together or not at all, so testing boxWidth alone later is enough.
        if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0) {
          root.boxWidth = w;
          root.boxHeight = h;
        }
      }
    }
    return root;
  }
  return root;
}

}  // namespace

HENHMETAFILE MetafileFromSvg(const void* bytes, size_t size, SvgPictureSize* pictureSize)
{
  if (!bytes || size == 0 || size > (1u << 30))
    return nullptr;
  const QByteArray data(static_cast<const char*>(bytes), static_cast<qsizetype>(size));
  const SvgRoot root = ReadRoot(data);
  if (!root.svg)
    return nullptr;
  QSvgRenderer renderer(data);
  if (!renderer.isValid())
    return nullptr;
  // the picture's size in inches: its own, or its view box as pixels
  double wi, hi;
  // The first source that gives a size wins: absolute lengths on the root, then the view box, then
  // the renderer's default size.
  if (root.sized) {
    wi = root.widthInches;
    hi = root.heightInches;
  } else if (root.boxWidth > 0) {
    wi = root.boxWidth / 96;
    hi = root.boxHeight / 96;
  } else {
    const QSize d = renderer.defaultSize();
    if (d.width() <= 0 || d.height() <= 0)
      return nullptr;
    wi = d.width() / 96.0;
    hi = d.height() / 96.0;
  }
  const int dpi = GetDeviceCaps(GetScreenDC(), LOGPIXELSX) > 0 ? GetDeviceCaps(GetScreenDC(), LOGPIXELSX) : 96;
  // The frame is in pixels of the screen's resolution: 2 inches at 96 dpi are 192 wide.
  const double fw = wi * dpi, fh = hi * dpi;
  if (!(fw > 0) || !(fh > 0) || fw > 1e6 || fh > 1e6)
    return nullptr;
  const IMARECT frame{0, 0, fw, fh};
  // From here on the recorder has to be closed and deleted on the way out, so there is no early
  // return below.
  HGDC rec = g_imaFnTab.OpenMetafileDevice(nullptr, &frame, "SVG");
  if (!rec)
    return nullptr;
  CGDC g;
  g.SetHGDC(rec);
  int drawn = 0;
  {
    // Device and painter live in an inner scope, so both are gone before the recorder they draw on
    // is closed.
    RecorderDevice device(&g, std::max(1, static_cast<int>(std::ceil(fw))), std::max(1, static_cast<int>(std::ceil(fh))),
                          dpi);
    QPainter painter;
    if (painter.begin(&device)) {
      renderer.render(&painter, QRectF(0, 0, fw, fh));
      // Ending the painter flushes the last held-back fill, so the count read below includes it.
      painter.end();
    }
    drawn = device.Drawn();
  }
  // Closing yields the finished picture; the device is then detached from g and deleted.
  HENHMETAFILE mf = g_imaFnTab.CloseMetafileDevice(rec);
  g_imaFnTab.DeleteDevice(g.DetachHGDC());
  // An SVG that drew nothing is a failure, not an empty picture.
  if (mf && drawn == 0) {
    DeleteEnhMetaFile(mf);
    mf = nullptr;
  }
  if (mf && pictureSize) {
    // With a size of its own the picture reports hundredths of a millimetre, so half an inch is
    // 1270. Otherwise the numbers are pixels at 96 to the inch, whatever the screen's resolution.
    pictureSize->physical = root.sized;
    if (root.sized) {
      pictureSize->width = root.widthInches * 2540;
      pictureSize->height = root.heightInches * 2540;
    } else {
      pictureSize->width = wi * 96;
      pictureSize->height = hi * 96;
    }
  }
  return mf;
}

// ---- The clipboard's formats ------------------------------------------------------------------------

namespace {

// The picture made from the block is temporary and is deleted whether or not the conversion
// worked.
bool EnhancedToSvg(const void* block, size_t size, std::string* out)
{
  HENHMETAFILE mf = MetafileFromBlock(block, size);
  if (!mf)
    return false;
  const bool ok = MetafileToSvg(mf, out);
  DeleteEnhMetaFile(mf);
  return ok;
}

HGLOBAL EnhancedFromSvg(const void* data, size_t size)
{
  HENHMETAFILE mf = MetafileFromSvg(data, size, nullptr);
  if (!mf)
    return nullptr;
  HGLOBAL block = MetafileToBlock(mf);
  DeleteEnhMetaFile(mf);
  return block;
}

// The picture's extents: its size in 0.01 mm, or for a picture without a
// size of its own its proportions as negative numbers (its view box's
// sides when they are whole numbers, else in parts of 10^9).
HGLOBAL PictureFromSvg(const void* data, size_t size)
{
  SvgPictureSize s;
  HENHMETAFILE mf = MetafileFromSvg(data, size, &s);
  if (!mf)
    return nullptr;
  METAFILEPICT header{8, 0, 0};
  if (s.physical) {
    // Capped at the largest 32-bit LONG, since converting a greater double would be undefined.
    header.xExt = static_cast<LONG>(std::min(std::round(s.width), 2147483647.0));
    header.yExt = static_cast<LONG>(std::min(std::round(s.height), 2147483647.0));
  } else if (s.width == std::round(s.width) && s.height == std::round(s.height) && s.width < 1e9 && s.height < 1e9) {
    header.xExt = -static_cast<LONG>(s.width);  // whole numbers: the proportions as they are
    header.yExt = -static_cast<LONG>(s.height);
  } else {
    // The larger side becomes 10^9 and the other follows: 150.5 by 301 gives -500000000 and
    // -1000000000. The lower bound of 1 keeps a very thin side from becoming 0.
    const double larger = std::max(s.width, s.height);
    header.xExt = -std::max<LONG>(1, static_cast<LONG>(std::lround(s.width / larger * 1e9)));
    header.yExt = -std::max<LONG>(1, static_cast<LONG>(std::lround(s.height / larger * 1e9)));
  }
  HGLOBAL block = MetafilePictToBlock(header, mf);
  DeleteEnhMetaFile(mf);
  return block;
}

}  // namespace

void InstallMetafileClipboardFormats()
{
  // The initialiser of a local static runs once, even with several threads calling, so repeated
  // calls register nothing twice.
  static const bool installed = [] {
    AfxRegisterClipboardMime(CF_ENHMETAFILE, "image/svg+xml", EnhancedToSvg, EnhancedFromSvg);
    // This format is only filled from SVG and has no converter towards it; the entry above
    // supplies that direction.
    AfxRegisterClipboardMime(CF_METAFILEPICT, "image/svg+xml", nullptr, PictureFromSvg);
    return true;
  }();
  (void)installed;
}
