/*
 * Models an engine client that keeps one map of paths to bytes per source and serves reads,
 * writes, size queries and a few status commands. The constructor fills the maps with defaults,
 * and BuildMcaClient lays the scenario's settings over them before registering the client. Answer
 * picks a handler by command; file requests pass through Decode and are logged in fileRequests
 * before they are checked. Header begins each reply and applies two of the fault modes, while
 * AnswerRead applies the other four. KeepStart takes a copy of the whole client, which Reset
 * assigns back.
 */
#include "emulator/engine/mca_client.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "emulator/core/scenarios.h"
#include "emulator/engine/engine_clients.h"

namespace emu {

namespace {

constexpr uint8_t kGroup = 0x0A;
// Commands stand in byte 1 of a request, without bit 7, which marks a reply.
constexpr uint8_t kCmdFileInfo = 1;
constexpr uint8_t kCmdReadFile = 2;
constexpr uint8_t kCmdWriteFile = 3;
constexpr uint8_t kCmdCommitVariables = 4;
constexpr uint8_t kCmdCommitFuses = 6;
constexpr uint8_t kCmdStorage = 0x08;
constexpr uint8_t kCmdFuseDump = 0x13;
constexpr uint8_t kCmdArbSvnCommit = 0x1B;
constexpr uint8_t kCmdArbSvnInfo = 0x1C;
constexpr size_t kPathSize = 64;
// 4 + 64 + 4 + 4 + 1 = 77. The data of a write starts right behind, at byte 77.
constexpr size_t kFileRequestLength = 77;  // header, path, offset, size, flags
// Bits of a read's flags byte. Bits 2 and 3, between these two, choose the source.
constexpr uint8_t kReadDigest = 0x01;
constexpr uint8_t kReadRetryBit = 0x10;
constexpr size_t kFuseDumpSize = 256;

// A file of the engine's file system with its size and the content it has
// on the reference platform (hex bytes from the start; the rest is zero).
struct DefaultFile {
  const char* path;
  size_t size;
  // Goes through ParseContent and then Sized, so it may be shorter than size: "01" with size 4
  // becomes 01 00 00 00.
  const char* content;
};

// clang-format off
const DefaultFile kVariableFiles[] = {
    {"/home/policy/cfgmgr/cfg_rules", 660, ""},  // built from the records below
    {"/home/policy/Bist/auto_config", 4, "01"},
    {"/home/secureboot/ferroldbgdata", 4, ""},
    {"/home/brantel/rtfd/srv.fqdn", 256, "text:cfgserver.local"},
    {"/home/brantel/rtfd/prv.srv.adr", 60, "0200C0A8010A"},
    {"/home/brantel/rtfd/prv.srv.port", 2, "3412"},
    {"/home/bup/si_features", 20, ""},
    {"/home/kesmet/dbg_dam_req", 1, "00"},
    {"/home/brantel/rtfd/hashes.state", 1, "00"},
    {"/home/brantel/skip_rtfd/ncsi", 8, "010000000064"},
    {"/home/brantel/rtfd/host.fqdn", 256, ""},  // host and domain names below
    {"/home/brantel/skip_rtfd/ehbc.state", 1, "01"},
    {"/home/mca/eom", 1, "00"},
    {"/home/brantel/rtfd/rsb.state", 1, "01"},
    {"/home/fwupdate/fwuoemid", 16, "00112233445566778899AABBCCDDEEFF"},
    {"/home/gpio/orak_pins", 24, "0102030405060708"},  // the pins in use only
    {"/home/brantel/rtfd/brantel.wol", 2, "0F00"},
    {"/home/brantel/rtfd/WDResetState", 1, "01"},
    {"/home/policy/dalvex_state", 1, "00"},
    {"/home/brantel/rtfd/re.state", 4, "15"},
    {"/home/gravo/lspcon_port", 1, "02"},
    {"/home/mctp/device_ports", 4, ""},
    {"/home/mctp/smt3_devices", 6, ""},
    {"/home/policy/pwdmgr/segreto", 32, "text:emulated-password"},
    {"/home/policy/hci/sysintid1", 4, "01020304"},
    {"/home/brantel/skip_rtfd/hshStr.crt20", 99, ""},  // certificates below
    {"/home/brantel/skip_rtfd/hshStr.crt21", 99, ""},
    {"/home/brantel/skip_rtfd/hshStr.crt22", 99, ""},
    {"/home/brantel/rtfd/hshStr.crt19", 99, ""},
    {"/home/brantel/rtfd/hshStr.crt23", 99, ""},
    {"/home/brantel/rtfd/hshStr.crt24", 99, ""},
    {"/home/brantel/rtfd/hshStr.crt25", 99, ""},
    {"/home/brantel/rtfd/hshStr.crt26", 99, ""},
    {"/home/brantel/rtfd/UC.Config", 16, "0500000001"},
    {"/home/brantel/skip_rtfd/pki.suffix", 223, "text:pki.local"},
    {"/home/mca/manuf_lock", 1, "01"},
    {"/home/brantel/skip_rtfd/prov.state", 4, "00002000"},
    {"/home/brantel/rtfd/PrivacyLvl", 1, "01"},
    {"/home/brantel/skip_rtfd/tru.sealdefs", 5, "011E"},
    {"/home/policy/hci/sysintid3", 4, "0A0B0C0D"},
    {"/home/brantel/skip_rtfd/tru.sealstate", 4, "01"},
    {"/home/policy/hci/sysintid2", 4, "05060708"},
    {"/home/wlan_drv/nicSupport", 3, "000000"},  // device id and present flag: no card
    {"/home/gravo/hdcp_ports", 1, "01"},
};

// The fuses: the same value in the fuses, the UEP copy and the engine's copy.
const DefaultFile kFuseFiles[] = {
    {"/fpf/kelvo/Dnx", 1, "00"},
    {"/fpf/kelvo/Ufs", 1, "00"},
    {"/fpf/kelvo/Emmc", 1, "00"},
    {"/fpf/kelvo/SBValid", 1, "01"},
    {"/fpf/kelvo/LoId_v", 1, "01"},
    {"/fpf/kelvo/OemId_v", 1, "01"},
    {"/fpf/kelvo/PlatId_v", 1, "01"},
    {"/fpf/kelvo/FenwoSeed", 1, "01"},
    {"/fpf/kelvo/FwType_V", 1, "01"},
    {"/fpf/kelvo/TRUSeal", 1, "00"},
    {"/fpf/kelvo/SbAcmSvn", 2, "0200"},
    {"/fpf/kelvo/RbeMSvnEn", 1, "01"},
    {"/fpf/kelvo/RbeMSvn", 4, "03000000"},
    {"/fpf/kelvo/SbBsmmSvn", 2, "0100"},
    {"/fpf/kelvo/DCRT_ED", 1, "00"},
    {"/fpf/kelvo/IdlmMSvn", 4, "01000000"},
    {"/fpf/kelvo/FtpmEkRev", 1, "00"},
    {"/fpf/kelvo/FtpmEnabled", 1, "01"},
    {"/fpf/kelvo/Enf0", 1, "01"},
    {"/fpf/kelvo/Enf1", 1, "00"},
    {"/fpf/kelvo/FwType", 1, "01"},
    {"/fpf/kelvo/SbKmSvn", 2, "0200"},
    {"/fpf/kelvo/LayoutId", 1, "05"},
    {"/fpf/kelvo/VendorDefId", 2, "3412"},
    {"/fpf/kelvo/OemKp", 1, "01"},
    {"/fpf/kelvo/OemPlatId", 2, "0100"},
    {"/fpf/kelvo/OemCred", 32, "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF"},
    {"/fpf/kelvo/SbPolicies", 2, "3E00"},
    {"/fpf/kelvo/FtpmAH", 2, "0000"},
    {"/fpf/kelvo/NCC", 1, "00"},
    {"/fpf/kelvo/RMD", 1, "00"},
    {"/fpf/kelvo/RpmcSupp", 1, "01"},
    {"/fpf/kelvo/SocCfgLock", 1, "01"},
    {"/fpf/kelvo/Spi", 1, "00"},
    {"/fpf/kelvo/VaskoEnabled", 1, "01"},
};

// Policy records with a value on the reference platform (the others are 0).
const struct { unsigned record; uint32_t value; } kPolicyDefaults[] = {
    {7, 0x00000001},   // local firmware update enabled
    {9, 0x00000004},   // remote management globally enabled
    {15, 0x00000001},  // LAN power well: Sus Well
    {16, 0x00000081},  // WLAN power well: CoreWell
    {17, 0x000000FF},  // no onboard glue logic
    {28, 0x20351405},  // supported features
    {32, 0x00200044},  // feature states
    {33, 0x20000404},  // initial power-up states
    {38, 0x00000001},  // CLINK signal enabled
    {43, 0x4F454D31},  // OEM tag
};
// clang-format on

const char kHostFqdnPath[] = "/home/brantel/rtfd/host.fqdn";
// The order matters: the constructor derives each certificate's name, digest seed and active flag
// from its index here.
const char* const kCertificatePaths[] = {
    "/home/brantel/skip_rtfd/hshStr.crt20", "/home/brantel/skip_rtfd/hshStr.crt21",
    "/home/brantel/skip_rtfd/hshStr.crt22", "/home/brantel/rtfd/hshStr.crt19",
    "/home/brantel/rtfd/hshStr.crt23",      "/home/brantel/rtfd/hshStr.crt24",
    "/home/brantel/rtfd/hshStr.crt25",      "/home/brantel/rtfd/hshStr.crt26",
};

// "text:..." gives the characters, anything else is read as hex byte pairs
// (other characters are skipped).
Bytes ParseContent(const std::string& text) {
  Bytes out;
  // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
  if (text.rfind("text:", 0) == 0) {
    out.assign(text.begin() + 5, text.end());
    return out;
  }
  // Holds the first digit of a pair, or -1 between pairs. "1A 2" gives the single byte 0x1A, as a
  // lone last digit is dropped.
  int high = -1;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) continue;
    if (high < 0) {
      high = d;
    } else {
      out.push_back(static_cast<uint8_t>(high << 4 | d));
      high = -1;
    }
  }
  return out;
}

