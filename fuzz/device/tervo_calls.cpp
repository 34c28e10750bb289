/*
 * Turns an adapter handle into module 3's hardware record and calls that module's lower layers
 * directly. Results are dropped, except for the mailbox words, which go to the caller's buffer.
 */
#include <stdlib.h>

#include <initializer_list>

#include "fuzz/device/module_calls.h"
#include "vek/adapters/module3/module3.h"
#include "vek/adapters/module3/shared/tervo_hw.h"

namespace fuzz {

void TervoHostInterfaceCommands(VekAdapterHandle handle) {
  TervoHw* hw = _VekTervoHw(handle);
  for (uint32_t length : {4u, 8u, 12u, 16u}) {
    uint32_t* buffer = static_cast<uint32_t*>(calloc(length / 4, 4));
    // The low byte is 0x31 and the next holds the length after this first word: 16 bytes give 0x31
    // | 12 << 8 = 0x0C31. The other words stay zero from calloc.
    buffer[0] = 0x31 | (length - 4) << 8;
    tervo_host_interface_command(hw, buffer, length, 500, true);
    free(buffer);
  }
  tervo_set_fw_drv_ver_generic(hw, 1, 2, 3, 4, 0, "");
}

void TervoIdentifyModule(VekAdapterHandle handle) {
  TervoHw* hw = _VekTervoHw(handle);
  tervo_identify_module_generic(hw);
  uint16_t list = 0, data = 0;
  tervo_get_sfp_init_sequence_offsets(hw, &list, &data);
}

void TervoPbaBlockSize(VekAdapterHandle handle, uint16_t* image, uint32_t words) {
  uint16_t size = 0;
  tervo_get_pba_block_size(_VekTervoHw(handle), image, words, &size);
}

void TervoReadVfMailbox(VekAdapterHandle handle, uint32_t* message, uint16_t words, uint16_t vf,
                        bool posted) {
  TervoHw* hw = _VekTervoHw(handle);
  if (posted) {
    tervo_read_posted_mbx(hw, message, words, vf);
  } else {
    tervo_read_mbx(hw, message, words, vf);
  }
}

}  // namespace fuzz
