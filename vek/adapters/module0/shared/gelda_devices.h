// Module 0's devices, one row per device id the family answers to: the
// hardware code's MAC type (0 for an id recognised as another one, which it
// names), the generation label, the medium the device id fixes (unknown: the
// generation chooses it at run time), the device's quirks and its brand text.
// The hardware code's MAC type map, the recognition's rewritten and
// virtual-function ids, the branding table, the media choice of the
// generations that take it from the device id and every quirk test are made
// from this list.
#pragma once

#include <stdint.h>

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

// X(device id, MAC type, recognised as, generation, medium, quirks, brand)
// clang-format off
#define GELDA_DEVICE_LIST(X) \
  X(0x0436, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga17 gigabit adapter") \
  X(0x0438, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_NO_RESET_FLUSH, "Gelda ga17 gigabit adapter") \
  X(0x043A, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga17 gigabit adapter") \
  X(0x043C, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga17 gigabit adapter") \
  X(0x0440, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga17 gigabit adapter") \
  X(0x1000, 1, 0, "ga01", GELDA_MEDIA_FIBER, 0, "Gelda ga01 gigabit fibre adapter") \
  X(0x1001, 2, 0, "ga02", GELDA_MEDIA_FIBER, 0, "Gelda ga02 gigabit fibre adapter") \
  X(0x1004, 2, 0, "ga02", GELDA_MEDIA_COPPER, 0, "Gelda ga02 gigabit copper adapter") \
  X(0x1008, 3, 0, "ga03", GELDA_MEDIA_COPPER, 0, "Gelda ga03 gigabit copper adapter") \
  X(0x1009, 3, 0, "ga03", GELDA_MEDIA_FIBER, 0, "Gelda ga03 gigabit fibre adapter") \
  X(0x100C, 3, 0, "ga03", GELDA_MEDIA_COPPER, 0, "Gelda ga03 gigabit copper adapter") \
  X(0x100D, 3, 0, "ga03", GELDA_MEDIA_COPPER, 0, "Gelda ga03 gigabit copper adapter") \
  X(0x100E, 4, 0, "ga04", GELDA_MEDIA_COPPER, 0, "Gelda ga04 gigabit copper adapter") \
  X(0x100F, 5, 0, "ga04", GELDA_MEDIA_COPPER, 0, "Gelda ga04 gigabit copper adapter") \
  X(0x1010, 7, 0, "ga05", GELDA_MEDIA_COPPER, 0, "Gelda ga05 gigabit copper adapter") \
  X(0x1011, 5, 0, "ga04", GELDA_MEDIA_FIBER, 0, "Gelda ga04 gigabit fibre adapter") \
  X(0x1012, 7, 0, "ga05", GELDA_MEDIA_FIBER, 0, "Gelda ga05 gigabit fibre adapter") \
  X(0x1013, 9, 0, "ga07", GELDA_MEDIA_COPPER, 0, "Gelda ga07 gigabit copper adapter") \
  X(0x1014, 9, 0, "ga07", GELDA_MEDIA_COPPER, 0, "Gelda ga07 gigabit copper adapter") \
  X(0x1015, 4, 0, "ga04", GELDA_MEDIA_COPPER, 0, "Gelda ga04 gigabit copper adapter") \
  X(0x1016, 4, 0, "ga04", GELDA_MEDIA_COPPER, 0, "Gelda ga04 gigabit copper adapter") \
  X(0x1017, 4, 0, "ga04", GELDA_MEDIA_COPPER, 0, "Gelda ga04 gigabit copper adapter") \
  X(0x1018, 9, 0, "ga07", GELDA_MEDIA_COPPER, 0, "Gelda ga07 gigabit copper adapter") \
  X(0x1019, 11, 0, "ga08", GELDA_MEDIA_COPPER, 0, "Gelda ga08 gigabit copper adapter") \
  X(0x101A, 11, 0, "ga08", GELDA_MEDIA_COPPER, 0, "Gelda ga08 gigabit copper adapter") \
  X(0x101D, 7, 0, "ga05", GELDA_MEDIA_COPPER, 0, "Gelda ga05 gigabit copper adapter") \
  X(0x101E, 4, 0, "ga04", GELDA_MEDIA_COPPER, 0, "Gelda ga04 gigabit copper adapter") \
  X(0x1026, 6, 0, "ga05", GELDA_MEDIA_COPPER, 0, "Gelda ga05 gigabit copper adapter") \
  X(0x1027, 6, 0, "ga05", GELDA_MEDIA_FIBER, 0, "Gelda ga05 gigabit fibre adapter") \
  X(0x1028, 6, 0, "ga05", GELDA_MEDIA_SERDES, 0, "Gelda ga05 gigabit SerDes adapter") \
  X(0x1049, 19, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x104A, 19, 0, "tesk8lan", GELDA_MEDIA_COPPER, GELDA_QUIRK_SW_CONFIG_BIT, "Gelda tesk8lan gigabit copper network connection") \
  X(0x104B, 19, 0, "tesk8lan", GELDA_MEDIA_COPPER, GELDA_QUIRK_SW_CONFIG_BIT, "Gelda tesk8lan gigabit copper network connection") \
  X(0x104C, 19, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x104D, 19, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x105E, 13, 0, "ga09", GELDA_MEDIA_COPPER, 0, "Gelda ga09 gigabit copper adapter") \
  X(0x105F, 13, 0, "ga09", GELDA_MEDIA_FIBER, 0, "Gelda ga09 gigabit fibre adapter") \
  X(0x1060, 13, 0, "ga09", GELDA_MEDIA_SERDES, 0, "Gelda ga09 gigabit SerDes adapter") \
  X(0x1075, 12, 0, "ga08", GELDA_MEDIA_COPPER, 0, "Gelda ga08 gigabit copper adapter") \
  X(0x1076, 10, 0, "ga07", GELDA_MEDIA_COPPER, 0, "Gelda ga07 gigabit copper adapter") \
  X(0x1077, 10, 0, "ga07", GELDA_MEDIA_COPPER, 0, "Gelda ga07 gigabit copper adapter") \
  X(0x1078, 10, 0, "ga07", GELDA_MEDIA_COPPER, 0, "Gelda ga07 gigabit copper adapter") \
  X(0x1079, 8, 0, "ga06", GELDA_MEDIA_COPPER, 0, "Gelda ga06 gigabit copper adapter") \
  X(0x107A, 8, 0, "ga06", GELDA_MEDIA_FIBER, 0, "Gelda ga06 gigabit fibre adapter") \
  X(0x107B, 8, 0, "ga06", GELDA_MEDIA_SERDES, 0, "Gelda ga06 gigabit SerDes adapter") \
  X(0x107C, 10, 0, "ga07", GELDA_MEDIA_COPPER, 0, "Gelda ga07 gigabit copper adapter") \
  X(0x107D, 14, 0, "ga09", GELDA_MEDIA_COPPER, 0, "Gelda ga09 gigabit copper adapter") \
  X(0x107E, 14, 0, "ga09", GELDA_MEDIA_FIBER, 0, "Gelda ga09 gigabit fibre adapter") \
  X(0x107F, 14, 0, "ga09", GELDA_MEDIA_SERDES, 0, "Gelda ga09 gigabit SerDes adapter") \
  X(0x108A, 8, 0, "ga06", GELDA_MEDIA_COPPER, 0, "Gelda ga06 gigabit copper adapter") \
  X(0x108B, 15, 0, "ga11", GELDA_MEDIA_COPPER, 0, "Gelda ga11 gigabit copper adapter") \
  X(0x108C, 15, 0, "ga11", GELDA_MEDIA_COPPER, 0, "Gelda ga11 gigabit copper adapter") \
  X(0x1096, 18, 0, "ga14lan", GELDA_MEDIA_COPPER, 0, "Gelda ga14lan gigabit copper adapter") \
  X(0x1098, 18, 0, "ga14lan", GELDA_MEDIA_SERDES, 0, "Gelda ga14lan gigabit SerDes adapter") \
  X(0x1099, 8, 0, "ga06", GELDA_MEDIA_COPPER, GELDA_QUIRK_CTRL_EXT_BIT17, "Gelda ga06 gigabit copper adapter") \
  X(0x109A, 15, 0, "ga11", GELDA_MEDIA_COPPER, 0, "Gelda ga11 gigabit copper adapter") \
  X(0x109B, 8, 0, "ga06", GELDA_MEDIA_FIBER, 0, "Gelda ga06 gigabit fibre adapter") \
  X(0x10A0, 13, 0, "ga09", GELDA_MEDIA_COPPER, 0, "Gelda ga09 gigabit copper adapter") \
  X(0x10A1, 13, 0, "ga09", GELDA_MEDIA_FIBER, 0, "Gelda ga09 gigabit fibre adapter") \
  X(0x10A4, 13, 0, "ga09", GELDA_MEDIA_COPPER, 0, "Gelda ga09 gigabit copper adapter") \
  X(0x10A5, 13, 0, "ga09", GELDA_MEDIA_FIBER, 0, "Gelda ga09 gigabit fibre adapter") \
  X(0x10A7, 27, 0, "ga15", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga15 gigabit adapter") \
  X(0x10A9, 27, 0, "ga15", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga15 gigabit adapter") \
  X(0x10AA, 27, 0, "ga15", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga15 gigabit adapter") \
  X(0x10AC, 27, 0, "ga15", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga15 gigabit adapter") \
  X(0x10B5, 8, 0, "ga06", GELDA_MEDIA_COPPER, GELDA_QUIRK_CTRL_EXT_BIT17, "Gelda ga06 gigabit copper adapter") \
  X(0x10B9, 14, 0, "ga09", GELDA_MEDIA_COPPER, 0, "Gelda ga09 gigabit copper adapter") \
  X(0x10BA, 18, 0, "ga14lan", GELDA_MEDIA_COPPER, 0, "Gelda ga14lan gigabit copper adapter") \
  X(0x10BB, 18, 0, "ga14lan", GELDA_MEDIA_COPPER, 0, "Gelda ga14lan gigabit copper adapter") \
  X(0x10BC, 13, 0, "ga09", GELDA_MEDIA_COPPER, 0, "Gelda ga09 gigabit copper adapter") \
  X(0x10BD, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10BE, 0, 0x10F5, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10BF, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10C0, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10C1, 13, 0, "ga09", GELDA_MEDIA_FIBER, 0, "Gelda ga09 gigabit fibre adapter") \
  X(0x10C2, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10C3, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10C4, 19, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10C5, 19, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10C9, 28, 0, "ga16", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga16 gigabit adapter") \
  X(0x10CA, 35, 0, "ga16", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_VIRTUAL_FUNCTION, "Gelda ga16 gigabit virtual function") \
  X(0x10CB, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10CC, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10CD, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10CE, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10D3, 16, 0, "ga12", GELDA_MEDIA_COPPER, 0, "Gelda ga12 gigabit copper adapter") \
  X(0x10D5, 13, 0, "ga09", GELDA_MEDIA_COPPER, 0, "Gelda ga09 gigabit copper adapter") \
  X(0x10D6, 27, 0, "ga15", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga15 gigabit adapter") \
  X(0x10D9, 13, 0, "ga09", GELDA_MEDIA_SERDES, 0, "Gelda ga09 gigabit SerDes adapter") \
  X(0x10DA, 13, 0, "ga09", GELDA_MEDIA_SERDES, 0, "Gelda ga09 gigabit SerDes adapter") \
  X(0x10DE, 21, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10DF, 21, 0, "tesk8lan", GELDA_MEDIA_COPPER, GELDA_QUIRK_ONE_QUEUE, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10E2, 27, 0, "ga15", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga15 gigabit adapter") \
  X(0x10E5, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10E6, 28, 0, "ga16", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga16 gigabit adapter") \
  X(0x10E7, 28, 0, "ga16", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga16 gigabit adapter") \
  X(0x10E8, 28, 0, "ga16", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga16 gigabit adapter") \
  X(0x10EA, 22, 0, "vrklan", GELDA_MEDIA_COPPER, GELDA_QUIRK_ONE_QUEUE, "Gelda vrklan gigabit copper network connection") \
  X(0x10EB, 22, 0, "vrklan", GELDA_MEDIA_COPPER, GELDA_QUIRK_ONE_QUEUE, "Gelda vrklan gigabit copper network connection") \
  X(0x10EF, 22, 0, "vrklan", GELDA_MEDIA_COPPER, 0, "Gelda vrklan gigabit copper network connection") \
  X(0x10F0, 22, 0, "vrklan", GELDA_MEDIA_COPPER, 0, "Gelda vrklan gigabit copper network connection") \
  X(0x10F5, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x10F6, 16, 0, "ga12", GELDA_MEDIA_COPPER, 0, "Gelda ga12 gigabit copper adapter") \
  X(0x1501, 19, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0x1502, 23, 0, "vrk2lan", GELDA_MEDIA_COPPER, 0, "Gelda vrk2lan gigabit copper network connection") \
  X(0x1503, 23, 0, "vrk2lan", GELDA_MEDIA_COPPER, 0, "Gelda vrk2lan gigabit copper network connection") \
  X(0x1506, 22, 0, "vrklan", GELDA_MEDIA_COPPER, 0, "Gelda vrklan gigabit copper network connection") \
  X(0x1509, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga17 gigabit adapter") \
  X(0x150A, 28, 0, "ga16", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga16 gigabit adapter") \
  X(0x150C, 17, 0, "ga13", GELDA_MEDIA_COPPER, 0, "Gelda ga13 gigabit copper adapter") \
  X(0x150D, 28, 0, "ga16", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga16 gigabit adapter") \
  X(0x150E, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga17 gigabit adapter") \
  X(0x150F, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga17 gigabit adapter") \
  X(0x1510, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_LOOPBACK_1G_EXTERNAL, "Gelda ga17 gigabit adapter") \
  X(0x1511, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga17 gigabit adapter") \
  X(0x1516, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga17 gigabit adapter") \
  X(0x1518, 28, 0, "ga16", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga16 gigabit adapter") \
  X(0x1519, 22, 0, "vrklan", GELDA_MEDIA_COPPER, 0, "Gelda vrklan gigabit copper network connection") \
  X(0x151F, 30, 0, "ga18", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga18 gigabit adapter") \
  X(0x1520, 36, 0, "ga18", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_VIRTUAL_FUNCTION, "Gelda ga18 gigabit virtual function") \
  X(0x1521, 30, 0, "ga18", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga18 gigabit adapter") \
  X(0x1522, 30, 0, "ga18", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga18 gigabit adapter") \
  X(0x1523, 30, 0, "ga18", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga18 gigabit adapter") \
  X(0x1524, 30, 0, "ga18", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga18 gigabit adapter") \
  X(0x1525, 21, 0, "tesk8lan", GELDA_MEDIA_COPPER, GELDA_QUIRK_ONE_QUEUE, "Gelda tesk8lan gigabit copper network connection") \
  X(0x1526, 28, 0, "ga16", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga16 gigabit adapter") \
  X(0x1527, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga17 gigabit adapter") \
  X(0x152D, 35, 0, "ga16", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_VIRTUAL_FUNCTION, "Gelda ga16 gigabit virtual function") \
  X(0x152F, 36, 0, "ga18", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_VIRTUAL_FUNCTION, "Gelda ga18 gigabit virtual function") \
  X(0x1531, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_IMAGE_ONLY_FLASH, "Gelda ga20 gigabit adapter") \
  X(0x1532, 33, 0, "ga21", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga21 gigabit adapter") \
  X(0x1533, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga20 gigabit adapter") \
  X(0x1534, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga20 gigabit adapter") \
  X(0x1535, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga20 gigabit adapter") \
  X(0x1536, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga20 gigabit adapter") \
  X(0x1537, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga20 gigabit adapter") \
  X(0x1538, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga20 gigabit adapter") \
  X(0x1539, 33, 0, "ga21", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga21 gigabit adapter") \
  X(0x153A, 24, 0, "vrk-ha07", GELDA_MEDIA_COPPER, 0, "Gelda vrk-ha07 gigabit copper network connection") \
  X(0x153B, 24, 0, "vrk-ha07", GELDA_MEDIA_COPPER, 0, "Gelda vrk-ha07 gigabit copper network connection") \
  X(0x1546, 30, 0, "ga18", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga18 gigabit adapter") \
  X(0x1559, 24, 0, "vrk-ha07", GELDA_MEDIA_COPPER, GELDA_QUIRK_HA07_LOW_POWER, "Gelda vrk-ha07 gigabit copper network connection") \
  X(0x155A, 24, 0, "vrk-ha07", GELDA_MEDIA_COPPER, GELDA_QUIRK_HA07_LOW_POWER, "Gelda vrk-ha07 gigabit copper network connection") \
  X(0x156F, 25, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x1570, 25, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x157B, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga20 gigabit adapter") \
  X(0x157C, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga20 gigabit adapter") \
  X(0x15A0, 24, 0, "vrk-ha07", GELDA_MEDIA_COPPER, 0, "Gelda vrk-ha07 gigabit copper network connection") \
  X(0x15A1, 24, 0, "vrk-ha07", GELDA_MEDIA_COPPER, 0, "Gelda vrk-ha07 gigabit copper network connection") \
  X(0x15A2, 24, 0, "vrk-ha07", GELDA_MEDIA_COPPER, GELDA_QUIRK_HA07_LOW_POWER, "Gelda vrk-ha07 gigabit copper network connection") \
  X(0x15A3, 24, 0, "vrk-ha07", GELDA_MEDIA_COPPER, GELDA_QUIRK_HA07_LOW_POWER, "Gelda vrk-ha07 gigabit copper network connection") \
  X(0x15B7, 25, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15B8, 25, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15B9, 25, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15BB, 26, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15BC, 26, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15BD, 26, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15BE, 26, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15D6, 25, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15D7, 25, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15D8, 25, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15E3, 25, 0, "ha08", GELDA_MEDIA_COPPER, 0, "Gelda ha08 gigabit copper network connection") \
  X(0x15F2, 34, 0, "ga22", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga22 gigabit adapter") \
  X(0x15F3, 34, 0, "ga22", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga22 gigabit adapter") \
  X(0x15F6, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga20 gigabit adapter") \
  X(0x1F40, 31, 0, "ga19", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_LINK_1000_ONLY, "Gelda ga19 gigabit adapter") \
  X(0x1F41, 31, 0, "ga19", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga19 gigabit adapter") \
  X(0x1F43, 31, 0, "ga19", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga19 gigabit adapter") \
  X(0x1F45, 31, 0, "ga19", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_BACKPLANE_2500, "Gelda ga19 gigabit adapter") \
  X(0x294C, 20, 0, "tesk8lan", GELDA_MEDIA_COPPER, 0, "Gelda tesk8lan gigabit copper network connection") \
  X(0xF0E0, 27, 0, "ga15", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_FPGA_BOARD | GELDA_QUIRK_QUEUE_BIT12, "Gelda ga15 gigabit adapter, programmable-logic board") \
  X(0xF0E1, 28, 0, "ga16", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_FPGA_BOARD, "Gelda ga16 gigabit adapter, programmable-logic board") \
  X(0xF0E2, 29, 0, "ga17", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_FPGA_BOARD | GELDA_QUIRK_CABLE_LOOPBACK_SPEED_8, "Gelda ga17 gigabit adapter, programmable-logic board") \
  X(0xF0F0, 32, 0, "ga20", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_FPGA_BOARD, "Gelda ga20 gigabit adapter, programmable-logic board") \
  X(0xF0F1, 33, 0, "ga21", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga21 gigabit adapter, programmable-logic board") \
  X(0xF0F3, 16, 0, "ga12", GELDA_MEDIA_COPPER, GELDA_QUIRK_FPGA_BOARD | GELDA_QUIRK_FPGA_SETUP, "Gelda ga12 gigabit copper adapter, programmable-logic board") \
  X(0xF0F8, 30, 0, "ga18", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_FPGA_BOARD, "Gelda ga18 gigabit adapter, programmable-logic board") \
  X(0xF0F9, 30, 0, "ga18", GELDA_MEDIA_UNKNOWN, GELDA_QUIRK_FPGA_BOARD, "Gelda ga18 gigabit adapter, programmable-logic board") \
  X(0xF0FC, 21, 0, "tesk8lan", GELDA_MEDIA_COPPER, GELDA_QUIRK_FPGA_BOARD | GELDA_QUIRK_TEVRAC_FIXED_SETUP | GELDA_QUIRK_NO_CHIPSET_FLASH, "Gelda tesk8lan gigabit copper network connection, programmable-logic board") \
  X(0xF0FD, 21, 0, "tesk8lan", GELDA_MEDIA_COPPER, GELDA_QUIRK_FPGA_BOARD | GELDA_QUIRK_NO_CABLE_LOOPBACK | GELDA_QUIRK_NO_CHIPSET_FLASH, "Gelda tesk8lan gigabit copper network connection, programmable-logic board") \
  X(0xF0FE, 21, 0, "tesk8lan", GELDA_MEDIA_COPPER, GELDA_QUIRK_PHY_TUNING, "Gelda tesk8lan gigabit copper network connection, programmable-logic board") \
  X(0xFF20, 0, 0xF0E0, "ga15", GELDA_MEDIA_UNKNOWN, 0, "Gelda ga15 gigabit adapter")
// clang-format on

struct GeldaDevice {
  uint16_t DeviceId;
  uint8_t MacType;
  uint16_t RecognisedAs;
  const char* Generation;
  uint8_t Media;
  uint32_t Quirks;
  const char* Brand;
};

extern const GeldaDevice Global_GeldaDevices[];
extern const uint32_t Global_GeldaDeviceCount;

// The row of a device id; NULL for an id the family does not know.
const GeldaDevice* gelda_find_device(uint16_t device_id);
// True when the device id's row has the quirk.
bool gelda_device_has_quirk(uint16_t device_id, uint32_t quirk);
// The medium the device id fixes; GELDA_MEDIA_UNKNOWN when it fixes none.
uint32_t gelda_device_media(uint16_t device_id);
