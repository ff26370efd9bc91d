// The built-in functions: strings, maths, conversions, dates, arrays and the
// host's dialogs and objects.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "basic/Convert.h"
#include "basic/Format.h"
#include "basic/Machine.h"

namespace basic {

namespace {

// An id is the entry's position in kTable: FindBuiltin returns that position and CallBuiltin casts
// it back to Id. A new built-in goes at the same place in both lists, before bCount.
enum Id {
  bLen, bLeft, bRight, bMid, bInStr, bInStrRev, bLCase, bUCase, bTrim, bLTrim, bRTrim, bSpace, bString,
  bReplace, bStrComp, bStrReverse, bAsc, bAscW, bChr, bChrW, bVal, bStr, bCStr, bHex, bOct, bSplit, bJoin,
  bArray, bFormat, bLBound, bUBound, bIsArray, bIsEmpty, bIsNull, bIsNumeric, bIsDate, bIsObject,
  bIsMissing, bTypeName, bVarType, bCInt, bCLng, bCDbl, bCSng, bCBool, bCDate, bCCur, bCByte, bCVar,
  bCVErr, bInt, bFix, bAbs, bSgn, bSqr, bExp, bLog, bSin, bCos, bTan, bAtn, bRound, bRnd, bRandomize,
  bNow, bDate, bTime, bTimer, bDateSerial, bTimeSerial, bDateValue, bTimeValue, bYear, bMonth, bDay,
  bHour, bMinute, bSecond, bWeekday, bDateAdd, bDateDiff, bDatePart, bMonthName, bWeekdayName, bMsgBox,
  bInputBox, bCreateObject, bGetObject, bDoEvents, bIIf, bChoose, bTypeOfIs, bEnviron, bError, bIsError,
  bRGB, bCount
};

// Each entry gives the lower-case name, the least and greatest number of arguments and the result
// type. A greatest of -1 means no upper limit, as for array and choose.
const BuiltinInfo kTable[] = {
    {"len", 1, 1, vtLong}, {"left", 2, 2, vtString}, {"right", 2, 2, vtString}, {"mid", 2, 3, vtString},
    {"instr", 2, 4, vtLong}, {"instrrev", 2, 4, vtLong}, {"lcase", 1, 1, vtString}, {"ucase", 1, 1, vtString},
    {"trim", 1, 1, vtString}, {"ltrim", 1, 1, vtString}, {"rtrim", 1, 1, vtString}, {"space", 1, 1, vtString},
    {"string", 2, 2, vtString}, {"replace", 3, 6, vtString}, {"strcomp", 2, 3, vtVariant},
    {"strreverse", 1, 1, vtString}, {"asc", 1, 1, vtInteger}, {"ascw", 1, 1, vtInteger}, {"chr", 1, 1, vtString},
    {"chrw", 1, 1, vtString}, {"val", 1, 1, vtDouble}, {"str", 1, 1, vtString}, {"cstr", 1, 1, vtString},
    {"hex", 1, 1, vtString}, {"oct", 1, 1, vtString}, {"split", 1, 4, vtVariant}, {"join", 1, 2, vtString},
    {"array", 0, -1, vtVariant}, {"format", 1, 4, vtString}, {"lbound", 1, 2, vtLong}, {"ubound", 1, 2, vtLong},
    {"isarray", 1, 1, vtBoolean}, {"isempty", 1, 1, vtBoolean}, {"isnull", 1, 1, vtBoolean},
    {"isnumeric", 1, 1, vtBoolean}, {"isdate", 1, 1, vtBoolean}, {"isobject", 1, 1, vtBoolean},
    {"ismissing", 1, 1, vtBoolean}, {"typename", 1, 1, vtString}, {"vartype", 1, 1, vtInteger},
    {"cint", 1, 1, vtInteger}, {"clng", 1, 1, vtLong}, {"cdbl", 1, 1, vtDouble}, {"csng", 1, 1, vtSingle},
    {"cbool", 1, 1, vtBoolean}, {"cdate", 1, 1, vtDate}, {"ccur", 1, 1, vtCurrency}, {"cbyte", 1, 1, vtByte},
    {"cvar", 1, 1, vtVariant}, {"cverr", 1, 1, vtVariant}, {"int", 1, 1, vtVariant}, {"fix", 1, 1, vtVariant},
    {"abs", 1, 1, vtVariant}, {"sgn", 1, 1, vtInteger}, {"sqr", 1, 1, vtDouble}, {"exp", 1, 1, vtDouble},
    {"log", 1, 1, vtDouble}, {"sin", 1, 1, vtDouble}, {"cos", 1, 1, vtDouble}, {"tan", 1, 1, vtDouble},
    {"atn", 1, 1, vtDouble}, {"round", 1, 2, vtVariant}, {"rnd", 0, 1, vtSingle}, {"randomize", 0, 1, vtVariant},
    {"now", 0, 0, vtDate}, {"date", 0, 0, vtDate}, {"time", 0, 0, vtDate}, {"timer", 0, 0, vtSingle},
    {"dateserial", 3, 3, vtDate}, {"timeserial", 3, 3, vtDate}, {"datevalue", 1, 1, vtDate},
    {"timevalue", 1, 1, vtDate}, {"year", 1, 1, vtInteger}, {"month", 1, 1, vtInteger}, {"day", 1, 1, vtInteger},
    {"hour", 1, 1, vtInteger}, {"minute", 1, 1, vtInteger}, {"second", 1, 1, vtInteger},
    {"weekday", 1, 2, vtInteger}, {"dateadd", 3, 3, vtDate}, {"datediff", 3, 5, vtLong},
    {"datepart", 2, 4, vtInteger}, {"monthname", 1, 2, vtString}, {"weekdayname", 1, 3, vtString},
    {"msgbox", 1, 5, vtInteger}, {"inputbox", 1, 7, vtString}, {"createobject", 1, 2, vtVariant},
    {"getobject", 0, 2, vtVariant}, {"doevents", 0, 0, vtInteger}, {"iif", 3, 3, vtVariant},
    {"choose", 2, -1, vtVariant}, {"typeofis", 2, 2, vtBoolean}, {"environ", 1, 1, vtString},
    {"error", 0, 1, vtString}, {"iserror", 1, 1, vtBoolean}, {"rgb", 3, 3, vtLong},
};
// This catches a missing or extra entry, but not two entries in the wrong order; those would swap
// the two functions silently.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == bCount, "one entry per built-in");

// ---- UTF-8 helpers: string functions count characters ----
bool Ascii(const std::string& s)
{
  // With no byte from 0x80 up, bytes and characters coincide, so the helpers below can index the
  // string directly instead of decoding it.
  for (unsigned char c : s) if (c >= 0x80) return false;
  return true;
}

// Turns UTF-8 into one element per character, so that positions can be counted and characters
// reversed whole. The bytes C3 A9 give (0x03 << 6) | 0x29 = 0xE9.
std::u32string Decode(const std::string& s)
{
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    int n;
    if (c < 0x80) { cp = c; n = 1; }
    else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
    else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
    else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
    else { out += char32_t(c); ++i; continue; }
    // A sequence cut off by the end of the string is taken as single bytes, which keeps the loop
    // below from reading past the end.
    if (i + size_t(n) > s.size()) { out += char32_t(c); ++i; continue; }
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
    out += cp;
    i += size_t(n);
  }
  return out;
}

// Picks the shortest UTF-8 form for the code point: 0xE9 is below 0x800 and becomes C3 A9, the
// reverse of the example in Decode.
std::string Encode(char32_t cp)
{
  std::string s;
  if (cp < 0x80) s += char(cp);
  else if (cp < 0x800) { s += char(0xC0 | (cp >> 6)); s += char(0x80 | (cp & 0x3F)); }
  else if (cp < 0x10000) { s += char(0xE0 | (cp >> 12)); s += char(0x80 | ((cp >> 6) & 0x3F)); s += char(0x80 | (cp & 0x3F)); }
  else { s += char(0xF0 | (cp >> 18)); s += char(0x80 | ((cp >> 12) & 0x3F)); s += char(0x80 | ((cp >> 6) & 0x3F)); s += char(0x80 | (cp & 0x3F)); }
  return s;
}

std::string Encode(const std::u32string& s)
{
  std::string out;
  for (char32_t c : s) out += Encode(c);
  return out;
}

// Outside ASCII it counts the bytes that are not of the form 10xxxxxx, since each character has
// exactly one such byte in well-formed UTF-8. An "a" followed by a two-byte character is 3 bytes
// and counts 2.
size_t CharLen(const std::string& s)
{
  if (Ascii(s)) return s.size();
  size_t n = 0;
  for (unsigned char c : s) if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Characters [start, start + count) (0-based).
std::string Sub(const std::string& s, size_t start, size_t count)
{
  // A start past the end must be caught first, because substr throws on it. A count that runs past
  // the end is simply clipped, which Mid relies on when its length is omitted.
  if (Ascii(s)) return start >= s.size() ? std::string() : s.substr(start, count);
  std::u32string u = Decode(s);
  if (start >= u.size()) return {};
  return Encode(u.substr(start, count));
}

// Works byte by byte, so the length in bytes never changes. FindText and InStrRev depend on that:
// an offset found in the lowered copy is also valid in the original. The cast is needed because
// tolower is undefined for negative char values.
std::string LowerStr(std::string s)
{
  for (auto& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string UpperStr(std::string s)
{
  for (auto& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An optional argument can be absent in two ways: beyond argc, or present in the list but marked
// as missing because a later one was given.
bool Has(Value* a, int argc, int i) { return i < argc && !a[i].IsMissing(); }

// Omitted gives the default, but Null raises an error. Functions that should return Null for a
// Null argument therefore test for it themselves before converting.
std::string ArgS(Value* a, int argc, int i, const std::string& def = {})
{
  if (!Has(a, argc, i)) return def;
  if (a[i].IsNull()) Raise(errInvalidNull);
  return ToStr(a[i]);
}

int32_t ArgL(Value* a, int argc, int i, int32_t def)
{
  if (!Has(a, argc, i)) return def;
  return ToLong(a[i]);
}

// Reads a compare argument: 0 is binary, 1 is text, and -1 or an omitted argument follows the
// module's own setting. Other values raise an error.
bool TextMode(Machine& m, Value* a, int argc, int i)
{
  if (!Has(a, argc, i)) return m.program().textCompare;
  int32_t c = ToLong(a[i]);
  if (c != 0 && c != 1 && c != -1) Raise(errInvalidCall);
  return c == 1 || (c == -1 && m.program().textCompare);
}

// Position (0-based byte index) of `what` in `s` from byte `from`, or npos.
size_t FindText(const std::string& s, const std::string& what, size_t from, bool text)
{
  // Both modes give npos when from lies beyond the string, so callers need no check of their own.
  // Text mode lowers both strings again on each call, which counts in loops such as those of
  // Replace and Split.
  if (!text) return s.find(what, from);
  return LowerStr(s).find(LowerStr(what), from);
}

// Byte offset of character `n` (0-based).
size_t ByteOfChar(const std::string& s, size_t n)
{
  // A character number at or past the end gives s.size(), so the result can always be used as an
  // offset for substr. If the first character takes two bytes, character 1 starts at byte 2.
  if (Ascii(s)) return std::min(n, s.size());
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (chars == n) return i;
      ++chars;
    }
  }
  return s.size();
}

// The way back from ByteOfChar, for turning a search hit into a position: it counts the characters
// that start before byte b. Byte 2 after one two-byte character is character 1.
size_t CharOfByte(const std::string& s, size_t b)
{
  if (Ascii(s)) return b;
  size_t chars = 0;
  for (size_t i = 0; i < b && i < s.size(); ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++chars;
  return chars;
}

// The lower bound is 0 whatever Option Base says, unlike the Array function. With no parts the
// count is 0, so UBound gives 0 + 0 - 1 = -1.
Value StringArray(const std::vector<std::string>& parts)
{
  auto* box = new ArrayBox;
  box->elemVt = vtString;
  box->lower = {0};
  box->count = {int32_t(parts.size())};
  for (auto& p : parts) box->data.push_back(Value::String(p));
  return Value::Array(box);
}

ArrayBox* ArrayArg(const Value& v)
{
  ArrayBox* b = v.Arr();
  if (!b) Raise(errTypeMismatch);
  return b;
}

// The local time as a date serial: the whole part is the day and the fraction the time, so 06:00
// adds 21600 / 86400 = 0.25. tm_year counts from 1900 and tm_mon from 0, hence the corrections.
double LocalNow()
{
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  double ms = double(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  double day = DateSerialOf(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return day + (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + ms / 1000.0) / 86400.0;
}

// Whole-number results keep the argument's type (Int, Fix, Abs).
Value SameKind(const Value& v, double r)
{
  // Int and Fix return Integer, Long, Byte and Currency values before they get here. A Boolean
  // comes back as an Integer, and a type not listed as a Double.
  switch (v.vt()) {
  case vtInteger: case vtBoolean: return Value::Integer(int16_t(r));
  case vtLong: return Value::Long(int32_t(r));
  case vtByte: return Value::Byte(uint8_t(r));
  case vtSingle: return Value::Single(float(r));
  case vtCurrency: return Value::Currency(int64_t(r * 10000.0));
  case vtDate: return Value::Date(r);
  default: return Value::Double(r);
  }
}

// The numbers returned are the case labels in DateAdd, DateDiff and DatePart, so a change here
// must be made in all three. Upper and lower case are equal, and an unknown interval raises an
// error; the function relies on Raise not returning.
int IntervalCode(const std::string& s)
{
  std::string k = LowerStr(s);
  if (k == "yyyy") return 0;
  if (k == "q") return 1;
  if (k == "m") return 2;
  if (k == "y") return 3;
  if (k == "d") return 4;
  if (k == "w") return 5;
  if (k == "ww") return 6;
  if (k == "h") return 7;
  if (k == "n") return 8;
  if (k == "s") return 9;
  Raise(errInvalidCall);
}

// Counts months from year 0, so years carry by division. 31 January 2023 plus 1 gives 2023 * 12 +
// 0 + 1 = 24277, which is year 2023, month 2; the day becomes min(31, 28) = 28.
double AddMonths(double date, int64_t months)
{
  int y, m, d;
  DateParts(date, y, m, d);
  int64_t total = int64_t(y) * 12 + (m - 1) + months;
  int ny = int(total / 12), nm = int(total % 12) + 1;
  // the day is kept, or the month's last day when it has fewer
  double first = DateSerialOf(ny, nm, 1);
  // For December this asks for month 13 and relies on DateSerialOf rolling over into January.
  double next = DateSerialOf(ny, nm + 1, 1);
  int last = int(next - first);
  double day = first + std::min(d, last) - 1;
  double frac = std::fabs(date - std::trunc(date));
  // In a negative serial the fraction still counts forward through the day but is written away
  // from zero: -1.25 is day -1 at 06:00. The time is therefore subtracted there.
  return day >= 0 ? day + frac : day - frac;
}

const char* kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                             "August", "September", "October", "November", "December"};
// Sunday comes first to agree with weekday number 1, the default first day in Weekday and
// WeekdayName.
const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

}  // namespace

// The comparison is exact, so the caller must lower the name first. The result -1 means no such
// built-in and must not be passed on to BuiltinAt.
int FindBuiltin(const std::string& lowerName)
{
  for (int i = 0; i < bCount; ++i)
    if (lowerName == kTable[i].name) return i;
  return -1;
}

// There is no range check: id must be one that FindBuiltin returned, from 0 to bCount - 1.
const BuiltinInfo& BuiltinAt(int id) { return kTable[id]; }

// Runs one built-in on the values a[0] to a[argc - 1]. Required arguments are read without looking
// at argc, so the caller must already have checked the count against kTable. Optional ones go
// through Has, ArgS, ArgL or TextMode. Errors leave through Raise, while many functions return
// Null for a Null argument instead.
Value CallBuiltin(Machine& m, int id, Value* a, int argc)
{
  // Needed only by the dialogs, CreateObject, GetObject and DoEvents; those require the engine to
  // have a host.
  Host* host = m.engine().host();
  switch (Id(id)) {
  case bLen:
    if (a[0].IsNull()) return Value::Null();
    return Value::Long(int32_t(CharLen(ToStr(a[0]))));
  case bLeft: case bRight: {
    if (a[0].IsNull()) return Value::Null();
    std::string s = ToStr(a[0]);
    int32_t n = ToLong(a[1]);
    if (n < 0) Raise(errInvalidCall);
    size_t len = CharLen(s);
    // Besides returning the whole string, this keeps len - n in the next line from wrapping round,
    // as both are unsigned.
    if (size_t(n) >= len) return Value::String(s);
    return Value::String(id == bLeft ? Sub(s, 0, size_t(n)) : Sub(s, len - size_t(n), size_t(n)));
  }
  // Positions in the language start at 1 and in Sub at 0, so Mid("hello", 2, 3) takes Sub(s, 1, 3)
  // and gives "ell". A start past the end gives an empty string, while a start below 1 raises an
  // error.
  case bMid: {
    if (a[0].IsNull()) return Value::Null();
    std::string s = ToStr(a[0]);
    int32_t start = ToLong(a[1]);
    if (start < 1) Raise(errInvalidCall);
    int32_t n = ArgL(a, argc, 2, INT32_MAX);
    if (n < 0) Raise(errInvalidCall);
    return Value::String(Sub(s, size_t(start - 1), size_t(n)));
  }
  case bInStr: {
    int k = 0;
    int32_t start = 1;
    // With three or more arguments the first is the start position and the two strings move up by
    // one; k is the index of the string searched. InStr(3, "banana", "an") searches from byte 2,
    // finds byte 3 and returns 4.
    if (argc >= 3) {
      if (a[0].IsNull()) return Value::Null();
      start = ToLong(a[0]);
      if (start < 1) Raise(errInvalidCall);
      k = 1;
    }
    if (a[k].IsNull() || a[k + 1].IsNull()) return Value::Null();
    std::string s = ToStr(a[k]), w = ToStr(a[k + 1]);
    bool text = argc >= 4 ? TextMode(m, a, argc, 3) : m.program().textCompare;
    size_t from = ByteOfChar(s, size_t(start - 1));
    // ByteOfChar stops at the end of the string, so a start too far out has to be recognised by
    // its character number. This comes before the empty search text, which would otherwise be
    // reported as found there.
    if (size_t(start - 1) > CharLen(s)) return Value::Long(0);
    if (w.empty()) return Value::Long(start);
    size_t at = FindText(s, w, from, text);
    return Value::Long(at == std::string::npos ? 0 : int32_t(CharOfByte(s, at)) + 1);
  }
  // The start is the last character a match may cover, and -1 means the end of the string.
  // InStrRev("banana", "an", 4) may begin no later than byte 4 - 2 = 2, so it passes over the
  // match at byte 3, finds byte 1 and returns 2.
  case bInStrRev: {
    std::string s = ArgS(a, argc, 0), w = ArgS(a, argc, 1);
    int32_t start = ArgL(a, argc, 2, -1);
    if (start == 0 || start < -1) Raise(errInvalidCall);
    bool text = TextMode(m, a, argc, 3);
    size_t len = CharLen(s);
    if (start == -1) start = int32_t(len);
    if (size_t(start) > len) return Value::Long(0);
    if (w.empty()) return Value::Long(start);
    std::string hay = text ? LowerStr(s) : s, needle = text ? LowerStr(w) : w;
    size_t endByte = ByteOfChar(s, size_t(start));
    // Without this test the subtraction in the next line would wrap round to a huge offset, and
    // rfind would search the whole string.
    if (needle.size() > endByte) return Value::Long(0);
    size_t at = hay.rfind(needle, endByte - needle.size());
    return Value::Long(at == std::string::npos ? 0 : int32_t(CharOfByte(s, at)) + 1);
  }
  case bLCase: if (a[0].IsNull()) return Value::Null(); return Value::String(LowerStr(ToStr(a[0])));
  case bUCase: if (a[0].IsNull()) return Value::Null(); return Value::String(UpperStr(ToStr(a[0])));
  // One body for three functions: RTrim skips the first loop and LTrim the second. Only spaces are
  // removed, not tabs or line ends, and b < e stops the loops on a string of nothing but spaces.
  case bTrim: case bLTrim: case bRTrim: {
    if (a[0].IsNull()) return Value::Null();
    std::string s = ToStr(a[0]);
    size_t b = 0, e = s.size();
    if (id != bRTrim) while (b < e && s[b] == ' ') ++b;
    if (id != bLTrim) while (e > b && s[e - 1] == ' ') --e;
    return Value::String(s.substr(b, e - b));
  }
  case bSpace: {
    int32_t n = ToLong(a[0]);
    if (n < 0) Raise(errInvalidCall);
    return Value::String(std::string(size_t(n), ' '));
  }
  case bString: {
    int32_t n = ToLong(a[0]);
    if (n < 0) Raise(errInvalidCall);
    std::string ch;
    // A string supplies its first character, and an empty one raises an error. A number is a
    // character code of which the low eight bits count: 321 & 0xFF = 65 gives "A".
    if (a[1].IsString()) {
      if (a[1].Str().empty()) Raise(errInvalidCall);
      ch = Sub(a[1].Str(), 0, 1);
    } else {
      ch = Encode(char32_t(ToLong(a[1]) & 0xFF));
    }
    std::string out;
    out.reserve(size_t(n) * ch.size());
    for (int32_t i = 0; i < n; ++i) out += ch;
    return Value::String(out);
  }
  case bReplace: {
    std::string s = ArgS(a, argc, 0), f = ArgS(a, argc, 1), r = ArgS(a, argc, 2);
    int32_t start = ArgL(a, argc, 3, 1);
    int32_t count = ArgL(a, argc, 4, -1);
    if (start < 1 || count < -1) Raise(errInvalidCall);
    bool text = TextMode(m, a, argc, 5);
    size_t from = ByteOfChar(s, size_t(start - 1));
    // The result begins at the start position and what comes before it is dropped:
    // Replace("abcabc", "b", "x", 3) works on "cabc" and gives "caxc".
    std::string rest = s.substr(from);
    if (f.empty() || count == 0) return Value::String(rest);
    std::string out;
    size_t pos = 0;
    int done = 0;
    for (;;) {
      // A count of -1, the default, never stops the loop here, so all matches are replaced.
      if (count >= 0 && done >= count) break;
      size_t at = FindText(rest, f, pos, text);
      if (at == std::string::npos) break;
      out += rest.substr(pos, at - pos);
      out += r;
      // The search goes on behind the match in rest, not in out, so inserted text is not searched
      // again. Replacing "a" by "aa" in "aa" gives "aaaa" and ends.
      pos = at + f.size();
      ++done;
    }
    out += rest.substr(pos);
    return Value::String(out);
  }
  case bStrComp: {
    if (a[0].IsNull() || a[1].IsNull()) return Value::Null();
    bool text = TextMode(m, a, argc, 2);
    std::string x = ToStr(a[0]), y = ToStr(a[1]);
    if (text) { x = LowerStr(x); y = LowerStr(y); }
    int c = x.compare(y);
    // Only the sign of compare is defined, so it is brought to exactly -1, 0 or 1.
    return Value::Integer(int16_t(c < 0 ? -1 : c > 0 ? 1 : 0));
  }
  case bStrReverse: {
    // Reversing the bytes would tear multi-byte characters apart, so the string is reversed as
    // code points.
    std::u32string u = Decode(ArgS(a, argc, 0));
    std::reverse(u.begin(), u.end());
    return Value::String(Encode(u));
  }
  case bAsc: case bAscW: {
    std::string s = ArgS(a, argc, 0);
    if (s.empty()) Raise(errInvalidCall);
    char32_t c = Decode(s)[0];
    // A code above 32767 does not fit an Integer and would turn negative, so it is returned as a
    // Long.
    return c > 0x7FFF ? Value::Long(int32_t(c)) : Value::Integer(int16_t(c));
  }
  case bChr: case bChrW: {
    int32_t n = ToLong(a[0]);
    // Accepts codes written as negative 16-bit numbers: ChrW(-1) becomes 65535. For Chr the sum is
    // then normally above 255 and is refused by the next line.
    if (n < 0) n += 65536;
    if (n < 0 || n > 0x10FFFF || (id == bChr && n > 255)) Raise(errInvalidCall);
    return Value::String(Encode(char32_t(n)));
  }
  case bVal: return Value::Double(ValOf(ArgS(a, argc, 0)));
  case bStr: {
    if (a[0].IsNull()) return Value::Null();
    std::string s = ToStr(a[0]);
    // A number that is not negative gets a space in the place of the sign: Str(5) is " 5".
    // Booleans, strings and negative numbers are left as they are.
    if (a[0].IsNumeric() && !(a[0].vt() == vtBoolean) && !s.empty() && s[0] != '-') s = " " + s;
    return Value::String(s);
  }
  case bCStr: return Value::String(ToStr(a[0]));
  case bHex: case bOct: {
    if (a[0].IsNull()) return Value::Null();
    int64_t v = a[0].vt() == vtInteger || a[0].vt() == vtByte ? ToInteger(a[0]) : ToLong(a[0]);
    // A negative Integer is cut to 16 bits first, so that -1 gives "FFFF". Without that the sign
    // would be extended and the result would be "FFFFFFFF", which is right for a Long.
    uint32_t u = (a[0].vt() == vtInteger && v < 0) ? uint32_t(uint16_t(v)) : uint32_t(int32_t(v));
    char buf[32];
    std::snprintf(buf, sizeof buf, id == bHex ? "%X" : "%o", u);
    return Value::String(buf);
  }
  case bSplit: {
    if (a[0].IsNull()) Raise(errInvalidNull);
    std::string s = ToStr(a[0]);
    std::string d = ArgS(a, argc, 1, " ");
    int32_t limit = ArgL(a, argc, 2, -1);
    bool text = TextMode(m, a, argc, 3);
    std::vector<std::string> parts;
    if (s.empty()) return StringArray(parts);
    // An empty delimiter would match at every position without moving on, so the loop below would
    // not end; the whole string is returned as one part.
    if (d.empty() || limit == 1) { parts.push_back(s); return StringArray(parts); }
    size_t pos = 0;
    for (;;) {
      // Stops one part short of the limit, because the rest of the string is added after the loop.
      // Split("a,b,c", ",", 2) gives "a" and "b,c".
      if (limit > 0 && int32_t(parts.size()) == limit - 1) break;
      size_t at = FindText(s, d, pos, text);
      if (at == std::string::npos) break;
      parts.push_back(s.substr(pos, at - pos));
      pos = at + d.size();
    }
    parts.push_back(s.substr(pos));
    return StringArray(parts);
  }
  case bJoin: {
    ArrayBox* b = ArrayArg(a[0]);
    // The elements are joined in storage order, which makes a plain list only for a single
    // dimension, so more than one is refused.
    if (b->lower.size() > 1) Raise(errInvalidCall);
    std::string d = ArgS(a, argc, 1, " ");
    std::string out;
    for (size_t i = 0; i < b->data.size(); ++i) {
      if (i) out += d;
      out += ToStr(b->data[i]);
    }
    return Value::String(out);
  }
  case bArray: {
    auto* box = new ArrayBox;
    box->elemVt = vtVariant;
    // Unlike Split, Array follows Option Base: with base 1 and three arguments the bounds are 1
    // and 1 + 3 - 1 = 3.
    box->lower = {m.program().optionBase};
    box->count = {argc};
    for (int i = 0; i < argc; ++i) box->data.push_back(a[i]);
    return Value::Array(box);
  }
  case bFormat: {
    if (argc < 2 || a[1].IsMissing()) {
      if (a[0].IsNull()) return Value::String("");
      return Value::String(ToStr(a[0]));
    }
    return Value::String(FormatValue(a[0], ToStr(a[1])));
  }
  case bLBound: case bUBound: {
    ArrayBox* b = ArrayArg(a[0]);
    int32_t dim = ArgL(a, argc, 1, 1);
    // Dimensions are numbered from 1. An array that has no dimensions yet fails here as well,
    // since its list of bounds is empty.
    if (dim < 1 || size_t(dim) > b->lower.size()) Raise(errSubscript);
    int32_t lo = b->lower[size_t(dim - 1)];
    return Value::Long(id == bLBound ? lo : lo + b->count[size_t(dim - 1)] - 1);
  }
  case bIsArray: return Value::Boolean(a[0].IsArray());
  case bIsEmpty: return Value::Boolean(a[0].IsEmpty());
  case bIsNull: return Value::Boolean(a[0].IsNull());
  case bIsNumeric: {
    const Value& v = a[0];
    if (v.IsString()) return Value::Boolean(ParseNumber(v.Str()).has_value());
    // A date is stored as a number but is not reported as numeric.
    return Value::Boolean(v.IsNumeric() && v.vt() != vtDate);
  }
  case bIsDate: {
    const Value& v = a[0];
    if (v.vt() == vtDate) return Value::Boolean(true);
    if (v.IsString()) return Value::Boolean(ParseDate(v.Str()).has_value());
    return Value::Boolean(false);
  }
  case bIsObject: return Value::Boolean(a[0].IsObject());
  case bIsMissing: return Value::Boolean(a[0].IsMissing());
  case bIsError: return Value::Boolean(a[0].vt() == vtError);
  case bTypeName: return Value::String(TypeNameOf(a[0]));
  case bVarType: {
    const Value& v = a[0];
    uint16_t t = v.vt();
    if (t == vtRecord) t = vtVariant;
    // This comes after the record test and replaces its result, so an array is always reported by
    // its element type together with the array flag.
    if (v.IsArray()) t = uint16_t(vtArray | v.Arr()->elemVt);
    return Value::Integer(int16_t(t));
  }
  case bCInt: return Value::Integer(ToInteger(a[0]));
  case bCLng: return Value::Long(ToLong(a[0]));
  case bCDbl: return Value::Double(ToDouble(a[0]));
  case bCSng: return Value::Single(ToSingle(a[0]));
  case bCBool: return Value::Boolean(ToBool(a[0]));
  case bCDate: return Value::Date(ToDate(a[0]));
  case bCCur: return Value::Currency(ToCurrency(a[0]));
  case bCByte: return Value::Byte(ToByte(a[0]));
  case bCVar: return a[0];
  case bCVErr: return Value::Error(ToLong(a[0]));
  case bInt: case bFix: {
    const Value& v = a[0];
    if (v.IsNull()) return v;
    if (v.vt() == vtInteger || v.vt() == vtLong || v.vt() == vtByte) return v;
    if (v.vt() == vtCurrency) {
      int64_t c = v.AsCurrencyRaw();
      int64_t w = c / 10000;
      // Integer division cuts towards zero, while Int must go down. -2.5 is stored as -25000; the
      // division gives -2, and the remainder makes Int return -3 where Fix keeps -2. Staying with
      // integers avoids the rounding of a Double.
      if (id == bInt && c < 0 && c % 10000) --w;
      return Value::Currency(w * 10000);
    }
    double d = ToDouble(v);
    double r = id == bInt ? std::floor(d) : std::trunc(d);
    if (v.IsString() || v.IsEmpty()) return Value::Double(r);
    return SameKind(v, r);
  }
  case bAbs: {
    const Value& v = a[0];
    if (v.IsNull()) return v;
    switch (v.vt()) {
    // -32768 has no positive counterpart in an Integer, so it raises an overflow instead of
    // wrapping; the Long case below treats its smallest value in the same way.
    case vtInteger: if (v.AsIntegerRaw() == -32768) Raise(errOverflow); return Value::Integer(int16_t(std::abs(v.AsIntegerRaw())));
    case vtLong: if (v.AsLongRaw() == INT32_MIN) Raise(errOverflow); return Value::Long(std::abs(v.AsLongRaw()));
    case vtCurrency: return Value::Currency(v.AsCurrencyRaw() < 0 ? -v.AsCurrencyRaw() : v.AsCurrencyRaw());
    case vtSingle: return Value::Single(std::fabs(v.AsSingleRaw()));
    default: return Value::Double(std::fabs(ToDouble(v)));
    }
  }
  case bRGB: {
    // red in the low byte; a part above 255 counts as 255, below 0 is refused
    int32_t rgb = 0;
    for (int i = 0; i < 3; ++i) {
      const int32_t part = ToLong(a[i]);
      if (part < 0) Raise(errInvalidCall);
      // The shifts are 0, 8 and 16 bits, so RGB(1, 2, 3) is 1 + 512 + 196608 = 197121.
      rgb |= std::min<int32_t>(part, 255) << (8 * i);
    }
    return Value::Long(rgb);
  }
  case bSgn: {
    double d = ToDouble(a[0]);
    return Value::Integer(int16_t(d > 0 ? 1 : d < 0 ? -1 : 0));
  }
  case bSqr: { double d = ToDouble(a[0]); if (d < 0) Raise(errInvalidCall); return Value::Double(std::sqrt(d)); }
  // std::exp gives infinity when the result is too large; that is turned into an overflow error so
  // that infinity does not get into the program's values.
  case bExp: { double r = std::exp(ToDouble(a[0])); if (!std::isfinite(r)) Raise(errOverflow); return Value::Double(r); }
  // Zero is refused along with negative numbers, because std::log would give minus infinity for
  // it.
  case bLog: { double d = ToDouble(a[0]); if (d <= 0) Raise(errInvalidCall); return Value::Double(std::log(d)); }
  case bSin: return Value::Double(std::sin(ToDouble(a[0])));
  case bCos: return Value::Double(std::cos(ToDouble(a[0])));
  case bTan: return Value::Double(std::tan(ToDouble(a[0])));
  case bAtn: return Value::Double(std::atan(ToDouble(a[0])));
  case bRound: {
    const Value& v = a[0];
    if (v.IsNull()) return v;
    int32_t n = ArgL(a, argc, 1, 0);
    // 10^22 is the largest power of ten that a Double holds exactly, so the scale below carries no
    // error of its own.
    if (n < 0 || n > 22) Raise(errInvalidCall);
    if (v.vt() == vtInteger || v.vt() == vtLong || v.vt() == vtByte) return v;
    double d = ToDouble(v);
    double scale = std::pow(10.0, n);
    double scaled = d * scale;
    // decide the tie on the decimal digits the number shows, not its binary tail
    double r = RoundEven(scaled);
    // Round(1.015, 2) shows why: 1.015 * 100 comes out just below 101.5 and would round to 101. At
    // 15 digits it reads 101.5, a true tie, which goes to the even 102 and gives 1.02.
    double rebuilt = std::stod(NumberText(scaled, 15));
    if (std::fabs(rebuilt - std::trunc(rebuilt)) == 0.5) r = RoundEven(rebuilt);
    double out = r / scale;
    if (v.vt() == vtCurrency) return Value::Currency(int64_t(RoundEven(out * 10000.0)));
    if (v.vt() == vtSingle) return Value::Single(float(out));
    return Value::Double(out);
  }
  // The generator's whole state is a 24-bit seed kept in the machine. A positive or omitted
  // argument gives the next number, zero repeats the last one without moving the seed, and a
  // negative one first sets the seed from its own bits, so the same negative number gives the same
  // result each time.
  case bRnd: {
    uint32_t& seed = m.RndSeed();
    if (Has(a, argc, 0)) {
      float x = ToSingle(a[0]);
      if (x == 0) return Value::Single(m.LastRnd());
      if (x < 0) {
        uint32_t bits;
        std::memcpy(&bits, &x, 4);
        // The top byte of the float is folded into the low bits before the cut to 24 bits, so that
        // its sign and exponent also affect the seed.
        seed = (bits + (bits >> 24)) & 0xFFFFFF;
      }
    }
    seed = (seed * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    // The seed is below 2^24 = 16777216, so the result is at least 0 and always below 1, and a
    // Single holds it exactly.
    m.LastRnd() = float(seed) / 16777216.0f;
    return Value::Single(m.LastRnd());
  }
  case bRandomize: {
    double s = Has(a, argc, 0) ? ToDouble(a[0]) : double(std::chrono::steady_clock::now().time_since_epoch().count());
    uint64_t bits;
    std::memcpy(&bits, &s, 8);
    uint32_t& seed = m.RndSeed();
    // Only bits 8 to 23 are replaced; the low byte of the old seed stays. The same argument
    // therefore repeats a sequence only from the same earlier state, for example after Rnd(-1).
    seed = (seed & 0xFF0000FFu) | (uint32_t((bits >> 32) ^ bits) & 0xFFFF00u);
    seed &= 0xFFFFFF;
    return {};
  }
  case bNow: return Value::Date(LocalNow());
  case bDate: return Value::Date(std::floor(LocalNow()));
  case bTime: { double n = LocalNow(); return Value::Date(n - std::floor(n)); }
  // The fraction of the day times 86400 gives the seconds since midnight: 0.25 is 21600. It starts
  // again from 0 each day.
  case bTimer: { double n = LocalNow(); return Value::Single(float((n - std::floor(n)) * 86400.0)); }
  case bDateSerial: return Value::Date(DateSerialOf(ToInteger(a[0]), ToInteger(a[1]), ToInteger(a[2])));
  case bTimeSerial: {
    // The sum is formed as a Double, so large parts cannot overflow, and parts beyond their usual
    // range carry over: 90 minutes count as 1 hour 30, 5400 / 86400 = 0.0625.
    double secs = double(ToInteger(a[0])) * 3600 + double(ToInteger(a[1])) * 60 + ToInteger(a[2]);
    double d = secs / 86400.0;
    if (d < 0) d = -(std::floor(d) - d) + std::floor(d);
    return Value::Date(d);
  }
  case bDateValue: { double d = ToDate(a[0]); return Value::Date(std::trunc(d)); }
  // Uses trunc and not floor, since the time of a negative serial is the size of its fraction:
  // -1.25 is day -1 and time 0.25, where floor would give 0.75.
  case bTimeValue: { double d = ToDate(a[0]); return Value::Date(std::fabs(d - std::trunc(d))); }
  case bYear: case bMonth: case bDay: {
    if (a[0].IsNull()) return Value::Null();
    int y, mo, d;
    DateParts(ToDate(a[0]), y, mo, d);
    return Value::Integer(int16_t(id == bYear ? y : id == bMonth ? mo : d));
  }
  case bHour: case bMinute: case bSecond: {
    if (a[0].IsNull()) return Value::Null();
    int h, n, s;
    TimeParts(ToDate(a[0]), h, n, s);
    return Value::Integer(int16_t(id == bHour ? h : id == bMinute ? n : s));
  }
  case bWeekday: {
    int first = ArgL(a, argc, 1, 1);
    if (first == 0) first = 1;
    if (first < 1 || first > 7) Raise(errInvalidCall);
    int w = WeekdayOf(ToDate(a[0]));
    // Adding 7 keeps the remainder from going negative. A Wednesday is 4 counted from Sunday; with
    // Monday (2) as the first day it is (4 - 2 + 7) % 7 + 1 = 3.
    return Value::Integer(int16_t((w - first + 7) % 7 + 1));
  }
  case bDateAdd: {
    int iv = IntervalCode(ArgS(a, argc, 0));
    // Fractions of an interval are dropped, so adding 1.9 days adds 1.
    double n = std::trunc(ToDouble(a[1]));
    double d = ToDate(a[2]);
    double r;
    switch (iv) {
    case 0: r = AddMonths(d, int64_t(n) * 12); break;
    case 1: r = AddMonths(d, int64_t(n) * 3); break;
    case 2: r = AddMonths(d, int64_t(n)); break;
    case 6: r = d + n * 7; break;
    case 7: r = d + n / 24.0; break;
    case 8: r = d + n / 1440.0; break;
    case 9: r = d + n / 86400.0; break;
    // The intervals "y", "d" and "w" all add plain days.
    default: r = d + n; break;
    }
    if (r < -657434.0 || r >= 2958466.0) Raise(errInvalidCall);
    return Value::Date(r);
  }
  // Mostly counts the boundaries crossed and not the time elapsed: from 31 December to 1 January
  // is one year, and from 10:59 to 11:01 one hour. The result is negative when the second date is
  // the earlier one.
  case bDateDiff: {
    int iv = IntervalCode(ArgS(a, argc, 0));
    double d1 = ToDate(a[1]), d2 = ToDate(a[2]);
    int y1, m1, dd1, y2, m2, dd2;
    DateParts(d1, y1, m1, dd1);
    DateParts(d2, y2, m2, dd2);
    switch (iv) {
    case 0: return Value::Long(y2 - y1);
    // Quarters are numbered through all years: November 2023 is 2023 * 4 + 3 = 8095 and February
    // 2024 is 2024 * 4 + 0 = 8096, a difference of 1.
    case 1: return Value::Long((y2 * 4 + (m2 - 1) / 3) - (y1 * 4 + (m1 - 1) / 3));
    case 2: return Value::Long((y2 * 12 + m2) - (y1 * 12 + m1));
    // "w" counts full spans of seven days, so 13 days give 1, whereas "ww" below counts calendar
    // weeks.
    case 5: return Value::Long(int32_t((std::floor(d2) - std::floor(d1)) / 7));
    // Both dates are moved back to the Sunday of their week, so the difference is a multiple of 7.
    // From a Saturday to the next day is already 1.
    case 6: return Value::Long(int32_t(std::floor((std::floor(d2) - WeekdayOf(d2) + 1 - (std::floor(d1) - WeekdayOf(d1) + 1)) / 7)));
    // Times are binary fractions, and a full hour may come out a hair too small; the small
    // addition keeps floor from dropping it to the hour before. The minutes below do the same.
    case 7: return Value::Long(int32_t(std::floor(d2 * 24 + 1e-9) - std::floor(d1 * 24 + 1e-9)));
    case 8: return Value::Long(int32_t(std::floor(d2 * 1440 + 1e-7) - std::floor(d1 * 1440 + 1e-7)));
    case 9: return Value::Long(int32_t(std::llround(d2 * 86400) - std::llround(d1 * 86400)));
    default: return Value::Long(int32_t(std::floor(d2) - std::floor(d1)));
    }
  }
  case bDatePart: {
    int iv = IntervalCode(ArgS(a, argc, 0));
    double d = ToDate(a[1]);
    int y, mo, dd, h, n, s;
    DateParts(d, y, mo, dd);
    TimeParts(d, h, n, s);
    switch (iv) {
    case 0: return Value::Integer(int16_t(y));
    case 1: return Value::Integer(int16_t((mo - 1) / 3 + 1));
    case 2: return Value::Integer(int16_t(mo));
    // The first of January is day 1, hence the + 1: for 1 February the difference is 31 and the
    // result 32.
    case 3: return Value::Integer(int16_t(std::floor(d) - DateSerialOf(y, 1, 1) + 1));
    case 4: return Value::Integer(int16_t(dd));
    case 5: return Value::Integer(int16_t(WeekdayOf(d)));
    case 6: {
      double jan1 = DateSerialOf(y, 1, 1);
      // Week 1 is the one that holds 1 January, and weeks begin on Sunday. If 1 January is a
      // Saturday (7), it gives (0 + 7 - 1) / 7 + 1, cut to 1, and the next day (1 + 7 - 1) / 7 + 1
      // = 2.
      return Value::Integer(int16_t((std::floor(d) - jan1 + WeekdayOf(jan1) - 1) / 7 + 1));
    }
    case 7: return Value::Integer(int16_t(h));
    case 8: return Value::Integer(int16_t(n));
    default: return Value::Integer(int16_t(s));
    }
  }
  case bMonthName: {
    int32_t n = ToLong(a[0]);
    if (n < 1 || n > 12) Raise(errInvalidCall);
    std::string name = kMonthNames[n - 1];
    if (Has(a, argc, 1) && ToBool(a[1])) name = name.substr(0, 3);
    return Value::String(name);
  }
  case bWeekdayName: {
    int32_t n = ToLong(a[0]);
    if (n < 1 || n > 7) Raise(errInvalidCall);
    int first = ArgL(a, argc, 2, 1);
    if (first == 0) first = 1;
    // The number counts from the chosen first day: with first = 2, day 1 is index (0 + 2 - 1) % 7
    // = 1, Monday.
    std::string name = kDayNames[(n - 1 + first - 1) % 7];
    if (Has(a, argc, 1) && ToBool(a[1])) name = name.substr(0, 3);
    return Value::String(name);
  }
  case bMsgBox: {
    std::string prompt = ArgS(a, argc, 0);
    int buttons = ArgL(a, argc, 1, 0);
    std::string title = ArgS(a, argc, 2);
    return Value::Integer(int16_t(host->MsgBox(prompt, buttons, title)));
  }
  case bInputBox: {
    std::string answer;
    // When the host reports no answer, anything it may have left in the string is cleared. The
    // program therefore cannot tell this from an empty answer.
    if (!host->InputBox(ArgS(a, argc, 0), ArgS(a, argc, 1), ArgS(a, argc, 2), answer)) answer.clear();
    return Value::String(answer);
  }
  case bCreateObject: {
    std::string progId = ArgS(a, argc, 0);
    if (progId.empty()) Raise(errInvalidCall);
    return host->CreateObject(progId);
  }
  case bGetObject: {
    std::string path = ArgS(a, argc, 0), progId = ArgS(a, argc, 1);
    // Either argument may be left out, but not both, as the host would have nothing to look for.
    if (path.empty() && progId.empty()) Raise(errInvalidCall);
    return host->GetObject(path, progId);
  }
  case bDoEvents: host->Yield(); return Value::Integer(0);
  // Both alternatives arrive here as finished values, so their side effects and errors have
  // already happened whichever one is chosen.
  case bIIf: return ToBool(a[0]) ? a[1] : a[2];
  case bChoose: {
    double k = ToDouble(a[0]);
    int i = int(std::trunc(k));
    // The index itself is a[0], so choice i is a[i] and the last valid index is argc - 1. An index
    // outside that gives Null, not an error; 2.9 counts as 2.
    if (i < 1 || i >= argc) return Value::Null();
    return a[i];
  }
  case bTypeOfIs: {
    const Value& v = a[0];
    if (!v.IsObject()) Raise(errObjectRequired);
    // A variable that holds no object is of no type, not even "object". This must come before the
    // type name is asked for, which needs an object.
    if (!v.Obj()) return Value::Boolean(false);
    std::string want = LowerStr(a[1].Str());
    return Value::Boolean(want == "object" || LowerStr(v.Obj()->TypeName()) == want);
  }
  case bEnviron: {
    const char* e = std::getenv(ArgS(a, argc, 0).c_str());
    // getenv returns null for a variable that is not set; the program sees an empty string.
    return Value::String(e ? e : "");
  }
  case bError: {
    // Without an argument it gives the description of the machine's current error, otherwise the
    // standard text for the number.
    if (!Has(a, argc, 0)) return Value::String(m.Err()->description);
    return Value::String(ErrorText(ToLong(a[0])));
  }
  // bCount is only the number of entries, not a function; it is listed to complete the switch and
  // ends in the error below.
  case bCount: break;
  }
  Raise(errInvalidCall);
}

}  // namespace basic
