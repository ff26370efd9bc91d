#include "tools/MapTools.h"

#include "document/Tool.h"
#include "tools/SelectTool.h"
#include "tools/ToolFeedback.h"

namespace {
CTool* MakeSelect(CPlotDoc*) { return new CSelectTool; }
}  // namespace

void InstallMapTools()
{
  RegisterToolCursors();
  SetSelectToolFactory(MakeSelect);
}
