// Values of the Basic engine: the Variant and every typed slot share one
// 16-byte record. Strings, arrays, records (user-defined types) and objects
// live in reference-counted boxes; scalars are held inline.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace basic {

// Type codes, numbered as the automation VARIANT numbers them (VarType).
enum VT : uint16_t {
  vtEmpty = 0,
  vtNull = 1,
  vtInteger = 2,
  vtLong = 3,
  vtSingle = 4,
  vtDouble = 5,
  vtCurrency = 6,
  vtDate = 7,
  vtString = 8,
  vtObject = 9,
  vtError = 10,
  vtBoolean = 11,
  vtVariant = 12,
  vtByte = 17,
  vtRecord = 36,
  vtArray = 0x2000,
  vtRef = 0x4000,  // the interpreter's reference to a slot or element
};

// The error value an omitted argument carries (IsMissing).
constexpr int32_t kParamNotFound = int32_t(0x80020004u);

struct Box {
  int refs = 1;
  virtual ~Box() = default;
};

class Object;
struct StrBox;
struct ArrayBox;
struct RecordBox;

class Value {
public:
  Value() : vt_(vtEmpty) { u.h = nullptr; }
  ~Value() { if (HoldsBox()) Drop(); }
  Value(const Value& o) : vt_(o.vt_), u(o.u) { if (HoldsBox() && u.h) u.h->refs++; }
  Value(Value&& o) noexcept : vt_(o.vt_), u(o.u) { o.vt_ = vtEmpty; o.u.h = nullptr; }
  Value& operator=(const Value& o)
  {
    if (this != &o) {
      if (o.HoldsBox() && o.u.h) o.u.h->refs++;
      if (HoldsBox()) Drop();
      vt_ = o.vt_;
      u = o.u;
    }
    return *this;
  }
  Value& operator=(Value&& o) noexcept
  {
    if (this != &o) {
      if (HoldsBox()) Drop();
      vt_ = o.vt_;
      u = o.u;
      o.vt_ = vtEmpty;
      o.u.h = nullptr;
    }
    return *this;
  }

  static Value Integer(int16_t v) { Value r; r.vt_ = vtInteger; r.u.i = v; return r; }
  static Value Long(int32_t v) { Value r; r.vt_ = vtLong; r.u.l = v; return r; }
  static Value Byte(uint8_t v) { Value r; r.vt_ = vtByte; r.u.b = v; return r; }
  static Value Single(float v) { Value r; r.vt_ = vtSingle; r.u.f = v; return r; }
  static Value Double(double v) { Value r; r.vt_ = vtDouble; r.u.d = v; return r; }
  static Value Date(double v) { Value r; r.vt_ = vtDate; r.u.d = v; return r; }
  static Value Currency(int64_t scaled) { Value r; r.vt_ = vtCurrency; r.u.cy = scaled; return r; }
  static Value Boolean(bool v) { Value r; r.vt_ = vtBoolean; r.u.i = v ? -1 : 0; return r; }
  static Value Null() { Value r; r.vt_ = vtNull; return r; }
  static Value Error(int32_t code) { Value r; r.vt_ = vtError; r.u.l = code; return r; }
  static Value Missing() { return Error(kParamNotFound); }
  static Value String(std::string s);
  static Value Obj(Object* o);  // takes a new reference
  static Value Nothing() { Value r; r.vt_ = vtObject; r.u.h = nullptr; return r; }
  static Value Array(ArrayBox* a);   // adopts the box
  static Value Record(RecordBox* r); // adopts the box
  static Value RefTo(Value* p) { Value r; r.vt_ = vtRef; r.u.p = p; return r; }
  Value* RefPtr() const { return vt_ == vtRef ? u.p : nullptr; }

  // The default value of a slot of the given declared type.
  static Value DefaultOf(uint16_t vt);

  uint16_t vt() const { return vt_; }
  bool IsEmpty() const { return vt_ == vtEmpty; }
  bool IsNull() const { return vt_ == vtNull; }
  bool IsMissing() const { return vt_ == vtError && u.l == kParamNotFound; }
  bool IsString() const { return vt_ == vtString; }
  bool IsObject() const { return vt_ == vtObject; }
  bool IsArray() const { return (vt_ & vtArray) != 0; }
  bool IsRecord() const { return vt_ == vtRecord; }
  bool IsNumeric() const;
  bool HasBox() const { return HoldsBox() && u.h; }

  int16_t AsIntegerRaw() const { return u.i; }
  int32_t AsLongRaw() const { return u.l; }
  double AsDoubleRaw() const { return u.d; }
  float AsSingleRaw() const { return u.f; }
  int64_t AsCurrencyRaw() const { return u.cy; }
  uint8_t AsByteRaw() const { return u.b; }
  bool AsBoolRaw() const { return u.i != 0; }

  // Raw access for the interpreter's typed instructions.
  int32_t& L() { return u.l; }
  int16_t& I() { return u.i; }
  double& D() { return u.d; }
  float& F() { return u.f; }
  int64_t& CY() { return u.cy; }
  void SetLong(int32_t v) { if (vt_ != vtLong) Retype(vtLong); u.l = v; }
  void SetInteger(int16_t v) { if (vt_ != vtInteger) Retype(vtInteger); u.i = v; }
  void SetDouble(double v) { if (vt_ != vtDouble) Retype(vtDouble); u.d = v; }
  void SetBoolean(bool v) { if (vt_ != vtBoolean) Retype(vtBoolean); u.i = v ? -1 : 0; }
  void Retype(uint16_t vt) { if (HoldsBox()) Drop(); vt_ = vt; }

  // Strings: the text (empty for a null string box).
  const std::string& Str() const;
  // A string this value owns alone, for in-place appending.
  std::string& MutableStr();

  Object* Obj() const { return vt_ == vtObject ? reinterpret_cast<Object*>(u.h) : nullptr; }
  ArrayBox* Arr() const { return IsArray() ? reinterpret_cast<ArrayBox*>(u.h) : nullptr; }
  RecordBox* Rec() const { return vt_ == vtRecord ? reinterpret_cast<RecordBox*>(u.h) : nullptr; }
  // A box this value owns alone (copied first when shared).
  ArrayBox* MutableArr();
  RecordBox* MutableRec();

  // Value semantics of arrays and records: a copy that shares nothing.
  Value DeepCopy() const;

private:
  bool HoldsBox() const
  {
    constexpr uint64_t boxed = (uint64_t(1) << vtString) | (uint64_t(1) << vtObject) | (uint64_t(1) << vtRecord);
    return (vt_ & vtArray) || (vt_ < 64 && ((uint64_t(1) << vt_) & boxed));
  }
  void Drop();

  uint16_t vt_;
  union U {
    int16_t i;
    int32_t l;
    uint8_t b;
    float f;
    double d;
    int64_t cy;
    Box* h;
    Value* p;
  } u;
};

struct StrBox : Box {
  std::string s;
};

// An array: element type, bounds of each dimension, elements in column-major
// order (the first subscript varies fastest) as automation arrays keep them.
struct ArrayBox : Box {
  uint16_t elemVt = vtVariant;
  int recordType = -1;           // element type of arrays of records
  std::vector<int32_t> lower;    // per dimension
  std::vector<int32_t> count;    // per dimension
  std::vector<Value> data;
  bool fixed = false;            // declared with bounds: ReDim refused
  int locks = 0;                 // For Each or a ByRef element in use
  size_t Offset(const int32_t* subs, size_t n) const;  // throws error 9
};

struct RecordBox : Box {
  int typeId = -1;
  std::vector<Value> fields;
};

}  // namespace basic
