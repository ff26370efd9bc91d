// The bytes a read request names: a file read whole, or the request's block
// of memory. For the filters whose formats are read at once.
#pragma once

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <string>

#include "WsiKit.h"

namespace wsi {

// Reads the request's input into bytes; false with the request's message
// set when the file cannot be read. maxBytes bounds what is read.
inline bool RequestBytes(WSI_REQUEST* rq, std::string* bytes, size_t maxBytes = size_t(1) << 31)
{
  bytes->clear();
  if (!rq->path) {
    if (rq->data && rq->size)
      bytes->assign(static_cast<const char*>(rq->data), std::min(rq->size, maxBytes));
    return true;
  }
  FILE* f = std::fopen(rq->path, "rb");
  if (!f) {
    Fail(rq, WSI_FAILED, std::string(rq->path) + ": " + std::strerror(errno));
    return false;
  }
  char buf[1 << 16];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    if (bytes->size() + n > maxBytes) {
      std::fclose(f);
      Fail(rq, WSI_NO_MEMORY, std::string(rq->path) + ": the file is too large");
      return false;
    }
    bytes->append(buf, n);
  }
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) {
    Fail(rq, WSI_FAILED, std::string(rq->path) + ": read error");
    return false;
  }
  return true;
}

// Writes bytes to the request's file, or into its out block when it names
// no file.
inline int PutRequestBytes(WSI_REQUEST* rq, const std::string& bytes)
{
  if (!rq->path) {
    rq->outData = std::malloc(bytes.size() ? bytes.size() : 1);
    if (!rq->outData)
      return Fail(rq, WSI_NO_MEMORY, "out of memory");
    std::memcpy(rq->outData, bytes.data(), bytes.size());
    rq->outSize = bytes.size();
    return WSI_OK;
  }
  FILE* f = std::fopen(rq->path, "wb");
  if (!f)
    return Fail(rq, WSI_FAILED, std::string(rq->path) + ": " + std::strerror(errno));
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? WSI_OK : Fail(rq, WSI_FAILED, std::string(rq->path) + ": write error");
}

// Calls fn(line) for each line (LF, CR LF or CR ends it).
template <class Fn>
void ForEachLine(std::string_view data, Fn fn)
{
  size_t start = 0, i = 0;
  while (i < data.size()) {
    char ch = data[i];
    if (ch == '\r' || ch == '\n') {
      if (!fn(data.substr(start, i - start)))
        return;
      if (ch == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
        ++i;
      start = ++i;
      continue;
    }
    ++i;
  }
  if (start < data.size())
    fn(data.substr(start));
}

}  // namespace wsi
