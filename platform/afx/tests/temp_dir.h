// A fresh folder under /tmp for one test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testsupport/TempDir.h"

class TempDirTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return (m_dir / name).string(); }

  lxtest::TempDir m_tempDir{"lx_afx_test"};
  std::filesystem::path m_dir = m_tempDir.path();
};
