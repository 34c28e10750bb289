// The per-adapter functions with logic of their own, the device queries, the
// module registry's public forwarders and the adapter framework's other
// public functions. Part of vek.h through vek_adapter.h.
#ifndef VEK_ADAPTER_FUNCTIONS_H
#define VEK_ADAPTER_FUNCTIONS_H

#ifndef VEK_ADAPTER_H
#error "include vek.h"
#endif

/* ------------------------------------------------------------------------ */
/* Adapter life cycle and device queries                                    */
/* ------------------------------------------------------------------------ */

// Opens the adapter at the location. The device information is a VEK_DEVICE
// (its tag tells), a 64-byte PCI_DEVICE header image, or NULL (read from the
// location). A failure after the record was made still stores the handle,
// which the caller gives back with VekReleaseAdapter.
VekStatus VekInitializeAdapter(DeviceLocation location, void* deviceInformation,
                               VekAdapterHandle* handle, uint32_t initFlags);
// Frees the adapter's record; 0 once it is freed, whatever the module said.
VekStatus VekReleaseAdapter(VekAdapterHandle handle);
VekStatus VekMarkAdapterNotInUse(VekAdapterHandle handle);

bool VekIsSupportedDeviceLocation(DeviceLocation* location);
bool VekIsSupportedDevice(PCI_DEVICE* header);
// The module number that drives the device, 0xFFFFFFFF when none does.
uint32_t VekGetDeviceFamily(DeviceLocation* location);
bool VekIsDriverlessMode(void);

// The record's handle is its address.
struct AdapterStructure* _VekHandleToStructurePtr(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Functions with logic of their own beyond the dispatch rule               */
/* ------------------------------------------------------------------------ */

VekStatus VekStartAdapter(VekAdapterHandle handle);
VekStatus VekResetAdapter(VekAdapterHandle handle);
VekStatus VekResetAdapterEx(VekAdapterHandle handle, uint32_t resetKind);
VekStatus VekResetPhy(VekAdapterHandle handle);
// state may be NULL.
VekStatus VekResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);
uint8_t VekIsControlQSupported(VekAdapterHandle handle, uint32_t queueKind);
VekStatus VekBlinkAdapterLed(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs);
// record: 40 bytes, five u64 words.
VekStatus VekGetUltData(VekAdapterHandle handle, void* record);

// Interrupts through the helper driver (1 without it).
VekStatus VekInitializeInterrupts(VekAdapterHandle handle);
VekStatus VekUninitializeInterrupts(VekAdapterHandle handle);
bool VekHasInterruptOccurred(VekAdapterHandle handle);

// DMA memory for the adapter; the file and line name the caller in the log.
void* _VekAllocateDeviceDmaMemory(VekAdapterHandle handle, uint32_t size, uint32_t alignment,
                                  uint64_t* physicalAddress, const char* file, int line);
void _VekFreeDeviceDmaMemory(VekAdapterHandle handle, void* virtualAddress, const char* file,
                             int line);

// Registers.
VekStatus VekReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus VekReadMacRegister16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus VekReadMacRegister8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus VekWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus VekWriteMacRegister16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus VekWriteMacRegister8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus VekReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
VekStatus VekReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                 uint16_t* value);
VekStatus VekWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value);
VekStatus VekWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                  uint16_t value);
VekStatus VekReadMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus VekWriteMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value,
                                 uint8_t laneFlag);
VekStatus VekReadSideBandRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t destination, uint32_t* value);
VekStatus VekWriteSideBandRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t destination, uint32_t value);
VekStatus VekReadMsixMemory32(VekAdapterHandle handle, uint32_t index, uint32_t* value);
VekStatus VekWriteMsixMemory32(VekAdapterHandle handle, uint32_t index, uint32_t value);
VekStatus VekGetMsiCapabilities(VekAdapterHandle handle, uint32_t* capabilityOffset,
                                uint8_t* present);
VekStatus VekGetMsiXCapabilities(VekAdapterHandle handle, uint32_t* interruptMask,
                                 uint64_t* tableBarAddress, uint32_t* tableOffset,
                                 uint32_t* capabilityOffset, uint8_t* present);

// mPHY modes, UDP tunnels, firmware and thermal data, alternate RAM.
VekStatus VekSetMphyGbeMode(VekAdapterHandle handle);
VekStatus VekSetMphyGa64Mode(VekAdapterHandle handle);
VekStatus VekSetMphyLoopbackInGa64Mode(VekAdapterHandle handle);
VekStatus VekAddUdpTunnel(VekAdapterHandle handle, uint16_t udpPort, uint8_t tunnelKind,
                          void* context);
