// Analysis > Query Map Data on a dot density map of the states' farms, as a
// user fills the dialog: the statistics of the map's variable with its
// median and quartiles, only "Areas" to choose for this map type, and the
// objects nearest the value asked selected on OK.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>
#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "states_fixture.h"

namespace {

using lxtest::Command;
using lxtest::Text;
void Choose(CWnd* d, int id, int index)
{
  static_cast<CComboBox*>(d->GetDlgItem(id))->SetCurSel(index);
  Command(d, id, CBN_SELCHANGE);
}

class QueryMapDataRoad : public lxtest::StatesFixture {
 protected:
  // The default settings the program keeps (the query's among them).
  void BeforeStart() override
  {
    StatesFixture::BeforeStart();
    std::filesystem::copy_file(LX_SOURCE_DIR "/loxmere/resources/data/map.set", programDir / "map.set",
                               std::filesystem::copy_options::overwrite_existing);
  }
  void SetUp() override
  {
    lxtest::StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    // a dot density map of the farms, made through its dialog
    AfxQueueModalAction([](CWnd* d) {
      const int farms = lxtest::RowNamed(d->GetDlgItem(100), "Farms", true);
      ASSERT_GE(farms, 0);
      Choose(d, 100, farms);
      Command(d, IDOK, BN_CLICKED);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", 1082));
    AfxPumpMessages();
    ASSERT_EQ(layer->GetMapType(), MAP_DENSITY);
  }
  void TearDown() override
  {
    if (doc)
      doc->SetModifiedFlag(false);
    lxtest::StatesFixture::TearDown();
  }
  // A dialog that refused its OK is cancelled, its message kept as a failure.
  void EndIfStillOpen(CWnd* d)
  {
    auto* dialog = static_cast<CDialog*>(d);
    if (dialog->m_nModalResult != -1)
      return;
    std::string shown;
    for (const lxtest::DialogCall& call : ui.dialogs)
      shown += "[" + call.text + "] ";
    ADD_FAILURE() << "the dialog stayed open: " << shown;
    dialog->EndDialog(IDCANCEL);
  }
  // The PIDs of the layer's selected objects.
  std::multiset<std::string> SelectedPids()
  {
    std::multiset<std::string> out;
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsSelected() && o->m_kind == DOK_AREA && o->GetPIDLabel())
        out.insert(o->GetPIDLabel()->m_text.str());
    }
    return out;
  }
};

// Farms: New Hampshire 54, Colorado 53, North Carolina 52 (nine rings).
TEST_F(QueryMapDataRoad, TheObjectsNearestTheMaximumAreSelected)
{
  std::string caption, statistics;
  std::vector<std::string> kinds;
  AfxQueueModalAction([&](CWnd* d) {
    CString t;
    d->GetWindowText(t);
    caption = static_cast<const char*>(t);
    statistics = Text(d, 116);
    auto* list = static_cast<CListBox*>(d->GetDlgItem(109));
    for (int i = 0; i < list->GetCount(); ++i) {
      list->GetText(i, t);
      kinds.emplace_back(static_cast<const char*>(t));
    }
    list->SetSel(0, TRUE);
    Command(d, 109, LBN_SELCHANGE);
    Choose(d, 108, 0);  // Select
    Choose(d, 102, 1);  // the max value
    d->SetDlgItemText(107, "2");
    Command(d, IDOK, BN_CLICKED);
    EndIfStillOpen(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1121));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  EXPECT_EQ(caption, "Query Map Data");
  EXPECT_EQ(kinds, std::vector<std::string>{"Areas"}) << "a dot density map counts its areas only";
  EXPECT_NE(statistics.find("Median\t"), std::string::npos) << statistics;
  EXPECT_NE(statistics.find("25%tile\t"), std::string::npos) << statistics;
  EXPECT_NE(statistics.find("75%tile\t"), std::string::npos) << statistics;
  EXPECT_EQ(SelectedPids(), (std::multiset<std::string>{"NH", "CO"}));

  // the third nearest is one of North Carolina's rings
  AfxQueueModalAction([&](CWnd* d) {
    d->SetDlgItemText(107, "3");
    Command(d, IDOK, BN_CLICKED);
    EndIfStillOpen(d);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Analysis", 1121));
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_EQ(SelectedPids(), (std::multiset<std::string>{"NH", "CO", "NC"}))
      << "the settings of the last run come back: Select, the max value, Areas";
}

}  // namespace
