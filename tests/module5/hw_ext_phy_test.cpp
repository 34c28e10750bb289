// External PHYs and the buses that reach them: the bit-banged combined I2C
// protocol, the sideband pair, the I2C command engine with module bytes and
// the PHY-id NVM, the qa08 PHY, and the PHY identity and ownership.

#include <string.h>

#include <algorithm>

#include "tests/module5/hw_fixture.h"

namespace vektest {
namespace {

std::vector<uint8_t> g_progress;
void Progress(uint8_t percent) { g_progress.push_back(percent); }

// The bytes the master sent on a bus, in order.
std::vector<uint8_t> MasterBytes(const emu::I2cBus& bus) {
  std::vector<uint8_t> bytes;
  for (const emu::I2cEvent& e : bus.log) {
    if (e.kind == emu::I2cEvent::kByte && e.fromMaster) bytes.push_back(e.byte);
  }
  return bytes;
}
size_t Starts(const emu::I2cBus& bus) {
  return std::count_if(bus.log.begin(), bus.log.end(),
                       [](const emu::I2cEvent& e) { return e.kind == emu::I2cEvent::kStart; });
}

/* ------------------------------------------------------------------------ */
/* Bit-banged I2C                                                           */
/* ------------------------------------------------------------------------ */

class I2cTest : public QuarnHwTest {
 protected:
  void SetUp() override {
    Open(QuarnDevice(QUARN_DEV_QA04_37D3));
    BringUp();
    bus = layer->buses[0].get();
    bus->log.clear();
  }
  emu::I2cBus* bus = nullptr;
};

TEST_F(I2cTest, ChecksumAddsTheCarryBack) {
  EXPECT_EQ(_VekQuarnI2cCsumAdd(0xFF, 0x01), 0x01);
  EXPECT_EQ(_VekQuarnI2cCsumAdd(0x10, 0x12), 0x22);
  EXPECT_EQ(_VekQuarnI2cCsumAdd(0x80, 0x80), 0x01);
}

TEST_F(I2cTest, WriteFrameAndReadFrameOnTheWire) {
  ASSERT_EQ(_VekQuarnWriteI2CCombined(handle, 0x0010, 0x1234, 0xBE), VEK_SUCCESS);
  EXPECT_EQ(layer->i2cPhy->regs[0x0010], 0x1234);
  std::vector<uint8_t> sent = MasterBytes(*bus);
  ASSERT_GE(sent.size(), 7u);
  EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 7),
            (std::vector<uint8_t>{0xBE, 0x00, 0x10, 0x12, 0x34, 0xA9, 0xBF}));

  bus->log.clear();
  uint16_t value = 0;
  ASSERT_EQ(_VekQuarnReadI2CCombined(handle, 0x8123, &value, 0xBE), VEK_SUCCESS);
  sent = MasterBytes(*bus);
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent[1], 0x03);  // register bits 14-8, read; bit 15 not sent
  EXPECT_EQ(sent[2], 0x23);
  bus->log.clear();
  ASSERT_EQ(_VekQuarnWriteI2CCombined(handle, 0x8123, 7, 0xBE), VEK_SUCCESS);
  sent = MasterBytes(*bus);
  EXPECT_EQ(sent[1], 0x02);
  EXPECT_EQ(layer->i2cPhy->regs[0x0123], 7);
}

