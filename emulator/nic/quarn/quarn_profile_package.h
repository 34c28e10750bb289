// Configuration packages as a profile tool builds them: one profile segment
// with its device table and sections (data written by the firmware's write
// command, admin commands the host executes, roll-back data, notes).
#pragma once

#include <stdint.h>
#include <string.h>

#include <utility>
#include <vector>

namespace emu {

// What the package format says: the profile segment's type and the kinds of
// its sections.
constexpr uint32_t kProfileSegmentType = 0x11;
constexpr uint32_t kProfileSectionNote = 0x10;          // profile information
constexpr uint32_t kProfileSectionData = 0x800;         // written with the write command
constexpr uint32_t kProfileSectionCommand = 0x801;      // an admin command the host runs
constexpr uint32_t kProfileSectionRollBack = 0x1800;    // roll-back data
constexpr uint32_t kProfileSectionCommandRun = 0x1801;  // a command once it ran

inline std::vector<uint8_t> CountingBytes(size_t n, uint8_t first) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

struct ProfileSection {
  uint32_t type;
  std::vector<uint8_t> data;  // from byte 16
};

inline ProfileSection DataSection(uint32_t type, std::vector<uint8_t> data) {
  return {type, std::move(data)};
}

// An admin command executed by the host: opcode, flags, 16 parameter
// bytes, data length and data.
inline ProfileSection AqSection(uint16_t opcode, std::vector<uint8_t> params,
                                std::vector<uint8_t> data) {
  std::vector<uint8_t> body(22 + data.size(), 0);
  memcpy(&body[0], &opcode, 2);
  params.resize(16, 0);
  memcpy(&body[4], params.data(), 16);
  uint16_t length = static_cast<uint16_t>(data.size());
  memcpy(&body[20], &length, 2);
  if (!data.empty()) memcpy(&body[22], data.data(), data.size());
  return {kProfileSectionCommand, body};
}

constexpr size_t kDeviceCountAt = 80;

struct ProfileBuilder {
  std::vector<std::pair<uint16_t, uint16_t>> devices;  // vendor, device
  std::vector<ProfileSection> sections;

  size_t ProfileAt() const { return 12; }
  size_t SectionCountAt() const { return 84 + 8 * devices.size() + 4; }
  size_t FirstSectionAt() const { return SectionCountAt() + 4 + 4 * sections.size(); }

  std::vector<uint8_t> Profile() const {
    std::vector<uint8_t> p(FirstSectionAt(), 0);
    Put32(p, 0, kProfileSegmentType);
    const uint8_t version[4] = {1, 2, 3, 4};
    memcpy(&p[44], version, 4);
    const char name[] = "test profile";
    memcpy(&p[48], name, sizeof(name));
    Put32(p, kDeviceCountAt, static_cast<uint32_t>(devices.size()));
    for (size_t i = 0; i < devices.size(); ++i) {
      Put32(p, 84 + 8 * i, static_cast<uint32_t>(devices[i].first) << 16 | devices[i].second);
    }
    Put32(p, SectionCountAt(), static_cast<uint32_t>(sections.size()));
    for (size_t i = 0; i < sections.size(); ++i) {
      Put32(p, SectionCountAt() + 4 + 4 * i, static_cast<uint32_t>(p.size()));
      size_t at = p.size();
      p.resize(at + 16 + sections[i].data.size(), 0);
      Put16(p, at, 1);
      Put16(p, at + 2, static_cast<uint16_t>(16 + sections[i].data.size()));
      Put32(p, at + 4, sections[i].type);
      Put32(p, at + 8, 16);
      Put32(p, at + 12, static_cast<uint32_t>(sections[i].data.size()));
      if (!sections[i].data.empty()) {
        memcpy(&p[at + 16], sections[i].data.data(), sections[i].data.size());
      }
    }
    return p;
  }

  // The package: a version word, one segment, its offset, then the profile.
  std::vector<uint8_t> Package() const {
    std::vector<uint8_t> package(12, 0);
    Put32(package, 0, 1);
    Put32(package, 4, 1);
    Put32(package, 8, 12);
    std::vector<uint8_t> profile = Profile();
    package.insert(package.end(), profile.begin(), profile.end());
    return package;
  }

  static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { memcpy(&b[at], &v, 4); }
  static void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { memcpy(&b[at], &v, 2); }
};

}  // namespace emu
