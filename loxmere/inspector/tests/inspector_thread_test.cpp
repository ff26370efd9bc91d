// An Apply of the inspector while a drawing thread redraws the document: the
// objects change inside the model's write scope, so the drawing thread,
// reading inside the read scope, never sees an object half written. Run it
// under the thread sanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "attributes/Attributes.h"
#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "inspector/AttributeSections.h"
#include "inspector/tests/inspector_test_support.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "view/DrawingContexts.h"

namespace {

class InspectorThreadTest : public pitest::PaneFixture {};

TEST_F(InspectorThreadTest, AnApplyDuringARedrawIsNeverSeenHalfWritten)
{
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  constexpr int kSquares = 400;
  for (int i = 0; i < kSquares; ++i) {
    DL_Area* square = AddSquare(list, (i % 20) * 120, (i / 20) * 120);
    FILLBUNDLE fill;
    square->GetFillBundle(&fill);
    fill.pattern = -2;
    fill.fgColor = fill.bgColor = RGB(0, 0, 0);
    square->SetFillBundle(&fill, 0xFFFF);
    Select(square);
  }
  g_piAutoUpdate = false;
  pane.Refresh(doc.get());
  CLXPISection* section = Section(PI_SECTION_FILL);
  ASSERT_NE(section, nullptr);
  auto* fg = dynamic_cast<vkpi::COptionTreeItemVKColor*>(section->GetPropItem(101));
  auto* bg = dynamic_cast<vkpi::COptionTreeItemVKColor*>(section->GetPropItem(102));
  ASSERT_NE(fg, nullptr);
  ASSERT_NE(bg, nullptr);

  std::atomic<bool> stop{false};
  std::atomic<int> redraws{0}, torn{0};
  std::thread drawing([&] {
    CDibGDC dc(64, 64, 32);
    dc.SetMapMode(IMA_MM_ANISOTROPIC);
    dc.SetWindowOrg(0, 0);
    dc.SetWindowExt(2400, 2400);
    dc.SetViewportOrg(0, 0);
    dc.SetViewportExt(64, 64);
    RECT update{-100, -100, 2500, 2500};
    while (!stop.load()) {
      CModelReadScope read;
      doc->Draw(&dc, &update, true);
      // Both colours of one Apply, or both of the one before.
      for (POSITION pos = list->GetHeadPosition(); pos;) {
        FILLBUNDLE fill;
        if (list->GetNextObject(pos)->GetFillBundle(&fill) && fill.fgColor != fill.bgColor)
          torn.fetch_add(1);
      }
      redraws.fetch_add(1);
    }
  });
  constexpr int kApplies = 40;
  for (int i = 1; i <= kApplies; ++i) {
    const COLORREF color = RGB(i * 5, 255 - i * 5, i);
    fg->SetColor(color);
    fg->CommitChanges();
    bg->SetColor(color);
    bg->CommitChanges();
    ASSERT_TRUE(pane.ApplyToSelection());
    // Give the drawing a turn between applies.
    for (const int seen = redraws.load(); redraws.load() == seen;)
      std::this_thread::yield();
  }
  stop = true;
  drawing.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GE(redraws.load(), kApplies);
  FILLBUNDLE last;
  POSITION head = list->GetHeadPosition();
  list->GetNextObject(head)->GetFillBundle(&last);
  EXPECT_EQ(last.fgColor, RGB(kApplies * 5, 255 - kApplies * 5, kApplies));
  EXPECT_EQ(last.bgColor, last.fgColor);
}

}  // namespace
