// The message loop (idle processing, PreTranslateMessage, quitting),
// accelerators, key state, cursors, the wait cursor and the clipboard.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "afx/Controls.h"
#include "afx/Frame.h"
#include "afx/Input.h"
#include "afx/WinApp.h"
#include "afx/WndQt.h"

namespace {
// Command handlers, the application's exit and the clipboard owners all append here, so one
// comparison checks both what ran and in which order. SetUp empties it before each test.
std::vector<std::string> g_log;

// These numbers are repeated as plain text in kAccelText; change them in both places.
constexpr UINT kSave = 2001, kDelete = 2002, kDisabled = 2003, kHelp = 2004;

// sendEvent delivers at once and doesn't take the event over, so both can live on the stack. The
// text is what character messages are made from: without it, a key gives only its key message.
void SendKey(CWnd* wnd, int qtKey, Qt::KeyboardModifiers mods, const QString& text = QString()) {
  QWidget* w = lxafx::WidgetOf(wnd);
  QKeyEvent press(QEvent::KeyPress, qtKey, mods, text);
  QCoreApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, qtKey, mods, text);
  QCoreApplication::sendEvent(w, &release);
}

class CKeyFrame : public CFrameWnd {
 public:
  void OnSave() { g_log.push_back("save"); }
  void OnDelete() { g_log.push_back("delete"); }
  // Must never run. If the loop ignored the disabled state, this entry would turn up in the log.
  void OnDisabled() { g_log.push_back("disabled ran"); }
  void OnUpdateDisabled(CCmdUI* ui) { ui->Enable(FALSE); }
  void OnHelpCmd() { g_log.push_back("help"); }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CKeyFrame, CFrameWnd)
ON_COMMAND(kSave, OnSave)
ON_COMMAND(kDelete, OnDelete)
ON_COMMAND(kDisabled, OnDisabled)
ON_UPDATE_COMMAND_UI(kDisabled, OnUpdateDisabled)
ON_COMMAND(kHelp, OnHelpCmd)
END_MESSAGE_MAP()

// An application whose loop is scripted: steps run one after the other
// from the loop, and OnIdle's counts are recorded.
class CLoopApp : public CWinApp {
 public:
  CLoopApp() : CWinApp("LoopTest") {}
  // The base class does its idle work, but its answer is dropped. A script in onIdle decides
  // whether idling goes on; without one, the counts run 0, 1, 2 and then stop.
  BOOL OnIdle(LONG lCount) override {
    idleCounts.push_back(lCount);
    CWinApp::OnIdle(lCount);
    if (onIdle) return onIdle(lCount);
    return lCount < 2;
  }
  // Records the key before anything can use it up, so seenKeys also holds keys that later turn
  // into commands. Returning TRUE for F2 ends its handling here, before the base class sees it.
  BOOL PreTranslateMessage(MSG* pMsg) override {
    if (pMsg->message == WM_KEYDOWN) seenKeys.push_back(static_cast<UINT>(pMsg->wParam));
    if (pMsg->message == WM_CHAR) seenChars.push_back(static_cast<UINT>(pMsg->wParam));
    if (eatF2 && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F2) return TRUE;
    return CWinApp::PreTranslateMessage(pMsg);
  }
  int ExitInstance() override {
    g_log.push_back("exit");
    return CWinApp::ExitInstance();
  }
  std::vector<LONG> idleCounts;
  std::vector<UINT> seenKeys, seenChars;
  std::function<BOOL(LONG)> onIdle;
  bool eatF2 = false;
};

// Watches what reaches an edit's widget after the loop's filter.
class KeySpy : public QObject {
 public:
  // Returning false lets the key go on to the edit, so watching changes nothing.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) keys.push_back(static_cast<QKeyEvent*>(e)->key());
    return false;
  }
  std::vector<int> keys;
};

// Covers both kinds of entry: with VIRTKEY a line matches a key message and its modifiers, without
// it a character. The caret form stands for a control character, H being the eighth letter and so
// code 8.
const char* kAccelText = R"(
# test table
ACCELERATORS 300
  "S" 2001 VIRTKEY CONTROL
  VK_DELETE 2002 VIRTKEY
  VK_F5 2003 VIRTKEY
  "^H" 2004
