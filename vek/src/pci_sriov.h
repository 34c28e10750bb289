// SR-IOV inside the library: a physical function's SR-IOV capability (found
// on its extended capability list), where its virtual functions sit on the
// bus (routing id = the PF's + First VF Offset + i x VF Stride), and what
// each of them is: the PF's vendor, the capability's VF device id, and its
// slices of the VF BARs (one BAR's size apart, as the BARs are sized).
#pragma once

#include <stdint.h>

#include "vek.h"

// Offsets in the capability.
#define VEK_SRIOV_CONTROL 0x08u  // bit 0 VF Enable, bit 3 VF Memory Space Enable
#define VEK_SRIOV_TOTAL_VFS 0x0Cu
#define VEK_SRIOV_NUM_VFS 0x10u
#define VEK_SRIOV_OFFSET_STRIDE 0x14u
#define VEK_SRIOV_VF_DEVICE_ID 0x18u  // in the upper half
#define VEK_SRIOV_SYSTEM_PAGE 0x20u
#define VEK_SRIOV_VF_BAR0 0x24u
#define VEK_SRIOV_VF_ENABLE 0x1u
#define VEK_SRIOV_VF_MEMORY_ENABLE 0x8u
#define VEK_SRIOV_VF_BARS 6u

struct VekSriov {
  uint32_t Offset;  // of the capability
  uint32_t Control;
  uint16_t TotalVfs;
  uint16_t NumVfs;
  uint16_t FirstVfOffset;
  uint16_t VfStride;
  uint16_t VfDeviceId;
  uint32_t VfBar[VEK_SRIOV_VF_BARS];  // as read, flag bits included
};

// The function's SR-IOV capability; VEK_PCI_CAPABILITY_NOT_FOUND without one.
VekStatus _VekReadSriov(const DeviceLocation& pf, VekSriov* sriov);

// VF Enable set and at least one VF.
bool _VekSriovVfsEnabled(const VekSriov& sriov);

// VF vf's place on the bus as a plain location (bus, device and function,
// segment of the PF); false when its routing id would pass 0xFFFF.
bool _VekSriovVfLocation(const DeviceLocation& pf, const VekSriov& sriov, uint32_t vf,
                         DeviceLocation* location);

// The inverse: the number of the VF at the function's routing id, or -1
// when no VF of the capability's offset and stride sits there.
int32_t _VekSriovVfNumber(const DeviceLocation& pf, const VekSriov& sriov,
                          const DeviceLocation& function);

// VF vf's memory windows as the record's resources (count and bases, flag
// bits cleared): each implemented VF BAR in order, a 64-bit one taking the
// next as its upper half, VF vf's slice at the BAR + vf x the BAR's size.
// Sizing a BAR (for a VF past the first) writes all ones to it with VF
// Memory Space Enable cleared and puts both back.
VekStatus _VekSriovVfResources(const DeviceLocation& pf, const VekSriov& sriov, uint32_t vf,
                               VEK_DEVICE* device);

// The physical function whose enabled VFs include the function (a VF reads
// vendor 0xFFFF in its own header): its location, capability and the VF's
// number.
VekStatus _VekFindSriovParent(const DeviceLocation& function, DeviceLocation* pf, VekSriov* sriov,
                              uint32_t* vf);

// A record for a VF found on the bus: identity from its own header (class,
// revision, subsystem), the vendor from the PF, the device id from the
// capability, the resources from the VF BARs.
VekStatus _VekFillVfDeviceStructure(const DeviceLocation& function, const uint32_t* header,
                                    VEK_DEVICE* device);

// An open that would stop the OS driver of a physical function (flags with
// VEK_ADAPTER_INIT_STOP_OS_DRIVER) while that driver has VFs enabled:
// VEK_RESOURCE_BUSY with a trace, unless the flags also hold
// VEK_ADAPTER_INIT_STOP_WITH_VFS; VEK_SUCCESS otherwise.
VekStatus _VekCheckStopDriverWithVfs(const DeviceLocation& location, uint32_t initFlags);
