// The VF's MAC operations over the mailbox, against a PF driver played by
// the test: the reset and the address it brings, the messages and their
// layouts, a refused address, the multicast hashes and their cap, the
// promiscuous modes and the link check's states.

#include <string.h>

#include <functional>

#include "emulator/nic/gelda/gelda_mailbox_model.h"
#include "tests/module0/gelda_fixture.h"

namespace geldatest {
namespace {

constexpr uint32_t kStatus = 0x8;

// A reset indication that never goes (bit 6 of the VF mailbox).
class StuckReset : public emu::GeldaBehaviour {
 public:
  bool Read(uint32_t offset, uint32_t* value) override {
    if (offset != 0xC40) return false;
    *value = 0x40;
    return true;
  }
};

class VfMacTest : public GeldaTest {
 public:
  std::vector<std::string> Settings() const override { return {"nic.gelda=ga16-copper@02:00.0"}; }

  void SetUp() override {
    GeldaTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(Open(0x30000000), VEK_SUCCESS);
    dev = Device().get();
    box = emu::AttachGeldaMailbox(*dev, dev, 0);
    vf = *Hw();
    vf.device_id = GELDA_DEV_GA16_VF_10CA;
    vf.dev_spec.vf = {};
    ASSERT_EQ(gelda_setup_init_funcs(&vf, true), GELDA_SUCCESS);
    ASSERT_EQ(vf.mac_type, 35u);
    // The PF driver: acknowledges each message, keeps it and answers.
    box->onVfMessage = [this](unsigned n) {
      sent.push_back(box->Buffer(n));
      box->PfWrite(n, emu::PfVfMailbox::kPfAck);
      std::vector<uint32_t> reply = answer ? answer(sent.back()) : std::vector<uint32_t>{};
      if (!reply.empty()) (void)box->PfSend(n, reply);
    };
  }

  // Answers with the id and the acknowledge bit (plus the words given).
  static std::vector<uint32_t> Ack(const std::vector<uint32_t>& message) {
    return {0x80000000u | (message[0] & 0xFFFF)};
  }

  emu::GeldaDevice* dev = nullptr;
  std::shared_ptr<emu::PfVfMailbox> box;
  GeldaHw vf = {};
  std::vector<std::vector<uint32_t>> sent;
  std::function<std::vector<uint32_t>(const std::vector<uint32_t>&)> answer = Ack;
};

TEST_F(VfMacTest, TheFillerInstallsTheVfOperations) {
  EXPECT_EQ(vf.mac_ops.reset_hw, gelda_reset_hw_vf);
  EXPECT_EQ(vf.mac_ops.rar_set, gelda_rar_set_vf);
  EXPECT_EQ(vf.mac_ops.check_for_link, gelda_check_for_link_vf);
  EXPECT_EQ(vf.mc_table_size, 128);
  EXPECT_EQ(vf.rar_count, 1);
  EXPECT_EQ(vf.phy_type, uint32_t{GELDA_PHY_TYPE_VF});
  EXPECT_EQ(vf.nvm_type, uint32_t{GELDA_NVM_NONE});
  EXPECT_EQ(vf.mbx_timeout, 0u);
  // Neither PHY nor NVM can be taken.
  EXPECT_EQ(vf.phy_ops.acquire(&vf), GELDA_ERR_PHY);
  EXPECT_EQ(vf.nvm_ops.acquire(&vf), GELDA_ERR_PHY);
  EXPECT_EQ(gelda_get_bus_info(&vf), GELDA_SUCCESS);
  EXPECT_EQ(vf.bus_type, 4u);
  EXPECT_EQ(vf.bus_speed, 6u);
}

TEST_F(VfMacTest, TheResetLearnsThePermanentAddressAndOnlyFromAnExactAck) {
  const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  uint32_t reply0 = 0;
  answer = [&](const std::vector<uint32_t>& message) -> std::vector<uint32_t> {
    if (message[0] != 1) return Ack(message);
    std::vector<uint32_t> reply(3, 0);
    reply[0] = reply0;
    memcpy(reinterpret_cast<uint8_t*>(reply.data()) + 4, mac, 6);
    return reply;
  };
  struct Case {
    uint32_t reply0;
    int result;
  } cases[] = {{0x80000001, GELDA_SUCCESS},
               {0xA0000001, GELDA_ERR_MAC_INIT},
               {0x40000001, GELDA_ERR_MAC_INIT}};
  for (const Case& c : cases) {
    memset(vf.perm_mac_addr, 0, 6);
    reply0 = c.reply0;
    sent.clear();
    EXPECT_EQ(gelda_reset_hw(&vf), c.result) << std::hex << c.reply0;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 1u);
    EXPECT_EQ(vf.mbx_timeout, 2000u);
    EXPECT_EQ(memcmp(vf.perm_mac_addr, mac, 6) == 0, c.result == GELDA_SUCCESS);
  }
  EXPECT_NE(dev->deviceResets, 0u);  // bit 26 of the control register

