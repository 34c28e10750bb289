// PHY status after link-up: MDI-X and polarity, downshift, the receiver
// status at 1000 Mb/s and the cable-length estimates of each generation.

#include "vek/adapters/module0/shared/gelda_hw.h"

// Reads a linked PHY's status registers and leaves the decoded results in the shared GeldaHw, from
// where callers take them; the return value only tells success or failure. Each information form
// first demands link, then stores polarity and MDI-X, and hands its own reading of the speed bits
// to FinishInfo, which asks for the cable length at 1000 Mb/s only. The length functions turn a
// register field into metres through a table or take a measured value. The first failing step ends
// a call, and fields stored before it keep their new values.
const uint16_t gelda_m88_cable_length_table[7] = {0, 50, 80, 110, 140, 140, 255};

// clang-format off
const uint16_t gelda_ga35_2_cable_length_table[113] = {
    0,  0,  0,  0,  0,   0,   0,   0,   3,   5,   8,   11,  13,  16,  18,  21,
    0,  0,  0,  3,  6,   10,  13,  16,  19,  23,  26,  29,  32,  35,  38,  41,
    6,  10, 14, 18, 22,  26,  30,  33,  37,  41,  44,  48,  51,  54,  58,  61,
    21, 26, 31, 35, 40,  44,  49,  53,  57,  61,  65,  68,  72,  75,  79,  82,
    40, 45, 51, 56, 61,  66,  70,  75,  79,  83,  87,  91,  94,  98,  101, 104,
    60, 66, 72, 77, 82,  87,  92,  96,  100, 104, 108, 111, 114, 117, 119, 121,
    83, 89, 95, 100, 105, 109, 113, 116, 119, 122, 124, 104, 109, 114, 118, 121, 124,
};
// clang-format on

namespace {

// Stands for "no value" in the length and receiver fields; gelda_get_cable_length_ga30 also treats
// it as a failed reading, so a stored length of 255 does not pass for metres.
constexpr uint16_t kUndefined = 255;
// gelda_get_cable_length_ga35_2 drops the shortest and longest reading and halves the rest, so its
// divisor of 2 holds only for exactly four registers.
constexpr uint16_t kAgcRegisters[] = {0x11B1, 0x12B1, 0x14B1, 0x18B1};

GeldaStatus ReadPhy(GeldaHw* hw, uint32_t reg, uint16_t* value) {
  return gelda_read_phy_reg(hw, reg, value);
}

// Every form starts here: the information is only valid with link.
GeldaStatus RequireLink(GeldaHw* hw, const char* caller) {
  bool link = false;
  int result = gelda_phy_has_link_generic(hw, 1, 0, &link);
  if (result != GELDA_SUCCESS) return result;
  if (!link) {
    VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: Phy info is only valid if link is up\n", caller);
    // The information forms return on this error before they store any status field of their own.
    return GELDA_ERR_CONFIG;
  }
  return GELDA_SUCCESS;
}

// At 1000 Mb/s the cable length and the receivers of both ends; otherwise
// all three undefined.
GeldaStatus FinishInfo(GeldaHw* hw, bool gigabit) {
  if (!gigabit) {
    hw->cable_length = kUndefined;
    hw->local_rx_status = kUndefined;
    hw->remote_rx_status = kUndefined;
    return GELDA_SUCCESS;
  }
  // The length comes first, so if it fails both receiver fields keep their earlier values.
  int result = gelda_get_cable_length(hw);
  if (result != GELDA_SUCCESS) return result;
  uint16_t status = 0;
  result = ReadPhy(hw, 10, &status);
  if (result != GELDA_SUCCESS) return result;
  // Bit 12 is the partner's receiver and bit 13 this end's: 0x2000 gives remote 0 and local 1.
  hw->remote_rx_status = (status >> 12) & 1;
  hw->local_rx_status = (status >> 13) & 1;
  return GELDA_SUCCESS;
}

// A length in metres, or in centimetres when bit 10 of the unit register is
// clear.
void StoreMeasuredLength(GeldaHw* hw, uint16_t length, uint16_t unit) {
  // The division drops the remainder: 1250 with bit 10 clear becomes 12 m. A measured length has
  // no range, so minimum and maximum take the same value.
  uint16_t metres = (unit & (1u << 10)) != 0 ? length : static_cast<uint16_t>(length / 100);
  hw->cable_length_min = metres;
  hw->cable_length_max = metres;
  hw->cable_length = metres;
}

GeldaStatus StoreM88Length(GeldaHw* hw, uint16_t index) {
  // Entries index and index + 1 bound the length, so 5 is the last index the seven-entry table
  // allows; the three-bit fields passed in can also hold 6 and 7. Index 1 gives 50 to 80 and a
  // middle of 65, index 5 gives 140 to 255 and 197.
  if (index > 5) return GELDA_ERR_PHY;
  hw->cable_length_min = gelda_m88_cable_length_table[index];
  hw->cable_length_max = gelda_m88_cable_length_table[index + 1];
  hw->cable_length = static_cast<uint16_t>((hw->cable_length_min + hw->cable_length_max) / 2);
  return GELDA_SUCCESS;
}

}  // namespace

