/*
 * Answers the requests of three key-provisioning clients: one that reports an identity and flags,
 * and two of a common class that differ in GUID, command numbers and request length.
 * BuildKeyClients makes them from the scenario and registers them with the engine device, where
 * the lookup functions find them by GUID. In KeyClient an accepted provisioning request sets
 * provisioned, which changes the answer to later queries. KeepStart and Reset wind that state
 * back, but not the configured statuses.
 */
#include "emulator/engine/key_clients.h"

#include <algorithm>

#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"

namespace emu {

namespace {

constexpr char kKeyProvisionInfoName[] = "keyprov-info";
constexpr char kKeyboxName[] = "keybox";
constexpr char kHdcpRxName[] = "hdcp-rx";

constexpr uint32_t kKeyboxProvision = 0x000A000E;
constexpr uint32_t kKeyboxQuery = 0x000A000F;
constexpr uint32_t kHdcpRxProvision = 0x00030015;
constexpr uint32_t kHdcpRxQuery = 0x00030027;
constexpr size_t kKeyboxProvisionLength = 160;
constexpr size_t kHdcpRxProvisionLength = 796;

template <class T>
std::shared_ptr<T> FindClient(EmulatedPlatform& platform, const char* guid) {
  return EngineDevice::Of(platform)->FindAs<T>(EngineGuid::Of(guid));
}

// A key client from its "<prefix>.*" settings.
std::shared_ptr<KeyClient> BuildKeyClient(EmulatedPlatform& platform,
                                          const ScenarioSettings& settings, const char* name,
                                          const char* guid, const std::string& prefix,
                                          uint32_t provisionCommand, uint32_t queryCommand,
                                          size_t provisionLength) {
  auto client = std::make_shared<KeyClient>(
      name, EngineGuid::Of(guid), SettingNumber(settings.Get(prefix + ".max_length")),
      static_cast<uint8_t>(SettingNumber(settings.Get(prefix + ".protocol"))), provisionCommand,
      queryCommand, provisionLength);
  client->provisioned = settings.Bool(prefix + ".provisioned");
  client->notProvisionedStatus = SettingNumber(settings.Get(prefix + ".query_status"));
  client->provisionStatus = SettingNumber(settings.Get(prefix + ".provision_status"));
  ApplyClientFault(*client, settings, prefix + ".fault", platform);
  return client;
}

}  // namespace

KeyProvisionInfoClient::KeyProvisionInfoClient(uint32_t maxMessageLength, uint8_t protocolVersion)
    : EngineClient(kKeyProvisionInfoName, EngineGuid::Of(engine_guids::kKeyProvisionInfo),
                   maxMessageLength, protocolVersion) {}

void KeyProvisionInfoClient::Answer(EngineExchange& x) {
  const Bytes& r = x.request;
  Bytes reply(kReplyLength, 0);
  // A request shorter than 12 bytes is echoed as far as it goes, and the rest of the 12 stays
  // zero.
  std::copy(r.begin(), r.begin() + static_cast<long>(std::min<size_t>(r.size(), 12)),
            reply.begin());
  // The sub-command fills bytes 16 to 19, hence the minimum of 20. A shorter request counts as 0,
  // which matches neither sub-command and gets the unknown-request status.
  const uint32_t sub = r.size() >= 20 ? GetU32(r, 16) : 0;
  if (sub != kSubGroupId && sub != kSubReKey) {
    PutU32(reply, 12, kStatusUnknownRequest);
  } else {
    // A non-zero status does not hold back the record: the flags and the id are filled in all the
    // same.
    PutU32(reply, 12, status);
    PutU32(reply, 24, recordStatus);
    if (sub == kSubGroupId) {
      // The record starts at reply byte 16, so its byte 16 is reply byte 32 and its byte 20 is
      // reply byte 36.
      reply[32] = groupReKey ? 0x40 : 0;
      PutU32(reply, 36, groupId);
    } else {
      reply[32] = reKey ? 0x08 : 0;
    }
  }
  // Comes after the writes above, which need all 40 bytes. A replyLength of 20 cuts the record
  // short, and 48 appends eight zero bytes.
  if (replyLength != 0) reply.resize(replyLength, 0);
  x.Reply(reply);
}

KeyClient::KeyClient(std::string name, const EngineGuid& guid, uint32_t maxMessageLength,
                     uint8_t protocolVersion, uint32_t provisionCommandId, uint32_t queryCommandId,
                     size_t provisionRequestLength)
    : EngineClient(std::move(name), guid, maxMessageLength, protocolVersion),
      provisionCommand(provisionCommandId),
      queryCommand(queryCommandId),
      provisionLength(provisionRequestLength) {
  secretRequests = true;
}

// The version is the constant, whatever the request held, and the command is 0 if the request is
// too short to have one. Bytes 12 to 15 stay zero.
Bytes KeyClient::Reply(const Bytes& request, uint32_t status) {
  Bytes reply(16, 0);
  PutU32(reply, 0, kVersion);
  if (request.size() >= 8) PutU32(reply, 4, GetU32(request, 4));
  PutU32(reply, 8, status);
  return reply;
}

void KeyClient::Answer(EngineExchange& x) {
  const Bytes& r = x.request;
  // The length test comes first, so the version and the command are read only from a request with
  // a full 16-byte header.
  if (r.size() < 16 || GetU32(r, 0) != kVersion) {
    x.Reply(Reply(r, kStatusUnknownRequest));
    return;
  }
  const uint32_t command = GetU32(r, 4);
  if (command == queryCommand) {
    x.Reply(Reply(r, provisioned ? 0 : notProvisionedStatus));
    return;
  }
  if (command != provisionCommand) {
    x.Reply(Reply(r, kStatusUnknownRequest));
    return;
  }
  // The header counts towards the length: the keybox's 160 bytes are 16 of header and 144 of
  // payload.
  if (r.size() != provisionLength) {
    x.Reply(Reply(r, kStatusBadRequest));
    return;
  }
  // With any other status the earlier received and provisioned stay, so a refused request does not
  // undo an accepted one.
  if (provisionStatus == 0) {
    received = r;
    provisioned = true;
  }
  x.Reply(Reply(r, provisionStatus));
}

void KeyClient::KeepStart() {
  EngineClient::KeepStart();
  startProvisioned_ = provisioned;
  startReceived_ = received;
}

// KeepStart has to come first: the start fields begin as false and empty, so without it even a
// client provisioned by its settings ends up unprovisioned.
void KeyClient::Reset() {
  EngineClient::Reset();
  provisioned = startProvisioned_;
  received = startReceived_;
}

std::shared_ptr<KeyProvisionInfoClient> KeyProvisionInfo(EmulatedPlatform& platform) {
  return FindClient<KeyProvisionInfoClient>(platform, engine_guids::kKeyProvisionInfo);
}
std::shared_ptr<KeyClient> Keybox(EmulatedPlatform& platform) {
  return FindClient<KeyClient>(platform, engine_guids::kKeybox);
}
std::shared_ptr<KeyClient> HdcpRx(EmulatedPlatform& platform) {
  return FindClient<KeyClient>(platform, engine_guids::kHdcpRx);
}

void BuildKeyClients(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<EngineDevice> device = EngineDevice::Of(platform);

  auto info = std::make_shared<KeyProvisionInfoClient>(
      SettingNumber(settings.Get("keyprov.max_length")),
      static_cast<uint8_t>(SettingNumber(settings.Get("keyprov.protocol"))));
  info->groupId = SettingNumber(settings.Get("keyprov.group_id"));
  info->groupReKey = settings.Bool("keyprov.group_rekey");
  info->reKey = settings.Bool("keyprov.rekey");
  info->status = SettingNumber(settings.Get("keyprov.status"));
  info->recordStatus = SettingNumber(settings.Get("keyprov.record_status"));
  info->replyLength = SettingNumber(settings.Get("keyprov.reply_length"));
  ApplyClientFault(*info, settings, "keyprov.fault", platform);
  device->Register(info);

  device->Register(BuildKeyClient(platform, settings, kKeyboxName, engine_guids::kKeybox, "keybox",
                                  kKeyboxProvision, kKeyboxQuery, kKeyboxProvisionLength));
  device->Register(BuildKeyClient(platform, settings, kHdcpRxName, engine_guids::kHdcpRx, "hdcp",
                                  kHdcpRxProvision, kHdcpRxQuery, kHdcpRxProvisionLength));
}

}  // namespace emu
