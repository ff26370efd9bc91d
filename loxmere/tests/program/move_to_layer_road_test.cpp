// Edit > Move to Another Layer... and Copy to Another Layer... in the
// program: the dialog is captioned by its action, names the active layer,
// offers "[New Layer]" and then the other layers from the top one down,
// without the active and the locked ones; the chosen layer takes the
// selected objects (moved or copied).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "program_fixture.h"

namespace {

class MoveToLayerRoad : public lxtest::ProgramFixture {
 protected:
  DL_Area* Square(PlotLayer* layer, double left)
  {
    CurrentDocScope scope(doc, view);
    return CreateAreaObject(layer->GetDisplayList(), 0, 0, 0.0, lxtest::SquareBlock(left, 1000, 1000), 4, nullptr, 1,
                            nullptr, nullptr, 1);
  }
  struct Shown {
    std::string caption, text;
    std::vector<std::string> entries;
    int chosen = -1;
  };
  // The dialog's caption, text and list; the entry named is chosen and OK
  // pressed.
  AfxModalAction Answer(Shown* shown, const std::string& choose)
  {
    return [shown, choose](CWnd* d) {
      CString t;
      d->GetWindowText(t);
      shown->caption = t.GetString();
      d->GetDlgItemText(3761, t);
      shown->text = t.GetString();
      auto* combo = static_cast<CComboBox*>(d->GetDlgItem(100));
      ASSERT_NE(combo, nullptr);
      shown->chosen = combo->GetCurSel();
      for (int i = 0; i < combo->GetCount(); ++i) {
        combo->GetLBText(i, t);
        shown->entries.push_back(t.GetString());
        if (shown->entries.back() == choose) combo->SetCurSel(i);
      }
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
  }
};

TEST_F(MoveToLayerRoad, TheListOffersTheOtherUnlockedLayersFromTheTopDown)
{
  ASSERT_NE(doc, nullptr);
  PlotLayer* active = doc->GetActiveLayer();
  active->SetName("Towns");
  PlotLayer* rivers = doc->m_layers.AddLayer("Rivers", false);
  PlotLayer* roads = doc->m_layers.AddLayer("Roads", false);
  PlotLayer* parks = doc->m_layers.AddLayer("Parks", false);
  ASSERT_TRUE(rivers && roads && parks);
  parks->SetLocked(true, false);
  doc->m_layers.SetActiveLayer(active);
  ASSERT_EQ(doc->GetActiveLayer(), active);
  DL_Area* a = Square(active, 1000);
  DL_Area* b = Square(active, 3000);
  ASSERT_TRUE(a && b);
  a->Select(0, false, false);

  Shown moved;
  ChooseFromMenu("Edit", 1012, {Answer(&moved, "Rivers")});
  EXPECT_EQ(moved.caption, "Move to Layer");
  EXPECT_EQ(moved.text, "Move selected objects from: \"Towns\"");
  EXPECT_EQ(moved.entries, (std::vector<std::string>{"[New Layer]", "Roads", "Rivers"}))
      << "the top layer first, without the active and the locked";
  EXPECT_EQ(moved.chosen, 0) << "[New Layer] chosen at the start";
  EXPECT_EQ(active->GetDisplayList()->GetCount(), 1) << "the square moved";
  EXPECT_EQ(rivers->GetDisplayList()->GetCount(), 1);

  doc->m_layers.SetActiveLayer(active);
  b->Select(0, false, false);
  Shown copied;
  ChooseFromMenu("Edit", 1011, {Answer(&copied, "Roads")});
  EXPECT_EQ(copied.caption, "Copy to Layer");
  EXPECT_EQ(copied.text, "Copy selected objects from: \"Towns\"");
  EXPECT_EQ(active->GetDisplayList()->GetCount(), 1) << "a copy leaves the square";
  EXPECT_EQ(roads->GetDisplayList()->GetCount(), 1);
}

}  // namespace
