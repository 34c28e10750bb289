// The Vek hardware-access library: its one public interface.
//
// Every function reports its outcome as a VekStatus. 0 is success and 1 an
// invalid parameter; every other code has the severity in bits 31-30 (3 for
// an error, 0 for an informational status), 0x86 in bits 27-20, the facility
// 0xA in bits 19-16 and the code in bits 15-0, so errors read 0xC86Axxxx and
// informational statuses 0x086Axxxx. VekGetStatusCodeDescription gives the
// text of a code.
//
// The platform layer must be started with VekInitializeOsEx before any other
// call and stopped with VekExitOs.
//
// A device that is gone is gone for every call. An adapter whose device has
// left the bus (surprise removal, a function that fell off) answers register
// reads with all ones, or, removed under a machine emulator, with zeros. The
// library confirms a MAC-register read of all ones, a failed configuration
// read of the function, a MAC address no live device reports (all zeros,
// all ones, multicast), an EEPROM word of 0, every answer of the identity
// reads (the MAC address, the part number, the EEPROM size: a removed device
// that reads 0 can pass for any of them, cut midway) and a call that fails
// (on a removed device that reads zeros a poll or a handshake just fails;
// not a call refused for its arguments or failed on a configuration access)
// with one read of the function's configuration space (a virtual function's
// class dword, its vendor id reading all ones by definition); a function
// that does not answer there is gone, and so is a virtual function whose
// physical function is. Gone is sticky for the
// adapter's handle: every call on it during which or after which the device
// was found gone returns VEK_CANNOT_ACCESS_REGISTERS (0xC86A2054), whatever
// the adapter's operation answered (a call that returns a value instead of a
// status gives its bad-handle default), and an open during which the device
// went fails so. Calls that only answer from what the library keeps (the
// handle's location, identity and MAC type, the caller's context, the test
// parameter sets) still answer. Release, stop and reset of a gone adapter do
// their software teardown without waiting for the device; the release
// answers 0, the handle being given back, and so does the give-back of flash
// ownership. A register read that is not all ones costs nothing more.
//
// Every NVM write is read back. An EEPROM, shadow-RAM, OTP or flash write
// answers success only when what it wrote reads back as written: a word that
// does not fails with VEK_EEPROM_WRITE_FAILURE, flash with
// VEK_FLASH_WRITE_FAILED, and an image or region write checks the whole
// range it wrote. The single flash cycles (VekWriteFlash8/16/32, the
// external PHY flash's byte and word writes) are the command cycles of the
// writers above them and are not read back on their own.
#ifndef VEK_H
#define VEK_H

#include <pthread.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VEK_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#define VEK_SCANF_FORMAT(fmt, args) __attribute__((format(scanf, fmt, args)))
#else
#define VEK_PRINTF_FORMAT(fmt, args)
#define VEK_SCANF_FORMAT(fmt, args)
#endif

/* ------------------------------------------------------------------------ */
/* Version of this interface                                                */
/* ------------------------------------------------------------------------ */

// The library's version (the installed package's and vek.pc's as well). The
// major number changes when a program built against an older header may no
// longer build or run unchanged.
#define VEK_VERSION_MAJOR 1
#define VEK_VERSION_MINOR 0
#define VEK_VERSION_PATCH 0
// One number for comparisons: major * 10000 + minor * 100 + patch.
#define VEK_VERSION_NUMBER (VEK_VERSION_MAJOR * 10000 + VEK_VERSION_MINOR * 100 + VEK_VERSION_PATCH)
// True (in #if as well) when this header is of version major.minor.patch or
// later: #if VEK_VERSION_CHECK(1, 0, 0).
#define VEK_VERSION_CHECK(major, minor, patch) \
  (VEK_VERSION_NUMBER >= ((major)*10000 + (minor)*100 + (patch)))

/* ------------------------------------------------------------------------ */
/* Status codes                                                             */
/* ------------------------------------------------------------------------ */

// Built with VEK_CHECK_STATUS defined, on a compiler that takes the attribute
// on a type (clang 17 and later), every call whose VekStatus is dropped
// without a cast to void is reported (-Wunused-result), also through
// function pointers. The library's own code is checked so.
#ifndef VEK_MUST_CHECK_TYPE
#if defined(VEK_CHECK_STATUS) && defined(__clang__) && __clang_major__ >= 17
#define VEK_MUST_CHECK_TYPE __attribute__((warn_unused_result))
#else
#define VEK_MUST_CHECK_TYPE
#endif
#endif

typedef uint32_t VekStatus VEK_MUST_CHECK_TYPE;

#define VEK_SUCCESS 0u
#define VEK_INVALID_PARAMETER 1u

// Severities and the library's facility, for VekMakeCode.
#define VEK_SEVERITY_INFORMATIONAL 0u
#define VEK_SEVERITY_ERROR 3u
#define VEK_FACILITY 0xAu

// Group 0: generic; 0x0Axx admin and control queues.
#define VEK_NOT_ENOUGH_SPACE 0xC86A0002u
#define VEK_NOT_IMPLEMENTED 0xC86A0003u
#define VEK_TIMEOUT_ERROR 0xC86A0004u
#define VEK_FEATURE_NOT_ENABLED_IN_HW 0xC86A0005u
#define VEK_CONFIGURATION_FAILED 0xC86A0006u
#define VEK_FEATURE_NOT_SUPPORTED_IN_MODE 0xC86A0007u
#define VEK_STATUS_NOT_SET 0xC86A0008u
#define VEK_RESOURCE_BUSY 0xC86A0009u
#define VEK_AQ_INIT_FAILED 0xC86A0A00u
#define VEK_AQ_ALREADY_INITIALIZED 0xC86A0A01u
#define VEK_AQ_COMMAND_FAILED 0xC86A0A02u
#define VEK_AQ_SEND_COMMAND_FAILED 0xC86A0A03u
#define VEK_AQ_COMMAND_TIMEOUT 0xC86A0A04u
#define VEK_AQ_API_VERSION_NOT_SUPPORTED 0xC86A0A05u
#define VEK_AQ_CRITICAL_ERROR 0xC86A0A06u
#define VEK_CQ_NOT_INITIALIZED 0xC86A0AB0u
#define VEK_TOOLS_AQ_INIT_FAILED 0xC86A0AD0u

