/*
 * Turns a Value into text by a format name or a pattern. FormatValue settles Null, Empty and the
 * named formats first, then decides whether the pattern is meant for dates, text or numbers. Date
 * patterns go to FormatDate, which reads them run by run. Number patterns are split by Sections,
 * and the section chosen by the sign goes to FormatNumberPattern, which scans it once, scales the
 * number and takes its digits from FixedDigits. Apart from the constant name tables nothing is
 * kept between calls.
 */
#include "basic/Format.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include "basic/Convert.h"
#include "basic/Errors.h"

namespace basic {

namespace {

// Indexed by month - 1; the first three letters double as the short name for "mmm".
const char* kMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                         "August", "September", "October", "November", "December"};
// Indexed by WeekdayOf - 1, so Sunday has to stay first.
const char* kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

std::string Lower(std::string s)
{
  // The cast matters: a negative char passed to tolower is undefined behaviour.
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Digits of |v| rounded half away from zero to `decimals` places.
std::string FixedDigits(double v, int decimals)
{
  char buf[512];
  // a little above the binary value so that 2.675 shown as "2.675" rounds up
  double a = std::fabs(v);
  // printf rounds the exact binary value, so 2.675 to two places comes out as 2.67. This text is
  // returned only when NumberText resorts to an exponent.
  std::snprintf(buf, sizeof buf, "%.*f", decimals, a);
  std::string exact = buf;
  // round half away from zero on the shortest decimal form
  std::string shortest = NumberText(a, 15);
  if (shortest.find('E') == std::string::npos) {
    size_t dot = shortest.find('.');
    if (dot != std::string::npos && shortest.size() - dot - 1 > size_t(decimals)) {
      // Rounds on the digits without their point: 2.675 to two places gives "267" and a next digit
      // of 5, hence "268" and 2.68.
      std::string digits = shortest.substr(0, dot) + shortest.substr(dot + 1, size_t(decimals));
      char next = shortest[dot + 1 + size_t(decimals)];
      // add one in the last place when the next digit is 5 or more
      if (next >= '5') {
        int i = int(digits.size()) - 1;
        while (i >= 0) {
          if (digits[size_t(i)] == '9') { digits[size_t(i)] = '0'; --i; }
          else { digits[size_t(i)]++; break; }
        }
        // The carry ran through all the digits: 9.99 to one place goes from "99" to "00" and here
        // to "100", which is then split into 10.0.
        if (i < 0) digits = "1" + digits;
      }
      // The point is put back by counting from the right, because a carry may have lengthened the
      // integer part.
      size_t intLen = digits.size() - size_t(decimals);
      std::string out = digits.substr(0, intLen);
      if (out.empty()) out = "0";
      if (decimals > 0) out += "." + digits.substr(intLen);
      return out;
    }
    if (dot == std::string::npos) {
      std::string out = shortest;
      if (decimals > 0) out += "." + std::string(size_t(decimals), '0');
      return out;
    }
    // Here the fraction is no longer than asked for, so the count of zeros cannot go below zero:
    // 1.5 to three places gives 1.500.
    std::string out = shortest + std::string(size_t(decimals) - (shortest.size() - dot - 1), '0');
    return out;
  }
  return exact;
}

// Puts a comma wherever the number of digits still to come is a multiple of three: "1234567"
// becomes "1,234,567". Expects bare digits, without sign or point.
std::string Group(const std::string& intDigits)
{
  std::string out;
  int n = int(intDigits.size());
  for (int i = 0; i < n; ++i) {
    out += intDigits[size_t(i)];
    int left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out += ',';
  }
  return out;
}

// One section of a number pattern.
std::string FormatNumberPattern(double v, const std::string& pat, bool negSection)
{
  // scan: prefix literals, digit placeholders, suffix literals
  std::string prefix, suffix;
  // Only the counts of 0 and # on each side of the point are kept, not their order. Literals met
  // before the first placeholder become the prefix, later ones the suffix.
  int intZeros = 0, intHashes = 0, decZeros = 0, decHashes = 0;
  bool dot = false, comma = false, percent = false, sci = false, sciPlus = false;
  int expZeros = 0;
  bool inDigits = false, afterDigits = false;
  // Commas seen after a digit whose meaning is still open: grouping if another integer digit
  // follows, scaling by 1000 if not.
  int scaleCommas = 0;
  for (size_t i = 0; i < pat.size(); ++i) {
    char c = pat[i];
    std::string lit;
    if (c == '"') {
      size_t j = pat.find('"', i + 1);
      if (j == std::string::npos) j = pat.size();
      lit = pat.substr(i + 1, j - i - 1);
      // Leaves i on the closing quote; the loop's own increment steps past it.
      i = j;
    } else if (c == '\\' && i + 1 < pat.size()) {
      lit = std::string(1, pat[++i]);
    } else if (c == '0' || c == '#') {
      if (afterDigits && !sci) { /* digits after a literal: treat as part of the number */ }
      inDigits = true;
      // Behind the E both 0 and # count as exponent digits, which set its minimum width.
      if (sci) { ++expZeros; continue; }
      if (dot) { if (c == '0') ++decZeros; else ++decHashes; }
      else { if (c == '0') ++intZeros; else ++intHashes; }
      // A digit after the comma proves it a thousands separator, as in "#,##0", so it must not
      // scale the number as well.
      if (scaleCommas && !dot) { comma = true; scaleCommas = 0; }
      continue;
    } else if (c == '.' && !dot && !sci) {
      // The negative count marks commas that stood before the point, as in "0,.0"; they divide by
      // 1000 all the same.
      if (scaleCommas) scaleCommas = 0 - scaleCommas;
      dot = true;
      inDigits = true;
      continue;
    } else if (c == ',' && inDigits && !dot && !sci) {
      ++scaleCommas;
      continue;
    } else if ((c == 'E' || c == 'e') && inDigits && i + 1 < pat.size() && (pat[i + 1] == '+' || pat[i + 1] == '-')) {
      // An E counts as an exponent only with + or - behind it; elsewhere it is an ordinary
      // literal.
      sci = true;
      sciPlus = pat[i + 1] == '+';
      ++i;
      continue;
    } else if (c == '%') {
      // The sign is also kept as a literal so that it shows where the pattern has it. A quoted or
      // escaped % is taken by the branches above and does not scale.
      percent = true;
      lit = "%";
    } else {
      lit = std::string(1, c);
    }
    if (!inDigits) prefix += lit;
    else { suffix += lit; afterDigits = true; }
  }
  // Each comma left over divides by 1000, so "0,," turns 2500000 into 2.5, shown as 3.
  if (scaleCommas > 0) {
    for (int k = 0; k < scaleCommas; ++k) v /= 1000.0;
  } else if (scaleCommas < 0) {
    for (int k = 0; k < -scaleCommas; ++k) v /= 1000.0;
  }
  if (percent) v *= 100.0;
  int decimals = decZeros + decHashes;
  std::string body;
  if (sci) {
    int exp = 0;
    double a = std::fabs(v);
    int intDigits = std::max(1, intZeros + intHashes);
    if (a != 0) {
      // Chooses the exponent that leaves intDigits digits before the point: 12345 with "##0.0E+0"
      // has intDigits 3, so exp is 4 - 2 = 2 and a is 123.45, shown as 123.5E+2. Zero is kept out
      // because it has no logarithm.
      exp = int(std::floor(std::log10(a))) - (intDigits - 1);
      a /= std::pow(10.0, exp);
      std::string test = FixedDigits(a, decimals);
      // Rounding can add a digit: 9.999 with "0.00E+00" would read "10.00", one character too
      // long, so the number is divided once more and becomes 1.00E+01.
      if (test.size() > size_t(intDigits) + (decimals ? size_t(decimals) + 1 : 0)) { a /= 10; ++exp; }
    }
    std::string digits = FixedDigits(a, decimals);
    // Places asked for by # lose their trailing zeros, down to the number of 0 places; a point
    // left bare goes too.
    if (decHashes) {
      while (!digits.empty() && digits.back() == '0' && int(digits.size() - digits.find('.') - 1) > decZeros) digits.pop_back();
      if (!digits.empty() && digits.back() == '.') digits.pop_back();
    }
    std::string eb = std::to_string(std::abs(exp));
    while (int(eb.size()) < std::min(expZeros, 9)) eb = "0" + eb;
    body = digits + "E" + (exp < 0 ? "-" : (sciPlus ? "+" : "")) + eb;
  } else {
    std::string digits = FixedDigits(v, decimals);
    size_t dp = digits.find('.');
    std::string ip = dp == std::string::npos ? digits : digits.substr(0, dp);
    std::string fp = dp == std::string::npos ? std::string() : digits.substr(dp + 1);
    // Without a 0 before the point a lone zero is dropped: "#.##" shows 0.5 as ".5".
    if (ip == "0" && intZeros == 0) ip.clear();
    while (int(ip.size()) < intZeros) ip = "0" + ip;
    if (comma) ip = Group(ip);
    // optional decimals drop trailing zeros
    while (int(fp.size()) > decZeros && !fp.empty() && fp.back() == '0') fp.pop_back();
    body = ip;
    // The point shows when decimals remain or when the pattern ends in it, as "0." does; with
    // "0.##" the number 5 is just "5".
    if (dot && (!fp.empty() || decZeros > 0 || decimals == 0)) body += "." + fp;
    if (dot && fp.empty() && decimals > 0 && decZeros == 0) body += "";
  }
  // Looks at the digits as rounded, so -0.001 with "0.00" gives "0.00" and not "-0.00".
  bool isZeroShown = true;
  for (char c : body) if (c >= '1' && c <= '9') isZeroShown = false;
  // The minus goes before the prefix, so -5 with "$0" reads "-$5". A section for negative numbers
  // brings its own mark and gets none here.
  std::string sign = (v < 0 && !negSection && !isZeroShown) ? "-" : "";
  return sign + prefix + body + suffix;
}

// Splits a pattern at each ';' outside quotes. Quotes and backslashes stay in the pieces, since
// FormatNumberPattern interprets them later. The result has at least one element, even for an
// empty pattern, so the first section can be used unchecked.
std::vector<std::string> Sections(const std::string& f)
{
  std::vector<std::string> out(1);
  bool quote = false;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '"') quote = !quote;
    // Copies the escaped character along with its backslash, so an escaped ';' or quote neither
    // splits nor toggles the quote state.
    if (c == '\\' && i + 1 < f.size()) { out.back() += c; out.back() += f[++i]; continue; }
    if (c == ';' && !quote) { out.emplace_back(); continue; }
    out.back() += c;
  }
  return out;
}