VekStatus VekDelUdpTunnel(VekAdapterHandle handle, uint8_t tunnelIndex);
VekStatus VekReadThermalData(VekAdapterHandle handle, void* thermalData);
VekStatus VekGetFirmwareStatus(VekAdapterHandle handle, uint32_t* status);
VekStatus VekGetFirmwareVersion(VekAdapterHandle handle, char* version);
VekStatus VekReadAltRam32(VekAdapterHandle handle, uint32_t address, uint32_t* value);
VekStatus VekWriteAltRam32(VekAdapterHandle handle, uint32_t address, uint32_t value);
VekStatus VekReadAltRam(VekAdapterHandle handle, uint32_t address, uint32_t bufferSize,
                        uint32_t* buffer);
VekStatus VekWriteAltRam(VekAdapterHandle handle, uint32_t address, uint32_t bufferSize,
                         uint32_t* buffer);

// Queues and test traffic. The forms without OnQueue use the current queue.
VekStatus VekTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data, uint32_t size,
                                 void* options);
VekStatus VekTransmitData(VekAdapterHandle handle, void* data, uint32_t size, void* options);
// A time-out of 0 is handed on as 500.
VekStatus VekTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue, void* data,
                                           uint32_t size, uint32_t timeout, void* options);
VekStatus VekTransmitDataAndConfirm(VekAdapterHandle handle, void* data, uint32_t size,
                                    uint32_t timeout, void* options);
VekStatus VekTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                  void* data, uint32_t size, uint32_t timeout,
                                                  VEK_DESCRIPTOR* descriptor);
VekStatus VekTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                       VEK_DESCRIPTOR* descriptor);
VekStatus VekTransmitDescriptor(VekAdapterHandle handle, VEK_DESCRIPTOR* descriptor);
VekStatus VekReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data, uint32_t* size,
                                uint32_t* receiveStatus);
VekStatus VekReceiveData(VekAdapterHandle handle, void* data, uint32_t* size,
                         uint32_t* receiveStatus);
VekStatus VekReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                             uint32_t* size, uint32_t* receiveStatus,
                                             VEK_DESCRIPTOR* descriptor);
VekStatus VekReceiveDataAndDescriptor(VekAdapterHandle handle, void* data, uint32_t* size,
                                      uint32_t* receiveStatus, VEK_DESCRIPTOR* descriptor);
VekStatus VekGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             uint32_t* count);
VekStatus VekGetTransmitResourceCount(VekAdapterHandle handle, uint32_t* count);
VekStatus VekGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                            uint32_t* count);
VekStatus VekGetReceiveResourceCount(VekAdapterHandle handle, uint32_t* count);
VekStatus VekTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                              uint32_t size, void* options,
                                              VEK_DESCRIPTOR* descriptor);
VekStatus VekTransmitDataAndDescriptor(VekAdapterHandle handle, void* data, uint32_t size,
                                       void* options, VEK_DESCRIPTOR* descriptor);
VekStatus VekLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets, uint32_t totalSize,
                         uint32_t packetSize, uint32_t* count);
VekStatus VekTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets, uint32_t first,
                             uint32_t second, uint32_t* count);
VekStatus VekSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus VekSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus VekGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue, void* control);
VekStatus VekGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue, void* control);
VekStatus VekFlushRxQueue(VekAdapterHandle handle, uint32_t queue);
VekStatus VekGetMaxPacketSize(VekAdapterHandle handle, uint32_t* size);
VekStatus VekSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus VekSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
VekStatus VekGetNoOfTornuPoolsSupported(VekAdapterHandle handle, uint32_t* poolCount,
                                        uint32_t* second, uint8_t* flag);

// Event callbacks (kinds VEK_EVENT_...) and offload state.
VekStatus VekRegisterEventCallback(VekAdapterHandle handle, VekEventCallback callback,
                                   uint32_t kind, uint64_t context);
