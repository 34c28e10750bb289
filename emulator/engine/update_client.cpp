#include "emulator/engine/update_client.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_pci.h"
#include "emulator/engine/update_images.h"

namespace emu {

namespace {

constexpr uint32_t kMsgGetInfo = 0;
constexpr uint32_t kMsgStart = 2;
constexpr uint32_t kMsgData = 4;
constexpr uint32_t kMsgEnd = 6;
constexpr uint32_t kMsgOemId = 18;
constexpr uint32_t kMsgRestoreSize = 24;
constexpr uint32_t kMsgRestoreChunk = 36;

constexpr size_t kStartLength = 90;
constexpr size_t kDataHeader = 11;
constexpr size_t kChunkHeader = 16;

constexpr uint32_t kPhaseUpdating = 7;
constexpr uint32_t kFinishedBit = 1u << 23;

const char kComponent[] = "fwu.model";

Bytes Reply(uint32_t requestId, uint32_t status, size_t length) {
  Bytes reply(length, 0);
  PutU32(reply, 0, requestId + 1);
  PutU32(reply, 4, status);
  return reply;
}

std::string OemText(const uint8_t* id) {
  char text[40];
  snprintf(text, sizeof(text),
           "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", id[3], id[2],
           id[1], id[0], id[5], id[4], id[7], id[6], id[8], id[9], id[10], id[11], id[12], id[13],
           id[14], id[15]);
  return text;
}

std::string PartitionText(uint32_t id) {
  if (id == 0) return "0";
  std::string text;
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>(id >> (8 * i));
    text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  }
  return text;
}

}  // namespace

FirmwareUpdateModel::FirmwareUpdateModel(EmulatedPlatform& platform) : platform_(platform) {}

uint64_t FirmwareUpdateModel::Fingerprint(const std::vector<uint8_t>& data) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (uint8_t b : data) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

const char* FirmwareUpdateModel::SilentSteps() {
  return "start, data, end, info, oem-id, restore-size, restore-chunk";
}

uint64_t FirmwareUpdateModel::EndAfterNs() const {
  if (stallAt >= 0) return UINT64_MAX;
  if (finalStatus != 0) return updateNs / 100 * std::min(failAt, 100u);
  return updateNs + finishLagNs + finishedNs;
}

bool FirmwareUpdateModel::Updating() const {
  if (state_ != State::kUpdating) return false;
  uint64_t t = platform_.clock.NowNs() - updateStartNs_;
  return t < EndAfterNs();
}

uint32_t FirmwareUpdateModel::Register2(uint32_t base) const {
  if (!Updating()) return base;
  const uint64_t t = platform_.clock.NowNs() - updateStartNs_;
  uint64_t percent = updateNs == 0 ? 100 : t * 100 / updateNs;
  bool finished = false;
  if (stallAt >= 0) {
    percent = std::min<uint64_t>(percent, static_cast<uint64_t>(stallAt));
  } else if (finalStatus == 0 && percent >= 100) {
    percent = 100;
    finished = t >= updateNs + finishLagNs;
  }
  percent = std::min<uint64_t>(percent, 100);
  uint32_t value =
      (base & 0x0F00FFFFu) | kPhaseUpdating << 28 | static_cast<uint32_t>(percent) << 16;
  if (finished) value |= kFinishedBit;
  return value;
}

void FirmwareUpdateModel::Attach(UpdateClient& client) {
  client.On(kMsgGetInfo, [this](EngineExchange& x) { OnGetInfo(x); });
  client.On(kMsgStart, [this](EngineExchange& x) { OnStart(x); });
  client.On(kMsgData, [this](EngineExchange& x) { OnData(x); });
  client.On(kMsgEnd, [this](EngineExchange& x) { OnEnd(x); });
  client.On(kMsgOemId, [this](EngineExchange& x) { OnOemId(x); });
  client.On(kMsgRestoreSize, [this](EngineExchange& x) { OnRestorePointSize(x); });
  UpdateClient* raw = &client;
  client.On(kMsgRestoreChunk,
            [this, raw](EngineExchange& x) { OnRestorePointChunk(x, raw->maxMessageLength); });
}

