/*
 * Feeds key events to Qt widgets and builds a bare host widget for painting benchmarks. Typed text
 * is sent at once, one key press at a time, with the event queue run in between; single virtual
 * keys are only queued and arrive later. The bench calls go in order: create the host, paint it
 * any number of times, destroy it.
 */
#include "vkwks/testinput/WksTestInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "afx/Wnd.h"

bool TypeIntoWindow(CWnd* window, const char* text) { return window && TypeIntoWidget(window->GetWidget(), text); }

bool TypeIntoWidget(void* w, const char* text)
{
  auto* widget = static_cast<QWidget*>(w);
  if (!widget || !text)
    return false;
  widget->setFocus();
  QApplication::processEvents();
  for (const char* p = text; *p; ++p) {
    // Looked up anew for each character, since a key may move the focus, as when the first one
    // opens a cell editor.
    QWidget* target = QApplication::focusWidget();
    if (!target)
      target = widget->focusProxy() ? widget->focusProxy() : widget;
    if (*p == '\n') {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
    } else {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(*p)));
      QApplication::sendEvent(target, &press);
    }
    QApplication::processEvents();
  }
  return true;
}

bool PostKeyToFocus(CWnd* window, unsigned vk, bool control)
{
  auto* widget = window ? static_cast<QWidget*>(window->GetWidget()) : nullptr;
  if (!widget)
    return false;
  QWidget* target = QApplication::focusWidget();
  // The application has no focus widget while none of its windows is active; the top-level window
  // still remembers its own.
  if (!target)
    target = widget->window()->focusWidget();
  if (!target)
    target = widget->focusProxy() ? widget->focusProxy() : widget;
  int key = 0;
  QString text;
  if (vk >= 'A' && vk <= 'Z') {
    key = Qt::Key_A + int(vk - 'A');
    if (!control)
      text = QString(QChar(vk - 'A' + 'a'));
  } else if (vk == VK_HOME) {
    key = Qt::Key_Home;
  } else if (vk == VK_END) {
    key = Qt::Key_End;
  } else if (vk == VK_DELETE) {
    key = Qt::Key_Delete;
  } else if (vk == VK_RETURN) {
    key = Qt::Key_Return;
  } else {
    return false;
  }
  const Qt::KeyboardModifiers mods = control ? Qt::ControlModifier : Qt::NoModifier;
  // Posted events belong to Qt's queue, which deletes them, so they are made with new, unlike the
  // sent ones above.
  QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, mods, text));
  QApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, mods, text));
  return true;
}

#include <QImage>
#include <QPainter>

void* CreateGridHostForBench(void* handle, int width, int height)
{
  AfxEnsureWindowSystem();
  auto* top = new QWidget;
  top->resize(width, height);
  auto* host = new QWidget(top);
  host->setGeometry(0, 0, width, height);
  host->setProperty("lxwnd", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(handle)));
  top->show();
  QApplication::processEvents();
  return top;
}

void PaintGridHost(void* host)
{
  auto* top = static_cast<QWidget*>(host);
  // Kept between calls, so repeated paints of one size don't measure the picture's allocation.
  static QImage image;
  if (image.size() != top->size())
    image = QImage(top->size(), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&image);
  top->render(&p);
}

void DestroyGridHost(void* host)
{
  // Deletes the top widget and, as its child, the host inside it.
  delete static_cast<QWidget*>(host);
  QApplication::processEvents();
}
