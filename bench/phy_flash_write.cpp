// Writing an image to the flash of an external PHY through its NVR
// interface, on the emulated PHY behind the test adapter's management bus:
// the library's image writer (erase, then page by page) with the stand-in
// module's PHY operations. Each size reports the page-program commands per
// 256-byte page (goal: 64, one per four bytes) and the time per MiB, which
// should not grow with the size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/common/nvr_phy.h"
#include "emulator/nic/test_adapter/test_adapter.h"
#include "emulator/nic/test_adapter/test_adapter_phy_nvm.h"
#include "tests/support/stand_in_module.h"
#include "tests/support/stand_in_nvm_profile.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr uint32_t kPageBytes = 256;

// The reference platform with the test adapter, the stand-in module's
// adapter open on it and the PHY with a 2 MiB flash at PHY address 1.
class PhyFlashPlatform {
 public:
  PhyFlashPlatform() {
    std::string error;
    if (!emu::BuildScenario(platform_, "reference", {}, &error)) return;
    session_ = std::make_unique<emu::EmulatorSession>(platform_);
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) return;
    std::shared_ptr<emu::TestAdapter> adapter = emu::AddTestAdapter(platform_);
    // The register file's own log would measure the emulator's bookkeeping.
    adapter->registers().logging = false;
    block_ = emu::AddTestAdapterPhyNvm(*adapter);
    test_support::StandInConfig config;
    config.deviceIds = {test_support::kStandInDeviceA};
    config.profile = test_support::StandInProfile::kDevice;
    standIn_ = std::make_unique<test_support::StandInModule>(config);
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(3, 0);
    if (VekInitializeAdapter(location, nullptr, &handle_, 0) != VEK_SUCCESS) return;
    phy_ = std::make_shared<emu::NvrPhy>(adapter->registers().clock(), emu::SpiNorPreset("ef4015"));
    phy_->resetNs = 50000000;
    block_->mdio.Attach(1, phy_);
    profile_ = std::make_unique<test_support::PhyProfile>(handle_, block_,
                                                          test_support::PhyKind::kNvrFlash, 1);
    ok_ = true;
  }
  ~PhyFlashPlatform() {
    profile_.reset();
    if (handle_ != nullptr) VekReleaseAdapter(handle_);
    standIn_.reset();
    if (session_) VekExitOs();
    session_.reset();
  }
  bool ok() const { return ok_; }
  VekAdapterHandle handle() const { return handle_; }
  emu::NvrPhy& phy() { return *phy_; }
  // The bookkeeping of the buses, which grows with every access.
  void ClearLogs() {
    phy_->log.clear();
    phy_->flash.log.clear();
    block_->mdioEngine.log.clear();
  }

 private:
  emu::EmulatedPlatform platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
  std::shared_ptr<emu::TestAdapterPhyNvm> block_;
  std::unique_ptr<test_support::StandInModule> standIn_;
  std::shared_ptr<emu::NvrPhy> phy_;
  std::unique_ptr<test_support::PhyProfile> profile_;
  VekAdapterHandle handle_ = nullptr;
  bool ok_ = false;
};

void BM_PhyFlashImageWrite(benchmark::State& state) {
  PhyFlashPlatform platform;
  if (!platform.ok()) {
    state.SkipWithError("the emulated PHY could not be set up");
    return;
  }
  uint32_t size = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> image(size);
  for (uint32_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 13 + 1);
  uint64_t steps = 0;
  for (auto _ : state) {
    platform.ClearLogs();
    if (VekWritePhyFlashImage(platform.handle(), image.data(), size, 1, nullptr) != VEK_SUCCESS) {
      state.SkipWithError("the image write failed");
      return;
    }
    steps = platform.phy().Count(0xC002);
  }
  if (!std::equal(image.begin(), image.end(), platform.phy().flash.array.bytes.begin())) {
    state.SkipWithError("the flash does not hold the image");
  }
  double pages = static_cast<double>(size / kPageBytes);
  double mib = size / kMiB;
  state.SetComplexityN(size);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  state.counters["pages"] = pages;
  state.counters["commands_per_page"] = static_cast<double>(steps) / pages;
  state.counters["s_per_MiB"] =
      benchmark::Counter(mib * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PhyFlashImageWrite)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
