// The registry over a file-backed store; the store format is described in
// registry.h.

#include "win/registry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "win/files.h"

namespace fs = std::filesystem;

namespace {

// Folds A to Z only. Bytes of 0x80 and above stay as they are, so letters outside ASCII still
// compare with case.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Orders subkeys without case and agrees with EqualNoCase, so "Abc" and "aBC" share one map slot.
// Bytes compare as unsigned and a prefix comes first: "ab" stands before "ABC". This is also the
// index order of RegEnumKeyExA.
struct NoCaseLess {
  bool operator()(const std::string& a, const std::string& b) const {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      const unsigned char x = static_cast<unsigned char>(Lower(a[i]));
      const unsigned char y = static_cast<unsigned char>(Lower(b[i]));
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
};

// A number read from the store file is held as its four bytes in the machine's own order. The type
// has no initial value, so whoever makes a Value must set it before it is used.
struct Value {
  std::string name;  // empty: the default value
  DWORD type;
  std::string data;  // strings without their NUL
};

// A parent owns its subkeys through the map; the parent pointer is a plain back reference and is
// null for a root alone. The name equals the key's slot in the parent's map, which Detach relies
// on. Values keep the order they were added in, and RegEnumValueA exposes that order as the index.
struct Key {
  std::string name;
  Key* parent = nullptr;
  std::vector<Value> values;
  std::map<std::string, std::shared_ptr<Key>, NoCaseLess> subkeys;

  // The result points into the vector, so adding or erasing a value makes it invalid.
  Value* FindValue(const std::string& n) {
    for (Value& v : values)
      if (EqualNoCase(v.name, n)) return &v;
    return nullptr;
  }
};

// An index must mean the same root here, in m_roots and in RootHandle. A new root needs a name
// here, a case there and a larger kRoots.
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
constexpr int kRoots = 3;
// The deepest key below a root and the longest key name the store holds.
constexpr size_t kMaxKeyDepth = 512;
constexpr size_t kMaxKeyNameLength = 255;

bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

// The bytes a query returns: strings get their terminating NUL.
std::string Bytes(const Value& v) {
  if (IsStringType(v.type)) return v.data + '\0';
  return v.data;
}

// Holds the whole tree in memory, loads it at first use and writes it out whole on a save. The
// methods do not take the mutex themselves: the caller holds `lock` around them. It is not
// recursive, so code running under it must not call a function that locks it again.
class Registry {
 public:
  std::mutex lock;

  void EnsureLoaded() {
    if (m_loaded) return;
    // Set before loading, so that a file that fails to load is not tried again at each call. The
    // roots below must exist before Load, which hangs the keys it reads on them.
    m_loaded = true;
    m_path = ResolvePath();
    for (int i = 0; i < kRoots; ++i) {
      m_roots[i] = std::make_shared<Key>();
      m_roots[i]->name = kRootNames[i];
    }
    Load();
  }

  // Drops the tree without saving it. The next EnsureLoaded works out the path from the
  // environment again and reads the file; handles given out before are unknown from then on.
  void Reset() {
    m_loaded = false;
    m_handles.clear();
    for (auto& r : m_roots) r.reset();
    m_problem.clear();
    m_writable = true;
    m_path.clear();
  }

  const std::string& Path() const { return m_path; }
  const std::string& Problem() const { return m_problem; }

  // The key of a handle; error set when there is none.
  std::shared_ptr<Key> Resolve(HKEY h, LONG& error) {
    EnsureLoaded();
    for (int i = 0; i < kRoots; ++i)
      if (h == RootHandle(i)) return m_roots[i];
    auto it = m_handles.find(h);
    if (it == m_handles.end()) {
      error = ERROR_INVALID_HANDLE;
      return nullptr;
    }
    // The table holds weak references, so an open handle does not keep a deleted key alive. The
    // handle then reports ERROR_KEY_DELETED until it is closed.
    std::shared_ptr<Key> key = it->second.lock();
    if (!key) error = ERROR_KEY_DELETED;
    return key;
  }

  // Each open gets a handle of its own, even for the same key, and each is closed on its own. The
  // numbers go up by 4 from 0x1000: 0x1000, 0x1004, 0x1008.
  HKEY NewHandle(const std::shared_ptr<Key>& key) {
    HKEY h = reinterpret_cast<HKEY>(m_nextHandle);
    m_nextHandle += 4;
    m_handles[h] = key;
    return h;
  }

