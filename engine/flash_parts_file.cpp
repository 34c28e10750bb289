#include "engine/flash_parts_file.h"

#include <stdlib.h>
#include <string.h>

#include "framework/byte_order.h"
#include "framework/file_helpers.h"
#include "framework/string_helpers.h"

SpiDeviceRecord* g_pHistoricalDevices = nullptr;
u32 g_NumHistoricalDevices = 0;
char g_KnownVsccCreationTimeStr[kKnownVsccTimeSize] = {};
u32 g_VsccTableCreated = 0;

namespace {

constexpr const char* kKnownVsccFileName = "vsccommn.bin";
constexpr u32 kKnownVsccMagicOffset = 64;
constexpr u32 kKnownVsccVersionOffset = 68;
constexpr u32 kKnownVsccCountOffset = 72;
constexpr u32 kTextFieldCount = 7;

void FreeLists() {
  free(g_pSupportedDevices);
  g_pSupportedDevices = nullptr;
  g_NumSupportedDevices = 0;
  free(g_pHistoricalDevices);
  g_pHistoricalDevices = nullptr;
  g_NumHistoricalDevices = 0;
}

bool IsControl(u8 c) { return c < 0x20 || c >= 0x80; }

// Both lists from a known-VSCC table; the magic is tested only for a table
// read from a file.
bool ParseKnownVsccTable(const u8* table, u64 length, bool checkMagic) {
  if (table == nullptr) return false;
  if (checkMagic) {
    if (length <= kKnownVsccMagicOffset + 4) return false;
    if (GetLe32(table + kKnownVsccMagicOffset) != kKnownVsccMagic) return false;
  }
  if (length <= kKnownVsccHeaderSize) return false;
  if (table[kKnownVsccVersionOffset] != kKnownVsccVersion) return false;
  u32 count = GetLe16(table + kKnownVsccCountOffset);
  if (count == 0) return false;
  // The creation time must be a terminated text within its field.
  if (memchr(table, 0, kKnownVsccTimeSize) == nullptr) return false;
  if (CopyStr(g_KnownVsccCreationTimeStr, sizeof(g_KnownVsccCreationTimeStr),
              reinterpret_cast<const char*>(table)) != 0) {
    return false;
  }

  // A new table replaces whatever lists were loaded before.
  FreeLists();
  g_pSupportedDevices = static_cast<SpiDeviceRecord*>(calloc(count, sizeof(SpiDeviceRecord)));
  g_pHistoricalDevices = static_cast<SpiDeviceRecord*>(calloc(count, sizeof(SpiDeviceRecord)));
  if (g_pSupportedDevices == nullptr || g_pHistoricalDevices == nullptr) {
    FreeLists();
    return false;
  }

  // Records of seven bytes each: manufacturer, the two device-id bytes and
  // the VSCC value. Records whose device bytes are both 0 are historical
  // (manufacturer-only) entries.
  u32 supported = 0;
  u32 historical = 0;
  for (u64 at = kKnownVsccHeaderSize; at + kKnownVsccRecordSize <= length;
       at += kKnownVsccRecordSize) {
    const u8* record = table + at;
    u32 id = static_cast<u32>(record[0]) << 16 | static_cast<u32>(record[1]) << 8 | record[2];
    u32 vscc = GetLe32(record + 3);
    bool manufacturerOnly = record[1] == 0 && record[2] == 0;
    SpiDeviceRecord* list = manufacturerOnly ? g_pHistoricalDevices : g_pSupportedDevices;
    u32* filled = manufacturerOnly ? &historical : &supported;
    if (*filled >= count) continue;
    list[*filled].jedecId = id;
    list[*filled].vscc = vscc;
    ++*filled;
  }
  g_NumSupportedDevices = supported;
  g_NumHistoricalDevices = historical;
  g_VsccTableCreated = 1;
  return true;
}

// The next comma-separated field of a line (the line is cut in place);
// null once the line is used up.
char* NextField(char** cursor) {
  if (*cursor == nullptr) return nullptr;
  char* field = *cursor;
  char* comma = strchr(field, ',');
  if (comma != nullptr) {
    *comma = '\0';
    *cursor = comma + 1;
  } else {
    *cursor = nullptr;
  }
  return field;
}

// Reads the parts of a normalised text list into the supported list.
ToolErrorCode LoadTextLines(char* text, bool* sizeZero) {
  free(g_pSupportedDevices);
  g_pSupportedDevices = nullptr;
  g_NumSupportedDevices = 0;

  char* line = text;
  while (*line != '\0') {
    char* end = strchr(line, '\n');
    if (end != nullptr) *end = '\0';

    SpiDeviceRecord* grown = static_cast<SpiDeviceRecord*>(
        realloc(g_pSupportedDevices,
                (static_cast<size_t>(g_NumSupportedDevices) + 1) * sizeof(SpiDeviceRecord)));
    if (grown == nullptr) return kToolAllocationError;
    g_pSupportedDevices = grown;
    SpiDeviceRecord& record = g_pSupportedDevices[g_NumSupportedDevices];
    memset(&record, 0, sizeof(record));

    char* cursor = line;
    for (u32 field = 0; field < kTextFieldCount; ++field) {
      char* value = NextField(&cursor);
      if (value == nullptr) break;
      switch (field) {
        case 0: {
          u32 rc = CopyStr(record.name, sizeof(record.name), value);
          // The record of a bad line is not kept; the ones before it are.
          if (rc != 0) return rc;
          break;
        }
        case 1:
          record.jedecId = kJedecIdFromPart | (strtoul(value, nullptr, 16) & 0x00FFFFFF);
          break;
        case 2: {
          unsigned long long bits = strtoull(value, nullptr, 0);
          record.size = static_cast<u32>(bits >> 3);
          if (bits == 0) *sizeZero = true;
          break;
        }
        case 3:
          record.eraseBlockSize = static_cast<u32>(strtoul(value, nullptr, 0));
          break;
        case 4:
          record.eraseOpcode = static_cast<u8>(strtol(value, nullptr, 0));
          break;
        case 5:
          record.writeGranularity = static_cast<u8>(strtoul(value, nullptr, 0));
          break;
        case 6:
          record.writeStatusEnable = static_cast<u8>(strtoul(value, nullptr, 0));
          break;
      }
    }
    ++g_NumSupportedDevices;
    if (end == nullptr) break;
    line = end + 1;
  }
  return 0;
}

ToolErrorCode ValidateSupportedList() {
  for (u32 i = 0; i < g_NumSupportedDevices; ++i) {
    const SpiDeviceRecord& r = g_pSupportedDevices[i];
    if (r.eraseBlockSize != 256 && r.eraseBlockSize != 4096 && r.eraseBlockSize != 65536) {
      return kErrInvalidEraseBlockSize;
    }
    if (r.writeGranularity != 1 && r.writeGranularity != 64) return kErrInvalidWriteGranularity;
    if (r.writeStatusEnable > 1) return kErrInvalidWriteStatusEnable;
  }
  return 0;
}

}  // namespace

