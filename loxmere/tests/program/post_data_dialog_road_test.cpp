// Map > Post Data... on the sample states: the four move buttons show their
// arrows and move the shown variable; the offsets' spins step by
// hundredths within 32 page units either way; "&Apply" posts at once and
// keeps the dialog open, "C&lear All" then takes the posting away in a step
// of its own and closes the dialog; "Data coordi&nates" switches the
// offset group off and the coordinate columns on, and OK posts at the
// columns chosen; a variable made new takes the last offset type and PID
// column committed; more than 20 variables are refused with 5142.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "VoDivUze3/SpinCtrls.h"
#include "attributes/AttributeEdits.h"
#include "attributes/MarkerFontEdits.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "furniture/PostData.h"
#include "objects/DL_Area.h"
#include "thematic/PostSettings.h"
#include "states_fixture.h"
#include "system_tools.h"
#include "view_picture.h"

namespace {

void Command(CWnd* w, int id, int code = BN_CLICKED) { w->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0); }

void ChooseFarms(CWnd* d)
{
  ASSERT_NE(dynamic_cast<CPostDlg*>(d), nullptr);
  lxtest::ChoosePostedFarms(d);
}

bool IsEnabled(CWnd* d, int id) { return d->GetDlgItem(id) && d->GetDlgItem(id)->IsWindowEnabled(); }

using lxtest::RedPixels;

// With the program's own settings file, which marks the PID column to be
// kept.
class PostDataDialogRoad : public lxtest::StatesFixture {
 protected:
  void BeforeStart() override
  {
    StatesFixture::BeforeStart();
    lxtest::PutShippedSettings(programDir);
  }
};

// Three variables: Bottom, Top, Down and Up each move the shown one, and
// OK posts them in the order the list shows.
TEST_F(PostDataDialogRoad, TheMoveButtonsShowArrowsAndMoveTheShownVariable)
{
  std::vector<int> withoutArrow;
  std::vector<std::string> order, posted;
  MapCommand(1195, [&](CWnd* d) {
    for (int id : {CPostDlg::IDC_TOP, CPostDlg::IDC_UP, CPostDlg::IDC_DOWN, CPostDlg::IDC_BOTTOM})
      if (auto* b = static_cast<CButton*>(d->GetDlgItem(id)); !b || !b->HasImage())
        withoutArrow.push_back(id);
    ChooseFarms(d);
    auto* available = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_AVAILABLE));
    auto* variables = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_VARIABLES));
    available->SetSel(-1, FALSE);
    for (int row = 0, added = 0; row < available->GetCount() && added < 2; ++row) {
      CString text;
      available->GetText(row, text);
      if (std::string(text.GetString()).find("Farms") != std::string::npos) continue;
      available->SetSel(row, TRUE);
      ++added;
    }
    Command(d, CPostDlg::IDC_AVAILABLE, LBN_SELCHANGE);
    Command(d, CPostDlg::IDC_ADD);
    ASSERT_EQ(variables->GetCount(), 3);
    auto names = [variables] {
      std::vector<std::string> out;
      for (int i = 0; i < variables->GetCount(); ++i) {
        CString text;
        variables->GetText(i, text);
        out.push_back(text.GetString());
      }
      return out;
    };
    const std::vector<std::string> start = names();
    auto press = [&](int shown, int button) {
      variables->SetCurSel(shown);
      Command(d, CPostDlg::IDC_VARIABLES, LBN_SELCHANGE);
      Command(d, button);
    };
    press(0, CPostDlg::IDC_BOTTOM);  // b c a
    press(1, CPostDlg::IDC_TOP);     // c b a
    press(0, CPostDlg::IDC_DOWN);    // b c a
    press(2, CPostDlg::IDC_UP);      // b a c
    order = names();
    EXPECT_EQ(order, (std::vector<std::string>{start[1], start[0], start[2]}));
    EXPECT_EQ(variables->GetCurSel(), 1) << "the moved variable stays shown";
    Command(d, IDOK);
  });
  EXPECT_TRUE(withoutArrow.empty()) << withoutArrow.size() << " move buttons show no arrow";
  const PostSettings* post = *layer->PostSettingsSlot();
  ASSERT_NE(post, nullptr);
  ASSERT_EQ(post->GetCount(), 3);
  // the dialog opened again lists the variables in the posted order
  MapCommand(1195, [&](CWnd* d) {
    auto* variables = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_VARIABLES));
    for (int i = 0; i < variables->GetCount(); ++i) {
      CString text;
      variables->GetText(i, text);
      posted.push_back(text.GetString());
    }
    Command(d, IDCANCEL);
  });
  EXPECT_EQ(posted, order);
}

