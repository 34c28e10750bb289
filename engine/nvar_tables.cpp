// The variable and fuse tables, their linking to the engine files, the
// lookups by name and by id, the supported-entries list and the byte dumps.
#include "engine/nvar_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/chipset.h"
#include "engine/platform_info.h"
#include "framework/output.h"
#include "framework/string_helpers.h"

// clang-format off
OrakFileHeader gNvarsHeaders[nvarsFilesListSize] = {
    {100, "/home/policy/cfgmgr/cfg_rules", 0, 5280},
    {101, "/home/policy/Bist/auto_config", 0, 32},
    {102, "/home/secureboot/ferroldbgdata", 0, 32},
    {103, "/home/brantel/rtfd/srv.fqdn", 0, 2048},
    {104, "/home/brantel/rtfd/prv.srv.adr", 0, 480},
    {105, "/home/brantel/rtfd/prv.srv.port", 0, 16},
    {106, "/home/bup/si_features", 0, 160},
    {107, "/home/kesmet/dbg_dam_req", 0, 8},
    {108, "/home/brantel/rtfd/hashes.state", 0, 8},
    {109, "/home/brantel/skip_rtfd/ncsi", 0, 64},
    {110, "/home/brantel/skip_rtfd/ncsi", 0, 64},
    {111, "/home/brantel/rtfd/host.fqdn", 0, 2048},
    {112, "/home/brantel/skip_rtfd/ehbc.state", 0, 8},
    {113, "/home/mca/eom", 0, 8},
    {114, "/home/brantel/rtfd/rsb.state", 0, 8},
    {115, "/home/fwupdate/fwuoemid", 0, 128},
    {116, "/home/gpio/orak_pins", 0, 9600},
    {117, "/home/brantel/rtfd/brantel.wol", 0, 16},
    {118, "/home/brantel/rtfd/WDResetState", 0, 8},
    {119, "/home/policy/dalvex_state", 0, 8},
    {120, "/home/brantel/rtfd/re.state", 0, 32},
    {121, "/home/gravo/lspcon_port", 0, 8},
    {122, "/home/mctp/device_ports", 0, 32},
    {123, "/home/mctp/smt3_devices", 0, 48},
    {124, "/home/policy/pwdmgr/segreto", 0, 256},
    {125, "/home/policy/hci/sysintid1", 0, 32},
    {126, "/home/brantel/skip_rtfd/hshStr.crt20", 0, 792},
    {127, "/home/brantel/skip_rtfd/hshStr.crt21", 0, 792},
    {128, "/home/brantel/skip_rtfd/hshStr.crt22", 0, 792},
    {129, "/home/brantel/rtfd/hshStr.crt19", 0, 792},
    {130, "/home/brantel/rtfd/hshStr.crt23", 0, 792},
    {131, "/home/brantel/rtfd/hshStr.crt24", 0, 792},
    {132, "/home/brantel/rtfd/hshStr.crt25", 0, 792},
    {133, "/home/brantel/rtfd/hshStr.crt26", 0, 792},
    {134, "/home/brantel/rtfd/UC.Config", 0, 128},
    {135, "/home/brantel/skip_rtfd/pki.suffix", 0, 1784},
    {136, "/home/mca/manuf_lock", 0, 8},
    {137, "/home/brantel/skip_rtfd/prov.state", 0, 32},
    {138, "/home/brantel/rtfd/PrivacyLvl", 0, 8},
    {139, "/home/brantel/skip_rtfd/tru.sealdefs", 0, 40},
    {140, "/home/policy/hci/sysintid3", 0, 32},
    {141, "/home/brantel/skip_rtfd/tru.sealstate", 0, 32},
    {142, "/home/policy/hci/sysintid2", 0, 32},
    {143, "/home/wlan_drv/nicSupport", 0, 32},
    {144, "/home/gravo/hdcp_ports", 0, 8},
};

OrakFileHeader gFpfsHeaders[fpfsFilesListSize] = {
    {3, "/fpf/kelvo/Dnx", 0, 1},
    {7, "/fpf/kelvo/Ufs", 0, 1},
    {6, "/fpf/kelvo/Emmc", 0, 1},
    {4, "/fpf/kelvo/SBValid", 0, 1},
    {19, "/fpf/kelvo/LoId_v", 0, 1},
    {21, "/fpf/kelvo/OemId_v", 0, 1},
    {22, "/fpf/kelvo/PlatId_v", 0, 1},
    {35, "/fpf/kelvo/FenwoSeed", 0, 1},
    {26, "/fpf/kelvo/FwType_V", 0, 1},
    {36, "/fpf/kelvo/TRUSeal", 0, 1},
    {30, "/fpf/kelvo/SbAcmSvn", 0, 15},
    {10, "/fpf/kelvo/RbeMSvnEn", 0, 1},
    {28, "/fpf/kelvo/RbeMSvn", 0, 32},
    {32, "/fpf/kelvo/SbBsmmSvn", 0, 15},
    {13, "/fpf/kelvo/DCRT_ED", 0, 1},
    {37, "/fpf/kelvo/IdlmMSvn", 0, 32},
    {33, "/fpf/kelvo/FtpmEkRev", 0, 1},
    {5, "/fpf/kelvo/FtpmEnabled", 0, 1},
    {14, "/fpf/kelvo/Enf0", 0, 1},
    {15, "/fpf/kelvo/Enf1", 0, 1},
    {25, "/fpf/kelvo/FwType", 0, 3},
    {31, "/fpf/kelvo/SbKmSvn", 0, 15},
    {18, "/fpf/kelvo/LayoutId", 0, 7},
    {16, "/fpf/kelvo/VendorDefId", 0, 16},
    {23, "/fpf/kelvo/OemKp", 0, 1},
    {17, "/fpf/kelvo/OemPlatId", 0, 16},
    {29, "/fpf/kelvo/OemCred", 0, 256},
    {27, "/fpf/kelvo/SbPolicies", 0, 16},
    {34, "/fpf/kelvo/FtpmAH", 0, 10},
    {20, "/fpf/kelvo/NCC", 0, 1},
    {12, "/fpf/kelvo/RMD", 0, 1},
    {11, "/fpf/kelvo/RpmcSupp", 0, 1},
    {9, "/fpf/kelvo/SocCfgLock", 0, 1},
    {8, "/fpf/kelvo/Spi", 0, 1},
    {24, "/fpf/kelvo/VaskoEnabled", 0, 1},
};

