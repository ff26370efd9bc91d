#include "vazudur2/Gdc.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "vazudur2/GdiRecords.h"

// ---------------------------------------------------------------------------
// Metafiles: a recording of painter commands in the recorder's device
// pixels, with the frame they were recorded for.

struct ImaMetafile {
  QPicture picture;
  QRectF deviceFrame;  // the frame in the recorder's device pixels
  IMARECT frame{};     // the frame in the recorder's logical units
  std::string description;
  UINT records = 0;
};

BOOL DeleteEnhMetaFile(HENHMETAFILE h) {
  if (!h) return FALSE;
  delete MetafileOf(h);
  return TRUE;
}
UINT GetEnhMetaFileRecordCount(HENHMETAFILE h) { return h ? MetafileOf(h)->records : 0; }
const char* GetEnhMetaFileDescription(HENHMETAFILE h) {
  return h ? MetafileOf(h)->description.c_str() : nullptr;
}
BOOL GetEnhMetaFileFrame(HENHMETAFILE h, IMARECT* frame) {
  if (!h || !frame) return FALSE;
  *frame = MetafileOf(h)->frame;
  return TRUE;
}

// ---------------------------------------------------------------------------
// The device

namespace {
QColor Qc(COLORREF c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Dash lengths of the built-in styles in thousandths of an inch
const std::vector<double> kDash = {190, 63};
const std::vector<double> kDot = {31, 31};
const std::vector<double> kDashDot = {190, 63, 31, 63};
const std::vector<double> kDashDotDot = {190, 63, 31, 63, 31, 63};
}  // namespace

struct ImaDevice {
  int kind = GDC_SCREEN;
  ima::DcRecord* dc = nullptr;
  bool ownsDc = false;
  // Metafile recorder
  std::unique_ptr<ImaMetafile> meta;
  std::unique_ptr<QPainter> metaPainter;
  bool metaClosed = false;
  unsigned metaGeneration = 1;

  // Mapping
  int mapMode = IMA_MM_TEXT;
  double winOx = 0, winOy = 0, winEx = 1, winEy = 1;
  double vpOx = 0, vpOy = 0, vpEx = 1, vpEy = 1;
  IMAXFORM ctm{1, 0, 0, 1, 0, 0};
  std::vector<IMAXFORM> ctmStack;
  double curX = 0, curY = 0;

  // Clip in device pixels
  bool hasClip = false;
  QPainterPath clip;
  unsigned appliedGeneration = 0;

  // Line
  COLORREF lineColor = 0, lineBk = 0xFFFFFF;
  int lineStyle = IMA_LS_SOLID;
  std::vector<double> dashes;
  double lineWidth = 0, lineWidthLogical = -1, lineStyleScale = 1;
  int endStart = 0, endEnd = 0;
  double endScale = 1;
  // Fill
  COLORREF fillColor = 0, fillBk = 0xFFFFFF;
  int fillBkMode = IMA_OPAQUE;
  int fillStyle = IMA_FS_SOLID;
  WORD pattern[8] = {};
  QImage picture;
  double patternScale = 1;
  double patOx = 0, patOy = 0;
  // Text
  std::string face;
  int pitchFamily = 0;
  double textHeight = 0;
  int textAttrib = 4;
  COLORREF textColor = 0, textBk = 0xFFFFFF;
  int textBkMode = IMA_TRANSPARENT;
  int textAlign = 0;
  double textAngle = 0;
  // Marker
  int marker = -1;
  std::string markerFace;
  double markerSize = 0;
  COLORREF markerFill = 0, markerLine = 0;
  // Mix mode of devices without a device context (the recorder)
  int rop2 = R2_COPYPEN;

  ~ImaDevice() {
    if (metaPainter && metaPainter->isActive()) metaPainter->end();
    if (dc && dc->lastUser == this) dc->lastUser = nullptr;
    if (ownsDc && dc) DeleteDC(dc);
  }

  int metaDpiX = 0, metaDpiY = 0;  // the recorder's reference resolution
  int DpiX() const { return dc ? dc->dpiX : metaDpiX ? metaDpiX : ima::ScreenDpiX(); }
  int DpiY() const { return dc ? dc->dpiY : metaDpiY ? metaDpiY : ima::ScreenDpiY(); }

  // Window-to-viewport scale
  void Scale(double* sx, double* sy) const {
    if (mapMode == IMA_MM_TEXT) {
      *sx = *sy = 1;
      return;
    }
    *sx = winEx != 0 ? vpEx / winEx : 1;
    *sy = winEy != 0 ? vpEy / winEy : 1;
    if (mapMode == IMA_MM_ISOTROPIC) {
      double m = std::min(std::fabs(*sx), std::fabs(*sy));
      *sx = std::copysign(m, *sx);
      *sy = std::copysign(m, *sy);
    }
  }
  QTransform Mapping() const {
    double sx, sy;
    Scale(&sx, &sy);
    return QTransform(sx, 0, 0, sy, vpOx - winOx * sx, vpOy - winOy * sy);
  }
  QTransform Full() const {
    return QTransform(ctm.m11, ctm.m12, ctm.m21, ctm.m22, ctm.dx, ctm.dy) * Mapping();
  }
  // Device pixels per logical unit along x and y (magnitudes)
  void Units(double* ux, double* uy) const {
    QTransform t = Full();
    *ux = std::hypot(t.m11(), t.m12());
    *uy = std::hypot(t.m21(), t.m22());
  }

  QPainter* P() {
    QPainter* p = nullptr;
    unsigned gen = 0;
    if (kind == GDC_METAFILE) {
      if (metaClosed || !metaPainter) return nullptr;
      p = metaPainter.get();
      gen = metaGeneration;
    } else if (dc) {
      p = dc->Painter();
      gen = dc->generation;
      if (p && dc->lastUser != this) {
        dc->lastUser = this;
        appliedGeneration = 0;
      }
    }
    if (!p) return nullptr;
    if (appliedGeneration != gen) {
      p->setRenderHint(QPainter::Antialiasing, false);
      p->setRenderHint(QPainter::TextAntialiasing, false);
      // The device context's own clip (a window's update region), narrowed
      // by the context's clip
      bool dcClip = dc && dc->ApplyDcClip(p);
      if (hasClip)
        p->setClipPath(clip, dcClip ? Qt::IntersectClip : Qt::ReplaceClip);
      else if (!dcClip)
        p->setClipping(false);
      appliedGeneration = gen;
    }
    ima::ApplyRop2(p, dc ? dc->rop2 : rop2);
    if (meta) ++meta->records;
    return p;
  }
  void ClipChanged() { appliedGeneration = 0; }

