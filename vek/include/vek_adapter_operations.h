// The plain per-adapter functions: one per operation of the adapter's table
// that the library passes on unchanged. Part of vek.h through vek_adapter.h.
//
// Each tests the handle, then its required pointers, then whether the
// adapter's module provides the operation, and returns the operation's
// result. Unless a function's comment says otherwise: a handle that is not
// live gives VEK_INVALID_ADAPTER_HANDLE, a NULL required pointer
// VEK_INVALID_PARAMETER, a missing operation VEK_NOT_IMPLEMENTED; a function
// that returns a value instead of a status gives its default (named in its
// comment, 0 when none is named) for all three. Pointers a comment does not
// call required go to the module unchecked, NULL included. What an operation
// does beyond that is the family module's: a comment names its units and
// buffer sizes where the modules agree on them.
//
// The library's build compares every declaration here with its row of the
// operation list (vek_adapter_slots.def), so the two cannot drift apart.
#ifndef VEK_ADAPTER_OPERATIONS_H
#define VEK_ADAPTER_OPERATIONS_H

#ifndef VEK_ADAPTER_H
#error "include vek.h"
#endif

/* ------------------------------------------------------------------------ */
/* Adapter, admin queue and control queues                                  */
/* ------------------------------------------------------------------------ */

// Stops the adapter's hardware (queues, units); VekStartAdapter starts it again.
VekStatus VekStopAdapter(VekAdapterHandle handle);
// Re-chooses how registers and flash are reached (1: through the I/O BAR,
// other values: memory-mapped); the module refills its operation table.
VekStatus VekSetIoMode(VekAdapterHandle handle, uint32_t registerMode, uint32_t flashMode);
// Lights (1) or switches off (0) the identification LED.
VekStatus VekToggleAdapterLed(VekAdapterHandle handle, uint8_t on);
// Sets up the firmware admin queue with that many entries (0 entries: 1).
VekStatus VekInitializeAdminQ(VekAdapterHandle handle, uint32_t entries);
// Shuts the admin queue down.
VekStatus VekShutdownAdminQ(VekAdapterHandle handle);
// Sends one admin command: the 32-byte descriptor (descriptorSize bytes) and
// an optional data buffer; 1 for no descriptor, size 0, or a buffer without a
// size or a size without a buffer.
VekStatus VekSendAdminQCmd(VekAdapterHandle handle, AdminQDescriptor* descriptor,
                           uint32_t descriptorSize, void* buffer, uint32_t bufferSize,
                           uint8_t flag);
// Reclaims the admin send queue's completed descriptors.
VekStatus VekClearSendAdminQ(VekAdapterHandle handle);
// Receives one admin event into the descriptor and buffer (checks as for
// VekSendAdminQCmd); pending, when given, gets the events still waiting.
VekStatus VekReceiveAdminQCmd(VekAdapterHandle handle, AdminQDescriptor* descriptor,
                              uint32_t descriptorSize, void* buffer, uint32_t bufferSize,
                              uint32_t* pending);
// Sets up the control queue of that kind with queueLength entries (0: result 1).
VekStatus VekInitializeControlQ(VekAdapterHandle handle, uint32_t queueKind, uint32_t queueLength);
// Shuts the control queue of that kind down.
VekStatus VekShutdownControlQ(VekAdapterHandle handle, uint32_t queueKind);
// VekSendAdminQCmd on the control queue of that kind.
VekStatus VekSendControlQCmd(VekAdapterHandle handle, uint32_t queueKind,
                             AdminQDescriptor* descriptor, uint32_t descriptorSize, void* buffer,
                             uint32_t bufferSize, uint8_t flag);
// VekClearSendAdminQ on the control queue of that kind.
VekStatus VekClearSendControlQ(VekAdapterHandle handle, uint32_t queueKind);
// VekReceiveAdminQCmd on the control queue of that kind.
VekStatus VekReceiveControlQCmd(VekAdapterHandle handle, uint32_t queueKind,
                                AdminQDescriptor* descriptor, uint32_t descriptorSize, void* buffer,
                                uint32_t bufferSize, uint32_t* pending);

/* ------------------------------------------------------------------------ */
/* Register windows, PHY and I2C                                            */
/* ------------------------------------------------------------------------ */

// The mapped register window's address (its physical address into
// physicalAddress when given); NULL (0) when not mapped.
uint64_t VekGetRegisterSetAddress(VekAdapterHandle handle, uint64_t* physicalAddress);
// The base of the adapter's I/O BAR; 0 when it has none.
uint16_t VekGetRegisterSetIoAddress(VekAdapterHandle handle);
// The size of the MSI-X table in bytes; 0 without one.
uint32_t VekGetMsixMemorySize(VekAdapterHandle handle);
// The PHY's MDIO address; default 0xFFFFFFFF.
uint32_t VekGetPhyAddress(VekAdapterHandle handle);
// The PHY's 32-bit identifier; 1 also for a bad handle.
VekStatus VekGetPhyId(VekAdapterHandle handle, uint32_t* phyId);
// The PHY firmware's 16-bit version word; 1 also for a bad handle.
VekStatus VekGetPhyFirmwareVersion(VekAdapterHandle handle, uint16_t* version);
// Reads one byte of the SFP module's EEPROM over I2C; value required.
VekStatus VekReadI2CEeprom8(VekAdapterHandle handle, uint8_t byteOffset, uint8_t* value);
// Writes one byte of the SFP module's EEPROM over I2C.
VekStatus VekWriteI2CEeprom8(VekAdapterHandle handle, uint8_t byteOffset, uint8_t value);
// Reads register reg of the I2C device at deviceAddress; value required.
VekStatus VekReadI2CByte(VekAdapterHandle handle, uint8_t deviceAddress, uint8_t reg,
                         uint8_t* value);
