// The hardware statistics record (running totals of the clear-on-read
// counters) and the simple host-interface commands to the manageability
// firmware.

#include <string.h>

#include "vek/adapters/module0/gelda_module.h"
#include "vek/src/debug_log.h"

namespace {

// Which members have a counter's register.
enum Members : uint8_t { kAll, kAbove2, kAbove2Not68Or69, k3To59, kAbove6, kAbove59 };

// Ties one slot of the Statistics array to the register or register pair that feeds it. Slots
// without an entry, such as 42 and 54, are left alone by the reading loop.
struct Counter {
  uint8_t index;
  uint16_t low;
  uint16_t high;  // 0: a 32-bit counter
  Members members;
};

// In reading order; 0x40FC is read twice on the newer members.
const Counter kCounters[] = {
    {2, 0x4008, 0, kAll},           {3, 0x400C, 0, kAbove2},
    {4, 0x4010, 0, kAll},           {5, 0x4014, 0, kAll},
    {6, 0x4018, 0, kAll},           {7, 0x401C, 0, kAll},
    {8, 0x4020, 0, kAll},           {9, 0x4028, 0, kAll},
    {10, 0x4030, 0, kAll},          {11, 0x4034, 0, kAbove2Not68Or69},
    {12, 0x4038, 0, kAll},          {13, 0x403C, 0, k3To59},
    {14, 0x4040, 0, kAll},          {15, 0x4048, 0, kAll},
    {16, 0x404C, 0, kAll},          {17, 0x4050, 0, kAll},
    {18, 0x4054, 0, kAll},          {19, 0x4058, 0, kAll},
    {20, 0x405C, 0, kAll},          {21, 0x4060, 0, kAll},
    {22, 0x4064, 0, kAll},          {23, 0x4068, 0, kAll},
    {24, 0x406C, 0, kAll},          {25, 0x4070, 0, kAll},
    {26, 0x4074, 0, kAll},          {27, 0x4078, 0, kAll},
    {28, 0x407C, 0, kAll},          {29, 0x4080, 0, kAll},
    {30, 0x4088, 0x408C, kAll},     {31, 0x4090, 0x4094, kAll},
    {32, 0x40A0, 0, kAll},          {33, 0x40A4, 0, kAll},
    {34, 0x40A8, 0, kAll},          {35, 0x40AC, 0, kAll},
    {36, 0x40B0, 0, kAll},          {37, 0x40B4, 0, kAbove6},
    {38, 0x40B8, 0, kAbove6},       {39, 0x40BC, 0, kAbove6},
    {40, 0x40C0, 0x40C4, kAll},     {41, 0x40C8, 0x40CC, kAll},
    {44, 0x40D8, 0, kAll},          {45, 0x40DC, 0, kAll},
    {46, 0x40E0, 0, kAll},          {47, 0x40E4, 0, kAll},
    {48, 0x40E8, 0, kAll},          {49, 0x40EC, 0, kAll},
    {50, 0x40F0, 0, kAll},          {51, 0x40F4, 0, kAll},
    {52, 0x40F8, 0, kAbove2},       {53, 0x40FC, 0, kAbove2},
    {63, 0x402C, 0, kAbove59},      {64, 0x403C, 0, kAbove59},
    {65, 0x4044, 0, kAbove59},      {66, 0x40FC, 0, kAbove59},
    {67, 0x4104, 0, kAbove59},      {68, 0x4108, 0, kAbove59},
    {69, 0x410C, 0, kAbove59},      {70, 0x4110, 0, kAbove59},
    {71, 0x411C, 0, kAbove59},      {72, 0x4118, 0, kAbove59},
    {73, 0x4124, 0, kAbove59},      {74, 0x4128, 0x412C, kAbove59},
    {75, 0x4130, 0x4134, kAbove59}, {76, 0x4138, 0, kAbove59},
};

// Decides whether a member has the counter. It also separates entries that share a register:
// 0x403C feeds slot 13 for members 3 to 59 and slot 64 above 59, and no member matches both.
bool Applies(Members members, uint64_t member) {
  switch (members) {
    case kAll:
      return true;
    case kAbove2:
      return member > 2;
    case kAbove2Not68Or69:
      return member > 2 && member != 68 && member != 69;
    case k3To59:
      return member >= 3 && member <= 59;
    case kAbove6:
      return member > 6;
    case kAbove59:
      return member > 59;
  }
  return false;
}

constexpr uint32_t kHostBufferBytes = 256;

}  // namespace

