// The program as it starts, driven through its own Application object: the
// first map's document, its active layer and that layer's Shapes.
#pragma once

#include <vector>

#include "automation/AutoObjects.h"
#include "program_fixture.h"

namespace lxtest {

class AutomationFixture : public ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    ASSERT_NE(doc, nullptr);
    app = ComPtr<IDispatch>::Attach(automation::GetApplicationObject());
    ASSERT_TRUE(app) << "the program made no Application object at start-up";
    document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
    layer = Object(document.get(), "ActiveLayer", DISPATCH_PROPERTYGET);
    shapes = Object(layer.get(), "Shapes", DISPATCH_PROPERTYGET);
    ASSERT_TRUE(shapes);
  }
  void TearDown() override
  {
    shapes.Reset();
    layer.Reset();
    document.Reset();
    app.Reset();
    ProgramFixture::TearDown();
  }
  // The object a member gives (empty when it gives none).
  static ComPtr<IDispatch> Object(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args = {})
  {
    VARIANT r;
    EXCEPINFO ei;
    EXPECT_EQ(DispatchCall(d, name, flags, args, &r, &ei), S_OK) << name << " " << ei.bstrDescription;
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  ComPtr<IDispatch> app, document, layer, shapes;
};

}  // namespace lxtest
