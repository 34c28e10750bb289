// Configuration profiles: segments and sections of a package, checking a
// profile against the device, writing and rolling back its sections,
// listing and registering profiles. Every walk is bounded by the package's
// size and refuses what does not fit. Also three helpers of the hardware
// code: the media type, the cloud-filter tenant fix-up and the bus
// information of a link status.

#include "vek/adapters/module5/shared/quarn_hw_access.h"

namespace {

// Mask handed to each quarn_debug call in the profile code below, so these messages belong to one
// debug category and can be told apart from those of other parts of the hardware layer.
const uint32_t kDdpMask = 0x2000;

// Copies the bytes instead of casting the pointer, because an offset taken from a package need not
// be a multiple of 4 and a misaligned uint32_t read is undefined behaviour. The bytes are taken in
// the host's order, and the caller must already know that four of them exist.
uint32_t Load32(const uint8_t* at) {
  uint32_t value;
  memcpy(&value, at, 4);
  return value;
}
uint16_t Load16(const uint8_t* at) {
  uint16_t value;
  memcpy(&value, at, 2);
  return value;
}
void Store32(uint8_t* at, uint32_t value) { memcpy(at, &value, 4); }
void Store16(uint8_t* at, uint16_t value) { memcpy(at, &value, 2); }

// Profile segment layout.
const uint32_t kProfileVersion = 44;
const uint32_t kProfileName = 48;
const uint32_t kDeviceCount = 80;
const uint32_t kDeviceTable = 84;
// Four 32-bit words: SectionType reads the second, at +4, and SectionSize the fourth, at +12. The
// section's data starts directly after them.
const uint32_t kSectionHeader = 16;

// The section table of a profile, checked against its size.
struct SectionTable {
  uint32_t count;
  uint32_t offsets;  // byte offset of the first section offset
};

// Steps over two tables of variable length to reach the section offsets. With 1 device and 2 extra
// words, after is 84 + 8 = 92, sections is 92 + 4 + 8 = 104 and the offsets start at 108, so 3
// sections need a profile of at least 120 bytes.
bool FindSectionTable(const uint8_t* profile, uint32_t size, SectionTable* table) {
  if (profile == NULL || size < kDeviceTable) return false;
  uint64_t devices = Load32(profile + kDeviceCount);
  // The sums are made in 64 bits. A device count of 0x20000000 times 8 would wrap to 0 in 32 bits
  // and pass the size check below.
  uint64_t after = kDeviceTable + 8 * devices;
  // Each count is read only after its own four bytes are known to lie inside the profile, so the
  // order of test and read must stay as it is.
  if (after + 4 > size) return false;
  uint64_t extra = Load32(profile + after);
  uint64_t sections = after + 4 + 4 * extra;
  if (sections + 4 > size) return false;
  uint64_t count = Load32(profile + sections);
  if (sections + 4 + 4 * count > size) return false;
  table->count = static_cast<uint32_t>(count);
  table->offsets = static_cast<uint32_t>(sections + 4);
  return true;
}

// Section i: its offset when header and data lie inside the profile and its
// written size (data + header) fits a command's 16-bit length.
bool SectionAt(const uint8_t* profile, uint32_t size, const SectionTable& table, uint32_t i,
               uint32_t* offset) {
  // This read has no check of its own: it relies on i being below table.count, for which
  // FindSectionTable has proved that the offset array fits.
  uint32_t at = Load32(profile + table.offsets + 4 * i);
  if (static_cast<uint64_t>(at) + kSectionHeader > size) return false;
  uint64_t data = Load32(profile + at + 12);
  // The 32-bit part of the sum cannot wrap, since the test above has shown that at + 16 is within
  // size. The second limit allows at most 65519 data bytes, because 65519 + 16 is 0xFFFF.
  if (at + kSectionHeader + data > size || data + kSectionHeader > 0xFFFF) return false;
  *offset = at;
  return true;
}

uint32_t SectionType(const uint8_t* profile, uint32_t at) { return Load32(profile + at + 4); }
uint32_t SectionSize(const uint8_t* profile, uint32_t at) { return Load32(profile + at + 12); }

QuarnStatus WriteSection(QuarnHw* hw, uint8_t* profile, uint32_t at, uint32_t index,
                         uint32_t track_id) {
  uint32_t error_offset = 0;
  uint32_t error_info = 0;
  // The cast loses nothing as long as at comes from SectionAt, which refuses a header and data
  // longer than 0xFFFF bytes together.
  uint16_t size = static_cast<uint16_t>(SectionSize(profile, at) + kSectionHeader);
  QuarnStatus status =
      quarn_aq_write_ddp(hw, profile + at, size, track_id, &error_offset, &error_info, NULL);
  if (status != QUARN_SUCCESS) {
    quarn_debug(hw, kDdpMask, "Failed to write profile: section %d, offset %d, info %d\n", index,
                error_offset, error_info);
  }
  return status;
}

}  // namespace

