#include "infotool/feature_table.h"

#include "engine/engine_queries.h"
#include "engine/platform_info.h"

// Rows in display order: {id, name (common text), getter, excluded word 1,
// excluded word 2, required word 1, required word 2, retrievable, layout,
// parent id}. The masks name the platform-dependency bits.
// clang-format off
const FeatureEntry featureList[] = {
    /*   0 */ {57, 713, nullptr, 0, 0, kDepCorp, 0, 0, 0, 0},  // "Kelvo(R) Ferrasec code versions:\n"
    /*   1 */ {58, 714, nullptr, 0, 0, kDepCons, 0, 0, 0, 0},  // "Kelvo(R) ORAK code versions:\n"
    /*   2 */ {41, 697, GetBiosVer, 0, 0, 0, 0, 1, 0, 0},  // "BIOS Version"
    /*   3 */ {42, 698, GetOrakBxVer, 0, 0, 0, 0, 1, 0, 0},  // "ORAKBX Version"
    /*   4 */ {7, 663, GetGbeVersion, 0, kDepHa13Vrk, kDepSpi, 0, 1, 0, 0},  // "GbE Version"
    /*   5 */ {8, 664, GetDescVersion, 0, 0, kDepSpi, 0, 1, 0, 0},  // "Descriptor Version"
    /*   6 */ {43, 699, GetVendorInfo, 0, 0, 0, 0, 1, 0, 0},  // "Vendor ID"
    /*   7 */ {45, 701, GetFwVersion, 0, 0, 0, 0, 1, 0, 0},  // "FW Version"
    /*   8 */ {14, 670, GetMarvekVer, 0, 0, kDepOsCode0, 0, 1, 0, 0},  // "MARVEK Version"
    /*   9 */ {13, 669, GetTavikDriverVer, kDepOsCode2 | kDepOsCode3, 0, 0, 0, 1, 0, 0},  // "OXU Driver Version"
    /*  10 */ {16, 672, GetWirelessHwVer, kDepOsCode2 | kDepOsCode3, 0, kDepCorp, 0, 1, 0, 0},  // "Wireless Hardware Version"
    /*  11 */ {15, 671, GetWirelessDriverVer, kDepOsCode2 | kDepOsCode3, 0, kDepCorp, 0, 1, 0, 0},  // "Wireless Driver Version"
    /*  12 */ {56, 712, nullptr, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /*  13 */ {0, 712, DisplayIpuVersions, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /*  14 */ {56, 712, nullptr, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /*  15 */ {59, 715, nullptr, 0, 0, 0, 0, 1, 0, 0},  // "VRK Information"
    /*  16 */ {44, 700, GetVrkVer, 0, 0, 0, 0, 1, 0, 59},  // "VRK Version"
    /*  17 */ {60, 716, GetVrkDeviceId, 0, 0, 0, 0, 1, 0, 59},  // "VRK Device ID"
    /*  18 */ {61, 717, GetVrkStepData, 0, 0, 0, 0, 1, 0, 59},  // "VRK Step Data"
    /*  19 */ {62, 718, GetVrkSkuType, 0, 0, 0, 0, 1, 0, 59},  // "VRK SKU Type"
    /*  20 */ {63, 719, GetVrkReplacementCounter, 0, 0, 0, 0, 1, 0, 59},  // "VRK Replacement Counter"
    /*  21 */ {64, 720, GetVrkReplacementState, 0, 0, 0, 0, 1, 0, 59},  // "VRK Replacement State"
    /*  22 */ {65, 721, GetVrkUnlockState, 0, 0, 0, 0, 1, 0, 59},  // "VRK Unlocked State"
    /*  23 */ {56, 712, nullptr, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /*  24 */ {40, 696, GetFwCap, 0, 0, 0, 0, 1, 0, 0},  // "FW Capabilities"
    /*  25 */ {56, 712, nullptr, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /*  26 */ {47, 703, GetBrantelPresentEnablement, 0, 0, kDepVelmo, 0, 0, 7, 40},  // "Kelvo(R) Brantel - "
    /*  27 */ {48, 704, GetMrvPresentEnablement, 0, 0, kDepMrv, 0, 0, 7, 40},  // "Kelvo(R) Mervane - "
    /*  28 */ {49, 705, GetGravPresentEnablement, 0, 0, 0, 0, 0, 7, 40},  // "Gravo - "
    /*  29 */ {50, 706, GetFenwoPresentEnablement, 0, 0, 0, 0, 0, 7, 40},  // "Kelvo(R) Fenwo - "
    /*  30 */ {51, 707, GetMdnsPresentEnablement, 0, 0, 0, 0, 0, 7, 40},  // "Service Advertisement & Discovery - "
    /*  31 */ {52, 708, GetKastrPresentEnablement, 0, 0, 0, 0, 0, 7, 40},  // "Kelvo(R) Kastr - "
    /*  32 */ {53, 709, GetRtcMPersentEnablement, 0, 0, 0, 0, 0, 7, 40},  // "Persistent RTC and Memory - "
    /*  33 */ {67, 723, GetIntTouchPresentEnablement, 0, 0, kDepEnablementBit4, 0, 0, 7, 40},  // "Kelvo(R) Tactra and Stylus - "
    /*  34 */ {109, 760, GetTRUPersentEnablement, 0, 0, 0, 0, 0, 8, 40},  // "Kelvo(R) Trudel - "
    /*  35 */ {56, 712, nullptr, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /*  36 */ {100, 751, GetIomValidBit, 0, 0, kDepIomPartition, 0, 1, 0, 0},  // "IOM Valid state"
    /*  37 */ {101, 752, GetIomDoneBit, 0, 0, kDepIomPartition, 0, 1, 0, 0},  // "IOM Done state"
    /*  38 */ {102, 753, GetMgValidBit, 0, 0, kDepMgpPartition, 0, 1, 0, 0},  // "MG Valid state"
    /*  39 */ {103, 754, GetMgDoneBit, 0, 0, kDepMgpPartition, 0, 1, 0, 0},  // "MG Done state"
    /*  40 */ {104, 755, GetZunValidBit, 0, 0, kDepZunPartition, 0, 1, 0, 0},  // "ZUN Valid state"
    /*  41 */ {105, 756, GetZunDoneBit, 0, 0, kDepZunPartition, 0, 1, 0, 0},  // "ZUN Done state"
    /*  42 */ {56, 712, nullptr, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /*  43 */ {0, 712, DisplayNvars, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /*  44 */ {56, 712, nullptr, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /*  45 */ {46, 702, GetFwType, 0, 0, 0, 0, 1, 0, 0},  // "FW Type"
    /*  46 */ {2, 658, GetBrantelState, 0, 0, kDepCorp, 0, 1, 0, 0},  // "Kelvo(R) BRANTEL State"
    /*  47 */ {10, 666, GetOrakLastReset, 0, 0, 0, 0, 1, 0, 0},  // "Last ORAK reset reason"
    /*  48 */ {3, 659, GetBiosConfigLock, 0, 0, kDepSpi, 0, 1, 0, 0},  // "BIOS Config Lock"
    /*  49 */ {4, 660, GetGbeConfigLock, 0, kDepHa13Vrk, kDepLan | kDepSpi, 0, 1, 0, 0},  // "GbE Config Lock"
    /*  50 */ {5, 661, GetHostReadAccessToOrak, 0, 0, kDepSpi, 0, 1, 0, 0},  // "Host Read Access to ORAK"
    /*  51 */ {6, 662, GetHostWriteAccessToOrak, 0, 0, kDepSpi, 0, 1, 0, 0},  // "Host Write Access to ORAK"
    /*  52 */ {78, 734, GetHostReadAccessToEc, 0, kDepHa13Vrk, kDepSpi, 0, 1, 0, 0},  // "Host Read Access to EC"
    /*  53 */ {79, 735, GetHostWriteAccessToEc, 0, kDepHa13Vrk, kDepSpi, 0, 1, 0, 0},  // "Host Write Access to EC"
    /*  54 */ {11, 667, GetSpiFlashId1, 0, 0, kDepSpi, 0, 1, 0, 0},  // "SPI Flash ID 1"
    /*  55 */ {12, 668, GetSpiFlashId2, 0, 0, kDepSpi, 0, 1, 0, 0},  // "SPI Flash ID 2"
    /*  56 */ {9, 665, GetBiosBootState, 0, 0, 0, 0, 1, 0, 0},  // "BIOS boot State"
    /*  57 */ {21, 677, GetBrantelLinkStatus, 0, 0, kDepBrantelMng | kDepCorp, 0, 1, 0, 0},  // "Link Status"
    /*  58 */ {25, 681, GetBrantelSystemUuid, 0, 0, kDepBrantelMng | kDepCorp, 0, 1, 0, 0},  // "System UUID"
    /*  59 */ {19, 675, GetBrantelMacAddress, 0, 0, kDepBrantelMng | kDepLan, 0, 1, 0, 0},  // "MAC Address"
    /*  60 */ {22, 678, GetBrantelIpv4Addr, 0, 0, kDepBrantelMng | kDepLan, 0, 1, 0, 0},  // "IPv4 Address"
    /*  61 */ {20, 676, GetBrantelWirelessMacAddr, 0, 0, kDepVelmo | kDepCorp | kDepIpv4WlanHw, 0, 1, 0, 0},  // "Wireless MAC Address"
    /*  62 */ {32, 688, GetBrantelWirelessIpv4Addr, 0, 0, kDepVelmo | kDepCorp | kDepIpv4WlanHw, 0, 1, 0, 0},  // "Wireless IPv4 Address"
    /*  63 */ {24, 680, GetBrantelIpv6Enable, 0, 0, kDepBrantelMng | kDepCorp | kDepIpv6 | kDepIpv6LanHw, 0, 1, 0, 0},  // "IPv6 Enablement"
    /*  64 */ {23, 679, GetBrantelIpv6Addr, 0, 0, kDepIpv6LanAddr | kDepBrantelMng | kDepCorp | kDepIpv6 | kDepIpv6LanHw, 0, 1, 0, 0},  // "IPv6 Address"
    /*  65 */ {34, 690, GetBrantelWirelessIpv6Enable, kDepMrv, 0, kDepBrantelMng | kDepCorp | kDepIpv6 | kDepIpv6WlanHw, 0, 1, 0, 0},  // "Wireless IPv6 Enablement"
    /*  66 */ {33, 689, GetBrantelWirelessIpv6Addr, kDepMrv, 0, kDepIpv6WlanAddr | kDepBrantelMng | kDepCorp | kDepIpv6 | kDepIpv6WlanHw, 0, 1, 0, 0},  // "Wireless IPv6 Address"
    /*  67 */ {18, 674, GetBrantelConfigState, 0, 0, kDepBrantelMng | kDepCorp, 0, 1, 0, 0},  // "Configuration State"
    /*  68 */ {17, 673, GetBrantelProvisioningMode, 0, 0, kDepBrantelMng | kDepCorp, 0, 1, 0, 0},  // "Provisioning Mode"
    /*  69 */ {35, 691, GetSlot1SysIndIDFeature, 0, 0, 0, kDepHa11Vrk, 1, 0, 0},  // "Slot 1 Board Manufacturer"
    /*  70 */ {36, 692, GetSlot2SysIndIDFeature, 0, 0, 0, kDepHa11Vrk, 1, 0, 0},  // "Slot 2 System Assembler"
    /*  71 */ {37, 693, GetSlot3SysIndIDFeature, 0, 0, 0, kDepHa11Vrk, 1, 0, 0},  // "Slot 3 Reserved"
    /*  72 */ {38, 694, GetAutobistFeature, 0, 0, 0, 0, 1, 0, 0},  // "M3 Autotest"
    /*  73 */ {39, 695, GetClinkAllowedStateFeature, 0, 0, kDepCorp, 0, 1, 0, 0},  // "C-link Status"
    /*  74 */ {26, 682, GetWlanUcodeMismatch, 0, 0, kDepBrantelMng | kDepCorp, 0, 1, 0, 0},  // "Wireless Micro-code Mismatch"
    /*  75 */ {28, 684, GetWlanUcodeFw, 0, 0, kDepBrantelMng | kDepCorp, 0, 1, 0, 0},  // "Wireless Micro-code ID in Firmware"
    /*  76 */ {27, 683, GetWlanUcodeFwName, 0, 0, kDepBrantelMng | kDepCorp, 0, 1, 0, 0},  // "Wireless LAN in Firmware"
    /*  77 */ {30, 686, GetWlanHwId, 0, 0, kDepBrantelMng | kDepCorp, 0, 1, 0, 0},  // "Wireless Hardware ID"
    /*  78 */ {29, 685, GetWlanHwName, 0, 0, kDepBrantelMng | kDepCorp, 0, 1, 0, 0},  // "Wireless LAN Hardware"
    /*  79 */ {31, 687, GetLoclIdFeature, 0, 0, kDepCorp, 0, 1, 0, 0},  // "Localized Language"
    /*  80 */ {80, 736, GetPrevoGid, kDepCryptoDis, 0, 0, 0, 1, 0, 0},  // "PREVO Group ID"
    /*  81 */ {95, 746, GetKeyboxProv, kDepCryptoDis, 0, 0, 0, 1, 0, 0},  // "Keybox"
    /*  82 */ {84, 740, GetRpSupport, 0, kDepHa11Vrk, kDepSpi, 0, 1, 0, 0},  // "RPMC Replay Protection"
    /*  83 */ {85, 741, GetRpBindingCounter, 0, kDepHa11Vrk, kDepSpi, 0, 1, 0, 0},  // "RPMC Replay Protection Bind Counter"
    /*  84 */ {87, 743, GetRpBindStatus, 0, kDepHa11Vrk, kDepSpi, 0, 1, 0, 0},  // "RPMC Replay Protection Bind Status"
    /*  85 */ {88, 744, GetRpRebindingAllowed, 0, kDepHa11Vrk, kDepSpi, 0, 1, 0, 0},  // "RPMC Replay Protection Rebind"
    /*  86 */ {89, 745, GetRpMaxRebinds, 0, kDepHa11Vrk, kDepSpi, 0, 1, 0, 0},  // "RPMC Replay Protection Max Rebind"
    /*  87 */ {86, 742, GetRpStorageDeviceType, 0, kDepHa11Vrk, 0, 0, 1, 0, 0},  // "Storage Device Type"
    /*  88 */ {90, 333, GetRpSupport, kDepSpi, kDepHa11Vrk, 0, 0, 1, 0, 0},  // "RPMB Replay Protection"
    /*  89 */ {91, 334, GetRpBindingCounter, kDepSpi, kDepHa11Vrk, 0, 0, 1, 0, 0},  // "RPMB Replay Protection Bind Counter"
    /*  90 */ {92, 335, GetRpBindStatus, kDepSpi, kDepHa11Vrk, 0, 0, 1, 0, 0},  // "RPMB Replay Protection Bind Status"
    /*  91 */ {93, 336, GetRpRebindingAllowed, kDepSpi, kDepHa11Vrk, 0, 0, 1, 0, 0},  // "RPMB Replay Protection Rebind"
    /*  92 */ {94, 337, GetRpMaxRebinds, kDepSpi, kDepHa11Vrk, 0, 0, 1, 0, 0},  // "RPMB Replay Protection Max Rebind"
    /*  93 */ {97, 748, GetRbeMinArbSvn, 0, 0, 0, 0, 1, 0, 0},  // "Minimum Allowed Anti Rollback SVN"
    /*  94 */ {98, 749, GetRbeExeArbSvn, 0, 0, 0, 0, 1, 0, 0},  // "Image Anti Rollback SVN"
    /*  95 */ {99, 750, GetTcbSvn, 0, 0, 0, 0, 1, 0, 0},  // "Trusted Computing Base SVN"
    /*  96 */ {111, 762, GetReKeyNeeded, kDepCryptoDis, 0, 0, 0, 1, 0, 0},  // "Re-key needed"
    /*  97 */ {96, 747, GetHwBindingEnabled, 0, 0, 0, 0, 1, 0, 0},  // "HW Binding"
    /*  98 */ {66, 722, GetFusesDump, 0, 0, 0, 0, 1, 6, 0},  // "FPF State"
    /*  99 */ {110, 761, GetSmlink0bMctpAddres, 0, 0, kDepCorp, 0, 1, 0, 0},  // "Kelvo(R) SMLink0b MCTP Address"
    /* 100 */ {56, 712, nullptr, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /* 101 */ {68, 724, GetTouchVendorId, 0, 0, kDepEnablementBit4, 0, 1, 0, 0},  // "Touch - Vendor ID"
    /* 102 */ {69, 725, GetTouchDevId, 0, 0, kDepEnablementBit4, 0, 1, 0, 0},  // "Touch - Device ID"
    /* 103 */ {70, 726, GetTouchHwRev, 0, 0, kDepEnablementBit4, 0, 1, 0, 0},  // "Touch - HW Revision ID"
    /* 104 */ {71, 727, GetTouchFwRev, 0, 0, kDepEnablementBit4, 0, 1, 0, 0},  // "Touch - FW Revision ID"
    /* 105 */ {72, 728, GetTouchFrameSize, 0, 0, kDepEnablementBit4, 0, 1, 0, 0},  // "Touch - Frame Size"
    /* 106 */ {73, 729, GetTouchFeedbackSize, 0, 0, kDepEnablementBit4, 0, 1, 0, 0},  // "Touch - Feedback Size"
    /* 107 */ {74, 730, GetTouchSensorMode, 0, 0, kDepEnablementBit4, 0, 1, 0, 0},  // "Touch - Sensor Mode"
    /* 108 */ {75, 731, GetTouchMaxNumPoint, 0, 0, kDepEnablementBit4, 0, 1, 0, 0},  // "Touch - Maximum Number of Touch Point"
    /* 109 */ {76, 732, GetTouchSpiFreq, 0, 0, kDepEnablementBit4, 0, 1, 0, 0},  // "Touch - SPI Frequency"
    /* 110 */ {77, 733, GetTouchSpiIoMode, 0, 0, kDepEnablementBit4, 0, 1, 0, 0},  // "Touch - SPI I/O Mode"
    /* 111 */ {56, 712, nullptr, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /* 112 */ {54, 710, nullptr, 0, 0, 0, 0, 0, 1, 0},  // "FPF         UEP         ORAK FW"
    /* 113 */ {1, 712, DisplayFpfCurrentState, 0, 0, 0, 0, 0, 0, 0},  // (empty)
    /* 114 */ {55, 711, nullptr, 0, 0, 0, 0, 0, 1, 0},  // "---         ---         -----"
    /* 115 */ {106, 757, GetFpfEnfHw, 0, 0, 0, kDepHa11Vrk, 1, 3, 0},  // "Enforcement Policy FPF"
    /* 116 */ {107, 758, GetFpfEnfUep, 0, 0, 0, kDepHa11Vrk, 1, 4, 0},  // "Enforcement Policy UEP"
    /* 117 */ {108, 759, GetFpfEnfFw, 0, 0, 0, kDepHa11Vrk, 1, 5, 0},  // "Enforcement Policy ORAK FW"
    /* 118 */ {0, 712, DisplayFpfs, 0, 0, 0, 0, 0, 0, 0},  // (empty)
};
// clang-format on

const u32 gFeatureListSize = sizeof(featureList) / sizeof(featureList[0]);
static_assert(sizeof(featureList) / sizeof(featureList[0]) == 119);

// The order is the display order of the partition versions.
const PartitionMapEntry gPartitionMap[kPartitionMapSize] = {
    {PartitionId("PMCP"), "PMC"},      {PartitionId("OEMP"), "OEM"},  {PartitionId("YEXC"), "YEXC"},
    {PartitionId("IUNP"), "IUN"},      {PartitionId("LOCL"), "LOCL"}, {PartitionId("WCOD"), "WCOD"},
    {PartitionId("IOMP"), "IOM"},      {PartitionId("NPHY"), "NPHY"}, {PartitionId("ZUNP"), "ZUN"},
    {PartitionId("DPHY"), "ha21 PHY"}, {PartitionId("VRKC"), "VRKC"}, {PartitionId("ISIF"), "ISIF"},
    {PartitionId("ISIC"), "ISIC"},     {PartitionId("SAMF"), "SAMF"}, {PartitionId("PPHY"), "PPHY"},
    {kPartitionMapEnd, "UNKNOWN"},
};

char gPlatformFeatureValue[kFeatureValueSize];
