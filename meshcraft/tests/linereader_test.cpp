// Coordinate line reader.
#include <gtest/gtest.h>

#include "meshcraft/GrdFile.h"
#include "meshcraft/LineReader.h"
#include "test_support.h"

using namespace grd;

TEST(LineReader, ResultCodes) {
  grdtest::TempDir dir;
  std::string path = dir.File("xy.txt");
  grdtest::WriteBytes(path, "3.5,4.25\r\n7\r\n   \r\n12 0 extra\r\nword 1\r\n" + std::string(300, ' ') + "1 2\n5 6");
  CGrdStdioFile f;
  ASSERT_TRUE(f.Open(path.c_str(), 0));
  xy p{-1, -1};
  EXPECT_EQ(ReadXYLine(f, p), 2);
  EXPECT_EQ(p.x, 3.5);
  EXPECT_EQ(p.y, 4.25);
  EXPECT_EQ(ReadXYLine(f, p), 1);
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 4.25);  // unchanged
  EXPECT_EQ(ReadXYLine(f, p), -1);  // blank line
  EXPECT_EQ(ReadXYLine(f, p), 2);
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, 0);
  EXPECT_EQ(ReadXYLine(f, p), 0);
  EXPECT_EQ(ReadXYLine(f, p), -1);  // the first 255 blanks of a long line
  EXPECT_EQ(ReadXYLine(f, p), 2);   // its rest
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(ReadXYLine(f, p), 2);  // last line without a line end
  EXPECT_EQ(p.y, 6);
  EXPECT_EQ(ReadXYLine(f, p), -1);  // end of the file
}