GeldaStatus gelda_get_phy_info_m88(GeldaHw* hw) {
  GELDA_ENTRY();
  if (hw->media_type != GELDA_MEDIA_COPPER) {
    GELDA_DEBUG("Phy info is only valid for copper media\n");
    return GELDA_ERR_CONFIG;
  }
  int result = RequireLink(hw, __func__);
  if (result != GELDA_SUCCESS) return result;
  uint16_t value = 0;
  result = ReadPhy(hw, 16, &value);
  if (result != GELDA_SUCCESS) return result;
  hw->polarity_correction = (value & 0x2) != 0;
  result = gelda_check_polarity_m88(hw);
  if (result != GELDA_SUCCESS) return result;
  result = ReadPhy(hw, 17, &value);
  if (result != GELDA_SUCCESS) return result;
  hw->is_mdix = (value & 0x40) != 0;
  // Register 17 is still in value. Speed code 2 in bits 15 and 14 means 1000 Mb/s here, while the
  // ga35 form expects 3 in the same bits, so the tests cannot be shared.
  return FinishInfo(hw, ((value >> 14) & 3) == 2);
}

GeldaStatus gelda_get_phy_info_ga35(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = RequireLink(hw, __func__);
  if (result != GELDA_SUCCESS) return result;
  // Not read from the PHY: this form reports correction as on in every case.
  hw->polarity_correction = true;
  result = gelda_check_polarity_ga35(hw);
  if (result != GELDA_SUCCESS) return result;
  uint16_t value = 0;
  result = ReadPhy(hw, 17, &value);
  if (result != GELDA_SUCCESS) return result;
  hw->is_mdix = (value & (1u << 11)) != 0;
  return FinishInfo(hw, ((value >> 14) & 3) == 3);
}

GeldaStatus gelda_get_phy_info_ga30(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = RequireLink(hw, __func__);
  if (result != GELDA_SUCCESS) return result;
  hw->polarity_correction = true;
  result = gelda_check_polarity_ga30(hw);
  if (result != GELDA_SUCCESS) return result;
  uint16_t value = 0;
  result = ReadPhy(hw, 26, &value);
  if (result != GELDA_SUCCESS) return result;
  hw->is_mdix = (value & (1u << 11)) != 0;
  return FinishInfo(hw, ((value >> 8) & 3) == 2);
}

GeldaStatus gelda_get_phy_info_ga37(GeldaHw* hw) {
  GELDA_ENTRY();
  int result = RequireLink(hw, __func__);
  if (result != GELDA_SUCCESS) return result;
  uint16_t value = 0;
  result = ReadPhy(hw, 17, &value);
  if (result != GELDA_SUCCESS) return result;
  // Correction is on when bit 4 is clear. It must be stored before gelda_check_polarity_ga37 runs,
  // which chooses its register by this field.
  hw->polarity_correction = (value & 0x10) == 0;
  if (hw->polarity_correction) {
    result = gelda_check_polarity_ga37(hw);
    if (result != GELDA_SUCCESS) return result;
  } else {
    // The same bit 5 of register 17 that gelda_check_polarity_ga37 would use without correction,
    // taken from the value already read.
    hw->cable_polarity = (value >> 5) & 1;
  }
  result = ReadPhy(hw, 28, &value);
  if (result != GELDA_SUCCESS) return result;
  hw->is_mdix = (value & 0x20) != 0;
  // This form never reports gigabit, so the length and both receiver fields always become
  // undefined.
  return FinishInfo(hw, false);
}