VekStatus VekUnregisterEventCallback(VekAdapterHandle handle, uint32_t kind);
uint32_t VekGetOffloadCapabilities(VekAdapterHandle handle);
uint32_t VekGetOffloadMode(VekAdapterHandle handle);
uint8_t VekIsOffloadCapable(VekAdapterHandle handle, uint32_t mask);
uint8_t VekIsOffloadEnabled(VekAdapterHandle handle, uint32_t mask);
VekStatus VekSetOffloadMode(VekAdapterHandle handle, uint32_t mode);
VekStatus VekSetHwDceArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                          void* configuration);
uint32_t VekGetCurrentResourceMethod(VekAdapterHandle handle, uint8_t transmitSide);
// The adapter's transmit-buffer pool header, and one of its buffers.
void* VekGetGenericTxControlPointer(VekAdapterHandle handle);
TransmitBuffer* VekGetTxBuffer(VekAdapterHandle handle, uint32_t index);

// EEPROM, MAC address, part number, ETrack id.
VekStatus VekReadEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t* value);
VekStatus VekWriteEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t value);
VekStatus VekReadEepromBuffer16(VekAdapterHandle handle, uint32_t wordOffset, uint32_t wordCount,
                                uint16_t* words);
VekStatus VekWriteEepromBuffer16(VekAdapterHandle handle, uint32_t wordOffset, uint32_t wordCount,
                                 uint16_t* words);
VekStatus VekReadETrackId(VekAdapterHandle handle, uint32_t* eTrackId);
VekStatus VekWriteETrackId(VekAdapterHandle handle, uint32_t eTrackId);
VekStatus VekReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t index, uint8_t* address);
VekStatus VekWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t index, uint8_t* address);
VekStatus VekReadPartNumber(VekAdapterHandle handle, uint32_t* partNumber);
VekStatus VekEraseEepromImage(VekAdapterHandle handle);
EepromInfo* VekGetEepromInfo(VekAdapterHandle handle);
VekStatus VekValidateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image, uint32_t size);
VekStatus VekUpdateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image, uint32_t size);
VekStatus VekUpdateEepromChecksumAndCrc(VekAdapterHandle handle);

// OTP.
VekStatus VekInitializeOtp(VekAdapterHandle handle);
VekStatus VekIsOtpAvailable(VekAdapterHandle handle, uint8_t* available);
VekStatus VekGetOtpSize(VekAdapterHandle handle, uint32_t* size);
VekStatus VekReadOtp(VekAdapterHandle handle, uint8_t* data, uint32_t* dataLength,
                     uint8_t* lockBits, uint32_t* lockBitLength);
VekStatus VekWriteOtp(VekAdapterHandle handle, uint8_t* data, uint32_t* dataLength,
                      uint8_t* lockBits, uint32_t* lockBitLength);
VekStatus VekReadOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus VekWriteOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus VekGetOtpLockBit(VekAdapterHandle handle, uint32_t index, uint8_t* lockBit);
VekStatus VekSetOtpLockBit(VekAdapterHandle handle, uint32_t index, uint8_t value);
VekStatus VekGetOtpProtectionStatus(VekAdapterHandle handle, uint32_t* status);
VekStatus VekGetAvailableOtpSize(VekAdapterHandle handle, uint32_t* size);
VekStatus VekGetOtpInfoStructure(VekAdapterHandle handle, OtpInfo* info);

// NIC flash: identity, ownership, modules, writing and verification.
VekStatus VekGetFlashChipId(VekAdapterHandle handle, uint16_t* chipId);
VekStatus VekGetFlashChipIdString(VekAdapterHandle handle, char* buffer, uint32_t* capacityLength);
VekStatus VekGetFlashInfoStructure(VekAdapterHandle handle, FlashInfo* info);
VekStatus VekGetFlashSize(VekAdapterHandle handle, uint32_t* size);
VekStatus VekGetFlashChipSize(VekAdapterHandle handle, uint32_t* size);
// forWriting 1: write ownership; any other value: read ownership.
VekStatus VekAcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting);
VekStatus VekReleaseFlashOwnership(VekAdapterHandle handle);
uint8_t VekIsFlashModuleSupported(VekAdapterHandle handle, uint32_t moduleId);
uint8_t VekIsFlashModuleSigned(VekAdapterHandle handle, uint32_t moduleId);
// No handle: the image's checksum is recomputed in place by the module.
VekStatus VekUpdateChecksumInImage(VekAdapterHandle handle, uint8_t* image);
VekStatus VekGetFlashModuleSize(VekAdapterHandle handle, uint32_t moduleId, uint32_t* size);
VekStatus VekGetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t moduleId,
                                          uint8_t* image, uint32_t imageSize, uint32_t* size);
