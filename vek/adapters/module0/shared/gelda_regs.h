// Module 0's register map: the MAC register offsets of the Gelda
// generations and their bits, the PHY registers the hardware code and the
// adapter layer reach, the chipset flash controller's registers, and the
// NVM words more than one file reads. Each name is defined once; the
// hardware code and the adapter layer of module 0 both use this header,
// nothing outside module 0 does.
//
// A register is listed by offset with its bits below it. Where the
// generations put different registers at one offset, or one register's bit
// means different things on two generations, each meaning has its own name
// and a comment says which parts it belongs to.
#pragma once

#include <stdint.h>

/* ------------------------------------------------------------------------ */
/* MAC registers and their bits                                             */
/* ------------------------------------------------------------------------ */

constexpr uint32_t kGeldaCtrl = 0x0;
constexpr uint32_t kGeldaCtrlSpeedMask = 0x300;
constexpr uint32_t kGeldaCtrlMasterDisable = 1u << 2;
constexpr uint32_t kGeldaCtrlSwdpin0 = 1u << 18;
constexpr uint32_t kGeldaCtrlSwdpio0 = 1u << 22;
constexpr uint32_t kGeldaCtrlReset = 1u << 26;
constexpr uint32_t kGeldaCtrlFullDuplex = 1u << 0;
constexpr uint32_t kGeldaCtrlLinkReset = 1u << 3;
constexpr uint32_t kGeldaCtrlSetLinkUp = 1u << 6;
constexpr uint32_t kGeldaCtrlSpeed100 = 1u << 8;
constexpr uint32_t kGeldaCtrlSpeed1000 = 1u << 9;
constexpr uint32_t kGeldaCtrlForceSpeed = 1u << 11;
constexpr uint32_t kGeldaCtrlForceDuplex = 1u << 12;
constexpr uint32_t kGeldaCtrlSignalDetect = 1u << 19;
constexpr uint32_t kGeldaCtrlMdioData = 1u << 20;
constexpr uint32_t kGeldaCtrlMdioClock = 1u << 21;
constexpr uint32_t kGeldaCtrlMdioDataOut = 1u << 24;
constexpr uint32_t kGeldaCtrlMdioClockOut = 1u << 25;
constexpr uint32_t kGeldaCtrlPhyReset = 1u << 31;
constexpr uint32_t kGeldaCtrlBit29 = 1u << 29;
constexpr uint32_t kGeldaCtrlForceLinkFullDuplex = 0x41;
constexpr uint32_t kGeldaCtrlRxFlowControl = 1u << 27;
constexpr uint32_t kGeldaCtrlTxFlowControl = 1u << 28;
constexpr uint32_t kGeldaCtrlAutoSpeedDetect = 1u << 5;
constexpr uint32_t kGeldaCtrlLanPhyPcOverride = 1u << 16;
constexpr uint32_t kGeldaCtrlLanPhyPcValue = 1u << 17;

constexpr uint32_t kGeldaCtrlAlias = 0x04;  // the second address of device control

constexpr uint32_t kGeldaStatus = 0x8;
constexpr uint32_t kGeldaStatusLinkUp = 1u << 1;
constexpr uint32_t kGeldaStatusMasterEnable = 1u << 19;
constexpr uint32_t kGeldaStatusFullDuplex = 1u << 0;
constexpr uint32_t kGeldaStatusSpeed100 = 1u << 6;
constexpr uint32_t kGeldaStatusSpeed1000 = 1u << 7;
constexpr uint32_t kGeldaStatusLanInitDone = 1u << 9;
constexpr uint32_t kGeldaStatusPhyResetAsserted = 1u << 10;

// Configuration and strap register of the chipset family: flash bank size,
// SMBus address and frequency.
constexpr uint32_t kGeldaStrap = 0x0C;

// The chipset family's EEPROM/flash control at 0x10, with its own bit map; the
// other generations' is kGeldaEecd.
constexpr uint32_t kGeldaEec = 0x10;
constexpr uint32_t kGeldaEecBankValid = (1u << 8) | (1u << 9);
constexpr uint32_t kGeldaEecBank1 = 1u << 22;
constexpr uint32_t kGeldaEecAutoLoad = 1u << 8;

