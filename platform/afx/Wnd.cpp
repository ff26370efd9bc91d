#include "afx/Wnd.h"
#include "afx/PaintScope.h"

#include "afx/HelpHitTest.h"
#include "afx/Input.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLocale>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>
#include <QWhatsThis>
#include <QBackingStore>
#include <QBoxLayout>
#include <QPainter>
#include <QWindow>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <clocale>
#include <cstdio>
#include <functional>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "afx/Controls.h"
#include "afx/Exceptions.h"
#include "afx/WinApp.h"
#include "afx/WndQt.h"

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

namespace {
std::unordered_set<const CWnd*>& LiveWindows() {
  static std::unordered_set<const CWnd*> s;
  return s;
}
struct CurrentMsg {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
thread_local std::vector<CurrentMsg> g_msgStack;
// Set when a control's key handler (or a list box's mouse handler) passes
// the message on (Default()): the control's own widget then handles the
// event as it would without the handler.
thread_local bool t_controlKeyPassedOn = false;
// Set while a key message made from the widget's own key event is handled
// (the widget then takes the key itself when it is passed on).
thread_local bool t_keyFromWidget = false;
LRESULT CallLibraryWndProc(CWnd* w, UINT m, WPARAM wp, LPARAM lp);
AfxWndProcFn g_wndProc = &CallLibraryWndProc;
CWnd* g_capture = nullptr;

QString Q(const char* s) { return QString::fromUtf8(s ? s : ""); }

POINT PointFromEvent(QMouseEvent* e) {
  QPoint p = e->position().toPoint();
  return POINT{p.x(), p.y()};
}
UINT KeyStateFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  UINT f = 0;
  if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
  if (buttons & Qt::RightButton) f |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
  if (modifiers & Qt::ShiftModifier) f |= MK_SHIFT;
  if (modifiers & Qt::ControlModifier) f |= MK_CONTROL;
  return f;
}
UINT MouseFlags(QMouseEvent* e) { return KeyStateFlags(e->buttons(), e->modifiers()); }

// The files of one drop (the handle given with WM_DROPFILES).
struct DropList {
  std::vector<std::string> files;
};

// The window classes of the controls (their widgets handle keys themselves).
bool IsControlClass(const CString& cls) {
  static const char* const kControls[] = {"Static",        "Edit",          "Button",           "ComboBox",
                                          "ListBox",       "SysListView32", "SysTreeView32",    "msctls_updown32",
                                          "msctls_trackbar32", "SysTabControl32"};
  for (const char* c : kControls)
    if (cls == c) return true;
  return false;
}

// The area of a list box that takes the mouse (the items' view inside the
// frame); null for other widgets.
QWidget* ListBoxViewportOf(QWidget* w) {
  auto* list = qobject_cast<QListWidget*>(w);
  return list ? list->viewport() : nullptr;
}

// The window's filter leaves its widget (and a list box's items' view).
void RemoveWndFilter(QWidget* w, QObject* filter) {
  w->removeEventFilter(filter);
  if (QWidget* viewport = ListBoxViewportOf(w)) viewport->removeEventFilter(filter);
}

// Turns the widget's events into the window's messages.
class WndFilter : public QObject {
 public:
  explicit WndFilter(CWnd* wnd) : QObject(nullptr), m_wnd(wnd) {}
  // A list box whose class handles mouse buttons itself (a subclassed list)
  // hears the presses, releases and double clicks on its items first, at
  // points of its own window; what its handler passes on to the default
  // handling (Default()) reaches the list as usual: the selection moves,
  // the double click is told to the parent.
  bool ListBoxMouse(QWidget* viewport, QEvent* ev) {
    const QEvent::Type t = ev->type();
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonRelease && t != QEvent::MouseButtonDblClick)
      return false;
    auto* me = static_cast<QMouseEvent*>(ev);
    const bool right = me->button() == Qt::RightButton;
    if (!right && me->button() != Qt::LeftButton) return false;
    UINT msg = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
    if (t == QEvent::MouseButtonRelease) msg = right ? WM_RBUTTONUP : WM_LBUTTONUP;
    if (t == QEvent::MouseButtonDblClick) msg = right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
    if (!AfxFindMessageEntry(m_wnd->GetMessageMap(), msg, 0, 0)) return false;
    const QPoint at = viewport->mapTo(lxafx::WidgetOf(m_wnd), me->position().toPoint());
    lxafx::NoteCursorPos(me->globalPosition().toPoint().x(), me->globalPosition().toPoint().y());
    const bool outer = t_controlKeyPassedOn;
    t_controlKeyPassedOn = false;
    m_wnd->SendMessage(msg, MouseFlags(me), MAKELPARAM(at.x(), at.y()));
    const bool passedOn = t_controlKeyPassedOn;
    t_controlKeyPassedOn = outer;
    return !passedOn;
  }
  bool eventFilter(QObject* o, QEvent* ev) override {
    if (!m_wnd) return false;
    if (QWidget* viewport = ListBoxViewportOf(lxafx::WidgetOf(m_wnd)); viewport && viewport == o)
      return ListBoxMouse(viewport, ev);
    if (lxafx::WidgetOf(m_wnd) != o) return false;
    switch (ev->type()) {
      case QEvent::Close: {
        if (m_inClose) return false;
        ev->ignore();
        m_inClose = true;
        m_wnd->SendMessage(WM_CLOSE);
        m_inClose = false;
        return true;
      }
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(ev);
        UINT msg = WM_MOUSEMOVE;
        const bool right = me->button() == Qt::RightButton;
        if (ev->type() == QEvent::MouseButtonPress) msg = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
        if (ev->type() == QEvent::MouseButtonRelease) msg = right ? WM_RBUTTONUP : WM_LBUTTONUP;
        if (ev->type() == QEvent::MouseButtonDblClick) msg = right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
        POINT p = PointFromEvent(me);
        lxafx::NoteCursorPos(me->globalPosition().toPoint().x(), me->globalPosition().toPoint().y());
        // the window sets its cursor as the mouse moves over it
        if (msg == WM_MOUSEMOVE && AfxFindMessageEntry(m_wnd->GetMessageMap(), WM_SETCURSOR, 0, 0))
          m_wnd->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_wnd->GetSafeHwnd()), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        if (!AfxFindMessageEntry(m_wnd->GetMessageMap(), msg, 0, 0)) return false;
        m_wnd->SendMessage(msg, MouseFlags(me), MAKELPARAM(p.x, p.y));
        return true;
      }
      case QEvent::Leave:
        // the pointer left the window (for windows that ask for it)
        if (AfxFindMessageEntry(m_wnd->GetMessageMap(), WM_MOUSELEAVE, 0, 0))
          m_wnd->SendMessage(WM_MOUSELEAVE);
        return false;
      case QEvent::Resize: {
        // the client area: what the window's own scroll bars leave
        lxafx::LayoutOwnScrollBars(static_cast<QWidget*>(o));
        const QSize s = lxafx::ClientSizeOf(static_cast<QWidget*>(o));
        m_wnd->SendMessage(WM_SIZE, 0, MAKELPARAM(s.width(), s.height()));
        return false;
      }
      case QEvent::DragEnter: {
        auto* de = static_cast<QDragEnterEvent*>(ev);
        if ((m_wnd->GetExStyle() & WS_EX_ACCEPTFILES) && de->mimeData()->hasUrls()) {
          de->acceptProposedAction();
          return true;
        }
        return false;
      }
      case QEvent::Drop: {
        auto* de = static_cast<QDropEvent*>(ev);
        auto* list = new DropList;
        for (const QUrl& u : de->mimeData()->urls())
          if (u.isLocalFile()) list->files.push_back(u.toLocalFile().toStdString());
        de->acceptProposedAction();
        m_wnd->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(list), 0);
        return true;
      }
      case QEvent::FocusOut: {
        if (m_wnd->GetWindowClassName() == "Edit") lxafx::NotifyParent(static_cast<QWidget*>(o), EN_KILLFOCUS);
        // posted: a window that ends itself when it loses the focus goes
        // after the window system has finished with the event
        if (AfxFindMessageEntry(m_wnd->GetMessageMap(), WM_KILLFOCUS, 0, 0)) m_wnd->PostMessage(WM_KILLFOCUS);
        return false;
      }
      case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(ev);
        // without a handler of its own the window's scroll bars take it
        if (!AfxFindMessageEntry(m_wnd->GetMessageMap(), WM_MOUSEWHEEL, 0, 0))
          return lxafx::WheelScrollsOwnBars(m_wnd, we);
        const UINT keys = KeyStateFlags(we->buttons(), we->modifiers());
        const int delta = we->angleDelta().y();
        const QPoint g = we->globalPosition().toPoint();
        m_wnd->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(delta))),
                           MAKELPARAM(g.x(), g.y()));
        return true;
      }
      case QEvent::KeyRelease:
      case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(ev);
        const bool press = ev->type() == QEvent::KeyPress;
        // Key messages with virtual keys go to a window that handles them.
        // (controls keep their own key handling)
        // A control whose class handles key messages itself (a subclassed
        // control) hears them first; what its handler passes on to the
        // default handling reaches the control's widget as usual.
        if (IsControlClass(m_wnd->GetWindowClassName())) {
          const UINT vk = AfxVirtualKeyOf(ke->key());
          const UINT msg = press ? WM_KEYDOWN : WM_KEYUP;
          if (!vk || (ke->modifiers() & Qt::AltModifier) || !AfxFindMessageEntry(m_wnd->GetMessageMap(), msg, 0, 0))
            return false;
          const bool outer = t_controlKeyPassedOn;
          t_controlKeyPassedOn = false;
          UINT keyFlags = (ke->nativeScanCode() & 0xFF);
          if (ke->isAutoRepeat()) keyFlags |= KF_REPEAT;
          if (!press) keyFlags |= KF_REPEAT | KF_UP;
          const UINT repeat = ke->count() > 0 ? static_cast<UINT>(ke->count()) : 1u;
          const bool fromWidget = t_keyFromWidget;
          t_keyFromWidget = true;
          m_wnd->SendMessage(msg, vk, static_cast<LPARAM>((repeat & 0xFFFF) | (static_cast<DWORD>(keyFlags) << 16)));
          t_keyFromWidget = fromWidget;
          const bool passedOn = t_controlKeyPassedOn;
          t_controlKeyPassedOn = outer;
          return !passedOn;
        }
        if (UINT vk = AfxVirtualKeyOf(ke->key())) {
          const bool alt = (ke->modifiers() & Qt::AltModifier) || ke->key() == Qt::Key_Alt;
          const UINT msg = press ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
          if (AfxFindMessageEntry(m_wnd->GetMessageMap(), msg, 0, 0)) {
            // the window system reports a held key as releases and presses:
            // only the presses count, as repeats
            if (!press && ke->isAutoRepeat()) return true;
            UINT keyFlags = (ke->nativeScanCode() & 0xFF);
            if (alt) keyFlags |= KF_ALTDOWN;
            if (press && ke->isAutoRepeat()) keyFlags |= KF_REPEAT;
            if (!press) keyFlags |= KF_REPEAT | KF_UP;
            const UINT repeat = ke->count() > 0 ? static_cast<UINT>(ke->count()) : 1u;
            m_wnd->SendMessage(msg, vk, static_cast<LPARAM>((repeat & 0xFFFF) | (static_cast<DWORD>(keyFlags) << 16)));
            return true;
          }
        }
        if (!press) return false;
        // Enter and Esc reach a window that handles characters itself
        // before the dialog sees them.
        UINT ch = (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) ? VK_RETURN
                  : ke->key() == Qt::Key_Escape                                ? VK_ESCAPE
                                                                               : 0;
        if (!ch || !AfxFindMessageEntry(m_wnd->GetMessageMap(), WM_CHAR, 0, 0)) return false;
        m_wnd->PostMessage(WM_CHAR, ch, 1);
        return true;
      }
      case QEvent::WhatsThis: {
        // context help mode: the window under the click names its topic
        if (!AfxFindMessageEntry(m_wnd->GetMessageMap(), WM_HELPHITTEST, 0, 0)) return false;
        const QPoint at = static_cast<QHelpEvent*>(ev)->pos();
        const LRESULT context = m_wnd->SendMessage(WM_HELPHITTEST, 0, MAKELPARAM(at.x(), at.y()));
        if (!context) return false;
        // the mode ends with the topic, as when a text is shown
        QWhatsThis::leaveWhatsThisMode();
        if (CWinApp* app = AfxGetApp()) app->WinHelp(static_cast<DWORD_PTR>(context), kAfxHelpContext);
        ev->accept();
        return true;
      }
      case QEvent::FocusIn:
        if (m_wnd->GetWindowClassName() == "Edit") lxafx::NotifyParent(static_cast<QWidget*>(o), EN_SETFOCUS);
        return false;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        // top-level windows hear their activation changes, posted like the
        // loss of focus so that a popup may end itself on the notice
        if (static_cast<QWidget*>(o)->isWindow())
          m_wnd->PostMessage(WM_ACTIVATE, ev->type() == QEvent::WindowActivate ? WA_ACTIVE : WA_INACTIVE, 0);
        return false;
      default:
        return false;
    }
  }
  CWnd* m_wnd;
  bool m_inClose = false;
};