VekStatus VekGetFlashModulePointerOffset(VekAdapterHandle handle, uint32_t moduleId,
                                         uint32_t* offset);
VekStatus VekGetFlashModuleOffset(VekAdapterHandle handle, uint32_t moduleId, uint32_t* offset);
VekStatus VekReadFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint32_t offset,
                             uint8_t* buffer, uint32_t size);
VekStatus VekUpdateFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint8_t* buffer,
                               uint32_t size);
VekStatus VekUpdateFlashModuleChecksum(VekAdapterHandle handle, uint32_t moduleId);
VekStatus VekEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size);
VekStatus VekWriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                     uint32_t flags, VekProgressCallback progress);
VekStatus VekWriteSharedFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                   VekProgressCallback progress);
VekStatus VekGetEepromFlashSize(VekAdapterHandle handle);
VekStatus VekVerifyFlash(VekAdapterHandle handle, uint32_t skip, uint8_t* image, uint32_t size,
                         uint32_t* mismatchOffset, VekProgressCallback progress);
VekStatus VekVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                       uint32_t* failingModule, uint32_t* mismatchOffset,
                       VekProgressCallback progress);
VekStatus VekVerifyNvmModule(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                             uint32_t moduleId, uint32_t* mismatchOffset,
                             VekProgressCallback progress);
// Clears the part's block protection when its chip-table row asks for it.
void VekUnprotectFlash(VekAdapterHandle handle);

// External-PHY NVM and PHY ownership.
VekStatus VekAcquirePhyInterfaceOwnership(VekAdapterHandle handle);
VekStatus VekReleasePhyInterfaceOwnership(VekAdapterHandle handle);
VekStatus VekAcquirePhyFlashOwnership(VekAdapterHandle handle);
VekStatus VekReleasePhyFlashOwnership(VekAdapterHandle handle);
VekStatus VekGetPhyFlashInfo(VekAdapterHandle handle, PhyFlashInfo* info);
VekStatus VekGetPhyEepromInfo(VekAdapterHandle handle, PhyEepromInfo* info);
VekStatus VekGetPhyFlashSize(VekAdapterHandle handle, uint32_t* size);
VekStatus VekGetPhyEepromSize(VekAdapterHandle handle, uint32_t* size);
// 0 none, 1 PHY EEPROM, 2 PHY flash.
uint32_t VekGetPhyNvmType(VekAdapterHandle handle);
VekStatus VekGetPhyVendor(VekAdapterHandle handle, uint16_t* vendor);
VekStatus VekReadPhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus VekReadPhyFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
VekStatus VekReadPhyFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
VekStatus VekWritePhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus VekWritePhyFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
VekStatus VekWritePhyFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
VekStatus VekReadPhyFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t bufferSize,
                               VekProgressCallback progress);
VekStatus VekWritePhyFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                uint8_t eraseFirst, VekProgressCallback progress);
VekStatus VekErasePhyFlash(VekAdapterHandle handle);
VekStatus VekReadPhyEeprom8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus VekWritePhyEeprom8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus VekReadPhyEepromImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t bufferSize,
                                VekProgressCallback progress);
VekStatus VekWritePhyEepromImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                 uint8_t flag, VekProgressCallback progress);
VekStatus VekErasePhyEeprom(VekAdapterHandle handle);
VekStatus VekGetPhyFirmwareVersionEx(VekAdapterHandle handle, uint32_t selector,
                                     PhyFirmwareVersionRecord* version);
VekStatus VekGetPhyFirmwareVersionExString(VekAdapterHandle handle, uint32_t selector, char* text,
                                           uint32_t textSize);
uint8_t VekIsPhyIdNvmSupported(VekAdapterHandle handle);
VekStatus VekReadPhyIdNvm8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
VekStatus VekWritePhyIdNvm8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
VekStatus VekReadPhyIdNvmImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t size,
                               VekProgressCallback progress);
VekStatus VekWritePhyIdNvmImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                VekProgressCallback progress);

