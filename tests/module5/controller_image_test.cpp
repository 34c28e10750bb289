// The emulated controller's flash at power-on: every controller of a config
// starts from the image that config builds, whatever an earlier controller
// of the same or another config did to its own flash (the built images are
// kept for the process and copied).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "vek/adapters/module5/shared/quarn_device_ids.h"

namespace vektest {
namespace {

std::shared_ptr<emu::QuarnController> Controller(emu::EmulatedPlatform& platform,
                                                 const emu::QuarnControllerConfig& config) {
  std::string error;
  EXPECT_TRUE(emu::BuildScenario(platform, "reference", {}, &error)) << error;
  return emu::AddQuarnAdapter(platform, config);
}

// The image the controller's config asks for, built afresh.
std::vector<uint8_t> Fresh(const emu::QuarnControllerConfig& config) {
  emu::QuarnImageConfig image;
  image.size = config.flashSize;
  image.flat = config.flatNvm;
  image.anvm = config.anvm;
  image.mapVersion = config.mapVersion;
  image.secondMapVersion = config.secondMapVersion;
  image.fwVersion = static_cast<uint32_t>(config.fwMajor) << 16 | config.fwMinor;
  image.deviceId = config.deviceId;
  return emu::BuildQuarnImage(image);
}

struct ImageCase {
  const char* name;
  emu::QuarnControllerConfig config;
};

emu::QuarnControllerConfig With(void (*change)(emu::QuarnControllerConfig&)) {
  emu::QuarnControllerConfig config;
  change(config);
  return config;
}

TEST(QuarnControllerImage, EveryControllerStartsFromItsConfigsImage) {
  const ImageCase cases[] = {
      {"structured", {}},
      {"flat", With([](emu::QuarnControllerConfig& c) { c.flatNvm = true; })},
      {"2 MiB", With([](emu::QuarnControllerConfig& c) { c.flashSize = 0x200000; })},
      {"second generation",
       With([](emu::QuarnControllerConfig& c) { c.deviceId = QUARN_DEV_QA04_37D2; })},
      {"firmware 7.2", With([](emu::QuarnControllerConfig& c) {
         c.fwMajor = 7;
         c.fwMinor = 2;
       })},
  };
  // Each config twice, another config's controller in between; each
  // controller's flash is changed before the next is built.
  for (int round = 0; round < 2; ++round) {
    for (const ImageCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (round == 0 ? ", first" : ", again"));
      emu::EmulatedPlatform platform;
      auto quarn = Controller(platform, c.config);
      ASSERT_EQ(quarn->Flash().size(), c.config.flashSize);
      EXPECT_TRUE(quarn->Flash() == Fresh(c.config));
      quarn->flash->array.Erase(0, 0x1000);
      quarn->Flash()[0x20000] = 0x00;
      quarn->SetSrWord(0x2D, 0x1111);
    }
  }
}

TEST(QuarnControllerImage, AGivenImageFillsThePartFromItsStart) {
  emu::QuarnControllerConfig config;
  config.flashSize = 0x200000;
  config.image.assign(0x1000, 0x5A);
  emu::EmulatedPlatform platform;
  auto quarn = Controller(platform, config);
  std::vector<uint8_t> expected(config.flashSize, 0xFF);
  std::fill(expected.begin(), expected.begin() + 0x1000, 0x5A);
  EXPECT_TRUE(quarn->Flash() == expected);
  EXPECT_TRUE(quarn->flash->array.erases.empty());

  // One longer than the part: cut at its end.
  config.image.assign(config.flashSize + 0x1000, 0x33);
  emu::EmulatedPlatform longer;
  quarn = Controller(longer, config);
  EXPECT_TRUE(quarn->Flash() == std::vector<uint8_t>(config.flashSize, 0x33));
}

}  // namespace
}  // namespace vektest
