// The program's internal error in tests: whether a call ended with it.
#pragma once

#include "afx/Exceptions.h"

namespace lxtest {

// Runs f and tells whether it ended with an exception of the class library
// of class E (or one derived from it). The class library throws its
// exceptions as pointers that the catcher deletes: whatever is caught here is
// deleted, so a test that expects one leaks nothing.
template <class E, class F>
bool ThrowsException(F&& f)
{
  try {
    f();
  } catch (CException* e) {
    const bool expected = dynamic_cast<E*>(e) != nullptr;
    e->Delete();
    return expected;
  }
  return false;
}

// Runs f and tells whether it ended with the program's internal error (the
// user exception that ThrowError throws after message 5000). Any other
// exception of the class library counts as no.
template <class F>
bool ThrowsInternalError(F&& f)
{
  return ThrowsException<CUserException>(f);
}

}  // namespace lxtest

// EXPECT_THROW for the class library's exceptions (ExceptionClass without the
// star): fails when the statement throws nothing or another class, and
// deletes the exception it caught.
#define LX_EXPECT_THROW(statement, ExceptionClass) \
  EXPECT_TRUE(::lxtest::ThrowsException<ExceptionClass>([&] { statement; })) \
      << "Expected: " #statement " throws an exception of class " #ExceptionClass
