// The editor window off screen: the error line in colour 4 with the caret at
// the error's column, the margin's breakpoints (a click toggles one; edits
// above move them), the next-statement arrow, colours and the text's line ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <cstdio>

#include "basic/Engine.h"
#include "basiceditor/EditorWindow.h"

using namespace basic;

namespace {

// Grabs the whole window widget, toolbar and margin included, so a pixel's place in the image is
// in the same coordinates that LineTop answers in. RGB32 makes the pixel reads plain colours
// without alpha.
QImage Picture(EditorWindow& ed)
{
  auto* w = static_cast<QWidget*>(ed.Widget());
  return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Takes a COLORREF apart from the low byte up: 0x0000FF gives red 255, green 0, blue 0.
QColor Color(uint32_t ref) { return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF)); }

const char* kBroken = "Sub Main\r\n  Dim i As Long\r\n  For i = 1 To 3\r\n    Debug.Print i\r\n  Next j\r\nEnd Sub\r\n";

TEST(EditorWindow, SyntaxErrorLineIsInColourFourWithTheCaretAtItsColumn)
{
  EditorWindow ed;
  ed.Resize(500, 220);
  ed.Show();
  ed.SetText(kBroken);
  Engine e;
  // Compiles what the editor gives back, not kBroken itself, so the error's line and column count
  // in the text that ShowError marks.
  ASSERT_FALSE(e.Compile(ed.Text()));
  ed.ShowError(e.SyntaxErr().line, e.SyntaxErr().column);
  EXPECT_EQ(ed.ErrorLine(), 5);
  EXPECT_EQ(ed.CaretLine(), 5);
  EXPECT_EQ(ed.CaretColumn(), 8);
  // Lets pending layout and paint events run before the picture is taken and LineTop is asked.
  QApplication::processEvents();
  QImage img = Picture(ed);
  EXPECT_TRUE(ed.SavePicture(::testing::TempDir() + "editor_error_line.png"));
  int h = ed.LineHeight();
  int x = img.width() - 30;  // right of the text, inside the line's band
  QColor four = Color(ed.GetColor(4));
  EXPECT_EQ(QColor(img.pixel(x, ed.LineTop(5) + h / 2)), four);
  EXPECT_NE(QColor(img.pixel(x, ed.LineTop(4) + h / 2)), four);
  // an edit clears the mark
  auto* edit = static_cast<QPlainTextEdit*>(ed.TextWidget());
  // textCursor() returns a copy, but inserting through it changes the document itself, so the mark
  // must be cleared by the text changing and not only by a key press.
  edit->textCursor().insertText("x");
  EXPECT_EQ(ed.ErrorLine(), 0);
}