constexpr uint32_t kGeldaEecd = 0x10;
constexpr uint32_t kGeldaEecdPresent = 1u << 8;
// The size word may be checked; bit 13 is kGeldaEecdSpi on the ga07 family.
constexpr uint32_t kGeldaEecdSizeValid = 1u << 13;
// The EEPROM's address width; on the ga09 family 11 here means a flash-based
// NVM (kGeldaEecdFlashNvm).
constexpr uint32_t kGeldaEecdAddressWidth = 0x3u << 15;
constexpr uint32_t kGeldaEecdAddress8 = 0x1u << 15;
constexpr uint32_t kGeldaEecdAddress16 = 0x2u << 15;
constexpr uint32_t kGeldaEecdAccess = 1u << 18;
constexpr uint32_t kGeldaEecdWriteField = 0x3u << 4;
constexpr uint32_t kGeldaEecdWritesEnabled = 0x2u << 4;
constexpr uint32_t kGeldaEecdWritesDisabled = 0x1u << 4;
// Members 30 and 31: clear when the flash is shared and protected; on ga20 bit
// 25 is kGeldaEecdBank1.
constexpr uint32_t kGeldaEecdFlashNotShared = 1u << 25;
// ga20: a flash is fitted; the update bit is kGeldaEecdFlashUpdateGa20.
constexpr uint32_t kGeldaEecdFlashPresentGa20 = 1u << 19;
constexpr uint32_t kGeldaEecdBank1 = 1u << 25;     // ga20: the active shadow-RAM bank
constexpr uint32_t kGeldaEecdDumpDone = 1u << 26;  // ga20: the previous EEPROM dump succeeded
// ga09 and the flash parts before ga20: set to commit the Shadow RAM to flash,
// clear when done; on ga20 bit 19 is kGeldaEecdFlashPresentGa20.
constexpr uint32_t kGeldaEecdFlashUpdate = 1u << 19;
// Cleared before shadow-RAM tests; the ga09 family names bit 20
// kGeldaEecdSecondBank.
constexpr uint32_t kGeldaEecdShadowTest = 1u << 20;
// ga04 and ga07; bit 9 is kGeldaEecdAutoReadDone on later parts.
constexpr uint32_t kGeldaEecdLargeMicrowire = 1u << 9;
constexpr uint32_t kGeldaEecdLargeSpi = 1u << 10;
constexpr uint32_t kGeldaEecdSpi = 1u << 13;  // ga07 family: an SPI EEPROM is fitted
constexpr uint32_t kGeldaEecdSizeShift = 11;
constexpr uint32_t kGeldaEecdSizeMask = 0xFu << kGeldaEecdSizeShift;
constexpr uint32_t kGeldaEecdFlashNvm = 3u << 15;    // ga11 to ga13: the NVM is in flash
constexpr uint32_t kGeldaEecdSecondBank = 1u << 20;  // ga09 family: cleared for a flash-based NVM
constexpr uint32_t kGeldaEecdFlashUpdateGa20 = 1u << 23;  // ga20: commit the Shadow RAM to flash
// ga20: the flash update is done (bit 26, also kGeldaEecdDumpDone).
constexpr uint32_t kGeldaEecdFlashUpdateDoneGa20 = 1u << 26;
constexpr uint32_t kGeldaEecdAutoReadDone = 1u << 9;
constexpr uint32_t kGeldaEecdSk = 1u << 0;  // clock
constexpr uint32_t kGeldaEecdCs = 1u << 1;  // chip select
constexpr uint32_t kGeldaEecdDi = 1u << 2;  // data to the EEPROM
constexpr uint32_t kGeldaEecdDo = 1u << 3;  // data from the EEPROM
constexpr uint32_t kGeldaEecdRequest = 1u << 6;
constexpr uint32_t kGeldaEecdGrant = 1u << 7;

constexpr uint32_t kGeldaEerd = 0x14;
constexpr uint32_t kGeldaEerdStart = 1u << 0;
constexpr uint32_t kGeldaEerdDone = 1u << 1;

constexpr uint32_t kGeldaCtrlExt = 0x18;
constexpr uint32_t kGeldaCtrlExtJumbo = 1u << 12;
constexpr uint32_t kGeldaCtrlExtEeReload = 1u << 13;
constexpr uint32_t kGeldaCtrlExtLinkModeShift = 22;
constexpr uint32_t kGeldaCtrlExtLinkMode = 3u << kGeldaCtrlExtLinkModeShift;
constexpr uint32_t kGeldaCtrlExtPhyResetData = 1u << 4;
constexpr uint32_t kGeldaCtrlExtPhyResetDir = 1u << 8;
constexpr uint32_t kGeldaCtrlExtI2cEnable = 1u << 25;
constexpr uint32_t kGeldaCtrlExtSerdesLowPower = 1u << 7;
constexpr uint32_t kGeldaCtrlExtLinkModeCopper = 0;
constexpr uint32_t kGeldaCtrlExtLinkModeSerdes = 1;
constexpr uint32_t kGeldaCtrlExtLinkModeSgmii = 2;
constexpr uint32_t kGeldaCtrlExtLinkModeSfp = 3;
constexpr uint32_t kGeldaCtrlExtLanPhyPcDone = 1u << 2;
constexpr uint32_t kGeldaCtrlExtForceSmbus = 1u << 11;

// The flash access register; member 68 has it at 0x1201C (kGeldaFlaGa20).
constexpr uint32_t kGeldaFla = 0x1C;
constexpr uint32_t kGeldaFlaRequest = 1u << 4;
constexpr uint32_t kGeldaFlaGrant = 1u << 5;
constexpr uint32_t kGeldaFlaBusy = 1u << 30;
constexpr uint32_t kGeldaFlaEraseAll = 1u << 31;
constexpr uint32_t kGeldaFlaSecured = 1u << 6;

constexpr uint32_t kGeldaMdic = 0x20;
constexpr uint32_t kGeldaMdicWrite = 0x04000000;
constexpr uint32_t kGeldaMdicRead = 0x08000000;
constexpr uint32_t kGeldaMdicReady = 1u << 28;
constexpr uint32_t kGeldaMdicError = 1u << 30;
constexpr uint32_t kGeldaMdicRegisterShift = 16;
constexpr uint32_t kGeldaMdicAddressShift = 21;

// ga09 and ga15 families; 0x24 is kGeldaMphyControl on the parts with an mPHY.
constexpr uint32_t kGeldaIndirectControl = 0x24;

