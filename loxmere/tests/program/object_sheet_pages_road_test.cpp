// The property sheets of command 1062 in the map window: a selection of
// points and an area opens on the Symbol page when the last selected object
// (the last in list order) is a point and on its first page otherwise; the sheet of one area opens
// again on the page that was active when it was last closed with OK, and a
// Cancel does not move that page.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "attributes/Attributes.h"
#include "document/PlotDoc.h"
#include "mapview/PlotView.h"
#include "objects/DL_Point.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "program_fixture.h"

namespace {

struct SheetSeen {
  std::string title, pages, active;
  int activeIndex = -1;
};

class ObjectSheetPages : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    ASSERT_NE(view, nullptr);
    list = doc->GetActiveLayer()->GetDisplayList();
    area = lxtest::PageBox(doc, 0.2, 0.2, 0.1, 0.1);
    ASSERT_NE(area, nullptr);
    MARKERBUNDLE marker;
    InitMarkerBundle(&marker, -1, 3, 100.0, RGB(0, 0, 200), RGB(0, 0, 0));
    for (int i = 0; i < 3; ++i) {
      points[i] = CreatePointObject(list, lxtest::PagePoint(doc, 0.5 + 0.1 * i, 0.6), &marker, 0, 1, 0, -1);
      ASSERT_NE(points[i], nullptr);
    }
    list->DeselectAll(false, false);
  }
  // Command 1062 sent to the map window: the sheet it opens is noted, set
  // to `page` when it is not negative, and closed with `button`.
  SheetSeen Properties(int page = -1, int button = IDCANCEL)
  {
    SheetSeen seen;
    AfxQueueModalAction([&seen, page, button](CWnd* d) {
      auto* sheet = dynamic_cast<CPropertySheet*>(d);
      ASSERT_NE(sheet, nullptr);
      CString text;
      sheet->GetWindowText(text);
      seen.title = text.GetString();
      for (int i = 0; i < sheet->GetPageCount(); ++i)
        seen.pages += std::string(static_cast<const char*>(sheet->GetPage(i)->m_strCaption)) + "|";
      seen.activeIndex = sheet->GetActiveIndex();
      if (CPropertyPage* active = sheet->GetActivePage())
        seen.active = static_cast<const char*>(active->m_strCaption);
      if (page >= 0)
        sheet->SetActivePage(page);
      sheet->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    });
    view->SendMessage(WM_COMMAND, MAKEWPARAM(1062, 0), 0);
    AfxPumpMessages();
    EXPECT_EQ(AfxPendingModalActions(), 0u) << "the command opened a sheet";
    AfxClearModalActions();
    return seen;
  }

  CDisplayList* list = nullptr;
  DL_Area* area = nullptr;
  DL_Point* points[3] = {};
};

TEST_F(ObjectSheetPages, PointsAndAnAreaOpenOnTheSymbolPageWhenAPointIsTheLastSelected)
{
  area->Select(0, false, false);
  for (DL_Point* p : points)
    p->Select(0, false, false);
  SheetSeen seen = Properties();
  EXPECT_EQ(seen.title, "Properties");
  EXPECT_EQ(seen.pages, "Line|Fill|Symbol|");
  EXPECT_EQ(seen.active, "Symbol");
  // The area moved to the front: last in list order, it is the last
  // selected object of the same selection, and the sheet opens on its first
  // page.
  list->DeselectAll(false, false);
  area->Select(0, false, false);
  view->SendMessage(WM_COMMAND, MAKEWPARAM(1070, 0), 0);  // Move to Front
  AfxPumpMessages();
  ASSERT_EQ(list->GetTail(), area);
  for (DL_Point* p : points)
    p->Select(0, false, false);
  seen = Properties();
  EXPECT_EQ(seen.pages, "Line|Fill|Symbol|");
  EXPECT_EQ(seen.activeIndex, 0);
  EXPECT_EQ(seen.active, "Line");
}

TEST_F(ObjectSheetPages, OneAreasSheetOpensOnThePageLastLeftWithOk)
{
  area->Select(0, false, false);
  SheetSeen first = Properties(2, IDOK);
  EXPECT_EQ(first.title, "Properties");
  ASSERT_GE(first.pages.size(), 1u);
  EXPECT_EQ(std::count(first.pages.begin(), first.pages.end(), '|'), 3) << first.pages;
  SheetSeen second = Properties(1, IDCANCEL);
  EXPECT_EQ(second.activeIndex, 2) << "the page left with OK";
  SheetSeen third = Properties();
  EXPECT_EQ(third.activeIndex, 2) << "Cancel leaves the remembered page";
}

}  // namespace