TEST(EditorWindow, MarginClicksToggleBreakpointsThatFollowEdits)
{
  EditorWindow ed;
  ed.Resize(400, 240);
  ed.Show();
  ed.SetText(kBroken);
  QApplication::processEvents();
  std::vector<int> reported;
  ed.onBreakpointsChanged = [&](const std::vector<int>& l) { reported = l; };
  auto* w = static_cast<QWidget*>(ed.Widget());
  QWidget* margin = w->childAt(4, ed.LineTop(4) + 3);
  ASSERT_NE(margin, nullptr);
  // A mouse event carries a position in the margin's own coordinates, while LineTop counts from
  // the top of the window; the margin's y is taken off to get from one to the other.
  QPointF at(6, ed.LineTop(4) + ed.LineHeight() / 2 - margin->y());
  QMouseEvent press(QEvent::MouseButtonPress, at, margin->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // sendEvent returns after the handler has run, so the list and the callback can be checked at
  // once. Only the picture has to wait for processEvents.
  QApplication::sendEvent(margin, &press);
  EXPECT_EQ(ed.Breakpoints(), std::vector<int>{4});
  EXPECT_EQ(reported, std::vector<int>{4});
  QApplication::processEvents();
  QImage img = Picture(ed);
  // The bounds ask for a clearly red dot, not an exact shade, so smoothed edges or a slightly
  // different red still pass.
  QColor dot = img.pixel(9, ed.LineTop(4) + ed.LineHeight() / 2);
  EXPECT_GT(dot.red(), 150);
  EXPECT_LT(dot.green(), 60);
  // two lines typed at the top move it to line 6
  auto* edit = static_cast<QPlainTextEdit*>(ed.TextWidget());
  // A new cursor on the document stands at its very start, so both lines go in above the
  // breakpoint: 4 + 2 = 6.
  QTextCursor c(edit->document());
  c.insertText("' one\n' two\n");
  EXPECT_EQ(ed.Breakpoints(), std::vector<int>{6});
  EXPECT_EQ(reported, std::vector<int>{6});
  ed.ToggleBreakpoint(6);
  EXPECT_TRUE(ed.Breakpoints().empty());
}

TEST(EditorWindow, NextStatementArrowIsDrawnInTheMargin)
{
  EditorWindow ed;
  ed.Resize(400, 240);
  ed.Show();
  ed.SetText(kBroken);
  ed.SetNextStatementLine(3);
  QApplication::processEvents();
  QImage img = Picture(ed);
  // High red and green with low blue is yellow. The same spot one line higher must keep its blue,
  // which shows that the arrow stays in its own row.
  QColor arrow = img.pixel(8, ed.LineTop(3) + ed.LineHeight() / 2);
  EXPECT_GT(arrow.red(), 200);
  EXPECT_GT(arrow.green(), 200);
  EXPECT_LT(arrow.blue(), 80);
  QColor none = img.pixel(8, ed.LineTop(2) + ed.LineHeight() / 2);
  EXPECT_GT(none.blue(), 200);
  // Nothing here calls SetCaret: setting the next statement also takes the caret to its line.
  EXPECT_EQ(ed.CaretLine(), 3);
}

TEST(EditorWindow, ColoursSetAndResetAndTextKeepsCrLf)
{
  EditorWindow ed;
  // Mixes a LF, a lone CR and a last line without an end. Each comes back as CR LF, the last line
  // gains one too, and the two-byte é must survive the round trip.
  ed.SetText("Sub Main\n  x = \"é\"\rEnd Sub");
  EXPECT_EQ(ed.Text(), "Sub Main\r\n  x = \"é\"\r\nEnd Sub\r\n");
  EXPECT_FALSE(ed.IsModified());
  ed.SetColor(1, 0x0000FF);
  EXPECT_EQ(ed.GetColor(1), 0x0000FFu);
  ed.ResetColors();
  for (int i = 0; i < EditorWindow::kColorCount; ++i) EXPECT_EQ(ed.GetColor(i), EditorWindow::DefaultColor(i));
}

TEST(EditorWindow, PrintsTheScriptToAPdf)
{
  EditorWindow ed;
  ed.SetText("Sub Main\r\n  Debug.Print \"printed text\"\r\nEnd Sub\r\n");
  std::string pdf = ::testing::TempDir() + "script_print.pdf";
  ASSERT_TRUE(ed.PrintToPdf(pdf, "run.bas"));
  // Needs pdftotext on the path. Without it popen still starts a shell, the text stays empty and
  // the searches below fail.
  std::string cmd = "pdftotext '" + pdf + "' - 2>/dev/null";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string text;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) text += buf;
  ::pclose(p);
  // The title is not in the script, so finding it shows that the page heading was printed.
  EXPECT_NE(text.find("run.bas"), std::string::npos) << text;
  EXPECT_NE(text.find("Debug.Print \"printed text\""), std::string::npos) << text;
  EXPECT_NE(text.find("End Sub"), std::string::npos) << text;
}

// Find goes round the script once and keeps to whole words and case when
// asked; Replace All changes every match as one step to undo.
TEST(EditorWindow, FindGoesRoundOnceAndReplaceAllIsOneUndo)
{
  EditorWindow ed;
  ed.SetText("Dim total\r\ntotal = subtotal + 1\r\nDebug.Print Total\r\n");
  ed.SetCaret(2, 3);
  struct Case {
    bool matchCase, wholeWord;
    int line, column;
  };
  // from the caret on line 2 (inside its "total"): the next match
  for (const Case& c : {Case{false, false, 2, 12}, Case{true, true, 1, 5}, Case{false, true, 3, 13}}) {
    // Find selects its match and the next search starts from there, so each case puts the caret
    // back first.
    ed.SetCaret(2, 3);
    ASSERT_TRUE(ed.Find("total", c.matchCase, c.wholeWord)) << c.matchCase << c.wholeWord;
    EXPECT_EQ(ed.CaretLine(), c.line);
    // The caret stands at the end of the match, so taking off the 5 letters of "total" gives its
    // start: 17 - 5 = 12 for the one inside "subtotal".
    EXPECT_EQ(ed.CaretColumn() - 5, c.column);
    EXPECT_EQ(ed.SelectedText().size(), 5u);
  }
  EXPECT_FALSE(ed.Find("absent", false, false));
  EXPECT_EQ(ed.ReplaceAll("total", "sum", true, true), 2);
  EXPECT_EQ(ed.Text(), "Dim sum\r\nsum = subtotal + 1\r\nDebug.Print Total\r\n");
  ASSERT_TRUE(ed.CanUndo());
  ed.Undo();
  EXPECT_EQ(ed.Text(), "Dim total\r\ntotal = subtotal + 1\r\nDebug.Print Total\r\n");
  EXPECT_TRUE(ed.CanRedo());
}