constexpr uint32_t kGeldaMphyControl = 0x0024;
constexpr uint32_t kGeldaMphyBusy = 1u << 16;
constexpr uint32_t kGeldaMphyLineSelect = 1u << 29;
constexpr uint32_t kGeldaMphyEnable = 1u << 30;
constexpr uint32_t kGeldaMphyLocked = 1u << 31;

// Chipset family; other generations use 0x24 as kGeldaMphyControl or
// kGeldaIndirectControl.
constexpr uint32_t kGeldaRegister24 = 0x24;
constexpr uint32_t kGeldaFlowControlAddressLow = 0x28;

// Chipset family; 0x28 is kGeldaFlowControlAddressLow elsewhere.
constexpr uint32_t kGeldaRegister28 = 0x28;
constexpr uint32_t kGeldaSwConfigEnable = 1u << 27;
constexpr uint32_t kGeldaSwConfigEnableGa36 = 1u << 0;

constexpr uint32_t kGeldaFlowControlAddressHigh = 0x2C;
constexpr uint32_t kGeldaFlowControlType = 0x30;

constexpr uint32_t kGeldaInterconnect = 0x0034;
constexpr uint32_t kGeldaInterconnectReadEnable = 0x200000;

constexpr uint32_t kGeldaVlanEtherType = 0x38;
// Chipset family; 0x3C is kGeldaTargetClock on the time-sync parts.
constexpr uint32_t kGeldaRegister3C = 0x3C;
constexpr uint32_t kGeldaTargetClock = 0x003C;
constexpr uint32_t kGeldaInterruptCause = 0xC0;
constexpr uint32_t kGeldaInterruptCauseSet = 0xC8;
constexpr uint32_t kGeldaInterruptMaskSet = 0x00D0;
constexpr uint32_t kGeldaInterruptMaskClear = 0xD8;
constexpr uint32_t kGeldaObffControl = 0xF0;
constexpr uint32_t kGeldaHighWater = 0xF4;
constexpr uint32_t kGeldaLtr = 0xF8;

constexpr uint32_t kGeldaRctl = 0x100;
constexpr uint32_t kGeldaRctlReset = 1u << 0;
constexpr uint32_t kGeldaRctlStoreBadPackets = 1u << 2;

constexpr uint32_t kGeldaFlowControlTransmitTimer = 0x170;

constexpr uint32_t kGeldaTxcw = 0x178;
constexpr uint32_t kGeldaTxcwAutoNeg = 1u << 31;

constexpr uint32_t kGeldaRxcw = 0x180;
constexpr uint32_t kGeldaRxcwConfig = 1u << 29;
constexpr uint32_t kGeldaRxcwSynchronised = 1u << 30;
constexpr uint32_t kGeldaRxcwInvalidCodeWords = 1u << 27;

constexpr uint32_t kGeldaTctl = 0x400;
constexpr uint32_t kGeldaTctlEnable = 1u << 1;

constexpr uint32_t kGeldaCollision = 0x404;
// ga14lan; the ga15 family names 0x404 kGeldaCollision.
constexpr uint32_t kGeldaRegister404 = 0x404;
constexpr uint32_t kGeldaTipg = 0x410;
constexpr uint32_t kGeldaAdaptiveIfs = 0x458;

constexpr uint32_t kGeldaPfBuffer = 0x800;
constexpr uint32_t kGeldaPfBufferStride = 64;

constexpr uint32_t kGeldaVfBuffer = 0x800;

constexpr uint32_t kGeldaPfMailbox = 0xC00;  // the PF side, one per VF n (+ 4n)
constexpr uint32_t kGeldaPfStatus = 1u << 0;
constexpr uint32_t kGeldaPfAck = 1u << 1;
constexpr uint32_t kGeldaPfLock = 1u << 3;

constexpr uint32_t kGeldaVfMailbox = 0xC40;  // the VF side of the mailbox, in the VF's window
constexpr uint32_t kGeldaVfReq = 1u << 0;
constexpr uint32_t kGeldaVfAck = 1u << 1;
constexpr uint32_t kGeldaVfLock = 1u << 2;
constexpr uint32_t kGeldaVfPfMessage = 1u << 4;
constexpr uint32_t kGeldaVfPfAck = 1u << 5;
constexpr uint32_t kGeldaVfResets = (1u << 6) | (1u << 7);
constexpr uint32_t kGeldaVfSticky = 0xB0;  // bits 4, 5 and 7 survive a read

constexpr uint32_t kGeldaMbxIcr = 0x0C80;
constexpr uint32_t kGeldaVfResetEvents = 0xC88;
constexpr uint32_t kGeldaLedControl = 0xE00;

constexpr uint32_t kGeldaMdicnfg = 0xE04;
constexpr uint32_t kGeldaMdiOnMdio = 1u << 31;

constexpr uint32_t kGeldaMphyData = 0xE10;
// The ga15 family's PHY power register; 0xF10 is kGeldaPhyPowerControl on the
// others.
constexpr uint32_t kGeldaPhyPowerGa15 = 0xE14;
constexpr uint32_t kGeldaEeeControl = 0x0E30;
constexpr uint32_t kGeldaEeeStatus = 0x0E34;
constexpr uint32_t kGeldaEeeAdvertise = 0xE38;

