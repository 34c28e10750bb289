// The ta05 family's NVM through host-interface commands, its checksum over
// the first words and the pointed sections, the flash update command, the
// protected-block table, the semaphore variants of ta06 (I2C mux) and ta07
// (PHY token), malicious-driver detection, DMA coalescing, anti-spoofing and
// pruning, the driver version, receive disable, the MAC reset and the
// supported physical layer.

#include <string.h>

#include "vek/adapters/module3/shared/tervo_hw.h"

const TervoProtectedBlock Global_TervoTa05ProtectedBlocks[TERVO_TA05_PROTECTED_ROWS] = {
    {0x09, 0x1, 1, 1, 3, 0xFFFF, nullptr},      {0x0A, 0x1, 1, 1, 3, 0xFFFF, nullptr},
    {0x17, 0x80, 1, 0, 0, 0xFFFF, nullptr},     {0x28, 0x400, 1, 0, 6, 0xFFFF, nullptr},
    {0x27, 0x800, 1, 0, 9, 0xFFFF, nullptr},    {0x30, 0x40, 0, 0, 7, 0xFFFF, nullptr},
    {0x37, 0x2, 1, 0, 6, 0xFFFF, nullptr},      {0x38, 0x20, 0, 0, 1, 0x01EF, nullptr},
    {0x20, 0x1000, 1, 0, 0, 0xFFFF, nullptr},   {0x01, 0x20, 0, 0, 1, 0x8F0A, nullptr},
    {0x06, 0x4000, 1, 4, 4, 0xFFFF, nullptr},   {0x06, 0x20, 1, 0x10, 2, 0xFFFF, nullptr},
    {0x06, 0x20, 1, 0x1C, 1, 0xFFFF, nullptr},  {0x07, 0x8000, 1, 2, 1, 0x0008, nullptr},
    {0x08, 0x8000, 1, 2, 1, 0x0008, nullptr},   {0x09, 0x10000, 1, 4, 2, 0xFFFF, nullptr},
    {0x0A, 0x10000, 1, 4, 2, 0xFFFF, nullptr},  {0x09, 0x20000, 1, 6, 1, 0xFFFF, nullptr},
    {0x0A, 0x20000, 1, 6, 1, 0xFFFF, nullptr},  {0x10, 0x40000, 0, 0, 1, 0xFFFF, nullptr},
    {0x2C, 0x80000, 0, 0, 1, 0xFFFF, nullptr},  {0x2F, 0x100000, 1, 0, 0x200, 0xFFFF, nullptr},
    {0x06, 0x200000, 1, 8, 1, 0x0001, nullptr}, {0x06, 0x2000, 1, 0x0A, 1, 0x0020, nullptr},
};

namespace {

constexpr uint32_t kReadWords = 0x31;
constexpr uint32_t kWriteWord = 0x33;
constexpr uint32_t kFlashUpdate = 0x36;
constexpr uint32_t kPhyToken = 0x0A;
constexpr uint32_t kRxDisable = 0xDE;
constexpr uint32_t kDriverVersion = 0xDD;
constexpr uint32_t kMaxReadChunk = 512;

// Packs a byte request into the host interface's little-endian dwords.
void Pack(const uint8_t* bytes, uint32_t length, uint32_t* buffer) {
  for (uint32_t i = 0; i < length / 4; ++i)
    buffer[i] = static_cast<uint32_t>(bytes[4 * i]) | bytes[4 * i + 1] << 8 |
                bytes[4 * i + 2] << 16 | static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
}

void ReadRequest(uint16_t word, uint16_t count, uint32_t buffer[4]) {
  uint32_t address = 2u * word;
  uint16_t bytes = static_cast<uint16_t>(2u * count);
  uint8_t request[16] = {static_cast<uint8_t>(kReadWords),
                         0,
                         6,
                         0xFF,
                         static_cast<uint8_t>(address >> 24),
                         static_cast<uint8_t>(address >> 16),
                         static_cast<uint8_t>(address >> 8),
                         static_cast<uint8_t>(address),
                         static_cast<uint8_t>(bytes >> 8),
                         static_cast<uint8_t>(bytes),
                         0,
                         0,
                         0,
                         0,
                         0,
                         0};
  Pack(request, 16, buffer);
}

}  // namespace