// Returns exactly size bytes, cutting longer content and padding shorter content with zeros. The
// empty check keeps memcpy from being given a null pointer.
Bytes Sized(const Bytes& content, size_t size) {
  Bytes out(size, 0);
  if (!content.empty())
    std::memcpy(out.data(), content.data(), content.size() < size ? content.size() : size);
  return out;
}

// A certificate hash entry: flags, friendly name, its length, digest
// algorithm and digest.
Bytes Certificate(bool active, const std::string& name, uint8_t algorithm, uint8_t seed) {
  // 1 flag byte, 32 of name, 1 name length, 1 algorithm and 64 of digest make 99.
  Bytes cert(99, 0);
  cert[0] = active ? 0x02 : 0x00;
  std::memcpy(cert.data() + 1, name.data(), name.size() < 32 ? name.size() : 32);
  cert[33] = static_cast<uint8_t>(name.size());
  cert[34] = algorithm;
  for (size_t i = 0; i < 64; ++i) cert[35 + i] = static_cast<uint8_t>(seed + i);
  return cert;
}

// Ignores case. An unknown name leaves *fault untouched, so the caller keeps its current mode and
// can report the text.
bool ParseFault(const std::string& text, McaClient::Fault* fault) {
  static const struct {
    const char* name;
    McaClient::Fault fault;
  } kModes[] = {
      {"none", McaClient::Fault::kNone},
      {"missing-file", McaClient::Fault::kMissingFile},
      {"fuse-unwritten", McaClient::Fault::kFuseUnwritten},
      {"short-reply", McaClient::Fault::kShortReply},
      {"status-error", McaClient::Fault::kStatusError},
      {"bad-header", McaClient::Fault::kBadHeader},
      {"overstated", McaClient::Fault::kOverstated},
  };
  for (const auto& mode : kModes) {
    if (strcasecmp(text.c_str(), mode.name) == 0) {
      *fault = mode.fault;
      return true;
    }
  }
  return false;
}

}  // namespace

