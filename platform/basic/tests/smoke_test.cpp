/*
 * Compiles and runs a three-step For loop against a minimal host that collects the printed lines
 * for comparison.
 */
#include <gtest/gtest.h>
#include "basic/Engine.h"
TEST(Smoke, Runs) {
  struct H : basic::Host { std::string out; void DebugPrint(const std::string& l) override { out += l + "\n"; } } h;
  basic::Engine e(&h);
  ASSERT_TRUE(e.Compile("Sub Main\n Dim i As Long\n For i = 1 To 3\n Debug.Print i\n Next\nEnd Sub\n")) << e.SyntaxErr().text;
  EXPECT_EQ(e.Run(), basic::RunState::Ended);
  EXPECT_EQ(h.out, "1\n2\n3\n");
}
