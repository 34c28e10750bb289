// The family's branding rows, the one place module 5 keeps them: OEM boards
// of a device id first, each subsystem vendor with subsystem id 0 before its
// boards, then the device's wildcard row, so that every board of a device
// the module drives has a name; the fallback last. A row's family text is
// the generation label of its device in the device list (quarn_devices.h),
// unless the row names its own.

#include <iterator>

#include "vek/adapters/module5/module5.h"
#include "vek/src/adapter/module_registry.h"

#define QUARN_BOARD_FAMILY(id, subsystemVendor, subsystem, text, family) \
  { VEK_MAKER_PCI_VENDOR_ID, id, subsystemVendor, subsystem, VEK_ANY_REVISION, 0xFF, text, family }
#define QUARN_BOARD(id, subsystemVendor, subsystem, text) \
  QUARN_BOARD_FAMILY(id, subsystemVendor, subsystem, text, QuarnFamilyTextOf(id))
#define QUARN_ANY_BOARD(id, text) QUARN_BOARD(id, VEK_ANY_SUBSYSTEM_ID, VEK_ANY_SUBSYSTEM_ID, text)

constexpr AdapterLookupEntry Global_Module5AdapterLookupTable[] = {
    QUARN_ANY_BOARD(0x154B, "Quarn qa01 forty-gigabit adapter (154B)"),
    QUARN_ANY_BOARD(0x154C, "Quarn qa01 forty-gigabit adapter (154C)"),
    QUARN_ANY_BOARD(0x1571, "Quarn qa01 forty-gigabit adapter (1571)"),
    QUARN_BOARD(0x1572, 0x1E01, 0x0000, "Quarn qa01 forty-gigabit adapter (1572, board 1E01-0000)"),
    QUARN_BOARD(0x1572, 0x1E01, 0x0001, "Quarn qa01 forty-gigabit adapter (1572, board 1E01-0001)"),
    QUARN_BOARD(0x1572, 0x1E01, 0x0002, "Quarn qa01 forty-gigabit adapter (1572, board 1E01-0002)"),
    QUARN_BOARD(0x1572, 0x1E01, 0x0003, "Quarn qa01 forty-gigabit adapter (1572, board 1E01-0003)"),
    QUARN_BOARD(0x1572, 0x1E02, 0x0000, "Quarn qa01 forty-gigabit adapter (1572, board 1E02-0000)"),
    QUARN_BOARD(0x1572, 0x1E02, 0x0001, "Quarn qa01 forty-gigabit adapter (1572, board 1E02-0001)"),
    QUARN_BOARD(0x1572, 0x1E02, 0x0002, "Quarn qa01 forty-gigabit adapter (1572, board 1E02-0002)"),
    QUARN_BOARD(0x1572, 0x1E02, 0x0003, "Quarn qa01 forty-gigabit adapter (1572, board 1E02-0003)"),
    QUARN_BOARD(0x1572, 0x1E03, 0x0000, "Quarn qa01 forty-gigabit adapter (1572, board 1E03-0000)"),
    QUARN_BOARD(0x1572, 0x1E03, 0x0001, "Quarn qa01 forty-gigabit adapter (1572, board 1E03-0001)"),
    QUARN_BOARD(0x1572, 0x1E03, 0x0002, "Quarn qa01 forty-gigabit adapter (1572, board 1E03-0002)"),
    QUARN_BOARD(0x1572, 0x1E03, 0x0003, "Quarn qa01 forty-gigabit adapter (1572, board 1E03-0003)"),
    QUARN_BOARD(0x1572, 0x1E04, 0x0000, "Quarn qa01 forty-gigabit adapter (1572, board 1E04-0000)"),
    QUARN_BOARD(0x1572, 0x1E04, 0x0001, "Quarn qa01 forty-gigabit adapter (1572, board 1E04-0001)"),
    QUARN_BOARD(0x1572, 0x1E04, 0x0002, "Quarn qa01 forty-gigabit adapter (1572, board 1E04-0002)"),
    QUARN_BOARD(0x1572, 0x1E04, 0x0003, "Quarn qa01 forty-gigabit adapter (1572, board 1E04-0003)"),
    QUARN_BOARD(0x1572, 0x1E01, 0x0000, "Quarn qa01 forty-gigabit adapter (1572, board 1E01-0000)"),
    QUARN_BOARD(0x1572, 0x1E01, 0x0001, "Quarn qa01 forty-gigabit adapter (1572, board 1E01-0001)"),
    QUARN_BOARD(0x1572, 0x1E01, 0x0002, "Quarn qa01 forty-gigabit adapter (1572, board 1E01-0002)"),
    QUARN_BOARD(0x1572, 0x1E01, 0x0003, "Quarn qa01 forty-gigabit adapter (1572, board 1E01-0003)"),
    QUARN_BOARD(0x1572, 0x1E02, 0x0000, "Quarn qa01 forty-gigabit adapter (1572, board 1E02-0000)"),
    QUARN_BOARD(0x1572, 0x1E02, 0x0001, "Quarn qa01 forty-gigabit adapter (1572, board 1E02-0001)"),
    QUARN_BOARD(0x1572, 0x1E02, 0x0002, "Quarn qa01 forty-gigabit adapter (1572, board 1E02-0002)"),
    QUARN_BOARD(0x1572, 0x1E02, 0x0003, "Quarn qa01 forty-gigabit adapter (1572, board 1E02-0003)"),
    QUARN_BOARD(0x1572, 0x1E03, 0x0000, "Quarn qa01 forty-gigabit adapter (1572, board 1E03-0000)"),
    QUARN_BOARD(0x1572, 0x1E03, 0x0001, "Quarn qa01 forty-gigabit adapter (1572, board 1E03-0001)"),
    QUARN_BOARD(0x1572, 0x1E03, 0x0002, "Quarn qa01 forty-gigabit adapter (1572, board 1E03-0002)"),
    QUARN_BOARD(0x1572, 0x1E03, 0x0003, "Quarn qa01 forty-gigabit adapter (1572, board 1E03-0003)"),
    QUARN_BOARD(0x1572, 0x1E04, 0x0000, "Quarn qa01 forty-gigabit adapter (1572, board 1E04-0000)"),
    QUARN_BOARD(0x1572, 0x1E04, 0x0001, "Quarn qa01 forty-gigabit adapter (1572, board 1E04-0001)"),
    QUARN_BOARD(0x1572, 0x1E04, 0x0002, "Quarn qa01 forty-gigabit adapter (1572, board 1E04-0002)"),
    QUARN_ANY_BOARD(0x1572, "Quarn qa01 forty-gigabit adapter (1572)"),
    QUARN_ANY_BOARD(0x1573, "Quarn qa01 forty-gigabit adapter (1573)"),
    QUARN_ANY_BOARD(0x1574, "Quarn qa01 forty-gigabit adapter (1574)"),
    QUARN_ANY_BOARD(0x1580, "Quarn qa01 forty-gigabit adapter (1580)"),
    QUARN_BOARD(0x1581, 0x1E01, 0x0000, "Quarn qa01 forty-gigabit adapter (1581, board 1E01-0000)"),
    QUARN_BOARD(0x1581, 0x1E01, 0x0001, "Quarn qa01 forty-gigabit adapter (1581, board 1E01-0001)"),
    QUARN_BOARD_FAMILY(0x1581, 0x1E01, 0x0002,
                       "Quarn qa01 forty-gigabit adapter (1581, board 1E01-0002)", ""),
    QUARN_BOARD_FAMILY(0x1581, 0x1E01, 0x0003,
                       "Quarn qa01 forty-gigabit adapter (1581, board 1E01-0003)", ""),
    QUARN_BOARD(0x1581, 0x1E02, 0x0000, "Quarn qa01 forty-gigabit adapter (1581, board 1E02-0000)"),
    QUARN_ANY_BOARD(0x1581, "Quarn qa01 forty-gigabit adapter (1581)"),
    QUARN_ANY_BOARD(0x1582, "Quarn qa01 forty-gigabit adapter (1582)"),
    QUARN_BOARD(0x1583, 0x1E01, 0x0000, "Quarn qa01 forty-gigabit adapter (1583, board 1E01-0000)"),
    QUARN_BOARD(0x1583, 0x1E01, 0x0001, "Quarn qa01 forty-gigabit adapter (1583, board 1E01-0001)"),
    QUARN_BOARD(0x1583, 0x1E01, 0x0002, "Quarn qa01 forty-gigabit adapter (1583, board 1E01-0002)"),
    QUARN_BOARD(0x1583, 0x1E01, 0x0003, "Quarn qa01 forty-gigabit adapter (1583, board 1E01-0003)"),
    QUARN_BOARD(0x1583, 0x1E02, 0x0000, "Quarn qa01 forty-gigabit adapter (1583, board 1E02-0000)"),
    QUARN_BOARD(0x1583, 0x1E02, 0x0001, "Quarn qa01 forty-gigabit adapter (1583, board 1E02-0001)"),
    QUARN_BOARD(0x1583, 0x1E02, 0x0002, "Quarn qa01 forty-gigabit adapter (1583, board 1E02-0002)"),
    QUARN_BOARD(0x1583, 0x1E02, 0x0003, "Quarn qa01 forty-gigabit adapter (1583, board 1E02-0003)"),
    QUARN_BOARD(0x1583, 0x1E03, 0x0000, "Quarn qa01 forty-gigabit adapter (1583, board 1E03-0000)"),
    QUARN_BOARD(0x1583, 0x1E03, 0x0001, "Quarn qa01 forty-gigabit adapter (1583, board 1E03-0001)"),
    QUARN_BOARD(0x1583, 0x1E03, 0x0002, "Quarn qa01 forty-gigabit adapter (1583, board 1E03-0002)"),
    QUARN_BOARD(0x1583, 0x1E03, 0x0003, "Quarn qa01 forty-gigabit adapter (1583, board 1E03-0003)"),
    QUARN_BOARD(0x1583, 0x1E04, 0x0000, "Quarn qa01 forty-gigabit adapter (1583, board 1E04-0000)"),
    QUARN_ANY_BOARD(0x1583, "Quarn qa01 forty-gigabit adapter (1583)"),
    QUARN_BOARD(0x1584, 0x1E01, 0x0000, "Quarn qa01 forty-gigabit adapter (1584, board 1E01-0000)"),
    QUARN_BOARD(0x1584, 0x1E01, 0x0001, "Quarn qa01 forty-gigabit adapter (1584, board 1E01-0001)"),
    QUARN_BOARD(0x1584, 0x1E01, 0x0002, "Quarn qa01 forty-gigabit adapter (1584, board 1E01-0002)"),
    QUARN_BOARD(0x1584, 0x1E01, 0x0003, "Quarn qa01 forty-gigabit adapter (1584, board 1E01-0003)"),
    QUARN_BOARD(0x1584, 0x1E02, 0x0000, "Quarn qa01 forty-gigabit adapter (1584, board 1E02-0000)"),
    QUARN_ANY_BOARD(0x1584, "Quarn qa01 forty-gigabit adapter (1584)"),
    QUARN_ANY_BOARD(0x1585, "Quarn qa01 forty-gigabit adapter (1585)"),
    QUARN_BOARD(0x1586, 0x1E01, 0x0000,
                "Quarn qa01 ten-gigabit copper adapter (1586, board 1E01-0000)"),
    QUARN_BOARD(0x1586, 0x1E01, 0x0001,
                "Quarn qa01 ten-gigabit copper adapter (1586, board 1E01-0001)"),
    QUARN_ANY_BOARD(0x1586, "Quarn qa01 ten-gigabit copper adapter (1586)"),
    QUARN_BOARD(0x1587, 0x1E01, 0x0000, "Quarn qa01 forty-gigabit adapter (1587, board 1E01-0000)"),
    QUARN_BOARD(0x1587, 0x1E01, 0x0001, "Quarn qa01 forty-gigabit adapter (1587, board 1E01-0001)"),
    QUARN_ANY_BOARD(0x1587, "Quarn qa01 forty-gigabit adapter (1587)"),
    QUARN_BOARD(0x1588, 0x1E01, 0x0000, "Quarn qa01 forty-gigabit adapter (1588, board 1E01-0000)"),
    QUARN_BOARD(0x1588, 0x1E01, 0x0001, "Quarn qa01 forty-gigabit adapter (1588, board 1E01-0001)"),
    QUARN_BOARD(0x1588, 0x1E01, 0x0002, "Quarn qa01 forty-gigabit adapter (1588, board 1E01-0002)"),
    QUARN_ANY_BOARD(0x1588, "Quarn qa01 forty-gigabit adapter (1588)"),
    QUARN_BOARD_FAMILY(0x1589, 0x1E01, 0x0000,
                       "Quarn qa02 ten-gigabit copper adapter (1589, board 1E01-0000)", "qa02"),
    QUARN_BOARD_FAMILY(0x1589, 0x1E01, 0x0001,
                       "Quarn qa02 ten-gigabit copper adapter (1589, board 1E01-0001)", "qa02"),
    QUARN_BOARD(0x1589, 0x1E01, 0x0002,
                "Quarn qa01 ten-gigabit copper adapter (1589, board 1E01-0002)"),
    QUARN_BOARD(0x1589, 0x1E01, 0x0003,
                "Quarn qa01 ten-gigabit copper adapter (1589, board 1E01-0003)"),
    QUARN_BOARD(0x1589, 0x1E02, 0x0000,
                "Quarn qa01 ten-gigabit copper adapter (1589, board 1E02-0000)"),
    QUARN_BOARD(0x1589, 0x1E02, 0x0001,
                "Quarn qa01 ten-gigabit copper adapter (1589, board 1E02-0001)"),
    QUARN_BOARD(0x1589, 0x1E02, 0x0002,
                "Quarn qa01 ten-gigabit copper adapter (1589, board 1E02-0002)"),
    QUARN_ANY_BOARD(0x1589, "Quarn qa01 ten-gigabit copper adapter (1589)"),
    QUARN_BOARD(0x158A, 0x1E01, 0x0000, "Quarn qa01 adapter with qa08 PHY (158A, board 1E01-0000)"),
    QUARN_BOARD(0x158A, 0x1E01, 0x0001, "Quarn qa01 adapter with qa08 PHY (158A, board 1E01-0001)"),
    QUARN_ANY_BOARD(0x158A, "Quarn qa01 adapter with qa08 PHY (158A)"),
    QUARN_BOARD(0x158B, 0x1E01, 0x0000, "Quarn qa01 adapter with qa08 PHY (158B, board 1E01-0000)"),
    QUARN_BOARD(0x158B, 0x1E01, 0x0001, "Quarn qa01 adapter with qa08 PHY (158B, board 1E01-0001)"),
    QUARN_BOARD(0x158B, 0x1E01, 0x0002, "Quarn qa01 adapter with qa08 PHY (158B, board 1E01-0002)"),
    QUARN_BOARD(0x158B, 0x1E01, 0x0003, "Quarn qa01 adapter with qa08 PHY (158B, board 1E01-0003)"),
    QUARN_BOARD(0x158B, 0x1E02, 0x0000, "Quarn qa01 adapter with qa08 PHY (158B, board 1E02-0000)"),
    QUARN_BOARD(0x158B, 0x1E02, 0x0001, "Quarn qa01 adapter with qa08 PHY (158B, board 1E02-0001)"),
    QUARN_BOARD(0x158B, 0x1E02, 0x0002, "Quarn qa01 adapter with qa08 PHY (158B, board 1E02-0002)"),
    QUARN_BOARD(0x158B, 0x1E02, 0x0003, "Quarn qa01 adapter with qa08 PHY (158B, board 1E02-0003)"),
    QUARN_BOARD(0x158B, 0x1E03, 0x0000, "Quarn qa01 adapter with qa08 PHY (158B, board 1E03-0000)"),
    QUARN_BOARD(0x158B, 0x1E03, 0x0001, "Quarn qa01 adapter with qa08 PHY (158B, board 1E03-0001)"),
    QUARN_BOARD(0x158B, 0x1E03, 0x0002, "Quarn qa01 adapter with qa08 PHY (158B, board 1E03-0002)"),
    QUARN_BOARD(0x158B, 0x1E03, 0x0003, "Quarn qa01 adapter with qa08 PHY (158B, board 1E03-0003)"),
    QUARN_BOARD(0x158B, 0x1E04, 0x0000, "Quarn qa01 adapter with qa08 PHY (158B, board 1E04-0000)"),
    QUARN_ANY_BOARD(0x158B, "Quarn qa01 adapter with qa08 PHY (158B)"),
    QUARN_ANY_BOARD(0xFAFA, "Quarn qa01 forty-gigabit adapter (FAFA)"),
    QUARN_ANY_BOARD(0xFBFB, "Quarn qa01 forty-gigabit adapter (FBFB)"),
    QUARN_ANY_BOARD(0x374C, "Quarn qa04 forty-gigabit adapter (374C)"),
    QUARN_ANY_BOARD(0x374D, "Quarn qa04 forty-gigabit adapter (374D)"),
    QUARN_ANY_BOARD(0x37CC, "Quarn qa04 forty-gigabit adapter (37CC)"),
    QUARN_ANY_BOARD(0x37CD, "Quarn qa04 forty-gigabit adapter (37CD)"),
    QUARN_BOARD(0x37CE, 0x1E01, 0x0000, "Quarn qa04 forty-gigabit adapter (37CE, board 1E01-0000)"),
    QUARN_BOARD(0x37CE, 0x1E01, 0x0001, "Quarn qa04 forty-gigabit adapter (37CE, board 1E01-0001)"),
    QUARN_ANY_BOARD(0x37CE, "Quarn qa04 forty-gigabit adapter (37CE)"),
    QUARN_ANY_BOARD(0x37CF, "Quarn qa04 forty-gigabit adapter (37CF)"),
    QUARN_BOARD(0x37D0, 0x1E01, 0x0000, "Quarn qa04 forty-gigabit adapter (37D0, board 1E01-0000)"),
    QUARN_ANY_BOARD(0x37D0, "Quarn qa04 forty-gigabit adapter (37D0)"),
    QUARN_BOARD(0x37D1, 0x1E01, 0x0000, "Quarn qa04 forty-gigabit adapter (37D1, board 1E01-0000)"),
    QUARN_BOARD(0x37D1, 0x1E01, 0x0001, "Quarn qa04 forty-gigabit adapter (37D1, board 1E01-0001)"),
    QUARN_BOARD(0x37D1, 0x1E01, 0x0002, "Quarn qa04 forty-gigabit adapter (37D1, board 1E01-0002)"),
    QUARN_BOARD(0x37D1, 0x1E01, 0x0003, "Quarn qa04 forty-gigabit adapter (37D1, board 1E01-0003)"),
    QUARN_BOARD(0x37D1, 0x1E02, 0x0000, "Quarn qa04 forty-gigabit adapter (37D1, board 1E02-0000)"),
    QUARN_BOARD(0x37D1, 0x1E02, 0x0001, "Quarn qa04 forty-gigabit adapter (37D1, board 1E02-0001)"),
    QUARN_BOARD(0x37D1, 0x1E02, 0x0002, "Quarn qa04 forty-gigabit adapter (37D1, board 1E02-0002)"),
    QUARN_BOARD(0x37D1, 0x1E02, 0x0003, "Quarn qa04 forty-gigabit adapter (37D1, board 1E02-0003)"),
    QUARN_BOARD(0x37D1, 0x1E03, 0x0000, "Quarn qa04 forty-gigabit adapter (37D1, board 1E03-0000)"),
    QUARN_ANY_BOARD(0x37D1, "Quarn qa04 forty-gigabit adapter (37D1)"),
    QUARN_BOARD(0x37D2, 0x1E01, 0x0000,
                "Quarn qa04 ten-gigabit copper adapter (37D2, board 1E01-0000)"),
    QUARN_BOARD(0x37D2, 0x1E01, 0x0001,
                "Quarn qa04 ten-gigabit copper adapter (37D2, board 1E01-0001)"),
    QUARN_BOARD(0x37D2, 0x1E01, 0x0002,
                "Quarn qa04 ten-gigabit copper adapter (37D2, board 1E01-0002)"),
    QUARN_BOARD(0x37D2, 0x1E01, 0x0003,
                "Quarn qa04 ten-gigabit copper adapter (37D2, board 1E01-0003)"),
    QUARN_BOARD(0x37D2, 0x1E02, 0x0000,
                "Quarn qa04 ten-gigabit copper adapter (37D2, board 1E02-0000)"),
    QUARN_BOARD(0x37D2, 0x1E02, 0x0001,
                "Quarn qa04 ten-gigabit copper adapter (37D2, board 1E02-0001)"),
    QUARN_ANY_BOARD(0x37D2, "Quarn qa04 ten-gigabit copper adapter (37D2)"),
    QUARN_BOARD(0x37D3, 0x1E01, 0x0000, "Quarn qa04 adapter with I2C PHY (37D3, board 1E01-0000)"),
    QUARN_BOARD(0x37D3, 0x1E01, 0x0001, "Quarn qa04 adapter with I2C PHY (37D3, board 1E01-0001)"),
    QUARN_BOARD(0x37D3, 0x1E01, 0x0002, "Quarn qa04 adapter with I2C PHY (37D3, board 1E01-0002)"),
    QUARN_BOARD(0x37D3, 0x1E01, 0x0003, "Quarn qa04 adapter with I2C PHY (37D3, board 1E01-0003)"),
    QUARN_ANY_BOARD(0x37D3, "Quarn qa04 adapter with I2C PHY (37D3)"),
    QUARN_ANY_BOARD(0x37D4, "Quarn qa04 forty-gigabit adapter (37D4)"),
    QUARN_ANY_BOARD(0x37D9, "Quarn qa04 forty-gigabit adapter (37D9)"),
    QUARN_ANY_BOARD(0x3A84, "Quarn qa04 forty-gigabit adapter (3A84)"),
    QUARN_ANY_BOARD(0x3A85, "Quarn qa04 forty-gigabit adapter (3A85)"),
    QUARN_ANY_BOARD(0xF0A2, "Quarn qa04 forty-gigabit adapter (F0A2)"),
    QUARN_ANY_BOARD(0xF0A3, "Quarn qa04 forty-gigabit adapter (F0A3)"),
    VEK_FALLBACK_LOOKUP_ROW};