void ResetFlashPartsState() {
  FreeLists();
  memset(g_KnownVsccCreationTimeStr, 0, sizeof(g_KnownVsccCreationTimeStr));
  g_VsccTableCreated = 0;
}

u32 PreProcessFileBuffer(char* buffer, u64 length, u64 capacity) {
  if (buffer == nullptr || length > (~0ull - 2) / 2) return 0;
  // Each line can gain a comma and the text a final line feed, so the work
  // area has room for twice the input.
  char* work = static_cast<char*>(calloc(2 * length + 2, 1));
  if (work == nullptr) return 0;

  enum State { kLineStart, kComment, kLeadingBlank, kOpen };
  State state = kLineStart;
  u64 out = 0;
  for (u64 i = 0; i < length; ++i) {
    u8 c = static_cast<u8>(buffer[i]);
    switch (state) {
      case kComment:
        if (c == '\n') state = kLineStart;
        break;
      case kLineStart:
        if (c == ';') {
          state = kComment;
        } else if (c == '\n') {
          // Empty lines vanish.
        } else if (!IsControl(c) && c != ' ') {
          work[out++] = static_cast<char>(c);
          state = kOpen;
        } else {
          state = kLeadingBlank;
        }
        break;
      case kLeadingBlank:
        if (c == '\n') {
          state = kLineStart;
        } else if (!IsControl(c)) {
          work[out++] = static_cast<char>(c);
          state = kOpen;
        }
        break;
      case kOpen:
        if (!IsControl(c)) {
          work[out++] = static_cast<char>(c);
        } else if (c == '\n') {
          if (work[out - 1] != ',') work[out++] = ',';
          work[out++] = '\n';
          state = kLineStart;
        }
        break;
    }
  }
  if (out == 0 || work[out - 1] != '\n') work[out++] = '\n';

  // The whole result or nothing: a cut text would lose its last lines.
  if (out + 1 > capacity) {
    free(work);
    return 0;
  }
  memset(buffer, 0, capacity);
  memcpy(buffer, work, out);
  free(work);
  return 1;
}