// Thin wrappers of operation slots.
uint8_t _VekExtractPhyPage(VekAdapterHandle handle, uint16_t reg);
VekStatus _VekConfigureEcc(VekAdapterHandle handle, uint8_t enable);
uint32_t _VekGetQueueFromRDTable(VekAdapterHandle handle, uint32_t tableIndex);
VekStatus _VekConfigureRssForTest(VekAdapterHandle handle, uint8_t enable);
VekStatus _VekGetRssHwSpecs(VekAdapterHandle handle, uint32_t* first, uint32_t* second);
VekStatus VekStartInterruptThrottleTimer(VekAdapterHandle handle, uint32_t first, uint32_t second);
VekStatus _VekGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                uint32_t* count);
uint32_t _VekGetUsedIpSecSaCount(VekAdapterHandle handle);
VekStatus _VekLoadFirmware(VekAdapterHandle handle, uint8_t* image, uint32_t size);

/* ------------------------------------------------------------------------ */
/* Record accessors and device helpers                                      */
/* ------------------------------------------------------------------------ */

uint64_t VekGetMacType(VekAdapterHandle handle);
uint8_t VekIsSocDevice(VekAdapterHandle handle);
// The module's own block of the adapter.
void* VekGetAdapterInterface(VekAdapterHandle handle);
VekStatus VekGetVekInitFlags(VekAdapterHandle handle, uint32_t* initFlags);
VekStatus VekGetAdapterLocation(VekAdapterHandle handle, DeviceLocation* location);
VekStatus VekGetVendorInformation(VekAdapterHandle handle, VendorInformation* identity);
uint64_t VekGetAdapterAppContext(VekAdapterHandle handle);
void VekSetAdapterAppContext(VekAdapterHandle handle, uint64_t context);
VekStatus VekSetResetDelay(VekAdapterHandle handle, uint32_t milliseconds);
void VekSetSkipFifoPartitionOnReset(VekAdapterHandle handle, uint8_t skip);
VekStatus VekSetTimesyncMode(VekAdapterHandle handle, uint32_t mode);
VekStatus VekGetTimesyncMode(VekAdapterHandle handle, uint32_t* mode);
// The attach mode (VEK_ATTACH_...); these two test the record's self-check.
VekStatus _VekSetAdapterDriverMode(VekAdapterHandle handle, uint32_t mode);
VekStatus VekReadAdapterDriverMode(VekAdapterHandle handle, uint32_t* mode);

bool VekIsEmbeddedDevice(PCI_DEVICE* header);
// A device of family Gelda (module 0): the maker's vendor id and a device id
// the family knows.
bool VekIsGeldaDevice(const PCI_DEVICE* header);
bool VekIsAsfDevice(void);
// Writes the fields of the changes that are not 0xFFFF (0xFF for the
// revision) into the header image.
VekStatus VekModifyPciDeviceStructure(PCI_DEVICE* header, VendorInformation* changes);
const char* VekGetLinkModeString(uint32_t code);
VekStatus VekGetMultipleReceiveQueueConfig(VekAdapterHandle handle, void* configuration);
VekStatus VekConfigureMultipleReceiveQueues(VekAdapterHandle handle, void* configuration);

// Time-sync unit conversions.
VekStatus _VekTimesyncConvertPeriod(TimesyncValue* a, TimesyncValue* b);
VekStatus _VekTimesyncConvertFrequency(uint64_t frequency, uint32_t maximumSteps,
                                       TimesyncValue* period);
uint64_t _VekTimesyncCalculateDelay(uint64_t divisor, uint32_t exponent, uint64_t count,
                                    uint32_t countExponent);

/* ------------------------------------------------------------------------ */
/* Test parameter sets, link modes, time sync                               */
/* ------------------------------------------------------------------------ */

VekStatus VekGetTsoParams(VekAdapterHandle handle, TsoParams* params);
VekStatus VekSetTsoParams(VekAdapterHandle handle, TsoParams* params);
VekStatus VekGetMacSecParams(VekAdapterHandle handle, MacSecParams* params);
VekStatus VekSetMacSecParams(VekAdapterHandle handle, MacSecParams* params);
VekStatus VekGetIpSecParams(VekAdapterHandle handle, IpSecParams* params);
VekStatus VekSetIpSecParams(VekAdapterHandle handle, IpSecParams* params);
VekStatus VekGet5TupleParams(VekAdapterHandle handle, TupleParams* params);
VekStatus VekSetTupleParams(VekAdapterHandle handle, TupleParams* params, uint8_t generate);
VekStatus VekSetRssParams(VekAdapterHandle handle, RssParams* params);
VekStatus VekGetFDParams(VekAdapterHandle handle, FlowDirectorParams* params);
VekStatus VekSetFDParams(VekAdapterHandle handle, FlowDirectorParams* params, uint8_t generate);
VekStatus VekGetTimesyncParams(VekAdapterHandle handle, TimesyncParams* params);
VekStatus VekSetTimesyncParams(VekAdapterHandle handle, TimesyncParams* params);
VekStatus VekGetTimesyncSystemTimerResolution(VekAdapterHandle handle, TimesyncValue* resolution);
VekStatus VekSetTimesyncSystemTimerResolution(VekAdapterHandle handle, TimesyncValue resolution);
VekStatus VekTimesyncSetupTargetTimeClock(VekAdapterHandle handle, TimesyncValue frequency,
                                          uint8_t sdpOutput);

