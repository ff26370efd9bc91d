/*
 * Cuts an expression text into tokens, one per call of Lexer::Next, which skips blanks and chooses
 * a branch by the first character. The position m_pos is the only state that moves from call to
 * call, and a token's text is what lies between its start and m_pos, so a branch advances m_pos
 * before it finishes. Token texts are views into the caller's text, which must outlive them. Bad
 * input comes back as an Error token with a message; nothing is thrown for it.
 */
#include "DAVere2/ExprLexer.h"

#include <cstdlib>
#include <cstring>

namespace vkexpr {

bool IsNameStart(char c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsNameChar(char c)
{
  return IsNameStart(c) || (c >= '0' && c <= '9');
}

static char Lower(char c)
{
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only A to Z are folded, whatever the locale; other bytes must be equal.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i]))
      return false;
  return true;
}

static bool IsDigit(char c)
{
  return c >= '0' && c <= '9';
}

Token Lexer::Next()
{
  while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' ||
                                   m_text[m_pos] == '\n'))
    ++m_pos;
  Token t;
  t.position = static_cast<int>(m_pos);
  if (m_pos >= m_text.size()) {
    t.kind = TokenKind::End;
    return t;
  }
  const size_t start = m_pos;
  const char c = m_text[m_pos];
  auto finish = [&](TokenKind kind) {
    t.kind = kind;
    t.text = m_text.substr(start, m_pos - start);
    return t;
  };
  // A point starts a number only with a digit behind it: ".5" is a number, while a lone "." ends
  // as an unexpected character.
  if (IsDigit(c) || (c == '.' && m_pos + 1 < m_text.size() && IsDigit(m_text[m_pos + 1]))) {
    // digits [. digits] [e [+-] digits]
    while (m_pos < m_text.size() && IsDigit(m_text[m_pos]))
      ++m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == '.') {
      ++m_pos;
      while (m_pos < m_text.size() && IsDigit(m_text[m_pos]))
        ++m_pos;
    }
    // The exponent is tried with a separate index, and m_pos moves only once a digit is found. In
    // "2e+" it stays on the "e", which the letter check below then reports.
    if (m_pos < m_text.size() && (m_text[m_pos] == 'e' || m_text[m_pos] == 'E')) {
      size_t p = m_pos + 1;
      if (p < m_text.size() && (m_text[p] == '+' || m_text[p] == '-'))
        ++p;
      if (p < m_text.size() && IsDigit(m_text[p])) {
        while (p < m_text.size() && IsDigit(m_text[p]))
          ++p;
        m_pos = p;
      }
    }
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
    std::string digits(m_text.substr(start, m_pos - start));
    t.number = std::strtod(digits.c_str(), nullptr);
    if (m_pos < m_text.size() && IsNameStart(m_text[m_pos])) {
      t.kind = TokenKind::Error;
      t.error = "a letter directly after a number";
      t.text = m_text.substr(start, m_pos - start + 1);
      return t;
    }
    return finish(TokenKind::Number);
  }
  if (IsNameStart(c)) {
    while (m_pos < m_text.size() && IsNameChar(m_text[m_pos]))
      ++m_pos;
    return finish(TokenKind::Name);
  }
  if (c == '"') {
    ++m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != '"') {
      // A backslash escapes only a quote or another backslash. Before any other character it stays
      // in the value, so \n gives two characters.
      if (m_text[m_pos] == '\\' && m_pos + 1 < m_text.size() &&
          (m_text[m_pos + 1] == '"' || m_text[m_pos + 1] == '\\')) {
        t.value += m_text[m_pos + 1];
        m_pos += 2;
        continue;
      }
      t.value += m_text[m_pos++];
    }
    if (m_pos >= m_text.size()) {
      t.kind = TokenKind::Error;
      t.error = "a string without its closing quote";
      t.text = m_text.substr(start);
      return t;
    }
    ++m_pos;
    return finish(TokenKind::String);
  }
  // The character is consumed before the choice, so even an unexpected one moves the lexer forward
  // and repeated calls reach the end.
  ++m_pos;
  switch (c) {
    case '(':
      return finish(TokenKind::LParen);
    case ')':
      return finish(TokenKind::RParen);
    case ',':
      return finish(TokenKind::Comma);
    case '+':
    case '-':
    case '*':
    case '/':
    case '=':
      return finish(TokenKind::Operator);
    case '<':
      if (m_pos < m_text.size() && (m_text[m_pos] == '=' || m_text[m_pos] == '>'))
        ++m_pos;
      return finish(TokenKind::Operator);
    case '>':
      if (m_pos < m_text.size() && m_text[m_pos] == '=')
        ++m_pos;
      return finish(TokenKind::Operator);
    default:
      t.kind = TokenKind::Error;
      t.error = "an unexpected character";
      t.text = m_text.substr(start, 1);
      return t;
  }
}

}  // namespace vkexpr
