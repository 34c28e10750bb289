// SR-IOV: a physical function's capability, where its virtual functions sit
// on the bus and what their records hold.

#include "vek/src/pci_sriov.h"

#include <string.h>

#include "vek/src/device_records.h"
#include "vek/src/linux/library/adapter_attach.h"
#include "vek/src/linux/library/os_services.h"

namespace {

const uint32_t kRoutingIds = 0x10000;
const uint32_t kBarIo = 0x1;
const uint32_t kBar64 = 0x4;  // bits 2-1 = 10
const uint32_t kBarTypeMask = 0x6;
const uint32_t kBarFlags = 0xF;

DeviceLocation Plain(const DeviceLocation& location) {
  DeviceLocation plain = {};
  plain.Bus = location.Bus;
  plain.DeviceFunction = location.DeviceFunction;
  plain.Segment = location.Segment;
  return plain;
}

uint32_t RoutingId(const DeviceLocation& location) {
  return static_cast<uint32_t>(location.Bus) << 8 |
         static_cast<uint32_t>(VEK_LOCATION_DEVICE(location)) << 3 |
         VEK_LOCATION_FUNCTION(location);
}

VekStatus ReadAt(const DeviceLocation& pf, uint32_t offset, uint32_t* value) {
  return VekReadPciExConfig32(pf, offset / 4, value);
}

VekStatus WriteAt(const DeviceLocation& pf, uint32_t offset, uint32_t value) {
  return VekWritePciExConfig32(pf, offset / 4, value);
}

bool Is64Bit(uint32_t bar) { return (bar & kBarTypeMask) == kBar64; }

// One VF BAR's size (the upper half's too for a 64-bit BAR) by the BAR
// sizing rule: all ones written, the read-back's address bits give the size,
// the BAR put back. The VFs' memory decode is off meanwhile, so that no
// access lands in the window while it moves.
VekStatus SizeVfBar(const DeviceLocation& pf, const VekSriov& sriov, uint32_t bar, uint64_t* size) {
  *size = 0;
  uint32_t at = sriov.Offset + VEK_SRIOV_VF_BAR0 + 4 * bar;
  bool wide = Is64Bit(sriov.VfBar[bar]) && bar + 1 < VEK_SRIOV_VF_BARS;
  uint32_t control = sriov.Control;
  uint32_t controlAt = sriov.Offset + VEK_SRIOV_CONTROL;
  bool decoding = (control & VEK_SRIOV_VF_MEMORY_ENABLE) != 0;
  VekStatus status = VEK_SUCCESS;
  if (decoding) status = WriteAt(pf, controlAt, control & ~VEK_SRIOV_VF_MEMORY_ENABLE);
  if (status != VEK_SUCCESS) return status;
  uint32_t low = 0, high = 0xFFFFFFFFu;
  status = WriteAt(pf, at, 0xFFFFFFFFu);
  if (status == VEK_SUCCESS) status = ReadAt(pf, at, &low);
  if (status == VEK_SUCCESS && wide) {
    status = WriteAt(pf, at + 4, 0xFFFFFFFFu);
    if (status == VEK_SUCCESS) status = ReadAt(pf, at + 4, &high);
  }
  // The BAR and the decode go back whatever the sizing saw; the first
  // failure is the result.
  VekStatus restored = WriteAt(pf, at, sriov.VfBar[bar]);
  if (status == VEK_SUCCESS) status = restored;
  if (wide) {
    restored = WriteAt(pf, at + 4, sriov.VfBar[bar + 1]);
    if (status == VEK_SUCCESS) status = restored;
  }
  if (decoding) {
    restored = WriteAt(pf, controlAt, control);
    if (status == VEK_SUCCESS) status = restored;
  }
  if (status != VEK_SUCCESS) return status;
  uint64_t mask = static_cast<uint64_t>(high) << 32 | (low & ~kBarFlags);
  if (!wide) mask |= 0xFFFFFFFF00000000ull;
  // An address bit that does not take the write is no BAR.
  if ((low & ~kBarFlags) == 0) return VEK_SUCCESS;
  *size = ~mask + 1;
  return VEK_SUCCESS;
}

}  // namespace

