/*
 * Fills the four panes of the map window's status bar and runs the progress gauge that is laid
 * over pane 1. The Show methods format values through the registered document info and write them
 * while the bar's update count is at least 1. A CStatusGauge with a window lowers that count for
 * its lifetime, which holds those texts back, and writes its own message and remaining time
 * directly. Other threads store progress requests under a lock and post a message, which the bar's
 * message handler turns into a gauge.
 */
#include "mapview/StatusBar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "base/Undo.h"
#include "core/Globals.h"
#include "core/Messages.h"
#include "core/ProgressGauge.h"
#include "core/StringTable.h"
#include "document/DocumentFile.h"
#include "afx/Input.h"
#include "view/DrawingContexts.h"
#include "zadeva/zadeva.h"

namespace {
// Set from outside and not owned here. Either of the first two may be null at any time, and a null
// poll means that nothing can cancel a gauge.
CMapStatusBar* g_statusBar = nullptr;
StatusDocumentInfo* g_docInfo = nullptr;
InterruptPoll g_interruptPoll = nullptr;

long ClockMs()
{
  // Goes to double before multiplying, so that the tick count times 1000 cannot overflow an
  // integer.
  return static_cast<long>(static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC);
}
// Not null at any time: SetGaugeClock puts ClockMs back when it is given null. The gauge factory
// below follows the same rule.
GaugeClock g_gaugeClock = ClockMs;

// The "VK_Gauge" control of the general library as the bar's child; a bar
// without a window (its panes kept without one) gets the record alone.
GaugeWindow* DefaultGaugeWindow(CWnd* bar, const RECT& r)
{
  CWnd* control = nullptr;
  if (bar && bar->m_hWnd) {
    control = CreateZadevaWindow("VK_Gauge", WS_CHILD, r, bar, GAUGE_CONTROL_ID);
    // A null result leaves the gauge without a window; it then works through the pane texts alone.
    if (!control) return nullptr;
  }
  auto* w = new GaugeWindow;
  w->rect = r;
  w->control = control;
  return w;
}
GaugeWindowFactory g_gaugeFactory = DefaultGaugeWindow;

// The system's button-face colour, the gauge's background.
constexpr COLORREF kButtonFace = RGB(192, 192, 192);

// Pane 1's rectangle in the bar, shrunk by one pixel on each side: where
// the bar lays the pane out; otherwise (pane 0 stretches) on a bar window
// panes 1-3 sit at its right end, without one they follow the panes' own
// widths from the left.
RECT GaugePaneRect(CBCGPStatusBar* bar)
{
  RECT pane{};
  if (bar->m_hWnd && bar->GetItemRect(1, &pane) && pane.right - pane.left > 2 && pane.bottom - pane.top > 2)
    return RECT{pane.left + 1, pane.top + 1, pane.right - 1, pane.bottom - 1};
  // Panes the bar does not have count as width 0.
  int widths[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4 && i < bar->GetCount(); ++i) {
    UINT id, style;
    bar->GetPaneInfo(i, id, style, widths[i]);
  }
  int left = widths[0], height = 20;
  if (bar->m_hWnd) {
    RECT c;
    bar->GetClientRect(&c);
    // Measured from the right end: a client width of 800 with panes of 100, 150 and 120 puts pane
    // 1 at 430, and the gauge one pixel further in.
    if (c.right - c.left > 0) left = std::max(0, static_cast<int>(c.right - c.left) - widths[1] - widths[2] - widths[3]);
    if (c.bottom - c.top > 2) height = static_cast<int>(c.bottom - c.top);
  }
  return RECT{left + 1, 1, left + widths[1] - 1, height - 1};
}

// Pane widths: the text extent of the widest expected text in the bar's font.
int TextWidth(const char* text)
{
  if (!text) return 80;
  CHdcGDC dc(nullptr);
  if (!dc.GetHGDC()) return 80;
  dc.SetMapMode(IMA_MM_TEXT);
  dc.SetTextFace("DejaVu Sans");
  dc.SetTextHeight(12);
  double cx = 0, cy = 0;
  if (!dc.GetTextExtent(text, &cx, &cy)) return 80;
  return static_cast<int>(std::ceil(cx));
}

// Indexed by the unit number. A null entry means there is no fixed format: ShowRadius picks one
// for 14 itself and shows the object's size for 0.
const char* const kRadiusFormats[16] = {
    nullptr,
    "Radius = %s mi",
    "Radius = %s km",
    "Radius = %s m",
    "Radius = %s cm",
    "Radius = %s mm",
    "Radius = %s ft",
    "Radius = %s usft",
    "Radius = %s yd",
    "Radius = %s naut",
    "Radius = %s in",
    "Radius = %s link",
    "Radius = %s chain",
    "Radius = %s rod",
    nullptr,  // 14: with or without the degree sign
    "Radius = %s unit of 1",
};
}  // namespace

