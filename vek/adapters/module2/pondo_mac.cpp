// The Pondo hardware code's MAC side: reset and bring-up, the optics
// identification, receive addresses and multicast hashing, the VLAN filter,
// statistics clearing, flow control, link, clause-45 MDIO, LED and MAC
// loopback.

#include <string.h>

#include "vek/adapters/module2/module2.h"

namespace {

uint32_t Rd(PondoHw* hw, uint32_t offset) { return _VekReadMacReg(hw->Adapter, offset); }

// Best effort: a write the controller did not take shows in the all-ones
// reads that follow.
void Wr(PondoHw* hw, uint32_t offset, uint32_t value) {
  (void)_VekModuleWriteMacRegister32(hw->Adapter, offset, value);
}

void Trace(const char* function) {
  VekMaskedDebugPrint(PONDO_TRACE_ENTRY, "Entering %s\n", function);
}

const uint32_t kMdioPolls = 10;
const uint32_t kMdioPollUs = 10;
const uint32_t kLinkAttempts = 8;
const uint32_t kLinkPolls = 8;
const uint32_t kLinkPollUs = 13;
const uint32_t kBadLinkDelta = 250;
const uint32_t kReceiveAddressEntries = 3;

const char kMakerName[] = "KELVO";

// The MDIO command word of one cycle.
uint32_t MdioCommand(uint32_t cycle, uint32_t reg, uint32_t phyAddress, uint32_t device) {
  return cycle | (reg & 0xFFFF) | (device & 0x1F) << 16 | (phyAddress & 0x1F) << 21;
}

// Issues one cycle and waits while the busy bit stays set.
int MdioCycle(PondoHw* hw, uint32_t command) {
  Wr(hw, PONDO_MDIO_COMMAND, command);
  for (uint32_t poll = 0; poll < kMdioPolls; ++poll) {
    if ((Rd(hw, PONDO_MDIO_COMMAND) & PONDO_MDIO_BUSY) == 0) return 1;
    VekDelayMicroseconds(kMdioPollUs);
  }
  VekMaskedDebugPrint(PONDO_TRACE_HW | PONDO_TRACE_ERROR, "%s: MDIO cycle 0x%08x timed out\n",
                      "pondo_mdio", command);
  return 0;
}

// A device status of all ones is a controller that fell off the bus (the
// status's reserved bits read 0 on a working one): never a link.
bool Answers(uint32_t status) { return !PondoGone(status); }

bool LinkAndAligned(PondoHw* hw) {
  uint32_t status = Rd(hw, PONDO_STATUS);
  return Answers(status) && (status & PONDO_STATUS_LINK_UP) != 0 &&
         (Rd(hw, PONDO_XPCSS) & PONDO_XPCSS_ALIGNED) != 0;
}

int pondo_wait_for_link(PondoHw* hw) {
  for (uint32_t attempt = 0; attempt < kLinkAttempts; ++attempt) {
    Wr(hw, PONDO_CTRL, Rd(hw, PONDO_CTRL) | PONDO_CTRL_LINK_RESET);
    for (uint32_t poll = 0; poll < kLinkPolls; ++poll) {
      if (LinkAndAligned(hw)) return 1;
      VekDelayMicroseconds(kLinkPollUs);
    }
  }
  return 0;
}

// 0 when the optics' name could not be read.
PondoStatus IdentifyOptics(PondoHw* hw) {
  const PondoDevice* device = pondo_find_device(hw->DeviceId);
  switch (device != nullptr ? device->Optics : PONDO_OPTICS_NONE) {
    case PONDO_OPTICS_BY_VENDOR_NAME: {
      char name[6] = {};
      for (uint16_t i = 0; i < 5; ++i) {
        uint16_t value = 0;
        if (pondo_read_phy_reg(hw, PONDO_OPTICS_VENDOR_NAME + i, 0, 1, &value) == 0) return 0;
        name[i] = static_cast<char>(value);
      }
      if (memcmp(name, kMakerName, 5) == 0) {
        hw->PhyType = PONDO_PHY_TA16;
        VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Identified ta16 optics\n", "pondo_init_hw");
      } else {
        hw->PhyType = PONDO_PHY_PA03;
        VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Identified pa03 optics\n", "pondo_init_hw");
      }
      break;
    }
    case PONDO_OPTICS_PA02:
      hw->PhyType = PONDO_PHY_PA02;
      VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Identified pa02 optics\n", "pondo_init_hw");
      break;
    case PONDO_OPTICS_TA17:
      hw->PhyType = PONDO_PHY_TA17;
      VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Identified ta17 optics\n", "pondo_init_hw");
      break;
    default:
      hw->PhyType = PONDO_PHY_NONE;
      VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Unknown physical layer module\n", "pondo_init_hw");
      break;
  }
  return 1;
}

void ReadBusInformation(PondoHw* hw) {
  uint32_t status = Rd(hw, PONDO_STATUS);
  if ((status & PONDO_STATUS_PCIX) != 0) {
    hw->BusType = 2;
    static const uint32_t kSpeeds[] = {2, 3, 4, 5};
    hw->BusSpeed = kSpeeds[status >> 14 & 3];
  } else {
    hw->BusType = 1;
    hw->BusSpeed = (status & 0x800) != 0 ? 2 : 1;
  }
  hw->BusWidth = (status & 0x1000) != 0 ? 2 : 1;
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Reset and bring-up                                                       */
/* ------------------------------------------------------------------------ */

PondoStatus pondo_mac_reset(PondoHw* hw) {
  Trace(__func__);
  Wr(hw, PONDO_CTRL, PONDO_CTRL_GLOBAL_RESET);
  VekDelayMilliseconds(1);
  Rd(hw, PONDO_CTRL);
  if (hw->PhyType == PONDO_PHY_TA17) {
    uint16_t value = 0;
    if (pondo_write_phy_reg(hw, 0, 0, 1, 0x8000) == 0) return 0;
    return pondo_read_phy_reg(hw, 0, 0, 1, &value);
  }
  return 1;
}

PondoStatus pondo_init_hw(PondoHw* hw) {
  Trace(__func__);
  VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Issuing a global reset to MAC\n", __func__);
  if (pondo_mac_reset(hw) == 0) return 0;
  VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Issuing an EE reset to MAC\n", __func__);
  Wr(hw, PONDO_EEPROM_RELOAD, 0x2000);
  VekDelayMilliseconds(10);

  if (pondo_get_eeprom_data(hw) == 0) return 0;
  hw->DeviceId = hw->EepromShadow[13];
  if (IdentifyOptics(hw) == 0) return 0;

  pondo_init_rx_addrs(hw);
  if (mac_addr_valid(hw, hw->MacAddress) == 0) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: MAC address invalid after pondo_init_rx_addrs\n",
                        __func__);
    return 0;
  }

