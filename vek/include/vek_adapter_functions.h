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

// Opens the adapter at the location with the VEK_ADAPTER_INIT_ flags (the
// life cycle at the top of vek_adapter.h tells what each needs). The device
// information is a VEK_DEVICE (its tag tells), a 64-byte PCI_DEVICE header
// image, or NULL (read from the location). VEK_DEVICE_NOT_SUPPORTED_BY_MODULE
// when no module drives it, VEK_ADAPTER_INIT_FAILED with 128 adapters open,
// VEK_DRIVER_CONNECTION_FAILED for VEK_ADAPTER_INIT_TX_RX in driverless mode,
// VEK_ACCESS_DENIED for every adapter of a library started sysfs-only,
// VEK_ADAPTER_ALREADY_IN_USE for VEK_ADAPTER_INIT_STOP_OS_DRIVER while
// another open holds the adapter that way.
// A failure after the record was made still stores the handle, which the
// caller gives back with VekReleaseAdapter.
VekStatus VekInitializeAdapter(DeviceLocation location, void* deviceInformation,
                               VekAdapterHandle* handle, uint32_t initFlags);
// Frees the adapter's record; 0 once it is freed, whatever the module said.
VekStatus VekReleaseAdapter(VekAdapterHandle handle);
// Clears the helper driver's in-use mark of the adapter; VEK_ADAPTER_ALREADY_IN_USE
// when the driver refuses (always in driverless mode).
VekStatus VekMarkAdapterNotInUse(VekAdapterHandle handle);

// True when a family module drives the device at the location.
bool VekIsSupportedDeviceLocation(DeviceLocation* location);
// True when a family module drives the device whose 64-byte header image
// this is (it is looked up on the bus by its ids).
bool VekIsSupportedDevice(PCI_DEVICE* header);
// The module number that drives the device, 0xFFFFFFFF when none does.
uint32_t VekGetDeviceFamily(DeviceLocation* location);
// True when the OS layer runs in driverless mode.
bool VekIsDriverlessMode(void);

// The library's record behind a handle: the handle itself (the layout is
// the library's own).
struct AdapterStructure* _VekHandleToStructurePtr(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Functions with logic of their own beyond the dispatch rule               */
/* ------------------------------------------------------------------------ */

// Starts the hardware for test traffic (with VEK_ADAPTER_INIT_TX_RX also its
// rings), then runs the start event callback; queries do not need it.
VekStatus VekStartAdapter(VekAdapterHandle handle);
// Resets the adapter, runs the reset event callback on success, then waits
// the reset delay (VekSetResetDelay), also when the reset failed.
VekStatus VekResetAdapter(VekAdapterHandle handle);
// VekResetAdapter with the module's reset kind.
VekStatus VekResetAdapterEx(VekAdapterHandle handle, uint32_t resetKind);
// Resets the PHY and, when that worked, waits the reset delay.
VekStatus VekResetPhy(VekAdapterHandle handle);
// Applies the link settings (Size VEK_LINK_SETTINGS_SIZE; VEK_LINK_KEEP
// fields stay) and fills the state when given (may be NULL); then waits the
// reset delay.
VekStatus VekResetLink(VekAdapterHandle handle, LinkSettings* settings, LinkState* state);
// True when the adapter has a control queue of that kind; false for a bad handle.
uint8_t VekIsControlQSupported(VekAdapterHandle handle, uint32_t queueKind);
// Blinks the identification LED for seconds, toggling every intervalMs, and
// leaves it off; 1 for a bad handle, VEK_NOT_IMPLEMENTED for 0 seconds or
// interval without the module's own blinking.
VekStatus VekBlinkAdapterLed(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs);
// ULT data: the controller's traceability record (the part's manufacturing
// identification, decoded from two registers by modules 0 and 3). Zeroes the
// 40-byte record (five u64 words) and fills it; 1 for a bad handle or NULL,
// VEK_NOT_IMPLEMENTED when the part has none.
VekStatus VekGetUltData(VekAdapterHandle handle, void* record);

// Interrupts through the helper driver (1 without it).
// Starts interrupt handling for the adapter in the helper driver.
VekStatus VekInitializeInterrupts(VekAdapterHandle handle);
// Stops it again.
VekStatus VekUninitializeInterrupts(VekAdapterHandle handle);
// True when the helper driver has seen an interrupt of the adapter.
bool VekHasInterruptOccurred(VekAdapterHandle handle);

// DMA memory for the adapter; the file and line name the caller in the log.
// At most 0x20000 bytes through the helper driver; NULL on failure.
void* _VekAllocateDeviceDmaMemory(VekAdapterHandle handle, uint32_t size, uint32_t alignment,
                                  uint64_t* physicalAddress, const char* file, int line);
// Frees DMA memory from _VekAllocateDeviceDmaMemory (NULL ignored).
void _VekFreeDeviceDmaMemory(VekAdapterHandle handle, void* virtualAddress, const char* file,
                             int line);

// Registers, traced under the VEK_DEBUG_ masks. Offsets are byte offsets.
// Reads a 32-bit MAC register; 1 for a bad handle or NULL value.
VekStatus VekReadMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
// Reads a 16-bit MAC register; 1 for a bad handle or NULL value.
VekStatus VekReadMacRegister16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
// Reads an 8-bit MAC register; 1 for a bad handle or NULL value.
VekStatus VekReadMacRegister8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
// Writes a 32-bit MAC register.
VekStatus VekWriteMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
// Writes a 16-bit MAC register.
VekStatus VekWriteMacRegister16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
// Writes an 8-bit MAC register.
VekStatus VekWriteMacRegister8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
// Reads a PHY register (MDIO); 1 for a NULL value.
VekStatus VekReadPhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t* value);
// Reads a register of a PHY page (or clause-45 device); 1 for a NULL value.
VekStatus VekReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                 uint16_t* value);
// Writes a PHY register.
VekStatus VekWritePhyRegister16(VekAdapterHandle handle, uint32_t reg, uint16_t value);
// Writes a register of a PHY page (or clause-45 device).
VekStatus VekWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                  uint16_t value);
// Reads a 32-bit mPHY register (module 0's SoC member); 1 for a NULL value.
VekStatus VekReadMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
// Writes a 32-bit mPHY register; laneFlag passes to the module as one byte.
VekStatus VekWriteMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value,
                                 uint8_t laneFlag);
