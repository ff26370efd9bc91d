// The "Paste Documents" dialog (573) off screen, opened by command 1323 in
// a map window: the other open documents in its list, OK pasting the chosen
// ones in one undo step, a double click pasting and closing, and the map
// window showing the pasted area.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/ProgramContext.h"
#include "document/LayerList.h"
#include "document/MergeDocument.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/DocumentDialogCommands.h"
#include "mapview/MergeDocumentsDlg.h"
#include "mapview/PlotView.h"
#include "mapview/tests/DrawingSupport.h"
#include "mapview/tests/TestSupport.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "testsupport/MessageFixture.h"
#include "vazudur2/WindowDC.h"
#include "win/messages.h"

namespace {
// As a namespace-scope constant it is initialized at program start, ahead of the fixtures; its
// value is not used.
const bool kRegistry = mapview_test::UsePrivateRegistry();
constexpr int W = 200, H = 160;

// The target document is shown in a real map window, and each test adds its own source documents.
// SetUp replaces the program-wide merge hooks and message recorder, and TearDown must restore
// both.
class PasteDocumentsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallDocumentDialogCommands();
    // Appended copies are placed by the reprojection library (its own
    // tests); here they stay where they are.
    hooks = GetMergeProjectionHooks();
    // Returning true reports success to the merge, which then goes on with the copies where they
    // are.
    GetMergeProjectionHooks().projectCopies = [](CPlotDoc*, const std::vector<PlotLayer*>&, const CPlotDoc&,
                                                 CDatumConverter*, const GRECT*, bool*) { return true; };
    oldMessages = SetMessageUi(&messages);
    target.SetPageSize(8500, 11000);
    target.SetTitle("target");
    target.AddView(&view);
    view.m_showFlags = 0;
    {
      CurrentDocScope current(&target, nullptr);
      // The triangle lies left of the centre, so the probe pixel is white until something is
      // pasted there.
      mapview_test::AddFilledArea(target.GetActiveLayer()->GetDisplayList(),
                                  {{-500000, -400000}, {-300000, -400000}, {-300000, -200000}, {-500000, -400000}}, 1);
    }
    target.m_mapFrame.flags |= MFF_PLACED;
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
    view.OnSize(0, W, H);
    view.ZoomToRect(-600000, -500000, 600000, 500000, false, false, nullptr, nullptr);
    // The triangle's own undo step is dropped, leaving the paste as the only one a test can find.
    ClearDocumentUndo(&target);
  }
  void TearDown() override
  {
    // An unused action must not reach the dialog of a later test.
    AfxClearModalActions();
    view.DestroyWindow();
    target.RemoveView(&view);
    SetMessageUi(oldMessages);
    GetMergeProjectionHooks() = hooks;
  }
  // A source of one layer per name, each with one square; the middle one
  // (or the only one) in the window's centre. The last layer is active.
  CPlotDoc* MakeSource(const char* title, std::vector<std::string> layers)
  {
    // The fixture owns the sources. Each document sits on the heap, so the returned pointer stays
    // valid when the vector grows.
    sources.push_back(std::make_unique<CPlotDoc>());
    CPlotDoc* s = sources.back().get();
    s->SetPageSize(8500, 11000);
    s->SetTitle(title);
    CurrentDocScope current(s, nullptr);
    // A new document comes with a layer of its own; it is removed so that only the named ones are
    // pasted.
    s->m_layers.DeleteAllLayers();
    for (size_t i = 0; i < layers.size(); ++i) {
      // Passing true makes each added layer the active one, so the last name ends up active.
      PlotLayer* l = s->m_layers.AddLayer(layers[i].c_str(), true);
      // Squares are 200000 wide and 250000 apart. For three layers size / 2 is 1, giving left
      // edges of -350000, -100000 and 150000; a single layer gets -100000. The middle square thus
      // spans the origin.
      const double x = -100000 + 250000.0 * (static_cast<double>(i) - static_cast<double>(layers.size() / 2));
      mapview_test::AddFilledArea(l->GetDisplayList(), {{x, -100000}, {x + 200000, -100000}, {x + 200000, 100000}, {x, 100000}, {x, -100000}}, 3);
    }
    // Source and target then agree in their map frame flags, including the placed flag set in
    // SetUp.
    s->m_mapFrame.flags = target.m_mapFrame.flags;
    return s;
  }
  void RunDialog(std::function<void(CWnd*)> action)
  {
    AfxQueueModalAction([&](CWnd* w) { action(w); });
    view.SendMessage(WM_COMMAND, MAKEWPARAM(1323, 0), 0);
    AfxPumpMessages();
    // A remaining action means that the dialog did not open and nothing inside the action was
    // checked.
    EXPECT_EQ(AfxPendingModalActions(), 0u);
  }
  static CListBox* List(CWnd* w) { return static_cast<CListBox*>(w->GetDlgItem(101)); }
  // Returns the index of the first item with exactly this text, or -1 when there is none.
  static int Find(CWnd* w, const char* title)
  {
    for (int i = 0; i < List(w)->GetCount(); ++i) {
      CString text;
      List(w)->GetText(i, text);
      if (text == title)
        return i;
    }
    return -1;
  }
  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    // Goes from the bottom layer up, so pasted layers, which are put on top, come last.
    for (POSITION pos = target.m_layers.GetHeadPosition(); pos;)
      names.push_back(target.m_layers.GetNextLayer(pos)->GetName().c_str());
    return names;
  }
  COLORREF CentrePixel() { return mapview_test::PaintedPixel(view.m_hWnd, W / 2, H / 2); }
  std::string UndoText() { return mapview_test::UndoMenuText(target); }

  lxtest::RecordingUi messages;
  IMessageUi* oldMessages = nullptr;
  MergeProjectionHooks hooks;
  CPlotDoc target;
  CPlotView view;
  // Declared last and therefore destroyed first, but only after TearDown has taken the window
  // down.
  std::vector<std::unique_ptr<CPlotDoc>> sources;
};