  bool CloseHandle(HKEY h) {
    // Root handles are constants without a table entry, so closing one succeeds and changes
    // nothing.
    for (int i = 0; i < kRoots; ++i)
      if (h == RootHandle(i)) return true;
    return m_handles.erase(h) != 0;
  }

  static bool IsRoot(const Key* k) { return k->parent == nullptr; }

  // Writes the whole store; ERROR_SUCCESS or ERROR_CANTWRITE. Inside a
  // batch the write waits for the batch's end.
  LONG Save() {
    // Tested before the batch count, so a store that must not be written reports it at once, even
    // inside a batch. The change made in memory stays in use for this run.
    if (!m_writable) return ERROR_CANTWRITE;
    if (m_batches > 0) {
      // Success here only means that the write is pending. Its real result comes from the EndBatch
      // that brings the count to 0.
      m_dirty = true;
      return ERROR_SUCCESS;
    }
    return SaveNow();
  }

  void BeginBatch() { ++m_batches; }
  // The last batch's end writes what changed inside it.
  LONG EndBatch() {
    // Batches nest: with two open, the first end goes from 2 to 1 and writes nothing, the second
    // reaches 0 and writes once if something changed.
    if (m_batches > 0) --m_batches;
    if (m_batches > 0 || !m_dirty) return ERROR_SUCCESS;
    m_dirty = false;
    return m_writable ? SaveNow() : ERROR_CANTWRITE;
  }

  LONG SaveNow() {
    std::string text =
        "; Registry store of the program. Written whenever a value changes;\n"
        "; edit it only while the program is not running.\n";
    for (int i = 0; i < kRoots; ++i) Serialise(*m_roots[i], kRootNames[i], text);
    std::error_code ec;
    fs::path folder = fs::path(m_path).parent_path();
    // The error code is not looked at, because a folder that could not be made shows up as a
    // failure of WriteFileAtomic.
    if (!folder.empty()) fs::create_directories(folder, ec);
    return lxwin::WriteFileAtomic(m_path, text) ? ERROR_SUCCESS : ERROR_CANTWRITE;
  }

 private:
  static HKEY RootHandle(int i) {
    switch (i) {
      case 0:
        return HKEY_CLASSES_ROOT;
      case 1:
        return HKEY_CURRENT_USER;
      default:
        return HKEY_LOCAL_MACHINE;
    }
  }

  static std::string ResolvePath() {
    // LX_REGISTRY_FILE names the file itself and goes first. Otherwise the settings folder is
    // XDG_CONFIG_HOME if that is an absolute path, else .config under HOME, so HOME=/home/u gives
    // /home/u/.config. Without HOME the path is relative to the current folder.
    const char* env = std::getenv("LX_REGISTRY_FILE");
    if (env && *env) return lxwin::NativePath(env);
    std::string config;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/') {
      config = x;
    } else {
      const char* home = std::getenv("HOME");
      config = std::string(home && *home ? home : ".") + "/.config";
    }
    return config + "/Veltmark/registry";
  }

  // ----- writing
  static void AppendEscaped(const std::string& s, std::string& out) {
    out += '"';
    // The loop variable is unsigned so that bytes of 0x80 and above are copied unchanged; as
    // negative numbers they would pass for control characters below 0x20.
    for (unsigned char c : s) {
      switch (c) {
        case '\\':
          out += "\\\\";
          break;
        case '"':
          out += "\\\"";
          break;
        // Line ends must be escaped even inside quotes, since Load splits the text at raw CR and
        // LF before it looks at quotes.
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20 || c == 0x7F) {
            char hex[8];
            // Two digits every time, as ParseQuoted reads exactly two: byte 1 becomes \x01.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
          } else {
            out += static_cast<char>(c);
          }
      }
    }
    out += '"';
  }

