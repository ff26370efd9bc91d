/*
 * Keeps the registry of the library's window classes and implements the gauge control. A class
 * name must be registered before a gauge, or any window from CreateZadevaWindow, can be made.
 * CGaugeCtrl holds the percentage and colour; its messages change them and ask the GaugeWidget to
 * repaint, and the widget reads them back from the control while painting. The two point at each
 * other, so the control cuts the widget's link when it is destroyed.
 */
#include "zadeva/zadeva.h"

#include <QColor>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "win/messages.h"

namespace {
std::mutex g_classLock;
std::set<std::string> g_classes;

BOOL RegisterClassName(const char* name)
{
  std::lock_guard<std::mutex> lock(g_classLock);
  // Registering a name again changes nothing in the set and still succeeds.
  g_classes.insert(name);
  return TRUE;
}

// The gauge's widget: paints the state of its control object.
class GaugeWidget : public QWidget {
 public:
  GaugeWidget(CGaugeCtrl* ctrl, QWidget* parent) : QWidget(parent), m_ctrl(ctrl)
  {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
  }
  // Called by the control's destructor; from then on paintEvent draws nothing instead of reading a
  // destroyed control.
  void Forget() { m_ctrl = nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override
  {
    if (!m_ctrl) return;
    QPainter p(this);
    const COLORREF c = m_ctrl->GetBackColor();
    const QRect all = rect();
    p.fillRect(all, QColor(GetRValue(c), GetGValue(c), GetBValue(c)));
    // Multiplies before dividing to keep the precision, then rounds down: 25 percent of 150 pixels
    // is 3750 / 100 = 37.
    const int filled = all.width() * m_ctrl->GetPercent() / 100;
    const QColor bar = palette().color(QPalette::Highlight);
    if (filled > 0) p.fillRect(QRect(all.left(), all.top(), filled, all.height()), bar);
    const QString text = QString::number(m_ctrl->GetPercent()) + QLatin1Char('%');
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(all, Qt::AlignCenter, text);
    // The part of the text over the bar in the bar's text colour.
    p.setClipRect(QRect(all.left(), all.top(), filled, all.height()));
    p.setPen(palette().color(QPalette::HighlightedText));
    p.drawText(all, Qt::AlignCenter, text);
  }

 private:
  CGaugeCtrl* m_ctrl;
};
}  // namespace

BOOL RegisterRuler(HINSTANCE) { return RegisterClassName("VK_Ruler"); }
BOOL RegisterGauge(HINSTANCE) { return RegisterClassName("VK_Gauge"); }
BOOL RegisterBitEdit(HINSTANCE) { return RegisterClassName("VK_BitEdit"); }

bool IsZadevaClassRegistered(const char* className)
{
  if (!className) return false;
  std::lock_guard<std::mutex> lock(g_classLock);
  return g_classes.count(className) != 0;
}

CGaugeCtrl::~CGaugeCtrl()
{
  // The link must be cut before DestroyWindow, so that a late paint cannot reach this object.
  if (auto* w = static_cast<QWidget*>(GetWidget())) static_cast<GaugeWidget*>(w)->Forget();
  DestroyWindow();
}

BOOL CGaugeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  // A control that already has a window is refused, so one object never gets a second widget.
  if (m_hWnd || !IsZadevaClassRegistered("VK_Gauge") || !(style & WS_CHILD) || !parent) return FALSE;
  auto* parentWidget = static_cast<QWidget*>(parent->GetWidget());
  if (!parentWidget) return FALSE;
  auto* w = new GaugeWidget(this, parentWidget);
  // A rectangle with its sides reversed gives size 0 rather than a negative one.
  w->setGeometry(rect.left, rect.top, static_cast<int>(std::max<LONG>(0, rect.right - rect.left)), static_cast<int>(std::max<LONG>(0, rect.bottom - rect.top)));
  AttachWidget(w, "VK_Gauge", style, static_cast<int>(id), true);
  w->setVisible((style & WS_VISIBLE) != 0);
  return TRUE;
}

LRESULT CGaugeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
  auto* w = static_cast<QWidget*>(GetWidget());
  switch (message) {
    case VKGM_SETPERCENT: {
      // The signed cast comes first so that a negative number sent as WPARAM clamps to 0 and not
      // to 100; 250 becomes 100.
      const int percent = static_cast<int>(std::clamp<long long>(static_cast<long long>(wParam), 0, 100));
      // Repeating the same percentage causes no repaint.
      if (percent != m_percent) {
        m_percent = percent;
        if (w) w->update();
      }
      return 0;
    }
    case VKGM_SETCOLOR:
      if (wParam == 1) {
        m_back = static_cast<COLORREF>(lParam);
        if (w) w->update();
      }
      return 0;
    case WM_SETFONT:
      m_font = reinterpret_cast<HANDLE>(wParam);
      return 0;
    default:
      return CWnd::WindowProc(message, wParam, lParam);
  }
}

CWnd* CreateZadevaWindow(const char* className, DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
  // This also turns away a null name, which must not reach the std::string below.
  if (!IsZadevaClassRegistered(className)) return nullptr;
  const std::string name = className;
  if (name == "VK_Gauge") {
    auto* gauge = new CGaugeCtrl;
    if (gauge->Create(style, rect, parent, id)) return gauge;
    delete gauge;
    return nullptr;
  }
  if (name == "VK_BitEdit") {
    auto* wnd = new CWnd;
    if (wnd->Create("VK_BitEdit", "", style, rect, parent, id)) return wnd;
    // Falls through to the null result at the end.
    delete wnd;
  }
  return nullptr;
}
