// The report window: text in order with its attributes, the rule character,
// tab stops and saved states, and a window that stays when its object goes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "VoDivUze3/Report.h"

namespace {

// Finds a report's window by its title among the application's top-level widgets, since the report
// object may already be gone. Gives null when no title matches or the match is not a text editor.
QTextEdit* FindWindow(const std::string& title)
{
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->windowTitle().toStdString() == title)
      return qobject_cast<QTextEdit*>(w);
  return nullptr;
}

// The character format at the start of the first occurrence of text.
QTextCharFormat FormatOf(QTextEdit* view, const char* text)
{
  QTextCursor c = view->document()->find(QString::fromUtf8(text));
  QTextCursor at(view->document());
  // A cursor reports the format of the character before it, so it is placed one past the start of
  // the match.
  at.setPosition(c.selectionStart() + 1);
  return at.charFormat();
}

}  // namespace

TEST(Report, TextKeepsTheAttributesItWasWrittenWith)
{
  // Declared outside the block because it is what finds the window after the report object is
  // destroyed.
  std::string title;
  {
    vkc::CReport report({100, 100, 400, 500}, true);
    title = report.GetWindowTitle();
    report.SetTextColor(0xFF0000);  // blue
    // Heights are in twentieths of a point: 400 is checked as 20 points below, and 200 as 10.
    report.SetTextHeight(400);
    report.Bold(true);
    report.AppendText("Title\n");
    // Saves colour, height and bold together. RestoreState later brings back the blue and the bold
    // in one call, in place of the red italic text settings.
    report.SaveState();
    report.SetTextColor(255);
    report.SetTextHeight(200);
    report.Bold(false);
    report.Italicize(true);
    report.AppendText("Error text\n");
    report.RestoreState();
    report.AppendText("Again bold\n");
    report.SetTextColor(0);
    report.Bold(false);
    report.Printf("%d\t%s\n", 42, "x");
    // The lone byte 0x97 becomes an em dash, while the two bytes of the UTF-8 é are still read as
    // one character.
    report.AppendText("rule \x97\x97 end, caf\xc3\xa9\n");
    EXPECT_EQ(report.GetPlainText(), "Title\nError text\nAgain bold\n42\tx\nrule \u2014\u2014 end, caf\u00e9\n");
  }
  // The object is gone; the window stays with its text.
  QTextEdit* view = FindWindow(title);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isReadOnly());
  const QTextCharFormat t = FormatOf(view, "Title");
  EXPECT_EQ(t.foreground().color(), QColor(0, 0, 255));
  EXPECT_EQ(t.fontPointSize(), 20.0);
  EXPECT_EQ(t.fontWeight(), QFont::Bold);
  const QTextCharFormat e = FormatOf(view, "Error");
  EXPECT_EQ(e.foreground().color(), QColor(255, 0, 0));
  EXPECT_TRUE(e.fontItalic());
  EXPECT_EQ(e.fontPointSize(), 10.0);
  const QTextCharFormat a = FormatOf(view, "Again");
  EXPECT_EQ(a.fontWeight(), QFont::Bold);
  EXPECT_EQ(a.foreground().color(), QColor(0, 0, 255));
  view->close();  // closing frees it
  QApplication::processEvents();
}

TEST(Report, TabStopsAndScripts)
{
  vkc::CReport report({0, 0, 300, 300}, true);
  const int stops[] = {1150, 2300};
  report.SetTabStops(stops, 2);
  report.AppendText("a\tb\tc");
  report.Superscript();
  report.AppendText("2");
  QTextEdit* view = FindWindow(report.GetWindowTitle());
  ASSERT_NE(view, nullptr);
  const QList<QTextOption::Tab> tabs = view->document()->lastBlock().blockFormat().tabPositions();
  ASSERT_EQ(tabs.size(), 2);
  EXPECT_LT(tabs[0].position, tabs[1].position);
  // Only the ratio 2300 / 1150 = 2 is checked, so the test does not depend on how the units
  // convert to the view's positions.
  EXPECT_NEAR(tabs[1].position / tabs[0].position, 2.0, 1e-9);
  QTextCursor c(view->document());
  // At the end of the document the cursor takes the format of the last character, the raised "2".
  c.movePosition(QTextCursor::End);
  EXPECT_EQ(c.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
  view->close();
}
