/*
 * Passes the progress of a long run to hook functions set by the program. Each object keeps the
 * pointer its opening hook returned and gives it to the closing hook in its destructor, so the
 * hooks should not be exchanged while an object lives.
 */
#include "analysis/AnalysisGauge.h"

namespace {
const AnalysisGaugeHooks* g_hooks = nullptr;
const AnalysisRunHooks* g_runHooks = nullptr;
}

const AnalysisGaugeHooks* SetAnalysisGaugeHooks(const AnalysisGaugeHooks* hooks)
{
  const AnalysisGaugeHooks* old = g_hooks;
  g_hooks = hooks;
  return old;
}

CAnalysisGauge::CAnalysisGauge(const char* message, bool escCancels)
{
  if (g_hooks != nullptr) m_gauge = g_hooks->open(message, escCancels);
}

CAnalysisGauge::~CAnalysisGauge()
{
  if (m_gauge != nullptr && g_hooks != nullptr) g_hooks->close(m_gauge);
}

bool CAnalysisGauge::Step(long done, long total)
{
  if (m_cancelled) return false;
  if (m_gauge == nullptr || g_hooks == nullptr || total <= 0) return true;
  // The final call is never skipped. With total 1000, a report at 0 sets m_next to 10, so 1 to 9
  // return at once; with total under 100 the step is 0 and each call reports.
  if (done < m_next && done < total) return true;
  m_next = done + total / 100;
  if (!g_hooks->fraction(m_gauge, static_cast<double>(done) / static_cast<double>(total))) m_cancelled = true;
  return !m_cancelled;
}

void CAnalysisGauge::SetMessage(const char* message)
{
  m_next = 0;  // a new stage counts from its own start
  if (m_gauge != nullptr && g_hooks != nullptr) g_hooks->message(m_gauge, message);
}

const AnalysisRunHooks* SetAnalysisRunHooks(const AnalysisRunHooks* hooks)
{
  const AnalysisRunHooks* old = g_runHooks;
  g_runHooks = hooks;
  return old;
}

CAnalysisRunScope::CAnalysisRunScope(long objects, long threshold)
{
  if (g_runHooks != nullptr) m_state = g_runHooks->begin(objects > threshold);
}

CAnalysisRunScope::~CAnalysisRunScope()
{
  if (g_runHooks != nullptr) g_runHooks->end(m_state);
}