  static void AppendHex(const std::string& data, std::string& out) {
    char hex[4];
    for (size_t i = 0; i < data.size(); ++i) {
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(data[i]));
      if (i) out += ',';
      out += hex;
    }
  }

  static void Serialise(const Key& key, const std::string& path, std::string& out) {
    // A key without values still gets its header, or it would be gone after the next load.
    // EnsureLoaded makes the roots anyway, so a root needs a header only when it holds values.
    if (!IsRoot(&key) || !key.values.empty()) {
      out += "\n[" + path + "]\n";
      for (const Value& v : key.values) {
        if (v.name.empty())
          out += '@';
        else
          AppendEscaped(v.name, out);
        out += '=';
        if (v.type == REG_SZ) {
          AppendEscaped(v.data, out);
        } else if (v.type == REG_DWORD && v.data.size() == 4) {
          // Written as a number: 258 becomes dword:00000102. A REG_DWORD whose data is not four
          // bytes long takes the hex(type) form below, which keeps data of another length.
          DWORD d;
          std::memcpy(&d, v.data.data(), 4);
          char hex[16];
          std::snprintf(hex, sizeof hex, "dword:%08x", d);
          out += hex;
        } else if (v.type == REG_BINARY) {
          out += "hex:";
          AppendHex(v.data, out);
        } else {
          char head[24];
          // The type is written in hex and a string gets its NUL: a REG_EXPAND_SZ holding "A"
          // becomes hex(2):41,00. ParseData cuts the NUL off again.
          std::snprintf(head, sizeof head, "hex(%x):", v.type);
          out += head;
          AppendHex(IsStringType(v.type) ? v.data + '\0' : v.data, out);
        }
        out += '\n';
      }
    }
    // Subkeys come after the key's own values, because a new header ends the section before it.
    // The recursion goes no deeper than kMaxKeyDepth, which is checked both when keys are loaded
    // and when they are created.
    for (const auto& [name, sub] : key.subkeys) Serialise(*sub, path + "\\" + sub->name, out);
  }

  // ----- reading
  static bool ParseQuoted(const std::string& s, size_t& pos, std::string& out) {
    // On success pos stands just past the closing quote, so that Load can go on to the '=' and
    // ParseData can refuse text after the string. A missing closing quote or an unknown escape
    // fails.
    if (pos >= s.size() || s[pos] != '"') return false;
    ++pos;
    out.clear();
    while (pos < s.size()) {
      char c = s[pos++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos >= s.size()) return false;
      char e = s[pos++];
      switch (e) {
        case '\\':
          out += '\\';
          break;
        case '"':
          out += '"';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'x': {
          if (pos + 2 > s.size()) return false;
          int hi = HexDigit(s[pos]), lo = HexDigit(s[pos + 1]);
          if (hi < 0 || lo < 0) return false;
          out += static_cast<char>(hi * 16 + lo);
          pos += 2;
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  static bool ParseHexBytes(const std::string& s, std::string& out) {
    out.clear();
    // "hex:" with nothing after it is a valid value of no bytes.
    if (s.empty()) return true;
    size_t pos = 0;
    for (;;) {
      if (pos + 2 > s.size()) return false;
      int hi = HexDigit(s[pos]), lo = HexDigit(s[pos + 1]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      pos += 2;
      // The end is accepted only right after a pair of digits: "01,ff" gives two bytes, while
      // "01," fails the length test in the next round.
      if (pos == s.size()) return true;
      if (s[pos] != ',') return false;
      ++pos;
    }
  }

  static bool ParseData(const std::string& s, Value& v) {
    if (!s.empty() && s[0] == '"') {
      size_t pos = 0;
      if (!ParseQuoted(s, pos, v.data) || pos != s.size()) return false;
      v.type = REG_SZ;
      return true;
    }
    if (s.compare(0, 6, "dword:") == 0) {
      std::string digits = s.substr(6);
      // Eight hex digits fill 32 bits. Fewer are accepted too, so "dword:1f" gives 31.
      if (digits.empty() || digits.size() > 8) return false;
      DWORD d = 0;
      for (char c : digits) {
        int h = HexDigit(c);
        if (h < 0) return false;
        d = d * 16 + static_cast<DWORD>(h);
      }
      v.type = REG_DWORD;
      v.data.assign(reinterpret_cast<const char*>(&d), 4);
      return true;
    }
    if (s.compare(0, 4, "hex:") == 0) {
      v.type = REG_BINARY;
      return ParseHexBytes(s.substr(4), v.data);
    }
    if (s.compare(0, 4, "hex(") == 0) {
      size_t close = s.find("):", 4);
      // The digits of the type start at index 4, so a closing bracket at index 5 to 12 means one
      // to eight of them, which fit a DWORD.
      if (close == std::string::npos || close == 4 || close > 12) return false;
      DWORD type = 0;
      for (size_t i = 4; i < close; ++i) {
        int h = HexDigit(s[i]);
        if (h < 0) return false;
        type = type * 16 + static_cast<DWORD>(h);
      }
      v.type = type;
      if (!ParseHexBytes(s.substr(close + 2), v.data)) return false;
      // Ends the string at its first NUL; without one, find gives npos and the data stays whole.
      if (IsStringType(type)) v.data = v.data.substr(0, v.data.find('\0'));
      return true;
    }
    return false;
  }

  static std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
  }

  // The key named by a section header, created with every key above it; null
  // when the path does not start with a root name.
  std::shared_ptr<Key> KeyForSection(const std::string& path) {
    // Empty parts are kept here, unlike in SplitPath, and refused below: a doubled backslash in a
    // header marks a damaged line.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      size_t pos = path.find('\\', start);
      parts.push_back(
          path.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
      if (pos == std::string::npos) break;
      start = pos + 1;
    }
    std::shared_ptr<Key> key;
    for (int i = 0; i < kRoots; ++i)
      if (EqualNoCase(parts[0], kRootNames[i])) key = m_roots[i];
    if (!key) return nullptr;
    // Deeper than a key path may go, or a name longer than a key's: a
    // damaged line, not a key to create (nor to recurse through on saving)
    if (parts.size() > kMaxKeyDepth + 1) return nullptr;
    for (size_t i = 1; i < parts.size(); ++i) {
      if (parts[i].empty() || parts[i].size() > kMaxKeyNameLength) return nullptr;
      // The lookup ignores case, so a key named again with other capitals is the same key and
      // keeps the spelling read first.
      auto& slot = key->subkeys[parts[i]];
      if (!slot) {
        slot = std::make_shared<Key>();
        slot->name = parts[i];
        slot->parent = key.get();
      }
      key = slot;
    }
    return key;
  }

  void Load() {
    std::string text;
    int err = 0;
    if (!lxwin::ReadBoundedFile(m_path, text, lxwin::kSettingsFileLimit, &err)) {
      // A missing file is a normal first start. After any other error there may be a file that
      // merely could not be read, so saving is switched off; the next write would replace it.
      if (err == ENOENT) return;  // no store yet
      m_writable = false;
      const std::string why = lxwin::BoundedReadProblem(err, lxwin::kSettingsFileLimit);
      m_problem = "The registry store " + m_path + " could not be read (" + why +
                  "). The program starts with default settings, and settings changed in this "
                  "session will not be saved.";
      return;
    }

    size_t bad = 0, firstBad = 0, lineNo = 0;
    std::shared_ptr<Key> current;
    // The values read so far per key, by their lower-case names: a value
    // named again replaces the first one, found without a search.
    std::unordered_map<const Key*, std::unordered_map<std::string, size_t>> read;
    bool inBadSection = false;
    auto badLine = [&] {
      if (bad++ == 0) firstBad = lineNo;
    };
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = pos;
      while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
      std::string line = Trim(text.substr(pos, end - pos));
      pos = end;
      // CR LF counts as one line end, so that lineNo, which starts at 1, matches what a text
      // editor shows.
      if (pos < text.size())
        pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
      ++lineNo;
      if (line.empty() || line[0] == ';' || line[0] == '#') continue;
      if (line[0] == '[') {
        std::shared_ptr<Key> key;
        if (line.back() == ']') key = KeyForSection(line.substr(1, line.size() - 2));
        if (!key) {
          badLine();
          // From here to the next readable header, value lines are skipped without being counted:
          // a bad header followed by five values is one bad line.
          inBadSection = true;
          current.reset();
          continue;
        }
        current = key;
        inBadSection = false;
        continue;
      }
      if (!current) {
        // Values outside any readable section are lost with their section;
        // the section's header line was already counted.
        if (!inBadSection) badLine();
        continue;
      }
      Value v;
      size_t p = 0;
      // '@' leaves the name empty, which stands for the default value. An empty quoted name is
      // refused, so the default value has one spelling in the file.
      if (line[0] == '@') {
        p = 1;
      } else if (!ParseQuoted(line, p, v.name) || v.name.empty()) {
        badLine();
        continue;
      }
      while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
      if (p >= line.size() || line[p] != '=') {
        badLine();
        continue;
      }
      std::string data = Trim(line.substr(p + 1));
      if (!ParseData(data, v)) {
        badLine();
        continue;
      }
      std::string lower = v.name;
      for (char& c : lower) c = Lower(c);
      // Indices are kept per key and not per section, so a key whose header appears twice still
      // ends up with one value per name.
      auto& names = read[current.get()];
      // The current size is the index a new value will get. "A" followed by "a" leaves a single
      // value in the place of the first, with the later spelling and data.
      const auto [at, added] = names.emplace(std::move(lower), current->values.size());
      if (added)
        current->values.push_back(std::move(v));
      else
        current->values[at->second] = std::move(v);
    }
    if (bad == 0) return;

    // Keep the damaged file before anything can be written over it.
    const std::string copy = m_path + ".bad";
    std::string why;
    // Copies the text as it was read, replacing a copy left by an earlier run.
    const bool kept = lxwin::WriteFileAtomic(copy, text, &why);
    m_problem = "The registry store " + m_path + " is damaged: " + std::to_string(bad) +
                (bad == 1 ? " line" : " lines") + " could not be read (the first is line " +
                std::to_string(firstBad) + ") and the rest was read.";
    if (kept) {
      m_problem += " A copy of the damaged file was kept as " + copy + ".";
    } else {
      // Without a copy, the damaged file is the only place that still has the unread lines, so it
      // must not be overwritten.
      m_writable = false;
      m_problem += " No copy of it could be made (" + why +
                   "), so settings changed in this session will not be saved.";
    }
  }

  bool m_loaded = false;
  // Turns false when Load meets a file it cannot read, or damage it cannot copy, and stays so
  // until Reset.
  bool m_writable = true;
  // Counts the open batches of all threads together, so a batch in one thread also delays the
  // writes of the others.
  int m_batches = 0;
  bool m_dirty = false;
  std::string m_path;
  // Stays empty after a complete load and when there is no store yet; otherwise a text fit to show
  // to the user.
  std::string m_problem;
  std::shared_ptr<Key> m_roots[kRoots];
  std::unordered_map<HKEY, std::weak_ptr<Key>> m_handles;
  // Reset leaves this alone, so a handle from before a reset cannot match one given out later.
  ULONG_PTR m_nextHandle = 0x1000;
};

Registry& TheRegistry() {
  // Built once, at the first call, which the language makes thread-safe. The file is not read
  // until EnsureLoaded runs.
  static Registry registry;
  return registry;
}

// Drops empty parts: "\A\\B\" gives A and B. A null or empty path gives no parts, which Walk takes
// to mean the base key itself.
std::vector<std::string> SplitPath(LPCSTR subKey) {
  std::vector<std::string> parts;
  if (!subKey) return parts;
  std::string s = subKey;
  size_t start = 0;
  for (;;) {
    size_t pos = s.find('\\', start);
    std::string part = s.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
    if (!part.empty()) parts.push_back(part);
    if (pos == std::string::npos) break;
    start = pos + 1;
  }
  return parts;
}

// Section headers are written without escapes, so a line feed in a name would split its header in
// two. The length limit is the one KeyForSection applies, so that a key made here can be read
// back.
bool ValidKeyName(const std::string& name) {
  if (name.size() > kMaxKeyNameLength) return false;
  for (unsigned char c : name)
    if (c < 0x20) return false;
  return true;
}

// The existing key below base, or null.
std::shared_ptr<Key> Walk(std::shared_ptr<Key> base, const std::vector<std::string>& parts) {
  for (const std::string& p : parts) {
    auto it = base->subkeys.find(p);
    if (it == base->subkeys.end()) return nullptr;
    base = it->second;
  }
  return base;
}

// The caller must hold a shared_ptr to the key: the erase drops the map's reference while the
// key's own name is still the search argument.
void Detach(Key& key) {
  Key* parent = key.parent;
  if (parent) parent->subkeys.erase(key.name);
}

// On entry *size is the room with the NUL, on success the length without it: "Path" needs 5 and
// gives back 4. When the room is short, neither the buffer nor *size is changed.
LONG CopyName(const std::string& name, LPSTR buffer, LPDWORD size) {
  if (!size) return ERROR_INVALID_PARAMETER;
  if (!buffer || *size < name.size() + 1) {
    return ERROR_MORE_DATA;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return ERROR_SUCCESS;
}

// The data part of a query: size rules of the system.
LONG CopyData(const Value& v, LPDWORD type, LPBYTE data, LPDWORD size) {
  // The type is set even when the data does not fit. Unlike in CopyName, sizes count a string's
  // NUL on the way in and out: "abc" needs 4 and reports 4.
  if (type) *type = v.type;
  const std::string bytes = Bytes(v);
  // With neither a size nor a buffer the call only asks whether the value exists and what type it
  // has.
  if (!size) return data ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  if (!data) {
    *size = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
  }
  if (*size < bytes.size()) {
    *size = static_cast<DWORD>(bytes.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  *size = static_cast<DWORD>(bytes.size());
  return ERROR_SUCCESS;
}

// Runs f(registry, key) for the key of a handle, under the registry's lock.
template <class F>
LONG WithKey(HKEY hkey, F f) {
  // The lock is held for all of f, so pointers f gets into the tree stay valid unless f itself
  // changes it; f must not call a function that takes the lock again. The local shared_ptr keeps
  // the key alive even when f detaches it.
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.lock);
  LONG error = ERROR_SUCCESS;
  std::shared_ptr<Key> key = r.Resolve(hkey, error);
  if (!key) return error;
  return f(r, key);
}

// Keys have no class names and no write times.
void ClearClassAndTime(LPSTR keyClass, LPDWORD classSize, PFILETIME lastWrite) {
  if (keyClass && classSize && *classSize > 0) keyClass[0] = '\0';
  if (classSize) *classSize = 0;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
}

}  // namespace

// The access mask is ignored. A null or empty subKey gives one more handle to the same key, and
// *result stays null on failure.
LONG RegOpenKeyExA(HKEY hkey, LPCSTR subKey, DWORD, REGSAM, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  return WithKey(hkey, [&](Registry& r, std::shared_ptr<Key>& base) -> LONG {
    std::shared_ptr<Key> key = Walk(base, SplitPath(subKey));
    if (!key) return ERROR_FILE_NOT_FOUND;
    *result = r.NewHandle(key);
    return ERROR_SUCCESS;
  });
}

LONG RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

LONG RegCreateKeyExA(HKEY hkey, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, PHKEY result,
                     LPDWORD disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  const std::vector<std::string> parts = SplitPath(subKey);
  // Names are checked before the lock is taken, and the depth before the loop below, so a refused
  // path creates none of its keys.
  for (const std::string& p : parts)
    if (!ValidKeyName(p)) return ERROR_INVALID_PARAMETER;
  return WithKey(hkey, [&](Registry& r, std::shared_ptr<Key>& key) -> LONG {
    // Adds the steps from the base key up to its root: a base at depth 510 and three parts make
    // 513, over the limit of 512.
    size_t depth = parts.size();
    for (const Key* k = key.get(); k->parent; k = k->parent) ++depth;
    if (depth > kMaxKeyDepth) return ERROR_INVALID_PARAMETER;
    bool created = false;
    for (const std::string& p : parts) {
      auto& slot = key->subkeys[p];
      if (!slot) {
        slot = std::make_shared<Key>();
        slot->name = p;
        slot->parent = key.get();
        created = true;
      }
      key = slot;
    }
    // One new part is enough to report a new key, since the parts below a new one are new as well.
    if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    // A store that cannot be written does not stop the key from being used in
    // this run; writing a value into it reports the failure.
    if (created) r.Save();
    *result = r.NewHandle(key);
    return ERROR_SUCCESS;
  });
}

LONG RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result) {
  return RegCreateKeyExA(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                         result, nullptr);
}

LONG RegCloseKey(HKEY key) {
  // Does not go through WithKey, because Resolve refuses the handle of a deleted key, and such a
  // handle must still be closable.
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.lock);
  return r.CloseHandle(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegFlushKey(HKEY hkey) {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.lock);
  LONG error = ERROR_SUCCESS;
  // Only the handle is checked: a deleted key gives ERROR_KEY_DELETED, an unknown handle
  // ERROR_INVALID_HANDLE.
  return r.Resolve(hkey, error) ? ERROR_SUCCESS : error;  // every change is written at once
}

LONG RegQueryValueExA(HKEY hkey, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD size) {
  return WithKey(hkey, [&](Registry& r, std::shared_ptr<Key>& key) -> LONG {
    // A null name means the default value, which is stored under the empty name.
    const Value* v = key->FindValue(valueName ? valueName : "");
    if (!v) return ERROR_FILE_NOT_FOUND;
    return CopyData(*v, type, data, size);
  });
}

LONG RegSetValueExA(HKEY hkey, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size != 0) return ERROR_INVALID_PARAMETER;
  return WithKey(hkey, [&](Registry& r, std::shared_ptr<Key>& key) -> LONG {
    Value v;
    v.name = valueName ? valueName : "";
    v.type = type;
    v.data.assign(reinterpret_cast<const char*>(data), size);
    // Cuts a string at its first NUL, so the caller may count the NUL or not: "ab" with size 2 or
    // 3 is stored alike.
    if (IsStringType(type)) v.data = v.data.substr(0, v.data.find('\0'));
    if (Value* old = key->FindValue(v.name)) {
      // the same value again (as every start-up's registration sets it)
      // changes nothing in the store: no need to write it all again
      if (old->type == v.type && old->data == v.data) return ERROR_SUCCESS;
      v.name = old->name;  // keeps the case it was created with
      *old = std::move(v);
    } else {
      key->values.push_back(std::move(v));
    }
    // When the write fails the new value stays in memory for this run, and the caller gets
    // ERROR_CANTWRITE.
    return r.Save();
  });
}

LONG RegQueryValueA(HKEY hkey, LPCSTR subKey, LPSTR value, LONG* size) {
  return WithKey(hkey, [&](Registry& r, std::shared_ptr<Key>& base) -> LONG {
    std::shared_ptr<Key> key = Walk(base, SplitPath(subKey));
    if (!key) return ERROR_FILE_NOT_FOUND;
    const Value* v = key->FindValue("");
    // A key without a default value reads as the empty string.
    const std::string text = v && IsStringType(v->type) ? v->data : std::string();
    if (!size) return value ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    // The NUL counts both in the room and in the result: "abc" needs 4, and *size is 4 after
    // success and after ERROR_MORE_DATA alike.
    const LONG needed = static_cast<LONG>(text.size() + 1);
    if (!value) {
      *size = needed;
      return ERROR_SUCCESS;
    }
    if (*size < needed) {
      *size = needed;
      return ERROR_MORE_DATA;
    }
    std::memcpy(value, text.c_str(), text.size() + 1);
    *size = needed;
    return ERROR_SUCCESS;
  });
}

LONG RegSetValueA(HKEY hkey, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY key = nullptr;
  // The size argument is ignored; the length comes from strlen below. Each of the three calls
  // takes the lock on its own, so another thread may delete the key in between, and the set then
  // returns ERROR_KEY_DELETED.
  LONG rc = RegCreateKeyA(hkey, subKey, &key);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data),
                      static_cast<DWORD>(std::strlen(data) + 1));
  RegCloseKey(key);
  return rc;
}

