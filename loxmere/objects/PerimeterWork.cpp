#include "objects/PerimeterWork.h"

#include <algorithm>

#include "objects/DL_Area.h"
#include "objects/ObjectDocument.h"

namespace {

thread_local CPerimeterWork* t_newAreaPerimeters = nullptr;

// Points queued beyond which the caller measures its perimeters itself:
// the helpers are behind, and the queue's copies stay bounded (16 MB).
constexpr size_t kQueuedPointLimit = size_t(1) << 20;
// A sleeping helper is woken when this much work waits (or by Finish): a
// wake per area would cost the caller more than the area's perimeter.
constexpr size_t kWakePoints = size_t(1) << 13;

}  // namespace

CPerimeterWork::CPerimeterWork(int threads)
{
  if (threads < 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    threads = cores > 1 ? static_cast<int>(std::min(cores - 1, 4u)) : 0;
  }
  m_threadCount = threads;
  std::fegetenv(&m_environment);
}

CPerimeterWork::~CPerimeterWork()
{
  Finish();
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_stopping = true;
  }
  m_ready.notify_all();
  for (std::thread& t : m_threads)
    t.join();
}

double CPerimeterWork::Measure(double a, double f, const GPOINT* lonLat, const int* counts, int rings)
{
  // as the area's own measuring sums its rings
  double perimeter = 0;
  size_t at = 0;
  for (int r = 0; r < rings; ++r) {
    perimeter += GeoPolylineLengthMetresOn(a, f, lonLat + at, counts[r]);
    at += static_cast<size_t>(counts[r]);
  }
  return perimeter;
}

// Queues the job when the helpers may take it (false: the caller measures).
bool CPerimeterWork::Queue(Job& job, size_t points)
{
  std::unique_lock<std::mutex> hold(m_lock);
  if (m_threadCount <= 0 || m_queuedPoints + points > kQueuedPointLimit)
    return false;
  if (m_threads.empty())
    for (int i = 0; i < m_threadCount; ++i)
      m_threads.emplace_back([this] { Work(); });
  m_queuedPoints += points;
  m_queue.push_back(std::move(job));
  const bool wake = m_sleeping > 0 && m_queuedPoints >= kWakePoints;
  hold.unlock();
  if (wake)
    m_ready.notify_one();
  return true;
}

void CPerimeterWork::Add(double* length, const GPOINT* lonLat, const int* counts, int rings, double a, double f)
{
  size_t n = 0;
  for (int r = 0; r < rings; ++r)
    n += static_cast<size_t>(counts[r]);
  if (m_threadCount > 0) {
    Job job;
    job.length = length;
    job.a = a;
    job.f = f;
    job.counts.assign(counts, counts + rings);
    job.points.assign(lonLat, lonLat + n);
    if (Queue(job, n))
      return;
  }
  *length = Measure(a, f, lonLat, counts, rings);
}

void CPerimeterWork::AddArea(double* length, double* area, BYTE* clockwise, const GPOINT* mapPoints,
                             const GPOINT* lonLat, int n, const int* counts, int rings, int kind, double a, double f,
                             const CObjectDocument* doc)
{
  if (m_threadCount > 0) {
    Job job;
    job.length = length;
    job.area = area;
    job.clockwise = clockwise;
    job.clockwiseBefore = *clockwise;
    job.a = a;
    job.f = f;
    job.kind = kind;
    job.doc = doc;
    job.counts.assign(counts, counts + rings);
    job.points.assign(lonLat, lonLat + n);
    job.mapPoints.assign(mapPoints, mapPoints + n);
    if (Queue(job, 2 * static_cast<size_t>(n)))
      return;
  }
  std::vector<GPOINT> metres(mapPoints, mapPoints + n);
  MeasureMapPoints(metres.data(), lonLat, counts, rings, kind, a, f, *doc, length, area, clockwise);
}

void CPerimeterWork::Work()
{
  std::fesetenv(&m_environment);
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> hold(m_lock);
      if (!m_stopping && m_queue.empty()) {
        ++m_sleeping;
        m_ready.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
        --m_sleeping;
      }
      if (m_queue.empty())
        return;
      job = std::move(m_queue.front());
      m_queue.pop_front();
      m_queuedPoints -= job.points.size() + job.mapPoints.size();
      ++m_busy;
    }
    const int rings = static_cast<int>(job.counts.size());
    double perimeter = 0, area = 0;
    BYTE clockwise = job.clockwiseBefore;
    if (job.area)
      MeasureMapPoints(job.mapPoints.data(), job.points.data(), job.counts.data(), rings, job.kind, job.a, job.f,
                       *job.doc, &perimeter, &area, &clockwise);
    else
      perimeter = Measure(job.a, job.f, job.points.data(), job.counts.data(), rings);
    std::lock_guard<std::mutex> hold(m_lock);
    *job.length = perimeter;
    if (job.area) {
      *job.area = area;
      *job.clockwise = clockwise;
    }
    if (--m_busy == 0 && m_queue.empty())
      m_idle.notify_all();
  }
}

void CPerimeterWork::Finish()
{
  std::unique_lock<std::mutex> hold(m_lock);
  if (!m_queue.empty() && m_sleeping > 0)
    m_ready.notify_all();  // what waits below the waking amount
  m_idle.wait(hold, [this] { return m_queue.empty() && m_busy == 0; });
}

CNewAreaPerimeterScope::CNewAreaPerimeterScope(CPerimeterWork* work) : m_previous(t_newAreaPerimeters)
{
  t_newAreaPerimeters = work;
}

CNewAreaPerimeterScope::~CNewAreaPerimeterScope() { t_newAreaPerimeters = m_previous; }

CPerimeterWork* CNewAreaPerimeterScope::Current() { return t_newAreaPerimeters; }
