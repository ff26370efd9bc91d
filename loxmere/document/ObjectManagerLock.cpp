/*
 * Nested locks share one plain counter and one pending request; the destructor that brings the
 * counter back to zero runs the hook.
 */
#include "document/ObjectManagerLock.h"

namespace {
int g_objectManagerLocks = 0;
bool g_objectManagerRefreshWanted = false;
void (*g_objectManagerRefresh)() = nullptr;
}  // namespace

ObjectManagerUpdateLock::ObjectManagerUpdateLock(bool refreshAfter)
{
  ++g_objectManagerLocks;
  // Requests accumulate: an outer true followed by a nested false still refreshes.
  g_objectManagerRefreshWanted = g_objectManagerRefreshWanted || refreshAfter;
}
ObjectManagerUpdateLock::~ObjectManagerUpdateLock()
{
  if (--g_objectManagerLocks != 0)
    return;
  const bool refresh = g_objectManagerRefreshWanted;
  // Cleared before the hook runs, so a lock taken inside it starts without an old request.
  g_objectManagerRefreshWanted = false;
  if (refresh && g_objectManagerRefresh)
    g_objectManagerRefresh();
}
bool ObjectManagerUpdateLock::IsHeld() { return g_objectManagerLocks > 0; }
void ObjectManagerUpdateLock::SetRefreshHook(void (*hook)()) { g_objectManagerRefresh = hook; }
