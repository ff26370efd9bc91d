// A popup menu's entries as the program tracked it, for tests that hook the
// tracking (AfxSetPopupMenuHook(TrackedMenuHook)): each entry's text and
// whether it was grey; the hook then answers with g_trackedChoice.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Frame.h"

namespace pitest {

struct TrackedMenuEntry {
  std::string text;
  bool grey;
};
inline std::vector<TrackedMenuEntry> g_trackedMenu;
inline UINT g_trackedChoice = 0;

inline UINT TrackedMenuHook(CMenu* menu)
{
  g_trackedMenu.clear();
  for (const CMenu::Item& item : menu->m_items)
    if (!(item.flags & MF_SEPARATOR))
      g_trackedMenu.push_back({item.text.GetString(), (item.flags & MF_GRAYED) != 0});
  return g_trackedChoice;
}

// Whether the entry of that text was grey (a failure when there was none).
inline bool TrackedEntryGrey(const std::string& text)
{
  for (const TrackedMenuEntry& e : g_trackedMenu)
    if (e.text == text)
      return e.grey;
  ADD_FAILURE() << "no entry " << text;
  return false;
}

}  // namespace pitest
