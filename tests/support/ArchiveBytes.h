// Test helpers: run a storing archive into bytes, or a loading archive over
// given bytes, and the little-endian pieces of hand-made fixtures written
// from the archive layouts (numbers, strings, the attribute records).
#pragma once

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "afx/Archive.h"
#include "afx/File.h"
#include "win/types.h"

namespace lxtest {

using Bytes = std::vector<unsigned char>;

inline Bytes StoreBytes(const std::function<void(CArchive&)>& write) {
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
  }
  Bytes out(static_cast<size_t>(file.GetLength()));
  file.Seek(0, CFile::begin);
  if (!out.empty()) file.Read(out.data(), static_cast<unsigned>(out.size()));
  return out;
}

// Loads from the bytes; returns the number of bytes left unread.
inline size_t LoadBytes(Bytes bytes, const std::function<void(CArchive&)>& read) {
  CMemFile file;
  if (!bytes.empty()) file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
  file.Seek(0, CFile::begin);
  CArchive ar(&file, CArchive::load);
  read(ar);
  unsigned char rest[4096];
  size_t left = ar.Read(rest, sizeof rest);
  return left;
}

// Little-endian pieces of a hand-made fixture.
inline void Put8(Bytes& b, unsigned v) { b.push_back(static_cast<unsigned char>(v & 0xFF)); }
inline void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
inline void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v & 0xFF));
  b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
inline void Put32(Bytes& b, unsigned long v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}
inline void PutFloat(Bytes& b, float f) {
  unsigned int u;
  std::memcpy(&u, &f, 4);
  Put32(b, u);
}
inline void PutDouble(Bytes& b, double d) {
  unsigned long long u;
  std::memcpy(&u, &d, 8);
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<unsigned char>((u >> (8 * i)) & 0xFF));
}
inline void PutField(Bytes& b, const char* text, size_t size) {
  size_t n = std::strlen(text);
  for (size_t i = 0; i < size; ++i) b.push_back(i < n ? static_cast<unsigned char>(text[i]) : 0);
}

// LINEBUNDLE: colour, style, width, real width (12 bytes).
inline void PutLine(Bytes& b, DWORD color, int style, int width, float real = 0.0f)
{
  Put32(b, color);
  Put16(b, static_cast<unsigned>(style) & 0xFFFF);
  Put16(b, static_cast<unsigned>(width) & 0xFFFF);
  PutFloat(b, real);
}

// FILLBUNDLE: fg, bg, mode, pattern, scale, and the cover mode from 600 on.
inline void PutFill(Bytes& b, int version, DWORD fg, DWORD bg, int mode, int pattern,
                    float scale, int cover)
{
  Put32(b, fg);
  Put32(b, bg);
  Put16(b, static_cast<unsigned>(mode) & 0xFFFF);
  Put16(b, static_cast<unsigned>(pattern) & 0xFFFF);
  PutFloat(b, scale);
  if (version >= 600)
    Put16(b, static_cast<unsigned>(cover) & 0xFFFF);
}

// FONTBUNDLE: flags, font, height, colour, reserved, background (24 bytes).
inline void PutFont(Bytes& b, unsigned flags, int font, double height, DWORD color, DWORD bk)
{
  Put16(b, flags);
  Put16(b, static_cast<unsigned>(font) & 0xFFFF);
  PutDouble(b, height);
  Put32(b, color);
  Put32(b, 0);
  Put32(b, bk);
}

// MARKERBUNDLE: font, symbol, size, fill, reserved, line (24 bytes).
inline void PutMarker(Bytes& b, int font, int symbol, double size, DWORD fill, DWORD line)
{
  Put16(b, static_cast<unsigned>(font) & 0xFFFF);
  Put16(b, static_cast<unsigned>(symbol) & 0xFFFF);
  PutDouble(b, size);
  Put32(b, fill);
  Put32(b, 0);
  Put32(b, line);
}

// LINEENDSTYLE inline: start, end, scale.
inline void PutEnds(Bytes& b, int start, int end, double scale)
{
  Put8(b, start);
  Put8(b, end);
  PutDouble(b, scale);
}

// Short string: WORD length and the characters.
inline void PutShort(Bytes& b, const std::string& s)
{
  Put16(b, static_cast<unsigned>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// Runs the body and tells whether it threw a CArchiveException of the cause.
template <class F>
bool ThrowsArchive(F body, int cause) {
  try {
    body();
  } catch (CArchiveException* e) {
    bool ok = e->m_cause == cause;
    e->Delete();
    return ok;
  } catch (CException* e) {
    e->Delete();
    return false;
  }
  return false;
}

}  // namespace lxtest
