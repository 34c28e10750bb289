// Start-up and shut-down of the OS layer, and the management of the helper
// driver: installed, loaded, version, reference count, loading, unloading.
//
// Programs are always run from an argument vector without a shell, so no
// text taken from the system (the kernel release, the host name) is ever
// interpreted by one.
#include "vek/src/linux/library/os_init.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "os/os_calls.h"
#include "vek/src/debug_log.h"
#include "vek/src/device_records.h"
#include "vek/src/firmware_tables.h"
#include "vek/src/linux/library/helper_driver.h"
#include "vek/src/linux/library/memory_map.h"
#include "vek/src/linux/library/os_services.h"
#include "vek/src/pci_express.h"
#include "vek/src/status_codes.h"

OsVariables Global_OsVariables = {0, 0, -1, 0, -1, {}};

namespace {

// Where the library's own lines for the user go (standard output unless the
// program chose standard error).
int gScreenDescriptor = STDOUT_FILENO;

// The line is the last word before a refusal: a screen that cannot take it
// changes nothing of the refusal.
void WriteStdout(const char* text) { (void)Os().write(gScreenDescriptor, text, strlen(text)); }

void KernelRelease(char* release, size_t size) {
  struct utsname names = {};
  release[0] = '\0';
  if (Os().uname(&names) == 0) snprintf(release, size, "%s", names.release);
}

bool IsKernel24(const char* release) { return strncmp(release, "2.4", 3) == 0; }

// "/lib/modules/<release>/kernel/drivers/net/trelvik.ko", or the variant in
// its own folder on the host named exactly "KORDOS".
void ModuleFilePath(const char* release, char* path, size_t size) {
  char host[256] = {};
  if (Os().gethostname(host, sizeof(host) - 1) != 0) host[0] = '\0';
  if (strcmp(host, "KORDOS") == 0) {
    snprintf(path, size, "/lib/modules/%s/kernel/drivers/net/trelvik/trelvik.ko", release);
  } else {
    snprintf(path, size, "/lib/modules/%s/kernel/drivers/net/trelvik.ko", release);
  }
}

// The command line of an argument vector, for messages.
void JoinCommand(const char* const* argv, char* text, size_t size) {
  size_t used = 0;
  text[0] = '\0';
  for (int i = 0; argv[i] != nullptr && used + 1 < size; ++i) {
    int written = snprintf(text + used, size - used, i == 0 ? "%s" : " %s", argv[i]);
    if (written < 0) break;
    used += (size_t)written;
  }
}

// One OS-specific request on a descriptor of its own, "/dev/vek" opened
// read-only. Returns -1 when the node cannot be opened, -2 when the ioctl
// fails, else 0.
int RequestOnOwnDescriptor(DriverIoctlRequest* request) {
  int descriptor = Os().open(VEK_TULL_NODE, O_RDONLY | O_CLOEXEC, 0);
  if (descriptor < 0) return -1;
  int result = _VekSendDriverRequest(descriptor, VEK_IOCTL_OS, request);
  int savedErrno = errno;
  Os().close(descriptor);
  errno = savedErrno;
  return result < 0 ? -2 : 0;
}

VekStatus ChangeReferenceCounter(uint64_t function) {
  if (!VekIsTullDriverLoaded()) return VEK_TULL_DRIVER_NOT_LOADED;
  DriverIoctlRequest request = {};
  request.Function = function;
  request.PayloadSize = 4;
  return RequestOnOwnDescriptor(&request) == 0 ? VEK_SUCCESS : VEK_DRIVER_CONNECTION_FAILED;
}

VekStatus DriverLogs(uint8_t enable, const char* function, const char* notConnected) {
  if (!VekIsTullDriverConnected()) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s", notConnected);
    return VEK_TULL_DRIVER_NOT_CONNECTED;
  }
  if (_VekEnableDebugPrintIoctl(enable) < 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "%s: Ioctl command failed, errno = 0x%x\n", function, errno);
    return VEK_DRIVER_CONNECTION_FAILED;
  }
  return VEK_SUCCESS;
}

}  // namespace

// ---------------------------------------------------------------------------
// Start and stop

