/*
 * Loads a shared settings object from the scenario and registers five request handlers on the
 * engine-management client that answer from it. The object is a platform component and each
 * handler captures the shared pointer, so a value changed through MgmtSettings appears in the next
 * reply. Each handler gets its reply from ReplyHeader and writes its values behind the first four
 * bytes.
 */
#include "emulator/engine/engine_mgmt_settings.h"

#include <sstream>
#include <string>

#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"

namespace emu {

namespace {

constexpr uint8_t kGroupGeneral = 0xFF;
constexpr uint8_t kGroupChipset = 0xF0;
constexpr uint8_t kGroupAutotest = 0x07;
constexpr uint8_t kGroupClink = 0x00;

}  // namespace

std::shared_ptr<EngineMgmtSettings> MgmtSettings(EmulatedPlatform& platform) {
  auto settings = platform.Component<EngineMgmtSettings>("engine_mgmt_settings");
  if (settings == nullptr) {
    settings = std::make_shared<EngineMgmtSettings>();
    platform.SetComponent("engine_mgmt_settings", settings);
  }
  return settings;
}

void BuildEngineMgmtSettings(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<EngineMgmtSettings> s = MgmtSettings(platform);
  s->internalVersion = SettingNumber(settings.Get("engine.int_version"));
  s->resetReason = static_cast<uint8_t>(SettingNumber(settings.Get("engine.reset_reason")));
  std::stringstream slots(settings.Get("engine.slots"));
  std::string item;
  // Stops after three items, so a fourth is ignored, and a shorter list leaves the remaining slots
  // as they were: two items fill slots[0] and slots[1] only.
  for (unsigned i = 0; i < 3 && std::getline(slots, item, ','); ++i)
    s->slots[i] = SettingNumber(item);
  s->autotestState = SettingNumber(settings.Get("engine.autotest_state"));
  s->autotestWord = settings.Bool("engine.autotest") ? 1 : 0;
  s->clinkState = static_cast<uint8_t>(SettingNumber(settings.Get("engine.clink")));

  std::shared_ptr<EngineMgmtClient> mgmt = EngineMgmt(platform);
  // The values above are stored even without the client; then just no handler is registered.
  if (mgmt == nullptr) return;
  using Client = EngineMgmtClient;
  // The handlers read the settings at each request, so a test may change
  // them after the platform is built.
  mgmt->On(Client::Code(kGroupChipset, 0x13), [s](EngineExchange& x) {
    Bytes reply = Client::ReplyHeader(x.request, 0, 8);
    PutU32(reply, 4, s->internalVersion);
    x.Reply(reply);
  });
  mgmt->On(Client::Code(kGroupGeneral, 0x1F), [s](EngineExchange& x) {
    Bytes reply = Client::ReplyHeader(x.request, 0, 8);
    reply[4] = s->resetReason;
    x.Reply(reply);
  });
  mgmt->On(Client::Code(kGroupGeneral, 0x15), [s](EngineExchange& x) {
    // The slot number follows the header; only slots 1 to 3 exist.
    const unsigned slot = x.request.size() > 4 ? x.request[4] : 0;
    // A request of four bytes or fewer counts as slot 0 and is refused here too. Slot 3 passes and
    // reads slots[2].
    if (slot < 1 || slot > 3) {
      x.Reply(Client::ReplyHeader(x.request, Client::kStatusUnknownRequest));
      return;
    }
    Bytes reply = Client::ReplyHeader(x.request, 0, 8);
    PutU32(reply, 4, s->slots[slot - 1]);
    x.Reply(reply);
  });
  mgmt->On(Client::Code(kGroupAutotest, 0x01), [s](EngineExchange& x) {
    Bytes reply = Client::ReplyHeader(x.request, 0, 16);
    // The two values sit at bytes 8 and 12, not at byte 4 as in the other replies.
    PutU32(reply, 8, s->autotestState);
    PutU32(reply, 12, s->autotestWord);
    x.Reply(reply);
  });
  mgmt->On(Client::Code(kGroupClink, 0x11), [s](EngineExchange& x) {
    Bytes reply = Client::ReplyHeader(x.request, 0, 8);
    reply[4] = s->clinkState;
    x.Reply(reply);
  });
}

}  // namespace emu