/* ------------------------------------------------------------------------ */
/* Words                                                                    */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_read_ee_hostif_Ta05(TervoHw* hw, uint16_t offset, uint16_t* data) {
  TERVO_ENTER("tervo_read_ee_hostif_Ta05");
  uint32_t buffer[4];
  ReadRequest(offset, 1, buffer);
  int32_t status = tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_EEP_SM | TERVO_GSSR_SW_MNG_SM);
  if (status != TERVO_SUCCESS) return status;
  status = tervo_hic_unlocked(hw, buffer, 16, TERVO_HI_COMMAND_TIMEOUT);
  // The data window holds the word only when the firmware says it read it.
  if (status == TERVO_SUCCESS) status = tervo_get_hi_status(hw, nullptr);
  if (status == TERVO_SUCCESS) *data = static_cast<uint16_t>(tervo_read_reg(hw, TERVO_HI_DATA));
  tervo_release_swfw_semaphore(hw, TERVO_GSSR_EEP_SM | TERVO_GSSR_SW_MNG_SM);
  return status;
}

TervoStatus tervo_read_ee_hostif_buffer_Ta05(TervoHw* hw, uint16_t offset, uint16_t words,
                                             uint16_t* data) {
  static const char* const kName = "tervo_read_ee_hostif_buffer_Ta05";
  TERVO_ENTER(kName);
  int32_t status = tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_EEP_SM | TERVO_GSSR_SW_MNG_SM);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "EEPROM read buffer - semaphore failed\n");
    return status;
  }
  uint32_t done = 0;
  while (done < words) {
    uint32_t chunk = words - done > kMaxReadChunk ? kMaxReadChunk : words - done;
    uint32_t buffer[4];
    ReadRequest(static_cast<uint16_t>(offset + done), static_cast<uint16_t>(chunk), buffer);
    status = tervo_hic_unlocked(hw, buffer, 16, TERVO_HI_COMMAND_TIMEOUT);
    if (status == TERVO_SUCCESS) status = tervo_get_hi_status(hw, nullptr);
    if (status != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "Host interface command failed\n");
      break;
    }
    for (uint32_t k = 0; k < (chunk + 1) / 2; ++k) {
      uint32_t value = tervo_read_reg(hw, TERVO_HI_DATA + 4 * k);
      data[done + 2 * k] = static_cast<uint16_t>(value);
      if (2 * k + 1 < chunk) data[done + 2 * k + 1] = static_cast<uint16_t>(value >> 16);
    }
    done += chunk;
  }
  tervo_release_swfw_semaphore(hw, TERVO_GSSR_EEP_SM | TERVO_GSSR_SW_MNG_SM);
  return status;
}

TervoStatus tervo_write_ee_hostif_data_Ta05(TervoHw* hw, uint16_t offset, uint16_t data) {
  TERVO_ENTER("tervo_write_ee_hostif_data_Ta05");
  uint32_t address = 2u * offset;
  uint8_t request[16] = {static_cast<uint8_t>(kWriteWord),
                         0,
                         10,
                         0xFF,
                         static_cast<uint8_t>(address >> 24),
                         static_cast<uint8_t>(address >> 16),
                         static_cast<uint8_t>(address >> 8),
                         static_cast<uint8_t>(address),
                         0,
                         2,
                         0,
                         0,
                         static_cast<uint8_t>(data),
                         static_cast<uint8_t>(data >> 8),
                         0,
                         0};
  uint32_t buffer[4];
  Pack(request, 16, buffer);
  // The firmware's status of the write is the result: a word it refused was
  // not written.
  int32_t status = tervo_host_interface_command(hw, buffer, 16, TERVO_HI_COMMAND_TIMEOUT, false);
  if (status != TERVO_SUCCESS) return status;
  return tervo_get_hi_status(hw, nullptr);
}

TervoStatus tervo_write_ee_hostif_Ta05(TervoHw* hw, uint16_t offset, uint16_t data) {
  static const char* const kName = "tervo_write_ee_hostif_Ta05";
  TERVO_ENTER(kName);
  if (tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_EEP_SM) != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "write ee hostif failed to get semaphore");
    return TERVO_ERR_SWFW_SYNC;
  }
  int32_t status = tervo_write_ee_hostif_data_Ta05(hw, offset, data);
  tervo_release_swfw_semaphore(hw, TERVO_GSSR_EEP_SM);
  return status;
}

TervoStatus tervo_write_ee_hostif_buffer_Ta05(TervoHw* hw, uint16_t offset, uint16_t words,
                                              uint16_t* data) {
  static const char* const kName = "tervo_write_ee_hostif_buffer_Ta05";
  TERVO_ENTER(kName);
  int32_t status = tervo_acquire_swfw_semaphore(hw, TERVO_GSSR_EEP_SM);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "EEPROM write buffer - semaphore failed\n");
    return status;
  }
  for (uint32_t i = 0; i < words; ++i) {
    status = tervo_write_ee_hostif_data_Ta05(hw, static_cast<uint16_t>(offset + i), data[i]);
    if (status != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "Eeprom buffered write failed\n");
      break;
    }
  }
  tervo_release_swfw_semaphore(hw, TERVO_GSSR_EEP_SM);
  return status;
}

