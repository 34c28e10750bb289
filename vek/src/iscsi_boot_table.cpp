// The iSCSI boot firmware table ("iBFT") in low memory, and whether it names
// an adapter as one of the system's two iSCSI boot NICs.

#include <string.h>

#include "vek/src/firmware_tables.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kTableBytes = 470;  // what is read of an accepted table
const uint32_t kHeaderBytes = 48;  // what is read to check the OEM ID
const uint32_t kOemIdOffset = 10;  // 6 characters
const uint32_t kNicOffsets[2] = {248, 408};
const int kChunkAttempts = 10;

void* AsPointer(uint64_t address) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(address));
}

}  // namespace

uint64_t _VekScanMemoryForIscsiTable(uint64_t start, uint32_t length) {
  if (length < kTableBytes) return 0;
  uint64_t mapped = 0;
  uint32_t mappedLength = length;
  if (VekMmapAddress(&mapped, start, &mappedLength) != VEK_SUCCESS) return 0;
  uint64_t found = 0;
  for (uint32_t at = 0; at + kTableBytes <= length && found == 0; at += 16) {
    char signature[4];
    VekKtoUMemcpy(signature, AsPointer(mapped + at), sizeof(signature));
    if (memcmp(signature, "iBFT", sizeof(signature)) != 0) continue;
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "iBFT signature found, checking the OEM ID\n");
    uint8_t header[kHeaderBytes];
    VekKtoUMemcpy(header, AsPointer(mapped + at), sizeof(header));
    char oemId[7] = {};
    memcpy(oemId, header + kOemIdOffset, 6);
    if (strncmp(oemId, VEK_MAKER_OEM_NAME, strlen(VEK_MAKER_OEM_NAME)) == 0) {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          "OEM ID Matched. Returning address of the table.\n");
      found = start + at;
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "OEM ID did not match (%s)\n", oemId);
    }
  }
  // A window that cannot be given back found nothing that can be trusted.
  if (VekUnmapAddress(mapped, start, length) != VEK_SUCCESS) return 0;
  return found;
}

uint64_t _VekFindIscsiIbftTable(void) {
  // The largest window low memory will map at once, halving from all of it.
  uint32_t chunk = VEK_LOW_MEMORY_SIZE;
  bool mapped = false;
  for (int attempt = 0; attempt < kChunkAttempts && !mapped; ++attempt) {
    uint64_t trial = 0;
    uint32_t length = chunk;
    if (VekMmapAddress(&trial, VEK_LOW_MEMORY_BASE, &length) == VEK_SUCCESS) {
      // A trial mapping that cannot be given back ends the scan.
      if (VekUnmapAddress(trial, VEK_LOW_MEMORY_BASE, chunk) != VEK_SUCCESS) return 0;
      mapped = true;
    } else {
      chunk /= 2;
    }
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Scanning low mem for iBFT table in %d byte chunks\n",
                      static_cast<int>(mapped ? chunk : chunk * 2));
  if (!mapped) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "VekMmapFailed, cannot look for iSCSI table\n");
    return 0;
  }
  // Each chunk after the first starts at the step after the last one its
  // predecessor examined, so that a table that crosses a chunk's end is
  // still seen whole in the next chunk. The last chunk ends with low memory:
  // its last step, 0xFFE20, is the last place a whole table can start.
  const uint64_t lowEnd = VEK_LOW_MEMORY_BASE + VEK_LOW_MEMORY_SIZE;
  const uint32_t advance = chunk - (kTableBytes + 15) / 16 * 16 + 16;
  uint64_t found = 0;
  for (uint64_t start = VEK_LOW_MEMORY_BASE; found == 0 && start < lowEnd; start += advance) {
    uint32_t length = start + chunk > lowEnd ? static_cast<uint32_t>(lowEnd - start) : chunk;
    found = _VekScanMemoryForIscsiTable(start, length);
    if (start + length >= lowEnd) break;
  }
  if (found != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Found iSCSI table at address 0x%08x\n",
                        static_cast<unsigned>(found));
  }
  return found;
}

bool VekIsAdapterIscsiBoot(const DeviceLocation* location) {
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Testing adapter for iSCSI boot\n");
  if (location == nullptr) return false;
  uint64_t table = _VekFindIscsiIbftTable();
  if (table == 0) return false;
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "Table was found. Comparing bus/dev/funcs.\n");
  uint8_t* bytes = static_cast<uint8_t*>(VEK_ALLOCATE(kTableBytes));
  if (bytes == nullptr) return false;
  bool match = false;
  if (_VekReadPhysicalMemory(table, bytes, kTableBytes)) {
    for (int nic = 0; nic < 2 && !match; ++nic) {
      const uint8_t* at = bytes + kNicOffsets[nic];
      unsigned word = static_cast<unsigned>(at[0] | at[1] << 8);
      unsigned bus = word >> 8, device = (word >> 3) & 0x1F, function = word & 0x7;
      VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                          nic == 0 ? "Testing against nic 1 @ b/d/f = %d/%d/%d\n"
                                   : "Testing against nic 2 @ b/d/f = %d/%d/%d\n",
                          bus, device, function);
      match = bus == location->Bus && device == VEK_LOCATION_DEVICE(*location) &&
              function == VEK_LOCATION_FUNCTION(*location);
    }
  }
  VEK_FREE(bytes);
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP, "iSCSI table was %s\n",
                      match ? "Found" : "Not Found");
  return match;
}
