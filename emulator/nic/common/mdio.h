// The management bus between a MAC and its PHYs: up to 32 devices by PHY
// address, each answering clause-22 registers (0-31) and/or clause-45
// registers (a device number, MMD, and a 16-bit register). An empty address
// does not answer: reads see the bus idle, 0xFFFF. A clause-45 register is
// reached as on the wire: an address cycle latches the register of a device,
// then read, write or read-with-post-increment cycles use it.
//
// MdioRegisterEngine is the MAC's register-style front end (address,
// register, data, operation, ready and error), which each family maps onto
// its own register bits: a started transaction runs on the bus at once and
// shows ready after a virtual delay and a number of polls. Faults: never
// ready, the error bit, a wrong register number handed back, and errors for
// a PHY that does not answer (off by default: such reads give 0xFFFF
// without error).
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "emulator/core/clock.h"

namespace emu {

class MdioDevice {
 public:
  virtual ~MdioDevice() = default;
  // False: the device does not answer (or the access failed); reads then see 0xFFFF.
  virtual bool Read22(unsigned reg, uint16_t* value) {
    (void)reg;
    *value = 0xFFFF;
    return false;
  }
  virtual bool Write22(unsigned reg, uint16_t value) {
    (void)reg;
    (void)value;
    return false;
  }
  virtual bool Read45(unsigned mmd, uint16_t reg, uint16_t* value) {
    (void)mmd;
    (void)reg;
    *value = 0xFFFF;
    return false;
  }
  virtual bool Write45(unsigned mmd, uint16_t reg, uint16_t value) {
    (void)mmd;
    (void)reg;
    (void)value;
    return false;
  }
};

class MdioBus {
 public:
  void Attach(unsigned address, std::shared_ptr<MdioDevice> device);
  void Detach(unsigned address) { Attach(address, nullptr); }
  MdioDevice* At(unsigned address) const;

  bool Read22(unsigned address, unsigned reg, uint16_t* value);
  bool Write22(unsigned address, unsigned reg, uint16_t value);
  // Clause 45 cycles.
  bool Address45(unsigned address, unsigned mmd, uint16_t reg);
  bool Read45(unsigned address, unsigned mmd, uint16_t* value, bool postIncrement = false);
  bool Write45(unsigned address, unsigned mmd, uint16_t value);
  // Address and read or write in one go.
  bool ReadRegister45(unsigned address, unsigned mmd, uint16_t reg, uint16_t* value);
  bool WriteRegister45(unsigned address, unsigned mmd, uint16_t reg, uint16_t value);

  uint64_t transactions = 0;

 private:
  std::shared_ptr<MdioDevice> devices_[32];
  std::map<uint32_t, uint16_t> latched_;  // address << 8 | mmd -> register
};

enum class MdioOp { kRead22, kWrite22, kAddress45, kWrite45, kRead45, kReadIncrement45 };

struct MdioEngineFaults {
  bool neverReady = false;
  bool error = false;
  int wrongRegister = -1;  // >= 0: this register number is handed back
  bool absentIsError = false;
};

struct MdioTransaction {
  MdioOp op;
  unsigned phy = 0;
  unsigned reg = 0;   // clause-22 register, or the MMD for clause 45
  uint16_t data = 0;  // written, or read back
  bool answered = true;
};

class MdioRegisterEngine {
 public:
  MdioRegisterEngine(const VirtualClock& clock, MdioBus& bus) : clock_(clock), bus_(bus) {}

  // reg is the clause-22 register, or the MMD for clause-45 operations; data
  // is written (or is the register of an address cycle).
  void Start(MdioOp op, unsigned phy, unsigned reg, uint16_t data);
  // One look at the ready bit; counts as a poll.
  bool Ready();
  bool Error() const;
  uint16_t Data() const { return data_; }
  unsigned Register() const;  // the register number handed back
  unsigned Phy() const { return phy_; }
  bool Busy() const { return started_ && !Finished(); }

  uint64_t readyNs = 20000;
  uint32_t readyAfterPolls = 0;  // polls that still read busy
  MdioEngineFaults faults;
  std::vector<MdioTransaction> log;

 private:
  bool Finished() const;

  const VirtualClock& clock_;
  MdioBus& bus_;
  bool started_ = false;
  uint32_t polls_ = 0;
  uint64_t startNs_ = 0;
  unsigned phy_ = 0;
  unsigned reg_ = 0;
  uint16_t data_ = 0;
  bool answered_ = true;
};

}  // namespace emu
