// Shapes.Paste of the started program's Application object: a point put
// with the Point tool and copied with Edit > Copy comes back through the
// layer's Shapes with the format of the private objects, without any mouse
// work, centred on the page origin; a text on the clipboard with the text
// format likewise.
#include <gtest/gtest.h>

#include <string>

#include "afx/Dialog.h"
#include "afx/Input.h"
#include "app/MainFrame.h"
#include "automation_fixture.h"
#include "document/PlotLayer.h"
#include "exchange/MapClipboard.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class AutomationPaste : public lxtest::AutomationFixture {
 protected:
  void TearDown() override
  {
    if (doc)
      doc->SetModifiedFlag(false);
    OpenClipboard(nullptr);
    EmptyClipboard();
    CloseClipboard();
    AutomationFixture::TearDown();
  }
  bool Paste(int format)
  {
    VARIANT code, r;
    code.vt = VT_I4;
    code.lVal = format;
    EXCEPINFO ei;
    return DispatchCall(shapes.get(), "Paste", DISPATCH_METHOD, {code}, &r, &ei) == S_OK;
  }
  // The one selected object of the layer (null unless exactly one).
  DisplayObject* OnlySelected()
  {
    DisplayObject* found = nullptr;
    int n = 0;
    for (POSITION p = list->GetHeadPosition(); p;)
      if (DisplayObject* o = list->GetNextObject(p); o->IsSelected()) {
        found = o;
        ++n;
      }
    return n == 1 ? found : nullptr;
  }
  CDisplayList* list = nullptr;
};

TEST_F(AutomationPaste, PastedObjectsAreCentredOnThePageOrigin)
{
  list = doc->GetActiveLayer()->GetDisplayList();
  RECT client;
  view->GetClientRect(&client);
  ChooseFromMenu("Draw", 1055);  // Point
  lxtest::Click(view, POINT{client.right / 4, client.bottom / 4});
  AfxPumpMessages();
  ASSERT_EQ(list->GetCount(), 1);
  POSITION head = list->GetHeadPosition();
  DisplayObject* point = list->GetNextObject(head);
  list->DeselectAll(false, false);
  point->Select(0, false, false);
  const RECT copied = point->m_bounds;
  ChooseFromMenu("Edit", 57634);  // Copy
  AfxPumpMessages();

  ASSERT_TRUE(Paste(2));  // the private objects
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "no placement asked of the user";
  ASSERT_EQ(list->GetCount(), 2);
  DisplayObject* pasted = OnlySelected();
  ASSERT_NE(pasted, nullptr);
  ASSERT_NE(pasted, point);
  const int w = copied.right - copied.left, h = copied.bottom - copied.top;
  EXPECT_EQ(pasted->m_bounds.left, w / -2);
  EXPECT_EQ(pasted->m_bounds.top, h / -2);
  EXPECT_EQ(pasted->m_bounds.right - pasted->m_bounds.left, w);

  ASSERT_TRUE(CopyTextToClipboard("Route 66"));
  ASSERT_TRUE(Paste(3));  // text
  AfxPumpMessages();
  DisplayObject* text = OnlySelected();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->m_kind, DOK_TEXT);
  EXPECT_LE(text->m_bounds.left, 0);
  EXPECT_GE(text->m_bounds.right, 0) << "about the page origin";
}

}  // namespace