// Reads a register of the Ryvel side-band fabric at a port's destination;
// 1 for a NULL value.
VekStatus VekReadSideBandRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                         uint32_t destination, uint32_t* value);
// Writes a register of the Ryvel side-band fabric.
VekStatus VekWriteSideBandRyvelRegister32(VekAdapterHandle handle, uint32_t offset,
                                          uint32_t destination, uint32_t value);
// Reads dword index of the MSI-X table; 1 when index x 4 passes the table,
// VEK_NOT_IMPLEMENTED without a table.
VekStatus VekReadMsixMemory32(VekAdapterHandle handle, uint32_t index, uint32_t* value);
// Writes dword index of the MSI-X table (checks as the read).
VekStatus VekWriteMsixMemory32(VekAdapterHandle handle, uint32_t index, uint32_t value);
// The MSI capability's offset and whether it is present; both required (1
// before the handle test); without the operation both 0 and VEK_NOT_IMPLEMENTED.
VekStatus VekGetMsiCapabilities(VekAdapterHandle handle, uint32_t* capabilityOffset,
                                uint8_t* present);
// The MSI-X capability: interrupt mask, raw table BAR (64 bits), table offset,
// capability offset, present; all required (1, also for a bad handle);
// without the operation all 0 and VEK_NOT_IMPLEMENTED.
VekStatus VekGetMsiXCapabilities(VekAdapterHandle handle, uint32_t* interruptMask,
                                 uint64_t* tableBarAddress, uint32_t* tableOffset,
                                 uint32_t* capabilityOffset, uint8_t* present);

// mPHY modes, UDP tunnels, firmware and thermal data, alternate RAM.
// Puts the mPHY into gigabit mode (module 0's SoC member); 1 for a bad handle.
VekStatus VekSetMphyGbeMode(VekAdapterHandle handle);
// Puts the mPHY into its ga64 mode (module 0's SoC member); 1 for a bad handle.
VekStatus VekSetMphyGa64Mode(VekAdapterHandle handle);
// Puts the mPHY into loopback in ga64 mode; 1 for a bad handle.
VekStatus VekSetMphyLoopbackInGa64Mode(VekAdapterHandle handle);
// Adds a UDP tunnel port of a kind (the module's tunnel code).
VekStatus VekAddUdpTunnel(VekAdapterHandle handle, uint16_t udpPort, uint8_t tunnelKind,
                          void* context);
// Removes the UDP tunnel of that index.
VekStatus VekDelUdpTunnel(VekAdapterHandle handle, uint8_t tunnelIndex);
// The size of the thermal record VekReadThermalData fills: three sensors of
// four bytes (modules 0 and 3; module 5 fills bytes 1 and 2 of it).
#define VEK_THERMAL_DATA_SIZE 12
// The thermal sensor readings into the module's record (VEK_THERMAL_DATA_SIZE
// bytes); 1 for a bad handle or NULL.
VekStatus VekReadThermalData(VekAdapterHandle handle, void* thermalData);
// The firmware's state: 0 valid, 1 corrupted (module 0); 1 for a NULL status.
VekStatus VekGetFirmwareStatus(VekAdapterHandle handle, uint32_t* status);
// The size of VekGetFirmwareVersion's buffer.
#define VEK_FIRMWARE_VERSION_SIZE 64
// The firmware version as text into a buffer of VEK_FIRMWARE_VERSION_SIZE
// (64) bytes; 1 for a NULL version.
VekStatus VekGetFirmwareVersion(VekAdapterHandle handle, char* version);
// Reads a dword of the firmware's alternate RAM; 1 for a bad handle, NULL
// value or an address not below VekGetAltRamSize.
VekStatus VekReadAltRam32(VekAdapterHandle handle, uint32_t address, uint32_t* value);
// Writes a dword of the alternate RAM (checks as the read).
VekStatus VekWriteAltRam32(VekAdapterHandle handle, uint32_t address, uint32_t value);
// Reads bufferSize dwords from address into buffer (only the start address
// is checked against the size).
VekStatus VekReadAltRam(VekAdapterHandle handle, uint32_t address, uint32_t bufferSize,
                        uint32_t* buffer);
// Writes bufferSize dwords from buffer at address (checks as the read).
VekStatus VekWriteAltRam(VekAdapterHandle handle, uint32_t address, uint32_t bufferSize,
                         uint32_t* buffer);

// Queues and test traffic (an adapter opened with VEK_ADAPTER_INIT_TX_RX and
// started). The OnQueue forms give VEK_INVALID_ADAPTER_HANDLE also for a
// queue not below VekGetTxQueueCount or VekGetRxQueueCount; the forms
// without OnQueue use the current queue and test no queue count.
// Queues size bytes of data for transmission (options: the module's, or NULL).
VekStatus VekTransmitDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data, uint32_t size,
                                 void* options);
// VekTransmitDataOnQueue on the current transmit queue.
VekStatus VekTransmitData(VekAdapterHandle handle, void* data, uint32_t size, void* options);
// Transmits and waits for the hardware's confirmation, at most timeout polls
// 1 us apart (0: 500); VEK_TRANSMIT_TIMEOUT when it does not come.
VekStatus VekTransmitDataOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue, void* data,
                                           uint32_t size, uint32_t timeout, void* options);
// VekTransmitDataOnQueueAndConfirm on the current transmit queue.
VekStatus VekTransmitDataAndConfirm(VekAdapterHandle handle, void* data, uint32_t size,
                                    uint32_t timeout, void* options);
// Transmits with the caller's descriptor and waits for the confirmation (as above).
VekStatus VekTransmitDataAndDescOnQueueAndConfirm(VekAdapterHandle handle, uint32_t queue,
                                                  void* data, uint32_t size, uint32_t timeout,
                                                  VEK_DESCRIPTOR* descriptor);
// Hands a prepared descriptor to the queue's ring.
VekStatus VekTransmitDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue,
                                       VEK_DESCRIPTOR* descriptor);
