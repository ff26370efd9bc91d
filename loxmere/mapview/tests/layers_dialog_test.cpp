// The "Layers" dialog (534) off screen, opened by command 1099 in a map
// window over a document of three layers: its rows and columns, the cell
// edits and their refusals, moving, new and deleted rows, Apply in one undo
// step, and the map window's picture after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/Wnd.h"
#include "base/Undo.h"
#include "core/Globals.h"
#include "core/ProgramContext.h"
#include "resources/dialogs/ProgramDialogs.h"
#include "document/DocumentUi.h"
#include "document/LayerList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/DocumentDialogCommands.h"
#include "mapview/LayersDlg.h"
#include "mapview/PlotView.h"
#include "mapview/tests/DrawingSupport.h"
#include "mapview/tests/TestSupport.h"
#include "objects/DisplayList.h"
#include "screenshot/Picture.h"
#include "screenshot/WindowShot.h"
#include "testsupport/MessageFixture.h"
#include "vazudur2/WindowDC.h"
#include "win/messages.h"

namespace {
// The initializer makes this call while the program starts, before a test constructs its document
// or view. The constant itself is not read again.
const bool kRegistry = mapview_test::UsePrivateRegistry();
// Client size of the map window. The probe pixel is its middle, (100, 80).
constexpr int W = 200, H = 160;

class StopMessages : public CDocumentUi {
 public:
  // Texts are kept in the order they arrive, so back() is the newest one.
  void StopMessage(const char* text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// SetUp installs the two recorders by address and TearDown puts the old ones back, which happens
// before the members are destroyed. Both recorders therefore outlive their use. The document and
// window are built anew for each test, so a test may change them freely.
class LayersDialogTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    AfxEnsureWindowSystem();
    ASSERT_TRUE(RegisterProgramDialogs());
    InstallDocumentDialogCommands();
    // The setter returns the recorder that was in place; TearDown needs it to restore the state
    // for later tests.
    oldMessages = SetMessageUi(&messages);
    oldUi = SetDocumentUi(&stops);
    doc.SetPageSize(8500, 11000);
    doc.AddView(&view);
    view.m_showFlags = 0;
    // The document stays current until SetUp returns, which covers the drawing and the layer
    // additions below.
    CurrentDocScope current(&doc, nullptr);
    bottom = doc.GetActiveLayer();  // "Layer #1"
    // The ring repeats its first point to close. The triangle ends at x = -300000, well left of
    // the origin, so it never covers the probe pixel.
    mapview_test::AddFilledArea(bottom->GetDisplayList(), {{-500000, -400000}, {-300000, -400000}, {-300000, -200000}, {-500000, -400000}}, 1);
    middle = doc.m_layers.AddLayer("Roads", false);
    {
      // Roads is the active layer only inside this block. Afterwards "Layer #1" is active again,
      // which the tests rely on when they expect bottom after an undo.
      ActiveLayerScope on(&doc.m_layers, middle);
      // The square spans 100000 units to each side of the origin. With 1000000 units over 160
      // pixels that is about 16 pixels each way, so it covers the window's centre with room to
      // spare.
      mapview_test::AddFilledArea(middle->GetDisplayList(), {{-100000, -100000}, {100000, -100000}, {100000, 100000}, {-100000, 100000}, {-100000, -100000}}, 3);
    }
    top = doc.m_layers.AddLayer("Top", false);
    ASSERT_TRUE(view.Create(nullptr, "map", WS_OVERLAPPEDWINDOW, CRect(0, 0, W, H), nullptr, 0));
    view.OnSize(0, W, H);
    // The rectangle is symmetric about the origin, which puts the origin at the window's centre.
    view.ZoomToRect(-600000, -500000, 600000, 500000, false, false, nullptr, nullptr);
    // Building the layers must not count as an undo step, because the tests read "Can't Undo" as
    // proof that the dialog recorded nothing.
    ClearDocumentUndo(&doc);
  }
  void TearDown() override
  {
    // An action left over from a dialog that did not open would otherwise run in the next test's
    // dialog, with references to locals that are gone.
    AfxClearModalActions();
    view.DestroyWindow();
    doc.RemoveView(&view);
    SetDocumentUi(oldUi);
    SetMessageUi(oldMessages);
  }

