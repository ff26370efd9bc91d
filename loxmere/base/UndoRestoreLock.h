// The lock the undo journal holds while it writes a recorded state back
// into place (byte and block entries). The object model installs its write
// lock here, the lock drawing threads read the document under, so that a
// drawing never copies a record (a graticule, a collar, the fields of a
// map-type record) restored only in part. Without one installed nothing is
// taken.
#pragma once

void SetUndoRestoreLock(void (*lock)(), void (*unlock)());
