// Test support of the manager panes: a map document made current, with the
// Layer Manager and the Object Manager made as windows of their own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "afx/Input.h"
#include "base/Undo.h"
#include "vazudur2/Gdi.h"
#include "document/tests/doc_test_support.h"
#include "panes/LayerManagerBar.h"
#include "panes/ObjectManagerBar.h"

namespace panetest {

// The Edit menu's undo text ("&Undo <name>\tCtrl+Z"; empty without one).
inline std::string UndoText()
{
  char text[256] = {};
  if (!GetUndoMenuText(text, false))
    return std::string();
  return text;
}

// Runs the event loop for a while (timers fire).
inline void PumpFor(int milliseconds)
{
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (std::chrono::steady_clock::now() < end) {
    AfxPumpMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  AfxPumpMessages();
}

// A picture of what a window's Paint draws: 32-bit pixels 0x00RRGGBB.
class PaintedPicture {
 public:
  PaintedPicture(int width, int height) : m_width(width), m_height(height)
  {
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateSizedDIBSection(m_dc, width, -height, 32, nullptr, &m_bits);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  ~PaintedPicture()
  {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
  }
  HDC Dc() const { return m_dc; }
  uint32_t At(int x, int y) const
  {
    GdiFlush();
    return static_cast<const uint32_t*>(m_bits)[y * m_width + x] & 0xFFFFFF;
  }
  bool Ok() const { return m_bits != nullptr; }

 private:
  int m_width, m_height;
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
  void* m_bits = nullptr;
};

class PaneFixture : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    lxtest::DocFixture::SetUp();
    AfxEnsureWindowSystem();
    ASSERT_TRUE(layers.CreateIn(nullptr));
    layers.MoveWindow(0, 0, 300, 400);
    layers.ShowWindow(SW_SHOW);
    AfxPumpMessages();
  }
  void TearDown() override
  {
    layers.Clear();
    layers.DestroyWindow();
    AfxSetDoubleClickTime(0);
    lxtest::DocFixture::TearDown();
  }
  // Three layers A, B, C in list order (C on top), none marked, A active.
  void MakeThreeLayers()
  {
    a = Layers().GetFirstLayer();
    a->SetName("A");
    b = Layers().AddLayer("B", false);
    c = Layers().AddLayer("C", false);
    Layers().SetActiveLayer(a);
    Layers().MarkAllLayers(false);
    layers.AttachDocument(doc.get());
  }
  CLayerTreeCtrl& Tree() { return layers.Tree(); }
  // The client point in the middle of a row's name.
  POINT NamePoint(int row)
  {
    LayerTreeItem item;
    EXPECT_TRUE(Tree().GetRowItem(row, &item));
    const CLayerTreeCtrl::RowLayout l = Tree().LayoutRow(item);
    return POINT{(l.textLeft + l.textRight) / 2, row * Tree().GetRowHeight() + Tree().GetRowHeight() / 2};
  }
  std::vector<std::string> RowTexts()
  {
    std::vector<std::string> out;
    for (int r = 0; r < Tree().GetRowCount(); ++r) {
      LayerTreeItem item;
      Tree().GetRowItem(r, &item);
      out.push_back(GetLayerTreeRowText(item).GetString());
    }
    return out;
  }
  std::vector<std::string> Marked()
  {
    std::vector<std::string> out;
    for (POSITION pos = Layers().GetHeadPosition(); pos;) {
      PlotLayer* l = Layers().GetNextLayer(pos);
      if (l->IsManagerSelected())
        out.push_back(l->GetName().GetString());
    }
    return out;
  }

  CLayerManagerBar layers;
  PlotLayer* a = nullptr;
  PlotLayer* b = nullptr;
  PlotLayer* c = nullptr;
};

}  // namespace panetest
