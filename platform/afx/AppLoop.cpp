// The application's message loop: idle processing, PreTranslateMessage of
// keyboard and mouse messages, the quit message and the wait cursor.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <deque>
#include <memory>
#include <optional>

#include "afx/PaintScope.h"
#include "afx/Frame.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/WndQt.h"

namespace {
bool g_quitPosted = false;
int g_quitCode = 0;

// The message of a key or mouse event of a widget, for the window `wnd`
// (the widget's own or its nearest ancestor's; null: no window): key downs
// and ups (system keys with Alt) with the virtual key, button downs, ups and
// double clicks and moves with the buttons held and the point in the
// window's client area. False for other events.
bool InputMessageOf(QWidget* widget, CWnd* wnd, QEvent* ev, MSG& msg) {
  const QEvent::Type t = ev->type();
  msg = MSG{};
  msg.hwnd = wnd ? wnd->GetSafeHwnd() : nullptr;
  if (t == QEvent::KeyPress || t == QEvent::KeyRelease) {
    auto* ke = static_cast<QKeyEvent*>(ev);
    const bool alt = ke->modifiers() & Qt::AltModifier;
    msg.wParam = AfxVirtualKeyOf(ke->key());
    msg.lParam = 1 | (t == QEvent::KeyRelease ? (3u << 30) : 0) | (alt ? (1u << 29) : 0);
    if (t == QEvent::KeyPress)
      msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    else
      msg.message = alt ? WM_SYSKEYUP : WM_KEYUP;
    return true;
  }
  if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick &&
      t != QEvent::MouseMove)
    return false;
  auto* me = static_cast<QMouseEvent*>(ev);
  const bool right = me->button() == Qt::RightButton;
  switch (t) {
    case QEvent::MouseButtonPress: msg.message = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN; break;
    case QEvent::MouseButtonRelease: msg.message = right ? WM_RBUTTONUP : WM_LBUTTONUP; break;
    case QEvent::MouseButtonDblClick: msg.message = right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK; break;
    default: msg.message = WM_MOUSEMOVE; break;
  }
  QPoint p = me->position().toPoint();
  if (QWidget* ww = lxafx::WidgetOf(wnd); ww && ww != widget) p = widget->mapTo(ww, p);
  UINT flags = 0;
  if (me->buttons() & Qt::LeftButton) flags |= MK_LBUTTON;
  if (me->buttons() & Qt::RightButton) flags |= MK_RBUTTON;
  if (me->buttons() & Qt::MiddleButton) flags |= MK_MBUTTON;
  if (me->modifiers() & Qt::ShiftModifier) flags |= MK_SHIFT;
  if (me->modifiers() & Qt::ControlModifier) flags |= MK_CONTROL;
  msg.wParam = flags;
  msg.lParam = MAKELPARAM(p.x(), p.y());
  msg.pt = POINT{static_cast<LONG>(me->globalPosition().x()), static_cast<LONG>(me->globalPosition().y())};
  return true;
}

