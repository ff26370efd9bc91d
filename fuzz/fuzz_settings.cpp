// Fuzz target of the settings readers: the input as the registry store
// (every key and value of it enumerated and read) and as an ini file
// (its sections, their keys and every value read as text and as a number).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "win/registry.h"
#include "win/win.h"

namespace {

const std::string& Folder()
{
  static const std::string folder = [] {
    char name[] = "/tmp/lx_settings_fuzz_XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

void ReadKey(HKEY key, int depth)
{
  char name[512];
  BYTE data[4096];
  for (DWORD i = 0; i < 10000; ++i) {
    DWORD nameSize = sizeof name, type = 0, dataSize = sizeof data;
    if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
      break;
  }
  if (depth > 8)
    return;
  for (DWORD i = 0; i < 1000; ++i) {
    DWORD nameSize = sizeof name;
    if (RegEnumKeyExA(key, i, name, &nameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    HKEY sub = nullptr;
    if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) == ERROR_SUCCESS) {
      ReadKey(sub, depth + 1);
      RegCloseKey(sub);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string path = Folder() + "/settings";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size)
      std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  // as the registry store (never written: the store is only read here)
  setenv("LX_REGISTRY_FILE", path.c_str(), 1);
  lxwin::RegistryReset();
  for (HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE})
    ReadKey(root, 0);
  lxwin::RegistryReset();
  std::remove((path + ".bad").c_str());
  // as an ini file
  static char sections[1 << 16];
  GetPrivateProfileStringA(nullptr, nullptr, "", sections, sizeof sections, path.c_str());
  for (const char* s = sections; *s && s < sections + sizeof sections; s += std::string(s).size() + 1) {
    static char keys[1 << 16];
    GetPrivateProfileStringA(s, nullptr, "", keys, sizeof keys, path.c_str());
    for (const char* k = keys; *k && k < keys + sizeof keys; k += std::string(k).size() + 1) {
      char value[256];
      GetPrivateProfileStringA(s, k, "", value, sizeof value, path.c_str());
      GetPrivateProfileIntA(s, k, 0, path.c_str());
    }
  }
  return 0;
}
