// Coordinate line reader.
#include "meshcraft/LineReader.h"

#include <cstdio>

#include "meshcraft/GrdFile.h"
#include "meshcraft/GrdUtil.h"

namespace grd {

int ReadXYLine(CGrdStdioFile& file, xy& out) {
  char line[256];
  if (!file.ReadString(line, sizeof line)) return -1;
  // The scan format skips white space but not commas; without this step "3.5,7" would yield only
  // one value.
  CommasToSpaces(line);
  return std::sscanf(line, "%lf%lf", &out.x, &out.y);
}

}  // namespace grd