TervoStatus tervo_update_flash_Ta05(TervoHw* hw) {
  TERVO_ENTER("tervo_update_flash_Ta05");
  uint32_t buffer[1] = {kFlashUpdate | 0xFFu << 24};
  // The words reached the flash only when the firmware says it committed them.
  int32_t status = tervo_host_interface_command(hw, buffer, 4, TERVO_HI_COMMAND_TIMEOUT, false);
  if (status != TERVO_SUCCESS) return status;
  return tervo_get_hi_status(hw, nullptr);
}

TervoStatus tervo_init_eeprom_params_Ta05(TervoHw* hw) {
  static const char* const kName = "tervo_init_eeprom_params_Ta05";
  TERVO_ENTER(kName);
  TervoEepromInfo* e = &hw->eeprom;
  if (e->type != TERVO_EEPROM_UNINITIALIZED) return TERVO_SUCCESS;
  e->type = TERVO_EEPROM_FLASH;
  e->semaphore_delay = 10;
  uint32_t eec = tervo_read_reg(hw, TERVO_MVALS(hw, TERVO_EEC));
  e->word_size = static_cast<uint16_t>(1u << (((eec >> 11) & 0xF) + 6));
  TERVO_DEBUG(kName, "Eeprom params: type = %d, size = %d\n", e->type, e->word_size);
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Checksum                                                                 */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_checksum_ptr_ta05(TervoHw* hw, uint16_t pointer, uint16_t size, uint16_t* sum,
                                    uint16_t* image, uint32_t imageWords) {
  static const char* const kName = "tervo_checksum_ptr_ta05";
  uint16_t local[256];
  uint16_t* words;
  uint32_t available;  // words of the section readable at once
  if (image != nullptr) {
    if (imageWords <= pointer) return TERVO_ERR_PARAM;
    words = image + pointer;
    available = imageWords - pointer;
  } else {
    int32_t status = tervo_read_ee_hostif_buffer_Ta05(hw, pointer, 256, local);
    if (status != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "Failed to read EEPROM image\n");
      return status;
    }
    words = local;
    available = 256;
  }
  uint32_t start = 0;
  uint32_t length = size;
  if (length == 0) {
    length = words[0];
    if (length == 0 || length == 0xFFFF ||
        static_cast<uint32_t>(pointer) + length >= hw->eeprom.word_size)
      return TERVO_SUCCESS;
    start = 1;
  }
  // Every word summed must lie inside the image.
  if (image != nullptr && available < length + start) return TERVO_ERR_PARAM;
  uint32_t base = pointer;
  for (uint32_t i = start; i < length + start; ++i) {
    if (image == nullptr && i - (base - pointer) >= available) {
      base = pointer + i;
      uint32_t remaining = length + start - i;
      uint16_t chunk = static_cast<uint16_t>(remaining < 256 ? remaining : 256);
      int32_t status =
          tervo_read_ee_hostif_buffer_Ta05(hw, static_cast<uint16_t>(base), chunk, local);
      if (status != TERVO_SUCCESS) {
        TERVO_DEBUG(kName, "Failed to read EEPROM image\n");
        return status;
      }
      available = chunk;
    }
    uint16_t value = image != nullptr ? words[i] : local[i - (base - pointer)];
    *sum = static_cast<uint16_t>(*sum + value);
  }
  return TERVO_SUCCESS;
}

int32_t tervo_calc_checksum_Ta05(TervoHw* hw, uint16_t* image, uint32_t imageWords) {
  static const char* const kName = "tervo_calc_checksum_Ta05";
  TERVO_ENTER(kName);
  if (hw->eeprom.ops.init_params != nullptr) (void)hw->eeprom.ops.init_params(hw);
  uint16_t local[66];
  uint16_t* words;
  if (image != nullptr) {
    // Words 0-65 are summed: an image must hold all of them.
    if (imageWords <= 65) return TERVO_ERR_PARAM;
    words = image;
  } else {
    int32_t status = tervo_read_ee_hostif_buffer_Ta05(hw, 0, 66, local);
    if (status != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "Failed to read EEPROM image\n");
      return status;
    }
    words = local;
  }
  uint16_t sum = 0;
  for (int i = 0; i <= 65; ++i)
    if (i != 63) sum = static_cast<uint16_t>(sum + words[i]);
  for (int i = 2; i <= 14; ++i) {
    if (i == 4 || i == 5) continue;
    uint16_t pointer = words[i];
    if (pointer == 0 || pointer == 0xFFFF || pointer >= hw->eeprom.word_size) continue;
    uint16_t size = i == 6 ? 36 : (i == 7 || i == 8) ? 8 : 0;
    int32_t status = tervo_checksum_ptr_ta05(hw, pointer, size, &sum, image, imageWords);
    if (status != TERVO_SUCCESS) return status;
  }
  return static_cast<uint16_t>(0xBABA - sum);
}

