// The program as it starts, with a second window on its first map document
// made through its own Application object: the windows' captions carry
// their numbers, the close button of one of two windows closes only that
// window, and the close button of the last window of a modified document
// asks whether to save it. A map whose Digitize editor holds unsaved points
// asks about them first, and a cancel keeps the map open.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx/Wnd.h"
#include "automation/AutoObjects.h"
#include "calibration/Digitize.h"
#include "document/Tool.h"
#include "testmain/TestInput.h"
#include "program_fixture.h"

namespace {

std::vector<std::string> g_asked;
int g_answer = IDCANCEL;

int RecordBox(const char* text, const char*, UINT)
{
  g_asked.emplace_back(text ? text : "");
  return g_answer;
}

class DocumentWindowsInTheProgram : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    ProgramFixture::SetUp();
    ASSERT_NE(doc, nullptr);
    document = ComPtr<IDispatch>::Attach(automation::DocumentObject(doc));
    ASSERT_TRUE(document);
    g_asked.clear();
    oldHook = AfxSetMessageBoxHook(&RecordBox);
  }
  void TearDown() override
  {
    AfxSetMessageBoxHook(oldHook);
    document.Reset();
    if (doc)
      doc->SetModifiedFlag(false);
    ProgramFixture::TearDown();
  }
  static std::string Text(CWnd* w)
  {
    CString text;
    w->GetWindowText(text);
    return static_cast<const char*>(text);
  }
  std::vector<CView*> Views() { return windows.files->DocumentViews(doc); }

  ComPtr<IDispatch> document;
  AfxMessageBoxHook oldHook = nullptr;
};

TEST_F(DocumentWindowsInTheProgram, TwoWindowsAreNumberedAndOneClosesAlone)
{
  const std::string title = static_cast<const char*>(doc->GetTitle());
  ASSERT_EQ(Views().size(), 1u);
  EXPECT_EQ(Text(windows.files->GetDocumentFrame(doc)), title);
  VARIANT r;
  ASSERT_EQ(DispatchCall(document.get(), "NewWindow", DISPATCH_METHOD, {}, &r), S_OK);
  VariantClear(&r);
  AfxPumpMessages();
  const std::vector<CView*> views = Views();
  ASSERT_EQ(views.size(), 2u);
  CMDIChildWnd* first = windows.files->GetViewFrame(views[0]);
  CMDIChildWnd* second = windows.files->GetViewFrame(views[1]);
  ASSERT_TRUE(first && second && first != second);
  EXPECT_EQ(Text(first), title + ":1");
  EXPECT_EQ(Text(second), title + ":2");
  // the new window is the active one, and its view shows the document
  EXPECT_EQ(frame->MDIGetActive(), second);
  EXPECT_EQ(views[1]->GetDocument(), doc);
  // a modified document: the close button of one of its two windows closes
  // that window alone, without a question
  doc->SetModifiedFlag(true);
  second->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  EXPECT_TRUE(g_asked.empty());
  ASSERT_EQ(Views().size(), 1u);
  EXPECT_EQ(windows.files->Documents().size(), 1u);
  EXPECT_EQ(Text(windows.files->GetDocumentFrame(doc)), title);
  // the last window asks; cancelled, the document and its window stay
  g_answer = IDCANCEL;
  windows.files->GetDocumentFrame(doc)->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  ASSERT_EQ(g_asked.size(), 1u);
  EXPECT_EQ(g_asked[0], "Save changes to " + title + "?");
  EXPECT_EQ(windows.files->Documents().size(), 1u);
  EXPECT_EQ(Views().size(), 1u);
}

