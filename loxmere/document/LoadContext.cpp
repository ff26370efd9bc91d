/*
 * Ties a document to the source it is being read from or written to, reads and rescales older
 * files, and moves small records through an archive. A binding installs a context in the document
 * and in the attribute and object streams, then puts the previous one back when it is destroyed,
 * so bindings must end in reverse order of creation. The legacy reader works on a raw file instead
 * and takes its scale from settings left by the older product. Short reads, wrong guard words and
 * calls in the wrong direction end in exceptions, not return codes.
 */
#include "document/LoadContext.h"

#include <cstdlib>
#include <cstring>

#include "afx/Archive.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "attributes/AttribArchive.h"
#include "base/MemoryBlocks.h"
#include "document/PlotDoc.h"
#include "core/Globals.h"
#include "win/files.h"
#include "win/registry.h"

namespace {

[[noreturn]] void InternalError(int line) { ThrowInternalErrorAt("archive", line); }

CString ArchiveName(CArchive& ar) { return ar.GetFile() ? ar.GetFile()->GetFilePath() : CString(); }

}  // namespace

// ---------------------------------------------------------------------------
// CDocArchiveContext

CDocArchiveContext::CDocArchiveContext(const char* sourceName)
{
  factor = 1.0;
  name = sourceName ? sourceName : "";
  clipboard = name == "Clipboard";
}

CDocArchiveContext::~CDocArchiveContext() = default;

void CDocArchiveContext::FillAttribContext(CAttribStreamContext* out, CPlotDoc* doc) const
{
  // The tables are handed over as pointers, so this context and the document must outlive the
  // filled view. The version is assigned once, so it has to be set before a binding is made.
  // Without a document the table pointers are null and the font index is 0.
  out->fileVersion = fileVersion;
  out->streamLineStyles = &m_lineStyles;
  out->streamFillPatterns = &m_fillPatterns;
  out->streamFonts = &m_fonts;
  out->docLineStyles = doc ? &doc->m_lineStyleTable : nullptr;
  out->docFillPatterns = doc ? &doc->m_fillPatternTable : nullptr;
  out->docFonts = doc ? &doc->m_fontTable : nullptr;
  out->defaultFontIndex = doc ? doc->m_defFont.font : 0;
}

CDocArchiveBinding::CDocArchiveBinding(CPlotDoc* doc, CDocArchiveContext* context)
    : m_pDoc(doc),
      m_pPrevious(doc ? doc->GetLoadContext() : nullptr),
      m_objects(context),
      m_pAttrib(new CAttribStreamContext),
      m_pAttribScope(nullptr)
{
  if (context)
    context->FillAttribContext(m_pAttrib, doc);
  // The scope comes after the fill, so the attribute readers meet a context that already has its
  // version and tables.
  m_pAttribScope = new CAttribStreamScope(m_pAttrib);
  if (doc) {
    doc->SetLoadContext(context);
    // A clipboard transfer has no path of its own, so the document keeps the one it had. The
    // destructor does not put the path back.
    if (context && !context->clipboard)
      doc->m_path = context->name;
  }
}

CDocArchiveBinding::~CDocArchiveBinding()
{
  // The scope goes before the context it refers to. The cast is needed because deleting a void
  // pointer would not run the destructor. The object stream's scope is a member and ends after
  // this body.
  delete static_cast<CAttribStreamScope*>(m_pAttribScope);
  delete m_pAttrib;
  if (m_pDoc)
    m_pDoc->SetLoadContext(m_pPrevious);
}

// ---------------------------------------------------------------------------
// CLegacyDocReader

CLegacyDocReader::CLegacyDocReader(CFile* file, int option)
    : m_option(option),
      m_pFile(file),
      m_factor(static_cast<double>(g_logPerInch) / GetLegacyLogPerInch(3))
{
  if (!file)
    InternalError(21);
}

CLegacyDocReader::~CLegacyDocReader() { std::free(m_pBuffer); }

int CLegacyDocReader::Read(void* target, int n)
{
  if (!m_pFile)
    InternalError(178);
  if (n <= 0)
    return 0;
  unsigned got = m_pFile->Read(target, static_cast<unsigned>(n));
  // A partial read counts as a failure, so callers need not compare the returned count with n.
  if (got < static_cast<unsigned>(n))
    AfxThrowFileException(CFileException::endOfFile, -1, m_name.IsEmpty() ? nullptr : m_name.c_str());
  return n;
}

long long CLegacyDocReader::Seek(long long offset, int origin)
{
  if (!m_pFile)
    return -1;
  return static_cast<long long>(m_pFile->Seek(offset, static_cast<unsigned>(origin)));
}

void CLegacyDocReader::ScaleIntRect(RECT* r) const
{
  // At factor 1 the rectangle stays exactly as read. Otherwise each edge is scaled by itself: with
  // 1000 units per inch now and 500 in the source, the factor is 2 and a left of 150 becomes 300.
  if (m_factor == 1.0)
    return;
  r->left = RoundToCoordRange(r->left * m_factor);
  r->top = RoundToCoordRange(r->top * m_factor);
  r->right = RoundToCoordRange(r->right * m_factor);
  r->bottom = RoundToCoordRange(r->bottom * m_factor);
}

