#include "emulator/engine/touch_client.h"

#include <string>

#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"

namespace emu {

TouchClient::TouchClient(uint32_t maxMessageLength, uint8_t protocolVersion)
    : EngineClient("touch", EngineGuid::Of(engine_guids::kTouch), maxMessageLength,
                   protocolVersion) {}

void TouchClient::Answer(EngineExchange& x) {
  Bytes reply(kRecordSize, 0);
  if (x.request.size() != kQuerySize || GetU32(x.request, 0) != kQueryCommand) {
    PutU32(reply, 0, kStatusUnknownRequest);
    x.Reply(reply);
    return;
  }
  PutU32(reply, 0, status);
  PutU16(reply, 4, vendorId);
  PutU16(reply, 6, deviceId);
  PutU32(reply, 8, hwRevision);
  PutU32(reply, 12, fwRevision);
  PutU32(reply, 16, frameSize);
  PutU32(reply, 20, feedbackSize);
  PutU32(reply, 24, sensorMode);
  reply[28] = maxTouchPoints;
  reply[29] = spiFrequency;
  reply[30] = spiIoMode;
  x.Reply(reply);
}

std::shared_ptr<TouchClient> Touch(EmulatedPlatform& platform) {
  return EngineDevice::Of(platform)->FindAs<TouchClient>(EngineGuid::Of(engine_guids::kTouch),
                                                         TouchClient::kFunction);
}

void BuildTouchClient(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  if (!settings.Bool("touch.present")) return;
  auto touch = std::make_shared<TouchClient>(
      SettingNumber(settings.Get("touch.max_length")),
      static_cast<uint8_t>(SettingNumber(settings.Get("touch.protocol"))));
  touch->status = SettingNumber(settings.Get("touch.status"));
  touch->vendorId = static_cast<uint16_t>(SettingNumber(settings.Get("touch.vendor_id")));
  touch->deviceId = static_cast<uint16_t>(SettingNumber(settings.Get("touch.device_id")));
  touch->hwRevision = SettingNumber(settings.Get("touch.hw_revision"));
  touch->fwRevision = SettingNumber(settings.Get("touch.fw_revision"));
  touch->frameSize = SettingNumber(settings.Get("touch.frame_size"));
  touch->feedbackSize = SettingNumber(settings.Get("touch.feedback_size"));
  touch->sensorMode = SettingNumber(settings.Get("touch.sensor_mode"));
  touch->maxTouchPoints = static_cast<uint8_t>(SettingNumber(settings.Get("touch.max_points")));
  touch->spiFrequency = static_cast<uint8_t>(SettingNumber(settings.Get("touch.spi_frequency")));
  touch->spiIoMode = static_cast<uint8_t>(SettingNumber(settings.Get("touch.spi_io_mode")));
  const std::string fault = settings.Get("touch.fault");
  if (!ParseClientFault(fault, &touch->faults)) {
    platform.trace.Addf("engine.settings", "touch.fault: unknown fault \"%s\"", fault.c_str());
  }
  EngineDevice::Of(platform)->Register(touch, TouchClient::kFunction);
}

}  // namespace emu
