// References to type libraries registered under HKEY_CLASSES_ROOT\TypeLib:
// the library's declarations are read from its file (a type library text,
// or the program that carries the text in its data) and its names are made
// known to the scripts compiled afterwards.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "basic/ComBridge.h"
#include "basic/Engine.h"
#include "com/Unknown.h"
#include "com/TypeInfo.h"
#include "com/comtypes.h"
#include "win/registry.h"

namespace basic {

namespace {

// A null value name asks for the key's default value. A missing key, a failed query and an empty
// value all come back as "", so callers have a single case to test.
std::string ReadKeyDefault(HKEY root, const std::string& sub)
{
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  // The buffer is zeroed and one byte is held back from the size, so the text ends in NUL even if
  // the stored data does not. A value longer than 4095 bytes fails the query and yields "".
  char buf[4096] = {};
  DWORD size = sizeof buf - 1, type = 0;
  LONG r = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS ? std::string(buf) : std::string();
}

// Names come in enumeration order, not sorted. A missing key gives an empty list just as a key
// without subkeys does; AddReference reports both as not registered.
std::vector<std::string> SubKeys(HKEY root, const std::string& sub)
{
  std::vector<std::string> out;
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, sub.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    char name[256];
    if (RegEnumKeyA(key, i, name, sizeof name) != ERROR_SUCCESS) break;
    out.emplace_back(name);
  }
  RegCloseKey(key);
  return out;
}

// "1.10" after "1.9": versions compare by their numbers.
bool VersionLess(const std::string& a, const std::string& b)
{
  // Both parts are read as hexadecimal and a part that is absent stays 0: "1.a" is (1, 10) and
  // ranks above "1.9", while "2" equals "2.0".
  unsigned am = 0, an = 0, bm = 0, bn = 0;
  std::sscanf(a.c_str(), "%x.%x", &am, &an);
  std::sscanf(b.c_str(), "%x.%x", &bm, &bn);
  return am != bm ? am < bm : an < bn;
}

// The cast matters: toupper is undefined for negative char values, which bytes above 127 can be.
std::string Upper(std::string s)
{
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// The declarations of the library from its file: the file itself when it is
// a type library text, else the text the file carries (a NUL-ended run of
// characters that begins with "library <name> {LIBID}").
bool ReadTypeLibraryText(const std::string& path, const std::string& libid, std::string& text)
{
  // Binary mode keeps the bytes as stored, since the NULs around the text mark its limits below.
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::stringstream s;
  s << f.rdbuf();
  const std::string data = s.str();
  const std::string guid = Upper(libid);
  size_t from = 0;
  for (;;) {
    size_t at = data.find("library ", from);
    if (at == std::string::npos) return false;
    // Moving past the word before any test lets each "continue" make progress, so the loop ends.
    from = at + 8;
    // The word counts only at the start of the data or right after a newline or NUL; a hit inside
    // a sentence is skipped.
    if (at > 0 && data[at - 1] != '\n' && data[at - 1] != '\0') continue;
    size_t eol = data.find('\n', at);
    if (eol == std::string::npos) eol = data.size();
    // The id must stand on the same line as the word. Both sides are in upper case, so the case of
    // the hex digits does not matter.
    if (Upper(data.substr(at, eol - at)).find(guid) == std::string::npos) continue;
    // The text starts behind the preceding NUL, or at the start of the file, so lines ahead of the
    // "library" line are kept.
    size_t begin = data.rfind('\0', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    size_t end = data.find('\0', at);
    if (end == std::string::npos) end = data.size();
    text = data.substr(begin, end - begin);
    return true;
  }
}

// Goes from id to registry key, version, file and parsed text in turn. Each failing return comes
// before the first name is added, so a refused reference leaves the engine's names as they were.
// The error pointer may be null.
bool Engine::AddReference(const std::string& typeLibraryId, std::string* error)
{
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const size_t open = typeLibraryId.find('{'), close = typeLibraryId.find('}');
  if (open == std::string::npos || close == std::string::npos || close < open)
    return fail("not a type library id: " + typeLibraryId);
  const std::string guidText = typeLibraryId.substr(open, close - open + 1);
  GUID libid;
  if (!GuidFromString(guidText, &libid)) return fail("not a type library id: " + typeLibraryId);
  const std::string keyName = "TypeLib\\" + GuidToString(libid);
  // the version: after '#' or blanks behind the id, else the highest registered
  std::string version;
  // For "{...}#2.0#0" the first '#' is skipped while the version is empty, "2.0" is gathered, and
  // the next '#' stops the scan.
  for (size_t i = close + 1; i < typeLibraryId.size(); ++i) {
    char c = typeLibraryId[i];
    if (std::isxdigit(static_cast<unsigned char>(c)) || c == '.') version += c;
    else if (!version.empty()) break;
  }
  std::vector<std::string> versions = SubKeys(HKEY_CLASSES_ROOT, keyName);
  if (versions.empty()) return fail("the type library " + guidText + " is not registered");
  // A version that was given must equal a registered subkey as text, so "2" does not find "2.0";
  // only an absent version falls back to the highest.
  if (version.empty() || std::find(versions.begin(), versions.end(), version) == versions.end()) {
    if (!version.empty()) return fail("version " + version + " of the type library " + guidText + " is not registered");
    version = versions[0];
    for (const std::string& v : versions)
      if (VersionLess(version, v)) version = v;
  }
  std::string path;
  // Subkeys that do not begin with a digit, such as FLAGS or HELPDIR, are no locales. The first
  // locale with a path wins.
  for (const std::string& lcid : SubKeys(HKEY_CLASSES_ROOT, keyName + "\\" + version)) {
    if (lcid.empty() || !std::isdigit(static_cast<unsigned char>(lcid[0]))) continue;
    path = ReadKeyDefault(HKEY_CLASSES_ROOT, keyName + "\\" + version + "\\" + lcid + "\\linux");
    if (!path.empty()) break;
  }
  // The length test keeps a lone quote from counting as both ends. Stripping comes before the
  // empty check, so a path of just two quotes is refused there.
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  if (path.empty()) return fail("the type library " + guidText + " names no file");
  std::string text;
  if (!ReadTypeLibraryText(path, GuidToString(libid), text))
    return fail("the type library " + guidText + " is not in " + path);
  TypeLibrary lib;
  std::string why;
  if (!lib.Parse(text, &why)) return fail("the type library in " + path + " does not read: " + why);
  for (const EnumInfo& e : lib.enums)
    for (const auto& [name, value] : e.values) AddConstant(name, Value::Long(value));
  for (const auto& i : lib.interfaces) AddTypeName(i->name);
  for (const CoclassInfo& c : lib.coclasses) AddTypeName(c.name);
  // The move comes last because the loops above still read from lib. MembersOf later searches the
  // stored libraries.
  libraries_.push_back(std::make_shared<TypeLibrary>(std::move(lib)));
  return true;
}

namespace {

// A given type name wins over vt. Otherwise the array bit is stripped and the element type named
// first: VT_ARRAY | VT_I4 gives "Long()".
std::string TypeOf(VARTYPE vt, const std::string& typeName)
{
  if (!typeName.empty()) return typeName;
  if (vt & VT_ARRAY) return TypeOf(VARTYPE(vt & ~VT_ARRAY), "") + "()";
  switch (vt) {
  case VT_I2: return "Integer";
  case VT_I4: return "Long";
  case VT_R4: return "Single";
  case VT_R8: return "Double";
  case VT_CY: return "Currency";
  case VT_DATE: return "Date";
  case VT_BSTR: return "String";
  case VT_DISPATCH: return "Object";
  case VT_BOOL: return "Boolean";
  case VT_UI1: return "Byte";
  case VT_UNKNOWN: return "Unknown";
  default: return "Variant";
  }
}

// A result of VT_EMPTY makes a method a Sub. A property get "Count" without parameters and with
// VT_I4 reads "Property Get Count() As Long".
std::string Declaration(const FuncInfo& f)
{
  const bool result = f.resultVt != VT_EMPTY;
  std::string line;
  switch (f.kind) {
  case INVOKE_PROPERTYGET: line = "Property Get "; break;
  case INVOKE_PROPERTYPUT: line = "Property Let "; break;
  case INVOKE_PROPERTYPUTREF: line = "Property Set "; break;
  default: line = result ? "Function " : "Sub "; break;
  }
  line += f.name + "(";
  for (size_t i = 0; i < f.params.size(); ++i) {
    const ParamInfo& p = f.params[i];
    if (i) line += ", ";
    if (p.optional || p.hasDefault) line += "Optional ";
    line += p.byRef ? "ByRef " : "ByVal ";
    line += p.name + " As " + TypeOf(p.vt, p.typeName);
  }
  line += ")";
  if (result && f.kind != INVOKE_PROPERTYPUT && f.kind != INVOKE_PROPERTYPUTREF)
    line += " As " + TypeOf(f.resultVt, f.resultTypeName);
  return line;
}

// Counts the interface itself and its bases: null gives 0, an interface without a base 1.
int Depth(const InterfaceInfo* i)
{
  int d = 0;
  for (; i; i = i->base) ++d;
  return d;
}

}  // namespace

// The object's own Members answer comes first; the loaded libraries are searched only when it
// declines.
bool Engine::MembersOf(const Value& object, std::vector<std::string>& lines) const
{
  lines.clear();
  Object* o = object.Obj();
  if (!o) return false;
  if (o->Members(lines)) return true;
  IDispatch* d = DispatchOf(object);
  if (!d) return false;
  // the most derived interface the object answers to
  const InterfaceInfo* best = nullptr;
  for (const auto& lib : libraries_)
    for (const auto& i : lib->interfaces) {
      // Testing depth first saves a query that could not win. On a tie the interface found earlier
      // stays.
      if (best && Depth(i.get()) <= Depth(best)) continue;
      void* q = nullptr;
      if (d->QueryInterface(i->iid, &q) >= 0 && q) {
        // A successful query adds a reference. Only the answer is wanted, so it is given back at
        // once; best points into the library, not the object.
        static_cast<IUnknown*>(q)->Release();
        best = i.get();
      }
    }
  if (!best) return false;
  // the bases' members first, as the interface inherits them
  std::vector<const InterfaceInfo*> chain;
  // Inserting at the front turns the walk from derived to base around.
  for (const InterfaceInfo* i = best; i; i = i->base) chain.insert(chain.begin(), i);
  for (const InterfaceInfo* i : chain)
    for (const FuncInfo& f : i->funcs)
      if (!f.restricted && !f.hidden) lines.push_back(Declaration(f));
  return true;
}

}  // namespace basic