// Walks the pattern by runs of one letter, in either case; the run's length chooses the form, as
// with "d", "dd", "ddd" and "dddd". Quoted and escaped text and the AM/PM marks are handled before
// the letters, or their m would be read as a month.
std::string FormatDate(double d, const std::string& f)
{
  int y, mo, dd, h, n, s;
  DateParts(d, y, mo, dd);
  TimeParts(d, h, n, s);
  int wd = WeekdayOf(d);
  std::string out;
  std::string lf = Lower(f);
  // Has to be known before the first hour is written, because the mark usually comes after it.
  bool ampm = lf.find("am/pm") != std::string::npos || lf.find("a/p") != std::string::npos || lf.find("ampm") != std::string::npos;
  auto two = [](int v) { char b[8]; std::snprintf(b, sizeof b, "%02d", v); return std::string(b); };
  // Tells whether "m" means minutes. An hour sets it and the y, m, d, n and s fields clear it,
  // while separators leave it alone: in "dd/mm/yyyy hh:mm" the first "mm" is the month and the
  // second the minutes.
  bool lastWasHour = false;
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    char lc = char(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    while (i + run < f.size() && std::tolower(static_cast<unsigned char>(f[i + run])) == lc) ++run;
    if (c == '"') {
      size_t j = f.find('"', i + 1);
      if (j == std::string::npos) j = f.size();
      out += f.substr(i + 1, j - i - 1);
      i = j + 1;
      continue;
    }
    if (c == '\\' && i + 1 < f.size()) { out += f[i + 1]; i += 2; continue; }
    if (lf.compare(i, 5, "am/pm") == 0) {
      std::string t = h < 12 ? "AM" : "PM";
      if (f[i] == 'a' || f[i] == 'p') t = Lower(t);
      out += t;
      i += 5;
      continue;
    }
    if (lf.compare(i, 3, "a/p") == 0) {
      std::string t = h < 12 ? "A" : "P";
      if (f[i] == 'a') t = Lower(t);
      out += t;
      i += 3;
      continue;
    }
    switch (lc) {
    // A single "y" is the day of the year: 1 February gives 31 + 1 = 32.
    case 'y':
      if (run >= 4) out += std::to_string(y);
      else if (run >= 2) out += two(y % 100);
      else out += std::to_string(int(std::floor(d) - DateSerialOf(y, 1, 1) + 1));
      lastWasHour = false;
      break;
    case 'm': {
      // "m" after an hour (or before seconds) is minutes
      bool minutes = run <= 2 && (lastWasHour || (lf.find('s', i) != std::string::npos && lf.find_first_of("dy", i) == std::string::npos && lastWasHour));
      if (minutes) out += run == 2 ? two(n) : std::to_string(n);
      else if (run >= 4) out += kMonths[mo - 1];
      else if (run == 3) out += std::string(kMonths[mo - 1]).substr(0, 3);
      else out += run == 2 ? two(mo) : std::to_string(mo);
      lastWasHour = false;
      break;
    }
    case 'd':
      if (run >= 4) out += kDays[wd - 1];
      else if (run == 3) out += std::string(kDays[wd - 1]).substr(0, 3);
      else out += run == 2 ? two(dd) : std::to_string(dd);
      lastWasHour = false;
      break;
    case 'h': {
      // On the 12-hour clock hours 0 and 12 both show as 12, and 13 shows as 1.
      int hh = ampm ? (h % 12 == 0 ? 12 : h % 12) : h;
      out += run >= 2 ? two(hh) : std::to_string(hh);
      lastWasHour = true;
      break;
    }
    case 'n': out += run >= 2 ? two(n) : std::to_string(n); lastWasHour = false; break;
    case 's': out += run >= 2 ? two(s) : std::to_string(s); lastWasHour = false; break;
    case 'w':
      if (run >= 2) {
        // Weeks start on Sunday and week 1 holds 1 January. When that day is a Saturday (7), it
        // gives 6 / 7 + 1, cut to 1, and 2 January gives 7 / 7 + 1 = 2.
        double jan1 = DateSerialOf(y, 1, 1);
        out += std::to_string(int((std::floor(d) - jan1 + WeekdayOf(jan1) - 1) / 7 + 1));
      } else {
        out += std::to_string(wd);
      }
      break;
    case 'q': out += std::to_string((mo - 1) / 3 + 1); break;
    case ':': case '/': case '-': case ' ': case '.': case ',':
      out.append(run, c);
      break;
    default:
      out.append(f, i, run);
      break;
    }
    if (lc != ':' && lc != ' ' && lc != 'h') {
      // a separator keeps the hour context for "hh:mm"
    }
    if (lc == ':' ) {} else if (lc != 'h') {}
    i += run;
  }
  return out;
}