void FirmwareUpdateModel::OnStart(EngineExchange& x) {
  if (Silent("start")) {
    platform_.trace.Add("fwu", "START not answered");
    return;
  }
  if (Updating()) {
    platform_.trace.Add("fwu", "START refused: an update is running");
    x.Reply(Reply(kMsgStart, kStatusOutOfOrder, 24));
    return;
  }
  if (x.request.size() != kStartLength) {
    platform_.trace.Addf("fwu", "START of %zu bytes refused", x.request.size());
    x.Reply(Reply(kMsgStart, kStatusBadLength, 24));
    return;
  }
  UpdateStart start;
  start.length = GetU32(x.request, 4);
  start.type = x.request[12];
  start.partition = GetU32(x.request, 46);
  memcpy(start.oemId, &x.request[58], sizeof(start.oemId));
  starts.push_back(start);
  image.clear();
  pieces.clear();
  dataMessages_ = 0;
  state_ = State::kIdle;
  platform_.trace.Addf("fwu", "START length %u type %u partition %s oem %s", start.length,
                       start.type, PartitionText(start.partition).c_str(),
                       OemText(start.oemId).c_str());
  uint32_t status = startStatus;
  if (status == 0 && oemIdSet && memcmp(start.oemId, oemId, sizeof(oemId)) != 0) {
    status = kStatusOemIdMismatch;
  }
  if (status != 0) {
    platform_.trace.Addf("fwu", "START refused with status 0x%x", status);
  } else {
    state_ = State::kReceiving;
  }
  x.Reply(Reply(kMsgStart, status, 24));
}

void FirmwareUpdateModel::OnData(EngineExchange& x) {
  ++dataMessages_;
  const bool chosen = dataMessages_ == dataErrorAt;
  if (chosen && Silent("data")) {
    platform_.trace.Addf("fwu", "DATA %u not answered", dataMessages_);
    return;
  }
  if (state_ != State::kReceiving) {
    x.Reply(Reply(kMsgData, kStatusOutOfOrder, 8));
    return;
  }
  uint32_t length = x.request.size() >= kDataHeader ? GetU32(x.request, 4) : 0;
  uint32_t status = 0;
  if (x.request.size() < kDataHeader || x.request.size() - kDataHeader != length ||
      image.size() + length > starts.back().length) {
    status = kStatusBadLength;
  } else if (chosen && dataStatus != 0) {
    status = dataStatus;
  }
  if (status != 0) {
    platform_.trace.Addf("fwu", "DATA %u refused with status 0x%x", dataMessages_, status);
    state_ = State::kIdle;
    x.Reply(Reply(kMsgData, status, 8));
    return;
  }
  platform_.trace.Addf("fwu", "DATA %u bytes at %zu", length, image.size());
  image.insert(image.end(), x.request.begin() + kDataHeader, x.request.end());
  pieces.push_back(length);
  x.Reply(Reply(kMsgData, 0, 8));
}

void FirmwareUpdateModel::KeepStart() {
  start_ = Start{state_, updateStartNs_, infoLastStatus, infoLastResetType};
}

void FirmwareUpdateModel::Reset() {
  state_ = start_.state;
  updateStartNs_ = start_.updateStartNs;
  infoLastStatus = start_.infoLastStatus;
  infoLastResetType = start_.infoLastResetType;
  dataMessages_ = 0;
  chunkPosition_ = 0;
  lastOffset_ = 0;
  starts.clear();
  image.clear();
  pieces.clear();
  ends = 0;
  chunksServed = 0;
}