TEST_F(PostDataDialogRoad, TheOffsetSpinsStepByHundredthsWithinThirtyTwoPageUnits)
{
  struct Seen {
    double min = 0, max = 0, step = 0;
  } seen[2];
  std::string up, top, bottom;
  bool enabled = false;
  MapCommand(1195, [&](CWnd* d) {
    ChooseFarms(d);
    static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_OFFSET_TYPE))->SetCurSel(5);  // User Defined
    Command(d, CPostDlg::IDC_OFFSET_TYPE, CBN_SELCHANGE);
    enabled = IsEnabled(d, CPostDlg::IDC_XSPIN) && IsEnabled(d, CPostDlg::IDC_YSPIN);
    const int ids[2] = {CPostDlg::IDC_XSPIN, CPostDlg::IDC_YSPIN};
    for (int i = 0; i < 2; ++i) {
      auto* spin = dynamic_cast<vkc::CSpinDoubleCtrl*>(d->GetDlgItem(ids[i]));
      ASSERT_NE(spin, nullptr) << ids[i];
      seen[i] = {spin->GetMinimum(), spin->GetMaximum(), spin->GetStep()};
    }
    auto* x = dynamic_cast<vkc::CSpinDoubleCtrl*>(d->GetDlgItem(CPostDlg::IDC_XSPIN));
    auto* y = dynamic_cast<vkc::CSpinDoubleCtrl*>(d->GetDlgItem(CPostDlg::IDC_YSPIN));
    char text[32] = {0};
    d->SetDlgItemText(CPostDlg::IDC_XOFFSET, "1");
    x->Step(1);
    d->GetDlgItemText(CPostDlg::IDC_XOFFSET, text, 32);
    up = text;
    d->SetDlgItemText(CPostDlg::IDC_XOFFSET, "32");
    x->Step(1);
    d->GetDlgItemText(CPostDlg::IDC_XOFFSET, text, 32);
    top = text;
    d->SetDlgItemText(CPostDlg::IDC_YOFFSET, "-32");
    y->Step(-1);
    d->GetDlgItemText(CPostDlg::IDC_YOFFSET, text, 32);
    bottom = text;
    Command(d, IDCANCEL);
  });
  EXPECT_TRUE(enabled) << "User Defined turns the offsets on";
  for (const Seen& s : seen) {
    EXPECT_EQ(s.min, -32);
    EXPECT_EQ(s.max, 32);
    EXPECT_DOUBLE_EQ(s.step, 0.01);
  }
  EXPECT_DOUBLE_EQ(std::atof(up.c_str()), 1.01) << up;
  EXPECT_DOUBLE_EQ(std::atof(top.c_str()), 32) << top;
  EXPECT_DOUBLE_EQ(std::atof(bottom.c_str()), -32) << bottom;
  EXPECT_EQ(*layer->PostSettingsSlot(), nullptr);
}

