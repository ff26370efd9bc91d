// Archive records of the attribute records inside documents and clipboard
// transfers. Readers re-index style, pattern and font fields from the
// stream's own tables into the document's tables (only entries in use are
// carried over, each once).
//
//   LINEBUNDLE   12 bytes: colour 4, style 2, width 2, real width 4 (float)
//   FILLBUNDLE   18 bytes: foreground 4, background 4, mode 2, pattern 2,
//                scale 4 (float), cover mode 2 (read from version 600 on;
//                below 257 the scale reads as 1.0)
//   FONTBUNDLE   24 bytes: flags 2, font 2, height 8, colour 4, reserved 4,
//                background 4
//   MARKERBUNDLE 24 bytes: font 2, symbol 2, size 8, fill 4, reserved 4, line 4
//   LABELFORMAT  kind 1, digits 1, flags 2, prefix and suffix each as a
//                16-bit length and the characters
// All little-endian; wrappers are never stored.
#pragma once

#include "VoDivUze3/vkc.h"

class CArchive;

// What the readers need of the document being read: the file version of
// the stream, the stream's own tables (the load context's) and the
// document's tables. The map document fills one for the length of a load or
// paste and makes it current with CAttribStreamScope.
struct CAttribStreamContext {
  int fileVersion = 704;
  const vkc::CLineStyleTable* streamLineStyles = nullptr;
  const vkc::CFillPatternTable* streamFillPatterns = nullptr;
  const vkc::CFontTable* streamFonts = nullptr;
  vkc::CLineStyleTable* docLineStyles = nullptr;
  vkc::CFillPatternTable* docFillPatterns = nullptr;
  vkc::CFontTable* docFonts = nullptr;
  int defaultFontIndex = 0;  // the document's default font, for faces the table refuses
};

// The context of the stream being read (null when none).
CAttribStreamContext* GetAttribStreamContext();

class CAttribStreamScope {
 public:
  explicit CAttribStreamScope(CAttribStreamContext* context);
  ~CAttribStreamScope();
  CAttribStreamScope(const CAttribStreamScope&) = delete;
  CAttribStreamScope& operator=(const CAttribStreamScope&) = delete;

 private:
  CAttribStreamContext* m_previous;
};

// Readers take the current context unless one is given. Reading a table
// style without a context is an internal error (there is no table to take
// it from); records without table references read without one.
CArchive& WriteLineBundle(CArchive& ar, const LINEBUNDLE* rec);
CArchive& ReadLineBundle(CArchive& ar, LINEBUNDLE* rec, const CAttribStreamContext* ctx = nullptr);
CArchive& WriteFillBundle(CArchive& ar, const FILLBUNDLE* rec);
CArchive& ReadFillBundle(CArchive& ar, FILLBUNDLE* rec, const CAttribStreamContext* ctx = nullptr);
CArchive& WriteFontBundle(CArchive& ar, const FONTBUNDLE* rec);
CArchive& ReadFontBundle(CArchive& ar, FONTBUNDLE* rec, const CAttribStreamContext* ctx = nullptr);
CArchive& WriteMarkerBundle(CArchive& ar, const MARKERBUNDLE* rec);
CArchive& ReadMarkerBundle(CArchive& ar, MARKERBUNDLE* rec,
                           const CAttribStreamContext* ctx = nullptr);
CArchive& WriteLabelFormat(CArchive& ar, const LABELFORMAT* rec);
// A prefix or suffix longer than 31 characters is read whole and cut to 31.
CArchive& ReadLabelFormat(CArchive& ar, LABELFORMAT* rec);