uint8_t* quarn_find_segment_in_package(uint32_t segment_type, uint8_t* pkg, uint32_t pkg_size,
                                       uint32_t* segment_size) {
  if (pkg == NULL || pkg_size < 8) return NULL;
  uint64_t count = Load32(pkg + 4);
  // The offsets start at byte 8, so 3 segments need at least 20 bytes. count is 64 bits wide,
  // which keeps the product from wrapping.
  if (8 + 4 * count > pkg_size) return NULL;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = Load32(pkg + 8 + 4 * i);
    // One offset that does not fit ends the search with NULL, even if a later segment would match.
    // Offsets behind the first match are not looked at.
    if (static_cast<uint64_t>(at) + 4 > pkg_size) return NULL;
    if (Load32(pkg + at) == segment_type) {
      // The size runs to the end of the package and not to the end of the segment: a segment at
      // 200 in a package of 1000 bytes gives 800.
      if (segment_size != NULL) *segment_size = pkg_size - at;
      return pkg + at;
    }
  }
  return NULL;
}

// Returns the first section of the type, as a pointer to its header and not to its data. NULL
// stands both for a type that is absent and for a profile or section that does not fit.
uint8_t* quarn_find_section_in_profile(uint32_t section_type, uint8_t* profile,
                                       uint32_t profile_size) {
  if (profile == NULL || profile_size < 4 || Load32(profile) != QUARN_SEGMENT_TYPE_PROFILE) {
    return NULL;
  }
  SectionTable table = {};
  if (!FindSectionTable(profile, profile_size, &table)) return NULL;
  for (uint32_t i = 0; i < table.count; ++i) {
    uint32_t at = 0;
    if (!SectionAt(profile, profile_size, table, i, &at)) return NULL;
    if (SectionType(profile, at) == section_type) return profile + at;
  }
  return NULL;
}

// The gate in front of writing and rolling back: it tests the track id, the layout, the device
// list and then each section's place and type. It sends nothing to the device, so a refused
// profile has changed nothing there.
QuarnStatus quarn_validate_profile(QuarnHw* hw, uint8_t* profile, uint32_t profile_size,
                                   uint32_t track_id, bool rollback) {
  if (track_id == QUARN_DDP_TRACKID_INVALID) {
    quarn_debug(hw, kDdpMask, "Invalid track_id\n");
    return QUARN_ERR_DEVICE_NOT_ALLOWED;
  }
  SectionTable table = {};
  if (!FindSectionTable(profile, profile_size, &table)) return QUARN_ERR_PARAM;
  uint32_t devices = Load32(profile + kDeviceCount);
  // An empty device list restricts nothing and the profile passes for this device. Otherwise one
  // entry must match, with the vendor in the upper and the device id in the lower 16 bits of its
  // first word.
  if (devices != 0) {
    bool found = false;
    for (uint32_t i = 0; i < devices && !found; ++i) {
      uint32_t id = Load32(profile + kDeviceTable + 8 * i);
      found = (id >> 16) == QUARN_PCI_VENDOR_ID && (id & 0xFFFF) == hw->device_id;
    }
    if (!found) {
      quarn_debug(hw, kDdpMask, "Device doesn't support DDP\n");
      return QUARN_ERR_DEVICE_NOT_SUPPORTED;
    }
  }
  for (uint32_t i = 0; i < table.count; ++i) {
    uint32_t at = 0;
    if (!SectionAt(profile, profile_size, table, i, &at)) return QUARN_ERR_PARAM;
    uint32_t type = SectionType(profile, at);
    // A rollback accepts RB_MMIO sections and types it does not know, such as notes; a write
    // refuses both RB types. A profile that mixes the directions is therefore rejected before its
    // first section is sent.
    if (rollback) {
      if (type == QUARN_SECTION_TYPE_MMIO || type == QUARN_SECTION_TYPE_AQ ||
          type == QUARN_SECTION_TYPE_RB_AQ) {
        quarn_debug(hw, kDdpMask, "Not a roll-back package\n");
        return QUARN_ERR_DEVICE_NOT_ALLOWED;
      }
    } else if (type == QUARN_SECTION_TYPE_RB_MMIO || type == QUARN_SECTION_TYPE_RB_AQ) {
      quarn_debug(hw, kDdpMask, "Not an original package\n");
      return QUARN_ERR_DEVICE_NOT_ALLOWED;
    }
  }
  return QUARN_SUCCESS;
}

