// The numbers of the General page of Tools > Options in the started
// program: fewer undo levels trim the map's undo list at once and are kept
// for the next start; the handle size, the aperture and the recent-file
// count are taken and stored; a value out of its range is named and keeps
// the sheet open on its page, changing nothing.
#include <gtest/gtest.h>

#include <string>

#include "VoDivUze3/SpinCtrls.h"
#include "afx/PropSheet.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class OptionsNumbersRoad : public lxtest::ProgramFixture {
 protected:
  void TearDown() override
  {
    ProgramFixture::TearDown();
    // the next start reads its own settings
    ResetMaxUndoCache();
    g_handleSize = savedHandleSize;
    g_aperture = savedAperture;
  }
  // Tools > Options with the General page's boxes set to the texts, then OK;
  // refused: OK is expected to be refused (stayed: the sheet was still up
  // on its first page), and the sheet is then cancelled.
  void Options(std::initializer_list<std::pair<int, const char*>> boxes, bool refused = false,
               bool* stayed = nullptr)
  {
    ChooseFromMenu("Tools", 1005, {[&](CWnd* w) {
                     auto* sheet = dynamic_cast<CPropertySheet*>(w);
                     ASSERT_NE(sheet, nullptr);
                     ASSERT_EQ(sheet->GetActiveIndex(), 0);
                     for (const auto& [id, text] : boxes)
                       sheet->GetActivePage()->SetDlgItemText(id, text);
                     sheet->PressButton(PSBTN_OK);
                     if (!refused)
                       return;
                     *stayed = CWnd::IsWindow(sheet->m_hWnd) && sheet->IsWindowVisible() &&
                               sheet->GetActiveIndex() == 0;
                     sheet->PressButton(PSBTN_CANCEL);
                   }});
  }
  // Four points put with the Point tool, each its own undo step.
  void FourSteps()
  {
    RECT client;
    view->GetClientRect(&client);
    const int before = doc->GetActiveLayer()->GetDisplayList()->GetCount();
    for (int i = 0; i < 4; ++i) {
      ChooseFromMenu("Draw", 1055);
      lxtest::Click(view, POINT{client.right / 2 + 20 * i, client.bottom / 2});
      AfxPumpMessages();
    }
    ASSERT_EQ(doc->GetActiveLayer()->GetDisplayList()->GetCount(), before + 4);
  }
  const int savedHandleSize = g_handleSize, savedAperture = g_aperture;
  int Undoable()
  {
    int n = 0;
    for (; Enabled(57643) && n < 10; ++n)
      ChooseFromMenu("Edit", 57643);
    return n;
  }
};

TEST_F(OptionsNumbersRoad, FewerUndoLevelsTrimTheMapsUndoListAtOnceAndAreKept)
{
  ASSERT_EQ(GetMaxUndo(), 10);
  FourSteps();
  Options({{2675, "2"}});
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "MaxUndo", 0), 2u);
  EXPECT_EQ(Undoable(), 2);
  EXPECT_EQ(doc->GetActiveLayer()->GetDisplayList()->GetCount(), 2);
  // none at all: nothing is recorded
  Options({{2675, "0"}});
  FourSteps();
  EXPECT_FALSE(Enabled(57643));
}

TEST_F(OptionsNumbersRoad, HandleSizeApertureAndRecentFilesAreTakenAndStored)
{
  Options({{2665, "0.12"}, {2667, "0.25"}, {2678, "5"}});
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_EQ(g_handleSize, 120);
  EXPECT_EQ(g_aperture, 250);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "HandleSize", 0), 120u);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "Aperture", 0), 250u);
  EXPECT_EQ(g_app.GetVersionedProfileInt("Settings", "MRUSize", 0), 5u);
}

TEST_F(OptionsNumbersRoad, AValueOutOfItsRangeIsNamedAndChangesNothing)
{
  const int handle = g_handleSize, aperture = g_aperture;
  const struct {
    int id;
    const char* text;
  } cases[] = {{2667, "0.51"}, {2667, "-0.01"}, {2675, "-1"}, {2678, "-1"}, {2665, "0.01"}};
  for (const auto& c : cases) {
    ui.dialogs.clear();
    bool stayed = false;
    Options({{2675, "3"}, {c.id, c.text}}, true, &stayed);
    EXPECT_TRUE(stayed) << c.id << " " << c.text;
    ASSERT_EQ(ui.dialogs.size(), 1u) << c.id << " " << c.text;
    EXPECT_NE(ui.dialogs[0].text.find("Value must be"), std::string::npos) << ui.dialogs[0].text;
    EXPECT_EQ(GetMaxUndo(), 10) << c.id << " " << c.text;
    EXPECT_EQ(g_handleSize, handle);
    EXPECT_EQ(g_aperture, aperture);
  }
}

// The arrows of the handle size and the aperture step them by 0.01 inch
// (0.0254 cm) and show two decimals with the page unit; OK takes the text.
TEST_F(OptionsNumbersRoad, ThePageLengthSpinsShowTwoDecimalsWithThePageUnit)
{
  const struct {
    int pageUnits;
    const char* handleShown;
    const char* handleStepped;
    const char* apertureStepped;
    int handle;
  } cases[] = {{1, "0.06 in", "0.07 in", "0.06 in", 70}, {2, "0.16 cm", "0.18 cm", "0.15 cm", 71}};
  for (const auto& c : cases) {
    doc->SetPageUnits(static_cast<WORD>(c.pageUnits));
    g_handleSize = 63;
    g_aperture = 50;
    std::string shown, stepped, aperture;
    ChooseFromMenu("Tools", 1005, {[&](CWnd* w) {
                     auto* sheet = dynamic_cast<CPropertySheet*>(w);
                     ASSERT_NE(sheet, nullptr);
                     CPropertyPage* page = sheet->GetActivePage();
                     CString text;
                     page->GetDlgItemText(2665, text);
                     shown = text.GetString();
                     auto* handle = dynamic_cast<vkc::CSpinDoubleCtrl*>(page->GetDlgItem(2666));
                     auto* apertureSpin = dynamic_cast<vkc::CSpinDoubleCtrl*>(page->GetDlgItem(2668));
                     ASSERT_NE(handle, nullptr);
                     ASSERT_NE(apertureSpin, nullptr);
                     handle->Step(1);
                     page->GetDlgItemText(2665, text);
                     stepped = text.GetString();
                     apertureSpin->Step(1);
                     page->GetDlgItemText(2667, text);
                     aperture = text.GetString();
                     sheet->PressButton(PSBTN_OK);
                   }});
    EXPECT_EQ(shown, c.handleShown) << c.pageUnits;
    EXPECT_EQ(stepped, c.handleStepped) << c.pageUnits;
    EXPECT_EQ(aperture, c.apertureStepped) << c.pageUnits;
    EXPECT_EQ(g_handleSize, c.handle) << c.pageUnits;
  }
}

}  // namespace
