// Tool bar customization: editing buttons, user-defined tool bars kept with
// the layout, the customization sheet driven by id, context menus by name,
// and the bars following the update handlers at idle time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/Controls.h"
#include "afx/WinApp.h"
#include "docking/Docking.h"
#include "testsupport/TempDir.h"

namespace {
// Drives tool-bar customization through a real frame without a user at the screen. The fixture
// points the profile at a temporary file, registers two menus and replaces popup tracking with
// AnswerPopup, while Build puts a menu bar and a "Standard" bar on the frame. CCustomFrame writes
// each notification and command it handles to g_log, so the tests can check both what arrived and
// in which order. Posted work needs processEvents before its effect can be checked.
std::vector<std::string> g_log;
std::vector<UINT> g_popupItems;  // what the last tracked popup offered
// The command the next popup pretends the user chose. SetUp does not reset it, so a test sets it
// before it opens a popup.
UINT g_popupAnswer = 0;

// Stands in for the modal menu loop, so a popup returns at once. The list is cleared first and
// holds the items of the last popup only.
UINT AnswerPopup(CMenu* menu) {
  g_popupItems.clear();
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) g_popupItems.push_back(menu->GetMenuItemID(static_cast<int>(i)));
  return g_popupAnswer;
}

class CCustomFrame : public CBCGPMDIFrameWnd {
 public:
  LRESULT OnCreateToolbar(WPARAM, LPARAM l) {
    // The bar comes as a pointer in the LPARAM. Its id and title are read at once, so both have to
    // be set before the message is sent.
    auto* bar = reinterpret_cast<CBCGPToolBar*>(l);
    CString t;
    bar->GetWindowText(t);
    g_log.push_back("created " + std::to_string(bar->GetDlgCtrlID()) + " " + t.str());
    return 0;
  }
  LRESULT OnReset(WPARAM w, LPARAM) {
    g_log.push_back("reset " + std::to_string(w));
    return 0;
  }
  LRESULT OnHelp(WPARAM w, LPARAM) {
    g_log.push_back("help page " + std::to_string(w));
    return 0;
  }
  BOOL OnShowPopupMenu(CMenu* menu) override {
    // Logged before the refusal, so a refused popup still shows that the frame was asked.
    g_log.push_back("popup");
    // FALSE makes ShowPopupMenu fail without offering the menu.
    if (refusePopups) return FALSE;
    menu->AppendMenu(MF_STRING, 1329, "Perform Test");  // the frame may add items
    return TRUE;
  }
  void OnSelectAll() { g_log.push_back("select all"); }
  // Paste is the one command here with an update handler; the tests switch canPaste to see bars
  // and menus follow.
  void OnUpdatePaste(CCmdUI* ui) { ui->Enable(canPaste); }
  void OnPaste() { g_log.push_back("paste"); }
  bool canPaste = false;
  bool refusePopups = false;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCustomFrame, CBCGPMDIFrameWnd)
ON_REGISTERED_MESSAGE(BCGM_CREATETOOLBAR, OnCreateToolbar)
ON_REGISTERED_MESSAGE(BCGM_RESETTOOLBAR, OnReset)
ON_REGISTERED_MESSAGE(BCGM_CUSTOMIZEHELP, OnHelp)
ON_COMMAND(1013, OnSelectAll)
ON_COMMAND(57637, OnPaste)
ON_UPDATE_COMMAND_UI(57637, OnUpdatePaste)
END_MESSAGE_MAP()

const char* kMenus = R"(
MENU 104
  POPUP "View"
    MENUITEM "Select &All" 1013
    MENUITEM "&Paste" 57637
    MENUITEM SEPARATOR
    POPUP "&Order"
      MENUITEM "Move to &Front" 1070
    END
  END
END
MENU 128
  POPUP "&File"
    MENUITEM "&New\tCtrl+N" 57600
    MENUITEM "&Open..." 57601
  END
  POPUP "&Edit"
    MENUITEM "&Paste" 57637
    MENUITEM "Select &All" 1013
  END
END
)";

