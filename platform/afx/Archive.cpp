/*
 * Moves bytes, scalars, strings and whole object graphs between memory and a CFile through one
 * buffer. Writes collect in WriteBytes until Flush hands them to the file; reads are served by
 * ReadSome, which refills the buffer. WriteObject and ReadObject number classes and objects in the
 * order they are met, so a repeated one is stored as an index; both sides must make their entries
 * in the same order or the indices point at the wrong things. Close flushes and lets go of the
 * file, while Abort drops what is buffered. CIdentifierTable is a separate map between pointers
 * and numbers.
 */
#include "afx/Archive.h"

#include <bit>
#include <cstring>

#include "afx/File.h"

static_assert(std::endian::native == std::endian::little,
              "raw element serialization assumes a little-endian machine");

// Buffer sizes below 128, negative ones included, are raised to 128. The file path is copied so
// that errors can still name the file after Close or Abort has dropped the pointer.
CArchive::CArchive(CFile* pFile, unsigned int nMode, int nBufSize, void*)
    : m_pFile(pFile), m_nMode(nMode), m_nBufSize(nBufSize < 128 ? 128 : static_cast<size_t>(nBufSize)) {
  if (!pFile) AfxThrowInvalidArgException();
  m_strFileName = pFile->GetFilePath();
  if (IsStoring()) m_buf.reserve(m_nBufSize);
  m_loadArray.push_back({nullptr, nullptr});  // index 0: the null object
}

// Only a storing archive is flushed here; a loading one has to be closed or flushed for its
// read-ahead to go back to the file. Exceptions are swallowed because one leaving a destructor
// would end the program. Call Close to learn of a failed write.
CArchive::~CArchive() {
  if (m_pFile && IsStoring() && !(m_nMode & bNoFlushOnDelete)) {
    try {
      Flush();
    } catch (CException* e) {
      e->Delete();
    } catch (...) {
    }
  }
}

void CArchive::Throw(int cause) const { AfxThrowArchiveException(cause, m_strFileName); }

