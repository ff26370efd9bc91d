// The lexer of the expression languages: numbers, double-quoted strings,
// names, parentheses, commas and the operators = <> < > <= >= + - * /.
#pragma once

#include <string>
#include <string_view>

namespace vkexpr {

enum class TokenKind { End, Number, String, Name, LParen, RParen, Comma, Operator, Error };

struct Token {
  TokenKind kind = TokenKind::End;
  int position = 0;      // of the first character in the text
  std::string_view text; // the token as written (operators, names)
  double number = 0.0;   // Number
  std::string value;     // String: the text between the quotes, escapes resolved
  const char* error = nullptr;  // Error: what is wrong
};

class Lexer {
 public:
  explicit Lexer(std::string_view text) : m_text(text) {}
  // The next token; at the end of the text, End again and again.
  Token Next();
  int Position() const { return static_cast<int>(m_pos); }

 private:
  std::string_view m_text;
  size_t m_pos = 0;
};

// Letters compared without regard to ASCII case.
bool EqualsNoCase(std::string_view a, std::string_view b);
bool IsNameStart(char c);
bool IsNameChar(char c);

}  // namespace vkexpr
