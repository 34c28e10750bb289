// Module 5's failure paths: for each row a controller (or its preset), the
// fault the emulated device shows, the call and the status it must report.
// Every row is a step that can fail and once told its caller it worked.

#include <gtest/gtest.h>

#include <errno.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/core/platform.h"
#include "emulator/core/scenarios.h"
#include "emulator/nic/os_driver/os_net_driver.h"
#include "emulator/nic/quarn/quarn_hw_layer.h"
#include "emulator/nic/quarn/quarn_model.h"
#include "emulator/platform/helper_driver_model.h"
#include "tests/vek/emulated_layer.h"
#include "vek/adapters/module5/module5.h"
#include "vek/adapters/module5/shared/quarn_hw.h"

namespace vektest {
namespace {

constexpr uint8_t kBus = 0x3B;
constexpr uint32_t kNvmFlash = VEK_ADAPTER_INIT_NVM | VEK_ADAPTER_INIT_FLASH;
constexpr uint32_t kAll = VEK_ADAPTER_INIT_TX_RX | kNvmFlash | VEK_ADAPTER_INIT_STOP_OS_DRIVER;
// What a row's call reports when the operation answers 0 (not done) rather
// than a status.
constexpr VekStatus kAnsweredNotDone = 0xDEAD0000u;

class QuarnFailurePaths : public ::testing::Test {
 public:
  void TearDown() override { Close(); }

  // The controller on the reference platform, with the helper driver (or,
  // driverless, the OS network driver bound to it), and the adapter opened.
  VekStatus Open(emu::QuarnControllerConfig config, uint32_t flags, bool driverless) {
    Close();
    platform_ = std::make_unique<emu::EmulatedPlatform>();
    std::vector<std::string> settings;
    if (!driverless) settings = {"helper.installed=1", "helper.loaded=1"};
    std::string error;
    EXPECT_TRUE(emu::BuildScenario(*platform_, "reference", settings, &error)) << error;
    config.address = Address(kBus, 0, 0);
    quarn = emu::AddQuarnAdapter(*platform_, config);
    layer = emu::QuarnHwLayer::Install(*quarn);
    if (driverless) {
      emu::NetInterface netif;
      netif.name = "eth5";
      netif.function = config.address;
      netif.driver = "qdrv";
      Driver().AddInterface(netif);
    }
    session_ = std::make_unique<emu::EmulatorSession>(*platform_);
    EXPECT_EQ(VekInitializeOsEx(driverless ? 0x101 : 0), VEK_SUCCESS);
    VekStatus status = VekInitializeAdapter(Location(kBus, 0, 0), nullptr, &handle, flags);
    if (status != VEK_SUCCESS) handle = nullptr;
    return status;
  }

  void Close() {
    if (!session_) return;
    if (handle != nullptr) VekReleaseAdapter(handle);
    handle = nullptr;
    VekExitOs();
    session_.reset();
    layer.reset();
    quarn.reset();
    platform_.reset();
  }

  emu::OsNetDriver& Driver() { return *emu::OsNetDriver::Of(*platform_); }
  emu::HelperDriverModel& Helper() { return *emu::HelperDriverModel::Of(*platform_); }
  QuarnHw* Hw() const { return QuarnHwOf(handle); }
  // The firmware answers every command of the opcode with a return value.
  void Refuse(uint16_t opcode, int count = -1, uint16_t retval = 1) {
    emu::QuarnCommandFault fault;
    fault.opcode = opcode;
    fault.retval = retval;
    fault.count = count;
    quarn->faults.push_back(fault);
  }
  // A register that reads as a device gone from the bus does.
  void AllOnes(uint32_t offset) {
    quarn->OnRead(offset, [](uint32_t) { return 0xFFFFFFFFu; });
  }

  VekAdapterHandle handle = nullptr;
  std::shared_ptr<emu::QuarnController> quarn;
  std::shared_ptr<emu::QuarnHwLayer> layer;

