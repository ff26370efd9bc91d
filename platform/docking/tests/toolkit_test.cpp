// The toolkit's user tools, button images by command, combo boxes in place of
// buttons and tool-bar rows.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "afx/WinApp.h"
#include "docking/Docking.h"
#include "testsupport/TempDir.h"

namespace {
struct Launch {
  std::string command;
  std::vector<std::string> arguments;
  std::string directory;
};
std::vector<Launch> g_launches;
// Takes the place of the desktop's launcher. Everything is copied into strings, so the record
// outlives the call; both pointers must be non-null for that. Returning true makes the caller see
// a successful launch.
bool RecordLaunch(const char* command, const std::vector<CString>& arguments, const char* directory)
{
  Launch l{command, {}, directory};
  for (const CString& a : arguments) l.arguments.emplace_back(a.c_str());
  g_launches.push_back(l);
  return true;
}

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    dir = tempDir.str();
    // The variable is set before the application gets its registry key, so the test's state goes
    // to its own directory; the last argument overwrites a value left by an earlier test.
    setenv("LX_REGISTRY_FILE", (dir + "/registry").c_str(), 1);
    app.SetRegistryKey("ToolkitTest");
    g_launches.clear();
  }
  void TearDown() override
  {
    std::remove((dir + "/registry").c_str());
  }
  lxtest::TempDir tempDir{"lxtoolkit"};
  std::string dir;
  CWinApp app{"ToolkitTest"};
};

// GetNext returns the current entry and moves pos on, to null after the last; an empty list starts
// with null and gives no ids.
std::vector<UINT> ToolIds(const CBCGPUserToolsManager& m)
{
  std::vector<UINT> ids;
  POSITION pos = m.GetUserTools().GetHeadPosition();
  while (pos) ids.push_back(static_cast<CBCGPUserTool*>(m.GetUserTools().GetNext(pos))->GetCommandId());
  return ids;
}
}  // namespace

TEST_F(ToolkitTest, UserToolsTakeTheFreeCommandsOfTheRange)
{
  CBCGPWorkspace ws;
  ws.SetRegistryBase("7\\Toolbars");
  // 1221 is the placeholder command, 1222 to 1224 the range for tools with both ends included, so
  // three tools fit.
  ASSERT_TRUE(ws.EnableUserTools(1221, 1222, 1224, RUNTIME_CLASS(CBCGPUserTool)));
  EXPECT_FALSE(ws.EnableUserTools(1221, 1222, 1224));  // once
  CBCGPUserToolsManager* m = ws.GetUserToolsManager();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(g_pUserToolsManager, m);
  EXPECT_TRUE(m->GetUserTools().IsEmpty());
  CBCGPUserTool* a = m->CreateNewTool("A", "https://example.org/a");
  CBCGPUserTool* b = m->CreateNewTool("B", "/usr/bin/b");
  CBCGPUserTool* c = m->CreateNewTool();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(ToolIds(*m), (std::vector<UINT>{1222, 1223, 1224}));
  EXPECT_EQ(m->CreateNewTool("D", "x"), nullptr);  // the range is full
  EXPECT_TRUE(m->RemoveTool(b));
  CBCGPUserTool* d = m->CreateNewTool("D", "x");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->GetCommandId(), 1223u);  // the freed command again
  EXPECT_EQ(m->FindTool(1224), c);
  EXPECT_EQ(m->FindTool(1225), nullptr);
}

