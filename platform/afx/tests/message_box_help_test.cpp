// F1 in a message box that has a help context asks the application's help
// for it; key events are delivered to the shown box's focused button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QWhatsThis>
#include <QWidget>
#include <utility>
#include <vector>

#include "afx/WinApp.h"
#include "afx/Wnd.h"

namespace {

// Tests arm a zero-delay timer and then call AfxMessageBox, which blocks in the box's own event
// loop. The timer fires inside that loop, finds the modal box, sends it synthetic keys and closes
// it, which lets the call return. Results come back through a `seen` flag and through the help
// requests that the application object records instead of opening help. That object has to exist
// before the box opens, since F1 is answered through it.
class CHelpApp : public CWinApp {
 public:
  CHelpApp() : CWinApp("HelpTest") {}
  void WinHelp(DWORD_PTR data, UINT command) override { calls.emplace_back(data, command); }
  std::vector<std::pair<DWORD_PTR, UINT>> calls;
};

// Null both when nothing modal is up and when the modal widget is not a message box, so callers
// check one condition.
QWidget* ShownBox() {
  QWidget* w = QApplication::activeModalWidget();
  return qobject_cast<QMessageBox*>(w) ? w : nullptr;
}

// sendEvent delivers before it returns, so the event can live on the stack and its effects can be
// checked on the next line.
void SendKey(QWidget* to, QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  QKeyEvent ev(type, key, mods);
  QCoreApplication::sendEvent(to, &ev);
}

// Once the box is up: the keys go to its focused widget (a button, like a
// user's would), then Escape ends it. `seen` tells whether a box came up.
void PressOnceShown(std::vector<std::pair<int, Qt::KeyboardModifiers>> keys, bool* seen) {
  // Runs after this function has returned: the keys are moved into the lambda, while `seen` stays
  // a bare pointer, so the caller's flag must outlive the box.
  QTimer::singleShot(0, [keys = std::move(keys), seen] {
    QWidget* box = ShownBox();
    *seen = box != nullptr;
    if (!box) return;
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    for (auto [key, mods] : keys) {
      SendKey(target, QEvent::KeyPress, key, mods);
      SendKey(target, QEvent::KeyRelease, key, mods);
    }
    // The mode is application-wide and would carry over into later tests.
    if (QWhatsThis::inWhatsThisMode()) QWhatsThis::leaveWhatsThisMode();
    // Closes the box directly, with no key event; without it AfxMessageBox would not return.
    static_cast<QMessageBox*>(box)->done(QMessageBox::Cancel);
  });
}

// Removes any installed message box hook for the scope of a test and puts the old one back on
// exit, even when a failed ASSERT returns early.
struct NoHook {
  NoHook() : old(AfxSetMessageBoxHook(nullptr)) {}
  ~NoHook() { AfxSetMessageBoxHook(old); }
  AfxMessageBoxHook old;
};

TEST(MessageBoxHelp, F1AsksTheApplicationsHelpForTheBoxsContext) {
  NoHook noHook;
  CHelpApp app;
  bool seen = false;
  PressOnceShown({{Qt::Key_F1, Qt::NoModifier}}, &seen);
  AfxMessageBox("Replace it?", MB_YESNO | MB_ICONEXCLAMATION, 19260);
  ASSERT_TRUE(seen);
  ASSERT_EQ(app.calls.size(), 1u);
  EXPECT_EQ(app.calls[0].first, 19260u);
  EXPECT_EQ(app.calls[0].second, kAfxHelpContext);
}

TEST(MessageBoxHelp, WithoutAHelpContextF1AsksNothing) {
  NoHook noHook;
  CHelpApp app;
  bool seen = false;
  PressOnceShown({{Qt::Key_F1, Qt::NoModifier}}, &seen);
  AfxMessageBox("Plain text", MB_OK);
  // Had no box come up, the empty call list below would prove nothing.
  ASSERT_TRUE(seen);
  EXPECT_TRUE(app.calls.empty());
}

TEST(MessageBoxHelp, OtherKeysAskNothingAndShiftF1StartsWhatsThis) {
  NoHook noHook;
  CHelpApp app;
  bool seen = false, whatsThis = false;
  // Written out instead of using PressOnceShown, because the mode has to be read between the
  // Shift+F1 press and leaving the mode.
  QTimer::singleShot(0, [&] {
    QWidget* box = ShownBox();
    seen = box != nullptr;
    if (!box) return;
    QWidget* target = box->focusWidget() ? box->focusWidget() : box;
    SendKey(target, QEvent::KeyPress, Qt::Key_F2);
    SendKey(target, QEvent::KeyPress, Qt::Key_F1, Qt::ShiftModifier);
    whatsThis = QWhatsThis::inWhatsThisMode();
    QWhatsThis::leaveWhatsThisMode();
    static_cast<QMessageBox*>(box)->done(QMessageBox::Cancel);
  });
  AfxMessageBox("Text", MB_OKCANCEL, 77);
  ASSERT_TRUE(seen);
  EXPECT_TRUE(whatsThis);
  EXPECT_TRUE(app.calls.empty());
}

TEST(MessageBoxHelp, APromptWithoutAHelpIdGivesThePromptsOwnHelp) {
  NoHook noHook;
  CHelpApp app;
  AfxSetStringLoader([](UINT id) -> const char* { return id == 512 ? "Prompt text" : nullptr; });
  bool seen = false;
  PressOnceShown({{Qt::Key_F1, Qt::NoModifier}}, &seen);
  AfxMessageBox(512u, MB_OK);
  // Reset before the assertions: a failed ASSERT leaves the test at once and would keep the loader
  // installed for later ones.
  AfxSetStringLoader(nullptr);
  ASSERT_TRUE(seen);
  ASSERT_EQ(app.calls.size(), 1u);
  // The box was given no help id, so the prompt's string id 512 is added to the base instead.
  EXPECT_EQ(app.calls[0].first, kAfxPromptHelpBase + 512);
}

TEST(MessageBoxHelp, TheScopeEndsWithTheBox) {
  NoHook noHook;
  CHelpApp app;
  bool seen = false;
  // With no keys this just opens and closes the box.
  PressOnceShown({}, &seen);
  AfxMessageBox("Text", MB_OK, 19260);
  ASSERT_TRUE(seen);
  // F1 after the box closed reaches no help of the box.
  QWidget other;
  other.show();
  SendKey(&other, QEvent::KeyPress, Qt::Key_F1);
  EXPECT_TRUE(app.calls.empty());
}

}  // namespace
