// The Property Inspector on a prism map of the sample states, in the
// program's real windows off screen: a fill or a line changed for the
// selected states makes the prism map again (its faces take their look from
// the areas) in the one undoable step of the change, and so does a state
// moved in the drawing order or given a new PID; a change on a plain map, or
// of an attribute text, leaves the map's record alone.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "app/MainFrame.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "inspector/AttributeSections.h"
#include "inspector/DescriptionSections.h"
#include "maps/PrismMapSheet.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "objects/DL_Text.h"
#include "thematic/PrismPinTerritoryRecords.h"
#include "VIDuvUzu/OptionTree.h"
#include "inspector_rows.h"
#include "states_fixture.h"

namespace {

constexpr UINT kSelectAll = 1013, kPrismMap = 1086;

class PrismInspectorRoad : public lxtest::StatesFixture {
 protected:
  void MakePrismMap()
  {
    AfxQueueModalAction([](CWnd* d) {
      PrismMapData* edit = static_cast<CPrismMapSheet*>(d)->GetEditCopy();
      edit->colorMethod = 1;  // the objects' own colours
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", kPrismMap));
    AfxPumpMessages();
    ASSERT_EQ(layer->GetMapType(), kPrismMap);
  }
  CLXPISection* SelectAllAndFind(UINT section)
  {
    frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    ChooseFromMenu("Edit", kSelectAll);
    return lxtest::InspectorSection(section);
  }
  // A colour row of the section set to red and committed, the inspector
  // applying at once.
  void Red(CLXPISection* section, UINT row)
  {
    auto* colour = dynamic_cast<vkpi::COptionTreeItemVKColor*>(section->GetPropItem(row));
    ASSERT_NE(colour, nullptr);
    lxtest::CommitAtOnce(colour, [&] { colour->SetColor(RGB(255, 0, 0)); });
  }
  // The first state of the layer's list.
  DisplayObject* FirstState() const
  {
    CDisplayList* list = layer->GetDisplayList();
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->m_kind == DOK_AREA)
        return o;
    }
    return nullptr;
  }
  COLORREF FillOf() const
  {
    FILLBUNDLE fill;
    DisplayObject* a = FirstState();
    return a && a->GetFillBundle(&fill) ? fill.fgColor : COLORREF(-1);
  }
};

TEST_F(PrismInspectorRoad, ANewFillOfTheSelectedStatesMakesThePrismMapAgain)
{
  MakePrismMap();
  const void* before = layer->GetMapTypeData();
  const COLORREF was = FillOf();
  ASSERT_NE(was, RGB(255, 0, 0));
  CLXPISection* fill = SelectAllAndFind(PI_SECTION_FILL);
  ASSERT_NE(fill, nullptr);
  Red(fill, 101);
  EXPECT_EQ(FillOf(), RGB(255, 0, 0));
  EXPECT_NE(layer->GetMapTypeData(), before) << "the prism map was made again";
  ASSERT_EQ(layer->GetMapType(), kPrismMap);
  EXPECT_NE(UndoMenuText().find("Edit Properties"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(FillOf(), was) << "one step takes the fill back";
  EXPECT_EQ(layer->GetMapType(), kPrismMap);
}

TEST_F(PrismInspectorRoad, ANewLineColourOfTheSelectedStatesMakesThePrismMapAgain)
{
  MakePrismMap();
  const void* before = layer->GetMapTypeData();
  CLXPISection* line = SelectAllAndFind(PI_SECTION_LINE);
  ASSERT_NE(line, nullptr);
  Red(line, 101);
  LINEBUNDLE l;
  ASSERT_TRUE(FirstState()->GetLineBundle(&l));
  EXPECT_EQ(l.color, RGB(255, 0, 0));
  EXPECT_NE(layer->GetMapTypeData(), before) << "the prism map was made again";
}

TEST_F(PrismInspectorRoad, OnAPlainMapTheRecordStaysAsItWas)
{
  const void* before = layer->GetMapTypeData();
  CLXPISection* fill = SelectAllAndFind(PI_SECTION_FILL);
  ASSERT_NE(fill, nullptr);
  Red(fill, 101);
  EXPECT_EQ(FillOf(), RGB(255, 0, 0));
  EXPECT_EQ(layer->GetMapTypeData(), before);
}

// One state of the prism map moved to the front of the drawing order from
// its command: the map is made again in the command's one step; Undo puts
// the order back.
TEST_F(PrismInspectorRoad, MovingAStateToTheFrontMakesThePrismMapAgain)
{
  MakePrismMap();
  CDisplayList* list = layer->GetDisplayList();
  DisplayObject* first = FirstState();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(list->GetTail(), static_cast<void*>(first));
  list->DeselectAll(false, false);
  first->Select(0, false, false);
  const void* before = layer->GetMapTypeData();
  frame->SendMessage(WM_COMMAND, 1070);  // Move to Front (Shift+PgUp)
  AfxPumpMessages();
  EXPECT_EQ(list->GetTail(), static_cast<void*>(first));
  EXPECT_NE(layer->GetMapTypeData(), before) << "the prism map was made again";
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(FirstState(), first) << "Undo puts the order back";
  EXPECT_EQ(layer->GetMapType(), kPrismMap);
}

// One state of the prism map given a new PID in the inspector's Object
// Descriptions: its label takes the text and the map, which joins its data
// by the PIDs, is made again; an attribute text alone leaves the map as it
// was.
TEST_F(PrismInspectorRoad, ANewPidMakesThePrismMapAgainAndAnAttributeDoesNot)
{
  MakePrismMap();
  frame->ShowControlBar(&frame->Pane(PanePI), TRUE, FALSE, TRUE);
  AfxPumpMessages();
  CDisplayList* list = layer->GetDisplayList();
  DisplayObject* state = FirstState();
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->GetPIDLabel(), nullptr);
  list->DeselectAll(false, false);
  state->Select(0, true, true);
  AfxPumpMessages();
  CPropertyInspectorPane* pane = CPropertyInspectorPane::GetInstance();
  ASSERT_NE(pane, nullptr);
  pane->Refresh(doc);  // the pane shows the one selected state
  AfxPumpMessages();
  ASSERT_NE(lxtest::InspectorSection(PI_SECTION_DESCRIPTION), nullptr);
  auto edit = [](UINT row, const char* text) { lxtest::CommitEditRow(PI_SECTION_DESCRIPTION, row, text); };
  const void* before = layer->GetMapTypeData();
  edit(107, "an attribute");
  EXPECT_STREQ(state->Attrib1.GetString(), "an attribute");
  EXPECT_EQ(layer->GetMapTypeData(), before) << "an attribute does not make the map again";
  edit(105, "ZZ");
  ASSERT_NE(state->GetPIDLabel(), nullptr);
  EXPECT_STREQ(state->GetPIDLabel()->m_text.c_str(), "ZZ");
  EXPECT_NE(layer->GetMapTypeData(), before) << "the prism map was made again";
}

}  // namespace
