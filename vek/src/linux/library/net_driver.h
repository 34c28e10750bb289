// The operating system's network drivers of the adapter families: which
// driver is bound to a PCI function and which interface it has, binding and
// unbinding, taking the interface up and down, their versions, and NVM
// access through the driver's ethtool EEPROM interface.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vek.h"
#include "vek/src/linux/library/adapter_attach.h"

struct ethtool_drvinfo;

// The OS network drivers by family id.
#define VEK_HOLM_DRIVER_NAME "holm"
#define VEK_TERVO_DRIVER_NAME "tervo"
#define VEK_QUARN_DRIVER_NAME "quarn"

// The longest version text taken from the module information.
#define VEK_BASE_DRIVER_VERSION_MAX 30

// Where sysfs lists the drivers and the network interfaces.
#define VEK_SYSFS_PCI_DRIVERS "/sys/bus/pci/drivers"
#define VEK_SYSFS_CLASS_NET "/sys/class/net"

// The binding poll: a check at once and after each of 20 waits of 500 ms.
#define VEK_BIND_POLL_WAITS 20
#define VEK_BIND_POLL_WAIT_MS 500

// Runs the module-information program for the driver (the name is one
// argument, never seen by a shell) and delivers the "version" field.
VekStatus _VekOsSpecGetBaseDriverVersionViaCommand(const char* driverName, char* version,
                                                   uint32_t capacity);

// ---------------------------------------------------------------------------
// Names

// "SSSS:BB:DD.F", the name under which sysfs lists the function. False when
// it does not fit.
bool _VekFormatDeviceString(char* buffer, size_t size, DeviceLocation location);
// A driver or interface name that may stand as one path component and as
// one argument of a program: not empty, no '/', not "." or "..", and no
// leading '-' (an option to the program).
bool _VekIsUsableOsName(const char* name);

// The names of a function's driver and interface, and the function of an
// interface, are declared with the adapter's OS side (adapter_attach.h):
// the driver name is copied bounded by the capacity (VEK_NOT_ENOUGH_SPACE
// when it does not fit with its terminator, VEK_UNKNOWN_BASE_DRIVER_NAME
// when no driver holds the function); the interface is found in the
// driver's "net" directory of the function (skipped without a usable driver
// name), then among "/sys/class/net" by the bus information its driver
// reports, then by trying "eth0" to "eth127".

// The driver-information request for the interface on a datagram socket;
// the ioctl's own result (errno set on failure).
int _VekOsSpecDriverInfoRequest(int socket, const char* interfaceName,
                                struct ethtool_drvinfo* info);

// ---------------------------------------------------------------------------
// Binding and the interface's state

// Binding waits until the binding shows (is gone): a check at once and
// after each of VEK_BIND_POLL_WAITS waits, then VEK_BASE_DRIVER_CANNOT_LOAD
// (_UNLOAD). Up and down run "ifconfig NAME up|down"; reload is up, down, up.

// What "ifconfig NAME" says of the interface.
enum VekInterfaceState {
  VEK_INTERFACE_STATE_UNKNOWN = 0,  // the program did not run or knows no such interface
  VEK_INTERFACE_STATE_UP = 1,
  VEK_INTERFACE_STATE_DOWN = 2,
};
VekInterfaceState _VekOsSpecGetInterfaceState(const char* interfaceName);
// True when the program's output shows the UP flag ("flags=...<UP,...>" or a
// word "UP" of the flags line), not merely the letters somewhere.
bool _VekIsUpFlagShown(const char* output);

// ---------------------------------------------------------------------------
// NVM through the driver

// Access codes of the NVM access word (bits 8-11 of the magic field).
#define VEK_NVM_ACCESS_WRITE_START 0x100u
#define VEK_NVM_ACCESS_WRITE_CONTINUE 0x000u
#define VEK_NVM_ACCESS_WRITE_END 0x200u
#define VEK_NVM_ACCESS_SINGLE 0x300u
#define VEK_NVM_ACCESS_ERASE 0x400u
#define VEK_NVM_ACCESS_CHECKSUM 0xA00u
#define VEK_NVM_ACCESS_COMMAND 0xF00u
#define VEK_NVM_ACCESS_REFUSED 0xFFFFFFFFu

// Access types of the callers.
#define VEK_NVM_TYPE_WRITE_START 0u
#define VEK_NVM_TYPE_WRITE_CONTINUE 1u
#define VEK_NVM_TYPE_WRITE_END 2u
#define VEK_NVM_TYPE_READ 3u
#define VEK_NVM_TYPE_CHECKSUM 4u
#define VEK_NVM_TYPE_ERASE 5u
#define VEK_NVM_TYPE_COMMAND 6u

// ethtool EEPROM commands.
#define VEK_ETHTOOL_GET_EEPROM 0x0Bu
#define VEK_ETHTOOL_SET_EEPROM 0x0Cu

#pragma pack(push, 1)
// The ethtool EEPROM command block; the data bytes follow it.
struct VekEepromCommand {
  uint32_t Command;
  uint32_t Magic;  // device id << 16 | access code | module
  uint32_t Offset;
  uint32_t Length;
};
#pragma pack(pop)
static_assert(sizeof(VekEepromCommand) == 16, "the EEPROM command header is 16 bytes");

// The access code for the type in the transaction state (and the state's
// change), or VEK_NVM_ACCESS_REFUSED.
uint32_t _VekOsIoctlAccessTypeTranslation(uint32_t accessType, uint8_t* state);
// The process-wide transaction states, 0 at first.
extern uint8_t Global_NvmWriteState;
extern uint8_t Global_NvmReadState;
