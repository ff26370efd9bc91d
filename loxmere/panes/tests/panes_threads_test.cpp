// Pane edits while a view draws: a drawing thread walks the layer's objects
// and their vertices inside the model read scope while the user-interface
// thread moves and deletes vertices, toggles visibility and reorders rows
// through the panes, moves a corner of a rectangle's frame, and undoes each
// step. Run once under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "objects/DL_Area.h"
#include "objects/DL_Solid.h"
#include "objects/DisplayList.h"
#include "panes/DataManagers.h"
#include "panes/tests/panes_test_support.h"

namespace {

class PanesWhileDrawing : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    lxtest::DocFixture::SetUp();
    AfxEnsureWindowSystem();
    layer = doc->GetActiveLayer();
    list = layer->GetDisplayList();
    LINEBUNDLE line;
    vkc::InitLineBundle(&line, RGB(0, 0, 0), vkc::LS_SOLID, 0);
    FILLBUNDLE fill;
    vkc::InitFillBundle(&fill, RGB(0, 0, 255), RGB(255, 255, 255), vkc::FILL_TRANSPARENT, vkc::FP_SOLID, 1.0, 1);
    rectangle = CreateSolidObject(list, DOK_RECT, 1061, 0, GRECT{0, 1200, 200, 1400}, &line, &fill, 0, 0, 0);
    for (int i = 0; i < 40; ++i)
      squares.push_back(AddSquare(list, (i % 8) * 200, (i / 8) * 200));
    ASSERT_TRUE(objects.CreateIn(nullptr));
    ASSERT_TRUE(coords.CreateIn(nullptr));
    objects.AttachDocument(doc.get());
    coords.AttachPlotDocument(doc.get(), layer);
    coords.Grid().SetRawPageUnits(true);
  }
  void TearDown() override
  {
    objects.Clear();
    objects.DestroyWindow();
    coords.DestroyWindow();
    lxtest::DocFixture::TearDown();
  }
  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
  DisplayObject* rectangle = nullptr;
  std::vector<DisplayObject*> squares;
  CObjectManagerBar objects;
  CCoordManagerBar coords;
};

TEST_F(PanesWhileDrawing, EditsAndUndoTakeTheModelWriteScope)
{
  std::atomic<bool> stop{false};
  std::atomic<long> walks{0};
  std::thread drawer([&] {
    double sum = 0;
    while (!stop.load()) {
      CModelReadScope read;
      for (POSITION pos = list->GetHeadPosition(); pos;) {
        DisplayObject* o = list->GetNextObject(pos);
        GPOINT* v = nullptr;
        const int n = o->GetVertices(&v);
        for (int i = 0; i < n; ++i)
          sum += v[i].x + v[i].y;
        sum += o->IsHidden() ? 1 : 0;
      }
      walks.fetch_add(1);
    }
    EXPECT_GT(sum, -1.0);
  });
  // the drawing thread ends whatever the edits below report
  struct Joiner {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Joiner()
    {
      stop = true;
      if (thread.joinable())
        thread.join();
    }
  } joiner{stop, drawer};
  // the view is drawing before the edits begin
  for (int wait = 0; wait < 2000 && walks.load() == 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  CObjectListCtrl& grid = objects.List();
  CLXSuperGridCtrl& cells = coords.Grid();
  for (int round = 0; round < 40; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the drawing thread gets its turns
    DisplayObject* object = squares[static_cast<size_t>(round) % squares.size()];
    grid.OnRowClickWith(grid.RowOfObject(object), false, false);
    cells.RefillObject(object);
    EXPECT_TRUE(cells.CommitCoordinate(2, 1, "17"));
    cells.SelectOnlyRow(3);
    EXPECT_TRUE(cells.DeleteSelectedVertex());
    EXPECT_TRUE(grid.ToggleSelectedVisibility());
    grid.OnRowClickWith(grid.GetRowCount() - 1, false, false);
    grid.DropSelectionAt(0);
    cells.RefillObject(rectangle);
    EXPECT_TRUE(cells.CommitCoordinate(3, 1, "300"));  // the frame's bottom right corner
    for (int undo = 0; undo < 5; ++undo) {
      CModelWriteScope write;
      UndoLastTransaction();
    }
    objects.Refresh(true);
  }
  stop = true;
  drawer.join();
  EXPECT_GT(walks.load(), 0);
  EXPECT_EQ(list->GetCount(), 41);
  GRECT frame{};
  rectangle->GetFrameRect(&frame);
  EXPECT_EQ(frame.right, 200);  // every move undone
}

}  // namespace