// VekTransmitDescriptorOnQueue on the current transmit queue.
VekStatus VekTransmitDescriptor(VekAdapterHandle handle, VEK_DESCRIPTOR* descriptor);
// Takes one received packet: copies at most *size bytes into data (NULL:
// dropped) and stores the length copied; with none waiting the module's
// status (VEK_RESOURCE_UNAVAILABLE or VEK_NO_RECEIVE_PENDING).
VekStatus VekReceiveDataOnQueue(VekAdapterHandle handle, uint32_t queue, void* data, uint32_t* size,
                                uint32_t* receiveStatus);
// VekReceiveDataOnQueue on the current receive queue.
VekStatus VekReceiveData(VekAdapterHandle handle, void* data, uint32_t* size,
                         uint32_t* receiveStatus);
// VekReceiveDataOnQueue that also copies the packet's descriptor out.
VekStatus VekReceiveDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                             uint32_t* size, uint32_t* receiveStatus,
                                             VEK_DESCRIPTOR* descriptor);
// VekReceiveDataAndDescriptorOnQueue on the current receive queue.
VekStatus VekReceiveDataAndDescriptor(VekAdapterHandle handle, void* data, uint32_t* size,
                                      uint32_t* receiveStatus, VEK_DESCRIPTOR* descriptor);
// The packets the transmit queue can still take (its free descriptors).
VekStatus VekGetTransmitResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                             uint32_t* count);
// VekGetTransmitResourceCountOnQueue on the current transmit queue.
VekStatus VekGetTransmitResourceCount(VekAdapterHandle handle, uint32_t* count);
// The received packets waiting on the queue; 1 for a bad handle, bad queue
// or NULL count.
VekStatus VekGetReceiveResourceCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                            uint32_t* count);
// VekGetReceiveResourceCountOnQueue on the current receive queue.
VekStatus VekGetReceiveResourceCount(VekAdapterHandle handle, uint32_t* count);
// Transmits with data and the caller's descriptor fields.
VekStatus VekTransmitDataAndDescriptorOnQueue(VekAdapterHandle handle, uint32_t queue, void* data,
                                              uint32_t size, void* options,
                                              VEK_DESCRIPTOR* descriptor);
// VekTransmitDataAndDescriptorOnQueue on the current transmit queue.
VekStatus VekTransmitDataAndDescriptor(VekAdapterHandle handle, void* data, uint32_t size,
                                       void* options, VEK_DESCRIPTOR* descriptor);
// Loads totalSize bytes of packets of packetSize bytes each into transmit
// buffers; *count the packets loaded. 1 unless totalSize is a whole non-zero
// multiple of packetSize and packetSize at most VekGetMaxPacketSize.
VekStatus VekLoadPackets(VekAdapterHandle handle, uint32_t queue, void* packets, uint32_t totalSize,
                         uint32_t packetSize, uint32_t* count);
// Transmits loaded packets (the module's range arguments); *count the
// packets sent; 1 for a bad handle, bad queue or NULL count.
VekStatus VekTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* packets, uint32_t first,
                             uint32_t second, uint32_t* count);
// Makes the queue current for the forms without OnQueue; a single-queue
// adapter takes queue 0 only (VEK_NOT_IMPLEMENTED for others).
VekStatus VekSetCurrentTxQueue(VekAdapterHandle handle, uint32_t queue);
// The same for receive.
VekStatus VekSetCurrentRxQueue(VekAdapterHandle handle, uint32_t queue);
// The queue's transmit control record (queue 0 of a single-queue adapter:
// VekGetTxControlStructure's); 1 for NULL.
VekStatus VekGetTxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue, void* control);
// The same for receive.
VekStatus VekGetRxControlStructureForQueue(VekAdapterHandle handle, uint32_t queue, void* control);
// Receives and drops every packet waiting on the queue.
VekStatus VekFlushRxQueue(VekAdapterHandle handle, uint32_t queue);
// The largest packet in bytes (refreshed by the module); a bad handle or
// NULL size gives VEK_INVALID_ADAPTER_HANDLE.
VekStatus VekGetMaxPacketSize(VekAdapterHandle handle, uint32_t* size);
// Enables or disables the transmit unit, then runs its event callback.
VekStatus VekSetTransmitUnit(VekAdapterHandle handle, uint8_t enable);
// Enables or disables the receive unit, then runs its event callback.
VekStatus VekSetReceiveUnit(VekAdapterHandle handle, uint8_t enable);
// The Tornu pools (receive pools) the adapter has, and two more of the
// module's values; each output given is preset to 1; 0 for a bad handle or
// without the operation.
VekStatus VekGetNoOfTornuPoolsSupported(VekAdapterHandle handle, uint32_t* poolCount,
                                        uint32_t* second, uint8_t* flag);

// Event callbacks (kinds VEK_EVENT_...) and offload state.
// Calls callback(context) after every successful event of the kind; 1 for a
// NULL callback or a kind above 3.
VekStatus VekRegisterEventCallback(VekAdapterHandle handle, VekEventCallback callback,
                                   uint32_t kind, uint64_t context);
// Removes the callback of the kind.
VekStatus VekUnregisterEventCallback(VekAdapterHandle handle, uint32_t kind);
// The offload bits the adapter can do; 0 for a bad handle.
uint32_t VekGetOffloadCapabilities(VekAdapterHandle handle);
// The offload bits enabled now; 0 for a bad handle.
uint32_t VekGetOffloadMode(VekAdapterHandle handle);
// True when every bit of the mask is an offload capability (mask 0: true);
// false for a bad handle.
uint8_t VekIsOffloadCapable(VekAdapterHandle handle, uint32_t mask);
// True when every bit of the mask is enabled (mask 0: true); false for a bad handle.
uint8_t VekIsOffloadEnabled(VekAdapterHandle handle, uint32_t mask);
// Enables exactly the offload bits of mode; 1 for a bad handle or a bit
// outside the capabilities; a failure leaves no offload enabled.
VekStatus VekSetOffloadMode(VekAdapterHandle handle, uint32_t mode);
// Configures the DCB arbiters (configuration: the module's record) and
// switches offload bit 0x100000 with enable; 1 for a bad handle or NULL.
VekStatus VekSetHwDceArbiterConfiguration(VekAdapterHandle handle, uint8_t enable,
                                          void* configuration);
