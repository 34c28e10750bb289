/*
 * Runs SPI commands against whichever flash part the device has. WriteControl carries out the
 * whole command at once, in the order header, data phase, release, using the transmit and header
 * words set beforehand; ReadControl only plays out the busy time. Chip select may stay held
 * between writes, so one flash command can span several control writes.
 */
#include "emulator/nic/sulto/sulto_spi.h"

#include "emulator/nic/sulto/sulto_device.h"

namespace emu {

namespace {

constexpr uint32_t kEnable = 1u << 10;
constexpr uint32_t kSendHeader = 1u << 11;
constexpr uint32_t kDataPhase = 1u << 13;
constexpr uint32_t kRelease = 1u << 14;
constexpr uint32_t kBusy = 1u << 21;

}  // namespace

uint32_t SultoSpiController::ReadControl() {
  if (busyReads < 0) return control | kBusy;
  // With busyReads 2, two reads after a command show busy and the third shows it done.
  if (busyLeft_ > 0) {
    --busyLeft_;
    return control | kBusy;
  }
  return control & ~kBusy;
}

void SultoSpiController::WriteControl(uint32_t value) {
  control = value & ~kBusy;
  // Disabling the controller also ends a flash command in progress.
  if ((value & kEnable) == 0) {
    Deselect();
    return;
  }
  if ((value & (kSendHeader | kDataPhase | kRelease)) == 0) return;
  if ((value & kSendHeader) != 0) {
    Select();
    unsigned code = (value >> 15) & 3;
    SultoSpiHeader sent;
    sent.value = header;
    if (code == 1) {
      sent.bytes = 1;
      opcode_ = static_cast<uint8_t>(header);
      Exchange(static_cast<uint8_t>(header));
    } else if (code == 2) {
      sent.bytes = 2;
      opcode_ = static_cast<uint8_t>(header >> 24);
      Exchange(static_cast<uint8_t>(header >> 24));
      Exchange(static_cast<uint8_t>(header >> 16));
    } else {
      sent.bytes = 4;
      opcode_ = static_cast<uint8_t>(header >> 24);
      for (int shift = 24; shift >= 0; shift -= 8) Exchange(static_cast<uint8_t>(header >> shift));
    }
    // Restarts the byte count, so an overridden JEDEC answer begins at its highest byte.
    answered_ = 0;
    if (logHeaders) headers.push_back(sent);
  }
  if ((value & kDataPhase) != 0) {
    unsigned single = (value >> 17) & 3;
    unsigned bulk = (value >> 19) & 3;
    unsigned n = single == 1 ? 1 : single == 2 ? 2 : bulk != 0 ? bulk : 4;
    uint32_t in = 0;
    for (unsigned i = 0; i < n; ++i) {
      // For n = 2 and transmit 0xABCD, 0xAB goes out first, then 0xCD.
      uint8_t out = static_cast<uint8_t>(transmit >> (8 * (n - 1 - i)));
      uint8_t got = Exchange(out);
      if (device_.config.jedecOverride && opcode_ == 0x9F) {
        // The part was still clocked above; only its byte is replaced, and the answer repeats
        // after four bytes.
        got = static_cast<uint8_t>(device_.config.jedecAnswer >> (8 * (3 - (answered_ & 3))));
      }
      ++answered_;
      in = in << 8 | got;
    }
    receive = in;
    ++dataPhases;
    if (n == 4) ++fullDataPhases;
  }
  if ((value & kRelease) != 0) Deselect();
  busyLeft_ = busyReads > 0 ? busyReads : 0;
}

void SultoSpiController::Select() {
  // A header sent while still selected continues the same flash command.
  if (selected_) return;
  selected_ = true;
  if (device_.nor) device_.nor->Select();
  if (device_.pageFlash) device_.pageFlash->Select();
}

uint8_t SultoSpiController::Exchange(uint8_t out) {
  if (!selected_) return 0xFF;
  if (device_.nor) return device_.nor->Exchange(out);
  if (device_.pageFlash) return device_.pageFlash->Exchange(out);
  return 0xFF;
}

void SultoSpiController::Deselect() {
  if (!selected_) return;
  selected_ = false;
  if (device_.nor) device_.nor->Deselect();
  if (device_.pageFlash) device_.pageFlash->Deselect();
}

}  // namespace emu
