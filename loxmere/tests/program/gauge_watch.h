// Watches the status-bar gauge of a started program for a test: while it
// lives, the gauge's clock advances at every reading (so each step shows)
// and the gauge's interruption poll records each text the gauge pane shows;
// Esc is pressed whenever the pane shows `escOn`.
#pragma once

#include <string>
#include <vector>

#include "mapview/StatusBar.h"

namespace lxtest {

class GaugeWatch {
 public:
  GaugeWatch()
  {
    Shown().clear();
    EscOn().clear();
    m_clock = SetGaugeClock(&Advance);
    m_poll = SetInterruptPoll(&Poll);
  }
  ~GaugeWatch()
  {
    SetGaugeClock(m_clock);
    SetInterruptPoll(m_poll);
  }
  GaugeWatch(const GaugeWatch&) = delete;
  GaugeWatch& operator=(const GaugeWatch&) = delete;

  // The texts shown so far, each once in a row.
  std::vector<std::string>& shown() { return Shown(); }
  bool Showed(const std::string& text) const
  {
    for (const std::string& s : Shown())
      if (s == text)
        return true;
    return false;
  }
  // The text on which Esc is pressed ("" none).
  void PressEscOn(const std::string& text) { EscOn() = text; }

 private:
  static std::vector<std::string>& Shown()
  {
    static std::vector<std::string> shown;
    return shown;
  }
  static std::string& EscOn()
  {
    static std::string text;
    return text;
  }
  static long Advance()
  {
    static long now = 0;
    return now += 200;
  }
  static bool Poll()
  {
    CMapStatusBar* bar = GetMapStatusBar();
    const std::string text = bar ? static_cast<const char*>(bar->GetPaneText(0)) : "";
    if (!text.empty() && (Shown().empty() || Shown().back() != text))
      Shown().push_back(text);
    return !EscOn().empty() && text == EscOn();
  }

  GaugeClock m_clock = nullptr;
  InterruptPoll m_poll = nullptr;
};

}  // namespace lxtest
