// Find Object (wildcards, case, whole text, Find Next wrapping, Find All),
// the recent search texts kept across a restart, regions from the selection
// and by PID with one undo step, and the map-type names of the wizard.
#include <gtest/gtest.h>

#include <string>

#include "afx/Controls.h"
#include "afx/Dialog.h"
#include "afx/WinApp.h"
#include "app/MainFrame.h"
#include "app/ProgramMenus.h"
#include "export/ExportCommands.h"
#include "mapview/PlotView.h"
#include "shell/MapApp.h"
#include "base/Undo.h"
#include "core/Messages.h"
#include "document/PlotLayer.h"
#include "document/tests/doc_test_support.h"
#include "export/FindObject.h"
#include "export/Regions.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "resources/dialogs/ProgramDialogs.h"

namespace {

// The program's main frame, made the main window while it lives.
class MainFrameScope {
 public:
  MainFrameScope()
  {
    RegisterProgramMenus();
    loaded = frame.LoadFrame(100, 0x00CF8000) != FALSE;
    AfxPumpMessages();
    oldMain = g_app.m_pMainWnd;
    g_app.m_pMainWnd = &frame;
  }
  ~MainFrameScope()
  {
    g_app.m_pMainWnd = oldMain;
    frame.DestroyWindow();
  }
  MainFrameScope(const MainFrameScope&) = delete;
  MainFrameScope& operator=(const MainFrameScope&) = delete;
  CMainFrame frame;
  bool loaded = false;

 private:
  CWnd* oldMain = nullptr;
};

class FindAndRegions : public lxtest::DocFixture {
 protected:
  void SetUp() override
  {
    DocFixture::SetUp();
    ASSERT_TRUE(RegisterProgramDialogs());
    list = doc->GetActiveLayer()->GetDisplayList();
    a = AddSquare(list, 0, 0, 100);
    b = AddSquare(list, 200, 0, 100);
    c = AddSquare(list, 400, 0, 100);
    AddLabel(list, a, DOK_PID, "abc");
    AddLabel(list, b, DOK_PID, "xxabcyy");
    AddLabel(list, c, DOK_PID, "ABC");
    c->Attrib1 = "needle";
  }
  std::vector<DisplayObject*> Selected()
  {
    std::vector<DisplayObject*> out;
    for (POSITION pos = list->GetHeadPosition(); pos;) {
      DisplayObject* o = list->GetNextObject(pos);
      if (o->IsSelected())
        out.push_back(o);
    }
    return out;
  }
  int Regions()
  {
    int n = 0;
    for (POSITION pos = list->GetHeadPosition(); pos;)
      if (list->GetNextObject(pos)->m_flags & DOF_REGION)
        ++n;
    return n;
  }
  CDisplayList* list = nullptr;
  DL_Area *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(FindAndRegions, WildcardsCaseAndWholeText)
{
  struct Case {
    const char* pattern;
    int flags;
    DL_Area* object;
    bool match;
  };
  for (const Case& k : {Case{"a*c", FIND_WHOLE, a, true}, Case{"a*c", 0, a, true}, Case{"a*c", FIND_WHOLE, b, false},
                        Case{"a*c", 0, b, true}, Case{"ABC", 0, a, true}, Case{"ABC", FIND_CASE, a, false},
                        Case{"a?c", FIND_WHOLE, a, true}, Case{"needle", 0, c, true}}) {
    EXPECT_EQ(MatchObjectText(k.object, k.pattern, k.flags, kAllFindFields, kAllFindKinds), k.match) << k.pattern;
  }
  // the field and kind masks
  EXPECT_FALSE(MatchObjectText(c, "needle", 0, FIND_PID, kAllFindKinds));
  EXPECT_FALSE(MatchObjectText(a, "abc", 0, kAllFindFields, kAllFindKinds & ~1));
}

TEST_F(FindAndRegions, FindNextWrapsAndFindAllSelectsEveryMatch)
{
  EXPECT_EQ(FindObjects(doc.get(), "abc", FIND_WHOLE, kAllFindFields, kAllFindKinds), a);
  EXPECT_EQ(FindObjects(doc.get(), "abc", FIND_WHOLE, kAllFindFields, kAllFindKinds), c);  // case ignored
  EXPECT_EQ(FindObjects(doc.get(), "abc", FIND_WHOLE, kAllFindFields, kAllFindKinds), a);  // wrapped
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{a}));
  FindObjects(doc.get(), "abc", FIND_ALL, kAllFindFields, kAllFindKinds);
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{a, b, c}));
  // Find All without a match clears the selection
  EXPECT_EQ(FindObjects(doc.get(), "zzz", FIND_ALL, kAllFindFields, kAllFindKinds), nullptr);
  EXPECT_TRUE(Selected().empty());
}

