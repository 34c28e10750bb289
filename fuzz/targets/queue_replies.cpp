// What the families' firmware answers over their queues: Quarn's admin-queue
// replies and events, Brisa's control-queue replies and events, the Vardo
// card's completions and events, and the reply of Tervo's host interface.
// Input: a byte choosing the case, then a stream of damage operations, one
// taken for each answer in turn (keep it, set its return value, its data
// length, a flag, a parameter byte or word, a buffer byte or word, withhold
// it, or let several pass untouched); once the stream is used up the answers
// pass unchanged. The event cases take their events from the stream first
// (an opcode, flags, a return value, a data length, parameters, data).
//
// After each run, beside the shared checks: the adapter is released and
// nothing of it is held (mappings, descriptors, DMA blocks), and nothing is
// written past a caller's buffer.
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/brisa/brisa_device.h"
#include "emulator/nic/brisa/brisa_reply_hook.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "emulator/nic/tervo/tervo_internal.h"
#include "emulator/nic/vardo/vardo_card.h"
#include "emulator/nic/vardo/vardo_entry_hook.h"
#include "fuzz/device/module_calls.h"
#include "fuzz/fuzz_run.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_init.h"

namespace {

// One damage operation a time from the stream, applied to an answer: its
// 32-byte descriptor (or entry) and its data.
class Damage {
 public:
  explicit Damage(fuzz::Stream& ops) : ops_(ops) {}

  // Returns false when the answer is to be withheld.
  bool Apply(uint8_t* desc, size_t descSize, uint8_t* data, size_t dataSize) {
    if (ops_.AtEnd()) return true;
    if (untouched_ > 0) {
      --untouched_;
      return true;
    }
    const uint32_t values[] = {0,
                               1,
                               0x10,
                               0x200,
                               0xFFFF,
                               static_cast<uint32_t>(dataSize),
                               static_cast<uint32_t>(dataSize + 1),
                               0xFFFFFFFF};
    constexpr uint32_t kValues = sizeof(values) / sizeof(values[0]);
    switch (ops_.Below(10)) {
      case 0:
        break;
      case 1:  // the return value
        if (descSize >= 8) Put16(desc + 6, ops_.U16());
        break;
      case 2:  // the data length
        if (descSize >= 6) {
          const uint32_t pick = ops_.Below(kValues + 1);
          Put16(desc + 4, static_cast<uint16_t>(pick < kValues ? values[pick] : ops_.U16()));
        }
        break;
      case 3:  // a flag
        desc[ops_.Below(2)] ^= static_cast<uint8_t>(1u << ops_.Below(8));
        break;
      case 4:  // a byte of the descriptor
        desc[ops_.Below(static_cast<uint32_t>(descSize))] = ops_.Byte();
        break;
      case 5: {  // a word of the descriptor
        const uint32_t at = 4 * ops_.Below(static_cast<uint32_t>(descSize / 4));
        const uint32_t pick = ops_.Below(kValues + 1);
        Put32(desc + at, pick < kValues ? values[pick] : ops_.U32());
        break;
      }
      case 6:  // a byte of the data
        if (dataSize != 0) data[ops_.U16() % dataSize] = ops_.Byte();
        break;
      case 7:  // a 16-bit count of the data
        if (dataSize >= 2) {
          const uint32_t at = ops_.U16() % (dataSize - 1);
          const uint32_t pick = ops_.Below(kValues + 1);
          Put16(data + at, static_cast<uint16_t>(pick < kValues ? values[pick] : ops_.U16()));
        }
        break;
      case 8:
        return false;
      default:
        untouched_ = ops_.Below(16);
        break;
    }
    return true;
  }