AfxMessageBoxHook g_msgBoxHook = nullptr;
AfxStringLoader g_stringLoader = nullptr;
LRESULT CallLibraryWndProc(CWnd* w, UINT m, WPARAM wp, LPARAM lp) { return AfxCallWndProc(w, m, wp, lp); }
}  // namespace

// ---------------------------------------------------------------------------
namespace lxafx {
// A static's text keeps its '&' marks; the label shows them as the system
// does (the marked letter, "&&" as one '&').
void SetLabelText(QLabel* l, const QString& s) {
  l->setProperty("lxtext", s);
  QString shown;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] == '&') shown += '&';
      else shown += s[i];
      continue;
    }
    shown += s[i];
  }
  l->setText(shown);
}
CWnd* WndOf(const QObject* o, bool searchParents) {
  while (o) {
    QVariant v = o->property("lxwnd");
    if (v.isValid()) {
      auto* w = reinterpret_cast<CWnd*>(v.value<quintptr>());
      if (w && LiveWindows().count(w)) return w;
    }
    if (!searchParents) return nullptr;
    o = o->parent();
  }
  return nullptr;
}
QWidget* WidgetOf(const CWnd* w) { return w && w->m_pImpl ? w->m_pImpl->widget.data() : nullptr; }

void NotifyParent(QWidget* control, UINT code) {
  CWnd* child = WndOf(control);
  if (!child) return;
  CWnd* parent = child->GetParent();
  if (!parent) return;
  parent->SendMessage(WM_COMMAND, MAKEWPARAM(child->GetDlgCtrlID(), code),
                      reinterpret_cast<LPARAM>(child->GetSafeHwnd()));
}

