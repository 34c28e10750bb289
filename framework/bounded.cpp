// Bounded memory and string functions and the memory primitives below them.
//
// Every check failure first applies its effect on the destination (zeroed for
// the memory function, emptied for the string functions), then calls the
// family's constraint handler with the message and error number, then returns
// the number.

#include "framework/bounded.h"

#include <cstdint>
#include <cstring>

namespace {

constraint_handler_t gMemConstraintHandler = nullptr;
constraint_handler_t gStrConstraintHandler = nullptr;

inline std::uintptr_t Addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

ToolErrorCode MemFail(const char* message, u32 error) {
  invoke_safe_mem_constraint_handler(message, nullptr, error);
  return error;
}

ToolErrorCode StrFail(const char* message, u32 error) {
  invoke_safe_str_constraint_handler(message, nullptr, error);
  return error;
}

// Empties the destination string, then reports the violation.
ToolErrorCode StrFailEmpty(char* dest, const char* message, u32 error) {
  dest[0] = '\0';
  return StrFail(message, error);
}

// Copies src to d, a place within the string dest with dmax characters of
// room, with its terminator; at most slen characters when limited. Both
// objects are watched for the one address where they would meet: the start
// of src when dest lies below it, the start of dest otherwise.
ToolErrorCode CopyBounded(char* dest, char* d, u64 dmax, const char* src, bool limited, u64 slen,
                          const char* msgNoSpace, const char* msgOverlap) {
  const bool destBelow = Addr(dest) < Addr(src);
  const char* s = src;
  while (dmax > 0) {
    if (destBelow ? d == src : s == dest) {
      return StrFailEmpty(dest, msgOverlap, kBoundedOverlap);
    }
    if (limited && slen == 0) {
      *d = '\0';
      return kBoundedOk;
    }
    *d = *s;
    if (*d == '\0') {
      return kBoundedOk;
    }
    --dmax;
    if (limited) {
      --slen;
    }
    ++d;
    ++s;
  }
  return StrFailEmpty(dest, msgNoSpace, kBoundedNoSpace);
}

// Whole 32-bit words are used where both addresses share their alignment;
// the loads and stores go through memcpy of 4 bytes, which compiles to a
// single access and keeps the aliasing rules.
inline bool SameWordAlignment(const void* a, const void* b) {
  return (Addr(a) & 3u) == (Addr(b) & 3u);
}

}  // namespace

void ignore_handler_s(const char* /*message*/, void* /*reserved*/, u32 /*error*/) {}

constraint_handler_t set_mem_constraint_handler_s(constraint_handler_t handler) {
  constraint_handler_t previous = gMemConstraintHandler;
  gMemConstraintHandler = handler != nullptr ? handler : ignore_handler_s;
  return previous;
}

constraint_handler_t set_str_constraint_handler_s(constraint_handler_t handler) {
  constraint_handler_t previous = gStrConstraintHandler;
  gStrConstraintHandler = handler != nullptr ? handler : ignore_handler_s;
  return previous;
}

void invoke_safe_mem_constraint_handler(const char* message, void* reserved, u32 error) {
  if (gMemConstraintHandler != nullptr) {
    gMemConstraintHandler(message, reserved, error);
  }
}

void invoke_safe_str_constraint_handler(const char* message, void* reserved, u32 error) {
  if (gStrConstraintHandler != nullptr) {
    gStrConstraintHandler(message, reserved, error);
  }
}

// ---------------------------------------------------------------------------
// Primitives

void mem_prim_set(void* dest, u32 length, u8 value) {
  u8* d = static_cast<u8*>(dest);
  while (length > 0 && (Addr(d) & 3u) != 0) {
    *d++ = value;
    --length;
  }
  const u32 word = 0x01010101u * value;
  while (length >= 4) {
    std::memcpy(d, &word, 4);
    d += 4;
    length -= 4;
  }
  while (length > 0) {
    *d++ = value;
    --length;
  }
}

void mem_prim_set16(u16* dest, u32 count, u16 value) {
  for (u32 i = 0; i < count; ++i) {
    dest[i] = value;
  }
}

void mem_prim_set32(u32* dest, u32 count, u32 value) {
  for (u32 i = 0; i < count; ++i) {
    dest[i] = value;
  }
}