 private:
  std::unique_ptr<emu::EmulatedPlatform> platform_;
  std::unique_ptr<emu::EmulatorSession> session_;
};

emu::QuarnControllerConfig Device(uint16_t id,
                                  void (*adjust)(emu::QuarnControllerConfig&) = nullptr) {
  emu::QuarnControllerConfig config;
  config.deviceId = id;
  if (adjust != nullptr) adjust(config);
  return config;
}

void Blank(emu::QuarnControllerConfig& c) { c.blankNvm = true; }
// A blank-mode flash that holds an adaptive image (immediate fields).
void BlankAdaptive(emu::QuarnControllerConfig& c) {
  c.blankNvm = true;
  emu::QuarnImageConfig image;
  image.size = c.flashSize;
  image.anvm = true;
  image.deviceId = c.deviceId;
  c.image = emu::BuildQuarnImage(image);
}

struct Row {
  const char* name;
  emu::QuarnControllerConfig config;
  uint32_t flags;
  bool driverless;
  std::function<void(QuarnFailurePaths&)> fault;
  std::function<VekStatus(QuarnFailurePaths&)> call;
  VekStatus expected;
};

TEST_F(QuarnFailurePaths, EveryFailureReachesTheCaller) {
  const std::vector<Row> rows = {
      {"a transmit queue that does not come up fails the start", Device(QUARN_DEV_QA01_1572), kAll,
       false, [](QuarnFailurePaths& t) { t.quarn->config.queueNeverStarts = true; },
       [](QuarnFailurePaths& t) { return VekStartAdapter(t.handle); }, VEK_QUEUE_ENABLE_FAILED},
      {"an enable register of all ones is no running queue", Device(QUARN_DEV_QA01_1572), kAll,
       false, [](QuarnFailurePaths& t) { t.AllOnes(0x100000 + 4 * 5); },
       [](QuarnFailurePaths& t) { return _VekQuarnEnableQueue(t.handle, 5, 1); },
       VEK_QUEUE_ENABLE_FAILED},
      {"a VSI mapping the firmware refuses fails RSS", Device(QUARN_DEV_QA01_1572), kAll, false,
       [](QuarnFailurePaths& t) { t.Refuse(0x0211); },
       [](QuarnFailurePaths& t) { return _VekQuarnSetupRss(t.handle, 1); }, VEK_AQ_COMMAND_FAILED},
      {"wake-up filters stop at a register that cannot be read", Device(QUARN_DEV_QA01_1572), kAll,
       false, [](QuarnFailurePaths& t) { t.Refuse(0xFF03); },
       [](QuarnFailurePaths& t) { return _VekQuarnSetWakeUpFilters(t.handle, 2); },
       VEK_AQ_COMMAND_FAILED},
      {"MAC loopback registers that cannot be read", Device(QUARN_DEV_QA01_1572), kAll, false,
       [](QuarnFailurePaths& t) { t.Refuse(0xFF03); },
       [](QuarnFailurePaths& t) {
         return _VekQuarnSetLoopbackModeMac(t.handle, 1) == 1 ? VEK_SUCCESS : kAnsweredNotDone;
       },
       kAnsweredNotDone},
      {"flow control that cannot be set fails the link reset", Device(QUARN_DEV_QA01_1572), kAll,
       false, [](QuarnFailurePaths& t) { t.Refuse(0xFF03); },
       [](QuarnFailurePaths& t) {
         LinkSettings settings = {};
         settings.Size = VEK_LINK_SETTINGS_SIZE;
         VekGetLinkSettings(t.handle, &settings);
         settings.AutoNegAdvertisedFlowControl = 3;
         return VekResetLink(t.handle, &settings, nullptr);
       },
       VEK_ADAPTER_RESET_FAILED},
      {"a link refresh that fails fails the loopback query", Device(QUARN_DEV_QA01_1572), kAll,
       false, [](QuarnFailurePaths& t) { t.Refuse(0x0607); },
       [](QuarnFailurePaths& t) {
         uint32_t mode = 0xAB;
         VekStatus status = _VekQuarnGetLoopbackMode(t.handle, &mode);
         EXPECT_EQ(mode, 0xABu) << "no mode from an old link record";
         return status;
       },
       VEK_AQ_COMMAND_FAILED},
      {"the link state reports the loopback it could not read", Device(QUARN_DEV_QA01_1572), kAll,
       false, [](QuarnFailurePaths& t) { t.Refuse(0x0607); },
       [](QuarnFailurePaths& t) {
         LinkState state = {};
         return VekGetLinkState(t.handle, &state);
       },
       VEK_AQ_COMMAND_FAILED},
      {"pointer words the device cannot give stop the image write", Device(QUARN_DEV_QA04_37D0),
       kAll, false, [](QuarnFailurePaths& t) { t.Refuse(0x0701, 1); },
       [](QuarnFailurePaths& t) {
         std::vector<uint16_t> image(0x100, 0);
         const size_t updates = t.quarn->CommandsOf(0x0703);
         VekStatus status = VekWriteSharedEepromImage(t.handle, image.data(), 0x100, 1, 0, nullptr);
         EXPECT_EQ(t.quarn->CommandsOf(0x0703), updates) << "nothing written";
         return status;
       },
       VEK_AQ_COMMAND_FAILED},
      {"a word the OS driver then reports failed is not written", Device(QUARN_DEV_QA01_1572),
       kNvmFlash, true, [](QuarnFailurePaths& t) { t.Driver().Find("eth5")->commandState = 5; },
       [](QuarnFailurePaths& t) { return VekWriteEeprom16(t.handle, 0x11, 0xA55A); },
       VEK_FLASH_IMAGE_AUTH_FAILED},
      {"an unreadable bank control word is not taken for the other bank",
       Device(QUARN_DEV_QA01_1572), kNvmFlash, true,
       [](QuarnFailurePaths& t) {
         emu::NetInterface* netif = t.Driver().Find("eth5");
         netif->moduleSize = 0x20000;
         std::vector<uint8_t>& nvm = netif->Module(0);
         nvm.resize(0x20000, 0xFF);
         nvm[0x10000] = 0x40;  // the second bank looks valid
         nvm[0x10001] = 0x00;
         t.Driver().FailCommand(emu::kEthtoolGetEeprom, EIO, 1);
       },
       [](QuarnFailurePaths& t) {
         uint8_t bytes[16] = {};
         return VekReadFlashModule(t.handle, 0, 0, bytes, sizeof(bytes));
       },
       VEK_IO_DRIVER_CALL_FAILED},
      {"an EMP byte write that ends in error", Device(QUARN_DEV_QA01_1572, Blank), kNvmFlash, false,
       [](QuarnFailurePaths& t) { t.quarn->nvm.empErrorWrites = 1; },
       [](QuarnFailurePaths& t) { return _VekQuarnEmpWriteFlash8(t.handle, 0x100, 0x5A); },
       VEK_FLASH_WRITE_FAILED},
      {"a flash whose protection cannot be cleared takes no word",
       Device(QUARN_DEV_QA01_1572, Blank), kNvmFlash, false,
       [](QuarnFailurePaths& t) { t.quarn->nvm.serialAccessRefused = true; },
       [](QuarnFailurePaths& t) { return VekWriteFlash16(t.handle, 0x100, 0x1234); },
       VEK_RESOURCE_UNAVAILABLE},
      {"a flash that cannot be read is not taken for an erased one",
       Device(QUARN_DEV_QA01_1572, Blank), kNvmFlash, false,
       [](QuarnFailurePaths& t) {
         // The flash access register shows the flash busy: reads fail.
         t.quarn->OnRead(0xB6108, [](uint32_t held) { return held | 0x40000030u; });
       },
       [](QuarnFailurePaths& t) {
         std::vector<uint8_t> image(4096, 0x5A);
         return VekWriteFlashImageEx(t.handle, image.data(), 4096, 0x3, nullptr);
       },
       VEK_FLASH_READ_FAILED},
      {"a blank flash's immediate field that fails is the result",
       Device(QUARN_DEV_QA04_37D0, BlankAdaptive), kNvmFlash, false,
       [](QuarnFailurePaths& t) {
         // The flash is busy past the first wait (the immediate field's
         // first read gives up), then free for the address words.
         auto busyReads = std::make_shared<int>(60);
         t.quarn->OnRead(0xB7020, [busyReads](uint32_t held) {
           if (*busyReads <= 0) return held & ~0x80000000u;
           --*busyReads;
           return held | 0x80000000u;
         });
       },
       [](QuarnFailurePaths& t) {
         uint8_t address[6] = {0x00, 0xA0, 0x7A, 0x55, 0x66, 0x77};
         return VekWriteMacAddressToEepromByIndex(t.handle, 5, address, 0);
       },
       VEK_FLASH_READ_FAILED},
      {"an all-ones shadow-RAM control register reads no word", Device(QUARN_DEV_QA01_1572), kAll,
       false, [](QuarnFailurePaths& t) { t.AllOnes(0xB6110); },
       [](QuarnFailurePaths& t) {
         uint16_t word = 0;
         return VekReadEeprom16(t.handle, 0x10, &word);
       },
       VEK_AQ_COMMAND_FAILED},
      {"an all-ones NVM load status is no ready firmware", Device(QUARN_DEV_QA01_1572), 0, false,
       [](QuarnFailurePaths& t) {
         t.quarn->OnRead(0xB8188, [](uint32_t) { return 0u; });
         t.AllOnes(0xB6008);
       },
       [](QuarnFailurePaths& t) { return _VekQuarnWaitForResetCompletion(t.handle); },
       VEK_TIMEOUT_ERROR},
      {"an event-queue head beyond the ring is no event", Device(QUARN_DEV_QA01_1572), kAll, false,
       [](QuarnFailurePaths& t) { t.AllOnes(0x80380); },
       [](QuarnFailurePaths& t) {
         AdminQDescriptor desc = {};
         return VekReceiveAdminQCmd(t.handle, &desc, sizeof(desc), nullptr, 0, nullptr);
       },
       VEK_AQ_COMMAND_FAILED},
      {"a qa09 command still running", Device(QUARN_DEV_QA01_158A), kAll, false,
       [](QuarnFailurePaths& t) { t.layer->qa08->ramBusyForever = true; },
       [](QuarnFailurePaths& t) { return _VekQuarnQa08ExecuteQa09Command(t.handle, 2); },
       VEK_TIMEOUT_ERROR},
      {"KR training values the SerDes does not answer", Device(QUARN_DEV_QA01_158A), kAll, false,
       [](QuarnFailurePaths& t) { t.layer->qa08->interruptBusyForever = true; },
       [](QuarnFailurePaths& t) {
         uint16_t logs[39] = {};
         return _VekQuarnQa08GetKrTrainingLogs(t.handle, 0, logs);
       },
       VEK_TIMEOUT_ERROR},
      {"a qa08 version that cannot be read leaves no text", Device(QUARN_DEV_QA01_158A), kAll,
       false, [](QuarnFailurePaths&) {},
       [](QuarnFailurePaths& t) {
         char text[32] = "untouched";
         VekStatus status = _VekQuarnQa08GetFirmwareVersionExString(t.handle, 4, text, 32);
         EXPECT_STREQ(text, "untouched");
         return status;
       },
       VEK_INVALID_PARAMETER},
      {"a qa07 version that cannot be read leaves no text", Device(QUARN_DEV_QA01_1589), kAll,
       false, [](QuarnFailurePaths&) {},
       [](QuarnFailurePaths& t) {
         char text[32] = "untouched";
         VekStatus status = _VekQuarnQa07GetPhyFirmwareVersionExString(t.handle, 1, text, 32);
         EXPECT_STREQ(text, "untouched");
         return status;
       },
       VEK_INVALID_PARAMETER},
      {"the MAC side of a forced PHY link", Device(QUARN_DEV_QA01_158A), kAll, false,
       [](QuarnFailurePaths& t) { t.Refuse(0xFF03); },
       [](QuarnFailurePaths& t) { return _VekQuarnQa08ForceLinkOnPhy(t.handle); },
       VEK_AQ_COMMAND_FAILED},
      {"a lane counter that cannot be cleared", Device(QUARN_DEV_QA01_158A), kAll, false,
       [](QuarnFailurePaths& t) {
         t.layer->qa08->failingReads.insert(emu::Qa08Phy::Key(3, 0xA010));
       },
       [](QuarnFailurePaths& t) { return _VekQuarnQa08ClearStatiscs(t.handle); },
       VEK_INVALID_PHY_REGISTER},
      {"a VF whose admin queue could not be set up", Device(QUARN_DEV_QA01_1572), kAll, false,
       [](QuarnFailurePaths& t) { t.Helper().dmaFailAt = t.Helper().dmaAllocations + 1; },
       [](QuarnFailurePaths& t) {
         VfContext* vf = nullptr;
         VekStatus status = _VekQuarnVfInitializeAdapter(t.handle, 0, &vf, 1);
         if (vf != nullptr) _VekQuarnVfReleaseAdapter(vf);
         return status;
       },
       VEK_INITIALIZATION_FAILED},
      // The release-resource command answered with return value 5: the
      // firmware keeps the NVM, and the ownership stays marked as held.
      {"a release of the NVM the firmware refuses", Device(QUARN_DEV_QA01_1572), kAll, false,
       [](QuarnFailurePaths& t) {
         ASSERT_EQ(VekAcquireFlashOwnership(t.handle, 0), VEK_SUCCESS);
         t.Refuse(0x0009, -1, 5);
       },
       [](QuarnFailurePaths& t) {
         VekStatus status = VekReleaseFlashOwnership(t.handle);
         EXPECT_TRUE(t.quarn->nvm.owned) << "the firmware still holds the NVM";
         EXPECT_EQ(t.handle->Flash.ReadOwnershipHeld, 1) << "and the library says so";
         return status;
       },
       VEK_AQ_COMMAND_FAILED},
      {"a release refused on the tools queue", Device(QUARN_DEV_QA01_1572), kNvmFlash, false,
       [](QuarnFailurePaths& t) {
         ASSERT_EQ(VekAcquireFlashOwnership(t.handle, 0), VEK_SUCCESS);
         t.Refuse(0x0009, -1, 5);
       },
       [](QuarnFailurePaths& t) { return VekReleaseFlashOwnership(t.handle); },
       VEK_AQ_COMMAND_FAILED},
      // The other kind is taken only once the kind held is given back.
      {"write ownership over a read ownership the firmware keeps", Device(QUARN_DEV_QA01_1572),
       kAll, false,
       [](QuarnFailurePaths& t) {
         ASSERT_EQ(VekAcquireFlashOwnership(t.handle, 0), VEK_SUCCESS);
         t.Refuse(0x0009, -1, 5);
       },
       [](QuarnFailurePaths& t) {
         VekStatus status = VekAcquireFlashOwnership(t.handle, 1);
         EXPECT_EQ(t.handle->Flash.WriteOwnershipHeld, 0);
         return status;
       },
       VEK_AQ_COMMAND_FAILED},
      {"a VF message to the PF that is never sent", Device(QUARN_DEV_QA01_1572), kAll, false,
       [](QuarnFailurePaths&) {},
       [](QuarnFailurePaths&) {
         uint8_t message[4] = {1, 2, 3, 4};
         return _VekQuarnVfSendMessageToPf(nullptr, message, sizeof(message));
       },
       VEK_NOT_IMPLEMENTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(Open(row.config, row.flags, row.driverless), VEK_SUCCESS);
    row.fault(*this);
    EXPECT_EQ(row.call(*this), row.expected) << std::hex << "0x" << row.expected;
    Close();
  }
}

// A release the firmware refused once is tried again: the NVM and the tools
// queue it goes through stayed with the owner, and both are given back then.
TEST_F(QuarnFailurePaths, ARefusedReleaseCanBeTriedAgain) {
  ASSERT_EQ(Open(Device(QUARN_DEV_QA01_1572), kNvmFlash, false), VEK_SUCCESS);
  ASSERT_TRUE(Hw()->use_tools_aq);
  const uint32_t uses = QuarnInterfaceOf(handle)->ToolsAqUseCount;
  ASSERT_EQ(VekAcquireFlashOwnership(handle, 1), VEK_SUCCESS);
  Refuse(0x0009, 1, 5);
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_AQ_COMMAND_FAILED);
  EXPECT_TRUE(quarn->nvm.owned);
  EXPECT_EQ(handle->Flash.WriteOwnershipHeld, 1);
  EXPECT_EQ(QuarnInterfaceOf(handle)->ToolsAqUseCount, uses + 1) << "the queue stays taken";
  EXPECT_EQ(VekReleaseFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_FALSE(quarn->nvm.owned);
  EXPECT_EQ(handle->Flash.WriteOwnershipHeld, 0);
  EXPECT_EQ(QuarnInterfaceOf(handle)->ToolsAqUseCount, uses);
}

// A read of several words takes the NVM once and gives it back once: the
// word reads inside it hold it no further (one request, one release).
TEST_F(QuarnFailurePaths, AMultiWordReadHoldsTheNvmOnce) {
  ASSERT_EQ(Open(Device(QUARN_DEV_QA01_1572), kAll, false), VEK_SUCCESS);
  struct Read {
    const char* name;
    std::function<VekStatus(VekAdapterHandle)> call;
  };
  const Read reads[] = {
      {"the MAC address",
       [](VekAdapterHandle h) {
         uint8_t mac[6] = {};
         return VekReadMacAddressFromEeprom(h, 0, mac);
       }},
      {"the port MAC address",
       [](VekAdapterHandle h) {
         uint8_t mac[6] = {};
         return VekReadMacAddressFromEepromByIndex(h, 3, mac, 0);
       }},
      {"a buffer of words",
       [](VekAdapterHandle h) {
         uint16_t words[40] = {};
         return VekReadEepromBuffer16(h, 0, 40, words);
       }},
  };
  for (const Read& read : reads) {
    SCOPED_TRACE(read.name);
    const size_t requests = quarn->CommandsOf(0x0008);
    const size_t releases = quarn->CommandsOf(0x0009);
    EXPECT_EQ(read.call(handle), VEK_SUCCESS);
    EXPECT_EQ(quarn->CommandsOf(0x0008) - requests, 1u);
    EXPECT_EQ(quarn->CommandsOf(0x0009) - releases, 1u);
    EXPECT_FALSE(quarn->nvm.owned) << "given back at the end";
    EXPECT_EQ(handle->Flash.ReadOwnershipHeld, 0);
  }
}

// The one release of a multi-word read that the firmware refuses fails the
// read, and the NVM stays held as the release left it; a refused request
// fails it before any word is read.
TEST_F(QuarnFailurePaths, AMultiWordReadReportsItsRefusedHold) {
  ASSERT_EQ(Open(Device(QUARN_DEV_QA01_1572), kAll, false), VEK_SUCCESS);
  uint8_t mac[6] = {};
  Refuse(0x0009, -1, 5);
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 0, mac), VEK_AQ_COMMAND_FAILED);
  EXPECT_TRUE(quarn->nvm.owned);
  EXPECT_EQ(handle->Flash.ReadOwnershipHeld, 1);
  quarn->faults.clear();
  ASSERT_EQ(VekReleaseFlashOwnership(handle), VEK_SUCCESS);
  quarn->nvm.refuseOwnership = true;
  const size_t releases = quarn->CommandsOf(0x0009);
  EXPECT_EQ(VekReadMacAddressFromEeprom(handle, 0, mac), VEK_AQ_COMMAND_FAILED);
  EXPECT_EQ(quarn->CommandsOf(0x0009), releases) << "nothing to give back";
  EXPECT_EQ(handle->Flash.ReadOwnershipHeld, 0);
}

// A controller that has left the bus has no link state to report, on
// either road of the query (the firmware's link answer with bit 28, the
// link status register without it).
TEST_F(QuarnFailurePaths, ALinkQueryOnAControllerGoneFails) {
  for (uint32_t flags : {kAll, kAll & ~VEK_ADAPTER_INIT_STOP_OS_DRIVER, kNvmFlash}) {
    SCOPED_TRACE(flags);
    ASSERT_EQ(Open(Device(QUARN_DEV_QA01_1572), flags, false), VEK_SUCCESS);
    quarn->function->FallOffBus();
    LinkState state = {};
    EXPECT_NE(VekGetLinkState(handle, &state), VEK_SUCCESS);
    Close();
  }
}

// The firmware's register access on the tools queue: the queue is taken
// around the command (it answers nothing while it rests) and given back.
TEST_F(QuarnFailurePaths, RegistersThroughTheFirmwareTakeTheToolsQueue) {
  ASSERT_EQ(Open(Device(QUARN_DEV_QA01_1572), kNvmFlash, false), VEK_SUCCESS);
  ASSERT_TRUE(Hw()->use_tools_aq);
  const uint32_t uses = QuarnInterfaceOf(handle)->ToolsAqUseCount;
  uint32_t value = 0;
  EXPECT_EQ(_VekQuarnReadMacRegister32Aq(handle, 0x1C0480, &value), VEK_SUCCESS);
  EXPECT_EQ(_VekQuarnWriteMacRegister32Aq(handle, 0x6B400, 2), VEK_SUCCESS);
  EXPECT_EQ(_VekQuarnSetWakeUpFilters(handle, 2), VEK_SUCCESS);
  EXPECT_EQ(QuarnInterfaceOf(handle)->ToolsAqUseCount, uses);
}

}  // namespace
}  // namespace vektest