constexpr uint32_t kGeldaExtcnfCtrl = 0xF00;
constexpr uint32_t kGeldaExtcnfCtrlSwflag = 1u << 5;
constexpr uint32_t kGeldaExtcnfCtrlHardwareDone = 1u << 0;
constexpr uint32_t kGeldaExtcnfCtrlOemWriteEnable = 1u << 3;
constexpr uint32_t kGeldaGateHwPhyConfig = 1u << 7;

constexpr uint32_t kGeldaExtcnfSize = 0xF08;

// PHY power control of the ga09 and chipset families; the ga15 family has its
// own at 0xE14 (kGeldaPhyPowerGa15).
constexpr uint32_t kGeldaPhyPowerControl = 0xF10;
constexpr uint32_t kGeldaPhyPowerControlD0Lplu = 1u << 1;
constexpr uint32_t kGeldaPhyPowerControlD3Lplu = 1u << 2;
constexpr uint32_t kGeldaPhyPowerControlGbeDisable = 1u << 3;
constexpr uint32_t kGeldaPhyPowerControlGbeDisableNonD0 = 1u << 6;

constexpr uint32_t kGeldaRegisterF18 = 0xF18;
constexpr uint32_t kGeldaPba = 0x1000;
constexpr uint32_t kGeldaRegister1008 = 0x1008;

constexpr uint32_t kGeldaEccControl = 0x100C;
constexpr uint32_t kGeldaEccEnable = 1u << 16;

constexpr uint32_t kGeldaConfigDone = 0x1010;
constexpr uint32_t kGeldaConfigDonePort0 = 1u << 18;

constexpr uint32_t kGeldaI2ccmd = 0x1028;
constexpr uint32_t kGeldaI2ccmdRead = 0x08000000;
constexpr uint32_t kGeldaI2ccmdReady = 1u << 29;
constexpr uint32_t kGeldaI2ccmdError = 1u << 31;

constexpr uint32_t kGeldaEewr = 0x102C;
constexpr uint32_t kGeldaEewrStart = 1u << 0;

// ga15 family; the same offset is kGeldaEewr on the parts with an EEPROM write
// register.
constexpr uint32_t kGeldaI2cParams = 0x102C;
constexpr uint32_t kGeldaI2cParamsBbEnable = 1u << 8;
constexpr uint32_t kGeldaI2cParamsClockOut = 1u << 9;
constexpr uint32_t kGeldaI2cParamsDataOut = 1u << 10;
constexpr uint32_t kGeldaI2cParamsDataOutEnableN = 1u << 11;
constexpr uint32_t kGeldaI2cParamsDataDriven = 1u << 13;
constexpr uint32_t kGeldaI2cParamsDataIn = 1u << 12;
constexpr uint32_t kGeldaI2cParamsClockIn = 1u << 14;

constexpr uint32_t kGeldaFlop = 0x103C;
constexpr uint32_t kGeldaRegister1100 = 0x1100;

// Bit 18 reports a firmware reset done; not the firmware mode register
// kGeldaFwsm.
constexpr uint32_t kGeldaFirmwareResetStatus = 0x1500;
constexpr uint32_t kGeldaFirmwareResetDone = 1u << 18;

constexpr uint32_t kGeldaEarlyReceiveThreshold = 0x2008;
constexpr uint32_t kGeldaFlowControlThresholdLow = 0x2160;
constexpr uint32_t kGeldaFlowControlThresholdHigh = 0x2168;
constexpr uint32_t kGeldaRxBufferSize = 0x2404;
constexpr uint32_t kGeldaRxCachePage = 0x25FC;
// Chipset family; the third packet buffer size register on ga46.
constexpr uint32_t kGeldaRegister3004 = 0x3004;
// ga46; 0x3004 is kGeldaRegister3004 on the chipset family.
constexpr uint32_t kGeldaThirdBufferSize = 0x3004;

constexpr uint32_t kGeldaBufferAccess = 0x3100;
constexpr uint32_t kGeldaBufferAccessRequest = 0x40000000;
constexpr uint32_t kGeldaBufferAccessCommit = 0x80000000;
constexpr uint32_t kGeldaBufferAccessTransmit = 0x80000;
constexpr uint32_t kGeldaBufferAccessThird = 0x100000;

constexpr uint32_t kGeldaBufferData = 0x3110;
constexpr uint32_t kGeldaBufferPage = 0x3400;
constexpr uint32_t kGeldaTxBufferSize = 0x3404;
constexpr uint32_t kGeldaFifoHead = 0x3410;
constexpr uint32_t kGeldaFifoTail = 0x3418;
constexpr uint32_t kGeldaFifoSavedHead = 0x3420;
constexpr uint32_t kGeldaFifoSavedTail = 0x3428;
constexpr uint32_t kGeldaCmTagControl = 0x35A4;
constexpr uint32_t kGeldaTxCachePage = 0x35FC;
constexpr uint32_t kGeldaDescriptorHead = 0x3810;
constexpr uint32_t kGeldaDescriptorTail = 0x3818;

constexpr uint32_t kGeldaTxdctl0 = 0x3828;
constexpr uint32_t kGeldaQueueEnable = 1u << 25;  // bit 25 of every queue's control register

constexpr uint32_t kGeldaTarc0 = 0x3840;
constexpr uint32_t kGeldaTxdctl1 = 0x3928;
constexpr uint32_t kGeldaTarc1 = 0x3940;
constexpr uint32_t kGeldaPcsConfig = 0x4200;

