// The tool bar's "Search by ID" box with a map window active: Enter finds
// the typed text among the map's objects, ends a tool other than the
// select tool first and remembers the text at the head of the box's list;
// with the digitizer tool active it does nothing. The texts are kept for
// the next run and come back, in their order, when the program starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "afx/Frame.h"
#include "app/MainFrame.h"
#include "afx/PropSheet.h"
#include "calibration/DigitizeLimits.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "document/Tool.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "shell/MapApp.h"
#include "testmain/TestInput.h"
#include "program_fixture.h"
#include "shape_fixture.h"

namespace {

class SearchBoxRoad : public lxtest::ProgramFixture {
 protected:
  CDisplayList* List() const { return doc->GetActiveLayer()->GetDisplayList(); }
  DL_Area* State(double x, const char* name)
  {
    DL_Area* area = lxtest::AddPageRectangle(List(), doc->m_pageRect, x, 0.3, 0.1, 0.1);
    if (area)
      area->Attrib1 = name;
    return area;
  }
  std::vector<std::string> BoxTexts()
  {
    std::vector<std::string> out;
    CFindComboButton* box = frame->FindSearchByIdCombo();
    for (int i = 0; box && i < box->GetCount(); ++i)
      out.push_back(box->GetItem(i).c_str());
    return out;
  }
  // Types the text into the box and presses Enter.
  void Search(const char* text)
  {
    CBCGPToolBar* bar = nullptr;
    ASSERT_NE(frame->FindSearchByIdCombo(&bar), nullptr);
    ASSERT_TRUE(lxtest::TypeIntoComboBox(bar, text));
    AfxPumpMessages();
  }
  int CurrentToolId() const { return doc->GetCurrentTool() ? doc->GetCurrentTool()->GetToolId() : 0; }
};

TEST_F(SearchBoxRoad, EnterFindsTheObjectEndsTheToolAndRemembersTheText)
{
  ASSERT_NE(view, nullptr);
  DL_Area* ohio = State(0.2, "Ohio");
  DL_Area* utah = State(0.5, "Utah");
  ASSERT_TRUE(ohio && utah);
  // a zoom tool is current: the search ends it
  frame->SendMessage(WM_COMMAND, TOOL_ZOOM_IN);
  AfxPumpMessages();
  ASSERT_EQ(CurrentToolId(), TOOL_ZOOM_IN);
  Search("Ohio");
  EXPECT_EQ(CurrentToolId(), TOOL_SELECT) << "the zoom tool ended";
  EXPECT_TRUE(ohio->IsSelected());
  EXPECT_FALSE(utah->IsSelected());
  Search("Utah");
  EXPECT_TRUE(utah->IsSelected());
  EXPECT_FALSE(ohio->IsSelected());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Utah", "Ohio"}));
  Search("Ohio");  // moves to the head, not added twice
  EXPECT_TRUE(ohio->IsSelected());
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Ohio", "Utah"}));
}

TEST_F(SearchBoxRoad, EnterWhileDigitizingTheLimitsDoesNothing)
{
  ASSERT_NE(view, nullptr);
  DL_Area* ohio = State(0.2, "Ohio");
  ASSERT_NE(ohio, nullptr);
  // Map > Calibration, Recalibrate...: the limits are digitized
  AfxQueueModalAction([](CWnd* d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(d);
    ASSERT_NE(sheet, nullptr);
    sheet->GetActivePage()->SendMessage(WM_COMMAND, MAKEWPARAM(112, BN_CLICKED), 0);
  });
  ChooseFromMenu("Map", 1097);
  ASSERT_EQ(CurrentToolId(), TOOL_DIGITIZER);
  List()->DeselectAll(false, false);
  Search("Ohio");
  EXPECT_EQ(CurrentToolId(), TOOL_DIGITIZER) << "the digitizer tool stays";
  EXPECT_FALSE(ohio->IsSelected()) << "nothing was searched";
  const std::vector<std::string> texts = BoxTexts();
  EXPECT_TRUE(std::find(texts.begin(), texts.end(), "Ohio") == texts.end()) << "nothing was remembered";
  // Cancel in the limits' dialog, then in the sheet that comes back
  auto* tool = dynamic_cast<CDigitizeLimitsTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  AfxQueueModalAction([](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
  tool->Dialog().SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_NE(CurrentToolId(), TOOL_DIGITIZER);
}

// Sixteen texts searched: the oldest is pushed out and the fifteen others
// are kept under "Find0".."Find14", newest first, as the frame's close
// stores them.
TEST_F(SearchBoxRoad, SixteenTextsSearchedKeepTheFifteenNewest)
{
  ASSERT_NE(view, nullptr);
  for (int i = 0; i < 16; ++i)
    Search(("id" + std::to_string(i)).c_str());
  ASSERT_EQ(BoxTexts().size(), 15u);
  EXPECT_EQ(BoxTexts().front(), "id15");
  EXPECT_EQ(BoxTexts().back(), "id1");
  // what the main frame's close stores (closing the frame itself would end
  // the test program's one message loop)
  frame->SaveFindHistory();
  for (int i = 0; i < 15; ++i) {
    CString text;
    ASSERT_TRUE(GetProfileFindText("Find", i, text)) << i;
    EXPECT_EQ(std::string(text.GetString()), "id" + std::to_string(15 - i));
  }
  CString none;
  EXPECT_FALSE(GetProfileFindText("Find", 15, none));
}

// Texts kept by an earlier run are in the box, in their order, when the
// program starts.
class SearchBoxAtStart : public SearchBoxRoad {
 protected:
  void BeforeStart() override
  {
    const char* kept[] = {"Utah", "", "Ohio", "Iowa"};
    for (int i = 0; i < 4; ++i)
      WriteProfileFindText("Find", i, kept[i]);
  }
};

TEST_F(SearchBoxAtStart, TheKeptTextsAreInTheBox)
{
  EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Utah", "Ohio", "Iowa"}));
  CFindComboButton* box = frame->FindSearchByIdCombo();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetCurSel(), 0);
}

}  // namespace
