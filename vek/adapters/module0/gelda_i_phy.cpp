// Paged PHY access for the library's 16-bit PHY functions with a page, the
// page decoder, PHY detection, id and address, the MPHY accessors and their
// scripts, and the fixed PHY script of member 40.

#include "vek/adapters/module0/gelda_module.h"
#include "vek/adapters/module0/shared/gelda_regs.h"

namespace {

constexpr uint32_t kMdiTrace = 0x1C0;

bool IsPagedM88(const GeldaHw* hw) {
  if (hw->phy_type != GELDA_PHY_TYPE_M88) return false;
  switch (hw->phy_id) {
    case 0x01410C90:
    case 0x01410CC0:
    case 0x01410DC0:
    case 0x01410DD0:
    case 0x01410DF0:
    case 0x01410EA0:
      return true;
    default:
      return false;
  }
}

// Marvell paging: registers 0-28 through page register 22, 29-31 through
// register 29; the page register is restored after the access.
VekStatus PagedM88Access(VekAdapterHandle handle, uint32_t page, uint32_t reg, uint16_t* value,
                         bool read) {
  uint32_t pageRegister;
  uint16_t pageValue;
  if (reg <= 28) {
    pageRegister = 22;
    pageValue = page & 0xFF;
  } else if (reg <= 31) {
    pageRegister = 29;
    pageValue = page & 0x3F;
  } else {
    return VEK_INVALID_PARAMETER;
  }
  uint16_t saved = 0;
  VekStatus status = _VekModuleReadPhyRegister16(handle, pageRegister, &saved);
  if (status != VEK_SUCCESS) return status;
  status = _VekModuleWritePhyRegister16(handle, pageRegister, pageValue);
  if (status != VEK_SUCCESS) return status;
  status = read ? _VekModuleReadPhyRegister16(handle, reg, value)
                : _VekModuleWritePhyRegister16(handle, reg, *value);
  // The page goes back whatever the access did; the first failure is the result.
  _VekKeepFirstFailure(&status, _VekModuleWritePhyRegister16(handle, pageRegister, saved));
  return status;
}

VekStatus PagedAccess(VekAdapterHandle handle, uint32_t page, uint32_t reg, uint16_t* value,
                      bool read) {
  GeldaHw* hw = _VekGeldaHw(handle);
  if (hw->phy_type == GELDA_PHY_TYPE_M88_8 && (page == 800 || page == 801)) {
    VekStatus status = _VekGeldaAccessPhyWakeupRegMemory(handle, reg, value, read, page == 801);
    if (status == VEK_SUCCESS) {
      VekMaskedDebugPrint(VEK_DEBUG_PHY_READ,
                          read ? "Read PHY Register Page %d, offset 0x%08x = 0x%04x\n"
                               : "Write PHY Register Page %d, offset 0x%08x = 0x%04x\n",
                          page, reg, *value);
    } else {
      VekMaskedDebugPrint(VEK_DEBUG_PHY_READ,
                          read ? "FAILED to read PHY Register Page %d, offset 0x%08x\n"
                               : "FAILED to write PHY Register Page %d, offset 0x%08x\n",
                          page, reg);
    }
    return status;
  }
  if (IsPagedM88(hw)) return PagedM88Access(handle, page, reg, value, read);
  if (hw->phy_type == GELDA_PHY_TYPE_M88_15 && hw->phy_id == 0x01410C00) {
    uint32_t encoded = (page << 16) | (reg & 0xFFFF);
    return read ? _VekModuleReadPhyRegister16(handle, encoded, value)
                : _VekModuleWritePhyRegister16(handle, encoded, *value);
  }
  return read ? _VekGenericReadPhyRegister16Ex(handle, page, reg, value)
              : _VekGenericWritePhyRegister16Ex(handle, page, reg, *value);
}

}  // namespace

VekStatus _VekGeldaReadPhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                       uint16_t* value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (value == nullptr) return VEK_INVALID_PARAMETER;
  return PagedAccess(handle, page, reg, value, true);
}

