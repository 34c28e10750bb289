// Identification of pluggable SFP+ and QSFP+ modules from their EEPROM, the
// physical layer a module offers, and the lookup of a module's
// initialisation sequence in the adapter EEPROM.

#include "vek/adapters/module3/shared/tervo_hw.h"

namespace {

constexpr uint8_t kSfpIdentifier = 0x03;
constexpr uint8_t kQsfpIdentifier = 0x0D;

// An empty slot gives TERVO_NOT_IMPLEMENTED, which the identify functions treat like any failed
// read and report as no module present.
TervoStatus ReadModule(TervoHw* hw, uint8_t offset, uint8_t* value) {
  return hw->phy.ops.read_i2c_eeprom != nullptr ? hw->phy.ops.read_i2c_eeprom(hw, offset, value)
                                                : TERVO_NOT_IMPLEMENTED;
}

void SetLanId(TervoHw* hw) {
  if (hw->mac.ops.set_lan_id != nullptr) hw->mac.ops.set_lan_id(hw);
}

bool DeviceCapsAllowAnyModule(TervoHw* hw) {
  // Starts at 0, so a capability read that stores nothing answers false and the vendor checks in
  // the callers still decide.
  uint16_t caps = 0;
  (void)tervo_get_device_caps(hw, &caps);
  return (caps & 0x1) != 0;
}

const char* const kUntestedWarning =
    "WARNING: Kelvo (R) Network Connections are quality tested using Kelvo (R) Ethernet Optics. "
    "Using untested modules is not supported and may cause unstable operation or damage to the "
    "module or the adapter. Kelvo Corporation is not responsible for any harm caused by using "
    "untested modules.\n";

}  // namespace

TervoStatus tervo_identify_module_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_identify_module_generic");
  switch (tervo_media_type_now(hw)) {
    case TERVO_MEDIA_FIBER:
      return tervo_identify_sfp_module_generic(hw);
    case TERVO_MEDIA_FIBER_QSFP:
      return tervo_identify_qsfp_module_generic(hw);
    default:
      hw->phy.sfp_type = TERVO_SFP_NOT_PRESENT;
      return TERVO_ERR_SFP_NOT_PRESENT;
  }
}

