// The engine's key-provisioning clients: the key-provisioning information
// client (the anonymous group identity and the re-key flags), the keybox
// client and the HDCP receiver-key client. The two key clients take key
// material in their provisioning requests; they keep what they received for
// the tests and mark their requests secret, so that the trace shows only
// their length.
//
// Settings ("keyprov.*", "keybox.*", "hdcp.*"): message lengths, statuses,
// the identity and flags, the provisioned state, reply lengths and faults.
#pragma once

#include <stdint.h>

#include <memory>

#include "emulator/engine/engine_device.h"

namespace emu {

// Key-provisioning information client: 32-byte requests with a sub-command
// at byte 16 (0x30000 the group identity, 0x40000 the re-key state). The
// reply echoes the request's first 12 bytes, carries a status at byte 12 and
// a 24-byte record from byte 16 whose byte 8 (reply byte 24) is a second
// status; record byte 16 holds the flags, bytes 20-23 the group id.
class KeyProvisionInfoClient : public EngineClient {
 public:
  static constexpr uint32_t kSubGroupId = 0x30000;
  static constexpr uint32_t kSubReKey = 0x40000;
  static constexpr uint32_t kStatusUnknownRequest = 0x8D;
  static constexpr size_t kReplyLength = 40;

  KeyProvisionInfoClient(uint32_t maxMessageLength, uint8_t protocolVersion);

  uint32_t groupId = 0;
  // Re-key flag of the group-identity record (record byte 16 bit 6) and of
  // the re-key record (record byte 16 bit 3).
  bool groupReKey = false;
  bool reKey = false;
  uint32_t status = 0;        // reply byte 12
  uint32_t recordStatus = 0;  // reply byte 24
  size_t replyLength = 0;     // 0: kReplyLength; else cut or padded to this

  void Answer(EngineExchange& exchange) override;
};

// Replies of the keybox and HDCP receiver clients: 16 bytes, the request's
// version and command, the status at byte 8, payload length 0.
class KeyClient : public EngineClient {
 public:
  static constexpr uint32_t kVersion = 0x10000;
  static constexpr uint32_t kStatusUnknownRequest = 0xFFFF;
  // Status of a provisioning request whose length or layout is wrong.
  static constexpr uint32_t kStatusBadRequest = 0xF000B;

  KeyClient(std::string name, const EngineGuid& guid, uint32_t maxMessageLength,
            uint8_t protocolVersion, uint32_t provisionCommand, uint32_t queryCommand,
            size_t provisionLength);

  const uint32_t provisionCommand;
  const uint32_t queryCommand;
  const size_t provisionLength;  // exact length of a provisioning request

  bool provisioned = false;
  // Query status while no key is provisioned.
  uint32_t notProvisionedStatus = 0;
  // Status of a well-formed provisioning request (0 stores the key).
  uint32_t provisionStatus = 0;
  // The request bytes of the last provisioning the client accepted.
  Bytes received;

  void Answer(EngineExchange& exchange) override;
  static Bytes Reply(const Bytes& request, uint32_t status);
  // And whether a key is provisioned, with the last one received.
  void KeepStart() override;
  void Reset() override;

 private:
  bool startProvisioned_ = false;
  Bytes startReceived_;
};

// The clients of a platform (nullptr before BuildKeyClients).
std::shared_ptr<KeyProvisionInfoClient> KeyProvisionInfo(EmulatedPlatform& platform);
std::shared_ptr<KeyClient> Keybox(EmulatedPlatform& platform);
std::shared_ptr<KeyClient> HdcpRx(EmulatedPlatform& platform);

// The three clients, registered on host-interface function 0.
void BuildKeyClients(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
