// The Add to Territory tool (command 1204): moving over the map shows a tip
// with the primary ID of the object under the cursor ("Unknown" without
// one); a click on a boundary object puts it into the active territory of
// the active territory layer. The tool ends after one click on a boundary
// object unless it was made persistent (a double click on its button); all
// clicks of one tool are one undo step "Map".
#pragma once

#include <memory>
#include <string>

#include "document/Tool.h"

class CStatic;
class CWnd;

// The tip's rectangle for a text of the size at the cursor: offset pixels
// to the right of and below the cursor; to the left of it near the right
// edge of the client rectangle, above it near the bottom edge.
RECT TerritoryTipRect(const RECT& client, POINT cursor, SIZE text, int offset, int margin);

class CAddToTerritoryTool : public CTool {
 public:
  CAddToTerritoryTool();
  ~CAddToTerritoryTool() override;

  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  bool OnCommand(CPlotView* view, UINT commandId) override;

  // The tip shown now ("" none) and its rectangle in client pixels.
  const std::string& GetTipText() const { return m_tipText; }
  const RECT& GetTipRect() const { return m_tipRect; }
  bool Changed() const { return m_changed; }

 private:
  void RemoveTip();
  void ShowTip(CPlotView* view, POINT point, const std::string& text);

  std::unique_ptr<CStatic> m_tip;
  std::string m_tipText;
  RECT m_tipRect{0, 0, 0, 0};
  bool m_captured = false;
  bool m_changed = false;
  CWnd* m_captureWindow = nullptr;
};

// Command 1204: the tool on the current document's stack (enabled while the
// active layer is an unlocked territory map with a linked worksheet and a
// valid active territory).
bool CanAddToTerritory();
void StartAddToTerritoryTool();
