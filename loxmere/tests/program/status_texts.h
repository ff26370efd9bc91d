// What the status bar's first pane showed while the program worked, sampled
// whenever a gauge read its clock (the program's own clock still answers).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "mapview/StatusBar.h"

namespace lxtest {

// Samples from its making to its end; one at a time.
class StatusTexts {
 public:
  StatusTexts()
  {
    Texts().clear();
    Previous() = SetGaugeClock(&Sample);
  }
  ~StatusTexts() { SetGaugeClock(Previous()); }
  StatusTexts(const StatusTexts&) = delete;
  StatusTexts& operator=(const StatusTexts&) = delete;

  // The texts in the order shown, each change once.
  const std::vector<std::string>& Shown() const { return Texts(); }
  bool Showed(const char* text) const { return Place(text) != Texts().end(); }
  std::vector<std::string>::const_iterator Place(const char* text) const
  {
    return std::find(Texts().begin(), Texts().end(), text);
  }

 private:
  static std::vector<std::string>& Texts()
  {
    static std::vector<std::string> texts;
    return texts;
  }
  static GaugeClock& Previous()
  {
    static GaugeClock clock = nullptr;
    return clock;
  }
  static long Sample()
  {
    if (CMapStatusBar* bar = GetMapStatusBar()) {
      const std::string text = bar->GetPaneText(0).c_str();
      if (Texts().empty() || Texts().back() != text) Texts().push_back(text);
    }
    return Previous()();
  }
};

}  // namespace lxtest
