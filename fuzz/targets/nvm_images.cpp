// NVM images and their pointers, on the emulated adapters of the families.
// Input: a byte choosing the reader, a byte (a module id, or bit 0: the
// image's 0xBABA checksum is made right), then
// - for the walkers of a caller's combined image (ga20, Quarn, Sulto,
//   Brisa), the manageability blocks of a caller's EEPROM image (ga15) and
//   the Tervo PBA block of a caller's image: the image, held in a block of
//   exactly its size;
// - for the readers of the adapter's own NVM (part number strings and
//   numbers, version words, ETrack ids, section starts, MAC addresses, the
//   checksum): a 16-bit word offset and the words the model's NVM holds
//   there when the adapter is opened.
//
// After each run, beside the shared checks: the adapter is released and
// nothing of it is held (mappings, descriptors), a module handed back lies
// within the image, and a text handed back is terminated within the
// caller's buffer.
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/brisa/brisa_device.h"
#include "emulator/nic/gelda/gelda_device.h"
#include "emulator/nic/gelda/gelda_presets.h"
#include "emulator/nic/pondo/pondo_adapter.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "emulator/nic/tervo/tervo_adapter.h"
#include "emulator/nic/vardo/vardo_card.h"
#include "fuzz/device/module_calls.h"
#include "fuzz/fuzz_run.h"
#include "vek.h"
#include "vek/src/linux/library/os_init.h"

namespace {

enum Family { kGa20, kQuarn, kSulto, kBrisa, kGa15, kTervo, kGa04, kPondo, kVardo };

struct Adapter {
  Family family;
  const char* setting;
  uint8_t bus, device, function;
};

const Adapter kAdapters[] = {
    {kGa20, "nic.gelda=ga20-flash@02:00.0", 2, 0, 0},
    {kQuarn, "nic.quarn=qa01@02:00.0", 2, 0, 0},
    {kSulto, "nic.sulto=sulto-pf", 0, 4, 0},
    {kBrisa, "nic.brisa=production@02:00.0", 2, 0, 0},
    {kGa15, "nic.gelda=ga15-copper@02:00.0", 2, 0, 0},
    {kTervo, "nic.tervo=tervo-ta02-sfp@02:00.0", 2, 0, 0},
    {kGa04, "nic.gelda=ga04-copper@02:00.0", 2, 0, 0},
    {kPondo, "nic.pondo=02:00.0", 2, 0, 0},
    {kVardo, "nic.vardo=02:00", 2, 0, 0},
};

// The readers: what a run does with its input.
enum Reader { kComboImage, kAsfImage, kPbaImage, kOwnNvm };
struct Case {
  Reader reader;
  Family family;
};
const Case kCases[] = {
    {kComboImage, kGa20}, {kComboImage, kQuarn}, {kComboImage, kSulto}, {kComboImage, kBrisa},
    {kAsfImage, kGa15},   {kPbaImage, kTervo},   {kOwnNvm, kGa04},      {kOwnNvm, kGa20},
    {kOwnNvm, kTervo},    {kOwnNvm, kQuarn},     {kOwnNvm, kBrisa},     {kOwnNvm, kPondo},
    {kOwnNvm, kVardo},
};
constexpr uint32_t kCaseCount = sizeof(kCases) / sizeof(kCases[0]);

const Adapter& AdapterOf(Family family) {
  for (const Adapter& a : kAdapters) {
    if (a.family == family) return a;
  }
  return kAdapters[0];
}

// The model of the first component whose name begins so.
template <class T>
std::shared_ptr<T> Model(emu::EmulatedPlatform& p, const std::string& prefix) {
  for (const auto& [name, component] : p.components) {
    if (name.compare(0, prefix.size(), prefix) == 0) return std::static_pointer_cast<T>(component);
  }
  return nullptr;
}

// Words 0 to 0x3E summed with word 0x3F give 0xBABA.
void FixChecksum(std::vector<uint16_t>& words) {
  if (words.size() < 0x40) return;
  uint16_t sum = 0;
  for (uint32_t i = 0; i < 0x3F; ++i) sum = static_cast<uint16_t>(sum + words[i]);
  words[0x3F] = static_cast<uint16_t>(0xBABA - sum);
}

// The input's words placed into the model's NVM from a word offset.
void Place(std::vector<uint16_t>& nvm, uint32_t start, const fuzz::Bytes& bytes, bool fix) {
  if (nvm.empty()) return;
  start %= nvm.size();
  for (size_t i = 0; i + 1 < bytes.size() && start + i / 2 < nvm.size(); i += 2) {
    nvm[start + i / 2] = static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8);
  }
  if (fix) FixChecksum(nvm);
}

