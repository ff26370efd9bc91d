// The automation objects of thematic layers: every layer's record hands out
// one map object (IMap and its kind's interface), made on the first request
// and kept by the record. A put writes into the object's edit copy (the
// kind's dialog object, without a window) and commits it as the dialog's OK
// does: the layer gets a new record, the map and its legend are rebuilt,
// the views redrawn, and no undo step is recorded.
#pragma once

#include "com/com.h"

class PlotLayer;

namespace mapautomation {

// Installs the records' factory of map objects (once; later calls do nothing).
void InstallMapAutomation();

// The map object of the layer's thematic record queried for iid: S_FALSE
// and null for a layer without a record; E_FAIL when its edit copy cannot
// be built.
HRESULT GetLayerMapObject(PlotLayer* layer, REFIID iid, void** out);

// The posted data's object of the layer (IPostData) queried for iid: S_FALSE
// and null for a layer that posts nothing; E_FAIL when its edit copy cannot
// be built.
HRESULT GetLayerPostDataObject(PlotLayer* layer, REFIID iid, void** out);

// For tests: a commit that fails as an apply path can (the next commits
// report failure without touching the layer while it is set).
void SetFailingApplyForTest(bool fail);

} // namespace mapautomation
