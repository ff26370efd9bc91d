/*
 * Implements the runtime behind VARIANT, SAFEARRAY and BSTR on a POSIX system: text transcoding,
 * array storage, value lifetime and conversion between types. A VARIANT owns its text, array or
 * interface reference, and its copy, move and destructor all go through VariantCopy and
 * VariantClear or follow the same ownership rules. Arrays keep their elements in a container
 * chosen by element type, and a lock count stops them being destroyed while in use. Conversion
 * first takes a private copy with references followed, reduces most scalars to a double plus an
 * exact integer, then range-checks that pair against the target. Functions returning HRESULT
 * report failure by a negative code.
 */
#include "com/Variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include <sys/mman.h>

#include "com/TypeInfo.h"
#include "com/Unknown.h"

// ---- UTF-8 / UTF-16 ----------------------------------------------------------

bool IsValidUtf8(const char* text, size_t bytes)
{
  // Bytes are read as unsigned because plain char may be signed, and a lead byte such as 0xE2
  // would then compare as negative.
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < bytes) {
    unsigned c = s[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    int extra;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last continuation byte sits at i + extra, so that index must lie inside the text. A
    // sequence cut off by the end is invalid, and the loop below never reads past it.
    if (i + static_cast<size_t>(extra) >= bytes)
      return false;
    for (int k = 1; k <= extra; ++k) {
      unsigned d = s[i + k];
      if ((d & 0xC0) != 0x80)
        return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Smallest code point that needs 1, 2 or 3 continuation bytes, indexed by extra; slot 0 is not
    // reached because ASCII was handled above. It rejects overlong forms: C0 80 decodes to 0,
    // which is below 0x80. Surrogate values and anything above 0x10FFFF are refused by the same
    // test.
    static const uint32_t minimum[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += extra + 1;
  }
  return true;
}

// Decodes one sequence at a time and never fails: a bad lead byte, a cut-off sequence or a wrong
// continuation byte yields U+FFFD and moves on by a single byte, so decoding picks up again at the
// next good lead. The two bytes E2 82 alone therefore give two replacement characters.
std::u16string Utf8ToUtf16(const std::string& text)
{
  std::u16string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    uint32_t c = s[i];
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= n) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    i += extra + 1;
    // Code points above 0xFFFF need a surrogate pair. U+1F600 less 0x10000 is 0xF600; its top ten
    // bits, 0x3D, give D83D and its low ten bits, 0x200, give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Joins surrogate pairs and writes one to four bytes per code point. The reserved size is only a
// starting guess, since non-ASCII text grows beyond one byte per unit.
std::string Utf16ToUtf8(const std::u16string& text)
{
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    // The next unit is looked at only if it exists. D83D DE00 becomes 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600, and the extra ++i skips the low half so it is not read again.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      // A surrogate without its partner has no UTF-8 form, so it becomes U+FFFD.
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // U+20AC, for example, splits into 2, 0x02 and 0x2C and is written as E2 82 AC.
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

// Gives the length in UTF-16 units although the text is held as UTF-8. Continuation bytes add
// nothing, and a four-byte lead (0xF0 and up) counts as two because it becomes a surrogate pair. A
// text of "a", U+20AC and U+1F600 is 8 bytes here but has length 4.
UINT SysStringLen(const BSTR& text)
{
  UINT n = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80)
      n += (c >= 0xF0) ? 2 : 1;
  }
  return n;
}

// The size the text would have in UTF-16, not the number of bytes stored.
UINT SysStringByteLen(const BSTR& text) { return SysStringLen(text) * 2; }

// ---- SAFEARRAY ---------------------------------------------------------------

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
// From this size a block is mapped on its own, aligned to a large page.
constexpr size_t kLargeBlock = size_t(4) << 20;

// The largest block kept for reuse.
constexpr size_t kSpareLimit = size_t(512) << 20;

// Rounds up to whole large pages, so 5 MiB becomes 6 MiB. Allocation and release must both use it,
// or the mapped length and the unmapped length would differ.
size_t MappedSize(size_t bytes) { return (bytes + kLargePage - 1) / kLargePage * kLargePage; }

// One freed large block is kept for the next array of about its size (a
// client that reads a range and writes it back, or reads it again, gets
// pages already in place).
std::mutex g_spareLock;
// The pointer and its size change together under g_spareLock; a null pointer means no block is
// kept.
void* g_spare = nullptr;
size_t g_spareSize = 0;
}  // namespace

// Small requests go to malloc and large ones to their own mapping, or to the kept spare. The
// contents are not cleared: a reused block still holds what its last user wrote. Returns null when
// memory cannot be had, and the result must go back through SafeArrayFreeBlock with the same byte
// count.
void* SafeArrayAllocateBlock(size_t bytes)
{
  // Zero bytes are asked for as one, because malloc(0) may return null and would look like a
  // failure.
  if (bytes < kLargeBlock)
    return std::malloc(bytes ? bytes : 1);
  const size_t size = MappedSize(bytes);
  {
    std::lock_guard<std::mutex> lock(g_spareLock);
    // Only an exact match of the rounded size is reused, since the release later unmaps a length
    // worked out from the caller's byte count. Requests of 5 and 6 MiB match, as both round to 6
    // MiB.
    if (g_spare && g_spareSize == size) {
      void* block = g_spare;
      g_spare = nullptr;
      g_spareSize = 0;
      return block;
    }
  }
  // map one large page more and trim both ends to the alignment
  void* raw = mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED)
    return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  // With start 0x300000 and size 0x400000, aligned is 0x400000. The front trim drops 0x100000
  // bytes and the tail from 0x800000 to 0x900000 goes too. If start is already aligned, the whole
  // spare page is cut from the tail.
  const uintptr_t aligned = (start + kLargePage - 1) & ~(uintptr_t(kLargePage) - 1);
  if (aligned > start)
    munmap(raw, aligned - start);
  const uintptr_t end = start + size + kLargePage, used = aligned + size;
  if (end > used)
    munmap(reinterpret_cast<void*>(used), end - used);
