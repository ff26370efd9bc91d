/*
 * Maps the frame, docking panes, tool bars, menu bar and status bar onto a Qt main window. The
 * frame's Create has to run first: the bars find the frame through their parent chain, build their
 * widget inside its QMainWindow and, except for the status bar, add themselves to m_bars. That
 * list drives the initial pane sizes and the idle pass that refreshes the buttons. User input goes
 * the other way, with Qt signals turned into WM_COMMAND, WM_CONTEXTMENU and WM_MENUSELECT messages
 * to the frame.
 */
#include "docking/Docking.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStatusBar>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <algorithm>
#include <map>
#include <string>

#include "docking/DockingQt.h"
#include "afx/WinApp.h"
#include "afx/WndQt.h"

IMPLEMENT_DYNAMIC(CBCGPDockingControlBar, CWnd)
IMPLEMENT_DYNAMIC(CBCGPToolBar, CWnd)
IMPLEMENT_DYNAMIC(CBCGPMenuBar, CBCGPToolBar)
IMPLEMENT_DYNAMIC(CBCGPStatusBar, CWnd)
IMPLEMENT_DYNAMIC(CBCGPMDIFrameWnd, CMDIFrameWnd)

UINT RegisterWindowMessageA(const char* name) {
  // Local to the function, so it is ready even when the globals of another source file register
  // names during start-up.
  static std::map<std::string, UINT> names;
  auto it = names.find(name ? name : "");
  if (it != names.end()) return it->second;
  // Numbers are given out in order of first use: 0xC000, 0xC001 and so on. The same name gives the
  // same number again, and null counts as the empty name.
  UINT id = 0xC000 + static_cast<UINT>(names.size());
  names[name ? name : ""] = id;
  return id;
}
// These get their values at start-up, not at compile time, so handlers have to compare them with
// if; they cannot be case labels.
const UINT BCGM_RESETTOOLBAR = RegisterWindowMessageA("BCGM_RESETTOOLBAR");
const UINT BCGM_TOOLBARMENU = RegisterWindowMessageA("BCGM_TOOLBARMENU");
const UINT BCGM_CREATETOOLBAR = RegisterWindowMessageA("BCGM_CREATETOOLBAR");
const UINT BCGM_ON_PRESS_CLOSE_BUTTON = RegisterWindowMessageA("BCGM_ON_PRESS_CLOSE_BUTTON");
const UINT BCGM_CUSTOMIZEHELP = RegisterWindowMessageA("BCGM_CUSTOMIZEHELP");
const UINT BCGM_CHANGE_ACTIVE_TAB = RegisterWindowMessageA("BCGM_CHANGE_ACTIVE_TAB");