  // No PF at all: the reset's read times out.
  answer = nullptr;
  box->onVfMessage = nullptr;
  EXPECT_EQ(gelda_reset_hw(&vf), GELDA_ERR_MBX);
  EXPECT_EQ(vf.mbx_timeout, 0u);
}

TEST_F(VfMacTest, AStuckResetIndicationFailsTheReset) {
  box->onVfMessage = nullptr;
  dev->behaviours.insert(dev->behaviours.begin(), std::make_shared<StuckReset>());
  EXPECT_EQ(gelda_reset_hw_vf(&vf), GELDA_ERR_MAC_INIT);
  EXPECT_EQ(vf.mbx_timeout, 0u);  // never armed
}

TEST_F(VfMacTest, ARefusedAddressFallsBackToThePermanentOneAndIsReported) {
  vf.mbx_timeout = 2000;
  const uint8_t perm[6] = {2, 0, 0, 0, 0, 1};
  uint8_t wanted[6] = {2, 9, 8, 7, 6, 5};
  memcpy(vf.perm_mac_addr, perm, 6);
  for (bool refuse : {false, true}) {
    answer = [refuse](const std::vector<uint32_t>&) -> std::vector<uint32_t> {
      return {refuse ? 0x60000002u : 0x80000002u, 0, 0};  // refusal with the ready bit
    };
    memcpy(vf.mac_addr, wanted, 6);
    sent.clear();
    EXPECT_EQ(gelda_rar_set(&vf, wanted, 0), refuse ? GELDA_ERR_MAC_INIT : GELDA_SUCCESS);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 2u);
    EXPECT_EQ(memcmp(reinterpret_cast<const uint8_t*>(sent[0].data()) + 4, wanted, 6), 0);
    EXPECT_EQ(sent[0][2] >> 16, 0u);  // bytes 10-11 zero
    EXPECT_EQ(memcmp(vf.mac_addr, refuse ? perm : wanted, 6), 0) << refuse;
  }
  // A dead mailbox sets nothing and says so.
  vf.mbx_timeout = 0;
  EXPECT_EQ(gelda_rar_set_vf(&vf, wanted, 0), GELDA_ERR_MBX);
}

TEST_F(VfMacTest, TheMulticastListSendsAtMostThirtyHashes) {
  uint8_t one[6] = {1, 0, 0x5E, 0, 0xAB, 0xCD};
  EXPECT_EQ(gelda_hash_mc_addr_vf(&vf, one), 0xCDAu);

  vf.mbx_timeout = 2000;
  uint8_t list[31 * 6];
  for (int i = 0; i < 31; ++i) {
    uint8_t address[6] = {1, 0, 0x5E, 0, static_cast<uint8_t>(i << 4), static_cast<uint8_t>(i)};
    memcpy(list + 6 * i, address, 6);
  }
  EXPECT_EQ(gelda_update_mc_addr_list_vf(&vf, list, 31), GELDA_SUCCESS);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0][0], 3u | 30u << 16);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(sent[0].data());
  for (int i = 0; i < 30; ++i) {
    uint16_t hash;
    memcpy(&hash, bytes + 4 + 2 * i, 2);
    EXPECT_EQ(hash, i << 4 | (i & 0xF)) << i;  // byte 5 << 4 | byte 4 >> 4
  }

  sent.clear();
  EXPECT_EQ(gelda_update_mc_addr_list_vf(&vf, list, 0), GELDA_SUCCESS);
  std::vector<uint32_t> empty(16, 0);
  empty[0] = 3;
  EXPECT_EQ(sent[0], empty);
}