constexpr uint32_t kGeldaPcsLctl = 0x4208;
constexpr uint32_t kGeldaPcsForceFlowControl = 1u << 7;

constexpr uint32_t kGeldaPcsLstat = 0x420C;
constexpr uint32_t kGeldaPcsAutoNegComplete = 1u << 16;

constexpr uint32_t kGeldaPcsAdvertisement = 0x4218;
constexpr uint32_t kGeldaPcsPartnerAbility = 0x421C;
constexpr uint32_t kGeldaRxChecksumControl = 0x5000;

constexpr uint32_t kGeldaRfctl = 0x5008;
constexpr uint32_t kGeldaRfctlExtended = 0x8000;

constexpr uint32_t kGeldaMta = 0x5200;  // ga01 translates it to 0x200

constexpr uint32_t kGeldaReceiveAddressLow = 0x5400;       // ga01 translates it to 0x40
constexpr uint32_t kGeldaReceiveAddressLowUpper = 0x5460;  // entries 16 and up

constexpr uint32_t kGeldaReceiveAddressHigh = 0x5404;
constexpr uint32_t kGeldaReceiveAddressValid = 1u << 31;
constexpr uint32_t kGeldaReceiveAddressHighPoolShift = 18;

constexpr uint32_t kGeldaSharedReceiveAddress = 0x5430;

constexpr uint32_t kGeldaVlanTable = 0x5600;
constexpr uint32_t kGeldaVlanTableWords = 128;

constexpr uint32_t kGeldaRegister5800 = 0x5800;
constexpr uint32_t kGeldaWakeUpControl = 0x5808;
constexpr uint32_t kGeldaWakeUpStatus = 0x5810;
constexpr uint32_t kGeldaPoolControl = 0x5818;

constexpr uint32_t kGeldaManc = 0x5820;
constexpr uint32_t kGeldaMancArpEnable = 1u << 13;
constexpr uint32_t kGeldaMancFlexAvailable = 1u << 0;
constexpr uint32_t kGeldaMancReceiveTco = 1u << 17;
constexpr uint32_t kGeldaMancFlexBusy = 1u << 30;
constexpr uint32_t kGeldaMancBlockPhyReset = 1u << 18;

constexpr uint32_t kGeldaTupleControl = 0x59E0;
constexpr uint32_t kGeldaTuplePort = 0x5A80;
constexpr uint32_t kGeldaTupleMask = 0x5AA0;
constexpr uint32_t kGeldaGcr = 0x5B00;

constexpr uint32_t kGeldaFunctionState = 0x5B30;
constexpr uint32_t kGeldaFunctionClockGated = 1u << 29;

constexpr uint32_t kGeldaSwsm = 0x5B50;
constexpr uint32_t kGeldaSwsmSmbi = 1u << 0;
constexpr uint32_t kGeldaSwsmSwesmbi = 1u << 1;

constexpr uint32_t kGeldaFwsm = 0x5B54;
constexpr uint32_t kGeldaFwsmFirmwareValid = 1u << 15;
constexpr uint32_t kGeldaFwsmResetNotBlocked = 1u << 6;

constexpr uint32_t kGeldaSwsm2 = 0x5B58;
constexpr uint32_t kGeldaSwsm2SmbiCleared = 1u << 1;

constexpr uint32_t kGeldaSwFwSync = 0x5B5C;
constexpr uint16_t kGeldaSwFwSyncNvm = 0x1;
constexpr uint16_t kGeldaSwFwSyncPhy0 = 0x2;
constexpr uint16_t kGeldaSwFwSyncPhy1 = 0x4;
constexpr uint16_t kGeldaSwFwSyncMacCsr = 0x8;
constexpr uint16_t kGeldaSwFwSyncI2c = 0x2;  // the I2C lock of the ga15 family

constexpr uint32_t kGeldaRegister5B64 = 0x5B64;
constexpr uint32_t kGeldaFlashPresenceGa17 = 0x5BBC;
constexpr uint32_t kGeldaFlashPresence = 0x5BFC;
constexpr uint32_t kGeldaRedirectionTable = 0x5C00;
constexpr uint32_t kGeldaRssKey = 0x5C80;
constexpr uint32_t kGeldaEtherTypeFilter = 0x5CB0;
constexpr uint32_t kGeldaRegister5F04 = 0x5F04;
constexpr uint32_t kGeldaRefreshTime = 0x5F40;
constexpr uint32_t kGeldaRxDaCrc = 0x5F50;
// Time-sync parts; 0x5F50 is kGeldaRxDaCrc on the chipset family.
constexpr uint32_t kGeldaStampingMode = 0x5F50;
constexpr uint32_t kGeldaRxCacheWindow = 0x6000;
constexpr uint32_t kGeldaTxCacheWindow = 0x7000;
constexpr uint32_t kGeldaThermalTemperature = 0x8100;

// The thermal thresholds, the limit in the low byte of each.
constexpr uint32_t kGeldaThermalLow = 0x8104;
constexpr uint32_t kGeldaThermalMid = 0x8108;
constexpr uint32_t kGeldaThermalHigh = 0x810C;
constexpr uint32_t kGeldaThermalEnable = 1u << 24;  // the threshold is armed

constexpr uint32_t kGeldaThermalStatus = 0x8110;
constexpr uint32_t kGeldaSocLedConfig = 0x8130;  // member 67
constexpr uint32_t kGeldaHostRam = 0x8800;
constexpr uint32_t kGeldaDhcpCookie = 0x8EF0;

