// The common part of every map object's record, through the program's File
// menu: an object saved with its attributes, its hyperlink and a placement
// comes back from the file with them; a selected object comes back
// unselected, a hidden one hidden.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/Transform.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "program_fixture.h"

namespace {

// Builds two areas, gives the first its texts, a transform and a selection and the second only the
// hidden flag, then reads both back after a save and reopen. Square() makes the areas and Nth()
// finds them again by their order in the display list, since pointers from before the reopen
// belong to the closed document.
class ObjectHeaderRoad : public lxtest::ProgramFixture {
 protected:
  DisplayObject* Square(double left, double top)
  {
    auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * 4));
    // Square(1000, 1000) has corners from 1000 to 5000 both ways; the first corner is not repeated
    // at the end.
    block[0] = {left, top};
    block[1] = {left + 4000, top};
    block[2] = {left + 4000, top + 4000};
    block[3] = {left, top + 4000};
    CurrentDocScope scope(doc, view);
    return CreateAreaObject(doc->GetActiveLayer()->GetDisplayList(), 0, 0, 0.0, block, 4, nullptr, 1, nullptr,
                            nullptr, 1);
  }
  DisplayObject* Nth(int n)
  {
    CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
    int i = 0;
    for (POSITION p = list->GetHeadPosition(); p;)
      if (DisplayObject* o = list->GetNextObject(p); o->m_kind == DOK_AREA && i++ == n)
        return o;
    return nullptr;
  }
};

TEST_F(ObjectHeaderRoad, AttributesHyperlinkAndPlacementComeBackFromTheFile)
{
  ASSERT_NE(doc, nullptr);
  // 300 characters are more than a single length byte can hold (255).
  const std::string longText(300, 'x');  // written with the long length prefix
  DisplayObject* first = Square(1000, 1000);
  DisplayObject* second = Square(7000, 1000);
  ASSERT_TRUE(first && second);
  {
    CurrentDocScope scope(doc, view);
    first->AssignAttrib1(longText.c_str());
    first->AssignAttrib2("second attribute");
    first->AssignHyperlink("http://example.invalid/page");
    CAffine2D move;
    move.SetIdentity();
    move.Translate(500, -300);
    first->SetTransform(&move, 0, 1.0, false, false);
    first->Select(0, false, false);
    second->m_flags |= DOF_HIDDEN;
  }
  // Copied by value, as the object itself does not outlast the reopening.
  const RECT bounds = first->m_bounds;
  // Without this the unselected state after reading would prove nothing.
  ASSERT_TRUE(first->IsSelected());
  SaveCloseAndReopen(programDir / "header.vkm");
  if (HasFatalFailure())
    return;
  DisplayObject* a = Nth(0);
  DisplayObject* b = Nth(1);
  ASSERT_TRUE(a && b);
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(std::string(a->GetAttrib1().GetString()), longText);
  EXPECT_STREQ(a->GetAttrib2().GetString(), "second attribute");
  EXPECT_STREQ(a->GetHyperlink().GetString(), "http://example.invalid/page");
  ASSERT_NE(a->m_pTransform, nullptr);
  EXPECT_DOUBLE_EQ(a->m_pTransform->dx, 500);
  EXPECT_DOUBLE_EQ(a->m_pTransform->dy, -300);
  EXPECT_EQ(a->m_bounds.left, bounds.left);
  EXPECT_EQ(a->m_bounds.bottom, bounds.bottom);
  EXPECT_TRUE(b->m_flags & DOF_HIDDEN);
  EXPECT_FALSE(b->IsSelected());
  // The second area was given no texts, so an empty one shows that nothing carried over from the
  // first record.
  EXPECT_TRUE(b->GetAttrib1().IsEmpty());
}

}  // namespace
