// The ga20 and ga21 generations (hardware-code MAC types 32 and 33) and
// ga22 (type 34): the ga15 family's tables with an NVM of their own. An
// external flash is seen through the on-chip shadow RAM and committed to
// the flash on request; without one, the few words the one-time-programmable
// iNVM holds are looked up and the rest answered with defaults. ga22 has
// its own copy of each operation; the copies differ only where a Variant
// says so, and share the bodies below.

#include "vek/adapters/module0/shared/gelda_hw.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

// Diagnostics of the shared bodies carry the name of the operation that
// ran them.
#define GELDA_DEBUG_AS(fn, format, ...) \
  VekMaskedDebugPrint(GELDA_DEBUG_HW, "%s: " format, fn __VA_OPT__(, ) __VA_ARGS__)

namespace {

constexpr uint32_t kInvmDwords = 64;
constexpr uint32_t kPciPowerWord = 0x44;

constexpr uint16_t kChunkWords = 512;
constexpr int kSyncAttempts = 200;

constexpr uint32_t kInvmEnd = 0;
constexpr uint32_t kInvmWordRecord = 1;
constexpr uint32_t kInvmCsrRecord = 2;  // two dwords
constexpr uint32_t kInvmRsaRecord = 4;  // nine dwords

// What sets ga22's copies apart.
struct Variant {
  bool ga22;
  GeldaStatus (*acquire)(GeldaHw*);
  void (*release)(GeldaHw*);
  GeldaStatus (*update_flash)(GeldaHw*);
  GeldaStatus (*pool_done)(GeldaHw*);
  GeldaStatus (*read_invm_word)(GeldaHw*, uint8_t, uint16_t*);
  GeldaStatus (*write_srwr)(GeldaHw*, uint16_t, uint16_t, uint16_t*);
};

const Variant& Ga20();
const Variant& Ga22();

bool FlashPresent(GeldaHw* hw) {
  return (gelda_rd32(hw, kGeldaEecd) & kGeldaEecdFlashPresentGa20) != 0;
}

GeldaStatus InitNvmParams(GeldaHw* hw, const Variant& v,
                          GeldaStatus (*read)(GeldaHw*, uint16_t, uint16_t, uint16_t*),
                          GeldaStatus (*write)(GeldaHw*, uint16_t, uint16_t, uint16_t*),
                          GeldaStatus (*validate)(GeldaHw*), GeldaStatus (*update)(GeldaHw*),
                          GeldaStatus (*read_invm)(GeldaHw*, uint16_t, uint16_t, uint16_t*),
                          GeldaStatus (*led)(GeldaHw*, uint16_t*)) {
  int result = gelda_init_nvm_params_ga15(hw);
  GeldaNvmOps& nvm = hw->nvm_ops;
  nvm.acquire = v.acquire;
  nvm.release = v.release;
  nvm.valid_led_default = led;
  if (FlashPresent(hw)) {
    hw->nvm_type = GELDA_NVM_FLASH_HW;
    nvm.read = read;
    nvm.write = write;
    nvm.validate = validate;
    nvm.update = update;
  } else {
    hw->nvm_type = GELDA_NVM_INVM;
    nvm.read = read_invm;
    nvm.write = gelda_null_write_nvm;
    nvm.validate = gelda_null_ops_generic;
    nvm.update = gelda_null_ops_generic;
  }
  return result;
}

// Chunks of at most 512 words, the NVM taken for each, so the firmware
// can run in between.
GeldaStatus Chunked(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data,
                    GeldaStatus (*transfer)(GeldaHw*, uint16_t, uint16_t, uint16_t*)) {
  for (uint32_t done = 0; done < count;) {
    uint16_t chunk = static_cast<uint16_t>(count - done > kChunkWords ? kChunkWords : count - done);
    if (hw->nvm_ops.acquire(hw) != GELDA_SUCCESS) return GELDA_ERR_SEMAPHORE;
    int result = transfer(hw, static_cast<uint16_t>(offset + done), chunk, data + done);
    hw->nvm_ops.release(hw);
    if (result != GELDA_SUCCESS) return result;
    done += chunk;
  }
  return GELDA_SUCCESS;
}

// A word whose done bit never comes may be lost: the write goes on with
// the next word and answers -1 at the end.
GeldaStatus WriteSrwr(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data,
                      const char* fn) {
  if (offset >= hw->nvm_word_size || count > hw->nvm_word_size - offset || count == 0) {
    GELDA_DEBUG_AS(fn, "nvm parameter(s) out of bounds\n");
    return GELDA_ERR_NVM;
  }
  int result = GELDA_SUCCESS;
  for (uint32_t i = 0; i < count; ++i) {
    gelda_wr32(hw, kGeldaSrwr,
               (offset + i) << 2 | kGeldaSrwrStart | static_cast<uint32_t>(data[i]) << 16);
    bool done = false;
    bool gone = false;
    for (int poll = 0; poll < 100000; ++poll) {
      uint32_t srwr = gelda_rd32(hw, kGeldaSrwr);
      if (gelda_bits_set(srwr, kGeldaSrwrDone)) {
        done = true;
        break;
      }
      gone = gelda_all_ones(srwr);
      if (gone) break;
      VekDelayMicroseconds(5);
    }
    if (!done) {
      GELDA_DEBUG_AS(fn, "Shadow RAM word 0x%x not written\n", offset + i);
      // A device that is gone takes none of the words that follow.
      if (gone) return GELDA_ERR_NVM;
      result = GELDA_ERR_NVM;
    }
  }
  return result;
}

GeldaStatus UpdateChecksum(GeldaHw* hw, const Variant& v, const char* fn) {
  uint16_t word = 0;
  int result = gelda_read_nvm_eerd(hw, 0, 1, &word);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG_AS(fn, "EEPROM read failed\n");
    return result;
  }
  if (hw->nvm_ops.acquire(hw) != GELDA_SUCCESS) return GELDA_ERR_SEMAPHORE;
  uint16_t sum = 0;
  for (uint16_t i = 0; i < 0x3F; ++i) {
    result = gelda_read_nvm_eerd(hw, i, 1, &word);
    if (result != GELDA_SUCCESS) {
      hw->nvm_ops.release(hw);
      if (v.ga22) {
        GELDA_DEBUG_AS(fn, "NVM Read Error while updating\n");
        GELDA_DEBUG_AS(fn, "checksum.\n");
      } else {
        GELDA_DEBUG_AS(fn, "NVM Read Error while updating checksum.\n");
      }
      return result;
    }
    sum = static_cast<uint16_t>(sum + word);
  }
  uint16_t checksum = static_cast<uint16_t>(kGeldaNvmChecksumSum - sum);
  result = v.write_srwr(hw, 0x3F, 1, &checksum);
  hw->nvm_ops.release(hw);
  if (result != GELDA_SUCCESS) {
    GELDA_DEBUG_AS(fn, "NVM Write Error while updating checksum.\n");
    return result;
  }
  return v.update_flash(hw);
}

