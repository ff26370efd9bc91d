// Owner-drawn list boxes: the owner draws each item with its record (the
// item, its state, its data), the list paints what it drew, in place of its
// own drawing, selected or not.
#include <gtest/gtest.h>

#include <vector>

#include "afx/Dialog.h"
#include "afx/ListBoxDraw.h"

namespace {

const char* kTemplate = R"(
DIALOG 7101 "Swatches" 200 90
  LISTBOX 300 "" NOTIFY OWNERDRAWFIXED
  DEFPUSHBUTTON 1 "OK"
END
)";

uint32_t Pixel(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

class SwatchDlg : public CDialog {
 public:
  SwatchDlg() : CDialog(7101) {}
  BOOL OnInitDialog() override
  {
    CDialog::OnInitDialog();
    auto* list = static_cast<CListBox*>(GetDlgItem(300));
    list->SetItemData(list->AddString("red"), RGB(255, 0, 0));
    list->SetItemData(list->AddString("blue"), RGB(0, 0, 255));
    SetListBoxItemDrawer(list, [this](const DRAWITEMSTRUCT& item, CListBoxItemCanvas& canvas) {
      records.push_back(item);
      const bool selected = item.itemState & ODS_SELECTED;
      canvas.FillSolidRect(item.rcItem, AfxGetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
      canvas.DrawTextLine(item.itemID == 0 ? "red" : "blue", item.rcItem,
                          AfxGetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      RECT swatch{item.rcItem.left + 40, item.rcItem.top + 3, item.rcItem.right - 5, item.rcItem.bottom - 3};
      canvas.FillSolidRect(swatch, COLORREF(item.itemData));
    });
    return TRUE;
  }
  std::vector<DRAWITEMSTRUCT> records;
};

TEST(ListBoxDraw, TheOwnerDrawsEachItemAndTheListPaintsIt)
{
  ASSERT_TRUE(AfxRegisterDialogTemplates(kTemplate));
  SwatchDlg dlg;
  ASSERT_TRUE(dlg.Create(7101));
  auto* list = static_cast<CListBox*>(dlg.GetDlgItem(300));
  ASSERT_TRUE(list);
  EXPECT_TRUE(list->GetStyle() & LBS_OWNERDRAWFIXED);
  list->SetCurSel(1);
  int w = 0, h = 0;
  const std::vector<uint32_t> red = ListBoxItemPixels(list, 0, &w, &h);
  ASSERT_FALSE(red.empty());
  ASSERT_GT(w, 60);
  ASSERT_GT(h, 8);
  // the swatch in the middle of its rectangle, the background at its ends
  auto at = [&](const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; };
  EXPECT_EQ(at(red, (40 + w - 5) / 2, h / 2), 0xFF0000u);
  EXPECT_EQ(at(red, w - 2, h / 2), Pixel(AfxGetSysColor(COLOR_WINDOW)));
  EXPECT_EQ(at(red, (40 + w - 5) / 2, 1), Pixel(AfxGetSysColor(COLOR_WINDOW)));
  const std::vector<uint32_t> blue = ListBoxItemPixels(list, 1, nullptr, nullptr);
  ASSERT_EQ(blue.size(), red.size());
  EXPECT_EQ(at(blue, (40 + w - 5) / 2, h / 2), 0x0000FFu);
  EXPECT_EQ(at(blue, w - 2, h / 2), Pixel(AfxGetSysColor(COLOR_HIGHLIGHT)));
  // the name is drawn in the text colour left of the swatch
  bool text = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 40; ++x) text = text || at(red, x, y) != Pixel(AfxGetSysColor(COLOR_WINDOW));
  EXPECT_TRUE(text);
  // the records carried the list, the item, its state and its data
  bool sawSelected = false, sawData = false;
  for (const DRAWITEMSTRUCT& r : dlg.records) {
    EXPECT_EQ(r.CtlType, UINT(ODT_LISTBOX));
    EXPECT_EQ(r.CtlID, 300u);
    EXPECT_EQ(r.rcItem.left, 0);
    sawSelected = sawSelected || (r.itemID == 1 && (r.itemState & ODS_SELECTED));
    sawData = sawData || (r.itemID == 0 && r.itemData == RGB(255, 0, 0) && !(r.itemState & ODS_SELECTED));
  }
  EXPECT_TRUE(sawSelected);
  EXPECT_TRUE(sawData);
  // no such item: nothing
  EXPECT_TRUE(ListBoxItemPixels(list, 5, nullptr, nullptr).empty());
  dlg.DestroyWindow();
}

}  // namespace
