/*
 * Turns client points and virtual keys into Qt events for the widget behind a CWnd. The sending
 * helpers deliver at once, so the window's handlers have run when the call returns; PostKey and
 * PostMouseClick leave their events in the queue. Click, DoubleClick, Drag and Key are put
 * together from the single press, move and release helpers. Without a widget the event helpers do
 * nothing, while the combo box, scroll bar and menu helpers return false.
 */
#include "testmain/TestInput.h"
#include "testmain/MenuInput.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

// The window system's step that offers a key press to the shortcuts
// before the window gets it (the toolkit's own test input takes it too).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace lxtest {
namespace {
QWidget* WidgetOf(CWnd* wnd) { return wnd ? static_cast<QWidget*>(wnd->GetWidget()) : nullptr; }

// The bits are translated one by one, so they combine: 0x0C gives Shift with Control. Other bits
// are ignored.
Qt::KeyboardModifiers Modifiers(unsigned m)
{
  Qt::KeyboardModifiers q;
  if (m & kShift) q |= Qt::ShiftModifier;
  if (m & kControl) q |= Qt::ControlModifier;
  if (m & kAlt) q |= Qt::AltModifier;
  return q;
}

// An event has at most one button as its cause; a value other than kRight or kLeft gives NoButton.
Qt::MouseButton Button(int b) { return b == kRight ? Qt::RightButton : b == kLeft ? Qt::LeftButton : Qt::NoButton; }

// Unlike Button, this takes a set: 3 means left and right held together.
Qt::MouseButtons Buttons(int held)
{
  Qt::MouseButtons q;
  if (held & kLeft) q |= Qt::LeftButton;
  if (held & kRight) q |= Qt::RightButton;
  return q;
}

// `buttons` follows Qt's rule of the state after the event: a press includes its own button, a
// release does not.
void SendMouse(CWnd* wnd, QEvent::Type type, POINT p, Qt::MouseButton button, Qt::MouseButtons buttons,
               unsigned modifiers)
{
  QWidget* w = WidgetOf(wnd);
  if (!w) return;
  const QPointF local(p.x, p.y);
  const QPointF global = w->mapToGlobal(local);
  QMouseEvent ev(type, local, local, global, button, buttons, Modifiers(modifiers));
  QApplication::sendEvent(w, &ev);
}

// Letters, digits and function keys run without gaps in both sets, so an offset is enough: 'C' is
// 'A' + 2 and becomes Key_A + 2. A key not listed gives 0, and its event is still sent.
int QtKeyOf(unsigned vk)
{
  if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + static_cast<int>(vk - 'A');
  if (vk >= '0' && vk <= '9') return Qt::Key_0 + static_cast<int>(vk - '0');
  if (vk >= VK_F1 && vk <= VK_F1 + 23) return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
  switch (vk) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_OEM_PLUS: return Qt::Key_Equal;
    default: return 0;
  }
}

// The text a press would type. Control and Alt suppress it, so that a shortcut does not arrive as
// typed text.
QString TextOf(unsigned vk, unsigned modifiers)
{
  if (modifiers & (kControl | kAlt)) return {};
  // Virtual letter codes are the capitals, so only the unshifted case is moved: 'B' - 'A' + 'a' is
  // 'b'.
  if (vk >= 'A' && vk <= 'Z') return QString(QChar((modifiers & kShift) ? vk : vk - 'A' + 'a'));
  if (vk >= '0' && vk <= '9') return QString(QChar(vk));
  if (vk == VK_SPACE) return QStringLiteral(" ");
  if (vk == VK_RETURN) return QStringLiteral("\r");
  if (vk == VK_ESCAPE) return QString(QChar(27));
  return {};
}

