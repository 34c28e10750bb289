// The configuration package: walking its segments, buffers, sections and
// entries, its identity, downloading it under the global-configuration
// lock, building and sending update buffers under the change lock, and the
// tunnel table built from its labels and boost entries.
//
// A package comes from outside: every count and offset in it is checked
// against the bytes actually there, so no walk reads outside the package.

#include <string.h>

#include "vek/adapters/module7/shared/brisa_hw.h"

namespace {

const char kFile[] = "../adapters/module7/brisa_flex_pipe";

// These sizes serve as byte offsets into raw package data, so the structs behind them must match
// the package layout exactly, with no padding of their own.
const uint32_t kSegHdrSize = sizeof(BrisaGenericSegHdr);
const uint32_t kMetadataSize = sizeof(BrisaGlobalMetadataSeg);
const uint32_t kSectionEntrySize = sizeof(BrisaSectionEntry);
const uint32_t kBufHdrSize = sizeof(BrisaBufHdr);

// Package fields are little-endian and may lie at any address, so they are put together byte by
// byte: 0x34 0x12 reads as 0x1234.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before its shift, since a top byte of 0x80 or more shifted by 24 would not
// fit a signed int.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// A buffer starts with two 16-bit fields, the section count and then the data end. The data end is
// the offset just behind the last used byte, and both the walkers and the update buffer builder
// rely on it.
uint16_t SectionCount(const uint8_t* buf) { return Le16(buf); }
uint16_t DataEnd(const uint8_t* buf) { return Le16(buf + 2); }

// The section table follows the buffer header directly. The index is not checked here: callers
// keep it below the section count, which brisa_pkg_val_buffer has limited to BRISA_MAX_SECTIONS.
// The entry is copied out, so the alignment of the buffer does not matter.
BrisaSectionEntry SectionAt(const uint8_t* buf, uint32_t index) {
  BrisaSectionEntry entry;
  memcpy(&entry, buf + kBufHdrSize + index * kSectionEntrySize, sizeof(entry));
  return entry;
}

// The offset and size are checked one by one and then as a sum, because each can be in range while
// the section still runs past the buffer. A section that ends exactly at BRISA_PKG_BUF_SIZE
// passes; one byte more fails.
bool UsableSection(const BrisaSectionEntry& entry) {
  return entry.offset >= BRISA_MIN_DATA_END && entry.offset <= BRISA_PKG_BUF_SIZE - 1 &&
         entry.size >= 1 && entry.size <= BRISA_PKG_BUF_SIZE - BRISA_MIN_DATA_END &&
         uint32_t{entry.offset} + entry.size <= BRISA_PKG_BUF_SIZE;
}

// A 32-character name of the package, which need not end in a NUL, as a
// text that does.
struct NameText {
  // The source must have BRISA_PKG_NAME_SIZE readable bytes, as all of them are copied even after
  // an early NUL. A temporary built inside a trace call lives until that call returns, so its text
  // can be passed on directly.
  explicit NameText(const void* name) {
    memcpy(text, name, BRISA_PKG_NAME_SIZE);
    text[BRISA_PKG_NAME_SIZE] = 0;
  }
  char text[BRISA_PKG_NAME_SIZE + 1];
};

void TraceVersion(BrisaHw* hw, const char* format, const uint8_t* ver) {
  brisa_debug(hw, 0x10000, format, ver[0], ver[1], ver[2], ver[3]);
}

// A send copies the firmware's answer back into the buffer: the package
// stays untouched and the buffer sent is a copy.
BrisaStatus SendPkgBuffer(BrisaHw* hw, uint16_t opcode, const uint8_t* buf, bool last,
                          uint32_t* error_offset, uint32_t* error_info) {
  // The check comes before the data end is used as the length to send, so that length lies between
  // BRISA_MIN_DATA_END and the full buffer size.
  if (brisa_pkg_val_buffer(buf) == nullptr) return BRISA_ERR_CFG;
  BrisaPkgBuf copy;
  memcpy(copy.buf, buf, BRISA_PKG_BUF_SIZE);
  // Only the bytes up to the data end are sent, not the whole buffer, so a small update makes a
  // short command.
  uint16_t size = DataEnd(buf);
  return opcode == 0x0C40
             ? brisa_aq_download_package(hw, &copy, size, last, error_offset, error_info, nullptr)
             : brisa_aq_update_package(hw, &copy, size, last, error_offset, error_info, nullptr);
}

}  // namespace

// brisa_init_package_hints tries these rows from the top and takes the first prefix that matches
// the start of a label, so the order of the rows is part of the result. A label that starts with
// TNL_GENVE gets type 7, whatever follows the prefix.
const BrisaTunnelPrefix Global_BrisaTunnelPrefixes[BRISA_TUNNEL_PREFIXES] = {
    {"TNL_VXLAN", 1},     {"TNL_GTPC", 2},       {"TNL_GTPC_TEID", 3}, {"TNL_GTPC", 4},
    {"TNL_GTPU_TEID", 5}, {"TNL_VXLAN_GPE", 6},  {"TNL_GENVE", 7},     {"TNL_NAT", 8},
    {"TNL_ROCE_V2", 9},   {"TNL_MPLSO_UDP", 10}, {"TNL_UDP2_END", 11}, {"TNL_UPD_END", 255},
};

