// A window's own scroll bars: bars along the right and bottom edges of its
// widget, over its picture, that leave it a smaller client area.
#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>

#include "afx/Wnd.h"
#include "afx/WndQt.h"

namespace {
// Indexed by the bar number, so SB_HORZ must be 0 and SB_VERT 1. BarOf finds a bar by this name.
const char* const kNames[2] = {"lxhbar", "lxvbar"};

// One bar, a child of the window's widget. The info member holds the values that count and the Qt
// slider is a copy of them: a user's action goes to the window as a scroll message, and the bar
// moves for good only if the window answers through SetScrollInfo.
class OwnBar : public QScrollBar {
 public:
  OwnBar(QWidget* parent, CWnd* wnd, int bar)
      : QScrollBar(bar == SB_HORZ ? Qt::Horizontal : Qt::Vertical, parent), m_wnd(wnd), m_bar(bar)
  {
    setObjectName(kNames[bar]);
    // A click on the bar must not take the keyboard focus from the window.
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) { OnAction(action); });
    connect(this, &QAbstractSlider::sliderReleased, this, [this] {
      Send(SB_THUMBPOSITION, info.nTrackPos);
      Send(SB_ENDSCROLL, 0);
    });
  }
  // Whether the bar is to be seen with its values.
  bool Wanted() const
  {
    // Worked in 64 bits because the count can exceed an int. For 0 to 99 and a page of 100 the
    // range is 100, which is not above the page, so the bar is hidden unless disableNoScroll is
    // set.
    const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    return used && (range > static_cast<long long>(info.nPage) || disableNoScroll);
  }
  void Apply()
  {
    const long long range = static_cast<long long>(info.nMax) - info.nMin + 1;
    const int page = static_cast<int>(std::min<long long>(info.nPage, 0x7fffffff));
    // The last position shows the last full page: 0 to 99 with a page of 10 gives 90.
    const int top = static_cast<int>(std::max<long long>(info.nMin, static_cast<long long>(info.nMax) - page + 1));
    QSignalBlocker block(this);
    setRange(info.nMin, std::max(info.nMin, top));
    setPageStep(std::max(1, page));
    setSingleStep(std::max(1, page / 10));
    setValue(info.nPos);
    // With disableNoScroll a bar that has nothing to scroll stays in view but is disabled.
    setEnabled(range > static_cast<long long>(info.nPage));
  }

  // nPos changes only through SetScrollInfo, while nTrackPos also follows the thumb during a drag.
  SCROLLINFO info;
  bool used = false;
  bool disableNoScroll = false;
  int wheelRest = 0;  // eighths of a degree not yet a notch

 private:
  void Send(UINT code, int pos)
  {
    if (!m_wnd || !m_wnd->GetSafeHwnd()) return;
    // Only 16 bits of the position fit in the message, so 70000 arrives as 4464; GetScrollInfo
    // with SIF_TRACKPOS gives the full value during a drag.
    m_wnd->SendMessage(m_bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
  }
  void OnAction(int action)
  {
    UINT code;
    switch (action) {
      case SliderSingleStepAdd: code = SB_LINEDOWN; break;
      case SliderSingleStepSub: code = SB_LINEUP; break;
      case SliderPageStepAdd: code = SB_PAGEDOWN; break;
      case SliderPageStepSub: code = SB_PAGEUP; break;
      case SliderToMinimum: code = SB_TOP; break;
      case SliderToMaximum: code = SB_BOTTOM; break;
      case SliderMove: code = SB_THUMBTRACK; break;
      default: return;
    }
    // The window may destroy the bar while it handles a message, so self is tested after a Send
    // before members are used again.
    QPointer<OwnBar> self(this);
    // When Qt reports an action it has moved sliderPosition but not yet the value. The new place
    // is therefore read here, and setting sliderPosition to info.nPos at the end undoes the move
    // unless the window took it up.
    if (code == SB_THUMBTRACK) info.nTrackPos = sliderPosition();
    Send(code, code == SB_THUMBTRACK ? info.nTrackPos : 0);
    if (!self) return;
    // A drag gets its SB_ENDSCROLL from the release of the thumb instead.
    if (code != SB_THUMBTRACK && !isSliderDown()) Send(SB_ENDSCROLL, 0);
    // the bar stands where the window put it
    if (self) setSliderPosition(info.nPos);
  }

  CWnd* m_wnd;
  int m_bar;
};