// Group 8: operating system and helper driver. The Tull driver is the
// library's helper kernel driver (module "trelvik", node "/dev/vek"), through
// which helper-driver mode reaches ports, registers, memory and PCI.
#define VEK_INITIALIZATION_FAILED 0xC86A8001u
#define VEK_IO_FAILURE 0xC86A8002u
#define VEK_MEMORY_MAP_ADDRESS_IN_USE 0xC86A8003u
#define VEK_MEMORY_MAPPING_FAILED 0xC86A8004u
#define VEK_MEMORY_MAP_ADDRESS_NOT_MAPPED 0xC86A8005u
#define VEK_INVALID_IRQ_VECTOR 0xC86A8006u
#define VEK_IRQ_VECTOR_INIT_FAILED 0xC86A8007u
#define VEK_SPINLOCK_FAILURE 0xC86A8008u
#define VEK_ACCESS_DENIED 0xC86A8009u
#define VEK_NO_DEBUG_PRINT_SUPPORT 0xC86A800Au
#define VEK_DEBUG_PRINT_FAILED 0xC86A800Bu
#define VEK_TIMER_CALLBACK_FAILED 0xC86A800Cu
#define VEK_NO_PCI_MEMORY_RESOURCES 0xC86A800Eu
#define VEK_INCORRECT_OS 0xC86A800Fu
#define VEK_DEBUG_STACK_FULL 0xC86A8010u
#define VEK_THREAD_CREATE_FAILED 0xC86A8011u
#define VEK_INIT_FAILED_UNLOAD_DRIVER 0xC86A8012u
#define VEK_INIT_DLM_FAILED 0xC86A8013u
#define VEK_BASE_DRIVER_CANNOT_UNLOAD 0xC86A8014u
#define VEK_DRIVER_ALREADY_IN_USE 0xC86A8015u
#define VEK_BASE_DRIVER_CANNOT_LOAD 0xC86A8016u
#define VEK_TULL_DRIVER_CANNOT_LOAD 0xC86A8017u
#define VEK_TULL_DRIVER_CANNOT_UNLOAD 0xC86A8018u
#define VEK_TULL_DRIVER_NOT_LOADED 0xC86A8019u
#define VEK_TULL_DRIVER_NOT_INSTALLED 0xC86A8020u
#define VEK_TULL_DRIVER_WRONG_VERSION 0xC86A8021u
#define VEK_TULL_DRIVER_NOT_CONNECTED 0xC86A8022u
#define VEK_INTERFACE_NAME_NOT_FOUND 0xC86A8023u
#define VEK_BASE_DRIVER_NOT_CONNECTED 0xC86A8024u
#define VEK_NO_SUCH_FILE 0xC86A8025u
#define VEK_CANNOT_ENABLE_TRANSMIT 0xC86A8026u

// Group 4: PCI. Ryvel is the controller's side-band fabric: registers behind
// it are reached with VekReadSideBandRyvelRegister32 (vek_adapter_functions.h).
#define VEK_INVALID_PCI_SLOT 0xC86A4002u
#define VEK_PCI_CONFIG_NOT_AVAILABLE 0xC86A4003u
#define VEK_NOT_A_VALID_PCI_SLOT 0xC86A4006u
#define VEK_INVALID_BUS 0xC86A4007u
#define VEK_PCI_CAPABILITY_NOT_FOUND 0xC86A4008u
#define VEK_IO_DRIVER_CALL_FAILED 0xC86A4009u
#define VEK_NO_USABLE_DMA_CONFIGURATION 0xC86A4010u
#define VEK_PCI_DEVICE_IN_D3 0xC86A4011u
#define VEK_RYVEL_ACCESS_FAILED 0xC86A4012u
#define VEK_CANNOT_READ_DEVICE_LIST 0xC86A4013u

