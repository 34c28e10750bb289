// Bounded memory and string functions with the standard bounds-checking
// contract, over a small set of memory primitives. They return a library
// error number (400-407 below, independent of the tool error codes with the
// same values); the wrappers in string_helpers.h turn those into tool codes.
#pragma once

#include "framework/tool_types.h"

// Largest destination a memory function accepts (256 MiB).
constexpr u64 kBoundedMemMax = 0x10000000;
// Largest destination, and largest source limit, of the string functions.
constexpr u64 kBoundedStrMax = 4096;

// Error numbers of the bounded functions.
constexpr u32 kBoundedOk = 0;
constexpr u32 kBoundedNullPointer = 400;
constexpr u32 kBoundedZeroLength = 401;
constexpr u32 kBoundedBelowMinimum = 402;  // numbered, never produced
constexpr u32 kBoundedAboveMaximum = 403;
constexpr u32 kBoundedOverlap = 404;
constexpr u32 kBoundedEmpty = 405;  // numbered, never produced
constexpr u32 kBoundedNoSpace = 406;
constexpr u32 kBoundedUnterminated = 407;

// Called on every constraint violation with its message and error number; the
// reserved argument is always null.
using constraint_handler_t = void (*)(const char* message, void* reserved, u32 error);

ToolErrorCode memcpy_s(void* dest, u64 dmax, const void* src, u64 smax);
ToolErrorCode strcpy_s(char* dest, u64 dmax, const char* src);
ToolErrorCode strncpy_s(char* dest, u64 dmax, const char* src, u64 slen);
ToolErrorCode strcat_s(char* dest, u64 dmax, const char* src);
ToolErrorCode strncat_s(char* dest, u64 dmax, const char* src, u64 slen);

// Install the handler of the memory or the string family and return the
// previous one (null until one was installed). A null handler installs
// ignore_handler_s.
constraint_handler_t set_mem_constraint_handler_s(constraint_handler_t handler);
constraint_handler_t set_str_constraint_handler_s(constraint_handler_t handler);
void ignore_handler_s(const char* message, void* reserved, u32 error);

// Call the family's handler when one is installed.
void invoke_safe_mem_constraint_handler(const char* message, void* reserved, u32 error);
void invoke_safe_str_constraint_handler(const char* message, void* reserved, u32 error);

// Memory primitives. Every move is correct for overlapping areas.
void mem_prim_set(void* dest, u32 length, u8 value);
void mem_prim_set16(u16* dest, u32 count, u16 value);
void mem_prim_set32(u32* dest, u32 count, u32 value);
void mem_prim_move(void* dest, const void* src, u32 length);
void mem_prim_move8(u8* dest, const u8* src, u32 count);
void mem_prim_move16(u16* dest, const u16* src, u32 count);
void mem_prim_move32(u32* dest, const u32* src, u32 count);