GeldaStatus UpdateFlash(GeldaHw* hw, const Variant& v, const char* fn) {
  if (v.pool_done(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG_AS(fn, "Flash update time out\n");
    return GELDA_ERR_NVM;
  }
  gelda_wr32(hw, kGeldaEecd, gelda_rd32(hw, kGeldaEecd) | kGeldaEecdFlashUpdateGa20);
  if (v.pool_done(hw) != GELDA_SUCCESS) {
    GELDA_DEBUG_AS(fn, "Flash update time out\n");
    return GELDA_ERR_NVM;
  }
  GELDA_DEBUG_AS(fn, "Flash update complete\n");
  return GELDA_SUCCESS;
}

GeldaStatus PoolFlashUpdateDone(GeldaHw* hw) {
  for (int i = 0; i < 20000; ++i) {
    uint32_t eecd = gelda_rd32(hw, kGeldaEecd);
    if (gelda_bits_set(eecd, kGeldaEecdFlashUpdateDoneGa20)) return GELDA_SUCCESS;
    if (gelda_all_ones(eecd)) break;
    VekDelayMicroseconds(5);
  }
  return GELDA_ERR_NVM;
}

GeldaStatus ValidateChecksum(GeldaHw* hw) {
  if (hw->nvm_ops.acquire(hw) != GELDA_SUCCESS) return GELDA_ERR_SEMAPHORE;
  auto* read = hw->nvm_ops.read;
  hw->nvm_ops.read = gelda_read_nvm_eerd;
  int result = gelda_validate_nvm_checksum_generic(hw);
  hw->nvm_ops.read = read;
  hw->nvm_ops.release(hw);
  return result;
}

GeldaStatus ReadInvmWord(GeldaHw* hw, uint8_t address, uint16_t* data, const char* fn) {
  for (uint32_t n = 0; n < kInvmDwords;) {
    uint32_t dword = gelda_rd32_array(hw, kGeldaInvmData, n);
    uint32_t type = dword & 0x7;
    if (type == kInvmEnd) break;
    if (type == kInvmWordRecord && ((dword >> 9) & 0x7F) == address) {
      *data = static_cast<uint16_t>(dword >> 16);
      GELDA_DEBUG_AS(fn, "Read INVM Word 0x%02x = %x", address, *data);
      return GELDA_SUCCESS;
    }
    n += type == kInvmCsrRecord ? 2 : type == kInvmRsaRecord ? 9 : 1;
  }
  GELDA_DEBUG_AS(fn, "Requested word 0x%02x not found in OTP\n", address);
  return GELDA_ERR_INVM_VALUE_NOT_FOUND;
}

// Each word of the run is answered: the MAC address words and the LED word
// from the iNVM, the PCI ids, a few words with their defaults, 0xFFFF for
// the rest.
GeldaStatus ReadInvm(GeldaHw* hw, const Variant& v, uint16_t offset, uint16_t count, uint16_t* data,
                     const char* fn) {
  int macResult = GELDA_SUCCESS;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = offset + i;
    uint16_t* out = &data[i];
    uint16_t fallback = 0xFFFF;
    switch (word) {
      case 0x00:
      case 0x01:
      case 0x02:
        macResult |= v.read_invm_word(hw, static_cast<uint8_t>(word), out);
        continue;
      case 0x0B:
        *out = hw->subsystem_device_id;
        continue;
      case 0x0C:
        *out = hw->subsystem_vendor_id;
        continue;
      case 0x0D:
        *out = hw->device_id;
        continue;
      case 0x0E:
        *out = hw->vendor_id;
        continue;
      case 0x04:
        fallback = 0xFFFF;
        break;
      case 0x0F:
        fallback = 0x7243;
        break;
      case 0x13:
        fallback = 0x00C1;
        break;
      case 0x1C:
        fallback = 0x0184;
        break;
      case 0x1F:
        fallback = 0x200C;
        break;
      default:
        GELDA_DEBUG_AS(fn, "NVM word 0x%02x is not mapped.\n", word);
        *out = 0xFFFF;
        continue;
    }
    if (v.read_invm_word(hw, static_cast<uint8_t>(word), out) != GELDA_SUCCESS) *out = fallback;
  }
  if (macResult != GELDA_SUCCESS) GELDA_DEBUG_AS(fn, "MAC Addr not found in iNVM\n");
  return macResult;
}

