// A row of image buttons at the top of a pane (the Layer Manager's "Layer
// Settings"): 16 x 15 images on 23 x 22 buttons, greyed when disabled; a
// click on an enabled button sends its command to the owner. A press first
// lands the property inspector's pending edits of a map window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "afx/Wnd.h"

class CLXInplaceToolTipCtrl;

// The images of the panes' buttons (tool-bar art text).
extern const char kPaneButtonArt[];

class CPaneButtonBar : public CWnd {
 public:
  static constexpr int kButtonWidth = 23, kButtonHeight = 22, kSeparatorWidth = 8;

  // The images come from tool-bar art text (one image per command); a
  // command 0 is a separator (a gap between buttons).
  BOOL CreateBar(CWnd* parent, UINT id, const RECT& rect, std::string_view art, const UINT* commands, int count);
  void SetOwnerWnd(CWnd* owner) { m_owner = owner; }
  // The one button whose double click asks the tool it started to stay for
  // repeated use (1200 to the owner, else the parent); 0: none.
  void SetKeepToolButton(UINT id) { m_keepToolButton = id; }

  int GetButtonCount() const { return static_cast<int>(m_buttons.size()); }
  UINT GetButtonCommand(int index) const { return m_buttons[index].id; }
  bool EnableButton(UINT id, bool enable);
  bool IsButtonEnabled(UINT id) const;
  // A checked button is drawn pressed in (a command whose tool is active).
  bool CheckButton(UINT id, bool check);
  bool IsButtonChecked(UINT id) const;
  bool HasImage(UINT id) const;
  // The client rectangle of a command's button (empty when none).
  RECT GetButtonRect(UINT id) const;
  int GetBarHeight() const { return kButtonHeight + 2; }
  ~CPaneButtonBar() override;
  // The pointer over a button shows the command's tool tip below it and its
  // prompt in the status bar (the texts after and before the line break of
  // its string); off the buttons both go.
  void HoverAt(POINT point);
  // The tool tip shown, empty when none.
  std::string GetShownTip() const;

  void Paint(HDC hdc, const RECT& clip);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnTakenMessage(WPARAM, LPARAM) { return 0; }
  DECLARE_MESSAGE_MAP()

 public:

 private:
  struct Button {
    UINT id = 0;
    bool enabled = true;
    bool checked = false;
    std::vector<uint32_t> argb;  // 16 x 15, empty without an image
  };
  // One state of a command's button: set (redrawn when it changes) and read.
  bool SetButtonState(UINT id, bool Button::*state, bool value);
  bool ButtonState(UINT id, bool Button::*state) const;
  std::vector<Button> m_buttons;
  CWnd* m_owner = nullptr;
  UINT m_keepToolButton = 0;
  int m_pressed = -1;
  int m_hover = -1;
  CLXInplaceToolTipCtrl* m_tip = nullptr;
};