void VekSendScreenMessagesToStandardError(uint8_t on) {
  gScreenDescriptor = on != 0 ? STDERR_FILENO : STDOUT_FILENO;
}

VekStatus VekInitializeOsEx(uint32_t flags) {
  const bool driverlessOnly = (flags & 0xFFu) != 0;
  const bool fallBack = ((flags >> 8) & 0xFFu) != 0;
  const uint8_t acceptOtherVersion = ((flags >> 16) & 0xFFu) != 0 ? 1 : 0;
  const bool sysfsOnly = (flags & VEK_OS_INIT_SYSFS_ONLY) != 0;
  VekStatus status = VEK_SUCCESS;

  _VekInitializeDebugPrintFromEnvironment();

  if (!VekIsTargetOperatingSystem(nullptr)) {
    WriteStdout("Attempt to Load on Incorrect OS");
    VekMaskedDebugPrint(VEK_DEBUG_OS, "Attempt to Load on Incorrect OS\n");
    status = VEK_INCORRECT_OS;
  } else if (VekCheckSecurity() != VEK_SUCCESS) {
    WriteStdout("Insufficient security to access the VEK APIs");
    VekMaskedDebugPrint(VEK_DEBUG_OS, "Insufficient security to access the VEK APIs\n");
    status = VEK_ACCESS_DENIED;
  } else {
    _VekOsSpecInitializeGlobalPointers();
    bool tryDriverless = true;
    if (sysfsOnly) {
      // Neither the helper driver nor /dev/mem: sysfs alone.
      Global_OsVariables.DriverMode = 0;
      Global_OsVariables.SysfsOnly = 1;
      VekMaskedDebugPrint(VEK_DEBUG_OS,
                          "VekInitializeOsEx: sysfs-only mode initialized, nothing is mapped\n");
      tryDriverless = false;
    } else if (!driverlessOnly) {
      status = VekInitializeTullDriverMode(acceptOtherVersion);
      if (status == VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_OS, "VekInitializeOsEx: TULL driver mode initialized\n");
        tryDriverless = false;
      } else if (!fallBack) {
        VekMaskedDebugPrint(VEK_DEBUG_OS,
                            "VekInitializeOsEx: Failed to connect with TULL driver, status: 0x%x\n",
                            status);
        tryDriverless = false;
      } else {
        // A driver refused after it was connected (a virtual machine, a
        // failed shared set-up) must not go on serving the driverless mode
        // that replaces it, as its mapping would. The refusal is the answer.
        (void)_VekDisconnectFromTullDriver();
      }
    }
    if (tryDriverless) {
      status = VekInitializeDriverlessMode();
      if (status == VEK_SUCCESS) {
        VekMaskedDebugPrint(VEK_DEBUG_OS, "VekInitializeOsEx: Driverless mode initialized\n");
      } else {
        VekMaskedDebugPrint(
            VEK_DEBUG_OS, "VekInitializeOsEx: Failed to initialize driverless mode, status: 0x%x\n",
            status);
      }
    }
  }

  // Every start-up ends with the environment report; its facts are gathered
  // even when no mask lets it print.
  Global_PrintEnvironmentalInfo = 1;
  _VekDebugPrintEnvInfo();
  return status;
}

VekStatus VekInitializeOs(void) { return VekInitializeOsEx(VEK_INIT_FLAG_FALLBACK); }

VekStatus VekExitOs(void) {
  // Mappings still recorded are given back first, while everything they
  // were made through is still there.
  _VekOsSpecReleaseMemoryTables();

  VekStatus status = _VekDisconnectFromMemDriver();
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "Cannot disconnect from mem driver: 0x%X\n", status);
  }
  if (VekIsTullDriverConnected()) {
    VekStatus unload = _VekUnloadTullDriver();
    if (unload != VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_OS, "VekExitOs: Cannot unload TULL driver - 0x%X\n", unload);
      status = unload;
    }
  }

  // Return every global to its state at program start, so that the layer
  // can be started again in the same process: an armed interval timer, the
  // state block, the substitutions, the PCI Express configuration store,
  // the cached MCFG allocations, and the debug log's files, masks and flags.
  _VekOsSpecReleaseTimers();
  (void)_VekDisconnectFromTullDriver();  // a stop goes on; what it releases is gone either way
  Global_OsVariables = OsVariables{0, 0, -1, 0, -1, {}};
  _VekResetSubstDeviceTable();
  _VekResetPciExpConfigStore();
  _VekResetAcpiMcfgCache();
  _VekResetDebugPrint();
  return status;
}