// Window > New Window, the frame's menu item: a second window on the active
// map, numbered as the first, active, and greyed when no document window
// is open.
TEST_F(DocumentWindowsInTheProgram, WindowNewWindowOpensASecondWindowOnTheActiveMap)
{
  const std::string title = static_cast<const char*>(doc->GetTitle());
  ASSERT_TRUE(Enabled(57648));
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Window", 57648));
  AfxPumpMessages();
  const std::vector<CView*> views = Views();
  ASSERT_EQ(views.size(), 2u);
  CMDIChildWnd* second = windows.files->GetViewFrame(views[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Text(windows.files->GetViewFrame(views[0])), title + ":1");
  EXPECT_EQ(Text(second), title + ":2");
  EXPECT_EQ(frame->MDIGetActive(), second);
  EXPECT_EQ(frame->GetActiveDocument(), doc);
  // again, from the new window: a third one
  ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Window", 57648));
  AfxPumpMessages();
  EXPECT_EQ(Views().size(), 3u);
  EXPECT_EQ(windows.files->Documents().size(), 1u);
  windows.files->DiscardAll();
  AfxPumpMessages();
  doc = nullptr;
  view = nullptr;
  EXPECT_FALSE(Enabled(57648));
  EXPECT_FALSE(frame->MenuBar().ChooseMenuItem("Window", 57648));
}

// Closing a map while the Digitize tool holds points asks about the points
// first; Cancel keeps the map, its window and the tool.
TEST_F(DocumentWindowsInTheProgram, ClosingAMapAsksFirstAboutTheDigitizedPointsAndCancelKeepsIt)
{
  ASSERT_NE(view, nullptr);
  frame->SendMessage(WM_COMMAND, MAKEWPARAM(TOOL_DIGITIZE, 0), 0);
  AfxPumpMessages();
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  ASSERT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_DIGITIZE);
  lxtest::Click(view, POINT{60, 60});
  AfxPumpMessages();
  auto* tool = dynamic_cast<CDigitizeTool*>(doc->GetCurrentTool());
  ASSERT_NE(tool, nullptr);
  ASSERT_NE(tool->Editor(), nullptr);
  ASSERT_FALSE(doc->IsModified());
  // cancelled: the map, its window, the tool and its points stay
  g_answer = IDCANCEL;
  windows.files->GetDocumentFrame(doc)->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  ASSERT_EQ(g_asked, std::vector<std::string>{"Save changes to 'digit.dat'?"});
  ASSERT_EQ(windows.files->Documents().size(), 1u);
  EXPECT_EQ(doc->GetCurrentTool(), tool);
  ASSERT_NE(tool->Editor(), nullptr);
  EXPECT_FALSE(tool->Editor()->Text().empty());
  // the same with a changed map: the points are asked about before the map
  doc->SetModifiedFlag(true);
  g_asked.clear();
  windows.files->GetDocumentFrame(doc)->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  ASSERT_EQ(g_asked, std::vector<std::string>{"Save changes to 'digit.dat'?"});
  EXPECT_EQ(windows.files->Documents().size(), 1u);
  // the points let go, the map's own question comes next; cancelled, the
  // map stays with the tool ended
  g_asked.clear();
  const std::string title = static_cast<const char*>(doc->GetTitle());
  AfxSetMessageBoxHook([](const char* text, const char*, UINT) {
    g_asked.emplace_back(text ? text : "");
    return g_asked.size() == 1 ? IDNO : IDCANCEL;
  });
  windows.files->GetDocumentFrame(doc)->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  ASSERT_EQ(g_asked, (std::vector<std::string>{"Save changes to 'digit.dat'?", "Save changes to " + title + "?"}));
  ASSERT_EQ(windows.files->Documents().size(), 1u);
  ASSERT_NE(doc->GetCurrentTool(), nullptr);
  EXPECT_EQ(doc->GetCurrentTool()->GetToolId(), TOOL_SELECT);
  // with no points left to ask about, No closes the map without a question
  // from the tool
  g_asked.clear();
  g_answer = IDNO;
  AfxSetMessageBoxHook(&RecordBox);
  windows.files->GetDocumentFrame(doc)->SendMessage(WM_CLOSE);
  AfxPumpMessages();
  EXPECT_EQ(g_asked, std::vector<std::string>{"Save changes to " + title + "?"});
  EXPECT_TRUE(windows.files->Documents().empty());
  doc = nullptr;
}

}  // namespace
