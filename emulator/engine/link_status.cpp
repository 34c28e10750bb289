/*
 * Registers one handler on the management-application client that reports a link flag shared
 * through the platform's components.
 */
#include "emulator/engine/link_status.h"

#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"

namespace emu {

namespace {

constexpr uint32_t kOpLinkStatus = 0x01;
constexpr size_t kRequestSize = 28;  // header and the 16-byte payload
constexpr size_t kReplySize = 41;
constexpr size_t kLinkOffset = 36;

}  // namespace

std::shared_ptr<LinkStatus> Link(EmulatedPlatform& platform) {
  auto link = platform.Component<LinkStatus>("link_status");
  if (link == nullptr) {
    link = std::make_shared<LinkStatus>();
    platform.SetComponent("link_status", link);
  }
  return link;
}

void BuildLinkStatus(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<LinkStatus> link = Link(platform);
  link->up = settings.Bool("engine.mgmtapp.link");
  std::shared_ptr<ManagementAppClient> app = ManagementApp(platform);
  // The flag is stored even without the client; then no handler is registered.
  if (app == nullptr) return;
  app->On(kOpLinkStatus, [link](EngineExchange& x) {
    // Longer requests are accepted; only one below 28 bytes gets the 16-byte error reply.
    if (x.request.size() < kRequestSize) {
      x.Reply(
          ManagementAppClient::Reply(x.request, ManagementAppClient::kStatusUnknownRequest, 16));
      return;
    }
    Bytes reply =
        ManagementAppClient::Reply(x.request, ManagementAppClient::kStatusSuccess, kReplySize);
    // Read through the captured pointer at each request, so a change made through Link shows in
    // the next reply.
    reply[kLinkOffset] = link->up ? 1 : 0;
    x.Reply(reply);
  });
}

}  // namespace emu