TEST_F(FindAndRegions, TheCommandAsksAndSaysWhenNothingMatches)
{
  g_nonInteractive = 0;
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(101, "zzz");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(104, 0), 0);  // Find All
  });
  ui.dialogs.clear();
  EXPECT_FALSE(FindObjectCommand(doc.get(), "", false));
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].text, "No matching object found on this layer");
  // Find Next with a complete search asks nothing
  EXPECT_TRUE(FindObjectCommand(doc.get(), "*yy", true));
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{b}));
  // an empty list of kinds is refused in the dialog, which stays open
  AfxQueueModalAction([this](CWnd* d) {
    auto* objects = static_cast<CListBox*>(d->GetDlgItem(106));
    objects->SetSel(-1, FALSE);
    ui.dialogs.clear();
    static_cast<CFindObjectDlg*>(d)->OnOK();
    EXPECT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.focused.back(), 106);
    static_cast<CDialog*>(d)->EndDialog(IDCANCEL);
  });
  EXPECT_FALSE(FindObjectCommand(doc.get(), "abc", false));
  g_nonInteractive = 1;
}

// The dialog offers the main frame's search list (newest first, fifteen at
// most) with the first entry that begins with the search text selected,
// without regard to case; what it searched for goes to the head of the list.
TEST_F(FindAndRegions, TheDialogOffersTheSearchListAndAddsToIt)
{
  MainFrameScope main;
  ASSERT_TRUE(main.loaded);
  CFindComboButton* box = main.frame.FindSearchByIdCombo();
  ASSERT_NE(box, nullptr);
  for (int i = 0; i < 16; ++i)
    box->AddRecentText(("text " + std::to_string(i)).c_str());
  std::vector<std::string> offered;
  int selected = -1;
  AfxQueueModalAction([&](CWnd* d) {
    auto* combo = static_cast<CComboBox*>(d->GetDlgItem(101));
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString t;
      combo->GetLBText(i, t);
      offered.push_back(t.GetString());
    }
    selected = combo->GetCurSel();
    d->SetDlgItemText(101, "abc");
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
  });
  g_nonInteractive = 0;
  FindObjectCommand(doc.get(), "TEXT 3", false);
  g_nonInteractive = 1;
  EXPECT_EQ(AfxPendingModalActions(), 0u);
  ASSERT_EQ(offered.size(), 15u);
  EXPECT_EQ(offered[0], "text 15");
  EXPECT_EQ(offered[14], "text 1");
  EXPECT_EQ(selected, 12);  // "text 3"
  ASSERT_EQ(box->GetCount(), 15);
  EXPECT_STREQ(box->GetItem(0), "abc");
  EXPECT_STREQ(box->GetItem(1), "text 15");
}

TEST_F(FindAndRegions, RegionsBySelectionReplaceOrAddAndUndoInOneStep)
{
  DL_Text* text = nullptr;
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    DisplayObject* o = list->GetNextObject(pos);
    if (o->m_kind == DOK_PID)
      text = static_cast<DL_Text*>(o);
  }
  Select(a);
  Select(text);  // labels and other kinds are ignored
  EXPECT_EQ(CreateRegionsFromSelection(doc.get(), false), 1);
  EXPECT_EQ(Regions(), 1);
  EXPECT_TRUE(doc->m_addRegions);
  // adding: the next definition keeps the first region
  a->m_flags &= ~DOF_SELECTED;
  Select(b);
  list->MarkSelectionStale();
  EXPECT_EQ(CreateRegionsFromSelection(doc.get(), true), 1);
  EXPECT_EQ(Regions(), 2);
  EXPECT_EQ(list->FindObject(b), nullptr);  // used and deleted
  // undo brings the source back and takes the region away
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Regions(), 1);
  EXPECT_NE(list->FindObject(b), nullptr);
}

TEST_F(FindAndRegions, RegionByPidIsCaseSensitive)
{
  EXPECT_EQ(DefineRegionByPID(doc.get(), "Abc", false), nullptr);
  DisplayObject* region = DefineRegionByPID(doc.get(), "ABC", false);
  ASSERT_NE(region, nullptr);
  EXPECT_TRUE(region->m_flags & DOF_REGION);
  EXPECT_EQ(region->m_bounds.left, c->m_bounds.left);
  EXPECT_EQ(DefineRegionByPID(doc.get(), "nobody", false), nullptr);
}

