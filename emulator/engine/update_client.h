// The engine's firmware update as the emulated platform plays it: the
// update client's messages (START, DATA, END, GET_INFO, the OEM id, the
// restore point's size and chunks) on the update client of the engine
// device, and the progress the engine shows in firmware status register 2
// while it writes the image: phase 7, a percentage that grows with virtual
// time, and the finished bit. The END reply is answered only when the
// update ends. Optionally the power source in register 1 bits 28-29.
//
// Every step can misbehave from the "fwu.*" settings: a final error status,
// an OEM id that does not match, a percentage that freezes, errors on START
// or DATA, silence at any step, a restore point chunk with a wrong offset.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/engine/engine_clients.h"
#include "emulator/engine/engine_device.h"

namespace emu {

class ScenarioSettings;

// One START as the client took it.
struct UpdateStart {
  uint32_t length = 0;
  uint32_t type = 0;
  uint32_t partition = 0;
  uint8_t oemId[16] = {};
};

class FirmwareUpdateModel {
 public:
  // Firmware statuses the model answers with (update-client family).
  static constexpr uint32_t kStatusOemIdMismatch = 0x216;
  static constexpr uint32_t kStatusBadLength = 145;    // image longer or shorter than announced
  static constexpr uint32_t kStatusOutOfOrder = 0x8B;  // a message the client does not expect now

  explicit FirmwareUpdateModel(EmulatedPlatform& platform);

  // How the engine behaves.
  uint32_t finalStatus = 0;  // status of the END reply
  uint32_t resetType = 0;    // reset type of the END reply
  bool oemIdSet = false;     // the firmware holds an OEM id and refuses others
  uint8_t oemId[16] = {};
  int stallAt = -1;      // the percentage freezes here (the update never ends)
  unsigned failAt = 40;  // with a final error the update ends at this percentage
  uint32_t startStatus = 0;
  uint32_t dataStatus = 0;              // status of DATA message number dataErrorAt
  unsigned dataErrorAt = 1;             // 1 is the first DATA message
  std::string silentAt;                 // a step that is never answered (see SilentSteps())
  uint64_t updateNs = 5000000000ull;    // from END to 100 percent
  uint64_t finishLagNs = 250000000ull;  // 100 percent shown before the finished bit
  uint64_t finishedNs = 1000000000ull;  // the finished bit shown before the phase changes
  std::vector<uint8_t> restorePoint;
  uint32_t chunkSize = 0;       // data per restore-point chunk; 0: the most a reply holds
  unsigned badChunkAt = 0;      // this chunk (1 the first) repeats the previous offset
  uint32_t infoLastStatus = 0;  // GET_INFO before any update ended
  uint32_t infoLastResetType = 0;

  // What the client saw.
  std::vector<UpdateStart> starts;
  std::vector<uint8_t> image;    // the bytes of the last START's DATA, in order
  std::vector<uint32_t> pieces;  // data length of each DATA message since START
  unsigned ends = 0;
  unsigned chunksServed = 0;

  // Register 2 over the base value the status registers hold.
  uint32_t Register2(uint32_t base) const;
  // True while the engine is in its update phase.
  bool Updating() const;

  // FNV-1a of an image, as the trace shows it at END.
  static uint64_t Fingerprint(const std::vector<uint8_t>& data);

  // Installs the message handlers on the update client.
  void Attach(UpdateClient& client);

  static const char* SilentSteps();

  // For a platform kept from one run to the next: KeepStart remembers where
  // the update stands and what GET_INFO answers, Reset puts both back and
  // empties what the client saw. The settings above are no request's to
  // change and stay.
  void KeepStart();
  void Reset();

 private:
  enum class State { kIdle, kReceiving, kUpdating, kEnded };
  void OnStart(EngineExchange& x);
  void OnData(EngineExchange& x);
  void OnEnd(EngineExchange& x);
  void OnGetInfo(EngineExchange& x);
  void OnOemId(EngineExchange& x);
  void OnRestorePointSize(EngineExchange& x);
  void OnRestorePointChunk(EngineExchange& x, uint32_t maxMessageLength);
  bool Silent(const char* step) const { return silentAt == step; }
  // Nanoseconds from END to the moment the engine leaves its update phase,
  // or UINT64_MAX when it never does.
  uint64_t EndAfterNs() const;

  EmulatedPlatform& platform_;
  State state_ = State::kIdle;
  uint64_t updateStartNs_ = 0;
  unsigned dataMessages_ = 0;
  uint32_t chunkPosition_ = 0;
  uint32_t lastOffset_ = 0;
  struct Start {
    State state = State::kIdle;
    uint64_t updateStartNs = 0;
    uint32_t infoLastStatus = 0;
    uint32_t infoLastResetType = 0;
  };
  Start start_;
};

// The model of a platform (nullptr before BuildUpdateClient).
std::shared_ptr<FirmwareUpdateModel> FirmwareUpdate(EmulatedPlatform& platform);

// The model from the "fwu.*" settings, attached to the update client that
// BuildEngineClients made, with register 2 (and register 1 for the power
// source) live.
void BuildUpdateClient(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
