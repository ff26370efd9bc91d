#include "document/ObjectManagerLock.h"

namespace {
int g_objectManagerLocks = 0;
void (*g_objectManagerRefresh)() = nullptr;
}  // namespace

ObjectManagerUpdateLock::ObjectManagerUpdateLock() { ++g_objectManagerLocks; }
ObjectManagerUpdateLock::~ObjectManagerUpdateLock()
{
  if (--g_objectManagerLocks == 0 && g_objectManagerRefresh)
    g_objectManagerRefresh();
}
bool ObjectManagerUpdateLock::IsHeld() { return g_objectManagerLocks > 0; }
void ObjectManagerUpdateLock::SetRefreshHook(void (*hook)()) { g_objectManagerRefresh = hook; }
