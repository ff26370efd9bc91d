#include "zadeva/zadeva.h"

#include <mutex>
#include <set>
#include <string>

namespace {
std::mutex g_classLock;
std::set<std::string> g_classes;

BOOL RegisterClassName(const char* name)
{
  std::lock_guard<std::mutex> lock(g_classLock);
  g_classes.insert(name);
  return TRUE;
}
}  // namespace

BOOL RegisterRuler(HINSTANCE) { return RegisterClassName("VK_Ruler"); }
BOOL RegisterGauge(HINSTANCE) { return RegisterClassName("VK_Gauge"); }
BOOL RegisterBitEdit(HINSTANCE) { return RegisterClassName("VK_BitEdit"); }
