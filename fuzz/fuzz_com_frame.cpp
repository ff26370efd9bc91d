// Fuzz target of the automation frame decoder: the input is a frame body,
// read as a request and as the reply of every request type; a frame that
// decodes must encode again and decode to the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "com/Wire.h"
// the automation layer's sources the decoder needs, built into this target
#include "platform/com/Unknown.cpp"
#include "platform/com/Variant.cpp"
#include "platform/com/TypeInfo.cpp"
#include "platform/com/Wire.cpp"

namespace {

struct Dummy final : CRefCounted<IUnknown> {
  HRESULT QueryInterface(REFIID, void** object) override
  {
    *object = this;
    AddRef();
    return S_OK;
  }
};

// Ids 1 to 4 are known, as if given earlier; an object is sent back as id 1.
struct Map final : comwire::ObjectMap {
  bool Export(IUnknown* object, uint32_t* id, comwire::ObjectKind* kind) override
  {
    *id = 1;
    *kind = comwire::kDispatch;
    return true;
  }
  bool Import(uint32_t id, comwire::ObjectKind, IUnknown** object) override
  {
    if (id < 1 || id > 4)
      return false;
    static Dummy* d = new Dummy;
    d->AddRef();
    *object = d;
    return true;
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  static const comwire::FrameType answers[] = {comwire::kReply, comwire::kCreate, comwire::kGetIDs,
                                               comwire::kInvoke, comwire::kEnumNext, comwire::kEnumClone};
  Map map;
  for (auto a : answers) {
    comwire::Frame f;
    std::string error;
    if (!comwire::Decode(data, size, a, &map, &f, &error)) {
      if (error.empty())
        __builtin_trap();
      continue;
    }
    if (f.type == comwire::kReply)
      f.answers = a;
    std::vector<uint8_t> out;
    if (!comwire::Encode(f, &map, &out))
      continue; // a frame too long to send again
    comwire::Frame g;
    if (!comwire::Decode(out.data() + 4, out.size() - 4, a, &map, &g, &error))
      __builtin_trap();
    std::vector<uint8_t> again;
    if (!comwire::Encode(g, &map, &again) || again != out)
      __builtin_trap();
  }
  return 0;
}