// Reads a 16-bit register of an I2C device with one combined transfer; value required.
VekStatus VekReadI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t* value,
                             uint8_t deviceAddress);
// VekReadI2CByte on the I2C bus of the given MDIO port; value required.
VekStatus VekReadI2CByteByMdioPort(VekAdapterHandle handle, uint8_t port, uint8_t deviceAddress,
                                   uint8_t reg, uint8_t* value);
// Writes register reg of the I2C device at deviceAddress.
VekStatus VekWriteI2CByte(VekAdapterHandle handle, uint8_t deviceAddress, uint8_t reg,
                          uint8_t value);
// Writes a 16-bit register of an I2C device with one combined transfer.
VekStatus VekWriteI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t value,
                              uint8_t deviceAddress);
// Reads an 8-bit analog (SerDes) register of the page; value required.
VekStatus VekReadAnalogReg8(VekAdapterHandle handle, uint32_t page, uint32_t reg, uint8_t* value);
// Writes an 8-bit analog (SerDes) register of the page.
VekStatus VekWriteAnalogReg8(VekAdapterHandle handle, uint32_t page, uint32_t reg, uint8_t value);

/* ------------------------------------------------------------------------ */
/* Transmit and receive resources                                           */
/* ------------------------------------------------------------------------ */

// Allocates the transmit rings and buffers in DMA memory (helper-driver mode);
// a count of 0 or 0xFFFFFFFF asks for the module's default. VekStartAdapter
// does it itself on an adapter opened with VEK_ADAPTER_INIT_TX_RX.
VekStatus VekAllocateTransmitResources(VekAdapterHandle handle, uint32_t descriptorCount,
                                       uint32_t second);
// Allocates the resources of count blast (continuous) transmissions;
// resources required (VEK_INVALID_ADAPTER_HANDLE without it).
VekStatus VekAllocateTxBlastResources(VekAdapterHandle handle, uint32_t count, void* resources);
// As VekAllocateTransmitResources, for the receive rings and buffers.
VekStatus VekAllocateReceiveResources(VekAdapterHandle handle, uint32_t descriptorCount,
                                      uint32_t second);
// Frees the transmit rings and the transmit-buffer pool.
VekStatus VekFreeTransmitResources(VekAdapterHandle handle);
// Frees the receive rings and buffers.
VekStatus VekFreeReceiveResources(VekAdapterHandle handle);
// Frees the receive ring and buffers of one queue.
VekStatus VekReleaseReceiveResourcesPerQueue(VekAdapterHandle handle, uint32_t queue);
// Moves the receive resources of fromQueue to toQueue and sets that queue up.
VekStatus VekMoveAndSetupRxResourcesToQueue(VekAdapterHandle handle, uint32_t fromQueue,
                                            uint32_t toQueue);
// Disables one receive queue.
VekStatus VekDisableRxQueue(VekAdapterHandle handle, uint32_t queue);
// Enables (1) or masks (0) the adapter's interrupts.
VekStatus VekSetInterrupts(VekAdapterHandle handle, uint8_t enable);
// The transmit mode; default 2.
uint32_t VekGetTxMode(VekAdapterHandle handle);
// Sets the transmit mode.
VekStatus VekSetTxMode(VekAdapterHandle handle, uint32_t mode);
// Sets the receive descriptor type (0-3: 16 bytes, higher: 32); 0 for a bad handle.
VekStatus VekSetRxDescriptorType(VekAdapterHandle handle, uint32_t type);
// Sets the transmit descriptor type (0-3: 16 bytes, higher: 32); 0 for a bad handle.
VekStatus VekSetTxDescriptorType(VekAdapterHandle handle, uint32_t type);
// The receive descriptor type in use.
uint32_t VekGetRxDescriptorType(VekAdapterHandle handle);
// The transmit descriptor type in use.
uint32_t VekGetTxDescriptorType(VekAdapterHandle handle);
// Chooses how free descriptors are counted on the transmit (1) or receive
// side (VekGetSupportedResourceMethods names the methods); 0 for a bad handle.
VekStatus VekSetResourceCalculationMethod(VekAdapterHandle handle, uint32_t method,
                                          uint8_t transmitSide);
// The resource-calculation methods of the side as bits.
uint32_t VekGetSupportedResourceMethods(VekAdapterHandle handle, uint8_t transmitSide);

/* ------------------------------------------------------------------------ */
/* Link                                                                     */
/* ------------------------------------------------------------------------ */