LRESULT NotifyParentHdr(QWidget* control, NMHDR* hdr) {
  CWnd* child = WndOf(control);
  if (!child) return 0;
  hdr->hwndFrom = child->GetSafeHwnd();
  hdr->idFrom = static_cast<UINT_PTR>(child->GetDlgCtrlID());
  CWnd* parent = child->GetParent();
  if (parent) return parent->SendMessage(WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
  return 0;
}
}  // namespace lxafx

// ---------------------------------------------------------------------------
CWnd::CWnd() : m_pImpl(new CWndImpl) {}

CWnd::~CWnd() {
  if (g_capture == this) g_capture = nullptr;
  if (m_pImpl->widget) {
    QWidget* w = m_pImpl->widget;
    w->setProperty("lxwnd", QVariant());
    if (m_pImpl->filter) RemoveWndFilter(w, m_pImpl->filter);
    if (m_pImpl->owned) delete w;
  }
  delete m_pImpl->filter;
  LiveWindows().erase(this);
  delete m_pImpl;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  auto* w = reinterpret_cast<CWnd*>(hWnd);
  if (!w || !LiveWindows().count(w) || !w->m_hWnd) return nullptr;
  return w;
}

void* CWnd::GetWidget() const { return m_pImpl->widget.data(); }

void CWnd::AttachWidget(void* widget, const char* className, DWORD style, int nID, bool bOwned) {
  auto* w = static_cast<QWidget*>(widget);
  m_pImpl->widget = w;
  m_pImpl->className = className ? className : "";
  m_pImpl->style = style;
  m_pImpl->id = nID;
  m_pImpl->owned = bOwned;
  m_hWnd = reinterpret_cast<HWND>(this);
  LiveWindows().insert(this);
  w->setProperty("lxwnd", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
  if (!m_pImpl->filter) m_pImpl->filter = new WndFilter(this);
  w->installEventFilter(m_pImpl->filter);
  if (QWidget* viewport = ListBoxViewportOf(w)) viewport->installEventFilter(m_pImpl->filter);
  // a plain window that handles keys itself takes the focus when clicked
  if (w->focusPolicy() == Qt::NoFocus && AfxFindMessageEntry(GetMessageMap(), WM_KEYDOWN, 0, 0))
    w->setFocusPolicy(Qt::StrongFocus);
  // and one that follows the mouse hears of moves without a button too
  if (AfxFindMessageEntry(GetMessageMap(), WM_MOUSEMOVE, 0, 0) || AfxFindMessageEntry(GetMessageMap(), WM_SETCURSOR, 0, 0))
    w->setMouseTracking(true);
  AfxEnsureInputTracking();
  QObject::connect(w, &QObject::destroyed, m_pImpl->filter, [this, w]() {
    if (!LiveWindows().count(this) || (m_pImpl->widget && m_pImpl->widget.data() != w)) return;
    m_pImpl->widget = nullptr;
    // the widget went with its parent
    m_hWnd = nullptr;
    LiveWindows().erase(this);
    if (m_bTemporary) {
      delete this;
      return;
    }
    PostNcDestroy();
    (void)w;
  });
  if (style & WS_DISABLED) w->setEnabled(false);
  PreSubclassWindow();
}

BOOL CWnd::Create(const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID) {
  return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, const char* lpszClassName, const char* lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (m_hWnd) return FALSE;
  QWidget* parent = (dwStyle & WS_CHILD) ? lxafx::WidgetOf(pParentWnd) : nullptr;
  if ((dwStyle & WS_CHILD) && !parent) return FALSE;
  CString cls = lpszClassName ? lpszClassName : "";
  QWidget* w = lxafx::MakeControlWidget(cls, dwStyle, lpszWindowName, parent);
  if (!parent && pParentWnd && lxafx::WidgetOf(pParentWnd)) {
    // an owned top-level window stays above its owner
    w->setParent(lxafx::WidgetOf(pParentWnd), Qt::Window);
  }
  if (rect.right > rect.left || rect.bottom > rect.top)
    w->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  AttachWidget(w, cls, dwStyle, static_cast<int>(nID), true);
  if (parent) lxafx::TakeLayoutPlace(w, static_cast<int>(nID));
  m_pImpl->exStyle = dwExStyle;
  if (dwExStyle & WS_EX_ACCEPTFILES) w->setAcceptDrops(true);
  lxafx::ConnectControlSignals(w, cls, dwStyle);
  if (!(dwStyle & WS_CHILD) || lpszWindowName) w->setWindowTitle(Q(lpszWindowName));
  if (SendMessage(WM_CREATE) == static_cast<LRESULT>(-1)) {
    DestroyWindow();
    return FALSE;
  }
  if (dwStyle & WS_VISIBLE) w->show();
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  lxafx::ClipboardOwnerDestroying(this);
  SendMessage(WM_DESTROY);
  for (auto& t : m_pImpl->timers) delete t.second;
  m_pImpl->timers.clear();
  QWidget* w = m_pImpl->widget;
  m_pImpl->widget = nullptr;
  m_hWnd = nullptr;
  LiveWindows().erase(this);
  if (g_capture == this) g_capture = nullptr;
  if (w) {
    w->setProperty("lxwnd", QVariant());
    if (m_pImpl->filter) RemoveWndFilter(w, m_pImpl->filter);
    if (m_pImpl->owned) {
      if (!w->isWindow()) lxafx::KeepLayoutPlace(w, m_pImpl->id);
      w->hide();
      delete w;
    }
  }
  // the main window gone ends the message loop
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
    app->m_pMainWnd = nullptr;
    PostQuitMessage(0);
  }
  if (m_bTemporary) {
    delete this;
    return TRUE;
  }
  PostNcDestroy();
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  CWnd* item = pParent ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr;
  if (!item) return FALSE;
  return SubclassWindow(item->GetSafeHwnd());
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  CWnd* other = FromHandle(hWnd);
  if (!other || other == this || m_hWnd) return FALSE;
  QWidget* w = other->m_pImpl->widget;
  CString cls = other->m_pImpl->className;
  DWORD style = other->m_pImpl->style, ex = other->m_pImpl->exStyle;
  int id = other->m_pImpl->id;
  bool owned = other->m_pImpl->owned;
  // The old object lets go of the widget.
  other->m_pImpl->widget = nullptr;
  if (other->m_pImpl->filter) RemoveWndFilter(w, other->m_pImpl->filter);
  other->m_hWnd = nullptr;
  LiveWindows().erase(other);
  if (other->m_bTemporary) delete other;
  AttachWidget(w, cls, style, id, owned);
  m_pImpl->exStyle = ex;
  return TRUE;
}

HWND CWnd::UnsubclassWindow() {
  HWND h = m_hWnd;
  QWidget* w = m_pImpl->widget;
  if (!w) return nullptr;
  CString cls = m_pImpl->className;
  DWORD style = m_pImpl->style;
  int id = m_pImpl->id;
  m_pImpl->widget = nullptr;
  if (m_pImpl->filter) RemoveWndFilter(w, m_pImpl->filter);
  m_hWnd = nullptr;
  LiveWindows().erase(this);
  CWnd* temp = lxafx::NewControlObject(cls);
  temp->m_bTemporary = true;
  temp->AttachWidget(w, cls, style, id, true);
  (void)h;
  return temp->m_hWnd;
}