// The free-descriptor counting method of the transmit (1) or receive side.
uint32_t VekGetCurrentResourceMethod(VekAdapterHandle handle, uint8_t transmitSide);
// The adapter's transmit-buffer pool header, and one of its buffers.
// The pool header (its layout is the library's); NULL for a bad handle.
void* VekGetGenericTxControlPointer(VekAdapterHandle handle);
// Buffer index of the pool; NULL for a bad handle or an index not below the count.
TransmitBuffer* VekGetTxBuffer(VekAdapterHandle handle, uint32_t index);

// EEPROM, MAC address, part number, ETrack id (traced under VEK_DEBUG_EEPROM;
// families that gate the EEPROM need VEK_ADAPTER_INIT_NVM).
// Reads the 16-bit EEPROM word at a word offset; 1 for NULL value.
VekStatus VekReadEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t* value);
// Writes the EEPROM word at a word offset (VekUpdateEepromChecksum fixes the checksum).
VekStatus VekWriteEeprom16(VekAdapterHandle handle, uint32_t wordOffset, uint16_t value);
// Reads wordCount words from wordOffset; 1 for no buffer or count 0.
VekStatus VekReadEepromBuffer16(VekAdapterHandle handle, uint32_t wordOffset, uint32_t wordCount,
                                uint16_t* words);
// Writes wordCount words from wordOffset; 1 for no buffer or count 0.
VekStatus VekWriteEepromBuffer16(VekAdapterHandle handle, uint32_t wordOffset, uint32_t wordCount,
                                 uint16_t* words);
// The 32-bit ETrack id (the NVM image's version tag); 1 for NULL.
VekStatus VekReadETrackId(VekAdapterHandle handle, uint32_t* eTrackId);
// Writes the ETrack id into the NVM.
VekStatus VekWriteETrackId(VekAdapterHandle handle, uint32_t eTrackId);
// The adapter's MAC address into a 6-byte buffer (first byte first); address
// required. Flags 0 suffice but for modules 5 and 7 (vek_adapter.h). An
// address no live device reports (all zeros, all ones, multicast) is checked
// against the device: a device that has gone answers
// VEK_CANNOT_ACCESS_REGISTERS.
VekStatus VekReadAdapterMacAddress(VekAdapterHandle handle, uint8_t* address);
// The 6-byte MAC address of address index from the EEPROM (index 0 without
// the module's own: words 0-2, low byte first; index 1: VEK_ADAPTER_FEATURE_NOT_SUPPORTED).
VekStatus VekReadMacAddressFromEeprom(VekAdapterHandle handle, uint32_t index, uint8_t* address);
// Writes a 6-byte MAC address into the EEPROM (index 0 without the module's
// own: words 0-2).
VekStatus VekWriteMacAddressToEeprom(VekAdapterHandle handle, uint32_t index, uint8_t* address);
// The 32-bit part number (without the module's own: EEPROM word 8 high, word 9 low).
VekStatus VekReadPartNumber(VekAdapterHandle handle, uint32_t* partNumber);
// Erases the EEPROM (without the module's own: every word to 0xFFFF; the
// last write's status).
VekStatus VekEraseEepromImage(VekAdapterHandle handle);
// The adapter's EEPROM description (its size asked first while it is 0);
// NULL for a bad handle.
EepromInfo* VekGetEepromInfo(VekAdapterHandle handle);
// Checks the manageability CRCs of an EEPROM image of size words (NULL: the
// adapter's EEPROM).
VekStatus VekValidateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image, uint32_t size);
// Recomputes and writes the manageability CRCs (image NULL: the EEPROM).
VekStatus VekUpdateManageabilityCrcs(VekAdapterHandle handle, uint16_t* image, uint32_t size);
// Updates the manageability CRCs (result not looked at), then the EEPROM
// checksum, whose status it returns; no handle test of its own.
VekStatus VekUpdateEepromChecksumAndCrc(VekAdapterHandle handle);

// OTP (one-time-programmable memory: bits can be set, never cleared; lock
// bits close blocks for good). A bad handle gives 1 in all of them.
// Detects the OTP and fills the adapter's OTP geometry.
VekStatus VekInitializeOtp(VekAdapterHandle handle);
// Whether the adapter has usable OTP, into available; 1 for NULL.
VekStatus VekIsOtpAvailable(VekAdapterHandle handle, uint8_t* available);
// The OTP size in bytes; 1 for NULL.
VekStatus VekGetOtpSize(VekAdapterHandle handle, uint32_t* size);
// Reads the whole OTP (*dataLength at least VekGetOtpSize, else
// VEK_NOT_ENOUGH_SPACE) and, when both are given, the lock bits.
VekStatus VekReadOtp(VekAdapterHandle handle, uint8_t* data, uint32_t* dataLength,
                     uint8_t* lockBits, uint32_t* lockBitLength);
// Writes the OTP (at most its size less 8 bytes) and optionally lock bits.
VekStatus VekWriteOtp(VekAdapterHandle handle, uint8_t* data, uint32_t* dataLength,
                      uint8_t* lockBits, uint32_t* lockBitLength);
// Reads the dword at a byte offset (a multiple of 4 below the size, else 1);
// VEK_FEATURE_NOT_ENABLED_IN_HW without OTP.
VekStatus VekReadOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
// Writes the dword; VEK_OTP_CANNOT_UPDATE when a set bit would be cleared,
// 0 without a write when the value is already there.
VekStatus VekWriteOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
// The lock bit of that index (1 locked); 1 for NULL or an index past the OTP.
VekStatus VekGetOtpLockBit(VekAdapterHandle handle, uint32_t index, uint8_t* lockBit);
// Sets the lock bit to 1; 0 for no change; VEK_OTP_CANNOT_UPDATE to unlock.
VekStatus VekSetOtpLockBit(VekAdapterHandle handle, uint32_t index, uint8_t value);
// The OTP's protection status; VEK_FEATURE_NOT_ENABLED_IN_HW without OTP.
VekStatus VekGetOtpProtectionStatus(VekAdapterHandle handle, uint32_t* status);
// The bytes of the first free unlocked run of OTP (the last 16 bytes not counted).
VekStatus VekGetAvailableOtpSize(VekAdapterHandle handle, uint32_t* size);
// Copies the OTP geometry; 0 with info untouched when the adapter has no OTP.
VekStatus VekGetOtpInfoStructure(VekAdapterHandle handle, OtpInfo* info);