// Gives each test its own profile file and puts the popup hook back afterwards.
class CustomizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    dir = tempDir.str();
    // Set before the first profile access, so the test writes to its own file and not to the
    // user's settings.
    setenv("LX_REGISTRY_FILE", (dir + "/registry").c_str(), 1);
    app.SetRegistryKey("CustomizeTest");
    // A null entry name deletes the whole section, so no stored layout is left when a test begins.
    app.WriteProfileString("Toolbars", nullptr, nullptr);
    ASSERT_TRUE(AfxRegisterMenus(kMenus));
    // The earlier hook is kept so that TearDown can restore it for other tests in the same
    // process.
    old = AfxSetPopupMenuHook(&AnswerPopup);
  }
  void TearDown() override {
    AfxSetPopupMenuHook(old);
    std::remove((dir + "/registry").c_str());
  }
  // Returns void because the ASSERT macros need that. The caller owns all the objects, so they
  // live as long as the test needs them.
  void Build(CCustomFrame& f, CBCGPToolBar& standard, CBCGPMenuBar& menuBar, CMenu& menu) {
    ASSERT_TRUE(f.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0));
    f.EnableDocking(CBRS_ALIGN_ANY);
    ASSERT_TRUE(menuBar.Create(&f));
    ASSERT_TRUE(menu.LoadMenu(128));
    menuBar.CreateFromMenu(&menu);
    ASSERT_TRUE(standard.Create(&f, WS_CHILD | WS_VISIBLE | CBRS_TOP, 1180));
    standard.SetWindowText("Standard");
    // The separator takes a position of its own and reads back as id 0 from GetButtonIDs, so the
    // indices in the tests count it.
    const UINT ids[] = {57600, 57601, ID_SEPARATOR, 57637};
    const char* texts[] = {"New", "Open", nullptr, "Paste"};
    ASSERT_TRUE(standard.SetButtons(ids, 4, texts));
    // Ids 59432 and 59433 are set aside for user tool bars, which allows two of them at a time.
    ASSERT_TRUE(f.InitUserToolbars(nullptr, 59432, 59433));
    QCoreApplication::processEvents();
  }
  // Declared first and so destroyed last: the directory outlives the application object that uses
  // a file in it.
  lxtest::TempDir tempDir{"lxcust"};
  std::string dir;
  CWinApp app{"CustomizeTest"};
  AfxPopupMenuHook old = nullptr;
};

TEST_F(CustomizeTest, MenusFromTheirTextForm) {
  CMenu m;
  ASSERT_TRUE(m.LoadMenu(104));
  CMenu* view = m.GetSubMenu(0);
  ASSERT_NE(view, nullptr);
  // Select All, Paste, the separator and the Order popup make four; the item inside Order is not
  // counted.
  EXPECT_EQ(view->GetMenuItemCount(), 4u);
  EXPECT_EQ(view->GetMenuItemID(1), 57637u);
  EXPECT_EQ(view->GetMenuItemID(2), 0u);  // separator
  ASSERT_NE(view->GetSubMenu(3), nullptr);
  EXPECT_EQ(view->GetSubMenu(3)->GetMenuItemID(0), 1070u);
  CString err;
  // In turn: the MENU has no END of its own, an item has no id, an item has an unknown word after
  // its id, and a POPUP stands outside a MENU.
  const char* bad[] = {"MENU 9\n POPUP \"x\"\n MENUITEM \"a\" 1\n END\n", "MENU 9\n MENUITEM \"a\"\nEND\n",
                       "MENU 9\n MENUITEM \"a\" 1 BOLD\nEND\n", "POPUP \"x\"\n"};
  for (const char* b : bad) EXPECT_FALSE(AfxRegisterMenus(b, &err)) << b;
  // A text that fails to parse registers nothing, even though its MENU line was read.
  EXPECT_FALSE(AfxHasMenu(9));
  EXPECT_FALSE(m.LoadMenu(9));
}

TEST_F(CustomizeTest, ButtonsAreEditedAndResetToTheProgramsOwn) {
  CCustomFrame f;
  CBCGPToolBar standard;
  CBCGPMenuBar menuBar;
  CMenu menu;
  Build(f, standard, menuBar, menu);
  // The insert gives 57600, 1013, 57601, 0, 57637. Removing index 0 then leaves the list expected
  // below, and index 9 is out of range.
  EXPECT_EQ(standard.InsertButton(1013, "Select All", 1), 1);
  EXPECT_TRUE(standard.RemoveButton(0));
  EXPECT_FALSE(standard.RemoveButton(9));
  EXPECT_EQ(standard.GetButtonIDs(), (std::vector<UINT>{1013, 57601, 0, 57637}));
  EXPECT_EQ(standard.GetButtonText(0), "Select All");
  // Goes back to the ids and texts given to SetButtons and tells the frame, which logs the bar's
  // id.
  standard.ResetToolBar();
  EXPECT_EQ(standard.GetButtonIDs(), (std::vector<UINT>{57600, 57601, 0, 57637}));
  EXPECT_EQ(standard.GetButtonText(0), "New");
  EXPECT_EQ(g_log, (std::vector<std::string>{"reset 1180"}));
  // a button added by customization is a working one
  standard.InsertButton(1013, "Select All");
  EXPECT_TRUE(standard.ClickButton(1013));
  EXPECT_EQ(g_log.back(), "select all");
}

