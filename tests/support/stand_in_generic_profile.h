// The stand-in module's slots for the framework's generic helpers, put on an
// adapter the stand-in opened with its device profile (MAC registers 63-68
// over the mapped BAR 0), as module 0 fills them:
//   63, 66        the generic CSR-window access (csrWindow), the window set
//                 to the test adapter's address and data registers;
//   70, 71, 262,  the generic MSI and MSI-X operations; 72 the table's size
//   266           and 274 the interrupt mask; the MSI-X table mapped from
//                 msixTablePhysical;
//   350-361       OTP over the test adapter's OTP block (otp), with the
//                 generic operations in 352-354 and 361;
//   114, 293      the generic transmit resource count over the descriptor
//                 count;
//   112, 115      a receive queue with receiveWaiting packets;
//   219, 232-236, media type, current queues, queue counts (0 leaves 234 and
//   257, 277      235 empty: one queue), filter counts, maximum packet size,
//                 IPsec associations;
//   304-306       link modes (supportedLinkModes; reportedLinkModes may say
//                 more than it fills).
// The profile lives shorter than the handle: it gives back its mapping when
// it goes.
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <vector>

#include "emulator/nic/test_adapter/test_adapter.h"
#include "emulator/nic/test_adapter/test_adapter_otp.h"
#include "vek.h"
#include "vek/src/adapter/adapter_interface.h"

namespace test_support {

struct GenericProfile {
  GenericProfile(VekAdapterHandle handle, std::shared_ptr<emu::TestAdapterOtp> otpBlock = nullptr);
  ~GenericProfile();
  GenericProfile(const GenericProfile&) = delete;
  GenericProfile& operator=(const GenericProfile&) = delete;

  // Fills the slots from the settings below (call again after a change of
  // csrWindow, otp or msixTablePhysical).
  void Install();

  VekAdapterHandle handle;
  std::shared_ptr<emu::TestAdapterOtp> otp;  // null: no OTP slots
  OtpInfo otpGeometry = {4, 64, 2, 10};      // what InitializeOtp (350) sets

  bool csrWindow = false;
  uint64_t msixTablePhysical = 0;  // 0: no table mapped
  uint32_t msixTableSize = 0;      // slot 72
  uint32_t msixInterruptMask = 0;  // slot 274

  uint32_t txQueues = 0, rxQueues = 0;  // 0: the slots stay empty
  uint32_t currentTxQueue = 0, currentRxQueue = 0;
  uint32_t maxPacketSize = 1518;
  uint32_t filterCounts[3] = {};  // by kind: 1 tuple, 2 flow director
  uint32_t ipsecAssociations = 0;
  uint32_t mediaType = 0;
  uint32_t transmitDescriptors = 0;
  uint32_t receiveWaiting = 0;
  unsigned receives = 0;  // packets taken from the receive queue
  uint32_t linkMode = 0;
  std::vector<uint32_t> supportedLinkModes;
  uint32_t reportedLinkModes = 0;  // 0: as many as supportedLinkModes holds
  std::vector<uint32_t> linkModesSet;

