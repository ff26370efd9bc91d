/*
 * Turns painting calls into SVG text. The painter drives the engine through begin, updateState,
 * the draw calls and end; updateState records the state without writing, and a draw call then
 * opens the clip groups it needs, makes the fill and stroke attributes and appends its element to
 * one buffer. Clip and pattern definitions go into that same buffer, so they have to be written
 * before the element's start tag is begun. The buffer goes to the file in pieces between whole
 * elements or, for a memory target, is moved out at the end. Clips, patterns and attribute strings
 * are kept for reuse while their state stays the same.
 */
#include "vazudur2/SvgDevice.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTextItem>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ima {

namespace {

// The document is handed to the file in pieces of this size.
constexpr size_t kFlushBytes = size_t(4) << 20;

// Coordinates to a thousandth of a user unit (a device pixel), trailing
// zeros left out.
void Coord(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  char buf[32];
  // Below this bound v * 1000 stays under 1e18 and fits a long long; larger values take the plain
  // conversion at the end.
  if (std::fabs(v) < 1e15) {
    // Rounding comes before the sign test, so -0.0004 becomes 0 and gets no minus. -12.34 becomes
    // -12340, which is written as '-', 12 and the fraction 340, giving "-12.34".
    long long r = std::llround(v * 1000);
    char* p = buf;
    if (r < 0) {
      *p++ = '-';
      r = -r;
    }
    p = std::to_chars(p, buf + sizeof buf, r / 1000).ptr;
    const int f = int(r % 1000);
    if (f) {
      *p++ = '.';
      *p++ = char('0' + f / 100);
      // A digit is written only while something other than zero is left: a fraction of 50 gives
      // ".05", with the leading zero kept and the trailing one dropped.
      if (f % 100) {
        *p++ = char('0' + f / 10 % 10);
        if (f % 10) *p++ = char('0' + f % 10);
      }
    }
    out.append(buf, p);
    return;
  }
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Other numbers (matrices, widths, opacities) as they are.
void Exact(std::string& out, double v) {
  if (!std::isfinite(v)) v = 0;
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  // to_chars without a precision gives the shortest text that reads back as the same double, with
  // a point as decimal sign whatever the locale.
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

void Int(std::string& out, long long v) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// The start of an element placed by its box: its name and x, y, width and
// height.
void Box(std::string& out, const char* element, const QRectF& r) {
  // The tag is left open: the caller adds its own attributes and the closing "/>".
  out += '<';
  out += element;
  out += " x=\"";
  Coord(out, r.x());
  out += "\" y=\"";
  Coord(out, r.y());
  out += "\" width=\"";
  Coord(out, r.width());
  out += "\" height=\"";
  Coord(out, r.height());
  out += '"';
}

void Colour(std::string& out, const QColor& c) {
  static const char kHex[] = "0123456789abcdef";
  // The alpha in the top byte is not written here; callers add it as a separate opacity attribute.
  // The shifts run 20, 16, ... 0, so 0xFFFF8000 gives "#ff8000".
  const QRgb v = c.rgb();
  char b[7] = {'#'};
  for (int i = 0; i < 6; ++i) b[1 + i] = kHex[(v >> (20 - 4 * i)) & 15];
  out.append(b, 7);
}

// Text for character data and attribute values: the markup characters
// escaped, characters that XML does not allow left out.
void Escaped(std::string& out, const QString& text) {
  QString clean;
  clean.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // A proper pair is taken over whole here, since the test below drops surrogates and so must
    // meet only unpaired ones.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      clean += c;
      clean += text[++i];
      continue;
    }
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF) continue;
    clean += c;
  }
  const QByteArray utf8 = clean.toUtf8();
  // Going byte by byte works because in UTF-8 no byte of a multi-byte character equals an ASCII
  // character such as '<'.
  for (char ch : utf8) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += ch;
    }
  }
}

void Matrix(std::string& out, const QTransform& t) {
  // QTransform computes x' = m11 x + m21 y + dx and y' = m12 x + m22 y + dy, so this order is that
  // of SVG's a b c d e f.
  out += "matrix(";
  Exact(out, t.m11());
  out += ' ';
  Exact(out, t.m12());
  out += ' ';
  Exact(out, t.m21());
  out += ' ';
  Exact(out, t.m22());
  out += ' ';
  Exact(out, t.dx());
  out += ' ';
  Exact(out, t.dy());
  out += ')';
}

