// The frame sheet of an inset from the Inset Manager's tree: a circle frame
// made a rounded rectangle on the sheet's shape page becomes kind 5 with
// corners of an eighth of an inch, in one "Edit Inset" step that Edit >
// Undo takes back to the circle.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/PropSheet.h"
#include "core/Globals.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "objects/DL_Solid.h"
#include "panes/InsetManagerBar.h"
#include "panes/ObjectProperties.h"
#include "states_map_fixture.h"
#include "testmain/TestInput.h"

namespace {

class InsetFrameShape : public lxtest::StatesMapFixture {};

TEST_F(InsetFrameShape, ACircleFrameMadeARoundedRectangleIsOneStepUndoTakesBack)
{
  CInsetManagerBar* pane = CInsetManagerBar::GetInstance();
  ASSERT_NE(pane, nullptr);
  ChooseFromMenu("Map", ID_INSET_NEW);
  ASSERT_EQ(doc->m_insets.GetCount(), 1);
  DL_Solid& frame = doc->m_insets.insets[0].frame;
  frame.m_kind = DOK_CIRCLE;
  const std::string undoBefore = UndoMenuText();
  std::string caption, pages;
  AfxQueueModalAction([&](CWnd* d) {
    auto* sheet = dynamic_cast<CPropertySheet*>(d);
    ASSERT_NE(sheet, nullptr);
    CString text;
    sheet->GetWindowText(text);
    caption = text.GetString();
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      pages += std::string(static_cast<const char*>(sheet->GetPage(i)->m_strCaption)) + "|";
    ASSERT_EQ(sheet->GetPageCount(), 3);
    sheet->SetActivePage(2);
    auto* shapes = static_cast<CComboBox*>(sheet->GetActivePage()->GetDlgItem(CShapePage::IDC_SHAPE));
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(shapes->GetCurSel(), 2) << "a circle is offered as the ellipse";
    shapes->SetCurSel(1);  // Rounded Rectangle
    sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  const int rowHeight = pane->Tree().GetRowHeight();
  lxtest::DoubleClick(&pane->Tree(), POINT{CInsetTreeCtrl::kSwatchLeft + 8, rowHeight / 2});
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "the frame's sheet opened";
  AfxClearModalActions();
  EXPECT_EQ(caption, "Inset Frame Properties");
  EXPECT_EQ(frame.m_kind, DOK_ROUNDRECT);
  EXPECT_DOUBLE_EQ(frame.m_corner, g_logPerInch * 0.125);
  EXPECT_EQ(UndoMenuText(), "&Undo Edit Inset\tCtrl+Z");
  ChooseFromMenu("Edit", 57643);
  EXPECT_EQ(doc->m_insets.insets[0].frame.m_kind, DOK_CIRCLE);
  EXPECT_EQ(UndoMenuText(), undoBefore);
}

}  // namespace
