// Reads one line of a coordinate text file and scans a pair of numbers.
#pragma once

#include "meshcraft/Faults.h"

namespace grd {

class CGrdStdioFile;

// The number of values scanned (0, 1 or 2); -1 at the end of the file and for
// a line of blanks. Values not scanned leave the pair unchanged.
int ReadXYLine(CGrdStdioFile& file, xy& out);

}  // namespace grd
