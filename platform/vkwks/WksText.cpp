// Numbers as text: the display text of a number in a cell format, typed
// entries read as numbers, and date numbers (days from 1899-12-30).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "vkwks/WksDates.h"
#include "vkwks/WksSheet.h"

namespace vkwks {

namespace {
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// Takes bare digits, without sign or point. A comma goes before each digit that has a multiple of
// three digits left from it on: in "1234567" at i = 1 (6 left) and i = 4 (3 left), giving
// "1,234,567".
std::string Grouped(const std::string& digits)
{
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0)
      out += ',';
    out += digits[i];
  }
  return out;
}

// Fixed notation with an optional thousands separator.
std::string Fixed(double v, int digits, bool thousands)
{
  // The largest double has 309 digits before the point; with a sign, the point and 18 decimals
  // that is 329 characters, so raising FormatNumber's limit on digits means checking this size
  // too.
  char buf[400];
  // as "%.*f" prints it
  auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::fixed, digits);
  *r.ptr = '\0';
  std::string s = buf;
  if (!thousands)
    return s;
  std::string sign;
  // The sign comes off before grouping because Grouped counts characters: "-123" would come out as
  // "-,123".
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s.erase(0, 1);
  }
  size_t dot = s.find('.');
  std::string whole = s.substr(0, dot), rest = dot == std::string::npos ? "" : s.substr(dot);
  return sign + Grouped(whole) + rest;
}

std::string Two(int v)
{
  char b[16];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// The month indexes kMonths, so m must be 1 to 12. A code outside 1 to 13 gives an empty string,
// which FormatNumber takes as "no date part".
std::string DatePart(int fmt, int y, int m, int d)
{
  std::string mon = std::string(kMonths[m - 1]).substr(0, 3);
  std::string yy = Two(y % 100), yyyy = std::to_string(y), M = std::to_string(m), D = std::to_string(d);
  switch (fmt) {
    case 1: return M + "/" + D;
    case 2: return M + "/" + D + "/" + yy;
    case 3: return Two(m) + "/" + Two(d) + "/" + yy;
    case 4: return D + "-" + mon;
    case 5: return D + "-" + mon + "-" + yy;
    case 6: return Two(d) + "-" + mon + "-" + yy;
    case 7: return mon + "-" + yy;
    case 8: return std::string(kMonths[m - 1]) + "-" + yy;
    case 9: return std::string(kMonths[m - 1]) + " " + D + ", " + yyyy;
    case 10: return std::string(1, kMonths[m - 1][0]);
    case 11: return M + "/" + yy;
    case 12: return M + "/" + D + "/" + yyyy;
    case 13: return D + "-" + mon + "-" + yyyy;
    default: return std::string();
  }
}

// Code 6 shows elapsed time and works from the raw value; the other forms use the clock fields
// already split by NumberToDate. An unlisted code gives an empty string, as in DatePart.
std::string TimePart(int fmt, double value, int h, int mi, double s)
{
  int whole = static_cast<int>(s);
  std::string ampm = h < 12 ? " AM" : " PM";
  // Hours 0 and 12 both show as 12, and 13 becomes 1 PM.
  int h12 = h % 12 == 0 ? 12 : h % 12;
  char b[64];
  switch (fmt) {
    case 1: std::snprintf(b, sizeof b, "%d:%02d", h, mi); return b;
    case 2: std::snprintf(b, sizeof b, "%d:%02d", h12, mi); return b + ampm;
    case 3: std::snprintf(b, sizeof b, "%d:%02d:%02d", h, mi, whole); return b;
    case 4: std::snprintf(b, sizeof b, "%d:%02d:%02d", h12, mi, whole); return b + ampm;
    // Cut down to the tenth, not rounded: 59.96 shows as 59.9, where printf alone would round it
    // to 60.0.
    case 5: std::snprintf(b, sizeof b, "%02d:%04.1f", mi, std::floor(s * 10) / 10); return b;
    case 6: {
      // Rounded to whole seconds before splitting, so a carry reaches the minutes and hours. Hours
      // run past 24: 1.5 days is 129600 seconds, shown as 36:00:00.
      double secs = std::floor(std::fabs(value) * 86400.0 + 0.5);
      long long th = static_cast<long long>(secs / 3600);
      int tm = static_cast<int>(std::fmod(secs, 3600) / 60), ts = static_cast<int>(std::fmod(secs, 60));
      std::snprintf(b, sizeof b, "%lld:%02d:%02d", th, tm, ts);
      return b;
    }
    case 7: std::snprintf(b, sizeof b, "%d:%02d:%04.1f", h, mi, std::floor(s * 10) / 10); return b;
    default: return std::string();
  }
}
}  // namespace

std::string FormatNumber(double v, const WksFormat& f)
{
  if (std::isnan(v))
    return "NaN";
  if (std::isinf(v))
    return v > 0 ? "Inf" : "-Inf";
  int digits = f.digits > 18 ? 18 : f.digits;
  bool thousands = (f.flags & 1) != 0;
  char buf[64];
  switch (f.numericType) {
    case 1: return Fixed(v, digits, thousands);
    case 2: std::snprintf(buf, sizeof buf, "%.*E", digits, v); return buf;
    case 3: {
      // Formatted without its sign so that the minus can stand before the dollar sign: -1234.5
      // with two digits gives "-$1,234.50".
      std::string s = Fixed(std::fabs(v), digits, true);
      return (v < 0 ? "-$" : "$") + s;
    }
    case 4: {
      int y, m, d, h, mi;
      double s;
      if (!NumberToDate(v, &y, &m, &d, &h, &mi, &s))
        return "#####";
      std::string date = DatePart(f.dateFormat, y, m, d), time = TimePart(f.timeFormat, v, h, mi, s);
      // With neither a date nor a time form chosen, the cell still shows a date, as month/day/full
      // year.
      if (date.empty() && time.empty())
        return DatePart(12, y, m, d);
      return date.empty() ? time : time.empty() ? date : date + " " + time;
    }
    default: {
      // Whole numbers below 1e15 print all their digits; from there on the 15-digit form below
      // takes over, and 1e15 shows as "1e+15".
      if (std::fabs(v) < 1e15 && v == std::floor(v)) {
        if (thousands)
          return Fixed(v, 0, true);
        auto r = std::to_chars(buf, buf + sizeof buf - 1, static_cast<long long>(v));
        // The cast to an integer loses the sign of a negative zero, so it is put back here.
        if (v == 0 && std::signbit(v))
          return "-0";
        return std::string(buf, r.ptr);
      }
      // as "%.15g" prints it
      auto r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::general, 15);
      return std::string(buf, r.ptr);
    }
  }
}

bool ParseNumber(const std::string& text, double* value)
{
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos)
    return false;
  size_t e = text.find_last_not_of(" \t");
  std::string s = text.substr(b, e - b + 1);
  size_t start = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (start >= s.size() || !(std::isdigit(static_cast<unsigned char>(s[start])) || s[start] == '.'))
    return false;  // no infinities, no NaN, no bare signs
  double v = 0;
  // from_chars reads a leading minus but not a plus, so the plus is stepped over.
  const char* first = s.c_str() + (s[0] == '+' ? 1 : 0);
  const char* last = s.c_str() + s.size();
  auto r = std::from_chars(first, last, v, std::chars_format::general);
  // The number must use up the whole trimmed text, so "12abc" is refused, and so is "1e999", which
  // is out of range. *value is left alone on failure.
  if (r.ec != std::errc() || r.ptr != last || !std::isfinite(v))
    return false;
  *value = v;
  return true;
}

}  // namespace vkwks
