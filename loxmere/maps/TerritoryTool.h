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

// Where the tip goes beside the cursor: at first above it and offset
// pixels to its right (twice the offset on the very first tip). Near the
// right edge of the client area it moves to the left of the cursor and
// stays there until it comes near the left edge; near the top it hangs
// below the cursor and stays there until it comes near the bottom.
struct TerritoryTipLayout {
  int offset = 12;  // negative: the tip is left of the cursor
  bool rightAligned = false;
  bool topAligned = false;  // the tip hangs below the cursor
  bool first = true;
  // The tip's box for a text of that size, margin pixels reaching past
  // the point on its side; updates the layout.
  RECT Place(const RECT& client, POINT cursor, SIZE text, int margin);
};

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
  TerritoryTipLayout m_layout;
  HCURSOR m_toolCursor = nullptr, m_tipCursor = nullptr;
  bool m_firstMove = true;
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
