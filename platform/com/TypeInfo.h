// Type-library records and their text form: a library, its enumerations,
// its dual interfaces (each member with its DISPID, kind, parameters,
// defaults and result type) and its coclasses. The generic Invoke
// (Dispatch.h) takes names, argument types and defaults from them.
//
// The text form, one declaration a line ('#' starts a comment):
//   library <Name> {LIBID} <major>.<minor> <lcid> "help string"
//   enum <Name>
//     <enumerator> = <value>
//   end
//   interface <Name> {IID} [: <Base>] ["help string"]
//     <kind> <dispid> <Member>[(<param>, ...)] [: <result type>] [restricted] [hidden]
//   end
//   coclass <Name> {CLSID} <default interface> [<interface> ...]
// <kind> is method, propget, propput or propputref; a <param> is
// "[attr,...] <type> <name> [= <default>]" with the attributes optional, in,
// out; <type> is long, short, double, float, BSTR, VARIANT_BOOL, VARIANT,
// DATE, IDispatch*, IUnknown*, an enumeration (a long), an interface of
// the library followed by '*' (an object), SAFEARRAY(<type>); a '*' after
// a type that is not an object makes the parameter by reference.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/Variant.h"
#include "com/comtypes.h"

enum INVOKEKIND : WORD {
  INVOKE_FUNC = 1,
  INVOKE_PROPERTYGET = 2,
  INVOKE_PROPERTYPUT = 4,
  INVOKE_PROPERTYPUTREF = 8,
};

struct ParamInfo {
  std::string name;
  VARTYPE vt = VT_VARIANT; // VT_ARRAY | element for arrays, VT_DISPATCH for objects
  std::string typeName;    // the interface or enumeration named, if any
  bool byRef = false;
  bool in = true;
  bool out = false;
  bool optional = false;
  bool hasDefault = false;
  VARIANT defaultValue;
};

struct FuncInfo {
  std::string name;
  DISPID memid = 0;
  INVOKEKIND kind = INVOKE_FUNC;
  std::vector<ParamInfo> params;
  VARTYPE resultVt = VT_EMPTY; // VT_EMPTY: no result
  std::string resultTypeName;
  bool restricted = false;
  bool hidden = false;
  // Parameters that must be given (the others are optional or have defaults).
  size_t RequiredCount() const;
};

struct InterfaceInfo {
  std::string name;
  IID iid;
  std::string baseName;
  const InterfaceInfo* base = nullptr;
  std::string help;
  std::vector<FuncInfo> funcs; // own members, in order

  // A member by DISPID and kind, through the bases too.
  const FuncInfo* Find(DISPID memid, INVOKEKIND kind) const;
  // Any member by name without case (the DISPID of its first kind); through the bases.
  const FuncInfo* FindByName(const std::string& name) const;
  // This interface or one of its bases has the IID.
  bool Implements(REFIID iid) const;
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, LONG>> values;
};

struct CoclassInfo {
  std::string name;
  CLSID clsid;
  std::vector<std::string> interfaces; // the first is the default
};

class TypeLibrary {
public:
  std::string name;
  GUID libid;
  WORD majorVersion = 1, minorVersion = 0;
  LCID lcid = 0;
  std::string help;
  std::vector<std::unique_ptr<InterfaceInfo>> interfaces;
  std::vector<EnumInfo> enums;
  std::vector<CoclassInfo> coclasses;

  // Adds the declarations of text (several texts may be added one after the
  // other: each automation file adds its interfaces). False with a message
  // "line N: ..." when a line is not understood; nothing is added then.
  bool Parse(const std::string& text, std::string* error);
  const InterfaceInfo* FindInterface(const std::string& name) const;
  const InterfaceInfo* FindInterface(REFIID iid) const;
  const EnumInfo* FindEnum(const std::string& name) const;
  const CoclassInfo* FindCoclass(const std::string& name) const;
  // The value of an enumerator by name without case; false when none.
  bool FindEnumerator(const std::string& name, LONG* value) const;
};

// Case-blind comparison of ASCII names as automation compares them.
bool NamesEqual(const std::string& a, const std::string& b);
