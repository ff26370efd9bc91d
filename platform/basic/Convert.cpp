#include "basic/Convert.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "basic/Errors.h"
#include "basic/Object.h"

namespace basic {

double RoundEven(double v)
{
  return std::nearbyint(v);  // the default rounding mode rounds half to even
}

namespace {

std::string Trimmed(const std::string& s)
{
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string Lower(std::string s)
{
  // The cast matters because tolower is undefined for negative char values, which bytes above 127
  // can be.
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The order decides the meaning: "1.5" is taken as a number here, although ParseDate would read it
// as January 5. The words true and false come last, with true as -1.
double StringToDouble(const std::string& s)
{
  if (auto n = ParseNumber(s)) return *n;
  if (auto d = ParseDate(s)) return *d;
  std::string t = Lower(Trimmed(s));
  if (t == "true") return -1;
  if (t == "false") return 0;
  Raise(errTypeMismatch);
}

// The value comes back through out. The returned double is always 0 and carries no information.
double ObjectDefault(const Value& v, Value& out)
{
  Object* o = v.Obj();
  if (!o) Raise(errObjectNotSet);
  std::vector<Arg> none;
  out = o->Invoke("", InvokeKind::Get, none);
  if (out.IsObject()) Raise(errTypeMismatch);
  return 0;
}

// Orders types by how wide an arithmetic result they demand; 0 marks a type that + - * reject.
// Empty ranks with Integer and text ranks with Double. Arith handles Date and Currency before it
// takes a maximum, so their ranks never pick the result type there.
int Rank(uint16_t vt)
{
  switch (vt) {
  case vtByte: return 1;
  case vtBoolean: case vtInteger: case vtEmpty: return 2;
  case vtLong: return 3;
  case vtSingle: return 4;
  case vtDouble: case vtString: return 5;
  case vtCurrency: return 6;
  case vtDate: return 7;
  default: return 0;
  }
}

// Starts at the wanted type and falls through to wider ones until the value fits. With kind Byte,
// 300 becomes an Integer and 40000 a Long; with kind Long, anything beyond 32 bits becomes a
// Double.
Value FromDouble(double r, uint16_t kind)
{
  switch (kind) {
  case vtByte:
    if (r >= 0 && r <= 255) return Value::Byte(uint8_t(r));
    [[fallthrough]];
  case vtInteger:
    if (r >= -32768 && r <= 32767) return Value::Integer(int16_t(r));
    [[fallthrough]];
  case vtLong:
    if (r >= -2147483648.0 && r <= 2147483647.0) return Value::Long(int32_t(r));
    return Value::Double(r);
  case vtSingle:
    if (std::fabs(r) <= std::numeric_limits<float>::max()) return Value::Single(float(r));
    return Value::Double(r);
  default:
    if (!std::isfinite(r)) Raise(errOverflow);
    return Value::Double(r);
  }
}

// r is already in ten-thousandths, so it is only rounded, not scaled again. The range test comes
// before the cast because converting an out of range value to an integer is undefined.
Value CurrencyResult(long double r)
{
  if (r > 9.2233720368547758e18L || r < -9.2233720368547758e18L) Raise(errOverflow);
  return Value::Currency(int64_t(std::nearbyintl(r)));
}

}  // namespace

int16_t ToInteger(const Value& v)
{
  switch (v.vt()) {
  case vtInteger: case vtBoolean: return v.AsIntegerRaw();
  case vtByte: return v.AsByteRaw();
  case vtEmpty: return 0;
  default: {
    // Rounding and Null handling come from ToLong, so 2.5 gives 2, while the text "40000" passes
    // ToLong and overflows only at the test below.
    int32_t l = ToLong(v);
    if (l < -32768 || l > 32767) Raise(errOverflow);
    return int16_t(l);
  }
  }
}

int32_t ToLong(const Value& v)
{
  switch (v.vt()) {
  case vtLong: return v.AsLongRaw();
  case vtInteger: case vtBoolean: return v.AsIntegerRaw();
  case vtByte: return v.AsByteRaw();
  case vtEmpty: return 0;
  case vtCurrency: {
    // The raw value counts ten-thousandths, so 25000 is 2.5 and rounds to 2. Rounding before the
    // range test lets 2147483647.4 through as 2147483647.
    long double r = std::nearbyintl((long double)v.AsCurrencyRaw() / 10000.0L);
    if (r < -2147483648.0L || r > 2147483647.0L) Raise(errOverflow);
    return int32_t(r);
  }
  case vtNull: Raise(errInvalidNull);
  default: {
    double d = ToDouble(v);
    // NaN would pass both range comparisons below, as each is false for it, and then reach an
    // undefined cast.
    if (std::isnan(d)) Raise(errOverflow);
    d = RoundEven(d);
    if (d < -2147483648.0 || d > 2147483647.0) Raise(errOverflow);
    return int32_t(d);
  }
  }
}

uint8_t ToByte(const Value& v)
{
  int32_t l = ToLong(v);
  if (l < 0 || l > 255) Raise(errOverflow);
  return uint8_t(l);
}

float ToSingle(const Value& v)
{
  double d = ToDouble(v);
  // Only finite values that are too large raise an error; infinities and NaN pass through as float
  // infinities and NaN.
  if (std::fabs(d) > std::numeric_limits<float>::max() && std::isfinite(d)) Raise(errOverflow);
  return float(d);
}

double ToDouble(const Value& v)
{
  switch (v.vt()) {
  case vtDouble: case vtDate: return v.AsDoubleRaw();
  case vtLong: return v.AsLongRaw();
  case vtInteger: case vtBoolean: return v.AsIntegerRaw();
  case vtByte: return v.AsByteRaw();
  case vtSingle: return v.AsSingleRaw();
  case vtCurrency: return double(v.AsCurrencyRaw()) / 10000.0;
  case vtEmpty: return 0;
  case vtString: return StringToDouble(v.Str());
  case vtNull: Raise(errInvalidNull);
  // An object is replaced by the value it yields, which is then converted by the same rules as any
  // other operand.
  case vtObject: {
    Value d;
    ObjectDefault(v, d);
    return ToDouble(d);
  }
  default: Raise(errTypeMismatch);
  }
}

// Returns the amount in ten-thousandths, so 2.5 gives 25000. Callers must not treat the result as
// whole units.
int64_t ToCurrency(const Value& v)
{
  switch (v.vt()) {
  case vtCurrency: return v.AsCurrencyRaw();
  // Widening before the multiplication matters, since a Long times 10000 would not fit in 32 bits.
  case vtLong: return int64_t(v.AsLongRaw()) * 10000;
  case vtInteger: case vtBoolean: return int64_t(v.AsIntegerRaw()) * 10000;
  default: {
    double d = ToDouble(v) * 10000.0;
    // Written as a negated less-than so that NaN, for which the comparison is false, raises an
    // error too.
    if (!(std::fabs(d) < 9.2233720368547758e18)) Raise(errOverflow);
    return int64_t(RoundEven(d));
  }
  }
}

double ToDate(const Value& v)
{
  if (v.vt() == vtString) {
    if (auto d = ParseDate(v.Str())) return *d;
    if (auto n = ParseNumber(v.Str())) return *n;
    Raise(errTypeMismatch);
  }
  double d = ToDouble(v);
  // The accepted days run from January 1 of year 100 up to the end of December 31, 9999; 2958466
  // is the first day past that.
  if (d < -657434.0 || d >= 2958466.0) Raise(errOverflow);
  return d;
}

bool ToBool(const Value& v)
{
  switch (v.vt()) {
  case vtBoolean: case vtInteger: return v.AsIntegerRaw() != 0;
  case vtLong: return v.AsLongRaw() != 0;
  case vtString: {
    std::string t = Lower(Trimmed(v.Str()));
    if (t == "true") return true;
    if (t == "false") return false;
    if (auto n = ParseNumber(v.Str())) return *n != 0;
    Raise(errTypeMismatch);
  }
  default: return ToDouble(v) != 0;
  }
}

// Prints v with at most the given number of significant digits. It lets printf round into exponent
// form, then strips trailing zeros and places the point itself. 1234.5 yields mantissa 12345 and
// exponent 3, hence "1234.5". digits must be at least 2, because the slicing below expects a
// decimal point in the buffer.
std::string NumberText(double v, int digits)
{
  // Negative zero also compares equal to 0, so it prints without a sign.
  if (v == 0) return "0";
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
  // buf: [-]d.ddddde[+-]xx
  std::string s = buf;
  bool neg = s[0] == '-';
  if (neg) s.erase(0, 1);
  size_t e = s.find('e');
  int exp = std::atoi(s.c_str() + e + 1);
  // Joins the leading digit to the digits after the point, skipping the point at index 1.
  std::string mant = s.substr(0, 1) + s.substr(2, e - 2);
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  std::string out;
  // With 15 digits, 1e15 becomes "1E+15" while 1e14 is written out in full. On the small side
  // 0.000001 stays plain and 0.0000001 becomes "1E-07".
  if (exp >= digits || exp < -6) {
    out = mant.substr(0, 1);
    if (mant.size() > 1) out += "." + mant.substr(1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
    out += eb;
  } else if (exp < 0) {
    // The exponent counts places after the point: 0.05 has mantissa 5 and exponent -2, so one zero
    // goes between the point and the 5.
    out = "0." + std::string(size_t(-exp - 1), '0') + mant;
  } else {
    if (mant.size() <= size_t(exp) + 1) {
      // The stripped zeros are put back when they stand before the point: 1200 has mantissa 12 and
      // exponent 3, so two zeros are added.
      out = mant + std::string(size_t(exp) + 1 - mant.size(), '0');
    } else {
      out = mant.substr(0, size_t(exp) + 1) + "." + mant.substr(size_t(exp) + 1);
    }
  }
  return neg ? "-" + out : out;
}

std::string CurrencyText(int64_t scaled)
{
  bool neg = scaled < 0;
  // Adding 1 before negating keeps the most negative int64_t from overflowing; the lost 1 is added
  // back once the value is unsigned.
  uint64_t a = neg ? uint64_t(-(scaled + 1)) + 1 : uint64_t(scaled);
  std::string s = std::to_string(a / 10000);
  uint64_t frac = a % 10000;
  if (frac) {
    char b[8];
    // Padding to four digits keeps leading zeros: 10050 leaves a fraction of 50, which becomes
    // "0050" and prints as "1.005".
    std::snprintf(b, sizeof b, "%04u", unsigned(frac));
    std::string f = b;
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return neg ? "-" + s : s;
}

// Empty gives an empty string but Null raises an error, so a caller that accepts Null, such as the
// concatenation in Arith, must test for it first.
std::string ToStr(const Value& v)
{
  switch (v.vt()) {
  case vtString: return v.Str();
  case vtEmpty: return {};
  case vtNull: Raise(errInvalidNull);
  case vtBoolean: return v.AsIntegerRaw() ? "True" : "False";
  case vtInteger: return std::to_string(v.AsIntegerRaw());
  case vtLong: return std::to_string(v.AsLongRaw());
  case vtByte: return std::to_string(v.AsByteRaw());
  // Seven digits for Single and fifteen for Double hide binary rounding noise, so a Single holding
  // 0.1 prints as "0.1".
  case vtSingle: return NumberText(v.AsSingleRaw(), 7);
  case vtDouble: return NumberText(v.AsDoubleRaw(), 15);
  case vtCurrency: return CurrencyText(v.AsCurrencyRaw());
  case vtDate: return DateText(v.AsDoubleRaw());
  case vtError: return "Error " + std::to_string(v.AsLongRaw());
  case vtObject: {
    Value d;
    ObjectDefault(v, d);
    return ToStr(d);
  }
  default: Raise(errTypeMismatch);
  }
}

// A value that already has the wanted type is returned before any conversion, which also spares it
// the range checks.
Value ConvertTo(const Value& v, uint16_t vt)
{
  if (v.vt() == vt) return v;
  switch (vt) {
  case vtVariant: return v;
  case vtInteger: return Value::Integer(ToInteger(v));
  case vtLong: return Value::Long(ToLong(v));
  case vtByte: return Value::Byte(ToByte(v));
  case vtSingle: return Value::Single(ToSingle(v));
  case vtDouble: return Value::Double(ToDouble(v));
  case vtCurrency: return Value::Currency(ToCurrency(v));
  case vtDate: return Value::Date(ToDate(v));
  case vtBoolean: return Value::Boolean(ToBool(v));
  case vtString: return Value::String(ToStr(v));
  case vtObject:
    if (v.IsObject()) return v;
    Raise(errTypeMismatch);
  default:
    // An array target accepts a value that is an array; element types are not compared here.
    if ((vt & vtArray) && v.IsArray()) return v;
    if (vt == vtRecord && v.IsRecord()) return v;
    Raise(errTypeMismatch);
  }
}

// The whole trimmed text must form a number, otherwise the result is nullopt. ValOf is the lenient
// counterpart that reads a leading part.
std::optional<double> ParseNumber(const std::string& text)
{
  std::string s = Trimmed(text);
  if (s.empty()) return std::nullopt;
  size_t i = 0;
  bool neg = false;
  if (s[i] == '+' || s[i] == '-') { neg = s[i] == '-'; ++i; while (i < s.size() && s[i] == ' ') ++i; }
  if (i + 1 < s.size() && s[i] == '&' && (s[i + 1] == 'H' || s[i + 1] == 'h' || s[i + 1] == 'O' || s[i + 1] == 'o')) {
    int base = (s[i + 1] == 'H' || s[i + 1] == 'h') ? 16 : 8;
    i += 2;
    if (i >= s.size()) return std::nullopt;
    uint64_t n = 0;
    for (; i < s.size(); ++i) {
      int d = std::isdigit(static_cast<unsigned char>(s[i])) ? s[i] - '0'
              : (base == 16 && std::isxdigit(static_cast<unsigned char>(s[i]))) ? std::tolower(s[i]) - 'a' + 10
                                                                                 : -1;
      // Digits 8 and 9 are valid for isdigit but not in octal, so the base test is needed as well.
      if (d < 0 || d >= base) return std::nullopt;
      n = n * base + d;
      // Testing after each digit keeps n within 32 bits, so the next multiplication cannot
      // overflow 64 bits.
      if (n > 0xFFFFFFFFull) return std::nullopt;
    }
    // Hex text of up to four digits is read as a signed 16-bit value and longer text as signed
    // 32-bit: "&HFFFF" is -1 but "&H0FFFF" is 65535. Octal is read as 32-bit, so "&O177777" is
    // 65535.
    double r = n <= 0xFFFF && base == 16 && s.size() - 2 <= 4 ? double(int16_t(uint16_t(n))) : double(int32_t(uint32_t(n)));
    return neg ? -r : r;
  }
  // Collects a cleaned copy for strtod. Commas after a digit and before the point are dropped
  // wherever they stand, so "1,234.5" gives 1234.5 and "1,2" gives 12.
  std::string digits;
  bool any = false, dot = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (std::isdigit(static_cast<unsigned char>(c))) { digits += c; any = true; }
    else if (c == ',' && !dot && any) continue;
    else if (c == '.' && !dot) { dot = true; digits += c; }
    else break;
  }
  // At least one digit is required, so a lone sign or point is not a number.
  if (!any && !(dot && digits.size() > 1)) return std::nullopt;
  // The letter d also marks an exponent and is rewritten as e, the form strtod understands: "1d3"
  // is 1000. A marker without digits makes the whole text invalid.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    size_t j = i + 1;
    std::string ex = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ex += s[j++];
    size_t k = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ex += s[j++];
    if (j == k) return std::nullopt;
    digits += ex;
    i = j;
  }
  if (i != s.size()) return std::nullopt;
  double r = std::strtod(digits.c_str(), nullptr);
  return neg ? -r : r;
}

// Reads as much of the start as forms a number and returns 0 if nothing does. Blanks are removed
// everywhere first, so "1 2" gives 12, while a comma ends the scan and "1,234" gives 1.
double ValOf(const std::string& text)
{
  std::string s;
  for (char c : text) if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s += c;
  size_t i = 0;
  std::string num;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) num += s[i++];
  if (i + 1 < s.size() && s[i] == '&' && (s[i + 1] == 'H' || s[i + 1] == 'h' || s[i + 1] == 'O' || s[i + 1] == 'o')) {
    size_t j = i + 2;
    while (j < s.size() && std::isxdigit(static_cast<unsigned char>(s[j]))) ++j;
    // The scan takes hex digits even for octal, and ParseNumber then rejects a bad one, so "&O18"
    // gives 0 rather than 1.
    auto r = ParseNumber(num + s.substr(i, j - i));
    return r ? *r : 0;
  }
  bool dot = false, digit = false;
  while (i < s.size()) {
    char c = s[i];
    if (std::isdigit(static_cast<unsigned char>(c))) { num += c; digit = true; ++i; }
    else if (c == '.' && !dot) { dot = true; num += c; ++i; }
    else break;
  }
  if (digit && i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    size_t j = i + 1;
    std::string ex = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ex += s[j++];
    size_t k = j;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ex += s[j++];
    // An exponent marker without digits is ignored rather than refused, so "3days" still gives 3.
    if (j > k) num += ex;
  }
  if (!digit) return 0;
  return std::strtod(num.c_str(), nullptr);
}

// ---- dates ----

namespace {
// Counts days from January 1, 1970, which gives 0. Years are taken to start in March so that a
// leap day falls at the end and does not shift later months. Whole 400-year blocks have 146097
// days each, and the rest is counted within one block.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
  y -= m <= 2;
  // Division truncates toward zero, so negative years are shifted first to land in the block
  // below.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + int64_t(doe) - 719468;
}

// Inverse of DaysFromCivil, using the same March-based years and 400-year blocks. Day 0 leads to
// day 306 of March-based year 1969, which is January 1, 1970.
void CivilFromDays(int64_t z, int& y, int& m, int& d)
{
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = int64_t(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  // January and February belong to the previous March-based year, so 1 is added back. m must be
  // set before this line.
  y = int(yy + (m <= 2));
}

// Day 0 of the date values is December 30, 1899, which lies at -25569 counted from 1970.
// Subtracting or adding it moves between the two counts.
const int64_t kEpoch = DaysFromCivil(1899, 12, 30);

const char* kMonths[] = {"january", "february", "march", "april", "may", "june", "july",
                         "august", "september", "october", "november", "december"};
}  // namespace

// Years 0 to 29 mean 2000 to 2029, and 30 to 99 mean 1930 to 1999. Month and day may lie outside
// their usual range and roll over: month 13 is January of the next year, and day 0 is the last day
// of the month before.
double DateSerialOf(int year, int month, int day)
{
  if (year >= 0 && year < 30) year += 2000;
  else if (year >= 30 && year < 100) year += 1900;
  int64_t m0 = int64_t(month) - 1;
  // Rounds the year shift downward for negative months. Month 0 gives m0 = -1, so the year drops
  // by 1 and the next line yields 11, which is December.
  int64_t y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
  int64_t m = m0 - (y - year) * 12;
  double r = double(DaysFromCivil(y, unsigned(m + 1), 1) - kEpoch + (int64_t(day) - 1));
  if (r < -657434.0 || r >= 2958466.0) Raise(errInvalidCall);
  return r;
}

void DateParts(double date, int& year, int& month, int& day)
{
  int64_t days = int64_t(std::trunc(date));
  // a time on a negative day keeps the day (-1.25 is 1899-12-29 06:00)
  CivilFromDays(days + kEpoch, year, month, day);
}

void TimeParts(double date, int& hour, int& minute, int& second)
{
  // The time is the distance from the whole day regardless of sign, which matches the truncation
  // in DateParts.
  double frac = std::fabs(date - std::trunc(date));
  int64_t secs = int64_t(std::llround(frac * 86400.0));
  // A fraction that rounds up to a full day is held at 23:59:59, since DateParts would not move on
  // to the next day.
  if (secs >= 86400) secs = 86399;
  hour = int(secs / 3600);
  minute = int(secs / 60 % 60);
  second = int(secs % 60);
}

int WeekdayOf(double date)
{
  int64_t days = int64_t(std::floor(date)) + kEpoch;  // 1970-01-01 was a Thursday
  int64_t w = (days + 4) % 7;
  // The remainder keeps the sign of the dividend, so earlier days need a shift. Date 0 gives -1,
  // then 6, and returns 7 for Saturday, with Sunday as 1.
  if (w < 0) w += 7;
  return int(w) + 1;
}

std::string DateText(double date)
{
  int y, m, d, h, n, s;
  DateParts(date, y, m, d);
  TimeParts(date, h, n, s);
  char buf[64];
  std::string out;
  // The date is left out only on day 0 with a nonzero time, so 0.5 prints as "12:00:00 PM" while 0
  // prints as "12/30/1899".
  if (std::trunc(date) != 0 || (h == 0 && n == 0 && s == 0)) {
    std::snprintf(buf, sizeof buf, "%d/%d/%d", m, d, y);
    out = buf;
  }
  if (h || n || s) {
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", h % 12 == 0 ? 12 : h % 12, n, s, h < 12 ? "AM" : "PM");
    if (!out.empty()) out += " ";
    out += buf;
  }
  return out;
}

std::optional<double> ParseDate(const std::string& text)
{
  std::string s = Lower(Trimmed(text));
  if (s.empty()) return std::nullopt;
  // split into tokens of digits and letters; remember separators
  std::vector<std::string> tok;
  // sep[k] holds the character directly after token k, or 0 at the end of the text. It is used
  // below to tell times from dates.
  std::vector<char> sep;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      tok.push_back(s.substr(i, j - i));
      sep.push_back(j < s.size() ? s[j] : 0);
      i = j;
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
      tok.push_back(s.substr(i, j - i));
      sep.push_back(j < s.size() ? s[j] : 0);
      i = j;
    } else if (c == '/' || c == '-' || c == ':' || c == ' ' || c == ',' || c == '.') {
      // Separators are skipped without checking their order or number; only the colon affects the
      // meaning later.
      ++i;
    } else {
      return std::nullopt;
    }
  }
  std::vector<int> dateNums;
  int monthName = 0;
  int hms[3] = {0, 0, 0};
  int nTime = 0;
  int ampm = 0;
  bool anyDate = false;
  for (size_t k = 0; k < tok.size(); ++k) {
    const std::string& t = tok[k];
    if (std::isdigit(static_cast<unsigned char>(t[0]))) {
      // A number belongs to the time if a colon touches it on either side. In "1/2/2000 10:30" the
      // 10 is followed by one and the 30 is preceded by one.
      bool timeTok = sep[k] == ':' || (k > 0 && sep[k - 1] == ':');
      if (timeTok) {
        if (nTime >= 3) return std::nullopt;
        hms[nTime++] = std::atoi(t.c_str());
      } else {
        dateNums.push_back(std::atoi(t.c_str()));
        anyDate = true;
        if (t.size() > 4) return std::nullopt;
      }
    } else if (t == "am" || t == "pm" || t == "a" || t == "p") {
      ampm = t[0] == 'a' ? 1 : 2;
    } else {
      int found = 0;
      for (int mm = 0; mm < 12; ++mm) {
        std::string full = kMonths[mm];
        // A prefix of three or more letters is enough, so "sep" and "sept" both match. No two
        // month names share their first three letters.
        if (t.size() >= 3 && full.compare(0, t.size(), t) == 0) found = mm + 1;
      }
      if (!found) return std::nullopt;
      monthName = found;
      anyDate = true;
    }
  }
  // A lone hour needs an am or pm mark, so "10:" is refused.
  if (nTime == 1 && !ampm) return std::nullopt;
  double tm = 0;
  if (nTime || ampm) {
    int h = hms[0];
    if (ampm) {
      if (h < 1 || h > 12) return std::nullopt;
      // On the 12-hour clock 12 am is hour 0 and 12 pm stays 12, while the other pm hours gain 12.
      if (ampm == 1 && h == 12) h = 0;
      if (ampm == 2 && h != 12) h += 12;
    }
    if (h > 23 || hms[1] > 59 || hms[2] > 59) return std::nullopt;
    tm = (h * 3600 + hms[1] * 60 + hms[2]) / 86400.0;
  }
  // A time alone is a fraction of day 0, so "6:00" gives 0.25.
  if (!anyDate) return (nTime || ampm) ? std::optional<double>(tm) : std::nullopt;
  int y, m, d;
  if (monthName) {
    if (dateNums.size() != 2) return std::nullopt;
    m = monthName;
    // Next to a month name, a first number above 31 must be the year, as in "2020 march 5";
    // otherwise the day comes first, as in "March 5, 2020".
    if (dateNums[0] > 31) { y = dateNums[0]; d = dateNums[1]; }
    else { d = dateNums[0]; y = dateNums[1]; }
  } else if (dateNums.size() == 3) {
    // Four digits at the front mean year, month, day, as in "2020-03-05"; otherwise the order is
    // month, day, year.
    if (tok[0].size() == 4) { y = dateNums[0]; m = dateNums[1]; d = dateNums[2]; }
    else { m = dateNums[0]; d = dateNums[1]; y = dateNums[2]; }
  } else if (dateNums.size() == 2) {
    int cy, cm, cd;
    DateParts(0, cy, cm, cd);
    m = dateNums[0];
    d = dateNums[1];
    y = 2000;
  } else {
    return std::nullopt;
  }
  if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  if (y < 100) y += y < 30 ? 2000 : 1900;
  double base = DateSerialOf(y, m, d);
  int yy, mm, dd;
  DateParts(base, yy, mm, dd);
  if (mm != m) return std::nullopt;  // 2/30 is no date
  // On negative days the time is subtracted, so that DateParts and TimeParts can recover it:
  // 12/29/1899 6:00 is -1.25.
  return base >= 0 ? base + tm : base - tm;
}