#ifdef MADV_HUGEPAGE
  // This is only a hint to the kernel, so its result is ignored; the block works with ordinary
  // pages as well.
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(aligned);
}

// The byte count must be the one given at allocation: it decides between free and munmap and sets
// the length to unmap. A null block is ignored.
void SafeArrayFreeBlock(void* block, size_t bytes)
{
  if (!block)
    return;
  if (bytes < kLargeBlock) {
    std::free(block);
    return;
  }
  const size_t size = MappedSize(bytes);
  void* drop = block;
  size_t dropSize = size;
  {
    std::lock_guard<std::mutex> lock(g_spareLock);
    // The freed block becomes the spare and the former spare comes out in drop, so at most one
    // block is held. With no former spare, drop is null and nothing is unmapped. A block over the
    // limit is not swapped in and is unmapped itself.
    if (size <= kSpareLimit) {
      std::swap(drop, g_spare);
      std::swap(dropSize, g_spareSize);
    }
  }
  // Unmapping a big block can take time, so it is done after the lock is released.
  if (drop)
    munmap(drop, dropSize);
}

// Zero means the type cannot be an array element; SafeArrayCreate and Deref use that as their test
// for an unsupported type.
ULONG VarTypeElementSize(VARTYPE vt)
{
  switch (vt) {
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_DECIMAL:
      return sizeof(DECIMAL);
    case VT_BSTR:
      return sizeof(BSTR);
    case VT_VARIANT:
      return sizeof(VARIANT);
    case VT_UNKNOWN:
    case VT_DISPATCH:
      return sizeof(void*);
    default:
      return 0;
  }
}

ULONG SafeArrayTotalCount(const SAFEARRAY* psa)
{
  if (!psa)
    return 0;
  // An array without dimensions has no elements, whereas the product over no bounds would
  // otherwise give 1.
  uint64_t n = psa->rgsabound.empty() ? 0 : 1;
  for (const auto& b : psa->rgsabound)
    n *= b.cElements;
  return static_cast<ULONG>(n);
}

// Sizes the one container that matches the element type and points pvData into it. It has to run
// again whenever the container gets a new buffer, or pvData would point at the old one.
static void BindStorage(SAFEARRAY* psa, ULONG count)
{
  switch (psa->vt) {
    case VT_VARIANT:
      psa->variants.resize(count);
      psa->pvData = psa->variants.data();
      break;
    case VT_BSTR:
      psa->strings.resize(count);
      psa->pvData = psa->strings.data();
      break;
    case VT_UNKNOWN:
    case VT_DISPATCH:
      psa->objects.resize(count, nullptr);
      psa->pvData = psa->objects.data();
      break;
    default:
      psa->bytes.resize(static_cast<size_t>(count) * psa->cbElements);
      psa->pvData = psa->bytes.data();
      break;
  }
}

// Returns null for a type without an element size, for no dimensions or for missing bounds. A
// dimension of zero elements is allowed and gives an empty array. The caller owns the result and
// frees it with SafeArrayDestroy, or passes it on to VariantArray.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, const SAFEARRAYBOUND* bounds)
{
  ULONG size = VarTypeElementSize(vt);
  if (size == 0 || cDims == 0 || !bounds)
    return nullptr;
  uint64_t total = 1;
  for (UINT i = 0; i < cDims; ++i) {
    total *= bounds[i].cElements;
    if (total * size > (uint64_t(1) << 34))
      return nullptr;
  }
  auto* psa = new SAFEARRAY;
  psa->cDims = static_cast<USHORT>(cDims);
  psa->vt = vt;
  psa->cbElements = size;
  psa->fFeatures = vt == VT_BSTR ? FADF_BSTR : vt == VT_VARIANT ? FADF_VARIANT
                   : vt == VT_DISPATCH ? FADF_DISPATCH : vt == VT_UNKNOWN ? FADF_UNKNOWN : 0;
  psa->rgsabound.assign(bounds, bounds + cDims);
  BindStorage(psa, static_cast<ULONG>(total));
  return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements)
{
  SAFEARRAYBOUND b{cElements, lLbound};
  return SafeArrayCreate(vt, 1, &b);
}

// Refuses while a lock is held, because someone may still be using pvData. A null array counts as
// destroyed.
HRESULT SafeArrayDestroy(SAFEARRAY* psa)
{
  if (!psa)
    return S_OK;
  if (psa->cLocks)
    return DISP_E_ARRAYISLOCKED;
  // The containers hold plain interface pointers, so deleting the array would not give back the
  // references it took.
  for (IUnknown* p : psa->objects)
    if (p)
      p->Release();
  delete psa;
  return S_OK;
}

