// The silent user-interface default, the stand-in select tool and the inset
// list's layer references.
#include <algorithm>

#include "document/DocumentUi.h"
#include "document/InsetList.h"
#include "document/LayerList.h"
#include "document/Tool.h"

namespace {

CDocumentUi g_silentUi;
CDocumentUi* g_pUi = &g_silentUi;
SelectToolFactory g_selectToolFactory = nullptr;

}  // namespace

CDocumentUi* SetDocumentUi(CDocumentUi* ui)
{
  CDocumentUi* previous = g_pUi == &g_silentUi ? nullptr : g_pUi;
  g_pUi = ui ? ui : &g_silentUi;
  return previous;
}

CDocumentUi& DocumentUi() { return *g_pUi; }

SelectToolFactory SetSelectToolFactory(SelectToolFactory factory)
{
  SelectToolFactory previous = g_selectToolFactory;
  g_selectToolFactory = factory;
  return previous;
}

CTool* MakeSelectTool(CPlotDoc* doc)
{
  if (g_selectToolFactory)
    if (CTool* tool = g_selectToolFactory(doc))
      return tool;
  return new CTool(TOOL_SELECT);
}

