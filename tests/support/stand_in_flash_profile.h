// The stand-in module's NIC flash, put on an adapter the stand-in opened with
// its device profile (BAR 0 mapped) over the test adapter's flash front ends
// (emulator/nic/test_adapter/test_adapter_flash.h), as the family modules
// fill it. By road:
//   kBitBang   FlashInfo's line description (FLCTL, FLDATA) with a begin
//              hook that asks for the grant and an end hook that drops the
//              request (nested brackets hold the lines until the outermost
//              ends); the bit-banged functions in 173-175, 180-184 and
//              UnprotectFlash (207); the write enable (178) takes the lines
//              and sends the serial write enable, the write disable (179)
//              sends 0x04 and gives them back, so that byte writes between
//              them reach the part; identification by the serial commands;
//              the flash size is the part's.
//   kWindow    the same lines and serial erase, and the window mapped: its
//              accessors in 173-175 and 180-182 (the WithSemaphore forms
//              when semaphoreAccessors is set), the write enable on FLWE;
//              the flash size is the window's.
//   kParallel  a parallel part in the window: its accessors, FLWE, the
//              generic erase in 183; identification by the software-id
//              sequence.
//   kFlsw      the command-register engine in 173-176, 178-182, 184 and 189.
// Every road: flash ownership over FLSEM in 194 and 195 when the adapter has
// the semaphore; the generic writers and verifiers in 187-190, 196, 199 and
// 200 when genericWriters is set; an invented NVM module map in 165, 166,
// 168, 170, 177 and 185 (modules at fixed flash offsets, the same offsets in
// a combo image), with 147 and 151 recording what the shared-image writer
// asks of them.
// A profile lives shorter than the handle and puts the table back when it
// goes.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "emulator/nic/test_adapter/test_adapter_flash.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"
#include "vek/src/adapter/nvm/flash_engine.h"

namespace test_support {

enum class FlashRoad { kBitBang, kWindow, kParallel, kFlsw };

struct NvmModuleEntry {
  uint32_t offset = 0;  // in the flash and in a combo image
  uint32_t size = 0;
};

struct SharedEepromWrite {
  std::vector<uint16_t> words;
  uint8_t keepImageMac;
  uint8_t firmwarePointers;
};

struct FlashProfile {
  FlashProfile(VekAdapterHandle handle, std::shared_ptr<emu::TestAdapterFlash> flash,
               FlashRoad road);
  ~FlashProfile();
  FlashProfile(const FlashProfile&) = delete;
  FlashProfile& operator=(const FlashProfile&) = delete;

  // Fills the table and FlashInfo's module fields (call again after a change
  // of the settings below); maps the window once.
  void Install();
  // The module's identification at set-up: the serial commands or the
  // parallel software-id sequence; also sets the flash size.
  VekStatus Identify();

  VekAdapterHandle handle;
  std::shared_ptr<emu::TestAdapterFlash> flash;
  FlashRoad road;

  bool hooks = true;                // begin and end hooks (serial lines)
  uint32_t grantPolls = 100;        // begin hook: grant polls 10 us apart
  bool semaphoreAccessors = false;  // kWindow: the WithSemaphore accessors
  bool genericWriters = true;
  // Slot 198: a verify start offset when set.
  bool verifyStart = false;
  uint32_t verifyStartOffset = 0;
  std::map<uint32_t, NvmModuleEntry> modules;
  std::set<uint32_t> emptyInImage;  // modules a combo image leaves empty
  VekStatus updateModuleResult = VEK_SUCCESS;
  VekStatus sharedEepromResult = VEK_SUCCESS;

  unsigned beginHooks = 0;
  unsigned endHooks = 0;
  unsigned bracketDepth = 0;  // brackets open now
  unsigned refusedHooks = 0;  // begin hooks that got no grant
  unsigned manageabilityUpdates = 0;
  std::vector<uint32_t> moduleSizeQueries;  // ids asked of slot 168
  std::vector<uint32_t> supportQueries;     // ids asked of slot 165
  std::vector<uint32_t> updatedModules;     // slot 185
  std::vector<SharedEepromWrite> sharedEepromWrites;