 private:
  uint64_t msixMapped_ = 0;
  uint32_t msixLength_ = 0;
};

namespace generic_detail {

inline std::map<VekAdapterHandle, GenericProfile*>& Profiles() {
  static std::map<VekAdapterHandle, GenericProfile*> profiles;
  return profiles;
}
inline GenericProfile& Of(VekAdapterHandle handle) { return *Profiles().at(handle); }

inline uint32_t OtpRegister(VekAdapterHandle handle, uint32_t reg) {
  return VekReadRegister32(handle->RegisterWindow + emu::kTestAdapterOtp + reg);
}
inline void SetOtpRegister(VekAdapterHandle handle, uint32_t reg, uint32_t value) {
  VekWriteRegister32(handle->RegisterWindow + emu::kTestAdapterOtp + reg, value);
}

inline VekStatus InitializeOtp(VekAdapterHandle handle) {
  handle->Otp = Of(handle).otpGeometry;
  return VEK_SUCCESS;
}
inline VekStatus IsOtpAvailable(VekAdapterHandle handle, uint8_t* available) {
  *available = (OtpRegister(handle, emu::kOtpStatus) & emu::kOtpAvailable) != 0 ? 1 : 0;
  return VEK_SUCCESS;
}
// A write the block refused is a failed access.
inline VekStatus OtpWriteResult(VekAdapterHandle handle) {
  if ((OtpRegister(handle, emu::kOtpStatus) & emu::kOtpRefused) == 0) return VEK_SUCCESS;
  SetOtpRegister(handle, emu::kOtpStatus, emu::kOtpRefused);
  return VEK_OTP_ACCESS_FAILED;
}
inline VekStatus ReadOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  SetOtpRegister(handle, emu::kOtpAddress, offset);
  *value = OtpRegister(handle, emu::kOtpData);
  return VEK_SUCCESS;
}
inline VekStatus WriteOtp32(VekAdapterHandle handle, uint32_t offset, uint32_t value) {
  SetOtpRegister(handle, emu::kOtpAddress, offset);
  SetOtpRegister(handle, emu::kOtpData, value);
  return OtpWriteResult(handle);
}
inline VekStatus GetOtpLockBit(VekAdapterHandle handle, uint32_t offset, uint8_t* lockBit) {
  SetOtpRegister(handle, emu::kOtpAddress, offset);
  *lockBit = static_cast<uint8_t>(OtpRegister(handle, emu::kOtpLock) & 1);
  return VEK_SUCCESS;
}
inline VekStatus SetOtpLockBit(VekAdapterHandle handle, uint32_t offset, uint8_t value) {
  SetOtpRegister(handle, emu::kOtpAddress, offset);
  SetOtpRegister(handle, emu::kOtpLock, value);
  return OtpWriteResult(handle);
}

inline uint32_t MsixSize(VekAdapterHandle handle) { return Of(handle).msixTableSize; }
inline uint32_t MsixMask(VekAdapterHandle handle) { return Of(handle).msixInterruptMask; }
inline uint32_t TxQueues(VekAdapterHandle handle) { return Of(handle).txQueues; }
inline uint32_t RxQueues(VekAdapterHandle handle) { return Of(handle).rxQueues; }
inline uint32_t CurrentTx(VekAdapterHandle handle) { return Of(handle).currentTxQueue; }
inline uint32_t CurrentRx(VekAdapterHandle handle) { return Of(handle).currentRxQueue; }
inline uint32_t FilterCount(VekAdapterHandle handle, uint32_t kind) {
  return kind < 3 ? Of(handle).filterCounts[kind] : 0;
}
inline uint32_t IpSecAssociations(VekAdapterHandle handle) { return Of(handle).ipsecAssociations; }
inline uint32_t MediaType(VekAdapterHandle handle) { return Of(handle).mediaType; }
inline VekStatus MaxPacketSize(VekAdapterHandle handle, uint32_t*) {
  handle->MaxPacketSize = Of(handle).maxPacketSize;
  return VEK_SUCCESS;
}
inline VekStatus TransmitDescriptors(VekAdapterHandle handle, uint32_t, uint32_t* count) {
  *count = Of(handle).transmitDescriptors;
  return VEK_SUCCESS;
}
inline VekStatus ReceiveWaiting(VekAdapterHandle handle, uint32_t, uint32_t* count) {
  *count = Of(handle).receiveWaiting;
  return VEK_SUCCESS;
}
inline VekStatus Receive(VekAdapterHandle handle, uint32_t, void*, uint32_t*, uint32_t*) {
  GenericProfile& profile = Of(handle);
  if (profile.receiveWaiting == 0) return VEK_NO_RECEIVE_PENDING;
  --profile.receiveWaiting;
  ++profile.receives;
  return VEK_SUCCESS;
}
inline uint32_t LinkMode(VekAdapterHandle handle) { return Of(handle).linkMode; }
inline VekStatus SetLinkMode(VekAdapterHandle handle, uint32_t code) {
  Of(handle).linkModesSet.push_back(code);
  Of(handle).linkMode = code;
  return VEK_SUCCESS;
}
inline VekStatus SupportedLinkModes(VekAdapterHandle handle, uint32_t* codes, uint32_t* count) {
  const GenericProfile& profile = Of(handle);
  size_t filled = profile.supportedLinkModes.size() < 128 ? profile.supportedLinkModes.size() : 128;
  for (size_t i = 0; i < filled; ++i) codes[i] = profile.supportedLinkModes[i];
  *count =
      profile.reportedLinkModes != 0 ? profile.reportedLinkModes : static_cast<uint32_t>(filled);
  return VEK_SUCCESS;
}

}  // namespace generic_detail