// Fills the link state (set Size to VEK_LINK_STATE_SIZE); state required.
// VekStartAdapter is not needed, and flags 0 suffice but for modules 5 and 7
// (vek_adapter.h). A link that is down is LinkEstablished 0; module 4
// answers VEK_ADAPTER_NO_LINK for it.
VekStatus VekGetLinkState(VekAdapterHandle handle, LinkState* state);
// The link settings the adapter keeps (as VekResetLink last applied them);
// settings required.
VekStatus VekGetLinkSettings(VekAdapterHandle handle, LinkSettings* settings);
// The flow-control pause time; pauseTime required.
VekStatus VekGetFlowControlPauseTime(VekAdapterHandle handle, uint32_t* pauseTime);
// Sets the flow-control pause time.
VekStatus VekSetFlowControlPauseTime(VekAdapterHandle handle, uint32_t pauseTime);
// The speeds the link can run at as VEK_LINK_SPEED_ bits; capabilities
// required (VEK_INVALID_ADAPTER_HANDLE without it).
VekStatus VekGetLinkCapabilities(VekAdapterHandle handle, uint32_t* capabilities);
// True when the link changed since the last call; without the operation 3
// (treat it as changed), 0 for a bad handle.
uint8_t VekHasLinkChanged(VekAdapterHandle handle);
// The forward-error-correction mode of a PHY lane and side into mode.
VekStatus VekGetFecModeFromPhy(VekAdapterHandle handle, uint8_t lane, uint8_t side, uint32_t* mode);
// Sets the forward-error-correction mode of a PHY lane and side.
VekStatus VekSetFecModeToPhy(VekAdapterHandle handle, uint8_t lane, uint8_t side, uint32_t mode);

/* ------------------------------------------------------------------------ */
/* EEPROM                                                                   */
/* ------------------------------------------------------------------------ */

// The EEPROM size in 16-bit words; sizeInWords required. Families that set
// their EEPROM up only with VEK_ADAPTER_INIT_NVM report 0 words (and refuse
// word access) without it, here and in every EEPROM function below.
VekStatus VekGetEepromSize(VekAdapterHandle handle, uint32_t* sizeInWords);
// The size word the EEPROM should hold for its size; sizeWord required.
VekStatus VekCalculateEepromSizeWord(VekAdapterHandle handle, uint16_t* sizeWord);
// Brings the size word of the image up to date (image NULL: the EEPROM's;
// wordCount the image's words); *changed, when given, tells whether it moved.
VekStatus VekUpdateEepromSizeWord(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                  uint8_t* changed);
// Checks the EEPROM's size word against its size.
VekStatus VekVerifyEepromSizeWord(VekAdapterHandle handle);
// True when the size word may not be written; without the operation 3 (read-only).
uint8_t VekIsEepromSizeWordReadOnly(VekAdapterHandle handle);
// Recomputes and writes the EEPROM checksum word.
VekStatus VekUpdateEepromChecksum(VekAdapterHandle handle);
// 0 when the EEPROM checksum word matches the contents, else the module's failure.
VekStatus VekValidateEepromChecksum(VekAdapterHandle handle);
// The checksum word the EEPROM should hold; checksum required.
VekStatus VekCalculateEepromChecksum(VekAdapterHandle handle, uint16_t* checksum);
// The manageability (ASF) version the EEPROM carries: 0 none, 1 ASF1, 2 ASF2.
uint32_t VekGetAsfEepromSupport(VekAdapterHandle handle, void* image, uint32_t size);
// Writes an EEPROM image of wordCount words, keeping the adapter's MAC
// addresses unless keepImageMacAddress is 1; currentImage (or NULL) holds
// what the EEPROM holds now; image required.
VekStatus VekWriteEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                              uint8_t keepImageMacAddress, uint16_t* currentImage);
// Writes an EEPROM image keeping the adapter's configuration words; image required.
VekStatus VekWriteEepromImageKeepConfig(VekAdapterHandle handle, uint16_t* image,
                                        uint32_t wordCount, uint8_t flag, void* first,
                                        uint32_t value, void* second, uint16_t word);
// VekWriteEepromImage for an EEPROM shared with the firmware, optionally
// leaving the firmware pointers alone; image required.
VekStatus VekWriteSharedEepromImage(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                    uint8_t keepImageMacAddress, uint8_t skipFirmwarePointers,
                                    uint16_t* currentImage);
// Copies the image into buffer (the smaller word count), all words or
// (copyAll 0) from word 3 on, after updating its size word; image required.
VekStatus VekWriteEepromImageToBuffer(VekAdapterHandle handle, uint16_t* image, uint32_t wordCount,
                                      uint8_t copyAll, uint16_t* buffer, uint32_t bufferWordCount);
// Detects the EEPROM's kind and size again.
VekStatus VekManuallyDetectEeprom(VekAdapterHandle handle);
// The part number as text; *size in: the buffer's bytes, out: the length
// (VEK_NOT_ENOUGH_SPACE when too small); text required.
VekStatus VekReadPartNumberString(VekAdapterHandle handle, char* text, uint32_t* size);

/* ------------------------------------------------------------------------ */
/* NIC flash                                                                */
/* ------------------------------------------------------------------------ */

