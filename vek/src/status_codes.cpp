// The registry of status codes and their texts.
#include "vek/src/status_codes.h"

// clang-format off
StatusCodeEntry Global_CodeStruct[VEK_STATUS_REGISTRY_ROWS] = {
    {1, VEK_NOT_ENOUGH_SPACE, "Not enough space"},
    {1, VEK_NOT_IMPLEMENTED, "Not Implemented"},
    {1, VEK_TIMEOUT_ERROR, "Timeout Error"},
    {1, VEK_FEATURE_NOT_ENABLED_IN_HW, "Feature not enabled in HW"},
    {1, VEK_CONFIGURATION_FAILED, "Configuration failed"},
    {1, VEK_FEATURE_NOT_SUPPORTED_IN_MODE, "Feature is not supported in current mode"},
    {1, VEK_STATUS_NOT_SET, "Status not set"},
    {1, VEK_RESOURCE_BUSY, "Resource is busy"},
    {1, VEK_AQ_INIT_FAILED, "Admin Queue initialization failed"},
    {1, VEK_AQ_ALREADY_INITIALIZED, "Admin Queue is already initialized"},
    {1, VEK_AQ_COMMAND_FAILED, "Admin Queue command failed"},
    {1, VEK_AQ_SEND_COMMAND_FAILED, "Send Admin Queue command failed"},
    {1, VEK_AQ_COMMAND_TIMEOUT, "Admin Queue command timeout"},
    {1, VEK_AQ_API_VERSION_NOT_SUPPORTED, "Admin Queue API version is not supported by this software"},
    {1, VEK_AQ_CRITICAL_ERROR, "Admin Queue critical error"},
    {1, VEK_CQ_NOT_INITIALIZED, "Control Queue not initialized"},
    {1, VEK_TOOLS_AQ_INIT_FAILED, "Tools Admin Queue initialization failed. Queue may be in use"},
    {1, VEK_INITIALIZATION_FAILED, "Initialization Failed"},
    {1, VEK_IO_FAILURE, "IO Failure"},
    {1, VEK_MEMORY_MAP_ADDRESS_IN_USE, "Memory Map Address In Use"},
    {1, VEK_MEMORY_MAPPING_FAILED, "Memory Mapping Failed"},
    {1, VEK_MEMORY_MAP_ADDRESS_NOT_MAPPED, "Memory Map Address Not Mapped"},
    {1, VEK_INVALID_IRQ_VECTOR, "Invalid IRQ Vector"},
    {1, VEK_IRQ_VECTOR_INIT_FAILED, "IRQ Vector Init Failed"},
    {1, VEK_SPINLOCK_FAILURE, "Spinlock Failure"},
    {1, VEK_ACCESS_DENIED, "Access Denied"},
    {1, VEK_NO_DEBUG_PRINT_SUPPORT, "No Debug Print Support"},
    {1, VEK_DEBUG_PRINT_FAILED, "Debug Print Failed"},
    {1, VEK_TIMER_CALLBACK_FAILED, "Timer Callback Failed"},
    {1, VEK_NO_PCI_MEMORY_RESOURCES, "No PCI memory resources assigned by BIOS or OS!"},
    {1, VEK_INCORRECT_OS, "Incorrect OS"},
    {1, VEK_DEBUG_STACK_FULL, "Debug Stack Space Is Full"},
    {1, VEK_THREAD_CREATE_FAILED, "Failed to Create Thread"},
    {1, VEK_INIT_FAILED_UNLOAD_DRIVER, "Initialization Failed. Please unload device driver"},
    {1, VEK_INIT_DLM_FAILED, "Initialization in DLM Failed. Not capable device driver"},
    {1, VEK_BASE_DRIVER_CANNOT_UNLOAD, "Base driver cannot be unloaded."},
    {1, VEK_DRIVER_ALREADY_IN_USE, "Driver is already in use."},
    {1, VEK_BASE_DRIVER_CANNOT_LOAD, "Base driver cannot be loaded."},
    {1, VEK_TULL_DRIVER_CANNOT_LOAD, "TULL driver cannot be loaded."},
    {1, VEK_TULL_DRIVER_CANNOT_UNLOAD, "TULL driver cannot be unloaded."},
    {1, VEK_TULL_DRIVER_NOT_LOADED, "TULL driver is not loaded."},
    {1, VEK_TULL_DRIVER_NOT_INSTALLED, "TULL driver is not installed."},
    {1, VEK_TULL_DRIVER_WRONG_VERSION, "TULL driver version is not correct."},
    {1, VEK_TULL_DRIVER_NOT_CONNECTED, "TULL driver is not connected."},
    {1, VEK_INTERFACE_NAME_NOT_FOUND, "Interface name not found"},
    {1, VEK_BASE_DRIVER_NOT_CONNECTED, "Base driver is not connected"},
    {1, VEK_NO_SUCH_FILE, "No such file"},
    {1, VEK_CANNOT_ENABLE_TRANSMIT, "Cannot enable transmit"},
    {1, VEK_INVALID_PCI_SLOT, "Invalid PCI Slot"},
    {1, VEK_PCI_CONFIG_NOT_AVAILABLE, "PCI Config is not available"},
    {1, VEK_NOT_A_VALID_PCI_SLOT, "Not a valid PCI slot"},
    {1, VEK_INVALID_BUS, "Invalid bus"},
    {1, VEK_PCI_CAPABILITY_NOT_FOUND, "PCI Capability not found"},
    {1, VEK_IO_DRIVER_CALL_FAILED, "IO Driver Call failed"},
    {1, VEK_NO_USABLE_DMA_CONFIGURATION, "No usable DMA configuration"},
    {1, VEK_PCI_DEVICE_IN_D3, "PCI Device in D3 state"},
    {1, VEK_RYVEL_ACCESS_FAILED, "RYVEL access failed"},
    {1, VEK_CANNOT_READ_DEVICE_LIST, "Cannot read device list"},
    {1, VEK_INVALID_ADAPTER_HANDLE, "Adapter handle is invalid"},
    {1, VEK_ADAPTER_INIT_FAILED, "Adapter initialization failed"},
    {1, VEK_ADAPTER_START_REQUIRED, "Adapter start required for this operation"},
    {1, VEK_ADAPTER_STOP_FAILED, "Adapter stop failed"},
    {1, VEK_ADAPTER_RESET_FAILED, "Adapter reset failed"},
    {1, VEK_INVALID_MAC_REGISTER, "Invalid MAC register"},
    {1, VEK_INVALID_PHY_REGISTER, "Invalid PHY register"},
    {1, VEK_ADAPTER_NO_LINK, "Adapter has no link"},
    {1, VEK_ADAPTER_NO_EEPROM, "Adapter has no EEPROM"},
    {1, VEK_EEPROM_BAD_INDEX, "EEPROM index is bad or out of range"},
    {1, VEK_EEPROM_BAD_IMAGE, "EEPROM image is bad"},
    {1, VEK_EEPROM_WRITE_FAILURE, "EEPROM write failure"},
    {1, VEK_FLASH_DOES_NOT_EXIST, "Flash does not exist"},
    {1, VEK_FLASH_ID_UNKNOWN, "Flash ID is unknown"},
    {1, VEK_FLASH_BAD_INDEX, "Flash index is bad or out of range"},
    {1, VEK_FLASH_BAD_IMAGE, "Flash image is bad"},
    {1, VEK_ADAPTER_HANDLE_IN_USE, "Adapter handle is in use"},
    {1, VEK_RESOURCE_ALLOCATION_FAILED, "Resource allocation failed"},
    {1, VEK_RESOURCE_UNAVAILABLE, "Resource is unavailable"},
    {1, VEK_DRIVER_CONNECTION_FAILED, "Connection to driver failed"},
    {1, VEK_INVALID_DRIVER_HANDLE, "Invalid Driver Handle"},
    {1, VEK_IOCTL_FAILED, "IOCTL to driver failed"},
    {1, VEK_IOCTL_INVALID_FUNCTION, "IOCTL to invalid function ID"},
    {1, VEK_HARDWARE_FAILURE, "Hardware Failure"},
    {1, VEK_ADAPTER_ALREADY_IN_USE, "Adapter is already in use"},
    {1, VEK_EEPROM_SIZE_INCORRECT, "EEPROM size is incorrect"},
    {1, VEK_HOST_INTERFACE_COMMAND_FAILURE, "Host interface command failure"},
    {1, VEK_EEPROM_SIZE_WRITE_FAILED, "Writing of EEPROM size failed"},
    {1, VEK_MODULE_NO_VALIDITY_SIGNATURE, "Module does not contain validity signature"},
    {1, VEK_DEVICE_NOT_SUPPORTED_BY_MODULE, "This module does not support this device"},
    {1, VEK_OS_DRIVER_MUST_BE_UNLOADED, "OS Device driver must be unloaded for this operation"},
    {1, VEK_OS_DRIVER_RELOAD_FAILED, "The OS device driver could not be reloaded"},
    {1, VEK_PACKET_TOO_LARGE, "The packet size is too large for this adapter"},
    {1, VEK_NO_RECEIVE_PENDING, "No receive is pending"},
    {1, VEK_TRANSMIT_TIMEOUT, "Transmit packet timed out"},
    {1, VEK_FLASH_ERASE_FAILED, "Flash could not be erased"},
    {1, VEK_ADAPTER_FEATURE_NOT_SUPPORTED, "The adapter does not support this feature"},
    {1, VEK_HEAD_WRITEBACK_FAILED, "Head Writeback failed"},
    {1, VEK_ADAPTER_IN_USE_FOR_ISCSI, "Adapter is in use for iSCSI and cannot be initialized"},
    {1, VEK_EEPROM_READ_FAILED, "Failed to read EEPROM or EEPROM image."},
    {1, VEK_MNG_CRC_CALC_FAILED, "Failed to calculate Manageability CRC/Checksum."},
    {1, VEK_ASF1_CRC_INVALID, "ASF1 CRC validation failed."},
    {1, VEK_ASF2_CHECKSUM_INVALID, "ASF2 Checksum validation failed."},
    {1, VEK_MNG_CHECKSUM_CALC_FAILED, "Failed to calculate Manageability CRC/Checksum."},
    {1, VEK_RESOURCE_ALLOCATION_PARTIAL, "Resource allocation succeeded but allocated less than requested."},
    {1, VEK_REGISTER_TEST_FAILED, "The register test for some value failed."},
    {1, VEK_NO_TIMESTAMP_FOUND, "No timestamp found"},
    {1, VEK_FLASH_NOT_MAPPED, "Flash is not mapped in the memory BAR"},
    {1, VEK_HMC_NOT_INITIALIZED, "HMC is not initialized"},
    {1, VEK_HMC_PAGE_NOT_ALLOCATED, "Requested HMC page is not allocated"},
    {1, VEK_HMC_PAGE_NOT_VALID, "Requested HMC page is not marked valid"},
    {1, VEK_FLASH_REGION_PROTECTED, "Flash region protected"},
    {1, VEK_FLASH_REGION_EMPTY, "Flash region empty"},
    {1, VEK_EEPROM_MERGE_FAILED, "Cannot merge EEPROM images"},
    {1, VEK_SHADOW_RAM_POINTERS_CORRUPTED, "Pointers in Shadow RAM are corrupted"},
    {1, VEK_FLASH_IMAGE_AUTH_FAILED, "FLASHimage authentication failed"},
    {1, VEK_CURRENT_FW_AUTH_FAILED, "Current firmware authentication failed - try performing full power cycle"},
    {1, VEK_FW_AUTH_TIMEOUT, "Firmware authentication timeout"},
    {1, VEK_MPHY_READ_FAILED, "mPHY reading failed"},
    {1, VEK_MPHY_WRITE_FAILED, "mPHY writing failed"},
    {1, VEK_RO_WORD_WRITE_FAILED, "Attempt to write RO word failed"},
    {1, VEK_FLASH_TOO_SMALL, "Flash device is too small for this image"},
    {1, VEK_ALTRAM_READ_FAILED, "AltRAM read failed"},
    {1, VEK_ALTRAM_WRITE_FAILED, "AltRAM write failed"},
    {1, VEK_FW_CRC_CALC_FAILED, "Failed to calculate Firmware CRC/Checksum."},
    {1, VEK_FW_CHECKSUM_INVALID, "Firmware Checksum validation failed."},
    {1, VEK_UPDATE_IN_PROGRESS, "Different instance of image update in progress, retry again later or try performing full power cycle"},
    {1, VEK_FLASH_BUSY, "Flash is busy."},
    {1, VEK_FLASH_READ_ACTIVE, "Flash reading process is active."},
    {1, VEK_FLASH_WRITE_ACTIVE, "Flash writing process is active."},
    {1, VEK_UNKNOWN_BASE_DRIVER_NAME, "Unknown base driver name"},
    {1, VEK_BASE_DRIVER_VERSION_NOT_FOUND, "Base driver version not found"},
    {1, VEK_BASE_DRIVER_NOT_FOUND, "Base driver not found"},
    {1, VEK_FLASH_WRITE_FAILED, "Flash write failed"},
    {1, VEK_FLASH_READ_FAILED, "Flash read failed"},
    {1, VEK_FLASH_CHIP_NOT_SUPPORTED, "Flash chip is not supported with this function"},
    {1, VEK_CANNOT_ACCESS_REGISTERS, "Cannot access to registers"},
    {1, VEK_CANNOT_READ_BAR, "Cannot read BAR address"},
    {1, VEK_EEPROM_PRESERVATION_FAILED, "EEPROM preservation failed."},
    {1, VEK_POWER_CYCLE_NEEDED, "Power cycle needed after update."},
    {1, VEK_REBOOT_NEEDED, "Reboot needed after update."},
    {1, VEK_NVM_UPDATE_FAILED, "NVM Image/Module update failed."},
    {1, VEK_RSDP_TABLE_NOT_FOUND, "RSDP BIOS Table was not found"},
    {1, VEK_ACPI_TABLE_NOT_FOUND, "ACPI BIOS Table was not found"},
    {1, VEK_PCIE_TABLE_NOT_FOUND, "PCIE BIOS Table was not found"},
    {1, VEK_QUEUE_DISABLE_FAILED, "Failed to disable the queue"},
    {1, VEK_QUEUE_ENABLE_FAILED, "Failed to enable the queue"},
    {1, VEK_PROTECTION_DOMAIN_MISMATCH, "Protection Domain Mismatch"},
    {1, VEK_OTP_CANNOT_UPDATE, "OTP can't be updated"},
    {1, VEK_OTP_ACCESS_FAILED, "OTP access failed."},
    {1, VEK_SFP_EEPROM_ACCESS_FAILED, "SFP EEPROM access failed."},
    {1, VEK_ICSP_NOT_ENABLED, "ICSP Protocol is not enabled."},
    {1, VEK_UNKNOWN_MICROCONTROLLER_ID, "Unknown Microcontroller Device ID."},
    {1, VEK_PHY_MODE_NOT_SUPPORTED, "Current PHY mode is not supported."},
    {1, VEK_HOST_INTERFACE_SEND_FAILED, "Host interface send command failed"},
};
// clang-format on

