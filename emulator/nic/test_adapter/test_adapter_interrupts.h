// The test adapter's interrupt capabilities: MSI (id 5) at 0x50 and MSI-X
// (id 0x11) at 0x70 in configuration space, and the MSI-X table with its
// pending-bit array as memory in a BAR.
//
// The table's BAR is named by the capability's BIR:
//   0  the register BAR (64-bit, BARs 0-1) at the table offset;
//   3  a 64-bit memory BAR of its own in BARs 3-4;
//   5  a 32-bit memory BAR of its own in BAR 5.
// A table entry is 16 bytes (message address low and high, data, vector
// control with the mask bit 0 set at power-on); the pending bits follow the
// table, 8-byte aligned.
#pragma once

#include <stdint.h>

#include <memory>

#include "emulator/nic/common/register_file.h"

namespace emu {

class EmulatedPlatform;
class TestAdapter;

constexpr uint8_t kTestAdapterMsiOffset = 0x50;
constexpr uint8_t kTestAdapterMsiXOffset = 0x70;

struct TestAdapterInterruptConfig {
  bool msi = true;
  bool msix = true;
  uint16_t vectors = 8;            // MSI-X table entries, 1 to 2048
  uint8_t tableBir = 0;            // 0, 3 or 5
  uint32_t tableOffset = 0x10000;  // within the BAR, a multiple of 8
  // Base of the BAR of its own (BIR 3 or 5); 0 picks one after the
  // register BAR (below 4 GiB for BIR 5, above for BIR 3).
  uint64_t tableBarBase = 0;
  uint32_t tableBarSize = 0x4000;
};

// The table and the pending bits, as plain memory with the power-on masks.
class MsixTableBlock : public RegisterBlock {
 public:
  explicit MsixTableBlock(uint16_t vectors);
  uint32_t Read(uint64_t offset, unsigned width) override;
  void Write(uint64_t offset, uint32_t value, unsigned width) override;
  void Reset() override;
  // Bytes the table and the pending bits take.
  static uint32_t SizeFor(uint16_t vectors);
  uint16_t vectors;
  std::vector<uint8_t> bytes;
};

struct TestAdapterInterrupts {
  TestAdapterInterruptConfig spec;
  std::shared_ptr<MsixTableBlock> table;
  // The BAR of its own and where it sits (BIR 3 or 5), else null and 0.
  std::shared_ptr<RegisterFile> tableBar;
  uint64_t tableBarBase = 0;
  // The physical address of table entry 0.
  uint64_t TablePhysical() const;
  uint64_t registerBarBase = 0;
};

// Adds the capabilities and the table to a test adapter already built.
std::shared_ptr<TestAdapterInterrupts> AddTestAdapterInterrupts(
    EmulatedPlatform& platform, TestAdapter& adapter, const TestAdapterInterruptConfig& spec = {});

}  // namespace emu