UINT SafeArrayGetDim(const SAFEARRAY* psa) { return psa ? psa->cDims : 0; }
UINT SafeArrayGetElemsize(const SAFEARRAY* psa) { return psa ? psa->cbElements : 0; }

HRESULT SafeArrayGetVartype(const SAFEARRAY* psa, VARTYPE* vt)
{
  if (!psa || !vt)
    return E_INVALIDARG;
  *vt = psa->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(const SAFEARRAY* psa, UINT nDim, LONG* bound)
{
  if (!psa || !bound)
    return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims)
    return DISP_E_BADINDEX;
  *bound = psa->rgsabound[nDim - 1].lLbound;
  return S_OK;
}

HRESULT SafeArrayGetUBound(const SAFEARRAY* psa, UINT nDim, LONG* bound)
{
  if (!psa || !bound)
    return E_INVALIDARG;
  if (nDim < 1 || nDim > psa->cDims)
    return DISP_E_BADINDEX;
  // The sum is done in 64 bits because the bound is signed and the count is not. Lower bound 1
  // with 10 elements gives 10; an empty dimension gives one less than its lower bound, so a loop
  // from lower to upper runs zero times.
  const auto& b = psa->rgsabound[nDim - 1];
  *bound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
  return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa)
{
  if (!psa)
    return E_INVALIDARG;
  ++psa->cLocks;
  return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa)
{
  if (!psa)
    return E_INVALIDARG;
  // An unlock without a matching lock is reported, since decrementing zero would wrap round and
  // leave the array locked.
  if (psa->cLocks == 0)
    return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}

// Takes a lock along with the pointer, so each successful call needs one SafeArrayUnaccessData.
// Until then SafeArrayDestroy and VariantClear refuse the array.
HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data)
{
  if (!psa || !data)
    return E_INVALIDARG;
  ++psa->cLocks;
  *data = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) { return SafeArrayUnlock(psa); }

// Turns one index per dimension into an element number, not a byte offset; the first dimension
// varies fastest. With bounds 3 by 4 starting at 1, indices (2, 3) give 1 * 1 + 2 * 3 = 7. The
// caller must supply cDims indices, and an index outside its bounds returns false with offset
// unset.
static bool ElementOffset(const SAFEARRAY* psa, const LONG* indices, size_t* offset)
{
  size_t off = 0, stride = 1;
  for (USHORT d = 0; d < psa->cDims; ++d) {
    const auto& b = psa->rgsabound[d];
    int64_t i = static_cast<int64_t>(indices[d]) - b.lLbound;
    if (i < 0 || i >= static_cast<int64_t>(b.cElements))
      return false;
    off += static_cast<size_t>(i) * stride;
    stride *= b.cElements;
  }
  *offset = off;
  return true;
}

// Hands out a copy the caller owns. For VT_VARIANT and VT_BSTR, pv must already be a valid object,
// as it is assigned to; for interfaces the pointer is simply overwritten and the caller must
// Release the new one.
HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* indices, void* pv)
{
  if (!psa || !indices || !pv)
    return E_INVALIDARG;
  size_t off;
  if (!ElementOffset(psa, indices, &off))
    return DISP_E_BADINDEX;
  switch (psa->vt) {
    case VT_VARIANT:
      return VariantCopy(static_cast<VARIANT*>(pv), &psa->variants[off]);
    case VT_BSTR:
      *static_cast<BSTR*>(pv) = psa->strings[off];
      return S_OK;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* p = psa->objects[off];
      if (p)
        p->AddRef();
      *static_cast<IUnknown**>(pv) = p;
      return S_OK;
    }
    default:
      std::memcpy(pv, psa->bytes.data() + off * psa->cbElements, psa->cbElements);
      return S_OK;
  }
}

// Stores a copy and leaves the caller's value alone. A null pv empties a text or interface element
// but is an error for the other types.
HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* indices, const void* pv)
{
  if (!psa || !indices)
    return E_INVALIDARG;
  size_t off;
  if (!ElementOffset(psa, indices, &off))
    return DISP_E_BADINDEX;
  switch (psa->vt) {
    case VT_VARIANT:
      return pv ? VariantCopy(&psa->variants[off], static_cast<const VARIANT*>(pv)) : E_INVALIDARG;
    case VT_BSTR:
      psa->strings[off] = pv ? *static_cast<const BSTR*>(pv) : BSTR();
      return S_OK;
    case VT_UNKNOWN:
    case VT_DISPATCH: {
      IUnknown* p = pv ? *static_cast<IUnknown* const*>(pv) : nullptr;
      // The new pointer gets its reference before the old one is released. If both are the same
      // object, releasing first could destroy it.
      if (p)
        p->AddRef();
      if (psa->objects[off])
        psa->objects[off]->Release();
      psa->objects[off] = p;
      return S_OK;
    }
    default:
      if (!pv)
        return E_INVALIDARG;
      std::memcpy(psa->bytes.data() + off * psa->cbElements, pv, psa->cbElements);
      return S_OK;
  }
}

