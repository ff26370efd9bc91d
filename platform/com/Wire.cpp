/*
 * Turns a Frame into the length-prefixed bytes sent between client and server, and turns received
 * bytes back into a Frame. Encode drives a Writer over one growing buffer and Decode drives a
 * Reader over the bytes left, and the two must go through the fields in the same order, since the
 * bytes carry no field names. Values recurse through arrays of VARIANT, with kMaxDepth as the
 * limit on both sides, and objects cross as ids that the ObjectMap gives and resolves. Failure
 * sticks: Writer clears ok, Reader returns false with a reason, and the caller's output is set
 * only after the whole frame has succeeded.
 */
#include "com/Wire.h"

#include <algorithm>
#include <cstring>

namespace comwire {

namespace {

// Appends to a buffer owned by Encode. Once ok is false it never becomes true again; some methods
// may still append after that, which does no harm because Encode then drops the whole buffer.
struct Writer {
  std::vector<uint8_t>& b;
  ObjectMap* map;
  bool ok = true;
  void U8(uint8_t v) { b.push_back(v); }
  void U16(uint16_t v)
  {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }
  // Lowest byte first, by shifts, so the result does not depend on the host's byte order: 0x0102
  // gives 02 01 00 00.
  void U32(uint32_t v)
  {
    for (int i = 0; i < 4; ++i)
      b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v)
  {
    for (int i = 0; i < 8; ++i)
      b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Bytes(const void* p, size_t n)
  {
    const auto* c = static_cast<const uint8_t*>(p);
    b.insert(b.end(), c, c + n);
  }
  // The length counts bytes, not characters. Reader::Text refuses anything that is not UTF-8, so s
  // has to be UTF-8 for the other side to accept the frame.
  void Text(const std::string& s)
  {
    U32(static_cast<uint32_t>(s.size()));
    Bytes(s.data(), s.size());
  }
  // Written field by field, 16 bytes in all, so that the three integer fields have a fixed byte
  // order; Data4 is already a plain run of bytes.
  void Guid(const GUID& g)
  {
    U32(g.Data1);
    U16(g.Data2);
    U16(g.Data3);
    Bytes(g.Data4, 8);
  }
  void Object(IUnknown* p)
  {
    // A null object still takes its full five bytes, kind and id 0; Reader::Object refuses kNone
    // with any other id.
    if (!p) {
      U8(kNone);
      U32(0);
      return;
    }
    uint32_t id = 0;
    ObjectKind kind = kNone;
    if (!map || !map->Export(p, &id, &kind)) {
      ok = false;
      return;
    }
    U8(kind);
    U32(id);
  }
  // Writes the bytes of one value without its type, which the caller has already written. p must
  // point at storage of exactly the type vt names.
  void Scalar(VARTYPE vt, const void* p)
  {
    switch (vt) {
      case VT_EMPTY:
      case VT_NULL:
        break;
      case VT_BSTR:
        Text(*static_cast<const BSTR*>(p));
        break;
      case VT_DECIMAL: {
        const auto* d = static_cast<const DECIMAL*>(p);
        U16(d->wReserved);
        U8(d->scale);
        U8(d->sign);
        U32(d->Hi32);
        U64(d->Lo64);
        break;
      }
      case VT_DISPATCH:
      case VT_UNKNOWN:
        Object(*static_cast<IUnknown* const*>(p));
        break;
      case VT_VARIANT:
        Value(*static_cast<const VARIANT*>(p), 0);
        break;
      default: {
        // The remaining types are copied as they lie in memory. A size of 0 means an unknown type,
        // and more than 8 bytes would read past the llVal that Value passes in.
        ULONG n = VarTypeElementSize(vt);
        if (n == 0 || n > 8) {
          ok = false;
          return;
        }
        Bytes(p, n);
        break;
      }
    }
  }
  // Writes the type and then the bytes. References are followed first, so the reader receives the
  // value and not a pointer; whether an argument was by reference travels separately, in
  // Frame::byRef.
  void Value(const VARIANT& v, int depth)
  {
    if (depth > kMaxDepth) {
      ok = false;
      return;
    }
    VARIANT plain;
    const VARIANT* src = &v;
    // A reference to a plain VARIANT is read where it stands, which saves a deep copy of an array
    // or a long text. Other by-reference forms, including a reference to a VARIANT that is itself
    // one, go through VariantCopyInd into plain, which lives until this call returns.
    if (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal && !(v.pvarVal->vt & VT_BYREF)) {
      src = v.pvarVal;
    } else if (v.vt & VT_BYREF) {
      if (VariantCopyInd(&plain, &v) < 0) {
        ok = false;
        return;
      }
      src = &plain;
    }
    U16(src->vt);
    if (src->vt & VT_ARRAY) {
      const SAFEARRAY* a = src->parray;
      // A null array is marked by element type VT_EMPTY with 0 dimensions, a pair that a real
      // array cannot have on the wire, and Reader::Value turns it back into a null parray of the
      // same type.
      if (!a) {
        U16(VT_EMPTY);
        U16(0);
        return;
      }
      U16(a->vt);
      U16(a->cDims);
      for (const auto& bound : a->rgsabound) {
        U32(bound.cElements);
        U32(static_cast<uint32_t>(bound.lLbound));
      }
      ULONG n = SafeArrayTotalCount(a);
      if (a->vt == VT_VARIANT) {
        // Each element carries its own type, so a VARIANT array may hold further arrays; depth + 1
        // bounds that nesting.
        for (ULONG i = 0; i < n && ok; ++i)
          Value(a->variants[i], depth + 1);
      } else if (a->vt == VT_BSTR) {
        for (ULONG i = 0; i < n; ++i)
          Text(a->strings[i]);
      } else if (a->vt == VT_DISPATCH || a->vt == VT_UNKNOWN) {
        for (ULONG i = 0; i < n && ok; ++i)
          Object(a->objects[i]);
      } else if (a->vt == VT_DECIMAL) {
        // DECIMAL elements lie in bytes but are written field by field, in the order Reader::Value
        // reads them.
        for (ULONG i = 0; i < n; ++i)
          Scalar(VT_DECIMAL, a->bytes.data() + size_t(i) * a->cbElements);
      } else {
        // Fixed-size elements go out in one block. The reader takes element count times cbElements
        // bytes, so bytes must hold exactly the array's elements.
        Bytes(a->bytes.data(), a->bytes.size());
      }
      return;
    }
    switch (src->vt) {
      case VT_BSTR:
        Text(src->bstrVal);
        break;
      case VT_DECIMAL:
        Scalar(VT_DECIMAL, &src->decVal);
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        Object(src->punkVal);
        break;
      case VT_VARIANT:
        ok = false;
        break;
      default:
        // The members of the union share one address, so a pointer to llVal serves for each
        // narrower type too.
        Scalar(src->vt, &src->llVal);
        break;
    }
  }
};

// Walks a buffer it does not own: p is the next byte and n the count left, and the two must always
// move together. After a false return the position is not restored, so callers stop at the first
// failure.
struct Reader {
  const uint8_t* p;
  size_t n;
  ObjectMap* map;
  std::string error;
  // Returns false so that a check can end with return Fail(...). The first reason is kept, as it
  // is the one nearest the cause.
  bool Fail(const char* why)
  {
    if (error.empty())
      error = why;
    return false;
  }
  // Compares without subtracting, so n cannot wrap below zero. It has to come before each direct
  // read through p.
  bool Need(size_t k)
  {
    if (n < k)
      return Fail("the frame ends early");
    return true;
  }
  bool U8(uint8_t* v)
  {
    if (!Need(1))
      return false;
    *v = *p++;
    --n;
    return true;
  }
  bool U16(uint16_t* v)
  {
    if (!Need(2))
      return false;
    *v = static_cast<uint16_t>(p[0] | (p[1] << 8));
    p += 2;
    n -= 2;
    return true;
  }
  bool U32(uint32_t* v)
  {
    if (!Need(4))
      return false;
    *v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    p += 4;
    n -= 4;
    return true;
  }
  bool I32(int32_t* v)
  {
    uint32_t u;
    if (!U32(&u))
      return false;
    *v = static_cast<int32_t>(u);
    return true;
  }
  bool U64(uint64_t* v)
  {
    uint32_t lo, hi;
    if (!U32(&lo) || !U32(&hi))
      return false;
    *v = (uint64_t(hi) << 32) | lo;
    return true;
  }
  bool Bytes(void* out, size_t k)
  {
    if (!Need(k))
      return false;
    std::memcpy(out, p, k);
    p += k;
    n -= k;
    return true;
  }
  bool Text(std::string* s)
  {
    uint32_t len;
    if (!U32(&len))
      return false;
    // The length is checked before anything is allocated, so a false length of 4 GB in a short
    // frame costs nothing.
    if (len > n)
      return Fail("a text runs past the frame");
    if (!IsValidUtf8(reinterpret_cast<const char*>(p), len))
      return Fail("a text is not UTF-8");
    s->assign(reinterpret_cast<const char*>(p), len);
    p += len;
    n -= len;
    return true;
  }
  bool Guid(GUID* g)
  {
    return U32(&g->Data1) && U16(&g->Data2) && U16(&g->Data3) && Bytes(g->Data4, 8);
  }
  // On success *out is either null, for kNone, or an object whose reference now belongs to the
  // caller. An Import that reports success but gives no object is refused as well.
  bool Object(IUnknown** out)
  {
    uint8_t kind;
    uint32_t id;
    if (!U8(&kind) || !U32(&id))
      return false;
    *out = nullptr;
    if (kind == kNone)
      return id == 0 ? true : Fail("an empty object with an id");
    if (kind != kDispatch && kind != kEnum)
      return Fail("an unknown object kind");
    if (!map || !map->Import(id, static_cast<ObjectKind>(kind), out) || !*out)
      return Fail("an object id that was never given");
    return true;
  }
  static bool ScalarType(VARTYPE vt)
  {
    switch (vt) {
      case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE:
      case VT_BSTR: case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_UNKNOWN: case VT_DECIMAL:
      case VT_I1: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8: case VT_INT: case VT_UINT:
        return true;
      default:
        return false;
    }
  }
  // the smallest encoded size of an element, to check counts before allocating
  static size_t MinSize(VARTYPE vt)
  {
    // These follow the encoding: a VARIANT is at least its u16 type, a text its u32 length, an
    // object u8 + u32 = 5, and a DECIMAL 2 + 1 + 1 + 4 + 8 = 16.
    switch (vt) {
      case VT_VARIANT: return 2;
      case VT_BSTR: return 4;
      case VT_DISPATCH: case VT_UNKNOWN: return 5;
      case VT_DECIMAL: return 16;
      default: return VarTypeElementSize(vt);
    }
  }
  bool Value(VARIANT* v, int depth)
  {
    // The input decides how deep this recurses. One level of a one-element array costs only 14
    // bytes (type, element type, dimensions, one bound), so without the limit a frame of legal
    // size could exhaust the stack.
    if (depth > kMaxDepth)
      return Fail("values nest too deeply");
    uint16_t vt;
    if (!U16(&vt))
      return false;
    // Built apart and moved to *v only when complete. On an early return its destructor frees the
    // array, texts and object references read so far.
    VARIANT r;
    if (vt & VT_ARRAY) {
      uint16_t el, dims;
      if (!U16(&el) || !U16(&dims))
        return false;
      // an array without data (a null array) keeps its type
      if (el == VT_EMPTY && dims == 0) {
        r.vt = vt;
        r.parray = nullptr;
        *v = std::move(r);
        return true;
      }
      if (vt != (VT_ARRAY | el))
        return Fail("an array's type does not match its elements");
      // VT_EMPTY and VT_NULL are fine as single values but carry no bytes, so they cannot be array
      // elements. VT_VARIANT is the reverse: an element type, but not a type for a single value.
      if ((!ScalarType(el) && el != VT_VARIANT) || el == VT_EMPTY || el == VT_NULL)
        return Fail("an array of an unknown type");
      if (dims == 0 || dims > kMaxDims)
        return Fail("an array with a bad dimension count");
      std::vector<SAFEARRAYBOUND> bounds(dims);
      uint64_t total = 1;
      for (auto& b : bounds) {
        uint32_t lb;
        if (!U32(&b.cElements) || !U32(&lb))
          return false;
        b.lLbound = static_cast<LONG>(lb);
        total *= b.cElements;
        // Checked after each dimension, while the product is still small: total is at most n
        // before the next multiplication, so bounds such as 65536 × 65536 are caught instead of
        // wrapping round.
        if (total > n)
          return Fail("an array's element count runs past the frame");
      }
      // The real lower limit, tested before SafeArrayCreate allocates: 1000 texts need at least
      // 4000 bytes left in the frame.
      if (total * MinSize(el) > n)
        return Fail("an array's element count runs past the frame");
      SAFEARRAY* a = SafeArrayCreate(el, dims, bounds.data());
      if (!a)
        return Fail("an array that cannot be made");
      // r takes ownership before the elements are read, so a bad element halfway through still
      // frees the array and the elements already filled.
      r.vt = vt;
      r.parray = a;
      for (uint64_t i = 0; i < total; ++i) {
        bool ok;
        if (el == VT_VARIANT) {
          ok = Value(&a->variants[i], depth + 1);
        } else if (el == VT_BSTR) {
          ok = Text(&a->strings[i]);
        } else if (el == VT_DISPATCH || el == VT_UNKNOWN) {
          ok = Object(&a->objects[i]);
        } else if (el == VT_DECIMAL) {
          DECIMAL d;
          ok = U16(&d.wReserved) && U8(&d.scale) && U8(&d.sign) && U32(&d.Hi32) && U64(&d.Lo64);
          if (ok)
            std::memcpy(a->bytes.data() + i * a->cbElements, &d, sizeof d);
        } else {
          ok = Bytes(a->bytes.data() + i * a->cbElements, a->cbElements);
        }
        if (!ok)
          return false;
      }
      *v = std::move(r);
      return true;
    }
    if (!ScalarType(vt))
      return Fail("a value of an unknown type");
    r.vt = vt;
    bool ok = true;
    switch (vt) {
      case VT_EMPTY:
      case VT_NULL:
        break;
      case VT_BSTR:
        ok = Text(&r.bstrVal);
        break;
      case VT_DECIMAL:
        ok = U16(&r.decVal.wReserved) && U8(&r.decVal.scale) && U8(&r.decVal.sign) && U32(&r.decVal.Hi32) &&
             U64(&r.decVal.Lo64);
        break;
      case VT_DISPATCH:
      case VT_UNKNOWN:
        r.punkVal = nullptr;
        ok = Object(&r.punkVal);
        break;
      default:
        // Only the low bytes are filled, two for a VT_I2 for example; the rest of llVal stays
        // zero.
        r.llVal = 0;
        ok = Bytes(&r.llVal, VarTypeElementSize(vt));
        break;
    }
    if (!ok)
      return false;
    *v = std::move(r);
    return true;
  }
  // Reads a count and checks it against the bytes left, before the caller grows a vector by it.
  // minEach is the smallest encoding of one item; the product is taken in 64 bits so that it
  // cannot wrap.
  bool Count(uint32_t* c, size_t minEach)
  {
    if (!U32(c))
      return false;
    if (static_cast<uint64_t>(*c) * minEach > n)
      return Fail("a count runs past the frame");
    return true;
  }
};

} // namespace

// Bytes a value will take, roughly (for one allocation of the frame)
size_t EstimateValue(const VARIANT& v)
{
  // Looks through one reference to a VARIANT, as Writer::Value does. The result only sizes a
  // reservation, so a low guess costs a reallocation and nothing else.
  const VARIANT* p = (v.vt == (VT_BYREF | VT_VARIANT) && v.pvarVal) ? v.pvarVal : &v;
  if ((p->vt & VT_ARRAY) && !(p->vt & VT_BYREF) && p->parray) {
    const SAFEARRAY* a = p->parray;
    size_t n = 16 + a->bytes.size();
    // Three texts of 10 bytes give 16 + 3 × 14 = 58, against 56 bytes really written for one
    // dimension.
    for (const auto& s : a->strings)
      n += 4 + s.size();
    n += a->variants.size() * 10 + a->objects.size() * 5;
    return n;
  }
  return 16 + (p->vt == VT_BSTR ? p->bstrVal.size() : 0);
}

// Builds the frame in a local buffer and moves it to *out only at the end, so *out keeps its old
// contents on failure.
bool Encode(const Frame& f, ObjectMap* map, std::vector<uint8_t>* out)
{
  std::vector<uint8_t> b;
  size_t estimate = 64 + f.result.bstrVal.size() + EstimateValue(f.result);
  for (const auto& a : f.args)
    estimate += EstimateValue(a);
  for (const VARIANT* a : f.argRefs)
    estimate += EstimateValue(*a);
  for (const auto& o : f.outs)
    estimate += EstimateValue(o.second);
  for (const auto& v : f.items)
    estimate += EstimateValue(v);
  // The cap keeps a huge value from reserving far more than a frame may hold.
  b.reserve(std::min<size_t>(estimate, kMaxFrame + 8));
  Writer w{b, map};
  // Room for the length, which is known only at the end.
  w.U32(0);
  w.U8(f.type);
  w.U32(f.request);
  switch (f.type) {
    case kCreate:
    case kGetActive:
      w.Guid(f.clsid);
      break;
    case kGetIDs:
      w.U32(f.object);
      w.U32(static_cast<uint32_t>(f.names.size()));
      for (const auto& s : f.names)
        w.Text(s);
      break;
    case kInvoke:
      w.U32(f.object);
      w.U32(static_cast<uint32_t>(f.dispid));
      w.U16(f.flags);
      // argRefs wins whenever it is not empty; otherwise args is written, which also covers a call
      // with no arguments.
      if (!f.argRefs.empty()) {
        w.U32(static_cast<uint32_t>(f.argRefs.size()));
        for (size_t i = 0; i < f.argRefs.size() && w.ok; ++i) {
          // byRef may be shorter than the arguments; those without a mark count as passed by
          // value.
          w.U8(i < f.byRef.size() ? f.byRef[i] : 0);
          w.Value(*f.argRefs[i], 0);
        }
      } else {
        w.U32(static_cast<uint32_t>(f.args.size()));
        for (size_t i = 0; i < f.args.size() && w.ok; ++i) {
          w.U8(i < f.byRef.size() ? f.byRef[i] : 0);
          w.Value(f.args[i], 0);
        }
      }
      w.U32(static_cast<uint32_t>(f.named.size()));
      for (int32_t d : f.named)
        w.U32(static_cast<uint32_t>(d));
      break;
    case kEnumReset:
    case kEnumClone:
      w.U32(f.object);
      break;
    case kRelease:
    case kEnumNext:
    case kEnumSkip:
      w.U32(f.object);
      w.U32(f.count);
      break;
    case kReply:
      w.U32(static_cast<uint32_t>(f.hr));
      // The bytes do not say which request is answered, so f.answers must match the answers the
      // receiver passes to Decode. Types not listed here send the HRESULT alone.
      switch (f.answers) {
        case kCreate:
        case kGetActive:
        case kEnumClone:
          w.Value(f.result, 0);
          break;
        case kGetIDs:
          w.U32(static_cast<uint32_t>(f.ids.size()));
          for (int32_t d : f.ids)
            w.U32(static_cast<uint32_t>(d));
          break;
        case kInvoke:
          w.Value(f.result, 0);
          w.U8(f.hasError ? 1 : 0);
          if (f.hasError) {
            w.Text(f.excep.bstrSource);
            w.Text(f.excep.bstrDescription);
            w.Text(f.excep.bstrHelpFile);
            // Holds the place of the fourth text. Decode reads and drops it; leaving it out on one
            // side only would shift every field after it.
            w.Text(std::string());
            w.U32(f.excep.dwHelpContext);
            w.U16(f.excep.wCode);
            w.U32(static_cast<uint32_t>(f.excep.scode));
          }
          w.U32(f.argErr);
          w.U32(static_cast<uint32_t>(f.outs.size()));
          for (const auto& o : f.outs) {
            w.U32(o.first);
            w.Value(o.second, 0);
          }
          break;
        case kEnumNext:
          w.U32(static_cast<uint32_t>(f.items.size()));
          for (const auto& v : f.items)
            w.Value(v, 0);
          break;
        default:
          break;
      }
      break;
    default:
      return false;
  }
  // The length does not count its own four bytes. A Release frame has 1 + 4 + 4 + 4 = 13 bytes
  // after it, so it starts 0D 00 00 00 and is 17 bytes long.
  if (!w.ok || b.size() - 4 > kMaxFrame)
    return false;
  uint32_t len = static_cast<uint32_t>(b.size() - 4);
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<uint8_t>(len >> (8 * i));
  *out = std::move(b);
  return true;
}

// data starts after the length, at the type byte. All is read into a local Frame, so a refused
// frame leaves *out alone and lets go of the objects already imported; error may be null.
bool Decode(const uint8_t* data, size_t size, FrameType answers, ObjectMap* map, Frame* out, std::string* error)
{
  Reader r{data, size, map, {}};
  Frame f;
  uint8_t type;
  bool ok = r.U8(&type) && r.U32(&f.request);
  if (ok) {
    f.type = static_cast<FrameType>(type);
    switch (type) {
      case kCreate:
      case kGetActive:
        ok = r.Guid(&f.clsid);
        break;
      case kGetIDs: {
        uint32_t c;
        ok = r.U32(&f.object) && r.Count(&c, 4);
        if (ok && c == 0)
          ok = r.Fail("no names");
        for (uint32_t i = 0; ok && i < c; ++i) {
          f.names.emplace_back();
          ok = r.Text(&f.names.back());
        }
        break;
      }
      case kInvoke: {
        uint32_t c;
        // An argument takes at least 3 bytes: the mark and a u16 type.
        ok = r.U32(&f.object) && r.I32(&f.dispid) && r.U16(&f.flags) && r.Count(&c, 3);
        for (uint32_t i = 0; ok && i < c; ++i) {
          uint8_t br = 0;
          f.args.emplace_back();
          ok = r.U8(&br) && r.Value(&f.args.back(), 0);
          if (ok && br > 1)
            ok = r.Fail("a bad by-reference mark");
          f.byRef.push_back(br);
        }
        uint32_t nc = 0;
        ok = ok && r.Count(&nc, 4);
        // Named arguments are a part of the arguments, so there cannot be more of them.
        if (ok && nc > c)
          ok = r.Fail("more named arguments than arguments");
        for (uint32_t i = 0; ok && i < nc; ++i) {
          int32_t d = 0;
          ok = r.I32(&d);
          f.named.push_back(d);
        }
        break;
      }
      case kEnumReset:
      case kEnumClone:
        ok = r.U32(&f.object);
        break;
      case kRelease:
      case kEnumNext:
      case kEnumSkip:
        ok = r.U32(&f.object) && r.U32(&f.count);
        break;
      case kReply: {
        f.answers = answers;
        ok = r.I32(&f.hr);
        switch (answers) {
          case kCreate:
          case kGetActive:
          case kEnumClone:
            ok = ok && r.Value(&f.result, 0);
            break;
          case kGetIDs: {
            uint32_t c;
            ok = ok && r.Count(&c, 4);
            for (uint32_t i = 0; ok && i < c; ++i) {
              int32_t d = 0;
              ok = r.I32(&d);
              f.ids.push_back(d);
            }
            break;
          }
          case kInvoke: {
            uint8_t has = 0;
            ok = ok && r.Value(&f.result, 0) && r.U8(&has);
            if (ok && has > 1)
              ok = r.Fail("a bad error mark");
            f.hasError = has == 1;
            if (ok && f.hasError) {
              std::string reserved;
              int32_t sc = 0;
              ok = r.Text(&f.excep.bstrSource) && r.Text(&f.excep.bstrDescription) && r.Text(&f.excep.bstrHelpFile) &&
                   r.Text(&reserved) && r.U32(&f.excep.dwHelpContext) && r.U16(&f.excep.wCode) && r.I32(&sc);
              f.excep.scode = sc;
            }
            uint32_t c = 0;
            // At least 6 bytes each: a u32 argument index and a u16 type.
            ok = ok && r.U32(&f.argErr) && r.Count(&c, 6);
            for (uint32_t i = 0; ok && i < c; ++i) {
              uint32_t at = 0;
              f.outs.emplace_back();
              ok = r.U32(&at) && r.Value(&f.outs.back().second, 0);
              f.outs.back().first = at;
            }
            break;
          }
          case kEnumNext: {
            uint32_t c;
            ok = ok && r.Count(&c, 2);
            for (uint32_t i = 0; ok && i < c; ++i) {
              f.items.emplace_back();
              ok = r.Value(&f.items.back(), 0);
            }
            break;
          }
          default:
            break;
        }
        break;
      }
      default:
        ok = r.Fail("an unknown frame type");
        break;
    }
  }
  // Leftover bytes mean that the two sides disagree about the layout, for example through a wrong
  // answers, so the frame is refused even though each field was readable.
  if (ok && r.n != 0)
    ok = r.Fail("bytes after the end of the frame");
  if (!ok) {
    if (error)
      *error = r.error.empty() ? "a bad frame" : r.error;
    return false;
  }
  *out = std::move(f);
  return true;
}

} // namespace comwire