CMapStatusBar* GetMapStatusBar() { return g_statusBar; }
namespace {

// Long reads and writes below the windows (documents, layers' objects,
// pastes) show the bar's gauge; Esc cancels.
void InstallDocumentLoadGauge()
{
  // Hooks that are already in place stay, so setting the bar again changes nothing.
  ProgressGaugeHooks& hooks = GetProgressGaugeHooks();
  if (hooks.open)
    return;
  hooks.open = [](const char* message) -> void* { return new CStatusGauge(message, GAUGE_ESC_CANCELS, 100); };
  hooks.fraction = [](void* gauge, double done) { return static_cast<CStatusGauge*>(gauge)->SetFraction(done); };
  // Deletes what the open hook made, so each opened gauge has to be closed once, also after a
  // cancel.
  hooks.close = [](void* gauge) { delete static_cast<CStatusGauge*>(gauge); };
}

}  // namespace

void SetMapStatusBar(CMapStatusBar* bar)
{
  g_statusBar = bar;
  if (bar)
    InstallDocumentLoadGauge();
}

// Hands back the previous clock so that the caller can restore it.
GaugeClock SetGaugeClock(GaugeClock clock)
{
  GaugeClock old = g_gaugeClock;
  g_gaugeClock = clock ? clock : ClockMs;
  return old;
}
long GaugeNow() { return g_gaugeClock(); }

InterruptPoll SetInterruptPoll(InterruptPoll poll)
{
  InterruptPoll old = g_interruptPoll;
  g_interruptPoll = poll;
  return old;
}

void SetStatusDocumentInfo(StatusDocumentInfo* info) { g_docInfo = info; }
StatusDocumentInfo* GetStatusDocumentInfo() { return g_docInfo; }

GaugeWindowFactory SetGaugeWindowFactory(GaugeWindowFactory factory)
{
  GaugeWindowFactory old = g_gaugeFactory;
  g_gaugeFactory = factory ? factory : DefaultGaugeWindow;
  return old;
}

// ---------------------------------------------------------------------------
// The bar's own progress control

CProgressStatusBar::~CProgressStatusBar() = default;

// With delayed set, the control does not appear yet; SetProgressPos shows it at the first call
// more than 500 ms later. Resetting the last position to -1 lets a first position of 0 through.
void CProgressStatusBar::BeginProgress(int low, int high, const char* text, bool delayed)
{
  m_lastPosSent = -1;
  m_progressExists = true;
  m_low = low;
  m_high = high;
  m_progressPos = low;
  m_progressText = text ? text : "";
  m_delayedShow = delayed;
  if (delayed)
    m_delayStart = GaugeNow();
  else
    m_progressShown = true;
}

void CProgressStatusBar::SetProgressPos(int pos)
{
  if (m_delayedShow && GaugeNow() - m_delayStart > 500) {
    m_progressShown = true;
    m_delayedShow = false;
  }
  if (pos != m_lastPosSent) {
    m_lastPosSent = pos;
    // Moves at multiples of 10 only: after 30, a call with 37 is remembered as sent but the shown
    // position stays 30.
    if (pos % 10 == 0 && m_progressExists) m_progressPos = pos;
  }
}

void CProgressStatusBar::StepIt()
{
  if (m_progressExists) m_progressPos = std::min(m_high, m_progressPos + m_step);
}

void CProgressStatusBar::SetStep(int n)
{
  if (m_progressExists) m_step = n;
}

void CProgressStatusBar::EndProgress()
{
  m_delayedShow = false;
  m_progressShown = false;
  SetWindowText("");
  m_progressExists = false;
}

void CProgressStatusBar::OnTimer()
{
  if (CMapStatusBar* bar = GetMapStatusBar()) bar->SetPaneText(0, m_progressText);
  m_progressShown = true;
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CMapStatusBar, CBCGPStatusBar)
ON_MESSAGE(WM_TIMER, OnTimerMsg)
ON_MESSAGE(WM_LX_STATUSUPDATE, OnStatusUpdateMsg)
END_MESSAGE_MAP()

