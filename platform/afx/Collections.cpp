#include "afx/Collections.h"

IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_SERIAL(CUIntArray, CObject, 0)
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

namespace {

// The lists' form: the count, then each element.
template <class List, class Element>
void SerializeList(List& list, CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<std::uint64_t>(list.GetCount()));
    for (POSITION p = list.GetHeadPosition(); p;) ar << list.GetNext(p);
  } else {
    DWORD nCount = ar.ReadCount();
    while (nCount--) {
      Element e;
      ar >> e;
      list.AddTail(e);
    }
  }
}

}  // namespace

void CObList::Serialize(CArchive& ar) { SerializeList<CObList, CObject*>(*this, ar); }

void CStringList::Serialize(CArchive& ar) { SerializeList<CStringList, CString>(*this, ar); }
