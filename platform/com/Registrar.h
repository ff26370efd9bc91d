// The registrar: runs registration scripts into the registry store.
//
// A script names a root (HKCR, HKCU, HKLM or their long names) and a block
// of keys in braces; each key is a name (bare, or in single quotes), an
// optional default value "= s 'text'" (s a text, d a number), an optional
// block of subkeys, and the marks NoRemove (never removed) or ForceRemove
// (replaced whole on registration, removed whole on removal); "val <name> =
// s 'text'" sets a named value. %NAME% in names and texts is replaced from
// the substitution table. A script is read whole before anything is
// written: a script that does not read writes nothing, and a registration
// that fails part-way takes back what it wrote.
#pragma once

#include <map>
#include <string>

#include "com/comtypes.h"

namespace com {

using Substitutions = std::map<std::string, std::string>;

// Registers (register true) or removes what the script names. False with a
// message when the script does not read or the store refused a change.
bool RunRegistrationScript(const std::string& script, const Substitutions& subs, bool registering,
                           std::string* error);

// The type library's keys: TypeLib\{LIBID}\<major.minor> with its help
// string, the module path under 0\linux, FLAGS and HELPDIR, and an
// Interface\{IID} key (name, TypeLib) for each interface given.
struct TypeLibraryRegistration {
  GUID libid;
  std::string version; // "1.0"
  std::string help;
  std::string modulePath;
  std::string helpFolder;
  std::map<std::string, GUID> interfaces; // name → IID
};
bool RegisterTypeLibrary(const TypeLibraryRegistration& lib, std::string* error);
bool UnregisterTypeLibrary(const TypeLibraryRegistration& lib, std::string* error);

} // namespace com