// Makes an independent copy with its own references to any objects. A null source succeeds with a
// null result, and the lock count is not carried over, so a copy of a locked array can be
// destroyed.
HRESULT SafeArrayCopy(const SAFEARRAY* psa, SAFEARRAY** out)
{
  if (!out)
    return E_INVALIDARG;
  *out = nullptr;
  if (!psa)
    return S_OK;
  auto* c = new SAFEARRAY;
  c->cDims = psa->cDims;
  c->fFeatures = psa->fFeatures;
  c->cbElements = psa->cbElements;
  c->vt = psa->vt;
  c->rgsabound = psa->rgsabound;
  c->bytes = psa->bytes;
  c->variants = psa->variants;
  c->strings = psa->strings;
  c->objects = psa->objects;
  for (IUnknown* p : c->objects)
    if (p)
      p->AddRef();
  // The copied containers have buffers of their own, so pvData must be set to them. The count is
  // unchanged, and the resize inside moves nothing.
  BindStorage(c, SafeArrayTotalCount(c));
  *out = c;
  return S_OK;
}

// ---- VARIANT lifetime ----------------------------------------------------------

void VariantInit(VARIANT* v)
{
  // Nothing is released here, so this is for values that own nothing yet; VariantClear is the call
  // for a value in use.
  v->vt = VT_EMPTY;
  v->llVal = 0;
}

// Gives up what the value owns and leaves it VT_EMPTY. With VT_BYREF set it owns nothing, so the
// target is left alone.
HRESULT VariantClear(VARIANT* v)
{
  if (!v)
    return E_INVALIDARG;
  if (!(v->vt & VT_BYREF)) {
    if (v->vt & VT_ARRAY) {
      // Checked before anything changes, so a value with a locked array stays whole when the call
      // fails.
      if (v->parray && v->parray->cLocks)
        return DISP_E_ARRAYISLOCKED;
      SafeArrayDestroy(v->parray);
    } else if ((v->vt == VT_DISPATCH || v->vt == VT_UNKNOWN) && v->punkVal) {
      v->punkVal->Release();
    }
  }
  v->bstrVal.clear();
  v->vt = VT_EMPTY;
  v->llVal = 0;
  v->decVal = DECIMAL{};
  return S_OK;
}

// Builds the full copy in tmp before touching dest. A failed copy leaves dest as it was, and src
// may even lie inside an array that dest owns, since dest is cleared only afterwards.
HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
  if (!dest || !src)
    return E_INVALIDARG;
  if (dest == src)
    return S_OK;
  VARIANT tmp;
  tmp.vt = src->vt;
  tmp.llVal = src->llVal;
  tmp.decVal = src->decVal;
  if (src->vt & VT_BYREF) {
    // the reference itself is copied
  } else if (src->vt & VT_ARRAY) {
    HRESULT hr = SafeArrayCopy(src->parray, &tmp.parray);
    if (hr < 0) {
      // The destructor of tmp runs on return, and as VT_EMPTY it has no array to free.
      tmp.vt = VT_EMPTY;
      return hr;
    }
  } else if (src->vt == VT_BSTR) {
    tmp.bstrVal = src->bstrVal;
  } else if ((src->vt == VT_DISPATCH || src->vt == VT_UNKNOWN) && src->punkVal) {
    src->punkVal->AddRef();
  }
  // Cleared here, not left to the move assignment, because that one cannot report a locked array.
  // On failure tmp releases the copy just made.
  HRESULT hr = VariantClear(dest);
  if (hr < 0)
    return hr;
  *dest = std::move(tmp);
  return S_OK;
}

VARIANT::VARIANT(const VARIANT& other) : llVal(0) { VariantCopy(this, &other); }

VARIANT::VARIANT(VARIANT&& other) noexcept
    : vt(other.vt), llVal(other.llVal), decVal(other.decVal), bstrVal(std::move(other.bstrVal))
{
  // The payload now belongs to this value. Were the source not marked empty, its destructor would
  // release the same array or interface a second time.
  other.vt = VT_EMPTY;
  other.llVal = 0;
}

VARIANT& VARIANT::operator=(const VARIANT& other)
{
  VariantCopy(this, &other);
  return *this;
}

VARIANT& VARIANT::operator=(VARIANT&& other) noexcept
{
  if (this != &other) {
    VariantClear(this);
    vt = other.vt;
    llVal = other.llVal;
    decVal = other.decVal;
    bstrVal = std::move(other.bstrVal);
    other.vt = VT_EMPTY;
    other.llVal = 0;
  }
  return *this;
}

// Lets the functions below return early at any point, since local values release what they hold.
VARIANT::~VARIANT() { VariantClear(this); }

// Copies the value a VT_BYREF variant points at into an owned one; without the flag it is a plain
// copy.
static HRESULT Deref(const VARIANT* src, VARIANT* out)
{
  if (!(src->vt & VT_BYREF))
    return VariantCopy(out, src);
  VARTYPE base = src->vt & ~VT_BYREF;
  if (!src->byref)
    return E_INVALIDARG;
  // A reference to a VARIANT may itself hold a reference, so this goes back through VariantCopyInd
  // until a plain value is found.
  if (base == VT_VARIANT)
    return VariantCopyInd(out, src->pvarVal);
  VARIANT v;
  v.vt = base;
  if (base & VT_ARRAY) {
    HRESULT hr = SafeArrayCopy(*src->pparray, &v.parray);
    if (hr < 0) {
      v.vt = VT_EMPTY;
      return hr;
    }
  } else {
    switch (base) {
      case VT_BSTR:
        v.bstrVal = *src->pbstrVal;
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        v.punkVal = *src->ppunkVal;
        if (v.punkVal)
          v.punkVal->AddRef();
        break;
      case VT_DECIMAL:
        v.decVal = *src->pdecVal;
        break;
      default: {
        ULONG size = VarTypeElementSize(base);
        // Only values of up to 8 bytes fit in llVal, which shares its storage with the numeric
        // members; larger kinds have their own cases above.
        if (size == 0 || size > 8) {
          v.vt = VT_EMPTY;
          return DISP_E_BADVARTYPE;
        }
        std::memcpy(&v.llVal, src->byref, size);
        break;
      }
    }
  }
  *out = std::move(v);
  return S_OK;
}

