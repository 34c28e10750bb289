// The bypass controller beside the ta02 and ta04 MACs: a 32-bit serial
// exchange over three general-purpose pins of the pins register (data to
// the controller, clock, data from it), most significant bit first, and the
// commands built on it: setting a field of the status word with a verified
// read-back, and reading a byte of the controller's own EEPROM.

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

struct BypassPins {
  uint32_t dataOut, clock, dataIn;  // levels
  uint32_t outputs, input;          // direction bits set and cleared
};

bool PinsOf(uint32_t macType, BypassPins* pins) {
  if (macType == TERVO_MAC_TA02) {
    *pins = {0x01, 0x80, 0x40, 0x0100 | 0x8000, 0x4000};
    return true;
  }
  if (macType == TERVO_MAC_TA04) {
    *pins = {0x01, 0x04, 0x02, 0x0100 | 0x0400, 0x0200};
    return true;
  }
  return false;
}

void WritePins(TervoHw* hw, uint32_t value) {
  tervo_write_reg(hw, TERVO_ESDP, value);
  tervo_write_flush(hw);
  VekDelayMilliseconds(1);
}

}  // namespace

TervoStatus tervo_bypass_rw_generic(TervoHw* hw, uint32_t command, uint32_t* status) {
  if (status == nullptr) return TERVO_ERR_PARAM;
  *status = 0;
  BypassPins pins;
  if (!PinsOf(hw->mac.type, &pins)) return TERVO_ERR_DEVICE_NOT_SUPPORTED;

  // Start: data falls while the clock is high. A pins register that reads
  // all ones is a controller that went away: the answer shifted in is no
  // answer.
  uint32_t esdp = tervo_read_reg(hw, TERVO_ESDP);
  bool gone = esdp == TERVO_REG_GONE;
  esdp = (esdp | pins.outputs) & ~pins.input;
  esdp |= pins.dataOut | pins.clock;
  WritePins(hw, esdp);
  esdp &= ~pins.dataOut;
  WritePins(hw, esdp);
  esdp &= ~pins.clock;
  WritePins(hw, esdp);

  // The controller shifts its answer out while it takes the command in.
  for (int bit = 31; bit >= 0; --bit) {
    if ((command >> bit) & 1)
      esdp |= pins.dataOut;
    else
      esdp &= ~pins.dataOut;
    WritePins(hw, esdp);
    WritePins(hw, esdp | pins.clock);
    WritePins(hw, esdp & ~pins.clock);
    esdp = tervo_read_reg(hw, TERVO_ESDP);
    gone = gone || esdp == TERVO_REG_GONE;
    *status = (*status << 1) | ((esdp & pins.dataIn) != 0 ? 1u : 0u);
    VekDelayMilliseconds(1);
  }

  // Stop: data rises while the clock is high.
  esdp = (esdp | pins.clock) & ~pins.dataOut;
  WritePins(hw, esdp);
  esdp |= pins.dataOut;
  tervo_write_reg(hw, TERVO_ESDP, esdp);
  tervo_write_flush(hw);

  // The command field of the answer is the command's own.
  *status = (*status & ~TERVO_BYPASS_CMD_MASK) | (command & TERVO_BYPASS_CMD_MASK);
  if (gone || tervo_removed(hw)) {
    *status = 0;
    return TERVO_ERR_REMOVED;
  }
  return TERVO_SUCCESS;
}

bool tervo_bypass_valid_rd_generic(uint32_t sent, uint32_t received) {
  if ((sent & TERVO_BYPASS_CMD_MASK) != (received & TERVO_BYPASS_CMD_MASK)) return false;
  switch (sent >> 30) {
    case 0:
      return (sent & 0x70000) == (received & 0x70000) && (sent & 0x3FF0) == (received & 0x3FF0) &&
             (received & 0xC) != 0;
    case 1:
      return (sent & 0x3FFFFFF) == (received & 0x3FFFFFF);
    default:
      return true;
  }
}

TervoStatus tervo_bypass_set_generic(TervoHw* hw, uint32_t command, uint32_t mask, uint32_t value) {
  uint32_t current = 0;
  if (tervo_bypass_rw(hw, command, &current) != TERVO_SUCCESS) return TERVO_ERR_INVALID_ARGUMENT;
  uint32_t wanted = (current & ~mask) | value | TERVO_BYPASS_WRITE;
  uint32_t answer = 0;
  if (tervo_bypass_rw(hw, wanted, &answer) != TERVO_SUCCESS) return TERVO_ERR_INVALID_ARGUMENT;
  if ((wanted & TERVO_BYPASS_CMD_MASK) != 0) {
    VekDelayMilliseconds(100);
    return TERVO_SUCCESS;
  }
  // The controller takes a while to apply the word: read it back until the
  // status shows the new fields.
  for (int attempt = 0; attempt < 6; ++attempt) {
    if (tervo_bypass_rw(hw, 0, &answer) != TERVO_SUCCESS) return TERVO_ERR_INVALID_ARGUMENT;
    if (tervo_bypass_valid_rd_generic(wanted, answer)) return TERVO_SUCCESS;
  }
  return TERVO_ERR_BYPASS;
}

TervoStatus tervo_bypass_rd_eep_generic(TervoHw* hw, uint32_t address, uint8_t* value) {
  if (value == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  uint32_t command = 0xA0000000 | (address & 0xFF) << 8;
  uint32_t answer = 0;
  if (tervo_bypass_rw(hw, command, &answer) != TERVO_SUCCESS) return TERVO_ERR_INVALID_ARGUMENT;
  VekDelayMilliseconds(100);
  if (tervo_bypass_rw(hw, command & ~TERVO_BYPASS_WRITE, &answer) != TERVO_SUCCESS)
    return TERVO_ERR_INVALID_ARGUMENT;
  *value = static_cast<uint8_t>(answer & 0xFF);
  return TERVO_SUCCESS;
}

namespace {

const TervoOpsRow kBypassRows[] = {
    TERVO_MAC_ROW(bypass_rw, nullptr, tervo_bypass_rw_generic),
    TERVO_MAC_ROW(bypass_valid_rd, nullptr, tervo_bypass_valid_rd_generic),
    TERVO_MAC_ROW(bypass_set, nullptr, tervo_bypass_set_generic),
    TERVO_MAC_ROW(bypass_rd_eep, nullptr, tervo_bypass_rd_eep_generic),
};

}  // namespace

const TervoOpsRowList Global_TervoBypassRows = {kBypassRows,
                                                sizeof(kBypassRows) / sizeof(kBypassRows[0])};