void FirmwareUpdateModel::OnEnd(EngineExchange& x) {
  ++ends;
  Bytes reply = Reply(kMsgEnd, 0, 28);
  if (state_ != State::kReceiving || image.size() != starts.back().length) {
    uint32_t status = state_ != State::kReceiving ? kStatusOutOfOrder : kStatusBadLength;
    platform_.trace.Addf("fwu", "END refused with status 0x%x after %zu bytes", status,
                         image.size());
    state_ = State::kIdle;
    PutU32(reply, 4, status);
    if (!Silent("end")) x.Reply(reply);
    return;
  }
  state_ = State::kUpdating;
  updateStartNs_ = platform_.clock.NowNs();
  platform_.trace.Addf("fwu", "END after %zu bytes in %zu pieces, fingerprint %016llx",
                       image.size(), pieces.size(),
                       static_cast<unsigned long long>(Fingerprint(image)));
  if (stallAt >= 0) {
    platform_.trace.Addf("fwu", "update freezes at %d percent", stallAt);
    return;
  }
  // The reply comes when the engine has finished: at the finished bit, or
  // when a failing update leaves its phase.
  uint64_t after = finalStatus != 0 ? EndAfterNs() : updateNs + finishLagNs;
  infoLastStatus = finalStatus;
  infoLastResetType = resetType;
  platform_.trace.Addf("fwu", "update ends after %llu ms with status 0x%x reset type %u",
                       static_cast<unsigned long long>(after / 1000000), finalStatus, resetType);
  if (Silent("end")) {
    platform_.trace.Add("fwu", "END not answered");
    return;
  }
  PutU32(reply, 4, finalStatus);
  PutU32(reply, 8, resetType);
  x.Reply(reply, after);
}

void FirmwareUpdateModel::OnGetInfo(EngineExchange& x) {
  if (Silent("info")) return;
  Bytes reply = Reply(kMsgGetInfo, 0, 56);
  PutU32(reply, 20, infoLastStatus);
  PutU32(reply, 52, infoLastResetType);
  x.Reply(reply);
}

void FirmwareUpdateModel::OnOemId(EngineExchange& x) {
  if (Silent("oem-id")) return;
  Bytes reply = Reply(kMsgOemId, 0, 24);
  memcpy(&reply[8], oemId, sizeof(oemId));
  x.Reply(reply);
}

void FirmwareUpdateModel::OnRestorePointSize(EngineExchange& x) {
  if (Silent("restore-size")) return;
  chunkPosition_ = 0;
  lastOffset_ = 0;
  chunksServed = 0;
  Bytes reply = Reply(kMsgRestoreSize, 0, 12);
  PutU32(reply, 8, static_cast<uint32_t>(restorePoint.size()));
  platform_.trace.Addf("fwu", "restore point of %zu bytes", restorePoint.size());
  x.Reply(reply);
}

void FirmwareUpdateModel::OnRestorePointChunk(EngineExchange& x, uint32_t maxMessageLength) {
  if (Silent("restore-chunk")) return;
  ++chunksServed;
  size_t room = maxMessageLength > kChunkHeader ? maxMessageLength - kChunkHeader : 0;
  size_t take = chunkSize != 0 ? chunkSize : room;
  size_t remaining = restorePoint.size() - std::min<size_t>(chunkPosition_, restorePoint.size());
  take = std::min(take, remaining);
  uint32_t offset = chunkPosition_;
  if (chunksServed == badChunkAt) offset = chunksServed == 1 ? chunkPosition_ + 1 : lastOffset_;
  Bytes reply = Reply(kMsgRestoreChunk, 0, kChunkHeader + take);
  PutU32(reply, 8, offset);
  PutU32(reply, 12, static_cast<uint32_t>(take));
  std::copy_n(restorePoint.begin() + chunkPosition_, take, reply.begin() + kChunkHeader);
  platform_.trace.Addf("fwu", "restore point chunk offset %u length %zu", offset, take);
  lastOffset_ = offset;
  chunkPosition_ += static_cast<uint32_t>(take);
  x.Reply(reply);
}

