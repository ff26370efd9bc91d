// The class library's collections: lists with positions, growable arrays.
//
// Lists (CList, CObList, CPtrList) are doubly linked; a
// POSITION names a node and stays valid until that node is removed. A null
// position means "none": InsertBefore(null) adds at the head, InsertAfter(null)
// at the tail. GetNext / GetPrev return the element at the position and move
// the position on (to null past the end).
//
// Arrays (CArray, CPtrArray, CDWordArray, CStringArray) are contiguous;
// indexes out of range throw CInvalidArgException*, as the library does in
// its checked builds.
//
// Serialize forms (as the library's): the count (WriteCount), then the
// elements: objects through WriteObject, strings in the string form, other
// element types as their raw little-endian bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "afx/Archive.h"
#include "afx/CString.h"
#include "afx/Exceptions.h"
#include "afx/Object.h"
#include "win/types.h"

struct LxPositionTag;
using POSITION = LxPositionTag*;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(-1))

// ---------------------------------------------------------------------------
// Element helpers used by Serialize (raw bytes unless specialised).
template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* pElements, intptr_t nCount) {
  static_assert(std::is_trivially_copyable_v<TYPE>,
                "give SerializeElements a specialisation for this element type");
  if (ar.IsStoring())
    ar.Write(pElements, static_cast<UINT>(nCount * static_cast<intptr_t>(sizeof(TYPE))));
  else if (ar.Read(pElements, static_cast<UINT>(nCount * static_cast<intptr_t>(sizeof(TYPE)))) !=
           nCount * static_cast<intptr_t>(sizeof(TYPE)))
    AfxThrowArchiveException(CArchiveException::endOfFile);
}
template <>
void SerializeElements<CString>(CArchive& ar, CString* pElements, intptr_t nCount);
template <>
void SerializeElements<CObject*>(CArchive& ar, CObject** pElements, intptr_t nCount);