CMapStatusBar::CMapStatusBar() = default;

LRESULT CMapStatusBar::OnTimerMsg(WPARAM id, LPARAM)
{
  // Filters foreign timers here, because OnTimedMessageTimer throws for an id that is not the
  // running one.
  if (id == m_timer && m_timer) OnTimedMessageTimer(id);
  return 0;
}

LRESULT CMapStatusBar::OnStatusUpdateMsg(WPARAM, LPARAM)
{
  ServiceProgressRequest();
  return 0;
}

CMapStatusBar::~CMapStatusBar()
{
  // The gauge's destructor writes to this bar's panes, so it has to go while the bar is still
  // whole.
  delete m_threadGauge;
  m_threadGauge = nullptr;
  if (g_statusBar == this) g_statusBar = nullptr;
}

bool CMapStatusBar::CreatePanes(CWnd* frame)
{
  if (!Create(frame, 0x50008200, 59393)) return false;
  return SetupPanes();
}

bool CMapStatusBar::SetupPanes()
{
  static const UINT ids[4] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
  if (!SetIndicators(ids, 4)) {
    ReportError(0, "Unable to create status panes");
    return false;
  }
  for (int i = 0; i < 4; ++i) {
    UINT id, style;
    int width;
    GetPaneInfo(i, id, style, width);
    // Pane 0 takes the spare width; the others keep the width of their sample text.
    if (i == 0) style |= SBPS_STRETCH;
    SetPaneInfo(i, id, style, TextWidth(LoadStringText(7022 + i)));
  }
  // Until this point the count keeps the Show methods from writing to panes that do not exist.
  m_updateCount = 1;
  return true;
}

void CMapStatusBar::Repaint()
{
  ++m_repaints;
  // Paints at once instead of waiting for the message loop, which does not run during a long
  // operation.
  UpdateWindow();
}

// While the count is below 1 the text is dropped, not kept for later; the repaint happens either
// way.
void CMapStatusBar::SetPaneTextNow(int pane, const char* text)
{
  if (m_updateCount >= 1) SetPaneText(pane, text ? text : "", TRUE);
  Repaint();
}

void CMapStatusBar::ClearPane(int pane)
{
  if (pane < 0 || pane > 3) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // Pane 0 also loses its default text, otherwise the end of a timed message would bring it back.
  if (pane == 0) m_defaultText.Empty();
  SetPaneTextNow(pane, "");
}

// The text also becomes the default that timed messages and gauges return to, and pane 2 is
// brought up to date with it. A count of 1 or more implies that the document info is present.
void CMapStatusBar::ShowSelectionCount()
{
  if (m_updateCount < 1) return;
  CString text;
  const int n = g_docInfo ? g_docInfo->GetSelectedCount() : 0;
  if (n >= 2)
    text.Format("%d Objects Selected", n);
  else if (n == 1)
    text = g_docInfo->GetSingleSelectionText();
  else
    text = "Nothing Selected";
  m_defaultText = text;
  SetPaneTextNow(0, text);
  ShowObjectInfo(nullptr);
}

// With null it measures the selection, and empties pane 2 when there is none. The absolute values
// let a rectangle dragged to the left or upwards show positive lengths.
void CMapStatusBar::ShowObjectInfo(const RECT* r)
{
  if (m_updateCount < 1) return;
  RECT b;
  if (!r) {
    if (!g_docInfo || !g_docInfo->GetSelectionBounds(&b)) {
      SetPaneTextNow(2, "");
      return;
    }
    r = &b;
  }
  if (!g_docInfo) return;
  const CString w = g_docInfo->FormatPageLength(std::abs(r->right - r->left));
  const CString h = g_docInfo->FormatPageLength(std::abs(r->bottom - r->top));
  CString text = w;
  text += " x ";
  text += h;
  SetPaneTextNow(2, text);
}

void CMapStatusBar::ShowCursorPosition(int x, int y)
{
  if (m_updateCount < 1 || !g_docInfo) return;
  // Skips a repeated position, since mouse messages can arrive without movement; pressing Ctrl and
  // Shift alone therefore shows at the next move. A position that comes while updates are held
  // back is not remembered, so it is still shown afterwards.
  if (m_haveLastPos && m_lastPos.x == x && m_lastPos.y == y) return;
  m_haveLastPos = true;
  m_lastPos = POINT{x, y};
  // Ctrl and Shift held together: the position in logical units
  const bool raw = m_rawKeys || (GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) < 0);
  SetPaneTextNow(1, g_docInfo->FormatCursorPosition(x, y, raw));
}