  // Command 1099 in the map window, the dialog driven by the action.
  void RunDialog(std::function<void(CLayersDlg&, CWnd*)> action)
  {
    // Capturing action by reference works because SendMessage returns only after the command has
    // been handled, while action is still in scope. The cast relies on 1099 opening a CLayersDlg;
    // nothing checks the type.
    AfxQueueModalAction([&](CWnd* w) { action(*static_cast<CLayersDlg*>(w), w); });
    view.SendMessage(WM_COMMAND, MAKEWPARAM(1099, 0), 0);
    AfxPumpMessages();
    // A count above zero means no dialog took the action, so the expectations inside it were not
    // run.
    EXPECT_EQ(AfxPendingModalActions(), 0u);
  }
  // The command goes straight to the dialog and not through the button, so a disabled button would
  // not stop it. Ids used here: 1 OK, 2 Cancel, 103 to front, 105 delete, 106 new, 112 All
  // Invisible, 12321 Apply.
  static void Click(CWnd* dlg, int id)
  {
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
    AfxPumpMessages();
  }
  static CListCtrl* List(CWnd* dlg) { return static_cast<CListCtrl*>(dlg->GetDlgItem(100)); }
  // A double click in the middle of a cell of the list.
  static void DoubleClick(CWnd* dlg, int row, int column)
  {
    CListCtrl* list = List(dlg);
    RECT rc{};
    // A failed assertion leaves this helper only; the calling test goes on.
    ASSERT_TRUE(list->GetItemRect(row, &rc, LVIR_BOUNDS));
    // The cell's left edge is the row's left edge plus the widths of the columns before it. For
    // column 2 the click lands at left + w0 + w1 + w2 / 2.
    int left = rc.left;
    for (int c = 0; c < column; ++c)
      left += list->GetColumnWidth(c);
    const int x = left + list->GetColumnWidth(column) / 2, y = (rc.top + rc.bottom) / 2;
    // A real double click starts with a plain press and release, and these mark the row. Tests use
    // that to move the marker as well as to toggle a cell.
    list->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    list->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    list->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    AfxPumpMessages();
  }
  static std::string Cell(CWnd* dlg, int row, int column)
  {
    // The std::string copies the characters before the temporary returned by GetItemText is
    // destroyed.
    return static_cast<const char*>(List(dlg)->GetItemText(row, column));
  }
  // The layers' names from the top layer down.
  std::vector<std::string> Order() const
  {
    std::vector<std::string> names;
    // The list holds the bottom layer at its head, so the walk starts at the tail. The fixture's
    // layers come out as Top, Roads, Layer #1.
    for (POSITION pos = doc.m_layers.GetTailPosition(); pos;)
      names.push_back(doc.m_layers.GetPrevLayer(pos)->GetName().c_str());
    return names;
  }
  // Returns the newest message and drops all recorded ones, so a second call gives an empty
  // string. Empty also stands for "no message was shown".
  std::string LastMessage()
  {
    std::string m = messages.dialogs.empty() ? std::string() : messages.dialogs.back().text;
    messages.dialogs.clear();
    return m;
  }
  // White here means that no filled area covers the middle of the window.
  COLORREF CentrePixel() { return mapview_test::PaintedPixel(view.m_hWnd, W / 2, H / 2); }
  std::string UndoText() { return mapview_test::UndoMenuText(doc); }
  bool Undo()
  {
    // The menu text is checked before the undo, since the undo itself changes it. A mismatch is
    // reported but the undo still runs.
    EXPECT_EQ(UndoText(), "&Undo Change layers\tCtrl+Z");
    CurrentDocScope current(&doc, nullptr);
    return UndoLastTransaction();
  }