// The path's outline as path data: each subpath from its move, lines and
// cubic curves; a subpath that ends where it began is closed, as the
// painter's stroker takes it.
void PathData(std::string& out, const QPainterPath& path) {
  const int n = path.elementCount();
  char last = 0;
  // A command letter is written only when it changes; otherwise a space parts the numbers. The
  // triangle (0,0), (10,0), (10,10) and back to (0,0) becomes "M0 0L10 0 10 10Z".
  auto command = [&](char c) {
    if (c != last) {
      out += c;
      last = c;
    } else {
      out += ' ';
    }
  };
  auto point = [&](double x, double y) {
    Coord(out, x);
    out += ' ';
    Coord(out, y);
  };
  int start = -1;
  for (int i = 0; i < n; ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        command('M');
        point(e.x, e.y);
        start = i;
        last = 'm';  // the pairs after a move are lines: say so once
        break;
      case QPainterPath::LineToElement: {
        const bool endsSubpath = i + 1 >= n || path.elementAt(i + 1).type == QPainterPath::MoveToElement;
        // Closing takes an exact match with the start and at least two elements after the move, so
        // a single line back to its own start stays a line. The closing line itself is not
        // written, because Z draws it, with a join in place of two caps.
        if (endsSubpath && start >= 0 && i - start >= 2 && e.x == path.elementAt(start).x &&
            e.y == path.elementAt(start).y) {
          out += 'Z';
          last = 'Z';
          break;
        }
        command('L');
        point(e.x, e.y);
        break;
      }
      case QPainterPath::CurveToElement:
        // A curve takes three elements, the first control point here and then the second one and
        // the end point; the index skips those two. A curve cut short at the end of the path is
        // dropped.
        if (i + 2 < n) {
          command('C');
          point(e.x, e.y);
          out += ' ';
          point(path.elementAt(i + 1).x, path.elementAt(i + 1).y);
          out += ' ';
          point(path.elementAt(i + 2).x, path.elementAt(i + 2).y);
          i += 2;
        }
        break;
      default:
        break;
    }
  }
  // A path without a move still gets valid data that encloses no area; as a clip it lets nothing
  // through.
  if (start < 0) out += "M0 0";
}

void Points(std::string& out, const QPointF* pts, int n, const QTransform* xf) {
  for (int i = 0; i < n; ++i) {
    if (i) out += ' ';
    const QPointF p = xf ? xf->map(pts[i]) : pts[i];
    Coord(out, p.x());
    out += ',';
    Coord(out, p.y());
  }
}

// A picture as PNG data in base 64.
void PngData(std::string& out, const QImage& image) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  writer.write(image);
  const QByteArray b64 = buffer.data().toBase64();
  out += "data:image/png;base64,";
  out.append(b64.constData(), size_t(b64.size()));
}

// Holds the whole state of one painting. m_out takes the document in painting order, and m_groups
// mirrors the g elements still open in it, so whatever writes or closes a group has to change
// both.
class SvgEngine : public QPaintEngine {
 public:
  // Gradients, perspective and blending are left to the painter, which
  // draws them as pictures.
  SvgEngine(std::string path, std::string* memory, int width, int height, int dpi)
      : QPaintEngine(AllFeatures & ~(LinearGradientFill | RadialGradientFill | ConicalGradientFill |
                                     ObjectBoundingModeGradients | PerspectiveTransform | PorterDuff | BlendModes |
                                     RasterOpModes | BrushStroke)),
        m_path(std::move(path)),
        m_memory(memory),
        m_width(width),
        m_height(height),
        m_dpi(dpi) {}
  ~SvgEngine() override {
    // Still open only when painting began and did not reach end(), which sets the pointer to null
    // after closing.
    if (m_file) std::fclose(m_file);
  }
  bool failed() const { return m_failed; }