const uint32_t Global_Module5AdapterLookupRows =
    static_cast<uint32_t>(std::size(Global_Module5AdapterLookupTable));

namespace {

// Every branded id is a row of the device list, and every id the module
// drives has a wildcard row (a name on any board).
constexpr bool EveryRowIsListed() {
  for (size_t i = 0; i + 1 < std::size(Global_Module5AdapterLookupTable); ++i) {
    if (QuarnDeviceIndexOf(Global_Module5AdapterLookupTable[i].DeviceId) < 0) return false;
  }
  return true;
}
constexpr bool EveryDrivenIdHasAWildcardRow() {
  for (const QuarnDeviceRow& device : kQuarnDevices) {
    if ((device.quirks & kQuarnNotDriven) != 0) continue;
    bool found = false;
    for (const AdapterLookupEntry& row : Global_Module5AdapterLookupTable) {
      found =
          found || (row.DeviceId == device.id && row.SubsystemVendorId == VEK_ANY_SUBSYSTEM_ID &&
                    row.SubsystemId == VEK_ANY_SUBSYSTEM_ID);
    }
    if (!found) return false;
  }
  return true;
}
static_assert(EveryRowIsListed(), "a branding row of an id the device list lacks");
static_assert(EveryDrivenIdHasAWildcardRow(), "a driven id without a wildcard branding row");

}  // namespace