  lxtest::RecordingUi messages;
  IMessageUi* oldMessages = nullptr;
  StopMessages stops;
  CDocumentUi* oldUi = nullptr;
  CPlotDoc doc;
  CPlotView view;
  // The document owns these layers; the fixture only points at them.
  PlotLayer* bottom = nullptr;
  PlotLayer* middle = nullptr;
  PlotLayer* top = nullptr;
};

TEST_F(LayersDialogTest, RowsShowTheLayersTopFirstInFiveColumnsWithTheMarker)
{
  doc.m_layers.SetActiveLayer(middle);
  // The flag is set on the layer directly, before the dialog opens, so row 1 must show what it
  // read from the document.
  middle->m_flags |= PLF_LOCKED;
  // Start values differ from the expected ones, for example frontEnabled is true where false is
  // expected. A dialog that never opened therefore fails the checks.
  struct Seen {
    int columns = 0, rows = 0, marked = -1, markerImage = -1, otherImage = -1, markerInk = 0, otherInk = 0;
    std::vector<std::string> headers, row1;
    bool deleteEnabled = false, frontEnabled = true, backEnabled = false;
  } seen;
  RunDialog([&](CLayersDlg&, CWnd* w) {
    CListCtrl* list = List(w);
    seen.columns = list->GetColumnCount();
    for (int c = 0; c < seen.columns; ++c) {
      LVCOLUMN column{};
      char text[32] = "";
      column.mask = LVCF_TEXT;
      column.pszText = text;
      column.cchTextMax = sizeof text;
      list->GetColumn(c, &column);
      seen.headers.push_back(text);
    }
    seen.rows = list->GetItemCount();
    // Row 1 is Roads, because row 0 is the topmost layer.
    for (int c = 0; c < 5; ++c)
      seen.row1.push_back(Cell(w, 1, c));
    seen.marked = static_cast<int>(list->GetItemData(0));
    seen.markerImage = list->GetItemImage(0);
    seen.otherImage = list->GetItemImage(1);
    // the marker's dark pixels before the text of the marked row only
    CPicture shot;
    // A failed grab leaves both counts at zero, and the check for more than 10 dark pixels then
    // fails.
    if (GrabWindowPicture(list, shot))
      for (int row = 0; row < 2; ++row) {
        RECT rc{};
        list->GetItemRect(row, &rc, LVIR_BOUNDS);
        // The row's rectangle is clamped to the picture, as a row may reach past the grabbed area.
        for (int y = std::max(0, static_cast<int>(rc.top)); y < std::min(shot.height, static_cast<int>(rc.bottom)); ++y)
          for (int x = 0; x < 14 && x < shot.width; ++x) {
            // A pixel counts as dark when each of its three channels is below 80: 0x202020 adds
            // one, 0x808080 adds nothing. Coloured or grey pixels are thus left out.
            const uint32_t c = shot.At(x, y);
            (row == 0 ? seen.markerInk : seen.otherInk) += (c >> 16 & 0xFF) < 80 && (c >> 8 & 0xFF) < 80 && (c & 0xFF) < 80;
          }
      }
    seen.deleteEnabled = w->GetDlgItem(105)->IsWindowEnabled();
    seen.frontEnabled = w->GetDlgItem(103)->IsWindowEnabled();
    seen.backEnabled = w->GetDlgItem(104)->IsWindowEnabled();
    SaveWindowShot(w, "layers_dialog_534.png");
    // The action has to close the dialog itself, or the command sent by RunDialog would not
    // return.
    Click(w, 2);
  });
  EXPECT_EQ(seen.columns, 5);
  EXPECT_EQ(seen.headers, (std::vector<std::string>{"Layer Name", "Visible", "Locked", "Active", "Graticule"}));
  EXPECT_EQ(seen.rows, 3);
  EXPECT_EQ(seen.row1, (std::vector<std::string>{"Roads", "Yes", "Yes", "Yes", "No"}));
  EXPECT_EQ(seen.marked, 1) << "row 0 is the marked row";
  EXPECT_EQ(seen.markerImage, 1);
  EXPECT_EQ(seen.otherImage, 0);
  EXPECT_GT(seen.markerInk, 10) << "the marker is drawn on the marked row";
  EXPECT_EQ(seen.otherInk, 0);
  EXPECT_TRUE(seen.deleteEnabled);
  EXPECT_FALSE(seen.frontEnabled) << "row 0 cannot move to the front";
  EXPECT_TRUE(seen.backEnabled);
  EXPECT_EQ(UndoText(), "Can't &Undo\tCtrl+Z") << "Cancel without a change keeps no undo step";
}

TEST_F(LayersDialogTest, ApplyWritesOrderNamesFlagsAndActiveInOneUndoStep)
{
  // Without this precondition the white pixel expected later would prove nothing about hiding
  // Roads.
  ASSERT_NE(CentrePixel(), RGB(255, 255, 255)) << "the Roads area fills the window's centre";
  RunDialog([&](CLayersDlg& dlg, CWnd* w) {
    DoubleClick(w, 1, CLayersDlg::COL_VISIBLE);  // Roads hidden
    DoubleClick(w, 2, CLayersDlg::COL_LOCKED);   // Layer #1 locked
    DoubleClick(w, 0, CLayersDlg::COL_ACTIVE);
    // Together with the first toggle the lock goes on, off, on, so it ends locked. The clicks also
    // bring the marker back to row 2, which the double click on row 0 had taken away.
    DoubleClick(w, 2, CLayersDlg::COL_LOCKED);
    DoubleClick(w, 2, CLayersDlg::COL_LOCKED);
    dlg.RenameRow(0, "Labels");
    List(w)->SetItemText(0, 0, "Labels");
    // The rows go from Labels, Roads, Layer #1 to Layer #1, Labels, Roads: the marked row jumps
    // over both others, not just one.
    Click(w, 103);  // Layer #1 (marked by the clicks) to the front
    Click(w, 1);
  });
  EXPECT_EQ(Order(), (std::vector<std::string>{"Layer #1", "Labels", "Roads"}));
  EXPECT_FALSE(middle->IsVisible());
  EXPECT_TRUE(bottom->IsLocked());
  // Top was made active in row 0 and now sits in row 1. The active state follows the layer and not
  // the row number.
  EXPECT_EQ(doc.GetActiveLayer(), top);
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(CentrePixel(), RGB(255, 255, 255)) << "the hidden layer is gone from the map window";

  // A single undo has to reverse the order, name, visibility, lock and active layer together, and
  // the picture has to follow.
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Order(), (std::vector<std::string>{"Top", "Roads", "Layer #1"}));
  EXPECT_TRUE(middle->IsVisible());
  EXPECT_FALSE(bottom->IsLocked());
  EXPECT_EQ(top->GetName(), "Top");
  EXPECT_EQ(doc.GetActiveLayer(), bottom);
  EXPECT_NE(CentrePixel(), RGB(255, 255, 255));
  EXPECT_EQ(UndoText(), "Can't &Undo\tCtrl+Z") << "one step";
}