// The mapped flash window (mappedAddress required by the modules) and its
// physical address when asked; VEK_FLASH_DOES_NOT_EXIST without flash.
// Families that set their flash up only with VEK_ADAPTER_INIT_FLASH answer
// VEK_FLASH_DOES_NOT_EXIST or 1 without it, here and in every flash function
// below.
VekStatus VekGetFlashAddress(VekAdapterHandle handle, uint64_t* mappedAddress,
                             uint64_t* physicalAddress);
// The flash programming mode (the module's code: 0 normal, 1 blank NVM, 2 no
// flash part); 1 for a bad handle, 3 without the operation.
uint32_t VekGetFlashProgrammingMode(VekAdapterHandle handle);
// Finds NVM module moduleId in a combined image of imageSize bytes: *module
// points into the image, *moduleSize its size in bytes; image required.
VekStatus VekGetModuleFromComboImage(VekAdapterHandle handle, uint32_t moduleId, uint8_t* image,
                                     uint32_t imageSize, uint8_t** module, uint32_t* moduleSize);
// Reads 32 bits at a byte offset of the flash; value required.
VekStatus VekReadFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
// Reads 16 bits at a byte offset of the flash; value required.
VekStatus VekReadFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t* value);
// Reads one byte of the flash; value required.
VekStatus VekReadFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t* value);
// Reads the whole flash into image; *size in: the buffer's bytes. A NULL
// image or a smaller buffer gets the flash size in *size and
// VEK_NOT_ENOUGH_SPACE: ask that way first.
VekStatus VekReadFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t* size,
                            VekProgressCallback progress);
// Allows writes to the flash part (a serial part's byte writes need it first).
VekStatus VekFlashWriteEnable(VekAdapterHandle handle);
// Forbids writes to the flash part again.
VekStatus VekFlashWriteDisable(VekAdapterHandle handle);
// Writes 32 bits at a byte offset of the (erased) flash.
VekStatus VekWriteFlash32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
// Writes 16 bits at a byte offset of the (erased) flash.
VekStatus VekWriteFlash16(VekAdapterHandle handle, uint32_t offset, uint16_t value);
// Writes one byte of the (erased) flash.
VekStatus VekWriteFlash8(VekAdapterHandle handle, uint32_t offset, uint8_t value);
// Erases the whole flash part.
VekStatus VekEraseFlashImage(VekAdapterHandle handle);
// Writes a whole flash image of size bytes from offset 0, erasing what it
// needs first; image required.
VekStatus VekWriteFlashImage(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                             VekProgressCallback progress);
// VekWriteFlashImage with write flags (the generic writer's bit 0: the part
// is erased already); image required.
VekStatus VekWriteFlashImageEx(VekAdapterHandle handle, uint8_t* image, uint32_t size,
                               uint32_t flags, VekProgressCallback progress);
// Writes size bytes at a byte offset of the flash, erasing what it needs
// first; buffer required.
VekStatus VekWriteFlashRegion(VekAdapterHandle handle, uint8_t* buffer, uint32_t size,
                              uint32_t offset, VekProgressCallback progress);
// VekWriteFlashRegion with write flags (as VekWriteFlashImageEx); buffer required.
VekStatus VekWriteFlashRegionEx(VekAdapterHandle handle, uint8_t* buffer, uint32_t size,
                                uint32_t offset, uint32_t flags, VekProgressCallback progress);
// How far the current flash write has got, in percent; percentage required.
VekStatus VekGetFlashWritePercentage(VekAdapterHandle handle, uint32_t* percentage);
// Selects which of the adapter's flash parts the flash functions reach; 0 for
// a bad handle.
VekStatus VekSelectFlashChip(VekAdapterHandle handle, uint32_t chip);
// Checks an update image of size bytes for this adapter (kind: the module's
// image kind) before it is written; image required.
VekStatus VekValidateImageForUpdate(VekAdapterHandle handle, uint32_t kind, uint8_t* image,
                                    uint32_t size);
