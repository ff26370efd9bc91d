// The hyperlink tool (command 1046 "&Hyperlink"): over the active layer a
// tip beside the cursor shows the link of the object under it, and a click
// follows the link (through the checked opener of the links). One followed
// link ends the tool unless a double click on its tool button made it stay;
// Esc, any other command or 1046 again end it too.
#pragma once

#include <string>

#include "document/Tool.h"
#include "inspector/Hyperlinks.h"

class CHyperlinkTool : public CTool {
 public:
  CHyperlinkTool();
  ~CHyperlinkTool() override;
  void OnMouseMove(CPlotView* view, UINT flags, POINT point) override;
  void OnLButtonDown(CPlotView* view, UINT flags, POINT point) override;
  void OnKeyDown(CPlotView* view, UINT key, UINT repeat, UINT flags) override;
  // 1200 makes the tool stay; any other command ends it and runs, except
  // 1046 itself (the command toggles the tool off).
  bool OnCommand(CPlotView* view, UINT commandId) override;
  void DrawFeedback(CPlotView* view, HDC hdc) override;

  bool IsSticky() const { return m_sticky; }
  bool TipShown() const { return m_shown; }
  const std::string& TipText() const { return m_tip; }
  bool TipIsWebAddress() const { return m_web; }
  const RECT& TipRect() const { return m_tipRect; }

 private:
  // Shows the tip of the link text at the device point (empty: erases it).
  void ShowTip(CPlotView* view, const char* text, POINT point);
  void EraseTip(CPlotView* view);
  // The object under the device point, the point read through the active
  // inset (none outside its box).
  DisplayObject* LinkedObjectAt(CPlotView* view, POINT point);
  // Releases the mouse when this tool holds it.
  void LetMouseGo();
  CWnd* m_capturing = nullptr;  // the view holding the mouse for the tip
  HCURSOR m_normalCursor, m_linkCursor;
  HyperlinkTipLayout m_layout;
  std::string m_tip;
  bool m_web = false;
  RECT m_tipRect{0, 0, 0, 0};
  bool m_shown = false;
  bool m_sticky = false;
  bool m_firstMove = true;
};

// Command 1046: the tool made current in the current map document.
bool StartHyperlinkTool();
// Installs command 1046 in the map views.
void InstallHyperlinkTool();
