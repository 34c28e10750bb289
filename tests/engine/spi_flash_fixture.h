// Fixture of the SPI flash tests: the reference platform (plus the test's
// settings) installed as the port in a fresh working directory, the
// platform layer started, and every piece of flash state reset around each
// test. Helpers put a flash image of the test's own behind the controller
// and read back the cycles the controller ran.
#pragma once

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "emulator/flash_image.h"
#include "emulator/pci_model.h"
#include "emulator/platform.h"
#include "emulator/scenarios.h"
#include "emulator/spi_controller.h"
#include "engine/chipset.h"
#include "engine/chipset_registers.h"
#include "engine/flash_descriptor.h"
#include "engine/flash_parts_file.h"
#include "engine/pci_helpers.h"
#include "engine/spi_flash_state.h"
#include "engine/spi_hw_sequencing.h"
#include "engine/startup.h"
#include "framework/output.h"

namespace spi_test {

constexpr uint32_t kMiB = 1024 * 1024;

class SpiFlashTest : public ::testing::Test {
 protected:
  virtual std::vector<std::string> Settings() const { return {}; }

  void SetUp() override {
    char pattern[] = "/tmp/e4-spi-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_NE(getcwd(oldCwd_, sizeof(oldCwd_)), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    Rebuild(Settings());
  }

  void TearDown() override {
    Stop();
    EXPECT_EQ(chdir(oldCwd_), 0);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // A new platform from the reference scenario and these settings, with the
  // platform layer started.
  void Rebuild(const std::vector<std::string>& settings) {
    Stop();
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::string error;
    ASSERT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    platform_->streams.input = "";
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    // Every engine service forgets the earlier platform (the flash state
    // and the cached chipset facts among them).
    ResetFrameworkState();
    ResetEngineState();
    ASSERT_EQ(PciUtilsInit(), 0u);
  }

  void Stop() {
    if (session_) ResetEngineState();
    session_.reset();
    platform_.reset();
    ResetFrameworkState();
  }

  emu::EmulatedPlatform& platform() { return *platform_; }
  emu::SpiControllerModel& spi() { return *emu::SpiController(*platform_); }

  // Puts the image behind the controller (the controller reloads what it
  // takes from the descriptor).
  void Install(const emu::FlashImageSpec& spec) { spi().LoadFlash(emu::MakeFlashParts(spec)); }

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

  std::string Screen() const { return platform_->streams.out; }
  void ClearScreen() { platform_->streams.out.clear(); }

  std::string Dir() const { return dir_; }

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  size_t mark_ = 0;
  std::string dir_;
  char oldCwd_[4096] = {};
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