VekStatus _VekReadSriov(const DeviceLocation& pf, VekSriov* sriov) {
  if (sriov == nullptr) return VEK_INVALID_PARAMETER;
  memset(sriov, 0, sizeof(*sriov));
  DeviceLocation plain = Plain(pf);
  uint32_t offset = 0;
  VekStatus status = VekHasPciExExtendedCapability(&plain, VEK_PCIEX_EXT_CAPABILITY_SRIOV, &offset);
  if (status != VEK_SUCCESS) return status;
  // The capability's dwords from the control register to the last VF BAR.
  uint32_t dwords[(VEK_SRIOV_VF_BAR0 + 4 * VEK_SRIOV_VF_BARS) / 4] = {};
  for (uint32_t k = VEK_SRIOV_CONTROL / 4; k < sizeof(dwords) / 4; ++k) {
    if (offset + 4 * k >= VEK_PCIEX_CONFIG_BYTES) break;
    status = ReadAt(plain, offset + 4 * k, &dwords[k]);
    if (status != VEK_SUCCESS) return status;
  }
  sriov->Offset = offset;
  sriov->Control = dwords[VEK_SRIOV_CONTROL / 4];
  sriov->TotalVfs = static_cast<uint16_t>(dwords[VEK_SRIOV_TOTAL_VFS / 4] >> 16);
  sriov->NumVfs = static_cast<uint16_t>(dwords[VEK_SRIOV_NUM_VFS / 4]);
  sriov->FirstVfOffset = static_cast<uint16_t>(dwords[VEK_SRIOV_OFFSET_STRIDE / 4]);
  sriov->VfStride = static_cast<uint16_t>(dwords[VEK_SRIOV_OFFSET_STRIDE / 4] >> 16);
  sriov->VfDeviceId = static_cast<uint16_t>(dwords[VEK_SRIOV_VF_DEVICE_ID / 4] >> 16);
  for (uint32_t n = 0; n < VEK_SRIOV_VF_BARS; ++n) {
    sriov->VfBar[n] = dwords[VEK_SRIOV_VF_BAR0 / 4 + n];
  }
  return VEK_SUCCESS;
}

bool _VekSriovVfsEnabled(const VekSriov& sriov) {
  return (sriov.Control & VEK_SRIOV_VF_ENABLE) != 0 && sriov.NumVfs != 0;
}

bool _VekSriovVfLocation(const DeviceLocation& pf, const VekSriov& sriov, uint32_t vf,
                         DeviceLocation* location) {
  // A 16-bit sum: past the PF's bus it carries into the bus number.
  uint64_t rid = RoutingId(pf) + uint64_t{sriov.FirstVfOffset} + uint64_t{vf} * sriov.VfStride;
  if (rid >= kRoutingIds || (vf != 0 && sriov.VfStride == 0)) return false;
  DeviceLocation at = {};
  at.Bus = static_cast<uint8_t>(rid >> 8);
  at.DeviceFunction = VEK_DEVICE_FUNCTION(rid >> 3, rid);
  at.Segment = pf.Segment;
  *location = at;
  return true;
}

int32_t _VekSriovVfNumber(const DeviceLocation& pf, const VekSriov& sriov,
                          const DeviceLocation& function) {
  if (function.Segment != pf.Segment || sriov.FirstVfOffset == 0) return -1;
  uint32_t first = RoutingId(pf) + sriov.FirstVfOffset;
  uint32_t rid = RoutingId(function);
  if (rid < first) return -1;
  uint32_t distance = rid - first;
  if (distance == 0) return 0;
  if (sriov.VfStride == 0 || distance % sriov.VfStride != 0) return -1;
  return static_cast<int32_t>(distance / sriov.VfStride);
}