LONG RegDeleteValueA(HKEY hkey, LPCSTR valueName) {
  return WithKey(hkey, [&](Registry& r, std::shared_ptr<Key>& key) -> LONG {
    const std::string name = valueName ? valueName : "";
    for (auto it = key->values.begin(); it != key->values.end(); ++it)
      if (EqualNoCase(it->name, name)) {
        // Later values move down by one index, so a caller that deletes while enumerating has to
        // ask for the same index again.
        key->values.erase(it);
        return r.Save();
      }
    return ERROR_FILE_NOT_FOUND;
  });
}

namespace {

// KeyOnly refuses a key that has subkeys; the other two take the whole branch. They differ when
// the path is empty: Tree empties the key but keeps it, ShellTree removes the key too.
enum class DeleteMode { KeyOnly, Tree, ShellTree };

LONG DeleteKey(HKEY hkey, LPCSTR subKey, DeleteMode mode) {
  if (!subKey && mode == DeleteMode::KeyOnly) return ERROR_INVALID_PARAMETER;
  return WithKey(hkey, [&](Registry& r, std::shared_ptr<Key>& base) -> LONG {
    const std::vector<std::string> parts = SplitPath(subKey);
    if (parts.empty() && mode == DeleteMode::Tree) {
      // The key itself stays; its values and subkeys go.
      base->values.clear();
      base->subkeys.clear();
      return r.Save();
    }
    std::shared_ptr<Key> key = Walk(base, parts);
    if (!key) return ERROR_FILE_NOT_FOUND;
    // An empty path on a root handle leads here. The roots must stay, since the lookup of handles
    // and the saving both count on them.
    if (Registry::IsRoot(key.get())) return ERROR_ACCESS_DENIED;
    if (mode == DeleteMode::KeyOnly && !key->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // The branch is freed when the last shared_ptr to it goes at the end of the call. Handles
    // still open on its keys then report ERROR_KEY_DELETED.
    Detach(*key);
    return r.Save();
  });
}

}  // namespace

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey, DeleteMode::KeyOnly); }

