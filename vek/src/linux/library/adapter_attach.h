// The operating-system side of an adapter: its attach and release, the OS
// network driver behind it, interrupts and DMA memory for it.
#pragma once

#include <stdint.h>

#include "vek.h"

#pragma pack(push, 1)
// Shared with the helper driver (24 bytes of non-paged memory). The driver
// sets the interrupt-seen flag.
struct KernelModeContext {
  uint32_t Reserved0;  // 0
  uint8_t InterruptSeen;
  uint8_t Reserved5[3];
  uint64_t RegisterWindow;  // virtual address of the mapped register BAR
  uint32_t InterruptLine;
  uint32_t MacTypeLow;  // the low 32 bits of the MAC type
};
#pragma pack(pop)
static_assert(sizeof(KernelModeContext) == 24, "the kernel-mode block is 24 bytes");

#define VEK_INTERFACE_NAME_SIZE 16
#define VEK_OS_DRIVER_NAME_SIZE 256

// The addresses of an interface noted before its driver is stopped.
#define VEK_NOTED_ADDRESSES 16
#define VEK_LIFETIME_FOREVER 0xFFFFFFFFu

// One address of an interface as the kernel lists it.
struct NotedAddress {
  uint8_t Family;        // AF_INET or AF_INET6
  uint8_t PrefixLength;  // bits of the prefix
  uint8_t Scope;         // RT_SCOPE_
  uint8_t HasPeer;       // Peer is the other end of a point-to-point link
  uint8_t HasBroadcast;  // IPv4: Broadcast was set
  uint8_t Reserved[3];
  uint32_t Flags;      // the IFA_F_ flags the address was added with
  uint32_t Preferred;  // lifetimes left in seconds, VEK_LIFETIME_FOREVER for none
  uint32_t Valid;
  uint8_t Local[16];  // 4 bytes for IPv4
  uint8_t Peer[16];
  uint8_t Broadcast[4];
  char Label[VEK_INTERFACE_NAME_SIZE];  // IPv4: the address's label, empty for none
};

// An interface's state before its driver was stopped: what the release puts
// back after the driver is bound again (the kernel brings the interface back
// down, with its default MTU, no address and maybe another name).
struct NotedInterface {
  uint8_t Noted;  // 1: the rest holds the interface's state
  uint8_t Up;     // administratively up
  uint8_t Reserved[2];
  uint32_t Mtu;
  uint32_t AddressCount;
  char Name[VEK_INTERFACE_NAME_SIZE];
  NotedAddress Addresses[VEK_NOTED_ADDRESSES];
};

// One per attached adapter, made by the attach and freed by the release.
struct DeviceContext {
  uint8_t InUseMark;      // the value last sent to the helper driver
  uint8_t DriverStopped;  // driverless: the attach unbound the OS driver, the release binds it
  uint8_t HoldTaken;      // the stop-driver hold is held through HoldDescriptor
  uint8_t Reserved1[5];
  KernelModeContext* KernelContext;  // helper-driver mode only
  uint64_t KernelDeviceHandle;       // from the helper driver's resource request
  char InterfaceName[VEK_INTERFACE_NAME_SIZE];
  char OsDriverName[VEK_OS_DRIVER_NAME_SIZE];
  int32_t HoldDescriptor;
  NotedInterface Interface;  // noted before the driver was stopped
};

// Attach and release. The attach runs after the record is set up and before
// the module initialises the adapter; the post-initialisation after the
// module succeeded (the register window and MAC type are known then).
VekStatus _VekInitializeAdapterOs(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                  struct AdapterStructure* adapter, uint32_t initFlags);
VekStatus _VekPostInitializeAdapterOs(struct AdapterStructure* adapter);
VekStatus _VekFillDeviceContext(struct AdapterStructure* adapter, DeviceLocation* location,
                                DeviceContext* context);
VekStatus _VekReleaseAdapterOs(struct AdapterStructure* adapter);
VekStatus _VekOsSpecInitializeAdapterWithTullDriver(DeviceLocation* location,
                                                    VEK_DEVICE* deviceInformation,
                                                    struct AdapterStructure* adapter,
                                                    uint32_t initFlags);
VekStatus _VekOsSpecInitializeAdapterInDriverlessMode(DeviceLocation* location,
                                                      VEK_DEVICE* deviceInformation,
                                                      struct AdapterStructure* adapter,
                                                      uint32_t initFlags);
VekStatus _VekOsSpecReleaseAdapterInDriverlessMode(struct AdapterStructure* adapter);
VekStatus _VekOsSpecReleaseAdapterInTullMode(struct AdapterStructure* adapter);

