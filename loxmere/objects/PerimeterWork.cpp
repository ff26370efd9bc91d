#include "objects/PerimeterWork.h"

#include <algorithm>
#include <cstring>

#include "objects/DL_Area.h"
#include "objects/ObjectDocument.h"

namespace {

thread_local CPerimeterWork* t_newAreaPerimeters = nullptr;

// Points queued beyond which the caller measures its perimeters itself:
// the helpers are behind, and the queue's copies stay bounded (16 MB).
constexpr size_t kQueuedPointLimit = size_t(1) << 20;
// Areas are handed on in batches of about this many points (the rest by
// Finish): a hand-on per area would cost the caller more than the area's
// perimeter.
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

void CPerimeterWork::Batch::Clear()
{
  entries.clear();
  points.clear();
  mapPoints.clear();
  counts.clear();
}

// The batch being filled, a kept one when there is one (m_fillLock held).
CPerimeterWork::Batch& CPerimeterWork::Filling()
{
  if (!m_filling) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_spare.empty()) {
      m_filling = std::move(m_spare.back());
      m_spare.pop_back();
    }
  }
  if (!m_filling)
    m_filling = std::make_unique<Batch>();
  return *m_filling;
}

// Hands the batch being filled to the helpers, or measures it here when
// the helpers are too far behind (m_fillLock held by `filling`).
void CPerimeterWork::HandOn(std::unique_lock<std::mutex>& filling)
{
  std::unique_ptr<Batch> batch = std::move(m_filling);
  if (!batch || batch->entries.empty()) {
    m_filling = std::move(batch);
    return;
  }
  const size_t points = batch->Weight();
  std::unique_lock<std::mutex> hold(m_lock);
  if (m_queuedPoints + points > kQueuedPointLimit) {
    hold.unlock();
    filling.unlock();  // the next areas may fill another batch meanwhile
    Run(*batch);
    batch->Clear();
    filling.lock();
    if (!m_filling)
      m_filling = std::move(batch);
    return;
  }
  if (m_threads.empty())
    for (int i = 0; i < m_threadCount; ++i)
      m_threads.emplace_back([this] { Work(); });
  m_queuedPoints += points;
  m_queue.push_back(std::move(batch));
  const bool wake = m_sleeping > 0;
  hold.unlock();
  if (wake)
    m_ready.notify_one();
}

// Puts the area in the batch being filled, with copies of its points (and
// map points, when given), and hands the batch on once it is full.
void CPerimeterWork::Append(Entry e, const GPOINT* lonLat, const GPOINT* mapPoints, const int* counts)
{
  std::unique_lock<std::mutex> filling(m_fillLock);
  Batch& batch = Filling();
  e.at = batch.points.size();
  e.countsAt = batch.counts.size();
  batch.points.insert(batch.points.end(), lonLat, lonLat + e.n);
  if (mapPoints) {
    batch.mapPoints.resize(batch.points.size());  // the map points sit at the same place
    std::copy(mapPoints, mapPoints + e.n, batch.mapPoints.begin() + static_cast<std::ptrdiff_t>(e.at));
  }
  batch.counts.insert(batch.counts.end(), counts, counts + e.rings);
  batch.entries.push_back(e);
  if (batch.Weight() >= kWakePoints)
    HandOn(filling);
}

void CPerimeterWork::Add(double* length, const GPOINT* lonLat, const int* counts, int rings, double a, double f)
{
  if (m_threadCount <= 0) {
    *length = Measure(a, f, lonLat, counts, rings);
    return;
  }
  Entry e;
  e.length = length;
  e.a = a;
  e.f = f;
  for (int r = 0; r < rings; ++r)
    e.n += counts[r];
  e.rings = rings;
  Append(e, lonLat, nullptr, counts);
}

void CPerimeterWork::AddArea(double* length, double* area, BYTE* clockwise, const GPOINT* mapPoints,
                             const GPOINT* lonLat, int n, const int* counts, int rings, int kind, double a, double f,
                             const CObjectDocument* doc)
{
  if (m_threadCount <= 0) {
    std::vector<GPOINT> metres(mapPoints, mapPoints + n);
    MeasureMapPoints(metres.data(), lonLat, counts, rings, kind, a, f, *doc, length, area, clockwise);
    return;
  }
  Entry e;
  e.length = length;
  e.area = area;
  e.clockwise = clockwise;
  e.clockwiseBefore = *clockwise;
  e.a = a;
  e.f = f;
  e.kind = kind;
  e.doc = doc;
  e.n = n;
  e.rings = rings;
  Append(e, lonLat, mapPoints, counts);
}

