#include <cfloat>
#include <cmath>
#include <cstdio>

#include "zoride/zorideInternal.h"

namespace ZORide {

std::string FormatExact(double v)
{
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

ThreadContext::ThreadContext() : ctx(proj_context_create())
{
  proj_context_set_enable_network(ctx, 0);
  proj_log_level(ctx, PJ_LOG_NONE);
}

ThreadContext::~ThreadContext() { proj_context_destroy(ctx); }

namespace {

// Set when the thread's own context holder is gone; plain data, so it can be
// read at any time of the thread's end.
thread_local bool t_contextGone = false;

struct ContextHolder {
  std::shared_ptr<ThreadContext> context = std::make_shared<ThreadContext>();
  ~ContextHolder() { t_contextGone = true; }
};

}  // namespace

const std::shared_ptr<ThreadContext>& CurrentThreadContext()
{
  if (t_contextGone) {
    // Objects destroyed after the thread's own storage (the program's
    // static projections at exit) use a context that is never destroyed.
    static auto* late = new std::shared_ptr<ThreadContext>(std::make_shared<ThreadContext>());
    return *late;
  }
  thread_local ContextHolder holder;
  return holder.context;
}

ThreadedPJ::ThreadedPJ(std::string definition) : m_definition(std::move(definition)) {}

ThreadedPJ::~ThreadedPJ()
{
  // Each object is destroyed in the calling thread's context, so no other
  // thread's context is touched.
  PJ_CONTEXT* ctx = CurrentThreadContext()->ctx;
  for (auto& e : m_entries) {
    if (!e->slot.pj)
      continue;
    proj_assign_context(e->slot.pj, ctx);
    proj_destroy(e->slot.pj);
  }
}

ThreadedPJ::Slot* ThreadedPJ::Get()
{
  std::thread::id self = std::this_thread::get_id();
  std::lock_guard<std::mutex> guard(m_lock);
  for (auto& e : m_entries)
    if (e->thread == self)
      return &e->slot;
  const std::shared_ptr<ThreadContext>& context = CurrentThreadContext();
  auto entry = std::make_unique<Entry>();
  entry->thread = self;
  entry->context = context;
  entry->slot.pj = proj_create(context->ctx, m_definition.c_str());
  m_entries.push_back(std::move(entry));
  return &m_entries.back()->slot;
}

int TransformPoints(PJ* pj, PJ_DIRECTION direction, double* xy, int n)
{
  if (n <= 0)
    return 0;
  // Unset points would be taken as numbers: they are kept aside and
  // restored afterwards.
  std::vector<int> unset;
  for (int i = 0; i < n; ++i)
    if (xy[2 * i] == DBL_MAX || xy[2 * i + 1] == DBL_MAX)
      unset.push_back(i);
  proj_errno_reset(pj);
  proj_trans_generic(pj, direction, xy, 2 * sizeof(double), static_cast<size_t>(n), xy + 1,
                     2 * sizeof(double), static_cast<size_t>(n), nullptr, 0, 0, nullptr, 0, 0);
  proj_errno_reset(pj);
  int failed = 0;
  size_t next = 0;
  for (int i = 0; i < n; ++i) {
    double& x = xy[2 * i];
    double& y = xy[2 * i + 1];
    bool wasUnset = next < unset.size() && unset[next] == i;
    if (wasUnset)
      ++next;
    if (wasUnset || !std::isfinite(x) || !std::isfinite(y)) {
      x = DBL_MAX;
      y = DBL_MAX;
      ++failed;
    }
  }
  return failed;
}

}  // namespace ZORide