// Runs the module's OEM steps after an NVM update.
VekStatus VekRunOemPostUpdate(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Statistics, OS network driver, media                                     */
/* ------------------------------------------------------------------------ */

// Copies the hardware counters (u64 each) into statistics, size bytes:
// VEK_NOT_ENOUGH_SPACE below the module's record (module 0 672 bytes, module
// 3 1,600); statistics required.
VekStatus VekGetAdapterStatistics(VekAdapterHandle handle, void* statistics, uint32_t size);
// Clears the hardware counters.
VekStatus VekClearAdapterStatistics(VekAdapterHandle handle);
// Accumulates the running transmit (first set) and receive (second set) counters.
VekStatus VekUpdateTxRxStatistics(VekAdapterHandle handle, uint8_t first, uint8_t second);
// The errored frames the hardware counted (module 0: CRC and alignment
// errors), accumulated since the open.
uint32_t VekGetHwStatFailures(VekAdapterHandle handle);
// True when the OS network driver is attached to the adapter.
uint8_t VekIsDeviceDriverLoaded(VekAdapterHandle handle);
// Stops the OS network driver of the adapter.
VekStatus VekUnloadDeviceDriver(VekAdapterHandle handle);
// Starts the OS network driver of the adapter again.
VekStatus VekReloadDeviceDriver(VekAdapterHandle handle);
// The adapter's port number; without the operation the PCI function number,
// 0 for a bad handle.
uint32_t VekGetLanPort(VekAdapterHandle handle);
// The media: 0 copper, 1 fibre, 3 SerDes or backplane, other codes the
// module's; default 0xFFFF.
uint32_t VekGetMediaType(VekAdapterHandle handle);
// The physical-layer types as bits (VekGetPhyLayerTypeString names them);
// 1 also for a bad handle.
VekStatus VekGetSupportedPhysicalLayerType(VekAdapterHandle handle, uint32_t* physicalLayers);
// The transceiver module: 0 copper, 1 optical, 2 none, 3 other; default 2.
uint32_t VekGetSfpType(VekAdapterHandle handle);

/* ------------------------------------------------------------------------ */
/* Queues and test traffic                                                  */
/* ------------------------------------------------------------------------ */

// Copies the receive queue's control record (the module's layout) to control;
// control required.
VekStatus VekGetRxControlStructure(VekAdapterHandle handle, void* control);
// Copies the transmit queue's control record (the module's layout); control required.
VekStatus VekGetTxControlStructure(VekAdapterHandle handle, void* control);
// The transmit buffer the queue fills next; default NULL.
void* VekGetCurrentTxHwBuffer(VekAdapterHandle handle, uint32_t queue);
// The receive buffer the queue fills next; default NULL.
void* VekGetCurrentRxHwBuffer(VekAdapterHandle handle, uint32_t queue);
// Gives the queue's current receive descriptor back to the hardware; 1 for a
// bad handle.
VekStatus VekGiveCurrentRxResourceBackToHw(VekAdapterHandle handle, uint32_t queue);
// Transmits from the queues in turn.
VekStatus VekEnableTxRoundRobinQueue(VekAdapterHandle handle);
// The transmit queue the forms without OnQueue use.
uint32_t VekGetCurrentTxQueue(VekAdapterHandle handle);
// The receive queue the forms without OnQueue use.
uint32_t VekGetCurrentRxQueue(VekAdapterHandle handle);
// The transmit queues the adapter has; 1 without the operation, 0 for a bad handle.
uint32_t VekGetTxQueueCount(VekAdapterHandle handle);
// The receive queues the adapter has; 1 without the operation, 0 for a bad handle.
uint32_t VekGetRxQueueCount(VekAdapterHandle handle);
// The filters of a kind: 0 EtherType, 1 5-tuple, 2 flow director.
uint32_t VekGetFilterCount(VekAdapterHandle handle, uint32_t filterKind);
// True when the transmit (transmit 1) or receive queue is enabled.
uint8_t VekIsQueueEnabled(VekAdapterHandle handle, uint32_t queue, uint8_t transmit);
// The current transmit queue's descriptor count (VEK_RESOURCE_UNAVAILABLE
// with 0 before its ring exists); amount required (VEK_INVALID_ADAPTER_HANDLE
// without it).
VekStatus VekGetTxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
// The same for the current receive queue.
VekStatus VekGetRxResourceAllocationAmount(VekAdapterHandle handle, uint32_t* amount);
// Blinks all the adapter's LEDs for seconds, toggling every intervalMs; 1 for
// a bad handle.
VekStatus VekBlinkAdapterLeds(VekAdapterHandle handle, uint32_t seconds, uint32_t intervalMs);
// Loads the packet (size bytes) that blast transmissions repeat; 1 for a bad handle.
VekStatus VekLoadBlastPacket(VekAdapterHandle handle, void* packet, uint32_t size);
// Starts or runs the blast transmission on the queue; 1 for a bad handle.
VekStatus VekBlastTransmitPackets(VekAdapterHandle handle, uint32_t queue, void* blast);
// Writes a 6-byte address into receive-address entry index; 1 for a bad
// handle or no address.
VekStatus VekSetRarEntry(VekAdapterHandle handle, uint8_t* address, uint32_t index);
// Reads receive-address entry index: the 6-byte address, and when given its
// pool and valid flag; 1 for a bad handle or no address.
VekStatus VekGetRarEntry(VekAdapterHandle handle, uint32_t index, uint8_t* address, uint64_t* pool,
                         uint8_t* valid);

/* ------------------------------------------------------------------------ */
/* PHY selection, configuration map, packet buffer                          */
/* ------------------------------------------------------------------------ */

// Selects which PHY device the PHY register functions reach.
VekStatus VekSetPhyDevice(VekAdapterHandle handle, uint32_t device);
// Sets the MDIO address the PHY register functions use.
VekStatus VekSetPhyAddress(VekAdapterHandle handle, uint32_t mdioAddress);
// Copies the 32-byte configuration map out (first: buffer, second: u32 size
// in/out; module 1).
VekStatus VekGetConfigurationByteMap(VekAdapterHandle handle, void* first, void* second);
// Copies a 32-byte configuration map in and applies it (as the getter).
VekStatus VekSetConfigurationByteMap(VekAdapterHandle handle, void* first, void* second);
// The packet buffer (FIFO) size in bytes.
uint32_t VekGetFifoSize(VekAdapterHandle handle);
// Reads 32 bits at a byte offset of the packet buffer; 1 for a bad handle or
// no value.
VekStatus VekReadFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
// Writes 32 bits at a byte offset of the packet buffer; 1 for a bad handle.
VekStatus VekWriteFifo32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
// VekReadFifo32 in one of the adapter's FIFOs; 1 for a bad handle or no value.
VekStatus VekReadSelectedFifo32(VekAdapterHandle handle, uint32_t fifo, uint32_t offset,
                                uint32_t* value);
// The start and size of a FIFO in the packet buffer; 1 for a bad handle or a
// missing output.
VekStatus VekGetFifoRange(VekAdapterHandle handle, uint32_t fifo, uint32_t* start, uint32_t* size);
// The switch endpoint's number (module 6: 0xFF when unknown); 1 for a bad
// handle or no output.
VekStatus VekGetPepNumber(VekAdapterHandle handle, uint32_t* pepNumber);
// Reads the endpoint number afresh from the device; 1 for a bad handle or no output.
VekStatus VekReadPepNumber(VekAdapterHandle handle, uint32_t* pepNumber);
// Sets the UDP port of VXLAN tunnels.
VekStatus _VekConfigureVxlanUdpPort(VekAdapterHandle handle, uint16_t udpPort);

/* ------------------------------------------------------------------------ */
/* Offloads, filtering and virtual functions                                */
/* ------------------------------------------------------------------------ */

// Fills the offload-capability word (VekGetOffloadCapabilities); 1 for a bad handle.
VekStatus VekInitializeOffloadCapabilities(VekAdapterHandle handle);
// True when the VLAN id passes the VLAN filter.
uint8_t VekIsVlanIdEnabled(VekAdapterHandle handle, uint32_t vlanId);
// Switches VLAN filtering on (1) or off; 1 for a bad handle.
VekStatus VekSetupVlanFiltering(VekAdapterHandle handle, uint8_t enable);
// Switches sorting received packets into Tornu pools (the adapter's receive
// pools, one per virtual function or queue group) by MAC address; 1 for a bad handle.
VekStatus VekSetHwMacAddressPacketClassification(VekAdapterHandle handle, uint8_t enable);
// The interrupt mask of the MSI-X vectors; without the operation
// VEK_NOT_IMPLEMENTED as the value, 0 for a bad handle.
uint32_t VekGetAdapterMsiXInterruptMask(VekAdapterHandle handle);
// The number of receive-address entries.
uint32_t VekGetNumberOfRarEntries(VekAdapterHandle handle);
// The most IPsec security associations the adapter holds (the length of
// IpSecParams' table).
uint32_t VekGetIpSecMaxSecurityAssociations(VekAdapterHandle handle);
// Enables (1) or disables count virtual functions; 1 for a bad handle.
VekStatus VekEnableVirtualDevices(VekAdapterHandle handle, uint32_t count, uint8_t enable);
// Lists the enabled virtual functions as tagged locations: without an array
// *count becomes their number (VEK_NOT_ENOUGH_SPACE); count required, 1 for a
// bad handle.
VekStatus VekScanForEnabledVirtualDevices(VekAdapterHandle handle, DeviceLocation* locations,
                                          uint32_t* count);
// Sends a mail record (u16, u16 word count, the words) to the virtual
// functions; 1 for a bad handle.
VekStatus VekSendVirtualMail(VekAdapterHandle handle, void* message);
// Receives a mail record into message; 1 for a bad handle.
VekStatus VekReceiveVirtualMail(VekAdapterHandle handle, void* message);
// The adapter's module number (VekGetDeviceFamily's); default 0xFFFFFFFF.
uint32_t VekGetAdapterFamily(VekAdapterHandle handle);
// Keeps (1) or drops received packets with errors; 0 for a bad handle and
// without the operation.
VekStatus VekSetStoreBadPacket(VekAdapterHandle handle, uint8_t enable);
// The enabled virtual functions into count; count required, 0 for a bad handle.
VekStatus VekGetVfDeviceCount(VekAdapterHandle handle, uint32_t* count);
// Switches the PHY's line loopback on (1) or off.
VekStatus VekSetLineLoopback(VekAdapterHandle handle, uint8_t enable);
// Programs EtherType filter number filter to steer etherType to the queue,
// or disables it (enable 0).
VekStatus VekEnableEth2FilterRx(VekAdapterHandle handle, uint8_t queue, uint8_t filter,
                                uint16_t etherType, uint8_t enable);
// Stores the 36-byte packet context the next transmit's offload fields use.
VekStatus VekUpdatePacketContextInfo(VekAdapterHandle handle, PacketContextInfo* context);
// The descriptor cache's size in bytes.
uint32_t VekGetDescriptorCacheSize(VekAdapterHandle handle);
// The start and size of the receive (side 0) or transmit descriptor cache;
// both outputs required.
VekStatus VekGetDescriptorCacheRange(VekAdapterHandle handle, uint32_t side, uint32_t* start,
                                     uint32_t* size);
// Reads 32 bits at a byte offset of the descriptor cache; 0 for a bad handle
// or no value.
VekStatus VekReadDescriptorCache32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
// Checks that both time stamps of a sent and received test packet were
// taken (VEK_REGISTER_TEST_FAILED otherwise); 0 for a bad handle.
VekStatus VekCheckValidTimeStamp(VekAdapterHandle handle);
// Sets the promiscuous mode (the module's mode code); 0 for a bad handle.
VekStatus VekSetPromiscuousMode(VekAdapterHandle handle, uint32_t mode);
// Sets the 6-byte MAC address of receive address index; 0 for a bad handle.
VekStatus VekSetMacAddress(VekAdapterHandle handle, uint32_t index, uint8_t* address);
// The virtual functions the adapter supports; without the operation
// VEK_NOT_IMPLEMENTED as the value, 0 for a bad handle.
uint32_t VekGetNoOfVfsSupported(VekAdapterHandle handle);
// True when a valid receive-address entry of the queue's pool holds the
// 6-byte address.
uint8_t VekCheckMacAdrForQueue(VekAdapterHandle handle, uint8_t* address, uint32_t queue);
// Switches receive FCoE filtering on (1) or off.
VekStatus VekEnableRxFcoeFiltering(VekAdapterHandle handle, uint8_t enable);
// The older generations' FCoE receive filtering, on (1) or off.
VekStatus _VekSetLegacyRxFcoeFiltering(VekAdapterHandle handle, uint8_t enable);
// Reads the 6-byte MAC address of a kind (the module's: LAN, SAN, alternate)
// and index from the EEPROM; address required.
VekStatus VekReadMacAddressFromEepromByIndex(VekAdapterHandle handle, uint32_t addressKind,
                                             uint8_t* address, uint32_t index);
// Writes the 6-byte MAC address of a kind and index into the EEPROM; address required.
VekStatus VekWriteMacAddressToEepromByIndex(VekAdapterHandle handle, uint32_t addressKind,
                                            uint8_t* address, uint32_t index);
// Writes a register reached through the adapter's index/data register pair;
// 1 for a bad handle.
VekStatus VekWriteIndexedMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value);
// Reads a register through the index/data register pair; 1 for a bad handle
// or no value.
VekStatus VekReadIndexedMacRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value);
// The sizes of VekGetEepromVersion's and VekGetOtpVersion's buffers.
#define VEK_EEPROM_VERSION_SIZE 64
#define VEK_OTP_VERSION_SIZE 64
// The EEPROM (NVM image) version as text into a buffer of
// VEK_EEPROM_VERSION_SIZE (64) bytes; 1 for a bad handle or no buffer.
VekStatus VekGetEepromVersion(VekAdapterHandle handle, char* version);
// The OTP version as text into a buffer of VEK_OTP_VERSION_SIZE (64) bytes.
VekStatus VekGetOtpVersion(VekAdapterHandle handle, char* version);
// True when the EEPROM word holds a pointer to another section.
uint8_t VekIsEepromWordPointer(VekAdapterHandle handle, uint32_t wordOffset);

