// The Sulto hardware layer's readers of words from another agent: the TLV
// message parser with every handler table of the library, and the PF-VF
// mailbox's receive path. Input: a byte choosing the part. Parser: a byte
// choosing the table, then the message's words (its header's length gives
// the message a block of exactly its size, so that a read outside it is
// found). Mailbox: a VF adapter on an emulated endpoint with its mailbox
// connected; then rounds of eight words the PF side writes into its half of
// the mailbox memory (header first), each followed by the VF's process.
// After every round the mailbox's indexes and FIFOs must be in range.
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "emulator/nic/sulto/sulto_device.h"
#include "fuzz/fuzz_run.h"
#include "vek.h"
#include "vek/adapters/module6/module6.h"
#include "vek/adapters/module6/sulto_hw.h"

namespace {

uint32_t Word(fuzz::Stream& stream) { return stream.U32(); }

void Parse(fuzz::Stream& stream) {
  static const SultoMsgData* const kTables[] = {sulto_sm_msg_data_pf, sulto_iov_msg_data_pf,
                                                sulto_pf_msg_data_vf};
  const SultoMsgData* table = kTables[stream.Below(3)];
  uint32_t header = Word(stream);
  std::vector<uint32_t> message(SULTO_TLV_DWORD_LEN(header));
  message[0] = header;
  for (size_t i = 1; i < message.size(); ++i) message[i] = Word(stream);
  // A block of exactly the message's size.
  std::unique_ptr<uint32_t[]> exact(new uint32_t[message.size()]);
  memcpy(exact.get(), message.data(), message.size() * 4);

  auto hw = std::make_unique<SultoHw>();
  memset(hw.get(), 0, sizeof(SultoHw));
  hw->mac_type = table == sulto_pf_msg_data_vf ? 2 : 1;
  if (hw->mac_type == 1) {
    sulto_init_ops_pf(hw.get());
  } else {
    sulto_init_ops_vf(hw.get());
  }
  hw->dglort_map = 0xFF007000;
  auto vf = std::make_unique<SultoVfInfo>();
  memset(vf.get(), 0, sizeof(SultoVfInfo));
  SultoMailbox* mbx = &hw->mailbox;
  if (table == sulto_iov_msg_data_pf) {
    sulto_pfvf_mbx_init(hw.get(), &vf->mailbox, table, 0);
    vf->mode_flags = static_cast<uint8_t>(stream.Byte());
    mbx = &vf->mailbox;
  }
  sulto_tlv_msg_parse(hw.get(), exact.get(), mbx, table);
}

bool InRange(const SultoMailbox& m) {
  auto index = [](uint16_t i) { return i >= 1 && i <= 14; };
  uint16_t rxUsed = static_cast<uint16_t>(m.rx.tail - m.rx.head);
  uint16_t txUsed = static_cast<uint16_t>(m.tx.tail - m.tx.head);
  return m.state <= SULTO_STATE_DISCONNECT && index(m.tail) && index(m.head) &&
         rxUsed <= m.rx.size && txUsed <= m.tx.size && m.pushed <= m.rx.size &&
         m.tail_len < m.mem_len && m.pulled <= txUsed && m.max_size <= m.rx.size;
}

void Mailbox(fuzz::Stream& stream, fuzz::Run& run) {
  emu::SultoDeviceConfig pf;
  pf.address = {0, 0, 4, 0};
  pf.flash = emu::SultoFlashKind::kNone;
  emu::SultoDeviceConfig vfSpec;
  vfSpec.address = {0, 0, 5, 0};
  vfSpec.deviceId = emu::kSultoVfDeviceId;
  vfSpec.flash = emu::SultoFlashKind::kNone;
  vfSpec.vfDescCache = {0x50000};
  std::shared_ptr<emu::SultoDevice> pfDevice = emu::AddSultoDevice(run.platform(), pf);
  std::shared_ptr<emu::SultoDevice> vfDevice = emu::AddSultoDevice(run.platform(), vfSpec);
  emu::LinkSultoVf(*pfDevice, *vfDevice, 0);
  run.Code([&] {
    if (VekInitializeOsEx(0x101) != VEK_SUCCESS) fuzz::Finding("the OS layer did not start");
    DeviceLocation location = {};
    location.DeviceFunction = VEK_DEVICE_FUNCTION(5, 0);
    VekAdapterHandle handle = fuzz::OpenLocation(location, 0);
    if (handle == nullptr) fuzz::OpenFinding("the VF adapter did not open");
    SultoHw* hw = &_VekSultoInterface(_VekHandleToStructurePtr(handle))->hw;
    SultoMailbox& box = hw->mailbox;
    box.ops.connect(hw, &box);
    uint32_t(&mem)[16] = pfDevice->vfMailboxes->mem[0];
    for (int round = 0; round < 64 && !stream.AtEnd(); ++round) {
      for (int i = 7; i >= 0; --i) mem[i] = Word(stream);
      box.ops.process(hw, &box);
      if (!InRange(box)) fuzz::Finding("mailbox state out of range");
      if (stream.Byte() % 4 == 0) {
        uint32_t msg[4] = {};
        sulto_tlv_msg_init(msg, SULTO_VF_MSG_MSIX);
        box.ops.enqueue_tx(hw, &box, msg);
        if (!InRange(box)) fuzz::Finding("mailbox state out of range after a send");
      }
    }
    VekReleaseAdapter(handle);
    VekExitOs();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Stream stream(data, size);
  if (stream.Byte() % 2 == 0) {
    Parse(stream);
    return 0;
  }
  fuzz::Run run;
  Mailbox(stream, run);
  return 0;
}
