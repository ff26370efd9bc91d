// The program's internal error in tests: whether a call ended with it.
#pragma once

#include "afx/Exceptions.h"

namespace lxtest {

// Runs f and tells whether it ended with the program's internal error (the
// user exception that ThrowError throws after message 5000). Any other
// exception of the class library counts as no.
template <class F>
bool ThrowsInternalError(F&& f)
{
  try {
    f();
  } catch (CException* e) {
    bool user = e->IsKindOf(RUNTIME_CLASS(CUserException));
    e->Delete();
    return user;
  }
  return false;
}

}  // namespace lxtest
