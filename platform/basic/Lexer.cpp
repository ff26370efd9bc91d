/*
 * Cuts Basic source text into tokens, each with its line and column and, for numbers and dates,
 * its finished value. Tokenize moves a Cursor through the text once; a turn of its loop skips
 * blanks, a comment or a continued line, or recognises a token by its first characters and appends
 * it. Line ends become Newline tokens and an End token closes the list. The first error stops the
 * scan. The order of the tests matters, because '&', '#', '.' and '_' can each begin more than one
 * thing.
 */
#include "basic/Lexer.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "basic/Convert.h"

namespace basic {

namespace {

// Bytes from 0x80 up count as letters, so UTF-8 names pass whole. The unsigned parameter keeps
// them from reaching isalpha as negative numbers.
bool IsIdentStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsIdentChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// Columns count characters, not bytes: UTF-8 continuation bytes add nothing.
struct Cursor {
  // A reference, so the source text must outlive the cursor.
  const std::string& s;
  size_t i = 0;
  int line = 1;
  int col = 1;
  // Gives '\0' past the end, which lets the scanner look ahead without checking bounds.
  char peek(size_t k = 0) const { return i + k < s.size() ? s[i + k] : '\0'; }
  bool done() const { return i >= s.size(); }
  // Must not be called at the end of the text. The column grows only when the next byte starts a
  // new character, so a two-byte letter takes two calls but adds one column.
  void advance()
  {
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if ((c & 0xC0) != 0x80) {
      // counted on the lead byte
    }
    if (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) return;
    ++col;
  }
};

}  // namespace

// Appends to out without clearing it. On false, err holds the place and text of the error, and out
// keeps the tokens read before it.
bool Tokenize(const std::string& src, std::vector<Token>& out, SyntaxError& err)
{
  Cursor c{src};
  bool space = false;
  auto fail = [&](int line, int col, std::string text) {
    err.line = line;
    err.column = col;
    err.text = std::move(text);
    return false;
  };
  // Adds a line end only after another kind of token, so blank lines, comment lines and leading
  // line breaks leave no Newline of their own.
  auto newline = [&](int line, int col) {
    if (!out.empty() && out.back().kind != Tok::Newline) {
      Token t;
      t.kind = Tok::Newline;
      t.line = line;
      t.column = col;
      out.push_back(std::move(t));
    }
  };
  // skip a UTF-8 byte order mark
  if (src.size() >= 3 && (unsigned char)src[0] == 0xEF && (unsigned char)src[1] == 0xBB && (unsigned char)src[2] == 0xBF)
    c.i = 3;
  while (!c.done()) {
    char ch = c.peek();
    if (ch == ' ' || ch == '\t') { c.advance(); space = true; continue; }
    if (ch == '\r' || ch == '\n') {
      newline(c.line, c.col);
      // "\r\n" counts as one line break. The index is moved directly because the column is reset
      // anyway.
      if (ch == '\r' && c.peek(1) == '\n') c.i++;
      c.i++;
      c.line++;
      c.col = 1;
      space = false;
      continue;
    }
    int line = c.line, col = c.col;
    // line continuation: " _" at the end of a line
    if (ch == '_' && space && !IsIdentChar(static_cast<unsigned char>(c.peek(1)))) {
      size_t j = c.i + 1;
      while (j < src.size() && (src[j] == ' ' || src[j] == '\t')) ++j;
      // Only blanks may stand between the underscore and the line end. Otherwise the underscore
      // falls through and is rejected as an invalid character.
      if (j >= src.size() || src[j] == '\r' || src[j] == '\n') {
        c.i = j;
        if (c.peek() == '\r') c.i++;
        if (c.peek() == '\n') c.i++;
        c.line++;
        c.col = 1;
        // The break acts as a blank: the next token has spaceBefore set, and the following line
        // may itself consist of a continuation.
        space = true;
        continue;
      }
    }
    // Stops before the line break, so the loop still ends the statement there.
    if (ch == '\'') {
      while (!c.done() && c.peek() != '\r' && c.peek() != '\n') c.advance();
      continue;
    }
    Token t;
    t.line = line;
    t.column = col;
    t.spaceBefore = space;
    space = false;
    if (IsIdentStart(static_cast<unsigned char>(ch)) && !(ch == '_' && !IsIdentChar(static_cast<unsigned char>(c.peek(1))))) {
      size_t a = c.i;
      while (!c.done() && IsIdentChar(static_cast<unsigned char>(c.peek()))) c.advance();
      t.kind = Tok::Ident;
      // Keeps the spelling as written, without the type suffix; key holds the lower-case form for
      // comparing names.
      t.text = src.substr(a, c.i - a);
      for (char k : t.text) t.key += char(std::tolower(static_cast<unsigned char>(k)));
      char s = c.peek();
      if (s == '%' || s == '&' || s == '!' || s == '#' || s == '$' || s == '@') {
        // '!' followed by a name is the dictionary operator, '&' by a name or
        // digit is concatenation written without blanks
        char n = c.peek(1);
        bool take = true;
        // So "a&b" is three tokens, while "a& b" gives the name a with suffix '&' and then b.
        if ((s == '!' || s == '&' || s == '#') && IsIdentChar(static_cast<unsigned char>(n))) take = false;
        if (take) { t.suffix = s; c.advance(); }
      }
      // Rem turns the rest of the line into a comment wherever it appears as a word; nothing is
      // appended for it.
      if (t.key == "rem" && !t.suffix) {
        while (!c.done() && c.peek() != '\r' && c.peek() != '\n') c.advance();
        continue;
      }
      out.push_back(std::move(t));
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(ch)) || (ch == '.' && std::isdigit(static_cast<unsigned char>(c.peek(1))))) {
      size_t a = c.i;
      bool real = false;
      while (std::isdigit(static_cast<unsigned char>(c.peek()))) c.advance();
      // A point belongs to the number when a digit follows, or when no name does: "1." is a real
      // number, but in "1.x" the point is left as an operator.
      if (c.peek() == '.' && std::isdigit(static_cast<unsigned char>(c.peek(1)))) { real = true; c.advance(); while (std::isdigit(static_cast<unsigned char>(c.peek()))) c.advance(); }
      else if (c.peek() == '.' && !IsIdentStart(static_cast<unsigned char>(c.peek(1)))) { real = true; c.advance(); }
      if ((c.peek() == 'e' || c.peek() == 'E' || c.peek() == 'd' || c.peek() == 'D') &&
          (std::isdigit(static_cast<unsigned char>(c.peek(1))) ||
           ((c.peek(1) == '+' || c.peek(1) == '-') && std::isdigit(static_cast<unsigned char>(c.peek(2)))))) {
        // Reached only when digits follow the exponent letter, so a letter that merely touches the
        // number is not swallowed.
        real = true;
        c.advance();
        if (c.peek() == '+' || c.peek() == '-') c.advance();
        while (std::isdigit(static_cast<unsigned char>(c.peek()))) c.advance();
      }
      std::string num = src.substr(a, c.i - a);
      // strtod does not know the D exponent, so "1D3" is read as "1e3"; the token's text keeps the
      // D.
      for (auto& k : num) if (k == 'd' || k == 'D') k = 'e';
      double v = std::strtod(num.c_str(), nullptr);
      char s = c.peek();
      if (s == '%' || s == '&' || s == '!' || s == '#' || s == '@') {
        // With a name or digit right behind it the character is left as an operator, as in "1&x".
        if (!IsIdentChar(static_cast<unsigned char>(c.peek(1)))) { t.suffix = s; c.advance(); }
      }
      t.kind = Tok::Number;
      t.text = src.substr(a, c.i - a);
      switch (t.suffix) {
      case '%':
        // A minus sign is a token of its own, so only the upper bound needs checking.
        if (real || v > 32767) return fail(line, col, "Overflow");
        t.value = Value::Integer(int16_t(v));
        break;
      case '&':
        if (real || v > 2147483647.0) return fail(line, col, "Overflow");
        t.value = Value::Long(int32_t(v));
        break;
      case '!': t.value = Value::Single(float(v)); break;
      case '#': t.value = Value::Double(v); break;
      // Currency is held in ten-thousandths: 1.5@ is stored as 15000.
      case '@': t.value = Value::Currency(int64_t(std::llround(v * 10000))); break;
      default:
        // Without a suffix a whole number takes the smallest type that holds it: 32767 is an
        // Integer, 32768 a Long and 2147483648 a Double. A point or exponent makes it a Double.
        if (real) t.value = Value::Double(v);
        else if (v <= 32767) t.value = Value::Integer(int16_t(v));
        else if (v <= 2147483647.0) t.value = Value::Long(int32_t(v));
        else t.value = Value::Double(v);
      }
      out.push_back(std::move(t));
      continue;
    }
    if (ch == '&' && (c.peek(1) == 'H' || c.peek(1) == 'h' || c.peek(1) == 'O' || c.peek(1) == 'o') &&
        std::isxdigit(static_cast<unsigned char>(c.peek(2)))) {
      bool hex = c.peek(1) == 'H' || c.peek(1) == 'h';
      c.advance();
      c.advance();
      size_t a = c.i;
      while (hex ? std::isxdigit(static_cast<unsigned char>(c.peek())) : (c.peek() >= '0' && c.peek() <= '7')) c.advance();
      std::string digits = src.substr(a, c.i - a);
      unsigned long long n = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 8);
      // strtoull returns its maximum for longer digit strings, so these fail here too.
      if (n > 0xFFFFFFFFull) return fail(line, col, "Overflow");
      bool longForm = false;
      if (c.peek() == '&') { longForm = true; c.advance(); }
      else if (c.peek() == '%') c.advance();
      t.kind = Tok::Number;
      t.text = src.substr(size_t(a - 2), c.i - a + 2);
      // Up to 16 bits the pattern is taken as a signed Integer, so &HFFFF is -1. The '&' suffix
      // makes it a Long, and &HFFFF& is 65535.
      if (!longForm && n <= 0xFFFF) t.value = Value::Integer(int16_t(uint16_t(n)));
      else t.value = Value::Long(int32_t(uint32_t(n)));
      out.push_back(std::move(t));
      continue;
    }
    if (ch == '"') {
      c.advance();
      std::string s;
      for (;;) {
        if (c.done() || c.peek() == '\r' || c.peek() == '\n')
          return fail(line, col, "Expected: end of string");
        if (c.peek() == '"') {
          // A doubled quote stands for one quote in the text and does not end the string.
          if (c.peek(1) == '"') { s += '"'; c.advance(); c.advance(); continue; }
          c.advance();
          break;
        }
        s += c.peek();
        c.i++;
        // Same rule as Cursor::advance: the column moves on only after a character's last byte.
        if (c.i < src.size() && (static_cast<unsigned char>(src[c.i]) & 0xC0) == 0x80) continue;
        c.col++;
      }
      t.kind = Tok::String;
      t.text = std::move(s);
      out.push_back(std::move(t));
      continue;
    }
    if (ch == '#') {
      // a date literal #...#; otherwise '#' is punctuation (file numbers)
      size_t j = c.i + 1;
      while (j < src.size() && src[j] != '#' && src[j] != '\r' && src[j] != '\n') ++j;
      // A date needs its closing '#' on the same line; without one, '#' is passed on as an
      // operator.
      if (j < src.size() && src[j] == '#') {
        std::string body = src.substr(c.i + 1, j - c.i - 1);
        auto d = ParseDate(body);
        if (d) {
          while (c.i <= j) c.advance();
          t.kind = Tok::DateLit;
          t.text = body;
          t.value = Value::Date(*d);
          out.push_back(std::move(t));
          continue;
        }
        if (!body.empty() && (std::isdigit(static_cast<unsigned char>(body[0])) || std::isalpha(static_cast<unsigned char>(body[0]))))
          return fail(line, col, "Invalid date literal");
      }
    }
    // Tried before the single characters, or "<=" would be split in two. The reversed spellings
    // are stored in the usual form, so "=<" and "<=" give the same key.
    static const char* two[] = {"<=", ">=", "<>", ":=", "=<", "=>", "><"};
    t.kind = Tok::Op;
    bool found = false;
    for (const char* op : two) {
      if (ch == op[0] && c.peek(1) == op[1]) {
        std::string k = op;
        if (k == "=<") k = "<=";
        if (k == "=>") k = ">=";
        if (k == "><") k = "<>";
        t.key = t.text = k;
        c.advance();
        c.advance();
        found = true;
        break;
      }
    }
    if (!found) {
      static const std::string singles = "+-*/\\^&=<>(),.:;!#";
      if (singles.find(ch) == std::string::npos) return fail(line, col, std::string("Invalid character"));
      t.key = t.text = std::string(1, ch);
      c.advance();
    }
    out.push_back(std::move(t));
  }
  // Ends the last line even when the text has no final line break; after a Newline it adds
  // nothing. An empty source yields just the End token.
  newline(c.line, c.col);
  Token e;
  e.kind = Tok::End;
  e.line = c.line;
  e.column = c.col;
  out.push_back(std::move(e));
  return true;
}

}  // namespace basic