VekStatus _VekSriovVfResources(const DeviceLocation& pf, const VekSriov& sriov, uint32_t vf,
                               VEK_DEVICE* device) {
  DeviceLocation plain = Plain(pf);
  device->ResourceCount = 0;
  for (uint32_t bar = 0; bar < VEK_SRIOV_VF_BARS; ++bar) {
    uint32_t value = sriov.VfBar[bar];
    bool wide = Is64Bit(value) && bar + 1 < VEK_SRIOV_VF_BARS;
    uint64_t base = (wide ? uint64_t{sriov.VfBar[bar + 1]} << 32 : 0) | (value & ~kBarFlags);
    uint32_t first = bar;
    if (wide) ++bar;
    // VF BARs are memory BARs; an unset one (or I/O bits, which a VF BAR
    // never has) gives no window.
    if (base == 0 || (value & kBarIo) != 0) continue;
    uint64_t size = 0;
    if (vf != 0) {
      VekStatus status = SizeVfBar(plain, sriov, first, &size);
      if (status != VEK_SUCCESS) return status;
      if (size == 0) continue;
    }
    if (device->ResourceCount >= VEK_MAX_DEVICE_RESOURCES) break;
    DeviceResource& resource = device->Resources[device->ResourceCount++];
    resource.Kind = VEK_RESOURCE_MEMORY;
    resource.Base = base + uint64_t{vf} * size;
  }
  return VEK_SUCCESS;
}

namespace {

// Whether the candidate is a PF whose enabled VFs include the function.
bool ParentOf(const DeviceLocation& candidate, const DeviceLocation& function, VekSriov* sriov,
              uint32_t* vf) {
  VekSriov found = {};
  if (_VekReadSriov(candidate, &found) != VEK_SUCCESS || !_VekSriovVfsEnabled(found)) return false;
  int32_t number = _VekSriovVfNumber(candidate, found, function);
  if (number < 0 || static_cast<uint32_t>(number) >= found.NumVfs) return false;
  *sriov = found;
  *vf = static_cast<uint32_t>(number);
  return true;
}

bool Present(const DeviceLocation& location, uint32_t* header) {
  uint32_t ids = 0;
  if (VekReadPciConfig32(location, 0, &ids) != VEK_SUCCESS) return false;
  if ((ids & 0xFFFFu) == 0xFFFFu || ids == 0) return false;
  return header == nullptr || VekReadPciConfig32(location, 3, header) == VEK_SUCCESS;
}

const uint32_t kParentBuses = 3;  // the VF's bus and the two below it

}  // namespace

VekStatus _VekFindSriovParent(const DeviceLocation& function, DeviceLocation* pf, VekSriov* sriov,
                              uint32_t* vf) {
  // A library VF location names its PF.
  if (function.Virtual == 1 && VekIsDeviceLocationAVekDeviceLocation(&function)) {
    DeviceLocation candidate = {};
    candidate.Bus = static_cast<uint8_t>(function.PhysicalFunctionSlot);
    candidate.DeviceFunction = static_cast<uint8_t>(function.PhysicalFunctionSlot >> 8);
    candidate.Segment = static_cast<uint8_t>(function.PhysicalFunctionSlot >> 24);
    if (!Present(candidate, nullptr) || !ParentOf(candidate, Plain(function), sriov, vf)) {
      return VEK_NOT_A_VALID_PCI_SLOT;
    }
    *pf = candidate;
    return VEK_SUCCESS;
  }
  // Otherwise the PF sits below the VF's routing id, on its segment, and
  // (First VF Offset and VF Stride being small) on its bus or just below:
  // those functions are probed, not the whole bus listed (which in
  // helper-driver mode probes every segment, bus and device).
  DeviceLocation vfAt = Plain(function);
  uint32_t lowest = vfAt.Bus >= kParentBuses - 1 ? vfAt.Bus - (kParentBuses - 1) : 0;
  for (uint32_t bus = vfAt.Bus + 1; bus-- > lowest;) {
    for (uint32_t device = 0; device < 32; ++device) {
      for (uint32_t fn = 0; fn < 8; ++fn) {
        DeviceLocation candidate = {};
        candidate.Bus = static_cast<uint8_t>(bus);
        candidate.DeviceFunction = VEK_DEVICE_FUNCTION(device, fn);
        candidate.Segment = vfAt.Segment;
        if (RoutingId(candidate) >= RoutingId(vfAt)) break;
        uint32_t header = 0;
        if (!Present(candidate, &header)) {
          if (fn == 0) break;  // no device here
          continue;
        }
        if (ParentOf(candidate, vfAt, sriov, vf)) {
          *pf = candidate;
          return VEK_SUCCESS;
        }
        if (fn == 0 && (header & (1u << 23)) == 0) break;  // a single-function device
      }
    }
  }
  return VEK_NOT_A_VALID_PCI_SLOT;
}