// Runs the sections in table order and skips types other than AQ and MMIO. The first failure stops
// the walk, and sections already sent stay applied: undoing them is left to the caller.
QuarnStatus quarn_write_profile(QuarnHw* hw, uint8_t* profile, uint32_t profile_size,
                                uint32_t track_id) {
  QuarnStatus status = quarn_validate_profile(hw, profile, profile_size, track_id, false);
  if (status != QUARN_SUCCESS) return status;
  SectionTable table = {};
  // The result is not tested because quarn_validate_profile has just accepted the same table with
  // the same size.
  FindSectionTable(profile, profile_size, &table);
  for (uint32_t i = 0; i < table.count; ++i) {
    uint32_t at = 0;
    SectionAt(profile, profile_size, table, i, &at);
    uint32_t type = SectionType(profile, at);
    if (type == QUARN_SECTION_TYPE_AQ) {
      uint8_t* data = profile + at + kSectionHeader;
      status = quarn_ddp_exec_aq_section(hw, data, SectionSize(profile, at));
      if (status != QUARN_SUCCESS) {
        uint32_t opcode = SectionSize(profile, at) >= 2 ? Load16(data) : 0;
        quarn_debug(hw, kDdpMask, "Failed to execute aq: section %d, opcode %u\n", i, opcode);
        break;
      }
      // Marks the section as executed in the caller's buffer by changing its type from 0x801 to
      // 0x1801. Since validation refuses that type in both directions, the same buffer cannot be
      // written a second time.
      Store32(profile + at + 4, QUARN_SECTION_TYPE_RB_AQ);
    } else if (type == QUARN_SECTION_TYPE_MMIO) {
      status = WriteSection(hw, profile, at, i, track_id);
      if (status != QUARN_SUCCESS) break;
    }
  }
  return status;
}

QuarnStatus quarn_rollback_profile(QuarnHw* hw, uint8_t* profile, uint32_t profile_size,
                                   uint32_t track_id) {
  QuarnStatus status = quarn_validate_profile(hw, profile, profile_size, track_id, true);
  if (status != QUARN_SUCCESS) return status;
  SectionTable table = {};
  FindSectionTable(profile, profile_size, &table);
  // Goes from the last section to the first, so the newest change is undone first. The test comes
  // before the decrement takes effect in the body: a count of 3 visits 2, 1 and 0, and a count of
  // 0 visits nothing.
  for (uint32_t i = table.count; i-- > 0;) {
    uint32_t at = 0;
    SectionAt(profile, profile_size, table, i, &at);
    if (SectionType(profile, at) != QUARN_SECTION_TYPE_RB_MMIO) continue;
    status = WriteSection(hw, profile, at, i, track_id);
    if (status != QUARN_SUCCESS) break;
  }
  return status;
}

