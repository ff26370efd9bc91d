// The class library (the part without windows): strings, run-time classes,
// exceptions, files, the serialization archive, collections, documents,
// views and the application object.
#pragma once

#include "win/win.h"

#include "afx/CString.h"
#include "afx/Object.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "afx/Archive.h"
#include "afx/Collections.h"
#include "afx/DocView.h"
#include "afx/WinApp.h"