namespace {
QMainWindow* MainOf(const CWnd* frame) { return qobject_cast<QMainWindow*>(lxafx::WidgetOf(frame)); }
// Starts with the parent itself and climbs, so a bar may be given the frame or any window inside
// it.
CBCGPMDIFrameWnd* FrameOf(CWnd* parent) {
  for (CWnd* w = parent; w; w = w->GetParent())
    if (auto* f = dynamic_cast<CBCGPMDIFrameWnd*>(w)) return f;
  return nullptr;
}
// The tests run in a fixed order, so when several sides are allowed the first match wins: left
// before right before top before bottom. No side at all gives left.
Qt::DockWidgetArea AreaOf(DWORD align) {
  if (align & CBRS_ALIGN_LEFT) return Qt::LeftDockWidgetArea;
  if (align & CBRS_ALIGN_RIGHT) return Qt::RightDockWidgetArea;
  if (align & CBRS_ALIGN_TOP) return Qt::TopDockWidgetArea;
  if (align & CBRS_ALIGN_BOTTOM) return Qt::BottomDockWidgetArea;
  return Qt::LeftDockWidgetArea;
}
// The same order as for panes, but without a side the bar goes to the top.
Qt::ToolBarArea ToolAreaOf(DWORD align) {
  if (align & CBRS_ALIGN_LEFT) return Qt::LeftToolBarArea;
  if (align & CBRS_ALIGN_RIGHT) return Qt::RightToolBarArea;
  if (align & CBRS_ALIGN_BOTTOM) return Qt::BottomToolBarArea;
  return Qt::TopToolBarArea;
}
// The tab bar of the main window holding a tabbed dock widget, and its index.
QTabBar* TabOf(QDockWidget* dock, int* index) {
  // A dock widget stays a child of the main window, and so do the tab bars Qt makes for tabbed
  // docks; hence the search among direct children only.
  QMainWindow* mw = dock ? qobject_cast<QMainWindow*>(dock->parentWidget()) : nullptr;
  if (!mw) return nullptr;
  for (QTabBar* bar : mw->findChildren<QTabBar*>(Qt::FindDirectChildrenOnly)) {
    for (int i = 0; i < bar->count(); ++i) {
      // Qt keeps the address of the dock widget in the tab's data. Comparing that, not the title,
      // tells two panes with the same caption apart.
      if (bar->tabData(i).value<quintptr>() == reinterpret_cast<quintptr>(dock)) {
        if (index) *index = i;
        return bar;
      }
    }
  }
  return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
BOOL CBCGPMDIFrameWnd::Create(const char*, const char* title, DWORD dwStyle, const RECT& rect, CWnd*, UINT nID) {
  auto* mw = new QMainWindow;
  mw->setObjectName("lxframe");
  mw->setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
  auto* mdi = new QMdiArea(mw);
  // The other methods find the MDI area by this name, so it has to stay the same here and there.
  mdi->setObjectName("lxmdi");
  mw->setCentralWidget(mdi);
  mw->setWindowTitle(QString::fromUtf8(title ? title : ""));
  // A rectangle without width leaves the size to Qt.
  if (rect.right > rect.left) mw->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  AttachWidget(mw, "AfxFrameOrView", dwStyle, static_cast<int>(nID), true);
  // the window system activating a document window (none when the frame
  // itself loses the activation: the active child stays)
  QObject::connect(mdi, &QMdiArea::subWindowActivated, mw, [this](QMdiSubWindow* sw) {
    // The handler acts only on windows in m_children, which is what makes the cast to CMDIChildWnd
    // below valid.
    CWnd* w = sw ? lxafx::WndOf(sw->widget()) : nullptr;
    if (w && std::find(m_children.begin(), m_children.end(), w) != m_children.end())
      ChangeActiveChild(static_cast<CMDIChildWnd*>(w));
    OnUpdateFrameTitle(TRUE);
  });
  // right clicks on bars and panes go to the frame as WM_CONTEXTMENU
  mw->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(mw, &QWidget::customContextMenuRequested, mw, [this, mw](const QPoint& at) {
    // Where no window of the program is found under the pointer, the frame's own handle is sent.
    QWidget* hit = mw->childAt(at);
    CWnd* wnd = hit ? lxafx::WndOf(hit, true) : nullptr;
    const QPoint screen = mw->mapToGlobal(at);
    // MAKELPARAM packs each coordinate into 16 bits. On a screen left of the main one, x = -5
    // arrives as 0xFFFB, so the receiver has to read the halves as signed.
    SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(wnd ? wnd->GetSafeHwnd() : GetSafeHwnd()),
                MAKELPARAM(screen.x(), screen.y()));
  });
  // Sent once the MDI area and the signals are in place, because the handler is where the frame's
  // bars can be made. A result of -1 refuses the window, as in Windows.
  if (SendMessage(WM_CREATE) == static_cast<LRESULT>(-1)) {
    DestroyWindow();
    return FALSE;
  }
  // Shown only after WM_CREATE, so the frame appears with whatever the handler added.
  if (dwStyle & WS_VISIBLE) mw->show();
  return TRUE;
}

// Docks a pane or a tool bar at a side. An align of 0 takes the side from the bar's own style.
void CBCGPMDIFrameWnd::DockControlBar(CWnd* bar, DWORD align) {
  QMainWindow* mw = MainOf(this);
  if (!mw || !bar) return;
  if (auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(bar))) {
    mw->addDockWidget(AreaOf(align ? align : bar->GetStyle()), dock);
  } else if (auto* tb = qobject_cast<QToolBar*>(lxafx::WidgetOf(bar))) {
    const Qt::ToolBarArea area = ToolAreaOf(align ? align : bar->GetStyle());
    // a row of its own when the side holds other bars already
    bool others = false;
    // Only visible bars other than this one count, so docking a lone bar again does not add a
    // break.
    for (QToolBar* t : mw->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
      others |= t != tb && !t->isHidden() && mw->toolBarArea(t) == area;
    // The bar is taken out first, so that the break and then the bar go to the end of the side.
    mw->removeToolBar(tb);
    if (others) mw->addToolBarBreak(area);
    mw->addToolBar(area, tb);
    tb->setOrientation(area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea ? Qt::Vertical : Qt::Horizontal);
    // removeToolBar hides the bar, so it has to be shown again.
    tb->show();
  }
}

// Puts a tool bar directly before another one in the same row and gives it that bar's orientation.
// Fails when either is no tool bar or both are the same.
BOOL CBCGPMDIFrameWnd::DockControlBarLeftOf(CWnd* bar, CWnd* leftOf) {
  QMainWindow* mw = MainOf(this);
  auto* tb = bar ? qobject_cast<QToolBar*>(lxafx::WidgetOf(bar)) : nullptr;
  auto* before = leftOf ? qobject_cast<QToolBar*>(lxafx::WidgetOf(leftOf)) : nullptr;
  if (!mw || !tb || !before || tb == before) return FALSE;
  mw->removeToolBar(tb);
  mw->insertToolBar(before, tb);
  tb->setOrientation(before->orientation());
  // Needed because removeToolBar has hidden the bar.
  tb->show();
  return TRUE;
}

// Hands Qt the sizes the panes were created with, all in one go, since docks on a side share the
// space. Floating and hidden panes are left out.
void CBCGPMDIFrameWnd::ApplyInitialPaneSizes() {
  QMainWindow* mw = MainOf(this);
  if (!mw) return;
  QList<QDockWidget*> wide, tall;
  // These lists run parallel to wide and tall: entry i of each belongs to the same pane. A left
  // pane of 200 x 300 adds 200 to widths and 300 to sideHeights.
  QList<int> widths, heights, sideHeights;
  for (CWnd* w : m_bars) {
    auto* pane = dynamic_cast<CBCGPDockingControlBar*>(w);
    auto* dock = pane ? qobject_cast<QDockWidget*>(lxafx::WidgetOf(pane)) : nullptr;
    if (!dock || dock->isFloating() || dock->isHidden()) continue;
    const SIZE size = pane->GetInitialSize();
    switch (mw->dockWidgetArea(dock)) {
      case Qt::LeftDockWidgetArea:
      case Qt::RightDockWidgetArea:
        wide << dock;
        widths << static_cast<int>(size.cx);
        sideHeights << static_cast<int>(size.cy);
        break;
      case Qt::TopDockWidgetArea:
      case Qt::BottomDockWidgetArea:
        tall << dock;
        heights << static_cast<int>(size.cy);
        break;
      default:
        break;
    }
  }
  if (!wide.isEmpty()) {
    mw->resizeDocks(wide, widths, Qt::Horizontal);
    mw->resizeDocks(wide, sideHeights, Qt::Vertical);  // panes one above the other
  }
  if (!tall.isEmpty()) mw->resizeDocks(tall, heights, Qt::Vertical);
}

// With tabs each document fills the area, so a tabbed child counts as maximized whatever its own
// window state.
BOOL CBCGPMDIFrameWnd::IsActiveChildMaximized() const {
  if (!m_pActiveChild) return FALSE;
  QWidget* w = lxafx::WidgetOf(m_pActiveChild);
  // AddMDIChild gives the child's widget to the MDI area, which wraps it; the parent widget is
  // therefore the sub-window.
  auto* sub = w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr;
  if (!sub) return FALSE;
  return sub->isMaximized() || (sub->mdiArea() && sub->mdiArea()->viewMode() == QMdiArea::TabbedView);
}

BOOL CBCGPMDIFrameWnd::IsFrameMaximized() const {
  QWidget* w = lxafx::WidgetOf(this);
  return w && w->isMaximized();
}

BOOL CBCGPMDIFrameWnd::IsFrameMinimized() const {
  QWidget* w = lxafx::WidgetOf(this);
  return w && w->isMinimized();
}

// Gives the frame's rectangle as it is when not maximized, and an empty one when there is no
// widget. The right edge is left plus width, because QRect's right() is one less: left 10 and
// width 100 give 110, not 109.
void CBCGPMDIFrameWnd::GetNormalFrameRect(RECT* r) const {
  QWidget* w = lxafx::WidgetOf(this);
  if (!r) return;
  if (!w) {
    *r = RECT{0, 0, 0, 0};
    return;
  }
  // as the window rectangle is: without the window system's decorations
  const QRect g = w->isMaximized() && w->normalGeometry().isValid() ? w->normalGeometry() : w->geometry();
  *r = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void CBCGPMDIFrameWnd::EnterContextHelp() { QWhatsThis::enterWhatsThisMode(); }

// Panes go through their own method, which also keeps WS_VISIBLE up to date. Other bars are only
// shown or hidden, and activate has no effect on them.
void CBCGPMDIFrameWnd::ShowControlBar(CWnd* bar, BOOL show, BOOL, BOOL activate) {
  if (auto* pane = dynamic_cast<CBCGPDockingControlBar*>(bar)) {
    pane->ShowControlBar(show, FALSE, activate);
  } else if (QWidget* w = lxafx::WidgetOf(bar)) {
    w->setVisible(show);
  }
}

// Switches between tabs and free windows. In tabbed mode IsActiveChildMaximized reports TRUE for
// the active child.
void CBCGPMDIFrameWnd::EnableMDITabs(BOOL on) {
  if (auto* mdi = lxafx::WidgetOf(this) ? lxafx::WidgetOf(this)->findChild<QMdiArea*>("lxmdi") : nullptr) {
    mdi->setViewMode(on ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    if (on) {
      mdi->setTabsClosable(true);
      mdi->setTabPosition(QTabWidget::North);
    }
  }
}
BOOL CBCGPMDIFrameWnd::AreMDITabs() const {
  auto* mdi = lxafx::WidgetOf(this) ? lxafx::WidgetOf(this)->findChild<QMdiArea*>("lxmdi") : nullptr;
  return mdi && mdi->viewMode() == QMdiArea::TabbedView;
}

// Reads the texts from the tab bar Qt places directly in the MDI area, in tab order. The list is
// empty when the documents are free windows.
std::vector<CString> CBCGPMDIFrameWnd::GetMDITabLabels() const {
  std::vector<CString> labels;
  auto* mdi = lxafx::WidgetOf(this) ? lxafx::WidgetOf(this)->findChild<QMdiArea*>("lxmdi") : nullptr;
  if (!mdi || mdi->viewMode() != QMdiArea::TabbedView) return labels;
  if (auto* bar = mdi->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly))
    for (int i = 0; i < bar->count(); ++i) labels.emplace_back(bar->tabText(i).toUtf8().constData());
  return labels;
}

// Wraps the child in a Qt sub-window, sizes it, shows it and makes it the active child. The frame
// pointer is set before Qt can send any activation for the new window.
BOOL CBCGPMDIFrameWnd::AddMDIChild(CMDIChildWnd* child, const char* title) {
  auto* mdi = lxafx::WidgetOf(this) ? lxafx::WidgetOf(this)->findChild<QMdiArea*>("lxmdi") : nullptr;
  if (!mdi || !child) return FALSE;
  auto* w = new QWidget;
  w->setWindowTitle(QString::fromUtf8(title ? title : ""));
  child->AttachWidget(w, "AfxFrameOrView", WS_CHILD | WS_VISIBLE, 0, false);
  child->SetMDIFrame(this);
  QMdiSubWindow* sw = mdi->addSubWindow(w);
  // its normal place and size first: a maximised window is restored to it
  // (as when another one is maximised in its place)
  child->SetDefaultFrameSize();
  if (m_bMaximizeChildren)
    sw->showMaximized();
  else
    sw->show();
  mdi->setActiveSubWindow(sw);
  // Called directly, so the active child is set when this returns, whatever activation signals Qt
  // sends and when.
  ChangeActiveChild(child);
  OnUpdateFrameTitle(TRUE);
  return TRUE;
}



// Applies pending layout changes now; Qt would otherwise leave them to a later turn of the event
// loop.
void CBCGPMDIFrameWnd::RecalcLayout(BOOL) {
  if (QWidget* w = lxafx::WidgetOf(this))
    if (w->layout()) w->layout()->activate();
}

// ---------------------------------------------------------------------------
BOOL CBCGPDockingControlBar::Create(const char* caption, CWnd* parent, const RECT& rect, BOOL, UINT nID,
                                    DWORD dwStyle, DWORD, DWORD dwBCGStyle) {
  // The parent may be any window below the frame. Without a frame there is no main window to dock
  // in, and the call fails before anything is made.
  CBCGPMDIFrameWnd* frame = FrameOf(parent);
  QMainWindow* mw = MainOf(frame);
  if (!mw) return FALSE;
  auto* dock = new QDockWidget(QString::fromUtf8(caption ? caption : ""), mw);
  // saveState and restoreState recognise a pane by this name, so its number has to be unique and
  // the same in every run.
  dock->setObjectName(QString("pane%1").arg(nID));
  QDockWidget::DockWidgetFeatures f = QDockWidget::DockWidgetMovable;
  // Bit 1 lets the pane float and bit 8 gives it a close button; a value of 9 allows both. Every
  // pane can be moved.
  if (dwBCGStyle & 1) f |= QDockWidget::DockWidgetFloatable;
  if (dwBCGStyle & 8) f |= QDockWidget::DockWidgetClosable;
  dock->setFeatures(f);
  // What the pane shows lives in this inner widget. ShowContents hides it while the dock itself
  // stays in place.
  auto* inner = new QWidget(dock);
  // hiding what the pane holds keeps the pane's size in the layout
  QSizePolicy policy = inner->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  inner->setSizePolicy(policy);
  inner->setLayout(new QVBoxLayout);
  inner->layout()->setContentsMargins(0, 0, 0, 0);
  inner->resize(rect.right - rect.left, rect.bottom - rect.top);
  dock->setWidget(inner);
  m_pFrame = frame;
  // Kept because the layout may give the pane another size; ApplyInitialPaneSizes asks for this
  // one later.
  m_initialSize = SIZE{rect.right - rect.left, rect.bottom - rect.top};
  AttachWidget(dock, "BCGPDockingControlBar", dwStyle, static_cast<int>(nID), true);
  frame->m_bars.push_back(this);
  mw->addDockWidget(AreaOf(dwStyle), dock);
  dock->setVisible(dwStyle & WS_VISIBLE);
  // The handler finds the pane registered and docked already. Its result is not looked at, so it
  // cannot refuse the pane as it can the frame.
  SendMessage(WM_CREATE);
  return TRUE;
}

// Shows or hides the dock and keeps the WS_VISIBLE style in step with it. activate matters only
// when showing: it brings the pane to the front of its tabs.
void CBCGPDockingControlBar::ShowControlBar(BOOL show, BOOL, BOOL activate) {
  auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this));
  if (!dock) return;
  dock->setVisible(show);
  if (show) {
    ModifyStyle(0, WS_VISIBLE);
    if (activate) dock->raise();
  } else {
    ModifyStyle(WS_VISIBLE, 0);
  }
}

