// A worksheet opened in its window through File > Open and saved by a
// client of its automation objects: the document's SaveAs takes the
// automation file-format codes (15 the dBASE table; 13 and unknown codes
// refused), checks its name and options, and answers False with the reason
// in the error information.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "afx/CommonDialogs.h"
#include "afx/Dialog.h"
#include "afx/Input.h"
#include "app/SplashWindow.h"
#include "com/Unknown.h"
#include "com/Variant.h"
#include "program_fixture.h"
#include "worksheet/WksAutomation.h"
#include "worksheet/WksDocView.h"
#include "worksheet/WksLibrary.h"

namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int g_boxes = 0;
int CountBox(const char*, const char*, UINT)
{
  ++g_boxes;
  return IDOK;
}

// The description and help context of the thread's error information
// (empty and 0 without one); the information is taken.
std::pair<std::string, DWORD> TakeErrorInfo()
{
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info)
    return {std::string(), 0};
  BSTR text;
  DWORD context = 0;
  info->GetDescription(&text);
  info->GetHelpContext(&context);
  info->Release();
  return {text, context};
}

class WorksheetScriptedSave : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    lxtest::ProgramFixture::SetUp();
    CSplashWnd::HideSplash();
    g_boxes = 0;
    oldBox = AfxSetMessageBoxHook(&CountBox);
    table = dir / "numbers.csv";
    std::ofstream(table) << "x,y\n1,2\n3,4\n";
    ASSERT_TRUE(OpenThroughFileOpen(table));
  }
  void TearDown() override
  {
    if (document)
      document->Release();
    AfxClearModalActions();
    AfxSetMessageBoxHook(oldBox);
    lxtest::ProgramFixture::TearDown();
  }

  // File > Open with the table chosen in its dialog; the worksheet's
  // document, its view and the document's automation object.
  bool OpenThroughFileOpen(const fs::path& path)
  {
    AfxQueueModalAction(lxtest::ChooseFile(path.string()));
    frame->SendMessage(WM_COMMAND, 57601);
    AfxPumpMessages();
    std::vector<CDocument*> sheets = windows.worksheets->Documents();
    sheet = sheets.empty() ? nullptr : dynamic_cast<CWksDoc*>(sheets.back());
    if (!sheet)
      return false;
    POSITION pos = sheet->GetFirstViewPosition();
    view = pos ? dynamic_cast<CWksView*>(sheet->GetNextView(pos)) : nullptr;
    document = GetWksAutomationObject(sheet->GetSheetWindow(), true);
    return view && document;
  }

  // SaveAs(name, options, code): its result code and answer.
  HRESULT SaveAs(const std::string& name, const std::string& options, int code, bool* saved)
  {
    VARIANT r;
    VariantInit(&r);
    HRESULT hr = DispatchCall(document, "SaveAs", DISPATCH_METHOD,
                              {VariantBstr(name), VariantBstr(options), VariantI4(code)}, &r);
    *saved = r.vt == VT_BOOL && r.boolVal == VARIANT_TRUE;
    return hr;
  }

  fs::path table;
  CWksDoc* sheet = nullptr;
  CWksView* view = nullptr;
  IDispatch* document = nullptr;
  AfxMessageBoxHook oldBox = nullptr;
};

TEST_F(WorksheetScriptedSave, CodeFifteenWritesADbaseTableUnderTheNameGiven)
{
  const fs::path out = dir / "table.dat";
  bool saved = false;
  ASSERT_EQ(SaveAs(out.string(), "", 15, &saved), S_OK);
  EXPECT_TRUE(saved);
  const std::string bytes = ReadWhole(out);
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x03);  // a dBASE table's version byte, not text
  EXPECT_EQ(bytes.find("x,y"), std::string::npos);
  EXPECT_EQ(fs::path(sheet->GetPathName().c_str()), out);
  CString caption;
  view->GetParentFrame()->GetWindowText(caption);
  EXPECT_NE(std::string(caption.c_str()).find("table.dat"), std::string::npos) << caption.c_str();
  EXPECT_EQ(g_boxes, 0);
}

// Each refused argument: False, nothing written, the reason in the error
// information with the message's number as its help context, no box.
TEST_F(WorksheetScriptedSave, RefusedArgumentsAnswerFalseWithTheReason)
{
  const std::string target = (dir / "refused.csv").string();
  struct Case {
    std::string name, options;
    int code;
    const char* reason;
  } cases[] = {
      {target, "", 13, "Invalid file format code"},
      {target, "", 16, "Invalid file format code"},
      {target, "", -1, "Invalid file format code"},
      {(dir / std::string(260, 'n')).string() + ".csv", "", -3, "Invalid file name"},
      {target, std::string(520, 'o'), -3, "Invalid options string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason + std::string(" / code ") + std::to_string(c.code));
    bool saved = true;
    EXPECT_EQ(SaveAs(c.name, c.options, c.code, &saved), S_OK);
    EXPECT_FALSE(saved);
    const auto error = TakeErrorInfo();
    EXPECT_EQ(error.first, c.reason);
    EXPECT_EQ(error.second & 0xFFFF, 19080u);
    EXPECT_FALSE(fs::exists(target));
  }
  EXPECT_EQ(g_boxes, 0);
  EXPECT_EQ(fs::path(sheet->GetPathName().c_str()), table);
}

}  // namespace
