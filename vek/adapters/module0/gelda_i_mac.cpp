// The adapter's MAC address from its receive-address registers, the LED
// switch, the packet-buffer partition and the maximum packet size the
// partition leaves.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kPacketSizeLimit = 16367;
constexpr uint32_t kJumboLimit = 9216;
constexpr uint32_t kStandardFrame = 1500;
// A frame needs this much of its buffer share beyond its own bytes.
constexpr uint32_t kFrameOverhead = 17;

void TraceInit(const char* format, ...) VEK_PRINTF_FORMAT(1, 2);
void TraceInit(const char* format, ...) {
  va_list args;
  va_start(args, format);
  VekMaskedDebugPrintV(GELDA_TRACE_INIT, format, args);
  va_end(args);
}

VekStatus WritePba(VekAdapterHandle handle, uint32_t value, const char* text) {
  VekStatus status = _VekModuleWriteMacRegister32(handle, kGeldaPba, value);
  TraceInit("%s", text);
  return status;
}

}  // namespace

VekStatus _VekGeldaReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address) {
  uint32_t low = _VekReadMacReg(handle, kGeldaReceiveAddressLow);
  uint32_t high = 0;
  if (low == 0) {
    high = _VekReadMacReg(handle, kGeldaReceiveAddressHigh);
    if ((high & 0xFFFF) == 0) {
      GELDA_RETURN_ON_FAILURE(_VekGeldaReloadEeprom(handle));
      low = _VekReadMacReg(handle, kGeldaReceiveAddressLow);
    }
  }
  // The high register is taken as it is after any reload.
  high = _VekReadMacReg(handle, kGeldaReceiveAddressHigh);
  // A high half of all ones (its reserved bits set) is no address; when the
  // status register reads all ones too the device is gone, and the address
  // kept is not overwritten.
  if (high == 0xFFFFFFFF) {
    VekStatus answer = _VekGeldaCheckRegistersAnswer(handle);
    if (answer != VEK_SUCCESS) return answer;
  }
  // The loaded address is valid (bit 31). Without it the high half may be
  // the 0 of a device removed after the low half was read: the device is
  // asked once (a live one may have had the bit cleared, and answers).
  if ((high & kGeldaReceiveAddressValid) == 0 && _VekConfirmAdapterGone(handle)) {
    return VEK_CANNOT_ACCESS_REGISTERS;
  }
  uint8_t value[6];
  for (int i = 0; i < 4; ++i) value[i] = static_cast<uint8_t>(low >> (8 * i));
  value[4] = static_cast<uint8_t>(high);
  value[5] = static_cast<uint8_t>(high >> 8);
  GeldaHw* hw = _VekGeldaHw(handle);
  for (int i = 0; i < 6; ++i) {
    address[i] = value[i];
    hw->mac_addr[i] = value[i];
    hw->perm_mac_addr[i] = value[i];
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaToggleAdapterLed(VekAdapterHandle handle, uint8_t on) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (handle->MacType == 31) {
    uint32_t led = _VekReadMacReg(handle, kGeldaLedControl);
    return _VekModuleWriteMacRegister32(handle, kGeldaLedControl,
                                        on ? led | 0x404040 : led & 0xFFBFBFBF);
  } else if (on) {
    if (gelda_led_on(_VekGeldaHw(handle)) != GELDA_SUCCESS) return VEK_HARDWARE_FAILURE;
  } else {
    if (gelda_led_off(_VekGeldaHw(handle)) != GELDA_SUCCESS) return VEK_HARDWARE_FAILURE;
  }
  return VEK_SUCCESS;
}

// The write of the partition is the result (a partition never written is
// none).
VekStatus _VekGeldaPartitionFifo(VekAdapterHandle handle, uint32_t kind) {
  uint64_t member = handle->MacType;
  VekStatus status = VEK_SUCCESS;
  if (!_VekGeldaHw(handle)->fpga_board && member <= 61) {
    if (kind == 1) {
      TraceInit("Setting PBA to 0x%08x RX Min\n", 8);
      status = _VekModuleWriteMacRegister32(handle, kGeldaPba, 8);
    } else if (kind == 2) {
      uint32_t size = _VekModuleGetFifoSize(handle);
      TraceInit("Part has a 0x%08x sized FIFO\n", size);
      if (size == 0) {
        TraceInit("ERROR: FIFO Size not set in _VekGeldaGetFifoSize, not changing PBA\n");
      } else {
        TraceInit("Setting PBA to 0x%08x RX Max\n", size / 1024 - 8);
        status = _VekModuleWriteMacRegister32(handle, kGeldaPba, size / 1024 - 8);
      }
    } else {
      switch (member) {
        case 3:
        case 6:
        case 7:
        case 11:
          status = WritePba(handle, 40, "Setting PBA to 40k Rx, 24k TX.\n");
          break;
        case 8:
          if (handle->IoBase != 0)
            status = WritePba(handle, 40, "Setting PBA to 40k Rx, 24k TX.\n");
          break;
        case 13:
          status = WritePba(handle, 24, "Setting PBA to 24k Rx, 16k TX.\n");
          break;
        case 20:
        case 40:
        case 60:
          status = WritePba(handle, 32, "Setting PBA to 32k Rx, 16k TX.\n");
          break;
        case 30:
          status = WritePba(handle, 16, "Setting PBA to 16k Rx, 16k TX.\n");
          break;
        case 31:
          status = WritePba(handle, 20, "Setting PBA to 20k Rx, 20k TX.\n");
          break;
        case 50:
          status =
              WritePba(handle, 10, "Setting PBA to 10k Rx, 10k TX - enabling ERT @ 2k segments\n");
          break;
        case 51:
        case 52:
          status = _VekModuleWriteMacRegister32(handle, kGeldaEarlyReceiveThreshold, 0x100);
          if (status != VEK_SUCCESS) break;
          status =
              WritePba(handle, 6, "Setting PBA to 6k Rx, 18k TX - enabling ERT @ 2k segments\n");
          break;
        case 54:
        case 55:
          status = WritePba(handle, 18, "Setting PBA to 18k Rx, 14k TX.\n");
          break;
        case 57:
        case 58:
          status = WritePba(handle, 19, "Setting PBA to 19k Rx, 13k TX.\n");
          break;
        default:
          TraceInit("PBA no match for mactype, leaving at default.\n");
          break;
      }
    }
  }
  // Always 0: the largest packet follows whatever partition the device has.
  (void)_VekGeldaCalculateMaxPacketSize(handle, nullptr);
  return status;
}

// The packet buffer bounds the largest packet. The shares are taken whole
// (a 64 KB share is not read as 0), and a share too small for any frame
// gives a maximum of 0 instead of wrapping to almost 4 GiB.
VekStatus _VekGeldaCalculateMaxPacketSize(VekAdapterHandle handle, uint32_t* size) {
  uint32_t value = VekGetMaximumContiguousAllocationSize();
  if (value > kPacketSizeLimit) value = kPacketSizeLimit;
  uint64_t member = handle->MacType;
  bool earlyReceive = false;
  if (_VekGeldaIsChipsetMember(member)) {
    earlyReceive = (_VekReadMacReg(handle, kGeldaEarlyReceiveThreshold) & 0x1FFF) != 0;
  }
  uint32_t maximum = value;
  if (member <= 61) {
    uint32_t pba = _VekReadMacReg(handle, kGeldaPba);
    uint32_t receive = (pba & 0xFFFF) * 1024;
    uint32_t transmit = (pba >> 16) * 1024;
    TraceInit("RxPba is 0x%x, TxPba is 0x%x\n", receive, transmit);
    uint32_t limit = earlyReceive ? transmit : (receive < transmit ? receive : transmit);
    if (limit < maximum) maximum = limit > kFrameOverhead ? limit - kFrameOverhead : 0;
  }
  if (member >= 50 && maximum > kJumboLimit) maximum = kJumboLimit;
  if (_VekGeldaIsChipsetMember(member) && _VekGeldaHw(handle)->phy_type == GELDA_PHY_TYPE_GA37 &&
      maximum > kStandardFrame) {
    maximum = kStandardFrame;
  }
  handle->MaxPacketSize = maximum;
  if (size != nullptr) *size = value;
  return VEK_SUCCESS;
}
