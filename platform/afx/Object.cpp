/*
 * Keeps run-time class records in one linked list and answers type queries from them. Static
 * AFX_CLASSINIT objects push their records onto the head of the list while the program starts;
 * FromName searches it under the same mutex, and Load and the static CreateObject build on that
 * search. IsDerivedFrom follows the base-class pointers instead, so it takes no lock.
 */
#include "afx/Object.h"

#include <cstring>
#include <mutex>

#include "afx/Archive.h"
#include "afx/Exceptions.h"

namespace {

// The list of all run-time class records, filled while the program starts.
CRuntimeClass* g_firstClass = nullptr;

// A function-local static is built on first use, so the mutex exists even when a record of another
// source file registers before this file's statics are set up.
std::mutex& ClassListMutex() {
  static std::mutex m;
  return m;
}

constexpr unsigned kMaxClassName = 63;

}  // namespace

CRuntimeClass CObject::classCObject = {"CObject", static_cast<int>(sizeof(CObject)), 0xFFFF,
                                       nullptr, nullptr, nullptr};
static AFX_CLASSINIT lx_classinit_CObject(&CObject::classCObject);

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass) {
  std::lock_guard<std::mutex> lock(ClassListMutex());
  // Entering a record twice would make the list loop: the head's next pointer would become the
  // record itself.
  for (CRuntimeClass* p = g_firstClass; p; p = p->m_pNextClass)
    if (p == pNewClass) return;
  pNewClass->m_pNextClass = g_firstClass;
  g_firstClass = pNewClass;
}

CObject* CRuntimeClass::CreateObject() const {
  if (!m_pfnCreateObject) return nullptr;
  return m_pfnCreateObject();
}

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
  for (const CRuntimeClass* p = this; p; p = p->m_pBaseClass)
    if (p == pBaseClass) return true;
  return false;
}

CRuntimeClass* CRuntimeClass::FromName(const char* lpszClassName) {
  if (!lpszClassName) return nullptr;
  std::lock_guard<std::mutex> lock(ClassListMutex());
  for (CRuntimeClass* p = g_firstClass; p; p = p->m_pNextClass)
    if (std::strcmp(p->m_lpszClassName, lpszClassName) == 0) return p;
  return nullptr;
}

CObject* CRuntimeClass::CreateObject(const char* lpszClassName) {
  CRuntimeClass* p = FromName(lpszClassName);
  return p ? p->CreateObject() : nullptr;
}

void CRuntimeClass::Store(CArchive& ar) const {
  size_t len = std::strlen(m_lpszClassName);
  // The WORD cast drops VERSIONABLE_SCHEMA: 0x80000002 is stored as 2.
  ar << static_cast<WORD>(m_wSchema) << static_cast<WORD>(len);
  ar.Write(m_lpszClassName, static_cast<UINT>(len));
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, unsigned int* pwSchemaNum) {
  WORD wSchema = 0, nLen = 0;
  ar >> wSchema >> nLen;
  char name[kMaxClassName + 1];
  if (nLen > kMaxClassName || ar.Read(name, nLen) != nLen) return nullptr;
  name[nLen] = '\0';
  // Set before the name lookup, so the caller gets the schema even for an unknown class.
  if (pwSchemaNum) *pwSchemaNum = wSchema;
  return FromName(name);
}

CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

bool CObject::IsKindOf(const CRuntimeClass* pClass) const {
  return GetRuntimeClass()->IsDerivedFrom(pClass);
}

bool CObject::IsSerializable() const { return GetRuntimeClass()->IsSerializable(); }

void CObject::Serialize(CArchive&) {}
