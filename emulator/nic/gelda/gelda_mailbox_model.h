// The PF/VF mailbox of the Gelda generations with virtual functions, at
// the family's offsets:
//   GeldaPfMailboxModel (on the PF): 0x0C00 + 4n the PF-to-VF mailbox of
//     VF n, 0x0800 + 64n the message buffer of VF n, 0x0C80 the mailbox
//     cause, 0x0C88 the VF reset events
//   GeldaVfMailboxModel (on VF n): 0x0C40 the VF mailbox, 0x0800 its
//     message buffer
// Both sides of one PF share one PfVfMailbox.
#pragma once

#include <stdint.h>

#include <memory>

#include "emulator/nic/common/pf_vf_mailbox.h"
#include "emulator/nic/gelda/gelda_device.h"

namespace emu {

class GeldaPfMailboxModel : public GeldaBehaviour {
 public:
  explicit GeldaPfMailboxModel(std::shared_ptr<PfVfMailbox> mailbox)
      : mailbox_(std::move(mailbox)) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;
  PfVfMailbox& mailbox() const { return *mailbox_; }

 private:
  std::shared_ptr<PfVfMailbox> mailbox_;
};

class GeldaVfMailboxModel : public GeldaBehaviour {
 public:
  GeldaVfMailboxModel(std::shared_ptr<PfVfMailbox> mailbox, unsigned vf)
      : mailbox_(std::move(mailbox)), vf_(vf) {}
  bool Read(uint32_t offset, uint32_t* value) override;
  bool Write(uint32_t offset, uint32_t value) override;
  PfVfMailbox& mailbox() const { return *mailbox_; }
  unsigned vf() const { return vf_; }

 private:
  std::shared_ptr<PfVfMailbox> mailbox_;
  unsigned vf_;
};

// Puts both sides in front of the devices' other behaviours: the PF's
// registers on pf, VF n's on vf (which may be null).
std::shared_ptr<PfVfMailbox> AttachGeldaMailbox(GeldaDevice& pf, GeldaDevice* vf = nullptr,
                                                unsigned vfNumber = 0);

}  // namespace emu