TEST_F(ToolkitTest, TheToolListComesBackFromTheRegistryBase)
{
  {
    // The inner block ends this workspace before the next one is made, so the second can only get
    // the tools from what SaveState wrote.
    CBCGPWorkspace ws;
    ws.SetRegistryBase("7\\Toolbars");
    ws.EnableUserTools(1221, 1222, 1231);
    CBCGPUserToolsManager* m = ws.GetUserToolsManager();
    m->CreateNewTool("USGS Online", "https://example.org/usgs");
    CBCGPUserTool* t = m->CreateNewTool("Editor", "/usr/bin/editor", "\"my file.txt\" -n");
    t->m_strInitialDirectory = "/tmp";
    ASSERT_TRUE(ws.SaveState(nullptr));
  }
  CBCGPWorkspace ws;
  ws.SetRegistryBase("7\\Toolbars");
  // Nothing else is called to load: enabling the tools reads the saved list, so the base is set
  // before.
  ws.EnableUserTools(1221, 1222, 1231);
  CBCGPUserToolsManager* m = ws.GetUserToolsManager();
  ASSERT_EQ(m->GetUserTools().GetCount(), 2);
  CBCGPUserTool* t = m->FindTool(1223);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->m_strLabel, "Editor");
  EXPECT_STREQ(t->m_strArguments, "\"my file.txt\" -n");
  EXPECT_STREQ(t->m_strInitialDirectory, "/tmp");

  // running a tool hands its command and words to the desktop, no shell
  UserToolLauncher old = SetUserToolLauncher(RecordLaunch);
  EXPECT_TRUE(m->InvokeTool(1223));
  EXPECT_FALSE(m->InvokeTool(1230));  // no such tool
  CBCGPUserTool empty;
  EXPECT_FALSE(empty.Invoke());
  // The launcher is set outside any one manager, so it is put back before the next ASSERT, which
  // could leave the test early.
  SetUserToolLauncher(old);
  // One launch for three tries: the unknown command and the tool without a command never reach the
  // launcher.
  ASSERT_EQ(g_launches.size(), 1u);
  EXPECT_EQ(g_launches[0].command, "/usr/bin/editor");
  // Quotes hold words together and are dropped: "my file.txt" -n gives two arguments, not three.
  EXPECT_EQ(g_launches[0].arguments, (std::vector<std::string>{"my file.txt", "-n"}));
  EXPECT_EQ(g_launches[0].directory, "/tmp");
}

TEST_F(ToolkitTest, ThePlaceholderBecomesTheTools)
{
  CBCGPWorkspace ws;
  ws.EnableUserTools(1221, 1222, 1231);
  ws.GetUserToolsManager()->CreateNewTool("One", "a");
  ws.GetUserToolsManager()->CreateNewTool("Two", "b");
  CMenu menu;
  menu.AppendMenu(MF_STRING, 1037, "Customize...");
  menu.AppendMenu(MF_STRING, 1221, "User Tools");
  menu.AppendMenu(MF_STRING, 57665, "Exit");
  // One placeholder goes and two tools come, so three items become four, and Exit moves from
  // position 2 to 3.
  ASSERT_TRUE(ws.GetUserToolsManager()->ExpandPlaceholder(&menu));
  ASSERT_EQ(menu.GetMenuItemCount(), 4u);
  EXPECT_EQ(menu.GetMenuItemID(1), 1222u);
  EXPECT_EQ(menu.GetMenuItemID(2), 1223u);
  EXPECT_EQ(menu.GetMenuItemID(3), 57665u);
  CString text;
  menu.GetMenuString(1223, text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Two");
  EXPECT_FALSE(ws.GetUserToolsManager()->ExpandPlaceholder(&menu));  // gone now
}

TEST_F(ToolkitTest, ButtonsShowTheirCommandsImageElseTheirText)
{
  CBCGPMDIFrameWnd f;
  ASSERT_TRUE(f.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), nullptr, 0));
  std::vector<uint32_t> red(16 * 15, 0xFFFF0000u);
  // Images are kept per command, not per bar, so this one can come before the bar exists.
  CBCGPToolBar::SetCommandImage(57600, red.data(), 16, 15);
  CBCGPToolBar bar;
  ASSERT_TRUE(bar.Create(&f, WS_CHILD | WS_VISIBLE | CBRS_TOP, 1180));
  const UINT ids[] = {57600, 0, 57601};
  const char* tips[] = {"New", nullptr, "Open"};
  ASSERT_TRUE(bar.SetButtons(ids, 3, tips));
  EXPECT_TRUE(bar.ButtonShowsImage(57600));
  EXPECT_FALSE(bar.ButtonShowsImage(57601));
  EXPECT_STREQ(bar.GetButtonText(0), "New");  // the tool tip stays
  // an image given later reaches the bar that exists
  CBCGPToolBar::SetCommandImage(57601, red.data(), 16, 15);
  EXPECT_TRUE(bar.ButtonShowsImage(57601));
  CBCGPToolBar::SetCommandImage(57601, nullptr, 0, 0);
  EXPECT_FALSE(bar.ButtonShowsImage(57601));
  EXPECT_FALSE(CBCGPToolBar::HasCommandImage(57601));
  // The images outlive the bar and this test, so the remaining one is removed for the tests after
  // it.
  CBCGPToolBar::SetCommandImage(57600, nullptr, 0, 0);
}