TEST_F(PostDataDialogRoad, ApplyPostsAtOnceAndClearAllTakesThePostingAwayInItsOwnStep)
{
  bool postedWhileOpen = false;
  bool openAfterApply = false;
  MapCommand(1195, [&](CWnd* d) {
    ChooseFarms(d);
    Command(d, CPostDlg::IDC_APPLY);
    postedWhileOpen = *layer->PostSettingsSlot() != nullptr && (*layer->PostSettingsSlot())->GetCount() == 1;
    openAfterApply = d->IsWindowVisible() != FALSE;
    Command(d, CPostDlg::IDC_CLEAR_ALL);
  });
  EXPECT_TRUE(postedWhileOpen) << "Apply posted nothing";
  EXPECT_TRUE(openAfterApply);
  EXPECT_EQ(*layer->PostSettingsSlot(), nullptr) << "Clear All left the posting";
  EXPECT_NE(UndoMenuText().find("Deletion"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  ASSERT_NE(*layer->PostSettingsSlot(), nullptr) << "Undo gives the applied posting back";
  EXPECT_EQ((*layer->PostSettingsSlot())->GetCount(), 1);
  EXPECT_NE(UndoMenuText().find("Post"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(*layer->PostSettingsSlot(), nullptr);
}

// "&Font..." and "For&mat..." open the font and number-format dialogs on the
// shown variable; what they set is what the map window draws: a larger
// font and a prefix make each state's label larger and wider and put more
// of the labels' colour on the map.
TEST_F(PostDataDialogRoad, FontAndFormatReachThePostedLabelsDrawn)
{
  MapCommand(1195, [&](CWnd* d) {
    ChooseFarms(d);
    Command(d, IDOK);
  });
  DL_Area* arizona = lxtest::StateByPid(layer, "AZ");
  ASSERT_NE(arizona, nullptr);
  RECT before{};
  ASSERT_TRUE(GetPostedObjectExtent(layer, arizona, &before));
  const size_t redBefore = RedPixels(lxtest::SettledViewPicture(doc, view));

  bool fontOpened = false, formatOpened = false;
  MapCommand(1195, [&](CWnd* d) {
    // the button's dialog, with text typed into one of its boxes and OK
    auto typeInto = [d](int button, int box, const char* text, bool* opened) {
      AfxQueueModalAction([=](CWnd* dialog) {
        *opened = dialog->GetDlgItem(box) != nullptr;
        dialog->SetDlgItemText(box, text);
        Command(dialog, box, EN_CHANGE);
        Command(dialog, IDOK);
      });
      Command(d, button);
    };
    typeInto(CPostDlg::IDC_FONT, IDC_TP_HEIGHT, "36", &fontOpened);
    typeInto(CPostDlg::IDC_FORMAT, IDC_LF_PREFIX, "Farms ", &formatOpened);
    EXPECT_EQ(AfxPendingModalActions(), 0u);
    Command(d, IDOK);
  });
  EXPECT_TRUE(fontOpened);
  EXPECT_TRUE(formatOpened);
  const PostSettings* post = *layer->PostSettingsSlot();
  ASSERT_NE(post, nullptr);
  ASSERT_EQ(post->GetCount(), 1);
  EXPECT_DOUBLE_EQ(post->Variables()[0].font.height, 36.0);
  EXPECT_STREQ(post->Variables()[0].labelFormat.prefix, "Farms ");
  RECT after{};
  ASSERT_TRUE(GetPostedObjectExtent(layer, arizona, &after));
  EXPECT_GT(after.bottom - after.top, 2 * (before.bottom - before.top));
  EXPECT_GT(after.right - after.left, 2 * (before.right - before.left));
  EXPECT_GT(RedPixels(lxtest::SettledViewPicture(doc, view)), 2 * redBefore);
}

TEST_F(PostDataDialogRoad, DataCoordinatesTurnTheOffsetsOffAndPostAtTheColumnsChosen)
{
  struct {
    bool offsetOn = true, columnsOn = false;
    bool offsetBack = false, columnsBack = true;
  } seen;
  int longitude = -1, latitude = -1;
  MapCommand(1195, [&](CWnd* d) {
    ChooseFarms(d);
    static_cast<CDialog*>(d)->CheckRadioButton(CPostDlg::IDC_CENTROID, CPostDlg::IDC_COORDINATES,
                                               CPostDlg::IDC_COORDINATES);
    Command(d, CPostDlg::IDC_COORDINATES);
    seen.offsetOn = IsEnabled(d, CPostDlg::IDC_OFFSET_TYPE);
    seen.columnsOn = IsEnabled(d, CPostDlg::IDC_XCOLUMN) && IsEnabled(d, CPostDlg::IDC_YCOLUMN);
    for (const auto& [id, name, out] :
         {std::tuple{int(CPostDlg::IDC_XCOLUMN), "Centroid longitude", &longitude},
          std::tuple{int(CPostDlg::IDC_YCOLUMN), "Centroid latitude", &latitude}}) {
      auto* combo = static_cast<CComboBox*>(d->GetDlgItem(id));
      ASSERT_NE(combo, nullptr);
      const int row = lxtest::RowNamed(combo, name, true);
      ASSERT_GE(row, 0) << name;
      combo->SetCurSel(row);
      Command(d, id, CBN_SELCHANGE);
      *out = row;
    }
    // back to the centroids and again to the coordinates: the enabling follows
    Command(d, CPostDlg::IDC_CENTROID);
    seen.offsetBack = IsEnabled(d, CPostDlg::IDC_OFFSET_TYPE);
    seen.columnsBack = IsEnabled(d, CPostDlg::IDC_XCOLUMN);
    Command(d, CPostDlg::IDC_COORDINATES);
    Command(d, IDOK);
  });
  EXPECT_FALSE(seen.offsetOn);
  EXPECT_TRUE(seen.columnsOn);
  EXPECT_TRUE(seen.offsetBack);
  EXPECT_FALSE(seen.columnsBack);
  const PostSettings* post = *layer->PostSettingsSlot();
  ASSERT_NE(post, nullptr);
  ASSERT_EQ(post->GetCount(), 1);
  const PostVariable& v = post->Variables()[0];
  EXPECT_EQ(v.postType, 1);
  EXPECT_NE(v.xColumn, v.yColumn);
  // the map window draws the labels at the rows' coordinates
  EXPECT_GT(RedPixels(lxtest::SettledViewPicture(doc, view)), 100u) << "nothing posted at the data coordinates";
  // the dialog opened again shows the variable posting at those columns
  std::string x, y;
  bool coordinates = false;
  MapCommand(1195, [&](CWnd* d) {
    coordinates = static_cast<CDialog*>(d)->IsDlgButtonChecked(CPostDlg::IDC_COORDINATES) != 0;
    auto* xs = static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_XCOLUMN));
    auto* ys = static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_YCOLUMN));
    EXPECT_EQ(xs->GetCurSel(), longitude);
    EXPECT_EQ(ys->GetCurSel(), latitude);
    CString text;
    xs->GetLBText(xs->GetCurSel(), text);
    x = text.GetString();
    ys->GetLBText(ys->GetCurSel(), text);
    y = text.GetString();
    Command(d, IDCANCEL);
  });
  EXPECT_TRUE(coordinates);
  EXPECT_NE(x.find("Centroid longitude"), std::string::npos) << x;
  EXPECT_NE(y.find("Centroid latitude"), std::string::npos) << y;
}

