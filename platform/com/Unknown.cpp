/*
 * Supplies the common ground for the COM-style interfaces: GUID conversion, names for result
 * codes, per-thread error information and calls by member name. An error object is built through
 * ICreateErrorInfo, parked in a thread-local slot that owns one reference, and handed over once to
 * whoever asks for it, for instance to fill an EXCEPINFO. The call helpers all end in CallByName,
 * which asks the object for the DISPIDs, arranges the arguments in the reversed order Invoke
 * expects and then calls it. Arrays among the arguments stay the property of the caller
 * throughout.
 */
#include "com/Unknown.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

const GUID GUID_NULL{};

static GUID MakeGuid(const char* text)
{
  GUID g;
  GuidFromString(text, &g);
  return g;
}

// These constants are filled by code at program start. Static objects in other source files cannot
// count on them in their constructors, because the order between source files is not fixed.
const IID IID_IUnknown = MakeGuid("{00000000-0000-0000-C000-000000000046}");
const IID IID_IDispatch = MakeGuid("{00020400-0000-0000-C000-000000000046}");
const IID IID_IEnumVARIANT = MakeGuid("{00020404-0000-0000-C000-000000000046}");
const IID IID_ISupportErrorInfo = MakeGuid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
const IID IID_IErrorInfo = MakeGuid("{1CF2B120-547D-101B-8E65-08002B2BD119}");
const IID IID_ICreateErrorInfo = MakeGuid("{22F03340-547D-101B-8E65-08002B2BD119}");
const IID IID_IClassFactory = MakeGuid("{00000001-0000-0000-C000-000000000046}");

bool operator==(const GUID& a, const GUID& b)
{
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 && std::memcmp(a.Data4, b.Data4, 8) == 0;
}

// Orders by Data1, then Data2, Data3 and the bytes of Data4, so GUIDs can be keys of ordered
// containers. Two GUIDs of which neither is less are equal under operator== as well.
bool operator<(const GUID& a, const GUID& b)
{
  if (a.Data1 != b.Data1)
    return a.Data1 < b.Data1;
  if (a.Data2 != b.Data2)
    return a.Data2 < b.Data2;
  if (a.Data3 != b.Data3)
    return a.Data3 < b.Data3;
  return std::memcmp(a.Data4, b.Data4, 8) < 0;
}

// Returns -1 for anything that is not a hexadecimal digit, which no digit value can be confused
// with.
static int HexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Accepts 36 characters, or 38 with braces, in either letter case. *out is written only on
// success.
bool GuidFromString(const std::string& text, GUID* out)
{
  std::string s = text;
  if (s.size() == 38 && s.front() == '{' && s.back() == '}')
    s = s.substr(1, 36);
  if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
    return false;
  uint8_t b[16];
  int k = 0;
  for (size_t i = 0; i < 36;) {
    if (s[i] == '-') {
      ++i;
      continue;
    }
    int h = HexDigit(s[i]), l = HexDigit(s[i + 1]);
    if (h < 0 || l < 0)
      return false;
    b[k++] = static_cast<uint8_t>(h * 16 + l);
    i += 2;
  }
  GUID g;
  // The text has the highest byte first, so 00020400 gives the bytes 00 02 04 00 and Data1
  // 0x00020400 whatever the byte order of the machine. Widening to uint32_t before the shift
  // avoids overflowing a signed int when the first byte is 0x80 or more.
  g.Data1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
  g.Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
  g.Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
  std::memcpy(g.Data4, b + 8, 8);
  *out = g;
  return true;
}

std::string GuidToString(const GUID& g)
{
  // The text takes 38 characters and its terminator, which fits in 40. GuidFromString reads the
  // result back.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
                g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return buf;
}

