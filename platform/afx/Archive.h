// CArchive: the class library's serialization archive, byte for byte.
//
// Scalars are little-endian: BYTE and char 1 byte, WORD and short 2, DWORD,
// UINT, int and LONG 4, float 4, double 8, long long 8. There is no bool
// operator (the stored width would be a guess): store a BYTE or an int as
// the format says. `long` and `unsigned long` (size_t, INT_PTR, LONGLONG on
// this system) do not compile either: cast to the stored width.
//
// Counts (WriteCount/ReadCount): WORD, or 0xFFFF followed by a DWORD for
// counts from 0xFFFF on.
//
// Strings: length BYTE when below 0xFF; else 0xFF and a WORD length below
// 0xFFFE; else 0xFF, 0xFFFF and a DWORD length; then the bytes. Reading also
// takes the 16-bit-character form (0xFF 0xFFFE, then a length in characters
// as above, then UTF-16LE text), which is converted to UTF-8; it is never
// written.
//
// Objects (WriteObject/ReadObject, << and >> of CObject*):
//   null object          WORD 0
//   new class            WORD 0xFFFF, WORD schema, WORD name length, the ASCII name,
//                        then the object's own record (its Serialize)
//   known class          WORD 0x8000 | class index, then the object's record
//   object seen before   WORD object index
// Classes and objects are numbered from 1 in one table, in the order they
// first appear (MapObject enters an object without writing anything).
// Indexes above 0x7FFE are written as WORD 0x7FFF and a DWORD (with bit
// 0x80000000 for a class).
//
// Errors throw CArchiveException* (Exceptions.h): endOfFile when reading
// beyond the data, badClass for an unknown class or a class that is not the
// one asked for, badSchema for another schema of a class that is not
// VERSIONABLE_SCHEMA, badIndex for a reference to nothing, readOnly when
// storing into a loading archive, writeOnly when loading from a storing one.
// Storing a class that is not serializable throws CNotSupportedException*.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "afx/CString.h"
#include "afx/Exceptions.h"
#include "afx/Object.h"
#include "win/types.h"

class CFile;
class CDocument;

class CArchive {
 public:
  enum Mode : unsigned int { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

  // The archive reads or writes pFile, which must stay open while the archive
  // lives. nBufSize is the size of the archive's own buffer; lpBuf is ignored.
  CArchive(CFile* pFile, unsigned int nMode, int nBufSize = 4096, void* lpBuf = nullptr);
  ~CArchive();  // a storing archive that was not closed is flushed (errors swallowed)
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;

  bool IsLoading() const { return (m_nMode & load) != 0; }
  bool IsStoring() const { return (m_nMode & load) == 0; }
  bool IsByteSwapping() const { return false; }
  bool IsBufferEmpty() const;
  CFile* GetFile() const { return m_pFile; }

  // The schema read for the object being loaded, once; then (UINT)-1.
  UINT GetObjectSchema();
  void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

  // Raw bytes. Read returns the number read (fewer at the end: no error).
  UINT Read(void* lpBuf, UINT nMax);
  void Write(const void* lpBuf, UINT nMax);
  void Flush();   // a storing archive writes its buffer to the file
  void Close();   // flushes and detaches from the file
  void Abort();   // detaches without flushing, never throws

  // Text lines (the class library's form: writes the text as it is; reading
  // stops after LF, the CR LF / LF is not part of the string).
  void WriteString(const char* lpsz);
  bool ReadString(CString& rString);

  // Counts
  DWORD ReadCount();
  void WriteCount(std::uint64_t dwCount);  // counts beyond 32 bits throw badIndex

  // Objects and classes
  void WriteObject(const CObject* pOb);
  CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
  void WriteClass(const CRuntimeClass* pClassRef);
  CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr,
                           UINT* pSchema = nullptr, DWORD* pObTag = nullptr);
  void SerializeClass(const CRuntimeClass* pClassRef);
  // Enters pOb into the table of objects (storing and loading alike), so
  // later references to it are written / read as references.
  void MapObject(const CObject* pOb);
  // Loading: the size of the table of objects and classes read so far; an
  // object entered from nMark on (GetLoadedCount before a read) was made by
  // that read, not referred to. ForgetLoaded clears the entries of an object
  // the reader freed, so that a later reference to it reads as null.
  DWORD GetLoadedCount() const { return static_cast<DWORD>(m_loadArray.size()); }
  bool IsLoadedSince(const CObject* pOb, DWORD nMark) const;
  void ForgetLoaded(const CObject* pOb);
  void SetStoreParams(UINT nHashSize = 2053, UINT nBlockSize = 128) {}
  void SetLoadParams(UINT nGrowBy = 1024) {}

  // Scalars
  CArchive& operator<<(BYTE by) { return PutLE(by); }
  CArchive& operator<<(char ch) { return PutLE(static_cast<BYTE>(ch)); }
  CArchive& operator<<(WORD w) { return PutLE(w); }
  CArchive& operator<<(short w) { return PutLE(static_cast<WORD>(w)); }
  CArchive& operator<<(DWORD dw) { return PutLE(dw); }
  CArchive& operator<<(int i) { return PutLE(static_cast<DWORD>(i)); }
  CArchive& operator<<(long long ll) { return PutLE(static_cast<std::uint64_t>(ll)); }
  CArchive& operator<<(unsigned long long ull) { return PutLE(static_cast<std::uint64_t>(ull)); }
  CArchive& operator<<(float f);
  CArchive& operator<<(double d);
  CArchive& operator<<(const CString& s);
  CArchive& operator<<(const char* psz) { return *this << CString(psz); }
  CArchive& operator<<(const CObject* pOb) { WriteObject(pOb); return *this; }
  CArchive& operator<<(bool) = delete;
  CArchive& operator<<(long) = delete;
  CArchive& operator<<(unsigned long) = delete;