TEST_F(LayersDialogTest, RefusedEditsChangeNothing)
{
  // Only the graticule case needs the prism type. The others run with it too and do not depend on
  // it.
  middle->m_mapType = MAP_PRISM;
  // The two texts come through different recorders: stop through the document's StopMessage,
  // message through the message boxes. An empty string means that nothing may arrive there.
  struct Case {
    const char* what;
    std::function<void(CLayersDlg&, CWnd*)> edit;
    std::string stop, message;
  };
  const std::vector<Case> cases = {
      {"the last visible row cannot be hidden",
       [](CLayersDlg&, CWnd* w) {
         // The first two rows are hidden without complaint; the third is the last visible one, so
         // its cell stays "Yes". Cancel then discards the two accepted edits as well.
         DoubleClick(w, 0, CLayersDlg::COL_VISIBLE);
         DoubleClick(w, 1, CLayersDlg::COL_VISIBLE);
         DoubleClick(w, 2, CLayersDlg::COL_VISIBLE);
         EXPECT_EQ(Cell(w, 2, CLayersDlg::COL_VISIBLE), "Yes");
         Click(w, 2);
       },
       "At least one layer must be visible.", ""},
      {"no graticule on a prism map",
       [](CLayersDlg&, CWnd* w) {
         DoubleClick(w, 1, CLayersDlg::COL_GRATICULE);
         EXPECT_EQ(Cell(w, 1, CLayersDlg::COL_GRATICULE), "No");
         Click(w, 2);
       },
       "", "Graticules are not supported on prism map"},
      {"All Invisible is taken, Apply refuses it",
       [](CLayersDlg&, CWnd* w) {
         // Hiding all rows at once is allowed inside the dialog. The refusal comes only with
         // Apply, and the dialog is then closed by Cancel.
         Click(w, 112);
         EXPECT_EQ(Cell(w, 0, CLayersDlg::COL_VISIBLE), "No");
         Click(w, 12321);
         Click(w, 2);
       },
       "", "At least 1 layer must be visible"},
      {"a renamed row and Cancel",
       [](CLayersDlg& dlg, CWnd* w) {
         // The new name lives only in the dialog's row, so Cancel loses it and the layer is still
         // called "Top".
         dlg.RenameRow(0, "Other");
         Click(w, 2);
       },
       "", ""},
  };
  // The cases share one document. The checks at the end of each round also guarantee the starting
  // state of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both recorders are emptied so that a text from the previous case cannot satisfy this one.
    stops.texts.clear();
    messages.dialogs.clear();
    RunDialog(c.edit);
    EXPECT_EQ(stops.texts.empty() ? "" : stops.texts.back(), c.stop);
    EXPECT_EQ(LastMessage(), c.message);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Top", "Roads", "Layer #1"}));
    EXPECT_TRUE(top->IsVisible() && middle->IsVisible() && bottom->IsVisible());
    EXPECT_FALSE(middle->IsGraticuleLayer());
    EXPECT_EQ(UndoText(), "Can't &Undo\tCtrl+Z");
  }
}