// ---- operators ----

namespace {
// An object operand stands for its default member's value.
const Value& Plain(const Value& v, Value& holder)
{
  // The result refers either to v or to holder, so both must outlive its use. Callers keep the
  // holder as a local variable.
  if (!v.IsObject()) return v;
  ObjectDefault(v, holder);
  return holder;
}
}  // namespace

Value Arith(BinOp op, const Value& a0, const Value& b0)
{
  Value ad, bd;
  const Value& a = Plain(a0, ad);
  const Value& b = Plain(b0, bd);
  // Concatenation comes before the general Null rule because a single Null counts as empty text
  // here; only two Nulls give Null.
  if (op == BinOp::Concat) {
    if (a.IsNull() && b.IsNull()) return Value::Null();
    std::string s = a.IsNull() ? std::string() : ToStr(a);
    if (!b.IsNull()) s += ToStr(b);
    return Value::String(std::move(s));
  }
  // Null wins over the type checks below, so Null combined with an array gives Null rather than a
  // type mismatch.
  if (a.IsNull() || b.IsNull()) {
    return Value::Null();
  }
  if (a.IsArray() || b.IsArray() || a.IsRecord() || b.IsRecord() || a.vt() == vtError || b.vt() == vtError)
    Raise(errTypeMismatch);
  // Two texts are joined by Add, so "1" + "2" is "12". With a number on one side the text is
  // converted instead, and "1" + 2 is 3.
  if (op == BinOp::Add && a.IsString() && b.IsString()) return Value::String(a.Str() + b.Str());
  if (op == BinOp::Add && ((a.IsString() && b.IsEmpty()) || (a.IsEmpty() && b.IsString())))
    return Value::String(a.Str() + b.Str());

  switch (op) {
  case BinOp::And: case BinOp::Or: case BinOp::Xor: case BinOp::Eqv: case BinOp::Imp: {
    bool boolean = a.vt() == vtBoolean && b.vt() == vtBoolean;
    int ra = Rank(a.vt()), rb = Rank(b.vt());
    bool small = (ra <= 2 && rb <= 2);
    // Both operands are rounded to 32-bit integers and combined bit by bit, so 6.5 And 3 is 6 And
    // 3, which gives 2.
    int32_t x = ToLong(a), y = ToLong(b), r = 0;
    switch (op) {
    case BinOp::And: r = x & y; break;
    case BinOp::Or: r = x | y; break;
    case BinOp::Xor: r = x ^ y; break;
    case BinOp::Eqv: r = ~(x ^ y); break;
    default: r = ~x | y; break;
    }
    if (boolean) return Value::Boolean(r != 0);
    if (a.vt() == vtByte && b.vt() == vtByte) return Value::Byte(uint8_t(r));
    // Nothing is lost in the cast: both operands fit in 16 bits, and bitwise operations on
    // sign-extended values stay within them.
    if (small) return Value::Integer(int16_t(r));
    return Value::Long(r);
  }
  case BinOp::IntDiv: case BinOp::Mod: {
    bool small = Rank(a.vt()) <= 2 && Rank(b.vt()) <= 2;
    int32_t x = ToLong(a), y = ToLong(b);
    if (y == 0) Raise(errDivisionByZero);
    int64_t r = op == BinOp::IntDiv ? int64_t(x) / y : int64_t(x) % y;
    if (a.vt() == vtByte && b.vt() == vtByte) return Value::Byte(uint8_t(r));
    if (small && r >= -32768 && r <= 32767) return Value::Integer(int16_t(r));
    if (r > 2147483647) Raise(errOverflow);
    return Value::Long(int32_t(r));
  }
  case BinOp::Pow: {
    double r = std::pow(ToDouble(a), ToDouble(b));
    // NaN from ordinary operands means there is no real result, as for a negative base with a
    // fractional exponent. An infinite result is an overflow instead.
    if (std::isnan(r) && !std::isnan(ToDouble(a))) Raise(errInvalidCall);
    if (!std::isfinite(r)) Raise(errOverflow);
    return Value::Double(r);
  }
  case BinOp::Div: {
    double y = ToDouble(b);
    double x = ToDouble(a);
    // Zero divided by zero is reported as an overflow, other divisions by zero as
    // errDivisionByZero.
    if (y == 0) Raise(x == 0 ? errOverflow : errDivisionByZero);
    double r = x / y;
    if (!std::isfinite(r)) Raise(errOverflow);
    if (a.vt() == vtSingle && Rank(b.vt()) <= 4 && b.vt() != vtLong) return Value::Single(float(r));
    if (a.vt() == vtCurrency || b.vt() == vtCurrency) return Value::Double(r);
    return Value::Double(r);
  }
  default: break;
  }
  // + - *
  uint16_t ta = a.vt() == vtString ? uint16_t(vtDouble) : a.vt();
  uint16_t tb = b.vt() == vtString ? uint16_t(vtDouble) : b.vt();
  int ra = Rank(ta), rb = Rank(tb);
  if (ra == 0 || rb == 0) Raise(errTypeMismatch);
  // Dates are handled ahead of Currency and the ranks. The difference of two dates is a plain
  // number of days and a product is a plain Double; other sums and differences stay dates and must
  // be in range.
  if (ta == vtDate || tb == vtDate) {
    double x = ToDouble(a), y = ToDouble(b);
    double r = op == BinOp::Add ? x + y : op == BinOp::Sub ? x - y : x * y;
    if (op == BinOp::Mul || (op == BinOp::Sub && ta == vtDate && tb == vtDate)) return Value::Double(r);
    if (r < -657434.0 || r >= 2958466.0) Raise(errOverflow);
    return Value::Date(r);
  }
  if (ta == vtCurrency || tb == vtCurrency) {
    long double x = (long double)ToCurrency(a), y = (long double)ToCurrency(b);
    // Both factors carry the scale of 10000, so one must be divided out: 1.5 * 2 is 15000 * 20000
    // / 10000 = 30000, which stands for 3.
    if (op == BinOp::Mul) return CurrencyResult(x * y / 10000.0L);
    return CurrencyResult(op == BinOp::Add ? x + y : x - y);
  }
  int r = std::max(ra, rb);
  // The wider operand sets the type. A Long with a Single gives Double, because a float cannot
  // hold every 32-bit integer exactly.
  uint16_t kind;
  if (r <= 1) kind = vtByte;
  else if (r == 2) kind = vtInteger;
  else if (r == 3) kind = vtLong;
  else if (r == 4) kind = (ta == vtLong || tb == vtLong) ? uint16_t(vtDouble) : uint16_t(vtSingle);
  else kind = vtDouble;
  if (kind == vtByte || kind == vtInteger || kind == vtLong) {
    // 64 bits hold even the product of two Longs, so the exact result exists before FromDouble
    // chooses a type: 30000 + 10000 as Integers becomes the Long 40000.
    int64_t x = ToLong(a), y = ToLong(b);
    int64_t v = op == BinOp::Add ? x + y : op == BinOp::Sub ? x - y : x * y;
    return FromDouble(double(v), kind);  // Variants widen instead of overflowing
  }
  double x = ToDouble(a), y = ToDouble(b);
  double v = op == BinOp::Add ? x + y : op == BinOp::Sub ? x - y : x * y;
  if (!std::isfinite(v)) Raise(errOverflow);
  // The sum is computed in double, so a result too large for a float comes back as a Double
  // instead of an infinity.
  if (kind == vtSingle) return FromDouble(v, vtSingle);
  return Value::Double(v);
}