int CWnd::GetDlgCtrlID() const { return m_pImpl->id; }
int CWnd::SetDlgCtrlID(int nID) {
  int old = m_pImpl->id;
  m_pImpl->id = nID;
  return old;
}

CWnd* CWnd::GetDlgItem(int nID) const {
  QWidget* w = m_pImpl->widget;
  if (!w) return nullptr;
  const auto children = w->findChildren<QWidget*>();
  for (QWidget* c : children) {
    CWnd* cw = lxafx::WndOf(c);
    if (cw && cw != this && cw->m_pImpl->id == nID && cw->GetParent() == this) return cw;
  }
  return nullptr;
}

CWnd* CWnd::GetParent() const {
  QWidget* w = m_pImpl->widget;
  if (!w || !w->parentWidget()) return nullptr;
  return lxafx::WndOf(w->parentWidget(), true);
}

CWnd* CWnd::GetTopLevelParent() const {
  QWidget* w = m_pImpl->widget;
  if (!w) return nullptr;
  return lxafx::WndOf(w->window(), true);
}

int CWnd::GetChildCount() const {
  int n = 0;
  for (int i = 0; GetChild(i); ++i) ++n;
  return n;
}

CWnd* CWnd::GetChild(int index) const {
  QWidget* w = m_pImpl->widget;
  if (!w) return nullptr;
  int i = 0;
  for (QWidget* c : w->findChildren<QWidget*>()) {
    CWnd* cw = lxafx::WndOf(c);
    if (!cw || cw == this || cw->GetParent() != this) continue;
    if (i++ == index) return cw;
  }
  return nullptr;
}

CString CWnd::GetWindowClassName() const { return m_pImpl->className; }

int GetClassNameA(HWND hWnd, char* lpClassName, int nMaxCount) {
  CWnd* w = CWnd::FromHandle(hWnd);
  if (!w || nMaxCount <= 0) return 0;
  CString cls = w->GetWindowClassName();
  std::snprintf(lpClassName, static_cast<size_t>(nMaxCount), "%s", static_cast<const char*>(cls));
  return static_cast<int>(std::strlen(lpClassName));
}

// ---------------------------------------------------------------------------
// Text
void CWnd::SetWindowText(const char* s) { SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s ? s : "")); }

void CWnd::GetWindowText(CString& r) const {
  int n = GetWindowTextLength();
  std::string buf(static_cast<size_t>(n) + 1, '\0');
  const_cast<CWnd*>(this)->SendMessage(WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(buf.data()));
  r = buf.c_str();
}

int CWnd::GetWindowText(char* buf, int nMax) const {
  if (!buf || nMax <= 0) return 0;
  return static_cast<int>(
      const_cast<CWnd*>(this)->SendMessage(WM_GETTEXT, static_cast<WPARAM>(nMax), reinterpret_cast<LPARAM>(buf)));
}

int CWnd::GetWindowTextLength() const {
  return static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXTLENGTH));
}

namespace {
QString WidgetText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->property("lxtext").isValid() ? l->property("lxtext").toString() : l->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  return w->windowTitle();
}
void SetWidgetText(QWidget* w, const QString& s) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(s);
    e->setCursorPosition(0);
  } else if (auto* e2 = qobject_cast<QPlainTextEdit*>(w)) {
    e2->setPlainText(s);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(s);
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    g->setTitle(s);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    lxafx::SetLabelText(l, s);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    if (c->isEditable()) c->setEditText(s);
  } else {
    w->setWindowTitle(s);
  }
}
}  // namespace

void CWnd::SetDlgItemText(int nID, const char* s) {
  if (CWnd* w = GetDlgItem(nID)) w->SetWindowText(s);
}
int CWnd::GetDlgItemText(int nID, CString& r) const {
  r.Empty();
  if (CWnd* w = GetDlgItem(nID)) w->GetWindowText(r);
  return r.GetLength();
}
int CWnd::GetDlgItemText(int nID, char* s, int n) const {
  if (CWnd* w = GetDlgItem(nID)) return w->GetWindowText(s, n);
  if (s && n > 0) *s = 0;
  return 0;
}

void CWnd::SetDlgItemInt(int nID, UINT v, BOOL bSigned) {
  char buf[32];
  if (bSigned)
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v));
  else
    std::snprintf(buf, sizeof buf, "%u", v);
  SetDlgItemText(nID, buf);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
  CString s;
  GetDlgItemText(nID, s);
  std::string t = s.str();
  size_t a = t.find_first_not_of(" \t");
  if (lpTrans) *lpTrans = FALSE;
  if (a == std::string::npos) return 0;
  char* end = nullptr;
  errno = 0;
  long long v = bSigned ? std::strtoll(t.c_str() + a, &end, 10) : static_cast<long long>(std::strtoull(t.c_str() + a, &end, 10));
  if (end == t.c_str() + a || errno) return 0;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end) return 0;
  if (bSigned ? (v < INT32_MIN || v > INT32_MAX) : (t[a] == '-' || v > UINT32_MAX)) return 0;
  if (lpTrans) *lpTrans = TRUE;
  return static_cast<UINT>(v);
}

void CWnd::CheckDlgButton(int nID, UINT nCheck) {
  CWnd* w = GetDlgItem(nID);
  if (!w) return;
  if (auto* cb = qobject_cast<QCheckBox*>(lxafx::WidgetOf(w))) {
    cb->setCheckState(nCheck == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                  : (nCheck ? Qt::Checked : Qt::Unchecked));
  } else if (auto* b = qobject_cast<QAbstractButton*>(lxafx::WidgetOf(w))) {
    bool excl = b->autoExclusive();
    b->setAutoExclusive(false);
    b->setChecked(nCheck != 0);
    b->setAutoExclusive(excl);
  }
}

UINT CWnd::IsDlgButtonChecked(int nID) const {
  CWnd* w = GetDlgItem(nID);
  if (!w) return 0;
  if (auto* cb = qobject_cast<QCheckBox*>(lxafx::WidgetOf(w)))
    return cb->checkState() == Qt::PartiallyChecked ? BST_INDETERMINATE : (cb->isChecked() ? 1u : 0u);
  if (auto* b = qobject_cast<QAbstractButton*>(lxafx::WidgetOf(w))) return b->isChecked() ? 1u : 0u;
  return 0;
}

void CWnd::CheckRadioButton(int first, int last, int check) {
  for (int id = first; id <= last; ++id) CheckDlgButton(id, id == check ? 1u : 0u);
}

int CWnd::GetCheckedRadioButton(int first, int last) {
  for (int id = first; id <= last; ++id)
    if (IsDlgButtonChecked(id)) return id;
  return 0;
}

// ---------------------------------------------------------------------------
// State
BOOL CWnd::EnableWindow(BOOL bEnable) {
  QWidget* w = m_pImpl->widget;
  if (!w) return FALSE;
  BOOL wasDisabled = !w->isEnabled();
  w->setEnabled(bEnable != 0);
  if (bEnable)
    m_pImpl->style &= ~static_cast<DWORD>(WS_DISABLED);
  else
    m_pImpl->style |= WS_DISABLED;
  SendMessage(WM_ENABLE, bEnable ? 1 : 0);
  return wasDisabled;
}
BOOL CWnd::IsWindowEnabled() const { return m_pImpl->widget && m_pImpl->widget->isEnabled(); }

