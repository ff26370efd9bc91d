// The pointer's position in the status bar as the user moves over the map
// window: in the document's coordinate display, and in logical units while
// Ctrl and Shift are held together.
#include <gtest/gtest.h>

#include <string>

#include "mapview/PlotView.h"
#include "mapview/StatusBar.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class CursorPositionRoad : public lxtest::ProgramFixture {
 protected:
  std::string MoveTo(POINT p, unsigned keys)
  {
    lxtest::MouseMove(view, p, 0, keys);
    AfxPumpMessages();
    return GetMapStatusBar()->GetPaneText(1).c_str();
  }
  static bool Raw(const std::string& text) { return text.find(" lu") != std::string::npos; }
};

TEST_F(CursorPositionRoad, CtrlAndShiftTogetherShowTheLogicalUnits)
{
  ASSERT_NE(view, nullptr);
  ASSERT_NE(GetMapStatusBar(), nullptr);
  const std::string plain = MoveTo(POINT{100, 100}, 0);
  ASSERT_FALSE(plain.empty());
  EXPECT_FALSE(Raw(plain)) << plain;
  const std::string raw = MoveTo(POINT{110, 100}, lxtest::kControl | lxtest::kShift);
  EXPECT_TRUE(Raw(raw)) << raw;
  // either key alone keeps the document's display
  for (const unsigned keys : {unsigned(lxtest::kControl), unsigned(lxtest::kShift)}) {
    const std::string one = MoveTo(POINT{120 + int(keys), 100}, keys);
    EXPECT_FALSE(Raw(one)) << keys << ": " << one;
  }
  EXPECT_FALSE(Raw(MoveTo(POINT{140, 100}, 0)));
}

}  // namespace
