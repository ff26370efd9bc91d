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

// What a long run does to the windows while it changes the map: the
// selection handles are hidden (and the selection redrawn at the end), and
// with many objects the Object Manager pane stops following each change and
// lists the objects once at the end. The program installs it with the
// gauge; without it a run touches no window.
struct AnalysisRunHooks {
  void* (*begin)(bool freezeObjectManager);
  void (*end)(void* state);
};
// The hooks in use before (none: null).
const AnalysisRunHooks* SetAnalysisRunHooks(const AnalysisRunHooks* hooks);

class CAnalysisRunScope {
 public:
  // Freezes the Object Manager when objects is above threshold.
  CAnalysisRunScope(long objects, long threshold);
  ~CAnalysisRunScope();
  CAnalysisRunScope(const CAnalysisRunScope&) = delete;
  CAnalysisRunScope& operator=(const CAnalysisRunScope&) = delete;

 private:
  void* m_state = nullptr;
};