VekStatus VekMakeCode(uint32_t severity, uint32_t facility, uint32_t code, const char* text) {
  VekStatus status = 0;
  if (severity != 0 || code != 0) {
    status = (severity & 0x3u) << 30 | 0x86u << 20 | (facility & 0xFu) << 16 | (code & 0xFFFFu);
  }

  // A code is registered once: any row holding it, even a free one, stops
  // the registration. Free rows hold 0, so success is never registered.
  int freeRow = -1;
  for (int row = 0; row < VEK_STATUS_REGISTRY_ROWS; ++row) {
    if (Global_CodeStruct[row].Code == status) return status;
    if (freeRow < 0 && Global_CodeStruct[row].Used == 0) freeRow = row;
  }
  if (freeRow >= 0) {
    Global_CodeStruct[freeRow].Used = 1;
    Global_CodeStruct[freeRow].Code = status;
    Global_CodeStruct[freeRow].Text = text;
  }
  return status;
}

const char* VekGetStatusCodeDescription(VekStatus status) {
  if (status == VEK_SUCCESS) return "Success";
  if (status == VEK_INVALID_PARAMETER) return "A parameter was invalid";
  // Rows are only ever added behind the used ones, so the walk may stop at
  // the first free row.
  for (int row = 0; row < VEK_STATUS_REGISTRY_ROWS && Global_CodeStruct[row].Used == 1; ++row) {
    if (Global_CodeStruct[row].Code == status) return Global_CodeStruct[row].Text;
  }
  return nullptr;
}

const char* _VekStatusText(VekStatus status) {
  const char* text = VekGetStatusCodeDescription(status);
  return text != nullptr ? text : "Unknown status";
}
