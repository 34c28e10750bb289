// NVM access through the OS network driver: the access word's code chosen by
// the transaction state, and the EEPROM requests as they reach the driver.

#include <gtest/gtest.h>
#include <string.h>

#include "tests/vek/adapter_record_fixture.h"
#include "vek/src/linux/library/net_driver.h"

namespace {

TEST(NvmAccessCodes, EachTypeInEachState) {
  const uint32_t kRefused = VEK_NVM_ACCESS_REFUSED;
  struct Case {
    uint32_t type;
    uint8_t state;
    uint32_t code;
    uint8_t after;
  };
  const Case cases[] = {
      {0, 0, 0x100, 1},    {0, 1, 0x000, 1},    {1, 0, 0x100, 1},
      {1, 1, 0x000, 1},    {2, 0, 0x300, 0},    {2, 1, 0x200, 0},
      {3, 0, 0x300, 0},    {3, 1, kRefused, 1}, {4, 0, 0xA00, 0},
      {4, 1, 0xA00, 0},    {5, 0, 0x400, 0},    {5, 1, kRefused, 1},
      {6, 0, 0xF00, 0},    {6, 1, 0xF00, 1},    {7, 0, kRefused, 0},
      {7, 1, kRefused, 1}, {8, 0, kRefused, 0}, {0xFFFFFFFF, 1, kRefused, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " state " << int(c.state));
    uint8_t state = c.state;
    EXPECT_EQ(_VekOsIoctlAccessTypeTranslation(c.type, &state), c.code);
    EXPECT_EQ(state, c.after);
  }
  EXPECT_EQ(_VekOsIoctlAccessTypeTranslation(3, nullptr), kRefused);
}

TEST(NvmAccessCodes, AWriteTransactionAsASequence) {
  uint8_t state = 0;
  const uint32_t expected[][2] = {{0, 0x100}, {1, 0x000}, {1, 0x000}, {5, VEK_NVM_ACCESS_REFUSED},
                                  {2, 0x200}, {2, 0x300}, {5, 0x400}, {1, 0x100},
                                  {4, 0xA00}, {3, 0x300}};
  for (const auto& step : expected) {
    SCOPED_TRACE(step[0]);
    EXPECT_EQ(_VekOsIoctlAccessTypeTranslation(step[0], &state), step[1]);
  }
  EXPECT_EQ(state, 0);
}

}  // namespace

namespace vektest {
namespace {

class BaseDriverNvm : public AdapterRecords {
 protected:
  // Port 0 attached in driverless mode with the OS network driver's socket.
  AdapterStructure* Attached(const std::vector<std::string>& settings = {}) {
    Start(settings);
    location_ = Port(0);
    device_ = Device(location_);
    AdapterStructure* record = NewRecord(location_);
    EXPECT_EQ(_VekInitializeAdapterOs(&location_, &device_, record, 0), VEK_SUCCESS);
    EXPECT_EQ(record->AttachMode, VEK_ATTACH_DRIVERLESS_WITH_OS_DRIVER);
    Global_NvmWriteState = 0;
    Global_NvmReadState = 0;
    return record;
  }
  void TearDown() override {
    for (AdapterStructure* record : attached_) _VekReleaseAdapterOs(record);
    AdapterRecords::TearDown();
  }
  const emu::EthtoolRequest& Last() {
    EXPECT_FALSE(NetDriver().requests.empty());
    return NetDriver().requests.back();
  }
  size_t Sent() { return NetDriver().requests.size(); }

