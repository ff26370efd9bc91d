// Test support of the calibration tools: a map document with its message
// dialogs recorded, shown in a real map view off screen that is current,
// so that the tests drive it with real mouse and key events.
#pragma once

#include <memory>

#include "document/tests/doc_test_support.h"
#include "mapview/PlotView.h"
#include "resources/dialogs/ProgramDialogs.h"

namespace calibtest {

class MapViewFixture : public lxtest::DocFixture {
 protected:
  static constexpr int W = 300, H = 300;
  void SetUp() override
  {
    DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    doc->SetPageSize(10000, 10000);
  }
  // The view over the page, made current (after the document's mapping is set).
  void ShowView()
  {
    doc->AddView(&view);
    view.m_showFlags = 0;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
    view.OnSize(0, W, H);
    view.ZoomToRect(0, 0, 10000, 10000, false, false, nullptr, nullptr);
    view.OnActivateView(TRUE, &view, nullptr);
    viewScope = std::make_unique<CurrentDocScope>(doc.get(), &view);
  }
  // Takes the tools of the kind off the document, then the view away.
  template <class Tool>
  void EndView()
  {
    AfxClearModalActions();
    while (dynamic_cast<Tool*>(doc->GetCurrentTool()))
      delete doc->PopTool();
    viewScope.reset();
    view.OnActivateView(FALSE, nullptr, &view);
    view.DestroyWindow();
    doc->RemoveView(&view);
  }
  POINT Device(int x, int y)
  {
    POINT p{x, y};
    view.LogicalToDevice(&p, 1);
    return p;
  }
  POINT Page(POINT device)
  {
    view.DeviceToLogical(&device, 1);
    return device;
  }
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> out;
    for (const auto& d : ui.dialogs)
      out.push_back(d.text);
    return out;
  }
  CPlotView view;
  std::unique_ptr<CurrentDocScope> viewScope;
};

}  // namespace calibtest
