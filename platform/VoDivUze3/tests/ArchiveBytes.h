// Test helpers: run a storing archive into bytes, or a loading archive over
// given bytes.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "afx/Archive.h"
#include "afx/File.h"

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
