// The frames between an automation client and the local server, and their
// checked decoding. A frame is a 32-bit little-endian length (of what
// follows, at most kMaxFrame) and then the bytes:
//   u8 type, u32 request number, then by type
//   Create / GetActive:  GUID class
//   GetIDs:   u32 object, u32 count, count × text
//   Invoke:   u32 object, i32 DISPID, u16 flags, u32 count, count × (u8 by
//             reference, value), u32 named count, named × i32 DISPID
//   Release:  u32 object, u32 count (the times the client was given it)
//   EnumNext: u32 object, u32 count;  EnumReset / EnumClone: u32 object;
//             EnumSkip: u32 object, u32 count
//   Reply:    i32 HRESULT, then for the request answered
//             Create / GetActive / EnumClone: value (the object)
//             GetIDs: u32 count, count × i32
//             Invoke: value (the result), u8 has error, [4 texts, u32 help
//             context, u16 server's own error code, i32 scode], u32 bad argument, u32 count, count × (u32
//             argument index, value) (the by-reference arguments after the call)
//             EnumNext: u32 count, count × value
// A text is u32 byte count and UTF-8 bytes; a value is u16 VARTYPE and its
// bytes (objects as u8 kind 0 none / 1 dispatch / 2 enumerator and u32 id;
// arrays as u16 element type, u16 dimensions, per dimension u32 count and
// i32 lower bound, then the elements). Everything read is checked against the
// bytes left; a frame that does not check is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "com/Unknown.h"

namespace comwire {

constexpr uint32_t kMaxFrame = 64u << 20;
constexpr int kMaxDepth = 8;
constexpr uint16_t kMaxDims = 8;

enum FrameType : uint8_t {
  kCreate = 1,
  kGetActive = 2,
  kGetIDs = 3,
  kInvoke = 4,
  kRelease = 5,
  kEnumNext = 6,
  kEnumReset = 7,
  kEnumClone = 8,
  kEnumSkip = 9,
  kReply = 0x80,
};

enum ObjectKind : uint8_t { kNone = 0, kDispatch = 1, kEnum = 2 };

// Turns objects into ids and back while a frame is written or read.
struct ObjectMap {
  virtual ~ObjectMap() = default;
  // An id for an object being sent; false refuses the frame.
  virtual bool Export(IUnknown* object, uint32_t* id, ObjectKind* kind) = 0;
  // The object of an id received (with a reference for the caller); false:
  // the id was never given, the frame is refused.
  virtual bool Import(uint32_t id, ObjectKind kind, IUnknown** object) = 0;
};

struct Frame {
  FrameType type = kReply;
  uint32_t request = 0;
  uint32_t object = 0;
  GUID clsid;
  std::vector<std::string> names;
  int32_t dispid = 0;
  uint16_t flags = 0;
  std::vector<VARIANT> args; // in natural order of rgvarg (the last argument first)
  // When set, Encode writes these (the caller's own values, not copied) instead of args.
  std::vector<const VARIANT*> argRefs;
  std::vector<uint8_t> byRef;
  std::vector<int32_t> named;
  uint32_t count = 0;
  // reply
  FrameType answers = kReply; // which request type a reply answers (known to the reader)
  int32_t hr = 0;
  std::vector<int32_t> ids;
  VARIANT result;
  bool hasError = false;
  EXCEPINFO excep;
  uint32_t argErr = 0;
  std::vector<std::pair<uint32_t, VARIANT>> outs;
  std::vector<VARIANT> items;
};

// The frame's bytes with the length before them; false (nothing written)
// when an object cannot be sent or the frame would pass kMaxFrame.
bool Encode(const Frame& frame, ObjectMap* map, std::vector<uint8_t>* out);
// Reads the body of a frame (after its length). answers: for a reply, the
// type of the request it answers. False with a reason when the bytes do not
// make a frame.
bool Decode(const uint8_t* data, size_t size, FrameType answers, ObjectMap* map, Frame* out, std::string* error);

} // namespace comwire
