// The status-bar gauge of object commands in the program's windows: each
// step of an image filter dialog and of the colour-depth conversion shows
// its text, and Esc stops a filter, leaving the picture as it was without a
// message; aligning and deleting objects show theirs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "core/Globals.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DisplayList.h"
#include "objects/tests/image_test_support.h"
#include "gauge_watch.h"
#include "program_fixture.h"
#include "win/messages.h"

namespace {

int g_messageBoxes = 0;
int CountMessageBox(const char*, const char*, UINT)
{
  ++g_messageBoxes;
  return IDOK;
}

void Click(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class ObjectCommandGauges : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure())
      return;
    CurrentDocScope scope(doc, view);
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    // 64 x 64 pixels of 24 bits, a gradient the filters change.
    bitmap = CreateBitmapObject(list,
                                lxtest::ImageOfDib(lxtest::PaintedDib(64, 64, [](int x, int y) {
                                  return RGB(BYTE(x * 4), BYTE(y * 4), BYTE((x + y) * 2));
                                })),
                                nullptr, GRECT{1000, 1000, 3000, 3000}, 0);
    ASSERT_NE(bitmap, nullptr);
    bitmap->Select(0, false, false);
    list->MarkSelectionStale();
    before = Pixels();
    gauge = std::make_unique<lxtest::GaugeWatch>();
    oldBox = AfxSetMessageBoxHook(CountMessageBox);
    g_messageBoxes = 0;
    AfxClearModalActions();
  }
  void TearDown() override
  {
    gauge.reset();
    AfxSetMessageBoxHook(oldBox);
    ProgramFixture::TearDown();
  }
  std::vector<BYTE> Pixels() const
  {
    const BYTE* bits = bitmap->m_image.Bits();
    VKBITMAPINFO info{};
    bitmap->m_image.GetBitmapInfo(&info);
    return std::vector<BYTE>(bits, bits + info.imageBytes);
  }
  // A Map menu command whose dialog is answered by `dialog`.
  void MapCommand(UINT id, AfxModalAction dialog)
  {
    ASSERT_TRUE(Enabled(id));
    AfxQueueModalAction(std::move(dialog));
    frame->SendMessage(WM_COMMAND, id, 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u);
  }
  bool Shown(const std::string& text) const { return gauge->Showed(text); }

  DL_Bitmap* bitmap = nullptr;
  std::vector<BYTE> before;
  std::unique_ptr<lxtest::GaugeWatch> gauge;
  AfxMessageBoxHook oldBox = nullptr;
};

// The image edit dialogs from the Map menu: every opening of sharpen,
// brightness, contrast and saturation starts at 50 and of the median filter
// at 3, whatever was chosen the time before; OK after Apply is one undo step
// whose undo gives the picture back as it was before the dialog.
class ImageDialogsRoad : public ObjectCommandGauges {};