// NIC flash: identity, ownership, modules, writing and verification (the
// families that gate their flash need VEK_ADAPTER_INIT_FLASH).
// The flash part's id (manufacturer << 8 | device); VEK_FLASH_DOES_NOT_EXIST
// for the ids that mean no flash; 1 for NULL.
VekStatus VekGetFlashChipId(VekAdapterHandle handle, uint16_t* chipId);
// The flash part's name ("No FLASH" with VEK_FLASH_DOES_NOT_EXIST, "Unknown
// [id]" with VEK_FLASH_ID_UNKNOWN); delivered as the branding texts below.
VekStatus VekGetFlashChipIdString(VekAdapterHandle handle, char* buffer, uint32_t* capacityLength);
// Copies the adapter's 160-byte FlashInfo; VEK_FLASH_DOES_NOT_EXIST without flash.
VekStatus VekGetFlashInfoStructure(VekAdapterHandle handle, FlashInfo* info);
// The flash size the adapter exposes, in bytes; 1 for NULL.
VekStatus VekGetFlashSize(VekAdapterHandle handle, uint32_t* size);
// The flash part's own size in bytes; a bad handle returns 0 with size untouched.
VekStatus VekGetFlashChipSize(VekAdapterHandle handle, uint32_t* size);
// forWriting 1: write ownership; any other value: read ownership. Holding the
// kind already is 0; the other kind is given back first.
VekStatus VekAcquireFlashOwnership(VekAdapterHandle handle, uint8_t forWriting);
// Gives flash ownership back (0 with a warning when none is held).
VekStatus VekReleaseFlashOwnership(VekAdapterHandle handle);
// True when the NVM module id (0-32 or 34) is in this adapter's NVM.
uint8_t VekIsFlashModuleSupported(VekAdapterHandle handle, uint32_t moduleId);
// True when the NVM module id (0-32 or 34) carries a signature.
uint8_t VekIsFlashModuleSigned(VekAdapterHandle handle, uint32_t moduleId);
// Recomputes the checksum of an NVM image in place (the module's operation
// gets the image alone); 1 for no image.
VekStatus VekUpdateChecksumInImage(VekAdapterHandle handle, uint8_t* image);
// The size in bytes of NVM module moduleId in the flash; 1 for ids other
// than 0-32 and 34, as for every module function below.
VekStatus VekGetFlashModuleSize(VekAdapterHandle handle, uint32_t moduleId, uint32_t* size);
// The size of the module in an image of imageSize bytes.
VekStatus VekGetFlashModuleSizeFromBuffer(VekAdapterHandle handle, uint32_t moduleId,
                                          uint8_t* image, uint32_t imageSize, uint32_t* size);
// The flash offset of the pointer that locates the module.
VekStatus VekGetFlashModulePointerOffset(VekAdapterHandle handle, uint32_t moduleId,
                                         uint32_t* offset);
// The module's flash offset in bytes.
VekStatus VekGetFlashModuleOffset(VekAdapterHandle handle, uint32_t moduleId, uint32_t* offset);
// Reads size bytes from offset within the module; VEK_DEVICE_NOT_SUPPORTED_BY_MODULE
// for a module the adapter lacks, 1 for no buffer or size 0.
VekStatus VekReadFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint32_t offset,
                             uint8_t* buffer, uint32_t size);
// Writes the module from buffer (size bytes); 1 for no buffer or size 0;
// VEK_FLASH_CHIP_NOT_SUPPORTED on flash chip 0x0120.
VekStatus VekUpdateFlashModule(VekAdapterHandle handle, uint32_t moduleId, uint8_t* buffer,
                               uint32_t size);
// Recomputes the module's checksum in the flash.
VekStatus VekUpdateFlashModuleChecksum(VekAdapterHandle handle, uint32_t moduleId);
// Erases size bytes from offset (chip 0x0120: within its first 128 KiB).
VekStatus VekEraseFlashRegion(VekAdapterHandle handle, uint32_t offset, uint32_t size);
// Writes an image into flash shared with the firmware (flags: the module's);
// progress gets 100 at the end of a success.
VekStatus VekWriteSharedFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                     uint32_t flags, VekProgressCallback progress);
// VekWriteSharedFlashImageEx with flags 0.
VekStatus VekWriteSharedFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                   VekProgressCallback progress);
// The module's answer about the EEPROM kept in flash, returned as the
// status; 0 for a bad handle.
VekStatus VekGetEepromFlashSize(VekAdapterHandle handle);
// Compares the flash with an image of size bytes from skip (plus the
// module's start offset); the first differing offset into *mismatchOffset
// and VEK_FLASH_BAD_IMAGE; VEK_FLASH_TOO_SMALL for an image larger than the part.
VekStatus VekVerifyFlash(VekAdapterHandle handle, uint32_t skip, uint8_t* image, uint32_t size,
                         uint32_t* mismatchOffset, VekProgressCallback progress);
// Verifies the NVM against an image module by module (or, without the
// module's own, the whole flash: failing module VEK_NVM_MODULE_WHOLE_FLASH).
VekStatus VekVerifyNvm(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                       uint32_t* failingModule, uint32_t* mismatchOffset,
                       VekProgressCallback progress);
// Verifies one NVM module against its copy in the combined image.
VekStatus VekVerifyNvmModule(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                             uint32_t moduleId, uint32_t* mismatchOffset,
                             VekProgressCallback progress);
// Clears the part's block protection when its chip-table row asks for it.
void VekUnprotectFlash(VekAdapterHandle handle);
// Reads length bytes of a bit-banged serial flash from a byte offset into
// buffer (one read command for the range; progress every 50 bytes from
// startPercent). Only for adapters whose flash hangs on MAC-register lines
// (modules 0 and 3 with a serial part): it drives the lines FlashInfo names.
VekStatus VekSerialReadFlashImageFromOffset(VekAdapterHandle handle, uint32_t length,
                                            uint8_t* buffer, uint32_t offset,
                                            VekProgressCallback progress, uint8_t startPercent);