GeldaStatus ReadInvmVersion(GeldaHw* hw, GeldaFwVersion* version) {
  uint32_t b[kInvmDwords];
  for (uint32_t n = 0; n < kInvmDwords; ++n) b[n] = gelda_rd32_array(hw, kGeldaInvmData, n);
  int result = GELDA_ERR_INVM_VALUE_NOT_FOUND;
  for (uint32_t i = 1; i <= 61; ++i) {
    uint32_t v = b[62 - i], s = b[63 - i];
    uint32_t low = (v >> 3) & 0x3FF, high = (v >> 13) & 0x3FF;
    uint32_t field = 0;
    bool found = false;
    if (i == 1 && low == 0) {
      field = 0;
      found = true;
    } else if (i == 1 && high == 0) {
      field = low;
      found = true;
    } else if ((v & 0x1FFB) == 0 || (i != 1 && (v & 0x3) != 0)) {
      field = (s >> 13) & 0x3FF;
      found = true;
    } else if ((v & 0x7FE003) == 0) {
      field = low;
      found = true;
    }
    if (found) {
      version->invm_minor = static_cast<uint8_t>(field & 0xF);
      version->invm_major = static_cast<uint8_t>(field >> 4);
      result = GELDA_SUCCESS;
      break;
    }
  }
  for (uint32_t i = 1; i <= 61; ++i) {
    uint32_t v = b[62 - i], s = b[63 - i];
    if (i == 1 && ((v >> 23) & 0x3F) == 0) {
      version->invm_image_type = 0;
      return GELDA_SUCCESS;
    }
    if ((v & 0x1F800003) == 0 || (i != 1 && (v & 0x3) != 0)) {
      version->invm_image_type = static_cast<uint8_t>((s >> 23) & 0x3F);
      return GELDA_SUCCESS;
    }
  }
  return result;
}