// Dialog 564 lists the visible enclosed objects by their ID texts; OK makes a
// region of each highlighted one, the delete box removes the sources, and
// one undo step brings everything back.
TEST_F(FindAndRegions, RegionsByPidsFromTheListInOneStep)
{
  DL_Area* hidden = AddSquare(list, 600, 0, 100);
  AddLabel(list, hidden, DOK_PID, "hidden");
  hidden->m_flags |= DOF_HIDDEN;
  ASSERT_NE(DefineRegionByPID(doc.get(), "abc", false), nullptr);  // an earlier region, replaced
  doc->m_addRegions = false;
  const int before = list->GetCount();
  std::vector<std::string> texts;
  UINT shown = 0;
  AfxQueueModalAction([&](CWnd* w) {
    auto* dlg = static_cast<CRegionsByPIDDlg*>(w);
    shown = dlg->m_nIDTemplate;
    auto* ctrl = static_cast<CListCtrl*>(dlg->GetDlgItem(100));
    ASSERT_NE(ctrl, nullptr);
    for (int i = 0; i < ctrl->GetItemCount(); ++i)
      texts.push_back(ctrl->GetItemText(i, 0).c_str());
    EXPECT_EQ(dlg->IsDlgButtonChecked(101), 0u);
    ctrl->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);  // "ABC"
    ctrl->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);  // "xxabcyy"
    dlg->CheckDlgButton(101, 1);
    dlg->OnOK();
  });
  CRegionsByPIDDlg dlg(doc.get());
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(shown, 564u);
  EXPECT_EQ(texts, (std::vector<std::string>{"ABC", "abc", "xxabcyy"}));  // byte order, no hidden, no region
  EXPECT_EQ(Regions(), 2);
  EXPECT_EQ(list->FindObject(b), nullptr);
  EXPECT_EQ(list->FindObject(c), nullptr);
  EXPECT_NE(list->FindObject(a), nullptr);
  EXPECT_TRUE(doc->m_addRegions);
  ASSERT_TRUE(UndoLastTransaction());
  EXPECT_EQ(Regions(), 1);  // the earlier region is back
  EXPECT_NE(list->FindObject(b), nullptr);
  EXPECT_NE(list->FindObject(c), nullptr);
  EXPECT_EQ(list->GetCount(), before);
  EXPECT_FALSE(doc->m_addRegions);
}

TEST_F(FindAndRegions, RegionsByPidsNeedAnUnlockedLayerWithEnclosedObjects)
{
  EXPECT_TRUE(CanDefineRegionsByPID(doc.get()));
  doc->GetActiveLayer()->m_flags |= 0x08;  // locked
  EXPECT_FALSE(CanDefineRegionsByPID(doc.get()));
  doc->GetActiveLayer()->m_flags &= ~0x08;
  doc->GetActiveLayer()->m_mapType = MAP_PRISM;
  EXPECT_FALSE(CanDefineRegionsByPID(doc.get()));
  doc->GetActiveLayer()->m_mapType = MAP_BASE;
  CPlotDoc empty;  // a layer without enclosed objects
  EXPECT_FALSE(CanDefineRegionsByPID(&empty));
  EXPECT_FALSE(CanDefineRegionsByPID(nullptr));
}

// Enter in the main frame's "Search by ID" box reaches the map window's
// commands: the typed ID is found and selected without a dialog; Find Next
// takes the box's text too and remembers it at the head of the box's list.
TEST_F(FindAndRegions, TheSearchBoxFindsTheTypedIdInTheMapWindow)
{
  MainFrameScope main;
  ASSERT_TRUE(main.loaded);
  InstallExportCommands();
  CPlotView view;
  doc->AddView(&view);
  CFindComboButton* box = main.frame.FindSearchByIdCombo();
  ASSERT_NE(box, nullptr);
  box->SetText("xxABC");
  EXPECT_TRUE(view.OnCmdMsg(1161, CN_COMMAND, nullptr, nullptr));
  EXPECT_EQ(Selected(), (std::vector<DisplayObject*>{b}));
  EXPECT_EQ(AfxPendingModalActions(), 0u);  // no dialog was needed
  box->SetText("abc");
  EXPECT_TRUE(view.OnCmdMsg(1020, CN_COMMAND, nullptr, nullptr));
  ASSERT_GE(box->GetCount(), 1);
  EXPECT_STREQ(box->GetItem(0), "abc");
  doc->RemoveView(&view);
}

}  // namespace
