#include "emulator/nic/common/mdio.h"

namespace emu {

void MdioBus::Attach(unsigned address, std::shared_ptr<MdioDevice> device) {
  if (address < 32) devices_[address] = std::move(device);
}

MdioDevice* MdioBus::At(unsigned address) const {
  return address < 32 ? devices_[address].get() : nullptr;
}

bool MdioBus::Read22(unsigned address, unsigned reg, uint16_t* value) {
  ++transactions;
  *value = 0xFFFF;
  MdioDevice* d = At(address);
  if (d == nullptr || reg > 31) return false;
  if (!d->Read22(reg, value)) {
    *value = 0xFFFF;
    return false;
  }
  return true;
}

bool MdioBus::Write22(unsigned address, unsigned reg, uint16_t value) {
  ++transactions;
  MdioDevice* d = At(address);
  return d != nullptr && reg <= 31 && d->Write22(reg, value);
}

bool MdioBus::Address45(unsigned address, unsigned mmd, uint16_t reg) {
  ++transactions;
  if (At(address) == nullptr || address > 31 || mmd > 31) return false;
  latched_[address << 8 | mmd] = reg;
  return true;
}

bool MdioBus::Read45(unsigned address, unsigned mmd, uint16_t* value, bool postIncrement) {
  ++transactions;
  *value = 0xFFFF;
  MdioDevice* d = At(address);
  if (d == nullptr || mmd > 31) return false;
  uint16_t& reg = latched_[address << 8 | mmd];
  bool ok = d->Read45(mmd, reg, value);
  if (!ok) *value = 0xFFFF;
  if (postIncrement) ++reg;
  return ok;
}

bool MdioBus::Write45(unsigned address, unsigned mmd, uint16_t value) {
  ++transactions;
  MdioDevice* d = At(address);
  if (d == nullptr || mmd > 31) return false;
  return d->Write45(mmd, latched_[address << 8 | mmd], value);
}

bool MdioBus::ReadRegister45(unsigned address, unsigned mmd, uint16_t reg, uint16_t* value) {
  if (!Address45(address, mmd, reg)) {
    *value = 0xFFFF;
    return false;
  }
  return Read45(address, mmd, value);
}

bool MdioBus::WriteRegister45(unsigned address, unsigned mmd, uint16_t reg, uint16_t value) {
  return Address45(address, mmd, reg) && Write45(address, mmd, value);
}

void MdioRegisterEngine::Start(MdioOp op, unsigned phy, unsigned reg, uint16_t data) {
  started_ = true;
  polls_ = 0;
  startNs_ = clock_.NowNs();
  phy_ = phy & 31;
  reg_ = reg & 31;
  data_ = data;
  switch (op) {
    case MdioOp::kRead22:
      answered_ = bus_.Read22(phy_, reg_, &data_);
      break;
    case MdioOp::kWrite22:
      answered_ = bus_.Write22(phy_, reg_, data);
      break;
    case MdioOp::kAddress45:
      answered_ = bus_.Address45(phy_, reg_, data);
      break;
    case MdioOp::kWrite45:
      answered_ = bus_.Write45(phy_, reg_, data);
      break;
    case MdioOp::kRead45:
    case MdioOp::kReadIncrement45:
      answered_ = bus_.Read45(phy_, reg_, &data_, op == MdioOp::kReadIncrement45);
      break;
  }
  log.push_back({op, phy_, reg_, data_, answered_});
}

bool MdioRegisterEngine::Finished() const {
  if (!started_) return true;
  if (faults.neverReady) return false;
  return clock_.NowNs() - startNs_ >= readyNs && polls_ >= readyAfterPolls;
}

bool MdioRegisterEngine::Ready() {
  if (Finished()) return true;
  ++polls_;
  return false;
}

bool MdioRegisterEngine::Error() const {
  if (!Finished()) return false;
  return faults.error || (faults.absentIsError && !answered_);
}

unsigned MdioRegisterEngine::Register() const {
  return faults.wrongRegister >= 0 ? static_cast<unsigned>(faults.wrongRegister) & 31 : reg_;
}

}  // namespace emu