bool SmbiClears(GeldaHw* hw, uint32_t attempts) {
  for (uint32_t i = 0; i < attempts; ++i) {
    uint32_t swsm = gelda_rd32(hw, kGeldaSwsm);
    if ((swsm & kGeldaSwsmSmbi) == 0) return true;
    if (gelda_all_ones(swsm)) return false;
    VekDelayMicroseconds(50);
  }
  return false;
}

void SmbiMessage(const Variant& v, const char* fn) {
  if (v.ga22) {
    GELDA_DEBUG_AS(fn, "Driver can't access device -\n");
    GELDA_DEBUG_AS(fn, "SMBI bit is set.\n");
  } else {
    GELDA_DEBUG_AS(fn, "Driver can't access device - SMBI bit is set.\n");
  }
}

// A stuck SMBI is taken back by force once per set-up.
GeldaStatus GetHwSemaphore(GeldaHw* hw, const Variant& v, const char* fn) {
  uint32_t attempts = static_cast<uint32_t>(hw->nvm_word_size) + 1;
  if (!SmbiClears(hw, attempts)) {
    Ga15Spec& conf = hw->dev_spec.ga15;
    if (!conf.clear_semaphore_once) {
      SmbiMessage(v, fn);
      return GELDA_ERR_NVM;
    }
    conf.clear_semaphore_once = false;
    gelda_put_hw_semaphore_generic(hw);
    if (!SmbiClears(hw, attempts)) {
      SmbiMessage(v, fn);
      return GELDA_ERR_NVM;
    }
  }
  for (uint32_t i = 0; i < attempts; ++i) {
    gelda_wr32(hw, kGeldaSwsm, gelda_rd32(hw, kGeldaSwsm) | kGeldaSwsmSwesmbi);
    uint32_t swsm = gelda_rd32(hw, kGeldaSwsm);
    if (gelda_bits_set(swsm, kGeldaSwsmSwesmbi)) return GELDA_SUCCESS;
    if (gelda_all_ones(swsm)) break;
    // A bit written that reads back 0 at the first attempt may be a removed
    // device's: configuration space is asked once.
    if (i == 0 && swsm == 0 && _VekConfirmAdapterGone(hw->adapter)) break;
    VekDelayMicroseconds(50);
  }
  gelda_put_hw_semaphore_generic(hw);
  GELDA_DEBUG_AS(fn, "Driver can't access the NVM\n");
  return GELDA_ERR_NVM;
}

GeldaStatus ValidLedDefault(GeldaHw* hw, uint16_t* data) {
  if (hw->nvm_ops.read(hw, 4, 1, data) != GELDA_SUCCESS || *data == 0x0000 || *data == 0xFFFF) {
    *data = hw->media_type == GELDA_MEDIA_SERDES ? 0x0118 : 0x0819;
  }
  return GELDA_SUCCESS;
}

GeldaStatus GetCfgDone(GeldaHw* hw, const char* fn) {
  for (int i = 0; i < 100; ++i) {
    uint32_t done = gelda_rd32(hw, kGeldaConfigDone);
    if (gelda_bits_set(done, 1u << 18)) return GELDA_SUCCESS;
    if (gelda_all_ones(done)) break;
    VekDelayMilliseconds(1);
  }
  GELDA_DEBUG_AS(fn, "MNG configuration cycle has not completed.\n");
  return GELDA_SUCCESS;
}