END
)";

class InputTest : public ::testing::Test {
 protected:
  // Qt widgets can't be made without an application object, so this comes before any test body.
  void SetUp() override {
    g_log.clear();
    AfxEnsureWindowSystem();
  }
};

TEST_F(InputTest, AcceleratorTablesFromTheirTextForm) {
  CString err;
  ASSERT_TRUE(AfxRegisterAcceleratorTables(kAccelText, &err)) << err.str();
  HACCEL h = LoadAccelerators(nullptr, 300);
  ASSERT_NE(h, nullptr);
  ACCEL a[8];
  // A null buffer asks only for the number of entries.
  ASSERT_EQ(CopyAcceleratorTable(h, nullptr, 0), 4);
  ASSERT_EQ(CopyAcceleratorTable(h, a, 8), 4);
  EXPECT_EQ(a[0].key, 'S');
  EXPECT_EQ(a[0].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(a[0].cmd, kSave);
  EXPECT_EQ(a[1].key, VK_DELETE);
  EXPECT_EQ(a[2].key, VK_F5);
  EXPECT_EQ(a[3].key, 8);  // Ctrl+H as a character
  EXPECT_EQ(a[3].fVirt, 0);
  EXPECT_TRUE(DestroyAcceleratorTable(h));
  // The first call made the handle invalid, so a second one has to fail instead of freeing twice.
  EXPECT_FALSE(DestroyAcceleratorTable(h));
  EXPECT_EQ(LoadAccelerators(nullptr, 301), nullptr);

  // In turn: an unknown flag, a missing END, a command that is no number, and an entry outside any
  // table.
  const char* bad[] = {"ACCELERATORS 5\n \"S\" 1 VIRTKEY HYPER\nEND\n", "ACCELERATORS 5\n \"S\" 1\n",
                       "ACCELERATORS 5\n \"S\" notanumber\nEND\n", "\"S\" 1\n"};
  for (const char* b : bad) {
    EXPECT_FALSE(AfxRegisterAcceleratorTables(b, &err)) << b;
    EXPECT_FALSE(err.IsEmpty());
  }
  EXPECT_EQ(LoadAccelerators(nullptr, 5), nullptr);  // nothing of a bad text is registered
}

TEST_F(InputTest, TheLoopTranslatesAcceleratorsAndSkipsDisabledCommands) {
  ASSERT_TRUE(AfxRegisterAcceleratorTables(kAccelText));
  CLoopApp app;
  CKeyFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, "Frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0));
  ASSERT_TRUE(frame.LoadAccelTable(300));
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 20), &frame, 10));
  app.m_pMainWnd = &frame;
  KeySpy spy;
  lxafx::WidgetOf(&edit)->installEventFilter(&spy);
  // F2 isn't in the table, so only the application's own filter can keep it from the edit.
  app.eatF2 = true;
  // The timer fires once Run is going, so the keys pass through the running loop's filter. The
  // quit message comes last, and its 3 becomes the result of Run.
  QTimer::singleShot(0, [&]() {
    SendKey(&edit, Qt::Key_S, Qt::ControlModifier, QString(QChar(19)));  // Ctrl+S
    SendKey(&edit, Qt::Key_S, Qt::NoModifier, "s");                      // plain S: typed
    SendKey(&edit, Qt::Key_Delete, Qt::NoModifier);
    SendKey(&edit, Qt::Key_Delete, Qt::ShiftModifier);  // Shift+Del is not in the table
    SendKey(&edit, Qt::Key_F5, Qt::NoModifier);          // disabled now: not carried out
    SendKey(&edit, Qt::Key_H, Qt::ControlModifier, QString(QChar(8)));
    SendKey(&edit, Qt::Key_F2, Qt::NoModifier);  // used up by the application
    PostQuitMessage(3);
  });
  EXPECT_EQ(app.Run(), 3);
  // "disabled ran" is missing although F5 is in the table, and "exit" comes after all commands
  // because Run calls ExitInstance at its end.
  EXPECT_EQ(g_log, (std::vector<std::string>{"save", "delete", "help", "exit"}));
  // the keys that were translated (also the disabled command's) or used up
  // never reached the edit
  EXPECT_EQ(spy.keys, (std::vector<int>{Qt::Key_S, Qt::Key_Delete}));
  // All seven presses are seen. Virtual keys are upper case, so Ctrl+S and a plain s both give
  // 'S'.
  EXPECT_EQ(app.seenKeys, (std::vector<UINT>{'S', 'S', VK_DELETE, VK_DELETE, VK_F5, 'H', VK_F2}));
  // Ctrl+S was used up as a key, so its character 19 never follows. Ctrl+H matches no key entry;
  // it goes on to become character 8, and only that matches the table.
  EXPECT_EQ(app.seenChars, (std::vector<UINT>{'s', 8}));
  // The frame is declared after the application and so is destroyed first; it must not still be
  // the main window then.
  app.m_pMainWnd = nullptr;
}

