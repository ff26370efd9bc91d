/*
 * Turns the text form of a type library into records and searches those records by name, DISPID or
 * IID. TypeLibrary::Parse hands the text to a Parser, whose Run feeds it line by line to a fresh
 * Lexer and remembers between lines which interface or enum is open. New interfaces, enums and
 * coclasses wait in the Parser's own lists and move into the library once the last line has been
 * accepted. Names must be declared before a base, a coclass or an enumeration type refers to them,
 * either earlier in the text or by a text parsed before. Name lookups in the library ignore case,
 * while the keywords of the text form do not.
 */
#include "com/TypeInfo.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

bool NamesEqual(const std::string& a, const std::string& b)
{
  if (a.size() != b.size())
    return false;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char above 127 can have.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Counts by flags, not by position: with one plain, one optional and one defaulted parameter the
// result is 1.
size_t FuncInfo::RequiredCount() const
{
  size_t n = 0;
  for (const auto& p : params)
    if (!p.optional && !p.hasDefault)
      ++n;
  return n;
}

// Own members are searched before those of the base, so a derived member hides a base member with
// the same DISPID and kind. The kind must match exactly, which keeps the get and put of one
// property apart. The pointer refers into funcs and is valid only while that vector is unchanged.
const FuncInfo* InterfaceInfo::Find(DISPID memid, INVOKEKIND kind) const
{
  for (const InterfaceInfo* i = this; i; i = i->base)
    for (const auto& f : i->funcs)
      if (f.memid == memid && f.kind == kind)
        return &f;
  return nullptr;
}

// When a property has both a get and a put, the one declared first is returned. Use its memid with
// Find to reach a particular kind.
const FuncInfo* InterfaceInfo::FindByName(const std::string& name) const
{
  for (const InterfaceInfo* i = this; i; i = i->base)
    for (const auto& f : i->funcs)
      if (NamesEqual(f.name, name))
        return &f;
  return nullptr;
}

// Compares only the IIDs declared along the base chain, so IUnknown or IDispatch match only if the
// chain contains them.
bool InterfaceInfo::Implements(REFIID id) const
{
  for (const InterfaceInfo* i = this; i; i = i->base)
    if (i->iid == id)
      return true;
  return false;
}

// The record is held by a unique_ptr, so the returned pointer survives later growth of the list.
// The base pointers between interfaces depend on this.
const InterfaceInfo* TypeLibrary::FindInterface(const std::string& n) const
{
  for (const auto& i : interfaces)
    if (NamesEqual(i->name, n))
      return i.get();
  return nullptr;
}

const InterfaceInfo* TypeLibrary::FindInterface(REFIID id) const
{
  for (const auto& i : interfaces)
    if (i->iid == id)
      return i.get();
  return nullptr;
}

// Enums are stored by value, so a later Parse that adds enums can invalidate the returned pointer.
const EnumInfo* TypeLibrary::FindEnum(const std::string& n) const
{
  for (const auto& e : enums)
    if (NamesEqual(e.name, n))
      return &e;
  return nullptr;
}

const CoclassInfo* TypeLibrary::FindCoclass(const std::string& n) const
{
  for (const auto& c : coclasses)
    if (NamesEqual(c.name, n))
      return &c;
  return nullptr;
}

// Enumerators of all enums share one search. If two enums use the same name, the enum added first
// wins; *value is left alone when nothing matches.
bool TypeLibrary::FindEnumerator(const std::string& n, LONG* value) const
{
  for (const auto& e : enums)
    for (const auto& v : e.values)
      if (NamesEqual(v.first, n)) {
        *value = v.second;
        return true;
      }
  return false;
}

namespace {

// A cursor over one line. Each reader skips leading white space first, and i never passes
// s.size().
struct Lexer {
  std::string s;
  size_t i = 0;
  void Space()
  {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
      ++i;
  }
  bool End()
  {
    Space();
    return i >= s.size();
  }
  bool Peek(char c)
  {
    Space();
    return i < s.size() && s[i] == c;
  }
  // Moves only on a match, so callers can try one optional character after another.
  bool Eat(char c)
  {
    if (Peek(c)) {
      ++i;
      return true;
    }
    return false;
  }
  // The accepted characters let one call read a name, a GUID in braces, a version such as 1.0 or a
  // number such as -5. An empty result means the next character belongs to none of these, and the
  // cursor stays on it.
  std::string Word()
  {
    Space();
    size_t b = i;
    while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_' || s[i] == '.' ||
                            s[i] == '-' || s[i] == '{' || s[i] == '}' || s[i] == '+'))
      ++i;
    return s.substr(b, i - b);
  }
  // Reads a string in double quotes. Without an opening quote only white space is consumed, so an
  // optional string can be tried this way; *out is written only on success.
  bool Quoted(std::string* out)
  {
    Space();
    if (i >= s.size() || s[i] != '"')
      return false;
    ++i;
    std::string r;
    while (i < s.size() && s[i] != '"') {
      // A backslash is dropped and the character after it taken literally, so \" gives a quote and
      // \n gives the letter n. The bound keeps a backslash at the end of the line from stepping
      // past it.
      if (s[i] == '\\' && i + 1 < s.size())
        ++i;
      r.push_back(s[i++]);
    }
    if (i >= s.size())
      return false;
    ++i;
    *out = r;
    return true;
  }
};