  hw->AdapterStopped = 0;
  ReadBusInformation(hw);

  VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Zeroing the MTA\n", __func__);
  for (uint32_t i = 0; i < PONDO_TABLE_REGISTERS; ++i) Wr(hw, PONDO_MTA + 4 * i, 0);
  pondo_clear_vfta(hw);
  pondo_clear_hw_cntrs(hw);
  int result = pondo_setup_fc(hw);
  pondo_check_for_link(hw);
  return result;
}

void pondo_adapter_stop(PondoHw* hw) {
  Trace(__func__);
  if (hw->AdapterStopped != 0) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Exiting because the adapter is already stopped!!!\n",
                        __func__);
    return;
  }
  hw->AdapterStopped = 1;
  VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Masking off all interrupts\n", __func__);
  Wr(hw, PONDO_IMC, 0xFFFFFFFF);
  Wr(hw, PONDO_RCTL, Rd(hw, PONDO_RCTL) & ~PONDO_UNIT_ENABLE);
  Wr(hw, PONDO_TCTL, Rd(hw, PONDO_TCTL) & ~PONDO_UNIT_ENABLE);
  VekDelayMilliseconds(10);
  VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Issuing a global reset to MAC\n", __func__);
  (void)pondo_mac_reset(hw);  // teardown: the stop goes on
  Wr(hw, PONDO_IMC, 0xFFFFFFFF);
  Rd(hw, PONDO_ICR);
}