  DeviceLocation location_;
  VEK_DEVICE device_;
  std::vector<AdapterStructure*> attached_;
};

TEST_F(BaseDriverNvm, RequestsCarryTheAccessWordAndTheirBytes) {
  AdapterStructure* adapter = Attached();
  attached_.push_back(adapter);
  uint8_t data[3] = {0xA1, 0xB2, 0xC3};
  EXPECT_EQ(_VekBaseDriverWriteFlash(adapter, 3, 2, 0x10, data, 3), VEK_SUCCESS);
  EXPECT_EQ(Last().interface, "eth0");
  EXPECT_EQ(Last().command, 0xCu);
  EXPECT_EQ(Last().magic, 0x1F400302u);
  EXPECT_EQ(Last().offset, 0x10u);
  EXPECT_EQ(Last().data, (std::vector<uint8_t>{0xA1, 0xB2, 0xC3}));
  uint8_t back[3] = {};
  EXPECT_EQ(_VekBaseDriverReadFlash(adapter, 2, 0x10, back, 3), VEK_SUCCESS);
  EXPECT_EQ(Last().command, 0xBu);
  EXPECT_EQ(Last().magic, 0x1F400302u);
  EXPECT_EQ(memcmp(back, data, 3), 0);

  // Words of module 0 at twice their offset, low byte first.
  uint16_t word = 0xBEEF;
  EXPECT_EQ(_VekBaseDriverWriteEeprom16(adapter, 3, 8, &word), VEK_SUCCESS);
  EXPECT_EQ(Last().offset, 16u);
  EXPECT_EQ(Last().data, (std::vector<uint8_t>{0xEF, 0xBE}));
  uint16_t read = 0;
  EXPECT_EQ(_VekBaseDriverReadEeprom16(adapter, 8, &read), VEK_SUCCESS);
  EXPECT_EQ(read, 0xBEEF);
  EXPECT_EQ(_VekBaseDriverWriteEeprom16(adapter, 3, 9, nullptr), VEK_SUCCESS);
  EXPECT_EQ(Last().length, 1u);
  EXPECT_EQ(Last().data, (std::vector<uint8_t>{0x00}));

  // An erase carries its length and no data.
  EXPECT_EQ(_VekBaseDriverEraseFlashModule(adapter, 2, 16), VEK_SUCCESS);
  EXPECT_EQ(Last().magic, 0x1F400402u);
  EXPECT_EQ(Last().offset, 0u);
  EXPECT_EQ(Last().length, 16u);
  EXPECT_TRUE(Last().data.empty());

  // A command and its write-back, module 0 at offset 0.
  uint8_t command[32] = {0x01, 0x07};
  EXPECT_EQ(_VekBaseDriverSendCommand(adapter, command, sizeof(command)), VEK_SUCCESS);
  EXPECT_EQ(Last().magic, 0x1F400F00u);
  uint8_t writeback[32] = {};
  EXPECT_EQ(_VekBaseDriverReceiveWriteback(adapter, writeback, sizeof(writeback)), VEK_SUCCESS);
  EXPECT_EQ(Last().magic, 0x1F400F00u);
  EXPECT_EQ(memcmp(writeback, command, sizeof(command)), 0);

  // Only the module's byte reaches the word: a wider value would change the
  // access code and the device id.
  EXPECT_EQ(_VekBaseDriverWriteFlash(adapter, 3, 0x1234, 0, data, 1), VEK_SUCCESS);
  EXPECT_EQ(Last().magic, 0x1F400334u);
}

TEST_F(BaseDriverNvm, TransactionsAsSequences) {
  AdapterStructure* adapter = Attached();
  attached_.push_back(adapter);
  uint8_t byte = 0x5A;
  struct Step {
    bool write;
    uint32_t type;
    VekStatus status;
    int64_t code;  // access code sent, -1 for nothing sent
  };
  const Step steps[] = {
      {true, 2, VEK_SUCCESS, 0x300},          // an end outside a transaction
      {true, 0, VEK_SUCCESS, 0x100},          // start
      {false, 3, VEK_INVALID_PARAMETER, -1},  // a read inside it is refused
      {true, 5, VEK_INVALID_PARAMETER, -1},   // and so is an erase
      {true, 1, VEK_SUCCESS, 0x000},          // continue
      {true, 2, VEK_SUCCESS, 0x200},          // end
      {false, 3, VEK_SUCCESS, 0x300},         // a read outside it is taken
      {true, 1, VEK_SUCCESS, 0x100},          // a continue opens one
      {true, 4, VEK_SUCCESS, 0xA00},          // the checksum closes it
      {true, 7, VEK_INVALID_PARAMETER, -1},   // no such type
      {false, 6, VEK_SUCCESS, 0xF00},         // a command read in any state
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << (step.write ? "write " : "read ") << step.type);
    size_t before = Sent();
    uint8_t buffer = byte;
    VekStatus status = step.write ? _VekBaseDriverWriteFlash(adapter, step.type, 0, 0, &buffer, 1)
                                  : _VekBaseDriverReadFlashEx(adapter, step.type, 0, 0, &buffer, 1);
    EXPECT_EQ(status, step.status);
    if (step.code < 0) {
      EXPECT_EQ(Sent(), before);
    } else {
      ASSERT_EQ(Sent(), before + 1);
      EXPECT_EQ(Last().accessCode, static_cast<uint32_t>(step.code));
    }
  }

