// PCI through sysfs. Every configuration access opens the function's
// "config" file, checks that the file reaches the dword and closes it again
// (a run of dwords read together shares one open); nothing is cached.

#include "vek/src/linux/library/pci_sysfs.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "os/os_calls.h"
#include "vek/src/status_codes.h"

bool _VekFormatPciDevicePath(char* buffer, size_t size, const DeviceLocation* location,
                             const char* leaf) {
  int length;
  if (leaf != nullptr) {
    length = snprintf(buffer, size, VEK_SYSFS_PCI_DEVICES "/%04x:%02x:%02x.%x/%s",
                      location->Segment, location->Bus, VEK_LOCATION_DEVICE(*location),
                      VEK_LOCATION_FUNCTION(*location), leaf);
  } else {
    length =
        snprintf(buffer, size, VEK_SYSFS_PCI_DEVICES "/%04x:%02x:%02x.%x", location->Segment,
                 location->Bus, VEK_LOCATION_DEVICE(*location), VEK_LOCATION_FUNCTION(*location));
  }
  return length > 0 && static_cast<size_t>(length) < size;
}

namespace {

// Opens the config file and checks that it holds the first `bytes` bytes.
// Returns the descriptor (and, when asked, the file's size), or -1.
int OpenConfig(const DeviceLocation& location, int flags, uint64_t bytes,
               uint64_t* size = nullptr) {
  char path[128];
  if (!_VekFormatPciDevicePath(path, sizeof(path), &location, "config")) return -1;
  int fd = Os().open(path, flags | O_CLOEXEC, 0);
  if (fd < 0) return -1;
  struct stat st;
  if (Os().fstat(fd, &st) != 0 || st.st_size < 0 || static_cast<uint64_t>(st.st_size) < bytes) {
    Os().close(fd);
    return -1;
  }
  if (size != nullptr) *size = static_cast<uint64_t>(st.st_size);
  return fd;
}

void PutLittleEndian(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}  // namespace

VekStatus _VekOSReadPciConfig32Sysfs(DeviceLocation location, uint32_t dwordIndex,
                                     uint32_t* value) {
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  *value = 0;
  uint64_t offset = static_cast<uint64_t>(dwordIndex) * 4;
  int fd = OpenConfig(location, O_RDONLY, offset + 4);
  if (fd < 0) return VEK_INVALID_PCI_SLOT;
  uint8_t bytes[4];
  // The kernel gives an unprivileged reader only the header; a short read is
  // a failure, never a 0 value.
  ssize_t got = Os().pread(fd, bytes, sizeof(bytes), static_cast<off_t>(offset));
  Os().close(fd);
  if (got != static_cast<ssize_t>(sizeof(bytes))) return VEK_INVALID_PCI_SLOT;
  *value = GetLittleEndian(bytes);
  return VEK_SUCCESS;
}

VekStatus _VekOSWritePciConfig32Sysfs(DeviceLocation location, uint32_t dwordIndex,
                                      uint32_t value) {
  uint64_t offset = static_cast<uint64_t>(dwordIndex) * 4;
  int fd = OpenConfig(location, O_WRONLY, offset + 4);
  if (fd < 0) return VEK_INVALID_PCI_SLOT;
  uint8_t bytes[4];
  PutLittleEndian(bytes, value);
  ssize_t put = Os().pwrite(fd, bytes, sizeof(bytes), static_cast<off_t>(offset));
  Os().close(fd);
  return put == static_cast<ssize_t>(sizeof(bytes)) ? VEK_SUCCESS : VEK_INVALID_PCI_SLOT;
}

VekStatus _VekOSWritePciConfigVariableSysfs(DeviceLocation location, uint32_t dwordIndex,
                                            uint8_t byteEnables, uint32_t value) {
  byteEnables &= VEK_BYTE_ENABLE_DWORD;
  if (byteEnables == 0) return VEK_INVALID_PARAMETER;
  uint64_t offset = static_cast<uint64_t>(dwordIndex) * 4;
  int fd = OpenConfig(location, O_WRONLY, offset + 4);
  if (fd < 0) return VEK_INVALID_PCI_SLOT;
  uint8_t bytes[4];
  PutLittleEndian(bytes, value);
  VekStatus status = VEK_SUCCESS;
  unsigned first = 0;
  while (first < 4 && status == VEK_SUCCESS) {
    if ((byteEnables & (1u << first)) == 0) {
      ++first;
      continue;
    }
    unsigned end = first;
    while (end < 4 && (byteEnables & (1u << end)) != 0) ++end;
    size_t length = end - first;
    ssize_t put = Os().pwrite(fd, bytes + first, length, static_cast<off_t>(offset + first));
    if (put != static_cast<ssize_t>(length)) status = VEK_INVALID_PCI_SLOT;
    first = end;
  }
  Os().close(fd);
  return status;
}

VekStatus _VekOSReadPciConfigSpaceSysfs(DeviceLocation location, uint32_t count, uint32_t* image) {
  if (image == nullptr) return VEK_INVALID_PARAMETER;
  image[0] = 0;
  uint8_t buffer[4096];  // the largest configuration space
  uint64_t bytes = static_cast<uint64_t>(count) * 4;
  if (bytes > sizeof(buffer)) return VEK_INVALID_PCI_SLOT;
  int fd = OpenConfig(location, O_RDONLY, bytes);
  if (fd < 0) return VEK_INVALID_PCI_SLOT;
  ssize_t got = Os().pread(fd, buffer, static_cast<size_t>(bytes), 0);
  Os().close(fd);
  if (got != static_cast<ssize_t>(bytes)) return VEK_INVALID_PCI_SLOT;
  for (uint32_t i = 0; i < bytes / 4; ++i) image[i] = GetLittleEndian(buffer + 4 * i);
  return VEK_SUCCESS;
}

VekStatus _VekOSReadPciConfigDwordsSysfs(DeviceLocation location, uint32_t count, uint32_t* image,
                                         uint32_t* read) {
  *read = 0;
  if (count == 0) return VEK_SUCCESS;
  // One open for every dword; each is then read as _VekOSReadPciConfig32Sysfs
  // reads it: within the file's size, four bytes or a failure.
  uint64_t size = 0;
  int fd = OpenConfig(location, O_RDONLY, 0, &size);
  if (fd < 0) return VEK_INVALID_PCI_SLOT;
  VekStatus status = VEK_SUCCESS;
  uint32_t done = 0;
  for (; done < count; ++done) {
    const uint64_t offset = static_cast<uint64_t>(done) * 4;
    uint8_t bytes[4];
    if (size < offset + 4 || Os().pread(fd, bytes, sizeof(bytes), static_cast<off_t>(offset)) !=
                                 static_cast<ssize_t>(sizeof(bytes))) {
      status = VEK_INVALID_PCI_SLOT;
      break;
    }
    image[done] = GetLittleEndian(bytes);
  }
  Os().close(fd);
  *read = done;
  return status;
}

VekStatus _VekReadPciDeviceSysfs(DeviceLocation* locations, uint16_t* count) {
  if (count == nullptr) return VEK_INVALID_PARAMETER;
  OsDir* dir = Os().opendir(VEK_SYSFS_PCI_DEVICES);
  if (dir == nullptr) {
    *count = 0;
    return VEK_INITIALIZATION_FAILED;
  }
  uint16_t capacity = *count;
  uint16_t found = 0;
  while (found < UINT16_MAX) {
    if (locations != nullptr && found >= capacity) break;
    struct dirent* entry = Os().readdir(dir);
    if (entry == nullptr) break;
    if (entry->d_name[0] == '.') continue;
    unsigned segment, bus, device, function;
    char tail;
    // Only names of the kernel's form count, so that counting and listing
    // always agree.
    if (sscanf(entry->d_name, "%04x:%02x:%02x.%x%c", &segment, &bus, &device, &function, &tail) !=
            4 ||
        segment > 0xFF || bus > 0xFF || device > 0x1F || function > 7) {
      continue;
    }
    if (locations != nullptr) {
      DeviceLocation& location = locations[found];
      location.Bus = static_cast<uint8_t>(bus);
      location.DeviceFunction = VEK_DEVICE_FUNCTION(device, function);
      location.Reserved0 = 0;
      location.Segment = static_cast<uint8_t>(segment);
    }
    ++found;
  }
  Os().closedir(dir);
  *count = found;
  return VEK_SUCCESS;
}

namespace {

// The attribute that switches the function on or off: "enable", or "enabled"
// on older kernels. False when neither can be read and written.
bool FindEnableAttribute(const char* deviceDir, char* attribute, size_t size) {
  static const char* const kNames[] = {"enable", "enabled"};
  for (const char* name : kNames) {
    int length = snprintf(attribute, size, "%s/%s", deviceDir, name);
    if (length <= 0 || static_cast<size_t>(length) >= size) return false;
    if (Os().access(attribute, R_OK | W_OK) == 0) return true;
  }
  return false;
}

bool HasBoundDriver(const char* deviceDir) {
  char path[160];
  int length = snprintf(path, sizeof(path), "%s/driver", deviceDir);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof(path)) return false;
  struct stat st;
  return Os().lstat(path, &st) == 0;
}

// Writes the one character into the attribute; false when it was not taken.
bool WriteAttribute(const char* attribute, char value) {
  int fd = Os().open(attribute, O_WRONLY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  ssize_t put = Os().write(fd, &value, 1);
  int savedErrno = errno;
  Os().close(fd);
  errno = savedErrno;
  return put == 1;
}

}  // namespace

VekStatus _VekOsPciDeviceEnableSysfs(DeviceLocation location) {
  char deviceDir[128];
  char attribute[160];
  if (!_VekFormatPciDevicePath(deviceDir, sizeof(deviceDir), &location, nullptr)) {
    return VEK_PCI_CONFIG_NOT_AVAILABLE;
  }
  if (HasBoundDriver(deviceDir)) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsPciDeviceEnableSysfs: Detected system driver - skipping device "
                        "enabling through sysfs\n");
    return VEK_SUCCESS;
  }
  if (!FindEnableAttribute(deviceDir, attribute, sizeof(attribute))) {
    VekMaskedDebugPrint(
        VEK_DEBUG_DEVICE_SETUP,
        "_VekOsPciDeviceEnableSysfs: Could not enable device through sysfs (%s/enable "
        "and %s/enabled not available)\n",
        deviceDir, deviceDir);
    return VEK_PCI_CONFIG_NOT_AVAILABLE;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                      "_VekOsPciDeviceEnableSysfs: Enabling device through sysfs\n");
  if (!WriteAttribute(attribute, '1')) {
    int error = errno;
    char command[200];
    snprintf(command, sizeof(command), "echo 1 > %s", attribute);
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "_VekOsPciDeviceEnableSysfs: Command '%s' failed - errno: %s\n", command,
                        strerror(error));
    return VEK_PCI_CONFIG_NOT_AVAILABLE;
  }
  return VEK_SUCCESS;
}