// Asks whether the pane itself was hidden, so a pane in a frame that is not on the screen yet
// still counts as visible.
BOOL CBCGPDockingControlBar::IsVisible() const {
  auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this));
  return dock && !dock->isHidden();
}
BOOL CBCGPDockingControlBar::IsFloating() const {
  auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this));
  return dock && dock->isFloating();
}
void CBCGPDockingControlBar::FloatControlBar(const RECT& r) {
  if (auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this))) {
    dock->setFloating(true);
    // A rectangle without width leaves the floating pane where Qt puts it.
    if (r.right > r.left) dock->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}
// Puts this pane into the same tab group as other. The result is this pane, or null when either
// has no dock widget.
CBCGPDockingControlBar* CBCGPDockingControlBar::AttachToTabWnd(CBCGPDockingControlBar* other, int, BOOL active) {
  QMainWindow* mw = MainOf(m_pFrame);
  auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this));
  auto* target = qobject_cast<QDockWidget*>(lxafx::WidgetOf(other));
  if (!mw || !dock || !target) return nullptr;
  mw->tabifyDockWidget(target, dock);
  // One of the two is always raised, so the visible tab does not depend on what Qt does when it
  // joins them.
  if (active) dock->raise(); else target->raise();
  return this;
}
// Places this pane beside other, on the side named by align. Top and bottom split the space
// vertically; everything else splits it horizontally.
BOOL CBCGPDockingControlBar::DockToWindow(CBCGPDockingControlBar* other, DWORD align) {
  QMainWindow* mw = MainOf(m_pFrame);
  auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this));
  auto* target = qobject_cast<QDockWidget*>(lxafx::WidgetOf(other));
  if (!mw || !dock || !target) return FALSE;
  // The pane is moved to the target's side of the frame first; the split then arranges the two
  // within it.
  mw->addDockWidget(mw->dockWidgetArea(target), dock);
  Qt::Orientation o = (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)) ? Qt::Vertical : Qt::Horizontal;
  // splitDockWidget puts its second pane after the first. For left or top this pane therefore
  // comes first, and for right or bottom the target does.
  if (align & (CBRS_ALIGN_TOP | CBRS_ALIGN_LEFT)) {
    mw->splitDockWidget(dock, target, o);
  } else {
    mw->splitDockWidget(target, dock, o);
  }
  return TRUE;
}
// Returns -1 for a pane that is not tabbed.
int CBCGPDockingControlBar::GetTabNumber() const {
  int i = -1;
  if (!TabOf(qobject_cast<QDockWidget*>(lxafx::WidgetOf(this)), &i)) return -1;
  return i;
}
// A pane that shares its place with no other has no tab bar and counts as active.
BOOL CBCGPDockingControlBar::IsActiveTab() const {
  int i = -1;
  QTabBar* bar = TabOf(qobject_cast<QDockWidget*>(lxafx::WidgetOf(this)), &i);
  return !bar || bar->currentIndex() == i;
}
BOOL CBCGPDockingControlBar::ActivateTab() {
  int i = -1;
  QTabBar* bar = TabOf(qobject_cast<QDockWidget*>(lxafx::WidgetOf(this)), &i);
  if (!bar) return FALSE;
  bar->setCurrentIndex(i);
  return TRUE;
}
// Floating panes give 0, though Qt may still remember a side for them.
DWORD CBCGPDockingControlBar::GetCurrentAlignment() const {
  QMainWindow* mw = MainOf(m_pFrame);
  auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this));
  if (!mw || !dock || dock->isFloating()) return 0;
  switch (mw->dockWidgetArea(dock)) {
    case Qt::LeftDockWidgetArea: return CBRS_ALIGN_LEFT;
    case Qt::RightDockWidgetArea: return CBRS_ALIGN_RIGHT;
    case Qt::TopDockWidgetArea: return CBRS_ALIGN_TOP;
    case Qt::BottomDockWidgetArea: return CBRS_ALIGN_BOTTOM;
    default: return 0;
  }
}
void CBCGPDockingControlBar::ShowContents(BOOL show) {
  auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this));
  if (dock && dock->widget()) dock->widget()->setVisible(show);
}
void CBCGPDockingControlBar::ShowContentsOf(CBCGPDockingControlBar* const* panes, int count, BOOL show) {
  // Each inner window shown lays out every visible parent again; with the
  // frame's layout held, the frame is laid out once, from the final state.
  // (Hidden ones leave the layout to the next turn of the loop.)
  QMainWindow* mw = count > 0 && panes[0] && show ? MainOf(panes[0]->m_pFrame) : nullptr;
  QLayout* layout = mw ? mw->layout() : nullptr;
  // A layout that someone else has already disabled is left alone, so this call does not switch it
  // on too early.
  const bool hold = layout && layout->isEnabled();
  if (hold) layout->setEnabled(false);
  for (int i = 0; i < count; ++i)
    if (panes[i]) panes[i]->ShowContents(show);
  if (hold) {
    // Enabled before activate, since a disabled layout does nothing when activated.
    layout->setEnabled(true);
    layout->activate();
  }
}
// Tells whether the inner widget itself was hidden, independent of whether the pane is on the
// screen.
BOOL CBCGPDockingControlBar::AreContentsShown() const {
  auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this));
  return dock && dock->widget() && !dock->widget()->isHidden();
}