// Derives sfp_type from the compliance bytes and the port, then phy.type from the vendor bytes,
// and last decides whether the module is accepted. Both fields are stored before that decision, so
// a module refused at the end keeps its sfp_type while phy.type becomes TERVO_PHY_SFP_UNSUPPORTED.
TervoStatus tervo_identify_sfp_module_generic(TervoHw* hw) {
  static const char* const kName = "tervo_identify_sfp_module_generic";
  TERVO_ENTER(kName);
  if (tervo_media_type_now(hw) != TERVO_MEDIA_FIBER) {
    hw->phy.sfp_type = TERVO_SFP_NOT_PRESENT;
    return TERVO_ERR_SFP_NOT_PRESENT;
  }
  // Has to come before the decoding, because bus.lan_id selects the CORE0 or CORE1 form of the
  // type.
  SetLanId(hw);
  // Declared ahead of the first goto, since C++ forbids a jump into the scope of an initialised
  // variable. The decoding sits in its own block for the same reason.
  uint8_t identifier = 0, codes1g = 0, codes10g = 0, cableTech = 0;
  if (ReadModule(hw, 0, &identifier) != TERVO_SUCCESS) goto failed;
  // The EEPROM answered but describes another kind of module, so this is "not supported" rather
  // than "not present", and sfp_type keeps its earlier value.
  if (identifier != kSfpIdentifier) {
    hw->phy.type = TERVO_PHY_SFP_UNSUPPORTED;
    return TERVO_ERR_SFP_NOT_SUPPORTED;
  }
  if (ReadModule(hw, 6, &codes1g) != TERVO_SUCCESS) goto failed;
  if (ReadModule(hw, 3, &codes10g) != TERVO_SUCCESS) goto failed;
  if (ReadModule(hw, 8, &cableTech) != TERVO_SUCCESS) goto failed;
  {
    bool passive = (cableTech & 0x4) != 0;
    bool active = (cableTech & 0x8) != 0;
    bool sr = (codes10g & 0x10) != 0, lr = (codes10g & 0x20) != 0, lrm = (codes10g & 0x80) != 0;
    bool sx = (codes1g & 0x1) != 0, lx = (codes1g & 0x2) != 0, baseT = (codes1g & 0x8) != 0;
    // Added to a CORE0 constant below, which needs the matching CORE1 constant to be exactly one
    // higher. A lan_id other than 0 counts as core 1.
    uint32_t core = hw->bus.lan_id == 0 ? 0 : 1;
    uint32_t stored = hw->phy.sfp_type;
    // This generation uses types without a core number and keeps SR and LR apart, where the others
    // share one SRLR type.
    if (hw->mac.type == TERVO_MAC_TA01) {
      if (passive)
        hw->phy.sfp_type = TERVO_SFP_DA_CU;
      else if (sr)
        hw->phy.sfp_type = TERVO_SFP_SR;
      else if (lr)
        hw->phy.sfp_type = TERVO_SFP_LR;
      else
        hw->phy.sfp_type = TERVO_SFP_UNKNOWN;
    } else if (passive) {
      // Cable bits win over the optical codes: cable byte 0x04 on lan_id 1 gives
      // TERVO_SFP_DA_CU_CORE0 + 1 whatever byte 3 holds.
      hw->phy.sfp_type = TERVO_SFP_DA_CU_CORE0 + core;
    } else if (active) {
      uint8_t cableSpec = 0;
      if (ReadModule(hw, 60, &cableSpec) != TERVO_SUCCESS) goto failed;
      // An active cable without bit 2 in byte 60 becomes UNKNOWN but still returns success below;
      // tervo_get_sfp_init_sequence_offsets is where that type is refused.
      hw->phy.sfp_type = (cableSpec & 0x4) ? TERVO_SFP_DA_ACT_CORE0 + core : TERVO_SFP_UNKNOWN;
    } else if (sr || lr) {
      hw->phy.sfp_type = TERVO_SFP_SRLR_CORE0 + core;
    } else if (lrm) {
      hw->phy.sfp_type = TERVO_SFP_LRM_CORE0 + core;
    } else if (baseT) {
      // The 1G codes count only when no 10G code matched, so a dual-speed module is typed by its
      // 10G side.
      hw->phy.sfp_type = TERVO_SFP_1G_CU_CORE0 + core;
    } else if (sx) {
      hw->phy.sfp_type = TERVO_SFP_1G_SX_CORE0 + core;
    } else if (lx) {
      hw->phy.sfp_type = TERVO_SFP_1G_LX_CORE0 + core;
    } else {
      hw->phy.sfp_type = TERVO_SFP_UNKNOWN;
    }
    // Raised on a change and never lowered here, so identifying the same module again leaves a
    // pending set-up pending.
    if (hw->phy.sfp_type != stored) hw->phy.sfp_setup_needed = 1;
    // Both speeds must belong to the same reach: byte 3 = 0x10 with byte 6 = 0x01 (SR and SX)
    // gives 1, while 0x10 with 0x02 (SR and LX) gives 0.
    hw->phy.multispeed_fiber = ((sx && sr) || (lx && lr)) ? 1 : 0;
    // TERVO_PHY_NL must survive, because tervo_read_i2c_phy_ta01 refuses to read for any other
    // type and the next identification would fail.
    if (hw->phy.type != TERVO_PHY_NL) {
      hw->phy.id = identifier;
      uint8_t oui[3];
      for (int i = 0; i < 3; ++i)
        if (ReadModule(hw, static_cast<uint8_t>(37 + i), &oui[i]) != TERVO_SUCCESS) goto failed;
      // The first byte is the most significant: 0x00, 0x90, 0x65 from offsets 37 to 39 make
      // 0x009065.
      uint32_t vendor = static_cast<uint32_t>(oui[0]) << 16 | oui[1] << 8 | oui[2];
      switch (vendor) {
        case TERVO_OWN_OUI:
          hw->phy.type = TERVO_PHY_SFP_OWN;
          break;
        case 0x00176A:
          hw->phy.type = TERVO_PHY_SFP_OUI_176A;
          break;
        case 0x004076:
          if (passive) hw->phy.type = TERVO_PHY_SFP_PASSIVE_TYPE_A;
          break;
        case 0x009065:
          hw->phy.type = active ? TERVO_PHY_SFP_9065_ACTIVE : TERVO_PHY_SFP_9065;
          break;
        default:
          hw->phy.type = passive  ? TERVO_PHY_SFP_PASSIVE
                         : active ? TERVO_PHY_SFP_ACTIVE
                                  : TERVO_PHY_SFP_OTHER;
          break;
      }
    }
    // Cables and the ta01 generation are accepted whoever made the module; the checks from here on
    // concern optics and 1G copper on other generations.
    if (passive || active || hw->mac.type == TERVO_MAC_TA01) return TERVO_SUCCESS;
    if (DeviceCapsAllowAnyModule(hw)) return TERVO_SUCCESS;
    // A test by numeric range, so a new type placed between these two constants would also skip
    // the vendor check.
    if (hw->phy.sfp_type >= TERVO_SFP_1G_CU_CORE0 && hw->phy.sfp_type <= TERVO_SFP_LRM_CORE1)
      return TERVO_SUCCESS;
    if (hw->phy.type == TERVO_PHY_SFP_OWN) return TERVO_SUCCESS;
    if (hw->allow_unsupported_sfp) {
      TERVO_DEBUG(kName, "%s", kUntestedWarning);
      return TERVO_SUCCESS;
    }
    TERVO_DEBUG(kName, "SFP+ module not supported\n");
    hw->phy.type = TERVO_PHY_SFP_UNSUPPORTED;
    return TERVO_ERR_SFP_NOT_SUPPORTED;
  }
failed:
  // A read can fail after sfp_type was already set, so it is put back to "not present" here. The
  // nl PHY keeps its type and id, which do not come from the module.
  hw->phy.sfp_type = TERVO_SFP_NOT_PRESENT;
  if (hw->phy.type != TERVO_PHY_NL) {
    hw->phy.id = 0;
    hw->phy.type = TERVO_PHY_UNKNOWN;
  }
  return TERVO_ERR_SFP_NOT_PRESENT;
}