BOOL CWnd::ShowWindow(int nCmdShow) {
  QWidget* w = m_pImpl->widget;
  if (!w) return FALSE;
  BOOL was = w->isVisible();
  switch (nCmdShow) {
    case SW_HIDE: w->hide(); break;
    case SW_SHOWMAXIMIZED: w->showMaximized(); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: w->showMinimized(); break;
    case SW_RESTORE:
    case SW_SHOWNORMAL: w->showNormal(); break;
    default: w->show(); break;
  }
  if (nCmdShow == SW_HIDE)
    m_pImpl->style &= ~static_cast<DWORD>(WS_VISIBLE);
  else
    m_pImpl->style |= WS_VISIBLE;
  return was;
}

// Visible: shown itself and all its parents; a window whose top-level
// parent is hidden is not visible (as the system's rule).
BOOL CWnd::IsWindowVisible() const {
  QWidget* w = m_pImpl->widget;
  if (!w) return FALSE;
  return w->isVisible() || (!w->isHidden() && (m_pImpl->style & WS_VISIBLE) && w->window()->isVisible());
}

CWnd* CWnd::SetFocus() {
  CWnd* old = GetFocus();
  if (QWidget* w = m_pImpl->widget) {
    w->setFocus(Qt::OtherFocusReason);
    if (QWidget* top = w->window()) top->setProperty("lxfocus", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(this)));
  }
  return old;
}

// The focus: the window system's focus widget; off screen (no active window)
// the window last given the focus within the active or most recent dialog.
CWnd* CWnd::GetFocus() {
  // An edit box that a window made itself (not a control of ours, not the
  // edit field of one) is still the window with the focus, of the class
  // "Edit", as the system has it: it gets a window object of its own for
  // as long as it lives.
  const auto editOf = [](QWidget* f) -> CWnd* {
    if (CWnd* own = lxafx::WndOf(f, false)) return own;  // made already
    CWnd* owner = lxafx::WndOf(f, true);
    const bool edit = qobject_cast<QLineEdit*>(f) || qobject_cast<QPlainTextEdit*>(f);
    if (!edit || !owner || lxafx::WidgetOf(owner) == f || IsControlClass(owner->GetWindowClassName())) return nullptr;
    bool readOnly = false;
    if (auto* e = qobject_cast<QLineEdit*>(f)) readOnly = e->isReadOnly();
    if (auto* pe = qobject_cast<QPlainTextEdit*>(f)) readOnly = pe->isReadOnly();
    CWnd* temp = lxafx::NewControlObject("Edit");
    temp->m_bTemporary = true;
    temp->AttachWidget(f, "Edit", WS_CHILD | WS_VISIBLE | (readOnly ? ES_READONLY : 0), 0, false);
    return temp;
  };
  if (QWidget* f = QApplication::focusWidget()) {
    if (CWnd* edit = editOf(f)) return edit;
    return lxafx::WndOf(f, true);
  }
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    QVariant v = top->property("lxfocus");
    if (!v.isValid()) continue;
    auto* w = reinterpret_cast<CWnd*>(v.value<quintptr>());
    if (LiveWindows().count(w) && w->m_hWnd) {
      if (QWidget* fw = lxafx::WidgetOf(w); fw && fw->window() == top) {
        // the window's own edit box that took the focus inside it
        QWidget* inner = top->focusWidget();
        if (inner && inner != fw && fw->isAncestorOf(inner))
          if (CWnd* edit = editOf(inner)) return edit;
        return w;
      }
    }
  }
  return nullptr;
}
HWND GetFocus() { return CWnd::GetFocus() ? CWnd::GetFocus()->GetSafeHwnd() : nullptr; }
HWND SetFocus(HWND h) {
  CWnd* w = CWnd::FromHandle(h);
  CWnd* old = w ? w->SetFocus() : nullptr;
  return old ? old->GetSafeHwnd() : nullptr;
}

CWnd* CWnd::GetActiveWindow() {
  if (QWidget* a = QApplication::activeWindow()) return lxafx::WndOf(a, true);
  if (QWidget* m = QApplication::activeModalWidget()) return lxafx::WndOf(m, true);
  return nullptr;
}

DWORD CWnd::GetStyle() const {
  DWORD s = m_pImpl->style;
  if (QWidget* w = m_pImpl->widget) {
    if (w->isHidden()) s &= ~static_cast<DWORD>(WS_VISIBLE); else if (m_pImpl->style & WS_CHILD || w->isVisible()) s |= WS_VISIBLE;
    if (!w->isEnabled()) s |= WS_DISABLED; else s &= ~static_cast<DWORD>(WS_DISABLED);
  }
  return s;
}
DWORD CWnd::GetExStyle() const { return m_pImpl->exStyle; }
BOOL CWnd::ModifyStyle(DWORD rem, DWORD add, UINT) {
  DWORD old = m_pImpl->style;
  m_pImpl->style = (old & ~rem) | add;
  return old != m_pImpl->style;
}
BOOL CWnd::ModifyStyleEx(DWORD rem, DWORD add, UINT) {
  DWORD old = m_pImpl->exStyle;
  m_pImpl->exStyle = (old & ~rem) | add;
  if (QWidget* w = m_pImpl->widget) w->setAcceptDrops((m_pImpl->exStyle & WS_EX_ACCEPTFILES) != 0);
  return old != m_pImpl->exStyle;
}