// Shows a centred note in the pane, and removes it for a null or empty text. The label is found
// again by its object name, so further calls change the text and do not add labels.
void CBCGPDockingControlBar::SetEmptyText(const char* text) {
  auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this));
  QWidget* inner = dock ? dock->widget() : nullptr;
  if (!inner || !inner->layout()) return;
  auto* label = inner->findChild<QLabel*>("lxemptytext", Qt::FindDirectChildrenOnly);
  if (!text || !*text) {
    // Harmless when there is no label yet, since deleting null does nothing.
    delete label;
    return;
  }
  if (!label) {
    label = new QLabel(inner);
    label->setObjectName("lxemptytext");
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setEnabled(false);  // the look of a note, not of contents
    inner->layout()->addWidget(label);
  }
  label->setText(QString::fromUtf8(text));
}
CString CBCGPDockingControlBar::GetEmptyText() const {
  auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this));
  QWidget* inner = dock ? dock->widget() : nullptr;
  auto* label = inner ? inner->findChild<QLabel*>("lxemptytext", Qt::FindDirectChildrenOnly) : nullptr;
  return label ? CString(label->text().toUtf8().constData()) : CString();
}

// The close button: the frame hears of it first, then the pane hides.
LRESULT CBCGPDockingControlBar::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCPAINT) {
    // the caption is drawn active while the keyboard focus is inside the pane
    if (auto* dock = qobject_cast<QDockWidget*>(lxafx::WidgetOf(this))) {
      QWidget* focus = QApplication::focusWidget();
      const bool active = focus && (focus == dock || dock->isAncestorOf(focus));
      // Polishing again makes a style sheet rule on the property take effect, which a changed
      // property alone does not. It is done only on a real change, because it is costly.
      if (dock->property("lxactive").toBool() != active) {
        dock->setProperty("lxactive", active);
        dock->style()->unpolish(dock);
        dock->style()->polish(dock);
      }
      dock->update();
    }
    return 0;
  }
  if (message == WM_CLOSE) {
    // Sent, not posted, so the frame's handler finishes while the pane is still visible. Its
    // answer is not used, and the pane is hidden, not destroyed.
    if (m_pFrame) m_pFrame->SendMessage(BCGM_ON_PRESS_CLOSE_BUTTON, 0, reinterpret_cast<LPARAM>(this));
    ShowControlBar(FALSE);
    return 0;
  }
  return CWnd::DefWindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------
