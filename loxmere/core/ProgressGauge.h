// The status-bar gauge of a long operation, for code below the windows: the
// map view's status bar installs the hooks at start-up; without them a
// gauge shows nothing and is never cancelled.
#pragma once

#include <string>

struct ProgressGaugeHooks {
  // Opens a gauge with its message (Esc may cancel it).
  void* (*open)(const char* message) = nullptr;
  // The part done (0..1); false once the user cancelled.
  bool (*fraction)(void* gauge, double done) = nullptr;
  void (*close)(void* gauge) = nullptr;
};
ProgressGaugeHooks& GetProgressGaugeHooks();

// One gauge for a count of steps, shown in hundredths: Step(i) of n moves
// the gauge only when the hundredth changes. Step gives false once the user
// cancelled. Closed when the object goes.
class CProgressGauge {
 public:
  CProgressGauge(const std::string& message, long long total);
  ~CProgressGauge();
  CProgressGauge(const CProgressGauge&) = delete;
  CProgressGauge& operator=(const CProgressGauge&) = delete;
  bool Step(long long done);
  // The part done as a fraction, shown in hundredths.
  bool Fraction(double done);
  // The user cancelled (a step or fraction answered false).
  bool Cancelled() const { return m_cancelled; }

 private:
  void* m_gauge = nullptr;
  bool m_cancelled = false;
  long long m_total = 0;
  int m_shown = -1;
};