int32_t tervo_calc_eeprom_checksum_Ta05(TervoHw* hw) {
  return tervo_calc_checksum_Ta05(hw, nullptr, 0);
}

TervoStatus tervo_validate_eeprom_checksum_Ta05(TervoHw* hw, uint16_t* checksum) {
  static const char* const kName = "tervo_validate_eeprom_checksum_Ta05";
  TERVO_ENTER(kName);
  uint16_t word = 0;
  int32_t status = tervo_read_eeprom(hw, 0, &word);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "EEPROM read failed\n");
    return status;
  }
  int32_t computed = hw->eeprom.ops.calc_checksum != nullptr ? hw->eeprom.ops.calc_checksum(hw)
                                                             : TERVO_NOT_IMPLEMENTED;
  if (computed < 0) return computed;
  uint16_t stored = 0;
  status = tervo_read_eeprom(hw, 63, &stored);
  if (status != TERVO_SUCCESS) return status;
  if (checksum != nullptr) *checksum = static_cast<uint16_t>(computed);
  if (stored != static_cast<uint16_t>(computed)) {
    TERVO_DEBUG(kName, "Invalid EEPROM checksum\n");
    return TERVO_ERR_EEPROM_CHECKSUM;
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_update_eeprom_checksum_Ta05(TervoHw* hw) {
  static const char* const kName = "tervo_update_eeprom_checksum_Ta05";
  TERVO_ENTER(kName);
  uint16_t word = 0;
  int32_t status = tervo_read_ee_hostif_Ta05(hw, 0, &word);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "EEPROM read failed\n");
    return status;
  }
  int32_t computed = tervo_calc_eeprom_checksum_Ta05(hw);
  if (computed < 0) return computed;
  status = tervo_write_ee_hostif_Ta05(hw, 63, static_cast<uint16_t>(computed));
  if (status != TERVO_SUCCESS) return status;
  return tervo_update_flash_Ta05(hw);
}

TervoStatus tervo_get_protected_blocks_Ta05(TervoHw* hw, TervoProtectedBlock* rows, uint16_t* count,
                                            uint32_t kindMask, uint16_t* image,
                                            uint32_t imageWords) {
  TERVO_ENTER("tervo_get_protected_blocks_Ta05");
  if (count == nullptr) return TERVO_ERR_INVALID_ARGUMENT;
  // A fresh copy for every walk: sizes computed for one image or adapter
  // must not be taken for the next.
  TervoProtectedBlock table[TERVO_TA05_PROTECTED_ROWS];
  for (int i = 0; i < TERVO_TA05_PROTECTED_ROWS; ++i) table[i] = Global_TervoTa05ProtectedBlocks[i];
  return tervo_get_protected_blocks_from_table(hw, table, TERVO_TA05_PROTECTED_ROWS, rows, count,
                                               kindMask, image, imageWords);
}

/* ------------------------------------------------------------------------ */
/* Semaphores of ta06 and ta07                                              */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_acquire_swfw_sync_Ta06(TervoHw* hw, uint32_t mask) {
  TERVO_ENTER("tervo_acquire_swfw_sync_Ta06");
  int32_t status = tervo_acquire_swfw_sync_Ta04(hw, mask);
  if (status == TERVO_SUCCESS && (mask & TERVO_GSSR_I2C_MASK)) tervo_set_mux(hw, true);
  return status;
}

void tervo_release_swfw_sync_Ta06(TervoHw* hw, uint32_t mask) {
  TERVO_ENTER("tervo_release_swfw_sync_Ta06");
  if (mask & TERVO_GSSR_I2C_MASK) tervo_set_mux(hw, false);
  tervo_release_swfw_sync_Ta04(hw, mask);
}