// Codes that are not in the table come back as eight hexadecimal digits after 0x, so the result is
// never empty.
std::string HResultName(HRESULT hr)
{
  static const struct {
    HRESULT hr;
    const char* name;
  } names[] = {
      {S_OK, "S_OK"},
      {S_FALSE, "S_FALSE"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_NOINTERFACE, "E_NOINTERFACE"},
      {E_POINTER, "E_POINTER"},
      {E_FAIL, "E_FAIL"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {E_ACCESSDENIED, "E_ACCESSDENIED"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND"},
      {DISP_E_PARAMNOTFOUND, "DISP_E_PARAMNOTFOUND"},
      {DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH"},
      {DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME"},
      {DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS"},
      {DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE"},
      {DISP_E_EXCEPTION, "DISP_E_EXCEPTION"},
      {DISP_E_OVERFLOW, "DISP_E_OVERFLOW"},
      {DISP_E_BADINDEX, "DISP_E_BADINDEX"},
      {DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT"},
      {DISP_E_PARAMNOTOPTIONAL, "DISP_E_PARAMNOTOPTIONAL"},
      {RPC_E_DISCONNECTED, "RPC_E_DISCONNECTED"},
      {RPC_S_SERVER_UNAVAILABLE_HR, "RPC_S_SERVER_UNAVAILABLE"},
      {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
      {CO_E_SERVER_EXEC_FAILURE, "CO_E_SERVER_EXEC_FAILURE"},
      {MK_E_UNAVAILABLE, "MK_E_UNAVAILABLE"},
  };
  for (const auto& n : names)
    if (n.hr == hr)
      return n.name;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", static_cast<uint32_t>(hr));
  return buf;
}

// ---- error information ----------------------------------------------------------

namespace {

// Both bases derive from IUnknown separately, so the object contains two IUnknown parts. One
// reference count, kept in CRefCounted and starting at 1, serves both.
class CErrorInfo final : public CRefCounted<IErrorInfo>, public ICreateErrorInfo {
public:
  HRESULT QueryInterface(REFIID iid, void** object) override
  {
    if (!object)
      return E_POINTER;
    // IUnknown is answered with the IErrorInfo part whichever interface was asked, so comparing
    // IUnknown pointers identifies the object. The casts matter because the two interfaces lie at
    // different addresses.
    if (iid == IID_IUnknown || iid == IID_IErrorInfo) {
      *object = static_cast<IErrorInfo*>(this);
    } else if (iid == IID_ICreateErrorInfo) {
      *object = static_cast<ICreateErrorInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    // The caller receives its own reference and must release it.
    AddRef();
    return S_OK;
  }
  // Overriding these here also covers the ICreateErrorInfo part, whose AddRef and Release would
  // otherwise remain pure virtual.
  ULONG AddRef() override { return CRefCounted<IErrorInfo>::AddRef(); }
  ULONG Release() override { return CRefCounted<IErrorInfo>::Release(); }

  HRESULT GetGUID(GUID* guid) override { return guid ? (*guid = m_guid, S_OK) : E_POINTER; }
  HRESULT GetSource(BSTR* s) override { return s ? (*s = m_source, S_OK) : E_POINTER; }
  HRESULT GetDescription(BSTR* s) override { return s ? (*s = m_description, S_OK) : E_POINTER; }
  HRESULT GetHelpFile(BSTR* s) override { return s ? (*s = m_helpFile, S_OK) : E_POINTER; }
  HRESULT GetHelpContext(DWORD* c) override { return c ? (*c = m_helpContext, S_OK) : E_POINTER; }

  HRESULT SetGUID(REFGUID guid) override { return m_guid = guid, S_OK; }
  // Null becomes an empty string, since a std::string cannot be assigned from a null pointer.
  HRESULT SetSource(LPCOLESTR s) override { return m_source = s ? s : "", S_OK; }
  HRESULT SetDescription(LPCOLESTR s) override { return m_description = s ? s : "", S_OK; }
  HRESULT SetHelpFile(LPCOLESTR s) override { return m_helpFile = s ? s : "", S_OK; }
  HRESULT SetHelpContext(DWORD c) override { return m_helpContext = c, S_OK; }

private:
  GUID m_guid;
  std::string m_source, m_description, m_helpFile;
  DWORD m_helpContext = 0;
};

// Releases the object still waiting when the thread ends.
struct ThreadErrorInfo {
  IErrorInfo* info = nullptr;
  ~ThreadErrorInfo()
  {
    if (info)
      info->Release();
  }
};

thread_local ThreadErrorInfo t_errorInfo;

} // namespace

// The new object already has a count of 1, and that reference belongs to the caller.
HRESULT CreateErrorInfo(ICreateErrorInfo** out)
{
  if (!out)
    return E_POINTER;
  auto* e = new CErrorInfo;
  *out = e;
  return S_OK;
}

HRESULT SetErrorInfo(DWORD, IErrorInfo* info)
{
  // The new object is referenced before the old one is released. When both are the same object,
  // the opposite order could destroy it in between.
  if (info)
    info->AddRef();
  if (t_errorInfo.info)
    t_errorInfo.info->Release();
  t_errorInfo.info = info;
  return S_OK;
}

HRESULT GetErrorInfo(DWORD, IErrorInfo** info)
{
  if (!info)
    return E_POINTER;
  *info = t_errorInfo.info;
  // The slot's reference passes to the caller, so the count does not change here. A second call
  // finds nothing and returns S_FALSE, which is a success code; callers have to compare with S_OK.
  t_errorInfo.info = nullptr;
  return *info ? S_OK : S_FALSE;
}

HRESULT SetErrorInfoText(const std::string& source, const std::string& description, DWORD helpContext,
                         const std::string& helpFile, const GUID& guid)
{
  ICreateErrorInfo* create = nullptr;
  CreateErrorInfo(&create);
  create->SetGUID(guid);
  create->SetSource(source.c_str());
  create->SetDescription(description.c_str());
  create->SetHelpFile(helpFile.c_str());
  create->SetHelpContext(helpContext);
  IErrorInfo* info = nullptr;
  // The count goes from 1 to 2 here, back to 1 when create is released, to 2 when the slot takes
  // its reference and to 1 after the last Release. Only the thread's slot then holds the object.
  create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
  create->Release();
  SetErrorInfo(0, info);
  info->Release();
  return S_OK;
}

// Takes the information out of the thread's slot even if excepInfo is null; it is then dropped and
// the result is still true.
bool FillExcepInfoFromErrorInfo(EXCEPINFO* excepInfo, HRESULT hr)
{
  IErrorInfo* info = nullptr;
  if (GetErrorInfo(0, &info) != S_OK || !info)
    return false;
  if (excepInfo) {
    *excepInfo = EXCEPINFO{};
    info->GetSource(&excepInfo->bstrSource);
    info->GetDescription(&excepInfo->bstrDescription);
    info->GetHelpFile(&excepInfo->bstrHelpFile);
    info->GetHelpContext(&excepInfo->dwHelpContext);
    excepInfo->scode = hr;
  }
  info->Release();
  return true;
}

// ---- calls by name ------------------------------------------------------------------

namespace {

// The arguments as the callee sees them: an array is lent to it, not copied
// (the caller keeps it, as a caller of Invoke always keeps its arguments);
// everything else is copied. The loan is taken back before the copies go.
class LentArguments {
 public:
  void Add(const VARIANT& value)
  {
    m_values.emplace_back();
    VARIANT& v = m_values.back();
    if ((value.vt & VT_ARRAY) && !(value.vt & VT_BYREF)) {
      v.vt = value.vt;
      v.parray = value.parray;
      // The position is stored along with the array pointer so that the destructor can find the
      // borrowed element again.
      m_lent.push_back({m_values.size() - 1, value.parray});
    } else {
      v = value;
    }
  }
  ~LentArguments()
  {
    for (const auto& [at, array] : m_lent) {
      VARIANT& v = m_values[at];
      // Runs before m_values is destroyed, so an emptied VARIANT no longer refers to the caller's
      // array. An element whose array the callee has exchanged does not match and is left as it
      // is.
      if ((v.vt & VT_ARRAY) && !(v.vt & VT_BYREF) && v.parray == array) {
        v.vt = VT_EMPTY;
        v.parray = nullptr;
      }
    }
  }
  VARIANT* data() { return m_values.data(); }
  size_t size() const { return m_values.size(); }
  void reserve(size_t n) { m_values.reserve(n); }

 private:
  std::vector<VARIANT> m_values;
  std::vector<std::pair<size_t, SAFEARRAY*>> m_lent;
};

// names may be shorter than args, and an empty entry marks a positional argument. Entries past
// count are ignored.
HRESULT CallByName(IDispatch* object, const char* member, WORD flags, const VARIANT* const* args, size_t count,
                   VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr, const std::vector<std::string>& names)
{
  if (!object || !member)
    return E_POINTER;
  // names: the member, then each named argument's name
  std::vector<std::string> lookup{member};
  std::vector<size_t> namedAt; // positions in args of the named ones
  for (size_t i = 0; i < names.size() && i < count; ++i) {
    if (!names[i].empty()) {
      lookup.push_back(names[i]);
      namedAt.push_back(i);
    }
  }
  std::vector<LPOLESTR> ptrs;
  // The pointers refer into the strings of lookup, so they are taken only once that vector is
  // complete.
  for (auto& n : lookup)
    ptrs.push_back(n.data());
  std::vector<DISPID> ids(lookup.size(), DISPID_UNKNOWN);
  HRESULT hr = object->GetIDsOfNames(GUID_NULL, ptrs.data(), static_cast<UINT>(ptrs.size()), LOCALE_USER_DEFAULT,
                                     ids.data());
  // If the object does not know a name, Invoke is not reached.
  if (hr < 0)
    return hr;
  // rgvarg: named ones first, then the positional ones last to first
  LentArguments rg;
  // No more than count arguments are added, so the vector does not reallocate while it holds
  // borrowed arrays.
  rg.reserve(count);
  std::vector<DISPID> named;
  bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
  std::vector<size_t> positional;
  for (size_t i = 0; i < count; ++i)
    if (std::find(namedAt.begin(), namedAt.end(), i) == namedAt.end())
      positional.push_back(i);
  if (put && !positional.empty()) {
    // The value of a property put is the last positional argument and travels as a named one.
    // Putting 5 with the indexes 1 and 2, given as 1, 2, 5, yields rgvarg 5, 2, 1 and cNamedArgs
    // 1.
    rg.Add(*args[positional.back()]);
    named.push_back(DISPID_PROPERTYPUT);
    positional.pop_back();
  }
  for (size_t k = 0; k < namedAt.size(); ++k) {
    rg.Add(*args[namedAt[k]]);
    // ids[0] is the member itself, so the DISPID of the k-th named argument is one further on.
    // named and the front of rg must stay in step.
    named.push_back(ids[k + 1]);
  }
  for (auto it = positional.rbegin(); it != positional.rend(); ++it)
    rg.Add(*args[*it]);
  DISPPARAMS params;
  params.rgvarg = rg.data();
  params.cArgs = static_cast<UINT>(rg.size());
  params.rgdispidNamedArgs = named.data();
  params.cNamedArgs = static_cast<UINT>(named.size());
  // Gives the callee a place for its result when the caller wants none; the value is discarded on
  // return.
  VARIANT local;
  // argErr is passed through unchanged, so it counts in rgvarg order: in a method call with three
  // positional arguments, index 0 is the third.
  return object->Invoke(ids[0], GUID_NULL, LOCALE_USER_DEFAULT, flags, &params, result ? result : &local, excepInfo,
                        argErr);
}

}  // namespace

HRESULT DispatchCall(IDispatch* object, const char* member, WORD flags, const std::vector<VARIANT>& args,
                     VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr, const std::vector<std::string>& names)
{
  // Passing pointers leaves the decision to lend or copy each argument to LentArguments.
  std::vector<const VARIANT*> pointers;
  pointers.reserve(args.size());
  for (const VARIANT& a : args)
    pointers.push_back(&a);
  return CallByName(object, member, flags, pointers.data(), pointers.size(), result, excepInfo, argErr, names);
}

HRESULT DispatchGet(IDispatch* object, const char* member, VARIANT* result)
{
  // With both flags the name may belong to a property or to a method without arguments.
  return DispatchCall(object, member, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, result);
}

HRESULT DispatchPut(IDispatch* object, const char* member, const VARIANT& value)
{
  // Points straight at the caller's value, where a vector for DispatchCall would need a copy of
  // it. Only the HRESULT reports a failure, as no EXCEPINFO is requested.
  const VARIANT* args[1] = {&value};
  return CallByName(object, member, DISPATCH_PROPERTYPUT, args, 1, nullptr, nullptr, nullptr, {});
}