VekStatus _VekGeldaWritePhyRegister16Ex(VekAdapterHandle handle, uint32_t page, uint32_t reg,
                                        uint16_t value) {
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  return PagedAccess(handle, page, reg, &value, false);
}

VekStatus _VekGeldaAccessPhyWakeupRegMemory(VekAdapterHandle handle, uint32_t address,
                                            uint16_t* value, uint8_t read, uint8_t hostWake) {
  GeldaHw* hw = _VekGeldaHw(handle);
  int result = gelda_acquire_phy(hw);
  if (result != GELDA_SUCCESS) {
    VekMaskedDebugPrint(kMdiTrace, "Couldnt acquire PHY\n");
    return VEK_HARDWARE_FAILURE;
  }
  hw->phy_addr = 1;
  uint16_t saved = 0;
  result = gelda_write_phy_reg_mdic(hw, 31, kGeldaPortControlPage);
  if (result == GELDA_SUCCESS) result = gelda_read_phy_reg_mdic(hw, 17, &saved);
  if (result != GELDA_SUCCESS) {
    VekMaskedDebugPrint(kMdiTrace, "Couldnt read PHY page 769\n");
  } else {
    result = gelda_write_phy_reg_mdic(hw, 17, saved & 0xFFCF);
    if (result != GELDA_SUCCESS)
      VekMaskedDebugPrint(kMdiTrace, "Couldnt clear PHY page 769 bit 4\n");
  }
  if (result == GELDA_SUCCESS) {
    result = gelda_write_phy_reg_mdic(hw, 17, static_cast<uint16_t>((saved & 0xFFCF) | 4));
    if (result != GELDA_SUCCESS)
      VekMaskedDebugPrint(kMdiTrace, "Couldnt write PHY page 769 bit 2\n");
  }
  if (result == GELDA_SUCCESS) {
    result = gelda_write_phy_reg_mdic(hw, 31, hostWake ? kGeldaHostWakeupPage : kGeldaWakeupPage);
    if (result == GELDA_SUCCESS) {
      result = gelda_write_phy_reg_mdic(hw, 17, static_cast<uint16_t>(address));
    }
    if (result != GELDA_SUCCESS) {
      VekMaskedDebugPrint(kMdiTrace, "Couldnt write address opcode to page 800\n");
    }
  }
  if (result == GELDA_SUCCESS) {
    result =
        read ? gelda_read_phy_reg_mdic(hw, 18, value) : gelda_write_phy_reg_mdic(hw, 18, *value);
    if (result != GELDA_SUCCESS) {
      VekMaskedDebugPrint(kMdiTrace, "Couldnt read data value from page 800\n");
    }
  }
  if (result == GELDA_SUCCESS) {
    if (gelda_write_phy_reg_mdic(hw, 31, kGeldaPortControlPage) != GELDA_SUCCESS ||
        gelda_write_phy_reg_mdic(hw, 17, saved) != GELDA_SUCCESS) {
      VekMaskedDebugPrint(kMdiTrace, "Couldnt clear PHY page 769 bit 2\n");
    }
  }
  gelda_release_phy(hw);
  return result == GELDA_SUCCESS ? VEK_SUCCESS : VEK_HARDWARE_FAILURE;
}

uint8_t _VekGeldaExtractPhyPageValue(VekAdapterHandle handle, uint32_t reg, uint16_t* value) {
  GeldaHw* hw = _VekGeldaHw(handle);
  if (hw->phy_type == GELDA_PHY_TYPE_M88) {
    if (reg == 22) {
      *value &= 0xFF;
      return 1;
    }
    if (reg == 29) {
      *value &= 0x3F;
      return 1;
    }
    return 0;
  }
  if (hw->phy_type == GELDA_PHY_TYPE_M88_15) return reg == 22 ? 1 : 0;
  if (reg == 31) {
    *value = static_cast<uint16_t>(*value >> 5);
    return 1;
  }
  return 0;
}