TEST_F(CustomizeTest, UserToolbarsTakeTheFreeIdsAndOnlyTheyCanBeDeleted) {
  CCustomFrame f;
  CBCGPToolBar standard;
  CBCGPMenuBar menuBar;
  CMenu menu;
  Build(f, standard, menuBar, menu);
  // An empty name and a taken one are both refused before the frame is told, so neither appears in
  // the log checked below.
  EXPECT_EQ(f.CreateNewToolBar(""), nullptr);
  EXPECT_EQ(f.CreateNewToolBar("standard"), nullptr);  // names are unique without case
  CBCGPToolBar* a = f.CreateNewToolBar("Mine");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->m_bUserDefined);
  EXPECT_EQ(a->GetDlgCtrlID(), 59432);
  EXPECT_TRUE(a->IsVisible());
  CBCGPToolBar* b = f.CreateNewToolBar("Second");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetDlgCtrlID(), 59433);
  EXPECT_EQ(f.CreateNewToolBar("Third"), nullptr);  // the two ids are used
  EXPECT_EQ(g_log, (std::vector<std::string>{"created 59432 Mine", "created 59433 Second"}));
  EXPECT_EQ(f.GetUserToolBarByIndex(1), b);
  EXPECT_EQ(f.GetUserToolBarByIndex(2), nullptr);
  EXPECT_FALSE(f.DeleteToolBar(&standard));
  EXPECT_TRUE(f.DeleteToolBar(a));
  // The index follows the id, not the order of the bars: 0 stands for 59432. With that bar gone
  // the slot is empty, and the second bar does not move down into it.
  EXPECT_EQ(f.GetUserToolBarByIndex(0), nullptr);
  CBCGPToolBar* again = f.CreateNewToolBar("Again");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetDlgCtrlID(), 59432);  // the freed id
  // Standard, Second and Again.
  EXPECT_EQ(f.GetToolBars().size(), 3u);    // the menu bar is not one of them
}

TEST_F(CustomizeTest, UserToolbarsAndEditedButtonsComeBackAtTheNextStart) {
  {
    // The block destroys the first frame with its bars before the second is built, as at a
    // restart; only the profile carries over.
    CCustomFrame f;
    CBCGPToolBar standard;
    CBCGPMenuBar menuBar;
    CMenu menu;
    Build(f, standard, menuBar, menu);
    CBCGPToolBar* mine = f.CreateNewToolBar("Mine");
    mine->InsertButton(1013, "Select All");
    mine->InsertButton(57637, "Paste");
    standard.RemoveButton(1);
    // Hidden before saving, so the test also shows that visibility is stored.
    f.ShowControlBar(mine, FALSE, FALSE, FALSE);
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.SaveState());
  }
  // Drops the message from the first creation, so the log checked at the end holds only what
  // LoadState caused.
  g_log.clear();
  CCustomFrame f;
  CBCGPToolBar standard;
  CBCGPMenuBar menuBar;
  CMenu menu;
  Build(f, standard, menuBar, menu);
  // Build does not bring user tool bars back; LoadState creates them and sends the creation
  // message again.
  EXPECT_EQ(f.GetUserToolBarByIndex(0), nullptr);
  ASSERT_TRUE(f.LoadState());
  QCoreApplication::processEvents();
  CBCGPToolBar* mine = f.GetUserToolBarByIndex(0);
  ASSERT_NE(mine, nullptr);
  CString t;
  mine->GetWindowText(t);
  EXPECT_EQ(t, "Mine");
  EXPECT_EQ(mine->GetButtonIDs(), (std::vector<UINT>{1013, 57637}));
  EXPECT_EQ(mine->GetButtonText(1), "Paste");
  EXPECT_FALSE(mine->IsVisible());
  // Removing index 1 took out 57601; the other buttons and their texts are kept.
  EXPECT_EQ(standard.GetButtonIDs(), (std::vector<UINT>{57600, 0, 57637}));
  EXPECT_EQ(standard.GetButtonText(0), "New");
  EXPECT_EQ(g_log, (std::vector<std::string>{"created 59432 Mine"}));
}

