// The location lists of the distance dialogs in the program's real windows,
// off screen: the sample states imported (File > Import), then Analysis >
// "Distance of Travel..." and "Tabulated Distance..." driven by keys on
// their lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "app/LibraryBinding.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class DistanceLists : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NE(doc, nullptr);
    SetProgramFolderForLoader(LX_PROGRAM_DIR);
    // The states copied to a folder of this test's own (a file dialog
    // remembers the folder for the rest of the run: this one goes with the
    // test).
    const std::filesystem::path folder = programDir / "data";
    std::filesystem::create_directories(folder);
    for (const auto& entry : std::filesystem::directory_iterator(std::string(LX_SOURCE_DIR) + "/samples"))
      if (entry.path().stem() == "us_states")
        std::filesystem::copy_file(entry.path(), folder / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string states = (folder / "us_states.shp").string();
    AfxQueueModalAction([&, states](CWnd* d) {
      auto* files = dynamic_cast<CFileDialog*>(d);
      ASSERT_NE(files, nullptr);
      files->SetFileNameText(states.c_str());
      files->Accept();
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1000));
    AfxPumpMessages();
    ASSERT_EQ(AfxPendingModalActions(), 0u);
    ASSERT_GT(doc->GetActiveLayer()->GetDisplayList()->GetCount(), 40);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    ProgramFixture::TearDown();
    SetProgramFolderForLoader(nullptr);
  }
};

CListCtrl* List(CWnd* dialog, int id) { return static_cast<CListCtrl*>(dialog->GetDlgItem(id)); }

void SelectRows(CListCtrl* list, std::initializer_list<int> rows)
{
  for (int i = 0; i < list->GetItemCount(); ++i) list->SetItemState(i, 0, LVIS_SELECTED);
  for (int i : rows) list->SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

std::vector<std::string> Texts(CListCtrl* list)
{
  std::vector<std::string> texts;
  for (int i = 0; i < list->GetItemCount(); ++i) texts.emplace_back(static_cast<const char*>(list->GetItemText(i, 0)));
  return texts;
}

bool ButtonEnabled(CWnd* dialog, int id) { return dialog->GetDlgItem(id)->IsWindowEnabled() != FALSE; }

// Enter on the locations list adds the selected locations as stops and
// leaves the dialog open; a selection made with the keys in the stops list
// sets the move buttons: the first row cannot go up, the last cannot go
// down.
TEST_F(DistanceLists, EnterAddsLocationsAndTheStopsSelectionSetsTheMoveButtons)
{
  std::vector<std::string> locations, stops;
  bool open = false;
  struct States {
    bool up, upward, downward, down;
  } atFirst{}, atLast{};
  AfxQueueModalAction([&](CWnd* d) {
    CListCtrl* found = List(d, 104);
    ASSERT_GE(found->GetItemCount(), 3);
    locations = Texts(found);
    SelectRows(found, {0, 1, 2});
    lxtest::Key(found, VK_RETURN);
    AfxPumpMessages();
    open = d->GetSafeHwnd() && d->IsWindowVisible();
    CListCtrl* list = List(d, 100);
    stops = Texts(list);
    lxtest::Key(list, VK_HOME);
    AfxPumpMessages();
    atFirst = {ButtonEnabled(d, 118), ButtonEnabled(d, 111), ButtonEnabled(d, 112), ButtonEnabled(d, 119)};
    lxtest::Key(list, VK_END);
    AfxPumpMessages();
    atLast = {ButtonEnabled(d, 118), ButtonEnabled(d, 111), ButtonEnabled(d, 112), ButtonEnabled(d, 119)};
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1134));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_TRUE(open);
  ASSERT_GE(locations.size(), 3u);
  EXPECT_EQ(stops, (std::vector<std::string>{locations[0], locations[1], locations[2]}));
  EXPECT_FALSE(atFirst.up);
  EXPECT_FALSE(atFirst.upward);
  EXPECT_TRUE(atFirst.downward);
  EXPECT_TRUE(atFirst.down);
  EXPECT_TRUE(atLast.up);
  EXPECT_TRUE(atLast.upward);
  EXPECT_FALSE(atLast.downward);
  EXPECT_FALSE(atLast.down);
}

// In the tabulated dialog a selection made with the keys in the header
// row list sets that list's move buttons.
TEST_F(DistanceLists, TabulatedHeaderListSelectionSetsItsMoveButtons)
{
  bool upAtFirst = true, downAtFirst = false, upAtLast = false, downAtLast = true;
  AfxQueueModalAction([&](CWnd* d) {
    CListCtrl* found = List(d, 103);
    ASSERT_GE(found->GetItemCount(), 3);
    SelectRows(found, {0, 1, 2});
    d->SendMessage(WM_COMMAND, MAKEWPARAM(107, BN_CLICKED), 0);  // add to the header row
    CListCtrl* row = List(d, 104);
    ASSERT_EQ(row->GetItemCount(), 3);
    lxtest::Key(row, VK_HOME);
    AfxPumpMessages();
    upAtFirst = ButtonEnabled(d, 110);
    downAtFirst = ButtonEnabled(d, 111);
    lxtest::Key(row, VK_END);
    AfxPumpMessages();
    upAtLast = ButtonEnabled(d, 110);
    downAtLast = ButtonEnabled(d, 111);
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1138));
  AfxPumpMessages();
  ASSERT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_FALSE(upAtFirst);
  EXPECT_TRUE(downAtFirst);
  EXPECT_TRUE(upAtLast);
  EXPECT_FALSE(downAtLast);
}

}  // namespace
