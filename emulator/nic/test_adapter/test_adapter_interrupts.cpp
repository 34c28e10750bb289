/*
 * Gives an existing adapter its MSI and MSI-X capabilities and places the MSI-X table in a BAR.
 * The capability tells the host where the table and pending bits lie, and the table block is then
 * added at that same offset, so the two calculations must stay in step. With BIR 0 the table joins
 * the adapter's register file; otherwise it gets a register file of its own, mapped as a separate
 * device.
 */
#include "emulator/nic/test_adapter/test_adapter_interrupts.h"

#include "emulator/nic/test_adapter/test_adapter.h"
#include "emulator/platform/physical_memory.h"

namespace emu {

namespace {

const uint32_t kEntryBytes = 16;
const uint32_t kVectorControl = 12;  // in an entry; bit 0 masks the vector

// Packs bus, device and function into one number: bus 0, device 3, function 0 gives 0x18.
uint64_t LocationIndex(const PciAddress& a) {
  return static_cast<uint64_t>(a.bus) << 8 | static_cast<uint64_t>(a.device & 0x1F) << 3 |
         (a.function & 7);
}

void AddMsi(NicFunction& fn) {
  const uint32_t x = kTestAdapterMsiOffset;
  // 64-bit message addresses, one vector.
  std::vector<uint8_t> body(14, 0);
  // The body starts at the control word, two bytes into the capability; bit 7 announces 64-bit
  // addresses.
  body[0] = 0x80;
  fn.AddCapability(kTestAdapterMsiOffset, 0x05, body);
  fn.SetWritable(x + 2, 2, 0x0071);  // enable, vectors enabled
  // The low two bits stay 0, as message addresses are dword aligned.
  fn.SetWritable(x + 4, 4, 0xFFFFFFFC);
  fn.SetWritable(x + 8, 4, 0xFFFFFFFF);
  fn.SetWritable(x + 12, 2, 0xFFFF);
}

void AddMsiX(NicFunction& fn, const TestAdapterInterruptConfig& spec) {
  const uint32_t x = kTestAdapterMsiXOffset;
  uint32_t tableSize = static_cast<uint32_t>(spec.vectors) * kEntryBytes;
  uint32_t table = (spec.tableOffset & ~7u) | spec.tableBir;
  // The BIR sits in the low three bits, which the 8-byte alignment leaves free. Eight vectors at
  // 0x10000 with BIR 0 give a table word of 0x10000 and a pending word of 0x10080.
  uint32_t pending = ((spec.tableOffset & ~7u) + tableSize) | spec.tableBir;
  std::vector<uint8_t> body(10, 0);
  // The field holds the count less one: 8 vectors are stored as 7, 2048 as 0x7FF.
  uint16_t control = static_cast<uint16_t>((spec.vectors - 1) & 0x7FF);
  body[0] = static_cast<uint8_t>(control);
  body[1] = static_cast<uint8_t>(control >> 8);
  for (int i = 0; i < 4; ++i) {
    body[2 + i] = static_cast<uint8_t>(table >> (8 * i));
    body[6 + i] = static_cast<uint8_t>(pending >> (8 * i));
  }
  fn.AddCapability(kTestAdapterMsiXOffset, 0x11, body);
  fn.SetWritable(x + 2, 2, 0xC000);  // enable, function mask
}

}  // namespace

MsixTableBlock::MsixTableBlock(uint16_t count) : vectors(count), bytes(SizeFor(count), 0) {
  Reset();
}

uint32_t MsixTableBlock::SizeFor(uint16_t count) {
  // One bit per vector, rounded up to 64-bit words: 8 vectors take 128 + 8 bytes, 65 take 1040 +
  // 16.
  uint32_t pendingBytes = ((static_cast<uint32_t>(count) + 63) / 64) * 8;
  return static_cast<uint32_t>(count) * kEntryBytes + pendingBytes;
}

uint32_t MsixTableBlock::Read(uint64_t offset, unsigned width) {
  uint32_t value = 0;
  for (unsigned i = 0; i < width && offset + i < bytes.size(); ++i) {
    value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
  }
  return value;
}

void MsixTableBlock::Write(uint64_t offset, uint32_t value, unsigned width) {
  // The pending bits are the device's.
  for (unsigned i = 0; i < width && offset + i < static_cast<uint64_t>(vectors) * kEntryBytes;
       ++i) {
    bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
  }
}

void MsixTableBlock::Reset() {
  std::fill(bytes.begin(), bytes.end(), 0);
  for (uint32_t v = 0; v < vectors; ++v) bytes[v * kEntryBytes + kVectorControl] = 1;
}

uint64_t TestAdapterInterrupts::TablePhysical() const {
  uint64_t base = tableBar ? tableBarBase : registerBarBase;
  return base + (spec.tableOffset & ~7u);
}

std::shared_ptr<TestAdapterInterrupts> AddTestAdapterInterrupts(
    EmulatedPlatform& platform, TestAdapter& adapter, const TestAdapterInterruptConfig& spec) {
  auto added = std::make_shared<TestAdapterInterrupts>();
  added->spec = spec;
  NicFunction& fn = *adapter.function;
  added->registerBarBase = fn.MemoryBase();
  if (spec.msi) AddMsi(fn);
  if (!spec.msix) return added;
  AddMsiX(fn, spec);

  added->table = std::make_shared<MsixTableBlock>(spec.vectors);
  uint32_t size = MsixTableBlock::SizeFor(spec.vectors);
  if (spec.tableBir == 0) {
    fn.registers->Add(spec.tableOffset & ~7u, size, added->table, "msix");
    return added;
  }
  uint64_t index = LocationIndex(fn.address);
  uint64_t base = spec.tableBarBase;
  if (spec.tableBir == 5) {
    // A 32-bit BAR needs a base below 4 GiB, so the index is cut to 12 bits and each step is 64
    // KiB: index 0x18 gives 0xB0180000.
    if (base == 0) base = 0xB0000000ull + ((index & 0xFFF) << 16);
    fn.SetBar(5, static_cast<uint32_t>(base), spec.tableBarSize);
  } else {
    if (base == 0) base = 0x5000000000ull + (index << 24);
    // 0x4 marks a 64-bit memory BAR, whose upper half goes into BAR 4. Index 0x18 gives base
    // 0x5018000000, so the two hold 0x18000004 and 0x50.
    fn.SetBar(3, static_cast<uint32_t>(base) | 0x4, spec.tableBarSize);
    fn.SetBar(4, static_cast<uint32_t>(base >> 32), 0);
  }
  added->tableBar = std::make_shared<RegisterFile>(platform.clock, spec.tableBarSize);
  // The offset plus size has to fit in tableBarSize, so the spec must set the two to suit each
  // other.
  added->tableBar->Add(spec.tableOffset & ~7u, size, added->table, "msix");
  added->tableBarBase = base;
  PhysMem(platform)->AddDevice(base, spec.tableBarSize, added->tableBar,
                               "msix " + fn.address.Name());
  return added;
}

}  // namespace emu
