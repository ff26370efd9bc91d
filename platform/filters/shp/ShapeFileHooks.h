// File hooks for shapelib that read through a window of the file: every
// seek and read of a shape or a table row inside the window is a copy from
// memory, and the window moves on with one positioned read of a megabyte.
// Reading a large shapefile then takes a few hundred system calls instead
// of two per shape and two per row. Read access only: a hook asked to open
// a file for writing answers no file.
#pragma once

#include <fcntl.h>
#include <shapefil.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace shphooks {

struct WindowFile {
  int fd = -1;
  uint64_t size = 0;
  uint64_t pos = 0;
  uint64_t windowStart = 0;
  size_t windowLength = 0;
  std::vector<unsigned char> window;
};

constexpr size_t kWindow = size_t(1) << 20;

inline WindowFile* Of(SAFile f) { return reinterpret_cast<WindowFile*>(f); }

inline SAFile Open(const char* name, const char* access)
{
  if (!name || !access || access[0] != 'r' || std::strchr(access, '+') || std::strchr(access, 'w'))
    return nullptr;
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  auto* w = new (std::nothrow) WindowFile;
  if (!w) {
    ::close(fd);
    return nullptr;
  }
  w->fd = fd;
  w->size = static_cast<uint64_t>(st.st_size);
  return reinterpret_cast<SAFile>(w);
}

// Bytes read at the offset; short only at the end of the file or on an
// error.
inline size_t ReadAt(int fd, unsigned char* to, size_t n, uint64_t offset)
{
  size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, to + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0)
      break;
    done += static_cast<size_t>(got);
  }
  return done;
}

inline SAOffset Read(void* p, SAOffset size, SAOffset count, SAFile f)
{
  WindowFile* w = Of(f);
  if (!w || !p || size == 0 || count == 0)
    return 0;
  if (count > SIZE_MAX / size)
    return 0;
  const size_t want = static_cast<size_t>(size * count);
  auto* out = static_cast<unsigned char*>(p);
  size_t done = 0;
  while (done < want && w->pos < w->size) {
    if (w->pos >= w->windowStart && w->pos < w->windowStart + w->windowLength) {
      const size_t at = static_cast<size_t>(w->pos - w->windowStart);
      size_t n = w->windowLength - at;
      if (n > want - done)
        n = want - done;
      std::memcpy(out + done, w->window.data() + at, n);
      done += n;
      w->pos += n;
      continue;
    }
    if (want - done >= kWindow) {  // a large block straight from the file
      const size_t n = ReadAt(w->fd, out + done, want - done, w->pos);
      done += n;
      w->pos += n;
      break;
    }
    if (w->window.size() < kWindow)
      w->window.resize(kWindow);
    w->windowStart = w->pos;
    w->windowLength = ReadAt(w->fd, w->window.data(), kWindow, w->pos);
    if (w->windowLength == 0)
      break;
  }
  return static_cast<SAOffset>(done / size);
}

inline SAOffset Write(void*, SAOffset, SAOffset, SAFile) { return 0; }

inline SAOffset Seek(SAFile f, SAOffset offset, int whence)
{
  WindowFile* w = Of(f);
  if (!w)
    return static_cast<SAOffset>(-1);
  uint64_t base = 0;
  if (whence == SEEK_CUR)
    base = w->pos;
  else if (whence == SEEK_END)
    base = w->size;
  else if (whence != SEEK_SET)
    return static_cast<SAOffset>(-1);
  w->pos = base + offset;
  return 0;
}

inline SAOffset Tell(SAFile f) { return Of(f) ? static_cast<SAOffset>(Of(f)->pos) : 0; }
inline int Flush(SAFile) { return 0; }
inline int Close(SAFile f)
{
  WindowFile* w = Of(f);
  if (!w)
    return -1;
  const int r = ::close(w->fd);
  delete w;
  return r;
}

// shapelib's own hooks with the reading ones replaced.
inline SAHooks WindowHooks()
{
  SAHooks h;
  SASetupDefaultHooks(&h);
  h.FOpen = Open;
  h.FRead = Read;
  h.FWrite = Write;
  h.FSeek = Seek;
  h.FTell = Tell;
  h.FFlush = Flush;
  h.FClose = Close;
  return h;
}

}  // namespace shphooks
