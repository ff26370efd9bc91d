/*
 * Renders an SVG into the application's window icon at several sizes and remembers its cache key,
 * by which AfxShowsProgramIcon later tells whether a window shows that icon.
 */
#include <QApplication>
#include <QIcon>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include "afx/WinApp.h"
#include "afx/Wnd.h"
#include "afx/WndQt.h"

namespace {
qint64 g_iconKey = 0;
}  // namespace

bool AfxSetProgramIcon(const char* svg)
{
  AfxEnsureWindowSystem();
  QSvgRenderer renderer(QByteArray(svg ? svg : ""));
  // A drawing that does not parse leaves the earlier icon and key in place.
  if (!renderer.isValid()) return false;
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  QApplication::setWindowIcon(icon);
  g_iconKey = QApplication::windowIcon().cacheKey();
  return true;
}

bool AfxShowsProgramIcon(const CWnd* wnd)
{
  QWidget* w = lxafx::WidgetOf(wnd);
  // A key of 0 means no program icon has been set yet.
  if (!w || !g_iconKey) return false;
  // a document window's icon is that of the MDI area's window around it
  if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) w = sub;
  const QIcon icon = w->windowIcon();
  return !icon.isNull() && icon.cacheKey() == g_iconKey;
}
