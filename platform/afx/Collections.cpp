#include "afx/Collections.h"

IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)

namespace {

// Element by element, through the archive's own operators.
template <class T>
void SerializeEach(CArchive& ar, T* pElements, intptr_t nCount) {
  for (intptr_t i = 0; i < nCount; ++i) {
    if (ar.IsStoring())
      ar << pElements[i];
    else
      ar >> pElements[i];
  }
}

}  // namespace

template <>
void SerializeElements<CString>(CArchive& ar, CString* pElements, intptr_t nCount) {
  SerializeEach(ar, pElements, nCount);
}

template <>
void SerializeElements<CObject*>(CArchive& ar, CObject** pElements, intptr_t nCount) {
  SerializeEach(ar, pElements, nCount);
}

void CObList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<std::uint64_t>(m_nCount));
    for (CNode* n = m_pHead; n; n = n->pNext) ar << n->data;
  } else {
    DWORD nCount = ar.ReadCount();
    while (nCount--) {
      CObject* pOb;
      ar >> pOb;
      AddTail(pOb);
    }
  }
}
