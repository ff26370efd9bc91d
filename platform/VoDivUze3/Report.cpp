/*
 * Writes formatted text into a read-only Qt text window. The attribute setters change one current
 * character format, and AppendText decodes its input and adds it at the end of the document in
 * that format; Printf and the clock methods pass through it too. The window is separate from the
 * CReport that fills it and may be closed at any moment, so the methods check for it before use.
 */
#include "VoDivUze3/Report.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextOption>

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>

namespace vkc {

namespace {

// UTF-8 text, a byte 0x97 that belongs to no sequence read as a dash.
QString DecodeReportText(const char* text)
{
  // Valid sequences gather in run and are decoded together; a bad byte flushes the run first so
  // that the order is kept. The bytes 'a', 0x97, 'b' give a, a dash and b.
  QString out;
  std::string run;
  auto flush = [&] {
    out += QString::fromUtf8(run.data(), static_cast<int>(run.size()));
    run.clear();
  };
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    int len = 1;
    if (*p >= 0xF0 && *p < 0xF8)
      len = 4;
    else if (*p >= 0xE0)
      len = 3;
    else if (*p >= 0xC0)
      len = 2;
    bool valid = *p < 0x80 || len > 1;
    // A terminator inside a cut-off sequence fails this test and stops the loop, so nothing past
    // the end of the text is read.
    for (int i = 1; valid && i < len; ++i)
      valid = (p[i] & 0xC0) == 0x80;
    if (!valid) {
      flush();
      out += *p == 0x97 ? QChar(0x2014) : QChar(0xFFFD);
      // Just the one bad byte is skipped; the bytes after it are examined afresh.
      ++p;
      continue;
    }
    run.append(reinterpret_cast<const char*>(p), static_cast<size_t>(len));
    p += len;
  }
  flush();
  return out;
}

int g_reportCount = 0;

}  // namespace

struct CReport::Impl {
  // Becomes null by itself when the user closes the window, which deletes it.
  QPointer<QTextEdit> view;
  QTextCharFormat format;
  std::vector<QTextCharFormat> saved;
  QString title;
};

CReport::CReport(const RECT& rect, bool hidden) : m(std::make_unique<Impl>())
{
  // The widget has no parent and deletes itself on close, so this object must not delete it.
  auto* view = new QTextEdit;
  view->setReadOnly(true);
  view->setAttribute(Qt::WA_DeleteOnClose);
  m->title = QStringLiteral("Report %1").arg(++g_reportCount);
  view->setWindowTitle(m->title);
  view->setGeometry(rect.left, rect.top, std::max<int>(50, rect.right - rect.left),
                    std::max<int>(50, rect.bottom - rect.top));
  m->view = view;
  m->format.setFontPointSize(10);
  m->format.setForeground(QColor(0, 0, 0));
  if (!hidden)
    view->show();
}

CReport::~CReport() = default;  // the window stays for the user

void CReport::AppendText(const char* text)
{
  if (!m->view || !text)
    return;
  // A cursor of its own leaves the user's selection in the window alone.
  QTextCursor cursor(m->view->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(DecodeReportText(text), m->format);
}

void CReport::Printf(const char* format, ...)
{
  va_list args;
  va_start(args, format);
  va_list copy;
  // The measuring pass uses up its argument list, so it works on a copy and the printing pass gets
  // the original.
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string s(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0)
    std::vsnprintf(s.data(), s.size() + 1, format, args);
  va_end(args);
  AppendText(s.c_str());
}

void CReport::SetTextColor(COLORREF colour)
{
  // A COLORREF keeps red in the lowest byte: 0x0000FF is pure red.
  m->format.setForeground(QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF));
}

void CReport::SetTextHeight(int height)
{
  if (height > 0)
    m->format.setFontPointSize(height / 20.0);
}