BOOL CBCGPToolBar::Create(CWnd* parent, DWORD dwStyle, UINT nID) {
  CBCGPMDIFrameWnd* frame = FrameOf(parent);
  QMainWindow* mw = MainOf(frame);
  if (!mw) return FALSE;
  auto* tb = new QToolBar(mw);
  // saveState and restoreState find the bar by this name. LoadState therefore makes the user bars
  // with their old numbers before it restores the layout.
  tb->setObjectName(QString("bar%1").arg(nID));
  // the toolkit's buttons hold images of 16 x 15 pixels at their own size
  tb->setIconSize(QSize(16, 16));
  AttachWidget(tb, "ToolbarWindow32", dwStyle, static_cast<int>(nID), true);
  lxdock::WatchBarInput(this, tb);
  // The frame now knows the bar; GetToolBars and the idle updates reach it through this list.
  frame->m_bars.push_back(this);
  mw->addToolBar(ToolAreaOf(dwStyle), tb);
  tb->setVisible(dwStyle & WS_VISIBLE);
  return TRUE;
}

// Sets the bar's buttons and records them as the original set, which ResetToolBar restores and
// LoadState consults for texts. texts may be null, as may single entries; the button then takes
// its text from the string table.
BOOL CBCGPToolBar::SetButtons(const UINT* ids, int n, const char* const* texts) {
  auto* tb = qobject_cast<QToolBar*>(lxafx::WidgetOf(this));
  if (!tb) return FALSE;
  tb->clear();
  m_originalIDs.assign(ids, ids + n);
  m_originalTexts.clear();
  // Kept the same length as m_originalIDs, with an empty string where no text was given.
  for (int i = 0; i < n; ++i) m_originalTexts.emplace_back(texts && texts[i] ? texts[i] : "");
  for (int i = 0; i < n; ++i)
    InsertButton(ids[i], texts && texts[i] ? texts[i] : nullptr);
  return TRUE;
}
int CBCGPToolBar::GetCount() const {
  auto* tb = qobject_cast<QToolBar*>(lxafx::WidgetOf(this));
  return tb ? static_cast<int>(tb->actions().size()) : 0;
}
// 0 means a separator, a position out of range or a bar without a widget.
UINT CBCGPToolBar::GetItemID(int n) const {
  auto* tb = qobject_cast<QToolBar*>(lxafx::WidgetOf(this));
  if (!tb || n < 0 || n >= tb->actions().size()) return 0;
  QAction* a = tb->actions()[n];
  return a->isSeparator() ? 0 : a->data().toUInt();
}
// Returns the position counted with separators, or -1. A number of 0 matches nothing, because
// GetItemID gives 0 for every separator.
int CBCGPToolBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItemID(i) == id && id) return i;
  return -1;
}
BOOL CBCGPToolBar::IsButtonEnabled(UINT id) const {
  int i = CommandToIndex(id);
  // A position of 0 or more proves that the tool bar exists, so the cast needs no check.
  return i >= 0 && qobject_cast<QToolBar*>(lxafx::WidgetOf(this))->actions()[i]->isEnabled();
}
// A button that does not fit a narrow bar is moved out of view by Qt, so the button has to lie
// wholly inside the bar's rectangle. Whether the bar itself is on the screen does not matter.
BOOL CBCGPToolBar::IsButtonShown(int n) const {
  auto* tb = qobject_cast<QToolBar*>(lxafx::WidgetOf(this));
  if (!tb || n < 0 || n >= tb->actions().size()) return FALSE;
  QWidget* button = tb->widgetForAction(tb->actions()[n]);
  return button && button->isVisibleTo(tb) && tb->rect().contains(button->geometry());
}
BOOL CBCGPToolBar::IsButtonChecked(UINT id) const {
  int i = CommandToIndex(id);
  return i >= 0 && qobject_cast<QToolBar*>(lxafx::WidgetOf(this))->actions()[i]->isChecked();
}
BOOL CBCGPToolBar::IsVisible() const {
  QWidget* w = lxafx::WidgetOf(this);
  return w && !w->isHidden();
}
// Goes the way of a mouse click: trigger fires the signal connected in InsertButton, which sends
// WM_COMMAND. A disabled or absent button gives FALSE and sends nothing.
BOOL CBCGPToolBar::ClickButton(UINT id) {
  int i = CommandToIndex(id);
  if (i < 0) return FALSE;
  QAction* a = qobject_cast<QToolBar*>(lxafx::WidgetOf(this))->actions()[i];
  if (!a->isEnabled()) return FALSE;
  a->trigger();
  return TRUE;
}

