// The flash of the external 10GBASE-T PHY through its NVR interface (MMD
// 0x1E: 0x100 command and status, 0x104 / 0x105 data high and low), read in
// four-byte groups and written a 256-byte page at a time under the PHY
// semaphore; the retimer's EEPROM arbitrated by the NIC flash ownership; and
// the ta04 firmware version kept in the flash.

#include <string.h>

#include "vek/adapters/module3/module3.h"

namespace {

constexpr uint32_t kMask = 0x80180;
constexpr uint32_t kBufferPartId = 0x2400;
constexpr VekStatus kSemaphoreLost = 0xFFFFFFF0u;

uint32_t PhySemaphore(TervoHw* hw) { return hw->phy.phy_semaphore_mask | TERVO_GSSR_TOKEN_SM; }

bool TakePhySemaphore(TervoHw* hw) {
  return hw->mac.ops.acquire_swfw_sync != nullptr &&
         hw->mac.ops.acquire_swfw_sync(hw, PhySemaphore(hw)) == TERVO_SUCCESS;
}

void GivePhySemaphore(TervoHw* hw) {
  if (hw->mac.ops.release_swfw_sync != nullptr) hw->mac.ops.release_swfw_sync(hw, PhySemaphore(hw));
}

// Polls the NVR status until the bits clear: 0, 0xC86A2007 for a failed
// read, 0xC86A0004 after 3,000 polls.
VekStatus WaitNvr(TervoHw* hw, uint16_t bits) {
  for (int i = 0; i < 3000; ++i) {
    uint16_t value = 0;
    if (tervo_read_phy_reg_mdi(hw, TERVO_PHY_NVR_COMMAND, TERVO_MDIO_VENDOR_DEV, &value) !=
        TERVO_SUCCESS)
      return VEK_INVALID_PHY_REGISTER;
    if ((value & bits) == 0) return VEK_SUCCESS;
    VekDelayMicroseconds(10);
  }
  return VEK_TIMEOUT_ERROR;
}

}  // namespace

namespace {

VekStatus _VekTervoReadAquantiaPhyFlashImageSteps(VekAdapterHandle handle, uint8_t* buffer,
                                                  uint32_t size, VekProgressCallback progress) {
  if (_VekHandleToStructurePtr(handle) == nullptr || buffer == nullptr)
    return VEK_INVALID_PARAMETER;
  TervoHw* hw = _VekTervoHw(handle);
  VekStatus status = _VekModuleAcquirePhyFlashOwnership(handle);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(kMask, "Waiting for NVR interface timeout.\n");
    (void)_VekModuleReleasePhyFlashOwnership(handle);
    return status;
  }
  status = _VekAquantiaChangePhyNvrConfig(handle, 4, 1, 3);
  if (status == VEK_SUCCESS) {
    status = _VekAquantiaSetPhyFlashOffset(handle, 0);
    if (status != VEK_SUCCESS) VekMaskedDebugPrint(kMask, "Can't set required offset for write.\n");
  }
  if (status != VEK_SUCCESS) {
    (void)_VekModuleReleasePhyFlashOwnership(handle);
    return status;
  }
  if (!TakePhySemaphore(hw)) {
    VekMaskedDebugPrint(kMask, "Can't acquire PHY semaphore.\n");
    (void)_VekModuleReleasePhyFlashOwnership(handle);
    return VEK_RESOURCE_BUSY;
  }
  for (uint32_t i = 0; i < size; i += 4) {
    if (tervo_write_phy_reg_mdi(hw, TERVO_PHY_NVR_COMMAND, TERVO_MDIO_VENDOR_DEV,
                                TERVO_PHY_NVR_READ_GROUP) != TERVO_SUCCESS) {
      VekMaskedDebugPrint(kMask, "Can't write command to NVR.");
      status = VEK_INVALID_PHY_REGISTER;
      break;
    }
    status = WaitNvr(hw, 0x8100);
    if (status != VEK_SUCCESS) {
      VekMaskedDebugPrint(kMask, "PHY flash read error.");
      break;
    }
    uint16_t low = 0, high = 0;
    if (tervo_read_phy_reg_mdi(hw, TERVO_PHY_NVR_DATA_LOW, TERVO_MDIO_VENDOR_DEV, &low) !=
            TERVO_SUCCESS ||
        tervo_read_phy_reg_mdi(hw, TERVO_PHY_NVR_DATA_HIGH, TERVO_MDIO_VENDOR_DEV, &high) !=
            TERVO_SUCCESS) {
      VekMaskedDebugPrint(kMask, "Can't read data from PHY flash.");
      status = VEK_INVALID_PHY_REGISTER;
      break;
    }
    // A size that is not a multiple of four gets only the bytes inside it.
    const uint8_t group[4] = {static_cast<uint8_t>(low), static_cast<uint8_t>(low >> 8),
                              static_cast<uint8_t>(high), static_cast<uint8_t>(high >> 8)};
    memcpy(buffer + i, group, size - i < 4 ? size - i : 4);
    if (i % 1024 == 0) {
      // The firmware gets the PHY for a moment every kilobyte.
      GivePhySemaphore(hw);
      VekDelayMilliseconds(50);
      if (!TakePhySemaphore(hw)) {
        (void)_VekModuleReleasePhyFlashOwnership(handle);
        return kSemaphoreLost;
      }
    }
    if (i % 256 == 0 && progress != nullptr)
      progress(static_cast<uint8_t>(static_cast<uint64_t>(i) * 100 / size));
  }
  GivePhySemaphore(hw);
  if (status == VEK_SUCCESS && progress != nullptr) progress(100);
  (void)_VekModuleReleasePhyFlashOwnership(handle);
  return status;
}

}  // namespace

