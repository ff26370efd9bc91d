/*
 * Turns a registration script into a tree of keys and applies that tree to the registry, adding or
 * removing entries. Parse drives a recursive-descent Lexer whose methods share one read position
 * and one error text. RegisterKeys then walks the tree, parents before children, and notes its
 * changes in a Journal, which Rollback reads backwards when a step fails; UnregisterKeys walks the
 * same kind of tree without a journal. The type-library functions only build script text and send
 * it down this same path, so the parser's rules on quotes and percent signs hold for them too.
 */
#include "com/Registrar.h"

#include <cctype>
#include <cstdlib>
#include <memory>
#include <vector>

#include "win/registry.h"

namespace com {

namespace {

// One entry of a block. An entry with an empty name is not a key: it carries one named value of
// the enclosing key in values, and the tree walkers tell the two apart by the empty name alone.
// hasDefault separates a key without a default value from one whose default is an empty text.
// noRemove matters only on removal and forceRemove only on registration.
struct Key {
  std::string name;
  bool noRemove = false;
  bool forceRemove = false;
  bool hasDefault = false;
  char type = 's';
  std::string value;
  std::vector<std::pair<std::string, std::pair<char, std::string>>> values;
  std::vector<Key> children;
};

// Holds references to the script and the substitution table, so both must outlive it. The reading
// methods return false on failure and leave the reason in error.
struct Lexer {
  const std::string& s;
  const Substitutions& subs;
  size_t i = 0;
  std::string error;
  void Space()
  {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
      ++i;
  }
  bool Fail(const std::string& why)
  {
    if (error.empty()) {
      int line = 1;
      for (size_t k = 0; k < i && k < s.size(); ++k)
        line += s[k] == '\n';
      error = "line " + std::to_string(line) + ": " + why;
    }
    return false;
  }
  bool Eat(char c)
  {
    Space();
    if (i < s.size() && s[i] == c) {
      ++i;
      return true;
    }
    return false;
  }
  bool Peek(char c)
  {
    Space();
    return i < s.size() && s[i] == c;
  }
  bool Substitute(const std::string& raw, std::string* out)
  {
    out->clear();
    // Percent signs work in pairs: with HELP mapped to abc, "x%HELP%y" gives "xabcy", and an empty
    // pair gives a single percent sign, so "5%%" becomes "5%". Inserted text is not scanned again,
    // so percent signs inside it stay as they are.
    for (size_t k = 0; k < raw.size(); ++k) {
      if (raw[k] != '%') {
        out->push_back(raw[k]);
        continue;
      }
      size_t e = raw.find('%', k + 1);
      if (e == std::string::npos)
        return Fail("an unclosed %");
      std::string name = raw.substr(k + 1, e - k - 1);
      if (name.empty()) {
        out->push_back('%');
      } else {
        auto it = subs.find(name);
        if (it == subs.end())
          return Fail("unknown substitution %" + name + "%");
        *out += it->second;
      }
      // Moves to the closing percent sign; the loop's increment then steps past it.
      k = e;
    }
    return true;
  }
  // A bare word or a quoted text, substituted
  bool Token(std::string* out, bool* quoted = nullptr)
  {
    Space();
    if (i >= s.size())
      return Fail("unexpected end of the script");
    std::string raw;
    // The first character picks the form. A brace directly followed by a non-space starts a braced
    // name, so {abc} is one token, while a brace followed by white space is no token at all and
    // has to be taken by Block.
    if (s[i] == '\'') {
      ++i;
      while (i < s.size() && s[i] != '\'') {
        // Stopping at the line end makes a forgotten closing quote show up on its own line instead
        // of swallowing the script after it.
        if (s[i] == '\n')
          return Fail("a text runs past its line");
        raw.push_back(s[i++]);
      }
      if (i >= s.size())
        return Fail("an unclosed text");
      ++i;
      if (quoted)
        *quoted = true;
    } else if (s[i] == '{' && i + 1 < s.size() && !std::isspace(static_cast<unsigned char>(s[i + 1]))) {
      // a braced name such as a class id
      while (i < s.size() && s[i] != '}' && !std::isspace(static_cast<unsigned char>(s[i])))
        raw.push_back(s[i++]);
      if (i >= s.size() || s[i] != '}')
        return Fail("an unclosed braced name");
      raw.push_back(s[i++]);
      if (quoted)
        *quoted = false;
    } else {
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '{' && s[i] != '}' &&
             s[i] != '=' && s[i] != '\'')
        raw.push_back(s[i++]);
      if (raw.empty())
        return Fail(std::string("unexpected '") + s[i] + "'");
      if (quoted)
        *quoted = false;
    }
    // Substitution comes after the token has been cut out, so quotes, braces or spaces in a
    // replacement cannot end the token or open a block.
    return Substitute(raw, out);
  }
  bool Value(char* type, std::string* value)
  {
    std::string t;
    if (!Token(&t))
      return false;
    if (t != "s" && t != "d")
      return Fail("unknown value type '" + t + "'");
    *type = t[0];
    if (!Token(value))
      return false;
    if (*type == 'd') {
      char* end = nullptr;
      // Base 0 lets the prefix choose the base: 16, 0x10 and 020 all give sixteen. The whole text
      // must be used up, and the test for an empty text is needed because strtoul stops at the
      // terminator there as well.
      std::strtoul(value->c_str(), &end, 0);
      if (value->empty() || *end)
        return Fail("a number value that is not a number");
    }
    return true;
  }
  // Reads one braced list and calls itself for subkeys. Entries are appended in script order, the
  // order in which they are later applied.
  bool Block(std::vector<Key>* keys)
  {
    if (!Eat('{'))
      return Fail("'{' expected");
    while (!Eat('}')) {
      Space();
      if (i >= s.size())
        return Fail("'}' missing");
      Key k;
      bool quoted = false;
      std::string word;
      if (!Token(&word, &quoted))
        return false;
      // Only a bare val starts a named value; in quotes, 'val' is an ordinary key name. The same
      // holds for the marks below.
      if (!quoted && word == "val") {
        std::string name;
        if (!Token(&name) || !Eat('='))
          return Fail("'val <name> = <type> <value>' expected");
        char type;
        std::string v;
        if (!Value(&type, &v))
          return false;
        // a value belongs to the key whose block holds it: kept on a nameless entry
        Key marker;
        marker.name = "";
        marker.values.push_back({name, {type, v}});
        keys->push_back(std::move(marker));
        continue;
      }
      // Marks may be stacked before a name, and each one reads the next word in its place. Delete
      // is handled just like ForceRemove.
      while (!quoted && (word == "NoRemove" || word == "ForceRemove" || word == "Delete")) {
        if (word == "NoRemove")
          k.noRemove = true;
        else
          k.forceRemove = true;
        if (!Token(&word, &quoted))
          return false;
      }
      k.name = word;
      // An empty name would be mistaken for a value entry, and a backslash would make one entry
      // span several levels of the path. The test runs after substitution, so replaced text is
      // held to it too.
      if (k.name.empty() || k.name.find('\\') != std::string::npos)
        return Fail("a bad key name");
      if (Eat('=')) {
        if (!Value(&k.type, &k.value))
          return false;
        k.hasDefault = true;
      }
      // Peek leaves the brace in place because Block expects to consume it itself.
      if (Peek('{') && !Block(&k.children))
        return false;
      keys->push_back(std::move(k));
    }
    return true;
  }
};

struct Root {
  HKEY hkey;
  std::vector<Key> keys;
};

bool Parse(const std::string& script, const Substitutions& subs, std::vector<Root>* roots, std::string* error)
{
  Lexer lx{script, subs, 0, {}};
  for (;;) {
    lx.Space();
    // Only running out of text between roots is a clean end; the other ways out of the loop leave
    // a message in lx.error, which is what decides the result below.
    if (lx.i >= script.size())
      break;
    std::string name;
    if (!lx.Token(&name))
      break;
    HKEY h = nullptr;
    if (name == "HKCR" || name == "HKEY_CLASSES_ROOT")
      h = HKEY_CLASSES_ROOT;
    else if (name == "HKCU" || name == "HKEY_CURRENT_USER")
      h = HKEY_CURRENT_USER;
    else if (name == "HKLM" || name == "HKEY_LOCAL_MACHINE")
      h = HKEY_LOCAL_MACHINE;
    else {
      lx.Fail("unknown root '" + name + "'");
      break;
    }
    Root r{h, {}};
    if (!lx.Block(&r.keys))
      break;
    roots->push_back(std::move(r));
  }
  if (!lx.error.empty()) {
    if (error)
      *error = lx.error;
    return false;
  }
  if (roots->empty()) {
    if (error)
      *error = "an empty script";
    return false;
  }
  return true;
}

// What a registration changed, to take it back
struct Journal {
  std::vector<std::pair<HKEY, std::string>> createdKeys; // newest last
  struct OldValue {
    HKEY root;
    std::string key, name;
    // False when the value was absent before, in which case undoing means deleting it rather than
    // writing data back.
    bool existed;
    DWORD type;
    std::vector<BYTE> data;
  };
  std::vector<OldValue> values;
  std::string failed; // the key the store refused
};

// Any failure to open counts as absent, not just a missing key.
bool KeyExists(HKEY root, const std::string& path)
{
  HKEY k;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return false;
  RegCloseKey(k);
  return true;
}

// An empty name stands for the key's default value and is passed to the registry as a null name.
// The old state is journaled before the write, so an undo covers this value even if the write
// itself fails.
bool SetValue(HKEY root, const std::string& path, const std::string& name, char type, const std::string& value,
              Journal& j)
{
  HKEY k;
  if (RegCreateKeyA(root, path.c_str(), &k) != ERROR_SUCCESS) {
    j.failed = path;
    return false;
  }
  Journal::OldValue old{root, path, name, false, 0, {}};
  // The first query, without a buffer, only yields the type and size; the second fetches the data
  // into a buffer of that size.
  DWORD size = 0, t = 0;
  if (RegQueryValueExA(k, name.empty() ? nullptr : name.c_str(), nullptr, &t, nullptr, &size) == ERROR_SUCCESS) {
    old.existed = true;
    old.type = t;
    old.data.resize(size);
    RegQueryValueExA(k, name.empty() ? nullptr : name.c_str(), nullptr, &t, old.data.data(), &size);
  }
  j.values.push_back(std::move(old));
  LONG r;
  if (type == 'd') {
    DWORD d = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 0));
    r = RegSetValueExA(k, name.empty() ? nullptr : name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&d),
                       sizeof d);
  } else {
    // The stored size includes the terminating zero, so "abc" is written as 4 bytes.
    r = RegSetValueExA(k, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
  }
  RegCloseKey(k);
  if (r != ERROR_SUCCESS)
    j.failed = path + (name.empty() ? std::string() : " value " + name);
  return r == ERROR_SUCCESS;
}