/* ------------------------------------------------------------------------ */
/* Commands                                                                 */
/* ------------------------------------------------------------------------ */

namespace {
// Common body of the download and update commands, which differ in the opcode alone. On success
// the first eight bytes of the buffer are read as error offset and error info, so the caller's
// buffer may no longer hold what was sent. On failure both outputs keep their old values, and
// callers must set them beforehand.
BrisaStatus PackageCommand(BrisaHw* hw, uint16_t opcode, BrisaPkgBuf* pkg_buf, uint16_t buf_size,
                           bool last_buf, uint32_t* error_offset, uint32_t* error_info,
                           BrisaSqCmdDetails* details) {
  if (pkg_buf == nullptr || buf_size == 0 || buf_size > BRISA_PKG_BUF_SIZE) return BRISA_ERR_PARAM;
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, opcode);
  desc.Flags |= BRISA_AQ_FLAG_RD;
  // Byte 16 of the descriptor marks the final buffer of a sequence, so a caller sending several
  // buffers must pass true for the last one alone.
  if (last_buf) brisa_desc_set8(&desc, 16, 1);
  BrisaStatus status = brisa_aq_send_command(hw, &desc, pkg_buf->buf, buf_size, details);
  if (status == BRISA_SUCCESS) {
    if (error_offset != nullptr) *error_offset = Le32(pkg_buf->buf);
    if (error_info != nullptr) *error_info = Le32(pkg_buf->buf + 4);
  }
  return status;
}
}  // namespace

BrisaStatus brisa_aq_download_package(BrisaHw* hw, BrisaPkgBuf* pkg_buf, uint16_t buf_size,
                                      bool last_buf, uint32_t* error_offset, uint32_t* error_info,
                                      BrisaSqCmdDetails* details) {
  return PackageCommand(hw, 0x0C40, pkg_buf, buf_size, last_buf, error_offset, error_info, details);
}

BrisaStatus brisa_aq_update_package(BrisaHw* hw, BrisaPkgBuf* pkg_buf, uint16_t buf_size,
                                    bool last_buf, uint32_t* error_offset, uint32_t* error_info,
                                    BrisaSqCmdDetails* details) {
  return PackageCommand(hw, 0x0C42, pkg_buf, buf_size, last_buf, error_offset, error_info, details);
}

// The two parameters go into the descriptor at bytes 16 and 20. Unlike the download and update
// commands, this one passes the buffer and its size on without checking them.
BrisaStatus brisa_aq_upload_section(BrisaHw* hw, void* pkg_buf, uint16_t buf_size, uint32_t param0,
                                    uint32_t param1, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0C41);
  brisa_desc_set32(&desc, 16, param0);
  brisa_desc_set32(&desc, 20, param1);
  return brisa_aq_send_command(hw, &desc, pkg_buf, buf_size, details);
}

BrisaStatus brisa_aq_get_package_info_list(BrisaHw* hw, BrisaPkgInfoList* pkg_info,
                                           uint16_t buf_size, BrisaSqCmdDetails* details) {
  AdminQDescriptor desc;
  brisa_fill_default_direct_cmd_desc(&desc, 0x0C43);
  return brisa_aq_send_command(hw, &desc, pkg_info, buf_size, details);
}

/* ------------------------------------------------------------------------ */
/* Update buffers                                                           */
/* ------------------------------------------------------------------------ */

BrisaBufBuild* brisa_pkg_buffer_allocate(BrisaHw* hw) {
  (void)hw;
  // Only the data end is set below. The section count and the reserved entries are read later
  // without being written here, so the builder depends on brisa_malloc handing out zeroed memory.
  BrisaBufBuild* bld = static_cast<BrisaBufBuild*>(brisa_malloc(sizeof(BrisaBufBuild), kFile));
  if (bld == nullptr) return nullptr;
  const uint16_t data_end = kBufHdrSize;
  // The value is copied in host byte order, while DataEnd reads it as little-endian; the two agree
  // on a little-endian host.
  memcpy(bld->buf.buf + 2, &data_end, 2);
  return bld;
}

void brisa_pkg_buffer_free(BrisaHw* hw, BrisaBufBuild* bld) {
  (void)hw;
  brisa_free(bld, kFile);
}

// Makes room for more entries in the section table by moving the data end up, so all reservations
// must come before the first section is allocated: section data starts right behind the table and
// would be in the way of its growth. Calls add up, so reserving 2 and then 1 leaves room for 3
// entries. A refused call changes nothing.
BrisaStatus brisa_pkg_buffer_reserve_section(BrisaBufBuild* bld, uint16_t count) {
  if (bld == nullptr) return BRISA_ERR_PARAM;
  if (SectionCount(bld->buf.buf) != 0) return BRISA_ERR_CFG;
  // The sum is formed in 32 bits, so a large count cannot wrap around and pass the limit.
  if (uint32_t{bld->reserved_section_table_entries} + count > BRISA_MAX_SECTIONS) {
    return BRISA_ERR_CFG;
  }
  bld->reserved_section_table_entries =
      static_cast<uint16_t>(bld->reserved_section_table_entries + count);
  uint16_t data_end = static_cast<uint16_t>(DataEnd(bld->buf.buf) + count * kSectionEntrySize);
  memcpy(bld->buf.buf + 2, &data_end, 2);
  return BRISA_SUCCESS;
}

