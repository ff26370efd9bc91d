/*
 * Holds the installed user interface pointer, never null, so callers need no check.
 */
#include "geocoding/GeocodeUi.h"

namespace {
IGeocodeUi g_silentUi;
IGeocodeUi* g_ui = &g_silentUi;
}  // namespace

IGeocodeUi& GeocodeUi() { return *g_ui; }

IGeocodeUi* SetGeocodeUi(IGeocodeUi* ui) {
  IGeocodeUi* old = g_ui;
  g_ui = ui ? ui : &g_silentUi;
  return old;
}
