// The "Layers" dialog in the program as it starts: command 1099 sent to the
// main frame (as the tool bars send it) reaches the map window, opens the
// dialog over the active map's layers and keeps one step "Change layers"
// when it changed something; the Layer Manager sends the same command. Apply
// with every row made invisible is refused with its message, and a layer
// deleted in the dialog stays deleted after Cancel until one Undo.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/LayersDlg.h"
#include "panes/LayerManagerBar.h"
#include "program_fixture.h"

namespace {

class LayersDialogRoad : public lxtest::ProgramFixture {
 protected:
  // The layers' names from the top layer down.
  std::vector<std::string> Order() const
  {
    std::vector<std::string> names;
    for (POSITION pos = doc->m_layers.GetTailPosition(); pos;)
      names.push_back(doc->m_layers.GetPrevLayer(pos)->GetName().c_str());
    return names;
  }
};

TEST_F(LayersDialogRoad, CommandTenNinetyNineOpensTheDialogOverTheMapsLayers)
{
  ASSERT_NE(doc, nullptr);
  frame->SendMessage(WM_COMMAND, ID_LAYER_NEW, 0);
  AfxPumpMessages();
  ASSERT_EQ(doc->m_layers.GetCount(), 2);
  const std::vector<std::string> before = Order();
  EXPECT_TRUE(Enabled(1099));
  std::vector<std::string> names;
  std::string caption;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dialog = dynamic_cast<CLayersDlg*>(d);
    ASSERT_NE(dialog, nullptr);
    for (const CLayersDlg::Row& r : dialog->Rows())
      names.push_back(r.name);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(106, BN_CLICKED), 0);  // New Layer
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, 1099, 0);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "the dialog did not open";
  AfxClearModalActions();
  EXPECT_EQ(names, before);
  ASSERT_EQ(doc->m_layers.GetCount(), 3);
  EXPECT_NE(UndoMenuText().find("Change layers"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(Order(), before);

  // from the Layer Manager: Cancel leaves no step
  CLayerManagerBar* pane = CLayerManagerBar::GetInstance();
  ASSERT_NE(pane, nullptr);
  bool opened = false;
  AfxQueueModalAction([&](CWnd* d) {
    opened = dynamic_cast<CLayersDlg*>(d) != nullptr;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  pane->SendMessage(WM_COMMAND, ID_LAYER_PROPERTIES, 0);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_TRUE(opened);
  EXPECT_EQ(Order(), before);
  EXPECT_EQ(UndoMenuText().find("Change layers"), std::string::npos) << UndoMenuText();
}

TEST_F(LayersDialogRoad, AllInvisibleIsRefusedOnApplyAndADeletionOutlivesCancelUntilUndo)
{
  ASSERT_NE(doc, nullptr);
  frame->SendMessage(WM_COMMAND, ID_LAYER_NEW, 0);
  AfxPumpMessages();
  ASSERT_EQ(doc->m_layers.GetCount(), 2);
  const std::vector<std::string> before = Order();
  ui.dialogs.clear();
  int rowsAfterDelete = -1;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dialog = dynamic_cast<CLayersDlg*>(d);
    ASSERT_NE(dialog, nullptr);
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(112, BN_CLICKED), 0);    // All Invisible
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(12321, BN_CLICKED), 0);  // Apply
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(111, BN_CLICKED), 0);    // All Visible
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(105, BN_CLICKED), 0);    // Delete Layer: the marked top row
    rowsAfterDelete = static_cast<int>(dialog->Rows().size());
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, 1099, 0);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "the dialog did not open";
  AfxClearModalActions();
  std::string said;
  for (const auto& d : ui.dialogs)
    said += d.text + "|";
  EXPECT_EQ(said, "At least 1 layer must be visible|");
  EXPECT_EQ(rowsAfterDelete, 1);
  // the deleted layer stays deleted after Cancel; the others were not hidden
  ASSERT_EQ(doc->m_layers.GetCount(), 1);
  EXPECT_EQ(Order(), std::vector<std::string>{before.back()});
  EXPECT_TRUE(doc->m_layers.GetFirstLayer()->IsVisible());
  EXPECT_NE(UndoMenuText().find("Change layers"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(Order(), before);
  for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;)
    EXPECT_TRUE(doc->m_layers.GetNextLayer(pos)->IsVisible());
}

}  // namespace