// Replays an admin command stored in a profile. The opcode is at 0, the flags at 2, the parameters
// at 4 to 19, the data length at 20 and the data from 22 on, so a command with 10 data bytes needs
// a section of at least 32.
QuarnStatus quarn_ddp_exec_aq_section(QuarnHw* hw, uint8_t* data, uint32_t data_size) {
  // Opcode, flags, 16 parameter bytes and the data length, then the data.
  const uint32_t kFixed = 22;
  if (data == NULL || data_size < kFixed) return QUARN_ERR_PARAM;
  uint16_t opcode = Load16(data);
  uint16_t flags = Load16(data + 2);
  uint16_t length = Load16(data + 20);
  if (kFixed + static_cast<uint32_t>(length) > data_size) return QUARN_ERR_PARAM;
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, opcode);
  // The section's flags are added to the defaults, so a profile can set flags but cannot take a
  // default one away.
  desc.Flags |= flags;
  memcpy(quarn_params(&desc), data + 4, 16);
  if (length != 0) quarn_write_buffer(&desc, length);
  QuarnStatus status =
      quarn_asq_send_command(hw, &desc, length != 0 ? data + kFixed : NULL, length, NULL);
  if (status != QUARN_SUCCESS) {
    quarn_debug(hw, kDdpMask, "unable to exec DDP AQ opcode %u, error %d\n", opcode, status);
    return status;
  }
  // The firmware answers in the descriptor's parameter bytes. They replace the request's
  // parameters in the section, where the caller can read them after a success.
  memcpy(data + 4, quarn_params(&desc), 16);
  return status;
}

QuarnStatus quarn_aq_write_ddp(QuarnHw* hw, void* buff, uint16_t buff_size, uint32_t track_id,
                               uint32_t* error_offset, uint32_t* error_info,
                               QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0270);
  quarn_write_buffer(&desc, buff_size);
  // The parameter word at offset 4 has two uses: the track id on the way out and the error
  // information on the way back.
  quarn_put32(&desc, 4, track_id);
  QuarnStatus status = quarn_asq_send_command(hw, &desc, buff, buff_size, cmd_details);
  if (status == QUARN_SUCCESS) {
    if (error_offset != NULL) *error_offset = quarn_get32(&desc, 0);
    if (error_info != NULL) *error_info = quarn_get32(&desc, 4);
  }
  return status;
}

QuarnStatus quarn_aq_get_ddp_list(QuarnHw* hw, void* buff, uint16_t buff_size, uint8_t flags,
                                  QuarnAsqCmdDetails* cmd_details) {
  AdminQDescriptor desc;
  quarn_fill_default_direct_cmd_desc(&desc, 0x0271);
  quarn_read_buffer(&desc, buff_size);
  quarn_put8(&desc, 0, flags);
  return quarn_asq_send_command(hw, &desc, buff, buff_size, cmd_details);
}

QuarnStatus quarn_add_pinfo_to_list(QuarnHw* hw, uint8_t* profile, uint32_t profile_size,
                                    uint8_t* profile_info_sec, uint32_t track_id) {
  // The last byte read below is the end of the name, 48 + 32 = 80, which is also kDeviceCount. A
  // profile of 80 bytes is enough; no device or section table is needed here.
  if (profile == NULL || profile_info_sec == NULL || profile_size < kDeviceCount) {
    return QUARN_ERR_PARAM;
  }
  uint8_t* sec = profile_info_sec;
  memset(sec, 0, QUARN_PROFILE_INFO_SIZE);
  Store16(sec + 0, 1);
  Store16(sec + 2, 64);
  Store32(sec + 4, QUARN_SECTION_TYPE_NOTE);
  Store32(sec + 8, 16);
  // The data size that SectionSize would read: the 64-byte record less its 16-byte header.
  Store32(sec + 12, 48);
  Store32(sec + 16, track_id);
  memcpy(sec + 20, profile + kProfileVersion, 4);
  sec[24] = 1;  // add
  // The name fills bytes 28 to 59. The last four bytes of the record keep the zeros of the memset
  // above.
  memcpy(sec + 28, profile + kProfileName, 32);
  return quarn_aq_write_ddp(hw, sec, QUARN_PROFILE_INFO_SIZE, track_id, NULL, NULL, NULL);
}

