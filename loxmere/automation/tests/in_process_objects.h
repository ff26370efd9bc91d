// The objects of this process over a map document with two views: the host
// of the automation objects answers for that document only.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "afx/DocView.h"
#include "automation/AutoObjects.h"
#include "com/com.h"
#include "document/PlotDoc.h"

class InProcessObjects : public ::testing::Test {
protected:
  void SetUp() override
  {
    doc = new CPlotDoc;
    doc->SetTitle("Map1");
    AutomationHost& h = GetAutomationHost();
    saved = h;
    h = AutomationHost{};
    h.documents = [this] { return std::vector<CDocument*>{doc}; };
    h.views = [this] { return std::vector<CView*>{&v1, &v2}; };
    h.showMainWindow = [this](bool show) { shown.push_back(show); };
    h.closeDocument = [this](CDocument* d) {
      if (d == doc) {
        delete doc;
        doc = nullptr;
      }
    };
    doc->AddView(&v1);
    doc->AddView(&v2);
    void* out = nullptr;
    ASSERT_EQ(automation::CreateApplicationObject(IID_IDispatch, &out), S_OK);
    app = ComPtr<IDispatch>::Attach(static_cast<IDispatch*>(out));
  }
  void TearDown() override
  {
    DispatchPut(app.get(), "Visible", VariantBool(false)); // lets go of the user's lock
    app.Reset();
    if (doc) {
      doc->RemoveView(&v1);
      doc->RemoveView(&v2);
      delete doc;
    }
    GetAutomationHost() = saved;
    automation::SetUserInControl(false);
  }
  ComPtr<IDispatch> Get(IDispatch* d, const char* name)
  {
    VARIANT r;
    EXPECT_EQ(DispatchGet(d, name, &r), S_OK) << name;
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  // The map document's object, through the Documents collection.
  ComPtr<IDispatch> FirstDocument()
  {
    VARIANT r;
    EXPECT_EQ(DispatchCall(Get(app.get(), "Documents").get(), "Item", DISPATCH_METHOD, {VariantI4(1)}, &r), S_OK);
    return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
  }
  CPlotDoc* doc = nullptr;
  CView v1, v2;
  ComPtr<IDispatch> app;
  AutomationHost saved;
  std::vector<bool> shown;
};

