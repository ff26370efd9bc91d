// CObject and run-time class records.
//
// Every class that is created by name or stored through a CArchive carries a
// CRuntimeClass record: its name, size, schema, a creation function and its
// base class. The macros declare and define that record:
//
//   class CShape : public CObject {
//     DECLARE_SERIAL(CShape)
//    public:
//     void Serialize(CArchive& ar) override;
//   };
//   IMPLEMENT_SERIAL(CShape, CObject, VERSIONABLE_SCHEMA | 2)   // in the .cpp
//
// IMPLEMENT_* must stand in the namespace of the class, at file scope of a
// .cpp that is linked into the program; the record enters the list searched
// by CRuntimeClass::FromName when the program starts.
#pragma once

#include <cstddef>

class CObject;
class CArchive;

// A serial class whose schema carries this bit accepts other stored schemas;
// it reads the stored one with CArchive::GetObjectSchema.
constexpr unsigned int VERSIONABLE_SCHEMA = 0x80000000u;

struct CRuntimeClass {
  const char* m_lpszClassName;
  int m_nObjectSize;
  unsigned int m_wSchema;                 // 0xFFFF: not serializable
  CObject* (*m_pfnCreateObject)();        // null: not creatable by name
  CRuntimeClass* m_pBaseClass;
  CRuntimeClass* m_pNextClass;            // list of all records (set at start-up)

  // A new object of this class (null when the class is not creatable).
  CObject* CreateObject() const;
  bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
  bool IsSerializable() const { return m_wSchema != 0xFFFF; }

  // The record with this name (case-sensitive), null when there is none.
  static CRuntimeClass* FromName(const char* lpszClassName);
  // A new object of the class with this name, null when unknown or not creatable.
  static CObject* CreateObject(const char* lpszClassName);

  // Archive form of a class: WORD schema, WORD name length, the name bytes.
  void Store(CArchive& ar) const;
  // Reads that form; null when the name is unknown or too long (63 bytes at
  // most). The stored schema goes to *pwSchemaNum.
  static CRuntimeClass* Load(CArchive& ar, unsigned int* pwSchemaNum);
};

// Enters a record into the list of classes (one static object per class).
struct AFX_CLASSINIT {
  explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};

class CObject {
 public:
  virtual CRuntimeClass* GetRuntimeClass() const;
  virtual ~CObject() = default;

  bool IsKindOf(const CRuntimeClass* pClass) const;
  bool IsSerializable() const;
  // Stores or loads the object's own data; CObject has none.
  virtual void Serialize(CArchive& ar);
  virtual void AssertValid() const {}

  static CRuntimeClass classCObject;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)

#define DECLARE_DYNAMIC(class_name) \
 public:                            \
  static CRuntimeClass class##class_name; \
  CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
  DECLARE_DYNAMIC(class_name)         \
  static CObject* CreateObject();

#define DECLARE_SERIAL(class_name) \
  DECLARE_DYNCREATE(class_name)    \
  friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                 \
  CRuntimeClass class_name::class##class_name = {#class_name, static_cast<int>(sizeof(class_name)), \
                                                 (wSchema), (pfnNew), RUNTIME_CLASS(base_class_name), nullptr}; \
  CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }  \
  static AFX_CLASSINIT lx_classinit_##class_name(RUNTIME_CLASS(class_name));

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                 \
  CObject* class_name::CreateObject() { return new class_name; }        \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                        \
  CObject* class_name::CreateObject() { return new class_name; }                     \
  IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
  CArchive& operator>>(CArchive& ar, class_name*& pOb) {                             \
    pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));          \
    return ar;                                                                       \
  }