McaClient::McaClient(uint32_t maxMessageLength, uint8_t protocolVersion)
    : EngineClient("mca", EngineGuid::Of(engine_guids::kMca), maxMessageLength, protocolVersion) {
  // Variables are put into the engine's copy only, so by default a read of one from another source
  // finds no file.
  for (const DefaultFile& f : kVariableFiles) {
    files[kSourceEngine][f.path] = Sized(ParseContent(f.content), f.size);
  }
  for (const DefaultFile& f : kFuseFiles) {
    for (unsigned source = 0; source < kSourceCount; ++source) {
      files[source][f.path] = Sized(ParseContent(f.content), f.size);
    }
  }
  // Records with value 0 are written too, since each needs its number and value length in the
  // file. The ten defaults then overwrite theirs.
  for (unsigned r = 0; r < kPolicyRecords; ++r) SetPolicyRecord(r, 0);
  for (const auto& p : kPolicyDefaults) SetPolicyRecord(p.record, p.value);
  // Host name at byte 0, domain name at byte 64.
  Bytes& fqdn = files[kSourceEngine][kHostFqdnPath];
  // The table gave this file 256 zero bytes, so both names fit and a zero follows each.
  std::memcpy(fqdn.data(), "emuhost", 7);
  std::memcpy(fqdn.data() + 64, "emu.test", 8);
  for (size_t i = 0; i < sizeof(kCertificatePaths) / sizeof(kCertificatePaths[0]); ++i) {
    const bool custom = i < 3;
    std::string name = custom ? "Custom Cert " : "Default Cert ";
    name += std::to_string(i + 1);
    // The third certificate is the inactive one. Its seed is 0x10 * 3 = 0x30, so its digest bytes
    // run from 0x30 to 0x6F.
    files[kSourceEngine][kCertificatePaths[i]] =
        Certificate(i != 2, name, 2, static_cast<uint8_t>(0x10 * (i + 1)));
  }
  arbSvn.push_back({3, 2, 1});
  fuseDump.assign(kFuseDumpSize, 0);
  // The fuses expected to be set: bytes 112-115 and the low nibble of 35.
  fuseDump[35] = 0x0F;
  for (size_t i = 112; i < 116; ++i) fuseDump[i] = 0xFF;
}