  // --- pens and brushes -----------------------------------------------------
  double PenPixels() const {
    if (lineWidthLogical >= 0) {
      double ux, uy;
      Units(&ux, &uy);
      return lineWidthLogical * (ux + uy) / 2;
    }
    return lineWidth * DpiX() / 1000.0;
  }
  bool HasPen() const { return lineStyle != IMA_LS_NULL; }
  // Pens are whole device pixels wide, at least one.
  double PenWidthPixels() const { return std::max(1.0, std::round(PenPixels())); }
  // Strokes of odd widths run through pixel centres, even ones along pixel
  // edges: an integer device coordinate names a pixel, as on the original
  // devices, and a line covers the same rows whichever way the rows run.
  double StrokeShift() const { return std::fmod(PenWidthPixels(), 2.0) == 1.0 ? 0.5 : 0.0; }
  QPen Pen() const {
    if (!HasPen()) return QPen(Qt::NoPen);
    double w = PenWidthPixels();
    QPen pen(Qc(lineColor));
    bool thin = w < 1.5;
    pen.setWidthF(thin ? 0 : w);
    pen.setCapStyle(thin ? Qt::FlatCap : Qt::RoundCap);
    pen.setJoinStyle(thin ? Qt::MiterJoin : Qt::RoundJoin);
    const std::vector<double>* d = nullptr;
    switch (lineStyle) {
      case IMA_LS_DASH: d = &kDash; break;
      case IMA_LS_DOT: d = &kDot; break;
      case IMA_LS_DASHDOT: d = &kDashDot; break;
      case IMA_LS_DASHDOTDOT: d = &kDashDotDot; break;
      case IMA_LS_CUSTOM: d = &dashes; break;
      default: break;
    }
    if (d && d->size() >= 2) {
      double unit = std::max(w, 1.0);
      QList<qreal> pattern;
      for (double len : *d)
        pattern << std::max(len * lineStyleScale * DpiX() / 1000.0 / unit, 0.01);
      if (pattern.size() % 2) pattern << pattern.back();
      pen.setCapStyle(Qt::FlatCap);
      pen.setDashPattern(pattern);
    }
    return pen;
  }
  // Pixels of one pattern cell bit and of the hatch spacing
  double PatternUnit() const { return std::max(1.0, std::round(DpiX() / 96.0 * patternScale)); }
  double HatchSpacing() const { return std::max(2.0, DpiX() * patternScale / 12.0); }

  QBrush PatternBrush() const {
    if (fillStyle == IMA_FS_PICTURE && !picture.isNull()) {
      double u = PatternUnit();
      QImage img = picture;
      if (u != 1) img = picture.scaled(int(picture.width() * u), int(picture.height() * u));
      QBrush b(img);
      return b;
    }
    double u = PatternUnit();
    int side = int(8 * u);
    QImage img(side, side, QImage::Format_ARGB32);
    QColor bg = fillBkMode == IMA_OPAQUE ? Qc(fillBk) : QColor(0, 0, 0, 0);
    img.fill(bg);
    QColor fg = Qc(fillColor);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        if (pattern[r] & (0x80 >> c))
          for (int yy = int(r * u); yy < int((r + 1) * u); ++yy)
            for (int xx = int(c * u); xx < int((c + 1) * u); ++xx) img.setPixelColor(xx, yy, fg);
    return QBrush(img);
  }

