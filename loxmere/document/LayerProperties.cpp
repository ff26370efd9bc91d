// The layer's properties command over the sheets installed from above.
#include "document/PlotLayer.h"

namespace {
SelectionPropertiesHook g_selectionProperties = nullptr;
}  // namespace

SelectionPropertiesHook SetSelectionPropertiesHook(SelectionPropertiesHook hook)
{
  SelectionPropertiesHook previous = g_selectionProperties;
  g_selectionProperties = hook;
  return previous;
}

bool PlotLayer::EditSelectionProperties() { return g_selectionProperties ? g_selectionProperties(this) : false; }