VekStatus _VekFillVfDeviceStructure(const DeviceLocation& function, const uint32_t* header,
                                    VEK_DEVICE* device) {
  DeviceLocation pf = {};
  VekSriov sriov = {};
  uint32_t vf = 0;
  VekStatus status = _VekFindSriovParent(function, &pf, &sriov, &vf);
  if (status != VEK_SUCCESS) return status;
  uint32_t pfIds = 0;
  status = VekReadPciConfig32(pf, 0, &pfIds);
  if (status != VEK_SUCCESS) return status;
  memset(device, 0, sizeof(*device));
  device->Tag = VEK_DEVICE_TAG;
  device->VendorId = static_cast<uint16_t>(pfIds);
  device->DeviceId = sriov.VfDeviceId;
  device->RevisionId = static_cast<uint8_t>(header[2]);
  device->SubClass = static_cast<uint8_t>(header[2] >> 16);
  device->BaseClass = static_cast<uint8_t>(header[2] >> 24);
  device->SubsystemVendorId = static_cast<uint16_t>(header[11]);
  device->SubsystemId = static_cast<uint16_t>(header[11] >> 16);
  device->InterruptLine = static_cast<uint8_t>(header[15]);
  device->FilledFromPci = 1;
  device->Location = function;
  return _VekSriovVfResources(pf, sriov, vf, device);
}

VekStatus _VekCheckStopDriverWithVfs(const DeviceLocation& location, uint32_t initFlags) {
  if ((initFlags & VEK_ADAPTER_INIT_STOP_OS_DRIVER) == 0 ||
      (initFlags & VEK_ADAPTER_INIT_STOP_WITH_VFS) != 0 || location.Virtual == 1) {
    return VEK_SUCCESS;
  }
  DeviceLocation plain = Plain(location);
  VekSriov sriov = {};
  if (_VekReadSriov(plain, &sriov) != VEK_SUCCESS || !_VekSriovVfsEnabled(sriov)) {
    return VEK_SUCCESS;
  }
  // Only a bound driver is stopped, and only its unbinding takes the VFs.
  char driver[64] = {};
  if (_VekOsSpecFindBaseDriverName(&plain, driver, sizeof(driver)) != VEK_SUCCESS ||
      driver[0] == '\0' || !_VekIsBaseDriverBinded(&plain, driver)) {
    return VEK_SUCCESS;
  }
  VekMaskedDebugPrint(VEK_DEBUG_OS | VEK_DEBUG_DEVICE_SETUP,
                      "VekInitializeAdapter: %d/%d/%d has %u virtual functions in use, enabled "
                      "through its OS driver '%s': stopping the driver would take them away. Not "
                      "stopped; add VEK_ADAPTER_INIT_STOP_WITH_VFS (0x%08X) to stop it all the "
                      "same\n",
                      plain.Bus, VEK_LOCATION_DEVICE(plain), VEK_LOCATION_FUNCTION(plain),
                      static_cast<unsigned>(sriov.NumVfs), driver, VEK_ADAPTER_INIT_STOP_WITH_VFS);
  return VEK_RESOURCE_BUSY;
}
