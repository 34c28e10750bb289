/* Lists the network adapters the Vek library drives on this machine: the
 * PCI location, the adapter's name, its MAC address and its link. Run it as
 * root: the library reads PCI configuration space through sysfs and maps the
 * adapters' registers through /dev/mem. */
#include <stdio.h>
#include <stdlib.h>
#include <vek.h>

/* LinkState.LinkSpeedDuplex carries one VEK_LINK_SPEED_ bit. */
static const char* speed_name(uint32_t code) {
  static const struct {
    uint32_t code;
    const char* name;
  } speeds[] = {{VEK_LINK_SPEED_10_FULL, "10 Mb/s"},  {VEK_LINK_SPEED_100_FULL, "100 Mb/s"},
                {VEK_LINK_SPEED_1000_FULL, "1 Gb/s"}, {VEK_LINK_SPEED_2500, "2.5 Gb/s"},
                {VEK_LINK_SPEED_10G, "10 Gb/s"},      {VEK_LINK_SPEED_25G, "25 Gb/s"},
                {VEK_LINK_SPEED_40G, "40 Gb/s"},      {VEK_LINK_SPEED_100G, "100 Gb/s"}};
  for (size_t i = 0; i < sizeof speeds / sizeof speeds[0]; ++i) {
    if (speeds[i].code == code) return speeds[i].name;
  }
  return "another speed";
}

int main(void) {
  /* The OS layer first, in driverless mode (no helper driver). */
  VekStatus status = VekInitializeOsEx(VEK_OS_INIT_DRIVERLESS | VEK_OS_INIT_FALLBACK_TO_DRIVERLESS);
  if (status != VEK_SUCCESS) {
    const char* text = VekGetStatusCodeDescription(status);
    fprintf(stderr, "cannot start the Vek library: 0x%08X %s\n", status, text ? text : "");
    return 2;
  }

  /* Count the PCI functions, then list them into a zeroed array. */
  uint32_t count = 0;
  status = VekScanForDevices(NULL, &count);
  DeviceLocation* locations = NULL;
  if (status == VEK_SUCCESS) {
    locations = calloc(count, sizeof *locations);
    status = locations ? VekScanForDevices(locations, &count) : VEK_RESOURCE_ALLOCATION_FAILED;
  }

  unsigned opened = 0;
  for (uint32_t i = 0; status == VEK_SUCCESS && i < count; ++i) {
    DeviceLocation at = locations[i];
    if (!VekIsSupportedDeviceLocation(&at)) continue;
    printf("%04x:%02x:%02x.%x", at.Segment, at.Bus, VEK_LOCATION_DEVICE(at),
           VEK_LOCATION_FUNCTION(at));

    /* Flags 0 open the adapter for queries; no VekStartAdapter is needed. */
    VekAdapterHandle adapter = NULL;
    VekStatus open = VekInitializeAdapter(at, NULL, &adapter, 0);
    if (open == VEK_SUCCESS) {
      char name[128] = "";
      uint32_t length = sizeof name; /* a longer name comes back cut */
      VekGetAdapterBrandingString(adapter, name, &length);
      printf("  %s\n  MAC ", name);

      uint8_t mac[6];
      VekStatus read = VekReadAdapterMacAddress(adapter, mac);
      if (read == VEK_SUCCESS) {
        printf("%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
      } else {
        printf("unknown (0x%08X)", read);
      }

      LinkState link = {.Size = VEK_LINK_STATE_SIZE};
      read = VekGetLinkState(adapter, &link);
      if (read == VEK_SUCCESS && link.LinkEstablished) {
        printf(", link up at %s\n", speed_name(link.LinkSpeedDuplex));
      } else if (read == VEK_SUCCESS || read == VEK_ADAPTER_NO_LINK) {
        printf(", link down\n");
      } else {
        printf(", link unknown (0x%08X)\n", read);
      }
      ++opened;
    } else {
      printf("  cannot open: 0x%08X\n", open);
    }
    /* A failed open may still hand out a handle; it is given back too. */
    if (adapter != NULL) VekReleaseAdapter(adapter);
  }
  free(locations);
  VekExitOs();

  if (status != VEK_SUCCESS) {
    fprintf(stderr, "cannot list the PCI functions: 0x%08X\n", status);
    return 1;
  }
  printf("adapters opened: %u\n", opened);
  return 0;
}