// A PHY whose PLL came up unconfigured reads 0xFF in the low byte of page
// 0xFC register 14: the PHY is reset with the PLL word from the iNVM.
GeldaStatus PllWorkaround(GeldaHw* hw, const Variant& v) {
  // Without the PHY the PLL cannot be looked at, and there is nothing to
  // give back.
  if (hw->phy_ops.acquire != nullptr) {
    int acquired = hw->phy_ops.acquire(hw);
    if (acquired != GELDA_SUCCESS) return acquired;
  }
  uint32_t saved5800 = gelda_rd32(hw, kGeldaRegister5800);
  uint32_t mdicnfg = gelda_rd32(hw, kGeldaMdicnfg);
  gelda_wr32(hw, kGeldaMdicnfg, mdicnfg & ~(1u << 31));
  uint16_t pll = 0;
  if (v.read_invm_word(hw, 0x0A, &pll) != GELDA_SUCCESS) pll = 0x202F;
  int result = GELDA_ERR_PHY;
  for (int pass = 0; pass < 5; ++pass) {
    uint16_t value = 0;
    (void)gelda_write_phy_reg_mdic(hw, 22, 0xFC);
    VekDelayMicroseconds(20);
    (void)gelda_read_phy_reg_mdic(hw, 14, &value);
    VekDelayMicroseconds(20);
    (void)gelda_write_phy_reg_mdic(hw, 22, 0);
    if ((value & 0xFF) != 0xFF) {
      result = GELDA_SUCCESS;
      break;
    }
    gelda_wr32(hw, kGeldaCtrl, gelda_rd32(hw, kGeldaCtrl) | 1u << 31);
    gelda_wr32(hw, kGeldaCtrlExt, gelda_rd32(hw, kGeldaCtrlExt) | 1u << 18 | 1u << 20);
    gelda_wr32(hw, kGeldaRegister5800, 0);
    gelda_wr32(hw, kGeldaPllControl, static_cast<uint32_t>(pll | 0x10) << 16 | 0xA0);
    uint16_t power = 0;
    gelda_read_pci_cfg(hw, kPciPowerWord, &power);
    power = static_cast<uint16_t>(power | 0x3);
    gelda_write_pci_cfg(hw, kPciPowerWord, &power);
    VekDelayMilliseconds(1);
    power = static_cast<uint16_t>(power & ~0x3u);
    gelda_write_pci_cfg(hw, kPciPowerWord, &power);
    gelda_wr32(hw, kGeldaPllControl, static_cast<uint32_t>(pll) << 16 | 0xA0);
    gelda_wr32(hw, kGeldaRegister5800, saved5800);
  }
  gelda_wr32(hw, kGeldaMdicnfg, mdicnfg);
  if (hw->phy_ops.release != nullptr) hw->phy_ops.release(hw);
  return result;
}

GeldaStatus InitHw(GeldaHw* hw, const Variant& v, GeldaStatus (*cfg_done)(GeldaHw*),
                   uint32_t pll_above) {
  if (hw->mac_type > pll_above && !FlashPresent(hw)) {
    int result = v.ga22 ? gelda_pll_workaround_ga22(hw) : gelda_pll_workaround_ga20(hw);
    if (result != GELDA_SUCCESS) return result;
  }
  hw->phy_ops.get_cfg_done = cfg_done;
  return gelda_init_hw_ga15(hw);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* ga20 and ga21                                                            */
/* ------------------------------------------------------------------------ */

void gelda_init_function_pointers_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_init_function_pointers_ga15(hw);
  hw->nvm_ops.init_params = gelda_init_nvm_params_ga20;
}

GeldaStatus gelda_init_nvm_params_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return InitNvmParams(hw, Ga20(), gelda_read_nvm_srrd_ga20, gelda_write_nvm_srwr_ga20,
                       gelda_validate_nvm_checksum_ga20, gelda_update_nvm_checksum_ga20,
                       gelda_read_invm_ga20, gelda_valid_led_default_ga20);
}

GeldaStatus gelda_init_hw_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return InitHw(hw, Ga20(), gelda_get_cfg_done_ga20, 31);
}

bool gelda_get_flash_presence_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return FlashPresent(hw);
}

GeldaStatus gelda_read_nvm_srrd_ga20(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data) {
  GELDA_ENTRY();
  return Chunked(hw, offset, count, data, gelda_read_nvm_eerd);
}

GeldaStatus gelda_write_nvm_srwr_ga20(GeldaHw* hw, uint16_t offset, uint16_t count,
                                      uint16_t* data) {
  GELDA_ENTRY();
  return Chunked(hw, offset, count, data, gelda_write_nvm_srwr);
}

GeldaStatus gelda_write_nvm_srwr(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data) {
  GELDA_ENTRY();
  return WriteSrwr(hw, offset, count, data, __func__);
}

GeldaStatus gelda_validate_nvm_checksum_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return ValidateChecksum(hw);
}