// Group 2: adapter, NVM, flash and OS network driver (the operating system's
// own driver of an adapter family).
#define VEK_INVALID_ADAPTER_HANDLE 0xC86A2001u
#define VEK_ADAPTER_INIT_FAILED 0xC86A2002u
#define VEK_ADAPTER_START_REQUIRED 0xC86A2003u
#define VEK_ADAPTER_STOP_FAILED 0xC86A2004u
#define VEK_ADAPTER_RESET_FAILED 0xC86A2005u
#define VEK_INVALID_MAC_REGISTER 0xC86A2006u
#define VEK_INVALID_PHY_REGISTER 0xC86A2007u
#define VEK_ADAPTER_NO_LINK 0xC86A2008u
#define VEK_ADAPTER_NO_EEPROM 0xC86A2009u
#define VEK_EEPROM_BAD_INDEX 0xC86A200Au
#define VEK_EEPROM_BAD_IMAGE 0xC86A200Bu
#define VEK_EEPROM_WRITE_FAILURE 0xC86A200Cu
#define VEK_FLASH_DOES_NOT_EXIST 0xC86A200Du
#define VEK_FLASH_ID_UNKNOWN 0x086A200Eu
#define VEK_FLASH_BAD_INDEX 0xC86A200Fu
#define VEK_FLASH_BAD_IMAGE 0xC86A2010u
#define VEK_ADAPTER_HANDLE_IN_USE 0xC86A2012u
#define VEK_RESOURCE_ALLOCATION_FAILED 0xC86A2013u
#define VEK_RESOURCE_UNAVAILABLE 0xC86A2014u
#define VEK_DRIVER_CONNECTION_FAILED 0xC86A2015u
#define VEK_INVALID_DRIVER_HANDLE 0xC86A2016u
#define VEK_IOCTL_FAILED 0xC86A2017u
#define VEK_IOCTL_INVALID_FUNCTION 0xC86A2018u
#define VEK_HARDWARE_FAILURE 0xC86A2019u
#define VEK_ADAPTER_ALREADY_IN_USE 0xC86A201Au
#define VEK_EEPROM_SIZE_INCORRECT 0xC86A201Bu
#define VEK_HOST_INTERFACE_COMMAND_FAILURE 0xC86A201Cu
#define VEK_EEPROM_SIZE_WRITE_FAILED 0xC86A201Du
#define VEK_MODULE_NO_VALIDITY_SIGNATURE 0xC86A201Eu
#define VEK_DEVICE_NOT_SUPPORTED_BY_MODULE 0xC86A201Fu
#define VEK_OS_DRIVER_MUST_BE_UNLOADED 0xC86A2020u
#define VEK_OS_DRIVER_RELOAD_FAILED 0xC86A2021u
#define VEK_PACKET_TOO_LARGE 0xC86A2022u
#define VEK_NO_RECEIVE_PENDING 0xC86A2023u
#define VEK_TRANSMIT_TIMEOUT 0xC86A2024u
#define VEK_FLASH_ERASE_FAILED 0xC86A2025u
#define VEK_ADAPTER_FEATURE_NOT_SUPPORTED 0xC86A2026u
#define VEK_HEAD_WRITEBACK_FAILED 0xC86A2027u
#define VEK_ADAPTER_IN_USE_FOR_ISCSI 0xC86A2028u
#define VEK_EEPROM_READ_FAILED 0xC86A2029u
#define VEK_MNG_CRC_CALC_FAILED 0xC86A202Au
#define VEK_ASF1_CRC_INVALID 0xC86A202Bu
#define VEK_ASF2_CHECKSUM_INVALID 0xC86A202Cu
#define VEK_MNG_CHECKSUM_CALC_FAILED 0xC86A202Du
#define VEK_RESOURCE_ALLOCATION_PARTIAL 0xC86A202Eu
#define VEK_REGISTER_TEST_FAILED 0xC86A202Fu
#define VEK_NO_TIMESTAMP_FOUND 0xC86A2030u
#define VEK_FLASH_NOT_MAPPED 0xC86A2031u
#define VEK_HMC_NOT_INITIALIZED 0xC86A2032u
#define VEK_HMC_PAGE_NOT_ALLOCATED 0xC86A2033u
#define VEK_HMC_PAGE_NOT_VALID 0xC86A2034u
#define VEK_FLASH_REGION_PROTECTED 0xC86A2035u
#define VEK_FLASH_REGION_EMPTY 0xC86A2036u
#define VEK_EEPROM_MERGE_FAILED 0xC86A2037u
#define VEK_SHADOW_RAM_POINTERS_CORRUPTED 0xC86A2038u
#define VEK_FLASH_IMAGE_AUTH_FAILED 0xC86A2039u
#define VEK_CURRENT_FW_AUTH_FAILED 0xC86A203Au
#define VEK_FW_AUTH_TIMEOUT 0xC86A203Bu
#define VEK_MPHY_READ_FAILED 0xC86A203Cu
#define VEK_MPHY_WRITE_FAILED 0xC86A203Du
#define VEK_RO_WORD_WRITE_FAILED 0xC86A203Eu
#define VEK_FLASH_TOO_SMALL 0xC86A203Fu
#define VEK_ALTRAM_READ_FAILED 0xC86A2040u
#define VEK_ALTRAM_WRITE_FAILED 0xC86A2041u
#define VEK_FW_CRC_CALC_FAILED 0xC86A2042u
#define VEK_FW_CHECKSUM_INVALID 0xC86A2043u
#define VEK_UPDATE_IN_PROGRESS 0xC86A2044u
#define VEK_FLASH_BUSY 0xC86A2045u
#define VEK_FLASH_READ_ACTIVE 0x086A2046u
#define VEK_FLASH_WRITE_ACTIVE 0x086A2047u
#define VEK_UNKNOWN_BASE_DRIVER_NAME 0xC86A2048u
#define VEK_BASE_DRIVER_VERSION_NOT_FOUND 0xC86A2049u
#define VEK_BASE_DRIVER_NOT_FOUND 0xC86A2050u
#define VEK_FLASH_WRITE_FAILED 0xC86A2051u
#define VEK_FLASH_READ_FAILED 0xC86A2052u
#define VEK_FLASH_CHIP_NOT_SUPPORTED 0xC86A2053u
#define VEK_CANNOT_ACCESS_REGISTERS 0xC86A2054u
#define VEK_CANNOT_READ_BAR 0xC86A2055u
#define VEK_EEPROM_PRESERVATION_FAILED 0xC86A2056u
#define VEK_POWER_CYCLE_NEEDED 0x086A2057u
#define VEK_REBOOT_NEEDED 0x086A2058u
#define VEK_NVM_UPDATE_FAILED 0xC86A2FFFu

// Group 1: firmware tables, queues, OTP and PHY.
#define VEK_RSDP_TABLE_NOT_FOUND 0xC86A1001u
#define VEK_ACPI_TABLE_NOT_FOUND 0xC86A1002u
#define VEK_PCIE_TABLE_NOT_FOUND 0xC86A1003u
#define VEK_QUEUE_DISABLE_FAILED 0xC86A1004u
#define VEK_QUEUE_ENABLE_FAILED 0xC86A1005u
#define VEK_PROTECTION_DOMAIN_MISMATCH 0xC86A1007u
#define VEK_OTP_CANNOT_UPDATE 0xC86A1008u
#define VEK_OTP_ACCESS_FAILED 0xC86A1009u
#define VEK_SFP_EEPROM_ACCESS_FAILED 0xC86A100Au
#define VEK_ICSP_NOT_ENABLED 0xC86A100Bu
#define VEK_UNKNOWN_MICROCONTROLLER_ID 0xC86A100Cu
#define VEK_PHY_MODE_NOT_SUPPORTED 0xC86A100Du
#define VEK_HOST_INTERFACE_SEND_FAILED 0xC86A1010u

// Composes severity << 30 | 0x86 << 20 | facility << 16 | code (0 when both
// severity and code are 0) and registers the text for it unless the code is
// already known or the registry is full. Returns the composed code always.
VekStatus VekMakeCode(uint32_t severity, uint32_t facility, uint32_t code, const char* text);

// The text of a status: "Success" for 0, "A parameter was invalid" for 1, the
// registered text otherwise, or NULL for a code nobody registered. The text
// is constant and must not be freed.
const char* VekGetStatusCodeDescription(VekStatus status);

/* ------------------------------------------------------------------------ */
/* Masked debug log                                                         */
/* ------------------------------------------------------------------------ */

// Category bits of a debug line. A line is printed when its mask shares a bit
// with the debug mask or with the mask taken from the environment variable
// TULL_DEBUG_LOG ("0x" and eight hexadecimal digits, read by
// VekInitializeOsEx; those lines go to TULLSDK.LOG in the working directory,
// or to syslog when TULL_DEBUG_SYSLOG is "TRUE"). Other lines go to the debug
// file when one is open, else to /var/log/trelvik.log or syslog.
typedef uint32_t DebugPrintMask;

