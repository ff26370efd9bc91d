// Test support: a temporary installation for the data-file search and the
// profile. The program path, the per-user and all-users data folders, the
// registry store and the current folder all point into a temporary folder;
// every global changed is restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "afx/Exceptions.h"
#include "base/DataFiles.h"
#include "shell/MapApp.h"
#include "testsupport/InternalError.h"
#include "testsupport/MessageFixture.h"
#include "win/win.h"

namespace lxtest {

namespace fs = std::filesystem;

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : m_name(name)
  {
    if (const char* old = std::getenv(name))
      m_old = old;
    ::setenv(name, value.c_str(), 1);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv()
  {
    if (m_old)
      ::setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      ::unsetenv(m_name.c_str());
  }

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

class DataEnvFixture : public MessageFixture {
 protected:
  void SetUp() override
  {
    MessageFixture::SetUp();
    root = fs::canonical(dir);
    install = root / "inst";
    programDir = install / "bin";
    userBase = root / "user";
    commonBase = root / "common";
    cwd = root / "cwd";
    for (const auto& p : {programDir, userBase, commonBase, cwd})
      fs::create_directories(p);
    registryFile = root / "registry";
    envs.push_back(std::make_unique<ScopedEnv>("LX_REGISTRY_FILE", registryFile.string()));
    envs.push_back(std::make_unique<ScopedEnv>("LX_APPDATA_DIR", userBase.string()));
    envs.push_back(std::make_unique<ScopedEnv>("LX_COMMON_APPDATA_DIR", commonBase.string()));
    envs.push_back(std::make_unique<ScopedEnv>("PATH", "/nonexistent-lx-path"));
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer))
      oldCwd = buffer;
    fs::current_path(cwd);
    lxwin::SetModuleFileNameOverride((programDir / "loxmere").c_str());
    lxwin::RegistryReset();
    ResetDataFolderCache();
    g_app.SetRegistryKey("Veltmark");
  }

  void TearDown() override
  {
    lxwin::SetModuleFileNameOverride(nullptr);
    ResetDataFolderCache();
    if (!oldCwd.empty())
      fs::current_path(oldCwd);
    envs.clear();
    lxwin::RegistryReset();
    MessageFixture::TearDown();
  }

  // The per-user and all-users data folders as the program names them.
  fs::path UserData() const { return userBase / "Veltmark" / "Loxmere" / "7"; }
  fs::path CommonData() const { return commonBase / "Veltmark" / "Loxmere" / "7"; }

  // Puts the data files start-up cannot do without (besides map.ini) beside
  // the program, as an installation does: the attribute library's
  // attrib.ini and the named spectra of ColorSpectrum.ini, the shipped ones.
  void ShipStartupDataFiles()
  {
    for (const char* name : {"attrib.ini", "ColorSpectrum.ini"})
      fs::copy_file(fs::path(LX_SOURCE_DIR) / "loxmere" / "resources" / "data" / name, programDir / name,
                    fs::copy_options::overwrite_existing);
  }

  // Makes the program's parent folder the source tree (it holds the
  // program's main source file).
  void MakeDevTree()
  {
    WriteFile(install / "Loxmere.cpp", "// source tree\n");
    ResetDataFolderCache();
  }

  // Sets the registry value LocalDir (HKCU\Software\Veltmark\Loxmere\7).
  void SetLocalDir(const std::string& folder)
  {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\Loxmere\\7", 0, nullptr, 0,
                              KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "LocalDir", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(folder.c_str()),
                             static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }

  // A value of the registry store read directly (not through the profile).
  std::optional<std::string> RegistryString(const char* subKey, const char* value)
  {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return std::nullopt;
    char data[1024] = {0};
    DWORD size = sizeof data;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
      return std::nullopt;
    return std::string(data);
  }
  std::optional<DWORD> RegistryDword(const char* subKey, const char* value)
  {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, subKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return std::nullopt;
    DWORD data = 0;
    DWORD size = sizeof data;
    DWORD type = 0;
    LONG rc = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD)
      return std::nullopt;
    return data;
  }

  fs::path root, install, programDir, userBase, commonBase, cwd, registryFile;
  std::string oldCwd;
  std::vector<std::unique_ptr<ScopedEnv>> envs;
};

}  // namespace lxtest