// A missing file is tested first, so use after Close or Abort gives genericException whatever the
// mode.
void CArchive::CheckStoring() const {
  if (!m_pFile) Throw(CArchiveException::genericException);
  if (IsLoading()) Throw(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const {
  if (!m_pFile) Throw(CArchiveException::genericException);
  if (IsStoring()) Throw(CArchiveException::writeOnly);
}

void CArchive::CheckCount() const {
  if (m_nMapCount >= nMaxMapCount) Throw(CArchiveException::badIndex);
}

bool CArchive::IsBufferEmpty() const { return IsLoading() ? m_nBufPos >= m_buf.size() : m_buf.empty(); }

// Reading the schema uses it up: a second call gives -1 until another class or object is read.
UINT CArchive::GetObjectSchema() {
  UINT n = m_nObjectSchema;
  m_nObjectSchema = static_cast<UINT>(-1);
  return n;
}

// ---------------------------------------------------------------------------
// Bytes

void CArchive::WriteBytes(const void* p, size_t n) {
  CheckStoring();
  if (n == 0) return;
  if (m_buf.size() + n > m_nBufSize) {
    Flush();
    if (n >= m_nBufSize) {
      const BYTE* b = static_cast<const BYTE*>(p);
      while (n) {
        UINT chunk = n > 0x40000000u ? 0x40000000u : static_cast<UINT>(n);
        m_pFile->Write(b, chunk);
        b += chunk;
        n -= chunk;
      }
      return;
    }
  }
  const BYTE* b = static_cast<const BYTE*>(p);
  m_buf.insert(m_buf.end(), b, b + n);
}

// Returns fewer bytes than asked for only when the file runs out, and does not throw for that;
// ReadExact turns a short count into endOfFile. Buffered bytes are used up before the file is
// touched, so direct and buffered reads can be mixed freely.
size_t CArchive::ReadSome(void* p, size_t n) {
  CheckLoading();
  BYTE* out = static_cast<BYTE*>(p);
  size_t done = 0;
  while (done < n) {
    if (m_nBufPos < m_buf.size()) {
      size_t k = std::min(n - done, m_buf.size() - m_nBufPos);
      std::memcpy(out + done, m_buf.data() + m_nBufPos, k);
      m_nBufPos += k;
      done += k;
      continue;
    }
    size_t want = n - done;
    if (want >= m_nBufSize) {
      // Large reads go straight to the caller's memory.
      UINT chunk = want > 0x40000000u ? 0x40000000u : static_cast<UINT>(want);
      UINT got = m_pFile->Read(out + done, chunk);
      done += got;
      if (got < chunk) break;
      continue;
    }
    m_buf.resize(m_nBufSize);
    UINT got = m_pFile->Read(m_buf.data(), static_cast<UINT>(m_nBufSize));
    // Shrunk to what really arrived, so that the buffer size marks the end of valid data. At the
    // end of the file this leaves it empty.
    m_buf.resize(got);
    m_nBufPos = 0;
    if (got == 0) break;
  }
  return done;
}

void CArchive::ReadExact(void* p, size_t n) {
  if (ReadSome(p, n) != n) Throw(CArchiveException::endOfFile);
}

UINT CArchive::Read(void* lpBuf, UINT nMax) { return static_cast<UINT>(ReadSome(lpBuf, nMax)); }

void CArchive::Write(const void* lpBuf, UINT nMax) { WriteBytes(lpBuf, nMax); }

void CArchive::Flush() {
  if (!m_pFile) return;
  if (IsStoring()) {
    // The bytes go to the file; making the file itself durable (CFile::Flush)
    // is its owner's choice.
    if (!m_buf.empty()) {
      m_pFile->Write(m_buf.data(), static_cast<UINT>(m_buf.size()));
      m_buf.clear();
    }
  } else if (m_nBufPos < m_buf.size()) {
    // Give the bytes read ahead back to the file.
    m_pFile->Seek(-static_cast<int64_t>(m_buf.size() - m_nBufPos), CFile::current);
    m_buf.clear();
    m_nBufPos = 0;
  }
}

// The pointer is cleared only after Flush succeeds; if Flush throws, the archive stays attached. A
// second call does nothing.
void CArchive::Close() {
  if (!m_pFile) return;
  Flush();
  m_pFile = nullptr;
}

// With the pointer gone the destructor skips its flush, so unwritten bytes are lost on purpose.
void CArchive::Abort() {
  m_buf.clear();
  m_nBufPos = 0;
  m_pFile = nullptr;
}

// Writes neither a length nor a terminator, so the text cannot be read back with operator>>;
// ReadString needs a line end written by the caller.
void CArchive::WriteString(const char* lpsz) {
  if (!lpsz) AfxThrowInvalidArgException();
  WriteBytes(lpsz, std::strlen(lpsz));
}

bool CArchive::ReadString(CString& rString) {
  std::string line;
  // Tells an empty line from the end of the data: "\n" gives an empty string and true, the end
  // gives an empty string and false. A last line without a newline still counts as read.
  bool any = false;
  char c;
  while (ReadSome(&c, 1) == 1) {
    any = true;
    if (c == '\n') break;
    line += c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  rString = std::move(line);
  return any;
}

// ---------------------------------------------------------------------------
// Scalars, counts and strings

CArchive& CArchive::operator<<(float f) { return PutLE(std::bit_cast<std::uint32_t>(f)); }
CArchive& CArchive::operator<<(double d) { return PutLE(std::bit_cast<std::uint64_t>(d)); }

// The bits are read as an integer of the same width and reinterpreted, so the stored value comes
// back exactly, NaN included.
CArchive& CArchive::operator>>(float& f) {
  std::uint32_t v;
  GetLE(v);
  f = std::bit_cast<float>(v);
  return *this;
}

CArchive& CArchive::operator>>(double& d) {
  std::uint64_t v;
  GetLE(v);
  d = std::bit_cast<double>(v);
  return *this;
}

DWORD CArchive::ReadCount() {
  WORD w;
  *this >> w;
  if (w != 0xFFFF) return w;
  DWORD dw;
  *this >> dw;
  return dw;
}

// Counts below 0xFFFF take one word. 65534 is written as such, while 65535 would look like the
// marker and is written as 0xFFFF followed by a DWORD, which is the form ReadCount expects.
void CArchive::WriteCount(std::uint64_t dwCount) {
  if (dwCount > 0xFFFFFFFFull) Throw(CArchiveException::badIndex);
  if (dwCount < 0xFFFF) {
    *this << static_cast<WORD>(dwCount);
  } else {
    *this << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(dwCount);
  }
}

// Each wider form follows a marker of all one bits: 254 is a single byte, 255 is 0xFF and a word.
// The word form stops below 0xFFFE because that value marks two-byte characters, so 65534 already
// needs the DWORD form.
void AfxWriteStringLength(CArchive& ar, std::uint64_t nLength, bool bUnicode) {
  if (bUnicode) ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
  if (nLength < 0xFF) {
    ar << static_cast<BYTE>(nLength);
    return;
  }
  ar << static_cast<BYTE>(0xFF);
  if (nLength < 0xFFFE) {
    ar << static_cast<WORD>(nLength);
    return;
  }
  ar << static_cast<WORD>(0xFFFF);
  if (nLength < 0xFFFFFFFFull) {
    ar << static_cast<DWORD>(nLength);
    return;
  }
  ar << static_cast<DWORD>(0xFFFFFFFFu) << static_cast<unsigned long long>(nLength);
}

std::uint64_t AfxReadStringLength(CArchive& ar, int& nCharSize) {
  nCharSize = 1;
  BYTE b;
  ar >> b;
  if (b < 0xFF) return b;
  WORD w;
  ar >> w;
  // After the marker for two-byte characters the length starts again from its byte form. The
  // result counts characters, not bytes.
  if (w == 0xFFFE) {
    nCharSize = 2;
    ar >> b;
    if (b < 0xFF) return b;
    ar >> w;
  }
  if (w < 0xFFFF) return w;
  DWORD dw;
  ar >> dw;
  if (dw < 0xFFFFFFFFu) return dw;
  unsigned long long qw;
  ar >> qw;
  return qw;
}

std::string AfxUtf16LEToUtf8(const void* pBytes, size_t nChars) {
  const BYTE* b = static_cast<const BYTE*>(pBytes);
  std::string out;
  out.reserve(nChars);
  auto put = [&out](std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (size_t i = 0; i < nChars; ++i) {
    std::uint32_t u = b[2 * i] | (static_cast<std::uint32_t>(b[2 * i + 1]) << 8);
    // A high surrogate counts only with a low one right after it. 0xD83D and 0xDE00 give 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600, and the extra ++i skips the second unit. A surrogate without
    // its partner falls through and becomes 0xFFFD.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < nChars) {
      std::uint32_t lo = b[2 * i + 2] | (static_cast<std::uint32_t>(b[2 * i + 3]) << 8);
      if (lo >= 0xDC00 && lo < 0xE000) {
        put(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    put(u >= 0xD800 && u < 0xE000 ? 0xFFFD : u);
  }
  return out;
}

CArchive& CArchive::operator<<(const CString& s) {
  CheckStoring();
  AfxWriteStringLength(*this, static_cast<std::uint64_t>(s.GetLength()));
  WriteBytes(s.c_str(), static_cast<size_t>(s.GetLength()));
  return *this;
}

CArchive& CArchive::operator>>(CString& s) {
  CheckLoading();
  int nCharSize;
  std::uint64_t n = AfxReadStringLength(*this, nCharSize);
  // Read in steps, so that a damaged length ends in endOfFile rather than in
  // a huge allocation.
  std::uint64_t bytes = n * static_cast<std::uint64_t>(nCharSize);
  // Catches a product that wrapped: a length of 2^63 two-byte characters gives 0 bytes, and 0 / 2
  // is not the length.
  if (bytes / static_cast<std::uint64_t>(nCharSize) != n) Throw(CArchiveException::endOfFile);
  std::string buf;
  constexpr std::uint64_t kStep = 1 << 16;
  while (buf.size() < bytes) {
    size_t old = buf.size();
    size_t chunk = static_cast<size_t>(std::min<std::uint64_t>(bytes - old, kStep));
    buf.resize(old + chunk);
    ReadExact(buf.data() + old, chunk);
  }
  if (nCharSize == 2)
    s = AfxUtf16LEToUtf8(buf.data(), static_cast<size_t>(n));
  else
    s = std::move(buf);
  return *this;
}

// ---------------------------------------------------------------------------
// Objects and classes

void CArchive::MapObject(const CObject* pOb) {
  if (!pOb) return;
  CheckCount();
  if (IsStoring()) {
    m_storeMap[pOb] = m_nMapCount++;
  } else {
    m_loadArray.push_back({const_cast<CObject*>(pOb), nullptr});
    ++m_nMapCount;
  }
}

// nMark is a position in the load array, so the search covers entries made from that point on.
// Class entries are skipped.
bool CArchive::IsLoadedSince(const CObject* pOb, DWORD nMark) const {
  if (!pOb) return false;
  for (size_t i = nMark; i < m_loadArray.size(); ++i)
    if (m_loadArray[i].pOb == pOb && !m_loadArray[i].pClass) return true;
  return false;
}

// The slots are emptied rather than removed, so later indices keep their meaning. A later
// reference to such a slot reads as null.
void CArchive::ForgetLoaded(const CObject* pOb) {
  if (!pOb) return;
  for (LoadEntry& e : m_loadArray)
    if (e.pOb == pOb && !e.pClass) e.pOb = nullptr;
}

// The first use writes the new-class tag and the description and then takes the next index; later
// uses write that index with the class bit set. Indices from wBigObjectTag up do not fit the word
// form and follow that tag as a DWORD.
void CArchive::WriteClass(const CRuntimeClass* pClassRef) {
  CheckStoring();
  if (!pClassRef) AfxThrowInvalidArgException();
  if (!pClassRef->IsSerializable()) AfxThrowNotSupportedException();
  auto it = m_storeMap.find(pClassRef);
  if (it != m_storeMap.end()) {
    DWORD idx = it->second;
    if (idx < wBigObjectTag)
      *this << static_cast<WORD>(wClassTag | idx);
    else
      *this << wBigObjectTag << static_cast<DWORD>(dwBigClassTag | idx);
    return;
  }
  *this << wNewClassTag;
  pClassRef->Store(*this);
  CheckCount();
  m_storeMap[pClassRef] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* pOb) {
  CheckStoring();
  if (!pOb) {
    *this << wNullTag;
    return;
  }
  auto it = m_storeMap.find(pOb);
  if (it != m_storeMap.end()) {
    DWORD idx = it->second;
    if (idx < wBigObjectTag)
      *this << static_cast<WORD>(idx);
    else
      *this << wBigObjectTag << idx;
    return;
  }
  WriteClass(pOb->GetRuntimeClass());
  // The class has its number already, and the object gets its own before Serialize runs. An object
  // that refers back to itself, directly or through others, is therefore written as an index
  // instead of recursing without end.
  CheckCount();
  m_storeMap[pOb] = m_nMapCount++;
  const_cast<CObject*>(pOb)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag) {
  CheckLoading();
  if (pClassRefRequested && !pClassRefRequested->IsSerializable()) AfxThrowNotSupportedException();
  WORD wTag;
  *this >> wTag;
  DWORD obTag;
  // Both forms are brought to one layout: the class bit of a word moves up 16 places to where
  // dwBigClassTag is tested, and the index stays in the low bits.
  if (wTag == wBigObjectTag)
    *this >> obTag;
  else
    obTag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag & 0xFFFF);

  if (!(obTag & dwBigClassTag)) {
    // An object reference where a class was expected.
    if (!pObTag) Throw(CArchiveException::badIndex);
    *pObTag = obTag;
    return nullptr;
  }

  CRuntimeClass* pClassRef;
  UINT nSchema;
  if (wTag == wNewClassTag) {
    pClassRef = CRuntimeClass::Load(*this, &nSchema);
    // Unknown names, and classes that are not serial, cannot be read.
    if (!pClassRef || !pClassRef->IsSerializable() || !pClassRef->m_pfnCreateObject)
      Throw(CArchiveException::badClass);
    // A differing schema is accepted only from versionable classes. It is remembered in
    // m_schemaMap because later references to the class carry just an index and still have to
    // report the schema of the file.
    if ((pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA) != nSchema) {
      if (!(pClassRef->m_wSchema & VERSIONABLE_SCHEMA)) Throw(CArchiveException::badSchema);
      m_schemaMap[pClassRef] = nSchema;
    }
    CheckCount();
    m_loadArray.push_back({nullptr, pClassRef});
    ++m_nMapCount;
  } else {
    DWORD nClassIndex = obTag & ~dwBigClassTag;
    // The index comes from the file, so it must lie inside the array and name a class entry; 0 is
    // the null object.
    if (nClassIndex == 0 || nClassIndex >= m_loadArray.size() || !m_loadArray[nClassIndex].pClass)
      Throw(CArchiveException::badIndex);
    pClassRef = const_cast<CRuntimeClass*>(m_loadArray[nClassIndex].pClass);
    auto it = m_schemaMap.find(pClassRef);
    nSchema = it != m_schemaMap.end() ? it->second : (pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA);
  }

  if (pClassRefRequested && !pClassRef->IsDerivedFrom(pClassRefRequested)) Throw(CArchiveException::badClass);
  // Without an output parameter, as when called from SerializeClass, the schema is left for
  // GetObjectSchema.
  if (pSchema)
    *pSchema = nSchema;
  else
    m_nObjectSchema = nSchema;
  if (pObTag) *pObTag = obTag;
  return pClassRef;
}

void CArchive::SerializeClass(const CRuntimeClass* pClassRef) {
  if (IsStoring())
    WriteClass(pClassRef);
  else
    ReadClass(pClassRef);
}

// Either returns an object entered earlier, or null, or creates a new one and lets it read itself.
// In a fresh archive the first class gets index 1 and its object index 2. A reference is checked
// against the requested class just as a new object is.
CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested) {
  CheckLoading();
  UINT nSchema;
  DWORD obTag;
  CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);

  if (!pClassRef) {
    // A reference to an object read (or mapped) before, or the null object.
    if (obTag >= m_loadArray.size() || m_loadArray[obTag].pClass) Throw(CArchiveException::badIndex);
    CObject* pOb = m_loadArray[obTag].pOb;
    if (pOb && pClassRefRequested && !pOb->IsKindOf(pClassRefRequested)) Throw(CArchiveException::badClass);
    return pOb;
  }

  CObject* pOb = pClassRef->CreateObject();
  if (!pOb) Throw(CArchiveException::badClass);
  // Enter the object before reading it, so that it can be referred to from
  // inside its own record.
  CheckCount();
  size_t index = m_loadArray.size();
  m_loadArray.push_back({pOb, nullptr});
  ++m_nMapCount;
  // Saved because Serialize may read nested objects, each of which sets its own schema; the outer
  // value returns on success and on failure alike.
  UINT nSchemaSave = m_nObjectSchema;
  m_nObjectSchema = nSchema;
  try {
    pOb->Serialize(*this);
  } catch (...) {
    // The object was never handed out: free it, and let no later reference reach it.
    m_nObjectSchema = nSchemaSave;
    m_loadArray[index].pOb = nullptr;
    delete pOb;
    throw;
  }
  m_nObjectSchema = nSchemaSave;
  return pOb;
}

// ---------------------------------------------------------------------------
// CIdentifierTable

DWORD CIdentifierTable::Id(const void* p) {
  if (!p) return 0;
  auto it = m_byPtr.find(p);
  if (it != m_byPtr.end()) return it->second;
  if (m_next == 0) AfxThrowArchiveException(CArchiveException::badIndex);
  DWORD id = m_next++;
  m_byPtr.emplace(p, id);
  return id;
}

// Does not assign a number: unknown pointers and null both give 0.
DWORD CIdentifierTable::Find(const void* p) const {
  auto it = m_byPtr.find(p);
  return it == m_byPtr.end() ? 0 : it->second;
}

// Number 0 is ignored, so Lookup(0) gives null. Adding a number again replaces its pointer. This
// map is separate from the one Id fills.
void CIdentifierTable::Add(DWORD id, void* p) {
  if (id != 0) m_byId[id] = p;
}

void* CIdentifierTable::Lookup(DWORD id) const {
  auto it = m_byId.find(id);
  return it == m_byId.end() ? nullptr : it->second;
}

// Numbering starts again at 1, so numbers given out before must not be mixed with later ones.
void CIdentifierTable::RemoveAll() {
  m_byPtr.clear();
  m_byId.clear();
  m_next = 1;
}