#define VEK_DEBUG_PRINT 0x00000001u         // VekDebugPrint
#define VEK_DEBUG_REG_READ 0x00000002u      // MAC register and alternate RAM reads
#define VEK_DEBUG_REG_WRITE 0x00000004u     // ... and writes
#define VEK_DEBUG_TX_RX 0x00000008u         // transmit and receive resources
#define VEK_DEBUG_DESCRIPTORS 0x00000010u   // descriptors
#define VEK_DEBUG_TRAFFIC 0x00000020u       // test traffic
#define VEK_DEBUG_HW_CODE 0x00000040u       // family hardware code
#define VEK_DEBUG_PHY_READ 0x00000080u      // PHY, mPHY, sideband reads; NVM work
#define VEK_DEBUG_PHY_WRITE 0x00000100u     // PHY, mPHY, sideband writes; PHY firmware
#define VEK_DEBUG_DEVICE_SETUP 0x00000200u  // PCI resources, sysfs, IOMMU, iSCSI table
#define VEK_DEBUG_QUEUE_SETUP 0x00000400u
#define VEK_DEBUG_DESC_SETUP 0x00000800u
#define VEK_DEBUG_LINK_SETTINGS 0x00001000u
#define VEK_DEBUG_LINK_STATE 0x00002000u
#define VEK_DEBUG_OS 0x00004000u           // OS layer and helper driver
#define VEK_DEBUG_ENTRY 0x00010000u        // function entry
#define VEK_DEBUG_OS_SERVICES 0x00020000u  // locks, memory mapping
#define VEK_DEBUG_EEPROM 0x00040000u
#define VEK_DEBUG_FLASH 0x00080000u        // flash and NVM
#define VEK_DEBUG_PCIEX_BYTE 0x00100000u   // extended config bytes via helper driver
#define VEK_DEBUG_DRIVER_MMAP 0x00200000u  // mapping via helper driver
#define VEK_DEBUG_PCI 0x00400000u          // PCI bus, ECAM, hot-plug, firmware tables
#define VEK_DEBUG_ERROR 0x00800000u        // errors and warnings
#define VEK_DEBUG_ENVIRONMENT 0xFFFFFFFFu  // the environment report

// Prints one line, prefixed "%08x:%05d: " (mask; milliseconds since the first
// line, modulo 65536) and cut to 499 characters, when the mask is enabled.
// The format supplies any newline. Always returns 0.
VekStatus VekMaskedDebugPrint(uint32_t mask, const char* format, ...) VEK_PRINTF_FORMAT(2, 3);
// VekMaskedDebugPrint with a va_list; always returns 0.
VekStatus VekMaskedDebugPrintV(uint32_t mask, const char* format, va_list args)
    VEK_PRINTF_FORMAT(2, 0);

// Prints without prefix (cut to 499 characters) when bit 0 of the debug mask
// is set; never to TULLSDK.LOG. Returns 0.
VekStatus VekDebugPrint(const char* format, ...) VEK_PRINTF_FORMAT(1, 2);

// Inside the library and the tools a trace line is a statement: the prints
// always return 0, so their status carries nothing and is dropped here, once.
#if defined(VEK_LIBRARY_INTERNAL)
#define VekMaskedDebugPrint(...) ((void)(VekMaskedDebugPrint)(__VA_ARGS__))
#define VekMaskedDebugPrintV(...) ((void)(VekMaskedDebugPrintV)(__VA_ARGS__))
#define VekDebugPrint(...) ((void)(VekDebugPrint)(__VA_ARGS__))
#endif

// The mask stack holds at most 255 pushes over the base entry.
// Pushes the mask and makes it current; VEK_DEBUG_STACK_FULL after 255 pushes.
VekStatus VekDebugPrintPushMask(uint32_t mask);
// Pushes newMask (ORed with the current mask when orWithCurrent is 1) only
// when the current stack entry holds every bit of testMask, and stores the
// stack index for VekDebugPrintCheckAndPopMask; 0 and nothing pushed otherwise.
VekStatus VekDebugPrintCheckAndPushMask(uint32_t testMask, uint32_t newMask, uint32_t* index,
                                        uint8_t orWithCurrent);
// Pops one entry (none at the base) and returns the mask that was current.
uint32_t VekDebugPrintPopMask(void);
// Pops only when the entry at index (from VekDebugPrintCheckAndPushMask) is
// still on the stack and holds every bit of testMask; 0 when nothing popped.
uint32_t VekDebugPrintCheckAndPopMask(uint32_t testMask, uint32_t index);
// The current debug mask (not the one from TULL_DEBUG_LOG).
uint32_t VekGetCurrentDebugPrintMask(void);

// Makes the mask current and resets the stack to it; returns 0.
VekStatus VekEnableDebugPrint(uint32_t mask);

// Appends lines to the file at path instead of the default sink (and stops
// the TULLSDK.LOG output); VEK_RESOURCE_UNAVAILABLE when one is already open
// or the file cannot be opened.
VekStatus VekDebugPrintOpenFile(const char* path);
// Closes the debug file, if one is open, after a closing banner; returns 0.
VekStatus VekDebugPrintCloseFile(void);
// True while a debug file is open.
bool VekIsDebugFileOpen(void);

// Non-zero: the default sink becomes syslog instead of the library log file.
void VekSendDebuggerMessagesToSyslog(uint8_t on);

// Non-zero: the few lines the library prints for the user itself (why it
// refuses to start, such as "Insufficient security to access the VEK APIs")
// go to standard error instead of standard output, for a program whose
// standard output another program reads. 0, the default, puts them back.
void VekSendScreenMessagesToStandardError(uint8_t on);

// The library's four-digit build year, in a static buffer.
const char* VekGetCopyrightYear(void);

// Stores the debug-print support word (27) when the pointer is given.
VekStatus VekDebugPrintSupport(uint32_t* support);

/* ------------------------------------------------------------------------ */
/* Operating-system services                                                */
/* ------------------------------------------------------------------------ */

// Copies length bytes (none for 0) and returns the destination.
void* VekMemoryCopy(void* destination, const void* source, uint32_t length);
// VekMemoryCopy with the length before the source.
void* VekMemoryCopySafe(void* destination, uint32_t length, const void* source);

// snprintf that returns -1 for a null buffer or format or a size of 0.
int VekPrintStringFormattedSafe(char* buffer, uint32_t size, const char* format, ...)
    VEK_PRINTF_FORMAT(3, 4);
// sscanf: the fields converted, -1 for a null text or format.
int VekScanFormattedString(const char* text, const char* format, ...) VEK_SCANF_FORMAT(2, 3);
// fscanf: the fields converted, 0 for a null file or format.
int VekScanFormattedFile(FILE* file, const char* format, ...) VEK_SCANF_FORMAT(2, 3);

// Copies count characters (at most size - 1) and terminates the destination.
char* VekStringCopySafe(char* destination, uint32_t destinationSize, const char* source,
                        uint32_t count);
// Appends at most maximum characters, bounded by the destination size.
char* VekStringConcatenateSafe(char* destination, uint32_t destinationSize, const char* source,
                               uint32_t maximum);
