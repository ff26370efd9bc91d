// Drawing order and deletion of the selection on a real document, with
// their undo steps.
#include <gtest/gtest.h>

#include <string>

#include "base/Undo.h"
#include "document/tests/doc_test_support.h"
#include "inspector/tests/inspector_test_support.h"
#include "inspector/SelectionCommands.h"
#include "objects/DL_Area.h"
#include "objects/DisplayList.h"

namespace {

// List order is drawing order here: the head is drawn first and the tail lies in front. Letters()
// reads that order back as one string, so each test can compare the whole list at once.
class SelectionCommandsTest : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    // The base SetUp comes first because doc is used on the next line.
    lxtest::DocFixture::SetUp();
    layer = doc->GetActiveLayer();
    ASSERT_NE(layer, nullptr);
    list = layer->GetDisplayList();
  }
  // Objects named by letters, in list order.
  void Make(const std::string& letters)
  {
    for (char c : letters) {
      // The letter also sets the square's position, so K (the eleventh letter) gives 10 * 200 =
      // 2000 and L gives 2200.
      DL_Area* a = AddSquare(list, (c - 'A') * 200, 0);
      a->AssignAttrib1(std::string(1, c).c_str());
    }
  }
  void SelectLetters(const std::string& letters)
  {
    // The walk follows the list, so "LN" and "NL" select the same objects in the same order.
    // GetNextObject advances pos, which becomes null after the tail.
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (letters.find(o->GetAttrib1().GetString()) != std::string::npos)
        Select(o);
    }
  }
  std::string Letters()
  {
    std::string out;
    for (POSITION pos = list->GetHeadPosition(); pos;)
      out += list->GetNextObject(pos)->GetAttrib1().GetString();
    return out;
  }
  std::string UndoName() { return pitest::UndoName(); }
  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
};

TEST_F(SelectionCommandsTest, ToBackAndToFrontKeepTheSelectionsOrder)
{
  struct Case {
    bool front;
    const char* expected;
    const char* undoName;
  };
  for (const Case& c : {Case{false, "LNKM", "&Undo Move to Back\tCtrl+Z"}, Case{true, "KMLN", "&Undo Move To Front\tCtrl+Z"}}) {
    list->DeleteObjectsAfter(nullptr);
    // Drains the undo stack, so that the name and the single undo checked below belong to this
    // case alone.
    while (UndoLastTransaction()) {
    }
    Make("KLMN");
    SelectLetters("LN");
    EXPECT_TRUE(c.front ? OnMoveToFront(doc.get()) : OnMoveToBack(doc.get()));
    // L and N move as a group and L stays ahead of N: behind K and M they give LNKM, in front of
    // them KMLN.
    EXPECT_EQ(Letters(), c.expected);
    EXPECT_EQ(UndoName(), c.undoName);
    EXPECT_TRUE(doc->IsModified());
    // One undo must put both objects back, which shows that the command records a single step.
    ASSERT_TRUE(UndoLastTransaction());
    EXPECT_EQ(Letters(), "KLMN");
    list->DeleteObjectsAfter(nullptr);
  }
}

TEST_F(SelectionCommandsTest, AlreadyInFrontMovesNothingAndRecordsNothing)
{
  Make("KLMN");
  SelectLetters("MN");
  EXPECT_FALSE(OnMoveToFront(doc.get()));
  EXPECT_EQ(Letters(), "KLMN");
  // Nothing at all is on the undo stack: the refused move left no empty step, and neither did
  // building the list.
  EXPECT_FALSE(UndoLastTransaction());
}

TEST_F(SelectionCommandsTest, OneStepForwardMovesTheFrontMostFirst)
{
  Make("KLM");
  SelectLetters("KL");
  EXPECT_TRUE(OnMoveForward(doc.get()));
  // L goes first and passes M (KML), then K passes M (MKL). Starting with K would swap K and L and
  // then swap them back, leaving KLM.
  EXPECT_EQ(Letters(), "MKL");
  EXPECT_EQ(UndoName(), "&Undo Order Change\tCtrl+Z");
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Letters(), "KLM");
}

TEST_F(SelectionCommandsTest, OneStepBackwardSkipsHiddenObjects)
{
  Make("KLMN");
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (std::string(o->GetAttrib1().GetString()) == "M")
      o->m_flags |= DOF_HIDDEN;
  }
  SelectLetters("N");
  EXPECT_TRUE(OnMoveBackward(doc.get()));
  // N passes the hidden M and the visible L in one step, so it lands between K and L.
  EXPECT_EQ(Letters(), "KNLM");
}

TEST_F(SelectionCommandsTest, TheTailAloneCannotMoveForward)
{
  Make("KLM");
  SelectLetters("M");
  EXPECT_FALSE(OnMoveForward(doc.get()));
  EXPECT_EQ(Letters(), "KLM");
  EXPECT_FALSE(UndoLastTransaction());
  list->DeleteObjectsAfter(nullptr);
  EXPECT_FALSE(OnMoveForward(doc.get()));  // nothing selected at all
}

TEST_F(SelectionCommandsTest, DeletingEveryObjectEmptiesTheBoundaryFilesUndoably)
{
  Make("KLM");
  layer->m_boundaryFiles.Add("us_states.bna");
  SelectLetters("KLM");
  {
    // The deletion records into the scope opened by its caller. The inner block closes that scope
    // before the undo below runs.
    CUndoScope undo(7306);
    EXPECT_EQ(DeleteSelectedObjects(layer), 3);
    undo.End(true);
  }
  EXPECT_EQ(list->GetCount(), 0);
  EXPECT_EQ(layer->m_boundaryFiles.GetSize(), 0);
  EXPECT_TRUE(doc->IsModified());
  // A single undo must bring back both the objects and the boundary file name.
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Letters(), "KLM");
  ASSERT_EQ(layer->m_boundaryFiles.GetSize(), 1);
  EXPECT_STREQ(layer->m_boundaryFiles[0].GetString(), "us_states.bna");
}

TEST_F(SelectionCommandsTest, DeletingPartOfTheLayerKeepsTheBoundaryFiles)
{
  Make("KLM");
  layer->m_boundaryFiles.Add("us_states.bna");
  SelectLetters("L");
  CUndoScope undo(7306);
  EXPECT_EQ(DeleteSelectedObjects(layer), 1);
  undo.End(true);
  EXPECT_EQ(Letters(), "KM");
  EXPECT_EQ(layer->m_boundaryFiles.GetSize(), 1);
  // The only selected object is already gone, so a second call finds nothing to delete and returns
  // 0.
  EXPECT_EQ(DeleteSelectedObjects(layer), 0);
}

}  // namespace