void McaClient::SetFile(unsigned source, const std::string& path, Bytes data) {
  // Replaces the whole content, so the file takes the size of data. A source out of range is
  // ignored.
  if (source < kSourceCount) files[source][path] = std::move(data);
}

void McaClient::SetPolicyRecord(unsigned record, uint32_t value) {
  if (record >= kPolicyRecords) return;
  Bytes& policy = files[kSourceEngine][kPolicyPath];
  // The file may be missing or have been set to something shorter, so it is grown before the fixed
  // offsets below are written.
  if (policy.size() < kPolicyRecords * kPolicyRecordSize) {
    policy.resize(kPolicyRecords * kPolicyRecordSize, 0);
  }
  size_t at = record * kPolicyRecordSize;
  PutU32(policy, at, record);
  policy[at + 4] = policy[at + 5] = policy[at + 6] = 0;
  policy[at + 7] = 4;  // value length
  PutU32(policy, at + 8, value);
}

// Reads the value out of the file's bytes, not from a separate field, so it follows whatever last
// changed the file. A missing file or a number out of range gives 0.
uint32_t McaClient::PolicyRecord(unsigned record) const {
  auto it = files[kSourceEngine].find(kPolicyPath);
  if (it == files[kSourceEngine].end() || record >= kPolicyRecords) return 0;
  return GetU32(it->second, record * kPolicyRecordSize + 8);
}