void PlaceOwnNvm(emu::EmulatedPlatform& p, Family family, uint32_t start, const fuzz::Bytes& bytes,
                 bool fix) {
  switch (family) {
    case kGa04:
    case kGa20:
      if (auto d = emu::FindGeldaDevice(p, {0, 2, 0, 0})) Place(d->nvm.words, start, bytes, fix);
      break;
    case kTervo:
      if (auto t = Model<emu::TervoAdapter>(p, "tervo ")) {
        if (t->eeprom) Place(t->eeprom->words, start, bytes, fix);
      }
      break;
    case kPondo:
      if (auto a = Model<emu::PondoAdapter>(p, "pondo-adapter ")) {
        Place(a->eeprom.words, start, bytes, fix);
      }
      break;
    case kVardo:
      if (auto c = Model<emu::VardoCard>(p, "vardo ")) Place(c->eeprom, start, bytes, false);
      break;
    case kQuarn:
      if (auto c = Model<emu::QuarnController>(p, "quarn ")) {
        const uint32_t words = c->SrSizeWords();
        start %= words;
        for (size_t i = 0; i + 1 < bytes.size() && start + i / 2 < words; i += 2) {
          c->SetSrWord(static_cast<uint32_t>(start + i / 2),
                       static_cast<uint16_t>(bytes[i] | bytes[i + 1] << 8));
        }
      }
      break;
    case kBrisa:
      if (auto d = Model<emu::BrisaDevice>(p, "brisa ")) {
        std::vector<uint8_t>& flash = d->flash();
        // The first shadow-RAM bank of 32 KiB.
        const uint32_t bankBytes =
            flash.size() < 0x8000 ? static_cast<uint32_t>(flash.size()) : 0x8000u;
        if (bankBytes == 0) break;
        const uint32_t at = (2 * start) % bankBytes;
        for (size_t i = 0; i < bytes.size() && at + i < bankBytes; ++i) flash[at + i] = bytes[i];
      }
      break;
    default:
      break;
  }
}

// A block of exactly the bytes, so that a read past them is found.
struct Exact {
  explicit Exact(const fuzz::Bytes& b)
      : data(static_cast<uint8_t*>(malloc(b.empty() ? 1 : b.size()))),
        size(static_cast<uint32_t>(b.size())) {
    if (!b.empty()) memcpy(data, b.data(), b.size());
  }
  ~Exact() { free(data); }
  Exact(const Exact&) = delete;
  Exact& operator=(const Exact&) = delete;
  uint8_t* data;
  uint32_t size;
};

void ComboImage(VekAdapterHandle handle, Family family, uint32_t id, const fuzz::Bytes& bytes) {
  Exact image(bytes);
  uint32_t size = 0;
  VekGetFlashModuleSizeFromBuffer(handle, id, image.data, image.size, &size);
  uint8_t* module = nullptr;
  uint32_t moduleSize = 0;
  if (VekGetModuleFromComboImage(handle, id, image.data, image.size, &module, &moduleSize) ==
          VEK_SUCCESS &&
      (module < image.data || module > image.data + image.size ||
       moduleSize > static_cast<uint32_t>(image.data + image.size - module))) {
    fuzz::Finding("a module handed back that lies outside the image");
  }
  if (family == kGa20) fuzz::Ga20ModuleOffsetFromBuffer(handle, id, image.data, image.size);
}