namespace {
// Carries what an update handler decides to the Qt action of one button. The base class is called
// first in each method, so its own record of the state stays right. It lives only for the one
// DoUpdate call.
class CButtonCmdUI : public CCmdUI {
 public:
  explicit CButtonCmdUI(QAction* a) : m_a(a) {}
  void Enable(BOOL on) override {
    CCmdUI::Enable(on);
    m_a->setEnabled(on);
  }
  void SetCheck(int n) override {
    CCmdUI::SetCheck(n);
    // Any value but 0 shows as checked, as a tool button has just the two states.
    m_a->setChecked(n != 0);
  }
  QAction* m_a;
};
}  // namespace

// Asks the target about each button in turn. The index also counts separators, so that it agrees
// with GetItemID.
void CBCGPToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL bDisableIfNoHndler) {
  auto* tb = qobject_cast<QToolBar*>(lxafx::WidgetOf(this));
  if (!tb || !target) return;
  int i = 0;
  for (QAction* a : tb->actions()) {
    if (!a->isSeparator()) {
      CButtonCmdUI ui(a);
      ui.m_nID = a->data().toUInt();
      ui.m_nIndex = static_cast<UINT>(i);
      ui.m_pOther = this;
      ui.DoUpdate(target, bDisableIfNoHndler);
    }
    ++i;
  }
}

// ---------------------------------------------------------------------------
namespace {
// What the toolkit does before any popup of its own is shown: the update
// handlers, the user tools in place of their placeholder, WM_INITMENUPOPUP to
// the frame, then the frame's OnShowPopupMenu. False: not shown.
BOOL PreparePopup(CMenu* menu, CFrameWnd* frame) {
  frame->OnInitMenuPopup(menu, 0, FALSE);
  if (g_pUserToolsManager) g_pUserToolsManager->ExpandPlaceholder(menu);
  frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  // Only this frame class can refuse; for any other the popup is shown.
  if (auto* bf = dynamic_cast<CBCGPMDIFrameWnd*>(frame)) return bf->OnShowPopupMenu(menu);
  return TRUE;
}

// Rebuilds a Qt menu from a CMenu, submenus included. The connections keep raw pointers to the
// menu and the frame, so both have to live as long as these items can be used.
void FillQMenu(QMenu* qm, CMenu* menu, CFrameWnd* frame) {
  qm->clear();
  // clear removes the actions, but the submenus are children of qm and would pile up with each
  // refill. They go later, since Qt may still be busy with one of them.
  for (QMenu* old : qm->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) old->deleteLater();
  for (CMenu::Item& it : menu->m_items) {
    if (it.flags & MF_SEPARATOR) {
      qm->addSeparator();
    } else if (it.popup) {
      QMenu* sub = qm->addMenu(QString::fromUtf8(static_cast<const char*>(it.text)));
      CMenu* subMenu = it.popup.get();
      // A submenu is prepared and refilled each time it opens, so its items show the state of that
      // moment.
      QObject::connect(sub, &QMenu::aboutToShow, sub, [sub, subMenu, frame]() {
        PreparePopup(subMenu, frame);
        FillQMenu(sub, subMenu, frame);
      });
      FillQMenu(sub, subMenu, frame);
    } else {
      QAction* a = qm->addAction(QString::fromUtf8(static_cast<const char*>(it.text)));
      a->setEnabled(!(it.flags & (MF_GRAYED | MF_DISABLED)));
      // Only an item that is checked now is made checkable; the others show no empty check box.
      a->setCheckable(it.flags & MF_CHECKED);
      a->setChecked(it.flags & MF_CHECKED);
      UINT id = it.id;
      a->setData(static_cast<uint>(id));
      // Posted, so the command runs after the menu has finished closing.
      QObject::connect(a, &QAction::triggered, qm, [frame, id]() { frame->PostMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0); });
      // Sent at once, so the frame can show the prompt of the item under the pointer.
      QObject::connect(a, &QAction::hovered, qm, [frame, id, menu]() {
        frame->SendMessage(WM_MENUSELECT, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(menu));
      });
    }
  }
}
}  // namespace