Bytes McaClient::Digest(const Bytes& content) {
  // Not a cryptographic digest: the model only needs 32 bytes that follow
  // the content.
  Bytes out(32, 0);
  uint64_t h = 0xcbf29ce484222325ull;
  // Each round carries on from the previous h and mixes in its own number, which yields four
  // 8-byte parts, 32 bytes in all, low byte first. Even empty content gets a digest this way.
  for (size_t round = 0; round < 4; ++round) {
    for (uint8_t b : content) h = (h ^ b) * 0x100000001b3ull;
    h = (h ^ round) * 0x100000001b3ull;
    for (size_t i = 0; i < 8; ++i) out[round * 8 + i] = static_cast<uint8_t>(h >> (8 * i));
  }
  return out;
}

Bytes McaClient::Header(const Bytes& request, uint8_t status, size_t length) const {
  // Raised to at least 4, because bytes 0 to 3 are part of each reply.
  Bytes reply(length < 4 ? 4 : length, 0);
  reply[0] = request.empty() ? kGroup : request[0];
  // Command 0x02 comes back as 0x82. The bad-header fault below clears bit 7 again, so the reply
  // carries 0x02 like a request.
  reply[1] = static_cast<uint8_t>((request.size() > 1 ? request[1] : 0) | 0x80);
  if (fault == Fault::kBadHeader) reply[1] &= 0x7F;
  // The status-error fault replaces the status only; the length and any bytes behind the header
  // remain as the handler chose them.
  reply[3] = fault == Fault::kStatusError ? faultStatus : status;
  return reply;
}

void McaClient::Answer(EngineExchange& x) {
  const Bytes& r = x.request;
  if (r.size() < 4 || r[0] != kGroup) {
    x.Reply(Header(r, kStatusUnknownRequest, 4));
    return;
  }
  // Bit 7 is ignored, so 0x82 is handled like 0x02.
  switch (r[1] & 0x7F) {
    case kCmdFileInfo:
      AnswerFileInfo(x);
      return;
    case kCmdReadFile:
      AnswerRead(x);
      return;
    case kCmdWriteFile:
      AnswerWrite(x);
      return;
    case kCmdCommitVariables:
      // Counted whatever commitStatus says, so a commit answered with an error shows in the count
      // as well.
      ++variableCommits;
      x.Reply(Header(r, commitStatus, 4));
      return;
    case kCmdCommitFuses:
      // Logs one entry per request, with 0 standing in when the request has no fifth byte.
      commitFlags.push_back(r.size() > 4 ? r[4] : 0);
      x.Reply(Header(r, fuseCommitStatus, 4));
      return;
    case kCmdStorage: {
      Bytes reply = Header(r, kStatusSuccess, 8);
      PutU32(reply, 4, storageState);
      x.Reply(reply);
      return;
    }
    case kCmdArbSvnInfo: {
      if (arbSvnStatus != kStatusSuccess) {
        x.Reply(Header(r, arbSvnStatus, 8));
        return;
      }
      // Eight bytes of header and count, then four per entry, of which byte 1 stays zero. Two
      // entries make 16 bytes.
      Bytes reply = Header(r, kStatusSuccess, 8 + 4 * arbSvn.size());
      PutU32(reply, 4, static_cast<uint32_t>(arbSvn.size()));
      for (size_t i = 0; i < arbSvn.size(); ++i) {
        reply[8 + 4 * i] = arbSvn[i].usage;
        reply[8 + 4 * i + 2] = arbSvn[i].current;
        reply[8 + 4 * i + 3] = arbSvn[i].minimum;
      }
      x.Reply(reply);
      return;
    }
    case kCmdArbSvnCommit:
      x.Reply(Header(r, arbSvnCommitStatus, 4));
      return;
    case kCmdFuseDump: {
      if (fuseDumpStatus != kStatusSuccess) {
        x.Reply(Header(r, fuseDumpStatus, 8));
        return;
      }
      Bytes reply = Header(r, kStatusSuccess, 8 + fuseDump.size());
      PutU32(reply, 4, static_cast<uint32_t>(fuseDump.size()));
      std::copy(fuseDump.begin(), fuseDump.end(), reply.begin() + 8);
      x.Reply(reply);
      return;
    }
    default:
      x.Reply(Header(r, kStatusUnknownRequest, 4));
      return;
  }
}

