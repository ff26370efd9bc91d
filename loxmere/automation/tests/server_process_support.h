// What the tests that drive a started program from this process share: the
// server's registration by the program itself, and member calls that give
// back an object.
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "automation/AutoObjects.h"
#include "win/registry.h"

extern char** environ;

namespace lxtest {

// "loxmere /RegServer" in the test's environment, which must end with 0;
// the registry store is then read again.
inline void RegisterTheProgramsServer()
{
  std::string program = LX_PROGRAM, reg = "/RegServer";
  char* argv[] = {program.data(), reg.data(), nullptr};
  pid_t pid;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  lxwin::RegistryReset();
}

// The object a member gives (null when it gives none); the call must
// succeed.
inline ComPtr<IDispatch> CallForObject(IDispatch* d, const char* name, WORD flags, const std::vector<VARIANT>& args = {},
                                       const std::vector<std::string>& names = {})
{
  VARIANT r;
  EXCEPINFO ei;
  HRESULT hr = DispatchCall(d, name, flags, args, &r, &ei, nullptr, names);
  EXPECT_EQ(hr, S_OK) << name << ": " << HResultName(hr) << " " << ei.bstrDescription;
  return r.vt == VT_DISPATCH ? ComPtr<IDispatch>(r.pdispVal) : ComPtr<IDispatch>();
}

}  // namespace lxtest