TervoStatus tervo_acquire_swfw_sync_Ta07(TervoHw* hw, uint32_t mask) {
  static const char* const kName = "tervo_acquire_swfw_sync_Ta07";
  TERVO_ENTER(kName);
  uint32_t others = mask & ~TERVO_GSSR_TOKEN_SM;
  int32_t status = TERVO_ERR_TOKEN_RETRY;
  for (int attempt = 0; attempt < 999; ++attempt) {
    if (others != 0) {
      status = tervo_acquire_swfw_sync_Ta04(hw, others);
      if (status != TERVO_SUCCESS) {
        TERVO_DEBUG(kName, "Could not acquire SWFW semaphore, Status = %d\n", status);
        return status;
      }
    }
    if ((mask & TERVO_GSSR_TOKEN_SM) == 0) return TERVO_SUCCESS;
    status = tervo_get_phy_token(hw);
    if (status == TERVO_SUCCESS) return TERVO_SUCCESS;
    if (status == TERVO_ERR_TOKEN_RETRY)
      TERVO_DEBUG(kName, "Could not acquire PHY token, Status = %d\n", status);
    if (others != 0) tervo_release_swfw_sync_Ta04(hw, others);
    if (status != TERVO_ERR_TOKEN_RETRY) {
      TERVO_DEBUG(kName, "Unable to retry acquiring the PHY token, Status = %d\n", status);
      return status;
    }
  }
  TERVO_DEBUG(kName, "Semaphore acquisition retries failed!: PHY ID = 0x%08X\n", hw->phy.id);
  return status;
}

void tervo_release_swfw_sync_Ta07(TervoHw* hw, uint32_t mask) {
  TERVO_ENTER("tervo_release_swfw_sync_Ta07");
  if (mask & TERVO_GSSR_TOKEN_SM) (void)tervo_put_phy_token(hw);
  if (mask & ~TERVO_GSSR_TOKEN_SM) tervo_release_swfw_sync_Ta04(hw, mask & ~TERVO_GSSR_TOKEN_SM);
}

namespace {

TervoStatus TokenCommand(TervoHw* hw, bool put, uint8_t* replyStatus) {
  uint8_t request[8] = {static_cast<uint8_t>(kPhyToken),   2, 0, 0xFF, hw->bus.lan_id,
                        static_cast<uint8_t>(put ? 1 : 0), 0, 0};
  uint32_t buffer[2];
  Pack(request, 8, buffer);
  int32_t status = tervo_host_interface_command(hw, buffer, 8, TERVO_HI_COMMAND_TIMEOUT, true);
  *replyStatus = static_cast<uint8_t>(buffer[0] >> 16);
  return status;
}

}  // namespace

TervoStatus tervo_get_phy_token(TervoHw* hw) {
  static const char* const kName = "tervo_get_phy_token";
  uint8_t reply = 0;
  int32_t status = TokenCommand(hw, false, &reply);
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "Issuing host interface command failed with Status = %d\n", status);
    return status;
  }
  if (reply == 1) return TERVO_SUCCESS;
  if (reply == 0x80) {
    TERVO_DEBUG(kName, "Returning  TERVO_ERR_TOKEN_RETRY\n");
    return TERVO_ERR_TOKEN_RETRY;
  }
  TERVO_DEBUG(kName,
              "Host interface command returned 0x%08x , returning TERVO_ERR_FW_RESP_INVALID\n",
              reply);
  return TERVO_ERR_FW_RESP_INVALID;
}

TervoStatus tervo_put_phy_token(TervoHw* hw) {
  static const char* const kName = "tervo_put_phy_token";
  uint8_t reply = 0;
  int32_t status = TokenCommand(hw, true, &reply);
  if (status != TERVO_SUCCESS) return status;
  if (reply == 1) return TERVO_SUCCESS;
  TERVO_DEBUG(kName, "Put PHY Token host interface command failed");
  return TERVO_ERR_FW_RESP_INVALID;
}

/* ------------------------------------------------------------------------ */
/* Malicious-driver detection                                               */
/* ------------------------------------------------------------------------ */

void tervo_enable_mdd_Ta05(TervoHw* hw) {
  tervo_write_reg(hw, 0x4A80, tervo_read_reg(hw, 0x4A80) | 0x60);
  tervo_write_reg(hw, 0x2F00, tervo_read_reg(hw, 0x2F00) | 0x30000000);
}

void tervo_disable_mdd_Ta05(TervoHw* hw) {
  tervo_write_reg(hw, 0x4A80, tervo_read_reg(hw, 0x4A80) & ~0x60u);
  tervo_write_reg(hw, 0x2F00, tervo_read_reg(hw, 0x2F00) & ~0x30000000u);
}

namespace {

// The queues per pool as a shift: 2, 4 or 8 queues.
uint32_t QueueShift(TervoHw* hw) {
  switch (tervo_read_reg(hw, 0x5818) & 0xF) {
    case 10:
    case 13:
      return 2;
    case 12:
      return 3;
    default:
      return 1;
  }
}

}  // namespace