// Every measure of the batch, written to its area.
void CPerimeterWork::Run(Batch& batch)
{
  for (const Entry& e : batch.entries) {
    const GPOINT* lonLat = batch.points.data() + e.at;
    const int* counts = batch.counts.data() + e.countsAt;
    if (e.area) {
      double perimeter = 0, area = 0;
      BYTE clockwise = e.clockwiseBefore;
      MeasureMapPoints(batch.mapPoints.data() + e.at, lonLat, counts, e.rings, e.kind, e.a, e.f, *e.doc, &perimeter,
                       &area, &clockwise);
      *e.length = perimeter;
      *e.area = area;
      *e.clockwise = clockwise;
    } else {
      *e.length = Measure(e.a, e.f, lonLat, counts, e.rings);
    }
  }
}

void CPerimeterWork::Work()
{
  std::fesetenv(&m_environment);
  for (;;) {
    std::unique_ptr<Batch> batch;
    {
      std::unique_lock<std::mutex> hold(m_lock);
      if (!m_stopping && m_queue.empty()) {
        ++m_sleeping;
        m_ready.wait(hold, [this] { return m_stopping || !m_queue.empty(); });
        --m_sleeping;
      }
      if (m_queue.empty())
        return;
      batch = std::move(m_queue.front());
      m_queue.pop_front();
      m_queuedPoints -= batch->Weight();
      ++m_busy;
    }
    Run(*batch);
    batch->Clear();
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_spare.size() < static_cast<size_t>(2 * m_threadCount + 2))
      m_spare.push_back(std::move(batch));
    if (--m_busy == 0 && m_queue.empty())
      m_idle.notify_all();
  }
}

void CPerimeterWork::Finish()
{
  {
    std::unique_lock<std::mutex> filling(m_fillLock);
    HandOn(filling);
  }
  std::unique_lock<std::mutex> hold(m_lock);
  m_idle.wait(hold, [this] { return m_queue.empty() && m_busy == 0; });
}

namespace {

bool SameKey(const std::vector<double>& a, const std::vector<double>& b)
{
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace

const CDueMeasures* CPerimeterWork::DueMeasures(const CObjectDocument& doc, double a, double f)
{
  if (doc.GetCoordSystemKind() == -1)
    return nullptr;
  m_key.clear();
  doc.AppendMeasuresKey(&m_key);
  if (m_key.empty())
    return nullptr;
  m_key.push_back(a);
  m_key.push_back(f);
  fenv_t environment;
  std::fegetenv(&environment);
  auto sameEnvironment = [&](const CDueMeasures& due) {
    return std::memcmp(&due.environment, &environment, sizeof environment) == 0;
  };
  if (m_lastDue && SameKey(m_lastDue->key, m_key) && sameEnvironment(*m_lastDue))
    return m_lastDue;
  static std::mutex lock;
  // never destroyed: areas (and their undo records) may point at them until
  // the program ends
  static auto& kept = *new std::vector<std::unique_ptr<CDueMeasures>>;
  std::lock_guard<std::mutex> hold(lock);
  for (const auto& due : kept)
    if (SameKey(due->key, m_key) && sameEnvironment(*due))
      return m_lastDue = due.get();
  auto due = std::make_unique<CDueMeasures>();
  due->frame = doc.CopyForMeasures();
  if (!due->frame)
    return nullptr;
  due->a = a;
  due->f = f;
  due->environment = environment;
  due->key = m_key;
  kept.push_back(std::move(due));
  return m_lastDue = kept.back().get();
}

CNewAreaPerimeterScope::CNewAreaPerimeterScope(CPerimeterWork* work) : m_previous(t_newAreaPerimeters)
{
  t_newAreaPerimeters = work;
}

CNewAreaPerimeterScope::~CNewAreaPerimeterScope() { t_newAreaPerimeters = m_previous; }

CPerimeterWork* CNewAreaPerimeterScope::Current() { return t_newAreaPerimeters; }
