// Inside the projection library: per-thread PROJ contexts and objects.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <proj.h>

namespace ZORide {

// A number in a PROJ definition or a sidecar: every digit it needs.
std::string FormatExact(double v);

// The ellipsoid code of a radius and flattening, 0 when none matches.
int MatchEllipsoid(double radius, double flattening);

// The calling thread's PROJ context (no network, no log), made on first use
// and kept while the thread or an object made in it lives.
struct ThreadContext {
  PJ_CONTEXT* ctx;
  ThreadContext();
  ~ThreadContext();
  ThreadContext(const ThreadContext&) = delete;
  ThreadContext& operator=(const ThreadContext&) = delete;
};
const std::shared_ptr<ThreadContext>& CurrentThreadContext();
// The system as the single-line well-known text shapefiles carry beside
// them (.prj); destroys crs; "" when it has none.
std::string TakeEsriWellKnownText(PJ_CONTEXT* ctx, PJ* crs);

// One PROJ definition (a pipeline string), made into a PJ per thread in that
// thread's context the first time the thread asks for it.
class ThreadedPJ {
 public:
  explicit ThreadedPJ(std::string definition);
  ~ThreadedPJ();
  ThreadedPJ(const ThreadedPJ&) = delete;
  ThreadedPJ& operator=(const ThreadedPJ&) = delete;
  // The calling thread's object (null when PROJ refuses the definition) and
  // the result of that thread's last conversion through it.
  struct Slot {
    PJ* pj = nullptr;
    int result = 0;
  };
  Slot* Get();
  // The calling thread's slot ready for a conversion (its result cleared);
  // null when PROJ refused the definition.
  Slot* Prepare()
  {
    Slot* s = Get();
    if (!s->pj)
      return nullptr;
    s->result = 0;
    return s;
  }
  const std::string& Definition() const { return m_definition; }

 private:
  struct Entry {
    std::thread::id thread;
    std::shared_ptr<ThreadContext> context;
    Slot slot;
  };
  std::string m_definition;
  std::mutex m_lock;
  std::vector<std::unique_ptr<Entry>> m_entries;
};

// Runs a PJ over points in place (x, y), in the given direction. Points that
// fail or enter as DBL_MAX leave as DBL_MAX; the result is the number of
// failed points.
int TransformPoints(PJ* pj, PJ_DIRECTION direction, double* xy, int n);

}  // namespace ZORide
