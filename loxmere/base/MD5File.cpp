// Digests of files, through the class library's file.
#include "afx/File.h"
#include "base/MD5.h"

std::string Md5FileDigest(CFile& file) {
  Md5Context ctx;
  unsigned char block[1024];
  for (;;) {
    // Hashing starts at the file's current position, with no rewind. A short read is hashed at its
    // actual length and does not end the loop.
    const unsigned int got = file.Read(block, sizeof block);
    if (got < 1) break;
    ctx.Update(block, got);
  }
  std::string text;
  ctx.FinalText(text);
  return text;
}

std::string GetFileMD5(const char* path) {
  CFile file(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary);
  std::string text = Md5FileDigest(file);
  file.Close();
  return text;
}