BOOL CBCGPMenuBar::Create(CWnd* parent, DWORD dwStyle, UINT nID) {
  CBCGPMDIFrameWnd* frame = FrameOf(parent);
  QMainWindow* mw = MainOf(frame);
  if (!mw) return FALSE;
  auto* bar = new QMenuBar(mw);
  bar->setObjectName("menubar");
  mw->setMenuBar(bar);
  // WS_VISIBLE is always added, as the bar is in view from the start.
  AttachWidget(bar, "BCGPMenuBar", dwStyle | WS_VISIBLE, static_cast<int>(nID), false);
  lxdock::WatchBarInput(this, bar);
  frame->m_bars.push_back(this);
  return TRUE;
}

CBCGPMenuBar::~CBCGPMenuBar() = default;

// Builds the bar from a menu that stays the caller's. Both m_pMenu and the connections point into
// it, so it has to outlive the bar or be replaced by another call.
void CBCGPMenuBar::CreateFromMenu(CMenu* menu) {
  auto* bar = qobject_cast<QMenuBar*>(lxafx::WidgetOf(this));
  CFrameWnd* frame = FrameOf(GetParent());
  if (!bar || !menu || !frame) return;
  m_pMenu = menu;
  // the menus of an earlier menu go with it (they show items of that menu)
  for (QAction* top : bar->actions())
    if (QMenu* old = top->menu()) old->deleteLater();
  bar->clear();
  m_shown.clear();
  // One slot for each top-level item, also for those without a popup, so that a slot number is
  // simply the position in the menu.
  m_shown.resize(menu->m_items.size());
  size_t index = 0;
  for (CMenu::Item& it : menu->m_items) {
    const size_t slot = index++;
    // A top-level item without a popup gets no entry on the bar.
    if (!it.popup) continue;
    QMenu* qm = bar->addMenu(QString::fromUtf8(static_cast<const char*>(it.text)));
    CMenu* sub = it.popup.get();
    // each showing works on a copy that the frame may change
    QObject::connect(qm, &QMenu::aboutToShow, qm, [this, qm, sub, frame, slot]() {
      auto shown = std::make_unique<CMenu>();
      shown->CopyFrom(*sub);
      PreparePopup(shown.get(), frame);
      FillQMenu(qm, shown.get(), frame);
      // The copy has to live on while the menu is open, as the Qt items point to it. It is stored
      // after the fill, so the previous copy goes only when qm already shows the new one.
      m_shown[slot] = std::move(shown);
    });
    QObject::connect(qm, &QMenu::aboutToHide, qm, [frame]() {
      // The high word 0xFFFF with no menu is how Windows reports that a menu has closed, so the
      // frame can drop its prompt.
      frame->PostMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    });
    // Filled from the original at first, so the menu has items before it is opened for the first
    // time.
    FillQMenu(qm, sub, frame);
  }
}

namespace {
// Drops every &. Both sides of the comparison pass through here, so the titles "&File" and "File"
// match.
QString WithoutMnemonics(QString text) { return text.remove('&'); }

// The enabled item of command id in an open menu or in its submenus, which
// are opened on the way as the user opens them.
QAction* FindMenuAction(QMenu* menu, UINT id) {
  for (QAction* a : menu->actions()) {
    if (QMenu* sub = a->menu()) {
      // The signal runs the same preparation and refill as a real opening, so the search sees the
      // up-to-date items.
      emit sub->aboutToShow();
      QAction* found = FindMenuAction(sub, id);
      emit sub->aboutToHide();
      if (found) return found;
    } else if (!a->isSeparator() && a->data().toUInt() == id) {
      // The first match, depth first, is returned even when it is disabled; ChooseMenuItem tests
      // for that.
      return a;
    }
  }
  return nullptr;
}
}  // namespace

// Runs a menu command as a user would: open the menu with that title, find the item, close,
// trigger. Returns TRUE only when an enabled item was found. Only the first menu with the title is
// tried.
BOOL CBCGPMenuBar::ChooseMenuItem(const char* title, UINT id) {
  auto* bar = qobject_cast<QMenuBar*>(lxafx::WidgetOf(this));
  if (!bar || !title) return FALSE;
  for (QAction* top : bar->actions()) {
    QMenu* menu = top->menu();
    if (!menu || WithoutMnemonics(top->text()) != WithoutMnemonics(QString::fromUtf8(title))) continue;
    menu->popup(bar->mapToGlobal(bar->actionGeometry(top).bottomLeft()));
    QAction* item = FindMenuAction(menu, id);
    // Read while the menu is still open, so it reflects the update handlers that ran for this
    // opening.
    const bool enabled = item && item->isEnabled();
    // as a click does: the menu closes (the focus goes back where it was),
    // then the item's command runs
    menu->hide();
    if (enabled) item->trigger();
    return enabled;
  }
  return FALSE;
}

