/*
 * Delivers pending events before grabbing the widget, so that queued changes reach the picture,
 * which is then saved as PNG.
 */
#include "screenshot/WindowShot.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include "afx/WndQt.h"

bool SaveWindowShot(CWnd* pWnd, const char* pngPath)
{
  if (!pWnd || !pngPath)
    return false;
  QWidget* w = lxafx::WidgetOf(pWnd);
  if (!w)
    return false;
  QApplication::processEvents();
  QPixmap picture = w->grab();
  return !picture.isNull() && picture.save(QString::fromUtf8(pngPath), "PNG");
}
