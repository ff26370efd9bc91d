// Region objects of the active layer (objects with the region mark, made by
// the region commands) and their removal: "C&lear Regions" (command 1131).
#pragma once

// Removes the active layer's region objects with undo, the last first; the
// views are invalidated over what was removed and the document marked
// modified. True when any was removed.
bool RemoveRegionObjects();
// Closes the "Data Records in Specified Zone" dialog, then removes the
// regions (the caller holds the undo transaction).
bool ClearRegions();
// The command: ClearRegions in one undo step "Deletion" (kept only when a
// region was removed).
bool ClearRegionsCommand();
