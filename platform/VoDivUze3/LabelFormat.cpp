/*
 * Turns a number or a text into a label: prefix, value and suffix, cut to the caller's buffer.
 * FormatNumber does the work: it prints the number into a scratch buffer, inserts thousands
 * separators, trims trailing zeros for the general kind, and then copies the result out. The
 * string versions wrap it with a fixed buffer, and DescribeLabelFormat builds a sample of the same
 * layout without a value.
 */
#include "VoDivUze3/LabelFormat.h"

#include <cmath>
#include <cstring>

#include "VoDivUze3/CrtFormat.h"
#include "afx/Exceptions.h"

namespace vkc {

namespace {
InternalErrorHandler g_internalError = nullptr;

// Length of a record text field, never beyond the field.
size_t FieldLength(const char* field) { return strnlen(field, LF_TEXT_MAX); }
}  // namespace

void SetInternalErrorHandler(InternalErrorHandler handler) { g_internalError = handler; }

// The handler runs first, and the exception follows even when the handler returns, so callers may
// rely on not getting control back.
void InternalError(const char* file, int line) {
  if (g_internalError) g_internalError(file, line);
  AfxThrowInvalidArgException();
}

void InitDefaultLabelFormat(LABELFORMAT* rec) {
  rec->kind = LF_GENERAL;
  rec->digits = 14;
  rec->flags = 0;
  std::memset(rec->prefix, 0, sizeof rec->prefix);
  std::memset(rec->suffix, 0, sizeof rec->suffix);
  rec->wrapper = nullptr;
}

void InitFixedLabelFormat(LABELFORMAT* rec) {
  rec->kind = LF_FIXED;
  rec->digits = 2;
  rec->flags = 0;
  std::memset(rec->prefix, 0, sizeof rec->prefix);
  std::memset(rec->suffix, 0, sizeof rec->suffix);
}

int FormatNumber(const LABELFORMAT* format, const void* value, char* buf, int capacity) {
  if (!buf || capacity < 1) return 0;
  const int limit = capacity - 1;
  int n = 0;
  // Text past the limit is dropped silently. As n cannot exceed capacity - 1, the terminator at
  // the end has its place.
  auto put = [&](const char* text, size_t length) {
    for (size_t i = 0; i < length && n < limit; ++i) buf[n++] = text[i];
  };
  put(format->prefix, FieldLength(format->prefix));

  if (format->kind == LF_CHARACTER) {
    const char* text = static_cast<const char*>(value);
    if (text) put(text, std::strlen(text));
  } else {
    if (format->kind > LF_CHARACTER) InternalError(__FILE__, __LINE__);
    double x = value ? *static_cast<const double*>(value) : 0.0;
    if (format->flags & LF_ABSOLUTE) x = std::fabs(x);
    const double ax = std::fabs(x);
    // The digits count for the fixed and exponential kinds; the general kind below works with 14
    // significant digits whatever this field holds.
    const int digits = format->digits;

    // The number into a 200-character scratch buffer; a text that does not
    // fit (with its terminator) counts as a failed print.
    constexpr int kScratch = 200;
    char scratch[kScratch + 1];
    int len;
    if (format->kind == LF_FIXED) {
      len = CrtSnprintf(scratch, kScratch, "%.*f", digits, x);
    } else if (format->kind == LF_EXPONENTIAL) {
      len = CrtSnprintf(scratch, kScratch, "%.*E", digits, x);
    } else if (ax >= 1e14) {
      len = CrtSnprintf(scratch, kScratch, "%.14lG", x);
    } else {
      // 14 significant digits without an exponent
      static const double kLimits[] = {1e13, 1e12, 1e11, 1e10, 1e9, 1e8, 1e7,
                                       1e6,  1e5,  1e4,  1e3,  1e2, 1e1, 1};
      // The decimals fill up what the integer part leaves of 14 digits: 1234.5 first reaches the
      // limit 1e3 at index 10, so 4 + 10 digits are printed. Values below 1 keep 14 decimals.
      int decimals = 14;
      for (int i = 0; i < 14; ++i)
        if (ax >= kLimits[i]) {
          decimals = i;
          break;
        }
      len = CrtSnprintf(scratch, kScratch, "%.*f", decimals, x);
    }
    if (len >= kScratch) len = -1;

    if ((format->flags & LF_THOUSANDS) && len > 0) {
      const char* point = std::strchr(scratch, '.');
      int pos = point ? static_cast<int>(point - scratch) : len;
      // Works leftwards from the point: 1234567.89 becomes 1234,567.89 and then 1,234,567.89. The
      // test for a digit before the gap keeps a comma from following a minus sign, so -123456
      // gives -123,456.
      for (;;) {
        pos -= 3;
        if (pos <= 0 || !(scratch[pos - 1] >= '0' && scratch[pos - 1] <= '9')) break;
        // A comma that no longer fits turns the whole number into a failed print rather than a cut
        // one.
        if (len >= kScratch - 1) {
          len = -1;
          break;
        }
        // The extra byte moves the terminator along, which strchr below depends on.
        std::memmove(scratch + pos + 1, scratch + pos, static_cast<size_t>(len - pos) + 1);
        scratch[pos] = ',';
        ++len;
      }
    }

    // General: trailing zeros after the point go, then a point left last.
    // Done on the number itself, so that a number cut short by the
    // capacity keeps the digits that were written.
    if (format->kind == LF_GENERAL && len > 0 && ax < 1e14 && std::strchr(scratch, '.')) {
      while (len > 0 && scratch[len - 1] == '0') --len;
      if (len > 0 && scratch[len - 1] == '.') --len;
      scratch[len] = 0;
    }

    // A failed print shows as a marker between prefix and suffix, so the label is never mistaken
    // for a value.
    if (len < 0)
      put(" *** ", 5);
    else
      put(scratch, static_cast<size_t>(len));
  }

  put(format->suffix, FieldLength(format->suffix));
  buf[n] = 0;
  return n;
}

int FormatNumber(const LABELFORMAT* format, double value, char* buf, int capacity) {
  return FormatNumber(format, &value, buf, capacity);
}

// Results longer than 255 characters are cut.
std::string FormatNumberString(const LABELFORMAT* format, double value) {
  char buf[256];
  int n = FormatNumber(format, &value, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string FormatNumberString(const LABELFORMAT* format, const char* text) {
  char buf[256];
  int n = FormatNumber(format, text, buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

void DescribeLabelFormat(const LABELFORMAT* format, char* buf, int size) {
  std::string text(format->prefix, FieldLength(format->prefix));
  switch (format->kind) {
    case LF_FIXED:
    case LF_GENERAL:
      text += "d";
      if (format->flags & LF_THOUSANDS) text += ",ddd";
      break;
    case LF_EXPONENTIAL:
      text += "d";
      break;
    default:
      text += "abc";
      break;
  }
  // Fixed with 2 digits and the thousands flag reads d,ddd.dd.
  if (format->kind <= LF_GENERAL && format->digits > 0) {
    text += ".";
    text.append(format->digits, 'd');
  }
  if (format->kind == LF_EXPONENTIAL) text += "Eddd";
  text.append(format->suffix, FieldLength(format->suffix));
  if (format->kind == LF_GENERAL) text += " (Trailing 0s after '.' are truncated)";
  CopyField(buf, size > 0 ? static_cast<size_t>(size) : 0, text.c_str());
}

}  // namespace vkc
