// Shared part of the grid reader fuzz targets: the input goes to files in a
// private folder, the reader runs whole, through windows and header-only,
// with a silent host callback. Errors thrown as ints are part of the
// library's contract; anything else (a crash, a sanitizer report) fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "meshcraft/GrdError.h"
#include "meshcraft/GridIO/GridFiles.h"

namespace fuzz {

inline std::intptr_t Silent(unsigned code, std::intptr_t, const void*) { return code == 2 ? 1 : (code == 3 ? 1 : 1); }

inline const std::string& Folder() {
  static std::string folder = [] {
    char name[] = "/tmp/meshcraft_fuzz_XXXXXX";
    const char* made = mkdtemp(name);
    return std::string(made ? made : "/tmp");
  }();
  return folder;
}

inline std::string Put(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::string path = Folder() + "/" + name;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return path;
}

// Every entry of the dispatch on one path.
inline void Exercise(const std::string& path) {
  grd::SetGrdCallback(&Silent);
  std::string text;
  try {
    grd::GetGridInfo(path.c_str(), text);
  } catch (int) {
  }
  try {
    grd::CGrid g;
    grd::ImportGridHeader(g, path.c_str());
  } catch (int) {
  }
  grd::CGrid g;
  try {
    if (grd::ImportGrid(g, path.c_str(), nullptr) && g.GetNRow() > 1 && g.GetNCol() > 1) {
      grd::SubGrid w{g.GetNRow() / 2, g.GetNRow() - 1, 2, 0, g.GetNCol() - 1, 3};
      if (w.firstRow >= w.lastRow) w.firstRow = 0;
      grd::CGrid part;
      grd::ImportGrid(part, path.c_str(), &w);
    }
  } catch (int) {
  }
}

// Splits the input into parts at the separator "\n@@\n".
inline std::string Part(const std::uint8_t* data, std::size_t size, int index) {
  std::string all(reinterpret_cast<const char*>(data), size);
  std::size_t begin = 0;
  for (int i = 0; i < index; ++i) {
    std::size_t at = all.find("\n@@\n", begin);
    if (at == std::string::npos) return std::string();
    begin = at + 4;
  }
  std::size_t end = all.find("\n@@\n", begin);
  return all.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace fuzz