// ---------------------------------------------------------------------------
// Geometry
void CWnd::GetWindowRect(RECT* r) const {
  QWidget* w = m_pImpl->widget;
  if (!w || !r) return;
  // A top-level window's rectangle is that of its widget without the window
  // system's decorations (which differ between platforms), so that a
  // rectangle read and moved to stays the same.
  QRect g = w->geometry();
  QPoint tl = w->isWindow() ? g.topLeft() : w->parentWidget()->mapToGlobal(g.topLeft());
  *r = RECT{tl.x(), tl.y(), tl.x() + g.width(), tl.y() + g.height()};
}
void CWnd::GetClientRect(RECT* r) const {
  QWidget* w = m_pImpl->widget;
  if (!w || !r) return;
  const QSize client = lxafx::ClientSizeOf(w);
  *r = RECT{0, 0, client.width(), client.height()};
}
void CWnd::MoveWindow(int x, int y, int cx, int cy, BOOL) {
  if (QWidget* w = m_pImpl->widget) {
    if (w->isWindow()) {
      w->setGeometry(x, y, cx, cy);
    } else {
      w->setGeometry(x, y, cx, cy);
    }
  }
}
void CWnd::MoveWindow(const RECT* r, BOOL b) { MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, b); }
BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT f) {
  QWidget* w = m_pImpl->widget;
  if (!w) return FALSE;
  QRect g = w->geometry();
  if (!(f & SWP_NOMOVE)) g.moveTo(x, y);
  if (!(f & SWP_NOSIZE)) g.setSize(QSize(cx, cy));
  w->setGeometry(g);
  if (f & SWP_SHOWWINDOW) ShowWindow(SW_SHOW);
  if (f & SWP_HIDEWINDOW) ShowWindow(SW_HIDE);
  return TRUE;
}
BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* wp) const {
  QWidget* w = m_pImpl->widget;
  if (!w || !wp) return FALSE;
  const Qt::WindowStates state = w->windowState();
  wp->length = sizeof(WINDOWPLACEMENT);
  wp->flags = 0;
  if (state & Qt::WindowMinimized) {
    wp->showCmd = SW_SHOWMINIMIZED;
    if (state & Qt::WindowMaximized) wp->flags |= WPF_RESTORETOMAXIMIZED;
  } else if (state & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
    wp->showCmd = SW_SHOWMAXIMIZED;
  } else {
    wp->showCmd = SW_SHOWNORMAL;
  }
  wp->ptMinPosition = POINT{-1, -1};
  wp->ptMaxPosition = POINT{-1, -1};
  // a window out of the normal state keeps its restored geometry apart
  QRect g = w->geometry();
  if ((state & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) && w->normalGeometry().isValid())
    g = w->normalGeometry();
  QPoint tl = w->isWindow() ? g.topLeft() : w->parentWidget()->mapToGlobal(g.topLeft());
  wp->rcNormalPosition = RECT{tl.x(), tl.y(), tl.x() + g.width(), tl.y() + g.height()};
  return TRUE;
}
BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* wp) {
  QWidget* w = m_pImpl->widget;
  if (!w || !wp) return FALSE;
  // back to the normal state first, so that the rectangle given becomes the
  // one the window is restored to
  const bool shown = w->isVisible();
  if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
    if (shown)
      w->showNormal();
    else
      w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
  }
  const RECT& r = wp->rcNormalPosition;
  MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top);
  switch (wp->showCmd) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
      if (wp->flags & WPF_RESTORETOMAXIMIZED) w->setWindowState(w->windowState() | Qt::WindowMaximized);
      ShowWindow(SW_SHOWMINIMIZED);
      break;
    case SW_HIDE: ShowWindow(SW_HIDE); break;
    default: ShowWindow(int(wp->showCmd)); break;
  }
  return TRUE;
}
void CWnd::ScreenToClient(POINT* p) const {
  if (QWidget* w = m_pImpl->widget) {
    QPoint q = w->mapFromGlobal(QPoint(p->x, p->y));
    *p = POINT{q.x(), q.y()};
  }
}
void CWnd::ClientToScreen(POINT* p) const {
  if (QWidget* w = m_pImpl->widget) {
    QPoint q = w->mapToGlobal(QPoint(p->x, p->y));
    *p = POINT{q.x(), q.y()};
  }
}
void CWnd::ScreenToClient(RECT* r) const {
  POINT a{r->left, r->top}, b{r->right, r->bottom};
  ScreenToClient(&a);
  ScreenToClient(&b);
  *r = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::ClientToScreen(RECT* r) const {
  POINT a{r->left, r->top}, b{r->right, r->bottom};
  ClientToScreen(&a);
  ClientToScreen(&b);
  *r = RECT{a.x, a.y, b.x, b.y};
}
void CWnd::CenterWindow(CWnd* pAlternateOwner) {
  QWidget* w = m_pImpl->widget;
  if (!w) return;
  QRect area;
  CWnd* owner = pAlternateOwner ? pAlternateOwner : GetParent();
  if (owner && lxafx::WidgetOf(owner)) {
    QWidget* o = lxafx::WidgetOf(owner);
    area = QRect(o->mapToGlobal(QPoint(0, 0)), o->size());
  } else if (QScreen* s = QGuiApplication::primaryScreen()) {
    area = s->availableGeometry();
  }
  w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}
void CWnd::Invalidate(BOOL) {
  if (QWidget* w = m_pImpl->widget) w->update();
}
namespace {
int g_afxPaintDepth = 0;  // paints being handled
}  // namespace
AfxPaintScope::AfxPaintScope() { ++g_afxPaintDepth; }
AfxPaintScope::~AfxPaintScope() { --g_afxPaintDepth; }
bool AfxIsPainting() { return g_afxPaintDepth > 0; }

namespace {
// Paints the area of the child window w on screen now, as the whole window
// would paint it (its parents' backgrounds under it, the windows over it),
// and leaves every other waiting area of the top-level window top for the
// next turn of the loop; what waits in w itself stays waiting too, so the
// next paint draws it again from the same state. False when the window is
// not on screen in a form that can be painted so.
bool PaintChildAreaNow(QWidget* w, QWidget* top) {
  if (!w->isVisible() || !top->isVisible()) return false;
  QWindow* handle = top->windowHandle();
  QBackingStore* store = top->backingStore();
  if (!handle || !handle->isExposed() || !store || store->size() != top->size() || !store->paintDevice() ||
      store->paintDevice()->paintingActive())
    return false;
  const QRegion area = w->visibleRegion().translated(w->mapTo(top, QPoint(0, 0))) & QRegion(top->rect());
  if (area.isEmpty()) return true;
  store->beginPaint(area);
  {
    QPainter painter(store->paintDevice());
    top->render(&painter, area.boundingRect().topLeft(), area,
                QWidget::DrawWindowBackground | QWidget::DrawChildren);
  }
  store->endPaint();
  store->flush(area, handle);
  return true;
}
}  // namespace

// Paints at once what waits to be painted in the window. A top-level
// window paints every area it keeps waiting (the areas asked for by update
// since its last paint) and nothing else, so a window with nothing to paint
// is not painted again. A child window paints its own area alone, as the
// window system it stands in for does: the rest of the top-level window is
// painted at the next turn of the loop, once for all that changed in the
// meantime, and not half-made in the middle of a command.
void CWnd::UpdateWindow() {
  QWidget* w = m_pImpl->widget;
  if (!w) return;
  QWidget* top = w->window();
  if (!top) return;
  if (w != top && !AfxIsPainting() && PaintChildAreaNow(w, top)) return;
  QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
}

// ---------------------------------------------------------------------------
// Messages
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_hWnd) return 0;
  g_msgStack.push_back({message, wParam, lParam});
  LRESULT r = 0;
  try {
    r = g_wndProc(this, message, wParam, lParam);
  } catch (...) {
    g_msgStack.pop_back();
    throw;
  }
  g_msgStack.pop_back();
  return r;
}

LRESULT AfxCallWndProc(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!pWnd) return 0;
  try {
    return pWnd->WindowProc(message, wParam, lParam);
  } catch (CException* e) {
    MSG msg{};
    msg.hwnd = pWnd->GetSafeHwnd();
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    CWinApp* app = AfxGetApp();
    LRESULT r = app ? app->ProcessWndProcException(e, &msg)
                    : (message == WM_CREATE ? -1 : message == WM_COMMAND ? 1 : 0);
    e->Delete();
    return r;
  }
}

AfxWndProcFn AfxSetWndProc(AfxWndProcFn proc) {
  AfxWndProcFn old = g_wndProc;
  g_wndProc = proc ? proc : &AfxCallWndProc;
  return old;
}

AfxWndProcFn AfxGetWndProc() { return g_wndProc; }

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* w = m_pImpl->widget;
  if (!w) return FALSE;
  QPointer<QWidget> guard(w);
  QMetaObject::invokeMethod(
      w,
      [guard, message, wParam, lParam]() {
        if (!guard) return;
        if (CWnd* target = lxafx::WndOf(guard)) target->SendMessage(message, wParam, lParam);
      },
      Qt::QueuedConnection);
  return TRUE;
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* w = GetDlgItem(nID);
  return w ? w->SendMessage(message, wParam, lParam) : 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  if (!OnWndMsg(message, wParam, lParam, &r)) r = DefWindowProc(message, wParam, lParam);
  return r;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT r = 0;
  if (message == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      if (pResult) *pResult = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (message == WM_NOTIFY) {
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr && OnNotify(wParam, lParam, &r)) {
      if (pResult) *pResult = r;
      return TRUE;
    }
    return FALSE;
  }
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), message, 0, 0);
  if (!e) return FALSE;
  r = CallHandler(e, 0, wParam, lParam, nullptr);
  if (pResult) *pResult = r;
  return TRUE;
}