// A release skips the shortcut step, so it reaches the window even when a shortcut took the press.
void SendKey(CWnd* wnd, QEvent::Type type, unsigned vk, unsigned modifiers, bool autoRepeat)
{
  QWidget* w = WidgetOf(wnd);
  if (!w) return;
  const int key = QtKeyOf(vk);
  const QString text = TextOf(vk, modifiers);
  // as from the window system: a press is first offered to the shortcuts
  // (the window may override them); one that a shortcut takes goes no
  // further
  static ulong timestamp = 0;
  // Rises with each event; the shortcut offer and the key event itself carry the same time.
  ++timestamp;
  if (type == QEvent::KeyPress &&
      qt_sendShortcutOverrideEvent(w, timestamp, key, Modifiers(modifiers), text, autoRepeat, 1))
    return;
  QKeyEvent ev(type, key, Modifiers(modifiers), text, autoRepeat);
  ev.setTimestamp(timestamp);
  QApplication::sendEvent(w, &ev);
}
}  // namespace

// Queues both halves without SendKey's shortcut offer. postEvent takes ownership, hence events
// from the heap.
void PostKey(CWnd* wnd, unsigned vk, unsigned modifiers)
{
  QWidget* w = WidgetOf(wnd);
  if (!w) return;
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
    QApplication::postEvent(w, new QKeyEvent(type, QtKeyOf(vk), Modifiers(modifiers), TextOf(vk, modifiers)));
}

void PostMouseClick(CWnd* wnd, POINT p)
{
  QWidget* w = WidgetOf(wnd);
  if (!w) return;
  const QPointF local(p.x, p.y);
  // Worked out at posting time, not when the event is delivered.
  const QPointF global = w->mapToGlobal(local);
  QApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, local, local, global, Qt::LeftButton,
                                             Qt::LeftButton, Qt::NoModifier));
  QApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, local, local, global, Qt::LeftButton,
                                             Qt::NoButton, Qt::NoModifier));
}