void CReport::Bold(bool on) { m->format.setFontWeight(on ? QFont::Bold : QFont::Normal); }
void CReport::Italicize(bool on) { m->format.setFontItalic(on); }
// The raised or lowered position stays until RestoreState brings back a format saved before it, so
// wrap these calls in SaveState and RestoreState.
void CReport::Subscript() { m->format.setVerticalAlignment(QTextCharFormat::AlignSubScript); }
void CReport::Superscript() { m->format.setVerticalAlignment(QTextCharFormat::AlignSuperScript); }
void CReport::SaveState() { m->saved.push_back(m->format); }

void CReport::RestoreState()
{
  if (m->saved.empty())
    return;
  m->format = m->saved.back();
  m->saved.pop_back();
}

void CReport::SetTabStops(const int* stops, int count)
{
  if (!m->view)
    return;
  QList<QTextOption::Tab> tabs;
  // There are 1440 twentieths of a point to an inch: at 96 dpi a stop at 720 lies at 48 pixels.
  const double pxPerTwip = m->view->logicalDpiX() / 1440.0;
  for (int i = 0; i < count; ++i)
    tabs.append(QTextOption::Tab(stops[i] * pxPerTwip, QTextOption::LeftTab));
  QTextCursor cursor(m->view->document());
  cursor.movePosition(QTextCursor::End);
  QTextBlockFormat block = cursor.blockFormat();
  block.setTabPositions(tabs);
  // The stops go to the last paragraph, and paragraphs begun after it inherit them; earlier ones
  // keep theirs.
  cursor.setBlockFormat(block);
}

// The face name alone has an effect; null or empty keeps the current font.
void CReport::SetFont(const char* face, BYTE, BYTE)
{
  if (face && *face)
    m->format.setFontFamilies({QString::fromUtf8(face)});
}

void CReport::InsertDate(const char* format) { InsertClock(format, true); }
void CReport::InsertTime(const char* format) { InsertClock(format, false); }

// Without a format the date reads yyyy-MM-dd and the time HH:mm:ss; with one, strftime decides.
void CReport::InsertClock(const char* format, bool date)
{
  if (format) {
    char buf[128];
    const std::time_t t = std::time(nullptr);
    std::strftime(buf, sizeof buf, format, std::localtime(&t));
    AppendText(buf);
    return;
  }
  const QString text = date ? QDate::currentDate().toString(Qt::ISODate)
                            : QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
  AppendText(text.toUtf8().constData());
}

void CReport::ShowWindow()
{
  if (m->view) {
    m->view->show();
    m->view->raise();
  }
}

std::string CReport::GetPlainText() const
{
  return m->view ? m->view->toPlainText().toStdString() : std::string();
}

std::string CReport::GetHtml() const { return m->view ? m->view->toHtml().toStdString() : std::string(); }

std::vector<int> CReport::GetTabStopsAt(const char* text) const
{
  std::vector<int> stops;
  if (!m->view || !text)
    return stops;
  const QTextCursor found = m->view->document()->find(QString::fromUtf8(text));
  if (found.isNull())
    return stops;
  const double twipsPerPx = 1440.0 / m->view->logicalDpiX();
  // Undoes the scaling of SetTabStops; rounding recovers 720 from 48 pixels at 96 dpi.
  for (const QTextOption::Tab& tab : found.block().blockFormat().tabPositions())
    stops.push_back(static_cast<int>(std::lround(tab.position * twipsPerPx)));
  return stops;
}

COLORREF CReport::GetTextColorAt(const char* text) const
{
  if (!m->view || !text)
    return 0;
  const QTextCursor found = m->view->document()->find(QString::fromUtf8(text));
  if (found.isNull())
    return 0;
  QTextCursor at(m->view->document());
  // A cursor reports the format of the character before it, so it must stand one past the start of
  // the match.
  at.setPosition(found.selectionStart() + 1);
  const QColor c = at.charFormat().foreground().color();
  return RGB(c.red(), c.green(), c.blue());
}

// Read from the stored copy, so it also works after the window was closed.
std::string CReport::GetWindowTitle() const { return m->title.toStdString(); }

}  // namespace vkc