// The reverse of a reservation, under the same rule that no section exists yet. After reserving 3
// entries, giving back 1 leaves 2 and moves the data end down by one entry; asking for more than
// are reserved fails and changes nothing.
BrisaStatus brisa_pkg_buffer_unreserve_section(BrisaBufBuild* bld, uint16_t count) {
  if (bld == nullptr) return BRISA_ERR_PARAM;
  if (SectionCount(bld->buf.buf) != 0) return BRISA_ERR_CFG;
  if (count > bld->reserved_section_table_entries) return BRISA_ERR_CFG;
  bld->reserved_section_table_entries =
      static_cast<uint16_t>(bld->reserved_section_table_entries - count);
  uint16_t data_end = static_cast<uint16_t>(DataEnd(bld->buf.buf) - count * kSectionEntrySize);
  memcpy(bld->buf.buf + 2, &data_end, 2);
  return BRISA_SUCCESS;
}

// Takes the next free table slot and puts the section's data at the current data end. With one
// reserved entry and a data end of E, a section of 24 bytes gets offset E, the data end becomes E
// + 24 and the count 1; a second call then fails for want of a slot. The result points into the
// builder and ends with it. Failures return NULL and leave the builder as it was.
uint8_t* brisa_pkg_buffer_allocate_section(BrisaBufBuild* bld, uint32_t type, uint16_t size) {
  if (bld == nullptr || type == 0 || size == 0) return nullptr;
  uint16_t data_end = DataEnd(bld->buf.buf);
  uint16_t count = SectionCount(bld->buf.buf);
  if (uint32_t{data_end} + size > BRISA_PKG_BUF_SIZE) return nullptr;
  // Slots must have been reserved beforehand, otherwise the new entry would be written over
  // section data.
  if (count >= bld->reserved_section_table_entries) return nullptr;
  BrisaSectionEntry entry = {type, data_end, size};
  memcpy(bld->buf.buf + kBufHdrSize + count * kSectionEntrySize, &entry, sizeof(entry));
  uint16_t new_end = static_cast<uint16_t>(data_end + size);
  uint16_t new_count = static_cast<uint16_t>(count + 1);
  memcpy(bld->buf.buf + 2, &new_end, 2);
  memcpy(bld->buf.buf, &new_count, 2);
  return bld->buf.buf + data_end;
}

// Counts the bytes behind the data end. Reserved table entries are already taken off, but a free
// byte count does not mean that a table slot is left.
uint16_t brisa_pkg_buffer_get_free_space(const BrisaBufBuild* bld) {
  if (bld == nullptr) return 0;
  return static_cast<uint16_t>(BRISA_PKG_BUF_SIZE - DataEnd(bld->buf.buf));
}

uint16_t brisa_pkg_buffer_get_active_sections(const BrisaBufBuild* bld) {
  return bld != nullptr ? SectionCount(bld->buf.buf) : 0;
}

// The buffer is part of the builder: it must not be freed on its own or used after
// brisa_pkg_buffer_free.
BrisaPkgBuf* brisa_pkg_buffer(BrisaBufBuild* bld) { return bld != nullptr ? &bld->buf : nullptr; }

// Does allocation, reservation and section in the order the builder needs. The caller owns the
// result and frees it with brisa_pkg_buffer_free. If the section cannot be made, for instance with
// a size of 0 or one too large for the buffer, the builder is freed here and NULL is returned, the
// same answer as for no memory.
BrisaBufBuild* brisa_pkg_buffer_alloc_single_section(BrisaHw* hw, uint32_t type, uint16_t size,
                                                     uint8_t** section) {
  BrisaBufBuild* bld = brisa_pkg_buffer_allocate(hw);
  if (bld == nullptr) return nullptr;
  uint8_t* data = nullptr;
  if (brisa_pkg_buffer_reserve_section(bld, 1) == BRISA_SUCCESS) {
    data = brisa_pkg_buffer_allocate_section(bld, type, size);
  }
  if (data == nullptr) {
    brisa_pkg_buffer_free(hw, bld);
    return nullptr;
  }
  if (section != nullptr) *section = data;
  return bld;
}

/* ------------------------------------------------------------------------ */
/* Walking a package                                                        */
/* ------------------------------------------------------------------------ */

const uint8_t* brisa_find_segment_in_package(BrisaHw* hw, uint32_t seg_type, const uint8_t* pkg,
                                             uint32_t pkg_size, uint32_t* seg_size) {
  brisa_debug(hw, 1, "brisa_find_segment_in_package\n");
  if (pkg == nullptr || pkg_size < sizeof(BrisaPkgHdr)) return nullptr;
  TraceVersion(hw, "Package version: %d.%d.%d.%d\n", pkg);
  uint64_t count = Le32(pkg + 4);
  // The count is cut to the number of 4-byte offsets that fit behind the header, so a huge count
  // cannot lead the loop past the package.
  uint64_t room = (pkg_size - sizeof(BrisaPkgHdr)) / 4;
  if (count > room) count = room;
  for (uint64_t i = 0; i < count; ++i) {
    uint32_t offset = Le32(pkg + 8 + 4 * i);
    // The sum is 64 bits wide because an offset near 0xFFFFFFFF would wrap in 32 bits and look
    // valid. A segment whose header does not fit is skipped, and the search goes on with the next.
    if (uint64_t{offset} + kSegHdrSize > pkg_size) continue;
    const uint8_t* seg = pkg + offset;
    if (Le32(seg) != seg_type) continue;
    uint32_t size = Le32(seg + 8);
    // A segment that claims more than the package holds is cut to it.
    uint32_t left = pkg_size - offset;
    // A size smaller than the segment header is treated in the same way, so the size handed out
    // covers at least the header.
    if (size > left || size < kSegHdrSize) size = left;
    if (seg_size != nullptr) *seg_size = size;
    return seg;
  }
  return nullptr;
}