GeldaStatus gelda_update_nvm_checksum_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return UpdateChecksum(hw, Ga20(), __func__);
}

GeldaStatus gelda_update_flash_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return UpdateFlash(hw, Ga20(), __func__);
}

GeldaStatus gelda_pool_flash_update_done_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return PoolFlashUpdateDone(hw);
}

GeldaStatus gelda_read_invm_ga20(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data) {
  GELDA_ENTRY();
  return ReadInvm(hw, Ga20(), offset, count, data, __func__);
}

GeldaStatus gelda_read_invm_word_ga20(GeldaHw* hw, uint8_t address, uint16_t* data) {
  GELDA_ENTRY();
  return ReadInvmWord(hw, address, data, __func__);
}

GeldaStatus gelda_read_invm_version(GeldaHw* hw, GeldaFwVersion* version) {
  GELDA_ENTRY();
  return ReadInvmVersion(hw, version);
}

GeldaStatus gelda_acquire_nvm_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return gelda_acquire_swfw_sync_ga20(hw, kGeldaSwFwSyncNvm);
}

void gelda_release_nvm_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_release_swfw_sync_ga20(hw, kGeldaSwFwSyncNvm);
}

GeldaStatus gelda_acquire_swfw_sync_ga20(GeldaHw* hw, uint16_t mask) {
  GELDA_ENTRY();
  return gelda_acquire_swfw_sync_common(hw, mask, kSyncAttempts, gelda_get_hw_semaphore_ga20,
                                        __func__);
}

void gelda_release_swfw_sync_ga20(GeldaHw* hw, uint16_t mask) {
  GELDA_ENTRY();
  gelda_release_swfw_sync_common(hw, mask, kSyncAttempts, gelda_get_hw_semaphore_ga20, __func__);
}

GeldaStatus gelda_get_hw_semaphore_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return GetHwSemaphore(hw, Ga20(), __func__);
}

GeldaStatus gelda_valid_led_default_ga20(GeldaHw* hw, uint16_t* data) {
  GELDA_ENTRY();
  return ValidLedDefault(hw, data);
}

GeldaStatus gelda_get_cfg_done_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return GetCfgDone(hw, __func__);
}

GeldaStatus gelda_pll_workaround_ga20(GeldaHw* hw) {
  GELDA_ENTRY();
  return PllWorkaround(hw, Ga20());
}

// Clause-45 registers through the MMD access registers 13 and 14.
GeldaStatus __gelda_access_xmdio_reg(GeldaHw* hw, uint16_t address, uint8_t device, uint16_t* data,
                                     bool read) {
  GELDA_ENTRY();
  int result = gelda_write_phy_reg(hw, 13, device);
  if (result == GELDA_SUCCESS) result = gelda_write_phy_reg(hw, 14, address);
  if (result == GELDA_SUCCESS) {
    result = gelda_write_phy_reg(hw, 13, static_cast<uint16_t>(device | 0x4000));
  }
  if (result == GELDA_SUCCESS) {
    result = read ? gelda_read_phy_reg(hw, 14, data) : gelda_write_phy_reg(hw, 14, *data);
  }
  if (result == GELDA_SUCCESS) result = gelda_write_phy_reg(hw, 13, 0);
  return result;
}

GeldaStatus gelda_read_xmdio_reg(GeldaHw* hw, uint16_t address, uint8_t device, uint16_t* data) {
  GELDA_ENTRY();
  return __gelda_access_xmdio_reg(hw, address, device, data, true);
}

GeldaStatus gelda_write_xmdio_reg(GeldaHw* hw, uint16_t address, uint8_t device, uint16_t data) {
  GELDA_ENTRY();
  return __gelda_access_xmdio_reg(hw, address, device, &data, false);
}

/* ------------------------------------------------------------------------ */
/* ga22                                                                     */
/* ------------------------------------------------------------------------ */

void gelda_init_function_pointers_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_init_function_pointers_ga15(hw);
  hw->nvm_ops.init_params = gelda_init_nvm_params_ga22;
}

GeldaStatus gelda_init_nvm_params_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return InitNvmParams(hw, Ga22(), gelda_read_nvm_srrd_ga22, gelda_write_nvm_srwr_ga22,
                       gelda_validate_nvm_checksum_ga22, gelda_update_nvm_checksum_ga22,
                       gelda_read_invm_ga22, gelda_valid_led_default_ga22);
}