 private:
  AdapterFunctions saved_;
  uint64_t windowMapped_ = 0;
  uint32_t windowLength_ = 0;
};

namespace flash_detail {

inline std::map<VekAdapterHandle, FlashProfile*>& Profiles() {
  static std::map<VekAdapterHandle, FlashProfile*> profiles;
  return profiles;
}
inline FlashProfile& Of(VekAdapterHandle handle) { return *Profiles().at(handle); }

inline uint32_t Reg(VekAdapterHandle handle, uint32_t offset) {
  return VekReadRegister32(handle->RegisterWindow + offset);
}
inline void SetReg(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  VekWriteRegister32(handle->RegisterWindow + offset, value);
}

// The lines: requested from the adapter's firmware, then idle (deselected,
// data-in and clock low).
inline VekStatus BeginHook(VekAdapterHandle handle) {
  FlashProfile& p = Of(handle);
  ++p.beginHooks;
  if (p.bracketDepth != 0) {
    ++p.bracketDepth;
    return VEK_SUCCESS;
  }
  uint32_t lines = Reg(handle, emu::kTestAdapterFlashLines) | emu::kFlashLineRequest;
  SetReg(handle, emu::kTestAdapterFlashLines, lines);
  bool granted = false;
  for (uint32_t poll = 0; poll < p.grantPolls && !granted; ++poll) {
    granted = (Reg(handle, emu::kTestAdapterFlashLines) & emu::kFlashLineGrant) != 0;
    if (!granted) VekDelayMicroseconds(10);
  }
  if (!granted) {
    ++p.refusedHooks;
    SetReg(handle, emu::kTestAdapterFlashLines, lines & ~emu::kFlashLineRequest);
    return VEK_FLASH_BUSY;
  }
  SetReg(handle, emu::kTestAdapterFlashLines,
         (lines | emu::kFlashLineSelect) & ~emu::kFlashLineClock);
  SetReg(handle, emu::kTestAdapterFlashData,
         Reg(handle, emu::kTestAdapterFlashData) & ~emu::kFlashDataIn);
  p.bracketDepth = 1;
  return VEK_SUCCESS;
}

inline VekStatus EndHook(VekAdapterHandle handle) {
  FlashProfile& p = Of(handle);
  ++p.endHooks;
  if (p.bracketDepth > 1) {
    --p.bracketDepth;
    return VEK_SUCCESS;
  }
  p.bracketDepth = 0;
  SetReg(handle, emu::kTestAdapterFlashLines,
         Reg(handle, emu::kTestAdapterFlashLines) & ~emu::kFlashLineRequest);
  return VEK_SUCCESS;
}

// The write enable of the bit-banged road opens a bracket that the write
// disable closes.
inline VekStatus SerialWriteEnable(VekAdapterHandle handle) {
  VekStatus status = _VekFlashBegin(handle);
  if (status != VEK_SUCCESS) return status;
  _VekSerialFlashWriteEnable(handle);
  return VEK_SUCCESS;
}
inline VekStatus SerialWriteDisable(VekAdapterHandle handle) {
  if (Of(handle).bracketDepth == 0) return VEK_SUCCESS;
  _VekSerialFlashWriteDisable(handle);
  _VekFlashEnd(handle);
  return VEK_SUCCESS;
}

// The window's write enable.
inline VekStatus WindowWriteEnable(VekAdapterHandle handle) {
  SetReg(handle, emu::kTestAdapterFlashWriteEnable, 1);
  return VEK_SUCCESS;
}
inline VekStatus WindowWriteDisable(VekAdapterHandle handle) {
  SetReg(handle, emu::kTestAdapterFlashWriteEnable, 0);
  return VEK_SUCCESS;
}

inline VekStatus AcquireOwnership(VekAdapterHandle handle, uint8_t) {
  SetReg(handle, emu::kTestAdapterFlashSemaphore, 1);
  return (Reg(handle, emu::kTestAdapterFlashSemaphore) & 1) != 0 ? VEK_SUCCESS : VEK_FLASH_BUSY;
}
inline VekStatus ReleaseOwnership(VekAdapterHandle handle) {
  SetReg(handle, emu::kTestAdapterFlashSemaphore, 0);
  return VEK_SUCCESS;
}

inline uint8_t IsModuleSupported(VekAdapterHandle handle, uint32_t id) {
  FlashProfile& p = Of(handle);
  p.supportQueries.push_back(id);
  return p.modules.count(id) != 0 ? 1 : 0;
}
inline uint8_t IsModuleSigned(VekAdapterHandle, uint32_t id) { return id == 1 ? 1 : 0; }
inline VekStatus ModuleSize(VekAdapterHandle handle, uint32_t id, uint32_t* size) {
  FlashProfile& p = Of(handle);
  p.moduleSizeQueries.push_back(id);
  auto it = p.modules.find(id);
  if (it == p.modules.end()) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  *size = it->second.size;
  return VEK_SUCCESS;
}
inline VekStatus ModuleFromImage(VekAdapterHandle handle, uint32_t id, uint8_t* image,
                                 uint32_t imageSize, uint8_t** module, uint32_t* moduleSize) {
  FlashProfile& p = Of(handle);
  auto it = p.modules.find(id);
  if (it == p.modules.end()) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  if (p.emptyInImage.count(id) != 0) return VEK_FLASH_REGION_EMPTY;
  if (static_cast<uint64_t>(it->second.offset) + it->second.size > imageSize) {
    return VEK_FLASH_BAD_IMAGE;
  }
  *module = image + it->second.offset;
  *moduleSize = it->second.size;
  return VEK_SUCCESS;
}
inline VekStatus ReadModule(VekAdapterHandle handle, uint32_t id, uint32_t offset, uint8_t* buffer,
                            uint32_t size) {
  FlashProfile& p = Of(handle);
  auto it = p.modules.find(id);
  if (it == p.modules.end()) return VEK_DEVICE_NOT_SUPPORTED_BY_MODULE;
  for (uint32_t i = 0; i < size; ++i) {
    VekStatus status = VekReadFlash8(handle, it->second.offset + offset + i, &buffer[i]);
    if (status != VEK_SUCCESS) return status;
  }
  return VEK_SUCCESS;
}
inline VekStatus UpdateModule(VekAdapterHandle handle, uint32_t id, uint32_t, uint8_t*, uint32_t) {
  FlashProfile& p = Of(handle);
  p.updatedModules.push_back(id);
  return p.updateModuleResult;
}
inline VekStatus ManageabilityCrcs(VekAdapterHandle handle, uint16_t*, uint32_t, uint8_t update) {
  if (update == 1) ++Of(handle).manageabilityUpdates;
  return VEK_SUCCESS;
}
inline VekStatus WriteSharedEeprom(VekAdapterHandle handle, uint16_t* words, uint32_t count,
                                   uint8_t keepImageMac, uint8_t firmwarePointers, uint16_t*) {
  FlashProfile& p = Of(handle);
  p.sharedEepromWrites.push_back(
      {std::vector<uint16_t>(words, words + count), keepImageMac, firmwarePointers});
  return p.sharedEepromResult;
}
inline VekStatus VerifyStartOffset(VekAdapterHandle handle, uint32_t* offset) {
  *offset = Of(handle).verifyStartOffset;
  return VEK_SUCCESS;
}

}  // namespace flash_detail

inline FlashProfile::FlashProfile(VekAdapterHandle h, std::shared_ptr<emu::TestAdapterFlash> f,
                                  FlashRoad r)
    : handle(h), flash(std::move(f)), road(r), saved_(h->Functions) {
  flash_detail::Profiles()[handle] = this;
  Install();
}

inline FlashProfile::~FlashProfile() {
  // A record freed and made again at the same address may carry a newer
  // profile: that one is left alone.
  auto it = flash_detail::Profiles().find(handle);
  bool mine = it != flash_detail::Profiles().end() && it->second == this;
  if (mine && _VekIsHandleValidFunc(handle, __FILE__, __LINE__)) {
    handle->Functions = saved_;
    handle->Flash.FlashWindow = 0;
    handle->Flash.BeginHook = nullptr;
    handle->Flash.EndHook = nullptr;
  }
  if (windowMapped_ != 0) VekUnmapAddress(windowMapped_, flash->windowBase, windowLength_);
  if (mine) flash_detail::Profiles().erase(it);
}

inline void FlashProfile::Install() {
  using namespace flash_detail;
  AdapterFunctions& t = handle->Functions;
  FlashInfo& info = handle->Flash;
  const bool lines = road == FlashRoad::kBitBang || road == FlashRoad::kWindow;
  if (lines) {
    info.ClockSelectRegister = emu::kTestAdapterFlashLines;
    info.ClockMask = emu::kFlashLineClock;
    info.SelectMask = emu::kFlashLineSelect;
    info.DataRegister = emu::kTestAdapterFlashData;
    info.DataInMask = emu::kFlashDataIn;
    info.DataOutMask = emu::kFlashDataOut;
    info.DataOutShift = emu::kFlashDataOutShift;
    info.BeginHook = hooks ? BeginHook : nullptr;
    info.EndHook = hooks ? EndHook : nullptr;
    t.EraseFlashImage = _VekSerialEraseFlashImage;
    t.EraseFlashRegion = _VekSerialEraseFlashRegion;
    t.UnprotectFlash = _VekSerialFlashWriteStatusRegister;
  }
  if ((road == FlashRoad::kWindow || road == FlashRoad::kParallel) && windowMapped_ == 0 &&
      flash->windowBase != 0) {
    windowLength_ = flash->windowSize;
    if (VekMmapAddress(&windowMapped_, flash->windowBase, &windowLength_) == VEK_SUCCESS) {
      info.FlashAddress = flash->windowBase;
      info.FlashWindow = windowMapped_;
      info.FlashSize = flash->windowSize;
    }
  }
  switch (road) {
    case FlashRoad::kBitBang:
      t.ReadFlash8 = VekSerialReadFlash8;
      t.ReadFlash16 = VekSerialReadFlash16;
      t.ReadFlash32 = VekSerialReadFlash32;
      t.WriteFlash8 = VekSerialWriteFlash8;
      t.WriteFlash16 = VekSerialWriteFlash16;
      t.WriteFlash32 = VekSerialWriteFlash32;
      t.FlashWriteEnable = SerialWriteEnable;
      t.FlashWriteDisable = SerialWriteDisable;
      break;
    case FlashRoad::kWindow:
    case FlashRoad::kParallel:
      t.ReadFlash8 = semaphoreAccessors ? VekMemReadFlash8WithSemaphore : VekMemReadFlash8;
      t.ReadFlash16 = semaphoreAccessors ? VekMemReadFlash16WithSemaphore : VekMemReadFlash16;
      t.ReadFlash32 = semaphoreAccessors ? VekMemReadFlash32WithSemaphore : VekMemReadFlash32;
      t.WriteFlash8 = semaphoreAccessors ? VekMemWriteFlash8WithSemaphore : VekMemWriteFlash8;
      t.WriteFlash16 = semaphoreAccessors ? VekMemWriteFlash16WithSemaphore : VekMemWriteFlash16;
      t.WriteFlash32 = semaphoreAccessors ? VekMemWriteFlash32WithSemaphore : VekMemWriteFlash32;
      t.FlashWriteEnable = WindowWriteEnable;
      t.FlashWriteDisable = WindowWriteDisable;
      if (road == FlashRoad::kParallel) t.EraseFlashImage = VekGenericEraseFlashImage;
      if (semaphoreAccessors) t.ReadFlashImage = VekMemReadFlashImageWithSemaphore;
      break;
    case FlashRoad::kFlsw:
      info.CommandRegister = emu::kTestAdapterFlswCommand;
      info.CommandDataRegister = emu::kTestAdapterFlswData;
      info.BurstRegister = emu::kTestAdapterFlswBurst;
      t.ReadFlash32 = VekFlswReadFlash32;
      t.ReadFlash16 = VekFlswReadFlash16;
      t.ReadFlash8 = VekFlswReadFlash8;
      t.WriteFlash32 = VekFlswWriteFlash32;
      t.WriteFlash16 = VekFlswWriteFlash16;
      t.WriteFlash8 = VekFlswWriteFlash8;
      t.FlashWriteEnable = _VekFlswFlashWriteEnable;
      t.FlashWriteDisable = _VekFlswFlashWriteDisable;
      t.EraseFlashRegion = VekFlswEraseFlashRegion;
      t.ReadFlashImage = _VekFlswReadFlashImage;
      t.WriteFlashRegion = _VekFlswWriteFlashRegion;
      break;
  }
  if (flash->semaphore) {
    t.AcquireFlashOwnership = AcquireOwnership;
    t.ReleaseFlashOwnership = ReleaseOwnership;
  }
  if (genericWriters) {
    t.WriteFlashImage = VekGenericWriteFlashImage;
    t.WriteFlashImageEx = VekGenericWriteFlashImageEx;
    if (road != FlashRoad::kFlsw) t.WriteFlashRegion = VekGenericWriteFlashRegion;
    t.WriteFlashRegionEx = VekGenericWriteFlashRegionEx;
    t.VerifyFlash = _VekVerifyFlash;
    t.VerifyNvm = VekGenericVerifyNvm;
    t.VerifyNvmModule = _VekGenericVerifyNvmModule;
  }
  t.GetFlashVerifyStartOffset = verifyStart ? VerifyStartOffset : nullptr;
  t.IsFlashModuleSupported = IsModuleSupported;
  t.IsFlashModuleSigned = IsModuleSigned;
  t.GetFlashModuleSize = ModuleSize;
  t.GetModuleFromComboImage = ModuleFromImage;
  t.ReadFlashModule = ReadModule;
  t.UpdateFlashModule = UpdateModule;
  t.ValidateManageabilityCrcs = ManageabilityCrcs;
  t.WriteSharedEepromImage = WriteSharedEeprom;
}

inline VekStatus FlashProfile::Identify() {
  FlashInfo& info = handle->Flash;
  if (road == FlashRoad::kParallel) {
    uint32_t size = 0;
    uint16_t id = 0;
    VekStatus status = _VekGetFlashIdAndSize(handle, &size, &id);
    info.FlashId = id;
    info.ChipSize = size;
    return status;
  }
  if (road == FlashRoad::kFlsw) {
    // A part the sequencer hides: the protected row, sized by the module.
    uint16_t id = 0xFAFA;
    const FlashChipEntry* row = nullptr;
    _VekGetFlashChipInformationById(&id, &row);
    uint32_t size = flash->flswArray ? flash->flswArray->Size() : 0;
    VekStatus status = _VekSerialPopulateFlashInformation(handle, row, size);
    info.FlashSize = size;
    return status;
  }
  VekStatus status = _VekSerialGetFlashInformation(handle);
  if (road == FlashRoad::kBitBang) info.FlashSize = info.ChipSize;
  return status;
}

}  // namespace test_support