/* ------------------------------------------------------------------------ */
/* Time sync (IEEE 1588): times in the unit's own counts; bad handle: 1     */
/* ------------------------------------------------------------------------ */

// The time-sync unit's 64-bit system time.
VekStatus VekTimesyncGetSystemTime(VekAdapterHandle handle, uint64_t* time);
// The time stamp of the last transmitted time-sync packet.
VekStatus VekTimesyncGetTxPacketTimestamp(VekAdapterHandle handle, uint64_t* time);
// The time stamp of the last received time-sync packet.
VekStatus VekTimesyncGetRxPacketTimestamp(VekAdapterHandle handle, uint64_t* time);
// Releases the transmit time-stamp register for the next packet.
VekStatus VekTimesyncClearTxPacketTimestamp(VekAdapterHandle handle);
// Releases the receive time-stamp register for the next packet.
VekStatus VekTimesyncClearRxPacketTimestamp(VekAdapterHandle handle);
// The sequence id of the last time-stamped received packet.
VekStatus VekTimesyncGetRxSequenceId(VekAdapterHandle handle, uint32_t* sequenceId);
// Corrects the clock rate for an error of error time units measured over
// interval time units.
VekStatus VekTimesyncAdjustForClockRateError(VekAdapterHandle handle, uint64_t interval,
                                             int64_t error);