VekStatus VekInitializeDriverlessMode(void) {
  Global_OsVariables.DriverMode = 0;
  return _VekOsSpecInitializationSharedForAllModes();
}

VekStatus VekInitializeTullDriverMode(uint8_t acceptOtherVersion) {
  VekStatus status = _VekOsSpecInitializeTullDriverConnection(acceptOtherVersion);
  if (status != VEK_SUCCESS) {
    WriteStdout("Connection to TULL driver failed - please reinstall it!");
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "VekInitializeTullDriverMode: Connection to TULL driver failed\n");
    return status;
  }

  uint8_t isVirtual = 0;
  status = VekIsVirtualMachine(&isVirtual);
  if (status != VEK_SUCCESS) {
    WriteStdout("Cannot verify OS domain. Please try to reinstall TULL driver");
    return status;
  }
  if (isVirtual != 0) {
    WriteStdout("Virtual machine detected - it is not supported.");
    return VEK_INCORRECT_OS;
  }

  status = _VekOsSpecInitializationSharedForAllModes();
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "VekInitializeTullDriverMode: Fail during shared initialization - %s\n",
                        _VekStatusText(status));
  } else {
    Global_OsVariables.DriverMode = 1;
  }
  return status;
}

VekStatus _VekOsSpecInitializationSharedForAllModes(void) {
  if (_VekOsSpecIsMappingByTullDriverPossible()) {
    Global_OsVariables.PhysicalMemoryDescriptor = Global_OsVariables.TullDriverDescriptor;
    return VEK_SUCCESS;
  }
  VekStatus status = _VekConnectToMemDriver();
  if (status != VEK_SUCCESS) {
    WriteStdout("Cannot connect to /dev/mem device.");
    VekMaskedDebugPrint(VEK_DEBUG_OS, "Cannot connect to mem device, status code: %s\n",
                        _VekStatusText(status));
  }
  return status;
}

void _VekOsSpecInitializeGlobalPointers(void) {
  Global_OsVariables = OsVariables{0, 0, -1, 0, -1, {}};
  _VekOsSpecResetMemoryTables();
  _VekResetSubstDeviceTable();
  _VekResetPciExpConfigStore();
}

VekStatus _VekConnectToMemDriver(void) {
  if (Global_OsVariables.PhysicalMemoryDescriptor > 0) return VEK_RESOURCE_UNAVAILABLE;
  // Close-on-exec: the programs the layer runs must not inherit /dev/mem.
  int descriptor = Os().open("/dev/mem", O_RDWR | O_CLOEXEC, 0);
  Global_OsVariables.PhysicalMemoryDescriptor = descriptor;
  if (descriptor <= 0) {
    if (descriptor == 0) Os().close(descriptor);
    Global_OsVariables.PhysicalMemoryDescriptor = -1;
    return VEK_ACCESS_DENIED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekDisconnectFromMemDriver(void) {
  int descriptor = Global_OsVariables.PhysicalMemoryDescriptor;
  Global_OsVariables.PhysicalMemoryDescriptor = -1;
  if (descriptor == -1 || descriptor == Global_OsVariables.TullDriverDescriptor) return VEK_SUCCESS;
  return Os().close(descriptor) == 0 ? VEK_SUCCESS : VEK_ACCESS_DENIED;
}

bool _VekOsSpecIsMappingByTullDriverPossible(void) {
  if (!VekIsTullDriverConnected()) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecIsMappingByTullDriverPossible: Tull driver not connected - "
                        "mapping with /dev/vek is not possible!\n");
    return false;
  }

  char release[65];
  KernelRelease(release, sizeof(release));
  int major = 0, minor = 0, patch = 0, build = 0;
  sscanf(release, "%d.%d.%d.%d", &major, &minor, &patch, &build);
  bool xen = strstr(release, "xen") != nullptr || strstr(release, "Xen") != nullptr ||
             strstr(release, "XEN") != nullptr;
  if (xen && (major < 3 || (major == 3 && minor <= 15))) {
    Global_OsVariables.MappingDisabled = 1;
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecIsMappingByTullDriverPossible: Memory mapping not supported - "
                        "Xen with TULL driver\n");
    return false;
  }
  if (_VekIsIommuEnabled()) {
    Global_OsVariables.MappingDisabled = 1;
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecIsMappingByTullDriverPossible: Memory mapping not supported - "
                        "IOMMU with TULL driver\n");
    return false;
  }

  void* mapping = Os().mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED,
                            Global_OsVariables.TullDriverDescriptor, 0);
  if (mapping == MAP_FAILED) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekOsSpecIsMappingByTullDriverPossible: Map memory failure - (old TULL "
                        "driver version?)\n");
    return false;
  }
  Os().munmap(mapping, 1);
  VekMaskedDebugPrint(
      VEK_DEBUG_OS,
      "_VekOsSpecIsMappingByTullDriverPossible: Memory mapping supported - /dev/vek\n");
  return true;
}