TEST_F(LayersDialogTest, ANewRowAboveTheMarkedRowBecomesTheActiveLayerAboveIt)
{
  std::vector<std::string> cells;
  RunDialog([&](CLayersDlg&, CWnd* w) {
    // Toggling the lock twice restores its value, while the clicks leave the marker on row 1.
    DoubleClick(w, 1, CLayersDlg::COL_LOCKED);
    DoubleClick(w, 1, CLayersDlg::COL_LOCKED);  // Roads marked, unchanged
    // The new row is put in at the marked row's place, index 1, and Roads moves down to index 2.
    Click(w, 106);
    for (int c = 0; c < 5; ++c)
      cells.push_back(Cell(w, 1, c));
    EXPECT_EQ(Cell(w, 0, CLayersDlg::COL_ACTIVE), "No");
    EXPECT_EQ(List(w)->GetItemData(1), 1u) << "the new row is the marked row";
    Click(w, 1);
  });
  EXPECT_EQ(cells, (std::vector<std::string>{"Layer #2", "Yes", "No", "Yes", "No"}));
  EXPECT_EQ(Order(), (std::vector<std::string>{"Top", "Layer #2", "Roads", "Layer #1"}));
  EXPECT_EQ(doc.GetActiveLayer()->GetName(), "Layer #2");
  EXPECT_TRUE(doc.GetActiveLayer()->IsVisible());
  // The undo removes the new layer and also hands the active state back to bottom, which was
  // active before the dialog.
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Order(), (std::vector<std::string>{"Top", "Roads", "Layer #1"}));
  EXPECT_EQ(doc.GetActiveLayer(), bottom);
}

TEST_F(LayersDialogTest, DeleteThenCancelKeepsTheDeletionAndOneUndoBringsTheLayerBack)
{
  messages.answer = 1;  // OK to the question about the layer's objects
  RunDialog([&](CLayersDlg& dlg, CWnd* w) {
    DoubleClick(w, 1, CLayersDlg::COL_LOCKED);
    DoubleClick(w, 1, CLayersDlg::COL_LOCKED);
    // Roads holds one area, so the question about lost objects is asked; the recorder answers it
    // with OK.
    Click(w, 105);
    EXPECT_EQ(dlg.Rows().size(), 2u);
    EXPECT_EQ(List(w)->GetItemCount(), 2);
    // Cancel drops pending row edits but not a deletion: the layer is already gone from the
    // document, and one undo step remains for it.
    Click(w, 2);
  });
  EXPECT_EQ(LastMessage(),
            "The layer to be deleted contains objects.  They will be lost when you delete the layer.");
  EXPECT_EQ(Order(), (std::vector<std::string>{"Top", "Layer #1"}));
  EXPECT_EQ(CentrePixel(), RGB(255, 255, 255));
  ASSERT_TRUE(Undo());
  EXPECT_EQ(Order(), (std::vector<std::string>{"Top", "Roads", "Layer #1"}));
  // The old pointer is read again here, so the undo has to bring back the same layer object with
  // its area.
  EXPECT_EQ(middle->GetDisplayList()->GetCount(), 1);
  EXPECT_NE(CentrePixel(), RGB(255, 255, 255));
  EXPECT_EQ(UndoText(), "Can't &Undo\tCtrl+Z");
}

