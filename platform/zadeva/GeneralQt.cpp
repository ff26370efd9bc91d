// The general library's dates, window placement and progress window.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "afx/Wnd.h"
#include "afx/WndQt.h"
#include "vkwks/WksDates.h"
#include "zadeva/General.h"

bool VKDoubleFromDate(const VKDateTime& d, double* value)
{
  // The leap year test below needs the expanded year: 24 becomes 1924.
  int year = d.year < 100 ? 1900 + d.year : d.year;
  // February stands at 29 and the check takes a day off outside leap years, so 1900 allows 28. The
  // month is tested before it is used as an index.
  static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > days[d.month - 1] - (d.month == 2 && !leap ? 1 : 0) || d.hour < 0 || d.hour > 23 || d.minute < 0 ||
      d.minute > 59 || d.second < 0 || d.second > 59 || d.fraction < 0 || d.fraction >= 1)
    return false;
  *value = vkwks::DateToNumber(year, d.month, d.day, d.hour, d.minute, d.second + d.fraction);
  return true;
}

bool VKDateFromDouble(double value, VKDateTime* d)
{
  int y, m, day, h, mi;
  double s;
  if (!vkwks::NumberToDate(value, &y, &m, &day, &h, &mi, &s))
    return false;
  d->year = y;
  d->month = m;
  d->day = day;
  d->hour = h;
  d->minute = mi;
  d->second = static_cast<int>(s);
  // The seconds arrive with their fraction: 12.25 is split into 12 and 0.25.
  d->fraction = s - d->second;
  long long serial = static_cast<long long>(std::floor(value));
  // Day 0 gives 13 % 7 = 6, Saturday, and day 1 gives 14 % 7 = 0, Sunday.
  d->dayOfWeek = static_cast<int>(((serial % 7) + 7 + 6) % 7);  // 1899-12-30 was a Saturday
  return true;
}

// Walks the dialog's direct children in order and switches the visibility of each one from the
// frame onwards; the ones before it are not touched.
bool ExpandDialog(CWnd* dialog, int frameId, bool expand)
{
  QWidget* w = dialog ? lxafx::WidgetOf(dialog) : nullptr;
  if (!w)
    return false;
  bool after = false;
  for (QObject* o : w->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child)
      continue;
    CWnd* wnd = lxafx::WndOf(child);
    // A child for which WndOf answers the dialog itself must not pass for the frame, even if the
    // dialog's own ID equals frameId.
    if (!after && wnd && wnd->GetSafeHwnd() != dialog->GetSafeHwnd() && wnd->GetDlgCtrlID() == frameId)
      after = true;
    if (after)
      child->setVisible(expand);
  }
  if (!after)
    return false;
  // Resizing has to follow the visibility changes, because layouts leave hidden widgets out of the
  // size they ask for.
  w->adjustSize();
  return true;
}

void PositionChildWindow(CWnd* child, CWnd* parent, int xNum, int xDen, int yNum, int yDen)
{
  if (!child)
    return;
  RECT c;
  child->GetWindowRect(&c);
  int w = c.right - c.left, h = c.bottom - c.top;
  RECT p{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (parent)
    parent->GetWindowRect(&p);
  // For a parent from 100 to 500, a fraction of 1/2 and a child 200 wide, x is 100 + 200 - 100 =
  // 200. A zero denominator puts the child's centre on the parent's left edge.
  int x = p.left + (xDen ? (p.right - p.left) * xNum / xDen : 0) - w / 2;
  int y = p.top + (yDen ? (p.bottom - p.top) * yNum / yDen : 0) - h / 2;
  // The lower limit is applied last, so a child larger than the screen starts at 0 and keeps its
  // top left corner visible.
  x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - w));
  y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - h));
  child->SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

// The pointers to the widgets of the display. The layout makes the label, bar and button children
// of window, so deleting window deletes them as well.
struct VKProgressWindow {
  QWidget* window = nullptr;
  QLabel* description = nullptr;
  QProgressBar* bar = nullptr;
  QPushButton* cancel = nullptr;
};

VKProgressReporter::VKProgressReporter() = default;
VKProgressReporter::~VKProgressReporter() { End(); }

void VKProgressReporter::SetTitle(const char* title)
{
  m_title = title ? title : "";
  // The record points into the member string, so the pointer is renewed after each assignment,
  // which may move the text. A host must not keep it beyond the next SetTitle.
  m_record.title = m_title.c_str();
  if (m_window)
    m_window->window->setWindowTitle(QString::fromStdString(m_title));
}

void VKProgressReporter::SetDescription(const char* description)
{
  m_description = description ? description : "";
  m_record.description = m_description.c_str();
  if (m_window)
    m_window->description->setText(QString::fromStdString(m_description));
}

void VKProgressReporter::Start(int total, bool showWindow)
{
  // A total of at least 1 keeps the division in ShowProgress defined.
  m_record.total = total > 0 ? total : 1;
  m_record.done = 0;
  m_record.cancel = 0;
  // A second Start while a window exists reuses it and only resets the numbers. Without an
  // application object the reporter works without a window.
  if (!showWindow || m_window || !qApp)
    return;
  m_window = new VKProgressWindow;
  m_window->window = new QWidget(nullptr, Qt::Dialog);
  m_window->window->setWindowTitle(QString::fromStdString(m_title));
  auto* layout = new QVBoxLayout(m_window->window);
  m_window->description = new QLabel(QString::fromStdString(m_description));
  m_window->bar = new QProgressBar;
  m_window->bar->setRange(0, 1000);
  m_window->cancel = new QPushButton("Cancel");
  layout->addWidget(m_window->description);
  layout->addWidget(m_window->bar);
  layout->addWidget(m_window->cancel);
  // The callback holds this, but the connection ends with the button, which End deletes at the
  // latest in the destructor.
  QObject::connect(m_window->cancel, &QPushButton::clicked, [this] { m_record.cancel = 1; });
  m_window->window->show();
}

// Begins another stage in the same window. Unlike Start it leaves the cancel mark alone, so a
// cancelled run stays cancelled.
void VKProgressReporter::Restart(int total)
{
  m_record.total = total > 0 ? total : 1;
  m_record.done = 0;
}

bool VKProgressReporter::ShowProgress(int done)
{
  m_record.done = done;
  if (m_window) {
    // The bar has 1000 steps whatever the total: 30 of 120 sets 250. A done beyond the total fills
    // the bar and goes no further.
    m_window->bar->setValue(static_cast<int>(1000.0 * std::min(done, m_record.total) / m_record.total));
    QApplication::processEvents();  // the Cancel button is pressed between steps
  }
  // The hook is asked with or without a window and after the events, so it sees a click made just
  // now. Its refusal sets the same mark as the button, and later calls answer false until the mark
  // is reset.
  if (!OnReport(m_record))
    m_record.cancel = 1;
  return m_record.cancel == 0;
}

// May be called repeatedly; the record keeps its numbers and the cancel mark.
void VKProgressReporter::End()
{
  if (m_window) {
    delete m_window->window;
    delete m_window;
    m_window = nullptr;
  }
}

bool VKProgressReporter::IsShown() const { return m_window && m_window->window->isVisible(); }

void VKProgressReporter::PressCancel()
{
  if (m_window)
    m_window->cancel->click();
}