Value Negate(const Value& a)
{
  switch (a.vt()) {
  case vtNull: return a;
  case vtEmpty: return Value::Integer(0);
  case vtInteger: case vtBoolean:
    // The positive counterpart of the smallest Integer does not fit in 16 bits, so the result
    // widens to Long. The smallest Long widens to Double below for the same reason.
    if (a.AsIntegerRaw() == -32768) return Value::Long(32768);
    return Value::Integer(int16_t(-a.AsIntegerRaw()));
  case vtByte: return Value::Integer(int16_t(-a.AsByteRaw()));
  case vtLong:
    if (a.AsLongRaw() == INT32_MIN) return Value::Double(2147483648.0);
    return Value::Long(-a.AsLongRaw());
  case vtSingle: return Value::Single(-a.AsSingleRaw());
  case vtCurrency: return Value::Currency(-a.AsCurrencyRaw());
  case vtDate: return Value::Date(-a.AsDoubleRaw());
  default: return Value::Double(-ToDouble(a));
  }
}

// Flips bits except for Boolean, where it flips the truth value. Not 5 is -6 as an Integer but 250
// as a Byte, and 2.5 is first rounded to 2 and gives -3.
Value NotOf(const Value& a)
{
  switch (a.vt()) {
  case vtNull: return a;
  case vtBoolean: return Value::Boolean(a.AsIntegerRaw() == 0);
  case vtEmpty: return Value::Integer(-1);
  case vtInteger: return Value::Integer(int16_t(~a.AsIntegerRaw()));
  case vtByte: return Value::Byte(uint8_t(~a.AsByteRaw()));
  default: return Value::Long(~ToLong(a));
  }
}