// Adds the current counts to the running totals before it looks at the caller's buffer. A null or
// short buffer is therefore refused without losing counts, and a null one can serve as a plain
// update. The record is copied whole or not at all.
VekStatus _VekGeldaGetAdapterStatistics(VekAdapterHandle handle, void* statistics, uint32_t size) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  GeldaAdapterInterface* block = _VekGeldaInterface(handle);
  GELDA_RETURN_ON_FAILURE(_VekGeldaUpdateTxRxStatistics(handle, 1, 1));
  _VekGeldaGetHwStatFailures(handle);
  uint64_t member = handle->MacType;
  for (const Counter& c : kCounters) {
    if (!Applies(c.members, member)) continue;
    uint64_t value = _VekReadMacReg(handle, c.low);
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. Low 0x10 and
    // high 1 give 0x100000010.
    if (c.high != 0) value += uint64_t{_VekReadMacReg(handle, c.high)} << 32;
    // Added, not stored, because a read empties the register: readings of 5 and then 3 total 8.
    block->Statistics[c.index] += value;
  }
  if (statistics == nullptr) return 1;
  if (size < GELDA_STATISTICS_BYTES) return VEK_NOT_ENOUGH_SPACE;
  memcpy(statistics, block->Statistics, GELDA_STATISTICS_BYTES);
  return VEK_SUCCESS;
}

// Registers and totals must both be cleared; counts left in the registers would reappear in the
// totals at the next reading.
VekStatus _VekGeldaClearAdapterStatistics(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  gelda_clear_hw_cntrs(_VekGeldaHw(handle));
  memset(_VekGeldaInterface(handle)->Statistics, 0, GELDA_STATISTICS_BYTES);
  return VEK_SUCCESS;
}

// Sends a bare four-byte header in a zeroed 256-byte buffer: command, data length 0, an untouched
// byte and the checksum. Without a valid management subsystem it fails before sending anything.
VekStatus _VekGeldaHostInterfaceCommand(AdapterStructure* adapter, uint8_t command) {
  GeldaHw* hw = _VekGeldaHw(adapter);
  if (hw->mng_subsystem_valid == 0) return VEK_HOST_INTERFACE_COMMAND_FAILURE;
  uint32_t words[kHostBufferBytes / 4] = {};
  uint8_t* buffer = reinterpret_cast<uint8_t*>(words);
  buffer[0] = command;
  buffer[1] = 0;
  buffer[3] = _VekGeldaUpdateHostInterfaceChecksum(buffer, buffer[1] + 4u);
  if (gelda_host_interface_command(hw, words, kHostBufferBytes) != GELDA_SUCCESS) {
    return VEK_HOST_INTERFACE_COMMAND_FAILURE;
  }
  return VEK_SUCCESS;
}

// Command 0 goes first, and the clock-off command 0x2F follows just when that one succeeded.
void _VekGeldaHostInterfaceClockOff(AdapterStructure* adapter) {
  if (_VekGeldaHostInterfaceCommand(adapter, 0) != VEK_SUCCESS) return;
  uint32_t words[kHostBufferBytes / 4] = {};
  uint8_t* buffer = reinterpret_cast<uint8_t*>(words);
  buffer[0] = 0x2F;
  buffer[3] = _VekGeldaUpdateHostInterfaceChecksum(buffer, 4);
  // Nothing to report to: the clock-off request goes out as far as it can.
  (void)gelda_host_interface_command(_VekGeldaHw(adapter), words, kHostBufferBytes);
}

// Returns the byte that brings the sum to 0 modulo 256: a header holding just 0x2F gives 0xD1. The
// checksum byte lies inside the summed range, so it must be 0 beforehand. Lengths wrap at 65536.
uint8_t _VekGeldaUpdateHostInterfaceChecksum(uint8_t* buffer, uint32_t length) {
  uint8_t sum = 0;
  uint32_t count = length % 65536;
  for (uint32_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum + buffer[i]);
  return static_cast<uint8_t>(0 - sum);
}
