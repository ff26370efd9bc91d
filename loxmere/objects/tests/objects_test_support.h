// Test support for display objects: byte builders for hand-made records,
// writing a list to bytes and reading bytes into a list, and small makers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "afx/Archive.h"
#include "afx/File.h"
#include "attributes/AttribArchive.h"
#include "objects/DL_Area.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "testsupport/ArchiveBytes.h"

namespace lxtest {

// Little-endian bytes, built from the record layouts (the pieces are the
// test-support library's).
struct RecordBytes {
  std::vector<unsigned char> b;
  RecordBytes& u8(unsigned v) { Put8(b, v); return *this; }
  RecordBytes& u16(unsigned v) { Put16(b, v); return *this; }
  RecordBytes& u32(uint32_t v) { Put32(b, v); return *this; }
  RecordBytes& i32(int v) { return u32(static_cast<uint32_t>(v)); }
  RecordBytes& f32(float f) { PutFloat(b, f); return *this; }
  RecordBytes& f64(double d) { PutDouble(b, d); return *this; }
  RecordBytes& raw(const std::string& s) { b.insert(b.end(), s.begin(), s.end()); return *this; }
  RecordBytes& str(const std::string& s)  // archive string, short form
  {
    u8(static_cast<unsigned>(s.size()));
    return raw(s);
  }
  RecordBytes& newClass(const std::string& name) { u16(0xFFFF).u16(1).u16(static_cast<unsigned>(name.size())); return raw(name); }
  // The common header without a transform.
  RecordBytes& header(int kind, int flags, int l, int t, int r, int bo, uint32_t listId, bool strings = true)
  {
    u8(kind).u8(flags).i32(l).i32(t).i32(r).i32(bo).u32(listId).u8(0);
    if (strings)
      u8(0).u8(0).u8(0);
    return *this;
  }
  RecordBytes& listStart(uint32_t state, uint32_t shown, unsigned count)
  {
    return u16(0xABCD).u32(state).u32(shown).u16(0).u32(0).u16(count);
  }
  // The text record of a label or text.
  // A text record: anchor, width, box, font (flags, font, height, colour,
  // reserved, background), label flags, text, page units per point, owner.
  // width and depth: a block hung from the anchor (box 0, 0, width, depth).
  RecordBytes& text(double x, double y, const std::string& s, unsigned labelFlags = 0, uint32_t owner = 0,
                    double height = 10.0, double width = 0, double depth = 0)
  {
    f64(x).f64(y).f64(width).f64(0).f64(0).f64(width).f64(depth);
    u16(0).u16(0).f64(height).u32(0).u32(0).u32(0xFFFFFF);
    return u16(labelFlags).str(s).f64(1000000 / 72.0).u32(owner);
  }
};

inline std::vector<unsigned char> WriteList(CDisplayList& list, bool selectedOnly)
{
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    list.SerializeObjects(ar, selectedOnly);
    ar.Close();
  }
  std::vector<unsigned char> out(file.GetLength());
  file.SeekToBegin();
  file.Read(out.data(), static_cast<unsigned>(out.size()));
  return out;
}

// Reads the bytes into the list; the archive exception's cause, or -1.
inline int ReadList(CDisplayList& list, const std::vector<unsigned char>& bytes, bool selectedOnly)
{
  std::vector<unsigned char> copy(bytes);
  CMemFile file(copy.data(), static_cast<unsigned>(copy.size()));
  CArchive ar(&file, CArchive::load);
  try {
    list.SerializeObjects(ar, selectedOnly);
  } catch (CArchiveException* e) {
    int cause = e->m_cause;
    e->Delete();
    return cause;
  }
  return -1;
}