// Returns -1, 0 or 1 for the order, or 2 when either side is Null. Callers must handle 2 before
// testing the sign, or Null would look greater.
int CompareValues(const Value& a0, const Value& b0, bool textCompare)
{
  Value ad, bd;
  const Value& a = Plain(a0, ad);
  const Value& b = Plain(b0, bd);
  if (a.IsNull() || b.IsNull()) return 2;
  // Empty counts as text only opposite text. Two Empty values fall through to the numeric
  // comparison and are equal as 0.
  bool sa = a.IsString() || (a.IsEmpty() && b.IsString());
  bool sb = b.IsString() || (b.IsEmpty() && a.IsString());
  if (sa && sb) {
    int c;
    if (textCompare) c = Lower(a.Str()).compare(Lower(b.Str()));
    else c = a.Str().compare(b.Str());
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  if (a.IsArray() || b.IsArray() || a.IsRecord() || b.IsRecord()) Raise(errTypeMismatch);
  if (a.vt() == vtCurrency && b.vt() == vtCurrency) {
    // Raw integers are compared because a double cannot hold every 64-bit amount exactly.
    return a.AsCurrencyRaw() < b.AsCurrencyRaw() ? -1 : a.AsCurrencyRaw() > b.AsCurrencyRaw() ? 1 : 0;
  }
  if (a.vt() == vtLong && b.vt() == vtLong) {
    return a.AsLongRaw() < b.AsLongRaw() ? -1 : a.AsLongRaw() > b.AsLongRaw() ? 1 : 0;
  }
  // Text against a number is compared as a number, so text that cannot be converted raises an
  // error instead of being unequal.
  double x = ToDouble(a), y = ToDouble(b);
  if (a.vt() == vtSingle || b.vt() == vtSingle) {
    // Narrowing both sides makes a Single holding 0.1 equal to the text "0.1", which would differ
    // in double precision. It is skipped when either side is a Double.
    if (a.vt() != vtDouble && b.vt() != vtDouble) { x = float(x); y = float(y); }
  }
  return x < y ? -1 : x > y ? 1 : 0;
}

namespace {
// Walks text and pattern together and succeeds only if both end together. Only a star recurses;
// the other pattern elements consume one character each.
bool LikeAt(const char* s, const char* p, bool text)
{
  auto eq = [text](char x, char y) {
    return text ? std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)) : x == y;
  };
  while (*p) {
    if (*p == '*') {
      while (*p == '*') ++p;
      if (!*p) return true;
      // Tries the rest of the pattern at each remaining position, including the empty end of the
      // text. Each further star nests another such search, so patterns with many stars can be
      // slow.
      for (const char* t = s; ; ++t) {
        if (LikeAt(t, p, text)) return true;
        if (!*t) return false;
      }
    }
    if (!*s) return false;
    if (*p == '?') { ++s; ++p; continue; }
    if (*p == '#') { if (!std::isdigit(static_cast<unsigned char>(*s))) return false; ++s; ++p; continue; }
    if (*p == '[') {
      const char* q = p + 1;
      bool negate = *q == '!';
      if (negate) ++q;
      bool match = false;
      while (*q && *q != ']') {
        char lo = *q, hi = *q;
        // A hyphen forms a range only between two characters; directly before the closing bracket
        // it stands for itself, so "[a-]" matches a or a hyphen.
        if (q[1] == '-' && q[2] && q[2] != ']') { hi = q[2]; q += 3; }
        else ++q;
        char c = *s;
        if (text) {
          c = char(std::tolower(static_cast<unsigned char>(c)));
          lo = char(std::tolower(static_cast<unsigned char>(lo)));
          hi = char(std::tolower(static_cast<unsigned char>(hi)));
        }
        // The scan goes on after a match because q must reach the closing bracket for the pattern
        // to continue behind it.
        if (c >= lo && c <= hi) match = true;
      }
      if (*q != ']') Raise(errInvalidCall);
      if (match == negate) return false;
      ++s;
      p = q + 1;
      continue;
    }
    if (!eq(*s, *p)) return false;
    ++s;
    ++p;
  }
  return *s == 0;
}
}  // namespace