constexpr uint32_t kGeldaHicr = 0x8F00;
constexpr uint32_t kGeldaHicrEnable = 1u << 0;
constexpr uint32_t kGeldaHicrPending = 1u << 1;
constexpr uint32_t kGeldaHicrStatusValid = 1u << 2;
constexpr uint32_t kGeldaHicrFirmwareReset = 1u << 6;
constexpr uint32_t kGeldaHicrFirmwareResetHigh = 1u << 7;
constexpr uint32_t kGeldaHicrWindowEnable = 1u << 9;

constexpr uint32_t kGeldaHostRamWindowBase = 0x8F40;
constexpr uint32_t kGeldaUta = 0xA000;
constexpr uint32_t kGeldaCmTagEtherType = 0xB200;
constexpr uint32_t kGeldaRxSaIndex = 0xB400;
constexpr uint32_t kGeldaIpSecRxSpi = 0xB404;

constexpr uint32_t kGeldaRxSaControl = 0xB408;
constexpr uint32_t kGeldaSaBusy = 0x80000000u;
constexpr uint32_t kGeldaSaValid = 0x40000000u;

constexpr uint32_t kGeldaIpSecRxSalt = 0xB40C;
constexpr uint32_t kGeldaIpSecRxAddress = 0xB410;
constexpr uint32_t kGeldaIpSecRxKey = 0xB420;
constexpr uint32_t kGeldaIpSecControl = 0xB430;
constexpr uint32_t kGeldaTxSaIndex = 0xB450;
constexpr uint32_t kGeldaIpSecTxSpi = 0xB454;
constexpr uint32_t kGeldaIpSecTxAddress = 0xB460;
constexpr uint32_t kGeldaSystimLow = 0xB600;
constexpr uint32_t kGeldaSystimHigh = 0xB604;
constexpr uint32_t kGeldaTsyncIncrement = 0xB608;
constexpr uint32_t kGeldaTsyncAdjustLow = 0xB60C;
constexpr uint32_t kGeldaTsyncAdjustHigh = 0xB610;
constexpr uint32_t kGeldaTsyncTxControl = 0xB614;
constexpr uint32_t kGeldaTsyncTxStampLow = 0xB618;
constexpr uint32_t kGeldaTsyncTxStampHigh = 0xB61C;
constexpr uint32_t kGeldaTsyncRxControl = 0xB620;  // TSYNCRXCTL
constexpr uint32_t kGeldaTsyncRxStampLow = 0xB624;
constexpr uint32_t kGeldaTsyncRxStampHigh = 0xB628;
constexpr uint32_t kGeldaTsyncRxSequenceId = 0xB630;
constexpr uint32_t kGeldaTsyncRxMessageFilter = 0xB634;
constexpr uint32_t kGeldaTsyncAuxControl = 0xB640;
constexpr uint32_t kGeldaTsyncTargetLow = 0xB644;
constexpr uint32_t kGeldaTsyncTargetHigh = 0xB648;
constexpr uint32_t kGeldaSystimResidue = 0xB6F8;
constexpr uint32_t kGeldaBufferWindow = 0x10000;
constexpr uint32_t kGeldaGa20NvmControl = 0x12010;

constexpr uint32_t kGeldaSrwr = 0x12018;
constexpr uint32_t kGeldaSrwrStart = 1u << 0;
constexpr uint32_t kGeldaSrwrDone = 1u << 1;

constexpr uint32_t kGeldaFlaGa20 = 0x1201C;  // the flash access register of member 68
constexpr uint32_t kGeldaPllControl = 0x12024;

constexpr uint32_t kGeldaFlashControl = 0x12044;
constexpr uint32_t kGeldaFlashControlBit19 = 1u << 19;

constexpr uint32_t kGeldaFlashIdRegister = 0x12068;

constexpr uint32_t kGeldaFwUpdate = 0x12108;
constexpr uint32_t kGeldaFwUpdateStart = 1u << 31;
constexpr uint32_t kGeldaFwUpdateFailed = 1u << 30;
constexpr uint32_t kGeldaFwUpdateDone = 1u << 29;

constexpr uint32_t kGeldaProtectionStatus = 0x12114;
constexpr uint32_t kGeldaInvmData = 0x12120;
constexpr uint32_t kGeldaOtpLock = 0x12220;

// Holds the write-enable key while the OTP is written, 0 otherwise; bits 2
// and 0 read 01 when the OTP is ready for a write.
constexpr uint32_t kGeldaOtpWriteControl = 0x12324;
// The unlock value the write-control register takes while the OTP is
// programmed: a fixed hardware key of the controller, not a secret.
constexpr uint32_t kGeldaOtpWriteEnableKey = 0x0E1F5A2D;
constexpr uint32_t kGeldaOtpWriteReadyMask = 0x5;
constexpr uint32_t kGeldaOtpWriteReady = 0x1;

/* ------------------------------------------------------------------------ */
/* PHY registers and their bits                                             */
/* ------------------------------------------------------------------------ */

// A paged PHY register of the chipset family: page << 5 | register, with
// registers above 31 in bits 21 and up.
constexpr uint32_t GeldaPhyReg(uint32_t page, uint32_t reg) {
  return (reg & ~0x1Fu) << 16 | page << 5 | (reg & 0x1F);
}

