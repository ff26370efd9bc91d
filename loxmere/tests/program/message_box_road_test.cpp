// The program's message box as a user meets it in the started program:
// "Suppress further messages within this operation" ticked and confirmed
// keeps the rest of the operation quiet until the message loop takes its next
// message; ticked and cancelled it suppresses nothing; F1 and the Help
// button open the message's topic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/WinApp.h"
#include "app/SplashWindow.h"
#include "core/Messages.h"
#include "program_fixture.h"
#include "shell/MessageDialog.h"
#include "testmain/TestInput.h"

namespace {

class MessageBoxRoad : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    recording = InstallMessageDialogUi();  // the program's own message box
  }
  void TearDown() override
  {
    AfxClearModalActions();
    SetMessageUi(recording);
    g_messagesEnabled = 1;
    ProgramFixture::TearDown();
  }
  // Answers the next message box: the suppress box ticked or not, then the
  // button given; the box's text is kept in `shown`.
  void AnswerNextBox(bool tick, int button)
  {
    AfxQueueModalAction([this, tick, button](CWnd* box) {
      ASSERT_NE(box, nullptr);
      CString text;
      box->GetDlgItemText(100, text);
      shown.push_back(text.GetString());
      if (tick)
        box->CheckDlgButton(103, BST_CHECKED);
      box->SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    });
  }
  IMessageUi* recording = nullptr;
  std::vector<std::string> shown;
};

TEST_F(MessageBoxRoad, SuppressWithOkLastsUntilTheMessageLoopTakesItsNextMessage)
{
  CMessageLoopInput loop(&g_app);  // messages reach the program as in its message loop
  AnswerNextBox(true, IDOK);
  g_errFile = "view.cpp";
  g_errLine = 12;
  ReportError(0, "first of the operation");
  ASSERT_EQ(shown.size(), 1u);
  // an id up to 5000 carries where it was reported
  EXPECT_EQ(shown[0], "first of the operation\nModule Loxmere, File view.cpp, Line 12");
  // the same operation goes on: no box opens, a question takes its first answer
  AnswerNextBox(false, IDOK);
  ReportError(0, "second of the operation");
  EXPECT_EQ(AskYesNo(0, "go on?"), 1);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(AfxPendingModalActions(), 1u);
  AfxClearModalActions();
  // the pointer moves over the map: the message loop takes that message and
  // the next operation is heard again
  ASSERT_NE(view, nullptr);
  lxtest::MouseMove(view, POINT{20, 20});
  AfxPumpMessages();
  AnswerNextBox(false, IDOK);
  ReportError(0, "next operation");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "next operation\nModule Loxmere, File view.cpp, Line 12");
}

TEST_F(MessageBoxRoad, SuppressTickedAndCancelledSuppressesNothing)
{
  AnswerNextBox(true, IDCANCEL);
  EXPECT_EQ(AskOkCancel(0, "first"), 2);
  AnswerNextBox(false, IDOK);
  EXPECT_EQ(AskOkCancel(0, "second"), 1);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], "second");
}

// While a message's box is up, F1 and its Help button open the message's
// own topic: its id in the program's help, which has no file of its own
// for it.
TEST_F(MessageBoxRoad, F1AndHelpInTheBoxOpenTheMessagesTopic)
{
  CMessageLoopInput loop(&g_app);  // keys reach the program as in its message loop
  CSplashWnd::HideSplash();        // a key while it shows only hides it
  std::vector<DWORD_PTR> topics;
  g_app.SetHelpSink([&topics](const char*, UINT command, DWORD_PTR data) {
    if (command == HH_HELP_CONTEXT)
      topics.push_back(data);
  });
  bool opened = false;
  AfxQueueModalAction([&](CWnd* box) {
    ASSERT_NE(box, nullptr);
    opened = true;
    box->SendMessage(WM_COMMAND, MAKEWPARAM(102, BN_CLICKED), 0);
    box->GetDlgItem(IDOK)->SetFocus();
    lxtest::Key(box->GetDlgItem(IDOK), VK_F1);
    AfxPumpMessages();
    box->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ReportError(5015, "missing.vkm");
  g_app.SetHelpSink({});
  ASSERT_TRUE(opened);
  EXPECT_EQ(topics, (std::vector<DWORD_PTR>{0x30000 + 5015, 0x30000 + 5015}));
}

}  // namespace