void mem_prim_move(void* dest, const void* src, u32 length) {
  u8* d = static_cast<u8*>(dest);
  const u8* s = static_cast<const u8*>(src);
  if (d == s || length == 0) {
    return;
  }
  const bool words = SameWordAlignment(d, s);
  if (Addr(d) < Addr(s)) {
    // Destination below the source: copy upward.
    if (words) {
      while (length > 0 && (Addr(d) & 3u) != 0) {
        *d++ = *s++;
        --length;
      }
      while (length >= 4) {
        u32 w;
        std::memcpy(&w, s, 4);
        std::memcpy(d, &w, 4);
        d += 4;
        s += 4;
        length -= 4;
      }
    }
    while (length > 0) {
      *d++ = *s++;
      --length;
    }
  } else {
    // Destination above the source: copy downward from the end.
    d += length;
    s += length;
    if (words) {
      while (length > 0 && (Addr(d) & 3u) != 0) {
        *--d = *--s;
        --length;
      }
      while (length >= 4) {
        d -= 4;
        s -= 4;
        u32 w;
        std::memcpy(&w, s, 4);
        std::memcpy(d, &w, 4);
        length -= 4;
      }
    }
    while (length > 0) {
      *--d = *--s;
      --length;
    }
  }
}

namespace {

template <typename T>
void MoveUnits(T* dest, const T* src, u32 count) {
  if (Addr(dest) < Addr(src)) {
    for (u32 i = 0; i < count; ++i) {
      dest[i] = src[i];
    }
  } else if (dest != src) {
    for (u32 i = count; i > 0; --i) {
      dest[i - 1] = src[i - 1];
    }
  }
}

}  // namespace

void mem_prim_move8(u8* dest, const u8* src, u32 count) { MoveUnits(dest, src, count); }
void mem_prim_move16(u16* dest, const u16* src, u32 count) { MoveUnits(dest, src, count); }
void mem_prim_move32(u32* dest, const u32* src, u32 count) { MoveUnits(dest, src, count); }

// ---------------------------------------------------------------------------
// memcpy_s

ToolErrorCode memcpy_s(void* dest, u64 dmax, const void* src, u64 smax) {
  if (dest == nullptr) {
    return MemFail("memcpy_s: dest is NULL", kBoundedNullPointer);
  }
  if (dmax == 0) {
    return MemFail("memcpy_s: dmax is 0", kBoundedZeroLength);
  }
  if (dmax > kBoundedMemMax) {
    return MemFail("memcpy_s: dmax exceeds max", kBoundedAboveMaximum);
  }
  // From here dmax fits the primitives' 32-bit length.
  const u32 destLength = static_cast<u32>(dmax);
  if (smax == 0) {
    mem_prim_set(dest, destLength, 0);
    return MemFail("memcpy_s: smax is 0", kBoundedZeroLength);
  }
  if (smax > dmax) {
    mem_prim_set(dest, destLength, 0);
    return MemFail("memcpy_s: smax exceeds dmax", kBoundedAboveMaximum);
  }
  if (src == nullptr) {
    mem_prim_set(dest, destLength, 0);
    return MemFail("memcpy_s: src is NULL", kBoundedNullPointer);
  }
  const std::uintptr_t d = Addr(dest);
  const std::uintptr_t s = Addr(src);
  if ((d > s && d < s + smax) || (d < s && s < d + dmax)) {
    mem_prim_set(dest, destLength, 0);
    return MemFail("memcpy_s: overlap undefined", kBoundedOverlap);
  }
  mem_prim_move(dest, src, static_cast<u32>(smax));
  return kBoundedOk;
}

// ---------------------------------------------------------------------------
// String functions (their copies through CopyBounded)

ToolErrorCode strcpy_s(char* dest, u64 dmax, const char* src) {
  if (dest == nullptr) {
    return StrFail("strcpy_s: dest is null", kBoundedNullPointer);
  }
  if (dmax == 0) {
    return StrFail("strcpy_s: dmax is 0", kBoundedZeroLength);
  }
  if (dmax > kBoundedStrMax) {
    return StrFail("strcpy_s: dmax exceeds max", kBoundedAboveMaximum);
  }
  if (src == nullptr) {
    return StrFailEmpty(dest, "strcpy_s: src is null", kBoundedNullPointer);
  }
  if (dest == src) {
    return kBoundedOk;
  }
  return CopyBounded(dest, dest, dmax, src, false, 0, "strcpy_s: not enough space for src",
                     "strcpy_s: overlapping objects");
}