constexpr uint32_t kGeldaPhyControl = 0;
constexpr uint16_t kGeldaPhyControlSpeed1000 = 1u << 6;
constexpr uint16_t kGeldaPhyControlFullDuplex = 1u << 8;
constexpr uint16_t kGeldaPhyControlRestartAutoNeg = 1u << 9;
constexpr uint16_t kGeldaPhyControlAutoNegEnable = 1u << 12;
constexpr uint16_t kGeldaPhyControlSpeed100 = 1u << 13;
constexpr uint16_t kGeldaPhyControlPowerDown = 1u << 11;
constexpr uint16_t kGeldaPhyControlLoopback = 1u << 14;
constexpr uint16_t kGeldaPhyControlReset = 1u << 15;

// Offsets in the interconnect space behind kGeldaInterconnect.
constexpr uint32_t kGeldaInterconnect1 = 1;

constexpr uint32_t kGeldaPhyStatus = 1;
constexpr uint16_t kGeldaPhyStatusAutoNegComplete = 1u << 5;
constexpr uint16_t kGeldaPhyStatusLink = 1u << 2;

constexpr uint32_t kGeldaPhyId1 = 2;
constexpr uint32_t kGeldaInterconnectDiag = 3;
constexpr uint32_t kGeldaPhyId2 = 3;
constexpr uint32_t kGeldaPhyAdvertisement = 4;
constexpr uint32_t kGeldaPhyPartnerAbility = 5;
constexpr uint32_t kGeldaPhyExpansion = 6;
constexpr uint32_t kGeldaInterconnectK1 = 7;

constexpr uint32_t kGeldaPhy1000Control = 9;
constexpr uint16_t kGeldaPhy1000Full = 1u << 9;
constexpr uint16_t kGeldaPhy1000MasterValue = 1u << 11;
constexpr uint16_t kGeldaPhy1000MasterManual = 1u << 12;

constexpr uint32_t kGeldaPhyIdleErrors = 10;
constexpr uint32_t kGeldaEmiAddress = 16;
constexpr uint32_t kGeldaInterconnect16 = 16;

constexpr uint32_t kGeldaPhyPortConfiguration = 16;
constexpr uint16_t kGeldaVelmar = 1u << 7;

// ga14lan PHY; register 16 is kGeldaPhyPortConfiguration on others.
constexpr uint32_t kGeldaPhySpecificControl = 16;
constexpr uint32_t kGeldaEmiData = 17;
constexpr uint32_t kGeldaPortControlRegister = 17;
constexpr uint32_t kGeldaWakeupAddressRegister = 17;
constexpr uint32_t kGeldaWakeupDataRegister = 18;
constexpr uint32_t kGeldaPhySpeedDefault = 20;

constexpr uint32_t kGeldaPowerManagement = 25;
constexpr uint16_t kGeldaD3LowPowerLinkUp = 1u << 2;

constexpr uint32_t kGeldaPhyReg26 = 26;
constexpr uint32_t kGeldaGa37LedRegister = 27;  // the ga37 PHY drives its LEDs from register 27
constexpr uint32_t kGeldaPhyPageSelect = 31;
constexpr uint32_t kGeldaPhyMacInterface = 0x55;  // page 2, register 21
constexpr uint32_t kGeldaPhy5E = GeldaPhyReg(2, 30);
constexpr uint32_t kGeldaPhy69 = GeldaPhyReg(3, 9);
constexpr uint32_t kGeldaPhyCableLength = 0xBA;  // page 5, register 26
constexpr uint32_t kGeldaPageHighFirst = 768;
constexpr uint32_t kGeldaPagePortControl = 769;  // PHY page numbers
constexpr uint32_t kGeldaPageWakeup = 800;
constexpr uint16_t kGeldaEmiMseThreshold = 0x084F;
constexpr uint16_t kGeldaEmiAfeTimer = 0x0887;
constexpr uint32_t kGeldaPhy1830 = 0x1830;  // page 193, register 16
constexpr uint32_t kGeldaPhy1834 = 0x1834;  // page 193, register 20
constexpr uint32_t kGeldaPhy1852 = 0x1852;  // page 194, register 18
constexpr uint32_t kGeldaPhyTtl = 0x1F33;
constexpr uint32_t kGeldaPhyFfe = 0x1F35;
constexpr uint16_t kGeldaEmiMseLinkDown = 0x2411;
constexpr uint32_t kGeldaPhyScriptGate = 0x2F5B;
// EMI addresses (through kGeldaEmiAddress and kGeldaEmiData).
constexpr uint16_t kGeldaEmiMacType23 = 0x3412;
constexpr uint16_t kGeldaEmiBoost = 0x4805;

constexpr uint32_t kGeldaOemBits = GeldaPhyReg(768, 25);
constexpr uint16_t kGeldaOemLplu = 1u << 2;
constexpr uint16_t kGeldaOemGbeDisable = 1u << 6;
constexpr uint16_t kGeldaOemRestartAutoneg = 1u << 10;

constexpr uint32_t kGeldaSmbusAddress = GeldaPhyReg(768, 26);
constexpr uint32_t kGeldaPhyLedConfig = GeldaPhyReg(768, 30);
constexpr uint16_t kGeldaPortControlPage = 769 << 5;

constexpr uint32_t kGeldaKmrnMode = GeldaPhyReg(769, 16);
constexpr uint16_t kGeldaSlowMode = 1u << 10;  // MDIO slow mode