LONG RegDeleteTreeA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey, DeleteMode::Tree); }

LONG SHDeleteKeyA(HKEY key, LPCSTR subKey) {
  // A null path acts as an empty one, so the key of the handle itself is deleted with its branch.
  return DeleteKey(key, subKey ? subKey : "", DeleteMode::ShellTree);
}

LONG RegEnumKeyExA(HKEY hkey, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPSTR keyClass,
                   LPDWORD classSize, PFILETIME lastWrite) {
  return WithKey(hkey, [&](Registry& r, std::shared_ptr<Key>& key) -> LONG {
    if (index >= key->subkeys.size()) return ERROR_NO_MORE_ITEMS;
    auto it = key->subkeys.begin();
    // The map has no access by index, so each call walks from the start in name order. Creating or
    // deleting a subkey between calls shifts the indices after it.
    std::advance(it, index);
    ClearClassAndTime(keyClass, classSize, lastWrite);
    return CopyName(it->second->name, name, nameSize);
  });
}

LONG RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
  // The length goes into the local copy of nameSize, so the caller learns it only from the NUL in
  // the buffer.
  return RegEnumKeyExA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

LONG RegEnumValueA(HKEY hkey, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize) {
  return WithKey(hkey, [&](Registry& r, std::shared_ptr<Key>& key) -> LONG {
    if (index >= key->values.size()) return ERROR_NO_MORE_ITEMS;
    const Value& v = key->values[index];
    // The name is copied first. If the data then does not fit, *nameSize already holds the length
    // without the NUL, so a caller has to set both sizes again before it retries.
    LONG rc = CopyName(v.name, name, nameSize);
    if (rc != ERROR_SUCCESS) return rc;
    return CopyData(v, type, data, dataSize);
  });
}