bool RegisterKeys(HKEY root, const std::string& parent, const std::vector<Key>& keys, Journal& j)
{
  for (const Key& k : keys) {
    if (k.name.empty()) { // values of the parent
      for (const auto& v : k.values)
        if (!SetValue(root, parent, v.first, v.second.first, v.second.second, j))
          return false;
      continue;
    }
    std::string path = parent.empty() ? k.name : parent + "\\" + k.name;
    if (k.forceRemove && KeyExists(root, path)) {
      // replaced whole: what was there cannot be taken back, so it is only
      // removed once the rest of the script has been checked (it was parsed)
      RegDeleteTreeA(root, path.c_str());
    }
    // Asked afresh after a possible forced removal, so a replaced key is created again and
    // journaled as new. Keys that were already there stay out of createdKeys, and Rollback
    // therefore does not delete them.
    if (!KeyExists(root, path)) {
      HKEY h;
      if (RegCreateKeyA(root, path.c_str(), &h) != ERROR_SUCCESS) {
        j.failed = path;
        return false;
      }
      RegCloseKey(h);
      j.createdKeys.emplace_back(root, path);
    }
    if (k.hasDefault && !SetValue(root, path, "", k.type, k.value, j))
      return false;
    if (!RegisterKeys(root, path, k.children, j))
      return false;
  }
  return true;
}