// Steps over two variable tables behind the segment header, one with 8 bytes per row and one with
// 4, each led by its own count. With 2 and 1 rows the buffer count lies 4 + 16 + 4 + 4 = 28 bytes
// behind the header. The result points at that count, and the buffers start 4 bytes further on.
// Use buf_count and not the stored count, as it is cut to the whole buffers present.
const uint8_t* brisa_find_buf_table(const uint8_t* seg, uint32_t seg_size, uint32_t* buf_count) {
  if (seg == nullptr || seg_size < kSegHdrSize + 4) return nullptr;
  uint64_t at = kSegHdrSize;
  uint64_t devices = Le32(seg + at);
  // In 64 bits even the largest 32-bit count cannot wrap, so the check that follows sees the true
  // position.
  at += 4 + 8 * devices;
  if (at + 4 > seg_size) return nullptr;
  uint64_t entries = Le32(seg + at);
  at += 4 + 4 * entries;
  if (at + 4 > seg_size) return nullptr;
  uint64_t count = Le32(seg + at);
  uint64_t room = (seg_size - at - 4) / BRISA_PKG_BUF_SIZE;
  if (count > room) count = room;
  if (buf_count != nullptr) *buf_count = static_cast<uint32_t>(count);
  return seg + at;
}

// Checks just the two header fields. The sections themselves are checked by UsableSection when a
// walk reaches them.
const uint8_t* brisa_pkg_val_buffer(const uint8_t* buf) {
  if (buf == nullptr) return nullptr;
  uint16_t sections = SectionCount(buf);
  uint16_t data_end = DataEnd(buf);
  if (sections < 1 || sections > BRISA_MAX_SECTIONS) return nullptr;
  if (data_end < BRISA_MIN_DATA_END || data_end > BRISA_PKG_BUF_SIZE) return nullptr;
  return buf;
}

// The walkers share one calling rule: a segment starts a walk, and NULL goes on from the state.
// The state keeps pointers into the segment, which must stay in memory during the walk. A
// malformed buffer gives NULL just as the end does, so the section walk stops there and does not
// go on to later buffers.
const uint8_t* brisa_pkg_enum_buffer(const uint8_t* seg, uint32_t seg_size, BrisaPkgEnum* state) {
  if (seg != nullptr) {
    state->buf_table = brisa_find_buf_table(seg, seg_size, &state->buf_count);
    state->seg_end = seg + seg_size;
    state->buf_idx = 0;
  } else {
    ++state->buf_idx;
  }
  state->buf = nullptr;
  if (state->buf_table == nullptr || state->buf_idx >= state->buf_count) return nullptr;
  const uint8_t* buf = state->buf_table + 4 + uint64_t{state->buf_idx} * BRISA_PKG_BUF_SIZE;
  state->buf = brisa_pkg_val_buffer(buf);
  return state->buf;
}

// Moves to the next section of the current buffer, or to section 0 of the next one. Section 0
// exists because a buffer that passed the check has at least one. Once the buffer in the state is
// NULL, further calls return false until a segment starts a new walk.
bool brisa_pkg_advance_sect(const uint8_t* seg, uint32_t seg_size, BrisaPkgEnum* state) {
  if (seg == nullptr && state->buf == nullptr) return false;
  if (seg == nullptr && state->buf != nullptr) {
    if (++state->sect_idx < SectionCount(state->buf)) return true;
  }
  if (brisa_pkg_enum_buffer(seg, seg_size, state) == nullptr) return false;
  state->sect_idx = 0;
  return true;
}

const uint8_t* brisa_pkg_enum_section(const uint8_t* seg, uint32_t seg_size, BrisaPkgEnum* state,
                                      uint32_t sect_type) {
  // The type is remembered from the starting call; on later calls the argument is ignored, which
  // is why they can pass 0.
  if (seg != nullptr) state->sect_type = sect_type;
  if (!brisa_pkg_advance_sect(seg, seg_size, state)) return nullptr;
  while (SectionAt(state->buf, state->sect_idx).type != state->sect_type) {
    if (!brisa_pkg_advance_sect(nullptr, 0, state)) return nullptr;
  }
  BrisaSectionEntry entry = SectionAt(state->buf, state->sect_idx);
  // A matching section with bad bounds ends the whole walk. Clearing the buffer keeps a later call
  // from resuming behind it.
  if (!UsableSection(entry)) {
    state->buf = nullptr;
    return nullptr;
  }
  state->cur_sect_type = entry.type;
  state->sect = state->buf + entry.offset;
  state->sect_size = entry.size;
  return state->sect;
}

