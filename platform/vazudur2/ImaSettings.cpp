/*
 * Keeps the drawing options in process-wide atomics, so threads may read and set them without a
 * lock; each setter reduces its argument to one of the two values its getter can return.
 */
#include "vazudur2/ImaSettings.h"

#include <atomic>

namespace {
std::atomic<int> g_simulateHatch{0};
std::atomic<int> g_thickLineAsPolygon{0};
std::atomic<int> g_symbolSizingMethod{2};
}  // namespace

void ImaSetSimulateHatch(BOOL on) { g_simulateHatch = on ? 1 : 0; }
BOOL ImaGetSimulateHatch() { return g_simulateHatch.load() ? TRUE : FALSE; }
void ImaSetThickLineAsPolygon(BOOL on) { g_thickLineAsPolygon = on ? 1 : 0; }
BOOL ImaGetThickLineAsPolygon() { return g_thickLineAsPolygon.load() ? TRUE : FALSE; }
void ImaSetSymbolSizingMethod(int method) { g_symbolSizingMethod = method == 1 ? 1 : 2; }
int ImaGetSymbolSizingMethod() { return g_symbolSizingMethod.load(); }