VekStatus _VekOsPciDeviceDisableSysfs(DeviceLocation location) {
  char deviceDir[128];
  char attribute[160];
  if (!_VekFormatPciDevicePath(deviceDir, sizeof(deviceDir), &location, nullptr)) {
    return VEK_SUCCESS;
  }
  if (HasBoundDriver(deviceDir)) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "_VekOsPciDeviceDisableSysfs: Detected system driver - skipping device "
                        "disabling through sysfs\n");
    return VEK_SUCCESS;
  }
  if (!FindEnableAttribute(deviceDir, attribute, sizeof(attribute))) {
    VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                        "_VekOsPciDeviceDisableSysfs: Could not disable device through sysfs\n");
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_DEVICE_SETUP,
                      "_VekOsPciDeviceDisableSysfs: Disabling device through sysfs\n");
  // Best effort at release: the result stays 0 whatever the write did.
  WriteAttribute(attribute, '0');
  return VEK_SUCCESS;
}

uint32_t VekGetPhysicalSlotNumber(const DeviceLocation* location) {
  const uint32_t kNoSlot = 0xFFFFFFFFu;
  if (location == nullptr) return kNoSlot;
  OsDir* dir = Os().opendir(VEK_SYSFS_PCI_SLOTS);
  if (dir == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "Error: Could not open slots directory\n");
    return kNoSlot;
  }
  uint32_t slot = kNoSlot;
  for (struct dirent* entry = Os().readdir(dir); entry != nullptr; entry = Os().readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char path[1024];
    int length =
        snprintf(path, sizeof(path), "%s/%s/%s", VEK_SYSFS_PCI_SLOTS, entry->d_name, "address");
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path)) {
      VekMaskedDebugPrint(VEK_DEBUG_OS, "Error: Too long slots directory\n");
      break;
    }
    FILE* file = Os().fopen(path, "r");
    if (file == nullptr) {
      VekMaskedDebugPrint(VEK_DEBUG_OS, "Error: Could not open slot file\n");
      continue;
    }
    char line[16];
    char* got = fgets(line, sizeof(line), file);
    fclose(file);
    if (got == nullptr) {
      VekMaskedDebugPrint(VEK_DEBUG_OS, "Error: Could not read slot file to buffer\n");
      break;
    }
    unsigned segment, bus, device;
    if (sscanf(line, "%x:%x:%x", &segment, &bus, &device) < 3) {
      VekMaskedDebugPrint(VEK_DEBUG_OS, "Error: Incorrect slot file structure\n");
      break;
    }
    if (segment == location->Segment && bus == location->Bus &&
        device == VEK_LOCATION_DEVICE(*location)) {
      slot = static_cast<uint32_t>(strtoul(entry->d_name, nullptr, 0));
      break;
    }
  }
  Os().closedir(dir);
  return slot;
}