void Rollback(Journal& j)
{
  // Newest first matters when a script sets one value twice: if 1 became 2 and then 3, the journal
  // holds 1 and 2, and undoing writes 2 and finally 1. Values go before keys, so the created keys
  // are still there to be opened.
  for (auto it = j.values.rbegin(); it != j.values.rend(); ++it) {
    HKEY k;
    if (RegOpenKeyExA(it->root, it->key.c_str(), 0, KEY_WRITE, &k) != ERROR_SUCCESS)
      continue;
    const char* n = it->name.empty() ? nullptr : it->name.c_str();
    if (it->existed)
      RegSetValueExA(k, n, 0, it->type, it->data.data(), static_cast<DWORD>(it->data.size()));
    else
      RegDeleteValueA(k, n);
    RegCloseKey(k);
  }
  for (auto it = j.createdKeys.rbegin(); it != j.createdKeys.rend(); ++it)
    RegDeleteTreeA(it->first, it->second.c_str());
}

void UnregisterKeys(HKEY root, const std::string& parent, const std::vector<Key>& keys)
{
  for (const Key& k : keys) {
    if (k.name.empty()) {
      HKEY h;
      if (RegOpenKeyExA(root, parent.c_str(), 0, KEY_WRITE, &h) == ERROR_SUCCESS) {
        for (const auto& v : k.values)
          RegDeleteValueA(h, v.first.c_str());
        RegCloseKey(h);
      }
      continue;
    }
    std::string path = parent.empty() ? k.name : parent + "\\" + k.name;
    // A NoRemove key stays along with its default value, but its block is still walked, so
    // unmarked subkeys and named values in it are removed. A key without the mark goes with its
    // whole tree, including subkeys the script does not mention.
    if (k.noRemove) {
      UnregisterKeys(root, path, k.children);
      continue;
    }
    RegDeleteTreeA(root, path.c_str());
  }
}

} // namespace

