// The filled operation table of an open adapter against a golden list: every
// slot from the first to the last holds exactly the listed function, and a
// slot the list leaves out is empty.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "vek/src/adapter/adapter_interface.h"

namespace test_support {

using AnyFn = void (*)();

template <class F>
AnyFn Fn(F* f) {
  return reinterpret_cast<AnyFn>(f);
}

using GoldenTable = std::map<int, AnyFn>;

inline void ExpectTable(const AdapterStructure* adapter, const GoldenTable& golden) {
  const AnyFn* slots = reinterpret_cast<const AnyFn*>(&adapter->Functions);
  for (int slot = VEK_FIRST_SLOT; slot <= VEK_LAST_SLOT; ++slot) {
    auto it = golden.find(slot);
    AnyFn want = it != golden.end() ? it->second : nullptr;
    EXPECT_EQ(slots[slot - VEK_FIRST_SLOT], want) << "slot " << slot;
  }
}

}  // namespace test_support
