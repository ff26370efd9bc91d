// Tokens of Basic source text, each with its line and column (both from 1).
#pragma once

#include <string>
#include <vector>

#include "basic/Value.h"

namespace basic {

enum class Tok : uint8_t {
  Ident,    // names and keywords; `key` is lower case, `suffix` a type character
  Number,
  String,
  DateLit,
  Op,       // punctuation: + - * / \ ^ & = < > <= >= <> ( ) , . : ; := !
  Newline,  // end of a logical line (also ':' between statements is an Op)
  End,
};

struct Token {
  Tok kind = Tok::End;
  std::string text;   // as written (strings: their contents)
  std::string key;    // lower-case name, or the operator
  char suffix = 0;    // % & ! # $ @ after a name or number
  Value value;        // numbers and dates
  int line = 1;
  int column = 1;
  bool spaceBefore = false;
};

struct SyntaxError {
  int line = 0;
  int column = 0;
  std::string text;
};

// Splits the text into tokens; false with the error at the first fault.
bool Tokenize(const std::string& source, std::vector<Token>& out, SyntaxError& error);

}  // namespace basic