// Follows the same steps as the SFP+ form, but one compliance byte at offset 131 covers both
// cables and optics, and the vendor is read for optics alone.
TervoStatus tervo_identify_qsfp_module_generic(TervoHw* hw) {
  static const char* const kName = "tervo_identify_qsfp_module_generic";
  TERVO_ENTER(kName);
  if (tervo_media_type_now(hw) != TERVO_MEDIA_FIBER_QSFP) {
    hw->phy.sfp_type = TERVO_SFP_NOT_PRESENT;
    return TERVO_ERR_SFP_NOT_PRESENT;
  }
  SetLanId(hw);
  uint8_t identifier = 0, compliance = 0, options = 0;
  if (ReadModule(hw, 0, &identifier) != TERVO_SUCCESS) goto failed;
  if (identifier != kQsfpIdentifier) {
    hw->phy.type = TERVO_PHY_SFP_UNSUPPORTED;
    return TERVO_ERR_SFP_NOT_SUPPORTED;
  }
  hw->phy.id = identifier;
  if (ReadModule(hw, 131, &compliance) != TERVO_SUCCESS) goto failed;
  if (ReadModule(hw, 134, &options) != TERVO_SUCCESS) goto failed;
  {
    uint32_t core = hw->bus.lan_id == 0 ? 0 : 1;
    uint32_t stored = hw->phy.sfp_type;
    bool activeCable = (compliance & 0x1) != 0;
    bool passive = (compliance & 0x8) != 0;
    bool sr4 = (compliance & 0x10) != 0, lr4 = (compliance & 0x20) != 0;
    if (passive) {
      hw->phy.type = TERVO_PHY_QSFP_PASSIVE;
      hw->phy.sfp_type = TERVO_SFP_DA_CU_CORE0 + core;
    } else if (sr4 || lr4) {
      // phy.type is left open for optics until the vendor bytes are read below.
      hw->phy.sfp_type = TERVO_SFP_SRLR_CORE0 + core;
    } else {
      if (!activeCable) {
        // A cable that does not set the active bit is still accepted when three bytes agree:
        // connector 0x23, a length other than 0 and a technology below 16. With 0x23 and length 3,
        // technology 0x0F passes and 0x10 is refused.
        uint8_t connector = 0, length = 0, technology = 0;
        if (ReadModule(hw, 130, &connector) != TERVO_SUCCESS) goto failed;
        if (ReadModule(hw, 146, &length) != TERVO_SUCCESS) goto failed;
        if (ReadModule(hw, 147, &technology) != TERVO_SUCCESS) goto failed;
        activeCable = connector == 0x23 && length != 0 && technology < 16;
        if (!activeCable) {
          hw->phy.type = TERVO_PHY_SFP_UNSUPPORTED;
          return TERVO_ERR_SFP_NOT_SUPPORTED;
        }
      }
      hw->phy.type = TERVO_PHY_QSFP_ACTIVE;
      hw->phy.sfp_type = TERVO_SFP_DA_ACT_CORE0 + core;
    }
    if (hw->phy.sfp_type != stored) hw->phy.sfp_setup_needed = 1;
    // Options bit 0 pairs with SR4 and bit 1 with LR4: options 0x02 with compliance 0x10 gives 0.
    hw->phy.multispeed_fiber = (((options & 0x1) && sr4) || ((options & 0x2) && lr4)) ? 1 : 0;
    if (!(sr4 || lr4) || passive) return TERVO_SUCCESS;
    uint8_t oui[3];
    for (int i = 0; i < 3; ++i)
      if (ReadModule(hw, static_cast<uint8_t>(165 + i), &oui[i]) != TERVO_SUCCESS) goto failed;
    uint32_t vendor = static_cast<uint32_t>(oui[0]) << 16 | oui[1] << 8 | oui[2];
    if (vendor == TERVO_OWN_OUI) {
      hw->phy.type = TERVO_PHY_QSFP_OWN;
      return TERVO_SUCCESS;
    }
    // Set before the policy checks so that an accepted module of another vendor keeps this type; a
    // refusal overwrites it.
    hw->phy.type = TERVO_PHY_QSFP_OTHER;
    if (DeviceCapsAllowAnyModule(hw)) return TERVO_SUCCESS;
    if (hw->allow_unsupported_sfp) {
      TERVO_DEBUG(kName, "%s", kUntestedWarning);
      return TERVO_SUCCESS;
    }
    TERVO_DEBUG(kName, "QSFP module not supported\n");
    hw->phy.type = TERVO_PHY_SFP_UNSUPPORTED;
    return TERVO_ERR_SFP_NOT_SUPPORTED;
  }
failed:
  hw->phy.sfp_type = TERVO_SFP_NOT_PRESENT;
  hw->phy.id = 0;
  hw->phy.type = TERVO_PHY_UNKNOWN;
  return TERVO_ERR_SFP_NOT_PRESENT;
}