// Looks at direct children only, so that the bars of a child window are not taken for this
// widget's. Null until SetScrollInfo has made the bar.
OwnBar* BarOf(const QWidget* w, int bar)
{
  if (!w || (bar != SB_HORZ && bar != SB_VERT)) return nullptr;
  return w->findChild<OwnBar*>(kNames[bar], Qt::FindDirectChildrenOnly);
}

int Thickness(const QWidget* w) { return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w); }

// Puts the bars along the edges; true when the shown ones changed.
bool Layout(QWidget* w)
{
  OwnBar* h = BarOf(w, SB_HORZ);
  OwnBar* v = BarOf(w, SB_VERT);
  // Both answers are needed before either bar is placed, as each is shortened by the other's
  // thickness to leave the corner free.
  const bool showH = h && h->Wanted(), showV = v && v->Wanted();
  // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
  // whole window is not yet shown.
  const bool changed = (h && showH == h->isHidden()) || (v && showV == v->isHidden());
  const int t = Thickness(w);
  if (h) {
    h->setGeometry(0, w->height() - t, std::max(0, w->width() - (showV ? t : 0)), t);
    h->setVisible(showH);
    h->raise();
  }
  if (v) {
    v->setGeometry(w->width() - t, 0, t, std::max(0, w->height() - (showH ? t : 0)));
    v->setVisible(showV);
    v->raise();
  }
  return changed;
}

}  // namespace