// Works through a temporary, so src and dest may be the same variant: the target is read before
// the reference is overwritten.
HRESULT VariantCopyInd(VARIANT* dest, const VARIANT* src)
{
  if (!dest || !src)
    return E_INVALIDARG;
  VARIANT tmp;
  HRESULT hr = Deref(src, &tmp);
  if (hr < 0)
    return hr;
  *dest = std::move(tmp);
  return S_OK;
}

// ---- numbers and texts ----------------------------------------------------------

double VarRoundHalfEven(double value)
{
  // So 2.5 gives 2 and 3.5 gives 4. Code that changes the thread's rounding mode would change
  // conversions too.
  double r = std::nearbyint(value); // the default rounding mode is to nearest, ties to even
  return r;
}

// Writes the value with at most the given number of significant digits, in exponent form when %G
// chooses it: 1e20 at 15 digits gives "1E+20".
std::string VarFormatDouble(double value, int digits)
{
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value > 0 ? "INF" : "-INF";
  // Also catches negative zero, which %G would print as "-0".
  if (value == 0)
    return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", digits, value);
  std::string s = buf;
  // %G gives "1E+20" and "1E-05" as wanted; trim a trailing point
  size_t e = s.find('E');
  std::string mant = e == std::string::npos ? s : s.substr(0, e);
  std::string expo = e == std::string::npos ? "" : s.substr(e);
  if (mant.find('.') != std::string::npos) {
    while (!mant.empty() && mant.back() == '0')
      mant.pop_back();
    if (!mant.empty() && mant.back() == '.')
      mant.pop_back();
  }
  if (!expo.empty()) {
    // "E+020" never appears with glibc; keep at least two exponent digits
    char sign = expo[1];
    std::string d = expo.substr(2);
    while (d.size() > 2 && d[0] == '0')
      d.erase(0, 1);
    expo = std::string("E") + sign + d;
  }
  return mant + expo;
}

// Accepts &H and &O literals or a decimal number, with blanks around it, and must use up the whole
// text. On failure out is not written.
bool VarParseNumber(const std::string& text, double* out)
{
  size_t i = 0, n = text.size();
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < n && space(text[i]))
    ++i;
  while (n > i && space(text[n - 1]))
    --n;
  if (i >= n)
    return false;
  std::string s = text.substr(i, n - i);
  if (s.size() > 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    int base = (s[1] == 'H' || s[1] == 'h') ? 16 : 8;
    uint64_t v = 0;
    for (size_t k = 2; k < s.size(); ++k) {
      int d;
      char c = s[k];
      if (c >= '0' && c <= '9')
        d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f')
        d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F')
        d = c - 'A' + 10;
      else
        return false;
      // Refuses 8 and 9 in an octal literal, which the digit test above lets through.
      if (d >= base)
        return false;
      v = v * base + d;
      // Testing after every digit keeps v within 32 bits, so the next multiplication cannot
      // overflow 64.
      if (v > 0xFFFFFFFFull)
        return false;
    }
    // 32-bit two's complement as the conversion gives it
    *out = v > 0x7FFFFFFF ? static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v))) : double(v);
    return true;
  }
  // The text is checked by hand and rebuilt for strtod. That removes the commas and keeps out
  // forms strtod would take by itself, such as "inf", "nan" or "0x10".
  std::string clean;
  size_t k = 0;
  if (k < s.size() && (s[k] == '+' || s[k] == '-'))
    clean.push_back(s[k++]);
  bool digits = false, point = false;
  for (; k < s.size(); ++k) {
    char c = s[k];
    if (c >= '0' && c <= '9') {
      clean.push_back(c);
      digits = true;
    } else if (c == ',' && !point && digits) {
      continue; // thousands separator
    } else if (c == '.' && !point) {
      clean.push_back(c);
      point = true;
    } else {
      break;
    }
  }
  if (!digits)
    return false;
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    clean.push_back('e');
    ++k;
    if (k < s.size() && (s[k] == '+' || s[k] == '-'))
      clean.push_back(s[k++]);
    bool ed = false;
    for (; k < s.size() && s[k] >= '0' && s[k] <= '9'; ++k) {
      clean.push_back(s[k]);
      ed = true;
    }
    // An exponent needs at least one digit, so "1e" is refused.
    if (!ed)
      return false;
  }
  if (k != s.size())
    return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(clean.c_str(), &end);
  // A number too large for a double, such as "1e999", comes back from strtod as infinity and is
  // refused.
  if (end != clean.c_str() + clean.size() || !std::isfinite(v))
    return false;
  *out = v;
  return true;
}


static std::string Trimmed(const std::string& s)
{
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos)
    return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The magnitude is a 96-bit integer, Hi32 * 2^64 + Lo64, divided by ten to the scale: 1225 with
