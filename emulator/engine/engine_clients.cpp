/*
 * Models three engine clients as tables of request handlers, each handler building a byte reply at
 * fixed offsets from the client's public fields. A decoder given to TableClient turns a request
 * into a code, On binds a handler to that code, and fallback answers with an unknown-request
 * status. BuildEngineClients fills the fields from the scenario settings, applies the configured
 * faults and registers the clients with the platform's device. Handlers read the fields when a
 * request arrives, so later changes to a field show up in later replies.
 */
#include "emulator/engine/engine_clients.h"

#include <stdio.h>
#include <string.h>

#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_pci.h"

namespace emu {

namespace {

// "a/b/c" split at the slashes.
std::vector<std::string> Fields(const std::string& text) {
  // The result has at least one field, even for empty text, which is why callers may use f[0]
  // unchecked. Adjacent slashes give an empty field between them.
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('/', start);
    fields.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

// Six bytes written as hexadecimal pairs separated by ':' or '-'.
void ParseMac(const std::string& text, uint8_t mac[6]) {
  unsigned b[6] = {};
  // The starred separator matches are not counted by sscanf, so a full address yields exactly 6.
  // With fewer, mac keeps what it held before.
  if (sscanf(text.c_str(), "%x%*1[:-]%x%*1[:-]%x%*1[:-]%x%*1[:-]%x%*1[:-]%x", &b[0], &b[1], &b[2],
             &b[3], &b[4], &b[5]) == 6) {
    for (int i = 0; i < 6; ++i) mac[i] = static_cast<uint8_t>(b[i]);
  }
}

uint32_t ParseIpv4(const std::string& text) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (sscanf(text.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d) != 4) return 0;
  return (a & 0xFF) << 24 | (b & 0xFF) << 16 | (c & 0xFF) << 8 | (d & 0xFF);
}

void PutVersion(Bytes& data, size_t offset, const EngineVersion& v) {
  // Stored as minor, major, build, hotfix.
  PutU16(data, offset, v.minor);
  PutU16(data, offset + 2, v.major);
  PutU16(data, offset + 4, v.build);
  PutU16(data, offset + 6, v.hotfix);
}

}  // namespace

bool EngineVersion::Parse(const std::string& text, EngineVersion* out) {
  unsigned a = 0, b = 0, c = 0, d = 0;
  char extra = 0;
  if (sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &extra) != 4) return false;
  out->major = static_cast<uint16_t>(a);
  out->minor = static_cast<uint16_t>(b);
  out->hotfix = static_cast<uint16_t>(c);
  out->build = static_cast<uint16_t>(d);
  return true;
}

// The first character goes into the lowest byte, so "ABCD" gives 0x44434241. Shorter text leaves
// the upper bytes 0, and characters after the fourth are ignored. The inner cast to uint8_t stops
// a negative char from spreading its sign into the other bytes.
uint32_t EnginePartitionId(const std::string& text) {
  uint32_t id = 0;
  for (size_t i = 0; i < 4 && i < text.size(); ++i) {
    id |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
  }
  return id;
}

// ---------------------------------------------------------------------------
// Engine-management client

Bytes EngineMgmtClient::ReplyHeader(const Bytes& request, uint8_t result, size_t length) {
  // At least 4 bytes are allocated, so the header writes below stay in range for any length.
  // Request bytes that are absent count as 0; command 0x02 is answered as 0x82.
  Bytes reply(length < 4 ? 4 : length, 0);
  reply[0] = request.empty() ? 0 : request[0];
  reply[1] = static_cast<uint8_t>((request.size() > 1 ? request[1] : 0) | 0x80);
  reply[3] = result;
  return reply;
}