// strtok, with its process-wide state.
char* VekSplitStringIntoTokens(char* text, const char* delimiters);

// fopen; NULL for a null path or mode.
FILE* VekOpenFile(const char* path, const char* mode);
// fclose; EOF for a null file.
int VekCloseFile(FILE* file);

// The variable's value or NULL; also copied, cut and terminated, into the
// buffer when one is given.
const char* VekGetEnvironmentVariable(const char* name, char* buffer, uint32_t size);

// True: driverless mode is possible on this system (always).
bool VekIsDriverlessPossible(void);
// True while the OS layer allows port I/O; never on this system.
bool VekOsSupportsIoMode(void);
// The largest DMA (non-paged) allocation in bytes: 0x20000.
uint32_t VekGetMaximumContiguousAllocationSize(void);

// OS type reported by VekIsTargetOperatingSystem.
#define VEK_OS_TYPE_LINUX64E 16u
// True on an x86_64 kernel; stores VEK_OS_TYPE_LINUX64E when given a pointer.
bool VekIsTargetOperatingSystem(uint32_t* osType);
// 0 for the superuser, else VEK_ACCESS_DENIED.
VekStatus VekCheckSecurity(void);
// The configured processors (at least 1), counted once per process.
uint32_t VekGetLogicalCpuCount(void);
// Runs the "reboot" command; VEK_IO_FAILURE when it cannot be run.
VekStatus VekRebootSystem(void);

// Nanoseconds of the monotonic clock.
uint64_t VekGetTimeStamp(void);
// Busy-waits the microseconds (the helper driver's delay in helper-driver mode).
void VekDelayMicroseconds(uint32_t microseconds);
// Busy-waits the milliseconds.
void VekDelayMilliseconds(uint32_t milliseconds);
// Time-stamp ticks per millisecond, measured over 10 ms on the first call.
uint64_t VekGetTimeStampsPerMillisecond(void);
// Time-stamp ticks per microsecond, measured over 100 ms on the first call.
uint64_t VekGetTimeStampsPerMicrosecond(void);

// A spin lock is a POSIX mutex; its functions return 0 and only log failures.
typedef pthread_mutex_t VekSpinLock;
// Initialises the lock with default attributes.
VekStatus VekInitializeSpinLock(VekSpinLock* lock);
// Locks it (blocking).
VekStatus VekAcquireSpinLock(VekSpinLock* lock);
// Unlocks it.
VekStatus VekReleaseSpinLock(VekSpinLock* lock);
// Destroys it.
VekStatus VekFreeSpinLock(VekSpinLock* lock);
// Inside the library a lock call is a statement: they return 0 (failures
// are only logged), so their status carries nothing and is dropped here.
#if defined(VEK_LIBRARY_INTERNAL)
#define VekInitializeSpinLock(lock) ((void)(VekInitializeSpinLock)(lock))
#define VekAcquireSpinLock(lock) ((void)(VekAcquireSpinLock)(lock))
#define VekReleaseSpinLock(lock) ((void)(VekReleaseSpinLock)(lock))
#define VekFreeSpinLock(lock) ((void)(VekFreeSpinLock)(lock))
#endif

// Atomics are performed by the helper driver; 0 without it.
// The helper driver's test-and-set of the word with the two operands.
uint32_t VekAtomicTestSet32(volatile uint32_t* address, uint32_t first, uint32_t second);
// The helper driver's atomic decrement; 0 without it.
uint32_t VekAtomicDecrement32(volatile uint32_t* address);
// The helper driver's atomic increment; 0 without it.
uint32_t VekAtomicIncrement32(volatile uint32_t* address);

// Interval timers: two slots sharing the process's real-time timer and alarm
// signal; every registered callback runs from the signal handler.
typedef void (*VekTimerCallback)(void* context);
// Calls the callback every *periodMs milliseconds; *id gets the slot (0 or
// 1); VEK_TIMER_CALLBACK_FAILED when both slots are in use.
VekStatus VekRegisterTimerCallback(VekTimerCallback callback, uint32_t* periodMs, void* context,
                                   uint32_t* id);
// Stops the timer of that id (VEK_TIMER_CALLBACK_FAILED for an unknown one).
VekStatus VekUnregisterTimerCallback(uint32_t id);

// Threads: the function runs to its end in the caller's own thread.
typedef void* (*VekThreadFunction)(void* argument);
typedef struct VekThread {
  void* Argument;
  VekThreadFunction Function;
  uint8_t Running;
} VekThread;
// Runs the function with the argument now, in this thread; 1 for NULLs.
VekStatus VekCreateThread(VekThreadFunction function, void* argument, VekThread* thread);
// Clears the record's running flag; 1 for NULL.
VekStatus VekTerminateThread(VekThread* thread);
// The record's running flag (false once VekCreateThread has returned).
bool VekIsThreadRunning(const VekThread* thread);

// I/O ports, only while the OS layer supports port access (never here).
// Writes do nothing and return false here.
bool VekWritePort8(uint16_t port, uint8_t value);
// As VekWritePort8, 16 bits.
bool VekWritePort16(uint16_t port, uint16_t value);
// As VekWritePort8, 32 bits.
bool VekWritePort32(uint16_t port, uint32_t value);
// Reads return 0 here.
uint8_t VekReadPort8(uint16_t port);
// As VekReadPort8, 16 bits.
uint16_t VekReadPort16(uint16_t port);
// As VekReadPort8, 32 bits.
uint32_t VekReadPort32(uint16_t port);

/* ------------------------------------------------------------------------ */
/* OS layer start-up and shut-down                                          */
/* ------------------------------------------------------------------------ */

// The start-up flags of VekInitializeOsEx, one per byte; the tools pass
// VEK_OS_INIT_DRIVERLESS | VEK_OS_INIT_FALLBACK_TO_DRIVERLESS (0x101).
#define VEK_OS_INIT_DRIVERLESS 0x1u
#define VEK_OS_INIT_FALLBACK_TO_DRIVERLESS 0x100u
#define VEK_OS_INIT_ANY_HELPER_VERSION 0x10000u
// Driverless mode without /dev/mem (a kernel that locks it down). The PCI
// scan, configuration reads and the firmware tables (SMBIOS, MCFG) come from
// sysfs; whatever needs mapped memory (the open of an adapter, whatever its
// flags and whether its OS network driver holds it or not; "$PIR";
// VekMmapAddress) fails with VEK_ACCESS_DENIED, and no driver is stopped for
// it. Without it, no /dev/mem fails the start-up.
#define VEK_OS_INIT_SYSFS_ONLY 0x01000000u

