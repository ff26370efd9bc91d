/*
 * Creates, shares, splits and frees the counted boxes behind Value. The factories for strings,
 * arrays and records take over a box's initial count, while Obj adds a reference of its own.
 * Copying a Value shares its box, so in-place writers go through MutableStr, MutableArr or
 * MutableRec, which split a shared box first. DeepCopy splits at once, down through nested
 * elements, and Drop gives a reference back.
 */
#include "basic/Value.h"

#include "basic/Errors.h"
#include "basic/Object.h"

namespace basic {

namespace {
// Str returns a reference, so its empty answer needs an object that outlives the call.
const std::string kEmptyString;
}

Value Value::String(std::string s)
{
  Value r;
  r.vt_ = vtString;
  auto* b = new StrBox;
  b->s = std::move(s);
  r.u.h = b;
  return r;
}

Value Value::Obj(Object* o)
{
  Value r;
  r.vt_ = vtObject;
  r.u.h = o;
  if (o) o->AddRef();
  return r;
}

Value Value::Array(ArrayBox* a)
{
  Value r;
  // The element type sits in the low bits: an array of Long becomes 0x2003.
  r.vt_ = uint16_t(vtArray | (a ? a->elemVt : uint16_t(vtVariant)));
  r.u.h = a;
  return r;
}

Value Value::Record(RecordBox* rec)
{
  Value r;
  r.vt_ = vtRecord;
  r.u.h = rec;
  return r;
}

Value Value::DefaultOf(uint16_t vt)
{
  switch (vt) {
  case vtInteger: return Integer(0);
  case vtLong: return Long(0);
  case vtByte: return Byte(0);
  case vtSingle: return Single(0);
  case vtDouble: return Double(0);
  case vtCurrency: return Currency(0);
  case vtDate: return Date(0);
  case vtBoolean: return Boolean(false);
  case vtString: return String({});
  case vtObject: return Nothing();
  default: return Value();
  }
}

bool Value::IsNumeric() const
{
  switch (vt_) {
  case vtInteger: case vtLong: case vtByte: case vtSingle: case vtDouble: case vtCurrency:
  case vtBoolean: case vtDate: case vtEmpty:
    return true;
  default:
    return false;
  }
}

const std::string& Value::Str() const
{
  if (vt_ == vtString && u.h) return static_cast<StrBox*>(u.h)->s;
  return kEmptyString;
}

std::string& Value::MutableStr()
{
  if (vt_ != vtString || !u.h) {
    *this = String({});
  } else if (u.h->refs > 1) {
    auto* b = new StrBox;
    b->s = static_cast<StrBox*>(u.h)->s;
    u.h->refs--;
    u.h = b;
  }
  return static_cast<StrBox*>(u.h)->s;
}

ArrayBox* Value::MutableArr()
{
  if (!IsArray() || !u.h) return nullptr;
  if (u.h->refs > 1) {
    auto* src = static_cast<ArrayBox*>(u.h);
    auto* b = new ArrayBox(*src);
    // The copy brought along the sharers' count and the locks held on the source; neither applies
    // to a box with one new owner.
    b->refs = 1;
    b->locks = 0;
    src->refs--;
    u.h = b;
  }
  return static_cast<ArrayBox*>(u.h);
}

RecordBox* Value::MutableRec()
{
  if (vt_ != vtRecord || !u.h) return nullptr;
  if (u.h->refs > 1) {
    auto* src = static_cast<RecordBox*>(u.h);
    auto* b = new RecordBox(*src);
    b->refs = 1;
    src->refs--;
    u.h = b;
  }
  return static_cast<RecordBox*>(u.h);
}

Value Value::DeepCopy() const
{
  if (IsArray() && u.h) {
    auto* b = new ArrayBox(*static_cast<ArrayBox*>(u.h));
    b->refs = 1;
    b->locks = 0;
    // Unlike MutableArr, this lifts the ban on ReDim for the copy.
    b->fixed = false;
    for (auto& e : b->data) e = e.DeepCopy();
    Value r;
    r.vt_ = vt_;
    r.u.h = b;
    return r;
  }
  if (vt_ == vtRecord && u.h) {
    auto* b = new RecordBox(*static_cast<RecordBox*>(u.h));
    b->refs = 1;
    for (auto& e : b->fields) e = e.DeepCopy();
    return Record(b);
  }
  return *this;
}

void Value::Drop()
{
  if (!u.h) return;
  if (vt_ == vtObject) {
    reinterpret_cast<Object*>(u.h)->Release();
  } else if (--u.h->refs == 0) {
    delete u.h;
  }
  // The type stays as it was; callers that go on using the value set a new one.
  u.h = nullptr;
}

size_t ArrayBox::Offset(const int32_t* subs, size_t n) const
{
  if (n != lower.size()) Raise(errSubscript);
  size_t off = 0, mul = 1;
  for (size_t d = 0; d < n; ++d) {
    // Widening to 64 bits keeps the subtraction from overflowing.
    int64_t k = int64_t(subs[d]) - lower[d];
    if (k < 0 || k >= count[d]) Raise(errSubscript);
    // With lower (1, 0) and count (3, 4), subscripts (2, 3) give 1 * 1 + 3 * 3 = 10.
    off += size_t(k) * mul;
    mul *= size_t(count[d]);
  }
  return off;
}

}  // namespace basic
