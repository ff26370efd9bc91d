// Test support of the attribute dialogs: what a user does to a control of
// a dialog shown off screen, and what it shows.
#pragma once

#include <string>

#include "afx/Wnd.h"
#include "win/messages.h"

namespace lxtest {

// A click on a button.
inline void ClickItem(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
// Typing a text into an edit.
inline void TypeInto(CWnd* d, int id, const char* text)
{
  d->SetDlgItemText(id, text);
  d->SendMessage(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), 0);
}
inline std::string ItemText(CWnd* d, int id)
{
  CString t;
  d->GetDlgItemText(id, t);
  return static_cast<const char*>(t);
}

}  // namespace lxtest