bool Like(const std::string& s, const std::string& pattern, bool textCompare)
{
  // Both strings are read as C strings, so matching stops at a first embedded NUL.
  return LikeAt(s.c_str(), pattern.c_str(), textCompare);
}

std::string TypeNameOf(const Value& v)
{
  std::string base;
  // An array is named after its elements, with "()" added at the end, as in "Long()". If it has no
  // array data, the element type comes from the tag with the array bit removed.
  uint16_t t = v.IsArray() && v.Arr() ? v.Arr()->elemVt : uint16_t(v.vt() & ~vtArray);
  switch (t) {
  case vtEmpty: base = "Empty"; break;
  case vtNull: base = "Null"; break;
  case vtInteger: base = "Integer"; break;
  case vtLong: base = "Long"; break;
  case vtSingle: base = "Single"; break;
  case vtDouble: base = "Double"; break;
  case vtCurrency: base = "Currency"; break;
  case vtDate: base = "Date"; break;
  case vtString: base = "String"; break;
  case vtObject:
    // The array test must come first, since an array of objects has no single object to ask for
    // its name.
    if (v.IsArray()) base = "Object";
    else base = v.Obj() ? v.Obj()->TypeName() : "Nothing";
    break;
  case vtError: base = "Error"; break;
  case vtBoolean: base = "Boolean"; break;
  case vtByte: base = "Byte"; break;
  case vtVariant: base = "Variant"; break;
  case vtRecord: base = "Record"; break;
  default: base = "Unknown"; break;
  }
  if (v.IsArray()) base += "()";
  return base;
}

}  // namespace basic
