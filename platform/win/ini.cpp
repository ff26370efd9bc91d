// Ini files: GetPrivateProfileIntA, GetPrivateProfileStringA and
// WritePrivateProfileStringA.

#include <filesystem>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "win/registry.h"
#include "win/files.h"

namespace {

std::mutex g_iniLock;

const char kBom[] = "\xEF\xBB\xBF";

struct IniFile {
  bool bom = false;
  std::vector<std::string> lines;  // without line ends
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Reads the file; false only when it exists and cannot be read (a missing
// file is an empty one; a device, a FIFO or a file of more than the
// settings limit cannot be read).
bool ReadIni(const std::string& path, IniFile& ini, int* err) {
  std::string text;
  int e = 0;
  if (!lxwin::ReadBoundedFile(path, text, lxwin::kSettingsFileLimit, &e)) {
    if (err) *err = e;
    return e == ENOENT || e == ENOTDIR;
  }
  size_t pos = 0;
  if (text.compare(0, 3, kBom) == 0) {
    ini.bom = true;
    pos = 3;
  }
  std::string line;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
      ini.lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) ini.lines.push_back(line);
  return true;
}

// Section header: the trimmed text between '[' and ']'.
bool SectionName(const std::string& line, std::string& name) {
  std::string t = Trim(line);
  if (t.empty() || t[0] != '[') return false;
  size_t close = t.find(']');
  name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
  return true;
}

// Key line: "key = value" outside comments.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return true;
}

// Index of the header line of the section, or -1.
long FindSection(const IniFile& ini, const std::string& section) {
  std::string name;
  for (size_t i = 0; i < ini.lines.size(); ++i)
    if (SectionName(ini.lines[i], name) && EqualNoCase(name, section)) return static_cast<long>(i);
  return -1;
}

// One past the last line of the section that starts at header.
size_t SectionEnd(const IniFile& ini, size_t header) {
  std::string name;
  size_t i = header + 1;
  while (i < ini.lines.size() && !SectionName(ini.lines[i], name)) ++i;
  return i;
}

long FindKey(const IniFile& ini, size_t header, const std::string& key) {
  std::string k, v;
  const size_t end = SectionEnd(ini, header);
  for (size_t i = header + 1; i < end; ++i)
    if (KeyValue(ini.lines[i], k, v) && EqualNoCase(k, key)) return static_cast<long>(i);
  return -1;
}

// Copies a single value with the reader's truncation rule.
DWORD CopyValue(const std::string& s, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  const size_t n = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return static_cast<DWORD>(n);
}

// Copies a list of names, each ending with NUL, then a final NUL.
DWORD CopyList(const std::vector<std::string>& names, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string all;
  for (const std::string& n : names) {
    all += n;
    all += '\0';
  }
  if (all.size() + 1 <= size) {
    std::memcpy(buffer, all.data(), all.size());
    buffer[all.size()] = '\0';
    if (all.empty() && size >= 2) buffer[1] = '\0';
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, all.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

// A text that would split or open a line, section or key when written.
// A profile named without a folder lives in the per-user settings folder,
// beside the registry store, as bare ini names live in the system folder
// on Windows; it never lands in whatever folder the program runs from.
std::string IniPath(LPCSTR file) {
  std::string path = lxwin::NativePath(file);
  if (path.find('/') != std::string::npos) return path;
  std::string store = lxwin::RegistryStorePath();
  const size_t slash = store.find_last_of('/');
  if (slash == std::string::npos) return path;
  const std::string folder = store.substr(0, slash);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder + "/" + path;
}

bool BreaksLine(const char* s) { return s && std::strpbrk(s, "\r\n") != nullptr; }

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size,
                               LPCSTR file) {
  std::string fallback = def ? def : "";
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.pop_back();
  IniFile ini;
  {
    std::lock_guard<std::mutex> lock(g_iniLock);
    if (!file || !ReadIni(IniPath(file), ini, nullptr)) ini = IniFile();
  }
  std::string name, k, v;
  if (!section) {
    std::vector<std::string> names;
    for (const std::string& line : ini.lines)
      if (SectionName(line, name)) names.push_back(name);
    return CopyList(names, buffer, size);
  }
  const long header = FindSection(ini, Trim(section));
  if (!key) {
    std::vector<std::string> keys;
    if (header >= 0) {
      const size_t end = SectionEnd(ini, static_cast<size_t>(header));
      for (size_t i = static_cast<size_t>(header) + 1; i < end; ++i)
        if (KeyValue(ini.lines[i], k, v)) keys.push_back(k);
    }
    return CopyList(keys, buffer, size);
  }
  if (header >= 0) {
    const long line = FindKey(ini, static_cast<size_t>(header), Trim(key));
    if (line >= 0) {
      KeyValue(ini.lines[static_cast<size_t>(line)], k, v);
      return CopyValue(v, buffer, size);
    }
  }
  return CopyValue(fallback, buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT def, LPCSTR file) {
  if (!section || !key) return static_cast<UINT>(def);
  char buffer[256];
  // A default that no value can equal tells a missing key from an empty one.
  const char* missing = "\x01";
  GetPrivateProfileStringA(section, key, missing, buffer, sizeof buffer, file);
  if (std::strcmp(buffer, missing) == 0 || buffer[0] == '\0') return static_cast<UINT>(def);
  const char* p = buffer;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  unsigned long long n = 0;
  while (*p >= '0' && *p <= '9') {
    n = n * 10 + static_cast<unsigned>(*p++ - '0');
    if (n > 0xFFFFFFFFull) n = 0xFFFFFFFFull;
  }
  const UINT u = static_cast<UINT>(n);
  return negative ? 0u - u : u;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!section) {
    if (!key && !value) return TRUE;  // a request to flush: nothing is cached
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file || !*file) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Names and values that would break the line structure of the file are
  // refused instead of corrupting it.
  if (BreaksLine(section) || std::strchr(section, ']') || BreaksLine(key) || BreaksLine(value) ||
      (key && (std::strchr(key, '=') || Trim(key).empty() || Trim(key)[0] == ';' ||
               Trim(key)[0] == '['))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = IniPath(file);
  std::lock_guard<std::mutex> lock(g_iniLock);
  IniFile ini;
  int err = 0;
  if (!ReadIni(path, ini, &err)) {
    SetLastError(lxwin::ErrorFromErrno(err));
    return FALSE;
  }
  const std::string sec = Trim(section);
  const long header = FindSection(ini, sec);
  if (!key) {
    if (header < 0) return TRUE;
    const size_t end = SectionEnd(ini, static_cast<size_t>(header));
    ini.lines.erase(ini.lines.begin() + header, ini.lines.begin() + static_cast<long>(end));
  } else {
    const std::string k = Trim(key);
    const long line = header >= 0 ? FindKey(ini, static_cast<size_t>(header), k) : -1;
    if (!value) {
      if (line < 0) return TRUE;
      ini.lines.erase(ini.lines.begin() + line);
    } else if (line >= 0) {
      // The key keeps the spelling it has in the file.
      std::string oldKey, oldValue;
      KeyValue(ini.lines[static_cast<size_t>(line)], oldKey, oldValue);
      ini.lines[static_cast<size_t>(line)] = oldKey + "=" + value;
    } else if (header >= 0) {
      // After the last non-blank line of the section.
      size_t at = SectionEnd(ini, static_cast<size_t>(header));
      while (at > static_cast<size_t>(header) + 1 && Trim(ini.lines[at - 1]).empty()) --at;
      ini.lines.insert(ini.lines.begin() + static_cast<long>(at), k + "=" + value);
    } else {
      if (!ini.lines.empty() && !Trim(ini.lines.back()).empty()) ini.lines.push_back("");
      ini.lines.push_back("[" + sec + "]");
      ini.lines.push_back(k + "=" + value);
    }
  }
  std::string text = ini.bom ? kBom : "";
  for (const std::string& l : ini.lines) {
    text += l;
    text += "\r\n";
  }
  return lxwin::WriteFileAtomic(path, text) ? TRUE : FALSE;
}