// A larger font makes taller lines and a wider margin; the toolbar, when
// shown, pushes the text down.
TEST(EditorWindow, FontAndToolbarMoveTheLines)
{
  EditorWindow ed;
  ed.Resize(400, 300);
  ed.Show();
  ed.SetText("a\r\nb\r\n");
  QApplication::processEvents();
  const int height = ed.LineHeight(), margin = ed.MarginWidth(), top = ed.LineTop(1);
  EditorWindow::FontDesc f = ed.Font();
  EXPECT_GT(f.pixelHeight, 0);
  f.pixelHeight *= 3;
  ed.SetFont(f);
  // Asks for more than double although the font is three times as high, which leaves room for
  // rounding in the font's metrics.
  EXPECT_GT(ed.LineHeight(), height * 2);
  EXPECT_GT(ed.MarginWidth(), margin);
  EXPECT_EQ(ed.Font().pixelHeight, f.pixelHeight);
  int pressed = 0;
  ed.onCommand = [&](int c) { pressed = c; };
  ed.SetToolbarButtons({{6, "Run\nRun the script"}, {8, "End"}});
  // Has to be set before UpdateToolbar, which is when the buttons are enabled or disabled by it.
  ed.isCommandEnabled = [](int c) { return c == 6; };
  ed.UpdateToolbar();
  // Command 6 is enabled by now, so only the hidden toolbar can make this false.
  EXPECT_FALSE(ed.PressToolbarButton(6));  // hidden
  ed.ShowToolbar(true);
  EXPECT_GT(ed.LineTop(1), top);
  EXPECT_TRUE(ed.PressToolbarButton(6));
  EXPECT_EQ(pressed, 6);
  EXPECT_FALSE(ed.PressToolbarButton(8));  // disabled
  EXPECT_EQ(pressed, 6);
}

// The split's second view shows the same text: an edit in either is in
// both, and its margin shows the breakpoints too.
TEST(EditorWindow, TheSplitShowsOneTextTwice)
{
  EditorWindow ed;
  ed.Resize(400, 400);
  ed.Show();
  ed.SetText("Sub Main\r\nEnd Sub\r\n");
  ed.SetSplit(true);
  ASSERT_TRUE(ed.IsSplit());
  auto* upper = static_cast<QPlainTextEdit*>(ed.SplitWidget());
  ASSERT_NE(upper, nullptr);
  QApplication::processEvents();
  EXPECT_GT(upper->height(), 20);
  EXPECT_EQ(upper->toPlainText(), QStringLiteral("Sub Main\nEnd Sub\n"));
  // Edits through the upper view's document, while Text() below reads the script back from the
  // window.
  QTextCursor c(upper->document());
  c.insertText("' top\n");
  EXPECT_EQ(ed.Text(), "' top\r\nSub Main\r\nEnd Sub\r\n");
  ed.SetText("Sub Other\r\nEnd Sub\r\n");
  EXPECT_EQ(upper->toPlainText(), QStringLiteral("Sub Other\nEnd Sub\n"));
  ed.ToggleBreakpoint(2);
  EXPECT_EQ(ed.Breakpoints(), std::vector<int>{2});
  ed.SetSplit(false);
  // The upper view is gone from here on, so the pointer taken above must not be used again; the
  // text itself stays.
  EXPECT_EQ(ed.SplitWidget(), nullptr);
  EXPECT_EQ(ed.Text(), "Sub Other\r\nEnd Sub\r\n");
}

}  // namespace
