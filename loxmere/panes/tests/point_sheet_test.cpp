// A point's properties sheet: the description page and the marker page;
// a new size on the marker page resizes the point in one "Edit Properties"
// step, and the sheet opens again on the page it was closed on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "link/tests/link_support.h"
#include "objects/DL_Point.h"
#include "panes/ObjectProperties.h"
#include "panes/tests/panes_test_support.h"

namespace {

class PointSheetTest : public linktest::LinkFixture {
 protected:
  void SetUp() override
  {
    LinkFixture::SetUp();
    AfxEnsureWindowSystem();
    InstallObjectPropertiesSheet();
    MARKERBUNDLE marker;
    InitDefaultMarkerBundle(&marker);
    marker.size = 100;
    point = CreatePointObject(layer->GetDisplayList(), GPOINT{5000, 5000}, &marker, 0, 1, 0, -1);
  }
  void TearDown() override
  {
    AfxClearModalActions();
    LinkFixture::TearDown();
  }
  DL_Point* point = nullptr;
};

struct SheetSeen {
  int pages = 0;
  int activeOnOpen = -1;
  std::string sizeShown;
};
SheetSeen g_sheet;

TEST_F(PointSheetTest, TheMarkerPageResizesThePointInOneStepAndIsShownAgainNextTime)
{
  g_sheet = SheetSeen();
  const double extent = point->MarkerExtent();
  AfxQueueModalAction([](CWnd* d) {
    auto* sheet = static_cast<CPropertySheet*>(d);
    g_sheet.pages = sheet->GetPageCount();
    sheet->SetActivePage(1);
    CWnd* page = sheet->GetActivePage();
    CString shown;
    page->GetDlgItemText(1063, shown);
    g_sheet.sizeShown = shown.c_str();
    char twice[64];
    std::snprintf(twice, sizeof twice, "%g", 2 * std::atof(shown.c_str()));
    page->SetDlgItemText(1063, twice);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(1063, EN_CHANGE), 0);
    d->SendMessage(WM_COMMAND, IDOK, 0);
  });
  point->EditProperties();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(g_sheet.pages, 2);  // description and marker
  EXPECT_FALSE(g_sheet.sizeShown.empty());
  EXPECT_NEAR(point->m_marker.size, 200, 1e-6);
  EXPECT_NEAR(point->MarkerExtent(), 2 * extent, 1e-6);
  EXPECT_NE(panetest::UndoText().find("Properties"), std::string::npos) << panetest::UndoText();
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_NEAR(point->m_marker.size, 100, 1e-6);
  // the sheet opens on the marker page it was closed on
  AfxQueueModalAction([](CWnd* d) {
    g_sheet.activeOnOpen = static_cast<CPropertySheet*>(d)->GetActiveIndex();
    d->SendMessage(WM_COMMAND, IDCANCEL, 0);
  });
  point->EditProperties();
  EXPECT_EQ(g_sheet.activeOnOpen, 1);
  EXPECT_NEAR(point->m_marker.size, 100, 1e-6);  // Cancel changes nothing
}
}  // namespace
