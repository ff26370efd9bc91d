// The Edit Name and Edit Value prompts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cstdlib>
#include <unistd.h>

#include "attributes/EditPrompts.h"
#include "shell/MapApp.h"
#include "shell/MessageDialog.h"
#include "testsupport/TempDir.h"
#include "testsupport/MessageFixture.h"

namespace {
// Records the reporters' messages instead of showing them; keeps the real
// focus handling.
using RecordingUi = lxtest::RecordingDialogUi<CMessageDialogUi>;

class EditPromptsTest : public ::testing::Test {
 protected:
  // The dialogs leave their position in the profile: a registry of the test's own.
  static void SetUpTestSuite() {
    if (!std::getenv("LX_REGISTRY_FILE")) {
      static lxtest::TempDir dir("lxprompt");
      setenv("LX_REGISTRY_FILE", dir.File("registry").c_str(), 1);
    }
    g_app.SetRegistryKey("Veltmark");
  }
  void SetUp() override {
    AfxEnsureWindowSystem();
    old = SetMessageUi(&ui);
  }
  void TearDown() override {
    SetMessageUi(old);
    AfxClearModalActions();
  }
  static void Click(CWnd* d, int id) { static_cast<CButton*>(d->GetDlgItem(id))->Click(); }
  RecordingUi ui;
  IMessageUi* old = nullptr;
};

TEST_F(EditPromptsTest, EditNameWithMustBeNewKeepsTheDialogOpenForAnUnchangedName) {
  CEditStrDlg dlg;
  dlg.m_prompt = "Layer";
  dlg.m_name = "Roads";
  dlg.m_mustBeNew = true;
  dlg.m_maxLength = 8;
  AfxQueueModalAction([](CWnd* d) {
    CString s;
    d->GetDlgItemText(101, s);
    EXPECT_EQ(s, "Layer");
    EXPECT_EQ(static_cast<CEdit*>(d->GetDlgItem(100))->GetLimitText(), 8u);
    d->SetDlgItemText(100, "ROADS");
    Click(d, IDOK);
    EXPECT_TRUE(d->IsWindowVisible());  // still open, no message
    d->SetDlgItemText(100, "");
    Click(d, IDOK);
    EXPECT_TRUE(d->IsWindowVisible());
    d->SetDlgItemText(100, "Rivers");
    Click(d, IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_name, "Rivers");
  EXPECT_TRUE(ui.texts.empty());
}

TEST_F(EditPromptsTest, EditValueReturnsTheNewValueAfterOkAndTheOldAfterCancel) {
  double v = 2.5;
  AfxQueueModalAction([](CWnd* d) {
    CString s;
    d->GetWindowText(s);
    EXPECT_EQ(s, "Scale");
    d->GetDlgItemText(101, s);
    EXPECT_EQ(s, "Factor:");
    d->GetDlgItemText(100, s);
    EXPECT_EQ(s, "2.5");
    d->SetDlgItemText(100, "4");
    Click(d, IDOK);
  });
  EXPECT_TRUE(PromptForValue("Scale", "Factor:", v));
  EXPECT_EQ(v, 4);
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(100, "7");
    Click(d, IDCANCEL);
  });
  EXPECT_FALSE(PromptForValue("Scale", nullptr, v));
  EXPECT_EQ(v, 4);
}

// Text that is no number is read quietly (check kind 0): OK closes the
// prompt and the value stays as it was.
TEST_F(EditPromptsTest, EditValueWithTextThatIsNoNumberAnswersOkWithTheOldValue) {
  double v = 1;
  AfxQueueModalAction([](CWnd* d) {
    CString s;
    d->GetDlgItemText(101, s);
    EXPECT_EQ(s, "Enter a new value:");  // the default label
    d->SetDlgItemText(100, "abc");
    Click(d, IDOK);
  });
  EXPECT_TRUE(PromptForValue("Value", nullptr, v));
  EXPECT_EQ(v, 1);
  EXPECT_TRUE(ui.texts.empty()) << "no message";
  // digits followed by letters: the number at the start counts
  AfxQueueModalAction([](CWnd* d) {
    d->SetDlgItemText(100, "12abc");
    Click(d, IDOK);
  });
  EXPECT_TRUE(PromptForValue("Value", nullptr, v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(ui.texts.empty());
}
}  // namespace
