// The virtual functions of a ga16 controller (member 62): its SR-IOV
// capability, each VF's windows, the PF/VF mailbox between them and a
// scripted driver in the PF driver's place.
//
// SR-IOV at board.sriovOffset, 0x160 unless a board moves it (SriovFunctions):
// 8 VFs, the first at routing offset 128, stride 2, VF device id 0x10CA; VF
// BARs 0 and 3 32-bit prefetchable (flag bit 3), sized as BARs are. The PF's register BAR 0 is a
// 32-bit BAR, so that BAR 1 (0x14) holds the memory the VFs' windows are carved from: VF i's 16 KiB
// register window at VF BAR 0 + 16 KiB x i, its MSI-X window at VF BAR 3 + 32 KiB x i (two pages a
// VF).
//
// A VF's register window (offsets below 0x4000; storage elsewhere):
//   0x0000 CTRL: bit 26 resets the VF: the mailbox shows a reset done and
//     the PF sees the VF's reset event; the bit reads 0 again
//   0x0008 STATUS: the PF's link, speed and duplex
//   0x0800-0x083F the VF's message buffer, 0x0C40 its mailbox register
//   0x0F10-0x0F3C the VF's statistics (storage: a test sets them)
// Queue registers are storage: the VFs' queues move no frames.
//
// The PF driver (GeldaPfDriver) answers each VF message at once: it
// acknowledges it and replies with the message id and the acknowledge bit
// (the refuse bit for ids it refuses, the PF-ready bit while pfReady). The
// reset message (1) is answered with the VF's address in words 1-2: the
// driver's base address with VF i's number added to its last byte. With
// answers false it stays silent (no acknowledge, no reply). With holdsReset
// (a driver whose interface is down) every VF's mailbox register keeps bit 6
// (a reset in progress) set.
#pragma once

#include <stdint.h>

#include <memory>
#include <set>
#include <vector>

#include "emulator/nic/common/pf_vf_mailbox.h"
#include "emulator/nic/common/register_file.h"
#include "emulator/nic/common/sriov_functions.h"
#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

// Where the PF's BAR 1 (the VFs' memory) lies from its register BAR on.
constexpr uint32_t kGeldaVfMemoryOffset = 0x80000;
constexpr uint32_t kGeldaVfMemoryBytes = 0x80000;

struct GeldaPfDriver {
  bool answers = true;
  bool pfReady = true;
  bool holdsReset = false;
  std::set<uint32_t> refused;  // message ids answered with the refuse bit
  uint32_t resetReply = 0;     // word 0 of the reset reply; 0: acknowledge
  uint8_t address[6] = {0x02, 0x1B, 0x21, 0x40, 0x50, 0x60};
};

class GeldaVfFunctions {
 public:
  static constexpr uint32_t kWindowBytes = 0x4000;
  static constexpr uint32_t kMsixBytes = 0x8000;

  std::shared_ptr<SriovFunctions> sriov;
  std::shared_ptr<PfVfMailbox> mailbox;
  GeldaPfDriver driver;
  // Every VF message as it reached the PF driver: the VF and its 16 words.
  std::vector<std::pair<unsigned, std::vector<uint32_t>>> requests;
  unsigned resets[8] = {};  // VF resets through CTRL bit 26

  // VF vf's register window, null while not placed.
  std::shared_ptr<RegisterFile> Window(unsigned vf) const;
};

// Puts the capability, the mailbox (on the PF's registers) and the driver
// on a ga16 PF.
std::shared_ptr<GeldaVfFunctions> AttachGeldaVfs(EmulatedPlatform& platform, GeldaDevice& pf);

}  // namespace emu
