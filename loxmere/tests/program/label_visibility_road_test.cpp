// An ID label hidden or shown through the program's Application object: the
// owner's labels are placed again, so that with its PID label hidden the SID
// label stands alone at the owner's label point, and with the PID label
// shown again the two stack as before.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "automation_fixture.h"
#include "program_fixture.h"

namespace {

class LabelVisibilityRoad : public lxtest::AutomationFixture {
 protected:
  // The shape of the list's object.
  ComPtr<IDispatch> ShapeOfObject(DisplayObject* wanted)
  {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    int n = 0;
    for (POSITION p = list->GetHeadPosition(); p;) {
      ++n;
      if (list->GetNextObject(p) == wanted) {
        VARIANT index;
        index.vt = VT_I4;
        index.lVal = n;
        return Object(shapes.get(), "Item", DISPATCH_METHOD, {index});
      }
    }
    return {};
  }
};

TEST_F(LabelVisibilityRoad, HidingThePIDLabelCentresTheSIDLabelAndShowingItStacksThemAgain)
{
  DL_Area* area = nullptr;
  {
    CurrentDocScope scope(doc, view);
    area = CreateAreaObject(doc->GetActiveLayer()->GetDisplayList(), 0, 0, 0.0,
                            lxtest::SquareBlock(1000, 1000, 20000), 4, nullptr, 1, nullptr, nullptr, 1);
  }
  ASSERT_NE(area, nullptr);
  ComPtr<IDispatch> owner = ShapeOfObject(area);
  ASSERT_TRUE(owner);
  ASSERT_EQ(DispatchPut(owner.get(), "PIDName", VariantBstr("North")), S_OK);
  ASSERT_EQ(DispatchPut(owner.get(), "SIDName", VariantBstr("Second")), S_OK);
  // every kind shown, the ID labels with them
  Object(shapes.get(), "ShowByType", DISPATCH_METHOD, std::vector<VARIANT>(16, VariantBool(true)));
  DL_Text* pid = area->GetPIDLabel();
  DL_Text* sid = area->GetSIDLabel();
  ASSERT_TRUE(pid && sid);
  ASSERT_FALSE(pid->IsHidden());
  ASSERT_FALSE(sid->IsHidden());
  // two labels at the owner's label point stack, neither centred
  ASSERT_FALSE(sid->m_labelFlags & TLF_CENTRED);
  const GPOINT stacked = sid->m_anchor;

  ComPtr<IDispatch> pidShape = ShapeOfObject(pid);
  ASSERT_TRUE(pidShape);
  ASSERT_EQ(DispatchPut(pidShape.get(), "Visible", VariantBool(false)), S_OK);
  AfxPumpMessages();
  EXPECT_TRUE(pid->IsHidden());
  EXPECT_FALSE(sid->IsHidden());
  EXPECT_TRUE(sid->m_labelFlags & TLF_CENTRED) << "the SID label stands alone";
  EXPECT_NE(sid->m_anchor.y, stacked.y);
  EXPECT_DOUBLE_EQ(sid->m_anchor.x, stacked.x);

  ASSERT_EQ(DispatchPut(pidShape.get(), "Visible", VariantBool(true)), S_OK);
  AfxPumpMessages();
  EXPECT_FALSE(pid->IsHidden());
  EXPECT_FALSE(sid->m_labelFlags & TLF_CENTRED);
  EXPECT_DOUBLE_EQ(sid->m_anchor.y, stacked.y);
  EXPECT_DOUBLE_EQ(sid->m_anchor.x, stacked.x);
}

}  // namespace
