// Fixture of the SPI flash tests: the reference platform (plus the test's
// settings) installed as the port in a fresh working directory, the
// platform layer started, and every piece of flash state reset around each
// test. Helpers put a flash image of the test's own behind the controller
// and read back the cycles the controller ran.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/platform/flash_image.h"
#include "emulator/platform/pci_model.h"
#include "emulator/platform/spi_controller.h"
#include "engine/chipset.h"
#include "engine/chipset_registers.h"
#include "engine/flash_descriptor.h"
#include "engine/flash_parts_file.h"
#include "engine/pci_helpers.h"
#include "engine/spi_flash_state.h"
#include "engine/spi_hw_sequencing.h"
#include "engine/startup.h"
#include "framework/output.h"
#include "tests/support/emulated_platform_fixture.h"

namespace spi_test {

constexpr uint32_t kMiB = 1024 * 1024;

class SpiFlashTest : public test_support::EmulatedPlatformTest {
 protected:
  SpiFlashTest() : EmulatedPlatformTest("e4-spi") {}

  virtual std::vector<std::string> Settings() const { return {}; }

  void SetUp() override {
    EnterWorkDir();
    if (HasFatalFailure()) return;
    Rebuild(Settings());
  }

  void TearDown() override {
    Stop();
    LeaveWorkDir();
  }

  // A new platform from the reference scenario and these settings, with the
  // platform layer started.
  void Rebuild(const std::vector<std::string>& settings) {
    Stop();
    InstallPlatform("reference", settings);
    if (HasFatalFailure()) return;
    // Every engine service forgets the earlier platform (the flash state
    // and the cached chipset facts among them).
    ResetFrameworkState();
    ResetEngineState();
    ASSERT_EQ(PciUtilsInit(), 0u);
  }

  void Stop() {
    if (HasSession()) ResetEngineState();
    DropPlatform();
    ResetFrameworkState();
  }

  emu::SpiControllerModel& spi() { return *emu::SpiController(platform()); }

  // Puts the image behind the controller (the controller reloads what it
  // takes from the descriptor).
  void Install(const emu::FlashImageContents& desc) { spi().LoadFlash(emu::MakeFlashParts(desc)); }

  // The device scan as the information tool's flash start-up runs it.
  uint32_t Scan(uint32_t* boundary = nullptr, uint32_t* device0Size = nullptr) {
    uint64_t bar = 0;
    EXPECT_EQ(PlatInfo_SpiRetrieveBaseAddress(&bar), 0u);
    uint32_t b = 0xDEAD;
    uint32_t s = 0xDEAD;
    uint32_t count = SpiScanForInstalledDevices(bar, &b, &s);
    if (boundary != nullptr) *boundary = b;
    if (device0Size != nullptr) *device0Size = s;
    return count;
  }

  // Cycles run since the last call, as "kind 0xADDRESS length".
  std::vector<std::string> TakeCycles() {
    std::vector<std::string> out;
    for (size_t i = mark_; i < spi().cycles.size(); ++i) {
      const emu::SpiCycleRecord& c = spi().cycles[i];
      char text[64];
      snprintf(text, sizeof(text), "%s 0x%X %u", emu::SpiCycleKindName(c.kind), c.address,
               c.length);
      out.push_back(text);
    }
    mark_ = spi().cycles.size();
    return out;
  }
  void ForgetCycles() { mark_ = spi().cycles.size(); }

  std::string Screen() const { return platform().streams.out; }
  void ClearScreen() { platform().streams.out.clear(); }

  std::string Dir() const { return dir_; }

 private:
  size_t mark_ = 0;
};

// A fixture whose flash has been scanned (the information tool's flash
// start-up), with the cycles of the scan forgotten.
class ScannedFlashTest : public SpiFlashTest {
 protected:
  void SetUp() override {
    SpiFlashTest::SetUp();
    ASSERT_EQ(PlatInfo_SpiInitializeFlashUsage(), 0u);
    ForgetCycles();
    ClearScreen();
  }
};

}  // namespace spi_test
