// The touch controller's engine client, reached on the host-interface
// function 00:16.4. One request: a u32 command 1 followed by 320 zero bytes;
// the reply is the controller's 48-byte record (u32 status; u16 vendor id;
// u16 device id; u32 hardware and firmware revisions, frame and feedback
// sizes and sensor mode; u8 maximum touch points, SPI frequency code and SPI
// I/O mode).
#pragma once

#include <stdint.h>

#include <memory>

#include "emulator/engine/engine_device.h"

namespace emu {

class TouchClient : public EngineClient {
 public:
  static constexpr unsigned kFunction = 4;
  static constexpr uint32_t kQueryCommand = 1;
  static constexpr size_t kQuerySize = 324;
  static constexpr size_t kRecordSize = 48;
  // Status of a request the client does not know.
  static constexpr uint32_t kStatusUnknownRequest = 0xFFFF;

  TouchClient(uint32_t maxMessageLength, uint8_t protocolVersion);

  uint32_t status = 0;  // 0 success, 6 no sensor, 10 partial
  uint16_t vendorId = 0;
  uint16_t deviceId = 0;
  uint32_t hwRevision = 0;
  uint32_t fwRevision = 0;
  uint32_t frameSize = 0;
  uint32_t feedbackSize = 0;
  uint32_t sensorMode = 0;
  uint8_t maxTouchPoints = 0;
  uint8_t spiFrequency = 0;
  uint8_t spiIoMode = 0;

  void Answer(EngineExchange& exchange) override;
};

// The client of a platform (nullptr when the platform has none).
std::shared_ptr<TouchClient> Touch(EmulatedPlatform& platform);

// The client from the "touch.*" settings, registered on 00:16.4 unless
// "touch.present" is 0. Runs after the engine device is built.
void BuildTouchClient(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