uint64_t tervo_get_supported_phy_sfp_layer_generic(TervoHw* hw) {
  TERVO_ENTER("tervo_get_supported_phy_sfp_layer_generic");
  // Identifies again so that a swapped module is noticed. The status can be dropped because the
  // outcome is read from the fields: an absent module ends at the next test, and a refused one
  // reaches the default case and gives 0.
  if (hw->phy.ops.identify_module != nullptr) (void)hw->phy.ops.identify_module(hw);
  if (hw->phy.sfp_type == TERVO_SFP_NOT_PRESENT) return 0;
  uint8_t byte = 0;
  switch (hw->phy.type) {
    case TERVO_PHY_SFP_PASSIVE_TYPE_A:
    case TERVO_PHY_SFP_PASSIVE:
    case TERVO_PHY_QSFP_PASSIVE:
      return 0x8;
    case TERVO_PHY_SFP_ACTIVE:
    case TERVO_PHY_SFP_9065_ACTIVE:
    case TERVO_PHY_QSFP_ACTIVE:
      return 0x2000;
    case TERVO_PHY_QSFP_OWN:
    case TERVO_PHY_QSFP_OTHER:
      (void)ReadModule(hw, 131, &byte);
      // SR is tested first, so a compliance byte of 0x30 reports 0x40 only.
      if (byte & 0x10) return 0x40;
      if (byte & 0x20) return 0x10;
      return 0;
    case TERVO_PHY_SFP_OUI_176A:
    case TERVO_PHY_SFP_9065:
    case TERVO_PHY_SFP_OTHER:
    case TERVO_PHY_SFP_OWN: {
      uint8_t codes1g = 0, codes10g = 0;
      (void)ReadModule(hw, 6, &codes1g);
      (void)ReadModule(hw, 3, &codes10g);
      // One layer is returned, the 10G one if there is one: byte 3 = 0x10 with byte 6 = 0x01 gives
      // 0x40, not 0x4040.
      if (codes10g & 0x10) return 0x40;
      if (codes10g & 0x20) return 0x10;
      if (codes1g & 0x8) return 0x2;
      if (codes1g & 0x1) return 0x4000;
      return 0;
    }
    default:
      return 0;
  }
}