constexpr uint32_t kGeldaPhy6031 = GeldaPhyReg(769, 17);
constexpr uint32_t kGeldaPhy6034 = GeldaPhyReg(769, 20);
constexpr uint32_t kGeldaPhy6037 = GeldaPhyReg(769, 23);
constexpr uint32_t kGeldaPhy6039 = GeldaPhyReg(769, 25);
constexpr uint32_t kGeldaPhyPauseTime = GeldaPhyReg(769, 27);
constexpr uint32_t kGeldaPhy603C = GeldaPhyReg(769, 28);
constexpr uint32_t kGeldaPhy6050 = GeldaPhyReg(770, 16);
constexpr uint32_t kGeldaPhy6051 = GeldaPhyReg(770, 17);
constexpr uint32_t kGeldaPhy6052 = GeldaPhyReg(770, 18);
constexpr uint32_t kGeldaK1Config = GeldaPhyReg(770, 19);
constexpr uint32_t kGeldaPhy6092 = GeldaPhyReg(772, 18);
constexpr uint32_t kGeldaEeeAdvertisement = GeldaPhyReg(772, 20);
constexpr uint32_t kGeldaPhy609A = GeldaPhyReg(772, 26);
constexpr uint32_t kGeldaPhy609C = GeldaPhyReg(772, 28);
constexpr uint32_t kGeldaPhy609D = GeldaPhyReg(772, 29);
constexpr uint32_t kGeldaPhy6112 = GeldaPhyReg(776, 18);
constexpr uint32_t kGeldaPhy6114 = GeldaPhyReg(776, 20);
constexpr uint32_t kGeldaPhy6117 = GeldaPhyReg(776, 23);
constexpr uint32_t kGeldaStatisticsPage = GeldaPhyReg(778, 0);
constexpr uint16_t kGeldaWakeupPage = 800 << 5;
constexpr uint16_t kGeldaHostWakeupPage = 801 << 5;
constexpr uint32_t kGeldaPhyPage800Reg70 = GeldaPhyReg(800, 70);
constexpr uint16_t kGeldaEmiLinkPartnerEee = 0x8001;
constexpr uint16_t kGeldaEmiLater = 0xB20C;

/* ------------------------------------------------------------------------ */
/* Chipset flash controller: offsets in its register window                 */
/* ------------------------------------------------------------------------ */

constexpr uint32_t kGeldaFlashRegion = 0x00;

constexpr uint32_t kGeldaHsfsts = 0x04;
constexpr uint16_t kGeldaHsfstsDone = 1u << 0;
constexpr uint16_t kGeldaHsfstsError = 1u << 1;
constexpr uint16_t kGeldaHsfstsError2 = 1u << 2;
constexpr uint16_t kGeldaHsfstsCycleInProgress = 1u << 5;
constexpr uint16_t kGeldaHsfstsDescriptorValid = 1u << 14;

constexpr uint32_t kGeldaHsfctl = 0x06;
constexpr uint16_t kGeldaHsfctlGo = 1u << 0;
constexpr uint16_t kGeldaHsfctlCycleMask = 0x3u << 1;
constexpr uint16_t kGeldaHsfctlCountMask = 0x3u << 8;
constexpr uint16_t kGeldaHsfctlCycleRead = 0;
constexpr uint16_t kGeldaHsfctlCycleWrite = 2;
constexpr uint16_t kGeldaHsfctlCycleErase = 3;

constexpr uint32_t kGeldaFaddr = 0x08;
constexpr uint32_t kGeldaFdata0 = 0x10;

constexpr uint32_t kGeldaSwseqStatusControl = 0x90;
constexpr uint8_t kGeldaSwseqInProgress = 1u << 0;
constexpr uint8_t kGeldaSwseqDone = 1u << 2;
constexpr uint8_t kGeldaSwseqError = 1u << 3;
constexpr uint32_t kGeldaSwseqStart = 1u << 1;

constexpr uint32_t kGeldaSwseqPrefix = 0x94;
constexpr uint32_t kGeldaSwseqTypes = 0x96;
constexpr uint32_t kGeldaSwseqMenuLow = 0x98;
constexpr uint32_t kGeldaSwseqMenuHigh = 0x9C;

/* ------------------------------------------------------------------------ */
/* PCI configuration space                                                  */
/* ------------------------------------------------------------------------ */

constexpr uint32_t kGeldaPciCommand = 0x4;
constexpr uint16_t kGeldaPciCommandMwi = 1u << 4;

/* ------------------------------------------------------------------------ */
/* NVM words                                                                */
/* ------------------------------------------------------------------------ */

constexpr uint16_t kGeldaNvmSizeWord = 0x12;
constexpr uint16_t kGeldaNvmAlternatePointer = 0x37;
constexpr uint16_t kGeldaNvmChecksumWord = 0x3F;
constexpr uint16_t kGeldaNvmChecksumSum = 0xBABA;

/* ------------------------------------------------------------------------ */
/* Register windows: the lengths module 0 maps                              */
/* ------------------------------------------------------------------------ */

constexpr uint32_t kGeldaRegisterWindowBytes = 0x20000;
constexpr uint32_t kGeldaMsixWindowBytes = 0x4000;
constexpr uint32_t kGeldaChipsetFlashWindowBytes = 0xA0;  // the chipset family's flash controller
