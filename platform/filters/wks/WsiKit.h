// What the worksheet filters and their callers share (C++, header only):
// the file name of a filter library, the option strings, the boiler-plate of
// a filter's entry table and the short-hands of the cell exchange.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "wsi.h"

namespace wsi {

// The file of a filter library as a format record names it: "WSIDAT32" or
// "WSIDAT32.DLL" gives "libwsidat32.so"; a name that already ends with ".so"
// or holds a folder is kept.
inline std::string LibraryFileName(std::string_view name)
{
  std::string n(name);
  if (n.find('/') != std::string::npos || (n.size() > 3 && n.compare(n.size() - 3, 3, ".so") == 0))
    return n;
  size_t dot = n.rfind('.');
  if (dot != std::string::npos) {
    std::string ext = n.substr(dot);
    for (char& c : ext)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".dll")
      n.resize(dot);
  }
  std::string out = "lib";
  for (char c : n)
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out + ".so";
}

// The value of a key in "Key=Value;Key=Value" (keys without case, in full);
// false when the key is absent.
inline bool OptionValue(const char* options, std::string_view key, std::string* value)
{
  if (!options)
    return false;
  std::string_view all(options);
  size_t pos = 0;
  while (pos <= all.size()) {
    size_t end = all.find(';', pos);
    if (end == std::string_view::npos)
      end = all.size();
    std::string_view part = all.substr(pos, end - pos);
    size_t eq = part.find('=');
    if (eq != std::string_view::npos) {
      std::string_view k = part.substr(0, eq);
      while (!k.empty() && k.front() == ' ')
        k.remove_prefix(1);
      while (!k.empty() && k.back() == ' ')
        k.remove_suffix(1);
      if (k.size() == key.size()) {
        bool same = true;
        for (size_t i = 0; i < k.size() && same; ++i)
          same = std::tolower(static_cast<unsigned char>(k[i])) == std::tolower(static_cast<unsigned char>(key[i]));
        if (same) {
          if (value)
            *value = std::string(part.substr(eq + 1));
          return true;
        }
      }
    }
    pos = end + 1;
  }
  return false;
}

inline int OptionInt(const char* options, std::string_view key, int fallback)
{
  std::string v;
  if (!OptionValue(options, key, &v) || v.empty())
    return fallback;
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 10);
  return end == v.c_str() ? fallback : static_cast<int>(n);
}

// Writes a message into the request's buffer and answers the result.
inline int Fail(WSI_REQUEST* request, int result, const std::string& text)
{
  if (request && request->message && request->messageSize > 0)
    std::snprintf(request->message, request->messageSize, "%s", text.c_str());
  return result;
}

// A filter's handle: the open record was accepted.
struct Handle {
  int version = 0;
  WSI_ERROR_FN error = nullptr;
  void* errorCaller = nullptr;
  void* owner = nullptr;
};

inline void* Open(const WSI_OPEN_RECORD* open)
{
  if (!open || open->version != WSI_VERSION)
    return nullptr;
  auto* h = new Handle;
  h->version = open->version;
  h->error = open->errorCallback;
  h->errorCaller = open->errorCaller;
  h->owner = open->ownerWindow;
  return h;
}
inline void Close(void* handle) { delete static_cast<Handle*>(handle); }

// The cells of a request, or null when the request lends none.
inline WSI_CELLS* Cells(const WSI_REQUEST* request)
{
  return request && request->record && request->record->cells ? request->record->cells : nullptr;
}

// Hands a request to the filter's test, read or write; other kinds are not served.
template <class TestFn, class ReadFn, class WriteFn>
int Dispatch(void* handle, WSI_REQUEST* rq, TestFn test, ReadFn read, WriteFn write)
{
  if (!handle || !rq)
    return WSI_FAILED;
  switch (rq->kind) {
    case WSI_REQ_TEST:
      return test(rq);
    case WSI_REQ_READ:
      return read(rq);
    case WSI_REQ_WRITE:
      return write(rq);
    default:
      return WSI_UNSUPPORTED;
  }
}

}  // namespace wsi

// The exported entry of a filter whose requests `fn` serves:
//   LX_WSI_FILTER(MyRequest)
// with int MyRequest(void* handle, WSI_REQUEST* request).
#define LX_WSI_FILTER(fn)                                                        \
  extern "C" __attribute__((visibility("default"))) int WSI_INFO(              \
      const WSI_INFO_RECORD* info, WSI_ENTRIES* entries)                         \
  {                                                                              \
    if (!info || !entries || info->version != WSI_VERSION)                       \
      return 0;                                                                  \
    std::memset(entries, 0, sizeof *entries);                                    \
    entries->open = wsi::Open;                                                   \
    entries->close = wsi::Close;                                                 \
    entries->request = fn;                                                       \
    return 1;                                                                    \
  }