// Needs an earlier identification, since it works from the stored sfp_type. On success listOffset
// points at the matching id word and dataOffset holds the address of the sequence; after an error
// neither output is meaningful.
TervoStatus tervo_get_sfp_init_sequence_offsets(TervoHw* hw, uint16_t* listOffset,
                                                uint16_t* dataOffset) {
  static const char* const kName = "tervo_get_sfp_init_sequence_offsets";
  TERVO_ENTER(kName);
  uint32_t sfp = hw->phy.sfp_type;
  if (sfp == TERVO_SFP_UNKNOWN) return TERVO_ERR_SFP_NOT_SUPPORTED;
  if (sfp == TERVO_SFP_NOT_PRESENT) return TERVO_ERR_SFP_NOT_PRESENT;
  if (tervo_device_has(hw->device_id, TERVO_QUIRK_NO_DA_COPPER) && sfp == TERVO_SFP_DA_CU)
    return TERVO_ERR_SFP_NOT_SUPPORTED;
  // The types listed below have no entries of their own and are looked up as SRLR of the same
  // core.
  uint16_t id = static_cast<uint16_t>(sfp);
  switch (sfp) {
    case TERVO_SFP_DA_ACT_CORE0:
    case TERVO_SFP_1G_CU_CORE0:
    case TERVO_SFP_1G_SX_CORE0:
    case TERVO_SFP_1G_LX_CORE0:
    case TERVO_SFP_LRM_CORE0:
      id = TERVO_SFP_SRLR_CORE0;
      break;
    case TERVO_SFP_DA_ACT_CORE1:
    case TERVO_SFP_1G_CU_CORE1:
    case TERVO_SFP_1G_SX_CORE1:
    case TERVO_SFP_1G_LX_CORE1:
    case TERVO_SFP_LRM_CORE1:
      id = TERVO_SFP_SRLR_CORE1;
      break;
    default:
      break;
  }
  uint16_t pointer = 0;
  if (tervo_read_eeprom(hw, 43, listOffset) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", 43);
    return TERVO_ERR_SFP_NO_INIT_SEQ_PRESENT;
  }
  // Word 43 holds the address of the list; 0 and 0xFFFF both mean there is none.
  if (*listOffset == 0 || *listOffset == 0xFFFF) return TERVO_ERR_SFP_NO_INIT_SEQ_PRESENT;
  // Steps over the word ahead of the first entry. With 0x0200 in word 43 the first id is at
  // 0x0201, its data address at 0x0202 and the next id at 0x0203.
  ++*listOffset;
  uint16_t moduleId = 0;
  if (tervo_read_eeprom(hw, *listOffset, &moduleId) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", *listOffset);
    return TERVO_ERR_PHY;
  }
  // Entries are pairs of id and data address, and an id of 0xFFFF ends the list.
  while (moduleId != 0xFFFF) {
    if (moduleId == id) {
      pointer = static_cast<uint16_t>(*listOffset + 1);
      if (tervo_read_eeprom(hw, pointer, dataOffset) != TERVO_SUCCESS) {
        TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", pointer);
        return TERVO_ERR_PHY;
      }
      // The id is listed but has no sequence behind it, which counts as an unsupported module.
      if (*dataOffset == 0 || *dataOffset == 0xFFFF) {
        TERVO_DEBUG(kName, "SFP+ module not supported\n");
        return TERVO_ERR_SFP_NOT_SUPPORTED;
      }
      return TERVO_SUCCESS;
    }
    *listOffset = static_cast<uint16_t>(*listOffset + 2);
    if (tervo_read_eeprom(hw, *listOffset, &moduleId) != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "eeprom read at offset %d failed\n", *listOffset);
      return TERVO_ERR_PHY;
    }
  }
  TERVO_DEBUG(kName, "No matching SFP+ module found\n");
  return TERVO_ERR_SFP_NOT_SUPPORTED;
}
