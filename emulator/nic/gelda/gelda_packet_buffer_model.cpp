/*
 * Gives diagnostics several ways into the same sparse word maps. The access register moves 16-byte
 * lines between the buffer map and the four data words kept in the device, while the window reads
 * and writes buffer words directly. The descriptor caches have maps of their own, paged by device
 * registers. The page registers are looked up on each access, so they must be set beforehand.
 */
#include "emulator/nic/gelda/gelda_packet_buffer_model.h"

#include <memory>

namespace emu {
namespace {

constexpr uint32_t kAccess = 0x3100;
constexpr uint32_t kData = 0x3110;
constexpr uint32_t kPage = 0x3400;
constexpr uint32_t kWindow = 0x10000;
constexpr uint32_t kWindowEnd = 0x20000;
constexpr uint32_t kRxCachePage = 0x25FC;
constexpr uint32_t kTxCachePage = 0x35FC;
constexpr uint32_t kRxCache = 0x6000;
constexpr uint32_t kTxCache = 0x7000;
constexpr uint32_t kCacheBytes = 0x1000;
constexpr uint32_t kWakeUpStatus = 0x5810;

constexpr uint32_t kLoad = 1u << 30;
constexpr uint32_t kStore = 1u << 31;

// Uses find, so reading an unwritten word gives 0 without adding an entry.
uint32_t Lookup(const std::map<uint32_t, uint32_t>& words, uint32_t key) {
  auto it = words.find(key);
  return it == words.end() ? 0 : it->second;
}

}  // namespace

uint32_t GeldaPacketBufferModel::Word(uint32_t select, uint32_t address) const {
  return Lookup(buffer, Key(select, address));
}

bool GeldaPacketBufferModel::Read(uint32_t offset, uint32_t* value) {
  // Page 2 and offset 0x10010 reach byte address 0x2010. Key keeps 18 address bits, so higher
  // pages wrap around.
  if (window_ && offset >= kWindow && offset < kWindowEnd) {
    *value = Word(0, (device_.Peek(kPage) << 12) + (offset - kWindow));
    return true;
  }
  // The two caches are adjacent, so one range test covers both and 0x7000 divides them.
  if (descriptorCache_ && offset >= kRxCache && offset < kTxCache + kCacheBytes) {
    bool rx = offset < kTxCache;
    uint32_t page = device_.Peek(rx ? kRxCachePage : kTxCachePage) & 3;
    // Page 1 and offset 0x7008 give transmit word 1026.
    uint32_t word = page * 1024 + (offset & (kCacheBytes - 1)) / 4;
    *value = Lookup(rx ? rxCache : txCache, word);
    return true;
  }
  return false;
}

bool GeldaPacketBufferModel::Write(uint32_t offset, uint32_t value) {
  if (offset == kAccess) {
    device_.Poke(kAccess, value);
    uint32_t select = (value >> 19) & 3;
    uint32_t line = value & 0x3FFF0;
    // Load runs before store, so a write with both bits puts the loaded line back unchanged.
    if ((value & kLoad) != 0) {
      ++lineLoads;
      for (uint32_t i = 0; i < 4; ++i) device_.Poke(kData + 4 * i, Word(select, line + 4 * i));
    }
    if ((value & kStore) != 0) {
      ++lineStores;
      for (uint32_t i = 0; i < 4; ++i)
        buffer[Key(select, line + 4 * i)] = device_.Peek(kData + 4 * i);
    }
    return true;
  }
  if (offset == kWakeUpStatus) {
    // Status 0x0F written with 0x05 becomes 0x0A.
    device_.Poke(kWakeUpStatus, device_.Peek(kWakeUpStatus) & ~value);
    return true;
  }
  if (window_ && offset >= kWindow && offset < kWindowEnd) {
    buffer[Key(0, (device_.Peek(kPage) << 12) + (offset - kWindow))] = value;
    return true;
  }
  if (descriptorCache_ && offset >= kRxCache && offset < kTxCache + kCacheBytes) {
    bool rx = offset < kTxCache;
    uint32_t page = device_.Peek(rx ? kRxCachePage : kTxCachePage) & 3;
    (rx ? rxCache : txCache)[page * 1024 + (offset & (kCacheBytes - 1)) / 4] = value;
    return true;
  }
  return false;
}

// The device's behaviour list owns the model; the returned pointer is valid only while the model
// stays there.
GeldaPacketBufferModel* AttachGeldaPacketBuffer(GeldaDevice& device) {
  GeldaFamily family = device.board.generation.family;
  bool window = family != GeldaFamily::kGa20;
  bool cache = family == GeldaFamily::kGa15 || family == GeldaFamily::kGa20;
  auto model = std::make_shared<GeldaPacketBufferModel>(device, window, cache);
  device.behaviours.push_back(model);
  return model.get();
}

}  // namespace emu
