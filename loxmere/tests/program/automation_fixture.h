// The program as it starts, driven through its own Application object: the
// first map's document, its active layer and that layer's Shapes.
#pragma once

#include <string>
#include <vector>

#include "automation/AutoObjects.h"
#include "program_fixture.h"

namespace lxtest {

// What a script's call gives: its result, what it handed back and the text
// of its failure.
struct ScriptAnswer {
  HRESULT hr = S_OK;
  VARIANT value{};
  std::string failure;
};

inline ScriptAnswer ScriptCall(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args = {})
{
  ScriptAnswer a;
  EXCEPINFO ei{};
  a.hr = DispatchCall(d, name, flags, args, &a.value, &ei);
  a.failure = ei.bstrDescription;
  return a;
}

// The object a member gives (empty when it gives none; a failure when the
// call fails).
inline ComPtr<IDispatch> ScriptObject(IDispatch* d, const char* name, WORD flags,
                                      const std::vector<VARIANT>& args = {})
{
  ScriptAnswer a = ScriptCall(d, name, flags, args);
  EXPECT_EQ(a.hr, S_OK) << name << " " << a.failure;
  return a.value.vt == VT_DISPATCH ? ComPtr<IDispatch>(a.value.pdispVal) : ComPtr<IDispatch>();
}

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
    return ScriptObject(d, name, flags, args);
  }
  ComPtr<IDispatch> app, document, layer, shapes;
};

}  // namespace lxtest
