// The Property Inspector's drawn rows in the program's main frame, off
// screen: a text and a symbol picked in the map window show their Text row
// in the text's font and colours and their Symbol row in the symbol's
// colours, and a colour given in the inspector reaches both the object and
// the row's picture in one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "VIDuvUzu/OptionTree.h"
#include "app/MainFrame.h"
#include "app/SplashWindow.h"
#include "attributes/Attributes.h"
#include "document/PlotDoc.h"
#include "inspector/AttributeSections.h"
#include "inspector/InspectorItems.h"
#include "inspector/PropertyInspectorPane.h"
#include "inspector_rows.h"
#include "mapview/PlotView.h"
#include "objects/DL_Point.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "page_objects.h"
#include "program_fixture.h"
#include "screenshot/Picture.h"
#include "testmain/TestInput.h"

namespace {

constexpr UINT kTextRow = 111, kTextColourRow = 106, kSymbolRow = 100, kSymbolFillRow = 102;

uint32_t Rgb(COLORREF c) { return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c); }

class InspectorSampleRows : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    ASSERT_NE(view, nullptr);
    frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    pane = CPropertyInspectorPane::GetInstance();
    ASSERT_NE(pane, nullptr);
    list = doc->GetActiveLayer()->GetDisplayList();
    CSplashWnd::HideSplash();
  }
  // The select tool picks the object at the middle of its bounds; the
  // journal starts empty from there.
  void Pick(DisplayObject* object)
  {
    list->DeselectAll(false, false);
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
    const RECT& b = object->m_bounds;
    lxtest::Click(view, lxtest::DevicePoint(view, GPOINT{(b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0}));
    AfxPumpMessages();
    ASSERT_TRUE(object->IsSelected());
    ASSERT_EQ(list->GetSelectedCount(), 1);
    ASSERT_EQ(UndoMenuText(), "Can't &Undo\tCtrl+Z");
  }
  vkpi::COptionTreeItem* RowOf(UINT section, UINT row)
  {
    CLXPISection* s = lxtest::InspectorSection(section);
    return s ? s->GetPropItem(row) : nullptr;
  }
  // Pixels of the colour inside the row's value area of the tree as shown,
  // from `top` pixels below the row's top.
  int CountInValue(vkpi::COptionTreeItem* item, COLORREF color, int top = 0)
  {
    AfxPumpMessages();
    CPicture picture;
    EXPECT_TRUE(GrabWindowPicture(&pane->Tree(), picture));
    const RECT r = item->GetValueRect();
    int count = 0;
    for (int y = std::max<int>(0, r.top + top); y < std::min<int>(picture.height, r.bottom); ++y)
      for (int x = std::max<int>(0, r.left); x < std::min<int>(picture.width, r.right); ++x)
        count += (picture.At(x, y) & 0xFFFFFF) == Rgb(color);
    return count;
  }

  CPropertyInspectorPane* pane = nullptr;
  CDisplayList* list = nullptr;
};

TEST_F(InspectorSampleRows, ATextsRowShowsItsLinesInItsColourAndANewColourIsOneStep)
{
  FONTBUNDLE font;
  InitFontBundle(&font, 0, 0, 24.0, RGB(200, 0, 0), RGB(255, 255, 255));
  DL_Text* text = CreateTextObject(list, DOK_TEXT, lxtest::PagePoint(doc, 0.4, 0.4), 0.0, &font, "Topeka\nKansas",
                                   0, 1, 1.0);
  ASSERT_NE(text, nullptr);
  Pick(text);
  auto* row = dynamic_cast<CLXOptionTreeItemFontEdit*>(RowOf(PI_SECTION_TEXT, kTextRow));
  ASSERT_NE(row, nullptr) << "the inspector shows the text's row";
  EXPECT_EQ(row->GetItemHeight(), 78);
  EXPECT_TRUE(row->GetEditOptions() & vkpi::OT_EDIT_MULTILINE);
  EXPECT_STREQ(row->GetWindowText().GetString(), "Topeka\nKansas");
  EXPECT_GT(CountInValue(row, RGB(200, 0, 0)), 40) << "the words in the text's colour";
  EXPECT_GT(CountInValue(row, RGB(200, 0, 0), 25), 10) << "the second line drawn under the first";
  auto* colour = dynamic_cast<vkpi::COptionTreeItemVKColor*>(RowOf(PI_SECTION_TEXT, kTextColourRow));
  ASSERT_NE(colour, nullptr);
  lxtest::CommitAtOnce(colour, [&] { colour->SetColor(RGB(0, 0, 200)); });
  FONTBUNDLE now;
  ASSERT_TRUE(text->GetFontBundle(&now));
  EXPECT_EQ(now.color, RGB(0, 0, 200));
  EXPECT_EQ(UndoMenuText(), "&Undo Edit Properties\tCtrl+Z");
  row = dynamic_cast<CLXOptionTreeItemFontEdit*>(RowOf(PI_SECTION_TEXT, kTextRow));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(CountInValue(row, RGB(200, 0, 0)), 0);
  EXPECT_GT(CountInValue(row, RGB(0, 0, 200)), 40) << "the row drawn in the new colour";
  ChooseFromMenu("Edit", 57643);
  ASSERT_TRUE(text->GetFontBundle(&now));
  EXPECT_EQ(now.color, RGB(200, 0, 0));
}

