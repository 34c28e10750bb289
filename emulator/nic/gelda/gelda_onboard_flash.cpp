/*
 * Models a flash array whose writes can only clear bits, plus a device behaviour that copies the
 * NVM words into it on a commit. Both work on the same GeldaOnboardFlash, so the result of a
 * commit is visible through Read.
 */
#include "emulator/nic/gelda/gelda_onboard_flash.h"

#include <utility>

namespace emu {

namespace {

constexpr uint32_t kEecd = 0x0010;
constexpr uint32_t kEecdCommit = 1u << 19;
constexpr uint32_t kFlop = 0x103C;
constexpr uint32_t kSectorBytes = 0x1000;
constexpr uint32_t kNvmWords = 2048;

class Commit : public GeldaBehaviour {
 public:
  Commit(GeldaDevice& device, std::shared_ptr<GeldaOnboardFlash> flash)
      : device_(device), flash_(std::move(flash)) {}
  bool Write(uint32_t offset, uint32_t value) override {
    if (offset != kEecd || (value & kEecdCommit) == 0) return false;
    GeldaOnboardFlash& f = *flash_;
    ++f.commits;
    // The opcode is taken from FLOP at commit time, so it has to be set before the EECD write.
    if (((device_.Peek(kFlop) >> 8) & 0xFF) == f.sectorEraseOpcode) {
      ++f.erases;
      for (uint32_t i = 0; i < 2 * kSectorBytes && i < f.data.size(); ++i) f.data[i] = 0xFF;
    }
    // Stops at the shortest of 2048 words, the NVM and the flash.
    for (uint32_t w = 0; w < kNvmWords && w < device_.nvm.Size() && 2 * w + 1 < f.data.size();
         ++w) {
      uint16_t word = device_.nvm.words[w];
      // Low byte first. Over erased 0xFF the word lands intact; without an erase, 0x34 over 0x12
      // leaves 0x10.
      f.data[2 * w] &= static_cast<uint8_t>(word);
      f.data[2 * w + 1] &= static_cast<uint8_t>(word >> 8);
    }
    return false;
  }

 private:
  GeldaDevice& device_;
  std::shared_ptr<GeldaOnboardFlash> flash_;
};

}  // namespace

uint64_t GeldaOnboardFlash::Read(uint64_t offset, unsigned width) {
  uint64_t value = 0;
  for (unsigned i = 0; i < width; ++i) {
    // Bytes past the end read as erased flash.
    uint8_t byte = offset + i < data.size() ? data[offset + i] : 0xFF;
    value |= static_cast<uint64_t>(byte) << (8 * i);
  }
  return value;
}

void GeldaOnboardFlash::Write(uint64_t offset, uint64_t value, unsigned width) {
  for (unsigned i = 0; i < width; ++i) {
    // Bytes past the end are dropped.
    if (offset + i < data.size()) data[offset + i] &= static_cast<uint8_t>(value >> (8 * i));
  }
}

void AttachGeldaOnboardFlash(GeldaDevice& device, std::shared_ptr<GeldaOnboardFlash> flash) {
  device.behaviours.insert(device.behaviours.begin(),
                           std::make_shared<Commit>(device, std::move(flash)));
}

}  // namespace emu