  bool begin(QPaintDevice*) override {
    Reset();
    if (!m_memory) {
      m_file = std::fopen(m_path.c_str(), "wb");
      if (!m_file) {
        m_failed = true;
        return false;
      }
    }
    // A quarter more than the flush size, 5 MiB in all, leaves room for the element that takes the
    // buffer past 4 MiB before it is written out.
    m_out.reserve(kFlushBytes + (kFlushBytes >> 2));
    m_out += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg width=\"";
    Millimetres(m_out, m_width);
    m_out += "mm\" height=\"";
    Millimetres(m_out, m_height);
    // The viewBox counts in pixels while width and height are in millimetres, which makes one user
    // unit one device pixel at the given resolution.
    m_out += "mm\" viewBox=\"0 0 ";
    Int(m_out, m_width);
    m_out += ' ';
    Int(m_out, m_height);
    m_out +=
        "\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n";
    return true;
  }

  bool end() override {
    // Begin() leaves its groups open for the next element, so those still open are closed here
    // before the root element.
    for (size_t i = 0; i < m_groups.size(); ++i) m_out += "</g>\n";
    m_groups.clear();
    m_current = 0;
    m_out += "</svg>\n";
    if (m_memory) {
      *m_memory = std::move(m_out);
      m_out.clear();
    } else {
      Flush(true);
      // fclose writes out what stdio still holds, so its failure also means an incomplete
      // document.
      if (m_file && std::fclose(m_file) != 0) m_failed = true;
      m_file = nullptr;
    }
    return !m_failed;
  }

  Type type() const override { return QPaintEngine::User; }

  void updateState(const QPaintEngineState& s) override {
    const DirtyFlags f = s.state();
    // The transformation is taken before the clips, which are mapped with it further down.
    if (f & DirtyTransform) {
      m_xf = s.transform();
      m_fillDirty = true;  // a pattern under a cosmetic pen is placed with it
    }
    if (f & DirtyPen) {
      m_pen = s.pen();
      m_strokeDirty = true;
    }
    if (f & DirtyBrush) {
      m_brush = s.brush();
      m_fillDirty = true;
    }
    if (f & DirtyBrushOrigin) {
      m_brushOrigin = s.brushOrigin();
      m_fillDirty = true;
    }
    if (f & DirtyOpacity) m_opacity = s.opacity();
    // Clips are stored in device pixels because their groups enclose elements that carry their own
    // transformations; a later change of m_xf must not move a clip already set.
    if (f & DirtyClipPath) SetClip(m_xf.map(s.clipPath()), s.clipOperation());
    if (f & DirtyClipRegion) {
      QPainterPath region;
      region.addRegion(s.clipRegion());
      SetClip(m_xf.map(region), s.clipOperation());
    }
    // Taken last, so SetClip above still sees whether clipping was on before this change.
    if (f & DirtyClipEnabled) m_clipOn = s.isClipEnabled();
  }