// Visits the entries of all sections of one type as a single sequence. The handler turns an index
// into an entry and returns NULL behind the last one, which moves the walk to the next section.
// Two sections with 3 and 2 entries are asked for indices 0 to 3 and then 0 to 2. The state should
// start out zeroed, so that a walk that found nothing has no section to go on with.
const uint8_t* brisa_pkg_enum_entry(const uint8_t* seg, uint32_t seg_size, BrisaPkgEnum* state,
                                    uint32_t sect_type, BrisaPkgEntryHandler handler) {
  if (seg != nullptr) {
    if (handler == nullptr) return nullptr;
    state->handler = handler;
    state->entry_idx = 0;
    if (brisa_pkg_enum_section(seg, seg_size, state, sect_type) == nullptr) return nullptr;
  } else {
    if (state->sect == nullptr) return nullptr;
    ++state->entry_idx;
  }
  if (state->handler == nullptr) return nullptr;
  const uint8_t* entry =
      state->handler(state->cur_sect_type, state->sect, state->sect_size, state->entry_idx);
  // A loop and not a single step, because the next section may have no entries either.
  while (entry == nullptr) {
    if (brisa_pkg_enum_section(nullptr, 0, state, 0) == nullptr) {
      // Marks the walk as finished, so a further call returns NULL at once.
      state->sect = nullptr;
      return nullptr;
    }
    state->entry_idx = 0;
    entry = state->handler(state->cur_sect_type, state->sect, state->sect_size, state->entry_idx);
  }
  return entry;
}

// A label section is a 16-bit entry count followed by entries of a 16-bit value and a name.
// Limiting the index first keeps the multiplication below in a small range.
const uint8_t* brisa_label_entry_at(uint32_t sect_type, const uint8_t* section,
                                    uint32_t section_size, uint32_t index) {
  if (sect_type != BRISA_SID_LABEL || section == nullptr || section_size < 2) return nullptr;
  if (index > BRISA_LABEL_MAX_INDEX || index >= Le16(section)) return nullptr;
  uint32_t at = 2 + BRISA_LABEL_ENTRY_SIZE * index;
  // An entry the section does not hold is not read.
  if (at + BRISA_LABEL_ENTRY_SIZE > section_size) return nullptr;
  return section + at;
}

// Works like the label handler, but the entries start at byte 4, while the count still takes the
// first two bytes.
const uint8_t* brisa_boost_entry_at(uint32_t sect_type, const uint8_t* section,
                                    uint32_t section_size, uint32_t index) {
  if (sect_type != BRISA_SID_BOOST || section == nullptr || section_size < 4) return nullptr;
  if (index > BRISA_BOOST_MAX_INDEX || index >= Le16(section)) return nullptr;
  uint32_t at = 4 + BRISA_BOOST_ENTRY_SIZE * index;
  if (at + BRISA_BOOST_ENTRY_SIZE > section_size) return nullptr;
  return section + at;
}

// The name returned points into the package and may lack a NUL, so it must be compared with a
// length limit. At the end of the walk the value is left alone. The handler accepts only
// BRISA_SID_LABEL, so another type yields no labels.
const char* brisa_enum_labels(const uint8_t* seg, uint32_t seg_size, uint32_t type,
                              BrisaPkgEnum* state, uint16_t* value) {
  const uint8_t* label = brisa_pkg_enum_entry(seg, seg_size, state, type, brisa_label_entry_at);
  if (label == nullptr) return nullptr;
  if (value != nullptr) *value = Le16(label);
  return reinterpret_cast<const char*>(label + 2);
}

BrisaStatus brisa_find_label_value(const uint8_t* seg, uint32_t seg_size, const char* name,
                                   uint32_t type, uint16_t* value) {
  if (seg == nullptr || name == nullptr) return BRISA_ERR_PARAM;
  size_t length = strlen(name);
  // A longer name cannot be stored in a label, and without this check its first 32 characters
  // alone could match one.
  if (length > BRISA_PKG_NAME_SIZE) return BRISA_ERR_CFG;
  BrisaPkgEnum state = {};
  uint16_t found = 0;
  const char* label = brisa_enum_labels(seg, seg_size, type, &state, &found);
  while (label != nullptr) {
    // The name field holds 32 characters and need not end in a NUL.
    if (strncmp(label, name, BRISA_PKG_NAME_SIZE) == 0 &&
        (length == BRISA_PKG_NAME_SIZE || label[length] == 0)) {
      if (value != nullptr) *value = found;
      return BRISA_SUCCESS;
    }
    label = brisa_enum_labels(nullptr, 0, type, &state, &found);
  }
  return BRISA_ERR_CFG;
}

// The first two bytes of a boost entry are its address, and the first entry with the wanted
// address wins. The result points into the segment, so it is valid only as long as the segment's
// memory is. Nothing is stored when no entry matches.
BrisaStatus brisa_find_boost_entry(const uint8_t* seg, uint32_t seg_size, uint16_t addr,
                                   const uint8_t** entry) {
  if (seg == nullptr || entry == nullptr) return BRISA_ERR_PARAM;
  BrisaPkgEnum state = {};
  const uint8_t* boost =
      brisa_pkg_enum_entry(seg, seg_size, &state, BRISA_SID_BOOST, brisa_boost_entry_at);
  while (boost != nullptr) {
    if (Le16(boost) == addr) {
      *entry = boost;
      return BRISA_SUCCESS;
    }
    // The section type and the handler come from the state by now, so both are passed empty.
    boost = brisa_pkg_enum_entry(nullptr, 0, &state, 0, nullptr);
  }
  return BRISA_ERR_CFG;
}