// scale 2 is 12.25. Digits beyond a double's precision are lost.
double VarDecimalToDouble(const DECIMAL& d)
{
  double magnitude = static_cast<double>(d.Hi32) * 18446744073709551616.0 + static_cast<double>(d.Lo64);
  double value = magnitude / std::pow(10.0, d.scale);
  return (d.sign & DECIMAL_NEG) ? -value : value;
}

// A scalar value as a double; DISP_E_TYPEMISMATCH when it is not a number
static HRESULT AsDouble(const VARIANT& v, double* out, bool* isInteger, int64_t* integer)
{
  *isInteger = false;
  // Cases that break have set integer and share the ending below, which reports an exact whole
  // number beside the double; a double alone loses digits above 2^53. Cases that return directly
  // leave integer unset, so callers must test isInteger first. Numeric text takes that second way,
  // even "42".
  switch (v.vt) {
    case VT_EMPTY:
      *out = 0;
      *isInteger = true;
      *integer = 0;
      return S_OK;
    case VT_I1:
      *integer = v.cVal;
      break;
    case VT_UI1:
      *integer = v.bVal;
      break;
    case VT_I2:
      *integer = v.iVal;
      break;
    case VT_UI2:
      *integer = v.uiVal;
      break;
    case VT_I4:
    case VT_INT:
      *integer = v.lVal;
      break;
    case VT_UI4:
    case VT_UINT:
      *integer = v.ulVal;
      break;
    case VT_I8:
      *integer = v.llVal;
      break;
    case VT_UI8:
      // Above the int64_t range the value cannot go into integer, so it is passed on as a double
      // only.
      if (v.ullVal > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        *out = static_cast<double>(v.ullVal);
        return S_OK;
      }
      *integer = static_cast<int64_t>(v.ullVal);
      break;
    // True counts as -1, so a boolean becomes -1 and not 1 in a numeric type.
    case VT_BOOL:
      *integer = v.boolVal ? -1 : 0;
      break;
    case VT_R4:
      *out = v.fltVal;
      return S_OK;
    case VT_R8:
    case VT_DATE:
      *out = v.dblVal;
      return S_OK;
    case VT_CY:
      *out = static_cast<double>(v.cyVal) / 10000.0;
      return S_OK;
    case VT_DECIMAL:
      *out = VarDecimalToDouble(v.decVal);
      return S_OK;
    case VT_BSTR: {
      double d;
      if (!VarParseNumber(v.bstrVal, &d))
        return DISP_E_TYPEMISMATCH;
      *out = d;
      return S_OK;
    }
    default:
      return DISP_E_TYPEMISMATCH;
  }
  *isInteger = true;
  *out = static_cast<double>(*integer);
  return S_OK;
}

// Rounds before checking the range. For 0 to 255, 255.4 becomes 255 and fits, while 255.5 becomes
// 256 and overflows. Exact integers skip the double and are compared directly.
static HRESULT ToInteger(double d, bool isInt, int64_t i, int64_t lo, int64_t hi, int64_t* out)
{
  if (!isInt) {
    if (!std::isfinite(d))
      return DISP_E_OVERFLOW;
    double r = VarRoundHalfEven(d);
    if (r < static_cast<double>(lo) || r > static_cast<double>(hi))
      return DISP_E_OVERFLOW;
    *out = static_cast<int64_t>(r);
    return S_OK;
  }
  if (i < lo || i > hi)
    return DISP_E_OVERFLOW;
  *out = i;
  return S_OK;
}

// The whole number within the range of the member's type into that member,
// the rest of the value cleared (the member set even where it overflows).
template <class T>
static HRESULT IntegerInto(double d, bool isInt, int64_t i, VARIANT* r, T VARIANT::*member)
{
  // Stays 0 when ToInteger fails, so an overflowing value leaves zero in the member and the error
  // in hr.
  int64_t n = 0;
  const HRESULT hr = ToInteger(d, isInt, i, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), &n);
  r->llVal = 0;
  r->*member = static_cast<T>(n);
  return hr;
}

// Reads an object's default property, without arguments, to stand for the object in a conversion.
// Any failure of the call becomes a type mismatch, and a result that is again a VT_DISPATCH is
// refused instead of being followed.
static HRESULT DefaultValue(const VARIANT& v, VARIANT* out)
{
  if (!v.pdispVal)
    return DISP_E_TYPEMISMATCH;
  IDispatch* d = nullptr;
  if (v.vt == VT_DISPATCH)
    d = v.pdispVal;
  if (!d)
    return DISP_E_TYPEMISMATCH;
  DISPPARAMS none;
  VARIANT r;
  HRESULT hr = d->Invoke(DISPID_VALUE, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &r, nullptr, nullptr);
  if (hr < 0)
    return DISP_E_TYPEMISMATCH;
  if (r.vt == VT_DISPATCH)
    return DISP_E_TYPEMISMATCH;
  *out = std::move(r);
  return S_OK;
}