bool ParseInt(const std::string& w, LONG* out)
{
  // strtoll would stop at the terminator of an empty string and pass the check below as 0.
  if (w.empty())
    return false;
  char* end = nullptr;
  // Base 0 reads the prefix: 10 is ten, 0x10 is 16 and 010 is 8. The end check then refuses
  // trailing characters, as in 12a.
  long long v = std::strtoll(w.c_str(), &end, 0);
  if (*end != '\0')
    return false;
  *out = static_cast<LONG>(v);
  return true;
}

} // namespace

namespace {

// Holds what one text adds until Run has accepted all of it. Lookups therefore consult both the
// library and these lists.
struct Parser {
  explicit Parser(TypeLibrary& l) : lib(l) {}
  TypeLibrary& lib;
  std::vector<std::unique_ptr<InterfaceInfo>> newInterfaces;
  std::vector<EnumInfo> newEnums;
  std::vector<CoclassInfo> newCoclasses;

  bool IsEnum(const std::string& n) const
  {
    if (lib.FindEnum(n))
      return true;
    for (const auto& e : newEnums)
      if (NamesEqual(e.name, n))
        return true;
    return false;
  }

  // A type at the lexer: vt, the name it refers to, by reference
  bool Type(Lexer& lx, VARTYPE* vt, std::string* typeName, bool* byRef, std::string* err)
  {
    std::string w = lx.Word();
    *byRef = false;
    typeName->clear();
    if (w == "SAFEARRAY") {
      if (!lx.Eat('(')) {
        *err = "SAFEARRAY needs its element type";
        return false;
      }
      VARTYPE el;
      std::string n;
      bool r;
      // The element is read by the same method, so SAFEARRAY(IFoo*) gives VT_ARRAY | VT_DISPATCH
      // with IFoo as the type name.
      if (!Type(lx, &el, &n, &r, err))
        return false;
      if (!lx.Eat(')')) {
        *err = "')' expected after the SAFEARRAY element type";
        return false;
      }
      *vt = VT_ARRAY | el;
      *typeName = n;
    } else if (w == "long" || w == "int" || w == "LONG") {
      *vt = VT_I4;
    } else if (w == "short") {
      *vt = VT_I2;
    } else if (w == "byte" || w == "BYTE") {
      *vt = VT_UI1;
    } else if (w == "double") {
      *vt = VT_R8;
    } else if (w == "float") {
      *vt = VT_R4;
    } else if (w == "BSTR") {
      *vt = VT_BSTR;
    } else if (w == "VARIANT_BOOL") {
      *vt = VT_BOOL;
    } else if (w == "VARIANT") {
      *vt = VT_VARIANT;
    } else if (w == "DATE") {
      *vt = VT_DATE;
    } else if (w == "CURRENCY") {
      *vt = VT_CY;
    } else if (w == "IDispatch" || w == "IUnknown") {
      // The first star belongs to the object type itself and only a second one means by reference:
      // IDispatch* is a plain object, IDispatch** a reference to one.
      if (!lx.Eat('*')) {
        *err = w + " must be a pointer";
        return false;
      }
      *vt = w == "IDispatch" ? VT_DISPATCH : VT_UNKNOWN;
      if (lx.Eat('*'))
        *byRef = true;
      return true;
    } else if (IsEnum(w)) {
      *vt = VT_I4;
      *typeName = w;
    } else if (!w.empty() && w[0] == 'I' && lx.Peek('*')) {
      lx.Eat('*');
      *vt = VT_DISPATCH;
      *typeName = w;
      if (lx.Eat('*'))
        *byRef = true;
      return true;
    } else {
      *err = "unknown type '" + w + "'";
      return false;
    }
    if (lx.Eat('*'))
      *byRef = true;
    return true;
  }

