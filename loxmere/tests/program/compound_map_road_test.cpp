// A map saved as a compound document (its document in the stream
// "Contents", small ones in the mini stream) opens with File > Open like a
// plain map file, and File > Save writes it as a plain map file from then
// on, which opens again the same. A compound file without a map in it is
// refused with the message naming it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "states_map_fixture.h"
#include "testsupport/CompoundFileBytes.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

Bytes ReadBytes(const fs::path& path)
{
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const Bytes& b)
{
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                             static_cast<std::streamsize>(b.size()));
}

class CompoundMapRoad : public lxtest::StatesMapFixture {
 protected:
  // File > Open of the path: the map opened, or null.
  CPlotDoc* Open(const fs::path& path)
  {
    const size_t maps = windows.files->Documents().size();
    ChooseFromMenu("File", 57601, {lxtest::ChooseFile(path.string())});
    if (windows.files->Documents().size() != maps + 1)
      return nullptr;
    return dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  }
};

TEST_F(CompoundMapRoad, AMapInACompoundFileOpensAndIsSavedPlain)
{
  const int states = doc->GetActiveLayer()->GetDisplayList()->GetCount();
  const fs::path plain = dir / "states.vkm";
  ChooseFromMenu("File", 57604, {lxtest::ChooseFile(plain.string())});
  const Bytes big = ReadBytes(plain);
  ASSERT_GT(big.size(), 4096u) << "the states' map is held in the stream's own sectors";
  ChooseFromMenu("File", 57600);  // a small map: the mini stream
  const fs::path empty = dir / "empty.vkm";
  ChooseFromMenu("File", 57604, {lxtest::ChooseFile(empty.string())});
  const Bytes small = ReadBytes(empty);
  ASSERT_GT(small.size(), 64u);
  ASSERT_LT(small.size(), 4096u);

  const struct {
    const char* name;
    const Bytes* stream;
    int objects;
  } rows[] = {{"states-compound.vkm", &big, states}, {"empty-compound.vkm", &small, 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path path = dir / row.name;
    WriteBytes(path, lxtest::CompoundFileBytes("Contents", *row.stream));
    ui.dialogs.clear();
    CPlotDoc* opened = Open(path);
    ASSERT_NE(opened, nullptr) << (ui.dialogs.empty() ? "" : ui.dialogs.back().text);
    EXPECT_FALSE(opened->IsModified());
    EXPECT_EQ(opened->GetActiveLayer()->GetDisplayList()->GetCount(), row.objects);
    // File > Save: a plain map file now, which opens again the same
    opened->SetModifiedFlag(true);
    ChooseFromMenu("File", 57603);
    const Bytes saved = ReadBytes(path);
    ASSERT_GE(saved.size(), 2u);
    EXPECT_EQ(saved[0] | saved[1] << 8, 10642) << "a plain map file";
    ChooseFromMenu("File", 57602);
    CPlotDoc* again = Open(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetActiveLayer()->GetDisplayList()->GetCount(), row.objects);
    ChooseFromMenu("File", 57602);
  }

  // a compound file whose stream holds no map
  const fs::path other = dir / "other.vkm";
  WriteBytes(other, lxtest::CompoundFileBytes("Contents", Bytes(300, 0x41)));
  ui.dialogs.clear();
  EXPECT_EQ(Open(other), nullptr);
  ASSERT_FALSE(ui.dialogs.empty());
  EXPECT_NE(ui.dialogs.back().text.find("other.vkm"), std::string::npos) << ui.dialogs.back().text;
}

}  // namespace
