// The main frame's status bar: pane 0 messages and the selection text, pane 1
// the cursor position (covered by a running gauge), pane 2 measures and the
// gauge's time remaining, pane 3 the active layer's name. On top of it the
// progress gauge that long operations create as a local object.
//
// Threads: only RequestProgress may be called off the user-interface
// thread; it touches the four request fields under the bar's lock and posts
// WM_LX_STATUSUPDATE (1591). Everything else, the gauge included, runs on the
// user-interface thread.
#pragma once

#include <mutex>
#include <string>
#include <thread>

#include "afx/afx.h"
#include "docking/Docking.h"
#include "win/win.h"

class CStatusGauge;
class CPlotDoc;

#define WM_LX_STATUSUPDATE 1591

// The program's status bar (the main frame stores it at creation).
class CMapStatusBar;
CMapStatusBar* GetMapStatusBar();
void SetMapStatusBar(CMapStatusBar* bar);

// Millisecond clock of the gauges (the run-time library's elapsed-time
// clock); tests install their own.
using GaugeClock = long (*)();
GaugeClock SetGaugeClock(GaugeClock clock);
long GaugeNow();

// The interrupt poll of a gauge that Esc may cancel: drains pending input
// and, after Esc, asks whether to continue; true when the user chose to
// abort. Without a poll nothing interrupts.
using InterruptPoll = bool (*)();
InterruptPoll SetInterruptPoll(InterruptPoll poll);

// What pane texts need of the current document (page lengths, selection
// text, the active layer's name); the map view installs the provider. Null
// answers: "Nothing Selected" and empty texts.
struct StatusDocumentInfo {
  virtual ~StatusDocumentInfo() = default;
  // Selected objects of the active layer and, for one, its description.
  virtual int GetSelectedCount() = 0;
  virtual CString GetSingleSelectionText() = 0;
  // Bounding rectangle of the selected objects; false when none.
  virtual bool GetSelectionBounds(RECT* r) = 0;
  virtual CString FormatPageLength(int length) = 0;
  virtual CString GetActiveLayerName() = 0;
  virtual CString FormatCursorPosition(int x, int y, bool raw) = 0;
  virtual CString FormatNumber(double value) = 0;
  virtual CString FormatLinearValue(int unit, double value) = 0;
  virtual bool HasCoordinateSystem() = 0;
  // Whether the active child frame's active view is a map view.
  virtual bool ActiveViewIsMapView() = 0;
};
void SetStatusDocumentInfo(StatusDocumentInfo* info);
StatusDocumentInfo* GetStatusDocumentInfo();

// The gauge window: a child of the bar of the general library's class
// "VK_Gauge" (control id 50) over pane 1, given its percentage by message
// 1025 and its colour by message 1028. The record keeps what was last sent;
// a bar without a window of its own gets a record without a control.
struct GaugeWindow {
  virtual ~GaugeWindow();  // destroys the control
  // Shows the control without activating it.
  virtual void Show();
  virtual void SetPercent(int percent);
  virtual void SetColor(COLORREF color);
  RECT rect{0, 0, 0, 0};
  bool visible = false;
  int percent = 0;
  COLORREF color = 0;
  CWnd* control = nullptr;  // owned
};
// Makes the gauge window on the bar; null when it cannot be made. The
// default makes the "VK_Gauge" control; tests replace it.
using GaugeWindowFactory = GaugeWindow* (*)(CWnd* bar, const RECT& rect);
GaugeWindowFactory SetGaugeWindowFactory(GaugeWindowFactory factory);
// Control id of the gauge window in the status bar.
enum : UINT { GAUGE_CONTROL_ID = 50 };

class CProgressStatusBar : public CBCGPStatusBar {
 public:
  CProgressStatusBar() = default;
  ~CProgressStatusBar() override;
  void BeginProgress(int low, int high, const char* text, bool delayed);
  void SetProgressPos(int pos);
  void StepIt();
  void SetStep(int n);
  void EndProgress();
  void OnTimer();
  // The progress control as this bar keeps it.
  bool ProgressShown() const { return m_progressShown; }
  int ProgressPos() const { return m_progressPos; }
  bool ProgressExists() const { return m_progressExists; }