void CMapStatusBar::ShowOffset(int dx, int dy)
{
  if (m_updateCount < 1 || !g_docInfo) return;
  CString text = "dx=";
  text += g_docInfo->FormatPageLength(dx);
  text += ", dy=";
  // With the ruler origin not at the top left, the sign flips: a dy of 50 is shown as the length
  // of -50.
  text += g_docInfo->FormatPageLength(g_rulerOrgAtTopLeft ? dy : -dy);
  SetPaneTextNow(2, text);
}

void CMapStatusBar::ShowDistance(double value, int unit)
{
  if (m_updateCount < 1 || !g_docInfo) return;
  SetPaneTextNow(2, g_docInfo->FormatLinearValue(unit, value));
}

void CMapStatusBar::ShowAngle(double degrees)
{
  if (m_updateCount < 1) return;
  char buf[64];
  // The two bytes are the degree sign in UTF-8.
  std::snprintf(buf, sizeof buf, "%.1lf\xC2\xB0", degrees);
  SetPaneTextNow(2, buf);
}

void CMapStatusBar::ShowRadius(const RECT* r, double radius, int unit)
{
  if (m_updateCount < 1) return;
  // The range test protects the table index; units outside 1 to 15 end up showing the rectangle's
  // size instead of a radius.
  const char* format = unit >= 1 && unit <= 15 ? kRadiusFormats[unit] : nullptr;
  if (unit == 14)
    format = g_docInfo && g_docInfo->HasCoordinateSystem() ? "Radius = %s\xC2\xB0" : "Radius = %s";
  if (!format) {
    ShowObjectInfo(r);
    return;
  }
  CString number;
  if (g_docInfo) {
    number = g_docInfo->FormatNumber(radius);
  } else {
    number.Format("%g", radius);
  }
  CString text;
  text.Format(format, static_cast<const char*>(number));
  SetPaneTextNow(2, text);
}

void CMapStatusBar::ShowActiveLayer()
{
  if (m_updateCount < 1) return;
  SetPaneTextNow(3, g_docInfo ? g_docInfo->GetActiveLayerName() : CString());
}

// Shows a text in pane 0 for ms milliseconds; with 0 it stays until something replaces it. A null
// format brings back the default text. While updates are held back the call does nothing, and a
// running timer goes on.
void CMapStatusBar::ShowTimedMessage(unsigned ms, const char* format, ...)
{
  if (m_updateCount < 1) return;
  CString text;
  if (format) {
    // Longer messages are cut to 160 characters.
    char buf[161];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    text = buf;
  } else {
    text = m_defaultText;
  }
  SetPaneTextNow(0, text);
  // The earlier message's timer has to stop first, or it would end the new message too soon.
  if (m_timer) {
    if (m_hWnd) KillTimer(m_timer);
    m_timer = 0;
  }
  if (ms) {
    m_timer = 1;
    if (m_hWnd) SetTimer(m_timer, ms);
  }
}

void CMapStatusBar::OnTimedMessageTimer(UINT_PTR id)
{
  if (id != m_timer || !m_timer) {
    SET_ERRLOC();
    ThrowError(-1);
  }
  // A window timer repeats until it is killed.
  if (m_hWnd) KillTimer(m_timer);
  m_timer = 0;
  SetPaneTextNow(0, m_defaultText);
}

// Shares its count with the gauges: from 1, a hide and a gauge bring it to -1, and texts are
// written again when both have ended.
void CMapStatusBar::AdjustShowCount(bool show)
{
  m_updateCount += show ? 1 : -1;
  m_shown = m_updateCount >= 1;
  if (m_hWnd) ShowWindow(m_shown ? SW_SHOW : SW_HIDE);
}

// May be called from any thread. The first thread to ask owns the gauge until it reports a
// fraction of 1 or more; requests of others are ignored meanwhile. Only the latest message and
// fraction are kept, so quick requests merge into one update.
void CMapStatusBar::RequestProgress(const char* message, double fraction)
{
  {
    std::lock_guard<std::mutex> guard(m_lock);
    const std::thread::id me = std::this_thread::get_id();
    if (m_requestingThread != std::thread::id{} && m_requestingThread != me) return;
    m_requestingThread = me;
    m_requestedMessage = message ? message : "";
    m_requestedFraction = fraction;
  }
  // Posted after the lock is released, because the handler takes the same lock.
  PostMessage(WM_LX_STATUSUPDATE, 0, 0);
}