/* ------------------------------------------------------------------------ */
/* Package operations                                                       */
/* ------------------------------------------------------------------------ */

BrisaStatus brisa_init_package_info(BrisaHw* hw, const uint8_t* pkg, uint32_t pkg_size) {
  brisa_debug(hw, 1, "brisa_init_package_info\n");
  if (pkg == nullptr) return BRISA_ERR_PARAM;
  uint32_t size = 0;
  const uint8_t* meta =
      brisa_find_segment_in_package(hw, BRISA_SEG_ID_METADATA, pkg, pkg_size, &size);
  if (meta == nullptr || size < kMetadataSize) {
    brisa_debug(hw, 2, "Did not find metadata segment in driver package\n");
    return BRISA_ERR_CFG;
  }
  // The results are stored step by step, so a failure further down leaves the values already
  // copied in hw.
  memcpy(&hw->pkg_ver, meta + kSegHdrSize, sizeof(hw->pkg_ver));
  memcpy(hw->pkg_name, meta + kSegHdrSize + 4, BRISA_PKG_NAME_SIZE);
  brisa_debug(hw, 0x10000, "Pkg: %d.%d.%d.%d, %s\n", hw->pkg_ver.major, hw->pkg_ver.minor,
              hw->pkg_ver.update, hw->pkg_ver.draft, NameText(hw->pkg_name).text);

  const uint8_t* seg = brisa_find_segment_in_package(hw, BRISA_SEG_ID_CONFIG, pkg, pkg_size, &size);
  if (seg == nullptr) {
    brisa_debug(hw, 2, "Did not find brisa segment in driver package\n");
    return BRISA_ERR_CFG;
  }
  memcpy(&hw->seg_ver, seg + 4, sizeof(hw->seg_ver));
  memcpy(hw->seg_name, seg + 12, BRISA_PKG_NAME_SIZE);
  brisa_debug(hw, 0x10000, "Brisa Pkg: %d.%d.%d.%d, %s\n", hw->seg_ver.major, hw->seg_ver.minor,
              hw->seg_ver.update, hw->seg_ver.draft, NameText(hw->seg_name).text);

  BrisaPkgInfoList* list =
      static_cast<BrisaPkgInfoList*>(brisa_malloc(sizeof(BrisaPkgInfoList), kFile));
  if (list == nullptr) return BRISA_ERR_NO_MEMORY;
  BrisaStatus status = brisa_aq_get_package_info_list(hw, list, sizeof(*list), nullptr);
  // The list holds four entries whatever count the firmware gives.
  uint32_t count =
      list->count < BRISA_PKG_INFO_MAX_ENTRIES ? list->count : BRISA_PKG_INFO_MAX_ENTRIES;
  if (status == BRISA_SUCCESS) {
    for (uint32_t i = 0; i < count; ++i) {
      const BrisaPkgInfoEntry& info = list->pkg_info[i];
      char flags[5] = {};
      int n = 0;
      // If the firmware marks several entries as active, the last one within the limit is kept.
      // The flags array has room for all four letters and stays NUL-terminated because it starts
      // zeroed.
      if (info.is_active != 0) {
        flags[n++] = 'A';
        hw->active_pkg_ver = info.ver;
        memcpy(hw->active_pkg_name, info.name, BRISA_PKG_NAME_SIZE);
      }
      if (info.is_active_at_boot != 0) flags[n++] = 'B';
      if (info.is_modified != 0) flags[n++] = 'M';
      if (info.is_in_nvm != 0) flags[n++] = 'N';
      brisa_debug(hw, 0x10000, "Pkg[%d]: %d.%d.%d.%d,%s,%s\n", i, info.ver.major, info.ver.minor,
                  info.ver.update, info.ver.draft, NameText(info.name).text, flags);
    }
  }
  brisa_free(list, kFile);
  return status;
}

// BRISA_ERR_AQ_NO_WORK is traced but still returned as it is, so brisa_download_package stops with
// that status and sends nothing.
BrisaStatus brisa_acquire_global_config_lock(BrisaHw* hw, uint16_t access) {
  BrisaStatus status = brisa_acquire_resource(hw, BRISA_GLOBAL_CFG_LOCK_RES_ID, access);
  if (status == BRISA_ERR_AQ_NO_WORK) brisa_debug(hw, 2, "Global config lock: No work to do\n");
  return status;
}

BrisaStatus brisa_release_global_config_lock(BrisaHw* hw) {
  return brisa_release_resource(hw, BRISA_GLOBAL_CFG_LOCK_RES_ID);
}

BrisaStatus brisa_acquire_change_lock(BrisaHw* hw, uint16_t access) {
  return brisa_acquire_resource(hw, BRISA_CHANGE_LOCK_RES_ID, access);
}

BrisaStatus brisa_release_change_lock(BrisaHw* hw) {
  return brisa_release_resource(hw, BRISA_CHANGE_LOCK_RES_ID);
}