// Starts the OS layer; needs root on x86_64 (VEK_ACCESS_DENIED,
// VEK_INCORRECT_OS). Flags: byte 0 driverless mode (VEK_OS_INIT_DRIVERLESS:
// PCI configuration through sysfs, memory through /dev/mem, which must open:
// else VEK_ACCESS_DENIED), byte 1 fall back to driverless mode when the
// helper driver fails (VEK_OS_INIT_FALLBACK_TO_DRIVERLESS), byte 2 accept
// another helper-driver version (VEK_OS_INIT_ANY_HELPER_VERSION), byte 3 a
// sysfs-only library (VEK_OS_INIT_SYSFS_ONLY). Every start runs the shell
// probes of the environment report (lsmod, modinfo), printed only when a
// mask is set.
VekStatus VekInitializeOsEx(uint32_t flags);
// VekInitializeOsEx with flags 0x100.
VekStatus VekInitializeOs(void);
// Closes /dev/mem and unloads the helper driver when it was connected;
// mappings and debug files stay. A later VekInitializeOsEx starts afresh.
VekStatus VekExitOs(void);
// Driverless mode alone (part of VekInitializeOsEx; use that instead).
VekStatus VekInitializeDriverlessMode(void);
// Helper-driver mode alone, loading and connecting the Tull driver (part of
// VekInitializeOsEx; use that instead).
VekStatus VekInitializeTullDriverMode(uint8_t acceptOtherVersion);

// The helper driver (module "trelvik", node "/dev/vek").
// True when the module file is installed for the running kernel.
bool VekIsTullDriverInstalled(void);
// True when the module is loaded ("lsmod | grep trelvik" succeeds).
bool VekIsTullDriverLoaded(void);
// True while this process holds the driver's node open.
bool VekIsTullDriverConnected(void);
// The size of VekGetDriverVersion's buffer.
#define VEK_DRIVER_VERSION_SIZE 32
// The driver's version text into a buffer of VEK_DRIVER_VERSION_SIZE (32)
// bytes.
VekStatus VekGetDriverVersion(char* version);
// Stores whether the system is a Xen guest; needs the connected helper
// driver (VEK_TULL_DRIVER_NOT_CONNECTED without it).
VekStatus VekIsVirtualMachine(uint8_t* isVirtual);
// The run domain the helper driver reports (2: a Xen guest).
VekStatus VekGetOsRunDomain(uint32_t* domain);

/* ------------------------------------------------------------------------ */
/* Helper-driver requests                                                   */
/* ------------------------------------------------------------------------ */

// Each sends one request to the connected helper driver; without it nothing
// is sent and the preset result comes back (0 for reads).
// Reads an I/O port byte through the driver.
uint8_t VekReadPort8Ioctl(uint16_t port);
// Reads an I/O port word through the driver.
uint16_t VekReadPort16Ioctl(uint16_t port);
// Reads an I/O port dword through the driver.
uint32_t VekReadPort32Ioctl(uint16_t port);
// Writes an I/O port byte through the driver; its answer (0 without it).
uint8_t VekWritePort8Ioctl(uint16_t port, uint8_t value);
// Writes an I/O port word through the driver; its answer.
uint8_t VekWritePort16Ioctl(uint16_t port, uint16_t value);
// Writes an I/O port dword through the driver; its answer.
uint8_t VekWritePort32Ioctl(uint16_t port, uint32_t value);
// Reads a byte at a kernel-mapped address through the driver.
uint8_t VekReadRegister8Ioctl(uint64_t address);
// Reads 16 bits at a kernel-mapped address through the driver.
uint16_t VekReadRegister16Ioctl(uint64_t address);
// Reads 32 bits at a kernel-mapped address through the driver.
uint32_t VekReadRegister32Ioctl(uint64_t address);
// Writes a byte at a kernel-mapped address through the driver; its answer.
uint8_t VekWriteRegister8Ioctl(uint64_t address, uint8_t value);
// Writes 16 bits at a kernel-mapped address through the driver; its answer.
uint8_t VekWriteRegister16Ioctl(uint64_t address, uint16_t value);
// Writes 32 bits at a kernel-mapped address through the driver; its answer.
uint8_t VekWriteRegister32Ioctl(uint64_t address, uint32_t value);
// The driver maps *length bytes at the physical address; 1 without pointers.
VekStatus VekMmapAddressIoctl(uint64_t* mappedAddress, uint64_t physicalAddress, uint32_t* length);
// The driver releases a mapping it made; 1 for a null address.
VekStatus VekUnmapAddressIoctl(uint64_t mappedAddress, uint64_t physicalAddress, uint32_t length);
// VekMmapAddressIoctl for a device's kernel handle.
VekStatus VekMmapAddressExIoctl(uint64_t* mappedAddress, uint64_t physicalAddress, uint32_t* length,
                                uint64_t deviceHandle);
// VekUnmapAddressIoctl for a device's kernel handle.
VekStatus VekUnmapAddressExIoctl(uint64_t mappedAddress, uint64_t physicalAddress, uint32_t length,
                                 uint64_t deviceHandle);
// The driver's time stamp (0 without it).
uint64_t VekGetTimeStampIoctl(void);
// The driver's busy delay in microseconds.
void VekDelayMicrosecondsIoctl(uint32_t microseconds);
// The physical address behind a driver mapping (0 without it).
uint64_t VekGetPhysicalMemoryAddressIoctl(uint64_t address);
// As VekGetPhysicalMemoryAddressIoctl, the extended request.
uint64_t VekGetPhysicalMemoryAddressExIoctl(uint64_t address);
// The driver increments the word at the address; its result.
uint32_t VekAtomicIncrement32Ioctl(uint64_t address);
// The driver decrements the word at the address; its result.
uint32_t VekAtomicDecrement32Ioctl(uint64_t address);
// The driver's test-and-set of the word at the address; its result.
uint32_t VekAtomicTestSet32Ioctl(uint64_t address, uint32_t first, uint32_t second);
// Hands at most 199 characters to the driver's log; VEK_DEBUG_PRINT_FAILED
// without it.
VekStatus VekDebugPrintIoctl(const char* text);
// The driver fills kernel memory; the destination it reports (0 without it).
uint64_t VekKMemsetIoctl(uint64_t destination, uint32_t fill, uint64_t length);
// The driver copies kernel to user memory; the destination it reports.
uint64_t VekKtoUMemcpyIoctl(uint64_t destination, uint64_t source, uint64_t length);
// The driver copies kernel to kernel memory; the destination it reports.
uint64_t VekKtoKMemcpyIoctl(uint64_t destination, uint64_t source, uint64_t length);
// The driver copies user to kernel memory; the destination it reports.
uint64_t VekUtoKMemcpyIoctl(uint64_t destination, uint64_t source, uint64_t length);