TEST_F(PasteDocumentsDialogTest, OkPastesTheChosenDocumentsInOneUndoStep)
{
  MakeSource("roads", {"Roads"});
  // The empty title must show up as "Untitled". Lakes, the middle layer, is the one that covers
  // the window's centre.
  MakeSource("", {"Rivers", "Lakes", "Wells"});
  MakeSource("towns", {"Towns"});
  PlotLayer* before = target.GetActiveLayer();
  // Proves that the colour found after the paste comes from a pasted area.
  ASSERT_EQ(CentrePixel(), RGB(255, 255, 255));
  // The start values are the opposite of what is expected, so an action that never ran cannot
  // pass.
  struct Seen {
    int count = 0;
    bool untitled = false, titled = false, self = true, appendShown = false;
  } seen;
  RunDialog([&](CWnd* w) {
    seen.count = List(w)->GetCount();
    seen.untitled = Find(w, "Untitled") >= 0;
    seen.titled = Find(w, "roads") >= 0 && Find(w, "towns") >= 0;
    seen.self = Find(w, "target") >= 0;
    seen.appendShown = w->IsDlgButtonChecked(102) != 0;
    // Clearing the box changes the program-wide choice once OK is pressed, which is checked after
    // the dialog has closed.
    w->CheckDlgButton(102, 0);
    List(w)->SetSel(Find(w, "Untitled"), TRUE);
    List(w)->SetSel(Find(w, "towns"), TRUE);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  });
  EXPECT_EQ(seen.count, 3);
  EXPECT_TRUE(seen.untitled) << "a document without a title";
  EXPECT_TRUE(seen.titled);
  EXPECT_FALSE(seen.self) << "the target is not offered";
  EXPECT_TRUE(seen.appendShown) << "the program-wide choice starts checked";
  EXPECT_FALSE(PasteDocumentsAppend()) << "the choice is kept for the next time";
  // Layers are added in the order of the sources, each keeping its own layer order. Roads was not
  // selected and is missing.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Layer #1", "Rivers", "Lakes", "Wells", "Towns"}));
  EXPECT_EQ(target.GetActiveLayer()->GetName(), "Towns") << "the last source's active layer";
  EXPECT_TRUE(target.IsModified());
  EXPECT_NE(CentrePixel(), RGB(255, 255, 255)) << "the pasted area is in the map window";
  EXPECT_EQ(UndoText(), "&Undo Paste Document\tCtrl+Z");
  {
    CurrentDocScope current(&target, nullptr);
    ASSERT_TRUE(UndoLastTransaction());
  }
  EXPECT_EQ(Names(), (std::vector<std::string>{"Layer #1"}));
  // The same layer object has to be active again, not merely one with the same name.
  EXPECT_EQ(target.GetActiveLayer(), before);
  EXPECT_EQ(CentrePixel(), RGB(255, 255, 255));
  EXPECT_EQ(UndoText(), "Can't &Undo\tCtrl+Z");
  // The choice outlives this test, so it is set back to its starting value for the ones that
  // follow.
  PasteDocumentsAppend() = true;
}

TEST_F(PasteDocumentsDialogTest, ADoubleClickPastesAndCloses)
{
  MakeSource("roads", {"Roads"});
  RunDialog([&](CWnd* w) {
    List(w)->SetSel(0, TRUE);
    // The list's notification is sent directly, with no mouse input. It must do the work of OK by
    // itself, as the action presses no button.
    w->SendMessage(WM_COMMAND, MAKEWPARAM(101, LBN_DBLCLK), 0);
    EXPECT_FALSE(w->IsWindowVisible()) << "closed by the double click";
  });
  EXPECT_EQ(Names(), (std::vector<std::string>{"Layer #1", "Roads"}));
}

TEST_F(PasteDocumentsDialogTest, AnEmptyListKeepsTheDialogOpenAndAnEmptySourceAddsNothing)
{
  struct Seen {
    bool openAfterOk = false;
  } seen;
  RunDialog([&](CWnd* w) {
    // No source exists yet, and the target is not offered, so the list is empty and OK has nothing
    // to paste.
    w->SendMessage(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
    seen.openAfterOk = w->IsWindowVisible() != 0;
    // The dialog is still open at this point and needs Cancel for RunDialog to return.
    w->SendMessage(WM_COMMAND, MAKEWPARAM(2, BN_CLICKED), 0);
  });
  EXPECT_TRUE(seen.openAfterOk) << "an empty list keeps the dialog open";
  EXPECT_EQ(UndoText(), "Can't &Undo\tCtrl+Z");
  // A chosen document without objects pastes nothing.
  sources.push_back(std::make_unique<CPlotDoc>());
  // Constructing the document is enough for the dialog to list it. It keeps its initial layer,
  // which holds no objects.
  sources.back()->SetTitle("empty");
  RunDialog([&](CWnd* w) {
    List(w)->SetSel(0, TRUE);
    w->SendMessage(WM_COMMAND, MAKEWPARAM(1, BN_CLICKED), 0);
  });
  // The source's empty layer is not copied either, and the target still holds just its triangle.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Layer #1"}));
  EXPECT_EQ(target.GetActiveLayer()->GetDisplayList()->GetCount(), 1);
}

}  // namespace
