// The in-place cell editor of the program's report lists, driven with real
// keys in the "Layers" dialog of the program as it starts: a double click
// on a layer's name opens the editor over the cell; the
// keys typed there edit the text (Enter, Esc, Delete and the Ctrl and Shift
// keys never reach the dialog or the main frame); the box grows with a text
// wider than the cell; scrolling the list commits the text first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/WinApp.h"
#include "app/SplashWindow.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/LayersDlg.h"
#include "panes/LayerManagerBar.h"
#include "program_fixture.h"
#include "shell/EditListCtrl.h"
#include "testmain/TestInput.h"

namespace {

class CellEditorRoad : public lxtest::ProgramFixture {
 protected:
  // The list's open editor (its control 100), or null.
  static CCellEdit* Editor(CWnd* list)
  {
    for (int i = 0; CWnd* c = list->GetChild(i); ++i)
      if (c->GetDlgCtrlID() == 100)
        return dynamic_cast<CCellEdit*>(c);
    return nullptr;
  }
  // Double-clicks the name cell of a row and returns the editor it opens.
  static CCellEdit* OpenName(CEditListCtrl* list, int row)
  {
    RECT rc;
    if (!list->GetItemRect(row, &rc, LVIR_BOUNDS))
      return nullptr;
    lxtest::DoubleClick(list, POINT{rc.left + 6, (rc.top + rc.bottom) / 2});
    AfxPumpMessages();
    return Editor(list);
  }
  static std::string Text(CWnd* w)
  {
    CString s;
    w->GetWindowText(s);
    return s.GetString();
  }
  static void Type(CWnd* w, const char* keys)
  {
    for (const char* k = keys; *k; ++k)
      lxtest::Key(w, static_cast<unsigned>(*k));
    AfxPumpMessages();
  }
  std::vector<std::string> Names() const
  {
    std::vector<std::string> names;
    for (POSITION pos = doc->m_layers.GetHeadPosition(); pos;)
      names.push_back(doc->m_layers.GetNextLayer(pos)->GetName().c_str());
    return names;
  }
};

TEST_F(CellEditorRoad, KeysTypedInTheEditorEditTheCellAndNeverReachTheDialog)
{
  CSplashWnd::HideSplash();        // a first input while it shows only hides it
  CMessageLoopInput loop(&g_app);  // keys reach the program as in its message loop
  ASSERT_NE(doc, nullptr);
  frame->SendMessage(WM_COMMAND, ID_LAYER_NEW, 0);
  AfxPumpMessages();
  ASSERT_EQ(doc->m_layers.GetCount(), 2);
  const std::string undoBefore = UndoMenuText();
  bool checked = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* dialog = dynamic_cast<CLayersDlg*>(d);
    ASSERT_NE(dialog, nullptr);
    auto* list = static_cast<CEditListCtrl*>(dialog->GetDlgItem(100));
    ASSERT_NE(list, nullptr);
    const int rows = list->GetItemCount();
    ASSERT_EQ(rows, 2);
    const std::string first = list->GetItemText(0, 0).GetString();

    CCellEdit* edit = OpenName(list, 0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Text(edit), first);
    // the text is selected: typing replaces it
    Type(edit, "ROADS");
    EXPECT_EQ(Text(edit), "roads");
    // Delete takes the character after the caret, not the layer
    lxtest::Key(edit, VK_LEFT);
    lxtest::Key(edit, VK_DELETE);
    AfxPumpMessages();
    EXPECT_EQ(Text(edit), "road");
    EXPECT_EQ(list->GetItemCount(), rows);
    // Ctrl and Shift keys are the box's: select all, cut, paste back twice
    lxtest::Key(edit, 'A', lxtest::kControl);
    lxtest::Key(edit, 'X', lxtest::kControl);
    AfxPumpMessages();
    EXPECT_EQ(Text(edit), "");
    lxtest::Key(edit, 'V', lxtest::kControl);
    lxtest::Key(edit, 'V', lxtest::kControl);
    lxtest::Key(edit, VK_HOME, lxtest::kShift);
    lxtest::Key(edit, VK_END);
    AfxPumpMessages();
    EXPECT_EQ(Text(edit), "roadroad");
    // Enter ends the edit with the text; the dialog stays open
    lxtest::Key(edit, VK_RETURN);
    AfxPumpMessages();
    EXPECT_EQ(Editor(list), nullptr);
    EXPECT_TRUE(dialog->GetSafeHwnd() && dialog->IsWindowVisible());
    EXPECT_EQ(list->GetItemText(0, 0), "roadroad");

    // Esc ends it leaving the cell; the dialog stays open
    edit = OpenName(list, 0);
    ASSERT_NE(edit, nullptr);
    Type(edit, "Z");
    lxtest::Key(edit, VK_ESCAPE);
    AfxPumpMessages();
    EXPECT_EQ(Editor(list), nullptr);
    EXPECT_TRUE(dialog->GetSafeHwnd() && dialog->IsWindowVisible());
    EXPECT_EQ(list->GetItemText(0, 0), "roadroad");
    checked = true;
    dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, 1099, 0);
  AfxPumpMessages();
  EXPECT_EQ(AfxPendingModalActions(), 0u) << "the dialog did not open";
  AfxClearModalActions();
  EXPECT_TRUE(checked);
  EXPECT_EQ(doc->m_layers.GetCount(), 2);  // nothing was undone or deleted by the keys
  EXPECT_EQ(Names().back(), "roadroad");
}

TEST_F(CellEditorRoad, TheBoxGrowsWithItsTextAndScrollingCommitsIt)
{
  CSplashWnd::HideSplash();
  CMessageLoopInput loop(&g_app);
  ASSERT_NE(doc, nullptr);
  for (int i = 0; i < 24; ++i)  // more rows than the list shows
    frame->SendMessage(WM_COMMAND, ID_LAYER_NEW, 0);
  AfxPumpMessages();
  bool checked = false;
  AfxQueueModalAction([&](CWnd* d) {
    auto* list = static_cast<CEditListCtrl*>(d->GetDlgItem(100));
    ASSERT_NE(list, nullptr);
    CCellEdit* edit = OpenName(list, 0);
    ASSERT_NE(edit, nullptr);
    RECT before, client;
    edit->GetWindowRect(&before);
    list->GetClientRect(&client);
    Type(edit, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ");
    RECT after;
    edit->GetWindowRect(&after);
    EXPECT_GT(after.right - after.left, before.right - before.left);
    EXPECT_LE(after.right - after.left, client.right - client.left);
    EXPECT_EQ(after.left, before.left);
    // the box never grows past the list
    Type(edit, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ");
    edit->GetWindowRect(&after);
    RECT listRect;
    list->GetWindowRect(&listRect);
    EXPECT_LE(after.right, listRect.left + client.right + 1);
    const std::string typed = Text(edit);
    // a click on the arrow of the list's scroll bar ends the edit with its
    // text first
    ASSERT_LT(list->GetCountPerPage(), list->GetItemCount());
    ASSERT_TRUE(lxtest::ClickScrollArrow(list, true, true));
    AfxPumpMessages();
    EXPECT_GT(list->GetTopIndex(), 0);
    EXPECT_EQ(Editor(list), nullptr);
    EXPECT_EQ(list->GetItemText(0, 0).GetString(), typed);
    checked = true;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  frame->SendMessage(WM_COMMAND, 1099, 0);
  AfxPumpMessages();
  AfxClearModalActions();
  EXPECT_TRUE(checked);
}

}  // namespace