TEST_F(VfMacTest, VlanLengthAndPromiscuousMessages) {
  vf.mbx_timeout = 2000;
  EXPECT_EQ(gelda_vfta_set_vf(&vf, 100, true), GELDA_SUCCESS);
  EXPECT_EQ(gelda_vfta_set_vf(&vf, 7, false), GELDA_SUCCESS);
  EXPECT_EQ(gelda_rlpml_set_vf(&vf, 9018), GELDA_SUCCESS);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0][0], 0x10004u);
  EXPECT_EQ(sent[0][1], 100u);
  EXPECT_EQ(sent[1][0], 4u);
  EXPECT_EQ(sent[2][0], 5u);
  EXPECT_EQ(sent[2][1], 9018u);

  struct Case {
    uint32_t mode, word0;
  } modes[] = {{0, 6}, {1, 0x10006}, {2, 0x20006}, {3, 0x30006}};
  for (const Case& c : modes) {
    sent.clear();
    EXPECT_EQ(gelda_promisc_set_vf(&vf, c.mode), GELDA_SUCCESS) << c.mode;
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], c.word0) << c.mode;
  }
  sent.clear();
  EXPECT_EQ(gelda_promisc_set_vf(&vf, 4), GELDA_ERR_MAC_INIT);
  EXPECT_TRUE(sent.empty());
  answer = [](const std::vector<uint32_t>&) -> std::vector<uint32_t> { return {0x40000006}; };
  EXPECT_EQ(gelda_promisc_set_vf(&vf, 1), GELDA_ERR_MAC_INIT);
}

TEST_F(VfMacTest, TheLinkCheckWaitsForThePfReadyWord) {
  auto link = [&](bool up) {
    dev->registers().faults.Set(emu::RegisterFault::Value(kStatus, up ? 0x2u : 0u, 0x2));
  };
  // A reset indication with the link down: needed and still needed.
  vf.mbx_timeout = 2000;
  link(false);
  box->RaiseVf(0, emu::PfVfMailbox::kVfResetDone);
  EXPECT_EQ(gelda_check_for_link(&vf), GELDA_SUCCESS);
  EXPECT_TRUE(vf.link_check_needed);

  // Link up, the PF's ready word: done.
  link(true);
  box->SetWord(0, 0, 0x20000000);
  EXPECT_EQ(gelda_check_for_link(&vf), GELDA_SUCCESS);
  EXPECT_FALSE(vf.link_check_needed);
  EXPECT_EQ(gelda_check_for_link(&vf), GELDA_SUCCESS);  // nothing to check

  // A refusal.
  box->RaiseVf(0, emu::PfVfMailbox::kVfResetDone);
  box->SetWord(0, 0, 0x40000000);
  EXPECT_EQ(gelda_check_for_link(&vf), GELDA_ERR_MAC_INIT);
  EXPECT_TRUE(vf.link_check_needed);

  // After a time-out every check needs the PF, and its ready word fails.
  vf.mbx_timeout = 0;
  vf.link_check_needed = false;
  box->SetWord(0, 0, 0x20000000);
  EXPECT_EQ(gelda_check_for_link(&vf), GELDA_ERR_MAC_INIT);
  EXPECT_TRUE(vf.link_check_needed);
}

TEST_F(VfMacTest, LinkInformationFromTheStatusRegister) {
  struct Case {
    uint32_t status;
    uint16_t speed, duplex;
  } cases[] = {{0x83, 1000, 2}, {0xC2, 1000, 1}, {0x41, 100, 2}, {0x2, 10, 1}};
  for (const Case& c : cases) {
    dev->registers().faults.Set(emu::RegisterFault::Value(kStatus, c.status, 0xC3));
    uint16_t speed = 0, duplex = 0;
    EXPECT_EQ(gelda_get_link_up_info_vf(&vf, &speed, &duplex), GELDA_SUCCESS);
    EXPECT_EQ(speed, c.speed) << std::hex << c.status;
    EXPECT_EQ(duplex, c.duplex) << std::hex << c.status;
  }
}

}  // namespace
}  // namespace geldatest
