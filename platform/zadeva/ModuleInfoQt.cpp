// The credits window.
#include <QKeyEvent>
#include <algorithm>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "afx/Wnd.h"
#include "afx/WndQt.h"
#include "zadeva/ModuleInfo.h"

namespace {

// A frameless label that closes on a click or Esc and, being marked to delete itself on closing,
// needs no owner to free it.
class CreditsWindow : public QLabel {
 public:
  CreditsWindow(const QString& text, QWidget* owner) : QLabel(text, owner, Qt::Tool | Qt::FramelessWindowHint)
  {
    setAttribute(Qt::WA_DeleteOnClose);
    setAlignment(Qt::AlignCenter);
    setMargin(24);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { close(); }
  void keyPressEvent(QKeyEvent* e) override
  {
    if (e->key() == Qt::Key_Escape)
      close();
    else
      QLabel::keyPressEvent(e);
  }
};

// Becomes null by itself once the window is destroyed, whichever way it was closed.
QPointer<CreditsWindow> g_credits;

}  // namespace

void ShowCredits(CWnd* owner, const char* text, int seconds)
{
  // Closes the previous credits first, so at most one such window is shown.
  if (g_credits)
    g_credits->close();
  QWidget* parent = owner ? lxafx::WidgetOf(owner) : nullptr;
  auto* window = new CreditsWindow(QString::fromUtf8(text ? text : ""), parent ? parent->window() : nullptr);
  window->adjustSize();
  if (parent) {
    const QRect area = parent->window()->frameGeometry();
    window->move(area.center() - window->rect().center());
  }
  window->show();
  g_credits = window;
  QPointer<CreditsWindow> guard(window);
  // The window is the timer's context, so the timer lapses if the window goes first. Zero or
  // negative seconds count as one.
  QTimer::singleShot(std::max(1, seconds) * 1000, window, [guard]() {
    if (guard)
      guard->close();
  });
}

std::string VKCreditsWindowText()
{
  // A closed window may exist a little longer until its deletion is carried out, hence the
  // visibility test.
  if (!g_credits || !g_credits->isVisible())
    return std::string();
  return g_credits->text().toStdString();
}