// Converts src to vt and stores the result in dest. Work is done on v, an owned copy with
// references followed, so src and dest may be the same variant; a conversion that cannot be made
// returns its error before dest is assigned.
HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT flags, VARTYPE vt)
{
  if (!dest || !src)
    return E_INVALIDARG;
  VARIANT v;
  HRESULT hr = VariantCopyInd(&v, src);
  if (hr < 0)
    return hr;
  // Comes before the refusals below, so an array, error or null value can still be copied to its
  // own type.
  if (vt == v.vt || vt == VT_VARIANT) {
    *dest = std::move(v);
    return S_OK;
  }
  if ((v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN) && vt != VT_DISPATCH && vt != VT_UNKNOWN) {
    if (flags & VARIANT_NOVALUEPROP)
      return DISP_E_TYPEMISMATCH;
    VARIANT inner;
    if (v.vt != VT_DISPATCH)
      return DISP_E_TYPEMISMATCH;
    hr = DefaultValue(v, &inner);
    if (hr < 0)
      return hr;
    // Starts again with the property's value as the source, so it passes through the same checks
    // and conversions.
    return VariantChangeType(dest, &inner, flags, vt);
  }
  if ((v.vt & VT_ARRAY) || (vt & VT_ARRAY) || v.vt == VT_ERROR || v.vt == VT_NULL) {
    if (vt == VT_EMPTY && v.vt == VT_NULL)
      return DISP_E_TYPEMISMATCH;
    return DISP_E_TYPEMISMATCH;
  }
  VARIANT r;
  r.vt = vt;
  switch (vt) {
    case VT_EMPTY:
      VariantClear(dest);
      return S_OK;
    case VT_NULL:
      return DISP_E_TYPEMISMATCH;
    case VT_BSTR: {
      switch (v.vt) {
        case VT_EMPTY:
          r.bstrVal.clear();
          break;
        case VT_BOOL:
          r.bstrVal = v.boolVal ? "True" : "False";
          break;
        // Seven digits are what a float holds reliably: 0.1f prints as "0.1", not
        // "0.100000001490116".
        case VT_R4:
          r.bstrVal = VarFormatDouble(v.fltVal, 7);
          break;
        // Fifteen digits hide binary noise, so 0.1 + 0.2 prints as "0.3". A date is written as its
        // plain number.
        case VT_R8:
        case VT_DATE:
          r.bstrVal = VarFormatDouble(v.dblVal, 15);
          break;
        case VT_CY: {
          r.bstrVal = VarFormatDouble(static_cast<double>(v.cyVal) / 10000.0, 19);
          break;
        }
        case VT_DECIMAL:
          r.bstrVal = VarFormatDouble(VarDecimalToDouble(v.decVal), 28);
          break;
        // Printed directly because values above the int64_t range would reach the default case
        // without an integer.
        case VT_UI8:
          r.bstrVal = std::to_string(v.ullVal);
          break;
        // Only the integer types that AsDouble reports exactly get this far, so i is set and d is
        // not needed.
        default: {
          double d;
          bool isInt;
          int64_t i = 0;
          hr = AsDouble(v, &d, &isInt, &i);
          if (hr < 0)
            return hr;
          r.bstrVal = std::to_string(i);
          break;
        }
      }
      *dest = std::move(r);
      return S_OK;
    }
    case VT_BOOL: {
      if (v.vt == VT_BSTR) {
        std::string t = Trimmed(v.bstrVal);
        // Words are tried before numbers. Other text must parse as a number, and any nonzero one
        // is true: "2" gives true, "0.0" gives false.
        if (NamesEqual(t, "True") || NamesEqual(t, "#TRUE#")) {
          r.boolVal = VARIANT_TRUE;
        } else if (NamesEqual(t, "False") || NamesEqual(t, "#FALSE#")) {
          r.boolVal = VARIANT_FALSE;
        } else {
          double d;
          if (!VarParseNumber(t, &d))
            return DISP_E_TYPEMISMATCH;
          r.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        }
      } else {
        double d;
        bool isInt;
        int64_t i = 0;
        hr = AsDouble(v, &d, &isInt, &i);
        if (hr < 0)
          return hr;
        r.boolVal = (isInt ? i != 0 : d != 0) ? VARIANT_TRUE : VARIANT_FALSE;
      }
      *dest = std::move(r);
      return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
      if (v.vt == VT_EMPTY) {
        r.punkVal = nullptr;
        *dest = std::move(r);
        return S_OK;
      }
      if (v.vt != VT_DISPATCH && v.vt != VT_UNKNOWN)
        return DISP_E_TYPEMISMATCH;
      // A null interface pointer is a valid value and converts to a null pointer of the other
      // kind.
      if (!v.punkVal) {
        r.punkVal = nullptr;
        *dest = std::move(r);
        return S_OK;
      }
      void* p = nullptr;
      hr = v.punkVal->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &p);
      if (hr < 0 || !p)
        return DISP_E_TYPEMISMATCH;
      // QueryInterface already added a reference for its caller; r takes it over, so there is no
      // AddRef here.
      r.punkVal = static_cast<IUnknown*>(p);
      *dest = std::move(r);
      return S_OK;
    }
    default:
      break;
  }
  double d;
  bool isInt;
  int64_t i = 0;
  hr = AsDouble(v, &d, &isInt, &i);
  if (hr < 0)
    return hr;
  switch (vt) {
    case VT_I1:
      hr = IntegerInto(d, isInt, i, &r, &VARIANT::cVal);
      break;
    case VT_UI1:
      hr = IntegerInto(d, isInt, i, &r, &VARIANT::bVal);
      break;
    case VT_I2:
      hr = IntegerInto(d, isInt, i, &r, &VARIANT::iVal);
      break;
    case VT_UI2:
      hr = IntegerInto(d, isInt, i, &r, &VARIANT::uiVal);
      break;
    case VT_I4:
    case VT_INT:
      hr = IntegerInto(d, isInt, i, &r, &VARIANT::lVal);
      break;
    case VT_UI4:
    case VT_UINT:
      hr = IntegerInto(d, isInt, i, &r, &VARIANT::ulVal);
      break;
    case VT_I8:
      // The upper limit is 2^63, one more than the largest int64_t, so it is excluded with >=,
      // while -2^63 itself fits. An exact integer needs no check.
      if (!isInt && (d < -9.2233720368547758e18 || d >= 9.2233720368547758e18))
        hr = DISP_E_OVERFLOW;
      else
        r.llVal = isInt ? i : static_cast<int64_t>(VarRoundHalfEven(d));
      break;
    case VT_UI8:
      if (isInt ? i < 0 : (d < 0 || d >= 1.8446744073709552e19))
        hr = DISP_E_OVERFLOW;
      else
        r.ullVal = isInt ? static_cast<uint64_t>(i) : static_cast<uint64_t>(VarRoundHalfEven(d));
      break;
    case VT_R4:
      if (std::fabs(d) > std::numeric_limits<float>::max())
        hr = DISP_E_OVERFLOW;
      else
        r.fltVal = static_cast<float>(d);
      break;
    case VT_R8:
      r.dblVal = d;
      break;
    case VT_DATE:
      if (d < -657434.0 || d > 2958465.999999)
        hr = DISP_E_OVERFLOW;
      else
        r.date = d;
      break;
    case VT_CY: {
      // Currency is stored as a count of ten-thousandths, so 1.5 becomes 15000. The range test is
      // written in the negative so that a NaN fails it too.
      double scaled = VarRoundHalfEven(d * 10000.0);
      if (!(scaled > -9.2233720368547758e18 && scaled < 9.2233720368547758e18))
        hr = DISP_E_OVERFLOW;
      else
        r.cyVal = static_cast<int64_t>(scaled);
      break;
    }
    case VT_DECIMAL: {
      DECIMAL dec;
      double a = std::fabs(d);
      if (a >= 7.9e28) {
        hr = DISP_E_OVERFLOW;
        break;
      }
      // Looks for the fewest decimal places that bring the value within 1e-9 of a whole number:
      // 12.25 gives 122.5, then 1225, so scale is 2. It stops at 15 places, or before the scaled
      // value would pass 1.8e19, which keeps a scaled-up number within Lo64.
      int scale = 0;
      while (scale < 15 && std::fabs(a * std::pow(10.0, scale) - std::nearbyint(a * std::pow(10.0, scale))) > 1e-9 &&
             a * std::pow(10.0, scale + 1) < 1.8e19)
        ++scale;
      double m = std::nearbyint(a * std::pow(10.0, scale));
      dec.scale = static_cast<uint8_t>(scale);
      dec.sign = d < 0 ? DECIMAL_NEG : 0;
      // Splits the whole number into its part above 2^64 and the rest: 1e20 gives Hi32 5 and Lo64
      // 7766279631452241920.
      dec.Hi32 = static_cast<uint32_t>(std::floor(m / 18446744073709551616.0));
      dec.Lo64 = static_cast<uint64_t>(std::fmod(m, 18446744073709551616.0));
      r.decVal = dec;
      break;
    }
    default:
      return DISP_E_BADVARTYPE;
  }
  if (hr < 0)
    return hr;
  *dest = std::move(r);
  return S_OK;
}