  // Fills a device path with the current fill
  void FillPath(QPainter* p, const QPainterPath& path) {
    if (fillStyle == IMA_FS_NONE) return;
    if (fillStyle == IMA_FS_SOLID) {
      p->fillPath(path, Qc(fillColor));
      return;
    }
    if (fillStyle == IMA_FS_PATTERN || fillStyle == IMA_FS_PICTURE) {
      p->setBrushOrigin(QPointF(patOx, patOy));
      p->fillPath(path, PatternBrush());
      return;
    }
    if (fillStyle > IMA_FS_HORIZONTAL || fillStyle < IMA_FS_DIAGCROSS) return;
    // Hatches: lines of the fill colour across the path's bounds, clipped.
    if (fillBkMode == IMA_OPAQUE) p->fillPath(path, Qc(fillBk));
    p->save();
    p->setClipPath(path, p->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    QPen pen(Qc(fillColor));
    pen.setWidthF(DpiX() > 150 ? DpiX() / 96.0 : 0);
    p->setPen(pen);
    QRectF b = path.boundingRect().adjusted(-2, -2, 2, 2);
    double s = HatchSpacing();
    bool horiz = fillStyle == IMA_FS_HORIZONTAL || fillStyle == IMA_FS_CROSS;
    bool vert = fillStyle == IMA_FS_VERTICAL || fillStyle == IMA_FS_CROSS;
    bool fdiag = fillStyle == IMA_FS_FDIAGONAL || fillStyle == IMA_FS_DIAGCROSS;
    bool bdiag = fillStyle == IMA_FS_BDIAGONAL || fillStyle == IMA_FS_DIAGCROSS;
    // Lines sit on multiples of the spacing from the pattern origin.
    auto first = [&](double from, double origin) { return origin + std::floor((from - origin) / s) * s; };
    if (horiz)
      for (double y = first(b.top(), patOy) + 0.5; y <= b.bottom(); y += s)
        p->drawLine(QPointF(b.left(), y), QPointF(b.right(), y));
    if (vert)
      for (double x = first(b.left(), patOx) + 0.5; x <= b.right(); x += s)
        p->drawLine(QPointF(x, b.top()), QPointF(x, b.bottom()));
    double h = b.height();
    if (fdiag)  // down to the right: x - y constant
      for (double c = first(b.left() - h - b.top(), patOx - patOy); c <= b.right() - b.top(); c += s)
        p->drawLine(QPointF(c + b.top(), b.top()), QPointF(c + b.bottom(), b.bottom()));
    if (bdiag)  // up to the right: x + y constant
      for (double c = first(b.left() + b.top(), patOx + patOy); c <= b.right() + b.bottom() + h; c += s)
        p->drawLine(QPointF(c - b.top(), b.top()), QPointF(c - b.bottom(), b.bottom()));
    p->restore();
  }

  static constexpr double kCentre = 0.5;  // one-pixel outlines of markers
  void StrokePath(QPainter* p, const QPainterPath& path) {
    if (!HasPen()) return;
    double s = StrokeShift();
    p->strokePath(path.translated(s, s), Pen());
  }

  // An arrow-like mark at `tip`, pointing away from `from` (device pixels)
  void LineEnd(QPainter* p, int style, QPointF tip, QPointF from) {
    if (style <= 0 || style > 4) return;
    QPointF d = tip - from;
    double len = std::hypot(d.x(), d.y());
    if (len <= 0) return;
    d /= len;
    QPointF n(-d.y(), d.x());
    double ux, uy;
    Units(&ux, &uy);
    double L = 100 * endScale * ux, W = 35 * endScale * ux;
    QPointF base = tip - d * L;
    QPointF a = base + n * W, b = base - n * W;
    QPen pen = Pen();
    pen.setStyle(Qt::SolidLine);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    if (style == 1) {
      p->drawLine(a, tip);
      p->drawLine(tip, b);
    } else if (style == 4) {
      QPointF back = d * (L * 0.4);
      p->drawLine(a, tip);
      p->drawLine(tip, b);
      p->drawLine(a - back, tip - back);
      p->drawLine(tip - back, b - back);
    } else {
      QPolygonF tri;
      tri << tip << a << b;
      if (style == 2) p->setBrush(Qc(lineColor));
      p->drawPolygon(tri);
    }
  }

  QPolygonF Map(const IMAPOINT* pts, int count) const {
    QTransform t = Full();
    QPolygonF poly(count);
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(),
                 dy = t.dy();
    QPointF* out = poly.data();
    for (int i = 0; i < count; ++i)
      out[i] = QPointF(m11 * pts[i].x + m21 * pts[i].y + dx, m12 * pts[i].x + m22 * pts[i].y + dy);
    return poly;
  }
  QPainterPath RingsPath(const IMAPOINT* pts, const int* rings, int nRings) const {
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    int at = 0;
    for (int r = 0; r < nRings; ++r) {
      if (rings[r] <= 0) continue;
      path.addPolygon(Map(pts + at, rings[r]));
      path.closeSubpath();
      at += rings[r];
    }
    return path;
  }

  // --- text ------------------------------------------------------------------
  QFont Font(double pixelHeight) const {
    QFont f(face.empty() ? QString("DejaVu Sans") : QString::fromUtf8(face.c_str()));
    f.setPixelSize(std::max(1, int(std::lround(pixelHeight))));
    int weight = textAttrib & IMA_TA_WEIGHT;
    f.setBold(weight >= 6);
    f.setItalic(textAttrib & IMA_TA_ITALIC);
    f.setUnderline(textAttrib & IMA_TA_UNDERLINE);
    f.setStrikeOut(textAttrib & IMA_TA_STRIKEOUT);
    if ((pitchFamily & 3) == 1) f.setStyleHint(QFont::TypeWriter);
    f.setStyleStrategy(QFont::NoAntialias);
    return f;
  }
  double TextPixels() const {
    double ux, uy;
    Units(&ux, &uy);
    return textHeight * uy;
  }
  static std::vector<QString> Lines(const char* text) {
    std::vector<QString> lines;
    QString s = QString::fromUtf8(text ? text : "");
    s.replace("\r\n", "\n");
    s.replace('\r', '\n');
    for (const QString& l : s.split('\n')) lines.push_back(l);
    return lines;
  }
  // The block's box relative to the anchor in unrotated device pixels, and
  // the baseline offsets of each line.
  QRectF Block(const std::vector<QString>& lines, const QFontMetricsF& fm,
               std::vector<QPointF>* origins) const {
    double lineH = fm.height();
    double maxW = 0;
    for (const QString& l : lines) maxW = std::max(maxW, fm.horizontalAdvance(l));
    double total = lineH * lines.size();
    double top;
    switch (textAlign & 0x0C) {
      case IMA_TA_BASELINE: top = -fm.ascent(); break;
      case IMA_TA_BOTTOM: top = -total; break;
      case IMA_TA_VCENTER: top = -total / 2; break;
      default: top = 0; break;
    }
    double left;
    switch (textAlign & 3) {
      case IMA_TA_CENTER: left = -maxW / 2; break;
      case IMA_TA_RIGHT: left = -maxW; break;
      default: left = 0; break;
    }
    if (origins) {
      origins->clear();
      for (size_t i = 0; i < lines.size(); ++i) {
        double w = fm.horizontalAdvance(lines[i]);
        double x = (textAlign & 3) == IMA_TA_CENTER ? -w / 2 : (textAlign & 3) == IMA_TA_RIGHT ? -w : 0;
        origins->push_back(QPointF(x, top + lineH * i + fm.ascent()));
      }
    }
    return QRectF(left, top, maxW, total);
  }
  bool Text(double x, double y, const char* text, IMARECT* rect, bool draw) {
    if (!QGuiApplication::instance() || !text) return false;
    double px = TextPixels();
    if (px <= 0) return false;
    QFont font = Font(px);
    QFontMetricsF fm(font);
    std::vector<QString> lines = Lines(text);
    std::vector<QPointF> origins;
    QRectF box = Block(lines, fm, &origins);
    IMAPOINT anchor{x, y};
    QPointF a = Map(&anchor, 1)[0];
    if (rect) {
      // Logical rectangle of the block (rotation ignored)
      QTransform inv = Full().inverted();
      QRectF dev = box.translated(a);
      QPointF p1 = inv.map(dev.topLeft()), p2 = inv.map(dev.bottomRight());
      rect->left = std::min(p1.x(), p2.x());
      rect->right = std::max(p1.x(), p2.x());
      rect->top = std::min(p1.y(), p2.y());
      rect->bottom = std::max(p1.y(), p2.y());
    }
    if (!draw) return true;
    QPainter* p = P();
    if (!p) return false;
    p->save();
    QTransform t = p->worldTransform();
    t.translate(a.x(), a.y());
    t.rotate(-textAngle);
    p->setWorldTransform(t);
    if (textBkMode == IMA_OPAQUE) p->fillRect(box, Qc(textBk));
    p->setFont(font);
    p->setPen(Qc(textColor));
    for (size_t i = 0; i < lines.size(); ++i) p->drawText(origins[i], lines[i]);
    p->restore();
    return true;
  }

  // --- markers ---------------------------------------------------------------
  bool Markers(const IMAPOINT* pts, int count) {
    QPainter* p = P();
    if (!p || count <= 0) return false;
    double ux, uy;
    Units(&ux, &uy);
    double s = markerSize * uy;
    if (s <= 0) return true;
    QPolygonF at = Map(pts, count);
    if (marker >= 32) {
      if (!QGuiApplication::instance()) return false;
      QFont f(markerFace.empty() ? QString("DejaVu Sans") : QString::fromUtf8(markerFace.c_str()));
      f.setPixelSize(std::max(1, int(std::lround(s))));
      f.setStyleStrategy(QFont::NoAntialias);
      QString glyph = QString(QChar(char16_t(marker)));
      QFontMetricsF fm(f);
      QRectF tight = fm.tightBoundingRect(glyph);
      p->setFont(f);
      p->setPen(Qc(markerFill));
      for (const QPointF& c : at) p->drawText(c - tight.center(), glyph);
      return true;
    }
    int n = -1 - marker;
    double h = s / 2;
    QPen pen(Qc(markerLine));
    pen.setWidthF(0);
    for (const QPointF& c : at) {
      QPainterPath path;
      switch (n) {
        case IMA_MK_CIRCLE:
          path.addEllipse(c, h, h);
          break;
        case IMA_MK_TRIANGLE: {
          QPolygonF t;
          t << c + QPointF(0, -h) << c + QPointF(h, h) << c + QPointF(-h, h);
          path.addPolygon(t);
          path.closeSubpath();
          break;
        }
        case IMA_MK_DIAMOND: {
          QPolygonF t;
          t << c + QPointF(0, -h) << c + QPointF(h, 0) << c + QPointF(0, h) << c + QPointF(-h, 0);
          path.addPolygon(t);
          path.closeSubpath();
          break;
        }
        case IMA_MK_PLUS:
          path.moveTo(c + QPointF(-h, 0)); path.lineTo(c + QPointF(h, 0));
          path.moveTo(c + QPointF(0, -h)); path.lineTo(c + QPointF(0, h));
          p->strokePath(path.translated(kCentre, kCentre), pen);
          continue;
        case IMA_MK_CROSS:
          path.moveTo(c + QPointF(-h, -h)); path.lineTo(c + QPointF(h, h));
          path.moveTo(c + QPointF(-h, h)); path.lineTo(c + QPointF(h, -h));
          p->strokePath(path.translated(kCentre, kCentre), pen);
          continue;
        case IMA_MK_STAR: {
          QPolygonF t;
          for (int k = 0; k < 10; ++k) {
            double r = k % 2 ? h * 0.4 : h, ang = M_PI / 2 + k * M_PI / 5;
            t << c + QPointF(r * std::cos(ang), -r * std::sin(ang));
          }
          path.addPolygon(t);
          path.closeSubpath();
          break;
        }
        default:
          path.addRect(QRectF(c.x() - h, c.y() - h, s, s));
          break;
      }
      p->fillPath(path, Qc(markerFill));
      p->strokePath(path.translated(kCentre, kCentre), pen);
    }
    return true;
  }

  // --- images ------------------------------------------------------------------
  static QImage FromDib(const BITMAPINFO* info, const void* bits) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    int w = h.biWidth, hh = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    if (w <= 0 || hh <= 0 || !bits || h.biCompression != BI_RGB) return QImage();
    QImage img(w, hh, QImage::Format_RGB32);
    LONG stride = DibRowBytes(w, h.biBitCount);
    const auto* src = static_cast<const unsigned char*>(bits);
    const RGBQUAD* colors = reinterpret_cast<const RGBQUAD*>(
        reinterpret_cast<const unsigned char*>(info) + h.biSize);
    int ncolors = h.biClrUsed ? int(h.biClrUsed) : (h.biBitCount <= 8 ? 1 << h.biBitCount : 0);
    for (int y = 0; y < hh; ++y) {
      const unsigned char* row = src + static_cast<size_t>(h.biHeight > 0 ? hh - 1 - y : y) * stride;
      auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < w; ++x) {
        switch (h.biBitCount) {
          case 32:
          case 24: {
            const unsigned char* px = row + x * (h.biBitCount / 8);
            out[x] = qRgb(px[2], px[1], px[0]);
            break;
          }
          case 16: {
            unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
            out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
            break;
          }
          default: {
            int bpp = h.biBitCount;
            int bit = x * bpp;
            int idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
            if (idx < ncolors)
              out[x] = qRgb(colors[idx].rgbRed, colors[idx].rgbGreen, colors[idx].rgbBlue);
            else
              out[x] = qRgb(0, 0, 0);
          }
        }
      }
    }
    return img;
  }
};