// External-PHY NVM and PHY ownership. The PHY-flash (but for its ownership
// pair), PHY-EEPROM and NVM-type functions give 1 for a bad handle.
// Takes the PHY interface from the firmware (0 when already held).
VekStatus VekAcquirePhyInterfaceOwnership(VekAdapterHandle handle);
// Gives the PHY interface back (0 when not held).
VekStatus VekReleasePhyInterfaceOwnership(VekAdapterHandle handle);
// Takes ownership of the PHY's flash (0 with a warning when already held).
VekStatus VekAcquirePhyFlashOwnership(VekAdapterHandle handle);
// Gives PHY-flash ownership back.
VekStatus VekReleasePhyFlashOwnership(VekAdapterHandle handle);
// Detects the PHY flash once and copies its 16-byte description.
VekStatus VekGetPhyFlashInfo(VekAdapterHandle handle, PhyFlashInfo* info);
// Detects the PHY EEPROM once and copies its 12-byte description.
VekStatus VekGetPhyEepromInfo(VekAdapterHandle handle, PhyEepromInfo* info);
// The PHY flash's size in bytes (0 when none was detected).
VekStatus VekGetPhyFlashSize(VekAdapterHandle handle, uint32_t* size);
// The PHY EEPROM's size in bytes (0 when none was detected).
VekStatus VekGetPhyEepromSize(VekAdapterHandle handle, uint32_t* size);
// 0 none, 1 PHY EEPROM, 2 PHY flash.
uint32_t VekGetPhyNvmType(VekAdapterHandle handle);
// The PHY vendor: the upper 16 bits of VekGetPhyId's identifier.
VekStatus VekGetPhyVendor(VekAdapterHandle handle, uint16_t* vendor);
// Reads a byte of the PHY flash (offset below its size, else 1).
VekStatus VekReadPhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
// Reads 16 bits of the PHY flash.
VekStatus VekReadPhyFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
// Reads 32 bits of the PHY flash.
VekStatus VekReadPhyFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
// Writes a byte of the PHY flash (offset below its size, else 1).
VekStatus VekWritePhyFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
// Writes 16 bits of the PHY flash.
VekStatus VekWritePhyFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
// Writes 32 bits of the PHY flash.
VekStatus VekWritePhyFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
// Reads the whole PHY flash; bufferSize at least its size, else 1.
VekStatus VekReadPhyFlashImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t bufferSize,
                               VekProgressCallback progress);
// Writes an image of at most the PHY flash's size, erasing it first when eraseFirst is 1.
VekStatus VekWritePhyFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                uint8_t eraseFirst, VekProgressCallback progress);
// Erases the PHY flash.
VekStatus VekErasePhyFlash(VekAdapterHandle handle);
// Reads a byte of the PHY EEPROM (offset below its size, else 1).
VekStatus VekReadPhyEeprom8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
// Writes a byte of the PHY EEPROM (offset below its size, else 1).
VekStatus VekWritePhyEeprom8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
// Reads the whole PHY EEPROM; bufferSize at least its size, else 1.
VekStatus VekReadPhyEepromImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t bufferSize,
                                VekProgressCallback progress);
// Writes an image of at most the PHY EEPROM's size (flag: the module's).
VekStatus VekWritePhyEepromImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                 uint8_t flag, VekProgressCallback progress);
// Erases the PHY EEPROM.
VekStatus VekErasePhyEeprom(VekAdapterHandle handle);
// The PHY firmware version record of a selector (bit 31 of a field: valid); 1 for NULL.
VekStatus VekGetPhyFirmwareVersionEx(VekAdapterHandle handle, uint32_t selector,
                                     PhyFirmwareVersionRecord* version);
// The same as text into a buffer of textSize bytes; 1 for NULL.
VekStatus VekGetPhyFirmwareVersionExString(VekAdapterHandle handle, uint32_t selector, char* text,
                                           uint32_t textSize);
// True when the PHY has an id NVM; the four below give
// VEK_FEATURE_NOT_SUPPORTED_IN_MODE without one.
uint8_t VekIsPhyIdNvmSupported(VekAdapterHandle handle);
// Reads a byte of the PHY id NVM.
VekStatus VekReadPhyIdNvm8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
// Writes a byte of the PHY id NVM.
VekStatus VekWritePhyIdNvm8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
// Reads size bytes of the PHY id NVM.
VekStatus VekReadPhyIdNvmImage(VekAdapterHandle handle, uint8_t* buffer, uint32_t size,
                               VekProgressCallback progress);
// Writes size bytes of the PHY id NVM.
VekStatus VekWritePhyIdNvmImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                                VekProgressCallback progress);

// Thin wrappers of operation slots.
// The page of a PHY register number; 1 for a bad handle, 3 without the operation.
uint8_t _VekExtractPhyPage(VekAdapterHandle handle, uint16_t reg);
// Switches the module's error correction (ECC) on (1) or off.
VekStatus _VekConfigureEcc(VekAdapterHandle handle, uint8_t enable);
// The queue of an RSS redirection-table entry; 0 for a bad handle.
uint32_t _VekGetQueueFromRDTable(VekAdapterHandle handle, uint32_t tableIndex);
// Switches receive-side scaling for test traffic on (1) or off.
VekStatus _VekConfigureRssForTest(VekAdapterHandle handle, uint8_t enable);
// The RSS queue count (first) and redirection-table size (second).
VekStatus _VekGetRssHwSpecs(VekAdapterHandle handle, uint32_t* first, uint32_t* second);
// Starts the interrupt throttle timer with the module's two values.
VekStatus VekStartInterruptThrottleTimer(VekAdapterHandle handle, uint32_t first, uint32_t second);
// The free transmit descriptors of the queue; VEK_NOT_IMPLEMENTED without
// the operation, 0 for a bad handle.
VekStatus _VekGetTransmitDescriptorCountOnQueue(VekAdapterHandle handle, uint32_t queue,
                                                uint32_t* count);
// The IPsec security associations in use; 0 for a bad handle.
uint32_t _VekGetUsedIpSecSaCount(VekAdapterHandle handle);
// Loads a firmware image of size bytes into the adapter; 1 for no image.
VekStatus _VekLoadFirmware(VekAdapterHandle handle, uint8_t* image, uint32_t size);

