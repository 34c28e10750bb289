// The stand-in module's slots for the EEPROM and external-PHY NVM engines,
// put on an adapter the stand-in opened with its device profile (its BAR 0
// mapped) over the test adapter's EEPROM and PHY management registers
// (emulator/nic/test_adapter/test_adapter_phy_nvm.h), as modules 0, 3 and 5
// fill them:
//
// EepromProfile
//   135           the size in words (sizeInWords, or the part's), filling the
//                 EEPROM information on the way;
//   140-143       words and buffers over the word-access registers; a word at
//                 or beyond the EEPROM information's size is refused, as the
//                 modules do;
//   147           the manageability checks of `layout` (the ASF1 area of the
//                 gigabit layout unless a test names others), in order, each
//                 through the framework's evaluators with the update flag.
// PhyProfile, by kind:
//   all           73 and 253 the current PHY address, 74 the PHY id, 75 and 77
//                 clause-22 registers and 76 and 78 clause-45 registers (page =
//                 device) at the current address over the MDIO engine, 88 and
//                 91 the combined two-wire registers, 407 and 408 the PHY
//                 interface (counted);
//   kNvrFlash     the PHY flash engine in 48, 82, 374-385 (PHY NVM type 2);
//   kEepromI2c,   the PHY EEPROM engine in 82-84, 388-393 and the register
//   kEepromMdio   routers (I2C: 73, 75-78; MDIO: 75 and 77), with PHY-flash
//                 ownership in 374 and 375 counted (PHY NVM type 1);
//   kQa07         the qa07 version functions in 83 and 84.
// A profile lives shorter than the handle.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "emulator/nic/test_adapter/test_adapter_phy_nvm.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"

namespace test_support {

/* ------------------------------------------------------------------------ */
/* EEPROM                                                                   */
/* ------------------------------------------------------------------------ */

// One check of slot 147: an evaluator and its two section parameters.
struct ManageabilityCheck {
  enum Kind { kFirmware, kSideband, kAsf2, kAsf2Checksum, kAsf1 } kind;
  uint32_t first = 0;   // firmware: section start; sideband, ASF2: pointer word; ASF1: CRC word
  uint32_t second = 0;  // ASF1: byte offset
};

struct EepromProfile {
  EepromProfile(VekAdapterHandle handle, std::shared_ptr<emu::TestAdapterPhyNvm> block);
  ~EepromProfile();
  EepromProfile(const EepromProfile&) = delete;
  EepromProfile& operator=(const EepromProfile&) = delete;

  void Install();

  VekAdapterHandle handle;
  std::shared_ptr<emu::TestAdapterPhyNvm> block;
  uint32_t sizeInWords = 0;  // 0: the part's own size
  // The gigabit layout by default: the ASF1 area at byte 128, its CRC in
  // word 247.
  std::vector<ManageabilityCheck> layout = {{ManageabilityCheck::kAsf1, 247, 128}};
  uint32_t donePolls = 100;  // polls 1 us apart before a word access times out
  unsigned checksRun = 0;    // slot 147 calls