namespace {

// Splits a request into its fields without judging it; the handlers check the length themselves.
// The request must have at least 4 bytes, as the path is taken from byte 4 on, and Answer ensures
// that before it calls a handler.
McaClient::FileRequest Decode(const Bytes& r) {
  McaClient::FileRequest f;
  f.command = r.size() > 1 ? static_cast<uint8_t>(r[1] & 0x7F) : 0;
  // The path ends at the first zero, after 64 characters or at the end of the request, whichever
  // comes first, so a full-length path needs no terminator.
  size_t pathEnd = 4;
  while (pathEnd < r.size() && pathEnd < 4 + kPathSize && r[pathEnd] != 0) ++pathEnd;
  f.path.assign(r.begin() + 4, r.begin() + static_cast<long>(pathEnd));
  // This request has its flags right behind the path, at 4 + 64 = 68, where the longer requests
  // have the offset.
  if (f.command == kCmdFileInfo) {
    f.flags = r.size() > 68 ? r[68] : 0;
    return f;
  }
  // For a shorter request offset, size, flags and data are not filled in; AnswerRead and
  // AnswerWrite refuse it by its length.
  if (r.size() >= kFileRequestLength) {
    f.offset = GetU32(r, 68);
    f.size = GetU32(r, 72);
    f.flags = r[76];
    if (r.size() > kFileRequestLength) f.data.assign(r.begin() + kFileRequestLength, r.end());
  }
  return f;
}

}  // namespace

void McaClient::AnswerFileInfo(EngineExchange& x) {
  FileRequest f = Decode(x.request);
  // Logged before the checks, so refused requests are recorded too.
  fileRequests.push_back(f);
  auto it = files[kSourceEngine].find(f.path);
  // 69 is header, path and one flags byte: 4 + 64 + 1. A wrong length gets the same status as a
  // missing file, and only the engine's copy is searched.
  if (x.request.size() != 69 || it == files[kSourceEngine].end()) {
    x.Reply(Header(x.request, kStatusNoFile, 4));
    return;
  }
  Bytes reply = Header(x.request, kStatusSuccess, 8);
  PutU32(reply, 4, static_cast<uint32_t>(it->second.size()));
  x.Reply(reply);
}

