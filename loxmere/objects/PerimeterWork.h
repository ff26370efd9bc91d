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
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cfenv>

#include "base/Geometry.h"

class CObjectDocument;

// What the measures of new areas are taken on when they are taken on first
// read instead of when the areas are made: a copy of the document as it
// measured then (CObjectDocument::CopyForMeasures), the measuring ellipsoid
// and the floating-point environment of that moment. Kept for the life of
// the program (one for every such state an import met), so that an area, its
// copies in undo records and its clones may point at it.
struct CDueMeasures {
  std::unique_ptr<const CObjectDocument> frame;
  double a = 0, f = 0;
  fenv_t environment;
  std::vector<double> key;  // the document's measures key, then a and f
};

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
  // What a new area measured on `doc` now with the measuring ellipsoid
  // (a, f) is measured on when its measures are taken later; null when they
  // are taken at once (no copy of the document, or a document without
  // a coordinate system).
  const CDueMeasures* DueMeasures(const CObjectDocument& doc, double a, double f);
  int Threads() const { return m_threadCount; }

 private:
  // One area's measure in a batch: its points are the batch's from `at`.
  struct Entry {
    double* length = nullptr;
    double a = 0, f = 0;
    size_t at = 0;        // its longitudes and latitudes (and map points, for a whole measure)
    size_t countsAt = 0;  // its ring counts
    int n = 0;
    int rings = 0;
    // a whole area's measure: its map points too
    double* area = nullptr;
    BYTE* clockwise = nullptr;
    BYTE clockwiseBefore = 0;  // kept when no ring sets it
    int kind = 0;
    const CObjectDocument* doc = nullptr;
  };
  // Areas handed on together: a helper takes a whole batch at a time, and
  // an emptied batch is kept for the next with its room.
  struct Batch {
    std::vector<Entry> entries;
    std::vector<GPOINT> points;     // longitudes and latitudes
    std::vector<GPOINT> mapPoints;  // the whole measures' map points, beside them
    std::vector<int> counts;
    size_t Weight() const { return points.size() + mapPoints.size(); }
    void Clear();
  };
  Batch& Filling();
  void Append(Entry e, const GPOINT* lonLat, const GPOINT* mapPoints, const int* counts);
  void HandOn(std::unique_lock<std::mutex>& filling);
  static double Measure(double a, double f, const GPOINT* lonLat, const int* counts, int rings);
  static void Run(Batch& batch);
  void Work();

  int m_threadCount;
  std::mutex m_fillLock;  // the batch being filled (before m_lock)
  std::unique_ptr<Batch> m_filling;
  std::mutex m_lock;
  std::condition_variable m_ready, m_idle;
  std::deque<std::unique_ptr<Batch>> m_queue;
  std::vector<std::unique_ptr<Batch>> m_spare;
  size_t m_queuedPoints = 0;
  int m_busy = 0;
  int m_sleeping = 0;  // helpers waiting for work
  bool m_stopping = false;
  std::vector<std::thread> m_threads;  // started with the first batch
  fenv_t m_environment;                // the caller's, for every helper
  const CDueMeasures* m_lastDue = nullptr;  // the last one asked for, with its key
  std::vector<double> m_key;
};

// While it lives, the areas this thread makes and measures (their bounds
// update with the measures and without undo) leave their measures to be
// taken when first read (when `work` gives what to take them on: see
// DueMeasures), or hand them to `work`, instead of measuring them at once. Null: measured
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
