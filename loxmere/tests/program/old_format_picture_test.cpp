// An old-format metafile picture in a map, through the program's File menu:
// saved and opened again it is still there, in its own format with its
// bits as they were, and its information text tells its format and size.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "app/MainFrame.h"
#include "docking/Docking.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Metafile.h"
#include "objects/DisplayList.h"
#include "inspector/AttributeSections.h"
#include "inspector_rows.h"
#include "program_fixture.h"

namespace {

namespace fs = std::filesystem;

// A 16-bit metafile: window 100 x 100, a rectangle, the end record.
std::vector<BYTE> OldFormatPicture()
{
  std::vector<BYTE> body;
  auto p16 = [](std::vector<BYTE>& out, uint16_t v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
  };
  auto record = [&](uint16_t function, std::vector<int16_t> params) {
    const uint32_t words = 3 + static_cast<uint32_t>(params.size());
    p16(body, static_cast<uint16_t>(words));
    p16(body, static_cast<uint16_t>(words >> 16));
    p16(body, function);
    for (int16_t p : params)
      p16(body, static_cast<uint16_t>(p));
  };
  record(0x020B, {0, 0});          // window origin
  record(0x020C, {100, 100});      // window extent
  record(0x041B, {80, 60, 20, 10});  // rectangle
  record(0x0000, {});              // end
  std::vector<BYTE> out;
  const uint32_t size = static_cast<uint32_t>((18 + body.size()) / 2);
  for (uint16_t v : {uint16_t(1), uint16_t(9), uint16_t(0x300), uint16_t(size), uint16_t(size >> 16), uint16_t(0),
                     uint16_t(7), uint16_t(0), uint16_t(0)})
    p16(out, v);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

class OldFormatPictureRoad : public lxtest::ProgramFixture {};

TEST_F(OldFormatPictureRoad, ComesBackFromTheMapsFileInItsOwnFormat)
{
  ASSERT_NE(doc, nullptr);
  const std::vector<BYTE> bits = OldFormatPicture();
  {
    CurrentDocScope scope(doc, view);
    ASSERT_NE(CreateMetafileObject(doc->GetActiveLayer()->GetDisplayList(), bits.data(), bits.size(),
                                   GRECT{1000, 1000, 3000, 2000}, 1),
              nullptr);
  }
  const fs::path path = programDir / "picture.vkm";
  SaveCloseAndReopen(path);
  if (HasFatalFailure())
    return;
  DL_Metafile* back = nullptr;
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  for (POSITION pos = list->GetHeadPosition(); pos && !back;)
    back = dynamic_cast<DL_Metafile*>(list->GetNextObject(pos));
  ASSERT_NE(back, nullptr) << "the picture was dropped";
  EXPECT_FALSE(back->m_enhanced);
  EXPECT_EQ(back->m_oldBits, bits);
  EXPECT_NE(back->m_hPicture, nullptr) << "it is drawn";
  EXPECT_EQ(back->m_frame.right, 3000);
  EXPECT_STREQ(back->GetInfoText().GetString(),
               ("Type: Old format metafile\r\n\r\nSize in bytes: " + std::to_string(bits.size())).c_str());
  // picked with the inspector shown: its type and the size of its bits
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  lxtest::PickAlone(view, list, back->m_bounds);
  ASSERT_TRUE(back->IsSelected());
  const std::vector<std::string> rows = lxtest::ReadOnlyRows(lxtest::InspectorSection(PI_SECTION_METAFILE), 100, 103);
  EXPECT_EQ(rows, (std::vector<std::string>{"Type|Display type|Old format metafile",
                                            "Size in bytes|Display Size in bytes|" + std::to_string(bits.size())}));
}

}  // namespace