void McaClient::AnswerRead(EngineExchange& x) {
  FileRequest f = Decode(x.request);
  fileRequests.push_back(f);
  if (x.request.size() != kFileRequestLength) {
    x.Reply(Header(x.request, kStatusBadParameter, 4));
    return;
  }
  // Tested before the source and the path, so with refuseRetryBit set such a read fails even for a
  // file that exists.
  if (refuseRetryBit && (f.flags & kReadRetryBit) != 0) {
    x.Reply(Header(x.request, kStatusBadParameter, 8));
    return;
  }
  // Flags of 0x08 select source 2. Two bits can also hold 3, so the value is checked before it
  // indexes files.
  const unsigned source = (f.flags >> 2) & 3;
  if (source >= kSourceCount) {
    x.Reply(Header(x.request, kStatusBadParameter, 8));
    return;
  }
  auto it = files[source].find(f.path);
  if (fault == Fault::kMissingFile || it == files[source].end()) {
    x.Reply(Header(x.request, kStatusNoFile, 8));
    return;
  }
  // Follows the lookup, so an unknown path reports no file, and only a known fuse reports not
  // written. Reads of the same path from the other sources are not affected.
  if (source == kSourceFuse &&
      (fault == Fault::kFuseUnwritten || unwrittenFuses.count(f.path) != 0)) {
    x.Reply(Header(x.request, kStatusNotWritten, 8));
    return;
  }
  Bytes data;
  // The digest covers the whole file; the request's offset and size play no part, and the result
  // is 32 bytes.
  if ((f.flags & kReadDigest) != 0) {
    data = Digest(it->second);
  } else {
    const Bytes& content = it->second;
    // Both ends are held inside the file. With 10 bytes of content, offset 8 and size 20, from is
    // 8 and to is 10, so two bytes are returned. An offset past the end gives a success reply
    // without data.
    size_t from = f.offset < content.size() ? f.offset : content.size();
    size_t to = from + f.size;
    if (to > content.size()) to = content.size();
    data.assign(content.begin() + static_cast<long>(from), content.begin() + static_cast<long>(to));
  }
  // The size announced below is taken after this cut, so the reply agrees with itself but is
  // shorter than asked: 7 bytes become 3.
  if (fault == Fault::kShortReply && !data.empty()) data.resize(data.size() / 2);
  // The 8 bytes before the data count towards the message limit. With a limit of 2048, at most
  // 2040 bytes of data remain.
  if (data.size() + 8 > maxMessageLength)
    data.resize(maxMessageLength > 8 ? maxMessageLength - 8 : 0);
  Bytes reply = Header(x.request, kStatusSuccess, 8 + data.size());
  uint32_t announced = static_cast<uint32_t>(data.size());
  // Only the size field grows; the reply still carries data.size() bytes, so a reader that relies
  // on the field would run past the end.
  if (fault == Fault::kOverstated) announced += 8;
  PutU32(reply, 4, announced);
  std::copy(data.begin(), data.end(), reply.begin() + 8);
  x.Reply(reply);
}

void McaClient::AnswerWrite(EngineExchange& x) {
  FileRequest f = Decode(x.request);
  fileRequests.push_back(f);
  // The data must be exactly as long as the size field says, so nothing of a truncated write is
  // stored.
  if (x.request.size() < kFileRequestLength || f.data.size() != f.size) {
    x.Reply(Header(x.request, kStatusBadParameter, 4));
    return;
  }
  // Fuse writes (flags 0) go to the fuses; variables to the engine's copy.
  const bool fuse = f.path.rfind("/fpf/", 0) == 0;
  // Indexing creates a path that is not there yet, so a write can add a file. Writing a fuse
  // leaves the other two copies at their old value.
  Bytes& content = files[fuse ? kSourceFuse : kSourceEngine][f.path];
  // Writing 2 bytes at offset 4 of a 4-byte file makes it 6 bytes long, and a gap before the
  // offset is filled with zeros. A shorter write does not shrink the file.
  if (content.size() < f.offset + f.data.size()) content.resize(f.offset + f.data.size(), 0);
  std::copy(f.data.begin(), f.data.end(), content.begin() + f.offset);
  x.Reply(Header(x.request, kStatusSuccess, 4));
}

void McaClient::KeepStart() {
  // Comes before the copy, so that what the base class remembers is part of it.
  EngineClient::KeepStart();
  // An older snapshot is dropped first; otherwise the new copy would hold a pointer to it and each
  // call would lengthen the chain.
  start_ = nullptr;
  start_ = std::make_shared<const McaClient>(*this);
}

void McaClient::Reset() {
  // Without a snapshot only the base class is reset; files, counters and logs keep what the run
  // left in them.
  if (!start_) {
    EngineClient::Reset();
    return;
  }
  // Every member back as it was.
  std::shared_ptr<const McaClient> start = start_;
  *this = *start;
  // The assignment replaced start_ with the snapshot's own null pointer, so it is put back for the
  // next Reset. Meanwhile the local pointer kept the snapshot alive.
  start_ = start;
  EngineClient::Reset();
}

std::shared_ptr<McaClient> Mca(EmulatedPlatform& platform) {
  // Only looks the client up and, unlike a made-on-first-use component, does not create it.
  return platform.Component<McaClient>("mca");
}