namespace {
// The edit messages on an edit widget (line or multi-line); 0 for others.
LRESULT EditMessage(QWidget* w, UINT message) {
  auto* e = qobject_cast<QLineEdit*>(w);
  auto* pe = qobject_cast<QPlainTextEdit*>(w);
  if (!e && !pe) return 0;
  switch (message) {
    case EM_CANUNDO: return e ? e->isUndoAvailable() : pe->document()->isUndoAvailable();
    case WM_UNDO:
      if (e) e->undo(); else pe->undo();
      return TRUE;
    case WM_CUT:
      if (e) e->cut(); else pe->cut();
      return 0;
    case WM_COPY:
      if (e) e->copy(); else pe->copy();
      return 0;
    case WM_PASTE:
      if (e) e->paste(); else pe->paste();
      return 0;
    case WM_CLEAR:
      if (e && e->hasSelectedText() && !e->isReadOnly()) e->del();
      if (pe && !pe->isReadOnly()) pe->textCursor().removeSelectedText();
      return 0;
    default: return 0;
  }
}
}  // namespace

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  QWidget* w = m_pImpl->widget;
  switch (message) {
    case WM_SETTEXT:
      if (w) SetWidgetText(w, Q(reinterpret_cast<const char*>(lParam)));
      return TRUE;
    case WM_GETTEXTLENGTH:
      return w ? static_cast<LRESULT>(WidgetText(w).toUtf8().size()) : 0;
    case WM_GETTEXT: {
      auto* buf = reinterpret_cast<char*>(lParam);
      if (!w || !buf || wParam == 0) return 0;
      QByteArray t = WidgetText(w).toUtf8();
      size_t n = std::min<size_t>(static_cast<size_t>(t.size()), wParam - 1);
      std::memcpy(buf, t.constData(), n);
      buf[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_UNDO:
    case EM_CANUNDO:
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_CLEAR:
      return EditMessage(w, message);
    case WM_KEYDOWN:
      // a Delete key sent to an edit window deletes as the key would
      if (!t_keyFromWidget && wParam == VK_DELETE) {
        if (auto* e = qobject_cast<QLineEdit*>(w)) e->del();
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
          QTextCursor cursor = pe->textCursor();
          cursor.deleteChar();
          pe->setTextCursor(cursor);
        }
      }
      t_controlKeyPassedOn = true;
      return 0;
    case WM_KEYUP:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      // a control's own widget takes the key or the list box's click (see
      // the window filter)
      t_controlKeyPassedOn = true;
      return 0;
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(WM_CLOSE);
      return 0;
    case WM_DROPFILES: {
      // Files dropped on the main window are opened as documents, one after
      // the other, as the shell's open would open them.
      auto hDrop = reinterpret_cast<HDROP>(wParam);
      CWinApp* app = AfxGetApp();
      if (app && app->m_pMainWnd == this && hDrop) {
        std::vector<std::string> files = static_cast<DropList*>(hDrop)->files;
        DragFinish(hDrop);
        // a handler that calls Default() while a document opens must not
        // see the freed handle
        for (CurrentMsg& m : g_msgStack)
          if (m.message == WM_DROPFILES && m.wParam == wParam) m.wParam = 0;
        for (const std::string& f : files) app->OpenDocumentFile(f.c_str());
        return 0;
      }
      DragFinish(hDrop);
      return 0;
    }
    default:
      return 0;
  }
}

LRESULT CWnd::Default() {
  if (g_msgStack.empty()) return 0;
  CurrentMsg m = g_msgStack.back();
  return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT nID = LOWORD(wParam);
  int nCode = HIWORD(wParam);
  if (lParam) {
    // A control's notification: reflected to the control first.
    if (CWnd* ctl = FromHandle(reinterpret_cast<HWND>(lParam))) {
      LRESULT r = 0;
      if (ctl != this && ctl->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
  } else if (nCode == 1) {
    // an accelerator: a command that is disabled now is not carried out
    // (menu items and bar buttons of disabled commands cannot be pressed)
    if (nID == 0) return FALSE;
    CCmdUI state;
    state.m_nID = nID;
    OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
    if (state.m_bEnableChanged && !state.m_bEnabled) return TRUE;
  }
  if (!lParam) nCode = CN_COMMAND;
  return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // reflected to the control that sent it first (ON_NOTIFY_REFLECT)
  if (CWnd* from = FromHandle(hdr->hwndFrom); from && from != this && from->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult))
    return TRUE;
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom));
  if (!e) return FALSE;
  CallHandler(e, static_cast<UINT>(hdr->idFrom), 0, lParam, pResult);
  return TRUE;
}

// Reflected notifications: the control's own map (ON_NOTIFY_REFLECT).
BOOL CWnd::OnChildNotify(UINT message, WPARAM, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_NOTIFY) return FALSE;
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_NOTIFY + 0xBC00, hdr->code, 0);
  if (!e) return FALSE;
  CallHandler(e, 0, 0, lParam, pResult);
  return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::OnHelp() {}

// ---------------------------------------------------------------------------
// Timers, capture, drops
UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, void*) {
  QWidget* w = m_pImpl->widget;
  if (!w) return 0;
  KillTimer(nIDEvent);
  auto* t = new QTimer;
  t->setInterval(static_cast<int>(nElapse));
  QPointer<QWidget> guard(w);
  QObject::connect(t, &QTimer::timeout, [guard, nIDEvent]() {
    if (!guard) return;
    if (CWnd* target = lxafx::WndOf(guard)) target->SendMessage(WM_TIMER, nIDEvent, 0);
  });
  t->start();
  m_pImpl->timers[nIDEvent] = t;
  return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
  auto it = m_pImpl->timers.find(nIDEvent);
  if (it == m_pImpl->timers.end()) return FALSE;
  it->second->stop();
  it->second->deleteLater();
  m_pImpl->timers.erase(it);
  return TRUE;
}

CWnd* CWnd::SetCapture() {
  CWnd* old = GetCapture();
  g_capture = this;
  if (QWidget* w = m_pImpl->widget) w->grabMouse();
  // the window that held the mouse is told it lost it to this one
  if (old && old != this) old->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
  return old;
}
CWnd* CWnd::GetCapture() { return g_capture && LiveWindows().count(g_capture) ? g_capture : nullptr; }
BOOL ReleaseCapture() {
  CWnd* old = CWnd::GetCapture();
  g_capture = nullptr;
  if (old) {
    if (QWidget* w = lxafx::WidgetOf(old)) w->releaseMouse();
    old->SendMessage(WM_CAPTURECHANGED);
  }
  return TRUE;
}

void CWnd::DragAcceptFiles(BOOL bAccept) { ModifyStyleEx(bAccept ? 0 : WS_EX_ACCEPTFILES, bAccept ? WS_EX_ACCEPTFILES : 0); }

UINT DragQueryFile(HDROP hDrop, UINT iFile, char* lpszFile, UINT cch) {
  auto* list = static_cast<DropList*>(hDrop);
  if (!list) return 0;
  if (iFile == 0xFFFFFFFFu) return static_cast<UINT>(list->files.size());
  if (iFile >= list->files.size()) return 0;
  const std::string& f = list->files[iFile];
  if (!lpszFile) return static_cast<UINT>(f.size());
  if (cch == 0) return 0;
  size_t n = std::min<size_t>(f.size(), cch - 1);
  std::memcpy(lpszFile, f.data(), n);
  lpszFile[n] = 0;
  return static_cast<UINT>(n);
}
void DragFinish(HDROP hDrop) { delete static_cast<DropList*>(hDrop); }

