// The undo lists and automation in the started program: steps made in the
// map window are on the Edit menu until a script calls the program; after
// that call both lists are empty, the map stays as it was, and the next
// step in the window records again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "automation/AutoObjects.h"
#include "inspector/AttributeSections.h"
#include "document/PlotLayer.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "inspector_rows.h"
#include "program_fixture.h"
#include "testmain/TestInput.h"

namespace {

class AutomationUndoRoad : public lxtest::ProgramFixture {
 protected:
  void TearDown() override
  {
    document.Reset();
    app.Reset();
    ProgramFixture::TearDown();
  }
  // A point put with the Point tool: one undo step.
  void PutPoint(int dx)
  {
    RECT client;
    view->GetClientRect(&client);
    ChooseFromMenu("Draw", 1055);
    lxtest::Click(view, POINT{client.right / 2 + dx, client.bottom / 2});
    AfxPumpMessages();
  }
  ComPtr<IDispatch> app, document;
};

TEST_F(AutomationUndoRoad, AScriptsCallEmptiesTheMapsUndoAndRedoLists)
{
  PutPoint(0);
  PutPoint(20);
  PutPoint(40);
  ChooseFromMenu("Edit", 57643);  // one step on the redo list
  ASSERT_TRUE(Enabled(57643));
  ASSERT_TRUE(Enabled(57644));
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  ASSERT_EQ(list->GetCount(), 2);
  app = ComPtr<IDispatch>::Attach(automation::GetApplicationObject());
  ASSERT_TRUE(app);
  document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(DispatchCall(document.get(), "Name", DISPATCH_PROPERTYGET, {}, &r), S_OK);
  VariantClear(&r);
  EXPECT_FALSE(Enabled(57643));
  EXPECT_FALSE(Enabled(57644));
  EXPECT_EQ(list->GetCount(), 2);  // the map as it was
  // the next step in the window records again
  PutPoint(60);
  EXPECT_TRUE(Enabled(57643));
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_FALSE(Enabled(57643));
}

// A script that selects a point through its shape's Selected property has
// the Property Inspector show the point's symbol at once; deselected the
// same way, the inspector lets the symbol go.
TEST_F(AutomationUndoRoad, AShapeSelectedByAScriptIsShownInTheInspector)
{
  PutPoint(0);
  CDisplayList* list = doc->GetActiveLayer()->GetDisplayList();
  ASSERT_EQ(list->GetCount(), 1);
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  list->DeselectAll(true, true);
  AfxPumpMessages();
  ASSERT_EQ(lxtest::InspectorSection(PI_SECTION_SYMBOL), nullptr);
  POSITION first = list->GetHeadPosition();
  DisplayObject* point = list->GetNextObject(first);
  ASSERT_NE(point, nullptr);
  void* out = nullptr;
  ASSERT_GE(point->QueryShapeInterface(&IID_IDispatch, &out), 0);
  ComPtr<IDispatch> shape = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
  ASSERT_TRUE(shape);
  VARIANT r;
  VariantInit(&r);
  ASSERT_EQ(DispatchCall(shape.get(), "Selected", DISPATCH_PROPERTYPUT, {VariantBool(true)}, &r), S_OK);
  VariantClear(&r);
  AfxPumpMessages();
  ASSERT_TRUE(point->IsSelected());
  EXPECT_NE(lxtest::InspectorSection(PI_SECTION_SYMBOL), nullptr);
  ASSERT_EQ(DispatchCall(shape.get(), "Selected", DISPATCH_PROPERTYPUT, {VariantBool(false)}, &r), S_OK);
  VariantClear(&r);
  AfxPumpMessages();
  ASSERT_FALSE(point->IsSelected());
  EXPECT_EQ(lxtest::InspectorSection(PI_SECTION_SYMBOL), nullptr);
  shape.Reset();
}

}  // namespace
