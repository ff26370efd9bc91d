// Test support for the document's records: a storing archive run into
// bytes, a loading archive over bytes, and the little-endian pieces of
// hand-made files.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include "afx/Archive.h"
#include "afx/File.h"

namespace lxtest {

using FileBytes = std::vector<unsigned char>;

inline FileBytes StoreBytes(const std::function<void(CArchive&)>& write)
{
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    write(ar);
    ar.Close();
  }
  FileBytes out(static_cast<size_t>(file.GetLength()));
  file.Seek(0, CFile::begin);
  if (!out.empty())
    file.Read(out.data(), static_cast<unsigned>(out.size()));
  return out;
}

// The number of bytes left unread.
inline size_t LoadBytes(const FileBytes& bytes, const std::function<void(CArchive&)>& read)
{
  CMemFile file;
  if (!bytes.empty())
    file.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
  file.Seek(0, CFile::begin);
  CArchive ar(&file, CArchive::load);
  read(ar);
  unsigned char rest[256];
  return ar.Read(rest, sizeof rest);
}

inline void Put8(FileBytes& b, unsigned v) { b.push_back(static_cast<unsigned char>(v)); }
inline void Put16(FileBytes& b, unsigned v)
{
  Put8(b, v & 0xFF);
  Put8(b, (v >> 8) & 0xFF);
}
inline void Put32(FileBytes& b, unsigned long v)
{
  for (int i = 0; i < 4; ++i)
    Put8(b, static_cast<unsigned>((v >> (8 * i)) & 0xFF));
}
inline void PutFloat(FileBytes& b, float f)
{
  unsigned u;
  std::memcpy(&u, &f, 4);
  Put32(b, u);
}
inline void PutDouble(FileBytes& b, double d)
{
  unsigned long long u;
  std::memcpy(&u, &d, 8);
  for (int i = 0; i < 8; ++i)
    Put8(b, static_cast<unsigned>((u >> (8 * i)) & 0xFF));
}

}  // namespace lxtest