LONG RegQueryInfoKeyA(HKEY hkey, LPSTR keyClass, LPDWORD classSize, LPDWORD, LPDWORD subKeys,
                      LPDWORD maxSubKeyLen, LPDWORD maxClassLen, LPDWORD values,
                      LPDWORD maxValueNameLen, LPDWORD maxValueLen, LPDWORD securityDescriptor,
                      PFILETIME lastWrite) {
  return WithKey(hkey, [&](Registry& r, std::shared_ptr<Key>& key) -> LONG {
    ClearClassAndTime(keyClass, classSize, lastWrite);
    if (maxClassLen) *maxClassLen = 0;
    if (securityDescriptor) *securityDescriptor = 0;
    // Lengths of names leave the NUL out while data sizes include it for strings: a value "Path"
    // holding the string "abc" counts 4 for its name and 4 for its data.
    DWORD maxSub = 0, maxName = 0, maxData = 0;
    for (const auto& [n, sub] : key->subkeys)
      if (sub->name.size() > maxSub) maxSub = static_cast<DWORD>(sub->name.size());
    for (const Value& v : key->values) {
      if (v.name.size() > maxName) maxName = static_cast<DWORD>(v.name.size());
      if (Bytes(v).size() > maxData) maxData = static_cast<DWORD>(Bytes(v).size());
    }
    if (subKeys) *subKeys = static_cast<DWORD>(key->subkeys.size());
    if (maxSubKeyLen) *maxSubKeyLen = maxSub;
    if (values) *values = static_cast<DWORD>(key->values.size());
    if (maxValueNameLen) *maxValueNameLen = maxName;
    if (maxValueLen) *maxValueLen = maxData;
    return ERROR_SUCCESS;
  });
}

namespace lxwin {

std::string RegistryStorePath() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.lock);
  // The path is worked out on loading, so this comes before reading it. The result is a copy and
  // stays valid once the lock is released.
  r.EnsureLoaded();
  return r.Path();
}

std::string RegistryLoadProblem() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.lock);
  // Loads the store if needed, so that a problem can be shown before anything else has used the
  // registry.
  r.EnsureLoaded();
  return r.Problem();
}

void RegistryReset() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.lock);
  r.Reset();
}

// Changes inside a batch are seen by readers at once; only the writing of the file waits.
RegistryBatch::RegistryBatch() {
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.lock);
  r.BeginBatch();
}

// Ends a batch that was not committed, but the result is lost here; a caller that must know
// whether the write worked calls Commit itself.
RegistryBatch::~RegistryBatch() { Commit(); }

LONG RegistryBatch::Commit() {
  // Ends the batch once only. Without this, the destructor running after an explicit Commit would
  // lower the count again and could end another open batch early.
  if (m_done) return m_result;
  m_done = true;
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.lock);
  m_result = r.EndBatch();
  return m_result;
}

}  // namespace lxwin