// ---------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
 protected:
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };
  static CNode* N(POSITION p) { return reinterpret_cast<CNode*>(p); }
  static POSITION P(CNode* n) { return reinterpret_cast<POSITION>(n); }

 public:
  explicit CList(intptr_t nBlockSize = 10) {}
  ~CList() override { RemoveAll(); }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;

  intptr_t GetCount() const { return m_nCount; }
  intptr_t GetSize() const { return m_nCount; }
  bool IsEmpty() const { return m_nCount == 0; }

  TYPE& GetHead() { CheckNotEmpty(); return m_pHead->data; }
  const TYPE& GetHead() const { CheckNotEmpty(); return m_pHead->data; }
  TYPE& GetTail() { CheckNotEmpty(); return m_pTail->data; }
  const TYPE& GetTail() const { CheckNotEmpty(); return m_pTail->data; }

  TYPE RemoveHead() {
    CheckNotEmpty();
    TYPE v = std::move(m_pHead->data);
    RemoveAt(P(m_pHead));
    return v;
  }
  TYPE RemoveTail() {
    CheckNotEmpty();
    TYPE v = std::move(m_pTail->data);
    RemoveAt(P(m_pTail));
    return v;
  }

  POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(nullptr, newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(nullptr, newElement); }
  void AddHead(const CList* pNewList) {
    for (CNode* n = pNewList->m_pTail; n; n = n->pPrev) AddHead(n->data);
  }
  void AddTail(const CList* pNewList) {
    for (CNode* n = pNewList->m_pHead; n; n = n->pNext) AddTail(n->data);
  }

  void RemoveAll() {
    CNode* n = m_pHead;
    while (n) {
      CNode* next = n->pNext;
      delete n;
      n = next;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
  }

  POSITION GetHeadPosition() const { return P(m_pHead); }
  POSITION GetTailPosition() const { return P(m_pTail); }
  TYPE& GetNext(POSITION& rPosition) {
    CNode* n = Checked(rPosition);
    rPosition = P(n->pNext);
    return n->data;
  }
  const TYPE& GetNext(POSITION& rPosition) const {
    CNode* n = Checked(rPosition);
    rPosition = P(n->pNext);
    return n->data;
  }
  TYPE& GetPrev(POSITION& rPosition) {
    CNode* n = Checked(rPosition);
    rPosition = P(n->pPrev);
    return n->data;
  }
  const TYPE& GetPrev(POSITION& rPosition) const {
    CNode* n = Checked(rPosition);
    rPosition = P(n->pPrev);
    return n->data;
  }
  TYPE& GetAt(POSITION position) { return Checked(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Checked(position)->data; }
  void SetAt(POSITION pos, ARG_TYPE newElement) { Checked(pos)->data = newElement; }

  void RemoveAt(POSITION position) {
    CNode* n = Checked(position);
    (n->pPrev ? n->pPrev->pNext : m_pHead) = n->pNext;
    (n->pNext ? n->pNext->pPrev : m_pTail) = n->pPrev;
    delete n;
    --m_nCount;
  }

  // Null position: before the head / after the tail.
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    if (!position) position = P(m_pHead);
    CNode* at = position ? Checked(position) : nullptr;
    CNode* n = new CNode{at, at ? at->pPrev : nullptr, TYPE(newElement)};
    (n->pPrev ? n->pPrev->pNext : m_pHead) = n;
    if (at) at->pPrev = n; else m_pTail = n;
    ++m_nCount;
    return P(n);
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    if (!position) position = P(m_pTail);
    CNode* at = position ? Checked(position) : nullptr;
    CNode* n = new CNode{at ? at->pNext : nullptr, at, TYPE(newElement)};
    (n->pNext ? n->pNext->pPrev : m_pTail) = n;
    if (at) at->pNext = n; else m_pHead = n;
    ++m_nCount;
    return P(n);
  }

  // The first position after startAfter (from the head when null) whose
  // element equals searchValue; null when none.
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    CNode* n = startAfter ? Checked(startAfter)->pNext : m_pHead;
    for (; n; n = n->pNext)
      if (n->data == searchValue) return P(n);
    return nullptr;
  }
  // The position of the nIndex-th element (from 0); null when out of range.
  POSITION FindIndex(intptr_t nIndex) const {
    if (nIndex < 0 || nIndex >= m_nCount) return nullptr;
    CNode* n = m_pHead;
    while (nIndex-- > 0) n = n->pNext;
    return P(n);
  }

 protected:
  void CheckNotEmpty() const {
    if (!m_pHead) AfxThrowInvalidArgException();
  }
  static CNode* Checked(POSITION p) {
    if (!p || p == BEFORE_START_POSITION) AfxThrowInvalidArgException();
    return N(p);
  }

  CNode* m_pHead = nullptr;
  CNode* m_pTail = nullptr;
  intptr_t m_nCount = 0;
};

// A list of objects. It does not own them: RemoveAll and the destructor
// leave the objects alone.
class CObList : public CList<CObject*, CObject*> {
  DECLARE_SERIAL(CObList)
 public:
  explicit CObList(intptr_t nBlockSize = 10) : CList(nBlockSize) {}
  void Serialize(CArchive& ar) override;
};

class CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)
 public:
  explicit CPtrList(intptr_t nBlockSize = 10) : CList(nBlockSize) {}
};

