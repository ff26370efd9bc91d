// The Data page in a property sheet off screen: the statistics of the
// variable, a text column that disables OK and Apply with 5098, a bad pair
// of user limits refused with 5077, absolute values refused with a
// negative minimum, and the choices applied to the layer.
#include <gtest/gtest.h>

#include "afx/PropSheet.h"
#include "link/MapVariables.h"
#include "link/WorksheetLinks.h"
#include "link/tests/link_support.h"
#include "linkcommands/DataPage.h"

namespace {

// Puts the page into a property sheet over a layer with areas A, B and C, whose worksheet holds
// rows for those three and for Z. The tests drive the controls with the messages a user's action
// would send, then read the page's fields, the sheet's buttons and the recorded dialogs. The page
// is loaded from the layer before the sheet's window is created. Taking down runs the other way:
// window, page, layer, engine.
class DataPageTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    ASSERT_TRUE(linktest::StartEngineForTest());
    saved = GetPlotLayerServices();
    InstallLinkServices();
    worksheet = CreateLinkedWorksheet(false);
    // Z has no area, so the linked rows give 10, -30 and 50, while the global data adds 1000.
    linktest::Fill(worksheet, {{"PID", "Name", "Pop"}, {"A", "Alpha", "10"}, {"B", "Beta", "-30"},
                               {"C", "Gamma", "50"}, {"Z", "Zeta", "1000"}});
    AddArea("A");
    AddArea("B");
    AddArea("C");
    layer->m_pWorksheet = worksheet;  // the layer's reference
    page.SetLayer(layer);
    page.LoadFromLayer();
    page.LoadSettings(0, 2);
    page.m_flags = 0;
    sheet.AddPage(&page);
    ASSERT_TRUE(sheet.Create(nullptr));
    AfxPumpMessages();
  }
  void TearDown() override
  {
    sheet.DestroyWindow();
    // The page holds a worksheet reference beside the layer's, as the count of 2 in the last test
    // shows, so it leaves the layer before the layer gives up its worksheet and the engine stops.
    page.SetLayer(nullptr);
    layer->ReleaseWorksheets(false);
    GetPlotLayerServices() = saved;
    WksShutdown(g_wks.instance);
    LinkFixture::TearDown();
  }
  void Select(int comboId, int index)
  {
    (comboId == 302 ? page.m_idCombo : page.m_valueCombo).SetCurSel(index);
    // SetCurSel sends no notification to the parent, so the page would not notice the new
    // selection without this message.
    page.SendMessage(WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), 0);
    AfxPumpMessages();
  }
  void Click(int id, bool on)
  {
    page.CheckDlgButton(id, on ? 1 : 0);
    page.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    AfxPumpMessages();
  }
  // OK (1) and Apply (12321) belong to the sheet, not the page. A button that is not there counts
  // as disabled.
  bool ButtonEnabled(int id) { return sheet.GetDlgItem(id) && sheet.GetDlgItem(id)->IsWindowEnabled(); }
  std::string Text(int id)
  {
    CString s;
    page.GetDlgItemText(id, s);
    return std::string(s);
  }

  CPropertySheet sheet{"Symbol Map"};
  CDataPage page;
  LXWksDoc* worksheet = nullptr;
  PlotLayerServices saved;
};

TEST_F(DataPageTest, StatisticsOfTheLinkedRowsOrOfEveryRow)
{
  EXPECT_EQ(page.m_stats.active, 3) << "the rows of A, B and C";
  EXPECT_EQ(page.m_stats.min, -30);
  EXPECT_EQ(page.m_stats.max, 50);
  EXPECT_EQ(Text(101), "-30");
  EXPECT_EQ(Text(102), "50");
  // (10 - 30 + 50) / 3 = 10.
  EXPECT_NE(Text(103).find("Mean\t10"), std::string::npos) << Text(103);
  Click(104, true);  // global data
  EXPECT_EQ(page.m_stats.active, 4);
  EXPECT_EQ(Text(102), "1000");
  Click(110, true);  // absolute values
  // Global data is still on, so the absolute values are 10, 30, 50 and 1000; the -30 no longer
  // sets the minimum.
  EXPECT_EQ(page.m_stats.min, 10);
  EXPECT_TRUE(ButtonEnabled(1));
}

TEST_F(DataPageTest, ATextColumnGives5098AndDisablesOkAndApply)
{
  ui.dialogs.clear();
  Select(100, 1);  // Name
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("There is no valid numeric data (within limits) in column B"), std::string::npos)
      << ui.dialogs[0].text;
  EXPECT_FALSE(ButtonEnabled(1));
  EXPECT_FALSE(ButtonEnabled(12321));
  EXPECT_FALSE(page.CheckColumnHasData());
  Select(100, 2);  // Pop again
  EXPECT_TRUE(ButtonEnabled(1));
  EXPECT_TRUE(ButtonEnabled(12321));
  EXPECT_TRUE(page.CheckColumnHasData());
}

TEST_F(DataPageTest, ABadPairOfUserLimitsGives5077)
{
  Click(105, true);
  page.SetDlgItemText(107, "60");
  page.SetDlgItemText(109, "20");
  ui.dialogs.clear();
  // UpdateData(TRUE) reads the boxes into the page and fails because 60 is not below 20.
  EXPECT_FALSE(page.UpdateData(TRUE));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_NE(ui.dialogs[0].text.find("Minimum limit must be < maximum limit"), std::string::npos);
  page.SetDlgItemText(107, "0");
  page.SetDlgItemText(109, "100");
  EXPECT_TRUE(page.UpdateData(TRUE));
  EXPECT_EQ(page.m_userMin, 0);
  EXPECT_EQ(page.m_userMax, 100);
}

TEST_F(DataPageTest, AbsoluteValuesAreRefusedWhileTheUserMinimumIsNegative)
{
  Click(105, true);
  page.SetDlgItemText(107, "-5");
  // Setting the text moves no focus, so the message that makes the page take -5 is sent by hand.
  page.SendMessage(WM_COMMAND, MAKEWPARAM(107, EN_KILLFOCUS), 0);
  AfxPumpMessages();
  EXPECT_EQ(page.m_userMin, -5);
  EXPECT_FALSE(page.GetDlgItem(110)->IsWindowEnabled());
  EXPECT_EQ(page.m_flags & DPF_ABSOLUTE, 0);
  EXPECT_TRUE(page.GetDlgItem(107)->IsWindowEnabled());
  Click(105, false);
  EXPECT_TRUE(page.GetDlgItem(110)->IsWindowEnabled());
  EXPECT_FALSE(page.GetDlgItem(107)->IsWindowEnabled());
}

TEST_F(DataPageTest, ApplyWritesTheChoicesIntoTheLayer)
{
  Select(302, 0);
  Select(100, 2);
  // The limits go straight into the fields without box 105 being clicked, and the layer still
  // receives 1 and 99.
  page.m_userMin = 1;
  page.m_userMax = 99;
  page.ApplyToLayer();
  EXPECT_EQ(layer->m_idColumn, 0);
  EXPECT_EQ(layer->m_nDataColumns, 1);
  EXPECT_EQ(layer->m_dataColumns[0], 2);
  EXPECT_EQ(layer->m_valueMin, 1);
  EXPECT_EQ(layer->m_valueMax, 99);
  EXPECT_EQ(GetWorksheetRefCount(worksheet), 2) << "the layer's and the page's";
}

}  // namespace
