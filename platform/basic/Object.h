// Objects a script talks to by name: the late-bound calls of the engine go
// through this one interface, whether the object is the engine's own (Err,
// class instances) or a host's automation object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "basic/Errors.h"
#include "basic/Value.h"

namespace basic {

enum class InvokeKind : uint8_t {
  Method = 1,
  Get = 2,
  Put = 4,     // Let assignment of a property
  PutRef = 8,  // Set assignment of a property
};

// One argument of a call: its value and, for named arguments (Name:=x), the name.
struct Arg {
  Value value;
  std::string name;
};

class Object : public Box {
public:
  void AddRef() { refs++; }
  void Release() { if (--refs == 0) delete this; }

  // The type's name as TypeName reports it.
  virtual std::string TypeName() const { return "Object"; }
  // Calls member `name` (empty: the default member). For Put and PutRef the
  // last argument is the value assigned. Errors are thrown as RuntimeError.
  virtual Value Invoke(const std::string& name, InvokeKind kind, std::vector<Arg>& args) = 0;
  // For Each: the items of the object's enumeration; false when it has none.
  virtual bool Enumerate(std::vector<Value>& items) { (void)items; return false; }
  // The members the object answers to, a declaration each as the module
  // writes it ("Sub Add(ByVal n As Long)", "Property Get Total() As Long",
  // "Dim Count As Long"), in the module's order; false when the object
  // cannot tell them.
  virtual bool Members(std::vector<std::string>& lines) const { (void)lines; return false; }
};

// A reference that holds an object alive (AddRef/Release).
template <class T>
class Ref {
public:
  Ref() = default;
  explicit Ref(T* p, bool addRef = true) : p_(p) { if (p_ && addRef) p_->AddRef(); }
  Ref(const Ref& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  Ref& operator=(const Ref& o) { Ref t(o); std::swap(p_, t.p_); return *this; }
  ~Ref() { if (p_) p_->Release(); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

private:
  T* p_ = nullptr;
};

}  // namespace basic