TEST_F(InspectorSampleRows, ASymbolsRowShowsItInItsFillColourAndANewFillIsOneStep)
{
  MARKERBUNDLE marker;
  InitMarkerBundle(&marker, -1, 3, 100.0, RGB(0, 0, 230), RGB(0, 0, 0));
  DL_Point* point = CreatePointObject(list, lxtest::PagePoint(doc, 0.4, 0.4), &marker, 0, 1, 0, -1);
  ASSERT_NE(point, nullptr);
  Pick(point);
  auto* row = dynamic_cast<CLXOptionTreeItemSymbol*>(RowOf(PI_SECTION_SYMBOL, kSymbolRow));
  ASSERT_NE(row, nullptr) << "the inspector shows the symbol's row";
  EXPECT_EQ(row->GetMarker().symbol, 3);
  EXPECT_EQ(row->GetLineColor(), RGB(0, 0, 0));
  EXPECT_GT(CountInValue(row, RGB(0, 0, 230)), 10) << "the symbol in its fill colour";
  auto* fill = dynamic_cast<vkpi::COptionTreeItemVKColor*>(RowOf(PI_SECTION_SYMBOL, kSymbolFillRow));
  ASSERT_NE(fill, nullptr);
  lxtest::CommitAtOnce(fill, [&] { fill->SetColor(RGB(230, 0, 0)); });
  MARKERBUNDLE now;
  ASSERT_TRUE(point->GetMarkerBundle(&now));
  EXPECT_EQ(now.fillColor, RGB(230, 0, 0));
  EXPECT_EQ(UndoMenuText(), "&Undo Edit Properties\tCtrl+Z");
  row = dynamic_cast<CLXOptionTreeItemSymbol*>(RowOf(PI_SECTION_SYMBOL, kSymbolRow));
  ASSERT_NE(row, nullptr);
  EXPECT_GT(CountInValue(row, RGB(230, 0, 0)), 10) << "the row drawn in the new fill";
  EXPECT_EQ(CountInValue(row, RGB(0, 0, 230)), 0);
  ChooseFromMenu("Edit", 57643);
  ASSERT_TRUE(point->GetMarkerBundle(&now));
  EXPECT_EQ(now.fillColor, RGB(0, 0, 230));
}

// The page rows of the inspector show lengths in the page units of the map
// whose window is active: a line of a tenth of an inch reads 0.1 in an
// inch map and 0.254 in a centimetre map, each as its window is activated.
TEST_F(InspectorSampleRows, ThePageRowsFollowTheUnitsOfTheActiveMapWindow)
{
  LINEBUNDLE line;
  InitLineBundle(&line, RGB(0, 0, 0), 0, 100);  // 0.1 in
  auto boxIn = [&](CPlotDoc* map) {
    DL_Area* box = lxtest::PageBox(map, 0.3, 0.3, 0.2, 0.2);
    EXPECT_NE(box, nullptr);
    if (box)
      box->SetLineBundle(&line, 0xFFFF, false);
    return box;
  };
  DL_Area* first = boxIn(doc);
  ASSERT_NE(first, nullptr);
  CPlotDoc* firstDoc = doc;
  CPlotView* firstView = view;
  ChooseFromMenu("File", 57600);
  auto* second = dynamic_cast<CPlotDoc*>(windows.files->Documents().back());
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, doc);
  second->SetPageUnits(PU_CENTIMETRES);
  DL_Area* other = boxIn(second);
  ASSERT_NE(other, nullptr);
  POSITION pos = second->GetFirstViewPosition();
  auto* secondView = dynamic_cast<CPlotView*>(second->GetNextView(pos));
  ASSERT_NE(secondView, nullptr);
  auto widthShown = [&](CPlotDoc* map, CPlotView* mapView, DL_Area* box) {
    frame->MDIActivate(mapView->GetParentFrame());
    AfxPumpMessages();
    doc = map;
    view = mapView;
    list = map->GetActiveLayer()->GetDisplayList();
    Pick(box);
    vkpi::COptionTreeItem* width = RowOf(PI_SECTION_LINE, 102);
    EXPECT_NE(width, nullptr) << "the inspector shows the line's Width row";
    return width ? std::string(width->GetValueText().GetString()) : std::string();
  };
  EXPECT_EQ(widthShown(second, secondView, other), "0.254");
  EXPECT_EQ(widthShown(firstDoc, firstView, first), "0.1");
  EXPECT_EQ(widthShown(second, secondView, other), "0.254");
}

}  // namespace