/* ------------------------------------------------------------------------ */
/* Helpers                                                                  */
/* ------------------------------------------------------------------------ */

uint32_t quarn_get_media_type(QuarnHw* hw) {
  // The current link's single PHY code is tried first. The phy_types mask is consulted further
  // down when that code falls into none of the listed ranges.
  uint32_t phy = hw->link_info.phy_type;
  if ((phy >= 0x01 && phy <= 0x04) || phy == 0x1E || phy == 0x1F) return QUARN_MEDIA_TYPE_BACKPLANE;
  if ((phy >= 0x0A && phy <= 0x0D) || (phy >= 0x16 && phy <= 0x18) || phy == 0x20 || phy == 0x23 ||
      phy == 0x24) {
    return QUARN_MEDIA_TYPE_DA;
  }
  if (phy >= 0x11 && phy <= 0x13) return QUARN_MEDIA_TYPE_BASET;
  if (phy == 0x14 || phy == 0x15 || (phy >= 0x19 && phy <= 0x1C) || phy == 0x21 || phy == 0x22) {
    return QUARN_MEDIA_TYPE_FIBER;
  }
  // Otherwise the PHY types: one family of types, and nothing else, decides.
  struct Family {
    uint64_t mask;
    uint32_t media;
  };
  // The four masks have no bit in common, so the order of the rows does not change the result.
  static const Family kFamilies[] = {{0xC1E300000ull, QUARN_MEDIA_TYPE_FIBER},
                                     {0xE0000ull, QUARN_MEDIA_TYPE_BASET},
                                     {0x201C03C00ull, QUARN_MEDIA_TYPE_DA},
                                     {0x14000001Eull, QUARN_MEDIA_TYPE_BACKPLANE}};
  for (const Family& family : kFamilies) {
    if ((hw->phy_types & family.mask) == 0) continue;
    // A bit outside the family found makes the answer ambiguous: 0xE0000 gives BASET, while
    // 0xE0002 also has a backplane bit and gives UNKNOWN. With no family bit set, the loop ends
    // and the result is UNKNOWN too.
    return (hw->phy_types & ~family.mask) == 0 ? family.media : QUARN_MEDIA_TYPE_UNKNOWN;
  }
  return QUARN_MEDIA_TYPE_UNKNOWN;
}

// Walks filter entries of 64 bytes each and shifts the tenant number of those with tunnel type 2
// up by 8 bits, so 0x1234 becomes 0x123400. The table is changed in place, so a second call on it
// would shift the number again.
void quarn_fix_up_geneve_vni(void* filters, uint8_t filter_count) {
  uint8_t* bytes = static_cast<uint8_t*>(filters);
  for (uint8_t i = 0; i < filter_count; ++i) {
    uint8_t* entry = bytes + 64u * i;
    // The type is in bits 9 to 12 of the word at offset 30: 0x0400 >> 9 is 2, so such an entry is
    // converted.
    if (((Load16(entry + 30) >> 9) & 0xF) != 2) continue;
    Store32(entry + 32, Load32(entry + 32) << 8);
  }
}

void quarn_set_pci_config_data(QuarnHw* hw, uint16_t link_status) {
  hw->bus.type = 3;
  // Bits 4 to 9 hold the lane count and bits 0 to 3 the speed code. A link status of 0x0083 gives
  // width 8 and speed 8000. Widths other than 1, 2, 4 and 8, such as 16, are stored as 0, as are
  // unlisted speed codes.
  uint32_t width = (link_status >> 4) & 0x3F;
  hw->bus.width = (width == 1 || width == 2 || width == 4 || width == 8) ? width : 0;
  switch (link_status & 0xF) {
    case 1:
      hw->bus.speed = 2500;
      break;
    case 2:
      hw->bus.speed = 5000;
      break;
    case 3:
      hw->bus.speed = 8000;
      break;
    default:
      hw->bus.speed = 0;
      break;
  }
}
