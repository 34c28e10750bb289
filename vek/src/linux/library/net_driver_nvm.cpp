// NVM access through the OS network driver's ethtool EEPROM interface: the
// access word of each request and the process-wide transaction states that
// choose it.

#include "vek/src/linux/library/net_driver.h"

uint8_t Global_NvmWriteState = 0;
uint8_t Global_NvmReadState = 0;

// A write transaction opens with a start code (state 1), goes on with
// continue codes and ends with an end code (state 0); single requests and
// erases belong outside it.
uint32_t _VekOsIoctlAccessTypeTranslation(uint32_t accessType, uint8_t* state) {
  if (state == nullptr) return VEK_NVM_ACCESS_REFUSED;
  switch (accessType) {
    case VEK_NVM_TYPE_WRITE_START:
    case VEK_NVM_TYPE_WRITE_CONTINUE:
      if (*state == 0) {
        *state = 1;
        return VEK_NVM_ACCESS_WRITE_START;
      }
      return VEK_NVM_ACCESS_WRITE_CONTINUE;
    case VEK_NVM_TYPE_WRITE_END:
      if (*state == 0) return VEK_NVM_ACCESS_SINGLE;
      *state = 0;
      return VEK_NVM_ACCESS_WRITE_END;
    case VEK_NVM_TYPE_READ:
      return *state == 0 ? VEK_NVM_ACCESS_SINGLE : VEK_NVM_ACCESS_REFUSED;
    case VEK_NVM_TYPE_CHECKSUM:
      *state = 0;
      return VEK_NVM_ACCESS_CHECKSUM;
    case VEK_NVM_TYPE_ERASE:
      return *state == 0 ? VEK_NVM_ACCESS_ERASE : VEK_NVM_ACCESS_REFUSED;
    case VEK_NVM_TYPE_COMMAND:
      return VEK_NVM_ACCESS_COMMAND;
    default:
      return VEK_NVM_ACCESS_REFUSED;
  }
}