HDROP AfxCreateDropHandle(const char* const* files, int count) {
  auto* list = new DropList;
  for (int i = 0; files && i < count; ++i)
    if (files[i]) list->files.emplace_back(files[i]);
  return list;
}

CMenu* CWnd::GetMenu() const { return m_pImpl->menu; }
BOOL CWnd::SetMenu(CMenu* pMenu) {
  m_pImpl->menu = pMenu;
  return TRUE;
}

// ---------------------------------------------------------------------------
// Message boxes
AfxMessageBoxHook AfxSetMessageBoxHook(AfxMessageBoxHook hook) {
  AfxMessageBoxHook old = g_msgBoxHook;
  g_msgBoxHook = hook;
  return old;
}
void AfxSetStringLoader(AfxStringLoader loader) { g_stringLoader = loader; }
const char* AfxLoadString(UINT id) { return g_stringLoader ? g_stringLoader(id) : nullptr; }

int AfxMessageBox(const char* lpszText, UINT nType, UINT nIDHelp) {
  if (CWinApp* app = AfxGetApp()) return app->DoMessageBox(lpszText, nType, nIDHelp);
  return AfxShowMessageBox(lpszText, AfxGetAppName(), nType, nIDHelp);
}

int CWinApp::DoMessageBox(const char* lpszPrompt, UINT nType, UINT nIDHelp) {
  return AfxShowMessageBox(lpszPrompt, m_pszAppName ? m_pszAppName : "", nType, nIDHelp);
}

void CWinApp::WinHelp(DWORD_PTR, UINT) {}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  const char* s = AfxLoadString(nIDPrompt);
  if (nIDHelp == (UINT)-1) nIDHelp = kAfxPromptHelpBase + nIDPrompt;
  return AfxMessageBox(s ? s : "", nType, nIDHelp);
}

namespace {
// While a message box with a help context is up, F1 anywhere in the program
// asks the application's help for that context; Shift+F1 (no mouse capture)
// starts the what's-this mode instead. The F1 key's other events and the
// system's help requests are used up; everything else passes on. Filters
// installed later are asked first, so a box shown over a box answers with
// its own context and the outer one's comes back when it closes.
class MessageBoxHelpScope : public QObject {
 public:
  explicit MessageBoxHelpScope(UINT context) : m_context(context) {
    if (m_context && qApp) qApp->installEventFilter(this);
  }
  ~MessageBoxHelpScope() override {
    if (qApp) qApp->removeEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* ev) override {
    switch (ev->type()) {
      case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(ev);
        if (ke->key() != Qt::Key_F1) return false;
        if (ke->modifiers() & Qt::ShiftModifier) {
          if (!QWidget::mouseGrabber()) QWhatsThis::enterWhatsThisMode();
        } else if (CWinApp* app = AfxGetApp()) {
          app->WinHelp(m_context, kAfxHelpContext);
        }
        return true;
      }
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
        return static_cast<QKeyEvent*>(ev)->key() == Qt::Key_F1;
      case QEvent::WhatsThis:
        return true;
      default:
        return false;
    }
  }

 private:
  UINT m_context;
};
}  // namespace

int AfxShowMessageBox(const char* text, const char* caption, UINT nType, UINT nIDHelp) {
  if (g_msgBoxHook) return g_msgBoxHook(text ? text : "", caption ? caption : "", nType);
  MessageBoxHelpScope help(nIDHelp == (UINT)-1 ? 0 : nIDHelp);
  QMessageBox box;
  box.setText(Q(text));
  box.setWindowTitle(Q(caption));
  QMessageBox::StandardButtons buttons;
  switch (nType & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MB_YESNO: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case MB_YESNOCANCEL: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MB_RETRYCANCEL: buttons = QMessageBox::Retry | QMessageBox::Cancel; break;
    case MB_ABORTRETRYIGNORE: buttons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    default: buttons = QMessageBox::Ok; break;
  }
  box.setStandardButtons(buttons);
  switch (nType & MB_ICONMASK) {
    case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Ignore: return IDIGNORE;
    default: return IDCANCEL;
  }
}

void AfxPumpMessages() {
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void AfxEnsureWindowSystem() {
  if (QCoreApplication::instance()) return;
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "loxmere";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  // The toolkit takes every category of the C library's locale from the
  // environment; numbers in files, settings and scripts are read and
  // written with a decimal point whatever the user's locale, and the
  // controls' number fields show and take them the same way.
  std::setlocale(LC_NUMERIC, "C");
  QLocale::setDefault(QLocale::c());
}

BOOL AfxSetWindowPicture(CWnd* pWnd, const DWORD* pixels, int width, int height) {
  QWidget* w = lxafx::WidgetOf(pWnd);
  if (!w || !pixels || width <= 0 || height <= 0) return FALSE;
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.setPixel(x, y, 0xFF000000u | pixels[y * width + x]);
  QPalette pal = w->palette();
  pal.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(img.scaled(w->size().isEmpty() ? img.size() : w->size()))));
  w->setPalette(pal);
  w->setAutoFillBackground(true);
  w->setProperty("lxpicture", true);
  w->update();
  return TRUE;
}

BOOL AfxHasWindowPicture(const CWnd* pWnd) {
  QWidget* w = lxafx::WidgetOf(pWnd);
  return w && w->property("lxpicture").toBool();
}

BOOL SystemParametersInfoA(UINT action, UINT, void* param, UINT) {
  if (action != SPI_GETWORKAREA || !param) return FALSE;
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return FALSE;
  QRect g = s->availableGeometry();
  *static_cast<RECT*>(param) = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  return TRUE;
}

void AfxKeepBeside(CWnd* pWnd, CWnd* pFollower) {
  QWidget* a = lxafx::WidgetOf(pWnd);
  QWidget* f = lxafx::WidgetOf(pFollower);
  if (!a || !f || !a->parentWidget() || f->parentWidget() != a->parentWidget()) return;
  QLayout* top = a->parentWidget()->layout();
  if (!top) return;
  // the box layout that holds the anchor, searched through nested layouts
  std::function<QBoxLayout*(QLayout*)> find = [&](QLayout* l) -> QBoxLayout* {
    if (!l) return nullptr;
    if (auto* b = qobject_cast<QBoxLayout*>(l); b && b->indexOf(a) >= 0) return b;
    for (int i = 0; i < l->count(); ++i)
      if (QBoxLayout* r = find(l->itemAt(i)->layout())) return r;
    return nullptr;
  };
  QBoxLayout* box = find(top);
  if (!box) return;
  const QSize fs = f->size();
  a->setFixedHeight(a->height());
  f->setFixedSize(fs);
  // the two share the anchor's place, without a gap between them
  const int at = box->indexOf(a);
  const int stretch = box->stretch(at);
  box->removeWidget(a);
  auto* pair = new QHBoxLayout;
  pair->setSpacing(0);
  pair->setContentsMargins(0, 0, 0, 0);
  pair->addWidget(a, 1);
  pair->addWidget(f, 0);
  box->insertLayout(at, pair, stretch);
  top->activate();
}

int GetSystemMetrics(int nIndex) {
  QScreen* s = QGuiApplication::primaryScreen();
  if (!s) return 0;
  QRect g = s->geometry();
  switch (nIndex) {
    case SM_CXSCREEN: return g.width();
    case SM_CYSCREEN: return g.height();
    default: return 0;
  }
}