// The handlers capture this, so they are bound to this one object and must not outlive it. The
// decoder drops the response bit from the command, giving 0xFF02 for group 0xFF and command 0x02.
EngineMgmtClient::EngineMgmtClient(uint32_t maxMessageLength, uint8_t protocolVersion)
    : TableClient("engine-mgmt", EngineGuid::Of(engine_guids::kEngineMgmt), maxMessageLength,
                  protocolVersion, [](const Bytes& request, uint32_t* code) {
                    if (request.size() < 4) return false;
                    *code = Code(request[0], request[1] & 0x7F);
                    return true;
                  }) {
  On(Code(0xFF, 0x02), [this](EngineExchange& x) {
    // The 28 bytes are the 4-byte header and three versions of 8 bytes each.
    Bytes reply = ReplyHeader(x.request, 0, 28);
    PutVersion(reply, 4, codeVersion);
    PutVersion(reply, 12, secondVersion);
    PutVersion(reply, 20, imageToolVersion);
    x.Reply(reply);
  });
  On(Code(0xFF, 0x1D), [this](EngineExchange& x) {
    Bytes reply = ReplyHeader(x.request, 0, 8);
    // The sense is inverted on the wire: 0 once postBoot is set, 1 before.
    reply[4] = postBoot ? 0 : 1;
    x.Reply(reply);
  });
  On(Code(0xF0, 0x12), [this](EngineExchange& x) {
    Bytes reply = ReplyHeader(x.request, 0, 20);
    // The chipset's identity as the engine reports it, unless set here.
    PutU32(reply, 4, lpcDeviceId != 0 ? lpcDeviceId : Chipset(x.platform)->engineLpcDeviceId);
    reply[8] = revision;
    PutU32(reply, 12, sku);
    PutU32(reply, 16, replacement);
    x.Reply(reply);
  });
  On(Code(0x03, 0x02), [this](EngineExchange& x) {
    uint32_t id = GetU32(x.request, 4);
    auto rule = rules.find(id);
    // A short request and an unknown rule get the same bare 4-byte reply.
    if (x.request.size() < 8 || rule == rules.end()) {
      x.Reply(ReplyHeader(x.request, kStatusUnknownRequest));
      return;
    }
    // The 13 bytes are the header, the id at 4, one byte at 8 and the value at 9, which is
    // therefore not aligned.
    Bytes reply = ReplyHeader(x.request, 0, 13);
    PutU32(reply, 4, id);
    reply[8] = 4;
    PutU32(reply, 9, rule->second);
    x.Reply(reply);
  });
  On(Code(0xFF, 0x1C), [this](EngineExchange& x) {
    uint32_t wanted = GetU32(x.request, 4);
    std::vector<const Module*> listed;
    for (const Module& m : modules) {
      // An id of 0 asks for the whole list. If several modules share the wanted id, each of them
      // is listed.
      if (wanted == 0 || m.id == wanted) listed.push_back(&m);
    }
    // An empty list is an error only for a specific id; asking for everything with no modules
    // configured succeeds with a count of 0.
    if (listed.empty() && wanted != 0) {
      x.Reply(ReplyHeader(x.request, kStatusNoSuchPartition, 8));
      return;
    }
    // Records are 88 bytes apart after an 8-byte head: two modules make 184 bytes, the second
    // starting at 96. Record bytes not set below stay 0.
    Bytes reply = ReplyHeader(x.request, 0, 8 + 88 * listed.size());
    PutU32(reply, 4, static_cast<uint32_t>(listed.size()));
    for (size_t i = 0; i < listed.size(); ++i) {
      size_t at = 8 + 88 * i;
      PutU32(reply, at, listed[i]->id);
      PutU16(reply, at + 12, listed[i]->version.major);
      PutU16(reply, at + 14, listed[i]->version.minor);
      PutU16(reply, at + 16, listed[i]->version.hotfix);
      PutU16(reply, at + 18, listed[i]->version.build);
      PutU32(reply, at + 20, listed[i]->vendorId);
      PutU32(reply, at + 24, listed[i]->tcbSvn);
    }
    x.Reply(reply);
  });
  // MCA requests reach this client when it serves them (protocol version
  // 1): the MCA model of the same function answers them.
  fallback = [this](EngineExchange& x) {
    // The member is named through this because the constructor's parameter of the same name hides
    // it.
    if (this->protocolVersion == 1 && !x.request.empty() && x.request[0] == 0x0A) {
      std::shared_ptr<EngineClient> mca =
          EngineDevice::Of(x.platform)
              ->Find(EngineGuid::Of(engine_guids::kMca), x.connection->function);
      // Without the second test, a lookup that returned this client would make it answer itself
      // again and again.
      if (mca && mca.get() != this) {
        // The request arrived at this client, so it is added to the MCA model's own list by hand
        // before that model answers on the same exchange.
        mca->requests.push_back(x.request);
        mca->Answer(x);
        return;
      }
    }
    x.Reply(ReplyHeader(x.request, kStatusUnknownRequest));
  };
}

// ---------------------------------------------------------------------------
// Management-application client

Bytes ManagementAppClient::Reply(const Bytes& request, uint32_t status, size_t length) {
  // The minimum of 16 covers the 12-byte header and the status. The loop copies what the request
  // has of its header, and missing bytes stay 0.
  Bytes reply(length < 16 ? 16 : length, 0);
  for (size_t i = 0; i < 12 && i < request.size(); ++i) reply[i] = request[i];
  // Bit 23 lies just above the 23 operation bits, so the operation is kept. The length copied from
  // the request is then replaced by the reply's own, without the header: a 36-byte reply carries
  // 24.
  PutU32(reply, 4, GetU32(reply, 4) | 1u << 23);
  PutU32(reply, 8, static_cast<uint32_t>(reply.size() - 12));
  PutU32(reply, 12, status);
  return reply;
}

