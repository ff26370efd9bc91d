// A drawing context that keeps every text drawn with its position, over a
// small picture.
#pragma once

#include <string>
#include <vector>

#include "view/DrawingContexts.h"

namespace furnituretest {

// A picture that keeps every text drawn with its position.
class TextRecorder : public CDibGDC {
 public:
  explicit TextRecorder(int width = 100, int height = 100) : CDibGDC(width, height, 32) {}
  bool MTXTextOut(double x, double y, const char* text, IMARECT* rect) override
  {
    texts.push_back({text, GPOINT{x, y}});
    return CDibGDC::MTXTextOut(x, y, text, rect);
  }
  struct Text {
    std::string text;
    GPOINT at;
  };
  std::vector<Text> texts;
  std::vector<std::string> Strings() const
  {
    std::vector<std::string> out;
    for (const Text& t : texts)
      out.push_back(t.text);
    return out;
  }
};

}  // namespace furnituretest