VekStatus _VekGeldaExtractPhyPage(VekAdapterHandle handle, uint32_t reg, uint8_t* page) {
  if (!VEK_HANDLE_VALID(handle) || page == nullptr) return VEK_INVALID_PARAMETER;
  uint16_t value = *page;
  uint8_t isPage = _VekGeldaExtractPhyPageValue(handle, reg, &value);
  *page = static_cast<uint8_t>(value);
  return isPage;
}

int _VekGeldaDetectPhy(VekAdapterHandle handle) {
  GeldaHw* hw = _VekGeldaHw(handle);
  if (hw->phy_id != 0 && hw->phy_type != 0) return static_cast<int>(hw->phy_type);
  return gelda_init_phy_params(hw);
}

VekStatus _VekGeldaGetPhyId(VekAdapterHandle handle, uint32_t* phyId) {
  if (!VEK_HANDLE_VALID(handle) || phyId == nullptr) return VEK_INVALID_PARAMETER;
  GeldaHw* hw = _VekGeldaHw(handle);
  bool known = hw->phy_id != 0 && hw->phy_type != 0;
  _VekGeldaDetectPhy(handle);
  // An id the detection read from a device that no longer answers is none.
  if (!known) GELDA_RETURN_ON_FAILURE(_VekGeldaCheckRegistersAnswer(handle));
  *phyId = hw->phy_id;
  return VEK_SUCCESS;
}

uint32_t _VekGeldaGetPhyAddress(VekAdapterHandle handle) {
  if (!VEK_HANDLE_VALID(handle)) return 0xFFFFFFFF;
  _VekGeldaDetectPhy(handle);
  GeldaHw* hw = _VekGeldaHw(handle);
  return hw->phy_id == 0 ? 0xFFFFFFFF : hw->phy_addr;
}

VekStatus _VekGeldaSetPhyAddress(VekAdapterHandle handle, uint32_t address) {
  if (VEK_HANDLE_VALID(handle) && address <= 31) _VekGeldaHw(handle)->phy_addr = address;
  return 1;
}

