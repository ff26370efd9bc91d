// The Properties sheet of one selected curve in the started program (the
// map window's command 1062): its line page carries the curve's line ends;
// an end mark chosen there is the curve's after OK, its rectangle makes
// room for the mark around the last vertex, and Edit > Undo takes the mark
// and the rectangle back in one "Edit Properties" step. Arrange > Rotate
// turns the curve with its measures.
#include <gtest/gtest.h>

#include <string>

#include "VoDivUze3/AttribDialogs.h"
#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/PropSheet.h"
#include "core/Globals.h"
#include "objects/DL_Curve.h"
#include "active_list_fixture.h"

namespace {

class CurvePropertiesRoad : public lxtest::ActiveListFixture {
 protected:
  void SetUp() override
  {
    ActiveListFixture::SetUp();
    if (HasFatalFailure())
      return;
    RECT client;
    view->GetClientRect(&client);
    POINT a{client.right / 4, client.bottom / 2}, b{client.right / 2, client.bottom / 2 - 30};
    view->DeviceToLogical(&a, 1);
    view->DeviceToLogical(&b, 1);
    curve = PutSelectedCurve(GPOINT{double(a.x), double(a.y)}, GPOINT{double(b.x), double(b.y)});
    ASSERT_NE(curve, nullptr);
  }
  DL_Curve* curve = nullptr;
};

TEST_F(CurvePropertiesRoad, AnEndMarkChosenOnTheLinePageIsTheCurvesWithRoomForIt)
{
  ASSERT_EQ(curve->m_lineEnds.start, 0);
  ASSERT_EQ(curve->m_lineEnds.end, 0);
  const RECT before = curve->m_bounds;
  bool endsShown = false;
  std::string captions;
  AfxQueueModalAction([&](CWnd* w) {
    auto* sheet = dynamic_cast<CPropertySheet*>(w);
    ASSERT_NE(sheet, nullptr);
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      captions += std::string(static_cast<const char*>(sheet->GetPage(i)->m_strCaption)) + "|";
    int linePage = -1;
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (sheet->GetPage(i)->m_strCaption == "Line")
        linePage = i;
    ASSERT_GE(linePage, 0);
    sheet->SetActivePage(linePage);
    CWnd* page = sheet->GetActivePage();
    auto* end = static_cast<CComboBox*>(page->GetDlgItem(vkc::IDC_LA_END));
    ASSERT_NE(end, nullptr);
    endsShown = end->IsWindowEnabled() && end->IsWindowVisible();
    int item = -1;
    for (int i = 0; i < end->GetCount(); ++i)
      if (end->GetItemData(i) == 2)
        item = i;
    ASSERT_GE(item, 0);
    end->SetCurSel(item);
    page->SendMessage(WM_COMMAND, MAKEWPARAM(vkc::IDC_LA_END, CBN_SELCHANGE), 0);
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  view->SendMessage(WM_COMMAND, MAKEWPARAM(1062, 0), 0);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  AfxClearModalActions();
  EXPECT_NE(captions.find("Line|"), std::string::npos) << captions;
  EXPECT_TRUE(endsShown) << "the line page offers the line ends";
  EXPECT_EQ(curve->m_lineEnds.start, 0);
  EXPECT_EQ(curve->m_lineEnds.end, 2);
  // room for the mark: LogPerInch x scale / 20 around the last vertex
  GPOINT* v = nullptr;
  ASSERT_EQ(curve->GetVertices(&v), 2);
  const double d = g_logPerInch * curve->m_lineEnds.scale / 20;
  EXPECT_LE(curve->m_bounds.left, v[1].x - d + 1);
  EXPECT_GE(curve->m_bounds.right, v[1].x + d - 1);
  EXPECT_LE(curve->m_bounds.top, std::min(v[1].y - d, v[1].y + d) + 1);
  EXPECT_GE(curve->m_bounds.bottom, std::max(v[1].y - d, v[1].y + d) - 1);
  EXPECT_GT(curve->m_bounds.right - curve->m_bounds.left, before.right - before.left);
  EXPECT_NE(UndoMenuText().find("Edit Properties"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(curve->m_lineEnds.end, 0);
  EXPECT_EQ(curve->m_bounds.left, before.left);
  EXPECT_EQ(curve->m_bounds.right, before.right);
  EXPECT_EQ(curve->m_bounds.top, before.top);
  EXPECT_EQ(curve->m_bounds.bottom, before.bottom);
}

}  // namespace

namespace {

// Arrange > Rotate by 90 degrees about the curve's own centre: the curve
// stands upright about the same centre, its length and its label point at
// half length follow, one "Rotate" step that Undo takes back.
TEST_F(CurvePropertiesRoad, RotateTurnsTheCurveAboutItsCentreWithItsMeasures)
{
  GPOINT* v = nullptr;
  ASSERT_EQ(curve->GetVertices(&v), 2);
  const GPOINT a0 = v[0], a1 = v[1];
  const RECT before = curve->m_bounds;
  const double length = curve->GetLength();
  const GPOINT centroid = curve->m_centroid;
  ChooseFromMenu("Arrange", 1074, {[](CWnd* d) {
                   d->SetDlgItemText(100, "90");  // one object: the group's centre is its own
                   d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                 }});
  const RECT& after = curve->m_bounds;
  EXPECT_NEAR(after.right - after.left, before.bottom - before.top, 3);
  EXPECT_NEAR(after.bottom - after.top, before.right - before.left, 3);
  EXPECT_NEAR((double(after.left) + after.right) / 2, (double(before.left) + before.right) / 2, 2);
  EXPECT_NEAR((double(after.top) + after.bottom) / 2, (double(before.top) + before.bottom) / 2, 2);
  EXPECT_NEAR(curve->GetLength(), length, length * 1e-9);
  EXPECT_NEAR(curve->m_centroid.x, centroid.x, 2) << "half length is the centre of a straight line";
  EXPECT_NEAR(curve->m_centroid.y, centroid.y, 2);
  EXPECT_NE(UndoMenuText().find("Rotate"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  ASSERT_EQ(curve->GetVertices(&v), 2);
  EXPECT_NEAR(v[0].x, a0.x, 1e-6);
  EXPECT_NEAR(v[1].y, a1.y, 1e-6);
  EXPECT_EQ(curve->m_bounds.left, before.left);
  EXPECT_EQ(curve->m_bounds.bottom, before.bottom);
}

}  // namespace
