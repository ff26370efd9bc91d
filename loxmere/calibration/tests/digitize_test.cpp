// Digitizing coordinates in a real map view off screen: the units question,
// clicks appended to the editor, closing and reopening it, the questions
// before unsaved points go, and the BNA and BLN forms against hand-written
// files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "afx/Dialog.h"
#include "afx/Input.h"
#include "afx/Wnd.h"
#include "calibration/Digitize.h"
#include "docking/Docking.h"
#include "app/ProgramMenus.h"
#include "calibration/tests/map_view_fixture.h"
#include "document/PageCoordinates.h"
#include "objects/DL_Text.h"
#include "testmain/TestInput.h"
#include "win/messages.h"
#include "zoride/zoride.h"

namespace fs = std::filesystem;

namespace {

// The four-line example: two coordinate lines, a word, one more line.
const char kFourLines[] = "1.5, 2.5\r\n3, 4\r\nbreak\r\n5, 6\r\n";

// A line of two numbers is a point, and any other text ends the current run without being written.
// The example therefore gives a run of two points and a run of one, each with its own header.
TEST(DigitizedForms, BnaAndBlnOfTheFourLineExample)
{
  // Written by hand from the two forms' description.
  const std::string bna = "\"\",\"\",-2\r\n1.5, 2.5\r\n3, 4\r\n\"\",\"\",1\r\n5, 6\r\n";
  // BNA marks the run of two as -2 and the single point as 1, while BLN writes the plain count
  // followed by 1, so the two headers differ even for the same runs.
  const std::string bln = "2 1\r\n1.5, 2.5\r\n3, 4\r\n1 1\r\n5, 6\r\n";
  EXPECT_EQ(DigitizedAsBna(kFourLines), bna);
  EXPECT_EQ(DigitizedAsBln(kFourLines), bln);
  // A last line without its line end still counts.
  EXPECT_EQ(DigitizedAsBln("7, 8"), "1 1\r\n7, 8\r\n");
  // Without any point there is no run, so not even a header is written.
  EXPECT_EQ(DigitizedAsBna("no numbers\r\n"), "");
}

// The result is how many numbers the line begins with. The cursor moves past the line end even
// when that is 0, so a caller looping over the text cannot get stuck on a word.
TEST(DigitizedForms, LinesReadAsTwoNumbers)
{
  const char* text = "1, 2\nword\n3\n";
  const char* cursor = text;
  EXPECT_EQ(ParseDigitizedLine(&cursor), 2);
  EXPECT_STREQ(cursor, "word\n3\n");
  EXPECT_EQ(ParseDigitizedLine(&cursor), 0);
  EXPECT_EQ(ParseDigitizedLine(&cursor), 1);
  // The cursor now stands on the terminating null, which is how a caller can tell that the text is
  // used up.
  EXPECT_STREQ(cursor, "");
}

TEST(DigitizedForms, TextObjectsAreTextsAndIdLabels)
{
  std::unique_ptr<DL_Text> text(MakeTextObject(DOK_TEXT, "a", RECT{0, 0, 1, 1}));
  std::unique_ptr<DL_Text> pid(MakeTextObject(DOK_PID, "a", RECT{0, 0, 1, 1}));
  std::unique_ptr<DL_Text> sid(MakeTextObject(DOK_SID, "a", RECT{0, 0, 1, 1}));
  EXPECT_TRUE(IsTextObject(text.get()));
  EXPECT_TRUE(IsTextObject(pid.get()));
  EXPECT_TRUE(IsTextObject(sid.get()));
  // A null object is accepted and simply is not a text, so callers need not test for it first.
  EXPECT_FALSE(IsTextObject(nullptr));
}

// The reply Answer gives to each message box. A test sets it before the action that asks, and
// SetUp resets it together with g_boxes so that nothing carries over.
int g_boxAnswer = IDNO;
std::vector<std::string> g_boxes;
// Replaces the real message box, which would wait for a user. It records the question and returns
// the prepared reply; a null text is kept as an empty string, since std::string cannot be built
// from null.
int Answer(const char* text, const char*, UINT)
{
  g_boxes.push_back(text ? text : "");
  return g_boxAnswer;
}

class DigitizeTest : public calibtest::MapViewFixture {
 protected:
  void SetUp() override
  {
    MapViewFixture::SetUp();
    doc->m_mapToPageScale = GPOINT{1, -1};
    ShowView();
    g_boxes.clear();
    g_boxAnswer = IDNO;
    oldHook = AfxSetMessageBoxHook(Answer);
    // The units are a global that OK in the units question overwrites, so they are set afresh for
    // every test.
    g_digitizeUnits = 3;
  }
  void TearDown() override
  {
    // Ending the tool may ask about unsaved points. A Cancel left over from the test would keep
    // the tool alive, so the reply is No, and the hook is removed only after EndView.
    g_boxAnswer = IDNO;
    EndView<CDigitizeTool>();
    AfxSetMessageBoxHook(oldHook);
    MapViewFixture::TearDown();
  }
  // Null when no tool is active or the current one is of another kind, so tests can use it to
  // check that digitizing has ended.
  CDigitizeTool* Tool() { return dynamic_cast<CDigitizeTool*>(doc->GetCurrentTool()); }
  // The line a click at the page point gives (map units, the document's format).
  std::string LineAt(POINT device)
  {
    // Follows the path of a click: device to page coordinates, page to map, then the document's
    // number format. Both conversions work in place.
    view.DeviceToLogical(&device, 1);
    GPOINT p{double(device.x), double(device.y)};
    PageToMap(*doc, &p, &p, 1);
    char x[256], y[256];
    FormatDocumentNumber(*doc, p.x, x);
    FormatDocumentNumber(*doc, p.y, y);
    return std::string(x) + ", " + y + "\r\n";
  }
  AfxMessageBoxHook oldHook = nullptr;
};

TEST_F(DigitizeTest, WithoutACoordinateSystemNoQuestionAndMapUnits)
{
  bool asked = false;
  // Queued only to catch a question that should not come. If it did, Cancel would close it and
  // asked would report it.
  AfxQueueModalAction([&](CWnd* d) {
    asked = true;
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  ASSERT_TRUE(OnDigitizeCommand());
  EXPECT_FALSE(asked);
  // The callback was never used, so it is removed before it can answer some later dialog.
  AfxClearModalActions();
  ASSERT_NE(Tool(), nullptr);
  EXPECT_TRUE(DigitizeCommandChecked(doc.get()));
  // The editor is created by the first click, not by the command, so there is none yet.
  EXPECT_EQ(Tool()->Editor(), nullptr);
  const POINT a = Device(2000, 3000), b = Device(7000, 8000);
  lxtest::Click(&view, a);
  lxtest::Click(&view, b);
  ASSERT_NE(Tool()->Editor(), nullptr);
  CString caption;
  Tool()->Editor()->GetWindowText(caption);
  EXPECT_EQ(std::string(caption), "digit.dat");
  EXPECT_EQ(Tool()->Editor()->Text(), LineAt(a) + LineAt(b));
}

TEST_F(DigitizeTest, TheUnitsQuestionWithACoordinateSystemAndCancelStartsNothing)
{
  doc->m_mapFrame.coordSystem.params.type = kProjLatLon;
  g_digitizeUnits = 4;
  int shown = -1;
  AfxQueueModalAction([&](CWnd* d) {
    auto* combo = static_cast<CComboBox*>(d->GetDlgItem(100));
    // The units value is read from the item's data, because the position in the list need not
    // equal it.
    shown = static_cast<int>(combo->GetItemData(combo->GetCurSel()));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  // The command returns true even after Cancel; only the missing tool shows that nothing was
  // started.
  ASSERT_TRUE(OnDigitizeCommand());
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(Tool(), nullptr);
  EXPECT_EQ(g_digitizeUnits, 4);
  AfxQueueModalAction([&](CWnd* d) {
    auto* combo = static_cast<CComboBox*>(d->GetDlgItem(100));
    combo->SetCurSel(combo->FindStringExact(-1, "Lat/Lon"));
    d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  ASSERT_TRUE(OnDigitizeCommand());
  ASSERT_NE(Tool(), nullptr);
  EXPECT_EQ(Tool()->units, 3);
  EXPECT_EQ(g_digitizeUnits, 3);
}

TEST_F(DigitizeTest, ClosingAsksAndTheNextClickOpensAnEmptyEditor)
{
  ASSERT_TRUE(OnDigitizeCommand());
  lxtest::Click(&view, Device(2000, 3000));
  ASSERT_NE(Tool()->Editor(), nullptr);
  g_boxAnswer = IDNO;
  // SendMessage returns after the close has been handled, so the question is already recorded and
  // the editor gone on the next lines.
  Tool()->Editor()->SendMessage(WM_CLOSE);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Save changes to 'digit.dat'?");
  EXPECT_EQ(Tool()->Editor(), nullptr);
  ASSERT_NE(Tool(), nullptr);  // the tool goes on
  const POINT next = Device(4000, 4000);
  lxtest::Click(&view, next);
  ASSERT_NE(Tool()->Editor(), nullptr);
  // Only the new point is there: the one dropped with No does not return in the new editor.
  EXPECT_EQ(Tool()->Editor()->Text(), LineAt(next));
  CString caption;
  Tool()->Editor()->GetWindowText(caption);
  EXPECT_EQ(std::string(caption), "digit.dat");
}

TEST_F(DigitizeTest, TheEditorsKeysGoThroughItsAcceleratorTable)
{
  ASSERT_TRUE(RegisterProgramMenus());
  ASSERT_TRUE(OnDigitizeCommand());
  lxtest::Click(&view, Device(2000, 3000));
  CDigitizeEditor* editor = Tool()->Editor();
  ASSERT_NE(editor, nullptr);
  const std::string file = (dir / "keys.dat").string();
  // Gives the editor a file of its own, so that Ctrl+S below has somewhere to write.
  ASSERT_TRUE(editor->SaveAs(file.c_str()));
  editor->SetText("1, 2\r\n3, 4\r\n");
  // Set by hand, so that finding it false after Ctrl+S shows the save took place.
  editor->changed = true;
  // Ctrl+S in the edit control saves (the key does not reach the control)
  EXPECT_FALSE(BCGPTypeKey(&editor->Edit(), 'S', TRUE));
  EXPECT_FALSE(editor->changed);
  std::ifstream in(file, std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved, "1, 2\r\n3, 4\r\n");
  // Ctrl+X cuts the selection, Ctrl+Z gives it back, Ctrl+Insert copies
  // and Shift+Insert pastes
  editor->Edit().SetSel(0, 5);
  EXPECT_FALSE(BCGPTypeKey(&editor->Edit(), 'X', TRUE));
  EXPECT_EQ(editor->Text(), "3, 4\r\n");
  EXPECT_FALSE(BCGPTypeKey(&editor->Edit(), 'Z', TRUE));
  EXPECT_EQ(editor->Text(), "1, 2\r\n3, 4\r\n");
  // Four positions leave the line end out, so the pasted copy ends the text without one.
  editor->Edit().SetSel(0, 4);
  EXPECT_FALSE(BCGPTypeKey(&editor->Edit(), 'C', TRUE));
  const int end = static_cast<int>(std::string(CString([&] {
    CString t;
    editor->Edit().GetWindowText(t);
    return t;
  }())).size());
  // The caret goes behind the last character with nothing selected, so the paste appends and
  // replaces nothing.
  editor->Edit().SetSel(end, end);
  EXPECT_FALSE(BCGPTypeKey(&editor->Edit(), 'V', TRUE));
  EXPECT_EQ(editor->Text(), "1, 2\r\n3, 4\r\n1, 2");
  // the table also holds Alt+Backspace, Ctrl+Insert and Shift+Insert
  HACCEL table = LoadAccelerators(nullptr, 103);
  ASSERT_NE(table, nullptr);
  // With a null buffer CopyAcceleratorTable only returns the number of entries, which sizes the
  // vector for the second call.
  std::vector<ACCEL> keys(static_cast<size_t>(CopyAcceleratorTable(table, nullptr, 0)));
  CopyAcceleratorTable(table, keys.data(), static_cast<int>(keys.size()));
  DestroyAcceleratorTable(table);
  // The mask drops flags such as FVIRTKEY but keeps all three modifiers, so Ctrl+Shift+O would not
  // pass as Ctrl+O.
  const auto has = [&](WORD key, BYTE modifier, WORD command) {
    for (const ACCEL& a : keys)
      if (a.key == key && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == modifier && a.cmd == command)
        return true;
    return false;
  };
  EXPECT_EQ(keys.size(), 10u);
  EXPECT_TRUE(has(VK_BACK, FALT, 57643));
  EXPECT_TRUE(has(VK_INSERT, FCONTROL, 57634));
  EXPECT_TRUE(has(VK_INSERT, FSHIFT, 57637));
  EXPECT_TRUE(has('A', FCONTROL, 57604));
  EXPECT_TRUE(has('O', FCONTROL, 57601));
  // a plain key still types into the control
  EXPECT_TRUE(BCGPTypeKey(&editor->Edit(), 'Q'));
}

TEST_F(DigitizeTest, EscWithUnsavedPointsAndCancelKeepsTheTool)
{
  ASSERT_TRUE(OnDigitizeCommand());
  lxtest::Click(&view, Device(2000, 3000));
  g_boxAnswer = IDCANCEL;
  // The reply is Cancel, so Esc must leave both the tool and its editor with the points.
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(g_boxes.size(), 1u);
  ASSERT_NE(Tool(), nullptr);
  ASSERT_NE(Tool()->Editor(), nullptr);
  // No: the tool ends, and its editor with it.
  g_boxAnswer = IDNO;
  lxtest::Key(&view, VK_ESCAPE);
  EXPECT_EQ(Tool(), nullptr);
}

TEST_F(DigitizeTest, OpenAsksBeforeDroppingUnsavedPointsAndSaveAsWritesTheForm)
{
  ASSERT_TRUE(OnDigitizeCommand());
  lxtest::Click(&view, Device(2000, 3000));
  CDigitizeEditor* editor = Tool()->Editor();
  ASSERT_NE(editor, nullptr);
  const std::string points = editor->Text();
  const fs::path other = fs::path(dir) / "other.dat";
  std::ofstream(other, std::ios::binary) << kFourLines;
  g_boxAnswer = IDCANCEL;
  // Cancel makes Open return false before the text is replaced, so the digitized points survive.
  EXPECT_FALSE(editor->Open(other.c_str()));
  EXPECT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(editor->Text(), points);

  editor->SetText(kFourLines);
  const fs::path bna = fs::path(dir) / "points.bna";
  // The .bna extension selects the form, so the file gets headers while the editor's own text
  // stays as plain lines.
  ASSERT_TRUE(editor->SaveAs(bna.c_str()));
  EXPECT_FALSE(editor->changed);
  std::ifstream in(bna, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, "\"\",\"\",-2\r\n1.5, 2.5\r\n3, 4\r\n\"\",\"\",1\r\n5, 6\r\n");
  CString caption;
  editor->GetWindowText(caption);
  EXPECT_EQ(std::string(caption), "points.bna");
  // Saved: Open replaces the text without a question.
  g_boxes.clear();
  ASSERT_TRUE(editor->Open(other.c_str()));
  EXPECT_TRUE(g_boxes.empty());
  // Opening a .dat file takes its contents as they are, the word line included.
  EXPECT_EQ(editor->Text(), kFourLines);
}

TEST_F(DigitizeTest, APlaceTheProjectionCannotTakeAddsNoLine)
{
  doc->m_mapFrame.coordSystem.params.type = kProjAlbers;
  AfxQueueModalAction([&](CWnd* d) { d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); });
  ASSERT_TRUE(OnDigitizeCommand());
  // The first click converts normally; it opens the editor and gives the text that the failing
  // click must not change.
  lxtest::Click(&view, Device(2000, 2000));
  ASSERT_NE(Tool()->Editor(), nullptr);
  const std::string before = Tool()->Editor()->Text();
  // The library fails from its next conversion on: the click adds nothing.
  ZORide::ProjFailAfterCalls(0);
  lxtest::Click(&view, Device(3000, 3000));
  // The forced failure outlasts the click, so it is switched off before anything else needs a
  // conversion.
  ZORide::ProjFailAfterCalls(-1);
  EXPECT_EQ(Tool()->Editor()->Text(), before);
  // These are the leading digits of the largest double, which a failed conversion could leave
  // behind as a coordinate.
  EXPECT_EQ(before.find("1.79769"), std::string::npos);
}

}  // namespace