// Reads the bytes as a list of a document of the version, with a font table
// of one face for the records' font indexes; the archive exception's cause,
// or -1.
inline int ReadListAtVersion(CDisplayList& list, int version, const std::vector<unsigned char>& bytes)
{
  static vkc::CFontTable fonts;
  if (fonts.GetCount() == 0) {
    vkc::FONTITEM arial;
    std::strcpy(arial.face, "Arial");
    fonts.Add(arial);
  }
  CObjectStreamContext ctx;
  ctx.fileVersion = version;
  CObjectStreamScope scope(&ctx);
  CAttribStreamContext attrib;
  attrib.fileVersion = version;
  attrib.streamFonts = &fonts;
  attrib.docFonts = &fonts;
  CAttribStreamScope attribScope(&attrib);
  return ReadList(list, bytes, false);
}

inline DL_Text* AddLabel(CDisplayList& list, DL_Area* owner, BYTE kind, const char* text, RECT r)
{
  DL_Text* label = MakeTextObject(kind, text, r);
  list.InsertAfter(nullptr, label);
  label->m_pOwner = owner;
  (kind == DOK_PID ? *owner->PIDLabelRef() : *owner->SIDLabelRef()) = label;
  return label;
}

inline DL_Area* AddSquare(CDisplayList& list, int x, int y, int size)
{
  auto* a = new DL_Area;
  auto* v = static_cast<GPOINT*>(std::malloc(5 * sizeof(GPOINT)));
  double x0 = x, y0 = y, x1 = x + size, y1 = y + size;
  v[0] = {x0, y0};
  v[1] = {x1, y0};
  v[2] = {x1, y1};
  v[3] = {x0, y1};
  v[4] = {x0, y0};
  a->SetVertices(v, 5, nullptr, 1);
  a->m_bounds = RECT{x, y, x + size, y + size};
  list.AddObject(a);
  return a;
}

// A solid record (rounded rectangle 0,0,200,100) after its header.
inline void LegendSolidFields(RecordBytes& e, int version)
{
  e.u16(0);                                                  // options
  e.u32(0x000000FF).u16(0).u16(0).f32(0);                    // line
  e.u32(0x00FFFFFF).u32(0xFFFFFF).u16(2).u16(0xFFFE).f32(1);  // fill
  if (version >= 600)
    e.u16(0);
  e.f64(0).f64(0).f64(200).f64(100).f64(0).f64(-1.0);
  e.u32(0).u32(0).f64(100).f64(50).f64(0).f64(0);
  if (version >= 601)
    e.i32(-1);
}

// A layer list holding one legend of the map type with a frame and the
// texts. Archive map: outer list 1, class DL_Legend 2, legend 3, items 4,
// class DL_Solid 5, frame 6, class DL_Text 7, first text 8. Stream
// identifiers: legend 1, outer list 2, frame 3, items 4, texts 5... Inside
// a larger record the archive map numbers follow the mapBase entries before.
inline RecordBytes LegendFile(int version, unsigned flags, unsigned mapType, const std::vector<std::string>& texts,
                              unsigned mapBase = 0)
{
  const bool strings = version >= 500;
  RecordBytes e;
  e.listStart(0, 0xFFFF, 1);
  e.u32(1).newClass("DL_Legend").header(9, 0, 0, 0, 200, 100, 2, strings);
  e.u16(flags).u16(mapType).i32(4);
  e.u8(0).u8(2).u16(0).u16(0).u16(0);  // label format: kind, digits, flags, prefix, suffix
  if (version >= 600)
    e.i32(2);
  e.u16(0xABCD).u32(0).u32(0xFFFF).u16(2).u32(1).u16(static_cast<unsigned>(1 + texts.size()));
  e.u32(3).newClass("DL_Solid").header(5, 0, 0, 0, 200, 100, 4, strings);
  LegendSolidFields(e, version);
  for (size_t i = 0; i < texts.size(); ++i) {
    e.u32(static_cast<uint32_t>(5 + i));
    if (i == 0)
      e.newClass("DL_Text");
    else
      e.u16(0x8000 | (7 + mapBase));
    e.header(3, 0, 10, static_cast<int>(10 + 20 * i), 90, static_cast<int>(25 + 20 * i), 4, strings)
        .text(10, 10 + 20.0 * static_cast<double>(i), texts[i], 0, 0, 10, 80, 15);
  }
  e.u16(0xABCE);
  e.u16(0xABCE);
  return e;
}

}  // namespace lxtest
