// The class library: strings, run-time classes, exceptions, files, the
// serialization archive, collections, documents, views, the application
// object, command targets, windows, controls, dialogs and frames.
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