void tervo_mdd_event_Ta05(TervoHw* hw, uint32_t* vfBitmap) {
  uint32_t shift = QueueShift(hw);
  for (uint32_t i = 0; i < 4; ++i) {
    uint32_t events = tervo_read_reg(hw, 0x8130 + 4 * i) | tervo_read_reg(hw, 0x2FB0 + 4 * i);
    for (uint32_t j = 0; j < 32; ++j) {
      if ((events & (1u << j)) == 0) continue;
      uint32_t vf = (32 * i + j) >> shift;
      vfBitmap[vf / 32] |= 1u << (vf % 32);
    }
  }
}

void tervo_restore_mdd_vf_Ta05(TervoHw* hw, uint32_t vf) {
  uint32_t queues = 1u << QueueShift(hw);
  uint32_t mask = (1u << queues) - 1;
  uint32_t first = vf * queues;
  uint32_t offset = 4 * (first / 32);
  tervo_write_reg(hw, 0x8130 + offset, mask << (first % 32));
  tervo_write_reg(hw, 0x2FB0 + offset, mask << (first % 32));
}

/* ------------------------------------------------------------------------ */
/* DMA coalescing                                                           */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_dmac_config_tcs_Ta05(TervoHw* hw) {
  TERVO_ENTER("tervo_dmac_config_tcs_Ta05");
  uint32_t speed = hw->mac.dmac_config.link_speed;
  uint32_t adjust = (speed == TERVO_LINK_SPEED_10_FULL || speed == TERVO_LINK_SPEED_100_FULL) ? 1
                    : speed == TERVO_LINK_SPEED_1GB_FULL                                      ? 9
                                                                                              : 85;
  uint32_t largest = tervo_read_reg(hw, 0x4268) >> 26;
  for (uint32_t i = 0; i < 8; ++i) {
    uint32_t reg = tervo_read_reg(hw, 0x3300 + 4 * i) & ~0x1FFu;
    if (i < hw->mac.dmac_config.num_tcs) {
      uint32_t buffer = (tervo_read_reg(hw, 0x3C00 + 4 * i) >> 10) & 0x3FF;
      uint32_t threshold = adjust < buffer ? buffer - adjust : 0;
      reg |= (threshold > largest ? threshold : largest) & 0x1FF;
    }
    tervo_write_reg(hw, 0x3300 + 4 * i, reg);
  }
  return TERVO_SUCCESS;
}

TervoStatus tervo_dmac_update_tcs_Ta05(TervoHw* hw) {
  TERVO_ENTER("tervo_dmac_update_tcs_Ta05");
  tervo_write_reg(hw, 0x2400, tervo_read_reg(hw, 0x2400) & ~0x80000000u);
  (void)tervo_dmac_config_tcs_Ta05(hw);
  tervo_write_reg(hw, 0x2400, tervo_read_reg(hw, 0x2400) | 0x80000000);
  return TERVO_SUCCESS;
}

TervoStatus tervo_dmac_config_Ta05(TervoHw* hw) {
  TERVO_ENTER("tervo_dmac_config_Ta05");
  uint32_t dmac = tervo_read_reg(hw, 0x2400) & ~0x80000000u;
  tervo_write_reg(hw, 0x2400, dmac);
  if (hw->mac.dmac_config.watchdog_timer == 0) return TERVO_SUCCESS;
  (void)tervo_dmac_config_tcs_Ta05(hw);
  dmac = tervo_read_reg(hw, 0x2400) & 0xFF000000;
  dmac |= (static_cast<uint32_t>(hw->mac.dmac_config.watchdog_timer) * 100) >> 12;
  if (hw->mac.dmac_config.fcoe_en) dmac |= (0x10000u << hw->mac.dmac_config.fcoe_tc) & 0xFF0000;
  dmac |= 0x90000000;
  tervo_write_reg(hw, 0x2400, dmac);
  return TERVO_SUCCESS;
}

/* ------------------------------------------------------------------------ */
/* Anti-spoofing, pruning, driver version, receive disable                  */
/* ------------------------------------------------------------------------ */

void tervo_set_ethertype_anti_spoofing_Ta05(TervoHw* hw, bool enable, uint32_t vf) {
  uint32_t reg = 0x8200 + 4 * (vf / 8);
  uint32_t bit = 1u << (16 + vf % 8);
  uint32_t value = tervo_read_reg(hw, reg);
  tervo_write_reg(hw, reg, enable ? value | bit : value & ~bit);
}

void tervo_set_source_address_pruning_Ta05(TervoHw* hw, bool enable, uint32_t pool) {
  if (pool >= 64) return;
  uint64_t value =
      static_cast<uint64_t>(tervo_read_reg(hw, 0x50B4)) << 32 | tervo_read_reg(hw, 0x50B0);
  uint64_t bit = 1ull << pool;
  value = enable ? value | bit : value & ~bit;
  tervo_write_reg(hw, 0x50B0, static_cast<uint32_t>(value));
  tervo_write_reg(hw, 0x50B4, static_cast<uint32_t>(value >> 32));
}