// ---------------------------------------------------------------------------
// The helper driver

bool VekIsTullDriverInstalled(void) {
  char release[65];
  KernelRelease(release, sizeof(release));
  if (IsKernel24(release)) return true;
  char path[256];
  ModuleFilePath(release, path, sizeof(path));
  const char* const argv[] = {"ls", path, nullptr};
  return _VekSilentCommand(argv, VEK_NO_SUCH_FILE) == VEK_SUCCESS;
}

bool VekIsTullDriverLoaded(void) {
  // The module list, searched for the module's name as a grep of it would.
  static const char* const kLsmod[] = {"lsmod", nullptr};
  OsRunResult result = {};
  bool loaded = false;
  if (Os().run(kLsmod, &result) == 0 && result.output != nullptr) {
    loaded = strstr(result.output, VEK_TULL_MODULE_NAME) != nullptr;
  }
  free(result.output);
  return loaded;
}

bool VekIsTullDriverConnected(void) { return Global_OsVariables.TullDriverDescriptor > 0; }

VekStatus VekGetDriverVersion(char* version) {
  if (version == nullptr) return VEK_INVALID_PARAMETER;
  if (!VekIsTullDriverLoaded()) return VEK_TULL_DRIVER_NOT_LOADED;

  DriverIoctlRequest request = {};
  request.Function = VEK_OS_DRIVER_VERSION;
  request.PayloadSize = VEK_TULL_VERSION_SIZE;
  int result = RequestOnOwnDescriptor(&request);
  if (result == -1) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "VekGetDriverVersion: Cannot connect to the TULL driver\n");
    return VEK_DRIVER_CONNECTION_FAILED;
  }
  if (result != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "VekGetDriverVersion: Ioctl command failed: Result = %d , errno = 0x%x\n",
                        -1, errno);
    return VEK_DRIVER_CONNECTION_FAILED;
  }
  const char* text = reinterpret_cast<const char*>(request.Payload);
  size_t length = strnlen(text, VEK_TULL_VERSION_SIZE - 1);
  if (length == 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "VekGetDriverVersion: Version returned by the TULL driver is empty\n");
    return VEK_DRIVER_CONNECTION_FAILED;
  }
  memcpy(version, text, length);
  version[length] = '\0';
  return VEK_SUCCESS;
}

bool _VekIsTullDriverVersionCorrect(void) {
  if (!VekIsTullDriverLoaded()) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekIsTullDriverVersionCorrect: Driver not loaded or not connected\n");
    return false;
  }
  char version[VEK_TULL_VERSION_SIZE] = {};
  VekStatus status = VekGetDriverVersion(version);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(
        VEK_DEBUG_OS, "_VekIsTullDriverVersionCorrect: Cannot read driver version: 0x%x\n", status);
    return false;
  }
  char required[16];
  snprintf(required, sizeof(required), "%d.%d", VEK_TULL_REQUIRED_MAJOR, VEK_TULL_REQUIRED_MINOR);
  if (strncmp(version, required, strlen(required)) != 0) {
    VekMaskedDebugPrint(
        VEK_DEBUG_OS,
        "_VekIsTullDriverVersionCorrect: Version not correct - Required %s, Found %s\n", required,
        version);
    return false;
  }
  return true;
}

