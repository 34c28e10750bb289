#include "infotool/getters_platform.h"

#include <cstring>

#include "engine/engine_queries.h"
#include "engine/flash_descriptor.h"
#include "engine/platform_info.h"
#include "engine/tavik_transport.h"
#include "framework/byte_order.h"
#include "framework/message_catalogue.h"
#include "framework/output.h"
#include "framework/string_helpers.h"
#include "infotool/getter_support.h"

namespace {

// Common texts of these getters.
constexpr u32 kTextRangeBase = 133;        // "Protected Range Register Base #%d 0x%X\n"
constexpr u32 kTextRangeLimit = 134;       // "Protected Range Register Limit #%d 0x%X\n"
constexpr u32 kTextUnknownId = 135;        // "Unknown (0x%02X)"
constexpr u32 kTextLinkDown = 136;         // "Link Down"
constexpr u32 kTextNotStarted = 138;       // "Not Started"
constexpr u32 kTextInProcess = 139;        // "In Process"
constexpr u32 kTextCompleted = 140;        // "Completed"
constexpr u32 kTextMacAddress = 141;       // "%02x-%02x-%02x-%02x-%02x-%02x"
constexpr u32 kTextPki = 144;              // "PKI"
constexpr u32 kTextNone = 145;             // "None"
constexpr u32 kTextHex16 = 146;            // "0x%04X"
constexpr u32 kTextNoWlanCard = 147;       // "No Kelvo WLAN card installed"
constexpr u32 kTextSensorNotFound = 148;   // "Sensor Not Found"
constexpr u32 kTextHid = 149;              // "HID"
constexpr u32 kTextRawData = 150;          // "Raw Data"
constexpr u32 kTextMegahertz = 151;        // "%d  Mhz"
constexpr u32 kTextDual = 153;             // "Dual"
constexpr u32 kTextQuad = 154;             // "Quad"
constexpr u32 kTextUuid = 72;              // the 8-4-4-4-12 form
constexpr u32 kTextNonVelmoWireless = 73;  // "Found an Kelvo non-Velmo Wireless device\n"
// Value texts the catalogue does not hold.
constexpr char kValueLinkUp[] = "Link Up";
constexpr char kValueSingle[] = "Single";
constexpr char kValueTouchHex[] = "0x%X";
constexpr char kValueIpv4[] = "%d.%d.%d.%d";

// Provisioning states and modes of the management application.
constexpr u32 kProvisioningNotStarted = 0;
constexpr u32 kProvisioningInProcess = 1;
constexpr u32 kProvisioningCompleted = 2;
constexpr u32 kProvisioningModeNone = 0;
constexpr u32 kProvisioningModePki = 2;

// SPI frequency codes of the touch record and their megahertz.
constexpr u8 kTouchSpiFrequency17 = 1;
constexpr u8 kTouchSpiFrequency30 = 2;

// Separator after each IPv6 address of the value.
constexpr char kIpv6Separator[] = "    ";

// The touch controller's record, valid once a query has answered.
struct TouchCache {
  TouchInfoRecord record;
  bool valid;
};
TouchCache gTouch = {};

// ---- SPI flash and EC access ----------------------------------------------

ToolErrorCode FlashIdValue(char* value, u32 device, u32 missingText) {
  if (value == nullptr) return kToolInternalError;
  u32 jedecId = 0;
  u32 controllerVscc = 0;
  u32 descriptorVscc = 0;
  if (GetInstalledDeviceVsccValById(device, &jedecId, &controllerVscc, &descriptorVscc) == 0) {
    return SetValueCommon(value, missingText);
  }
  return FormatValueCommon(value, kTextHex, jedecId);
}

ToolErrorCode EcAccessValue(char* value, bool write) {
  if (value == nullptr) return kToolInternalError;
  u32 read = 0;
  u32 written = 0;
  // A check that cannot be made is shown, not failed.
  if (CheckHost2EcAccessPermission(&read, &written) != kToolSuccess) {
    return SetValueCommon(value, kTextUnknown);
  }
  return SetValueEnabled(value, write ? written : read);
}

// ---- Engine slots ---------------------------------------------------------

ToolErrorCode SlotIdValue(char* value, u8 slot) {
  if (value == nullptr) return kToolInternalError;
  const u8 request[sizeof(MessageHeader) + 1] = {kGroupSlotId, kCmdSlotId, 0, 0, slot};
  u8 reply[kGetterReplySize] = {};
  const u32 status = EngineMgmtGetterRequest(request, sizeof(request), reply, sizeof(reply),
                                             kSlotIdMinReply, nullptr);
  if (status != kToolSuccess) return status;
  return FormatValueCommon(value, kTextHex32, GetLe32(reply + 4));
}

// ---- Management application -----------------------------------------------

void FillManagementHeader(ManagementMessageHeader* header, u32 command, u32 length) {
  header->majorVersion = 1;
  header->minorVersion = 1;
  header->reserved = 0;
  header->command = command;
  header->length = length;
}

// The status of a management-application reply of at least 16 bytes.
ToolErrorCode ManagementStatus(const u8* reply) {
  return FwStatusToErrorCode(GetLe32(reply + kMgmtStatusOffset), kFamilyManagementApp);
}

// The IPv6 request of one interface on a connection of its own, into a
// buffer of the client's maximum message length that the caller frees
// (with ZelFreeMemory; also on failure). The transport's error, 240 for a
// reply without its status, or the mapped status.
ToolErrorCode SendIpv6Request(u32 interfaceIndex, u8** reply, u64* received) {
  *reply = nullptr;
  *received = 0;
  struct {
    ManagementMessageHeader header;
    u32 interfaceIndex;
  } request = {};
  static_assert(sizeof(request) == 16);
  FillManagementHeader(&request.header, kMgmtIpv6Command, sizeof(request.interfaceIndex));
  request.interfaceIndex = interfaceIndex;

  u64 size = 0;
  const u32 status = TavikCmdGuidAlloc(&GuidList[kGuidManagementApp], &request, sizeof(request),
                                       reply, &size, kGetterRequestTimeoutMs);
  if (status != kToolSuccess) return status;
  *received = size;
  if (size < kMgmtMinReply) return kErrTavikReplyLength;
  return ManagementStatus(*reply);
}

// The addresses of an interface, each followed by four blanks, in reply
// order. Every entry must lie within the bytes received.
ToolErrorCode Ipv6AddressesValue(char* value, u32 interfaceIndex) {
  if (value == nullptr) return kToolInternalError;
  u8* reply = nullptr;
  u64 received = 0;
  u32 status = SendIpv6Request(interfaceIndex, &reply, &received);
  if (status == kToolSuccess && received < kIpv6EntriesOffset) status = kErrTavikReplyLength;
  u32 count = 0;
  if (status == kToolSuccess) {
    count = GetLe32(reply + kIpv6CountOffset);
    const u64 needed = kIpv6EntriesOffset + static_cast<u64>(count) * kIpv6EntrySize;
    if (needed > received) status = kErrTavikReplyLength;
  }
  if (status == kToolSuccess) value[0] = '\0';
  for (u32 i = 0; status == kToolSuccess && i < count; ++i) {
    const char* text =
        reinterpret_cast<const char*>(reply + kIpv6EntriesOffset + i * kIpv6EntrySize);
    const u64 length = strnlen(text, kIpv6AddressTextSize);
    if (length != 0) status = ConcatStrN(value, kFeatureValueSize, text, length);
    if (status == kToolSuccess) status = ConcatStr(value, kFeatureValueSize, kIpv6Separator);
  }
  ZelFreeMemory(reply);
  return status;
}

// "Enabled" when the interface answers, "Disabled" when the engine says
// IPv6 is off there, "Unsupported" for anything else; never a failure.
ToolErrorCode Ipv6EnableValue(char* value, u32 interfaceIndex) {
  if (value == nullptr) return kToolInternalError;
  u8* reply = nullptr;
  u64 received = 0;
  const u32 status = SendIpv6Request(interfaceIndex, &reply, &received);
  ZelFreeMemory(reply);
  if (status == kToolSuccess) return SetValueCommon(value, kTextEnabled);
  if (status == kErrIpv6InterfaceDisabled) return SetValueCommon(value, kTextDisabled);
  return SetValueCommon(value, kTextUnsupported);
}

ToolErrorCode Ipv4Value(char* value, u32 wired) {
  if (value == nullptr) return kToolInternalError;
  u32 address = 0;
  const u32 status = RetrieveIpv4Address(&address, wired);
  if (status != kToolSuccess) return status;
  return FormatValue(value, kValueIpv4, static_cast<int>(address >> 24),
                     static_cast<int>((address >> 16) & 0xFF),
                     static_cast<int>((address >> 8) & 0xFF), static_cast<int>(address & 0xFF));
}

ToolErrorCode MacValue(char* value, u32 wired) {
  if (value == nullptr) return kToolInternalError;
  u8 mac[6] = {};
  const u32 status = RetrieveMacAddress(mac, wired);
  if (status != kToolSuccess) return status;
  return FormatValueCommon(value, kTextMacAddress, mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

// ---- Wireless ---------------------------------------------------------------

// The WCOD partition's instance in flash and the one the engine expects;
// both 0 when the engine lists no such partition.
ToolErrorCode WlanUcodeInstances(u32* flash, u32* expected) {
  *flash = 0;
  *expected = 0;
  return GetFwuIpuAttrbMsgWlanUcodeInfo(flash, expected);
}

// ---- Touch ------------------------------------------------------------------

// The touch value: the record's facts when its status carries them, else
// "Sensor Not Found" or "Not Available". Never a failure.
ToolErrorCode TouchValue(char* value,
                         ToolErrorCode (*format)(char* value, const TouchInfoRecord& record)) {
  if (value == nullptr) return kToolInternalError;
  TouchInfoRecord record = {};
  if (TouchRetrieveInfo(&record) != kToolSuccess) return SetValueCommon(value, kTextNotAvailable);
  if (record.status == kTouchStatusSuccess || record.status == kTouchStatusPartial) {
    if (format(value, record) != kToolSuccess) return SetValueCommon(value, kTextNotAvailable);
    return kToolSuccess;
  }
  if (record.status == kTouchStatusNoSensor) return SetValueCommon(value, kTextSensorNotFound);
  return SetValueCommon(value, kTextNotAvailable);
}

ToolErrorCode TouchHex(char* value, u32 field) { return FormatValue(value, kValueTouchHex, field); }

}  // namespace

void ResetPlatformGetters() { gTouch = TouchCache{}; }

// ---- SPI flash and EC access ----------------------------------------------

ToolErrorCode GetSpiFlashId1(char* value) {
  const u32 status = FlashIdValue(value, 1, kTextUnknown);
  if (status != kToolSuccess) return status;
  // The protected range registers, through the verbose channel; the walk
  // runs once per run, so only the first call prints them.
  u32 base = 0;
  u32 limit = 0;
  for (u32 counter = 0; GetProtectedRangeRegisterVals(0, &base, &limit) != 0; ++counter) {
    VerboseMessage(kTextRangeBase, static_cast<int>(counter), base);
    VerboseMessage(kTextRangeLimit, static_cast<int>(counter), limit);
  }
  return kToolSuccess;
}

ToolErrorCode GetSpiFlashId2(char* value) { return FlashIdValue(value, 2, kTextNotAvailable); }

ToolErrorCode GetHostReadAccessToEc(char* value) { return EcAccessValue(value, false); }

ToolErrorCode GetHostWriteAccessToEc(char* value) { return EcAccessValue(value, true); }

// ---- Engine slots, self-test, C-link, language ----------------------------

ToolErrorCode GetSlot1SysIndIDFeature(char* value) { return SlotIdValue(value, 1); }

ToolErrorCode GetSlot2SysIndIDFeature(char* value) { return SlotIdValue(value, 2); }

ToolErrorCode GetSlot3SysIndIDFeature(char* value) { return SlotIdValue(value, 3); }

ToolErrorCode GetAutobistFeature(char* value) {
  if (value == nullptr) return kToolInternalError;
  const u8 request[sizeof(MessageHeader)] = {kGroupAutotest, kCmdAutotest, 0, 0};
  u8 reply[kGetterReplySize] = {};
  const u32 status = EngineMgmtGetterRequest(request, sizeof(request), reply, sizeof(reply),
                                             kAutotestMinReply, nullptr);
  if (status != kToolSuccess) return status;
  // The setting's state word must say it is valid before its bit counts.
  if (GetLe32(reply + 8) != 1) return SetValueCommon(value, kTextUnknown);
  return SetValueEnabled(value, GetLe32(reply + 12) & 1u);
}

ToolErrorCode GetClinkAllowedStateFeature(char* value) {
  if (value == nullptr) return kToolInternalError;
  const u8 request[sizeof(MessageHeader)] = {kGroupClink, kCmdClink, 0, 0};
  u8 reply[kGetterReplySize] = {};
  const u32 status = EngineMgmtGetterRequest(request, sizeof(request), reply, sizeof(reply),
                                             kClinkMinReply, nullptr);
  if (status != kToolSuccess) return status;
  switch (reply[4]) {
    case 0:
      return SetValueCommon(value, kTextDisabled);
    case 1:
      return SetValueCommon(value, kTextEnabled);
    default:
      return SetValueCommon(value, kTextUnknown);
  }
}

ToolErrorCode GetLoclIdFeature(char* value) {
  if (value == nullptr) return kToolInternalError;
  IpuAttributesRecord records[kIpuAttrbsMaxRecords] = {};
  u32 count = 0;
  const u32 status = GetIpuAttributes(records, kIpuAttrbsMaxRecords, &count);
  if (status != kToolSuccess) return status;
  for (u32 i = 0; i < count && i < kIpuAttrbsMaxRecords; ++i) {
    if (records[i].partitionId != PartitionId("LOCL")) continue;
    LoclInstanceIdEntry language = {};
    if (RetrieveLoclName(records[i].instanceId, &language) != kToolSuccess) {
      return FormatValueCommon(value, kTextUnknownId, records[i].instanceId);
    }
    return FormatValue(value, "%.*s", static_cast<int>(sizeof(language.name)), language.name);
  }
  return SetValueCommon(value, kTextUnknown);
}

// ---- Remote management --------------------------------------------------------

ToolErrorCode GetBrantelLinkStatus(char* value) {
  if (value == nullptr) return kToolInternalError;
  struct {
    ManagementMessageHeader header;
    u8 payload[kLinkStatusPayloadSize];
  } request = {};
  static_assert(sizeof(request) == 28);
  FillManagementHeader(&request.header, kMgmtLinkStatusCommand, kLinkStatusPayloadSize);
  request.payload[kLinkStatusPayloadSize - 1] = 1;

  u8 reply[kLinkStatusReplySize] = {};
  u64 received = sizeof(reply);
  u32 status = TavikCmdGuid(&GuidList[kGuidManagementApp], &request, sizeof(request), reply,
                            &received, kMgmtMinReply, kGetterRequestTimeoutMs);
  if (status != kToolSuccess) return status;
  status = ManagementStatus(reply);
  if (status != kToolSuccess) return status;
  // Longer than 40 bytes: the link byte and the rest of its record.
  if (received < kLinkStatusReplySize) return kErrTavikReplyLength;
  if (reply[kLinkStatusLinkOffset] != 0) return SetValueText(value, kValueLinkUp);
  return SetValueCommon(value, kTextLinkDown);
}

ToolErrorCode GetBrantelConfigState(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 state = 0;
  const u32 status = RetrieveProvisioningState(&state);
  if (status != kToolSuccess) return status;
  switch (state) {
    case kProvisioningNotStarted:
      return SetValueCommon(value, kTextNotStarted);
    case kProvisioningInProcess:
      return SetValueCommon(value, kTextInProcess);
    case kProvisioningCompleted:
      return SetValueCommon(value, kTextCompleted);
    default:
      return SetValueCommon(value, kTextUnknown);
  }
}

ToolErrorCode GetBrantelIpv4Addr(char* value) { return Ipv4Value(value, 1); }

ToolErrorCode GetBrantelWirelessIpv4Addr(char* value) { return Ipv4Value(value, 0); }

ToolErrorCode GetBrantelMacAddress(char* value) { return MacValue(value, 1); }

ToolErrorCode GetBrantelWirelessMacAddr(char* value) { return MacValue(value, 0); }

ToolErrorCode GetBrantelIpv6Addr(char* value) {
  return Ipv6AddressesValue(value, kIpv6InterfaceWired);
}

ToolErrorCode GetBrantelWirelessIpv6Addr(char* value) {
  return Ipv6AddressesValue(value, kIpv6InterfaceWireless);
}

ToolErrorCode GetBrantelIpv6Enable(char* value) {
  return Ipv6EnableValue(value, kIpv6InterfaceWired);
}

ToolErrorCode GetBrantelWirelessIpv6Enable(char* value) {
  return Ipv6EnableValue(value, kIpv6InterfaceWireless);
}

ToolErrorCode GetBrantelSystemUuid(char* value) {
  if (value == nullptr) return kToolInternalError;
  u8 uuid[16] = {};
  const u32 status = RetrieveSystemUuid(uuid);
  if (status != kToolSuccess) return status;
  // u32, u16, u16 as stored, then eight bytes in order.
  return FormatValueCommon(value, kTextUuid, GetLe32(uuid), GetLe16(uuid + 4), GetLe16(uuid + 6),
                           uuid[8], uuid[9], uuid[10], uuid[11], uuid[12], uuid[13], uuid[14],
                           uuid[15]);
}

ToolErrorCode GetBrantelProvisioningMode(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 mode = 0;
  const u32 status = RetrieveProvisioningMode(&mode);
  if (status != kToolSuccess) return status;
  if (mode == kProvisioningModeNone) return SetValueCommon(value, kTextNone);
  if (mode == kProvisioningModePki) return SetValueCommon(value, kTextPki);
  return SetValueCommon(value, kTextUnknown);
}

// ---- Wireless LAN card and micro-code ---------------------------------------

ToolErrorCode GetWlanUcodeMismatch(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 flash = 0;
  u32 expected = 0;
  const u32 status = WlanUcodeInstances(&flash, &expected);
  if (status != kToolSuccess) return status;
  return SetValueCommon(value, flash == expected ? kTextNo : kTextYes);
}

ToolErrorCode GetWlanUcodeFw(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 flash = 0;
  u32 expected = 0;
  const u32 status = WlanUcodeInstances(&flash, &expected);
  if (status != kToolSuccess) return status;
  return FormatValueCommon(value, kTextHex16, flash);
}

ToolErrorCode GetWlanUcodeFwName(char* value) {
  if (value == nullptr) return kToolInternalError;
  u32 flash = 0;
  u32 expected = 0;
  u32 status = WlanUcodeInstances(&flash, &expected);
  if (status != kToolSuccess) return status;
  WcodInstanceEntry card = {};
  status = GetKelvoWlanInfo(static_cast<u16>(flash & 0xFFFF), &card);
  if (status != kToolSuccess) return status;
  return FormatValue(value, "%.*s", static_cast<int>(sizeof(card.productName)), card.productName);
}

ToolErrorCode GetWlanHwName(char* value) {
  if (value == nullptr) return kToolInternalError;
  WlanCardInfo card = {};
  const u32 status = GetVelmoWlanCardInfo(&card);
  if (status != kToolSuccess) return status;
  if (card.present == 0) return SetValueCommon(value, kTextNoWlanCard);
  if (card.card.manageable != 0) {
    return FormatValue(value, "%.*s", static_cast<int>(sizeof(card.card.productName)),
                       card.card.productName);
  }
  return SetValueCommon(value, kTextNonVelmoWireless);
}

ToolErrorCode GetWlanHwId(char* value) {
  if (value == nullptr) return kToolInternalError;
  WlanCardInfo card = {};
  const u32 status = GetVelmoWlanCardInfo(&card);
  if (status != kToolSuccess) return status;
  if (card.present != 0 && card.card.manageable != 0) {
    return FormatValueCommon(value, kTextHex16, static_cast<unsigned>(card.card.deviceId));
  }
  return SetValueCommon(value, kTextNoWlanCard);
}

// ---- Touch controller -------------------------------------------------------

ToolErrorCode TouchRetrieveInfoFromFw() {
  // The touch client sits on the third host-interface function. Without it
  // nothing is sent: the default function would answer for another client.
  u32 status = SetTavikDevice(2);
  TouchInfoRecord reply = {};
  if (status == kToolSuccess) {
    u8 request[kTouchQuerySize] = {};
    const u32 command = kTouchQueryCommand;
    std::memcpy(request, &command, sizeof(command));
    u64 received = sizeof(reply);
    status = TavikCmdGuid(&GuidList[kGuidTouch], request, sizeof(request), &reply, &received,
                          sizeof(reply), kGetterRequestTimeoutMs);
  }
  if (status == kToolSuccess && reply.status != kTouchStatusSuccess &&
      reply.status != kTouchStatusNoSensor && reply.status != kTouchStatusPartial) {
    status = kErrUnexpectedResponse;
  }
  if (status == kToolSuccess) {
    gTouch.record = reply;
    gTouch.valid = true;
  }
  const u32 back = SetTavikDevice(0);
  return status != kToolSuccess ? status : back;
}

ToolErrorCode TouchRetrieveInfo(TouchInfoRecord* out) {
  if (out == nullptr) return kToolInternalError;
  if (!gTouch.valid) {
    const u32 status = TouchRetrieveInfoFromFw();
    if (status != kToolSuccess) return status;
  }
  *out = gTouch.record;
  return kToolSuccess;
}

ToolErrorCode GetTouchVendorId(char* value) {
  return TouchValue(value,
                    [](char* v, const TouchInfoRecord& r) { return TouchHex(v, r.vendorId); });
}

ToolErrorCode GetTouchDevId(char* value) {
  return TouchValue(value,
                    [](char* v, const TouchInfoRecord& r) { return TouchHex(v, r.deviceId); });
}

ToolErrorCode GetTouchHwRev(char* value) {
  return TouchValue(value,
                    [](char* v, const TouchInfoRecord& r) { return TouchHex(v, r.hwRevision); });
}

ToolErrorCode GetTouchFwRev(char* value) {
  return TouchValue(value,
                    [](char* v, const TouchInfoRecord& r) { return TouchHex(v, r.fwRevision); });
}

ToolErrorCode GetTouchFrameSize(char* value) {
  return TouchValue(value,
                    [](char* v, const TouchInfoRecord& r) { return TouchHex(v, r.frameSize); });
}

ToolErrorCode GetTouchFeedbackSize(char* value) {
  return TouchValue(value,
                    [](char* v, const TouchInfoRecord& r) { return TouchHex(v, r.feedbackSize); });
}

ToolErrorCode GetTouchSensorMode(char* value) {
  return TouchValue(value, [](char* v, const TouchInfoRecord& r) {
    if (r.sensorMode == 0) return SetValueCommon(v, kTextHid);
    if (r.sensorMode == 1) return SetValueCommon(v, kTextRawData);
    return TouchHex(v, r.sensorMode);
  });
}

ToolErrorCode GetTouchMaxNumPoint(char* value) {
  return TouchValue(value, [](char* v, const TouchInfoRecord& r) {
    return FormatValue(v, "%d", static_cast<int>(r.maxTouchPoints));
  });
}

ToolErrorCode GetTouchSpiFreq(char* value) {
  return TouchValue(value, [](char* v, const TouchInfoRecord& r) {
    if (r.spiFrequency == kTouchSpiFrequency17) return FormatValueCommon(v, kTextMegahertz, 17);
    if (r.spiFrequency == kTouchSpiFrequency30) return FormatValueCommon(v, kTextMegahertz, 30);
    return TouchHex(v, r.spiFrequency);
  });
}

ToolErrorCode GetTouchSpiIoMode(char* value) {
  return TouchValue(value, [](char* v, const TouchInfoRecord& r) {
    switch (r.spiIoMode) {
      case 0:
        return SetValueText(v, kValueSingle);
      case 1:
        return SetValueCommon(v, kTextDual);
      case 2:
        return SetValueCommon(v, kTextQuad);
      default:
        return TouchHex(v, r.spiIoMode);
    }
  });
}