ManagementAppClient::ManagementAppClient(uint32_t maxMessageLength, uint8_t protocolVersion)
    : TableClient("management-app", EngineGuid::Of(engine_guids::kManagementApp), maxMessageLength,
                  protocolVersion, [](const Bytes& request, uint32_t* code) {
                    if (request.size() < 12) return false;
                    *code = GetU32(request, 4) & 0x7FFFFFu;
                    return true;
                  }) {
  On(0x48, [this](EngineExchange& x) {
    // The interface index occupies bytes 12 to 15, so anything shorter has none to read.
    if (x.request.size() < 16) {
      x.Reply(Reply(x.request, kStatusUnknownRequest, 16));
      return;
    }
    uint32_t index = GetU32(x.request, 12);
    // Index 0 is wired and 1 is wireless; another index gets the same status as an interface that
    // is not present.
    const Interface* itf = index == 0 ? &wired : index == 1 ? &wireless : nullptr;
    if (itf == nullptr || !itf->present) {
      x.Reply(Reply(x.request, kStatusNoInterface, 16));
      return;
    }
    Bytes reply = Reply(x.request, kStatusSuccess, 36);
    PutU32(reply, 16, index);
    PutU32(reply, 20, itf->ipv4);
    // The address fills bytes 30 to 35, the end of the reply; bytes 24 to 29 stay 0.
    memcpy(&reply[30], itf->mac, 6);
    x.Reply(reply);
  });
  On(0x11, [this](EngineExchange& x) {
    Bytes reply = Reply(x.request, kStatusSuccess, 20);
    PutU32(reply, 16, provisioningState);
    x.Reply(reply);
  });
  On(0x2B, [this](EngineExchange& x) {
    Bytes reply = Reply(x.request, kStatusSuccess, 20);
    PutU32(reply, 16, provisioningMode);
    x.Reply(reply);
  });
  On(0x5C, [this](EngineExchange& x) {
    Bytes reply = Reply(x.request, kStatusSuccess, 32);
    memcpy(&reply[16], systemUuid, 16);
    x.Reply(reply);
  });
  fallback = [](EngineExchange& x) { x.Reply(Reply(x.request, kStatusUnknownRequest, 16)); };
}

// ---------------------------------------------------------------------------
// Update client

UpdateClient::UpdateClient(uint32_t maxMessageLength, uint8_t protocolVersion)
    : TableClient("fw-update", EngineGuid::Of(engine_guids::kFwUpdate), maxMessageLength,
                  protocolVersion, [](const Bytes& request, uint32_t* code) {
                    // The whole first 32-bit word is the code, with no response bit to mask.
                    // Replies here carry the request's code plus one instead.
                    if (request.size() < 4) return false;
                    *code = GetU32(request, 0);
                    return true;
                  }) {
  // Partition attributes: a 1000-byte reply with room for 20 records; the
  // count is the engine's even when the records do not fit.
  On(26, [this](EngineExchange& x) {
    Bytes reply(1000, 0);
    PutU32(reply, 0, 27);
    PutU32(reply, 20, static_cast<uint32_t>(partitions.size()));
    // The last record that fits ends at 24 + 48 * 20 = 984, and a 21st would need 1032. With 25
    // partitions the count says 25 while 20 records follow.
    for (size_t i = 0; i < partitions.size() && 24 + 48 * (i + 1) <= reply.size(); ++i) {
      size_t at = 24 + 48 * i;
      PutU32(reply, at, partitions[i].id);
      PutU32(reply, at + 16, partitions[i].flashInstance);
      PutU32(reply, at + 24, partitions[i].expectedInstance);
    }
    x.Reply(reply);
  });
  fallback = [](EngineExchange& x) {
    Bytes reply(8, 0);
    PutU32(reply, 0, GetU32(x.request, 0) + 1);
    PutU32(reply, 4, kStatusUnknownRequest);
    x.Reply(reply);
  };
}

// ---------------------------------------------------------------------------
// The platform's clients

std::shared_ptr<EngineMgmtClient> EngineMgmt(EmulatedPlatform& platform) {
  return EngineDevice::Of(platform)->FindAs<EngineMgmtClient>(
      EngineGuid::Of(engine_guids::kEngineMgmt));
}

std::shared_ptr<ManagementAppClient> ManagementApp(EmulatedPlatform& platform) {
  return EngineDevice::Of(platform)->FindAs<ManagementAppClient>(
      EngineGuid::Of(engine_guids::kManagementApp));
}

std::shared_ptr<UpdateClient> FwUpdateClient(EmulatedPlatform& platform) {
  return EngineDevice::Of(platform)->FindAs<UpdateClient>(EngineGuid::Of(engine_guids::kFwUpdate));
}