VekStatus _VekOsSpecInitializeTullDriverConnection(uint8_t acceptOtherVersion) {
  if (VekIsTullDriverLoaded() && acceptOtherVersion == 0 && !_VekIsTullDriverVersionCorrect()) {
    VekStatus status = _VekUnloadTullDriver();
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(
          VEK_DEBUG_OS,
          "_VekOsSpecInitializeTullDriverConnection: Cannot unload old TULL driver - %s\n",
          _VekStatusText(status));
    }
  }
  if (!VekIsTullDriverLoaded()) {
    VekStatus status = _VekLoadTullDriver();
    if (status != VEK_SUCCESS) return status;
  }
  if (acceptOtherVersion == 0 && !_VekIsTullDriverVersionCorrect()) {
    return VEK_TULL_DRIVER_WRONG_VERSION;
  }
  if (_VekConnectToTullDriver() == VEK_SUCCESS) return VEK_SUCCESS;

  VekStatus status = _VekReloadTullDriver();
  if (status != VEK_SUCCESS) return status;
  if (_VekConnectToTullDriver() == VEK_SUCCESS) return VEK_SUCCESS;
  status = _VekMakeTullDriverNode();
  if (status != VEK_SUCCESS) return status;
  return _VekConnectToTullDriver();
}

VekStatus _VekConnectToTullDriver(void) {
  if (VekIsTullDriverConnected()) return VEK_RESOURCE_UNAVAILABLE;
  if (!VekIsTullDriverLoaded()) return VEK_TULL_DRIVER_NOT_LOADED;
  int descriptor = Os().open(VEK_TULL_NODE, O_RDWR | O_CLOEXEC, 0);
  Global_OsVariables.TullDriverDescriptor = descriptor < 0 ? -1 : descriptor;
  if (descriptor <= 0) return VEK_ACCESS_DENIED;
  return _VekIncrementTullDriverReferenceCounter();
}

VekStatus _VekDisconnectFromTullDriver(void) {
  if (!VekIsTullDriverConnected()) return VEK_SUCCESS;
  Os().close(Global_OsVariables.TullDriverDescriptor);
  Global_OsVariables.TullDriverDescriptor = -1;
  return _VekDecrementTullDriverReferenceCounter();
}

VekStatus _VekLoadTullDriver(void) {
  if (VekIsTullDriverLoaded()) return VEK_SUCCESS;
  if (!VekIsTullDriverInstalled()) return VEK_TULL_DRIVER_NOT_INSTALLED;

  char release[65];
  KernelRelease(release, sizeof(release));
  char path[256];
  ModuleFilePath(release, path, sizeof(path));
  const char* const byName[] = {"insmod", "-f", "-k", "-s", VEK_TULL_MODULE_NAME, nullptr};
  const char* const byFile[] = {"insmod", path, nullptr};
  const char* const* insmod = IsKernel24(release) ? byName : byFile;

  char command[320];
  if (_VekSilentCommand(insmod, VEK_TULL_DRIVER_CANNOT_LOAD) != VEK_SUCCESS) {
    JoinCommand(insmod, command, sizeof(command));
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekLoadTullDriver: %s command failed\n", command);
    const char* const modprobe[] = {"modprobe", VEK_TULL_MODULE_NAME, nullptr};
    VekStatus status = _VekSilentCommand(modprobe, VEK_TULL_DRIVER_CANNOT_LOAD);
    if (status != VEK_SUCCESS) {
      JoinCommand(modprobe, command, sizeof(command));
      VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekLoadTullDriver: %s command failed\n", command);
      return status;
    }
  }
  return _VekMakeTullDriverNode();
}

