/*
 * Writes the line, fill, font, marker and label records to an archive field by field and reads
 * them back in the same order. The readers with table references load the raw fields first and
 * then let a Remap function turn the stream's index into one of the document's. Tables and file
 * version come from the argument or, without one, from a pointer shared by the whole program that
 * CAttribStreamScope sets and restores.
 */
#include "attributes/AttribArchive.h"

#include <cstring>
#include <vector>

#include "afx/Archive.h"
#include "attributes/Attributes.h"

namespace {

CAttribStreamContext* g_streamContext = nullptr;

// A null argument falls back to the current context, then to an empty one with version 704 and no
// tables. With the empty one a record that refers to a table ends in an internal error.
const CAttribStreamContext* Context(const CAttribStreamContext* given) {
  if (given) return given;
  if (g_streamContext) return g_streamContext;
  static const CAttribStreamContext none;
  return &none;
}

void WriteShortString(CArchive& ar, const char* field) {
  WORD n = static_cast<WORD>(strnlen(field, vkc::LF_TEXT_MAX));
  ar << n;
  if (n) ar.Write(field, n);
}

// The count can be up to 65535, so the text goes through a buffer of its own. All n bytes are
// consumed even when the text is cut, or the next field would start inside this one. The field
// needs LF_TEXT_MAX + 1 bytes.
void ReadShortString(CArchive& ar, char* field) {
  WORD n = 0;
  ar >> n;
  std::vector<char> text(n);
  if (n && ar.Read(text.data(), n) != n) AfxThrowArchiveException(CArchiveException::endOfFile);
  size_t keep = n < vkc::LF_TEXT_MAX ? n : vkc::LF_TEXT_MAX;
  if (keep)  // an empty string has no bytes to copy (and no buffer)
    std::memcpy(field, text.data(), keep);
  field[keep] = 0;
}

}  // namespace

CAttribStreamContext* GetAttribStreamContext() { return g_streamContext; }

// Scopes nest, each putting back the pointer it found, so they must end in reverse order. The
// context is not copied and has to outlive the scope.
CAttribStreamScope::CAttribStreamScope(CAttribStreamContext* context)
    : m_previous(g_streamContext) {
  g_streamContext = context;
}

CAttribStreamScope::~CAttribStreamScope() { g_streamContext = m_previous; }

// --- Line ---------------------------------------------------------------------

CArchive& WriteLineBundle(CArchive& ar, const LINEBUNDLE* rec) {
  ar << static_cast<DWORD>(rec->color) << rec->style << rec->width << rec->realWidth;
  return ar;
}

CArchive& ReadLineBundle(CArchive& ar, LINEBUNDLE* rec, const CAttribStreamContext* ctx) {
  DWORD color;
  ar >> color >> rec->style >> rec->width >> rec->realWidth;
  rec->color = color;
  const CAttribStreamContext* c = Context(ctx);
  RemapLineStyle(rec, c->streamLineStyles, c->docLineStyles);
  return ar;
}

// --- Fill ---------------------------------------------------------------------

CArchive& WriteFillBundle(CArchive& ar, const FILLBUNDLE* rec) {
  ar << static_cast<DWORD>(rec->fgColor) << static_cast<DWORD>(rec->bgColor) << rec->bkMode
     << rec->pattern << rec->scale << rec->cover;
  return ar;
}

CArchive& ReadFillBundle(CArchive& ar, FILLBUNDLE* rec, const CAttribStreamContext* ctx) {
  const CAttribStreamContext* c = Context(ctx);
  DWORD fg, bg;
  ar >> fg >> bg >> rec->bkMode >> rec->pattern >> rec->scale;
  rec->fgColor = fg;
  rec->bgColor = bg;
  // Older streams have no cover mode; rec->cover then keeps what the caller set before the read.
  if (c->fileVersion >= 600) ar >> rec->cover;
  // The stored scale is read above all the same, to keep the stream position right.
  if (c->fileVersion < 257) rec->scale = 1.0f;
  RemapFillPattern(rec, c->streamFillPatterns, c->docFillPatterns);
  return ar;
}

// --- Font ---------------------------------------------------------------------

CArchive& WriteFontBundle(CArchive& ar, const FONTBUNDLE* rec) {
  ar << rec->flags << rec->font << rec->height << static_cast<DWORD>(rec->color)
     << rec->reserved << static_cast<DWORD>(rec->bkColor);
  return ar;
}

CArchive& ReadFontBundle(CArchive& ar, FONTBUNDLE* rec, const CAttribStreamContext* ctx) {
  DWORD color, reserved, bk;
  ar >> rec->flags >> rec->font >> rec->height >> color >> reserved >> bk;
  rec->color = color;
  rec->reserved = reserved;
  rec->bkColor = bk;
  const CAttribStreamContext* c = Context(ctx);
  // On failure the remap leaves -1 in the record, which the default font replaces.
  if (RemapFontIndex(rec, c->streamFonts, c->docFonts) < 0)
    rec->font = static_cast<SHORT>(c->defaultFontIndex);
  return ar;
}

// --- Marker -------------------------------------------------------------------

CArchive& WriteMarkerBundle(CArchive& ar, const MARKERBUNDLE* rec) {
  ar << rec->font << rec->symbol << rec->size << static_cast<DWORD>(rec->fillColor)
     << rec->reserved << static_cast<DWORD>(rec->lineColor);
  return ar;
}

CArchive& ReadMarkerBundle(CArchive& ar, MARKERBUNDLE* rec, const CAttribStreamContext* ctx) {
  DWORD fill, reserved, line;
  ar >> rec->font >> rec->symbol >> rec->size >> fill >> reserved >> line;
  rec->fillColor = fill;
  rec->reserved = reserved;
  rec->lineColor = line;
  const CAttribStreamContext* c = Context(ctx);
  RemapMarkerFont(rec, c->streamFonts, c->docFonts);
  return ar;
}

// --- Label format -----------------------------------------------------------

CArchive& WriteLabelFormat(CArchive& ar, const LABELFORMAT* rec) {
  ar << rec->kind << rec->digits << rec->flags;
  WriteShortString(ar, rec->prefix);
  WriteShortString(ar, rec->suffix);
  return ar;
}

CArchive& ReadLabelFormat(CArchive& ar, LABELFORMAT* rec) {
  ar >> rec->kind >> rec->digits >> rec->flags;
  ReadShortString(ar, rec->prefix);
  ReadShortString(ar, rec->suffix);
  return ar;
}