GeldaStatus gelda_init_hw_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return InitHw(hw, Ga22(), gelda_get_cfg_done_ga22, 33);
}

bool gelda_get_flash_presence_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return FlashPresent(hw);
}

GeldaStatus gelda_read_nvm_srrd_ga22(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data) {
  GELDA_ENTRY();
  return Chunked(hw, offset, count, data, gelda_read_nvm_eerd);
}

GeldaStatus gelda_write_nvm_srwr_ga22(GeldaHw* hw, uint16_t offset, uint16_t count,
                                      uint16_t* data) {
  GELDA_ENTRY();
  return Chunked(hw, offset, count, data, __gelda_write_nvm_srwr);
}

GeldaStatus __gelda_write_nvm_srwr(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data) {
  GELDA_ENTRY();
  return WriteSrwr(hw, offset, count, data, __func__);
}

GeldaStatus gelda_validate_nvm_checksum_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return ValidateChecksum(hw);
}

GeldaStatus gelda_update_nvm_checksum_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return UpdateChecksum(hw, Ga22(), __func__);
}

GeldaStatus gelda_update_flash_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return UpdateFlash(hw, Ga22(), __func__);
}

GeldaStatus gelda_pool_flash_update_done_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return PoolFlashUpdateDone(hw);
}

GeldaStatus gelda_read_invm_ga22(GeldaHw* hw, uint16_t offset, uint16_t count, uint16_t* data) {
  GELDA_ENTRY();
  return ReadInvm(hw, Ga22(), offset, count, data, __func__);
}

GeldaStatus gelda_read_invm_word_ga22(GeldaHw* hw, uint8_t address, uint16_t* data) {
  GELDA_ENTRY();
  return ReadInvmWord(hw, address, data, __func__);
}

GeldaStatus gelda_read_invm_version_ga22(GeldaHw* hw, GeldaFwVersion* version) {
  GELDA_ENTRY();
  return ReadInvmVersion(hw, version);
}

GeldaStatus gelda_acquire_nvm_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return gelda_acquire_swfw_sync_ga22(hw, kGeldaSwFwSyncNvm);
}

void gelda_release_nvm_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  gelda_release_swfw_sync_ga22(hw, kGeldaSwFwSyncNvm);
}

GeldaStatus gelda_acquire_swfw_sync_ga22(GeldaHw* hw, uint16_t mask) {
  GELDA_ENTRY();
  return gelda_acquire_swfw_sync_common(hw, mask, kSyncAttempts, gelda_get_hw_semaphore_ga22,
                                        __func__);
}

void gelda_release_swfw_sync_ga22(GeldaHw* hw, uint16_t mask) {
  GELDA_ENTRY();
  gelda_release_swfw_sync_common(hw, mask, kSyncAttempts, gelda_get_hw_semaphore_ga22, __func__);
}

GeldaStatus gelda_get_hw_semaphore_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return GetHwSemaphore(hw, Ga22(), __func__);
}

GeldaStatus gelda_valid_led_default_ga22(GeldaHw* hw, uint16_t* data) {
  GELDA_ENTRY();
  return ValidLedDefault(hw, data);
}

GeldaStatus gelda_get_cfg_done_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return GetCfgDone(hw, __func__);
}

GeldaStatus gelda_pll_workaround_ga22(GeldaHw* hw) {
  GELDA_ENTRY();
  return PllWorkaround(hw, Ga22());
}

namespace {

const Variant& Ga20() {
  static const Variant kGa20 = {false,
                                gelda_acquire_nvm_ga20,
                                gelda_release_nvm_ga20,
                                gelda_update_flash_ga20,
                                gelda_pool_flash_update_done_ga20,
                                gelda_read_invm_word_ga20,
                                gelda_write_nvm_srwr};
  return kGa20;
}

const Variant& Ga22() {
  static const Variant kGa22 = {true,
                                gelda_acquire_nvm_ga22,
                                gelda_release_nvm_ga22,
                                gelda_update_flash_ga22,
                                gelda_pool_flash_update_done_ga22,
                                gelda_read_invm_word_ga22,
                                __gelda_write_nvm_srwr};
  return kGa22;
}

}  // namespace