TEST_F(ImageDialogsRoad, EveryOpeningStartsAtItsDefaultAndOkIsOneStep)
{
  struct Case {
    UINT command;
    int item;
    const char* start;
    const char* chosen;
  };
  const Case cases[] = {{1142, 102, "50", "80"}, {1145, 102, "50", "20"}, {1146, 102, "50", "75"},
                        {1147, 102, "50", "10"}, {1143, 100, "3", "5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const std::vector<BYTE> start = Pixels();
    const std::string undoBefore = UndoMenuText();
    for (int opening = 0; opening < 2; ++opening) {
      std::string shown;
      MapCommand(c.command, [&](CWnd* d) {
        CString text;
        d->GetDlgItemText(c.item, text);
        shown = text.GetString();
        if (opening == 0) {
          d->SetDlgItemText(c.item, c.chosen);
          Click(d, 510);
          static_cast<CDialog*>(d)->SendMessage(WM_COMMAND, IDOK, 0);
        } else {
          static_cast<CDialog*>(d)->SendMessage(WM_COMMAND, IDCANCEL, 0);
        }
      });
      EXPECT_EQ(shown, c.start) << "opening " << opening;
    }
    EXPECT_NE(Pixels(), start);
    EXPECT_NE(UndoMenuText(), undoBefore);
    ChooseFromMenu("Edit", 57643);
    EXPECT_EQ(Pixels(), start) << "one step back gives the picture as it was";
    EXPECT_EQ(UndoMenuText(), undoBefore);
    EXPECT_FALSE(bitmap->IsSelected()) << "undo leaves nothing of the layer selected";
    // selected again for the next command, as a click on it would
    CurrentDocScope scope(doc, view);
    bitmap->Select(0, false, false);
    doc->GetActiveLayer()->GetDisplayList()->MarkSelectionStale();
  }
  EXPECT_EQ(g_messageBoxes, 0);
}

// Each filter command: the saved copy, the restore and the operation each
// show their text; OK keeps the filtered picture.
TEST_F(ObjectCommandGauges, EachFilterStepShowsItsGaugeText)
{
  struct Case {
    UINT command;
    const char* operation;  // the text while the filter runs
  };
  const Case cases[] = {
      {1142, "Sharpen bitmap..."},
      {1145, "Restore bitmap..."},  // brightness keeps the restore's text
      {1143, "Apply median filter..."},
      {1144, "Apply spatial filter..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    gauge->shown().clear();
    const std::vector<BYTE> start = Pixels();
    MapCommand(c.command, [](CWnd* d) {
      Click(d, 510);
      static_cast<CDialog*>(d)->SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(Shown("Saving bitmap...")) << ::testing::PrintToString(gauge->shown());
    EXPECT_TRUE(Shown("Restore bitmap...")) << ::testing::PrintToString(gauge->shown());
    EXPECT_TRUE(Shown(c.operation)) << ::testing::PrintToString(gauge->shown());
    EXPECT_NE(Pixels(), start);
  }
  EXPECT_EQ(g_messageBoxes, 0);
}

// Reset shows its own text and gives the picture back.
TEST_F(ObjectCommandGauges, ResetShowsItsTextAndGivesThePictureBack)
{
  MapCommand(1146, [this](CWnd* d) {
    Click(d, 510);
    EXPECT_NE(Pixels(), before);
    gauge->shown().clear();
    Click(d, 100);
    EXPECT_TRUE(Shown("Resetting bitmap...")) << ::testing::PrintToString(gauge->shown());
    EXPECT_EQ(Pixels(), before);
    EXPECT_FALSE(d->GetDlgItem(100)->IsWindowEnabled());
    static_cast<CDialog*>(d)->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Pixels(), before);
}

// Esc while the median filter runs: the picture as it was, Reset still
// disabled, no message; the dialog stays open for another try.
TEST_F(ObjectCommandGauges, EscStopsTheFilterAndLeavesThePictureWithoutAMessage)
{
  MapCommand(1143, [this](CWnd* d) {
    gauge->PressEscOn("Apply median filter...");
    Click(d, 510);
    gauge->PressEscOn("");
    EXPECT_TRUE(Shown("Apply median filter...")) << ::testing::PrintToString(gauge->shown());
    EXPECT_EQ(Pixels(), before);
    EXPECT_FALSE(d->GetDlgItem(102)->IsWindowEnabled());
    EXPECT_EQ(g_messageBoxes, 0);
    // without Esc the same Apply changes the picture
    Click(d, 510);
    EXPECT_NE(Pixels(), before);
    EXPECT_TRUE(d->GetDlgItem(102)->IsWindowEnabled());
    static_cast<CDialog*>(d)->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(Pixels(), before);
  EXPECT_EQ(g_messageBoxes, 0);
}

// Convert Color Depth: the copy and the conversion each show their text;
// Esc during the conversion leaves the picture of 24 bits.
TEST_F(ObjectCommandGauges, ColorDepthShowsItsGaugeAndEscKeepsThePicture)
{
  auto depth = [this] {
    VKBITMAPINFO info{};
    bitmap->m_image.GetBitmapInfo(&info);
    return info.bitsPerPixel;
  };
  gauge->PressEscOn("Convert to 256 colors...");
  MapCommand(1148, [](CWnd* d) { static_cast<CDialog*>(d)->SendMessage(WM_COMMAND, IDOK, 0); });
  EXPECT_TRUE(Shown("Saving bitmap...")) << ::testing::PrintToString(gauge->shown());
  EXPECT_TRUE(Shown("Convert to 256 colors...")) << ::testing::PrintToString(gauge->shown());
  EXPECT_EQ(depth(), 24);
  EXPECT_EQ(Pixels(), before);

  gauge->PressEscOn("");
  gauge->shown().clear();
  MapCommand(1148, [](CWnd* d) { static_cast<CDialog*>(d)->SendMessage(WM_COMMAND, IDOK, 0); });
  EXPECT_TRUE(Shown("Convert to 256 colors...")) << ::testing::PrintToString(gauge->shown());
  EXPECT_EQ(depth(), 8);
}

// Edit > Align and Delete over a few hundred selected areas: "Processing
// objects..." while they move, "Deleting..." while they go; one undo step
// each, and the undo brings them all back.
TEST_F(ObjectCommandGauges, AligningAndDeletingObjectsShowTheirGauges)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  {
    CurrentDocScope scope(doc, view);
    for (int i = 0; i < 300; ++i) {
      auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 4));
      const double x = 4000 + 10 * (i % 30), y = 4000 + 10 * (i / 30) + (i % 3);
      block[0] = {x, y};
      block[1] = {x + 8, y};
      block[2] = {x + 8, y + 8};
      block[3] = {x, y + 8};
      DisplayObject* area = CreateAreaObject(list, 0, 0, 0.0, block, 4, nullptr, 1, nullptr, nullptr, 1);
      ASSERT_NE(area, nullptr);
    }
    list->SelectAll();
    bitmap->Deselect(false, false);
    list->MarkSelectionStale();
  }
  const long long count = static_cast<long long>(list->GetCount());
  ASSERT_EQ(list->GetSelectedCount(), 300);
  frame->SendMessage(WM_COMMAND, 1303, 0);  // align tops
  AfxPumpMessages();
  EXPECT_TRUE(Shown("Processing objects...")) << ::testing::PrintToString(gauge->shown());
  gauge->shown().clear();
  frame->SendMessage(WM_COMMAND, 57632, 0);  // Delete
  AfxPumpMessages();
  EXPECT_TRUE(Shown("Deleting...")) << ::testing::PrintToString(gauge->shown());
  EXPECT_EQ(static_cast<long long>(list->GetCount()), count - 300);
  frame->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
  AfxPumpMessages();
  EXPECT_EQ(static_cast<long long>(list->GetCount()), count);
}

}  // namespace
