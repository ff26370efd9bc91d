// The paper of a new map: 8.5 by 11 inches, centred on the logical origin.
// With the program's own settings file (which marks the paper's settings to
// be kept), a script that sets the page's width, height or orientation
// through the map's PageSetup object marks the map changed and makes that
// paper the one every later File > New starts with; File > Page Setup sets
// the map's page and marks it changed. Once the map is closed its PageSetup
// object refuses the script.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "automation/AutoObjects.h"
#include "core/Globals.h"
#include "document/PlotDoc.h"
#include "program_fixture.h"
#include "system_tools.h"

namespace {

class NewMapPaperRoad : public lxtest::ProgramFixture {
 protected:
  void BeforeStart() override { lxtest::PutShippedSettings(programDir); }
  void TearDown() override
  {
    pageSetup.Reset();
    document.Reset();
    app.Reset();
    ProgramFixture::TearDown();
  }
  CPlotDoc* NewMap()
  {
    ChooseFromMenu("File", 57600);
    return dynamic_cast<CPlotDoc*>(frame->GetActiveDocument());
  }
  // The page a paper of w by h thousandths of an inch gives.
  static RECT PageOf(int w, int h)
  {
    const int W = MulDiv(w, g_logPerInch, 1000), H = MulDiv(h, g_logPerInch, 1000);
    return RECT{W / -2, H / -2, W + W / -2, H + H / -2};
  }
  static void ExpectPage(const CPlotDoc* map, const RECT& r, int line)
  {
    SCOPED_TRACE(line);
    const RECT& page = map->GetPageRect();
    EXPECT_EQ(page.left, r.left);
    EXPECT_EQ(page.top, r.top);
    EXPECT_EQ(page.right, r.right);
    EXPECT_EQ(page.bottom, r.bottom);
  }
  void TakeScript(CPlotDoc* map)
  {
    pageSetup.Reset();
    document.Reset();
    if (!app)
      app = ComPtr<IDispatch>::Attach(automation::GetApplicationObject());
    ASSERT_TRUE(app);
    document = ComPtr<IDispatch>::Attach(automation::DocumentObject(map));
    VARIANT r;
    ASSERT_EQ(DispatchGet(document.get(), "PageSetup", &r), S_OK);
    ASSERT_EQ(r.vt, VT_DISPATCH);
    pageSetup = ComPtr<IDispatch>(r.pdispVal);
  }
  ComPtr<IDispatch> app, document, pageSetup;
};

TEST_F(NewMapPaperRoad, AScriptsPaperIsTheNextNewMapsPaper)
{
  ASSERT_NE(doc, nullptr);
  ExpectPage(doc, PageOf(8500, 11000), __LINE__);
  EXPECT_EQ(doc->GetPageRect().left, -(MulDiv(8500, g_logPerInch, 1000) / 2));
  CPlotDoc* second = NewMap();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, doc);
  ExpectPage(second, PageOf(8500, 11000), __LINE__);
  EXPECT_FALSE(second->m_landscape);

  TakeScript(second);
  EXPECT_FALSE(second->IsModified());
  ASSERT_EQ(DispatchPut(pageSetup.get(), "Width", VariantR8(5.0)), S_OK);
  EXPECT_TRUE(second->IsModified());
  ASSERT_EQ(DispatchPut(pageSetup.get(), "Height", VariantR8(7.25)), S_OK);
  ExpectPage(second, PageOf(5000, 7250), __LINE__);
  CPlotDoc* third = NewMap();
  ASSERT_NE(third, nullptr);
  ExpectPage(third, PageOf(5000, 7250), __LINE__);
  EXPECT_FALSE(third->m_landscape);
  EXPECT_FALSE(third->IsModified());

  // landscape: width and height change places, and the next map is turned too
  TakeScript(third);
  ASSERT_EQ(DispatchPut(pageSetup.get(), "Orientation", VariantI4(2)), S_OK);
  ExpectPage(third, PageOf(7250, 5000), __LINE__);
  EXPECT_TRUE(third->m_landscape);
  CPlotDoc* fourth = NewMap();
  ASSERT_NE(fourth, nullptr);
  ExpectPage(fourth, PageOf(7250, 5000), __LINE__);
  EXPECT_TRUE(fourth->m_landscape);

  // File > Page Setup on a map not changed yet
  EXPECT_FALSE(fourth->IsModified());
  AfxQueueModalAction([](CWnd* w) {
    auto* papers = static_cast<CComboBox*>(w->GetDlgItem(2244));
    papers->SetCurSel(13);  // A4
    w->SendMessage(WM_COMMAND, MAKEWPARAM(2244, CBN_SELCHANGE), 0);
    w->CheckRadioButton(105, 106, 105);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(105, BN_CLICKED), 0);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("File", 1004));
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  ExpectPage(fourth, PageOf(8268, 11693), __LINE__);
  EXPECT_TRUE(fourth->IsModified());

  // a script that keeps a closed map's PageSetup object is refused, no more
  CPlotDoc* fifth = NewMap();
  ASSERT_NE(fifth, nullptr);
  TakeScript(fifth);
  VARIANT width;
  ASSERT_EQ(DispatchGet(pageSetup.get(), "Width", &width), S_OK);
  EXPECT_NEAR(width.dblVal, 7.25, 0.001);
  const size_t maps = windows.files->Documents().size();
  ChooseFromMenu("File", 57602);
  ASSERT_EQ(windows.files->Documents().size(), maps - 1);
  EXPECT_NE(DispatchGet(pageSetup.get(), "Width", &width), S_OK);
  EXPECT_NE(DispatchPut(pageSetup.get(), "Width", VariantR8(6.0)), S_OK);
}

}  // namespace
