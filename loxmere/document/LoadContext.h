// The context a document holds while one of its files (or a clipboard
// transfer) is read or written, the reader object of the older file
// families, the logical resolution of old files, and the small archive
// helpers of the document records (guard words, 16-bit values, short
// strings, blocks).
#pragma once

#include <cstdio>

#include "VoDivUze3/vkc.h"
#include "afx/CString.h"
#include "base/Rounding.h"
#include "objects/DisplayObject.h"
#include "win/types.h"

class CArchive;
class CFile;
class CPlotDoc;
struct CAttribStreamContext;

// Source path, rescaling factor (current logical units per inch over the
// source's), the source's own style tables, and the counts the clipboard
// writer compares. The object records see it as their stream context.
class CDocArchiveContext : public CObjectStreamContext {
 public:
  explicit CDocArchiveContext(const char* sourceName);
  virtual ~CDocArchiveContext();
  CDocArchiveContext(const CDocArchiveContext&) = delete;
  CDocArchiveContext& operator=(const CDocArchiveContext&) = delete;

  // The attribute readers' view of this context for the document: stream
  // tables here, document tables there.
  void FillAttribContext(CAttribStreamContext* out, CPlotDoc* doc) const;

  vkc::CFillPatternTable m_fillPatterns;
  vkc::CFontTable m_fonts;
  vkc::CLineStyleTable m_lineStyles;
  int m_headerCount = 0;
  int m_objectCount = 0;
};

// Binds a context to a document for its lifetime (and the matching stream
// contexts of the object and attribute records); the previous binding comes
// back at its end.
class CDocArchiveBinding {
 public:
  CDocArchiveBinding(CPlotDoc* doc, CDocArchiveContext* context);
  ~CDocArchiveBinding();
  CDocArchiveBinding(const CDocArchiveBinding&) = delete;
  CDocArchiveBinding& operator=(const CDocArchiveBinding&) = delete;

 private:
  CPlotDoc* m_pDoc;
  CDocArchiveContext* m_pPrevious;
  CObjectStreamScope m_objects;
  CAttribStreamContext* m_pAttrib;
  void* m_pAttribScope;
};

// Reader of the older file families: raw reads with their own rescaling.
class CLegacyDocReader {
 public:
  // A null file is the internal error.
  CLegacyDocReader(CFile* file, int option);
  virtual ~CLegacyDocReader();
  CLegacyDocReader(const CLegacyDocReader&) = delete;
  CLegacyDocReader& operator=(const CLegacyDocReader&) = delete;

  // n bytes or the file exception with cause end-of-file; 0 reads nothing.
  int Read(void* target, int n);
  // origin 0 begin, 1 current, 2 end; -1 without a file.
  long long Seek(long long offset, int origin);
  void ReadDword(DWORD* target) { Read(target, 4); }
  void ScaleIntRect(RECT* r) const;
  void ScaleDoubleRect(GRECT* r) const;
  GPOINT* ScalePoint(GPOINT* p) const;

  int m_option;
  CFile* m_pFile;
  int m_bufferSize = 0;
  int m_bufferUsed = 0;
  BYTE* m_pBuffer = nullptr;
  CString m_name;
  double m_factor;
};

// Logical units per inch of a file written by product version 3 or 4
// (registry and map.ini of that version), 1000 when unknown.
int GetLegacyLogPerInch(int version);

// Storing: writes the word; loading: reads one and throws the archive
// exception (bad index, no file name) when it differs.
void ArchiveGuardWord(CArchive& ar, WORD expected);
void ArchiveWriteWord(CArchive& ar, WORD value);
void ArchiveReadWord(CArchive& ar, WORD& value);
// WORD length, then the bytes.
void ArchiveWriteShortString(CArchive& ar, const char* text);
// WORD length n and n bytes, terminated; a length that is negative as a
// signed 16-bit value or does not fit the buffer with its terminator is the
// archive exception (bad index).
void ArchiveReadShortString(CArchive& ar, char* target, int capacity);
// null for 0 bytes; else a malloc block filled from the archive.
void* ArchiveReadAlloc(CArchive& ar, int byteCount);
