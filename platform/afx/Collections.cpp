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
    // A list that cannot be read to its end is left as it was: the objects
    // this read made are freed (the last first), references to objects read
    // before are only dropped.
    DWORD nCount = ar.ReadCount();
    const intptr_t nBefore = m_nCount;
    std::vector<CObject*> made;
    try {
      while (nCount--) {
        const DWORD nMark = ar.GetLoadedCount();
        CObject* pOb;
        ar >> pOb;
        if (ar.IsLoadedSince(pOb, nMark)) made.push_back(pOb);
        AddTail(pOb);
      }
    } catch (...) {
      while (m_nCount > nBefore) RemoveTail();
      for (auto it = made.rbegin(); it != made.rend(); ++it) {
        ar.ForgetLoaded(*it);
        delete *it;
      }
      throw;
    }
  }
}
