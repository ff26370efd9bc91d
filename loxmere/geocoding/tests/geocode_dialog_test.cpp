// The geocoding dialog (603) off screen: its lists, the enabling rules, the
// folders of the sources, conflicting columns and the values after OK.
#include <gtest/gtest.h>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "geocoding/GeocodeAddressDlg.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "testsupport/MessageFixture.h"
#include "win/messages.h"

namespace {

// Sends the notification a user's click or choice would cause. SetCheck and SetCurSel change a
// control without notifying its dialog, so the tests call this after them wherever the dialog has
// to react.
void Command(CWnd* dlg, int id, int code = BN_CLICKED) {
  dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, code), 0);
}
CComboBox* Combo(CWnd* d, int id) { return static_cast<CComboBox*>(d->GetDlgItem(id)); }
CButton* Button(CWnd* d, int id) { return static_cast<CButton*>(d->GetDlgItem(id)); }
std::string Text(CWnd* d, int id) {
  CString t;
  d->GetDlgItemText(id, t);
  return t.GetString();
}
std::string ComboText(CWnd* d, int id, int index) {
  CString t;
  Combo(d, id)->GetLBText(index, t);
  return t.GetString();
}

// Prepares the dialog object with five used columns, A to E, and stored folders, but opens no
// window. Each test queues its actions and then calls DoModal.
class GeocodeDialog : public lxtest::MessageFixture {
protected:
  void SetUp() override {
    MessageFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    dlg.m_firstColumn = 0;
    for (const char* l : {"Column A: Address", "Column B: City", "Column C: State", "Column D: ZIP", "Column E: Notes"})
      dlg.m_columnLabels.push_back(l);
    // Column 4 is E, the last one in use, so longitude, latitude and result are proposed for 5, 6
    // and 7.
    dlg.ProposeOutputColumns(4);
    dlg.m_rootFolder = "/data/Street Data/";
    dlg.m_storedFolders[2] = "/data/shapes/";
  }
  void TearDown() override {
    // Drops actions that were queued but never run, so they cannot act on a dialog of the next
    // test.
    AfxClearModalActions();
    MessageFixture::TearDown();
  }
  CGeocodeAddressDlg dlg;
};

}  // namespace

TEST_F(GeocodeDialog, ListsProposedColumnsAndEnabling) {
  std::string caption, source, prompt, longitude, result;
  int sources = 0, outputs = 0;
  // Each flag starts as the opposite of what is expected, so an action that did not run cannot
  // pass. Values are copied out because the controls exist only while the dialog is open.
  bool cityOn = true, resultOn = true, cityAfter = false;
  AfxQueueModalAction([&](CWnd* d) {
    CString t;
    d->GetWindowText(t);
    caption = t.GetString();
    sources = Combo(d, 113)->GetCount();
    source = ComboText(d, 113, 0);
    prompt = Text(d, 114);
    // Eight entries are expected: the five labelled columns and the three proposed ones, which are
    // shown as having no data.
    outputs = Combo(d, 104)->GetCount();
    longitude = ComboText(d, 104, Combo(d, 104)->GetCurSel());
    result = ComboText(d, 109, Combo(d, 109)->GetCurSel());
    cityOn = d->GetDlgItem(101)->IsWindowEnabled();
    resultOn = d->GetDlgItem(109)->IsWindowEnabled();
    Button(d, 107)->SetCheck(1);
    Command(d, 107);
    // Separate columns switch the city list on, but list 118 also waits for its own check box,
    // 117.
    cityAfter = d->GetDlgItem(101)->IsWindowEnabled() && !d->GetDlgItem(118)->IsWindowEnabled();
    Command(d, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(caption, "Assign Latitude/Longitude Coordinates to U.S. Address Or Street Intersection");
  EXPECT_EQ(sources, 3);
  EXPECT_EQ(source, "Census-based Veltmark [.STR] street data");
  EXPECT_EQ(prompt, "Specify the f&older path containing all [.STR] subfolder and files:");
  EXPECT_EQ(outputs, 8);
  EXPECT_EQ(longitude, "Column F: Currently No Data");
  EXPECT_EQ(result, "Column H: Currently No Data");
  EXPECT_FALSE(cityOn);
  EXPECT_FALSE(resultOn);
  EXPECT_TRUE(cityAfter);
}

TEST_F(GeocodeDialog, SourceChangeShowsItsFolder) {
  std::string shapes, back, prompt;
  AfxQueueModalAction([&](CWnd* d) {
    Combo(d, 113)->SetCurSel(2);
    Command(d, 113, CBN_SELCHANGE);
    shapes = Text(d, 112);
    prompt = Text(d, 114);
    Combo(d, 113)->SetCurSel(0);
    Command(d, 113, CBN_SELCHANGE);
    back = Text(d, 112);
    // Goes back to source 2 before OK, so that the values kept are those of a source other than
    // the one the dialog opened with.
    Combo(d, 113)->SetCurSel(2);
    Command(d, 113, CBN_SELCHANGE);
    Command(d, IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shapes, "/data/shapes/");
  EXPECT_EQ(prompt, "Specify the f&older path containing all GDT's [.SHP] subfolder and files:");
  EXPECT_EQ(back, "/data/Street Data/");
  EXPECT_EQ(dlg.m_sourceType, 2);
  // On OK the root folder becomes that of the chosen source. The columns were not touched and keep
  // their proposals.
  EXPECT_EQ(dlg.m_rootFolder, "/data/shapes/");
  EXPECT_EQ(dlg.m_longitudeColumn, 5);
  EXPECT_EQ(dlg.m_latitudeColumn, 6);
}

TEST_F(GeocodeDialog, ConflictingColumnsKeepTheDialogOpen) {
  bool open = false;
  AfxQueueModalAction([&](CWnd* d) {
    Combo(d, 105)->SetCurSel(0);  // latitude in the address column
    Command(d, IDOK);
    // After the refused OK the window must still exist and exactly one message must have been
    // shown.
    open = d->GetSafeHwnd() != nullptr && ui.dialogs.size() == 1;
    // with separate columns off, city, state and ZIP may name the address column
    Combo(d, 105)->SetCurSel(6);
    Combo(d, 101)->SetCurSel(0);
    // the result list is not tested while the result string is off
    Combo(d, 109)->SetCurSel(5);
    Command(d, IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(open);
  // Still one message, so the second OK was accepted without a complaint.
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "A data column was chosen by 2 or more conflicting parameters");
  EXPECT_EQ(dlg.m_latitudeColumn, 6);
}

TEST_F(GeocodeDialog, SeparateColumnsAndTheResultColumnAreRead) {
  // Set before the dialog opens, so the result column counts here and its proposed value 7 is read
  // back.
  dlg.m_resultString = true;
  AfxQueueModalAction([&](CWnd* d) {
    Button(d, 107)->SetCheck(1);
    Command(d, 107);
    Button(d, 117)->SetCheck(1);
    Command(d, 117);
    Combo(d, 118)->SetCurSel(4);
    Combo(d, 103)->SetCurSel(3);
    Button(d, 110)->SetCheck(0);
    Button(d, 115)->SetCheck(0);
    Command(d, IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(dlg.m_separateColumns);
  EXPECT_TRUE(dlg.m_address2);
  EXPECT_EQ(dlg.m_address2Column, 4);
  EXPECT_EQ(dlg.m_zipColumn, 3);
  EXPECT_EQ(dlg.m_resultColumn, 7);
  EXPECT_FALSE(dlg.m_closestMatch);
  EXPECT_FALSE(dlg.m_interactive);
  EXPECT_TRUE(ui.dialogs.empty());
}