ToolErrorCode strncpy_s(char* dest, u64 dmax, const char* src, u64 slen) {
  if (dest == nullptr) {
    return StrFail("strncpy_s: dest is null", kBoundedNullPointer);
  }
  if (dmax == 0) {
    return StrFail("strncpy_s: dmax is 0", kBoundedZeroLength);
  }
  if (dmax > kBoundedStrMax) {
    return StrFail("strncpy_s: dmax exceeds max", kBoundedAboveMaximum);
  }
  if (src == nullptr) {
    return StrFailEmpty(dest, "strncpy_s: src is null", kBoundedNullPointer);
  }
  if (slen == 0) {
    return StrFailEmpty(dest, "strncpy_s: slen is zero", kBoundedZeroLength);
  }
  if (slen > kBoundedStrMax) {
    return StrFailEmpty(dest, "strncpy_s: slen exceeds max", kBoundedAboveMaximum);
  }
  // Equal pointers meet at once.
  return CopyBounded(dest, dest, dmax, src, true, slen, "strncpy_s: not enough space for src",
                     "strncpy_s: overlapping objects");
}

namespace {

// Appends at most slen characters of src (no limit when limited is false) to
// dest, shared by strcat_s and strncat_s once their argument checks passed.
ToolErrorCode AppendBounded(char* dest, u64 dmax, const char* src, bool limited, u64 slen,
                            const char* msgUnterminated, const char* msgNoSpace,
                            const char* msgOverlap) {
  char* d = dest;
  // Equal pointers take the second branch: the copy then reads the start of
  // dest at once.
  const bool destBelow = Addr(dest) < Addr(src);
  // Find the end of the destination's text within dmax characters.
  while (*d != '\0') {
    if (destBelow && d == src) {
      return StrFailEmpty(dest, msgOverlap, kBoundedOverlap);
    }
    ++d;
    --dmax;
    if (dmax == 0) {
      return StrFailEmpty(dest, msgUnterminated, kBoundedUnterminated);
    }
  }
  if (limited && slen == 0) {
    return kBoundedOk;
  }
  return CopyBounded(dest, d, dmax, src, limited, slen, msgNoSpace, msgOverlap);
}

}  // namespace

ToolErrorCode strcat_s(char* dest, u64 dmax, const char* src) {
  if (dest == nullptr) {
    return StrFail("strcat_s: dest is null", kBoundedNullPointer);
  }
  if (src == nullptr) {
    return StrFail("strcat_s: src is null", kBoundedNullPointer);
  }
  if (dmax == 0) {
    return StrFail("strcat_s: dmax is 0", kBoundedZeroLength);
  }
  if (dmax > kBoundedStrMax) {
    return StrFail("strcat_s: dmax exceeds max", kBoundedAboveMaximum);
  }
  return AppendBounded(dest, dmax, src, false, 0, "strcat_s: dest unterminated",
                       "strcat_s: not enough space for src", "strcat_s: overlapping objects");
}

ToolErrorCode strncat_s(char* dest, u64 dmax, const char* src, u64 slen) {
  if (dest == nullptr) {
    return StrFail("strncat_s: dest is null", kBoundedNullPointer);
  }
  if (src == nullptr) {
    return StrFail("strncat_s: src is null", kBoundedNullPointer);
  }
  if (slen > kBoundedStrMax) {
    return StrFail("strncat_s: slen exceeds max", kBoundedAboveMaximum);
  }
  if (dmax == 0) {
    return StrFail("strncat_s: dmax is 0", kBoundedZeroLength);
  }
  if (dmax > kBoundedStrMax) {
    return StrFail("strncat_s: dmax exceeds max", kBoundedAboveMaximum);
  }
  return AppendBounded(dest, dmax, src, true, slen, "strncat_s: dest unterminated",
                       "strncat_s: not enough space for src", "strncat_s: overlapping objects");
}
