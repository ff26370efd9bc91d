// Drawing one printed page of a sheet: the page layout says which rows and
// columns it holds and where (tenths of a millimetre from the printable
// area's corner, at a scale in percent); the cells are drawn with their
// display texts, alignments and, in colour, their background colours, with
// row and column headings and gridlines when the layout asks for them.
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "vkwks/WksColumns.h"
#include "vkwks/WksWindows.h"

namespace vkwks {

// Gives false and draws nothing without an active painter. Otherwise the painter's state is saved,
// the fills and texts are drawn cell by cell, then the gridlines over the fills, then the
// headings, and the state is restored.
bool DrawPage(const Sheet& s, const WksPageLayout& l, const WksPageDevice& device)
{
  auto* p = static_cast<QPainter*>(device.painter);
  if (!p || !p->isActive())
    return false;
  // tenths of a millimetre to device pixels; twips at the scale to pixels
  auto X = [&](double tenths) { return tenths * device.dpiX / 254.0; };
  // An inch is 254 tenths of a millimetre, so at 300 dpi a value of 254 gives 300 pixels.
  auto Y = [&](double tenths) { return tenths * device.dpiY / 254.0; };
  // An inch is 1440 twips and the scale is in percent: 1440 twips at 300 dpi and 50 percent give
  // 150 pixels.
  auto W = [&](int twips) { return twips * double(device.dpiX) * l.scaleX / (1440.0 * 100); };
  auto H = [&](int twips) { return twips * double(device.dpiY) * l.scaleY / (1440.0 * 100); };

  p->save();
  // The positions below are already device pixels; a transform left by the caller would scale them
  // a second time.
  p->resetTransform();
  p->setBackgroundMode(Qt::TransparentMode);
  const QRectF area(QPointF(X(l.areaLeft), Y(l.areaTop)), QPointF(X(l.areaRight), Y(l.areaBottom)));
  p->setClipRect(area);
  QFont font(QStringLiteral("Helvetica"));
  font.setStyleHint(QFont::SansSerif);
  // 10 points at the scale
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(10.0 * device.dpiY / 72.0 * l.scaleY / 100.0))));
  p->setFont(font);
  // Measured for the painter's own device, since widths taken at another resolution would misplace
  // aligned text.
  const QFontMetricsF fm(font, p->device());
  const bool colour = (l.flags & WKS_LAYOUT_COLOUR) != 0;
  const bool asGraphics = (l.flags & WKS_LAYOUT_TEXT_AS_GRAPHICS) != 0;
  // A two-hundredth of an inch, at least one pixel: 3 pixels at 600 dpi, 1 at 96.
  const double line = std::max(1.0, device.dpiX / 200.0);
  const double pad = X(10);  // a millimetre inside the cell's edges

  // Draws one line of text in a box: 3 aligns right, 2 centres, other values align left.
  auto text = [&](const QRectF& box, int align, const QString& t) {
    const double tw = fm.horizontalAdvance(t);
    double x = box.left() + pad;
    if (align == 3)
      x = box.right() - pad - tw;
    else if (align == 2)
      x = box.left() + (box.width() - tw) / 2;
    // Centres ascent and descent together: a box 40 high with ascent 15 and descent 5 puts the
    // baseline 25 below the top.
    const double baseline = box.top() + (box.height() + fm.ascent() - fm.descent()) / 2;
    const bool clip = tw > box.width() - 2 * pad;
    // Text too wide for its box starts at the left whatever its alignment, so that its beginning
    // is what shows.
    if (clip) {
      p->save();
      // Setting a clip replaces the one before, so the page's area has to be cut in again.
      p->setClipRect(box.intersected(area));
      x = box.left() + pad;
    }
    if (asGraphics) {
      QPainterPath path;
      path.addText(QPointF(x, baseline), font, t);
      p->fillPath(path, Qt::black);
    } else {
      p->setPen(Qt::black);
      p->drawText(QPointF(x, baseline), t);
    }
    if (clip)
      p->restore();
  };

  double x0 = area.left(), y0 = area.top();
  const double headingWidth = (l.flags & WKS_LAYOUT_ROW_HEADINGS) ? W(s.DefaultColumnWidth() / 2) : 0;
  const double headingHeight = (l.flags & WKS_LAYOUT_COLUMN_HEADINGS) ? H(s.DefaultRowHeight()) : 0;
  // One more edge than there are columns or rows: cell i lies between edges i and i + 1.
  std::vector<double> left(l.pageColumns + 1), top(l.pageRows + 1);
  left[0] = x0 + headingWidth;
  for (int i = 0; i < l.pageColumns; ++i)
    left[i + 1] = left[i] + W(s.ColumnWidth(l.firstColumn + i));
  top[0] = y0 + headingHeight;
  for (int i = 0; i < l.pageRows; ++i)
    top[i + 1] = top[i] + H(s.RowHeight(l.firstRow + i));

  for (int j = 0; j < l.pageRows; ++j) {
    const int r = l.firstRow + j;
    for (int i = 0; i < l.pageColumns; ++i) {
      const int c = l.firstColumn + i;
      const QRectF cell(QPointF(left[i], top[j]), QPointF(left[i + 1], top[j + 1]));
      const WksFormat f = s.CellFormat(r, c);
      // A colour of -1 means none; otherwise red is the lowest byte, so 0x0000FF is red.
      if (colour && f.backColor != -1)
        p->fillRect(cell, QColor(f.backColor & 0xFF, (f.backColor >> 8) & 0xFF, (f.backColor >> 16) & 0xFF));
      const int type = s.GetType(r, c);
      // Tested after the fill, so an empty cell still shows its background.
      if (type == WKS_EMPTY)
        continue;
      // Without an alignment of its own, a number goes right and a text left.
      const int align = f.alignment >= 1 && f.alignment <= 3 ? f.alignment : (type == WKS_NUMBER ? 3 : 1);
      text(cell, align, QString::fromStdString(s.DisplayText(r, c)));
    }
  }
  if (l.flags & WKS_LAYOUT_GRIDLINES) {
    p->setPen(QPen(QColor(128, 128, 128), line));
    for (double x : left)
      p->drawLine(QPointF(x, top.front()), QPointF(x, top.back()));
    for (double y : top)
      p->drawLine(QPointF(left.front(), y), QPointF(left.back(), y));
  }
  p->setPen(QPen(Qt::black, line));
  if (headingHeight > 0)
    for (int i = 0; i < l.pageColumns; ++i) {
      const QRectF box(QPointF(left[i], y0), QPointF(left[i + 1], y0 + headingHeight));
      // Set for each box again, because drawing the text below may replace the pen.
      p->setPen(QPen(Qt::black, line));
      p->drawRect(box);
      char letters[8];
      ColumnName(l.firstColumn + i, letters);
      text(box, 2, QString::fromLatin1(letters));
    }
  if (headingWidth > 0)
    for (int j = 0; j < l.pageRows; ++j) {
      const QRectF box(QPointF(x0, top[j]), QPointF(x0 + headingWidth, top[j + 1]));
      p->setPen(QPen(Qt::black, line));
      p->drawRect(box);
      // Rows count from 0 in the sheet and from 1 on paper.
      text(box, 3, QString::number(l.firstRow + j + 1));
    }
  p->restore();
  return true;
}

}  // namespace vkwks