// Sends the buffers of a segment in order while holding the global configuration lock. The first
// buffer that is malformed or refused ends the download; those sent before it are not taken back.
// The lock is released in either case, and an earlier failure takes precedence over the status of
// the release.
BrisaStatus brisa_download_package(BrisaHw* hw, const uint8_t* seg, uint32_t seg_size) {
  brisa_debug(hw, 1, "brisa_download_package\n");
  if (seg == nullptr || seg_size < kSegHdrSize) return BRISA_ERR_PARAM;
  TraceVersion(hw, "Segment version: %d.%d.%d.%d\n", seg + 4);
  brisa_debug(hw, 0x10000, "Seg: type 0x%X, size %d, name %s\n", Le32(seg), Le32(seg + 8),
              NameText(seg + 12).text);
  uint32_t count = 0;
  // The table is looked up before the lock is taken, so a malformed segment returns without having
  // to release anything.
  const uint8_t* table = brisa_find_buf_table(seg, seg_size, &count);
  if (table == nullptr) return BRISA_ERR_CFG;
  brisa_debug(hw, 0x10000, "Seg buffer count: %d\n", count);

  BrisaStatus status = brisa_acquire_global_config_lock(hw, BRISA_RES_WRITE);
  if (status != BRISA_SUCCESS) return status;
  uint32_t error_offset = 0;
  uint32_t error_info = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    uint32_t info = 0;
    status = SendPkgBuffer(hw, 0x0C40, table + 4 + uint64_t{i} * BRISA_PKG_BUF_SIZE, i + 1 == count,
                           &offset, &info);
    if (status != BRISA_SUCCESS) {
      brisa_debug(hw, 2, "Pkg download failed: offset %d, info %d\n", error_offset, error_info);
      break;
    }
    error_offset = offset;
    error_info = info;
  }
  // A lock the firmware keeps is a failure of a download that went well.
  BrisaStatus release = brisa_release_global_config_lock(hw);
  return status != BRISA_SUCCESS ? status : release;
}

// The buffers must lie one after another in memory. They are not changed, since SendPkgBuffer
// sends copies. This function takes the change lock itself, so the tunnel functions call it
// without holding that lock.
BrisaStatus brisa_update_package(BrisaHw* hw, BrisaPkgBuf* bufs, uint32_t count) {
  if (bufs == nullptr || count == 0) return BRISA_ERR_PARAM;
  BrisaStatus status = brisa_acquire_change_lock(hw, BRISA_RES_WRITE);
  if (status != BRISA_SUCCESS) return status;
  uint32_t error_offset = 0;
  uint32_t error_info = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t offset = 0;
    uint32_t info = 0;
    status = SendPkgBuffer(hw, 0x0C42, bufs[i].buf, i + 1 == count, &offset, &info);
    if (status != BRISA_SUCCESS) {
      brisa_debug(hw, 2, "Update package failed: offset %d, info %d\n", error_offset, error_info);
      break;
    }
    error_offset = offset;
    error_info = info;
  }
  BrisaStatus release = brisa_release_change_lock(hw);
  return status != BRISA_SUCCESS ? status : release;
}

// Spreads each of the low 16 bits over two: a 1 becomes 10 and a 0 becomes 01. Port 4789, or
// 0x12B5, gives 0x56599A66, the last digit 5 (0101) turning into 01 10 01 10, or 0x66. Higher bits
// of the value are ignored.
uint32_t brisa_calc_key_mask_pair(uint32_t value) {
  uint32_t result = 0;
  for (unsigned i = 0; i < 16; ++i) {
    uint32_t pair = ((value >> i) & 1) != 0 ? 2u : 1u;
    result |= pair << (2 * i);
  }
  return result;
}

/* ------------------------------------------------------------------------ */
/* Tunnels                                                                  */
/* ------------------------------------------------------------------------ */

uint16_t brisa_init_package_hints(BrisaHw* hw, const uint8_t* seg, uint32_t seg_size) {
  // The table is cleared even when no segment is given. Calling this again therefore forgets the
  // ports of tunnels already created, without telling the firmware.
  memset(&hw->tnl, 0, sizeof(hw->tnl));
  if (seg == nullptr) return 0;
  BrisaPkgEnum state = {};
  uint16_t value = 0;
  const char* label = brisa_enum_labels(seg, seg_size, BRISA_SID_LABEL, &state, &value);
  while (label != nullptr && hw->tnl.count < BRISA_TUNNEL_MAX_ENTRIES) {
    for (const BrisaTunnelPrefix& row : Global_BrisaTunnelPrefixes) {
      if (row.type == BRISA_TNL_LAST) break;
      size_t length = strlen(row.prefix);
      if (strncmp(label, row.prefix, length) == 0) {
        BrisaTunnelEntry& entry = hw->tnl.tbl[hw->tnl.count++];
        entry.type = row.type;
        entry.boost_addr = value;
        break;
      }
    }
    label = brisa_enum_labels(nullptr, 0, BRISA_SID_LABEL, &state, &value);
  }
  // The labels give only an address; this second pass looks up its boost entry. Without one the
  // entry stays invalid and is never picked for a tunnel. The pointers stored here lead into the
  // segment, which must stay in memory as long as tunnels are created or destroyed.
  for (uint16_t i = 0; i < hw->tnl.count; ++i) {
    BrisaTunnelEntry& entry = hw->tnl.tbl[i];
    if (brisa_find_boost_entry(seg, seg_size, entry.boost_addr, &entry.boost_entry) ==
        BRISA_SUCCESS) {
      entry.valid = 1;
    }
  }
  return hw->tnl.count;
}

