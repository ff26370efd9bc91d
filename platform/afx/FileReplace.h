// Replacing a file with the content of a memory file in one step.
#pragma once

#include "afx/Exceptions.h"
#include "afx/File.h"

// Replaces the file at lpszPath with the whole content of the memory file in
// one step (lxwin::WriteFileAtomic: written beside it, flushed to the disk,
// renamed over it, the old file's mode kept). A failure leaves the old file
// whole and no temporary file, and answers false with *pError (when given)
// holding the cause, errno and path.
bool AfxReplaceFileContents(const char* lpszPath, CMemFile& contents, CFileException* pError = nullptr);