// ---------------------------------------------------------------------------
BOOL CBCGPStatusBar::Create(CWnd* parent, DWORD dwStyle, UINT nID) {
  CBCGPMDIFrameWnd* frame = FrameOf(parent);
  QMainWindow* mw = MainOf(frame);
  if (!mw) return FALSE;
  auto* sb = new QStatusBar(mw);
  sb->setObjectName("statusbar");
  mw->setStatusBar(sb);
  // The status bar is not put in m_bars, so the loops over that list do not meet it.
  AttachWidget(sb, "msctls_statusbar32", dwStyle, static_cast<int>(nID), false);
  return TRUE;
}
BOOL CBCGPStatusBar::SetIndicators(const UINT* ids, int n) {
  m_panes.clear();
  for (int i = 0; i < n; ++i) {
    // The first pane takes the spare width and has no border; the others start at a width of 80.
    // Ids {ID_SEPARATOR, 5} thus give a stretching pane without text and a framed one with string
    // 5.
    Pane p{ids[i], i == 0 ? static_cast<UINT>(SBPS_STRETCH | SBPS_NOBORDERS) : static_cast<UINT>(SBPS_NORMAL), 80, ""};
    if (ids[i] != ID_SEPARATOR)
      if (const char* s = AfxLoadString(ids[i])) p.text = s;
    m_panes.push_back(p);
  }
  Refresh();
  return TRUE;
}
// Throws the pane labels away and makes them anew from m_panes, which is the only lasting record
// of the panes.
void CBCGPStatusBar::Refresh() {
  auto* sb = qobject_cast<QStatusBar*>(lxafx::WidgetOf(this));
  if (!sb) return;
  for (QLabel* l : sb->findChildren<QLabel*>("lxpane")) {
    sb->removeWidget(l);
    // Deleted at once, not later: a leftover label named "lxpane" would be found by the searches
    // in GetItemRect and SetPaneText.
    delete l;
  }
  // a pane as wide as the bar or wider covers the panes after it (the
  // menu prompt uses the whole bar that way)
  bool covered = false;
  int index = 0;
  for (const Pane& p : m_panes) {
    auto* l = new QLabel(QString::fromUtf8(static_cast<const char*>(p.text)));
    l->setObjectName("lxpane");
    // Records which pane a label belongs to, since Qt's order of children need not be the order on
    // the bar.
    l->setProperty("lxindex", index++);
    l->setEnabled(!(p.style & SBPS_DISABLED));
    if (!(p.style & SBPS_NOBORDERS)) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Hidden before it is added; the status bar keeps an explicitly hidden widget hidden.
    if (covered) l->hide();
    if (p.style & SBPS_STRETCH) {
      sb->addWidget(l, 1);
    } else {
      // The limit keeps a huge pane from forcing the frame wider: a width of 16384 asks for only
      // 2000.
      l->setMinimumWidth(std::min(p.width, 2000));
      sb->addPermanentWidget(l);
    }
    // Updated after the label is made, so the wide pane itself is shown and only those after it
    // are hidden.
    covered = covered || p.width >= 16384;
  }
  // Windows the program put on the bar (a progress gauge over a pane) stay
  // above the panes made anew.
  for (QWidget* child : sb->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (child->objectName() != "lxpane" && lxafx::WndOf(child)) child->raise();
}
BOOL CBCGPStatusBar::GetItemRect(int n, RECT* r) const {
  auto* sb = qobject_cast<QStatusBar*>(lxafx::WidgetOf(this));
  if (!sb || !r || n < 0 || n >= GetCount()) return FALSE;
  // New or changed labels may not have been placed yet; this gives them their final geometry
  // before it is read.
  if (QLayout* layout = sb->layout()) layout->activate();
  for (QLabel* l : sb->findChildren<QLabel*>("lxpane")) {
    if (!l->property("lxindex").isValid() || l->property("lxindex").toInt() != n) continue;
    // A pane covered by a wide one has no place on the bar, so it gives FALSE and r stays
    // untouched.
    if (l->isHidden()) return FALSE;
    const QRect g = l->geometry();
    *r = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    return TRUE;
  }
  return FALSE;
}
BOOL CBCGPStatusBar::SetPaneText(int n, const char* s, BOOL) {
  if (n < 0 || n >= GetCount()) return FALSE;
  m_panes[static_cast<size_t>(n)].text = s ? s : "";
  auto* sb = qobject_cast<QStatusBar*>(lxafx::WidgetOf(this));
  // The text is stored by now, so it counts as set even before the bar has a window.
  if (!sb) return TRUE;
  // The pane's own label takes the text; the panes are made anew only
  // when the bar holds no label of that pane.
  for (QLabel* l : sb->findChildren<QLabel*>("lxpane"))
    if (l->property("lxindex").isValid() && l->property("lxindex").toInt() == n) {
      const QString text = QString::fromUtf8(s ? s : "");
      // An unchanged text is not set again, which spares a repaint when a handler writes the same
      // text over and over.
      if (l->text() != text) l->setText(text);
      return TRUE;
    }
  Refresh();
  return TRUE;
}
CString CBCGPStatusBar::GetPaneText(int n) const {
  return n >= 0 && n < GetCount() ? m_panes[static_cast<size_t>(n)].text : CString();
}
// Leaves the caller's variables unchanged for a pane that does not exist, so they need a value
// beforehand.
void CBCGPStatusBar::GetPaneInfo(int n, UINT& id, UINT& style, int& width) const {
  if (n < 0 || n >= GetCount()) return;
  const Pane& p = m_panes[static_cast<size_t>(n)];
  id = p.id;
  style = p.style;
  width = p.width;
}
// Style and width decide how a label is added and which panes are covered, so all labels are
// rebuilt.
void CBCGPStatusBar::SetPaneInfo(int n, UINT id, UINT style, int width) {
  if (n < 0 || n >= GetCount()) return;
  Pane& p = m_panes[static_cast<size_t>(n)];
  p.id = id;
  p.style = style;
  p.width = width;
  Refresh();
}
UINT CBCGPStatusBar::GetPaneStyle(int n) const { return n >= 0 && n < GetCount() ? m_panes[static_cast<size_t>(n)].style : 0; }
void CBCGPStatusBar::SetPaneStyle(int n, UINT style) {
  if (n < 0 || n >= GetCount()) return;
  m_panes[static_cast<size_t>(n)].style = style;
  Refresh();
}
// Unlike the tool bar's method, this one matches ID_SEPARATOR too and gives the first pane with
// that id.
int CBCGPStatusBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_panes[static_cast<size_t>(i)].id == id) return i;
  return -1;
}

// Brings the title and the tool bar buttons up to date. Bars whose window is gone are skipped, and
// TRUE disables each button whose command has no handler.
void CBCGPMDIFrameWnd::OnIdleUpdateCmdUI() {
  OnUpdateFrameTitle(TRUE);
  for (CWnd* bar : m_bars)
    if (auto* tb = dynamic_cast<CBCGPToolBar*>(bar); tb && CWnd::FromHandle(tb->GetSafeHwnd()))
      tb->OnUpdateCmdUI(this, TRUE);
}