inline GenericProfile::GenericProfile(VekAdapterHandle h, std::shared_ptr<emu::TestAdapterOtp> o)
    : handle(h), otp(std::move(o)) {
  generic_detail::Profiles()[handle] = this;
  Install();
}

inline GenericProfile::~GenericProfile() {
  if (msixMapped_ != 0) {
    if (_VekIsHandleValidFunc(handle, __FILE__, __LINE__)) handle->MsixTable = 0;
    VekUnmapAddress(msixMapped_, msixTablePhysical, msixLength_);
  }
  generic_detail::Profiles().erase(handle);
}

inline void GenericProfile::Install() {
  using namespace generic_detail;
  AdapterFunctions& table = handle->Functions;
  if (csrWindow) {
    handle->Csr.AddressRegister = emu::kTestAdapterCsrAddress;
    handle->Csr.DataRegister = emu::kTestAdapterCsrData;
    handle->Csr.EnableMask = emu::kTestAdapterCsrEnable;
    table.ReadMacRegister32 = _VekGenericReadMacRegister32Pci;
    table.WriteMacRegister32 = _VekGenericWriteMacRegister32Pci;
  }
  if (msixTablePhysical != 0 && msixMapped_ == 0) {
    msixLength_ = msixTableSize != 0 ? msixTableSize : 16;
    if (VekMmapAddress(&msixMapped_, msixTablePhysical, &msixLength_) == VEK_SUCCESS) {
      handle->MsixTable = msixMapped_;
      handle->MsixTablePhysical = msixTablePhysical;
    }
  }
  table.ReadMsixMemory32 = _VekGenericReadMsixMemory32;
  table.WriteMsixMemory32 = _VekGenericWriteMsixMemory32;
  table.GetMsixMemorySize = MsixSize;
  table.GetAdapterMsiXInterruptMask = MsixMask;
  table.GetMsiXCapabilities = _VekGenericGetMsiXCapabilities;
  table.GetMsiCapabilities = _VekGenericGetMsiCapabilities;
  if (otp) {
    table.InitializeOtp = InitializeOtp;
    table.IsOtpAvailable = IsOtpAvailable;
    table.GetOtpSize = _VekGetOtpSize;
    table.ReadOtp = _VekReadOtp;
    table.WriteOtp = _VekWriteOtp;
    table.ReadOtp32 = ReadOtp32;
    table.WriteOtp32 = WriteOtp32;
    table.GetOtpLockBit = GetOtpLockBit;
    table.SetOtpLockBit = SetOtpLockBit;
    table.GetAvailableOtpSize = _VekGetAvailableOtpSize;
    VekInitializeOtp(handle);
  }
  table.GetTransmitResourceCountOnQueue = _VekGetTransmitResourceCountOnQueue;
  table.GetTransmitDescriptorCountOnQueue = TransmitDescriptors;
  table.GetReceiveResourceCountOnQueue = ReceiveWaiting;
  table.ReceiveDataOnQueue = Receive;
  table.GetTxQueueCount = txQueues != 0 ? TxQueues : nullptr;
  table.GetRxQueueCount = rxQueues != 0 ? RxQueues : nullptr;
  table.GetCurrentTxQueue = CurrentTx;
  table.GetCurrentRxQueue = CurrentRx;
  table.GetFilterCount = FilterCount;
  table.GetIpSecMaxSecurityAssociations = IpSecAssociations;
  table.GetMediaType = MediaType;
  table.GetMaxPacketSize = MaxPacketSize;
  table.GetLinkMode = LinkMode;
  table.SetLinkMode = SetLinkMode;
  table.GetSupportedLinkModes = SupportedLinkModes;
}

}  // namespace test_support
