// A map's layers written and read through the program's File commands: the
// status-bar gauge of each layer's objects, a damaged picture that is
// left out while the rest of the map opens, and a damaged text that makes
// the map a damaged file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/AppCommands.h"
#include "document/PlotLayer.h"
#include "mapview/StatusBar.h"
#include "objects/DL_Area.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "gauge_watch.h"
#include "program_fixture.h"
#include "square_picture.h"
#include "view/DrawingContexts.h"

namespace {

class LayerRecordsInTheProgram : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    CurrentDocScope scope(doc, view);
    PlotLayer* layer = doc->GetActiveLayer();
    layer->SetName("States");
    CDisplayList* list = layer->GetDisplayList();
    for (int i = 0; i < 150; ++i)
      ASSERT_NE(CreateAreaObject(list, 0, 0, 0.0, lxtest::SquareBlock(1000 + 30 * i, 1000, 20), 4, nullptr, 1, nullptr, nullptr, 1),
                nullptr);
    ASSERT_NE(CreateEnhancedMetafileObject(list, lxtest::SquarePicture(RGB(255, 0, 0)), GRECT{6000, 2000, 6500, 2500}, 1),
              nullptr);
    path = (root / "states.vkm").string();
    doc->SetPathName(path.c_str(), false);
    gauge = std::make_unique<lxtest::GaugeWatch>();
  }
  void TearDown() override
  {
    gauge.reset();
    ProgramFixture::TearDown();
  }
  bool Contains(const std::string& text) const { return gauge->Showed(text); }
  void SaveAndClose()
  {
    frame->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
    AfxPumpMessages();
    ASSERT_TRUE(std::ifstream(path).good());
    ASSERT_TRUE(windows.files->CloseDocument(doc));
    doc = nullptr;
    view = nullptr;
  }
  CPlotDoc* Reopen() { return dynamic_cast<CPlotDoc*>(windows.commands->OpenDocumentFile(path.c_str())); }

  std::string path;
  std::unique_ptr<lxtest::GaugeWatch> gauge;
};

TEST_F(LayerRecordsInTheProgram, SaveAndOpenShowEachLayersGauge)
{
  SaveAndClose();
  EXPECT_TRUE(Contains("Saving layer: States")) << ::testing::PrintToString(gauge->shown());
  gauge->shown().clear();
  CPlotDoc* opened = Reopen();
  ASSERT_NE(opened, nullptr);
  EXPECT_TRUE(Contains("Loading layer: States")) << ::testing::PrintToString(gauge->shown());
  EXPECT_EQ(opened->GetActiveLayer()->GetDisplayList()->GetCount(), 151);
}

// A picture whose bytes were damaged after the save is left out on opening;
// every other object of the layer is there and nothing is reported.
TEST_F(LayerRecordsInTheProgram, ADamagedPictureIsLeftOutAndTheMapOpens)
{
  SaveAndClose();
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // the picture's stored bytes, found in the file and overwritten
  HENHMETAFILE picture = lxtest::SquarePicture(RGB(255, 0, 0));
  std::string stored(GetEnhMetaFileBits(picture, 0, nullptr), '\0');
  GetEnhMetaFileBits(picture, static_cast<UINT>(stored.size()), reinterpret_cast<BYTE*>(stored.data()));
  DeleteEnhMetaFile(picture);
  const size_t at = bytes.find(stored);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, stored.size(), std::string(stored.size(), '\x5A'));
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ui.dialogs.clear();
  CPlotDoc* opened = Reopen();
  ASSERT_NE(opened, nullptr);
  CDisplayList* list = opened->GetActiveLayer()->GetDisplayList();
  EXPECT_EQ(list->GetCount(), 150);
  for (POSITION pos = list->GetHeadPosition(); pos;)
    EXPECT_NE(list->GetNextObject(pos)->m_kind, DOK_METAFILE);
  EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs[0].text;
}

// A text whose alignment word was damaged after the save (no horizontal
// alignment): the map is refused as a damaged file and no internal error is
// reported.
TEST_F(LayerRecordsInTheProgram, ADamagedTextAlignmentIsADamagedFile)
{
  {
    CurrentDocScope scope(doc, view);
    DL_Text* text = CreateTextObject(doc->GetActiveLayer()->GetDisplayList(), DOK_TEXT, GPOINT{2000, 4000}, 0.0,
                                     nullptr, "Findme", 0, 1, 1.0);
    ASSERT_NE(text, nullptr);
  }
  SaveAndClose();
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  // the text's font word: before its 24-byte font, the label flags and the
  // text's length byte
  const size_t at = bytes.find("\x06" "Findme");
  ASSERT_NE(at, std::string::npos);
  ASSERT_GE(at, 26u);
  const size_t word = at - 26;
  bytes[word] = static_cast<char>(bytes[word] | 0x03);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ui.dialogs.clear();
  CPlotDoc* opened = Reopen();
  EXPECT_EQ(opened, nullptr);
  ASSERT_FALSE(ui.dialogs.empty());
  for (const auto& d : ui.dialogs)
    EXPECT_EQ(d.text.find("Internal Error"), std::string::npos) << d.text;
  bool named = false;
  for (const auto& d : ui.dialogs)
    named = named || d.text.find("states.vkm") != std::string::npos;
  EXPECT_TRUE(named) << ui.dialogs[0].text;
}

}  // namespace
