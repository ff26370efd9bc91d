/*
 * Converts progress into whole hundredths for the installed hooks; when the open hook is absent or
 * gives null, no gauge is held and later calls answer true.
 */
#include "core/ProgressGauge.h"

#include <algorithm>

ProgressGaugeHooks& GetProgressGaugeHooks()
{
  static ProgressGaugeHooks hooks;
  return hooks;
}

CProgressGauge::CProgressGauge(const std::string& message, long long total) : m_total(total)
{
  const ProgressGaugeHooks& hooks = GetProgressGaugeHooks();
  if (hooks.open)
    m_gauge = hooks.open(message.c_str());
}

CProgressGauge::~CProgressGauge()
{
  const ProgressGaugeHooks& hooks = GetProgressGaugeHooks();
  if (m_gauge && hooks.close)
    hooks.close(m_gauge);
}

bool CProgressGauge::Step(long long done)
{
  // A total of zero or less counts as finished, avoiding a division by zero.
  return Fraction(m_total > 0 ? static_cast<double>(done) / static_cast<double>(m_total) : 1.0);
}

bool CProgressGauge::Fraction(double done)
{
  const ProgressGaugeHooks& hooks = GetProgressGaugeHooks();
  if (!m_gauge || !hooks.fraction)
    return true;
  // Truncated: step 1 of 3 gives 33, passed on as 0.33.
  const int hundredth = static_cast<int>(std::clamp(done, 0.0, 1.0) * 100.0);
  if (hundredth == m_shown)
    return true;
  m_shown = hundredth;
  if (!hooks.fraction(m_gauge, hundredth / 100.0))
    m_cancelled = true;
  return !m_cancelled;
}