 private:
  AdapterFunctions saved_;  // the table before the profile, put back when it goes
};

namespace nvm_detail {

inline std::map<VekAdapterHandle, EepromProfile*>& Eeproms() {
  static std::map<VekAdapterHandle, EepromProfile*> profiles;
  return profiles;
}
inline EepromProfile& EepromOf(VekAdapterHandle handle) { return *Eeproms().at(handle); }

inline uint32_t Register(VekAdapterHandle handle, uint32_t reg) {
  return VekReadRegister32(handle->RegisterWindow + emu::kTestAdapterPhyNvm + reg);
}
inline void SetRegister(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  VekWriteRegister32(handle->RegisterWindow + emu::kTestAdapterPhyNvm + reg, value);
}

inline VekStatus GetEepromSize(VekAdapterHandle handle, uint32_t* size) {
  EepromProfile& p = EepromOf(handle);
  if (handle->Eeprom.SizeInWords == 0) {
    handle->Eeprom.SizeInWords = p.sizeInWords != 0 ? p.sizeInWords : p.block->eeprom.Size();
    handle->Eeprom.Kind = VEK_EEPROM_KIND_SPI;
    handle->Eeprom.Present = 1;
    handle->Eeprom.Detected = 1;
  }
  *size = handle->Eeprom.SizeInWords;
  return VEK_SUCCESS;
}

inline VekStatus WordAccess(VekAdapterHandle handle, uint32_t reg, uint32_t word, uint16_t data,
                            uint16_t* value) {
  uint32_t size = 0;
  GetEepromSize(handle, &size);
  if (word >= size) return VEK_EEPROM_BAD_INDEX;
  SetRegister(handle, reg,
              emu::kEepromStart | word << emu::kEepromAddressShift |
                  uint32_t{data} << emu::kEepromDataShift);
  for (uint32_t poll = 0; poll <= EepromOf(handle).donePolls; ++poll) {
    uint32_t status = Register(handle, reg);
    if (status & emu::kEepromDone) {
      if (value != nullptr) *value = static_cast<uint16_t>(status >> emu::kEepromDataShift);
      return VEK_SUCCESS;
    }
    VekDelayMicroseconds(1);
  }
  return VEK_TIMEOUT_ERROR;
}

inline VekStatus ReadEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t* value) {
  return WordAccess(handle, emu::kEepromReadRegister, word, 0, value);
}
inline VekStatus WriteEeprom16(VekAdapterHandle handle, uint32_t word, uint16_t value) {
  return WordAccess(handle, emu::kEepromWriteRegister, word, value, nullptr);
}
inline VekStatus ReadEepromBuffer16(VekAdapterHandle handle, uint32_t first, uint32_t count,
                                    uint16_t* words) {
  for (uint32_t i = 0; i < count; ++i) {
    VekStatus status = ReadEeprom16(handle, first + i, &words[i]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}
inline VekStatus WriteEepromBuffer16(VekAdapterHandle handle, uint32_t first, uint32_t count,
                                     uint16_t* words) {
  for (uint32_t i = 0; i < count; ++i) {
    VekStatus status = WriteEeprom16(handle, first + i, words[i]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

inline VekStatus ManageabilityCrcs(VekAdapterHandle handle, uint16_t* image, uint32_t size,
                                   uint8_t update) {
  EepromProfile& p = EepromOf(handle);
  ++p.checksRun;
  for (const ManageabilityCheck& c : p.layout) {
    VekStatus status = VEK_SUCCESS;
    switch (c.kind) {
      case ManageabilityCheck::kFirmware:
        status = _VekEvaluateEepromFwCrc(handle, image, size, c.first, update);
        break;
      case ManageabilityCheck::kSideband:
        status = _VekEvaluateEepromSidebandCrc(handle, image, size, c.first, update);
        break;
      case ManageabilityCheck::kAsf2:
        status = _VekEvaluateEepromAsf2Crc(handle, image, size, c.first, update);
        break;
      case ManageabilityCheck::kAsf2Checksum:
        status = _VekEvaluateEepromAsf2Checksum(handle, image, size, 0, 0, update);
        break;
      case ManageabilityCheck::kAsf1:
        status = _VekEvaluateEepromAsf1Crc(handle, image, size, static_cast<uint16_t>(c.first),
                                           c.second, update);
        break;
    }
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}

}  // namespace nvm_detail

inline EepromProfile::EepromProfile(VekAdapterHandle h, std::shared_ptr<emu::TestAdapterPhyNvm> b)
    : handle(h), block(std::move(b)), saved_(h->Functions) {
  nvm_detail::Eeproms()[handle] = this;
  Install();
}

inline EepromProfile::~EepromProfile() {
  nvm_detail::Eeproms().erase(handle);
  handle->Functions = saved_;
}

inline void EepromProfile::Install() {
  AdapterFunctions& t = handle->Functions;
  t.GetEepromSize = nvm_detail::GetEepromSize;
  t.ReadEeprom16 = nvm_detail::ReadEeprom16;
  t.WriteEeprom16 = nvm_detail::WriteEeprom16;
  t.ReadEepromBuffer16 = nvm_detail::ReadEepromBuffer16;
  t.WriteEepromBuffer16 = nvm_detail::WriteEepromBuffer16;
  t.ValidateManageabilityCrcs = nvm_detail::ManageabilityCrcs;
}

/* ------------------------------------------------------------------------ */
/* External PHYs                                                            */
/* ------------------------------------------------------------------------ */

enum class PhyKind { kNvrFlash, kEepromI2c, kEepromMdio, kQa07 };

struct PhyProfile {
  PhyProfile(VekAdapterHandle handle, std::shared_ptr<emu::TestAdapterPhyNvm> block, PhyKind kind,
             uint32_t phyAddress);
  ~PhyProfile();
  PhyProfile(const PhyProfile&) = delete;
  PhyProfile& operator=(const PhyProfile&) = delete;

  void Install();

  VekAdapterHandle handle;
  std::shared_ptr<emu::TestAdapterPhyNvm> block;
  PhyKind kind;
  uint32_t phyAddress;
  uint32_t phyId = 0x31C31C12;
  VekStatus phyIdResult = VEK_SUCCESS;
  uint32_t readyPolls = 1000;  // polls 1 us apart before an MDIO access fails
  // Register accesses that reached the MDIO engine or the two-wire front
  // end, and their failures.
  unsigned mdioAccesses = 0;
  unsigned i2cAccesses = 0;
  // The modules' own PHY-flash ownership of the EEPROM kinds, counted; the
  // acquisition numbered failAcquisition (from 1) fails.
  unsigned flashAcquisitions = 0;
  unsigned flashReleases = 0;
  unsigned failAcquisition = 0;
  unsigned interfaceAcquisitions = 0;
  unsigned interfaceReleases = 0;

 private:
  AdapterFunctions saved_;
};

namespace nvm_detail {

inline std::map<VekAdapterHandle, PhyProfile*>& Phys() {
  static std::map<VekAdapterHandle, PhyProfile*> profiles;
  return profiles;
}
inline PhyProfile& PhyOf(VekAdapterHandle handle) { return *Phys().at(handle); }

inline VekStatus Mdio(VekAdapterHandle handle, unsigned op, unsigned reg, uint16_t data,
                      uint16_t* value) {
  PhyProfile& p = PhyOf(handle);
  ++p.mdioAccesses;
  SetRegister(handle, emu::kMdioCommandRegister,
              emu::kMdioStart | op << emu::kMdioOpShift |
                  (p.phyAddress & 31) << emu::kMdioPhyShift |
                  (reg & 31) << emu::kMdioRegisterShift | data);
  for (uint32_t poll = 0; poll <= p.readyPolls; ++poll) {
    uint32_t status = Register(handle, emu::kMdioCommandRegister);
    if (status & emu::kMdioReady) {
      if (status & emu::kMdioError) return VEK_HARDWARE_FAILURE;
      if (value != nullptr) *value = static_cast<uint16_t>(status);
      return VEK_SUCCESS;
    }
    VekDelayMicroseconds(1);
  }
  return VEK_TIMEOUT_ERROR;
}

inline VekStatus ReadPhy22(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  return Mdio(handle, 0, reg, 0, value);
}
inline VekStatus WritePhy22(VekAdapterHandle handle, uint32_t reg, uint16_t value) {
  return Mdio(handle, 1, reg, value, nullptr);
}
inline VekStatus ReadPhy45(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                           uint16_t* value) {
  VekStatus status = Mdio(handle, 2, device, static_cast<uint16_t>(reg), nullptr);
  return status != VEK_SUCCESS ? status : Mdio(handle, 4, device, 0, value);
}
inline VekStatus WritePhy45(VekAdapterHandle handle, uint32_t device, uint32_t reg,
                            uint16_t value) {
  VekStatus status = Mdio(handle, 2, device, static_cast<uint16_t>(reg), nullptr);
  return status != VEK_SUCCESS ? status : Mdio(handle, 3, device, value, nullptr);
}

inline VekStatus I2c(VekAdapterHandle handle, bool read, uint16_t reg, uint16_t data,
                     uint8_t device, uint16_t* value) {
  ++PhyOf(handle).i2cAccesses;
  SetRegister(handle, emu::kI2cDataRegister, data);
  SetRegister(
      handle, emu::kI2cCommandRegister,
      emu::kI2cStart | (read ? emu::kI2cRead : 0) | uint32_t{device} << emu::kI2cDeviceShift | reg);
  uint32_t status = Register(handle, emu::kI2cCommandRegister);
  if ((status & emu::kI2cDone) == 0 || (status & emu::kI2cError)) return VEK_HARDWARE_FAILURE;
  if (value != nullptr) *value = static_cast<uint16_t>(Register(handle, emu::kI2cDataRegister));
  return VEK_SUCCESS;
}
inline VekStatus ReadI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t* value,
                                 uint8_t device) {
  return I2c(handle, true, reg, 0, device, value);
}
inline VekStatus WriteI2CCombined(VekAdapterHandle handle, uint16_t reg, uint16_t value,
                                  uint8_t device) {
  return I2c(handle, false, reg, value, device, nullptr);
}

inline uint32_t GetPhyAddress(VekAdapterHandle handle) { return PhyOf(handle).phyAddress; }
inline VekStatus SetPhyAddress(VekAdapterHandle handle, uint32_t address) {
  PhyOf(handle).phyAddress = address;
  return VEK_SUCCESS;
}
inline VekStatus GetPhyId(VekAdapterHandle handle, uint32_t* id) {
  PhyProfile& p = PhyOf(handle);
  if (p.phyIdResult == VEK_SUCCESS) *id = p.phyId;
  return p.phyIdResult;
}

inline VekStatus AcquireInterface(VekAdapterHandle handle) {
  ++PhyOf(handle).interfaceAcquisitions;
  return VEK_SUCCESS;
}
inline VekStatus ReleaseInterface(VekAdapterHandle handle) {
  ++PhyOf(handle).interfaceReleases;
  return VEK_SUCCESS;
}
inline VekStatus AcquireEepromOwnership(VekAdapterHandle handle) {
  PhyProfile& p = PhyOf(handle);
  ++p.flashAcquisitions;
  return p.flashAcquisitions == p.failAcquisition ? VEK_RESOURCE_BUSY : VEK_SUCCESS;
}
inline VekStatus ReleaseEepromOwnership(VekAdapterHandle handle) {
  ++PhyOf(handle).flashReleases;
  return VEK_SUCCESS;
}

}  // namespace nvm_detail

inline PhyProfile::PhyProfile(VekAdapterHandle h, std::shared_ptr<emu::TestAdapterPhyNvm> b,
                              PhyKind k, uint32_t address)
    : handle(h), block(std::move(b)), kind(k), phyAddress(address), saved_(h->Functions) {
  nvm_detail::Phys()[handle] = this;
  Install();
}

inline PhyProfile::~PhyProfile() {
  nvm_detail::Phys().erase(handle);
  handle->Functions = saved_;
}

inline void PhyProfile::Install() {
  using namespace nvm_detail;
  AdapterFunctions& t = handle->Functions;
  t.GetPhyAddress = GetPhyAddress;
  t.SetPhyAddress = SetPhyAddress;
  t.GetPhyId = GetPhyId;
  t.ReadPhyRegister16 = ReadPhy22;
  t.WritePhyRegister16 = WritePhy22;
  t.ReadPhyRegister16Ex = ReadPhy45;
  t.WritePhyRegister16Ex = WritePhy45;
  t.ReadI2CCombined = ReadI2CCombined;
  t.WriteI2CCombined = WriteI2CCombined;
  t.AcquirePhyInterfaceOwnership = AcquireInterface;
  t.ReleasePhyInterfaceOwnership = ReleaseInterface;
  switch (kind) {
    case PhyKind::kNvrFlash:
      handle->Phy.NvmType = 2;
      t.ResetPhy = _VekAquantiaResetPhy;
      t.GetPhyFirmwareVersion = _VekAquantiaGetExternalPhyFirmwareVersion;
      t.AcquirePhyFlashOwnership = _VekAquantiaPreparePhyFlash;
      t.ReleasePhyFlashOwnership = _VekAquantiaReleasePhyFlash;
      t.GetPhyFlashInfo = _VekAquantiaDetectPhyFlash;
      t.ErasePhyFlash = _VekAquantiaErasePhyFlash;
      t.ReadPhyFlash8 = _VekAquantiaReadPhyFlash8;
      t.WritePhyFlash8 = _VekAquantiaWritePhyFlash8;
      t.ReadPhyFlash16 = _VekReadPhyFlash16;
      t.ReadPhyFlash32 = _VekReadPhyFlash32;
      t.WritePhyFlash16 = _VekWritePhyFlash16;
      t.WritePhyFlash32 = _VekWritePhyFlash32;
      t.ReadPhyFlashImage = _VekAquantiaReadPhyFlashImage;
      t.WritePhyFlashImage = _VekAquantiaWritePhyFlashImage;
      break;
    case PhyKind::kEepromI2c:
    case PhyKind::kEepromMdio:
      handle->Phy.NvmType = 1;
      t.AcquirePhyFlashOwnership = AcquireEepromOwnership;
      t.ReleasePhyFlashOwnership = ReleaseEepromOwnership;
      t.GetPhyFirmwareVersion = _VekCortinaGetPhyFirmwareVersion;
      t.GetPhyFirmwareVersionEx = _VekCortinaGetPhyFirmwareVersionEx;
      t.GetPhyFirmwareVersionExString = _VekCortinaGetPhyFirmwareVersionExString;
      t.ReadPhyEeprom8 = _VekCortinaReadPhyEeprom8;
      t.WritePhyEeprom8 = _VekCortinaWritePhyEeprom8;
      t.ErasePhyEeprom = _VekCortinaErasePhyEeprom;
      t.ReadPhyEepromImage = _VekCortinaReadPhyEepromImage;
      t.WritePhyEepromImage = _VekCortinaWritePhyEepromImage;
      if (kind == PhyKind::kEepromI2c) {
        t.GetPhyEepromInfo = _VekCortinaDetectI2CPhyEeprom;
        t.GetPhyAddress = _VekCortinaGetI2CPhyAddress;
        t.ReadPhyRegister16 = _VekCortinaReadI2CPhyRegister16;
        t.WritePhyRegister16 = _VekCortinaWriteI2CPhyRegister16;
        t.ReadPhyRegister16Ex = _VekCortinaReadI2CPhyRegister16Ex;
        t.WritePhyRegister16Ex = _VekCortinaWriteI2CPhyRegister16Ex;
      } else {
        t.GetPhyEepromInfo = _VekCortinaDetectMdioPhyEeprom;
        t.ReadPhyRegister16 = _VekCortinaReadMdioPhyRegister16;
        t.WritePhyRegister16 = _VekCortinaWriteMdioPhyRegister16;
      }
      break;
    case PhyKind::kQa07:
      t.GetPhyFirmwareVersionEx = _VekQa07GetPhyFirmwareVersionEx;
      t.GetPhyFirmwareVersionExString = _VekQa07GetPhyFirmwareVersionExString;
      break;
  }
}

}  // namespace test_support