// ---------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  CArray(const CArray& o) : CObject(), m_data(o.m_data), m_nGrowBy(o.m_nGrowBy) {}
  CArray& operator=(const CArray& o) { m_data = o.m_data; return *this; }
  ~CArray() override = default;

  intptr_t GetSize() const { return static_cast<intptr_t>(m_data.size()); }
  intptr_t GetCount() const { return GetSize(); }
  bool IsEmpty() const { return m_data.empty(); }
  intptr_t GetUpperBound() const { return GetSize() - 1; }

  // New elements are value-initialised (zero for plain types).
  void SetSize(intptr_t nNewSize, intptr_t nGrowBy = -1) {
    if (nNewSize < 0) AfxThrowInvalidArgException();
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    m_data.resize(static_cast<size_t>(nNewSize));
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }

  const TYPE& GetAt(intptr_t nIndex) const { return m_data[Check(nIndex)]; }
  TYPE& GetAt(intptr_t nIndex) { return m_data[Check(nIndex)]; }
  void SetAt(intptr_t nIndex, ARG_TYPE newElement) { m_data[Check(nIndex)] = newElement; }
  TYPE& ElementAt(intptr_t nIndex) { return m_data[Check(nIndex)]; }
  const TYPE& ElementAt(intptr_t nIndex) const { return m_data[Check(nIndex)]; }
  const TYPE* GetData() const { return m_data.data(); }
  TYPE* GetData() { return m_data.data(); }

  void SetAtGrow(intptr_t nIndex, ARG_TYPE newElement) {
    if (nIndex < 0) AfxThrowInvalidArgException();
    if (nIndex >= GetSize()) m_data.resize(static_cast<size_t>(nIndex) + 1);
    m_data[static_cast<size_t>(nIndex)] = newElement;
  }
  intptr_t Add(ARG_TYPE newElement) {
    m_data.push_back(TYPE(newElement));
    return GetUpperBound();
  }
  intptr_t Append(const CArray& src) {  // index of the first appended element
    intptr_t n = GetSize();
    m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
    return n;
  }
  void Copy(const CArray& src) {
    if (&src != this) m_data = src.m_data;
  }

  const TYPE& operator[](intptr_t nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](intptr_t nIndex) { return ElementAt(nIndex); }

  // Inserting beyond the end grows the array first (as the library does).
  void InsertAt(intptr_t nIndex, ARG_TYPE newElement, intptr_t nCount = 1) {
    if (nIndex < 0 || nCount < 0) AfxThrowInvalidArgException();
    TYPE v(newElement);
    if (nIndex > GetSize()) m_data.resize(static_cast<size_t>(nIndex));
    m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), v);
  }
  void InsertAt(intptr_t nStartIndex, const CArray* pNewArray) {
    if (nStartIndex < 0 || !pNewArray) AfxThrowInvalidArgException();
    std::vector<TYPE> copy(pNewArray->m_data);
    if (nStartIndex > GetSize()) m_data.resize(static_cast<size_t>(nStartIndex));
    m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
  }
  void RemoveAt(intptr_t nIndex, intptr_t nCount = 1) {
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize()) AfxThrowInvalidArgException();
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
  }

  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(m_data.size());
      SerializeElements<TYPE>(ar, m_data.data(), GetSize());
    } else {
      // Grow while reading, so that a damaged count ends in endOfFile and
      // not in a huge allocation.
      DWORD nCount = ar.ReadCount();
      m_data.clear();
      constexpr DWORD kStep = 65536;
      for (DWORD done = 0; done < nCount;) {
        DWORD n = nCount - done < kStep ? nCount - done : kStep;
        m_data.resize(static_cast<size_t>(done) + n);
        SerializeElements<TYPE>(ar, m_data.data() + done, n);
        done += n;
      }
    }
  }

  // Iteration for range-for loops.
  auto begin() { return m_data.begin(); }
  auto end() { return m_data.end(); }
  auto begin() const { return m_data.begin(); }
  auto end() const { return m_data.end(); }

 protected:
  size_t Check(intptr_t nIndex) const {
    if (nIndex < 0 || nIndex >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<size_t>(nIndex);
  }

  std::vector<TYPE> m_data;
  intptr_t m_nGrowBy = -1;
};

class CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)
};

class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_SERIAL(CDWordArray)
};

class CStringArray : public CArray<CString, const char*> {
  DECLARE_SERIAL(CStringArray)
};
