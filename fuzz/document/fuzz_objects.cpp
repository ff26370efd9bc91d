// Fuzz target of the archive's object reading through a display list: the
// first byte chooses loading (even) or pasting (odd, into a list that
// already holds an object); the rest is the list's record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "afx/Archive.h"
#include "afx/Exceptions.h"
#include "afx/File.h"
#include "fuzz_support.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Quiet();
  if (size == 0) return 0;
  const bool paste = data[0] & 1;
  std::vector<unsigned char> bytes(data + 1, data + size);
  CDisplayList list(DLO_NONE, nullptr);
  CObjectStreamContext ctx;
  ctx.clipboard = paste;
  CObjectStreamScope scope(&ctx);
  if (paste) list.InsertAfter(nullptr, new DL_Text);
  CMemFile file(bytes.data(), static_cast<unsigned>(bytes.size()));
  CArchive ar(&file, CArchive::load);
  try {
    list.SerializeObjects(ar, paste);
  } catch (CException* e) {
    e->Delete();
  }
  return 0;
}
