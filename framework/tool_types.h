// Fixed-width aliases and the small shared types of the tool framework.
#pragma once

#include <cstddef>
#include <cstdint>

using u8 = std::uint8_t;
using u16 = std::uint16_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i8 = std::int8_t;
using i16 = std::int16_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// A tool error code: 0 is success, any other value is the row of its text in
// the error catalogue.
using ToolErrorCode = u32;

// Codes with a meaning across the whole framework.
constexpr ToolErrorCode kToolSuccess = 0;
constexpr ToolErrorCode kToolInternalError = 3;  // also "invalid parameter"
constexpr ToolErrorCode kToolAllocationError = 5;
