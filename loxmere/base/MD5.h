// MD5 digests (RFC 1321) of memory blocks and files, in the text form the
// layer records store: the 16 digest bytes as 32 lower-case hexadecimal
// characters without separators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CFile;

// A small polymorphic base whose only virtual operation is its destructor.
class ObjectBase {
 public:
  virtual ~ObjectBase() = default;
};

class Md5Context : public ObjectBase {
 public:
  Md5Context();
  // Adds len bytes: fills the buffer, transforms every complete 64-byte
  // block and keeps the rest.
  void Update(const void* data, size_t len);
  // Appends the padding and the bit count, then writes the digest's text
  // into out. The context is used up afterwards.
  void FinalText(std::string& out);

 private:
  void Transform(const unsigned char block[64]);

  unsigned char m_buffer[64];
  uint32_t m_bits[2];  // bits hashed so far, low word first
  uint32_t m_state[4];
};

std::string Md5Digest(const void* data, size_t len);
// Reads the open file in blocks of 1024 bytes until a read returns nothing.
// A read error raises the file's exception, which passes to the caller.
std::string Md5FileDigest(CFile& file);
// Opens the file read-only, sharing reading and writing with other programs;
// a file that cannot be opened raises CFileException.
std::string GetFileMD5(const char* path);