TEST_F(ToolkitTest, AComboTakesTheButtonsPlaceAndKeepsItsEntries)
{
  CBCGPMDIFrameWnd f;
  ASSERT_TRUE(f.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), nullptr, 0));
  CBCGPToolBar bar;
  ASSERT_TRUE(bar.Create(&f, WS_CHILD | WS_VISIBLE | CBRS_TOP, 1186));
  const UINT ids[] = {1161, 1019, 1020};
  ASSERT_TRUE(bar.SetButtons(ids, 3));
  auto* combo = new CBCGPToolbarComboBoxButton(1161, 0, CBS_DROPDOWN, 160);
  // Added before there is a box on any bar; the entry has to carry over when the button is placed.
  combo->AddItem("before");
  // The result is the number of buttons replaced: 1 here, 0 further down for a null replacement or
  // a command no button has.
  EXPECT_EQ(bar.ReplaceButton(1161, combo), 1);
  EXPECT_EQ(bar.GetComboButton(1161), combo);
  EXPECT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItemID(0), 1161u);
  EXPECT_EQ(combo->GetCount(), 1);  // what it held before it was placed
  combo->AddItem("after");
  EXPECT_EQ(combo->GetCount(), 2);
  EXPECT_TRUE(combo->SelectItem(1));
  EXPECT_STREQ(combo->GetText(), "after");
  combo->SetText("typed");
  EXPECT_STREQ(combo->GetText(), "typed");
  EXPECT_EQ(bar.ReplaceButton(1019, nullptr), 0);
  EXPECT_EQ(bar.ReplaceButton(4242, new CBCGPToolbarComboBoxButton(4242, 0)), 0);
  // the bar's buttons made again: the combo is gone with its box
  bar.ResetToolBar();
  QCoreApplication::processEvents();
  EXPECT_EQ(bar.GetComboButton(1161), nullptr);
}

// A frame that counts the commands it is sent.
class CountingFrame : public CBCGPMDIFrameWnd {
 public:
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
  {
    // With pHandlerInfo set, the call only asks whether a handler exists, as when commands are
    // enabled, and is not counted as a sent command.
    if (nCode == CN_COMMAND && !pHandlerInfo)
      ++commands[nID];
    return CBCGPMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
  }
  std::map<UINT, int> commands;
};

// Enter in an editable box sends its command once, whether or not the typed
// text is one of its entries (the box then also reports the entry chosen).
TEST_F(ToolkitTest, EnterInAnEditableComboSendsItsCommandOnce)
{
  CountingFrame f;
  ASSERT_TRUE(f.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), nullptr, 0));
  CBCGPToolBar bar;
  ASSERT_TRUE(bar.Create(&f, WS_CHILD | WS_VISIBLE | CBRS_TOP, 1186));
  const UINT ids[] = {1161};
  ASSERT_TRUE(bar.SetButtons(ids, 1));
  auto* combo = new CBCGPToolbarComboBoxButton(1161, 0, CBS_DROPDOWN, 160);
  ASSERT_EQ(bar.ReplaceButton(1161, combo), 1);
  combo->AddItem("Ohio");
  // The bar holds one combo box, so findChild can only find that one; lineEdit is null unless the
  // box is editable.
  auto* box = static_cast<QWidget*>(bar.GetWidget())->findChild<QComboBox*>();
  ASSERT_TRUE(box && box->lineEdit());
  for (const char* typed : {"Ohio", "Iowa"}) {
    SCOPED_TRACE(typed);
    // Cleared before setText, so a command wrongly sent by the mere change of text would be
    // counted too.
    f.commands.clear();
    box->lineEdit()->setText(typed);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box->lineEdit(), &enter);
    // Lets queued work run, so that a second command sent late is counted before the check.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.commands[1161], 1);
  }
  // a later Enter is a command of its own
  QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(box->lineEdit(), &again);
  QCoreApplication::processEvents();
  // The count was not cleared since Iowa, so 1 becomes 2; a guard against double sending must not
  // swallow this Enter.
  EXPECT_EQ(f.commands[1161], 2);
}