TervoStatus tervo_set_fw_drv_ver_Ta05(TervoHw* hw, uint8_t major, uint8_t minor, uint8_t build,
                                      uint8_t sub, uint16_t length, const char* text) {
  TERVO_ENTER("tervo_set_fw_drv_ver_Ta05");
  if (length == 0 || text == nullptr || length >= 40) return TERVO_ERR_INVALID_ARGUMENT;
  uint8_t request[48];
  memset(request, 0, sizeof(request));
  request[0] = static_cast<uint8_t>(kDriverVersion);
  request[1] = static_cast<uint8_t>(length + 5);
  request[4] = static_cast<uint8_t>(hw->bus.func);
  request[5] = major;
  request[6] = minor;
  request[7] = build;
  request[8] = sub;
  memcpy(request + 9, text, length);
  request[3] = tervo_calculate_checksum(request, static_cast<uint32_t>(length + 5 + 4));
  int32_t status = TERVO_ERR_HOST_INTERFACE_COMMAND;
  for (int attempt = 0; attempt < 4; ++attempt) {
    uint32_t buffer[12];
    Pack(request, 48, buffer);
    status = tervo_host_interface_command(hw, buffer, 48, TERVO_HI_COMMAND_TIMEOUT, true);
    if (status != TERVO_SUCCESS) continue;
    return tervo_answered(hw, static_cast<uint8_t>(buffer[0] >> 16) == 1
                                  ? TERVO_SUCCESS
                                  : TERVO_ERR_HOST_INTERFACE_COMMAND);
  }
  return status;
}

void tervo_disable_rx_ta05(TervoHw* hw) {
  TERVO_ENTER("tervo_disable_rx_ta05");
  uint32_t rxctrl = tervo_read_reg(hw, 0x3000);
  if ((rxctrl & 0x1) == 0) return;
  uint32_t pfdtxgswc = tervo_read_reg(hw, 0x8220);
  if (pfdtxgswc & 0x1) {
    tervo_write_reg(hw, 0x8220, pfdtxgswc & ~0x1u);
    hw->mac.rx_was_enabled = 1;
  } else {
    hw->mac.rx_was_enabled = 0;
  }
  (void)tervo_get_bus_info(hw);
  uint8_t request[8] = {static_cast<uint8_t>(kRxDisable), 1, 0, 0xFF, hw->bus.lan_id, 0, 0, 0};
  uint32_t buffer[2];
  Pack(request, 8, buffer);
  if (tervo_host_interface_command(hw, buffer, 8, TERVO_HI_COMMAND_TIMEOUT, true) != TERVO_SUCCESS)
    tervo_write_reg(hw, 0x3000, tervo_read_reg(hw, 0x3000) & ~0x1u);
}

/* ------------------------------------------------------------------------ */
/* Reset and physical layer                                                 */
/* ------------------------------------------------------------------------ */

