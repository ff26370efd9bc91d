// Command 1329's batch: only map documents are amended, each saved as
// "Amended_<name>" beside it; a missing file stops the batch; a document
// whose reprojection fails is reported and not saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/DocumentFile.h"
#include "document/tests/doc_test_support.h"
#include "export/SpecialCommands.h"
#include "projection/Projection.h"

namespace fs = std::filesystem;

namespace {

// Every test starts with a document holding one square in its active layer and a "maps" folder on
// disk. Save writes that document into the folder, and List builds the file list that
// AmendDocumentList reads.
class PerformTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    folder = fs::path(dir) / "maps";
    fs::create_directories(folder);
    AddSquare(doc->GetActiveLayer()->GetDisplayList(), 0, 0, 100);
  }
  void Save(const char* name, bool geographic)
  {
    doc->m_mapFrame.coordSystem.params.type = geographic ? 0 : -1;
    ASSERT_TRUE(SaveDocumentFile(*doc, (folder / name).string().c_str()));
  }
  // Ends each part with a null, and c_str() supplies one more, so {"dir", "a.vkm"} becomes
  // dir\0a.vkm\0\0 and an empty string marks the end of the list.
  static std::string List(std::initializer_list<std::string> parts)
  {
    std::string s;
    for (const std::string& p : parts) {
      s += p;
      s.push_back('\0');
    }
    return s;
  }
  fs::path folder;
  CProjection latlon;
};

TEST_F(PerformTest, OnlyMapDocumentsAreAmendedBesideTheOriginal)
{
  latlon.params.type = 0;
  Save("a.vkm", true);
  std::ofstream(folder / "b.txt") << "text";
  std::vector<std::string> failed;
  // The first part is the folder and the rest are names inside it.
  EXPECT_TRUE(AmendDocumentList(false, List({folder.string(), "a.vkm", "b.txt"}).c_str(), latlon, &failed));
  EXPECT_TRUE(failed.empty());
  EXPECT_TRUE(fs::exists(folder / "Amended_a.vkm"));
  EXPECT_FALSE(fs::exists(folder / "Amended_b.txt"));
  CPlotDoc amended;
  EXPECT_TRUE(OpenDocumentFile(amended, (folder / "Amended_a.vkm").string().c_str()));
}

TEST_F(PerformTest, AMissingFileStopsTheBatch)
{
  latlon.params.type = 0;
  Save("b.vkm", true);
  // Drops earlier dialogs, so the count of one below belongs to this batch.
  ui.dialogs.clear();
  // The missing file is listed before b.vkm, so the absence of Amended_b.vkm shows that the batch
  // stopped and did not just skip a name.
  EXPECT_FALSE(AmendDocumentList(false, List({folder.string(), "gone.vkm", "b.vkm"}).c_str(), latlon, nullptr));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Unable to find"), std::string::npos);
  EXPECT_FALSE(fs::exists(folder / "Amended_b.vkm"));
}

TEST_F(PerformTest, AFailedConversionSavesNothingAndIsNotASuccess)
{
  Save("geo.vkm", true);
  CProjection broken;  // a projected system the library cannot make
  broken.params.type = 1;
  broken.params.scale = 0;
  std::vector<std::string> failed;
  // A list of one part holds the full path instead of a folder. The batch still returns true here;
  // the failed conversion shows up only in the failed list.
  EXPECT_TRUE(AmendDocumentList(false, List({(folder / "geo.vkm").string()}).c_str(), broken, &failed));
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_FALSE(fs::exists(folder / "Amended_geo.vkm"));
}

TEST(PerformTestText, TheClosingBoxGivesBothTimes)
{
  const std::string text = ConversionTimesText(0, 0);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(text.rfind("Start: ", 0), 0u);
  EXPECT_NE(text.find("\nEnd:   "), std::string::npos);
  EXPECT_NE(text.find("\n\r\n\rNew file name(s) starting with 'Amended_' have been created."), std::string::npos);
}

}  // namespace
