// The engine's configuration-file (MCA) client: the engine's file system
// with one copy of every file per source (the engine firmware's copy, the
// UEP copy and the fuses themselves), the policy file's 55 records, the
// storage device and replay-protection state, the anti-rollback SVN entries
// and the fuse-state dump. It answers the MCA requests (group 0x0A) on its
// own GUID and, when the engine-management client has protocol version 1,
// the requests that client passes on.
//
// Settings ("mca.*"): file contents per source as "PATH=HEX;PATH=HEX" (HEX a
// run of bytes in file order, or "missing"), policy records as
// "RECORD=VALUE", fuses that are not written, and fault modes.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "emulator/engine/engine_device.h"

namespace emu {

class McaClient : public EngineClient {
 public:
  // Sources of a read (bits 3:2 of the read flags).
  static constexpr unsigned kSourceEngine = 0;
  static constexpr unsigned kSourceUep = 1;
  static constexpr unsigned kSourceFuse = 2;
  static constexpr unsigned kSourceCount = 3;

  // Engine statuses the model answers with.
  static constexpr uint8_t kStatusSuccess = 0;
  static constexpr uint8_t kStatusResetNeeded = 1;    // commit: reset to apply
  static constexpr uint8_t kStatusNoFile = 3;         // no such file
  static constexpr uint8_t kStatusNoCvarFiles = 8;    // commit: nothing to commit
  static constexpr uint8_t kStatusBadParameter = 11;  // e.g. an unknown read flag
  static constexpr uint8_t kStatusNotWritten = 15;    // fuse not written
  static constexpr uint8_t kStatusArbDisabled = 32;   // anti-rollback SVN disabled
  static constexpr uint8_t kStatusUnknownRequest = 0x8D;

  static constexpr char kPolicyPath[] = "/home/policy/cfgmgr/cfg_rules";
  static constexpr unsigned kPolicyRecords = 55;
  static constexpr unsigned kPolicyRecordSize = 12;

  McaClient(uint32_t maxMessageLength, uint8_t protocolVersion);

  // File contents by source and path; a path absent from a source is a
  // missing file there.
  std::map<std::string, Bytes> files[kSourceCount];
  // Fuse paths whose source-2 read answers "not written".
  std::set<std::string> unwrittenFuses;
  void SetFile(unsigned source, const std::string& path, Bytes data);
  // Sets the value of policy record r (u32 at record byte 8).
  void SetPolicyRecord(unsigned record, uint32_t value);
  uint32_t PolicyRecord(unsigned record) const;

  // The 32-byte digest the engine keeps of a file (read flag 0x01).
  static Bytes Digest(const Bytes& content);

  // Protocol faults of the file requests.
  enum class Fault {
    kNone,
    kMissingFile,    // every read: no such file
    kFuseUnwritten,  // every fuse (source 2) read: not written
    kShortReply,     // reads return half the bytes asked (at least one fewer)
    kStatusError,    // every request answers faultStatus
    kBadHeader,      // replies lack the response bit
    kOverstated,     // the data size announced exceeds the data sent by 8
  };
  Fault fault = Fault::kNone;
  uint8_t faultStatus = kStatusBadParameter;
  // The engine refuses read flag 0x10 (bit-4 attempts are answered with an
  // error status and sent again without it).
  bool refuseRetryBit = false;

  // Storage and replay-protection state: bytes 4-7 of the reply to command 8
  // (byte 4 bits 0-1 the storage kind, bit 2 supported, bit 3 bound, bit 4
  // rebinding allowed, bits 5-9 of the u16 the bind counter; byte 5 bits 2-5
  // the maximum number of rebinds).
  uint32_t storageState = 0x06;
  // Anti-rollback SVN entries {usage id, 0, current SVN, minimum SVN} of
  // command 0x1C, and the status it answers.
  struct ArbSvnEntry {
    uint8_t usage = 0;
    uint8_t current = 0;
    uint8_t minimum = 0;
  };
  std::vector<ArbSvnEntry> arbSvn;
  uint8_t arbSvnStatus = kStatusSuccess;
  uint8_t arbSvnCommitStatus = kStatusSuccess;
  // The 256 bytes of the fuse-state dump (command 0x13) and its status.
  Bytes fuseDump;
  uint8_t fuseDumpStatus = kStatusSuccess;
  // Status of the commit-variables and commit-fuses requests.
  uint8_t commitStatus = kStatusSuccess;
  uint8_t fuseCommitStatus = kStatusSuccess;

  // What the tool asked, decoded (read, write and file-information requests).
  struct FileRequest {
    uint8_t command = 0;
    std::string path;
    uint32_t offset = 0;
    uint32_t size = 0;
    uint8_t flags = 0;
    Bytes data;  // write requests
  };
  std::vector<FileRequest> fileRequests;
  std::vector<uint8_t> commitFlags;  // commit-fuses requests
  unsigned variableCommits = 0;

  void Answer(EngineExchange& exchange) override;
  // The whole client: its files, fuses, policy records and states, and
  // what it saw.
  void KeepStart() override;
  void Reset() override;

 private:
  // The client as KeepStart found it.
  std::shared_ptr<const McaClient> start_;
  void AnswerRead(EngineExchange& x);
  void AnswerWrite(EngineExchange& x);
  void AnswerFileInfo(EngineExchange& x);
  Bytes Header(const Bytes& request, uint8_t status, size_t length) const;
};

// The MCA client of a platform (nullptr before BuildMcaClient).
std::shared_ptr<McaClient> Mca(EmulatedPlatform& platform);

// The client from the "mca.*" settings, registered on the host-interface
// function 0 under the MCA client's GUID.
void BuildMcaClient(EmulatedPlatform& platform, const ScenarioSettings& settings);

}  // namespace emu