namespace {

// The major number of the driver's line in "/proc/devices": its leading
// decimal number, when the rest of the line names the driver itself
// ("240 vek"), else -1. A line without the number, or another driver whose
// name only begins so, would make a node of another device.
int DriverMajorOf(const char* line) {
  const char* at = line;
  while (*at == ' ' || *at == '\t') ++at;
  long major = 0;
  const char* digits = at;
  while (*at >= '0' && *at <= '9' && major <= 0xFFF) major = major * 10 + (*at++ - '0');
  if (at == digits || major == 0 || major > 0xFFF) return -1;
  if (strncmp(at, " vek", 4) != 0) return -1;
  at += 4;
  while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n') ++at;
  return *at == '\0' ? static_cast<int>(major) : -1;
}

}  // namespace

VekStatus _VekMakeTullDriverNode(void) {
  int descriptor = Os().open(VEK_TULL_NODE, O_RDONLY | O_CLOEXEC, 0);
  if (descriptor >= 0) {
    Os().close(descriptor);
    return VEK_SUCCESS;
  }
  FILE* devices = Os().fopen("/proc/devices", "r");
  if (devices == nullptr) return VEK_TULL_DRIVER_CANNOT_LOAD;
  char line[320];
  int major = -1;
  while (major < 0 && fgets(line, sizeof(line), devices) != nullptr) {
    if (strstr(line, " vek") != nullptr) major = DriverMajorOf(line);
  }
  fclose(devices);
  if (major < 0) return VEK_TULL_DRIVER_CANNOT_LOAD;
  // The node is the driver's door to physical memory: root only.
  if (Os().mknod(VEK_TULL_NODE, S_IFCHR | 0600, makedev((unsigned)major, 0)) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekMakeTullDriverNode: mknod %s failed: %s\n",
                        VEK_TULL_NODE, strerror(errno));
    return VEK_TULL_DRIVER_CANNOT_LOAD;
  }
  return VEK_SUCCESS;
}

VekStatus _VekIncrementTullDriverReferenceCounter(void) {
  return ChangeReferenceCounter(VEK_OS_INCREMENT_REFERENCE_COUNT);
}

VekStatus _VekDecrementTullDriverReferenceCounter(void) {
  return ChangeReferenceCounter(VEK_OS_DECREMENT_REFERENCE_COUNT);
}

uint32_t _VekGetTullDriverReferenceCounter(void) {
  if (!VekIsTullDriverLoaded()) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekGetTullDriverReferenceCounter: Driver is not loaded\n");
    return 0xFFFFFFFFu;
  }
  DriverIoctlRequest request = {};
  request.Function = VEK_OS_GET_REFERENCE_COUNT;
  request.PayloadSize = 4;
  int result = RequestOnOwnDescriptor(&request);
  if (result == -1) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekGetTullDriverReferenceCounter: Cannot open vek device\n");
    return 0xFFFFFFFFu;
  }
  if (result != 0) return 0xFFFFFFFFu;
  uint32_t count;
  memcpy(&count, request.Payload, sizeof(count));
  return count;
}

VekStatus _VekUnloadTullDriver(void) {
  if (!VekIsTullDriverLoaded()) return VEK_SUCCESS;
  VekStatus status = _VekDisconnectFromTullDriver();
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS,
                        "_VekUnloadTullDriver: Error while disconnecting from TULL driver: 0x%X\n",
                        status);
  }
  // Another process still holding the driver keeps it loaded; a count that
  // cannot be read does not.
  uint32_t count = _VekGetTullDriverReferenceCounter();
  if (count != 0xFFFFFFFFu && count > 0) {
    VekMaskedDebugPrint(
        VEK_DEBUG_OS, "_VekUnloadTullDriver: Driver in use - reference counter = %d\n", (int)count);
    return VEK_DRIVER_ALREADY_IN_USE;
  }

  VekStatus result = VEK_SUCCESS;
  if (Os().unlink(VEK_TULL_NODE) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekUnloadTullDriver: Unlink failed: %s\n", strerror(errno));
    result = VEK_TULL_DRIVER_CANNOT_UNLOAD;
  }
  if (Os().delete_module(VEK_TULL_MODULE_NAME, O_NONBLOCK | O_TRUNC) != 0) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekUnloadTullDriver: delete_module failed: %s\n",
                        strerror(errno));
    return VEK_TULL_DRIVER_CANNOT_UNLOAD;
  }
  return result;
}