void AsfImage(VekAdapterHandle handle, const fuzz::Bytes& bytes) {
  const uint32_t words = static_cast<uint32_t>(bytes.size() / 2);
  uint16_t* image = static_cast<uint16_t*>(malloc(words == 0 ? 2 : 2 * words));
  if (words != 0) memcpy(image, bytes.data(), 2 * words);
  VekValidateManageabilityCrcs(handle, image, words);
  free(image);
}

void PbaImage(VekAdapterHandle handle, const fuzz::Bytes& bytes) {
  const uint32_t words = static_cast<uint32_t>(bytes.size() / 2);
  uint16_t* image = static_cast<uint16_t*>(malloc(words == 0 ? 2 : 2 * words));
  if (words != 0) memcpy(image, bytes.data(), 2 * words);
  fuzz::TervoPbaBlockSize(handle, image, words);
  free(image);
}

// Every reader of the adapter's own NVM, into exact caller buffers.
void OwnNvm(VekAdapterHandle handle, uint32_t textSize) {
  char* text = static_cast<char*>(malloc(textSize));
  uint32_t size = textSize;
  if (VekReadPartNumberString(handle, text, &size) == VEK_SUCCESS &&
      strnlen(text, textSize) == textSize) {
    fuzz::Finding("a part number text without its end in the caller's buffer");
  }
  free(text);
  uint32_t number = 0;
  VekReadPartNumber(handle, &number);
  char* version = static_cast<char*>(malloc(64));
  if (VekGetEepromVersion(handle, version) == VEK_SUCCESS && strnlen(version, 64) == 64) {
    fuzz::Finding("a version text without its end");
  }
  free(version);
  uint32_t track = 0;
  VekReadETrackId(handle, &track);
  uint8_t mac[6];
  VekReadMacAddressFromEeprom(handle, 0, mac);
  VekValidateEepromChecksum(handle);
  uint16_t checksum = 0;
  VekCalculateEepromChecksum(handle, &checksum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  const Case& c = kCases[stream.Below(kCaseCount)];
  const uint8_t knob = stream.Byte();
  const Adapter& a = AdapterOf(c.family);
  uint32_t start = 0;
  if (c.reader == kOwnNvm) start = stream.U16();
  const fuzz::Bytes bytes = stream.Rest();

  // A DMA pool with room for the admin and control queues.
  fuzz::Run run({a.setting, "helper.installed=1", "helper.loaded=1", "helper.dma_size=0x400000"});
  run.AllowRemoval(VEK_TULL_MODULE_NAME);
  emu::EmulatedPlatform& p = run.platform();
  if (c.reader == kOwnNvm) PlaceOwnNvm(p, c.family, start, bytes, (knob & 1) != 0);
  const fuzz::Holdings holdings(p);
  run.Code([&] {
    if (VekInitializeOsEx(0) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    DeviceLocation location = {};
    location.Bus = a.bus;
    location.DeviceFunction = VEK_DEVICE_FUNCTION(a.device, a.function);
    // With the NVM set up where the image lets it, else identified only.
    VekAdapterHandle handle = fuzz::OpenLocation(location, 0x60000000);
    if (handle == nullptr) handle = fuzz::OpenLocation(location, 0);
    if (handle == nullptr) {
      if (c.reader != kOwnNvm) fuzz::OpenFinding("the adapter did not open");
      VekExitOs();
      return;
    }
    switch (c.reader) {
      case kComboImage:
        ComboImage(handle, c.family, knob, bytes);
        break;
      case kAsfImage:
        AsfImage(handle, bytes);
        break;
      case kPbaImage:
        PbaImage(handle, bytes);
        break;
      case kOwnNvm:
        OwnNvm(handle, 1u + knob / 2);
        break;
    }
    if (VekReleaseAdapter(handle) != VEK_SUCCESS) fuzz::Finding("the adapter was not released");
    VekExitOs();
  });
  holdings.Check();
  return 0;
}