ToolErrorCode SpiLoadDevicesFile(const char* path) {
  if (path == nullptr) return kToolInternalError;
  FILE* file = nullptr;
  u32 rc = FileOpen(path, "rb", &file);
  if (rc != 0) return rc;
  u64 size = 0;
  rc = FileGetSize(file, &size);
  if (rc != 0) {
    (void)FileClose(file);  // read only: nothing to lose
    return rc;
  }
  if (size == 0) {
    (void)FileClose(file);  // read only: nothing to lose
    return kErrFileSizeZero;
  }
  // Room for the content, a line feed and two NULs, and for the normalised
  // text, which can grow to twice the content.
  u64 capacity = 2 * (size + 1) + 2;
  char* buffer = static_cast<char*>(calloc(capacity, 1));
  if (buffer == nullptr) {
    (void)FileClose(file);  // read only: nothing to lose
    return kErrPartsFileAllocation;
  }
  u64 read = 0;
  rc = FileRead(file, buffer, size, &read);
  if (rc == 0 && read < size) rc = kErrFileRead;
  if (rc != 0) {
    (void)FileClose(file);  // read only: nothing to lose
    free(buffer);
    return rc;
  }

  u32 result = 0;
  if (strstr(path, kKnownVsccFileName) != nullptr) {
    if (!ParseKnownVsccTable(reinterpret_cast<const u8*>(buffer), size, true)) {
      result = kErrPartsFileParse;
    }
  } else {
    buffer[size] = '\n';
    if (PreProcessFileBuffer(buffer, size + 1, capacity) == 0) {
      result = kErrPartsFileParse;
    } else {
      bool sizeZero = false;
      result = LoadTextLines(buffer, &sizeZero);
      if (result == 0) {
        result = ValidateSupportedList();
        if (result == 0 && sizeZero) result = kToolInternalError;
      }
    }
  }
  (void)FileClose(file);  // read only: nothing to lose
  free(buffer);
  return result;
}

u32 CreateKnownVsccCheckTable(const u8* buffer, u64 length) {
  if (buffer == nullptr || length <= kKnownVsccHeaderSize) return 0;
  return ParseKnownVsccTable(buffer, length, false) ? 1 : 0;
}

u32 GetKnownVsccTableCreateTime(char* text, u32 size) {
  if (text == nullptr) return 0;
  u64 length = strnlen(g_KnownVsccCreationTimeStr, sizeof(g_KnownVsccCreationTimeStr));
  if (length >= size) return 0;
  memcpy(text, g_KnownVsccCreationTimeStr, length);
  text[length] = '\0';
  return 1;
}

void UninitializeVsccCheck() {
  if (g_VsccTableCreated == 0) return;
  g_NumInstalledDevices = 0;
  FreeLists();
  g_UseHwSequencing = 0;
  g_DescriptorValid = 0;
  g_HwSequencingAvail = 0;
  // The window is given back by SpiRelease or the platform layer's
  // shut-down; the flash code stops using it here.
  g_pSpiControllerWindow = nullptr;
  g_SpiControllerWindowPhysical = 0;
  g_VsccTableCreated = 0;
}