namespace lxafx {
// Goes by Wanted and not by what is on the screen, so it is right even before the bars are laid
// out. A widget of 200 by 100 with only a vertical bar 16 wide has a client area of 184 by 100.
QSize ClientSizeOf(const QWidget* w)
{
  QSize s = w->size();
  const int t = Thickness(w);
  if (OwnBar* h = BarOf(w, SB_HORZ); h && h->Wanted()) s.rheight() -= t;
  if (OwnBar* v = BarOf(w, SB_VERT); v && v->Wanted()) s.rwidth() -= t;
  return s.expandedTo(QSize(0, 0));
}

// Unlike SetScrollInfo, this posts no WM_SIZE when the shown bars change.
void LayoutOwnScrollBars(QWidget* w) { Layout(w); }

// True means the event is used up, even if it was too small to scroll a line. A sideways turn, or
// any turn with Shift held, goes to the horizontal bar.
bool WheelScrollsOwnBars(CWnd* wnd, QWheelEvent* we)
{
  QWidget* w = WidgetOf(wnd);
  if (!w) return false;
  const QPoint angle = we->angleDelta();
  int bar = SB_VERT;
  int delta = angle.y();
  if (angle.x() != 0 && angle.y() == 0) {
    bar = SB_HORZ;
    delta = angle.x();
  } else if (we->modifiers() & Qt::ShiftModifier) {
    bar = SB_HORZ;
  }
  OwnBar* b = BarOf(w, bar);
  if (!b || !b->Wanted() || !b->isEnabled()) return false;
  // A notch is 120 units, and fine wheels send less at a time. The rest is carried over with its
  // sign: three turns of 50 give no notch, no notch, then one notch with 30 left.
  b->wheelRest += delta;
  const int notches = b->wheelRest / 120;
  b->wheelRest -= notches * 120;
  const int lines = std::abs(notches) * std::max(1, QApplication::wheelScrollLines());
  // A handler may destroy the window, so it is checked before each line is sent.
  for (int i = 0; i < lines && wnd->GetSafeHwnd(); ++i)
    wnd->SendMessage(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(notches > 0 ? SB_LINEUP : SB_LINEDOWN, 0), 0);
  if (lines && wnd->GetSafeHwnd())
    wnd->SendMessage(bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
  return true;
}
}  // namespace lxafx

// Makes the bar on first use and takes over only the range, page and position that the mask names.
// A maximum below the minimum is raised to it.
BOOL CWnd::SetScrollInfo(int nBar, const SCROLLINFO* si, BOOL)
{
  QWidget* w = lxafx::WidgetOf(this);
  if (!w || !si || (nBar != SB_HORZ && nBar != SB_VERT)) return FALSE;
  OwnBar* b = BarOf(w, nBar);
  if (!b) b = new OwnBar(w, this, nBar);
  b->used = true;
  if (si->fMask & SIF_RANGE) {
    b->info.nMin = si->nMin;
    b->info.nMax = std::max(si->nMin, si->nMax);
  }
  if (si->fMask & SIF_PAGE) b->info.nPage = si->nPage;
  if (si->fMask & SIF_POS) b->info.nPos = si->nPos;
  b->disableNoScroll = (si->fMask & SIF_DISABLENOSCROLL) != 0;
  // the position stays within the range less a page
  const long long last = std::max<long long>(b->info.nMin, static_cast<long long>(b->info.nMax) - std::max<UINT>(b->info.nPage, 1) + 1);
  // For 0 to 99 and a page of 10 a position of 95 becomes 90. A page of 0 counts as 1, which lets
  // the position reach nMax.
  b->info.nPos = static_cast<int>(std::clamp<long long>(b->info.nPos, b->info.nMin, last));
  if (!b->isSliderDown()) b->info.nTrackPos = b->info.nPos;  // no tracking: where the bar is
  b->Apply();
  if (Layout(w)) {
    // the client area changed with the bars shown: the window hears of it
    // once the caller, who may be in the middle of its own layout, is done
    const QSize client = lxafx::ClientSizeOf(w);
    PostMessage(WM_SIZE, 0, MAKELPARAM(client.width(), client.height()));
  }
  return TRUE;
}

// An nMask of 0 means that si->fMask chooses the fields; fields not chosen are left untouched.
BOOL CWnd::GetScrollInfo(int nBar, SCROLLINFO* si, UINT nMask) const
{
  OwnBar* b = BarOf(lxafx::WidgetOf(this), nBar);
  if (!b || !si) return FALSE;
  const UINT mask = nMask ? nMask : si->fMask;
  if (mask & SIF_RANGE) {
    si->nMin = b->info.nMin;
    si->nMax = b->info.nMax;
  }
  if (mask & SIF_PAGE) si->nPage = b->info.nPage;
  if (mask & SIF_POS) si->nPos = b->info.nPos;
  if (mask & SIF_TRACKPOS) si->nTrackPos = b->info.nTrackPos;
  return TRUE;
}

// The old position is read first because SetScrollInfo overwrites it. The new one is held to the
// range there.
int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw)
{
  SCROLLINFO si;
  const int old = GetScrollPos(nBar);
  si.fMask = SIF_POS;
  si.nPos = nPos;
  SetScrollInfo(nBar, &si, bRedraw);
  return old;
}

int CWnd::GetScrollPos(int nBar) const
{
  OwnBar* b = BarOf(lxafx::WidgetOf(this), nBar);
  return b ? b->info.nPos : 0;
}

// Visibility is asked relative to the parent, so a bar counts as shown even while its window is
// hidden.
BOOL CWnd::IsScrollBarShown(int nBar) const
{
  OwnBar* b = BarOf(lxafx::WidgetOf(this), nBar);
  return b && b->isVisibleTo(b->parentWidget()) && b->Wanted();
}