// Fractions of 0.2, 0.6 and 1.0 make the gauge, move it, and then delete it and release the owner.
// The first one creates the gauge without applying its fraction.
void CMapStatusBar::ServiceProgressRequest()
{
  std::lock_guard<std::mutex> guard(m_lock);
  // Messages still queued after the owner was released end here.
  if (m_requestingThread == std::thread::id{}) return;
  if (m_threadGauge) {
    if (m_requestedFraction < 1.0) {
      m_threadGauge->SetFraction(m_requestedFraction);
    } else {
      delete m_threadGauge;
      m_threadGauge = nullptr;
      m_requestingThread = std::thread::id{};
    }
  } else if (m_requestedFraction < 1.0) {
    m_threadGauge = new CStatusGauge(m_requestedMessage, GAUGE_TIME_REMAINING, 100);
  } else {
    // A request that ends before any gauge was made: the owner is released,
    // so that other threads' requests are served again.
    m_requestingThread = std::thread::id{};
  }
}

void CMapStatusBar::OnUpdateCmdUI()
{
  // Three blanks in pane 0 are the sign to refill the panes. Writing a new text removes the sign,
  // so the work is not repeated at each idle update.
  if (GetPaneText(0) != "   ") return;
  if (g_docInfo && g_docInfo->ActiveViewIsMapView()) {
    ShowSelectionCount();
  } else {
    for (int i = 0; i < GetCount(); ++i) SetPaneText(i, "", TRUE);
  }
}

// ---------------------------------------------------------------------------
// The gauge

GaugeWindow::~GaugeWindow() { delete control; }

void GaugeWindow::Show()
{
  visible = true;
  // Shows the control without taking the activation from the window in use.
  if (control && control->m_hWnd) control->ShowWindow(SW_SHOWNOACTIVATE);
}

void GaugeWindow::SetPercent(int p)
{
  percent = p;
  if (control && control->m_hWnd) control->SendMessage(1025, static_cast<WPARAM>(p), 0);
}

void GaugeWindow::SetColor(COLORREF c)
{
  color = c;
  if (control && control->m_hWnd) control->SendMessage(1028, 1, static_cast<LPARAM>(c));
}

// Works without a bar too: the texts are skipped, while SetFraction still polls for a cancel. The
// bar is kept as a plain pointer and has to outlive the gauge.
CStatusGauge::CStatusGauge(const char* message, int options, int interval)
    : m_bar(GetMapStatusBar()), m_options(options), m_interval(interval)
{
  m_start = m_lastUpdate = GaugeNow();
  if (!m_bar) return;
  const RECT pane = GaugePaneRect(m_bar);
  m_window = g_gaugeFactory(m_bar, pane);
  if (m_window) {
    // Stays hidden until the first update later than the interval, so a short task does not flash
    // a gauge.
    m_window->visible = false;
    m_window->SetColor(kButtonFace);
  }
  // The bar's update count is lowered only while a gauge window lives, so
  // a gauge that has no window leaves the bar working.
  if (m_window) {
    --m_bar->m_updateCount;
    m_countLowered = true;
  }
  // Written directly, as SetPaneTextNow would drop it now that the count is lowered.
  m_bar->SetPaneText(0, message ? message : "", TRUE);
  m_bar->Repaint();
}

CStatusGauge::~CStatusGauge()
{
  if (!m_bar) return;
  if (m_window) {
    delete m_window;
    m_window = nullptr;
  }
  if (m_options & GAUGE_TIME_REMAINING) m_bar->SetPaneText(2, "", TRUE);
  // Raised before the test below. If another gauge or a hidden bar still keeps the count under 1,
  // pane 0 retains its text.
  if (m_countLowered) ++m_bar->m_updateCount;
  if (m_bar->m_updateCount >= 1) m_bar->SetPaneText(0, m_bar->m_defaultText, TRUE);
  m_bar->Repaint();
}

// 3725 gives 1:02:05, 125 gives 02:05 and 45 gives 45 sec.
CString CStatusGauge::FormatTimeRemaining(long seconds)
{
  CString text;
  const long H = seconds / 3600, M = (seconds % 3600) / 60, S = seconds % 60;
  if (H >= 1)
    text.Format("Time remaining: %ld:%02ld:%02ld", H, M, S);
  else if (M > 0)
    text.Format("Time remaining: %02ld:%02ld", M, S);
  else
    text.Format("Time remaining: %ld sec", S);
  return text;
}