bool RunRegistrationScript(const std::string& script, const Substitutions& subs, bool registering,
                           std::string* error)
{
  std::vector<Root> roots;
  if (!Parse(script, subs, &roots, error))
    return false;
  if (!registering) {
    for (const Root& r : roots)
      UnregisterKeys(r.hkey, "", r.keys);
    return true;
  }
  // one write of the store for the whole script
  lxwin::RegistryBatch batch;
  Journal j;
  for (const Root& r : roots) {
    if (!RegisterKeys(r.hkey, "", r.keys, j)) {
      // The undo comes before the commit so that the batch ends with the restored contents. The
      // message names the refused key whatever this commit returns.
      Rollback(j);
      batch.Commit();
      if (error)
        *error = "the registry store refused a change of " + j.failed;
      return false;
    }
  }
  if (batch.Commit() != ERROR_SUCCESS) {
    Rollback(j);
    if (error)
      *error = "the registry store could not be written";
    return false;
  }
  return true;
}

bool RegisterTypeLibrary(const TypeLibraryRegistration& lib, std::string* error)
{
  // TypeLib and Interface are marked NoRemove because other libraries keep their entries under
  // them. Ids are quoted so that their braces are not read as blocks. The help text and the paths
  // go in through substitution, so a quote or percent sign in them is not taken as script syntax.
  std::string script = "HKCR\n{\n NoRemove TypeLib\n {\n  '" + GuidToString(lib.libid) + "'\n  {\n   '" +
                       lib.version + "' = s '%HELP%'\n   {\n    '0'\n    {\n     'linux' = s '%MODULE%'\n    }\n"
                       "    FLAGS = s '0'\n    HELPDIR = s '%HELPDIR%'\n   }\n  }\n }\n NoRemove Interface\n {\n";
  for (const auto& i : lib.interfaces)
    script += "  '" + GuidToString(i.second) + "' = s '" + i.first + "'\n  {\n   TypeLib = s '" +
              GuidToString(lib.libid) + "'\n  }\n";
  script += " }\n}\n";
  return RunRegistrationScript(script, {{"HELP", lib.help}, {"MODULE", lib.modulePath}, {"HELPDIR", lib.helpFolder}},
                               true, error);
}

bool UnregisterTypeLibrary(const TypeLibraryRegistration& lib, std::string* error)
{
  // The library id has no mark and no block, so its whole tree is deleted, whatever version keys
  // lie below it. Only the ids of lib are used, and the text holds no percent signs, so an empty
  // substitution table is enough.
  std::string script = "HKCR\n{\n NoRemove TypeLib\n {\n  '" + GuidToString(lib.libid) + "'\n }\n NoRemove Interface\n {\n";
  for (const auto& i : lib.interfaces)
    script += "  '" + GuidToString(i.second) + "'\n";
  script += " }\n}\n";
  return RunRegistrationScript(script, {}, false, error);
}

} // namespace com