VekStatus _VekReloadTullDriver(void) {
  VekStatus status = _VekUnloadTullDriver();
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekReloadTullDriver: Cannot unload TULL driver - 0x%X\n",
                        status);
  }
  return _VekLoadTullDriver();
}

VekStatus VekIsVirtualMachine(uint8_t* isVirtual) {
  if (isVirtual == nullptr) return VEK_INVALID_PARAMETER;
  if (!VekIsTullDriverConnected()) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "VekIsVirtualMachine: TULL driver not connected\n");
    return VEK_TULL_DRIVER_NOT_CONNECTED;
  }
  uint32_t domain = 0;
  VekStatus status = VekGetOsRunDomain(&domain);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "VekIsVirtualMachine: IOCTL error. VekStatus = %s\n",
                        _VekStatusText(status));
    return status;
  }
  if (domain == VEK_DOMAIN_XEN_GUEST) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "VekIsVirtualMachine: Domain DomU\n");
    *isVirtual = 1;
  } else {
    *isVirtual = 0;
  }
  return VEK_SUCCESS;
}

VekStatus _VekEnableTullDriverLogs(void) {
  return DriverLogs(1, "_VekEnableTullDriverLogs",
                    "_VekEnableTullDriverLogs: TULL driver not connected!\n");
}

VekStatus _VekDisableTullDriverLogs(void) {
  return DriverLogs(0, "_VekDisableTullDriverLogs",
                    "_VekDisableTullDriverLogs: TULL driver not connected!\n");
}

VekStatus _VekPrintTullDriverLogs(void) {
  // Follows the system log until the user interrupts it.
  Os().system("tail -f /var/log/messages");
  return VEK_SUCCESS;
}

// ---------------------------------------------------------------------------
// Programs

VekStatus _VekSilentCommand(const char* const* argv, VekStatus failureStatus) {
  if (argv == nullptr || argv[0] == nullptr) return VEK_INVALID_PARAMETER;
  OsRunResult result = {};
  int started = Os().run(argv, &result);
  int savedErrno = errno;
  free(result.output);
  if (started != 0 || result.exitStatus != 0) {
    char command[320];
    JoinCommand(argv, command, sizeof(command));
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekSilentCommand: Cannot execute command %s - errno %d\n",
                        command, started != 0 ? savedErrno : 0);
    return failureStatus;
  }
  return VEK_SUCCESS;
}

const char* _VekGetCurrentShell(void) {
  FILE* pipe = Os().popen("echo $0", "r");
  if (pipe == nullptr) {
    VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekGetCurrentShell: Cannot open pipe - using /bin/sh\n");
    return "/bin/sh";
  }
  char word[64] = {};
  int scanned = fscanf(pipe, "%63s", word);
  Os().pclose(pipe);
  if (scanned == 1 && strcmp(word, "-tcsh") == 0) return "/bin/tcsh";
  if (scanned == 1 && strcmp(word, "sh") == 0) return "/bin/sh";
  VekMaskedDebugPrint(VEK_DEBUG_OS, "_VekGetCurrentShell: Unknown shell '%s' - using /bin/sh\n",
                      word);
  return "/bin/sh";
}

VekStatus _VekScanResponseOfCommand(const char* const* argv, VekStatus failureStatus,
                                    const char* format, ...) {
  if (argv == nullptr || argv[0] == nullptr || format == nullptr) return VEK_INVALID_PARAMETER;
  OsRunResult result = {};
  if (Os().run(argv, &result) != 0 || result.output == nullptr) {
    free(result.output);
    return failureStatus;
  }
  va_list args;
  va_start(args, format);
  int scanned = vsscanf(result.output, format, args);
  va_end(args);
  free(result.output);
  return scanned >= 1 ? VEK_SUCCESS : failureStatus;
}