/* ------------------------------------------------------------------------ */
/* Device locations and device records                                      */
/* ------------------------------------------------------------------------ */

// Marks a device record that the library filled, and a location made by the
// library's virtual-function scans.
#define VEK_DEVICE_TAG 0xA55A5AA5u

// The library maker's own PCI vendor id, and the one carried by the cluster
// adapters of module 4.
#define VEK_MAKER_PCI_VENDOR_ID 0x7A1Eu
#define VEK_MODULE4_PCI_VENDOR_ID 0x7A2Fu

#pragma pack(push, 1)
// A PCI function, 16 bytes, passed by value and copied unchanged into
// helper-driver requests. Packed like the records that embed it, so that a
// copy in or out of a record is always a plain assignment.
typedef struct DeviceLocation {
  uint8_t Bus;
  uint8_t DeviceFunction;  // device in bits 0-4, function in bits 5-7
  uint8_t Reserved0;
  uint8_t Segment;  // PCI domain
  uint32_t Tag;     // VEK_DEVICE_TAG on virtual-function locations, else 0
  // Virtual function: bytes 0-3 of its physical function's location (bus in
  // the low byte, device and function in the next); otherwise 0.
  uint32_t PhysicalFunctionSlot;
  uint16_t ModuleNumber;  // adapter module owning a virtual function
  uint8_t Virtual;        // 1 for a virtual function
  uint8_t Reserved1;
} DeviceLocation;
#pragma pack(pop)

#define VEK_LOCATION_DEVICE(location) ((uint8_t)((location).DeviceFunction & 0x1Fu))
#define VEK_LOCATION_FUNCTION(location) ((uint8_t)((location).DeviceFunction >> 5))
#define VEK_DEVICE_FUNCTION(device, function) \
  ((uint8_t)(((device)&0x1Fu) | (((function)&0x7u) << 5)))

#define VEK_RESOURCE_IO 1u
#define VEK_RESOURCE_MEMORY 2u
#define VEK_MAX_DEVICE_RESOURCES 6

#pragma pack(push, 1)
// One BAR of a device: its kind and its base with the low 4 bits cleared.
typedef struct DeviceResource {
  uint32_t Kind;  // VEK_RESOURCE_IO or VEK_RESOURCE_MEMORY
  uint64_t Base;
} DeviceResource;

// What the library knows of a PCI function. Zeroed before it is filled.
typedef struct VEK_DEVICE {
  uint32_t Tag;  // VEK_DEVICE_TAG in a filled record
  uint16_t VendorId;
  uint16_t DeviceId;
  uint16_t SubsystemId;
  uint16_t SubsystemVendorId;
  uint8_t RevisionId;
  uint32_t BaseClass;
  uint8_t SubClass;
  uint32_t ResourceCount;
  DeviceResource Resources[VEK_MAX_DEVICE_RESOURCES];
  uint8_t FilledFromPci;  // 1 when filled from configuration space
  uint32_t InterruptLine;
  uint8_t Reserved[24];
  DeviceLocation Location;
  uint8_t Reserved139;  // 0
} VEK_DEVICE;
#pragma pack(pop)

// The first 16 configuration dwords of a function.
#define VEK_PCI_HEADER_DWORDS 16
typedef struct PCI_DEVICE {
  uint32_t ConfigDword[VEK_PCI_HEADER_DWORDS];
} PCI_DEVICE;

// True for a record the library filled (its tag is VEK_DEVICE_TAG).
bool VekIsDeviceAVekDevice(const VEK_DEVICE* device);
// True for a location the library's virtual-function scans made (tagged).
bool VekIsDeviceLocationAVekDeviceLocation(const DeviceLocation* location);
// Bus, device and function, segment and tag (the first 8 bytes) are equal.
bool VekDoDeviceLocationsMatch(const DeviceLocation* first, const DeviceLocation* second);
// Copies a filled record's location; VEK_NOT_A_VALID_PCI_SLOT for an untagged one.
VekStatus VekGetDeviceLocationFromVekDevice(const VEK_DEVICE* device, DeviceLocation* location);
// Base of the n-th (from 0) resource of the kind, 0 when there is none.
uint64_t VekGetMemoryResource(const VEK_DEVICE* device, uint32_t n, uint32_t kind);
// The 64-byte header image of a filled record's function, read afresh.
VekStatus VekGetPciDeviceFromVekDevice(const VEK_DEVICE* device, PCI_DEVICE* image);

// Fills the record of the function at the location (a virtual function's
// through the adapter module that owns it).
VekStatus VekGetDeviceInformation(DeviceLocation location, VEK_DEVICE* device);

// Makes the function at the location report another device id (and the
// maker's vendor id) from now on; the record or header image, when given, is
// changed the same way. VEK_NOT_ENOUGH_SPACE beyond 128 locations.
VekStatus VekSubstituteDeviceId(const DeviceLocation* location, uint16_t substituteId,
                                void* deviceOrImage);
// The substitute registered for the location; VEK_NOT_A_VALID_PCI_SLOT: none.
VekStatus VekGetSubstitutedDeviceId(const DeviceLocation* location, uint16_t* deviceId);

// The number of PCI functions, 0 when they cannot be listed.
uint32_t VekGetDeviceCount(void);
// Lists the PCI functions as VekScanPciBus does (tagged virtual-function
// locations come from VekScanForEnabledVirtualDevices). Without an array:
// *count becomes the number of functions and the result is 0, or
// VEK_NOT_ENOUGH_SPACE when there are none, or the listing's failure. With an
// array of *count zeroed locations: fills bytes 0-3 of up to that many and
// leaves *count alone. Unlike VekScanPciBus, a count that succeeded reports 0.
VekStatus VekScanForPhysicalDevices(DeviceLocation* locations, uint32_t* count);
// The same scan as VekScanForPhysicalDevices, with the same results.
VekStatus VekScanForDevices(DeviceLocation* locations, uint32_t* count);

// Finds a location by the bus (byte 0) and device-and-function byte (byte 1)
// of a slot word; VEK_NOT_A_VALID_PCI_SLOT when none matches.
VekStatus VekGetDeviceLocationFromPciExpressSlot(uint32_t slot, DeviceLocation* location);
// Finds the first function whose vendor, device, subsystem ids and revision
// equal the header image's.
VekStatus VekGetDeviceLocationFromPciDevice(const PCI_DEVICE* header, DeviceLocation* location);
// Finds a location by a raw slot record (its first four bytes, byte 2
// ignored); a tagged 16-byte record is copied whole.
VekStatus VekGetDeviceLocationFromPciSlot(const void* slot, DeviceLocation* location);

