// The engine's client models on the emulated host-to-engine device: the
// engine-management client (versions, end-of-POST state, chipset
// information, rules, module versions; MCA requests passed on to the MCA
// model when it serves them through this client), the management-application
// client (interface settings, provisioning state and mode, system UUID) and
// the update client's partition attributes. Other models add requests to
// these clients with TableClient::On, or replace a client by registering
// their own under the same GUID.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/engine/engine_device.h"

namespace emu {

// The client GUIDs, as the engine names them.
namespace engine_guids {
inline constexpr char kManagementApp[] = "12f80028-b4b7-4b2d-aca8-46e0ff65814c";
inline constexpr char kFwUpdate[] = "309dcde8-ccb1-4062-8f78-600115a34327";
inline constexpr char kKeyProvisionInfo[] = "f908627d-13bf-4a04-b91f-a64e9245323d";
inline constexpr char kEngineMgmt[] = "8e6a6715-9abc-4043-88ef-9e39c6f63e0f";
inline constexpr char kMca[] = "dd17041c-09ea-4b17-a271-5b989867ec65";
inline constexpr char kKeybox[] = "fbf6fcf1-96cf-4e2e-a6a6-1bab8cbe36b1";
inline constexpr char kTouch[] = "3e8d0870-271a-4208-8eb5-9acb9402ae04";
inline constexpr char kHdcpRx[] = "b638ab7e-94e2-4ea2-a552-d1c54b627f04";
}  // namespace engine_guids

struct EngineVersion {
  uint16_t major = 0;
  uint16_t minor = 0;
  uint16_t hotfix = 0;
  uint16_t build = 0;
  // "major.minor.hotfix.build"; false for another form.
  static bool Parse(const std::string& text, EngineVersion* out);
};

// A four-character partition id as the engine stores it.
uint32_t EnginePartitionId(const std::string& text);

// Engine-management client: 4-byte header requests, told apart by group
// and command ((group << 8) | command).
class EngineMgmtClient : public TableClient {
 public:
  // Status of a request the client does not know.
  static constexpr uint8_t kStatusUnknownRequest = 0x8D;
  // Status of a module-version request for a partition the engine lacks.
  static constexpr uint8_t kStatusNoSuchPartition = 0x81;

  EngineMgmtClient(uint32_t maxMessageLength, uint8_t protocolVersion);
  static uint32_t Code(uint8_t group, uint8_t command) { return uint32_t{group} << 8 | command; }

  EngineVersion codeVersion;
  EngineVersion secondVersion;
  EngineVersion imageToolVersion;
  bool postBoot = true;      // the BIOS has signalled end of POST
  uint16_t lpcDeviceId = 0;  // 0: the chipset identity's engine-reported id
  uint8_t revision = 0;
  uint32_t sku = 0;
  uint32_t replacement = 0;
  std::map<uint32_t, uint32_t> rules;
  struct Module {
    uint32_t id = 0;
    EngineVersion version;
    uint32_t vendorId = 0;
    uint32_t tcbSvn = 0;
  };
  std::vector<Module> modules;

  // The reply header for a request: group, command with the response bit,
  // result.
  static Bytes ReplyHeader(const Bytes& request, uint8_t result, size_t length = 4);
};

// Management-application client: 12-byte header requests, told apart by
// the operation in bits 0-22 of the command.
class ManagementAppClient : public TableClient {
 public:
  static constexpr uint32_t kStatusSuccess = 0;
  static constexpr uint32_t kStatusNoInterface = 2501;
  static constexpr uint32_t kStatusUnknownRequest = 1;

  ManagementAppClient(uint32_t maxMessageLength, uint8_t protocolVersion);

  struct Interface {
    bool present = true;
    uint8_t mac[6] = {};
    uint32_t ipv4 = 0;  // most significant byte first in the dotted form
  };
  Interface wired;
  Interface wireless;
  uint32_t provisioningState = 0;
  uint32_t provisioningMode = 0;
  uint8_t systemUuid[16] = {};

  // A reply: the request's header with the response bit, the status, and
  // `length` bytes in all.
  static Bytes Reply(const Bytes& request, uint32_t status, size_t length);
};

// The update client, here with its partition attributes (message 26); the
// firmware-update messages are added by the update model.
class UpdateClient : public TableClient {
 public:
  static constexpr uint32_t kStatusUnknownRequest = 0x8B;
  UpdateClient(uint32_t maxMessageLength, uint8_t protocolVersion);

  struct Partition {
    uint32_t id = 0;
    uint32_t flashInstance = 0;
    uint32_t expectedInstance = 0;
  };
  std::vector<Partition> partitions;
};

// The clients of a platform (nullptr before BuildEngineClients).
std::shared_ptr<EngineMgmtClient> EngineMgmt(EmulatedPlatform& platform);
std::shared_ptr<ManagementAppClient> ManagementApp(EmulatedPlatform& platform);
std::shared_ptr<UpdateClient> FwUpdateClient(EmulatedPlatform& platform);

// The three clients from the "engine.mgmt.*", "engine.mgmtapp.*",
// "engine.update.*" and fact settings.
void BuildEngineClients(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