/* ------------------------------------------------------------------------ */
/* Record accessors and device helpers                                      */
/* ------------------------------------------------------------------------ */

// The adapter's type code: module number << 16 | family member; 0 for a bad handle.
uint64_t VekGetMacType(VekAdapterHandle handle);
// True for a system-on-chip part; 0 for a bad handle.
uint8_t VekIsSocDevice(VekAdapterHandle handle);
// The module's own block of the adapter.
void* VekGetAdapterInterface(VekAdapterHandle handle);
// The flags the adapter was opened with; 1 for a bad handle or NULL.
VekStatus VekGetVekInitFlags(VekAdapterHandle handle, uint32_t* initFlags);
// The adapter's 16-byte location; 1 for NULL.
VekStatus VekGetAdapterLocation(VekAdapterHandle handle, DeviceLocation* location);
// The adapter's PCI identity; 1 for NULL.
VekStatus VekGetVendorInformation(VekAdapterHandle handle, VendorInformation* identity);
// The caller's context stored with VekSetAdapterAppContext; 0 for a bad handle.
uint64_t VekGetAdapterAppContext(VekAdapterHandle handle);
// Stores a context of the caller's with the adapter (nothing for a bad handle).
void VekSetAdapterAppContext(VekAdapterHandle handle, uint64_t context);
// The milliseconds the reset functions wait after a reset; 1 for a bad handle.
VekStatus VekSetResetDelay(VekAdapterHandle handle, uint32_t milliseconds);
// Makes the module's reset skip the packet-buffer partition (nothing for a
// bad handle).
void VekSetSkipFifoPartitionOnReset(VekAdapterHandle handle, uint8_t skip);
// Stores the time-sync mode of the adapter's time-sync record; 1 for a bad handle.
VekStatus VekSetTimesyncMode(VekAdapterHandle handle, uint32_t mode);
// The time-sync mode; 1 for a bad handle or NULL.
VekStatus VekGetTimesyncMode(VekAdapterHandle handle, uint32_t* mode);
// The attach mode (VEK_ATTACH_...); these two test the record's self-check.
// Stores it (0, 1 or 3, else 1).
VekStatus _VekSetAdapterDriverMode(VekAdapterHandle handle, uint32_t mode);
// Reads it; 1 for NULL.
VekStatus VekReadAdapterDriverMode(VekAdapterHandle handle, uint32_t* mode);

// True for the embedded devices 0x1014, 0x1078, 0x1209, 0x2459 and 0x245D.
bool VekIsEmbeddedDevice(PCI_DEVICE* header);
// A device of family Gelda (module 0): the maker's vendor id and a device id
// the family knows.
bool VekIsGeldaDevice(const PCI_DEVICE* header);
// Always false.
bool VekIsAsfDevice(void);
// Writes the fields of the changes that are not 0xFFFF (0xFF for the
// revision) into the header image.
VekStatus VekModifyPciDeviceStructure(PCI_DEVICE* header, VendorInformation* changes);
// The name of a registered link-mode code (e.g. 2 "Copper"), or NULL.
const char* VekGetLinkModeString(uint32_t code);
// Does nothing; returns 0.
VekStatus VekGetMultipleReceiveQueueConfig(VekAdapterHandle handle, void* configuration);
// Does nothing; returns 0.
VekStatus VekConfigureMultipleReceiveQueues(VekAdapterHandle handle, void* configuration);

// Time-sync unit conversions.
// Brings two time values to the smaller exponent; 1 for NULL.
VekStatus _VekTimesyncConvertPeriod(TimesyncValue* a, TimesyncValue* b);
// The period of a frequency as a time value of the highest exact exponent up
// to maximumSteps + 1; 1 for frequency 0 or NULL.
VekStatus _VekTimesyncConvertFrequency(uint64_t frequency, uint32_t maximumSteps,
                                       TimesyncValue* period);
// count (at countExponent) moved to exponent and divided by divisor (0 for divisor 0).
uint64_t _VekTimesyncCalculateDelay(uint64_t divisor, uint32_t exponent, uint64_t count,
                                    uint32_t countExponent);

/* ------------------------------------------------------------------------ */
/* Test parameter sets, link modes, time sync                               */
/* ------------------------------------------------------------------------ */

// The parameter blocks are copied whole; a bad handle or NULL block gives 1.
// The array-carrying getters keep the caller's array pointer and copy the
// adapter's records into it.
// The TSO parameters.
VekStatus VekGetTsoParams(VekAdapterHandle handle, TsoParams* params);
// Sets the TSO parameters.
VekStatus VekSetTsoParams(VekAdapterHandle handle, TsoParams* params);
// The 220-byte MACsec parameters.
VekStatus VekGetMacSecParams(VekAdapterHandle handle, MacSecParams* params);
// Sets the MACsec parameters.
VekStatus VekSetMacSecParams(VekAdapterHandle handle, MacSecParams* params);
// The IPsec parameters and VekGetIpSecMaxSecurityAssociations associations.
VekStatus VekGetIpSecParams(VekAdapterHandle handle, IpSecParams* params);
// Sets the IPsec parameters and copies the caller's associations in.
VekStatus VekSetIpSecParams(VekAdapterHandle handle, IpSecParams* params);
// The 5-tuple parameters and VekGetFilterCount(handle, 1) filters.
VekStatus VekGet5TupleParams(VekAdapterHandle handle, TupleParams* params);
// Sets the 5-tuple parameters; generate 1 copies the caller's filters and
// builds ten test filters whose ports avoid them (VEK_RESOURCE_ALLOCATION_FAILED
// without generate before the adapter has filters).
VekStatus VekSetTupleParams(VekAdapterHandle handle, TupleParams* params, uint8_t generate);
// Sets the RSS parameters.
VekStatus VekSetRssParams(VekAdapterHandle handle, RssParams* params);
// The flow-director parameters and VekGetFilterCount(handle, 2) filters.
VekStatus VekGetFDParams(VekAdapterHandle handle, FlowDirectorParams* params);
// Sets the flow-director parameters; generate as for VekSetTupleParams.
VekStatus VekSetFDParams(VekAdapterHandle handle, FlowDirectorParams* params, uint8_t generate);
// The 56-byte time-sync parameters.
VekStatus VekGetTimesyncParams(VekAdapterHandle handle, TimesyncParams* params);
// Sets the time-sync parameters.
VekStatus VekSetTimesyncParams(VekAdapterHandle handle, TimesyncParams* params);
// The system timer resolution of the time-sync parameters.
VekStatus VekGetTimesyncSystemTimerResolution(VekAdapterHandle handle, TimesyncValue* resolution);
// Sets the system timer resolution.
VekStatus VekSetTimesyncSystemTimerResolution(VekAdapterHandle handle, TimesyncValue resolution);
// Sets the target time clock up for a frequency on an SDP output: 0, or 1
// (SDP cleared) when its period is shorter than the timer resolution.
VekStatus VekTimesyncSetupTargetTimeClock(VekAdapterHandle handle, TimesyncValue frequency,
                                          uint8_t sdpOutput);

