// Little-endian fields of messages, records and images: every engine reply,
// flash structure and image header the tools read is laid out this way,
// whatever the host. The caller has checked that the bytes are there.
#pragma once

#include "framework/tool_types.h"

inline u16 GetLe16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

inline u32 GetLe32(const u8* p) {
  return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8 | static_cast<u32>(p[2]) << 16 |
         static_cast<u32>(p[3]) << 24;
}

inline void PutLe32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
  p[2] = static_cast<u8>(v >> 16);
  p[3] = static_cast<u8>(v >> 24);
}