// ---------------------------------------------------------------------------
// CGDC

CGDC::~CGDC() { delete m_hgdc; }

HGDC CGDC::SetHGDC(HGDC device) {
  HGDC old = m_hgdc;
  m_hgdc = device;
  return old;
}
HGDC CGDC::DetachHGDC() { return SetHGDC(nullptr); }

#define DEV(fallback) \
  ImaDevice* d = m_hgdc; \
  if (!d) return fallback

int CGDC::GetGDCType() const { DEV(0); return d->kind; }
HDC CGDC::GetAssociatedDC() const { DEV(nullptr); return d->dc; }
int CGDC::GetOutputCaps(int code) const {
  DEV(0);
  switch (code) {
    case IMA_CAP_DEVICE_PIXELS:
      return d->kind == GDC_SCREEN || d->kind == GDC_BITMAP || d->kind == GDC_MEMORY ? 1 : 0;
    default:
      return 0;
  }
}
void CGDC::Flush() {}

int CGDC::SetMapMode(int mode) {
  DEV(0);
  int old = d->mapMode;
  if (mode == IMA_MM_TEXT || mode == IMA_MM_ISOTROPIC || mode == IMA_MM_ANISOTROPIC) d->mapMode = mode;
  return old;
}
int CGDC::GetMapMode() const { DEV(0); return d->mapMode; }
void CGDC::SetWindowOrg(double x, double y) { DEV(); d->winOx = x; d->winOy = y; }
void CGDC::SetWindowExt(double cx, double cy) { DEV(); if (cx != 0 && cy != 0) { d->winEx = cx; d->winEy = cy; } }
void CGDC::SetViewportOrg(double x, double y) { DEV(); d->vpOx = x; d->vpOy = y; }
void CGDC::SetViewportExt(double cx, double cy) { DEV(); if (cx != 0 && cy != 0) { d->vpEx = cx; d->vpEy = cy; } }
void CGDC::GetWindowExt(double* cx, double* cy) const { DEV(); *cx = d->winEx; *cy = d->winEy; }
void CGDC::GetViewportExt(double* cx, double* cy) const { DEV(); *cx = d->vpEx; *cy = d->vpEy; }