namespace {}  // namespace

// Each client is filled and given its fault settings before it is registered, so the device does
// not hold a half-configured one.
void BuildEngineClients(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<EngineDevice> device = EngineDevice::Of(platform);

  auto mgmt = std::make_shared<EngineMgmtClient>(
      SettingNumber(settings.Get("engine.mgmt.max_length")),
      static_cast<uint8_t>(SettingNumber(settings.Get("engine.mgmt.protocol"))));
  EngineVersion::Parse(settings.Get("engine.fw.version"), &mgmt->codeVersion);
  // This has to follow the parse above, since it copies the result. If that text was refused, both
  // versions stay 0.0.0.0.
  mgmt->secondVersion = mgmt->codeVersion;
  EngineVersion::Parse(settings.Get("engine.fw.tool_version"), &mgmt->imageToolVersion);
  mgmt->postBoot = settings.Bool("engine.post_boot");
  mgmt->revision = static_cast<uint8_t>(SettingNumber(settings.Get("engine.vrk.revision")));
  mgmt->sku = SettingNumber(settings.Get("engine.vrk.sku"));
  mgmt->replacement = SettingNumber(settings.Get("engine.vrk.replacement"));
  mgmt->rules[0] = SettingNumber(settings.Get("engine.rule.feature_cap"));
  mgmt->rules[7] = SettingNumber(settings.Get("engine.rule.fw_update"));
  mgmt->rules[29] = SettingNumber(settings.Get("engine.rule.platform_type"));
  mgmt->rules[32] = SettingNumber(settings.Get("engine.rule.feature_enable"));
  // These entries are applied after the four named rules, so an entry for 0, 7, 29 or 32 replaces
  // the value set above.
  for (const auto& item : SettingItems(settings.Get("engine.rules"))) {
    mgmt->rules[SettingNumber(item.first)] = SettingNumber(item.second);
  }
  for (const auto& item : SettingItems(settings.Get("engine.modules"))) {
    std::vector<std::string> f = Fields(item.second);
    EngineMgmtClient::Module m;
    m.id = EnginePartitionId(item.first);
    EngineVersion::Parse(f[0], &m.version);
    if (f.size() > 1) m.vendorId = SettingNumber(f[1]);
    if (f.size() > 2) m.tcbSvn = SettingNumber(f[2]);
    mgmt->modules.push_back(m);
  }
  ApplyClientFault(*mgmt, settings, "engine.mgmt.fault", platform);
  device->Register(mgmt);

  auto app = std::make_shared<ManagementAppClient>(
      SettingNumber(settings.Get("engine.mgmtapp.max_length")),
      static_cast<uint8_t>(SettingNumber(settings.Get("engine.mgmtapp.protocol"))));
  app->wired.present = settings.Bool("engine.mgmtapp.wired");
  ParseMac(settings.Get("engine.mgmtapp.wired_mac"), app->wired.mac);
  app->wired.ipv4 = ParseIpv4(settings.Get("engine.mgmtapp.wired_ipv4"));
  app->wireless.present = settings.Bool("engine.mgmtapp.wireless");
  ParseMac(settings.Get("engine.mgmtapp.wireless_mac"), app->wireless.mac);
  app->wireless.ipv4 = ParseIpv4(settings.Get("engine.mgmtapp.wireless_ipv4"));
  app->provisioningState = SettingNumber(settings.Get("engine.mgmtapp.provisioning_state"));
  app->provisioningMode = SettingNumber(settings.Get("engine.mgmtapp.provisioning_mode"));
  EngineGuid uuid;
  // Text that does not parse leaves systemUuid all zero, as it was initialised.
  if (EngineGuid::Parse(settings.Get("engine.mgmtapp.uuid"), &uuid)) {
    memcpy(app->systemUuid, uuid.bytes, sizeof(app->systemUuid));
  }
  ApplyClientFault(*app, settings, "engine.mgmtapp.fault", platform);
  device->Register(app);

  auto update = std::make_shared<UpdateClient>(
      SettingNumber(settings.Get("engine.update.max_length")),
      static_cast<uint8_t>(SettingNumber(settings.Get("engine.update.protocol"))));
  for (const auto& item : SettingItems(settings.Get("engine.ipu"))) {
    std::vector<std::string> f = Fields(item.second);
    UpdateClient::Partition part;
    part.id = EnginePartitionId(item.first);
    part.flashInstance = SettingNumber(f[0]);
    // With a single field, expectedInstance stays 0 and does not follow flashInstance.
    if (f.size() > 1) part.expectedInstance = SettingNumber(f[1]);
    update->partitions.push_back(part);
  }
  ApplyClientFault(*update, settings, "engine.update.fault", platform);
  device->Register(update);
}

}  // namespace emu
