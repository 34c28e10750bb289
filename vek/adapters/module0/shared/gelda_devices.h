// Module 0's device rows (the list itself is gelda_devices.def), the quirk
// flags they carry and their lookups.
#pragma once

#include <stdint.h>

#include "vek/adapters/module0/shared/gelda_device_ids.h"

// A test board on programmable logic (the hardware code's fpga_board).
#define GELDA_QUIRK_FPGA_BOARD (1u << 0)
// The ha07 low-power parts: the K1 workaround on a link change, bit 8 of
// register 10 cleared on suspend.
#define GELDA_QUIRK_HA07_LOW_POWER (1u << 1)
// The PHY tuning workaround after the PHY reset.
#define GELDA_QUIRK_PHY_TUNING (1u << 2)
// The other enable bit of the PHY's software configuration.
#define GELDA_QUIRK_SW_CONFIG_BIT (1u << 3)
// Bit 17 of extended control set after the hardware init.
#define GELDA_QUIRK_CTRL_EXT_BIT17 (1u << 4)
// No flush of the reset write (the reset takes the bus away).
#define GELDA_QUIRK_NO_RESET_FLUSH (1u << 5)
// The test board whose set-up runs the hardware code's init again.
#define GELDA_QUIRK_FPGA_SETUP (1u << 6)
// A test board that does not loop through the cable.
#define GELDA_QUIRK_NO_CABLE_LOOPBACK (1u << 7)
// The cable loopback of a test board forced at speed and duplex 0x8 (else 0x2).
#define GELDA_QUIRK_CABLE_LOOPBACK_SPEED_8 (1u << 8)
// The Tevrac set-up clears bit 12 of extended control and puts a fixed
// address in receive address 0.
#define GELDA_QUIRK_TEVRAC_FIXED_SETUP (1u << 9)
// A chipset part without the chipset flash to map.
#define GELDA_QUIRK_NO_CHIPSET_FLASH (1u << 10)
// The external loopback negotiates 1 Gb/s only.
#define GELDA_QUIRK_LOOPBACK_1G_EXTERNAL (1u << 11)
// Bit 12 of register 0x2814 cleared with the queues.
#define GELDA_QUIRK_QUEUE_BIT12 (1u << 12)
// Advertises 1000 full only.
#define GELDA_QUIRK_LINK_1000_ONLY (1u << 13)
// The 2.5 Gb/s backplane part (speed in status bits 13-12).
#define GELDA_QUIRK_BACKPLANE_2500 (1u << 14)
// The ga20 board whose flash takes whole images only.
#define GELDA_QUIRK_IMAGE_ONLY_FLASH (1u << 15)
// A virtual function's device id.
#define GELDA_QUIRK_VIRTUAL_FUNCTION (1u << 16)
// One transmit and one receive queue where the generation has two.
#define GELDA_QUIRK_ONE_QUEUE (1u << 17)

// One row of the device list (gelda_devices.def); a field a row leaves out
// keeps its default.
struct GeldaDevice {
  uint16_t DeviceId = 0;
  uint8_t MacType = 0;  // GELDA_MAC_TYPE_NONE: recognised as RecognisedAs
  uint16_t RecognisedAs = 0;
  const char* Generation = "";
  uint8_t Media = 0;  // GELDA_MEDIA_UNKNOWN
  uint32_t Quirks = 0;
  const char* Brand = "";
};

extern const GeldaDevice Global_GeldaDevices[];
extern const uint32_t Global_GeldaDeviceCount;

// The row of a device id; NULL for an id the family does not know.
const GeldaDevice* gelda_find_device(uint16_t device_id);
// True when the device id's row has the quirk.
bool gelda_device_has_quirk(uint16_t device_id, uint32_t quirk);
// The medium the device id fixes; GELDA_MEDIA_UNKNOWN when it fixes none.
uint32_t gelda_device_media(uint16_t device_id);
