// A report sink for the tests that keeps the appended text only.
#pragma once

#include <string>

#include "meshcraft/GrdReport.h"

class TextReport : public grd::CGrdReport {
 public:
  std::string text;
  void SaveState() override {}
  void RestoreState() override {}
  void SetTextHeight(int) override {}
  void Bold(int) override {}
  void Italicize(int) override {}
  void Subscript() override {}
  void Superscript() override {}
  void SetTextColor(int) override {}
  void SetTabStops(const int*, int) override {}
  void AppendText(const char* t) override { text += t; }
  void SetFont(const char*, int, int) override {}
};