void CGDC::LPtoDP(IMAPOINT* pts, int count) const {
  DEV();
  QTransform t = d->Full();
  for (int i = 0; i < count; ++i) {
    QPointF q = t.map(QPointF(pts[i].x, pts[i].y));
    pts[i] = {q.x(), q.y()};
  }
}
void CGDC::DPtoLP(IMAPOINT* pts, int count) const {
  DEV();
  QTransform t = d->Full().inverted();
  for (int i = 0; i < count; ++i) {
    QPointF q = t.map(QPointF(pts[i].x, pts[i].y));
    pts[i] = {q.x(), q.y()};
  }
}
void CGDC::LPtoDP(POINT* pts, int count) const {
  for (int i = 0; i < count; ++i) {
    IMAPOINT p{double(pts[i].x), double(pts[i].y)};
    LPtoDP(&p, 1);
    pts[i] = {LONG(std::lround(p.x)), LONG(std::lround(p.y))};
  }
}
void CGDC::DPtoLP(POINT* pts, int count) const {
  for (int i = 0; i < count; ++i) {
    IMAPOINT p{double(pts[i].x), double(pts[i].y)};
    DPtoLP(&p, 1);
    pts[i] = {LONG(std::lround(p.x)), LONG(std::lround(p.y))};
  }
}
int CGDC::GetDpiX() const { DEV(96); return d->DpiX(); }
int CGDC::GetDpiY() const { DEV(96); return d->DpiY(); }

bool CGDC::PushCTM() { DEV(false); d->ctmStack.push_back(d->ctm); return true; }
bool CGDC::SetCTM(const IMAXFORM* xf, int mode) {
  DEV(false);
  if (!xf) return false;
  if (mode == 1) {
    QTransform t = QTransform(xf->m11, xf->m12, xf->m21, xf->m22, xf->dx, xf->dy) *
                   QTransform(d->ctm.m11, d->ctm.m12, d->ctm.m21, d->ctm.m22, d->ctm.dx, d->ctm.dy);
    d->ctm = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
  } else {
    d->ctm = *xf;
  }
  return true;
}
bool CGDC::PopCTM() {
  DEV(false);
  if (d->ctmStack.empty()) return false;
  d->ctm = d->ctmStack.back();
  d->ctmStack.pop_back();
  return true;
}
void CGDC::GetCTM(IMAXFORM* xf) const { DEV(); *xf = d->ctm; }
bool CGDC::RotateCTM(double degrees, double ax, double ay) {
  double r = degrees * M_PI / 180, c = std::cos(r), s = std::sin(r);
  // Counter-clockwise on a page whose y grows downward
  IMAXFORM rot{c, -s, s, c, ax - c * ax - s * ay, ay + s * ax - c * ay};
  return SetCTM(&rot, 1);
}

void CGDC::SetClipRect(const IMARECT* rect) {
  DEV();
  if (!rect) return ClearClip();
  IMAPOINT pts[4] = {{rect->left, rect->top}, {rect->right, rect->top},
                     {rect->right, rect->bottom}, {rect->left, rect->bottom}};
  int n = 4;
  SetClipPolygon(pts, &n, 1);
}
void CGDC::SetClipPolygon(const IMAPOINT* pts, const int* rings, int nRings) {
  DEV();
  d->clip = d->RingsPath(pts, rings, nRings);
  d->hasClip = true;
  d->ClipChanged();
}
void CGDC::IntersectClipPolygon(const IMAPOINT* pts, const int* rings, int nRings) {
  DEV();
  QPainterPath path = d->RingsPath(pts, rings, nRings);
  d->clip = d->hasClip ? d->clip.intersected(path) : path;
  d->hasClip = true;
  d->ClipChanged();
}
void CGDC::ClearClip() {
  DEV();
  d->hasClip = false;
  d->clip = QPainterPath();
  d->ClipChanged();
}
bool CGDC::GetClipBox(IMARECT* rect) const {
  DEV(false);
  if (!d->hasClip) return false;
  QRectF b = d->Full().inverted().mapRect(d->clip.boundingRect());
  *rect = {b.left(), b.top(), b.right(), b.bottom()};
  return true;
}