VekStatus _VekTervoReadAquantiaPhyFlashImage(VekAdapterHandle handle, uint8_t* buffer,
                                             uint32_t size, VekProgressCallback progress) {
  return _VekTervoAnswered(handle,
                           _VekTervoReadAquantiaPhyFlashImageSteps(handle, buffer, size, progress));
}

VekStatus _VekTervoWriteAquantiaPhyFlashPage(VekAdapterHandle handle, uint8_t* image,
                                             uint32_t imageSize, uint32_t start) {
  AdapterStructure* adapter = _VekHandleToStructurePtr(handle);
  if (adapter == nullptr || image == nullptr) return VEK_INVALID_PARAMETER;
  TervoHw* hw = _VekTervoHw(handle);
  bool buffered = adapter->Phy.Flash.DeviceId == kBufferPartId;
  uint16_t more = buffered ? 0xC482 : 0xC402, last = buffered ? 0xC082 : 0xC002;
  VekStatus status = VEK_SUCCESS;
  if (!TakePhySemaphore(hw)) {
    VekMaskedDebugPrint(kMask, "Can't acquire PHY semaphore.\n");
    status = VEK_RESOURCE_BUSY;
  } else {
    auto byteAt = [&](uint64_t at) -> uint16_t { return at < imageSize ? image[at] : 0xFF; };
    for (uint32_t g = 0; g < 64 && status == VEK_SUCCESS; ++g) {
      uint64_t i = static_cast<uint64_t>(start) + 4 * g;
      uint16_t low = static_cast<uint16_t>(byteAt(i) | byteAt(i + 1) << 8);
      uint16_t high = static_cast<uint16_t>(byteAt(i + 2) | byteAt(i + 3) << 8);
      const char* failure = nullptr;
      if (tervo_write_phy_reg_mdi(hw, TERVO_PHY_NVR_DATA_LOW, TERVO_MDIO_VENDOR_DEV, low) !=
          TERVO_SUCCESS) {
        failure = "Can't DataLow command to NVR.";
      } else if (tervo_write_phy_reg_mdi(hw, TERVO_PHY_NVR_DATA_HIGH, TERVO_MDIO_VENDOR_DEV,
                                         high) != TERVO_SUCCESS) {
        failure = "Can't DataHi command to NVR.";
      } else if (tervo_write_phy_reg_mdi(hw, TERVO_PHY_NVR_COMMAND, TERVO_MDIO_VENDOR_DEV,
                                         g < 63 ? more : last) != TERVO_SUCCESS) {
        failure = "Can't write command to NVR.";
      }
      if (failure != nullptr) {
        VekMaskedDebugPrint(kMask, "%s", failure);
        status = VEK_INVALID_PHY_REGISTER;
        break;
      }
      status = WaitNvr(hw, 0x8000);
      if (status != VEK_SUCCESS) VekMaskedDebugPrint(kMask, "NVR command error.");
    }
    GivePhySemaphore(hw);
  }
  for (int i = 0; i < 60; ++i) {
    if (!_VekAquantiaIsPhyFlashBusy(handle)) return status;
    VekDelayMicroseconds(100);
  }
  return VEK_TIMEOUT_ERROR;
}

VekStatus _VekTervoAcquirePhyFlashOwnership(VekAdapterHandle handle) {
  VekStatus status = _VekModuleAcquireFlashOwnership(handle, 1);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(0x180,
                        "ERROR: Failed to get NVM ownership (to arbitrate PHY flash access).\n");
  return status;
}

VekStatus _VekTervoReleasePhyFlashOwnership(VekAdapterHandle handle) {
  VekStatus status = _VekModuleReleaseFlashOwnership(handle);
  if (status != VEK_SUCCESS)
    VekMaskedDebugPrint(
        0x180, "ERROR: Failed to release NVM ownership (to arbitrate PHY flash access).\n");
  return status;
}

VekStatus _VekTervoGetFirmwareVersion(VekAdapterHandle handle, char* version) {
  if (_VekHandleToStructurePtr(handle) == nullptr || version == nullptr)
    return VEK_INVALID_PARAMETER;
  uint16_t pointer = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 15, &pointer);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x840000, "Error reading eeprom");
    return status;
  }
  uint32_t base = (pointer & 0x7FFFu) * 4096;
  uint16_t length = 0, date = 0, day = 0, revision = 0;
  status = _VekModuleReadFlash16(handle, base + 8, &length);
  uint32_t at = base + 2u * length;
  if (status == VEK_SUCCESS) status = _VekModuleReadFlash16(handle, at + 10, &date);
  if (status == VEK_SUCCESS) status = _VekModuleReadFlash16(handle, at + 12, &day);
  if (status == VEK_SUCCESS) status = _VekModuleReadFlash16(handle, at + 14, &revision);
  if (status != VEK_SUCCESS) {
    VekMaskedDebugPrint(0x880000, "Error reading flash");
    return status;
  }
  (void)VekPrintStringFormattedSafe(version, 64, "DATE:%d-%d-%d REV:%d.%d", date >> 8, date & 0xFF,
                                    day & 0xFF, revision >> 8, revision & 0xFF);
  return VEK_SUCCESS;
}
