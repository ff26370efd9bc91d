// The attribute library's drop button: a button whose press drops down a
// chooser (OnDropDown, overridden by the colour, line, fill and spectrum
// buttons). When the chooser changed the button's value the parent hears
// WM_NOTIFY with code 1 from the button.
#pragma once

#include "afx/Wnd.h"
#include "afx/WinDefs.h"

namespace vkc {

enum : UINT { DBN_CHANGED = 1 };

class CDropButton : public CWnd {
 public:
  CDropButton() = default;
  ~CDropButton() override = default;
  // A button window of its own (templates hold an owner-drawn button that
  // SubclassDlgItem takes over instead).
  BOOL Create(const char* text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // Takes over the template's owner-drawn button and paints it.
  BOOL SubclassDlgItem(UINT id, CWnd* parent);

  // The face: a raised frame with a drop arrow at the right.
  virtual void DrawItem(LPDRAWITEMSTRUCT item);
  // The chooser; true when the value changed.
  virtual bool OnDropDown() { return false; }
  // As a press does: OnDropDown, then the notification on a change.
  bool DropDown();
  // Puts a popup window right under the button (kept on the screen).
  void PositionDropDown(CWnd* popup) const;
  // The face's area left of the arrow.
  static RECT ContentRect(const RECT& item);

  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace vkc
