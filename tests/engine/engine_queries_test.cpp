// The engine queries: for each, the request bytes the client receives, the
// reply parsed and the status mapped, against scripted replies of exact
// lengths; then the same queries answered by the platform's client models,
// the chipset-information cache and the lookup tables.
#include <stdarg.h>
#include <stdio.h>

#include <functional>

#include "engine_fixture.h"

namespace engine_test {
namespace {

using emu::Bytes;
namespace guids = emu::engine_guids;

// Bytes of a hex text, padded with zeros to `size` (0: as written).
Bytes Reply(const std::string& hex, size_t size = 0) {
  Bytes bytes = Hex(hex);
  if (bytes.size() < size) bytes.resize(size, 0);
  return bytes;
}

// An engine-management module-version reply: `count` announced, the
// records (id, major, minor, hotfix, build, vendor, svn) carried.
struct Module {
  const char* id;
  u16 major, minor, hotfix, build;
  u32 vendor, svn;
};
Bytes ModuleReply(u32 count, const std::vector<Module>& modules) {
  Bytes reply = Reply("ff 9c 00 00", 8 + 88 * modules.size());
  emu::PutU32(reply, 4, count);
  for (size_t i = 0; i < modules.size(); ++i) {
    size_t at = 8 + 88 * i;
    emu::PutU32(reply, at, emu::EnginePartitionId(modules[i].id));
    emu::PutU16(reply, at + 12, modules[i].major);
    emu::PutU16(reply, at + 14, modules[i].minor);
    emu::PutU16(reply, at + 16, modules[i].hotfix);
    emu::PutU16(reply, at + 18, modules[i].build);
    emu::PutU32(reply, at + 20, modules[i].vendor);
    emu::PutU32(reply, at + 24, modules[i].svn);
  }
  return reply;
}

// A partition-attributes reply of `size` bytes: message id, status, count
// and the records carried (id, instance in flash, expected instance).
struct Ipu {
  const char* id;
  u32 flash, expected;
};
Bytes IpuReply(u32 id, u32 status, u32 count, const std::vector<Ipu>& records, size_t size = 1000) {
  Bytes reply(size, 0);
  emu::PutU32(reply, 0, id);
  emu::PutU32(reply, 4, status);
  emu::PutU32(reply, 20, count);
  for (size_t i = 0; i < records.size() && 24 + 48 * (i + 1) <= size; ++i) {
    size_t at = 24 + 48 * i;
    emu::PutU32(reply, at, emu::EnginePartitionId(records[i].id));
    emu::PutU32(reply, at + 16, records[i].flash);
    emu::PutU32(reply, at + 24, records[i].expected);
  }
  return reply;
}

// A management-application reply: operation, status, `size` bytes, with a
// field written at an offset.
Bytes AppReply(u32 operation, u32 status, size_t size) {
  Bytes reply = Reply("01 01 00 00", size < 16 ? 16 : size);
  emu::PutU32(reply, 4, 0x04000000u | 0x800000u | operation);
  emu::PutU32(reply, 8, static_cast<u32>(reply.size() - 12));
  emu::PutU32(reply, 12, status);
  reply.resize(size);
  return reply;
}
Bytes With(Bytes reply, size_t offset, const Bytes& field) {
  for (size_t i = 0; i < field.size() && offset + i < reply.size(); ++i) {
    reply[offset + i] = field[i];
  }
  return reply;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  return text;
}

std::string Id(u32 id) {
  return std::string{static_cast<char>(id), static_cast<char>(id >> 8), static_cast<char>(id >> 16),
                     static_cast<char>(id >> 24)};
}

std::string Version(const FwVersion& v) {
  return Format("%u.%u.%u.%u", v.major, v.minor, v.hotfix, v.build);
}

// The queries, each writing what it returned as text.
using Query = std::function<u32(std::string*)>;

u32 ImageVersion(std::string* out) {
  FwVersionRecord record = {};
  u32 result = GetImageVersion(&record);
  *out = Version(record.codeVersion) + " " + Version(record.imageToolVersion);
  return result;
}

u32 EopState(std::string* out) {
  u32 state = 99;
  u32 result = RetrieveEopState(&state);
  *out = Format("%u", state);
  return result;
}

u32 VrkInfoQuery(std::string* out) {
  VrkInfo info = {};
  u32 result = GetVrkInfo(&info);
  *out = Format("%04X %02X %X %X", info.lpcDeviceId, info.revision, info.sku, info.replacement);
  return result;
}

Query Rule(u32 id) {
  return [id](std::string* out) {
    u32 data = 0;
    u32 result = GetRuleData(id, &data);
    *out = Format("0x%X", data);
    return result;
  };
}

u32 PlatformTypeQuery(std::string* out) {
  u32 data = 0;
  u32 result = GetPlatformType(&data);
  *out = Format("0x%X", data);
  return result;
}

u32 FeatureCapQuery(std::string* out) {
  u32 data = 0;
  u32 result = GetFeatureCap(&data);
  *out = Format("0x%X", data);
  return result;
}

Query Modules(u32 capacity, u32 partition) {
  return [capacity, partition](std::string* out) {
    std::vector<ModuleVersionRecord> records(capacity + 1);
    u32 count = 0;
    u32 result = GetModuleVersions(records.data(), capacity, &count, partition);
    for (u32 i = 0; i < count; ++i) {
      const ModuleVersionRecord& r = records[i];
      *out += Format("%s%s %u.%u.%u.%u v%X svn%u", i ? "; " : "", Id(r.partitionId).c_str(),
                     r.major, r.minor, r.hotfix, r.build, r.vendorId, r.tcbSvn);
    }
    // Nothing lands past the capacity.
    if (records[capacity].partitionId != 0) *out += " OVERRUN";
    return result;
  };
}

Query IpuAttributes(u32 capacity) {
  return [capacity](std::string* out) {
    std::vector<IpuAttributesRecord> records(capacity + 1);
    u32 count = 0;
    u32 result = GetIpuAttributes(records.data(), capacity, &count);
    if (result == 0) {
      for (u32 i = 0; i < count; ++i) {
        *out += Format("%s%s %X/%X", i ? "; " : "", Id(records[i].partitionId).c_str(),
                       records[i].instanceId, records[i].expectedInstanceId);
      }
    }
    if (records[capacity].partitionId != 0) *out += " OVERRUN";
    return result;
  };
}

u32 WlanUcode(std::string* out) {
  u32 flash = 0xDEAD, expected = 0xBEEF;
  u32 result = GetFwuIpuAttrbMsgWlanUcodeInfo(&flash, &expected);
  *out = Format("%X %X", flash, expected);
  return result;
}

Query Mac(u32 wired) {
  return [wired](std::string* out) {
    u8 mac[6] = {};
    u32 result = RetrieveMacAddress(mac, wired);
    *out = Format("%02x-%02x-%02x-%02x-%02x-%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return result;
  };
}

Query Ipv4(u32 wired) {
  return [wired](std::string* out) {
    u32 address = 0;
    u32 result = RetrieveIpv4Address(&address, wired);
    *out = Format("%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
    return result;
  };
}

u32 ProvisioningState(std::string* out) {
  u32 state = 99;
  u32 result = RetrieveProvisioningState(&state);
  *out = Format("%u", state);
  return result;
}

u32 ProvisioningMode(std::string* out) {
  u32 mode = 99;
  u32 result = RetrieveProvisioningMode(&mode);
  *out = Format("%u", mode);
  return result;
}

u32 SystemUuid(std::string* out) {
  u8 uuid[16] = {};
  u32 result = RetrieveSystemUuid(uuid);
  *out = HexOf(Bytes(uuid, uuid + 16));
  return result;
}

u32 StorageDevice(std::string* out) {
  u32 kind = 99;
  u32 result = GetStorageDevice(&kind);
  *out = Format("%u", kind);
  return result;
}

u32 ProvisioningStateRaw(std::string* out) {
  u8 state[8] = {};
  u32 result = RetrieveDeviceProvisioningState(state);
  *out = HexOf(Bytes(state, state + 8));
  return result;
}

Query ArbSvn(u32 usage) {
  return [usage](std::string* out) {
    u8 entry[4] = {};
    u32 result = RetrieveArbSvnInfo(entry, usage);
    *out = HexOf(Bytes(entry, entry + 4));
    return result;
  };
}

u32 Commit(std::string* out) {
  out->clear();
  return ArbSvnCommit();
}

struct QueryCase {
  const char* name;
  const char* guid;  // the client that answers
  Query query;
  bool silent;  // the client does not answer
  Bytes reply;
  const char* request;  // what the client must receive
  u32 result;
  const char* out;  // what the query returned; nullptr: not looked at
  double seconds;   // virtual time spent
};

std::vector<QueryCase> Cases() {
  const Bytes version =
      Reply("ff 82 00 00 04 00 0e 00 8d 04 02 00 00 00 00 00 00 00 00 00 00 00 10 00 42 06 28 00");
  const Bytes vrk = Reply("f0 92 00 00 84 9d 00 00 21 00 00 00 03 00 00 00 80 00 00 00");
  const Bytes rule7 = Reply("03 82 00 00 07 00 00 00 04 01 00 00 00");
  const std::vector<Module> two = {{"FTPR", 16, 0, 15, 1620, 0, 3},
                                   {"NFTP", 16, 0, 15, 1621, 7, 2}};
  const std::vector<Ipu> ipus = {{"LOCL", 1, 1}, {"WCOD", 0x5A43, 0x5A44}};
  std::vector<Ipu> many(21, Ipu{"PMCP", 0, 0});
  const Bytes interfaceReply =
      With(With(AppReply(0x48, 0, 36), 20, Reply("14 0a a8 c0")), 30, Reply("a4 5e 60 c1 22 01"));
  const Bytes uuid = Reply("10 2a 3f 8d 7c 6b 21 4e 9a 55 0c 1d 2e 3f 4a 5b");
  const char* const kMgmt = guids::kEngineMgmt;
  const char* const kApp = guids::kManagementApp;
  const char* const kFwu = guids::kFwUpdate;
  const char* const kMca = guids::kMca;
  const char* const kAppMac0 = "01 01 00 00 48 00 00 04 04 00 00 00 00 00 00 00";
  const char* const kAppMac1 = "01 01 00 00 48 00 00 04 04 00 00 00 01 00 00 00";
  return {
      // Engine management.
      {"image version", kMgmt, ImageVersion, false, version, "ff 02 00 00", 0,
       "14.4.2.1165 16.0.40.1602", 0},
      {"image version, 27 bytes", kMgmt, ImageVersion, false,
       Bytes(version.begin(), version.end() - 1), "ff 02 00 00", 240, nullptr, 0},
      {"image version, result 0x81", kMgmt, ImageVersion, false, Reply("ff 82 00 81", 28),
       "ff 02 00 00", 326, nullptr, 0},
      {"image version, unknown result", kMgmt, ImageVersion, false, Reply("ff 82 00 05", 28),
       "ff 02 00 00", 3, nullptr, 0},
      {"image version, 3-byte reply", kMgmt, ImageVersion, false, Reply("ff 82 00"), "ff 02 00 00",
       240, nullptr, 0},
      {"image version, silence", kMgmt, ImageVersion, true, {}, "ff 02 00 00", 25, nullptr, 10},
      {"end of POST: byte 4 zero", kMgmt, EopState, false, Reply("ff 9d 00 00", 8), "ff 1d 00 00",
       0, "1", 0},
      {"end of POST: byte 4 set", kMgmt, EopState, false, Reply("ff 9d 00 00 02", 8), "ff 1d 00 00",
       0, "0", 0},
      {"end of POST, 7 bytes", kMgmt, EopState, false, Reply("ff 9d 00 00", 7), "ff 1d 00 00", 240,
       nullptr, 0},
      {"chipset information", kMgmt, VrkInfoQuery, false, vrk, "f0 12 00 00", 0, "9D84 21 3 80", 0},
      {"chipset information, 19 bytes", kMgmt, VrkInfoQuery, false,
       Bytes(vrk.begin(), vrk.end() - 1), "f0 12 00 00", 240, nullptr, 0},
      {"rule 7", kMgmt, Rule(7), false, rule7, "03 02 00 00 07 00 00 00", 0, "0x1", 0},
      {"rule with data length 2", kMgmt, Rule(7), false,
       Reply("03 82 00 00 07 00 00 00 02 01 00 00 00"), "03 02 00 00 07 00 00 00", 240, nullptr, 0},
      {"rule, 12 bytes", kMgmt, Rule(7), false, Reply("03 82 00 00 07 00 00 00 04 01 00 00"),
       "03 02 00 00 07 00 00 00", 240, nullptr, 0},
      {"platform type is rule 29", kMgmt, PlatformTypeQuery, false,
       Reply("03 82 00 00 1d 00 00 00 04 01 04 00 00"), "03 02 00 00 1d 00 00 00", 0, "0x401", 0},
      {"feature capability is rule 0", kMgmt, FeatureCapQuery, false,
       Reply("03 82 00 00 00 00 00 00 04 45 01 02 20"), "03 02 00 00 00 00 00 00", 0, "0x20020145",
       0},
      {"module versions", kMgmt, Modules(4, 0), false, ModuleReply(2, two),
       "ff 1c 00 00 00 00 00 00", 0, "FTPR 16.0.15.1620 v0 svn3; NFTP 16.0.15.1621 v7 svn2", 0},
      {"module version of FTPR", kMgmt, Modules(1, 0x52505446), false, ModuleReply(1, {two[0]}),
       "ff 1c 00 00 46 54 50 52", 0, "FTPR 16.0.15.1620 v0 svn3", 0},
      {"two modules, capacity 1", kMgmt, Modules(1, 0), false, ModuleReply(2, two),
       "ff 1c 00 00 00 00 00 00", 3, "", 0},
      {"no module", kMgmt, Modules(4, 0), false, ModuleReply(0, {}), "ff 1c 00 00 00 00 00 00", 3,
       "", 0},
      {"three modules announced, two carried", kMgmt, Modules(4, 0), false, ModuleReply(3, two),
       "ff 1c 00 00 00 00 00 00", 240, "", 0},
      {"module list without its count", kMgmt, Modules(4, 0), false, Reply("ff 9c 00 00 02"),
       "ff 1c 00 00 00 00 00 00", 240, "", 0},
      {"module versions, result 0x81", kMgmt, Modules(4, 0), false, Reply("ff 9c 00 81", 8),
       "ff 1c 00 00 00 00 00 00", 326, "", 0},
      {"module versions, silence",
       kMgmt,
       Modules(4, 0),
       true,
       {},
       "ff 1c 00 00 00 00 00 00",
       25,
       "",
       10},
      // Update client.
      {"partition attributes", kFwu, IpuAttributes(20), false, IpuReply(27, 0, 2, ipus),
       "1a 00 00 00 00 00 00 00", 0, "LOCL 1/1; WCOD 5A43/5A44", 0},
      {"no updatable partitions", kFwu, IpuAttributes(20), false, IpuReply(27, 0, 0, {}),
       "1a 00 00 00 00 00 00 00", 0, "", 0},
      {"partition attributes, wrong message id", kFwu, IpuAttributes(20), false,
       IpuReply(28, 0, 2, ipus), "1a 00 00 00 00 00 00 00", 325, nullptr, 0},
      {"partition attributes, status 5", kFwu, IpuAttributes(20), false, IpuReply(27, 5, 2, ipus),
       "1a 00 00 00 00 00 00 00", 332, nullptr, 0},
      {"partition attributes, 999 bytes", kFwu, IpuAttributes(20), false,
       IpuReply(27, 0, 2, ipus, 999), "1a 00 00 00 00 00 00 00", 240, nullptr, 0},
      {"three partitions, capacity 2", kFwu, IpuAttributes(2), false,
       IpuReply(27, 0, 3, {ipus[0], ipus[1], ipus[1]}), "1a 00 00 00 00 00 00 00", 40, nullptr, 0},
      {"21 partitions, capacity 25", kFwu, IpuAttributes(25), false, IpuReply(27, 0, 21, many),
       "1a 00 00 00 00 00 00 00", 240, nullptr, 0},
      {"partition attributes, silence",
       kFwu,
       IpuAttributes(20),
       true,
       {},
       "1a 00 00 00 00 00 00 00",
       25,
       nullptr,
       10},
      {"WLAN micro-code instances", kFwu, WlanUcode, false, IpuReply(27, 0, 2, ipus),
       "1a 00 00 00 00 00 00 00", 0, "5A43 5A44", 0},
      {"no WLAN micro-code partition", kFwu, WlanUcode, false, IpuReply(27, 0, 1, {ipus[0]}),
       "1a 00 00 00 00 00 00 00", 0, "DEAD BEEF", 0},
      {"WLAN micro-code, no partitions", kFwu, WlanUcode, false, IpuReply(27, 0, 0, {}),
       "1a 00 00 00 00 00 00 00", 0, "DEAD BEEF", 0},
      {"WLAN micro-code, 21 partitions", kFwu, WlanUcode, false, IpuReply(27, 0, 21, many),
       "1a 00 00 00 00 00 00 00", 40, "DEAD BEEF", 0},
      // Management application.
      {"wired MAC address", kApp, Mac(1), false, interfaceReply, kAppMac0, 0, "a4-5e-60-c1-22-01",
       0},
      {"wireless MAC address", kApp, Mac(0), false, interfaceReply, kAppMac1, 0,
       "a4-5e-60-c1-22-01", 0},
      {"no such interface", kApp, Mac(0), false, AppReply(0x48, 2501, 16), kAppMac1, 614, nullptr,
       0},
      {"MAC address, 35 bytes", kApp, Mac(1), false,
       Bytes(interfaceReply.begin(), interfaceReply.end() - 1), kAppMac0, 240, nullptr, 0},
      {"MAC address, 15 bytes", kApp, Mac(1), false, AppReply(0x48, 0, 15), kAppMac0, 240, nullptr,
       0},
      {"MAC address, silence", kApp, Mac(1), true, {}, kAppMac0, 25, nullptr, 10},
      {"wired IPv4 address", kApp, Ipv4(1), false, interfaceReply, kAppMac0, 0, "192.168.10.20", 0},
      {"provisioning state", kApp, ProvisioningState, false,
       With(AppReply(0x11, 0, 20), 16, Reply("02")), "01 01 00 00 11 00 00 04 00 00 00 00", 0, "2",
       0},
      {"provisioning state, status 2500", kApp, ProvisioningState, false, AppReply(0x11, 2500, 20),
       "01 01 00 00 11 00 00 04 00 00 00 00", 613, "99", 0},
      {"provisioning mode", kApp, ProvisioningMode, false,
       With(AppReply(0x2B, 0, 20), 16, Reply("02")), "01 01 00 00 2b 00 00 04 00 00 00 00", 0, "2",
       0},
      {"provisioning mode, 19 bytes", kApp, ProvisioningMode, false, AppReply(0x2B, 0, 19),
       "01 01 00 00 2b 00 00 04 00 00 00 00", 240, "99", 0},
      {"system UUID", kApp, SystemUuid, false, With(AppReply(0x5C, 0, 32), 16, uuid),
       "01 01 00 00 5c 00 00 04 00 00 00 00", 0, "10 2a 3f 8d 7c 6b 21 4e 9a 55 0c 1d 2e 3f 4a 5b",
       0},
      {"system UUID, 31 bytes", kApp, SystemUuid, false, AppReply(0x5C, 0, 31),
       "01 01 00 00 5c 00 00 04 00 00 00 00", 240, nullptr, 0},
      // MCA client.
      {"storage device SPI", kMca, StorageDevice, false, Reply("0a 88 00 00 06 00 00 00"),
       "0a 08 00 00", 0, "2", 0},
      {"storage device, status 3", kMca, StorageDevice, false, Reply("0a 88 00 03 06 00 00 00"),
       "0a 08 00 00", 267, "4", 0},
      {"storage device, 5 bytes", kMca, StorageDevice, false, Reply("0a 88 00 00 06"),
       "0a 08 00 00", 240, "4", 0},
      {"storage device, silence", kMca, StorageDevice, true, {}, "0a 08 00 00", 25, "4", 5},
      {"replay-protection state", kMca, ProvisioningStateRaw, false,
       Reply("0a 88 00 00 1c 02 00 00"), "0a 08 00 00", 0, "0a 88 00 00 1c 02 00 00", 0},
      {"replay-protection state, 7 bytes", kMca, ProvisioningStateRaw, false,
       Reply("0a 88 00 00 1c 02 00"), "0a 08 00 00", 240, nullptr, 0},
      {"anti-rollback SVN of usage 3", kMca, ArbSvn(3), false,
       Reply("0a 9c 00 00 02 00 00 00 03 00 05 04 02 00 01 01"), "0a 1c 00 00", 0, "03 00 05 04",
       0},
      {"first entry of another usage", kMca, ArbSvn(3), false,
       Reply("0a 9c 00 00 02 00 00 00 02 00 01 01 03 00 05 04"), "0a 1c 00 00", 3, nullptr, 0},
      {"no entry", kMca, ArbSvn(3), false, Reply("0a 9c 00 00 00 00 00 00"), "0a 1c 00 00", 3,
       nullptr, 0},
      {"five entries announced, two carried", kMca, ArbSvn(3), false,
       Reply("0a 9c 00 00 05 00 00 00 03 00 05 04 02 00 01 01"), "0a 1c 00 00", 240, nullptr, 0},
      {"entry count beyond any reply", kMca, ArbSvn(3), false,
       Reply("0a 9c 00 00 ff ff ff ff 03 00 05 04"), "0a 1c 00 00", 240, nullptr, 0},
      {"anti-rollback SVN disabled", kMca, ArbSvn(3), false, Reply("0a 9c 00 20", 8), "0a 1c 00 00",
       616, nullptr, 0},
      {"commit", kMca, Commit, false, Reply("0a 9b 00 00"), "0a 1b 00 00 00 00 00 00", 0, nullptr,
       0},
      {"commit refused", kMca, Commit, false, Reply("0a 9b 00 03"), "0a 1b 00 00 00 00 00 00", 9,
       nullptr, 0},
      {"commit, 3-byte reply", kMca, Commit, false, Reply("0a 9b 00"), "0a 1b 00 00 00 00 00 00",
       240, nullptr, 0},
      {"commit, silence", kMca, Commit, true, {}, "0a 1b 00 00 00 00 00 00", 25, nullptr, 5},
  };
}

using QueriesTest = EngineTest;

TEST_F(QueriesTest, RequestsRepliesAndStatuses) {
  for (const QueryCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Rebuild({});
    auto client = Script(c.guid);
    if (c.silent) {
      client->ThenSilence();
    } else {
      client->Then(c.reply);
    }
    std::string out;
    uint64_t start = NowNs();
    EXPECT_EQ(c.query(&out), c.result);
    if (c.out != nullptr) {
      EXPECT_EQ(out, c.out);
    }
    EXPECT_NEAR((NowNs() - start) / 1e9, c.seconds, 0.01);
    ASSERT_EQ(client->requests.size(), 1u);
    EXPECT_EQ(HexOf(client->requests[0]), c.request);
    EXPECT_EQ(client->disconnects, client->connects);
    CheckClosed();
  }
}

TEST_F(QueriesTest, PartitionAttributeErrorsArePrinted) {
  auto client = Script(guids::kFwUpdate);
  client->Then(IpuReply(28, 0, 0, {}));
  IpuAttributesRecord records[20];
  u32 count = 0;
  EXPECT_EQ(GetIpuAttributes(records, 20, &count), 325u);
  EXPECT_NE(Screen().find("Error 325: "), std::string::npos) << Screen();
  EXPECT_EQ(GetIpuAttributes(nullptr, 20, &count), 3u);
  EXPECT_NE(Screen().find("Error 3: "), std::string::npos) << Screen();
}

TEST_F(QueriesTest, ChipsetInformationIsAskedOnce) {
  auto client = Script(guids::kEngineMgmt);
  client->ThenSilence();  // a failure leaves the cache empty
  client->Then(Reply("f0 92 00 00 84 9d", 20));
  VrkInfo info = {};
  EXPECT_EQ(GetVrkInfo(&info), 25u);
  EXPECT_EQ(GetVrkInfo(&info), 0u);
  EXPECT_EQ(GetVrkInfo(&info), 0u);
  EXPECT_EQ(info.lpcDeviceId, 0x9D84);
  EXPECT_EQ(client->requests.size(), 2u);
  EXPECT_EQ(GetVrkInfo(nullptr), 3u);
  // A new run asks again.
  ResetEngineQueries();
  client->Then(Reply("f0 92 00 00 85 9d", 20));
  EXPECT_EQ(GetVrkInfo(&info), 0u);
  EXPECT_EQ(info.lpcDeviceId, 0x9D85);
}

TEST_F(QueriesTest, MissingOutputsAskNothing) {
  EXPECT_EQ(GetImageVersion(nullptr), 3u);
  EXPECT_EQ(RetrieveEopState(nullptr), 3u);
  EXPECT_EQ(GetRuleData(7, nullptr), 3u);
  u32 count = 0;
  ModuleVersionRecord record;
  EXPECT_EQ(GetModuleVersions(nullptr, 1, &count, 0), 3u);
  EXPECT_EQ(GetModuleVersions(&record, 1, nullptr, 0), 3u);
  EXPECT_EQ(GetIpuAttrbsReplyMsg(nullptr), 3u);
  u32 instance = 0;
  EXPECT_EQ(GetFwuIpuAttrbMsgWlanUcodeInfo(nullptr, &instance), 3u);
  EXPECT_EQ(RetrieveMacAddress(nullptr, 1), 3u);
  EXPECT_EQ(RetrieveIpv4Address(nullptr, 1), 3u);
  EXPECT_EQ(RetrieveProvisioningState(nullptr), 3u);
  EXPECT_EQ(RetrieveProvisioningMode(nullptr), 3u);
  EXPECT_EQ(RetrieveSystemUuid(nullptr), 3u);
  EXPECT_EQ(GetStorageDevice(nullptr), 3u);
  EXPECT_EQ(RetrieveDeviceProvisioningState(nullptr), 3u);
  EXPECT_EQ(RetrieveArbSvnInfo(nullptr, 3), 3u);
  EXPECT_EQ(RetrieveLoclName(1, nullptr), 3u);
  EXPECT_EQ(GetKelvoWlanInfo(0x5A10, nullptr), 3u);
  EXPECT_EQ(Device()->opens, 0u);
}

// With no engine driver every query fails with 242 before sending anything.
TEST_F(QueriesTest, NoEngineDriver) {
  Rebuild({"engine.driver=0"});
  std::string out;
  for (const QueryCase& c : Cases()) {
    if (c.silent) continue;
    SCOPED_TRACE(c.name);
    ResetEngineQueries();
    EXPECT_EQ(c.query(&out), 242u);
  }
}

// The platform's own client models answer from the scenario's facts.
TEST_F(QueriesTest, AnsweredByTheClientModels) {
  std::string out;
  EXPECT_EQ(ImageVersion(&out), 0u);
  EXPECT_EQ(out, "16.0.15.1620 16.0.15.1602");
  EXPECT_EQ(EopState(&out), 0u);
  EXPECT_EQ(out, "1");
  EXPECT_EQ(VrkInfoQuery(&out), 0u);
  EXPECT_EQ(out, "9D84 21 3 0");
  EXPECT_EQ(Rule(7)(&out), 0u);
  EXPECT_EQ(out, "0x1");
  EXPECT_EQ(PlatformTypeQuery(&out), 0u);
  EXPECT_EQ(out, "0x401");
  EXPECT_EQ(FeatureCapQuery(&out), 0u);
  EXPECT_EQ(out, "0x20020145");
  EXPECT_EQ(Rule(32)(&out), 0u);
  EXPECT_EQ(out, "0x14");
  EXPECT_EQ(Rule(99)(&out), 3u);  // unknown rule

  out.clear();
  EXPECT_EQ(Modules(1, 0x52505446)(&out), 0u);
  EXPECT_EQ(out, "FTPR 16.0.15.1620 v0 svn3");
  out.clear();
  EXPECT_EQ(Modules(23, 0)(&out), 0u);
  EXPECT_NE(out.find("VRKC 16.0.0.1012"), std::string::npos) << out;
  EXPECT_EQ(Modules(1, 0x58585858)(&out), 326u);  // no "XXXX" partition

  out.clear();
  EXPECT_EQ(IpuAttributes(20)(&out), 0u);
  EXPECT_EQ(out, "LOCL 1/1; WCOD 5A43/5A43; PMCP 0/0; IOMP 0/0");
  EXPECT_EQ(WlanUcode(&out), 0u);
  EXPECT_EQ(out, "5A43 5A43");

  EXPECT_EQ(Mac(1)(&out), 0u);
  EXPECT_EQ(out, "a4-5e-60-c1-22-01");
  EXPECT_EQ(Mac(0)(&out), 0u);
  EXPECT_EQ(out, "a4-5e-60-c1-22-02");
  EXPECT_EQ(Ipv4(1)(&out), 0u);
  EXPECT_EQ(out, "192.168.10.20");
  EXPECT_EQ(Ipv4(0)(&out), 0u);
  EXPECT_EQ(out, "192.168.10.21");
  EXPECT_EQ(ProvisioningState(&out), 0u);
  EXPECT_EQ(out, "2");
  EXPECT_EQ(ProvisioningMode(&out), 0u);
  EXPECT_EQ(out, "2");
  EXPECT_EQ(SystemUuid(&out), 0u);
  EXPECT_EQ(out, "10 2a 3f 8d 7c 6b 21 4e 9a 55 0c 1d 2e 3f 4a 5b");

  Rebuild({"engine.mgmtapp.wireless=0", "engine.post_boot=0", "engine.vrk.sku=0x13",
           "engine.ipu=WCOD=0x5A10/0x5A11"});
  EXPECT_EQ(Mac(0)(&out), 614u);
  EXPECT_EQ(EopState(&out), 0u);
  EXPECT_EQ(out, "0");
  EXPECT_EQ(VrkInfoQuery(&out), 0u);
  EXPECT_EQ(out, "9D84 21 13 0");
  EXPECT_EQ(WlanUcode(&out), 0u);
  EXPECT_EQ(out, "5A10 5A11");
}

// At protocol version 1 the engine-management client serves the MCA
// requests: they reach the MCA model through it.
TEST_F(QueriesTest, McaRequestsThroughTheEngineManagementClient) {
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    Rebuild({"engine.mgmt.protocol=" + std::to_string(version)});
    auto mca = Script(guids::kMca);
    mca->Then(Reply("0a 88 00 00 05 00 00 00"));
    std::string out;
    EXPECT_EQ(StorageDevice(&out), 0u);
    EXPECT_EQ(out, "1");
    auto mgmt = emu::EngineMgmt(platform());
    EXPECT_EQ(mgmt->requests.size(), version == 1 ? 1u : 0u);
    EXPECT_EQ(mca->connects, version == 1 ? 0u : 1u);
    ASSERT_EQ(mca->requests.size(), 1u);
    EXPECT_EQ(HexOf(mca->requests[0]), "0a 08 00 00");
  }
}

TEST_F(QueriesTest, LanguageNames) {
  struct Case {
    u32 id;
    u32 result;
    const char* name;
  };
  const Case cases[] = {{0, 0, "Unknown"},
                        {9, 0, "Brazilian Portuguese"},
                        {11, 0, "Chinese Simplified"},
                        {27, 0, "Turkish"},
                        {28, 50, nullptr},
                        {0xFFFFFFFF, 50, nullptr}};
  EXPECT_EQ(NumLoclId, 28u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    LoclInstanceIdEntry entry = {};
    EXPECT_EQ(RetrieveLoclName(c.id, &entry), c.result);
    if (c.name != nullptr) {
      EXPECT_EQ(entry.id, c.id);
      EXPECT_STREQ(entry.name, c.name);
    }
  }
}

TEST_F(QueriesTest, WlanCards) {
  EXPECT_EQ(NumKnownWcodId, 50u);
  WcodInstanceEntry card = {};
  // Every row is found by its own device id; the ids are unique.
  for (u32 i = 0; i < NumKnownWcodId; ++i) {
    ASSERT_EQ(GetKelvoWlanInfo(WcodInstanceIds[i].deviceId, &card), 0u);
    EXPECT_EQ(memcmp(&card, &WcodInstanceIds[i], sizeof(card)), 0) << i;
    EXPECT_LT(strlen(WcodInstanceIds[i].productName), sizeof(card.productName));
    EXPECT_LT(strlen(WcodInstanceIds[i].codeName), sizeof(card.codeName));
  }
  EXPECT_EQ(GetKelvoWlanInfo(0x0000, &card), 3u);
}

TEST_F(QueriesTest, StorageDeviceNames) {
  const char* const names[] = {
      "EMMC", "UFS", "SPI", "No Device", "Invalid Storage Device", "Invalid Storage Device"};
  for (u32 kind = 0; kind < 6; ++kind) EXPECT_STREQ(GetStorageDeviceString(kind), names[kind]);
}

}  // namespace
}  // namespace engine_test