TervoStatus tervo_reset_hw_Ta06(TervoHw* hw) {
  static const char* const kName = "tervo_reset_hw_Ta06";
  TERVO_ENTER(kName);
  int32_t status =
      hw->mac.ops.stop_adapter != nullptr ? hw->mac.ops.stop_adapter(hw) : TERVO_SUCCESS;
  if (status != TERVO_SUCCESS) {
    TERVO_DEBUG(kName, "Failed to stop adapter, STATUS = %d\n", status);
    return status;
  }
  tervo_clear_tx_pending(hw);
  tervo_set_mdio_speed(hw);
  status = hw->phy.ops.init != nullptr ? hw->phy.ops.init(hw) : TERVO_SUCCESS;
  if (status != TERVO_SUCCESS)
    TERVO_DEBUG(kName, "Failed to initialize PHY ops, STATUS = %d\n", status);
  if (hw->phy.type == TERVO_PHY_EXT_10GT) {
    status = tervo_init_ext_t_ta06(hw);
    if (status != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "Failed to start the external PHY, STATUS = %d\n", status);
      return status;
    }
  }
  if (hw->phy.sfp_setup_needed) {
    if (hw->mac.ops.setup_sfp != nullptr) (void)hw->mac.ops.setup_sfp(hw);
    hw->phy.sfp_setup_needed = 0;
  }
  if (!hw->phy.reset_disable && hw->phy.ops.reset != nullptr) {
    status = hw->phy.ops.reset(hw);
    if (status == TERVO_ERR_OVERTEMP) return status;
  }
  int32_t result = TERVO_SUCCESS;
  uint32_t mask = hw->phy.phy_semaphore_mask;
  for (bool second = false;; second = true) {
    uint32_t bit = TERVO_CTRL_RST_BIT3;
    if (!hw->phy_reset_allowed) {
      uint32_t speed = 0;
      bool up = false;
      if (hw->mac.ops.check_link != nullptr) (void)hw->mac.ops.check_link(hw, &speed, &up, false);
      if (up) bit = TERVO_CTRL_RST_BIT26;
    }
    int32_t taken = hw->mac.ops.acquire_swfw_sync != nullptr
                        ? hw->mac.ops.acquire_swfw_sync(hw, mask)
                        : TERVO_NOT_IMPLEMENTED;
    if (taken != TERVO_SUCCESS) {
      TERVO_DEBUG(kName, "semaphore failed with %d\n", taken);
      return TERVO_ERR_SWFW_SYNC;
    }
    tervo_write_reg(hw, TERVO_CTRL, tervo_read_reg(hw, TERVO_CTRL) | bit);
    tervo_write_flush(hw);
    if (hw->mac.ops.release_swfw_sync != nullptr) hw->mac.ops.release_swfw_sync(hw, mask);
    bool done = false;
    for (int i = 0; i < 10; ++i) {
      VekDelayMicroseconds(1);
      if ((tervo_read_reg(hw, TERVO_CTRL) & TERVO_CTRL_RST_MASK) == 0) {
        done = true;
        break;
      }
    }
    if (!done) {
      TERVO_DEBUG(kName, "Reset polling failed to complete.\n");
      result = TERVO_ERR_RESET_FAILED;
    }
    VekDelayMilliseconds(50);
    if (second || (hw->mac.tx_pending & 0x1) == 0) break;
    hw->mac.tx_pending &= static_cast<uint8_t>(~0x1);
  }
  if (hw->mac.ops.get_mac_addr != nullptr) (void)hw->mac.ops.get_mac_addr(hw, hw->mac.perm_addr);
  hw->mac.num_rar_entries = 128;
  if (hw->mac.ops.init_rx_addrs != nullptr) (void)hw->mac.ops.init_rx_addrs(hw);
  tervo_set_mdio_speed(hw);
  if (tervo_device_has(hw->device_id, TERVO_QUIRK_I2C_RETIMER)) tervo_setup_mux_ctl(hw);
  if (result == TERVO_ERR_RESET_FAILED) {
    TERVO_DEBUG(kName, "Reset HW failed, STATUS = %d\n", result);
    return result;
  }
  return TERVO_SUCCESS;
}

uint64_t tervo_get_supported_physical_layer_Ta06(TervoHw* hw) {
  TERVO_ENTER("tervo_get_supported_physical_layer_Ta06");
  if (hw->phy.ops.identify != nullptr) (void)hw->phy.ops.identify(hw);
  uint64_t layer = 0;
  switch (hw->phy.type) {
    case TERVO_PHY_KR:
      if (hw->mac.type == TERVO_MAC_TA07 && (hw->phy.nw_mng_if_sel & 0x100000))
        layer = 0x10000;
      else if (hw->mac.type == TERVO_MAC_TA07 &&
               tervo_device_has(hw->device_id, TERVO_QUIRK_ONE_GIG_KR))
        layer = 0x200;
      else
        layer = 0xA00;
      break;
    case TERVO_PHY_KX4:
      layer = 0x280;
      break;
    case TERVO_PHY_INTERNAL:
      layer = 0xA00;
      break;
    case TERVO_PHY_EXT_10GT: {
      uint16_t ability = 0;
      (void)tervo_read_phy_reg(hw, 11, TERVO_MDIO_PMA_PMD_DEV, &ability);
      if (ability & 0x4) layer |= 0x1;
      if (ability & 0x20) layer |= 0x2;
      break;
    }
    case TERVO_PHY_EXT_1G_T:
      layer = 0x2;
      break;
    case TERVO_PHY_SGMII:
      layer = 0x200;
      break;
    case TERVO_PHY_FW:
      if (hw->phy.speeds_supported & TERVO_LINK_SPEED_1GB_FULL) layer |= 0x2;
      if (hw->phy.speeds_supported & TERVO_LINK_SPEED_100_FULL) layer |= 0x4;
      if (hw->phy.speeds_supported & TERVO_LINK_SPEED_10_FULL) layer |= 0x8000;
      break;
    default:
      break;
  }
  if (hw->mac.ops.get_media_type != nullptr && hw->mac.ops.get_media_type(hw) == TERVO_MEDIA_FIBER)
    layer = tervo_get_supported_phy_sfp_layer_generic(hw);
  return layer;
}