namespace {
// The left-button events of a click at p (with the double click's second
// press) delivered to the deepest child widget there.
void ClickChild(CWnd* wnd, POINT p, bool twice)
{
  QWidget* w = WidgetOf(wnd);
  if (!w) return;
  // Null where no visible child lies under p.
  QWidget* target = w->childAt(QPoint(p.x, p.y));
  if (!target) target = w;
  // The local point must be the target's own: for a direct child at (30, 4), p = (35, 10) becomes
  // (5, 6), while the global point stays that of p.
  const QPointF local = target->mapFrom(w, QPointF(p.x, p.y));
  const QPointF global = w->mapToGlobal(QPointF(p.x, p.y));
  const auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
    QMouseEvent ev(type, local, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &ev);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  if (twice) {
    // Stands in place of the second press, so no further press is sent.
    send(QEvent::MouseButtonDblClick, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
  }
}
}  // namespace

void ClickChildAt(CWnd* wnd, POINT p) { ClickChild(wnd, p, false); }
void DoubleClickChildAt(CWnd* wnd, POINT p) { ClickChild(wnd, p, true); }

void MousePress(CWnd* wnd, POINT p, int button, unsigned modifiers)
{
  SendMouse(wnd, QEvent::MouseButtonPress, p, Button(button), Buttons(button), modifiers);
}

void MouseRelease(CWnd* wnd, POINT p, int button, unsigned modifiers)
{
  SendMouse(wnd, QEvent::MouseButtonRelease, p, Button(button), Qt::NoButton, modifiers);
}

// No button causes a move; those held go into the set only, by which a handler tells a drag from a
// hover.
void MouseMove(CWnd* wnd, POINT p, int buttonsHeld, unsigned modifiers)
{
  SendMouse(wnd, QEvent::MouseMove, p, Qt::NoButton, Buttons(buttonsHeld), modifiers);
}

void MouseDoubleClick(CWnd* wnd, POINT p, int button, unsigned modifiers)
{
  SendMouse(wnd, QEvent::MouseButtonDblClick, p, Button(button), Buttons(button), modifiers);
}

void Click(CWnd* wnd, POINT p, int button, unsigned modifiers)
{
  MousePress(wnd, p, button, modifiers);
  MouseRelease(wnd, p, button, modifiers);
}

void DoubleClick(CWnd* wnd, POINT p, int button, unsigned modifiers)
{
  Click(wnd, p, button, modifiers);
  MouseDoubleClick(wnd, p, button, modifiers);
  MouseRelease(wnd, p, button, modifiers);
}

void Drag(CWnd* wnd, POINT from, POINT to, unsigned modifiers, int steps, int button)
{
  MousePress(wnd, from, button, modifiers);
  // Keeps the division below defined and gives at least one move.
  if (steps < 1) steps = 1;
  for (int i = 1; i <= steps; ++i) {
    // Multiplying before dividing keeps rounding from piling up: x from 0 to 10 in 4 steps gives
    // 2, 5, 7, 10, so the last move lands on `to`.
    POINT p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
    MouseMove(wnd, p, button, modifiers);
  }
  MouseRelease(wnd, to, button, modifiers);
}

void Wheel(CWnd* wnd, POINT p, int delta, unsigned modifiers)
{
  QWidget* w = WidgetOf(wnd);
  if (!w) return;
  const QPointF local(p.x, p.y);
  // The turn goes into the vertical angle delta; the pixel delta stays empty, as with a plain
  // mouse wheel.
  QWheelEvent ev(local, w->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton, Modifiers(modifiers),
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &ev);
}

void KeyDown(CWnd* wnd, unsigned vk, unsigned modifiers, bool autoRepeat)
{
  SendKey(wnd, QEvent::KeyPress, vk, modifiers, autoRepeat);
}

void KeyUp(CWnd* wnd, unsigned vk, unsigned modifiers) { SendKey(wnd, QEvent::KeyRelease, vk, modifiers, false); }

void Key(CWnd* wnd, unsigned vk, unsigned modifiers)
{
  KeyDown(wnd, vk, modifiers);
  KeyUp(wnd, vk, modifiers);
}

bool TypeIntoComboBox(CWnd* wnd, const char* text)
{
  QWidget* w = WidgetOf(wnd);
  // Searches all descendants. lineEdit() is null for a box that is not editable, which ends the
  // call before any event is sent.
  auto* box = w ? w->findChild<QComboBox*>() : nullptr;
  QLineEdit* edit = box ? box->lineEdit() : nullptr;
  if (!edit)
    return false;
  edit->setFocus();
  edit->selectAll();
  for (const QChar c : QString::fromUtf8(text ? text : "")) {
    // Key code 0 with a text: the line edit inserts the event's text, so characters without a
    // virtual key can be typed too.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
  }
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QKeyEvent enterUp(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  QApplication::sendEvent(edit, &enterUp);
  return true;
}

bool ClickScrollArrow(CWnd* wnd, bool vertical, bool forward)
{
  auto* area = qobject_cast<QAbstractScrollArea*>(WidgetOf(wnd));
  QScrollBar* bar = area ? (vertical ? area->verticalScrollBar() : area->horizontalScrollBar()) : nullptr;
  if (!bar) return false;
  // Steps the bar itself, so the place of the arrows in the current style does not matter. At the
  // end of the range the value stays and the result is still true.
  bar->triggerAction(forward ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
  return true;
}

namespace {
// The title is compared whole, with any '&' in it, and the entry must own a menu.
QMenu* MenuOf(CWnd* menuBar, const char* menu)
{
  auto* bar = qobject_cast<QMenuBar*>(WidgetOf(menuBar));
  if (!bar) return nullptr;
  for (QAction* top : bar->actions())
    if (top->text() == QString::fromUtf8(menu) && top->menu()) return top->menu();
  return nullptr;
}
}  // namespace

bool HoverMenuItem(CWnd* menuBar, const char* menu, const char* item)
{
  QMenu* m = MenuOf(menuBar, menu);
  if (!m) return false;
  for (QAction* a : m->actions())
    if (!a->isSeparator() && a->text().startsWith(QString::fromUtf8(item))) {
      // Emits the action's hovered signal; the menu need not be open and the pointer does not
      // move.
      a->hover();
      return true;
    }
  return false;
}

bool CloseMenu(CWnd* menuBar, const char* menu)
{
  QMenu* m = MenuOf(menuBar, menu);
  if (!m) return false;
  // Only the signal is sent, for those who listen for the closing; the menu's visibility is not
  // changed.
  emit m->aboutToHide();
  return true;
}

}  // namespace lxtest
