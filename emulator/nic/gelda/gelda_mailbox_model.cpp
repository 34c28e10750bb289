/*
 * Translates register offsets into calls on one shared PfVfMailbox, which holds the message words
 * and mailbox state. The PF model works out the VF number from the offset, while the VF model has
 * a fixed offset range and adds its own number. Offsets outside the ranges return false, leaving
 * them to the device's other behaviours.
 */
#include "emulator/nic/gelda/gelda_mailbox_model.h"

namespace emu {

namespace {

constexpr uint32_t kBuffers = 0x800;
constexpr uint32_t kBufferStride = 64;
constexpr uint32_t kPfMailboxes = 0xC00;
constexpr uint32_t kVfMailbox = 0xC40;
constexpr uint32_t kCause = 0xC80;
constexpr uint32_t kResetEvents = 0xC88;

}  // namespace

bool GeldaPfMailboxModel::Read(uint32_t offset, uint32_t* value) {
  PfVfMailbox& box = *mailbox_;
  // The range grows with the number of VFs, so a buffer beyond the last VF is not claimed. Offset
  // 0x8C4 is 196 bytes in: VF 3, word 1.
  if (offset >= kBuffers && offset < kBuffers + kBufferStride * box.vfs()) {
    uint32_t at = offset - kBuffers;
    *value = box.Word(at / kBufferStride, (at % kBufferStride) / 4);
  } else if (offset >= kPfMailboxes && offset < kPfMailboxes + 4 * box.vfs()) {
    *value = box.PfRead((offset - kPfMailboxes) / 4);
  } else if (offset == kCause) {
    *value = box.cause;
  } else if (offset == kResetEvents) {
    *value = box.resetEvents;
  } else {
    return false;
  }
  return true;
}

// Decodes offsets exactly as Read does; the two must change together.
bool GeldaPfMailboxModel::Write(uint32_t offset, uint32_t value) {
  PfVfMailbox& box = *mailbox_;
  if (offset >= kBuffers && offset < kBuffers + kBufferStride * box.vfs()) {
    uint32_t at = offset - kBuffers;
    box.SetWord(at / kBufferStride, (at % kBufferStride) / 4, value);
  } else if (offset >= kPfMailboxes && offset < kPfMailboxes + 4 * box.vfs()) {
    box.PfWrite((offset - kPfMailboxes) / 4, value);
  } else if (offset == kCause) {
    box.WriteCause(value);
  } else if (offset == kResetEvents) {
    box.WriteResetEvents(value);
  } else {
    return false;
  }
  return true;
}

bool GeldaVfMailboxModel::Read(uint32_t offset, uint32_t* value) {
  // Each VF finds its buffer at the same offset; vf_ alone picks which one is touched.
  if (offset >= kBuffers && offset < kBuffers + 4 * PfVfMailbox::kWords) {
    *value = mailbox_->Word(vf_, (offset - kBuffers) / 4);
  } else if (offset == kVfMailbox) {
    *value = mailbox_->VfRead(vf_);
  } else {
    return false;
  }
  return true;
}

bool GeldaVfMailboxModel::Write(uint32_t offset, uint32_t value) {
  if (offset >= kBuffers && offset < kBuffers + 4 * PfVfMailbox::kWords) {
    mailbox_->SetWord(vf_, (offset - kBuffers) / 4, value);
  } else if (offset == kVfMailbox) {
    mailbox_->VfWrite(vf_, value);
  } else {
    return false;
  }
  return true;
}

// The models and the caller share ownership, so the mailbox lives until the last of them lets go.
// With a null vf only the PF side is attached, and the caller can play the VF through the returned
// mailbox.
std::shared_ptr<PfVfMailbox> AttachGeldaMailbox(GeldaDevice& pf, GeldaDevice* vf,
                                                unsigned vfNumber) {
  auto mailbox = std::make_shared<PfVfMailbox>();
  pf.behaviours.insert(pf.behaviours.begin(), std::make_shared<GeldaPfMailboxModel>(mailbox));
  if (vf != nullptr) {
    vf->behaviours.insert(vf->behaviours.begin(),
                          std::make_shared<GeldaVfMailboxModel>(mailbox, vfNumber));
  }
  return mailbox;
}

}  // namespace emu
