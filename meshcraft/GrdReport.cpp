// Formatting methods of the report sink, built on its text operations.
#include "meshcraft/GrdReport.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>

#include "meshcraft/GrdError.h"
#include "meshcraft/GrdFormat.h"

namespace grd {
namespace {

// Turns headings, errors, formatted text, time stamps and histograms into calls of the text
// operations that a derived class implements. Printf formats into a growing buffer through
// InternalPrintf and appends the text only once it fits; Histogram combines tab stops, rules,
// Printf and AppendText. No formatting state is kept here, so Heading itself returns to height 200
// without bold or italics, while ReportError brackets its changes with SaveState and RestoreState.
// An unknown tab style or a text too long for Printf throws 25001.
constexpr char kRuleChar = '\x97';

// All four tables hold multiples of 115, the factor SetTabSpacing uses: here the step is 10 x 115
// = 1150. The counts passed in SetTabStyle must match the array lengths.
const int kTabStyle0[20] = {1150, 2300, 3450, 4600, 5750, 6900, 8050, 9200, 10350, 11500,
                            12650, 13800, 14950, 16100, 17250, 18400, 19550, 20700, 21850, 23000};
const int kTabStyle1[5] = {3450, 5750, 8050, 10350, 12650};
const int kTabStyle2[10] = {1725, 3450, 5175, 6900, 8625, 10350, 12075, 13800, 15525, 17250};
const int kTabStyle3[8] = {575, 2300, 4025, 5750, 7475, 9200, 10925, 12650};

}  // namespace

CGrdReport::~CGrdReport() = default;

void CGrdReport::ReportLine(int n, bool newline) {
  // A negative n would become a huge length once cast to size_t, so it gives an empty rule.
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, kRuleChar);
  if (newline) text += '\n';
  AppendText(text.c_str());
}

void CGrdReport::SetTabStyle(int style) {
  switch (style) {
    case 0: SetTabStops(kTabStyle0, 20); break;
    case 1: SetTabStops(kTabStyle1, 5); break;
    case 2: SetTabStops(kTabStyle2, 10); break;
    case 3: SetTabStops(kTabStyle3, 8); break;
    default: GRD_THROW(-1);
  }
}

void CGrdReport::SetTabSpacing(int spacing, int count) {
  SetTabSpacing(std::max(spacing, 1), spacing, count);
}

void CGrdReport::SetTabSpacing(int first, int spacing, int count) {
  // The count is held to 1..32 because stops has 32 places and its first one is always filled.
  if (count < 2) count = 1;
  if (count > 32) count = 32;
  if (spacing < 1) spacing = 1;
  int stops[32];
  stops[0] = first * 115;
  // With first 5, spacing 10 and count 3 the stops are 575, 1725 and 2875.
  for (int i = 1; i < count; ++i) stops[i] = stops[i - 1] + spacing * 115;
  SetTabStops(stops, count);
}

void CGrdReport::Heading(int level, const char* text) {
  switch (level) {
    case 1: {
      // The rule has two thirds as many characters as the heading, rounded down: 11 characters
      // give 22 / 3 = 7.
      int n = static_cast<int>(2 * std::strlen(text) / 3);
      SetTextHeight(400);
      Bold(1);
      ReportLine(n, true);
      AppendText(text);
      AppendText("\n");
      ReportLine(n, true);
      Bold(0);
      SetTextHeight(200);
      AppendText("\n");
      break;
    }
    case 2:
    case 3:
    case 4:
      SetTextHeight(level == 2 ? 300 : 200);
      Bold(1);
      AppendText(text);
      // Level 4 leaves the line open, so the text that follows continues behind the heading.
      if (level != 4) AppendText("\n");
      Bold(0);
      SetTextHeight(200);
      break;
    default:
      SetTextHeight(200);
      Italicize(1);
      AppendText(text);
      AppendText("\n");
      Italicize(0);
      SetTextHeight(200);
      break;
  }
}

void CGrdReport::ReportError(int level, const char* text) {
  SaveState();
  switch (level) {
    case 1: SetTextHeight(400); Bold(1); break;
    case 2: SetTextHeight(300); Bold(1); break;
    case 3: SetTextHeight(200); Bold(1); break;
    default: SetTextHeight(200); Italicize(1); break;
  }
  // In the 0x00BBGGRR order 255 is pure red.
  SetTextColor(255);
  AppendText("\nERROR: ");
  AppendText(text);
  AppendText("\n");
  RestoreState();
}

bool CGrdReport::InternalPrintf(int size, const char* format, va_list arguments) {
  std::string buffer(static_cast<size_t>(size), '\0');
  int n = detail::GrdVsnprintf(buffer.data(), buffer.size(), format, arguments);
  // A text of exactly size - 1 characters still fits beside the terminator. Anything longer is
  // refused before AppendText, so a retry cannot leave a partial text in the report.
  if (n < 0 || n > size - 1) return false;
  buffer.resize(static_cast<size_t>(n));
  AppendText(buffer.c_str());
  return true;
}

void CGrdReport::Printf(const char* format, ...) {
  // The argument list is started afresh for each size, because formatting uses it up. The last
  // try, 8192, allows 8191 characters; a negative length fails every try and ends in the throw.
  for (int size = 256; size <= 8192; size *= 2) {
    va_list arguments;
    va_start(arguments, format);
    bool fitted = InternalPrintf(size, format, arguments);
    va_end(arguments);
    if (fitted) return;
  }
  GRD_THROW(-1);
}

void CGrdReport::TimeStamp() {
  static const char* const kDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  detail::GrdSnprintf(text, sizeof text, "%s %s %2d %02d:%02d:%02d %d\n", kDays[local.tm_wday % 7],
                      kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min,
                      local.tm_sec, 1900 + local.tm_year);
  AppendText(text);
}

void CGrdReport::Histogram(double min, double max, int nCells, std::vector<int> cells) {
  if (nCells < 1) return;
  // nCells may exceed the vector, so only existing cells are read, while the cell width still
  // follows nCells.
  int n = std::min<int>(nCells, static_cast<int>(cells.size()));
  int largest = 0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, cells[i]);
  // With no counts nothing is written, and the division by largest below never sees zero.
  if (largest < 1) return;
  double width = (max - min) / nCells;
  SetTabSpacing(13, 3);
  ReportLine(43, true);
  for (int i = 0; i < n; ++i) {
    // The label is the upper edge of the cell: for 0 to 10 in 5 cells the rows read 2, 4, 6, 8 and
    // 10.
    Printf("%14.4E \t|", min + (i + 1) * width);
    // The bar is count x 50 / largest rounded up: at least one X for a
    // non-empty cell and 50 for the largest. Done in integers, because in
    // doubles 50 + 0.9999999999999998 already rounds to 51.
    int bar = cells[i] <= 0 ? 0
                            : static_cast<int>((static_cast<long long>(cells[i]) * 50 + largest - 1) / largest);
    std::string x(bar > 0 ? static_cast<size_t>(bar) : 0, 'X');
    x += '\n';
    AppendText(x.c_str());
  }
  ReportLine(43, true);
}

}  // namespace grd