/* ------------------------------------------------------------------------ */
/* Addresses and filters                                                    */
/* ------------------------------------------------------------------------ */

int mac_addr_valid(PondoHw* hw, const uint8_t* address) {
  (void)hw;
  if ((address[0] & 1) != 0) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: MAC address is multicast\n", __func__);
    return 0;
  }
  static const uint8_t kZero[6] = {};
  if (memcmp(address, kZero, 6) == 0) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: MAC address is all zeros\n", __func__);
    return 0;
  }
  return 1;
}

void pondo_rar_set(PondoHw* hw, const uint8_t* address, uint32_t index) {
  uint32_t low = static_cast<uint32_t>(address[0]) | static_cast<uint32_t>(address[1]) << 8 |
                 static_cast<uint32_t>(address[2]) << 16 | static_cast<uint32_t>(address[3]) << 24;
  uint32_t high = static_cast<uint32_t>(address[4]) | static_cast<uint32_t>(address[5]) << 8;
  Wr(hw, PONDO_RAL(index), low);
  Wr(hw, PONDO_RAH(index), high | 0x80000000u);
}

namespace {

void ClearExtraReceiveAddresses(PondoHw* hw) {
  for (uint32_t n = 1; n < kReceiveAddressEntries; ++n) {
    Wr(hw, PONDO_RAL(n), 0);
    Wr(hw, PONDO_RAH(n), 0);
  }
}

}  // namespace

void pondo_init_rx_addrs(PondoHw* hw) {
  Trace(__func__);
  if (mac_addr_valid(hw, hw->MacAddress) != 0) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Overriding MAC Address in RAR[0]\n", __func__);
    pondo_rar_set(hw, hw->MacAddress, 0);
  } else {
    // Best effort: an address the EEPROM did not give stays invalid, which
    // the bring-up's check after this finds.
    (void)pondo_get_ee_mac_addr(hw, hw->MacAddress);
    const uint8_t* a = hw->MacAddress;
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s:  Keeping Permanent MAC Addr =%.2X %.2X %.2X ",
                        __func__, a[0], a[1], a[2]);
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: %.2X %.2X %.2X\n", __func__, a[3], a[4], a[5]);
  }
  VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Clearing RAR[1-15]\n", __func__);
  ClearExtraReceiveAddresses(hw);
}

void pondo_mc_addr_list_update(PondoHw* hw, const uint8_t* list, uint32_t count, uint32_t gap) {
  Trace(__func__);
  hw->McAddressCount = count;
  VekMaskedDebugPrint(PONDO_TRACE_HW, "%s:  Clearing RAR[1-15]\n", __func__);
  ClearExtraReceiveAddresses(hw);
  VekMaskedDebugPrint(PONDO_TRACE_HW, "%s:  Clearing MTA\n", __func__);
  for (uint32_t i = 0; i < PONDO_TABLE_REGISTERS; ++i) Wr(hw, PONDO_MTA + 4 * i, 0);
  for (uint32_t i = 0; i < count && list != nullptr; ++i) {
    const uint8_t* a = list + static_cast<size_t>(i) * (6 + gap);
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Adding the multicast addresses:\n", __func__);
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: MC Addr #%d =%.2X %.2X %.2X %.2X %.2X %.2X\n",
                        __func__, static_cast<int>(i), a[0], a[1], a[2], a[3], a[4], a[5]);
    if (i + 1 < kReceiveAddressEntries) {
      pondo_rar_set(hw, a, i + 1);
      VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Added a multicast address to RAR[%d]\n", __func__,
                          static_cast<int>(i + 1));
      continue;
    }
    uint32_t hash = 0;
    switch (hw->McFilterType) {
      case 0:
        hash = static_cast<uint32_t>(a[5]) << 4 | a[4] >> 4;
        break;
      case 1:
        hash = static_cast<uint32_t>(a[5]) << 5 | a[4] >> 3;
        break;
      case 2:
        hash = static_cast<uint32_t>(a[5]) << 6 | a[4] >> 2;
        break;
      case 3:
        hash = static_cast<uint32_t>(a[5]) << 8 | a[4];
        break;
      default:
        VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: MC filter type param set incorrectly\n", __func__);
        break;
    }
    hash &= 0xFFF;
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s:  Hash value = 0x%03X\n", __func__, hash);
    uint32_t reg = PONDO_MTA + 4 * (hash >> 5);
    Wr(hw, reg, Rd(hw, reg) | 1u << (hash & 0x1F));
  }
  VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: MC Update Complete\n", __func__);
}