TEST_F(InputTest, IdleCountsGrowUntilFalseAndStartAgainAfterAMessage) {
  CLoopApp app;
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Idle", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  int rounds = 0;
  // Counts 0 and 1 ask for more idle time and 2 ends a round. Three rounds give the nine counts
  // checked below.
  app.onIdle = [&](LONG n) -> BOOL {
    if (n < 2) return TRUE;
    // idle work is done: a posted message starts a new round, the third ends the loop
    if (++rounds == 3) {
      PostQuitMessage(0);
    } else {
      // The message has no effect of its own; its arrival alone makes the loop count from 0 again.
      frame.PostMessage(WM_NULL);
    }
    return FALSE;
  };
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.idleCounts, (std::vector<LONG>{0, 1, 2, 0, 1, 2, 0, 1, 2}));
}

TEST_F(InputTest, DestroyingTheMainWindowEndsTheLoop) {
  // The object is made with new and deleted at the end of the test, so destroying the window must
  // leave it alive.
  CLoopApp app;
  auto* frame = new CFrameWnd;
  ASSERT_TRUE(frame->Create(nullptr, "Main", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  app.m_pMainWnd = frame;
  // Nothing posts a quit message here. The loop has to end because its main window went away, with
  // 0 as the exit code.
  QTimer::singleShot(0, [frame]() { frame->DestroyWindow(); });
  EXPECT_EQ(app.Run(), 0);
  // Both ways to the main window must be cleared, or later code would use a window that is gone.
  EXPECT_EQ(app.m_pMainWnd, nullptr);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);
  delete frame;
}

TEST_F(InputTest, KeyStateFollowsTheLastInput) {
  AfxEnsureInputTracking();
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Keys", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  QWidget* w = lxafx::WidgetOf(&frame);
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QCoreApplication::sendEvent(w, &press);
  // A key that is down sets the top bit of the state, which makes the value negative.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::ShiftModifier, "X");
  QCoreApplication::sendEvent(w, &x);
  EXPECT_LT(GetKeyState('X'), 0);
  // No release of Shift is ever sent. The event's modifiers no longer contain it, and that alone
  // must bring VK_SHIFT up again.
  QKeyEvent xUp(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &xUp);
  EXPECT_GE(GetKeyState('X'), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(InputTest, VirtualKeysOfTheWindowSystemsKeys) {
  // Return and the keypad's Enter share one virtual key, so the mapping can't be reversed. A key
  // without a counterpart gives 0.
  const std::pair<int, UINT> cases[] = {{Qt::Key_A, 'A'},           {Qt::Key_7, '7'},         {Qt::Key_F1, VK_F1},
                                        {Qt::Key_F12, VK_F12},      {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
                                        {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Delete, VK_DELETE},
                                        {Qt::Key_Alt, VK_MENU},     {Qt::Key_Menu, 0x5Du},    {Qt::Key_unknown, 0u}};
  for (const auto& c : cases) EXPECT_EQ(AfxVirtualKeyOf(c.first), c.second) << c.first;
}

TEST_F(InputTest, CursorsStandardAndOwn) {
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), arrow);  // shared
  EXPECT_EQ(AfxCursorId(LoadCursor(nullptr, IDC_WAIT)), static_cast<UINT>(IDC_WAIT));
  EXPECT_EQ(LoadCursor(nullptr, 264), nullptr);  // not registered yet
  // One opaque colour is enough, since the test checks the shape and the hot spot but not the
  // picture.
  std::vector<DWORD> pixels(16 * 16, 0xFF000000u);
  AfxRegisterCursor(264, pixels.data(), 16, 16, 7, 8);
  CWinApp app("CursorTest");
  HCURSOR own = app.LoadCursor(264);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(AfxCursorId(own), 264u);
  // The application's loader must give the same shared handle as the free function.
  EXPECT_EQ(app.LoadStandardCursor(IDC_CROSS), LoadCursor(nullptr, IDC_CROSS));

  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Cursor", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  // With the capture set, the frame's widget is the one that shows the cursor, so the test can
  // read it there.
  frame.SetCapture();
  // Sets a known cursor first, because SetCursor returns the one it replaces.
  SetCursor(arrow);
  EXPECT_EQ(SetCursor(own), arrow);
  EXPECT_EQ(GetCursor(), own);
  QCursor shown = lxafx::WidgetOf(&frame)->cursor();
  EXPECT_EQ(shown.shape(), Qt::BitmapCursor);
  EXPECT_EQ(shown.hotSpot(), QPoint(7, 8));
  SetCursor(LoadCursor(nullptr, IDC_CROSS));
  EXPECT_EQ(lxafx::WidgetOf(&frame)->cursor().shape(), Qt::CrossCursor);
  // Capture and cursor outlast the frame, so both are put back for the tests that follow.
  ReleaseCapture();
  SetCursor(arrow);
}

TEST_F(InputTest, TheWaitCursorNests) {
  // The count is shared by the whole program; the sums below hold only if it starts at 0.
  ASSERT_EQ(AfxGetWaitCursorCount(), 0);
  CCmdTarget target;
  {
    CWaitCursor outer;
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    target.BeginWaitCursor();
    EXPECT_EQ(AfxGetWaitCursorCount(), 2);
    QGuiApplication::changeOverrideCursor(Qt::ArrowCursor);  // a message box replaced it
    // Restoring brings the shape back without adding a level. If it counted as a begin, one level
    // would be left after the outer cursor ends.
    target.RestoreWaitCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    target.EndWaitCursor();
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);  // still inside the outer one
  }
  EXPECT_EQ(AfxGetWaitCursorCount(), 0);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // The count stops at 0 instead of going negative; otherwise the next begin would only make up
  // for the extra end.
  AfxDoWaitCursor(-1);  // an end without a beginning
  EXPECT_EQ(AfxGetWaitCursorCount(), 0);
}

// ---------------------------------------------------------------------------
// Clipboard
HGLOBAL Block(const void* p, size_t n) {
  // Copies n bytes into a new global block. A successful SetClipboardData takes the block over; if
  // it is refused, the caller still has to free it.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), p, n);
  GlobalUnlock(h);
  return h;
}
// Takes the whole block by its size, so zero bytes and terminators show up in comparisons. The
// block isn't freed, since it still belongs to the clipboard.
std::string Read(HANDLE h) {
  // A marker instead of an empty string, so that missing data and an empty block differ in a
  // failed check.
  if (!h) return "<null>";
  std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
  GlobalUnlock(h);
  return s;
}

class COwnerWnd : public CWnd {
 public:
  // Runs while the window that asked has the clipboard open, so the data are set without opening
  // it here.
  LRESULT OnRender(WPARAM fmt, LPARAM) {
    g_log.push_back("render " + std::to_string(fmt));
    SetClipboardData(static_cast<UINT>(fmt), Block("late", 4));
    return 0;
  }
  // Runs when the owner goes away and no reader has the clipboard open, so it must open and close
  // it itself. It supplies only CF_DIB, the promise that its test leaves open until then.
  LRESULT OnRenderAll(WPARAM, LPARAM) {
    g_log.push_back("render all");
    if (OpenClipboard(m_hWnd)) {
      SetClipboardData(CF_DIB, Block("dib!", 4));
      CloseClipboard();
    }
    return 0;
  }
  LRESULT OnDestroyClipboard(WPARAM, LPARAM) {
    g_log.push_back("destroy clipboard");
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(COwnerWnd, CWnd)
ON_MESSAGE(WM_RENDERFORMAT, OnRender)
ON_MESSAGE(WM_RENDERALLFORMATS, OnRenderAll)
ON_MESSAGE(WM_DESTROYCLIPBOARD, OnDestroyClipboard)
END_MESSAGE_MAP()

TEST_F(InputTest, ClipboardTextAndTheProgramsOwnFormats) {
  // Window a puts the data there and b reads them, which shows that they don't depend on who asks.
  CWnd a, b;
  ASSERT_TRUE(a.Create(nullptr, "A", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(b.Create(nullptr, "B", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  const UINT own = RegisterClipboardFormat("Loxmere Object");
  // Registered formats start at 0xC000, clear of the standard ones.
  EXPECT_GE(own, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("loxmere object"), own);  // names compare without case
  char name[64];
  EXPECT_GT(GetClipboardFormatName(own, name, sizeof name), 0);
  EXPECT_STREQ(name, "Loxmere Object");

  HGLOBAL refused = Block("x", 2);
  EXPECT_EQ(SetClipboardData(CF_TEXT, refused), nullptr);  // not open: the block stays the caller's
  GlobalFree(refused);
  ASSERT_TRUE(OpenClipboard(a.m_hWnd));
  EXPECT_FALSE(OpenClipboard(b.m_hWnd));  // one at a time
  ASSERT_TRUE(EmptyClipboard());
  // The zero bytes inside show that own formats are copied by size and not as a string.
  const char bytes[] = {1, 0, 2, 0, 3};
  SetClipboardData(own, Block(bytes, sizeof bytes));
  // Ten characters and the terminator make 11 bytes.
  SetClipboardData(CF_TEXT, Block("Hello\r\nmap", 11));
  ASSERT_TRUE(CloseClipboard());
  // Closing ends the access but not the ownership.
  EXPECT_EQ(GetClipboardOwner(), a.m_hWnd);

  // the text is on the window system's clipboard
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Hello\r\nmap");
  EXPECT_TRUE(IsClipboardFormatAvailable(own));
  EXPECT_EQ(CountClipboardFormats(), 2);
  // Passing 0 starts the listing, each result asks for the next, and 0 ends it. CF_TEXT comes
  // first although the own format was set before it.
  EXPECT_EQ(EnumClipboardFormats(0), static_cast<UINT>(CF_TEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), own);
  EXPECT_EQ(EnumClipboardFormats(own), 0u);
  ASSERT_TRUE(OpenClipboard(b.m_hWnd));
  EXPECT_EQ(Read(GetClipboardData(own)), std::string(bytes, sizeof bytes));
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  CloseClipboard();

  // another program puts text there: it replaces ours
  QGuiApplication::clipboard()->setText("from elsewhere");
  EXPECT_FALSE(IsClipboardFormatAvailable(own));
  ASSERT_TRUE(OpenClipboard(b.m_hWnd));
  // The 14 characters come back with a zero byte added, 15 in all, as CF_TEXT requires.
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), std::string("from elsewhere", 15));  // terminated
  CloseClipboard();
  EXPECT_EQ(GetClipboardOwner(), nullptr);
}

TEST_F(InputTest, PromisedFormatsAreRenderedWhenAskedOrWhenTheOwnerGoes) {
  COwnerWnd owner;
  CWnd reader;
  ASSERT_TRUE(owner.Create(nullptr, "Owner", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(reader.Create(nullptr, "Reader", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(OpenClipboard(owner.m_hWnd));
  EmptyClipboard();
  // A null handle is a promise: the format counts as available, and the owner is asked for the
  // data only when someone wants them.
  SetClipboardData(CF_ENHMETAFILE, nullptr);
  SetClipboardData(CF_DIB, nullptr);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  ASSERT_TRUE(OpenClipboard(reader.m_hWnd));
  EXPECT_EQ(Read(GetClipboardData(CF_ENHMETAFILE)), "late");
  EXPECT_EQ(Read(GetClipboardData(CF_ENHMETAFILE)), "late");  // rendered once
  CloseClipboard();
  // Only the format that was read has been rendered, number 14. The promise for CF_DIB is still
  // open.
  EXPECT_EQ(g_log, (std::vector<std::string>{"render 14"}));
  // Destroying the owner is its last chance to keep the open promise; afterwards the data must
  // stay readable without it.
  owner.DestroyWindow();
  EXPECT_EQ(g_log, (std::vector<std::string>{"render 14", "render all"}));
  ASSERT_TRUE(OpenClipboard(reader.m_hWnd));
  EXPECT_EQ(Read(GetClipboardData(CF_DIB)), "dib!");
  // a new owner empties it: the old one hears of it
  COwnerWnd next;
  ASSERT_TRUE(next.Create(nullptr, "Next", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  CloseClipboard();
  ASSERT_TRUE(OpenClipboard(next.m_hWnd));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, Block("n", 2));
  CloseClipboard();
  // The window next owns the clipboard now, so emptying it from the reader must notify next. Only
  // the last log entry is compared, as earlier steps may have added others.
  ASSERT_TRUE(OpenClipboard(reader.m_hWnd));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(g_log.back(), "destroy clipboard");
}
// A 24-bit packed DIB of 3 x 2 pixels: red, green, blue over white, black,
// grey (top row first), rows bottom-up and padded to 4 bytes.
std::string SmallDib() {
  // Three pixels of 3 bytes make 9, rounded up to 12 for each row. With the 40-byte header the
  // block is 64 bytes long.
  const int w = 3, h = 2, row = 12;
  std::string dib(40 + row * h, '\0');
  auto* p = reinterpret_cast<unsigned char*>(dib.data());
  // The header's fields are little-endian and all values are below 256, so setting each low byte
  // is enough: header size, width, height, planes and bits per pixel.
  p[0] = 40;
  p[4] = w;
  p[8] = h;
  p[12] = 1;
  p[14] = 24;
  const unsigned char top[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};  // blue, green, red bytes
  const unsigned char bottom[3][3] = {{255, 255, 255}, {0, 0, 0}, {128, 128, 128}};
  for (int x = 0; x < w; ++x)
    for (int c = 0; c < 3; ++c) {
      p[40 + row + x * 3 + c] = top[x][c];  // the top row is stored last
      p[40 + x * 3 + c] = bottom[x][c];
    }
  return dib;
}
// Drops the alpha byte, so that pictures with and without an alpha channel compare alike.
QRgb PixelOf(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

TEST_F(InputTest, ADibGoesToOtherProgramsAsPngAndBmp) {
  const std::string dib = SmallDib();
  // A null window is enough to open the clipboard when no promise has to be kept later.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_DIB, Block(dib.data(), dib.size()));
  CloseClipboard();
  // The program's own type comes first and ends in the format's number, 8 for CF_DIB; the picture
  // types for others follow.
  EXPECT_EQ(AfxClipboardMimeTypes(CF_DIB),
            (std::vector<std::string>{"application/x-lx-format;8", "image/png", "image/bmp"}));
  const QMimeData* md = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(md, nullptr);
  EXPECT_TRUE(md->formats().contains("image/png"));
  EXPECT_TRUE(md->formats().contains("image/bmp"));
  // Both types must decode to the same picture. Pixel (0, 0) is red only if the bottom-up rows and
  // the blue-first bytes were both read correctly.
  for (const char* type : {"image/png", "image/bmp"}) {
    const QByteArray bytes = md->data(type);
    QImage image;
    ASSERT_TRUE(image.loadFromData(bytes)) << type;
    EXPECT_EQ(image.size(), QSize(3, 2)) << type;
    EXPECT_EQ(PixelOf(image, 0, 0), 0xFF0000u) << type;
    EXPECT_EQ(PixelOf(image, 1, 0), 0x00FF00u) << type;
    EXPECT_EQ(PixelOf(image, 2, 0), 0x0000FFu) << type;
    EXPECT_EQ(PixelOf(image, 1, 1), 0x000000u) << type;
    EXPECT_EQ(PixelOf(image, 2, 1), 0x808080u) << type;
  }
  // a BMP file is the DIB behind its 14-byte file header
  const QByteArray bmp = md->data("image/bmp");
  ASSERT_EQ(static_cast<size_t>(bmp.size()), dib.size() + 14);
  EXPECT_EQ(bmp.left(2), "BM");
  EXPECT_EQ(bmp.mid(14).toStdString(), dib);
  // The offset of the pixels is the 14-byte file header plus the 40-byte DIB header, 54.
  EXPECT_EQ(static_cast<unsigned char>(bmp[10]), 54) << "pixels after the header";
  // a block that is no DIB is offered, but gives no picture
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Four bytes can't even hold the header. The picture type then gives no data, while the own type
  // still passes the bytes on unchanged.
  SetClipboardData(CF_DIB, Block("dib!", 4));
  CloseClipboard();
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->data("image/png").isEmpty());
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("application/x-lx-format;8"), "dib!");
}

TEST_F(InputTest, APromisedDibIsRenderedWhenAnotherProgramAsksForIt) {
  // Handles the message in WindowProc itself, so this local type needs no message map.
  struct CDibOwner : public CWnd {
    LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp) override {
      if (msg == WM_RENDERFORMAT) {
        g_log.push_back("render " + std::to_string(wp));
        const std::string dib = SmallDib();
        SetClipboardData(static_cast<UINT>(wp), Block(dib.data(), dib.size()));
        return 0;
      }
      return CWnd::WindowProc(msg, wp, lp);
    }
  } owner;
  ASSERT_TRUE(owner.Create(nullptr, "Owner", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(OpenClipboard(owner.m_hWnd));
  EmptyClipboard();
  SetClipboardData(CF_DIB, nullptr);
  CloseClipboard();
  EXPECT_TRUE(g_log.empty()) << "nothing rendered before it is asked for";
  const QMimeData* md = QGuiApplication::clipboard()->mimeData();
  // Listing the formats must work from the promise alone; the single log entry checked further
  // down shows that it rendered nothing extra.
  ASSERT_TRUE(md->formats().contains("image/png"));
  QImage image;
  ASSERT_TRUE(image.loadFromData(md->data("image/png")));
  EXPECT_EQ(PixelOf(image, 0, 0), 0xFF0000u);
  // The 64 bytes of the DIB and the 14-byte file header make 78.
  EXPECT_EQ(md->data("image/bmp").size(), static_cast<qsizetype>(SmallDib().size() + 14));
  EXPECT_EQ(g_log, (std::vector<std::string>{"render 8"})) << "rendered once";
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The program's own reader gets the block that was rendered for the others.
  EXPECT_EQ(Read(GetClipboardData(CF_DIB)), SmallDib());
  CloseClipboard();
}

TEST_F(InputTest, AnotherProgramsImageIsADibOfTwentyFourBitsOverWhite) {
  QImage picture(4, 3, QImage::Format_ARGB32);
  picture.fill(qRgba(0, 0, 0, 0));  // clear
  // One opaque pixel in the top left corner and one in the bottom right show a flipped or mirrored
  // picture at once.
  picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
  picture.setPixel(3, 2, qRgba(0, 0, 255, 255));
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  ASSERT_TRUE(picture.save(&png, "PNG"));
  // The clipboard takes the object over in setMimeData, so the test never deletes it.
  auto* md = new QMimeData;
  md->setData("image/png", png.data());
  QGuiApplication::clipboard()->setMimeData(md);
  // Only a PNG is there; CF_DIB is offered because it can be made from it.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_DIB);
  ASSERT_NE(h, nullptr);
  const std::string dib = Read(h);
  CloseClipboard();
  // Four pixels of 3 bytes are 12, already a multiple of 4, so the rows need no padding.
  ASSERT_EQ(dib.size(), 40u + 12u * 3u);
  const auto* p = reinterpret_cast<const unsigned char*>(dib.data());
  EXPECT_EQ(p[0], 40);
  EXPECT_EQ(p[4], 4);
  EXPECT_EQ(p[8], 3) << "bottom-up";
  EXPECT_EQ(p[14], 24);
  auto at = [&](int x, int y) {  // blue, green, red of the picture's pixel (x, y)
    // Rows are stored bottom-up: y = 0 is the third row, at 40 + 24 = 64, and y = 2 is the first,
    // at 40.
    const unsigned char* q = p + 40 + 12 * (2 - y) + 3 * x;
    return std::vector<int>{q[0], q[1], q[2]};
  };
  EXPECT_EQ(at(0, 0), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(at(3, 2), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(at(1, 1), (std::vector<int>{255, 255, 255})) << "clear pixels are white";
  // bytes that are no image: the format goes
  auto* junk = new QMimeData;
  // The type promises a picture, and the bytes show only on conversion that there is none. That is
  // why the format is asked for before its absence is checked.
  junk->setData("image/png", "not a picture");
  QGuiApplication::clipboard()->setMimeData(junk);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_DIB), nullptr);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  CloseClipboard();
}

// Another run of the program counts its clipboards from 1 as well: its
// data are read, never taken for what this run put there.
TEST_F(InputTest, AnotherRunsFormatsAreReadEvenWithTheSameSerial) {
  const UINT own = RegisterClipboardFormat("Loxmere Object");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(own, Block("mine", 4));
  CloseClipboard();
  const QMimeData* ours = QGuiApplication::clipboard()->mimeData();
  // The identity begins with the process number and a colon. This is what tells runs apart when
  // their serials are equal.
  const QByteArray identity = ours->data("application/x-lx-clipboard-serial");
  ASSERT_TRUE(identity.startsWith(QByteArray::number(static_cast<qint64>(::getpid())) + ':')) << identity.data();
  // the other run: another process, the same serial
  QByteArray other = identity;
  // Swaps only the part before the colon, so 1234:1 would become 1235:1 and the serial stays the
  // same.
  other.replace(0, other.indexOf(':'), QByteArray::number(static_cast<qint64>(::getpid()) + 1));
  auto* md = new QMimeData;
  md->setData("application/x-lx-clipboard-serial", other);
  // Own formats travel under their registered name, since their numbers may differ from one run to
  // the next.
  md->setData("application/x-lx-named;Loxmere Object", "theirs");
  QGuiApplication::clipboard()->setMimeData(md);
  EXPECT_TRUE(IsClipboardFormatAvailable(own));
  ASSERT_TRUE(OpenClipboard(nullptr));
  // "mine" here would mean that the data of this run were taken for the other's.
  EXPECT_EQ(Read(GetClipboardData(own)), "theirs");
  CloseClipboard();
}

// A format registered with a MIME type of other programs: offered in it,
// and taken from it when another program puts it there.
bool Upper(const void* p, size_t n, std::string* out) {
  // The way out: turns the block's bytes into what other programs get, so "quiet" is offered as
  // "QUIET".
  out->assign(static_cast<const char*>(p), n);
  // The cast to unsigned char is needed because toupper is undefined for negative values.
  for (char& c : *out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return true;
}
// The way in: makes a new block from the other program's bytes. Empty input gives null, meaning no
// data.
HGLOBAL Lower(const void* p, size_t n) {
  if (n == 0) return nullptr;
  std::string s(static_cast<const char*>(p), n);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return Block(s.data(), s.size());
}
TEST_F(InputTest, RegisteredMimeTypesOfOtherPrograms) {
  const UINT shout = RegisterClipboardFormat("Shouting");
  AfxRegisterClipboardMime(shout, "text/x-shout", Upper, Lower);
  // The named type comes before the registered one; the last part of this test relies on the same
  // order when reading.
  EXPECT_EQ(AfxClipboardMimeTypes(shout),
            (std::vector<std::string>{"application/x-lx-named;Shouting", "text/x-shout"}));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(shout, Block("quiet", 5));
  CloseClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/x-shout"), "QUIET");
  auto* md = new QMimeData;
  md->setData("text/x-shout", "LOUD");
  QGuiApplication::clipboard()->setMimeData(md);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Only the foreign type is present, so the data have to come through Lower.
  EXPECT_EQ(Read(GetClipboardData(shout)), "loud");
  CloseClipboard();
  // the program's own type is preferred to the other program's
  md = new QMimeData;
  md->setData("text/x-shout", "LOUD");
  md->setData("application/x-lx-named;Shouting", "as it was");
  QGuiApplication::clipboard()->setMimeData(md);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Both types are present. "loud" here would mean that the converted foreign data had won over
  // the exact copy.
  EXPECT_EQ(Read(GetClipboardData(shout)), "as it was");
  CloseClipboard();
}
}  // namespace
