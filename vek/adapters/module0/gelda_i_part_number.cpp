// The board's part number as text.

#include "vek/adapters/module0/gelda_module.h"

namespace {

constexpr uint32_t kNumericPartNumberBytes = 11;  // "123456-078" and its end

}  // namespace

// Member 69 and flash-less member 68 keep no part number. A buffer too
// short for it gives back the size the text needs.
VekStatus _VekGeldaReadPartNumberString(VekAdapterHandle handle, char* text, uint32_t* size) {
  uint64_t member = VekGetMacType(handle);
  uint32_t flashMode = _VekModuleGetFlashProgrammingMode(handle);
  if (!VEK_HANDLE_VALID(handle)) return VEK_INVALID_ADAPTER_HANDLE;
  if (size == nullptr || text == nullptr) return VEK_INVALID_PARAMETER;
  if (member == 69 || (member == 68 && flashMode == 2)) {
    VekStringCopySafe(text, *size, "N/A", 3);
    return VEK_SUCCESS;
  }
  // Without the NVM set-up the words are not reachable, as for every EEPROM
  // function of the adapter.
  if ((handle->InitFlags & VEK_ADAPTER_INIT_NVM) == 0) return VEK_EEPROM_BAD_INDEX;
  GeldaHw* hw = _VekGeldaHw(handle);
  int result = gelda_read_pba_string(hw, reinterpret_cast<uint8_t*>(text), *size);
  switch (result) {
    case GELDA_SUCCESS:
      return VEK_SUCCESS;
    case GELDA_NOT_IMPLEMENTED_PBA:
      return VEK_NOT_IMPLEMENTED;
    case GELDA_ERR_NO_SPACE: {
      // The numeric form needs 11 bytes; the string form tells its own.
      uint32_t needed = kNumericPartNumberBytes;
      uint32_t length = 0;
      if (gelda_read_pba_length(hw, &length) == GELDA_SUCCESS && length > needed) needed = length;
      *size = needed;
      return VEK_NOT_ENOUGH_SPACE;
    }
    default:
      return VEK_EEPROM_READ_FAILED;
  }
}