void CGDC::SetLineColor(COLORREF c) { DEV(); d->lineColor = c; }
void CGDC::SetLineBkColor(COLORREF c) { DEV(); d->lineBk = c; }
void CGDC::SetLineStyle(int style) { DEV(); if (style >= 0 && style <= IMA_LS_CUSTOM) d->lineStyle = style; }
void CGDC::SetLineDashes(const double* lengths, int count) {
  DEV();
  d->dashes.assign(lengths, lengths + std::clamp(count, 0, 16));
  d->lineStyle = IMA_LS_CUSTOM;
}
void CGDC::SetLineWidth(double w) { DEV(); d->lineWidth = std::max(0.0, w); d->lineWidthLogical = -1; }
void CGDC::SetLineWidthLogical(double w) { DEV(); d->lineWidthLogical = w; }
void CGDC::SetLineStyleScale(double s) { DEV(); if (s > 0) d->lineStyleScale = s; }
void CGDC::SetLineEnds(int s, int e) { DEV(); d->endStart = s; d->endEnd = e; }
void CGDC::GetLineEnds(int* s, int* e) const { DEV(); *s = d->endStart; *e = d->endEnd; }
void CGDC::SetLineEndScale(double s) { DEV(); d->endScale = s; }
double CGDC::GetLineEndScale() const { DEV(0); return d->endScale; }

