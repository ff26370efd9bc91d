// Triangles written through the export writers: each a closed ring of its
// three corners with its name, in the format of the file's extension; a
// file of no export format is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vazudur2/ExportFileDlg.h"
#include "vazudur2/ExportWriters.h"

namespace {

// Binary mode keeps the \r\n line ends as they were written. A file that cannot be opened reads as
// an empty string.
std::string ReadAll(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The format index of -1 names no format, so the file name's extension has to decide it.
IMAEXPFILE FileOf(const std::string& path)
{
  IMAEXPFILE file{};
  std::snprintf(file.szFileName, sizeof file.szFileName, "%s", path.c_str());
  file.nFormat = -1;
  return file;
}

// The process id in the folder name keeps test processes running at once out of each other's
// files.
class ExportTrianglesTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    dir = std::filesystem::temp_directory_path() / ("lx_triangles_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
};

TEST_F(ExportTrianglesTest, EachTriangleIsAClosedNamedRingOfItsCorners)
{
  // Three corners in a row make one triangle, so the count passed is 2, not 6. Each ring is
  // expected with four vertices, the first corner repeated.
  const IMAPOINT corners[6] = {{0, 0}, {10.5, 0}, {0, 20.25}, {10.5, 0}, {10.5, 20.25}, {0, 20.25}};
  const std::string path = (dir / "t.bna").string();
  ASSERT_TRUE(ImaExportTriangles(corners, 2, FileOf(path)));
  const std::string expected =
      "\"Triangle 1\",\"\",4\r\n0,0\r\n10.5,0\r\n0,20.25\r\n0,0\r\n"
      "\"Triangle 2\",\"\",4\r\n10.5,0\r\n10.5,20.25\r\n0,20.25\r\n10.5,0\r\n";
  EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(ExportTrianglesTest, TheExtensionChoosesTheFormat)
{
  const IMAPOINT corners[3] = {{-1, -1}, {1, -1}, {0, 1}};
  const std::string mif = (dir / "t.mif").string();
  ASSERT_TRUE(ImaExportTriangles(corners, 1, FileOf(mif)));
  const std::string text = ReadAll(mif);
  // Unlike the format above, this one lists the three corners without a closing vertex.
  EXPECT_NE(text.find("Region 1\r\n  3\r\n-1 -1\r\n1 -1\r\n0 1\r\n"), std::string::npos) << text;
  EXPECT_TRUE(std::filesystem::exists(dir / "t.mid"));
  // No export format has the extension: nothing is written.
  const std::string other = (dir / "t.xyz").string();
  EXPECT_FALSE(ImaExportTriangles(corners, 1, FileOf(other)));
  EXPECT_FALSE(std::filesystem::exists(other));
  // A folder that is not there.
  EXPECT_FALSE(ImaExportTriangles(corners, 1, FileOf((dir / "none" / "t.bna").string())));
}

TEST(ExportFormats, VectorFormatsAreTheOnesThatKeepCoordinates)
{
  // The formats are registered before their codes are looked up.
  RegisterStandardExportFormats();
  EXPECT_TRUE(IsVectorExportFormat(FindExportFormatByCode(139)));
  EXPECT_TRUE(IsVectorExportFormat(FindExportFormatByCode(137)));
  EXPECT_FALSE(IsVectorExportFormat(FindExportFormatByCode(160)));
  // An index of no format must give false.
  EXPECT_FALSE(IsVectorExportFormat(-1));
}

}  // namespace