  // Tries a quoted string, a boolean, an integer, a real number and finally an enumerator. The
  // order decides the type: 3 becomes VT_I4 and 0.5 becomes VT_R8. The caller must have set the
  // parameter's vt and name already.
  bool Default(Lexer& lx, ParamInfo* p, std::string* err)
  {
    std::string text;
    if (lx.Quoted(&text)) {
      p->defaultValue = VariantBstr(text);
    } else {
      std::string w = lx.Word();
      LONG n;
      double d;
      if (w == "True" || w == "true") {
        p->defaultValue = VariantBool(true);
      } else if (w == "False" || w == "false") {
        p->defaultValue = VariantBool(false);
      } else if (ParseInt(w, &n)) {
        p->defaultValue = VariantI4(n);
      } else if (VarParseNumber(w, &d)) {
        p->defaultValue = VariantR8(d);
      } else {
        LONG e;
        // The library's enums take precedence over those of the current text, and the found flag
        // keeps the first match. e is read only after a match has set it.
        bool found = lib.FindEnumerator(w, &e);
        for (const auto& en : newEnums)
          for (const auto& v : en.values)
            if (!found && NamesEqual(v.first, w)) {
              e = v.second;
              found = true;
            }
        if (!found) {
          *err = "bad default '" + w + "'";
          return false;
        }
        p->defaultValue = VariantI4(e);
      }
    }
    // the default takes the parameter's type where it converts
    if (p->vt != VT_VARIANT && !(p->vt & VT_ARRAY) && p->vt != VT_DISPATCH) {
      VARIANT c;
      // For example, 1 as the default of a double is parsed as VT_I4 and stored as VT_R8.
      // Variants, arrays and IDispatch objects skip this and keep the type of the literal.
      if (VariantChangeType(&c, &p->defaultValue, 0, p->vt) < 0) {
        *err = "default of '" + p->name + "' does not fit its type";
        return false;
      }
      p->defaultValue = c;
    }
    p->hasDefault = true;
    return true;
  }