  void drawPath(const QPainterPath& path) override {
    const bool fill = m_brush.style() != Qt::NoBrush, stroke = m_pen.style() != Qt::NoPen;
    if (path.isEmpty() || (!fill && !stroke)) return;
    const bool mapped = MapsItself(stroke);
    // Begin and FillAttrs may both write to m_out, the one groups and clip definitions, the other
    // a pattern definition. Both must be done before Shape starts the tag, or their markup would
    // land inside it.
    Begin();
    const std::string& fills = FillAttrs(mapped);
    const std::string& strokes = StrokeAttrs(stroke);
    // Only the even-odd rule is stated, since nonzero, Qt's winding fill, is what SVG assumes.
    Shape("<path", fills, fill && path.fillRule() == Qt::OddEvenFill, strokes, mapped);
    m_out += " d=\"";
    if (mapped)
      PathData(m_out, m_xf.map(path));
    else
      PathData(m_out, path);
    m_out += "\"/>\n";
    Flush(false);
  }

  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (count < 2) return;
    const bool line = mode == PolylineMode;
    const bool fill = !line && m_brush.style() != Qt::NoBrush, stroke = m_pen.style() != Qt::NoPen;
    if (!fill && !stroke) return;
    const bool mapped = MapsItself(stroke);
    Begin();
    // A polyline is not filled, and this has to be said, because SVG fills it black by default.
    const std::string& fills = line ? kNoFill : FillAttrs(mapped);
    const std::string& strokes = StrokeAttrs(stroke);
    Shape(line ? "<polyline" : "<polygon", fills, fill && mode == OddEvenMode, strokes, mapped);
    m_out += " points=\"";
    Points(m_out, points, count, mapped ? &m_xf : nullptr);
    m_out += "\"/>\n";
    Flush(false);
  }

  void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override {
    if (image.isNull() || r.isEmpty()) return;
    // The source rectangle is widened to whole pixels and cut to the picture; only this part is
    // embedded, and nothing is written when none is left.
    const QRect part = sr.toAlignedRect() & image.rect();
    if (part.isEmpty()) return;
    Begin();
    Box(m_out, "image", r);
    m_out += " preserveAspectRatio=\"none\" image-rendering=\"optimizeSpeed\"";
    Placement(false);
    m_out += " xlink:href=\"";
    PngData(m_out, part == image.rect() ? image : image.copy(part));
    m_out += "\"/>\n";
    Flush(false);
  }

  void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override {
    drawImage(r, pm.toImage(), sr, Qt::AutoColor);
  }

  void drawTiledPixmap(const QRectF& r, const QPixmap& pm, const QPointF& s) override {
    if (pm.isNull() || r.isEmpty()) return;
    Begin();
    // The tiling is shifted so that the point s of the pixmap falls on the rectangle's corner:
    // with r at x = 10 and s at x = 3 the tiles start at 7, which puts column 3 at 10. The call
    // writes the definition and so comes before the rectangle's tag.
    const int id = Pattern(pm.toImage(), QTransform::fromTranslate(r.x() - s.x(), r.y() - s.y()));
    Box(m_out, "rect", r);
    m_out += " fill=\"url(#p";
    Int(m_out, id);
    m_out += ")\"";
    Placement(false);
    m_out += "/>\n";
    Flush(false);
  }

  // The painter hands one text over as one item per run of characters
  // that one font shows (a character the text's font lacks comes from
  // another). A run that goes on from the text element just written,
  // with nothing drawn between, the same attributes and starting where it
  // ended, goes into that element, so that one text is one element; a run
  // of nothing but characters XML does not allow adds nothing.
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    const QString text = item.text();
    // Text is filled with the pen's colour, so without a pen there is nothing to draw.
    if (text.isEmpty() || m_pen.style() == Qt::NoPen) return;
    const QFont font = item.font();
    std::string chars;
    Escaped(chars, text);
    // If the clip has changed, this appends group tags; m_out then no longer ends at m_textEnd and
    // the run starts a new element.
    Begin();
    std::string attributes = " xml:space=\"preserve\" font-family=\"";
    Escaped(attributes, font.family());
    attributes += "\" font-size=\"";
    // Points are converted to device pixels: 12 pt at 96 dpi gives 16.
    Exact(attributes, font.pixelSize() > 0 ? double(font.pixelSize()) : font.pointSizeF() * m_dpi / 72.0);
    attributes += '"';
    if (font.weight() != QFont::Normal) {
      attributes += " font-weight=\"";
      Int(attributes, font.weight());
      attributes += '"';
    }
    if (font.style() != QFont::StyleNormal) attributes += " font-style=\"italic\"";
    attributes += " fill=\"";
    Colour(attributes, m_pen.color());
    attributes += '"';
    if (m_pen.color().alpha() != 255) {
      attributes += " fill-opacity=\"";
      Exact(attributes, m_pen.color().alphaF());
      attributes += '"';
    }
    // Placement can only write to m_out, so its text is copied from there and cut off again. The
    // transformation and opacity thus take part in the comparison with the last run, and m_out
    // keeps the length that the m_textEnd test needs.
    const size_t placed = m_out.size();
    Placement(false);
    attributes += m_out.substr(placed);
    m_out.resize(placed);
    static constexpr std::string_view kClose = "</text>\n";
    // Anything written since the last text changes the buffer's length, so equal lengths mean
    // nothing came between. The start may be up to half a unit off along x from where the last run
    // ended, but must lie on the same baseline.
    const bool goesOn = m_textEnd == m_out.size() && m_out.size() >= kClose.size() &&
                        std::string_view(m_out).substr(m_out.size() - kClose.size()) == kClose &&
                        attributes == m_textAttributes && std::fabs(p.y() - m_textNext.y()) < 1e-6 &&
                        std::fabs(p.x() - m_textNext.x()) < 0.5;
    if (goesOn) {
      // Put in just before the closing tag. With no characters left after escaping this changes
      // nothing, yet the expected next start below still moves on by the run's width.
      m_out.insert(m_out.size() - kClose.size(), chars);
    } else if (!chars.empty()) {
      m_out += "<text x=\"";
      Coord(m_out, p.x());
      m_out += "\" y=\"";
      Coord(m_out, p.y());
      m_out += '"';
      m_out += attributes;
      m_out += '>';
      m_out += chars;
      m_out += kClose;
    } else {
      // The record of the last text element stays as it was.
      return;
    }
    m_textAttributes = std::move(attributes);
    m_textNext = QPointF(p.x() + item.width(), p.y());
    m_textEnd = m_out.size();
    Flush(false);
    if (m_out.size() != m_textEnd) m_textEnd = std::string::npos;  // written out: no element to go on
  }

 private:
  // The text element last written, for the runs of the same text after it.
  size_t m_textEnd = std::string::npos;
  std::string m_textAttributes;
  QPointF m_textNext;

  // A clip's number is its place in m_clips plus one. Clips stay until Reset, because parent,
  // m_groups and m_clip refer to them by number.
  struct Clip {
    QPainterPath path;  // device pixels
    int parent = 0;     // the clip this one narrows (0: none)
    bool written = false;
  };
  // The id is stored, not taken from the position, because old entries are dropped from the list
  // while their definitions stay in the document.
  struct PatternDef {
    QImage image;
    QTransform placement;
    int id;
  };

  // The start of a shape's element: its name, the fill and stroke
  // attributes made for it and its placement.
  void Shape(const char* element, const std::string& fills, bool evenOdd, const std::string& strokes, bool mapped) {
    // The tag stays open for the points or path data that the caller adds.
    m_out += element;
    m_out += fills;
    if (evenOdd) m_out += " fill-rule=\"evenodd\"";
    m_out += strokes;
    Placement(mapped);
  }

  // The length of so many pixels, cut (not rounded) to a ten-thousandth of
  // a millimetre: a reader that rounds the pixels it makes of it up, even
  // in single precision, gets them back.
  void Millimetres(std::string& out, int pixels) const {
    const double mm = pixels * 25.4 / m_dpi;
    // 72 pixels at 96 dpi are 19.05 mm, so 190500 units: 19 and a fraction of 0500, written as
    // "19.05". The 1e-6 keeps a product that lands a hair below a whole unit from losing that
    // unit.
    const long long units = (long long)std::floor(mm * 1e4 + 1e-6);
    Int(out, units / 10000);
    long long frac = units % 10000;
    // Past this line at least one digit is not zero, which is what stops the loop that strips
    // trailing zeros.
    if (!frac) return;
    char digits[4];
    for (int i = 3; i >= 0; --i, frac /= 10) digits[i] = char('0' + frac % 10);
    int n = 4;
    while (digits[n - 1] == '0') --n;
    out += '.';
    out.append(digits, size_t(n));
  }

  void Reset() {
    m_out.clear();
    m_failed = false;
    m_xf = QTransform();
    m_pen = QPen();
    m_brush = QBrush();
    m_brushOrigin = QPointF();
    m_opacity = 1;
    m_clips.clear();
    m_clip = 0;
    m_clipOn = false;
    m_groups.clear();
    m_current = 0;
    m_patterns.clear();
    m_nextPattern = 1;
    // Forces both attribute strings to be made anew; the old fill might name a pattern of the
    // previous document, and pattern numbers start again at 1.
    m_fillDirty = m_strokeDirty = true;
  }

  void Flush(bool all) {
    // In memory mode nothing is ever dropped, as end() hands over the whole buffer.
    if (m_memory || (!all && m_out.size() < kFlushBytes)) return;
    if (m_file && !m_failed && !m_out.empty() && std::fwrite(m_out.data(), 1, m_out.size(), m_file) != m_out.size())
      m_failed = true;
    // The buffer is emptied after a failure too, so it does not grow while painting goes on; end()
    // then returns false.
    m_out.clear();
  }

  // A clip of the operation; the same path set again (the painter sets its
  // clip anew when it restores a state) is the clip it was.
  void SetClip(const QPainterPath& path, Qt::ClipOperation op) {
    if (op == Qt::NoClip) {
      m_clip = 0;
      return;
    }
    // Only an intersection while clipping is on narrows the clip in force; any other clip starts
    // without a parent.
    const int parent = op == Qt::IntersectClip && m_clipOn ? m_clip : 0;
    // Finding the earlier clip gives back its number, so its definition is not written twice and
    // Begin can keep a group that is already open.
    for (size_t i = m_clips.size(); i-- > 0;)
      if (m_clips[i].parent == parent && m_clips[i].path == path && m_clips[i].path.fillRule() == path.fillRule()) {
        m_clip = int(i) + 1;
        return;
      }
    m_clips.push_back({path, parent, false});
    m_clip = int(m_clips.size());
  }

  void WriteClip(int id) {
    Clip& c = m_clips[size_t(id) - 1];
    // The definition is written once, ahead of the first group that uses it; a clip under which
    // nothing is drawn never reaches the document.
    if (c.written) return;
    c.written = true;
    m_out += "<defs><clipPath id=\"c";
    Int(m_out, id);
    m_out += "\" clipPathUnits=\"userSpaceOnUse\"><path";
    if (c.path.fillRule() == Qt::OddEvenFill) m_out += " clip-rule=\"evenodd\"";
    m_out += " d=\"";
    PathData(m_out, c.path);
    m_out += "\"/></clipPath></defs>\n";
  }

  // Before an element: the groups of the clip in force, one in another for
  // a clip and the clips it narrows.
  void Begin() {
    const int want = m_clipOn ? m_clip : 0;
    if (want == m_current) return;
    m_current = want;
    m_chain.clear();
    // The chain is collected from the innermost clip outwards and then reversed to match m_groups.
    // With groups 1 and 2 open and clip 3 narrowing clip 1 wanted, the chain is 1, 3: group 1 is
    // kept, group 2 closed and group 3 opened inside group 1.
    for (int id = want; id; id = m_clips[size_t(id) - 1].parent) m_chain.push_back(id);
    std::reverse(m_chain.begin(), m_chain.end());
    size_t keep = 0;
    while (keep < m_groups.size() && keep < m_chain.size() && m_groups[keep] == m_chain[keep]) ++keep;
    while (m_groups.size() > keep) {
      m_out += "</g>\n";
      m_groups.pop_back();
    }
    for (size_t i = keep; i < m_chain.size(); ++i) {
      WriteClip(m_chain[i]);
      m_out += "<g clip-path=\"url(#c";
      Int(m_out, m_chain[i]);
      m_out += ")\">\n";
      m_groups.push_back(m_chain[i]);
    }
  }

  // A cosmetic pen keeps its width whatever the transformation: the
  // element's points are then mapped here and it has no transformation.
  bool MapsItself(bool stroke) const { return stroke && m_pen.isCosmetic() && !m_xf.isIdentity(); }

  void Placement(bool mapped) {
    if (!mapped && !m_xf.isIdentity()) {
      m_out += " transform=\"";
      Matrix(m_out, m_xf);
      m_out += '"';
    }
    // Applies to the element as a whole, on top of the fill and stroke opacities that come from
    // the colours' alpha.
    if (m_opacity < 1) {
      m_out += " opacity=\"";
      Exact(m_out, m_opacity);
      m_out += '"';
    }
  }

  // The pattern of a picture tiled from the placement's origin (the same
  // picture and placement: the same pattern).
  int Pattern(const QImage& picture, const QTransform& placement) {
    // One common format lets equal pictures match, since QImage's comparison treats different
    // formats as different.
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    for (const PatternDef& p : m_patterns)
      if (p.placement == placement && p.image == image) return p.id;
    const int id = m_nextPattern++;
    // The list is only for lookup and is held to 256 pictures, oldest out first. A dropped pattern
    // stays valid in the document; if its picture comes again, it is written once more under a new
    // number.
    if (m_patterns.size() >= 256) m_patterns.erase(m_patterns.begin());
    m_patterns.push_back({image, placement, id});
    m_out += "<defs><pattern id=\"p";
    Int(m_out, id);
    m_out += "\" patternUnits=\"userSpaceOnUse\" x=\"0\" y=\"0\" width=\"";
    Int(m_out, image.width());
    m_out += "\" height=\"";
    Int(m_out, image.height());
    m_out += '"';
    if (!placement.isIdentity()) {
      m_out += " patternTransform=\"";
      Matrix(m_out, placement);
      m_out += '"';
    }
    m_out += "><image width=\"";
    Int(m_out, image.width());
    m_out += "\" height=\"";
    Int(m_out, image.height());
    m_out += "\" image-rendering=\"optimizeSpeed\" xlink:href=\"";
    PngData(m_out, image);
    m_out += "\"/></pattern></defs>\n";
    return id;
  }

  // The fill attributes of the brush (a pattern's definition is written
  // first, outside the element).
  const std::string& FillAttrs(bool mapped) {
    // The string also depends on mapped, because a pattern's placement takes in m_xf only for
    // mapped elements. The returned reference is to m_fill and holds its text until the next call
    // that rebuilds it.
    if (!m_fillDirty && mapped == m_fillMapped) return m_fill;
    m_fillDirty = false;
    m_fillMapped = mapped;
    m_fill.clear();
    const Qt::BrushStyle style = m_brush.style();
    if (style == Qt::NoBrush) {
      m_fill = kNoFill;
      return m_fill;
    }
    if (style == Qt::SolidPattern || style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern ||
        style == Qt::ConicalGradientPattern) {
      QColor c = m_brush.color();
      // A gradient brush that gets this far is written as the flat colour of its first stop.
      if (const QGradient* g = m_brush.gradient(); g && !g->stops().isEmpty()) c = g->stops().front().second;
      m_fill = " fill=\"";
      Colour(m_fill, c);
      m_fill += '"';
      if (c.alpha() != 255) {
        m_fill += " fill-opacity=\"";
        Exact(m_fill, c.alphaF());
        m_fill += '"';
      }
      return m_fill;
    }
    QImage tile;
    if (style == Qt::TexturePattern) {
      tile = m_brush.textureImage();
    } else {
      // the painter's own patterns: eight by eight pixels of the colour
      tile = QImage(8, 8, QImage::Format_ARGB32_Premultiplied);
      // A new QImage has undefined pixels, and the gaps of the pattern must let the background
      // through.
      tile.fill(Qt::transparent);
      QPainter p(&tile);
      p.fillRect(QRect(0, 0, 8, 8), QBrush(m_brush.color(), style));
    }
    if (tile.isNull()) {
      m_fill = kNoFill;
      return m_fill;
    }
    // The left factor applies first: the brush's own transformation, then the brush origin. An
    // unmapped element carries the pattern along through its transform attribute; a mapped one has
    // none, so m_xf is added here.
    QTransform placement = m_brush.transform() * QTransform::fromTranslate(m_brushOrigin.x(), m_brushOrigin.y());
    if (mapped) placement *= m_xf;
    const int id = Pattern(tile, placement);
    m_fill = " fill=\"url(#p";
    Int(m_fill, id);
    m_fill += ")\"";
    return m_fill;
  }

  const std::string& StrokeAttrs(bool stroke) {
    static const std::string kNone;
    // Nothing need be said for a missing stroke, as SVG draws none by default, unlike the fill.
    if (!stroke) return kNone;
    if (!m_strokeDirty) return m_stroke;
    m_strokeDirty = false;
    m_stroke = " stroke=\"";
    const QColor c = m_pen.color();
    Colour(m_stroke, c);
    m_stroke += '"';
    if (c.alpha() != 255) {
      m_stroke += " stroke-opacity=\"";
      Exact(m_stroke, c.alphaF());
      m_stroke += '"';
    }
    // Width 0 is Qt's one pixel hairline. Such a pen is cosmetic, so the points are mapped and the
    // 1 stays a device pixel.
    const double w = m_pen.widthF() > 0 ? m_pen.widthF() : 1;
    m_stroke += " stroke-width=\"";
    Exact(m_stroke, w);
    m_stroke += '"';
    switch (m_pen.capStyle()) {
      case Qt::SquareCap: m_stroke += " stroke-linecap=\"square\""; break;
      case Qt::RoundCap: m_stroke += " stroke-linecap=\"round\""; break;
      // A flat cap is SVG's default and is left out.
      default: break;
    }
    switch (m_pen.joinStyle()) {
      case Qt::BevelJoin: m_stroke += " stroke-linejoin=\"bevel\""; break;
      case Qt::RoundJoin: m_stroke += " stroke-linejoin=\"round\""; break;
      default:
        m_stroke += " stroke-miterlimit=\"";
        // SVG does not allow a miter limit below 1.
        Exact(m_stroke, std::max(1.0, m_pen.miterLimit()));
        m_stroke += '"';
        break;
    }
    if (m_pen.style() != Qt::SolidLine) {
      // dashes are counted in pen widths
      const QList<qreal> dashes = m_pen.dashPattern();
      if (!dashes.isEmpty()) {
        m_stroke += " stroke-dasharray=\"";
        for (qsizetype i = 0; i < dashes.size(); ++i) {
          if (i) m_stroke += ',';
          // Qt counts dashes in pen widths and SVG in user units, hence the factor; negative
          // lengths are an error in SVG and become 0.
          Exact(m_stroke, std::max(dashes[i] * w, 0.0));
        }
        // An odd list is made even by repeating its last entry, where SVG alone would repeat the
        // whole list: 3, 1, 2 at width 2 gives 6,2,4,4.
        if (dashes.size() % 2) {
          m_stroke += ',';
          Exact(m_stroke, std::max(dashes.back() * w, 0.0));
        }
        m_stroke += '"';
        if (m_pen.dashOffset() != 0) {
          m_stroke += " stroke-dashoffset=\"";
          Exact(m_stroke, m_pen.dashOffset() * w);
          m_stroke += '"';
        }
      }
    }
    return m_stroke;
  }

  static inline const std::string kNoFill = " fill=\"none\"";

  std::string m_path;
  // Not owned: it must stay alive until end() has filled it. Null means that the document goes to
  // the file.
  std::string* m_memory;
  int m_width, m_height, m_dpi;
  std::FILE* m_file = nullptr;
  bool m_failed = false;
  std::string m_out;

  QTransform m_xf;
  QPen m_pen;
  QBrush m_brush;
  QPointF m_brushOrigin;
  double m_opacity = 1;
  std::vector<Clip> m_clips;
  int m_clip = 0;      // the clip last set (0: none)
  bool m_clipOn = false;
  std::vector<int> m_groups;  // the clips of the open groups, outermost first
  int m_current = 0;          // the clip they make (0: none)
  // Working space of Begin, a member so that its storage is reused.
  std::vector<int> m_chain;
  std::vector<PatternDef> m_patterns;
  int m_nextPattern = 1;
  std::string m_fill, m_stroke;
  bool m_fillDirty = true, m_strokeDirty = true, m_fillMapped = false;
};