// The locale has no effect: numbers and texts convert the same way for every LCID.
HRESULT VariantChangeTypeEx(VARIANT* dest, const VARIANT* src, LCID, USHORT flags, VARTYPE vt)
{
  return VariantChangeType(dest, src, flags, vt);
}

VARIANT VariantI4(LONG value)
{
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

VARIANT VariantI2(SHORT value)
{
  VARIANT v;
  v.vt = VT_I2;
  v.iVal = value;
  return v;
}

VARIANT VariantR8(double value)
{
  VARIANT v;
  v.vt = VT_R8;
  v.dblVal = value;
  return v;
}

VARIANT VariantR4(float value)
{
  VARIANT v;
  v.vt = VT_R4;
  v.fltVal = value;
  return v;
}

VARIANT VariantBool(bool value)
{
  VARIANT v;
  v.vt = VT_BOOL;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

VARIANT VariantBstr(const std::string& text)
{
  VARIANT v;
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}

// The variant takes a reference of its own, which its destructor releases; the caller keeps the
// one it had.
VARIANT VariantDispatch(IDispatch* object)
{
  VARIANT v;
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  if (object)
    object->AddRef();
  return v;
}

// Marks an argument that was left out. VariantIsMissing checks both the type and the code, so
// another VT_ERROR value does not count as missing.
VARIANT VariantMissing()
{
  VARIANT v;
  v.vt = VT_ERROR;
  v.scode = DISP_E_PARAMNOTFOUND;
  return v;
}

bool VariantIsMissing(const VARIANT& v) { return v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND; }

// Takes over psa without copying it, so the caller must not destroy the array afterwards. The type
// is VT_ARRAY combined with the element type, and a null array gives an empty variant.
VARIANT VariantArray(SAFEARRAY* psa)
{
  VARIANT v;
  if (!psa)
    return v;
  v.vt = VT_ARRAY | psa->vt;
  v.parray = psa;
  return v;
}