// The first telling character outside quotes and escapes decides: 0 or # means a number, a date
// letter means a date. A pattern with neither is no date pattern.
bool LooksLikeDatePattern(const std::string& f)
{
  std::string lf = Lower(f);
  bool quote = false;
  for (size_t i = 0; i < lf.size(); ++i) {
    char c = lf[i];
    if (c == '"') { quote = !quote; continue; }
    if (quote) continue;
    if (c == '\\') { ++i; continue; }
    if (c == '0' || c == '#') return false;
    if (c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 'n' || c == 's' || c == 'q' || c == 'w') return true;
  }
  return false;
}

}  // namespace

std::string FormatValue(const Value& v, const std::string& format)
{
  // Names match in any case and are tried before patterns, since "Fixed" or "Long Date" contain
  // letters that would pass for date fields.
  std::string lf = Lower(format);
  // Null is answered before any conversion sees it: by the fourth section when there is one,
  // otherwise by empty text.
  if (v.IsNull()) {
    auto secs = Sections(format);
    if (secs.size() >= 4) return FormatNumberPattern(0, secs[3], false);
    return "";
  }
  if (v.IsEmpty() && format.empty()) return "";
  // named formats
  if (lf == "general number") return NumberText(ToDouble(v));
  if (lf == "currency") {
    double d = ToDouble(v);
    // The magnitude is formatted without a sign and parentheses mark the negative: -1234.5 gives
    // "($1,234.50)".
    std::string s = "$" + FormatNumberPattern(std::fabs(d), "#,##0.00", true);
    return d < 0 ? "(" + s + ")" : s;
  }
  if (lf == "fixed") return FormatNumberPattern(ToDouble(v), "0.00", false);
  if (lf == "standard") return FormatNumberPattern(ToDouble(v), "#,##0.00", false);
  if (lf == "percent") return FormatNumberPattern(ToDouble(v), "0.00%", false);
  if (lf == "scientific") return FormatNumberPattern(ToDouble(v), "0.00E+00", false);
  if (lf == "yes/no") return ToDouble(v) != 0 ? "Yes" : "No";
  if (lf == "true/false") return ToDouble(v) != 0 ? "True" : "False";
  if (lf == "on/off") return ToDouble(v) != 0 ? "On" : "Off";
  if (lf == "general date") return DateText(ToDate(v));
  if (lf == "long date") return FormatDate(ToDate(v), "dddd, mmmm d, yyyy");
  if (lf == "medium date") return FormatDate(ToDate(v), "dd-mmm-yy");
  if (lf == "short date") return FormatDate(ToDate(v), "m/d/yyyy");
  if (lf == "long time") return FormatDate(ToDate(v), "h:nn:ss AM/PM");
  if (lf == "medium time") return FormatDate(ToDate(v), "hh:nn AM/PM");
  if (lf == "short time") return FormatDate(ToDate(v), "hh:nn");
  if (format.empty()) return ToStr(v);
  if (v.vt() == vtDate || (LooksLikeDatePattern(format) && (v.IsNumeric() || (v.IsString() && ParseDate(v.Str()))))) {
    // A Date under a pattern that is not for dates is shown as its day number.
    if (!LooksLikeDatePattern(format) && v.vt() == vtDate) return FormatNumberPattern(v.AsDoubleRaw(), format, false);
    return FormatDate(ToDate(v), format);
  }
  if (v.IsString()) {
    // Text that reads as a number goes on to the number sections: "12.5" with "0.00" gives
    // "12.50".
    auto n = ParseNumber(v.Str());
    if (!n) {
      // text patterns: '@' takes a character, '&' one or none
      std::string s = v.Str();
      if (format.find('@') == std::string::npos && format.find('&') == std::string::npos) return s;
      std::string out;
      size_t k = 0;
      for (char c : format) {
        // Once the text is used up '@' still writes a blank, so "@@@@" pads "ab" to four
        // characters, while '&' writes nothing. '<' and '>' change the case only of characters not
        // yet taken.
        if (c == '@') out += k < s.size() ? s[k++] : ' ';
        else if (c == '&') { if (k < s.size()) out += s[k++]; }
        else if (c == '<') s = Lower(s);
        else if (c == '>') { for (auto& ch : s) ch = char(std::toupper(static_cast<unsigned char>(ch))); }
        else out += c;
      }
      // Characters beyond the placeholders are not lost: "abcd" with "@-@" gives "a-bcd".
      if (k < s.size()) out += s.substr(k);
      return out;
    }
  }
  double d = ToDouble(v);
  auto secs = Sections(format);
  // The second section gets the magnitude and must show the sign itself: -5 with "0;(0)" gives
  // "(5)". An empty section falls back to the first, which adds a minus.
  if (d < 0 && secs.size() >= 2 && !secs[1].empty()) return FormatNumberPattern(-d, secs[1], true);
  // Tests the value before rounding, so 0.001 still uses the first section even if it shows as 0.
  if (d == 0 && secs.size() >= 3 && !secs[2].empty()) return FormatNumberPattern(0, secs[2], false);
  return FormatNumberPattern(d, secs[0], false);
}

}  // namespace basic
