// Run-time errors of the Basic engine: the number, text, source and help
// reference that Err shows and the error dialog reports.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace basic {

enum ErrorNumber : int32_t {
  errReturnWithoutGoSub = 3,
  errInvalidCall = 5,
  errOverflow = 6,
  errOutOfMemory = 7,
  errSubscript = 9,
  errArrayLocked = 10,
  errDivisionByZero = 11,
  errTypeMismatch = 13,
  errOutOfStringSpace = 14,
  errResumeWithoutError = 20,
  errOutOfStack = 28,
  errSubNotDefined = 35,
  errObjectNotSet = 91,
  errForNotInitialized = 92,
  errInvalidNull = 94,
  errCantCreateObject = 429,
  errObjectRequired = 424,
  errNoSuchMember = 438,
  errArgNotOptional = 449,
  errWrongArguments = 450,
  errAutomation = 440,
  errUserInterrupt = 18,
};

// The engine's text of an error number ("Application-defined or object-defined error" for others).
std::string ErrorText(int32_t number);

struct RuntimeError : std::runtime_error {
  RuntimeError(int32_t n, std::string text = {}, std::string src = {}, int32_t helpContext = 0,
               std::string helpFile = {})
      : std::runtime_error(text.empty() ? ErrorText(n) : text),
        number(n),
        description(text.empty() ? ErrorText(n) : std::move(text)),
        source(std::move(src)),
        helpContext(helpContext),
        helpFile(std::move(helpFile))
  {
  }
  int32_t number;
  std::string description;
  std::string source;
  int32_t helpContext;
  std::string helpFile;
};

[[noreturn]] inline void Raise(int32_t n) { throw RuntimeError(n); }

}  // namespace basic