  // Builds the member in a local record and appends it as the last step, so a line that fails
  // leaves the interface as it was.
  bool Member(Lexer& lx, InterfaceInfo* itf, std::string* err)
  {
    FuncInfo f;
    std::string kind = lx.Word();
    if (kind == "method")
      f.kind = INVOKE_FUNC;
    else if (kind == "propget")
      f.kind = INVOKE_PROPERTYGET;
    else if (kind == "propput")
      f.kind = INVOKE_PROPERTYPUT;
    else if (kind == "propputref")
      f.kind = INVOKE_PROPERTYPUTREF;
    else {
      *err = "unknown member kind '" + kind + "'";
      return false;
    }
    LONG id;
    // ParseInt also allows negative and hexadecimal DISPIDs, such as -4 or 0x10.
    if (!ParseInt(lx.Word(), &id)) {
      *err = "member DISPID expected";
      return false;
    }
    f.memid = id;
    f.name = lx.Word();
    if (f.name.empty()) {
      *err = "member name expected";
      return false;
    }
    if (lx.Eat('(')) {
      while (!lx.Eat(')')) {
        // A comma is required before every parameter but the first. This also ends the loop on a
        // line with no closing parenthesis, since neither character is found there.
        if (!f.params.empty() && !lx.Eat(',')) {
          *err = "',' or ')' expected in the parameters of " + f.name;
          return false;
        }
        ParamInfo p;
        if (lx.Eat('[')) {
          bool sawIn = false, sawOut = false;
          for (;;) {
            std::string a = lx.Word();
            if (a == "optional")
              p.optional = true;
            else if (a == "in")
              sawIn = true;
            else if (a == "out")
              sawOut = true;
            else {
              *err = "unknown parameter attribute '" + a + "'";
              return false;
            }
            if (lx.Eat(']'))
              break;
            if (!lx.Eat(',')) {
              *err = "',' or ']' expected in parameter attributes";
              return false;
            }
          }
          p.out = sawOut;
          // Without attributes, or with optional alone, a parameter is an input. [out] alone
          // clears in, and [in, out] sets both.
          p.in = sawIn || !sawOut;
        }
        if (!Type(lx, &p.vt, &p.typeName, &p.byRef, err))
          return false;
        p.name = lx.Word();
        if (p.name.empty()) {
          *err = "parameter name expected in " + f.name;
          return false;
        }
        // An out value is written through a reference, so the type needs its extra star. Type has
        // just set byRef, which is why the check stands here.
        if (p.out && !p.byRef) {
          *err = "out parameter '" + p.name + "' must be by reference";
          return false;
        }
        if (lx.Eat('=') && !Default(lx, &p, err))
          return false;
        f.params.push_back(std::move(p));
      }
    }
    // Without a colon resultVt stays VT_EMPTY, meaning no result.
    if (lx.Eat(':')) {
      bool r;
      if (!Type(lx, &f.resultVt, &f.resultTypeName, &r, err))
        return false;
    }
    while (!lx.End()) {
      // End was false, so a character remains. If Word is empty the cursor still points at it, and
      // the message can show it.
      std::string a = lx.Word();
      if (a == "restricted")
        f.restricted = true;
      else if (a == "hidden")
        f.hidden = true;
      else {
        *err = "unexpected '" + (a.empty() ? std::string(1, lx.s[lx.i]) : a) + "'";
        return false;
      }
    }
    if (f.kind == INVOKE_PROPERTYPUT || f.kind == INVOKE_PROPERTYPUTREF) {
      if (f.params.empty()) {
        *err = "property put " + f.name + " needs its value parameter";
        return false;
      }
    }
    // Only the interface's own members are compared. A get and a put may share a DISPID, and a
    // member may repeat one of its base, which Find then hides.
    for (const auto& other : itf->funcs)
      if (other.memid == f.memid && other.kind == f.kind) {
        *err = "DISPID " + std::to_string(f.memid) + " given twice";
        return false;
      }
    itf->funcs.push_back(std::move(f));
    return true;
  }

  const InterfaceInfo* AnyInterface(const std::string& n) const
  {
    if (auto* i = lib.FindInterface(n))
      return i;
    for (const auto& i : newInterfaces)
      if (NamesEqual(i->name, n))
        return i.get();
    return nullptr;
  }