GeldaStatus gelda_check_polarity_m88(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t value = 0;
  int result = ReadPhy(hw, 17, &value);
  if (result == GELDA_SUCCESS) hw->cable_polarity = (value >> 1) & 1;
  return result;
}

GeldaStatus gelda_check_polarity_ga35(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t value = 0;
  int result = ReadPhy(hw, 17, &value);
  if (result != GELDA_SUCCESS) return result;
  uint16_t mask;
  // At speed code 3 polarity comes from four bits of register 0xB4, and one set bit is enough:
  // 0x08 and 0x78 both store 1. At other speeds bit 1 of register 17 decides. The mask has to
  // match the register read last.
  if (((value >> 14) & 3) == 3) {
    result = ReadPhy(hw, 0xB4, &value);
    mask = 0x78;
  } else {
    result = ReadPhy(hw, 17, &value);
    mask = 0x2;
  }
  if (result == GELDA_SUCCESS) hw->cable_polarity = (value & mask) != 0 ? 1 : 0;
  return result;
}

GeldaStatus gelda_check_polarity_ga37(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t value = 0;
  // Uses polarity_correction as the caller left it; gelda_get_phy_info_ga37 refreshes it first.
  uint32_t reg = hw->polarity_correction ? 16 : 17;
  uint16_t mask = hw->polarity_correction ? 1u << 8 : 1u << 5;
  int result = ReadPhy(hw, reg, &value);
  if (result == GELDA_SUCCESS) hw->cable_polarity = (value & mask) != 0 ? 1 : 0;
  return result;
}

GeldaStatus gelda_check_polarity_ga30(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t value = 0;
  int result = ReadPhy(hw, 26, &value);
  if (result == GELDA_SUCCESS) hw->cable_polarity = (value >> 10) & 1;
  return result;
}

GeldaStatus gelda_check_downshift_generic(GeldaHw* hw) {
  GELDA_ENTRY();
  uint32_t reg;
  uint16_t mask;
  switch (hw->phy_type) {
    case GELDA_PHY_TYPE_M88:
    case GELDA_PHY_TYPE_M88_5:
    case GELDA_PHY_TYPE_M88_8:
    case GELDA_PHY_TYPE_GA41:
    case GELDA_PHY_TYPE_M88_15:
      reg = 17;
      mask = 1u << 5;
      break;
    case GELDA_PHY_TYPE_GA35_GA07:
    case GELDA_PHY_TYPE_GA35:
    case GELDA_PHY_TYPE_GA35_6:
      reg = 19;
      mask = 1u << 15;
      break;
    default:
      // PHY types without a known downshift bit count as not downgraded, which also clears a
      // result left from before.
      hw->speed_downgraded = false;
      return GELDA_SUCCESS;
  }
  uint16_t value = 0;
  int result = ReadPhy(hw, reg, &value);
  // A failed read leaves the earlier answer in place.
  if (result == GELDA_SUCCESS) hw->speed_downgraded = (value & mask) != 0;
  return result;
}

GeldaStatus gelda_get_cable_length_m88(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t value = 0;
  int result = ReadPhy(hw, 17, &value);
  if (result != GELDA_SUCCESS) return result;
  // Bits 9 to 7 are the table index: 0x0180 gives 3, so 110 to 140 m with 125 as the estimate.
  return StoreM88Length(hw, (value >> 7) & 7);
}

