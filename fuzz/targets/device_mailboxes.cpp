// The mailboxes between functions as the physical function meets them:
// Tervo's PF reading what a VF left in its 16-word mailbox memory (plainly,
// posted, and through the public receive of a mail), and Quarn's PF taking
// a VF's message off its admin receive queue. Input: a byte choosing the
// family, then rounds:
// - Tervo: the VF's index, the words it leaves (16 of 32 bits), the event
//   bits it raises, how the PF reads and the words the caller asks for;
// - Quarn: the event's opcode, flags, return value, cookie, parameters,
//   data length and data, then the caller's buffer size.
//
// After each run, beside the shared checks: the adapter is released and
// nothing of it is held, nothing is written past the caller's buffer, and
// a message handed over fits it.
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/quarn/quarn_model.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "fuzz/device/module_calls.h"
#include "fuzz/fuzz_run.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_init.h"

namespace {

// The PF's view of a VF's mailbox: the message memory and the event
// registers (a message bit and an acknowledge bit per VF, 16 VFs to a
// register).
constexpr uint32_t kMemory = 0x13000;
constexpr uint32_t kEvents = 0x0710;
constexpr uint32_t kVfs = 64;

void Tervo(fuzz::Run& run, fuzz::Stream& s) {
  std::shared_ptr<emu::TervoAdapter> t;
  for (const auto& [name, component] : run.platform().components) {
    if (name.compare(0, 6, "tervo ") == 0)
      t = std::static_pointer_cast<emu::TervoAdapter>(component);
  }
  run.Code([&] {
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, 0x40000000u);
    if (handle == nullptr) fuzz::OpenFinding("the PF did not open");
    for (int round = 0; round < 16 && !s.AtEnd(); ++round) {
      const uint16_t vf = static_cast<uint16_t>(s.Below(kVfs));
      for (uint32_t i = 0; i < 16; ++i) t->Set(kMemory + 0x40 * vf + 4 * i, s.U32());
      const uint32_t bits = s.Below(4);
      const uint32_t reg = kEvents + 4 * (vf / 16);
      t->Set(reg, t->Get(reg) | ((bits & 1) << (vf % 16)) | ((bits >> 1) << (16 + vf % 16)));
      const uint32_t how = s.Below(3);
      // The caller's words, one watched word past them.
      const uint16_t words = static_cast<uint16_t>(s.Below(20));
      std::vector<uint32_t> buffer(2 + words + 1, 0xA5A5A5A5u);
      if (how == 0) {
        // A mail: its VF number and word count, then the words.
        buffer[0] = static_cast<uint32_t>(vf) | static_cast<uint32_t>(words) << 16;
        VekReceiveVirtualMail(handle, buffer.data());
        // The mail's words are at most the mailbox's 16.
        for (size_t i = 1 + (words < 16 ? words : 16); i < buffer.size(); ++i) {
          if (buffer[i] != 0xA5A5A5A5u) fuzz::Finding("a mail written past the words asked for");
        }
      } else {
        fuzz::TervoReadVfMailbox(handle, buffer.data(), words, vf, how == 2);
        for (size_t i = words < 16 ? words : 16; i < buffer.size(); ++i) {
          if (buffer[i] != 0xA5A5A5A5u) fuzz::Finding("a message read past the words asked for");
        }
      }
    }
    fuzz::ReleaseAdapter(handle);
    VekExitOs();
  });
}

void Quarn(fuzz::Run& run, fuzz::Stream& s) {
  auto c = run.platform().Component<emu::QuarnController>("quarn 0000:02:00.0");
  run.Code([&] {
    if (VekInitializeOsEx(0) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, 0xF0000000u);
    if (handle == nullptr) fuzz::OpenFinding("the PF did not open");
    for (int round = 0; round < 8 && !s.AtEnd(); ++round) {
      AdminQDescriptor desc = {};
      desc.Opcode = static_cast<uint16_t>(s.Below(2) == 0 ? 0x0801 : s.U16());
      desc.Flags = s.U16();
      desc.ReturnValue = s.U16();
      desc.CookieHigh = s.Below(3);
      desc.CookieLow = s.U32();
      desc.Param0 = s.U32();
      desc.Param1 = s.U32();
      const fuzz::Bytes data = s.Take(s.U16() % 4200);
      desc.DataLength = static_cast<uint16_t>(s.Below(2) == 0 ? data.size() : s.U16());
      c->PostEvent(desc, std::vector<uint8_t>(data.begin(), data.end()));
      const uint16_t room = static_cast<uint16_t>(1 + s.U16() % 4200);
      uint8_t* buffer = static_cast<uint8_t*>(malloc(room));
      uint16_t length = room;
      if (_VekVfReceiveMessageFromVf(handle, buffer, &length) == VEK_SUCCESS && length > room) {
        fuzz::Finding("a VF message longer than the buffer it was put in");
      }
      free(buffer);
    }
    fuzz::ReleaseAdapter(handle);
    VekExitOs();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const bool quarn = stream.Below(2) == 1;
  fuzz::Run run({quarn ? "nic.quarn=qa01@02:00.0" : "nic.tervo=tervo-ta02-sfp@02:00.0",
                 "helper.installed=1", "helper.loaded=1", "helper.dma_size=0x400000"});
  run.AllowRemoval(VEK_TULL_MODULE_NAME);
  emu::EmulatedPlatform& p = run.platform();
  const fuzz::Holdings holdings(p);
  if (quarn) {
    Quarn(run, stream);
  } else {
    Tervo(run, stream);
  }
  holdings.Check();
  return 0;
}
