// The Coordinates Manager in the program's real windows, off screen: a
// state clicked on the map lists its centre and vertices; a value typed over
// the centre's X moves the state, the keys walk and wrap over the vertex
// rows, and Delete takes a vertex out, each change one step of the Edit menu.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "afx/Controls.h"
#include "afx/Frame.h"
#include "app/MainFrame.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"
#include "panes/DataManagers.h"
#include "testmain/TestInput.h"
#include "program_fixture.h"
#include "states_fixture.h"

namespace {

class CoordinatesManagerRoad : public lxtest::StatesFixture {
 protected:
  void SetUp() override
  {
    StatesFixture::SetUp();
    if (HasFatalFailure())
      return;
    frame->ShowControlBar(&frame->Pane(PaneCoord), TRUE, FALSE, TRUE);
    AfxPumpMessages();
    coords = CCoordManagerBar::GetInstance();
    ASSERT_NE(coords, nullptr);
    kansas = lxtest::StateByPid(layer, "KS");
    ASSERT_NE(kansas, nullptr);
    lxtest::ClickOnState(view, kansas);
    ASSERT_TRUE(kansas->IsSelected());
    ASSERT_EQ(Grid().GetRowCount(), 1 + kansas->GetVertexCount());
  }
  CLXSuperGridCtrl& Grid() { return coords->Grid(); }
  // A point inside the X cell of a row (the narrow first column is left of it).
  POINT XCell(int row)
  {
    return POINT{Grid().GetRowHeight() * 4,
                 Grid().GetHeaderHeight() + row * Grid().GetRowHeight() + Grid().GetRowHeight() / 2};
  }
  CCoordManagerBar* coords = nullptr;
  DL_Area* kansas = nullptr;
};

// A double-click on the centre's X opens the editor on it; one unit more
// moves the whole state east as one "Edit" step, which Edit > Undo
// takes back.
TEST_F(CoordinatesManagerRoad, ANewCentreMovesTheStateInOneStep)
{
  EXPECT_EQ(std::string(Grid().GetCell(0, 0).GetString()).rfind("Center", 0), 0u);
  const RECT before = kansas->m_bounds;
  lxtest::DoubleClick(&Grid(), XCell(0));
  AfxPumpMessages();
  CEdit* editor = Grid().GetEditor();
  ASSERT_NE(editor, nullptr) << "no editor on the centre's X";
  CString text;
  editor->GetWindowText(text);
  EXPECT_EQ(text, Grid().GetCell(0, 1));
  const double x = std::atof(text.GetString());
  editor->SetWindowText(std::to_string(x + 1).c_str());
  lxtest::KeyDown(editor, VK_RETURN);
  AfxPumpMessages();
  EXPECT_EQ(Grid().GetEditor(), nullptr);
  // moved whole (one degree east on the map's projection may shift it up or
  // down the page too), not reshaped
  EXPECT_GT(kansas->m_bounds.left, before.left);
  EXPECT_NEAR(kansas->m_bounds.right - kansas->m_bounds.left, before.right - before.left, 1);
  EXPECT_NEAR(kansas->m_bounds.bottom - kansas->m_bounds.top, before.bottom - before.top, 1);
  EXPECT_NEAR(std::atof(Grid().GetCell(0, 1).GetString()), x + 1, 1e-3);
  EXPECT_NE(UndoMenuText().find("Edit"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(kansas->m_bounds.left, before.left);
  EXPECT_EQ(kansas->m_bounds.right, before.right);
}

// Up on the first vertex row wraps to the last row, Down on it back to the
// first vertex; Delete there takes that vertex out as one "Deletion" step
// and the state stays closed.
TEST_F(CoordinatesManagerRoad, TheKeysWrapOverTheVerticesAndDeleteTakesOneOut)
{
  const int rows = Grid().GetRowCount();
  lxtest::Click(&Grid(), XCell(1));
  AfxPumpMessages();
  ASSERT_EQ(Grid().GetSelectedRow(), 1);
  lxtest::KeyDown(&Grid(), VK_UP);
  AfxPumpMessages();
  EXPECT_EQ(Grid().GetSelectedRow(), rows - 1);
  lxtest::KeyDown(&Grid(), VK_DOWN);
  AfxPumpMessages();
  EXPECT_EQ(Grid().GetSelectedRow(), 1);

  const int vertices = kansas->GetVertexCount();
  const CString second = Grid().GetCell(2, 1);
  lxtest::KeyDown(&Grid(), VK_DELETE);
  AfxPumpMessages();
  ASSERT_EQ(kansas->GetVertexCount(), vertices - 1);
  EXPECT_EQ(Grid().GetRowCount(), rows - 1);
  EXPECT_EQ(Grid().GetCell(1, 1), second) << "the next vertex moved up";
  GPOINT* v = nullptr;
  ASSERT_EQ(kansas->GetVertices(&v), vertices - 1);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v[0].x, v[vertices - 2].x);
  EXPECT_EQ(v[0].y, v[vertices - 2].y);
  EXPECT_NE(UndoMenuText().find("Deletion"), std::string::npos) << UndoMenuText();
  ChooseFromMenu("Edit", ID_EDIT_UNDO);
  EXPECT_EQ(kansas->GetVertexCount(), vertices);
}

}  // namespace