GeldaStatus gelda_get_cable_length_ga35_2(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t sum = 0;
  // Entry 112 holds 124, the table's greatest length, and entry 0 holds 0, so the searches start
  // from the extremes and real readings can only narrow them.
  uint32_t smallest = 112;
  uint32_t largest = 0;
  for (uint16_t reg : kAgcRegisters) {
    uint16_t value = 0;
    int result = ReadPhy(hw, reg, &value);
    if (result != GELDA_SUCCESS) return result;
    uint32_t code = value >> 9;
    // The code has seven bits and can reach 127, but the table ends at 112. Code 0 is refused as
    // no reading.
    if (code == 0 || code > 112) return GELDA_ERR_PHY;
    uint16_t length = gelda_ga35_2_cable_length_table[code];
    sum = static_cast<uint16_t>(sum + length);
    if (length < gelda_ga35_2_cable_length_table[smallest]) smallest = code;
    if (length > gelda_ga35_2_cable_length_table[largest]) largest = code;
  }
  // The mean of the two middle readings.
  uint16_t agc =
      static_cast<uint16_t>(static_cast<uint16_t>(sum - gelda_ga35_2_cable_length_table[smallest] -
                                                  gelda_ga35_2_cable_length_table[largest]) /
                            2);
  // Lengths of 40, 45, 51 and 56 leave 96 after trimming, so agc is 48 and the range 33 to 63. The
  // lower end stops at 0 instead of wrapping: agc 11 gives 0 to 26, and the stored middle is then
  // 13, not 11.
  hw->cable_length_min = agc > 15 ? static_cast<uint16_t>(agc - 15) : 0;
  hw->cable_length_max = static_cast<uint16_t>(agc + 15);
  hw->cable_length = static_cast<uint16_t>((hw->cable_length_min + hw->cable_length_max) / 2);
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_cable_length_ga30(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t value = 0;
  int result = ReadPhy(hw, 31, &value);
  if (result != GELDA_SUCCESS) return result;
  uint16_t length = (value >> 2) & 0xFF;
  if (length == kUndefined) return GELDA_ERR_PHY;
  // Only the estimate is stored; this PHY's form does not touch the minimum and maximum.
  hw->cable_length = length;
  return GELDA_SUCCESS;
}

GeldaStatus gelda_get_cable_length_m88_gen2(GeldaHw* hw) {
  GELDA_ENTRY();
  uint16_t length = 0;
  uint16_t unit = 0;
  uint16_t page = 0;
  int result;
  switch (hw->phy_id) {
    case 0x01410C00:
      // The length register depends on the PHY address, the unit register does not. This id needs
      // no page change through register 22.
      result = ReadPhy(hw, 0x70010 + hw->phy_addr, &length);
      if (result != GELDA_SUCCESS) return result;
      result = ReadPhy(hw, 0x70015, &unit);
      if (result != GELDA_SUCCESS) return result;
      StoreMeasuredLength(hw, length, unit);
      return GELDA_SUCCESS;
    case 0x01410C90: {
      // Register 22 holds the page. Its old value is kept here and written back by the last step,
      // because other functions read registers such as 16 and 17 without choosing a page.
      result = ReadPhy(hw, 22, &page);
      if (result != GELDA_SUCCESS) return result;
      result = gelda_write_phy_reg(hw, 22, 5);
      if (result != GELDA_SUCCESS) return result;
      uint16_t value = 0;
      result = ReadPhy(hw, 26, &value);
      if (result != GELDA_SUCCESS) return result;
      result = StoreM88Length(hw, (value >> 7) & 7);
      if (result != GELDA_SUCCESS) return result;
      return gelda_write_phy_reg(hw, 22, page);
    }
    case 0x01410DC0:
    case 0x01410DD0:
    case 0x01410DF0:
    case 0x01410EA0:
      result = ReadPhy(hw, 22, &page);
      if (result != GELDA_SUCCESS) return result;
      result = gelda_write_phy_reg(hw, 22, 7);
      if (result != GELDA_SUCCESS) return result;
      // Valid only while page 7 is selected, as is the unit in register 21; both are read before
      // the old page returns.
      result = ReadPhy(hw, 16 + hw->phy_addr, &length);
      if (result != GELDA_SUCCESS) return result;
      result = ReadPhy(hw, 21, &unit);
      if (result != GELDA_SUCCESS) return result;
      StoreMeasuredLength(hw, length, unit);
      return gelda_write_phy_reg(hw, 22, page);
    default:
      // An unlisted id is an error, not an undefined length, and no length field is changed.
      return GELDA_ERR_PHY;
  }
}