// Turns the window system's input events into messages for
// PreTranslateMessage. An event that travels up to the parents is offered
// once, for the window it was first delivered to.
class PreTranslateFilter : public QObject {
 public:
  explicit PreTranslateFilter(CWinApp* app) : m_app(app) {}
  bool eventFilter(QObject* o, QEvent* ev) override {
    const QEvent::Type t = ev->type();
    if (t == QEvent::ShortcutOverride && o->isWidgetType()) return TakeFromShortcuts(static_cast<QKeyEvent*>(ev), o);
    const bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease;
    const bool mouse = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease ||
                       t == QEvent::MouseButtonDblClick || t == QEvent::MouseMove;
    if ((!key && !mouse) || !o->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(o);
    // a text box inside a window that takes its own keys (a grid's in-cell
    // editor): its keys edit the text, the accelerators do not see them
    if (key && widget->property("lxOwnKeys").toBool()) return false;
    if (ev == m_last && m_lastTarget && m_lastTarget != widget && widget->isAncestorOf(m_lastTarget)) return false;
    lxafx::NoteInputEvent(o, ev);
    m_last = ev;
    m_lastTarget = widget;
    CWnd* wnd = lxafx::WndOf(o, true);
    if (!wnd) return false;
    MSG msg{};
    if (!InputMessageOf(widget, wnd, ev, msg)) return false;
    if (key) {
      auto* ke = static_cast<QKeyEvent*>(ev);
      if (msg.wParam && m_app->PreTranslateMessage(&msg)) return true;
      // the character the key gives, as the system translates it
      if (t == QEvent::KeyPress && !ke->text().isEmpty()) {
        const QString text = ke->text();
        UINT ch = text.at(0).unicode();
        if ((ke->modifiers() & Qt::ControlModifier) && ke->key() >= Qt::Key_A && ke->key() <= Qt::Key_Z)
          ch = static_cast<UINT>(ke->key() - Qt::Key_A + 1);
        MSG chMsg = msg;
        chMsg.message = msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        chMsg.wParam = ch;
        if (m_app->PreTranslateMessage(&chMsg)) return true;
      }
      return false;
    }
    return m_app->PreTranslateMessage(&msg) != 0;
  }

 private:
  // Before a key press reaches its window, the window system offers it to
  // its own shortcuts (those of the MDI area's document windows among
  // them). A key of the program's accelerators is kept from them: it comes
  // on as a key press, which the accelerators translate.
  bool TakeFromShortcuts(QKeyEvent* ke, QObject* o) {
    const UINT vk = AfxVirtualKeyOf(ke->key());
    CWnd* wnd = vk ? lxafx::WndOf(o, true) : nullptr;
    if (!wnd) return false;
    const Qt::KeyboardModifiers mods = ke->modifiers();
    const bool shift = mods & Qt::ShiftModifier, ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
    MSG msg{};
    msg.hwnd = wnd->GetSafeHwnd();
    msg.message = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
    msg.wParam = vk;
    msg.lParam = 1 | (alt ? (1u << 29) : 0);
    CWnd* main = m_app->m_pMainWnd && CWnd::FromHandle(m_app->m_pMainWnd->GetSafeHwnd()) ? m_app->m_pMainWnd : nullptr;
    bool mainSeen = false;
    for (CWnd* w = wnd; w; w = w->GetParent()) {
      mainSeen |= w == main;
      if (auto* frame = dynamic_cast<CFrameWnd*>(w); frame && frame->IsAcceleratorKey(&msg, shift, ctrl, alt)) {
        ke->accept();
        return true;
      }
    }
    if (!mainSeen)
      if (auto* frame = dynamic_cast<CFrameWnd*>(main); frame && frame->IsAcceleratorKey(&msg, shift, ctrl, alt)) {
        ke->accept();
        return true;
      }
    return false;
  }

  CWinApp* m_app;
  const QEvent* m_last = nullptr;
  QPointer<QWidget> m_lastTarget;
};
}  // namespace

// ---------------------------------------------------------------------------
// Input held back from a long operation

struct CHeldInput::Impl : QObject {
  struct Held {
    MSG msg;
    QPointer<QObject> target;
    std::unique_ptr<QEvent> event;
  };
  std::deque<Held> held;
  Held current;
  bool collecting = false;
  bool delivering = false;

  bool eventFilter(QObject* o, QEvent* ev) override {
    if (delivering || !o->isWidgetType()) return false;
    const QEvent::Type t = ev->type();
    if (t == QEvent::ShortcutOverride) {
      // the key itself is held: no shortcut may take it meanwhile
      ev->accept();
      return true;
    }
    auto* widget = static_cast<QWidget*>(o);
    MSG msg{};
    if (t == QEvent::Wheel) {
      msg.message = WM_MOUSEWHEEL;
      if (CWnd* wnd = lxafx::WndOf(o, true)) msg.hwnd = wnd->GetSafeHwnd();
    } else if (!InputMessageOf(widget, lxafx::WndOf(o, true), ev, msg)) {
      return false;
    }
    held.push_back(Held{msg, QPointer<QObject>(o), std::unique_ptr<QEvent>(ev->clone())});
    return true;
  }
};

CHeldInput::CHeldInput() : m(std::make_unique<Impl>()) {}
CHeldInput::~CHeldInput() = default;