// Owns the engine and hands it to the painter, so the device must outlive any painter on it.
class SvgDevice : public QPaintDevice {
 public:
  SvgDevice(const std::string& path, std::string* memory, int width, int height, int dpi)
      : m_engine(path, memory, width, height, dpi), m_width(width), m_height(height), m_dpi(dpi) {}
  // Qt declares this method const but expects an engine that can be changed.
  QPaintEngine* paintEngine() const override { return const_cast<SvgEngine*>(&m_engine); }
  bool failed() const { return m_engine.failed(); }

 protected:
  int metric(PaintDeviceMetric m) const override {
    switch (m) {
      case PdmWidth: return m_width;
      case PdmHeight: return m_height;
      case PdmWidthMM: return int(std::lround(m_width * 25.4 / m_dpi));
      case PdmHeightMM: return int(std::lround(m_height * 25.4 / m_dpi));
      case PdmNumColors: return 0x7FFFFFFF;
      case PdmDepth: return 32;
      // Logical and physical resolution are the same, so font sizes in points and lengths in
      // millimetres follow one scale.
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return m_dpi;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  SvgEngine m_engine;
  int m_width, m_height, m_dpi;
};

}  // namespace

std::unique_ptr<QPaintDevice> NewSvgDevice(const std::string& path, std::string* memory, int width, int height,
                                           int dpi) {
  // Sizes and resolution must be positive, as the engine and metric() divide by dpi. With memory
  // given the path may be empty and is not used. No file is made here; that happens in begin().
  if (width <= 0 || height <= 0 || dpi <= 0 || (!memory && path.empty())) return nullptr;
  return std::make_unique<SvgDevice>(path, memory, width, height, dpi);
}

bool SvgDeviceFailed(const QPaintDevice* device) {
  // Another kind of device, or null, makes the cast null, and the answer is false.
  const auto* svg = dynamic_cast<const SvgDevice*>(device);
  return svg && svg->failed();
}

}  // namespace ima