std::shared_ptr<FirmwareUpdateModel> FirmwareUpdate(EmulatedPlatform& platform) {
  return platform.Component<FirmwareUpdateModel>(kComponent);
}

void BuildUpdateClient(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  std::shared_ptr<UpdateClient> client = FwUpdateClient(platform);
  if (!client) return;
  auto model = std::make_shared<FirmwareUpdateModel>(platform);

  model->finalStatus = static_cast<uint32_t>(settings.Int("fwu.final_status"));
  model->resetType = static_cast<uint32_t>(settings.Int("fwu.reset_type"));
  EngineGuid oem;
  std::string oemText = settings.Get("fwu.oem_id");
  if (!oemText.empty()) {
    if (EngineGuid::Parse(oemText, &oem)) {
      model->oemIdSet = true;
      memcpy(model->oemId, oem.bytes, sizeof(model->oemId));
    } else {
      platform.trace.Addf("fwu.settings", "fwu.oem_id: malformed \"%s\"", oemText.c_str());
    }
  }
  std::string stall = settings.Get("fwu.stall_at");
  if (!stall.empty())
    model->stallAt = static_cast<int>(std::min(100ll, settings.Int("fwu.stall_at")));
  model->failAt = static_cast<unsigned>(settings.Int("fwu.fail_at"));
  model->startStatus = static_cast<uint32_t>(settings.Int("fwu.start_status"));
  model->dataStatus = static_cast<uint32_t>(settings.Int("fwu.data_status"));
  model->dataErrorAt = static_cast<unsigned>(settings.Int("fwu.data_error_at"));
  model->silentAt = settings.Get("fwu.silent_at");
  if (model->silentAt == "none") model->silentAt.clear();
  model->updateNs = static_cast<uint64_t>(settings.Int("fwu.update_ms")) * 1000000ull;
  model->chunkSize = static_cast<uint32_t>(settings.Int("fwu.rp_chunk"));
  model->badChunkAt = static_cast<unsigned>(settings.Int("fwu.rp_bad_offset_at"));
  model->infoLastStatus = static_cast<uint32_t>(settings.Int("fwu.last_status"));
  model->infoLastResetType = static_cast<uint32_t>(settings.Int("fwu.last_reset_type"));

  // The restore point is the running FTPR partition as the engine keeps it.
  long long rpSize = settings.Int("fwu.rp_size");
  if (rpSize > 0) {
    PartitionContents ftpr;
    ftpr.id = "FTPR";
    if (auto mgmt = EngineMgmt(platform)) {
      for (const auto& module : mgmt->modules) {
        if (module.id == EnginePartitionId("FTPR")) {
          ftpr.major = module.version.major;
          ftpr.minor = module.version.minor;
          ftpr.hotfix = module.version.hotfix;
          ftpr.build = module.version.build;
        }
      }
    }
    ftpr.length = static_cast<uint32_t>(rpSize);
    model->restorePoint = BuildRestoreImage(ftpr);
  }

  model->Attach(*client);
  platform.SetComponent(kComponent, model);

  // The registers call into the model at each read; the platform owns both.
  std::shared_ptr<FwStatusRegisters> registers = FwStatus(platform);
  FirmwareUpdateModel* m = model.get();
  FwStatusRegisters* r = registers.get();
  registers->SetLive(2, [m, r] { return m->Register2(r->Value(2)); });

  std::string power = settings.Get("fwu.power_source");
  uint32_t source = power == "ac" ? 1 : power == "battery" ? 2 : power == "unknown" ? 0 : 4;
  if (source != 4) {
    registers->SetLive(1, [r, source] { return (r->Value(1) & ~0x30000000u) | source << 28; });
  } else if (!power.empty()) {
    platform.trace.Addf("fwu.settings", "fwu.power_source: unknown \"%s\"", power.c_str());
  }
}

}  // namespace emu
