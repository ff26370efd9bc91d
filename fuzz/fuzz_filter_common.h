// Shared part of the import filter fuzz targets: the filter's own source is
// built into the target, its entry table filled through VKI_INFO, and each
// input runs through both passes with a record callback that reads every
// field the program reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "filters/vki.h"

// Put stores the input as a file, and RunBothPasses hands its path to the filter under test.
// VKI_INFO has to fill the entry table before anything is called through it; then come initialise,
// the two runs and terminate, all on one handle. Touch sits in the table as the record callback
// and adds up what it reads into g_sink.
extern "C" int VKI_INFO(const VKI_INFO_RECORD* info, VKI_ENTRIES* entries);

namespace fuzzfilter {

inline const std::string& Folder()
{
  // Built once, on the first call, so later inputs reuse the folder. mkdtemp writes over the X
  // characters in place, hence the local array, and returns null on failure, which falls back to
  // /tmp.
  static std::string folder = [] {
    char name[] = "/tmp/lx_filter_fuzz_XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

inline std::string Put(const std::string& name, const std::uint8_t* data, std::size_t size)
{
  std::string path = Folder() + "/" + name;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    // An empty input may come with a null pointer; the file is still created or cut to zero
    // length.
    if (size)
      std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

// Volatile, so the compiler has to keep the reads whose sum ends up here.
inline volatile double g_sink = 0;

inline int Touch(const VKI_HEAD* record, void*)
{
  double s = 0;
  auto list = [&](const VKI_ATTRIBUTE_LIST* l) {
    if (l)
      for (int i = 0; i < l->count; ++i)
        s += static_cast<double>(std::string(l->items[i].name).size() + std::string(l->items[i].value).size());
  };
  switch (record->type) {
    case VKI_REC_HEADER: {
      auto* h = reinterpret_cast<const VKI_HEADER*>(record);
      list(h->attributes);
      break;
    }
    case VKI_REC_POLYGON: {
      auto* p = reinterpret_cast<const VKI_POLYGON*>(record);
      long long n = 0;
      for (int r = 0; r < p->ringCount; ++r)
        n += p->ringCounts[r];
      // Vertices are x,y pairs of all rings in one run: rings of 4 and 3 points give n = 7 and 14
      // values read.
      for (long long i = 0; i < 2 * n; ++i)
        s += p->vertices[i];
      list(p->attributes);
      break;
    }
    case VKI_REC_POLYLINE: {
      auto* p = reinterpret_cast<const VKI_POLYLINE*>(record);
      for (int i = 0; i < 2 * p->count; ++i)
        s += p->vertices[i];
      list(p->attributes);
      break;
    }
    case VKI_REC_IMAGE: {
      auto* p = reinterpret_cast<const VKI_IMAGE*>(record);
      // Reading the last byte touches the far end of the stated size, so a size larger than the
      // buffer reads outside it.
      if (p->image && p->imageSize)
        s += static_cast<const std::uint8_t*>(p->image)[p->imageSize - 1] + p->frame.right;
      break;
    }
    case VKI_REC_TEXT: {
      auto* t = reinterpret_cast<const VKI_TEXT*>(record);
      s += t->height + t->angle + (t->text ? std::string(t->text).size() : 0);
      break;
    }
    case VKI_REC_ELLIPSE:
    case VKI_REC_RECTANGLE:
    case VKI_REC_ROUNDRECT:
      s += reinterpret_cast<const VKI_SHAPE*>(record)->box.right + reinterpret_cast<const VKI_SHAPE*>(record)->line.width;
      break;
    case VKI_REC_ARC:
    case VKI_REC_PIE:
    case VKI_REC_CHORD:
      s += reinterpret_cast<const VKI_ARC*>(record)->endY;
      break;
    case VKI_REC_POINT:
      s += reinterpret_cast<const VKI_POINT*>(record)->x;
      list(reinterpret_cast<const VKI_POINT*>(record)->attributes);
      break;
    default:
      break;
  }
  g_sink = g_sink + s;
  return 1;
}

inline void RunBothPasses(const std::string& path)
{
  VKI_ENTRIES entries{};
  VKI_INFO_RECORD info{VKI_VERSION, 0, 0};
  if (!VKI_INFO(&info, &entries))
    return;
  VKI_OPEN_RECORD open{VKI_VERSION};
  void* handle = entries.initialise(&open);
  entries.record = Touch;
  // Extent pass first, then object pass, each with a fresh run record but the same handle and
  // table.
  for (uint16_t flags : {uint16_t(VKI_RUN_EXTENT_PASS | VKI_RUN_IMAGE_OPTIONS), uint16_t(VKI_RUN_OBJECT_PASS)}) {
    VKI_RUN_RECORD run{};
    run.flags = flags;
    run.path = path.c_str();
    run.entries = &entries;
    run.state = nullptr;
    run.options = "";
    entries.run(handle, &run);
  }
  entries.terminate(handle);
}

}  // namespace fuzzfilter
