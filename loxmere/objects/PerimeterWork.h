// The measures of new areas (their geodesic perimeters, or the whole
// measure: metres, area, orientation and perimeter) taken on helper threads
// while the road that makes the areas goes on (the import of a
// longitude/latitude file, where measuring every boundary on the ellipsoid
// is most of the work). Each measure is the one the area's own measuring
// gives, to the last bit, whatever the number of threads: the same
// function on the same points, in their order, on the ellipsoid read when
// the area was made.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include <cfenv>

#include "base/Geometry.h"

class CObjectDocument;

class CPerimeterWork {
 public:
  // threads < 0: as many as the machine spares, at most four; 0: every
  // perimeter is measured at once by the caller.
  explicit CPerimeterWork(int threads = -1);
  ~CPerimeterWork();
  CPerimeterWork(const CPerimeterWork&) = delete;
  CPerimeterWork& operator=(const CPerimeterWork&) = delete;

  // The geodesic perimeter of the rings (longitude / latitude points,
  // `counts` per ring) on the ellipsoid (a, f), written to *length by the
  // time Finish returns; *length must stay where it is until then.
  void Add(double* length, const GPOINT* lonLat, const int* counts, int rings, double a, double f);
  // The whole measure of a new area (MeasureMapPoints of copies of the map
  // points and their longitudes and latitudes): *length, *area and
  // *clockwise written by the time Finish returns. The document's mapping
  // to metres must stay as it is until then.
  void AddArea(double* length, double* area, BYTE* clockwise, const GPOINT* mapPoints, const GPOINT* lonLat, int n,
               const int* counts, int rings, int kind, double a, double f, const CObjectDocument* doc);
  // Waits until every perimeter added is written.
  void Finish();
  int Threads() const { return m_threadCount; }

 private:
  struct Job {
    double* length = nullptr;
    double a = 0, f = 0;
    std::vector<GPOINT> points;  // the longitudes and latitudes
    std::vector<int> counts;
    // a whole area's measure: its map points too
    double* area = nullptr;
    BYTE* clockwise = nullptr;
    BYTE clockwiseBefore = 0;  // kept when no ring sets it
    std::vector<GPOINT> mapPoints;
    int kind = 0;
    const CObjectDocument* doc = nullptr;
  };
  bool Queue(Job& job, size_t points);
  static double Measure(double a, double f, const GPOINT* lonLat, const int* counts, int rings);
  void Work();

  int m_threadCount;
  std::mutex m_lock;
  std::condition_variable m_ready, m_idle;
  std::deque<Job> m_queue;
  size_t m_queuedPoints = 0;
  int m_busy = 0;
  int m_sleeping = 0;  // helpers waiting for work
  bool m_stopping = false;
  std::vector<std::thread> m_threads;  // started with the first perimeter
  fenv_t m_environment;                // the caller's, for every helper
};

// While it lives, the areas this thread makes and measures (their bounds
// update with the measures and without undo) hand their geodesic
// perimeters to `work` instead of measuring them at once. Null: measured
// at once, as without a scope.
class CNewAreaPerimeterScope {
 public:
  explicit CNewAreaPerimeterScope(CPerimeterWork* work);
  ~CNewAreaPerimeterScope();
  CNewAreaPerimeterScope(const CNewAreaPerimeterScope&) = delete;
  CNewAreaPerimeterScope& operator=(const CNewAreaPerimeterScope&) = delete;
  // The work of the innermost scope of this thread, or null.
  static CPerimeterWork* Current();

 private:
  CPerimeterWork* m_previous;
};