 private:
  static void Put16(uint8_t* at, uint16_t v) {
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
  }
  static void Put32(uint8_t* at, uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
  }
  fuzz::Stream& ops_;
  unsigned untouched_ = 0;
};

constexpr uint32_t kFullFlags = 0xF0000000u;
// Tervo's host-interface RAM, where the firmware leaves its reply.
constexpr uint32_t kHostInterfaceRam = 0x15800;

// An event's descriptor and data, from the stream.
struct Event {
  AdminQDescriptor desc = {};
  std::vector<uint8_t> data;
};
Event TakeEvent(fuzz::Stream& s) {
  Event e;
  e.desc.Opcode = s.U16();
  e.desc.Flags = s.U16();
  e.desc.ReturnValue = s.U16();
  e.desc.CookieHigh = s.Below(3);
  e.desc.CookieLow = s.U32();
  e.desc.Param0 = s.U32();
  e.desc.Param1 = s.U32();
  e.data = s.Take(s.U16() % 4200);
  e.desc.DataLength = static_cast<uint16_t>(s.Below(2) == 0 ? e.data.size() : s.U16());
  return e;
}

// The readers of link and switch answers every family offers.
void LinkQueries(VekAdapterHandle handle) {
  LinkState state = {};
  VekGetLinkState(handle, &state);
  LinkSettings settings = {};
  VekGetLinkSettings(handle, &settings);
  uint32_t capabilities = 0;
  VekGetLinkCapabilities(handle, &capabilities);
  VekHasLinkChanged(handle);
}

// A received event into a caller's buffer of exactly its size.
void ReceiveInto(fuzz::Stream& s, const std::function<VekStatus(void*, uint32_t)>& receive) {
  const uint32_t room = 1 + s.U16() % 4200;
  uint8_t* buffer = static_cast<uint8_t*>(malloc(room));
  receive(buffer, room);
  free(buffer);
}

/* Quarn ----------------------------------------------------------------- */

std::shared_ptr<emu::QuarnController> QuarnOf(emu::EmulatedPlatform& p) {
  return p.Component<emu::QuarnController>("quarn 0000:02:00.0");
}

void QuarnCommands(fuzz::Run& run, fuzz::Stream& ops) {
  auto c = QuarnOf(run.platform());
  auto damage = std::make_shared<Damage>(ops);
  for (auto& [opcode, handler] : c->handlers) {
    emu::QuarnCommandHandler answer = handler;
    handler = [answer, damage](emu::QuarnController& controller, emu::QuarnCommand& command) {
      answer(controller, command);
      if (!damage->Apply(reinterpret_cast<uint8_t*>(&command.desc), sizeof(command.desc),
                         command.buffer.data(), command.buffer.size())) {
        command.complete = false;
      }
      command.retval = command.desc.ReturnValue != 0 ? command.desc.ReturnValue : command.retval;
    };
  }
  run.Code([&] {
    if (VekInitializeOsEx(0) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, kFullFlags);
    if (handle != nullptr) {
      LinkQueries(handle);
      fuzz::QuarnBandwidthQueries(handle);
      fuzz::ReleaseAdapter(handle);
    }
    VekExitOs();
  });
}

void QuarnEvents(fuzz::Run& run, fuzz::Stream& s) {
  auto c = QuarnOf(run.platform());
  run.Code([&] {
    if (VekInitializeOsEx(0) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, kFullFlags);
    if (handle == nullptr) fuzz::OpenFinding("the adapter did not open");
    for (int round = 0; round < 8 && !s.AtEnd(); ++round) {
      Event e = TakeEvent(s);
      c->PostEvent(e.desc, e.data);
      ReceiveInto(s, [&](void* buffer, uint32_t room) {
        AdminQDescriptor desc = {};
        uint32_t pending = 0;
        return VekReceiveAdminQCmd(handle, &desc, sizeof(desc), buffer, room, &pending);
      });
    }
    fuzz::ReleaseAdapter(handle);
    VekExitOs();
  });
}

/* Brisa ----------------------------------------------------------------- */

void BrisaCommands(fuzz::Run& run, fuzz::Stream& ops) {
  auto damage = std::make_shared<Damage>(ops);
  emu::BrisaHooks(run.platform())->command = [damage](uint16_t, uint8_t* desc,
                                                      std::vector<uint8_t>& reply) {
    damage->Apply(desc, 32, reply.data(), reply.size());
  };
  run.Code([&] {
    if (VekInitializeOsEx(0) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, kFullFlags);
    if (handle != nullptr) {
      LinkQueries(handle);
      fuzz::BrisaQueueQueries(handle);
      fuzz::ReleaseAdapter(handle);
    }
    VekExitOs();
  });
}

void BrisaEvents(fuzz::Run& run, fuzz::Stream& s) {
  auto device = emu::FindBrisaDevice(run.platform(), {0, 2, 0, 0});
  auto damage = std::make_shared<Damage>(s);
  run.Code([&] {
    if (VekInitializeOsEx(0) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, kFullFlags);
    if (handle == nullptr) fuzz::OpenFinding("the adapter did not open");
    // The events the target posts are damaged, not those of the opening.
    emu::BrisaHooks(run.platform())->event = [damage](size_t, uint8_t* desc) {
      damage->Apply(desc, 32, nullptr, 0);
    };
    for (int round = 0; round < 8 && !s.AtEnd(); ++round) {
      Event e = TakeEvent(s);
      device->PostEvent(0, e.desc.Opcode, reinterpret_cast<const uint8_t*>(&e.desc.Param0), e.data,
                        e.desc.ReturnValue, (e.desc.Flags & 4) != 0);
      ReceiveInto(s, [&](void* buffer, uint32_t room) {
        AdminQDescriptor desc = {};
        uint32_t pending = 0;
        return VekReceiveControlQCmd(handle, 0, &desc, sizeof(desc), buffer, room, &pending);
      });
    }
    fuzz::ReleaseAdapter(handle);
    VekExitOs();
  });
}

/* Vardo ----------------------------------------------------------------- */

void VardoQueues(fuzz::Run& run, fuzz::Stream& ops) {
  auto damage = std::make_shared<Damage>(ops);
  auto hooks = emu::VardoHooks(run.platform());
  hooks->completion = [damage](uint32_t, uint8_t* entry, uint32_t size) {
    damage->Apply(entry, size, nullptr, 0);
  };
  hooks->event = [damage](uint32_t, uint64_t* event) {
    damage->Apply(reinterpret_cast<uint8_t*>(event), 8, nullptr, 0);
  };
  run.Code([&] {
    if (VekInitializeOsEx(0) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, 0xE0000000u);
    if (handle != nullptr) {
      if (VekStartAdapter(handle) == VEK_SUCCESS) {
        std::vector<uint8_t> frame(64, 0x5A);
        VekTransmitDataAndConfirm(handle, frame.data(), static_cast<uint32_t>(frame.size()), 0,
                                  nullptr);
        std::vector<uint8_t> received(2048);
        uint32_t size = static_cast<uint32_t>(received.size()), flags = 0;
        VekReceiveDataOnQueue(handle, 0, received.data(), &size, &flags);
        if (size > received.size()) fuzz::Finding("a received frame longer than the buffer");
      }
      LinkQueries(handle);
      fuzz::ReleaseAdapter(handle);
    }
    VekExitOs();
  });
}

/* Tervo ----------------------------------------------------------------- */

void TervoHostInterface(fuzz::Run& run, fuzz::Stream& ops) {
  std::shared_ptr<emu::TervoAdapter> adapter;
  for (const auto& [name, component] : run.platform().components) {
    if (name.compare(0, 6, "tervo ") == 0)
      adapter = std::static_pointer_cast<emu::TervoAdapter>(component);
  }
  auto damage = std::make_shared<Damage>(ops);
  // The reply's first words as the host reads them; the block keeps what
  // the firmware wrote.
  emu::TervoRegisterBlock* block = adapter->block.get();
  for (uint32_t word = 0; word < 8; ++word) {
    const uint32_t offset = kHostInterfaceRam + 4 * word;
    block->OnRead(offset, [block, damage, offset]() {
      uint32_t value = block->Get(offset);
      damage->Apply(reinterpret_cast<uint8_t*>(&value), 4, nullptr, 0);
      return value;
    });
  }
  run.Code([&] {
    if (VekInitializeOsEx(0) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    // NVM and flash set-up (the flash is the firmware's): no rings, whose
    // clearing at release costs more than the case.
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, 0x60000000u);
    if (handle == nullptr) handle = fuzz::OpenAdapter(2, 0, 0);
    if (handle != nullptr) {
      fuzz::TervoHostInterfaceCommands(handle);
      fuzz::ReleaseAdapter(handle);
    }
    VekExitOs();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  static const char* const kSettings[] = {
      "nic.quarn=qa01@02:00.0",
      "nic.quarn=qa01@02:00.0",
      "nic.brisa=production@02:00.0",
      "nic.brisa=production@02:00.0",
      "nic.vardo=02:00",
      "nic.tervo=tervo-ta05-copper@02:00.0",
  };
  const uint32_t which = stream.Below(6);
  // A DMA pool with room for the queues, and the helper driver for it.
  fuzz::Run run(
      {kSettings[which], "helper.installed=1", "helper.loaded=1", "helper.dma_size=0x1000000"});
  run.AllowRemoval(VEK_TULL_MODULE_NAME);
  emu::EmulatedPlatform& p = run.platform();
  const fuzz::Holdings holdings(p);
  switch (which) {
    case 0:
      QuarnCommands(run, stream);
      break;
    case 1:
      QuarnEvents(run, stream);
      break;
    case 2:
      BrisaCommands(run, stream);
      break;
    case 3:
      BrisaEvents(run, stream);
      break;
    case 4:
      VardoQueues(run, stream);
      break;
    default:
      TervoHostInterface(run, stream);
      break;
  }
  holdings.Check();
  return 0;
}
