// The report window: a read-only rich-text window that reports write into,
// text appended in order with the attributes current at the time. The
// window stays open for the user when the object that filled it is gone;
// closing it frees it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win/types.h"

namespace vkc {

class CReport {
 public:
  // The window at the rectangle (left, top, right, bottom; screen pixels);
  // shown at once unless hidden is set.
  CReport(const RECT& rect, bool hidden = false);
  ~CReport();
  CReport(const CReport&) = delete;
  CReport& operator=(const CReport&) = delete;

  // Appends the text (UTF-8; a lone byte 0x97 is the rule character, a
  // dash) with the current attributes. Tabs jump to the tab stops.
  void AppendText(const char* text);
  void Printf(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  void SetTextColor(COLORREF colour);
  // Height in twentieths of a point (200 is 10 points).
  void SetTextHeight(int height);
  void Bold(bool on);
  void Italicize(bool on);
  void Subscript();
  void Superscript();
  // Push and pop the current text attributes.
  void SaveState();
  void RestoreState();
  // Tab positions in twentieths of a point from the left margin.
  void SetTabStops(const int* stops, int count);
  void SetFont(const char* face, BYTE pitchAndFamily, BYTE charset);
  // The current date or time in the default form (format null) or in the
  // strftime form given.
  void InsertDate(const char* format);
  void InsertTime(const char* format);
  void ShowWindow();

  // What the window shows: its plain text, and the text as HTML with the
  // attributes (for tests and copies).
  std::string GetPlainText() const;
  std::string GetHtml() const;
  // The tab stops (twentieths of a point) of the line that holds the first
  // occurrence of text, and the colour text was written in (none: empty, 0).
  std::vector<int> GetTabStopsAt(const char* text) const;
  COLORREF GetTextColorAt(const char* text) const;
  // An identifier of the window that outlives this object (its title).
  std::string GetWindowTitle() const;

 private:
  void InsertClock(const char* format, bool date);
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace vkc
