// The abstract rich-text sink that every report of the library writes to.
// The host derives its report window from it and implements the text
// operations; the formatting methods are built on them.
#pragma once

#include <cstdarg>
#include <vector>

namespace grd {

class CGrdReport {
 public:
  CGrdReport() = default;
  CGrdReport(const CGrdReport&) {}
  CGrdReport& operator=(const CGrdReport&) { return *this; }
  virtual ~CGrdReport();

  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;
  virtual void SetTextHeight(int height) = 0;
  virtual void Bold(int on) = 0;
  virtual void Italicize(int on) = 0;
  virtual void Subscript() = 0;
  virtual void Superscript() = 0;
  virtual void SetTextColor(int colour) = 0;  // 0x00BBGGRR
  virtual void SetTabStops(const int* stops, int count) = 0;
  virtual void AppendText(const char* text) = 0;  // byte 0x97 is the rule character
  virtual void SetFont(const char* face, int a, int b) = 0;

  // A rule of n characters 0x97, with "\n" when newline.
  void ReportLine(int n, bool newline);
  void SetTabStyle(int style);
  void SetTabSpacing(int spacing, int count);
  void SetTabSpacing(int first, int spacing, int count);
  void Heading(int level, const char* text);
  void ReportError(int level, const char* text);
  void Printf(const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 2, 3)))
#endif
      ;
  void TimeStamp();
  void Histogram(double min, double max, int nCells, std::vector<int> cells);

 protected:
  bool InternalPrintf(int size, const char* format, va_list arguments);
};

}  // namespace grd
