#include "vkwks/testinput/WksTestInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "afx/Wnd.h"

bool TypeIntoWindow(CWnd* window, const char* text)
{
  auto* widget = window ? static_cast<QWidget*>(window->GetWidget()) : nullptr;
  if (!widget || !text)
    return false;
  widget->setFocus();
  QApplication::processEvents();
  for (const char* p = text; *p; ++p) {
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