/* ------------------------------------------------------------------------ */
/* PCI configuration access and bus scan                                    */
/* ------------------------------------------------------------------------ */

// Conventional configuration space: dwords 0 to 63.
#define VEK_PCI_CONFIG_DWORDS 64

// Byte enables of a masked access: bit n selects byte n of the dword.
#define VEK_BYTE_ENABLE_LOW_WORD 0x3u
#define VEK_BYTE_ENABLE_HIGH_WORD 0xCu
#define VEK_BYTE_ENABLE_DWORD 0xFu

// One configuration dword (index 0 to 63, else 1); driverless through sysfs.
VekStatus VekReadPciConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t* value);
// Writes one configuration dword (index 0 to 63, else 1).
VekStatus VekWritePciConfig32(DeviceLocation location, uint32_t dwordIndex, uint32_t value);
// The bytes not selected read as 0; the selected ones stay in place.
VekStatus VekReadPciConfigVariable(DeviceLocation location, uint32_t dwordIndex,
                                   uint8_t byteEnables, uint32_t* value);
// Writes only the selected bytes of the dword (value in dword position).
VekStatus VekWritePciConfigVariable(DeviceLocation location, uint32_t dwordIndex,
                                    uint8_t byteEnables, uint32_t value);
// Reads dwordCount (1 to 64) dwords from dword 0, device-id substitution
// applied.
VekStatus VekGetPciDeviceInformation(DeviceLocation location, uint32_t* image, uint32_t dwordCount);

// Walks the capability list of a 256-byte configuration image; returns the
// capability's place in the image (and its offset) or NULL.
uint8_t* VekFindPciCapability(uint8_t* image, uint8_t capabilityId, uint32_t* offset);
// True when the function has the capability (its offset stored when asked).
bool VekHasPciCapability(const DeviceLocation* location, uint8_t capabilityId, uint32_t* offset);
// True when the function has the PCI-X capability (7).
bool VekIsPcixAdapter(const DeviceLocation* location);

// Lists the PCI functions. Without an array: *count becomes the number of
// functions and the result is VEK_NOT_ENOUGH_SPACE (also when it succeeded:
// allocate that many). With an array: fills bytes 0-3 of up to the low 16
// bits of *count locations and leaves *count alone. An empty bus is scanned
// five times before it counts as empty.
VekStatus VekScanPciBus(DeviceLocation* locations, uint32_t* count);
// The highest function number present at the location's bus and device.
VekStatus VekGetPciMaxFunction(const DeviceLocation* location, uint32_t* highestFunction);
// The slot number of the location from /sys/bus/pci/slots, or 0xFFFFFFFF.
uint32_t VekGetPhysicalSlotNumber(const DeviceLocation* location);

/* ------------------------------------------------------------------------ */
/* PCI Express, hot-plug slots, ECAM and firmware tables                    */
/* ------------------------------------------------------------------------ */

#include "vek_pci_express.h"

/* ------------------------------------------------------------------------ */
/* Physical memory mapping and register access                              */
/* ------------------------------------------------------------------------ */

// True while physical memory can be mapped into this process (/dev/mem open).
bool VekCanMapMemoryToUserSpace(void);
// From now on mapped memory is reached through the helper driver only.
void VekDisableMapMemoryToUserSpace(void);

// Maps *length bytes of physical memory from physicalAddress; *mapped gets
// the address of physicalAddress in the mapping. Every call makes a mapping
// of its own, released with VekUnmapAddress.
VekStatus VekMmapAddress(uint64_t* mapped, uint64_t physicalAddress, uint32_t* length);
// Releases the mapping whose address VekMmapAddress gave (1 for an unknown one).
VekStatus VekUnmapAddress(uint64_t mapped, uint64_t physicalAddress, uint32_t length);
// The physical page address behind an address returned by VekMmapAddress, or 0.
uint64_t VekGetPhysicalMemoryAddress(uint64_t mapped);

// One access of exactly that width at a mapped address. A null address reads
// 0; a write to it stores nothing and returns false.
// Reads 8 bits.
uint8_t VekReadRegister8(uint64_t address);
// Reads 16 bits.
uint16_t VekReadRegister16(uint64_t address);
// Reads 32 bits.
uint32_t VekReadRegister32(uint64_t address);
// Writes 8 bits; true when stored.
bool VekWriteRegister8(uint64_t address, uint8_t value);
// Writes 16 bits; true when stored.
bool VekWriteRegister16(uint64_t address, uint16_t value);
// Writes 32 bits; true when stored.
bool VekWriteRegister32(uint64_t address, uint32_t value);

// Copies between mapped ("kernel") and ordinary ("user") memory; each
// returns the destination, or NULL when nothing was copied.
// Mapped to ordinary memory.
void* VekKtoUMemcpy(void* userDestination, const void* kernelSource, uint32_t length);
// Mapped to mapped memory.
void* VekKtoKMemcpy(void* kernelDestination, const void* kernelSource, uint32_t length);
// Ordinary to mapped memory.
void* VekUtoKMemcpy(void* kernelDestination, const void* userSource, uint32_t length);
// Fills mapped memory with the byte.
void* VekKMemset(void* kernelDestination, uint8_t fill, uint32_t length);

/* ------------------------------------------------------------------------ */
/* OS network drivers                                                       */
/* ------------------------------------------------------------------------ */

// Identifiers of the operating system's network drivers by family: "holm"
// (gigabit), "tervo" (ten-gigabit), "quarn" (forty-gigabit); the legacy ids
// name drivers no system offers.
#define VEK_BASE_DRIVER_HOLM 0u
#define VEK_BASE_DRIVER_TERVO 1u
#define VEK_BASE_DRIVER_QUARN 2u
#define VEK_BASE_DRIVER_LEGACY_FIRST 4u
#define VEK_BASE_DRIVER_LEGACY_LAST 6u

// The installed version of an OS network driver, as its module information
// reports it; VEK_BASE_DRIVER_NOT_FOUND for the legacy ids, 1 for others.
VekStatus VekGetBaseDriverVersionById(uint32_t driverId, char* version, uint32_t capacity);

#ifdef __cplusplus
}
#endif

// The per-adapter interface.
#include "vek_adapter.h"

#endif  // VEK_H