uint32_t VekGetLinkMode(VekAdapterHandle handle);
VekStatus VekSetLinkMode(VekAdapterHandle handle, uint32_t code);
// Ask with *count 0 and no array, then again with an array of *count codes.
VekStatus VekGetSupportedLinkModes(VekAdapterHandle handle, uint32_t* codes, uint32_t* count);

/* ------------------------------------------------------------------------ */
/* Branding and name strings                                                */
/* ------------------------------------------------------------------------ */

// Texts are delivered into the caller's buffer, always terminated; the
// capacity in *capacityLength comes back as the text's length. A buffer that
// cannot hold the text and its terminator gives VEK_NOT_ENOUGH_SPACE with the
// text cut.
VekStatus VekGetDeviceBrandingString(DeviceLocation* location, char* buffer,
                                     uint32_t* capacityLength);
VekStatus VekGetDeviceBrandingStringFromVendorInfo(VendorInformation* identity, char* buffer,
                                                   uint32_t* capacityLength);
VekStatus VekGetPciDeviceBrandingString(PCI_DEVICE* header, char* buffer, uint32_t* capacityLength);
VekStatus VekGetAdapterBrandingString(VekAdapterHandle handle, char* buffer,
                                      uint32_t* capacityLength);
VekStatus VekGetPhyLayerTypeString(VekAdapterHandle handle, char* buffer, uint32_t* capacityLength);

/* ------------------------------------------------------------------------ */
/* Module registry                                                          */
/* ------------------------------------------------------------------------ */

#define VEK_MODULE_COUNT 10u

bool VekModuleIsSupportedDevice(DeviceLocation* location, uint32_t module);
bool VekModuleIsSupportedDeviceFromVendorInfo(VendorInformation* identity, uint32_t module);
uint32_t VekModuleGetValidityCode(uint32_t module);
bool VekModuleIsActive(uint32_t module);
VekStatus VekModuleGetDeviceBrandingStringFromVendorInfo(VendorInformation* identity, char* buffer,
                                                         uint32_t* capacityLength, uint32_t module);
VekStatus VekModuleGetDeviceBrandingString(DeviceLocation* location, char* buffer,
                                           uint32_t* capacityLength, uint32_t module);
VekStatus VekModuleInitializeAdapter(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                     VekAdapterHandle* handle, uint32_t initFlags, uint32_t module);
// The first module (0 to 9) that supports the device; module may be NULL.
bool VekDoesAnyModuleSupportDevice(DeviceLocation* location, uint32_t* module);
bool VekDoesAnyModuleSupportDeviceFromVendorInfo(VendorInformation* identity, uint32_t* module);
bool VekIsAdaptersModuleValid(DeviceLocation* location);
uint64_t VekModuleGetMacTypeFromPci(DeviceLocation* location);
VekStatus VekModuleGetDeviceInformation(DeviceLocation location, VEK_DEVICE* device);
VekStatus VekModuleScanForVirtualDevices(uint32_t first, uint32_t second);
bool VekIsAnvmSupportedByAdapterFamily(DeviceLocation* location);

/* ------------------------------------------------------------------------ */
/* OS network drivers                                                       */
/* ------------------------------------------------------------------------ */

// The OS network driver's name and interface name of a device: the
// interface name is delivered (NULL buffer: only its length).
VekStatus VekGetDeviceConnectionName(DeviceLocation* location, char* buffer,
                                     uint32_t* capacityLength);
VekStatus VekGetBaseDriverVersion(VekAdapterHandle handle, char* version, uint32_t capacity);
VekStatus VekGetBaseDriverVersionByLocation(DeviceLocation* location, char* version,
                                            uint32_t capacity);

#endif  // VEK_ADAPTER_FUNCTIONS_H
