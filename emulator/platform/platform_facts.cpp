/*
 * Turns settings into the PCI function 00:02.0, two variables in the MCA client's files and the
 * IPv6 answers of the management application. BuildPlatformFacts parses the IPv6 settings into the
 * shared PlatformFacts and registers AnswerIpv6. The handler looks the facts up again at each
 * request, so later changes to them show in the next reply. Where a client is not there, its step
 * is skipped.
 */
#include "emulator/platform/platform_facts.h"

#include <stdlib.h>
#include <string.h>

#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"
#include "emulator/engine/mca_client.h"
#include "emulator/platform/pci_model.h"

namespace emu {

namespace {

constexpr uint32_t kOpIpv6 = 0x52;

// Empty items are dropped: "a,,b" gives two items and an empty text gives none. The last item ends
// at the end of the text, which moves start past the size and stops the loop.
std::vector<std::string> SplitList(const std::string& text, char separator) {
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

Ipv6Interface ParseIpv6(const std::string& text) {
  Ipv6Interface itf;
  // Only the whole text "disabled" switches IPv6 off. An empty setting means IPv6 is on with no
  // addresses.
  if (text == "disabled") {
    itf.disabled = true;
    return itf;
  }
  itf.addresses = SplitList(text, ',');
  return itf;
}

// The IPv6 request: payload u32 interface index (0 wired, 1 wireless).
void AnswerIpv6(EmulatedPlatform& platform, EngineExchange& x) {
  std::shared_ptr<ManagementAppClient> app = ManagementApp(platform);
  std::shared_ptr<PlatformFacts> facts = Facts(platform);
  // The interface index follows a 12-byte header, so a request needs at least 16 bytes before it
  // can be read.
  if (x.request.size() < 16) {
    x.Reply(ManagementAppClient::Reply(x.request, ManagementAppClient::kStatusUnknownRequest, 16));
    return;
  }
  const uint32_t index = GetU32(x.request, 12);
  const ManagementAppClient::Interface* itf = index == 0   ? &app->wired
                                              : index == 1 ? &app->wireless
                                                           : nullptr;
  const Ipv6Interface* ipv6 = index == 0   ? &facts->wiredIpv6
                              : index == 1 ? &facts->wirelessIpv6
                                           : nullptr;
  // Both pointers are null for the same indexes, those above 1, so this test also covers ipv6
  // below. An absent interface is reported before a disabled one.
  if (itf == nullptr || !itf->present) {
    x.Reply(ManagementAppClient::Reply(x.request, ManagementAppClient::kStatusNoInterface, 16));
    return;
  }
  if (ipv6->disabled) {
    x.Reply(ManagementAppClient::Reply(x.request, kMgmtStatusIpv6Disabled, 16));
    return;
  }
  const size_t count = ipv6->addresses.size();
  // Two addresses make a reply of 160 + 2 * 56 = 272 bytes, with the second entry at byte 216.
  Bytes reply = ManagementAppClient::Reply(x.request, ManagementAppClient::kStatusSuccess,
                                           kIpv6EntriesOffset + kIpv6EntrySize * count);
  PutU32(reply, 16, index);
  PutU32(reply, 20, 1);  // IPv6 enabled
  PutU32(reply, kIpv6CountOffset, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    // At most 45 characters are copied, so a longer text is cut and the last byte of the 46-byte
    // field is left for the terminator.
    const std::string& text = ipv6->addresses[i];
    memcpy(&reply[kIpv6EntriesOffset + kIpv6EntrySize * i], text.data(),
           text.size() < kIpv6AddressTextSize ? text.size() : kIpv6AddressTextSize - 1);
  }
  // The forced length also goes into the length field at byte 8, which excludes the header: 100
  // bytes give 88. Below 12 bytes the header itself is cut and the field is left alone. The
  // address count is not adjusted to the new length.
  if (facts->ipv6ReplyLength != 0) {
    reply.resize(facts->ipv6ReplyLength, 0);
    if (reply.size() >= 12) PutU32(reply, 8, static_cast<uint32_t>(reply.size() - 12));
  }
  x.Reply(reply);
}

}  // namespace

std::shared_ptr<PlatformFacts> Facts(EmulatedPlatform& platform) {
  std::shared_ptr<PlatformFacts> facts = platform.Component<PlatformFacts>("platform_facts");
  if (facts == nullptr) {
    facts = std::make_shared<PlatformFacts>();
    platform.SetComponent("platform_facts", facts);
  }
  return facts;
}

void AddPci02Function(EmulatedPlatform& platform, uint16_t vendorId, uint16_t deviceId) {
  PciFunctionIdentity desc;
  desc.address.device = 0x02;
  desc.vendor = vendorId;
  desc.device = deviceId;
  desc.classCode = 0x030000;
  desc.subsystemVendor = vendorId;
  desc.subsystem = 0x2212;
  std::shared_ptr<PciFunction> fn = Pci(platform)->AddFunction(desc);
  // The low bits of 0xF6000004 mark a 64-bit memory BAR, so the address is 0xF6000000; its size is
  // 16 MiB.
  fn->SetBar(0, 0xF6000004u, 0x1000000);
}

void SetWlanCard(EmulatedPlatform& platform, uint16_t deviceId, bool present) {
  std::shared_ptr<McaClient> mca = Mca(platform);
  if (mca == nullptr) return;
  // The id is stored low byte first: 0x1234 with a card present becomes the bytes 34 12 01.
  mca->SetFile(McaClient::kSourceEngine, kWlanNicSupportPath,
               Bytes{static_cast<uint8_t>(deviceId & 0xFF), static_cast<uint8_t>(deviceId >> 8),
                     static_cast<uint8_t>(present ? 1 : 0)});
}

void BuildPlatformFacts(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  // 00:02.0, on every tree that has the chipset.
  std::string vendor = settings.Get("pci.dev02_vendor");
  // Base 0 in the conversion below lets the vendor be written in hexadecimal with 0x or in
  // decimal.
  if (settings.Get("pci.topology") != "none" && vendor != "none") {
    AddPci02Function(platform, static_cast<uint16_t>(strtoul(vendor.c_str(), nullptr, 0)),
                     static_cast<uint16_t>(settings.Int("pci.dev02_device")));
  }

  std::shared_ptr<PlatformFacts> facts = Facts(platform);
  facts->wiredIpv6 = ParseIpv6(settings.Get("engine.mgmtapp.wired_ipv6"));
  facts->wirelessIpv6 = ParseIpv6(settings.Get("engine.mgmtapp.wireless_ipv6"));
  facts->ipv6ReplyLength = static_cast<size_t>(settings.Int("engine.mgmtapp.ipv6_reply_length"));
  if (std::shared_ptr<ManagementAppClient> app = ManagementApp(platform)) {
    // The handler keeps a plain pointer, so the platform must outlive the client that holds the
    // handler.
    EmulatedPlatform* p = &platform;
    app->On(kOpIpv6, [p](EngineExchange& x) { AnswerIpv6(*p, x); });
  }

  // The card and the fuse; "keep" leaves what the MCA model holds.
  std::string card = settings.Get("engine.wlan_card");
  // "none" leaves a variable that reports no card (id 0, flag 0), while "missing" erases the
  // variable itself.
  if (card == "none") {
    SetWlanCard(platform, 0, false);
  } else if (card == "missing") {
    if (std::shared_ptr<McaClient> mca = Mca(platform)) {
      mca->files[McaClient::kSourceEngine].erase(kWlanNicSupportPath);
    }
  } else if (card != "keep" && !card.empty()) {
    SetWlanCard(platform, static_cast<uint16_t>(strtoul(card.c_str(), nullptr, 0)), true);
  }
  std::string lock = settings.Get("engine.soc_config_lock");
  if (lock != "keep" && !lock.empty()) {
    if (std::shared_ptr<McaClient> mca = Mca(platform)) {
      const Bytes value{static_cast<uint8_t>(settings.Bool("engine.soc_config_lock") ? 1 : 0)};
      // The lock is written under each source, unlike the card variable, which is kept under
      // kSourceEngine alone, so all sources report the same value.
      for (unsigned source = 0; source < McaClient::kSourceCount; ++source) {
        mca->SetFile(source, kSocConfigLockPath, value);
      }
    }
  }
}

}  // namespace emu
