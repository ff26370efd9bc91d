// The program's message box as a user meets it in the started program:
// "Suppress further messages within this operation" ticked and confirmed
// keeps the rest of the operation quiet until the message loop takes its next
// message; ticked and cancelled it suppresses nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/WinApp.h"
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

}  // namespace