// Moves the target-time clock on by one period.
VekStatus VekTimesyncIncrementTargetTimeClock(VekAdapterHandle handle);
// Starts the system timer with the increment period given as count and
// power-of-1000 exponent (the TimesyncValue form).
VekStatus VekTimesyncSetupSystemTimer(VekAdapterHandle handle, uint64_t periodCount,
                                      int32_t periodExponent);
// Adds adjustment (signed) to the system time.
VekStatus VekTimesyncWriteTimeAdjustment(VekAdapterHandle handle, int64_t adjustment);

/* ------------------------------------------------------------------------ */
/* Wake-up, test headers, power, thermal                                    */
/* ------------------------------------------------------------------------ */

// Sets the wake-up filter bits (the module's: magic packet, link change, ...).
VekStatus VekSetWakeUpFilters(VekAdapterHandle handle, uint32_t filters);
// Clears the wake-up status.
VekStatus VekClearWakeUpStatus(VekAdapterHandle handle);
// The wake-up status bits into status.
VekStatus VekGetWakeUpStatus(VekAdapterHandle handle, uint32_t* status);
// The CTS or SIA test header of the selector: up to five words, each output
// that is given (module 3).
VekStatus VekGetCtsSiaHeaderInfo(VekAdapterHandle handle, uint32_t selector, uint32_t* first,
                                 uint32_t* second, uint32_t* a, uint32_t* b, uint32_t* c);