 protected:
  bool m_progressExists = false;
  bool m_progressShown = false;
  int m_low = 0, m_high = 100, m_progressPos = 0, m_step = 10;
  int m_lastPosSent = -1;
  CString m_progressText;
  bool m_delayedShow = false;
  long m_delayStart = 0;
};

class CMapStatusBar : public CProgressStatusBar {
  friend class CStatusGauge;

 public:
  CMapStatusBar();
  ~CMapStatusBar() override;

  // Creates the bar on the frame and its four panes; false on failure.
  bool CreatePanes(CWnd* frame);
  // The four separator panes with their widths, without a window (the
  // second half of CreatePanes).
  bool SetupPanes();
  void SetPaneTextNow(int pane, const char* text);
  void ClearPane(int pane);
  void ShowSelectionCount();
  void ShowObjectInfo(const RECT* r);
  void ShowCursorPosition(int x, int y);
  void ShowOffset(int dx, int dy);
  void ShowDistance(double value, int unit);
  void ShowAngle(double degrees);
  void ShowRadius(const RECT* r, double radius, int unit);
  void ShowActiveLayer();
  void ShowTimedMessage(unsigned milliseconds, const char* format, ...);
  // The timed message's timer procedure (restores the default text).
  void OnTimedMessageTimer(UINT_PTR id);
  void AdjustShowCount(bool show);
  // Any thread.
  void RequestProgress(const char* message, double fraction);
  void ServiceProgressRequest();
  void OnUpdateCmdUI();

  int GetUpdateCount() const { return m_updateCount; }
  const CString& GetDefaultText() const { return m_defaultText; }
  void SetDefaultText(const char* t) { m_defaultText = t ? t : ""; }
  bool IsBarShown() const { return m_shown; }
  CStatusGauge* GetThreadGauge() const { return m_threadGauge; }
  // The cursor position in its raw form (logical units) also without Ctrl
  // and Shift held, as the position shows while both are down.
  void SetRawPositionKeys(bool held) { m_rawKeys = held; }
  UINT_PTR GetTimedMessageTimer() const { return m_timer; }
  // The bar window repaint count (the bar is repainted at once after pane writes).
  int GetRepaintCount() const { return m_repaints; }

 DECLARE_MESSAGE_MAP()
  LRESULT OnTimerMsg(WPARAM id, LPARAM);
  LRESULT OnStatusUpdateMsg(WPARAM, LPARAM);

 private:
  void Repaint();

  int m_updateCount = 0;
  CString m_defaultText;
  std::mutex m_lock;
  std::thread::id m_requestingThread{};
  CString m_requestedMessage;
  double m_requestedFraction = 0;
  CStatusGauge* m_threadGauge = nullptr;
  bool m_shown = true;
  bool m_rawKeys = false;
  bool m_haveLastPos = false;
  POINT m_lastPos{0, 0};
  UINT_PTR m_timer = 0;
  int m_repaints = 0;
};

enum : int { GAUGE_ESC_CANCELS = 1, GAUGE_TIME_REMAINING = 2 };

class CStatusGauge {
 public:
  CStatusGauge(const char* message, int options, int interval);
  ~CStatusGauge();
  CStatusGauge(const CStatusGauge&) = delete;
  CStatusGauge& operator=(const CStatusGauge&) = delete;

  bool SetFraction(double fraction);
  bool Step(int i, int n, int k);
  void SetMessage(const char* message);
  void Restart();
  bool ContinueOrCancel();
  bool IsCancelled() const { return m_cancelled; }
  const GaugeWindow* GetWindow() const { return m_window; }

  // The estimate of pane 2 for the running sums (seconds), as text.
  static CString FormatTimeRemaining(long seconds);

 private:
  CMapStatusBar* m_bar;
  GaugeWindow* m_window = nullptr;
  int m_options;
  bool m_cancelled = false;
  int m_interval;
  long m_start;
  long m_lastUpdate;
  double m_St = 0, m_Stt = 0, m_Sf = 0, m_Stf = 0;
  bool m_countLowered = false;
};