bool CHeldInput::Collect() {
  // Inside a paint the event loop may not run (it would paint and lay out
  // windows in the middle of it): what is waiting is collected at the next
  // poll outside one.
  if (!m->collecting && QCoreApplication::instance() && !AfxIsPainting()) {
    m->collecting = true;
    QCoreApplication::instance()->installEventFilter(m.get());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::instance()->removeEventFilter(m.get());
    m->collecting = false;
  }
  return !m->held.empty();
}

bool CHeldInput::Take(MSG& msg) {
  if (m->held.empty()) return false;
  m->current = std::move(m->held.front());
  m->held.pop_front();
  msg = m->current.msg;
  return true;
}

void CHeldInput::Deliver() {
  Impl::Held h = std::move(m->current);
  m->current = Impl::Held{};
  if (!h.event || !h.target) return;
  lxafx::NoteInputEvent(h.target, h.event.get());
  m->delivering = true;
  QCoreApplication::sendEvent(h.target, h.event.get());
  m->delivering = false;
}

void PostQuitMessage(int nExitCode) {
  g_quitPosted = true;
  g_quitCode = nExitCode;
  if (QCoreApplication::instance())
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance()) d->wakeUp();
}

CWnd* AfxGetMainWnd() {
  CWinApp* app = AfxGetApp();
  return app ? app->m_pMainWnd : nullptr;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
  CWnd* main = m_pMainWnd && CWnd::FromHandle(m_pMainWnd->GetSafeHwnd()) ? m_pMainWnd : nullptr;
  bool mainSeen = false;
  for (CWnd* w = CWnd::FromHandle(pMsg->hwnd); w; w = w->GetParent()) {
    if (w->PreTranslateMessage(pMsg)) return TRUE;
    if (w == main) {
      mainSeen = true;
      break;
    }
  }
  return !mainSeen && main && main->PreTranslateMessage(pMsg);
}

BOOL CWinApp::OnIdle(LONG lCount) {
  if (lCount <= 0) {
    // the main frame's bars follow the update handlers while they can be seen
    // (a program hidden for automation clients spends no time on them after every call)
    if (CWnd* main = AfxGetMainWnd(); main && CWnd::FromHandle(main->GetSafeHwnd()) && main->IsWindowVisible()) {
      main->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
      if (auto* frame = dynamic_cast<CFrameWnd*>(main)) frame->OnIdleUpdateCmdUI();
    }
  }
  return lCount < 1;
}

BOOL CWinApp::PumpMessage() {
  if (g_quitPosted) return FALSE;
  QEventLoop loop;
  loop.processEvents(QEventLoop::WaitForMoreEvents);
  return !g_quitPosted;
}

namespace {
PreTranslateFilter* g_loopFilter = nullptr;
int g_loopInputs = 0;
}  // namespace

CMessageLoopInput::CMessageLoopInput(CWinApp* app) {
  AfxEnsureWindowSystem();
  AfxEnsureInputTracking();
  if (g_loopInputs++ == 0) {
    g_loopFilter = new PreTranslateFilter(app);
    QCoreApplication::instance()->installEventFilter(g_loopFilter);
  }
}

CMessageLoopInput::~CMessageLoopInput() {
  if (--g_loopInputs == 0) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(g_loopFilter);
    delete g_loopFilter;
    g_loopFilter = nullptr;
  }
}

int CWinApp::Run() {
  std::optional<CMessageLoopInput> input(this);
  QEventLoop loop;
  LONG idleCount = 0;
  while (!g_quitPosted) {
    bool idle = true;
    while (idle && !g_quitPosted) {
      if (loop.processEvents(QEventLoop::AllEvents)) {
        idleCount = 0;
        continue;
      }
      idle = OnIdle(idleCount++) != 0;
    }
    if (g_quitPosted) break;
    PumpMessage();
    idleCount = 0;
  }
  input.reset();
  g_quitPosted = false;
  m_nExitCode = g_quitCode;
  return ExitInstance();
}

void CWinApp::DoWaitCursor(int nCode) { AfxDoWaitCursor(nCode); }

HCURSOR CWinApp::LoadCursor(UINT nID) const {
  return ::LoadCursorA(reinterpret_cast<HINSTANCE>(const_cast<CWinApp*>(this)), nID);
}
HCURSOR CWinApp::LoadStandardCursor(UINT nID) const { return ::LoadCursorA(nullptr, nID); }