VekStatus _VekGeldaReadMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t* value) {
  if (gelda_read_phy_reg_mphy(_VekGeldaHw(handle), offset, value, false) != GELDA_SUCCESS) {
    VekMaskedDebugPrint(0xC0, "Could not read mPHY data\n");
    return VEK_MPHY_READ_FAILED;
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaWriteMphyRegister32(VekAdapterHandle handle, uint32_t offset, uint32_t value,
                                       uint8_t laneFlag) {
  if (gelda_write_phy_reg_mphy(_VekGeldaHw(handle), offset, value, laneFlag != 0) !=
      GELDA_SUCCESS) {
    VekMaskedDebugPrint(0x140, "Could not write mPHY data\n");
    return VEK_MPHY_WRITE_FAILED;
  }
  return VEK_SUCCESS;
}

// The EEPROM's MPHY script: word 0x27 points at a length word followed by
// triples; an address triple (first word 9) arms a data triple (900).
VekStatus _VekGeldaSetMphyGbeMode(VekAdapterHandle handle) {
  // A script word that cannot be read ends the script with the read's
  // failure: a triple pieced together from it would write a wrong value.
  uint16_t pointer = 0;
  VekStatus status = _VekModuleReadEeprom16(handle, 0x27, &pointer);
  if (status != VEK_SUCCESS) return status;
  if (pointer == 0 || pointer == 0xFFFF) return VEK_SUCCESS;
  uint16_t count = 0;
  status = _VekModuleReadEeprom16(handle, pointer, &count);
  if (status != VEK_SUCCESS) return status;
  bool addressState = true;
  uint32_t address = 0;
  uint8_t lock = 0;
  uint32_t end = static_cast<uint32_t>(pointer) + 2 + count;
  for (uint32_t word = static_cast<uint32_t>(pointer) + 2; word + 3 <= end; word += 3) {
    uint16_t triple[3] = {};
    for (uint32_t i = 0; i < 3; ++i) {
      status = _VekModuleReadEeprom16(handle, word + i, &triple[i]);
      if (status != VEK_SUCCESS) return status;
    }
    if (addressState) {
      if (triple[0] != 9) continue;
      uint32_t low = triple[1];
      lock = 1;
      if ((low & 0xC000) == 0xC000) {
        lock = 0;
        low &= 0x3FFF;
      }
      address = static_cast<uint32_t>(triple[2]) << 16 | low;
      if (address == 0x50000000) {
        GELDA_RETURN_ON_FAILURE(_VekModuleWriteMacRegister32(handle, 0x0024, 0x50000000));
      }
      addressState = false;
    } else {
      if (triple[0] == 900) {
        uint32_t data = static_cast<uint32_t>(triple[2]) << 16 | triple[1];
        VekStatus status = _VekModuleWriteMphyRegister32(handle, address, data, lock);
        if (status != VEK_SUCCESS) return status;
      }
      addressState = true;
    }
  }
  return VEK_SUCCESS;
}

VekStatus _VekGeldaSetMphyGa64Mode(VekAdapterHandle handle) {
  VekStatus status = _VekModuleWriteMphyRegister32(handle, 0x40000015, 0x13061A20, 0);
  if (status == VEK_SUCCESS)
    status = _VekModuleWriteMphyRegister32(handle, 0x40000024, 0x1E00001C, 0);
  if (status == VEK_SUCCESS) status = _VekModuleWriteMacRegister32(handle, 0x0024, 0x50000000);
  return status;
}

VekStatus _VekGeldaSetMphyLoopbackInGa64Mode(VekAdapterHandle handle) {
  VekStatus status = _VekModuleSetMphyGa64Mode(handle);
  if (status == VEK_SUCCESS)
    status = _VekModuleWriteMphyRegister32(handle, 0x40000004, 0x00600770, 0);
  if (status == VEK_SUCCESS) status = _VekModuleWriteMacRegister32(handle, 0x0024, 0x50000000);
  return status;
}

VekStatus _VekGeldaPhyInitScripts(VekAdapterHandle handle) {
  GeldaHw* hw = _VekGeldaHw(handle);
  if (handle->MacType != 40 || hw->phy_type != GELDA_PHY_TYPE_GA35_6) return VEK_SUCCESS;
  static const uint16_t kScript[][2] = {
      {0x0000, 0x8000}, {0x2F5B, 0x9018}, {0x2F52, 0x0000}, {0x2FB1, 0x8B24}, {0x2FB2, 0xF8F0},
      {0x2010, 0x10B0}, {0x2011, 0x0000}, {0x20DD, 0x249A}, {0x20DE, 0x00D3}, {0x28B4, 0x04CE},
      {0x2F70, 0x29E4}, {0x001F, 0x0000}, {0x0000, 0x0140}, {0x1F30, 0x1606}, {0x1F31, 0xB814},
      {0x1F35, 0x012A}, {0x1F3E, 0x0067}, {0x1F54, 0x0065}, {0x1F55, 0x002A}, {0x1F56, 0x002A},
      {0x1F72, 0x3FB0}, {0x1F76, 0xC0FF}, {0x1F78, 0xF9EF}, {0x1F79, 0x0210}, {0x1895, 0x0003},
      {0x1796, 0x0008}, {0x1F98, 0xD008}, {0x187A, 0x0800}, {0x001F, 0x0000}, {0x0000, 0x1340},
  };
  // Every write of the script is made; the first that fails is the answer.
  VekStatus status = VEK_SUCCESS;
  for (const auto& entry : kScript) {
    VekStatus written = _VekModuleWritePhyRegister16(handle, entry[0], entry[1]);
    if (status == VEK_SUCCESS) status = written;
  }
  return status;
}
