// View > Show Objects on the sample states in the program's windows, off
// screen: the dialog shows the active layer's kinds, its choices reach the
// layer, the map drawn and the remembered settings.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "mapview/DrawThread.h"
#include "screenshot/Picture.h"
#include "shell/DefaultSettings.h"
#include "states_map_fixture.h"
#include "testsupport/Pictures.h"

namespace {

class ShowObjects : public lxtest::StatesMapFixture {
 protected:
  // The program's own default settings beside it, as it is installed.
  void BeforeStart() override
  {
    std::filesystem::copy_file(std::string(LX_SOURCE_DIR) + "/loxmere/resources/data/map.set", programDir / "map.set",
                               std::filesystem::copy_options::overwrite_existing);
  }
};

constexpr int kKinds = 15;

int StoredSetting(int index)
{
  int32_t value = -1;
  GetDefSetInt(index, -1, value, DSCHECK_ANY, 0, 0);
  return value;
}

struct Seen {
  std::vector<bool> boxes;
  bool theme = false;
};

Seen Boxes(CWnd* d)
{
  Seen seen;
  for (int k = 0; k < kKinds; ++k)
    seen.boxes.push_back(static_cast<CButton*>(d->GetDlgItem(100 + k))->GetCheck() == BST_CHECKED);
  seen.theme = static_cast<CButton*>(d->GetDlgItem(122))->GetCheck() == BST_CHECKED;
  return seen;
}

int Differing(const CPicture& a, const CPicture& b) { return lxtest::ComparePictures(a, b, 0).differingPixels; }

void Click(CWnd* d, int id) { d->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

// A check box ticked as a click on it does.
void Tick(CWnd* d, int id)
{
  static_cast<CButton*>(d->GetDlgItem(id))->SetCheck(BST_CHECKED);
  Click(d, id);
}

// Clear All, then the areas alone checked: only the layer's areas are drawn
// (the map shows nothing else of the states), the fifteen settings hold the
// choice, and the dialog opens again on it; the change is undone and redone
// from the Edit menu; Cancel changes nothing.
TEST_F(ShowObjects, TheChosenKindsReachTheLayerItsPictureAndTheSettings)
{
  PlotLayer* layer = doc->GetActiveLayer();
  CDisplayList* list = layer->GetDisplayList();
  auto picture = [&] {
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    WaitForDrawThreads();
    AfxPumpMessages();
    CPicture p;
    EXPECT_TRUE(GrabWindowPicture(view, p));
    return p;
  };
  const CPicture shown = picture();
  const uint32_t before = list->m_showKinds;
  ASSERT_TRUE(before & 1u);

  Seen opened;
  auto run = [&](const std::vector<int>& clicks, int button) {
    AfxQueueModalAction([&, clicks, button](CWnd* d) {
      opened = Boxes(d);
      for (int id : clicks) id >= 120 && id <= 121 ? Click(d, id) : Tick(d, id);
      Click(d, button);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1034));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
  };

  // Everything cleared: nothing of the states is drawn.
  run({120}, IDOK);
  for (int k = 0; k < kKinds; ++k) EXPECT_EQ(opened.boxes[k], ((before >> k) & 1u) != 0) << k;
  EXPECT_EQ(list->m_showKinds & 0x7FFFu, 0u);
  for (int k = 0; k < kKinds; ++k) EXPECT_EQ(StoredSetting(DS_swArea + k), 0) << k;
  EXPECT_EQ(layer->GetFlags() & PLF_THEME_OF_HIDDEN, 0);
  const CPicture hidden = picture();
  EXPECT_GT(Differing(shown, hidden), 0);

  // Edit > Undo shows the states again; Redo hides them once more.
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
  AfxPumpMessages();
  EXPECT_EQ(list->m_showKinds & 0x7FFFu, before & 0x7FFFu);
  EXPECT_EQ(Differing(shown, picture()), 0);
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57644));
  AfxPumpMessages();
  EXPECT_EQ(list->m_showKinds & 0x7FFFu, 0u);
  EXPECT_EQ(Differing(hidden, picture()), 0);

  // The areas and the theme of hidden objects checked again.
  run({100, 122}, IDOK);
  for (int k = 0; k < kKinds; ++k) EXPECT_FALSE(opened.boxes[k]) << k;
  EXPECT_EQ(list->m_showKinds & 0x7FFFu, 1u);
  EXPECT_EQ(StoredSetting(DS_swArea), 1);
  EXPECT_EQ(StoredSetting(DS_swCurve), 0);
  EXPECT_NE(layer->GetFlags() & PLF_THEME_OF_HIDDEN, 0);
  EXPECT_EQ(Differing(shown, picture()), 0);

  // Check All, then Cancel: the dialog opened on the last choice, and
  // nothing changes.
  run({121}, IDCANCEL);
  EXPECT_TRUE(opened.boxes[0]);
  EXPECT_FALSE(opened.boxes[1]);
  EXPECT_TRUE(opened.theme);
  EXPECT_EQ(list->m_showKinds & 0x7FFFu, 1u);
  EXPECT_EQ(StoredSetting(DS_swCurve), 0);
}

}  // namespace

namespace {

// Selected states whose kind the dialog hides are no longer selected: the
// selection count of the layer goes to nothing and Select All then finds
// none of them.
TEST_F(ShowObjects, HiddenAreasAreNoLongerSelected)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 1013));
  AfxPumpMessages();
  ASSERT_GT(list->GetSelectedCount(), 0);
  AfxQueueModalAction([](CWnd* d) {
    Click(d, 120);  // Clear All
    Click(d, IDOK);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("View", 1034));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(list->GetSelectedCount(), 0);
  for (POSITION pos = list->GetHeadPosition(); pos;)
    EXPECT_FALSE(list->GetNextObject(pos)->IsSelected());
}

}  // namespace
