#include "emulator/nic/gelda/gelda_generation_presets.h"

#include "emulator/nic/gelda/gelda_nvm_image.h"

namespace emu {

namespace {

std::vector<uint16_t> Image(uint32_t words) {
  GeldaNvmImageSpec image;
  image.words = words;
  return BuildGeldaNvmImage(image);
}

void Ga01(GeldaSpec& s, uint8_t revision) {
  s.deviceId = 0x1000;
  s.revision = revision;
  s.media = GeldaMedia::kFiber;
  s.phyId = 0;
  s.phyAnswers = false;
  s.nvm = Image(64);
  s.receiveAddressBase = 0x40;
  s.eecdGrant = false;  // no request and grant on this generation
  s.generation.family = GeldaFamily::kGa01;
}

}  // namespace

const std::vector<std::string>& GeldaGenerationPresetNames() {
  static const std::vector<std::string> kNames = {
      "ga01-fiber-r2",
      "ga01-fiber-r3",
  };
  return kNames;
}

bool GeldaGenerationPreset(const std::string& name, GeldaSpec* spec) {
  GeldaSpec s;
  s.name = name;
  if (name == "ga01-fiber-r2") {
    Ga01(s, 2);
  } else if (name == "ga01-fiber-r3") {
    Ga01(s, 3);
  } else {
    return false;
  }
  *spec = s;
  return true;
}

}  // namespace emu