// Switches double VLAN (outer tag) handling on (1) or off.
VekStatus VekEnableDoubleVlanTag(VekAdapterHandle handle, uint8_t enable);
// Sets the two words of the SIA test header.
VekStatus VekUpdateSiaHeaderInfo(VekAdapterHandle handle, uint32_t first, uint32_t second);
// True when MAC registers can be reached through PCI configuration space.
uint8_t VekIsPciCsrSupported(VekAdapterHandle handle);
// Sets one Energy Efficient Ethernet parameter.
VekStatus VekSetEeeParameter(VekAdapterHandle handle, uint32_t parameter, uint32_t value);
// Reads one Energy Efficient Ethernet parameter into value.
VekStatus VekGetEeeParameter(VekAdapterHandle handle, uint32_t parameter, uint32_t* value);
// Whether the link is in low-power idle now, into active.
VekStatus VekGetEeeStatus(VekAdapterHandle handle, uint8_t* active);
// Puts the Energy Efficient Ethernet parameters back to their defaults.
VekStatus VekSetEeeParametersDefaults(VekAdapterHandle handle);
// Allows (1) or forbids Energy Efficient Ethernet.
VekStatus VekSetEeeSupport(VekAdapterHandle handle, uint8_t enable);
// Allows (1) or forbids the K1 power-saving state of the MAC-PHY link (chipset parts).
VekStatus VekConfigureK1(VekAdapterHandle handle, uint8_t enable);
// Allows (1) or forbids jumbo frames.
VekStatus VekConfigureJumboFrames(VekAdapterHandle handle, uint8_t enable);
// Whether the thermal sensor reports overheating, into overheated (required).
VekStatus VekCheckOverheating(VekAdapterHandle handle, uint8_t* overheated);
// Loads the PHY's firmware image again.
VekStatus VekReloadPhyImage(VekAdapterHandle handle);
// The overheating mitigation in effect into mitigation.
VekStatus VekGetOverheatingMitigation(VekAdapterHandle handle, uint32_t* mitigation);
// True while the firmware blocks PHY resets.
uint8_t VekCheckIfPhyResetIsBlocked(VekAdapterHandle handle);
// The alternate RAM's size in bytes; 1 for a bad handle or no output.
VekStatus VekGetAltRamSize(VekAdapterHandle handle, uint32_t* size);

/* ------------------------------------------------------------------------ */
/* PHY firmware, alternate NVM, FEC                                         */
/* ------------------------------------------------------------------------ */

// Uploads PHY firmware module number module (size bytes) into the PHY; 1 for
// a bad handle, no buffer or size 0.
VekStatus VekUploadPhyFirmwareModule(VekAdapterHandle handle, uint32_t module, uint8_t* buffer,
                                     uint32_t size, void* context);
// Downloads PHY firmware module number module into buffer; 1 for a bad
// handle, no buffer or no context.
VekStatus VekDownloadPhyFirmwareModule(VekAdapterHandle handle, uint32_t module, uint8_t* buffer,
                                       void* context);
// True when the NVM keeps alternate (ANVM) structures: immediate fields and
// feature configuration.
uint8_t VekIsAnvmSupported(VekAdapterHandle handle);
// Reads up to elementCount immediate fields of element elementId into buffer;
// *returned gets how many; buffer and returned required.
VekStatus VekReadNvmImmediateFields(VekAdapterHandle handle, uint32_t elementId, void* buffer,
                                    uint16_t elementCount, uint16_t* returned);
// Writes elementCount immediate fields (length bytes); fields required
// (VEK_INVALID_ADAPTER_HANDLE without them).
VekStatus VekWriteNvmImmediateFields(VekAdapterHandle handle, void* fields, uint16_t elementCount,
                                     uint16_t length);
// Writes elementCount feature-configuration elements (length bytes);
// configuration required (VEK_INVALID_ADAPTER_HANDLE without it).
VekStatus VekWriteNvmFeatureConfig(VekAdapterHandle handle, void* configuration,
                                   uint16_t elementCount, uint16_t length);
// Reads up to elementCount feature-configuration elements from elementId;
// *returned gets how many; configuration and returned required.
VekStatus VekReadNvmFeatureConfig(VekAdapterHandle handle, uint32_t elementId, void* configuration,
                                  uint16_t elementCount, uint16_t* returned);
// The forward-error-correction modes the link can use, as bits; capabilities
// required (VEK_INVALID_ADAPTER_HANDLE without it).
VekStatus VekGetFecCapabilities(VekAdapterHandle handle, uint32_t* capabilities);
// The forward-error-correction mode in use; mode required
// (VEK_INVALID_ADAPTER_HANDLE without it).
VekStatus VekGetFecMode(VekAdapterHandle handle, uint32_t* mode);
// Sets the forward-error-correction mode.
VekStatus VekSetFecMode(VekAdapterHandle handle, uint32_t mode);

#endif  // VEK_ADAPTER_OPERATIONS_H
