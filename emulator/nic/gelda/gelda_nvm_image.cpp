/*
 * Builds a word image from the given fields and seals it with the checksum.
 */
#include "emulator/nic/gelda/gelda_nvm_image.h"

namespace emu {

void FixGeldaNvmChecksum(std::vector<uint16_t>& image) {
  // Too short to have a checksum word, so left unchanged.
  if (image.size() < 0x40) return;
  uint16_t sum = 0;
  for (uint32_t i = 0; i < 0x3F; ++i) sum = static_cast<uint16_t>(sum + image[i]);
  // Wraps modulo 65536: a sum of 0xC000 gives 0xFABA.
  image[0x3F] = static_cast<uint16_t>(0xBABA - sum);
}

std::vector<uint16_t> BuildGeldaNvmImage(const GeldaNvmImageFields& conf) {
  std::vector<uint16_t> image(conf.words < 0x40 ? 0x40 : conf.words, conf.fill);
  for (int i = 0; i < 3; ++i) {
    image[i] = static_cast<uint16_t>(conf.mac[2 * i] | conf.mac[2 * i + 1] << 8);
  }
  image[3] = 0;
  image[4] = conf.led;
  image[5] = 0;
  image[6] = conf.serdesAmplitude;
  image[7] = conf.phyMode;
  image[8] = conf.pba0;
  image[9] = conf.pba1;
  image[0x0A] = conf.initControl1;
  image[0x0F] = conf.initControl2;
  // Must follow every field store, since the checksum covers them.
  FixGeldaNvmChecksum(image);
  return image;
}

}  // namespace emu