// Whoever else watches a bar's combo box (the window system's style sheet
// keeps its rules per widget until the widget says it is gone) still hears
// of its end, however the box goes.
TEST_F(ToolkitTest, AComboBoxThatGoesStillTellsItsOtherWatchers)
{
  enum class Way { BarDestroyed, ButtonsMadeAgain, ReplacedAfterReset };
  for (Way way : {Way::BarDestroyed, Way::ButtonsMadeAgain, Way::ReplacedAfterReset}) {
    SCOPED_TRACE(static_cast<int>(way));
    CBCGPMDIFrameWnd f;
    ASSERT_TRUE(f.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 600), nullptr, 0));
    auto bar = std::make_unique<CBCGPToolBar>();
    ASSERT_TRUE(bar->Create(&f, WS_CHILD | WS_VISIBLE | CBRS_TOP, 1186));
    const UINT ids[] = {1161, 1019};
    ASSERT_TRUE(bar->SetButtons(ids, 2));
    auto* combo = new CBCGPToolbarComboBoxButton(1161, 0, CBS_DROPDOWN, 160);
    ASSERT_EQ(bar->ReplaceButton(1161, combo), 1);
    auto* box = static_cast<QWidget*>(bar->GetWidget())->findChild<QComboBox*>();
    ASSERT_NE(box, nullptr);
    // QPointer turns null at the box's end even if its signals were disconnected, while the
    // destroyed handler runs only if its connection still stands; together they tell a silent end
    // from one others could hear.
    QPointer<QComboBox> watched(box);
    bool heard = false;
    QObject::connect(box, &QObject::destroyed, [&heard]() { heard = true; });
    switch (way) {
      case Way::BarDestroyed:
        // No deferred deletions are sent here: the box has to be gone as soon as the bar is.
        bar.reset();
        break;
      case Way::ButtonsMadeAgain:
        bar->ResetToolBar();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(bar->GetComboButton(1161), nullptr);
        break;
      case Way::ReplacedAfterReset: {
        bar->ResetToolBar();  // the old box goes later, after the new one came
        auto* again = new CBCGPToolbarComboBoxButton(1161, 0, CBS_DROPDOWN, 160);
        ASSERT_EQ(bar->ReplaceButton(1161, again), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The old box ends after the new combo is in place, and both have the same command; its
        // end must not clear the new entry.
        EXPECT_EQ(bar->GetComboButton(1161), again);
        break;
      }
    }
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(heard);
  }
}

TEST_F(ToolkitTest, ToolBarsDockedLeftOfOthersShareTheirRow)
{
  CBCGPMDIFrameWnd f;
  ASSERT_TRUE(f.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1000, 700), nullptr, 0));
  CBCGPToolBar bars[4];
  const UINT ids[] = {57600};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(bars[i].Create(&f, WS_CHILD | WS_VISIBLE | CBRS_TOP, 1180 + i));
    bars[i].SetButtons(ids, 1);
  }
  // A bar docked on its own opens a row; DockControlBarLeftOf then puts the other bar into that
  // row, before it.
  f.DockControlBar(&bars[1], CBRS_ALIGN_TOP);
  EXPECT_TRUE(f.DockControlBarLeftOf(&bars[0], &bars[1]));
  f.DockControlBar(&bars[3], CBRS_ALIGN_TOP);  // a new row
  EXPECT_TRUE(f.DockControlBarLeftOf(&bars[2], &bars[3]));
  EXPECT_FALSE(f.DockControlBarLeftOf(&bars[2], &bars[2]));
  f.ShowWindow(SW_SHOWNORMAL);
  // The rectangles mean something only once the frame is shown and the layout has run.
  QCoreApplication::processEvents();
  RECT r[4];
  for (int i = 0; i < 4; ++i) bars[i].GetWindowRect(&r[i]);
  EXPECT_EQ(r[0].top, r[1].top);
  EXPECT_LT(r[0].left, r[1].left);
  EXPECT_EQ(r[2].top, r[3].top);
  EXPECT_LT(r[2].left, r[3].left);
  EXPECT_GE(r[2].top, r[0].bottom);
}
