/*
 * Moves pictures between CPicture and Qt images to load files, save PNGs and grab windows. Loading
 * and grabbing share FromImage; saving copies the other way. A load or grab that returns false
 * leaves the output untouched.
 */
#include "screenshot/Picture.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "afx/WndQt.h"

namespace {

void FromImage(const QImage& source, CPicture& out)
{
  // Whatever the source format, each pixel becomes one 32-bit ARGB value, which the row cast below
  // relies on.
  const QImage image = source.convertToFormat(QImage::Format_ARGB32);
  out.width = image.width();
  out.height = image.height();
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 0);
  for (int y = 0; y < out.height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < out.width; ++x)
      out.At(x, y) = row[x];
  }
}

}  // namespace

bool LoadPicture(const char* path, CPicture& out)
{
  QImage image;
  if (!path || !image.load(QString::fromUtf8(path)))
    return false;
  FromImage(image, out);
  return true;
}

bool SavePicture(const char* path, const CPicture& picture)
{
  if (!path || picture.IsEmpty())
    return false;
  QImage image(picture.width, picture.height, QImage::Format_ARGB32);
  for (int y = 0; y < picture.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < picture.width; ++x)
      row[x] = picture.At(x, y);
  }
  return image.save(QString::fromUtf8(path), "PNG");
}

bool GrabWindowPicture(CWnd* pWnd, CPicture& out)
{
  QWidget* w = pWnd ? lxafx::WidgetOf(pWnd) : nullptr;
  if (!w)
    return false;
  // Pending events are handled first, so that outstanding layout and paint work is done before the
  // grab.
  QApplication::processEvents();
  FromImage(w->grab().toImage(), out);
  return true;
}