void CGDC::SetFillColor(COLORREF c) { DEV(); d->fillColor = c; }
void CGDC::SetFillBkColor(COLORREF c) { DEV(); d->fillBk = c; }
void CGDC::SetFillBkMode(int m) { DEV(); d->fillBkMode = m; }
void CGDC::SetFillStyle(int s) { DEV(); d->fillStyle = s; }
int CGDC::GetFillStyle() const { DEV(IMA_FS_NONE); return d->fillStyle; }
void CGDC::SetFillPattern8x8(const WORD rows[8]) {
  DEV();
  std::memcpy(d->pattern, rows, sizeof d->pattern);
  d->fillStyle = IMA_FS_PATTERN;
}
void CGDC::SetFillPicture(const DWORD* pixels, int w, int h) {
  DEV();
  if (!pixels || w <= 0 || h <= 0) return;
  QImage img(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img.setPixel(x, y, 0xFF000000u | pixels[y * w + x]);
  d->picture = img;
  d->fillStyle = IMA_FS_PICTURE;
}
void CGDC::SetFillPatternScale(double s) { DEV(); if (s > 0) d->patternScale = s; }
void CGDC::SetFillPatternOrigin(double x, double y) { DEV(); d->patOx = x; d->patOy = y; }

void CGDC::SetTextFace(const char* f) { DEV(); d->face = f ? f : ""; }
void CGDC::SetTextPitchFamily(int pf) { DEV(); d->pitchFamily = pf; }
void CGDC::SetTextHeight(double h) { DEV(); d->textHeight = h; }
double CGDC::GetTextHeight() const { DEV(0); return d->textHeight; }
void CGDC::SetTextAttrib(int a) { DEV(); d->textAttrib = a; }
void CGDC::SetTextColor(COLORREF c) { DEV(); d->textColor = c; }
void CGDC::SetTextBkColor(COLORREF c) { DEV(); d->textBk = c; }
void CGDC::SetTextBkMode(int m) { DEV(); d->textBkMode = m; }
void CGDC::SetTextAlign(int a) { DEV(); d->textAlign = a; }
void CGDC::SetTextAngle(double deg) { DEV(); d->textAngle = deg; }

void CGDC::SetMarker(int code) { DEV(); d->marker = code; }
void CGDC::SetMarkerFace(const char* f) { DEV(); d->markerFace = f ? f : ""; }
void CGDC::SetMarkerSize(double s) { DEV(); d->markerSize = s; }
void CGDC::SetMarkerColors(COLORREF f, COLORREF l) { DEV(); d->markerFill = f; d->markerLine = l; }

bool CGDC::MoveTo(double x, double y) { DEV(false); d->curX = x; d->curY = y; return true; }
bool CGDC::LineTo(double x, double y) {
  DEV(false);
  IMAPOINT pts[2] = {{d->curX, d->curY}, {x, y}};
  d->curX = x;
  d->curY = y;
  return Polyline(pts, 2);
}

bool CGDC::Polyline(const IMAPOINT* pts, int count) {
  DEV(false);
  if (!pts || count < 2) return count >= 0 && pts;
  QPainter* p = d->P();
  if (!p) return false;
  if (!d->HasPen()) return true;
  QPolygonF poly = d->Map(pts, count);
  poly.translate(d->StrokeShift(), d->StrokeShift());
  p->setPen(d->Pen());
  p->setBrush(Qt::NoBrush);
  p->drawPolyline(poly);
  if (d->endStart) d->LineEnd(p, d->endStart, poly[0], poly[1]);
  if (d->endEnd) d->LineEnd(p, d->endEnd, poly[count - 1], poly[count - 2]);
  return true;
}

bool CGDC::Polygon(const IMAPOINT* pts, int count) {
  DEV(false);
  if (!pts || count < 2) return false;
  QPainter* p = d->P();
  if (!p) return false;
  QPolygonF poly = d->Map(pts, count);
  if (d->fillStyle == IMA_FS_SOLID) {
    // The common case straight to the rasteriser
    p->setPen(Qt::NoPen);
    p->setBrush(Qc(d->fillColor));
    p->drawPolygon(poly, Qt::OddEvenFill);
    if (d->HasPen()) {
      poly.translate(d->StrokeShift(), d->StrokeShift());
      p->setPen(d->Pen());
      p->setBrush(Qt::NoBrush);
      p->drawPolygon(poly);
    }
    return true;
  }
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  path.addPolygon(poly);
  path.closeSubpath();
  d->FillPath(p, path);
  d->StrokePath(p, path);
  return true;
}

bool CGDC::PolyPolygon(const IMAPOINT* pts, const int* rings, int nRings) {
  DEV(false);
  if (!pts || !rings || nRings <= 0) return false;
  QPainter* p = d->P();
  if (!p) return false;
  QPainterPath path = d->RingsPath(pts, rings, nRings);
  d->FillPath(p, path);
  d->StrokePath(p, path);
  return true;
}

bool CGDC::Rectangle(double l, double t, double r, double b) {
  IMAPOINT pts[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
  return Polygon(pts, 4);
}

bool CGDC::RoundRect(double l, double t, double r, double b, double rx, double ry) {
  DEV(false);
  QPainter* p = d->P();
  if (!p) return false;
  QPainterPath path;
  path.addRoundedRect(QRectF(QPointF(l, t), QPointF(r, b)).normalized(), rx, ry);
  path = d->Full().map(path);
  d->FillPath(p, path);
  d->StrokePath(p, path);
  return true;
}

bool CGDC::Ellipse(double l, double t, double r, double b) {
  DEV(false);
  QPainter* p = d->P();
  if (!p) return false;
  QPainterPath path;
  path.addEllipse(QRectF(QPointF(l, t), QPointF(r, b)).normalized());
  path = d->Full().map(path);
  d->FillPath(p, path);
  d->StrokePath(p, path);
  return true;
}

bool CGDC::Pie(double l, double t, double r, double b, double a0, double a1) {
  DEV(false);
  QPainter* p = d->P();
  if (!p) return false;
  QRectF rc = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
  double sweep = a1 - a0;
  while (sweep <= 0) sweep += 360;
  QPainterPath path;
  path.moveTo(rc.center());
  path.arcTo(rc, a0, sweep);
  path.closeSubpath();
  path = d->Full().map(path);
  d->FillPath(p, path);
  d->StrokePath(p, path);
  return true;
}

bool CGDC::DrawMarker(const IMAPOINT* pts, int count) { DEV(false); return d->Markers(pts, count); }
bool CGDC::TextOut(double x, double y, const char* text) { DEV(false); return d->Text(x, y, text, nullptr, true); }
bool CGDC::MTXTextOut(double x, double y, const char* text, IMARECT* rect) {
  DEV(false);
  return d->Text(x, y, text, rect, true);
}
bool CGDC::MTXGetTextBounds(const char* text, IMARECT* bounds) {
  DEV(false);
  IMARECT r;
  if (!d->Text(0, 0, text, &r, false)) return false;
  if (bounds) *bounds = r;
  return true;
}
bool CGDC::GetTextExtent(const char* text, double* cx, double* cy) {
  DEV(false);
  if (!QGuiApplication::instance() || !text) return false;
  double px = d->TextPixels();
  if (px <= 0) return false;
  QFontMetricsF fm(d->Font(px));
  double ux, uy;
  d->Units(&ux, &uy);
  if (cx) *cx = fm.horizontalAdvance(QString::fromUtf8(text)) / ux;
  if (cy) *cy = fm.height() / uy;
  return true;
}

bool CGDC::DrawDIB(const BITMAPINFO* info, const void* bits, const IMARECT* dest,
                   const BITMAPINFO* maskInfo, const void* maskBits) {
  DEV(false);
  if (!info || !bits || !dest) return false;
  QImage img = ImaDevice::FromDib(info, bits);
  if (img.isNull()) return false;
  if (maskInfo && maskBits) {
    QImage mask = ImaDevice::FromDib(maskInfo, maskBits);
    if (mask.size() != img.size()) return false;
    img = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y) {
      auto* px = reinterpret_cast<QRgb*>(img.scanLine(y));
      const auto* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((m[x] & 0xFFFFFF) == 0) px[x] = 0;
    }
  }
  QPainter* p = d->P();
  if (!p) return false;
  QTransform full = d->Full();
  QPointF o = full.map(QPointF(dest->left, dest->top));
  QPointF ex = full.map(QPointF(dest->right, dest->top)) - o;
  QPointF ey = full.map(QPointF(dest->left, dest->bottom)) - o;
  QTransform t(ex.x() / img.width(), ex.y() / img.width(), ey.x() / img.height(),
               ey.y() / img.height(), o.x(), o.y());
  p->save();
  p->setWorldTransform(t * p->worldTransform());
  p->drawImage(QPointF(0, 0), img);
  p->restore();
  return true;
}

bool CGDC::WinEnhMetafile(HENHMETAFILE mf, const IMARECT* frame, IMARECT* played) {
  DEV(false);
  if (!mf || !frame) return false;
  ImaMetafile* m = MetafileOf(mf);
  QPainter* p = d->P();
  if (!p) return false;
  QTransform full = d->Full();
  QRectF target = QRectF(full.map(QPointF(frame->left, frame->top)),
                         full.map(QPointF(frame->right, frame->bottom))).normalized();
  QRectF src = m->deviceFrame;
  if (src.width() <= 0 || src.height() <= 0) return false;
  p->save();
  QTransform t;
  t.translate(target.left(), target.top());
  t.scale(target.width() / src.width(), target.height() / src.height());
  t.translate(-src.left(), -src.top());
  p->setWorldTransform(t * p->worldTransform());
  p->drawPicture(0, 0, m->picture);
  p->restore();
  if (played) *played = *frame;
  return true;
}

bool CGDC::SetPixel(double x, double y, COLORREF c) {
  DEV(false);
  QPainter* p = d->P();
  if (!p) return false;
  IMAPOINT pt{x, y};
  QPointF q = d->Map(&pt, 1)[0];
  p->fillRect(QRectF(std::floor(q.x()), std::floor(q.y()), 1, 1), Qc(c));
  return true;
}

COLORREF CGDC::GetPixel(double x, double y) const {
  DEV(CLR_INVALID);
  if (!d->dc || d->dc->kind != ima::DcRecord::MEMORY) return CLR_INVALID;
  void* bits = nullptr;
  const BITMAPINFOHEADER* h = GetSelectedDibHeader(d->dc, &bits);
  if (!h || (h->biBitCount != 24 && h->biBitCount != 32)) return CLR_INVALID;
  IMAPOINT pt{x, y};
  QPointF q = d->Map(&pt, 1)[0];
  int px = int(std::floor(q.x())), py = int(std::floor(q.y()));
  int hh = h->biHeight < 0 ? -h->biHeight : h->biHeight;
  if (px < 0 || py < 0 || px >= h->biWidth || py >= hh) return CLR_INVALID;
  int row = h->biHeight > 0 ? hh - 1 - py : py;
  const auto* b = static_cast<const unsigned char*>(bits) +
                  static_cast<size_t>(row) * DibRowBytes(h->biWidth, h->biBitCount) +
                  px * (h->biBitCount / 8);
  return RGB(b[2], b[1], b[0]);
}

#undef DEV

// ---------------------------------------------------------------------------
// The function table

namespace {

HGDC NewDevice(int kind, ima::DcRecord* dc, bool owns) {
  auto* d = new ImaDevice;
  d->kind = kind;
  d->dc = dc;
  d->ownsDc = owns;
  return d;
}

HGDC CreateDCDevice(HDC hdc, int kind) {
  if (kind < 1 || kind > 6) return nullptr;
  ima::DcRecord* dc = hdc ? ima::DcOf(hdc) : ima::DcOf(GetScreenDC());
  if (!dc) return nullptr;
  return NewDevice(kind, dc, false);
}
HGDC CreateWindowDevice(HDC hdc) {
  ima::DcRecord* dc = ima::DcOf(hdc);
  return dc ? NewDevice(GDC_SCREEN, dc, false) : nullptr;
}
HGDC CreateHdcDevice(HDC hdc) {
  ima::DcRecord* dc = hdc ? ima::DcOf(hdc) : ima::DcOf(GetScreenDC());
  if (!dc) return nullptr;
  int kind = dc->kind == ima::DcRecord::PDF ? GDC_PRINTER : dc->kind == ima::DcRecord::MEMORY ? GDC_MEMORY : GDC_SCREEN;
  return NewDevice(kind, dc, false);
}
HGDC CreateCompatibleDevice(HGDC device) {
  if (!device) return nullptr;
  HDC mem = CreateCompatibleDC(device->dc);
  auto* dc = static_cast<ima::DcRecord*>(mem);
  dc->dpiX = device->DpiX();
  dc->dpiY = device->DpiY();
  return NewDevice(GDC_BITMAP, dc, true);
}
HGDC OpenMetafileDevice(HGDC ref, const IMARECT* frame, const char* description) {
  if (!frame) return nullptr;
  auto* d = new ImaDevice;
  d->kind = GDC_METAFILE;
  d->metaDpiX = ref ? ref->DpiX() : ima::ScreenDpiX();
  d->metaDpiY = ref ? ref->DpiY() : ima::ScreenDpiY();
  d->meta = std::make_unique<ImaMetafile>();
  d->meta->frame = *frame;
  d->meta->description = description ? description : "";
  d->meta->deviceFrame = QRectF(QPointF(frame->left, frame->top),
                                QPointF(frame->right, frame->bottom)).normalized();
  d->metaPainter = std::make_unique<QPainter>();
  if (!d->metaPainter->begin(&d->meta->picture)) {
    delete d;
    return nullptr;
  }
  return d;
}
HENHMETAFILE CloseMetafileDevice(HGDC device) {
  if (!device || device->kind != GDC_METAFILE || device->metaClosed || !device->meta) return nullptr;
  device->metaPainter->end();
  device->metaClosed = true;
  device->meta->picture.setBoundingRect(device->meta->deviceFrame.toAlignedRect());
  return reinterpret_cast<HENHMETAFILE>(device->meta.release());
}
void DeleteDevice(HGDC device) { delete device; }

BOOL TPolyline(HGDC dev, const IMAPOINT* pts, int n) {
  CGDC g; g.SetHGDC(dev); BOOL r = g.Polyline(pts, n); g.DetachHGDC(); return r;
}
BOOL TPolygon(HGDC dev, const IMAPOINT* pts, int n) {
  CGDC g; g.SetHGDC(dev); BOOL r = g.Polygon(pts, n); g.DetachHGDC(); return r;
}
BOOL TPolyPolygon(HGDC dev, const IMAPOINT* pts, const int* rings, int n) {
  CGDC g; g.SetHGDC(dev); BOOL r = g.PolyPolygon(pts, rings, n); g.DetachHGDC(); return r;
}
BOOL TTextOut(HGDC dev, double x, double y, const char* text) {
  CGDC g; g.SetHGDC(dev); BOOL r = g.TextOut(x, y, text); g.DetachHGDC(); return r;
}
BOOL TDrawMarker(HGDC dev, const IMAPOINT* pts, int n) {
  CGDC g; g.SetHGDC(dev); BOOL r = g.DrawMarker(pts, n); g.DetachHGDC(); return r;
}
BOOL TEllipse(HGDC dev, const IMARECT* rc) {
  if (!rc) return FALSE;
  CGDC g; g.SetHGDC(dev); BOOL r = g.Ellipse(rc->left, rc->top, rc->right, rc->bottom); g.DetachHGDC(); return r;
}

const QStringList& Families() {
  static QStringList families = QGuiApplication::instance() ? QFontDatabase::families() : QStringList();
  return families;
}
int GetFontCount() { return static_cast<int>(Families().size()); }
BOOL GetFontItem(int index, void* item36) {
  const QStringList& f = Families();
  if (!item36 || index < 0 || index >= f.size()) return FALSE;
  auto* out = static_cast<unsigned char*>(item36);
  std::memset(out, 0, 36);
  QByteArray name = f[index].toUtf8().left(31);
  std::memcpy(out, name.constData(), static_cast<size_t>(name.size()));
  WORD attrib = 0;
  WORD pitch = QFontDatabase::isFixedPitch(f[index]) ? 1 : 2;  // fixed / variable pitch
  std::memcpy(out + 32, &attrib, 2);
  std::memcpy(out + 34, &pitch, 2);
  return TRUE;
}

}  // namespace

const ImaFunctionTable g_imaFnTab = {
    CreateDCDevice, CreateWindowDevice, CreateHdcDevice, CreateCompatibleDevice,
    OpenMetafileDevice, CloseMetafileDevice, DeleteDevice,
    TPolyline, TPolygon, TPolyPolygon, TTextOut, TDrawMarker, TEllipse,
    GetFontCount, GetFontItem,
};