TEST_F(I2cTest, FaultsAndRetries) {
  struct Case {
    const char* name;
    std::function<void(QuarnHwTest&)> fault;
    bool read;
    VekStatus status;
    int addressBytes;  // device address bytes the master sent (-1: not counted)
    int starts;        // start conditions on the bus (-1: not counted)
  };
  const Case cases[] = {
      {"no acknowledge", [](QuarnHwTest& t) { t.layer->buses[0]->noAck.insert(0xBE); }, true,
       VEK_IO_FAILURE, 3, 3 + 2 * 2},
      {"write answered with a bad checksum",
       [](QuarnHwTest& t) { t.layer->i2cPhySlave->badChecksum = true; }, false, VEK_IO_FAILURE, 6,
       3 * 2 + 2 * 2},
      {"read answered 0xBADA 0xBD",
       [](QuarnHwTest& t) { t.layer->i2cPhySlave->badChecksum = true; }, true, VEK_IO_FAILURE, 6,
       3 * 2 + 2 * 2},
      {"data line held low", [](QuarnHwTest& t) { t.layer->buses[0]->dataStuckLow = true; }, true,
       VEK_IO_FAILURE, -1, -1},
      {"clock stretched", [](QuarnHwTest& t) { t.layer->buses[0]->stretchBeforeAckNs = 200000; },
       true, VEK_SUCCESS, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.fault(*this);
    uint16_t value = 0x5555;
    VekStatus status = c.read ? _VekQuarnReadI2CCombined(handle, 0x0000, &value, 0xBE)
                              : _VekQuarnWriteI2CCombined(handle, 0x0010, 0x1234, 0xBE);
    EXPECT_EQ(status, c.status);
    std::vector<uint8_t> sent = MasterBytes(*bus);
    size_t addresses =
        std::count_if(sent.begin(), sent.end(), [](uint8_t b) { return (b & 0xFE) == 0xBE; });
    if (c.addressBytes >= 0) {
      EXPECT_EQ(addresses, static_cast<size_t>(c.addressBytes));
    }
    if (c.starts >= 0) {
      EXPECT_EQ(Starts(*bus), static_cast<size_t>(c.starts));
    }
    if (c.name == std::string("no acknowledge")) {
      EXPECT_EQ(value, 0x5555);
    }
    if (c.name == std::string("read answered 0xBADA 0xBD")) {
      EXPECT_EQ(value, 0xBADA);
    }
    if (c.name == std::string("clock stretched")) {
      EXPECT_EQ(value, 0x03E5);
    }
    ExpectNothingHeld();
  }
}

TEST_F(I2cTest, ValueBadaWithAnotherChecksumIsAValue) {
  layer->i2cPhy->regs[0x0020] = 0xBADA;
  uint16_t value = 0;
  EXPECT_EQ(_VekQuarnReadI2CCombined(handle, 0x0020, &value, 0xBE), VEK_SUCCESS);
  EXPECT_EQ(value, 0xBADA);
}

TEST_F(I2cTest, ThePhyInterfaceIsTakenOnlyWhenNotHeld) {
  layer->phyDebugFlags.clear();
  uint16_t value = 0;
  ASSERT_EQ(VekReadI2CCombined(handle, 0, &value, 0xBE), VEK_SUCCESS);
  EXPECT_EQ(layer->phyDebugFlags, (std::vector<uint8_t>{0x30, 0x00}));
  ASSERT_EQ(VekAcquirePhyInterfaceOwnership(handle), VEK_SUCCESS);
  layer->phyDebugFlags.clear();
  ASSERT_EQ(VekReadI2CCombined(handle, 0, &value, 0xBE), VEK_SUCCESS);
  EXPECT_TRUE(layer->phyDebugFlags.empty());
  ASSERT_EQ(VekReleasePhyInterfaceOwnership(handle), VEK_SUCCESS);
  // A refused PHY debug mode: no bus activity.
  layer->refusePhyDebug = true;
  bus->log.clear();
  EXPECT_NE(VekReadI2CCombined(handle, 0, &value, 0xBE), VEK_SUCCESS);
  EXPECT_TRUE(bus->log.empty());
  layer->refusePhyDebug = false;
  ExpectNothingHeld();
}

/* ------------------------------------------------------------------------ */
/* Sideband and the I2C command engine                                      */
/* ------------------------------------------------------------------------ */

class SidebandTest : public QuarnHwTest {
 protected:
  void SetUp() override {
    emu::QuarnControllerConfig config = QuarnDevice(QUARN_DEV_QA04_37D0);
    config.port = 1;
    Open(config);
    BringUp();  // the PHY interface is the firmware's
  }
};

TEST_F(SidebandTest, RegistersByDestinationAndPort) {
  size_t writes = RegisterWrites(0xBE708);
  uint32_t value = 0;
  EXPECT_EQ(_VekQuarnWriteSBRyvelRegister32(handle, 0x10, 8, 1), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekQuarnReadSBRyvelRegister32(handle, 0x10000, 0, &value), VEK_INVALID_PARAMETER);
  EXPECT_EQ(RegisterWrites(0xBE708), writes);

  ASSERT_EQ(_VekQuarnWriteSBRyvelRegister32(handle, 0x1234, 5, 0xCAFEF00D), VEK_SUCCESS);
  EXPECT_EQ(layer->sidebandSpace[5u << 20 | 1u << 16 | 0x1234], 0xCAFEF00Du);
  ASSERT_EQ(_VekQuarnReadSBRyvelRegister32(handle, 0x1234, 5, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0xCAFEF00Du);

  layer->sidebandErrorBits = 1u << 18;
  value = 0x77;
  EXPECT_EQ(_VekQuarnReadSBRyvelRegister32(handle, 0x1234, 5, &value), VEK_RYVEL_ACCESS_FAILED);
  EXPECT_EQ(value, 0x77u);
  EXPECT_EQ(_VekQuarnWriteSBRyvelRegister32(handle, 0x1234, 5, 1), VEK_RYVEL_ACCESS_FAILED);
  layer->sidebandErrorBits = 0;

  layer->sidebandBusyReads = 5;
  EXPECT_EQ(_VekQuarnReadSBRyvelRegister32(handle, 0x1234, 5, &value), VEK_SUCCESS);
  layer->sidebandBusyAlways = true;
  uint64_t start = NowUs();
  EXPECT_EQ(_VekQuarnWriteSBRyvelRegister32(handle, 0x1234, 5, 1), VEK_RYVEL_ACCESS_FAILED);
  EXPECT_GE(NowUs() - start, 9990u);
}

TEST_F(SidebandTest, CommandEngineWordsBytesAndSelectors) {
  layer->module->SetByte(0x10, 0x11);
  layer->module->SetByte(0x11, 0x22);
  layer->i2cCommands.clear();
  // An odd register writes the word of its even neighbour with the new high byte.
  ASSERT_EQ(_VekQuarnWriteI2CByteByMdioPort(handle, 0x11, 0xA0, 1, 0x99), VEK_SUCCESS);
  ASSERT_EQ(layer->i2cCommands.size(), 2u);
  EXPECT_EQ(layer->i2cCommands[0], 0x10u << 16 | 0x08000000u);
  EXPECT_EQ(layer->i2cCommands[1], 0x10u << 16 | 0x9911u);
  EXPECT_EQ(layer->module->Byte(0x10), 0x11);
  EXPECT_EQ(layer->module->Byte(0x11), 0x99);

  struct Case {
    uint8_t device;
    uint32_t selector;
  };
  for (const Case& c : {Case{0xA0, 0}, Case{0xA2, 1}, Case{0xA8, 4}}) {
    SCOPED_TRACE(int(c.device));
    layer->i2cCommands.clear();
    uint16_t word = 0;
    _VekQuarnReadI2CWordByMdioPort(handle, 0x20, c.device, 1, &word);
    _VekQuarnWriteI2CWordByMdioPort(handle, 0x20, c.device, 1, word);
    ASSERT_EQ(layer->i2cCommands.size(), 2u);
    EXPECT_EQ((layer->i2cCommands[0] >> 24) & 7, c.selector);
    EXPECT_EQ((layer->i2cCommands[1] >> 24) & 7, c.selector);
  }

  uint16_t word = 0;
  EXPECT_EQ(_VekQuarnReadI2CWordByMdioPort(handle, 0, 0xA0, 4, &word), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekQuarnReadI2CWordByMdioPort(handle, 0, 0xA4, 1, &word), VEK_IO_FAILURE);
  layer->i2cNeverReady = true;
  EXPECT_EQ(_VekQuarnReadI2CWordByMdioPort(handle, 0, 0xA0, 1, &word), VEK_TIMEOUT_ERROR);
  layer->i2cNeverReady = false;
  layer->i2cReadyPolls = 3;
  EXPECT_EQ(_VekQuarnReadI2CWordByMdioPort(handle, 0x10, 0xA0, 1, &word), VEK_SUCCESS);
  EXPECT_EQ(word, 0x9911);
  ExpectNothingHeld();
}

TEST_F(SidebandTest, ModuleBytesByFirmwareOrByRegisters) {
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  BringUp();
  layer->module->SetByte(0x05, 0x42);
  struct Case {
    uint16_t major, minor;
    bool firmware;
  };
  for (const Case& c : {Case{6, 0, true}, Case{5, 99, false}}) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
    hw->aq.fw_maj_ver = c.major;
    hw->aq.fw_min_ver = c.minor;
    layer->recorded.clear();
    layer->i2cCommands.clear();
    uint8_t byte = 0;
    ASSERT_EQ(VekReadI2CByte(handle, 0xA0, 0x05, &byte), VEK_SUCCESS);
    EXPECT_EQ(byte, 0x42);
    EXPECT_EQ(Sent(0x0629).size(), c.firmware ? 1u : 0u);
    EXPECT_EQ(layer->i2cCommands.empty(), c.firmware);
    if (c.firmware) {
      EXPECT_EQ(ParamsOf(Sent(0x0629)[0].desc)[0], 2);  // PHY select 2
    }
  }
  ExpectNothingHeld();
}

TEST_F(SidebandTest, ModuleKind) {
  struct Case {
    uint32_t phyType;
    uint8_t identifier;
    uint32_t kind;
    bool readsModule;
  };
  const Case cases[] = {{0x13, 0x0D, 0, false},
                        {0x1E, 0x0D, 1, false},
                        {0x0E, 0x0D, 3, true},
                        {0x0E, 0x03, 3, true},
                        {0x0E, 0x07, 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phyType);
    emu::QuarnControllerConfig config = QuarnDevice(QUARN_DEV_QA01_1572);
    config.phyType = c.phyType;
    config.fwMajor = 5;  // module bytes through the command engine
    config.fwMinor = 0;
    Open(config);
    BringUp();
    layer->module->SetByte(0, c.identifier);
    layer->i2cCommands.clear();
    EXPECT_EQ(_VekQuarnGetSfpType(handle), c.kind);
    EXPECT_EQ(!layer->i2cCommands.empty(), c.readsModule);
    ExpectNothingHeld();
  }
}

TEST_F(SidebandTest, PhyIdNvm) {
  struct Case {
    int bus;
    bool supported;
    uint8_t recorded;
  };
  for (const Case& c : {Case{1, true, 1}, Case{3, true, 3}, Case{-1, false, 3}}) {
    SCOPED_TRACE(c.bus);
    SetUp();
    layer->phyIdNvmBus = c.bus;
    EXPECT_EQ(_VekQuarnIsPhyIdNvmSupported(handle), c.supported ? 1 : 0);
    EXPECT_EQ(handle->Phy.IdNvm.Bus, c.recorded);
  }
  // Another MAC type has none.
  Open(QuarnDevice(QUARN_DEV_QA01_1572));
  EXPECT_EQ(_VekQuarnGetPhyIdNvmConfiguration(handle), VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekQuarnIsPhyIdNvmSupported(handle), 0);
}

TEST_F(SidebandTest, PhyIdNvmImagesWithProgress) {
  ASSERT_EQ(_VekQuarnIsPhyIdNvmSupported(handle), 1);
  std::vector<uint8_t> image(256);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(255 - i);
  g_progress.clear();
  ASSERT_EQ(_VekQuarnWritePhyIdNvmImage(handle, image.data(), 256, Progress), VEK_SUCCESS);
  EXPECT_EQ(g_progress, (std::vector<uint8_t>{0, 19, 39, 58, 78, 97}));
  EXPECT_EQ(layer->phyIdNvm, image);
  std::vector<uint8_t> back(256);
  ASSERT_EQ(_VekQuarnReadPhyIdNvmImage(handle, back.data(), 256, nullptr), VEK_SUCCESS);
  EXPECT_EQ(back, image);

  // An odd image keeps the NVM's byte beyond it; a short one reports at
  // every word.
  uint8_t beyond = layer->phyIdNvm[5];
  uint8_t odd[5] = {1, 2, 3, 4, 5};
  g_progress.clear();
  ASSERT_EQ(_VekQuarnWritePhyIdNvmImage(handle, odd, 5, Progress), VEK_SUCCESS);
  EXPECT_EQ(layer->phyIdNvm[4], 5);
  EXPECT_EQ(layer->phyIdNvm[5], beyond);
  EXPECT_EQ(g_progress, (std::vector<uint8_t>{0, 40, 80}));
  uint8_t readOdd[6] = {0, 0, 0, 0, 0, 0xEE};
  ASSERT_EQ(_VekQuarnReadPhyIdNvmImage(handle, readOdd, 5, nullptr), VEK_SUCCESS);
  EXPECT_EQ(readOdd[4], 5);
  EXPECT_EQ(readOdd[5], 0xEE);
  EXPECT_EQ(_VekQuarnWritePhyIdNvmImage(handle, image.data(), 257, nullptr), VEK_INVALID_PARAMETER);
  ExpectNothingHeld();
}

/* ------------------------------------------------------------------------ */
/* The qa08 PHY                                                             */
/* ------------------------------------------------------------------------ */

class Qa08Test : public QuarnHwTest {
 protected:
  void SetUp() override {
    Open(QuarnDevice(QUARN_DEV_QA01_158A), VEK_ADAPTER_INIT_FLASH);  // the microcode's module size
    BringUp();
    qa08 = layer->qa08;
    hw->func_caps.mdio_port_num = quarn->config.port;
  }
  // A microcode module of the given size: three sections behind the
  // pointer words, each with its header.
  std::vector<uint8_t> Module(uint32_t size) {
    std::vector<uint16_t> words(size / 2, 0);
    auto section = [&](uint32_t kind, uint32_t at, uint32_t header, std::vector<uint16_t> code) {
      words[kind] = static_cast<uint16_t>(at - kind);
      words[at] = static_cast<uint16_t>(header + code.size());
      for (size_t i = 0; i < code.size(); ++i) words[at + header + i] = code[i];
    };
    section(1, 8, 3, {0x1111, 0x2222, 0x3333, 0x4444});
    section(2, 16, 3, {0x5555, 0x6666});
    section(3, 24, 2, {0xA1, 0xA2, 0xA3});
    std::vector<uint8_t> bytes(size, 0);
    memcpy(bytes.data(), words.data(), (size / 2) * 2);
    return bytes;
  }
  uint32_t ModuleSize() {
    uint32_t size = 0;
    EXPECT_EQ(VekGetFlashModuleSize(handle, 9, &size), VEK_SUCCESS);
    return size;
  }
  std::shared_ptr<emu::Qa08Phy> qa08;
};

TEST_F(Qa08Test, WholeModuleOrRawMicrocodeAtTheSizeBoundary) {
  uint32_t size = ModuleSize();
  ASSERT_GT(size, 64u);
  std::vector<uint8_t> module = Module(size);
  ASSERT_EQ(_VekQuarnQa08UploadFirmwareModule(handle, 3, module.data(), size, nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(qa08->qa09Ram[0], 0xA1);
  EXPECT_EQ(qa08->qa09Ram[2], 0xA3);
  EXPECT_EQ(qa08->resetWrites, (std::vector<uint16_t>{0x6000, 0}));

  // One byte short of the module is raw microcode: more words than the
  // qa09 RAM holds are refused before anything is written, 0x8000 fit.
  std::vector<uint8_t> raw(size - 1, 0);
  raw[0] = 0x34;
  raw[1] = 0x12;
  EXPECT_EQ(_VekQuarnQa08UploadFirmwareModule(handle, 3, raw.data(), size - 1, nullptr),
            VEK_FLASH_BAD_IMAGE);
  EXPECT_EQ(qa08->qa09Ram[0], 0xA1);
  ASSERT_EQ(_VekQuarnQa08UploadFirmwareModule(handle, 3, raw.data(), 0x10000, nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(qa08->qa09Ram[0], 0x1234);

  ASSERT_EQ(_VekQuarnQa08UploadFirmwareModule(handle, 1, module.data(), size, nullptr),
            VEK_SUCCESS);
  EXPECT_EQ(qa08->sbusMicrocode, (std::vector<uint32_t>{0x22221111, 0x44443333}));
  ExpectNothingHeld();
}

TEST_F(Qa08Test, KindFourOnBothPaths) {
  uint32_t size = ModuleSize();
  std::vector<uint8_t> module = Module(size);
  layer->phyDebugFlags.clear();
  std::vector<uint8_t> raw(64, 1);
  EXPECT_EQ(_VekQuarnQa08UploadFirmwareModule(handle, 4, raw.data(), 64, nullptr),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(layer->phyDebugFlags, (std::vector<uint8_t>{0x10, 0x00}));
  EXPECT_TRUE(qa08->resetWrites.empty());
  layer->phyDebugFlags.clear();
  EXPECT_EQ(_VekQuarnQa08UploadFirmwareModule(handle, 4, module.data(), size, nullptr),
            VEK_INVALID_PARAMETER);
  EXPECT_TRUE(layer->phyDebugFlags.empty());
  ExpectNothingHeld();
}

TEST_F(Qa08Test, ModuleSectionsOutsideTheBufferAreRefused) {
  uint32_t size = ModuleSize();
  std::vector<uint8_t> module = Module(size);
  struct Case {
    const char* name;
    uint32_t word;
    uint16_t value;
  };
  for (const Case& c :
       {Case{"pointer at an empty word", 3, 0x7FFF}, Case{"length beyond", 24, 0xFFFF},
        Case{"shorter than its header", 24, 1}}) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> copy = module;
    uint16_t v = c.value;
    memcpy(&copy[2 * c.word], &v, 2);
    EXPECT_EQ(_VekQuarnQa08UploadFirmwareModule(handle, 3, copy.data(), size, nullptr),
              VEK_FLASH_BAD_IMAGE);
  }
  ExpectNothingHeld();
}

TEST_F(Qa08Test, SerdesCrcAnswers) {
  uint32_t size = ModuleSize();
  std::vector<uint8_t> module = Module(size);
  struct Case {
    uint16_t answer;
    VekStatus status;
  };
  for (const Case& c : {Case{0x0100, VEK_SUCCESS}, Case{0x0001, VEK_FW_CRC_CALC_FAILED}}) {
    SCOPED_TRACE(c.answer);
    qa08->serdesCrcAnswer = c.answer;
    EXPECT_EQ(_VekQuarnQa08UploadFirmwareModule(handle, 2, module.data(), size, nullptr), c.status);
  }
  qa08->sbusCrcAnswer = 0;
  EXPECT_EQ(_VekQuarnQa08UploadFirmwareModule(handle, 1, module.data(), size, nullptr),
            VEK_FW_CRC_CALC_FAILED);
  qa08->interruptBusyForever = true;
  EXPECT_EQ(_VekQuarnQa08UploadFirmwareModule(handle, 1, module.data(), size, nullptr),
            VEK_TIMEOUT_ERROR);
  ExpectNothingHeld();
}

TEST_F(Qa08Test, VersionTexts) {
  char text[32];
  qa08->regs.Set(0x1F, 0x0000, 0x0123);
  EXPECT_EQ(_VekQuarnQa08GetFirmwareVersionExString(handle, 3, text, sizeof(text)), VEK_SUCCESS);
  EXPECT_STREQ(text, "0123");
  qa08->sbusRevision = 0x1A;
  qa08->sbusBuild = 0x2;
  EXPECT_EQ(_VekQuarnQa08GetFirmwareVersionExString(handle, 1, text, sizeof(text)), VEK_SUCCESS);
  EXPECT_STREQ(text, "001A.0002");
  // A kind of no version: the text is left and the failure reported.
  strcpy(text, "kept");
  EXPECT_EQ(_VekQuarnQa08GetFirmwareVersionExString(handle, 5, text, sizeof(text)),
            VEK_INVALID_PARAMETER);
  EXPECT_STREQ(text, "kept");
}

TEST_F(Qa08Test, KrTrainingValuesInTheirPlaces) {
  std::vector<uint16_t> logs(39, 0xFFFF);
  ASSERT_EQ(_VekQuarnQa08GetKrTrainingLogs(handle, 0, logs.data()), VEK_SUCCESS);
  auto answer = [](uint16_t data) {
    return static_cast<uint16_t>(((((data >> 8) & 0x0F) << 4) | (data & 0x0F)) << 8 | 0x3D);
  };
  EXPECT_EQ(logs[27], answer(0xD008));
  EXPECT_EQ(logs[29], answer(0xD208));
  EXPECT_EQ(logs[36], answer(0xD00C));
  EXPECT_EQ(logs[9], answer(0xD307));
  EXPECT_EQ(logs[10], answer(0xD002));
  EXPECT_EQ(logs[0], 0xFFFF);
  EXPECT_EQ(logs[12], 0xFFFF);
}

TEST_F(Qa08Test, ResetFlags) {
  quarn->SetReg(0x88100 + 4 * 16, 0x10);  // pin 16 an output of the reset function
  struct Case {
    uint16_t flags;
    std::vector<uint16_t> resetWrites;
    size_t pinWrites;
    VekStatus status;
  };
  const Case cases[] = {{8, {}, 2, VEK_SUCCESS},
                        {9, {0x4000}, 0, VEK_SUCCESS},
                        {15, {0xE000}, 0, VEK_SUCCESS},
                        {0, {}, 0, VEK_INVALID_PARAMETER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    qa08->resetWrites.clear();
    layer->pinWrites.clear();
    EXPECT_EQ(_VekQuarnQa08ResetPhyEx(handle, c.flags), c.status);
    EXPECT_EQ(qa08->resetWrites, c.resetWrites);
    EXPECT_EQ(layer->pinWrites.size(), c.pinWrites);
  }
  EXPECT_EQ(layer->pinWrites.size(), 0u);
  quarn->SetReg(0x88100 + 4 * 16, 0x90);
  EXPECT_EQ(_VekQuarnQa08ResetPhyViaGpio(handle), VEK_ADAPTER_RESET_FAILED);
}

TEST_F(Qa08Test, EepromOwnershipOrderAndTheFuseControl) {
  qa08->regs.Set(0x1F, 0xF418, 0x0010);
  layer->phyDebugFlags.clear();
  ASSERT_EQ(_VekQuarnQa08PrepareEepromAccess(handle), VEK_SUCCESS);
  EXPECT_TRUE(quarn->nvm.owned);
  EXPECT_EQ(handle->Phy.Flash.Owned, 1);
  EXPECT_EQ(qa08->fuseWrites, (std::vector<uint16_t>{0x0011}));
  EXPECT_EQ(qa08->resetWrites, (std::vector<uint16_t>{0x3000, 0x2000}));
  qa08->regs.Set(0x1F, 0xF418, 0x0031);  // changed while held
  ASSERT_EQ(_VekQuarnQa08ReleaseEepromAccess(handle), VEK_SUCCESS);
  EXPECT_EQ(qa08->fuseWrites, (std::vector<uint16_t>{0x0011, 0x0010}));
  EXPECT_EQ(qa08->resetWrites, (std::vector<uint16_t>{0x3000, 0x2000, 0}));
  EXPECT_EQ(layer->phyDebugFlags, (std::vector<uint8_t>{0x10, 0x00}));
  // Released already: a warning and 0.
  EXPECT_EQ(_VekQuarnQa08ReleaseEepromAccess(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

TEST_F(Qa08Test, EepromBytesAndImages) {
  ASSERT_EQ(_VekQuarnQa08WritePhyEeprom8(handle, 0x1234, 0x5A), VEK_SUCCESS);
  EXPECT_EQ(qa08->eeprom[0x1234], 0x5A);
  uint8_t byte = 0;
  ASSERT_EQ(_VekQuarnQa08ReadPhyEeprom8(handle, 0x1234, &byte), VEK_SUCCESS);
  EXPECT_EQ(byte, 0x5A);
  EXPECT_EQ(_VekQuarnQa08ReadPhyEeprom8(handle, 0x10000, &byte), VEK_INVALID_PARAMETER);

  // The part reads back another byte: reported, and the write fails.
  qa08->readBackXor = 0x01;
  EXPECT_EQ(_VekQuarnQa08WritePhyEeprom8(handle, 0x20, 0x5A), VEK_EEPROM_WRITE_FAILURE);
  qa08->readBackXor = 0;

  struct Case {
    const char* name;
    std::function<void(emu::Qa08Phy&)> fault;
    VekStatus status;
  };
  const Case cases[] = {
      {"busy for ever", [](emu::Qa08Phy& p) { p.eepromBusyForever = true; }, VEK_TIMEOUT_ERROR},
      {"failed state", [](emu::Qa08Phy& p) { p.failedState = 5; }, VEK_TIMEOUT_ERROR},
      {"status unreadable",
       [](emu::Qa08Phy& p) { p.failingReads.insert(emu::Qa08Phy::Key(0x1F, 0xF84A)); },
       VEK_INVALID_PHY_REGISTER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    emu::Qa08Phy saved = *qa08;
    c.fault(*qa08);
    EXPECT_NE(_VekQuarnQa08ReadPhyEeprom8(handle, 0x20, &byte), VEK_SUCCESS);
    qa08->eepromBusyForever = false;
    qa08->failedState = 0;
    qa08->failingReads.clear();
  }

  std::vector<uint8_t> image(300);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 3);
  g_progress.clear();
  ASSERT_EQ(_VekQuarnQa08WritePhyEepromImage(handle, image.data(), 300, 0, Progress), VEK_SUCCESS);
  EXPECT_EQ(g_progress, (std::vector<uint8_t>{0, 66}));
  std::vector<uint8_t> back(300);
  ASSERT_EQ(_VekQuarnQa08ReadPhyEepromImage(handle, back.data(), 300, nullptr), VEK_SUCCESS);
  EXPECT_EQ(back, image);
  EXPECT_EQ(_VekQuarnQa08ReadPhyEepromImage(handle, back.data(), 0, nullptr),
            VEK_INVALID_PARAMETER);
  std::vector<uint8_t> big(0x10001);
  EXPECT_EQ(_VekQuarnQa08ReadPhyEepromImage(handle, big.data(), 0x10001, nullptr),
            VEK_INVALID_PARAMETER);
  EXPECT_EQ(_VekQuarnQa08WritePhyEepromImage(handle, big.data(), 0x10001, 0, nullptr),
            VEK_INVALID_PARAMETER);
  ASSERT_EQ(_VekQuarnQa08DetectPhyEeprom(handle), VEK_SUCCESS);
  EXPECT_EQ(handle->Phy.Eeprom.Size, 0x10000u);
  EXPECT_EQ(handle->Phy.Eeprom.Present, 1);
  ExpectNothingHeld();
}

TEST_F(Qa08Test, FecModes) {
  struct Get {
    uint16_t c;
    uint16_t a, b;
    uint32_t mode;
  };
  for (const Get& g : {Get{0x0004, 0, 0, 0x05}, Get{0x0007, 0, 0, 0x03}, Get{0x0000, 3, 3, 0x18},
                       Get{0x0000, 1, 3, 0x08}}) {
    SCOPED_TRACE(g.c);
    qa08->regs.Set(1, 0xC8, g.c);
    qa08->regs.Set(1, 0xAA, g.a);
    qa08->regs.Set(1, 0xAB, g.b);
    uint32_t mode = 0;
    ASSERT_EQ(_VekQuarnQa08GetFecMode(handle, 0, 0, &mode), VEK_SUCCESS);
    EXPECT_EQ(mode, g.mode);
  }
  // Lane 1, second side: registers 0x2000 + 0x1000 higher.
  qa08->regs.Set(1, 0x30AA, 0x0003);
  qa08->regs.Set(1, 0xD300, 0x0001);
  ASSERT_EQ(_VekQuarnQa08SetFecMode(handle, 1, 1, 0x19), VEK_SUCCESS);
  EXPECT_EQ(qa08->regs.Get(1, 0x30AB), 3);
  EXPECT_EQ(qa08->regs.Get(1, 0x30C8), 6);
  EXPECT_EQ(qa08->regs.Get(1, 0xD300), 0);
  uint32_t mode = 0;
  EXPECT_EQ(_VekQuarnQa08GetFecMode(handle, 5, 0, &mode), VEK_INVALID_PARAMETER);
}

TEST_F(Qa08Test, TemperatureThresholdAndThermalData) {
  struct Case {
    uint16_t raw;
    int8_t degrees;
  };
  for (const Case& c : {Case{0x4B, 0}, Case{0x00, -75}, Case{0xCA, 127}, Case{0xFF, 127}}) {
    SCOPED_TRACE(c.raw);
    qa08->regs.Set(0x1F, 0xF707, static_cast<uint16_t>(0xAF00 | c.raw));
    int8_t degrees = 1;
    ASSERT_EQ(_VekQuarnQa08GetPhyTemperature(handle, &degrees), VEK_SUCCESS);
    EXPECT_EQ(degrees, c.degrees);
  }
  ASSERT_EQ(_VekQuarnQa08SetPhyTemperatureThreshold(handle, 90), VEK_SUCCESS);
  EXPECT_EQ(qa08->regs.Get(0x1F, 0xF707) >> 8, 90 + 75);
  int8_t record[3] = {9, 0, 0};
  ASSERT_EQ(_VekQuarnQa08ReadThermalData(handle, record), VEK_SUCCESS);
  EXPECT_EQ(record[0], 9);
  EXPECT_EQ(record[1], 127);
  EXPECT_EQ(record[2], 90);
}

TEST_F(Qa08Test, CountersFaultsAndTheForcedLink) {
  qa08->regs.Set(3, 0x1000, 0x0001);
  qa08->regs.Set(3, 0x1001, 0x0002);
  qa08->regs.Set(3, 0x1002, 0x0003);
  uint64_t value = 0;
  ASSERT_EQ(_VekQuarnQa08CalculateStatistic(handle, 0x1000, false, &value), VEK_SUCCESS);
  EXPECT_EQ(value, 0x000300020001ull);

  qa08->counterResetReads = 3;
  EXPECT_EQ(_VekQuarnQa08ResetStatiscs(handle, 0x8100), VEK_SUCCESS);
  qa08->counterResetNever = true;
  EXPECT_EQ(_VekQuarnQa08ResetStatiscs(handle, 0x8100), VEK_TIMEOUT_ERROR);
  qa08->counterResetNever = false;
  handle->Phy.Qa08.HostCounterA = 5;
  ASSERT_EQ(_VekQuarnQa08ClearStatiscs(handle), VEK_SUCCESS);
  EXPECT_EQ(handle->Phy.Qa08.HostCounterA, 0u);

  qa08->regs.Set(1, 0x0008, 0x0800);
  qa08->regs.Set(3, 0xA602, 0x0400);
  uint64_t faults = 0;
  ASSERT_EQ(_VekQuarnQa08GetTxRxFaults(handle, &faults), VEK_SUCCESS);
  EXPECT_EQ(faults, 1ull | 1ull << 37);

  // The forced link leaves alone what it could not read.
  qa08->regs.Set(4, 0x2200, 0x0800);
  qa08->regs.Set(4, 0x2400, 0x0800);
  qa08->failingReads.insert(emu::Qa08Phy::Key(4, 0x2200));
  ASSERT_EQ(_VekQuarnQa08ForceLinkOnPhy(handle), VEK_SUCCESS);
  EXPECT_EQ(qa08->regs.Get(4, 0x2200), 0x0800);
  EXPECT_EQ(qa08->regs.Get(4, 0x2400), 0x0000);
  EXPECT_EQ(qa08->regs.Get(3, 0xF000), 0x8024);
  EXPECT_EQ(qa08->regs.Get(7, 0x1000), 0x1200);
}

TEST_F(Qa08Test, LoopbacksSwitchTheirBitsAndTheDebugMode) {
  layer->phyDebugFlags.clear();
  EXPECT_TRUE(_VekQuarnQa08SetPmaLoopback(handle, true));
  for (uint16_t reg : {0x0000, 0x2000, 0x4000, 0x6000}) EXPECT_EQ(qa08->regs.Get(1, reg) & 1, 1);
  EXPECT_TRUE(_VekQuarnQa08SetPmaLoopback(handle, false));
  for (uint16_t reg : {0x0000, 0x2000, 0x4000, 0x6000}) EXPECT_EQ(qa08->regs.Get(1, reg) & 1, 0);
  EXPECT_EQ(layer->phyDebugFlags, (std::vector<uint8_t>{0x10, 0x00}));
  ASSERT_EQ(_VekQuarnQa08SetLineLoopback(handle, 1), VEK_SUCCESS);
  EXPECT_EQ(qa08->regs.Get(3, 0xF010) & 0xF000, 0xF000);
  qa08->failingWrites.insert(emu::Qa08Phy::Key(3, 0x3400));
  EXPECT_FALSE(_VekQuarnQa08SetPcsLoopback(handle, true));
  qa08->failingWrites.clear();
  EXPECT_TRUE(_VekQuarnQa08SetPcsLoopback(handle, false));
  ExpectNothingHeld();
}

/* ------------------------------------------------------------------------ */
/* Identity and ownership                                                   */
/* ------------------------------------------------------------------------ */

class IdentityTest : public QuarnHwTest {};

TEST_F(IdentityTest, TypeCodesAndTheBlock) {
  struct Case {
    uint16_t device;
    VekStatus status;
    uint32_t type;
  };
  for (const Case& c :
       {Case{QUARN_DEV_QA01_1572, VEK_INVALID_PARAMETER, 0},
        Case{QUARN_DEV_QA01_1589, VEK_SUCCESS, 0x13}, Case{QUARN_DEV_QA04_37D1, VEK_SUCCESS, 0x12},
        Case{QUARN_DEV_QA01_158B, VEK_SUCCESS, 0x1F}}) {
    SCOPED_TRACE(c.device);
    Open(QuarnDevice(c.device));
    uint32_t type = 0;
    EXPECT_EQ(_VekQuarnGetExternalPhyType(handle, &type), c.status);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(_VekQuarnFillExternalPhyInfo(handle), c.status);
    EXPECT_EQ(handle->Phy.InformationValid, c.status == VEK_SUCCESS ? 1 : 0);
    if (c.status == VEK_SUCCESS) {
      EXPECT_EQ(handle->Phy.ExternalPhyId, 0xDEADBEAFu);
    }
    uint32_t address = 77;
    EXPECT_EQ(_VekQuarnGetExternalPhyAddress(handle, 0, 4, &address), VEK_INVALID_PARAMETER);
    EXPECT_EQ(address, 77u);
  }
}

TEST_F(IdentityTest, DebugModeFlagsByDevice) {
  struct Case {
    uint16_t device;
    uint8_t flags;
  };
  for (const Case& c : {Case{QUARN_DEV_QA01_1583, 0x10}, Case{QUARN_DEV_QA04_37D2, 0x30}}) {
    SCOPED_TRACE(c.device);
    Open(QuarnDevice(c.device));
    BringUp();
    layer->phyDebugFlags.clear();
    ASSERT_EQ(_VekQuarnAcquirePhyInterface(handle), VEK_SUCCESS);
    ASSERT_EQ(_VekQuarnReleasePhyInterface(handle), VEK_SUCCESS);
    EXPECT_EQ(layer->phyDebugFlags, (std::vector<uint8_t>{c.flags, 0x00}));
    layer->refusePhyDebug = true;
    EXPECT_EQ(_VekQuarnAcquirePhyInterface(handle), VEK_AQ_COMMAND_FAILED);
    layer->refusePhyDebug = false;
    ExpectNothingHeld();
  }
}

TEST_F(IdentityTest, CortinaDiscoveryTriesTheBusesFromThePortsEnd) {
  emu::QuarnControllerConfig config = QuarnDevice(QUARN_DEV_QA04_37D3);
  config.port = 3;
  Open(config);
  BringUp();
  // Every bus in I2C mode, the PHY on bus 0.
  layer->buses[3] = std::make_unique<emu::I2cBus>(Platform().clock);
  layer->PutI2cPhyOnBus(0);
  for (uint32_t bus = 0; bus < 4; ++bus)
    quarn->SetReg(0x881C0 + 4 * bus, quarn->Reg(0x881C0 + 4 * bus) | 1);
  handle->Phy.CortinaDetected = 0;
  quarn->registerWrites.clear();
  ASSERT_EQ(_VekQuarnCortinaDetectI2CPhyEeprom(handle), VEK_SUCCESS);
  EXPECT_EQ(hw->shared.i2c_bus, 0);
  std::vector<uint32_t> order;
  for (const auto& w : quarn->registerWrites) {
    if (w.first < 0x881AC || w.first > 0x881B8) continue;
    uint32_t bus = (w.first - 0x881AC) / 4;
    if (order.empty() || order.back() != bus) order.push_back(bus);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{3, 2, 1, 0}));
  EXPECT_EQ(handle->Phy.CortinaDetected, 1);
  // Found before: nothing on the buses.
  quarn->registerWrites.clear();
  EXPECT_EQ(_VekQuarnCortinaDetectI2CPhyEeprom(handle), VEK_SUCCESS);
  EXPECT_TRUE(quarn->registerWrites.empty());

  // No bus in I2C mode is no PHY either.
  Open(QuarnDevice(QUARN_DEV_QA04_37D3));
  BringUp();
  for (uint32_t bus = 0; bus < 4; ++bus)
    quarn->SetReg(0x881C0 + 4 * bus, quarn->Reg(0x881C0 + 4 * bus) & ~1u);
  handle->Phy.CortinaDetected = 0;
  EXPECT_NE(_VekQuarnCortinaDetectI2CPhyEeprom(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

TEST_F(IdentityTest, CortinaImageOfOneByteALostByteAndLengthsRefused) {
  Open(QuarnDevice(QUARN_DEV_QA04_37D3), VEK_ADAPTER_INIT_FLASH);
  BringUp();
  ASSERT_EQ(_VekQuarnCortinaDetectI2CPhyEeprom(handle), VEK_SUCCESS);
  layer->i2cPhy->log.clear();
  uint8_t image[1] = {0x77};
  ASSERT_EQ(_VekQuarnCortinaWritePhyEepromImage(handle, image, 1, 0, nullptr), VEK_SUCCESS);
  // Byte 0 blanked, written, and read back.
  ASSERT_EQ(layer->i2cPhy->log.size(), 3u);
  EXPECT_TRUE(layer->i2cPhy->log[0].write);
  EXPECT_EQ(layer->i2cPhy->log[0].data, 0x00);
  EXPECT_EQ(layer->i2cPhy->log[1].data, 0x77);
  EXPECT_FALSE(layer->i2cPhy->log[2].write);
  EXPECT_EQ(layer->i2cPhy->eeprom[0], 0x77);
  EXPECT_EQ(layer->i2cPhy->regs[17], 0);
  EXPECT_EQ(layer->i2cPhy->regs[20], 0xD232);
  EXPECT_EQ(layer->i2cPhy->reloads, 1u);
  // A byte whose write ends without storing it fails the image, which
  // stays marked invalid.
  std::vector<uint8_t> body(16, 0x11);
  layer->i2cPhy->unwritable = {9};
  EXPECT_EQ(_VekQuarnCortinaWritePhyEepromImage(handle, body.data(), 16, 0, nullptr),
            VEK_EEPROM_WRITE_FAILURE);
  EXPECT_EQ(layer->i2cPhy->eeprom[0], 0x00);
  EXPECT_EQ(layer->i2cPhy->regs[17], 0);
  layer->i2cPhy->unwritable.clear();
  EXPECT_EQ(_VekQuarnCortinaWritePhyEepromImage(handle, image, 0, 0, nullptr),
            VEK_INVALID_PARAMETER);
  std::vector<uint8_t> big(0x10001);
  EXPECT_EQ(_VekQuarnCortinaReadPhyEepromImage(handle, big.data(), 0x10001, nullptr),
            VEK_INVALID_PARAMETER);
  ExpectNothingHeld();
}

TEST_F(IdentityTest, PhyFlashFoundOnAnotherPortAndTheAddressRestored) {
  // Port 0's PHY (address 3) boots from a part no table lists; the PHY with
  // the flash is at 6. A port where nothing answers ends the search.
  struct Case {
    const char* name;
    uint32_t addresses[4];
    VekStatus status;
    uint8_t present;
  };
  const Case cases[] = {
      {"flash behind port 1", {3, 6, 4, 8}, VEK_SUCCESS, 1},
      {"nothing behind port 1", {3, 4, 6, 8}, VEK_TIMEOUT_ERROR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(QuarnDevice(QUARN_DEV_QA01_1589), VEK_ADAPTER_INIT_FLASH);
    BringUp();
    hw->func_caps.mdio_port_num = quarn->config.port;
    layer->SetPhyAddress(6);
    auto unlisted = std::make_shared<emu::NvrPhy>(
        Platform().clock, emu::SpiNorGenericPart(0x9D, 0x40, 0x15, 0x80000));
    unlisted->resetNs = layer->tenGig->resetNs;
    layer->mdio[quarn->config.port & 3].Attach(3, unlisted);
    for (int i = 0; i < 4; ++i) handle->Phy.Addresses[i] = c.addresses[i];
    ASSERT_EQ(VekSetPhyAddress(handle, 3), VEK_SUCCESS);
    handle->Phy.Flash.Present = 0;
    EXPECT_EQ(_VekQuarnDetectPhyFlash(handle), c.status);
    EXPECT_EQ(handle->Phy.Flash.Present, c.present);
    if (c.present) {
      EXPECT_EQ(handle->Phy.NvmDeviceAddress, 6u);
    }
    EXPECT_EQ(VekGetPhyAddress(handle), 3u);
    ExpectNothingHeld();
  }
}

TEST_F(IdentityTest, Qa07VersionText) {
  Open(QuarnDevice(QUARN_DEV_QA01_1589));
  BringUp();
  char text[32] = {};
  EXPECT_EQ(_VekQuarnQa07GetPhyFirmwareVersionExString(handle, 0, text, sizeof(text)), VEK_SUCCESS);
  EXPECT_STREQ(text, "1.23.A.5.7");
  strcpy(text, "kept");
  EXPECT_EQ(_VekQuarnQa07GetPhyFirmwareVersionExString(handle, 1, text, sizeof(text)),
            VEK_INVALID_PARAMETER);
  EXPECT_STREQ(text, "kept");
}

TEST_F(IdentityTest, PhyFlashOwnershipGivesBackAPartialAcquire) {
  Open(QuarnDevice(QUARN_DEV_QA04_37D1), VEK_ADAPTER_INIT_FLASH);
  BringUp();
  layer->refusePhyDebug = true;
  EXPECT_NE(_VekQuarnAcquirePhyFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_FALSE(quarn->nvm.owned);  // the NVM ownership went back
  EXPECT_EQ(handle->Phy.Flash.Owned, 0);
  layer->refusePhyDebug = false;
  ASSERT_EQ(_VekQuarnAcquirePhyFlashOwnership(handle), VEK_SUCCESS);
  EXPECT_TRUE(quarn->nvm.owned);
  ASSERT_EQ(_VekQuarnReleasePhyFlashOwnership(handle), VEK_SUCCESS);
  ExpectNothingHeld();
}

}  // namespace
}  // namespace vektest