TEST_F(LayersDialogTest, DeletingRowsMovesTheActiveRowAndTheGraticule)
{
  {
    CurrentDocScope current(&doc, nullptr);
    bottom->SetGraticuleLayer(true);
  }
  doc.m_layers.SetActiveLayer(bottom);
  // A prism map cannot carry a graticule, so Top is ruled out as its new holder and only Roads is
  // left.
  top->m_mapType = MAP_PRISM;
  messages.answer = 1;
  struct Seen {
    int activeAfterLast = -1, graticuleRow = -1;
  } seen;
  RunDialog([&](CLayersDlg& dlg, CWnd* w) {
    // the active last row deleted: the new last row is active
    DoubleClick(w, 2, CLayersDlg::COL_LOCKED);
    DoubleClick(w, 2, CLayersDlg::COL_LOCKED);
    DoubleClick(w, 0, CLayersDlg::COL_LOCKED);
    DoubleClick(w, 0, CLayersDlg::COL_LOCKED);
    // The active state leaves row 2 before that row is deleted, so the deletion must not move it
    // and ActiveRow() stays 0.
    DoubleClick(w, 0, CLayersDlg::COL_ACTIVE);  // the prism row active
    // The marker was on row 0 after the last double click. Toggling twice moves it to row 2 and
    // leaves the lock as it was.
    DoubleClick(w, 2, CLayersDlg::COL_LOCKED);
    DoubleClick(w, 2, CLayersDlg::COL_LOCKED);
    Click(w, 105);  // Layer #1, which had the graticule
    seen.activeAfterLast = dlg.ActiveRow();
    // Later matches overwrite earlier ones, so the result is the lowest row with the flag, or -1
    // when there is none.
    for (int i = 0; i < static_cast<int>(dlg.Rows().size()); ++i)
      if (dlg.Rows()[static_cast<size_t>(i)].flags & CLayersDlg::ROW_GRATICULE)
        seen.graticuleRow = i;
    Click(w, 1);
  });
  EXPECT_EQ(seen.activeAfterLast, 0) << "the active row was not the deleted one";
  EXPECT_EQ(seen.graticuleRow, 1) << "the lowest row that is no prism map";
  EXPECT_EQ(Order(), (std::vector<std::string>{"Top", "Roads"}));
  EXPECT_TRUE(middle->IsGraticuleLayer());
  EXPECT_EQ(doc.GetActiveLayer(), top);
}

TEST_F(LayersDialogTest, DeletingTheActiveLastRowMakesTheNewLastRowActive)
{
  // The deleted row is the active one this time, so the dialog has to choose a successor.
  doc.m_layers.SetActiveLayer(bottom);
  messages.answer = 1;
  int active = -1;
  RunDialog([&](CLayersDlg& dlg, CWnd* w) {
    DoubleClick(w, 2, CLayersDlg::COL_LOCKED);
    DoubleClick(w, 2, CLayersDlg::COL_LOCKED);
    Click(w, 105);
    // Index 2 no longer exists once two rows are left, so the active row becomes 1, which is
    // Roads.
    active = dlg.ActiveRow();
    EXPECT_EQ(Cell(w, 1, CLayersDlg::COL_ACTIVE), "Yes");
    Click(w, 1);
  });
  EXPECT_EQ(active, 1);
  EXPECT_EQ(doc.GetActiveLayer(), middle);
}

}  // namespace