void pondo_clear_vfta(PondoHw* hw) {
  for (uint32_t i = 0; i < PONDO_TABLE_REGISTERS; ++i) Wr(hw, PONDO_VFTA + 4 * i, 0);
}

void pondo_write_vfta(PondoHw* hw, uint32_t index, uint32_t value) {
  if (index >= PONDO_TABLE_REGISTERS) return;
  Wr(hw, PONDO_VFTA + 4 * index, value);
}

/* ------------------------------------------------------------------------ */
/* Statistics, flow control, link                                           */
/* ------------------------------------------------------------------------ */

void pondo_clear_hw_cntrs(PondoHw* hw) {
  Trace(__func__);
  if (hw->AdapterStopped != 0) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Exiting because the adapter is stopped!!!\n",
                        __func__);
    return;
  }
  // The counters clear when read.
  for (uint32_t r = 0x2000; r <= 0x2048; r += 4) Rd(hw, r);
  for (uint32_t r = 0x2050; r <= 0x2080; r += 8) Rd(hw, r);
  for (uint32_t r = 0x2100; r <= 0x2148; r += 4) Rd(hw, r);
  Rd(hw, 0x2150);
  for (uint32_t r = 0x2170; r <= 0x21D8; r += 8) Rd(hw, r);
}

PondoStatus pondo_setup_fc(PondoHw* hw) {
  Trace(__func__);
  uint32_t ctrl = Rd(hw, PONDO_CTRL) & ~(PONDO_CTRL_RFCE | PONDO_CTRL_TFCE);
  switch (hw->FcType) {
    case 0:
      ctrl |= PONDO_CTRL_FC_NONE;
      break;
    case 1:
      ctrl |= PONDO_CTRL_RFCE;
      break;
    case 2:
      ctrl |= PONDO_CTRL_TFCE;
      if (hw->FcPauseTime != 0) Wr(hw, PONDO_PAUSE_TIME, hw->FcPauseTime);
      break;
    case 3:
      ctrl |= PONDO_CTRL_TFCE | PONDO_CTRL_RFCE;
      if (hw->FcPauseTime != 0) Wr(hw, PONDO_PAUSE_TIME, hw->FcPauseTime);
      break;
    default:
      VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Flow control param set incorrectly\n", __func__);
      break;
  }
  Wr(hw, PONDO_CTRL, ctrl);
  if ((hw->FcType & 2) != 0) {
    Wr(hw, PONDO_FCRTL, hw->FcLowWater | (hw->FcSendXon != 0 ? 0x80000000u : 0));
    Wr(hw, PONDO_FCRTH, hw->FcHighWater);
  } else {
    Wr(hw, PONDO_FCRTL, 0);
    Wr(hw, PONDO_FCRTH, 0);
  }
  return 1;
}

int pondo_check_for_link(PondoHw* hw) {
  Trace(__func__);
  uint32_t status = Rd(hw, PONDO_STATUS);
  if (!Answers(status)) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: The controller does not answer.\n", __func__);
    hw->LinkUp = 0;
    return 0;
  }
  bool aligned = (Rd(hw, PONDO_XPCSS) & PONDO_XPCSS_ALIGNED) != 0;
  if (aligned && (status & PONDO_STATUS_LINK_UP) != 0) {
    hw->LinkUp = 1;
  } else if ((status & PONDO_STATUS_LINK_UP) != 0) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: XPCSS Not Aligned while Status:LU is set.\n",
                        __func__);
    hw->LinkUp = 0;
  } else {
    hw->LinkUp = static_cast<uint8_t>(pondo_wait_for_link(hw));
  }
  return hw->LinkUp;
}