// The link mode: the module's code, else from the media type (1 "Fiber",
// 2 "Copper", 4 "SerDes"), 0 "Unknown"; 0 for a bad handle.
uint32_t VekGetLinkMode(VekAdapterHandle handle);
// Switches to a link mode the adapter lists; 0 without a change for the
// current mode or one it does not list.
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
// The branding of the device at the location ("Unknown Device" when no table
// has it); 1 for a NULL argument.
VekStatus VekGetDeviceBrandingString(DeviceLocation* location, char* buffer,
                                     uint32_t* capacityLength);
// The branding of a PCI identity.
VekStatus VekGetDeviceBrandingStringFromVendorInfo(VendorInformation* identity, char* buffer,
                                                   uint32_t* capacityLength);
// The branding of the device a header image names (looked up on the bus).
VekStatus VekGetPciDeviceBrandingString(PCI_DEVICE* header, char* buffer, uint32_t* capacityLength);
// The branding of an open adapter (one OEM board gets a fixed name instead).
VekStatus VekGetAdapterBrandingString(VekAdapterHandle handle, char* buffer,
                                      uint32_t* capacityLength);
// The names of VekGetSupportedPhysicalLayerType's bits ("None" for other
// values). Returns the delivery's status (0, or VEK_NOT_ENOUGH_SPACE for a
// short buffer), not 1 always; 1 for a NULL length, and for a NULL buffer
// after the length was stored.
VekStatus VekGetPhyLayerTypeString(VekAdapterHandle handle, char* buffer, uint32_t* capacityLength);

/* ------------------------------------------------------------------------ */
/* Module registry                                                          */
/* ------------------------------------------------------------------------ */

// Modules 0 to 9, one per family: 0 Gelda (gigabit), 1 Selka (10/100), 2
// Pondo, 3 Tervo (ten-gigabit), 4 Vardo (cluster adapter), 5 Quarn
// (forty-gigabit), 6 Sulto (switch host interface), 7 Brisa (control
// queues); 8 and 9 are empty.
#define VEK_MODULE_COUNT 10u

// True when the module supports the device at the location.
bool VekModuleIsSupportedDevice(DeviceLocation* location, uint32_t module);
// True when the module supports the PCI identity.
bool VekModuleIsSupportedDeviceFromVendorInfo(VendorInformation* identity, uint32_t module);
// The module's validity code (0 for modules 8, 9 and above).
uint32_t VekModuleGetValidityCode(uint32_t module);
// True when the module is built in (0-7).
bool VekModuleIsActive(uint32_t module);
// The module's branding of a PCI identity; VEK_DEVICE_NOT_SUPPORTED_BY_MODULE above 9.
VekStatus VekModuleGetDeviceBrandingStringFromVendorInfo(VendorInformation* identity, char* buffer,
                                                         uint32_t* capacityLength, uint32_t module);
// The module's branding of a location it supports.
VekStatus VekModuleGetDeviceBrandingString(DeviceLocation* location, char* buffer,
                                           uint32_t* capacityLength, uint32_t module);
// Initialises an adapter record with a given module (VekInitializeAdapter's
// last step); VEK_MODULE_NO_VALIDITY_SIGNATURE for a module whose code does not match.
VekStatus VekModuleInitializeAdapter(DeviceLocation* location, VEK_DEVICE* deviceInformation,
                                     VekAdapterHandle* handle, uint32_t initFlags, uint32_t module);
// The first module (0 to 9) that supports the device; module may be NULL.
bool VekDoesAnyModuleSupportDevice(DeviceLocation* location, uint32_t* module);
// The same for a PCI identity.
bool VekDoesAnyModuleSupportDeviceFromVendorInfo(VendorInformation* identity, uint32_t* module);
// True when a module that supports the location has a matching validity code.
bool VekIsAdaptersModuleValid(DeviceLocation* location);
// The MAC type the supporting module reads from the device; 0 when none.
uint64_t VekModuleGetMacTypeFromPci(DeviceLocation* location);
// The supporting module fills the record of a virtual-function location.
VekStatus VekModuleGetDeviceInformation(DeviceLocation location, VEK_DEVICE* device);
// Asks every module to scan for virtual devices; returns 0.
VekStatus VekModuleScanForVirtualDevices(uint32_t first, uint32_t second);
// True when the device's family keeps alternate NVM (ANVM) structures.
bool VekIsAnvmSupportedByAdapterFamily(DeviceLocation* location);

/* ------------------------------------------------------------------------ */
/* OS network drivers                                                       */
/* ------------------------------------------------------------------------ */

// The OS network driver's name and interface name of a device: the
// interface name is delivered (NULL buffer: only its length).
VekStatus VekGetDeviceConnectionName(DeviceLocation* location, char* buffer,
                                     uint32_t* capacityLength);
// The version of the OS network driver bound to an open adapter, copied
// bounded by capacity; the handle is not tested (pass a live one);
// VEK_INVALID_PCI_SLOT when the driver does not answer.
VekStatus VekGetBaseDriverVersion(VekAdapterHandle handle, char* version, uint32_t capacity);
// The version of the OS network driver of the device's interface;
// VEK_NOT_ENOUGH_SPACE (text cut) when capacity is too small.
VekStatus VekGetBaseDriverVersionByLocation(DeviceLocation* location, char* version,
                                            uint32_t capacity);

#endif  // VEK_ADAPTER_FUNCTIONS_H