  bool Run(const std::string& text, std::string* error)
  {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    InterfaceInfo* itf = nullptr;
    EnumInfo* en = nullptr;
    // Captures lineNo by reference, so the message names the line being read at the time of the
    // call. error may be null.
    auto fail = [&](const std::string& why) {
      if (error)
        *error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    while (std::getline(in, line)) {
      ++lineNo;
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      // A # starts a comment only on lines without a double quote, so that help strings and
      // defaults can contain one.
      size_t hash = line.find('#');
      if (hash != std::string::npos && line.find('"') == std::string::npos)
        line = line.substr(0, hash);
      Lexer lx{line};
      if (lx.End())
        continue;
      size_t mark = lx.i;
      std::string w = lx.Word();
      std::string err;
      // Tested before enumerators and members, so no enumerator can be called end.
      if (w == "end") {
        if (!itf && !en)
          return fail("'end' without a declaration");
        itf = nullptr;
        en = nullptr;
        continue;
      }
      if (en) {
        LONG v;
        std::string name = w;
        if (!lx.Eat('=') || !ParseInt(lx.Word(), &v) || !lx.End())
          return fail("enumerator '<name> = <value>' expected");
        en->values.emplace_back(name, v);
        continue;
      }
      if (itf) {
        // Goes back to the first word, because Member reads the kind itself.
        lx.i = mark;
        if (!Member(lx, itf, &err))
          return fail(err);
        continue;
      }
      if (w == "library") {
        lib.name = lx.Word();
        if (!GuidFromString(lx.Word(), &lib.libid))
          return fail("library GUID expected");
        std::string ver = lx.Word();
        // The two halves are separate integers: 2.10 means major 2 and minor 10.
        size_t dot = ver.find('.');
        LONG ma, mi, lc;
        if (dot == std::string::npos || !ParseInt(ver.substr(0, dot), &ma) || !ParseInt(ver.substr(dot + 1), &mi))
          return fail("library version expected");
        if (!ParseInt(lx.Word(), &lc))
          return fail("library locale expected");
        lib.majorVersion = static_cast<WORD>(ma);
        lib.minorVersion = static_cast<WORD>(mi);
        lib.lcid = static_cast<LCID>(lc);
        lx.Quoted(&lib.help);
      } else if (w == "enum") {
        newEnums.push_back(EnumInfo{lx.Word(), {}});
        if (newEnums.back().name.empty() || !lx.End())
          return fail("enum name expected");
        // This pointer into the vector holds because no other enum can be added before end clears
        // it.
        en = &newEnums.back();
      } else if (w == "interface") {
        auto i = std::make_unique<InterfaceInfo>();
        i->name = lx.Word();
        if (!GuidFromString(lx.Word(), &i->iid))
          return fail("interface GUID expected");
        if (lx.Eat(':')) {
          i->baseName = lx.Word();
          i->base = AnyInterface(i->baseName);
          if (!i->base)
            return fail("unknown base interface '" + i->baseName + "'");
        }
        lx.Quoted(&i->help);
        if (!lx.End())
          return fail("unexpected text after the interface");
        // Checked before the new interface enters the list, otherwise it would find itself.
        if (AnyInterface(i->name))
          return fail("interface " + i->name + " declared twice");
        newInterfaces.push_back(std::move(i));
        // i is empty after the move, so the address is taken from the list.
        itf = newInterfaces.back().get();
      } else if (w == "coclass") {
        CoclassInfo c;
        c.name = lx.Word();
        if (!GuidFromString(lx.Word(), &c.clsid))
          return fail("coclass GUID expected");
        while (!lx.End()) {
          std::string n = lx.Word();
          if (n.empty() || !AnyInterface(n))
            return fail("unknown interface '" + n + "' of coclass " + c.name);
          c.interfaces.push_back(n);
        }
        if (c.interfaces.empty())
          return fail("coclass " + c.name + " needs its interface");
        newCoclasses.push_back(std::move(c));
      } else {
        return fail("unknown declaration '" + w + "'");
      }
    }
    if (itf || en)
      return fail("'end' missing at the end");
    // Moving a unique_ptr leaves the interface at its address, so base pointers set during parsing
    // remain right.
    for (auto& i : newInterfaces)
      lib.interfaces.push_back(std::move(i));
    for (auto& e : newEnums)
      lib.enums.push_back(std::move(e));
    for (auto& c : newCoclasses)
      lib.coclasses.push_back(std::move(c));
    return true;
  }
};

} // namespace

// Each text gets its own Parser, and the lists of a failed one vanish with it.
bool TypeLibrary::Parse(const std::string& text, std::string* error)
{
  Parser p(*this);
  return p.Run(text, error);
}