void CLegacyDocReader::ScaleDoubleRect(GRECT* r) const
{
  if (m_factor == 1.0)
    return;
  r->left *= m_factor;
  r->top *= m_factor;
  r->right *= m_factor;
  r->bottom *= m_factor;
}

GPOINT* CLegacyDocReader::ScalePoint(GPOINT* p) const
{
  p->x *= m_factor;
  p->y *= m_factor;
  return p;
}

// ---------------------------------------------------------------------------
// Logical units per inch of old files

int GetLegacyLogPerInch(int version)
{
  char keyName[64];
  std::snprintf(keyName, sizeof keyName, "Software\\Veltmark\\Loxmere\\%d", version);
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, keyName, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return 1000;
  // Zero means not found yet: map.ini is asked first, and the version 4 settings key only when
  // that gave nothing positive.
  int result = 0;
  char folder[301] = {};
  DWORD type = 0;
  DWORD size = 300;
  if (RegQueryValueExA(key, "LocalDir", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size) ==
          ERROR_SUCCESS &&
      folder[0]) {
    // Registry text may come without a terminator. The buffer has 301 bytes and the query may fill
    // 300, so the last one is free for it.
    folder[300] = 0;
    std::string ini = folder;
    if (ini.back() != '/' && ini.back() != '\\')
      ini += '/';
    ini += "map.ini";
    int v = static_cast<int>(GetPrivateProfileIntA("Loxmere", "LogPerInch", 0, ini.c_str()));
    if (v > 0)
      result = v;
  }
  if (result <= 0 && version == 4) {
    HKEY settings = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Veltmark\\Loxmere\\4\\Settings", 0, KEY_READ,
                      &settings) == ERROR_SUCCESS) {
      DWORD value = 0;
      DWORD vtype = 0;
      DWORD vsize = sizeof value;
      if (RegQueryValueExA(settings, "LogPerInch", nullptr, &vtype, reinterpret_cast<BYTE*>(&value),
                           &vsize) == ERROR_SUCCESS &&
          vtype == REG_DWORD)
        result = static_cast<int>(value);
      RegCloseKey(settings);
    }
  }
  RegCloseKey(key);
  // Zero or negative values end here too, so the constructor of the reader never divides by zero.
  return result < 1 ? 1000 : result;
}

// ---------------------------------------------------------------------------
// Archive helpers

void ArchiveGuardWord(CArchive& ar, WORD expected)
{
  // One call serves both directions, so storing and loading code can share the same sequence of
  // guard words.
  if (ar.IsStoring()) {
    ar << expected;
    return;
  }
  WORD w = 0;
  ar >> w;
  if (w != expected)
    AfxThrowArchiveException(CArchiveException::badIndex, nullptr);
}

void ArchiveWriteWord(CArchive& ar, WORD value)
{
  if (ar.IsLoading())
    AfxThrowArchiveException(CArchiveException::readOnly, ArchiveName(ar).c_str());
  ar << value;
}

void ArchiveReadWord(CArchive& ar, WORD& value)
{
  if (ar.IsStoring())
    AfxThrowArchiveException(CArchiveException::writeOnly, ArchiveName(ar).c_str());
  ar >> value;
}

void ArchiveWriteShortString(CArchive& ar, const char* text)
{
  size_t n = text ? std::strlen(text) : 0;
  if (n > 0xFFFF)
    AfxThrowArchiveException(CArchiveException::badIndex, ArchiveName(ar).c_str());
  ArchiveWriteWord(ar, static_cast<WORD>(n));
  if (n)
    ar.Write(text, static_cast<UINT>(n));
}

void ArchiveReadShortString(CArchive& ar, char* target, int capacity)
{
  WORD w = 0;
  ArchiveReadWord(ar, w);
  int n = static_cast<int16_t>(w);
  // The terminator needs its own byte: a capacity of 16 takes at most 15 characters. The check
  // comes before the read, so the buffer is not touched when the length is refused.
  if (n < 0 || n + 1 > capacity)
    AfxThrowArchiveException(CArchiveException::badIndex, ArchiveName(ar).c_str());
  if (n && ar.Read(target, static_cast<UINT>(n)) != static_cast<UINT>(n))
    AfxThrowArchiveException(CArchiveException::endOfFile, ArchiveName(ar).c_str());
  target[n] = 0;
}

void* ArchiveReadAlloc(CArchive& ar, int byteCount)
{
  if (byteCount == 0)
    return nullptr;
  void* block = CheckedMalloc(byteCount);
  if (ar.Read(block, static_cast<UINT>(byteCount)) != static_cast<UINT>(byteCount)) {
    // The throw does not return, so the block is released first. On success it belongs to the
    // caller, who must release it with free.
    std::free(block);
    AfxThrowArchiveException(CArchiveException::endOfFile, ArchiveName(ar).c_str());
  }
  return block;
}