TEST_F(CustomizeTest, TheSheetAddsButtonsAndMakesUserToolbarsById) {
  CCustomFrame f;
  CBCGPToolBar standard;
  CBCGPMenuBar menuBar;
  CMenu menu;
  Build(f, standard, menuBar, menu);
  // Made with new and never deleted here, because the sheet deletes itself after it is closed.
  auto* sheet = new CBCGPToolbarCustomize(&f, TRUE, 15);
  sheet->EnableUserDefinedToolbars();
  EXPECT_EQ(sheet->GetFlags(), 15u);
  // The categories are the popups of the menu bar, in menu order, followed by one that holds all
  // the commands.
  EXPECT_EQ(sheet->GetCategories(), (std::vector<CString>{"File", "Edit", "All Commands"}));
  auto file = sheet->GetCommands("File");
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[0].first, 57600u);
  EXPECT_EQ(file[0].second, "New");  // without the mark and the shortcut
  // Two commands from File and two from Edit.
  EXPECT_EQ(sheet->GetCommands("All Commands").size(), 4u);
  ASSERT_TRUE(sheet->Create());
  EXPECT_TRUE(CBCGPToolBar::IsCustomizeMode());
  EXPECT_EQ(sheet->GetPageCount(), 6);

  // Commands page: the Edit category's "Select All" onto Standard
  CPropertyPage* commands = sheet->GetActivePage();
  ASSERT_NE(commands, nullptr);
  auto* cats = static_cast<CListBox*>(commands->GetDlgItem(IDC_BCGC_CATEGORIES));
  cats->SetCurSel(1);
  // SetCurSel sends no notification, so the test sends the one a user's click would cause; the
  // command list is refilled from it.
  commands->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BCGC_CATEGORIES, LBN_SELCHANGE),
                        reinterpret_cast<LPARAM>(cats->GetSafeHwnd()));
  auto* cmds = static_cast<CListBox*>(commands->GetDlgItem(IDC_BCGC_COMMANDS));
  ASSERT_EQ(cmds->GetCount(), 2);
  // Index 1 in Edit is Select All, 1013, which is then added at the end of Standard.
  cmds->SetCurSel(1);
  static_cast<CButton*>(commands->GetDlgItem(IDC_BCGC_ADD_BUTTON))->Click();
  EXPECT_EQ(standard.GetButtonIDs(), (std::vector<UINT>{57600, 57601, 0, 57637, 1013}));
  auto* buttons = static_cast<CListBox*>(commands->GetDlgItem(IDC_BCGC_BAR_BUTTONS));
  // Four buttons and the separator. Removing index 0 takes out New, 57600.
  ASSERT_EQ(buttons->GetCount(), 5);
  buttons->SetCurSel(0);
  static_cast<CButton*>(commands->GetDlgItem(IDC_BCGC_REMOVE_BUTTON))->Click();
  EXPECT_EQ(standard.GetButtonIDs(), (std::vector<UINT>{57601, 0, 57637, 1013}));

  // Toolbars page: a new user toolbar by name, renamed, hidden, deleted
  ASSERT_TRUE(sheet->SetActivePage(1));
  CPropertyPage* bars = sheet->GetActivePage();
  auto* list = static_cast<CListBox*>(bars->GetDlgItem(IDC_BCGC_TOOLBARS));
  // Only Standard is listed; the menu bar is not offered.
  EXPECT_EQ(list->GetCount(), 1);
  EXPECT_FALSE(bars->GetDlgItem(IDC_BCGC_DELETE)->IsWindowEnabled());  // Standard is the program's
  // CreateNewToolBar refuses an empty name, so the page makes one up: "Custom 1".
  bars->SetDlgItemText(IDC_BCGC_NAME, "");
  static_cast<CButton*>(bars->GetDlgItem(IDC_BCGC_NEW))->Click();
  CBCGPToolBar* made = f.GetUserToolBarByIndex(0);
  ASSERT_NE(made, nullptr);
  CString name;
  made->GetWindowText(name);
  EXPECT_EQ(name, "Custom 1");
  EXPECT_EQ(list->GetCount(), 2);
  // The new bar is now the selected one, and as a user tool bar it may be deleted.
  EXPECT_TRUE(bars->GetDlgItem(IDC_BCGC_DELETE)->IsWindowEnabled());
  bars->SetDlgItemText(IDC_BCGC_NAME, "Favourites");
  static_cast<CButton*>(bars->GetDlgItem(IDC_BCGC_RENAME))->Click();
  made->GetWindowText(name);
  EXPECT_EQ(name, "Favourites");
  EXPECT_EQ(bars->IsDlgButtonChecked(IDC_BCGC_SHOW), 1u);
  // The box was checked for the visible bar, so a click clears it and hides the bar.
  static_cast<CButton*>(bars->GetDlgItem(IDC_BCGC_SHOW))->Click();
  EXPECT_FALSE(made->IsVisible());
  static_cast<CButton*>(bars->GetDlgItem(IDC_BCGC_DELETE))->Click();
  EXPECT_EQ(f.GetUserToolBarByIndex(0), nullptr);
  EXPECT_EQ(list->GetCount(), 1);

  // Help tells the frame the page; Close ends customizing and the sheet goes
  sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
  // Pages count from 0, so the Toolbars page reports 1.
  EXPECT_EQ(g_log.back(), "help page 1");
  static_cast<CButton*>(sheet->GetDlgItem(IDOK))->Click();
  EXPECT_FALSE(CBCGPToolBar::IsCustomizeMode());
  QCoreApplication::processEvents();  // the sheet deletes itself
}

