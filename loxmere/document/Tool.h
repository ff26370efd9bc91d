// The interactive tools a map document keeps on its tool stack. The map view
// side derives the real tools from CTool; the document needs only their id,
// their cursor and whether they agree to end.
#pragma once

#include "win/types.h"

class CPlotDoc;

// Tool ids the document itself tests for.
enum : int {
  TOOL_DIGITIZER = 180,
  TOOL_SELECT = 1050,
  TOOL_DIGITIZE = 1105,
};

class CTool {
 public:
  explicit CTool(int toolId) : m_toolId(toolId) {}
  virtual ~CTool() = default;
  CTool(const CTool&) = delete;
  CTool& operator=(const CTool&) = delete;

  int GetToolId() const { return m_toolId; }
  HCURSOR GetCursor() const { return m_hCursor; }
  void SetCursor(HCURSOR cursor) { m_hCursor = cursor; }
  // Asked before the tool is taken off the stack; false keeps it current.
  virtual bool CanEnd() { return true; }

 protected:
  int m_toolId;
  HCURSOR m_hCursor = nullptr;
};

// Makes the select tool that every document keeps at the bottom of its stack.
// The map view side installs the real one; without it a plain tool with id
// 1050 stands in.
using SelectToolFactory = CTool* (*)(CPlotDoc* doc);
SelectToolFactory SetSelectToolFactory(SelectToolFactory factory);
CTool* MakeSelectTool(CPlotDoc* doc);
