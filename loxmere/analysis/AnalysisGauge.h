// The status-bar gauge of a long analysis run. The program installs the
// gauge the map windows show; without it (engine tests, benchmarks) a run
// shows nothing and is never cancelled.
#pragma once

struct AnalysisGaugeHooks {
  void* (*open)(const char* message, bool escCancels);
  // false once the user has cancelled with Esc
  bool (*fraction)(void* gauge, double done);
  void (*message)(void* gauge, const char* message);
  void (*close)(void* gauge);
};
// The hooks in use before (none: null).
const AnalysisGaugeHooks* SetAnalysisGaugeHooks(const AnalysisGaugeHooks* hooks);

class CAnalysisGauge {
 public:
  CAnalysisGauge(const char* message, bool escCancels);
  ~CAnalysisGauge();
  CAnalysisGauge(const CAnalysisGauge&) = delete;
  CAnalysisGauge& operator=(const CAnalysisGauge&) = delete;

  // done of total, shown again after each hundredth; false once cancelled.
  bool Step(long done, long total);
  void SetMessage(const char* message);
  bool Cancelled() const { return m_cancelled; }

 private:
  void* m_gauge = nullptr;
  bool m_cancelled = false;
  long m_next = 0;
};
