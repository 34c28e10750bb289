// Lists this machine's PCI functions through the Vek library's public
// header: the library started, the bus scan, then each function's record.
// Exit status 0 when every function listed has a record, 2 when the library
// cannot start here.
#include <stdio.h>
#include <vek.h>

#include <vector>

int main() {
  VekStatus status = VekInitializeOsEx(VEK_OS_INIT_DRIVERLESS | VEK_OS_INIT_FALLBACK_TO_DRIVERLESS);
  if (status != VEK_SUCCESS) {
    const char* text = VekGetStatusCodeDescription(status);
    fprintf(stderr, "cannot start the Vek library: 0x%08X %s\n", status, text ? text : "");
    return 2;
  }
  uint32_t count = 0;
  status = VekScanPciBus(nullptr, &count);
  if (status != VEK_NOT_ENOUGH_SPACE) {
    fprintf(stderr, "counting the PCI functions failed: 0x%08X\n", status);
    VekExitOs();
    return 1;
  }
  std::vector<DeviceLocation> locations(count);
  if (count != 0 && (status = VekScanPciBus(locations.data(), &count)) != VEK_SUCCESS) {
    fprintf(stderr, "listing the PCI functions failed: 0x%08X\n", status);
    VekExitOs();
    return 1;
  }
  uint32_t read = 0;
  for (uint32_t i = 0; i < count; ++i) {
    VEK_DEVICE device;
    status = VekGetDeviceInformation(locations[i], &device);
    if (status != VEK_SUCCESS) {
      fprintf(stderr, "no record for %02x:%02x.%x: 0x%08X\n", locations[i].Bus,
              VEK_LOCATION_DEVICE(locations[i]), VEK_LOCATION_FUNCTION(locations[i]), status);
      continue;
    }
    ++read;
    printf("%04x:%02x:%02x.%x %04x:%04x class %02x%02x\n", locations[i].Segment, locations[i].Bus,
           VEK_LOCATION_DEVICE(locations[i]), VEK_LOCATION_FUNCTION(locations[i]), device.VendorId,
           device.DeviceId, static_cast<unsigned>(device.BaseClass), device.SubClass);
  }
  VekExitOs();
  printf("PCI functions: %u, records read: %u\n", count, read);
  return read == count ? 0 : 1;
}