int pondo_check_for_bad_link(PondoHw* hw) {
  if (hw->PhyType != PONDO_PHY_TA17) return 0;
  uint32_t a = Rd(hw, 0x2190);
  uint32_t b = Rd(hw, 0x2188);
  int bad = 0;
  if (a > hw->LastCounter2190 + kBadLinkDelta || b > hw->LastCounter2188 + kBadLinkDelta) {
    VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: BAD LINK! too many LFC/RFC since last check\n",
                        __func__);
    bad = 1;
  }
  hw->LastCounter2190 = a;
  hw->LastCounter2188 = b;
  return bad;
}

/* ------------------------------------------------------------------------ */
/* MDIO, LED, loopback                                                      */
/* ------------------------------------------------------------------------ */

PondoStatus pondo_write_phy_reg(PondoHw* hw, uint32_t reg, uint32_t phyAddress, uint32_t device,
                                uint16_t value) {
  Wr(hw, PONDO_MDIO_DATA, value);
  if (MdioCycle(hw, MdioCommand(PONDO_MDIO_BUSY, reg, phyAddress, device)) == 0) return 0;
  return MdioCycle(hw, MdioCommand(PONDO_MDIO_WRITE_CYCLE, reg, phyAddress, device));
}

PondoStatus pondo_read_phy_reg(PondoHw* hw, uint32_t reg, uint32_t phyAddress, uint32_t device,
                               uint16_t* value) {
  int done = MdioCycle(hw, MdioCommand(PONDO_MDIO_BUSY, reg, phyAddress, device));
  if (done != 0) done = MdioCycle(hw, MdioCommand(PONDO_MDIO_READ_CYCLE, reg, phyAddress, device));
  uint32_t data = Rd(hw, PONDO_MDIO_DATA);
  *value = static_cast<uint16_t>(data >> 16);
  // A data register of all ones is a register value only while the
  // controller answers.
  if (PondoGone(data) && !Answers(Rd(hw, PONDO_STATUS))) return 0;
  return done;
}

void pondo_led_on(PondoHw* hw) { Wr(hw, PONDO_CTRL, Rd(hw, PONDO_CTRL) & ~PONDO_CTRL_LED_OFF); }

void pondo_led_off(PondoHw* hw) { Wr(hw, PONDO_CTRL, Rd(hw, PONDO_CTRL) | PONDO_CTRL_LED_OFF); }

PondoStatus pondo_set_loopback_mode(PondoHw* hw, uint32_t mode) {
  Trace(__func__);
  switch (mode) {
    case 0:
      VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Removing loopback mode.\n", __func__);
      Wr(hw, PONDO_CTRL, Rd(hw, PONDO_CTRL) & ~PONDO_CTRL_MAC_LOOPBACK);
      return 1;
    case 1:
      VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Setting mac loopback mode.\n", __func__);
      Wr(hw, PONDO_MAC_LOOPBACK, Rd(hw, PONDO_MAC_LOOPBACK) | PONDO_MAC_LOOPBACK_ENABLE);
      Wr(hw, PONDO_CTRL, Rd(hw, PONDO_CTRL) | PONDO_CTRL_MAC_LOOPBACK);
      return 1;
    case 255:
      VekMaskedDebugPrint(
          PONDO_TRACE_HW,
          "%s: Loopback mode \"pondo_lbm_invalid\" specified - not setting loopback.\n", __func__);
      return 0;
    default:
      VekMaskedDebugPrint(PONDO_TRACE_HW, "%s: Invalid loopback mode 0x%x specified.\n", __func__,
                          mode);
      return 0;
  }
}
