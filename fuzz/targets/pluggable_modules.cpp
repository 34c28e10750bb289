// What pluggable modules and a device's capability data tell the library:
// the identification bytes of Tervo's SFP and QSFP modules and the
// init-sequence list of its EEPROM, Sulto's VPD walk to the PEP number, the
// optics vendor name of Pondo's module, and the status and count words
// Selka's controller writes back into a receive descriptor. Input: a byte
// choosing the case, then
// - Tervo: a 16-bit byte offset and a count of module bytes and the bytes,
//   then a 16-bit word offset and the EEPROM words from there;
// - Sulto: a byte for the polls the VPD flag takes, then the VPD;
// - Pondo: the five words of the vendor name;
// - Selka: for each frame looped back, its length, the caller's buffer size,
//   and the status and count words (16 bits each) the controller writes.
//
// After each run, beside the shared checks: the adapter is released and
// nothing of it is held, and a frame handed over fits the caller's buffer.
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/pondo/pondo_adapter.h"
#include "emulator/nic/selka/selka_adapter.h"
#include "emulator/nic/selka/selka_receive_hook.h"
#include "emulator/nic/sulto/sulto_device.h"
#include "emulator/nic/sulto/sulto_presets.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "fuzz/device/module_calls.h"
#include "fuzz/fuzz_run.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/linux/library/os_init.h"

namespace {

template <class T>
std::shared_ptr<T> Model(emu::EmulatedPlatform& p, const std::string& prefix) {
  for (const auto& [name, component] : p.components) {
    if (name.compare(0, prefix.size(), prefix) == 0) return std::static_pointer_cast<T>(component);
  }
  return nullptr;
}

// What every family tells of its medium.
void MediaQueries(VekAdapterHandle handle) {
  VekGetMediaType(handle);
  VekGetSfpType(handle);
  uint32_t layers = 0;
  VekGetSupportedPhysicalLayerType(handle, &layers);
  LinkState state = {};
  VekGetLinkState(handle, &state);
}

void Tervo(fuzz::Run& run, fuzz::Stream& s) {
  auto t = Model<emu::TervoAdapter>(run.platform(), "tervo ");
  const uint32_t at = s.U16() % 512;
  const fuzz::Bytes bytes = s.Take(s.U16() % 513);
  if (t->module) {
    for (size_t i = 0; i < bytes.size(); ++i) t->module->SetByte(at + i, bytes[i]);
  }
  const uint32_t word = s.U16();
  const fuzz::Bytes words = s.Rest();
  if (t->eeprom && !t->eeprom->words.empty()) {
    std::vector<uint16_t>& nvm = t->eeprom->words;
    const uint32_t start = word % nvm.size();
    for (size_t i = 0; i + 1 < words.size() && start + i / 2 < nvm.size(); i += 2) {
      nvm[start + i / 2] = static_cast<uint16_t>(words[i] | words[i + 1] << 8);
    }
  }
  run.Code([&] {
    if (VekInitializeOsEx(0) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, 0x60000000u);
    if (handle == nullptr) handle = fuzz::OpenAdapter(2, 0, 0);
    if (handle != nullptr) {
      MediaQueries(handle);
      fuzz::TervoIdentifyModule(handle);
      fuzz::ReleaseAdapter(handle);
    }
    VekExitOs();
  });
}

void Sulto(fuzz::Run& run, fuzz::Stream& s) {
  emu::SultoDeviceConfig spec;
  if (!emu::SultoPreset("sulto-pf-15d0", &spec)) fuzz::Finding("no Sulto preset");
  spec.address = {0, 2, 0, 0};
  spec.flash = emu::SultoFlashKind::kNone;
  spec.vpdFlagReads = s.Below(4) == 3 ? -1 : 1 + static_cast<int>(s.Below(12));
  const fuzz::Bytes vpd = s.Rest();
  spec.vpd.assign(vpd.begin(), vpd.end());
  if (spec.vpd.empty()) spec.vpd.push_back(0x78);  // the end tag: a capability present
  emu::AddSultoDevice(run.platform(), spec);
  run.Code([&] {
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, 0);
    if (handle != nullptr) {
      uint32_t pep = 0;
      VekReadPepNumber(handle, &pep);
      fuzz::ReleaseAdapter(handle);
    }
    VekExitOs();
  });
}

void Pondo(fuzz::Run& run, fuzz::Stream& s) {
  auto a = Model<emu::PondoAdapter>(run.platform(), "pondo-adapter ");
  if (a->optics) {
    for (uint16_t i = 0; i < 5; ++i) a->optics->Set(1, static_cast<uint16_t>(0x803A + i), s.U16());
  }
  run.Code([&] {
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, 0x60000000u);
    if (handle != nullptr) {
      MediaQueries(handle);
      fuzz::ReleaseAdapter(handle);
    }
    VekExitOs();
  });
}

void Selka(fuzz::Run& run, fuzz::Stream& s) {
  struct Written {
    uint16_t status, count;
  };
  auto written = std::make_shared<std::vector<Written>>();
  emu::SelkaHooks(run.platform())->written = [written](uint16_t* status, uint16_t* count) {
    if (written->empty()) return;
    *status = written->front().status;
    *count = written->front().count;
    written->erase(written->begin());
  };
  run.Code([&] {
    if (VekInitializeOsEx(0) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    VekAdapterHandle handle = fuzz::OpenAdapter(2, 0, 0xE8000000u);
    if (handle != nullptr && VekStartAdapter(handle) == VEK_SUCCESS &&
        VekSetReceiveUnit(handle, 1) == VEK_SUCCESS) {
      LinkSettings settings = handle->Link;
      settings.LoopbackMode = 1;
      VekResetLink(handle, &settings, nullptr);
      for (int frame = 0; frame < 8 && !s.AtEnd(); ++frame) {
        const uint32_t length = 14 + s.U16() % 1600;
        const uint32_t room = 1 + s.U16() % 2048;
        written->push_back({s.U16(), s.U16()});
        std::vector<uint8_t> sent(length, static_cast<uint8_t>(frame));
        VekTransmitDataAndConfirm(handle, sent.data(), length, 10, nullptr);
        uint8_t* buffer = static_cast<uint8_t*>(malloc(room));
        uint32_t size = room, end = 0;
        if (VekReceiveData(handle, buffer, &size, &end) == VEK_SUCCESS && size > room) {
          fuzz::Finding("a received frame longer than the caller's buffer");
        }
        free(buffer);
      }
    }
    fuzz::ReleaseAdapter(handle);
    VekExitOs();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  static const char* const kSettings[] = {
      "nic.tervo=tervo-ta02-sfp@02:00.0",
      "nic.tervo=tervo-ta02-shared-i2c@02:00.0",
      "nic.sulto=none",
      "nic.pondo=02:00.0",
      "nic.selka=02:00.0",
  };
  const uint32_t which = stream.Below(5);
  fuzz::Run run({kSettings[which], "nic.pondo_device=0x1A48", "helper.installed=1",
                 "helper.loaded=1", "helper.dma_size=0x400000"});
  run.AllowRemoval(VEK_TULL_MODULE_NAME);
  emu::EmulatedPlatform& p = run.platform();
  const fuzz::Holdings holdings(p);
  switch (which) {
    case 0:
    case 1:
      Tervo(run, stream);
      break;
    case 2:
      Sulto(run, stream);
      break;
    case 3:
      Pondo(run, stream);
      break;
    default:
      Selka(run, stream);
      break;
  }
  holdings.Check();
  return 0;
}