// OK with "Above" and the PID column the states' names: after Clear All the
// dialog's new first variable posts above, and the PID column is the one
// committed.
TEST_F(PostDataDialogRoad, ANewVariableTakesTheLastOffsetTypeAndPidColumnCommitted)
{
  int pid = -1;
  MapCommand(1195, [&](CWnd* d) {
    ChooseFarms(d);
    auto* pids = static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_PID));
    pid = lxtest::RowNamed(pids, "Name", true);
    ASSERT_GE(pid, 0);
    pids->SetCurSel(pid);
    Command(d, CPostDlg::IDC_PID, CBN_SELCHANGE);
    static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_OFFSET_TYPE))->SetCurSel(3);  // Above
    Command(d, CPostDlg::IDC_OFFSET_TYPE, CBN_SELCHANGE);
    Command(d, IDOK);
  });
  ASSERT_NE(*layer->PostSettingsSlot(), nullptr);
  MapCommand(1195, [](CWnd* d) { Command(d, CPostDlg::IDC_CLEAR_ALL); });
  ASSERT_EQ(*layer->PostSettingsSlot(), nullptr);
  int offsetType = -1, shownPid = -2, variables = -1;
  MapCommand(1195, [&](CWnd* d) {
    variables = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_VARIABLES))->GetCount();
    offsetType = static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_OFFSET_TYPE))->GetCurSel();
    shownPid = static_cast<CComboBox*>(d->GetDlgItem(CPostDlg::IDC_PID))->GetCurSel();
    Command(d, IDCANCEL);
  });
  EXPECT_EQ(variables, 1);
  EXPECT_EQ(offsetType, 3) << "the new variable does not post above";
  EXPECT_EQ(shownPid, pid);
}

// The states linked to a file of 23 columns.
class PostDataWideFile : public lxtest::StatesFixture {
 protected:
  std::string StatesDataFile() override
  {
    const std::filesystem::path path = dir / "wide.csv";
    std::ofstream out(path);
    out << "PID";
    for (int c = 1; c <= 22; ++c) out << ",V" << c;
    out << "\n";
    for (const char* pid : {"AL", "AZ", "OH"}) {
      out << pid;
      for (int c = 1; c <= 22; ++c) out << "," << c;
      out << "\n";
    }
    return path.string();
  }
};

TEST_F(PostDataWideFile, MoreThanTwentyVariablesAreRefused)
{
  int listed = -1, available = -1;
  MapCommand(1195, [&](CWnd* d) {
    auto* list = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_AVAILABLE));
    available = list->GetCount();
    // the last three columns, then every column (the first 20 of them)
    list->SetSel(-1, FALSE);
    for (int row = available - 3; row < available; ++row)
      list->SetSel(row, TRUE);
    Command(d, CPostDlg::IDC_AVAILABLE, LBN_SELCHANGE);
    Command(d, CPostDlg::IDC_ADD);
    ui.dialogs.clear();
    list->SetSel(-1, TRUE);
    Command(d, CPostDlg::IDC_AVAILABLE, LBN_SELCHANGE);
    Command(d, CPostDlg::IDC_ADD);
    listed = static_cast<CListBox*>(d->GetDlgItem(CPostDlg::IDC_VARIABLES))->GetCount();
    Command(d, IDOK);
  });
  EXPECT_EQ(available, 23);
  EXPECT_EQ(listed, 20);
  bool said = false;
  for (const auto& m : ui.dialogs)
    said = said || m.text.find("Number of variables exceeded the limit of 20") != std::string::npos;
  EXPECT_TRUE(said) << (ui.dialogs.empty() ? std::string("no message") : ui.dialogs.back().text);
  ASSERT_NE(*layer->PostSettingsSlot(), nullptr);
  EXPECT_EQ((*layer->PostSettingsSlot())->GetCount(), 20);
}

}  // namespace