// Redraws at most once per interval but polls for a cancel on each call. Returns false once the
// user has cancelled, and the caller's loop is expected to stop then.
bool CStatusGauge::SetFraction(double fraction)
{
  const long now = GaugeNow();
  if (now - m_lastUpdate > m_interval) {
    // The panes move as their texts change: the gauge follows its pane.
    if (m_window && m_window->control && m_bar) {
      const RECT pane = GaugePaneRect(m_bar);
      if (!EqualRect(&pane, &m_window->rect)) {
        m_window->rect = pane;
        m_window->control->MoveWindow(&pane);
      }
    }
    if (m_window && !m_window->visible) m_window->Show();
    fraction = std::clamp(fraction, 0.0, 1.0);
    if (m_window) m_window->SetPercent(static_cast<int>(std::lround(fraction * 100.0)));
    if ((m_options & GAUGE_TIME_REMAINING) && m_bar) {
      const double t = (now - m_start) / 1000.0;
      // Older samples fade by this factor at each update, so the estimate follows a change of
      // speed.
      const double r = 0.985;
      m_St = m_St * r + t;
      m_Stt = m_Stt * r + t * t;
      m_Sf = m_Sf * r + fraction;
      m_Stf = m_Stf * r + t * fraction;
      CString text = "Time remaining: estimating";
      if (fraction > 0.01) {
        // The weights 1, r, r squared and so on add up to W in the long run, about 67 samples. W
        // stands in for the sample count in a least-squares line of fraction over time.
        const double W = 1.0 / (1.0 - r);
        const double h = W * m_Stf - m_St * m_Sf;
        long seconds = 1;
        // Without a measurable rise of the fraction there is no slope to divide by, and the
        // estimate stays at 1 second.
        if (h > DBL_MIN) {
          // The remaining fraction divided by the slope, plus one second. A first sample of 0.1
          // after 2 seconds has slope 0.05, so 0.9 / 0.05 + 1 is about 19 seconds.
          const double est = (W * m_Stt - m_St * m_St) * (1.0 - fraction) / h + 1.0;
          // Bounded before the cast, because converting a double too large for long is undefined.
          seconds = est >= 2147483647.0 ? 2147483647L : est <= 0 ? 0 : static_cast<long>(est);
        }
        text = FormatTimeRemaining(seconds);
      }
      if (m_options & GAUGE_ESC_CANCELS) text += "  (Esc to Cancel)";
      m_bar->SetPaneText(2, text, TRUE);
      m_bar->Repaint();
    }
    m_lastUpdate = now;
  }
  return ContinueOrCancel();
}

// Passes on every k-th step: i = 150 of n = 200 with k = 50 sends 0.75. The steps between return
// true without polling, so a cancel shows at the next multiple of k. An index out of range or an n
// below 1 counts as 0.
bool CStatusGauge::Step(int i, int n, int k)
{
  if (k > 1 && i % k != 0) return true;
  const double f = (i < 0 || i > n || n < 1) ? 0.0 : static_cast<double>(i) / n;
  return SetFraction(f);
}

// Changes the text but keeps the start time and the sums; Restart is the call for a new task.
void CStatusGauge::SetMessage(const char* message)
{
  if (!m_bar) return;
  m_bar->SetPaneText(0, message ? message : "", TRUE);
  if (m_options & GAUGE_TIME_REMAINING) m_bar->SetPaneText(2, "", TRUE);
  m_bar->Repaint();
}

void CStatusGauge::Restart()
{
  m_start = m_lastUpdate = GaugeNow();
  // Samples of the earlier run would distort the new slope. A cancel already noted is not reset.
  m_St = m_Stt = m_Sf = m_Stf = 0;
  if (m_window) m_window->SetPercent(0);
  if ((m_options & GAUGE_TIME_REMAINING) && m_bar) {
    m_bar->SetPaneText(2, "", TRUE);
    m_bar->Repaint();
  }
}

// A cancel sticks: once the poll has reported it, it is not asked again and the answer stays
// false. Without the Esc option the poll is not called.
bool CStatusGauge::ContinueOrCancel()
{
  if (!(m_options & GAUGE_ESC_CANCELS)) return true;
  if (!m_cancelled && g_interruptPoll && g_interruptPoll()) m_cancelled = true;
  return !m_cancelled;
}