  CArchive& operator>>(BYTE& by) { return GetLE(by); }
  CArchive& operator>>(char& ch) { BYTE b; GetLE(b); ch = static_cast<char>(b); return *this; }
  CArchive& operator>>(WORD& w) { return GetLE(w); }
  CArchive& operator>>(short& w) { WORD v; GetLE(v); w = static_cast<short>(v); return *this; }
  CArchive& operator>>(DWORD& dw) { return GetLE(dw); }
  CArchive& operator>>(int& i) { DWORD v; GetLE(v); i = static_cast<int>(v); return *this; }
  CArchive& operator>>(long long& ll) { std::uint64_t v; GetLE(v); ll = static_cast<long long>(v); return *this; }
  CArchive& operator>>(unsigned long long& ull) { std::uint64_t v; GetLE(v); ull = v; return *this; }
  CArchive& operator>>(float& f);
  CArchive& operator>>(double& d);
  CArchive& operator>>(CString& s);
  CArchive& operator>>(CObject*& pOb) { pOb = ReadObject(nullptr); return *this; }
  CArchive& operator>>(const CObject*& pOb) { pOb = ReadObject(nullptr); return *this; }
  CArchive& operator>>(bool&) = delete;
  CArchive& operator>>(long&) = delete;
  CArchive& operator>>(unsigned long&) = delete;

  // The document being read or written (set by the caller).
  CDocument* m_pDocument = nullptr;

  // Table limits of the object and class tags.
  static constexpr WORD wNullTag = 0;
  static constexpr WORD wNewClassTag = 0xFFFF;
  static constexpr WORD wClassTag = 0x8000;
  static constexpr DWORD dwBigClassTag = 0x80000000u;
  static constexpr WORD wBigObjectTag = 0x7FFF;
  static constexpr DWORD nMaxMapCount = 0x3FFFFFFEu;

 private:
  template <class T>
  CArchive& PutLE(T v) {
    BYTE b[sizeof(T)];
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<BYTE>(static_cast<std::uint64_t>(v) >> (8 * i));
    WriteBytes(b, sizeof(T));
    return *this;
  }
  template <class T>
  CArchive& GetLE(T& v) {
    BYTE b[sizeof(T)];
    ReadExact(b, sizeof(T));
    std::uint64_t r = 0;
    for (size_t i = 0; i < sizeof(T); ++i) r |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    v = static_cast<T>(r);
    return *this;
  }
  void WriteBytes(const void* p, size_t n);
  void ReadExact(void* p, size_t n);  // all n bytes, else endOfFile
  size_t ReadSome(void* p, size_t n);
  void CheckStoring() const;           // readOnly otherwise
  void CheckLoading() const;           // writeOnly otherwise
  void CheckCount() const;             // badIndex when the table is full
  [[noreturn]] void Throw(int cause) const;

  struct LoadEntry {
    CObject* pOb;
    const CRuntimeClass* pClass;
  };

  CFile* m_pFile;
  CString m_strFileName;      // for the exceptions
  unsigned int m_nMode;
  bool m_bClosed = false;
  size_t m_nBufSize;
  std::vector<BYTE> m_buf;    // storing: bytes not yet written; loading: bytes read ahead
  size_t m_nBufPos = 0;       // loading: next byte in m_buf
  UINT m_nObjectSchema = static_cast<UINT>(-1);
  DWORD m_nMapCount = 1;
  std::unordered_map<const void*, DWORD> m_storeMap;  // storing: object or class -> index
  std::vector<LoadEntry> m_loadArray;                  // loading: index -> object or class
  std::unordered_map<const CRuntimeClass*, UINT> m_schemaMap;  // loading: versionable classes' stored schemas
};

// One value read from the archive, for use in expressions (the readers of
// the document and thematic files).
inline BYTE ReadByte(CArchive& ar)
{
  BYTE b = 0;
  ar >> b;
  return b;
}

inline int ReadInt(CArchive& ar)
{
  int v = 0;
  ar >> v;
  return v;
}

// The class library's string length prefix, for code that writes its own
// string records. Writing never uses the 16-bit-character marker unless
// bUnicode; reading sets nCharSize to 1 or 2 (after the marker).
void AfxWriteStringLength(CArchive& ar, std::uint64_t nLength, bool bUnicode = false);
std::uint64_t AfxReadStringLength(CArchive& ar, int& nCharSize);
// UTF-16LE bytes (nChars characters) to UTF-8; unpaired surrogates become U+FFFD.
std::string AfxUtf16LEToUtf8(const void* pBytes, size_t nChars);

// Identifiers for objects in streams that store an object as a 32-bit
// number (the archive format's object tag, which held an address). Storing: Id(p) gives each
// distinct pointer its own number from 1 on (null is 0). Loading: Add(id, p)
// records what an identifier stood for, Find(id) gives the object back
// (null when unknown or 0).
class CIdentifierTable {
 public:
  DWORD Id(const void* p);
  DWORD Find(const void* p) const;  // 0 when p has no identifier yet
  void Add(DWORD id, void* p);
  void* Lookup(DWORD id) const;
  void RemoveAll();
  size_t GetCount() const { return m_byPtr.size() + m_byId.size(); }

 private:
  DWORD m_next = 1;
  std::unordered_map<const void*, DWORD> m_byPtr;
  std::unordered_map<DWORD, void*> m_byId;
};