void BuildMcaClient(EmulatedPlatform& platform, const ScenarioSettings& settings) {
  auto mca = std::make_shared<McaClient>(
      SettingNumber(settings.Get("mca.max_length")),
      static_cast<uint8_t>(SettingNumber(settings.Get("mca.protocol"))));
  static const char* const kSourceKeys[McaClient::kSourceCount] = {"mca.files", "mca.uep_files",
                                                                   "mca.fpf_files"};
  // The loop index is both the source number and the position in kSourceKeys, so the keys must
  // stay in the order of the sources.
  for (unsigned source = 0; source < McaClient::kSourceCount; ++source) {
    for (const auto& item : SettingItems(settings.Get(kSourceKeys[source]))) {
      // The word "missing" removes a default file. Other text replaces it without padding, so "01"
      // for a 4-byte file leaves one byte.
      if (item.second == "missing") {
        mca->files[source].erase(item.first);
      } else {
        mca->SetFile(source, item.first, ParseContent(item.second));
      }
    }
  }
  // Follows the file settings, so these records also land in a policy file that was replaced or
  // removed there.
  for (const auto& item : SettingItems(settings.Get("mca.policy"))) {
    mca->SetPolicyRecord(SettingNumber(item.first), SettingNumber(item.second));
  }
  for (const auto& item : SettingItems(settings.Get("mca.unwritten")))
    mca->unwrittenFuses.insert(item.first);
  // An unknown mode leaves the fault as constructed and adds a trace line; building goes on.
  if (!ParseFault(settings.Get("mca.fault"), &mca->fault)) {
    platform.trace.Addf("engine.settings", "mca.fault: unknown mode \"%s\"",
                        settings.Get("mca.fault").c_str());
  }
  mca->faultStatus = static_cast<uint8_t>(SettingNumber(settings.Get("mca.fault_status")));
  mca->refuseRetryBit = settings.Bool("mca.refuse_retry_bit");
  mca->storageState = SettingNumber(settings.Get("mca.storage"));
  std::string arb = settings.Get("mca.arb_svn");
  // "default" keeps the constructor's entry; other text starts from an empty list.
  if (arb != "default") {
    mca->arbSvn.clear();
    for (const auto& item : SettingItems(arb)) {
      McaClient::ArbSvnEntry e;
      e.usage = static_cast<uint8_t>(SettingNumber(item.first));
      // The value is "current" or "current,minimum". For "3,2" the comma is at 1, so current is 3
      // and minimum 2. Without a comma substr takes the whole text and minimum keeps its initial
      // value.
      size_t comma = item.second.find(',');
      e.current = static_cast<uint8_t>(SettingNumber(item.second.substr(0, comma)));
      if (comma != std::string::npos) {
        e.minimum = static_cast<uint8_t>(SettingNumber(item.second.substr(comma + 1)));
      }
      mca->arbSvn.push_back(e);
    }
  }
  mca->arbSvnStatus = static_cast<uint8_t>(SettingNumber(settings.Get("mca.arb_svn_status")));
  std::string dump = settings.Get("mca.fuse_dump");
  // "clean" keeps the constructor's dump. Other content is cut or padded to 256 bytes, so a
  // successful reply is 8 + 256 = 264 bytes long.
  if (dump != "clean") mca->fuseDump = Sized(ParseContent(dump), kFuseDumpSize);
  mca->fuseDumpStatus = static_cast<uint8_t>(SettingNumber(settings.Get("mca.fuse_dump_status")));
  mca->commitStatus = static_cast<uint8_t>(SettingNumber(settings.Get("mca.commit_status")));
  if (!ParseClientFault(settings.Get("mca.client_fault"), &mca->faults)) {
    platform.trace.Addf("engine.settings", "mca.client_fault: unknown fault \"%s\"",
                        settings.Get("mca.client_fault").c_str());
  }
  // The device and the component table get the same object, so a change made through Mca affects
  // the answers to later requests.
  EngineDevice::Of(platform)->Register(mca);
  platform.SetComponent("mca", mca);
}

}  // namespace emu