// The variables as compiled; gNvars is the working copy.
const OrakFileEntry kNvarsCompiled[nvarsListSize] = {
    {.fileId = 100, .itemId = 101, .name = "BRANTEL Global State", .byteOffset = 108, .bitLength = 1, .bitOffset = 2, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x10, .required1 = 0x200, .contextMask = 0x1},
    {.fileId = 101, .itemId = 100, .name = "Automatic Built in Self Test", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xC0, .contextMask = 0x6},
    {.fileId = 102, .itemId = 100, .name = "FERROL Debug Data", .byteOffset = 0, .bitLength = 32, .bitOffset = 0, .valueKind = 0, .flags = 0x0E, .excluded1 = 0x800, .contextMask = 0x2},
    {.fileId = 100, .itemId = 102, .name = "Licora", .byteOffset = 384, .bitLength = 1, .bitOffset = 6, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x10, .required1 = 0x1000, .contextMask = 0x1},
    {.fileId = 103, .itemId = 100, .name = "Config Server FQDN", .shortName = "CfgSrvFqdn", .byteOffset = 0, .bitLength = 2048, .bitOffset = 0, .valueKind = 1, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 104, .itemId = 100, .name = "Config Server IPv6/IPv4 Address", .shortName = "CfgSrvAdr", .byteOffset = 0, .bitLength = 480, .bitOffset = 0, .valueKind = 1, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 105, .itemId = 100, .name = "Config Server IPv6/IPv4 Port", .shortName = "CfgSrvPort", .byteOffset = 0, .bitLength = 16, .bitOffset = 0, .valueKind = 0, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 106, .itemId = 103, .name = "Debug Override Pre-Production Silicon", .byteOffset = 0, .bitLength = 32, .bitOffset = 96, .valueKind = 0, .flags = 0xD0, .contextMask = 0x6},
    {.fileId = 106, .itemId = 104, .name = "Debug Override Production Silicon", .byteOffset = 0, .bitLength = 32, .bitOffset = 128, .valueKind = 0, .flags = 0xD0, .contextMask = 0x6},
    {.fileId = 107, .itemId = 100, .name = "Delayed Authentication Mode Configuration", .shortName = "DAM", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xC2, .contextMask = 0x6},
    {.fileId = 108, .itemId = 100, .name = "Disable All Pre-Installed Certificate Hashes", .shortName = "DisCertHash", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x42, .required1 = 0x200, .contextMask = 0x2},
    {.fileId = 109, .itemId = 100, .name = "Discrete Velmo NIC Enabled", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x00, .required1 = 0x200, .contextMask = 0x1},
    {.fileId = 110, .itemId = 100, .name = "Discrete Velmo NIC on board SMBus address", .byteOffset = 0, .bitLength = 8, .bitOffset = 40, .valueKind = 0, .flags = 0x00, .required1 = 0x200, .contextMask = 0x1},
    {.fileId = 111, .itemId = 105, .name = "Domain Name", .shortName = "DomainName", .byteOffset = 0, .bitLength = 1536, .bitOffset = 512, .valueKind = 1, .flags = 0xD2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 112, .itemId = 100, .name = "Embedded Host Based Configuration Enabled", .shortName = "EhbcState", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 113, .itemId = 100, .name = "End of Manufacturing Enable", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"No", "Yes"}, .flags = 0x06, .contextMask = 0x7},
    {.fileId = 100, .itemId = 106, .name = "Travlen", .alternateName = "Local FWUpdate", .byteOffset = 84, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xC2, .contextMask = 0x7},
    {.fileId = 100, .itemId = 107, .name = "FeatureShipState", .byteOffset = 396, .bitLength = 32, .bitOffset = 0, .valueKind = 0, .flags = 0x82, .contextMask = 0x6},
    {.fileId = 100, .itemId = 108, .name = "Firmware Fenwo", .byteOffset = 336, .bitLength = 1, .bitOffset = 20, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"No", "Yes"}, .flags = 0xD0, .contextMask = 0x6},
    {.fileId = 114, .itemId = 100, .name = "Firmware KVM Screen Blanking", .shortName = "ScreenBlankingEn", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"No", "Yes"}, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 115, .itemId = 100, .name = "Firmware Update OEM ID", .alternateName = "OEM ID", .byteOffset = 0, .bitLength = 128, .bitOffset = 0, .valueKind = 0, .flags = 0xC0, .contextMask = 0x7},
    {.fileId = 116, .itemId = 100, .name = "GPIO", .shortName = "GpioNvar", .byteOffset = 0, .bitLength = 9600, .bitOffset = 0, .valueKind = 2, .flags = 0xC2, .contextMask = 0x2},
    {.fileId = 111, .itemId = 109, .name = "Host Name", .shortName = "HostName", .byteOffset = 0, .bitLength = 512, .bitOffset = 0, .valueKind = 1, .flags = 0xD2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 100, .itemId = 110, .name = "Yex Initial Power State", .byteOffset = 396, .bitLength = 1, .bitOffset = 10, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x16, .excluded2 = 0x10, .contextMask = 0x3},
    {.fileId = 100, .itemId = 111, .name = "Yex Supported", .byteOffset = 336, .bitLength = 1, .bitOffset = 10, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xD2, .excluded2 = 0x10, .contextMask = 0x6},
    {.fileId = 117, .itemId = 100, .name = "Kelvo(R) BRANTEL Idle Timeout", .shortName = "IdleTO", .byteOffset = 0, .bitLength = 16, .bitOffset = 0, .valueKind = 0, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 100, .itemId = 112, .name = "Kelvo(R) BRANTEL Supported", .byteOffset = 336, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"No", "Yes"}, .flags = 0xD2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 118, .itemId = 100, .name = "Kelvo(R) BRANTEL Watchdog Automatic Reset Enabled", .shortName = "BrantelWdAutoReset", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"No", "Yes"}, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 100, .itemId = 113, .name = "Kelvo(R) ORAK CLINK Signal Enabled", .byteOffset = 456, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xC0, .contextMask = 0x6},
    {.fileId = 100, .itemId = 114, .name = "Kelvo(R) ORAK Network Services Supported", .byteOffset = 336, .bitLength = 1, .bitOffset = 16, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Yes", "No"}, .flags = 0xD2, .contextMask = 0x6},
    {.fileId = 119, .itemId = 100, .name = "Kelvo(R) ORAK Region Flash Protection Override", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"False", "True"}, .flags = 0xC0, .contextMask = 0x6},
    {.fileId = 100, .itemId = 115, .name = "Kelvo(R) KASTR Supported", .shortName = "KASTREnable", .byteOffset = 336, .bitLength = 1, .bitOffset = 29, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .alternateValueNames = {"No", "Yes"}, .flags = 0xD2, .excluded1 = 0x800, .excluded2 = 0x10, .contextMask = 0x7},
    {.fileId = 100, .itemId = 116, .name = "Kelvo(R) KASTR initial power-up state", .byteOffset = 396, .bitLength = 1, .bitOffset = 29, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xD2, .excluded2 = 0x10, .contextMask = 0x7},
    {.fileId = 100, .itemId = 117, .name = "Kelvo(R) Tactra Technology", .shortName = "Tactrix", .byteOffset = 336, .bitLength = 1, .bitOffset = 4, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"No", "Yes"}, .flags = 0xD2, .excluded2 = 0x10, .contextMask = 0x6},
    {.fileId = 100, .itemId = 118, .name = "Kelvo(R) Mervane State", .byteOffset = 384, .bitLength = 1, .bitOffset = 2, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x10, .required1 = 0x8, .contextMask = 0x1},
    {.fileId = 120, .itemId = 119, .name = "KVM", .byteOffset = 0, .bitLength = 1, .bitOffset = 4, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xD2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 100, .itemId = 120, .name = "KVM Redirection Supported", .byteOffset = 336, .bitLength = 1, .bitOffset = 18, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"No", "Yes"}, .flags = 0xD2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 100, .itemId = 121, .name = "LAN Power Well", .byteOffset = 180, .bitLength = 3, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1, 2, 3}, .valueNames = {"Core Well", "Sus Well", "ORAK Well", "SLP_LAN#(MGPIO3)"}, .flags = 0xC0, .contextMask = 0x6},
    {.fileId = 121, .itemId = 100, .name = "LSPCON Port Configuration", .shortName = "LSPCON_PORT", .byteOffset = 0, .bitLength = 8, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 2, 4, 8}, .valueNames = {"0x0", "0x2", "0x4", "0x8"}, .flags = 0xE2, .contextMask = 0x6},
    {.fileId = 122, .itemId = 100, .name = "MCTP Device Ports", .byteOffset = 0, .bitLength = 32, .bitOffset = 0, .valueKind = 0, .flags = 0xC0, .excluded1 = 0x800, .contextMask = 0x6},
    {.fileId = 123, .itemId = 100, .name = "MCTP EC Address", .byteOffset = 0, .bitLength = 48, .bitOffset = 0, .valueKind = 0, .flags = 0x04, .excluded1 = 0x800, .contextMask = 0x2},
    {.fileId = 124, .itemId = 100, .name = "OrakBxPassword", .byteOffset = 0, .bitLength = 256, .bitOffset = 0, .valueKind = 1, .flags = 0xE2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 100, .itemId = 122, .name = "Manageability Application Supported", .byteOffset = 336, .bitLength = 1, .bitOffset = 2, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"No", "Yes"}, .flags = 0xD2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 100, .itemId = 123, .name = "Manageability Application initial power-up state", .byteOffset = 396, .bitLength = 1, .bitOffset = 2, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xD2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 125, .itemId = 100, .name = "ODM ID used by Kelvo(R) Services", .shortName = "ODM_ID", .byteOffset = 0, .bitLength = 32, .bitOffset = 0, .valueKind = 0, .flags = 0xE2, .contextMask = 0x6},
    {.fileId = 126, .itemId = 100, .name = "OEM Customizable Certificate 1", .shortName = "OEMCustomCert1", .byteOffset = 0, .bitLength = 776, .bitOffset = 0, .valueKind = 0, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x2},
    {.fileId = 126, .itemId = 124, .name = "OEM Customizable Certificate 1 Active", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 0, 1, 1}, .valueNames = {"False", "Not Active", "True", "Active"}, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 126, .itemId = 125, .name = "OEM Customizable Certificate 1 Friendly Name", .byteOffset = 0, .bitLength = 256, .bitOffset = 0, .valueKind = 1, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 126, .itemId = 126, .name = "OEM Customizable Certificate 1 Stream", .byteOffset = 0, .bitLength = 512, .bitOffset = 0, .valueKind = 0, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 127, .itemId = 100, .name = "OEM Customizable Certificate 2", .shortName = "OEMCustomCert2", .byteOffset = 0, .bitLength = 776, .bitOffset = 0, .valueKind = 0, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x2},
    {.fileId = 127, .itemId = 124, .name = "OEM Customizable Certificate 2 Active", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 0, 1, 1}, .valueNames = {"False", "Not Active", "True", "Active"}, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 127, .itemId = 125, .name = "OEM Customizable Certificate 2 Friendly Name", .byteOffset = 0, .bitLength = 256, .bitOffset = 0, .valueKind = 1, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 127, .itemId = 126, .name = "OEM Customizable Certificate 2 Stream", .byteOffset = 0, .bitLength = 512, .bitOffset = 0, .valueKind = 0, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 128, .itemId = 100, .name = "OEM Customizable Certificate 3", .shortName = "OEMCustomCert3", .byteOffset = 0, .bitLength = 776, .bitOffset = 0, .valueKind = 0, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x2},
    {.fileId = 128, .itemId = 124, .name = "OEM Customizable Certificate 3 Active", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 0, 1, 1}, .valueNames = {"False", "Not Active", "True", "Active"}, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 128, .itemId = 125, .name = "OEM Customizable Certificate 3 Friendly Name", .byteOffset = 0, .bitLength = 256, .bitOffset = 0, .valueKind = 1, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 128, .itemId = 126, .name = "OEM Customizable Certificate 3 Stream", .byteOffset = 0, .bitLength = 512, .bitOffset = 0, .valueKind = 0, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 129, .itemId = 100, .name = "OEM Default Certificate", .byteOffset = 0, .bitLength = 8, .bitOffset = 0, .valueKind = 0, .flags = 0x80, .required1 = 0x200, .contextMask = 0x2},
    {.fileId = 130, .itemId = 100, .name = "OEM Default Certificate 2", .byteOffset = 0, .bitLength = 8, .bitOffset = 0, .valueKind = 0, .flags = 0x80, .required1 = 0x200, .contextMask = 0x2},
    {.fileId = 130, .itemId = 124, .name = "OEM Default Certificate 2 Active", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 0, 1, 1}, .valueNames = {"False", "Not Active", "True", "Active"}, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 130, .itemId = 125, .name = "OEM Default Certificate 2 Friendly Name", .byteOffset = 0, .bitLength = 256, .bitOffset = 0, .valueKind = 1, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 130, .itemId = 126, .name = "OEM Default Certificate 2 Stream", .byteOffset = 0, .bitLength = 512, .bitOffset = 0, .valueKind = 0, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 131, .itemId = 100, .name = "OEM Default Certificate 3", .byteOffset = 0, .bitLength = 8, .bitOffset = 0, .valueKind = 0, .flags = 0x80, .required1 = 0x200, .contextMask = 0x2},
    {.fileId = 131, .itemId = 124, .name = "OEM Default Certificate 3 Active", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 0, 1, 1}, .valueNames = {"False", "Not Active", "True", "Active"}, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 131, .itemId = 125, .name = "OEM Default Certificate 3 Friendly Name", .byteOffset = 0, .bitLength = 256, .bitOffset = 0, .valueKind = 1, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 131, .itemId = 126, .name = "OEM Default Certificate 3 Stream", .byteOffset = 0, .bitLength = 512, .bitOffset = 0, .valueKind = 0, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 132, .itemId = 100, .name = "OEM Default Certificate 4", .byteOffset = 0, .bitLength = 8, .bitOffset = 0, .valueKind = 0, .flags = 0x80, .required1 = 0x200, .contextMask = 0x2},
    {.fileId = 132, .itemId = 124, .name = "OEM Default Certificate 4 Active", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 0, 1, 1}, .valueNames = {"False", "Not Active", "True", "Active"}, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 132, .itemId = 125, .name = "OEM Default Certificate 4 Friendly Name", .byteOffset = 0, .bitLength = 256, .bitOffset = 0, .valueKind = 1, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 132, .itemId = 126, .name = "OEM Default Certificate 4 Stream", .byteOffset = 0, .bitLength = 512, .bitOffset = 0, .valueKind = 0, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 133, .itemId = 100, .name = "OEM Default Certificate 5", .byteOffset = 0, .bitLength = 8, .bitOffset = 0, .valueKind = 0, .flags = 0x80, .required1 = 0x200, .contextMask = 0x2},
    {.fileId = 133, .itemId = 124, .name = "OEM Default Certificate 5 Active", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 0, 1, 1}, .valueNames = {"False", "Not Active", "True", "Active"}, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 133, .itemId = 125, .name = "OEM Default Certificate 5 Friendly Name", .byteOffset = 0, .bitLength = 256, .bitOffset = 0, .valueKind = 1, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 133, .itemId = 126, .name = "OEM Default Certificate 5 Stream", .byteOffset = 0, .bitLength = 512, .bitOffset = 0, .valueKind = 0, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 129, .itemId = 124, .name = "OEM Default Certificate Active", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 0, 1, 1}, .valueNames = {"False", "Not Active", "True", "Active"}, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 129, .itemId = 125, .name = "OEM Default Certificate Friendly Name", .byteOffset = 0, .bitLength = 256, .bitOffset = 0, .valueKind = 1, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 129, .itemId = 126, .name = "OEM Default Certificate Stream", .byteOffset = 0, .bitLength = 512, .bitOffset = 0, .valueKind = 0, .flags = 0x50, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 100, .itemId = 127, .name = "OEM Tag", .shortName = "OEM_TAG", .byteOffset = 516, .bitLength = 32, .bitOffset = 0, .valueKind = 0, .flags = 0xC2, .contextMask = 0x7},
    {.fileId = 100, .itemId = 128, .name = "OEMSkuRule", .byteOffset = 336, .bitLength = 32, .bitOffset = 0, .valueKind = 0, .flags = 0x82, .contextMask = 0x6},
    {.fileId = 134, .itemId = 100, .name = "Opt-in Policy", .shortName = "OptInPolicy", .byteOffset = 0, .bitLength = 5, .bitOffset = 0, .valueKind = 0, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 100, .itemId = 129, .name = "GRAVO Supported", .byteOffset = 336, .bitLength = 1, .bitOffset = 12, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"No", "Yes"}, .flags = 0xD2, .contextMask = 0x7},
    {.fileId = 135, .itemId = 100, .name = "PKI Domain Name Suffix", .shortName = "PkiDns", .byteOffset = 0, .bitLength = 1784, .bitOffset = 0, .valueKind = 1, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 100, .itemId = 130, .name = "PROC_MISSING", .byteOffset = 204, .bitLength = 8, .bitOffset = 0, .valueKind = 0, .valueCodes = {255}, .valueNames = {"No onboard glue logic"}, .flags = 0xC0, .contextMask = 0x6},
    {.fileId = 136, .itemId = 100, .name = "Post Manufacturing NVAR Config Enabled", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Yes", "No"}, .flags = 0x04, .contextMask = 0x3},
    {.fileId = 100, .itemId = 131, .name = "Processor Emulation", .byteOffset = 480, .bitLength = 3, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1, 2, 3, 4, 5, 6}, .valueNames = {"No Emulation", "Kelvo(R) Arvo", "Kelvo(R) Belto", "Kelvo(R) Corvi", "Kelvo(R) Delto", "Kelvo(R) Ervo", "Kelvo(R) Falto"}, .flags = 0xC0, .contextMask = 0x6},
    {.fileId = 137, .itemId = 100, .name = "RCFG/ZTC", .shortName = "Rcfg", .byteOffset = 0, .bitLength = 1, .bitOffset = 21, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xD2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 120, .itemId = 100, .name = "Redirection", .byteOffset = 0, .bitLength = 32, .bitOffset = 0, .valueKind = 0, .flags = 0x82, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 138, .itemId = 100, .name = "Redirection Privacy / Security Level", .alternateName = "Privacy/Security Level", .shortName = "Privacy/SecurityLevel", .byteOffset = 0, .bitLength = 2, .bitOffset = 0, .valueKind = 0, .valueCodes = {1, 2, 3}, .valueNames = {"Default", "Enhanced", "Extreme"}, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x7},
    {.fileId = 139, .itemId = 132, .name = "Reseal Timeout", .byteOffset = 0, .bitLength = 8, .bitOffset = 8, .valueKind = 0, .flags = 0x1E, .required1 = 0x200, .contextMask = 0x7},
    {.fileId = 140, .itemId = 100, .name = "Reserved ID used by Kelvo(R) Services", .shortName = "ReservedID", .byteOffset = 0, .bitLength = 32, .bitOffset = 0, .valueKind = 0, .flags = 0xE2, .contextMask = 0x6},
    {.fileId = 120, .itemId = 133, .name = "SOL", .byteOffset = 0, .bitLength = 1, .bitOffset = 2, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xD2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 141, .itemId = 100, .name = "Seal State", .byteOffset = 0, .bitLength = 32, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1, 2}, .valueNames = {"Disabled", "Enabled And Intact", "Enabled And Broken"}, .flags = 0x0E, .required1 = 0x200, .contextMask = 0x7},
    {.fileId = 139, .itemId = 134, .name = "Signing Policy", .byteOffset = 0, .bitLength = 8, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1, 2}, .valueNames = {"PMF and Seal signing", "PMF Signing Only", "No Signing"}, .flags = 0x1E, .required1 = 0x200, .contextMask = 0x7},
    {.fileId = 120, .itemId = 135, .name = "StorageState", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0xD2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 142, .itemId = 100, .name = "System Integrator ID used by Kelvo(R) Services", .shortName = "SystemIntegratorID", .byteOffset = 0, .bitLength = 32, .bitOffset = 0, .valueKind = 0, .flags = 0xE2, .contextMask = 0x6},
    {.fileId = 100, .itemId = 136, .name = "TLS", .byteOffset = 384, .bitLength = 1, .bitOffset = 21, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x10, .contextMask = 0x1},
    {.fileId = 100, .itemId = 137, .name = "Transport Layer Security Supported", .byteOffset = 336, .bitLength = 1, .bitOffset = 21, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"No", "Yes"}, .flags = 0xD2, .contextMask = 0x6},
    {.fileId = 100, .itemId = 138, .name = "Trudel Supported", .byteOffset = 336, .bitLength = 1, .bitOffset = 25, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x1E, .required1 = 0x200, .contextMask = 0x7},
    {.fileId = 100, .itemId = 139, .name = "Unconfigure On RTC", .shortName = "URTC", .byteOffset = 576, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Enabled", "Disabled"}, .flags = 0xD2, .contextMask = 0x6},
    {.fileId = 143, .itemId = 100, .name = "WLAN NIC Support", .byteOffset = 0, .bitLength = 32, .bitOffset = 0, .valueKind = 4, .flags = 0x00, .required1 = 0x200, .contextMask = 0x0},
    {.fileId = 100, .itemId = 140, .name = "WLAN Power Well", .shortName = "SetWLANPowerWell", .byteOffset = 192, .bitLength = 8, .bitOffset = 0, .valueKind = 0, .valueCodes = {128, 129, 130, 131, 134}, .valueNames = {"Disabled", "CoreWell", "SusWell", "ORAKWell", "WLAN Sleep via SLP_WLAN#"}, .flags = 0xC2, .required1 = 0x200, .contextMask = 0x6},
    {.fileId = 144, .itemId = 100, .name = "eDP Port Configuration", .shortName = "EDP_PORT_CFG", .byteOffset = 0, .bitLength = 8, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 12, 32, 33, 34, 36, 40, 48}, .valueNames = {"None/None", "A/None", "B/None", "A/B", "C/None", "C/A", "C/B", "D/None", "D/A", "D/B", "D/C", "F/None", "F/A", "F/B", "F/C", "F/D", "F/E"}, .flags = 0xE2, .contextMask = 0x6},
};

