// Fuzz target of the Basic engine's front: the input as a module's source,
// tokenised, parsed and compiled (nothing runs). A syntax error is an
// answer; a crash, a hang or a stack overflow is a failure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "basic/Ast.h"
#include "basic/Lexer.h"
#include "basic/Program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string source(reinterpret_cast<const char*>(data), size);
  std::vector<basic::Token> tokens;
  basic::SyntaxError error;
  if (!basic::Tokenize(source, tokens, error))
    return 0;
  basic::ModuleAst module;
  if (!basic::ParseModule(tokens, module, error))
    return 0;
  basic::Program program;
  basic::CompileModule(module, program, error, {}, {});
  return 0;
}
