// A bare adapter record in the handle table: no module and no device behind
// it, only the operation slots a test fills. For the public functions whose
// logic is the library's own (traces, checks, record fields).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "vek/src/adapter/adapter_interface.h"

namespace vektest {

class BareAdapter {
 public:
  // At the given entry of the handle table, or the first free one.
  explicit BareAdapter(int entry = -1) {
    record_ = static_cast<AdapterStructure*>(calloc(1, sizeof(AdapterStructure)));
    record_->SelfCheck = _VekCountValidationMagicNumber(record_);
    for (int i = 0; i < VEK_MAX_ADAPTERS && entry < 0; ++i) {
      if (Global_VekAdapters[i] == nullptr) entry = i;
    }
    EXPECT_GE(entry, 0) << "the handle table is full";
    EXPECT_EQ(Global_VekAdapters[entry], nullptr);
    entry_ = entry;
    Global_VekAdapters[entry_] = record_;
  }
  ~BareAdapter() {
    Release();
    free(record_);
  }
  BareAdapter(const BareAdapter&) = delete;
  BareAdapter& operator=(const BareAdapter&) = delete;

  // Takes the record out of the table: the handle becomes a released one
  // (its memory stays until the end of the test).
  void Release() {
    _VekForgetGoneAdapter(record_);
    if (entry_ >= 0 && Global_VekAdapters[entry_] == record_) Global_VekAdapters[entry_] = nullptr;
  }

  VekAdapterHandle handle() const { return record_; }
  AdapterStructure* operator->() const { return record_; }
  AdapterFunctions& slots() const { return record_->Functions; }

 private:
  AdapterStructure* record_ = nullptr;
  int entry_ = -1;
};

// The handles that are not live: NULL, a released record, and a record
// with a sound self-check word that never was in the handle table.
class BadHandles {
 public:
  BadHandles() {
    released_.Release();
    stray_.SelfCheck = _VekCountValidationMagicNumber(&stray_);
  }
  std::vector<std::pair<std::string, VekAdapterHandle>> All() {
    return {{"NULL", nullptr}, {"released", released_.handle()}, {"never a handle", &stray_}};
  }

 private:
  BareAdapter released_;
  AdapterStructure stray_ = {};
};

}  // namespace vektest