// The fuses as compiled; gFpfs is the working copy.
const OrakFileEntry kFpfsCompiled[fpfsListSize] = {
    {.fileId = 3, .itemId = 100, .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Enabled", "Disabled"}, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 7, .itemId = 100, .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Enabled", "Disabled"}, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 6, .itemId = 100, .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Enabled", "Disabled"}, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 4, .itemId = 100, .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 19, .itemId = 100, .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 21, .itemId = 100, .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 22, .itemId = 100, .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 35, .itemId = 100, .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 26, .itemId = 100, .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 36, .itemId = 100, .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 30, .itemId = 100, .name = "ACM SVN", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x5},
    {.fileId = 10, .itemId = 100, .name = "Anti Rollback Enabled", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 28, .itemId = 100, .name = "Anti Rollback SVN", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 32, .itemId = 100, .name = "BSMM SVN", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x5},
    {.fileId = 13, .itemId = 100, .name = "Data Clear Requires Token", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x20},
    {.fileId = 37, .itemId = 100, .name = "Debug Anti Rollback SVN", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 33, .itemId = 100, .name = "EK Revoke State", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Not Revoked", "Revoked"}, .flags = 0x43, .contextMask = 0x1},
    {.fileId = 5, .itemId = 100, .name = "Enable Kelvo (R) Kastr", .alternateName = "KASTR", .shortName = "KASTR", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x27},
    {.fileId = 14, .itemId = 100, .name = "Error Enforcement Policy 0", .shortName = "ENF0", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x22},
    {.fileId = 15, .itemId = 100, .name = "Error Enforcement Policy 1", .shortName = "ENF1", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x22},
    {.fileId = 25, .itemId = 100, .name = "FW TYPE", .byteOffset = 0, .bitLength = 3, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1, 2, 3}, .valueNames = {"Invalid", "QUENTA", "QUENTAEPO", "Other"}, .flags = 0x43, .contextMask = 0x18},
    {.fileId = 31, .itemId = 100, .name = "KM SVN", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x5},
    {.fileId = 18, .itemId = 100, .name = "Layout ID", .byteOffset = 0, .bitLength = 7, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x18},
    {.fileId = 16, .itemId = 100, .name = "OEM ID", .shortName = "OEM_DID", .byteOffset = 0, .bitLength = 16, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x1F},
    {.fileId = 23, .itemId = 100, .name = "OEM Key Manifest Present", .shortName = "OEM_KP", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Not Present", "Present"}, .secondValueNames = {"No", "Yes"}, .flags = 0x43, .contextMask = 0xD},
    {.fileId = 17, .itemId = 100, .name = "OEM Platform ID", .shortName = "OEM_PID", .byteOffset = 0, .bitLength = 16, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x1F},
    {.fileId = 29, .itemId = 100, .name = "OEM Public Key Hash", .shortName = "OEM_CRD", .byteOffset = 0, .bitLength = 256, .bitOffset = 0, .valueKind = 0, .flags = 0x63, .contextMask = 0x1F},
    {.fileId = 27, .itemId = 100, .name = "OEM Secure Boot Policy", .shortName = "Ferrol", .byteOffset = 0, .bitLength = 16, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x1F},
    {.fileId = 27, .itemId = 1, .name = "CPU Debugging", .byteOffset = 0, .bitLength = 1, .bitOffset = 1, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Enabled", "Disabled"}, .flags = 0x53, .contextMask = 0x3},
    {.fileId = 27, .itemId = 2, .name = "BSP Initialization", .byteOffset = 0, .bitLength = 1, .bitOffset = 2, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Enabled", "Disabled"}, .flags = 0x53, .contextMask = 0x3},
    {.fileId = 27, .itemId = 3, .name = "Protect BIOS Environment Enabled", .alternateName = "Protect BIOS Environment", .byteOffset = 0, .bitLength = 1, .bitOffset = 3, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x53, .contextMask = 0x3},
    {.fileId = 27, .itemId = 4, .name = "Measured Boot Enabled", .alternateName = "Measured Boot", .byteOffset = 0, .bitLength = 1, .bitOffset = 4, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x53, .contextMask = 0x3},
    {.fileId = 27, .itemId = 5, .name = "Verified Boot Enabled", .alternateName = "Verified Boot", .byteOffset = 0, .bitLength = 1, .bitOffset = 5, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x53, .contextMask = 0x3},
    {.fileId = 27, .itemId = 6, .name = "Key Manifest ID", .byteOffset = 0, .bitLength = 4, .bitOffset = 6, .valueKind = 0, .flags = 0x53, .contextMask = 0x7},
    {.fileId = 27, .itemId = 7, .name = "Force Ferrol ACM Enabled", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x53, .contextMask = 0x2},
    {.fileId = 27, .itemId = 8, .name = "S3 Optimization Disabled", .byteOffset = 0, .bitLength = 1, .bitOffset = 10, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x53, .contextMask = 0x2},
    {.fileId = 34, .itemId = 100, .name = "KASTR Lockout Override Counter", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .flags = 0x43, .contextMask = 0x1},
    {.fileId = 20, .itemId = 100, .name = "Persistent PRTC Backup Power", .shortName = "NCC", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Enabled", "Disabled"}, .secondValueNames = {"Exists", "None"}, .flags = 0x43, .contextMask = 0xF},
    {.fileId = 12, .itemId = 100, .name = "RPMB Migration Done", .shortName = "RMD", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x25},
    {.fileId = 11, .itemId = 100, .name = "RPMC Support", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x0},
    {.fileId = 9, .itemId = 100, .name = "SOC Config Lock", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Not Done", "Done"}, .secondValueNames = {"Disabled", "Enabled"}, .flags = 0x43, .contextMask = 0x5},
    {.fileId = 8, .itemId = 100, .name = "SPI Boot Source", .shortName = "SPI", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Enabled", "Disabled"}, .flags = 0x43, .contextMask = 0x25},
    {.fileId = 24, .itemId = 100, .name = "Vasko Supported", .alternateName = "VASKO Supported", .shortName = "VaskoSupp", .byteOffset = 0, .bitLength = 1, .bitOffset = 0, .valueKind = 0, .valueCodes = {0, 1}, .valueNames = {"Disabled", "Enabled"}, .secondValueNames = {"No", "Yes"}, .flags = 0x43, .contextMask = 0xF},
};
// clang-format on

// The working copies the tools use; loaded from the compiled rows before
// main and again at every reset and initialisation.
OrakFileEntry gNvars[nvarsListSize];
OrakFileEntry gFpfs[fpfsListSize];

namespace {

// The information tool shows entries under their alternate names.
u32 gUseAlternateNames = 0;

void LoadCompiledTables() {
  std::memcpy(gNvars, kNvarsCompiled, sizeof(gNvars));
  std::memcpy(gFpfs, kFpfsCompiled, sizeof(gFpfs));
}

struct CompiledTablesLoader {
  CompiledTablesLoader() { LoadCompiledTables(); }
} gCompiledTablesLoader;

// Links the entries of one table to their headers, in table order.
ToolErrorCode LinkTable(OrakFileEntry* entries, u32 count, OrakFileHeader* headers,
                        u32 headerCount) {
  for (u32 i = 0; i < count; ++i) {
    OrakFileEntry& entry = entries[i];
    for (u32 h = 0; h < headerCount; ++h) {
      if (headers[h].fileId == entry.fileId) {
        entry.header = &headers[h];
        break;
      }
    }
    if (entry.header == nullptr) return kToolInternalError;
  }
  return kToolSuccess;
}

void UseAlternateNames(OrakFileEntry* entries, u32 count, bool valueNames) {
  for (u32 i = 0; i < count; ++i) {
    OrakFileEntry& entry = entries[i];
    if (entry.alternateName[0] != '\0') {
      // An alternate name that does not fit leaves the name as it was.
      (void)CopyStr(entry.name, sizeof(entry.name), entry.alternateName);
    }
    if (valueNames && entry.alternateValueNames[0][0] != '\0') {
      std::memcpy(entry.valueNames, entry.alternateValueNames, sizeof(entry.valueNames));
    }
  }
}

// The entries without a name are reached by id only.
bool Matches(const OrakFileEntry& entry, const char* text) {
  if (text[0] == '\0') return false;
  return Compare(entry.name, text) == 0 ||
         (entry.shortName[0] != '\0' && Compare(entry.shortName, text) == 0);
}

// The tables a lookup walks, fuses first.
struct TableView {
  OrakFileEntry* entries;
  u32 count;
};

u32 TablesFor(u32 table, TableView views[2]) {
  switch (table) {
    case kOrakTableFuses:
      views[0] = {gFpfs, fpfsListSize};
      return 1;
    case kOrakTableVariables:
      views[0] = {gNvars, nvarsListSize};
      return 1;
    case kOrakTableBoth:
      views[0] = {gFpfs, fpfsListSize};
      views[1] = {gNvars, nvarsListSize};
      return 2;
    default:
      return 0;
  }
}

int QsortByName(const void* a, const void* b) {
  return CompareOrakFileNames(*static_cast<OrakFileEntry* const*>(a),
                              *static_cast<OrakFileEntry* const*>(b));
}

}  // namespace

void SetOrakFileAlternateNames(u32 informationTool) {
  gUseAlternateNames = informationTool != 0 ? 1 : 0;
}

void ResetOrakFileTables() {
  gUseAlternateNames = 0;
  LoadCompiledTables();
}

ToolErrorCode InitVarsTable() {
  std::memcpy(gNvars, kNvarsCompiled, sizeof(gNvars));
  u32 status = LinkTable(gNvars, nvarsListSize, gNvarsHeaders, nvarsFilesListSize);
  if (status != kToolSuccess) return status;
  if (gUseAlternateNames != 0) UseAlternateNames(gNvars, nvarsListSize, true);
  return kToolSuccess;
}

ToolErrorCode InitFpfsTable() {
  std::memcpy(gFpfs, kFpfsCompiled, sizeof(gFpfs));
  u32 status = LinkTable(gFpfs, fpfsListSize, gFpfsHeaders, fpfsFilesListSize);
  if (status != kToolSuccess) return status;
  if (gUseAlternateNames != 0) UseAlternateNames(gFpfs, fpfsListSize, false);
  return kToolSuccess;
}

u32 IsHashedUpdatableVar(u32 fileId) { return fileId >= 126 && fileId <= 128 ? 1 : 0; }

u32 IsSvnFpf(const OrakFileEntry* entry) {
  if (entry == nullptr || entry->header == nullptr) return 0;
  if ((entry->flags & kOrakFlagBitField) != 0) return 0;
  return entry->bitLength != entry->header->sizeInBits ? 1 : 0;
}

const char* GetOrakFileShortName(const OrakFileEntry* entry, u32 fallBack) {
  if (entry == nullptr) return "";
  if (fallBack == 0 || entry->shortName[0] != '\0') return entry->shortName;
  return entry->name;
}

ToolErrorCode GetOrakFileEntryByName(const char* text, OrakFileEntry* out, u32 table) {
  if (text == nullptr || out == nullptr) return kToolInternalError;
  TableView views[2];
  const u32 tables = TablesFor(table, views);
  for (u32 t = 0; t < tables; ++t) {
    for (u32 i = 0; i < views[t].count; ++i) {
      if (Matches(views[t].entries[i], text)) {
        *out = views[t].entries[i];
        return kToolSuccess;
      }
    }
  }
  return kErrOrakFileNotFound;
}

ToolErrorCode GetOrakFileEntryByID(u32 fileId, u32 itemId, OrakFileEntry* out, u32 table) {
  if (out == nullptr) return kToolInternalError;
  TableView views[2];
  const u32 tables = TablesFor(table, views);
  for (u32 t = 0; t < tables; ++t) {
    for (u32 i = 0; i < views[t].count; ++i) {
      const OrakFileEntry& entry = views[t].entries[i];
      if (entry.header != nullptr && entry.header->fileId == fileId && entry.itemId == itemId) {
        *out = entry;
        return kToolSuccess;
      }
    }
  }
  return kErrOrakFileNotFound;
}

i32 CompareOrakFileNames(const OrakFileEntry* a, const OrakFileEntry* b) {
  if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
  return Compare(a->name, b->name);
}

void SortOrakFilesByName(OrakFileEntry** entries, u32 count) {
  if (entries == nullptr || count < 2) return;
  std::qsort(entries, count, sizeof(*entries), QsortByName);
}

void OrakFileDisplayBuffer(const u8* bytes, u64 length, u32 start) {
  if (bytes == nullptr || length == 0 || start >= length) return;
  // The dump shows the bytes from start to the end of the buffer.
  const u64 count = length - start;
  NormalMessage(328);
  for (u64 row = 0; row < count; row += 16) {
    char line[16 + 16 * 3 + 1];
    u32 used = 0;
    for (u64 place = 0; place < 16; ++place) {
      const u64 offset = row + place;
      if (offset < count) {
        used += static_cast<u32>(
            snprintf(line + used, sizeof(line) - used, "%02X ", bytes[start + offset]));
      } else {
        used += static_cast<u32>(snprintf(line + used, sizeof(line) - used, "   "));
      }
    }
    TextOutput(kMessageNormal, "\n  0x%04X : %s", static_cast<u32>(row), line);
  }
  NormalMessage(328);
}

void DumpOrakFileBytes(const u8* bytes, u64 length, u32 start) {
  OrakFileDisplayBuffer(bytes, length, start);
}

ToolErrorCode DisplaySupportedOrakFiles(u32 restrictedList, u32 table, u32 contextMask) {
  if (table != kOrakTableFuses && table != kOrakTableVariables) return kToolInternalError;
  const bool fuses = table == kOrakTableFuses;
  OrakFileEntry* entries = fuses ? gFpfs : gNvars;
  const u32 count = fuses ? fpfsListSize : nvarsListSize;
  auto selection =
      static_cast<OrakFileEntry**>(ZelAllocateZeroMemory(sizeof(OrakFileEntry*) * count));
  if (selection == nullptr) return kToolAllocationError;

  u32 selected = 0;
  for (u32 i = 0; i < count; ++i) {
    OrakFileEntry& entry = entries[i];
    if ((entry.flags & kOrakFlagNeverListed) != 0) continue;
    if ((entry.contextMask & contextMask) == 0) continue;
    if (restrictedList != 0 && (entry.flags & kOrakFlagRestrictedList) == 0) continue;
    u32 eligible[2] = {0, 0};
    const u32 status = CheckEligibility(entry.required1, entry.required2, entry.excluded1,
                                        entry.excluded2, eligible);
    if (status != kToolSuccess) {
      ErrorMessage(status);
      ZelFreeMemory(selection);
      return status;
    }
    if (IsEligibleDependency(eligible) == 0) continue;
    selection[selected++] = &entry;
  }

  NormalMessage(fuses ? 22 : 23);
  SortOrakFilesByName(selection, selected);
  const bool supportedPlatform = RetrieveVrkType() == kSupportedPlatformType;
  for (u32 i = 0; i < selected; ++i) {
    const OrakFileEntry& entry = *selection[i];
    if (supportedPlatform && entry.shortName[0] != '\0') {
      TextOutput(kMessageNormal, fuses ? "\"%s\" (\"%s\")\n" : "\"%s\" (same as \"%s\")\n",
                 entry.name, entry.shortName);
    } else {
      TextOutput(kMessageNormal, "\"%s\"\n", entry.name);
    }
  }

  u32 skuType = 0;
  const u32 status = GetSkuType(&skuType);
  if (status != kToolSuccess) {
    ErrorMessage(status);
    ZelFreeMemory(selection);
    return status;
  }
  if (!fuses && skuType == kSkuTypeCorporate) NormalMessage(540);
  ZelFreeMemory(selection);
  return kToolSuccess;
}