TEST_F(CustomizeTest, ContextMenusByNameFollowTheUpdateHandlersAndTheFrame) {
  CCustomFrame f;
  CBCGPToolBar standard;
  CBCGPMenuBar menuBar;
  CMenu menu;
  Build(f, standard, menuBar, menu);
  // Declared after the frame and so destroyed before it; its destructor also clears
  // g_pContextMenuManager.
  CBCGPWorkspace workspace;
  EXPECT_STREQ(workspace.GetRegistryBase(), "Toolbars");
  workspace.SetRegistryBase("7\\Toolbars");
  EXPECT_STREQ(workspace.GetRegistryBase(), "7\\Toolbars");
  ASSERT_TRUE(workspace.InitContextMenuManager());
  CBCGPContextMenuManager* cm = workspace.GetContextMenuManager();
  ASSERT_EQ(cm, g_pContextMenuManager);
  EXPECT_TRUE(cm->AddMenu("View", 104));
  EXPECT_FALSE(cm->AddMenu("view", 128));  // the name is taken
  // No menu with id 999 was registered.
  EXPECT_FALSE(cm->AddMenu("Missing", 999));
  UINT id = 0;
  // Names are matched without case, and the menu's id comes back through the pointer.
  EXPECT_EQ(cm->GetMenuByName("VIEW", &id), cm->GetMenuById(104));
  EXPECT_EQ(id, 104u);

  g_popupAnswer = 1013;
  ASSERT_TRUE(cm->ShowPopupMenu(104, 10, 10, &f));
  // The separator reads as 0 and the Order popup as -1, since a submenu has no command id. The
  // last item is the one OnShowPopupMenu appended.
  EXPECT_EQ(g_popupItems, (std::vector<UINT>{1013, 57637, 0, static_cast<UINT>(-1), 1329}));
  QCoreApplication::processEvents();  // the command is posted to the owner
  EXPECT_EQ(g_log, (std::vector<std::string>{"popup", "select all"}));
  // the update handler greyed Paste; what the frame added stays out of the stored menu
  CMenu* stored = cm->GetMenuById(104);
  EXPECT_EQ(stored->GetMenuItemCount(), 4u);

  CMenu shown;
  // A separate copy, so that the greying can be read back from it after tracking without touching
  // the stored menu.
  shown.CopyFrom(*stored);
  g_popupAnswer = 57637;
  // The hook returns its answer even for a greyed item, so the id comes back although Paste is
  // disabled.
  EXPECT_EQ(cm->TrackPopupMenu(&shown, 0, 0, &f), 57637u);  // returned, not sent
  EXPECT_TRUE(shown.GetMenuState(57637, MF_BYCOMMAND) & MF_GRAYED);
  f.refusePopups = true;
  g_log.clear();
  EXPECT_FALSE(cm->ShowPopupMenu(104, 0, 0, &f));
  QCoreApplication::processEvents();
  // The frame was asked once and no command followed.
  EXPECT_EQ(g_log, (std::vector<std::string>{"popup"}));
  EXPECT_FALSE(cm->ShowPopupMenu(555, 0, 0, &f));
}

TEST_F(CustomizeTest, BarsFollowTheUpdateHandlersAtIdleTime) {
  CCustomFrame f;
  CBCGPToolBar standard;
  CBCGPMenuBar menuBar;
  CMenu menu;
  Build(f, standard, menuBar, menu);
  // Idle processing finds the frame, and through it the bars, by the main window pointer.
  app.m_pMainWnd = &f;
  f.canPaste = false;
  app.OnIdle(0);
  EXPECT_FALSE(standard.IsButtonEnabled(57637));
  EXPECT_FALSE(standard.IsButtonEnabled(57600));  // no handler anywhere
  f.canPaste = true;
  // Changing the flag does nothing by itself; the button follows at the next idle pass.
  app.OnIdle(0);
  EXPECT_TRUE(standard.IsButtonEnabled(57637));
  // The frame dies at the end of the test but app lives on in the fixture, so the pointer must not
  // be left behind.
  app.m_pMainWnd = nullptr;
}
}  // namespace