  // A start the driver refuses closes the transaction again.
  NetDriver().FailCommand(emu::kEthtoolSetEeprom, EIO, 1);
  EXPECT_EQ(_VekBaseDriverWriteFlash(adapter, 0, 0, 0, &byte, 1), VEK_IO_DRIVER_CALL_FAILED);
  EXPECT_EQ(Global_NvmWriteState, 0);
  EXPECT_EQ(_VekBaseDriverWriteFlash(adapter, 0, 0, 0, &byte, 1), VEK_SUCCESS);
  EXPECT_EQ(Last().accessCode, 0x100u);
}

TEST_F(BaseDriverNvm, DriverFailuresBecomeStatuses) {
  AdapterStructure* adapter = Attached();
  attached_.push_back(adapter);
  uint8_t byte = 0;
  struct Case {
    int error;
    VekStatus write;
    VekStatus read;
  };
  const Case cases[] = {
      {EBUSY, VEK_FLASH_BUSY, VEK_FLASH_BUSY},
      {EFAULT, VEK_FLASH_WRITE_FAILED, VEK_FLASH_READ_FAILED},
      {EOPNOTSUPP, VEK_IO_DRIVER_CALL_FAILED, VEK_IO_DRIVER_CALL_FAILED},
      {EPERM, VEK_FLASH_REGION_PROTECTED, VEK_FLASH_REGION_PROTECTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    NetDriver().FailCommand(emu::kEthtoolSetEeprom, c.error, 1);
    NetDriver().FailCommand(emu::kEthtoolGetEeprom, c.error, 1);
    EXPECT_EQ(_VekBaseDriverWriteFlash(adapter, 3, 0, 0, &byte, 1), c.write);
    EXPECT_EQ(_VekBaseDriverReadFlash(adapter, 0, 0, &byte, 1), c.read);
  }
  // Out of the module: the driver's EINVAL.
  EXPECT_EQ(_VekBaseDriverReadFlash(adapter, 0, 0x10000, &byte, 1), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekBaseDriverReadEeprom16(adapter, 0, nullptr), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekBaseDriverReadFlash(adapter, 0, 0, nullptr, 1), VEK_INVALID_PARAMETER);
  // No socket, or no record.
  EXPECT_EQ(_VekDisconnectFromBaseDriver(adapter), VEK_SUCCESS);
  size_t before = Sent();
  EXPECT_EQ(_VekBaseDriverWriteFlash(adapter, 3, 0, 0, &byte, 1), VEK_INVALID_DRIVER_HANDLE);
  EXPECT_EQ(_VekBaseDriverReadFlash(adapter, 0, 0, &byte, 1), VEK_INVALID_DRIVER_HANDLE);
  EXPECT_EQ(_VekBaseDriverReadFlash(nullptr, 0, 0, &byte, 1), VEK_INVALID_ADAPTER_HANDLE);
  EXPECT_EQ(Sent(), before);
}

}  // namespace
}  // namespace vektest
