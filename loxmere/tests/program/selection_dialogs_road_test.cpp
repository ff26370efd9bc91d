// The selection dialogs on the sample states in the program's windows
// (their keys F6 and F7 are the command table's): Edit > Select... opens
// "Select" with the ID labels off and every other kind on, and its
// choice selects the states; Select/Deselect From List... lists every state and a non-accumulative
// Deselect of two rows leaves all the others selected.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "analysis/DistanceByListDlg.h"
#include "document/PageCoordinates.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/DisplayObject.h"
#include "states_map_fixture.h"
#include "system_tools.h"
#include "testmain/TestInput.h"

namespace {

class SelectionDialogsRoad : public lxtest::StatesMapFixture {
 protected:
  void BeforeStart() override
  {
    StatesMapFixture::BeforeStart();
    lxtest::PutShippedSettings(programDir);
  }
  CDisplayList* List() { return doc->GetActiveLayer()->GetDisplayList(); }
  // Edit > Select... (F6) or Select/Deselect From List... (F7) with the
  // dialog it opens answered.
  void KeyWithDialog(unsigned key, AfxModalAction answer)
  {
    ChooseFromMenu("Edit", key == VK_F6 ? 1014 : 1016, {std::move(answer)});
  }
};

TEST_F(SelectionDialogsRoad, F6SelectsByKindAndF7DeselectsRowsOfTheList)
{
  // the states' areas (their ID labels are objects of the layer too)
  int count = 0;
  for (POSITION p = List()->GetHeadPosition(); p;)
    count += List()->GetNextObject(p)->m_kind == DOK_AREA;
  ASSERT_GT(count, 40);
  List()->DeselectAll(true, true);
  std::string caption;
  std::vector<UINT> boxes;
  KeyWithDialog(VK_F6, [&](CWnd* d) {
    CString text;
    d->GetWindowText(text);
    caption = text.GetString();
    for (int k = 0; k < 15; ++k)
      boxes.push_back(d->IsDlgButtonChecked(100 + k));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(caption, "Select");
  ASSERT_EQ(boxes.size(), 15u);
  for (int k = 0; k < 15; ++k)
    EXPECT_EQ(boxes[k], k == 10 || k == 11 ? 0u : 1u) << "box " << 100 + k;
  EXPECT_EQ(List()->GetSelectedCount(), count) << "every state is an area";

  // Clear All and only curves: no state stays selected
  KeyWithDialog(VK_F6, [](CWnd* d) {
    d->SendMessage(WM_COMMAND, MAKEWPARAM(120, BN_CLICKED), 0);
    d->CheckDlgButton(101, BST_CHECKED);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(List()->GetSelectedCount(), 0);

  // F7: every state listed; two rows deselected, not accumulative, in
  // deselect mode: every other state selected
  int rows = 0;
  KeyWithDialog(VK_F7, [&](CWnd* d) {
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(104));
    ASSERT_NE(list, nullptr);
    rows = list->GetItemCount();
    list->SetItemState(-1, 0, LVIS_SELECTED);
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    d->CheckDlgButton(101, BST_UNCHECKED);
    d->CheckDlgButton(102, BST_CHECKED);
    d->CheckDlgButton(103, BST_UNCHECKED);
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(rows, count);
  EXPECT_EQ(List()->GetSelectedCount(), count - 2);
}

// An area without an ID label is listed by its position, in braces, as the
// status bar shows it; braces sort after the states' names.
TEST_F(SelectionDialogsRoad, F7ListsAnAreaWithoutAnIdByItsPositionInBraces)
{
  DL_Area* square = nullptr;
  {
    CurrentDocScope scope(doc, view);
    square = CreateAreaObject(List(), 0, 0, 0.0, lxtest::SquareBlock(1000, 1000, 1000), 4, nullptr, 1, nullptr,
                              nullptr, 1);
  }
  ASSERT_NE(square, nullptr);
  ASSERT_EQ(square->GetPIDLabel(), nullptr);
  GPOINT at;
  ASSERT_TRUE(GetObjectReferencePoint(square, &at));
  char position[256];
  {
    CurrentDocScope scope(doc, view);
    FormatCursorPosition(POINT{static_cast<LONG>(at.x), static_cast<LONG>(at.y)}, false, position);
  }
  std::string last, first;
  int rows = 0;
  KeyWithDialog(VK_F7, [&](CWnd* d) {
    auto* list = static_cast<CListCtrl*>(d->GetDlgItem(104));
    ASSERT_NE(list, nullptr);
    rows = list->GetItemCount();
    ASSERT_GT(rows, 1);
    first = list->GetItemText(0, 0).GetString();
    last = list->GetItemText(rows - 1, 0).GetString();
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(last, std::string("{") + position + "}");
  EXPECT_NE(first.front(), '{');
}

}  // namespace