bool brisa_tunnel_port_in_use(BrisaHw* hw, uint16_t port, uint16_t* index) {
  for (uint16_t i = 0; i < BRISA_TUNNEL_MAX_ENTRIES && i < hw->tnl.count; ++i) {
    if (hw->tnl.tbl[i].in_use != 0 && hw->tnl.tbl[i].port == port) {
      if (index != nullptr) *index = i;
      return true;
    }
  }
  return false;
}

// Requiring a valid entry also guarantees a boost entry pointer, which brisa_create_tunnel copies
// from without checking.
bool brisa_find_free_tunnel_entry(BrisaHw* hw, uint32_t type, uint16_t* index) {
  for (uint16_t i = 0; i < BRISA_TUNNEL_MAX_ENTRIES && i < hw->tnl.count; ++i) {
    const BrisaTunnelEntry& entry = hw->tnl.tbl[i];
    if (entry.valid != 0 && entry.in_use == 0 && entry.type == type) {
      if (index != nullptr) *index = i;
      return true;
    }
  }
  return false;
}

BrisaStatus brisa_create_tunnel(BrisaHw* hw, uint32_t type, uint16_t port) {
  // The check ignores the type, so a port can serve one tunnel only, even when the types differ.
  if (brisa_tunnel_port_in_use(hw, port, nullptr)) return BRISA_ERR_ALREADY_EXISTS;
  uint16_t index = 0;
  if (!brisa_find_free_tunnel_entry(hw, type, &index)) return BRISA_ERR_OUT_OF_RANGE;
  uint8_t* section = nullptr;
  BrisaBufBuild* bld = brisa_pkg_buffer_alloc_single_section(hw, BRISA_SID_BOOST,
                                                             4 + BRISA_BOOST_ENTRY_SIZE, &section);
  if (bld == nullptr) return BRISA_ERR_NO_MEMORY;
  const uint16_t one = 1;
  memcpy(section, &one, 2);
  // The package's own entry is the template, and the port is written into the copy, so the
  // original stays available for brisa_destroy_tunnel.
  memcpy(section + 4, hw->tnl.tbl[index].boost_entry, BRISA_BOOST_ENTRY_SIZE);
  uint32_t key = brisa_calc_key_mask_pair(port);
  // The port pattern goes into bytes 8 to 11 of the entry, highest byte first, unlike the
  // little-endian fields around it. Port 4789 is stored as 0x56 0x59 0x9A 0x66.
  section[4 + 8] = static_cast<uint8_t>(key >> 24);
  section[4 + 9] = static_cast<uint8_t>(key >> 16);
  section[4 + 10] = static_cast<uint8_t>(key >> 8);
  section[4 + 11] = static_cast<uint8_t>(key);
  BrisaStatus status = brisa_update_package(hw, brisa_pkg_buffer(bld), 1);
  // The table changes only after the firmware has accepted the update, so a failed call leaves the
  // entry free for another try.
  if (status == BRISA_SUCCESS) {
    hw->tnl.tbl[index].port = port;
    hw->tnl.tbl[index].in_use = 1;
  }
  brisa_pkg_buffer_free(hw, bld);
  return status;
}

// Undoes tunnels by sending the package's unchanged boost entries for them in a single update.
// With all set the port is ignored; otherwise at most one entry matches, because
// brisa_create_tunnel refuses a port already in use. If nothing matches, nothing is sent and the
// result is BRISA_ERR_DOES_NOT_EXIST.
BrisaStatus brisa_destroy_tunnel(BrisaHw* hw, uint16_t port, bool all) {
  uint8_t* section = nullptr;
  BrisaBufBuild* bld = brisa_pkg_buffer_alloc_single_section(hw, BRISA_SID_BOOST, 1500, &section);
  if (bld == nullptr) return BRISA_ERR_NO_MEMORY;
  uint16_t marked = 0;
  for (uint16_t i = 0; i < BRISA_TUNNEL_MAX_ENTRIES && i < hw->tnl.count; ++i) {
    BrisaTunnelEntry& entry = hw->tnl.tbl[i];
    if (entry.valid == 0 || entry.in_use == 0 || (!all && entry.port != port)) continue;
    // The entries marked go one after another, as the section's count
    // says, whatever their places in the table.
    memcpy(section + 4 + marked * BRISA_BOOST_ENTRY_SIZE, entry.boost_entry,
           BRISA_BOOST_ENTRY_SIZE);
    // The mark remembers which entries went into the update, so the second loop treats exactly
    // those.
    entry.marked = 1;
    ++marked;
  }
  BrisaStatus status = BRISA_ERR_DOES_NOT_EXIST;
  if (marked != 0) {
    memcpy(section, &marked, 2);
    status = brisa_update_package(hw, brisa_pkg_buffer(bld), 1);
    for (uint16_t i = 0; i < BRISA_TUNNEL_MAX_ENTRIES && i < hw->tnl.count; ++i) {
      BrisaTunnelEntry& entry = hw->tnl.tbl[i];
      if (entry.marked == 0) continue;
      // Entries are freed only if the update went through; after a failure they stay in use with
      // their ports and can be destroyed again. The marks are cleared either way, so that none is
      // left over for the next call.
      if (status == BRISA_SUCCESS) {
        entry.port = 0;
        entry.in_use = 0;
      }
      entry.marked = 0;
    }
  }
  brisa_pkg_buffer_free(hw, bld);
  return status;
}