// The stop-driver hold: one open with VEK_ADAPTER_INIT_STOP_OS_DRIVER holds
// an adapter at a time, across processes. It is an exclusive lock of the
// function's file in a directory that only the library's user may write;
// the kernel drops the lock when the holder's descriptor closes, at release
// or when the holder dies, so a crash leaves nothing held. VEK_SUCCESS with
// *descriptor the lock's, VEK_ADAPTER_ALREADY_IN_USE while another holds
// it, VEK_RESOURCE_UNAVAILABLE when no lock can be had there.
#define VEK_HOLD_DIRECTORY "/run/vek"
VekStatus _VekTakeAdapterHold(const char* directory, DeviceLocation location, int* descriptor);
// Gives the hold back (closes the lock's descriptor; -1 is nothing).
void _VekGiveAdapterHold(int* descriptor);

// The interface's state through the kernel's routing messages (a netlink
// socket): its name, administrative state, MTU and addresses. The note
// fails (false, traced) when the interface cannot be read. The restoration
// finds the function's interface again (through sysfs, the driver named),
// renames it back where its name changed and the noted name is free, and
// puts back the MTU, the state and the addresses; the name it has at the
// end is left in interfaceName (VEK_INTERFACE_NAME_SIZE bytes). Each step
// that fails is traced and the rest goes on; the first failure is the
// result (VEK_INTERFACE_NAME_NOT_FOUND when the interface did not come
// back).
bool _VekNoteInterfaceState(const char* interfaceName, NotedInterface* noted);
VekStatus _VekRestoreInterfaceState(DeviceLocation* location, const char* driverName,
                                    const NotedInterface* noted, char* interfaceName);

// Interrupts through the helper driver: its result word, 1 without it.
VekStatus _VekInitializeInterruptsOs(struct AdapterStructure* adapter);
VekStatus _VekUninitializeInterruptsOs(struct AdapterStructure* adapter);
bool _VekHasInterruptOccurredOs(struct AdapterStructure* adapter);

// DMA memory for the adapter, through its kernel device handle (0 in
// driverless mode).
void* _VekAllocateMemoryNonPagedOs(struct AdapterStructure* adapter, uint32_t size,
                                   uint32_t alignment, uint64_t* physicalAddress);
void _VekFreeMemoryNonPagedOs(struct AdapterStructure* adapter, void* address);

// The OS network driver of an attached adapter (each tests the record's
// self-check word first).
VekStatus _VekConnectToBaseDriver(struct AdapterStructure* adapter);
VekStatus _VekDisconnectFromBaseDriver(struct AdapterStructure* adapter);
bool _VekIsBaseDriverStopped(struct AdapterStructure* adapter);
VekStatus _VekStartBaseDriver(struct AdapterStructure* adapter);
VekStatus _VekStopBaseDriver(struct AdapterStructure* adapter);
bool _VekIsBaseDriverAvailable(DeviceLocation* location);
bool _VekIsBaseDriverBinded(DeviceLocation* location, const char* driverName);
VekStatus _VekOsSpecBindBaseDriver(DeviceLocation* location, const char* driverName);
VekStatus _VekOsSpecUnbindBaseDriver(DeviceLocation* location, const char* driverName);
VekStatus _VekOsSpecUpBaseDriver(const char* interfaceName);
VekStatus _VekOsSpecDownBaseDriver(const char* interfaceName);
VekStatus _VekOsSpecReloadBaseDriver(const char* interfaceName);

// Names of the driver and the interface of a device.
VekStatus _VekOsSpecFindBaseDriverName(DeviceLocation* location, char* buffer, uint32_t capacity);
VekStatus _VekOsSpecFindInterfaceName(DeviceLocation* location, const char* driverName,
                                      char* interfaceName);
VekStatus _VekOsSpecFindInterfaceNameFromSysFs(DeviceLocation* location, const char* driverName,
                                               char* interfaceName);
VekStatus _VekOsSpecGuessInterfaceName(DeviceLocation* location, const char* ignored,
                                       char* interfaceName);
VekStatus _VekOsSpecGetDeviceLocationFromInterfaceName(const char* interfaceName,
                                                       DeviceLocation* location);

// NVM through the OS network driver's EEPROM interface (access types 0-6).
VekStatus _VekBaseDriverWriteFlash(VekAdapterHandle handle, uint32_t accessType, uint32_t module,
                                   uint32_t offset, uint8_t* data, uint32_t length);
VekStatus _VekBaseDriverReadFlashEx(VekAdapterHandle handle, uint32_t accessType, uint32_t module,
                                    uint32_t offset, uint8_t* buffer, uint32_t length);
VekStatus _VekBaseDriverReadFlash(VekAdapterHandle handle, uint32_t module, uint32_t offset,
                                  uint8_t* buffer, uint32_t length);
VekStatus _VekBaseDriverReadEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t* value);
VekStatus _VekBaseDriverWriteEeprom16(VekAdapterHandle handle, uint32_t accessType,
                                      uint32_t wordOffset, uint16_t* value);
VekStatus _VekBaseDriverEraseFlashModule(VekAdapterHandle handle, uint32_t module, uint16_t length);
VekStatus _VekBaseDriverSendCommand(VekAdapterHandle handle, uint8_t* buffer, uint32_t size);
VekStatus _VekBaseDriverReceiveWriteback(VekAdapterHandle handle, uint8_t* buffer, uint32_t length);
