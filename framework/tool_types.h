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

// A status whose call drops it is reported in the status-check build (the
// same rule as the library's VekStatus, in vek.h).
#ifndef VEK_MUST_CHECK_TYPE
#if defined(VEK_CHECK_STATUS) && defined(__clang__) && __clang_major__ >= 17
#define VEK_MUST_CHECK_TYPE __attribute__((warn_unused_result))
#else
#define VEK_MUST_CHECK_TYPE
#endif
#endif

// A tool error code: 0 is success, any other value is the row of its text in
// the error catalogue.
typedef u32 ToolErrorCode VEK_MUST_CHECK_TYPE;

// Codes with a meaning across the whole framework.
constexpr ToolErrorCode kToolSuccess = 0;
constexpr ToolErrorCode kToolInternalError = 3;  // also "invalid parameter"
constexpr ToolErrorCode kToolAllocationError = 5;
